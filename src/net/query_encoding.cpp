// Values put into URL queries.
#include <string>

#include "net/http_transfer.h"

namespace ormex {

// Percent-encodes a value byte by byte: ASCII letters, digits, '-', '_', '.' and '~' stay, and
// every other byte becomes '%' and two hex digits, so "a b" gives "a%20b".
std::string EncodeQueryValue(const std::string &value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 128 up still give table indexes from 0 to 15.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace ormex
