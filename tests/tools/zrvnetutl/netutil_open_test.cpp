// The open commands: which program opens the file with which arguments, what the log-only
// setting logs, and a real start through a stand-in opener on the PATH.
#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "zrvnetutl/NetUtil.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

using netutl::Launch;
using netutl::OfficeApp;

// Makes a finder for which just the listed programs are installed, so the choice of opener does
// not depend on the machine running the tests. The list is captured by value because the finder
// outlives the call. A null string means not found.
netutl::ProgramFinder Having(const QStringList& installed)
{
    return [installed](const QString& name) {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
}

TEST(NetUtilOpen, TheOfficeSuiteElseTheDesktopOpener)
{
    // The suite is expected to get the prepared document lying beside this file, .fodt for Word
    // and .tsv for the Excel requests, while xdg-open gets the file itself.
    const QString file = QStringLiteral("/data/Print Files/120701Word.txt");
    const QString document = QStringLiteral("/data/Print Files/120701Word.fodt");
    const QString sheet = QStringLiteral("/data/Print Files/120701Word.tsv");
    // The two Excel requests name the same import filter. The plain one adds options after the
    // colon, the wizard one below leaves them off.
    const QString import = QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,1,1");
    const QString lo = QStringLiteral("/usr/bin/libreoffice");
    const QString so = QStringLiteral("/usr/bin/soffice");
    const QString xdg = QStringLiteral("/usr/bin/xdg-open");
    const QString wizard = QStringLiteral("--infilter=Text - txt - csv (StarCalc)");
    const QString writer = QStringLiteral("--writer");
    const QString calc = QStringLiteral("--calc");
    struct Case {
        QStringList installed;
        OfficeApp app;
        Launch want;
    };
    // The rows fix the order of preference: libreoffice, then soffice, then xdg-open. With none of
    // them installed the result is an empty Launch, not an error.
    const QList<Case> cases = {
        {{"libreoffice", "soffice", "xdg-open"}, OfficeApp::Word, {lo, {writer, document}}},
        {{"libreoffice"}, OfficeApp::Excel, {lo, {calc, import, sheet}}},
        {{"libreoffice"}, OfficeApp::ExcelWizard, {lo, {calc, wizard, sheet}}},
        {{"soffice", "xdg-open"}, OfficeApp::Word, {so, {writer, document}}},
        {{"xdg-open"}, OfficeApp::Word, {xdg, {file}}},
        {{"xdg-open"}, OfficeApp::ExcelWizard, {xdg, {file}}},
        {{}, OfficeApp::Excel, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(netutl::Opener(c.app, file, Having(c.installed)), c.want)
            << c.installed.join(QLatin1Char(',')).toStdString() << " app " << static_cast<int>(c.app);
    }
}

// Runs requests inside the test process on a temporary folder. Changes the tests make to the
// environment with qputenv() therefore act on the code under test directly.
class NetUtilOpenRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Without the switch these tests would start real programs on the machine, so the whole
        // test stops here if it is not set.
        ASSERT_TRUE(netutl::LogOnly()) << "the test program sets the log-only switch";
    }
    // The name may contain folders, but they must exist already. A short write counts as a failure
    // too.
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        return path;
    }
    // Takes the request through the same parser the other tests use and passes the temporary
    // folder as the second argument.
    netutl::Outcome Run(const QString& text)
    {
        return netutl::Run(netutl::CommandLine::Parse(text.toLocal8Bit()), dir_.path());
    }
    QTemporaryDir dir_;
};

TEST_F(NetUtilOpenRequest, LogsTheFileTheKeysAndWhatWouldStart)
{
    // An opener that must not run: the switch keeps it a name in the log.
    const QString bin = dir_.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // Should it be run by mistake, its exit code of 9 would set it apart from a program that did
    // its work.
    const QString opener = Write(QStringLiteral("bin/xdg-open"), "#!/bin/sh\nexit 9\n");
    // A search of the PATH passes over files that are not executable, so without this the opener
    // would not be found.
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    // The PATH is replaced, not extended, so that an office suite installed on the machine cannot
    // be chosen instead.
    qputenv("PATH", bin.toLocal8Bit());
    struct RestorePath {
        QByteArray path;
        // A destructor puts the PATH back, so it is restored even when an ASSERT leaves the test
        // early; later tests in the process share the same environment.
        ~RestorePath() { qputenv("PATH", path); }
    } restore{oldPath};

    const QString plain = Write(QStringLiteral("a report.txt"), "plain text\r\n");
    // The opening characters make the outcome report this file as scrambled, where the one above
    // is reported as plain.
    const QString scrambled = Write(QStringLiteral("copy.txt"), "~!@#$%^&rest");
    struct Case {
        QString text;
        netutl::Status status;
        QStringList contains;
    };
    // The first row also checks how the Word keys are read: wordorient=1 becomes landscape, and
    // Courier New is shown as Liberation Mono. The opener's argument is logged in quotes because
    // the file name contains a blank. A file that does not exist gives NoFile, a request without
    // filefrom gives BadCommand.
    const QList<Case> cases = {
        {QStringLiteral("cmd=wordopen;filefrom=%1;filefrompath=;wordorient=1;wordfontname=Courier New;wordfontsize=8;"
                        "logpath=/x/Log;infodesc=try to open in word")
             .arg(plain),
         netutl::Status::Ok,
         {QStringLiteral("would open in word: ") + plain + QStringLiteral(" (plain)"),
          QStringLiteral("(plain); landscape, Liberation Mono 8 pt"),
          QStringLiteral("would start: ") + opener + QStringLiteral(" \"") + plain + QLatin1Char('"')}},
        {QStringLiteral("cmd=excelopen;filefrom=%1;filefrompath=;logpath=/x/Log;infodesc=try to open in excel").arg(scrambled),
         netutl::Status::Ok,
         {QStringLiteral("would open in excel: ") + scrambled + QStringLiteral(" (scrambled)")}},
        {QStringLiteral("cmd=excelwizopen;filefrom=%1;filefrompath=;infodesc=try to open in excel wizard").arg(plain),
         netutl::Status::Ok,
         {QStringLiteral("would open in excel wizard: ") + plain}},
        {QStringLiteral("cmd=excelopen;filefrom=%1/gone.txt").arg(dir_.path()), netutl::Status::NoFile, {}},
        {QStringLiteral("cmd=wordopen;filefrompath=;infodesc=x"), netutl::Status::BadCommand, {}},
    };
    for (const Case& c : cases) {
        const netutl::Outcome outcome = Run(c.text);
        EXPECT_EQ(outcome.status, c.status) << c.text.toStdString() << ": " << outcome.detail.toStdString();
        for (const QString& part : c.contains)
            EXPECT_TRUE(outcome.detail.contains(part)) << outcome.detail.toStdString() << "\nlacks " << part.toStdString();
    }
    // Excel requests carry no Word keys to mention.
    EXPECT_FALSE(Run(cases[1].text).detail.contains(QStringLiteral(" pt")));
    // The documents the suite would open are there, beside the files.
    EXPECT_TRUE(QFileInfo::exists(dir_.path() + QStringLiteral("/a report.fodt")));
    // The switch holds back the start but not the preparation, so these files are written in
    // log-only mode as well.
    EXPECT_TRUE(QFileInfo::exists(dir_.path() + QStringLiteral("/copy.tsv")));
    // With no opener at all the switch still logs; a real request fails, saying why.
    qputenv("PATH", dir_.path().toLocal8Bit() + "/nothing");
    const netutl::Outcome logged = Run(cases[0].text);
    EXPECT_EQ(logged.status, netutl::Status::Ok);
    EXPECT_TRUE(logged.detail.contains(QStringLiteral("would start: nothing"))) << logged.detail.toStdString();
    // The switch is turned off for a single call and set again at once, before anything is
    // checked, since it applies to the whole process. Nothing can start meanwhile: the PATH names
    // a folder that does not exist.
    qputenv(netutl::kLogOnlyVariable, "0");
    const netutl::Outcome none = Run(cases[0].text);
    qputenv(netutl::kLogOnlyVariable, "1");
    EXPECT_EQ(none.status, netutl::Status::Failed);
    EXPECT_TRUE(none.detail.contains(QStringLiteral("no office suite and no xdg-open"))) << none.detail.toStdString();
}

// Without the log-only switch the program really starts the opener, with the file as one
// argument, blanks and all. The PATH holds only a stand-in opener that writes down its
// arguments.
TEST_F(NetUtilOpenRequest, StartsTheOpenerWithTheFileAsOneArgument)
{
    const QString bin = dir_.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QByteArray seen = (dir_.path() + QStringLiteral("/opened.txt")).toLocal8Bit();
    const QString opener = bin + QStringLiteral("/xdg-open");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The arguments go to a .part file that is then renamed, so the test, which waits for the
        // final name, cannot read a half-written one. mv is called by its full path because the
        // PATH holds only the test's own folder.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + seen + ".part\"\n/bin/mv \"" +
                     seen + ".part\" \"" + seen + "\"\n");
        // Closing writes out the buffer and must come before the start: Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString report = Write(QStringLiteral("my report.txt"), "plain\r\n");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program writes its log below this folder, which is where the test looks for it at the
    // end.
    env.insert(QStringLiteral("APPDATA"), dir_.path());
    env.insert(QStringLiteral("PATH"), bin);
    // A desktop: nothing shows without a display.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    // The test program's own environment has the switch on and the child would inherit it, so it
    // is turned off for the child alone.
    env.insert(QString::fromLatin1(netutl::kLogOnlyVariable), QStringLiteral("0"));
    process.setProcessEnvironment(env);
    // The request is passed as a single argument, so the blanks in the file name and in the
    // description do not split it.
    const QString text = QStringLiteral("cmd=excelwizopen;filefrom=") + report +
                         QStringLiteral(";filefrompath=;infodesc=try to open in excel wizard");
    // Without the office suite the desktop opens the hand-off file itself.
    process.start(rt::App().Path + QStringLiteral("/zrvnetutl"), {text});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // The opener runs on its own and may still be at work when the utility has exited, so its
    // result is waited for separately.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(QString::fromLocal8Bit(seen)) && !deadline.hasExpired())
        rt::PumpBriefly(20);
    QFile result(QString::fromLocal8Bit(seen));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the opener was not started";
    // A single bracketed line shows a single argument. Had the name been split at its blank, there
    // would be two, the second being [report.txt].
    EXPECT_EQ(result.readAll(), "[" + report.toLocal8Bit() + "]\n");

    QFile log(dir_.path() + QStringLiteral("/zrv/Log/") + netutl::LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("ok: opened in excel wizard: " + report.toLocal8Bit() + " (plain); started: " +
                                opener.toLocal8Bit() + " \"" + report.toLocal8Bit() + "\""))
        << logged.toStdString();
}

// Asks for the reason nothing would show, given the display plug-ins found and the displays at
// hand. An empty reason means that the window can appear.
TEST(NetUtilOpen, WhatOpensTheFileMustBeAbleToShowIt)
{
    using Plugins = std::optional<QStringList>;
    // Two kinds of "no plug-ins" must be kept apart: nullopt stands for the desktop's opener,
    // which has no such list, and an empty list for a suite that was found without a plug-in.
    struct Case {
        const char* what;
        Plugins plugins;
        netutl::Displays displays;
        const char* why;  // a part of the reason, "" when it shows
    };
    // The first flag is the X display, the second Wayland.
    const netutl::Displays x11{true, false};
    const netutl::Displays wayland{false, true};
    const netutl::Displays none{};
    // "gen" alone needs an X display, while "gtk3" beside it also serves Wayland. The expected
    // text "no display" is a part of "no display plug-in" too, so the row with both things lacking
    // accepts either reason.
    const QList<Case> cases = {
        {"the desktop's opener on a display", std::nullopt, x11, ""},
        {"the desktop's opener without one", std::nullopt, none, "no display"},
        {"a headless suite", QStringList{}, x11, "no display plug-in"},
        {"a headless suite without a display", QStringList{}, none, "no display"},
        {"the X11 plug-in on X11", QStringList{"gen"}, x11, ""},
        {"the X11 plug-in on Wayland alone", QStringList{"gen"}, wayland, "needs an X display"},
        {"a toolkit's plug-in on Wayland", QStringList{"gen", "gtk3"}, wayland, ""},
        {"a toolkit's plug-in on X11", QStringList{"kf5"}, x11, ""},
        {"a suite on neither", QStringList{"gen", "gtk3"}, none, "no display"},
    };
    for (const Case& c : cases) {
        const QString why = netutl::WhyNothingShows(c.plugins, c.displays);
        // Every string contains the empty one, so a row without a reason needs a check of its own,
        // or it would pass whatever came back.
        if (*c.why == '\0')
            EXPECT_TRUE(why.isEmpty()) << c.what << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.what << ": " << why.toStdString();
    }
}

// A suite installed without a display plug-in (the headless packages) is never started on a
// request: it would run unseen, holding the document. The utility fails and names the file.
// The suite here is a stand-in in a program folder of its own, reached through a link on the
// PATH as the real one is, that writes down that it was started.
TEST_F(NetUtilOpenRequest, AnOfficeThatCannotShowAWindowIsNotStarted)
{
    const QString program = dir_.path() + QStringLiteral("/suite/program");
    const QString bin = dir_.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(bin));
    const QString started = dir_.path() + QStringLiteral("/started");
    // Records its arguments in a file whose mere existence later tells whether the suite was
    // started.
    Write(QStringLiteral("suite/program/soffice"), "#!/bin/sh\necho \"$@\" >\"" + started.toLocal8Bit() + "\"\n");
    ASSERT_TRUE(QFile::setPermissions(program + QStringLiteral("/soffice"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Write(QStringLiteral("suite/program/soffice.bin"), "");
    // The link lies in a folder that holds no plug-ins, and they are put beside the script it
    // points to. The program must therefore follow the link before it looks for them.
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/soffice"), bin + QStringLiteral("/libreoffice")));
    const QString report = Write(QStringLiteral("0112 01Word.txt"), "plain\r\n");

    struct Case {
        const char* what;
        const char* plugin;  // put in the program folder, when given
        const char* display;
        bool starts;
        const char* why;
    };
    // The order of the rows matters: the plug-in written for the second stays in place for the
    // third, so the headless row has to come first. That row has a display, so just the plug-in is
    // lacking; the second has the plug-in and an empty DISPLAY, which counts as none.
    for (const Case& c : {Case{"headless", nullptr, ":99", false, "no display plug-in"},
                          Case{"no display", "libvclplug_genlo.so", "", false, "no display"},
                          Case{"a window on the display", "libvclplug_genlo.so", ":99", true, ""}}) {
        SCOPED_TRACE(c.what);
        if (c.plugin)
            Write(QStringLiteral("suite/program/") + QLatin1String(c.plugin), "");
        // Removes the mark of an earlier run, so that the checks below speak of this row alone.
        QFile::remove(started);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), dir_.path());
        env.insert(QStringLiteral("PATH"), bin);
        env.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        // A Wayland session on the machine running the tests would count as a display and spoil
        // the row without one.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QString::fromLatin1(netutl::kLogOnlyVariable), QStringLiteral("0"));
        process.setProcessEnvironment(env);
        process.start(rt::App().Path + QStringLiteral("/zrvnetutl"),
                      {QStringLiteral("cmd=wordopen;filefrom=") + report + QStringLiteral(";infodesc=try to open in word")});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(process.readAllStandardError());
        if (c.starts) {
            EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
            QDeadlineTimer deadline(20000);
            while (!QFile::exists(started) && !deadline.hasExpired())
                rt::PumpBriefly(20);
            // The suite may write its mark after the utility has exited, hence the wait before
            // this check.
            EXPECT_TRUE(QFile::exists(started));
        } else {
            // The exit code of the program is the number of the status, so the two can be compared
            // directly.
            EXPECT_EQ(process.exitCode(), static_cast<int>(netutl::Status::Failed)) << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(c.why))) << said.toStdString();
            // The user gets no window, so the message must say where the file lies for opening it
            // by other means.
            EXPECT_TRUE(said.contains(QStringLiteral("the file is at ") + report)) << said.toStdString();
            // Time for a start that should not have been.
            rt::PumpBriefly(300);
            EXPECT_FALSE(QFile::exists(started));
        }
    }
}

// Follows the Word keys from the request to the layout, and the requested font name on to the face
// written into the document.
TEST(NetUtilWord, TheLayoutAskedForAndTheFaceThatStandsIn)
{
    struct Case {
        const char* line;
        bool landscape;
        const char* face;
        double size;
    };
    // The defaults are landscape, Liberation Mono and 8 points, and each applies by itself: the
    // Lucida Console row lacks only wordorient and so is landscape with its own face and size.
    // Font names match in any case, as "arial" shows, and a name without a replacement passes
    // through unchanged. A size of 0 counts as unusable, like "x".
    for (const Case& c : {
             Case{"cmd=wordopen;wordorient=1;wordfontname=Courier New;wordfontsize=8", true, "Liberation Mono", 8},
             Case{"cmd=wordopen;wordorient=0;wordfontname=arial;wordfontsize=12", false, "Liberation Sans", 12},
             Case{"cmd=wordopen;wordorient=0;wordfontname=Times New Roman;wordfontsize=16", false, "Liberation Serif", 16},
             Case{"cmd=wordopen;wordfontname=Lucida Console;wordfontsize=7.5", true, "Lucida Console", 7.5},
             // Missing or unusable values: the program's defaults.
             Case{"cmd=wordopen", true, "Liberation Mono", 8},
             Case{"cmd=wordopen;wordorient=;wordfontname= ;wordfontsize=x", true, "Liberation Mono", 8},
             Case{"cmd=wordopen;wordfontsize=0", true, "Liberation Mono", 8},
         }) {
        const netutl::WordLayout layout = netutl::ReadWordLayout(netutl::CommandLine::Parse(c.line));
        EXPECT_EQ(layout.landscape, c.landscape) << c.line;
        EXPECT_EQ(netutl::FontFace(layout.fontName), QLatin1String(c.face)) << c.line;
        // An exact comparison works here because 7.5 and the whole numbers have exact binary
        // values.
        EXPECT_EQ(layout.fontSize, c.size) << c.line;
    }
}

// The paragraphs of a flat document: their style and their text with the blank runs
// written out again.
QList<std::pair<QString, QString>> Paragraphs(const QByteArray& document)
{
    QList<std::pair<QString, QString>> out;
    const QString text = QString::fromUtf8(document);
    // The lazy match ends at the first closing tag, so neighbouring paragraphs are not run
    // together. A dot does not match a line break, so a paragraph has to stand on one line of the
    // document to be found.
    static const QRegularExpression paragraph(QStringLiteral("<text:p text:style-name=\"(\\w+)\">(.*?)</text:p>"));
    static const QRegularExpression blanks(QStringLiteral("<text:s text:c=\"(\\d+)\"/>"));
    for (auto m = paragraph.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch p = m.next();
        QString body = p.captured(2);
        // Each replacement moves the text behind it, so the search starts again from the front
        // instead of using old positions. It ends because each pass removes one element: one with
        // a count of 2 before "two" becomes two blanks and "two".
        for (QRegularExpressionMatch b = blanks.match(body); b.hasMatch(); b = blanks.match(body))
            body.replace(b.capturedStart(), b.capturedLength(), QString(b.captured(1).toInt(), QLatin1Char(' ')));
        body.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        body.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        // The ampersand comes last: an escaped "&amp;lt;" must turn into "&lt;", and in the other
        // order it would be unescaped twice and end as "<".
        body.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.append({p.captured(1), body});
    }
    return out;
}

// Compares the style and text of each paragraph, so a row shows both where lines are divided and
// where a new page begins.
TEST(NetUtilWord, OneParagraphPerLineAndAPageAtEachFormFeed)
{
    using P = QList<std::pair<QString, QString>>;
    // The two paragraph styles found in the document: the ordinary one, and the one carried by the
    // first paragraph after a form feed.
    const QString n = QStringLiteral("Report");
    const QString b = QStringLiteral("NewPage");
    struct Case {
        const char* what;
        QByteArray text;
        P paragraphs;
    };
    // Traced for "a\f\r\n\r\nb": the feed ends "a", the line end directly after it is taken with
    // it, the next one closes an empty paragraph that opens the new page, and "b" follows in the
    // ordinary style. For the tab row, NAME fills 4 columns and the tab adds 4 blanks to reach 8,
    // while the escape byte becomes one blank. Feeds at the very start or end add no page.
    const QList<Case> cases = {
        {"a leading form feed gives no blank page", "\fHEAD\r\nline", {{n, "HEAD"}, {n, "line"}}},
        {"a form feed starts a page and keeps its heading", "a\r\n\fHEAD 2\r\nb\r\n", {{n, "a"}, {b, "HEAD 2"}, {n, "b"}}},
        {"the line end after a form feed belongs to it", "a\r\n\f\r\nb", {{n, "a"}, {b, "b"}}},
        {"top-margin lines after a form feed stay", "a\f\r\n\r\nb", {{n, "a"}, {b, ""}, {n, "b"}}},
        {"two form feeds leave a page empty", "a\r\n\f\fH", {{n, "a"}, {b, ""}, {b, "H"}}},
        {"a trailing form feed adds no page", "a\r\n\f", {{n, "a"}}},
        {"every line end", "a\rb\nc\r\n\r\nd", {{n, "a"}, {n, "b"}, {n, "c"}, {n, ""}, {n, "d"}}},
        {"blank runs, leading and inner, stay", "  two  blanks", {{n, "  two  blanks"}}},
        {"one leading blank", " x y", {{n, " x y"}}},
        {"tabs to multiples of eight, control bytes as blanks", "NAME\tAMOUNT\x1B&l1O", {{n, "NAME    AMOUNT &l1O"}}},
        {"markup characters escaped", "<a & b> \"q\" 'r'", {{n, "<a & b> \"q\" 'r'"}}},
        {"Windows-1252 decoded", "Caf\xE9 na\xEFve \x80 \x93q\x94 \x96", {{n, QString::fromUtf8("Caf\u00E9 na\u00EFve \u20AC \u201Cq\u201D \u2013")}}},
        {"an empty text is one empty paragraph", "", {{n, ""}}},
        {"form feeds only", "\f\f", {{n, ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paragraphs(netutl::WordDocument(c.text, {})), c.paragraphs) << c.what;
}

TEST(NetUtilWord, TheDocumentCarriesPaperOrientationFaceAndSize)
{
    netutl::WordLayout portrait;
    portrait.landscape = false;
    portrait.fontName = QStringLiteral("Arial");
    portrait.fontSize = 10.5;
    // The text does not matter here; what is checked is the page and font data around it.
    const QByteArray doc = netutl::WordDocument("x", portrait);
    EXPECT_TRUE(doc.contains("fo:page-width=\"8.5in\" fo:page-height=\"11in\" style:print-orientation=\"portrait\""));
    // The requested Arial is replaced by the face that stands in for it, and the name is put in
    // single quotes, written as &apos; inside the attribute.
    EXPECT_TRUE(doc.contains("svg:font-family=\"&apos;Liberation Sans&apos;\""));
    EXPECT_TRUE(doc.contains("fo:font-size=\"10.5pt\""));
    // A default layout is landscape, which swaps width and height as well as naming the
    // orientation; both must change together.
    const QByteArray wide = netutl::WordDocument("x", {});
    EXPECT_TRUE(wide.contains("fo:page-width=\"11in\" fo:page-height=\"8.5in\" style:print-orientation=\"landscape\""));
    // A name that would break out of its attribute stays inside it.
    netutl::WordLayout hostile;
    // Four characters with a meaning in XML, so the expected text shows each of them escaped once,
    // between the &apos; pair that encloses the name.
    hostile.fontName = QStringLiteral("A'\"<&");
    EXPECT_TRUE(netutl::WordDocument("x", hostile).contains("svg:font-family=\"&apos;A&apos;&quot;&lt;&amp;&apos;\""));
}

// Shows what is prepared for the spreadsheet: the same bytes, less the form feeds standing at the
// start of a line.
TEST(NetUtilSheet, FormFeedsThatOpenALineAreDropped)
{
    struct Case {
        QByteArray text, sheet;
    };
    // In the second row both feeds before "b" go, but the one after "c" stays because it does not
    // open a line. The kinds of line end are left as they were, and \xE9 is kept as a single byte,
    // where the Word document decodes it.
    for (const Case& c : {Case{"\fHEAD\tX\r\nBALLARD, KEITH\t1,234.56\r\n", "HEAD\tX\r\nBALLARD, KEITH\t1,234.56\r\n"},
                          Case{"a\r\n\f\fb\nc\f\rd", "a\r\nb\nc\f\rd"}, Case{"caf\xE9", "caf\xE9"}, Case{"", ""}})
        EXPECT_EQ(netutl::SheetText(c.text), c.sheet) << c.text.toStdString();
}

// Just the last suffix is exchanged, so a.b.xls becomes a.b.tsv, and a name without one has it
// appended. A file already called x.tsv gets x.tsv.tsv: the prepared path must differ from the
// source, or writing the document would replace the file it is made from.
TEST(NetUtilOpen, PreparedDocumentsLieBesideTheFile)
{
    EXPECT_EQ(netutl::PreparedPath(OfficeApp::Word, QStringLiteral("/p/120701Word.txt")), QStringLiteral("/p/120701Word.fodt"));
    EXPECT_EQ(netutl::PreparedPath(OfficeApp::Excel, QStringLiteral("/p/120701Excel.xls")), QStringLiteral("/p/120701Excel.tsv"));
    EXPECT_EQ(netutl::PreparedPath(OfficeApp::ExcelWizard, QStringLiteral("/p/a.b.xls")), QStringLiteral("/p/a.b.tsv"));
    EXPECT_EQ(netutl::PreparedPath(OfficeApp::Excel, QStringLiteral("/p/x.tsv")), QStringLiteral("/p/x.tsv.tsv"));
    EXPECT_EQ(netutl::PreparedPath(OfficeApp::Word, QStringLiteral("/p/noext")), QStringLiteral("/p/noext.fodt"));
}

}  // namespace
