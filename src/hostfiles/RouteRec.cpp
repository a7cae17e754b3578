/*
 * Fills the fixed-width fields of the route record and builds the route request's text from it.
 * RouteMessage lends its record to the shared gRouteRec, has MoveGenericToRouteRequest copy that
 * into the shared gGenericCopy, and takes the text from there, so the order of these steps
 * matters.
 */
#include "hostfiles/RouteRec.h"

#include "hostfiles/HostFilesState.h"
#include "errortrap/TraceFrame.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

namespace hostfiles {

void typRouteRec::Set(qsizetype offset, qsizetype width, QByteArrayView value)
{
    const qsizetype n = qMin(width, value.size());
    // An empty view may carry no data pointer at all, which memcpy must not be given.
    if (n > 0)
        std::memcpy(bytes_.data() + offset, value.data(), size_t(n));
    // Blanking the rest keeps the tail of a longer earlier value from surviving: "12" in a field
    // of 6 becomes "12" and four blanks, and an empty value blanks the whole field.
    std::memset(bytes_.data() + offset + n, ' ', size_t(width - n));
}

bool typRouteRec::DesignatorBlank() const
{
    for (qsizetype i = 0; i < 30; ++i)
        if (bytes_[i] != ' ')
            return false;
    return true;
}

QByteArray CleanRouteUserName(const QByteArray& name)
{
    QByteArray out = name;
    for (char& c : out) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
        if (!keep)
            c = ' ';
    }
    return out;
}

void MoveGenericToRouteRequest()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MoveGenericToRouteRequest"),
                                QStringLiteral("()"));
    frame.Do(1, [] {
        // memcpy does not grow its target, so a short buffer is padded first; what lies beyond the
        // record stays as it was.
        QByteArray& buffer = util::Util().gGenericCopy;
        if (buffer.size() < util::kGenericCopySize)
            buffer.append(QByteArray(util::kGenericCopySize - buffer.size(), ' '));
        std::memcpy(buffer.data(), State().gRouteRec.Bytes().constData(), size_t(typRouteRec::kSize));
    });
}

QByteArray RouteMessage(const typRouteRec& record, const QByteArray& userName)
{
    HostFilesState& g = State();
    QByteArray& buffer = util::Util().gGenericCopy;
    buffer = QByteArray(util::kGenericCopySize, ' ');
    // The copy reads only gRouteRec, so the current route is set aside and put back afterwards.
    const typRouteRec saved = g.gRouteRec;
    g.gRouteRec = record;
    MoveGenericToRouteRequest();
    g.gRouteRec = saved;
    return buffer.left(typRouteRec::kSize) + CleanRouteUserName(userName);
}

}  // namespace hostfiles
