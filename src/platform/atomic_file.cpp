// Replacing a file through a temporary one beside it (see atomic_file.h).
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ormex {

bool AtomicFile::Open(const std::string& target) {
    Abandon();
    if (target.empty()) return false;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return false;
    std::string pattern = folder + "/." + base + ".ormex-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    // The new file gets the mode of the file it replaces, or the usual mode of a new file.
    struct stat st {};
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    target_ = target;
    temp_ = pattern;
    fd_ = fd;
    return true;
}

bool AtomicFile::Commit() {
    if (fd_ < 0) return false;
    bool ok = fsync(fd_) == 0;
    if (close(fd_) != 0) ok = false;
    fd_ = -1;
    if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

namespace {
// The temporary files being filled by ReplaceFileAtomically, with their targets.
std::vector<std::pair<std::string, std::string>>& FilesInProgress() {
    static std::vector<std::pair<std::string, std::string>> files;
    return files;
}
} // namespace

bool ReplaceFileAtomically(const std::string& target, const TempFileWriter& writer) {
    if (!writer) return false;
    AtomicFile file;
    if (!file.Open(target)) return false;
    auto& inProgress = FilesInProgress();
    inProgress.emplace_back(file.TempPath(), target);
    const bool written = writer(file.Fd(), file.TempPath());
    inProgress.pop_back();
    if (!written) return false;  // the destructor removes the temporary file
    return file.Commit();
}

std::string DisplayPathOf(const std::string& path) {
    const auto& inProgress = FilesInProgress();
    for (auto it = inProgress.rbegin(); it != inProgress.rend(); ++it)
        if (it->first == path) return DisplayPathOf(it->second);
    return path;
}

bool WriteAllToFd(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace ormex
