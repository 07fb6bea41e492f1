// What the loop tests share: the loop fixture (a private temp folder, the installed _stuff_
// of bin/ or a folder of the test's own), a writer of small loop databases built from the
// residues of a loaded layer, backbone RMSD and copies of a segment's coordinates.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/folders.h"
#include "edit_fixture.h"
#include "model/records.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"

namespace ormex::testing_util {

// A database chain taken from groups [from, to) of a layer: id, value, codes, records.
struct DBChain {
    std::string id; // 4-character code and chain letter
    f32 value = 1.5f;
    i16 layer = 0;
    u32 from = 0, to = 0;
};

inline void PutU32(std::string &out, u32 v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.append(reinterpret_cast<const char *>(b), 4);
}
inline void PutF32(std::string &out, f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

// The bytes of a version-26 database holding the chains (big-endian, as the generator
// writes it); terminator replaces the end mark of every entry.
inline std::string LoopDBBytes(const std::vector<DBChain> &chains, u32 version = 26,
                               u32 terminator = 0xFFFFFFFFu) {
    std::string out = "LOOP";
    PutU32(out, version);
    PutU32(out, static_cast<u32>(chains.size()));
    u32 longest = 0;
    for (const DBChain &c : chains)
        longest = std::max(longest, c.to - c.from);
    PutU32(out, longest);
    for (const DBChain &c : chains) {
        char id[8] = {};
        std::memcpy(id, c.id.data(), std::min<size_t>(5, c.id.size()));
        out.append(id, 8);
        const u32 n = c.to - c.from;
        PutU32(out, n);
        PutF32(out, c.value);
        for (u32 g = c.from; g < c.to; ++g)
            out += static_cast<char>(PDB[c.layer].groups[g]->kind);
        if (n % 8) out.append(8 - n % 8, '\0');
        for (u32 g = c.from; g < c.to; ++g) {
            const f64(*a)[3] = PDB[c.layer].groups[g]->coords();
            for (int s : {0, 1, 2, 4})
                for (int k = 0; k < 3; ++k)
                    PutF32(out, static_cast<f32>(PDB[c.layer].groups[g]->kind == 'G' && s == 4
                                                     ? 99.999
                                                     : a[s][k]));
        }
        PutU32(out, terminator);
    }
    return out;
}

// N, CA and C of groups [from, to).
inline std::vector<f64> Backbone(i16 layer, u32 from, u32 to) {
    std::vector<f64> v;
    for (u32 g = from; g < to; ++g)
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < 3; ++k)
                v.push_back(PDB[layer].groups[g]->coords()[s][k]);
    return v;
}
inline f64 Rmsd(const std::vector<f64> &a, const std::vector<f64> &b) {
    f64 s = 0;
    for (size_t k = 0; k < a.size(); ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s / (a.size() / 3));
}
// Every coordinate of every group of the layer.
inline std::vector<f64> AllCoords(i16 layer) {
    std::vector<f64> v;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        v.insert(v.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    return v;
}

// The lines of a file.
inline std::vector<std::string> FileLines(const std::string &path) {
    std::vector<std::string> lines;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return lines;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f))
        lines.emplace_back(buf);
    std::fclose(f);
    return lines;
}
// Byte offset of line k of a file.
inline u32 LineOffset(const std::vector<std::string> &lines, size_t k) {
    u32 o = 0;
    for (size_t i = 0; i < k; ++i)
        o += static_cast<u32>(lines[i].size());
    return o;
}

class LoopTest : public EditTest {
  protected:
    void SetUp() override {
        EditTest::SetUp();
        UseInstalledStuff();
    }
    void UseInstalledStuff() {
        stuff_ = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        SetFolderPath(kFolderStuff, stuff_.c_str());
        gStuffParID = kFolderStuff;
    }
    // A _stuff_ folder of the test's own holding this database (and nothing else).
    void UseDatabase(const std::string &bytes) {
        stuff_ = Path("stuff");
        std::filesystem::create_directories(stuff_);
        std::FILE *f = std::fopen((stuff_ + "/_loopDB_").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        SetFolderPath(kFolderStuff, stuff_.c_str());
        gStuffParID = kFolderStuff;
    }
    // Applies line k of a list (as the text window does: the line and its offset).
    void ApplyLine(const std::string &path, size_t k, u8 noScore = 0) {
        const std::vector<std::string> lines = FileLines(path);
        ASSERT_LT(k, lines.size());
        LoopListFile list;
        list.path = path;
        list.file = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(list.file);
        char line[4096];
        std::snprintf(line, sizeof line, "%s", lines[k].c_str());
        line[std::strcspn(line, "\n")] = 0;
        if (lines[0].rfind("#Loop", 0) == 0)
            ShowLoopFromDB(line, list, LineOffset(lines, k), noScore);
        else
            ShowLoop(line, list, LineOffset(lines, k));
        std::fclose(list.file);
    }
    std::string stuff_;
};

} // namespace ormex::testing_util
