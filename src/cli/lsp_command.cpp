#include "cli/lsp_command.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "cli/build_client.h"
#include "lsp/server.h"
#include "sn/name_list.h"
#include "sn/records.h"
#include "sn/table_read.h"
#include "version.h"

namespace cli {

namespace {

// The longest the names of an instance are waited for before serving
// without them.
constexpr auto kNamesTimeout = std::chrono::seconds(30);
// An instance has a few thousand tables; their names are read in one answer.
constexpr size_t kMostTables = 20000;

// The names of the instance's tables; none, with a line on standard error,
// when they cannot be read (an account may not read the dictionary).
std::vector<std::string> tableNames(Io& io, const util::Context& ctx, const sn::Client& client) {
  auto rows = sn::ReadWhereCtx(ctx, client, "sys_db_object", "ORDERBYname", kMostTables, {"name"});
  if (!rows) {
    io.err << "tavrine --lsp: no table names from the instance: " << rows.error().message() << "\n" << std::flush;
    return {};
  }
  std::vector<std::string> names;
  for (const auto& [sysID, row] : *rows) {
    auto it = row.find("name");
    if (it != row.end() && !it->second.empty()) names.push_back(it->second);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The action, subflow and table names of the instance, read once for the
// session. A failure is told on standard error (the client's log) and the
// server runs without them; nothing of the credentials goes to the client.
lsp::InstanceNames instanceNames(Io& io, const Options& o) {
  lsp::InstanceNames names;
  if (o.instance.empty()) return names;
  const auto warn = [&](const std::string& why) {
    io.err << "tavrine --lsp: no names from the instance: " << why << "\n" << std::flush;
    return lsp::InstanceNames{};
  };
  auto client = buildClient(io, o.instance, o.user, o.pass, o.clientID, o.clientSecret);
  if (!client) return warn(client.error().message());
  if (auto st = checkInstanceAddress(io, o.instance); !st) return warn(st.error().message());
  const util::Context ctx = util::Context::Background().WithTimeout(kNamesTimeout);
  auto actions = sn::ListNames<sn::SNActionTypeDefinition>(ctx, *client, "sys_hub_action_type_definition", "");
  if (!actions) return warn(actions.error().message());
  auto subflows = sn::ListNames<sn::SNFlow>(ctx, *client, "sys_hub_flow", "type=subflow");
  if (!subflows) return warn(subflows.error().message());
  names.actions = std::move(*actions);
  names.subflows = std::move(*subflows);
  names.tables = tableNames(io, ctx, *client);
  io.err << "tavrine --lsp: " << names.actions.size() << " actions, " << names.subflows.size() << " subflows and "
         << names.tables.size() << " tables from the instance\n"
         << std::flush;
  return names;
}

}  // namespace

int runLsp(Io& io, std::istream& in, const Options& options) {
  lsp::SessionOptions session;
  session.strict = options.strict;
  session.version = build::kVersion;
  session.instance = instanceNames(io, options);
  return lsp::Serve(in, io.out, session, &io.err);
}

}  // namespace cli
