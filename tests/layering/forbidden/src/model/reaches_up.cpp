// A model file that reaches up into cli: the layering check must refuse it.
#include "cli/io.h"
#include "model/flow.h"
#include "util/error.h"
