#include "output/NetUtility.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Paths.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"
#include "output/OutputRun.h"
#include "hostfiles/HostFiles.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"

#include <QFileInfo>
#include <memory>
#include <utility>

namespace output {

namespace {

std::function<WordPreferences()>& PreferencesSource()
{
    static std::function<WordPreferences()> source;
    return source;
}

WordPreferences Preferences() { return PreferencesSource() ? PreferencesSource()() : WordPreferences(); }

// The file stays where it was written; the user is told where.
void NoProgramOpened(const QString& why, const QString& file)
{
    const QString text = why + shell::NoProgramCouldOpen(file);
    // Kept until the next message: the panel's tip shows the whole path.
    hostlink::MainWindow().SetStatusMess(text, 1, 0);
    hostfiles::Add_History_Line(text);
}

QString DataFolder()
{
    const QString folder = util::Util().strDataFolder;
    return folder.trimmed().isEmpty() ? rt::DataFolder() : folder;
}

}  // namespace

void SetWordPreferencesSource(std::function<WordPreferences()> source) { PreferencesSource() = std::move(source); }

QString BuildFileNameIn(const QString& folder, const QString& FName, const QString& FType,
                        const std::function<rt::Date()>& now)
{
    for (int i = 1; i <= 99; ++i) {
        // The clock is read afresh for every candidate, as the names are tried one by one.
        const QString candidate = folder + rt::Format(now(), QStringLiteral("MMss")) +
                                  rt::Format(int64_t(i), QStringLiteral("00")) + FName + FType;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // Never a name that exists: the copy would overwrite a file the user may still have open.
    shell::MsgBox(QStringLiteral("No free name is left for a new ") + FName + FType +
                      QStringLiteral(" file in the print-file folder. Please remove older copies and try again."),
                  shell::Exclamation, QStringLiteral("Output file"));
    return {};
}

QString BuildFileName(const QString& Prefix, const QString& FName, const QString& FType)
{
    errortrap::TraceFrame frame(QStringLiteral("TolqafrmMain"), QStringLiteral("Function BuildFileName"), [&] {
        return errortrap::TraceArgs().Value("Prefix", Prefix).Value("FName", FName).Value("FType", FType).Text();
    });
    // Leaving after an error gives no name.
    QString name;
    frame.Do(1, [&] {
        name = BuildFileNameIn(hostlink::HostLink().gPrintFileFolder, FName, FType, [] { return rt::Now(); });
    });
    return name;
}

QString NetUtilCommandText(int kind, const QString& filefrompath, const QString& filefrom)
{
    const QString logPath = rt::FindAnyCase(DataFolder(), QStringLiteral("Log"));
    QString text = rt::App().Path + QStringLiteral("/ZRVNETUTL.exe ");
    if (kind == 2) {
        const WordPreferences p = Preferences();
        text += QStringLiteral(" cmd=wordopen;filefrom=") + filefrom + QStringLiteral(";filefrompath=") + filefrompath +
                QStringLiteral(";wordorient=") + (p.wordOrient == 1 ? QStringLiteral("0") : QStringLiteral("1")) +
                QStringLiteral(";wordfontname=") + p.wordFontName + QStringLiteral(";wordfontsize=") +
                QString::number(p.wordFontSize + 3) + QStringLiteral(";logpath=") + logPath +
                QStringLiteral(";infodesc=try to open in word");
    } else {
        const bool wizard = kind == 1;
        text += (wizard ? QStringLiteral(" cmd=excelwizopen;filefrom=") : QStringLiteral(" cmd=excelopen;filefrom=")) +
                filefrom + QStringLiteral(";filefrompath=") + filefrompath + QStringLiteral(";logpath=") + logPath +
                (wizard ? QStringLiteral(";infodesc=try to open in excel wizard")
                        : QStringLiteral(";infodesc=try to open in excel"));
    }
    return text;
}

QString NetUtilProgram() { return rt::App().Path + QStringLiteral("/zrvnetutl"); }

void ZRVNETUTL_Open_Excel_Word(int kind, const QString& filefrompath, const QString& filefrom)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub ZRVNETUTL_Open_Excel_Word"), [&] {
        return errortrap::TraceArgs().Value("intType", kind).Value("strPath", filefrompath).Value("strFile", filefrom).Text();
    });
    QFileInfo program;
    bool found = false;
    if (!frame.Do(1, [&] {
            program = QFileInfo(NetUtilProgram());
            found = program.isFile() && program.isExecutable();
            if (!found)
                NoProgramOpened(QStringLiteral("The net utility zrvnetutl was not found. "), filefrom);
        }) || !found)
        return;
    // The utility splits its line at ";" and "=": a value holding one would change the command.
    bool plain = true;
    if (!frame.Do(2, [&] {
            const WordPreferences p = Preferences();
            for (const QString& value : {filefrompath, filefrom, p.wordFontName}) {
                if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('='))) {
                    shell::MsgBox(QStringLiteral("The file cannot be handed to the net utility: \"") + value +
                                      QStringLiteral("\" holds \";\" or \"=\"."),
                                  shell::Exclamation, QStringLiteral("Net utility"));
                    plain = false;
                    return;
                }
            }
        }) || !plain)
        return;
    frame.Do(5, [&] {
        const QString command = NetUtilCommandText(kind, filefrompath, filefrom);
        // The pairs after the program's name, whole, as one argument: no shell splits them,
        // so blanks in a file name stay as they are.
        const QStringList arguments{command.mid(command.indexOf(QLatin1String("  cmd=")) + 2)};
        // The utility ends at once; a failure status means nothing could open the file.
        util::StartWatched(program.absoluteFilePath(), arguments,
                           [filefrom] { NoProgramOpened(QString(), filefrom); });
    });
}

void InstallNetUtilityPort() { InstallOutputPort(); }

}  // namespace output
