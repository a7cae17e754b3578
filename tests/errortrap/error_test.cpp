/*
 * Checks how an error is classified, how the central handler turns it into rows, trace and report,
 * and when it ends the program. Errors arrive either by calling fsERROR directly or by throwing
 * inside TraceFrame::Do, which passes them on with its line. The fixture counts the dialogs and
 * started programs and turns the program's end into a ProcessEnded exception. Errors are counted
 * across calls, so a test that needs a new run has to reset the state. The last two tests let a
 * child process end for real.
 */
#include "ErrorTrapFixture.h"

#include "errortrap/TraceFrame.h"

#include "platform/runtime/Events.h"

#include <QTimer>

using namespace errortrap;

namespace {

// Some numbers fit two ranges, so the order of the rows decides: 70 must give 60 and not the
// file-system class 3. Numbers that match no other row, such as 0 and 1001, end up in 15. Names
// are compared exactly, including the trailing space of "Network ".
TEST(ErrorClass, FirstMatchWinsAndNamesKeepTheirTexts)
{
    struct Case {
        int32_t number;
        int16_t category;
        const char* name;
    };
    const Case cases[] = {
        {5, 2, "General run-time"},
        {52, 3, "File System (disk, directory or file) access"},
        {70, 60, "Network "},  // before the file-system row
        {91, 4, "Non-initialzed object or variant"},
        {708, 3, "File System (disk, directory or file) access"},  // before design-time
        {709, 12, "Design-time"},
        {3006, 59, "ODBC Network"},  // before data access
        {3452, 63, "Replication"},
        {3001, 54, "Data Access"},
        {440, 13, "Object Linking and Embedding"},
        {32000, 14, "Custom Control or user defined"},
        {32755, 47, "Common Dialog"},
        {-5, 62, "Remote OLE Automation"},
        {1001, 15, "User defined "},
        {0, 15, "User defined "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pfErrorClass(c.number), c.category) << c.number;
        EXPECT_EQ(pfErrorClassName(pfErrorClass(c.number)), QString::fromLatin1(c.name)) << c.number;
    }
    // A category outside the table gets a fallback name.
    EXPECT_EQ(pfErrorClassName(99), QStringLiteral("Unknown Error Class"));
}

using CentralHandler = ErrorTrapTest;

TEST_F(CentralHandler, LocalErrorFillsRowZeroWithPassedAndStackTexts)
{
    TraceFrame outer("modMain", "Sub Main");
    TraceFrame frame("frmMain", "Sub Form_Load", [] { return TraceArgs().Value("lngX", 3L).Text(); });
    frame.Do(120, [] { throw rt::RuntimeError(11); });
    const State& s = DavuZedi();
    const ErrorInfoRow& row = s.fsErrorInfo[0];
    EXPECT_EQ(row.Number, 11);
    EXPECT_EQ(row.Line, 120);
    EXPECT_EQ(row.Source, QStringLiteral("Skarnel (local)"));
    EXPECT_EQ(row.Category, QStringLiteral("General run-time error"));
    EXPECT_EQ(row.Description, QStringLiteral("Division by zero"));
    // The passed text comes first, then " << " and the text from the stack. The passed module ends
    // in CR LF, which is why the marker starts a new line.
    EXPECT_EQ(row.Module, QStringLiteral("frmMain\r\n << frmMain"));
    EXPECT_EQ(row.Procedure, QStringLiteral("Sub Form_Load\r\n(lngX=3) << Sub Form_Load"));
    EXPECT_EQ(s.fsRemoteCount, 0);
    EXPECT_EQ(s.fsCallTrace[0], QStringLiteral(" 2"));
    EXPECT_EQ(s.fsCallTrace[2], QStringLiteral(" 2 : \tfrmMain : Sub Form_Load : (lngX=3)"));
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(started.size(), 1u) << "the report goes to the net utility";
}

TEST_F(CentralHandler, EmptyStackGivesPassedTextsWithMarker)
{
    // With no TraceFrame alive the stack part is empty, yet the marker is still written.
    fsERROR(QStringLiteral("modX\r\n"), QStringLiteral("Sub Y\r\n()"), rt::RuntimeError(5), 0);
    EXPECT_EQ(DavuZedi().fsErrorInfo[0].Module, QStringLiteral("modX\r\n << "));
    EXPECT_EQ(DavuZedi().fsErrorInfo[0].Procedure, QStringLiteral("Sub Y\r\n() << "));
}

TEST_F(CentralHandler, ComponentNumbersAreNormalised)
{
    // The component's number 1001 is wrapped in an error code. The row shows the bare 1001, but
    // the category still follows the code: 1001 by itself would be "User defined ". The
    // component's own text is added to the standard one after a colon.
    fsERROR(QStringLiteral("m"), QStringLiteral("p"),
            rt::RuntimeError(rt::ClassError(1001), QString(), QStringLiteral("Index out of bounds")), 0);
    const ErrorInfoRow& row = DavuZedi().fsErrorInfo[0];
    EXPECT_EQ(row.Number, 1001);
    EXPECT_EQ(row.Description, rt::ErrorText(1001) + QStringLiteral(" : Index out of bounds"));
    EXPECT_EQ(row.Category, QStringLiteral("Remote OLE Automation error"));
}

TEST_F(CentralHandler, ForeignSourceWithoutChainIsRemote)
{
    fsERROR(QStringLiteral("m"), QStringLiteral("p"), rt::RuntimeError(5, QStringLiteral("CSocketPVRT")), 0);
    // A source without a chain counts as remote by its name alone, so the count stays 0 and no row
    // beyond 0 is needed.
    EXPECT_EQ(DavuZedi().fsErrorInfo[0].Source, QStringLiteral("CSocketPVRT (remote)"));
    EXPECT_EQ(DavuZedi().fsRemoteCount, 0);
}

TEST_F(CentralHandler, RemoteChainGoesIntoRowsFromTheEnd)
{
    // The text starts with the number of entries, then gives five fields for each, closed by "!":
    // source, module, procedure, line and number. The first entry goes into the highest row, so
    // CompA lands in row 2 and CompB in row 1.
    const QString chain = QStringLiteral("2CompA!modA!Sub A!120!5!CompB!modB!Sub B!0!-2147221504!");
    fsERROR(QStringLiteral("m"), QStringLiteral("p"), rt::RuntimeError(91, chain), 40);
    const State& s = DavuZedi();
    ASSERT_EQ(s.fsRemoteCount, 2);
    const ErrorInfoRow& r2 = s.fsErrorInfo[2];
    const ErrorInfoRow& r1 = s.fsErrorInfo[1];
    EXPECT_EQ(r2.Source, QStringLiteral("CompA (remote)"));
    EXPECT_EQ(r2.Module, QStringLiteral("modA"));
    EXPECT_EQ(r2.Procedure, QStringLiteral("Sub A"));
    EXPECT_EQ(r2.Line, 120);
    EXPECT_EQ(r2.Number, 5);
    EXPECT_EQ(r2.Description, rt::ErrorText(5));
    // Each row's source carries those of the rows above it, so row 0 ends up with the whole path,
    // nearest first.
    EXPECT_EQ(r1.Source, QStringLiteral("CompB (remote) << CompA (remote)"));
    EXPECT_EQ(r1.Line, 0);
    // A negative remote number takes this error's own number, shown with its own code.
    EXPECT_EQ(r1.Number, 91);
    const ErrorInfoRow& r0 = s.fsErrorInfo[0];
    // The local row is recorded as 440, although 91 was raised.
    EXPECT_EQ(r0.Number, 440);
    EXPECT_EQ(r0.Description, QStringLiteral("Remote ") + rt::ErrorText(440));
    EXPECT_EQ(r0.Source, QStringLiteral("Skarnel (local) << CompB (remote) << CompA (remote)"));
    EXPECT_TRUE(r0.Module.endsWith(QStringLiteral(" << modB << modA")));
    // The report's hand-off texts come from row 0 once it is written.
    EXPECT_EQ(s.fsLastRemoteFields[0], r0.Module);
    EXPECT_EQ(s.fsLastRemoteFields[3], QStringLiteral("440"));
}

// The handler's own failure before it has read the stack: the internal box names it, and
// without the dialog or the report the traced procedure leaves.
TEST_F(CentralHandler, AnErrorOfItsOwnBeforeTheStackIsReadShowsTheInternalBox)
{
    // Making the argument text throws, so the handler fails while it reads the innermost entry of
    // the stack.
    TraceFrame frame("modA", "Sub B", []() -> QString { throw rt::RuntimeError(91); });
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    // Called directly and not through Do, so that the returned action can be checked.
    const int16_t action = fsERROR(QStringLiteral("modA\r\n"), QStringLiteral("Sub B\r\n()"), rt::RuntimeError(5), 100);
    EXPECT_EQ(action, ACTION_NONE);
    const auto& boxes = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("fsERROR() generated error 91, '") + rt::ErrorText(91)
                                   + QStringLiteral("', inside DAVUZEDI\r\n"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("DavuZedi - Internal Error Handler"));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(started.empty()) << "no report";
    EXPECT_FALSE(DavuZedi().fsPause);
    // The error is counted before the stack is read, so an early failure does not keep it from
    // counting towards the limit.
    EXPECT_EQ(DavuZedi().fsLastError.Number, 5) << "the error still counts";
    EXPECT_EQ(DavuZedi().fsLastError.Count, 1);
}

// Once the innermost entry is read, a failure of the handler's own costs only its step: an
// outer frame whose arguments cannot be made still gets the dialog, the report and the answer.
TEST_F(CentralHandler, AnErrorOfItsOwnAfterTheStackIsReadCostsOnlyItsStep)
{
    answers = {ACTION_NEXT};
    // Just the outer frame is broken. The inner entry is read first and succeeds, after which the
    // failure costs no more than entry 1.
    TraceFrame outer("modMain", "Sub Main", []() -> QString { throw rt::RuntimeError(91); });
    TraceFrame frame("frmMain", "Sub Form_Load");
    bool wentOn = false;
    EXPECT_TRUE(frame.Do(120, [] { throw rt::RuntimeError(11); }));
    frame.Do(130, [&] { wentOn = true; });
    EXPECT_TRUE(wentOn);
    const State& s = DavuZedi();
    EXPECT_EQ(s.fsErrorInfo[0].Number, 11);
    EXPECT_EQ(s.fsCallTrace[0], QStringLiteral(" 2"));
    EXPECT_EQ(s.fsCallTrace[1], QString()) << "the entry that failed";
    EXPECT_EQ(s.fsCallTrace[2], QStringLiteral(" 2 : \tfrmMain : Sub Form_Load : ()"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// The failing procedure's argument text that cannot be made is passed empty: the error does
// not escape the handler. The stack's entry fails the same way inside the handler, whose
// internal box then names it, and the procedure leaves.
TEST_F(CentralHandler, ArgumentsThatCannotBeMadeDoNotEscapeTheHandler)
{
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    TraceFrame frame("modA", "Sub B", []() -> QString { throw rt::RuntimeError(91); });
    bool left = false;
    // Do returns false to tell the procedure to leave.
    EXPECT_NO_THROW(left = !frame.Do(120, [] { throw rt::RuntimeError(11); }));
    EXPECT_TRUE(left);
    const State& s = DavuZedi();
    EXPECT_EQ(s.fsLastError.Number, 11);
    // The argument part is missing altogether: an empty list would have added "()" after the line
    // break.
    EXPECT_EQ(s.fsLastError.Procedure, QStringLiteral("Sub B\r\n"));
    const auto& boxes = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].prompt.startsWith(QStringLiteral("fsERROR() generated error 91, '")));
    EXPECT_EQ(dialogs, 0);
}

// The internal box never raises: when it cannot be shown, a plain box says so; when that
// cannot be shown either, nothing more happens.
TEST_F(CentralHandler, TheInternalBoxFallsBackToAPlainOne)
{
    // The number of calls that still have to throw. With 1 the first box fails and the plain one
    // is recorded; with 2 both fail, so the second pfErr adds nothing to shown.
    int failing = 1;
    std::vector<shell::MsgBoxCall> shown;
    shell::SetMsgBoxHandler([&](const shell::MsgBoxCall& call) -> int {
        if (failing-- > 0)
            throw rt::RuntimeError(7);
        shown.push_back(call);
        return shell::ResultOK;
    });
    EXPECT_NO_THROW(pfErr(91, QStringLiteral("fsSTART()")));
    ASSERT_EQ(shown.size(), 1u);
    // The plain box reports error 7, raised while showing the first box, and not the 91 that was
    // to be shown.
    EXPECT_EQ(shown[0].prompt,
              QStringLiteral("An internal error 7 has occurred in module DAVUZEDI, procedure pfErr(), line 110"));
    EXPECT_EQ(shown[0].icon, 0) << "a plain box";
    failing = 2;
    EXPECT_NO_THROW(pfErr(91, QStringLiteral("fsSTART()")));
    EXPECT_EQ(shown.size(), 1u);
    // Puts the scripted boxes back, since this handler refers to locals of the test.
    testsupport::UseScriptedMsgBoxes();
}

TEST_F(CentralHandler, RepeatOrThirdErrorEndsTheRun)
{
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> errors;  // number, line
        size_t fatalAt;                                    // index of the error that ends
    };
    const Case cases[] = {
        {{{5, 100}, {5, 100}}, 1},
        {{{5, 100}, {6, 100}, {7, 300}}, 2},
        {{{5, 100}, {5, 110}, {5, 100}}, 2},
    };
    for (const auto& c : cases) {
        ResetForTesting();
        dialogs = 0;
        for (size_t i = 0; i < c.errors.size(); ++i) {
            // Queued just for the fatal error, since the earlier ones show a dialog and no message
            // box.
            if (i == c.fatalAt)
                testsupport::MsgBoxes().Answer(shell::ResultOK);
            try {
                fsERROR(QStringLiteral("modA\r\n"), QStringLiteral("Sub B\r\n()"),
                        rt::RuntimeError(c.errors[i].first), c.errors[i].second);
                // Reached when fsERROR returns, so it must lie before the fatal index; the catch
                // checks the opposite case.
                EXPECT_LT(i, c.fatalAt);
            } catch (const testsupport::ProcessEnded& e) {
                EXPECT_EQ(i, c.fatalAt);
                EXPECT_NE(e.status, 0);
            }
        }
        EXPECT_EQ(dialogs, static_cast<int>(c.fatalAt)) << "no dialog for the fatal error";
        const auto& boxes = testsupport::MsgBoxes().Shown();
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(boxes.back().prompt.contains(QStringLiteral("-2147110282")));
        EXPECT_TRUE(boxes.back().prompt.contains(QStringLiteral("Duplicate or too many errors - program exiting")));
        EXPECT_EQ(DavuZedi().fsDisabled, -1);
        // Clears the recorded boxes, so that back() in the next case cannot find this one's.
        testsupport::MsgBoxes().Reset();
    }
}

TEST_F(CentralHandler, CountNeverResetsSoTheThirdIsFatalHoweverFarApart)
{
    for (int i = 0; i < 2; ++i)
        fsERROR(QStringLiteral("m"), QStringLiteral("p"), rt::RuntimeError(5 + i), 10 * i);
    {
        TraceFrame frame("modQuiet", "Sub Lots");
        // Fifty steps without an error lie between the second and third failures; they must not
        // lower the count.
        for (int i = 0; i < 50; ++i)
            frame.Do(100, [] {});
    }
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_THROW(fsERROR(QStringLiteral("m"), QStringLiteral("q"), rt::RuntimeError(9), 1), testsupport::ProcessEnded);
}

TEST_F(CentralHandler, ExitHooksRunOnTheDeliberateEnd)
{
    int ran = 0;
    AddExitHook([&] { ++ran; });
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    // The hook has to run before the end handler throws, as nothing after the throw would reach
    // it.
    EXPECT_THROW(EndAfterError(rt::RuntimeError(6)), testsupport::ProcessEnded);
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.contains(QStringLiteral("Overflow")));
}

}  // namespace

namespace {

// In a child process: the real end, not the test seam.
void PrepareRealEnd()
{
    // Removes the handler that throws ProcessEnded, so the process really exits. Boxes and dialog
    // are answered by functions, as nobody is there to press a button in the child.
    rt::SetEndHandler(nullptr);
    shell::SetMsgBoxHandler([](const shell::MsgBoxCall&) { return int(shell::ResultOK); });
    errortrap::ResetForTesting();
    errortrap::SetErrorDialogHandler([] { return int16_t(0); });
    errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
}

TEST(FatalRoadDeathTest, ThirdErrorEndsTheProcessWithNonZeroStatus)
{
    // This style starts the test binary afresh for the child instead of going on from a fork,
    // which matters when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrepareRealEnd();
            for (int i = 0; i < 3; ++i) {
                errortrap::TraceFrame frame("modA", "Sub B");
                frame.Do(100 + i, [] { rt::Raise(5); });
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(FatalRoadDeathTest, ErrorEscapingAnEventHandlerEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Error 13 is raised with no TraceFrame around it and so escapes into the event loop. The
    // timer at 2000 ms bounds the wait: if the process has not ended by then, it exits with 0 and
    // the test fails.
    EXPECT_EXIT(
        {
            PrepareRealEnd();
            QTimer::singleShot(0, [] { rt::Raise(13); });
            QTimer::singleShot(2000, [] { std::exit(0); });
            QApplication::exec();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
