// Large entries made from a small fixture: its atoms copied side by side, for the tests of
// long jobs and of searches over many elements.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ormex::testing {

// The ATOM records of a gzipped PDB fixture (a name under tests/fixtures/pdb).
inline std::vector<std::string> AtomLines(const std::string &fixture) {
    const std::string command =
        "gzip -dc '" + std::string(ORMEX_FIXTURES) + "/pdb/" + fixture + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> in(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> lines;
    char line[256];
    while (in && std::fgets(line, sizeof line, in.get()))
        if (std::strncmp(line, "ATOM  ", 6) == 0) lines.emplace_back(line);
    return lines;
}

// `copies` copies of the fixture's atoms side by side (`step` A apart along x, then y), each
// copy's chains renamed so that no two copies share a chain.
inline void WriteTiled(const std::filesystem::path &out, const std::string &fixture, int copies,
                       double step = 60.0) {
    const std::vector<std::string> atoms = AtomLines(fixture);
    ASSERT_FALSE(atoms.empty()) << fixture;
    static const char kChains[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string chains; // the fixture's chains in order
    for (const std::string &a : atoms)
        if (chains.find(a[21]) == std::string::npos) chains += a[21];
    std::ofstream file(out);
    long serial = 0;
    for (int t = 0; t < copies; ++t) {
        const double dx = step * (t % 5), dy = step * (t / 5);
        for (const std::string &a : atoms) {
            const std::size_t chain =
                (t * chains.size() + chains.find(a[21])) % (sizeof kChains - 1);
            char xyz[32];
            std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f", std::stod(a.substr(30, 8)) + dx,
                          std::stod(a.substr(38, 8)) + dy);
            char number[8];
            std::snprintf(number, sizeof number, "%5ld", ++serial % 100000);
            file << a.substr(0, 6) << number << a.substr(11, 10) << kChains[chain]
                 << a.substr(22, 8) << xyz << a.substr(46);
        }
    }
    file << "END\n";
}

} // namespace ormex::testing
