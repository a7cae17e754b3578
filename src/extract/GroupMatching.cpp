// Which group a line belongs to, whether its record is vetoed, whether the record's extra
// conditions hold, and when a new record begins. The state lives in the groups themselves.

#include "extract/DownloadFileWriter.h"

#include "extract/WriterSupport.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"

namespace extract {

using detail::TrimBlanks;
using detail::WriterFile;

namespace {

constexpr char kNotFound[] = "Not Found";
constexpr char kInclude[] = "I";
constexpr char kExclude[] = "X";
constexpr char kNone[] = "Z";
constexpr char kSubset[] = "S";

QString LineArgs(QByteArrayView line)
{
    errortrap::TraceArgs args;
    return detail::Line(args, "pstrLine", line).Text();
}

QString GroupAndLineArgs(QByteArrayView group, QByteArrayView line)
{
    errortrap::TraceArgs args;
    args.Value("pstrGroup", detail::Text(group));
    return detail::Line(args, "pstrLine", line).Text();
}

// The stretch of a line that is its key for columns from..from+length.
QByteArrayView Stretch(QByteArrayView line, qsizetype from, qsizetype length)
{
    // Positions are zero-based. With from 5 and length 4, a line of 7 bytes gives its last 2
    // bytes, and a line of 5 or fewer gives an empty key. Two lines that both stop short of the
    // key therefore compare as equal.
    if (from >= line.size())
        return {};
    return line.sliced(from, std::min(length, line.size() - from));
}

}  // namespace

void DownloadFileWriter::PassGroup(GroupRun& run)
{
    presets::PresetGroup& g = *run.group;
    detail::LetPassed(g, true);
    detail::LetPrinted(g, false);
    // Zero stands for "not passed yet", so the first pass since the last ClearGroup keeps its
    // line: a group that passes at 12 and again at 15 still says 12. ClearLowerSubSets compares
    // these numbers to tell which subsets passed later.
    if (g.GroupOptionPassedLine() == 0)
        detail::LetPassedLine(g, glngLinesProcessed);
}

void DownloadFileWriter::ClearGroup(GroupRun& run)
{
    presets::PresetGroup& g = *run.group;
    detail::LetPassed(g, false);
    detail::LetPrinted(g, false);
    detail::LetPassedLine(g, 0);
}

// Compares the line with the group's last match, either whole or by the key stretch alone. Call it
// before SetLastMatch, which overwrites the text it compares with and would make every line look
// like the same record.
bool DownloadFileWriter::SameKey(const GroupRun& run, QByteArrayView line) const
{
    const QByteArrayView last(run.lastMatch.data(), qsizetype(run.lastMatch.size()));
    if (run.wholeKey)
        return line == last;
    // An end column before the begin column has no key: the comparison fails.
    if (run.keyLength < 0)
        throw rt::RuntimeError(5);
    return Stretch(line, run.keyFrom, run.keyLength) == Stretch(last, run.keyFrom, run.keyLength);
}

void DownloadFileWriter::SetLastMatch(GroupRun& run, QByteArrayView line)
{
    // The bytes are copied because the view may point into the look-ahead window, whose slots are
    // reused as reading goes on.
    run.lastMatch.assign(line.data(), size_t(line.size()));
    run.lastMatchSet = true;
}

void DownloadFileWriter::PublishLastMatchLines()
{
    for (GroupRun& run : runs_) {
        if (run.lastMatchSet)
            run.group->Let_LastMatchLine(rt::FromCp1252(QByteArrayView(run.lastMatch.data(), qsizetype(run.lastMatch.size()))));
        // Only the flag is dropped. The text stays in the run, so SameKey can go on comparing with
        // it after the publishing, and a group without a new match is not published again.
        run.lastMatchSet = false;
    }
}

// Tries the groups without a letter. An exclude match answers "X" at once, while an include match
// is only remembered, because a later exclude group may still overrule it. Groups that passed on
// the way stay passed even then. A runtime error gives "Not Found", also when an include group had
// already matched.
QByteArrayView DownloadFileWriter::ChkForMatchNoGroup(QByteArrayView pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function ChkForMatchNoGroup"),
                                [&pstrLine] { return LineArgs(pstrLine); });
    QByteArrayView answer = kNotFound;
    try {
        for (int k = 0; k < mintNoLetterGroupCount; ++k) {
            GroupRun& run = *mNoLetterGroups[size_t(k)];
            if (run.option != 'I' && run.option != 'X')
                continue;
            if (!run.mask.Matches(pstrLine))
                continue;
            PassGroup(run);
            SetLastMatch(run, pstrLine);
            if (run.option == 'X')
                return kExclude;
            answer = kInclude;
        }
    } catch (const rt::RuntimeError&) {
        return kNotFound;
    }
    return answer;
}

// Finds the first lettered include group whose mask fits and answers its letter, or "Z" when none
// does. The order of mLetterGroups is thus the order of precedence: groups after the matching one
// are not tried, only cleared. The answer views the letter inside the run, so it is good only as
// long as that run.
QByteArrayView DownloadFileWriter::ChkForMatch(QByteArrayView pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function ChkForMatch"),
                                [&pstrLine] { return LineArgs(pstrLine); });
    try {
        for (int k = 0; k < mintLetterGroupCount; ++k) {
            GroupRun& run = *mLetterGroups[size_t(k)];
            if (run.option != 'I' || !run.mask.Matches(pstrLine))
                continue;
            PassGroup(run);
            const QByteArrayView letter(&run.letter, 1);
            if (SameKey(run, pstrLine)) {
                // The record's line again: only the later include groups start over.
                for (int later = k + 1; later < mintLetterGroupCount; ++later)
                    if (mLetterGroups[size_t(later)]->option == 'I')
                        ClearGroup(*mLetterGroups[size_t(later)]);
            } else {
                // A control break: a new record of this level.
                SetLastMatch(run, pstrLine);
                // Unlike the branch above, this clears later groups of every option, subsets
                // included, since what passed under the old key says nothing about the new record.
                for (int later = k + 1; later < mintLetterGroupCount; ++later)
                    ClearGroup(*mLetterGroups[size_t(later)]);
                ClearLowerSubSets(letter, false);
            }
            return letter;
        }
    } catch (const rt::RuntimeError&) {
        return kNone;
    }
    return kNone;
}

bool DownloadFileWriter::CheckForExclude(QByteArrayView pstrGroup, QByteArrayView pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function CheckForExclude"),
                                [&pstrGroup, &pstrLine] { return GroupAndLineArgs(pstrGroup, pstrLine); });
    bool result{};
    frame.Do(1, [&] {
        // Each exclude group looks at the line at its own depth: depth 1 is the line the pass read
        // last, depth 3 the line two below it. Past the end of the report the mask is tried on an
        // empty text. One match is enough for a veto.
        for (const GroupRun* run : GetGroupOptionType(TrimBlanks(pstrGroup), kExclude))
            if (run->mask.Matches(window_.Text(run->depth))) {
                result = true;
                return;
            }
        result = false;
    });
    return result;
}

// Answers true when at least one subset of the group matches, or when the group has none. Whether
// all groups hold together is the question of AllSubSetsPassed, which relies on the passes
// recorded here.
bool DownloadFileWriter::CheckAllSubSets(QByteArrayView pstrGroup, QByteArrayView pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function CheckAllSubSets"),
                                [&pstrGroup, &pstrLine] { return GroupAndLineArgs(pstrGroup, pstrLine); });
    const std::vector<GroupRun*>& subsets = GetGroupOptionType(pstrGroup, kSubset);
    if (subsets.empty())
        return true;
    bool answer = false;
    const QByteArrayView letter = TrimBlanks(pstrGroup);
    frame.Do(1, [&] {
        for (GroupRun* run : subsets) {
            if (run->mask.Matches(window_.Text(run->depth))) {
                answer = true;
                PassGroup(*run);
                // The mask looked at the line at the subset's depth, but the key is cut from
                // pstrLine.
                if (!SameKey(*run, pstrLine)) {
                    SetLastMatch(*run, pstrLine);
                    ClearLowerSubSets(pstrGroup, false);
                } else {
                    ClearLowerSubSets(pstrGroup, true);
                }
                continue;
            }
            // A subset that fails clears the subsets of its level and below (the rule's
            // choice whether its own level goes too).
            for (int k = 0; k < mintLetterGroupCount; ++k) {
                GroupRun& other = *mLetterGroups[size_t(k)];
                if (other.option != 'S')
                    continue;
                const QByteArrayView otherLetter(&other.letter, 1);
                const int order = otherLetter.compare(letter);
                // For letter C, the first form clears the subsets of C, D and on, the second only
                // those of D and on. The first can also take back a pass that a sibling subset got
                // earlier in this loop; the answer stays true all the same.
                if (mbooSubSetClearRule1 ? order >= 0 : order > 0)
                    ClearGroup(other);
            }
        }
    });
    return answer;
}

void DownloadFileWriter::ClearLowerSubSets(QByteArrayView pstrGroup, bool pbooLastOnly)
{
    detail::LineFrame frame(QStringLiteral("Sub ClearLowerSubSets"), [&pstrGroup, &pbooLastOnly] {
        return errortrap::TraceArgs()
            .Value("pstrGroup", detail::Text(pstrGroup))
            .Value("pbooLastOnly", pbooLastOnly)
            .Text();
    });
    frame.Do(1, [&] {
        // The reference is the passed line of the first passed subset of this letter. Subsets that
        // passed on a later line are cleared: with reference 20, one passed at 23 goes and one at
        // 20 or 18 stays. With no passed subset it remains -1 and nothing is cleared.
        int32_t reference = -1;
        for (int k = 0; k < mintLetterGroupCount; ++k) {
            const GroupRun& run = *mLetterGroups[size_t(k)];
            if (run.option == 'S' && QByteArrayView(&run.letter, 1) == pstrGroup && run.group->GroupOptionPassed()) {
                reference = run.group->GroupOptionPassedLine();
                break;
            }
        }
        // With pbooLastOnly only the last lettered group is looked at. Without any lettered group
        // this gives -1, which the std::max calls below turn into 0.
        const int start = pbooLastOnly ? mintLetterGroupCount - 1 : 0;
        if (reference != -1) {
            for (int k = std::max(start, 0); k < mintLetterGroupCount; ++k) {
                GroupRun& run = *mLetterGroups[size_t(k)];
                if (run.option == 'S' && run.group->GroupOptionPassedLine() > reference)
                    ClearGroup(run);
            }
        }
        SpreadSubsetPasses(std::max(start, 0));
    });
}

void DownloadFileWriter::SpreadSubsetPasses(int start)
{
    // Subsets of one letter pass together.
    for (int i = start; i < mintLetterGroupCount; ++i) {
        const GroupRun& passed = *mLetterGroups[size_t(i)];
        if (passed.option != 'S' || !passed.group->GroupOptionPassed())
            continue;
        for (int e = start; e < mintLetterGroupCount; ++e) {
            GroupRun& other = *mLetterGroups[size_t(e)];
            if (e == i || other.option != 'S' || other.letter != passed.letter || other.group->GroupOptionPassed())
                continue;
            // The passed line is copied along with the pass, so later comparisons in
            // ClearLowerSubSets treat the subsets of one letter alike.
            detail::LetPassed(*other.group, true);
            detail::LetPassedLine(*other.group, passed.group->GroupOptionPassedLine());
        }
    }
}

bool DownloadFileWriter::AllSubSetsPassed()
{
    detail::LineFrame frame(QStringLiteral("Function AllSubSetsPassed"));
    bool result{};
    frame.Do(1, [&] {
        // The passes must be spread first, otherwise a letter with one matching subset out of two
        // would fail the check below. That check covers the include groups as well as the subsets;
        // only exclude groups are left out, and with no lettered group the answer is true.
        SpreadSubsetPasses(0);
        for (int k = 0; k < mintLetterGroupCount; ++k) {
            const GroupRun& run = *mLetterGroups[size_t(k)];
            if (run.option != 'X' && !run.group->GroupOptionPassed()) {
                result = false;
                return;
            }
        }
        result = true;
    });
    return result;
}

}  // namespace extract
