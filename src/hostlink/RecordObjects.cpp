/*
 * Turns a host record's text into a typed object chosen by class name. ItemFromString looks the
 * name up in a table of factories shared with RegisterRecordClass, has the factory make an empty
 * object and lets that object fill itself from the text.
 */
#include "hostlink/RecordObjects.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/RuntimeError.h"

#include <QHash>
#include <memory>
#include <utility>

namespace hostlink {

void D_PRINTER::FromString(const QByteArray& /*serverDataType*/, const QByteArray& item)
{
    // Both host kinds list printers in the same layout. A record without its host printer
    // name cannot be routed to.
    if (item.size() < 2 * kFieldWidth || item.mid(kFieldWidth, kFieldWidth).trimmed().isEmpty())
        throw rt::RuntimeError(13, QStringLiteral("SYSCTL.D_PRINTER"),
                               QStringLiteral("Not a printer record: ") + QString::number(item.size()) +
                                   QStringLiteral(" characters"));
    // The size check guarantees only the first two fields. With 75 characters the third gets the
    // last 15 plus 15 blanks; with exactly 60 it is 30 blanks.
    DisplayName = item.left(kFieldWidth).leftJustified(kFieldWidth, ' ');
    HostPrinter = item.mid(kFieldWidth, kFieldWidth).leftJustified(kFieldWidth, ' ');
    DefaultFormatFile = item.mid(2 * kFieldWidth, kFieldWidth).leftJustified(kFieldWidth, ' ');
}

namespace {

// Built on the first call, so a class can be registered even during static initialisation.
QHash<QString, RecordFactory>& Classes()
{
    static QHash<QString, RecordFactory> classes{
        {QStringLiteral("SYSCTL.D_PRINTER"), [] { return std::make_shared<D_PRINTER>(); }}};
    return classes;
}

}  // namespace

void RegisterRecordClass(const QString& name, RecordFactory factory) { Classes().insert(name, std::move(factory)); }

std::variant<std::shared_ptr<RecordObject>, QByteArray> ItemFromString(const QString& database_record_name,
                                                                       const QByteArray& item,
                                                                       const QByteArray& ServerDataType)
{
    std::variant<std::shared_ptr<RecordObject>, QByteArray> result = item;
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Function ItemFromString"), [&] {
        return errortrap::TraceArgs()
            .Value("database_record_name", database_record_name)
            .Value("item", item)
            .Value("ServerDataType", ServerDataType)
            .Text();
    });
    const auto factory = Classes().constFind(database_record_name);
    // A name registered with an empty factory counts as unknown; calling it would throw
    // std::bad_function_call.
    if (factory == Classes().constEnd() || !*factory)
        return result;
    try {
        std::shared_ptr<RecordObject> object = (*factory)();
        if (!object)
            return result;
        object->FromString(ServerDataType, item);
        // Reached only once FromString has returned, so a partly filled object never gets out.
        // Exceptions other than rt::RuntimeError pass on to the caller.
        result = std::move(object);
    } catch (const rt::RuntimeError&) {
        // The text comes back instead; the caller decides what a failed record means.
    }
    return result;
}

}  // namespace hostlink
