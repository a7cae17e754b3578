// The split of the groups into lettered and unlettered lists, the pass's tables built with
// it once, and the lookups by letter.

#include "extract/DownloadFileWriter.h"

#include "extract/WriterSupport.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"

#include <cmath>

namespace extract {

using detail::TrimBlanks;
using detail::WriterFile;

namespace {

// Turns the caller's groups and columns into the tables a pass works from, and answers lookups by
// letter from them. SeperateGroupsFromNoGroups has to run before the other lookups of a pass: it
// fills runs_, and the lettered, unlettered and per-option lists all hold pointers into it.
// Letters and links become Windows-1252 bytes here, so the work on each line compares plain bytes.
// "Z" is the answer for no lettered group, and group number 0 means no letter from A to J.
constexpr char kZ[] = "Z";

// The result picks one of the four lists each letter has in byLetterAndOption_, with 3 for groups
// without an option. -1 marks an unknown option, which is put in no list and finds none.
int OptionIndex(QByteArrayView option)
{
    if (option.isEmpty())
        return 3;
    if (option.size() != 1)
        return -1;
    switch (option[0]) {
    case 'I': return 0;
    case 'X': return 1;
    case 'S': return 2;
    default: return -1;
    }
}

// The whole number a text begins with (blanks skipped), halves to the even neighbour.
long WholeNumber(const QString& text)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The bound keeps the value inside a
    // 32-bit long; anything larger counts as 0.
    const double value = std::nearbyint(rt::Val(text));
    return std::fabs(value) < 1e9 ? long(value) : 0;
}

}  // namespace

void DownloadFileWriter::SeperateGroupsFromNoGroups()
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Sub SeperateGroupsFromNoGroups"));
    frame.Do(1, [&] {
        mLetterGroups.fill(nullptr);
        mNoLetterGroups.fill(nullptr);
        mintGroupCount = mintNoLetterGroupCount = mintLetterGroupCount = 0;
        runs_.clear();
        // Room for every slot up front: the lists below keep pointers to the elements, and a
        // reallocation while filling would leave them dangling.
        runs_.reserve(kGroupSlots);
        for (const presets::PresetGroupPtr& group : mGroups) {
            // AddGroup fills the first empty slot, so the first empty one ends the list.
            if (!group)
                break;
            GroupRun& run = runs_.emplace_back();
            run.group = group.get();
            const QByteArray letter = rt::ToCp1252(rt::Trim(group->Group()));
            run.letter = letter.isEmpty() ? 0 : letter[0];
            const QString option = group->GroupOption();
            // An option text that is not exactly one character counts as no option.
            run.option = option.size() == 1 ? char(option.at(0).toLatin1()) : 0;
            run.number = GetNumFromLetter(letter);
            const long depth = WholeNumber(group->Depth());
            // Depth "3" gives 3; an empty text, "0" or "12" falls back to 1, the line itself.
            run.depth = depth >= 1 && depth <= 9 ? int(depth) : 1;
            run.mask.Compile(group->Mask(), group->BeginColumn());
            const int begin = group->BeginColumn(), end = group->EndColumn();
            // Columns count from 1 and the end is included: 5 to 9 gives keyFrom 4 and keyLength
            // 5. If either is below 1 the whole line is the key; 9 to 5 gives length -3, which
            // means no key.
            run.wholeKey = begin < 1 || end < 1;
            run.keyFrom = begin - 1;
            run.keyLength = end - begin + 1;
            run.lastMatch = rt::ToCp1252(group->LastMatchLine()).toStdString();
            run.lastMatchSet = false;
            ++mintGroupCount;
            if (!letter.isEmpty())
                mLetterGroups[size_t(mintLetterGroupCount++)] = &run;
            else
                mNoLetterGroups[size_t(mintNoLetterGroupCount++)] = &run;
        }

        for (auto& letter : byLetterAndOption_)
            for (auto& list : letter)
                list.clear();
        includeIndex_.fill(0);
        for (int k = 0; k < mintLetterGroupCount; ++k) {
            GroupRun* run = mLetterGroups[size_t(k)];
            // A zero option becomes an empty view, so the group lands in list 3 and not under an
            // unknown option.
            const int option = OptionIndex(QByteArrayView(&run->option, run->option ? 1 : 0));
            if (option >= 0)
                byLetterAndOption_[uint8_t(run->letter)][size_t(option)].push_back(run);
            // The first include group of a letter keeps the index. For include groups A, B, B the
            // entry of B is 2; counting from 1 leaves 0 for none.
            if (run->option == 'I' && includeIndex_[uint8_t(run->letter)] == 0)
                includeIndex_[uint8_t(run->letter)] = k + 1;
        }

        // The columns: every filled slot for the row; for a record, the slots of its letter up
        // to the first empty slot.
        columns_.clear();
        for (auto& list : columnsByLetter_)
            list.clear();
        const presets::PresetColumns& columns = *mReportColumns;
        columnsInSlotZero_ = columns.Slot(0) != nullptr;
        bool gap = false;
        for (int slot = presets::PresetColumns::kFirstSlot; slot <= presets::PresetColumns::kLastSlot; ++slot) {
            const presets::PresetColumnPtr& column = columns.Slot(slot);
            // With slots filled, filled, empty, filled, the row gets three columns but the lists
            // by letter just the first two.
            if (!column) {
                gap = true;
                continue;
            }
            const QByteArray link = rt::ToCp1252(rt::Trim(column->GroupLink()));
            ColumnRun run;
            run.lineLink = column->LineLink();
            run.begin = column->BeginColumn();
            run.end = column->EndColumn();
            run.option = column->ColumnOption();
            run.number = GetNumFromLetter(link);
            columns_.push_back(run);
            // An empty link is filed under 0, apart from the letters. A link longer than one byte
            // joins no letter's list, though its column still takes a place in the row.
            if (!gap && link.size() <= 1)
                columnsByLetter_[link.isEmpty() ? 0 : uint8_t(link[0])].push_back(run);
        }
        delimiter_ = ReturnDelimeter(columns.Delimiter()).toByteArray();
        // Values of an earlier pass must not reach this one's rows.
        for (Values& entry : table_)
            entry.Clear();
        lastGroupReported_ = false;
        wholeLineReported_ = false;
    });
}

// Answers the lettered group added last, not the highest letter: B followed by A gives "A". The
// view points into runs_ and holds until the next split.
QByteArrayView DownloadFileWriter::GetLastGroup()
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Function GetLastGroup"));
    if (mintGroupCount == 0)
        return kZ;
    if (mintLetterGroupCount == 0) {
        // Reached when all groups are unlettered; the flag limits the status line to one a pass.
        if (!lastGroupReported_)
            Status(1, QStringLiteral("Last group not found."));
        lastGroupReported_ = true;
        return kZ;
    }
    const GroupRun* last = mLetterGroups[size_t(mintLetterGroupCount - 1)];
    return QByteArrayView(&last->letter, 1);
}

int16_t DownloadFileWriter::GetNumFromLetter(QByteArrayView pstrLetter)
{
    detail::LineFrame frame(QStringLiteral("Function GetNumFromLetter"), [&pstrLetter] {
        return errortrap::TraceArgs().Value("pstrLetter", detail::Text(pstrLetter)).Text();
    });
    int16_t number = 0;
    frame.Do(1, [&] {
        // "A" gives 1, "C" 3 and "J" 10. Lower case, blanks around the letter, longer text and
        // empty text give 0, so callers trim first.
        if (pstrLetter.size() == 1 && pstrLetter[0] >= 'A' && pstrLetter[0] <= 'J')
            number = int16_t(pstrLetter[0] - 'A' + 1);
    });
    return number;
}

DownloadFileWriter::GroupRun* DownloadFileWriter::GetGroup(QByteArrayView pstrGroup)
{
    detail::LineFrame frame(QStringLiteral("Function GetGroup"), [&pstrGroup] {
        return errortrap::TraceArgs().Value("pstrGroup", detail::Text(pstrGroup)).Text();
    });
    const QByteArrayView letter = TrimBlanks(pstrGroup);
    // Takes the first group of that letter in the order added, whatever its option. Callers have
    // to expect null.
    for (int k = 0; k < mintLetterGroupCount; ++k) {
        GroupRun* run = mLetterGroups[size_t(k)];
        if (letter == QByteArrayView(&run->letter, 1))
            return run;
    }
    // None of that letter: a group that stands for none, with an empty depth.
    return nullptr;
}

const std::vector<DownloadFileWriter::GroupRun*>& DownloadFileWriter::GetGroupOptionType(QByteArrayView pstrGroup,
                                                                                        QByteArrayView pstrOption)
{
    detail::LineFrame frame(QStringLiteral("Function GetGroupOptionType"), [&pstrGroup, &pstrOption] {
        return errortrap::TraceArgs()
            .Value("pstrGroup", detail::Text(pstrGroup))
            .Value("pstrOption", detail::Text(pstrOption))
            .Text();
    });
    // Its own handler would answer the groups collected so far; the lists made with the
    // split leave the lookup nothing to fail on.
    static const std::vector<GroupRun*> none;
    const QByteArrayView letter = TrimBlanks(pstrGroup);
    // Just the letter is trimmed: an option with a blank beside it finds nothing, while an empty
    // option finds the groups that have none.
    const int option = OptionIndex(pstrOption);
    if (letter.size() != 1 || option < 0)
        return none;
    // The cast matters where char is signed: a byte above 127 would otherwise become a negative
    // index.
    return byLetterAndOption_[uint8_t(letter[0])][size_t(option)];
}

// Wraps around, so "J" gives "A", and "c" gives "D". The text is not trimmed: a letter with a
// blank beside it gives an empty string, as does anything outside A to J.
QString DownloadFileWriter::GetNextGroupAsString(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Function GetNextGroupAsString"),
                                [&] { return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text(); });
    const QString letter = rt::UCase(pstrGroup);
    if (letter.size() != 1)
        return QString();
    const QChar c = letter.at(0);
    if (c == QLatin1Char('J'))
        return QStringLiteral("A");
    if (c >= QLatin1Char('A') && c <= QLatin1Char('I'))
        return QString(QChar(c.unicode() + 1));
    return QString();
}

// Does not wrap and does not answer empty: "c" gives "B", while "A", an empty text and any other
// text give "A". Blanks around the letter are ignored here.
QString DownloadFileWriter::GetPreviousGroupAsString(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Function GetPreviousGroupAsString"),
                                [&] { return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text(); });
    const QString letter = rt::UCase(rt::Trim(pstrGroup));
    if (letter.size() == 1 && letter.at(0) >= QLatin1Char('B') && letter.at(0) <= QLatin1Char('J'))
        return QString(QChar(letter.at(0).unicode() - 1));
    return QStringLiteral("A");
}

}  // namespace extract
