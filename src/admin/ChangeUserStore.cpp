/*
 * Sends the host link's list calls to the window's ports while the window lives, and to the base
 * class's own lists once the QPointer has cleared.
 */
#include "admin/ChangeUserStore.h"

#include "admin/frmChangeUser.h"

#include <QString>
#include <memory>

namespace admin {

hostlink::ListPort& ChangeUserStore::lstServerUser()
{
    return window_ ? window_->ServerPort() : UserStorePort::lstServerUser();
}

hostlink::ListPort& ChangeUserStore::lstTVNUser() { return window_ ? window_->TVNPort() : UserStorePort::lstTVNUser(); }

hostlink::ListPort& ChangeUserStore::lstTVNUserDesc()
{
    return window_ ? window_->TVNDescPort() : UserStorePort::lstTVNUserDesc();
}

void ChangeUserStore::AddTVNUser(const QByteArray& serverUser)
{
    if (window_)
        window_->AddTVNUser(serverUser);
}

void ChangeUserStore::ResetTVNListSelection()
{
    if (window_)
        window_->ResetTVNListSelection(QStringLiteral("Process_Command"));
}

frmChangeUser& LoadChangeUserStore()
{
    frmChangeUser& window = controls::FormInstance<frmChangeUser>();
    auto* store = dynamic_cast<ChangeUserStore*>(&hostlink::UserStore());
    // A repeat call with the same window keeps the installed store; a store of another type, or
    // one whose window is gone or different, is replaced.
    if (!store || store->Window() != &window)
        hostlink::InstallUserStore(std::make_unique<ChangeUserStore>(&window));
    return window;
}

}  // namespace admin
