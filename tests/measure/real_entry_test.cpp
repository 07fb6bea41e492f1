// The measuring tools on a real entry (ubiquitin, 1ubi): distances and dihedrals against a
// computation made here from the file's own ATOM records, and atom descriptions against
// golden texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../model/pdb_dump.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "measure/measure_tools.h"
#include "measure/pick_tools.h"
#include "model/pdb_in.h"
#include "pick_fixture.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

// The same entry is read in two independent ways: by the program's loader into layer 0, and by a
// small parser here into a map of coordinates. Picks taken from the loaded layer are fed to the
// measuring tools, whose answers in gAnswerString are compared with values computed from the map.
// Each measurement ends with KillSelectionMode, so that the first call of the next tool starts it
// and is not taken as a pick. The atom descriptions are compared with a stored text instead.
struct Xyz {
    f64 x, y, z;
};

// The coordinates of the ATOM records of the gzipped file, by "residue number/atom name".
std::map<std::string, Xyz> ReadAtoms(const std::string &path) {
    std::map<std::string, Xyz> atoms;
    gzFile f = gzopen(path.c_str(), "rb");
    // An unreadable file gives an empty map, which the size check in SetUp turns into a failure.
    if (!f) return atoms;
    char line[256];
    while (gzgets(f, line, sizeof line)) {
        const std::string s(line);
        // The z field ends at character 46 + 8 = 54, so a shorter line has no full set of
        // coordinates. HETATM records do not pass the prefix test.
        if (s.rfind("ATOM  ", 0) != 0 || s.size() < 54) continue;
        std::string name = s.substr(12, 4);
        // The name field is padded to four characters, so " CA " becomes "CA". A blank field ends
        // up empty: both searches then return npos, and npos + 1 wraps to 0.
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        const int res = std::atoi(s.substr(22, 4).c_str());
        // The key has no chain or alternate location, so a later record with the same residue
        // number and atom name replaces the earlier one.
        atoms[std::to_string(res) + "/" + name] =
            Xyz{std::atof(s.substr(30, 8).c_str()), std::atof(s.substr(38, 8).c_str()),
                std::atof(s.substr(46, 8).c_str())};
    }
    gzclose(f);
    return atoms;
}

// The IUPAC dihedral of four points in degrees.
f64 Dihedral(const Xyz &a, const Xyz &b, const Xyz &c, const Xyz &d) {
    auto sub = [](const Xyz &p, const Xyz &q) { return Xyz{p.x - q.x, p.y - q.y, p.z - q.z}; };
    auto cross = [](const Xyz &p, const Xyz &q) {
        return Xyz{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    };
    auto dot = [](const Xyz &p, const Xyz &q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    // Three successive bond vectors, each pointing from one atom to the next; the sign of the
    // angle depends on this direction.
    const Xyz b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
    const f64 len = std::sqrt(dot(b2, b2));
    // Both arguments carry the same positive factor, the lengths of the two plane normals, so
    // nothing needs normalising, and atan2 gives the full range with its sign. For (1,0,0),
    // (0,0,0), (0,0,1), (0,1,1) the arguments are 1 and 0, which is +90 degrees.
    return std::atan2(len * dot(b1, cross(b2, b3)), dot(cross(b1, b2), cross(b2, b3))) * 180.0 /
           M_PI;
}

class RealEntryTest : public PickTest {
  protected:
    void SetUp() override {
        PickTest::SetUp();
        gNbNMR2Load = 1;
        // The gzipped entry is expanded into the run's temporary folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_measure_" + std::to_string(::getpid()));
        // The process number in the name keeps test processes running at the same time out of each
        // other's folder.
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        path_ = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        ASSERT_EQ(LoadPdbLayers(path_.c_str(), nullptr, 0), 1);
        atoms_ = ReadAtoms(path_);
        // Guards the reference side: a parser that found few or no atoms is reported here and not
        // as a missing key in a test.
        ASSERT_GT(atoms_.size(), 500u);
        // Three decimals round by at most 0.0005, which is why the comparisons below allow 0.0006.
        gNbDecimals = 3;
    }
    // The pick of an atom of the loaded layer, by residue number and atom name.
    PickRecord Pick(int res, const char *name) {
        const LayerRecord &L = PDB[0];
        for (u16 g = 0; g < L.nbGroups; ++g) {
            // Other groups, such as waters, can carry the same residue number, so only amino acids
            // are searched.
            if (std::atoi(L.groups[g]->resNum) != res || !IsAminoAcidKind(L.groups[g]->kind))
                continue;
            for (u16 s = 0; s < L.groups[g]->atomCount; ++s) {
                // Trimmed in the same way as in ReadAtoms, so that one name finds the atom on both
                // sides.
                std::string n = L.atoms[g][s].name;
                n.erase(0, n.find_first_not_of(' '));
                n.erase(n.find_last_not_of(' ') + 1);
                if (n != name) continue;
                const f64 *p = L.groups[g]->coords()[s];
                return PickRecord{0, p[0], p[1], p[2], g, s};
            }
        }
        ADD_FAILURE() << "no atom " << res << "/" << name;
        return PickRecord{};
    }
    // Feeds the picks to a tool as the protocol does: step by step.
    template <typename Tool> void Feed(Tool tool, std::initializer_list<PickRecord> picks) {
        // The first call has no pick and only starts the tool. After that the tool moves the step
        // on itself, so the index is read anew for each pick.
        tool();
        for (const PickRecord &p : picks) {
            gPickAtom[gWait4AtomSelection] = p;
            tool();
        }
    }
    void TearDown() override {
        ResetFolders();
        std::filesystem::remove_all(dir_);
        PickTest::TearDown();
    }
    std::filesystem::path dir_;
    std::string path_;
    std::map<std::string, Xyz> atoms_;
};

TEST_F(RealEntryTest, CaDistancesAgreeWithTheFile) {
    for (const auto &[i, j] :
         {std::pair{1, 2}, std::pair{10, 40}, std::pair{23, 61}, std::pair{1, 76}}) {
        Feed(&Distance, {Pick(i, "CA"), Pick(j, "CA")});
        const Xyz a = atoms_.at(std::to_string(i) + "/CA"),
                  b = atoms_.at(std::to_string(j) + "/CA");
        const f64 want = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                   (a.z - b.z) * (a.z - b.z));
        const std::string answer = gAnswerString;
        ASSERT_EQ(answer.rfind("Distance is : ", 0), 0u) << answer;
        // The prefix checked above is 14 characters long, so the number starts there, and atof
        // stops at whatever follows it.
        EXPECT_NEAR(std::atof(answer.c_str() + 14), want, 0.0006) << i << "-" << j;
        KillSelectionMode();
    }
    // One label for each of the four distances: leaving pick mode does not remove them.
    EXPECT_EQ(PDB[0].nbUserLabels, 4);
}

TEST_F(RealEntryTest, DihedralsAndResidueTorsionsAgreeWithTheFile) {
    // Each residue needs a neighbour on both sides, for the C before it and the N after it, and a
    // CB for the pick below, which glycine would not have.
    for (int r : {3, 12, 30, 45, 70}) {
        const std::string p = std::to_string(r - 1) + "/", h = std::to_string(r) + "/",
                          n = std::to_string(r + 1) + "/";
        const f64 phi = Dihedral(atoms_.at(p + "C"), atoms_.at(h + "N"), atoms_.at(h + "CA"),
                                 atoms_.at(h + "C"));
        const f64 psi = Dihedral(atoms_.at(h + "N"), atoms_.at(h + "CA"), atoms_.at(h + "C"),
                                 atoms_.at(n + "N"));
        Feed(&ComputeTorsion, {Pick(r - 1, "C"), Pick(r, "N"), Pick(r, "CA"), Pick(r, "C")});
        EXPECT_NEAR(std::atof(gAnswerString), phi, 0.0006) << "phi of " << r;
        KillSelectionMode();
        // One pick is enough here: the tool finds the backbone atoms from the residue, even when
        // the atom picked is in the side chain.
        Feed(&Torsion, {Pick(r, "CB")});
        const std::string answer = gAnswerString;
        const size_t at = answer.find("phi = "), as = answer.find("psi = ");
        ASSERT_NE(as, std::string::npos) << answer;
        EXPECT_NEAR(std::atof(answer.c_str() + at + 6), phi, 0.0006) << answer;
        EXPECT_NEAR(std::atof(answer.c_str() + as + 6), psi, 0.0006) << answer;
        KillSelectionMode();
    }
}

TEST_F(RealEntryTest, AtomDescriptionsMatchTheGoldenTexts) {
    std::string text;
    char out[64];
    for (const auto &[res, name] :
         {std::pair{1, "N"}, std::pair{1, "CA"}, std::pair{23, "CB"}, std::pair{76, "O"}}) {
        text += GetAtomInfos(Pick(res, name), out);
        text += '\n';
    }
    const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/measure/1ubi_atom_infos.txt";
    // With the variable set, the stored text is rewritten first, so the comparison then passes.
    // The unnamed stream is closed at the end of this statement, before the file is read back.
    if (std::getenv("ORMEX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, testing_util::ReadFile(golden));
}

} // namespace
} // namespace ormex::testing
