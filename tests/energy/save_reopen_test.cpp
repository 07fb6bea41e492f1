// A layer whose residues took their force-field variants (the polar hydrogens added) saves
// and reopens record for record: the atom names the writer puts out are the ones the reader
// keeps, so a second save of the reopened layer writes the same atom records.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "energy/polar_h.h"
#include "energy_fixture.h"
#include "model/pdbwrite_output.h"

namespace ormex::testing_energy {
namespace {

// The ATOM and HETATM records of a file (the header's remarks carry the date).
std::vector<std::string> AtomRecords(const std::string &path) {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(path));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("ATOM", 0) == 0 || l.rfind("HETATM", 0) == 0) out.push_back(l);
    return out;
}

class SaveReopen : public EnergyTest {
  protected:
    static i16 Reopen(const std::string &path) {
        const i16 before = nbLayer;
        EXPECT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << path;
        return static_cast<i16>(before + 1);
    }
};

TEST_F(SaveReopen, ALayerWithPolarHydrogensReopensRecordForRecord) {
    // lysozyme: isoleucines, a histidine, lysines and disulfide-bonded cysteines, the
    // residues whose variants the force field names
    const i16 layer = LoadEntry("1hel.pdb.gz");
    ASSERT_EQ(DoAddPolarH(layer), 0);
    u32 isoleucines = 0;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (G->kind != 'I') continue;
        ++isoleucines;
        EXPECT_EQ(std::string(PDB[layer].atoms[g][7].name, 4), " CD1") << G->resNum;
    }
    ASSERT_GT(isoleucines, 0u);
    const std::string first = TempDir() + "/saved.pdb", second = TempDir() + "/again.pdb";
    std::remove(first.c_str());
    std::remove(second.c_str());
    ASSERT_EQ(pdb_Output(layer, first.c_str(), 1, 0, 0, 0), 0u);
    const i16 reopened = Reopen(first);
    // every atom keeps its name and its slot (the HHT pseudo-group of the hydrogens is no
    // record of the file: the reopened layer has it only after hydrogens are added again)
    u32 r = 0;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (G->flags & kGroupHHT) continue;
        ASSERT_LT(r, PDB[reopened].nbGroups);
        const GroupRecord *H = PDB[reopened].groups[r];
        ASSERT_EQ(G->atomCount, H->atomCount) << g;
        for (u32 s = 0; s < G->atomCount; ++s)
            EXPECT_EQ(std::string(PDB[layer].atoms[g][s].name, 4),
                      std::string(PDB[reopened].atoms[r][s].name, 4))
                << G->name << " " << G->resNum << " slot " << s;
        ++r;
    }
    EXPECT_EQ(r, PDB[reopened].nbGroups);
    ASSERT_EQ(pdb_Output(reopened, second.c_str(), 1, 0, 0, 0), 0u);
    const std::vector<std::string> a = AtomRecords(first), b = AtomRecords(second);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << "record " << i;
    std::remove(first.c_str());
    std::remove(second.c_str());
}

} // namespace
} // namespace ormex::testing_energy
