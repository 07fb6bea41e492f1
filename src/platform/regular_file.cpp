// Regular files only: the opening that every reader of outside data goes through.
#include "platform/regular_file.h"

#include "platform/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ormex {

int OpenRegularFd(const char *path, int flags, std::string *why) {
    if (!path || !path[0]) {
        errno = ENOENT;
        if (why) *why = kNoFileNamedReason;
        return -1;
    }
    // O_NONBLOCK: a named pipe with no partner would block the opening. A name a script gave
    // inside one of the program's folders is opened beneath that folder.
    const int fd = OpenNamedFile(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (why) *why = FileErrorText(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        if (why) *why = kNotRegularFileReason;
        return -1;
    }
    const int now = fcntl(fd, F_GETFL);
    if (now >= 0) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const std::string &path, std::string *out, std::size_t maxBytes,
                     std::string *why) {
    out->clear();
    const int fd = OpenRegularFd(path.c_str(), O_RDONLY, why);
    if (fd < 0) return false;
    // Room for the file's size at once, within the bound.
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        out->reserve(std::min(static_cast<std::size_t>(st.st_size), maxBytes) + 1);
    char block[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (why) *why = FileErrorText(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // Never more than the bound plus one block is held: a file that grows while it is
        // read stops here too.
        out->append(block, static_cast<std::size_t>(n));
        if (out->size() > maxBytes) {
            if (why) *why = "it holds more than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

} // namespace ormex
