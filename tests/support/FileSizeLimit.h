#pragma once
// The test process's file-size limit (RLIMIT_FSIZE) lowered for a while, as `ulimit -f` does
// for a shell, and put back after. Only the soft limit changes, so it can be raised again.
// A write past it ends the process with SIGXFSZ unless the signal is handled or ignored.

#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0)
            return;
        struct rlimit lowered = old_;
        lowered.rlim_cur = old_.rlim_max == RLIM_INFINITY || bytes < old_.rlim_max ? bytes : old_.rlim_max;
        set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (set_)
            ::setrlimit(RLIMIT_FSIZE, &old_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    struct rlimit old_ {};
    bool set_ = false;
};

}  // namespace testsupport
