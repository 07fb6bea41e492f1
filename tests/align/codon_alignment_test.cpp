// The codons of two aligned layers compared residue by residue.
#include <fstream>
#include <sstream>

#include "align/codon_alignment.h"
#include "align_fixture.h"
#include "core/fileutil.h"
#include "model/codons.h"
#include "settings/colors.h"

namespace ormex::align_test {
namespace {

using CodonAlignmentTest = AlignTest;

// Two aligned layers: reference ATG CTG AAA, layer ATG ATG AAG GGG, the last residue with no
// partner in the reference.
void TwoLayers(i16 *ref, i16 *layer) {
    *ref = SequenceLayer("MLK", "ref");
    *layer = SequenceLayer("MMKG", "mut");
    const char *refCodons[] = {"ATG", "CTG", "AAA"};
    const char *codons[] = {"ATG", "ATG", "AAG", "GGG"};
    // Columns equal the group index in both layers, so residues pair off by index and the layer's
    // fourth residue lands on column 3, where the reference holds nothing.
    for (u16 g = 0; g < 3; ++g) {
        PDB[*ref].groups[g]->codon = CodonIndex(refCodons[g]);
        PDB[*ref].groups[g]->alignColumn = g;
    }
    for (u16 g = 0; g < 4; ++g) {
        PDB[*layer].groups[g]->codon = CodonIndex(codons[g]);
        PDB[*layer].groups[g]->alignColumn = g;
    }
}

TEST_F(CodonAlignmentTest, ReportSumsTheChangesOfEveryAlignedResidue) {
    i16 ref = 0, layer = 0;
    TwoLayers(&ref, &layer);
    const std::string path = ::testing::TempDir() + "/codons_report.txt";
    // PrintCodonAlignment takes no path: it writes to the file named by gPathAndFilename, which
    // has to be set before the call.
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    PrintCodonAlignment(ref, layer, 2);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    // ATG/ATG 0 0, CTG/ATG 1 1, AAA/AAG 1 0, gap/GGG 3 1.
    EXPECT_NE(ss.str().find("ntchange    5 aachange    2\n"), std::string::npos) << ss.str();
    // The summary ends with this rule and one empty line; the extra 1 in the offset below takes in
    // that last newline.
    const std::string rule = "-----------------------------------\n";
    EXPECT_EQ(ss.str().substr(ss.str().size() - rule.size() - 1), rule + "\n");
    // Mode 1: the layer names, then one line per residue.
    PrintCodonAlignment(ref, layer, 1);
    // The layer names are found at offset 0 of the same path, so a second call replaces the report
    // instead of appending to it.
    std::ifstream in1(path);
    std::stringstream s1;
    s1 << in1.rdbuf();
    EXPECT_EQ(s1.str().substr(0, 12), "# ref\n# mut\n");
    EXPECT_NE(s1.str().find("-G|\n"), std::string::npos);
}

TEST_F(CodonAlignmentTest, ColoursTheSelectedResiduesAndTheirPartners) {
    i16 ref = 0, layer = 0;
    TwoLayers(&ref, &layer);
    // Only the groups of layer are selected; their partners in ref are coloured through the shared
    // column.
    for (u16 g = 0; g < 4; ++g)
        PDB[layer].groups[g]->flags |= kGroupSelected;
    const u32 before = PDB[layer].groups[3]->sideColor;
    // Mode 0 goes by nucleotides: ATG/ATG has no change and turns blue, CTG/ATG has one and turns
    // green.
    ColorSelectedResiduesByCodonChange(ref, layer, 0);
    EXPECT_EQ(PDB[layer].groups[0]->sideColor, Color2Index(RGBColor{0, 0, 65535}));
    EXPECT_EQ(PDB[layer].groups[1]->sideColor, Color2Index(RGBColor{0, 65535, 0}));
    EXPECT_EQ(PDB[ref].groups[1]->sideColor, Color2Index(RGBColor{0, 65535, 0}));
    EXPECT_EQ(PDB[layer].groups[3]->sideColor, before) << "no partner: colour kept";
    // Mode 1 goes by the amino acid, so a codon pair differing in one nucleotide can still get the
    // blue of an unchanged residue.
    ColorSelectedResiduesByCodonChange(ref, layer, 1);
    EXPECT_EQ(PDB[layer].groups[2]->sideColor, Color2Index(RGBColor{0, 0, 65535}))
        << "AAA to AAG: both K";
}

} // namespace
} // namespace ormex::align_test
