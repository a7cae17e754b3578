#include "printing/PrintProfiles.h"

#include "hostlink/CSocketPVRT.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "platform/socket/SocketMgr.h"
#include "printing/PrintState.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <vector>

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

hostlink::HostRequest ProfileListRequest(const QString& userName)
{
    return hostlink::HostRequest::Standard("13", "01", "00").Message(Fit(rt::ToCp1252(userName), kProfileFieldWidth));
}

// Once the program closes nothing more is asked of the host or saved on it.
bool ProfileRequestsGo() { return hostlink::gSocketPVRT && !util::Util().gbooClosing; }

bool SendProfileRequest(const hostlink::HostRequest& request,
                        std::function<void(const QByteArray& status, bool accepted, bool late)> onAnswer)
{
    if (!ProfileRequestsGo())
        return false;
    hostlink::Purpose purpose;
    purpose.answered = std::move(onAnswer);
    return hostlink::gSocketPVRT->Send(request, std::move(purpose)) != 0;
}

namespace {

using Answer = ProfileCommand::Answer;

// Entries are one profile whatever blanks pad them.
QByteArray EntryKey(const QByteArray& entry) { return rt::Trim(entry); }

// Where an entry is in a list (from element 1); 0 when it is not.
size_t IndexOf(const std::vector<QByteArray>& list, const QByteArray& key)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (!list[i].isEmpty() && EntryKey(list[i]) == key)
            return i;
    return 0;
}

// The host sorts its list by the upper-cased entries as it sends them: the type's letter, ":"
// and the name padded to its field.
QByteArray SortKey(const QByteArray& entry) { return rt::UCase(entry.leftJustified(2 + kProfileFieldWidth, ' ')); }

// Put where the host's sorted list would put it: after every entry not greater.
void Place(std::vector<QByteArray>& list, const QByteArray& entry)
{
    const QByteArray key = SortKey(entry);
    auto at = list.begin() + 1;
    while (at != list.end() && rt::StrComp(SortKey(*at), key) <= 0)
        ++at;
    list.insert(at, entry);
}

void Hold(std::vector<QByteArray>& list, const QByteArray& entry, bool held)
{
    const size_t at = IndexOf(list, EntryKey(entry));
    if (held && at == 0)
        Place(list, entry);
    else if (!held && at != 0)
        list.erase(list.begin() + qsizetype(at));
}

// The commands on one profile that count, by the rule: the last one not left out decides.
const ProfileCommand* Deciding(const std::vector<ProfileCommand>& commands, const QByteArray& key)
{
    const ProfileCommand* last = nullptr;
    for (const ProfileCommand& c : commands)
        if (c.answer != Answer::None && EntryKey(c.entry) == key)
            last = &c;
    return last;
}

// The host carried out the profile's commands up to its last accepted one, whatever became of
// those before it: that one's outcome is what the host holds, so it joins the list and they
// all leave the book.
void Fold(const QByteArray& key)
{
    PrintState& s = Print();
    const ProfileCommand* last = nullptr;
    for (const ProfileCommand& c : s.profileCommands)
        if (c.answer == Answer::Accepted && EntryKey(c.entry) == key)
            last = &c;
    if (!last)
        return;
    Hold(s.heldProfiles, last->entry, last->save);
    const uint64_t upTo = last->number;
    std::erase_if(s.profileCommands, [&](const ProfileCommand& c) { return c.number <= upTo && EntryKey(c.entry) == key; });
}

}  // namespace

uint64_t NextProfileCommand() { return ++Print().profileCommandsSent; }

void ProfileCommandSent(uint64_t number, const QString& entry, bool save)
{
    PrintState& s = Print();
    ProfileCommand command;
    command.number = number;
    command.entry = rt::ToCp1252(entry);
    command.save = save;
    // Sent, it is the host's to answer.
    if (EntryKey(command.entry) == EntryKey(s.unsavedProfile))
        s.unsavedProfile.clear();
    s.profileCommands.push_back(std::move(command));
    WorkOutProfileStore();
}

void ProfileCommandAnswered(uint64_t number, bool accepted)
{
    PrintState& s = Print();
    for (ProfileCommand& c : s.profileCommands)
        if (c.number == number) {
            c.answer = accepted ? Answer::Accepted : Answer::None;
            Fold(EntryKey(c.entry));
            break;
        }
    WorkOutProfileStore();
}

void WorkOutProfileStore()
{
    PrintState& s = Print();
    std::vector<QByteArray> store = s.heldProfiles;
    std::vector<QByteArray> done;
    for (const ProfileCommand& c : s.profileCommands) {
        const QByteArray key = EntryKey(c.entry);
        if (std::find(done.begin(), done.end(), key) != done.end())
            continue;
        done.push_back(key);
        if (const ProfileCommand* last = Deciding(s.profileCommands, key))
            Hold(store, last->entry, last->save);
    }
    // The dialog's new entry, last, as the name dialog added it.
    if (!s.unsavedProfile.isEmpty() && IndexOf(store, EntryKey(s.unsavedProfile)) == 0)
        store.push_back(s.unsavedProfile);
    s.gProfileNames = std::move(store);
}

bool ProfileOnHost(const QString& entry)
{
    const PrintState& s = Print();
    const QByteArray key = EntryKey(rt::ToCp1252(entry));
    if (const ProfileCommand* last = Deciding(s.profileCommands, key))
        return last->save;
    return IndexOf(s.heldProfiles, key) != 0;
}

void DropNewProfile(const QString& entry)
{
    PrintState& s = Print();
    if (EntryKey(rt::ToCp1252(entry)) == EntryKey(s.unsavedProfile))
        s.unsavedProfile.clear();
    WorkOutProfileStore();
}

void ProfileListCame(bool again)
{
    PrintState& s = Print();
    const uint64_t before = again ? s.commandsBeforeList : s.profileCommandsSent;
    std::erase_if(s.profileCommands, [&](const ProfileCommand& c) { return c.number <= before; });
    s.heldProfiles = s.listedProfiles;
    // The dialog's new entry that the host lists is the host's.
    if (IndexOf(s.heldProfiles, EntryKey(s.unsavedProfile)) != 0)
        s.unsavedProfile.clear();
    WorkOutProfileStore();
}

size_t ProfileCommandsKept() { return Print().profileCommands.size(); }

bool AskProfilesAgain()
{
    if (!ProfileRequestsGo())
        return false;
    hostlink::Purpose purpose;
    purpose.again = true;
    if (hostlink::gSocketPVRT->Send(ProfileListRequest(ProfileUserName()), std::move(purpose)) == 0)
        return false;
    Print().commandsBeforeList = Print().profileCommandsSent;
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
