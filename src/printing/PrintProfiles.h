#pragma once
// Printer profiles kept on the host: the key that names one, the parameter record the
// save sends, the requests of command 13, and the host link's view of the print dialog.
//
// An entry is "P:" or "G:" followed by the name: 30 blank-padded characters when the
// host listed it, the name as typed when the name dialog made it. Owner and type always
// come from the entry's own letter, never from the dialog's type option, so a profile is
// saved or deleted under the owner it was listed with.

#include "hostlink/HostRequest.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace printing {

inline constexpr int kProfileFieldWidth = 30;
inline constexpr int kProfileKeyWidth = 60;
inline constexpr int kProfileValueWidth = 60;
// The parameter record: key 60, parameter name 30, value 60.
inline constexpr int kProfileParmRecordWidth = kProfileKeyWidth + kProfileFieldWidth + kProfileValueWidth;
inline constexpr char kGlobalOwner[] = "$GLOBAL$";

// The nine parameters of a profile, in the order they are saved.
inline constexpr std::array<const char*, 9> kProfileParameters = {
    "FormatFile", "Printer", "FontName", "FontSize", "Orientation", "MarginTop", "MarginLeft", "Copies", "VLM"};

// A global entry begins with "G" (case counts); anything else is private.
bool IsGlobalEntry(const QString& entry);

// Owner then name, each blank-padded and cut to 30: the owner is "$GLOBAL$" for a global
// entry, else the user's name; the name is the entry from its third character.
QByteArray ProfileKey(const QString& entry, const QString& userName);

// The record the save sends for one parameter and the host returns on a fetch.
QByteArray ProfileParmRecord(const QByteArray& key, const QByteArray& parmName, const QByteArray& parmValue);

// The requests of command 13 (each through the host link's builder, so every other field
// goes out blank).
hostlink::HostRequest ProfileFetchRequest(const QByteArray& key);
hostlink::HostRequest ProfileSaveBeginRequest(bool global);
hostlink::HostRequest ProfileSaveParmRequest(const QByteArray& message);
hostlink::HostRequest ProfileSaveEndRequest();
hostlink::HostRequest ProfileDeleteRequest(const QByteArray& key);
// The list of the user's and the global profiles, as the start asks for it.
hostlink::HostRequest ProfileListRequest(const QString& userName);

// Whether the program may ask the host anything: it has its link and is not closing.
bool ProfileRequestsGo();
// Sends on the program's host link; false when nothing went (no link, the program closing,
// or the link could not send it). `onAnswer`, for a save's end or a delete: the host's
// answer, whether it did what was asked (also false when the host leaves it unanswered), and
// whether the answer came late: after its wait ended, the host did it after all.
bool SendProfileRequest(const hostlink::HostRequest& request,
                        std::function<void(const QByteArray& status, bool accepted, bool late)> onAnswer = {});

// The store (Print().gProfileNames) lists a profile as the host holds it: the host's last
// list, with on top the saves (the entry added) and deletes (the entry removed) sent after
// that list was asked, in the order sent: one accepted (in time or late) applied, one
// awaited shown as sent, one refused or unanswered left out; and the dialog's new entry
// while the host has not taken it. It is worked out again from these, never put back, each
// profile where the host's sorted list would put it. A profile's commands up to the last one
// the host carried out are settled: they fold into the list, so the book stays small.
//
// The number of a save or delete about to go.
uint64_t NextProfileCommand();
// It went, for `entry`; the store shows it as sent.
void ProfileCommandSent(uint64_t number, const QString& entry, bool save);
// Its answer came (`accepted` in time or late), or none will (refused or unanswered); the
// store is worked out again.
void ProfileCommandAnswered(uint64_t number, bool accepted);
void WorkOutProfileStore();
// Whether the host holds the entry, by its last list and the commands since.
bool ProfileOnHost(const QString& entry);
// The dialog's new entry is its own no more: it stays only when the host holds it.
void DropNewProfile(const QString& entry);
// A list ended (Print().listedProfiles holds it whole): it is the host's last list; the
// commands sent before it was asked are in it. `again`: the newest the dialog asked again;
// else the start's, asked after everything sent so far (on an earlier link).
void ProfileListCame(bool again = false);
// Commands in the book (tests).
size_t ProfileCommandsKept();
// Asks the host for the list again; false when nothing went.
bool AskProfilesAgain();

// The signed-on user's name from the session object; empty when there is none.
QString ProfileUserName();

// Which values replies the screen may take. The host link lets through only the answer to
// the newest fetch (an older one's, or one given up, never reaches the dialog). It is applied
// only when that fetch is for the entry now selected and no save or other selection came
// after it: an older answer would put another profile's (or the overwritten profile's old)
// values on screen under a clean mark, and printing would use them.
//
// Until the newest fetch's values have come, the entry it was for shows no values as its own:
// they are awaited, and missing once the fetch is known unanswered (a late answer still fills
// the screen while the fetch stands).
class ProfileReplies {
public:
    // A fetch for `key` went out; every earlier one is outgrown.
    void Fetched(const QByteArray& key);
    // The screen is what counts now (a save, or a selection that fetched nothing): every
    // fetch so far is outgrown, and so is the rest of a reply being applied.
    void Outgrown();
    // A values reply begins; true when it and its pairs go on screen. `selectedKey` is the
    // key of the entry now selected, empty when none is.
    bool Begins(const QByteArray& selectedKey);
    // Whether the pairs of the reply now arriving go on screen.
    bool Applying() const { return applying_; }
    // The values reply ended; true when it went on screen: the fetch's values came.
    bool Ends();
    // The newest fetch is known unanswered; true when it still stands for `selectedKey`.
    bool Missed(const QByteArray& selectedKey);
    // Whether the values of the entry of `selectedKey` are awaited (on their way, or missing).
    bool Awaited(const QByteArray& selectedKey) const
    {
        return newestStands_ && !came_ && !selectedKey.isEmpty() && selectedKey == newestKey_;
    }
    bool Missing(const QByteArray& selectedKey) const { return Awaited(selectedKey) && missing_; }

private:
    QByteArray newestKey_;
    bool newestStands_ = false;
    bool applying_ = false;
    bool came_ = false;
    bool missing_ = false;
};

}  // namespace printing
