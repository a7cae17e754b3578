#include "TestSupport.h"

#include "platform/shell/MsgBox.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest-spi.h>

namespace {

TEST(MsgBox, FlagsSplitIntoButtonsIconAndDefault)
{
    struct Case {
        int flags;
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
        const auto call = shell::DescribeMsgBox(QStringLiteral("p"), c.flags, {});
        EXPECT_EQ(call.buttons, c.buttons) << c.flags;
        EXPECT_EQ(call.icon, c.icon) << c.flags;
        EXPECT_EQ(shell::DefaultAnswer(call), c.defaultAnswer) << c.flags;
        EXPECT_EQ(shell::EscapeAnswer(call), c.escapeAnswer) << c.flags;
    }
}

TEST(MsgBox, ScriptedAnswersInOrderAndRecorded)
{
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Delete?"), shell::YesNo | shell::Question, QStringLiteral("Confirm")),
              shell::ResultNo);
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Done")), shell::ResultOK);
    const auto& shown = testsupport::MsgBoxes().Shown();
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
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EXPECT_EQ(shell::MsgBox(QStringLiteral("Surprise"), shell::YesNo), shell::ResultYes);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Surprise"), std::string::npos);
}

TEST(MsgBox, ABoxWhoseWindowGoesWhileItWaitsAnswersItsEscape)
{
    // The real box, over a window that is deleted while the box waits for an answer.
    shell::SetMsgBoxHandler({});
    auto* window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    QTimer::singleShot(0, window, [window] { delete window; });
    EXPECT_EQ(shell::MsgBox(QStringLiteral("Lost"), shell::YesNo), shell::ResultNo);
    testsupport::UseScriptedMsgBoxes();
}

TEST(FileDialogs, ScriptedPathsAndCancel)
{
    testsupport::FileDialogs().Answer(QStringLiteral("/tmp/out.txt"));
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

}  // namespace
