// The machine hive file: its lines, the open's access check and the query's buffer answer,
// and the expansion of environment references.

#include "platform/registry/MachineHive.h"
#include "platform/runtime/App.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

namespace {

using namespace registry;

// Points the application's path at a temporary folder, where the hive file is looked for, so each
// test has a hive of its own.
class MachineHiveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The path is shared by the whole process. It is kept before the change so that TearDown
        // can put it back for the tests that follow.
        saved_ = rt::App().Path;
        rt::SetAppPathForTesting(dir_.path());
    }
    void TearDown() override { rt::SetAppPathForTesting(saved_); }
    // Replaces the whole file, since WriteOnly truncates it. The file closes on return, so the
    // content is on disk before the next Read.
    void Hive(const QByteArray& content)
    {
        QFile file(dir_.filePath(QString::fromLatin1(kMachineHiveFileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    // The value's data as the key gives it, or "<answer N>" for any other answer.
    static QByteArray Read(const char* key, const char* value, uint32_t capacity = 1024)
    {
        // Each call opens the key anew, so a file changed between two calls shows in the second
        // answer.
        MachineKey k;
        const int32_t open = OpenMachineKey(HKEY_LOCAL_MACHINE, QString::fromLatin1(key), KEY_READ, k);
        if (open != ERROR_SUCCESS)
            return "<open " + QByteArray::number(open) + ">";
        // 99 is a marker: a query that succeeds without setting the type would read as "99:...".
        uint32_t type = 99, length = 0;
        QByteArray data;
        const int32_t answer = k.QueryValue(QString::fromLatin1(value), capacity, type, data, length);
        // The length belongs in the answer because a buffer that is too small is told the size it
        // needs.
        if (answer != ERROR_SUCCESS)
            return "<answer " + QByteArray::number(answer) + " length " + QByteArray::number(length) + ">";
        return QByteArray::number(type) + ":" + data;
    }

    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(MachineHiveFileTest, LinesOfTheFile)
{
    // Good and bad lines are mixed, with both kinds of line end. The first key has a backslash at
    // each end and is named again at the bottom in capitals, where "later" must join the same key.
    // A "-" stands for empty data, and a name runs to the end of its line with its inner blanks.
    // 131097 is 0x20019, the value of KEY_READ.
    Hive("# comment\r\n"
         "value 1 6f7270 orphan before any key\r\n"
         "\r\n"
         "key \\Soft\\One\\\r\n"
         "value 1 616263 plain\r\n"
         "value 3 - empty\r\n"
         "value 1 6162 name with  two blanks\r\n"
         "value 1 616 odd digits\r\n"
         "value 1 zz not hex\r\n"
         "value one 41 bad type\r\n"
         "value 1 41\r\n"
         "value 4 01000000 \r\n"
         "access banana\r\n"
         "key Soft\\Two\n"
         "access 131097\n"
         "value 1 58 x\n"
         "key SOFT\\ONE\n"
         "value 1 7a later\n");
    struct Case {
        const char* key;
        const char* value;
        QByteArray read;
    };
    // Lines with bad data or a bad type are skipped without harm to those after them, and their
    // names answer 2, not found. "Soft" is no key merely because "Soft\One" is one. The type 4
    // data gives its length, since its zero bytes would end a plain C string.
    const Case cases[] = {
        {"Soft\\One", "plain", "1:abc"},
        {"soft\\one", "PLAIN", "1:abc"},
        {"Soft\\One", "empty", "3:"},
        {"Soft\\One", "name with  two blanks", "1:ab"},
        {"Soft\\One", "", "4:" + QByteArray("\x01\0\0\0", 4)},
        {"Soft\\One", "later", "1:z"},
        {"Soft\\One", "odd digits", "<answer 2 length 0>"},
        {"Soft\\One", "not hex", "<answer 2 length 0>"},
        {"Soft\\One", "bad type", "<answer 2 length 0>"},
        {"Soft\\One", "orphan before any key", "<answer 2 length 0>"},
        {"Soft\\Two", "x", "1:X"},
        {"Soft", "x", "<open 2>"},
        {"Soft\\Three", "x", "<open 2>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.key, c.value), c.read) << c.key << " / " << c.value;

    // A key granting the read rights in decimal opens for reading only; a mask that is no
    // number keeps the read rights.
    MachineKey k;
    EXPECT_EQ(OpenMachineKey(HKEY_LOCAL_MACHINE, QStringLiteral("Soft\\Two"), KEY_ALL_ACCESS, k), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenMachineKey(HKEY_LOCAL_MACHINE, QStringLiteral("Soft\\One"), KEY_READ, k), ERROR_SUCCESS);
    // 0x80000001 is HKEY_CURRENT_USER; the hive answers for the machine root, even when the key's
    // name exists there.
    EXPECT_EQ(OpenMachineKey(0x80000001u, QStringLiteral("Soft\\One"), KEY_READ, k), ERROR_INVALID_HANDLE);
}

TEST_F(MachineHiveFileTest, DataLongerThanTheBufferAsksForMore)
{
    // Ten bytes, written as twenty hex digits. A capacity of 10 is just enough, while 9 gives 234,
    // more data, with the needed length and no data.
    Hive("key K\nvalue 1 " + QByteArray(10, 'x').toHex() + " v\n");
    EXPECT_EQ(Read("K", "v", 10), "1:xxxxxxxxxx");
    EXPECT_EQ(Read("K", "v", 9), "<answer 234 length 10>");
    // A missing file is an ordinary "not found", and the content read before is not used again.
    QFile::remove(dir_.filePath(QString::fromLatin1(kMachineHiveFileName)));
    EXPECT_EQ(Read("K", "v"), "<open 2>");
}

// Someone may put a pipe or a huge file under the hive's name: the key is not found, at once.
TEST_F(MachineHiveFileTest, APipeOrAHugeFileIsNoHive)
{
    const QString path = dir_.filePath(QString::fromLatin1(kMachineHiveFileName));
    // Opening a pipe to read normally waits for a writer, so a plain open would hang the test here
    // rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(Read("\\Soft\\One", "plain"), "<open 2>");
    ASSERT_TRUE(QFile::remove(path));
    // The same key is found once a regular file is back, so the refusal came from the pipe and is
    // not remembered.
    Hive("key \\Soft\\One\\\r\nvalue 1 616263 plain\r\n");
    EXPECT_EQ(Read("\\Soft\\One", "plain"), "1:abc");
    QFile big(path);
    // Appending keeps the good lines at the start and resize adds zeros up to one byte over 1 MiB,
    // so it is the size that turns the file away.
    ASSERT_TRUE(big.open(QIODevice::Append) && big.resize(qint64(1 << 20) + 1));
    big.close();
    EXPECT_EQ(Read("\\Soft\\One", "plain"), "<open 2>");
}

TEST(EnvironmentExpansion, ReferencesAndTheBufferLimit)
{
    qputenv("ZRV_EXP_A", "alpha");
    // Unset, in case the environment that started the test has it.
    qunsetenv("ZRV_EXP_NONE");
    // An unknown reference stays as written, with its percent signs. In "50% of %ZRV_EXP_A%" the
    // first two signs enclose " of ", which is no variable, so the second sign must remain free to
    // open the real reference.
    const std::pair<const char*, const char*> cases[] = {
        {"%ZRV_EXP_A%", "alpha"},
        {"x%ZRV_EXP_A%y%ZRV_EXP_A%", "xalphayalpha"},
        {"%ZRV_EXP_NONE%%ZRV_EXP_A%", "%ZRV_EXP_NONE%alpha"},
        {"50% of %ZRV_EXP_A%", "50% of alpha"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        const auto expanded = ExpandEnvironmentStrings(in, 0x7FFF);
        ASSERT_TRUE(expanded.has_value()) << in;
        EXPECT_EQ(*expanded, QByteArray(out)) << in;
    }
    // The result and its terminating zero must fit.
    EXPECT_TRUE(ExpandEnvironmentStrings("%ZRV_EXP_A%", 6).has_value());
    // "alpha" and its zero take 6 bytes; with 5 there is no result at all, not a shortened one.
    EXPECT_FALSE(ExpandEnvironmentStrings("%ZRV_EXP_A%", 5).has_value());
    qunsetenv("ZRV_EXP_A");
}

}  // namespace
