// With every trace destination on and an error raised inside a pass, the report's text
// reaches no trace, log or crash report: the lines show only their lengths.

#include "ExtractTestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/runtime/App.h"
#include "util/UtilState.h"

#include <QDirIterator>

namespace {

using namespace extracttest;

// Runs a download over a three-line report in which one key comparison fails, with tracing
// switched on through FSCLIENT.INI and the status levels, then searches the files left under the
// application data and program folders. The run must still give its output and raise exactly one
// error report. APPDATA, the application path and the error hooks are process-wide, so they are
// replaced before the run and put back after it.
TEST(ExtractTracing, NoReportTextReachesTracesOrReports)
{
    QTemporaryDir appData, program, work;
    ASSERT_TRUE(appData.isValid() && program.isValid() && work.isValid());
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", appData.path().toLocal8Bit());
    const QString savedPath = rt::App().Path;
    rt::SetAppPathForTesting(program.path());
    ASSERT_TRUE(WriteFile(program.filePath(QStringLiteral("FSCLIENT.INI")),
                          "[Log File]\nCircularLog=1\nWrite To Disk=1\nCapture To Disk=1\n"
                          "[include]\nArguments=1\nResources=0\nMemory=0\nUser=1\n"));
    errortrap::ResetForTesting();
    errortrap::fsSTART();
    int reports = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++reports;
        return int16_t(0);
    });
    errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
    util::Util().intStatusDisplayLevel = 99;
    util::Util().intStatusLogLevel = 99;

    {
        const QString report = work.filePath(QStringLiteral("report.txt"));
        ASSERT_TRUE(WriteFile(report, "REC CONFIDENTIAL PUPIL ONE\nDET CONFIDENTIAL PUPIL TWO\nNOTE CONFIDENTIAL\n"));
        extract::DownloadFileWriter w;
        w.Let_OriginalFileName(report);
        // The subset's end column lies before its begin: comparing its key fails, and the
        // failure is reported with the procedures on the stack.
        w.AddGroup(Group("A", "I", "REC", 1, 3));
        w.AddGroup(Group("A", "S", "C", 3, 1));
        w.AddGroup(Group("", "I", "NOTE", 1));
        // Columns count from 1 and include both ends: 5 to 16 of the REC line is CONFIDENTIAL, 1
        // to 3 of the DET line is DET. No column names the NOTE line's group, and that line comes
        // out whole.
        w.Set_ReportColumns(Columns({{"A", 1, 5, 16}, {"A", 2, 1, 3}}));
        RecordingHost host;
        EXPECT_TRUE(w.WriteDownloadFile(host, false));
        EXPECT_EQ(ReadFile(w.TempFile()), "\"CONFIDENTIAL\",\"DET\"\r\nNOTE CONFIDENTIAL\r\n");
    }
    EXPECT_EQ(reports, 1);

    // The work folder is not searched, since the report itself lies there and holds the words
    // looked for.
    QByteArray everything;
    QStringList files;
    for (const QString& root : {appData.path(), program.path()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
            QFile f(files.back());
            if (f.open(QIODevice::ReadOnly))
                everything += f.readAll();
        }
    }
    const QString list = files.join(QLatin1Char('\n'));
    // Without these two checks the absence checks below would also pass when no trace was written
    // at all. The REC line is 3+1+12+1+5+1+3 = 26 bytes long, and so is the DET line.
    EXPECT_TRUE(everything.contains("Function ChkForMatch")) << list.toStdString();
    EXPECT_TRUE(everything.contains("pstrLine=<26 bytes>")) << list.toStdString();
    EXPECT_FALSE(everything.contains("CONFIDENTIAL")) << list.toStdString();
    EXPECT_FALSE(everything.contains("PUPIL")) << list.toStdString();

    // The handler holds a reference to the local count, so it has to be gone before the test
    // returns.
    errortrap::SetErrorDialogHandler({});
    errortrap::SetProgramStarterForTesting({});
    errortrap::ResetForTesting();
    rt::SetAppPathForTesting(savedPath);
    qputenv("APPDATA", savedAppData);
}

}  // namespace
