#include "zrvnetutl/NetUtil.h"

#include "platform/runtime/Paths.h"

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

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray TrimTrailingBlanks(QByteArray text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QByteArray OneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

Outcome TakeCrashReport(const CommandLine& line, const QString& logFolder)
{
    const std::optional<QByteArray> given = line.Value("filefrom");
    const std::optional<QByteArray> trimmed = line.PathValue("filefrom");
    if (!given || trimmed->isEmpty())
        return {Status::BadCommand, QStringLiteral("filefrom missing")};

    // The client's command text has a blank after the report's name that the file lacks;
    // a file whose name really ends in a blank is still taken as named.
    QString source = QFile::decodeName(*trimmed);
    const QString asGiven = QFile::decodeName(*given);
    if (!QFileInfo::exists(source) && QFileInfo::exists(asGiven))
        source = asGiven;
    const QFileInfo info(source);
    if (!info.exists())
        return {Status::NoFile, QStringLiteral("no such file: ") + source};
    // Reading a pipe or a device would hang or never end.
    if (!info.isFile())
        return {Status::NoFile, QStringLiteral("not a regular file: ") + source};

    const QString outbox = rt::JoinPath(logFolder, QStringLiteral("outbox"));
    if (!rt::EnsurePrivateFolder(outbox))
        return {Status::Failed, QStringLiteral("cannot create ") + outbox};
    QString error;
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
    if (!fileTo || !folder || folder->isEmpty())
        return {Status::BadCommand, QStringLiteral("fileto and filetopath are needed")};
    QString detail = QStringLiteral("capture requested (nothing recorded by the stand-in)");
    if (fileTo->isEmpty())
        return {Status::Ok, detail + QStringLiteral("; no information file named")};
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
    if (in.open(QIODevice::ReadOnly)) {
        if (in.size() > kInfoEnd.size())
            in.seek(in.size() - kInfoEnd.size());
        tail = in.read(kInfoEnd.size());
    }
    detail += QStringLiteral("; information file ") + info + QStringLiteral(", ") + QString::number(file.size())
              + QStringLiteral(" bytes, ")
              + (tail == kInfoEnd ? QStringLiteral("complete") : QStringLiteral("without its end marker"));
    return {Status::Ok, detail};
}

bool AppendLog(const QString& path, const QByteArray& line, QString* error)
{
    // An existing log keeps only its owner's access.
    return rt::AppendToFile(path, line, error) && QFile::setPermissions(path, kPrivateFile);
}

}  // namespace

QByteArray CommandLine::Join(const QList<QByteArray>& args) { return args.join(' '); }

CommandLine CommandLine::Parse(const QByteArray& text)
{
    CommandLine line;
    line.text_ = text;
    for (const QByteArray& piece : text.split(';')) {
        if (piece.trimmed().isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            line.pairs_.push_back({piece.trimmed(), {}});
        else
            line.pairs_.push_back({piece.left(eq).trimmed(), piece.mid(eq + 1)});
    }
    return line;
}

QByteArray CommandLine::Command() const
{
    if (pairs_.empty() || pairs_.front().key.compare("cmd", Qt::CaseInsensitive) != 0)
        return {};
    return pairs_.front().value.trimmed();
}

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

bool LogOnly()
{
    const QByteArray value = qgetenv(kLogOnlyVariable);
    return !value.isEmpty() && value != "0";
}

Launch Opener(OfficeApp app, const QString& file, const ProgramFinder& find)
{
    QString suite = find(QStringLiteral("libreoffice"));
    if (suite.isEmpty())
        suite = find(QStringLiteral("soffice"));
    if (!suite.isEmpty()) {
        switch (app) {
        case OfficeApp::Word:
            return {suite, {QStringLiteral("--writer"), file}};
        case OfficeApp::Excel:
            return {suite, {QStringLiteral("--calc"), file}};
        case OfficeApp::ExcelWizard:
            // A text filter without options asks the user how to split the columns.
            return {suite, {QStringLiteral("--calc"), QStringLiteral("--infilter=Text - txt - csv (StarCalc)"), file}};
        }
    }
    const QString opener = find(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return {opener, {file}};
    return {};
}

QString Describe(const Launch& launch)
{
    QStringList parts{launch.program};
    for (const QString& argument : launch.arguments)
        parts.append(argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
    return parts.join(QLatin1Char(' '));
}

namespace {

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

// The Word keys reach the log with the whole line; the stand-in does not apply them.
QString WordKeys(const CommandLine& line)
{
    QStringList keys;
    for (const char* key : {"wordorient", "wordfontname", "wordfontsize"}) {
        if (const std::optional<QByteArray> value = line.Value(key))
            keys.append(QLatin1String(key) + QLatin1Char('=') + QString::fromLocal8Bit(*value));
    }
    return keys.isEmpty() ? QString() : QStringLiteral("; not applied: ") + keys.join(QStringLiteral(", "));
}

Outcome TakeOpenRequest(const CommandLine& line, OfficeApp app)
{
    const std::optional<QByteArray> given = line.PathValue("filefrom");
    if (!given || given->isEmpty())
        return {Status::BadCommand, QStringLiteral("filefrom missing")};
    const QString path = QFile::decodeName(*given);
    const QFileInfo info(path);
    if (!info.isFile())
        return {Status::NoFile, QStringLiteral("no such file: ") + path};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::NoFile, QStringLiteral("cannot read: ") + path};
    const bool scrambled = file.read(8) == QByteArrayLiteral("~!@#$%^&");
    const QString what = QLatin1String(AppName(app)) + QStringLiteral(": ") + path +
                         (scrambled ? QStringLiteral(" (scrambled)") : QStringLiteral(" (plain)")) +
                         (app == OfficeApp::Word ? WordKeys(line) : QString());

    const Launch launch =
        Opener(app, info.absoluteFilePath(), [](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (LogOnly()) {
        return {Status::Ok, QStringLiteral("would open in ") + what + QStringLiteral("; would start: ") +
                                (launch.program.isEmpty() ? QStringLiteral("nothing (no office suite and no xdg-open)")
                                                          : Describe(launch))};
    }
    if (launch.program.isEmpty())
        return {Status::Failed, QStringLiteral("cannot open in ") + what + QStringLiteral(": no office suite and no xdg-open")};
    if (!QProcess::startDetached(launch.program, launch.arguments))
        return {Status::Failed, QStringLiteral("cannot start ") + Describe(launch) + QStringLiteral(" for ") + what};
    return {Status::Ok, QStringLiteral("opened in ") + what + QStringLiteral("; started: ") + Describe(launch)};
}

}  // namespace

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
    if (temp.write(content) != content.size() || !temp.flush()) {
        *error = temp.errorString();
        return {};
    }
    // link() fails on an existing name, where a rename would replace it.
    const QString name = QFileInfo(source).fileName();
    const QByteArray tempPath = QFile::encodeName(temp.fileName());
    for (int n = 0; n < 100000; ++n) {
        const QString target = folder + QLatin1Char('/') + SuffixedName(name, n);
        if (::link(tempPath.constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    *error = QStringLiteral("every name is taken");
    return {};
}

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

Outcome Execute(const QList<QByteArray>& args, const QString& dataFolder)
{
    const CommandLine line = CommandLine::Parse(CommandLine::Join(args));
    QString logFolder;
    if (QFileInfo(dataFolder).isDir() || rt::EnsurePrivateFolder(dataFolder))
        logFolder = rt::FindOrCreateFolderAnyCase(dataFolder, QStringLiteral("Log"));
    if (logFolder.isEmpty())
        return {Status::Failed, QStringLiteral("cannot create the log folder in ") + dataFolder};

    Outcome outcome = Run(line, logFolder);
    QString error;
    const QString logPath = rt::JoinPath(logFolder, LogFileName());
    if (!AppendLog(logPath, LogLine(QDateTime::currentDateTimeUtc(), line.Text(), outcome), &error)) {
        if (outcome.status == Status::Ok)
            outcome.status = Status::Failed;
        outcome.detail += QStringLiteral("; not logged to ") + logPath + QStringLiteral(": ") + error;
    }
    return outcome;
}

}  // namespace netutl
