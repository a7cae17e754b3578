/*
 * Checks the call stack that traced procedures leave in the module's state, how their arguments
 * are rendered, and what happens when a step fails. A TraceFrame pushes an entry when it is built
 * and takes it off when it goes out of scope, so inner blocks in the tests set the moment of exit
 * before the state is read. Steps run through Do() with an explicit number. When a step raises an
 * error, a filter or the answer of the dialog decides whether Do() returns true to go on, returns
 * false to leave, or runs the step again.
 */
#include "TestSupport.h"

#include "ErrorTrapFixture.h"

#include "errortrap/TraceFrame.h"

using namespace errortrap;

namespace {

using Stack = ErrorTrapTest;

TEST_F(Stack, EntryAndExitBalanceAndEntryText)
{
    State& s = DavuZedi();
    {
        TraceFrame outer("modMain", "Sub Main");
        EXPECT_EQ(s.fsDepth, 1);
        // Entries are indexed by depth, so the outermost call is at 1. The text begins with that
        // depth, and a call without arguments still shows "()".
        EXPECT_EQ(s.fsCallStack[1].Text(), QStringLiteral(" 1 : modMain : Sub Main : ()"));
        {
            TraceFrame middle("frmMain", "Sub Form_Load");
            int Cancel = 0;
            TraceFrame inner("frmStatus", "Sub Form_QueryUnload",
                             [&] { return TraceArgs().Value("Cancel", Cancel).Value("UnloadMode", 1).Text(); });
            // The indent is one tab fewer than the depth: none at depth 1, two at depth 3.
            EXPECT_EQ(s.fsCallStack[3].Text(),
                      QStringLiteral(" 3 : \t\tfrmStatus : Sub Form_QueryUnload : (Cancel=0, UnloadMode=1)"));
            // The lambda captures Cancel by reference, so rendering the arguments again now would
            // give Cancel=1 while the entry reads Cancel=0.
            Cancel = 1;  // a changed argument still matches its entry on exit
        }
        // An unbalanced exit sets the depth to 0, so a depth of 1 here shows that both inner
        // frames found their own entries.
        EXPECT_EQ(s.fsDepth, 1);
        EXPECT_FALSE(s.fsCallStack[2].Used);
        EXPECT_FALSE(s.fsCallStack[3].Used);
    }
    EXPECT_EQ(s.fsDepth, 0);
    EXPECT_TRUE(s.fsStarted) << "the first traced call starts the module";
    EXPECT_TRUE(s.fsCallStack0.startsWith(QStringLiteral("DavuZedi(tm) : Program START <")));
}

// However a procedure passes its names, the entry reads the same texts, and an entry left on the
// stack by an unbalanced exit keeps them after the frame is gone.
TEST_F(Stack, NamesReadTheSameWhateverFormTheyArePassedIn)
{
    State& s = DavuZedi();
    const QString made = QStringLiteral("frm") + QString::number(7);
    // The bytes c3 a9 are the UTF-8 form of the letter that is the single byte e9 in Latin-1,
    // which is why the QLatin1String case below spells it differently and still expects the same
    // entry.
    const char* const procedure = "Sub Caf\xc3\xa9";  // a literal is read as UTF-8
    const QString expected = QStringLiteral(" 1 : frm7 : Sub Caf\u00e9 : ()");
    {
        TraceFrame f(made, QString::fromUtf8(procedure));
        EXPECT_EQ(s.fsCallStack[1].Text(), expected);
    }
    {
        TraceFrame f("frm7", procedure);
        EXPECT_EQ(s.fsCallStack[1].Text(), expected);
        EXPECT_EQ(f.File(), QStringLiteral("frm7"));
    }
    {
        TraceFrame f(QLatin1String("frm7"), QLatin1String("Sub Caf\xe9"));
        EXPECT_EQ(s.fsCallStack[1].Text(), expected);
    }
    {
        // The concatenated name is a temporary that ends with this declaration, so the text read
        // on the next line cannot depend on it. A null argument text is shown as "()".
        TraceFrame f(QStringLiteral("frm") + QString::number(7), QStringLiteral("Sub Caf\u00e9"), QString());
        EXPECT_EQ(s.fsCallStack[1].Text(), expected);
    }
    {
        TraceFrame outer("frm7", "Sub Outer");
        {
            TraceFrame inner(QLatin1String("frm7"), "Sub Inner");
            // With the depth forced to 1, the inner exit meets the entry of Sub Outer and resets
            // the depth to 0. Entry 2 is therefore never taken off, and the outer exit that
            // follows must leave the depth at 0.
            s.fsDepth = 1;  // the inner frame's exit finds another entry on top: unbalanced
        }
        EXPECT_EQ(s.fsDepth, 0);
        EXPECT_EQ(s.fsCallStack[2].Body(), QStringLiteral("\tfrm7 : Sub Inner : ()"));
    }
}

TEST_F(Stack, UnbalancedExitResetsDepthSilently)
{
    State& s = DavuZedi();
    fsPUSH(QStringLiteral("modA"), QStringLiteral("Sub One"), QStringLiteral("()"));
    fsPUSH(QStringLiteral("modA"), QStringLiteral("Sub Two"), QStringLiteral("()"));
    fsPOP(QStringLiteral("modB"), QStringLiteral("Sub Other"), QString());
    // Two entries were on the stack. A mismatch drops them both instead of taking off just the top
    // one.
    EXPECT_EQ(s.fsDepth, 0);
    EXPECT_EQ(s.fsTraceCount, 0);
    // Matching is by substring of the entry: "modA : Sub T" occurs in "modA : Sub Two".
    fsPUSH(QStringLiteral("modA"), QStringLiteral("Sub Two"), QStringLiteral("()"));
    fsPOP(QStringLiteral("modA"), QStringLiteral("Sub T"), QString());
    EXPECT_EQ(s.fsDepth, 0);
}

TEST_F(Stack, DepthPastTheEndIsCountedNeverStored)
{
    State& s = DavuZedi();
    // Five calls go beyond entry 1000. The depth must still count them, so that an equal number of
    // exits brings it back to 0.
    for (int i = 0; i < 1005; ++i)
        fsPUSH(QStringLiteral("modDeep"), QStringLiteral("Sub Recurse"), QStringLiteral("()"));
    EXPECT_EQ(s.fsDepth, 1005);
    EXPECT_EQ(s.fsCallStack[1000].Depth, 1000);
    for (int i = 0; i < 1005; ++i)
        fsPOP(QStringLiteral("modDeep"), QStringLiteral("Sub Recurse"), QString());
    EXPECT_EQ(s.fsDepth, 0);
}

TEST_F(Stack, DisabledMeansNoTraceAndErrorsReachTheCaller)
{
    DavuZedi().fsDisabled = -1;
    bool reached = false;
    try {
        TraceFrame frame("modMain", "Sub Fails");
        EXPECT_FALSE(frame.Armed());
        // With tracing disabled, Do() lets the error pass through. The frame is destroyed while
        // the stack unwinds, before the catch block runs.
        frame.Do(100, [] { rt::Raise(11); });
    } catch (const rt::RuntimeError& e) {
        reached = e.Number() == 11;
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(DavuZedi().fsDepth, 0);
    EXPECT_EQ(dialogs, 0);
}

TEST(TraceArgsRendering, Table)
{
    struct Case {
        QString got, expected;
    };
    // Long values are cut by length: 130 characters become the first 40 plus the full length,
    // while the 120 characters of strEdge below stay whole.
    const QString longText(130, QLatin1Char('x'));
    const Case cases[] = {
        {TraceArgs().Text(), "()"},
        {TraceArgs().Value("strName", QStringLiteral("abc")).Value("lngCount", 3L).Value("booOn", true).Text(),
         "(strName=abc, lngCount=3, booOn=True)"},
        {TraceArgs().Value("Text$", QStringLiteral("a b")).Text(), "(Text$=a b)"},
        {TraceArgs().Value("dblX", 2.5).Text(), "(dblX=2.5)"},
        {TraceArgs().Array("ListArray").Text(), "(ListArray()=<Array>)"},
        {TraceArgs().Typed("frm", "Form").Typed("col", "ZRVCollection").Typed("d", "PresetDelimiter").Text(),
         "(frm=<Form>, col=<ZRVCollection>, d=<PresetDelimiter>)"},
        {TraceArgs().Variant("v", QVariant(7)).Variant("e", QVariant()).Text(), "(v=7, e=<variant>)"},
        {TraceArgs().Optional("o", std::nullopt).Optional("p", QVariant(QStringLiteral("x"))).Text(),
         "(o=<Optional><Missing>, p=<Optional>x)"},
        {TraceArgs().Optional("q", QVariant()).Text(), "(q=<Optional><Variant>)"},
        {TraceArgs().Default("booWait", "Boolean = True").Text(), "(booWait=<Boolean = True>)"},
        // Secrets by name, whatever the type, and by explicit marking.
        {TraceArgs().Value("strPassword", QStringLiteral("pw")).Value("strKeyString1", QStringLiteral("k")).Text(),
         "(strPassword=<hidden>, strKeyString1=<hidden>)"},
        {TraceArgs().Value("strSessID", QStringLiteral("S1")).Value("pSentinel", 5).Secret("strVal").Text(),
         "(strSessID=<hidden>, pSentinel=<hidden>, strVal=<hidden>)"},
        {TraceArgs().Value("strBody", longText).Text(), "(strBody=" + QString(40, QLatin1Char('x')) + "...<130 chars>)"},
        {TraceArgs().Value("strEdge", QString(120, QLatin1Char('y'))).Text(), "(strEdge=" + QString(120, QLatin1Char('y')) + ")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST_F(Stack, SecretMemberHidesItsArgumentsOnTheStack)
{
    // The name strVal does not mark its value as secret, so the hiding has to come from
    // SecretMember(), which replaces the whole argument text of the entry already on the stack.
    TraceFrame frame("ZRVClass", "Property (Let) strKeyString1",
                     [] { return TraceArgs().Value("strVal", QStringLiteral("k3y")).Text(); });
    frame.SecretMember();
    EXPECT_EQ(DavuZedi().fsCallStack[1].Arguments, QStringLiteral("(<hidden>)"));
    EXPECT_FALSE(DavuZedi().fsCallStack[1].Text().contains(QStringLiteral("k3y")));
}

// The answer of the dialog drives the procedure on explicit steps.
using Actions = ErrorTrapTest;

TEST_F(Actions, AnswersRetryNextEndBreakAndLeave)
{
    struct Case {
        int16_t answer;
        std::vector<int> expectedSteps;  // steps that completed
        bool ended;
    };
    // Step 110 fails on its first run. Retry and break run it again, giving 100, 110, 120; next
    // skips it, giving 100, 120. ACTION_NONE and the answer 3 make Do() return false, so step 120
    // is not reached. ACTION_END ends the process, seen here as a ProcessEnded exception.
    const Case cases[] = {
        {ACTION_RETRY, {100, 110, 120}, false},
        {ACTION_NEXT, {100, 120}, false},
        {ACTION_BREAK, {100, 110, 120}, false},
        {ACTION_NONE, {100}, false},
        {3, {100}, false},
        {ACTION_END, {100}, true},
    };
    for (const auto& c : cases) {
        // The module's state outlives a case, so it is reset along with the dialog count.
        // Otherwise entry 0 of fsErrorInfo could still describe the case before.
        ResetForTesting();
        dialogs = 0;
        answers = {c.answer};
        std::vector<int> done;
        // Kept outside the step so that it survives a retry: the first run sees 0 and raises, the
        // second sees 1 and completes. That is also why one dialog is expected.
        int failures = 0;
        bool ended = false;
        try {
            TraceFrame frame("modTest", "Sub Steps");
            // The inner lambda stands for the procedure body: its return leaves the steps while
            // the frame is still alive.
            [&] {
                if (!frame.Do(100, [&] { done.push_back(100); }))
                    return;
                if (!frame.Do(110, [&] {
                        if (failures++ == 0)
                            rt::Raise(5);
                        done.push_back(110);
                    }))
                    return;
                frame.Do(120, [&] { done.push_back(120); });
            }();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(done, c.expectedSteps) << "answer " << c.answer;
        EXPECT_EQ(ended, c.ended) << "answer " << c.answer;
        EXPECT_EQ(dialogs, 1);
        // The recorded line is the number given to Do(), not a line of this source.
        EXPECT_EQ(DavuZedi().fsErrorInfo[0].Line, 110);
    }
}

TEST_F(Actions, FiltersClearLeaveOrKeepBeforeTheCentralHandler)
{
    std::vector<int> done;
    TraceFrame frame("MStringSortRoutines", "Sub ZRVListAndTagSort");
    // The three filters differ in two ways: whether the procedure goes on, and whether the error
    // stays pending. 360 goes on with nothing pending, 1144 goes on and stays pending, 339 leaves
    // with nothing pending.
    frame.Filter(339, ErrorFilter::ClearAndLeave)
        .Filter(360, ErrorFilter::ClearAndGoOn)
        .Filter(1144, ErrorFilter::GoOnUncleared);
    EXPECT_TRUE(frame.Do(100, [] { rt::Raise(360); }));
    EXPECT_FALSE(frame.PendingError());
    EXPECT_TRUE(frame.Do(110, [] { rt::Raise(1144); }));
    // An assertion that stops the test, because the next line dereferences the pending error.
    ASSERT_TRUE(frame.PendingError());
    EXPECT_EQ(frame.PendingError()->Number(), 1144);
    EXPECT_FALSE(frame.Do(120, [] { rt::Raise(339); }));
    // The 1144 kept from step 110 is gone as well: clearing for 339 leaves no older error behind.
    EXPECT_FALSE(frame.PendingError());
    EXPECT_EQ(dialogs, 0) << "filtered numbers never reach the dialog";
    EXPECT_EQ(DavuZedi().fsLastError.Count, 0);
}

}  // namespace
