// HTTP transfers of the remote services (libcurl easy interface, one handle per transfer).
#pragma once
#include <cstdio>
#include <string>

#include "platform/types.h"

namespace ormex {

// A GET whose reply body is written to the open file out (a file download: taken as done
// whatever the server answered). 0 done, 1 the transfer could not be set up.
i32 DownloadToFile(const std::string &url, std::FILE *out);

// Text percent-encoded for a URL query: letters, digits and "-_.~" stay, every other byte
// becomes %XX.
std::string EncodeQueryValue(const std::string &value);

} // namespace ormex
