// The recipe lines are the demo's data: any change to the generator that moves a byte
// would change every demo district and every test that reads one. The digests below
// were taken from the first generator.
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
        {ReportType::Payroll, HostKind::Mpe, 1, "e22195d02b26e63f", "c1f83c6625dd3339"},
        {ReportType::Checks, HostKind::Nebu, 2, "1d3ce9661f467114", "74eb10bb89f426d0"},
        {ReportType::Budget, HostKind::Mpe, 3, "29fd4611b8723b62", "2547d98e4d9ff596"},
        {ReportType::Attendance, HostKind::Nebu, 4, "ee984cadc0f8241e", "7d2ea805cab77553"},
        {ReportType::ReportCards, HostKind::Mpe, 5, "b3c818f07685bfe6", "4a5a01ba301c87d0"},
        {ReportType::BusRoster, HostKind::Nebu, 6, "b76f079915f92f6d", "9d18b2ea2d4bd6a2"},
        {ReportType::JobListing, HostKind::Mpe, 0xFFFFFFFFFFFFFFFFULL, "9113d8d0d726feea", "294f31d2bb992840"},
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
