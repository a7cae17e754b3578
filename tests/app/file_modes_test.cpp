// What the program and its net utility write is readable by its owner only, whatever umask
// the program was started with: after a run that retrieves, downloads a PDF, hands a report
// to both office programs and saves its settings, every file it made under the data folder
// is 0600 and every folder 0700.

#include "AppTestSupport.h"
#include "HostDrills.h"

#include <QDirIterator>
#include <QFileInfo>
#include <set>
#include <sys/stat.h>

using apptest::PumpUntil;
using apptest::Road;

namespace {

using apptest::kChainMs;

class PrivateFiles : public apptest::HostDrillTest, public ::testing::WithParamInterface<mode_t> {
protected:
    void TearDown() override
    {
        apptest::HostDrillTest::TearDown();
        if (savedUmask_)
            ::umask(*savedUmask_);
    }
    // Everything under the data folder now, folders and files.
    static QStringList Entries()
    {
        QStringList found;
        QDirIterator it(rt::DataFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    // The entries the program made that others than their owner may read, write or enter.
    QStringList Open() const
    {
        QStringList open;
        for (const QString& path : Entries()) {
            if (madeByTest_.count(path))
                continue;
            const QFileInfo info(path);
            if (info.isSymLink())
                continue;
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            const mode_t want = info.isDir() ? 0700 : 0600;
            if ((st.st_mode & 07777) != want)
                open << QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(path);
        }
        return open;
    }
    // Lines in the net utility's log so far.
    static int HandOffs()
    {
        QFile log(rt::DataFolder() + QStringLiteral("/Log/zrvnetutl.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }

    std::optional<mode_t> savedUmask_;
    std::set<QString> madeByTest_;
};

TEST_P(PrivateFiles, EverythingTheProgramWritesIsItsOwnersOnly)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    // What the test put in place beforehand (the logging marker) is not the program's.
    for (const QString& path : Entries())
        madeByTest_.insert(path);
    savedUmask_ = ::umask(GetParam());
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    auto settled = [] { return PumpUntil([] { return Idle() && !output::RunActive(); }, kChainMs); };

    RunRoad(frm, Road::Retrieve, {});
    EXPECT_TRUE(apptest::ArrivedInSlotOne(kChainMs)) << "the retrieve";
    UnloadOutputWindows();
    const QString pdf = rt::DataFolder() + QStringLiteral("/download.pdf");
    RunRoad(frm, Road::Pdf, pdf);
    EXPECT_TRUE(settled());
    EXPECT_TRUE(QFile::exists(pdf)) << "the PDF download";
    auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
    for (const char* handOff : {"mnuOptions(8)", "mnuOptions(9)"}) {
        SCOPED_TRACE(handOff);
        const int before = HandOffs();
        const int row = FreshRow(grid);
        ASSERT_GT(row, 0);
        grid->SetCurrentCell(row, 1);
        Trigger(frm, handOff);
        EXPECT_TRUE(PumpUntil([&] { return HandOffs() > before && Idle(); }, kChainMs)) << "the net utility's hand-off";
        UnloadOutputWindows();
    }
    EXPECT_EQ(Open(), QStringList()) << "while the program runs";

    // The program's close saves its settings.
    CloseDownProgram();
    EXPECT_TRUE(QFile::exists(rt::DataFolder() + QStringLiteral("/registry.ini")));
    EXPECT_EQ(Open(), QStringList()) << "after its close";
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFiles, ::testing::Values(mode_t(022), mode_t(0)),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return "Umask" + QString::number(info.param, 8).rightJustified(3, '0').toStdString();
                         });

}  // namespace
