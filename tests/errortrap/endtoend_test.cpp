/*
 * Takes one failing traced procedure through the real dialog, the written report and the launched
 * utility, then fails it again to reach the program's end. The answer is queued before the error
 * is raised, because the failing call blocks in the dialog until Continue is pressed.
 */
#include "ErrorTrapFixture.h"

#include "errortrap/TraceFrame.h"
#include "errortrap/frmDAVUZEDI.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace errortrap;

namespace {

using testsupport::ReadFile;

// Waits from the event loop for the error dialog, types what the user was doing and
// presses Continue.
void AnswerDialogWhenUp(const QString& userText, int rounds = 20000)
{
    // Captures by value, since the caller has returned by the time the timer fires.
    QTimer::singleShot(0, [userText, rounds] {
        auto* dialog = qobject_cast<frmDAVUZEDI*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (rounds > 0)
                AnswerDialogWhenUp(userText, rounds - 1);
            else
                ADD_FAILURE() << "the error dialog never came up";
            return;
        }
        if (auto* text = dialog->findChild<QTextEdit*>(QStringLiteral("Text1")))
            text->setPlainText(userText);
        else if (auto* plain = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Text1")))
            plain->setPlainText(userText);
        testsupport::FindControl<QPushButton>(dialog, QStringLiteral("nsCtrlContinue"))->click();
    });
}

using EndToEnd = ErrorTrapTest;

// A traced procedure fails: the dialog shows, Continue lets the program go on, the report
// exists and the net utility has taken it. A repeat of the same error ends the program.
TEST_F(EndToEnd, FailureDialogReportHandOffThenRepeatEnds)
{
    // An empty handler makes the trap show its real dialog.
    SetErrorDialogHandler({});
    // Runs the program for real and waits for it, so its log is complete when the test reads it.
    SetProgramStarterForTesting([](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
    });
    const QString password = QStringLiteral("s3cret-pw");
    // Called twice with the same number, procedure and line, which makes the second call a repeat.
    auto failing = [&] {
        TraceFrame frame("frmPassword", "Sub cmdOK_Click",
                         [&] { return TraceArgs().Value("strPassword", password).Text(); });
        frame.Do(140, [] { rt::Raise(9); });
    };

    AnswerDialogWhenUp(QStringLiteral("pressing OK"));
    // Ending the program throws ProcessEnded here, which would leave the test before wentOn is
    // set.
    bool wentOn = false;
    failing();
    wentOn = true;
    EXPECT_TRUE(wentOn);

    const State& s = DavuZedi();
    const QByteArray report = ReadFile(s.fsPlainLogFile);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_TRUE(report.contains("Subscript out of range"));
    EXPECT_TRUE(report.contains("pressing OK"));
    EXPECT_TRUE(report.contains("strPassword=<hidden>"));
    EXPECT_FALSE(report.contains(password.toLatin1())) << "secrets never reach the report";
    const QByteArray log = ReadFile(s.fsLogFolder + QStringLiteral("zrvnetutl.log"));
    EXPECT_TRUE(log.contains("cmd=vb6error;filefrom=" + s.fsPlainLogFile.toLocal8Bit()));
    EXPECT_FALSE(log.contains(password.toLatin1()));

    // The closing message box needs its answer before the repeat. No dialog answer is queued, as
    // none should appear.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_THROW(failing(), testsupport::ProcessEnded);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.contains(
        QStringLiteral("Duplicate or too many errors - program exiting")));
}

}  // namespace
