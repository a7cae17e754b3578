/*
 * Keeps a spool file record as fixed-width bytes that start out blank. SetField writes one byte
 * range, cutting or blank-filling the value so that neighbouring fields stay untouched. Job number
 * clean-up, date stamping and owner matching work on the record through its field accessors.
 */
#include "hostlink/typSpoolFileEntry.h"

#include "hostlink/HostText.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>

namespace hostlink {

typSpoolFileEntry::typSpoolFileEntry() : bytes_(kSize, ' ') {}

typSpoolFileEntry typSpoolFileEntry::FromSlice(QByteArrayView slice, qint64 width)
{
    typSpoolFileEntry entry;
    // A negative width counts as 0 and gives a blank record; a short slice leaves the rest blank.
    const qsizetype n = static_cast<qsizetype>(std::clamp<qint64>(std::min<qint64>(width, slice.size()), 0, kSize));
    if (n > 0)
        std::memcpy(entry.bytes_.data(), slice.data(), static_cast<size_t>(n));
    return entry;
}

void typSpoolFileEntry::SetField(qsizetype offset, qsizetype width, QByteArrayView value)
{
    const qsizetype n = std::min(width, value.size());
    char* out = bytes_.data() + offset;
    if (n > 0)
        std::memcpy(out, value.data(), static_cast<size_t>(n));
    std::memset(out + n, ' ', static_cast<size_t>(width - n));
}

void typSpoolFileEntry::NormaliseJobNumber()
{
    // The setter cuts and blank-fills: six characters, then the field's ten.
    SetJobNumber(rt::Trim(JobNumber()).leftJustified(6, ' ', true));
    const QByteArray job = JobNumber();
    // The rest of the first pass holds at most five digits.
    const qint64 number = NumericValue(QByteArrayView(job).sliced(1));
    // For example, "J123" is first padded to six characters, then read as 123 and stored as
    // "J00123".
    SetJobNumber(job.left(1) + QByteArray::number(number).rightJustified(5, '0'));
}

bool typSpoolFileEntry::StampIfUndated(const QDate& today)
{
    // Only days the runtime's dates hold (years 100 to 9999) are written.
    if (!today.isValid() || today.year() < 100 || today.year() > 9999)
        return false;
    // Either one being filled counts as dated, so a half-filled pair is left alone.
    if (!rt::Trim(ListDate()).isEmpty() || !rt::Trim(ListTime()).isEmpty())
        return false;
    const rt::Date day = rt::Date::FromQDate(today);
    SetListDate(rt::Format(day, QStringLiteral("MM/dd/yy")).toLatin1());
    SetSpoolDate(rt::Format(day, QStringLiteral("yyyyMMdd")).toLatin1());
    SetSpoolTime("23:59:01");
    SetListTime("23:59:59");  // cut to the field's five characters
    return true;
}

bool typSpoolFileEntry::OwnerIs(QByteArrayView user) const
{
    const QByteArray wanted = rt::RTrim(user);
    // Without this, a blank user would match a record whose owner is blank.
    if (wanted.isEmpty())
        return false;
    const QByteArray owner = Owner();
    // The name ends at the first dot or blank, so "MGR.SYS" belongs to "MGR"; a user given with a
    // dot never matches.
    const qsizetype end = std::find_if(owner.cbegin(), owner.cend(), [](char c) { return c == '.' || c == ' '; })
        - owner.cbegin();
    return rt::StrComp(QByteArrayView(owner).first(end), wanted, rt::CompareMethod::Text) == 0;
}

}  // namespace hostlink
