// Saving, loading and deleting local copies, and the history box.

#include "HostFilesTestSupport.h"

#include "hostfiles/HistoryBox.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "util/Cipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <optional>

namespace hostfilestest {
namespace {

// Gives "<missing>" when the file cannot be opened, so a comparison with expected bytes fails with
// a readable value and an absent file is never mistaken for an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces what the file held. The QFile closes when the function returns, so the bytes are on
// disk before the caller's next step. A failed ASSERT leaves only this helper; the calling test
// runs on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives each test its own local-copies folder plus a second folder that is not under it, so one
// test can compare both sides of the rule about where a copy is scrambled.
class LocalCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The closing "/" matches the way P() joins names, so paths built from this setting equal
        // those the tests expect letter for letter.
        hostlink::HostLink().gPrintFileFolder = dir.path() + "/";
    }
    // The failure hook is set through a free function and would outlast the fixture; left in
    // place, it would make saves in later tests fail too.
    void TearDown() override { rt::SetAtomicWriteFailureForTesting({}); }
    QString P(const QString& name) const { return dir.path() + "/" + name; }

    Harness h;
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QByteArray text = "Page 1 of the report, long enough to be scrambled.\r\nSecond line\r\n";
};

TEST_F(LocalCopiesTest, SavedCopiesAreScrambledInTheFolderAndPlainElsewhereAndLoadBack)
{
    // Two views of one copy: the raw bytes must begin with the marker, and LoadRTB must give back
    // the exact text, its "\r\n" included.
    ASSERT_TRUE(hostfiles::SaveRTB(text, P("copy.txt")));
    EXPECT_TRUE(ReadAll(P("copy.txt")).startsWith(util::kCipherMarker));
    EXPECT_EQ(hostfiles::LoadRTB(P("copy.txt")), text);
    // A "\" is a letter of a name: such a copy is in the folder, scrambled as every copy there.
    ASSERT_TRUE(hostfiles::SaveRTB(text, P("May\\copy.txt")));
    EXPECT_TRUE(ReadAll(P("May\\copy.txt")).startsWith(util::kCipherMarker));
    EXPECT_EQ(hostfiles::LoadRTB(P("May\\copy.txt")), text);
    const QString plain = outside.path() + "/saved.txt";
    // The old file is longer than the text, 500 bytes against 65, so a save that overwrote without
    // cutting the rest would leave a tail of "x" and fail the comparison.
    Write(plain, QByteArray(500, 'x'));
    ASSERT_TRUE(hostfiles::SaveRTB(text, plain));
    EXPECT_EQ(ReadAll(plain), text);
    EXPECT_EQ(hostfiles::LoadRTB(plain), text);
    // Short files and empty ones load as they are.
    Write(P("short.txt"), "tiny");
    EXPECT_EQ(hostfiles::LoadRTB(P("short.txt")), QByteArray("tiny"));
    Write(P("empty.txt"), "");
    EXPECT_EQ(hostfiles::LoadRTB(P("empty.txt")), QByteArray());
}

// A name elsewhere that leads into the folder, through a link or a ".." after a linked
// folder, is a copy in the folder: scrambled like every copy there, and no link replaced.
TEST_F(LocalCopiesTest, ASaveThatLandsInTheFolderThroughLinksIsScrambled)
{
    ASSERT_TRUE(QDir().mkpath(P("sub")));
    // QFile::link takes the target first and the link's name second. The target does not exist
    // yet, so the save must follow a dangling link and create the file at its far end.
    ASSERT_TRUE(QFile::link(P("linked.txt"), outside.path() + "/linked.txt"));
    ASSERT_TRUE(QFile::link(P("sub"), outside.path() + "/via"));
    const struct {
        const char* what;
        QString name;
        QString lands;
    } cases[] = {
        {"a link into the folder", outside.path() + "/linked.txt", P("linked.txt")},
        {"a \"..\" after a folder linked into it", outside.path() + "/via/../dotted.txt", P("dotted.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(hostfiles::SaveRTB(text, c.name));
        EXPECT_TRUE(ReadAll(c.lands).startsWith(util::kCipherMarker)) << ReadAll(c.lands).left(20).toStdString();
        EXPECT_EQ(hostfiles::LoadRTB(c.name), text);
    }
    EXPECT_TRUE(QFileInfo(outside.path() + "/linked.txt").isSymLink());
    // QDir::System also lists links whose target is missing. Finding just the two links shows that
    // neither "dotted.txt" nor a leftover of the save ended up out here.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"linked.txt", "via"}));
}

TEST_F(LocalCopiesTest, AFailedSaveKeepsTheOldFileAndTellsTheUser)
{
    Write(P("kept.txt"), "old content");
    // The hook's non-empty answer stands for the reason the write failed; the same words must
    // reach the user's box below.
    rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("disk full"); });
    EXPECT_FALSE(hostfiles::SaveRTB(text, P("kept.txt")));
    EXPECT_EQ(ReadAll(P("kept.txt")), "old content");
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(h.boxes.isEmpty());
    EXPECT_TRUE(h.boxes.back().contains("could not be saved")) << h.boxes.back().toStdString();
    EXPECT_TRUE(h.boxes.back().contains("disk full"));
    // The old file is the sole entry, so the failed save left no partly written file listed beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
}

// A file that is there but cannot be opened is told in a box; every other failure goes to
// the caller as the error it is, from "LoadRTB".
TEST_F(LocalCopiesTest, ALoadThatFailsIsToldOrRaisedByItsError)
{
    ASSERT_TRUE(QDir().mkpath(P("a folder.txt")));
    struct Case {
        const char* what;
        QString path;
        int32_t error;
    };
    // The path alone selects the error: a folder where the file should be gives 75, a missing file
    // in an existing folder 53, and a missing folder 76.
    for (const Case& c : {Case{"a folder in the copy's place", P("a folder.txt"), 75},
                          Case{"no such file", P("gone.txt"), 53},
                          Case{"no such folder", P("nowhere/gone.txt"), 76}}) {
        SCOPED_TRACE(c.what);
        h.w->messages.clear();
        h.boxes.clear();
        std::optional<int32_t> raised;
        QString source;
        try {
            // When LoadRTB throws, the expectation is never evaluated and the catch records the
            // number and source. Only the 75 case returns here, with a result that tests false.
            EXPECT_FALSE(hostfiles::LoadRTB(c.path, "Loading..."));
        } catch (const rt::RuntimeError& e) {
            raised = e.Number();
            source = e.Source();
        }
        // Both messages are expected in all three cases, so the failure message is set even when
        // the error then goes on to the caller.
        EXPECT_EQ(h.w->messages, (QStringList{"Loading...", "Error loading file..."}));
        if (c.error == 75) {
            EXPECT_FALSE(raised.has_value());
            EXPECT_EQ(h.boxes, QStringList{rt::App().Title +
                                           "|This file is not available. Err#75<DESC>Path/File access error\r\n" +
                                           c.path});
        } else {
            EXPECT_EQ(raised, c.error);
            EXPECT_EQ(source, "LoadRTB");
            EXPECT_TRUE(h.boxes.isEmpty()) << h.boxes.join(" | ").toStdString();
        }
    }
}

TEST_F(LocalCopiesTest, DeletingLocalCopiesByTheirMarksOrTheCurrentRow)
{
    browser::BrowserState& b = browser::Browser();
    const QStringList names{"TQPL-1-a-O01-P-T-R-1.txt", "TQPL-2-a-O02-P-T-R-2.txt", "TQPL-3-a-O03-P-T-R-3.txt"};
    h.w->tab = 2;
    h.w->fileType = 1;
    struct Case {
        const char* what;
        std::vector<int> marked;
        int current;
        QStringList left;
        QStringList lines;  // history, oldest first
    } cases[] = {
        {"three marked: bottom row first", {1, 2, 3}, 1, {}, {names[2], names[1], names[0]}},
        {"one marked: that row, not the current one", {2}, 3, {names[0], names[2]}, {names[1]}},
        {"none marked: the current row", {}, 3, {names[0], names[1]}, {names[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& n : names)
            Write(P(n), "x");
        // Entry 0 is a blank filler, so a name's index equals its grid row: names[0] is row 1 and
        // names[2] row 3.
        b.gLocalTQPLFiles = {QString()};
        for (const QString& n : names)
            b.gLocalTQPLFiles.push_back(n);
        controls::ZRVDataGrid& grid = h.w->Fill(2);
        h.w->jobFileSelection = 5;
        for (int r : c.marked)
            grid.SetCellText(r, 3, "Y");
        grid.SetCurrentCell(c.current, 1);
        h.history.clear();
        // Counted after Fill, so the difference is the command's own work: one rebuild of the
        // list, whether it deleted one file or three.
        const int lists = h.w->localLists;
        hostfiles::DeleteLocalFile();
        QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(left, c.left);
        QStringList expected;
        for (const QString& n : c.lines)
            expected << "Deleted local file:" + P(n);
        EXPECT_EQ(h.history, expected);
        EXPECT_EQ(h.w->localLists, lists + 1);
        for (const QString& n : left)
            QFile::remove(P(n));
    }
    // A name that would leave the folder is refused, and a failed delete is told as such; a
    // ".." inside a name is a letter of it, as a job number of the host may hold one.
    Write(P("TQPL-20250101-J..1-O01-P-T-R-1.txt"), "x");
    b.gLocalTQPLFiles = {QString(), "../escape.txt", "absent.txt", "TQPL-20250101-J..1-O01-P-T-R-1.txt"};
    controls::ZRVDataGrid& grid = h.w->Fill(2);
    for (int row = 1; row <= 3; ++row)
        grid.SetCellText(row, 3, "Y");
    grid.SetCellText(1, 17 - 7, "../escape.txt");
    h.history.clear();
    hostfiles::DeleteLocalFile();
    // Rows are worked from the bottom up, 3, 2, 1, and each leaves its own line: a file that is
    // absent or refused does not stop the others.
    EXPECT_EQ(h.history, (QStringList{"Deleted local file:" + P("TQPL-20250101-J..1-O01-P-T-R-1.txt"),
                                      "Could not delete local file:" + P("absent.txt"),
                                      "Refused to delete local file:" + P("../escape.txt")}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A copy whose name holds a "\" is opened and deleted from the local-copies tab by that very
// name, of either kind, whether or not a copy with a blank in its place lies beside it.
TEST_F(LocalCopiesTest, TheLocalCopiesTabOpensAndDeletesTheCopyItListsNotALookAlike)
{
    // Differs from the fixture's text, so the viewer's content tells which of the two files was
    // opened.
    const QByteArray theirs = "A LOOK-ALIKE OF ANOTHER FILE, LONG ENOUGH TO BE SCRAMBLED\r\n";
    const std::vector<hostfilestest::LocalCopyKind> kinds = hostfilestest::LocalCopyKinds();
    h.w->tab = 2;
    for (const hostfilestest::LocalCopyKind& k : kinds) {
        for (const bool beside : {true, false}) {
            SCOPED_TRACE(k.name.toStdString() + (beside ? " beside its look-alike" : " alone"));
            // Empties the folder between rounds; a look-alike left from the round before would
            // spoil the check that none exists when the copy stands alone.
            QDir(dir.path()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(dir.path()));
            ASSERT_TRUE(hostfiles::SaveRTB(text, P(k.name)));
            *k.list = {QString()};
            if (beside) {
                ASSERT_TRUE(hostfiles::SaveRTB(theirs, P(k.lookalike)));
                // Put ahead of the real copy, so a search that treated the two names as equal
                // would stop at the wrong row.
                k.list->push_back(k.lookalike);
            }
            k.list->push_back(k.name);
            h.w->fileType = k.fileType;
            // The real copy is the last entry: row 2 beside its look-alike, row 1 alone, counting
            // the filler at 0.
            const int row = int(k.list->size()) - 1;
            h.w->Fill(k.grid).SetCurrentCell(row, 1);
            h.boxes.clear();
            h.history.clear();

            hostfiles::RetrievePrintFile(0);
            FakeViewer* v = h.Viewer(1);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->text, text);
            EXPECT_EQ(v->Caption(), hostfiles::ViewCaption(1, P(k.name)));
            EXPECT_TRUE(h.boxes.isEmpty()) << h.boxes.join(" | ").toStdString();
            // Unloaded so that the next round's file can open in view 1 again, where Viewer(1)
            // looks for it.
            v->Unload();

            hostfiles::DeleteLocalFile();
            EXPECT_FALSE(QFile::exists(P(k.name)));
            // The look-alike must survive if it was there, and must not have appeared if it was
            // not.
            EXPECT_EQ(QFile::exists(P(k.lookalike)), beside);
            EXPECT_TRUE(h.history.contains("Deleted local file:" + P(k.name))) << h.history.join("\n").toStdString();
        }
    }
}

TEST(HistoryBox, NewestFirstAndOnlyTheNewestLinesKept)
{
    QPlainTextEdit box;
    // The history writes through a pointer to the box, so the box is declared first and outlives
    // it. The limit of 3 makes five added lines drop "A" and "B".
    hostfiles::HistoryBox history(&box, 3);
    for (const char* line : {"A", "B", "C", "D", "E"})
        history.Add_History_Line(QString::fromLatin1(line));
    const QStringList lines = box.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4);  // three lines and the end of the last one
    // Only the end is compared, because the box puts text of its own ahead of each line.
    EXPECT_TRUE(lines[0].endsWith(" E"));
    EXPECT_TRUE(lines[1].endsWith(" D"));
    EXPECT_TRUE(lines[2].endsWith(" C"));
    EXPECT_TRUE(lines[3].isEmpty());
}

}  // namespace
}  // namespace hostfilestest
