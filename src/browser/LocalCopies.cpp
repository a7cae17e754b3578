#include "browser/LocalCopies.h"

#include "browser/BrowserState.h"
#include "browser/GridColumns.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Strings.h"
#include "util/FileUtils.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace browser {

namespace {

const QString kLocalCopiesForm = QStringLiteral("TolqafrmMain");

// The positions of the name's first "-", from its start: no part needs more than six.
// Asked for every cell of a long list, so kept off the heap.
struct Separators {
    explicit Separators(const QString& name)
    {
        for (qsizetype i = name.indexOf(QLatin1Char('-')); i >= 0 && count < at.size();
             i = name.indexOf(QLatin1Char('-'), i + 1))
            at[count++] = i;
    }
    size_t size() const { return count; }
    qsizetype operator[](size_t i) const { return at[i]; }

    std::array<qsizetype, 6> at{};
    size_t count = 0;
};

// The text between the n-th and the next "-" (n from 1); empty when the name has fewer.
QString Between(const QString& name, const Separators& at, size_t n)
{
    if (n < 1 || at.size() < n + 1)
        return {};
    return name.mid(at[n - 1] + 1, at[n] - at[n - 1] - 1);
}

// YYYYMMDD as MM/DD/YYYY: characters 5-6, the last two, characters 1-4.
QString DateText(const QString& d)
{
    if (d.isEmpty())
        return {};
    return rt::Mid(QStringView(d), 5, 2) + QLatin1Char('/') + rt::Right(QStringView(d), 2) + QLatin1Char('/') +
           rt::Left(QStringView(d), 4);
}

// The zero date's text, as an empty or unreadable copy shows it.
const QString& ZeroDateText()
{
    static const QString text = rt::Format(rt::Date(), QStringLiteral("mm/dd/yyyy hh:mm"));
    return text;
}

// The copy's time by the whole path, for what the folder's descriptor cannot answer alike.
// The name as the listing gave it: a "\" in it is a letter.
QString PathDateTime(const QString& folder, const QString& name)
{
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    return rt::Format(util::GetFileDateLastModified(path), QStringLiteral("mm/dd/yyyy hh:mm"));
}

}  // namespace

namespace {
QString FileNamePart(const QString& strFileName, int32_t lngPart)
{
    const Separators at(strFileName);
    switch (lngPart) {
    case fnpTQPLJob: return Between(strFileName, at, 2);
    case fnpTQPLFileName: return Between(strFileName, at, 3);
    case fnpTQPLProgram: return Between(strFileName, at, 4);
    case fnpOUTJob: return Between(strFileName, at, 3);
    case fnpOUTSpoolFileID: return Between(strFileName, at, 4);
    case fnpOUTFileDesc: return Between(strFileName, at, 2);
    case fnpTQPLDate:
    case fnpOUTDate: return DateText(Between(strFileName, at, 1));
    case fnpTQPLTitles: {
        if (at.size() < 5)
            return {};
        const QString rest = strFileName.mid(at[4] + 1);
        const qsizetype last = rest.lastIndexOf(QLatin1Char('-'));
        return last < 0 ? QString() : rt::Trim(QStringView(rest).left(last));
    }
    case fnpTQPLLines: {
        if (at.size() < 6)
            return {};
        const QString rest = strFileName.mid(at[5] + 1);
        const qsizetype last = rest.lastIndexOf(QLatin1Char('-'));
        const qsizetype dot = last < 0 ? -1 : rest.indexOf(QLatin1Char('.'), last + 1);
        return dot < 0 ? QString() : rest.mid(last + 1, dot - last - 1);
    }
    case fnpOUTLines: {
        if (at.size() < 5)
            return {};
        const qsizetype from = at[4] + 1;
        const qsizetype dot = strFileName.indexOf(QLatin1Char('.'), from);
        return dot < 0 ? QString() : strFileName.mid(from, dot - from);
    }
    case fnpTQPLLocalName:
    case fnpOUTLocalName: return strFileName;
    case fnpTQPLLocalDateTime:
    case fnpOUTLocalDateTime: {
        LocalCopyTimes times(hostlink::HostLink().gPrintFileFolder);
        return QString::fromLatin1(times.Text(strFileName));
    }
    default: return {};
    }
}
}  // namespace

QString Get_File_Name_Part(const QString& strFileName, int32_t lngPart)
{
    errortrap::TraceFrame frame(kLocalCopiesForm, QStringLiteral("Function Get_File_Name_Part"), [&] {
        return errortrap::TraceArgs().Value("strFileName", strFileName).Value("lngPart", lngPart).Text();
    });
    QString part;
    frame.Do(1, [&] { part = FileNamePart(strFileName, lngPart); });
    return part;
}

LocalCopyTimes::LocalCopyTimes(const QString& folder, bool listed) : folder_(folder), listed_(listed)
{
    if (!folder.isEmpty())
        dir_ = ::open(QFile::encodeName(rt::NativePath(folder)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

LocalCopyTimes::~LocalCopyTimes()
{
    if (dir_ >= 0)
        ::close(dir_);
}

QByteArrayView LocalCopyTimes::Text(const QString& name)
{
    auto fallback = [&](const QString& text) {
        const QByteArray bytes = text.toLatin1();
        const size_t n = std::min(size_t(bytes.size()), text_.size());
        std::memcpy(text_.data(), bytes.constData(), n);
        return QByteArrayView(text_.data(), qsizetype(n));
    };
    // A name that is a path of its own, or a folder that does not open, takes the whole path
    // as it always did.
    if (dir_ < 0 || name.isEmpty() || name.contains(QLatin1Char('/')))
        return fallback(PathDateTime(folder_, name));
    const QByteArray native = QFile::encodeName(name);
    // Only a regular, non-empty file that opens has a date; an open never blocks or reads.
    constexpr int kOpen = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    struct stat st {};
    auto dated = [&] { return S_ISREG(st.st_mode) && st.st_size > 0; };
    if (listed_) {
        const int fd = ::openat(dir_, native.constData(), kOpen);
        if (fd < 0)
            return fallback(ZeroDateText());
        const bool ok = ::fstat(fd, &st) == 0 && dated();
        ::close(fd);
        if (!ok)
            return fallback(ZeroDateText());
    } else {
        if (::fstatat(dir_, native.constData(), &st, 0) != 0 || !dated())
            return fallback(ZeroDateText());
        const int fd = ::openat(dir_, native.constData(), kOpen);
        if (fd < 0)
            return fallback(ZeroDateText());
        ::close(fd);
    }
    const time_t seconds = st.st_mtim.tv_sec;
    struct tm local {};
    if (!::localtime_r(&seconds, &local))
        return fallback(ZeroDateText());
    const int year = local.tm_year + 1900;
    // Four-digit years, as every copy has; the runtime's own rules for anything else.
    if (year < 1000 || year > 9999 || local.tm_sec > 59)
        return fallback(PathDateTime(folder_, name));
    const int n = std::snprintf(text_.data(), text_.size(), "%02d/%02d/%04d %02d:%02d", local.tm_mon + 1,
                                local.tm_mday, year, local.tm_hour, local.tm_min);
    return QByteArrayView(text_.data(), n);
}

std::vector<QString> ListLocalCopies(const QString& folder, LocalKind kind)
{
    std::vector<QString> names;
    if (folder.isEmpty())
        return names;
    // The listing's own entry types tell regular files from links, folders and special
    // files, so a folder of thousands of copies is read without a look at each file.
    DIR* dir = ::opendir(QFile::encodeName(rt::NativePath(folder)).constData());
    if (!dir)
        return names;
    const QByteArrayView prefix = kind == LocalKind::Report ? QByteArrayView("TQPL") : QByteArrayView("OUT");
    const QByteArrayView extension(".txt");
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        // The prefix is exact (and leaves out hidden names); the extension of a report copy
        // is ".txt" in any case.
        if (!name.startsWith(prefix))
            continue;
        if (kind == LocalKind::Report &&
            (name.size() < extension.size() ||
             name.last(extension.size()).compare(extension, Qt::CaseInsensitive) != 0))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.push_back(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

namespace {

// The common road of both lists: emptied, both grids hidden, filled, the kind's grid
// sized and shown when it holds a name.
void LoadLocal(errortrap::TraceFrame& frame, std::vector<QString>& list, controls::ZRVDataGrid& grid2,
               controls::ZRVDataGrid& grid3, controls::ZRVDataGrid& shown, int columns,
               const std::function<std::vector<QString>()>& listing)
{
    if (!frame.Do(10, [&] { list.assign(1, QString()); }))
        return;
    if (!frame.Do(20, [&] {
            grid3.setVisible(false);
            grid2.setVisible(false);
        }))
        return;
    if (!frame.Do(30, [&] {
            std::vector<QString> names = listing();
            list.reserve(names.size() + 1);
            for (QString& name : names)
                list.push_back(std::move(name));
        }))
        return;
    frame.Do(40, [&] {
        if (list.size() < 2)
            return;
        shown.SetupGrid(columns, static_cast<int>(list.size()) - 1);
        shown.SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
        shown.setVisible(true);
    });
}

}  // namespace

void Load_Local_TQPL_Files(controls::ZRVDataGrid& grid2, controls::ZRVDataGrid& grid3)
{
    errortrap::TraceFrame frame(kLocalCopiesForm, QStringLiteral("Sub Load_Local_TQPL_Files"), QStringLiteral("()"));
    LoadLocal(frame, Browser().gLocalTQPLFiles, grid2, grid3, grid2, kGridColumnCount[kLocalReportGrid],
              [] { return ListLocalCopies(hostlink::HostLink().gPrintFileFolder, LocalKind::Report); });
}

void Load_Local_OUT_Files(controls::ZRVDataGrid& grid2, controls::ZRVDataGrid& grid3, int32_t fileTypeOption)
{
    errortrap::TraceFrame frame(kLocalCopiesForm, QStringLiteral("Sub Load_Local_OUT_Files"), QStringLiteral("()"));
    LoadLocal(frame, Browser().gLocalOUTFiles, grid2, grid3, grid3, kGridColumnCount[kLocalJobGrid], [&] {
        // Only while the tab shows job-listing copies.
        if (fileTypeOption != 2)
            return std::vector<QString>();
        return ListLocalCopies(hostlink::HostLink().gPrintFileFolder, LocalKind::JobListing);
    });
}

}  // namespace browser
