// The fixture of the structure-editing tests: real entries of tests/fixtures loaded through
// the reader into a private temp folder, selections by index, and a text form of a layer
// (groups, links, atoms, explicit bonds, hydrogens) that names atoms by residue and atom
// name, so that two layers, or a layer and its saved and reopened copy, can be compared.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <unistd.h>

#include "core/folders.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "read_file.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing_util {

// Only the given groups of the layer are selected.
inline void SelectOnly(i16 layer, std::initializer_list<u32> groups) {
    SelectNone(layer, layer);
    for (u32 g : groups)
        PDB[layer].groups[g]->flags |= kGroupSelected;
}

class EditTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = (std::filesystem::temp_directory_path() /
                ("ormex_edit_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        StartStateTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    // Loads a file of tests/fixtures/pdb (every model); the index of its first layer.
    i16 Load(const std::string &name) {
        const i16 first = static_cast<i16>(nbLayer + 1);
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + name;
        EXPECT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << path;
        return first;
    }
    // Loads any file; the index of its first layer, or -1.
    i16 LoadPath(const std::string &path) {
        const i16 first = static_cast<i16>(nbLayer + 1);
        return LoadPdbLayers(path.c_str(), nullptr, 0) >= 1 ? first : static_cast<i16>(-1);
    }
    static void Select(i16 layer, std::initializer_list<u32> groups) { SelectOnly(layer, groups); }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    std::string dir_;
};

// A residue by chain, number, insertion code and name.
inline std::string ResidueId(i16 layer, u32 g) {
    const LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    const char ins = G->atomCount > 0 ? L.atoms[g][0].insertionCode : ' ';
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c:%d%c:%.4s", G->chain, std::atoi(G->resNum), ins ? ins : ' ',
                  G->name);
    return buf;
}
inline std::string AtomId(i16 layer, u32 g, u32 a) {
    const LayerRecord &L = PDB[layer];
    if (g >= L.nbGroups || a >= AtomsOf(*L.groups[g])) return "?";
    return ResidueId(layer, g) + ":" + std::string(L.atoms[g][a].name, 4);
}

// Every explicit bond of a layer as a pair of atom names, smaller first.
inline std::set<std::string> BondSet(i16 layer) {
    std::set<std::string> out;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        for (u32 b = 0; G->bonds && b < G->bondCount; ++b) {
            std::string x = AtomId(layer, g, G->bonds[b].atom);
            std::string y = AtomId(layer, G->bonds[b].partnerGroup, G->bonds[b].partnerAtom);
            if (y < x) std::swap(x, y);
            out.insert(x + " - " + y);
        }
    }
    return out;
}

// The layer as text: one line per group (residue, kind, chain links, atom slots with names
// and positions to 0.001 A), then the bonds and the hydrogens.
inline std::string LayerText(i16 layer) {
    std::string out;
    const LayerRecord &L = PDB[layer];
    char buf[160];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        std::snprintf(buf, sizeof buf, "%s kind %d links %x:", ResidueId(layer, g).c_str(), G->kind,
                      G->flags & (kGroupBondedPrev | kGroupBondedNext));
        out += buf;
        for (u32 a = 0; a < G->atomCount; ++a) {
            const f64 *p = G->coords()[a];
            if (IsUndefinedCoord(p))
                std::snprintf(buf, sizeof buf, " %.4s(undef)", L.atoms[g][a].name);
            else
                std::snprintf(buf, sizeof buf, " %.4s(%.3f %.3f %.3f)", L.atoms[g][a].name, p[0],
                              p[1], p[2]);
            out += buf;
        }
        out += "\n";
    }
    for (const std::string &b : BondSet(layer))
        out += "bond " + b + "\n";
    for (u32 k = 0; L.hydrogens && k < L.nbHydrogens; ++k) {
        const HydrogenRecord &h = L.hydrogens[k];
        std::snprintf(buf, sizeof buf, "H %.4s on %s (%.3f %.3f %.3f)\n", h.name,
                      AtomId(layer, h.group, h.parentAtom).c_str(), h.x, h.y, h.z);
        out += buf;
    }
    return out;
}

} // namespace ormex::testing_util
