// Printer profile keys, the parameter record and the requests of command 13, as tables.
#include "printing/PrintProfiles.h"

#include "hostlink/HostRequest.h"
#include "platform/socket/SocketMgr.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using sockets::Field;

QByteArray Blanks(int n) { return QByteArray(n, ' '); }

TEST(ProfileKey, OwnerThenNameEachPaddedAndCutToThirty)
{
    struct Case {
        const char* what;
        QString entry;
        QString user;
        QByteArray key;
    };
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
    EXPECT_NE(printing::ProfileKey("P:Laser", "pat"), printing::ProfileKey("P:LASER", "pat"));
}

TEST(ProfileParmRecord, KeyNameAndValueAtTheirPlaces)
{
    const QByteArray key = printing::ProfileKey("P:ABCDE", "JSMITH");
    const QByteArray record = printing::ProfileParmRecord(key, "FontSize", "10");
    ASSERT_EQ(record.size(), printing::kProfileParmRecordWidth);
    EXPECT_EQ(record.left(60), key);
    EXPECT_EQ(record.mid(60, 30), "FontSize" + Blanks(22));
    EXPECT_EQ(record.mid(90), "10" + Blanks(58));
    // Longer fields are cut, never shifted into the next.
    const QByteArray wide = printing::ProfileParmRecord(QByteArray(70, 'k'), QByteArray(40, 'n'), QByteArray(65, 'v'));
    EXPECT_EQ(wide, QByteArray(60, 'k') + QByteArray(30, 'n') + QByteArray(60, 'v'));
}

TEST(ProfileRequests, EachSetsItsFieldsInOrderAndNothingElse)
{
    using Fields = std::vector<std::pair<Field, QByteArray>>;
    const Fields common = {{Field::Task_App, "VOSK"}, {Field::Task_Module, "TOLQA"}, {Field::Task_Task, "GENERAL"},
                           {Field::cmd, "13"}};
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
