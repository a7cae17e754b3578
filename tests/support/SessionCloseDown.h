#pragma once
// The session's share of the program's CloseDown, for tests that run the session object
// without the start routine: each call counted, the closing marked once, the session's
// link closed and the object released.

#include "session/SessionSeam.h"
#include "session/ZRVClass.h"
#include "util/UtilState.h"

namespace testsupport {

inline int gCloseDowns = 0;

inline void SessionCloseDown()
{
    ++gCloseDowns;
    util::UtilState& u = util::Util();
    if (u.gbooClosing)
        return;
    u.gbooClosing = true;
    if (session::ZRVClass* z = session::Zrv())
        z->ZRVCloseTVN();
    session::ReleaseZRVClass();
}

}  // namespace testsupport
