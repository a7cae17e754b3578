// What a viewer hands on: plain copies for the word processor and the spreadsheet through
// the net utility, the designer on the recorded file, and the local copy left scrambled.
#include "TakenNames.h"
#include "ViewerWindowSupport.h"

#include "output/NetUtility.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Paths.h"

#include <QDirIterator>

namespace {

using viewer::frmView;

// Stands in for the designer and keeps each path it is asked to show, so a test can compare what
// was handed over without opening anything.
class RecordingDesigner : public hostlink::DesignerPort {
public:
    bool ShowReport(const QString& path) override
    {
        // Both ways of asking end here, so the list holds them in call order but does not tell
        // ShowReport from OpenReport.
        paths.push_back(path);
        return true;
    }
    // A viewer opens a designer of its own on each request.
    bool OpenReport(const QString& path) override { return ShowReport(path); }
    std::vector<QString> paths;
};

// Fixture that replaces the two ways out of a viewer: detached starts land in starts_ and designer
// requests in the RecordingDesigner, so a click can be judged by what was recorded and by the
// files in Folder().
class ViewerHandOff : public viewertest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        // Kept before the path is replaced, because TearDown puts this value back even when a
        // later assertion in SetUp fails.
        appPath_ = rt::App().Path;
        // A program folder with a net utility that only has to exist: the start is recorded.
        rt::SetAppPathForTesting(program_.path());
        QFile exe(program_.path() + QStringLiteral("/zrvnetutl"));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the first argument is kept, since that is the command string the tests read;
        // value(0) gives an empty string when there are no arguments. Returning true reports the
        // start as successful.
        util::SetDetachedStarterForTesting([this](const QString&, const QStringList& args) {
            starts_.push_back(args.value(0));
            return true;
        });
        auto designer = std::make_unique<RecordingDesigner>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        // Ownership goes to the installed port; designer_ only looks at it.
        designer_ = designer.get();
        hostlink::InstallDesigner(std::move(designer));
    }
    void TearDown() override
    {
        // The program path goes back before program_ is destroyed with the fixture, which deletes
        // the temporary folder.
        rt::SetAppPathForTesting(appPath_);
        ViewerFixture::TearDown();
    }
    // The file named by a start's "filefrom=".
    static QString FileOf(const QString& command)
    {
        // The 9 is the length of "filefrom=". In "cmd=wordopen;filefrom=/t/a.txt;" the key is
        // found at 13, so the name starts at 22 and runs 8 characters to the semicolon at 30.
        const qsizetype at = command.indexOf(QStringLiteral("filefrom=")) + 9;
        return command.mid(at, command.indexOf(QLatin1Char(';'), at) - at);
    }

    QTemporaryDir program_;
    QString appPath_;
    std::vector<QString> starts_;
    RecordingDesigner* designer_ = nullptr;
};

// Compared byte for byte with the handed files, so the CR LF line ends must survive the round trip
// too.
const QByteArray kPlain = "SKARNEL SCHOOL DISTRICT      PAGE    1\r\nLINE ONE OF THE REPORT IN PLAIN TEXT\r\n";

TEST_F(ViewerHandOff, WordAndExcelGetPlainCopiesTheLocalCopyStaysScrambled)
{
    struct Case {
        const char* what;
        int button;
        const char* cmd;
        const char* nameEnd;
    };
    const QString copy = WriteCopy(QStringLiteral("TQPL-20261212-000123-O0004711-PROG-TITLE-REPORT-2.txt"), kPlain);
    const QByteArray scrambled = ReadFile(copy);
    // Without this precondition a copy stored in plain text would let the comparisons below pass
    // while proving nothing.
    ASSERT_TRUE(scrambled.startsWith(util::kCipherMarker));
    hostlink::MainWindow().SetTab(0);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), kPlain, copy);
    EXPECT_EQ(v->TextPath(), copy);
    for (const Case& c : {Case{"word", 7, "cmd=wordopen;", "Word.txt"}, Case{"excel", 8, "cmd=excelopen;", "Excel.xls"},
                          Case{"wizard", 9, "cmd=excelwizopen;", "ExcelW.xls"}}) {
        SCOPED_TRACE(c.what);
        // Each case must count its own start only; the size check below expects exactly one.
        starts_.clear();
        v->tbMain_ButtonClick(c.button);
        ASSERT_EQ(starts_.size(), 1u);
        EXPECT_TRUE(starts_[0].startsWith(QLatin1String(c.cmd))) << starts_[0].toStdString();
        const QString handed = FileOf(starts_[0]);
        EXPECT_TRUE(handed.startsWith(Folder())) << handed.toStdString();
        EXPECT_TRUE(handed.endsWith(QLatin1String(c.nameEnd))) << handed.toStdString();
        EXPECT_EQ(ReadFile(handed), kPlain);
    }
    // The bytes equal those read before the three hand-offs, so making the plain copies did not
    // rewrite the source.
    EXPECT_EQ(ReadFile(copy), scrambled);
    // No temporary file is left beside them.
    QStringList names = QDir(Folder()).entryList(QDir::Files);
    // Four files: the scrambled local copy and one plain file for each of the three buttons.
    EXPECT_EQ(names.size(), 4) << names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ViewerHandOff, AMissingCopyLaunchesNothing)
{
    // The view is given its text, but no file exists at the path, so the hand-off must fail
    // instead of falling back on the text on display.
    frmView* v = Open(1, QStringLiteral("1|P0004711"), kPlain, Folder() + QStringLiteral("gone.txt"));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    v->tbMain_ButtonClick(8);
    EXPECT_TRUE(starts_.empty());
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(QStringLiteral("Could not create file for excel.")));
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(ViewerHandOff, AFailedWordFileEndsTheHandOffWithAMessage)
{
    const QString copy = WriteCopy(QStringLiteral("copy.txt"), kPlain);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), kPlain, copy);
    // The print-file folder is gone: the copy cannot be written.
    hostlink::HostLink().gPrintFileFolder = Folder() + QStringLiteral("gone/");
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    v->mnuOptions_Click(6);
    EXPECT_TRUE(starts_.empty());
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(QStringLiteral("The file for Word could not be written")));
    // The failed write must not create the absent folder either.
    EXPECT_FALSE(QDir(Folder() + QStringLiteral("gone")).exists());
}

// Every name for the copy taken: the name's box is the one telling, and nothing is written
// or started.
TEST_F(ViewerHandOff, NoFreeNameForTheCopyIsToldOnce)
{
    struct Case {
        const char* what;
        int button;
        const char* stem;
        const char* type;
    };
    const QString copy = WriteCopy(QStringLiteral("copy.txt"), kPlain);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), kPlain, copy);
    for (const Case& c : {Case{"word", 7, "Word", ".txt"}, Case{"excel", 8, "Excel", ".xls"},
                          Case{"wizard", 9, "ExcelW", ".xls"}}) {
        SCOPED_TRACE(c.what);
        testsupport::TakeEveryName(Folder(), QString::fromLatin1(c.stem), QString::fromLatin1(c.type));
        // Taken after the names are used up, so the files that occupy them belong to the expected
        // listing; hidden files are included to catch stray temporaries.
        const QStringList before = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
        // Clears the boxes of the previous case, so that the count of one below holds for this
        // case alone. starts_ needs no clearing, as it must stay empty throughout.
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        v->tbMain_ButtonClick(c.button);
        EXPECT_TRUE(starts_.empty());
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(QStringLiteral("No free name is left for a new ") +
                                                                         QLatin1String(c.stem) + QLatin1String(c.type)))
            << testsupport::MsgBoxes().Shown()[0].prompt.toStdString();
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), before);
    }
}

TEST_F(ViewerHandOff, DesignersGetTheRecordedFileOfEachRoad)
{
    struct Case {
        const char* what;
        int tab;
        QString key;
        QString name;  // as the caption names the file
    };
    for (const Case& c : {Case{"report tab", 0, QStringLiteral("1|P0004711"), QStringLiteral("TQPL-x.txt")},
                          // The local-copies tab lists names with their extension: no doubled ".txt".
                          Case{"local copies", 2, QStringLiteral("1|TQPL-y.txt"), QStringLiteral("TQPL-y.txt")},
                          Case{"opened by name", 0, QString(), QStringLiteral("mine.txt")}}) {
        SCOPED_TRACE(c.what);
        // The same designer serves all three cases, so paths from the previous one would otherwise
        // remain.
        designer_->paths.clear();
        const QString path = WriteCopy(c.name, kPlain);
        const QByteArray before = ReadFile(path);
        // The tab is chosen before Open, so the view is opened while the case's tab is the current
        // one.
        hostlink::MainWindow().SetTab(c.tab);
        frmView* v = Open(1, c.key, kPlain, path);
        v->tbMain_ButtonClick(5);
        v->mnuOptions_Click(4);
        // The toolbar button and the menu entry each hand over the path once, hence two equal
        // entries. The outer parentheses keep the macro from splitting its arguments at the comma
        // inside the braces.
        EXPECT_EQ(designer_->paths, (std::vector<QString>{path, path}));
        EXPECT_EQ(ReadFile(path), before) << "still scrambled";
        starts_.clear();
        // The spreadsheet hand-off must find the same file as the designer, whichever tab and key
        // the view was opened with.
        v->tbMain_ButtonClick(8);
        ASSERT_EQ(starts_.size(), 1u);
        EXPECT_EQ(ReadFile(FileOf(starts_[0])), kPlain);
        // Unloaded before the next case calls Open with 1 again, but with another key and file.
        v->Unload();
    }
}

TEST_F(ViewerHandOff, OpenAsksForAFileInThePrintFileFolder)
{
    frmView* v = Open(1, QStringLiteral("1|P0004711"), kPlain, Folder() + QStringLiteral("a.txt"));
    // The dialog is answered without a file name, so the request ends after the folder was offered
    // and no viewer appears in slot 2.
    testsupport::FileDialogs().Answer(QString());
    v->mnuOptions_Click(0);
    ASSERT_EQ(testsupport::FileDialogs().Shown().size(), 1u);
    EXPECT_EQ(testsupport::FileDialogs().Shown()[0].folder, Folder());
    EXPECT_EQ(v->qpmLines()->Max(), 1);
    EXPECT_EQ(viewer::ViewerOfSlot(2), nullptr);
}

}  // namespace
