/*
 * Asks how many months the next print-file search goes back and writes the answer straight into
 * the opener's variables. The constructor builds the controls and wires the buttons, and Form_Load
 * fills the month list and preselects the opener's present value. The quick buttons and Search go
 * through Choose, which stores the answer and unloads the form. Cancel stores -1 by itself and
 * unloads.
 */
#include "admin/dlgSetMonths.h"

#include "platform/controls/ZRVListControls.h"
#include "platform/resources/Resources.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace admin {

namespace {

// The parent owns the button. Placing it is left to the caller, because positions count from the
// parent's corner.
QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, const char* tip, bool bold)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(tip));
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    return button;
}

}  // namespace

// The pointers are kept, not the values behind them, and they are used without a null check: all
// three must be set and must outlive the dialog.
dlgSetMonths::dlgSetMonths(LookBackValues values, QWidget* parent)
    : controls::Form(QStringLiteral("dlgSetMonths"), parent), values_(values)
{
    // A fixed dialog: title and close box, no minimize or maximize box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Select number of months to search for files."));

    auto* note = new QLabel(
        QStringLiteral("This allows you to set the number of months back the search looks for Print files.  The more "
                       "months back the slower the search.  This setting is temporary and doesn't affect your "
                       "preference. (Recommend: Search is one month or a single Day = Fastest)"),
        this);
    note->setObjectName(QStringLiteral("Label1"));
    note->setWordWrap(true);
    QFont noteFont = note->font();
    noteFont.setPointSizeF(9.75);
    note->setFont(noteFont);
    note->setGeometry(12, 8, 456, 72);

    auto* quick = new QGroupBox(QStringLiteral("Quick Choice"), this);
    quick->setGeometry(12, 88, 456, 96);
    cmdDay_ = NewButton(quick, "cmdDay", "One Day Back (Fastest)",
                        "Click to set and search for one day back (Recommended for fastest)", true);
    cmdOne_ = NewButton(quick, "cmdOne", "One Month (Fast)", "Click to set and search for one month (Recommended)", true);
    cmdtwo_ = NewButton(quick, "cmdtwo", "Two Months", "Click to set and search for Two months", false);
    cmdThree_ = NewButton(quick, "cmdThree", "Three Months", "Click to set and search for three months", false);
    cmdAll_ = NewButton(quick, "cmdAll", "ALL Months (Slow)", "Click to set and search for ALL Months (Not Recommended)",
                        false);
    // Positions are relative to the group box: this button's 8, 22 in a box at 12, 88 lies at 20,
    // 110 in the dialog.
    cmdDay_->setGeometry(8, 22, 216, 28);
    cmdOne_->setGeometry(232, 22, 216, 28);
    cmdtwo_->setGeometry(8, 58, 140, 28);
    cmdThree_->setGeometry(156, 58, 140, 28);
    cmdAll_->setGeometry(304, 58, 144, 28);
    // Enter chooses one day back.
    SetDefaultButton(cmdDay_);

    auto* list = new QGroupBox(QStringLiteral("Select months back to search"), this);
    list->setGeometry(12, 192, 456, 64);
    qcbMonths_ = new controls::ZRVCombo(list);
    qcbMonths_->setObjectName(QStringLiteral("qcbMonths"));
    qcbMonths_->SetCaption(QStringLiteral("Search Months:"));
    qcbMonths_->SetToolTipText(
        QStringLiteral("Set the number of months to search for print files.  1 = Fast, higher numbers = Slower"));
    qcbMonths_->setGeometry(8, 24, 240, 28);
    cmdUseList_ = NewButton(list, "cmdUseList", "Search", "Click to use list of months to set and search for files", false);
    cmdUseList_->setGeometry(260, 24, 96, 28);

    cmdCancel_ = NewButton(this, "cmdCancel", "&Cancel", "", false);
    cmdCancel_->setGeometry(372, 264, 96, 28);
    SetCancelButton(cmdCancel_);

    // The one button that writes the one-day preference; the others clear the one-day switch
    // through Choose but leave the preference as it was.
    connect(cmdDay_, &QPushButton::clicked, this, [this] {
        *values_.glngOneDayOnly = 1;
        Choose(1, true);
    });
    connect(cmdOne_, &QPushButton::clicked, this, [this] { Choose(1, false); });
    connect(cmdtwo_, &QPushButton::clicked, this, [this] { Choose(2, false); });
    connect(cmdThree_, &QPushButton::clicked, this, [this] { Choose(3, false); });
    connect(cmdAll_, &QPushButton::clicked, this, [this] { Choose(0, false); });
    // The entry's position is its number of months.
    connect(cmdUseList_, &QPushButton::clicked, this, [this] { Choose(qcbMonths_->ListIndex(), false); });
    // Does not go through Choose, so the one-day switch keeps its value and only the months tell
    // the opener of the Cancel.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        *values_.glngMaxMonths = -1;
        Unload(controls::FormCode);
    });

    setFixedSize(480, 304);
}

void dlgSetMonths::Form_Load()
{
    setWindowIcon(resources::GetIcon(QString::fromLatin1(resources::kProgramIconName), 16, 16));
    // Without the clearing, a second load would add another "1" at position 61, and Search would
    // take it for 61 months.
    qcbMonths_->Clear();
    for (int n = 1; n <= 60; ++n)
        qcbMonths_->AddItem(QString::number(n));
    // A value outside the list falls back to one month: 3 selects "3", while 0 (all months) or -1
    // (an earlier Cancel) selects "1".
    const int32_t months = *values_.glngMaxMonths;
    qcbMonths_->SetListIndex(months >= 1 && months <= 60 ? months : 1);
}

// Takes the months unchecked, 0 meaning all. Both values are written before the unload, so they
// are in place when the opener goes on.
void dlgSetMonths::Choose(int32_t months, bool oneDayBack)
{
    *values_.glngMaxMonths = months;
    *values_.gbooSearchOneDayBack = oneDayBack;
    Unload(controls::FormCode);
}

}  // namespace admin
