// A limit on the size of the files this process writes, for the tests of write failures:
// while it lasts, a write past the limit fails (EFBIG, "File too large") as on a full disk.
#pragma once
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace ormex {

class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(std::size_t bytes) {
        ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the failed write reports, not the signal
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;
    // Whether the limit is in force.
    bool Ok() const { return ok_; }

  private:
    struct rlimit saved_ {};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

} // namespace ormex
