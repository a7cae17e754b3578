// The writer's files: its own default file, a caller's file, and the failures and cancels
// that must leave no partial or stale file and tell the user once.

#include "ExtractTestSupport.h"
#include "SmallDisk.h"

#include "extract/ReportLines.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"

#include <QFileInfo>

namespace {

using namespace extracttest;
using extract::DownloadFileWriter;

class Files : public ExtractTest {
protected:
    // The files of the test's folder but the report.
    QStringList Others() const
    {
        // Hidden entries are listed too, so a partial file left under a dot name would be seen.
        QStringList names = QDir(QFileInfo(report).path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("report.txt"));
        return names;
    }
};

TEST_F(Files, TheDefaultFileIsPrivateUniqueAndGoneAtRelease)
{
    // A file left under the old fixed name is not the writer's business.
    ASSERT_TRUE(rt::EnsurePrivateFolder(rt::DataFolder()));
    const QString fixed = rt::DataFolder() + QStringLiteral("/ZRVTempReportFile.zrv");
    ASSERT_TRUE(WriteFile(fixed, "someone else's"));
    auto first = Writer("A\n", {});
    // A second writer alive at the same time shows that default names do not clash; it needs no
    // report to own a file.
    auto second = std::make_unique<DownloadFileWriter>();
    const QString path = first->TempFile();
    EXPECT_NE(path, second->TempFile());
    EXPECT_EQ(QFileInfo(path).path(), rt::DataFolder());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("ZRVTempReportFile")));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".zrv")));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Extract(*first), "A\r\n");
    // Neither the group nor others may read or write it.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x00FF, 0);
    const QString other = second->TempFile();
    first.reset();
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(ReadFile(fixed), "someone else's");
    // This file is in the data folder, not in the fixture's temporary one, so the test has to
    // remove it itself.
    QFile::remove(fixed);
}

TEST_F(Files, ACallersFileHoldsOnlyTheLastPassAndStays)
{
    const QString mine = Path(QStringLiteral("mine.txt"));
    ASSERT_TRUE(WriteFile(mine, "OLD\r\n"));
    auto w = Writer("A\nB\n", {});
    // Taken before Let_TempFile replaces it; the writer still has to delete this file on release.
    const QString own = w->TempFile();
    w->Let_TempFile(mine);
    EXPECT_EQ(Extract(*w), "A\r\nB\r\n");
    // The same bytes after a second pass show that a pass replaces the file and does not append.
    EXPECT_EQ(Extract(*w), "A\r\nB\r\n");
    w.reset();
    EXPECT_EQ(ReadFile(mine), "A\r\nB\r\n");
    EXPECT_FALSE(QFileInfo::exists(own));
}

TEST_F(Files, FailuresTellOnceAndLeaveTheEarlierFile)
{
    QByteArray big;
    // About 950 KB, long enough that the part-way case finds bytes already written when its hook
    // fails the output.
    for (int i = 0; i < 20000; ++i)
        big += "DETAIL LINE " + QByteArray::number(i) + " WITH SOME TEXT TO FILL IT OUT\n";
    struct Case {
        const char* name;
        std::function<void(DownloadFileWriter&)> set;
        QString failingPath;  // "" : the report
        QString reason;
    };
    const QString mine = Path(QStringLiteral("mine.txt"));
    const QString noFolder = Path(QStringLiteral("missing/out.txt"));
    const Case cases[] = {
        {"missing report", [&](DownloadFileWriter& w) { w.Let_OriginalFileName(Path(QStringLiteral("gone.txt"))); },
         Path(QStringLiteral("gone.txt")), {}},
        {"missing output folder", [&](DownloadFileWriter& w) { w.Let_TempFile(noFolder); }, noFolder, {}},
        {"a write fails part-way", [&](DownloadFileWriter&) {
             // The hook gets the count of bytes written so far. An empty answer lets the step go
             // on; other text makes it fail with that text as the reason.
             DownloadFileWriter::SetOutputFailureForTesting(
                 [](const QString&, qint64 written) { return written > 0 ? QStringLiteral("No space left on device") : QString(); });
         }, mine, QStringLiteral("No space left on device")},
        {"the rename fails", [&](DownloadFileWriter&) {
             // A negative count marks the rename that follows the writing, so here all the output
             // is written and the last step fails.
             DownloadFileWriter::SetOutputFailureForTesting(
                 [](const QString&, qint64 written) { return written < 0 ? QStringLiteral("Disk quota exceeded") : QString(); });
         }, mine, QStringLiteral("Disk quota exceeded")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(mine, "OLD\r\n"));
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        auto w = Writer(big, {});
        w->Let_TempFile(mine);
        host.previewMode = 1;
        // Applied after Let_TempFile, because one case sets a different output path and must have
        // the last word.
        c.set(*w);
        EXPECT_FALSE(w->WriteDownloadFile(host, false)) << c.name;
        // The hook is static and would act on the next writer too.
        DownloadFileWriter::SetOutputFailureForTesting({});
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u) << c.name;
        const shell::MsgBoxCall& box = testsupport::MsgBoxes().Shown()[0];
        EXPECT_EQ(box.title, "Write File");
        EXPECT_EQ(box.icon, shell::Critical);
        EXPECT_TRUE(box.prompt.startsWith("Error Writing file:" + c.failingPath + "\r\nError:")) << box.prompt.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(box.prompt.endsWith(c.reason));
        }
        EXPECT_GT(box.prompt.size(), ("Error Writing file:" + c.failingPath + "\r\nError:").size());
        // The target keeps its old bytes even when the failure comes after output was written,
        // which holds only if the output goes to another file until the rename.
        EXPECT_EQ(ReadFile(mine), "OLD\r\n") << c.name;
        EXPECT_EQ(Others(), QStringList{QStringLiteral("mine.txt")}) << c.name;
        EXPECT_EQ(host.previewMode, 1);
    }
}

// A report that cannot be read to its end, with error trapping on: the pass tells it in its
// one box. The failed read is no trapped error (no error window, no crash report, nothing
// counted toward the error that ends the program), whichever reader met it.
TEST_F(Files, AReportThatFailsToReadPartWayIsToldOnce)
{
    // Lines of 64 bytes; reading goes a large piece at a time, so the second piece fails.
    const auto lines = [](const char* first, int count, const char* rest) {
        // Four characters of text, 59 of number and the newline make 64 bytes, so first and rest
        // must both be four long; 40000 lines come to 2,560,000 bytes.
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += QByteArray(i == 0 ? first : rest) + QByteArray::number(i).rightJustified(59, '0') + "\n";
        return bytes;
    };
    // Lines of 300 KB make the look-ahead itself need more than one piece while the window is
    // still being filled.
    const QByteArray wide(300 * 1024, 'W');
    struct Case {
        const char* name;
        QByteArray report;
        std::vector<PresetGroupPtr> groups;
        std::shared_ptr<PresetColumns> columns;
    };
    const Case cases[] = {
        {"while the window moves on", lines("REC ", 40000, "REC "), {}, nullptr},
        {"while the window is first filled", wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n", {},
         nullptr},
        // Records of two lines, starting on odd and on even lines: one of the two meets the
        // failure while a record reads its second line.
        {"in a record of two lines", lines("REC ", 40000, "REC "), {Group("A", "I", "REC", 1, 3, "2")},
         Columns({{"A", 1, 5, 10}, {"A", 2, 5, 10}})},
        {"in a record of two lines, one line later", lines("HDR ", 40000, "REC "), {Group("A", "I", "REC", 1, 3, "2")},
         Columns({{"A", 1, 5, 10}, {"A", 2, 5, 10}})},
    };
    const QString reason = QStringLiteral("Input/output error");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errortrap::ResetForTesting();
        // The fixture turns trapping off with -1. It is turned on after the reset, so that a read
        // failure reaching the trap would show in the counters below.
        errortrap::DavuZedi().fsDisabled = 0;
        int errorWindows = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++errorWindows;
            return int16_t(errortrap::ACTION_NONE);
        });
        int started = 0;
        errortrap::SetProgramStarterForTesting([&](const QString&, const QStringList&) { ++started; });
        // The first read finds a count of 0 and succeeds; the next one fails.
        extract::LineFile::SetReadFailureForTesting(
            [&](const QString&, qint64 read) { return read > 0 ? reason : QString(); });
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);

        auto w = Writer(c.report, c.groups, c.columns);
        EXPECT_FALSE(w->WriteDownloadFile(host, false));
        // Cleared before the first ASSERT, which could leave the test with the hook still set.
        extract::LineFile::SetReadFailureForTesting({});

        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, "Write File");
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, "Error Writing file:" + report + "\r\nError:" + reason);
        EXPECT_EQ(errorWindows, 0);
        EXPECT_EQ(started, 0);
        EXPECT_EQ(errortrap::DavuZedi().fsLastError.Count, 0);
        // These handlers refer to counters local to this turn, so they must go before the turn
        // ends.
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        errortrap::ResetForTesting();
    }
}

TEST_F(Files, AFullDiskIsToldAndLeavesTheEarlierFileAndNoPart)
{
    testsupport::SmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why().toStdString();
    const QString mine = disk.Path() + QStringLiteral("/mine.txt");
    // Written before the disk is filled, while there is still room for it.
    ASSERT_TRUE(WriteFile(mine, "OLD\r\n"));
    disk.Fill(16 * 1024);  // a piece is cut short part way, not refused whole
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "DETAIL LINE " + QByteArray::number(i) + " WITH SOME TEXT TO FILL IT OUT\n";
    // No failure hook is set here: the reason in the box comes from the file system's own error.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    auto w = Writer(big, {});
    w->Let_TempFile(mine);
    EXPECT_FALSE(w->WriteDownloadFile(host, false));
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
              "Error Writing file:" + mine + "\r\nError:No space left on device");
    EXPECT_EQ(ReadFile(mine), "OLD\r\n");
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mine.txt")});
}

TEST_F(Files, AStopFromThePumpCancelsSilently)
{
    const QString mine = Path(QStringLiteral("mine.txt"));
    ASSERT_TRUE(WriteFile(mine, "OLD\r\n"));
    QByteArray bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "L\n";
    auto w = Writer(bytes, {});
    w->Let_TempFile(mine);
    // Answering false stops the pass, which happens once pumps reaches 3. The 500 lines have to be
    // enough for that many pumps.
    host.onPump = [](extract::HeadlessExtractionHost& h) { return h.pumps < 3; };
    EXPECT_FALSE(w->WriteDownloadFile(host, false));
    EXPECT_EQ(ReadFile(mine), "OLD\r\n");
    EXPECT_EQ(Others(), QStringList{QStringLiteral("mine.txt")});
    EXPECT_EQ(host.caption, "");
    // A cancel returns false just as a failure does; the absence of a box tells them apart.
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_F(Files, ASecondPassWhileOneRunsIsRefused)
{
    QByteArray bytes;
    for (int i = 0; i < 150; ++i)
        bytes += "L\n";
    auto w = Writer(bytes, {});
    // -1 means the inner call was never made, which keeps that apart from a refusal, 0.
    int inner = -1;
    host.onPump = [&](extract::HeadlessExtractionHost& h) {
        // The pump runs in the middle of the pass, so this calls the same writer again before the
        // first call has returned.
        if (h.pumps == 2)
            inner = w->WriteDownloadFile(h, false);
        return true;
    };
    EXPECT_EQ(Extract(*w).count("\r\n"), 150);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_F(Files, NoReportNameIsTheWritersOwnError)
{
    auto w = std::make_unique<DownloadFileWriter>();
    try {
        // A name never set is an error raised to the caller, unlike a named report that is
        // missing, which is told in a box.
        w->WriteDownloadFile(host, false);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), rt::ClassError(631));
        EXPECT_EQ(e.Source(), "DownLoadFileWriter:WriteDownloadFile");
        EXPECT_EQ(e.Description(), "File name not set for file to copy from.");
    }
    // The writer is free again afterwards.
    w->Let_OriginalFileName(report);
    ASSERT_TRUE(WriteFile(report, "A\n"));
    // Had the error left the writer marked as running, this pass would be refused like the nested
    // one above.
    EXPECT_TRUE(w->WriteDownloadFile(host, false));
}

TEST_F(Files, FortyEightGroupsAndNoMore)
{
    auto w = Writer("G48.\n", {});
    std::vector<PresetGroupPtr> groups;
    for (int i = 1; i <= 49; ++i) {
        // The dot keeps the masks apart: "G4" would also match "G48." in column 1. Group works out
        // the end column, 1 + 4 - 1 = 4 for "G48.".
        groups.push_back(Group("", "I", "G" + QString::number(i) + ".", 1));
        w->AddGroup(groups.back());
    }
    EXPECT_EQ(Extract(*w), "G48.\r\n");
    EXPECT_TRUE(groups[47]->GroupOptionPassed());
    // The 49th took no part.
    ASSERT_TRUE(WriteFile(report, "G49.\n"));
    // Once a writer has groups, a line that matches none is left out, so the output is empty.
    EXPECT_EQ(Extract(*w), "");
}

}  // namespace
