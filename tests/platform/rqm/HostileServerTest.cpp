// A settings server that misbehaves on purpose, in seeded rounds: each call is answered well,
// with an error, late, after a stray frame, with garbage, a cut, an oversized length, a
// mutated frame, or not at all. The client never crashes or hangs, a call returns only what a
// well-formed answer to it carried, and once the link is broken every call fails.

#include "AnswerWait.h"
#include "FakeServer.h"

#include "platform/rqm/RQMMessage.h"
#include "platform/rqm/WireNames.h"
#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace rqm;
using namespace rqmtest;
using rqm::wire::Frame;

enum class Act {
    Answer,            // the reply
    StrayFirst,        // a reply of another sequence and an event, then the reply
    Error,             // an error frame with a number
    Garbage,           // bytes that are no frame, then a close
    Cut,               // the reply's first half, then a close
    Oversized,         // a length over the wire's cap
    Close,             // the link closes
    Silent,            // no answer at all
    MutatedHead,       // the reply with one byte of its head changed
};
constexpr int kActs = 9;

constexpr int32_t kErrorNumber = 1234;
// The wait for the call the server leaves unanswered, and for every other call.
constexpr int kSilentWaitMs = 300;
constexpr int kAnswerWaitMs = 20000;
const QByteArray kMember = "Message.Get.strUserName";

std::vector<Step> Perform(Act act, const Frame& call, std::mt19937& random)
{
    const Step reply = Reply(call, {wire::Bytes("value of " + call.member)});
    switch (act) {
    case Act::Answer:
        return {reply};
    case Act::StrayFirst: {
        Frame stray = call;
        stray.kind = wire::Kind::Reply;
        stray.sequence = call.sequence + 1000;
        stray.values = {wire::Bytes("not yours")};
        return {Step{Bytes(stray)}, Event(names::kMessageFromRQM, {wire::Bytes("x")}), reply};
    }
    case Act::Error:
        return {ErrorReply(call, kErrorNumber, "refused on purpose")};
    case Act::Garbage: {
        QByteArray junk(int(1 + random() % 64), '\0');
        for (char& c : junk)
            c = char(random());
        return {Step{junk}, Close()};
    }
    case Act::Cut:
        return {Step{reply.bytes.left(reply.bytes.size() / 2)}, Close()};
    case Act::Oversized: {
        QByteArray big = reply.bytes;
        qToBigEndian<quint32>(quint32(wire::kMaxFrameBytes + 1), big.data());
        return {Step{big}};
    }
    case Act::Close:
        return {Close()};
    case Act::Silent:
        return {};
    case Act::MutatedHead: {
        // Length, kind, sequence, object and the member's length and first bytes.
        QByteArray bytes = reply.bytes;
        const qsizetype at = qsizetype(random() % 20);
        bytes[at] = char(bytes[at] ^ char(1 + random() % 255));
        return {Step{bytes}, Close()};
    }
    }
    return {};
}

TEST(HostileSettingsServer, CallsReturnOnlyWhatAWellFormedAnswerCarried)
{
    for (uint32_t round = 1; round <= 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::mt19937 plan(round);
        std::vector<Act> acts;
        for (int i = 0; i < 6; ++i)
            acts.push_back(Act(plan() % kActs));
        std::mutex mutex;
        size_t next = 0;
        std::mt19937 server(round * 7919u);
        FakeServer fake([&](const Frame& call) {
            std::lock_guard lock(mutex);
            const Act act = next < acts.size() ? acts[next] : Act::Answer;
            ++next;
            return Perform(act, call, server);
        });
        fake.Use();

        RQMMessage message;
        bool broken = false;
        for (size_t i = 0; i < acts.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i) + ", act " + std::to_string(int(acts[i])));
            std::optional<QByteArray> got;
            int32_t error = 0;
            QString why;
            try {
                // Only the call left unanswered waits briefly; what the server does send is
                // waited for long enough on a loaded machine, and a hang still ends.
                const ScopedAnswerWait wait(acts[i] == Act::Silent ? kSilentWaitMs : kAnswerWaitMs);
                got = message.strUserName();
            } catch (const rt::RuntimeError& e) {
                error = e.Number();
                why = e.Description();
            }
            if (broken) {
                EXPECT_EQ(error, names::kErrServerGone) << "a broken link fails every call";
                continue;
            }
            switch (acts[i]) {
            case Act::Answer:
            case Act::StrayFirst:
                EXPECT_EQ(got, "value of " + kMember);
                break;
            case Act::Error:
                EXPECT_EQ(error, kErrorNumber);
                break;
            case Act::MutatedHead:
                // A changed byte may still leave a frame that answers the call; then it
                // carries the value. Anything else breaks the link.
                if (got) {
                    EXPECT_EQ(got, "value of " + kMember);
                } else {
                    EXPECT_NE(error, 0);
                }
                broken = true;  // the server closes after it either way
                break;
            default:
                EXPECT_FALSE(got.has_value()) << "a broken exchange reported as success";
                EXPECT_EQ(error, names::kErrServerGone);
                // What broke the link is told at once, not found out by waiting for an answer.
                if (acts[i] != Act::Silent) {
                    EXPECT_FALSE(why.contains(QStringLiteral("did not answer"))) << why.toStdString();
                }
                broken = true;
                break;
            }
        }
    }
    qunsetenv("ZRVRQM_SOCKET");
}

}  // namespace
