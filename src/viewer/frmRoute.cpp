/*
 * Runs the dialog that turns the user's choices into the shared route record in
 * hostfiles::State(). The constructor only lays out and wires the controls; Form_Load fills the
 * lists from the host link's printers and format files and then picks defaults, saved settings and
 * what the user's rights allow. Route checks the page range, writes the choices into the record,
 * passes them to the settings proxy and unloads. An unload without a finished route empties the
 * record's designator. RouteDialog drives one such run and gives true only when Route reached its
 * last step.
 */
#include "viewer/frmRoute.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/RouteRec.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/RecordObjects.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/resources/Resources.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "session/modZRVEXERequired.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "ui/Pictures.h"
#include "util/UtilState.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace viewer {

namespace {

namespace cat = settings::catalogue;

// Form_Load puts this text in as entry 1 of the format list, and Route compares with the same text
// to send a blank instead of a file name.
const QString kNoFormat = QStringLiteral("** No format file selected **");
const QString kSource = QStringLiteral("frmRoute");

using controls::TwipsToPixels;

// Null when there is no proxy. Ask again before each use rather than keep the pointer across calls
// that may begin the close.
settings::MFProxy* Proxy() { return settings::Settings().gMFProxy.get(); }

// The saved value of a setting, or dflt when there is no proxy. Callers pass the control's present
// text as dflt, so a missing setting leaves the choice as it was.
QString ReadSetting(const cat::Row& row, const QString& dflt)
{
    settings::MFProxy* proxy = Proxy();
    if (!proxy)
        return dflt;
    return rt::FromCp1252(cat::ReadText(*proxy, row, rt::ToCp1252(dflt)));
}

// False also while there is no socket; Form_Load and Route both ask, so what is hidden and what is
// sent follow the same test.
bool Nebu() { return hostlink::gSocketPVRT && hostlink::gSocketPVRT->SocketMgr().Server_Type() == "NEBU"; }

// Reads length characters from position start of one task's option text. This dialog asks for 7,1
// (whether the delete list shows), 9,1 (whether the priority may be changed) and 10,2 (a preset
// priority).
QString AccessOption(int32_t start, int32_t length)
{
    return session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                QStringLiteral("MAIN"), start, length, false);
}

// Null when i is out of range or the entry is not a D_PRINTER, so callers test each result. Their
// loops start at 1 and never look at slot 0.
const hostlink::D_PRINTER* Printer(size_t i)
{
    const auto& printers = hostlink::HostLink().gRoutablePrinters;
    return i < printers.size() ? dynamic_cast<const hostlink::D_PRINTER*>(printers[i].get()) : nullptr;
}

// Text as the lists hold it: trailing blanks go, so a padded host field compares equal to the
// entry made from it.
QString Shown(const QByteArray& text) { return rt::RTrim(rt::FromCp1252(text)); }

// Selects the entry equal to the text, when there is one.
void SelectText(controls::ZRVListBase* list, const QString& text)
{
    const int item = list->Find(text);
    // List entries count from 1. Without a match the present choice stands, which is how a saved
    // value that is no longer offered falls back to the default picked just before.
    if (item >= 1)
        list->SetListIndex(item);
}

// A number as four digits, from a 2-byte big-endian field.
QByteArray Four(int32_t n) { return rt::ToCp1252(rt::Format(n, QStringLiteral("0000"))); }

}  // namespace

frmRoute::frmRoute(QWidget* parent) : controls::Form(QStringLiteral("frmRoute"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Route to Printer"));
    setFixedSize(TwipsToPixels(6585), TwipsToPixels(5160));

    menu_ = new QMenuBar(this);
    QMenu* file = menu_->addMenu(QStringLiteral("&File"));
    mnuCancel_ = file->addAction(QStringLiteral("&Cancel"));
    mnuCancel_->setObjectName(QStringLiteral("mnuCancel"));
    mnuCancel_->setShortcut(QKeySequence(Qt::Key_F12));
    QMenu* options = menu_->addMenu(QStringLiteral("&Options"));
    mnuRoute_ = options->addAction(QStringLiteral("&Route"));
    mnuRoute_->setObjectName(QStringLiteral("mnuRoute"));
    mnuRoute_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
    menu_->setGeometry(0, 0, width(), 22);
    // The desktop draws the menus in its own font, not the window's.
    menu_->setFont(QApplication::font());

    tbrRoute_ = new controls::ToolBar(this);
    tbrRoute_->setObjectName(QStringLiteral("tbrRoute"));
    routeButton_ = tbrRoute_->addAction(QStringLiteral("Route [Ctrl+F11]"));
    routeButton_->setObjectName(QStringLiteral("tbrRoute.Buttons(1)"));
    cancelButton_ = tbrRoute_->addAction(QStringLiteral("Cancel [F12]"));
    cancelButton_->setObjectName(QStringLiteral("tbrRoute.Buttons(2)"));
    tbrRoute_->setGeometry(0, 22, width(), 30);

    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPointSizeF(9.75);
    // Set before the fields are made, since the caption column further down is measured with the
    // fields' own font metrics.
    setFont(sans);

    lblRoute_ = new QLabel(this);
    lblRoute_->setObjectName(QStringLiteral("lblRoute"));
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setBold(true);
    big.setPointSizeF(12);
    lblRoute_->setFont(big);
    lblRoute_->setGeometry(8, 56, width() - 16, 24);

    // The fields, one row each in the frame; the short ones leave room for a note beside them.
    Frame1_ = new QGroupBox(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    // Must equal the number of place() calls below. In twips the last row (row 9) starts at 120 +
    // 9 * 360 = 3360 and ends at 3705, inside the frame's 120 + 3600 + 60 = 3780.
    constexpr int kRows = 10;
    constexpr int kPitch = 360;  // twips from row to row
    Frame1_->setGeometry(6, 82, width() - 12, TwipsToPixels(120 + kRows * kPitch + 60));
    const int rowWidth = Frame1_->width() - 16;
    const int shortInput = TwipsToPixels(1215);
    int row = 0;
    std::vector<std::pair<controls::ZRVControl*, bool>> fields;  // and whether it is short
    // Puts a field on the next free row, so the order of the calls is the order on the screen. It
    // also notes the field for the width pass below, which can run only when all captions are
    // known.
    auto place = [&](controls::ZRVControl* w, const QString& name, const QString& caption, bool isShort = false) {
        w->setObjectName(name);
        w->SetCaption(caption);
        w->setGeometry(8, TwipsToPixels(120 + row * kPitch), rowWidth, TwipsToPixels(kPitch - 15));
        fields.emplace_back(w, isShort);
        ++row;
    };
    ZRVPrinter_ = new controls::ZRVDropList(Frame1_);
    place(ZRVPrinter_, QStringLiteral("ZRVPrinter"), QStringLiteral("&Printer:"));
    // The array's order gives the rows, while index is the control's number in ZRVCombo1_, used
    // throughout: 1 format file, 2 copies, 3 special forms, 4 environment file. A maxLength of 0
    // sets no limit.
    const struct {
        int index;
        const char* caption;
        int maxLength;
    } combos[] = {{1, "F&ormat File:", 0}, {3, "&Special Forms:", 38}, {4, "&Environment File:", 26}, {2, "C&opies:", 2}};
    for (const auto& c : combos) {
        auto* combo = ZRVCombo1_.Add(c.index, new controls::ZRVCombo(Frame1_));
        place(combo, combo->objectName(), QString::fromLatin1(c.caption), c.index == 2);
        if (c.maxLength > 0)
            combo->SetMaxLength(c.maxLength);
    }
    // In ZRVDropList1_ number 1 is the priority and number 0 the delete choice, whatever their
    // order on the screen.
    auto* priority = ZRVDropList1_.Add(1, new controls::ZRVDropList(Frame1_));
    place(priority, priority->objectName(), QStringLiteral("&Output Priority:"), true);
    Label2_.Add(0, new QLabel(QStringLiteral("* Default 8"), Frame1_));
    // In ZRVMskEdBox1_ number 0 is the from page, 1 the to page and 2 the record size.
    auto* size = ZRVMskEdBox1_.Add(2, new controls::ZRVMskEdBox(Frame1_));
    place(size, size->objectName(), QStringLiteral("Output &Record Size:"), true);
    size->SetMask(controls::kMaskDigits);
    size->SetMaxLength(4);
    Label2_.Add(1, new QLabel(QStringLiteral("* Default 132"), Frame1_));
    auto* deleteAfter = ZRVDropList1_.Add(0, new controls::ZRVDropList(Frame1_));
    place(deleteAfter, deleteAfter->objectName(), QStringLiteral("&Delete After Route:"), true);
    auto* from = ZRVMskEdBox1_.Add(0, new controls::ZRVMskEdBox(Frame1_));
    place(from, from->objectName(), QStringLiteral("&From Page:"), true);
    from->SetMask(controls::kMaskDigits);
    from->SetMaxLength(6);
    auto* to = ZRVMskEdBox1_.Add(1, new controls::ZRVMskEdBox(Frame1_));
    place(to, to->objectName(), QStringLiteral("&To Page:"), true);
    to->SetMask(controls::kMaskDigits);
    to->SetMaxLength(6);
    lblTo_ = new QLabel(Frame1_);
    lblTo_->setObjectName(QStringLiteral("lblTo"));

    // One column of captions, as wide as the widest at the window's font.
    int captionWidth = 0;
    for (auto [field, isShort] : fields)
        captionWidth = std::max(captionWidth, field->fontMetrics().horizontalAdvance(field->Caption()) + 2);
    // A short field ends after its input: the caption, the layout's spacing, the input.
    const int shortWidth = captionWidth + 4 + shortInput;
    for (auto [field, isShort] : fields) {
        field->SetCaptionCtlWidth(captionWidth);
        if (isShort)
            field->resize(shortWidth, field->height());
    }
    // The field's left edge of 8, its width, and a gap of 8. Each note takes its y and height from
    // the field it explains, so this has to come after the fields are placed and resized.
    const int noteLeft = 8 + shortWidth + 8;
    const std::pair<QLabel*, QWidget*> notes[] = {{Label2_(0), priority}, {Label2_(1), size}, {lblTo_, to}};
    for (auto [note, field] : notes)
        note->setGeometry(noteLeft, field->y(), Frame1_->width() - noteLeft - 8, field->height());

    connect(mnuRoute_, &QAction::triggered, this, [this] { mnuRoute_Click(); });
    connect(mnuCancel_, &QAction::triggered, this, [this] { mnuCancel_Click(); });
    connect(routeButton_, &QAction::triggered, this, [this] { tbrRoute_ButtonClick(1); });
    connect(cancelButton_, &QAction::triggered, this, [this] { tbrRoute_ButtonClick(2); });
    connect(ZRVPrinter_, &controls::ZRVListBase::ItemSelected, this,
            [this](int item, bool user) { ZRVPrinter_ItemSelected(item, user); });
    // All three boxes are connected, but the handler acts only on 0 and 1; leaving the record size
    // box changes nothing.
    for (int i = 0; i <= 2; ++i)
        connect(ZRVMskEdBox1_(i), &controls::ZRVMskEdBox::LostFocus, this, [this, i] { ZRVMskEdBox1_LostFocus(i); });
}

// Runs as numbered steps, and a step for which Do gives false ends the load there. The order
// matters: a list is filled, then given a default, and only then is the saved value looked up,
// because the default's text is the fallback for the lookup.
void frmRoute::Form_Load()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Form_Load"));
    hostfiles::typRouteRec& rec = hostfiles::State().gRouteRec;
    const hostlink::HostLinkState& link = hostlink::HostLink();
    // Until Route sets it, every way out of the dialog counts as a cancel.
    booRouted = false;
    if (!frame.Do(1, [&] {
            if (controls::Form* main = controls::FindLoadedForm(QStringLiteral("frmMain")))
                setWindowIcon(main->windowIcon());
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // Centres the dialog; the screen's own x and y are added because the primary
                // screen need not start at 0,0. On a screen 1920 wide at x 0, a 440 wide dialog
                // goes to 960 - 220 = 740.
                const QRect s = screen->geometry();
                move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
            }
        }))
        return;
    // Format files before the printer, whose choice may pick its default format file.
    controls::ZRVCombo* format = ZRVCombo1_(1);
    if (!frame.Do(2, [&] {
            format->Clear();
            format->AddItem(kNoFormat);
            for (size_t i = 1; i < link.gFormatFileNames.size(); ++i) {
                // There may be fewer descriptions than names, so a missing one counts as blank.
                // The entry shows the description, or the name when that is blank; the searches in
                // SetDefaultFormatFile and Route therefore try both.
                const QByteArray desc = i < link.gFormatFileDescs.size() ? link.gFormatFileDescs[i] : QByteArray();
                format->AddItem(rt::Trim(desc).isEmpty() ? Shown(link.gFormatFileNames[i]) : Shown(desc));
            }
            format->SetListIndex(1);
            if (format->ListCount() > 1) {
                // Entry 2 is the first real format file, as entry 1 is the "no format" text. It
                // becomes the default, and the saved choice replaces it if the list still has it.
                format->SetListIndex(2);
                SelectText(format, ReadSetting(cat::kRouteFormatFile, format->Text()));
            }
        }))
        return;
    if (!frame.Do(3, [&] {
            ZRVPrinter_->Clear();
            // Entries that are not printers are skipped, so a list position need not equal the
            // index in gRoutablePrinters. That is why the printer is later found again by its
            // shown name.
            for (size_t i = 1; i < link.gRoutablePrinters.size(); ++i)
                if (const hostlink::D_PRINTER* p = Printer(i))
                    ZRVPrinter_->AddItem(Shown(p->DisplayName));
            if (ZRVPrinter_->ListCount() >= 1) {
                ZRVPrinter_->SetListIndex(1);
                SelectText(ZRVPrinter_, ReadSetting(cat::kRoutePrinter, ZRVPrinter_->Text()));
            }
        }))
        return;
    controls::ZRVCombo* copies = ZRVCombo1_(2);
    controls::ZRVDropList* priority = ZRVDropList1_(1);
    if (!frame.Do(4, [&] {
            copies->Clear();
            priority->Clear();
            // Entry n reads n as two digits ("07" is entry 7), so a number can be used directly as
            // a list index, both here and for the priority below.
            for (int n = 1; n <= 99; ++n)
                copies->AddItem(rt::Format(n, QStringLiteral("00")));
            for (int n = 1; n <= 13; ++n)
                priority->AddItem(rt::Format(n, QStringLiteral("00")));
            // Entry 8 is "08", the default named in the note beside the field.
            priority->SetListIndex(8);
            copies->SetListIndex(1);
        }))
        return;
    // The output priority from the user's rights; restoring the saved one needs its own right.
    if (!frame.Do(5, [&] {
            // A preset priority replaces the default: "05" selects entry 5. Blank or zero leaves
            // 08 chosen.
            const QString fixed = AccessOption(10, 2);
            if (!rt::Trim(fixed).isEmpty()) {
                const int n = int(rt::Val(fixed));
                if (n > 0 && n < 13)
                    priority->SetListIndex(n);
            }
            // Locked first and opened only on a "Y". Without that right the saved priority is not
            // even looked up, so the preset or default value is what Route sends.
            priority->SetEnabled(false);
            if (AccessOption(9, 1) == QLatin1String("Y")) {
                priority->SetEnabled(true);
                SelectText(priority, ReadSetting(cat::kRouteOutPri, priority->Text()));
            }
        }))
        return;
    if (!frame.Do(6, [&] { SelectText(copies, ReadSetting(cat::kRouteCopies, copies->Text())); }))
        return;
    bool nebu = false;
    if (!frame.Do(7, [&] {
            // Kept in a variable outside the step because step 15 uses the answer again.
            nebu = Nebu();
            if (nebu) {
                ZRVCombo1_(3)->setVisible(false);
                ZRVCombo1_(4)->setVisible(false);
                return;
            }
            ZRVCombo1_(3)->Clear();
            ZRVCombo1_(4)->Clear();
            // These two lists have no choices from the host: each offers at most the saved text as
            // its single entry, and a blank one adds nothing.
            const QString forms = ReadSetting(cat::kRouteSpecialForms, QString());
            if (!rt::RTrim(forms).isEmpty()) {
                ZRVCombo1_(3)->AddItem(forms);
                ZRVCombo1_(3)->SetListIndex(1);
            }
            const QString environment = ReadSetting(cat::kRouteEnvironment, QString());
            if (!rt::RTrim(environment).isEmpty()) {
                ZRVCombo1_(4)->AddItem(environment);
                ZRVCombo1_(4)->SetListIndex(1);
            }
        }))
        return;
    if (!frame.Do(8, [&] {
            ZRVMskEdBox1_(0)->SetText(QString());
            ZRVMskEdBox1_(1)->SetText(QString());
            // The same value as the note's default of 132. The two page boxes stay empty until
            // step 12, when the file's numbers are known.
            ZRVMskEdBox1_(2)->SetText(QStringLiteral("0132"));
        }))
        return;
    controls::ZRVDropList* deleteAfter = ZRVDropList1_(0);
    // May be null. Without a main window the delete choice becomes "No", and step 10 also hides
    // the list.
    hostfiles::CommandWindow* main = hostfiles::Window();
    if (!frame.Do(9, [&] {
            deleteAfter->Clear();
            deleteAfter->AddItem(QStringLiteral("Yes"));
            deleteAfter->AddItem(QStringLiteral("No"));
            // Entry 1 is "Yes" and entry 2 "No"; a DeleteAfterPrinting() of 0 is the value that
            // selects "Yes".
            deleteAfter->SetListIndex(main && main->DeleteAfterPrinting() == 0 ? 1 : 2);
        }))
        return;
    if (!frame.Do(10, [&] {
            // Hiding the list does not take its value out of play, since Route reads the text
            // either way. Where a file must not be deleted, "No" has to be chosen as well as the
            // list hidden, as here and in the block below.
            if (main && main->Tab() == 2) {
                deleteAfter->SetListIndex(2);
                deleteAfter->setVisible(false);
            } else {
                deleteAfter->setVisible(AccessOption(7, 1) == QLatin1String("U"));
            }
            // Whenever the main window's delete button is off (no right, a tab without
            // entries, a tab that deletes nothing on the host) the file is not deleted.
            if (!main || !main->DeleteButtonEnabled() || !main->DeleteAllowed()) {
                deleteAfter->setVisible(false);
                deleteAfter->SetListIndex(2);
            }
        }))
        return;
    // The file's own numbers, when it is one of the shown report files.
    if (!frame.Do(11, [&] {
            // The file number is the six bytes after the designator's first two. With no match
            // among the shown files, the record keeps the numbers it came with.
            const QByteArray number = rec.Designator().mid(2, 6);
            for (size_t i = 1; i < link.gShownPrintFiles.size(); ++i) {
                const hostlink::typPrintFileEntry& r = link.gShownPrintFiles[i];
                if (r.FileNum() == number) {
                    // The numbers go in as zero-filled text, 12 as "0012".
                    rec.SetHostValue(Four(r.HostValueValue()));
                    rec.SetBeginNum(Four(r.BeginNumValue()));
                    rec.SetEndNum(Four(r.EndNumValue()));
                    break;
                }
            }
        }))
        return;
    if (!frame.Do(12, [&] {
            // Has to follow step 11, which may just have replaced these numbers. Going through a
            // number drops the leading zeros: "0012" shows as "12", and zero still shows as "0".
            ZRVMskEdBox1_(0)->SetText(rt::Format(int64_t(rt::Val(rec.BeginNum())), QStringLiteral("###0")));
            // The largest number the six-digit box can hold stands for "to the end"; the file's
            // own end number appears only in the note beside it.
            ZRVMskEdBox1_(1)->SetText(QStringLiteral("999999"));
            lblTo_->setText(QStringLiteral("(") + rt::Format(int64_t(rt::Val(rec.EndNum())), QStringLiteral("###0")) +
                            QStringLiteral(")"));
        }))
        return;
    if (!frame.Do(13, [&] { InitializeIcons(); }))
        return;
    if (!frame.Do(14, [&] { lblRoute_->setText(QStringLiteral("Route File: ") + rt::FromCp1252(rec.Designator())); }))
        return;
    // Only the display changes: the hidden copies and priority keep their values, and Route still
    // writes them to the record.
    frame.Do(15, [&] {
        if (nebu) {
            copies->setVisible(false);
            priority->setVisible(false);
            Label2_(0)->setVisible(false);
        }
    });
}

void frmRoute::InitializeIcons()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub InitializeIcons"));
    if (!frame.Do(1, [&] {
            QString name = QString::fromLatin1(resources::kProgramIconName);
            const QPixmap icon = ui::GetStdResPicture(name, true, 0, resources::Icon, false, 16, 16);
            // When the picture cannot be had, the icon taken from the main window in Form_Load
            // stays.
            if (!icon.isNull())
                setWindowIcon(QIcon(icon));
        }))
        return;
    if (!frame.Do(2, [&] {
            imgRoute_.clear();
            // Pairs of the key used for the buttons below and the name of the picture resource,
            // which differ for "route".
            for (const auto& [key, picture] : {std::pair{"route", "copy1"}, std::pair{"cancel", "cancel"}}) {
                QString name = QString::fromLatin1(picture);
                imgRoute_.insert(QString::fromLatin1(key),
                                 QIcon(ui::GetStdResPicture(name, false, 0, resources::Picture, false, 24, 24)));
            }
        }))
        return;
    frame.Do(3, [&] {
        tbrRoute_->setIconSize(QSize(24, 24));
        routeButton_->setIcon(imgRoute_.value(QStringLiteral("route")));
        cancelButton_->setIcon(imgRoute_.value(QStringLiteral("cancel")));
    });
}

// Looks up the chosen printer by its shown name, ignoring case, and selects the format file it
// names as default. That may be a format file's name or its description. When nothing fits, entry
// 1 ("no format") is chosen.
void frmRoute::SetDefaultFormatFile()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub SetDefaultFormatFile"));
    frame.Do(1, [&] {
        const hostlink::HostLinkState& link = hostlink::HostLink();
        controls::ZRVCombo* format = ZRVCombo1_(1);
        bool found = false;
        const QString chosen = rt::RTrim(ZRVPrinter_->Text()).toUpper();
        for (size_t i = 1; i < link.gRoutablePrinters.size() && !found; ++i) {
            const hostlink::D_PRINTER* p = Printer(i);
            if (!p || Shown(p->DisplayName).toUpper() != chosen)
                continue;
            const QString dflt = Shown(p->DefaultFormatFile).toUpper();
            // A printer without a default means "no format". Setting found ends the search at the
            // loop's next test, which the continue leads to.
            if (dflt.isEmpty()) {
                if (format->ListCount() >= 1) {
                    format->SetListIndex(1);
                    found = true;
                }
                continue;
            }
            for (size_t k = 1; k < link.gFormatFileNames.size(); ++k) {
                const QString name = Shown(link.gFormatFileNames[k]);
                const QString desc = k < link.gFormatFileDescs.size() ? Shown(link.gFormatFileDescs[k]) : QString();
                if (name.toUpper() != dflt && desc.toUpper() != dflt)
                    continue;
                // The list holds the description where there is one and the name otherwise, so
                // both are tried. If neither is in the list, the present choice stays, and found
                // still keeps the fallback below from replacing it.
                int item = format->Find(desc);
                if (item < 1)
                    item = format->Find(name);
                if (item >= 1)
                    format->SetListIndex(item);
                found = true;
                break;
            }
        }
        if (!found && format->ListCount() >= 1)
            format->SetListIndex(1);
    });
}

// The arguments serve only the trace; the printer is read back from the list itself.
void frmRoute::ZRVPrinter_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub ZRVPrinter_ItemSelected"), [ItemIndex, UserGenerated] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    // Whoever chose the printer, its default format file follows.
    frame.Do(1, [&] { SetDefaultFormatFile(); });
}

// Repairs a page range that runs backwards. Leaving the from box resets only that box to the
// file's first page; leaving the to box resets both ends. Route calls it for 0 and then 1: with a
// first page of 30, a range of 50 to 20 becomes 30 to 20 and then 30 to 999999, while with a first
// page of 1 the first call gives 1 to 20 and the second leaves it.
void frmRoute::ZRVMskEdBox1_LostFocus(int Index)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub ZRVMskEdBox1_LostFocus"),
                                [Index] { return errortrap::TraceArgs().Value("Index", Index).Text(); });
    frame.Do(1, [&] {
        const hostfiles::typRouteRec& rec = hostfiles::State().gRouteRec;
        const QString begin = rt::Format(int64_t(rt::Val(rec.BeginNum())), QStringLiteral("###0"));
        const double from = rt::Val(ZRVMskEdBox1_(0)->Text());
        const double to = rt::Val(ZRVMskEdBox1_(1)->Text());
        if (Index == 0) {
            if (from < 0 || to < from)
                ZRVMskEdBox1_(0)->SetText(begin);
        } else if (Index == 1) {
            if (from > to) {
                ZRVMskEdBox1_(0)->SetText(begin);
                ZRVMskEdBox1_(1)->SetText(QStringLiteral("999999"));
            }
        }
    });
}

// The numbers are those the constructor's connections pass: 1 for Route, 2 for Cancel. The menu
// entries end in the same two methods.
void frmRoute::tbrRoute_ButtonClick(int Button)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub tbrRoute_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    frame.Do(1, [&] {
        if (Button == 1)
            Route();
        else if (Button == 2)
            CancelPrint();
    });
}

void frmRoute::mnuRoute_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuRoute_Click"));
    frame.Do(1, [&] { Route(); });
}

void frmRoute::mnuCancel_Click()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub mnuCancel_Click"));
    frame.Do(1, [&] { CancelPrint(); });
}

// Hides the dialog first and then reads its controls, so the form has to stay loaded to the end. A
// step that fails returns with booRouted still false; the unload then empties the designator and
// RouteDialog answers false.
void frmRoute::Route()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Route"));
    hostfiles::typRouteRec& rec = hostfiles::State().gRouteRec;
    const hostlink::HostLinkState& link = hostlink::HostLink();
    // The page range is checked here too, whatever box had the focus.
    if (!frame.Do(1, [&] {
            ZRVMskEdBox1_LostFocus(0);
            ZRVMskEdBox1_LostFocus(1);
            Hide();
            // Handles waiting events, among which may be the close of the program; hence the test
            // right after this step.
            rt::DoEvents();
        }))
        return;
    // Unloaded meanwhile (the close unloads every window), or the close begun: no route.
    if (!IsLoaded() || util::Util().gbooClosing)
        return;
    // Kept as shown, because it is needed twice: to find the host's name for the record, and to be
    // saved in step 8.
    const QString printerText = ZRVPrinter_->Text();
    if (!frame.Do(2, [&] {
            // The shown text is the fallback when no printer matches; otherwise the record gets
            // HostPrinter, the name the host uses.
            QByteArray printer = rt::ToCp1252(printerText);
            for (size_t i = 1; i < link.gRoutablePrinters.size(); ++i)
                if (const hostlink::D_PRINTER* p = Printer(i); p && Shown(p->DisplayName) == rt::RTrim(printerText)) {
                    printer = p->HostPrinter;
                    break;
                }
            rec.SetPrinter(printer);
        }))
        return;
    const QString formatText = ZRVCombo1_(1)->Text();
    if (!frame.Do(3, [&] {
            // Starts from the shown text like the printer above. A match on name or description,
            // here with exact case, puts the file's name in the record.
            QByteArray format = rt::ToCp1252(formatText);
            for (size_t k = 1; k < link.gFormatFileNames.size(); ++k) {
                const QString name = Shown(link.gFormatFileNames[k]);
                const QString desc = k < link.gFormatFileDescs.size() ? Shown(link.gFormatFileDescs[k]) : QString();
                const QString t = rt::RTrim(formatText);
                if (name == t || desc == t) {
                    format = link.gFormatFileNames[k];
                    break;
                }
            }
            // Comes after the search so that it has the last word: the "no format" text goes into
            // the record as a single blank.
            if (formatText == kNoFormat)
                format = " ";
            rec.SetFormatFile(format);
        }))
        return;
    if (!frame.Do(4, [&] {
            const bool nebu = Nebu();
            // Form_Load hides both fields when Nebu() is true, so the record gets empty values
            // whatever the controls hold.
            rec.SetEnvironmentFile(nebu ? QByteArray() : rt::ToCp1252(ZRVCombo1_(4)->Text()));
            rec.SetSpecialForms(nebu ? QByteArray() : rt::ToCp1252(ZRVCombo1_(3)->Text()));
        }))
        return;
    // "Y" or "N", from the entries "Yes" and "No"; the record and the settings get the same
    // letter.
    const QByteArray deleteFlag = rt::ToCp1252(ZRVDropList1_(0)->Text().left(1));
    if (!frame.Do(5, [&] { rec.SetDeleteFlag(deleteFlag); }))
        return;
    // "7" becomes "07", while text that is not a number is cut to its first two characters.
    auto twoDigits = [](const QString& text) {
        return rt::IsNumeric(text) ? rt::ToCp1252(rt::Format(int64_t(rt::Val(text)), QStringLiteral("00")))
                                   : rt::ToCp1252(text.left(2));
    };
    // Declared outside the step because step 8 saves the same two-digit texts. Form_Load finds
    // them again only because its list entries have that form too.
    QByteArray copies;
    QByteArray priority;
    if (!frame.Do(6, [&] {
            copies = twoDigits(ZRVCombo1_(2)->Text());
            priority = twoDigits(ZRVDropList1_(1)->Text());
            rec.SetCopies(copies);
            rec.SetOutputPriority(priority);
        }))
        return;
    if (!frame.Do(7, [&] {
            // Six digits with leading zeros for all three fields: page "12" becomes "000012" and
            // record size "0132" becomes "000132".
            auto six = [](const QString& text) {
                return rt::ToCp1252(rt::Format(int64_t(rt::Val(text)), QStringLiteral("000000")));
            };
            rec.SetFromPage(six(ZRVMskEdBox1_(0)->Text()));
            rec.SetToPage(six(ZRVMskEdBox1_(1)->Text()));
            rec.SetOutputRecordSize(six(ZRVMskEdBox1_(2)->Text()));
        }))
        return;
    // Without a proxy nothing is saved, but the route still goes on to step 12. The pointer is
    // used only in step 8; the later steps each ask again.
    if (settings::MFProxy* proxy = Proxy()) {
        if (!frame.Do(8, [&] {
                // The shown texts are saved rather than the host's names, since Form_Load selects
                // by what the lists show.
                cat::Queue(*proxy, cat::kRoutePrinter, rt::ToCp1252(printerText));
                cat::Queue(*proxy, cat::kRouteFormatFile, rt::ToCp1252(formatText));
                cat::Queue(*proxy, cat::kRouteSpecialForms, rt::ToCp1252(ZRVCombo1_(3)->Text()));
                cat::Queue(*proxy, cat::kRouteEnvironment, rt::ToCp1252(ZRVCombo1_(4)->Text()));
                cat::Queue(*proxy, cat::kRouteDeleteFile, deleteFlag);
                cat::Queue(*proxy, cat::kRouteCopies, copies);
                cat::Queue(*proxy, cat::kRouteOutPri, priority);
            }))
            return;
        if (!frame.Do(9, [&] {
                if (settings::MFProxy* p = Proxy())
                    p->UpdateSettings();
            }))
            return;
        // A call that finds the server gone begins the close, which lets the proxy go.
        if (!frame.Do(10, [&] {
                if (settings::MFProxy* p = Proxy())
                    p->AddSettingsRequest(cat::kMRoute, QByteArray(), true);
            }))
            return;
        if (!frame.Do(11, [&] {
                if (settings::MFProxy* p = Proxy())
                    p->GetRequestedSettings(true, 5);
            }))
            return;
    }
    frame.Do(12, [&] {
        // Must be set before the unload: Form_Unload and RouteDialog's handler both read it while
        // the dialog goes down.
        booRouted = true;
        Unload(controls::FormCode);
    });
}

// An empty designator in the record means that no file is to be routed. Form_Unload would empty it
// too, as booRouted is still false here.
void frmRoute::CancelPrint()
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub CancelPrint"));
    if (!frame.Do(1, [&] { hostfiles::State().gRouteRec.SetDesignator(""); }))
        return;
    frame.Do(2, [&] { Unload(controls::FormCode); });
}

// Covers the ways out that pass through neither Route nor CancelPrint, such as the title bar's
// close button. After a finished route the designator is kept for the code that goes on with the
// record.
void frmRoute::Form_Unload(int& Cancel)
{
    errortrap::TraceFrame frame(kSource, QStringLiteral("Sub Form_Unload"),
                                [Cancel] { return errortrap::TraceArgs().Value("Cancel", Cancel).Text(); });
    frame.Do(1, [&] {
        if (!booRouted)
            hostfiles::State().gRouteRec.SetDesignator("");
    });
}

// Gives false without showing anything once the program is closing. The caller reads the choices
// from hostfiles::State().gRouteRec when the result is true.
bool RouteDialog()
{
    if (util::Util().gbooClosing)
        return false;
    auto* dialog = new frmRoute();
    // Turns null if the dialog is destroyed while it is shown, so both the handler and the check
    // after Show can test it.
    QPointer<frmRoute> guard(dialog);
    bool routed = false;
    // The routed flag is read as the dialog unloads, before the unload clears it.
    QObject::connect(dialog, &controls::Form::Unloaded, [&routed, guard] {
        if (guard)
            routed = guard->booRouted;
    });
    dialog->Show(true);
    // Route may have stopped after hiding the dialog, which leaves it loaded. It is unloaded here,
    // since the handler above writes to a local variable of this function and must not run after
    // the return.
    if (guard && guard->IsLoaded())
        guard->Unload(controls::FormCode);
    return routed;
}

// Until this has run, the hostfiles code has no route dialog from here to call; it reaches the
// viewer only through this callback.
void InstallRouteDialog()
{
    hostfiles::State().seams.ShowRouteDialog = [] { return RouteDialog(); };
}

}  // namespace viewer
