#pragma once
// The net utility stand-in: reads a "cmd=name;key=value;..." command line, carries out the
// commands it knows, and logs every command line it receives with its outcome.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace netutl {

struct Pair {
    QByteArray key;    // blanks around it removed
    QByteArray value;  // as given
};

class CommandLine {
public:
    // The program's arguments joined with one blank: a person may split the line, the client
    // passes it whole.
    static QByteArray Join(const QList<QByteArray>& args);
    // Splits at ";" into pairs, the key before the first "=". Empty pieces are skipped; a piece
    // without "=" is a key with an empty value.
    static CommandLine Parse(const QByteArray& text);

    const QByteArray& Text() const { return text_; }
    const std::vector<Pair>& Pairs() const { return pairs_; }
    // The value of the first pair when its key is "cmd", trimmed; empty otherwise.
    QByteArray Command() const;
    // The first pair of that key, ignoring case. The first wins so that free text further on
    // (the error description) cannot replace an earlier key.
    std::optional<QByteArray> Value(const QByteArray& key) const;
    // A path value without its trailing blanks.
    std::optional<QByteArray> PathValue(const QByteArray& key) const;

private:
    QByteArray text_;
    std::vector<Pair> pairs_;
};

enum class Status {
    Ok = 0,
    BadCommand = 2,  // no command, an unknown one, or a key it needs is missing
    NoFile = 3,      // the named file is missing or not a regular file
    Failed = 4,      // a file could not be written
};

struct Outcome {
    Status status = Status::Ok;
    QString detail;
};

// Carries out the command; `logFolder` is the folder its log and outbox live in.
//   vb6error: copies the crash report named by filefrom into the outbox.
//   capture:  a screen-recording request (fileto, filefrom, filetopath, infodesc). Nothing is
//             recorded; the outcome says whether the information file filetopath/fileto is
//             there and complete. Well-formed requests succeed either way.
//   wordopen, excelopen, excelwizopen: opens the file filefrom in the desktop's word
//             processor or spreadsheet (see Opener), through the document prepared beside it
//             (PreparedPath). Under the log-only setting the document is prepared but nothing
//             is started; the outcome names the file, whether it is plain or still scrambled,
//             and what would start.
Outcome Run(const CommandLine& line, const QString& logFolder);

// The environment variable that, set to anything but "" or "0", makes the open commands
// only log what they would start (tests set it).
inline constexpr char kLogOnlyVariable[] = "ZRVNETUTL_LOG_ONLY";
bool LogOnly();

// A program and its arguments, started without a shell.
struct Launch {
    QString program;
    QStringList arguments;
    bool operator==(const Launch&) const = default;
};
enum class OfficeApp { Word, Excel, ExcelWizard };
// Finds a program on the PATH by name; empty when there is none.
using ProgramFinder = std::function<QString(const QString& name)>;
// What opens the file: the office suite ("libreoffice", else "soffice") with --writer or
// --calc on the document prepared beside the file, the spreadsheet importing it with tabs
// between the cells and as Windows-1252, the wizard through the spreadsheet's text import
// asking how; without the suite "xdg-open" on the file itself. An empty program when there
// is neither.
Launch Opener(OfficeApp app, const QString& file, const ProgramFinder& find);
// The spreadsheet's import of a prepared text: tab-separated, quotes around a cell's text,
// Windows-1252, from line 1.
inline constexpr char kSheetImportFilter[] = "Text - txt - csv (StarCalc):9,34,1,1";

// Whether what opens the file can show it to the user: empty when it can (or that cannot be
// told), else why not. `plugins` are the office suite's display plug-ins (see
// DisplayPlugins), absent for another opener. Nothing shows without a display; a suite
// without display plug-ins runs only headless, its window invisible; its X11 plug-in ("gen")
// needs an X display, the toolkits' show on X11 or Wayland.
struct Displays {
    bool x11 = false;      // DISPLAY is set
    bool wayland = false;  // WAYLAND_DISPLAY is set
};
QString WhyNothingShows(const std::optional<QStringList>& plugins, const Displays& displays);
Displays DisplaysOfThisSession();
// The display plug-ins ("gen", "gtk3", "kf5"...) in the program folder of the suite that
// `suite` starts (links followed); absent when that folder is not the suite's own, so
// nothing can be told.
std::optional<QStringList> DisplayPlugins(const QString& suite);

// The file the office suite opens in place of the hand-off text: beside it, with the same
// name and the extension ".fodt" (word processor) or ".tsv" (spreadsheet).
QString PreparedPath(OfficeApp app, const QString& file);

// How the word processor shows the report: what the program asked for on the command line
// (wordorient 0 portrait, else landscape; wordfontname; wordfontsize in points), missing or
// unusable values as the program's defaults (landscape, Courier New, 8 points).
struct WordLayout {
    bool landscape = true;
    QString fontName = QStringLiteral("Courier New");
    double fontSize = 8;
};
WordLayout ReadWordLayout(const CommandLine& line);
// The installed face that stands in for a family the program names: the metric-compatible
// Liberation faces for Courier New, Arial and Times New Roman (any case); other names as
// they are, for the word processor's own substitution.
QString FontFace(const QString& family);
// The report text (Windows-1252) as a flat OpenDocument text: one paragraph per line in the
// font and size asked for, on letter paper in the orientation asked for; a form feed that
// opens the text is dropped, any other starts a new page; a tab advances to the next
// multiple of 8 columns and other control bytes show as blanks.
QByteArray WordDocument(QByteArrayView text, const WordLayout& layout);
// The report text for the spreadsheet: the same bytes, less the form feeds that open a line
// (page breaks mean nothing in a sheet and would stand in its cells).
QByteArray SheetText(QByteArrayView text);
// The launch as one line for the log.
QString Describe(const Launch& launch);

// Copies the file into the folder under its own name, or with "-1", "-2"... before the
// extension when that name is taken. Never replaces a file. Returns the new path, or an
// empty text with `error` set.
QString CopyIntoFolder(const QString& source, const QString& folder, QString* error);
QString SuffixedName(const QString& name, int n);

// One log line: UTC timestamp, tab, the command text on one line, tab, the outcome, LF.
QByteArray LogLine(const QDateTime& when, const QByteArray& text, const Outcome& outcome);

QString LogFileName();

// The whole program for this data folder: parses, runs, and appends the log line to
// "<data folder>/Log/zrvnetutl.log" (an existing log folder of any case is used).
Outcome Execute(const QList<QByteArray>& args, const QString& dataFolder);

}  // namespace netutl
