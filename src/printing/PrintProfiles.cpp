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
#include <optional>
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

// Entries are one profile whatever blanks pad them.
QByteArray EntryKey(const QByteArray& entry) { return rt::Trim(entry); }

bool StoreHolds(const std::vector<QByteArray>& store, const QByteArray& key)
{
    for (size_t i = 1; i < store.size(); ++i)
        if (!store[i].isEmpty() && EntryKey(store[i]) == key)
            return true;
    return false;
}

// By the rule, from the host's last list and the commands naming the entry; nullopt when no
// command names it.
std::optional<bool> HeldByCommands(const QByteArray& key, QByteArray* text = nullptr)
{
    std::optional<bool> held;
    for (const ProfileCommand& c : Print().profileCommands) {
        if (EntryKey(c.entry) != key)
            continue;
        if (!held)
            held = c.listed;
        if (c.answer != ProfileCommand::Answer::None)
            held = c.save;
        if (text)
            *text = c.entry;
    }
    return held;
}

}  // namespace

uint64_t NextProfileCommand() { return ++Print().profileCommandsSent; }

void ProfileCommandSent(uint64_t number, const QString& entry, bool save, bool newEntry)
{
    PrintState& s = Print();
    ProfileCommand command;
    command.number = number;
    command.entry = rt::ToCp1252(entry);
    command.save = save;
    const QByteArray key = EntryKey(command.entry);
    // Whether the host's last list holds it: what the first command naming it found, else
    // the store, which holds the list's entries that no command names.
    command.listed = !newEntry && StoreHolds(s.gProfileNames, key) && key != EntryKey(s.unsavedProfile);
    for (const ProfileCommand& c : s.profileCommands)
        if (EntryKey(c.entry) == key) {
            command.listed = c.listed;
            break;
        }
    s.profileCommands.push_back(std::move(command));
    // Sent, it is the host's to answer.
    if (key == EntryKey(s.unsavedProfile))
        s.unsavedProfile.clear();
    WorkOutProfileStore();
}

void ProfileCommandAnswered(uint64_t number, bool accepted)
{
    for (ProfileCommand& c : Print().profileCommands)
        if (c.number == number)
            c.answer = accepted ? ProfileCommand::Answer::Accepted : ProfileCommand::Answer::None;
}

void WorkOutProfileStore()
{
    PrintState& s = Print();
    std::vector<QByteArray>& store = s.gProfileNames;
    QByteArrayList keys;
    for (const ProfileCommand& c : s.profileCommands)
        if (!keys.contains(EntryKey(c.entry)))
            keys << EntryKey(c.entry);
    const QByteArray unsaved = EntryKey(s.unsavedProfile);
    if (!unsaved.isEmpty() && !keys.contains(unsaved))
        keys << unsaved;
    for (const QByteArray& key : keys) {
        QByteArray text = s.unsavedProfile;
        const bool held = HeldByCommands(key, &text).value_or(false) || key == unsaved;
        if (held && !StoreHolds(store, key))
            store.push_back(text);
        if (!held)
            for (size_t i = 1; i < store.size(); ++i)
                if (!store[i].isEmpty() && EntryKey(store[i]) == key)
                    store[i].clear();
    }
}

bool ProfileOnHost(const QString& entry)
{
    const QByteArray key = EntryKey(rt::ToCp1252(entry));
    if (const std::optional<bool> held = HeldByCommands(key))
        return *held;
    return key != EntryKey(Print().unsavedProfile) && StoreHolds(Print().gProfileNames, key);
}

void DropNewProfile(const QString& entry)
{
    PrintState& s = Print();
    const bool held = ProfileOnHost(entry);
    const QByteArray key = EntryKey(rt::ToCp1252(entry));
    if (key == EntryKey(s.unsavedProfile))
        s.unsavedProfile.clear();
    if (held)
        return;
    for (size_t i = 1; i < s.gProfileNames.size(); ++i)
        if (EntryKey(s.gProfileNames[i]) == key)
            s.gProfileNames[i].clear();
}

void ProfileListCame(bool again)
{
    PrintState& s = Print();
    const uint64_t before = again ? s.commandsBeforeList : s.profileCommandsSent;
    std::erase_if(s.profileCommands, [&](const ProfileCommand& c) { return c.number <= before; });
    s.gProfileNames = s.listedProfiles;
    for (ProfileCommand& c : s.profileCommands)
        c.listed = StoreHolds(s.gProfileNames, EntryKey(c.entry));
    // The dialog's new entry that the host lists is the host's.
    if (StoreHolds(s.gProfileNames, EntryKey(s.unsavedProfile)))
        s.unsavedProfile.clear();
    WorkOutProfileStore();
}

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
