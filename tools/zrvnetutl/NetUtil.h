#pragma once
// The net utility stand-in: reads a "cmd=name;key=value;..." command line, carries out the
// commands it knows, and logs every command line it receives with its outcome.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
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
//   wordopen, excelopen, excelwizopen: the file filefrom for the word processor or the
//             spreadsheet. Nothing is opened; the outcome names the file and whether it is
//             plain or still scrambled.
Outcome Run(const CommandLine& line, const QString& logFolder);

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
