// The fixture of the model-builder tests: the alignment tests' start state with the rotamer
// library of the build, the built-in substitution matrix and both loop options off; and the
// setting of a real pair: a template and a target entry loaded, the target turned into the
// raw sequence and aligned onto the template, its crystal structure kept by residue number.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "align/align_fixture.h"
#include "align/align_select.h"
#include "align/columns.h"
#include "align/kabsch.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "align/raw_fit.h"
#include "core/folders.h"
#include "installed_folders.h"
#include "model/rotolib.h"
#include "settings/settings.h"

namespace ormex::align_test {

// A residue's number with its insertion code (the first atom's), unique within a chain.
inline std::string ResidueKey(i16 layer, u32 g) {
    const GroupRecord *G = PDB[layer].groups[g];
    const char code = PDB[layer].atoms[g] ? PDB[layer].atoms[g][0].insertionCode : ' ';
    return std::string(1, G->chain) + G->resNum + (code ? code : ' ');
}

class ModelBuildTest : public AlignTest {
  protected:
    void SetUp() override {
        AlignTest::SetUp();
        ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
                  kRotolibOK);
        LoadDefaultWeightMatrix();
        gBuildInsertedLoopsModel = 0;
        gBuildDeletetedLoopsModel = 0;
    }
    void TearDown() override {
        FreeRotoLib();
        AlignTest::TearDown();
    }
    // The installation folders of the build that loop completion reads: the loop database
    // and angle sets (_stuff_), the force field's parameters and topologies (polar hydrogens).
    static void UseInstalledFolders() { UseInstalledDataFolders(); }
    // A fresh start for one more build within a test: the start state, this fixture's set-up
    // again, the installed folders, and loop building of inserted and deleted residues on
    // (loops) or off.
    void StartAgain(bool loops = true) {
        ResetToStartState();
        SetUp();
        UseInstalledFolders();
        gBuildInsertedLoopsModel = loops ? 1 : 0;
        gBuildDeletetedLoopsModel = loops ? 1 : 0;
    }
    // A residue of the target's crystal structure: its kind and the position of each slot.
    struct CrystalResidue {
        u8 kind;
        std::vector<Vec3> xyz;
    };
    // The target's crystal residues by ResidueKey, kept before it becomes the raw sequence.
    std::map<std::string, CrystalResidue> crystal;
    // Loads templatePath and targetPath, keeps the target's crystal residues and aligns its
    // raw sequence onto the template, the alignment's reference (with `fit`, as Fit > Fit Raw
    // Sequence does: the alignment and its repairs of the gaps); false on failure.
    bool LoadPair(const std::string &templatePath, const std::string &targetPath, i16 *tpl,
                  i16 *raw, bool fit = false) {
        if (LoadEntry(templatePath) != 1) return false;
        *tpl = nbLayer;
        if (LoadEntry(targetPath) < 1) return false;
        *raw = nbLayer;
        crystal.clear();
        for (u32 g = 0; g < PDB[*raw].nbGroups; ++g) {
            const GroupRecord *G = PDB[*raw].groups[g];
            if (!IsAminoAcidKind(G->kind) || G->atomCount < 2 ||
                (G->flags & (kGroupHHT | kGroupOXT)) || IsUndefinedCoord(G->coords()[1]))
                continue;
            CrystalResidue &r = crystal[ResidueKey(*raw, g)];
            r.kind = G->kind;
            for (u32 s = 0; s < G->atomCount; ++s)
                r.xyz.push_back({G->coords()[s][0], G->coords()[s][1], G->coords()[s][2]});
        }
        ResetAlignPos(*tpl);
        DoMoveStructToRaw(*raw);
        ResetAlignPos(*raw);
        gAlignRefSeq = *tpl;
        if (fit) {
            UpdateDrawOrder();
            DoFitRawSequence(*raw);
            return true;
        }
        u16 blocks = 0;
        AlignSeq(*tpl, *raw, -1, &blocks);
        return true;
    }
    // The route of a sequence file: loads templatePath, then sequencePath as a raw sequence,
    // and fits the raw sequence onto the template, the alignment's reference; false on failure.
    bool LoadSequenceFileOnto(const std::string &templatePath, const std::string &sequencePath,
                              i16 *tpl, i16 *raw) {
        if (LoadEntry(templatePath) != 1) return false;
        *tpl = nbLayer;
        gLoadRawSeqFlag = 1;
        const i32 n = LoadEntry(sequencePath);
        gLoadRawSeqFlag = 0;
        if (n != 1) return false;
        *raw = nbLayer;
        ResetAlignPos(*tpl);
        ResetAlignPos(*raw);
        UpdateDrawOrder();
        gAlignRefSeq = *tpl;
        DoFitRawSequence(*raw);
        return true;
    }
};

} // namespace ormex::align_test
