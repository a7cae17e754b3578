// The shared test fixture starts the daemon as other suites will: a demo district or an
// empty folder, the port file, a graceful stop.
#include "HostdHarness.h"
#include "HostdProcess.h"

#include <gtest/gtest.h>

using namespace hostdtest;

namespace {

TEST(HostdFixture, DemoDistrictAndEmptyFolderBothServe) {
    for (bool demo : {true, false}) {
        testsupport::HostdProcess::Options o;
        o.makeDemo = demo;
        testsupport::HostdProcess h(o);
        ASSERT_TRUE(h.Started()) << qPrintable(h.Error());
        Client c;
        ASSERT_TRUE(c.Connect(h.Port()));
        ASSERT_TRUE(c.Handshake());
        EXPECT_EQ(c.hello->hostKind, demo ? "NEBU" : "MPE");
        c.Send(Fields("11", "00", "00"), " ");
        const auto rs = c.Until({"11/00/03"});
        ASSERT_FALSE(rs.empty());
        EXPECT_EQ(rs.back().Code(), "11/00/03");
        EXPECT_EQ(rs.size(), demo ? 3u : 2u);  // no data reply without printers
        EXPECT_TRUE(h.Stop()) << "a client still connected; ends by itself with status 0";
    }
}

}  // namespace
