#include "TestSupport.h"

#include "platform/runtime/RuntimeError.h"

namespace testsupport {

void MsgBoxScript::Reset()
{
    answers_.clear();
    shown_.clear();
}

int MsgBoxScript::Handle(const shell::MsgBoxCall& call)
{
    shown_.push_back(call);
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted message box: \"" << call.prompt.toStdString() << "\" (" << call.title.toStdString()
                      << ")";
        return shell::DefaultAnswer(call);
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void FileDialogScript::Reset()
{
    answers_.clear();
    shown_.clear();
}

QString FileDialogScript::Handle(const shell::FileDialogCall& call)
{
    shown_.push_back(call);
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << call.title.toStdString();
        return {};
    }
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
}

int32_t ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

MsgBoxScript& MsgBoxes()
{
    static MsgBoxScript script;
    return script;
}

FileDialogScript& FileDialogs()
{
    static FileDialogScript script;
    return script;
}

}  // namespace testsupport
