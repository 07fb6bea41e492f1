// Ribbons rendered off-screen (EGL): ubiquitin (1ubi) as a solid and as a line ribbon,
// checked by pixel samples at the alpha carbons of its helix and strands.
#include <gtest/gtest.h>

#include <string>

#include "align/secondary_structure.h"
#include "model/pdb_in.h"
#include "render/ribbon_draw.h"
#include "render/ribbon_output.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "view_gl_fixture.h"

namespace ormex::viewtest {
namespace {

class RibbonGLTest : public ViewGLTest {
  protected:
    void SetUp() override {
        ViewGLTest::SetUp();
        if (!ctx) return;
        gNbNMR2Load = 1;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        DetectSS(0);
        // Only the ribbon is shown, helix red, strand green, coil blue, faces all in the
        // group's colour.
        const u32 colour[3] = {Color2Index(RGBColor{65535, 0, 0}),
                               Color2Index(RGBColor{0, 65535, 0}),
                               Color2Index(RGBColor{0, 0, 65535})};
        LayerRecord &L = PDB[0];
        L.flags = kLayerVisible | kLayerRibbon;
        f64 centre[3] = {0, 0, 0};
        u32 n = 0;
        for (u32 i = 0; i < L.nbGroups; ++i) {
            GroupRecord *g = L.groups[i];
            g->flags &= ~static_cast<u32>(kGroupShown | kGroupSideChainShown);
            if (!IsAminoAcidKind(g->kind) || (g->flags & (kGroupOXT | kGroupHHT))) continue;
            g->flags |= kGroupRibbon;
            g->ribbonColor = colour[(g->flags & kGroupStrand)  ? 1
                                    : (g->flags & kGroupHelix) ? 0
                                                               : 2];
            for (int k = 0; k < 3; ++k)
                centre[k] += g->coords()[1][k];
            ++n;
        }
        for (auto &row : Ribbons_Prefs->ownFaceColor)
            for (u8 &own : row)
                own = 0;
        // The view centred on the alpha carbons, about four pixels per angstrom.
        for (int k = 0; k < 3; ++k)
            gViewMatrix[3][k] = centre[k] / n;
        gViewScale = 4;
        Q3myPointLight[0].on = 1;
    }
    // Whether a pixel within `reach` of the projection of group g's CA has the hue wanted
    // (0 red, 1 green, 2 blue) clearly above the other two.
    bool HueNear(u32 g, int hue, int reach = 4) {
        const f64 *ca = PDB[0].groups[g]->coords()[1];
        i16 s[2];
        GL_IntersectScreen(s, ca);
        for (int y = std::max(0, s[1] - reach); y <= std::min(kH - 1, s[1] + reach); ++y)
            for (int x = std::max(0, s[0] - reach); x <= std::min(kW - 1, s[0] + reach); ++x) {
                const Pixel p = At(x, y);
                const int c[3] = {p.r, p.g, p.b};
                if (c[hue] > 40 && c[hue] > 2 * c[(hue + 1) % 3] && c[hue] > 2 * c[(hue + 2) % 3])
                    return true;
            }
        return false;
    }
    // Share of the residues of class `bit` (0 for coil) whose CA shows the hue.
    f64 Share(u32 bit, int hue) {
        u32 all = 0, seen = 0;
        const LayerRecord &L = PDB[0];
        for (u32 i = 1; i + 2 < L.nbGroups; ++i) {
            const GroupRecord *g = L.groups[i];
            if (!IsAminoAcidKind(g->kind) || (g->flags & (kGroupOXT | kGroupHHT))) continue;
            const u32 cls = g->flags & (kGroupHelix | kGroupStrand);
            if (cls != bit) continue;
            ++all;
            seen += HueNear(i, hue);
        }
        return all ? static_cast<f64>(seen) / all : 0;
    }
    int Background() {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                n += At(x, y).Sum() == 0;
        return n;
    }
};

TEST_F(RibbonGLTest, SolidRibbonOfUbiquitin) {
    Frame();
    // Ubiquitin has one long helix and a five-stranded sheet: the ribbon passes over the
    // alpha carbons in the colour of their class.
    EXPECT_GE(Share(kGroupHelix, 0), 0.8);
    EXPECT_GE(Share(kGroupStrand, 1), 0.8);
    EXPECT_GE(Share(0, 2), 0.6);
    // The corners stay background; the ribbon covers a good part of the picture.
    EXPECT_EQ(At(0, 0).Sum(), 0);
    EXPECT_EQ(At(kW - 1, kH - 1).Sum(), 0);
    EXPECT_LT(Background(), kW * kH * 95 / 100);
    // Without the layer's ribbon flag nothing is drawn.
    PDB[0].flags &= ~static_cast<u32>(kLayerRibbon);
    Frame();
    EXPECT_EQ(Background(), kW * kH);
}

// The bands and caps go through the solid batch's vertex arrays: the picture is the one
// drawn vertex by vertex, to the bit, smooth and flat, zoomed out and in (at 40 pixels per
// angstrom the ribbon overflows the view).
TEST_F(RibbonGLTest, VertexArraysDrawTheSamePictureAsVertexByVertex) {
    struct Case {
        f64 scale;
        i16 useMeshes;
    };
    for (const Case c : {Case{4, 1}, Case{4, 0}, Case{0.5, 1}, Case{40, 1}}) {
        gViewScale = c.scale;
        Q3DuseMeshes = c.useMeshes;
        gRibbonArrays = false;
        Frame();
        const std::vector<u8> vertexByVertex = image;
        gRibbonArrays = true;
        Frame();
        EXPECT_EQ(image, vertexByVertex) << "scale " << c.scale << ", meshes " << c.useMeshes;
        EXPECT_LT(Background(), kW * kH) << "something is drawn at scale " << c.scale;
    }
}

TEST_F(RibbonGLTest, LineRibbonOfUbiquitin) {
    Ribbons_Prefs->solidRibbon = 0;
    Frame();
    EXPECT_GE(Share(kGroupHelix, 0), 0.8);
    EXPECT_GE(Share(kGroupStrand, 1), 0.8);
    const int lines = kW * kH - Background();
    Ribbons_Prefs->solidRibbon = 1;
    Frame();
    EXPECT_LT(lines, kW * kH - Background()) << "lines cover less than the solid ribbon";
}

} // namespace
} // namespace ormex::viewtest
