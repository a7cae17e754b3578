/*
 * Lays out a small window with a From and a To date, both starting at today, a check box without a
 * caption and two buttons. Both buttons lead into one handler that branches on their index: 0
 * unloads the window, 1 asks for confirmation and then shows a message, and any other number is
 * ignored.
 */
#include "admin/frmDelete.h"

#include "platform/controls/ControlArray.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/shell/MsgBox.h"

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QString>

namespace admin {

frmDelete::frmDelete(QWidget* parent) : controls::Form(QStringLiteral("frmDelete"), parent)
{
    // The default sizable border.
    setWindowFlags(Qt::Window);
    SetCaption(QStringLiteral("Delete Multiple Files"));
    const char* captions[] = {"From Date", "To Date"};
    // Each row sits 36 pixels below the one before, so the From row is at y 12 and the To row at y
    // 48.
    for (int i = 0; i < 2; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(captions[i]), this);
        caption->setGeometry(12, 12 + 36 * i, 80, 24);
        QDateEdit* date = new QDateEdit(QDate::currentDate(), this);
        date->setObjectName(controls::ControlArrayName(QStringLiteral("ZRVDatePick1"), i));
        date->setCalendarPopup(true);
        date->setGeometry(96, 12 + 36 * i, 140, 24);
        caption->setBuddy(date);
        dates_[size_t(i)] = date;
    }
    check_ = new controls::ZRVChkBox(this);
    check_->setObjectName(QStringLiteral("ZRVCheckBox1"));
    check_->setGeometry(12, 84, 24, 24);
    delete_ = new controls::ZRVCommandButton(this);
    // The index in the name is the number its click passes to qcbOption_Click, so Delete is 1 and
    // Cancel is 0 although Delete stands first.
    delete_->setObjectName(controls::ControlArrayName(QStringLiteral("qcbOption"), 1));
    delete_->SetCaption(QStringLiteral("&Delete"));
    delete_->setGeometry(60, 120, 86, 28);
    cancel_ = new controls::ZRVCommandButton(this);
    cancel_->setObjectName(controls::ControlArrayName(QStringLiteral("qcbOption"), 0));
    cancel_->SetCaption(QStringLiteral("&Cancel"));
    cancel_->setGeometry(152, 120, 86, 28);
    connect(delete_, &controls::ZRVCommandButton::Click, this, [this] { qcbOption_Click(1); });
    connect(cancel_, &controls::ZRVCommandButton::Click, this, [this] { qcbOption_Click(0); });
    resize(252, 162);
}

void frmDelete::Form_Load()
{
    // The main window's icon, when it opens from there.
    if (parentWidget())
        setWindowIcon(parentWidget()->window()->windowIcon());
}

void frmDelete::qcbOption_Click(int Index)
{
    if (Index == 0) {
        Unload(controls::FormCode);
        return;
    }
    if (Index != 1)
        return;
    // MsgBox returns the button that was chosen; any answer other than OK ends here without a
    // second message.
    if (shell::MsgBox(QStringLiteral("Delete selected files?"), shell::OKCancel, QStringLiteral("Delete Multiple Files")) ==
        shell::ResultOK)
        shell::MsgBox(QStringLiteral("Not implemented yet"), shell::OKOnly);
}

}  // namespace admin
