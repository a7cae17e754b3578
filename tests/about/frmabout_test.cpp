// The about window: loaded hidden on first reference, its labels to the character, the
// module-access and framework marks over activations, tabs 3 and 4 hidden, the package
// panel, the program-file list, and the version text with its save.

#include "TestSupport.h"

#include "about/SaveUserInfo.h"
#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"
#include "session/SessionSeam.h"
#include "ui/Pictures.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using testsupport::FindControl;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Tests the about window by loading it against prepared global state and comparing its labels,
// tabs, grid, saved file and trace log with exact text. A fixture fills the process-wide host,
// security and error-trap values, installs a session with fixed answers and points the data
// folders into a temporary directory; its teardown unloads the window before withdrawing them.
// Message boxes and file dialogs take answers queued beforehand, so a test queues them before the
// click that opens them. Folder opening, printing and the error dialog are replaced by callbacks.
// The plain text functions for rulers and entry lines are tested without a window.
class FakeSession : public session::SessionServices {
public:
    // This value differs on purpose from what the connection source returns: label 11 is expected
    // to show the connection source's address, so a label built from the session's server would
    // fail.
    QString strServer() override { return QStringLiteral("host1"); }
    QString strPort() override { return QStringLiteral("30500"); }
    // The trailing blanks stand for a fixed-width field. Label 9 is expected without them, so the
    // test fails if the window stops trimming; the server user name below does the same for label
    // 13.
    QString strUserName() override { return QStringLiteral("JSMITH   "); }
    QString strUserDiNo() override { return QStringLiteral("01"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("0001"); }
    QString strUserYear() override { return QStringLiteral("24"); }
    QString strServerUserName() override { return QStringLiteral("JSMITHHU  "); }
    int32_t lngConnectionWaitTime() override { return 180; }
};

// The 47 characters after the host's version: name, version, connection id, build (cut at 20).
// A double click as the mouse sends it: press, release, double click, release.
void DoubleClick(QWidget* w)
{
    // This first press and release deliver an ordinary click, so a control's click handler has
    // already run when the double-click event arrives. Tests that count opened pages depend on
    // that order.
    QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
}

// Blank-padded slices with filler between them: the x and y runs must not appear in any label.
// Label 4 joins host, version and build with single blanks, and the build stops after 20
// characters, so "BUILD 2026-01-10 PROD!!" shows as "BUILD 2026-01-10 PRO". The connection id
// C0042 goes to label 5.
const QString kServerInfo = QStringLiteral("HOSTA   xxV2.01  yyyyyyyC0042BUILD 2026-01-10 PROD!!");

class FrmAboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first because the paths set below lie inside this directory. A fatal failure
        // here skips the test body but still runs TearDown, with box_ null.
        ASSERT_TRUE(dir_.isValid());
        // Both resets come before the assignments, since they act on the same process-wide state
        // and would wipe values set earlier.
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
        util::Util().strDataFolder = Path(QStringLiteral("zrv"));
        util::Util().strInstallRoot = Path(QStringLiteral("install"));
        hostlink::HostLink().gstrServerInfo = kServerInfo;
        // Label 10 prints both names, and the GS mark depends on them and on the write flag: W
        // with write access, R without, and no mark when either name is blank.
        session::gstrSecurityApp = QStringLiteral("BRANTEL");
        session::gstrSecurityModule = QStringLiteral("SKARNEL");
        session::gbooModuleWrite = true;
        // Installed before a test first calls Box(), because loading the window already builds
        // labels from the session's user, district, site and year.
        session::InstallZRVClass(std::make_unique<FakeSession>());
        about::SetConnectionSource([] { return std::pair{QStringLiteral("127.0.0.1"), QStringLiteral("30500")}; });
        // These texts end up in label 11 as maximum connection wait, keep alive and server data
        // type.
        errortrap::SessionTexts& s = errortrap::DavuZedi().session;
        s.strConnectionWaitTime = QStringLiteral("180");
        s.strKeepAliveSeconds = QStringLiteral("555");
        s.strServerDataType = QStringLiteral("B");
        // The message box and file dialog doubles are shared between tests. Resetting them drops
        // leftover answers and earlier boxes, so the counts of shown boxes start at zero.
        testsupport::MsgBoxes().Reset();
        testsupport::FileDialogs().Reset();
    }
    void TearDown() override
    {
        // Window-system events a test's show and hide left pending reach the window while it
        // lives, and its deletion is done before the next test loads a new one.
        QCoreApplication::processEvents();
        // box_ is null when no call to Box() was made, for instance after a failed SetUp. The
        // window is unloaded and its deletion settled before the session, connection source and
        // host text it reads are withdrawn below.
        if (box_)
            box_->Unload(controls::FormCode);
        testsupport::SettleDeferredDeletes();
        about::SetConnectionSource({});
        shell::SetFolderOpenerForTesting({});
        session::ReleaseZRVClass();
        session::gstrSecurityApp.clear();
        session::gstrSecurityModule.clear();
        session::gbooModuleWrite = false;
        hostlink::HostLink().gstrServerInfo.clear();
        errortrap::ResetForTesting();
        util::ResetUtilForTesting();
    }

    // The first call loads the window from the state of that moment; later calls return the same
    // instance. A test that changes a global or the package file afterwards must therefore reload
    // the window or click the control that rereads it. The pointer is kept so that TearDown can
    // unload the window.
    about::frmAbout& Box()
    {
        box_ = &controls::FormInstance<about::frmAbout>();
        return *box_;
    }
    QString Label(int index) { return Box().lblabout(index)->text(); }
    QString Path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    // Writes the package file: a line starting with "$" names a section and the lines after it are
    // its content. ASSERT_TRUE needs a void function, and a failed write returns from this helper
    // only, not from the calling test.
    void Package(const QByteArray& content) { ASSERT_TRUE(WriteFile(Path(QStringLiteral("zrv/Updates/package.txt")), content)); }

    QTemporaryDir dir_;
    // Not owned: the pointer refers to the shared form instance and stays null until Box() is
    // called.
    about::frmAbout* box_ = nullptr;
};

// Separates loading from showing: the first reference loads the window unseen, OK hides it without
// unloading, and a second Show brings back the same object with its old texts.
TEST_F(FrmAboutTest, ReferringLoadsItHiddenAndOkOnlyHides)
{
    auto& about = Box();
    EXPECT_TRUE(about.IsLoaded());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(FindControl<QLabel>(&about, QStringLiteral("Picture1")), about.Picture1());
    EXPECT_EQ(FindControl<QLabel>(&about, QStringLiteral("picBigIcon")), about.picBigIcon());
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Label 14 carries the clock time written during the load, so it serves as a marker: the same
    // text after the second Show means that the load step did not write it again.
    const QString dateLine = Label(14);

    about.Show();
    EXPECT_TRUE(about.isVisible());
    // Twips are 1440 to the inch, so at 96 dots per inch 8040 twips are 536 pixels. These are
    // lower bounds, not exact sizes.
    EXPECT_GE(about.TwipsWidth(), 8040);
    EXPECT_GE(about.TwipsHeight(), 8200);
    FindControl<QPushButton>(&about, QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(about.IsLoaded());
    EXPECT_EQ(&controls::FormInstance<about::frmAbout>(), &about) << "the same window, still loaded";
    about.Show();
    EXPECT_EQ(Label(14), dateLine) << "showing again repeats no load step";
    about.Hide();
}

// The logo lies in a box narrower than the picture, with the buttons beside it: all of its
// drawing must fall where it shows.
TEST_F(FrmAboutTest, TheLogoShowsWhole)
{
    // The pictures are chosen before Box() loads the window.
    ui::SetAboutPictures(QStringLiteral("ZRVTOLQA"));
    QLabel* box = Box().Picture1();
    const QImage logo = box->pixmap().toImage();
    ASSERT_FALSE(logo.isNull());
    // Finds the rightmost column holding a pixel that is not fully transparent. Transparent
    // margins do not count, so the picture may be wider than its box as long as its drawing is
    // not. The start value -1 remains if nothing is drawn.
    int right = -1;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            if (qAlpha(logo.pixel(x, y)) > 0)
                right = std::max(right, x);
    ASSERT_GE(right, 0) << "a blank logo";
    // Strictly less, because right is a zero-based column: in a box 200 pixels wide the last
    // column that shows is 199.
    EXPECT_LT(right, box->width()) << "cut by its own box";
    const auto* print = FindControl<QPushButton>(&Box(), QStringLiteral("cmdPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_LT(box->x() + right, print->x()) << "hidden under the buttons";
}

TEST_F(FrmAboutTest, LabelsToTheCharacter)
{
    // Freezes the clock so that label 14 can be compared to the second.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 3, 4), QTime(7, 5, 9)));
    Package("$version\r\n5.2\r\nsecond line\r\n$Build Date And Time\r\n2026-03-01 10:00\r\n");
    // Box() may load the window first; the explicit reload then builds the labels from the package
    // file just written.
    Box().ReloadMe();
    const rt::AppInfo& app = rt::App();
    // Only the first line of the version section reaches the caption: "second line" is dropped,
    // and the build date follows "5.2" after one blank.
    EXPECT_EQ(Box().Caption(), QStringLiteral("About ZRV/VORDA ") + app.Title
                                   + QStringLiteral(" - Software Version: 5.2 2026-03-01 10:00"));
    EXPECT_EQ(Label(0), QStringLiteral("ZRV/VORDA ") + app.Title);
    EXPECT_EQ(Label(3), QFileInfo(app.EXEName).completeBaseName() + QStringLiteral(": ")
                            + QStringLiteral("%1.%2.%3").arg(app.Major).arg(app.Minor).arg(app.Revision));
    EXPECT_EQ(Label(4), QStringLiteral(" Server: HOSTA V2.01 BUILD 2026-01-10 PRO"));
    EXPECT_EQ(Label(5), QStringLiteral("Connection ID : C0042"));
    EXPECT_EQ(Label(6), QString());
    EXPECT_EQ(Label(9), QStringLiteral("Client User: JSMITH"));
    EXPECT_EQ(Label(10), QStringLiteral("District: 01  Site: 0001  Year: 24 GS: W  AppID: BRANTEL  ModuleID: SKARNEL"));
    // Address and port come from the connection source and the three other values from the error
    // trap's session texts.
    EXPECT_EQ(Label(11), QStringLiteral("Server: 127.0.0.1  Port: 30500   Max Connection Wait: 180   Keep Alive: 555"
                                        "   Server Data Type: B"));
    EXPECT_EQ(Label(13), QStringLiteral("Server User: JSMITHHU"));
    EXPECT_EQ(Label(14), QStringLiteral("Current Date/Time: 03/04/2026 07:05:09"));
    for (int i : {1, 2, 7, 8}) {
        EXPECT_FALSE(Label(i).isEmpty()) << i;
        EXPECT_TRUE(Label(i).contains(QLatin1String("Skarnel"))) << "our own notice " << i;
    }

    // No package and no host text: the caption's version is empty, the slices blank.
    QFile::remove(Path(QStringLiteral("zrv/Updates/package.txt")));
    hostlink::HostLink().gstrServerInfo.clear();
    // The earlier labels still hold the old texts until this reload. With nothing to fill in, the
    // separators remain: the caption keeps the blank between version and build date, and label 4
    // keeps the two blanks between its three slices.
    Box().ReloadForm();
    EXPECT_TRUE(Box().Caption().endsWith(QStringLiteral(" - Software Version:  ")));
    EXPECT_EQ(Label(4), QStringLiteral(" Server:   "));
    EXPECT_EQ(Label(5), QStringLiteral("Connection ID : "));
}

// Label 10 is built in two forms: once at load without a framework mark, then again at each
// activation with wider spacing around the GS mark and the framework mark at the end. Repeating
// the activation shows that the line is rebuilt and not appended to.
TEST_F(FrmAboutTest, OneModuleMarkAndOneFrameworkMarkOverRepeatedActivations)
{
    struct Case {
        const char* what;
        const char* app;
        const char* module;
        bool write;
        const char* atLoad;
        const char* atActivation;
    };
    // The last two rows show that the flag alone is not enough: a blank module gets no GS mark
    // even with write access, and a blank application gets none although the module is named.
    const Case cases[] = {
        {"write", "BRANTEL", "SKARNEL", true, " GS: W", "  GS: W "},
        {"read", "BRANTEL", "SKARNEL", false, " GS: R", "  GS: R "},
        {"blank module even with write", "BRANTEL", "  ", true, " ", " "},
        {"blank application", "", "SKARNEL", false, " ", " "},
    };
    for (const Case& c : cases) {
        session::gstrSecurityApp = QString::fromLatin1(c.app);
        session::gstrSecurityModule = QString::fromLatin1(c.module);
        session::gbooModuleWrite = c.write;
        // The window may already be loaded from the previous case, so the new security values
        // reach the label through this reload.
        Box().ReloadForm();
        const QString tail = QStringLiteral("  AppID: ") + session::gstrSecurityApp + QStringLiteral("  ModuleID: ")
                             + session::gstrSecurityModule;
        EXPECT_EQ(Label(10), QStringLiteral("District: 01  Site: 0001  Year: 24") + QString::fromLatin1(c.atLoad) + tail)
            << c.what;
        // An append instead of a rebuild would pass the first round and fail the second, with two
        // framework marks in the line.
        for (int i = 0; i < 3; ++i) {
            Box().Form_Activate();
            // The line is trimmed before the framework mark is added. This matters for the blank
            // module: its two blanks and the one after "ModuleID:" vanish, leaving "ModuleID:
            // [NONet4]".
            EXPECT_EQ(Label(10), rt::Trim(QStringView(QStringLiteral("District: 01  Site: 0001  Year: 24")
                                                      + QString::fromLatin1(c.atActivation) + tail))
                                     + QStringLiteral(" [NONet4]"))
                << c.what << " activation " << i;
        }
    }

    // Without the session object the line is not rebuilt, yet carries one mark only.
    session::ReleaseZRVClass();
    // Taken from the last activation of the last case, so the text already ends with the mark.
    // With no session the activations must leave it exactly as it is.
    const QString before = Label(10);
    for (int i = 0; i < 3; ++i)
        Box().Form_Activate();
    EXPECT_EQ(Label(10), before);
    EXPECT_EQ(Label(10).count(QLatin1String("Net4]")), 1);
}

TEST_F(FrmAboutTest, TabsThreeAndFourHiddenForGoodAndAccvelControlsOnlyOnTabTwo)
{
    auto& box = Box();
    auto* tabs = FindControl<QTabWidget>(&box, QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 5);
    // tabText returns the "&" that marks the shortcut letter, so it belongs to the expected
    // captions.
    const char* captions[] = {"&Program Info", "Package &Info", "&ACCVEL", "Lo&gging", "&Diagnostics"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(captions[i]));
    // The first round checks the state after loading, the second the state after a reload, which
    // must neither show the hidden tabs again nor move away from the first tab.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_FALSE(tabs->isTabVisible(3));
        EXPECT_FALSE(tabs->isTabVisible(4));
        box.ReloadMe();
    }
    auto* refresh = FindControl<QPushButton>(&box, QStringLiteral("cmdRefresh"));
    auto* list = FindControl<QPushButton>(&box, QStringLiteral("cmdList"));
    // The search box is the suite's caption text box: its caption stays while the user types.
    auto* search = FindControl<controls::ZRVTextBox>(&box, QStringLiteral("qtbSearchAccvel"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->Caption(), QStringLiteral("Search for Accvel or parameters:"));
    EXPECT_EQ(search->ToolTipText(), QStringLiteral("Search for partial match on Accvel ID or Parameters."));
    EXPECT_FALSE(refresh->isEnabled());
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(refresh->isEnabled());
    // isHidden is used because the window is never shown in this test: isVisible would be false
    // for its controls whatever the tab, while isHidden tells whether the control itself was
    // hidden.
    EXPECT_FALSE(list->isHidden());
    EXPECT_FALSE(search->isHidden());
    // Leaving the third tab undoes both effects: the refresh button is disabled, while the list
    // button and the search box are hidden.
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(list->isHidden());
    EXPECT_TRUE(search->isHidden());
}

TEST_F(FrmAboutTest, PackagePanelsByOption)
{
    auto& box = Box();
    auto* text = FindControl<QPlainTextEdit>(&box, QStringLiteral("txtZRVVersion"));
    auto* grid = FindControl<controls::ZRVDataGrid>(&box, QStringLiteral("qdgFileInfo"));
    const auto title = [&] { return FindControl<QLabel>(&box, QStringLiteral("lblVersion(0)"))->text(); };
    const auto label = [&](int i) { return FindControl<QLabel>(&box, QStringLiteral("lblVersion(%1)").arg(i))->text(); };
    // A click is used rather than setting the button's state, because clicking a radio button that
    // is already chosen still reports the click. Option 0 is clicked again below after the package
    // file changed, and the panel has to reread the file.
    const auto choose = [&](int i) { FindControl<QRadioButton>(&box, QStringLiteral("optVersion(%1)").arg(i))->click(); };

    // Without a package file.
    choose(0);
    EXPECT_EQ(title(), QStringLiteral("Package Description"));
    // Without the file the headings stay and their contents are empty. The install kind falls back
    // to "Production".
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Version: Build date and time: \n\n"));
    EXPECT_EQ(label(3), QString());
    EXPECT_EQ(label(1), QStringLiteral("Production"));

    // The version section ends with a blank line, and the panel shows a line break after "5.2". In
    // the text expected without a file, "Build date and time:" follows on the same line.
    Package("$version\r\n5.2\r\n\r\n$Build Date And Time\r\nMon\r\n$Package\r\nSuite\r\n$Client Description\r\nSite A\r\n"
            "$User\r\nU1\r\n$Patch History\r\nP1\r\n$Install\r\nbeta\r\n");
    struct Case {
        int option;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {0, "Package Description", "Version: 5.2\nBuild date and time: Mon\n\nSuite"},
        {1, "Site Description of Package", "Site A"},
        {2, "Users Defined for Package", "U1"},
        {3, "Patch History", "P1"},
    };
    for (const Case& c : cases) {
        choose(c.option);
        EXPECT_EQ(title(), QString::fromLatin1(c.title)) << c.option;
        EXPECT_EQ(text->toPlainText(), QString::fromLatin1(c.text)) << c.option;
        EXPECT_FALSE(text->isHidden());
        EXPECT_TRUE(grid->isHidden());
        // "$Build" finds the build date header first.
        EXPECT_EQ(label(3), QStringLiteral("Mon"));
        EXPECT_EQ(label(1), QStringLiteral("Beta"));
    }
    // Option 4 is the one that swaps the panels: the text box is hidden and the file grid takes
    // its place.
    choose(4);
    EXPECT_EQ(title(), QStringLiteral("File Versions"));
    EXPECT_TRUE(text->isHidden());
    EXPECT_FALSE(grid->isHidden());

    // The shortest forms still count: "b" gives Beta as "beta" does above. Unknown text such as
    // "x" gives Production, the same as a missing entry.
    const std::pair<const char*, const char*> installs[] = {{"Dev", "Development"}, {"b", "Beta"}, {"x", "Production"}};
    for (const auto& [install, shown] : installs) {
        Package(QByteArray("$Install\r\n") + install + "\r\n");
        choose(0);
        EXPECT_EQ(label(1), QString::fromLatin1(shown)) << install;
    }
}

TEST_F(FrmAboutTest, ProgramFilesOfTheControlCentreFolderWhateverItsCase)
{
    // The folder name mixes upper and lower case, so the window has to find it without regard to
    // case even where the file system tells cases apart.
    const QString folder = Path(QStringLiteral("install/zrvControlCENTER/"));
    // The match is on the last three letters, in either case and without needing a dot: "xocx" and
    // "dll" are listed. "notes.txt" fails by its ending and ".hidden.dll" is left out as a hidden
    // file.
    for (const char* name : {"A.DLL", "tool.EXE", "plain.ocx", "xocx", "notes.txt", ".hidden.dll", "dll"})
        ASSERT_TRUE(WriteFile(folder + QLatin1String(name), "x"));
    // A folder and a symbolic link that both end in "dll" check that the list takes neither,
    // although their names would match.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub.dll")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("A.DLL"), folder + QStringLiteral("link.dll")));

    auto& box = Box();
    box.ReloadForm();
    QSet<QString> names;
    for (const about::FileInfo& f : box.FileInfoList()) {
        names.insert(f.FileName);
        EXPECT_EQ(f.Version, QString()) << "no version resources";
        EXPECT_TRUE(f.FileDate.isValid());
    }
    // Compared as a set, so the order in which the folder is read does not matter.
    EXPECT_EQ(names, (QSet<QString>{"A.DLL", "tool.EXE", "plain.ocx", "xocx", "dll"}));
    auto* grid = FindControl<controls::ZRVDataGrid>(&box, QStringLiteral("qdgFileInfo"));
    EXPECT_EQ(grid->RowTotal(), 6) << "five files and the header row";
    EXPECT_EQ(grid->ColumnSetup(1).ColName, QStringLiteral("File Name"));
    EXPECT_EQ(grid->ColumnSetup(3).ColName, QStringLiteral("System File Date"));

    // A missing folder is an ordinary case: the reload empties the list and leaves the grid with
    // its header row alone.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    box.ReloadForm();
    EXPECT_TRUE(box.FileInfoList().empty());
    EXPECT_EQ(grid->RowTotal(), 1);
}

TEST_F(FrmAboutTest, GridOutputByTab)
{
    // This folder is not created here, so the output file can appear only if the click also makes
    // the missing folders.
    util::Util().strUserFilesFolder = Path(QStringLiteral("zrv/UserFiles/u"));
    auto& box = Box();
    box.ReloadForm();
    auto* tabs = FindControl<QTabWidget>(&box, QStringLiteral("SSTab1"));
    const QString temp = Path(QStringLiteral("zrv/UserFiles/u/temp/"));
    // The second tab writes the file-version grid; the first and third both write the Accvel grid.
    const std::pair<int, const char*> cases[] = {{1, "GridOutput_qdgFileInfo.txt"}, {0, "GridOutput_qdgAccvel.txt"},
                                                 {2, "GridOutput_qdgAccvel.txt"}};
    for (const auto& [tab, file] : cases) {
        // Clears the output of the previous case; otherwise the file of the first tab could
        // satisfy the check for the third. The comparison also demands that the click writes
        // exactly one file.
        QDir(temp).removeRecursively();
        tabs->setCurrentIndex(tab);
        FindControl<QPushButton>(&box, QStringLiteral("Command1"))->click();
        EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{QString::fromLatin1(file)}) << "tab " << tab;
    }
    // Reads the file left by the last case. Its first line is the column header, with a tab
    // between the columns.
    EXPECT_TRUE(ReadFile(temp + QStringLiteral("GridOutput_qdgAccvel.txt")).startsWith("Program\t1234567890"));
}

TEST_F(FrmAboutTest, WebPageClicksTheTestErrorAndSystemInformation)
{
    auto& box = Box();
    QStringList opened;
    // Collects the arguments instead of starting a browser, so each opened page adds one entry.
    // Returning true tells the caller that the opening worked.
    shell::SetFolderOpenerForTesting([&](const QString&, const QStringList& args) {
        opened += args;
        return true;
    });
    int dialogs = 0;
    errortrap::DavuZedi().fsDisabled = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return static_cast<int16_t>(0);
    });
    for (const char* name : {"Label1(0)", "Label1(8)", "lblabout(0)", "Picture1", "picBigIcon"})
        QTest::mouseClick(FindControl<QWidget>(&box, QString::fromLatin1(name)), Qt::LeftButton);
    // This notice label is clicked too but must open nothing: the list below still holds five
    // pages for the five controls clicked before.
    QTest::mouseClick(box.lblabout(1), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList(5, QString::fromLatin1(about::kProjectWebAddress)));
    EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Default);

    // A double click is one click and then the double click: the page is asked for once.
    for (const char* name : {"Label1(0)", "Label1(8)", "lblabout(0)", "Picture1", "picBigIcon"}) {
        const qsizetype before = opened.size();
        DoubleClick(FindControl<QWidget>(&box, QString::fromLatin1(name)));
        EXPECT_EQ(opened.size(), before + 1) << name;
    }
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    // Restarts the count, so the sizes below read 1 after the fifth name label, 2 after answering
    // No and 3 after answering Yes.
    opened.clear();

    // Only the fourth name label offers the error, after the page; No raises nothing, Yes
    // reaches the handler. The question comes once, and the page is not asked for again.
    DoubleClick(FindControl<QWidget>(&box, QStringLiteral("Label1(4)")));
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    EXPECT_EQ(opened.size(), 1);
    // Queued before the double click, because the question is opened and answered inside it.
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    DoubleClick(FindControl<QWidget>(&box, QStringLiteral("Label1(3)")));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(opened.size(), 2);
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    DoubleClick(FindControl<QWidget>(&box, QStringLiteral("Label1(3)")));
    EXPECT_EQ(opened.size(), 3);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 2u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Create a test error?"));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Test Davuzedi Error"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(errortrap::DavuZedi().fsLastError.Number, 11);
    EXPECT_EQ(errortrap::DavuZedi().fsErrorInfo[0].Source, errortrap::DavuZedi().fsOwnSource + " (local)")
        << "the program's own error, as an unexpected one";
    // The handler refers to the local counter, so it is removed before that counter goes out of
    // scope.
    errortrap::SetErrorDialogHandler({});

    // No machine hive names a system-information program: the user is told so.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    FindControl<QPushButton>(&box, QStringLiteral("cmdSysinfo"))->click();
    // The list of shown boxes is never cleared in this test: entries 0 and 1 are the two
    // questions, so the new message is entry 2.
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 3u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[2].prompt, QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[2].title, rt::App().Title);
    EXPECT_EQ(opened.size(), 3) << "nothing started";
}

// --- The version text and its save ------------------------------------------------

TEST(AboutTextTest, RulersAndEntryLines)
{
    // The rulers line up with an entry line: eight columns for the id, the three characters " - ",
    // then the parameter columns, with the tens digits beginning above parameter position 10.
    EXPECT_EQ(about::text::TensRuler(),
              QStringLiteral("                    1111111111222222222233333333334444444444555555555566666666667"));
    EXPECT_EQ(about::text::UnitsRuler(),
              QStringLiteral("12345678 - 1234567890123456789012345678901234567890123456789012345678901234567890"));

    struct Case {
        const char* what;
        QByteArray entry;
        QString line;
    };
    const QString pad70 = QString(70, QLatin1Char(' '));
    const auto params = [](const QString& p) { return p.leftJustified(70, QLatin1Char(' ')); };
    // An entry is a fixed-width record: id in positions 1 to 8, parameters in 9 to 78, two further
    // positions, origin in 81 to 88 and name in 89 to 96. The "XY" fills positions 79 and 80 and
    // must not show.
    QByteArray full = about::text::Entry("PROG", QByteArray(70, 'p') + "XY" + "ORIGIN01" + "NAME0001");
    const Case cases[] = {
        {"short entry: blank origin and name", "AB",
         "AB       - " + pad70 + " - Origin:        " + " - Name/User/DI:        "},
        {"inner blanks as carets, trailing ones blank", about::text::Entry("A B", "one two  three   "),
         "A^B      - " + params("one^two^^three") + " - Origin:" + "        " + " - Name/User/DI:" + "        "},
        {"positions 79 and 80 hidden, the fields as they stand", full,
         "PROG     - " + QString(70, QLatin1Char('p')) + " - Origin:ORIGIN01 - Name/User/DI:NAME0001"},
        {"an id longer than 8 is cut", about::text::Entry("LONGPROGRAM", "x"),
         "LONGPROG - " + params("x") + " - Origin:        " + " - Name/User/DI:        "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(about::text::EntryLine(c.entry), c.line) << c.what;
        // The width is the same for short and full entries: 8 for the id, 3 for " - ", 70 for the
        // parameters, 10 and 8 for the origin with its heading, 16 and 8 for the name, together
        // 123.
        EXPECT_EQ(about::text::EntryLine(c.entry).size(), 123) << c.what;
    }

    // A units ruler again before the 5th, 9th, 13th ... entry.
    const QString units = about::text::UnitsRuler() + QStringLiteral("\r\n");
    // Each pair gives a number of entries and the entries that get a ruler in front. Four entries
    // get none, which shows that the ruler waits for a fifth entry instead of closing each group
    // of four.
    const std::pair<int, std::vector<int>> rulers[] = {{0, {}}, {4, {}}, {5, {5}}, {9, {5, 9}}};
    for (const auto& [count, before] : rulers) {
        QList<QByteArray> entries;
        QString expected = about::text::TensRuler() + QStringLiteral("\r\n") + units;
        for (int i = 1; i <= count; ++i) {
            entries.append(about::text::Entry("P" + QByteArray::number(i), "x"));
            if (std::find(before.begin(), before.end(), i) != before.end())
                expected += units;
            expected += about::text::EntryLine(entries.back()) + QStringLiteral("\r\n");
        }
        EXPECT_EQ(about::text::AccvelTable(entries), expected) << count << " entries";
    }

    // Grid cells: the id as it stands, parameters careted and cut to 70, the two 8-wide fields.
    const QByteArray e = about::text::Entry("tvnknu", "ALICE BOB" + QByteArray(80, 'z'));
    EXPECT_EQ(about::text::AccvelCell(e, 1), QStringLiteral("tvnknu  "));
    // The nine characters of "ALICE BOB" and 61 of the z's fill the 70 columns. The remaining z's
    // run on through positions 81 to 88, which is why the next field reads as eight of them.
    EXPECT_EQ(about::text::AccvelCell(e, 2), QStringLiteral("ALICE^BOB") + QString(61, QLatin1Char('z')));
    EXPECT_EQ(about::text::AccvelCell(e, 3), QStringLiteral("zzzzzzzz"));
    // A column number past the last field gives an empty text.
    EXPECT_EQ(about::text::AccvelCell(e, 5), QString());
}

TEST_F(FrmAboutTest, VersionTextCopiedAndSavedAtomicallyOverAnExistingFile)
{
    // The clock stands still, so the date line in the window and the one in the copied text agree.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 3, 4), QTime(7, 5, 9)));
    Package("$version\r\n5.2\r\n$Package\r\nSuite\r\n$Patch History\r\nP1\r\nP2\r\n");
    auto& box = Box();
    box.ReloadForm();
    // The expected text is put together from the labels themselves; their exact wording is checked
    // in another test. Label 3 comes first with seven blanks before it, and the notices and the
    // title label are left out.
    QByteArray expected = "       " + Label(3).toLatin1() + "\r\n";
    for (int i : {4, 5, 6, 9, 10, 11, 13, 14})
        expected += Label(i).toLatin1() + "\r\n";
    // No entries are loaded here, so the Accvel part consists of the two rulers alone.
    expected += "\r\nVersion: 5.2\r\n\r\nPackage info: \r\nSuite\r\n\r\nPatch history: \r\nP1\r\nP2\r\n\r\nAccvel:\r\n"
                + about::text::TensRuler().toLatin1() + "\r\n" + about::text::UnitsRuler().toLatin1() + "\r\n";
    EXPECT_EQ(box.VersionText().toLatin1(), expected);

    const QString target = Path(QStringLiteral("chosen/VersionInfo.txt"));
    // The old content is there to show replacement: an append, or a write that kept the old tail,
    // would leave some of it behind and fail the comparison below.
    ASSERT_TRUE(WriteFile(target, "an older and much longer file that is replaced, not appended to"));
    QStringList opened;
    shell::SetFolderOpenerForTesting([&](const QString&, const QStringList& args) {
        opened += args;
        return true;
    });
    // Both answers must be waiting before the click, which runs through the clipboard copy, the
    // question and the file dialog in one go.
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    testsupport::FileDialogs().Answer(target);
    FindControl<QPushButton>(&box, QStringLiteral("cmdVersionCopy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(expected));
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Save Info to a File?"));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Save Version Info"));
    ASSERT_EQ(testsupport::FileDialogs().Shown().size(), 1u);
    EXPECT_EQ(testsupport::FileDialogs().Shown()[0].fileName, QStringLiteral("VersionInfo.txt"));
    EXPECT_FALSE(testsupport::FileDialogs().Shown()[0].confirmOverwrite);
    // The file holds one more line end than the clipboard text.
    EXPECT_EQ(ReadFile(target), expected + "\r\n");
    EXPECT_EQ(opened.size(), 1) << "the log folder, after a good write";

    // A write that fails says so and opens nothing; No stops after the clipboard.
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    // The second answer is for the failure message. The boxes add up: one from the good save, then
    // the question and the failure, which makes three.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    testsupport::FileDialogs().Answer(Path(QStringLiteral("missing/folder/v.txt")));
    FindControl<QPushButton>(&box, QStringLiteral("cmdVersionCopy"))->click();
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 3u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[2].prompt.startsWith(QStringLiteral("The version information could not")));
    EXPECT_EQ(opened.size(), 1);
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    FindControl<QPushButton>(&box, QStringLiteral("cmdVersionCopy"))->click();
    // The dialog opened for the good save and for the failed one; after No it does not open again,
    // so the count stays at two.
    EXPECT_EQ(testsupport::FileDialogs().Shown().size(), 2u);
    // Cancelling the dialog writes nothing and opens nothing.
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    // An empty name stands for a cancelled dialog.
    testsupport::FileDialogs().Answer(QString());
    FindControl<QPushButton>(&box, QStringLiteral("cmdVersionCopy"))->click();
    EXPECT_EQ(opened.size(), 1);
    // No queued answer is left over, so each expected box and dialog really opened.
    EXPECT_EQ(testsupport::MsgBoxes().Pending(), 0u);

    // A "\" is a letter of the chosen name: the file named is written, not one in a folder
    // "chosen" that the name seems to hold.
    const QString named = Path(QStringLiteral("chosen\\VersionInfo.txt"));
    // Gives the file inside the real "chosen" folder known content, so a save that took the
    // backslash for a folder separator would overwrite it and be noticed.
    ASSERT_TRUE(WriteFile(target, "theirs"));
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    testsupport::FileDialogs().Answer(named);
    FindControl<QPushButton>(&box, QStringLiteral("cmdVersionCopy"))->click();
    EXPECT_EQ(ReadFile(named), expected + "\r\n");
    EXPECT_EQ(ReadFile(target), "theirs");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(testsupport::MsgBoxes().Pending(), 0u);
}

// --- Tracing and trapping ---------------------------------------------------------


TEST_F(FrmAboutTest, EveryHandlerTracesItsNameAndArguments)
{
    // Runs the window's handlers with tracing on and compares the log with the expected entries,
    // each made of a source prefix, the procedure name and its arguments. Some handlers are
    // reached through their controls, others are called directly.
    about::frmAbout& box = Box();
    shell::SetFolderOpenerForTesting([](const QString&, const QStringList&) { return true; });
    // The reference gives access to the log's path, which the loop needs to delete and reread the
    // file.
    errortrap::State& trace = testsupport::TraceToPlainLog(Path(QStringLiteral("trace.log")));
    const QString f = QStringLiteral("frmAbout : ");
    // The version panel's handlers name the source file itself.
    const QString v = QStringLiteral("frmAbout.frm : ");
    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList bodies;
    };
    const std::vector<Case> cases{
        {"OK", [&] { box.cmdOK_Click(); }, {f + "Sub cmdOK_Click : ()"}},
        {"a resize",
         [&] {
             // The event goes straight to the window, new size first and old size second.
             // sendEvent handles it before returning, so the trace is complete when the case ends.
             QResizeEvent resized(box.size() + QSize(20, 20), box.size());
             QCoreApplication::sendEvent(&box, &resized);
         },
         {f + "Sub Form_Resize : ()"}},
        {"a double click on the window", [&] { box.Form_DblClick(); }, {f + "Sub Form_DblClick : ()"}},
        {"the clicks that open the web page",
         [&] {
             for (const char* name : {"Label1(8)", "lblabout(0)", "lblabout(1)", "Picture1", "picBigIcon"})
                 QTest::mouseClick(FindControl<QWidget>(&box, QString::fromLatin1(name)), Qt::LeftButton);
             DoubleClick(box.picBigIcon());
         },
         {f + "Sub Label1_Click : (Index=8)", f + "Sub lblabout_Click : (Index=0)", f + "Sub lblabout_Click : (Index=1)",
          f + "Sub Picture1_Click : ()", f + "Sub picBigIcon_Click : ()", f + "Sub picBigIcon_DblClick : ()"}},
        {"System Info",
         [&] {
             // The system-information click ends in a message box here, which needs an answer to
             // close.
             testsupport::MsgBoxes().Answer(shell::ResultOK);
             FindControl<QPushButton>(&box, QStringLiteral("cmdSysinfo"))->click();
         },
         {f + "Sub cmdSysinfo_Click : ()",
          f + "Function GetKeyValue : (KeyRoot=2147483650, KeyName=SOFTWARE\\Microsoft\\Shared Tools\\MSINFO, "
              "SubKeyRef=PATH, KeyVal=)"}},
        {"the activation",
         [&] { box.Form_Activate(); },
         {f + "Function GetRegistryValue : (hKey=2147483650, KeyName=SOFTWARE\\Microsoft\\.NETFramework\\policy\\v4.0, "
              "ValueName=30319, DefaultValue=<Optional>0)"}},
        {"the file versions",
         [&] {
             FindControl<QRadioButton>(&box, QStringLiteral("optVersion(4)"))->click();
             FindControl<controls::ZRVDataGrid>(&box, QStringLiteral("qdgFileInfo"))->SetupGrid(4, 1);
         },
         {v + "Sub optVersion_Click : (Index=4)", v + "Sub qdgFileInfo_FetchCellValue : (ColumnNumber=1)"}},
        {"the version copy, not saved",
         [&] {
             testsupport::MsgBoxes().Answer(shell::ResultNo);
             FindControl<QPushButton>(&box, QStringLiteral("cmdVersionCopy"))->click();
         },
         {v + "Sub cmdVersionCopy_Click : ()"}},
        {"the logging and load-test buttons",
         [&] {
             box.cmdQuick_Click(0);
             box.cmdDiag_Click(0);
         },
         {f + "Sub cmdQuick_Click : (Index=0)", f + "Sub cmdDiag_Click : (Index=0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a log file, so entries from an earlier handler cannot satisfy
        // its expectation.
        QFile::remove(trace.fsPlainLogFile);
        c.run();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), c.bodies);
    }

    // A column's set-up shows every argument as the grid passed it; the flag named Password
    // is hidden, as every argument of that name is.
    QFile::remove(trace.fsPlainLogFile);
    FindControl<controls::ZRVDataGrid>(&box, QStringLiteral("qdgFileInfo"))->SetupGrid(2, 0);
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {v + "Sub qdgFileInfo_FetchColumnSetup : (ColumnNumber=1, ColName=, ControlType=<FieldControlType>, "
             "ComboMaskList=, Alignment=<FieldControlAlign>, Password=<hidden>, DisplayOnly=False, AdtlColWidth=0, "
             "maxlen=0, IsVisible=True, IsDate=False, ZRVTagList=, ExtraParams=<ZRVCollection>)"});
}

// A printer failure in Print Screen opens the error dialog; its answer decides: retry prints
// (the printer back meanwhile), next and leave go on without a page, end ends the program.
// The window goes on after every answer but the end.
TEST_F(FrmAboutTest, AnErrorInAHandlerOpensTheErrorDialogAndEachAnswerActs)
{
    about::frmAbout& box = Box();
    struct Case {
        const char* what;
        int16_t answer;
        int printed;
        bool ended;
    };
    for (const Case& c : {Case{"retry", errortrap::ACTION_RETRY, 1, false},
                          Case{"next", errortrap::ACTION_NEXT, 0, false},
                          Case{"leave", errortrap::ACTION_NONE, 0, false},
                          Case{"end", errortrap::ACTION_END, 0, true}}) {
        SCOPED_TRACE(c.what);
        errortrap::ResetForTesting();
        // Stands in for the starter of outside programs, so that no answer to the error dialog
        // launches a real process.
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
        bool printerBack = false;
        int printed = 0;
        // The first service returns a small blank picture in place of a screen capture; the second
        // plays the printer, and it raises until printerBack is set.
        about::SetWindowServices({[](QWidget*) { return QPixmap(4, 4); },
                                  [&](const QPixmap&) {
                                      if (!printerBack)
                                          rt::Raise(482, QStringLiteral("OutputPicture"));
                                      // Counted after the possible raise, so a failed attempt adds
                                      // nothing. For retry the first attempt fails and the second
                                      // counts, which gives the expected 1.
                                      ++printed;
                                  },
                                  {},
                                  {}});
        QStringList reported;
        errortrap::SetErrorDialogHandler([&] {
            reported << errortrap::DavuZedi().fsErrorInfo[0].Procedure;
            // Only a retry repairs the printer. Were it still failing, the second attempt would
            // raise again and reopen the dialog with the same answer.
            printerBack = c.answer == errortrap::ACTION_RETRY;
            return c.answer;
        });
        bool ended = false;
        try {
            box.cmdPrint_Click();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(ended, c.ended);
        // One report per round, also for retry, because the repeated attempt succeeds and the
        // dialog stays closed.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("Sub cmdPrint_Click"))) << reported[0].toStdString();
        EXPECT_EQ(printed, c.printed);
        EXPECT_TRUE(box.IsLoaded());
        // The handler and the printer service refer to variables of this round, so both are taken
        // back before those go out of scope.
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        about::SetWindowServices({});
    }
}

}  // namespace
