#include "session/SessionSeam.h"

#include "platform/runtime/Events.h"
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
    std::unique_ptr<SessionServices> released = std::move(Owned());
    if (!released)
        return;
    // The release is often asked for from inside one of the object's own members (a
    // pushed command, the alive timer, a failed call); it is destroyed once no procedure
    // can be using it.
    std::shared_ptr<SessionServices> keep(std::move(released));
    rt::DestroyWhenIdle([keep]() mutable { keep.reset(); });
}

SessionServices& Session()
{
    if (!gZRVClass)
        rt::Raise(91, QStringLiteral("ZRVClass"));
    return *gZRVClass;
}

}  // namespace session
