#include "platform/kernel/Kernel.h"

namespace kernel {

ParameterSet& CommandLineParms()
{
    static ParameterSet parms;
    return parms;
}

}  // namespace kernel
