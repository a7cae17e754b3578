// Fault drills of the output runs and of the connection: the host misbehaves while the files
// of a PDF run are fetched (nothing is lost, the user is told, and the text-to-PDF window
// opens only on files that arrived whole), or it greets with another version or refuses
// the session when the program connects (the program ends the orderly way).

#include "HostDrills.h"

using apptest::Road;

namespace {

class OutputFaultDrills : public apptest::HostDrillTest {};

TEST_F(OutputFaultDrills, APdfRunConvertsOnlyWholeFiles)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"delay", "300", Road::PdfRun, false, false, false},
        {"status", "04", Road::PdfRun},
        {"status", "04", Road::PdfRun, false, false, true, 2},
        {"count_above", "3", Road::PdfRun},
        {"stop_after", "5", Road::PdfRun, false, true},
        {"no_reply", "", Road::PdfRun, false, true},
        {"no_reply", "", Road::PdfRun, false, true, true, 2},
        {"odd_width", "40", Road::PdfRun, false, false, false},
        {"drop_block", "1", Road::PdfRun},
        {"announce_width", "7", Road::PdfRun},
        {"close", "", Road::PdfRun, true},
    });
}

// The host's greeting names a version the program cannot work with, or the host refuses the
// session: the start ends by the program's close. One start each: a closed run's late
// settings answer must not reach the next start of this process.
class ConnectFaultDrills : public apptest::HostDrillTest {
protected:
    // The user is told in a box; `once`, when given, is told in exactly one box (the host's
    // own text of a refusal).
    void EndsAtConnect(const QByteArray& faults, const QString& once = {})
    {
        if (!testsupport::HostdProcess::Available())
            GTEST_SKIP() << "no hostd in the program folder";
        testsupport::HostdProcess::Options options;
        options.faults = faults;
        ASSERT_TRUE(DemoRunTest::StartDistrict(options)) << district_->Error().toStdString();
        {
            rt::ScopedTestClock clock;
            RunMainNotEnding([&] {
                EXPECT_TRUE(apptest::PumpUntil([] { return EndsOfRun() > 0; }, apptest::kChainMs))
                    << district_->Codes().join(' ').toStdString();
            });
        }
        district_->Host().WaitForLog([&](const auto&) { return district_->ShutdownRequests() > 0; }, 5000);
        testsupport::AfterDrill after;
        after.told = told_;
        after.mustTell = true;
        after.alive = false;
        after.closeDowns = EndsOfRun();
        after.linkUp = true;
        after.shutdownRequests = district_->ShutdownRequests();
        testsupport::ExpectNothingLost(after, QString::fromLatin1(faults));
        if (!once.isEmpty()) {
            EXPECT_EQ(told_.size(), 1) << told_.join('\n').toStdString();
            EXPECT_EQ(told_.filter(once).size(), 1) << told_.join('\n').toStdString();
        }
    }
};

TEST_F(ConnectFaultDrills, AHostOfAnotherVersionEndsTheStart)
{
    EndsAtConnect(R"([{"cmd": "hello", "act": "version", "value": "9999"}])");
}

TEST_F(ConnectFaultDrills, AHostThatRefusesTheSessionEndsTheStart)
{
    EndsAtConnect(R"([{"cmd": "01", "act": "refuse"}])", QStringLiteral("(Session refused by host.)"));
}

// A host slow to greet is waited for as the program waits for it: the drill's test clock
// does not run the start's wait for the host's ready down while the host is still to come.
TEST_F(ConnectFaultDrills, AHostThatGreetsLateAndRefusesTheSessionEndsTheStart)
{
    EndsAtConnect(R"([{"cmd": "hello", "act": "delay", "value": "1500"}, {"cmd": "01", "act": "refuse"}])",
                  QStringLiteral("(Session refused by host.)"));
}

}  // namespace
