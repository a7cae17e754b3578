#pragma once
// What the lists show of a file. It is the host's last list of it, with on top the file
// commands sent after that list was asked, in the order they were sent: one the host
// accepted (in time or late) applied, one still awaited shown as sent, one refused or left
// unanswered left out. Whenever a command's answer comes, its wait ends or a list arrives,
// the files it touches are worked out again from these, so a second change, a reload or a
// late answer in between can never leave a file showing a value nobody holds.
//
// The book keeps, for each file a command in it names, the host's record of it (or that the
// host's last list did not have it), and writes the worked-out record into gPrintFiles or
// gSpoolFiles. Taking a file out of a list and putting it back go through the browser (its
// list upkeep), and so does showing what changed: a row's cells at once, a list's rows once
// nothing holds them back (the print dialog, or a command walking the chosen rows).

#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QByteArray>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace hostlink {

// What a file command changes of a file as the lists show it.
struct FileChange {
    enum class Kind { None, Title, Owner, Delete, Ready, Printed, ListingDelete };
    Kind kind = Kind::None;
    // A report file's 6-character number; a job listing's spool file id, trailing blanks cut.
    QByteArray key;
    // The new title (30 characters) or owner (8).
    QByteArray value;

    bool Listing() const { return kind == Kind::ListingDelete; }
};

class ListedFiles {
public:
    // A command with this change is on its way (held, or sent): shown as sent from now on.
    // The file is worked out again at once; the caller shows it (it may change several
    // before it shows the list once). Its id (0: no change).
    uint64_t Add(const FileChange& change);
    // The command went to the host as request `number` of the link: a list asked after it
    // does not hold it, one asked before it does.
    void Sent(uint64_t id, uint64_t number);
    // The host did (accepted: in time or late) or did not do it (refused, left unanswered,
    // or it could not go): the file is worked out again and shown.
    void Settle(uint64_t id, bool accepted);

    // The list is being emptied to be received anew: nothing is written into it until a list
    // has come whole.
    void Emptied(bool listings);
    // The list asked as request `asked` came whole, sorted: the commands sent before it are
    // in it and leave the book; those after it go on top of it. The caller shows the list.
    void ListCame(bool listings, uint64_t asked);
    // The files of a host user left the lists (the user is no longer loaded): commands on
    // them change nothing shown any more.
    void ForgetUser(const QByteArray& user);

    // Whether a make ready of the report file is still awaited (held, or sent and unanswered).
    bool ReadyAwaited(const QByteArray& number) const;
    // Commands in the book (tests).
    size_t Size() const { return where_.size(); }

    // Showing a list's rows waits while a hold stands; the last hold to go shows what changed
    // meanwhile, once.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    enum class Outcome { Awaited, Accepted, Left };
    struct Command {
        uint64_t id = 0;
        FileChange change;
        uint64_t number = 0;  // 0 until it went
        Outcome outcome = Outcome::Awaited;
    };
    // One file of a list as the book keeps it: the host's last list's record of it (none: not
    // in it), whether its list holds it now as the book last wrote it (so that a file taken
    // out is not looked for again), and the commands on it, in the order made.
    template <class Entry>
    struct File {
        std::optional<Entry> host;
        bool listed = false;
        bool known = false;  // `host` and `listed` were taken from a whole list
        std::vector<Command> commands;
    };
    template <class Entry>
    using Files = std::map<QByteArray, File<Entry>>;

    // Takes the host's record of the file from its list, now whole.
    void Snapshot(const QByteArray& key, bool listings);
    // Works out the file of `key` again, writes it into its list and, with `show`, shows it.
    void WorkOut(const QByteArray& key, bool listings, bool show);
    void WorkOutReport(File<typPrintFileEntry>& file, const QByteArray& number, bool show);
    void WorkOutListing(File<typSpoolFileEntry>& file, const QByteArray& id, bool show);
    // Folds the accepted commands at the head of a file's into its record; a file left with
    // no command leaves the book.
    void Fold(const QByteArray& key, bool listings);
    static void Apply(const FileChange& change, std::optional<typPrintFileEntry>& record);
    Command* Find(uint64_t id);
    void ShowRows(bool listings);
    friend class Hold;
    void Release();

    Files<typPrintFileEntry> reports_;
    Files<typSpoolFileEntry> listings_;
    // Where each command in the book is: its list and its file.
    std::map<uint64_t, std::pair<bool, QByteArray>> where_;
    uint64_t made_ = 0;
    // Whether gPrintFiles (gSpoolFiles) holds a whole list, so that files may be written in.
    bool reportsWhole_ = true;
    bool listingsWhole_ = true;
    int holds_ = 0;
    bool reportRowsOwed_ = false;
    bool listingRowsOwed_ = false;
};

// The one book of the program (in the host link's state).
ListedFiles& Listed();

}  // namespace hostlink
