/*
 * Holds the process's one UtilState, built on first use; a reset destroys it, ending references
 * Util() gave earlier.
 */
#include "util/UtilState.h"

#include <memory>

namespace util {

namespace {
std::unique_ptr<UtilState>& Holder()
{
    static std::unique_ptr<UtilState> state = std::make_unique<UtilState>();
    return state;
}
}  // namespace

UtilState& Util() { return *Holder(); }

void ResetUtilForTesting() { Holder() = std::make_unique<UtilState>(); }

}  // namespace util
