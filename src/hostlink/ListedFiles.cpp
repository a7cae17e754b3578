/*
 * Keeps a book of the commands given on listed files, so that the lists show a change before the
 * host has answered and take it back if the host does not do it. A command passes through Add,
 * Sent and Settle; WorkOut replays a file's commands on the host's record and brings the global
 * vectors into line, and Fold moves finished commands into that record. Between Emptied and
 * ListCame the vectors are left alone. where_ finds a command's file by its id and has to change
 * together with the command lists.
 */
#include "hostlink/ListedFiles.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"

#include "platform/runtime/Strings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace hostlink {

namespace {

using Kind = FileChange::Kind;

QByteArrayView RightTrimmed(QByteArrayView field)
{
    while (!field.isEmpty() && field.back() == ' ')
        field.chop(1);
    return field;
}

// Found through the browser, which keeps an index of the report files' numbers.
typPrintFileEntry* ReportIn(const QByteArray& number) { return Browser().ListedReport(number); }

typSpoolFileEntry* ListingIn(const QByteArray& id)
{
    std::vector<typSpoolFileEntry>& spool = HostLink().gSpoolFiles;
    // The id is the eight bytes from offset 1 of the record, compared without trailing blanks, so
    // keys must come trimmed as well.
    for (size_t i = 1; i < spool.size(); ++i)
        if (RightTrimmed(QByteArrayView(spool[i].Bytes()).sliced(1, 8)) == id)
            return &spool[i];
    return nullptr;
}

}  // namespace

ListedFiles& Listed() { return HostLink().listed; }

uint64_t ListedFiles::Add(const FileChange& change)
{
    // The result 0 means that nothing was booked.
    if (change.kind == Kind::None || change.key.isEmpty())
        return 0;
    const bool listing = change.Listing();
    // The host's record of the file as its last list had it: what shows of it while no
    // command on it is in the book. While a list is being received it goes on top of that
    // list once it has come.
    if (listing ? listingsWhole_ && !listings_.count(change.key) : reportsWhole_ && !reports_.count(change.key))
        Snapshot(change.key, listing);
    Command command;
    command.id = ++made_;
    command.change = change;
    // While its list is still being received, this makes the file's entry without a snapshot;
    // WorkOut passes it over until ListCame takes one.
    if (listing)
        listings_[change.key].commands.push_back(command);
    else
        reports_[change.key].commands.push_back(command);
    where_[command.id] = {listing, change.key};
    // The caller shows it: it may change several files before it shows the list once.
    WorkOut(change.key, listing, false);
    return command.id;
}

// Takes what the vector holds now as the host's own record, so it must run before any command of
// the book shows in it; otherwise a pending change could no longer be taken back. A file that is
// absent is also a known state, with no record and not listed.
void ListedFiles::Snapshot(const QByteArray& key, bool listings)
{
    if (listings) {
        File<typSpoolFileEntry>& file = listings_[key];
        const typSpoolFileEntry* now = ListingIn(key);
        file.host = now ? std::optional(*now) : std::nullopt;
        file.listed = now != nullptr;
        file.known = true;
    } else {
        File<typPrintFileEntry>& file = reports_[key];
        const typPrintFileEntry* now = ReportIn(key);
        file.host = now ? std::optional(*now) : std::nullopt;
        file.listed = now != nullptr;
        file.known = true;
    }
}

// The pointer leads into the file's command vector and ends with the next change to it.
ListedFiles::Command* ListedFiles::Find(uint64_t id)
{
    const auto at = where_.find(id);
    if (at == where_.end())
        return nullptr;
    const auto& [listing, key] = at->second;
    std::vector<Command>& commands = listing ? listings_[key].commands : reports_[key].commands;
    const auto it = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.id == id; });
    return it == commands.end() ? nullptr : &*it;
}

void ListedFiles::Sent(uint64_t id, uint64_t number)
{
    // The number stays 0 until the command is sent, and both Settle and ListCame read 0 as not
    // sent. An id no longer in the book is ignored.
    if (Command* c = Find(id))
        c->number = number;
}

void ListedFiles::Settle(uint64_t id, bool accepted)
{
    Command* c = Find(id);
    if (!c)
        return;
    // A command that was sent but not accepted stays in the book as Left: it is not applied, yet a
    // later call can still turn it into Accepted.
    c->outcome = accepted ? Outcome::Accepted : Outcome::Left;
    const bool listing = c->change.Listing();
    // Copied, because the erase below destroys the command that c points to.
    const QByteArray key = c->change.key;
    // One that never went is nothing the host could still do.
    if (!accepted && c->number == 0) {
        auto& commands = listing ? listings_[key].commands : reports_[key].commands;
        std::erase_if(commands, [&](const Command& k) { return k.id == id; });
        where_.erase(id);
    }
    WorkOut(key, listing, true);
    // Must follow WorkOut: Fold may drop the file's entry, and WorkOut would then find nothing and
    // leave a withdrawn change showing.
    Fold(key, listing);
}

void ListedFiles::Fold(const QByteArray& key, bool listings)
{
    // The commands on a file that the host did, before any whose answer may still change,
    // are what it holds now: they become its record, so the book stays small.
    const auto fold = [&](auto& files, auto&& apply) {
        const auto file = files.find(key);
        if (file == files.end() || !file->second.known)
            return;
        std::vector<Command>& commands = file->second.commands;
        size_t done = 0;
        // Stops at the first command not accepted, to keep the order. With Accepted, Awaited,
        // Accepted only the first is folded; folding the third as well would let the second,
        // replayed later, overwrite a newer title.
        for (; done < commands.size() && commands[done].outcome == Outcome::Accepted; ++done) {
            apply(commands[done].change, file->second.host);
            where_.erase(commands[done].id);
        }
        commands.erase(commands.begin(), commands.begin() + qsizetype(done));
        // Nothing of it left in the book: its list holds what shows of it.
        if (commands.empty())
            files.erase(file);
    };
    // For a job listing any command counts as its removal, whatever the kind.
    if (listings)
        fold(listings_, [](const FileChange&, std::optional<typSpoolFileEntry>& host) { host.reset(); });
    else
        fold(reports_, [](const FileChange& change, std::optional<typPrintFileEntry>& host) { Apply(change, host); });
}

void ListedFiles::Apply(const FileChange& change, std::optional<typPrintFileEntry>& record)
{
    // After a Delete the record is empty, so changes that follow it have no effect.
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

// From here until ListCame, Add takes no snapshots and WorkOut changes nothing, since the vector
// does not hold a full list.
void ListedFiles::Emptied(bool listings)
{
    (listings ? listingsWhole_ : reportsWhole_) = false;
}

// The new list must already be in its vector, because the snapshots below are read from there.
void ListedFiles::ListCame(bool listings, uint64_t asked)
{
    // What the host had done by the time it made the list is in it: the commands sent
    // before the list was asked leave the book, whatever their answers still say; those
    // after it, or still to go, stand on top of it.
    const auto rebase = [&](auto& files) {
        for (auto file = files.begin(); file != files.end();) {
            std::erase_if(file->second.commands, [&](const Command& c) {
                // With asked at 7, a command numbered 5 leaves the book, while one numbered 9 and
                // one still at 0 stay.
                const bool before = c.number != 0 && c.number < asked;
                if (before)
                    where_.erase(c.id);
                return before;
            });
            file = file->second.commands.empty() ? files.erase(file) : std::next(file);
        }
    };
    std::vector<QByteArray> keys;
    if (listings) {
        listingsWhole_ = true;
        rebase(listings_);
        for (const auto& file : listings_)
            keys.push_back(file.first);
    } else {
        reportsWhole_ = true;
        rebase(reports_);
        for (const auto& file : reports_)
            keys.push_back(file.first);
    }
    for (const QByteArray& key : keys) {
        Snapshot(key, listings);
        // Only the records are brought up to date; showing the rows is left to the caller.
        WorkOut(key, listings, false);
    }
}

void ListedFiles::ForgetUser(const QByteArray& user)
{
    const QByteArray wanted = rt::Trim(user);
    for (auto file = reports_.begin(); file != reports_.end();) {
        // The owner is read from the host's record, so an owner change still awaiting its answer
        // does not count. Files without a record there are kept.
        if (!file->second.host || rt::Trim(file->second.host->User()) != wanted) {
            ++file;
            continue;
        }
        for (const Command& c : file->second.commands)
            where_.erase(c.id);
        file = reports_.erase(file);
    }
}

bool ListedFiles::ReadyAwaited(const QByteArray& number) const
{
    const auto file = reports_.find(number);
    return file != reports_.end() &&
           std::any_of(file->second.commands.begin(), file->second.commands.end(),
                       [](const Command& c) { return c.change.kind == Kind::Ready && c.outcome == Outcome::Awaited; });
}

void ListedFiles::WorkOut(const QByteArray& key, bool listings, bool show)
{
    if (listings) {
        const auto file = listings_.find(key);
        if (listingsWhole_ && file != listings_.end() && file->second.known)
            WorkOutListing(file->second, key, show);
    } else {
        const auto file = reports_.find(key);
        if (reportsWhole_ && file != reports_.end() && file->second.known)
            WorkOutReport(file->second, key, show);
    }
}

void ListedFiles::WorkOutReport(File<typPrintFileEntry>& file, const QByteArray& number, bool show)
{
    // Starting again from the host's record makes undoing needless: with the title "A" there, "B"
    // Left and "C" Awaited, "C" shows; once "C" is Left too, "A" is back.
    std::optional<typPrintFileEntry> record = file.host;
    for (const Command& c : file.commands)
        if (c.outcome != Outcome::Left)
            Apply(c.change, record);
    BrowserPort& browser = Browser();
    if (record && file.listed) {
        typPrintFileEntry* now = ReportIn(number);
        // An unchanged record ends here, which spares redrawing its row.
        if (!now || now->Bytes() == record->Bytes())
            return;
        *now = *record;
        if (show)
            browser.ShowReportFile(number);
        return;
    }
    if (!record && !file.listed)
        return;
    if (record)
        browser.RestoreReport(*record);
    else
        browser.RemoveReport(number);
    // Must follow what was just done to the vector, or the next pass would restore or remove the
    // file a second time.
    file.listed = record.has_value();
    if (show)
        ShowRows(false);
}

void ListedFiles::WorkOutListing(File<typSpoolFileEntry>& file, const QByteArray& id, bool show)
{
    bool deleted = !file.host;
    for (const Command& c : file.commands)
        if (c.outcome != Outcome::Left)
            deleted = true;
    // Unequal flags mean the list is already right: deleted and not listed, or present and listed.
    // Past this point a listing that is not deleted has a host record, so the dereference below
    // holds.
    if (deleted != file.listed)
        return;
    if (deleted)
        Browser().RemoveListing(id);
    else
        Browser().RestoreListing(*file.host);
    file.listed = !deleted;
    if (show)
        ShowRows(true);
}

void ListedFiles::ShowRows(bool listings)
{
    // While a Hold is alive the rebuild is only noted, so several changes cost one rebuild per
    // list.
    if (holds_ > 0) {
        (listings ? listingRowsOwed_ : reportRowsOwed_) = true;
        return;
    }
    if (listings)
        Browser().ShowNewSpoolFileList();
    else
        Browser().ShowNewList();
}

// Holds nest, and the last one released shows what is owed. The redrawing of a single report row
// is not held back.
ListedFiles::Hold::Hold() { ++Listed().holds_; }

ListedFiles::Hold::~Hold() { Listed().Release(); }

void ListedFiles::Release()
{
    if (--holds_ > 0)
        return;
    holds_ = 0;
    // The mark is cleared before the rows are shown, so a Hold opened and released during that
    // display does not show them again.
    if (std::exchange(reportRowsOwed_, false))
        ShowRows(false);
    if (std::exchange(listingRowsOwed_, false))
        ShowRows(true);
}

}  // namespace hostlink
