// Every real entry of the shared data set loads without a crash, with the group and
// hetero-atom counts that an independent reading of its records gives. Skipped when the
// shared data set is absent. The test suite loads every tenth entry (in name order), the
// full-size checks (ORMEX_FULL_SIZE=1, bench/full_size_checks.sh) every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "full_size.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "pdb_load_fixture.h"
#include "read_file.h"
#include "settings/settings.h"
#include <cmath>

namespace ormex {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string &path) {
    std::vector<std::string> out;
    const std::string text = testing_util::ReadGzipped(path);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start || (i < text.size())) out.push_back(text.substr(start, i - start));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return out;
}

struct Expected {
    u32 groups = 0;
    u32 heteroAtoms = 0;
};

// What the first model of an entry holds, read from its records independently of the
// loader: residues (consecutive lines of one chain, name, number and insertion code),
// waters skipped, every amino acid kept whatever backbone atoms it lacks (plus its OXT),
// nucleotides with at most four sugar-phosphate atoms missing, every other residue (acetyl
// caps included) a hetero group with all its atom lines.
Expected Count(const std::vector<std::string> &lines) {
    static const std::set<std::string> kAmino = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU",
                                                 "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE",
                                                 "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
    static const std::set<std::string> kNucleotide = {" DT", " DC", " DG", " DA", "  T",
                                                      "  C", "  G", "  A", "  U"};
    Expected e;
    char accepted = ' ';
    struct Residue {
        std::string record, name, key;
        std::vector<std::string> atoms;
    };
    std::vector<Residue> residues;
    for (const std::string &raw : lines) {
        if (raw.compare(0, 6, "ENDMDL") == 0) break;
        if (raw.compare(0, 6, "ANISOU") == 0 || raw.compare(0, 2, "//") == 0)
            continue; // inside a residue
        const bool atom = raw.compare(0, 4, "ATOM") == 0, het = raw.compare(0, 6, "HETATM") == 0;
        if (!atom && !het) {
            residues.push_back({}); // any other record ends a residue
            continue;
        }
        std::string l = raw;
        l.resize(std::max<size_t>(l.size(), 80), ' ');
        const char alt = l[16];
        if (alt != ' ' && accepted == ' ') accepted = alt;
        const std::string name = l.substr(17, 3);
        const std::string key = l.substr(17, 10) + l[21];
        const std::string record =
            kAmino.count(name) || kNucleotide.count(name) ? "" : l.substr(0, 6);
        if (residues.empty() || residues.back().key != key || residues.back().record != record)
            residues.push_back({record, name, key, {}});
        if (alt == ' ' || alt == accepted) residues.back().atoms.push_back(l.substr(12, 4));
    }
    for (const Residue &r : residues) {
        if (r.key.empty() || r.atoms.empty()) continue;
        const bool isAtom = r.record.empty() || r.record.compare(0, 4, "ATOM") == 0;
        auto has = [&](const char *n, int chars) {
            for (const std::string &a : r.atoms)
                if (a.compare(0, static_cast<size_t>(chars), n, static_cast<size_t>(chars)) == 0)
                    return true;
            return false;
        };
        if (isAtom && kAmino.count(r.name)) {
            e.groups += 1 + (has(" OXT", 4) ? 1 : 0);
        } else if (isAtom && kNucleotide.count(r.name)) {
            const char *bb[11][2] = {{" P  ", nullptr}, {" OP1", " O1P"}, {" OP2", " O2P"},
                                     {" O5'", " O5*"},  {" C5'", " C5*"}, {" C4'", " C4*"},
                                     {" O4'", " O4*"},  {" C3'", " C3*"}, {" O3'", " O3*"},
                                     {" C2'", " C2*"},  {" C1'", " C1*"}};
            int missing = 0;
            for (auto &b : bb)
                missing += !(has(b[0], b[0][1] == 'P' && b[0][2] == ' ' ? 3 : 4) ||
                             (b[1] && has(b[1], 4)));
            if (missing <= 4) ++e.groups;
        } else if (r.name == "HOH" || r.name == "WAT" || r.name == "SOL" || r.name == "OXT") {
            continue;
        } else {
            ++e.groups;
            e.heteroAtoms += static_cast<u32>(r.atoms.size());
        }
    }
    return e;
}

class FullDataTest : public testing_util::LoadTest {};

TEST_F(FullDataTest, EveryEntryLoadsWithItsCounts) {
    const fs::path shared = ORMEX_SHARED_DATA;
    if (!fs::exists(shared)) GTEST_SKIP() << "no shared data at " << shared;
    std::vector<std::string> files;
    for (const char *dir : {"examples", "structures"}) {
        if (!fs::exists(shared / dir)) continue;
        for (const auto &e : fs::recursive_directory_iterator(shared / dir)) {
            const std::string p = e.path().string();
            if (p.find("/maps/") != std::string::npos && p.find(".pdb") == std::string::npos)
                continue;
            if (p.size() > 7 && (p.compare(p.size() - 7, 7, ".pdb.gz") == 0 ||
                                 p.compare(p.size() - 4, 4, ".pdb") == 0))
                files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 400u);
    if (!testing_util::FullSizeChecks()) {
        std::vector<std::string> tenth;
        for (std::size_t i = 0; i < files.size(); i += 10)
            tenth.push_back(files[i]);
        files.swap(tenth);
    }
    headless::SetMessageStream(nullptr);
    // Incomplete side chains are rebuilt with the installed rotamer library when there is one.
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    if (fs::exists(library)) {
        EXPECT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
    }
    for (const std::string &path : files) {
        ResetAllGlobals();
        gNbNMR2Load = 1;
        const Expected want = Count(Lines(path));
        const i32 layers = LoadPdbLayers(path.c_str(), nullptr, 0);
        ASSERT_GE(layers, 1) << path;
        const LayerRecord &L = PDB[0];
        u32 heteroAtoms = 0;
        for (u32 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            ASSERT_NE(G, nullptr) << path << " group " << g;
            ASSERT_LE(G->atomCount, G->slotCapacity) << path << " group " << g;
            if (G->kind == kKindHetero)
                heteroAtoms += G->atomCount;
            else if (G->kind == 'X' && !(G->flags & kGroupOXT)) {
                u32 fromFile = G->atomCount - 1u; // + amide H
                // The side-chain atoms given to an incomplete selenomethionine are not lines
                // of the file: they are the ones without a B-factor (every atom line of these
                // entries has one).
                if (G->flags & kGroupSideIncomplete)
                    for (u32 s = 4; s < G->atomCount; ++s)
                        if (L.atoms[g][s].bfactor == kBfactorUnknown && L.atoms[g][s].element != 1)
                            --fromFile;
                heteroAtoms += fromFile;
            }
        }
        EXPECT_EQ(L.nbGroups, want.groups) << path;
        EXPECT_EQ(heteroAtoms, want.heteroAtoms) << path;
        // A rebuilt side chain sits next to its own CA.
        for (u32 g = 0; g < L.nbGroups && RotolibAtm; ++g) {
            const GroupRecord *G = L.groups[g];
            if (!(G->flags & kGroupSideIncomplete) ||
                !(IsAminoAcidKind(G->kind) || G->kind == 'X') || G->atomCount <= 4)
                continue;
            u32 cbSlot = 4;
            if (G->kind == 'X') // a selenomethionine: CB is wherever its name is
                while (cbSlot + 1 < G->atomCount && std::strcmp(L.atoms[g][cbSlot].name, " CB "))
                    ++cbSlot;
            const f64 *ca = G->coords()[1];
            const f64 *cb = G->coords()[cbSlot];
            if (IsUndefinedCoord(ca) || IsUndefinedCoord(cb) || IsUndefinedCoord(G->coords()[0]))
                continue;
            const f64 d =
                std::sqrt((ca[0] - cb[0]) * (ca[0] - cb[0]) + (ca[1] - cb[1]) * (ca[1] - cb[1]) +
                          (ca[2] - cb[2]) * (ca[2] - cb[2]));
            EXPECT_NEAR(d, 1.53, 0.1) << path << " group " << g;
        }
    }
    FreeRotoLib();
}

} // namespace
} // namespace ormex
