#include "hostlink/typPrintFileEntry.h"

#include "hostlink/HostText.h"
#include "util/ConversionRoutines.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace hostlink {

typPrintFileEntry::typPrintFileEntry() : bytes_(kSize, '\0') {}

std::optional<typPrintFileEntry> typPrintFileEntry::TryFromSlice(QByteArrayView slice, qint64 width)
{
    // A width of 0 or less names no record, and an empty slice is a record the reply
    // never sent: both are refused rather than turned into a record of blanks.
    if (width <= 0 || slice.isEmpty())
        return std::nullopt;
    typPrintFileEntry entry;
    // The slice goes through the blank-padded transfer buffer first, so a slice shorter
    // than the width leaves blanks up to the width; beyond the width the record keeps code 0.
    const qsizetype copied = static_cast<qsizetype>(std::min<qint64>(width, kSize));
    const qsizetype fromSlice = std::min(copied, slice.size());
    char* out = entry.bytes_.data();
    std::memcpy(out, slice.data(), static_cast<size_t>(fromSlice));
    std::memset(out + fromSlice, ' ', static_cast<size_t>(copied - fromSlice));
    return entry;
}

typPrintFileEntry typPrintFileEntry::FromSlice(QByteArrayView slice, qint64 width)
{
    return TryFromSlice(slice, width).value_or(typPrintFileEntry());
}

void typPrintFileEntry::SetField(qsizetype offset, qsizetype width, QByteArrayView value)
{
    const qsizetype n = std::min(width, value.size());
    char* out = bytes_.data() + offset;
    if (n > 0)
        std::memcpy(out, value.data(), static_cast<size_t>(n));
    std::memset(out + n, ' ', static_cast<size_t>(width - n));
}

int32_t typPrintFileEntry::BeginNumValue() const { return util::HPComptoIntelLong(2, BeginNum()); }
int32_t typPrintFileEntry::EndNumValue() const { return util::HPComptoIntelLong(2, EndNum()); }
int32_t typPrintFileEntry::LineCountValue() const { return util::HPComptoIntelLong(4, LineCount()); }
int32_t typPrintFileEntry::HostValueValue() const { return util::HPComptoIntelLong(2, HostValue()); }

void typPrintFileEntry::RewriteJobNum()
{
    const QByteArray job = JobNum();
    // Five characters hold at most 99999, so five digits always suffice.
    const qint64 number = NumericValue(QByteArrayView(job).sliced(1));
    QByteArray rewritten = job.left(1);
    rewritten += QByteArray::number(number).rightJustified(5, '0');
    SetJobNum(rewritten);
}

}  // namespace hostlink
