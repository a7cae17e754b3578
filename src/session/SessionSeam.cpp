#include "session/SessionSeam.h"

#include "platform/runtime/RuntimeError.h"

namespace session {

namespace {
std::unique_ptr<SessionServices>& Owned()
{
    static std::unique_ptr<SessionServices> owned;
    return owned;
}
}  // namespace

void InstallZRVClass(std::unique_ptr<SessionServices> object)
{
    // The pointer goes first so that no reader sees a released object.
    gZRVClass = nullptr;
    Owned() = std::move(object);
    gZRVClass = Owned().get();
}

void ReleaseZRVClass()
{
    gZRVClass = nullptr;
    Owned().reset();
}

SessionServices& ZRVClass()
{
    if (!gZRVClass)
        rt::Raise(91, QStringLiteral("ZRVClass"));
    return *gZRVClass;
}

}  // namespace session
