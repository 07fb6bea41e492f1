// Replacing a file through a temporary one beside it: the new content goes to a file made
// exclusively (mkstemp) in the target's folder with the mode of the file it replaces, is
// flushed to disk, and takes the target's place by rename only when all of it was written.
// On any failure the temporary file is removed and the target stays as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ormex {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { Abandon(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the temporary file beside target; false when it cannot be made.
    bool Open(const std::string& target);
    // The temporary file, open for writing (-1 when not open). A FILE* or gzFile that closes
    // its descriptor wants a dup() of it.
    int Fd() const { return fd_; }
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }
    // Flushes the temporary file to disk and renames it over the target; on failure it is
    // removed and false returned.
    bool Commit();
    // Removes the temporary file, leaving the target untouched.
    void Abandon();

  private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// Fills the temporary file through its descriptor or its path (the writer returns false on
// failure) and, when the writer succeeded, puts it in place of target.
using TempFileWriter = std::function<bool(int fd, const std::string& tempPath)>;
bool ReplaceFileAtomically(const std::string& target, const TempFileWriter& writer);

// The name a user knows a file by: the target when path is the temporary file that
// ReplaceFileAtomically is filling for it, else path itself. A writer that is handed the
// temporary file names the target in its messages through this.
std::string DisplayPathOf(const std::string& path);

// Writes all of data to fd, going on after short writes and interruptions.
bool WriteAllToFd(int fd, const void* data, std::size_t size);

} // namespace ormex
