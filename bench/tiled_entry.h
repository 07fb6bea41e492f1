// Test entries of several sizes for the benchmarks: the atom lines of lysozyme (1hel, a
// fixture) repeated on a 70 A grid, one chain letter per copy, written once per size into
// the temporary folder.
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

namespace ormex::bench {

// The whole text of a gzip file; empty when it cannot be read.
inline std::string ReadGz(const std::string& path) {
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return text;
}

// Which lines of the source entry are tiled.
enum class TiledLines { AtomOnly, AtomAndHetatm };

// The entry of `copies` copies (copy c moved by 70 A along x, y and z by c % 5, c / 5 % 5
// and c / 25, with its own chain letter); returns the file path and the number of atom
// lines written. `tag` names the file ("ormex_<tag>_<pid>_<copies>.pdb"). Each size is
// written once per process.
inline std::pair<std::string, long> TiledEntry(int copies, TiledLines which, const std::string& tag) {
    static std::map<std::tuple<int, int, std::string>, std::pair<std::string, long>> cache;
    const auto key = std::make_tuple(copies, static_cast<int>(which), tag);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const std::string source = ReadGz(std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz");
    std::istringstream in(source);
    std::string line;
    std::vector<std::string> atoms;
    while (std::getline(in, line))
        if (line.compare(0, 4, "ATOM") == 0 ||
            (which == TiledLines::AtomAndHetatm && line.compare(0, 6, "HETATM") == 0))
            atoms.push_back(line);
    const std::string chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ormex_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(copies) + ".pdb"))
                                 .string();
    std::ofstream out(path);
    long serial = 0, count = 0;
    for (int c = 0; c < copies; ++c) {
        const double dx = 70.0 * (c % 5), dy = 70.0 * ((c / 5) % 5), dz = 70.0 * (c / 25);
        for (const std::string& a : atoms) {
            std::string l = a;
            l.resize(std::max<size_t>(l.size(), 66), ' ');
            const double x = std::stod(l.substr(30, 8)) + dx, y = std::stod(l.substr(38, 8)) + dy,
                         z = std::stod(l.substr(46, 8)) + dz;
            char head[16], coords[32];
            std::snprintf(head, sizeof head, "%5ld", ++serial % 100000);
            std::snprintf(coords, sizeof coords, "%8.3f%8.3f%8.3f", x, y, z);
            l.replace(6, 5, head);
            l[21] = chains[static_cast<size_t>(c) % chains.size()];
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
