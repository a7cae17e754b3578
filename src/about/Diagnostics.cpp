// The about box's two hidden tabs: the logging switches of a test server and the load
// test against it, and the handler of their replies. Both talk only to servers of the
// test-server table, which nothing in the program fills.

#include "about/frmAbout.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "session/ZRVClass.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

namespace about {

namespace {

using controls::PlaceTwips;

// The form's name, handed to each trace frame and raised error here so that a report names its
// place.
const QString kForm = QStringLiteral("frmAbout");
const QByteArray kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

// The four class rows: the caption of each in the switch frame and in the place frame.
const char* const kLogRows[] = {"Abnormal End", "DEBUG", "Statistics", "Database"};

// A control's own Enabled, whatever its frame's.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

bool Ticked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

// A header field read as a whole number ("01" is 1); no number reads 0.
int64_t Whole(const QByteArray& field) { return static_cast<int64_t>(std::nearbyint(rt::Val(QByteArrayView(field)))); }

// A count of a reply: blanks around a decimal number within 32 bits, halves to even.
std::optional<int64_t> Count(const QByteArray& field)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString t = QString::fromLatin1(field).trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    // In the default rounding mode "2.5" gives 2 and "3.5" gives 4. The range is tested after
    // rounding: "2147483647.4" still passes as 2147483647, while "2147483647.5" rounds up to
    // 2147483648 and is refused.
    const double v = std::nearbyint(t.toDouble());
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int64_t>(v);
}

// Reads whatever number the box holds, without a range check. The load test relies on
// cmdDiag_Click having passed the boxes through CheckDiagValues, or having filled them with a
// preset, before it reads them here.
int64_t TypedValue(const QLineEdit* box) { return static_cast<int64_t>(std::nearbyint(rt::Val(box->text()))); }

// Asks the session for the right. No session object, or a runtime error while asking, counts as
// not having it, so the tab falls back to its disabled state.
bool CanLog()
{
    try {
        session::ZRVClass* z = session::Zrv();
        return z && z->booCanLog();
    } catch (const rt::RuntimeError&) {
        return false;
    }
}

// Decides like CanLog: no session or a runtime error means no right, and DiagnosticsStep then
// leaves the tab disabled.
bool CanLoadTest()
{
    try {
        session::ZRVClass* z = session::Zrv();
        return z && z->booCanLoadTest();
    } catch (const rt::RuntimeError&) {
        return false;
    }
}

// One load test. The run in cmdDiag_Click tests trans alone before it uses both texts, so trans
// and bytes must be both null or both set.
struct Variant {
    const char* trans;  // null: as entered
    const char* bytes;
    bool send;
    const char* text;
};
// The position in this table is also the index of the test's button in cmdDiag_ and of its line in
// lblResult_, so the three must keep the same order. The presets stay within the limits of
// CheckDiagValues, which they do not pass through: 500 x 8000 is exactly 4,000,000 bytes, 10000 x
// 10 is 100,000.
const Variant kVariants[] = {
    {nullptr, nullptr, true, "Done Send Custom.  Transactions Sent:"},
    {"500", "8000", true, "Done Send Large.  Transactions Sent:"},
    {"10000", "10", true, "Done Send Many.  Transactions Sent:"},
    {nullptr, nullptr, false, "Done Receive Custom.  Transactions Received:"},
    {"500", "8000", false, "Done Receive Large.  Transactions Received:"},
    {"10000", "10", false, "Done Receive Many.  Transactions Received:"},
};

}  // namespace

// One table for the whole program, made at the first call and handed out by reference, so an entry
// set through it is seen by both tabs and by SendDiag. The slots used are 1 to 4; slot 0 is not
// read.
DiagServerTable& DiagServers()
{
    static DiagServerTable table;
    return table;
}

namespace text {

// Builds a text of exactly the asked length from whole alphabets followed by the tail of one. For
// 100 bytes that is 2 x 36 = 72 characters plus the last 28 of the alphabet, which start at "8".
// Zero or a negative length gives an empty text.
QByteArray DiagPayload(int64_t bytes)
{
    if (bytes <= 0)
        return {};
    const int64_t whole = bytes / kAlphabet.size();
    return kAlphabet.repeated(whole) + kAlphabet.right(bytes % kAlphabet.size());
}

// Corrects the two texts in place and leaves a text within its limits as typed. Each value is
// checked alone first, then the product of the two, so the last test already works with replaced
// values.
void CheckDiagValues(QString& transactions, QString& bytes)
{
    double trans = rt::Val(transactions);
    double size = rt::Val(bytes);
    // A text without a number reads 0 and so also gets the preset.
    if (trans < 1 || trans > 10000) {
        transactions = QStringLiteral("125");
        trans = 125;
    }
    if (size < 1 || size > 8000) {
        bytes = QStringLiteral("8000");
        size = 8000;
    }
    // Both values can be allowed alone and still be too much together: 600 x 8000 is 4,800,000, so
    // both go back to the presets, which make 1,000,000. A product of exactly 4,000,000 passes.
    if (trans * size > 4000000) {
        transactions = QStringLiteral("125");
        bytes = QStringLiteral("8000");
    }
}

// The seconds are padded to five digits with two decimals, so 12.5 shows as "00012.50".
QString DiagResultLine(const QString& text, int64_t transactions, int64_t bytes, double seconds)
{
    return text + hostlink::SignedNumber(transactions) + QStringLiteral("  bytes: ")
           + rt::Format(bytes, QStringLiteral("###,###,###")) + QStringLiteral("  Seconds: ")
           + rt::Format(seconds, QStringLiteral("00000.00"));
}

}  // namespace text

// --- Building the two tabs ---------------------------------------------------------------

void frmAbout::BuildLoggingTab()
{
    QFrame* tab = fraInfo_(3);
    qdlServerLog_ = new QComboBox(tab);
    qdlServerLog_->setObjectName(QStringLiteral("qdlServerLog"));
    qdlServerLog_->setEditable(false);
    PlaceTwips(qdlServerLog_, 60, 0, 2400, 330);

    fraLog_ = new QGroupBox(QStringLiteral("Enable Class and Type Logging"), tab);
    fraLog_->setObjectName(QStringLiteral("fraLog"));
    PlaceTwips(fraLog_, 0, 420, 5400, 2100);
    auto* typeHead = new QLabel(QStringLiteral("Class/Type"), fraLog_);
    PlaceTwips(typeHead, 60, 240, 1200, 255);
    // Column t stands at 1320 + (t - 1) * 340, so the eleventh heading, "All", is at 4720, right
    // above the row's "All" box, which is placed at 1320 + 10 * 340.
    for (int t = 1; t <= 11; ++t) {
        auto* head = new QLabel(t <= 10 ? QString::number(t) : QStringLiteral("All"), fraLog_);
        PlaceTwips(head, 1320 + (t - 1) * 340, 240, 330, 255);
    }
    fraLoc_ = new QGroupBox(QStringLiteral("Select Class Output Location(s)"), tab);
    fraLoc_->setObjectName(QStringLiteral("fraLoc"));
    PlaceTwips(fraLoc_, 5460, 420, 2700, 2100);
    auto* placeHead = new QLabel(QStringLiteral("Class/Location"), fraLoc_);
    PlaceTwips(placeHead, 60, 240, 1200, 255);
    const char* places[] = {"Database", "$STDLIST", "User File"};
    for (int p = 0; p < 3; ++p)
        PlaceTwips(new QLabel(QString::fromLatin1(places[p]), fraLoc_), 1300 + p * 460, 240, 450, 255);

    // Rows count from 1 but the box arrays from 0, with ten type boxes, three place boxes and one
    // "All" box to a row. Row 2, DEBUG, therefore has chkLog_ 10 to 19, chkLoc_ 3 to 5 and
    // chkLogAll_ 1. The click handlers and the settings text count on this numbering.
    for (int r = 1; r <= 4; ++r) {
        const int top = 540 + (r - 1) * 360;
        const QString caption = QString::fromLatin1(kLogRows[r - 1]);
        PlaceTwips(lblLog_.Add(r, new QLabel(caption, fraLog_)), 60, top, 1200, 255);
        // Both frames' captions share one array: the switch frame takes 1 to 4 and the place frame
        // runs backwards from 8 to 5, so no index is used twice. The rest of the code looks only
        // at 1 to 4 to see whether a row is in use.
        PlaceTwips(lblLog_.Add(9 - r, new QLabel(caption, fraLoc_)), 60, top, 1200, 255);
        for (int t = 1; t <= 10; ++t)
            PlaceTwips(chkLog_.Add((r - 1) * 10 + t - 1, new QCheckBox(fraLog_)), 1320 + (t - 1) * 340, top, 300, 255);
        PlaceTwips(chkLogAll_.Add(r - 1, new QCheckBox(fraLog_)), 1320 + 10 * 340, top, 300, 255);
        for (int p = 1; p <= 3; ++p)
            PlaceTwips(chkLoc_.Add((r - 1) * 3 + p - 1, new QCheckBox(fraLoc_)), 1300 + (p - 1) * 460, top, 300, 255);
    }
    // As designed only the DEBUG row can be changed.
    for (const auto& [i, box] : chkLog_.Members())
        box->setEnabled(i >= 10 && i <= 19);
    // Places 3 to 5 belong to row 2, as do types 10 to 19 above and "All" box 1 below.
    for (const auto& [i, box] : chkLoc_.Members())
        box->setEnabled(i >= 3 && i <= 5);
    for (const auto& [i, box] : chkLogAll_.Members())
        box->setEnabled(i == 1);

    fraQuick_ = new QGroupBox(QStringLiteral("Quick Settings"), tab);
    fraQuick_->setObjectName(QStringLiteral("fraQuick"));
    PlaceTwips(fraQuick_, 0, 2640, 4500, 800);
    const char* quick[] = {"Clear All", "Default", "Enable All"};
    for (int b = 0; b < 3; ++b)
        PlaceTwips(cmdQuick_.Add(b, new QPushButton(QString::fromLatin1(quick[b]), fraQuick_)), 120 + b * 1440, 300, 1300,
              375);
    cmdSetLogging_ = new QPushButton(QStringLiteral("Set Logging"), tab);
    cmdSetLogging_->setObjectName(QStringLiteral("cmdSetLogging"));
    // There is nothing to write until a box changes; the handlers connected below enable the
    // button.
    cmdSetLogging_->setEnabled(false);
    PlaceTwips(cmdSetLogging_, 4680, 2940, 1500, 375);

    // A box's click follows every change of its value, by the user or by the code.
    const auto changed = [this](int, bool) { cmdSetLogging_->setEnabled(true); };
    // toggled also fires when code changes a box, so filling the boxes from a server's settings
    // enables "Set Logging" as well. LoggingStep therefore disables the button again once it has
    // filled them.
    chkLog_.ConnectIndexed(&QCheckBox::toggled, this, changed);
    chkLoc_.ConnectIndexed(&QCheckBox::toggled, this, changed);
    chkLogAll_.ConnectIndexed(&QCheckBox::toggled, this, [this](int index, bool) { chkLogAll_Click(index); });
    cmdQuick_.ConnectIndexed(&QPushButton::clicked, this, [this](int index, bool) { cmdQuick_Click(index); });
    connect(cmdSetLogging_, &QPushButton::clicked, this, [this] { cmdSetLogging_Click(); });
}

void frmAbout::BuildDiagnosticsTab()
{
    QFrame* tab = fraInfo_(4);
    QLabel* server = label2_.Add(0, new QLabel(QStringLiteral("Server:"), tab));
    server->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTwips(server, 1020, 120, 855, 255);
    qdlTestServer_ = new QComboBox(tab);
    qdlTestServer_->setObjectName(QStringLiteral("qdlTestServer"));
    qdlTestServer_->setEnabled(false);
    PlaceTwips(qdlTestServer_, 1920, 60, 1395, 330);
    const char* captions[] = {"Custom Trans:", "Custom number of bytes:"};
    for (int i = 0; i < 2; ++i) {
        PlaceTwips(new QLabel(QString::fromLatin1(captions[i]), tab), 0, 420 + i * 420, 1700, 315);
        QLineEdit* box = qtbDiag_.Add(i, new QLineEdit(QStringLiteral("1"), tab));
        PlaceTwips(box, 1750, 420 + i * 420, 1205, 315);
    }
    // Buttons 0 to 5 stand in the order of kVariants, because cmdDiag_Click uses a button's index
    // to pick its test. Index 6 runs all six.
    const struct {
        const char* caption;
        int left, top, width;
    } buttons[] = {{"Send Custom", 3000, 420, 1575},    {"Send Large", 4800, 420, 1395},
                   {"Send Many", 6420, 420, 1275},      {"Receive Custom", 3000, 840, 1575},
                   {"Receive Large", 4800, 840, 1395}, {"Receive Many", 6420, 840, 1275},
                   {"Test All", 7800, 660, 1155}};
    for (int i = 0; i < 7; ++i) {
        QPushButton* b = cmdDiag_.Add(i, new QPushButton(QString::fromLatin1(buttons[i].caption), tab));
        PlaceTwips(b, buttons[i].left, buttons[i].top, buttons[i].width, 375);
    }
    cmdDiag_(0)->setToolTip(QStringLiteral("Send with the custom Trans/Bytes"));
    cmdDiag_(3)->setToolTip(QStringLiteral("Send with the custom Trans/Bytes"));
    QFont big(QStringLiteral("Arial"));
    big.setPointSizeF(9.75);
    for (int i = 0; i < 2; ++i) {
        QLabel* l = lblDiag_.Add(i, new QLabel(tab));
        l->setFrameShape(QFrame::Box);
        l->setFont(big);
        PlaceTwips(l, 9180, 60 + i * 480, 3495, 375);
    }
    // One result line for each test, under the same index as its button.
    for (int i = 0; i < 6; ++i) {
        QLabel* l = lblResult_.Add(i, new QLabel(tab));
        l->setFrameShape(QFrame::Box);
        l->setFont(big);
        PlaceTwips(l, 120, 1500 + 360 * i, 10455, 315);
    }
    cmdDiag_.ConnectIndexed(&QPushButton::clicked, this, [this](int index, bool) { cmdDiag_Click(index); });
}

// --- The logging tab ---------------------------------------------------------------------

void frmAbout::LoggingRights()
{
    // Without the right nothing on the tab can be changed, the DEBUG row included.
    if (CanLog()) {
        // With the right, each row that has a caption can be changed, not just DEBUG as set when
        // the tab was built. A row with a blank caption is not in use and keeps the state it had.
        for (int r = 1; r <= 4; ++r) {
            if (rt::RTrim(QStringView(lblLog_(r)->text())).isEmpty())
                continue;
            for (int t = 0; t < 10; ++t)
                chkLog_((r - 1) * 10 + t)->setEnabled(true);
            for (int p = 0; p < 3; ++p)
                chkLoc_((r - 1) * 3 + p)->setEnabled(true);
        }
        // The DEBUG row's "All" box and the quick buttons as designed, also after a
        // reload without the right had disabled them.
        for (const auto& [i, box] : chkLogAll_.Members())
            box->setEnabled(true);
        for (const auto& [i, b] : cmdQuick_.Members())
            b->setEnabled(true);
        return;
    }
    // The boxes are disabled one by one and not through their frame, because cmdQuick_Click goes
    // by each box's own state and would still change them otherwise.
    for (auto* array : {&chkLog_, &chkLoc_, &chkLogAll_})
        for (const auto& [i, box] : array->Members())
            box->setEnabled(false);
    for (const auto& [i, b] : cmdQuick_.Members())
        b->setEnabled(false);
    cmdSetLogging_->setEnabled(false);
}

// Fills the server list if it is empty, asks the chosen server for its settings, waits for the
// reply and shows it in the boxes. It does nothing unless the logging tab is the current one, so
// no request goes out for a tab that is not shown.
void frmAbout::LoggingStep()
{
    if (sstab1_->currentIndex() != 3)
        return;
    DiagServerTable& table = DiagServers();
    // Filled only while empty, so coming back to the tab keeps the server chosen before.
    if (qdlServerLog_->count() == 0) {
        for (int k = 1; k <= 4; ++k)
            if (!rt::RTrim(QStringView(table.gstrDiagServers[size_t(k)])).isEmpty())
                qdlServerLog_->addItem(table.gstrDiagServers[size_t(k)]);
        if (qdlServerLog_->count() > 0)
            qdlServerLog_->setCurrentIndex(0);
        else
            fraInfo_(3)->setEnabled(false);
        if (qdlServerLog_->count() == 0) {
            for (QWidget* w : std::initializer_list<QWidget*>{qdlServerLog_, cmdSetLogging_, fraLog_, fraLoc_, fraQuick_})
                w->setEnabled(false);
            for (auto* array : {&chkLog_, &chkLoc_, &chkLogAll_})
                for (const auto& [i, box] : array->Members())
                    box->setEnabled(false);
        }
    }
    if (qdlServerLog_->count() > 0) {
        // Hidden while the request is out and the boxes are being filled, so half-filled switches
        // are not seen. It comes back below only if the window itself is enabled by then.
        fraLog_->setVisible(false);
        const int k = qdlServerLog_->currentIndex() + 1;
        // Must be set before the request goes out: Process_Diag files the settings that come back
        // under this number.
        logServerSent_ = k;
        // Cleared before the send. Cleared after it, it could wipe out the mark of a reply that
        // has already been taken.
        booDiagReplied_ = false;
        // Option 01 reads the settings; cmdSetLogging_Click writes them with option 02.
        SendDiag(k, "LOGGING", "SETTINGS", "01", "01", "01", "Y", "Send me the settings ");
        WaitForDiagReply(QStringLiteral("frmabout.get logging 1"));
        const QByteArray& settings = gstrServerLogSettings_[size_t(k)];
        // Positions count from 1, as in the settings text. A position past the end reads as off,
        // so an empty or short text leaves its boxes unticked.
        const auto on = [&settings](int position) {
            return settings.size() >= position && settings.at(position - 1) == 'Y';
        };
        // Each row owns 20 positions starting at 18: ten types, three places and seven that are
        // not used here. DEBUG, row 2, has its types at 38 to 47 and its places at 48 to 50. Row 4
        // ends with its places at 88 to 90, the last position read.
        for (int r = 1; r <= 4; ++r) {
            const bool blank = rt::RTrim(QStringView(lblLog_(r)->text())).isEmpty();
            for (int t = 1; t <= 10; ++t) {
                QCheckBox* box = chkLog_((r - 1) * 10 + t - 1);
                // Unticked first, so the boxes of a row without a caption do not keep ticks from
                // the server shown before.
                box->setChecked(false);
                if (!blank)
                    box->setChecked(on(18 + (r - 1) * 20 + (t - 1)));
            }
            if (blank)
                continue;
            for (int p = 1; p <= 3; ++p) {
                QCheckBox* box = chkLoc_((r - 1) * 3 + p - 1);
                box->setChecked(false);
                box->setChecked(on(28 + (r - 1) * 20 + (p - 1)));
            }
        }
        fraLog_->setVisible(isEnabled());
    }
    // Filling the boxes above has fired their change handlers, which enabled this button although
    // the user changed nothing.
    cmdSetLogging_->setEnabled(false);
    LoggingRights();
}

// Runs on every change of an "All" box, including the one it makes itself when it takes the tick
// away again.
void frmAbout::chkLogAll_Click(int Index)
{
    cmdSetLogging_->setEnabled(true);
    // An action, not a state: it ticks its row and never stays ticked.
    if (!chkLogAll_(Index)->isChecked())
        return;
    // Box 1, DEBUG, covers switches 10 to 19. They are ticked whether or not they are enabled.
    for (int i = Index * 10; i <= Index * 10 + 9; ++i)
        chkLog_(i)->setChecked(true);
    // This fires toggled again and enters this handler a second time; the isChecked test above
    // ends that inner call.
    chkLogAll_(Index)->setChecked(false);
}

// The buttons change only the boxes on the form. Nothing reaches the server until "Set Logging" is
// clicked.
void frmAbout::cmdQuick_Click(int Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub cmdQuick_Click"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    // Goes by the box's own state, so a box that LoggingRights has disabled keeps its value, while
    // a disabled frame or window around it makes no difference.
    const auto set = [](QCheckBox* box, bool on) {
        if (OwnEnabled(box))
            box->setChecked(on);
    };
    switch (Index) {
    // Clearing and enabling all share one path; Index == 2 gives the value to set. The "All" boxes
    // are left out, as they hold no state.
    case 0:
    case 2:
        for (const auto& [i, box] : chkLog_.Members())
            set(box, Index == 2);
        for (const auto& [i, box] : chkLoc_.Members())
            set(box, Index == 2);
        break;
    // Adds to what is ticked and clears nothing: the ten DEBUG types go on, together with place 3,
    // which is DEBUG's Database box.
    case 1:
        for (int i = 10; i <= 19; ++i)
            set(chkLog_(i), true);
        set(chkLoc_(3), true);
        break;
    default:
        break;
    }
}

// Puts the boxes back into the settings text last read from the chosen server, sends the whole
// text with option 02 and waits for the confirmation. Parts of the text that the form does not
// show travel along unchanged.
void frmAbout::cmdSetLogging_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub cmdSetLogging_Click"), QStringLiteral("()"));
    cmdSetLogging_->setEnabled(false);
    // With nothing chosen currentIndex() is -1, which makes k 0 and ends the click here.
    const int k = qdlServerLog_->currentIndex() + 1;
    if (k < 1 || k > 4)
        return;
    // A working copy: the stored text stays as it was when the length check below ends the click.
    QByteArray settings = gstrServerLogSettings_[size_t(k)];
    // The switches end at position 90: a shorter text has no room and is left as it is.
    if (settings.size() < 90) {
        shell::MsgBox(QStringLiteral("The logging settings of this server have not been read, so they were not written."),
                      shell::Exclamation, QStringLiteral("Set Logging"));
        return;
    }
    // Index 17 is position 18, the first switch. Positions 18 to 417, or to the end of a shorter
    // text, are blanked before the rows are written, so rows without a caption and the gaps
    // between rows go out blank. Positions 1 to 17 and those from 418 on are kept.
    for (qsizetype i = 17; i < std::min<qsizetype>(settings.size(), 417); ++i)
        settings[i] = ' ';
    for (int r = 1; r <= 4; ++r) {
        if (rt::RTrim(QStringView(lblLog_(r)->text())).isEmpty())
            continue;
        // The same positions as in LoggingStep, less 1 because the array counts from 0. Row 2,
        // type 3 is position 18 + 20 + 2 = 40, so index 39. Change both places together, or a
        // switch is read from one position and written to another.
        for (int t = 1; t <= 10; ++t)
            settings[18 + (r - 1) * 20 + (t - 1) - 1] = Ticked(chkLog_((r - 1) * 10 + t - 1)) ? 'Y' : 'N';
        for (int p = 1; p <= 3; ++p)
            settings[28 + (r - 1) * 20 + (p - 1) - 1] = Ticked(chkLoc_((r - 1) * 3 + p - 1)) ? 'Y' : 'N';
    }
    // Stored here because the reply to a write only confirms it: Process_Diag takes no settings
    // text from option 02.
    gstrServerLogSettings_[size_t(k)] = settings;
    frame.Do(4, [&] {
        booDiagReplied_ = false;
        SendDiag(k, "LOGGING", "SETTINGS", "01", "02", "01", "Y", settings);
        WaitForDiagReply(QStringLiteral("set logging"));
    });
}

// --- The load test -----------------------------------------------------------------------

void frmAbout::DiagnosticsStep()
{
    if (sstab1_->currentIndex() != 4)
        return;
    // The presets and the list are set only while the list is empty, so a later visit to the tab
    // keeps the values typed.
    if (qdlTestServer_->count() == 0) {
        qtbDiag_(0)->setText(QStringLiteral("125"));
        qtbDiag_(1)->setText(QStringLiteral("8000"));
        const DiagServerTable& table = DiagServers();
        for (int k = 1; k <= 4; ++k)
            if (!rt::RTrim(QStringView(table.gstrDiagServers[size_t(k)])).isEmpty())
                qdlTestServer_->addItem(table.gstrDiagServers[size_t(k)]);
        if (qdlTestServer_->count() > 0)
            qdlTestServer_->setCurrentIndex(0);
        else
            fraInfo_(4)->setEnabled(false);
    }
    if (qdlTestServer_->count() == 0)
        for (QWidget* w : std::initializer_list<QWidget*>{qdlTestServer_, cmdDiag_(0), qtbDiag_(0), qtbDiag_(1)})
            w->setEnabled(false);
    // From here the right alone decides whether the tab is enabled, also when the list is empty. A
    // click on a test button then still does nothing, since cmdDiag_Click looks at the list
    // itself.
    fraInfo_(4)->setEnabled(false);
    if (CanLoadTest())
        fraInfo_(4)->setEnabled(true);
}

// Sends one request over the link of test server k. It does not wait: a caller that wants the
// reply clears booDiagReplied_ before and calls WaitForDiagReply after. param6, when given, must
// point to two values. A bad k, a link without a socket manager and a failed send all end in a
// runtime error.
void frmAbout::SendDiag(int k, const QByteArray& module, const QByteArray& task, const QByteArray& cmd,
                        const QByteArray& option, const QByteArray& status, const QByteArray& encrypt,
                        const QByteArray& message, const QByteArray* param6)
{
    // A caller's k is 0 when its list has no choice. This check must come before the table is
    // indexed.
    if (k < 1 || k > 4)
        rt::Raise(9, kForm);
    const DiagServerLink& link = DiagServers().gDiagServerLinks[size_t(k)];
    if (!link.SocketMgr)
        rt::Raise(91, kForm);
    using sockets::Field;
    hostlink::HostRequest r;
    r.Set(Field::Task_App, "DRAV")
        .Set(Field::Task_Module, module)
        .Set(Field::Task_Task, task)
        .Set(Field::cmd, cmd)
        .Set(Field::OptionIn, option)
        .Set(Field::status, status)
        .Set(Field::Encrypt, encrypt);
    if (param6)
        r.Set(Field::Param6_1, param6[0]).Set(Field::Param6_2, param6[1]);
    r.Message(message);
    // Exactly these fields: every other one that still holds a value goes out blank.
    sockets::SocketMgr& mgr = *link.SocketMgr;
    // Has room for the fields up to Param6_2. A request that sets a field with a higher number
    // would write past its end, so the size must grow with such a field.
    std::array<bool, size_t(Field::Param6_2) + 1> set{};
    for (const auto& [field, value] : r.Fields()) {
        mgr.Let(field, value);
        set[size_t(field)] = true;
    }
    // The manager keeps its values from one request to the next. Without this the two Param6
    // values of a receive test would go out again with the send test that follows it.
    for (size_t f = 0; f < set.size(); ++f)
        if (!set[f] && !mgr.Get(Field(f)).isEmpty())
            mgr.Let(Field(f), QByteArray());
    // A request that cannot go would only leave its wait to run out: the caller's error
    // road tells the user instead.
    if (!mgr.Send_To_Server(QString::number(link.Handle)))
        throw rt::RuntimeError(5, kForm, QStringLiteral("The request could not be sent to the test server."));
}

void frmAbout::BuildDiagPayload() { strDiagPayload_ = text::DiagPayload(TypedValue(qtbDiag_(1))); }

// Clears the running progress only. lngDiagTrans_ and lngDiagBytes_ stay, because the result line
// is made from them after the test has called this.
void frmAbout::ClearDiagProgress()
{
    lblDiag_(0)->clear();
    lblDiag_(1)->clear();
    lngSentBytes_ = lngSentTrans_ = lngRecvBytes_ = lngRecvTrans_ = 0;
}

// Sends a start request with status 01, the payload n times with status 02 and an end request with
// status 03, then waits. With the presets that is 127 requests, 125 of them carrying 8000 bytes.
// The totals for the result line are not counted here: Process_Diag takes them from the server's
// reply.
void frmAbout::RunSendTest()
{
    BuildDiagPayload();
    ClearDiagProgress();
    const int k = qdlTestServer_->currentIndex() + 1;
    booDiagReplied_ = false;
    SendDiag(k, "LOADTEST", "TEST", "01", "01", "01", "X", "Init");
    const int64_t n = TypedValue(qtbDiag_(0));
    // No events between the messages: their replies are taken after the end request.
    for (int64_t i = 0; i < n; ++i) {
        SendDiag(k, "LOADTEST", "TEST", "01", "01", "02", "X", strDiagPayload_);
        // These count what has been sent and feed the progress label alone.
        lngSentBytes_ += strDiagPayload_.size();
        ++lngSentTrans_;
        lblDiag_(0)->setText(QStringLiteral("Sent Trans: ") + rt::Format(lngSentTrans_, QStringLiteral("###,###,###"))
                             + QStringLiteral(" bytes: ") + rt::Format(lngSentBytes_, QStringLiteral("###,###,###")));
    }
    SendDiag(k, "LOADTEST", "TEST", "01", "01", "03", "X", "done");
    WaitForDiagReply(QStringLiteral("frmabout.loadtest send"));
    ClearDiagProgress();
    rt::DoEvents();
}

// Sends a single request that names the size and number of messages wanted. Process_Diag counts
// the messages as they come in during the wait, and the one with status 3 marks the end.
void frmAbout::RunReceiveTest()
{
    BuildDiagPayload();
    lngDiagTrans_ = lngDiagBytes_ = 0;
    ClearDiagProgress();
    const int k = qdlTestServer_->currentIndex() + 1;
    // Bytes first, then transactions, each padded to six digits: the presets go out as "008000"
    // and "000125".
    const QByteArray params[2] = {rt::Format(TypedValue(qtbDiag_(1)), QStringLiteral("000000")).toLatin1(),
                                  rt::Format(TypedValue(qtbDiag_(0)), QStringLiteral("000000")).toLatin1()};
    booDiagReplied_ = false;
    SendDiag(k, "LOADTEST", "TEST", "02", "01", "01", "X", strDiagPayload_, params);
    WaitForDiagReply(QStringLiteral("frmabout.loadtest receive"));
    ClearDiagProgress();
}

void frmAbout::cmdDiag_Click(int Index)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub cmdDiag_Click"),
                                [&] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    // No server chosen: nothing to send to, so the click changes nothing.
    if (Index < 0 || Index > 6 || qdlTestServer_->count() == 0)
        return;
    // The wait for replies and DoEvents let events in. With the window disabled, a second click
    // cannot start another test inside the running one.
    setEnabled(false);
    // Every road out leaves the boxes at their presets and the window enabled again.
    struct Restore {
        frmAbout* box;
        ~Restore()
        {
            box->qtbDiag_(0)->setText(QStringLiteral("125"));
            box->qtbDiag_(1)->setText(QStringLiteral("8000"));
            box->setEnabled(true);
        }
    } restore{this};
    rt::DoEvents();
    // Once the program's close has begun (it unloads this window too), no further test goes out.
    const auto gone = [this] { return !IsLoaded() || util::Util().gbooClosing; };

    QString trans = qtbDiag_(0)->text();
    QString bytes = qtbDiag_(1)->text();
    // The corrected values go back into the boxes because the tests read the boxes, not these two
    // texts. The user also sees what is really used.
    text::CheckDiagValues(trans, bytes);
    qtbDiag_(0)->setText(trans);
    qtbDiag_(1)->setText(bytes);

    const int64_t runStart = rt::MonotonicMs();
    // Runs one test and writes its result line. The totals are zeroed first so that a test does
    // not show those of the one before. The time covers building the payload, sending and waiting
    // for the reply.
    const auto run = [this](int variant) {
        const Variant& v = kVariants[variant];
        if (v.trans) {
            qtbDiag_(0)->setText(QString::fromLatin1(v.trans));
            qtbDiag_(1)->setText(QString::fromLatin1(v.bytes));
        }
        lngDiagStartMs_ = rt::MonotonicMs();
        lngDiagTrans_ = lngDiagBytes_ = 0;
        if (v.send)
            RunSendTest();
        else
            RunReceiveTest();
        const double seconds = double(rt::MonotonicMs() - lngDiagStartMs_) / 1000.0;
        lblResult_(variant)->setText(
            text::DiagResultLine(QString::fromLatin1(v.text), lngDiagTrans_, lngDiagBytes_, seconds));
    };
    // The DoEvents above may have handled the close, so this is asked again before the first
    // request.
    if (gone())
        return;
    if (Index < 6) {
        lblResult_(Index)->setText(QStringLiteral("Processing..."));
        frame.Do(2, [&] { run(Index); });
        return;
    }
    for (int i = 0; i < 6; ++i)
        lblResult_(i)->setText(QStringLiteral("Processing..."));
    // Kept after the correction and before any preset overwrites the boxes.
    const QString entered[2] = {qtbDiag_(0)->text(), qtbDiag_(1)->text()};
    // Both custom tests come first, then the presets. Test 5 must stay last, since the total time
    // is added to its result line.
    for (int variant : {0, 3, 1, 2, 4, 5}) {
        // The custom tests run with the values as entered, also after a preset ran.
        if (!kVariants[variant].trans) {
            qtbDiag_(0)->setText(entered[0]);
            qtbDiag_(1)->setText(entered[1]);
        }
        // A test that fails or a close that has begun ends the whole series, so no total is
        // written for a partial run.
        if (!frame.Do(2, [&] { run(variant); }) || gone())
            return;
    }
    lblResult_(5)->setText(lblResult_(5)->text() + QStringLiteral("  Total Seconds: ")
                           + rt::Format(double(rt::MonotonicMs() - runStart) / 1000.0, QStringLiteral("00000.00")));
}

// --- Replies -----------------------------------------------------------------------------

void frmAbout::CountDiagReply(const QByteArray& strInfo)
{
    // Counts for the progress label only; the totals of the result line are kept apart, in
    // lngDiagTrans_ and lngDiagBytes_.
    lngRecvBytes_ += strInfo.size();
    ++lngRecvTrans_;
    lblDiag_(1)->setText(QStringLiteral("Recv Trans: ") + rt::Format(lngRecvTrans_, QStringLiteral("###,###,###"))
                         + QStringLiteral(" bytes: ") + rt::Format(lngRecvBytes_, QStringLiteral("###,###,###")));
}

// Sorts a reply by module, task, command, option and status, and sets booDiagReplied_ on the one
// that completes a request. Replies that fit no case are dropped without touching the flag, so
// they do not end a wait.
void frmAbout::Process_Diag(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    // Blanks at the end are cut, as the comparisons below need the bare names.
    const QByteArray module = rt::RTrim(QByteArrayView(MH.Task_Module));
    const QByteArray task = rt::RTrim(QByteArrayView(MH.Task_Task));
    const int64_t cmd = Whole(MH.cmd);
    const int64_t option = Whole(MH.OptionIn);
    const int64_t status = Whole(MH.status);
    if (module == "LOGGING") {
        if (task != "SETTINGS" || cmd != 1 || status != 3)
            return;
        if (option == 1) {
            booDiagReplied_ = true;
            // The server the read was sent to, whatever the list shows now.
            if (logServerSent_ >= 1 && logServerSent_ <= 4)
                gstrServerLogSettings_[size_t(logServerSent_)] = strInfo;
        } else if (option == 2) {
            booDiagReplied_ = true;
        }
        return;
    }
    if (module != "LOADTEST" || task != "TEST")
        return;
    if (cmd == 1) {
        if (option == 1) {
            // Both counts must be readable before either is stored. A reply with a bad one is
            // dropped whole and does not count as the answer.
            const auto trans = Count(MH.ParamE);
            const auto bytes = Count(MH.ParamH.left(12));
            if (!trans || !bytes)
                return;
            lngDiagTrans_ = *trans;
            lngDiagBytes_ = *bytes;
            booDiagReplied_ = true;
            CountDiagReply(strInfo);
        } else if (option == 2) {
            Process_Diag_TOSSDATATOTS(MH, strInfo);
        } else if (option == 3) {
            Process_Diag_Receivedataback(MH, strInfo);
        }
    } else if (cmd == 2 && option == 1) {
        // Status 2 is one message of the receive test. Here the client counts the totals itself:
        // 125 messages of 8000 bytes end as 125 and 1,000,000. Status 3 only ends the test, and
        // its own text is not counted.
        if (status == 2) {
            CountDiagReply(strInfo);
            ++lngDiagTrans_;
            lngDiagBytes_ += strInfo.size();
        } else if (status == 3) {
            booDiagReplied_ = true;
        }
    }
}

// Status 2 moves the progress on; status 3 brings the server's totals and completes the request,
// but only if both counts can be read.
void frmAbout::Process_Diag_TOSSDATATOTS(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    const int64_t status = Whole(MH.status);
    if (status == 2) {
        CountDiagReply(strInfo);
    } else if (status == 3) {
        const auto trans = Count(MH.ParamE);
        const auto bytes = Count(MH.ParamH.left(12));
        if (!trans || !bytes)
            return;
        lngDiagTrans_ = *trans;
        lngDiagBytes_ = *bytes;
        booDiagReplied_ = true;
    }
}

// Counts the data that comes back for the progress label. The closing status 3 carries no totals
// here, so those of the result line stay as they are.
void frmAbout::Process_Diag_Receivedataback(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    const int64_t status = Whole(MH.status);
    if (status == 2)
        CountDiagReply(strInfo);
    else if (status == 3)
        booDiagReplied_ = true;
}

}  // namespace about
