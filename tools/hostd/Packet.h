#pragma once
// One request or reply as the daemon's logic sees it: the 23 header fields in the
// order of the socket component's request properties, the message, and the order in
// which the sender set the fields. Every value is bytes, one byte per character.

#include <QByteArray>
#include <QList>
#include <array>

namespace hostd {

enum Field : int {
    TaskApp = 0, TaskArea, TaskModule, TaskSub, TaskTask, Cmd, OptionIn, Status, Encrypt,
    Flags, ParamA, ParamB, ParamC, ParamX, ParamD, ParamY, ParamE, ParamF, ParamZ,
    RecordWidth, RecordCount, ParamG, ParamH, FieldCount
};

// The wire's name of a header field.
const char* FieldName(int field);

struct Packet {
    std::array<QByteArray, FieldCount> fields;
    QByteArray message;
    QByteArray param6_1, param6_2;  // request-only parameter fields
    QList<QByteArray> setOrder;  // names of the fields in the order the sender set them

    QByteArray& operator[](Field f) { return fields[f]; }
    const QByteArray& operator[](Field f) const { return fields[f]; }

    // A reply carrying the three codes; Task_App, Task_Module, Task_Task as the host's.
    static Packet Reply(const QByteArray& cmd, const QByteArray& option, const QByteArray& status,
                        const QByteArray& text = {});
};

// Two-digit code of a field: "1" and "01" read the same, blanks around are ignored.
int Code(const QByteArray& value);
QByteArray TwoDigits(int value);

}  // namespace hostd
