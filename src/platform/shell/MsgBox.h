#pragma once
// Message boxes and the common file dialogs, with the old flag and answer codes.
// Tests install a handler that answers from a script and records every box.

#include <QString>
#include <functional>

namespace shell {

// Buttons (low nibble), icon, default button: added together as the old flags were.
enum MsgBoxFlags : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
    ApplicationModal = 0,
    SystemModal = 4096,
};

// Answers.
enum MsgBoxResult : int {
    ResultOK = 1,
    ResultCancel = 2,
    ResultAbort = 3,
    ResultRetry = 4,
    ResultIgnore = 5,
    ResultYes = 6,
    ResultNo = 7,
};

struct MsgBoxCall {
    QString prompt;
    QString title;
    int buttons = 0;  // flags & 7
    int icon = 0;     // flags & 112
    int defaultButton = 0;  // 0, 1 or 2
};

// Splits the old flags into their parts.
MsgBoxCall DescribeMsgBox(const QString& prompt, int flags, const QString& title);

// The answer of the default button of a box, and of closing it with Escape.
int DefaultAnswer(const MsgBoxCall& call);
int EscapeAnswer(const MsgBoxCall& call);

// Shows a modal box and returns the answer. The title defaults to the application's.
int MsgBox(const QString& prompt, int flags = OKOnly, const QString& title = {});

using MsgBoxHandler = std::function<int(const MsgBoxCall&)>;
// Replaces the real box (tests); an empty handler restores it.
void SetMsgBoxHandler(MsgBoxHandler handler);

// Common dialogs. Each answers the chosen path, or an empty text when cancelled.
enum class FileDialogKind { Open, Save, Folder };

struct FileDialogCall {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString folder;   // where it starts
    QString fileName; // suggested name (save)
    QString filter;   // "Text files (*.txt);;All files (*)"
    bool confirmOverwrite = true;  // save: ask before replacing an existing file
};

QString GetOpenFileName(const QString& title, const QString& folder = {}, const QString& filter = {});
QString GetSaveFileName(const QString& title, const QString& folder = {}, const QString& fileName = {},
                        const QString& filter = {}, bool confirmOverwrite = true);
QString BrowseForFolder(const QString& title, const QString& folder = {});

using FileDialogHandler = std::function<QString(const FileDialogCall&)>;
void SetFileDialogHandler(FileDialogHandler handler);

}  // namespace shell
