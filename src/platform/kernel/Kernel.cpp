/*
 * Each accessor builds its function-local static on the first call and returns that same instance
 * afterwards.
 */
#include "platform/kernel/Kernel.h"

namespace kernel {

ParameterSet& CommandLineParms()
{
    static ParameterSet parms;
    return parms;
}

Assertion& Asserter()
{
    static Assertion asserter;
    return asserter;
}

}  // namespace kernel
