/*
 * Builds the one shared state on first use; a reset overwrites it in place.
 */
#include "admin/AdminState.h"

namespace admin {

AdminState& Admin()
{
    static AdminState state;
    return state;
}

void ResetAdminForTesting() { Admin() = AdminState(); }

}  // namespace admin
