// The host link's reply dispatcher, fed a sequence of replies of every code, between which
// transfers start, file commands go out and viewers close, with the windows standing in as
// ports that count what they are told. After every step:
//   a reply of no known code changes nothing (the link's state, its queues, the windows,
//     the files);
//   files appear only where the program names them: local copies under the names the
//     transfers were started with, the word-processor and spreadsheet copies, the PDF
//     download; never elsewhere, and no local copy that the cipher can scramble in clear;
//   a reply tells the user of at most one failure, and a file command's answer runs once;
//   the received lines never outnumber the bytes that came;
//   a PDF put in place holds exactly the blocks of its download, as long as announced.
//
// Input: one byte of window flags, then steps. A step is one byte; its low nibble picks
// what happens (0 a transfer starts, 1 a file command goes out, 2 a viewer closes, else a
// reply) and the bytes after it give the details.

#include "FuzzTarget.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "util/Cipher.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace {

using sockets::udtMessageHeader;

const char* const kCodes[] = {"01", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                              "14", "15", "05", "09", "15", "10", "98", "02", "16", "1",  "",   "5x"};
const char* const kOptions[] = {"01", "02", "03", "04", "05", "06", "07", "00", "1", "2", "", "0x"};
const char* const kStatuses[] = {"01", "02", "03", "04", "05", "06", "00", "07", "1", "3", "", " 2"};
const char* const kNumbers[] = {"0", "1", "2", "3", "10", "80", "134", "135", "160", "167", "1000", "-1",
                                "99999999999", "-2147483648", "x", "", " 5", "5 ", "+3", "0x10"};
// Local names a transfer may be started with: proper ones and ones that must be refused.
const char* const kLocalNames[] = {"R1", "LIST 1,234", "R1", "../out", "a/b", "", ".", "..", "a\\b", "x\x01y"};
const char* const kHandOffs[] = {"", "", "Download", "Word", "Excel", "ExcelWizard", "PDF"};

// Reads the input front to back; past its end every byte is 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    template <size_t N>
    const char* Pick(const char* const (&list)[N]) { return list[Byte() % N]; }
    QByteArray Bytes(size_t n)
    {
        n = std::min(n, size - std::min(at, size));
        QByteArray out(reinterpret_cast<const char*>(data + at), qsizetype(n));
        at += n;
        return out;
    }
    bool Done() const { return at >= size; }
};

QByteArray TwoDigits(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

class Session : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("127.0.0.1"); }
    QString strPort() override { return QStringLiteral("1"); }
    QString strUserName() override { return QStringLiteral("JOHN SMITH"); }
    QString strUserDiNo() override { return QStringLiteral("001"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("0100"); }
    QString strUserYear() override { return QStringLiteral("2025"); }
    QString strServerUserName() override { return QStringLiteral("JSMITH"); }
    int32_t lngConnectionWaitTime() override { return 30; }
};

// What the windows were told, counted.
struct Told {
    int failures = 0;  // at a viewer, an output run or the PDF window
    int shown = 0;
    int calls = 0;     // every port call
};
Told g_told;

class Viewer : public hostlink::ViewerPort {
public:
    uint8_t flags = 0;
    bool Exists(int slot) override { return ++g_told.calls, slot >= 1 && slot <= 9 && (flags & 1); }
    bool Visible(int slot) override { return Exists(slot) && (flags & 2); }
    bool CancelLoadVisible(int slot) override { return Exists(slot) && (flags & 4); }
    bool ViewButtonVisible(int slot) override { return Exists(slot) && (flags & 8); }
    int MeterMax(int) override { return 100; }
    void SetMeterMax(int, int) override { ++g_told.calls; }
    void SetMeterValue(int, int) override { ++g_told.calls; }
    void SetStatusText(int, const QString&) override { ++g_told.calls; }
    void ShowText(int, QByteArray) override { ++g_told.calls, ++g_told.shown; }
    void Unload(int) override { ++g_told.calls; }
    void ShowFailure(int, const QString&) override { ++g_told.calls, ++g_told.failures; }
};

class Output : public hostlink::OutputPort {
public:
    void ContinueRun(int32_t, uint64_t) override { ++g_told.calls; }
    void FailRun(const QString&, uint64_t) override { ++g_told.calls, ++g_told.failures; }
    void ZRVNETUTL_Open_Excel_Word(int, const QString&, const QString&) override { ++g_told.calls; }
};

class Pdf : public hostlink::PdfPort {
public:
    bool wanted = true;
    bool DownloadWindowShown() override { return true; }
    void ShowPDFStatus(qint64, qint64, bool) override { ++g_told.calls; }
    void DownloadFailed(DownloadFailure, const QString&) override { ++g_told.calls, ++g_told.failures; }
    bool DownloadWanted() override { return wanted; }
};

class MainWindow : public hostlink::MainWindowPort {
public:
    void SetStatusMess(const QString&, int, int) override { ++g_told.calls; }
};

class History : public hostlink::HistoryPort {
public:
    void Add_History_Line(const QString&) override { ++g_told.calls; }
};

// Every file under the folder, by path relative to it, with its bytes.
std::map<QString, QByteArray> Files(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(root).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return files;
}

struct LinkSnapshot {
    QStringList fields;
    std::map<QString, QByteArray> files;
    int calls;
    bool operator==(const LinkSnapshot&) const = default;
};

LinkSnapshot SnapshotOf(hostlink::CSocketPVRT& link, const QString& root)
{
    const hostlink::HostLinkState& g = hostlink::HostLink();
    LinkSnapshot s;
    s.fields << QString::number(link.lngRecordNo) << QString::number(link.lngSpoolFileCount)
             << QString::number(link.booUsersStarted) << QString::fromLatin1(link.strServerUsers.toHex())
             << QString::number(link.lngServerUserCount) << QString::number(link.viewSlot)
             << QString::number(link.lngReceivedLines) << QString::number(link.lngLinesSinceProgress)
             << QString::fromLatin1(link.strCommandOutput.toHex()) << QString::number(link.lngCommandReplies)
             << QString::number(link.lngCommandLines) << QString::number(link.Gate().Running().has_value())
             << QString::number(link.Gate().Waiting()) << QString::number(link.PendingFileCommands())
             << QString::number(g.gsbReceivedLines.lCount()) << QString::number(g.gbooServerReplied)
             << QString::number(g.gFormatFileLines.size());
    s.files = Files(root);
    s.calls = g_told.calls;
    return s;
}

bool Known(const QByteArray& cmd)
{
    static const QSet<QByteArray> known{"01", "03", "04", "05", "06", "07", "08", "09",
                                        "10", "11", "12", "13", "14", "15"};
    return cmd.size() >= 2 && known.contains(cmd.left(2));
}

}  // namespace

ZRV_FUZZ_TARGET(HostReplies) {
    fuzz::NeedApplication();
    // What the branches cannot handle goes to the status window, not the error dialog.
    const fuzz::Scoped trapping(errortrap::DavuZedi().fsDisabled, int16_t(-1));
    Reader in{data, size};
    static QTemporaryDir place;
    fuzz::Check(place.isValid(), "a work folder");
    const QString root = place.filePath(QStringLiteral("run"));
    QDir(root).removeRecursively();
    const QString prints = root + QStringLiteral("/PrintFiles");
    const QString pdfs = root + QStringLiteral("/pdf");
    QDir().mkpath(prints);
    QDir().mkpath(pdfs);

    // The link's and the windows' state for this run, put back however the run ends.
    struct Stage {
        Session session;
        int boxes = 0;
        Stage()
        {
            hostlink::ResetHostLinkForTesting();
            hostlink::ResetPortsForTesting();
            util::ResetUtilForTesting();
            util::Util().intStatusDisplayLevel = -1;
            util::Util().intStatusLogLevel = -1;
            session::gZRVClass = &session;
            session::SetCloseDown([] {});
            shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
                ++boxes;
                return shell::DefaultAnswer(call);
            });
        }
        ~Stage()
        {
            // The test driver puts its own handler back before each run.
            shell::SetMsgBoxHandler({});
            session::SetCloseDown(nullptr);
            session::gZRVClass = nullptr;
            hostlink::ResetPortsForTesting();
            hostlink::ResetHostLinkForTesting();
            util::ResetUtilForTesting();
        }
    } stage;
    const int& boxes = stage.boxes;

    const uint8_t flags = in.Byte();
    auto viewer = std::make_unique<Viewer>();
    viewer->flags = flags;
    auto pdf = std::make_unique<Pdf>();
    pdf->wanted = !(flags & 0x10);
    hostlink::InstallViewer(std::move(viewer));
    hostlink::InstallPdf(std::move(pdf));
    hostlink::InstallOutput(std::make_unique<Output>());
    hostlink::InstallMainWindow(std::make_unique<MainWindow>());
    hostlink::InstallHistory(std::make_unique<History>());
    hostlink::HostLinkState& g = hostlink::HostLink();
    g.gPrintFileFolder = prints + QLatin1Char('/');  // as the program sets it
    g.gstrPDFDownloadName = pdfs + QStringLiteral("/download.pdf");
    g_told = {};

    QSet<QString> named;  // the local copies the program may write
    // Per file command: its answers in time (or counted unanswered), and late.
    struct Heard {
        int inTime = 0;
        int late = 0;
        bool refusedFirst = false;
        bool lateRefused = false;
    };
    std::map<int, Heard> answers;
    qint64 bodyBytes = 0;
    QByteArray pdfExpected;

    {
        hostlink::CSocketPVRT link;
        for (int steps = 0; !in.Done() && steps < 64; ++steps) {
            const uint8_t op = in.Byte();
            switch (op & 15) {
            case 0: {
                hostlink::TransferContext t;
                const uint8_t what = in.Byte();
                t.kind = (what & 1) ? hostlink::TransferContext::Kind::Output : hostlink::TransferContext::Kind::View;
                t.slot = (what >> 1) % 10;
                t.localName = QString::fromLatin1(in.Pick(kLocalNames));
                t.sendFileTo = QString::fromLatin1(in.Pick(kHandOffs));
                t.tab = what >> 7;
                t.key = "KEY";
                if (!t.localName.isEmpty() && !t.localName.contains(QLatin1Char('/')))
                    named.insert(t.localName + QStringLiteral(".txt"));
                const QByteArray cmd = t.kind == hostlink::TransferContext::Kind::View ? "05" : "09";
                link.StartTransfer(t, hostlink::HostRequest::Standard(cmd, "01", "01").Set(sockets::Field::ParamC, TwoDigits(t.slot)));
                continue;
            }
            case 1: {
                const uint8_t what = in.Byte();
                const QByteArray cmd = (what & 1) ? "08" : "05";
                const QByteArray option = TwoDigits(1 + (what >> 1) % 5);
                const int id = int(answers.size());
                answers[id] = Heard();
                link.SendFileCommand(hostlink::HostRequest::Standard(cmd, option, "00"), "FILE" + QByteArray::number(id),
                                     [&answers, id](const QByteArray&, bool accepted, bool late) {
                                         Heard& h = answers[id];
                                         if (!late) {
                                             ++h.inTime;
                                             h.refusedFirst = !accepted;
                                             return;
                                         }
                                         ++h.late;
                                         h.lateRefused = h.lateRefused || !accepted;
                                     });
                continue;
            }
            case 2: {
                const uint8_t what = in.Byte();
                if (what & 1)
                    link.ViewerClosed((what >> 1) % 10, 0);
                else
                    link.CancelLoad((what >> 1) % 10);
                continue;
            }
            default:
                break;
            }
            udtMessageHeader MH;
            MH.Task_App = "VOSK";
            MH.Task_Module = "TOLQA";
            MH.Task_Task = "GENERAL";
            MH.cmd = in.Pick(kCodes);
            MH.OptionIn = in.Pick(kOptions);
            MH.status = in.Pick(kStatuses);
            MH.RecordWidth = in.Pick(kNumbers);
            MH.RecordCount = in.Pick(kNumbers);
            const uint8_t c = in.Byte();
            MH.ParamC = c < 200 ? TwoDigits(c % 12) : QByteArray(in.Pick(kNumbers));
            MH.ParamH = in.Pick(kNumbers);
            MH.ParamF = in.Pick(kNumbers);
            const size_t length = size_t(in.Byte()) << 4 | (in.Byte() & 15);
            const QByteArray body = in.Bytes(length);
            bodyBytes += body.size();

            if (MH.cmd == "15" && MH.status == "01")
                pdfExpected.clear();
            qint64 width = 0;
            if (MH.cmd == "15" && MH.status == "02" && hostlink::PlainNumber(MH.RecordWidth, &width))
                pdfExpected += body.left(qMin<qint64>(width, body.size()));

            const LinkSnapshot before = SnapshotOf(link, root);
            const int failuresBefore = g_told.failures;
            const int boxesBefore = boxes;
            link.Process_Command(MH, body);
            const LinkSnapshot after = SnapshotOf(link, root);

            if (!Known(MH.cmd))
                fuzz::Check(after == before && boxes == boxesBefore, "a reply of no known code changes nothing");
            fuzz::Check(g_told.failures - failuresBefore <= 1, "a reply tells of at most one failure");
            fuzz::Check(g.gsbReceivedLines.lCount() <= bodyBytes, "received lines never outnumber the bytes that came");
            for (const auto& [path, bytes] : after.files) {
                const QFileInfo info(path);
                if (info.path() == QStringLiteral("pdf")) {
                    if (info.fileName() != QStringLiteral("download.pdf"))
                        continue;  // the download being written beside its target
                    const auto old = before.files.find(path);
                    if (old == before.files.end() || old->second != bytes) {
                        fuzz::Check(bytes == pdfExpected, "a PDF put in place holds its download's blocks");
                        fuzz::Check(bytes.size() == hostlink::NumericValue(MH.ParamH), "a PDF put in place is as long as announced");
                    }
                    continue;
                }
                fuzz::Check(info.path() == QStringLiteral("PrintFiles"), "files appear only in the print-file folder");
                const QString name = info.fileName();
                const bool copy = (name.startsWith(QStringLiteral("Word")) && name.endsWith(QStringLiteral(".txt"))) ||
                                  (name.startsWith(QStringLiteral("Excel")) && name.endsWith(QStringLiteral(".xls")));
                if (copy)
                    continue;
                fuzz::Check(named.contains(name), "a local copy has a name a transfer was started with");
                // The cipher leaves texts shorter than its minimum as they are.
                fuzz::Check(bytes.size() < util::kCipherMinimumLength || bytes.startsWith(util::kCipherMarker),
                            "a local copy is never in clear text");
            }
            for (const auto& [id, h] : answers) {
                fuzz::Check(h.inTime <= 1, "a file command's answer runs once in time");
                // Late: only an acceptance, once, of a command first counted refused.
                fuzz::Check(h.late == 0 || (h.late == 1 && h.inTime == 1 && h.refusedFirst && !h.lateRefused),
                            "a late answer acts once, for a command counted unanswered, and only to accept it");
            }
        }
    }
    // The link gone, no half-written download is left behind.
    for (const auto& [path, bytes] : Files(root))
        fuzz::Check(!path.startsWith(QStringLiteral("pdf/")) || path == QStringLiteral("pdf/download.pdf"),
                    "no partial download is left");
}
