/*
 * Report and Listing turn a struct of defaults into a host record, so a test names just the fields
 * it cares about, and ListOf puts such records behind a placeholder. BrowserTest resets the shared
 * host-link, port, browser, util and error-trap state around each test and leads status lines and
 * error dialogs into its own members. FakeWindow connects its grids' events to the browser's
 * qdegItems handlers and passes itself to those that need a window. What the handlers then ask for
 * ends up in its counters, flags and messages, which the test reads. A test sizes a grid with Fill
 * before working with its cells.
 */
#pragma once
// What the browser tests share: records built field by field, fresh globals with the
// status lines and error dialogs caught, and a stand-in main window with real grids,
// menu items and toolbar buttons that records what the grid events ask of it.

#include "TestSupport.h"

#include "browser/BrowserState.h"
#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/GridEvents.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/ZRVDataGrid.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace browsertest {

// Two bytes, most significant first.
inline QByteArray Be16(int value)
{
    // The value is cut to 16 bits and made unsigned, so negative numbers keep their
    // two's-complement bytes: 12 gives 00 0C and -1 gives FF FF.
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(v >> 8);
    bytes[1] = static_cast<char>(v & 0xFF);
    return bytes;
}

inline QByteArray Be32(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    QByteArray bytes(4, '\0');
    // The shifts run 24, 16, 8, 0. The default line count 345 is 0x159 and so gives 00 00 01 59.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

// The page bounds and the line count are numbers because the record takes them as binary: Report
// packs begin and end into two bytes each and lines into four. A begin or end above 32767 does not
// keep its value as a signed 16-bit number.
struct ReportFields {
    QByteArray file = "101";
    QByteArray user = "JSMITH";
    QByteArray account = "ACCT";
    QByteArray group = "GRP";
    QByteArray job = "J00001";
    QByteArray program = "PROG01";
    QByteArray programTitle = "Monthly payroll";
    QByteArray reportTitle = "Check register";
    int begin = 1;
    int end = 12;
    int32_t lines = 345;
    QByteArray printed = "N";
    QByteArray ready = "F";
    QByteArray pdf = "N";
    QByteArray missing = "N";
    QByteArray date = "20250131";
    QByteArray time = "13:45:07";
};

// Called with no argument it gives the record of the defaults, a complete report of JSMITH.
inline hostlink::typPrintFileEntry Report(const ReportFields& f = {})
{
    hostlink::typPrintFileEntry r;
    r.SetFileNum(f.file);
    r.SetUser(f.user);
    r.SetAccount(f.account);
    r.SetGroup(f.group);
    r.SetJobNum(f.job);
    r.SetProgram(f.program);
    r.SetProgramTitle(f.programTitle);
    r.SetReportTitle(f.reportTitle);
    r.SetBeginNum(Be16(f.begin));
    r.SetEndNum(Be16(f.end));
    r.SetLineCount(Be32(f.lines));
    r.SetPrinted(f.printed);
    r.SetReady(f.ready);
    r.SetPdfFlag(f.pdf);
    r.SetPFileMissing(f.missing);
    r.SetFileDate(f.date);
    r.SetFileTime(f.time);
    return r;
}

// Unlike in ReportFields, the counts are text here too, so lines goes into the record as the
// digits 1234567. The day is held twice, in date as 20250131 and in listDate as 01/31/25, and a
// test that changes one must change the other itself.
struct ListingFields {
    QByteArray spoolId = "#O123";
    QByteArray job = "J00001";
    QByteArray desc = "$STDLIST";
    QByteArray priority = "8";
    QByteArray copies = "1";
    QByteArray device = "LP";
    QByteArray state = "READY";
    QByteArray extra56 = "";
    QByteArray owner = "JSMITH.ACCT";
    QByteArray lines = "1234567";
    QByteArray date = "20250131";
    QByteArray time = "13:45:07";
    QByteArray extra116 = "";
    QByteArray jobName = "PAYJOB";
    QByteArray records = "77";
    QByteArray pages = "3";
    QByteArray listDate = "01/31/25";
};

inline hostlink::typSpoolFileEntry Listing(const ListingFields& f = {})
{
    hostlink::typSpoolFileEntry s;
    s.SetSpoolFileId(f.spoolId);
    s.SetJobNumber(f.job);
    s.SetFileDesc(f.desc);
    s.SetPriority(f.priority);
    s.SetCopies(f.copies);
    s.SetDevice(f.device);
    s.SetState(f.state);
    s.SetExtra56(f.extra56);
    s.SetOwner(f.owner);
    s.SetLines(f.lines);
    s.SetSpoolDate(f.date);
    s.SetSpoolTime(f.time);
    s.SetExtra116(f.extra116);
    s.SetJobName(f.jobName);
    s.SetRecords(f.records);
    s.SetPages(f.pages);
    s.SetListDate(f.listDate);
    return s;
}

// A list with its placeholder at index 0.
template <class Record>
std::vector<Record> ListOf(std::initializer_list<Record> records)
{
    // One empty record comes first, so the given records stand from index 1 and their number is
    // the size less one. An empty argument still leaves the placeholder.
    std::vector<Record> list{Record()};
    list.insert(list.end(), records.begin(), records.end());
    return list;
}

// Fresh globals; status lines of every level collected; error dialogs counted (and
// answered "leave") instead of shown.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset must come first: it also takes away the host kind source, so run any later it
        // would undo the set-up below.
        Reset();
        // An MPE host, unless a test says otherwise.
        browser::SetHostKindSourceForTesting([] { return QByteArray("MPE"); });
        util::Util().intStatusDisplayLevel = 9;
        util::Util().intStatusLogLevel = -1;
        // The handler captures this and keeps what follows the first run of four blanks, so tests
        // compare the message without the part before it.
        util::SetStatusDisplay([this](const QString& line) {
            status << line.mid(line.indexOf(QLatin1String("    ")) + 4);
        });
        errortrap::SetErrorDialogHandler([this] {
            ++errorDialogs;
            return int16_t(0);
        });
    }
    void TearDown() override
    {
        // Both handlers hold a pointer to this fixture and must go before it does, or a later
        // status line would reach a destroyed object.
        util::SetStatusDisplay({});
        errortrap::SetErrorDialogHandler({});
        Reset();
    }
    // It runs at both ends of a test, so that a test neither inherits shared state nor leaves its
    // own behind.
    static void Reset()
    {
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        browser::ResetBrowserForTesting();
        browser::SetHostKindSourceForTesting({});
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
    }

    QStringList status;
    int errorDialogs = 0;
};

// The window as the grid events see it: four grids answering through the browser's
// column and cell handlers, the pop-up items 0 to 9, the Options items 0 to 25 and the
// main toolbar's buttons 1 to 35, each an action of its own.
class FakeWindow : public browser::MainWindowView {
public:
    FakeWindow()
    {
        root.resize(800, 600);
        // The grids and the actions below are children of root, so Qt deletes them with it and the
        // arrays of pointers own nothing.
        for (int i = 0; i <= 3; ++i)
            grids.Add(i, new controls::ZRVDataGrid(&root))->resize(700, 400);
        // ConnectIndexed puts the grid's index before the signal's own arguments. The column
        // set-up handler takes just the set-up, so the index is dropped here.
        grids.ConnectIndexed(&controls::ZRVDataGrid::FetchColumnSetup, &root,
                             [](int, controls::GridColumnSetup& setup) { browser::qdegItems_FetchColumnSetup(setup); });
        grids.ConnectIndexed(&controls::ZRVDataGrid::FetchCellValue, &root, [this](int index, int column) {
            browser::qdegItems_FetchCellValue(static_cast<int16_t>(index), column, *grids(index));
        });
        grids.ConnectIndexed(&controls::ZRVDataGrid::DisplayOnlyCellClicked, &root, [this](int index, int c, int r) {
            browser::qdegItems_DisplayOnlyCellClicked(*this, static_cast<int16_t>(index), c, r);
        });
        // The arguments arrive as r, c here but as c, r in the click and key events, so these
        // lambdas are not interchangeable. cancel is a reference, which lets the handler's refusal
        // get back to the grid.
        grids.ConnectIndexed(&controls::ZRVDataGrid::ValidateCell, &root,
                             [this](int index, int r, int c, const QString& value, bool& cancel) {
                                 browser::qdegItems_ValidateCell(*this, static_cast<int16_t>(index), r, c, value, cancel);
                             });
        grids.ConnectIndexed(&controls::ZRVDataGrid::KeyUp, &root, [this](int index, int key, int shift, int c, int r) {
            browser::qdegItems_KeyUp(*this, static_cast<int16_t>(index), static_cast<int16_t>(key),
                                     static_cast<int16_t>(shift), c, r);
        });
        grids.ConnectIndexed(&controls::ZRVDataGrid::ColumnWidthChanged, &root, [this](int index, int c, int n, int o) {
            browser::qdegItems_ColumnWidthChanged(*this, static_cast<int16_t>(index), c, n, o);
        });
        for (int i = 0; i <= 9; ++i)
            pop[i] = new QAction(QStringLiteral("pop %1").arg(i), &root);
        for (int i = 0; i <= 25; ++i)
            options[i] = new QAction(QStringLiteral("options %1").arg(i), &root);
        // Buttons count from 1, so the array has 36 places and place 0 stays null.
        for (int i = 1; i <= 35; ++i)
            buttons[i] = new QAction(QStringLiteral("button %1").arg(i), &root);
    }

    controls::ZRVDataGrid* Grid(int index) override { return grids(index); }
    int Tab() override { return tab; }
    int FileTypeOption() override { return fileType; }
    // A number outside the range gives null instead of reading past the array: 9 is the last item
    // and 10 gives null. The next two methods do the same with their own bounds.
    QAction* PopItem(int item) override { return item >= 0 && item <= 9 ? pop[item] : nullptr; }
    QAction* OptionsItem(int item) override { return item >= 0 && item <= 25 ? options[item] : nullptr; }
    QAction* MainButton(int button) override { return button >= 1 && button <= 35 ? buttons[button] : nullptr; }
    // The items' state is copied as it is when the menu would open, replacing the previous copy,
    // so later changes to the actions do not blur what the user would have seen.
    void PopUpMenu() override
    {
        ++popUps;
        shownItems.clear();
        for (QAction* item : pop)
            shownItems.push_back({item->isEnabled(), item->text()});
    }
    // A command missing from the map counts as allowed, so a test enters just the ones it forbids,
    // with false.
    bool Allowed(browser::BrowserCommand command) override
    {
        auto it = allowed.find(command);
        return it == allowed.end() || it->second;
    }
    void RetrievePrintFile() override
    {
        ++retrieved;
        // This flag sticks once set, so one retrieval during a delete is seen even if others
        // follow. The job-listing flag below is that of the latest call, read now because it is
        // shared state that may change before the test looks.
        retrievedWhileDeleting = retrievedWhileDeleting || deleting;
        jobListingAtRetrieve = hostlink::HostLink().gbooJobListingOfRow;
    }
    void DeletePrintFile() override
    {
        ++deleted;
        deleteFlagDuringDelete = deleting;
    }
    int32_t TotalUserFilesSelected() override { return totalSelected; }
    void SetStatusMess(const QString& text, int panel, int time) override
    {
        // One string holds all three arguments, so a single comparison covers them: text Done,
        // panel 1 and time 5 give Done|1|5.
        messages << QStringLiteral("%1|%2|%3").arg(text).arg(panel).arg(time);
    }
    // Returned by reference, so the browser sets the very flag that RetrievePrintFile and
    // DeletePrintFile look at.
    bool& DeleteInProgress() override { return deleting; }
    std::array<bool, 6>& GridColsChanged() override { return colsChanged; }

    // Sizes grid `index` as its list builder does; it then fetches its columns and texts.
    controls::ZRVDataGrid& Fill(int index, int rows)
    {
        // The column count comes from the browser's own table, so the grid matches what its
        // handlers expect. The index is not checked and must be 0 to 3.
        grids(index)->SetupGrid(browser::kGridColumnCount[index], rows);
        return *grids(index);
    }

    struct ShownItem {
        bool enabled;
        QString caption;
    };

    // Declared ahead of the control array and so destroyed after it: the array is gone before root
    // deletes the grids.
    QWidget root;
    controls::ControlArray<controls::ZRVDataGrid> grids{QStringLiteral("qdegItems")};
    std::array<QAction*, 10> pop{};
    std::array<QAction*, 26> options{};
    std::array<QAction*, 36> buttons{};
    int tab = 0;
    int fileType = 1;
    std::map<browser::BrowserCommand, bool> allowed;
    int32_t totalSelected = 0;
    bool deleting = false;
    std::array<bool, 6> colsChanged{};

    int popUps = 0;
    std::vector<ShownItem> shownItems;
    int retrieved = 0;
    bool retrievedWhileDeleting = false;
    bool jobListingAtRetrieve = false;
    int deleted = 0;
    bool deleteFlagDuringDelete = false;
    QStringList messages;
};

}  // namespace browsertest
