#pragma once

#include <string>

namespace bench {

// A generated flow definition holding within 5% of `steps` steps.
std::string DefinitionWithSteps(int steps);

}  // namespace bench
