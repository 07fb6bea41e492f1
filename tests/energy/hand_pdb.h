// Hand-made PDB texts for the job-file tests: residues with their backbone on a line along x
// (C to the next N 1.33 A), each chain 20 A after the one before, and the fixture that loads
// them and names job files in the temporary folder.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "energy_fixture.h"

namespace ormex::testing_energy {

// One residue of a hand-made PDB text: backbone on a line along x (C to the next N 1.33 A),
// more atoms given as name and offset from CA.
struct Res {
    const char *name;
    char chain;
    int number;
    std::vector<std::pair<const char *, std::array<f64, 3>>> extra = {};
    char ins = ' ';
};

inline std::string PdbOf(const std::vector<Res> &residues) {
    std::string out;
    int serial = 1;
    f64 x = 0;
    char lastChain = 0;
    for (const Res &r : residues) {
        if (lastChain && r.chain != lastChain) x += 20.0; // chains apart
        lastChain = r.chain;
        auto atom = [&](const char *name, f64 ax, f64 ay, f64 az) {
            const int n = serial++;
            AppendFormat(out, "ATOM  %5d %-4s %3s %c%4d%c   %8.3f%8.3f%8.3f  1.00 %5.2f\n", n, name,
                         r.name, r.chain, r.number, r.ins, ax, ay, az, 10.0 + n % 7);
        };
        atom(" N", x, 0, 0);
        atom(" CA", x + 1.45, 0, 0);
        atom(" C", x + 2.47, 0, 0);
        atom(" O", x + 2.47, 1.23, 0);
        for (const auto &e : r.extra)
            atom(e.first, x + 1.45 + e.second[0], e.second[1], e.second[2]);
        x += 3.8;
    }
    return out + "END\n";
}

inline std::vector<Res> Glycines(char chain, int count, int from = 1) {
    std::vector<Res> r;
    for (int i = 0; i < count; ++i)
        r.push_back({"GLY", chain, from + i});
    return r;
}

class JobTest : public EnergyTest {
  protected:
    i16 LoadText(const std::string &text) {
        const std::string path = TempDir() + "/hand.pdb";
        WriteFile(path, text);
        const i16 before = nbLayer;
        EXPECT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0);
        return static_cast<i16>(before + 1);
    }
    // A path in the temporary folder, with no file there yet.
    static std::string JobPath(const char *name) {
        const std::string p = TempDir() + "/" + name;
        std::remove(p.c_str());
        return p;
    }
};

} // namespace ormex::testing_energy
