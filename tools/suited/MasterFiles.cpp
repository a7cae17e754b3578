/*
 * Reads sort levels out of a selection collection and orders master-file records by them.
 * SortLevelsOf turns the selection into levels, and SortRecords looks up each level's field with
 * FieldOf, converts it once to a comparable key and sorts positions instead of the records
 * themselves. The records are rearranged only after all keys exist and the order is known.
 */
#include "suited/MasterFiles.h"

#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"

#include <algorithm>
#include <numeric>
#include <variant>

namespace suited {

QByteArray SelectionText(const kernel::ZRVCollection& selection, const char* key)
{
    const QByteArray k(key);
    if (!selection.Exists(k))
        return {};
    const auto& value = selection.Item(k);
    if (const auto* text = std::get_if<QByteArray>(&value))
        return *text;
    return {};
}

std::vector<SortLevel> SortLevelsOf(const kernel::ZRVCollection& selection)
{
    std::vector<SortLevel> levels;
    for (int n = 1; n <= 3; ++n) {
        const QByteArray name = "SortFieldName" + QByteArray::number(n);
        if (!selection.Exists(name))
            break;
        SortLevel level;
        level.field = SelectionText(selection, name.constData());
        // An entry that is absent or not text reads as empty, which is not "Yes": such a level
        // compares numbers and runs descending, whatever defaults SortLevel declares.
        level.text = SelectionText(selection, ("SortAlpha" + QByteArray::number(n)).constData()) == "Yes";
        level.ascending = SelectionText(selection, ("SortASC" + QByteArray::number(n)).constData()) == "Yes";
        levels.push_back(level);
    }
    return levels;
}

QByteArray FieldOf(const MfRecord& record, const QByteArray& name)
{
    for (const auto& [field, value] : record)
        if (rt::StrComp(field, name, rt::CompareMethod::Text) == 0)
            return value;
    return {};
}

void SortRecords(QList<MfRecord>& records, const std::vector<SortLevel>& levels)
{
    if (levels.empty() || records.size() < 2)
        return;
    using Key = std::variant<QByteArray, double>;
    // Val can raise its error here, before any record has moved, so a failed conversion leaves the
    // list as it was.
    std::vector<std::vector<Key>> keys(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        keys[i].reserve(levels.size());
        for (const SortLevel& level : levels) {
            const QByteArray value = FieldOf(records[i], level.field);
            if (level.text)
                keys[i].emplace_back(value);
            else
                keys[i].emplace_back(rt::Val(QByteArrayView(value)));
        }
    }
    std::vector<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (size_t l = 0; l < levels.size(); ++l) {
            int c = 0;
            if (levels[l].text) {
                c = rt::StrComp(std::get<QByteArray>(keys[a][l]), std::get<QByteArray>(keys[b][l]));
            } else {
                const double x = std::get<double>(keys[a][l]);
                const double y = std::get<double>(keys[b][l]);
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            // Levels decide in turn: records with 10 and 9 in a descending number level give c =
            // 1, so 10 comes first, and a later level counts only on a tie.
            if (c != 0)
                return levels[l].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    QList<MfRecord> sorted;
    sorted.reserve(records.size());
    for (qsizetype i : order)
        sorted.append(std::move(records[i]));
    records = std::move(sorted);
}

}  // namespace suited
