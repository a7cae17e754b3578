#pragma once
// The kernel's global object, created on first use: the parsed command line and the
// assertion object.

#include "platform/kernel/ParameterSet.h"

namespace kernel {

ParameterSet& CommandLineParms();

}  // namespace kernel
