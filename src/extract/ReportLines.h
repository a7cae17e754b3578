#pragma once
// Reading a report for the extraction pass: one buffered reader of the file's bytes, and
// the nine-line window over it. Lines are bytes, never decoded: a line ends at LF, one CR
// right before it is dropped, a CR anywhere else stays in the line, and a last line without
// an end is a line. The window's slots keep their memory from line to line, so reading
// allocates nothing once the longest line has been seen.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace extract {

// Sequential lines of a file, read a large piece at a time.
class LineFile {
public:
    // False, with the reason, when the file cannot be opened.
    bool Open(const QString& path, QString* error);
    void Close();
    bool IsOpen() const { return file_.isOpen(); }
    // The next line into `line`; false at the end. A failing read raises error 57 with the reason.
    bool Next(std::string& line);
    bool AtEnd();
    // A read failed: the file ends there, and this says why.
    bool Failed() const { return !failure_.isEmpty(); }
    const QString& Failure() const { return failure_; }

    // For tests: asked before each read of a file, with the bytes read from it so far; a
    // reason makes that read fail with it.
    using ReadFailure = std::function<QString(const QString& path, qint64 read)>;
    static void SetReadFailureForTesting(ReadFailure failure);

private:
    bool Fill();

    QFile file_;
    qint64 read_ = 0;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    QString failure_;
};

// The window: text 1 is the line the pass read last, text k the line k - 1 below it, ""
// past the end. It serves as the pass's own reader too: the pass's next line is text 2.
class LookAheadWindow {
public:
    static constexpr int kLines = 9;

    void Start(LineFile* file);
    void Reset();
    // Text k, 1 to 9.
    QByteArrayView Text(int k) const { return slots_[Slot(k)]; }
    // Whether the pass's reader has read every line.
    bool PassAtEnd();
    // The pass's reader reads its next line (the window itself moves with Refresh).
    QByteArrayView PassRead();
    // Lines the pass's reader has read.
    long PassLine() const { return passLine_; }
    // Moves the window on to the line the pass read last.
    void Refresh(bool firstFill);

private:
    size_t Slot(int k) const { return (head_ + size_t(k - 1)) % kLines; }
    bool ReadInto(int k);

    LineFile* file_ = nullptr;
    std::array<std::string, kLines> slots_;
    size_t head_ = 0;
    // Texts 1 to `lines_` are lines of the report; the rest lie past its end.
    int lines_ = 0;
    long passLine_ = 0;
    bool fileAtEnd_ = false;
};

}  // namespace extract
