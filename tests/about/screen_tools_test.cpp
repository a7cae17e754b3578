// The about box's Print Screen and Save screen to file through the real window services:
// a page printed to a PDF and read back, a printer failure down the error road, the
// picture saved with and without its folder, and a failed save told as a failure.

#include "TestSupport.h"

#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "ui/Capture.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {

using testsupport::FindControl;

// Clicks the about window's print and save buttons and checks what reaches the printer, the disk
// and the user. ToolsSession stands in for the session with fixed texts, one of which is looked
// for on the printed page. SetUp installs it and gives the window the real capture, output and
// save functions of ui, so that the tests replace only the ends, such as the printer's sink and
// the clock. These settings outlive a test, so TearDown takes the hooks, the session and the state
// out again.
class ToolsSession : public session::SessionServices {
public:
    QString strServer() override { return {}; }
    QString strPort() override { return {}; }
    QString strUserName() override { return QStringLiteral("PRINTER1"); }
    QString strUserDiNo() override { return QStringLiteral("07"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("3"); }
    QString strUserYear() override { return QStringLiteral("25"); }
    QString strServerUserName() override { return QStringLiteral("PRINTHU"); }
    int32_t lngConnectionWaitTime() override { return 180; }
};

// A file that cannot be opened gives empty bytes, so a missing picture fails the caller's check
// for BM instead of stopping here.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ScreenToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
        ui::ResetCaptureForTesting();
        util::Util().strDataFolder = dir_.filePath(QStringLiteral("zrv"));
        util::Util().strUserFilesFolder = dir_.filePath(QStringLiteral("zrv/UserFiles/u"));
        session::InstallZRVClass(std::make_unique<ToolsSession>());
        // The window's output service takes just the picture, so the lambda fills in the other
        // arguments of OutputPicture. The fourth service is left empty.
        about::SetWindowServices({&ui::CaptureForm,
                                  [](const QPixmap& p) { ui::OutputPicture(p, -1, -1, -1, -1, true, {}, true); },
                                  &ui::SavePicture, {}});
        testsupport::MsgBoxes().Reset();
    }
    void TearDown() override
    {
        if (controls::IsFormLoaded(QStringLiteral("frmAbout")))
            controls::FormInstance<about::frmAbout>().Unload(controls::FormCode);
        about::SetWindowServices({});
        // The sink and the handlers are replaced here because the tests' own ones point into the
        // temporary folder or hold references to local variables.
        printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::RecordingSink>());
        rt::SetAtomicWriteFailureForTesting({});
        errortrap::SetErrorDialogHandler({});
        session::ReleaseZRVClass();
        ui::ResetCaptureForTesting();
        errortrap::ResetForTesting();
        util::ResetUtilForTesting();
    }
    about::frmAbout& Box() { return controls::FormInstance<about::frmAbout>(); }
    void Click(const char* name) { FindControl<QPushButton>(&Box(), QString::fromLatin1(name))->click(); }

    QTemporaryDir dir_;
    rt::ScopedTestClock clock_{QDateTime(QDate(2026, 2, 3), QTime(9, 8, 7))};
};

TEST_F(ScreenToolsTest, PrintScreenPutsTheWindowOnOnePageWithTheSessionLine)
{
    const QString pdf = dir_.filePath(QStringLiteral("about.pdf"));
    printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::PageSink>(pdf));
    Box().Show();
    Click("cmdPrint");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));
    EXPECT_FALSE(ui::PictureDocumentOpen()) << "the document is ended";

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    // The line end after the 1 keeps a count such as 10 or 12 from passing.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // pdftotext spaces and breaks the words by their place on the page, so white space is taken
    // out: 02/03 09:08:07 becomes 02/0309:08:07. The check stops before the last digit, since the
    // clock starts at second 7 and may have moved on.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
    // The line's time is the print's, after the second the output lets events run.
    EXPECT_TRUE(words.contains(QStringLiteral("02/0309:08:0"))) << words.toStdString();
    // PRINTER1 is the session's strUserName; strServerUserName has the different text PRINTHU, so
    // a mix-up of the two would show.
    EXPECT_TRUE(words.contains(QStringLiteral("guser:printer1"), Qt::CaseInsensitive)) << words.toStdString();
    Box().Hide();
}

TEST_F(ScreenToolsTest, APrinterFailureGoesDownTheErrorRoad)
{
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    errortrap::DavuZedi().fsDisabled = 0;
    int dialogs = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return static_cast<int16_t>(0);
    });
    // This print has to succeed so that the failure further down can be put down to FailNext
    // alone.
    Click("cmdPrint");
    ASSERT_EQ(sink->Ended().size(), 1) << "a good print first";
    EXPECT_EQ(sink->Ended()[0].pictures.size(), 1);
    EXPECT_EQ(dialogs, 0);

    // The sink fails at the end of the document. The handler must then run once, the error must be
    // kept in fsLastError, and the count of ended documents must stay at the 1 from the first
    // print.
    sink->FailNext(printing::RecordingSink::Step::EndDoc);
    Click("cmdPrint");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(errortrap::DavuZedi().fsLastError.Number, 482);
    EXPECT_EQ(sink->Ended().size(), 1);
}

TEST_F(ScreenToolsTest, SaveWithAndWithoutItsFolderAndAFailedSave)
{
    const QString temp = util::Util().strUserFilesFolder + QStringLiteral("/temp");
    const QString file = temp + QStringLiteral("/tempscreen.jpg");
    const QString saved = QStringLiteral("The screen has been save to the file: ") + file;
    struct Case {
        const char* what;
        bool makeFolder;
        // Needs makeFolder as well, because the test writes the old file itself and opening a file
        // makes no folder.
        bool oldFile;
        const char* failWrite;  // the atomic write's failure, if any
    };
    const Case cases[] = {
        {"no temp folder: made", false, false, nullptr},
        {"an older picture replaced", true, true, nullptr},
        {"the write fails", true, false, "disk full"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(temp).removeRecursively());
        if (c.makeFolder) {
            ASSERT_TRUE(QDir().mkpath(temp));
        }
        if (c.oldFile) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old picture");
        }
        // A null failWrite gives an empty text, which lets the write go through. The lambda holds
        // its own copy, as it stays installed after this round's text is gone.
        const QString failure = QString::fromLatin1(c.failWrite);
        rt::SetAtomicWriteFailureForTesting([failure](const QString&) { return failure; });
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        Click("cmdSave");
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u) << c.what;
        const shell::MsgBoxCall& box = testsupport::MsgBoxes().Shown()[0];
        EXPECT_EQ(box.title, QStringLiteral("Save screen as picture")) << c.what;
        if (!c.failWrite) {
            EXPECT_EQ(box.prompt, saved) << c.what;
            EXPECT_EQ(box.icon, shell::Information) << c.what;
            const QByteArray bytes = ReadAll(file);
            EXPECT_TRUE(bytes.startsWith("BM")) << c.what << ": a bitmap, whatever its name";
            // Two right bytes at the start are not enough; decoding as BMP shows that a picture
            // can be read back.
            EXPECT_FALSE(QImage::fromData(bytes, "BMP").isNull()) << c.what;
        } else {
            EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("The screen could not be saved to the file: ") + file))
                << box.prompt.toStdString();
            EXPECT_TRUE(box.prompt.contains(failure)) << box.prompt.toStdString();
            EXPECT_FALSE(QFileInfo::exists(file)) << c.what;
        }
    }

    // A user folder where no folder can be made.
    rt::SetAtomicWriteFailureForTesting({});
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The write hook is off, so the failure now has another cause: blocker is a plain file, and
    // neither u nor temp can be made under it.
    util::Util().strUserFilesFolder = dir_.filePath(QStringLiteral("blocker/u"));
    testsupport::MsgBoxes().Reset();
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    Click("cmdSave");
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(QStringLiteral("The screen could not be saved")));
}

}  // namespace
