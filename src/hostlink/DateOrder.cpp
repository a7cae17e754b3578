#include "hostlink/DateOrder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numeric>
#include <utility>

namespace hostlink::dateorder {

PlaceCounts::PlaceCounts(size_t n, bool allMarked) : tree_(n + 1, 0)
{
    if (allMarked) {
        for (size_t i = 1; i <= n; ++i)
            tree_[i] = static_cast<uint32_t>(i & (~i + 1));
    }
}

void PlaceCounts::Add(size_t place, int delta)
{
    for (size_t i = place + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] = static_cast<uint32_t>(static_cast<int64_t>(tree_[i]) + delta);
}

uint32_t PlaceCounts::Before(size_t place) const
{
    uint32_t count = 0;
    for (size_t i = place; i > 0; i -= i & (~i + 1))
        count += tree_[i];
    return count;
}

size_t PlaceCounts::Select(uint32_t rank) const
{
    size_t at = 0;
    size_t step = 1;
    while (step * 2 < tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (at + step < tree_.size() && tree_[at + step] <= rank) {
            at += step;
            rank -= tree_[at];
        }
    }
    return at;
}

// Played backwards: the last member joined at the back; each earlier queue was turned by the
// turns before the next joined. `head` is the rank, among the places still free, of the place
// the queue's first member ends in.
void TurnedQueue(const std::vector<uint64_t>& between, uint64_t after, uint32_t* order)
{
    const size_t c = between.size();
    PlaceCounts free(c, true);
    uint64_t head = (c - after % c) % c;
    for (size_t j = c; j > 0; --j) {
        const uint64_t length = j;
        const size_t place = free.Select(static_cast<uint32_t>((head + length - 1) % length));
        order[place] = static_cast<uint32_t>(j - 1);
        free.Add(place, -1);
        if (j == 1)
            break;
        const uint64_t shorter = length - 1;
        head = head == 0 ? 0 : head - 1;
        head = (head + shorter - between[j - 1] % shorter) % shorter;
    }
}

namespace {

constexpr int32_t kNone = -1;

// Memory for the large arrays of a sort, asking for huge pages: on some machines a fresh page
// costs far more to touch than the sort's work on it.
template <class T>
struct BigAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t{2} << 20;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) {}
    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge / 2)
            return static_cast<T*>(::operator new(bytes));
        void* p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) & ~(kHuge - 1));
        if (p == nullptr)
            throw std::bad_alloc();
        ::madvise(p, (bytes + kHuge - 1) & ~(kHuge - 1), MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) < kHuge / 2)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const BigAllocator<U>&) const { return true; }
};
template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

// Tree priorities from a run's number: any well-spread function of it will do.
uint32_t Priority(int32_t id)
{
    uint32_t x = static_cast<uint32_t>(id) * 0x9E3779B1u + 0x7F4A7C15u;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    x *= 0xC2B2AE3Du;
    return x ^ (x >> 16);
}

// The procedure in its other loop order (for j in 2..n, for i in 1..j-1: the same test and
// exchange) gives the same result: two exchanges that the two orders take the other way round
// never share a place. So the files are taken one at a time, and each new one is held while
// the procedure walks the files already in order from the front, exchanging whenever the file
// in place is to go after the held one; what is held at the end comes last.
//
// What is in order is kept as runs: stretches of files that tie with each other (no exchange
// either way: one user, and one job and date, or one date, time and file number). A held file
// entering a run at a first file that it is to go before takes that place; the first file is
// held on, passes the rest of the run (ties never exchange) and leaves it at the back. Where
// every file of a run is to go before every file of the next ("clean"), the file leaving the
// one is taken by the other in the same way, so a walk entering a stretch of clean runs turns
// each of them by one (first to the back) and leaves the last one holding its first file. Only
// where two neighbouring runs are not clean is the walk followed file by file: the held file
// passes the files it does not go before and takes the place of the first it does. On a host's
// usual files every run is one file and every neighbour is clean, and a new file is simply put
// before the first file in order that it is to go before.
class Runs {
public:
    explicit Runs(const Keys& keys);
    void Insert(uint32_t file);
    std::vector<uint32_t> Order();

private:
    // A run: its place in the list and in the tree of runs by label, which every walk reads.
    struct Run {
        uint64_t label = 0;  // increasing along the order
        int32_t left = kNone, right = kNone;  // in the tree
        int32_t prev = kNone, next = kNone;  // in the order
        uint32_t size = 0;
        uint32_t head = 0;  // the members in order start there and go round the end
        uint32_t one = 0;  // the member when there is one, else its list
        uint32_t owed = 0;  // turns owed to both subtrees
        // The greatest `when` (+1) of the run's files and that file's job; over the subtree
        // the same and the greatest of the other jobs (0 none).
        uint32_t top = 0, topJob = 0;
        uint32_t aggTop = 0, aggTopJob = 0, aggSecond = 0;
        uint8_t flags = 0;
    };
    enum Flag : uint8_t {
        kAlive = 1,
        kDefect = 2,  // not clean towards the next run
        kAggDefect = 4,
        kAggSeveral = 8,  // a run of more than one file in the subtree
    };
    // A run of several files.
    struct List {
        std::vector<uint32_t> members;
        uint32_t date = 0, job = 0, minWhen = 0;
        uint32_t second = 0;  // the greatest `when` (+1) of the jobs other than the top's (0 none)
        bool oneJob = true;
    };
    struct JobNode {
        int32_t run = kNone;
        int32_t left = kNone, right = kNone;
        uint32_t maxDate = 0;
    };

    bool Precedes(uint32_t t, uint32_t m) const
    {
        return job_[t] == job_[m] ? date_[t] < date_[m] : when_[t] < when_[m];
    }
    Run& R(int32_t run) { return runs_[static_cast<size_t>(run)]; }
    const Run& R(int32_t run) const { return runs_[static_cast<size_t>(run)]; }
    uint64_t Key(int32_t run) const { return R(run).label; }
    bool Has(int32_t run, Flag flag) const { return (R(run).flags & flag) != 0; }
    void Set(int32_t run, Flag flag, bool on)
    {
        Run& r = R(run);
        r.flags = static_cast<uint8_t>(on ? r.flags | flag : r.flags & ~flag);
    }
    JobNode& J(int32_t node) { return jobNodes_[static_cast<size_t>(node)]; }
    const JobNode& J(int32_t node) const { return jobNodes_[static_cast<size_t>(node)]; }

    // What a run is as a set of files: kept for runs of several, read off the file otherwise.
    const List* ListOf(int32_t run) const { return R(run).size > 1 ? &lists_[R(run).one] : nullptr; }
    uint32_t Date(int32_t run) const { return R(run).size > 1 ? lists_[R(run).one].date : date_[R(run).one]; }
    uint32_t JobOf(int32_t run) const { return R(run).size > 1 ? lists_[R(run).one].job : job_[R(run).one]; }
    bool OneJob(int32_t run) const { return R(run).size > 1 ? lists_[R(run).one].oneJob : true; }
    uint32_t MinWhen(int32_t run) const { return R(run).size > 1 ? lists_[R(run).one].minWhen : R(run).top; }
    uint32_t Top(int32_t run) const { return R(run).top; }
    uint32_t Second(int32_t run) const { return R(run).size > 1 ? lists_[R(run).one].second : 0; }

    // Members.
    uint32_t Member(int32_t run, uint32_t place) const;
    void Members(int32_t run, std::vector<uint32_t>& out) const;
    void SetMembers(int32_t run, const uint32_t* members, size_t count);
    void FreeMembers(int32_t run);

    // Runs as sets.
    bool HasJob(int32_t run, uint32_t job) const;
    bool Clean(int32_t a, int32_t b) const;
    bool Tied(int32_t a, int32_t b) const;
    void SharedJobs(int32_t run, std::vector<uint32_t>& out) const;

    // The tree of runs.
    void Turn(int32_t node, uint32_t turns);
    void Push(int32_t node);
    void Pull(int32_t node);
    static void Combine(uint32_t& top, uint32_t& topJob, uint32_t& second, uint32_t otherTop, uint32_t otherJob,
                        uint32_t otherSecond);
    void Split(int32_t node, uint64_t key, int32_t& below, int32_t& rest);
    int32_t Join(int32_t a, int32_t b);
    void TreeInsert(int32_t run);
    int32_t TreeErase(int32_t node, int32_t run);
    void Access(int32_t run);
    void Refresh(int32_t node, int32_t run);
    int32_t FindWhen(int32_t node, bool bounded, uint64_t above, uint32_t job, uint32_t when) const;
    int32_t FindDefect(int32_t node, uint64_t from) const;
    void TurnRange(int32_t node, uint64_t from, uint64_t to, bool fromOpen, bool toOpen);

    // Each shared job's runs by label, for "the first run of this job with a later date".
    void JobPull(int32_t node);
    void JobSplit(int32_t node, uint64_t key, int32_t& below, int32_t& rest);
    int32_t JobJoin(int32_t a, int32_t b);
    int32_t JobInsert(int32_t node, int32_t jobNode);
    int32_t JobErase(int32_t node, int32_t run);
    int32_t JobFind(int32_t node, bool bounded, uint64_t above, uint32_t date) const;
    void AddToJob(uint32_t job, int32_t run);

    // Labels: order maintenance over the list of runs.
    uint64_t NewLabel(int32_t prev, int32_t next);
    uint64_t Relabel(int32_t prev, int32_t next);

    // Runs as places in the order.
    int32_t NewRun(const uint32_t* members, size_t count, int32_t prev, int32_t next);
    void Attach(int32_t run);
    void Reshape(int32_t run, const uint32_t* members, size_t count);
    void Remove(int32_t run);
    void Unlink(int32_t run);
    void UpdateDefect(int32_t run);
    int32_t FindFirst(uint32_t token, int32_t after);
    bool Flow(int32_t first, uint32_t& token, int32_t& after);
    void Absorb(int32_t a, int32_t b);
    void TryMerge(int32_t run);

    const std::vector<uint32_t>& when_;
    const std::vector<uint32_t>& date_;
    const std::vector<uint32_t>& job_;
    uint32_t sharedJobs_;

    BigVector<Run> runs_;
    std::vector<int32_t> freeRuns_;
    std::vector<List> lists_;
    std::vector<uint32_t> freeLists_;
    int32_t root_ = kNone;
    int32_t first_ = kNone, last_ = kNone;
    BigVector<JobNode> jobNodes_;
    std::vector<int32_t> freeJobNodes_;
    std::vector<int32_t> jobRoot_;

    std::vector<int32_t> touched_;
    std::vector<uint32_t> scratch_;
    std::vector<uint32_t> behind_;
    std::vector<uint32_t> jobsScratch_;
};

Runs::Runs(const Keys& keys)
    : when_(keys.when), date_(keys.date), job_(keys.job), sharedJobs_(keys.sharedJobs), jobRoot_(keys.sharedJobs, kNone)
{
    // At most one run and one job node a file at any time (and a few more while a walk
    // rebuilds a run).
    runs_.reserve(when_.size() + 4);
    jobNodes_.reserve(when_.size() + 4);
}

// ---- members -------------------------------------------------------------------------

uint32_t Runs::Member(int32_t run, uint32_t place) const
{
    const Run& r = R(run);
    if (r.size == 1)
        return r.one;
    return lists_[r.one].members[(r.head + place) % r.size];
}

void Runs::Members(int32_t run, std::vector<uint32_t>& out) const
{
    const Run& r = R(run);
    out.clear();
    if (r.size == 1) {
        out.push_back(r.one);
        return;
    }
    const std::vector<uint32_t>& list = lists_[r.one].members;
    out.insert(out.end(), list.begin() + r.head, list.end());
    out.insert(out.end(), list.begin(), list.begin() + r.head);
}

void Runs::FreeMembers(int32_t run)
{
    Run& r = R(run);
    if (r.size > 1) {
        lists_[r.one].members.clear();
        freeLists_.push_back(r.one);
    }
    r.size = 0;
    r.head = 0;
}

// The run's files, and what they are as a set.
void Runs::SetMembers(int32_t run, const uint32_t* members, size_t count)
{
    FreeMembers(run);
    Run& r = R(run);
    r.size = static_cast<uint32_t>(count);
    r.top = when_[members[0]] + 1;
    r.topJob = job_[members[0]];
    if (count == 1) {
        r.one = members[0];
        return;
    }
    if (!freeLists_.empty()) {
        r.one = freeLists_.back();
        freeLists_.pop_back();
    } else {
        r.one = static_cast<uint32_t>(lists_.size());
        lists_.emplace_back();
    }
    List& list = lists_[r.one];
    list.members.assign(members, members + count);
    const uint32_t m0 = members[0];
    list.date = date_[m0];
    list.job = job_[m0];
    list.oneJob = true;
    list.minWhen = r.top;
    list.second = 0;
    for (const uint32_t m : list.members) {
        list.oneJob &= job_[m] == list.job;
        list.minWhen = std::min(list.minWhen, when_[m] + 1);
        if (when_[m] + 1 > r.top) {
            r.top = when_[m] + 1;
            r.topJob = job_[m];
        }
    }
    if (!list.oneJob) {
        for (const uint32_t m : list.members) {
            if (job_[m] != r.topJob)
                list.second = std::max(list.second, when_[m] + 1);
        }
    }
}

// ---- runs as sets --------------------------------------------------------------------

bool Runs::HasJob(int32_t run, uint32_t job) const
{
    const List* list = ListOf(run);
    if (list == nullptr)
        return job_[R(run).one] == job;
    return std::any_of(list->members.begin(), list->members.end(), [&](uint32_t m) { return job_[m] == job; });
}

// Every file of `a` goes before every file of `b`. A run of several jobs has one `when`.
bool Runs::Clean(int32_t a, int32_t b) const
{
    const bool oneA = OneJob(a), oneB = OneJob(b);
    if (oneA && oneB)
        return JobOf(a) == JobOf(b) ? Date(a) < Date(b) : Top(a) < MinWhen(b);
    if (Top(a) >= MinWhen(b))
        return false;
    if (Date(a) < Date(b))
        return true;
    if (oneA)
        return !HasJob(b, JobOf(a));
    if (oneB)
        return !HasJob(a, JobOf(b));
    const std::vector<uint32_t>& list = ListOf(a)->members;
    return std::none_of(list.begin(), list.end(), [&](uint32_t m) { return HasJob(b, job_[m]); });
}

// The files of both tie with each other: one date, and one job or one `when`.
bool Runs::Tied(int32_t a, int32_t b) const
{
    if (Date(a) != Date(b))
        return false;
    if (OneJob(a) && OneJob(b) && JobOf(a) == JobOf(b))
        return true;
    return MinWhen(a) == Top(a) && MinWhen(b) == Top(b) && MinWhen(a) == MinWhen(b);
}

void Runs::SharedJobs(int32_t run, std::vector<uint32_t>& out) const
{
    out.clear();
    const List* list = ListOf(run);
    if (list == nullptr) {
        if (job_[R(run).one] < sharedJobs_)
            out.push_back(job_[R(run).one]);
        return;
    }
    for (const uint32_t m : list->members) {
        const uint32_t job = job_[m];
        if (job < sharedJobs_ && std::find(out.begin(), out.end(), job) == out.end())
            out.push_back(job);
    }
}

// ---- the tree of runs ----------------------------------------------------------------

void Runs::Turn(int32_t node, uint32_t turns)
{
    if (node == kNone || !Has(node, kAggSeveral))
        return;
    Run& r = R(node);
    if (r.size > 1)
        r.head = static_cast<uint32_t>((r.head + turns % r.size) % r.size);
    r.owed += turns;
}

void Runs::Push(int32_t node)
{
    Run& r = R(node);
    if (r.owed != 0) {
        Turn(r.left, r.owed);
        Turn(r.right, r.owed);
        r.owed = 0;
    }
}

// Two parts' greatest `when`, its job and the greatest of the other jobs, as one.
void Runs::Combine(uint32_t& top, uint32_t& topJob, uint32_t& second, uint32_t otherTop, uint32_t otherJob, uint32_t otherSecond)
{
    if (otherTop > top) {
        second = std::max(otherSecond, topJob == otherJob ? second : top);
        top = otherTop;
        topJob = otherJob;
    } else {
        second = std::max(second, otherJob == topJob ? otherSecond : otherTop);
    }
}

void Runs::Pull(int32_t node)
{
    Run& r = R(node);
    uint32_t top = r.top, topJob = r.topJob, second = Second(node);
    uint8_t flags = static_cast<uint8_t>((r.flags & kDefect ? kAggDefect : 0) | (r.size > 1 ? kAggSeveral : 0));
    if (r.left != kNone) {
        const Run& c = R(r.left);
        flags |= c.flags & (kAggDefect | kAggSeveral);
        Combine(top, topJob, second, c.aggTop, c.aggTopJob, c.aggSecond);
    }
    if (r.right != kNone) {
        const Run& c = R(r.right);
        flags |= c.flags & (kAggDefect | kAggSeveral);
        Combine(top, topJob, second, c.aggTop, c.aggTopJob, c.aggSecond);
    }
    r.aggTop = top;
    r.aggTopJob = topJob;
    r.aggSecond = second;
    r.flags = static_cast<uint8_t>((r.flags & ~(kAggDefect | kAggSeveral)) | flags);
}

void Runs::Split(int32_t node, uint64_t key, int32_t& below, int32_t& rest)
{
    if (node == kNone) {
        below = rest = kNone;
        return;
    }
    Push(node);
    if (R(node).label < key) {
        int32_t right = kNone;
        Split(R(node).right, key, right, rest);
        R(node).right = right;
        below = node;
    } else {
        int32_t left = kNone;
        Split(R(node).left, key, below, left);
        R(node).left = left;
        rest = node;
    }
    Pull(node);
}

int32_t Runs::Join(int32_t a, int32_t b)
{
    if (a == kNone)
        return b;
    if (b == kNone)
        return a;
    if (Priority(a) > Priority(b)) {
        Push(a);
        R(a).right = Join(R(a).right, b);
        Pull(a);
        return a;
    }
    Push(b);
    R(b).left = Join(a, R(b).left);
    Pull(b);
    return b;
}

// Puts a run (its summary made, no children) into the tree. On the way down each run's summary
// takes the new one in; turns owed on the way would reach the new run later, so it is turned
// back by as many now.
void Runs::TreeInsert(int32_t run)
{
    Run& added = R(run);
    const uint64_t key = added.label;
    const uint32_t priority = Priority(run);
    const uint32_t second = Second(run);
    const uint8_t flags = static_cast<uint8_t>((added.flags & kDefect ? kAggDefect : 0) | (added.size > 1 ? kAggSeveral : 0));
    uint64_t owed = 0;
    int32_t* link = &root_;
    while (*link != kNone && Priority(*link) > priority) {
        Run& r = R(*link);
        Combine(r.aggTop, r.aggTopJob, r.aggSecond, added.top, added.topJob, second);
        r.flags |= flags;
        owed += r.owed;
        link = key < r.label ? &r.left : &r.right;
    }
    if (*link != kNone) {
        int32_t below = kNone, rest = kNone;
        Split(*link, key, below, rest);
        added.left = below;
        added.right = rest;
    }
    Pull(run);
    *link = run;
    if (added.size > 1)
        added.head = static_cast<uint32_t>((added.head + added.size - owed % added.size) % added.size);
}

// Returns the new root of the subtree; leaves the run's own turns up to date.
int32_t Runs::TreeErase(int32_t node, int32_t run)
{
    Push(node);
    if (node == run)
        return Join(R(node).left, R(node).right);
    if (Key(run) < Key(node)) {
        const int32_t left = TreeErase(R(node).left, run);
        R(node).left = left;
    } else {
        const int32_t right = TreeErase(R(node).right, run);
        R(node).right = right;
    }
    Pull(node);
    return node;
}

// Brings the run's turns up to date.
void Runs::Access(int32_t run)
{
    const uint64_t key = Key(run);
    for (int32_t node = root_; node != run;) {
        Push(node);
        node = key < Key(node) ? R(node).left : R(node).right;
    }
}

// Recomputes the summaries on the way to a run whose own flags changed.
void Runs::Refresh(int32_t node, int32_t run)
{
    if (node != run)
        Refresh(Key(run) < Key(node) ? R(node).left : R(node).right, run);
    Pull(node);
}

int32_t Runs::FindWhen(int32_t node, bool bounded, uint64_t above, uint32_t job, uint32_t when) const
{
    if (node == kNone)
        return kNone;
    const Run& r = R(node);
    if (!((r.aggTopJob != job && r.aggTop > when) || r.aggSecond > when))
        return kNone;
    if (!bounded || r.label > above) {
        const int32_t found = FindWhen(r.left, bounded, above, job, when);
        if (found != kNone)
            return found;
        if ((r.topJob != job && r.top > when) || Second(node) > when)
            return node;
        return FindWhen(r.right, false, above, job, when);
    }
    return FindWhen(r.right, bounded, above, job, when);
}

int32_t Runs::FindDefect(int32_t node, uint64_t from) const
{
    if (node == kNone || !Has(node, kAggDefect))
        return kNone;
    const Run& r = R(node);
    if (r.label >= from) {
        const int32_t found = FindDefect(r.left, from);
        if (found != kNone)
            return found;
        if (r.flags & kDefect)
            return node;
    }
    return FindDefect(r.right, from);
}

// Every run with a label from `from` to `to` turns by one. Turns add up, so nothing owed
// needs to come down first; runs of one file need no turn.
void Runs::TurnRange(int32_t node, uint64_t from, uint64_t to, bool fromOpen, bool toOpen)
{
    while (node != kNone && Has(node, kAggSeveral)) {
        if (fromOpen && toOpen) {
            Turn(node, 1);
            return;
        }
        Run& r = R(node);
        if (!fromOpen && r.label < from) {
            node = r.right;
        } else if (!toOpen && r.label > to) {
            node = r.left;
        } else {
            if (r.size > 1)
                r.head = (r.head + 1) % r.size;
            TurnRange(r.left, from, to, fromOpen, true);
            node = r.right;
            fromOpen = true;
        }
    }
}

// ---- the job trees -------------------------------------------------------------------

void Runs::JobPull(int32_t node)
{
    JobNode& j = J(node);
    j.maxDate = Date(j.run);
    if (j.left != kNone)
        j.maxDate = std::max(j.maxDate, J(j.left).maxDate);
    if (j.right != kNone)
        j.maxDate = std::max(j.maxDate, J(j.right).maxDate);
}

void Runs::JobSplit(int32_t node, uint64_t key, int32_t& below, int32_t& rest)
{
    if (node == kNone) {
        below = rest = kNone;
        return;
    }
    if (Key(J(node).run) < key) {
        int32_t right = kNone;
        JobSplit(J(node).right, key, right, rest);
        J(node).right = right;
        below = node;
    } else {
        int32_t left = kNone;
        JobSplit(J(node).left, key, below, left);
        J(node).left = left;
        rest = node;
    }
    JobPull(node);
}

int32_t Runs::JobJoin(int32_t a, int32_t b)
{
    if (a == kNone)
        return b;
    if (b == kNone)
        return a;
    if (Priority(a) > Priority(b)) {
        const int32_t right = JobJoin(J(a).right, b);
        J(a).right = right;
        JobPull(a);
        return a;
    }
    const int32_t left = JobJoin(a, J(b).left);
    J(b).left = left;
    JobPull(b);
    return b;
}

int32_t Runs::JobInsert(int32_t node, int32_t jobNode)
{
    if (node == kNone)
        return jobNode;
    const uint64_t key = Key(J(jobNode).run);
    if (Priority(jobNode) > Priority(node)) {
        int32_t below = kNone, rest = kNone;
        JobSplit(node, key, below, rest);
        J(jobNode).left = below;
        J(jobNode).right = rest;
        JobPull(jobNode);
        return jobNode;
    }
    if (key < Key(J(node).run)) {
        const int32_t left = JobInsert(J(node).left, jobNode);
        J(node).left = left;
    } else {
        const int32_t right = JobInsert(J(node).right, jobNode);
        J(node).right = right;
    }
    JobPull(node);
    return node;
}

int32_t Runs::JobErase(int32_t node, int32_t run)
{
    if (J(node).run == run) {
        freeJobNodes_.push_back(node);
        return JobJoin(J(node).left, J(node).right);
    }
    if (Key(run) < Key(J(node).run)) {
        const int32_t left = JobErase(J(node).left, run);
        J(node).left = left;
    } else {
        const int32_t right = JobErase(J(node).right, run);
        J(node).right = right;
    }
    JobPull(node);
    return node;
}

int32_t Runs::JobFind(int32_t node, bool bounded, uint64_t above, uint32_t date) const
{
    if (node == kNone)
        return kNone;
    const JobNode& j = J(node);
    if (j.maxDate <= date)
        return kNone;
    if (!bounded || Key(j.run) > above) {
        const int32_t found = JobFind(j.left, bounded, above, date);
        if (found != kNone)
            return found;
        if (Date(j.run) > date)
            return j.run;
        return JobFind(j.right, false, above, date);
    }
    return JobFind(j.right, bounded, above, date);
}

// ---- labels --------------------------------------------------------------------------

constexpr uint64_t kLabelEnd = uint64_t{1} << 62;
constexpr uint64_t kLabelStep = uint64_t{1} << 32;

// A label between those of `prev` and `next` (either may be none).
uint64_t Runs::NewLabel(int32_t prev, int32_t next)
{
    if (prev == kNone && next == kNone)
        return kLabelEnd / 2;
    if (next == kNone && Key(prev) + kLabelStep < kLabelEnd)
        return Key(prev) + kLabelStep;
    if (prev == kNone && Key(next) >= kLabelStep)
        return Key(next) - kLabelStep;
    const uint64_t low = prev == kNone ? 0 : Key(prev) + 1;
    const uint64_t high = next == kNone ? kLabelEnd : Key(next);
    if (low < high)
        return low + (high - low) / 2;
    return Relabel(prev, next);
}

// No label is free between the two: the runs of the smallest aligned range of labels around
// them that is sparse enough are spread evenly over it (amortized O(log n) labels a run). The
// range grows a level at a time, walking only the runs it gains.
uint64_t Runs::Relabel(int32_t prev, int32_t next)
{
    const int32_t anchor = prev != kNone ? prev : next;
    int32_t low = anchor, high = anchor;
    size_t count = 1;
    for (int level = 1; level <= 62; ++level) {
        const uint64_t size = uint64_t{1} << level;
        const uint64_t base = Key(anchor) & ~(size - 1);
        while (R(low).prev != kNone && Key(R(low).prev) >= base) {
            low = R(low).prev;
            ++count;
        }
        while (R(high).next != kNone && Key(R(high).next) < base + size) {
            high = R(high).next;
            ++count;
        }
        if (static_cast<double>(count + 1) > std::pow(4.0 / 3.0, level))
            continue;
        const uint64_t gap = size / (count + 1);
        uint64_t label = base + gap / 2;
        uint64_t fresh = 0;
        if (prev == kNone) {
            fresh = label;
            label += gap;
        }
        for (int32_t r = low;; r = R(r).next) {
            R(r).label = label;
            label += gap;
            if (r == prev) {
                fresh = label;
                label += gap;
            }
            if (r == high)
                break;
        }
        return fresh;
    }
    return 0;  // not reached: the whole range takes far more runs than any sort has
}

// ---- runs as places ------------------------------------------------------------------

// A run, linked between `prev` and `next`, not yet in the trees.
int32_t Runs::NewRun(const uint32_t* members, size_t count, int32_t prev, int32_t next)
{
    const uint64_t label = NewLabel(prev, next);
    int32_t id;
    if (!freeRuns_.empty()) {
        id = freeRuns_.back();
        freeRuns_.pop_back();
    } else {
        id = static_cast<int32_t>(runs_.size());
        runs_.emplace_back();
    }
    Run& r = R(id);
    r = Run{};
    r.label = label;
    r.flags = kAlive;
    r.prev = prev;
    r.next = next;
    if (prev != kNone)
        R(prev).next = id;
    else
        first_ = id;
    if (next != kNone)
        R(next).prev = id;
    else
        last_ = id;
    SetMembers(id, members, count);
    return id;
}

// The run's files become `members` (the run's turns up to date; its date stays): its place
// in the trees stays, its summaries and its jobs' trees follow.
void Runs::Reshape(int32_t run, const uint32_t* members, size_t count)
{
    SharedJobs(run, jobsScratch_);
    std::vector<uint32_t> before = jobsScratch_;
    SetMembers(run, members, count);
    SharedJobs(run, jobsScratch_);
    for (const uint32_t job : before) {
        if (std::find(jobsScratch_.begin(), jobsScratch_.end(), job) == jobsScratch_.end())
            jobRoot_[job] = JobErase(jobRoot_[job], run);
    }
    for (const uint32_t job : jobsScratch_) {
        if (std::find(before.begin(), before.end(), job) == before.end())
            AddToJob(job, run);
    }
    Set(run, kDefect, R(run).next != kNone && !Clean(run, R(run).next));
    Refresh(root_, run);
}

// Out of the trees and the list.
void Runs::Remove(int32_t run)
{
    root_ = TreeErase(root_, run);
    SharedJobs(run, jobsScratch_);
    for (const uint32_t job : jobsScratch_)
        jobRoot_[job] = JobErase(jobRoot_[job], run);
    Unlink(run);
}

void Runs::Attach(int32_t run)
{
    Run& r = R(run);
    r.left = r.right = kNone;
    r.owed = 0;
    Set(run, kDefect, r.next != kNone && !Clean(run, r.next));
    Pull(run);
    TreeInsert(run);
    SharedJobs(run, jobsScratch_);
    for (const uint32_t job : jobsScratch_)
        AddToJob(job, run);
}

void Runs::AddToJob(uint32_t job, int32_t run)
{
    int32_t node;
    if (!freeJobNodes_.empty()) {
        node = freeJobNodes_.back();
        freeJobNodes_.pop_back();
    } else {
        node = static_cast<int32_t>(jobNodes_.size());
        jobNodes_.emplace_back();
    }
    J(node) = JobNode{run, kNone, kNone, 0};
    JobPull(node);
    jobRoot_[job] = JobInsert(jobRoot_[job], node);
}

// Out of the list (already out of the trees).
void Runs::Unlink(int32_t run)
{
    Run& r = R(run);
    if (r.prev != kNone)
        R(r.prev).next = r.next;
    else
        first_ = r.next;
    if (r.next != kNone)
        R(r.next).prev = r.prev;
    else
        last_ = r.prev;
    FreeMembers(run);
    r.flags = 0;
    freeRuns_.push_back(run);
}

void Runs::UpdateDefect(int32_t run)
{
    if (run == kNone)
        return;
    const bool defect = R(run).next != kNone && !Clean(run, R(run).next);
    if (defect != Has(run, kDefect)) {
        Set(run, kDefect, defect);
        Refresh(root_, run);
    }
}

// The first run after `after` (from the front when none) holding a file that `token` is to go
// before, with its turns up to date.
int32_t Runs::FindFirst(uint32_t token, int32_t after)
{
    const bool bounded = after != kNone;
    const uint64_t above = bounded ? Key(after) : 0;
    int32_t found = FindWhen(root_, bounded, above, job_[token], when_[token] + 1);
    const uint32_t job = job_[token];
    if (job < sharedJobs_) {
        const int32_t byDate = JobFind(jobRoot_[job], bounded, above, date_[token]);
        if (byDate != kNone && (found == kNone || Key(byDate) < Key(found)))
            found = byDate;
    }
    if (found != kNone && R(found).size > 1)
        Access(found);
    return found;
}

// The walk enters `first` with a file of the run before, which is clean towards it: every run
// up to the next that is not clean towards its successor turns by one. False when that reaches
// the end (the last run's first file comes back to its back); otherwise `token` is the file
// held on out of the last run turned and `after` that run (or the one before, if it emptied).
bool Runs::Flow(int32_t first, uint32_t& token, int32_t& after)
{
    const int32_t last = FindDefect(root_, Key(first));
    if (last == kNone) {
        TurnRange(root_, Key(first), 0, false, true);
        return false;
    }
    TurnRange(root_, Key(first), Key(last), false, false);
    Access(last);
    token = Member(last, R(last).size - 1);
    touched_.push_back(R(last).prev);
    if (R(last).size == 1) {
        after = R(last).prev;
        Remove(last);
        UpdateDefect(after);
    } else {
        Members(last, scratch_);
        Reshape(last, scratch_.data(), scratch_.size() - 1);
        after = last;
        touched_.push_back(last);
        UpdateDefect(R(last).prev);
    }
    return true;
}

void Runs::Insert(uint32_t file)
{
    touched_.clear();
    uint32_t token = file;
    int32_t after = kNone;
    for (;;) {
        const int32_t found = FindFirst(token, after);
        if (found == kNone) {
            const int32_t run = NewRun(&token, 1, last_, kNone);
            Attach(run);
            UpdateDefect(R(run).prev);
            touched_.push_back(run);
            break;
        }
        uint32_t k = 0;
        while (!Precedes(token, Member(found, k)))
            ++k;
        const bool flow = R(found).next != kNone && !Has(found, kDefect);
        if (k == 0 && flow) {
            // The token takes the run's first place; the run turns with the clean ones after it.
            const int32_t alone = NewRun(&token, 1, R(found).prev, found);
            Attach(alone);
            UpdateDefect(R(alone).prev);
            touched_.push_back(alone);
            touched_.push_back(R(alone).prev);
            if (!Flow(found, token, after))
                break;
            continue;
        }
        // The run splits: the files before the k-th, the token, the files after it; the k-th
        // is held on, behind them, and taken by the next run if that is clean.
        Members(found, scratch_);
        const uint32_t held = scratch_[k];
        behind_.assign(scratch_.begin() + k + 1, scratch_.end());
        if (flow)
            behind_.push_back(held);
        const int32_t next = R(found).next;
        const int32_t before = R(found).prev;
        int32_t piece = found;
        if (k > 0) {
            Reshape(found, scratch_.data(), k);
            piece = NewRun(&token, 1, found, next);
            Attach(piece);
        } else {
            Reshape(found, &token, 1);
        }
        int32_t lastPiece = piece;
        if (!behind_.empty()) {
            lastPiece = NewRun(behind_.data(), behind_.size(), piece, next);
            Attach(lastPiece);
        }
        // The flags of every new neighbourhood.
        for (int32_t p = before != kNone ? before : found;; p = R(p).next) {
            UpdateDefect(p);
            touched_.push_back(p);
            if (p == lastPiece)
                break;
        }
        if (flow) {
            if (!Flow(next, token, after))
                break;
            continue;
        }
        token = held;
        after = lastPiece;
    }
    for (const int32_t run : touched_)
        TryMerge(run);
}

// `b` follows `a` and ties with it: its files join `a` at the back.
void Runs::Absorb(int32_t a, int32_t b)
{
    Access(b);
    behind_.clear();
    for (uint32_t k = 0; k < R(b).size; ++k)
        behind_.push_back(Member(b, k));
    Remove(b);
    Access(a);
    Members(a, scratch_);
    scratch_.insert(scratch_.end(), behind_.begin(), behind_.end());
    Reshape(a, scratch_.data(), scratch_.size());
    UpdateDefect(R(a).prev);
}

void Runs::TryMerge(int32_t run)
{
    if (run == kNone || !Has(run, kAlive))
        return;
    while (R(run).next != kNone && Tied(run, R(run).next))
        Absorb(run, R(run).next);
    while (R(run).prev != kNone && Tied(R(run).prev, run)) {
        const int32_t prev = R(run).prev;
        Absorb(prev, run);
        run = prev;
    }
}

std::vector<uint32_t> Runs::Order()
{
    std::vector<uint32_t> order;
    order.reserve(when_.size());
    std::vector<int32_t> stack;
    int32_t node = root_;
    while (node != kNone || !stack.empty()) {
        while (node != kNone) {
            Push(node);
            stack.push_back(node);
            node = R(node).left;
        }
        node = stack.back();
        stack.pop_back();
        for (uint32_t k = 0; k < R(node).size; ++k)
            order.push_back(Member(node, k));
        node = R(node).right;
    }
    return order;
}

// The job numbers of one user's slots, first to last, turning round.
class Ring {
public:
    void PushBack(uint32_t job)
    {
        if (count_ == slots_.size()) {
            std::vector<uint32_t> grown(std::max<size_t>(4, slots_.size() * 2));
            for (size_t k = 0; k < count_; ++k)
                grown[k] = slots_[(front_ + k) % slots_.size()];
            slots_.swap(grown);
            front_ = 0;
        }
        slots_[(front_ + count_) % slots_.size()] = job;
        ++count_;
    }
    // The first goes to the back; returns its job.
    uint32_t Turn()
    {
        const uint32_t job = slots_[front_];
        slots_[(front_ + count_) % slots_.size()] = job;
        front_ = (front_ + 1) % slots_.size();
        return job;
    }
    size_t Size() const { return count_; }
    uint32_t At(size_t k) const { return slots_[(front_ + k) % slots_.size()]; }

private:
    std::vector<uint32_t> slots_;
    size_t front_ = 0, count_ = 0;
};

}  // namespace

std::vector<uint32_t> ProcedureOrder(const Keys& keys)
{
    Runs runs(keys);
    for (size_t k = 0; k < keys.when.size(); ++k)
        runs.Insert(static_cast<uint32_t>(k));
    return runs.Order();
}

// Within a user the files of different jobs never exchange, so each user's files keep a row of
// slots, each slot belonging to a job, and each job's files are its slots' in the order of
// their dates (equal dates as the procedure leaves them). Taken one at a time (see above), a
// new file adds a slot of its job at the back of its user's row and goes in behind its job's
// files of its date, turning (first to back) each later date's files; and every later user's
// row turns once: its first slot goes to the back, and the files of that slot's job turn at
// every date. Turns of a date's files are counted and played back at the end.
std::vector<uint32_t> ProcedureOrderWithinJobs(const std::vector<uint32_t>& user, const std::vector<uint32_t>& job,
                                               const std::vector<uint32_t>& date)
{
    const size_t n = user.size();
    std::vector<uint32_t> order;
    if (n == 0)
        return order;
    const size_t users = *std::max_element(user.begin(), user.end()) + size_t{1};
    const size_t jobs = *std::max_element(job.begin(), job.end()) + size_t{1};

    // Each job's dates: groups numbered by job, then date.
    std::vector<uint32_t> byGroup(n);
    std::iota(byGroup.begin(), byGroup.end(), 0u);
    std::stable_sort(byGroup.begin(), byGroup.end(), [&](uint32_t a, uint32_t b) {
        return job[a] != job[b] ? job[a] < job[b] : date[a] < date[b];
    });
    std::vector<uint32_t> groupOf(n), groupStart, firstGroup(jobs, 0);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t f = byGroup[k];
        if (k == 0 || job[f] != job[byGroup[k - 1]] || date[f] != date[byGroup[k - 1]]) {
            if (k == 0 || job[f] != job[byGroup[k - 1]])
                firstGroup[job[f]] = static_cast<uint32_t>(groupStart.size());
            groupStart.push_back(static_cast<uint32_t>(k));
        }
        groupOf[f] = static_cast<uint32_t>(groupStart.size() - 1);
    }
    const size_t groups = groupStart.size();
    groupStart.push_back(static_cast<uint32_t>(n));

    PlaceCounts usersIn(users), groupsIn(groups);
    std::vector<Ring> rows(users);
    std::vector<uint64_t> rowSeen(users, 0), rowRounds(users, 0);
    std::vector<bool> rowStarted(users, false);
    std::vector<uint64_t> jobTurns(jobs, 0), jobRounds(jobs, 0), jobSlots(jobs, 0);
    std::vector<uint64_t> joined(n);  // the turns of the file's date when it joined

    // The turns owed to a row since it was last looked at.
    const auto catchUp = [&](size_t u) {
        const uint64_t seen = usersIn.Before(u);
        const uint64_t turns = seen - rowSeen[u];
        rowSeen[u] = seen;
        Ring& row = rows[u];
        if (turns == 0)
            return;
        rowRounds[u] += turns / row.Size();
        for (uint64_t t = turns % row.Size(); t > 0; --t)
            ++jobTurns[row.Turn()];
    };
    // A job's turns brought up to its row's whole rounds.
    const auto settle = [&](uint32_t j, size_t u) {
        jobTurns[j] += jobSlots[j] * (rowRounds[u] - jobRounds[j]);
        jobRounds[j] = rowRounds[u];
    };
    const auto dateTurns = [&](uint32_t j, uint32_t g) { return jobTurns[j] + groupsIn.Before(g) - groupsIn.Before(firstGroup[j]); };

    for (size_t k = 0; k < n; ++k) {
        const uint32_t u = user[k], j = job[k], g = groupOf[k];
        if (rowStarted[u]) {
            catchUp(u);
        } else {
            rowStarted[u] = true;
            rowSeen[u] = usersIn.Before(u);
        }
        settle(j, u);
        joined[k] = dateTurns(j, g);
        groupsIn.Add(g, 1);
        rows[u].PushBack(j);
        ++jobSlots[j];
        usersIn.Add(u, 1);
    }
    for (size_t u = 0; u < users; ++u) {
        if (rowStarted[u])
            catchUp(u);
    }

    // Each date's files as the turns leave them, each job's dates in order.
    std::vector<uint32_t> placed(n);
    std::vector<uint64_t> between;
    std::vector<uint32_t> turned;
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t* members = byGroup.data() + groupStart[g];  // in the order they joined
        const size_t c = groupStart[g + 1] - groupStart[g];
        const uint32_t j = job[members[0]];
        settle(j, user[members[0]]);
        between.assign(c, 0);
        for (size_t m = 1; m < c; ++m)
            between[m] = joined[members[m]] - joined[members[m - 1]];
        turned.resize(c);
        TurnedQueue(between, dateTurns(j, static_cast<uint32_t>(g)) - joined[members[c - 1]], turned.data());
        for (size_t p = 0; p < c; ++p)
            placed[groupStart[g] + p] = members[turned[p]];
    }
    // The rows, users in order, each slot taking its job's next file.
    std::vector<uint32_t> nextOfJob(jobs, 0);
    for (size_t j = 0; j < jobs; ++j)
        nextOfJob[j] = firstGroup[j] < groups ? groupStart[firstGroup[j]] : 0;
    order.reserve(n);
    for (size_t u = 0; u < users; ++u) {
        for (size_t s = 0; s < rows[u].Size(); ++s)
            order.push_back(placed[nextOfJob[rows[u].At(s)]++]);
    }
    return order;
}

}  // namespace hostlink::dateorder
