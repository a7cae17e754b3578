#pragma once
// One connection's conversation with the client: the handshake, then one answer per
// request. Pure logic over the data folder; the daemon carries the packets.
//
// Content transfers (05 and 09): the count reply carries the number of lines, two
// header lines (the designator and the title) plus the content. A request 02/01 or
// 02/05 asks for as many lines as the number in its Message (0 or no number: 1000);
// they go in blocks of at most 500 records, and when lines remain the daemon sends the
// wait 02/05 and parks the transfer until the client goes on (02/05) or stops (02/06).
// A parked transfer has no time-out; other requests are served meanwhile. Transfers are
// told apart by command and ParamC.
//
// A window is never made whole: the client names its size (up to about 1e9 lines) and
// the record width (up to 8000), so its replies are made one block at a time
// (NextReplies) as the daemon's link has room for them.

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Faults.h"
#include "hostd/Packet.h"
#include "hostd/Records.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

namespace hostd {

struct Outcome {
    QList<Packet> replies;
    bool served = true;  // false: logged only (before the handshake, diagnostics)
    bool close = false;  // close the connection after the replies
    bool window = false; // a transfer window follows the replies: see NextReplies
};

class Conversation {
public:
    Conversation(DataFolder& data, int id) : data_(data), id_(id) {}

    // The ready reply 01/1/0 that follows the greeting.
    Packet Ready(const FaultActs& acts) const;
    Outcome Handle(const Packet& request, const FaultActs& acts);
    bool Open() const { return state_ == State::Open; }
    // While a window is being sent no other request may be answered: its replies would
    // overtake the window's.
    bool Sending() const { return window_.has_value(); }
    // The window's next replies: one data block, and after its last block the window's
    // end (02/05 or 02/03; nothing when a fault stops it). Nothing once the window is sent.
    void NextReplies(QList<Packet>& replies);
    // Forgets the rest of the window being sent (its replies were replaced by a fault).
    void DropWindow() { window_.reset(); }
    // Whether the first block of the parked transfer's next window could be made now,
    // and making it: the client's next 02/05 then finds it ready. Only the transfer
    // parked last holds such a block. Changes no reply.
    bool CanPrepare() const;
    void Prepare();
    int Id() const { return id_; }

    static constexpr int kBlockRecords = 500;
    static constexpr int kPdfBlock = 8000;
    static constexpr int kMaxWidth = 8000;  // the client's record buffer
    // Open transfers one connection may keep; starting another drops the oldest. The
    // client runs one at a time, so only a peer that starts transfers and never ends
    // them reaches this, and each open transfer may hold a whole stored file.
    static constexpr int kMaxTransfers = 4;

private:
    enum class State { Greeted, Identified, Refused, Open };
    struct Transfer {
        std::unique_ptr<Content> content;
        QByteArray header1, header2;
        qint64 next = 0;  // next line, header lines counted
        int width = 0;
        QByteArray paramC;
        qint64 sent = 0;
        qint64 stopAfter = -1;
        // Faults: windows before the stall, the block dropped or halved (0 every block),
        // a negative width, bytes cut from the first record.
        qint64 stallAfter = -1, windows = 0;
        qint64 dropBlock = -1, halveBlock = -1, blocks = 0;
        bool negativeWidth = false;
        int announcedWidth = -1;  // -1: the width the records are cut to
        int cutFirst = 0;
        qint64 window = 0;      // lines the client asked for last
        quint64 started = 0;    // order of starting, to find the oldest
        qint64 aheadFrom = -1;  // first line of the block made ahead
        QByteArray ahead;
        qint64 Total() const { return content->Count() + 2; }
        // Lines from..from+n-1 (header lines counted), fitted to the width.
        void AppendBlock(qint64 from, qint64 n, QByteArray& out) const;
    };
    struct Shape {
        int countAbove = 0, oddWidth = 0;
        bool tiny = false;
        qint64 stopAfter = -1;
        qint64 stallAfter = -1, dropBlock = -1, halveBlock = -1;
        bool negativeWidth = false;
        int announcedWidth = -1;
        int cutFirst = 0;
        int emptyPdfBlocks = -1;
    };
    // The window being sent: lines up to `end`, `per` records a block.
    struct Window {
        std::shared_ptr<Transfer> transfer;
        QByteArray key, cmd, paramC;  // the reply's ParamC is the request's
        qint64 end = 0;
        int per = kBlockRecords;
        int countAbove = 0;
        bool stopped = false;  // a fault ends it without an end reply
    };

    void Handshake(const Packet& req, const FaultActs& acts, Outcome& out);
    void Dispatch(const Packet& req, const Shape& shape, Outcome& out);
    void List(const QByteArray& cmd, const QByteArray& option, const QList<QByteArray>& records,
              int width, const Shape& shape, Outcome& out, bool end = true);
    void Users(const Packet& req, const Shape& shape, Outcome& out);
    void ReportIndex(const Packet& req, const Shape& shape, Outcome& out);
    void JobListings(const Packet& req, const Shape& shape, Outcome& out);
    void NewFiles(Outcome& out);
    void FileCommand(const Packet& req, const Shape& shape, Outcome& out);
    void StartTransfer(const Packet& req, const Shape& shape, Outcome& out);
    void ContinueTransfer(const Packet& req, const Shape& shape, Outcome& out);
    void Delete(const Packet& req, Outcome& out);
    void MakeReady(const Packet& req, Outcome& out);
    void MarkPrinted(const Packet& req, Outcome& out);
    void SetReportFlag(const Packet& req, Outcome& out, const QByteArray& option, Slice field,
                       const QByteArray& value, const QByteArray& done);
    void Title(const Packet& req, Outcome& out);
    void Owner(const Packet& req, Outcome& out);
    void Route(const Packet& req, Outcome& out);
    void ServerCommand(const Packet& req, const Shape& shape, Outcome& out);
    void Profiles(const Packet& req, const Shape& shape, Outcome& out);
    void FormatFile(const Packet& req, const Shape& shape, Outcome& out);
    void Pdf(const Packet& req, const Shape& shape, Outcome& out);

    int FindReport(const QByteArray& designator) const;   // index in reports, -1
    int FindJob(const QByteArray& designator) const;      // index in joblists, -1
    int FindReportByNumber(const QByteArray& number) const;

    DataFolder& data_;
    int id_;
    State state_ = State::Greeted;
    QHash<QByteArray, std::shared_ptr<Transfer>> transfers_;
    quint64 starts_ = 0;
    std::optional<Window> window_;
    std::weak_ptr<Transfer> parked_;  // the transfer parked last
    QList<QByteArray> pendingProfile_;
    bool savingProfile_ = false;
};

// "&P0004711.PAYROLL&", "p0004711.payroll", "&O1234.OUT.HPSPOOL&" ... → parts.
struct Designator {
    bool job = false;
    QByteArray number;  // report file number (digits) or spool file id
    QByteArray group;   // report group, may be empty
};
bool ParseDesignator(const QByteArray& text, Designator* d);

// Look-back start date from year, month and day texts: all blank → empty (no limit);
// a day past the month's end is read as its last day. False for a date that is not one.
bool LookBackDate(const QByteArray& year, const QByteArray& month, const QByteArray& day,
                  QByteArray* yyyymmdd);

}  // namespace hostd
