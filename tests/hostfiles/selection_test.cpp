// Counting the chosen rows and widening a choice to its job, with the question window
// answered as a person would.

#include "BrowserTestSupport.h"
#include "HostFilesTestSupport.h"

#include "platform/controls/ZRVListControls.h"
#include "printing/frmPrintOptions.h"

#include <QPushButton>
#include <string>
#include <QTimer>

namespace hostfilestest {
namespace {

using browsertest::ListOf;
using browsertest::Report;

// Grid 0 with report files: job of each row, "R" ready and present on the host.
class SelectionTest : public ::testing::Test {
protected:
    // Row numbers start at 1, so the list opens with an empty entry in place 0. File numbers count
    // up from 101 in row order: jobs J1, J2 and J3 get files 101, 102 and 103. Filling the grid
    // again drops the old marks, which is why a test that loops over cases calls this at the start
    // of each one.
    void Rows(const std::vector<QByteArray>& jobs)
    {
        std::vector<hostlink::typPrintFileEntry> list{hostlink::typPrintFileEntry()};
        int n = 1;
        for (const QByteArray& job : jobs)
            list.push_back(Report({.file = QByteArray::number(100 + n++), .job = job}));
        hostlink::HostLink().gShownPrintFiles = list;
        h.w->Fill(0);
    }
    controls::ZRVDataGrid* G() { return h.w->grids(0); }
    void Choose(int row) { G()->SetCellText(row, 3, "Y"); }
    bool Chosen(int row) { return G()->CellText(row, 3) == "Y"; }
    // The question answered with `answers` in turn (-1 cancels), through the real window.
    void Answer(std::deque<int> answers)
    {
        answers_ = std::move(answers);
        // Handed over as a function, so each call of it reads the standing answer as it is then,
        // with what an earlier question left there.
        printing::InstallJobFilesQuestion([this] { return h.w->jobFileSelection; });
        // The timer is made once for a test and belongs to the root; later calls only swap the
        // answers it hands out.
        if (timer_)
            return;
        timer_ = new QTimer(&h.w->root);
        timer_->setInterval(5);
        // The count does not return until its question is answered, so the answer has to come from
        // the event loop: each tick looks for a visible question window, notes its job line and
        // presses a button. The timer must be running before the count starts.
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
            for (controls::Form* form : controls::LoadedForms()) {
                auto* q = qobject_cast<printing::frmPrintOptions*>(form);
                if (!q || !q->isVisible())
                    continue;
                asked << q->lblJob()->text();
                // Once the answers are used up the reply is 2, which ends the widening, so an
                // extra question cannot hang the test and shows in the length of asked instead.
                const int a = answers_.empty() ? 2 : answers_.front();
                if (!answers_.empty())
                    answers_.pop_front();
                if (a < 0) {
                    q->cmdCancel()->click();
                } else {
                    // List entries count from 1 and answers from 0: answer 0 picks entry 1, answer
                    // 5 picks entry 6.
                    q->lstPrintSelection()->SetListIndex(a + 1);
                    q->cmdOK()->click();
                }
            }
        });
        timer_->start();
    }

    Harness h;
    QStringList asked;
    std::deque<int> answers_;
    QTimer* timer_ = nullptr;
};

TEST_F(SelectionTest, EachAnswerWidensTheJobOrNotAsItSays)
{
    // In the case {4, 0} the 4 leaves J00001 with row 1 alone, the 0 given for J00002 adds row 5,
    // and rows 1, 4 and 5 make 3, with 0 left standing. A cancel does not become the standing
    // answer: {1, -1} ends with the 1 given before it.
    struct Case {
        const char* what;
        int32_t standing;
        std::deque<int> answers;
        int32_t count;
        std::vector<bool> chosen;  // rows 1..5 afterwards
        int questions;
        int32_t standingAfter;
    } cases[] = {
        // Rows: three files of one job, two of another; row 1 and row 4 chosen.
        {"0 widens every job, asked once", 2, {0}, 5, {true, true, true, true, true}, 1, 0},
        {"1 widens this job and asks again for the next", 2, {1, 1}, 5, {true, true, true, true, true}, 2, 1},
        {"2 ends the widening at once", 2, {2}, 2, {true, false, false, true, false}, 1, 2},
        {"3 goes on with the next file", 2, {3, 3}, 2, {true, false, false, true, false}, 2, 3},
        {"4 leaves the job and asks for the next", 2, {4, 0}, 3, {true, false, false, true, true}, 2, 0},
        {"5 never widens", 2, {5}, 2, {true, false, false, true, false}, 1, 5},
        {"a standing 0 widens without asking", 0, {}, 5, {true, true, true, true, true}, 0, 0},
        {"a standing 5 asks nothing", 5, {}, 2, {true, false, false, true, false}, 0, 5},
        {"cancel gives -1 and keeps the marks made", 2, {1, -1}, -1, {true, true, true, true, false}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows({"J00001", "J00001", "J00001", "J00002", "J00002"});
        Choose(1);
        Choose(4);
        asked.clear();
        h.w->jobFileSelection = c.standing;
        Answer(c.answers);
        // The call widens the marks as well as counting them, so the marks, the questions and the
        // standing answer can only be compared after it.
        EXPECT_EQ(hostfiles::TotalUserFilesSelected(), c.count);
        for (int r = 1; r <= 5; ++r)
            EXPECT_EQ(Chosen(r), c.chosen[size_t(r - 1)]) << "row " << r;
        EXPECT_EQ(asked.size(), c.questions);
        EXPECT_EQ(h.w->jobFileSelection, c.standingAfter);
        // A standing 0 or 5 asks nothing, and front() on an empty list is not allowed.
        if (!asked.isEmpty()) {
            EXPECT_EQ(asked.front(), "Job# J00001  File# 101");
        }
    }
}

// An error while the rows are counted: 4500 and 4501 stay quiet and the count so far is the
// answer; any other goes to the error window, whose "next" counts the rows as they stand
// and whose "leave" answers the count so far.
TEST_F(SelectionTest, AnErrorOfTheQuestionIsQuietOrGoesToTheErrorWindow)
{
    // The error comes while row 1 is being handled, before it is counted, so the count so far is
    // 0. With error 5 and "next" row 1 counts as it stands and gives 1; row 2 has no mark.
    struct Case {
        int32_t error;
        int16_t answer;
        int dialogs;
        int32_t count;
    } cases[] = {
        {4500, errortrap::ACTION_NEXT, 0, 0},
        {4501, errortrap::ACTION_NEXT, 0, 0},
        {5, errortrap::ACTION_NEXT, 1, 1},
        {5, errortrap::ACTION_NONE, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + " " + std::to_string(c.answer));
        errortrap::ResetForTesting();
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            return c.answer;
        });
        Rows({"J00001", "J00001"});
        Choose(1);
        // With 2 standing the question is asked; a standing 0 or 5 would skip it and the error
        // would never be raised.
        h.w->jobFileSelection = 2;
        const int32_t error = c.error;
        // The return type is written out because the body only raises and has no return to deduce
        // it from.
        hostfiles::State().seams.AskJobFiles = [error](const QString&) -> hostfiles::JobFilesAnswer {
            rt::Raise(error);
        };
        EXPECT_EQ(hostfiles::TotalUserFilesSelected(), c.count);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(errortrap::DavuZedi().fsDepth, 0);
    }
}

TEST_F(SelectionTest, OnlyReadyPresentRowsCountAndOtherTabsCountTheirOwnGrid)
{
    Rows({"J1", "J2", "J3"});
    // With 5 standing no question window opens, so the marks and the row states alone decide the
    // count.
    h.w->jobFileSelection = 5;
    Choose(1);
    Choose(2);
    Choose(3);
    G()->SetCellText(2, 4, "N");         // not ready
    G()->SetCellText(3, 17, "Missing");  // not on the host
    // Rows 2 and 3 keep their marks but drop out, which leaves row 1.
    EXPECT_EQ(hostfiles::TotalUserFilesSelected(), 1);
    // A mark written " y " counts like "Y".
    G()->SetCellText(2, 4, "Y");
    G()->SetCellText(2, 3, " y ");
    EXPECT_EQ(hostfiles::TotalUserFilesSelected(), 2);

    h.w->tab = 4;
    // Grid 0 still has marked rows here, but they do not count while another tab is current.
    EXPECT_EQ(hostfiles::TotalUserFilesSelected(), 0);
    h.w->tab = 1;
    hostlink::HostLink().gShownSpoolFiles =
        ListOf({browsertest::Listing({.state = "READY"}), browsertest::Listing({.state = "CREATE"})});
    controls::ZRVDataGrid& listings = h.w->Fill(1);
    listings.SetCellText(1, 3, "Y");
    listings.SetCellText(2, 3, "Y");
    // Both listings are marked; the READY one counts and the CREATE one does not.
    EXPECT_EQ(hostfiles::TotalUserFilesSelected(), 1);
    // The current row marked for printing when nothing was chosen.
    listings.SetCellText(1, 3, "N");
    // Row 2 still holds its mark, but that does not keep the current row from being marked below.
    listings.SetCurrentCell(1, 1);
    hostfiles::SetSelectedForPrintLine();
    EXPECT_EQ(listings.CellText(1, 3), "Y");
    EXPECT_EQ(listings.RowColor(1), 65280u);
}

TEST(PrintOptions, TheWindowShowsTheStandingAnswerAndCloseIsCancel)
{
    Harness h;
    printing::frmPrintOptions window(3);
    window.Load();
    ASSERT_EQ(window.lstPrintSelection()->ListCount(), 6);
    EXPECT_EQ(window.PrintSelection(), 3);
    EXPECT_EQ(window.lstPrintSelection()->List(1), "Select all print files for jobs - don't ask again");
    window.SetJob("Job# J1  File# 7");
    EXPECT_EQ(window.lblJob()->text(), "Job# J1  File# 7");
    window.cmdOK_Click();
    EXPECT_FALSE(window.UserCancelled());
    // The OK above left UserCancelled false, so the true below comes from the close box.
    window.Show();
    window.close();  // the close box
    EXPECT_TRUE(window.UserCancelled());
    // Closing hides the window without unloading it, so its result can still be read afterwards.
    EXPECT_TRUE(window.IsLoaded());
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace hostfilestest
