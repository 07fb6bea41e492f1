// Test entries of several sizes for the benchmarks: the atom lines of a real entry (lysozyme,
// 1hel, or the ten-chain 1ojx; fixtures) repeated on a grid, each copy of each chain with
// its own chain letter, written once per size into the benchmark's scratch folder.
#pragma once
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../fuzz/scratch_folder.h"

namespace ormex::bench {

// A folder of this benchmark process alone inside the temporary folder (TMPDIR, else
// /tmp), made on first use and removed, with whatever was written into it, when the process
// ends. Benchmarks that make the program's temporary folder point here leave nothing behind
// (the force-field assembly's "error_list" files, staged copies) and meet no other run's.
// Should the folder not be made, the temporary folder itself serves (and is not removed).
inline const std::string &ScratchFolder() {
    static const ormex_fuzz::ScratchFolder folder("ormex_bench");
    static const std::string path =
        folder.path().empty() ? std::filesystem::temp_directory_path().string() : folder.path();
    return path;
}

// The whole text of a gzip file; empty when it cannot be read.
inline std::string ReadGz(const std::string &path) {
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return text;
}

// Which lines of the source entry are tiled.
enum class TiledLines { AtomOnly, AtomAndHetatm };

// The entry of `copies` copies of `entry` (a gzip fixture of tests/fixtures/pdb): copy c
// is moved along x, y and z by c % 5, c / 5 % 5 and c / 25 grid steps of 70 A, or of the
// entry's own extent plus 20 A when that is larger, and chain k of copy c takes letter
// (c * chains + k) of the 62; returns the file path and the number of atom lines written.
// `tag` names the file ("ormex_<tag>_<entry>_<copies>.pdb" in ScratchFolder()). Each size is
// written once per process.
inline std::pair<std::string, long> TiledEntry(int copies, TiledLines which, const std::string &tag,
                                               const std::string &entry = "1hel") {
    static std::map<std::tuple<int, int, std::string>, std::pair<std::string, long>> cache;
    const auto key = std::make_tuple(copies, static_cast<int>(which), tag + "/" + entry);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const std::string source = ReadGz(std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz");
    std::istringstream in(source);
    std::string line;
    std::vector<std::string> atoms;
    std::string sourceChains;
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    while (std::getline(in, line))
        if (line.compare(0, 4, "ATOM") == 0 ||
            (which == TiledLines::AtomAndHetatm && line.compare(0, 6, "HETATM") == 0)) {
            line.resize(std::max<size_t>(line.size(), 66), ' ');
            if (sourceChains.find(line[21]) == std::string::npos) sourceChains += line[21];
            for (int k = 0; k < 3; ++k) {
                const double v = std::stod(line.substr(30 + 8 * k, 8));
                lo[k] = std::min(lo[k], v);
                hi[k] = std::max(hi[k], v);
            }
            atoms.push_back(line);
        }
    const double step =
        std::max({70.0, hi[0] - lo[0] + 20, hi[1] - lo[1] + 20, hi[2] - lo[2] + 20});
    const std::string chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // An entry in a subfolder of the fixtures ("motif/3k6y") names the file without its '/'.
    std::string flatEntry = entry;
    std::replace(flatEntry.begin(), flatEntry.end(), '/', '_');
    const std::string path =
        (std::filesystem::path(ScratchFolder()) /
         ("ormex_" + tag + "_" + flatEntry + "_" + std::to_string(copies) + ".pdb"))
            .string();
    std::ofstream out(path);
    long serial = 0, count = 0;
    for (int c = 0; c < copies; ++c) {
        const double dx = step * (c % 5), dy = step * ((c / 5) % 5), dz = step * (c / 25);
        for (const std::string &a : atoms) {
            std::string l = a;
            const double x = std::stod(l.substr(30, 8)) + dx, y = std::stod(l.substr(38, 8)) + dy,
                         z = std::stod(l.substr(46, 8)) + dz;
            char head[16], coords[32];
            std::snprintf(head, sizeof head, "%5ld", ++serial % 100000);
            std::snprintf(coords, sizeof coords, "%8.3f%8.3f%8.3f", x, y, z);
            l.replace(6, 5, head);
            const size_t k = sourceChains.find(a[21]);
            l[21] = chains[(static_cast<size_t>(c) * sourceChains.size() + k) % chains.size()];
            l.replace(30, 24, coords);
            out << l << "\n";
            ++count;
        }
        out << "TER\n";
    }
    out << "END\n";
    cache[key] = {path, count};
    return cache[key];
}

} // namespace ormex::bench
