// The package file's sections and the user information file given to the net utility.

#include "TestSupport.h"

#include "about/SaveUserInfo.h"
#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Checks how sections are cut out of a package file and how the user information file is put
// together, written and handed on. Each test works inside its own temporary folder, with zrv in it
// as the data folder. The file's content comes from process-wide state: the session texts
// FillSession sets, the about window's labels that Captions reads, and the package file under the
// data folder. That state outlives a test, so SetUp and TearDown both reset it. The last test
// reaches the writer through StartRecordMyScreen.
class SaveUserInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
        util::Util().strDataFolder = Path(QStringLiteral("zrv"));
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("zrv/video"))));
    }
    void TearDown() override
    {
        if (controls::IsFormLoaded(QStringLiteral("frmAbout")))
            controls::FormInstance<about::frmAbout>().Unload(controls::FormCode);
        // Empty functions take the hooks out again. The starter of the hand-off test holds a
        // reference to a local list, so it must not stay in place once that test has ended.
        util::SetUserInfoWriter({});
        util::SetDetachedStarterForTesting({});
        errortrap::ResetForTesting();
        util::ResetUtilForTesting();
    }

    QString Path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString InfoFile() const { return Path(QStringLiteral("zrv/video/verinfo.tzob")); }

    // Each call writes over the same package.txt, so a returned path is good only until the next
    // call.
    QString Package(const QByteArray& content) const
    {
        const QString path = Path(QStringLiteral("package.txt"));
        EXPECT_TRUE(WriteFile(path, content));
        return path;
    }

    // The values are picked to show that texts are copied as they are: the leading zeros in 07 and
    // 003 and the two blanks at the end of the user name must turn up in the file.
    static void FillSession()
    {
        errortrap::SessionTexts& s = errortrap::DavuZedi().session;
        s.strCID = QStringLiteral("07");
        s.strPort = QStringLiteral("3021");
        s.strServer = QStringLiteral("hostA");
        s.strUserName = QStringLiteral("jdoe  ");
        s.strServerUserName = QStringLiteral("JDOE");
        s.strUserSite = QStringLiteral("12");
        s.strUserYear = QStringLiteral("24");
        s.strUserDiNo = QStringLiteral("003");
        s.strUserDiName = QStringLiteral("* N/A *");
        s.strTVNVersion = QStringLiteral("5.2");
        s.strKeepAliveSeconds = QStringLiteral("555");
        s.strConnectionWaitTime = QStringLiteral("186");
        s.strServerDataType = QStringLiteral("B");
    }

    // The nine caption lines as the about window holds them now.
    static QByteArray Captions()
    {
        // The texts come from the live window, so the tests fix the form and order of these lines
        // but not the wording of the labels.
        const about::frmAbout& box = controls::FormInstance<about::frmAbout>();
        QByteArray lines;
        for (int i : {3, 4, 5, 6, 9, 10, 11, 13, 14})
            lines += "lblabout(" + QByteArray::number(i) + ").Caption:" + box.lblabout(i)->text().toLatin1() + "\r\n";
        return lines;
    }

    QTemporaryDir dir_;
};

// --- Package sections -------------------------------------------------------------

struct SectionCase {
    const char* what;
    // Raw bytes as they lie on disk, while value below is UTF-8. The last case needs the
    // difference: byte 0x80 must come out as the euro sign, which a plain Latin-1 reading would
    // not give.
    QByteArray file;
    const char* key;
    const char* value;
};

TEST_F(SaveUserInfoTest, PackageSections)
{
    // The lines after the header are joined with CR LF and the last one gets no line break, so
    // Text and two empty lines give Text, CR LF, CR LF. Blank lines at the start lose their breaks
    // but keep their blanks: an empty line, a line of two blanks and Text give two blanks and
    // Text.
    const SectionCase cases[] = {
        {"header anywhere, any case", "intro\r\nthe $VERSION line\r\n5.2.1\r\n$Package\r\n", "$version", "5.2.1"},
        {"section ends at the end of the file", "$version\r\n5.2\r\nrest", "$version", "5.2\r\nrest"},
        {"a line beginning with $ ends it, a later $ does not", "$Patch\r\na $b\r\n\r\nc\r\n$x\r\nd\r\n", "$patch",
         "a $b\r\n\r\nc"},
        {"leading blank lines run into the first line with text", "$Package\r\n\r\n  \r\nText\r\n", "$Package",
         "  Text"},
        {"empty lines before the next header stay", "$Package\r\nText\r\n\r\n\r\n$User\r\n", "$Package",
         "Text\r\n\r\n"},
        {"a shorter key finds the first longer header", "$Build Date And Time\r\nmonday\r\n$Build\r\n42\r\n",
         "$Build", "monday"},
        {"a longer key does not find a shorter header", "$Patch\r\nfix 1\r\n", "$Patch History", ""},
        {"header on the last line", "$version", "$version", ""},
        {"header right before another", "$version\r\n$Package\r\nx\r\n", "$version", ""},
        {"line feeds alone", "$version\n5.3\n$x\n", "$version", "5.3"},
        {"bytes of the code page", "$Package\r\nCaf\xe9 \x80\r\n", "$Package", "Caf\u00e9 \u20ac"},
    };
    for (const SectionCase& c : cases)
        EXPECT_EQ(about::GetFieldFromPackage(Package(c.file), QString::fromLatin1(c.key)), QString::fromUtf8(c.value))
            << c.what;

    // A file that is missing and a path that is a folder both give an empty text and raise
    // nothing.
    EXPECT_EQ(about::GetFieldFromPackage(Path(QStringLiteral("none.txt")), QStringLiteral("$version")), QString());
    EXPECT_EQ(about::GetFieldFromPackage(dir_.path(), QStringLiteral("$version")), QString());
}

TEST_F(SaveUserInfoTest, PackageFileFoundWhateverItsCase)
{
    // The next test spells it Updates/package.txt. Where the file system tells case apart, one
    // fixed spelling would miss one of the two, and the result must carry the spelling found on
    // disk.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("zrv/UPDATES/Package.TXT")), "$version\r\n6.1\r\n"));
    EXPECT_EQ(about::PackageFile(), Path(QStringLiteral("zrv/UPDATES/Package.TXT")));
}

// --- The user information file ---------------------------------------------------

TEST_F(SaveUserInfoTest, LinesKeysAndEndMarker)
{
    FillSession();
    util::Util().strUserFilesFolder = Path(QStringLiteral("zrv/UserFiles/SVR.hostA.PORT.3021/jdoe"));
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("zrv/Updates/package.txt")),
                          "$version\r\n5.2\r\n$Package\r\nSuite 5\r\nDistrict build\r\n$User\r\nx\r\n"));

    about::SaveUserInfoToFile(InfoFile());

    // The wait time has a blank before it where the other values have none, the package section
    // keeps its inner line break and so fills two lines, and Accvel keeps its key with nothing
    // after it.
    const QByteArray expected = "ZRVPathDataTVNUser:" + QFile::encodeName(util::Util().strUserFilesFolder)
                                + "\r\n"
                                  "FSTstrCID:07\r\n"
                                  "FSTstrPort:3021\r\n"
                                  "FSTstrServer:hostA\r\n"
                                  "FSTstrUserName:jdoe  \r\n"
                                  "FSTstrServerUserName:JDOE\r\n"
                                  "FSTstrUserSite:12\r\n"
                                  "FSTstrUserYear:24\r\n"
                                  "FSTstrUserDiNo:003\r\n"
                                  "FSTstrUserDiName:* N/A *\r\n"
                                  "FSTstrTVNVersion:5.2\r\n"
                                  "FSTstrKeepAliveSeconds:555\r\n"
                                  "FSTstrConnectionWaitTime: 186\r\n"
                                  "FSTstrServerDataType:B\r\n"
                                  "------\r\n"
                                + Captions()
                                + "Version:5.2\r\n"
                                  "Package info:Suite 5\r\nDistrict build\r\n"
                                  "Accvel:\r\n"
                                  "------EOD------\r\n";
    EXPECT_EQ(ReadFile(InfoFile()), expected);
}

TEST_F(SaveUserInfoTest, ConnectionWaitTimeIsANumberWithItsSignPositionOrLeftOut)
{
    // The text is read as a number and written anew: 90.50 loses its last zero, and a number
    // without a minus gets a blank in the sign's place. A null line means that an empty text, or
    // one that is no number, drops the whole line, key included.
    const std::pair<const char*, const char*> cases[] = {
        {"186", "FSTstrConnectionWaitTime: 186\r\n"},
        {" 186", "FSTstrConnectionWaitTime: 186\r\n"},
        {"-5", "FSTstrConnectionWaitTime:-5\r\n"},
        {"90.50", "FSTstrConnectionWaitTime: 90.5\r\n"},
        {"", nullptr},
        {"soon", nullptr},
    };
    for (const auto& [value, line] : cases) {
        errortrap::DavuZedi().session.strConnectionWaitTime = QString::fromLatin1(value);
        const QByteArray content = about::UserInfoFileContent();
        if (line) {
            // FillSession is not called, so the keep-alive text is empty. Matching the lines
            // before and after as well pins the place of the wait time line and rules out anything
            // between them.
            EXPECT_TRUE(content.contains(QByteArray("FSTstrKeepAliveSeconds:\r\n") + line + "FSTstrServerDataType:"))
                << value << '\n' << content.toStdString();
        } else {
            EXPECT_FALSE(content.contains("FSTstrConnectionWaitTime")) << value;
            // 13 lines before the separator: the folder and twelve session texts.
            EXPECT_EQ(content.left(content.indexOf("------\r\n")).count("\r\n"), 13) << value;
        }
    }
}

TEST_F(SaveUserInfoTest, WrittenAnewNeverAppendedNorThroughALink)
{
    ASSERT_TRUE(WriteFile(InfoFile(), "stale content that is longer than anything\r\n"));
    about::SaveUserInfoToFile(InfoFile());
    const QByteArray first = ReadFile(InfoFile());
    EXPECT_TRUE(first.startsWith("ZRVPathDataTVNUser:"));
    about::SaveUserInfoToFile(InfoFile());
    EXPECT_EQ(ReadFile(InfoFile()), first);

    const QString elsewhere = Path(QStringLiteral("elsewhere.txt"));
    ASSERT_TRUE(WriteFile(elsewhere, "theirs"));
    ASSERT_TRUE(QFile::remove(InfoFile()));
    // The file's name is now a link to elsewhere.txt. Opening it for writing would change the
    // target, so the save has to put a new plain file in place of the link.
    ASSERT_TRUE(QFile::link(elsewhere, InfoFile()));
    about::SaveUserInfoToFile(InfoFile());
    EXPECT_EQ(ReadFile(elsewhere), QByteArray("theirs"));
    EXPECT_FALSE(QFileInfo(InfoFile()).isSymLink());
    EXPECT_EQ(ReadFile(InfoFile()), first);
}

TEST_F(SaveUserInfoTest, AMissingFolderIsMadeAndAFailedWriteRaises)
{
    const QString path = Path(QStringLiteral("zrv/nofolder/verinfo.tzob"));
    about::SaveUserInfoToFile(path);
    EXPECT_TRUE(ReadFile(path).endsWith("------EOD------\r\n"));

    // An empty path raises the same number as the unwritable folder below; a folder that cannot be
    // made raises another.
    EXPECT_EQ(testsupport::ErrorOf([] { about::SaveUserInfoToFile(QString()); }), 75);
    // A file where the folder should be: no folder can be made.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("zrv/blocked")), "x"));
    EXPECT_EQ(testsupport::ErrorOf([&] { about::SaveUserInfoToFile(Path(QStringLiteral("zrv/blocked/verinfo.tzob"))); }),
              76);
    // A folder that cannot be written to.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("zrv/readonly"))));
    ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("zrv/readonly")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Some users, such as root, may write in spite of the permissions. The save would then
    // succeed, so the check is left out for them.
    if (!QFileInfo(Path(QStringLiteral("zrv/readonly"))).isWritable()) {
        EXPECT_EQ(testsupport::ErrorOf([&] { about::SaveUserInfoToFile(Path(QStringLiteral("zrv/readonly/verinfo.tzob"))); }),
                  75);
    }
    QFile::setPermissions(Path(QStringLiteral("zrv/readonly")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A ".." after a linked folder is read as the system reads it: the missing folder is made
// where the file is then written, and no look-alike beside the link.
TEST_F(SaveUserInfoTest, AFolderAfterALinkedFolderIsMadeWhereTheFileGoes)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("real/sub"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("real/sub")), Path(QStringLiteral("via"))));
    // The system follows via to real/sub first and then goes up, so via/../video is real/video.
    // Tidying the path as text would drop via/.. and make video beside the link instead.
    about::SaveUserInfoToFile(Path(QStringLiteral("via/../video/verinfo.tzob")));
    EXPECT_TRUE(ReadFile(Path(QStringLiteral("real/video/verinfo.tzob"))).endsWith("------EOD------\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("video"))));
}

// --- Through the screen-recording hand-off --------------------------------------------

TEST_F(SaveUserInfoTest, TheHandOffMakesTheVideoFolderAndStartsNothingWhenTheFileFails)
{
    util::Util().strInstallRoot = Path(QStringLiteral("install"));
    const QString program = Path(QStringLiteral("install/ZrvControlCenter/zrvnetutl"));
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    util::SetUserInfoWriter(&about::SaveUserInfoToFile);
    QStringList started;
    util::SetDetachedStarterForTesting([&](const QString& p, const QStringList&) {
        started.append(p);
        return true;
    });

    util::StartRecordMyScreen();
    EXPECT_TRUE(ReadFile(InfoFile()).endsWith("------EOD------\r\n"));

    ASSERT_TRUE(QDir(Path(QStringLiteral("zrv/video"))).removeRecursively());
    util::StartRecordMyScreen();
    EXPECT_TRUE(ReadFile(InfoFile()).endsWith("------EOD------\r\n"));
    EXPECT_EQ(started, (QStringList{program, program}));
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());

    // No file, no net utility: the user is told instead.
    ASSERT_TRUE(QDir(Path(QStringLiteral("zrv/video"))).removeRecursively());
    // A plain file now holds the folder's name, so the writer fails. The list of started programs
    // must stay at the two from before: the write has to succeed before anything is started.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("zrv/video")), "a file where the folder goes"));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    util::StartRecordMyScreen();
    EXPECT_EQ(started.size(), 2);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Unable to start Record My Screen process"));
}

}  // namespace
