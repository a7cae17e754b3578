/*
 * Builds the dialog, fills its two lists from the attached designer and turns the choice into a
 * group and a line number. The order of calls matters: AttachReportForm loads the lists, SetGroup
 * then selects in them, and Group and LineNumber give the answer. Those two return what AddData or
 * Cancel last stored, not what the lists show at the moment. List positions count from 1 and
 * position 1 is the blank entry, so line n stands at position n + 1. When the user picks another
 * group, the line list is rebuilt to that group's depth.
 */
#include "designer/frmAskGroupAndLine.h"

#include "designer/frmReport.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/ToolBar.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/Pictures.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace designer {

namespace {

// Traces name the window's source file, extension and all.
const QString kAskGroupAndLineFile = QStringLiteral("frmAskGroupAndLine.frm");

using controls::TwipsToPixels;

}  // namespace

frmAskGroupAndLine::frmAskGroupAndLine() : controls::Form(QStringLiteral("frmAskGroupAndLine"))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetCaption(QString());
    menuBar_ = new QMenuBar(this);
    // The menu stays inside the window on platforms with a global menu bar too, because its height
    // is the offset for the controls placed by hand below it.
    menuBar_->setNativeMenuBar(false);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* cancel = file->addAction(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("mnuCancel"));
    cancel->setShortcut(QKeySequence(Qt::Key_F12));
    connect(cancel, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    QMenu* options = menuBar_->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    QAction* column = options->addAction(QStringLiteral("&Add Column"));
    column->setObjectName(QStringLiteral("mnuColumn"));
    column->setShortcut(QKeySequence(QStringLiteral("Ctrl+F6")));
    connect(column, &QAction::triggered, this, [this] { mnuColumn_Click(); });

    const int top = menuBar_->sizeHint().height();
    tbrAddCol_ = new controls::ToolBar(this);
    tbrAddCol_->setObjectName(QStringLiteral("tbrAddCol"));
    tbrAddCol_->setIconSize(QSize(16, 16));
    addButton_ = tbrAddCol_->addAction(QString());
    addButton_->setToolTip(QStringLiteral("Add Column [Ctrl+F6]"));
    cancelButton_ = tbrAddCol_->addAction(QString());
    cancelButton_->setToolTip(QStringLiteral("Cancel [F12]"));
    connect(addButton_, &QAction::triggered, this, [this] { tbrAddCol_ButtonClick(1); });
    connect(cancelButton_, &QAction::triggered, this, [this] { tbrAddCol_ButtonClick(2); });
    // Sizes are given in twips, 1440 to the inch: at 96 dots per inch 4815 twips make 321 pixels.
    tbrAddCol_->setGeometry(0, top, TwipsToPixels(4815), tbrAddCol_->PlacedHeight(TwipsToPixels(4815), 360));

    Label1_ = new QLabel(QStringLiteral("Choose the Group and Line for the Column Data."), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setGeometry(TwipsToPixels(390), top + TwipsToPixels(600), TwipsToPixels(3975), TwipsToPixels(375));
    const char* captions[] = {"Group", "Line #"};
    const int lefts[] = {1080, 2760};
    // Index 0 becomes the group list and index 1 the line list; the other methods rely on these
    // numbers.
    for (int i = 0; i < 2; ++i) {
        auto* list = qddGroupColumnData_.Add(i, new controls::ZRVDropListTopCaption(this));
        list->SetCaption(QString::fromLatin1(captions[i]));
        list->SetCaptionAlignment(Qt::AlignHCenter);
        list->setGeometry(TwipsToPixels(lefts[i]), top + TwipsToPixels(1200), TwipsToPixels(855), TwipsToPixels(555));
    }
    qddGroupColumnData_.ConnectIndexed(&controls::ZRVListBase::ItemSelected, this,
                                       [this](int index, int item, bool user) {
                                           qddGroupColumnData_ItemSelected(index, item, user);
                                       });
    cmdDefault_ = new QPushButton(this);
    cmdDefault_->setObjectName(QStringLiteral("cmdDefault"));
    SetDefaultButton(cmdDefault_);
    cmdDefault_->setGeometry(TwipsToPixels(1260), top + TwipsToPixels(1440), TwipsToPixels(435), TwipsToPixels(195));
    // The button spans 1260 to 1695 across and 1440 to 1635 down, which lies inside the group
    // list's rectangle of 1080 to 1935 by 1200 to 1755. Lowering it puts it behind that list,
    // while it still answers Enter as the default button.
    cmdDefault_->lower();
    connect(cmdDefault_, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    setTabOrder(qddGroupColumnData_(0), qddGroupColumnData_(1));
    resize(TwipsToPixels(4815), top + TwipsToPixels(2370));
    MoveTwips(3405, 3675);
}

// A step for which Do returns false ends the load, so the focus is set last, after the icons and
// the position.
void frmAskGroupAndLine::Form_Load()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub Form_Load"));
    if (!frame.Do(1, [&] { InitializeIcons(); }))
        return;
    if (!frame.Do(2, [&] { GetSettingsDown(); }))
        return;
    frame.Do(3, [&] { qddGroupColumnData_(0)->setFocus(); });
}

void frmAskGroupAndLine::InitializeIcons()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub InitializeIcons"));
    if (!frame.Do(1, [&] {
            ui::SetProgramWindowIcon(*this);
        }))
        return;
    // Counts on from step 1 above, so each picture is traced under a step number of its own: 2 for
    // create, 3 for exit1.
    int step = 2;
    for (auto [action, picture] : {std::pair{addButton_, "create"}, std::pair{cancelButton_, "exit1"}}) {
        // The two names are captured as copies because C++17 does not let a lambda capture
        // structured bindings directly.
        if (!frame.Do(step++, [&, action = action, picture = picture] {
                QString resource = QString::fromLatin1(picture);
                const QPixmap image = ui::GetStdResPicture(resource, false, 0, 1, false, 16, 16);
                if (!image.isNull())
                    action->setIcon(QIcon(image));
            }))
            return;
    }
}

// Moves the window in two steps, top first and then left, each time passing the present value of
// the other coordinate so that it stays. Without a proxy the position set by the constructor
// stands.
void frmAskGroupAndLine::GetSettingsDown()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub GetSettingsDown"));
    namespace cat = settings::catalogue;
    // The proxy goes when the close releases it: looked up for each step.
    if (!frame.Do(1, [&] {
            if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get())
                MoveTwips(TwipsLeft(), cat::ReadNumber(*proxy, cat::kFrmAskGroupAndLineTop, TwipsTop()));
        }))
        return;
    frame.Do(2, [&] {
        if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get())
            MoveTwips(cat::ReadNumber(*proxy, cat::kFrmAskGroupAndLineLeft, TwipsLeft()), TwipsTop());
    });
}

QString frmAskGroupAndLine::Group() const
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Property (Get) Group"));
    QString result;
    frame.Do(1, [&] { result = rt::Trim(mstrGroup); });
    return result;
}

// Gives -1 after Cancel, 0 before the first answer or after a failed toolbar command, and
// otherwise the line that AddData stored.
int16_t frmAskGroupAndLine::LineNumber() const
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Property (Get) LineNumber"));
    int16_t result = 0;
    frame.Do(1, [&] { result = mintLine; });
    return result;
}

void frmAskGroupAndLine::AttachReportForm(frmReport* frm)
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub AttachReportForm"), [&] {
        return errortrap::TraceArgs().Typed("frm", "frmReport").Text();
    });
    // Stored before the lists are loaded, because LoadDropDowns asks this designer which groups
    // exist.
    if (!frame.Do(1, [&] { report_ = frm; }))
        return;
    frame.Do(2, [&] { LoadDropDowns(); });
}

// Offers the letters A to J that the designer knows, after a blank entry. With groups A and C the
// list is blank, A, C at positions 1, 2, 3, and position 2 is selected. The tags are set by a
// position counted here, so the count fits a list that was empty at the start.
void frmAskGroupAndLine::LoadDropDowns()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub LoadDropDowns"));
    controls::ZRVDropListTopCaption* groups = qddGroupColumnData_(0);
    if (!frame.Do(1, [&] {
            groups->AddItem(QString());
            groups->SetListItemTag(1, QString());
        }))
        return;
    int position = 2;
    for (char letter = 'A'; letter <= 'J'; ++letter) {
        if (!frame.Do(2, [&] {
                const QString text(QLatin1Char{letter});
                if (report_ && report_->DoesGroupExist(text)) {
                    groups->AddItem(text);
                    // The position moves on only for a letter that was added, which keeps it in
                    // step with the list when letters are left out.
                    groups->SetListItemTag(position++, text);
                }
            }))
            return;
    }
    if (!frame.Do(3, [&] {
            if (groups->ListCount() > 1)
                groups->SetListIndex(2);
        }))
        return;
    frame.Do(4, [&] {
        controls::ZRVDropListTopCaption* lines = qddGroupColumnData_(1);
        lines->AddItem(QString());
        lines->AddItem(QStringLiteral("1"));
        lines->SetListIndex(2);
    });
}

void frmAskGroupAndLine::SetGroup(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub SetGroup"), [&] {
        return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text();
    });
    controls::ZRVDropListTopCaption* groups = qddGroupColumnData_(0);
    const QString wanted = rt::Trim(pstrGroup);
    // The blank entry is the fallback: it stays selected when no tag equals the wanted group.
    if (!frame.Do(1, [&] { groups->SetListIndex(1); }))
        return;
    if (!frame.Do(2, [&] {
            for (int position = 1; position <= groups->ListCount(); ++position) {
                if (groups->ListItemTag(position) == wanted) {
                    groups->SetListIndex(position);
                    break;
                }
            }
        }))
        return;
    // Has to follow the selection above, since the depth is looked up by the text the group list
    // now shows.
    if (!frame.Do(3, [&] { LoadLineDropDown(); }))
        return;
    frame.Do(4, [&] {
        controls::ZRVDropListTopCaption* lines = qddGroupColumnData_(1);
        // A blank group leaves no line to choose, so the list is locked, standing on its second
        // entry if it has one.
        if (wanted.isEmpty()) {
            if (lines->ListCount() >= 2)
                lines->SetListIndex(2);
            SetLinesAvailable(false);
        } else if (lines->ListCount() > 1) {
            lines->SetListIndex(2);
        }
    });
}

void frmAskGroupAndLine::SetLinesAvailable(bool available)
{
    qddGroupColumnData_(1)->SetEnabled(available);
    qddGroupColumnData_(1)->SetInputEnabled(available);
}

// Rebuilds the line list for the selected group. A depth of 3 gives blank, 1, 2, 3; a depth of 0,
// as when no designer is attached, leaves just the blank entry. No line is selected here: the
// callers do that afterwards, and check the count first.
void frmAskGroupAndLine::LoadLineDropDown()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub LoadLineDropDown"));
    int32_t depth = 0;
    if (!frame.Do(1, [&] { depth = report_ ? report_->GetLineDepthForGroup(qddGroupColumnData_(0)->Text()) : 0; }))
        return;
    frame.Do(2, [&] {
        controls::ZRVDropListTopCaption* lines = qddGroupColumnData_(1);
        lines->Clear();
        lines->AddItem(QString());
        for (int32_t line = 1; line <= depth; ++line)
            lines->AddItem(QString::number(line));
    });
}

void frmAskGroupAndLine::qddGroupColumnData_ItemSelected(int Index, int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub qddGroupColumnData_ItemSelected"), [&] {
        return errortrap::TraceArgs()
            .Value("Index", Index)
            .Value("ItemIndex", ItemIndex)
            .Value("UserGenerated", UserGenerated)
            .Text();
    });
    frame.Do(1, [&] {
        // Goes on only for a choice the user made in the group list. Selections reported as made
        // by code, and those in the line list, must not rebuild the lines.
        if (!UserGenerated || Index != 0)
            return;
        controls::ZRVDropListTopCaption* lines = qddGroupColumnData_(1);
        // Position 1 is the blank group: the line entries stay as they were and the list is
        // locked. Any other group gets its own lines and an open list.
        if (qddGroupColumnData_(0)->ListIndex() == 1) {
            if (lines->ListCount() > 1)
                lines->SetListIndex(2);
            SetLinesAvailable(false);
            return;
        }
        LoadLineDropDown();
        if (lines->ListCount() > 1)
            lines->SetListIndex(2);
        SetLinesAvailable(true);
    });
}

void frmAskGroupAndLine::AddData()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub AddData"));
    if (!frame.Do(1, [&] { mstrGroup = rt::Trim(qddGroupColumnData_(0)->Text()); }))
        return;
    frame.Do(2, [&] {
        const QString line = qddGroupColumnData_(1)->Text();
        mintLine = rt::IsNumeric(line) ? rt::CInt(rt::Val(line)) : int16_t(1);
    });
}

// Neither value can come from a normal choice: the group list offers A to J at most, and line
// numbers start at 1.
void frmAskGroupAndLine::Cancel()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub Cancel"));
    frame.Do(1, [&] {
        mstrGroup = QStringLiteral("Z");
        mintLine = -1;
    });
}

void frmAskGroupAndLine::tbrAddCol_ButtonClick(int Index)
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub tbrAddCol_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    // A command that fails answers no group and line 0; the dialog hides all the same.
    try {
        if (Index == 1)
            AddData();
        else if (Index == 2)
            Cancel();
    } catch (const rt::RuntimeError&) {
        // An unarmed frame passes the error on to the caller, and then the Hide below is not
        // reached.
        if (!frame.Armed())
            throw;
        mstrGroup.clear();
        mintLine = 0;
    }
    Hide();
}

// Stores before hiding, because the answer must be in place when the code that showed the dialog
// modally goes on.
void frmAskGroupAndLine::mnuColumn_Click()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub mnuColumn_Click"));
    frame.Do(1, [&] {
        AddData();
        Hide();
    });
}

void frmAskGroupAndLine::cmdDefault_Click()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub cmdDefault_Click"));
    frame.Do(1, [&] {
        AddData();
        Hide();
    });
}

void frmAskGroupAndLine::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub mnuCancel_Click"));
    frame.Do(1, [&] { Cancel(); });
}

void frmAskGroupAndLine::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub Form_QueryUnload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", UnloadMode).Text();
    });
    frame.Do(1, [&] {
        // The parameter hides the method of the same name, hence the this. Closing by the control
        // menu stores the cancelled answer and lets the unload go on; other ways of unloading
        // leave the answer as it was.
        if (UnloadMode == controls::FormControlMenu)
            this->Cancel();
    });
}

void frmAskGroupAndLine::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kAskGroupAndLineFile, QStringLiteral("Sub Form_Unload"), [&] {
        return errortrap::TraceArgs().Value("Cancel", Cancel).Text();
    });
    frame.Do(1, [&] {
        report_ = nullptr;
        // A minimized or maximized window does not stand at its normal place, so its position is
        // not stored for the next GetSettingsDown.
        if (isMinimized() || isMaximized())
            return;
        if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get()) {
            namespace cat = settings::catalogue;
            cat::Queue(*proxy, cat::kFrmAskGroupAndLineTop, cat::WriteStr(TwipsTop()));
            cat::Queue(*proxy, cat::kFrmAskGroupAndLineLeft, cat::WriteStr(TwipsLeft()));
        }
    });
}

}  // namespace designer
