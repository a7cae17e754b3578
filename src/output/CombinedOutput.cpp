// PDF and download output of the selected files, combined in the user's order or one by
// one, the hand-off of one file, and the host link's way back into the run.

#include "output/OutputRun.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "output/OutputInternal.h"
#include "output/frmOrder.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintState.h"
#include "util/Cipher.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace output {

namespace {

enum class Target { Pdf, Download };

void Status(const QString& text)
{
    if (hostfiles::CommandWindow* w = hostfiles::Window())
        w->SetStatusMess(text, 5, 5);
}

void ToConverter(const QString& path) { hostlink::Pdf().ConvertToPdf(path, hostlink::HostLink().glngAutoCreatePDF); }

// A local copy's plain bytes. A copy that is there but cannot be opened or read fails the
// hand-off with its reason, for the error window.
QByteArray PlainCopy(const QString& path)
{
    const QString source = QStringLiteral("TolqafrmMain:SendFileToo");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw rt::RuntimeError(75, source, QStringLiteral("The local copy ") + path +
                                               QStringLiteral(" could not be opened: ") + f.errorString());
    QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError)
        throw rt::RuntimeError(57, source, QStringLiteral("The local copy ") + path +
                                               QStringLiteral(" could not be read: ") + f.errorString());
    util::StringEncryptORDecryptSameVar(bytes, 2);
    return bytes;
}

// Joins files by the combined file's rules from their plain bytes, which may come in pieces
// of any size. A file's bytes are passed on as they come, except that a later file's start
// waits until its first line shows whether the separator line goes before it.
class Joiner {
public:
    using Sink = std::function<bool(const char* data, qsizetype size)>;
    explicit Joiner(Sink sink) : sink_(std::move(sink)) { StartFile(); }

    bool Add(const char* data, qsizetype size)
    {
        if (size <= 0)
            return true;
        fileBytes_ += size;
        if (size >= 2)
            tail_ = {data[size - 2], data[size - 1]};
        else
            tail_ = {tail_[1], data[0]};
        return decided_ ? sink_(data, size) : Decide(data, size);
    }
    // The file ended: a first line still open is the whole file; the last line gets its CR LF.
    bool EndFile()
    {
        bool ok = true;
        if (fileBytes_ > 0) {
            ok = (decided_ || Flush(true)) && (tail_ == std::array<char, 2>{'\r', '\n'} || sink_("\r\n", 2));
            written_ = written_ || ok;
        }
        StartFile();
        return ok;
    }
    // A file given up part way: the next one starts as if it never came (what of it reached
    // the sink is the caller's to undo).
    void DropFile() { StartFile(); }

private:
    void StartFile()
    {
        decided_ = !written_;  // the separator is due only after something was written
        pending_.clear();
        carryCr_ = false;
        fileBytes_ = 0;
        tail_ = {0, 0};
    }
    bool Flush(bool separator)
    {
        decided_ = true;
        bool ok = !separator || sink_("\f \r\n", 4);
        if (ok && !pending_.isEmpty())
            ok = sink_(pending_.constData(), pending_.size());
        pending_.clear();
        return ok;
    }
    // No separator when a form feed comes before the first CR LF.
    bool Decide(const char* data, qsizetype size)
    {
        qsizetype lineEnd = 0;  // where the first CR LF starts in this piece (0: before it)
        bool ended = carryCr_ && data[0] == '\n';
        for (const char* p = data; !ended && p < data + size - 1; ++p) {
            p = static_cast<const char*>(std::memchr(p, '\r', size_t(data + size - 1 - p)));
            if (!p)
                break;
            if (p[1] == '\n') {
                ended = true;
                lineEnd = p - data;
            }
        }
        if (std::memchr(data, '\f', size_t(ended ? lineEnd : size)))
            return Flush(false) && sink_(data, size);
        if (ended)
            return Flush(true) && sink_(data, size);
        pending_.append(data, size);
        carryCr_ = data[size - 1] == '\r';
        return true;
    }

    Sink sink_;
    bool written_ = false;  // an earlier file gave bytes
    bool decided_ = true;   // this file's bytes go straight on
    bool carryCr_ = false;  // the bytes held so far end in CR
    QByteArray pending_;    // this file's start, held while its first line is open
    qint64 fileBytes_ = 0;
    std::array<char, 2> tail_{};
};

void Combined(Target target)
{
    hostfiles::CommandWindow* w = hostfiles::Window();
    const int g = GridIndex();
    const controls::ZRVDataGrid* grid = w && g >= 0 ? w->Grid(g) : nullptr;
    const std::vector<RowFile> files = OutputFiles(g, grid, true);
    QStringList entries;
    for (const RowFile& f : files)
        entries << f.entry;
    const QStringList ordered = State().hooks.orderEntries ? State().hooks.orderEntries(entries) : OrderEntries(entries);
    if (ordered.isEmpty() || util::Closing())
        return;
    // The rows in the chosen order, each at most once.
    std::vector<size_t> order;
    QStringList copies;
    std::vector<bool> used(files.size(), false);
    for (const QString& entry : ordered) {
        size_t i = 0;
        while (i < files.size() && (used[i] || files[i].entry != entry))
            ++i;
        if (i == files.size())
            continue;
        used[i] = true;
        order.push_back(i);
        copies << files[i].path;
    }
    std::vector<bool> included(order.size(), true);
    CombineSteps steps;
    steps.adding = [&](qsizetype n) { Status(QStringLiteral("Adding file: ") + QFileInfo(copies[n]).fileName()); };
    steps.skipped = [&](qsizetype n, CopySkipped why, const QString& reason) {
        included[size_t(n)] = false;
        hostfiles::Add_History_Line(SkippedCopyText(copies[n], why, reason));
    };
    const QString name = CombinedFileName(hostlink::HostLink().gPrintFileFolder, QDateTime::currentDateTime());
    QString error;
    if (!WriteCombinedFile(copies, name, steps, &error)) {
        if (util::Closing())
            return;
        shell::MsgBox(QStringLiteral("The combined file ") + name + QStringLiteral(" could not be written: ") + error,
                      shell::Critical, QStringLiteral("Output file"));
        return;
    }
    Status(QStringLiteral("Output file: ") + name);
    hostfiles::Add_History_Line(QStringLiteral("Output file: ") + name);
    if (target == Target::Pdf)
        ToConverter(name);
    else
        hostlink::Designer().ShowReport(name);
    if (util::Closing())
        return;
    for (size_t n = 0; n < order.size(); ++n)
        if (included[n])
            MarkReportPrinted(files[order[n]].key);
}

class Port : public hostlink::OutputPort {
public:
    void ContinueRun(int32_t outputMode, uint64_t run) override
    {
        After([outputMode, run] {
            // A run that has ended, or given way to another, goes no further.
            if (!RunActive(run))
                return;
            if (outputMode == 0)
                ProcessPrintFiles(false);
            else if (outputMode == 2)
                ProcessDownLoadFiles(false);
            else
                ProcessPDFFiles(false);
        });
    }
    void FailRun(const QString& message, uint64_t run) override
    {
        // The refused or unsaved file ends its run: nothing of it is printed or deleted. A run
        // that has ended, or given way to another, is left alone.
        if (!RunActive(run))
            return;
        // Noted at once, so that an output command given before it is told finds it and
        // tells it first rather than end the run without a word.
        NoteFailure(run, message);
        After([run] { TellFailure(run); });
    }
    QString BuildFileName(const QString& folder, const QString& name, const QString& extension) override
    {
        return output::BuildFileName(folder, name, extension);
    }
    void ZRVNETUTL_Open_Excel_Word(int kind, const QString& pathPart, const QString& file) override
    {
        output::ZRVNETUTL_Open_Excel_Word(kind, pathPart, file);
    }

private:
    // Once the reply handler has returned: the next step may show windows and wait.
    static void After(std::function<void()> call)
    {
        if (hostlink::gSocketPVRT)
            hostlink::gSocketPVRT->RunAfterReply(std::move(call));
        else
            call();
    }
};

}  // namespace

QByteArray CombineTexts(const QList<QByteArray>& plainTexts)
{
    QByteArray out;
    qsizetype total = 0;
    for (const QByteArray& t : plainTexts)
        total += t.size() + 8;
    out.reserve(total);
    Joiner joiner([&out](const char* data, qsizetype size) {
        out.append(data, size);
        return true;
    });
    // Events run between pieces, every few megabytes.
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    for (const QByteArray& text : plainTexts) {
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            joiner.Add(text.constData() + at, std::min(kPiece, text.size() - at));
            rt::DoEvents();
        }
        joiner.EndFile();
    }
    return out;
}

namespace {

enum class CopyJoined { Whole, Missing, NotOpened, NotRead, NotWritten };

// Reads the copy to the size it had when opened, unscrambling each piece where it lies.
// `reason` takes the system's words for a copy not opened or not read.
CopyJoined JoinCopy(const QString& path, Joiner& joiner, char* piece, qsizetype pieceSize, QString* reason)
{
    QFile in(path);
    const auto notRead = [&] {
        *reason = in.error() != QFile::NoError ? in.errorString() : QStringLiteral("it is shorter than when it was opened");
        return CopyJoined::NotRead;
    };
    // A copy that is there but will not open is no missing copy: it is told by its reason.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!QFileInfo::exists(path))
            return CopyJoined::Missing;
        *reason = in.errorString();
        return CopyJoined::NotOpened;
    }
    const qint64 size = in.size();
    char head[util::kCipherHeadLength];
    const qint64 headLength = std::min<qint64>(size, util::kCipherHeadLength);
    if (in.read(head, headLength) != headLength)
        return notRead();
    const std::optional<util::PieceUnscrambler> cipher =
        util::PieceUnscrambler::FromHead(QByteArrayView(head, headLength), size);
    const qint64 start = cipher ? cipher->HeaderLength() : 0;
    if (!in.seek(start))
        return notRead();
    for (qint64 at = start; at < size;) {
        const qint64 got = in.read(piece, std::min<qint64>(pieceSize, size - at));
        if (got <= 0)
            return notRead();  // an error, or the copy shrank under us
        if (cipher)
            cipher->Apply(piece, got, at - start);
        if (!joiner.Add(piece, got))
            return CopyJoined::NotWritten;
        at += got;
        rt::DoEvents();
        // The close met while events ran: the file is not finished, so none is left.
        if (util::Closing())
            return CopyJoined::NotWritten;
    }
    return joiner.EndFile() ? CopyJoined::Whole : CopyJoined::NotWritten;
}

}  // namespace

bool WriteCombinedFile(const QStringList& copies, const QString& name, const CombineSteps& steps, QString* error)
{
    // A temporary file beside the target, renamed over it at the end, as AtomicWriteFile does.
    rt::SaveFile out(rt::NativePath(name));
    QString writeFailure;  // why a write came up short, taken when it did
    const auto failed = [&] {
        if (error)
            *error = writeFailure.isEmpty() ? out.errorString() : writeFailure;
        out.cancelWriting();  // the temporary file goes with `out`
        return false;
    };
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    Joiner joiner([&out, &writeFailure](const char* data, qsizetype size) {
        if (out.write(data, size) == size)
            return true;
        writeFailure = rt::WriteFailureText(out);
        return false;
    });
    const qsizetype pieceSize = std::max<qsizetype>(steps.pieceSize, 1);
    const std::unique_ptr<char[]> piece(new char[size_t(pieceSize)]);
    for (qsizetype n = 0; n < copies.size(); ++n) {
        if (steps.adding)
            steps.adding(n);
        const qint64 mark = out.pos();
        QString reason;
        const CopyJoined joined = JoinCopy(copies[n], joiner, piece.get(), pieceSize, &reason);
        if (joined == CopyJoined::NotWritten)
            return failed();
        if (joined == CopyJoined::Whole)
            continue;
        // Nothing of a copy that was not read whole stays in the file.
        joiner.DropFile();
        if (out.pos() != mark && !(out.resize(mark) && out.seek(mark)))
            return failed();
        if (steps.skipped)
            steps.skipped(n,
                          joined == CopyJoined::Missing     ? CopySkipped::Missing
                          : joined == CopyJoined::NotOpened ? CopySkipped::NotOpened
                                                            : CopySkipped::NotRead,
                          reason);
    }
    return out.commit() || failed();
}

QString SkippedCopyText(const QString& path, CopySkipped why, const QString& reason)
{
    switch (why) {
    case CopySkipped::Missing: return QStringLiteral("Local copy missing, skipped: ") + path;
    case CopySkipped::NotOpened:
        return QStringLiteral("Local copy could not be opened, skipped: ") + path + QStringLiteral(": ") + reason;
    default: return QStringLiteral("Local copy could not be read, skipped: ") + path + QStringLiteral(": ") + reason;
    }
}

QString CombinedFileName(const QString& folder, const QDateTime& now)
{
    const QString stem = folder + QStringLiteral("CF") + now.toString(QStringLiteral("MMddyyHHmmss"));
    QString name = stem + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("_") + QString::number(n) + QStringLiteral(".txt");
    return name;
}

void PrintSelectedPDFFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintSelectedPDFFiles"),
                                QStringLiteral("()"));
    frame.Do(1, [&] {
        hostfiles::CommandWindow* w = hostfiles::Window();
        const int g = GridIndex();
        const controls::ZRVDataGrid* grid = w && g >= 0 ? w->Grid(g) : nullptr;
        const bool several = State().glngOutputFilesMode == 3;
        if (several && shell::MsgBox(QStringLiteral("Combine all selected files into one PDF?"), shell::YesNo,
                                     QStringLiteral("Build PDF")) == shell::ResultYes) {
            Combined(Target::Pdf);
            return;
        }
        // The files are taken from the grid before the first conversion: each one's window
        // lets events run, and a reload may change the rows meanwhile.
        const std::vector<RowFile> files = OutputFiles(g, grid, several);
        for (const RowFile& f : files) {
            // Once the program closes no window opens and the host is told nothing.
            if (util::Closing())
                return;
            hostfiles::Add_History_Line(QStringLiteral("Printing file: ") + f.path);
            ToConverter(f.path);
            if (util::Closing())
                return;
            MarkReportPrinted(f.key);
        }
    });
}

void PrintSelectedDownLoadFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintSelectedDownLoadFiles"),
                                QStringLiteral("()"));
    frame.Do(1, [&] {
        Combined(Target::Download);
    });
}

void SendFileToo(int32_t kind, int64_t hWnd)
{
    (void)hWnd;
    errortrap::TraceFrame frame(QStringLiteral("TolqafrmMain"), QStringLiteral("Sub SendFileToo"), QString());
    frame.Do(1, [&] {
        // A question before it (the job's files, combine or not) may have met the close.
        if (util::Closing())
            return;
        if (RunActive()) {
            shell::MsgBox(QStringLiteral("An output is already running. Please wait until it has ended."),
                          shell::Information, QStringLiteral("Output running"));
            return;
        }
        hostlink::HostLinkState& link = hostlink::HostLink();
        hostfiles::CommandWindow* w = hostfiles::Window();
        const int g = GridIndex();
        State().glngOutputFilesMode = 2;
        if (!w || g < 0)
            return;
        controls::ZRVDataGrid* grid = w->Grid(g);
        const int row = hostfiles::CurrentRow(grid);
        QByteArray key;
        // A local-copy row names its copy whole, as the tab lists it.
        QByteArray listed;
        switch (g) {
        case 0: key = "P0" + hostfiles::CellBytes(grid, row, 7); break;
        case 1: key = hostfiles::CellBytes(grid, row, 4); break;
        default: {
            listed = hostfiles::CellBytes(grid, row, g == 2 ? 10 : 9);
            if (listed.size() < 4)
                return;
            key = listed.chopped(4);
            break;
        }
        }
        if (key.isEmpty() || (g == 0 && key.size() <= 2))
            return;
        link.gstrShortName = key;
        const QString local =
            listed.isEmpty()
                ? link.gPrintFileFolder + hostfiles::Get_File_Name(rt::FromCp1252(key)) + QStringLiteral(".txt")
                : link.gPrintFileFolder + rt::FromCp1252(listed);
        static const char* const kPending[] = {"", "Download", "Word", "Excel", "ExcelWizard", "PDF"};
        if (kind < 1 || kind > 5)
            return;
        const QString pending = QLatin1String(kPending[kind]);
        const auto clearSelection = [] {
            if (State().hooks.clearSelection)
                State().hooks.clearSelection();
        };
        if (!QFileInfo::exists(local)) {
            // The host link finishes the hand-off when the file has arrived.
            MarkReportPrinted(key);
            link.gstrSendFileTo = pending;
            hostfiles::RetrievePrintFile(0, QString());
            link.gstrSendFileTo.clear();
            clearSelection();
            return;
        }
        link.gstrSendFileTo.clear();
        switch (kind) {
        case 1: hostlink::Designer().ShowReport(local); break;
        case 5: ToConverter(local); break;
        default: {
            const QString copy = BuildFileName(link.gPrintFileFolder,
                                               kind == 2 ? QStringLiteral("Word") : kind == 3 ? QStringLiteral("Excel")
                                                                                            : QStringLiteral("ExcelW"),
                                               kind == 2 ? QStringLiteral(".txt") : QStringLiteral(".xls"));
            if (copy.isEmpty())
                return;
            const QByteArray text = PlainCopy(local);
            QString error;
            // A new plain file beside the copy, which stays scrambled.
            if (!rt::AtomicWriteFile(copy, text, &error)) {
                shell::MsgBox(QStringLiteral("The file could not be copied for ") + pending + QStringLiteral(": ") + error,
                              shell::Critical, QStringLiteral("Output file"));
                return;
            }
            ZRVNETUTL_Open_Excel_Word(kind == 2 ? 2 : kind == 3 ? 0 : 1, QString(), copy);
            break;
        }
        }
        // The designer and the converter let events run: the close may have begun meanwhile.
        if (util::Closing())
            return;
        MarkReportPrinted(key);
        clearSelection();
    });
}

void MinimizeAllForms(bool minimise, int64_t hWnd)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MinimizeAllForms"), [&] {
        return errortrap::TraceArgs().Value("booMinimize", minimise).Value("hWnd", QString::number(hWnd)).Text();
    });
    frame.Do(1, [&] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() && !top->isMinimized())
                continue;
            if (minimise)
                top->showMinimized();
            else if (top->isMinimized())
                top->showNormal();
            if (!minimise && hWnd > -1 && qlonglong(top->winId()) == hWnd) {
                top->raise();
                top->activateWindow();
            }
        }
        rt::DoEvents();
    });
}

void InstallOutputPort()
{
    hostlink::InstallOutput(std::make_unique<Port>());
    printing::PrintHooks().ProcessPrintFiles = [](bool firstCall) { ProcessPrintFiles(firstCall); };
}

}  // namespace output
