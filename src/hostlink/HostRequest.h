#pragma once
// One request to the host daemon: the fields it sets, in the order it sets them. The link
// lets exactly these and blanks every other field, so nothing an earlier request left in
// the socket component's sticky fields goes out with it.

#include "platform/socket/SocketMgr.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace hostlink {

class HostRequest {
public:
    // Task_App "VOSK", Task_Module "TOLQA", Task_Task "GENERAL", cmd, OptionIn, status and
    // Encrypt "N", in the component's order.
    static HostRequest Standard(const QByteArray& cmd, const QByteArray& option, const QByteArray& status);

    // Sets a field (again, in place, when it was set before).
    HostRequest& Set(sockets::Field field, const QByteArray& value);
    HostRequest& Message(const QByteArray& value) { return Set(sockets::Field::Message, value); }

    const std::vector<std::pair<sockets::Field, QByteArray>>& Fields() const { return fields_; }
    // The value set for a field; empty when it is not set.
    QByteArray Value(sockets::Field field) const;
    bool Has(sockets::Field field) const;

private:
    std::vector<std::pair<sockets::Field, QByteArray>> fields_;
};

}  // namespace hostlink
