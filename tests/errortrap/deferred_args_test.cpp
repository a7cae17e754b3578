#include "TestSupport.h"

#include "ErrorTrapFixture.h"

#include "errortrap/TraceFrame.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>

using namespace errortrap;

namespace {

using DeferredArgs = ErrorTrapTest;

// The trapping started with both log destinations on, arguments included, logging into `logs`.
State& StartWithDestinations(const QTemporaryDir& logs)
{
    fsSTART();
    State& s = DavuZedi();
    s.fsCaptureToDisk = true;
    s.fsWriteToDisk = true;
    s.fsIncludeArguments = 1;
    s.fsPlainLogFile = logs.path() + QStringLiteral("/plain.log");
    return s;
}

// Nearly every call of the program runs in a frame with no destination on: its argument
// text must not be made unless something reads it.
TEST_F(DeferredArgs, TextIsMadeOnlyWhenRead)
{
    State& s = DavuZedi();
    int made = 0;
    const int Cancel = 0;
    {
        TraceFrame frame("frmStatus", "Sub Form_QueryUnload", [&] {
            ++made;
            return TraceArgs().Value("Cancel", Cancel).Value("strPassword", QStringLiteral("pw")).Text();
        });
        int steps = 0;
        frame.Do(100, [&] { ++steps; });
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(made, 0) << "entering and running a step make no text";
        EXPECT_EQ(s.fsCallStack[1].Text(),
                  QStringLiteral(" 1 : frmStatus : Sub Form_QueryUnload : (Cancel=0, strPassword=<hidden>)"));
        EXPECT_EQ(made, 1);
    }
    EXPECT_EQ(made, 1) << "leaving makes no text";
    EXPECT_FALSE(s.fsCallStack[1].Used);
}

// With a destination on, both lines show the arguments as they were at entry, as before.
TEST_F(DeferredArgs, DestinationLinesShowTheArgumentsAtEntry)
{
    QTemporaryDir logs;
    State& s = StartWithDestinations(logs);
    int made = 0;
    {
        int lngCount = 3;
        TraceFrame frame("modMain", "Function Work", [&] {
            ++made;
            return TraceArgs().Value("lngCount", lngCount).Text();
        });
        lngCount = 4;
    }
    EXPECT_EQ(made, 1);
    QFile log(s.fsPlainLogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    int traced = 0;
    for (const QByteArray& line : lines) {
        if (line.contains("modMain : Function Work")) {
            ++traced;
            EXPECT_TRUE(line.contains(": (lngCount=3)\r")) << line.constData();
        }
    }
    EXPECT_EQ(traced, 2);
}

// An error report reads the whole stack: every frame's arguments are made then, the secret
// rules included.
TEST_F(DeferredArgs, AnErrorReportMakesTheStacksTexts)
{
    answers = {ACTION_NONE};
    const QString strFile = QStringLiteral("report.txt");
    TraceFrame outer("modReports", "Function LoadReport",
                     [&] { return TraceArgs().Value("strFile", strFile).Value("strSessID", QStringLiteral("S1")).Text(); });
    TraceFrame inner("ZRVClass", "Property (Let) strKeyString1",
                     [] { return TraceArgs().Value("strVal", QStringLiteral("k3y")).Text(); });
    inner.SecretMember();
    EXPECT_FALSE(inner.Do(10, [] { rt::Raise(5); }));
    const State& s = DavuZedi();
    EXPECT_EQ(s.fsCallTrace[1], QStringLiteral(" 1 : modReports : Function LoadReport : (strFile=report.txt, strSessID=<hidden>)"));
    EXPECT_EQ(s.fsCallTrace[2], QStringLiteral(" 2 : \tZRVClass : Property (Let) strKeyString1 : (<hidden>)"));
    EXPECT_FALSE(s.fsLastError.Procedure.contains(QStringLiteral("k3y")));
}

// An entry the exit does not take off keeps the frame's texts, never the gone frame.
TEST_F(DeferredArgs, AnEntryLeftOnTheStackOutlivesItsFrame)
{
    State& s = DavuZedi();
    {
        QString strName = QStringLiteral("kept");
        TraceFrame frame("modA", "Sub One", [&] { return TraceArgs().Value("strName", strName).Text(); });
        s.fsDisabled = -1;  // switched off while the procedure runs: its exit takes nothing off
    }
    s.fsDisabled = 0;
    ASSERT_TRUE(s.fsCallStack[1].Used);
    EXPECT_EQ(s.fsCallStack[1].Frame, nullptr);
    EXPECT_EQ(s.fsCallStack[1].Text(), QStringLiteral(" 1 : modA : Sub One : (strName=kept)"));

    // The same after an unbalanced exit left a deeper entry behind.
    ResetForTesting();
    {
        TraceFrame outer("modA", "Sub Outer");
        {
            TraceFrame inner("modA", "Sub Inner", [] { return TraceArgs().Value("intSlot", 4).Text(); });
            fsPOP(QStringLiteral("modB"), QStringLiteral("Sub Other"), QString());  // resets the depth
        }
    }
    EXPECT_EQ(DavuZedi().fsCallStack[2].Text(), QStringLiteral(" 2 : \tmodA : Sub Inner : (intSlot=4)"));
}

// An argument text that cannot be made never escapes the traces: an entry that must keep its
// texts (a destination is on, or its exit left it on the stack) keeps an empty argument text.
TEST_F(DeferredArgs, ArgumentsThatCannotBeMadeLeaveTheEntryWithoutThem)
{
    QTemporaryDir logs;
    State& s = StartWithDestinations(logs);
    EXPECT_NO_THROW({
        TraceFrame frame("modA", "Sub Traced", []() -> QString { throw rt::RuntimeError(91); });
        EXPECT_EQ(s.fsCallStack[1].Text(), QStringLiteral(" 1 : modA : Sub Traced : "));
    });
    EXPECT_EQ(s.fsDepth, 0);
    EXPECT_EQ(testsupport::ReadFile(s.fsPlainLogFile).count("modA : Sub Traced : \r\n"), 2);

    ResetForTesting();
    {
        TraceFrame outer("modA", "Sub Outer");
        {
            TraceFrame inner("modA", "Sub Inner", []() -> QString { throw rt::RuntimeError(91); });
            fsPOP(QStringLiteral("modB"), QStringLiteral("Sub Other"), QString());  // resets the depth
        }
    }
    EXPECT_EQ(DavuZedi().fsCallStack[2].Frame, nullptr);
    EXPECT_EQ(DavuZedi().fsCallStack[2].Text(), QStringLiteral(" 2 : \tmodA : Sub Inner : "));
}

// The renderer keeps what its callable needs, whatever the callable's size, through copies
// and moves; the sanitizers watch the memory.
TEST(ArgsRendererKeeping, SmallLargeCopiedAndMoved)
{
    const QString kept = QStringLiteral("value kept by the renderer");
    std::array<char, 200> large{};
    large[0] = 'L';
    struct Case {
        const char* what;
        ArgsRenderer renderer;
        QString expected;
    };
    Case cases[] = {
        {"references", [&] { return kept; }, kept},
        {"a text by value", [kept] { return kept + QLatin1Char('!'); }, kept + QLatin1Char('!')},
        {"larger than the inside", [large, kept] { return QString(QLatin1Char(large[0])) + kept; },
         QLatin1Char('L') + kept},
    };
    for (Case& c : cases) {
        const ArgsRenderer copy = c.renderer;
        ArgsRenderer moved = std::move(c.renderer);
        EXPECT_FALSE(c.renderer) << c.what;
        ArgsRenderer assigned;
        assigned = copy;
        EXPECT_EQ(copy(), c.expected) << c.what;
        EXPECT_EQ(moved(), c.expected) << c.what;
        EXPECT_EQ(assigned(), c.expected) << c.what;
        moved = ArgsRenderer();
        EXPECT_FALSE(moved) << c.what;
    }
}

// The secret-name test without lower-casing a copy must answer as the lower-cased rule does.
TEST(TraceArgsSecretNames, AnswerAsTheLowerCasedRule)
{
    auto lowerCasedRule = [](const QString& name) {
        const QString lower = name.toLower();
        for (const char* mark : {"password", "passwd", "pwd", "keystring", "sentinel", "sessid", "sessionid"})
            if (lower.contains(QLatin1String(mark)))
                return true;
        return false;
    };
    const QString names[] = {
        "strPassword", "STRPASSWD", "pWd", "strKeyString2", "KEYSTRIN", "pSentinel", "strSessID", "strSessionId",
        "strVal", "", "pw", "sess", "xxpwdxx", "strÄPwd", "strÉtat",
        QStringLiteral("str") + QChar(0x212A) + QStringLiteral("eyString"),  // the Kelvin sign lower-cases to "k"
        QStringLiteral("p") + QChar(0x0130) + QStringLiteral("d"),
    };
    for (const QString& name : names) {
        EXPECT_EQ(TraceArgs::IsSecretName(name), lowerCasedRule(name)) << name.toStdString();
        // Argument names are the program's own Latin-1 texts.
        if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0xFF; })) {
            const QByteArray latin1 = name.toLatin1();
            const bool hidden = TraceArgs().Value(latin1.constData(), 1).Text().contains(QStringLiteral("<hidden>"));
            EXPECT_EQ(hidden, lowerCasedRule(name)) << name.toStdString();
        }
    }
}

// Filters past the frame's own room, and a number filtered twice taking the second answer.
TEST_F(DeferredArgs, ManyFiltersAndARepeatedNumber)
{
    TraceFrame frame("ZRVClass", "Function Many");
    for (int32_t number = 1000; number < 1020; ++number)
        frame.Filter(number, ErrorFilter::ClearAndLeave);
    frame.Filter(1003, ErrorFilter::ClearAndGoOn).Filter(1017, ErrorFilter::GoOnUncleared);
    EXPECT_TRUE(frame.Do(1, [] { rt::Raise(1003); }));
    EXPECT_FALSE(frame.Do(2, [] { rt::Raise(1019); }));
    EXPECT_TRUE(frame.Do(3, [] { rt::Raise(1017); }));
    ASSERT_TRUE(frame.PendingError());
    EXPECT_EQ(frame.PendingError()->Number(), 1017);
    EXPECT_EQ(dialogs, 0);
}

}  // namespace
