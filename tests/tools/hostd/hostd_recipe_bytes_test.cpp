// The recipe lines are the demo's data: any change to the generator that moves a byte
// would change every demo district and every test that reads one. The digests below
// were taken from the first generator, those of the first lines again once page headings
// right-aligned their numbers in a fixed field.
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
        {ReportType::Payroll, HostKind::Mpe, 1, "a1fcab1c5b498100", "c1f83c6625dd3339"},
        {ReportType::Checks, HostKind::Nebu, 2, "4090777603ee0580", "74eb10bb89f426d0"},
        {ReportType::Budget, HostKind::Mpe, 3, "5f3acab14af42a47", "2547d98e4d9ff596"},
        {ReportType::Attendance, HostKind::Nebu, 4, "2519f7ad3f52b674", "7d2ea805cab77553"},
        {ReportType::ReportCards, HostKind::Mpe, 5, "c359a02738237721", "4a5a01ba301c87d0"},
        {ReportType::BusRoster, HostKind::Nebu, 6, "6479405deb0e305a", "9d18b2ea2d4bd6a2"},
        {ReportType::JobListing, HostKind::Mpe, 0xFFFFFFFFFFFFFFFFULL, "b70310f48617537d", "294f31d2bb992840"},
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
