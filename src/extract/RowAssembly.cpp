// The rows of the download file: a record's values cut and formatted, the column row joined
// from the latest values of every group, the header row, and the delimiter.

#include "extract/DownloadFileWriter.h"

#include "extract/WriterSupport.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "ui/SmallProcs.h"

#include <cmath>

namespace extract {

using detail::TrimBlanks;
using detail::WriterFile;

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A complete month/day/year with "/" or "-" (the same both times): month and day of one
// or two digits, the year of two (00 to 29 are 20xx, 30 to 99 19xx) or four.
bool ReadDate(QByteArrayView t, int& year, int& month, int& day)
{
    int fields[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};
    char separator = 0;
    int field = 0;
    for (const char c : t) {
        if (IsDigit(c)) {
            // Stopping at the fifth digit also keeps the number small enough for an int, however
            // long the run of digits is.
            if (++widths[field] > 4)
                return false;
            fields[field] = fields[field] * 10 + (c - '0');
        } else if ((c == '/' || c == '-') && field < 2 && widths[field] > 0 && (!separator || separator == c)) {
            separator = c;
            ++field;
        } else {
            return false;
        }
    }
    if (field != 2 || widths[0] > 2 || widths[1] > 2 || (widths[2] != 2 && widths[2] != 4))
        return false;
    month = fields[0];
    day = fields[1];
    // 1/5/24 gives 2024 and 1/5/87 gives 1987, while a four-digit year is taken as it stands.
    year = widths[2] == 2 ? (fields[2] < 30 ? 2000 : 1900) + fields[2] : fields[2];
    if (month < 1 || month > 12 || day < 1 || year < 100)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 2/29/2000 passes, as 2000 divides by 400; 2/29/1900 fails, as 1900 divides by 100 but not by
    // 400.
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Fills the digits from the right and pads with zeros, so 5 in two digits becomes 05. Digits
// beyond the asked width are dropped, and the width must not exceed the 8 bytes of the buffer.
void AppendNumber(std::string& out, int value, int digits)
{
    char text[8];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[i] = char('0' + value % 10);
    out.append(text, size_t(digits));
}

}  // namespace

// Hands out the next text, reusing strings from earlier records to keep their memory. Entries of
// texts at or past count may hold old values, so readers must go by count and not by the size of
// texts. Fill the returned text before the next Add, which may grow the container.
std::string& DownloadFileWriter::Values::Add()
{
    if (count == texts.size())
        texts.emplace_back();
    std::string& text = texts[count++];
    text.clear();
    return text;
}

QByteArrayView DownloadFileWriter::ReturnDelimeter(int32_t pDel)
{
    detail::LineFrame frame(QStringLiteral("Function ReturnDelimeter"),
                            [] { return errortrap::TraceArgs().Typed("pDel", "PresetDelimiter").Text(); });
    // Stays empty for a value without a case, and the row's values are then joined with nothing
    // between them. The views point to literals, so they outlast the call.
    QByteArrayView delimiter;
    frame.Do(1, [&] {
        switch (pDel) {
        case presets::DelimiterComma: delimiter = ","; break;
        case presets::DelimiterBlank: delimiter = " "; break;
        case presets::DelimiterTab: delimiter = "\t"; break;
        default: break;
        }
    });
    return delimiter;
}

bool DownloadFileWriter::IsAlpha(char pstrChar)
{
    detail::LineFrame frame(QStringLiteral("Function IsAlpha"), [&pstrChar] {
        errortrap::TraceArgs args;
        return detail::Line(args, "pstrChar", QByteArrayView(&pstrChar, 1)).Text();
    });
    bool alpha = false;
    frame.Do(1, [&] { alpha = (pstrChar >= 'A' && pstrChar <= 'Z') || (pstrChar >= 'a' && pstrChar <= 'z'); });
    return alpha;
}

void DownloadFileWriter::StripAllChars(std::string& pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function StripAllChars"), [&pstrLine] {
        errortrap::TraceArgs args;
        return detail::Line(args, "pstrLine", QByteArrayView(pstrLine.data(), qsizetype(pstrLine.size()))).Text();
    });
    // IsAlpha knows only A to Z and a to z, so accented letters go too. "A-12 #3" becomes "A12 3".
    frame.Do(1, [&] { std::erase_if(pstrLine, [](char c) { return !(IsDigit(c) || IsAlpha(c) || c == ' '); }); });
}

void DownloadFileWriter::StripAllAlpha(std::string& pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function StripAllAlpha"), [&pstrLine] {
        errortrap::TraceArgs args;
        return detail::Line(args, "pstrLine", QByteArrayView(pstrLine.data(), qsizetype(pstrLine.size()))).Text();
    });
    // Blanks, currency signs and thousands separators go as well: "$1,234.50-" becomes "1234.50-",
    // with the minus left where it was.
    frame.Do(1, [&] { std::erase_if(pstrLine, [](char c) { return !(IsDigit(c) || c == '.' || c == '-'); }); });
}

// Applies the column's one option to the cut value in place, then quotes it if the delimiter is a
// comma. Quoting comes last so that the options see the bare text; done earlier, the quotes would
// be stripped as special characters or hide a trailing minus.
void DownloadFileWriter::FormatColumnString(std::string& value, const ColumnRun& ppcColumn)
{
    detail::LineFrame frame(QStringLiteral("Function FormatColumnString"), [&value] {
        errortrap::TraceArgs args;
        detail::Line(args, "pstrLine", QByteArrayView(value.data(), qsizetype(value.size())));
        return args.Typed("ppcColumn", "PresetColumn").Text();
    });
    frame.Do(1, [&] {
        const QByteArrayView v(value.data(), qsizetype(value.size()));
        const QByteArrayView t = TrimBlanks(v);
        const size_t n = value.size();
        switch (ppcColumn.option) {
        case presets::Upshift:
            // The cast to uint8_t matters: where char is signed, a byte above 127 would otherwise
            // index before the table.
            for (char& c : value)
                c = char(rt::UpperCaseTable()[uint8_t(c)]);
            break;
        case presets::Downshift:
            for (char& c : value)
                c = char(rt::LowerCaseTable()[uint8_t(c)]);
            break;
        case presets::RemoveSpecialCharacters: StripAllChars(value); break;
        case presets::RemoveAllNonNumbers: StripAllAlpha(value); break;
        case presets::MoveTrailingMinus:
        case presets::MoveTrailingMinusLeftJustify: {
            const bool right = ppcColumn.option == presets::MoveTrailingMinus;
            format_.clear();
            if (t.endsWith('-')) {
                // The sign to the front: right-aligned in the cut's width with a blank after
                // it, or left-aligned in that width.
                const QByteArrayView digits = t.chopped(1);
                const size_t width = size_t(digits.size()) + 1;
                // For a cut of 8 whose trimmed text is "12.50-", width is 6, so two blanks come
                // first, then "-12.50" and the closing blank. The result has 9 characters, one
                // more than the cut.
                if (right)
                    format_.append(n > width ? n - width : 0, ' ');
                format_.push_back('-');
                format_.append(digits.data(), size_t(digits.size()));
                if (right)
                    format_.push_back(' ');
                else if (format_.size() < n)
                    format_.append(n - format_.size(), ' ');
            } else if (right) {
                // The extra blank in front keeps values without a minus in line with the signed
                // ones. In a cut of 7, " 12.50 " becomes "  12.50 " and " 12.50-" becomes " -12.50
                // ": both have 8 characters and end their digits in the same place.
                format_.push_back(' ');
                format_.append(value);
            } else {
                format_.push_back(' ');
                qsizetype first = 0;
                while (first < v.size() && v[first] == ' ')
                    ++first;
                format_.append(v.data() + first, size_t(v.size() - first));
                format_.resize(n, ' ');
            }
            // The swap keeps the memory of both strings for later values. After it, v and t no
            // longer describe value and must not be used.
            value.swap(format_);
            break;
        }
        case presets::ChangeYearToYYMMDD:
        case presets::ChangeYearToYYYYMMDD: {
            int year = 0, month = 0, day = 0;
            // Text that is not a complete date keeps the value exactly as cut. 1/5/24 becomes
            // 24/01/05 or 2024/01/05.
            if (!ReadDate(t, year, month, day))
                break;
            format_.clear();
            if (ppcColumn.option == presets::ChangeYearToYYMMDD)
                AppendNumber(format_, year % 100, 2);
            else
                AppendNumber(format_, year, 4);
            format_.push_back('/');
            AppendNumber(format_, month, 2);
            format_.push_back('/');
            AppendNumber(format_, day, 2);
            value.swap(format_);
            break;
        }
        default: break;
        }
        // Every value that comes through here is quoted, empty ones too, so a comma inside it does
        // not split the field. Quotes within the text are taken out first, because one of them
        // would end the field early.
        if (delimiter_ == ",") {
            if (value.find('"') != std::string::npos) {
                const QString kept = ui::RemoveChar(
                    rt::FromCp1252(QByteArrayView(value.data(), qsizetype(value.size()))), QStringLiteral("\""));
                value = rt::ToCp1252(kept).toStdString();
            }
            value.insert(value.begin(), '"');
            value.push_back('"');
        }
    });
}

// Cuts the record's values by the columns of its group and falls back to whole lines when there
// are no columns or a cut fails. Lines read here are taken from the pass itself, so its loop will
// not see them again. The answer refers to scratch_, which the next call overwrites; a caller that
// needs the values longer must copy them.
const DownloadFileWriter::Values& DownloadFileWriter::ProcessColumnInstructions(QByteArrayView pstrGroup,
                                                                               QByteArrayView pstrLine)
{
    detail::LineFrame frame(QStringLiteral("Function ProcessColumnInstructions"),
                                [&pstrGroup, &pstrLine] {
                                    errortrap::TraceArgs args;
                                    args.Value("pstrGroup", detail::Text(pstrGroup)).Typed("tsText", "TextStream");
                                    return detail::Line(args, "pstrLine", pstrLine).Text();
                                });
    Values& values = scratch_;
    values.Clear();
    values.kind = Values::List;
    // The matched line is kept: reading further lines moves the window it lives in.
    if (recordLines_.empty())
        recordLines_.resize(1);
    recordLines_[0].assign(pstrLine.data(), size_t(pstrLine.size()));
    recordLineCount_ = 1;
    const QByteArrayView letter = TrimBlanks(pstrGroup);
    auto readLine = [this] {
        const QByteArrayView next = window_.PassRead();
        if (recordLineCount_ == recordLines_.size())
            recordLines_.emplace_back();
        recordLines_[recordLineCount_++].assign(next.data(), size_t(next.size()));
        // The window has to follow each PassRead, or the next one would return the same line
        // again.
        FillLookAheadWindow(window_.PassLine() + 1);
    };
    // Slot 0 holds the columns for records without a letter; a name longer than one byte has no
    // columns.
    const std::vector<ColumnRun>* columns =
        letter.size() <= 1 ? &columnsByLetter_[letter.isEmpty() ? 0 : uint8_t(letter[0])] : nullptr;
    // A line no lettered group owns is its own record; a lettered group's record without
    // columns is its lines, as deep as the group is.
    auto wholeLines = [&] {
        values.Clear();
        values.kind = Values::List;
        values.Add() = recordLines_[0];
        if (letter.isEmpty())
            return;
        const GroupRun* group = GetGroup(letter);
        const long depth = group ? long(std::nearbyint(rt::Val(group->group->Depth()))) : 0;
        // The matched line counts as the first, so depth 3 reads two more. The end of the report
        // stops the loop early without an error.
        for (long k = 2; k <= depth && !window_.PassAtEnd(); ++k) {
            const QByteArrayView next = window_.PassRead();
            values.Add().assign(next.data(), size_t(next.size()));
            FillLookAheadWindow(window_.PassLine() + 1);
        }
    };
    if (!columns || columns->empty()) {
        wholeLines();
        return values;
    }
    try {
        for (const ColumnRun& column : *columns) {
            while (column.lineLink > 0 && size_t(column.lineLink) > recordLineCount_)
                readLine();
            if (column.lineLink < 1)
                throw rt::RuntimeError(9);
            const std::string& line = recordLines_[size_t(column.lineLink - 1)];
            // Columns count from 1 and include their end: 5 to 9 gives length 5 from offset 4. An
            // end just before the begin gives length 0, an empty value; anything lower is an
            // error.
            const qsizetype length = qsizetype(column.end) - column.begin + 1;
            if (column.begin < 1 || length < 0)
                throw rt::RuntimeError(5);
            std::string& value = values.Add();
            const size_t from = size_t(column.begin - 1);
            // A line that ends before the column leaves the value empty, but it still takes its
            // place in the list. A line that ends inside the column gives what is there: 5 to 9 of
            // a 7-byte line gives 3 bytes.
            if (from < line.size())
                value.assign(line, from, size_t(length));
            FormatColumnString(value, column);
        }
    } catch (const rt::RuntimeError& error) {
        if (letter.isEmpty() || error.Number() == 9) {
            wholeLines();
        } else {
            // The values cut so far stay; the first becomes the whole matched line.
            while (values.count < columns->size())
                values.Add();
            values.texts[0] = recordLines_[0];
        }
    }
    return values;
}

void DownloadFileWriter::GetWholeLine(const std::array<Values, 49>& pstrStrings, std::string& row)
{
    detail::LineFrame frame(QStringLiteral("Function GetWholeLine"),
                                [] { return errortrap::TraceArgs().Array("pstrStrings").Text(); });
    // A missing group entry ends the row itself (its own answer); any other error is the
    // common handler's.
    frame.Do(1, [&] {
        row.clear();
        auto missing = [this] {
            if (!wholeLineReported_)
                Status(1, QStringLiteral("Error 13 (probably on line 170 of GetWholeLine)"));
            wholeLineReported_ = true;
        };
        if (!columnsInSlotZero_) {
            const Values& entry = pstrStrings[0];
            if (entry.kind != Values::List || entry.count == 0)
                return missing();
            row = entry.texts[0];
            return;
        }
        // One counter per slot: each column takes the next unused value of its group. Columns
        // numbered 1, 2, 1 take the first value of slot 1, the first of slot 2, then the second of
        // slot 1. The order of columns_ must therefore agree with the order in which each group's
        // values were cut.
        std::array<size_t, 11> counters{};
        for (const ColumnRun& column : columns_) {
            const Values& entry = pstrStrings[size_t(column.number)];
            size_t& counter = counters[size_t(column.number)];
            // A group without a record yet ends the row where it stands, delimiter and all.
            if (entry.kind != Values::List || counter >= entry.count)
                return missing();
            row += entry.texts[counter++];
            row.append(delimiter_.constData(), size_t(delimiter_.size()));
        }
        // Only a row that got all its columns reaches this point. The last byte is then the
        // delimiter just added, so a value's own trailing blank is not lost when the delimiter is
        // a blank.
        if (!row.empty() && delimiter_.size() == 1 && row.back() == delimiter_[0])
            row.pop_back();
    });
}

// Joins the headers in slot order and skips empty slots. The delimiter follows every header, the
// last one included, and the texts are not quoted.
std::string DownloadFileWriter::GetHeaders() const
{
    errortrap::TraceFrame frame(WriterFile(), QStringLiteral("Function GetHeaders"));
    std::string result{};
    frame.Do(1, [&] {
        std::string headers;
        for (int slot = presets::PresetColumns::kFirstSlot; slot <= presets::PresetColumns::kLastSlot; ++slot) {
            if (const presets::PresetColumnPtr& column = mReportColumns->Slot(slot)) {
                headers += rt::ToCp1252(column->Header()).toStdString();
                headers.append(delimiter_.constData(), size_t(delimiter_.size()));
            }
        }
        result = headers;
    });
    return result;
}

}  // namespace extract
