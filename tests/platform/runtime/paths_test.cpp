#include "TestSupport.h"

#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>

namespace {

struct DataFolderCase {
    QByteArray appData;
    QString xdg;
    QString expected;
};

TEST(DataFolder, FollowsAppDataElsePrivateUserFolder)
{
    const QString home = QStringLiteral("/home/u1");
    const DataFolderCase cases[] = {
        {"/srv/appdata", {}, QStringLiteral("/srv/appdata/zrv")},
        {"/srv/appdata/", {}, QStringLiteral("/srv/appdata/zrv")},
        {"/srv/appdata   ", {}, QStringLiteral("/srv/appdata/zrv")},
        {QByteArray("/srv/a\0\0", 8), {}, QStringLiteral("/srv/a/zrv")},
        // Blank APPDATA: the user's own data folder, never one shared by all users.
        {"", {}, QStringLiteral("/home/u1/.local/share/zrv")},
        {"    ", {}, QStringLiteral("/home/u1/.local/share/zrv")},
        {QByteArray("\0\0\0", 3), {}, QStringLiteral("/home/u1/.local/share/zrv")},
        {"", QStringLiteral("/data/u1"), QStringLiteral("/data/u1/zrv")},
        {"", QStringLiteral("relative/dir"), QStringLiteral("/home/u1/.local/share/zrv")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::DataFolderFor(c.appData, c.xdg, home), c.expected) << c.appData.toStdString();
}

TEST(DataFolder, ReadsTheEnvironment)
{
    const QByteArray saved = qgetenv("APPDATA");
    qputenv("APPDATA", "/srv/x");
    EXPECT_EQ(rt::DataFolder(), QStringLiteral("/srv/x/zrv"));
    qunsetenv("APPDATA");
    EXPECT_TRUE(rt::DataFolder().endsWith(QStringLiteral("/zrv")));
    EXPECT_NE(rt::DataFolder(), QStringLiteral("/zrv"));
    qputenv("APPDATA", saved);
    EXPECT_EQ(rt::DataFolder(), testsupport::TestAppData() + QStringLiteral("/zrv"));
}

TEST(DataFolder, CreatedPrivate)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/a/zrv");
    ASSERT_TRUE(rt::EnsurePrivateFolder(folder));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, BackslashPathsBecomeNative)
{
    EXPECT_EQ(rt::NativePath(QStringLiteral("\\PrintFiles\\")), QStringLiteral("/PrintFiles/"));
    EXPECT_EQ(rt::JoinPath(QStringLiteral("/d/zrv"), QStringLiteral("\\UserFiles\\SVR.H.PORT.1\\U")),
              QStringLiteral("/d/zrv/UserFiles/SVR.H.PORT.1/U"));
    EXPECT_EQ(rt::JoinPath(QStringLiteral("/d/"), QStringLiteral("/x")), QStringLiteral("/d/x"));
    EXPECT_EQ(rt::JoinPath(QString(), QStringLiteral("a\\b")), QStringLiteral("a/b"));
}

TEST(Paths, FilesPlacedByOthersFoundWhateverTheirCase)
{
    QTemporaryDir tmp;
    QFile f(tmp.path() + QStringLiteral("/loggingon.TXT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(rt::FindAnyCase(tmp.path(), QStringLiteral("LOGGINGON.txt")), f.fileName());
    // Missing: the name as the program writes it.
    EXPECT_EQ(rt::FindAnyCase(tmp.path(), QStringLiteral("package.txt")), tmp.path() + QStringLiteral("/package.txt"));
}

TEST(Paths, SharedFolderUsedInAnyCaseOrCreatedOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("LOG")));
    EXPECT_EQ(rt::FindOrCreateFolderAnyCase(tmp.path(), QStringLiteral("Log")), tmp.path() + QStringLiteral("/LOG"));

    QTemporaryDir empty;
    EXPECT_EQ(rt::FindOrCreateFolderAnyCase(empty.path(), QStringLiteral("Log")), empty.path() + QStringLiteral("/Log"));
    EXPECT_TRUE(QDir(empty.path() + QStringLiteral("/Log")).exists());
}

TEST(Paths, AtomicRewriteReplacesWholeAndKeepsOldOnFailure)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/copy.txt");
    ASSERT_TRUE(rt::AtomicWriteFile(path, QByteArray("old content")));
    ASSERT_TRUE(rt::AtomicWriteFile(path, QByteArray("new\0bytes\x80", 10)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new\0bytes\x80", 10));
    f.close();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";

    QString error;
    EXPECT_FALSE(rt::AtomicWriteFile(tmp.path() + QStringLiteral("/missing/dir/x"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// What a write cut short between its temporary name and the rename leaves: the file's name,
// a dot and six letters or digits; only for the kinds of file asked about.
TEST(Paths, TheTemporaryNameOfACutWriteIsKnownForWhatItIs)
{
    const QStringList kinds = {QStringLiteral(".txt"), QStringLiteral(".pdf")};
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {"P0000007.txt.Ab3dE9", true},   {"Report.PDF.q1W2e3", true},  {"a.txt.000000", true},
        {"P0000007.txt", false},          {"P0000007.txt.Ab3dE", false}, {"P0000007.txt.Ab3dE9x", false},
        {"P0000007.txt.Ab-dE9", false},   {"P0000007.doc.Ab3dE9", false}, {".txt.Ab3dE9", false},
        {"P0000007.txtAb3dE9", false},    {"Ab3dE9", false},              {"P0000008.txt.bak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::IsAtomicWriteLeftover(QString::fromLatin1(c.name), kinds), c.leftover) << c.name;
}

TEST(Paths, OutsideTextsCleanedForFileNames)
{
    struct Case {
        QByteArray in, out;
    };
    const Case cases[] = {
        {"REPORT 1", "REPORT 1"},
        {"../etc/passwd", "___etc_passwd"},
        {"a\\b", "a_b"},
        {QByteArray("a\0b", 3), "a_b"},
        {"tab\there\x7f", "tab_here_"},
        {"caf\xe9", "caf\xe9"},
        // Never a hidden name: the dots a part starts with go, the others stay.
        {".x", "_x"},
        {"..x", "__x"},
        {"._.", "__."},
        {"...", "___"},
        {"../..", "___.."},
        {"./", "__"},
        {"/.", "_."},
        {"\\..\\", "_.._"},
        {"a.b.", "a.b."},
        {" .x", " .x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::CleanNamePart(c.in), c.out) << c.in.toStdString();
        EXPECT_EQ(rt::CleanNamePart(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in.toStdString();
    }
    for (const char* refused : {".", ".."}) {
        EXPECT_EQ(testsupport::ErrorOf([&] { rt::CleanNamePart(QByteArray(refused)); }), 52) << refused;
        EXPECT_EQ(testsupport::ErrorOf([&] { rt::CleanNamePart(QString::fromLatin1(refused)); }), 52) << refused;
    }
    EXPECT_EQ(rt::CleanNamePart(QStringLiteral("x/y")), QStringLiteral("x_y"));
}

}  // namespace

// What people or other programs put under a name is read only when it is a regular file no
// larger than the cap; a FIFO is refused at once instead of waiting for a writer.
TEST(Paths, PlacedFilesAreReadOnlyWhenRegularAndWithinTheCap)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path() + QLatin1Char('/');
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("small", "abc\r\ndef");
    write("empty", "");
    write("at-cap", QByteArray(16, 'x'));
    write("over-cap", QByteArray(17, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "fifo").constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(dir + "small", dir + "link"));

    const struct {
        const char* name;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"small", QByteArray("abc\r\ndef")},
        {"empty", QByteArray()},
        {"at-cap", QByteArray(16, 'x')},
        {"link", QByteArray("abc\r\ndef")},
        {"over-cap", std::nullopt},
        {"fifo", std::nullopt},
        {"folder", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(rt::ReadPlacedFile(dir + QLatin1String(c.name), 16, &why), c.expected) << c.name;
        EXPECT_EQ(why.isEmpty(), c.expected.has_value()) << c.name << ": " << why.toStdString();
    }
}
