// Minimal version until the HTTP transfer layer lands: no transfer can be set up.
#include "net/http_transfer.h"

namespace ormex {

i32 DownloadToFile(const std::string &, std::FILE *) {
    return 1;
}

} // namespace ormex
