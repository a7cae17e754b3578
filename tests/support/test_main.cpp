// One QApplication for the whole test program, a private APPDATA, and the seams
// that keep a test from blocking on a box or ending the process.

#include "CupsdProcess.h"
#include "TestSupport.h"

#include "errortrap/Application.h"
#include "platform/controls/FontMapping.h"
#include "platform/runtime/Events.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gmock/gmock.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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
#if defined(__SANITIZE_ADDRESS__)
    // A death test's child ends through exit() or abort() by design, while the toolkit's font
    // library still holds caches it reaches by no pointer of its own: nothing it leaves is a
    // leak of the program's.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            __lsan_disable();
#endif
    QTemporaryDir appData;
    if (!appData.isValid())
        return 2;
    // The screen a user of the windows has: 1600 by 1000 at 96 dots per inch.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QTemporaryDir screenDir;
    if ((platform.isEmpty() || platform == "offscreen") && screenDir.isValid()) {
        QFile screen(screenDir.filePath(QStringLiteral("screen.json")));
        if (screen.open(QIODevice::WriteOnly))
            screen.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
    }
    testsupport::g_appData = appData.path();
    // Printer instances the tests save stay out of the user's own list.
    QTemporaryDir cupsHome;
    if (cupsHome.isValid())
        testsupport::CupsdProcess::KeepPrinterOptionsIn(cupsHome.path());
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
    // The windows measure what a user sees: the program's fonts and scale.
    controls::ApplyFontMapping();
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ScriptListener);

    testsupport::UseScriptedMsgBoxes();
    shell::SetFileDialogHandler(
        [](const shell::FileDialogCall& call) { return testsupport::FileDialogs().Handle(call); });
    rt::SetEndHandler(&testsupport::ThrowEnded);

    return RUN_ALL_TESTS();
}
