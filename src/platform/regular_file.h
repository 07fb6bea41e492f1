// Opening files that the program reads (or fills) only when they are regular files: a named
// pipe, whose opening waits for a writer, and a device such as /dev/zero, which never ends,
// are refused at once instead. Every reader of outside data goes through this opening
// (core/fileutil.h wraps it for the layers above the platform).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ormex {

// The reason given for a file that is there but is not a regular file (a folder, a named
// pipe, a device).
inline constexpr const char *kNotRegularFileReason = "not a regular file";
// The reason given for an empty name.
inline constexpr const char *kNoFileNamedReason = "no file was named";

// Opens path with flags (O_NONBLOCK added for the opening and taken off again, O_CLOEXEC
// added; mode 0666 for O_CREAT) and keeps the descriptor only when it is a regular file.
// -1 otherwise, with errno (ENOENT for an empty name, EINVAL for a file that is not a
// regular one, the system's own number else) and the reason in *why (when given): the
// system's text, kNotRegularFileReason or kNoFileNamedReason.
int OpenRegularFd(const char *path, int flags, std::string *why = nullptr);

// Reads the whole regular file at path into *out (replacing what it held): false when it
// cannot be opened (OpenRegularFd), cannot be read (the system's reason), or holds more than
// maxBytes bytes ("it holds more than N bytes"; *out then holds the first part), with the
// reason in *why.
bool ReadRegularFile(const std::string &path, std::string *out, std::size_t maxBytes,
                     std::string *why = nullptr);

} // namespace ormex
