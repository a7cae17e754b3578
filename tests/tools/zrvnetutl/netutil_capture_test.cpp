// The screen-recording request: the stand-in records nothing, but checks the request and
// the information file the client left beside it.

#include "TestSupport.h"

#include "zrvnetutl/NetUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

using testsupport::WriteFile;

// One request and what must come of it. The detail is compared as a part of the text, so a row
// names just the words that tell its case from the others.
struct CaptureCase {
    const char* what;
    QByteArray text;  // "<video>" stands for the video folder
    netutl::Status status;
    const char* detail;  // a part of the outcome's detail
};

TEST(NetUtilCapture, ChecksTheRequestAndTheInformationFile)
{
    QTemporaryDir data, log;
    const QString video = data.path() + QStringLiteral("/video");
    ASSERT_TRUE(QDir().mkpath(video));
    // 31 bytes in all, the size the first case expects: 12 and a line end, then 15 and a line end.
    ASSERT_TRUE(WriteFile(video + QStringLiteral("/verinfo.tzob"), "FSTstrCID:07\r\n------EOD------\r\n"));
    // Breaks off inside the end marker, so the file exists but is incomplete.
    ASSERT_TRUE(WriteFile(video + QStringLiteral("/cut.tzob"), "FSTstrCID:07\r\n------"));
    // Opening a pipe that has no writer blocks the reader, so the test would hang if the file's
    // type were not checked before it is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(video + QStringLiteral("/pipe.tzob")).constData(), 0600), 0);

    // Faults of the information file still give Ok and show only in the detail; BadCommand is for
    // a faulty request. So an empty fileto is Ok, while a request without that key is not.
    const CaptureCase cases[] = {
        {"as the client sends it",
         "cmd=capture;fileto=verinfo.tzob;filefrom=;filetopath=<video>/;infodesc=skarnel ver:1.0.0",
         netutl::Status::Ok, "/video/verinfo.tzob, 31 bytes, complete"},
        {"command in any case, folder without its separator", "CMD=Capture;fileto=verinfo.tzob;filetopath=<video>",
         netutl::Status::Ok, "complete"},
        {"file without its end marker", "cmd=capture;fileto=cut.tzob;filefrom=;filetopath=<video>/",
         netutl::Status::Ok, "without its end marker"},
        {"file missing", "cmd=capture;fileto=gone.tzob;filefrom=;filetopath=<video>/", netutl::Status::Ok,
         "information file missing"},
        {"a pipe is not read", "cmd=capture;fileto=pipe.tzob;filetopath=<video>/", netutl::Status::Ok,
         "not a regular file"},
        {"no file named", "cmd=capture;fileto=;filefrom=;filetopath=<video>/", netutl::Status::Ok,
         "no information file named"},
        {"no folder", "cmd=capture;fileto=verinfo.tzob;filefrom=;infodesc=x", netutl::Status::BadCommand,
         "filetopath"},
        {"blank folder", "cmd=capture;fileto=verinfo.tzob;filetopath=  ", netutl::Status::BadCommand, "filetopath"},
        {"no file key", "cmd=capture;filefrom=;filetopath=<video>/", netutl::Status::BadCommand, "fileto"},
        {"a name that climbs out", "cmd=capture;fileto=../verinfo.tzob;filetopath=<video>/",
         netutl::Status::BadCommand, "not a file name"},
        {"a name that is the parent", "cmd=capture;fileto=..;filetopath=<video>/", netutl::Status::BadCommand,
         "not a file name"},
    };
    for (const CaptureCase& c : cases) {
        QByteArray text = c.text;
        // The temporary folder is known only at run time, so the rows carry a placeholder.
        text.replace("<video>", QFile::encodeName(video));
        const netutl::Outcome outcome = netutl::Run(netutl::CommandLine::Parse(text), log.path());
        EXPECT_EQ(outcome.status, c.status) << c.what << ": " << outcome.detail.toStdString();
        EXPECT_TRUE(outcome.detail.contains(QString::fromUtf8(c.detail))) << c.what << ": " << outcome.detail.toStdString();
    }
    // Nothing is recorded, copied or made.
    EXPECT_TRUE(QDir(log.path()).isEmpty());
    // The three are the two files and the pipe; without QDir::System the pipe would not be listed.
    EXPECT_EQ(QDir(video).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 3);
}

}  // namespace
