// The plain replay of a fuzzing target, built by any compiler in the normal test build: every
// file of the seed corpus folders goes through the target's entry function once, then a fixed
// number of deterministic mutations of them (bit flips, bytes and 32-bit words set to
// boundary values, numbers in text replaced by extreme ones, cuts, insertions and repeated
// pieces), so that the sanitizers of the test build look at every reader without libFuzzer.
//
//   fuzz_replay_NAME [--mutations N] [--seed S] CORPUS_FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// xorshift64*: the same mutations on every run and every machine.
struct Random {
    uint64_t state;
    uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
};

const uint32_t kWords[] = {0,          1,          2,          0x7FFFFFFF, 0x80000000,
                           0xFFFFFFFF, 1u << 21,   1u << 22,   1u << 30,   1024,
                           1025,       0x7F7FFFFF, 0x7F800000, 0x7FC00000, 0xFF800000};
const char *const kNumbers[] = {"0",           "-1",         "2000000000",  "-2000000000",
                                "99999999999", "1e300",      "nan",         "inf",
                                "-inf",        "2147483647", "-2147483648", "4194304"};

void Mutate(std::string &s, Random &r) {
    const int rounds = 1 + static_cast<int>(r.Below(4));
    for (int k = 0; k < rounds; ++k) {
        switch (r.Below(8)) {
        case 0: // one bit
            if (!s.empty()) s[r.Below(s.size())] ^= static_cast<char>(1u << r.Below(8));
            break;
        case 1: { // one byte at a boundary value
            static const unsigned char bytes[] = {0, 1, 0x7F, 0x80, 0xFF, '\n', ' ', '-', '9'};
            if (!s.empty()) s[r.Below(s.size())] = static_cast<char>(bytes[r.Below(sizeof bytes)]);
            break;
        }
        case 2: { // a 32-bit word, either byte order
            if (s.size() < 4) break;
            uint32_t w = kWords[r.Below(std::size(kWords))];
            if (r.Below(2)) w = __builtin_bswap32(w);
            std::memcpy(&s[r.Below(s.size() - 3)], &w, 4);
            break;
        }
        case 3: { // a number of a text replaced
            if (s.empty()) break;
            size_t at = r.Below(s.size());
            while (at < s.size() && !(s[at] >= '0' && s[at] <= '9'))
                ++at;
            if (at == s.size()) break;
            size_t end = at;
            while (end < s.size() &&
                   ((s[end] >= '0' && s[end] <= '9') || s[end] == '.' || s[end] == 'e'))
                ++end;
            if (at > 0 && s[at - 1] == '-') --at;
            s.replace(at, end - at, kNumbers[r.Below(std::size(kNumbers))]);
            break;
        }
        case 4: // cut
            if (!s.empty()) s.resize(r.Below(s.size()));
            break;
        case 5: { // a piece removed
            if (s.empty()) break;
            const size_t at = r.Below(s.size());
            s.erase(at, 1 + r.Below(std::min<size_t>(64, s.size() - at)));
            break;
        }
        case 6: { // random bytes inserted
            const size_t n = 1 + r.Below(16);
            std::string piece;
            for (size_t i = 0; i < n; ++i)
                piece.push_back(static_cast<char>(r.Next()));
            s.insert(r.Below(s.size() + 1), piece);
            break;
        }
        default: { // a piece repeated
            if (s.empty() || s.size() > (1u << 20)) break;
            const size_t at = r.Below(s.size());
            const size_t n = 1 + r.Below(std::min<size_t>(256, s.size() - at));
            s.insert(r.Below(s.size() + 1), s.substr(at, n));
            break;
        }
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    long mutations = 2000;
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mutations" && i + 1 < argc)
            mutations = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10) | 1;
        else
            folders.push_back(a);
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> corpus;
    for (const std::string &folder : folders) {
        std::vector<std::filesystem::path> files;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto &p : files) {
            std::ifstream in(p, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no seed corpus in the folders given\n");
        return 2;
    }
    for (const std::string &s : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(s.data()), s.size());
    Random r{seed};
    for (long m = 0; m < mutations; ++m) {
        std::string s = corpus[static_cast<size_t>(m) % corpus.size()];
        Mutate(s, r);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(s.data()), s.size());
    }
    std::printf("%zu seeds and %ld mutations replayed\n", corpus.size(), mutations);
    return 0;
}
