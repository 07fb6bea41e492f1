// A layer whose residues took their force-field variants (the polar hydrogens added) saves
// and reopens record for record: the atom names the writer puts out are the ones the reader
// keeps, so a second save of the reopened layer writes the same atom records.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "energy/polar_h.h"
#include "energy/problem_file.h"
#include "energy_fixture.h"
#include "model/pdbwrite_output.h"
#include "model/terminal_groups.h"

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

// Saves the layer, reopens the file and saves the reopened layer: both files' atom records,
// and the first file's records.
std::vector<std::string> SaveReopenSave(i16 layer, const std::string &tag,
                                        std::vector<std::string> *second) {
    const std::string a = TempDir() + "/" + tag + "_saved.pdb",
                      b = TempDir() + "/" + tag + "_again.pdb";
    std::remove(a.c_str());
    std::remove(b.c_str());
    EXPECT_EQ(pdb_Output(layer, a.c_str(), 1, 0, 0, 0), 0u);
    const i16 before = nbLayer;
    EXPECT_EQ(LoadPdbLayers(a.c_str(), nullptr, 0), 1) << a;
    EXPECT_EQ(pdb_Output(static_cast<i16>(before + 1), b.c_str(), 1, 0, 0, 0), 0u);
    std::vector<std::string> first = AtomRecords(a);
    *second = AtomRecords(b);
    std::remove(a.c_str());
    std::remove(b.c_str());
    return first;
}

// Columns 13-16 (the atom name) and 55-60 (the occupancy) of the record naming `atom`.
std::string OccupancyOf(const std::vector<std::string> &records, const std::string &atom) {
    for (const std::string &r : records)
        if (r.size() >= 60 && r.compare(12, 4, atom) == 0) return r.substr(54, 6);
    return "missing";
}

// ASN 108E, ARG 109 and ASP 110 of entry 1ceq chain A: the asparagine starts the chain and
// its CG, OD1 and ND2 (the last atoms of its record) were observed with occupancy 0.00. The
// N-terminal hydrogens 2H and 3H come from the HHT pseudo-group; the reader keeps them as
// hydrogen-table entries, which are written with 1.00, so the first save must write them
// with 1.00 too, not with the occupancy of the line before them (ND2's 0.00 when the table
// holds none of the asparagine's hydrogens).
TEST_F(SaveReopen, TerminalHydrogensAfterZeroOccupancyAtomsReopenRecordForRecord) {
    struct Case {
        const char *what;
        bool polarHydrogens; // Add Hydrogens, or only the terminal groups (model builder)
    };
    for (const Case c : {Case{"terminal groups only", false}, Case{"polar hydrogens", true}}) {
        SCOPED_TRACE(c.what);
        const i16 layer = LoadEntry("cases/nterminal_zero_occupancy.pdb");
        if (c.polarHydrogens) {
            ASSERT_EQ(DoAddPolarH(layer), 0);
        } else {
            ASSERT_EQ(DoAddNH3(layer), 0u);
        }
        std::vector<std::string> again;
        const std::vector<std::string> first =
            SaveReopenSave(layer, c.polarHydrogens ? "polar" : "nh3", &again);
        // the observed zero occupancies stay, the placed hydrogens are written with 1.00
        EXPECT_EQ(OccupancyOf(first, " ND2"), "  0.00");
        EXPECT_EQ(OccupancyOf(first, "2H  "), "  1.00");
        EXPECT_EQ(OccupancyOf(first, "3H  "), "  1.00");
        ASSERT_EQ(first.size(), again.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(first[i], again[i]) << "record " << i;
    }
}

// ACE 401 to SER 405 of entry 1pyo chain E: an acetyl cap before the chain's first residue.
// The cap has no topology in the force field: the energy leaves it out (the problem file
// says so, as for any group without one) and is that of the same residues without the cap's
// lines, the leucine starting the chain in both. The cap's records are written as the file
// gives them (name, residue, coordinates, occupancy, B-factor: columns 13-66), and the file
// saved with the polar hydrogens reopens record for record.
TEST_F(SaveReopen, AnAcetylCapIsLeftOutOfTheEnergyAndKeptByASave) {
    const std::string fixture = std::string(ORMEX_FIXTURES) + "/pdb/cases/acetyl_cap.pdb";
    std::vector<std::string> capLines;
    std::string withoutCap;
    {
        std::istringstream in(ReadFile(fixture));
        for (std::string l; std::getline(in, l);) {
            if (l.size() > 20 && l.compare(17, 3, "ACE") == 0)
                capLines.push_back(l.substr(12, 54));
            else
                withoutCap += l + "\n";
        }
    }
    ASSERT_EQ(capLines.size(), 3u);
    const std::string bare = TempDir() + "/without_cap.pdb";
    WriteFile(bare, withoutCap);
    const u16 all = kEnergyBonds | kEnergyAngles | kEnergyImpropers | kEnergyTorsions |
                    kEnergyNonBonded | kEnergyCoulomb;
    f32 energy[2] = {};
    std::string problems[2];
    i16 layers[2] = {};
    for (int k = 0; k < 2; ++k) {
        layers[k] = k == 0 ? LoadEntry("cases/acetyl_cap.pdb") : Reopen(bare);
        ASSERT_EQ(DoPrepareForEnergyComputation(layers[k]), 0);
        problems[k] = ReadFile(TempDir() + "/error_list" + std::to_string(gNbError_list) + ".txt");
        energy[k] = DoComputeGromosEnergy(layers[k], 0, PDB[layers[k]].nbGroups, all);
    }
    EXPECT_STREQ(PDB[layers[0]].groups[0]->name, "ACE");
    EXPECT_EQ(PDB[layers[0]].groups[0]->topology, kNoTopology);
    EXPECT_NE(problems[0].find("ACE.tpl"), std::string::npos) << problems[0];
    EXPECT_EQ(problems[1].find("ACE.tpl"), std::string::npos) << problems[1];
    ASSERT_TRUE(std::isfinite(energy[0]));
    EXPECT_NEAR(energy[0], energy[1], 1e-5 * std::fabs(energy[1]));
    std::vector<std::string> again;
    const std::vector<std::string> first = SaveReopenSave(layers[0], "acetyl", &again);
    std::vector<std::string> savedCap;
    for (const std::string &r : first)
        if (r.size() >= 66 && r.compare(17, 3, "ACE") == 0) savedCap.push_back(r.substr(12, 54));
    EXPECT_EQ(savedCap, capLines);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], again[i]) << "record " << i;
    std::remove(bare.c_str());
}

} // namespace
} // namespace ormex::testing_energy
