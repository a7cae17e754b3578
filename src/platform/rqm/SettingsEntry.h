#pragma once
// One settings row as the settings server keeps it: seven texts, bytes as they travel.

#include <QByteArray>

namespace rqm {

struct typSettingsEntry {
    QByteArray UserID;
    QByteArray AppID;
    QByteArray ModID;
    QByteArray Section;
    QByteArray Key;    // empty in a request: the whole section
    QByteArray Value;
    QByteArray Desc;

    bool operator==(const typSettingsEntry&) const = default;
};

}  // namespace rqm
