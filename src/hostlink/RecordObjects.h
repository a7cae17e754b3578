#pragma once
// Record objects made by class name from a host record's text, as the master-file record
// classes of the suite are: the routable printers of reply 11 are such objects.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <variant>

namespace hostlink {

class RecordObject {
public:
    virtual ~RecordObject() = default;
    // Fills the object from a record of the given server data type ("NEBU" or another
    // host kind); raises rt::RuntimeError when the text is not such a record.
    virtual void FromString(const QByteArray& serverDataType, const QByteArray& item) = 0;
};

// "SYSCTL.D_PRINTER": a routable host printer, three 30-character fields as the host lists
// them (kept unchanged, blanks and all).
class D_PRINTER : public RecordObject {
public:
    static constexpr int kFieldWidth = 30;
    void FromString(const QByteArray& serverDataType, const QByteArray& item) override;

    QByteArray DisplayName;        // shown in the route and print dialogs
    QByteArray HostPrinter;        // the host's name of the printer
    QByteArray DefaultFormatFile;  // the format file the printer uses by default
};

using RecordFactory = std::function<std::shared_ptr<RecordObject>()>;
// Registers (or replaces) the class made for a record name; "SYSCTL.D_PRINTER" is built in.
void RegisterRecordClass(const QString& name, RecordFactory factory);

// An object of the class registered under `database_record_name`, filled from `item`;
// the text `item` itself when there is no such class or the text does not fill it.
std::variant<std::shared_ptr<RecordObject>, QByteArray> ItemFromString(const QString& database_record_name,
                                                                       const QByteArray& item,
                                                                       const QByteArray& ServerDataType);

}  // namespace hostlink
