// Printer profile keys, the parameter record and the requests of command 13, as tables.
#include "printing/PrintProfiles.h"

#include "hostlink/HostRequest.h"
#include "printing/PrintState.h"
#include "platform/socket/SocketMgr.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using sockets::Field;

// Spells out padding in the expected values, so that a row's widths can be added up by eye:
// "JSMITH" and 24 blanks make one 30-byte half of a key, "ABCDE" and 25 blanks the other.
QByteArray Blanks(int n) { return QByteArray(n, ' '); }

TEST(ProfileKey, OwnerThenNameEachPaddedAndCutToThirty)
{
    struct Case {
        const char* what;
        QString entry;
        QString user;
        QByteArray key;
    };
    // Exactly 30 letters long, so in the two rows that append "XYZ" the X is the first byte past
    // the cut. A limit one too wide would let it into the key.
    const QByteArray user30 = QByteArray("ABCDEFGHIJ").repeated(3);
    const Case cases[] = {
        {"private", "P:ABCDE", "JSMITH", "JSMITH" + Blanks(24) + "ABCDE" + Blanks(25)},
        {"global", "G:ABCDE", "JSMITH", "$GLOBAL$" + Blanks(22) + "ABCDE" + Blanks(25)},
        {"padded as the host lists it", "P:ABCDE" + QString(25, ' '), "JSMITH", "JSMITH" + Blanks(24) + "ABCDE" + Blanks(25)},
        {"global padded", "G:ABCDE" + QString(25, ' '), "JSMITH", "$GLOBAL$" + Blanks(22) + "ABCDE" + Blanks(25)},
        {"name cut after 30", "P:" + QString(user30) + "XYZ", "JSMITH", "JSMITH" + Blanks(24) + user30},
        {"owner cut after 30", "P:A", QString(user30) + "XYZ", user30 + "A" + Blanks(29)},
        {"user name with trailing blanks", "P:A", "JSMITH   ", "JSMITH" + Blanks(24) + "A" + Blanks(29)},
        {"lower-case letter is no global entry", "g:A", "JSMITH", "JSMITH" + Blanks(24) + "A" + Blanks(29)},
        {"name keeps its case and inner blanks", "P:My Laser 2", "u", "u" + Blanks(29) + "My Laser 2" + Blanks(20)},
    };
    for (const Case& c : cases) {
        // The two-character prefix decides the owner half and is then dropped: "G:" puts $GLOBAL$
        // there instead of the user, while "P:" and even "g:" keep the user's name.
        const QByteArray key = printing::ProfileKey(c.entry, c.user);
        EXPECT_EQ(key.size(), 60) << c.what;
        EXPECT_EQ(key, c.key) << c.what;
    }
}

TEST(ProfileKey, AnEntryMadeInTheDialogNamesTheSameProfileAsTheHostsPaddedOne)
{
    for (const QString& prefix : {QStringLiteral("P:"), QStringLiteral("G:")})
        EXPECT_EQ(printing::ProfileKey(prefix + "Laser", "pat"),
                  printing::ProfileKey(prefix + QStringLiteral("Laser").leftJustified(30, ' '), "pat"));
    // Only the padding is levelled out. Letter case still counts, so Laser and LASER are two
    // profiles with two keys.
    EXPECT_NE(printing::ProfileKey("P:Laser", "pat"), printing::ProfileKey("P:LASER", "pat"));
}

TEST(ProfileParmRecord, KeyNameAndValueAtTheirPlaces)
{
    const QByteArray key = printing::ProfileKey("P:ABCDE", "JSMITH");
    const QByteArray record = printing::ProfileParmRecord(key, "FontSize", "10");
    // Asserted rather than expected, because the slices below mean nothing if the record is not 60
    // + 30 + 60 = 150 bytes wide.
    ASSERT_EQ(record.size(), printing::kProfileParmRecordWidth);
    EXPECT_EQ(record.left(60), key);
    EXPECT_EQ(record.mid(60, 30), "FontSize" + Blanks(22));
    EXPECT_EQ(record.mid(90), "10" + Blanks(58));
    // Longer fields are cut, never shifted into the next.
    const QByteArray wide = printing::ProfileParmRecord(QByteArray(70, 'k'), QByteArray(40, 'n'), QByteArray(65, 'v'));
    // The inputs of 70, 40 and 65 bytes lose 10, 10 and 5. Were one not cut, the field after it
    // would begin late and this comparison would fail.
    EXPECT_EQ(wide, QByteArray(60, 'k') + QByteArray(30, 'n') + QByteArray(60, 'v'));
}

TEST(ProfileRequests, EachSetsItsFieldsInOrderAndNothingElse)
{
    using Fields = std::vector<std::pair<Field, QByteArray>>;
    // The order matters here: the lists are compared as vectors of pairs, so the same fields in
    // another sequence count as a failure.
    const Fields common = {{Field::Task_App, "VOSK"}, {Field::Task_Module, "TOLQA"}, {Field::Task_Task, "GENERAL"},
                           {Field::cmd, "13"}};
    // Builds an expected list on a copy of the common fields: option, status and Encrypt come
    // next, then the request's own fields. Since vector equality also compares length, a field too
    // many is caught as well as one missing or moved.
    auto with = [&](const QByteArray& option, const QByteArray& status, const Fields& more) {
        Fields f = common;
        f.push_back({Field::OptionIn, option});
        f.push_back({Field::status, status});
        f.push_back({Field::Encrypt, "N"});
        f.insert(f.end(), more.begin(), more.end());
        return f;
    };
    const QByteArray key = printing::ProfileKey("G:CHECKS", "x");
    const QByteArray record = printing::ProfileParmRecord(key, "Copies", "2");
    struct Case {
        const char* what;
        hostlink::HostRequest request;
        Fields fields;
    };
    // A save is a series under option 03, told apart by status: 01 begins it and says P or G, 02
    // carries one parameter record, 03 ends it. Fetch is 02 with 00, delete 04 with 01.
    const Case cases[] = {
        {"fetch", printing::ProfileFetchRequest(key), with("02", "00", {{Field::Message, key}})},
        {"save begin private", printing::ProfileSaveBeginRequest(false), with("03", "01", {{Field::Message, "P"}})},
        {"save begin global", printing::ProfileSaveBeginRequest(true), with("03", "01", {{Field::Message, "G"}})},
        {"save one parameter", printing::ProfileSaveParmRequest(record),
         with("03", "02", {{Field::RecordCount, "0001"}, {Field::Message, record}})},
        {"save end", printing::ProfileSaveEndRequest(), with("03", "03", {{Field::Message, "Init"}})},
        {"delete", printing::ProfileDeleteRequest(key), with("04", "01", {{Field::Message, key}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.request.Fields(), c.fields) << c.what;
}

}  // namespace

namespace {

using printing::Print;

// Gives an entry the host's width of 32, which is the two-character prefix and a name padded to
// 30.
QByteArray Host(const char* entry) { return QByteArray(entry).leftJustified(32, ' '); }

// The store's entries, trimmed.
QList<QByteArray> Store()
{
    QList<QByteArray> entries;
    // Starts at 1 because element 0 holds no profile; HostLists puts an empty element first in the
    // host's list in the same way. With fewer than two elements the result is simply empty.
    for (size_t i = 1; i < Print().gProfileNames.size(); ++i)
        entries << Print().gProfileNames[i].trimmed();
    return entries;
}

void HostLists(const QList<QByteArray>& entries)
{
    // Replaces the whole list, so entries of an earlier call do not linger, and keeps index 0
    // empty so that profiles count from 1.
    Print().listedProfiles = {QByteArray()};
    for (const QByteArray& e : entries)
        Print().listedProfiles.push_back(Host(e.constData()));
    printing::ProfileListCame();
}

uint64_t Sent(const char* entry, bool save)
{
    // The number has to be drawn before the command is booked under it. Callers keep the returned
    // number, since an answer is matched to its command by that number alone; save = false books a
    // delete.
    const uint64_t n = printing::NextProfileCommand();
    printing::ProfileCommandSent(n, QString::fromLatin1(entry), save);
    return n;
}

// Each profile is listed where the host's sorted list would put it (upper-cased, every "G"
// before every "P"), whether the host's list had it, a save adds it, or a refused delete
// lists it again; the dialog's new entry stands last until its save goes.
TEST(ProfileBook, EachProfileStandsWhereTheHostsListPutsIt)
{
    struct Case {
        const char* what;
        std::function<void()> steps;
        QList<QByteArray> store;
    };
    // A command shows in the store as soon as it is sent, as if it had been accepted. A refusal
    // takes that effect back: BETA returns after a refused delete, and Charlie goes after a
    // refused save.
    const Case cases[] = {
        {"a delete awaited", [] { Sent("P:BETA", false); }, {"G:ALL", "P:DELTA"}},
        {"a delete refused", [] { printing::ProfileCommandAnswered(Sent("P:BETA", false), false); },
         {"G:ALL", "P:BETA", "P:DELTA"}},
        {"a delete accepted", [] { printing::ProfileCommandAnswered(Sent("P:BETA", false), true); }, {"G:ALL", "P:DELTA"}},
        {"a new profile's save awaited", [] { Sent("P:Charlie", true); }, {"G:ALL", "P:BETA", "P:Charlie", "P:DELTA"}},
        {"a new profile's save refused", [] { printing::ProfileCommandAnswered(Sent("P:Charlie", true), false); },
         {"G:ALL", "P:BETA", "P:DELTA"}},
        {"a global saved", [] { Sent("G:ZULU", true); }, {"G:ALL", "G:ZULU", "P:BETA", "P:DELTA"}},
        {"deleted, then saved again", [] {
             printing::ProfileCommandAnswered(Sent("P:BETA", false), true);
             Sent("P:BETA", true);
         }, {"G:ALL", "P:BETA", "P:DELTA"}},
        {"the dialog's new entry, not sent", [] {
             // Pushed by hand and marked as unsaved, the entry keeps the last place when the store
             // is worked out again, although AARDVARK would sort before BETA.
             Print().gProfileNames.push_back("P:AARDVARK");
             Print().unsavedProfile = "P:AARDVARK";
             printing::WorkOutProfileStore();
         }, {"G:ALL", "P:BETA", "P:DELTA", "P:AARDVARK"}},
        {"the dialog's new entry, sent", [] {
             Print().unsavedProfile = "P:AARDVARK";
             Sent("P:AARDVARK", true);
         }, {"G:ALL", "P:AARDVARK", "P:BETA", "P:DELTA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The print state is shared by the whole program, so without this reset the commands
        // booked by one row would still act on the next row's list.
        printing::ResetPrintStateForTesting();
        HostLists({"G:ALL", "P:BETA", "P:DELTA"});
        c.steps();
        EXPECT_EQ(Store(), c.store);
    }
}

// What the host carried out folds into its list: a profile's commands up to the last one it
// accepted leave the book, whatever became of those before it, so a long day of saves and
// deletes keeps nothing but what may still change.
TEST(ProfileBook, WhatTheHostCarriedOutLeavesTheBook)
{
    printing::ResetPrintStateForTesting();
    HostLists({"P:P00", "P:P01"});
    const auto name = [](int i) { return "P:P" + QByteArray::number(i).rightJustified(2, '0'); };
    // Ten thousand saves and deletes over twenty profiles, each answered.
    for (int i = 0; i < 10000; ++i) {
        // The remainder picks one of twenty profiles, and the round i / 20 picks the command: even
        // rounds save, odd rounds delete. Rounds run from 0 to 499, so the last one deletes all
        // twenty and the store ends empty.
        const QByteArray entry = name(i % 20);
        printing::ProfileCommandAnswered(Sent(entry.constData(), (i / 20) % 2 == 0), true);
    }
    EXPECT_EQ(printing::ProfileCommandsKept(), 0u);
    EXPECT_EQ(Store().size(), 0) << "the last round deleted every one";

    // One left unanswered, then one accepted after it: both leave; a late acceptance of the
    // first changes nothing, the later one decides.
    const uint64_t dropped = Sent("P:P03", true);
    printing::ProfileCommandAnswered(dropped, false);
    printing::ProfileCommandAnswered(Sent("P:P03", false), true);
    EXPECT_EQ(printing::ProfileCommandsKept(), 0u);
    printing::ProfileCommandAnswered(dropped, true);
    EXPECT_EQ(Store(), QList<QByteArray>{});

    // What may still change stays: an awaited save, and one refused after it.
    printing::ProfileCommandAnswered(Sent("P:P04", true), true);
    const uint64_t awaited = Sent("P:P04", false);
    printing::ProfileCommandAnswered(Sent("P:P04", true), false);
    // Of the three commands the first save was accepted and has left the book. The delete still
    // awaits its answer, and the save refused after it stays because no accepted command follows
    // it.
    EXPECT_EQ(printing::ProfileCommandsKept(), 2u);
    EXPECT_EQ(Store(), QList<QByteArray>{}) << "the awaited delete shows as sent";
    // Now both later commands are refused, so the save accepted before them is what counts and the
    // profile shows again.
    printing::ProfileCommandAnswered(awaited, false);
    EXPECT_EQ(Store(), QList<QByteArray>{"P:P04"});

    // A whole list asked after them settles them all.
    Print().commandsBeforeList = Print().profileCommandsSent;
    // P:P09 was named by no command above, so finding it in the store proves that the entries come
    // from this list and not from the book.
    Print().listedProfiles = {QByteArray(), Host("P:P04"), Host("P:P09")};
    printing::ProfileListCame(true);
    EXPECT_EQ(printing::ProfileCommandsKept(), 0u);
    EXPECT_EQ(Store(), (QList<QByteArray>{"P:P04", "P:P09"}));
}

}  // namespace
