#include "admin/frmPassword.h"

#include "admin/AdminState.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace admin {

frmPassword::frmPassword(QWidget* parent) : controls::Form(QStringLiteral("frmPassword"), parent)
{
    // A fixed dialog with a title and nothing else in its frame: no close, minimize or
    // maximize box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Enter Password"));

    txtPassword_ = new QLineEdit(this);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    txtPassword_->setGeometry(12, 12, 216, 24);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    SetDefaultButton(okButton_);
    okButton_->setGeometry(240, 12, 72, 24);

    connect(okButton_, &QPushButton::clicked, this, [this] { OKButton_Click(); });

    setFixedSize(324, 48);
}

void frmPassword::Form_Load()
{
    Admin().gstrEnteredPassword.clear();
    txtPassword_->clear();
}

void frmPassword::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // Without a close box a person cannot close the prompt; the program still can.
    if (UnloadMode == controls::FormControlMenu)
        Cancel = 1;
}

void frmPassword::OKButton_Click()
{
    if (!IsLoaded())
        return;
    Admin().gstrEnteredPassword = txtPassword_->text();
    txtPassword_->clear();
    Unload(controls::FormCode);
}

}  // namespace admin
