/*
 * Carries out one command line and logs what came of it. Execute joins and parses the arguments,
 * finds or makes the log folder, lets Run choose a handler by the command's name, and appends one
 * line with the outcome. The log folder must be there before Run, because the outbox for crash
 * reports lies inside it. Handlers report through a status and a detail text. The open commands
 * read a text file, write a converted document beside it, and then start a program found on the
 * PATH, or under the log-only setting just name it.
 */
#include "zrvnetutl/NetUtil.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Strings.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace netutl {

namespace {

// Read and write for the owner alone, mode 0600 on Unix.
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Cuts blanks at the end only; leading blanks and tabs stay. A value of nothing but blanks becomes
// empty, which the handlers treat like a missing path.
QByteArray TrimTrailingBlanks(QByteArray text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// Each CR and each LF becomes a blank of its own, so CR LF leaves two. LogLine relies on this to
// keep one record on one line.
QByteArray OneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

Outcome TakeCrashReport(const CommandLine& line, const QString& logFolder)
{
    // Both reads find the same first pair, so when the raw value is present the trimmed one is
    // too, and the dereference after the test of the raw value holds.
    const std::optional<QByteArray> given = line.Value("filefrom");
    const std::optional<QByteArray> trimmed = line.PathValue("filefrom");
    if (!given || trimmed->isEmpty())
        return {Status::BadCommand, QStringLiteral("filefrom missing")};

    // The client's command text has a blank after the report's name that the file lacks;
    // a file whose name really ends in a blank is still taken as named.
    QString source = QFile::decodeName(*trimmed);
    // For "/tmp/a.log " the name without the blank is tried first. The name with the blank is used
    // only when the first does not exist and the second does.
    const QString asGiven = QFile::decodeName(*given);
    if (!QFileInfo::exists(source) && QFileInfo::exists(asGiven))
        source = asGiven;
    const QFileInfo info(source);
    if (!info.exists())
        return {Status::NoFile, QStringLiteral("no such file: ") + source};
    // Reading a pipe or a device would hang or never end.
    if (!info.isFile())
        return {Status::NoFile, QStringLiteral("not a regular file: ") + source};

    // The outbox is made on the first report and reused afterwards.
    const QString outbox = rt::JoinPath(logFolder, QStringLiteral("outbox"));
    if (!rt::EnsurePrivateFolder(outbox))
        return {Status::Failed, QStringLiteral("cannot create ") + outbox};
    QString error;
    // The returned path may differ from the source's name, since a taken name gets a number. That
    // is why the detail gives the copy's path.
    const QString copied = CopyIntoFolder(source, outbox, &error);
    if (copied.isEmpty())
        return {Status::Failed, QStringLiteral("cannot copy ") + source + QStringLiteral(": ") + error};
    return {Status::Ok, QStringLiteral("copied to ") + copied};
}

// The end marker of the client's user information file.
constexpr QByteArrayView kInfoEnd = "------EOD------\r\n";

// A stand-in cannot record a screen: it checks the request and the information file the
// client wrote beside it, and says what it found.
Outcome TakeCaptureRequest(const CommandLine& line)
{
    const std::optional<QByteArray> fileTo = line.PathValue("fileto");
    const std::optional<QByteArray> folder = line.PathValue("filetopath");
    // An empty fileto is allowed when its key is present, and is handled below; filetopath must
    // hold a value.
    if (!fileTo || !folder || folder->isEmpty())
        return {Status::BadCommand, QStringLiteral("fileto and filetopath are needed")};
    QString detail = QStringLiteral("capture requested (nothing recorded by the stand-in)");
    if (fileTo->isEmpty())
        return {Status::Ok, detail + QStringLiteral("; no information file named")};
    // A slash anywhere is refused, as are the two special names. A name that merely starts with
    // dots, such as "..notes", is accepted and stays inside the folder.
    const QString name = QFile::decodeName(*fileTo);
    // The file lies in filetopath; a name that climbs out of it is not taken.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {Status::BadCommand, QStringLiteral("fileto is not a file name: ") + name};

    const QString info = rt::JoinPath(QFile::decodeName(*folder), name);
    const QFileInfo file(info);
    if (!file.exists())
        return {Status::Ok, detail + QStringLiteral("; information file missing: ") + info};
    if (!file.isFile())
        return {Status::Ok, detail + QStringLiteral("; information file is not a regular file: ") + info};
    QFile in(info);
    QByteArray tail;
    // When the file cannot be opened the tail stays empty, so the detail reports a missing end
    // marker and the request still succeeds.
    if (in.open(QIODevice::ReadOnly)) {
        // The marker is 17 bytes with its CR LF, so a file of 100 bytes is read from offset 83. A
        // shorter file is read from its start and cannot match.
        if (in.size() > kInfoEnd.size())
            in.seek(in.size() - kInfoEnd.size());
        tail = in.read(kInfoEnd.size());
    }
    detail += QStringLiteral("; information file ") + info + QStringLiteral(", ") + QString::number(file.size())
              + QStringLiteral(" bytes, ")
              + (tail == kInfoEnd ? QStringLiteral("complete") : QStringLiteral("without its end marker"));
    return {Status::Ok, detail};
}

// The append comes first so that the file exists when its permissions are set; a newly made log
// gets them as well. A failure of either step returns false.
bool AppendLog(const QString& path, const QByteArray& line, QString* error)
{
    // An existing log keeps only its owner's access.
    return rt::AppendToFile(path, line, error) && QFile::setPermissions(path, kPrivateFile);
}

}  // namespace

QByteArray CommandLine::Join(const QList<QByteArray>& args) { return args.join(' '); }

// For "cmd=capture;fileto=a=b; x ;" the pairs are cmd with "capture", fileto with "a=b", and x
// with an empty value. A value cannot hold a semicolon, since the split comes first.
CommandLine CommandLine::Parse(const QByteArray& text)
{
    CommandLine line;
    line.text_ = text;
    for (const QByteArray& piece : text.split(';')) {
        // Skipping empty pieces also keeps a leading semicolon from taking the front place, where
        // Command looks for cmd.
        if (piece.trimmed().isEmpty())
            continue;
        // Just the first "=" divides the piece. Blanks in the value are kept here, and each reader
        // decides whether to trim them.
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            line.pairs_.push_back({piece.trimmed(), {}});
        else
            line.pairs_.push_back({piece.left(eq).trimmed(), piece.mid(eq + 1)});
    }
    return line;
}

// The position matters: "fileto=x;cmd=capture" has no command, and Run then reports a bad command
// line. The key matches in any case.
QByteArray CommandLine::Command() const
{
    if (pairs_.empty() || pairs_.front().key.compare("cmd", Qt::CaseInsensitive) != 0)
        return {};
    return pairs_.front().value.trimmed();
}

// No value means the key is absent, while an empty one means it was given with nothing after it.
// TakeCaptureRequest depends on that difference.
std::optional<QByteArray> CommandLine::Value(const QByteArray& key) const
{
    for (const Pair& pair : pairs_) {
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return pair.value;
    }
    return std::nullopt;
}

std::optional<QByteArray> CommandLine::PathValue(const QByteArray& key) const
{
    std::optional<QByteArray> value = Value(key);
    if (value)
        value = TrimTrailingBlanks(*value);
    return value;
}

// qgetenv gives an empty array for an unset variable, so unset and empty both mean off. Anything
// else but exactly "0" turns the setting on, even "false".
bool LogOnly()
{
    const QByteArray value = qgetenv(kLogOnlyVariable);
    return !value.isEmpty() && value != "0";
}

// The search goes through the finder passed in, and nothing is started or written here. The suite
// gets the prepared path, which the caller must have written before launching; xdg-open gets the
// original file.
Launch Opener(OfficeApp app, const QString& file, const ProgramFinder& find)
{
    QString suite = find(QStringLiteral("libreoffice"));
    if (suite.isEmpty())
        suite = find(QStringLiteral("soffice"));
    if (!suite.isEmpty()) {
        const QString prepared = PreparedPath(app, file);
        switch (app) {
        case OfficeApp::Word:
            return {suite, {QStringLiteral("--writer"), prepared}};
        case OfficeApp::Excel:
            return {suite, {QStringLiteral("--calc"), QStringLiteral("--infilter=") + QLatin1String(kSheetImportFilter),
                            prepared}};
        case OfficeApp::ExcelWizard:
            // A text filter without options asks the user how to split the columns.
            return {suite, {QStringLiteral("--calc"), QStringLiteral("--infilter=Text - txt - csv (StarCalc)"), prepared}};
        }
    }
    const QString opener = find(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return {opener, {file}};
    return {};
}

// "/x/report.1.txt" gives "/x/report.1.fodt" for the word processor, as only the last extension is
// replaced. For "/x/.hidden" the base name is empty, so the whole name is kept and the result is
// "/x/.hidden.fodt".
QString PreparedPath(OfficeApp app, const QString& file)
{
    const QString extension = app == OfficeApp::Word ? QStringLiteral(".fodt") : QStringLiteral(".tsv");
    const QFileInfo info(file);
    const QString base = info.completeBaseName();
    QString prepared = info.path() + QLatin1Char('/') + (base.isEmpty() ? info.fileName() : base) + extension;
    // Never the hand-off file itself.
    if (prepared == file)
        prepared = file + extension;
    return prepared;
}

namespace {

// Both kinds of quote are escaped too, because the result is used inside attribute values as well
// as in paragraph text.
QByteArray XmlEscaped(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'"': out += "&quot;"; break;
        case u'\'': out += "&apos;"; break;
        default: out += QString(c).toUtf8(); break;
        }
    }
    return out;
}

// A paragraph's content: the text escaped, every blank kept (a run of blanks would
// otherwise collapse into one, and leading blanks vanish).
QByteArray ParagraphText(QByteArrayView line)
{
    const QString text = rt::FromCp1252(rt::FixedPitchLine(line));
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char(' ')) {
            const qsizetype start = i;
            while (i < text.size() && text[i] != QLatin1Char(' '))
                ++i;
            out += XmlEscaped(text.mid(start, i - start));
            continue;
        }
        // Here i stands just past the run, so i equal to 1 after a single blank means it opened
        // the line, and i equal to the size means it closed it. Only a single blank between words
        // is written as such. Two leading blanks before "a b" give one space element with count 2,
        // then "a b".
        qsizetype blanks = 0;
        while (i < text.size() && text[i] == QLatin1Char(' '))
            ++blanks, ++i;
        if (blanks == 1 && i > 1 && i < text.size())
            out += ' ';
        else
            out += "<text:s text:c=\"" + QByteArray::number(blanks) + "\"/>";
    }
    return out;
}

// Up to six significant digits, without trailing zeros and with a point in any locale: 8 times
// 1.0875 is written as 8.7.
QByteArray Number(double value) { return QByteArray::number(value, 'g', 6); }

// A report page is 66 lines: at 8 points they fill a landscape page between margins of a
// quarter inch. The face's own spacing (1.13 em) would leave room for 63 and push the rest
// onto a page of its own; a fixed spacing of 1.0875 em keeps the 66, and still leaves the
// capitals' accents and the descenders inside their line.
constexpr double kLineHeightPerPoint = 1.0875;

}  // namespace

// Each setting is judged alone, so one unusable value leaves the others in force. The defaults are
// those of the WordLayout members.
WordLayout ReadWordLayout(const CommandLine& line)
{
    WordLayout layout;
    // Only "0", with or without blanks around it, means portrait. An empty value or "00" gives
    // landscape.
    if (const std::optional<QByteArray> orient = line.Value("wordorient"))
        layout.landscape = orient->trimmed() != "0";
    if (const std::optional<QByteArray> name = line.Value("wordfontname"); name && !name->trimmed().isEmpty())
        layout.fontName = QString::fromLocal8Bit(name->trimmed());
    if (const std::optional<QByteArray> size = line.Value("wordfontsize")) {
        bool ok = false;
        // Text that is not a number clears ok, and "nan" or "inf" fails the range test, so the
        // size that reaches the document is finite and between 1 and 1638 points.
        const double points = size->trimmed().toDouble(&ok);
        if (ok && points >= 1 && points <= 1638)
            layout.fontSize = points;
    }
    return layout;
}

// The whole name must match after trimming, in any case. "Courier New Bold" is therefore not
// replaced and goes through as it is.
QString FontFace(const QString& family)
{
    static const struct {
        const char* family;
        const char* face;
    } kFaces[] = {
        {"Courier New", "Liberation Mono"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
    };
    for (const auto& f : kFaces)
        if (family.trimmed().compare(QLatin1String(f.family), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.face);
    return family.trimmed();
}

// Builds the whole document in memory: a fixed head with the layout filled in, then one paragraph
// per line. Page breaks are carried by paragraph styles, so a form feed is held as pending until a
// paragraph comes along to bear it.
QByteArray WordDocument(QByteArrayView text, const WordLayout& layout)
{
    // Landscape letter leaves 8 inches, or 576 points, between the top and bottom margins. At 8
    // points a line is 8.7 points high, and 576 / 8.7 is about 66.2, so 66 lines fit. Changing the
    // margins, the paper or the spacing breaks that fit.
    const QByteArray width = layout.landscape ? "11in" : "8.5in";
    const QByteArray height = layout.landscape ? "8.5in" : "11in";
    const QByteArray face = XmlEscaped(FontFace(layout.fontName));
    // The Report style has no space around paragraphs and a fixed line height, so each unwrapped
    // line takes the same height. Orphans and widows are 0 so that the word processor does not
    // move lines to another page to keep them together. NewPage inherits all of this and adds only
    // the break before it.
    QByteArray doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
        " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
        "<office:font-face-decls><style:font-face style:name=\"Report\" svg:font-family=\"&apos;" + face +
        "&apos;\"/></office:font-face-decls>\n"
        "<office:styles><style:style style:name=\"Report\" style:family=\"paragraph\">"
        "<style:paragraph-properties fo:margin-top=\"0in\" fo:margin-bottom=\"0in\" fo:line-height=\"" +
        Number(layout.fontSize * kLineHeightPerPoint) + "pt\" fo:orphans=\"0\" fo:widows=\"0\"/>"
        "<style:text-properties style:font-name=\"Report\" fo:font-size=\"" + Number(layout.fontSize) +
        "pt\"/></style:style></office:styles>\n"
        "<office:automatic-styles>"
        "<style:page-layout style:name=\"Page\"><style:page-layout-properties fo:page-width=\"" + width +
        "\" fo:page-height=\"" + height + "\" style:print-orientation=\"" +
        (layout.landscape ? "landscape" : "portrait") +
        "\" fo:margin-top=\"0.25in\" fo:margin-bottom=\"0.25in\" fo:margin-left=\"0.5in\""
        " fo:margin-right=\"0.5in\"/></style:page-layout>"
        "<style:style style:name=\"NewPage\" style:family=\"paragraph\" style:parent-style-name=\"Report\">"
        "<style:paragraph-properties fo:break-before=\"page\"/></style:style>"
        "</office:automatic-styles>\n"
        "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\"/>"
        "</office:master-styles>\n"
        "<office:body><office:text>\n";
    // True while a form feed has been read but no paragraph has started its page. It outlives the
    // line, so a form feed at the end of one line breaks before the next.
    bool breakDue = false;
    int paragraphs = 0;
    // Paragraphs are written only through here, which is what keeps the pending break and the
    // count right: the break is used once and then cleared.
    const auto paragraph = [&](QByteArrayView line) {
        doc += breakDue ? "<text:p text:style-name=\"NewPage\">" : "<text:p text:style-name=\"Report\">";
        doc += ParagraphText(line);
        doc += "</text:p>\n";
        breakDue = false;
        ++paragraphs;
    };
    // A form feed that opens the text would only give a blank first page.
    qsizetype start = !text.isEmpty() && text[0] == '\f' ? 1 : 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArrayView line = text.sliced(start, end - start);
        if (!line.contains('\f')) {
            paragraph(line);
        } else {
            // Each form feed starts a page; the text beside it stays, and a line end right
            // after it belongs to it. Two form feeds in a row leave a page empty.
            qsizetype from = 0;
            // For "a", form feed, "b" this writes a, marks a break, and b then opens the new page.
            // With two form feeds between them, the second finds nothing before it and a break
            // still due, so an empty paragraph takes the page in between.
            for (qsizetype ff = line.indexOf('\f'); ff >= 0; ff = line.indexOf('\f', from)) {
                if (ff > from)
                    paragraph(line.sliced(from, ff - from));
                else if (breakDue)
                    paragraph({});
                breakDue = true;
                from = ff + 1;
            }
            // A line holding just a form feed writes nothing here. Its line end is used up with
            // it, and the following line becomes the first on the new page instead of the second.
            if (from < line.size())
                paragraph(line.sliced(from));
        }
        // CR LF counts as one line end, a lone CR or LF as one each. Taking CR LF as two would put
        // an empty paragraph after every line.
        if (end < text.size())
            end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        // A line end that closes the text adds no empty paragraph, because start then equals the
        // size. A form feed at the very end likewise leaves its break unused, with no blank last
        // page.
        start = end;
    }
    // An empty text, or one whose form feeds produced no paragraph, still gets one empty
    // paragraph. The break is cleared first so that it does not open a second page.
    if (paragraphs == 0) {
        breakDue = false;
        paragraph({});
    }
    doc += "</office:text></office:body>\n</office:document>\n";
    return doc;
}

QByteArray SheetText(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    bool lineStart = true;
    for (char c : text) {
        // Skipping leaves lineStart true, so a run of form feeds at the start of a line goes
        // entirely. One after other characters is kept: form feed, "A", form feed, "B" becomes
        // "A", form feed, "B".
        if (c == '\f' && lineStart)
            continue;
        out += c;
        lineStart = c == '\r' || c == '\n';
    }
    return out;
}

// For reading only: an argument with a blank is put in quotes, but quotes inside it are not
// escaped. The launch itself passes the argument list, never this text.
QString Describe(const Launch& launch)
{
    QStringList parts{launch.program};
    for (const QString& argument : launch.arguments)
        parts.append(argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
    return parts.join(QLatin1Char(' '));
}

namespace {

// The switch covers each value of the enum; the empty text after it answers a value outside it.
const char* AppName(OfficeApp app)
{
    switch (app) {
    case OfficeApp::Word:
        return "word";
    case OfficeApp::Excel:
        return "excel";
    case OfficeApp::ExcelWizard:
        return "excel wizard";
    }
    return "";
}

// Shows the face after FontFace has replaced it, which is the one written into the document, so
// the log may name another font than the command line did.
QString LayoutText(const WordLayout& layout)
{
    return QStringLiteral("; ") + (layout.landscape ? QStringLiteral("landscape, ") : QStringLiteral("portrait, ")) +
           FontFace(layout.fontName) + QLatin1Char(' ') + QString::fromLatin1(Number(layout.fontSize)) +
           QStringLiteral(" pt");
}

// Checks and reads the input, writes the prepared document, then starts the opener. Failures
// before the write leave no new document; failures after it leave the document in place.
Outcome TakeOpenRequest(const CommandLine& line, OfficeApp app)
{
    const std::optional<QByteArray> given = line.PathValue("filefrom");
    if (!given || given->isEmpty())
        return {Status::BadCommand, QStringLiteral("filefrom missing")};
    const QString path = QFile::decodeName(*given);
    const QFileInfo info(path);
    // Also false for a folder, a pipe or a device, so these are turned away before anything is
    // opened or read.
    if (!info.isFile())
        return {Status::NoFile, QStringLiteral("no such file: ") + path};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::NoFile, QStringLiteral("cannot read: ") + path};
    const QByteArray text = file.readAll();
    // readAll returns whatever it got before an error, so the error must be asked for separately;
    // otherwise a partial text could be converted as if it were whole.
    if (file.error() != QFileDevice::NoError)
        return {Status::NoFile, QStringLiteral("cannot read: ") + path};
    // The prefix is only reported in the detail. A text that has it is converted like any other.
    const bool scrambled = text.startsWith(QByteArrayLiteral("~!@#$%^&"));
    const WordLayout layout = ReadWordLayout(line);
    const QString what = QLatin1String(AppName(app)) + QStringLiteral(": ") + path +
                         (scrambled ? QStringLiteral(" (scrambled)") : QStringLiteral(" (plain)")) +
                         (app == OfficeApp::Word ? LayoutText(layout) : QString());

    // The suite opens the document prepared beside the file; it is written under the
    // log-only setting too, so that what would open can be looked at.
    const QString prepared = PreparedPath(app, info.absoluteFilePath());
    QString error;
    if (!rt::AtomicWriteFile(prepared, app == OfficeApp::Word ? WordDocument(text, layout) : SheetText(text), &error))
        return {Status::Failed, QStringLiteral("cannot write ") + prepared + QStringLiteral(": ") + error};

    const Launch launch =
        Opener(app, info.absoluteFilePath(), [](const QString& name) { return QStandardPaths::findExecutable(name); });
    // Tested before the missing-program case, so under this setting a machine without any opener
    // still gives a successful outcome that says nothing would start.
    if (LogOnly()) {
        return {Status::Ok, QStringLiteral("would open in ") + what + QStringLiteral("; would start: ") +
                                (launch.program.isEmpty() ? QStringLiteral("nothing (no office suite and no xdg-open)")
                                                          : Describe(launch))};
    }
    if (launch.program.isEmpty())
        return {Status::Failed, QStringLiteral("cannot open in ") + what + QStringLiteral(": no office suite and no xdg-open")};
    // Success means that the program was started, not that it showed the document. The detached
    // process keeps running after this one ends.
    if (!QProcess::startDetached(launch.program, launch.arguments))
        return {Status::Failed, QStringLiteral("cannot start ") + Describe(launch) + QStringLiteral(" for ") + what};
    return {Status::Ok, QStringLiteral("opened in ") + what + QStringLiteral("; started: ") + Describe(launch)};
}

}  // namespace

// Command names match in any case. The handlers do their own checks of the keys they need, so
// adding a command means one more test here and a handler that returns an outcome.
Outcome Run(const CommandLine& line, const QString& logFolder)
{
    const QByteArray command = line.Command();
    if (command.isEmpty())
        return {Status::BadCommand, QStringLiteral("no command: the line must begin with cmd=")};
    if (command.compare("vb6error", Qt::CaseInsensitive) == 0)
        return TakeCrashReport(line, logFolder);
    if (command.compare("capture", Qt::CaseInsensitive) == 0)
        return TakeCaptureRequest(line);
    if (command.compare("wordopen", Qt::CaseInsensitive) == 0)
        return TakeOpenRequest(line, OfficeApp::Word);
    if (command.compare("excelopen", Qt::CaseInsensitive) == 0)
        return TakeOpenRequest(line, OfficeApp::Excel);
    if (command.compare("excelwizopen", Qt::CaseInsensitive) == 0)
        return TakeOpenRequest(line, OfficeApp::ExcelWizard);
    return {Status::BadCommand, QStringLiteral("unknown command: ") + QString::fromLocal8Bit(command)};
}

// With n = 2, "report.txt" becomes "report-2.txt" and "a.tar.gz" becomes "a.tar-2.gz", as the last
// dot counts. A name without a dot, or with its only dot in front like ".profile", gets the number
// at its end.
QString SuffixedName(const QString& name, int n)
{
    if (n == 0)
        return name;
    const QString suffix = QLatin1Char('-') + QString::number(n);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

// The temporary file is created inside the target folder because a hard link cannot cross file
// systems. Its own hidden name is removed when the object goes out of scope, on success and
// failure alike; after a successful link the data lives on under the new name.
QString CopyIntoFolder(const QString& source, const QString& folder, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return {};
    }
    // Written whole under a hidden name first, so the outbox never shows half a file.
    QTemporaryFile temp(folder + QStringLiteral("/.zrvnetutl-XXXXXX"));
    if (!temp.open()) {
        *error = temp.errorString();
        return {};
    }
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        return {};
    }
    // The flush hands buffered bytes to the system before the link gives the file its visible
    // name. Without it a reader could find the copy short.
    if (temp.write(content) != content.size() || !temp.flush()) {
        *error = temp.errorString();
        return {};
    }
    // link() fails on an existing name, where a rename would replace it.
    const QString name = QFileInfo(source).fileName();
    const QByteArray tempPath = QFile::encodeName(temp.fileName());
    // With "a.log" and "a-1.log" taken, the third try makes "a-2.log". Trying the link itself,
    // instead of first asking whether the name exists, means that two copies running at once
    // cannot take the same name.
    for (int n = 0; n < 100000; ++n) {
        const QString target = folder + QLatin1Char('/') + SuffixedName(name, n);
        if (::link(tempPath.constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        // Only a taken name is worth another number. Any other error would most likely meet the
        // next name too, so it ends the search with the system's message.
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    *error = QStringLiteral("every name is taken");
    return {};
}

// The command text and the detail both go through OneLine, so the LF added at the end is the only
// one. A missing file reads "error 3: no such file: ..." in the last field, the number being the
// value of the Status.
QByteArray LogLine(const QDateTime& when, const QByteArray& text, const Outcome& outcome)
{
    QByteArray result = when.toUTC().toString(Qt::ISODateWithMs).toUtf8();
    result += '\t';
    result += OneLine(text);
    result += '\t';
    if (outcome.status == Status::Ok)
        result += "ok: ";
    else
        result += "error " + QByteArray::number(static_cast<int>(outcome.status)) + ": ";
    result += OneLine(outcome.detail.toUtf8());
    result += '\n';
    return result;
}

QString LogFileName() { return QStringLiteral("zrvnetutl.log"); }

// Runs the command even if it turns out to be empty or unknown, so that such lines are logged as
// well.
Outcome Execute(const QList<QByteArray>& args, const QString& dataFolder)
{
    const CommandLine line = CommandLine::Parse(CommandLine::Join(args));
    QString logFolder;
    // A data folder that exists is used as it is; one is created, for the owner alone, only when
    // there is none.
    if (QFileInfo(dataFolder).isDir() || rt::EnsurePrivateFolder(dataFolder))
        logFolder = rt::FindOrCreateFolderAnyCase(dataFolder, QStringLiteral("Log"));
    // Returns before Run, so without a log folder no command is carried out and nothing is logged.
    if (logFolder.isEmpty())
        return {Status::Failed, QStringLiteral("cannot create the log folder in ") + dataFolder};

    Outcome outcome = Run(line, logFolder);
    QString error;
    const QString logPath = rt::JoinPath(logFolder, LogFileName());
    // The logged text is the joined line as it came in, not put together again from the pairs, so
    // skipped pieces and odd spacing remain visible.
    if (!AppendLog(logPath, LogLine(QDateTime::currentDateTimeUtc(), line.Text(), outcome), &error)) {
        // A command's own failure keeps its status, since it tells the caller more. Success turns
        // into a failure when it could not be logged, and the detail then holds both messages.
        if (outcome.status == Status::Ok)
            outcome.status = Status::Failed;
        outcome.detail += QStringLiteral("; not logged to ") + logPath + QStringLiteral(": ") + error;
    }
    return outcome;
}

}  // namespace netutl
