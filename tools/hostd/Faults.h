#pragma once
// Faults the daemon puts on purpose into its replies, read from a JSON file that is read
// again, its rules' counts starting anew, whenever it is written again. The file is an
// array of rules:
//   [{"cmd": "05", "option": "01", "status": "01", "text": "P0004711", "occurrence": 2,
//     "act": "status", "value": "04"}]
// A rule matches a request when each given code equals the request's (read as numbers,
// so "1" is "01"), its text occurs in the request's Message, and the match is the
// occurrence-th of that rule (0 or absent: every match). "cmd": "hello" matches the
// greeting at connect. Acts:
//   status       reply only the request's command and option with status `value` ("04")
//   version      greeting with version `value` ("9999")
//   refuse       answer the identification with 01/1/2
//   close        close the connection instead of replying
//   garbage      send bytes that are not a frame
//   delay        hold this request's replies (and what follows them) `value` ms (1000)
//   hold         hold this request's replies (and what follows them) until the faults file
//                is written again (a transfer's later windows are not held)
//   count_above  data replies announce `value` (1) more records than they carry
//   odd_width    data records are cut or padded to `value` (135) bytes
//   tiny_blocks  one record per data reply
//   stop_after   a list or transfer sends `value` (1) records, then nothing more
//   stall_after  a transfer (05, 09) sends `value` (1) windows whole, then leaves every
//                later window unanswered while the link stays open
//   drop_block   the `value`-th (1) data block of a transfer or PDF (15) is not sent
//   halve_block  the `value`-th data block of a transfer or PDF carries half its bytes
//                (0 or absent: every block); a PDF block's RecordWidth says so
//   negative_width  the data blocks of a transfer or PDF announce a negative RecordWidth
//   announce_width  the data blocks of a transfer (05, 09) announce RecordWidth `value` (0)
//                while their records keep the width they are cut to
//   empty_pdf    a PDF (15) is served as a file of 0 bytes in `value` (0) empty blocks
//   cut_first_record  the first record of a transfer's first data block is `value` (49)
//                bytes short, the block's header unchanged
//   no_reply     the request gets no reply
// A transfer takes the acts of its start request (05/01, 09/01) for all its windows.

#include "hostd/Packet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace hostd {

struct FaultRule {
    QByteArray cmd, option, status, text, act, value;
    int occurrence = 0;
    int seen = 0;
};

// What the matching rules ask of one request.
struct FaultActs {
    QByteArray failStatus;   // empty: none
    QByteArray version;      // empty: none
    bool refuse = false, close = false, garbage = false, noReply = false, tinyBlocks = false, hold = false;
    int delayMs = 0;
    int countAbove = 0;
    int oddWidth = 0;
    qint64 stopAfter = -1;
    qint64 stallAfter = -1;   // windows; -1: none
    qint64 dropBlock = -1;    // block number from 1; -1: none
    qint64 halveBlock = -1;   // block number from 1, 0 every block; -1: none
    bool negativeWidth = false;
    int announcedWidth = -1;  // -1: the width the records are cut to
    int cutFirst = 0;         // bytes
    int emptyPdfBlocks = -1;  // -1: the PDF as stored
};

class Faults {
public:
    explicit Faults(QString path = {}) : path_(std::move(path)) {}
    // Matches the request (or the greeting) against the rules, re-reading the file first.
    FaultActs Match(const Packet& request, bool greeting);
    const QString& Error() const { return error_; }
    // Reads the file again when it was written since; each new reading counts one generation.
    void Refresh() { Reload(); }
    int Generation() const { return generation_; }

private:
    void Reload();
    QString path_;
    QByteArray bytes_;
    std::array<qint64, 5> stamp_{};  // device, inode, size, modification time
    bool loaded_ = false;
    QList<FaultRule> rules_;
    QString error_;
    int generation_ = 0;
};

}  // namespace hostd
