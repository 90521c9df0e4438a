#pragma once

// The steps of the conversion, reachable for tests.

#include <string>
#include <vector>

#include "convert/export_notes.h"
#include "convert/flow_to_def.h"
#include "convert/step_ids.h"
#include "model/flow.h"
#include "schema/flow_def.h"

namespace convert::detail {

// The state shared by the conversion of one flow's steps.
struct Conversion {
  ExportForm form = ExportForm::Clean;
  IdNamer namer;
  ExportNotes* notes = nullptr;
};

schema::VariableDef convertVariable(const model::Variable& v);
// The action's alias ("lookup_record" for "Look Up Record"), or its name.
std::string reverseActionName(const std::string& name);

std::vector<schema::StepDef> convertSteps(const std::vector<model::StepPtr>& steps, Conversion& c);
schema::StepDef convertStep(const model::Step& step, Conversion& c);
std::vector<schema::ElseIfDef> convertElseIfs(const std::vector<model::StepPtr>& blocks, Conversion& c);
std::vector<std::vector<schema::StepDef>> convertParallelBranches(const std::vector<model::StepPtr>& children,
                                                                  Conversion& c);

}  // namespace convert::detail
