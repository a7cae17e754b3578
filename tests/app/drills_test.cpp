// Fault drills against the real stand-ins: the program, started as the demo starts it and
// driven by control name, meets a host that misbehaves in the middle of a retrieve, a PDF
// download and a list. After each drill nothing in the print-file folder
// is lost, half written or left in clear text, the user has been told, and the program is
// usable again or has ended the orderly way.

#include "HostDrills.h"

#include "app/frmMain.h"
#include "output/OutputRun.h"
#include "platform/runtime/Paths.h"
#include "util/Cipher.h"
#include "viewer/frmView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

using apptest::PumpUntil;
using apptest::Road;
using apptest::RoadName;

namespace {

constexpr int kChainMs = apptest::kDrillChainMs;

class HostFaultDrills : public apptest::HostDrillTest {};


TEST_F(HostFaultDrills, EveryRoadEndsWithNothingLostWhenTheHostMisbehaves)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"status", "04", Road::Retrieve},
        {"count_above", "3", Road::Retrieve},
        {"tiny_blocks", "", Road::Retrieve, false, false, false},
        {"delay", "300", Road::Retrieve, false, false, false},
        {"stop_after", "5", Road::Retrieve, false, true},
        {"no_reply", "", Road::Retrieve, false, true},
        {"status", "04", Road::Pdf},
        {"stop_after", "1", Road::Pdf, false, true},
        {"no_reply", "", Road::Pdf, false, true},
        {"delay", "300", Road::Pdf, false, false, false},
        {"close", "", Road::Retrieve, true},
        {"garbage", "", Road::Retrieve, true},
        {"close", "", Road::Pdf, true},
    });
}

// Open: a list the host refuses or cuts short is not told, and one that stalls keeps every
// window disabled under the hourglass.
TEST_F(HostFaultDrills, AListEndsWithNothingLostWhenTheHostMisbehaves)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"status", "04", Road::List},
        {"count_above", "3", Road::List},
        {"stop_after", "5", Road::List, false, true},
    });
}

// A 1 MiB file system of its own, mounted for the test; Fill() leaves no byte free. Not
// mounted when this machine refuses the mount (not root, no tmpfs).
class SmallDisk {
public:
    SmallDisk()
    {
        if (!dir_.isValid())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=1m,mode=0700"), QStringLiteral("tmpfs"), dir_.path()});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            why_ = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
            return;
        }
        mounted_ = true;
    }
    // Writes until the disk is full.
    void Fill()
    {
        QDir(dir_.path()).mkdir(QStringLiteral("fill"));
        QFile fill(dir_.path() + QStringLiteral("/fill/fill"));
        if (fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            while (fill.write(QByteArray(4096, 'x')) == 4096) {
            }
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const QString& Why() const { return why_; }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_ = QStringLiteral("no temporary folder");
};

// A local copy, a download file or a PDF that cannot be written whole: on a full disk, and
// through the writers' failing-write seam.
TEST_F(HostFaultDrills, AFullDiskLosesNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    SmallDisk disk;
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
        testsupport::AfterDrill after;
        after.printFolder = folder;
        after.before = testsupport::SnapshotFolder(folder);
        after.hostText = [this](const QString& file) { return HostText(file); };
        told_.clear();
        const QStringList statusBefore = StatusTexts();
        const QString pdfTarget = disk.Path() + QStringLiteral("/drill.pdf");
        RunRoad(frm, c.road, pdfTarget);
        EXPECT_TRUE(PumpUntil([&] { return EndsOfRun() > 0 || (Idle() && !output::RunActive()); }, kChainMs));
        rt::SetAtomicWriteFailureForTesting({});
        after.told = Told(statusBefore);
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, name);
        EXPECT_FALSE(QFile::exists(pdfTarget)) << "a PDF cut short by the full disk";
        for (int slot = 1; slot <= 9; ++slot)
            if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
                v->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    hostlink::HostLink().gPrintFileFolder = ownFolder;
}

}  // namespace
