// The about box's registry readers over a hive file the test writes: each value type as
// raw bytes, missing and refused values, the two buffer sizes, empty data; the framework
// mark of the activation; System Information started from the hive or refused.

#include "TestSupport.h"

#include "about/RegistryReaders.h"
#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "platform/registry/MachineHive.h"
#include "platform/runtime/App.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QtGlobal>

namespace {

using about::GetKeyValue;
using about::GetRegistryValue;
using registry::HKEY_LOCAL_MACHINE;

// Fixture that makes a fresh temporary folder the application path, so the registry readers under
// test find the hive file that Hive() writes there. The path is process-wide state, so it is saved
// before the change and put back in TearDown.
class MachineHiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        savedAppPath_ = rt::App().Path;
        rt::SetAppPathForTesting(dir_.path());
        // Message boxes are recorded globally; a test must not start with entries or answers of an
        // earlier one.
        testsupport::MsgBoxes().Reset();
    }
    void TearDown() override
    {
        // The derived fixture installs a starter that captures its own object, so the starter has
        // to be taken out before that object is destroyed.
        util::SetDetachedStarterForTesting({});
        rt::SetAppPathForTesting(savedAppPath_);
    }
    // The hive file, in another case than the program looks for.
    void Hive(const QByteArray& content)
    {
        QFile file(dir_.filePath(QStringLiteral("MachineHive.TXT")));
        // WriteOnly truncates, so a second call in the same test replaces the whole hive instead
        // of adding to it. The file is closed when the function returns, before a reader opens it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QTemporaryDir dir_;
    QString savedAppPath_;
};

// A text with its terminating zero.
QByteArray Sz(const QByteArray& text) { return text + '\0'; }

// A value line: type, data as hex, name.
QByteArray Value(int type, const QByteArray& data, const QByteArray& name)
{
    // Empty data becomes "-" so the name stays in the same place on the line. The name comes last
    // because it may hold spaces or be empty: type 4, byte 05 and "short dword" give "value 4 05
    // short dword".
    return "value " + QByteArray::number(type) + ' ' + (data.isEmpty() ? QByteArray("-") : data.toHex()) + ' ' + name
           + "\r\n";
}

TEST_F(MachineHiveTest, BothReadersByTypeAndSize)
{
    // Three states of a variable for the expanding type: set, set to nothing, and not set at all.
    qputenv("ZRV_HIVE_TEST", "/opt/tools");
    qputenv("ZRV_HIVE_EMPTY", "");
    qunsetenv("ZRV_HIVE_UNSET");
    // 1999 characters and the zero make 2000 bytes: GetRegistryValue returns the whole text, while
    // GetKeyValue fails and empties its result.
    const QByteArray long2000 = QByteArray(1999, 'x') + '\0';
    QByteArray hive = "# a test hive\nkey SOFTWARE\\Test\\Values\n";
    // The explicit length keeps the zero in the data; built from the bare literal, the array would
    // stop in front of it.
    hive += Value(1, QByteArray("abc\0", 4), "sz");
    // Here the readers differ: GetRegistryValue drops the last byte whatever it is and gives "ab",
    // GetKeyValue drops only a real zero and gives "abc".
    hive += Value(1, "abc", "sz without zero");
    hive += Value(2, QByteArray("%ZRV_HIVE_TEST%/x\0", 18), "expand");
    hive += Value(2, QByteArray("%ZRV_HIVE_UNSET%/y\0", 19), "expand unset");
    hive += Value(2, QByteArray("%ZRV_HIVE_EMPTY%\0", 17), "expand to nothing");
    hive += Value(3, QByteArray("\x00\xff\x10", 3), "binary");
    // The bytes are stored lowest first, so 78 56 34 12 reads as 0x12345678.
    hive += Value(4, QByteArray("\x78\x56\x34\x12", 4), "dword");
    hive += Value(4, QByteArray("\xff\xff\xff\xff", 4), "negative");
    hive += Value(4, QByteArray("\x05", 1), "short dword");
    // Two zeros end the list. GetRegistryValue removes both and keeps the inner one, which leaves
    // the three characters a, zero, b.
    hive += Value(7, QByteArray("a\0b\0\0", 5), "multi");
    hive += Value(1, long2000, "long");
    // 1024 bytes without a zero still fit GetKeyValue's buffer and come back in full;
    // GetRegistryValue again loses the last one and gives 1023.
    hive += Value(1, QByteArray(1024, 'y'), "exactly the buffer");
    hive += Value(1, {}, "empty");
    hive += Value(2, {}, "empty expand");
    hive += Value(11, QByteArray(8, '\1'), "qword");
    hive += Value(1, QByteArray("\xe9t\xe9\0", 4), "cp1252");
    // An empty name is a value of its own and is read by asking for the empty name.
    hive += Value(1, QByteArray("root\0", 5), "");
    // Data that is not hex, a type that is not a number, and a commented line: none of them yields
    // a value, so the three names must read as missing.
    hive += "value 1 zz broken\nvalue x 41 broken2\n# value 1 4100 commented\n";
    Hive(hive);

    const QVariant kDefault = QStringLiteral("default");
    const QString kKept = QStringLiteral("kept");
    struct Case {
        const char* name;
        QVariant value;      // GetRegistryValue with kDefault
        // True means the value was found and fitted. It is also true for types GetKeyValue does
        // not convert (3, 7 and 11 here), which leave KeyVal as it was.
        bool read;           // GetKeyValue's result
        QString keyVal;      // KeyVal after it, starting from kKept
    };
    // For type 4, GetKeyValue builds on the text already in KeyVal: "&h" goes in front and the hex
    // digits behind, so "kept" with 5 gives "&hkept5", without leading zeros. A variable that is
    // unset or empty leaves its %name% standing. A failed read empties KeyVal.
    const Case cases[] = {
        {"sz", QStringLiteral("abc"), true, QStringLiteral("abc")},
        {"SZ", QStringLiteral("abc"), true, QStringLiteral("abc")},
        {"sz without zero", QStringLiteral("ab"), true, QStringLiteral("abc")},
        {"expand", QStringLiteral("%ZRV_HIVE_TEST%/x"), true, QStringLiteral("/opt/tools/x")},
        {"expand unset", QStringLiteral("%ZRV_HIVE_UNSET%/y"), true, QStringLiteral("%ZRV_HIVE_UNSET%/y")},
        {"expand to nothing", QStringLiteral("%ZRV_HIVE_EMPTY%"), true, QStringLiteral("%ZRV_HIVE_EMPTY%")},
        {"binary", QByteArray("\x00\xff\x10", 3), true, kKept},
        {"dword", QVariant(qint32(0x12345678)), true, QStringLiteral("&hkept12345678")},
        {"negative", QVariant(qint32(-1)), true, QStringLiteral("&hkeptFFFFFFFF")},
        {"short dword", QVariant(qint32(5)), true, QStringLiteral("&hkept5")},
        {"multi", QString::fromLatin1("a\0b", 3), true, kKept},
        {"long", QString(1999, QLatin1Char('x')), false, QString()},
        {"exactly the buffer", QString(1023, QLatin1Char('y')), true, QString(1024, QLatin1Char('y'))},
        {"empty", QString(), true, QString()},
        {"empty expand", QString(), true, QString()},
        {"qword", kDefault, true, kKept},
        {"cp1252", QString::fromUtf8("\xc3\xa9t\xc3\xa9"), true, QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
        {"", QStringLiteral("root"), true, QStringLiteral("root")},
        {"missing", kDefault, false, QString()},
        {"broken", kDefault, false, QString()},
        {"broken2", kDefault, false, QString()},
        {"commented", kDefault, false, QString()},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QVariant v = GetRegistryValue(HKEY_LOCAL_MACHINE, QStringLiteral("software\\test\\VALUES"), name, kDefault);
        // Variants of different numeric types can compare equal, so the type is checked separately
        // from the value.
        EXPECT_EQ(v.typeId(), c.value.typeId()) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
        // GetKeyValue changes this string in place, so it has to start from the same text in each
        // round.
        QString keyVal = kKept;
        // The key is spelled with a trailing backslash here and in another case above; both
        // spellings must reach the same key.
        EXPECT_EQ(GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Test\\Values\\"), name, keyVal), c.read)
            << c.name;
        EXPECT_EQ(keyVal, c.keyVal) << c.name;
    }
    EXPECT_FALSE(GetRegistryValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Test\\Values"), QStringLiteral("gone"))
                     .isValid())
        << "no default given: an empty value";
    // The environment belongs to the whole process and would otherwise carry over into later
    // tests.
    qunsetenv("ZRV_HIVE_TEST");
    qunsetenv("ZRV_HIVE_EMPTY");
}

TEST_F(MachineHiveTest, KeysMissingRefusedOrUnderAnotherRoot)
{
    QByteArray hive = "key SOFTWARE\\Open\n" + Value(1, QByteArray("yes\0", 4), "v");
    // An access line sets the rights of the key above it. The readers need all the rights they ask
    // for: 0 grants none, 0xF003F is enough, and 0x20001 is too little, so that key is refused
    // like the locked one.
    hive += "key SOFTWARE\\Locked\naccess 0\n" + Value(1, QByteArray("no\0", 3), "v");
    hive += "key SOFTWARE\\Writable\naccess 0xF003F\n" + Value(1, QByteArray("rw\0", 3), "v");
    hive += "key SOFTWARE\\Narrow\naccess 0x20001\n" + Value(1, QByteArray("n\0", 2), "v");
    Hive(hive);
    struct Case {
        uint32_t root;
        const char* key;
        const char* value;  // null: refused or missing
    };
    // A parent that appears only as part of a longer path is not a key, a subkey does not inherit
    // its parent's values, and the same path under another root is not found.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Open", "yes"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Writable", "rw"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", nullptr},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Narrow", nullptr},
        {HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Open\\Sub", nullptr},
        {0x80000001u, "SOFTWARE\\Open", nullptr},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // Text that must be gone after a failed read, which shows that failure clears the result
        // rather than leaving it alone.
        QString keyVal = QStringLiteral("before");
        const bool read = GetKeyValue(c.root, key, QStringLiteral("v"), keyVal);
        EXPECT_EQ(read, c.value != nullptr) << c.key;
        EXPECT_EQ(keyVal, c.value ? QString::fromLatin1(c.value) : QString()) << c.key;
        EXPECT_EQ(GetRegistryValue(c.root, key, QStringLiteral("v"), 0),
                  c.value ? QVariant(QString::fromLatin1(c.value)) : QVariant(0))
            << c.key;
    }
    registry::MachineKey k;
    EXPECT_EQ(registry::OpenMachineKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Locked"), 0, k),
              registry::ERROR_SUCCESS)
        << "asking for no rights is granted";
    // This key has no access line, and the readers open it without trouble in the table above; the
    // wider rights asked for here are what gets refused.
    EXPECT_EQ(registry::OpenMachineKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Open"), 0x2003F, k),
              registry::ERROR_ACCESS_DENIED)
        << "the hive is read-only unless a key grants more";

    // Without a hive file every key is missing.
    ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("MachineHive.TXT"))));
    QString keyVal = QStringLiteral("before");
    EXPECT_FALSE(GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Open"), QStringLiteral("v"), keyVal));
    EXPECT_EQ(keyVal, QString());
    EXPECT_EQ(GetRegistryValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Open"), QStringLiteral("v"), 7), QVariant(7));
}

// --- On the window -------------------------------------------------------------------

class AboutHiveTest : public MachineHiveTest {
protected:
    void SetUp() override
    {
        MachineHiveTest::SetUp();
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
        util::Util().strDataFolder = dir_.filePath(QStringLiteral("zrv"));
        // The recorder reads startWorks_ at the time of the call, so a test can switch between
        // success and failure from one click to the next.
        util::SetDetachedStarterForTesting([this](const QString& program, const QStringList& args) {
            started_.append(program);
            EXPECT_TRUE(args.isEmpty());
            return startWorks_;
        });
    }
    void TearDown() override
    {
        // The form is a shared instance. It is unloaded while the hive path and the utility state
        // it works with are still in place, and the base TearDown runs last.
        if (controls::IsFormLoaded(QStringLiteral("frmAbout")))
            controls::FormInstance<about::frmAbout>().Unload(controls::FormCode);
        errortrap::ResetForTesting();
        util::ResetUtilForTesting();
        MachineHiveTest::TearDown();
    }
    about::frmAbout& Box() { return controls::FormInstance<about::frmAbout>(); }
    // Clicks System Information and gives the message shown, if any.
    QString SysInfo()
    {
        // The count before the click tells a new message from those left by earlier clicks.
        const size_t before = testsupport::MsgBoxes().Shown().size();
        // The click runs its handler before returning, so the answer has to be waiting beforehand.
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        testsupport::FindControl<QPushButton>(&Box(), QStringLiteral("cmdSysinfo"))->click();
        if (testsupport::MsgBoxes().Shown().size() == before) {
            // No message used the prepared answer; dropping it keeps it from serving a later box.
            testsupport::MsgBoxes().Reset();
            return {};
        }
        return testsupport::MsgBoxes().Shown().back().prompt;
    }

    // Programs asked for, in order, including those whose start was made to fail.
    QStringList started_;
    bool startWorks_ = true;
};

TEST_F(AboutHiveTest, FrameworkMarkFromTheHiveOncePerActivation)
{
    const QByteArray key = "key SOFTWARE\\Microsoft\\.NETFramework\\policy\\v4.0\n";
    // Only the first hive earns " [Net4]": the value must be readable text with exactly this
    // content. Another last digit, a number instead of text, a refused key and an empty hive all
    // give " [NONet4]".
    const std::pair<QByteArray, const char*> cases[] = {
        {key + Value(1, QByteArray("30319-30319\0", 12), "30319"), " [Net4]"},
        {key + Value(1, QByteArray("30319-30318\0", 12), "30319"), " [NONet4]"},
        {key + Value(4, QByteArray("\x2f\x76\0\0", 4), "30319"), " [NONet4]"},
        {key + "access 0\n" + Value(1, QByteArray("30319-30319\0", 12), "30319"), " [NONet4]"},
        {QByteArray(), " [NONet4]"},
    };
    for (const auto& [hive, mark] : cases) {
        Hive(hive);
        // All rounds share one form, so it is loaded anew after the hive has changed.
        Box().ReloadForm();
        // Repeated activation must not append the mark again.
        for (int i = 0; i < 3; ++i)
            Box().Form_Activate();
        const QString line = Box().lblabout(10)->text();
        EXPECT_TRUE(line.endsWith(QString::fromLatin1(mark))) << line.toStdString();
        // "Net4]" is the tail of both marks, so one count covers either outcome.
        EXPECT_EQ(line.count(QLatin1String("Net4]")), 1) << line.toStdString();
    }
}

TEST_F(AboutHiveTest, SystemInformationFromEitherKeyOrTheMessage)
{
    const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");
    const QByteArray pathKey = "key SOFTWARE\\Microsoft\\Shared Tools\\MSINFO\n";
    const QByteArray locationKey = "key SOFTWARE\\Microsoft\\Shared Tools Location\n";
    const QString folder = dir_.filePath(QStringLiteral("tools"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // The program named by PATH, as the hive gives it: a failed start says so, and the
    // other key is not tried.
    Hive(pathKey + Value(1, Sz("/opt/msinfo/run"), "PATH") + locationKey + Value(1, folder.toUtf8() + '\0', "MSINFO"));
    EXPECT_EQ(SysInfo(), QString());
    EXPECT_EQ(started_, QStringList{QStringLiteral("/opt/msinfo/run")});
    startWorks_ = false;
    EXPECT_EQ(SysInfo(), kUnavailable);
    // One entry from each click: the recorder notes the program before it reports failure.
    EXPECT_EQ(started_.size(), 2);
    startWorks_ = true;

    // Without PATH the folder's program, only when it is there (found whatever its case).
    Hive(locationKey + Value(1, folder.toUtf8() + '\0', "MSINFO"));
    started_.clear();
    // The folder exists but is still empty, so nothing is started and the message appears.
    EXPECT_EQ(SysInfo(), kUnavailable);
    EXPECT_TRUE(started_.isEmpty());
    QFile program(folder + QStringLiteral("/msinfo32.exe"));
    // Opening for writing creates an empty file, which is enough because the program only has to
    // exist; the recorder stands in for running it.
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    EXPECT_EQ(SysInfo(), QString());
    EXPECT_EQ(started_, QStringList{folder + QStringLiteral("/msinfo32.exe")});

    // A refused key and no hive at all.
    started_.clear();
    Hive(pathKey + "access 0\n" + Value(1, Sz("/opt/msinfo/run"), "PATH"));
    EXPECT_EQ(SysInfo(), kUnavailable);
    ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("MachineHive.TXT"))));
    EXPECT_EQ(SysInfo(), kUnavailable);
    EXPECT_TRUE(started_.isEmpty());
    // The click just before showed a message, so there is a last entry to look at.
    EXPECT_EQ(testsupport::MsgBoxes().Shown().back().title, rt::App().Title);
}

}  // namespace
