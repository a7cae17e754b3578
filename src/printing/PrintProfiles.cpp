#include "printing/PrintProfiles.h"

#include "hostlink/CSocketPVRT.h"
#include "platform/runtime/Cp1252.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>

namespace printing {

namespace {

QByteArray Fit(const QByteArray& text, int width) { return text.left(width).leftJustified(width, ' '); }

}  // namespace

bool IsGlobalEntry(const QString& entry) { return entry.startsWith(QLatin1Char('G')); }

QByteArray ProfileKey(const QString& entry, const QString& userName)
{
    const QByteArray owner = IsGlobalEntry(entry) ? QByteArray(kGlobalOwner) : rt::ToCp1252(userName);
    return Fit(owner, kProfileFieldWidth) + Fit(rt::ToCp1252(entry.mid(2)), kProfileFieldWidth);
}

QByteArray ProfileParmRecord(const QByteArray& key, const QByteArray& parmName, const QByteArray& parmValue)
{
    return Fit(key, kProfileKeyWidth) + Fit(parmName, kProfileFieldWidth) + Fit(parmValue, kProfileValueWidth);
}

hostlink::HostRequest ProfileFetchRequest(const QByteArray& key)
{
    return hostlink::HostRequest::Standard("13", "02", "00").Message(key);
}

hostlink::HostRequest ProfileSaveBeginRequest(bool global)
{
    return hostlink::HostRequest::Standard("13", "03", "01").Message(global ? "G" : "P");
}

hostlink::HostRequest ProfileSaveParmRequest(const QByteArray& message)
{
    // The four-character count parameter: set by this request alone.
    return hostlink::HostRequest::Standard("13", "03", "02").Set(sockets::Field::RecordCount, "0001").Message(message);
}

hostlink::HostRequest ProfileSaveEndRequest() { return hostlink::HostRequest::Standard("13", "03", "03").Message("Init"); }

hostlink::HostRequest ProfileDeleteRequest(const QByteArray& key)
{
    return hostlink::HostRequest::Standard("13", "04", "01").Message(key);
}

bool SendProfileRequest(const hostlink::HostRequest& request,
                        std::function<void(const QByteArray& status, bool accepted, bool late)> onAnswer)
{
    // Once the program closes nothing more is asked of the host or saved on it.
    if (!hostlink::gSocketPVRT || util::Util().gbooClosing)
        return false;
    hostlink::Purpose purpose;
    purpose.answered = std::move(onAnswer);
    hostlink::gSocketPVRT->Send(request, std::move(purpose));
    return true;
}

QString ProfileUserName()
{
    session::SessionServices* z = session::gZRVClass;
    return z ? z->strUserName() : QString();
}

void ProfileReplies::Fetched(const QByteArray& key)
{
    newestKey_ = key;
    newestStands_ = true;
    applying_ = false;
    came_ = false;
    missing_ = false;
}

void ProfileReplies::Outgrown()
{
    newestStands_ = false;
    applying_ = false;
}

bool ProfileReplies::Begins(const QByteArray& selectedKey)
{
    applying_ = newestStands_ && !selectedKey.isEmpty() && selectedKey == newestKey_;
    return applying_;
}

bool ProfileReplies::Ends()
{
    if (!applying_)
        return false;
    applying_ = false;
    came_ = true;
    missing_ = false;
    return true;
}

bool ProfileReplies::Missed(const QByteArray& selectedKey)
{
    if (!Awaited(selectedKey))
        return false;
    missing_ = true;
    return true;
}

}  // namespace printing
