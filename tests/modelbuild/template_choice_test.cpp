// The choice of a modelling template per selected stretch of the target and per junction
// between stretches, on small gapped layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/align_fixture.h"
#include "align/matrix.h"
#include "model/selection.h"
#include "modelbuild/model_builder.h"

namespace ormex::align_test {
namespace {

class TemplateChoice : public AlignTest {
  protected:
    void SetUp() override {
        AlignTest::SetUp();
        LoadDefaultWeightMatrix();
    }
    static i16 Template(const char *gapped, const char *name) {
        const i16 l = GappedLayer(gapped, name);
        PDB[l].flags |= kLayerTemplate;
        return l;
    }
    // The ignore marks of a layer as '*' (ignored) and '.'.
    static std::string Ignored(i16 l) {
        std::string s;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            s += (PDB[l].groups[g]->flags & kGroupIgnoredInModelling) ? '*' : '.';
        return s;
    }
};

TEST_F(TemplateChoice, StretchTakesTheMostIdenticalThenMostSimilarTemplate) {
    struct Case {
        const char *first, *second, *third;
        std::string ignored[3];
    };
    // F faces K (not similar) or Y (similar); a template one residue short is not considered
    const Case cases[] = {{"ACDEK", "ACDEY", "ACD-EF", {"*****", ".....", "*****"}},
                          {"ACDEY", "ACDEY", "ACDE--", {".....", "*****", "****"}},
                          {"ACDEF", "ACDEY", "QQQQQ", {".....", "*****", "*****"}}};
    for (const Case &c : cases) {
        ResetToStartState();
        SetUp();
        const i16 target = GappedLayer("ACDEF", "target");
        const i16 t[3] = {Template(c.first, "t1"), Template(c.second, "t2"),
                          Template(c.third, "t3")};
        SelectFromTo(target, 0, 4);
        PDB[t[2]].groups[0]->flags |= kGroupSelected;
        SuggestTemplateUse(static_cast<u16>(target));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Ignored(t[k]), c.ignored[k]) << c.first << " " << c.second << " " << k;
        EXPECT_EQ(Selected(target), "+++++");
        EXPECT_EQ(Selected(t[2]).substr(0, 2), "+.") << "every selection is kept";
        EXPECT_EQ(Selected(t[0]), std::string(PDB[t[0]].nbGroups, '.'));
    }
}

TEST_F(TemplateChoice, NothingSelectedChangesNothing) {
    const i16 target = GappedLayer("ACDEF", "target");
    const i16 t = Template("ACDEF", "t1");
    PDB[t].groups[1]->flags |= kGroupSelected;
    SuggestTemplateUse(static_cast<u16>(target));
    EXPECT_EQ(Ignored(t), ".....");
    EXPECT_EQ(Selected(t), ".+...");
    EXPECT_EQ(Selected(target), ".....");
}

TEST_F(TemplateChoice, JunctionCutsTheSurplusWhereTheChainClosesBest) {
    // stretches A C D (columns 0-2) and G H I (8-10); the target's junction holds E (4) and
    // F (6), the template's L E M F Q (3-7): three residues too many
    const i16 target = GappedLayer("ACD-E-F-GHI", "target");
    const i16 t = Template("ACDLEMFQGHI", "t1");
    const i16 shorter = Template("ACD-E---GHI", "t2");
    for (i16 l : {t, shorter})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            for (u32 s = 0; s < 4; ++s)
                PDB[l].groups[g]->coords()[s][0] = 3.8 * g;
    // the C of L (group 3) meets the N of Q (group 7): cutting E M F closes the chain
    PDB[t].groups[3]->coords()[2][0] = 100;
    PDB[t].groups[7]->coords()[0][0] = 100;
    for (u32 g : {0u, 1u, 2u, 5u, 6u, 7u})
        PDB[target].groups[g]->flags |= kGroupSelected;
    ASSERT_EQ(Selected(target), "+++..+++");
    SuggestTemplateUse(static_cast<u16>(target));
    EXPECT_EQ(Ignored(t), "....***....");
    EXPECT_EQ(Ignored(shorter), "*******") << "fewer residues than the target: passed over";
    EXPECT_EQ(ColumnsOf(target), (std::vector<i32>{0, 1, 2, 3, 7, 8, 9, 10}));
    EXPECT_EQ(Selected(target), "+++..+++");
}

} // namespace
} // namespace ormex::align_test
