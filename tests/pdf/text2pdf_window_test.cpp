// The text-to-PDF window: its lists and stored settings, the names it proposes, the
// conversion's refusals and failures, its commands by menu, key and toolbar, the unattended
// creation and Print Screen.

#include "PdfCheck.h"
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkPorts.h"
#include "pdf/PdfShell.h"
#include "pdf/PdfWindows.h"
#include "pdf/frmText2PDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/printing/Printer.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"
#include "ui/Pictures.h"
#include "ui/Wait.h"
#include "util/Cipher.h"
#include "util/UtilState.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using pdf::frmText2PDF;
using testsupport::FindControl;
using testsupport::MsgBoxes;
using testsupport::UnloadAllForms;

// Every test starts from this section being empty: the fixture deletes it both before and after
// each test, and a test that wants stored settings writes them here before it first asks for the
// window.
const QString kPdfApp = "TVN";
const QString kPdfSection = "PDF";

// The fallback "(absent)" sets a key that was never written apart from one written with an empty
// text. The output folder needs this, since an empty stored folder and none at all lead to
// different proposals.
QString Stored(const char* key) { return registry::GetSetting(kPdfApp, kPdfSection, key, "(absent)"); }
void StoreSetting(const char* key, const QString& value) { registry::SaveSetting(kPdfApp, kPdfSection, key, value); }

// A person's choice in a drop list.
void Choose(controls::ZRVDropList* list, int item)
{
    // The signal comes from the combo box inside the list, so this reaches for the Qt child and
    // not the list's own interface. SetListIndex would count as the program's choice, which the
    // window treats differently.
    QComboBox* combo = list->findChild<QComboBox*>();
    // An ASSERT in a helper returns from the helper only. The calling test is marked failed but
    // runs on.
    ASSERT_NE(combo, nullptr);
    // List items count from 1 and the combo's rows from 0, so item 63 is announced as row 62.
    // Emitting the signal announces a choice without opening the list.
    emit combo->activated(item - 1);
}

// The error dialog as a person answers it: the answers in turn, then leave (0).
struct ErrorDialogs {
    // Takes over the error dialog for as long as this object lives. The reset comes first, so that
    // errors recorded by an earlier test are not taken for this one's, and the program starter is
    // replaced by one that does nothing, so no real program is launched.
    ErrorDialogs()
    {
        errortrap::ResetForTesting();
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
        errortrap::SetErrorDialogHandler([this] {
            // The first entry of the error information names the procedure that the dialog is
            // about. It is recorded before the hook and the answer, so the size of the list is
            // also the number of dialogs shown so far, counting this one.
            procedures << errortrap::DavuZedi().fsErrorInfo[0].Procedure;
            if (before)
                before(static_cast<int>(procedures.size()));
            // Without prepared answers each dialog gets 0, which is how the fixture's own instance
            // behaves.
            if (answers.empty())
                return int16_t(0);
            // The n-th dialog takes the n-th answer, and the last answer repeats when there are
            // more dialogs than answers. With two answers the third dialog takes index min(3, 2) -
            // 1 = 1. The list is not empty here and the count is at least 1, so the index stays in
            // range.
            return answers[std::min(static_cast<size_t>(procedures.size()), answers.size()) - 1];
        });
    }
    // The handler holds a pointer to this object, so it has to be removed before the object goes.
    // A second instance made inside a test also removes the handler when it ends and does not put
    // the fixture's back.
    ~ErrorDialogs()
    {
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        errortrap::ResetForTesting();
    }
    // A copy would clear the handler in its destructor while the original still counts on it, and
    // the handler would go on pointing at the original.
    ErrorDialogs(const ErrorDialogs&) = delete;
    ErrorDialogs& operator=(const ErrorDialogs&) = delete;
    std::vector<int16_t> answers;
    // Runs while the dialog is up, before its answer is returned. This lets a test mend the cause
    // of an error, so that a retry meets a changed file system.
    std::function<void(int shown)> before;
    QStringList procedures;
};


// Gives each test an empty folder, an empty settings section, a recorded printer and a recorded
// "open" request. The window itself is not made here: it is loaded by the first call of Window(),
// Control() or one of their shorthands, so a test can still store settings that the load will
// read.
class Text2PdfWindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the bodies can use the
        // folder without checking it again.
        ASSERT_TRUE(dir_.isValid());
        // Unloading has to come before the deletion below, because an unload writes the window's
        // settings. In the other order a window left from before would fill the section again.
        UnloadAllForms();
        registry::DeleteSetting(kPdfApp, kPdfSection);
        // The path is recorded and the comma expression then returns opens_ as it stands at the
        // time of the call, so a test can switch the outcome between two commands.
        pdf::SetOpenPathHandler([this](const QString& path) { return opened_ << path, opens_; });
        sink_ = std::make_shared<printing::RecordingSink>();
        printing::CurrentPrinter().SetSinkForTesting(sink_);
    }
    void TearDown() override
    {
        // The window goes first, while the handlers it may use are still in place, and its unload
        // writes the settings that the last line then deletes.
        UnloadAllForms();
        pdf::SetOpenPathHandler({});
        // The printer is shared by the whole program. Giving it a new sink keeps later printing
        // out of the one this test holds.
        printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::RecordingSink>());
        registry::DeleteSetting(kPdfApp, kPdfSection);
    }

    // Loads the window when none is loaded, and otherwise returns the loaded one. After an unload
    // the next call therefore gives a new window that has read the stored settings again, and a
    // reference kept from before must not be used.
    frmText2PDF& Window() { return controls::FormInstance<frmText2PDF>(); }
    template <class T = QWidget>
    T* Control(const char* name)
    {
        return FindControl<T>(&Window(), name);
    }
    // Box, List and Action go through Window(), so even a mere look at a control loads the window.
    // Settings a test wants restored must be stored before the first such call.
    controls::ZRVTextBox* Box(const char* name) { return Control<controls::ZRVTextBox>(name); }
    controls::ZRVDropList* List(const char* name) { return Control<controls::ZRVDropList>(name); }
    QAction* Action(const char* name) { return Window().findChild<QAction*>(name); }

    // A report text file in the test folder.
    QString Report(const char* name, int lines = 3)
    {
        QByteArray text;
        for (int i = 1; i <= lines; ++i)
            text += "Report line " + QByteArray::number(i) + "\r\n";
        const QString path = dir_.filePath(name);
        // EXPECT and not ASSERT, since ASSERT needs a function that returns nothing. The path is
        // returned even when the write went wrong.
        EXPECT_TRUE(pdftest::WriteFile(path, text));
        return path;
    }
    // The window's names set to an input and an output in the test folder.
    void Names(const QString& input, const QString& output)
    {
        Box("txtFilename")->SetText(input);
        Box("txtOutputFile")->SetText(output);
    }
    void ExpectValidPdf(const QString& path)
    {
        // The file is read by the tests' own checker first. Poppler's opinion is added only on a
        // machine that has it, so the check does not depend on its being installed.
        const pdftest::PdfFile file = pdftest::CheckPdfFile(path);
        EXPECT_TRUE(file.problems.isEmpty()) << pdftest::Problems(file);
        EXPECT_FALSE(file.pages.isEmpty()) << path.toStdString();
        if (pdftest::PopplerAvailable()) {
            EXPECT_TRUE(pdftest::PdfInfoAccepts(path));
        }
    }

    // Declared before the error dialogs, so it is destroyed after them. The folder and what the
    // test wrote in it are removed at that point, after TearDown has unloaded the window.
    QTemporaryDir dir_;
    // In place for the whole test, so an unexpected error is answered with 0 and does not wait for
    // a person.
    ErrorDialogs errors_;
    QStringList opened_;
    bool opens_ = true;  // whether a program opens what is handed to the desktop
    // Shared with the printer, which writes the finished documents into it while the test reads
    // them from here.
    std::shared_ptr<printing::RecordingSink> sink_;
};

// The main window's status line, as the PDF windows write to it.
struct StatusLine : hostlink::MainWindowPort {
    // Belongs to the test, which must keep the list alive until the port is reset. The port itself
    // is handed over to the host link and cannot be asked afterwards.
    QStringList* said = nullptr;
    void SetStatusMess(const QString& text, int, int) override { *said << text; }
};

// Nothing is stored here, so each value seen is the window's own default. The texts are compared
// to the last space, because the stored settings are matched against these same texts on the next
// load.
TEST_F(Text2PdfWindowTest, FirstUseShowsTheDefaultsAndTheListsHoldTheirExactTexts)
{
    frmText2PDF& w = Window();
    EXPECT_EQ(w.Caption(), "Create PDF" + QString(118, ' ') + "ZRV/VORDA");
    EXPECT_EQ(Box("txtAuthor")->Text(), frmText2PDF::CompanyLine());
    EXPECT_EQ(Box("txtCreator")->Text(), frmText2PDF::CompanyLine());
    EXPECT_EQ(w.Run().strProducer, frmText2PDF::CompanyLine());
    // The default of these boxes is a single space and not an empty text, and the unload test
    // finds that same space in the stored settings.
    for (const char* box : {"txtKeywords", "txtSubject", "txtTitle"})
        EXPECT_EQ(Box(box)->Text(), " ") << box;
    EXPECT_EQ(Box("txtFilename")->Text(), "");

    struct Expected {
        const char* list;
        int count;
        int selected;
        QString selectedText;
        std::vector<std::pair<int, QString>> items;
    };
    // This is the ordinal mark U+00BA, not the degree sign U+00B0. The two look alike, but a text
    // with the other one would match no item.
    const QString deg = QString(QChar(0xBA));
    // Items count from 1. A margin item n stands for (n - 1) * 0.05 inch, so item 25 is 1.20; a
    // font size item for 4 + (n - 1) * 0.25, so item 12 is 6.75; a spacing item for 0.2 + (n - 1)
    // * 0.001, so item 1013 is 1.212. Inserting an item would shift the ones after it and break
    // the selections by number in the other tests.
    const Expected lists[] = {
        {"qdlRotation", 360, 1, " 0 " + deg, {{91, " 90 " + deg}, {360, " 359 " + deg}}},
        {"qdlFont", 2, 1, "Courier", {{2, "Courier New"}}},
        {"qdlLeft", 66, 25, "1.20 inch - Default", {{1, "0.00 inch"}, {12, "0.55 inch"}, {66, "3.25 inch"}}},
        {"qdlTop", 66, 12, "0.55 inch - Default", {{25, "1.20 inch"}, {2, "0.05 inch"}}},
        {"qdlFontSize", 105, 12, "6.75", {{1, "4"}, {2, "4.25"}, {3, "4.5"}, {105, "30"}}},
        {"qdlVerticalSpacing", 4800, 1013, "1.212", {{1, ".2"}, {2, ".201"}, {11, ".21"}, {801, "1"}, {4800, "4.999"}}},
        {"qdlPageSize", 4, 1, "  11\" x  8.5\" - Landscape",
         {{2, " 8.5\" x   11\" - Portrait"}, {3, " 8.5\" x   14\" - Portrait"}, {4, "  14\" x   11\" - Landscape"}}},
        {"qdlLinesPerPage", 200, 66, "66", {{1, "1"}, {63, "63  - Default **"}, {200, "200"}}},
    };
    for (const Expected& e : lists) {
        SCOPED_TRACE(e.list);
        controls::ZRVDropList* list = List(e.list);
        EXPECT_EQ(list->ListCount(), e.count);
        EXPECT_EQ(list->ListIndex(), e.selected);
        EXPECT_EQ(list->Text(), e.selectedText);
        for (const auto& [item, text] : e.items)
            EXPECT_EQ(list->List(item), text) << item;
    }
    // Button numbers count from 1 as well: 1 creates and closes, 2 creates, 3 opens, 4 exits, 5
    // resets and 6 prints the screen.
    EXPECT_FALSE(w.TbrButton(3)->isEnabled()) << "Open PDF waits for a conversion";
    EXPECT_TRUE(w.TbrButton(1)->isEnabled());
    EXPECT_FALSE(w.tmrAutoCreatePDF()->Enabled());
    EXPECT_EQ(w.tmrAutoCreatePDF()->Interval(), 500);
}

// The attributes frame holds its controls from top to bottom, the lines per page beside the
// vertical spacing, and the information line at the bottom, all inside the frame.
TEST_F(Text2PdfWindowTest, TheAttributesStandTopToBottomInsideTheirFrame)
{
    frmText2PDF& w = Window();
    // A widget's place is settled only once its layout has run. Showing the window and activating
    // its layout does this at once, without turning the event loop.
    w.show();
    w.layout()->activate();
    auto* frame = Control<QWidget>("fraAttributes");
    ASSERT_NE(frame, nullptr);
    const char* column[] = {"txtAuthor", "txtCreator", "txtKeywords", "txtSubject", "txtTitle", "qdlFont",
                            "qdlFontSize", "qdlPageSize", "qdlVerticalSpacing", "qdlRotation", "qdlLeft", "qdlTop",
                            "lblInfo"};
    const QRect inside = frame->contentsRect();
    // A null rectangle marks that there is no control above yet, so the first one is tested
    // against the frame alone.
    QRect above;
    for (const char* name : column) {
        SCOPED_TRACE(name);
        QWidget* control = Control<QWidget>(name);
        ASSERT_NE(control, nullptr);
        // geometry() is relative to the parent. The comparison with the frame's contents holds
        // only for direct children, which is why the parent is checked first.
        EXPECT_EQ(control->parentWidget(), frame);
        const QRect r = control->geometry();
        EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        if (!above.isNull()) {
            // QRect::bottom() is the last row inside the rectangle. A control at top 10 with
            // height 20 has bottom 29, so the next may start at 30; right() below works the same
            // way.
            EXPECT_GE(r.top(), above.bottom() + 1) << "below the control before it";
        }
        above = r;
    }
    const QRect spacing = Control<QWidget>("qdlVerticalSpacing")->geometry();
    const QRect lines = Control<QWidget>("qdlLinesPerPage")->geometry();
    EXPECT_EQ(lines.top(), spacing.top());
    EXPECT_GE(lines.left(), spacing.right() + 1);
    EXPECT_TRUE(inside.contains(lines));
    EXPECT_TRUE(w.rect().contains(frame->geometry()));
    w.hide();
}

// Each case stores a few keys, loads a new window and looks at one control. A stored text that
// equals no item leaves the list at its default.
TEST_F(Text2PdfWindowTest, StoredSettingsAreRestoredByExactItemText)
{
    const QString deg = QString(QChar(0xBA));
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QString>> stored;
        // An empty name means that the case looks at the title box and not at a list.
        const char* list;
        QString selected;
    };
    // LinesPerPage2 holds three characters, so "63 " finds the item that begins with them. The
    // table goes up to 200 lines, so "300" finds none and 66 remains. For the computed case the
    // numbers fit (11 - 1) * 72 / (10 * 1.2) = 60, and a load shows the default 63 in place of
    // that lower count.
    const Case cases[] = {
        {"a rotation as the list writes it", {{"Rotation", " 90 " + deg}}, "qdlRotation", " 90 " + deg},
        {"a rotation without its mark matches nothing", {{"Rotation", "90"}}, "qdlRotation", " 0 " + deg},
        {"the font", {{"Font", "Courier New"}}, "qdlFont", "Courier New"},
        {"case counts", {{"Font", "courier new"}}, "qdlFont", "Courier"},
        {"a margin", {{"Left", "0.50 inch"}}, "qdlLeft", "0.50 inch"},
        {"the lines-per-page default item", {{"LinesPerPage2", "63 "}}, "qdlLinesPerPage", "63  - Default **"},
        {"a number of lines", {{"LinesPerPage2", "100"}}, "qdlLinesPerPage", "100"},
        {"lines no item has", {{"LinesPerPage2", "300"}}, "qdlLinesPerPage", "66"},
        // Portrait letter at 10 points and 1.2: 60 lines, below 63, and nothing stored.
        {"computed lines below 63",
         {{"PageSize", " 8.5\" x   11\" - Portrait"}, {"Fontsize", "10"}, {"VertSpace", "1.2"}},
         "qdlLinesPerPage",
         "63  - Default **"},
        {"the spacing stays as restored",
         {{"PageSize", " 8.5\" x   11\" - Portrait"}, {"Fontsize", "10"}, {"VertSpace", "1.2"}},
         "qdlVerticalSpacing",
         "1.2"},
        {"texts", {{"Title", "Quarterly (final)"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old window must go before the section is emptied, since its unload stores all its
        // settings and the case would then start from those.
        UnloadAllForms();
        registry::DeleteSetting(kPdfApp, kPdfSection);
        for (const auto& [key, value] : c.stored)
            StoreSetting(key, value);
        // This call is what loads the window, after the case's settings have been stored.
        if (*c.list) {
            EXPECT_EQ(List(c.list)->Text(), c.selected);
        } else {
            EXPECT_EQ(Box("txtTitle")->Text(), "Quarterly (final)");
        }
    }
}

// Leaves by the Exit command first and by the close box second, since both have to store the
// settings. The keys are read back directly, so the stored form is tested and not only the round
// trip.
TEST_F(Text2PdfWindowTest, EveryUnloadWritesAllFourteenKeys)
{
    frmText2PDF& w = Window();
    // Item 91 is " 90 " with the degree mark, as the list starts at 0 degrees.
    List("qdlRotation")->SetListIndex(91);
    List("qdlLinesPerPage")->SetListIndex(7);
    Box("txtTitle")->SetText("T");
    // Only the folder part of this name is expected in the settings, with its closing slash. The
    // folder need not exist for that.
    Box("txtOutputFile")->SetText("/some/where/report.pdf");
    w.mnuExit_Click();
    // A closed window is deleted later, by the event loop. Without this step the next call of
    // List() could still meet the old window.
    testsupport::SettleDeferredDeletes();

    const QString deg = QString(QChar(0xBA));
    // The lines per page are stored as three characters, "7  " for item 7, which is the form the
    // restore test feeds back. The other lists store the full text of the item.
    const std::pair<const char*, QString> expected[] = {
        {"OutputFolder", "/some/where/"}, {"Author", frmText2PDF::CompanyLine()},
        {"Creator", frmText2PDF::CompanyLine()}, {"Rotation", " 90 " + deg}, {"Font", "Courier"},
        {"Left", "1.20 inch - Default"}, {"Top", "0.55 inch - Default"}, {"Fontsize", "6.75"},
        {"VertSpace", "1.212"}, {"LinesPerPage2", "7  "}, {"PageSize", "  11\" x  8.5\" - Landscape"},
        {"Keywords", " "}, {"Subject", " "}, {"Title", "T"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Stored(key), value) << key;

    // The mark of degrees comes back whole, and an empty output stores an empty folder.
    EXPECT_EQ(List("qdlRotation")->ListIndex(), 91);
    Box("txtOutputFile")->SetText("");
    Window().close();  // the close box
    testsupport::SettleDeferredDeletes();
    EXPECT_FALSE(controls::IsFormLoaded("frmText2PDF"));
    // The empty text shows that the key was written: a key left out would read "(absent)".
    EXPECT_EQ(Stored("OutputFolder"), "");
}

// The proposed file name is in lower case while the folder keeps its case, so ABC.TXT in
// Data/PrintFiles proposes abc.pdf in that same folder.
TEST_F(Text2PdfWindowTest, ProposedNamesKeepThePathsCaseOnNativePaths)
{
    QDir(dir_.path()).mkpath("Data/PrintFiles");
    const QString input = dir_.filePath("Data/PrintFiles/ABC.TXT");
    ASSERT_TRUE(pdftest::WriteFile(input, "x\r\n"));
    const QString folder = dir_.filePath("Data/PrintFiles/");
    struct Case {
        const char* what;
        const char* stored;  // nullptr: nothing stored
        QString output;
    };
    // No stored folder and an empty one are two different things: the first proposes the input's
    // own folder, the second a bare file name without any folder.
    const Case cases[] = {
        {"no stored folder", nullptr, folder + "abc.pdf"},
        {"a stored folder", "/pdf/", "/pdf/abc.pdf"},
        {"an empty stored folder", "", "abc.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadAllForms();
        registry::DeleteSetting(kPdfApp, kPdfSection);
        if (c.stored)
            StoreSetting("OutputFolder", c.stored);
        Window().SetFileName(input);
        EXPECT_EQ(Box("txtFilename")->Text(), input);
        EXPECT_EQ(Box("txtOutputFile")->Text(), c.output);
        // The default output follows the input alone. A stored folder changes the proposal in the
        // box but not this value, which the default button and a conversion without an output
        // folder fall back on.
        EXPECT_EQ(Window().strDefaultOutputFile(), folder + "abc.pdf");
    }
    // A file that is not there changes nothing.
    UnloadAllForms();
    // The name is ignored as a whole when no such file exists, so neither the box nor the default
    // output is set.
    Window().SetFileName(dir_.filePath("missing.txt"));
    EXPECT_EQ(Box("txtFilename")->Text(), "");
    EXPECT_EQ(Window().strDefaultOutputFile(), "");

    struct Split {
        QString path, folder, file;
    };
    // A path without a slash has no folder part, and its file part is empty as well: "Jan.txt"
    // gives two empty texts. The folder part keeps its closing slash.
    for (const Split& p : {Split{"/Reports/Jan.txt", "/Reports/", "Jan.txt"}, Split{"Jan.txt", "", ""},
                          Split{"/Reports/", "/Reports/", ""}, Split{"/Jan.txt", "/", "Jan.txt"}}) {
        EXPECT_EQ(frmText2PDF::FolderPart(p.path), p.folder) << p.path.toStdString();
        EXPECT_EQ(frmText2PDF::FilePart(p.path), p.file) << p.path.toStdString();
    }
}

// The expected numbers fit (page height - 1) * 72 / (points * spacing), rounded to the nearest
// whole number. A choice of size, page or spacing computes the lines per page; a choice of lines
// searches for a spacing.
TEST_F(Text2PdfWindowTest, TheCoupledListsFollowTheUsersChoicesOnly)
{
    frmText2PDF& w = Window();
    (void)w;
    // Program selections start nothing.
    List("qdlFontSize")->SetListIndex(List("qdlFontSize")->Find("10"));
    // With size 10 and the default spacing and page, 66 would no longer be the computed count. It
    // stays because SetListIndex is no choice of the user.
    EXPECT_EQ(List("qdlLinesPerPage")->Text(), "66");

    // Letter portrait (height 11), 10 points, 1.2: 60 lines.
    List("qdlPageSize")->SetListIndex(2);
    List("qdlVerticalSpacing")->SetListIndex(List("qdlVerticalSpacing")->Find("1.2"));
    Choose(List("qdlFontSize"), List("qdlFontSize")->Find("10"));
    // (11 - 1) * 72 / (10 * 1.2) = 60. Unlike a load, a choice shows a count below 63 as it is.
    EXPECT_EQ(List("qdlLinesPerPage")->Text(), "60");
    EXPECT_EQ(List("qdlVerticalSpacing")->Text(), "1.2") << "one choice, one recomputation";

    // 63 lines: the first spacing that gives them, 1.134 (1.152 gives exactly 62.5, which is 62).
    Choose(List("qdlLinesPerPage"), 63);
    // 720 / (10 * 1.134) = 63.49, which rounds to 63, while 1.133 gives 63.55 and so 64. The
    // search runs upward from the smallest spacing and takes the first that fits.
    EXPECT_EQ(List("qdlVerticalSpacing")->Text(), "1.134");
    EXPECT_EQ(List("qdlLinesPerPage")->Text(), "63  - Default **");

    // Landscape (height 8.5) at 30 points: no spacing gives 200 lines.
    List("qdlPageSize")->SetListIndex(1);
    List("qdlFontSize")->SetListIndex(105);
    // The smallest spacing, 0.2, gives (8.5 - 1) * 72 / (30 * 0.2) = 90 lines, and larger ones
    // give fewer. As 200 is out of reach, the spacing keeps its earlier value.
    Choose(List("qdlLinesPerPage"), 200);
    EXPECT_EQ(List("qdlVerticalSpacing")->Text(), "1.134");

    // 4 points on 0.2 with height 11: 900 lines, no such item.
    List("qdlPageSize")->SetListIndex(2);
    List("qdlFontSize")->SetListIndex(1);
    List("qdlLinesPerPage")->SetListIndex(50);
    // (11 - 1) * 72 / (4 * 0.2) = 900, and the list ends at 200, so the earlier choice of 50
    // stays.
    Choose(List("qdlVerticalSpacing"), 1);
    EXPECT_EQ(List("qdlLinesPerPage")->Text(), "50");
    Choose(List("qdlPageSize"), 2);
    EXPECT_EQ(List("qdlLinesPerPage")->Text(), "50");
}

// Goes through the checks that come before a conversion, then through the two ways on: the default
// name and the overwrite question. The same window serves throughout, so each step sets both names
// anew.
TEST_F(Text2PdfWindowTest, EachRefusalOfConvertWithItsTextAndTitle)
{
    const QString input = Report("in.txt");
    const QString pdf = dir_.filePath("out.pdf");
    // The title that a box gets when the caller names none. Taking it from the same function keeps
    // the test free of the program's own title.
    const QString noTitle = shell::DescribeMsgBox(QString(), shell::OKOnly, QString()).title;
    struct Case {
        const char* what;
        QString input, output;
        QString prompt, title;
    };
    const Case cases[] = {
        {"no input", "", pdf, "Please specify file names.", noTitle},
        {"no output", input, "", "Please specify file names.", noTitle},
        {"an input without a folder", "in.txt", pdf, "Please enter a valid input folder.",
         "Create PDF - Missing/Bad input folder name"},
        {"an input folder that is not there", dir_.filePath("nowhere/in.txt"), pdf, "Please enter a valid input folder.",
         "Create PDF - Missing/Bad input folder name"},
        {"an input file that is not there", dir_.filePath("missing.txt"), pdf, "Please enter a valid input file.",
         "Create PDF - Missing/Bad input file name"},
        {"an output folder that is not there, without a default", input, dir_.filePath("nowhere/out.pdf"),
         "Please enter a valid output folder.", "Create PDF - Missing/Bad output folder name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoxes().Reset();
        // One answer for the one box expected. The count is asserted next, since the lines after
        // it read the first box.
        MsgBoxes().Answer(shell::ResultOK);
        Names(c.input, c.output);
        Window().mnuCreate_Click();
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(MsgBoxes().Shown()[0].prompt, c.prompt);
        EXPECT_EQ(MsgBoxes().Shown()[0].title, c.title);
        EXPECT_FALSE(QFile::exists(pdf));
        // A refused run leaves the short caption, without the padding and the text that the window
        // has after loading.
        EXPECT_EQ(Window().Caption(), "Create PDF");
    }
    // Without a folder the output takes the default name once, and the run goes on with it.
    MsgBoxes().Reset();
    Window().SetFileName(input);
    // A bare name has no folder that could be checked. The default output set by SetFileName,
    // in.pdf beside the input, takes its place, and the file is written there and not in the
    // current folder.
    Box("txtOutputFile")->SetText("out.pdf");
    Window().mnuCreate_Click();
    EXPECT_EQ(Box("txtOutputFile")->Text(), dir_.filePath("in.pdf"));
    ExpectValidPdf(dir_.filePath("in.pdf"));
    EXPECT_TRUE(MsgBoxes().Shown().empty());

    // An existing output and the answer No: untouched. Yes: replaced.
    ASSERT_TRUE(pdftest::WriteFile(pdf, "OLD"));
    Names(input, pdf);
    // The answer No ends the run before anything is written, which the unchanged "OLD" shows.
    MsgBoxes().Answer(shell::ResultNo);
    Window().mnuCreate_Click();
    EXPECT_EQ(MsgBoxes().Shown().back().prompt, "Output file exists.  Do you want to overwrite it?");
    EXPECT_EQ(MsgBoxes().Shown().back().title, "Create PDF - Overwrite output file");
    EXPECT_EQ(MsgBoxes().Shown().back().buttons, shell::YesNo);
    EXPECT_EQ(pdftest::ReadFile(pdf), "OLD");
    MsgBoxes().Answer(shell::ResultYes);
    Window().mnuCreate_Click();
    ExpectValidPdf(pdf);
    EXPECT_EQ(Control<QLabel>("lblInfo")->text(), "   *** File Created ***");
    EXPECT_EQ(Window().Caption(), "Create PDF   -    *** File Created ***");
    EXPECT_TRUE(Window().TbrButton(3)->isEnabled());

    // A "\" is a letter of the name: no file of that name exists, so no question, and the file
    // named is written; the one in a folder "Reports" stays.
    ASSERT_TRUE(testsupport::WriteFile(dir_.filePath("Reports/out.pdf"), "THEIRS"));
    // On this platform only "/" separates folders, so the file lies directly in the test folder
    // and its name is "Reports\out.pdf" with the backslash in it.
    const QString named = dir_.path() + "/Reports\\out.pdf";
    MsgBoxes().Reset();
    Names(input, named);
    Window().mnuCreate_Click();
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    ExpectValidPdf(named);
    EXPECT_EQ(pdftest::ReadFile(dir_.filePath("Reports/out.pdf")), "THEIRS");
}

// Ruling 17: an output that cannot be written, or an input that cannot be read, fails the
// run with its message; the old PDF stays and nothing is left open or behind.
TEST_F(Text2PdfWindowTest, AnOutputThatCannotBeWrittenKeepsTheOldPdf)
{
    // 4000 lines make a PDF larger than the limit of 40000 bytes set below, so the write is cut
    // off partway and does not fail at its start.
    const QString input = Report("big.txt", 4000);
    const QString pdf = dir_.filePath("out.pdf");
    ASSERT_TRUE(pdftest::WriteFile(pdf, "OLD PDF"));
    Names(input, pdf);
    // Answers are taken in the order they are queued, and the run shows its boxes in this order.
    // The failure is told twice: by the run itself with the reason, then by the window with the
    // file's name.
    MsgBoxes().Answer(shell::ResultYes);  // overwrite?
    MsgBoxes().Answer(shell::ResultOK);   // the run's error
    MsgBoxes().Answer(shell::ResultOK);   // "Error creating: "
    {
        // The limit holds for this block only. It has to be lifted before the second run below,
        // which writes the same file in full.
        pdftest::FileSizeLimit limit(40000);
        ASSERT_TRUE(limit.Ok());
        Window().mnuCreate_Click();
    }
    const auto& shown = MsgBoxes().Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[1].prompt.startsWith("An error occured during creatation of PDF file.  Number: "))
        << shown[1].prompt.toStdString();
    EXPECT_TRUE(shown[1].prompt.endsWith("  Is this PDF file already open in a viewer?"));
    EXPECT_TRUE(shown[1].prompt.contains("File too large")) << "why, not \"Unknown error\"";
    EXPECT_EQ(shown[2].prompt, "Error creating: " + pdf);
    EXPECT_EQ(shown[2].title, "Error creating PDF");
    EXPECT_EQ(shown[2].icon, shell::Information);
    EXPECT_EQ(pdftest::ReadFile(pdf), "OLD PDF");
    // Hidden files are listed too, so a temporary file left beside the output would show. The
    // folder holds the report and the old PDF and nothing else.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"big.txt", "out.pdf"}));
    EXPECT_NE(Control<QLabel>("lblInfo")->text(), "   *** File Created ***");
    EXPECT_TRUE(Window().TbrButton(1)->isEnabled()) << "the buttons come back";

    // The next run is not written into anything the failed one left.
    MsgBoxes().Answer(shell::ResultYes);
    // Only the overwrite question has an answer queued, as this run is expected to succeed.
    Window().mnuCreate_Click();
    ExpectValidPdf(pdf);
}

// An output named by a chain of links: the PDF goes to the file at the chain's end and no
// link is replaced.
TEST_F(Text2PdfWindowTest, AnOutputThroughAChainOfLinksWritesTheFileItNames)
{
    const QString input = Report("in.txt");
    const QString real = dir_.filePath("real/cur.pdf");
    const QString top = dir_.filePath("top.pdf");
    ASSERT_TRUE(testsupport::WriteFile(real, "OLD PDF"));
    // A relative target is resolved from the folder of the link, so top.pdf leads to mid.pdf
    // beside it and that one to real/cur.pdf.
    ASSERT_EQ(::symlink("mid.pdf", QFile::encodeName(top).constData()), 0);
    ASSERT_EQ(::symlink("real/cur.pdf", QFile::encodeName(dir_.filePath("mid.pdf")).constData()), 0);
    Names(input, top);
    MsgBoxes().Answer(shell::ResultYes);  // overwrite?
    Window().mnuCreate_Click();
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].title, "Create PDF - Overwrite output file");
    EXPECT_EQ(Control<QLabel>("lblInfo")->text(), "   *** File Created ***");
    ExpectValidPdf(real);
    // symLinkTarget gives the absolute path of the next step only. Both links are checked, as
    // replacing either by a plain file would break the chain though the PDF itself were right.
    EXPECT_EQ(QFile::symLinkTarget(top), dir_.filePath("mid.pdf"));
    EXPECT_EQ(QFile::symLinkTarget(dir_.filePath("mid.pdf")), real);
    // A temporary file would be looked for here too, in the folder of the real file and not in
    // that of the link.
    EXPECT_EQ(QDir(dir_.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"cur.pdf"});
}

// The run alone: an output in a folder that is not there, a file that cannot be put in
// place, an input that cannot be read.
TEST_F(Text2PdfWindowTest, TheRunReportsEveryFileFailure)
{
    // Raises the error at the first read, after the input was found to exist. This reaches the
    // read failure without depending on file permissions, which do not hold back a privileged
    // user.
    struct UnreadableRun : pdf::Text2PdfRun {
        qint64 ReadInput(char*, qint64) override { rt::Raise(57); }
    };
    const QString input = Report("in.txt");
    const QString blocked = dir_.filePath("blocked.pdf");
    // A folder with something in it stands where the PDF should go, so the finished file cannot
    // take that place.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    const QString old = dir_.filePath("old.pdf");
    ASSERT_TRUE(pdftest::WriteFile(old, "OLD"));
    struct Case {
        const char* what;
        bool unreadable;
        QString output;
        int number;
    };
    // The number is the one the message has to show. Both failures of the output give 75, and the
    // error raised by the reading run comes through unchanged as 57.
    for (const Case& c : {Case{"a missing folder", false, dir_.filePath("none/out.pdf"), 75},
                          Case{"a place taken by a folder", false, blocked, 75},
                          Case{"an unreadable input", true, old, 57}}) {
        SCOPED_TRACE(c.what);
        errortrap::ResetForTesting();  // each case an error of its own run
        MsgBoxes().Reset();
        MsgBoxes().Answer(shell::ResultOK);
        UnreadableRun unreadable;
        pdf::Text2PdfRun plain;
        pdf::Text2PdfRun& run = c.unreadable ? static_cast<pdf::Text2PdfRun&>(unreadable) : plain;
        // BuildPDF returns 1 for a failed run and shows the message itself. Called without the
        // window, there is just the one box and no "Error creating" after it.
        EXPECT_EQ(run.BuildPDF(input, c.output, "", "", "", "", "", "Courier", "10"), 1);
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_TRUE(MsgBoxes().Shown()[0].prompt.contains(QString("Number: %1 Desc:").arg(c.number)))
            << MsgBoxes().Shown()[0].prompt.toStdString();
    }
    EXPECT_EQ(pdftest::ReadFile(old), "OLD");
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // A missing input is said in its own words.
    MsgBoxes().Reset();
    MsgBoxes().Answer(shell::ResultOK);
    pdf::Text2PdfRun run;
    // This check precedes the reading and has its own message without an error number, but the
    // same result 1.
    EXPECT_EQ(run.BuildPDF(dir_.filePath("gone.txt"), old), 1);
    EXPECT_EQ(MsgBoxes().Shown().at(0).prompt, "File '" + dir_.filePath("gone.txt") + "' does not exist.");
}

// Runs each of the six commands by its three roads, eighteen passes in all. The window is used
// again from pass to pass, except after a command that closed it, so a check must not rely on an
// untouched window.
TEST_F(Text2PdfWindowTest, EachCommandByMenuKeyAndToolbar)
{
    rt::ScopedTestClock clock;  // Print Screen's second passes at once
    enum class Road { Menu, Key, Toolbar };
    struct Command {
        const char* what;
        const char* menu;
        QKeySequence key;
        int position;
        // May be empty for a command that needs no preparation; the loop tests for that before the
        // call.
        std::function<void(Text2PdfWindowTest&)> prepare;
        std::function<void(Text2PdfWindowTest&)> check;
    };
    const QString input = Report("in.txt");
    const QString pdf = dir_.filePath("out.pdf");
    // The PDF of an earlier pass is removed, or the overwrite question would come up and find no
    // answer queued. For Open PDF this also means that the name alone is handed on, without a new
    // conversion.
    auto freshNames = [input, pdf](Text2PdfWindowTest& t) {
        QFile::remove(pdf);
        t.Names(input, pdf);
    };
    const Command commands[] = {
        {"Create PDF and Close", "mnuCreateandClose", QKeySequence(Qt::Key_F3), 1, freshNames,
         [pdf](Text2PdfWindowTest& t) {
             t.ExpectValidPdf(pdf);
             EXPECT_FALSE(controls::IsFormLoaded("frmText2PDF"));
         }},
        {"Create PDF", "mnuCreate", QKeySequence(Qt::CTRL | Qt::Key_F1), 2, freshNames,
         [pdf](Text2PdfWindowTest& t) {
             t.ExpectValidPdf(pdf);
             EXPECT_TRUE(controls::IsFormLoaded("frmText2PDF"));
         }},
        {"Open PDF", "mnuOpen", QKeySequence(Qt::CTRL | Qt::Key_F2), 3, freshNames,
         [pdf](Text2PdfWindowTest& t) { EXPECT_EQ(t.opened_, QStringList{pdf}); }},
        {"Exit", "mnuExit", QKeySequence(Qt::Key_F12), 4, {},
         [](Text2PdfWindowTest&) { EXPECT_FALSE(controls::IsFormLoaded("frmText2PDF")); }},
        {"Reset to Defaults", "mnuReset", QKeySequence(Qt::CTRL | Qt::Key_D), 5,
         [input](Text2PdfWindowTest& t) {
             // Each value set here differs from its default, so the check can tell a reset from a
             // command that did nothing. The input name is the one thing that has to survive.
             t.Box("txtAuthor")->SetText("Someone");
             t.Box("txtTitle")->SetText("A title");
             t.List("qdlFont")->SetListIndex(2);
             t.List("qdlPageSize")->SetListIndex(3);
             t.List("qdlLinesPerPage")->SetListIndex(5);
             t.Window().Run().strProducer = "changed";
             t.Box("txtFilename")->SetText(input);
         },
         [input](Text2PdfWindowTest& t) {
             EXPECT_EQ(t.Box("txtAuthor")->Text(), frmText2PDF::CompanyLine());
             EXPECT_EQ(t.Box("txtTitle")->Text(), " ");
             EXPECT_EQ(t.List("qdlFont")->Text(), "Courier");
             EXPECT_EQ(t.List("qdlPageSize")->ListIndex(), 1);
             EXPECT_EQ(t.List("qdlLinesPerPage")->Text(), "66");
             EXPECT_EQ(t.Window().Run().strProducer, frmText2PDF::CompanyLine());
             EXPECT_EQ(t.Box("txtFilename")->Text(), input) << "names stay";
         }},
        {"Print Screen", "mnuPrintScreen", QKeySequence(Qt::Key_F11), 6, {},
         [](Text2PdfWindowTest& t) { EXPECT_EQ(t.sink_->Ended().size(), 1); }},
    };
    for (const Command& c : commands) {
        for (Road road : {Road::Menu, Road::Key, Road::Toolbar}) {
            SCOPED_TRACE(std::string(c.what) + (road == Road::Menu ? " by menu" : road == Road::Key ? " by key" : " by toolbar"));
            // A window is loaded afresh only after a command closed it.
            opened_.clear();
            // A new sink for each pass, so that Print Screen finds exactly one finished document
            // and not those of the roads before.
            sink_ = std::make_shared<printing::RecordingSink>();
            printing::CurrentPrinter().SetSinkForTesting(sink_);
            frmText2PDF& w = Window();
            w.show();
            QApplication::setActiveWindow(&w);
            // Keyboard shortcuts act in the active window only, so the key road would have no
            // effect without this wait.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            if (c.prepare)
                c.prepare(*this);
            QAction* menu = Action(c.menu);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->shortcut(), c.key);
            // The tool tip has to name the shortcut as this platform writes it, so menu, key and
            // button cannot drift apart.
            EXPECT_EQ(w.TbrButton(c.position)->toolTip().contains(c.key.toString(QKeySequence::NativeText)), true);
            switch (road) {
            case Road::Menu: menu->trigger(); break;
            case Road::Key: QTest::keySequence(&w, c.key); break;
            // Button 3 is off until a conversion has succeeded in this window, and trigger() on a
            // disabled action does nothing. It is therefore switched on first.
            case Road::Toolbar: w.TbrButton(c.position)->setEnabled(true), w.TbrButton(c.position)->trigger(); break;
            }
            // The two closing commands delete the window later. The checks ask whether it is still
            // loaded, so the deletion has to be done by then.
            testsupport::SettleDeferredDeletes();
            c.check(*this);
        }
    }
    // Enter presses the hidden default button: a conversion.
    UnloadAllForms();
    frmText2PDF& w = Window();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    freshNames(*this);
    QTest::keyClick(&w, Qt::Key_Return);
    ExpectValidPdf(pdf);
    // The toolbar ends at button 6. A number beyond it gives a null button, and a click with that
    // number is ignored.
    EXPECT_EQ(w.TbrButton(7), nullptr);
    w.tbrPDF_ButtonClick(7);  // nothing
}

// No program to open the PDF: the window's line and the main window's status line say
// where the file is. Without a desktop opener on the PATH nothing can be started at all.
TEST_F(Text2PdfWindowTest, OpenPdfWithoutAProgramSaysWhereTheFileIs)
{
    QStringList said;
    // The port keeps a pointer to the local list. Ownership of the port passes to the host link,
    // so the pointer is set before the move, and the ports are reset before the list goes.
    auto line = std::make_unique<StatusLine>();
    line->said = &said;
    hostlink::InstallMainWindow(std::move(line));
    const QString input = Report("in.txt");
    // A name as long as a report's title makes it.
    const QString pdf = dir_.filePath(QString(150, QLatin1Char('p')) + QStringLiteral(".pdf"));
    Names(input, pdf);
    Action("mnuCreate")->trigger();
    ExpectValidPdf(pdf);
    // From here the handler reports that no program opened the file. It still records the path, so
    // the request can be checked as well.
    opens_ = false;
    // However long the line, the attributes keep their places.
    QWidget* font = Control<QWidget>("qdlFont");
    Window().show();
    // The layout after the conversion has to settle first, or its own movement would be taken for
    // an effect of the long message.
    QCoreApplication::processEvents();
    const QRect before = font->geometry();
    Action("mnuOpen")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(font->geometry(), before);
    EXPECT_EQ(opened_, QStringList{pdf});
    EXPECT_EQ(Control<QLabel>("lblInfo")->text(), shell::NoProgramCouldOpen(pdf));
    // The path is wider than the line: its tip holds it whole, until the next conversion.
    EXPECT_EQ(Control<QLabel>("lblInfo")->toolTip(), shell::NoProgramCouldOpen(pdf));
    EXPECT_EQ(said, QStringList{shell::NoProgramCouldOpen(pdf)});
    EXPECT_TRUE(shell::NoProgramCouldOpen(pdf).endsWith(pdf));
    hostlink::ResetPortsForTesting();

    // Without the test's handler, OpenPath goes its real way and looks for the desktop's opener.
    pdf::SetOpenPathHandler({});
    const QByteArray path = qgetenv("PATH");
    // The named folder does not exist, so no program is found there. The EXPECT lets the test run
    // on even when it fails, so the old PATH is always put back.
    qputenv("PATH", dir_.filePath("no-programs").toLocal8Bit());
    EXPECT_FALSE(pdf::OpenPath(pdf)) << "no desktop opener to start";
    qputenv("PATH", path);
}

// Names picked in a dialog are taken as they are: the files need not exist, and unlike SetFileName
// the proposal keeps the case, Jan.txt giving Jan.pdf.
TEST_F(Text2PdfWindowTest, BrowsingForNames)
{
    testsupport::FileDialogs().Answer("/reports/Jan.txt");
    Window().cmdOpen_Click();
    EXPECT_EQ(Box("txtFilename")->Text(), "/reports/Jan.txt");
    EXPECT_EQ(Box("txtOutputFile")->Text(), "/reports/Jan.pdf");
    testsupport::FileDialogs().Answer("/reports/Jan.text");
    Window().cmdOpen_Click();
    // The expected names come from replacing the last three characters and not the extension:
    // "Jan.text" loses "ext" and becomes "Jan.t" + "pdf".
    EXPECT_EQ(Box("txtOutputFile")->Text(), "/reports/Jan.tpdf");
    const auto& open = testsupport::FileDialogs().Shown().back();
    EXPECT_EQ(open.title, "Select a file to create as a PDF");
    EXPECT_EQ(open.filter, "RTF Files (*.rtf);;Text files (*.txt);;All files (*)");

    // An empty answer stands for a cancelled dialog, here and for the save dialog below.
    testsupport::FileDialogs().Answer("");
    Window().cmdOpen_Click();
    EXPECT_EQ(Box("txtFilename")->Text(), "/reports/Jan.text") << "cancelled: nothing changes";

    testsupport::FileDialogs().Answer("/out/typed");
    Window().cmdSave_Click();
    EXPECT_EQ(Box("txtOutputFile")->Text(), "/out/typed.pdf") << "the default extension";
    const auto& save = testsupport::FileDialogs().Shown().back();
    EXPECT_EQ(save.kind, shell::FileDialogKind::Save);
    EXPECT_EQ(save.title, "Output name of PDF file");
    EXPECT_EQ(save.filter, "Portable Document Format files (*.pdf)");
    // An extension typed in capitals counts as given, so no second one is added.
    testsupport::FileDialogs().Answer("/out/named.PDF");
    Window().cmdSave_Click();
    EXPECT_EQ(Box("txtOutputFile")->Text(), "/out/named.PDF");
    testsupport::FileDialogs().Answer("");
    Window().cmdSave_Click();
    EXPECT_EQ(Box("txtOutputFile")->Text(), "/out/named.PDF");

    // The default button needs the default output that SetFileName sets, and that requires a file
    // that exists.
    Window().SetFileName(Report("r.txt"));
    Box("txtOutputFile")->SetText("elsewhere.pdf");
    Window().cmdDefault_Click();
    EXPECT_EQ(Box("txtOutputFile")->Text(), dir_.filePath("r.pdf"));
}

// Unattended, as the host link's "PDF" hand-off drives it with a scrambled local copy: shown
// modally with the preference on, the window makes one PDF of the plain text and closes.
TEST_F(Text2PdfWindowTest, UnattendedGivesOnePdfAndCloses)
{
    // The text begins with a form feed, as a report may. It must not give an empty first page: the
    // heading is expected as the first line of the only page.
    QByteArray text = "\fREPORT HEADING\r\n";
    for (int i = 1; i <= 40; ++i)
        text += "detail line " + QByteArray::number(i) + "\r\n";
    // Scrambles the text in place, so the variable afterwards holds just what is written to the
    // file and can be compared with it at the end.
    util::StringEncryptORDecryptSameVar(text, util::eEncrypt);
    ASSERT_TRUE(text.startsWith(util::kCipherMarker));
    const QString input = dir_.filePath("P0004711.TXT");
    ASSERT_TRUE(pdftest::WriteFile(input, text));
    const QString pdf = dir_.filePath("p0004711.pdf");
    // Puts the PDF windows behind the host link's port, so the call below takes the same road as
    // the program does.
    pdf::InstallPdfPort();
    QElapsedTimer took;
    took.start();
    // Returns only when the modal window has closed, which is why the results can be checked at
    // once. The timer inside the window starts the conversion.
    hostlink::Pdf().ConvertToPdf(input, 1);
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_FALSE(controls::IsFormLoaded("frmText2PDF"));
    ExpectValidPdf(pdf);
    const pdftest::PdfFile file = pdftest::CheckPdfFile(pdf);
    // One heading and 40 details make 41 lines, fewer than the 66 of a default page. With the
    // heading at index 0, detail line n stands at index n.
    ASSERT_EQ(file.pages.size(), 1);
    EXPECT_EQ(file.pages[0].value(0), "REPORT HEADING");
    EXPECT_EQ(file.pages[0].value(40), "detail line 40");
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_EQ(pdftest::ReadFile(input), text) << "the local copy stays scrambled";

    // Any other value leaves the timer off.
    frmText2PDF& w = Window();
    // Only the value 1 switches the timer on, so neither 2 nor 0 may be read as a plain yes.
    w.AutoCreatePDF(2);
    EXPECT_FALSE(w.tmrAutoCreatePDF()->Enabled());
    w.AutoCreatePDF(0);
    EXPECT_FALSE(w.tmrAutoCreatePDF()->Enabled());
    hostlink::ResetPortsForTesting();
}

// A tick while the window is hidden, converting or under a box starts nothing; the tick that
// starts a conversion stops the timer first.
TEST_F(Text2PdfWindowTest, ATickStartsAConversionOnlyWhenTheWindowIsShownAndIdle)
{
    const QString input = Report("tick.txt");
    const QString pdf = dir_.filePath("tick.pdf");
    frmText2PDF& w = Window();
    w.SetFileName(input);
    w.AutoCreatePDF(1);
    // The tick is called directly, so the test does not wait for the 500 ms interval. The timer
    // stays on after a tick that could do nothing, and a later one tries again.
    w.tmrAutoCreatePDF_Timer();
    EXPECT_FALSE(QFile::exists(pdf)) << "hidden";
    EXPECT_TRUE(w.tmrAutoCreatePDF()->Enabled());

    w.show();
    QDialog box;
    // Modal for the whole application, like a message box. An ordinary second window would not be
    // a reason to wait.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    w.tmrAutoCreatePDF_Timer();
    EXPECT_FALSE(QFile::exists(pdf)) << "a box is open";
    box.hide();

    // During the conversion's own turns of the event loop another tick starts nothing.
    bool timerWasOff = false;
    int ticksDuringRun = 0;
    QTimer poll;
    // The connection is tied to the window and ends with it. That matters because the conversion
    // closes the window while this function is still running.
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!w.Converting() || ticksDuringRun > 0)
            return;
        // Stopped before the tick is called, so that further turns of the event loop cannot enter
        // this function again.
        poll.stop();
        timerWasOff = !w.tmrAutoCreatePDF()->Enabled();
        ++ticksDuringRun;
        w.tmrAutoCreatePDF_Timer();
    });
    // An interval of 0 fires at each turn of the event loop, so the function gets its chance as
    // soon as the run lets events through.
    poll.start(0);
    // Becomes null when the window is deleted. After the tick below the plain reference may no
    // longer be used, so the last check goes by this pointer.
    QPointer<frmText2PDF> alive(&w);
    w.tmrAutoCreatePDF_Timer();
    poll.stop();
    EXPECT_TRUE(timerWasOff);
    EXPECT_EQ(ticksDuringRun, 1);
    ExpectValidPdf(pdf);
    testsupport::SettleDeferredDeletes();
    EXPECT_TRUE(alive.isNull()) << "the window closed once";
}

// One run at a time: inside a run's turns of the event loop the create commands, Enter,
// Exit, Reset and the close box do nothing.
TEST_F(Text2PdfWindowTest, CommandsDuringARunDoNothing)
{
    // Long enough for the run to turn the event loop at least once, which the count of calls
    // confirms at the end.
    const QString input = Report("long.txt", 2500);
    const QString pdf = dir_.filePath("long.pdf");
    frmText2PDF& w = Window();
    w.show();
    Names(input, pdf);
    Box("txtTitle")->SetText("kept");
    int calls = 0;
    bool stillLoaded = false;
    // At the first turn of the event loop that the run lets happen.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!w.Converting() || calls > 0)
            return;
        poll.stop();
        // The commands are called as functions, so what is tested is that they refuse by
        // themselves and not merely that their buttons are switched off.
        w.mnuCreate_Click();
        w.mnuCreateandClose_Click();
        w.cmdEnter_Click();
        w.mnuExit_Click();
        w.mnuReset_Click();
        w.tbrPDF_ButtonClick(4);
        w.close();
        // Taken while the run is still going, since a window closed too early might otherwise go
        // unnoticed until the run had ended.
        stillLoaded = controls::IsFormLoaded("frmText2PDF") && w.isVisible();
        ++calls;
    });
    poll.start(0);
    w.mnuCreate_Click();
    poll.stop();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stillLoaded);
    EXPECT_EQ(Box("txtTitle")->Text(), "kept") << "Reset did nothing";
    EXPECT_TRUE(controls::IsFormLoaded("frmText2PDF"));
    EXPECT_TRUE(MsgBoxes().Shown().empty()) << "no second run asked to overwrite";
    ExpectValidPdf(pdf);
    EXPECT_EQ(pdftest::CheckPdfFile(pdf).pages.first().value(0), "Report line 1");
}

// Once the program's close has begun no PDF is begun: a tick of the unattended creation
// starts nothing, and a conversion that meets the close stops with the old file as it was
// and nothing half written beside it.
TEST_F(Text2PdfWindowTest, TheProgramsCloseBeginsNoPdfAndStopsTheOneUnderWay)
{
    // As the program has it: boxes answer nothing once the close has begun.
    rt::SetClosingQuery([] { return util::Util().gbooClosing; });
    // Does its work on every way out of the test, a failed ASSERT included. Left set, the flag and
    // the query would keep boxes and conversions from working in later tests.
    struct Restore {
        ~Restore()
        {
            util::Util().gbooClosing = false;
            rt::SetClosingQuery(nullptr);
        }
    } restore;
    const QString input = Report("long.txt", 2500);
    const QString pdf = dir_.filePath("long.pdf");
    frmText2PDF& w = Window();
    w.SetFileName(input);
    ASSERT_EQ(Box("txtOutputFile")->Text(), pdf);
    w.AutoCreatePDF(1);
    w.show();
    // The flag is up for this one tick only. The window is shown and idle and its timer is on, so
    // nothing but the closing program can keep the conversion from starting.
    util::Util().gbooClosing = true;
    w.tmrAutoCreatePDF_Timer();
    util::Util().gbooClosing = false;
    EXPECT_FALSE(QFile::exists(pdf)) << "a tick after the close began";
    ASSERT_TRUE(w.IsLoaded());

    ASSERT_TRUE(pdftest::WriteFile(pdf, "the old PDF"));
    // Counts only turns during a conversion: the test for Converting() comes first and skips the
    // increment otherwise.
    int turns = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        // The run's second turn: the first lines are written.
        if (!w.Converting() || ++turns < 2)
            return;
        poll.stop();
        util::Util().gbooClosing = true;
    });
    poll.start(0);
    MsgBoxes().Answer(shell::ResultYes);  // overwrite the old PDF
    // The overwrite question comes before the close has begun and so still gets its answer. The
    // run then meets the raised flag and stops without a failure message.
    w.mnuCreate_Click();
    poll.stop();
    util::Util().gbooClosing = false;
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(pdftest::ReadFile(pdf), "the old PDF");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.pdf", "long.txt"}));
    EXPECT_EQ(MsgBoxes().Shown().size(), 1u) << "the overwrite question only";
}

// Checks the printed page through the recording sink: one document with one picture, placed at the
// top left corner and smaller than the page.
TEST_F(Text2PdfWindowTest, PrintScreenGivesOnePortraitPage)
{
    rt::ScopedTestClock clock;
    frmText2PDF& w = Window();
    w.show();
    // Set the other way beforehand, so that the upright page can only come from the command
    // itself. The printer is still upright afterwards, so the earlier setting is not put back.
    printing::CurrentPrinter().SetOrientation(printing::PageOrientation::Landscape);
    w.mnuPrintScreen_Click();
    ASSERT_EQ(sink_->Ended().size(), 1);
    const printing::RecordingSink::Document& page = sink_->Ended()[0];
    EXPECT_EQ(page.orientation, printing::PageOrientation::Portrait);
    ASSERT_EQ(page.pictures.size(), 1);
    const QRectF place = page.pictures[0].place;
    const printing::PageMetrics metrics = sink_->Page(printing::PageOrientation::Portrait);
    EXPECT_EQ(place.topLeft(), QPointF(0, 0));
    EXPECT_LT(place.width(), metrics.ScaleWidth);
    EXPECT_LT(place.height(), metrics.ScaleHeight - 1240);
    EXPECT_GT(place.width(), 0);
    EXPECT_TRUE(page.lines.join("").trimmed().isEmpty()) << "the picture alone, no heading";
    EXPECT_EQ(printing::CurrentPrinter().Orientation(), printing::PageOrientation::Portrait);
}

}  // namespace

// Every procedure of the window and of its writer traces its entry and exit with its
// arguments while a trace destination is on.
TEST_F(Text2PdfWindowTest, EveryProcedureTracesItsNameAndArguments)
{
    errortrap::ResetForTesting();
    // Switches the trace on and returns the live error state, whose log file name the loop below
    // uses.
    errortrap::State& trace = testsupport::TraceToPlainLog(dir_.filePath("trace.log"));
    const QString input = Report("in.txt");
    const QString pdf = dir_.filePath("in.pdf");
    const QString w = "frmText2PDF : ";
    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList bodies;
    };
    // The order matters, as the cases share one window: loading traces the load only while no
    // window exists, the default button needs the name set before it, and unloading has to be
    // last.
    const std::vector<Case> cases{
        {"loading",
         [&] { Window(); },
         {w + "Sub Form_Load : ()", w + "Sub InitializeIcons : ()",
          // The optional arguments show their declared defaults, whatever was passed.
          w + "Function PGGetIconFromStdRes : (varIconName=tools, booFormIcon=<Boolean = False>, lngType=<Long = 1>, "
              "booDisabled=<Boolean = False>, lngHeight=<Long = 16>, lngWidth=<Long = 16>)",
          w + "Function PGGetIconFromStdRes : (varIconName=printscreen, booFormIcon=<Boolean = False>, lngType=<Long = 1>, "
              "booDisabled=<Boolean = False>, lngHeight=<Long = 16>, lngWidth=<Long = 16>)",
          w + "Sub FillLinesPerPage : ()"}},
        {"the entry points",
         [&] {
             Window().AutoCreatePDF(0);
             Window().SetFileName(input);
         },
         {w + "Sub AutoCreatePDF : (booAutoCreatePDF=0)", w + "Sub SetFileName : (strFileName=" + input + ")",
          w + "Function FolderPart : (strPath=" + input + ")", w + "Function FilePart : (strPath=" + input + ")"}},
        {"the default output button", [&] { Window().cmdDefault_Click(); }, {w + "Sub cmdDefault_Click : ()"}},
        {"the coupled lists",
         [&] {
             Choose(List("qdlFontSize"), 13);
             Choose(List("qdlPageSize"), 2);
             Choose(List("qdlVerticalSpacing"), 1000);
             Choose(List("qdlLinesPerPage"), 60);
         },
         {w + "Sub qdlFontSize_ItemSelected : (ItemIndex=13, UserGenerated=True)",
          w + "Sub qdlPageSize_ItemSelected : (ItemIndex=2, UserGenerated=True)",
          w + "Sub qdlVerticalSpacing_ItemSelected : (ItemIndex=1000, UserGenerated=True)",
          w + "Sub qdlLinesPerPage_ItemSelected : (ItemIndex=60, UserGenerated=True)",
          w + "Sub FillVerticalSpacing : ()"}},
        {"the boxes taking the focus",
         [&] {
             // The focus event is sent straight to the line edit inside each box. This works
             // without an active window and in a fixed order, whatever holds the focus.
             for (const char* box : {"txtAuthor", "txtCreator", "txtSubject", "txtTitle", "txtKeywords", "txtFilename",
                                     "txtOutputFile"}) {
                 QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
                 QCoreApplication::sendEvent(Box(box)->findChild<QLineEdit*>(), &in);
             }
         },
         {w + "Sub txtAuthor_GotFocus : ()", w + "Sub txtCreator_GotFocus : ()", w + "Sub txtSubject_GotFocus : ()",
          w + "Sub txtTitle_GotFocus : ()", w + "Sub txtKeywords_GotFocus : ()", w + "Sub txtFilename_GotFocus : ()",
          w + "Sub txtOutputFile_GotFocus : ()"}},
        {"a conversion",
         [&] {
             // The case of the coupled lists has changed these selections. They are set back so
             // that the traced values are known: item 1 gives 11 by 8.5 inch, item 12 gives 6.75
             // points and item 1013 gives 1.212. The margins were not touched and show their
             // defaults.
             List("qdlPageSize")->SetListIndex(1);
             List("qdlFontSize")->SetListIndex(12);
             List("qdlVerticalSpacing")->SetListIndex(1013);
             Names(input, pdf);
             Window().mnuCreate_Click();
         },
         {w + "Sub CalculatePageVariables : (FontName=Courier, FontSize=6.75, Rotation=0, pwidth=11, pheight=8.5, "
              "dblVerticalSpacing=1.212, dblLeftMargin=1.2, dblTopMargin=0.55)",
          w + "Sub WriteStart : ()", w + "Sub WriteHead : ()", w + "Function StartPage : ()",
          w + "Function endpage : (streamstart=*", w + "Sub EndPDF : ()"}},
        {"unloading", [&] { Window().Unload(controls::FormCode); }, {w + "Sub Form_Unload : (Cancel=0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed before each case, so what is read afterwards was written by this case
        // alone.
        QFile::remove(trace.fsPlainLogFile);
        c.run();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), c.bodies);
    }
    ExpectValidPdf(pdf);
    errortrap::ResetForTesting();
}

// An error of the writer reaches the error dialog first; its answer decides: retry (the
// cause mended meanwhile) makes the PDF, next and leave end the run with its own failure
// message, end ends the program. The window goes on after every answer but the end.
TEST_F(Text2PdfWindowTest, AWriterErrorOpensTheErrorDialogAndEachAnswerActs)
{
    const QString input = Report("in.txt");
    struct Case {
        const char* what;
        int16_t answer;
        bool made;
        bool ended;
    };
    for (const Case& c : {Case{"retry", errortrap::ACTION_RETRY, true, false},
                          Case{"next", errortrap::ACTION_NEXT, false, false},
                          Case{"leave", errortrap::ACTION_NONE, false, false},
                          Case{"end", errortrap::ACTION_END, false, true}}) {
        SCOPED_TRACE(c.what);
        UnloadAllForms();
        // Replaces the fixture's dialog handler for this pass and removes it at the end of the
        // pass. The next pass installs its own.
        ErrorDialogs dialogs;
        // A folder holds the output's place: the document's one write, at its end, fails.
        const QString pdf = dir_.filePath(QString("out-") + c.what + ".pdf");
        ASSERT_TRUE(QDir().mkpath(pdf + "/inside"));
        dialogs.answers = {c.answer};
        // Only the retry needs its cause removed, and it has to happen while the dialog is up:
        // earlier there would be no error, and later the second attempt would fail like the first.
        dialogs.before = [&](int) {
            if (c.answer == errortrap::ACTION_RETRY)
                QDir(pdf).removeRecursively();
        };
        Names(input, pdf);
        // Only "next" and "leave" go on to the two failure messages. A retry that succeeds shows
        // none, and the end of the program leaves before them.
        if (!c.made && !c.ended) {
            MsgBoxes().Answer(shell::ResultOK);  // the run's failure
            MsgBoxes().Answer(shell::ResultOK);  // "Error creating: "
        }
        bool ended = false;
        // In the tests the end of the program arrives as an exception, so it can be caught here
        // and the process lives on.
        try {
            Window().mnuCreate_Click();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
            // The exception leaves the run midway, so the wait pointer is put back here for the
            // passes and tests that follow.
            controls::SetScreenMousePointer(controls::MousePointer::Default);
        }
        EXPECT_EQ(ended, c.ended);
        // One dialog for the retry as well, since its second attempt succeeds. The count is
        // asserted because the next line reads the first entry.
        ASSERT_EQ(dialogs.procedures.size(), 1) << "one dialog, before any message";
        EXPECT_TRUE(dialogs.procedures[0].contains("EndPDF")) << dialogs.procedures[0].toStdString();
        // False for the folder that still stands in the output's place, so this tells a written
        // PDF from the obstacle of the same name.
        EXPECT_EQ(QFileInfo(pdf).isFile(), c.made);
        if (c.made) {
            ExpectValidPdf(pdf);
            EXPECT_EQ(Control<QLabel>("lblInfo")->text(), "   *** File Created ***");
        }
        if (!c.made && !c.ended) {
            ASSERT_EQ(MsgBoxes().Shown().size(), 2u);
            EXPECT_TRUE(MsgBoxes().Shown()[0].prompt.startsWith("An error occured during creatation of PDF file."));
            EXPECT_EQ(MsgBoxes().Shown()[1].prompt, "Error creating: " + pdf);
        }
        if (!c.ended) {
            EXPECT_TRUE(Window().IsLoaded());
            EXPECT_TRUE(Window().TbrButton(2)->isEnabled()) << "the window goes on";
        }
        MsgBoxes().Reset();
    }
}

// A toolbar picture that cannot be had is none, and no error dialog: the picture fetch
// ignores its errors. A window-icon failure in the order of the steps still lets the window
// load.
TEST_F(Text2PdfWindowTest, APictureThatCannotBeHadOpensNoDialog)
{
    UnloadAllForms();
    ErrorDialogs dialogs;
    // Raises an error for the one picture called "tools" and lets the others through, so the load
    // meets a failure in the middle of its icons.
    ui::SetPictureObserverForTesting([](const ui::PictureCall& call) {
        if (call.name == "tools")
            rt::Raise(481);
    });
    Window();
    // Removed as soon as the window is loaded, or later loads would go on failing for that
    // picture.
    ui::SetPictureObserverForTesting({});
    EXPECT_TRUE(dialogs.procedures.isEmpty());
    EXPECT_TRUE(Window().IsLoaded());
    // The lines per page are filled after the icons, as the trace test shows, so a right value
    // here means that the load was not cut short at the missing picture.
    EXPECT_EQ(List("qdlLinesPerPage")->Text(), "66") << "the load went on to its end";
}
