// The fixture of the alignment tests: the program's start state with the headless back end,
// messages collected, the installed matrix folder of the build, and small helpers to make
// layers of residues with coordinates and to load real entries.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "align/columns.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex::align_test {

class AlignTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        SetFolderPath(kFolderMatrix, (std::string(ORMEX_BIN_DIR) + "/usrstuff/matrix").c_str());
        gMatrixParID = kFolderMatrix;
        SetFolderPath(kFolderTemp, ::testing::TempDir().c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        StartStateTest::TearDown();
        ResetFolders();
    }
    // True when some message shown so far contains the text.
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    static std::size_t MessageCount() { return headless::Messages().size(); }
};

// A new layer after nbLayer with its tables; returns its index.
inline i16 NewLayer(const char *name = "layer") {
    ++nbLayer;
    ResetLayerInfos(nbLayer);
    EXPECT_EQ(AllocateMemoryForNewLayer(nbLayer), 0);
    std::snprintf(PDB[nbLayer].name, sizeof PDB[nbLayer].name, "%s", name);
    PDB[nbLayer].flags |= kLayerNewFlags;
    PDB[nbLayer].layerGroup = 1;
    return nbLayer;
}

// Appends a group of `slots` atom slots; coordinates zero, column not placed.
inline GroupRecord *AddGroup(i16 layer, u8 kind, u16 slots = 4, const char *name = "RES",
                             char chain = 'A') {
    LayerRecord &L = PDB[layer];
    if (L.nbGroups >= L.groupCapacity) {
        const u32 want = L.groupCapacity + kGroupTableStep;
        L.groups =
            static_cast<GroupRecord **>(std::realloc(L.groups, want * sizeof(GroupRecord *)));
        L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, want * sizeof(AtomRecord *)));
        for (u32 i = L.groupCapacity; i < want; ++i)
            L.groups[i] = nullptr, L.atoms[i] = nullptr;
        L.groupCapacity = want;
    }
    const u16 g = L.nbGroups;
    GroupRecord *G = NewGroupRecord(slots ? slots : 1);
    G->kind = kind;
    G->atomCount = slots;
    G->chain = chain;
    std::snprintf(G->name, sizeof G->name, "%s", name);
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", g + 1);
    L.groups[g] = G;
    L.atoms[g] = static_cast<AtomRecord *>(std::calloc(slots + 1u, sizeof(AtomRecord)));
    L.nbGroups = static_cast<u16>(g + 1);
    return G;
}

// A layer of amino acids ('A' 'C' ... named "AAA" "CCC" ...) whose chains are separated by
// '/' (chain A, then B), placed in the alignment.
inline i16 ChainLayer(const char *chains, const char *name) {
    const i16 l = NewLayer(name);
    for (const char *p = chains; *p; ++p) {
        if (*p == '/') continue;
        const char chain = static_cast<char>(
            'A' + (std::string(chains, p).find('/') == std::string::npos ? 0 : 1));
        char res[4] = {*p, *p, *p, 0};
        AddGroup(l, static_cast<u8>(*p), 4, res, chain);
    }
    ResetAlignPos(l);
    return l;
}

// A layer of amino acids from a one-letter string ('~' a hetero group).
inline i16 SequenceLayer(const char *letters, const char *name = "seq") {
    const i16 l = NewLayer(name);
    for (const char *p = letters; *p; ++p)
        AddGroup(l, *p == '~' ? kKindHetero : static_cast<u8>(*p), 4, *p == '~' ? "HEM" : "RES");
    return l;
}

// A layer of amino acids placed by a gapped string ('-' an empty column), with its draw rank.
inline i16 GappedLayer(const char *gapped, const char *name, u16 rank = 0) {
    std::string letters;
    for (const char *p = gapped; *p; ++p)
        if (*p != '-') letters += *p;
    const i16 l = SequenceLayer(letters.c_str(), name);
    u32 g = 0;
    i32 c = 0;
    for (const char *p = gapped; *p; ++p, ++c)
        if (*p != '-') PDB[l].groups[g++]->alignColumn = static_cast<u16>(c);
    PDB[l].alignLength = static_cast<u16>(c);
    PDB[l].drawOrder = rank;
    return l;
}

// Loads a structure file into new layers through the real loader; the number of layers added.
inline i32 LoadEntry(const std::string &path) {
    std::FILE *log = std::tmpfile();
    const i32 n = LoadPdbLayers(path.c_str(), log, 0);
    if (log) std::fclose(log);
    return n;
}

// The columns of a layer's groups (-1 when not placed), and its selection as + and . .
inline std::vector<i32> ColumnsOf(i16 layer) {
    std::vector<i32> c;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const u16 v = PDB[layer].groups[g]->alignColumn;
        c.push_back(v == 0xFFFF ? -1 : v);
    }
    return c;
}
inline std::string Selected(i16 layer) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        s += (PDB[layer].groups[g]->flags & kGroupSelected) ? '+' : '.';
    return s;
}

// The largest distance between an atom of layer a and the same slot of layer b (atoms with
// an unknown position in either are passed over).
inline double MaxDeviation(i16 a, i16 b) {
    double worst = 0;
    for (u32 g = 0; g < PDB[a].nbGroups; ++g)
        for (u32 s = 0; s < PDB[a].groups[g]->atomCount; ++s) {
            const f64 *p = PDB[a].groups[g]->coords()[s];
            const f64 *q = PDB[b].groups[g]->coords()[s];
            if (IsUndefinedCoord(p) || IsUndefinedCoord(q)) continue;
            double d = 0;
            for (int k = 0; k < 3; ++k)
                d += (p[k] - q[k]) * (p[k] - q[k]);
            worst = std::max(worst, std::sqrt(d));
        }
    return worst;
}

inline std::string Fixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/" + name;
}

} // namespace ormex::align_test
