/*
 * Saves, reads and deletes settings named by application, section and key, and checks the INI file
 * that holds them in the data folder. Many tests look at that file a second way, through
 * QSettings, ParseIni or the raw bytes, because a value that merely comes back from GetSetting may
 * not be on disk in the right form. The later tests disturb the file from outside, with other
 * writers, broken files and links, and expect error 75 from a write that cannot be done and no
 * loss of stored values. All of them share one data folder, so each must start with it removed.
 */
#include "platform/registry/IniText.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using registry::DeleteSetting;
using registry::GetSetting;
using registry::RegistryFile;
using registry::SaveSetting;

// Removes the data folder before and after every test, so a test begins with neither folder nor
// file. Tests that write the file themselves must create the folder first. The removal is
// recursive because some tests put a folder where the file belongs.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { QDir(rt::DataFolder()).removeRecursively(); }
    void TearDown() override { QDir(rt::DataFolder()).removeRecursively(); }
};

TEST_F(Registry, FileIsInTheDataFolderAndWrittenAtOnce)
{
    EXPECT_EQ(RegistryFile(), rt::DataFolder() + "/registry.ini");
    SaveSetting("ZRVTolqa", "Default", "Profile", "p standard");
    ASSERT_TRUE(QFileInfo::exists(RegistryFile()));
    // Settings are private to the user: neither the group nor others may read the folder.
    EXPECT_EQ(QFileInfo(rt::DataFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // Another reader of the file sees the value straight away.
    QSettings other(RegistryFile(), QSettings::IniFormat);
    // Names are stored in lower case as application/section/key, which is how they can be found in
    // any spelling.
    EXPECT_EQ(other.allKeys(), QStringList{"zrvtolqa/default/profile"});
}

TEST_F(Registry, MissingValueGivesTheDefaultAndReadingWritesNothing)
{
    EXPECT_EQ(GetSetting("TVN", "PDF", "OutputFolder", "/home/x"), "/home/x");
    EXPECT_EQ(GetSetting("TVN", "PDF", "OutputFolder"), "");
    // The fixture removed the folder, and two reads must not bring it back.
    EXPECT_FALSE(QFileInfo::exists(rt::DataFolder()));

    SaveSetting("TVN", "PDF", "Title", "t");
    // The default comes back untouched, even a single blank, and also when the file and the
    // section exist but the key does not.
    EXPECT_EQ(GetSetting("TVN", "PDF", "Author", " "), " ");
    EXPECT_EQ(GetSetting("TVN", "Other", "Title", "d"), "d");
}

TEST_F(Registry, AwkwardValuesComeBackExactly)
{
    // Each value has something the INI format treats specially: commas make lists, a leading @
    // marks a typed value, a semicolon starts a comment, blanks at the ends are trimmed, and line
    // ends or a null character could cut the value short. "1.5e3" and "true" must stay text.
    const QString values[] = {
        "a,b",
        "a, b,",
        "\"quoted\"",
        "\"",
        "@String(x)",
        "@",
        "@@",
        "  lead and trail  ",
        QString(60, ' '),
        "",
        QString::fromUtf8("\xC3\x84\xC3\xB6\xC3\xBC \xE2\x82\xAC \xE6\x97\xA5"),
        "line1\nline2\r\nline3\r",
        "semi;colon=eq#hash",
        "back\\slash/slash",
        "%41 %zz %",
        "[section]",
        "tab\there",
        QString("nul") + QChar(0) + "after",
        "1.5e3",
        "true",
    };
    int i = 0;
    // All twenty values, K0 to K19, are saved before the first is read, so one that spoils its
    // neighbour's line is noticed as well.
    for (const QString& value : values)
        SaveSetting("TVN", "PDF", "K" + QString::number(i++), value);
    i = 0;
    for (const QString& value : values) {
        // The default differs from every value, which tells a stored empty text from a missing
        // one.
        const QString back = GetSetting("TVN", "PDF", "K" + QString::number(i++), "<missing>");
        EXPECT_EQ(back, value) << value.toStdString();
    }
}

TEST_F(Registry, NamesIgnoreCase)
{
    SaveSetting("ZRVTolqa", "Default", "USER1ReturnUserList", "A       B       ");
    EXPECT_EQ(GetSetting("zrvtolqa", "DEFAULT", "user1returnuserlist"), "A       B       ");
    // A save under another spelling replaces the value; it does not add a second one beside it.
    SaveSetting("ZRVTOLQA", "default", "User1ReturnUserList", "C       ");
    EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "USER1ReturnUserList"), "C       ");

    SaveSetting(QString::fromUtf8("\xC3\x84pp"), "S", "K", "v");  // "Äpp"
    // Case is ignored beyond ASCII too, so folding the letters A to Z alone would not find this
    // name.
    EXPECT_EQ(GetSetting(QString::fromUtf8("\xC3\xA4PP"), "s", "k"), "v");  // "äPP"

    QSettings file(RegistryFile(), QSettings::IniFormat);
    // Four spellings of two names were used, and two keys are on disk.
    EXPECT_EQ(file.allKeys().size(), 2);
}

// Characters that mean something to the file format stay inside their own name.
TEST_F(Registry, NamesCannotChangeTheStructure)
{
    using Name = std::tuple<QString, QString, QString>;
    // Joined by plain slashes, the second, third and fourth names would all be A/B/C/D, and
    // dropping empty parts would make A/B of three others. "C%2FD" and "CX2FD" resemble the
    // escaped form of a slash, and "General" is the section that QSettings treats as having no
    // name.
    const std::vector<Name> names = {
        {"A", "B", "C"},
        {"A/B", "C", "D"},
        {"A", "B/C", "D"},
        {"A", "B", "C/D"},
        {"A", "B", "C\\D"},
        {"A\\B", "C", "D"},
        {"A", "B", "C D"},
        {"A", "B", "C=D"},
        {"A", "B", "C;D"},
        {"A", "B", "C%2FD"},
        {"A", "B", "CX2FD"},
        {"A", "B", "[C]"},
        {"A", "B", "#C"},
        {"A", "B", ""},
        {"A", "", "B"},
        {"", "A", "B"},
        {"A", "General", "B"},
        {"A", "B", "C.D"},
        {"A", "B", QString::fromUtf8("C\xC3\xA9")},
    };
    // Everything is saved before anything is read: two names sharing one entry would show the
    // later number under the earlier name.
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [app, section, key] = names[i];
        SaveSetting(app, section, key, "v" + QString::number(i));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [app, section, key] = names[i];
        EXPECT_EQ(GetSetting(app, section, key), "v" + QString::number(i))
            << app.toStdString() << " | " << section.toStdString() << " | " << key.toStdString();
    }
    QSettings file(RegistryFile(), QSettings::IniFormat);
    // As many keys as names, so QSettings also sees a separate entry for each of them.
    EXPECT_EQ(file.allKeys().size(), static_cast<int>(names.size()));

    // Removing the section "B" of "A" leaves "B/C" of "A" and "B" of "A/B" alone.
    DeleteSetting("A", "B");
    EXPECT_EQ(GetSetting("A", "B", "C", "gone"), "gone");
    EXPECT_EQ(GetSetting("A", "B/C", "D"), "v2");
    EXPECT_EQ(GetSetting("A/B", "C", "D"), "v1");
}

TEST_F(Registry, DeleteOneValueOrAWholeSection)
{
    SaveSetting("ZRVTolqa", "PRT", "Count", " 2");
    SaveSetting("ZRVTolqa", "PRT", "Name1", "lp1");
    SaveSetting("ZRVTolqa", "PRT", "Name2", "lp2");
    SaveSetting("ZRVTolqa", "Default", "Profile", "p");
    SaveSetting("TVN", "PRT", "Name1", "other app");

    // With a key, one value goes; the call without a key below removes the whole section. Both
    // ignore case.
    DeleteSetting("zrvtolqa", "prt", "NAME1");
    EXPECT_EQ(GetSetting("ZRVTolqa", "PRT", "Name1", "none"), "none");
    EXPECT_EQ(GetSetting("ZRVTolqa", "PRT", "Name2"), "lp2");

    DeleteSetting("ZRVTOLQA", "Prt");
    for (const char* key : {"Count", "Name2"})
        EXPECT_EQ(GetSetting("ZRVTolqa", "PRT", key, "none"), "none") << key;
    EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Profile"), "p");
    // The section of the same name in another application stays.
    EXPECT_EQ(GetSetting("TVN", "PRT", "Name1"), "other app");

    // The deletion is on disk: a plain reader of the file no longer sees it.
    QSettings file(RegistryFile(), QSettings::IniFormat);
    // What remains is the Profile value of one application and Name1 of the other.
    EXPECT_EQ(file.allKeys().size(), 2);

    // Removing what is not there is no error.
    DeleteSetting("ZRVTolqa", "PRT", "Name1");
    DeleteSetting("Nobody", "Nothing");
}

TEST_F(Registry, DeletingWhenThereIsNoFileCreatesNone)
{
    // Both forms of deletion run without a file, and neither may write an empty one.
    DeleteSetting("TVN", "PDF", "Title");
    DeleteSetting("TVN", "PDF");
    EXPECT_FALSE(QFileInfo::exists(RegistryFile()));
}

TEST_F(Registry, ReadsWhatAnotherWriterPutInTheFile)
{
    SaveSetting("TVN", "Control", "PrintScreen", "L");
    QFile file(RegistryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exact bytes are kept, to be put back later as another program would do it.
    const QByteArray earlier = file.readAll();
    file.close();

    // The longer value gives the file a different length from the earlier copy, and the read after
    // it makes sure that the new value is the one last seen.
    SaveSetting("TVN", "Control", "PrintScreen", "P, a longer value");
    EXPECT_EQ(GetSetting("TVN", "Control", "PrintScreen"), "P, a longer value");

    // Another process puts the earlier file back.
    QString error;
    ASSERT_TRUE(rt::AtomicWriteFile(RegistryFile(), earlier, &error)) << error.toStdString();
    // The value last read is out of date now, so the read has to go by the file.
    EXPECT_EQ(GetSetting("TVN", "Control", "PrintScreen"), "L");

    // And a write of ours keeps what the other writer left.
    SaveSetting("TVN", "Control", "Other", "x");
    EXPECT_EQ(GetSetting("TVN", "Control", "PrintScreen"), "L");
}

// A damaged line may leave a value whose path begins with "/"; a write keeps it where it
// was instead of turning it into a value of the program's own form.
TEST_F(Registry, AWriteKeepsADamagedPathAsItWas)
{
    QString error;
    // The fixture removed the folder, and this test writes the file directly instead of through
    // SaveSetting.
    ASSERT_TRUE(rt::EnsurePrivateFolder(rt::DataFolder()));
    // The section line has no closing bracket and begins with a backslash, the INI sign for a
    // slash in a path. The value ends up under /odd/sec/key, as the ParseIni check below shows.
    ASSERT_TRUE(rt::AtomicWriteFile(RegistryFile(), "[\\odd\nsec\\key=v\n", &error)) << error.toStdString();
    EXPECT_EQ(GetSetting("odd", "sec", "key", "none"), "none");

    SaveSetting("TVN", "Control", "Other", "x");
    // The save above rewrote the whole file. Had it dropped the leading slash, the value would now
    // answer to odd, sec and key.
    EXPECT_EQ(GetSetting("odd", "sec", "key", "none"), "none");
    QFile file(RegistryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // GetSetting cannot name such a path, so the file is parsed directly to show that the value is
    // still there.
    const registry::IniValues values = registry::ParseIni(file.readAll());
    EXPECT_EQ(values.value("/odd/sec/key"), "v");
    EXPECT_EQ(GetSetting("TVN", "Control", "Other"), "x");
}

TEST_F(Registry, WriteThatCannotReachTheDiskIsError75)
{
    ASSERT_TRUE(QDir().mkpath(RegistryFile()));  // a folder where the file belongs
    try {
        SaveSetting("TVN", "PDF", "Title", "t");
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.Number(), 75);
    }
    // A read does not throw for the same obstacle; it falls back to the default.
    EXPECT_EQ(GetSetting("TVN", "PDF", "Title", "d"), "d");
}

// Files written by QSettings' INI format read back the same, and files written here read
// the same in QSettings.
TEST_F(Registry, TheFileStaysReadableByQSettingsBothWays)
{
    // The null character and \x01 are followed by digits on purpose of the format: INI writes them
    // as hex escapes, and a reader that goes on taking digits would turn \x01 and "2" into \x12.
    // The last character of the seventh value lies outside the 16-bit range and takes two QChars.
    const QString values[] = {
        "a,b", "\"q\"", "@String(x)", "@", "  lead  ", "", QString::fromUtf8("\xC3\x84 \xE2\x82\xAC \xF0\x9F\x98\x80"),
        "l1\nl2\r\n", "semi;colon=eq", "back\\slash", QString("nul") + QChar(0) + "1after", "tab\t9", "x\x01" "2",
    };
    // QSettings writes the file first here, so the folder has to exist with its private rights
    // already.
    ASSERT_TRUE(rt::EnsurePrivateFolder(rt::DataFolder()));
    {
        // The names are given in lower case, the form in which SaveSetting stores them; otherwise
        // GetSetting would not find them. The sync and the end of the block put the values on disk
        // before they are read.
        QSettings theirs(RegistryFile(), QSettings::IniFormat);
        int i = 0;
        for (const QString& value : values)
            theirs.setValue("tvn/pdf/k" + QString::number(i++), value);
        theirs.sync();
        ASSERT_EQ(theirs.status(), QSettings::NoError);
    }
    int i = 0;
    for (const QString& value : values)
        EXPECT_EQ(GetSetting("TVN", "PDF", "K" + QString::number(i++), "<missing>"), value) << i;

    // These saves rewrite the file that QSettings made, so its values under PDF go through this
    // program's writer as well.
    i = 0;
    for (const QString& value : values)
        SaveSetting("TVN", "Other", "K" + QString::number(i++), value);
    // Opened after the last save, so it reads the finished file and not an earlier state.
    QSettings theirs(RegistryFile(), QSettings::IniFormat);
    i = 0;
    for (const QString& value : values) {
        EXPECT_EQ(theirs.value("tvn/other/k" + QString::number(i)).toString(), value) << i;
        // The values QSettings wrote itself must have survived the rewriting.
        EXPECT_EQ(theirs.value("tvn/pdf/k" + QString::number(i)).toString(), value) << i;
        ++i;
    }
}

// A settings file that cannot be read or written: the write is refused with 75, reads give
// what was last read, and once the file is back the next good write keeps every value.
TEST_F(Registry, AFailedReadOrWriteNeverLosesTheStoredValues)
{
    // breakIt spoils a good file that already holds values, and mendIt brings the same file back,
    // so the checks between and after them are the same for every kind of damage.
    struct Case {
        const char* what;
        std::function<void()> breakIt, mendIt;
    };
    const QString file = rt::DataFolder() + "/registry.ini";
    // Renaming keeps the stored bytes as they are, and the copy stays in the data folder until
    // mendIt moves it back.
    const QString aside = file + ".aside";
    // File permissions do not hold root back, so the case that relies on them cannot fail as it
    // should there.
    const bool root = ::geteuid() == 0;
    const std::vector<Case> cases = {
        {"a folder in the file's place",
         [&] {
             ASSERT_TRUE(QFile::rename(file, aside));
             ASSERT_TRUE(QDir().mkpath(file));
         },
         [&] {
             ASSERT_TRUE(QDir().rmdir(file));
             ASSERT_TRUE(QFile::rename(aside, file));
         }},
        {"a pipe in the file's place",
         [&] {
             ASSERT_TRUE(QFile::rename(file, aside));
             // A plain open of a pipe waits for the other end, so reads and writes must recognise
             // it first or the test hangs.
             ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::rename(aside, file));
         }},
        {"a file far larger than any settings",
         [&] {
             ASSERT_TRUE(QFile::rename(file, aside));
             QFile big(file);
             // One byte over 16 MiB. resize makes the length without writing the data, so the case
             // stays quick.
             ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(16 << 20) + 1));
         },
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::rename(aside, file));
         }},
        {"a file nobody may read or write",
         [&] { ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions())); },
         [&] { ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner)); }},
        {"a full disk",
         [&] {
             // The hook makes each atomic write report this error. It is global, so mendIt has to
             // clear it, or the saves after it would fail as well.
             rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
         },
         [&] { rt::SetAtomicWriteFailureForTesting({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (root && QByteArray(c.what).contains("nobody"))
            continue;  // the owner of every file reads it anyway
        // Each case starts from two known values, whatever the case before it left.
        QDir(rt::DataFolder()).removeRecursively();
        SaveSetting("ZRVTolqa", "Default", "Keep", "v1");
        SaveSetting("ZRVTolqa", "PRT", "Name1", "lp1");
        c.breakIt();
        EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Keep", "d"), "v1") << "a failed read is not an empty file";
        EXPECT_EQ(testsupport::ErrorOf([] { SaveSetting("ZRVTolqa", "Default", "Keep", "v2"); }), 75);
        // A deletion rewrites the file too, and must be refused in the same way.
        EXPECT_EQ(testsupport::ErrorOf([] { DeleteSetting("ZRVTolqa", "PRT"); }), 75);
        // The refused "v2" must not linger in memory either: reads go on giving what is stored.
        EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Keep", "d"), "v1");
        c.mendIt();

        EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Keep", "d"), "v1");
        // The first write after the mend is the risky one: built on an empty or half-read set, it
        // would wipe out Keep and Name1.
        SaveSetting("ZRVTolqa", "Default", "Other", "x");
        EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Keep"), "v1");
        EXPECT_EQ(GetSetting("ZRVTolqa", "PRT", "Name1"), "lp1");
        EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Other"), "x");
        QSettings onDisk(file, QSettings::IniFormat);
        // Keep, Name1 and Other.
        EXPECT_EQ(onDisk.allKeys().size(), 3);
        // Hidden files are listed too, and the copy put aside has been renamed back by now, so
        // anything extra was left by a write.
        EXPECT_EQ(QDir(rt::DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"registry.ini"})
            << "no temporary file left behind";
    }
}

}  // namespace

namespace {

// The settings file may be a link, or a chain of them: a write puts the settings in the file
// at the chain's end and keeps every link; a chain that cannot be written through is told.
TEST_F(Registry, TheFileNamedThroughLinksIsTheOneReadAndWritten)
{
    struct Case {
        const char* what;
        QString first, second;  // registry.ini -> first -> second ("" : first is the end)
        bool writable;
        const char* end;  // the file the settings land in
    };
    // The targets lie outside the data folder, so a write has to follow the links to reach them.
    QTemporaryDir away;
    ASSERT_TRUE(away.isValid());
    const QString file = rt::DataFolder() + "/registry.ini";
    const QString mid = away.filePath("mid.ini");
    // Four chains have an end that can be written, two do not: one ends in a folder that is never
    // made, and the loop runs from registry.ini to mid.ini and back. The relative target counts
    // from the folder holding mid.ini, not from the working directory.
    const std::vector<Case> cases = {
        {"a link to a file there", away.filePath("real.ini"), "", true, "real.ini"},
        {"a chain to a file there", mid, away.filePath("real.ini"), true, "real.ini"},
        {"a chain to a file not made yet", mid, away.filePath("new.ini"), true, "new.ini"},
        {"a relative chain to a file not made yet", mid, "sub/../new.ini", true, "new.ini"},
        {"a chain into a folder that is not there", mid, away.filePath("gone/new.ini"), false, ""},
        {"a loop", mid, file, false, ""},
    };
    // "sub/../new.ini" can be followed only if "sub" exists, even though the path leaves it again.
    ASSERT_TRUE(QDir(away.path()).mkpath("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(rt::DataFolder()).removeRecursively();
        // Removing a link removes the link itself and not its target, so real.ini is taken away
        // separately.
        for (const char* name : {"mid.ini", "new.ini"})
            QFile::remove(away.filePath(name));
        QFile::remove(away.filePath("real.ini"));
        SaveSetting("ZRVTolqa", "Default", "Keep", "v1");
        // A real settings file with Keep in it becomes the target, and its old place is freed for
        // the link. real.ini therefore exists in every case, also in those whose chain leads
        // elsewhere.
        ASSERT_TRUE(QFile::copy(file, away.filePath("real.ini")) && QFile::remove(file));
        ASSERT_TRUE(QFile::link(c.first, file));
        if (!c.second.isEmpty()) {
            // symlink stores the text as given and does not ask whether the target exists, which
            // the relative, the missing and the looping targets need.
            ASSERT_EQ(::symlink(QFile::encodeName(c.second).constData(), QFile::encodeName(mid).constData()), 0);
        }

        if (!c.writable) {
            EXPECT_EQ(testsupport::ErrorOf([] { SaveSetting("ZRVTolqa", "Default", "Other", "x"); }), 75);
            // A refused write must not create a file somewhere else instead.
            EXPECT_FALSE(QFileInfo::exists(away.filePath("new.ini")));
        } else {
            // Only real.ini holds Keep beforehand. A chain to a file not made yet reads as empty
            // and gives the default, without an error.
            const bool there = QByteArray(c.end) == "real.ini";
            EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Keep", "d"), there ? "v1" : "d");
            SaveSetting("ZRVTolqa", "Default", "Other", "x");
            EXPECT_EQ(GetSetting("ZRVTolqa", "Default", "Other"), "x");
            // Opened by its own path and not through the links, to show where the values really
            // went.
            QSettings onDisk(away.filePath(c.end), QSettings::IniFormat);
            EXPECT_EQ(onDisk.value("zrvtolqa/default/other").toString(), "x");
            EXPECT_EQ(onDisk.value("zrvtolqa/default/keep").toString(), there ? "v1" : "");
        }
        // Renaming a finished file over registry.ini would replace the link with a plain file, so
        // the write has to work on the chain's end.
        EXPECT_TRUE(QFileInfo(file).isSymLink()) << "the link stays";
        if (!c.second.isEmpty()) {
            EXPECT_TRUE(QFileInfo(mid).isSymLink()) << "the link on the way stays";
        }
        QFile::remove(file);
    }
}

}  // namespace
