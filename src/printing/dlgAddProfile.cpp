/*
 * Asks for the name of a new print profile and enters it in the print dialog's name list. OK puts
 * "P:" or "G:" before the typed text, according to the type chosen in the print dialog, and
 * searches the list for that entry. A new entry goes through AddNewProfile and is saved; an
 * existing one is first selected, confirmed and deleted, then added again. The work is done on the
 * frmPrint passed in and on the state behind Print(), and whether that dialog still stands is
 * tested again after each question.
 */
#include "printing/dlgAddProfile.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintState.h"
#include "printing/frmPrint.h"
#include "ui/Pictures.h"
#include "util/UtilState.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QString>

namespace printing {

namespace {

const QString kForm = QStringLiteral("dlgAddProfile");

using controls::TwipsToPixels;

}  // namespace

dlgAddProfile::dlgAddProfile(frmPrint& print, QWidget* parent) : controls::Form(kForm, parent), print_(print)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Dialog Caption"));
    // Sizes are in twips, 1440 to the inch: at 96 dots per inch 5250 by 1830 twips give 350 by 122
    // pixels.
    setFixedSize(TwipsToPixels(5250), TwipsToPixels(1830));

    qtxtbxProfileName_ = new controls::ZRVTextBox(this);
    qtxtbxProfileName_->setObjectName(QStringLiteral("qtxtbxProfileName"));
    qtxtbxProfileName_->SetCaption(QStringLiteral("Profile Name"));
    qtxtbxProfileName_->SetMaxLength(kMaxName);
    qtxtbxProfileName_->setGeometry(TwipsToPixels(240), TwipsToPixels(480), TwipsToPixels(4695), TwipsToPixels(315));

    OKButton_ = new QPushButton(QStringLiteral("OK"), this);
    OKButton_->setObjectName(QStringLiteral("OKButton"));
    SetDefaultButton(OKButton_);
    OKButton_->setGeometry(TwipsToPixels(1320), TwipsToPixels(1080), TwipsToPixels(1215), TwipsToPixels(375));

    // Not bound to Escape.
    CancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton_->setObjectName(QStringLiteral("CancelButton"));
    CancelButton_->setAutoDefault(false);
    CancelButton_->setGeometry(TwipsToPixels(2760), TwipsToPixels(1080), TwipsToPixels(1215), TwipsToPixels(375));

    connect(OKButton_, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton_, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

void dlgAddProfile::Form_Load()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_Load"), QStringLiteral("()"));
    frame.Do(1, [&] {
        ui::SetProgramWindowIcon(*this);
        // Centred on the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // The screen's own origin is added because a primary screen need not start at 0,0. A
            // window of 350 by 122 on a 1920 by 1080 screen at 0,0 goes to 960 - 175 = 785 and 540
            // - 61 = 479.
            move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
        }
    });
}

void dlgAddProfile::showEvent(QShowEvent* event)
{
    controls::Form::showEvent(event);
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub Form_Activate"), QStringLiteral("()"));
    // The focus is given at each show, so the user can type the name without clicking first.
    frame.Do(1, [&] { qtxtbxProfileName_->setFocus(); });
}

void dlgAddProfile::CancelButton_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub CancelButton_Click"), QStringLiteral("()"));
    frame.Do(1, [&] { Unload(controls::FormCode); });
}

void dlgAddProfile::OKButton_Click()
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub OKButton_Click"), QStringLiteral("()"));
    // Questions and the delete let events run, and either window can be destroyed meanwhile. A
    // QPointer turns null then, where a plain pointer or the print_ reference would dangle.
    QPointer<dlgAddProfile> self(this);
    QPointer<frmPrint> print(&print_);
    // The print dialog unloaded or the program's close begun while a question was open:
    // the profile is neither added nor saved.
    const auto gone = [&] { return !controls::IsLoaded(print) || util::Util().gbooClosing; };
    frame.Do(1, [&] {
        // The blank test alone trims; the entry keeps the text as typed.
        const QString typed = qtxtbxProfileName_->Text();
        if (rt::RTrim(typed).isEmpty() || gone())
            return;
        // With option 1 chosen, "Sales" becomes "P:Sales"; with another value it becomes
        // "G:Sales". The prefix comes on top of kMaxName, so an entry can be 32 characters long.
        const QString entry = (print->ZRVOptionGroup3()->Value() == 1 ? QStringLiteral("P:") : QStringLiteral("G:")) + typed;
        controls::ZRVDropList* names = print->qdpOutputName();
        // List positions count from 1, so 0 is free to mean "not in the list". The comparison
        // respects case: "P:sales" does not match "P:Sales".
        int found = 0;
        for (int i = 1; i <= names->ListCount() && found == 0; ++i)
            if (rt::RTrim(names->List(i)) == entry)
                found = i;
        if (found == 0) {
            AddNewProfile(entry);
            print->SaveProfile();
            return;
        }
        const int answer = shell::MsgBox(
            QStringLiteral("Profile Name Already Exists. Would you like to overwrite existing profile?"),
            shell::YesNo | shell::DefaultButton1, QStringLiteral("Profile Name Exists"));
        if (gone())
            return;
        // Selected before the answer is looked at, so after a No the print dialog shows the
        // existing entry.
        names->SetListIndex(found);
        if (answer != shell::ResultYes)
            return;
        // Selecting the old entry fetched its values; they must not replace the settings
        // being saved over it while the delete question is open.
        print->KeepScreenOverFetches();
        // A delete that was declined or refused ends the overwrite: nothing is added twice.
        if (!print->DeleteProfile() || gone())
            return;
        AddNewProfile(entry);
        print->SaveProfile();
    });
    // The returns above leave just the lambda, so a blank name or a No also arrives here and
    // closes the dialog.
    if (self)
        Unload(controls::FormCode);
}

void dlgAddProfile::AddNewProfile(const QString& strProfileName)
{
    errortrap::TraceFrame frame(kForm, QStringLiteral("Sub AddNewProfile"),
                                [&] { return errortrap::TraceArgs().Value("strProfileName", strProfileName).Text(); });
    // Each step runs only when the one before it succeeded, so an entry that could not be stored
    // or listed is not selected.
    if (!frame.Do(1, [&] { Print().booDirtyProfileAdded = true; }))
        return;
    // The dialog's own until its save goes.
    if (!frame.Do(2, [&] {
            // The store keeps Windows-1252 bytes while the list shows the QString, so both forms
            // are written from the same name.
            Print().gProfileNames.push_back(rt::ToCp1252(strProfileName));
            Print().unsavedProfile = rt::ToCp1252(strProfileName);
        }))
        return;
    controls::ZRVDropList* names = print_.qdpOutputName();
    if (!frame.Do(3, [&] { names->AddItem(strProfileName); }))
        return;
    // NewIndex counts from 0 and SetListIndex from 1: the first entry added reports 0 and is
    // selected as 1.
    frame.Do(4, [&] { names->SetListIndex(names->NewIndex() + 1); });
}

}  // namespace printing
