#pragma once
// The preset transfer record and the part buffers whose bytes fill its data area: value
// types over their exact bytes, one byte a character, never trimmed or re-encoded on the
// way through. Text fields are fitted: cut on the right, or padded with blanks. The
// two-byte number fields hold what the kernel's number converter makes of the number
// (settings 4 and 0), read back with setting 0; two blanks read 8224, never a small number.

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstdint>

namespace presets {

// Fixed bytes, blank when made.
template <int N>
class FixedRecord {
public:
    static constexpr int kSize = N;

    FixedRecord() : bytes_(N, ' ') {}

    const QByteArray& Bytes() const { return bytes_; }
    // Overwrites the first `length` bytes with the first `length` of `source` (as many as
    // both hold); the rest stays as it was.
    void CopyFrom(QByteArrayView source, qsizetype length)
    {
        const qsizetype n = std::min({length, source.size(), qsizetype(N)});
        if (n > 0)
            bytes_.replace(0, n, source.first(n).toByteArray());
    }
    bool IsBlank() const { return bytes_.count(' ') == N; }

    bool operator==(const FixedRecord&) const = default;

protected:
    QByteArray Get(int offset, int width) const { return bytes_.mid(offset, width); }
    // The value fitted into the field.
    void Put(int offset, int width, QByteArrayView value)
    {
        const qsizetype n = std::min(qsizetype(width), value.size());
        for (qsizetype i = 0; i < width; ++i)
            bytes_[offset + i] = i < n ? value[i] : ' ';
    }

    QByteArray bytes_;
};

// A two-byte number field: the converter's bytes for `value`.
QByteArray NumberField(int value);
// The number a two-byte field reads as.
int32_t ReadNumberField(QByteArrayView field);

// The record that travels, one part at a time.
class typPresetRec : public FixedRecord<2792> {
public:
    static constexpr int kFunction = 0;        // 2, number
    static constexpr int kStatus = 2;          // 2, number
    static constexpr int kFixedUtl = 4;        // 4, "UTL "
    static constexpr int kFixedPflxfr = 8;     // 8, "PFLXFR  "
    static constexpr int kDistrict = 16;       // 2
    static constexpr int kPresetName = 18;     // 16
    static constexpr int kDescription = 40;    // 30
    static constexpr int kFixed0001 = 74;      // 4, "0001"
    static constexpr int kFirstPartFlag = 134; // 1, "Y" or "N"
    static constexpr int kFirstRecord = 136;   // 2, number
    static constexpr int kLastRecord = 138;    // 2, number
    static constexpr int kData = 412;
    static constexpr int kDataSize = 2040;     // 34 records of 60
    static constexpr int kNameSize = 16;
    static constexpr int kDescriptionSize = 30;

    static typPresetRec FromBytes(QByteArrayView bytes)
    {
        typPresetRec r;
        r.CopyFrom(bytes, kSize);
        return r;
    }

    int32_t Function() const { return ReadNumberField(Get(kFunction, 2)); }
    void SetFunction(int value) { Put(kFunction, 2, NumberField(value)); }
    int32_t Status() const { return ReadNumberField(Get(kStatus, 2)); }
    void SetStatus(int value) { Put(kStatus, 2, NumberField(value)); }
    // The three fixed texts.
    void SetFixedTexts()
    {
        Put(kFixedUtl, 4, "UTL ");
        Put(kFixedPflxfr, 8, "PFLXFR");
        Put(kFixed0001, 4, "0001");
    }
    QByteArray District() const { return Get(kDistrict, 2); }
    void SetDistrict(QByteArrayView value) { Put(kDistrict, 2, value); }
    QByteArray PresetName() const { return Get(kPresetName, kNameSize); }
    void SetPresetName(QByteArrayView value) { Put(kPresetName, kNameSize, value); }
    QByteArray Description() const { return Get(kDescription, kDescriptionSize); }
    void SetDescription(QByteArrayView value) { Put(kDescription, kDescriptionSize, value); }
    QByteArray FirstPartFlag() const { return Get(kFirstPartFlag, 1); }
    void SetFirstPartFlag(bool first) { Put(kFirstPartFlag, 1, first ? "Y" : "N"); }
    int32_t FirstRecord() const { return ReadNumberField(Get(kFirstRecord, 2)); }
    int32_t LastRecord() const { return ReadNumberField(Get(kLastRecord, 2)); }
    // The part's record numbers: 1 to 34, 35 to 68, 69 to 102 or 103 to 136.
    void SetRecords(int first, int last)
    {
        Put(kFirstRecord, 2, NumberField(first));
        Put(kLastRecord, 2, NumberField(last));
    }
    QByteArray DataArea() const { return Get(kData, kDataSize); }
    // Fitted: cut to 2040 bytes or padded with blanks.
    void SetDataArea(QByteArrayView value) { Put(kData, kDataSize, value); }
};

// One column slot as stored: group link, line link, begin and end column as digits.
class typPresetColumn : public FixedRecord<9> {
public:
    static constexpr int kGroupLink = 0;    // 1
    static constexpr int kLineLink = 1;     // 2
    static constexpr int kBeginColumn = 3;  // 3
    static constexpr int kEndColumn = 6;    // 3

    static typPresetColumn FromBytes(QByteArrayView bytes)
    {
        typPresetColumn r;
        r.CopyFrom(bytes, kSize);
        return r;
    }
    QByteArray GroupLink() const { return Get(kGroupLink, 1); }
    void SetGroupLink(QByteArrayView v) { Put(kGroupLink, 1, v); }
    QByteArray LineLink() const { return Get(kLineLink, 2); }
    void SetLineLink(QByteArrayView v) { Put(kLineLink, 2, v); }
    QByteArray BeginColumn() const { return Get(kBeginColumn, 3); }
    void SetBeginColumn(QByteArrayView v) { Put(kBeginColumn, 3, v); }
    QByteArray EndColumn() const { return Get(kEndColumn, 3); }
    void SetEndColumn(QByteArrayView v) { Put(kEndColumn, 3, v); }
};

// One group slot as stored: option letter, group letter, depth and the mask at its report
// columns (byte k is report column k + 1; columns 1 to 132).
class typPresetGroup : public FixedRecord<136> {
public:
    static constexpr int kOption = 0;  // 1
    static constexpr int kGroup = 1;   // 1
    static constexpr int kDepth = 2;   // 2
    static constexpr int kMask = 4;    // 132
    static constexpr int kMaskSize = 132;

    static typPresetGroup FromBytes(QByteArrayView bytes)
    {
        typPresetGroup r;
        r.CopyFrom(bytes, kSize);
        return r;
    }
    QByteArray Option() const { return Get(kOption, 1); }
    void SetOption(QByteArrayView v) { Put(kOption, 1, v); }
    QByteArray Group() const { return Get(kGroup, 1); }
    void SetGroup(QByteArrayView v) { Put(kGroup, 1, v); }
    QByteArray Depth() const { return Get(kDepth, 2); }
    void SetDepth(QByteArrayView v) { Put(kDepth, 2, v); }
    QByteArray Mask() const { return Get(kMask, kMaskSize); }
    void SetMask(QByteArrayView v) { Put(kMask, kMaskSize, v); }
};

// The first part's data: name, flags, delimiter, 48 column slots with their option codes.
class typPresetBuf1 : public FixedRecord<563> {
public:
    static constexpr int kFileName = 0;         // 30
    static constexpr int kPurge = 30;           // 1
    static constexpr int kSkipBlankLines = 31;  // 1
    static constexpr int kDelimiter = 32;       // 1
    static constexpr int kColumns = 33;         // 48 x 9
    static constexpr int kOptions = 465;        // 48 x 2
    static constexpr int kIncludeHeaders = 561; // 1
    static constexpr int kSubSetClearRule = 562;// 1
    static constexpr int kSlots = 48;

    QByteArray FileName() const { return Get(kFileName, 30); }
    void SetFileName(QByteArrayView v) { Put(kFileName, 30, v); }
    QByteArray Purge() const { return Get(kPurge, 1); }
    void SetPurge(QByteArrayView v) { Put(kPurge, 1, v); }
    QByteArray SkipBlankLines() const { return Get(kSkipBlankLines, 1); }
    void SetSkipBlankLines(QByteArrayView v) { Put(kSkipBlankLines, 1, v); }
    QByteArray Delimiter() const { return Get(kDelimiter, 1); }
    void SetDelimiter(QByteArrayView v) { Put(kDelimiter, 1, v); }
    QByteArray IncludeHeaders() const { return Get(kIncludeHeaders, 1); }
    void SetIncludeHeaders(QByteArrayView v) { Put(kIncludeHeaders, 1, v); }
    QByteArray SubSetClearRule() const { return Get(kSubSetClearRule, 1); }
    void SetSubSetClearRule(QByteArrayView v) { Put(kSubSetClearRule, 1, v); }
    // Slots 1 to 48.
    typPresetColumn Column(int slot) const { return typPresetColumn::FromBytes(Get(ColumnAt(slot), 9)); }
    void SetColumn(int slot, const typPresetColumn& c) { Put(ColumnAt(slot), 9, c.Bytes()); }
    QByteArray Option(int slot) const { return Get(OptionAt(slot), 2); }
    void SetOption(int slot, QByteArrayView v) { Put(OptionAt(slot), 2, v); }

private:
    static int ColumnAt(int slot) { return kColumns + (slot - 1) * 9; }
    static int OptionAt(int slot) { return kOptions + (slot - 1) * 2; }
};

// 24 group slots; of them the first 15 fill a data area.
class typPresetBuf2 : public FixedRecord<3264> {
public:
    static constexpr int kSlots = 24;
    // Slots 1 to 24.
    typPresetGroup Group(int slot) const { return typPresetGroup::FromBytes(Get(At(slot), 136)); }
    void SetGroup(int slot, const typPresetGroup& g) { Put(At(slot), 136, g.Bytes()); }

private:
    static int At(int slot) { return (slot - 1) * 136; }
};

// 48 column headers of 30.
class typPresetHeaders : public FixedRecord<1440> {
public:
    static constexpr int kSlots = 48;
    // Slots 1 to 48.
    QByteArray Header(int slot) const { return Get((slot - 1) * 30, 30); }
    void SetHeader(int slot, QByteArrayView v) { Put((slot - 1) * 30, 30, v); }
};

}  // namespace presets
