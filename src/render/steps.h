#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/flow.h"
#include "render/options.h"

namespace render {

// One step of the report and, below it, its children.
void renderStep(std::ostream& w, const model::Step& step, const std::string& indent, int depth, const Options& opts);
void renderStepValues(std::ostream& w, const std::vector<model::StepValue>& values, const std::string& prefix,
                      const Options& opts);
void renderChoices(std::ostream& w, const std::vector<model::Choice>& choices, const std::string& prefix,
                   const Options& opts);
void renderUsedBy(std::ostream& w, const model::UsedByMap& usedBy, const std::string& prefix, const Options& opts);

// The mark before a step of kind `kind`; an action's mark follows its name.
std::string stepIcon(model::StepKind kind, std::string_view name);
std::string actionIcon(std::string_view name);
std::string stepKindTag(const model::Step& step);
// The number shown before a step's title: its order text, or its order number.
std::string stepNumber(const model::Step& step);

}  // namespace render
