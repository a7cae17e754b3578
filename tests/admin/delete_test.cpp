// The multiple-file delete window: its question, the answer that nothing is done, and Cancel.

#include "TestSupport.h"

#include "admin/frmDelete.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/shell/MsgBox.h"

#include <QDateEdit>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace {

// Takes the multiple-file delete window through three clicks: Delete with the question cancelled,
// Delete with the question accepted, and the window's own Cancel button. The answers are queued
// before a click because a box takes its answer while the click is still running. The list of
// shown boxes grows through the whole test, so its counts and positions build on one another.
TEST(DeleteMultipleFiles, AsksThenSaysItIsNotImplementedAndStaysOpen)
{
    testsupport::MsgBoxes().Reset();
    QWidget main;
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    // The owner gets an icon of its own, as the window's icon is checked below.
    main.setWindowIcon(QIcon(picture));
    QPointer<admin::frmDelete> w = new admin::frmDelete(&main);
    w->Load();
    EXPECT_EQ(w->Caption(), QStringLiteral("Delete Multiple Files"));
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_NE(testsupport::FindControl<QDateEdit>(w, QStringLiteral("ZRVDatePick1(0)")), nullptr);
    EXPECT_NE(testsupport::FindControl<QDateEdit>(w, QStringLiteral("ZRVDatePick1(1)")), nullptr);
    EXPECT_EQ(w->qcbOption(1)->Caption(), QStringLiteral("&Delete"));
    EXPECT_EQ(w->qcbOption(0)->Caption(), QStringLiteral("&Cancel"));

    // Cancel in the question: nothing further.
    testsupport::MsgBoxes().Answer(shell::ResultCancel);
    w->qcbOption(1)->click();
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    const shell::MsgBoxCall& question = testsupport::MsgBoxes().Shown()[0];
    EXPECT_EQ(question.prompt, QStringLiteral("Delete selected files?"));
    EXPECT_EQ(question.title, QStringLiteral("Delete Multiple Files"));
    EXPECT_EQ(question.buttons, int(shell::OKCancel));
    EXPECT_TRUE(w->IsLoaded());

    // OK: only the note, with the program's own title; the window stays.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    // The second answer is for the note that follows the question. With the box from the first
    // click that makes 1 + 2 = 3 boxes, and the note is at position 2.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    w->qcbOption(1)->click();
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 3u);
    const shell::MsgBoxCall& note = testsupport::MsgBoxes().Shown()[2];
    EXPECT_EQ(note.prompt, QStringLiteral("Not implemented yet"));
    EXPECT_EQ(note.buttons, int(shell::OKOnly));
    EXPECT_NE(note.title, QStringLiteral("Delete Multiple Files"));
    EXPECT_TRUE(w->IsLoaded());

    w->qcbOption(0)->click();
    EXPECT_FALSE(w->IsLoaded());
    EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 3u);
    testsupport::MsgBoxes().Reset();
}

}  // namespace
