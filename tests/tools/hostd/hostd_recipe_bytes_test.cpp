// The recipe lines are the demo's data: any change to the generator that moves a byte
// would change every demo district and every test that reads one. The digests below
// were taken from the first generator, those of the first lines again once page headings
// right-aligned their numbers in a fixed field, and all of them again once a page held 55
// lines (so that it prints on the district's default pages).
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
        {ReportType::Payroll, HostKind::Mpe, 1, "ccf50a1970f4fd3e", "f871961ffaf28ad9"},
        {ReportType::Checks, HostKind::Nebu, 2, "3839e6f9038814c5", "09aaddecc137f2df"},
        {ReportType::Budget, HostKind::Mpe, 3, "b326b470e10fc2d4", "d4a9fd29fe27a6c3"},
        {ReportType::Attendance, HostKind::Nebu, 4, "5f90b00ef02f6be5", "12f506ba0d98b451"},
        {ReportType::ReportCards, HostKind::Mpe, 5, "f507b0893f2c2802", "33f203a2395e449b"},
        {ReportType::BusRoster, HostKind::Nebu, 6, "85732831db0911bb", "a8310ce38d0f5956"},
        {ReportType::JobListing, HostKind::Mpe, 0xFFFFFFFFFFFFFFFFULL, "62f3c78d3eec8d55", "25d1b5e527c1a3ea"},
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
