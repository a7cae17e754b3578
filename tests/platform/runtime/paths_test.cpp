#include "FileSizeLimit.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A rewrite or an append cut short part way by a full disk or by the user's file-size limit:
// the error says which, the old file stays whole and no temporary file is left. Past the
// limit the process goes on (its signal no longer ends it).
TEST(Paths, AWriteCutShortByTheDiskOrTheSizeLimitSaysWhich)
{
    rt::MakeOversizeWritesFail();
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
    ASSERT_NE(now.sa_handler, SIG_DFL) << "a write past the limit would end this process";
    constexpr qint64 kRoom = 16 * 1024;
    testsupport::SmallDisk disk;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray old(1000, 'o');
    const QByteArray content(4 * kRoom, 'n');
    struct Case {
        const char* what;
        bool fullDisk;  // else the file-size limit
        enum { Rewrite, Append, OpenFile } writer;
        QString why;
    };
    const Case cases[] = {
        {"a rewrite on a full disk", true, Case::Rewrite, QStringLiteral("No space left on device")},
        // Before the append, whose part written stays and takes the room left.
        {"an open file on a full disk", true, Case::OpenFile, QStringLiteral("No space left on device")},
        {"an append on a full disk", true, Case::Append, QStringLiteral("No space left on device")},
        {"a rewrite past the size limit", false, Case::Rewrite, QStringLiteral("File too large")},
        {"an append past the size limit", false, Case::Append, QStringLiteral("File too large")},
        {"an open file past the size limit", false, Case::OpenFile, QStringLiteral("File too large")},
    };
    if (disk.Mounted()) {
        for (const Case& c : cases) {
            if (c.fullDisk) {
                ASSERT_TRUE(rt::AtomicWriteFile(disk.Path() + QStringLiteral("/") + QLatin1String(c.what), old));
            }
        }
        disk.Fill(kRoom);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fullDisk && !disk.Mounted()) {
            std::cout << "[  SKIPPED ] " << c.what << ": " << disk.Why().toStdString() << std::endl;
            continue;
        }
        const QString folder = c.fullDisk ? disk.Path() : tmp.path();
        const QString path = folder + QStringLiteral("/") + QLatin1String(c.what);
        if (!c.fullDisk) {
            ASSERT_TRUE(rt::AtomicWriteFile(path, old));
        }
        const QStringList before = QDir(folder).entryList(QDir::Files);
        QString error;
        bool written = true;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (!c.fullDisk) {
                limit.emplace(kRoom);
                ASSERT_TRUE(limit->Set());
            }
            if (c.writer == Case::OpenFile) {
                // Written through the toolkit, which says only "Unknown error" of a short write.
                rt::SaveFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
                written = file.write(content) == content.size();
                if (!written)
                    error = rt::WriteFailureText(file);
            } else {
                written = c.writer == Case::Append ? rt::AppendToFile(path, content, &error)
                                                   : rt::AtomicWriteFile(path, content, &error);
            }
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, c.why);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), before) << "a temporary file left";
        if (c.writer != Case::Append) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), old);
        }
    }
}

// What a write cut short between its temporary name and the rename leaves: a name with the
// program's mark and six letters or digits. Anything else is somebody's file, however much it
// looks like one: a person's copy ("notes.txt.backup", "report.pdf.MyCopy") is private as the
// file it copied.
TEST(Paths, TheTemporaryNameOfACutWriteIsKnownForWhatItIs)
{
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"P0000007.txt.zrvtmp.Ab3dE9", true},
        {"P0000007.txt.zrvtmp.abcdef", true},
        {"Export.xls.zrvtmp.ABC123", true},
        {"P0000007.txt.zrvtmp.Ab3dE", false},
        {"P0000007.txt.zrvtmp.Ab3dE9x", false},
        {"P0000007.txt.zrvtmp.Ab-dE9", false},
        {".zrvtmp.Ab3dE9", false},
        // Words and numbers a person gives a copy.
        {"TQPL-20261212-000123-O0004711-PROG-TITLE-REPORT-2.txt.BackUp", false},
        {"report.pdf.MyCopy", false},
        {"registry.ini.OldCfg", false},
        {"P0000007.txt.Ab3dE9", false},
        {"notes.txt.backup", false},
        {"a.txt.000000", false},
        {"P0000007.txt", false},
        {"Ab3dE9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::IsOwnTemporaryName(QLatin1String(c.name)), c.own) << c.name;
}

// Where the file system allows it, the writer's file has no name while it is written; else,
// and from the commit on, its temporary name beside the target bears the mark of a write cut
// short. A commit puts the whole file in place, private, through a link to the file the link
// names; a cancelled or dropped write leaves the old file and nothing else.
TEST(Paths, ASaveFileWritesUnderItsMarkedNameAndReplacesOnlyOnCommit)
{
    enum class End { Commit, CancelThenCommit, Drop };
    const struct {
        const char* what;
        bool old;  // a file was there, readable by others
        bool link;
        End end;
    } cases[] = {
        {"a new file", false, false, End::Commit},
        {"a rewrite", true, false, End::Commit},
        {"a rewrite through a link", true, true, End::Commit},
        {"a cancelled rewrite", true, false, End::CancelThenCommit},
        {"a dropped rewrite", true, false, End::Drop},
        {"a dropped new file", false, false, End::Drop},
    };
    QString renamed;
    rt::SetBeforeRenameForTesting([&](const QString& temporary) { renamed = temporary; });
    for (const bool nameless : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameless ? "nameless while written: " : "named from the start: ") + c.what);
            rt::SetNamelessWritesForTesting(nameless);
            QTemporaryDir tmp, elsewhere;
            ASSERT_TRUE(tmp.isValid() && elsewhere.isValid());
            const QString real = (c.link ? elsewhere.path() : tmp.path()) + QStringLiteral("/P0000007.txt");
            const QString path = tmp.filePath(QStringLiteral("P0000007.txt"));
            if (c.old) {
                QFile file(real);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("old");
                file.close();
                ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
            }
            if (c.link) {
                ASSERT_TRUE(QFile::link(real, path));
            }
            const QStringList before = QDir(tmp.path()).entryList(QDir::Files | QDir::System);
            const QDir realFolder(QFileInfo(real).path());
            const QStringList realBefore = realFolder.entryList(QDir::Files | QDir::System);
            renamed.clear();
            {
                rt::SaveFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write("new content"), 11);
                const QStringList writing = realFolder.entryList(QDir::Files | QDir::System);
                if (nameless) {
                    EXPECT_EQ(writing, realBefore);
                    EXPECT_EQ(file.fileName(), QString());
                } else {
                    const QFileInfo temporary(file.fileName());
                    EXPECT_EQ(temporary.path(), realFolder.path());
                    EXPECT_TRUE(rt::IsOwnTemporaryName(temporary.fileName())) << temporary.fileName().toStdString();
                    EXPECT_EQ(writing, (realBefore + QStringList{temporary.fileName()}));
                }
                EXPECT_EQ(file.TargetName(), path);
                if (c.end == End::CancelThenCommit)
                    file.cancelWriting();
                if (c.end != End::Drop) {
                    EXPECT_EQ(file.commit(), c.end == End::Commit) << file.errorString().toStdString();
                }
            }
            if (c.end == End::Commit) {
                EXPECT_EQ(QFileInfo(renamed).path(), realFolder.path());
                EXPECT_TRUE(rt::IsOwnTemporaryName(QFileInfo(renamed).fileName())) << renamed.toStdString();
            } else {
                EXPECT_EQ(renamed, QString());
            }
            const QStringList after = c.end == End::Commit && !c.old ? QStringList{QStringLiteral("P0000007.txt")} : before;
            EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::System), after);
            EXPECT_EQ(realFolder.entryList(QDir::Files).filter(QLatin1String(rt::kTemporaryMark)), QStringList());
            EXPECT_EQ(QFileInfo(path).isSymLink(), c.link);
            QFile result(real);
            if (c.end == End::Commit) {
                ASSERT_TRUE(result.open(QIODevice::ReadOnly));
                EXPECT_EQ(result.readAll(), "new content");
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
            } else if (c.old) {
                ASSERT_TRUE(result.open(QIODevice::ReadOnly));
                EXPECT_EQ(result.readAll(), "old");
            } else {
                EXPECT_FALSE(result.exists());
            }
        }
    rt::SetNamelessWritesForTesting(true);
    rt::SetBeforeRenameForTesting({});
    // A folder in the file's place is refused before anything is written.
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("P0000007.txt"))));
    rt::SaveFile file(tmp.filePath(QStringLiteral("P0000007.txt")));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("P0000007.txt")});
}

// What a folder holds, its links not followed: by each entry's path inside the folder, its
// kind and bytes ("folder", "file:" and its content, "link:" and its text).
std::map<std::string, std::string> TreeOf(const QString& root)
{
    std::map<std::string, std::string> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            continue;
        std::string entry;
        if (S_ISLNK(st.st_mode)) {
            QByteArray text(4096, '\0');
            const ssize_t n = ::readlink(native.constData(), text.data(), size_t(text.size()));
            entry = "link:" + text.left(n < 0 ? 0 : n).toStdString();
        } else if (S_ISDIR(st.st_mode)) {
            entry = "folder";
        } else {
            entry = "file:" + testsupport::ReadFile(path).toStdString();
        }
        tree[path.mid(root.size() + 1).toStdString()] = entry;
    }
    return tree;
}

// A write through a link writes the file at the end of its chain, each relative step read in
// the real folder of the link that holds it, and replaces no link; a chain that leads nowhere
// (a loop, a folder that is not there) is refused with nothing changed. Either road, nameless
// while written or named from the start, with the temporary file beside the file written.
TEST(Paths, AWriteThroughLinksWritesTheFileAtTheEndOfTheChain)
{
    struct Entry {
        const char* path;
        char kind;         // 'd' folder, 'f' file holding "old", 'l' link
        const char* text;  // a link's text; "@" stands for the test folder
    };
    const struct {
        const char* what;
        std::vector<Entry> tree;
        const char* write;
        const char* lands;  // the file that holds the new bytes; none for a refusal
        const char* error;  // part of the refusal's text
    } cases[] = {
        {"a plain link, absolute",
         {{"real", 'd', ""}, {"real/cur.pdf", 'f', ""}, {"top.pdf", 'l', "@/real/cur.pdf"}},
         "top.pdf", "real/cur.pdf", ""},
        {"a plain link, relative",
         {{"real", 'd', ""}, {"real/cur.pdf", 'f', ""}, {"top.pdf", 'l', "real/cur.pdf"}},
         "top.pdf", "real/cur.pdf", ""},
        {"a chain",
         {{"real", 'd', ""}, {"real/cur.pdf", 'f', ""}, {"top.pdf", 'l', "@/mid.pdf"}, {"mid.pdf", 'l', "real/cur.pdf"}},
         "top.pdf", "real/cur.pdf", ""},
        {"a relative step inside a linked folder, beside a look-alike",
         {{"dir", 'd', ""},
          {"dir/x", 'd', ""},
          {"dir/x/sub", 'd', ""},
          {"dir/x/archive", 'd', ""},
          {"dir/x/archive/cur.pdf", 'f', ""},
          {"dir/archive", 'd', ""},
          {"dir/archive/cur.pdf", 'f', ""},
          {"dir/via", 'l', "x/sub"},
          {"dir/x/sub/cur.pdf", 'l', "../archive/cur.pdf"}},
         "dir/via/cur.pdf", "dir/x/archive/cur.pdf", ""},
        {"a relative step inside a linked folder, no look-alike",
         {{"dir", 'd', ""},
          {"dir/x", 'd', ""},
          {"dir/x/sub", 'd', ""},
          {"dir/x/archive", 'd', ""},
          {"dir/x/archive/cur.pdf", 'f', ""},
          {"dir/via", 'l', "x/sub"},
          {"dir/x/sub/cur.pdf", 'l', "../archive/cur.pdf"}},
         "dir/via/cur.pdf", "dir/x/archive/cur.pdf", ""},
        {"a name whose \"..\" follows a linked folder",
         {{"dir", 'd', ""}, {"dir/x", 'd', ""}, {"dir/x/sub", 'd', ""}, {"dir/via", 'l', "x/sub"}},
         "dir/via/../new.pdf", "dir/x/new.pdf", ""},
        {"a dangling chain into a folder that is there",
         {{"gone", 'd', ""}, {"top.pdf", 'l', "mid.pdf"}, {"mid.pdf", 'l', "gone/new.pdf"}},
         "top.pdf", "gone/new.pdf", ""},
        {"a dangling chain into a folder that is not there",
         {{"top.pdf", 'l', "mid.pdf"}, {"mid.pdf", 'l', "gone/new.pdf"}},
         "top.pdf", nullptr, "No such file or directory"},
        {"a loop", {{"top.pdf", 'l', "a.pdf"}, {"a.pdf", 'l', "@/b.pdf"}, {"b.pdf", 'l', "a.pdf"}},
         "top.pdf", nullptr, "loop"},
        {"a link to itself", {{"self.pdf", 'l', "self.pdf"}}, "self.pdf", nullptr, "loop"},
    };
    QString renamed;
    rt::SetBeforeRenameForTesting([&](const QString& temporary) { renamed = temporary; });
    for (const bool nameless : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameless ? "nameless while written: " : "named from the start: ") + c.what);
            rt::SetNamelessWritesForTesting(nameless);
            QTemporaryDir tmp;
            ASSERT_TRUE(tmp.isValid());
            const QString root = QFileInfo(tmp.path()).canonicalFilePath();
            for (const Entry& e : c.tree) {
                const QString path = root + "/" + QLatin1String(e.path);
                if (e.kind == 'd') {
                    ASSERT_TRUE(QDir().mkdir(path)) << e.path;
                } else if (e.kind == 'f') {
                    ASSERT_TRUE(testsupport::WriteFile(path, "old")) << e.path;
                } else {
                    const QByteArray text = QByteArray(e.text).replace("@", QFile::encodeName(root));
                    ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(path).constData()), 0) << e.path;
                }
            }
            auto expected = TreeOf(root);
            if (c.lands)
                expected[c.lands] = "file:new content";
            renamed.clear();
            QString error;
            EXPECT_EQ(rt::AtomicWriteFile(root + "/" + QLatin1String(c.write), "new content", &error), c.lands != nullptr)
                << error.toStdString();
            EXPECT_EQ(TreeOf(root), expected);
            if (c.lands) {
                EXPECT_EQ(QFileInfo(renamed).path(), QFileInfo(root + "/" + QLatin1String(c.lands)).path());
            } else {
                EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
                EXPECT_EQ(renamed, QString());
            }
        }
    rt::SetNamelessWritesForTesting(true);
    rt::SetBeforeRenameForTesting({});
}

// "\" is a letter of a file name here: the writers write the file named, beside the files
// its folder holds, never one in a folder that the name only seems to hold.
TEST(Paths, TheWritersWriteTheNameAsGiven)
{
    for (const bool reportsFolder : {true, false}) {
        SCOPED_TRACE(reportsFolder ? "beside a Reports folder" : "with no Reports folder");
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString other = tmp.filePath(QStringLiteral("Reports/May.pdf"));
        if (reportsFolder) {
            ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("Reports")));
            ASSERT_TRUE(rt::AtomicWriteFile(other, "theirs"));
        }
        const QString named = tmp.path() + QStringLiteral("/Reports\\May.pdf");
        QString error;
        ASSERT_TRUE(rt::AtomicWriteFile(named, "first", &error)) << error.toStdString();
        EXPECT_EQ(testsupport::ReadFile(named), "first");
        {
            QString temporary;
            rt::SetBeforeRenameForTesting([&](const QString& name) { temporary = name; });
            rt::SaveFile file(named);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
            ASSERT_EQ(file.write("second"), 6);
            const bool committed = file.commit();
            rt::SetBeforeRenameForTesting({});
            ASSERT_TRUE(committed) << file.errorString().toStdString();
            EXPECT_EQ(QFileInfo(temporary).path(), tmp.path());
        }
        EXPECT_EQ(testsupport::ReadFile(named), "second");
        if (reportsFolder) {
            EXPECT_EQ(testsupport::ReadFile(other), "theirs");
            EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("Reports"))).entryList(QDir::Files), QStringList{"May.pdf"});
        }
        QStringList entries = {QStringLiteral("Reports\\May.pdf")};
        if (reportsFolder)
            entries.prepend(QStringLiteral("Reports"));
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    }
}

// A file that is read-only to its owner is kept from every writer, unless the person agreed
// to replace it: then the rename over it replaces it as its folder allows. Root writes what a
// mode forbids, so as root each case runs as an ordinary account.
TEST(Paths, AReadOnlyFileIsReplacedOnlyWhenThePersonAgreed)
{
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed" : "not asked");
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString folder = tmp.path();
        ASSERT_TRUE(testsupport::OrdinaryAccount::Own(folder));
        const QString path = folder + QStringLiteral("/AR100-004711.pdf");
        bool opened = false, committed = false;
        QString why;
        {
            const testsupport::OrdinaryAccount account;
            ASSERT_TRUE(account.Acting()) << "could not act as an ordinary account";
            ASSERT_TRUE(rt::AtomicWriteFile(path, "old PDF"));
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            rt::SaveFile file(path);
            if (agreed)
                file.ReplaceReadOnly();
            opened = file.open(QIODevice::WriteOnly);
            why = file.errorString();
            if (opened) {
                file.write("new PDF");
                committed = file.commit();
                why = file.errorString();
            }
        }
        EXPECT_EQ(opened && committed, agreed) << why.toStdString();
        EXPECT_EQ(testsupport::ReadFile(path), agreed ? "new PDF" : "old PDF");
        if (!agreed) {
            EXPECT_TRUE(why.contains(QStringLiteral("is not writable"))) << why.toStdString();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, agreed ? 0600u : 0444u);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("AR100-004711.pdf")});
    }
}

// A temporary name outside the folders that the start walks anyway is noted in the data
// folder before the file gets it; one in the data folder or in a print-file folder under it
// (reached without a link) is not.
TEST(Paths, ATemporaryNameOutsideTheWalkedFoldersIsNotedFirst)
{
    const QString data = rt::DataFolder();
    const QString notes = data + QStringLiteral("/") + QLatin1String(rt::kNotedWritesName);
    QTemporaryDir person;
    ASSERT_TRUE(person.isValid());
    const QString printFiles = data + QStringLiteral("/UserFiles/SVR.H.PORT.1/U/PrintFiles");
    const QString linked = data + QStringLiteral("/UserFiles/SVR.L.PORT.1");
    ASSERT_TRUE(QDir().mkpath(printFiles) && QDir().mkpath(person.filePath(QStringLiteral("U/PrintFiles"))));
    QFile::remove(linked);
    ASSERT_TRUE(QFile::link(person.path(), linked));
    const struct {
        QString folder;
        bool noted;
    } cases[] = {
        {person.path(), true},
        {data, false},
        {printFiles, false},
        {linked + QStringLiteral("/U/PrintFiles"), true},
    };
    for (const bool nameless : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE((nameless ? "nameless: " : "named: ") + c.folder.toStdString());
            rt::SetNamelessWritesForTesting(nameless);
            QFile::remove(notes);
            QString temporary;
            rt::SetBeforeRenameForTesting([&](const QString& name) {
                temporary = name;
                EXPECT_EQ(QFile::exists(notes), c.noted);
                if (c.noted) {
                    EXPECT_EQ(testsupport::ReadFile(notes), QFile::encodeName(name) + '\0');
                }
            });
            rt::SaveFile file(c.folder + QStringLiteral("/May.pdf"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4");
            EXPECT_TRUE(file.commit()) << file.errorString().toStdString();
            EXPECT_FALSE(temporary.isEmpty());
        }
    rt::SetNamelessWritesForTesting(true);
    rt::SetBeforeRenameForTesting({});
    QFile::remove(notes);
    QFile::remove(linked);
}

// The start removes what the notes name and only what a write of the program left there: a
// regular file with the program's mark. A name noted that is now a link, a folder or a file
// without the mark stays, and so does a marked file nobody noted; a note cut short is not
// read. The notes go; notes that are a link are not read.
TEST(Paths, TheStartRemovesOnlyTheNotedTemporaryFilesLeftBehind)
{
    QTemporaryDir data, person;
    ASSERT_TRUE(data.isValid() && person.isValid());
    const QString notes = data.filePath(QLatin1String(rt::kNotedWritesName));
    const QString linkTarget = person.filePath(QStringLiteral("May.pdf"));
    enum class Kind { File, Link, Folder };
    using enum Kind;
    const struct {
        const char* name;
        Kind kind;
        bool noted;
        bool removed;
    } files[] = {
        {"May.pdf.zrvtmp.Ab3dE9", File, true, true},
        {"Reports\\in.pdf.zrvtmp.Qw3rT6", File, true, true},
        {"May.pdf", File, true, false},
        {"May.pdf.MyCopy", File, true, false},
        {"in.pdf.zrvtmp.LnK123", Link, true, false},
        {"in.pdf.zrvtmp.DiR123", Folder, true, false},
        {"Notes.txt.zrvtmp.Zz9Yy8", File, false, false},
    };
    QByteArray noted;
    for (const auto& f : files) {
        const QString path = person.filePath(QLatin1String(f.name));
        if (f.kind == File) {
            ASSERT_TRUE(rt::AtomicWriteFile(path, "a file"));
        } else if (f.kind == Link) {
            ASSERT_TRUE(QFile::link(linkTarget, path));
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        if (f.noted)
            noted += QFile::encodeName(path) + '\0';
    }
    // The last note, cut short by a crash while it was written.
    const QString cut = person.filePath(QStringLiteral("Cut.pdf.zrvtmp.CuT123"));
    ASSERT_TRUE(rt::AtomicWriteFile(cut, "a file"));
    noted += QFile::encodeName(cut);

    // Notes that are a link to notes elsewhere: the link goes, unread.
    const QString elsewhere = person.filePath(QStringLiteral("notes-elsewhere"));
    ASSERT_TRUE(rt::AtomicWriteFile(elsewhere, noted));
    ASSERT_TRUE(QFile::link(elsewhere, notes));
    rt::RemoveNotedTemporaryFiles(data.path());
    EXPECT_FALSE(QFileInfo::exists(notes) || QFileInfo(notes).isSymLink());
    for (const auto& f : files)
        EXPECT_TRUE(QFileInfo::exists(person.filePath(QLatin1String(f.name)))) << f.name;

    ASSERT_TRUE(rt::AtomicWriteFile(notes, noted));
    rt::RemoveNotedTemporaryFiles(data.path());
    EXPECT_FALSE(QFile::exists(notes));
    for (const auto& f : files) {
        const QFileInfo info(person.filePath(QLatin1String(f.name)));
        EXPECT_EQ(info.exists() || info.isSymLink(), !f.removed) << f.name;
    }
    EXPECT_EQ(testsupport::ReadFile(linkTarget), "a file");
    EXPECT_TRUE(QFile::exists(cut));
    EXPECT_TRUE(QFile::exists(elsewhere));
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
