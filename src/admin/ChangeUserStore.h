#pragma once
// The host link's user store on the user-selection window's lists. Once the window is gone
// (the program is closing), the store falls back to lists in memory.

#include "hostlink/HostLinkPorts.h"

#include <QByteArray>
#include <QPointer>

namespace admin {

class frmChangeUser;

class ChangeUserStore : public hostlink::UserStorePort {
public:
    explicit ChangeUserStore(frmChangeUser* window) : window_(window) {}

    hostlink::ListPort& lstServerUser() override;
    hostlink::ListPort& lstTVNUser() override;
    hostlink::ListPort& lstTVNUserDesc() override;
    void AddTVNUser(const QByteArray& serverUser) override;
    void ResetTVNListSelection() override;
    frmChangeUser* Window() const { return window_; }

private:
    QPointer<frmChangeUser> window_;
};

// Loads the window hidden (when it is not loaded yet) and makes its lists the user store.
frmChangeUser& LoadChangeUserStore();

}  // namespace admin
