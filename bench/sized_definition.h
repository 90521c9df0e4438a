#pragma once

#include <string>

#include "apply/layout.h"
#include "apply/resolve_names.h"

namespace bench {

// Every name a laid-out document uses, resolved to a made-up record: the fake
// instance keeps what it is sent.
apply::ResolvedNames MadeUpNames(const apply::Layout& layout);

// A generated flow definition holding within 5% of `steps` steps.
std::string DefinitionWithSteps(int steps);

}  // namespace bench
