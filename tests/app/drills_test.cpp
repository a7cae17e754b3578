// Fault drills against the real stand-ins: the program, started as the demo starts it and
// driven by control name, meets a host that misbehaves in the middle of a retrieve, a PDF
// download and a list. After each drill nothing in the print-file folder
// is lost, half written or left in clear text, the user has been told, and the program is
// usable again or has ended the orderly way.

#include "AppTestSupport.h"
#include "CupsdProcess.h"
#include "FileSizeLimit.h"
#include "HostDrills.h"
#include "SmallDisk.h"

#include "app/frmMain.h"
#include "designer/frmReport.h"
#include "errortrap/DavuZedi.h"
#include "output/OutputRun.h"
#include "output/RawPrint.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/printing/Spooler.h"
#include "platform/runtime/Paths.h"
#include "util/Cipher.h"
#include "util/UtilState.h"
#include "printing/frmPrint.h"
#include "viewer/frmView.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using apptest::PumpUntil;
using apptest::Road;
using apptest::RoadName;

namespace {

using apptest::kChainMs;

class HostFaultDrills : public apptest::HostDrillTest {};


TEST_F(HostFaultDrills, EveryRoadEndsWithNothingLostWhenTheHostMisbehaves)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"status", "04", Road::Retrieve},
        {"count_above", "3", Road::Retrieve},
        {"tiny_blocks", "", Road::Retrieve, false, false, false},
        {"odd_width", "40", Road::Retrieve, false, false, false},
        {"drop_block", "1", Road::Retrieve},
        {"announce_width", "0", Road::Retrieve},
        {"announce_width", "133", Road::Retrieve},
        {"delay", "300", Road::Retrieve, false, false, false},
        {"stop_after", "5", Road::Retrieve, false, true},
        {"no_reply", "", Road::Retrieve, false, true},
        {"status", "04", Road::Pdf},
        {"stop_after", "1", Road::Pdf, false, true},
        {"no_reply", "", Road::Pdf, false, true},
        {"delay", "300", Road::Pdf, false, false, false},
        {"empty_pdf", "", Road::Pdf},
        {"empty_pdf", "1", Road::Pdf},
        {"close", "", Road::Retrieve, true},
        {"garbage", "", Road::Retrieve, true},
        {"close", "", Road::Pdf, true},
    });
}

// A list the host refuses, cuts short or leaves unanswered ends with every window enabled and
// the user told.
TEST_F(HostFaultDrills, AListEndsWithNothingLostWhenTheHostMisbehaves)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"status", "04", Road::List},
        {"count_above", "3", Road::List},
        {"stop_after", "5", Road::List, false, true},
        {"odd_width", "135", Road::List, false, false, false},
    });
}

// A local copy, a download file or a PDF that cannot be written whole: on a full disk, and
// through the writers' failing-write seam.
TEST_F(HostFaultDrills, AFullDiskLosesNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::SmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why().toStdString();
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    const QString ownFolder = hostlink::HostLink().gPrintFileFolder;
    // A copy from before on the full disk stays as it was.
    {
        QFile kept(disk.Path() + QStringLiteral("/P0999999.txt"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(util::StringEncryptORDecrypt("KEPT\r\n", util::eEncrypt));
    }
    disk.Fill();
    struct Case {
        Road road;
        bool fullDisk;  // else the failing-write seam
    };
    for (const Case& c : {Case{Road::Retrieve, true}, Case{Road::Pdf, true}, Case{Road::Retrieve, false}}) {
        const QString name = QStringLiteral("%1 on %2").arg(QLatin1String(RoadName(c.road)),
                                                            c.fullDisk ? QStringLiteral("a full disk") : QStringLiteral("a failing write"));
        SCOPED_TRACE(name.toStdString());
        const QString folder = c.fullDisk ? disk.Path() + QStringLiteral("/") : ownFolder;
        hostlink::HostLink().gPrintFileFolder = folder;
        if (!c.fullDisk)
            rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
        testsupport::AfterDrill after = BeginDrill(folder);
        const QString pdfTarget = disk.Path() + QStringLiteral("/drill.pdf");
        RunRoad(frm, c.road, pdfTarget);
        // The failure is told once the reply has been handled, which may be after the link
        // is idle again: the drill waits for the telling it checks.
        EXPECT_TRUE(PumpUntil([&] { return EndsOfRun() > 0 || (Idle() && !output::RunActive() && !Told().isEmpty()); },
                              kChainMs));
        rt::SetAtomicWriteFailureForTesting({});
        after.told = Told();
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, name);
        EXPECT_FALSE(QFile::exists(pdfTarget)) << "a PDF cut short by the full disk";
        if (c.road == Road::Pdf) {
            // The box says why, as the copy's message does.
            EXPECT_FALSE(told_.filter(QStringLiteral("No space left on device")).isEmpty()) << told_.join(" | ").toStdString();
        }
        if (c.road == Road::Retrieve) {
            // The copy that could not be written is told in one box, which comes once the reply
            // is handled, and no viewer stands empty.
            const auto saidSo = [&] { return told_.filter(QStringLiteral("could not be saved on this computer")).size(); };
            PumpUntil([&] { return saidSo() >= 1; }, 5000);
            EXPECT_EQ(saidSo(), 1) << told_.join(" | ").toStdString();
            for (int slot = 1; slot <= 9; ++slot)
                EXPECT_EQ(viewer::ViewerOfSlot(slot), nullptr) << "an empty viewer in slot " << slot;
        }
        UnloadOutputWindows();
    }
    hostlink::HostLink().gPrintFileFolder = ownFolder;
}

// A local copy cut short part way, by a disk with less room than the copy or by the user's
// file-size limit (`ulimit -f`): the program goes on (past the limit its signal does not end
// it), nothing of the copy is left, the copies from before stay, and the user is told which
// of the two it was.
TEST_F(HostFaultDrills, ACopyCutShortByTheDiskOrTheSizeLimitIsToldWhy)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::SmallDisk disk;
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
    ASSERT_NE(now.sa_handler, SIG_DFL) << "a write past the file-size limit would end the program";
    const QString ownFolder = hostlink::HostLink().gPrintFileFolder;
    auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
    // The reports not fetched yet, the largest first: a copy begins and is cut short at half its size.
    std::vector<std::tuple<qsizetype, QByteArray>> largest;
    for (int r = 1; r < grid->RowTotal(); ++r) {
        const QByteArray number = grid->CellValue(r, browser::kColFileNum).trimmed();
        if (number.isEmpty() || used_.contains(number) || grid->CellValue(r, browser::kColPFile) != "Exists")
            continue;
        const QString name = hostfiles::Get_File_Name(QLatin1String("P0") + QString::fromLatin1(number)) + QLatin1String(".txt");
        if (const std::optional<QByteArray> text = HostText(name))
            largest.emplace_back(text->size(), number);
    }
    std::sort(largest.begin(), largest.end(), std::greater<>());
    struct Case {
        const char* what;
        bool fullDisk;  // else the file-size limit
        QString why;
    };
    for (const Case& c : {Case{"the file-size limit", false, QStringLiteral("File too large")},
                          Case{"a disk with too little room", true, QStringLiteral("No space left on device")}}) {
        SCOPED_TRACE(c.what);
        if (c.fullDisk && !disk.Mounted()) {
            std::cout << "[  SKIPPED ] " << c.what << ": " << disk.Why().toStdString() << std::endl;
            continue;
        }
        ASSERT_FALSE(largest.empty()) << "no report left";
        const auto [size, number] = largest.front();
        largest.erase(largest.begin());
        used_ << number;
        const qint64 cut = qMin<qint64>(size / 2, 256 * 1024);
        ASSERT_GT(cut, 2 * 4096) << number.toStdString() << " is too small to be cut short";
        // A diagnostic log that cannot be written is an error of its own: it stays below the limit.
        qint64 logSize = 0;
        for (QDirIterator it(rt::DataFolder(), {QStringLiteral("*_") + util::Util().strLogStamp + QStringLiteral(".log")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            logSize = qMax(logSize, QFileInfo(it.next()).size());
        if (!c.fullDisk) {
            ASSERT_GT(cut, logSize + 64 * 1024) << "the diagnostic log would meet the limit first";
        }
        const QString folder = c.fullDisk ? disk.Path() + QStringLiteral("/") : ownFolder;
        hostlink::HostLink().gPrintFileFolder = folder;
        // A copy from before, which stays as it was.
        {
            QFile kept(folder + QStringLiteral("P0999999.txt"));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write(util::StringEncryptORDecrypt("KEPT\r\n", util::eEncrypt));
        }
        if (c.fullDisk)
            disk.Fill(cut);
        testsupport::AfterDrill after = BeginDrill(folder);
        const auto saidSo = [&] { return told_.filter(QStringLiteral("could not be saved on this computer")); };
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (!c.fullDisk) {
                limit.emplace(rlim_t(cut));
                ASSERT_TRUE(limit->Set());
            }
            int row = 1;
            while (row < grid->RowTotal() && grid->CellValue(row, browser::kColFileNum).trimmed() != number)
                ++row;
            ASSERT_LT(row, grid->RowTotal());
            grid->SetCurrentCell(row, 1);
            Trigger(frm, "mnuOptions(2)");
            EXPECT_TRUE(PumpUntil([&] { return EndsOfRun() > 0 || (!saidSo().isEmpty() && Idle()); }, kChainMs));
        }
        after.told = Told();
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, QLatin1String(c.what));
        ASSERT_EQ(saidSo().size(), 1) << told_.join(" | ").toStdString();
        EXPECT_TRUE(saidSo()[0].endsWith(QStringLiteral(": ") + c.why + QLatin1Char('.'))) << saidSo()[0].toStdString();
        UnloadOutputWindows();
    }
    hostlink::HostLink().gPrintFileFolder = ownFolder;
    EXPECT_EQ(EndsOfRun(), 0);
}

// A printer that fails in the middle of a job: the user is told, and the report is neither
// deleted nor marked printed on the host; its local copy stays as it was.
TEST_F(HostFaultDrills, APrinterFailingMidJobDeletesAndMarksNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    if (const QString why = testsupport::CupsdProcess::Unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString queue = QStringLiteral("drill_queue");
    testsupport::CupsdProcess cups({queue}, queue);
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
    printing::SetSpoolerForTesting(nullptr);
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();

    // The report's local copy first, as the user would have it before printing.
    auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
    const int row = RetrieveAndClose(frm, grid);
    ASSERT_GT(row, 0);
    const QByteArray number = grid->CellValue(row, browser::kColFileNum).trimmed();
    ASSERT_TRUE(cups.FailJobs(queue, 100));

    // Deleted after printing, or marked printed: neither may follow a failed print.
    for (const char* deleteAfter : {"Yes", "No"}) {
        SCOPED_TRACE(deleteAfter);
        testsupport::AfterDrill after = BeginDrill(hostlink::HostLink().gPrintFileFolder);
        const size_t logBefore = district_->Host().Log().size();
        grid->SetCurrentCell(row, 1);
        ASSERT_EQ(grid->CellValue(row, browser::kColFileNum).trimmed(), number);
        // The dialog is modal: it is driven from inside its own loop.
        bool printed = false;
        QTimer::singleShot(0, frm, [&] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* dialog = qobject_cast<printing::frmPrint*>(form)) {
                    controls::ZRVDropList* printers = dialog->ZRVDropList1(0);
                    for (int i = 1; i <= printers->ListCount(); ++i)
                        if (printers->List(i) == queue)
                            printers->SetListIndex(i);
                    dialog->ZRVDLFormat()->SetListIndex(2);
                    ASSERT_EQ(dialog->ZRVDLFormat()->Text(), QLatin1String(output::kRawEntry));
                    controls::ZRVDropList* del = dialog->ZRVDropList1(8);
                    for (int i = 1; i <= del->ListCount(); ++i)
                        if (del->List(i) == QLatin1String(deleteAfter))
                            del->SetListIndex(i);
                    printed = true;
                    dialog->mnuPrint()->trigger();
                }
        });
        Trigger(frm, "mnuOptions(4)");
        EXPECT_TRUE(PumpUntil([&] { return printed && Idle() && !output::RunActive(); }, kChainMs));
        ASSERT_TRUE(printed) << "no print dialog";
        after.told = Told();
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, QStringLiteral("a printer failing mid-job"));
        EXPECT_TRUE(after.told.filter(QStringLiteral("Error sending file to printer.")).size() == 1)
            << after.told.join('\n').toStdString();
        // The print run may have fetched the report again; it deleted or marked nothing.
        const auto log = district_->Host().Log();
        for (size_t i = logBefore; i < log.size(); ++i) {
            if (apptest::IsRequest(log[i])) {
                EXPECT_FALSE(apptest::Code(log[i]).startsWith(QLatin1String("05/"))) << apptest::Code(log[i]).toStdString();
            }
        }
        EXPECT_TRUE(cups.Jobs(queue).isEmpty());
        EXPECT_TRUE(cups.MendJobs(queue) && cups.FailJobs(queue, 100));
    }
}

// The designer's copy of a report, the download file a hand-off writes, cannot be written
// whole: on a full disk, and through the failing-append seam once the copy has begun; from a
// local copy there already, and from one the host sends first (a disk with room for the local
// copy but not for the designer's). The user is told why in the error window (no report is
// missing), no part of the copy stays behind, and the report's local copy is whole.
TEST_F(HostFaultDrills, ADownloadFileThatCannotBeWrittenLeavesNoPartBehind)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::SmallDisk disk;
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    const QString ownFolder = hostlink::HostLink().gPrintFileFolder;
    // The error window is read and left with Continue.
    errortrap::SetErrorDialogHandler([this] {
        told_ << errortrap::DavuZedi().fsErrorInfo[0].Description;
        return int16_t(0);
    });
    struct HandlerGone {
        ~HandlerGone() { errortrap::SetErrorDialogHandler({}); }
    } handlerGone;

    // The report's local copy first: the hand-off from a local copy starts from it.
    auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
    const int localRow = RetrieveAndClose(frm, grid);
    ASSERT_GT(localRow, 0);
    const auto copyOf = [&](int row) {
        return hostfiles::Get_File_Name(QStringLiteral("P0") + QString::fromLatin1(grid->CellValue(row, browser::kColFileNum).trimmed())) +
               QStringLiteral(".txt");
    };
    const QString copyName = copyOf(localRow);
    ASSERT_TRUE(QFile::exists(ownFolder + copyName)) << copyName.toStdString();
    if (disk.Mounted()) {
        ASSERT_TRUE(QFile::copy(ownFolder + copyName, disk.Path() + QStringLiteral("/") + copyName));
    } else {
        std::cout << "the full-disk cases are left out: cannot mount a small file system here: "
                  << disk.Why().toStdString() << std::endl;
    }

    struct Case {
        bool fromHost;  // else from the local copy
        bool fullDisk;  // else the failing-append seam
    };
    for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        if (c.fullDisk && !disk.Mounted())
            continue;
        const QString name = QStringLiteral("a download file %1 %2")
                                 .arg(c.fromHost ? QStringLiteral("of a report the host sends") : QStringLiteral("of a local copy"),
                                      c.fullDisk ? QStringLiteral("on a full disk") : QStringLiteral("whose writes fail"));
        SCOPED_TRACE(name.toStdString());
        int row = localRow;
        qint64 hostCopySize = 0;
        if (c.fromHost) {
            // A report fetched once to learn the size of its local copy, which then goes: the
            // hand-off fetches it again. Several pages, so that the designer's copy of it
            // cannot fit where its local copy just did.
            row = 0;
            hostlink::HostLink().gPrintFileFolder = ownFolder;
            while (!row) {
                const int r = RetrieveAndClose(frm, grid);
                ASSERT_GT(r, 0) << "no report of a fitting size left";
                hostCopySize = QFileInfo(ownFolder + copyOf(r)).size();
                ASSERT_TRUE(QFile::remove(ownFolder + copyOf(r)));
                if (hostCopySize > 5 * 4096 && hostCopySize < 512 * 1024)
                    row = r;
            }
        }
        const QString folder = c.fullDisk ? disk.Path() + QStringLiteral("/") : ownFolder;
        hostlink::HostLink().gPrintFileFolder = folder;
        if (c.fullDisk) {
            // Room for the local copy the host sends (and a page), none for a second copy.
            disk.Fill(c.fromHost ? (hostCopySize / 4096 + 2) * 4096 : 0);
        }
        // The copy is made; what is written into it after that fails.
        if (!c.fullDisk)
            rt::SetAppendFailureForTesting([made = false](const QString& path) mutable {
                if (!QFileInfo(path).fileName().startsWith(QLatin1String("Designer_")) || !std::exchange(made, true))
                    return QString();
                return QStringLiteral("No space left on device");
            });
        testsupport::AfterDrill after = BeginDrill(folder);
        // Each case meets the error trap afresh: the same error twice ends the program.
        errortrap::DavuZedi().fsLastError = errortrap::LastError{};
        grid->SetCurrentCell(row, 1);
        Trigger(frm, "mnuOptions(6)");
        EXPECT_TRUE(PumpUntil([&] { return Idle() && !output::RunActive() && !told_.isEmpty(); }, kChainMs));
        rt::SetAppendFailureForTesting({});
        after.told = Told();
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, name);
        EXPECT_FALSE(told_.filter(QStringLiteral("The designer's copy of the report could not be written: No space left on device")).isEmpty())
            << told_.join('\n').toStdString();
        EXPECT_FALSE(told_.contains(QStringLiteral("The file has not been downloaded to your local machine.")));
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Designer_*")}, QDir::Files), QStringList());
        if (c.fromHost) {
            EXPECT_TRUE(QFile::exists(folder + copyOf(row))) << "the local copy the host sent";
        }
        // No designer stands open on the report it could not load.
        for (controls::Form* form : controls::LoadedForms())
            EXPECT_FALSE(form->isVisible() && qobject_cast<designer::frmReport*>(form));
    }
    hostlink::HostLink().gPrintFileFolder = ownFolder;
}

}  // namespace
