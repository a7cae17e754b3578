// What the host link makes of reply bytes: the index records, their local-copy names and the
// print-line converters.
//   records: a record from a slice is always its fixed size, holds the slice (padded to the
//     width) at its start and reads back field by field;
//   local-copy names: a name is refused with error 52 or is one safe name part (no path
//     separator, no control character, not hidden);
//   converters: each line gives one output item, no longer than the line plus its line ends,
//     blank lines and page break; the pass item by item and the pass into one buffer agree.

#include "FuzzTarget.h"
#include "hostfiles/HostFiles.h"
#include "hostlink/PrintLineConverter.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/runtime/RuntimeError.h"
#include "util/StringBuilder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

void CheckName(const QByteArray& name) {
    fuzz::Check(!name.isEmpty() && name != "." && name != ".." && !name.startsWith('.'), "a copy name is not hidden");
    for (const char c : name)
        fuzz::Check(c != '/' && c != '\\' && uchar(c) >= 32 && c != 127, "a copy name is one safe name part");
}

template <typename Record, typename Name>
void CopyName(const Record& record, Name name) {
    try {
        const QByteArray made = name(record);
        CheckName(made);
        fuzz::Check(name(record) == made, "a copy name is the same each time");
    } catch (const rt::RuntimeError& error) {
        fuzz::Check(error.Number() == 52, "a name that cannot be is refused with 52");
    }
}

void Records(const QByteArray& bytes) {
    const qint64 widths[] = {hostlink::typPrintFileEntry::kSize, hostlink::typSpoolFileEntry::kSize, bytes.size(), 1, 0, 300};
    for (const qint64 width : widths) {
        const QByteArray slice = bytes.left(width > 0 ? width : 0);
        const auto report = hostlink::typPrintFileEntry::FromSlice(slice, width);
        fuzz::Check(report.Bytes().size() == hostlink::typPrintFileEntry::kSize, "a report record is 160 bytes");
        if (width > 0 && !slice.isEmpty()) {
            const qsizetype held = qMin<qsizetype>(width, hostlink::typPrintFileEntry::kSize);
            fuzz::Check(report.Bytes().left(held) == slice.leftJustified(held, ' ', true), "a report record holds its slice");
        }
        fuzz::Check(report.FileNum() + report.User() + report.Account() + report.Group() == report.Bytes().left(30),
                    "report fields read the record's bytes");
        CopyName(report, hostfiles::ReportCopyName);

        const auto listing = hostlink::typSpoolFileEntry::FromSlice(slice, width);
        fuzz::Check(listing.Bytes().size() == hostlink::typSpoolFileEntry::kSize, "a listing record is 167 bytes");
        CopyName(listing, hostfiles::ListingCopyName);
    }
    hostlink::typPrintFileEntry edited;
    edited.SetReportTitle(bytes);
    fuzz::Check(edited.ReportTitle() == bytes.left(30).leftJustified(30, ' ', true), "a field takes exactly its width");
    fuzz::Check(edited.Bytes().size() == hostlink::typPrintFileEntry::kSize, "a field write keeps the record's size");
}

void Converters(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    // The first byte picks the context; the rest are lines.
    const uchar pick = uchar(bytes[0]);
    hostlink::ConverterContext ctx;
    ctx.nebu = pick & 1;
    ctx.tab = (pick >> 1) & 3;
    ctx.jobStdlist = pick & 8;
    ctx.offsetLines = (pick >> 4) + ((pick & 0x80) ? 10 : 0);
    ctx.removeOneBlankLineOnMacro = (pick >> 6) & 1;
    QList<QString> told;
    ctx.status = [&told](int16_t, const QString& text) { told.append(text); };
    const QList<QByteArray> lines = bytes.mid(1).split('\n');

    // A line's output beyond its own bytes: its line ends, the most blank lines an advance
    // code asks for and a page break with the widest top margin.
    const qsizetype extra = 2 + 2 + 64 * 3 + 1 + hostlink::GetTopMarginLines(20).size();
    hostlink::ConverterState state;
    qint64 index = 0;
    for (const QByteArray& line : lines) {
        ++index;
        QByteArray out;
        try {
            out = ctx.nebu ? hostlink::ProcessWriteLineNEBU(state, index, line, ctx)
                           : hostlink::ProcessWriteLineMPE(state, index, line, ctx);
        } catch (const rt::RuntimeError&) {
            continue;  // the pass reports it and goes on with the next line
        }
        fuzz::Check(out.size() <= line.size() + extra, "a line's output stays within its documented size");
    }

    util::StringBuilder received, again, items;
    for (const QByteArray& line : lines) {
        received.Add(line);
        again.Add(line);
    }
    hostlink::ConverterState byItem, byBuffer;
    QByteArray joined;
    hostlink::RunConversionPass(received, items, byItem, ctx, true, {});
    hostlink::RunConversionPassInto(again, joined, byBuffer, ctx, false, {});
    fuzz::Check(items.ToString() == joined, "the one-buffer pass gives the item pass joined");
    fuzz::Check(received.lCount() == 0 && again.lCount() == 0, "a pass lets its received lines go");
}

}  // namespace

ZRV_FUZZ_TARGET(HostRecords) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Records(bytes);
    Converters(bytes);
}
