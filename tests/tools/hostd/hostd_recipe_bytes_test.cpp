// The recipe lines are the demo's data: any change to the generator that moves a byte
// would change every demo district and every test that reads one. The digests below
// were taken from the first generator, those of the first lines again once page headings
// right-aligned their numbers in a fixed field, all of them again once a page held 55
// lines (so that it prints on the district's default pages), and again once the last rows
// of a page lost their blank line (so that the first page fits with the line that opens a
// drawn print).
#include "hostd/Content.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <string>

namespace {

// Each line with its length first, so a byte moved across a line boundary shows.
std::string Digest(const hostd::Content& content, qint64 from, qint64 count) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 i = from; i < from + count; ++i) {
        const QByteArray line = content.Line(i);
        const char length[2] = {char(line.size() >> 8), char(line.size() & 0xFF)};
        hash.addData(QByteArrayView(length, 2));
        hash.addData(line);
    }
    return hash.result().toHex().left(16).toStdString();
}

TEST(HostdRecipeBytes, EveryTypeKeepsItsBytes) {
    struct Case {
        hostd::ReportType type;
        hostd::HostKind kind;
        uint64_t seed;
        const char* first;  // lines 0..2999
        const char* late;   // lines 999000..999999
    };
    using hostd::HostKind;
    using hostd::ReportType;
    const Case cases[] = {
        {ReportType::Payroll, HostKind::Mpe, 1, "65d6f818a63c0d66", "9f55d57d3c28f9e0"},
        {ReportType::Checks, HostKind::Nebu, 2, "8cb690514b79be0d", "d3f06cc73b4eb238"},
        {ReportType::Budget, HostKind::Mpe, 3, "4e1947facf81dcb5", "c10667732007ab55"},
        {ReportType::Attendance, HostKind::Nebu, 4, "29a70c0d74babc27", "1be450247a30370e"},
        {ReportType::ReportCards, HostKind::Mpe, 5, "400bd44ce59dfc21", "52e3be68a4874ac6"},
        {ReportType::BusRoster, HostKind::Nebu, 6, "5e5764a91af6f114", "96fcadf6adcc690c"},
        {ReportType::JobListing, HostKind::Mpe, 0xFFFFFFFFFFFFFFFFULL, "768a67cd462d72ea", "e015fcad3703a371"},
    };
    for (const Case& c : cases) {
        const hostd::RecipeContent content(
            hostd::Recipe{c.type, c.kind, 1000000, c.seed, "DISTRICT 01  " + hostd::ReportTypeText(c.type).toUpper()});
        SCOPED_TRACE(hostd::ReportTypeText(c.type).constData());
        EXPECT_EQ(Digest(content, 0, 3000), c.first);
        EXPECT_EQ(Digest(content, 999000, 1000), c.late);
        EXPECT_TRUE(content.Line(1000000).isEmpty());
        EXPECT_TRUE(content.Line(-1).isEmpty());
    }
}

}  // namespace
