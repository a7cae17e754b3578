/*
 * Turns loosely typed or foreign values into plain ones: host bytes into integers, a stored
 * setting into a whole number, names into a source label, a path into a yes or no. The routines
 * keep no state and can be called in any order. Short, missing or unreadable input mostly yields a
 * fallback value instead of an error.
 */
#include "util/ConversionRoutines.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Numbers.h"
#include "util/SmallUtils.h"

#include <QFileInfo>
#include <QMetaType>

namespace util {

namespace {

// The byte at a 0-based position; a field cut short reads as blanks.
uint32_t ByteAt(const QByteArray& bytes, qsizetype position)
{
    // The cast to an unsigned byte matters to the shifts in HPComptoIntelLong: a byte such as 0xFE
    // widened with its sign would set all the higher bits.
    return position < bytes.size() ? static_cast<uint8_t>(bytes[position]) : uint32_t{' '};
}

// The text a value shows without a format pattern: numbers without the sign blank,
// truth values as True/False, no value as the empty text.
QString DefaultText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromLatin1(rt::Str(value.toDouble()).trimmed());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

}  // namespace

int32_t HPComptoIntelLong(int16_t numbytes, const QByteArray& datain)
{
    errortrap::TraceFrame frame(QStringLiteral("modConvertionRoutines"), QStringLiteral("Function HPComptoIntelLong"),
                                [&] {
                                    return errortrap::TraceArgs()
                                        .Value("numbytes", static_cast<int>(numbytes))
                                        .Value("datain", datain)
                                        .Text();
                                });
    int32_t result = 0;
    frame.Do(100, [&] {
        if (numbytes == 4) {
            // The first byte is the most significant: 00 00 01 02 gives 258, and FF FF FF FE gives
            // -2 after the signed cast.
            const uint32_t bits =
                ByteAt(datain, 0) << 24 | ByteAt(datain, 1) << 16 | ByteAt(datain, 2) << 8 | ByteAt(datain, 3);
            result = static_cast<int32_t>(bits);
        } else {
            // Narrowing to 16 bits first lets the sign come from the top bit of the first byte: FF
            // FE is 65534 and becomes -2. A lone byte 01 is completed with a blank and reads as
            // 0x0120, which is 288.
            const auto bits = static_cast<uint16_t>(ByteAt(datain, 0) << 8 | ByteAt(datain, 1));
            result = static_cast<int16_t>(bits);
        }
    });
    return result;
}

QString JoinTypeAndMember(const QString& typeName, const QString& member)
{
    // Only the last extension is dropped, so "a.b.exe" contributes "a.b".
    QString label = QFileInfo(rt::App().EXEName).completeBaseName() + QLatin1Char('.') + typeName;
    if (!IsBlank(member))
        label += QLatin1Char('.') + member;
    return label;
}

int32_t SafeCLng(const QVariant& value)
{
    try {
        const QString text = DefaultText(value);
        if (!rt::IsNumeric(text))
            return 0;
        return rt::CLng(text);
    } catch (const rt::RuntimeError&) {
        return 0;  // overflow among them
    }
}

bool TheFileExists(const QString& filename)
{
    errortrap::TraceFrame frame(QStringLiteral("modZRVEXERequired"), QStringLiteral("Function TheFileExists"),
                                [&] { return errortrap::TraceArgs().Value("filename", filename).Text(); });
    bool exists = false;
    frame.Do(100, [&] {
        const QFileInfo info(filename);
        // A folder or an empty file counts as absent; a link is judged by the file it points to.
        exists = !filename.isEmpty() && info.isFile() && info.size() > 0;
    });
    return exists;
}

}  // namespace util
