// The proxy without a settings server: number reading, lookups, checks, status lines,
// the closing split, SetupMF's collection, ShiftArray and LoadCtlFromMF.

#include "ProxyTestSupport.h"
#include "TestSupport.h"

#include "platform/controls/ZRVListControls.h"
#include "platform/rqm/Record.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using settings::MFProxy;
using settings::MFProxyTestAccess;
using namespace settingstest;

// These tests drive one MFProxy that has no request object behind it, so answers are played in by
// handing settings rows straight to the proxy through its test access class. Lookups, traces,
// status lines, recorded check failures and list loading are then compared with exact expected
// text. The proxy reads process-wide state such as the closing flag, the settings hooks, the
// asserter and the error trap, so the fixture resets that state before each test and again after
// it. Tests that change a flag or hook midway depend on this, and on the order in which they set,
// call and compare.
class ProxyUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable has to be gone before the proxy is constructed below, because these tests
        // expect a proxy without a server link.
        qunsetenv("ZRVRQM_SOCKET");
        ResetAll();
        proxy_ = std::make_unique<MFProxy>(0);
        // The ids are given in lower case, and this one with trailing blanks, on purpose: the
        // creation test expects JSMITH and VOSK back, and lookups only find rows whose user
        // matches the cleaned id.
        proxy_->Let_strSettingsUserID("jsmith  ");
        proxy_->Let_strSettingsAppID("vosk");
        proxy_->Let_strSettingsModID("tqpl");
    }
    void TearDown() override
    {
        // The proxy goes first, so the shared state is reset only when the fixture's proxy no
        // longer exists.
        proxy_.reset();
        ResetAll();
    }
    // Plays one whole answer into the proxy, row by row. An empty list delivers nothing at all,
    // not even the end of an answer, so a test for an answer without rows has to call Row itself.
    void Feed(std::initializer_list<rqm::typSettingsEntry> rows)
    {
        size_t i = 0;
        // The counter is raised before the comparison, so only the final row carries the last-row
        // flag: with two rows the flags are false, then true.
        for (const auto& r : rows)
            MFProxyTestAccess::Row(*proxy_, r, ++i == rows.size());
    }
    std::unique_ptr<MFProxy> proxy_;
};

TEST_F(ProxyUnit, CreationWithoutServerKeepsTheInstanceIdAndUpperCasesIds)
{
    EXPECT_EQ(proxy_->lngTVNInstanceID(), 1);  // 0 from the caller becomes 1
    EXPECT_EQ(MFProxy(7).lngTVNInstanceID(), 7);
    EXPECT_EQ(proxy_->strSettingsUserID(), "JSMITH");
    EXPECT_EQ(proxy_->strSettingsAppID(), "VOSK");
    EXPECT_EQ(proxy_->SettingsEntrySize(), 0);
    // With no rows held, index 0 gives a default entry and raises nothing, unlike an index outside
    // a filled table, which raises error 9.
    EXPECT_EQ(proxy_->SettingsEntry(0), rqm::typSettingsEntry{});
    // Without a request object nothing is queued and nothing fails.
    EXPECT_EQ(proxy_->AddSettingsRequest("GENERAL", ""), 0);
    proxy_->GetRequestedSettings();
    EXPECT_EQ(proxy_->AddSettingsUpdate("GENERAL", "K", "V", "D", false), 0);
    proxy_->UpdateSettings();
    EXPECT_FALSE(proxy_->booIfHaveSettingsToUpdate());
}

// The optional arguments trace their declared defaults, whatever the caller passed.
TEST_F(ProxyUnit, RequestsTraceTheirOptionalArgumentsAsDeclared)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The trace state is kept by reference because its plain log path is needed again when the log
    // is read back below.
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    // Each call from here on passes optional values that differ from the declared defaults, such
    // as true here where the trace must show False. If they were equal, the test could not tell a
    // traced default from a traced argument.
    proxy_->AddSettingsRequest("GENERAL", "", true);
    proxy_->GetRequestedSettings(true, 10);
    proxy_->strSettingDesc("GENERAL", "K", "D");
    kernel::ZRVCollection selection;
    proxy_->SetupMF("SYSCTL.D_USER", "D_USER1", selection, QByteArray("UserID"), "No");
    proxy_->SetSelection("UserID", "JSMITH", 1, 8, "X", false);
    proxy_->SetListDisplay("Name", 1, 30, ",");
    // Required arguments show the values passed, while optional ones show only their declared type
    // and default. SetupMF is called with UserID and No, for example, yet its trace reads NO
    // VALUE! and Yes.
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("MFProxy : Function AddSettingsRequest : (pstrSection=GENERAL, pstrKey=, pbooClearPrevious=<Boolean = False>)"),
         QStringLiteral("MFProxy : Sub GetRequestedSettings : (booWait=<Boolean = True>, lngSeconds=<Long = 3>)"),
         QStringLiteral("MFProxy : Function strSettingDesc : (Section=GENERAL, Key=K, strDefault=<String = \"\">)"),
         QStringLiteral("MFProxy : Sub SetupMF : (pstrMFName=SYSCTL.D_USER, pstrSaveMFName=D_USER1, "
                        "pcolselectionparms=<ZRVCollection>, pstrSortFieldName1=<Variant = \"NO VALUE!\">, "
                        "pstrSortAlpha1=<String = \"Yes\">, pstrSortASC1=<String = \"Yes\">, "
                        "pstrSortFieldName2=<String = \"NO VALUE!\">, pstrSortAlpha2=<String = \"Yes\">, "
                        "pstrSortASC2=<String = \"Yes\">, pstrSortFieldName3=<String = \"NO VALUE!\">, "
                        "pstrSortAlpha3=<String = \"Yes\">, pstrSortASC3=<String = \"Yes\">, "
                        "pstrKeyFieldName=<String = \"NO VALUE!\">, pMFNameSuffix=<String = \"\">)"),
         QStringLiteral("MFProxy : Function SetSelection : (strFieldName=UserID, strSelectValue=JSMITH, "
                        "lngPosInField=1, lngLength=8, strFormat=<String = \"\">, booEqualToValue=<Boolean = True>)"),
         QStringLiteral("MFProxy : Function SetListDisplay : (strFieldName1=Name, lngStart1=1, lngLen1=30, "
                        "strDelimiter1=<String = \"\">, strFormat1=<String = \"\">, strFieldName2=<String = \"\">, "
                        "lngStart2=<Long = 0>, lngLen2=<Long = 0>, strDelimiter2=<String = \"\">, "
                        "strFormat2=<String = \"\">, strFieldName3=<String = \"\">, lngStart3=<Long = 0>, "
                        "lngLen3=<Long = 0>, strDelimiter3=<String = \"\">, strFormat3=<String = \"\">, "
                        "strFieldName4=<String = \"\">, lngStart4=<Long = 0>, lngLen4=<Long = 0>, "
                        "strDelimiter4=<String = \"\">, strformat4=<String = \"\">)")});

    // Without the settings server the master-file calls fail; the error report shows their
    // arguments as the traces do.
    errortrap::SetErrorDialogHandler([] { return int16_t(errortrap::ACTION_NONE); });
    struct Case {
        std::function<void()> run;
        const char* procedure;
    };
    // Both entries again pass something other than the default, X for the suffix and true for the
    // refresh flag, so the reported text proves that the declared default is shown.
    const Case cases[] = {
        {[&] { proxy_->ADDMF("SYSCTL.D_USER", " ", "X"); },
         "Function ADDMF\r\n(pstrName=SYSCTL.D_USER, pstrExtraData= , pstrNameSuffix=<String = \"\">)"},
        {[&] { proxy_->GetRequestedMF(true); }, "Sub GetRequestedMF\r\n(booRefreshFile=<Boolean = False>)"},
    };
    for (const Case& c : cases) {
        // Clearing the trap before each run makes sure the last error read below comes from this
        // case and not from the one before.
        errortrap::ResetForTesting();
        c.run();
        // Only the beginning of the procedure text is compared, so whatever follows the argument
        // list does not matter here.
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QString::fromLatin1(c.procedure)))
            << errortrap::DavuZedi().fsLastError.Procedure.toStdString();
    }
    // The handler and the trap are process-wide, so both are put back before the next test runs.
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

TEST_F(ProxyUnit, NumberReadingFollowsTheRuntimeRules)
{
    struct Case {
        const char* value;
        int32_t expected;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and 0.5 gives 0. Blanks,
    // tabs and line ends are skipped even between digits, so "1 2" reads as 12. Reading stops at
    // the first character that cannot belong to a number, so "12.7xyz" is 12.7 and rounds to 13.
    // &HFFFF is taken as a signed 16-bit value, which makes it -1.
    const Case cases[] = {
        {" 134", 134},      {"134abc", 134},   {"", 0},          {"abc", 0},          {"2.5", 2},
        {"3.5", 4},         {"-2.5", -2},      {"0.5", 0},       {"1.5", 2},          {"1 2", 12},
        {" - 7", -7},       {"\t9\n", 9},      {"&H10", 16},     {"&O17", 15},        {"&HFFFF", -1},
        {"1E3", 1000},      {"2.5e1", 25},     {"12.7xyz", 13},  {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},            {"-1", -1},       {"+5", 5},
    };
    for (const Case& c : cases) {
        // The default is left out of the lookup, so text that is no number, such as "abc", must
        // give 0 by itself.
        Feed({Row("GENERAL", "N", c.value)});
        EXPECT_EQ(proxy_->lngSettingValue("GENERAL", "N"), c.expected) << c.value;
        // A new proxy is needed for every value because the first matching row wins: with the old
        // one, the second case would still read 134. The new proxy has no ids yet, so they are set
        // again.
        proxy_ = std::make_unique<MFProxy>(1);
        proxy_->Let_strSettingsUserID("JSMITH");
        proxy_->Let_strSettingsAppID("VOSK");
        proxy_->Let_strSettingsModID("TQPL");
    }
    // Out of the 32-bit range: the overflow reaches the caller, never a wrapped value.
    for (const char* big : {"2147483648", "2147483647.5", "-2147483649", "1E10", "&H1FFFFFFFF"}) {
        // The values sit just outside the range or far beyond it. 2147483647.5 is the subtle one:
        // it rounds to the even 2147483648, one more than the largest 32-bit value.
        auto p = std::make_unique<MFProxy>(1);
        p->Let_strSettingsUserID("JSMITH");
        p->Let_strSettingsAppID("VOSK");
        p->Let_strSettingsModID("TQPL");
        MFProxyTestAccess::Row(*p, Row("GENERAL", "N", big), true);
        // A default of 5 is passed to show that it stands in for a missing row only. The row
        // exists here, so the caller gets error 6, overflow, and not the default.
        EXPECT_EQ(testsupport::ErrorOf([&] { p->lngSettingValue("GENERAL", "N", 5); }), 6) << big;
    }
}

TEST_F(ProxyUnit, LookupsMatchExactlyAndTheFirstRowWins)
{
    // The two ASCDSC rows differ in value and description to show which one is used, and the last
    // row belongs to user ALICE while the proxy asks as JSMITH.
    Feed({Row("MOPTIONS", "FRMMAIN.MNULINES", "-1", "lines - enabled"), Row("GENERAL", "ASCDSC", " 1", "first"),
          Row("GENERAL", "ASCDSC", " 2", "second"), Row("GENERAL", "WORDFONTNAME", " Courier New"),
          Row("GENERAL", "OTHERUSER", " 9", "", "ALICE")});
    // The duplicate and the other user's row are counted too: rows are filtered when they are
    // looked up, not when they are stored.
    EXPECT_EQ(proxy_->SettingsEntrySize(), 5);
    EXPECT_EQ(proxy_->lngSettingValue("MOPTIONS", "frmMain.mnuLines"), -1);
    // Case and trailing blanks make no difference in either the section or the key.
    EXPECT_EQ(proxy_->lngSettingValue("moptions  ", "FRMMAIN.MNULINES  "), -1);
    EXPECT_EQ(proxy_->lngSettingValue("MOPTIONS", " FRMMAIN.MNULINES", 3), 3);  // a leading blank counts
    EXPECT_EQ(proxy_->lngSettingValue("GENERAL", "ASCDSC"), 1);
    EXPECT_EQ(proxy_->strSettingDesc("GENERAL", "ASCDSC"), "first");
    EXPECT_EQ(proxy_->strSettingValue("GENERAL", "WordFontName"), " Courier New");  // leading blank kept
    EXPECT_EQ(proxy_->lngSettingValue("GENERAL", "OTHERUSER", 4), 4);  // another user's row
    EXPECT_EQ(proxy_->strSettingValue("GENERAL", "MISSING", "dflt"), "dflt");
    EXPECT_EQ(proxy_->strSettingDesc("GENERAL", "MISSING", "d"), "d");
    // Entries are numbered from 1, so index 2 is the first ASCDSC row, and its leading blank is
    // still there.
    EXPECT_EQ(proxy_->SettingsEntry(2).Value, " 1");
    errortrap::DavuZedi().fsDisabled = -1;  // the subscript error reaches the caller
    // Five rows are held, so 6 is the first index past the end. Both this and a negative index
    // give error 9, subscript out of range.
    EXPECT_EQ(testsupport::ErrorOf([&] { proxy_->SettingsEntry(6); }), 9);
    EXPECT_EQ(testsupport::ErrorOf([&] { proxy_->SettingsEntry(-1); }), 9);
}

TEST_F(ProxyUnit, StatusLinesAreExactAndOnlyBuiltWhenALevelWantsThem)
{
    {
        // No level wants them: not even a counted status call.
        const int32_t before = util::Util().lngStatusCount;
        // These calls would each write a line once a level asks for it, as the second half of the
        // test shows, so an unchanged counter means the reporting was skipped altogether.
        proxy_->lngSettingValue("GENERAL", "NONE", 3);
        proxy_->strSettingValue("GENERAL", "NONE", "x");
        proxy_->strSettingDesc("GENERAL", "NONE");
        proxy_->AddSettingsRequest("GENERAL", "");
        EXPECT_EQ(util::Util().lngStatusCount, before);
    }
    StatusLines status;
    Feed({Row("GENERAL", "K", " 5", "the desc")});
    // Feeding the row already wrote its own closing line, which must not mix with the lines
    // compared below.
    status.lines.clear();
    proxy_->lngSettingValue("general ", "none", 3);
    proxy_->strSettingValue("GENERAL", "NONE", "x");
    proxy_->strSettingValue("GENERAL", "NONE", "   ");  // a blank default writes nothing
    proxy_->lngSettingValue("GENERAL", "K");             // found: no line
    // The description lookup reports section and key trimmed but in the caller's case, as general
    // and k, whereas the value lookups and the requests report them in upper case.
    proxy_->strSettingDesc("general", "k ");
    proxy_->strSettingDesc("GENERAL", "NONE", "dd");
    proxy_->AddSettingsRequest("general ", "key ");
    proxy_->AddSettingsUpdate("general", "key", "v", "d", false);
    proxy_->UpdateSettings();
    // The line about sending is written even though there is no request object to send anything.
    proxy_->GetRequestedSettings();
    const QStringList expected = {
        "Done lngSettingValue  Section>GENERAL<Key>NONE<value>3",
        "Done Get strSettingValue  Section>GENERAL<Key>NONE<value>x",
        "Start strSettingDesc  Section:general  Key:k",
        "Done strSettingDesc   desc:the desc",
        "Start strSettingDesc  Section:GENERAL  Key:NONE",
        "Done strSettingDesc   using default  desc:dd",
        "AddSettingsRequest  UserID:JSMITH  AppID:VOSK  ModID:TQPL  Section:GENERAL   Key:KEY",
        "AddSettingsUpdate  UserID:JSMITH  AppID:VOSK  ModID:TQPL  Section:GENERAL   Key:KEY",
        "Start  UpdateSettings",
        "Done  UpdateSettings",
        "GetRequestedSettings sent to RQM",
    };
    // The whole list is compared, so a reordered line, an extra line or a changed number of blanks
    // fails the test.
    EXPECT_EQ(status.lines, expected);

    status.lines.clear();
    Feed({Row("GENERAL", "A", "1"), Row("GENERAL", "B", "2")});
    // The count covers this answer only. The proxy holds three rows by now, the earlier K plus A
    // and B, but the line says 2.
    EXPECT_EQ(status.lines, QStringList{"Receive DoneGettingSettings - Last one - count: 2"});
}

TEST_F(ProxyUnit, ChecksCarryTheirMessagesAndSources)
{
    // Both texts are exactly one character over their limits of 30 for a key or section and 128
    // for a value.
    const QByteArray k31(31, 'K');
    const QByteArray v129(129, 'v');
    MFProxy bare(1);
    bare.Let_strSettingsUserID("U");
    bare.AddSettingsRequest(k31, k31);
    bare.lngSettingValue("S", "K");
    // The failures recorded for the first proxy are dropped, so the expected list starts with the
    // second one, which must report its missing ids again.
    kernel::Asserter().ClearFailures();

    MFProxy p(1);
    // Only the user id is set. Without it the request and update checks would be skipped, and with
    // the other two ids set their messages would not appear.
    p.Let_strSettingsUserID("U");
    p.AddSettingsRequest(k31, k31);
    p.AddSettingsUpdate(k31, k31, v129, "d", false);
    // Of the three lookups only this one reports the long key, so it adds three messages where
    // strSettingValue, given the same key, adds two. All three lookups report under the same
    // source name, strSettingsValue.
    p.lngSettingValue("S", k31);
    p.strSettingValue("S", k31);
    p.strSettingDesc("S", "K");
    // Each id is one character over its limit of 30, 16 or 32. The messages carry the source of
    // AddSettingsUpdate, so the lengths are checked when an update is added and not when the id is
    // set.
    p.Let_strSettingsUserID(QByteArray(31, 'U'));
    p.Let_strSettingsAppID(QByteArray(17, 'A'));
    p.Let_strSettingsModID(QByteArray(33, 'M'));
    p.AddSettingsUpdate("S", "K", "v", "d", false);
    const QString req = Source("addsettingsrequest"), upd = Source("AddSettingsUpdate"), val = Source("strSettingsValue");
    const QStringList expected = {
        "Settings AppID must be set first @ " + req,
        "Settings ModID must be set first @ " + req,
        "Section must be 30 or less chars @ " + req,
        "Key must be 30 or less chars @ " + req,
        "Settings AppID must be set first @ " + upd,
        "Settings ModID must be set first @ " + upd,
        "Settings Section must be 30 or less chars @ " + upd,
        "Key must be 30 or less chars @ " + upd,
        "Value must be 128 or less chars @ " + upd,
        "Settings AppID must be set first @ " + val,
        "Settings ModID must be set first @ " + val,
        "Key must be 30 or less chars @ " + val,
        "Settings AppID must be set first @ " + val,
        "Settings ModID must be set first @ " + val,
        "Settings AppID must be set first @ " + val,
        "Settings ModID must be set first @ " + val,
        "Settings UserID must be 30 or less chars @ " + upd,
        "Settings AppID must be 16 or less @ " + upd,
        "Settings ModID must be 32 or less chars @ " + upd,
    };
    // The order is part of the check: missing ids come first within each call, then the lengths of
    // section, key and value.
    EXPECT_EQ(FailedMessages(), expected);

    // Without a user id: no check, nothing queued.
    kernel::Asserter().ClearFailures();
    MFProxy none(1);
    // A user id made of blanks counts as not set.
    none.Let_strSettingsUserID("   ");
    // The section is too long on purpose: if the checks ran without a user id, the failure list
    // below would not be empty.
    EXPECT_EQ(none.AddSettingsRequest(k31, ""), 0);
    EXPECT_EQ(none.AddSettingsUpdate(k31, "", "", "", false), 0);
    EXPECT_TRUE(FailedMessages().isEmpty());
    // Lookups do check the user id, unlike requests and updates, which return quietly without one.
    none.lngSettingValue("S", "K");
    EXPECT_EQ(FailedMessages().first(), "Settings UserID must be set first @ " + val);
}

TEST_F(ProxyUnit, ClosingStopsRequestsLookupsAndRowsButNotUpdates)
{
    // The row has to arrive before the closing flag is set, since rows that come later are
    // dropped.
    Feed({Row("GENERAL", "K", " 5")});
    int hooks = 0;
    settings::Settings().DoneGettingSettings = [&] { ++hooks; };
    StatusLines status;
    util::Util().gbooClosing = true;
    // The answer is 0, neither the stored 5 nor the default 9: while closing, lookups ignore both
    // the rows and the caller's default.
    EXPECT_EQ(proxy_->lngSettingValue("GENERAL", "K", 9), 0);
    EXPECT_EQ(proxy_->lngSettingValue("GENERAL", "NONE", 9), 0);
    EXPECT_EQ(proxy_->strSettingValue("GENERAL", "NONE", "d"), "");
    EXPECT_EQ(proxy_->strSettingDesc("GENERAL", "K", "d"), "");
    EXPECT_EQ(proxy_->SettingsEntrySize(), 0);
    EXPECT_EQ(proxy_->AddSettingsRequest("GENERAL", ""), 0);
    // This row carries the last-row flag, yet the hook stays silent and the row is not kept, which
    // the size of 1 at the end confirms.
    Feed({Row("GENERAL", "X", "1")});
    EXPECT_EQ(hooks, 0);
    EXPECT_TRUE(status.lines.isEmpty());
    // Updates are still checked and handed on (here to no request object).
    kernel::Asserter().ClearFailures();
    // The key is one character too long, so exactly one recorded failure proves that the update
    // checks still run.
    proxy_->AddSettingsUpdate("GENERAL", QByteArray(31, 'K'), "1", "d", false);
    EXPECT_EQ(FailedMessages().size(), 1);
    // A proxy made while closing has no request object and no rows.
    MFProxy late(5);
    // The 5 passed in is not taken over, so an id of 0 marks a proxy that was made while closing.
    EXPECT_EQ(late.lngTVNInstanceID(), 0);
    util::Util().gbooClosing = false;
    // The rows were only hidden, not discarded: the size was 0 under the flag and is 1 again once
    // it is cleared.
    EXPECT_EQ(proxy_->SettingsEntrySize(), 1);
}

TEST_F(ProxyUnit, LostLinkRefusesUpdatesWithItsLineAndSendsNothing)
{
    StatusLines status;
    // The hook reports the link as lost, and the proxy asks it when an update is added.
    settings::Settings().booLostTVN = [] { return true; };
    EXPECT_EQ(proxy_->AddSettingsUpdate("GENERAL", "K", "1", "d", true), 0);
    proxy_->UpdateSettings();
    // A single line also shows that UpdateSettings stayed silent, although it writes its Start and
    // Done lines when the link is up.
    EXPECT_EQ(status.lines,
              QStringList{"AddSettingsUpdate  Unable to Save Setting ... Communications With RQM Lost"});
}

TEST_F(ProxyUnit, AnAnswerWithoutRowsKeepsNothingAndCountsZero)
{
    Feed({Row("GENERAL", "K", " 5")});
    StatusLines status;
    int hooks = 0;
    settings::Settings().DoneGettingSettings = [&] { ++hooks; };
    // A default entry with the last-row flag stands for an answer that found nothing. It must
    // still run the hook so that a waiting caller learns the answer is complete, but it is neither
    // stored nor counted.
    MFProxyTestAccess::Row(*proxy_, rqm::typSettingsEntry{}, true);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(proxy_->SettingsEntrySize(), 1);
    EXPECT_EQ(status.lines, QStringList{"Receive DoneGettingSettings - Last one - count: 0"});
}

// SetupMF ----------------------------------------------------------------------------

QStringList Keys(const kernel::ZRVCollection& c)
{
    // Writes every entry as key=text in the collection's own order, so comparing two lists checks
    // order as well as content. Each entry needs a key, because the key is read without a test.
    QStringList out;
    for (const auto& e : c)
        out << QString::fromLatin1(*e.key) + "=" + (e.IsText() ? QString::fromLatin1(e.Text()) : QStringLiteral("<obj>"));
    return out;
}

TEST_F(ProxyUnit, SetupMFBuildsTheSelectionInOrderUnderItsConditions)
{
    using settings::kNoValue;
    struct Case {
        const char* name;
        std::function<void(MFProxy&, kernel::ZRVCollection&)> call;
        QStringList expected;
    };
    const Case cases[] = {
        {"sort field only",
         [](MFProxy& p, kernel::ZRVCollection& c) { p.SetupMF("SYSCTL.D_USER", "D_USER1", c, QByteArray("UserID")); },
         {"SortFieldName1=UserID", "SortAlpha1=Yes", "SortASC1=Yes", "MFName=SYSCTL.D_USER", "SaveMFName=D_USER1"}},
        {"key field first",
         [](MFProxy& p, kernel::ZRVCollection& c) {
             // The key field is the last argument passed here but becomes the first entry, ahead
             // of the sort fields. The marker at levels 2 and 3 leaves out those levels together
             // with their flags.
             p.SetupMF("M", "S", c, QByteArray("F1"), "No", "No", kNoValue, "Yes", "Yes", kNoValue, "Yes", "Yes", "KEY");
         },
         {"KeyFieldName=KEY", "SortFieldName1=F1", "SortAlpha1=No", "SortASC1=No", "MFName=M", "SaveMFName=S"}},
        {"level 3 without level 2 dropped",
         [](MFProxy& p, kernel::ZRVCollection& c) {
             // Level 2 holds the marker, so F3 is ignored although it is a real name: a sort level
             // counts only if the one before it is present.
             p.SetupMF("M", "S", c, QByteArray("F1"), "Yes", "Yes", kNoValue, "Yes", "Yes", "F3");
         },
         {"SortFieldName1=F1", "SortAlpha1=Yes", "SortASC1=Yes", "MFName=M", "SaveMFName=S"}},
        {"three levels, flags defaulted",
         [](MFProxy& p, kernel::ZRVCollection& c) {
             p.SetupMF("M", "S", c, QByteArray("F1"), "Yes", "Yes", "F2", "Yes", "Yes", "F3", "X", "Y");
         },
         {"SortFieldName1=F1", "SortAlpha1=Yes", "SortASC1=Yes", "SortFieldName2=F2", "SortAlpha2=Yes", "SortASC2=Yes",
          "SortFieldName3=F3", "SortAlpha3=X", "SortASC3=Y", "MFName=M", "SaveMFName=S"}},
        {"blank suffix not added, leading blanks kept",
         [](MFProxy& p, kernel::ZRVCollection& c) {
             // The blank suffix gets its own collection, because adding the same keys to one
             // collection twice would fail.
             kernel::ZRVCollection other;
             p.SetupMF("M", "S", other, QByteArray("F1"), "Yes", "Yes", kNoValue, "Yes", "Yes", kNoValue, "Yes",
                       "Yes", kNoValue, "   ");
             EXPECT_FALSE(other.Exists("MFNameSuffix"));
             // The suffix is stored with the blanks on both sides, and it goes between MFName and
             // SaveMFName.
             p.SetupMF("M", "S", c, QByteArray("F1"), "Yes", "Yes", kNoValue, "Yes", "Yes", kNoValue, "Yes", "Yes",
                       kNoValue, "  01 ");
         },
         {"SortFieldName1=F1", "SortAlpha1=Yes", "SortASC1=Yes", "MFName=M", "MFNameSuffix=  01 ", "SaveMFName=S"}},
        {"lower-case marker is a field name",
         [](MFProxy& p, kernel::ZRVCollection& c) {
             // The marker is recognised only in its exact spelling, so the lower-case text is
             // taken as a real field name and brings its two flags with it.
             p.SetupMF("M", "S", c, QByteArray("F1"), "Yes", "Yes", "no value!");
         },
         {"SortFieldName1=F1", "SortAlpha1=Yes", "SortASC1=Yes", "SortFieldName2=no value!", "SortAlpha2=Yes",
          "SortASC2=Yes", "MFName=M", "SaveMFName=S"}},
        {"missing sort field",
         [](MFProxy& p, kernel::ZRVCollection& c) { p.SetupMF("M", "S", c); },
         {"SortFieldName1=NO VALUE!", "SortAlpha1=Yes", "SortASC1=Yes", "MFName=M", "SaveMFName=S"}},
    };
    for (const Case& c : cases) {
        // Failures pile up in the shared asserter, so they are cleared to let each case be judged
        // on its own messages.
        kernel::Asserter().ClearFailures();
        kernel::ZRVCollection selection;
        c.call(*proxy_, selection);
        EXPECT_EQ(Keys(selection), c.expected) << c.name;
        // The case is picked out by its name, so the text here must stay the same as in the table.
        // It is the only one that expects a failure, and its selection is built all the same, with
        // the marker as the field name.
        const bool missing = std::string(c.name) == "missing sort field";
        EXPECT_EQ(FailedMessages(),
                  missing ? QStringList{"Missing SortFieldName1 value @ " + Source("SetupMF")} : QStringList{})
            << c.name;
    }
}

TEST_F(ProxyUnit, SetupMFStopsAtAFailingAddWithOneLine)
{
    StatusLines status(6);
    kernel::ZRVCollection selection;
    selection.Add(QByteArray("taken"), "SortAlpha1");  // the third add fails
    proxy_->SetupMF("M", "S", selection, QByteArray("F1"));
    // What was added before the failure stays in the selection and nothing follows it:
    // SortFieldName1 is there, but SortASC1, MFName and SaveMFName are not.
    EXPECT_EQ(Keys(selection), (QStringList{"SortAlpha1=taken", "SortFieldName1=F1"}));
    EXPECT_EQ(status.lines, QStringList{"SetupMF - Problem setting extract paramaters"});
    // Below level 6 nothing is written.
    StatusLines quiet(5);
    kernel::ZRVCollection s2;
    proxy_->SetupMF("M", "S", s2, QByteArray("F1"));
    EXPECT_TRUE(quiet.lines.isEmpty());
}

TEST_F(ProxyUnit, MasterFileMembersDoNothingWhileClosing)
{
    util::Util().gbooClosing = true;
    kernel::ZRVCollection selection;
    proxy_->SetupMF("M", "S", selection, QByteArray("F"));
    EXPECT_EQ(selection.Count(), 0);
    EXPECT_EQ(proxy_->ADDMF("M", " "), 0);
    proxy_->GetRequestedMF();
    // While closing, the answer is a null pointer, whereas a call that fails in normal running
    // gives an empty collection. Callers have to allow for both.
    EXPECT_EQ(proxy_->ReturnMFAsCollection(selection), nullptr);
    EXPECT_EQ(proxy_->ReturnMFAsArray(selection), nullptr);
    EXPECT_EQ(proxy_->GetMF("M"), nullptr);
    EXPECT_EQ(proxy_->SetSelection("F", "V", 1, 2), settings::typMFSelection{});
}

TEST_F(ProxyUnit, AFailingReturnGivesAnEmptyAnswerNotTheSelection)
{
    StatusLines status(6);
    kernel::ZRVCollection selection;
    selection.Add(QByteArray("X"), "MFName");
    auto records = proxy_->ReturnMFAsCollection(selection);
    // The two return calls differ on failure: this one gives an empty collection that can be used
    // directly, while the array form gives null and has to be tested first.
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->Count(), 0);
    EXPECT_EQ(proxy_->ReturnMFAsArray(selection), nullptr);
    EXPECT_EQ(status.lines, (QStringList{"ReturnMFAsCollection - Problem setting extract paramaters",
                                         "ReturnMFAsArray - Problem setting extract paramaters"}));
}

// List controls ----------------------------------------------------------------------

TEST_F(ProxyUnit, ShiftArrayMovesByWholePlaces)
{
    struct Case {
        int32_t direction, times;
        QStringList expected;
    };
    // Direction 1 moves towards the end, 2 towards the start, 3 only empties the last place and 0
    // changes nothing. Two steps of direction 1 turn a, b, c into blank, a, b and then blank,
    // blank, a. The length stays at three, and four steps simply leave every place empty.
    const Case cases[] = {
        {1, 1, {"", "a", "b"}}, {2, 1, {"b", "c", ""}}, {3, 1, {"a", "b", ""}},
        {1, 2, {"", "", "a"}},  {0, 1, {"a", "b", "c"}}, {2, 4, {"", "", ""}},
    };
    for (const Case& c : cases) {
        QStringList a = {"a", "b", "c"};
        MFProxyTestAccess::Shift(*proxy_, a, c.direction, c.times);
        EXPECT_EQ(a, c.expected) << c.direction << "/" << c.times;
    }
}

std::shared_ptr<rqm::ArrayValue> Texts(std::initializer_list<const char*> items)
{
    // With no items this still gives a real array object of length zero, which the load test uses
    // as a case of its own.
    auto a = std::make_shared<rqm::ArrayValue>();
    for (const char* i : items)
        a->items.emplace_back(QByteArray(i));
    return a;
}

TEST_F(ProxyUnit, LoadCtlFromMFPutsTheHeadEntryBeforeItemsAndTags)
{
    kernel::ZRVCollection data;
    // Items and tags travel as two parallel arrays under these fixed keys, so A belongs to tag 1
    // and B to tag 2.
    data.Add(kernel::ObjectPtr(Texts({"A", "B"})), "ITEM_DATA");
    data.Add(kernel::ObjectPtr(Texts({"1", "2"})), "TAG_DATA");
    struct Case {
        int32_t flags;
        QStringList items, tags;
    };
    // Flags 1, 3 and 4 put *None, *All or a single blank in front, in the items and the tags alike
    // so that both stay in step. Flags 0 and 2 add no head entry.
    const Case cases[] = {
        {1, {"*None", "A", "B"}, {"*None", "1", "2"}}, {3, {"*All", "A", "B"}, {"*All", "1", "2"}},
        {4, {" ", "A", "B"}, {" ", "1", "2"}},         {0, {"A", "B"}, {"1", "2"}},
        {2, {"A", "B"}, {"1", "2"}},
    };
    for (const Case& c : cases) {
        controls::ZRVListBox list;
        // The same data serves all five cases, so the load must leave the source arrays alone; a
        // head entry written into them would show up again in the next case.
        proxy_->LoadCtlFromMF("users", &list, &data, c.flags);
        EXPECT_EQ(list.ListAsArray(), c.items) << c.flags;
        QStringList tags;
        // List rows are numbered from 1, so the loop runs up to and including the count.
        for (int i = 1; i <= list.ListCount(); ++i)
            tags << list.ListItemTag(i);
        EXPECT_EQ(tags, c.tags) << c.flags;
    }
}

// The list load's flags and the shift's direction are enumerations: they trace as their types.
TEST_F(ProxyUnit, TheListLoadTracesItsEnumerationsAsTheirTypes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    kernel::ZRVCollection data;
    data.Add(kernel::ObjectPtr(Texts({"A"})), "ITEM_DATA");
    data.Add(kernel::ObjectPtr(Texts({"1"})), "TAG_DATA");
    controls::ZRVListBox list;
    // Flag 1 asks for a head entry, which is what brings ShiftArray into the trace: a place has to
    // be freed at the front.
    proxy_->LoadCtlFromMF("users", &list, &data, 1);
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("MFProxy : Sub LoadCtlFromMF : (pstrListName=users, ctl=<Control>, pcolData=<ZRVCollection>, "
                        "flags=<enumListLoadFlags>)"),
         QStringLiteral("MFProxy : Sub ShiftArray : (strArray()=<Array>, direction=<enumShiftArrayFlags>, lngSlots=1)")});
    errortrap::ResetForTesting();
}

TEST_F(ProxyUnit, LoadCtlFromMFReportsWhatItCannotLoad)
{
    StatusLines status(6);
    controls::ZRVListBox list;
    // The list starts with a known entry, so a load that clears it before noticing bad data would
    // be caught at the end.
    list.LoadList({"kept"});
    kernel::ZRVCollection empty;
    proxy_->LoadCtlFromMF("users", &list, &empty, 1);
    // A null collection is reported with the same line as an empty one.
    proxy_->LoadCtlFromMF("users", &list, nullptr, 1);
    kernel::ZRVCollection itemsOnly;
    itemsOnly.Add(kernel::ObjectPtr(Texts({"A"})), "ITEM_DATA");
    // Items without tags are refused as a whole and not loaded with blank tags.
    proxy_->LoadCtlFromMF("users", &list, &itemsOnly, 1);
    kernel::ZRVCollection notArrays;
    // Both keys are present, but they hold plain text where array objects are expected, so the
    // load fails with the general line.
    notArrays.Add(QByteArray("A"), "ITEM_DATA");
    notArrays.Add(QByteArray("1"), "TAG_DATA");
    proxy_->LoadCtlFromMF("users", &list, &notArrays, 0);
    kernel::ZRVCollection emptyArrays;
    emptyArrays.Add(kernel::ObjectPtr(Texts({})), "ITEM_DATA");
    emptyArrays.Add(kernel::ObjectPtr(Texts({})), "TAG_DATA");
    // Arrays of length zero fail as well, even with flag 3: the list does not end up holding just
    // *All.
    proxy_->LoadCtlFromMF("users", &list, &emptyArrays, 3);
    EXPECT_EQ(list.ListAsArray(), QStringList{"kept"});
    EXPECT_EQ(status.lines, (QStringList{"Collection was empty for users in LoadCtlFromMF",
                                         "Collection was empty for users in LoadCtlFromMF",
                                         "Tags or items for users in LoadCtlFromMF", "LoadCtlFromMF - Problems",
                                         "LoadCtlFromMF - Problems"}));
}

TEST_F(ProxyUnit, SelectionAndListDisplayRecordsTakeTheirDefaults)
{
    // Left out, the format is empty and the comparison flag is true, meaning equal to the value.
    EXPECT_EQ(proxy_->SetSelection("F", "V", 2, 3), (settings::typMFSelection{"F", "V", 2, 3, "", true}));
    EXPECT_EQ(proxy_->SetSelection("F", "V", 2, 3, "fmt", false), (settings::typMFSelection{"F", "V", 2, 3, "fmt", false}));
    const settings::typMFListDisplay d = proxy_->SetListDisplay("F1", 1, 10);
    EXPECT_EQ(d.Field[0], (settings::typMFDisplayField{"F1", 1, 10, "", ""}));
    // Fields that were not passed must equal a default record, so a reader can tell unused places
    // from filled ones.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(d.Field[i], settings::typMFDisplayField{});
    const settings::typMFListDisplay full =
        proxy_->SetListDisplay("a", 1, 2, "d1", "f1", "b", 3, 4, "d2", "f2", "c", 5, 6, "d3", "f3", "e", 7, 8, "d4", "f4");
    // The arguments are numbered from 1 but the fields from 0, so the fourth group lands in
    // Field[3]. Every argument has its own value, which would expose a mix-up between groups.
    EXPECT_EQ(full.Field[3], (settings::typMFDisplayField{"e", 7, 8, "d4", "f4"}));
}

}  // namespace
