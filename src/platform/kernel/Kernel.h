#pragma once
// The kernel's global object, created on first use: the parsed command line and the
// assertion object.

#include "platform/kernel/Assertion.h"
#include "platform/kernel/ParameterSet.h"

namespace kernel {

ParameterSet& CommandLineParms();
Assertion& Asserter();

}  // namespace kernel
