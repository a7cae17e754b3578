// The job-listing filters: the search text over the listing's fields and those of the
// first report file of its job, the six drop-lists, and what grid 1 shows afterwards.

#include "BrowserTestSupport.h"

#include "browser/Filters.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace {

using browsertest::BrowserTest;
using browsertest::Listing;
using browsertest::ListingFields;
using browsertest::ListOf;
using browsertest::Report;
using browsertest::ReportFields;
using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;

// The spool file ids of the shown listings, in order.
QStringList Ids(const std::vector<typSpoolFileEntry>& shown)
{
    QStringList ids;
    for (size_t k = 1; k < shown.size(); ++k)
        ids << QString::fromLatin1(shown[k].SpoolFileId().trimmed());
    return ids;
}

ListingFields L(const char* id, const char* job)
{
    ListingFields f;
    f.spoolId = id;
    f.job = job;
    return f;
}

class Filters : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ListingFields a = L("A", "J00001");
        a.desc = "$STDLIST";
        a.device = "LP";
        a.jobName = "PAYJOB";
        a.listDate = "01/31/25";
        ListingFields b = L("B", "J00002");
        b.desc = "OUTFILE";
        b.device = "LASER";
        b.jobName = "BILLJOB";
        b.listDate = "02/01/25";
        ListingFields c = L("C", "J00003");
        c.desc = "REPORTX";
        c.jobName = "PAYJOB";
        c.listDate = "02/01/25";
        c.owner = "Caf\xC9";
        ListingFields d = L("D", "J0004");
        d.desc = "OTHER";
        d.jobName = "DJOB";
        listings = ListOf({Listing(a), Listing(b), Listing(c), Listing(d)});

        ReportFields one;
        one.job = "J00001";
        one.program = "PAY01";
        one.programTitle = "Payroll";
        one.reportTitle = "Checks";
        one.user = "ALICE";
        ReportFields oneAgain = one;
        oneAgain.program = "PAY02";
        oneAgain.reportTitle = "Second register";
        ReportFields two;
        two.job = "J00002";
        two.program = "   ";
        two.programTitle = "Billing";
        two.reportTitle = "Invoices";
        ReportFields four;
        four.job = "J0004";  // stored "J0004 "
        four.program = "FOUR";
        reports = ListOf({Report(one), Report(oneAgain), Report(two), Report(four)});
    }

    QStringList Run(const browser::JobFilter& filter) { return Ids(browser::FilterJobListings(listings, reports, filter)); }

    std::vector<typSpoolFileEntry> listings;
    std::vector<typPrintFileEntry> reports;
};

TEST_F(Filters, SearchTextOverFieldsAndTheFirstReportOfTheJob)
{
    struct Case {
        const char* search;
        QStringList shown;
    };
    const Case cases[] = {
        {"", {"A", "B", "C", "D"}},
        {"   ", {"A", "B", "C", "D"}},
        {"stdlist", {"A"}},                 // case ignored
        {"  $STDList ", {"A"}},             // blanks around it too
        {"OUTFILE    LASER", {"B"}},        // across two fields and the blank between them
        {"checks", {"A"}},                  // the first report file of the job
        {"second register", {}},           // only the first report file counts
        {"PAY01 Payroll", {"A"}},           // report fields as stored, joined without a separator
        {"02/01/25Billing", {"B"}},         // a blank program adds nothing
        {"caf\xE9", {"C"}},                 // letters beyond ASCII change case too
        {"FOUR", {}},                       // "J0004" never joins "J0004 "
        {"02/01/25", {"B", "C"}},           // the job date as written
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        browser::JobFilter filter;
        filter.search = c.search;
        EXPECT_EQ(Run(filter), c.shown) << c.search;
    }
}

TEST_F(Filters, DropListFiltersTogether)
{
    struct Case {
        const char* what;
        browser::JobFilter filter;
        QStringList shown;
    };
    auto with = [](auto set) {
        browser::JobFilter f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"date", with([](auto& f) { f.jobDate = "02/01/25"; }), {"B", "C"}},
        {"jcl", with([](auto& f) { f.jclName = "PAYJOB"; }), {"A", "C"}},
        {"number", with([](auto& f) { f.jobNumber = "J00002"; }), {"B"}},
        {"jcl case", with([](auto& f) { f.jclName = "payjob"; }), {}},
        {"any joined program", with([](auto& f) { f.programName = "PAY02"; }), {"A"}},
        {"title", with([](auto& f) { f.jobTitle = "Billing"; }), {"B"}},
        {"comment", with([](auto& f) { f.reportComment = "Second register"; }), {"A"}},
        {"unjoined listings never pass a report filter", with([](auto& f) { f.programName = "FOUR"; }), {}},
        {"both", with([](auto& f) {
             f.jclName = "PAYJOB";
             f.jobDate = "02/01/25";
         }),
         {"C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.filter), c.shown) << c.what;

    // No shown report files: the report filters exclude everything, the search looks at
    // the listings alone.
    reports = ListOf<typPrintFileEntry>({});
    EXPECT_EQ(Run(with([](auto& f) { f.jobTitle = "Billing"; })), QStringList());
    EXPECT_EQ(Run(with([](auto& f) { f.search = "checks"; })), QStringList());
    EXPECT_EQ(Run(with([](auto& f) { f.search = "laser"; })), QStringList({"B"}));
}

// The tab's controls around grid 1.
class FilterTab : public Filters {
protected:
    void SetUp() override
    {
        Filters::SetUp();
        search = new controls::ZRVTextBox(&window.root);
        for (size_t i = 0; i < lists.size(); ++i) {
            lists[i] = new controls::ZRVDropList(&window.root);
            lists[i]->LoadList({QStringLiteral(" "), QStringLiteral("J00002"), QStringLiteral("02/01/25"),
                                QStringLiteral("PAYJOB"), QStringLiteral("PAY02")});
        }
        controls.grid = window.grids(1);
        controls.search = search;
        for (size_t i = 0; i < lists.size(); ++i)
            controls.lists[i] = lists[i];
        hostlink::HostLink().gShownPrintFiles = reports;
    }
    browsertest::FakeWindow window;
    controls::ZRVTextBox* search = nullptr;
    std::array<controls::ZRVDropList*, 6> lists{};
    browser::FilterControls controls;
};

TEST_F(FilterTab, TheGridShowsWhatPasses)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    controls::ZRVDataGrid& grid = *window.grids(1);
    grid.setVisible(true);

    // Nothing received: the grid hides and keeps its old size.
    browser::SetupFilterOutputFiles(controls);
    EXPECT_TRUE(grid.isHidden());
    EXPECT_EQ(grid.RowTotal(), 0);
    EXPECT_EQ(h.gShownSpoolFiles.size(), 1u);

    h.gSpoolFiles = listings;
    // The blank first item (or none) leaves a field unfiltered.
    lists[0]->SetListIndex(1);
    browser::SetupFilterOutputFiles(controls);
    EXPECT_FALSE(grid.isHidden());
    EXPECT_EQ(grid.RowTotal(), 5);
    EXPECT_EQ(grid.ColumnTotal(), 23);
    EXPECT_EQ(grid.WidthMode(), controls::ZRVDataGrid::kWidthModeKept);
    EXPECT_EQ(grid.CellValue(4, 4), QByteArray("D"));

    // Number "J00002" (list 0, item 2) and date "02/01/25" (list 1, item 3).
    lists[0]->SetListIndex(2);
    lists[1]->SetListIndex(3);
    browser::SetupFilterOutputFiles(controls);
    EXPECT_EQ(Ids(h.gShownSpoolFiles), QStringList({"B"}));
    EXPECT_EQ(grid.RowTotal(), 2);

    // None passing: shown, with no rows.
    search->SetText(QStringLiteral("zzz"));
    browser::SetupFilterOutputFiles(controls);
    EXPECT_FALSE(grid.isHidden());
    EXPECT_EQ(grid.RowTotal(), 1);
    EXPECT_EQ(h.gShownSpoolFiles.size(), 1u);
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(FilterTab, AMissingControlIsPassedOver)
{
    hostlink::HostLink().gSpoolFiles = listings;
    lists[2]->SetListIndex(4);  // JCL "PAYJOB"
    controls.search = nullptr;
    controls.lists[0] = nullptr;
    browser::SetupFilterOutputFiles(controls);
    EXPECT_EQ(Ids(hostlink::HostLink().gShownSpoolFiles), QStringList({"A", "C"}));
    EXPECT_EQ(window.grids(1)->RowTotal(), 3);
    EXPECT_EQ(errorDialogs, 0);
}

}  // namespace
