#pragma once
// The order the report-file sort's exchange procedure gives in the date mode, where its pair
// rule is not an order: files of one job compare by date and file number, files of different
// jobs by date, time and file number, so a job whose files lie on both sides of another's
// compares both ways with it. Internal to the host link's record sorts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostlink::dateorder {

// Counts over places 0..n-1, for "how many marked places lie before p" and "the marked place
// with r marked places before it".
class PlaceCounts {
public:
    explicit PlaceCounts(size_t n, bool allMarked = false);
    void Add(size_t place, int delta);
    uint32_t Before(size_t place) const;
    size_t Select(uint32_t rank) const;

private:
    std::vector<uint32_t> tree_;
};

// Members 0..c-1 (c = between.size() > 0) join a queue one at a time at its back; before
// member j joins (j >= 1) the queue turns between[j] times (its first member goes to the
// back), and `after` times after the last joined. order[p] is the member at place p then.
void TurnedQueue(const std::vector<uint64_t>& between, uint64_t after, uint32_t* order);

// Files 0..n-1 (n below 2^31 - 1). The procedure exchanges file m, held before file t, with
// t (t goes before m) when they have one `job` and t's `date` is the smaller, or when they
// have not and t's `when` is the smaller. `when` holds the user's place above the date-time
// key, so that users come first; equal `when` comes with equal `date` (one user, date, time
// and file number). Jobs 0..sharedJobs-1 can have several files; a greater one is a file's
// own.
struct Keys {
    std::vector<uint32_t> when;
    std::vector<uint32_t> date;
    std::vector<uint32_t> job;
    uint32_t sharedJobs = 0;
};

// order[p] is the file that the procedure puts at place p.
std::vector<uint32_t> ProcedureOrder(const Keys& keys);

// The same when files of one user and different jobs never exchange (the direction is
// neither of the two): files of different users go by `user`, ascending; files of one user
// exchange only within a job, by `date`.
std::vector<uint32_t> ProcedureOrderWithinJobs(const std::vector<uint32_t>& user, const std::vector<uint32_t>& job,
                                               const std::vector<uint32_t>& date);

}  // namespace hostlink::dateorder
