/*
 * Shows message boxes and file dialogs, translating between the old flag and answer codes and Qt's
 * widgets. MsgBox splits the flags into a MsgBoxCall, then answers from the closing state, an
 * installed handler or a real box, in that order. The file dialogs pass through RunDialog, which
 * keeps the same order. The two handlers live in static variables that the setters replace.
 */
#include "platform/shell/MsgBox.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace shell {

namespace {

// Returned by reference so that SetMsgBoxHandler can assign through it. Being local, the handler
// is constructed on first use, whatever the order of other static objects.
MsgBoxHandler& BoxHandler()
{
    static MsgBoxHandler handler;
    return handler;
}

FileDialogHandler& DialogHandler()
{
    static FileDialogHandler handler;
    return handler;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// The order of the entries is part of the contract: defaultButton is an index into this list. The
// list is never empty, which lets callers compute size() - 1.
std::vector<ButtonSpec> ButtonsOf(int buttons)
{
    switch (buttons) {
    case OKCancel:
        return {{QMessageBox::Ok, ResultOK}, {QMessageBox::Cancel, ResultCancel}};
    case AbortRetryIgnore:
        return {{QMessageBox::Abort, ResultAbort}, {QMessageBox::Retry, ResultRetry}, {QMessageBox::Ignore, ResultIgnore}};
    case YesNoCancel:
        return {{QMessageBox::Yes, ResultYes}, {QMessageBox::No, ResultNo}, {QMessageBox::Cancel, ResultCancel}};
    case YesNo:
        return {{QMessageBox::Yes, ResultYes}, {QMessageBox::No, ResultNo}};
    case RetryCancel:
        return {{QMessageBox::Retry, ResultRetry}, {QMessageBox::Cancel, ResultCancel}};
    default:
        return {{QMessageBox::Ok, ResultOK}};
    }
}

int ShowReal(const MsgBoxCall& call)
{
    // On the heap: a window closed while the box waits (a lost link ends the program from
    // inside it) deletes its children, and a box on the stack would be freed twice.
    QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
    box->setWindowTitle(call.title);
    box->setText(call.prompt);
    switch (call.icon) {
    case Critical: box->setIcon(QMessageBox::Critical); break;
    case Question: box->setIcon(QMessageBox::Question); break;
    case Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Information: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    const auto specs = ButtonsOf(call.buttons);
    QMessageBox::StandardButtons set;
    for (const auto& s : specs)
        set |= s.button;
    box->setStandardButtons(set);
    // A default beyond the last button falls back to the last: DefaultButton3 on a YesNo box gives
    // min(2, 1) = 1, so No.
    const size_t def = std::min<size_t>(static_cast<size_t>(call.defaultButton), specs.size() - 1);
    box->setDefaultButton(specs[def].button);
    // Ties the Escape key to the answer that EscapeAnswer reports, so dismissing the box and
    // losing it with the program look the same to the caller.
    const int escape = EscapeAnswer(call);
    for (const auto& s : specs)
        if (s.answer == escape)
            box->setEscapeButton(s.button);
    // exec() runs its own event loop, in which the box may be deleted. The QPointer then reads as
    // null and has to be tested before the box is used again.
    const int pressed = box->exec();
    if (!box || rt::ProgramClosing())
        return escape;  // went with its window, or closed with the program: nobody answered
    delete box;
    // exec() returns Qt's button value, which is mapped back to the old answer code through the
    // same list that made the buttons.
    for (const auto& s : specs)
        if (s.button == pressed)
            return s.answer;
    return escape;
}

}  // namespace

// For YesNo + Question + DefaultButton2, 4 + 32 + 256 = 292 splits into buttons 4, icon 32 and
// default 256 >> 8 = 1. The modality bits are masked away. Button codes 6 and 7 have no layout and
// become a plain OK box.
MsgBoxCall DescribeMsgBox(const QString& prompt, int flags, const QString& title)
{
    MsgBoxCall call;
    call.prompt = prompt;
    call.title = title.isEmpty() ? rt::App().Title : title;
    call.buttons = flags & 7;
    if (call.buttons > RetryCancel)
        call.buttons = OKOnly;
    call.icon = flags & 112;
    call.defaultButton = (flags & 768) >> 8;
    return call;
}

// Clamps the index just as ShowReal does, so the answer is that of the button a real box would
// preselect.
int DefaultAnswer(const MsgBoxCall& call)
{
    const auto specs = ButtonsOf(call.buttons);
    const size_t def = std::min<size_t>(static_cast<size_t>(call.defaultButton), specs.size() - 1);
    return specs[def].answer;
}

// The default covers the three layouts that have a Cancel button. Each answer here must belong to
// a button that ButtonsOf lists for the layout, or ShowReal finds no button to bind to Escape.
int EscapeAnswer(const MsgBoxCall& call)
{
    switch (call.buttons) {
    case OKOnly: return ResultOK;
    case AbortRetryIgnore: return ResultAbort;
    case YesNo: return ResultNo;
    default: return ResultCancel;
    }
}

int MsgBox(const QString& prompt, int flags, const QString& title)
{
    const MsgBoxCall call = DescribeMsgBox(prompt, flags, title);
    // Once the program closes no box opens: nobody is there to answer it.
    if (rt::ProgramClosing())
        return EscapeAnswer(call);
    if (BoxHandler())
        return BoxHandler()(call);
    return ShowReal(call);
}

void SetMsgBoxHandler(MsgBoxHandler handler) { BoxHandler() = std::move(handler); }

namespace {

// While the program closes the answer is an empty text, the same as for a cancelled dialog, so
// callers have one case to handle. This test comes before the handler, which is therefore not
// asked either.
QString RunDialog(const FileDialogCall& call)
{
    if (rt::ProgramClosing())
        return {};
    if (DialogHandler())
        return DialogHandler()(call);
    QWidget* parent = QApplication::activeWindow();
    switch (call.kind) {
    case FileDialogKind::Open:
        return QFileDialog::getOpenFileName(parent, call.title, call.folder, call.filter);
    case FileDialogKind::Save: {
        // A suggested name that holds its whole path starts the dialog as it stands.
        QString start = call.folder;
        // Folder "/home/docs" and name "a.txt" start at "/home/docs/a.txt"; with no folder the
        // name stands alone, and with no name the dialog starts in the folder.
        if (!call.fileName.isEmpty())
            start = start.isEmpty() || QDir::isAbsolutePath(call.fileName) ? call.fileName
                                                                            : start + QLatin1Char('/') + call.fileName;
        return QFileDialog::getSaveFileName(parent, call.title, start, call.filter, nullptr,
                                            call.confirmOverwrite ? QFileDialog::Options()
                                                                  : QFileDialog::DontConfirmOverwrite);
    }
    case FileDialogKind::Folder:
        return QFileDialog::getExistingDirectory(parent, call.title, call.folder);
    }
    return {};
}

}  // namespace

QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter)
{
    return RunDialog({FileDialogKind::Open, title, folder, {}, filter});
}

QString GetSaveFileName(const QString& title, const QString& folder, const QString& fileName, const QString& filter,
                        bool confirmOverwrite)
{
    return RunDialog({FileDialogKind::Save, title, folder, fileName, filter, confirmOverwrite});
}

QString BrowseForFolder(const QString& title, const QString& folder)
{
    return RunDialog({FileDialogKind::Folder, title, folder, {}, {}});
}

void SetFileDialogHandler(FileDialogHandler handler) { DialogHandler() = std::move(handler); }

}  // namespace shell
