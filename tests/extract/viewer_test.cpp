// The download file viewer offscreen: the bytes shown and saved exactly, the save dialog
// and its remembered name, a failing save, a failing load, and closing.

#include "ExtractTestSupport.h"

#include "extract/view/frmViewDownloadFile.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "viewer/rtbView.h"

namespace {

using namespace extracttest;
using extract::frmViewDownloadFile;

// Drives the viewer window with scripted file dialogs and message boxes, and compares what it
// shows and saves byte for byte with its input. Window() fetches the shared form instance and
// remembers it, so that TearDown can unload it and the next test starts with a fresh window.
// TearDown also clears the write-failure hook, which would otherwise make saves in later tests
// fail. Answers must be queued before the click that opens the dialog.
class Viewer : public ExtractTest {
protected:
    void TearDown() override
    {
        rt::SetAtomicWriteFailureForTesting({});
        if (window_)
            window_->Unload();
        ExtractTest::TearDown();
    }
    frmViewDownloadFile& Window()
    {
        window_ = &controls::FormInstance<frmViewDownloadFile>();
        return *window_;
    }
    // A QPointer turns null when the window is destroyed, so TearDown does not touch a window that
    // a test has already closed and deleted.
    QPointer<frmViewDownloadFile> window_;
};

// The text has a NUL, two bytes above 0x7F, a CR without LF and a form feed, so a path that stops
// at the NUL, converts the encoding or evens out line ends changes the bytes and fails the
// comparison.
const QByteArray kText = Bytes("~!@#$%^& not scrambled\r\n\"1\",\"SMITH\"\r\nN\0\xE9\xFF\rX\r\n\f\r\n");

TEST_F(Viewer, ShowsAndSavesTheBytesAsWritten)
{
    const QString source = Path(QStringLiteral("download.zrv"));
    ASSERT_TRUE(WriteFile(source, kText));
    frmViewDownloadFile& w = Window();
    EXPECT_EQ(w.objectName(), "frmViewDownloadFile");
    w.LoadFile(source);
    w.SetFormCaption(source);
    EXPECT_EQ(w.Caption(), source);
    EXPECT_EQ(w.rtbViewReport()->Text(), kText);
    // While the window is loaded, asking for the form again gives the same object and not a second
    // window.
    EXPECT_EQ(&controls::FormInstance<frmViewDownloadFile>(), &w);
    ASSERT_TRUE(QFile::remove(source));  // the run releases its file: the window holds the only copy

    const QString saved = Path(QStringLiteral("kept"));
    testsupport::FileDialogs().Answer(saved);
    w.mnuSave_Click();
    EXPECT_EQ(ReadFile(saved), kText);
    ASSERT_EQ(testsupport::FileDialogs().Shown().size(), 1u);
    const shell::FileDialogCall& first = testsupport::FileDialogs().Shown()[0];
    EXPECT_EQ(first.kind, shell::FileDialogKind::Save);
    EXPECT_TRUE(first.confirmOverwrite);
    // Nothing has been saved yet, so no name is offered; the second dialog below must offer the
    // name chosen here.
    EXPECT_EQ(first.fileName, "");
    EXPECT_TRUE(first.filter.contains(QStringLiteral("*.txt")));

    // The toolbar's Save offers the name chosen last; a cancelled dialog writes nothing.
    ASSERT_TRUE(WriteFile(saved, "changed"));
    testsupport::FileDialogs().Answer(QString());
    w.tbrView_ButtonClick(1);
    ASSERT_EQ(testsupport::FileDialogs().Shown().size(), 2u);
    EXPECT_EQ(testsupport::FileDialogs().Shown()[1].fileName, saved);
    EXPECT_EQ(ReadFile(saved), "changed");
    testsupport::FileDialogs().Answer(saved);
    // The first toolbar save called the handler directly; this one goes through the button's
    // action and so also tests the connection between them.
    w.TbrButton(1)->trigger();
    EXPECT_EQ(ReadFile(saved), kText);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_F(Viewer, AFailingSaveIsToldAndKeepsTheOldFile)
{
    const QString source = Path(QStringLiteral("download.zrv"));
    ASSERT_TRUE(WriteFile(source, kText));
    frmViewDownloadFile& w = Window();
    w.LoadFile(source);
    const QString target = Path(QStringLiteral("kept.txt"));
    // An existing file is needed to show that a failed write leaves the old content whole, neither
    // emptied nor half replaced.
    ASSERT_TRUE(WriteFile(target, "OLD"));
    // The text returned by the hook stands for the system's error and has to turn up as the second
    // line of the message.
    rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    testsupport::FileDialogs().Answer(target);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    w.mnuSave_Click();
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, "Save");
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
              "The file could not be saved: " + target + "\r\nNo space left on device");
    EXPECT_EQ(ReadFile(target), "OLD");
    EXPECT_TRUE(w.IsLoaded()) << "Save never closes the window";
}

TEST_F(Viewer, AFailedLoadKeepsWhatWasShown)
{
    const QString source = Path(QStringLiteral("download.zrv"));
    ASSERT_TRUE(WriteFile(source, "first\r\n"));
    frmViewDownloadFile& w = Window();
    w.LoadFile(source);
    w.SetFormCaption(source);
    const QString missing = Path(QStringLiteral("gone.zrv"));
    // The error is caught by hand because its number, description and source are all checked;
    // reaching the line after the load means that nothing was thrown.
    try {
        w.LoadFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), rt::ClassError(639));
        EXPECT_EQ(e.Description(), "Unable to load file " + missing);
        EXPECT_EQ(e.Source(), "frmViewDownloadFile:LoadFile");
    }
    // The failed load must not clear the box or change the caption, and the window must still take
    // input afterwards.
    EXPECT_EQ(w.rtbViewReport()->Text(), "first\r\n");
    EXPECT_EQ(w.Caption(), source);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(Viewer, ControlsLayoutAndClosing)
{
    frmViewDownloadFile& w = Window();
    // The controls are looked up by object name, so renaming one in the form breaks this test even
    // if the window looks the same.
    for (const char* name : {"tbrView", "rtbViewReport", "mnuFile", "mnuOption", "mnuCancel", "mnuSave"})
        EXPECT_NE(w.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.TbrButton(1)->toolTip(), "Save [F9]");
    EXPECT_EQ(w.TbrButton(2)->toolTip(), "Cancel [F12]");
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("mnuSave"))->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("mnuCancel"))->shortcut(), QKeySequence(Qt::Key_F12));
    w.Show();
    w.resize(400, 300);
    // Measured with the window 300 high, as the height to be kept when the window shrinks to 20.
    const int height = w.rtbViewReport()->height();
    EXPECT_EQ(w.rtbViewReport()->width(), 400);
    // Lower than the toolbar: the box keeps its height and takes the width.
    w.resize(300, 20);
    EXPECT_EQ(w.rtbViewReport()->height(), height);
    EXPECT_EQ(w.rtbViewReport()->width(), 300);
    w.TbrButton(2)->trigger();
    EXPECT_FALSE(w.IsLoaded());
    // The closed window is forgotten here; Window() below stores the new one, which TearDown then
    // unloads.
    window_ = nullptr;
    // The next use makes the window anew.
    frmViewDownloadFile& again = Window();
    EXPECT_TRUE(again.IsLoaded());
}

}  // namespace
