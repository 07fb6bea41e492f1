// DetectSS against DSSP (mkdssp 4 of Debian's dssp package, run by
// tools/gen_dssp_reference.py) on real entries: per-residue agreement of helix, strand and
// coil, residues paired by chain, number and insertion code. DSSP's H counts as helix, its
// E as strand, everything else as coil. The entries of tests/fixtures/pdb always run; the
// full shared set runs with the full-size checks, when it is present beside the repository.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "align/secondary_structure.h"
#include "full_size.h"
#include "model/pdb_in.h"
#include "settings/settings.h"
#include "ss_fixture.h"

namespace ormex::sstest {
namespace {

namespace fs = std::filesystem;

using Key = std::tuple<char, int, char>; // chain, residue number, insertion code
using Reference = std::map<std::string, std::map<Key, char>>;

// tests/fixtures/dssp/dssp_reference.txt.gz: ">ENTRY" lines, then "CHAIN FIRST[INS] LETTERS".
const Reference &LoadReference() {
    static Reference ref;
    if (!ref.empty()) return ref;
    const std::string path = std::string(ORMEX_FIXTURES) + "/dssp/dssp_reference.txt.gz";
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return ref;
    char line[8192];
    std::map<Key, char> *entry = nullptr;
    while (gzgets(f, line, sizeof line)) {
        std::string s = line;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (s.empty()) continue;
        if (s[0] == '>') {
            entry = &ref[s.substr(1)];
            continue;
        }
        if (!entry) continue;
        char chain = s[0];
        char *end = nullptr;
        const long first = std::strtol(s.c_str() + 2, &end, 10);
        char ins = ' ';
        if (*end != ' ') ins = *end++;
        const std::string letters = end + 1;
        for (size_t k = 0; k < letters.size(); ++k)
            (*entry)[Key{chain, static_cast<int>(first + k), ins}] = letters[k];
    }
    gzclose(f);
    return ref;
}

char Three(char dssp) {
    return dssp == 'H' ? 'H' : dssp == 'E' ? 'E' : '-';
}

struct Agreement {
    u64 compared = 0, same = 0;
    u64 helixRef = 0, helixFound = 0, strandRef = 0, strandFound = 0;
    f64 Fraction() const {
        return compared ? static_cast<f64>(same) / static_cast<f64>(compared) : 0;
    }
};

// Loads the first model of an entry, assigns secondary structure and compares.
Agreement Compare(const std::string &path, const std::map<Key, char> &ref) {
    Agreement a;
    ResetAllGlobals();
    headless::SetMessageStream(nullptr);
    gNbNMR2Load = 1;
    if (LoadPdbLayers(path.c_str(), nullptr, 0) < 1) return a;
    DetectSS(0);
    const LayerRecord &L = PDB[0];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsAminoAcidKind(G->kind) || (G->flags & (kGroupOXT | kGroupHHT))) continue;
        const Key k{G->chain, std::atoi(G->resNum),
                    L.atoms[g][0].insertionCode ? L.atoms[g][0].insertionCode : ' '};
        const auto it = ref.find(k);
        if (it == ref.end()) continue;
        const char want = Three(it->second);
        const char got = (G->flags & kGroupStrand) ? 'E' : (G->flags & kGroupHelix) ? 'H' : '-';
        ++a.compared;
        a.same += (want == got);
        a.helixRef += want == 'H';
        a.helixFound += want == 'H' && got == 'H';
        a.strandRef += want == 'E';
        a.strandFound += want == 'E' && got == 'E';
    }
    return a;
}

std::string Entry(const std::string &path) {
    std::string name = fs::path(path).filename().string();
    return name.substr(0, name.find('.'));
}

void Report(const char *what, const Agreement &a) {
    std::printf(
        "%s: %llu residues, agreement %.1f %%, DSSP helix found %.1f %%, DSSP strand found %.1f "
        "%%\n",
        what, static_cast<unsigned long long>(a.compared), 100 * a.Fraction(),
        a.helixRef ? 100.0 * static_cast<f64>(a.helixFound) / static_cast<f64>(a.helixRef) : 0.0,
        a.strandRef ? 100.0 * static_cast<f64>(a.strandFound) / static_cast<f64>(a.strandRef)
                    : 0.0);
}

void Add(Agreement &to, const Agreement &a) {
    to.compared += a.compared;
    to.same += a.same;
    to.helixRef += a.helixRef;
    to.helixFound += a.helixFound;
    to.strandRef += a.strandRef;
    to.strandFound += a.strandFound;
}

TEST_F(SSTest, AgreesWithDsspOnTheFixtureEntries) {
    const Reference &ref = LoadReference();
    ASSERT_FALSE(ref.empty()) << "no DSSP reference in tests/fixtures/dssp";
    Agreement total;
    for (const char *name : {"1ubi", "1hel", "1hpv", "2hhb", "1ejg"}) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + name + ".pdb.gz";
        ASSERT_TRUE(ref.count(name)) << name;
        const Agreement a = Compare(path, ref.at(name));
        ASSERT_GT(a.compared, 40u) << name;
        Report(name, a);
        EXPECT_GE(a.Fraction(), 0.80) << name;
        Add(total, a);
    }
    Report("fixtures", total);
    EXPECT_GE(total.Fraction(), 0.85);
}

// The same agreement over the 482 structures of the shared data set: half a minute under
// the sanitizers, so it runs with the full-size checks (bench/full_size_checks.sh); the
// fixture entries above hold the test suite's share.
TEST_F(SSTest, AgreesWithDsspOnTheSharedStructures) {
    if (!testing_util::FullSizeChecks()) GTEST_SKIP() << "a full-size check (ORMEX_FULL_SIZE=1)";
    const fs::path shared = fs::path(ORMEX_SHARED_DATA) / "structures";
    if (!fs::exists(shared)) GTEST_SKIP() << "the shared data set is not beside the repository";
    const Reference &ref = LoadReference();
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(shared))
        if (ref.count(Entry(e.path().string()))) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 400u);
    Agreement total;
    u32 below = 0;
    for (const std::string &path : files) {
        const Agreement a = Compare(path, ref.at(Entry(path)));
        if (a.compared == 0) continue;
        Add(total, a);
        if (a.Fraction() < 0.70) {
            ++below;
            Report(Entry(path).c_str(), a);
        }
    }
    Report("shared structures", total);
    EXPECT_GE(total.Fraction(), 0.85);
    EXPECT_LE(below, files.size() / 50) << "entries below 70 % agreement";
}

} // namespace
} // namespace ormex::sstest
