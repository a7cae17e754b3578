/*
 * Tests message boxes and file dialogs, mostly without showing any: scripted handlers take answers
 * queued beforehand, return them in order and record each call for the checks that follow. Two
 * tests set an empty handler to get the real window, and drive it with timers that fire inside its
 * own event loop, since the call blocks until the window closes. The handler is shared by the
 * whole program, so these two put the scripted one back at their end.
 */
#include "TestSupport.h"

#include "platform/shell/MsgBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest-spi.h>

namespace {

TEST(MsgBox, FlagsSplitIntoButtonsIconAndDefault)
{
    struct Case {
        int flags;
        // The escape answer depends on the buttons alone: it is No for YesNo even when Yes is the
        // default, and Abort for AbortRetryIgnore.
        int buttons, icon, defaultAnswer, escapeAnswer;
    };
    const Case cases[] = {
        {shell::OKOnly, shell::OKOnly, 0, shell::ResultOK, shell::ResultOK},
        {shell::YesNo | shell::Question, shell::YesNo, shell::Question, shell::ResultYes, shell::ResultNo},
        {shell::YesNo | shell::DefaultButton2, shell::YesNo, 0, shell::ResultNo, shell::ResultNo},
        {shell::YesNoCancel | shell::Exclamation | shell::DefaultButton3, shell::YesNoCancel, shell::Exclamation,
         shell::ResultCancel, shell::ResultCancel},
        {shell::AbortRetryIgnore | shell::Critical, shell::AbortRetryIgnore, shell::Critical, shell::ResultAbort,
         shell::ResultAbort},
        {shell::RetryCancel | shell::Information, shell::RetryCancel, shell::Information, shell::ResultRetry,
         shell::ResultCancel},
        // A default button the box does not have falls back to its last one.
        {shell::OKCancel | shell::DefaultButton3, shell::OKCancel, 0, shell::ResultCancel, shell::ResultCancel},
    };
    for (const auto& c : cases) {
        // Describing the call opens no box, so both answers can be worked out from the flags
        // without a handler.
        const auto call = shell::DescribeMsgBox(QStringLiteral("p"), c.flags, {});
        EXPECT_EQ(call.buttons, c.buttons) << c.flags;
        EXPECT_EQ(call.icon, c.icon) << c.flags;
        EXPECT_EQ(shell::DefaultAnswer(call), c.defaultAnswer) << c.flags;
        EXPECT_EQ(shell::EscapeAnswer(call), c.escapeAnswer) << c.flags;
    }
}

TEST(MsgBox, ScriptedAnswersInOrderAndRecorded)
{
    // Answers are queued before the calls that use them, the first for the first box.
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Delete?"), shell::YesNo | shell::Question, QStringLiteral("Confirm")),
              shell::ResultNo);
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Done")), shell::ResultOK);
    const auto& shown = testsupport::MsgBoxes().Shown();
    // Stops the test here if the count is wrong, because the lines below index into the record.
    // The count holds only if no box of an earlier test is still in it.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Delete?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(shown[0].icon, shell::Question);
    EXPECT_EQ(shown[1].title, QStringLiteral("Skarnel")) << "title defaults to the application's";
}

TEST(MsgBox, UnscriptedBoxFailsTheTestInsteadOfBlocking)
{
    testing::TestPartResultArray failures;
    {
        // Catches the failure that the unscripted box reports, so that it does not fail this test.
        // The inner block ends the catching before the checks below; otherwise their own failures
        // would be swallowed too.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // A wrong answer here would be caught as a second failure, so the count of 1 below also
        // proves that the box returned Yes.
        EXPECT_EQ(shell::MsgBox(QStringLiteral("Surprise"), shell::YesNo), shell::ResultYes);
    }
    ASSERT_EQ(failures.size(), 1);
    // The prompt in the message tells which box had no scripted answer.
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Surprise"), std::string::npos);
}

TEST(MsgBox, ABoxWhoseWindowGoesWhileItWaitsAnswersItsEscape)
{
    // The real box, over a window that is deleted while the box waits for an answer.
    shell::SetMsgBoxHandler({});
    // Has no parent and is deleted by the timer below, so it must not be touched after the box
    // returns.
    auto* window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    // Without an active window the box would have nothing to lose, and the test would pass without
    // proving anything.
    ASSERT_EQ(QApplication::activeWindow(), window);
    // The timer cannot fire before an event loop runs, which first happens inside MsgBox, so the
    // window goes while the box is already waiting.
    QTimer::singleShot(0, window, [window] { delete window; });
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Lost"), shell::YesNo), shell::ResultNo);
    // Later tests would otherwise open a real box and wait for a user.
    testsupport::UseScriptedMsgBoxes();
}

TEST(FileDialogs, ScriptedPathsAndCancel)
{
    testsupport::FileDialogs().Answer(QStringLiteral("/tmp/out.txt"));
    // A null string scripts a cancelled dialog, which the caller sees as an empty path.
    testsupport::FileDialogs().Answer(QString());
    EXPECT_EQ(shell::GetSaveFileName(QStringLiteral("Save"), QStringLiteral("/tmp"), QStringLiteral("out.txt")),
              QStringLiteral("/tmp/out.txt"));
    EXPECT_TRUE(shell::BrowseForFolder(QStringLiteral("Folder")).isEmpty());
    const auto& shown = testsupport::FileDialogs().Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, shell::FileDialogKind::Save);
    EXPECT_EQ(shown[0].fileName, QStringLiteral("out.txt"));
    EXPECT_EQ(shown[1].kind, shell::FileDialogKind::Folder);
}

// The real save dialog starts in the suggested file's folder with the file chosen, also when
// the suggested name already holds the whole path; it asks about an existing file only when
// the caller wants it to.
TEST(FileDialogs, TheSaveDialogStartsAtTheSuggestedFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString pdfs = tmp.filePath(QStringLiteral("pdfs"));
    const QString other = tmp.filePath(QStringLiteral("other"));
    // Only the folders are created, not the files, so the dialog has to take the chosen name from
    // the suggestion and not from a file it finds.
    ASSERT_TRUE(QDir().mkpath(pdfs) && QDir().mkpath(other));
    const QString whole = pdfs + QStringLiteral("/AR100-004711.pdf");
    // The dialog falls back on the folder it showed last: each whole path comes after a
    // dialog in another folder.
    const struct {
        const char* what;
        QString folder, fileName;
        bool confirmOverwrite;
        // What the dialog should show. A path inside the file name wins over the folder: with the
        // folder "other" and a name under "pdfs", the dialog must open in "pdfs".
        QString directory, chosen;
    } cases[] = {
        {"a folder and a bare name", pdfs, QStringLiteral("AR100-004711.pdf"), true, pdfs, whole},
        {"another folder and a bare name", other, QStringLiteral("x.pdf"), true, other, other + QStringLiteral("/x.pdf")},
        {"another folder and a name holding the whole path", other, whole, false, pdfs, whole},
        {"in another folder again", other, QStringLiteral("x.pdf"), true, other, other + QStringLiteral("/x.pdf")},
        {"the file's folder and a name holding the whole path", pdfs + QLatin1Char('/'), whole, false, pdfs, whole},
        {"in another folder once more", other, QStringLiteral("x.pdf"), true, other, other + QStringLiteral("/x.pdf")},
        {"no folder and a name holding the whole path", QString(), whole, true, pdfs, whole},
    };
    shell::SetFileDialogHandler({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each row, so that values read from the previous dialog cannot satisfy the
        // checks if this one is never seen.
        QString directory, chosen;
        bool confirms = false;
        // Looks at the dialog once it is up, then cancels it.
        QDeadlineTimer deadline(10000);
        // Held in a std::function so that it can name itself and try again every 10 ms until the
        // dialog is up, for at most ten seconds. It captures by reference, which works because the
        // dialog call below returns only after the dialog has closed.
        std::function<void()> look = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (!deadline.hasExpired())
                    QTimer::singleShot(10, look);
                return;
            }
            directory = dialog->directory().absolutePath();
            // value(0) gives an empty string when nothing is selected, so a missing selection
            // shows up as a failed comparison and not as an access out of range.
            chosen = dialog->selectedFiles().value(0);
            // The Qt option is worded the other way round, so it is negated to compare with
            // confirmOverwrite.
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->reject();
        };
        // Queued before the call, because GetSaveFileName does not return until the dialog has
        // been cancelled.
        QTimer::singleShot(0, look);
        EXPECT_TRUE(shell::GetSaveFileName(QStringLiteral("Save"), c.folder, c.fileName, QString(), c.confirmOverwrite)
                        .isEmpty());
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(confirms, c.confirmOverwrite);
    }
    // Puts the scripted dialogs back, so that tests running after this one do not open a real one.
    shell::SetFileDialogHandler(
        [](const shell::FileDialogCall& call) { return testsupport::FileDialogs().Handle(call); });
}

}  // namespace
