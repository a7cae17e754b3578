// Runs every fuzz target over its seed corpus, then over seeded mutations of the corpus,
// bounded in count and time so that each target costs CI a few seconds. The libFuzzer
// build (scripts/fuzz) searches far wider; this keeps every target exercised in every run.

#include "FuzzTarget.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace fuzz {
void PrintTo(const Registered& target, std::ostream* out) { *out << target.name; }
}  // namespace fuzz

namespace {

constexpr int kMutations = 4000;
constexpr auto kMutationTime = std::chrono::seconds(3);
constexpr qsizetype kLargestMutant = 64 * 1024;

std::vector<QByteArray> Corpus(const std::string& target) {
    std::vector<QByteArray> inputs;
    const QDir dir(QStringLiteral(ZRV_FUZZ_DIR) + '/' + QString::fromStdString(target));
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            inputs.push_back(file.readAll());
    }
    return inputs;
}

// Runs one input; a broken rule or an error the target let through fails the test with the
// input, so that it can be added to the corpus.
bool RunOne(const fuzz::Registered& target, const QByteArray& input, const std::string& where) {
    std::string failure;
    // A target may answer message boxes itself; those it lets through are unscripted here.
    testsupport::UseScriptedMsgBoxes();
    try {
        target.run(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
        return true;
    } catch (const fuzz::Finding& finding) {
        failure = std::string("broken rule: ") + finding.what();
    } catch (const std::exception& error) {
        failure = std::string("unexpected error: ") + error.what();
    } catch (...) {
        failure = "unexpected error of unknown type";
    }
    ADD_FAILURE() << target.name << " " << where << ": " << failure << "\ninput (base64, " << input.size()
                  << " bytes): " << input.toBase64().toStdString();
    return false;
}

// Big-endian numbers that sit on the wires' edges: empty, tiny, one under and over the caps.
constexpr uint32_t kEdges[] = {0, 1, 4, 15, 0x7fffffff, 0x80000000, 0xffffffff, 16 * 1024 * 1024, 16 * 1024 * 1024 + 1};

QByteArray Mutate(const QByteArray& base, const std::vector<QByteArray>& corpus, std::mt19937& random) {
    QByteArray out = base;
    const int steps = 1 + int(random() % 4);
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = out.isEmpty() ? 0 : qsizetype(random() % out.size());
        switch (random() % 7) {
        case 0:  // flip a bit
            if (!out.isEmpty())
                out[at] = char(out[at] ^ (1 << (random() % 8)));
            break;
        case 1:  // a byte with a telling value
            if (!out.isEmpty())
                out[at] = "\x00\x01\x7f\x80\xff\x0c\x1b"[random() % 7];
            break;
        case 2: {  // a number on an edge
            const uint32_t n = kEdges[random() % std::size(kEdges)];
            const char b[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            out.replace(at, qMin<qsizetype>(4, out.size() - at), QByteArray(b, 4));
            break;
        }
        case 3:  // cut a piece out
            out.remove(at, qsizetype(random() % 16));
            break;
        case 4:  // repeat a piece
            out.insert(at, out.mid(at, qsizetype(random() % 32)));
            break;
        case 5: {  // splice in a piece of another input
            const QByteArray& other = corpus[random() % corpus.size()];
            if (!other.isEmpty()) {
                const qsizetype from = qsizetype(random() % other.size());
                out.insert(at, other.mid(from, qsizetype(random() % 64)));
            }
            break;
        }
        default:  // cut the end off
            out.truncate(at);
            break;
        }
    }
    return out.left(kLargestMutant);
}

class FuzzTargets : public testing::TestWithParam<fuzz::Registered> {};

TEST_P(FuzzTargets, HoldOverTheirSeedCorpus) {
    const auto corpus = Corpus(GetParam().name);
    ASSERT_FALSE(corpus.empty()) << "no seeds for " << GetParam().name;
    int index = 0;
    for (const QByteArray& input : corpus)
        RunOne(GetParam(), input, "seed " + std::to_string(index++));
    RunOne(GetParam(), QByteArray(), "empty input");
}

TEST_P(FuzzTargets, HoldOverSeededMutations) {
    const auto corpus = Corpus(GetParam().name);
    ASSERT_FALSE(corpus.empty());
    std::mt19937 random(uint32_t(std::hash<std::string>()(GetParam().name)));
    const auto until = std::chrono::steady_clock::now() + kMutationTime;
    for (int i = 0; i < kMutations && std::chrono::steady_clock::now() < until; ++i) {
        const QByteArray input = Mutate(corpus[random() % corpus.size()], corpus, random);
        if (!RunOne(GetParam(), input, "mutation " + std::to_string(i)))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzTargets, testing::ValuesIn(fuzz::Targets()),
                         [](const testing::TestParamInfo<fuzz::Registered>& info) { return info.param.name; });

}  // namespace
