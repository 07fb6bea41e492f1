// Helpers of the loader, H-bond and clash tests: layers built by hand with known geometry,
// and small PDB texts loaded through the real loader.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"

namespace ormex::testing_util {

struct AtomSpec {
    const char *name; // four columns
    f64 x, y, z;
    u16 flags; // donor 0x1, acceptor 0x2
    u16 element;
};

// A new empty layer after nbLayer, with its tables.
inline i16 NewTestLayer() {
    ++nbLayer;
    ResetLayerInfos(nbLayer);
    EXPECT_EQ(AllocateMemoryForNewLayer(nbLayer), 0);
    return nbLayer;
}

// Appends a group with the given atoms (slots in the order given).
inline u16 AddTestGroup(i16 layer, const char *name, u8 kind, u32 flags, char chain,
                        std::initializer_list<AtomSpec> atoms) {
    LayerRecord &L = PDB[layer];
    const u16 g = L.nbGroups;
    if (g >= L.groupCapacity) {
        u32 want = L.groupCapacity + kGroupTableStep;
        L.groups =
            static_cast<GroupRecord **>(std::realloc(L.groups, want * sizeof(GroupRecord *)));
        L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, want * sizeof(AtomRecord *)));
        for (u32 i = L.groupCapacity; i < want; ++i)
            L.groups[i] = nullptr, L.atoms[i] = nullptr;
        L.groupCapacity = want;
    }
    const u32 n = static_cast<u32>(atoms.size());
    GroupRecord *G = NewGroupRecord(n + 1);
    AtomRecord *A = static_cast<AtomRecord *>(std::calloc(n + 1, sizeof(AtomRecord)));
    std::memcpy(G->name, name, std::min<std::size_t>(3, std::strlen(name)));
    std::snprintf(G->resNum, sizeof G->resNum, "%-4d", g + 1);
    G->kind = kind;
    G->flags = flags;
    G->chain = chain;
    u32 s = 0;
    for (const AtomSpec &a : atoms) {
        G->coords()[s][0] = a.x;
        G->coords()[s][1] = a.y;
        G->coords()[s][2] = a.z;
        std::memcpy(A[s].name, a.name, 4);
        A[s].flags = a.flags;
        A[s].element = a.element;
        ++s;
    }
    G->atomCount = static_cast<u16>(n);
    L.groups[g] = G;
    L.atoms[g] = A;
    L.nbGroups = static_cast<u16>(g + 1);
    return g;
}

// A file with the given text in the test's temporary folder.
inline std::string WriteTemp(const std::string &name, const std::string &text) {
    auto dir =
        std::filesystem::temp_directory_path() / ("ormex_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The loader expands gzip files into the run's temporary folder, which start-up creates.
// The tests of this program have no start-up: after every reset the temporary folder is a
// folder of this process inside the system's temporary directory.
inline void UseTestTempFolder() {
    auto dir =
        std::filesystem::temp_directory_path() / ("ormex_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetFolderPath(kFolderTemp, dir.string().c_str());
    gTempParID = kFolderTemp;
}
inline GlobalResetRegistrar gUseTestTempFolder(&UseTestTempFolder, 1000);

// An ATOM or HETATM line in the fixed columns of the format.
inline std::string AtomLine(const char *record, int serial, const char *name, const char *resName,
                            char chain, int resSeq, f64 x, f64 y, f64 z, f64 occ = 1.0,
                            f64 b = 20.0, char alt = ' ', char ins = ' ') {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-6s%5d %-4s%c%3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f", record,
                  serial, name, alt, resName, chain, resSeq, ins, x, y, z, occ, b);
    std::string s = buf;
    // Names are given in their four columns.
    s.replace(12, 4,
              std::string(name).substr(0, 4) +
                  std::string(4 - std::min<size_t>(4, std::strlen(name)), ' '));
    return s + "\n";
}

// The four backbone atoms of glycine n of chain A, serials from `serial`, N at x0 on the x axis.
inline std::string GlycineLines(int serial, int n, f64 x0) {
    return AtomLine("ATOM", serial, " N  ", "GLY", 'A', n, x0, 0, 0) +
           AtomLine("ATOM", serial + 1, " CA ", "GLY", 'A', n, x0 + 1.46, 0, 0) +
           AtomLine("ATOM", serial + 2, " C  ", "GLY", 'A', n, x0 + 2.0, 1.4, 0) +
           AtomLine("ATOM", serial + 3, " O  ", "GLY", 'A', n, x0 + 1.4, 2.45, 0);
}

// Loads a PDB text (written to a temporary file) with the real loader; returns the number
// of layers added. log may be null.
inline i32 LoadText(const std::string &text, FILE *log = nullptr, const char *name = "test.pdb") {
    std::string path = WriteTemp(name, text);
    return LoadPdbLayers(path.c_str(), log, 0);
}

// Reads a whole file (a captured log).
inline std::string ReadAll(FILE *f) {
    std::string out;
    std::fflush(f);
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return out;
}

} // namespace ormex::testing_util
