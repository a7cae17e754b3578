/*
 * Checks that EncryptFile scrambles a received text file in place, and that it reports an outcome
 * and, on failure, one status note. The fixture writes content into a temporary directory, a test
 * runs EncryptFile on that path, and then the outcome, the bytes on disk and the collected notes
 * are compared. The status display, the file replacer and the error-trap stack are state shared by
 * the whole process, so the fixture resets them before and after its tests.
 */
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/EncryptFile.h"
#include "hostlink/HostLinkGlobals.h"
#include "util/Cipher.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using util::FileCipherOutcome;

namespace {

const QByteArray kMarker(util::kCipherMarker);

QByteArray Received(int lines)
{
    QByteArray t;
    for (int i = 0; i < lines; ++i)
        t += "  LINE " + QByteArray::number(i).rightJustified(6, '0') + "   TOTAL   " + QByteArray::number(i * 13) + "\r\n";
    return t;
}

class EncryptFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        errortrap::ResetForTesting();
        util::ResetUtilForTesting();
        util::Util().intStatusDisplayLevel = 6;
        util::SetStatusDisplay([this](const QString& line) { notes.push_back(line); });
    }
    void TearDown() override
    {
        // Both callbacks can refer to objects that end with the test: the display holds the
        // fixture, the replacer holds locals of a test body. They are dropped here so that no
        // later call reaches them.
        util::SetFileReplacerForTesting({});
        util::SetStatusDisplay({});
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
    }
    QString Write(const QByteArray& content)
    {
        // The name is the same on each call and WriteOnly truncates, so within a test a later case
        // replaces the earlier file instead of adding one.
        const QString path = dir.path() + QStringLiteral("/R1,234.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QTemporaryDir dir;
    QStringList notes;
};

TEST(HostLinkGlobals, EmptyUntilTheFirstReadyReply)
{
    hostlink::ResetHostLinkForTesting();
    EXPECT_TRUE(hostlink::HostLink().gstrServerVersion.isEmpty());
    EXPECT_TRUE(hostlink::HostLink().gstrServerInfo.isEmpty());
}

// Whatever the received text holds, the file ends up scrambled and unscrambles to it exactly.
TEST_F(EncryptFileTest, ReceivedTextIsScrambledAndComesBackExactly)
{
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(static_cast<char>(b));
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Received(3) is 83 bytes long (27 + 28 + 28), so left(30) is a full 30 bytes, the shortest
    // content here that is scrambled. The two cases that already look scrambled must be scrambled
    // once more, not skipped, or decrypting would not give back what was received.
    const Case cases[] = {
        {"report lines", Received(200)},
        {"every byte value", allBytes + allBytes},
        {"begins with the marker", kMarker + Received(3)},
        {"looks scrambled already", util::StringEncryptORDecrypt(Received(5), util::eEncrypt)},
        {"exactly 30 bytes", Received(3).left(30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = Write(c.content);
        const QString given = path;
        FileCipherOutcome outcome{};
        EXPECT_EQ(hostlink::EncryptFile(path, &outcome), given);
        EXPECT_EQ(path, given);
        EXPECT_EQ(outcome, FileCipherOutcome::Replaced);
        const QByteArray onDisk = Read(path);
        EXPECT_EQ(onDisk.left(8), kMarker);
        // Scrambling adds 18 to 44 bytes, the 8-byte marker included: the 30-byte case ends up
        // between 48 and 74 bytes.
        EXPECT_GE(onDisk.size(), c.content.size() + 18);
        EXPECT_LE(onDisk.size(), c.content.size() + 44);
        EXPECT_EQ(util::StringEncryptORDecrypt(onDisk, util::eDecrypt), c.content);
        EXPECT_EQ(util::DecryptFile(path), path);
        EXPECT_EQ(Read(path), c.content);
    }
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
}

TEST_F(EncryptFileTest, ShortCopyStaysPlain)
{
    // Lengths 0, 29 and 13 (the 8-byte marker and "short") lie below the 30 bytes that are
    // scrambled. Leaving them plain is no failure, so no note is expected.
    for (const QByteArray& content : {QByteArray(), Received(3).left(29), kMarker + "short"}) {
        QString path = Write(content);
        FileCipherOutcome outcome{};
        hostlink::EncryptFile(path, &outcome);
        EXPECT_EQ(outcome, FileCipherOutcome::Unchanged);
        EXPECT_EQ(Read(path), content);
    }
    EXPECT_TRUE(notes.isEmpty());
}

TEST_F(EncryptFileTest, MissingCopyIsReportedAndNotCreated)
{
    QString path = dir.path() + QStringLiteral("/never-written.txt");
    FileCipherOutcome outcome{};
    EXPECT_EQ(hostlink::EncryptFile(path, &outcome), path);
    EXPECT_EQ(outcome, FileCipherOutcome::Missing);
    EXPECT_TRUE(util::FileCipherFailed(outcome));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("could not be scrambled"))) << notes[0].toStdString();
}

TEST_F(EncryptFileTest, CopyThatCannotBeReplacedKeepsItsContentAndIsReported)
{
    const QByteArray content = Received(50);
    QString path = Write(content);
    QString stackDuringWrite;
    util::SetFileReplacerForTesting([&](const QString&, const QByteArray& bytes, QString* error) {
        const auto& s = errortrap::DavuZedi();
        // Read while EncryptFile is still running, because its entry need not be on the stack once
        // it has returned. fsDepth is the index of the current entry.
        stackDuringWrite = s.fsCallStack[static_cast<size_t>(s.fsDepth)].Text();
        EXPECT_EQ(bytes.left(8), kMarker);
        *error = QStringLiteral("No space left on device");
        return false;
    });
    FileCipherOutcome outcome{};
    EXPECT_EQ(hostlink::EncryptFile(path, &outcome), path);
    EXPECT_EQ(outcome, FileCipherOutcome::NotReplaced);
    EXPECT_TRUE(util::FileCipherFailed(outcome));
    EXPECT_EQ(Read(path), content);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("No space left on device"))) << notes[0].toStdString();
    EXPECT_TRUE(stackDuringWrite.contains(QStringLiteral("modZRVEXERequired : Function EncryptFile : (strFileIn=")))
        << stackDuringWrite.toStdString();
}

TEST_F(EncryptFileTest, FailureNoteIsAtLevelSix)
{
    // One below the level the fixture sets, so the same missing file that gives one note at 6
    // gives none here.
    util::Util().intStatusDisplayLevel = 5;
    QString path = dir.path() + QStringLiteral("/never-written.txt");
    hostlink::EncryptFile(path);
    EXPECT_TRUE(notes.isEmpty());
}

}  // namespace
