/*
 * Makes the six-button toolbar of the PDF windows and fills in its pictures. BuildPdfToolbar
 * creates the actions and hands them back through the caller's array, which LoadPdfToolbarIcons
 * later needs, so it has to run first.
 */
#include "pdf/PdfToolbar.h"

#include "ui/Pictures.h"

#include <QIcon>
#include <QLatin1String>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace pdf {

controls::ToolBar* BuildPdfToolbar(QWidget* window, const ToolButton (&kinds)[kToolButtons], QAction* (&buttons)[kToolButtons],
                          const std::function<void(int)>& click)
{
    auto* bar = new controls::ToolBar(window);
    bar->setObjectName(QStringLiteral("tbrPDF"));
    bar->setIconSize(QSize(24, 24));
    for (int i = 0; i < kToolButtons; ++i) {
        buttons[i] = bar->addAction(QLatin1String(kinds[i].text));
        buttons[i]->setObjectName(QStringLiteral("tbrPDF(%1)").arg(i + 1));
        buttons[i]->setToolTip(QLatin1String(kinds[i].text));
        // The callback and the index are copied into the connection, because both outlive this
        // call only that way. Button 0 reports 1.
        QObject::connect(buttons[i], &QAction::triggered, window, [click, i] { click(i + 1); });
    }
    return bar;
}

void LoadPdfToolbarIcons(QWidget* window, int64_t hWnd, const ToolButton (&kinds)[kToolButtons],
                         QAction* const (&buttons)[kToolButtons])
{
    QString icon = QString::fromLatin1("ZRVTOLQA");
    const QPixmap windowIcon = ui::GetStdResPicture(icon, true, hWnd, 1, false, 16, 16);
    if (!windowIcon.isNull())
        window->setWindowIcon(QIcon(windowIcon));
    for (int i = 0; i < kToolButtons; ++i) {
        QString normalName = QLatin1String(kinds[i].picture);
        // Both states start from the same picture name; the fifth argument, true in the second
        // call, asks for the greyed one.
        QString disabledName = normalName;
        QIcon picture;
        picture.addPixmap(ui::GetStdResPicture(normalName, false, 0, 1, false, 24, 24), QIcon::Normal);
        picture.addPixmap(ui::GetStdResPicture(disabledName, false, 0, 1, true, 24, 24), QIcon::Disabled);
        buttons[i]->setIcon(picture);
    }
}

}  // namespace pdf
