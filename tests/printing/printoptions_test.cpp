// The job-files question through its seam: one window for the run, the standing answer
// shown at creation only, the line last chosen kept across a Cancel, Esc and the close box
// answering as Cancel.

#include "HostFilesTestSupport.h"

#include "platform/controls/ZRVListControls.h"
#include "printing/frmPrintOptions.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `act` on the window once it is shown; the act must hide it.
hostfiles::JobFilesAnswer Ask(std::function<void(printing::frmPrintOptions&)> act,
                              printing::frmPrintOptions** seen = nullptr)
{
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (controls::Form* form : controls::LoadedForms())
            if (auto* w = qobject_cast<printing::frmPrintOptions*>(form); w && w->isVisible()) {
                timer.stop();
                if (seen)
                    *seen = w;
                act(*w);
                return;
            }
    });
    timer.start();
    return hostfiles::State().seams.AskJobFiles(QStringLiteral("Job# J1  File# 7"));
}

TEST(JobFilesQuestion, OneWindowKeepsTheLastLineAndEscOrCloseCancel)
{
    hostfilestest::Harness h;
    int standing = 2;
    printing::InstallJobFilesQuestion([&] { return standing; });
    printing::frmPrintOptions* first = nullptr;
    // OK without a click: the standing answer.
    hostfiles::JobFilesAnswer a = Ask([](printing::frmPrintOptions& w) { w.cmdOK()->click(); }, &first);
    EXPECT_FALSE(a.cancelled);
    EXPECT_EQ(a.selection, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lblJob()->text(), QStringLiteral("Job# J1  File# 7"));

    // A line clicked, then Cancel: cancelled, and the next showing presents that line even
    // though the standing answer changed meanwhile (it is read at creation only).
    a = Ask([](printing::frmPrintOptions& w) {
        w.lstPrintSelection()->SetListIndex(5);
        w.cmdCancel()->click();
    });
    EXPECT_TRUE(a.cancelled);
    standing = 0;
    printing::frmPrintOptions* again = nullptr;
    a = Ask([](printing::frmPrintOptions& w) { QTest::keyClick(&w, Qt::Key_Escape); }, &again);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(a.cancelled);
    EXPECT_EQ(a.selection, 4);
    a = Ask([](printing::frmPrintOptions& w) { w.close(); });
    EXPECT_TRUE(a.cancelled);
    a = Ask([](printing::frmPrintOptions& w) { w.cmdOK()->click(); });
    EXPECT_FALSE(a.cancelled);
    EXPECT_EQ(a.selection, 4);
    EXPECT_TRUE(first->IsLoaded());

    // Only the program's closing ends it.
    util::Util().gbooClosing = true;
    first->Unload();
    EXPECT_FALSE(first->IsLoaded());
    util::Util().gbooClosing = false;
}

// The program's close unloads the window while it asks: nobody answered, so the command
// that asked goes no further.
TEST(JobFilesQuestion, TheProgramsCloseIsACancel)
{
    hostfilestest::Harness h;
    printing::InstallJobFilesQuestion([] { return 2; });
    const hostfiles::JobFilesAnswer a = Ask([](printing::frmPrintOptions& w) {
        util::Util().gbooClosing = true;
        w.Unload();
        util::Util().gbooClosing = false;
    });
    EXPECT_TRUE(a.cancelled);
}

}  // namespace
