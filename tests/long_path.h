// A path too long for the program's path buffers whose first 1,023 characters (what a
// buffer of 1,024 bytes keeps of it) name another file that exists: a program that shortens
// the path instead of refusing it opens or writes that other file. Made in any folder (a
// TMPDIR of 120 characters included) by nesting folders of at most 200-character names.
#pragma once
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace ormex::testing_util {

struct LongPath {
    std::string whole;     // the path chosen or given, `length` characters
    std::string shortened; // its first 1,023 characters: another file, which exists
};

// Makes both files in folders nested under `folder`: `whole` holds wholeText, `shortened`
// holds shortenedText. The last name component of both is between maxName / 2 and maxName
// characters long (by default 100 to 200: room is left under the 255-byte limit for the name
// of a temporary file made beside it).
inline LongPath MakeLongPath(const std::string &folder, const std::string &wholeText,
                             const std::string &shortenedText, std::size_t length = 1030,
                             std::size_t maxName = 200) {
    constexpr std::size_t kKept = 1023;
    std::string at = folder;
    while (!at.empty() && at.back() == '/')
        at.pop_back();
    char letter = 'a';
    while (length - at.size() - 1 > maxName) {
        const std::size_t rest = length - at.size() - 1;
        at += "/" + std::string(std::min<std::size_t>(200, rest - 1 - maxName / 2), letter);
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    std::filesystem::create_directories(at);
    LongPath p;
    p.whole = at + "/" + std::string(length - at.size() - 1 - 7, 'n') + "-longer";
    p.shortened = p.whole.substr(0, kKept);
    std::ofstream(p.whole, std::ios::binary) << wholeText;
    std::ofstream(p.shortened, std::ios::binary) << shortenedText;
    return p;
}

} // namespace ormex::testing_util
