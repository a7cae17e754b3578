#include "about/frmAbout.h"

#include <QLabel>
#include <QPushButton>

namespace about {

frmAbout::frmAbout() : controls::Form(QStringLiteral("frmAbout"))
{
    // A title and no close box: the window leaves only through OK, which hides it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("About"));

    picture1_ = new QLabel(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->move(8, 8);
    picture1_->resize(182, 99);

    picBigIcon_ = new QLabel(this);
    picBigIcon_->setObjectName(QStringLiteral("picBigIcon"));
    picBigIcon_->move(8, 115);
    picBigIcon_->resize(24, 24);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdOK_->move(300, 115);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

    resize(400, 160);
}

void frmAbout::cmdOK_Click() { Hide(); }

}  // namespace about
