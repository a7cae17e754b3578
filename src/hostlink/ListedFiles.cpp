#include "hostlink/ListedFiles.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"

#include "platform/runtime/Strings.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace hostlink {

namespace {

using Kind = FileChange::Kind;

template <class Entry, class Key>
Entry* FindIn(std::vector<Entry>& list, const QByteArray& key, Key keyOf)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (keyOf(list[i]) == key)
            return &list[i];
    return nullptr;
}

typPrintFileEntry* ReportIn(const QByteArray& number)
{
    return FindIn(HostLink().gPrintFiles, number, [](const typPrintFileEntry& e) { return e.FileNum(); });
}

typSpoolFileEntry* ListingIn(const QByteArray& id)
{
    return FindIn(HostLink().gSpoolFiles, id, [](const typSpoolFileEntry& e) { return rt::RTrim(e.SpoolFileId()); });
}

}  // namespace

ListedFiles& Listed() { return HostLink().listed; }

uint64_t ListedFiles::Add(const FileChange& change)
{
    if (change.kind == Kind::None || change.key.isEmpty())
        return 0;
    const bool listing = change.Listing();
    // The host's record of the file as its last list had it: what shows of it while no
    // command on it is in the book. While a list is being received it goes on top of that
    // list once it has come.
    if (listing) {
        if (listingsWhole_ && !listings_.count(change.key)) {
            const typSpoolFileEntry* now = ListingIn(change.key);
            listings_[change.key] = now ? std::optional(*now) : std::nullopt;
        }
    } else if (reportsWhole_ && !reports_.count(change.key)) {
        const typPrintFileEntry* now = ReportIn(change.key);
        reports_[change.key] = now ? std::optional(*now) : std::nullopt;
    }
    Command command;
    command.id = ++made_;
    command.change = change;
    commands_.push_back(command);
    // The caller shows it: it may change several files before it shows the list once.
    WorkOut(change.key, listing, false);
    return command.id;
}

void ListedFiles::Sent(uint64_t id, uint64_t number)
{
    if (Command* c = Find(id))
        c->number = number;
}

void ListedFiles::Settle(uint64_t id, bool accepted)
{
    Command* c = Find(id);
    if (!c)
        return;
    c->outcome = accepted ? Outcome::Accepted : Outcome::Left;
    const FileChange change = c->change;
    // One that never went is nothing the host could still do.
    if (!accepted && c->number == 0)
        std::erase_if(commands_, [&](const Command& k) { return k.id == id; });
    WorkOut(change.key, change.Listing(), true);
    Fold(change.key, change.Listing());
}

void ListedFiles::Fold(const QByteArray& key, bool listings)
{
    // The commands on a file that the host did, before any whose answer may still change,
    // are what it holds now: they become its record, so the book stays small.
    for (auto it = commands_.begin(); it != commands_.end();) {
        if (it->change.key != key || it->change.Listing() != listings) {
            ++it;
            continue;
        }
        if (it->outcome != Outcome::Accepted)
            return;
        if (listings) {
            const auto base = listings_.find(key);
            if (base == listings_.end())
                return;
            base->second.reset();
        } else {
            const auto base = reports_.find(key);
            if (base == reports_.end())
                return;
            Apply(it->change, base->second);
        }
        it = commands_.erase(it);
    }
    // Nothing of it left in the book: the list holds what shows of it.
    if (listings)
        listings_.erase(key);
    else
        reports_.erase(key);
}

void ListedFiles::Apply(const FileChange& change, std::optional<typPrintFileEntry>& record)
{
    if (!record)
        return;
    switch (change.kind) {
    case Kind::Title: record->SetReportTitle(change.value); break;
    case Kind::Owner: record->SetUser(change.value); break;
    case Kind::Ready: record->SetReady("F"); break;
    case Kind::Printed: record->SetPrinted("Y"); break;
    case Kind::Delete: record.reset(); break;
    default: break;
    }
}

ListedFiles::Command* ListedFiles::Find(uint64_t id)
{
    if (id == 0)
        return nullptr;
    const auto it = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.id == id; });
    return it == commands_.end() ? nullptr : &*it;
}

void ListedFiles::Emptied(bool listings)
{
    (listings ? listingsWhole_ : reportsWhole_) = false;
}

void ListedFiles::ListCame(bool listings, uint64_t asked)
{
    // What the host had done by the time it made the list is in it: the commands sent
    // before the list was asked leave the book, whatever their answers still say.
    std::erase_if(commands_, [&](const Command& c) {
        return c.change.Listing() == listings && c.number != 0 && c.number < asked;
    });
    std::set<QByteArray> keys;
    for (const Command& c : commands_)
        if (c.change.Listing() == listings)
            keys.insert(c.change.key);
    if (listings) {
        listingsWhole_ = true;
        listings_.clear();
        for (const QByteArray& key : keys) {
            const typSpoolFileEntry* now = ListingIn(key);
            listings_[key] = now ? std::optional(*now) : std::nullopt;
        }
    } else {
        reportsWhole_ = true;
        reports_.clear();
        for (const QByteArray& key : keys) {
            const typPrintFileEntry* now = ReportIn(key);
            reports_[key] = now ? std::optional(*now) : std::nullopt;
        }
    }
    for (const QByteArray& key : keys)
        WorkOut(key, listings, false);
}

void ListedFiles::ForgetUser(const QByteArray& user)
{
    const QByteArray wanted = rt::Trim(user);
    std::set<QByteArray> gone;
    for (const auto& [key, record] : reports_)
        if (record && rt::Trim(record->User()) == wanted)
            gone.insert(key);
    std::erase_if(commands_, [&](const Command& c) { return !c.change.Listing() && gone.count(c.change.key); });
    for (const QByteArray& key : gone)
        reports_.erase(key);
}

bool ListedFiles::ReadyAwaited(const QByteArray& number) const
{
    return std::any_of(commands_.begin(), commands_.end(), [&](const Command& c) {
        return c.change.kind == Kind::Ready && c.change.key == number && c.outcome == Outcome::Awaited;
    });
}

void ListedFiles::WorkOut(const QByteArray& key, bool listings, bool show)
{
    if (listings)
        WorkOutListing(key, show);
    else
        WorkOutReport(key, show);
}

void ListedFiles::WorkOutReport(const QByteArray& number, bool show)
{
    const auto base = reports_.find(number);
    if (!reportsWhole_ || base == reports_.end())
        return;
    std::optional<typPrintFileEntry> record = base->second;
    for (const Command& c : commands_)
        if (!c.change.Listing() && c.change.key == number && c.outcome != Outcome::Left)
            Apply(c.change, record);
    BrowserPort& browser = Browser();
    typPrintFileEntry* listed = ReportIn(number);
    if (record && listed) {
        if (listed->Bytes() == record->Bytes())
            return;
        *listed = *record;
        if (show)
            browser.ShowReportFile(number);
        return;
    }
    if (!record && !listed)
        return;
    if (record)
        browser.RestoreReport(*record);
    else
        browser.RemoveReport(number);
    if (show)
        ShowRows(false);
}

void ListedFiles::WorkOutListing(const QByteArray& id, bool show)
{
    const auto base = listings_.find(id);
    if (!listingsWhole_ || base == listings_.end())
        return;
    bool deleted = !base->second;
    for (const Command& c : commands_)
        if (c.change.Listing() && c.change.key == id && c.outcome != Outcome::Left)
            deleted = true;
    const bool listed = ListingIn(id) != nullptr;
    if (deleted != listed)
        return;
    if (deleted)
        Browser().RemoveListing(id);
    else
        Browser().RestoreListing(*base->second);
    if (show)
        ShowRows(true);
}

void ListedFiles::ShowRows(bool listings)
{
    if (holds_ > 0) {
        (listings ? listingRowsOwed_ : reportRowsOwed_) = true;
        return;
    }
    if (listings)
        Browser().ShowNewSpoolFileList();
    else
        Browser().ShowNewList();
}

ListedFiles::Hold::Hold() { ++Listed().holds_; }

ListedFiles::Hold::~Hold() { Listed().Release(); }

void ListedFiles::Release()
{
    if (--holds_ > 0)
        return;
    holds_ = 0;
    if (std::exchange(reportRowsOwed_, false))
        ShowRows(false);
    if (std::exchange(listingRowsOwed_, false))
        ShowRows(true);
}

}  // namespace hostlink
