// The console password never leaves the program's memory: with every trace destination,
// the diagnostic log and all status levels on, wrong entries, a right one that resets the
// count and a lock-out leave none of the typed texts in any file the program wrote, a
// crash report written while the prompt's caller is on the stack included.

#include "../app/MainLoadSupport.h"

#include "admin/AdminState.h"
#include "admin/frmPassword.h"
#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/kernel/Kernel.h"
#include "platform/runtime/App.h"
#include "platform/runtime/RuntimeError.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

class ConsolePassword : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appData_.isValid());
        ASSERT_TRUE(program_.isValid());
        savedAppData_ = qgetenv("APPDATA");
        qputenv("APPDATA", appData_.path().toLocal8Bit());
        savedPath_ = rt::App().Path;
        rt::SetAppPathForTesting(program_.path());
        MainWindowTest::SetUp();
        // Every trace destination with arguments, the diagnostic log and every status level.
        QFile ini(program_.path() + QStringLiteral("/FSCLIENT.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Log File]\nCircularLog=1\nWrite To Disk=1\nCapture To Disk=1\n"
                  "[include]\nArguments=1\nResources=0\nMemory=0\nUser=1\n");
        ini.close();
        errortrap::ResetForTesting();
        errortrap::fsSTART();
        errortrap::SetErrorDialogHandler([this] {
            ++reports_;
            return int16_t(0);
        });
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
        kernel::CommandLineParms().ParseLine(QStringLiteral("ZRVLOG=Y"));
        util::Util().intStatusDisplayLevel = 99;
        util::Util().intStatusLogLevel = 99;
    }
    void TearDown() override
    {
        answerer_.reset();
        MainWindowTest::TearDown();
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        errortrap::ResetForTesting();
        kernel::CommandLineParms().ParseLine(QString());
        rt::SetAppPathForTesting(savedPath_);
        qputenv("APPDATA", savedAppData_);
    }

    // Each prompt that opens gets the next text typed and OK pressed. With `probe`, an error
    // is raised right after the OK, while the console's Execute still waits on the prompt.
    void Answer(const QStringList& texts, bool probe)
    {
        texts_ = texts;
        probe_ = probe;
        answerer_ = std::make_unique<QTimer>();
        answerer_->setInterval(5);
        QObject::connect(answerer_.get(), &QTimer::timeout, answerer_.get(), [this] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* prompt = qobject_cast<admin::frmPassword*>(form); prompt && prompt->isVisible()) {
                    const QString text = prompts_ < texts_.size() ? texts_[prompts_] : QStringLiteral("-");
                    ++prompts_;
                    prompt->txtPassword()->setText(text);
                    prompt->OKButton()->click();
                    EXPECT_TRUE(prompt->txtPassword()->text().isEmpty()) << "the box is emptied after OK";
                    if (probe_ && prompts_ == texts_.size()) {
                        errortrap::TraceFrame frame(QStringLiteral("frmPassword"), QStringLiteral("Sub Probe"),
                                                    QStringLiteral("()"));
                        frame.Do(10, [] { rt::Raise(9); });
                    }
                }
        });
        answerer_->start();
    }

    void Execute() { window_->cmdSpecial()->click(); }

    // Every file under the data folder and the program folder.
    QStringList WrittenFiles() const
    {
        QStringList files;
        for (const QString& root : {appData_.path(), program_.path()}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        return files;
    }

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir appData_, program_;
    QByteArray savedAppData_;
    QString savedPath_;
    std::unique_ptr<QTimer> answerer_;
    QStringList texts_;
    bool probe_ = false;
    int prompts_ = 0;
    int reports_ = 0;
};

TEST_F(ConsolePassword, NoTypedTextReachesATraceALogOrACrashReport)
{
    const QByteArray stored = "Kx7-Right9";
    ConnectTo("NEBU");
    apptest::SetTaskOption(QStringLiteral("SERVERCOMMANDS"), QByteArray(50, ' ') + stored);
    LoadWindow();
    const QString abort = QStringLiteral("Abort a Job (Enter Number in Parms)");
    const int item = window_->qctcCommand()->Find(abort);
    ASSERT_GE(item, 1);
    window_->qctcCommand()->SetListIndex(item);
    window_->qctcCommand_ItemSelected(item, true);
    window_->txtParms()->SetText(QStringLiteral("7"));

    // Two wrong, the right one (the count starts again), then three wrong: locked out.
    const QStringList typed = {"Qz1-wrongA", "Qz2-wrongB", QString::fromLatin1(stored), "Qz3-wrongC", "Qz4-wrongD",
                               "Qz5-wrongE"};
    Answer(typed.mid(0, 3), false);
    for (int i = 0; i < 2; ++i)
        testsupport::MsgBoxes().Answer(shell::ResultOK);
    for (int i = 0; i < 3; ++i)
        Execute();
    ASSERT_EQ(prompts_, 3);
    EXPECT_EQ(app::State().lngWrongPasswords, 0);
    // Once right, the next protected command goes without a prompt: forget it to ask again.
    admin::Admin().gstrEnteredPassword.clear();
    prompts_ = 0;
    Answer(typed.mid(3), true);
    for (int i = 0; i < 4; ++i)
        testsupport::MsgBoxes().Answer(shell::ResultOK);
    for (int i = 0; i < 3; ++i)
        Execute();
    ASSERT_EQ(prompts_, 3);
    EXPECT_FALSE(app::State().booProtectedCommandsAllowed);
    EXPECT_EQ(reports_, 1);

    // The destinations were written: trace lines of the console, the diagnostic log, the report.
    const QStringList files = WrittenFiles();
    QByteArray everything;
    for (const QString& file : files)
        everything += Read(file);
    EXPECT_TRUE(everything.contains("cmdSpecial_Click")) << files.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(everything.contains("Sub Probe"));
    EXPECT_FALSE(errortrap::DavuZedi().fsPlainLogFile.isEmpty());
    EXPECT_FALSE(Read(errortrap::DavuZedi().fsPlainLogFile).isEmpty());
    bool diagnosticLog = false;
    for (const QString& file : files)
        diagnosticLog = diagnosticLog || Read(file).contains("<M>");
    EXPECT_TRUE(diagnosticLog) << files.join(QLatin1Char('\n')).toStdString();

    for (const QString& file : files) {
        const QByteArray bytes = Read(file);
        for (const QString& text : typed)
            EXPECT_FALSE(bytes.contains(text.toLatin1())) << text.toStdString() << " in " << file.toStdString();
    }
}

}  // namespace
