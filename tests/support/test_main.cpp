// One QApplication for the whole test program, a private APPDATA, and the seams
// that keep a test from blocking on a box or ending the process.

#include "TestSupport.h"

#include "errortrap/Application.h"
#include "platform/runtime/Events.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace testsupport {

namespace {
QString g_appData;

// Each test starts with empty scripts and ends having used all its answers.
class ScriptListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        MsgBoxes().Reset();
        FileDialogs().Reset();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        EXPECT_EQ(MsgBoxes().Pending(), 0u) << "scripted message box answers left unused";
    }
};

[[noreturn]] void ThrowEnded(int status) { throw ProcessEnded{status}; }
}  // namespace

QString TestAppData() { return g_appData; }

}  // namespace testsupport

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir appData;
    if (!appData.isValid())
        return 2;
    testsupport::g_appData = appData.path();
    qputenv("APPDATA", appData.path().toLocal8Bit());
    // The net utility the tests start only logs what it would open: no office program
    // appears on the desktop of whoever runs the tests.
    qputenv("ZRVNETUTL_LOG_ONLY", "1");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }

    errortrap::Application app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ScriptListener);

    testsupport::UseScriptedMsgBoxes();
    shell::SetFileDialogHandler(
        [](const shell::FileDialogCall& call) { return testsupport::FileDialogs().Handle(call); });
    rt::SetEndHandler(&testsupport::ThrowEnded);

    return RUN_ALL_TESTS();
}
