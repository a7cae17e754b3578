/*
 * Turns the error recorded in the shared state into a crash report file and starts an external
 * utility to take it over. Sending picks a file name, fills blank session texts from a session
 * file, writes the report, then builds the command text. The steps pass results through the state
 * object, so their order matters: the writer appends to the path just chosen and fills the summary
 * fields that the command text reads. The call tree comes from the text snapshot taken when the
 * error was handled, not from the live stack.
 */
#include "errortrap/DavuZedi.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Strings.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

namespace errortrap {

namespace {

ProgramStarter& Starter()
{
    static ProgramStarter starter;
    return starter;
}

// In a joined chain only the part before the first marker belongs to the row itself: "srvB
// (remote) << srvA (remote)" gives "srvB (remote)".
QString CutAtMarker(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String(" << "));
    return at < 0 ? text : text.left(at);
}

bool InRange(const QString& text, double lo, double hi)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v >= lo && v <= hi;
}

// Both limits count as inside, so 120 and 1200 stay, while "60", "abc" and blank text all become
// 555. A second run changes nothing, since the defaults lie within their ranges.
void CorrectSessionTexts(SessionTexts& t)
{
    if (!InRange(t.strKeepAliveSeconds, 120, 1200))
        t.strKeepAliveSeconds = QStringLiteral("555");
    if (!InRange(t.strConnectionWaitTime, 1, 300))
        t.strConnectionWaitTime = QStringLiteral("90");
}

// The session texts with their file keys, in the order they are looked for on a line.
std::vector<std::pair<QString*, const char*>> SessionKeys(SessionTexts& t)
{
    return {{&t.strCID, "FSTstrCID"},
            {&t.strPort, "FSTstrPort"},
            {&t.strServer, "FSTstrServer"},
            {&t.strUserName, "FSTstrUserName"},
            {&t.strUserSite, "FSTstrUserSite"},
            {&t.strServerUserName, "FSTstrServerUserName"},
            {&t.strUserYear, "FSTstrUserYear"},
            {&t.strUserDiNo, "FSTstrUserDiNo"},
            {&t.strUserDiName, "FSTstrUserDiName"},
            {&t.strTVNVersion, "FSTstrTVNVersion"},
            {&t.strKeepAliveSeconds, "FSTstrKeepAliveSeconds"},
            {&t.strConnectionWaitTime, "FSTstrConnectionWaitTime"},
            {&t.strServerDataType, "FSTstrServerDataType"}};
}

// Texts of the hand-off summary must not end a key=value pair early.
QString InfoText(const QString& text) { return pfFlattenText(text).replace(QLatin1Char(';'), QLatin1Char(',')); }

}  // namespace

void SetProgramStarterForTesting(ProgramStarter starter) { Starter() = std::move(starter); }

// "<<" becomes two blanks, CR and LF one each, so the length stays the same and the text cannot be
// taken for a joined chain.
QString pfFlattenText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("<<"), QLatin1String("  "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QStringList CallTreeLines()
{
    const State& s = DavuZedi();
    QStringList lines;
    // Indent level of the newest Call line, 0 for the first. An Error line shares the level of the
    // call above it.
    int t = -1;
    auto add = [&](const char* kind, const QString& text) {
        lines.append(QString::number(lines.size() + 1) + QStringLiteral(" : ") + QLatin1String(kind) + QLatin1Char('\t')
                     + QString(std::max(t, 0), QLatin1Char('\t')) + text);
    };
    // Slot 0 holds the depth as text and may exceed the stored levels, so it is clamped to 1000
    // before it serves as an index. Text that is no number gives 0.
    const int depth = std::clamp(s.fsCallTrace[0].trimmed().toInt(), 0, kStackSize - 1);
    for (int i = 1; i <= depth; ++i) {
        ++t;
        const QString& element = s.fsCallTrace[static_cast<size_t>(i)];
        // The first " : " closes the depth prefix, so " 3 : file : proc : args" leaves "file :
        // proc : args". An empty entry still yields a numbered Call line.
        const qsizetype at = element.indexOf(QLatin1String(" : "));
        QString text = at < 0 ? QString() : element.mid(at + 3);
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        add("Call", text.trimmed());
    }
    const ErrorInfoRow& row0 = s.fsErrorInfo[0];
    if (lines.size() >= 2)
        add("Error", QStringLiteral("Runtime error ") + QString::number(row0.Number) + QStringLiteral(", ") + row0.Description);
    for (int j = 1; j <= s.fsRemoteCount; ++j) {
        const ErrorInfoRow& row = s.fsErrorInfo[static_cast<size_t>(j)];
        ++t;
        add("Call", CutAtMarker(row.Source) + QStringLiteral(" : ") + CutAtMarker(row.Module) + QStringLiteral(" : ")
                        + CutAtMarker(row.Procedure));
        QString error = QStringLiteral("Runtime error ") + QString::number(row.Number) + QStringLiteral(", ") + row.Description;
        if (row.Line > 0)
            error += QStringLiteral(" on line ") + QString::number(row.Line);
        add("Error", error);
    }
    return lines;
}

void pfReadSessionInfo(const QString& folder)
{
    SessionTexts& t = DavuZedi().session;
    // The session file holds a few short lines; what a placed file holds beyond this is not read.
    constexpr qint64 kMostBytes = 64 * 1024;
    if (const std::optional<QByteArray> text =
            rt::ReadPlacedFile(rt::FindAnyCase(folder, QStringLiteral("tempinfo.tvi")), kMostBytes)) {
        const auto keys = SessionKeys(t);
        // A lone CR ends a line too, so no text reaches past its own line.
        for (const QString& line : rt::SplitLines(rt::FromCp1252(*text))) {
            const QString upper = line.toUpper();
            for (const auto& [text, key] : keys) {
                const QString k = QString::fromLatin1(key).toUpper();
                const qsizetype at = upper.indexOf(k);
                // A text already set, by the session object or an earlier line, is kept. One
                // character after the key is skipped: in "FSTstrPort=5900" the key is 10 long, so
                // mid(11) gives "5900".
                if (at >= 0 && text->trimmed().isEmpty())
                    *text = line.mid(at + k.size() + 1).trimmed();
            }
        }
    }
    // Must follow the reading: a default set earlier would make the text non-blank, and the file's
    // value would be passed over.
    CorrectSessionTexts(t);
}

void pfWriteErrorReport()
{
    State& s = DavuZedi();
    QString out;
    const QString zone(14, QLatin1Char(' '));
    auto plain = [&](const QString& text) { out += text + QStringLiteral("\r\n"); };
    auto zoned = [&](const QString& text) { plain(zone + text); };
    auto field = [&](const QString& label, const QString& value) {
        // Values start 28 characters in: 14 blanks, then the label padded to 14. A longer label
        // pushes its value to the right.
        QString head = zone + label;
        if (head.size() < 28)
            head += QString(28 - head.size(), QLatin1Char(' '));
        plain(head + value);
    };

    plain(pfMessage(20));
    plain(QString(65, QLatin1Char('*')));
    plain(pfMessage(62));
    plain(pfMessage(27));
    const QString moduleLabel = pfMessage(19).trimmed() + QLatin1Char(' ');
    const QString procedureLabel = pfMessage(30).trimmed() + QLatin1Char(' ');
    // Row 0 is the local error, the remote rows follow. The chain parsing holds the count to 10,
    // which keeps the index within the eleven rows.
    for (int i = 0; i <= s.fsRemoteCount; ++i) {
        const ErrorInfoRow& row = s.fsErrorInfo[static_cast<size_t>(i)];
        plain(QStringLiteral("\t*Error ") + QString::number(i + 1));
        field(pfMessage(38), row.Category);
        field(pfMessage(61).trimmed() + QLatin1Char(' '), row.Source);
        field(moduleLabel, row.Module);
        field(procedureLabel, row.Procedure);
        field(pfMessage(35), QString::number(row.Line));
        field(pfMessage(36), QString::number(row.Number));
        field(pfMessage(37), row.Description);
        plain(QString());
        if (i == 0) {
            const QString values[5] = {row.Module, row.Procedure, QString::number(row.Line), QString::number(row.Number),
                                       row.Description};
            // Row 0 replaces what the chain parsing left in the summary fields, but a blank value
            // leaves the earlier one standing.
            for (int k = 0; k < 5; ++k)
                if (!pfIsBlank(values[k]))
                    s.fsLastRemoteFields[static_cast<size_t>(k)] = values[k];
        }
    }
    plain(QString());
    plain(pfMessage(28));
    for (const QString& line : CallTreeLines())
        zoned(line);
    plain(QString());
    plain(pfMessage(29));
    out += s.fsSystemInfoText;
    plain(QString());
    plain(QStringLiteral("User Said"));
    zoned(s.fsUserText);
    plain(pfMessage(31));

    CorrectSessionTexts(s.session);
    plain(QStringLiteral("User info--------------"));
    plain(QStringLiteral("Father Process   ") + rt::JoinPath(rt::App().Path, rt::App().EXEName) + QLatin1Char('<'));
    SessionTexts& t = s.session;
    const std::pair<const char*, const QString*> rows[] = {
        {"strCID", &t.strCID},
        {"strPort", &t.strPort},
        {"strServer", &t.strServer},
        {"strUserName", &t.strUserName},
        {"strServerUserName", &t.strServerUserName},
        {"strUserSite", &t.strUserSite},
        {"strUserYear", &t.strUserYear},
        {"strUserDiNo", &t.strUserDiNo},
        {"strUserDiName", &t.strUserDiName},
        {"strTVNVersion", &t.strTVNVersion},
        {"strKeepAliveSeconds", &t.strKeepAliveSeconds},
        {"strConnectionWaitTime", &t.strConnectionWaitTime},
        {"strServerDataType", &t.strServerDataType},
    };
    for (const auto& [name, value] : rows)
        plain(QLatin1String(name) + QLatin1Char('>') + *value + QLatin1Char('<'));
    const auto& app = rt::App();
    plain(QStringLiteral("exename>") + ProgramBaseName() + QLatin1Char('<'));
    plain(QStringLiteral("Program Version is>>>>>") + QString::number(app.Major) + QLatin1Char('.')
          + QString::number(app.Minor) + QLatin1Char('.') + QString::number(app.Revision));
    plain(QStringLiteral("appdatalog>") + s.fsPlainLogFile + QLatin1Char('<'));
    plain(QStringLiteral("apppath>") + s.fsProgramFolder + QLatin1Char('<'));
    plain(QStringLiteral("Finished User info--------------"));
    // The report goes out in one append, so a failure while building it leaves no partial text in
    // the file.
    rt::AppendToFile(s.fsPlainLogFile, rt::ToCp1252(out));
}

// Two blanks divide the program from its argument, and pfSendErrorReport cuts at exactly that
// point, so both must change together.
QString NetUtilityCommandText()
{
    const State& s = DavuZedi();
    const auto& f = s.fsLastRemoteFields;
    return s.fsProgramFolder + QStringLiteral("/zrvnetutl.exe  ") + QStringLiteral("cmd=vb6error;filefrom=")
        + s.fsPlainLogFile + QStringLiteral(";infodesc=") + ProgramBaseName() + QStringLiteral(" Md: ") + InfoText(f[0])
        + QStringLiteral(" Prc: ") + InfoText(f[1]) + QStringLiteral(" Ln: ") + InfoText(f[2])
        + QStringLiteral(" Err: ") + InfoText(f[3]) + QStringLiteral(" ErrDesc: ") + InfoText(f[4]);
}

void pfSendErrorReport()
{
    State& s = DavuZedi();
    // A new report file: a drawn number whose file does not exist. Only when every try
    // hits an existing report is the last one drawn replaced, so the folder stays bounded.
    QString path = s.fsLogFolder + QStringLiteral("guiV2err1.log");
    for (int tries = 0; tries <= 100; ++tries) {
        // bounded(1000) gives 0 to 999, so r runs from 1 to 1000, and 42 makes "guiV2err0042.Log".
        const int r = static_cast<int>(QRandomGenerator::global()->bounded(1000)) + 1;
        path = s.fsLogFolder + QStringLiteral("guiV2err%1.Log").arg(r, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path))
            break;
    }
    // Matters when every draw hit an existing file: the report is appended and would otherwise
    // follow the old one.
    QFile::remove(path);
    s.fsPlainLogFile = path;

    pfReadSessionInfo(s.fsLogFolder);
    pfWriteErrorReport();

    const QString command = NetUtilityCommandText();
    const QString program = rt::JoinPath(s.fsProgramFolder, QStringLiteral("zrvnetutl"));
    // Skipping the two blanks makes the text start at "cmd=". It is passed as one single argument,
    // inner blanks included.
    const qsizetype split = command.indexOf(QLatin1String("  cmd="));
    const QStringList arguments{command.mid(split + 2)};
    if (Starter()) {
        Starter()(program, arguments);
        return;
    }
    // Without an executable utility nothing is started and the report stays in the log folder. A
    // detached start does not wait for the utility to finish.
    if (QFileInfo(program).isExecutable())
        QProcess::startDetached(program, arguments);
}

}  // namespace errortrap
