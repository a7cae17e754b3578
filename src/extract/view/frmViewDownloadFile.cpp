/*
 * Shows a file's bytes in a text box under a menu and a toolbar, and writes them to a path the
 * user picks. The constructor builds and places the controls, Form_Load restores the saved place
 * and sets the icons, and Form_Unload queues the place again under the same four settings. Menu
 * items and toolbar buttons both end in SaveFile or Unload. Most steps run through a trace frame's
 * Do, which answers false when the step failed; LoadFile instead raises its error to the caller.
 */
#include "extract/view/frmViewDownloadFile.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/ToolBar.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/EnableForms.h"
#include "ui/Pictures.h"
#include "viewer/rtbView.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>

namespace extract {

namespace {

// Traces name the window's source file, extension and all.
const QString kFile = QStringLiteral("frmViewDownloadFile.frm");
namespace cat = settings::catalogue;

// Place and size are kept in twips, as the settings are; at 15 twips to the pixel a width of 6555
// gives 437.
int Px(int twips)
{
    return controls::TwipsToPixels(twips);
}

}  // namespace

frmViewDownloadFile::frmViewDownloadFile() : controls::Form(QStringLiteral("frmViewDownloadFile"))
{
    SetCaption(QStringLiteral("Form1"));
    // Layout uses the toolbar and the text box without a null test, and neither exists yet. This
    // relies on Qt holding back the resize event of a window that has not been shown.
    resize(Px(6555), Px(5235));

    auto* menu = new QMenuBar(this);
    // Layout finds the bar by this name; under another name it would reserve no height for the
    // menu.
    menu->setObjectName(QStringLiteral("mnuBar"));
    mnuFile_ = menu->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuCancel_ = mnuFile_->addAction(QStringLiteral("&Cancel"));
    mnuCancel_->setObjectName(QStringLiteral("mnuCancel"));
    mnuCancel_->setShortcut(QKeySequence(Qt::Key_F12));
    connect(mnuCancel_, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    mnuOption_ = menu->addMenu(QStringLiteral("&Option"));
    mnuOption_->setObjectName(QStringLiteral("mnuOption"));
    mnuSave_ = mnuOption_->addAction(QStringLiteral("&Save"));
    mnuSave_->setObjectName(QStringLiteral("mnuSave"));
    mnuSave_->setShortcut(QKeySequence(Qt::Key_F9));
    connect(mnuSave_, &QAction::triggered, this, [this] { mnuSave_Click(); });

    tbrView_ = new controls::ToolBar(this);
    tbrView_->setObjectName(QStringLiteral("tbrView"));
    const char* tips[] = {"Save [F9]", "Cancel [F12]"};
    for (int i = 0; i < 2; ++i) {
        buttons_[i] = tbrView_->addAction(QString());
        buttons_[i]->setToolTip(QString::fromLatin1(tips[i]));
        // Positions count from 1, so index 0 reports 1 (Save) and index 1 reports 2 (Cancel). The
        // tips here and the pictures in InitializeIcons must keep that order.
        connect(buttons_[i], &QAction::triggered, this, [this, i] { tbrView_ButtonClick(i + 1); });
    }

    rtbViewReport_ = new viewer::rtbView(this);
    rtbViewReport_->setObjectName(QStringLiteral("rtbViewReport"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(8.25);
    rtbViewReport_->setFont(font);
    Layout();
}

QAction* frmViewDownloadFile::TbrButton(int position) const
{
    return position == 1 || position == 2 ? buttons_[position - 1] : nullptr;
}

void frmViewDownloadFile::Form_Load()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Load"));
    if (!frame.Do(1, [&] { GetSettingsDown(); }))
        return;
    frame.Do(2, [&] { InitializeIcons(); });
}

void frmViewDownloadFile::InitializeIcons()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub InitializeIcons"));
    if (!frame.Do(1, [&] {
            ui::SetProgramWindowIcon(*this);
        }))
        return;
    const char* pictures[] = {"disj", "cancel"};
    for (int i = 0; i < 2; ++i) {
        // Steps 2 and 3 of the trace belong to buttons 0 and 1. A picture that fails ends the
        // method, so a failure at the first leaves the second without its icon.
        if (!frame.Do(2 + i, [&] {
                QString name = QString::fromLatin1(pictures[i]);
                buttons_[i]->setIcon(QIcon(ui::GetStdResPicture(name, false, 0, 1, false, 24, 24)));
            }))
            return;
    }
}

void frmViewDownloadFile::GetSettingsDown()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetSettingsDown"));
    // Without a proxy the window keeps the place and size it already has.
    settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
    if (!proxy)
        return;
    // Each value is its own step and the answers of Do are not looked at, so one setting that
    // fails to read does not keep the other three from being applied. Each read is also given the
    // window's current value for that setting.
    frame.Do(1, [&] { MoveTwips(TwipsLeft(), cat::ReadNumber(*proxy, cat::kFrmViewDownloadFileTop, TwipsTop())); });
    frame.Do(2, [&] { MoveTwips(cat::ReadNumber(*proxy, cat::kFrmViewDownloadFileLeft, TwipsLeft()), TwipsTop()); });
    frame.Do(3, [&] {
        MoveTwips(TwipsLeft(), TwipsTop(), TwipsWidth(),
                  cat::ReadNumber(*proxy, cat::kFrmViewDownloadFileHeight, TwipsHeight()));
    });
    frame.Do(4, [&] {
        MoveTwips(TwipsLeft(), TwipsTop(), cat::ReadNumber(*proxy, cat::kFrmViewDownloadFileWidth, TwipsWidth()),
                  TwipsHeight());
    });
}

void frmViewDownloadFile::SetFormCaption(const QString& pstrCaption)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetFormCaption"),
                                [&] { return errortrap::TraceArgs().Value("pstrCaption", pstrCaption).Text(); });
    frame.Do(1, [&] { SetCaption(pstrCaption); });
}

void frmViewDownloadFile::LoadFile(const QString& pstrFile)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadFile"),
                                [&] { return errortrap::TraceArgs().Value("pstrFile", pstrFile).Text(); });
    ui::EnableAllFormsExcept(false);
    QFile file(pstrFile);
    const bool read = file.open(QIODevice::ReadOnly);
    QByteArray bytes = read ? file.readAll() : QByteArray();
    // readAll returns whatever it got without reporting a failure, so the file's error state is
    // asked afterwards. An empty file that reads without error counts as loaded and empties the
    // box.
    const bool ok = read && file.error() == QFileDevice::NoError;
    if (ok)
        rtbViewReport_->SetText(std::move(bytes));
    // Must come before the throw, or a file that cannot be read would leave the program's forms
    // disabled.
    ui::EnableAllFormsExcept(true);
    if (!ok)
        throw rt::RuntimeError(rt::ClassError(kErrUnableToLoad), QStringLiteral("frmViewDownloadFile:LoadFile"),
                               QStringLiteral("Unable to load file ") + pstrFile);
}

void frmViewDownloadFile::SaveFile()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SaveFile"));
    QString path;
    if (!frame.Do(1, [&] {
            path =
                shell::GetSaveFileName(QString(), QString(), lastSaveName_, QStringLiteral("Text Files (*.txt)"), true);
        }))
        return;
    // The dialog lets events run: a window unloaded meanwhile saves nothing.
    if (path.isEmpty() || !IsLoaded())
        return;
    frame.Do(2, [&] {
        // Remembered before the write, so a name whose save failed is offered again next time.
        lastSaveName_ = path;
        QString why;
        // A failed write is told to the user and not raised; the text stays in the box for another
        // try.
        if (!rt::AtomicWriteFile(path, rtbViewReport_->Text(), &why))
            shell::MsgBox(QStringLiteral("The file could not be saved: ") + path + QStringLiteral("\r\n") + why,
                          shell::Critical, QStringLiteral("Save"));
    });
}

void frmViewDownloadFile::mnuSave_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuSave_Click"));
    frame.Do(1, [&] { SaveFile(); });
}

void frmViewDownloadFile::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mnuCancel_Click"));
    frame.Do(1, [&] { Unload(); });
}

void frmViewDownloadFile::tbrView_ButtonClick(int position)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub tbrView_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    frame.Do(1, [&] {
        if (position == 1)
            SaveFile();
        else if (position == 2)
            Unload();
    });
}

// The base class handles the event first, then the controls are placed for the new size.
void frmViewDownloadFile::resizeEvent(QResizeEvent* event)
{
    controls::Form::resizeEvent(event);
    Form_Resize();
}

void frmViewDownloadFile::Form_Resize()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Resize"));
    frame.Do(1, [&] { Layout(); });
}

// Places the controls by hand from the top down. In a window 349 pixels high with a menu of 21, a
// toolbar of 28 and a gap of 7, the box starts at 56 and gets the remaining 293. A minimized
// window is left alone, so its controls keep their last places.
void frmViewDownloadFile::Layout()
{
    if (isMinimized())
        return;
    QWidget* menu = findChild<QMenuBar*>(QStringLiteral("mnuBar"));
    const int top = menu ? menu->sizeHint().height() : 0;
    const int toolbar = tbrView_->PlacedHeight(width(), 420);
    if (menu)
        menu->setGeometry(0, 0, width(), top);
    tbrView_->setGeometry(0, top, width(), toolbar);
    // A window lower than the toolbar keeps the box's height.
    const int boxTop = top + toolbar + Px(100);
    const int boxHeight = height() - top - toolbar - Px(100);
    rtbViewReport_->setGeometry(0, boxTop, width(), boxHeight > 0 ? boxHeight : rtbViewReport_->height());
}

void frmViewDownloadFile::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Form_Unload"),
                                [&] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    // A call that finds the server gone takes the lost-server road, which closes the
    // program and releases the proxy: it is looked up again for each call.
    const auto proxy = [] { return settings::Settings().gMFProxy.get(); };
    settings::MFProxy* p = proxy();
    // A minimized or maximized window does not have the size the user gave it, so the stored
    // values are left as they were. Cancel is not changed here, so this method does not hold up
    // the unload.
    if (p && !isMinimized() && !isMaximized()) {
        frame.Do(1, [&] {
            cat::Queue(*p, cat::kFrmViewDownloadFileTop, cat::WriteStr(TwipsTop()));
            cat::Queue(*p, cat::kFrmViewDownloadFileLeft, cat::WriteStr(TwipsLeft()));
            cat::Queue(*p, cat::kFrmViewDownloadFileHeight, cat::WriteStr(TwipsHeight()));
            cat::Queue(*p, cat::kFrmViewDownloadFileWidth, cat::WriteStr(TwipsWidth()));
            p->UpdateSettings();
            // The lambda holds p by reference, so each new lookup replaces it, and a null one
            // skips the call that follows.
            if ((p = proxy()))
                p->AddSettingsRequest("GENERAL", "", true);
            if ((p = proxy()))
                p->GetRequestedSettings(true, 5);
        });
    }
    // No events run here: the window is still loaded until this returns, so a run ending
    // meanwhile would show its rows in it, and they would go with it.
    hide();
}

}  // namespace extract
