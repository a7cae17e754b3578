// Local-copy file names: made from the shown record of the file, so the local-copies tab
// can split them at their "-" separators again.

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace hostfiles {

namespace {

QByteArray Slashes(QByteArray name)
{
    name.replace('\\', ' ');
    name.replace('/', ' ');
    return name;
}

// The last rules of a made name or a key: no separator, no control character, not "." or
// ".." (52), not empty (52).
QByteArray Finished(const QByteArray& name)
{
    const QByteArray cleaned = rt::CleanNamePart(Slashes(name));
    if (cleaned.isEmpty())
        throw rt::RuntimeError(52, QStringLiteral("Get_File_Name"));
    return cleaned;
}

// The text between the fourth and fifth "-" (part 12 of a listing-copy name), when at
// least two characters long.
QByteArray SpoolIdPart(const QByteArray& name)
{
    qsizetype start = -1;
    qsizetype at = -1;
    for (int n = 0; n < 5; ++n) {
        at = name.indexOf('-', at + 1);
        if (at < 0)
            return {};
        if (n == 3)
            start = at + 1;
    }
    const QByteArray part = name.mid(start, at - start);
    return part.size() >= 2 ? part : QByteArray();
}

QByteArray LastSixTrimmed(const QByteArray& text) { return rt::RTrim(text.right(6)); }

}  // namespace

QByteArray ReplaceCharacters(const QByteArray& filename)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Function ReplaceCharacters"),
                                [&] { return errortrap::TraceArgs().Value("filename", filename).Text(); });
    QByteArray out;
    frame.Do(1, [&] {
        out = filename;
        for (char& c : out) {
            switch (c) {
            case '&': c = '+'; break;
            case '.':
            case '?':
            case '|':
            case ':':
            case '/':
            case '\\': c = '!'; break;
            case '-': c = '_'; break;
            case '<': c = '['; break;
            case '>': c = ']'; break;
            case '"': c = '\''; break;
            case '*': c = '@'; break;
            default: break;
            }
        }
    });
    return out;
}

namespace {
QByteArray RawReportCopyName(const hostlink::typPrintFileEntry& r)
{
    QByteArray name = rt::RTrim("TQPL-" + r.FileDate() + '-' + r.JobNum());
    name += "-O0" + rt::RTrim(r.FileNum());
    name += '-' + ReplaceCharacters(rt::RTrim(r.Program()));
    name += '-' + ReplaceCharacters(rt::RTrim(r.ProgramTitle()));
    name += '-' + ReplaceCharacters(rt::RTrim(r.ReportTitle()));
    name += '-' + QByteArray::number(r.LineCountValue());
    return name;
}
}  // namespace

QByteArray ReportCopyName(const hostlink::typPrintFileEntry& r) { return Finished(RawReportCopyName(r)); }

// The host's lines field through "###,###,##0". The field is text and may hold an exponent
// ("24d20"): the count is formatted as the number it reads as, and one too large for any
// number (Val's overflow) is written as the host sent it.
namespace {
QByteArray ListingLines(const QByteArray& field)
{
    double lines = 0;
    try {
        lines = rt::Val(field);
    } catch (const rt::RuntimeError& error) {
        if (error.Number() != 6)
            throw;
        return rt::Trim(field);
    }
    return rt::ToCp1252(rt::Format(lines, QStringLiteral("###,###,##0")));
}
}  // namespace

namespace {
QByteArray RawListingCopyName(const hostlink::typSpoolFileEntry& s)
{
    const QByteArray name = "OUT-" + s.SpoolDate() + '-' + rt::RTrim(s.FileDesc()) + '-' + rt::RTrim(s.JobNumber()) +
                            '-' + rt::RTrim(s.SpoolFileId()) + '-' + ListingLines(s.Lines());
    return rt::RTrim(name);
}
}  // namespace

QByteArray ListingCopyName(const hostlink::typSpoolFileEntry& s) { return Finished(RawListingCopyName(s)); }

namespace {
// The name of a row of the local-copies tab, or nothing when no row holds the key.
std::optional<QByteArray> GridName(CommandWindow& w, const QByteArray& key)
{
    // A name the tab lists is a file of the print-file folder as it is: "\" and control
    // characters are letters of it there. One that could name no such file (a cell written
    // by other hands) is no match.
    const auto listed = [](const QByteArray& name) -> std::optional<QByteArray> {
        if (PlainFileName(rt::FromCp1252(name)))
            return name;
        return std::nullopt;
    };
    if (w.FileTypeOption() == 1) {
        controls::ZRVDataGrid* grid = w.Grid(2);
        for (int row = 1; row < RowTotal(grid); ++row)
            if (CellBytes(grid, row, 10) == key)
                return listed(CellBytes(grid, row, 10));
        return std::nullopt;
    }
    controls::ZRVDataGrid* grid = w.Grid(3);
    // The whole name first; the spool file id's last six characters only as a fallback.
    for (int row = 1; row < RowTotal(grid); ++row)
        if (CellBytes(grid, row, 9) == key)
            return listed(CellBytes(grid, row, 9));
    const QByteArray part = LastSixTrimmed(SpoolIdPart(key));
    if (!part.isEmpty())
        for (int row = 1; row < RowTotal(grid); ++row)
            if (LastSixTrimmed(CellBytes(grid, row, 5)) == part)
                return listed(CellBytes(grid, row, 9));
    return std::nullopt;
}

// The name from a shown record, or the key, before its last rules.
QByteArray MadeName(const QByteArray& key)
{
    const hostlink::HostLinkState& g = hostlink::HostLink();
    if (key.startsWith('P')) {
        const QByteArray number = rt::RTrim(key.mid(2));
        for (size_t i = 1; i < g.gShownPrintFiles.size(); ++i)
            if (g.gShownPrintFiles[i].FileNum() == number)
                return RawReportCopyName(g.gShownPrintFiles[i]);
    } else {
        for (size_t i = 1; i < g.gShownSpoolFiles.size(); ++i)
            if (rt::RTrim(g.gShownSpoolFiles[i].SpoolFileId()) == key)
                return RawListingCopyName(g.gShownSpoolFiles[i]);
    }
    return key;
}
}  // namespace

QString Get_File_Name(const QString& strShortName)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Function Get_File_Name"),
                                [&] { return errortrap::TraceArgs().Value("strShortName", strShortName).Text(); });
    QByteArray name;
    std::optional<QByteArray> listed;
    frame.Do(1, [&] {
        const QByteArray shortName = rt::ToCp1252(strShortName);
        const qsizetype bar = shortName.indexOf('|');
        const QByteArray key = bar >= 0 ? rt::RTrim(shortName.mid(bar + 1)) : shortName;
        CommandWindow* w = Window();
        if (w && w->Tab() == 2) {
            listed = GridName(*w, key);
            name = key;
        } else {
            name = MadeName(key);
        }
    });
    // A listed copy is opened by the very name the tab shows, or a look-alike would be.
    if (listed)
        return rt::FromCp1252(*listed);
    // A name that would name no file of its own (nothing left, "." or "..") is refused to the
    // caller, whose handler knows what the file was for; so is a step left without a name.
    return rt::FromCp1252(Finished(name));
}

}  // namespace hostfiles
