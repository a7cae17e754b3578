#pragma once
// The order in which master-file records are handed out: up to three sort levels named
// by the selection collection, each compared as text ("Yes" under SortAlphaN: the
// runtime's binary comparison) or as a number (its Val), ascending ("Yes" under
// SortASCN) or descending. The sort is stable: equal records keep the stored order.

#include "suited/Store.h"

#include "platform/kernel/ZRVCollection.h"

#include <vector>

namespace suited {

struct SortLevel {
    QByteArray field;
    bool text = true;
    bool ascending = true;
};

// Level 1 from SortFieldName1; level 2 only with SortFieldName2, level 3 only with both.
std::vector<SortLevel> SortLevelsOf(const kernel::ZRVCollection& selection);

// A field's value, the name compared without regard to case; empty when absent.
QByteArray FieldOf(const MfRecord& record, const QByteArray& name);

// Sorts in place. A number that Val cannot read raises its runtime error.
void SortRecords(QList<MfRecord>& records, const std::vector<SortLevel>& levels);

// The text of a selection entry; empty when absent or not text.
QByteArray SelectionText(const kernel::ZRVCollection& selection, const char* key);

}  // namespace suited
