#pragma once

#include <map>
#include <string>

#include "apply/layout.h"
#include "schema/flow_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// A record of the instance that a document names.
struct NamedRecord {
  std::string sysID, name;
};

// What the document's names are on the instance.
struct ResolvedNames {
  std::map<std::string, NamedRecord> actions;   // the document's `action` text -> action type definition
  std::map<std::string, NamedRecord> logic;     // flow-logic definition name -> definition
  std::map<std::string, NamedRecord> subflows;  // the document's `subflow` text -> subflow
};

// Looks up every action, flow-logic definition and subflow the placed steps
// name, in one query per kind (and more only for very long name lists). A
// name the instance lacks is an error naming the step (path and line), the
// name, and the closest name the instance has. Sends only GET requests.
util::Result<ResolvedNames> ResolveNamesCtx(const util::Context& ctx, const sn::Client& client, const Layout& layout);

// The ServiceNow action name the document's `action` text stands for: the
// alias's action, or the text itself.
std::string ActionName(const std::string& text);

}  // namespace apply
