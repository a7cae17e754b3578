/*
 * Turns a mouse-up on the tree into the list of report files shown for the chosen node. The
 * left-button path runs from the hit test through Process_NodeClick to ShowNodeFiles, which splits
 * the node's key into filter arguments, has BuildSpoolFileList copy the matching records, and
 * sizes the grid to the result. The steps share state rather than pass it: gCurrentNode must be
 * set before ShowNodeFiles runs, because the node is read from there, and gShownPrintFiles must be
 * rebuilt before the grid counts its rows. Both record lists keep a blank element 0, so records
 * start at index 1. Comparisons are made on Windows-1252 bytes, the form the records hold.
 */
#include "browser/NodeFilter.h"

#include "browser/BrowserState.h"
#include "browser/GridColumns.h"
#include "browser/ListUpkeep.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTreeWidgetItem>
#include <cstring>
#include <utility>
#include <vector>

namespace browser {

namespace {

const QString kNodeFilterModule = QStringLiteral("modMain");
const QString kNodeFilterForm = QStringLiteral("TolqafrmMain");

// Wrapped in Quietly so that a failing status line cannot stop the step it reports on.
void Status(const char* text)
{
    rt::Quietly([&] { util::Add_status(1, QString::fromLatin1(text)); });
}

// The job value of a record's job field compared with a value, without making either.
bool JobIs(QByteArrayView field, QByteArrayView value)
{
    // Five characters spell at most 99999: the value is always six characters.
    if (value.size() != 6 || field.isEmpty() || field[0] != value[0])
        return false;
    // A field of just the first character counts as number 0, so it matches that character
    // followed by "00000".
    qint64 number = field.size() > 1 ? hostlink::NumericValue(field.sliced(1)) : 0;
    char digits[5];
    // Fills the digits from the right and pads with zeros: number 42 becomes "00042", so a field
    // starting with J matches the value "J00042".
    for (int k = 4; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return std::memcmp(digits, value.data() + 1, 5) == 0;
}

// The filter's arguments for a node: its user, then what its code restricts.
struct FilterArgs {
    QByteArray user;
    // Starting every restriction at "!All" lets ArgsOf set only the one field that the node's code
    // names.
    QByteArray date = kAnyValue;
    QByteArray programTitle = kAnyValue;
    QByteArray comment = kAnyValue;
    QByteArray job = kAnyValue;
    QByteArray programName = kAnyValue;
};

FilterArgs ArgsOf(const QString& key, const QString& tag)
{
    FilterArgs a;
    a.user = rt::ToCp1252(tag);
    // A key that does not split, or a code not tested below, leaves only the user as a
    // restriction, so the node stands for all files of that user.
    const std::optional<NodeKeyParts> parts = SplitNodeKey(key, tag);
    if (!parts)
        return a;
    const QByteArray value = rt::ToCp1252(parts->value);
    const QString& code = parts->code;
    if (code == QLatin1String(kCodeDate))
        a.date = value;
    else if (code == QLatin1String(kCodeProgram))
        a.programName = value;
    else if (code == QLatin1String(kCodeProgramTitle))
        a.programTitle = value;
    else if (code == QLatin1String(kCodeMissingTitle) || code == QLatin1String(kCodeReportTitle))
        a.comment = value;
    else if (code == QLatin1String(kCodeJob))
        a.job = value;
    return a;
}

// The report grid's changed widths saved, and the settings the start asked for asked again.
void SaveColumnSettings(TreeWindow& w)
{
    // Each step has its own Quietly, so an error while saving still reaches the lines that restore
    // the pointer, the window and the status bar.
    rt::Quietly([&] { w.SetEnabled(false); });
    rt::Quietly([] { hostlink::Feedback().SetBusyPointer(true); });
    rt::Quietly([&] { w.SetStatusBarMessage(QStringLiteral("Saving column settings...")); });
    // Lets the message appear before the save starts. Events run here, so the tree may change and
    // callers must not hold a node pointer across this call.
    rt::Quietly([] { rt::DoEvents(); });
    rt::Quietly([&] { w.SaveGridColsSizes(kReportGrid); });
    // Cleared in a step of its own, so the next node click does not save again even if this save
    // raised an error.
    rt::Quietly([&] { w.GridColsChanged()[kReportGrid] = false; });
    // A close begun meanwhile sends what is queued itself and asks for nothing more.
    if (!util::Util().gbooClosing)
        rt::Quietly([&] { w.RequestSettingsAgain(); });
    rt::Quietly([] { hostlink::Feedback().SetBusyPointer(false); });
    rt::Quietly([&] { w.SetEnabled(true); });
    rt::Quietly([&] { w.ClearStatusBarMessage(); });
}

// Keeps the job-listing user list on the node's user.
void FollowUser(TreeWindow& w, const QString& tag)
{
    controls::ZRVDropList* users = w.ZRVDLUsers();
    if (!users)
        return;
    const QString wanted = rt::Trim(rt::LCase(tag));
    // List positions count from 1. Leaving early when the current entry already matches keeps the
    // selection where it is, even if the same name also stands earlier in the list.
    const int current = users->ListIndex();
    if (current >= 1 && rt::Trim(rt::LCase(users->List(current))) == wanted)
        return;
    for (int i = 1; i <= users->ListCount(); ++i) {
        if (rt::Trim(rt::LCase(users->List(i))) == wanted) {
            // The first match wins; when no entry matches, the selection stays as it was.
            users->SetListIndex(i);
            return;
        }
    }
}

}  // namespace

void BuildSpoolFileList(const QByteArray& strUser, const QByteArray& strDate, const QByteArray& strProgramTitle,
                        const QByteArray& strComment, const QByteArray& strJob, const QByteArray& strProgramName)
{
    errortrap::TraceFrame frame(kNodeFilterModule, QStringLiteral("Sub BuildSpoolFileList"), [&] {
        return errortrap::TraceArgs()
            .Value("strUser", strUser)
            .Value("strDate", strDate)
            .Value("strProgramTitle", strProgramTitle)
            .Value("strComment", strComment)
            .Value("strJob", strJob)
            .Value("strProgramName", strProgramName)
            .Text();
    });
    const QByteArray any(kAnyValue);
    // The text for a missing title becomes an empty value, which is what a blank title trims to
    // below. Empty is not "!All", so the title is still tested.
    const QByteArray comment = strComment == kMissingTitleText ? QByteArray() : strComment;
    const bool anyUser = strUser == any;
    const bool anyDate = strDate == any;
    const bool anyProgramTitle = strProgramTitle == any;
    const bool anyComment = comment == any;
    const bool anyJob = strJob == any;
    const bool anyProgram = strProgramName == any;

    hostlink::HostLinkState& h = hostlink::HostLink();
    // The result is not checked: the filter in step 2 runs whether or not this step succeeded.
    frame.Do(1, [] { CompactRemovedFiles(); });
    frame.Do(2, [&] {
        std::vector<hostlink::typPrintFileEntry>& files = h.gPrintFiles;
        // Made once at the master's size and cut once: no growing per match.
        std::vector<hostlink::typPrintFileEntry> shown;
        // Room for the blank element and every record, so push_back never has to move the copies
        // already made.
        shown.reserve(files.size() + 1);
        shown.emplace_back();
        for (size_t i = 1; i < files.size(); ++i) {
            // Done before any filter test, so records that are then skipped get their title
            // blanked too. A title blanked here counts as missing in the same pass.
            const QByteArrayView title = Trimmed(QByteArrayView(files[i].Bytes()).sliced(100, 30));
            if (!title.isEmpty() && title[0] == '\0')
                files[i].SetReportTitle(QByteArray(30, ' '));
            // Taken only after the title may have been rewritten, so the view shows the record's
            // current bytes.
            const QByteArrayView r(files[i].Bytes());
            // Only trailing blanks are dropped: "BOB" matches "BOB" padded to eight characters,
            // but not a field with a blank in front.
            if (!anyUser && RightTrimmed(r.sliced(6, 8)) != strUser)
                continue;
            if (!anyJob && !JobIs(r.sliced(38, 6), strJob))
                continue;
            // Compared without trimming, so a date value must be exactly eight characters to
            // match.
            if (!anyDate && r.sliced(144, 8) != strDate)
                continue;
            if (!anyProgram && Trimmed(r.sliced(44, 6)) != strProgramName)
                continue;
            if (!anyProgramTitle && Trimmed(r.sliced(50, 50)) != strProgramTitle)
                continue;
            if (!anyComment && Trimmed(r.sliced(100, 30)) != comment)
                continue;
            shown.push_back(files[i]);
        }
        shown.shrink_to_fit();
        // The shown list is replaced only once the new one is complete; an error earlier in this
        // step leaves the old list whole.
        h.gShownPrintFiles = std::move(shown);
    });
}

void ShowNodeFiles(TreeWindow& w)
{
    errortrap::TraceFrame frame(kNodeFilterModule, QStringLiteral("Sub ShowNodeFiles"), QStringLiteral("()"));
    Status("ShowNodeFiles 1");
    rt::Quietly([&] {
        // Comes first because the widths must be read before SetupGrid lays the grid out again
        // further down.
        if (w.GridColsChanged()[kReportGrid])
            SaveColumnSettings(w);
    });

    // The node is looked up again after each step that lets events run.
    auto node = [&]() -> QTreeWidgetItem* {
        PrintFileTree* tree = w.trvMenu();
        const QString& key = Browser().gCurrentNode;
        return tree && !key.isEmpty() ? tree->Node(key) : nullptr;
    };

    Status("ShowNodeFiles 2");
    rt::Quietly([&] {
        if (QTreeWidgetItem* n = node(); n && w.LinkPrintStdlistUsers() == 1)
            FollowUser(w, PrintFileTree::TagOf(n));
    });

    Status("ShowNodeFiles 3");
    rt::Quietly([&] {
        QTreeWidgetItem* n = node();
        if (!n)
            return;  // the shown list stays as it was
        const QString tag = PrintFileTree::TagOf(n);
        // A node without a parent is a user node, so its tag alone is the filter and its key need
        // not be split.
        if (!n->parent()) {
            // A user node; one whose files are all gone empties the grid below.
            BuildSpoolFileList(rt::ToCp1252(tag), kAnyValue, kAnyValue, kAnyValue, kAnyValue, kAnyValue);
            return;
        }
        if (n->childCount() > 0)
            n->setExpanded(true);
        const FilterArgs a = ArgsOf(PrintFileTree::KeyOf(n), tag);
        BuildSpoolFileList(a.user, a.date, a.programTitle, a.comment, a.job, a.programName);
    });

    rt::Quietly([&] {
        controls::ZRVDataGrid* grid = w.qdegItems(kReportGrid);
        if (!grid)
            return;
        // The blank element 0 is not a row: three matches give a size of 4 and so 3 rows. A wholly
        // empty vector would give -1, which the next line raises to 0.
        const int rows = static_cast<int>(hostlink::HostLink().gShownPrintFiles.size()) - 1;
        grid->SetupGrid(kGridColumnCount[kReportGrid], std::max(rows, 0));
        grid->SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
        // With no rows there is no cell to make current.
        if (rows >= 1)
            grid->SetCurrentCell(1, 1);
    });
    Status("ShowNodeFiles done");
}

void Process_NodeClick(TreeWindow& w, QTreeWidgetItem* Node)
{
    errortrap::TraceFrame frame(kNodeFilterForm, QStringLiteral("Sub Process_NodeClick"),
                                [] { return errortrap::TraceArgs().Typed("Node", "Node").Text(); });
    // ShowNodeFiles takes no node and finds it through this key, so a failure here ends the click
    // instead of showing the previous node's files.
    if (!frame.Do(1, [&] { Browser().gCurrentNode = PrintFileTree::KeyOf(Node); }))
        return;
    if (!frame.Do(2, [&] { ShowNodeFiles(w); }))
        return;
    frame.Do(3, [&] { w.UpdateMenuAndToolbars(0); });
}

bool IsUserLoaded(const QString& key)
{
    errortrap::TraceFrame frame(kNodeFilterForm, QStringLiteral("Function IsUserLoaded"),
                                [&] { return errortrap::TraceArgs().Value("key", key).Text(); });
    // Every error is passed over: no reason found for True is False.
    try {
        const QByteArray& list = hostlink::HostLink().gstrUserList;
        // User names sit in slots of eight bytes, so eight bytes or fewer means at most one user.
        if (list.size() <= 8)
            return false;
        const QByteArray bytes = rt::ToCp1252(key);
        const QByteArray k = Trimmed(bytes).toByteArray();
        // A list of 24 bytes is read at 0, 8 and 16. The min keeps a shorter last slot within the
        // list.
        for (qsizetype at = 0; at < list.size(); at += 8)
            if (Trimmed(QByteArrayView(list).sliced(at, std::min<qsizetype>(8, list.size() - at))) == k)
                return true;
    } catch (const rt::RuntimeError&) {
    }
    return false;
}

void trvMenu_MouseUp(TreeWindow& w, int16_t Button, int16_t Shift, float x, float y)
{
    errortrap::TraceFrame frame(kNodeFilterForm, QStringLiteral("Sub trvMenu_MouseUp"), [&] {
        return errortrap::TraceArgs()
            .Value("Button", int(Button))
            .Value("Shift", int(Shift))
            .Value("x", double(x))
            .Value("y", double(y))
            .Text();
    });
    PrintFileTree* tree = w.trvMenu();
    if (!tree)
        return;
    BrowserState& b = Browser();
    if (Button == 2) {
        // With one user loaded there is no one to take away: nothing at all happens.
        if (hostlink::HostLink().gstrUserList.size() <= 8)
            return;
        QTreeWidgetItem* node = nullptr;
        if (!frame.Do(1, [&] {
                node = tree->HitTest(x, y);
                // Set before the null test below, so a right click on empty space also clears the
                // current node. ShowNodeFiles is not called on this path, so the grid keeps the
                // files it had.
                b.gCurrentNode = PrintFileTree::KeyOf(node);
            }))
            return;
        if (!node)
            return;
        const QString key = PrintFileTree::KeyOf(node);
        // The keys of group and value nodes match no user slot, which limits the pop-up to user
        // nodes.
        if (IsUserLoaded(key))
            frame.Do(2, [&] {
                // The key is handed over before the pop-up opens, so the pop-up's commands can
                // tell which user they act on.
                w.SetPopUpNodeKey(key);
                w.ShowTreePopUp();
            });
        return;
    }
    QTreeWidgetItem* node = nullptr;
    if (!frame.Do(3, [&] {
            node = tree->HitTest(x, y);
            b.gCurrentNode = PrintFileTree::KeyOf(node);
        }))
        return;
    // Over empty space nothing is filtered: the current node is cleared, but the grid and the
    // shown list stay.
    if (node)
        frame.Do(4, [&] { Process_NodeClick(w, node); });
}

}  // namespace browser
