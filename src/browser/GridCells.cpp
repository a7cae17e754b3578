#include "browser/GridCells.h"

#include "browser/BrowserState.h"
#include "browser/GridColumns.h"
#include "browser/LocalCopies.h"
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "util/Status.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <type_traits>

namespace browser {

namespace {

using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;

QByteArrayView Sub(QByteArrayView s, qsizetype offset, qsizetype width);

// A record's field; records are always whole, but a short one gives what it has.
QByteArrayView Field(const QByteArray& bytes, qsizetype offset, qsizetype width)
{
    return Sub(QByteArrayView(bytes), offset, width);
}

// Up to `width` characters from `offset`; fewer, or none, where the text ends.
QByteArrayView Sub(QByteArrayView s, qsizetype offset, qsizetype width)
{
    if (offset >= s.size())
        return {};
    return s.sliced(offset, std::min(width, s.size() - offset));
}

char FlagOf(const QByteArray& bytes, qsizetype offset) { return offset < bytes.size() ? bytes[offset] : '\0'; }

// A big-endian signed field, read as util::HPComptoIntelLong reads it (4 bytes signed
// 32-bit, else 2 bytes signed 16-bit, missing bytes as blanks). That one is a traced
// procedure: three calls per row would cost a fill more than everything else it does.
int32_t Binary(QByteArrayView field, int width)
{
    auto byte = [&](qsizetype i) -> uint32_t { return i < field.size() ? static_cast<uint8_t>(field[i]) : 0x20u; };
    if (width == 4)
        return static_cast<int32_t>(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
    return static_cast<int16_t>(static_cast<uint16_t>(byte(0) << 8 | byte(1)));
}

// The walk of one column: records k from 1 in order, one row each, until the list or the
// grid's data rows end. The report-file grid gives no row to a record without a file number.
template <class List, class Text>
void Walk(controls::ZRVDataGrid& grid, const List& list, bool skipBlankFileNumbers, Text&& text)
{
    const int lastRow = grid.RowTotal() - 1;
    int row = 0;
    constexpr size_t kAhead = 8;
    for (size_t k = 1; k < list.size(); ++k) {
        if constexpr (!std::is_same_v<typename List::value_type, QString>) {
            // A large list is read from memory: ask for the records a little ahead.
            if (k + kAhead < list.size()) {
                const char* ahead = list[k + kAhead].Bytes().constData();
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 128);
            }
        }
        if constexpr (std::is_same_v<typename List::value_type, typPrintFileEntry>) {
            if (skipBlankFileNumbers && RightTrimmed(Field(list[k].Bytes(), 0, 6)).isEmpty())
                continue;
        }
        if (row >= lastRow)
            return;
        ++row;
        text(k, row);
    }
}

// "LN": the record's place in its list, at least `digits` digits.
QByteArrayView LineNumber(size_t k, int digits, std::array<char, 24>& buffer)
{
    const int n = std::snprintf(buffer.data(), buffer.size(), "%0*zu", digits, k);
    return QByteArrayView(buffer.data(), n);
}

// A fixed text for a value of a one-character flag; nothing for any other value.
struct FlagText {
    char flag;
    const char* text;
};

template <size_t N>
const char* TextOfFlag(char flag, const FlagText (&table)[N])
{
    for (const FlagText& entry : table)
        if (entry.flag == flag)
            return entry.text;
    return nullptr;
}

constexpr FlagText kReadyTexts[] = {{'N', "N"}, {' ', "N"}, {'F', "Y"}, {'E', "E"}};
constexpr FlagText kPrintedTexts[] = {{'N', "N"}, {'Y', "Y"}};
constexpr FlagText kPdfTexts[] = {{'N', "No"}, {'Y', "Yes"}};

// The cells of a report file that its commands change: ready, printed, title and owner.
QByteArrayView CommandCell(const typPrintFileEntry& record, int column)
{
    const QByteArray& b = record.Bytes();
    const char* text = nullptr;
    switch (column) {
    case kColReady: text = TextOfFlag(FlagOf(b, 139), kReadyTexts); break;
    case kColPrinted: text = TextOfFlag(FlagOf(b, 138), kPrintedTexts); break;
    case kColTitle: return Trimmed(Field(b, 100, 30));
    case kColUser: return Field(b, 6, 8);
    default: break;
    }
    return text ? QByteArrayView(text) : QByteArrayView();
}

void FillReportColumn(controls::ZRVDataGrid& grid, int column)
{
    const std::vector<typPrintFileEntry>& files = hostlink::HostLink().gShownPrintFiles;
    std::array<char, 24> digits;
    QByteArray scratch;
    auto put = [&](int row, QByteArrayView text) { grid.SetCellValue(row, column, text); };
    auto each = [&](auto&& text) { Walk(grid, files, true, text); };
    auto flagColumn = [&](qsizetype offset, const auto& table) {
        each([&](size_t k, int row) {
            if (const char* text = TextOfFlag(FlagOf(files[k].Bytes(), offset), table))
                put(row, QByteArrayView(text));
        });
    };
    auto stored = [&](qsizetype offset, qsizetype width) {
        each([&](size_t k, int row) { put(row, Field(files[k].Bytes(), offset, width)); });
    };

    switch (column) {
    case kColLine: each([&](size_t k, int row) { put(row, LineNumber(k, 3, digits)); }); break;
    case kColSlct: each([&](size_t, int row) { put(row, "N"); }); break;
    case kColReady:
    case kColPrinted:
    case kColTitle:
    case kColUser: each([&](size_t k, int row) { put(row, CommandCell(files[k], column)); }); break;
    case kColPdf: flagColumn(142, kPdfTexts); break;
    case kColFileNum: each([&](size_t k, int row) { put(row, RightTrimmed(Field(files[k].Bytes(), 0, 6))); }); break;
    case kColDateTime:
        each([&](size_t k, int row) {
            const QByteArray& b = files[k].Bytes();
            const QByteArrayView date = Field(b, 144, 8);
            // Month/day/year, then the time as the host kind shows it (as stored).
            scratch.clear();
            scratch.append(Sub(date, 4, 2));
            scratch.append('/');
            scratch.append(Sub(date, 6, 2));
            scratch.append('/');
            scratch.append(Sub(date, 0, 4));
            scratch.append(' ');
            scratch.append(Field(b, 152, 8));
            put(row, scratch);
        });
        break;
    case kColJob: stored(38, 6); break;
    case 10: each([&](size_t k, int row) { put(row, RangeText(files[k])); }); break;
    case 12: each([&](size_t k, int row) { put(row, Trimmed(Field(files[k].Bytes(), 50, 50))); }); break;
    case 13: stored(44, 6); break;
    case kColGroup: stored(22, 8); break;
    case 16: stored(14, 8); break;
    case kColPFile:
        each([&](size_t k, int row) {
            put(row, FlagOf(files[k].Bytes(), 143) == 'Y' ? QByteArrayView("Missing") : QByteArrayView("Exists"));
        });
        break;
    default: break;  // the button column and columns beyond the table get no text
    }
}

}  // namespace

void ShowCommandCells(controls::ZRVDataGrid& grid, int row, const typPrintFileEntry& before,
                      const typPrintFileEntry& after)
{
    for (int column : {kColReady, kColPrinted, kColTitle, kColUser})
        if (column < grid.ColumnTotal() && CommandCell(before, column) != CommandCell(after, column))
            grid.SetCellValue(row, column, CommandCell(after, column));
}

namespace {

void FillJobColumn(controls::ZRVDataGrid& grid, int column)
{
    const hostlink::HostLinkState& h = hostlink::HostLink();
    const std::vector<typSpoolFileEntry>& listings = h.gShownSpoolFiles;
    std::array<char, 24> digits;
    QByteArray scratch;
    auto put = [&](int row, QByteArrayView text) { grid.SetCellValue(row, column, text); };
    auto each = [&](auto&& text) { Walk(grid, listings, false, text); };
    auto stored = [&](qsizetype offset, qsizetype width) {
        each([&](size_t k, int row) { put(row, Field(listings[k].Bytes(), offset, width)); });
    };
    // Columns 19 to 22 come from the first shown report file of the listing's job; one
    // index for the whole column rather than a search of the report files per row.
    auto joined = [&](auto&& text) {
        const std::vector<typPrintFileEntry>& files = h.gShownPrintFiles;
        const JobIndex index(files);
        each([&](size_t k, int row) {
            const int match = index.First(Field(listings[k].Bytes(), 10, 10));
            if (match > 0)
                put(row, text(files[static_cast<size_t>(match)]));
            else
                put(row, QByteArrayView());
        });
    };
    auto joinedField = [&](qsizetype offset, qsizetype width) {
        joined([&](const typPrintFileEntry& r) { return Field(r.Bytes(), offset, width); });
    };

    switch (column) {
    case kColLine: each([&](size_t k, int row) { put(row, LineNumber(k, 3, digits)); }); break;
    case kColSlct: each([&](size_t, int row) { put(row, "N"); }); break;
    case 4: each([&](size_t k, int row) { put(row, RightTrimmed(Field(listings[k].Bytes(), 1, 8))); }); break;
    case 5: stored(10, 10); break;
    case 6: stored(134, 8); break;
    case 7: stored(20, 10); break;
    case 8: stored(30, 2); break;
    case 9: stored(32, 7); break;
    case 10: stored(40, 9); break;
    case 11: stored(49, 7); break;
    case 12: stored(62, 18); break;
    case 13: each([&](size_t k, int row) { put(row, ListingLinesText(Field(listings[k].Bytes(), 90, 10))); }); break;
    case kJobColDateTime:
        each([&](size_t k, int row) {
            const QByteArray& b = listings[k].Bytes();
            const QByteArrayView date = Field(b, 100, 8);
            const QByteArrayView time = Field(b, 108, 8);
            if (Trimmed(date).size() < 2 || Trimmed(time).size() < 2) {
                put(row, " ");
                return;
            }
            // Year/month/day and the time as stored.
            scratch.clear();
            scratch.append(Sub(date, 0, 4));
            scratch.append('/');
            scratch.append(Sub(date, 4, 2));
            scratch.append('/');
            scratch.append(Sub(date, 6, 2));
            scratch.append(' ');
            scratch.append(time);
            put(row, scratch);
        });
        break;
    case 15: stored(108, 8); break;
    case 16: stored(142, 7); break;
    case 17: stored(149, 5); break;
    case 18: stored(62, 18); break;
    case 19: joinedField(44, 6); break;
    case 20: joinedField(50, 50); break;
    case kJobColReportTitle: joinedField(100, 30); break;
    case 22: {
        // Many listings share a report file: each range text is worked out once.
        std::vector<QByteArray> ranges(h.gShownPrintFiles.size());
        joined([&](const typPrintFileEntry& r) {
            QByteArray& range = ranges[static_cast<size_t>(&r - h.gShownPrintFiles.data())];
            if (range.isNull())
                range = RangeText(r);
            return QByteArrayView(range);
        });
        break;
    }
    default: break;
    }
}

// The name parts the local-copy grids show, by column from 4.
constexpr int32_t kLocalReportParts[] = {fnpTQPLJob,   fnpTQPLFileName,  fnpTQPLDate,      fnpTQPLLines,
                                         fnpTQPLProgram, fnpTQPLTitles, fnpTQPLLocalName, fnpTQPLLocalDateTime};
constexpr int32_t kLocalJobParts[] = {fnpOUTJob,      fnpOUTSpoolFileID, fnpOUTDate,
                                      fnpOUTLines,    fnpOUTFileDesc,    fnpOUTLocalName,
                                      fnpOUTLocalDateTime};

template <size_t N>
void FillLocalColumn(controls::ZRVDataGrid& grid, int column, const std::vector<QString>& names,
                     const int32_t (&parts)[N])
{
    std::array<char, 24> digits;
    auto each = [&](auto&& text) { Walk(grid, names, false, text); };
    if (column == kColLine) {
        each([&](size_t k, int row) { grid.SetCellValue(row, column, LineNumber(k, 4, digits)); });
    } else if (column == kColSlct) {
        each([&](size_t, int row) { grid.SetCellValue(row, column, "N"); });
    } else if (column >= 4 && static_cast<size_t>(column - 4) < N) {
        const int32_t part = parts[column - 4];
        if (part == fnpTQPLLocalDateTime || part == fnpOUTLocalDateTime) {
            // The names are the listing's.
            LocalCopyTimes times(hostlink::HostLink().gPrintFileFolder, true);
            each([&](size_t k, int row) { grid.SetCellValue(row, column, times.Text(names[k])); });
            return;
        }
        each([&](size_t k, int row) { grid.SetCellText(row, column, Get_File_Name_Part(names[k], part)); });
    }
}

}  // namespace

QString FormatTimeByServer(const QString& strtime) { return strtime; }

QByteArray RangeText(const typPrintFileEntry& record)
{
    const QByteArray& b = record.Bytes();
    std::array<char, 48> text;
    const int n = std::snprintf(text.data(), text.size(), "%d/%d (%d)", Binary(Field(b, 130, 2), 2),
                                Binary(Field(b, 132, 2), 2), Binary(Field(b, 134, 4), 4));
    return QByteArray(text.data(), n);
}

QByteArray ListingLinesText(QByteArrayView field)
{
    // The usual field, plain digits between blanks, is grouped here directly; anything
    // else goes through the runtime's Format, whose reading of numbers it follows.
    const QByteArrayView digits = Trimmed(field);
    constexpr qsizetype kMaxPlainDigits = 15;
    const bool plain = !digits.isEmpty() && digits.size() <= kMaxPlainDigits &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!plain)
        return rt::ToCp1252(rt::Format(rt::FromCp1252(field), QStringLiteral("###,###,##0")));
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits[start] == '0')
        ++start;  // leading zeros are no digits of the number
    const QByteArrayView number = digits.sliced(start);
    QByteArray grouped;
    grouped.reserve(number.size() + number.size() / 3);
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (i > 0 && (number.size() - i) % 3 == 0)
            grouped.append(',');
        grouped.append(number[i]);
    }
    return grouped;
}

namespace {

constexpr qsizetype kJobWidth = 6;

// The six bytes of a job number as one number, with a marker bit so that no key is 0.
uint64_t JobKey(QByteArrayView job)
{
    uint64_t key = uint64_t{1} << 48;
    for (qsizetype i = 0; i < kJobWidth; ++i)
        key |= uint64_t{static_cast<uint8_t>(job[i])} << (8 * i);
    return key;
}

size_t Spread(uint64_t key)
{
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 32;
    return static_cast<size_t>(key);
}

}  // namespace

JobIndex::JobIndex(const std::vector<typPrintFileEntry>& files) : next_(files.size() + 1, 0)
{
    size_t capacity = 16;
    while (capacity < 2 * files.size())
        capacity *= 2;
    slots_.resize(capacity);
    const size_t mask = capacity - 1;
    for (size_t k = 1; k < files.size(); ++k) {
        const QByteArrayView job = Field(files[k].Bytes(), 38, kJobWidth);
        if (job.size() != kJobWidth)
            continue;
        const uint64_t key = JobKey(job);
        const int i = static_cast<int>(k);
        for (size_t at = Spread(key) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.key == 0) {
                slot = Slot{key, i, i};
                break;
            }
            if (slot.key == key) {
                next_[static_cast<size_t>(slot.last)] = i;
                slot.last = i;
                break;
            }
        }
    }
}

const JobIndex::Slot* JobIndex::Find(uint64_t key) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t at = Spread(key) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.key == key)
            return &slot;
        if (slot.key == 0)
            return nullptr;
    }
}

int JobIndex::First(QByteArrayView listingJobNumber) const
{
    // A report file's job number is stored in six characters, blanks included: only a
    // trimmed listing number of exactly six can equal one.
    const QByteArrayView job = Trimmed(listingJobNumber);
    if (job.size() != kJobWidth)
        return 0;
    const Slot* slot = Find(JobKey(job));
    return slot ? slot->first : 0;
}

void qdegItems_FetchCellValue(int16_t Index, int32_t ColumnNumber, controls::ZRVDataGrid& grid)
{
    try {
        switch (Index) {
        case kReportGrid: FillReportColumn(grid, ColumnNumber); break;
        case kJobGrid: FillJobColumn(grid, ColumnNumber); break;
        case kLocalReportGrid: FillLocalColumn(grid, ColumnNumber, Browser().gLocalTQPLFiles, kLocalReportParts); break;
        case kLocalJobGrid: FillLocalColumn(grid, ColumnNumber, Browser().gLocalOUTFiles, kLocalJobParts); break;
        default: break;
        }
    } catch (const rt::RuntimeError& e) {
        util::Add_status(1, QStringLiteral("ERROR in FetchCellValue. ") + e.Description());
    }
}

}  // namespace browser
