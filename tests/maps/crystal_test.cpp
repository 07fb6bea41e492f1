// Crystal cells and symmetry: the cell frame against analytic vectors and gemmi's
// orthogonalisation, the operators of the installation's symmetry file against gemmi's
// space-group tables, symmetry copies of a real entry against gemmi's expansion
// (tools/gen_symmetry_reference.py wrote the reference numbers), the cell moves and the
// operator grammar.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../model/layer_fixture.h"
#include "core/folders.h"
#include "core/reset.h"
#include "maps/crystal.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "model/bbox.h"
#include "model/cell.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

std::string MapsFixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/maps/" + name;
}

// A file that cannot be opened yields an empty list rather than an error. The tests that use it
// therefore assert a count or a minimum size, so that a missing reference cannot pass as nothing
// to compare.
std::vector<std::string> Lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// ---------------------------------------------------------------- the cell frame

TEST(CellFrame, OrthogonalAndHexagonalCells) {
    const f64 ortho[6] = {10, 20, 30, 90, 90, 90};
    f64 a[3], b[3], c[3];
    ASSERT_TRUE(CellVectors(ortho, a, b, c));
    const f64 want[3][3] = {{10, 0, 0}, {0, 20, 0}, {0, 0, 30}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a[k], want[0][k], 1e-12);
        EXPECT_NEAR(b[k], want[1][k], 1e-12);
        EXPECT_NEAR(c[k], want[2][k], 1e-12);
    }
    // With a along x and b in the xy plane, gamma = 120 gives b = (10 cos 120, 10 sin 120, 0) =
    // (-5, 8.66, 0); c stays on z because alpha and beta are right angles.
    const f64 hex[6] = {10, 10, 12, 90, 90, 120};
    ASSERT_TRUE(CellVectors(hex, a, b, c));
    EXPECT_NEAR(b[0], -5, 1e-12);
    EXPECT_NEAR(b[1], 5 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(c[2], 12, 1e-12);
}

TEST(CellFrame, AnglesThatAdmitNoCellVector) {
    f64 a[3], b[3], c[3];
    // With gamma = 90, c has direction cosines cos 10 = 0.985 along both x and y. Their squares
    // sum to 1.94, more than a unit vector allows, so no real z component exists and c[0] holds
    // the marker 999.99.
    const f64 flat[6] = {10, 10, 10, 10, 10, 90};
    EXPECT_FALSE(CellVectors(flat, a, b, c));
    EXPECT_DOUBLE_EQ(c[0], 999.99);
    EXPECT_FALSE(CellIsValid(flat));
    // The same small alpha and beta do form a cell once gamma is 10 too: the x and y cosines of c
    // become 0.985 and about 0.086, whose squares sum to 0.977, leaving a positive remainder for
    // z.
    const f64 sharp[6] = {10, 10, 10, 10, 10, 10};
    EXPECT_TRUE(CellVectors(sharp, a, b, c));
    EXPECT_TRUE(CellIsValid(sharp));
    // One case for each way a cell can be refused here: an edge of zero, an angle of zero, an
    // angle of 180 and an angle that is not a number.
    for (const auto &bad : {std::array<f64, 6>{0, 1, 1, 90, 90, 90},
                            {1, 1, 1, 0, 90, 90},
                            {1, 1, 1, 90, 180, 90},
                            {1, 1, 1, 90, 90, NAN}})
        EXPECT_FALSE(CellIsValid(bad.data()));
}

// gemmi's orthogonalisation matrix (columns a, b, c) for a monoclinic, a hexagonal and a
// triclinic cell; fractional to Cartesian and back within 1e-9.
TEST(CellFrame, MatchesGemmiAndRoundTrips) {
    const std::vector<std::string> ref = Lines(MapsFixture("symmetry_reference.txt"));
    int cells = 0;
    for (std::size_t i = 0; i + 1 < ref.size(); ++i) {
        if (ref[i].rfind("cell ", 0) != 0) continue;
        ++cells;
        // Each cell line is followed directly by its matrix line, and both carry a five-character
        // prefix. The loop stops one line early so that ref[i + 1] exists.
        std::istringstream sc(ref[i].substr(5)), so(ref[i + 1].substr(5));
        f64 cell[6], orth[9];
        for (f64 &v : cell)
            sc >> v;
        for (f64 &v : orth)
            so >> v;
        f64 e[3][3];
        ASSERT_TRUE(CellVectors(cell, e[0], e[1], e[2]));
        // The reference matrix is stored row by row with the edges as its columns, while e holds
        // one edge per row. Hence the swapped indices: component r of edge k is orth[3 * r + k].
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(e[k][r], orth[3 * r + k], 1e-9) << ref[i];
        // Round trip through the fractional coordinates DoSymOpOnCoord uses.
        PDB[0].cell[0] = 0;
        std::memcpy(PDB[0].cell, cell, sizeof cell);
        // DoSymOpOnCoord is handed a volume but no edges, so the cell has to be set from layer 0
        // before the call.
        SetEDMcellFromLayer(0);
        // Two of the fractions lie outside 0 to 1 on purpose. The identity operator must return
        // the point itself, so a result folded back into the first cell would fail.
        const f64 fr[3] = {0.37, -1.25, 2.5};
        f64 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = fr[0] * e[0][k] + fr[1] * e[1][k] + fr[2] * e[2][k];
        SymTermList lx, ly, lz;
        ASSERT_TRUE(ParseSymBlock("x,y,z", lx, ly, lz));
        Matrix53 id;
        LoadIndentityMatrix53(id);
        // The volume is the determinant of the three edges, a . (b x c). For an orthogonal cell of
        // 10, 20 and 30 it reduces to 6000.
        const f64 volume = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
        f64 back[3];
        DoSymOpOnCoord(back, p[0], p[1], p[2], id, lx, ly, lz, volume);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], p[k], 1e-9);
    }
    EXPECT_EQ(cells, 3);
}

// ---------------------------------------------------------------- operators

struct Op {
    // The rotation is stored row by row, one row per output component, and the translation is in
    // fractions of the cell edges, not in angstroms.
    f64 r[9];
    f64 t[3];
};

// The matrix of a parsed operator: row i from the term list of component i.
Op MatrixOf(const SymTermList l[3]) {
    // Everything starts at zero because terms are added up, and a component without a constant
    // must end with a translation of 0. A zero symbol ends each term list.
    Op op{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; l[i][k].symbol; ++k) {
            // A blank symbol marks the constant term; otherwise the letter, in either case, picks
            // the column as its distance from 'x'. For the first component of "y-x,-x,z+5/6" the y
            // term adds 1 to r[1] and the x term adds -1 to r[0].
            const char s = static_cast<char>(std::tolower(l[i][k].symbol));
            if (s == ' ')
                op.t[i] += l[i][k].coefficient;
            else
                op.r[3 * i + (s - 'x')] += l[i][k].coefficient;
        }
    return op;
}

bool SameOp(const Op &a, const Op &b) {
    for (int k = 0; k < 9; ++k)
        if (std::fabs(a.r[k] - b.r[k]) > 1e-9) return false;
    for (int k = 0; k < 3; ++k) {
        // Translations of -1/4 and 3/4 differ by -1, which rounds to itself and leaves 0, so they
        // count as equal. A difference of 1/2 leaves 1/2 and is rejected. Rotations get no such
        // allowance.
        const f64 d = a.t[k] - b.t[k];
        if (std::fabs(d - std::round(d)) > 1e-9) return false; // equal modulo whole cells
    }
    return true;
}

TEST(SymmetryOperators, EverySectionOfTheSymmetryFileMatchesGemmi) {
    const std::vector<std::string> file =
        Lines(std::string(ORMEX_BIN_DIR) + "/_stuff_/crystsym.txt");
    const std::vector<std::string> ref = Lines(MapsFixture("symmetry_reference.txt"));
    ASSERT_GT(file.size(), 1000u);
    // Every operator line of every section parses.
    int sections = 0, operators = 0;
    for (const std::string &line : file) {
        // The first character tells the kind of line: a slash opens a section and a blank starts
        // an operator. Any other line is passed over.
        if (line.rfind("/", 0) == 0) ++sections;
        if (line.rfind(" ", 0) != 0) continue;
        SymTermList l[3];
        EXPECT_TRUE(ParseSymBlock(line.c_str(), l[0], l[1], l[2])) << line;
        ++operators;
    }
    EXPECT_EQ(sections, 268);
    int compared = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (ref[i].rfind("group ", 0) != 0) continue;
        std::istringstream s(ref[i].substr(6));
        std::size_t header;
        std::string hm;
        // The number on a group line is a zero-based index into the symmetry file's lines,
        // pointing at the section header; its operators start on the next line. The name is read
        // as one word and serves only the failure messages.
        s >> header >> hm;
        std::vector<Op> gemmi;
        for (std::size_t j = i + 1; j < ref.size() && ref[j].rfind("op ", 0) == 0; ++j) {
            std::istringstream so(ref[j].substr(3));
            Op op;
            for (f64 &v : op.r)
                so >> v;
            for (f64 &v : op.t)
                so >> v;
            gemmi.push_back(op);
        }
        std::vector<Op> ours;
        // The section ends at the first line that does not begin with a blank, or at the end of
        // the file.
        for (std::size_t j = header + 1; j < file.size() && file[j].rfind(" ", 0) == 0; ++j) {
            SymTermList l[3];
            ASSERT_TRUE(ParseSymBlock(file[j].c_str(), l[0], l[1], l[2]));
            ours.push_back(MatrixOf(l));
        }
        // The two tables may list operators in different orders, so each of gemmi's is searched
        // for among ours. Equal counts are required first, since the search alone would miss
        // surplus operators on our side.
        ASSERT_EQ(ours.size(), gemmi.size()) << file[header] << " / " << hm;
        for (const Op &g : gemmi)
            EXPECT_TRUE(
                std::any_of(ours.begin(), ours.end(), [&](const Op &o) { return SameOp(o, g); }))
                << file[header] << " / " << hm;
        ++compared;
    }
    // The lower bound keeps the test from passing when the reference lists few groups or cannot be
    // read.
    EXPECT_GE(compared, 267);
}

// The table pins the limits of the parser: four terms in a component are accepted, as in
// "x+y+1/2-z", and five are refused. Refused cases leave their matrix empty because it is not
// compared.
TEST(SymmetryOperators, Grammar) {
    struct Case {
        const char *text;
        bool ok;
        f64 r[9], t[3];
    } cases[] = {
        {"-x,y+1/2,-z", true, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0}},
        {"X,Y,Z", true, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
        {"y-x,-x,z+5/6", true, {-1, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 5.0 / 6}},
        {"1/3+Y,-3/4+z,x", true, {0, 1, 0, 0, 0, 1, 1, 0, 0}, {1.0 / 3, -0.75, 0}},
        {"x+1,y,z", true, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}},
        {"0.5+x, y , z-1", true, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5, 0, -1}},
        {"x-y,x,z", true, {1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}},
        {"x,y", false, {}, {}},
        {"x,y,z,x", false, {}, {}},
        {"x,y,q", false, {}, {}},
        {"x,y,", false, {}, {}},
        {"x+1/0,y,z", false, {}, {}},
        {"x y,y,z", false, {}, {}},
        {"x+y+z+x+y,y,z", false, {}, {}},       // five terms
        {"x+1/2+1/2+1/2+y,y,z", false, {}, {}}, // sixteen characters
        {"x+y+1/2-z,y,z", true, {1, 1, -1, 0, 1, 0, 0, 0, 1}, {0.5, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SymTermList l[3];
        // A wrong verdict ends the test here, before MatrixOf walks term lists that a failed parse
        // may not have completed.
        ASSERT_EQ(ParseSymBlock(c.text, l[0], l[1], l[2]), c.ok);
        if (!c.ok) continue;
        const Op op = MatrixOf(l);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(op.r[k], c.r[k], 1e-12) << k;
        // Translations are compared as they stand, not modulo whole cells as SameOp does. "x+1"
        // must give 1 and "-3/4+z" must give -0.75, not 0.25.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(op.t[k], c.t[k], 1e-12) << k;
    }
}

// ---------------------------------------------------------------- layers

class CrystalLayers : public testing::LayersTest {
  protected:
    void SetUp() override {
        testing::LayersTest::SetUp();
        // The process id and the test's name make the directory unique, so tests running side by
        // side do not write into or delete each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_crystal_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        testing::LayersTest::TearDown();
        ResetFolders();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

// The test works in two stages. It first pairs the reference atoms with the layer's slots by
// position, then, for each operator, makes a copy and compares the same slots with gemmi's images,
// allowing one common shift by whole cells.
TEST_F(CrystalLayers, SymmetryCopiesOfARealEntryMatchGemmi) {
    const std::string pdb = MapsFixture("1zff.pdb.gz");
    ASSERT_GT(LoadPdbLayers(pdb.c_str(), nullptr, 0), 0);
    const std::vector<std::string> ref = Lines(MapsFixture("symmetry_reference.txt"));
    // The file's atoms: the image by x,y,z (which stays in its cell).
    std::vector<std::array<f64, 3>> original;
    for (std::size_t i = 0; i < ref.size(); ++i)
        if (ref[i] == "copy x,y,z")
            for (std::size_t j = i + 1; j < ref.size() && ref[j].rfind("atom ", 0) == 0; ++j) {
                std::istringstream s(ref[j].substr(5));
                std::size_t index;
                std::array<f64, 3> p;
                s >> index >> p[0] >> p[1] >> p[2];
                original.push_back(p);
            }
    ASSERT_FALSE(original.empty());
    // Each defined slot of the layer is one atom of the file.
    std::map<std::size_t, std::pair<u32, u32>> bySlot;
    u32 slots = 0;
    const LayerRecord &L0 = PDB[0];
    for (u32 g = 0; g < L0.nbGroups; ++g)
        for (u32 s = 0; s < L0.groups[g]->atomCount; ++s) {
            const f64 *p = L0.groups[g]->coords()[s];
            // Slots without a position cannot be matched and are not counted.
            if (IsUndefinedCoord(p)) continue;
            ++slots;
            for (std::size_t k = 0; k < original.size(); ++k)
                if (std::fabs(original[k][0] - p[0]) < 1e-3 &&
                    std::fabs(original[k][1] - p[1]) < 1e-3 &&
                    std::fabs(original[k][2] - p[2]) < 1e-3) {
                    // The key is the atom's place in the identity block, while the lookup further
                    // down uses the index written on each atom line. The reference must therefore
                    // number its atoms from 0 in the order of that block.
                    bySlot[k] = {g, s};
                    break;
                }
        }
    // The program may add atoms of its own (terminal oxygens); every file atom is a slot.
    EXPECT_EQ(bySlot.size(), original.size());
    EXPECT_GE(slots, original.size());
    int copies = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (ref[i].rfind("copy ", 0) != 0) continue;
        const std::string op = ref[i].substr(5);
        SCOPED_TRACE(op);
        // The entry is loaded afresh for every operator. The slots paired after the first load are
        // used again, which relies on each load giving the same groups and atom order.
        ASSERT_GT(LoadPdbLayers(pdb.c_str(), nullptr, 0), 0);
        const i16 copy = nbLayer;
        ASSERT_TRUE(XtalSymSurround(0, copy, op.c_str()));
        // The copy's slots, matched to the file's atoms through the original coordinates, are
        // gemmi's images moved by one whole-cell translation, the same for every atom (the
        // program chooses it from its own box, which holds the atoms it adds).
        f64 e[3][3];
        ASSERT_TRUE(CellVectors(PDB[0].cell, e[0], e[1], e[2]));
        std::size_t n = 0;
        std::array<f64, 3> shift{};
        for (std::size_t j = i + 1; j < ref.size() && ref[j].rfind("atom ", 0) == 0; ++j, ++n) {
            std::istringstream s(ref[j].substr(5));
            std::size_t index;
            f64 want[3];
            s >> index >> want[0] >> want[1] >> want[2];
            const auto slot = bySlot.find(index);
            ASSERT_NE(slot, bySlot.end());
            const f64 *p = PDB[copy].groups[slot->second.first]->coords()[slot->second.second];
            // The difference in cell edges (the cell is monoclinic: solve the 3 x 3 system).
            const f64 d[3] = {p[0] - want[0], p[1] - want[1], p[2] - want[2]};
            // Cramer's rule: with the edges as columns, putting the difference d in place of one
            // column and dividing by the full determinant gives the number of cells along that
            // edge. A difference of a - c gives 1, 0 and -1.
            const f64 det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                            e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                            e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
            auto detWith = [&](int col) {
                f64 m[3][3];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        m[r][c] = c == col ? d[r] : e[c][r];
                return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            };
            for (int k = 0; k < 3; ++k) {
                const f64 cells = detWith(k) / det;
                // The first atom sets the shift, rounded to whole cells. It is checked against the
                // rounded value like the others, so a fractional offset shared by all atoms still
                // fails.
                if (n == 0) shift[k] = std::round(cells);
                EXPECT_NEAR(cells, shift[k], 1e-4) << "atom " << index;
            }
        }
        // Counting the compared atoms catches a block that is shorter than the identity block.
        EXPECT_EQ(n, original.size());
        for (f64 c : shift)
            EXPECT_LE(std::fabs(c), 1.0);
        // No neighbouring place of the copy lies nearer the layer's box centre.
        auto centre = [](const LayerRecord &L, int k) {
            // The centre is taken from the extremes of all the box's points, so it does not depend
            // on the order in which the corners are stored.
            f64 lo = L.bbox[0][k], hi = L.bbox[0][k];
            for (const auto &c : L.bbox) {
                lo = std::min(lo, c[k]);
                hi = std::max(hi, c[k]);
            }
            return (lo + hi) / 2;
        };
        auto dist2 = [&](int i0, int j0, int k0) {
            f64 d2 = 0;
            for (int k = 0; k < 3; ++k) {
                const f64 v = centre(PDB[copy], k) + i0 * e[0][k] + j0 * e[1][k] + k0 * e[2][k] -
                              centre(PDB[0], k);
                d2 += v * v;
            }
            return d2;
        };
        // The 27 places include the present one, which is compared with itself. The small margin
        // lets a tie with a neighbour pass despite rounding.
        for (int i0 = -1; i0 <= 1; ++i0)
            for (int j0 = -1; j0 <= 1; ++j0)
                for (int k0 = -1; k0 <= 1; ++k0)
                    EXPECT_GE(dist2(i0, j0, k0) + 1e-9, dist2(0, 0, 0));
        ++copies;
    }
    EXPECT_EQ(copies, 4);
}

// A layer read in fractional coordinates: every atom slot with a position and every entry
// of the hydrogen table become u a + v b + w c of the cell (a monoclinic cell, so that the
// three vectors mix).
TEST_F(CrystalLayers, FractionalCoordinatesOfAtomsAndHydrogensBecomeCartesian) {
    testing::MakeLayer(0, "A", "frac");
    LayerRecord &L = PDB[0];
    const f64 cell[6] = {10, 20, 30, 90, 110, 90};
    std::memcpy(L.cell, cell, sizeof cell);
    f64 *p = L.groups[0]->coords()[0];
    p[0] = 0.5, p[1] = 0.25, p[2] = 0.1;
    L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(1, sizeof(HydrogenRecord)));
    L.nbHydrogens = 1;
    L.hydrogens[0].x = 0.1, L.hydrogens[0].y = 0.2, L.hydrogens[0].z = 0.3;
    Fract2Cartesian(0);
    // a = (10, 0, 0), b = (0, 20, 0), c = 30 (cos 110, 0, sin 110).
    const f64 cb = std::cos(110 * M_PI / 180), sb = std::sin(110 * M_PI / 180);
    // The atom has fractions (0.5, 0.25, 0.1). Its c part is 0.1 x 30 = 3 long and, as beta is
    // 110, splits into 3 cb = -1.03 along x and 3 sb = 2.82 along z, so x ends near 3.97.
    EXPECT_NEAR(p[0], 5 + 3 * cb, 1e-9);
    EXPECT_NEAR(p[1], 5, 1e-9);
    EXPECT_NEAR(p[2], 3 * sb, 1e-9);
    EXPECT_NEAR(L.hydrogens[0].x, 1 + 9 * cb, 1e-9);
    EXPECT_NEAR(L.hydrogens[0].y, 4, 1e-9);
    EXPECT_NEAR(L.hydrogens[0].z, 9 * sb, 1e-9);
}

TEST_F(CrystalLayers, CellMovesAddWholeEdges) {
    MakeFive();
    LayerRecord &L = PDB[1];
    const f64 cell[6] = {10, 20, 30, 90, 90, 120};
    std::memcpy(L.cell, cell, sizeof cell);
    f64 *p = L.groups[0]->coords()[0];
    p[0] = 1;
    p[1] = 2;
    p[2] = 3;
    L.userLabels[0].p1[0] = 5;
    RecomputeBBox(1);
    const f64 box0 = L.bbox[0][0];
    XtalMov(1, '+', '-', '0', 0); // a - b = (10 + 10, -20 sin 120, 0)
    EXPECT_NEAR(p[0], 1 + 10 + 10, 1e-9);
    EXPECT_NEAR(p[1], 2 - 20 * std::sqrt(3.0) / 2, 1e-9);
    EXPECT_NEAR(p[2], 3, 1e-12);
    // Labels belong to the layer and move with its atoms: 5 + 20 = 25, the same step in x as for
    // the atom and the box.
    EXPECT_NEAR(L.userLabels[0].p1[0], 25, 1e-9);
    EXPECT_NEAR(L.bbox[0][0], box0 + 20, 1e-9);
    // With the last argument set, only the box moves, by one c edge from 3 to -27, while the atom
    // keeps its z of 3.
    XtalMov(1, '0', '0', '-', 1); // the box alone
    EXPECT_NEAR(p[2], 3, 1e-12);
    EXPECT_NEAR(L.bbox[0][2], -27, 1e-9);
    // A moved layer moves along its own turned edges.
    LoadIndentityMatrix53(L.moveMatrix);
    // This quarter turn sends the x axis to +y when rows are read as the images of the axes. The
    // expected step of +10 in y fixes that convention; read by columns, the same matrix would give
    // -10.
    L.moveMatrix[0][0] = 0;
    L.moveMatrix[0][1] = 1;
    L.moveMatrix[1][0] = -1;
    L.moveMatrix[1][1] = 0;
    const f64 before[3] = {p[0], p[1], p[2]};
    XtalMov(1, '+', '0', '0', 0);
    EXPECT_NEAR(p[0] - before[0], 0, 1e-9);
    EXPECT_NEAR(p[1] - before[1], 10, 1e-9);
}

// Every atom slot of a layer at one point, its box around it.
void PutLayerAt(i16 l, f64 x, f64 y, f64 z) {
    LayerRecord &L = PDB[l];
    for (u32 g = 0; g < L.nbGroups; ++g)
        for (u32 s = 0; s < L.groups[g]->atomCount; ++s) {
            f64 *p = L.groups[g]->coords()[s];
            p[0] = x;
            p[1] = y;
            p[2] = z;
        }
    // The box must follow the new positions, because XtalSymSurround picks the copy's cell from
    // the boxes and a stale one would lead it to another place.
    RecomputeBBox(l);
}

TEST_F(CrystalLayers, TheCopyMayEndOneCellAlongB) {
    // A copy that x,y-1,z puts one cell below its layer: the nearest place is one cell up
    // along b, (0, 1, 0), which is visited.
    MakeFive();
    const f64 cell[6] = {10, 20, 30, 90, 90, 90};
    for (i16 l : {0, 1}) {
        std::memcpy(PDB[l].cell, cell, sizeof cell);
        PutLayerAt(l, 8, 2, 25);
    }
    // The operator takes y from 2 to 2 - 20 = -18, and the move of one cell along b brings it back
    // to 2, right on top of the original.
    ASSERT_TRUE(XtalSymSurround(0, 1, "x,y-1,z"));
    EXPECT_NEAR(PDB[1].groups[0]->coords()[0][1], 2, 1e-9);
    // -x,y,-z: (-8, 2, -25), nearest to (8, 2, 25) one cell up along a and c.
    ASSERT_TRUE(XtalSymSurround(0, 1, "-x,y,-z"));
    const f64 *p = PDB[1].groups[0]->coords()[0];
    // Adding (10, 0, 30) to (-8, 2, -25) gives (2, 2, 5). Two cells along a and c would come
    // closer still, at (12, 2, 35), but the choice reaches only one cell each way.
    EXPECT_NEAR(p[0], 2, 1e-9);
    EXPECT_NEAR(p[1], 2, 1e-9);
    EXPECT_NEAR(p[2], 5, 1e-9);
}

TEST_F(CrystalLayers, ABadOperatorLeavesTheLayerAndSaysSo) {
    MakeFive();
    const f64 cell[6] = {10, 20, 30, 90, 90, 90};
    std::memcpy(PDB[1].cell, cell, sizeof cell);
    f64 *p = PDB[1].groups[0]->coords()[0];
    p[0] = 1;
    EXPECT_FALSE(XtalSym(1, "x,y,w"));
    EXPECT_EQ(p[0], 1);
    // The count is asserted first because the next line indexes the list, which would be out of
    // bounds if no message had been given.
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("x,y,w"), std::string::npos);
    EXPECT_TRUE(XtalSym(1, "-x+1/2,y,z"));
    // In a cell with a = 10, the operator takes x = 1 to -1 + 0.5 x 10 = 4. The earlier failure
    // does not hinder the next call.
    EXPECT_NEAR(p[0], 4, 1e-9);
}

TEST_F(CrystalLayers, ImpossibleCellAnglesGiveTheNote) {
    MakeFive();
    const f64 cell[6] = {10, 10, 10, 10, 10, 90};
    std::memcpy(PDB[0].cell, cell, sizeof cell);
    SetEDMcellFromLayer(0);
    // Entry 4 of EDMcell is the corner at the end of c, so it receives the marker that CellVectors
    // leaves for an impossible c.
    EXPECT_DOUBLE_EQ(EDMcell[4][0], 999.99);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0], "Bad Unit Cell parameters");
}

TEST_F(CrystalLayers, GridCellCornersFollowTheCoarseFlags) {
    MapRecord &m = EMap[0];
    const f64 cell[6] = {40, 60, 80, 90, 90, 90};
    std::memcpy(m.cell, cell, sizeof cell);
    // A single value is enough here: the grid only has to be present for the spacing to be used
    // instead of the default division.
    m.grid = static_cast<f32 *>(std::calloc(1, sizeof(f32)));
    m.spacing[0] = 1;
    m.spacing[1] = 1.5;
    m.spacing[2] = 2;
    m.coarse[1] = 1;
    SetEDMcell(0);
    // Corner 1 lies at the end of b and corner 6 at a + c. The coarse flag on b doubles its step
    // from 1.5 to 3, while a and c keep their steps of 1 and 2.
    EXPECT_NEAR(EDMcell[1][1], 3, 1e-12);
    EXPECT_NEAR(EDMcell[6][0], 1, 1e-12);
    EXPECT_NEAR(EDMcell[6][2], 2, 1e-12);
    std::free(m.grid);
    // The pointer is cleared after the free, so that the next call sees a map without values and
    // nothing later reaches the released memory.
    m.grid = nullptr;
    m.coarse[1] = 0;
    SetEDMcell(0); // no values: 16 intervals
    EXPECT_EQ(m.gridIntervals[2], 16);
    // Without values each edge is cut into 16, so the step along c is 80 / 16 = 5.
    EXPECT_NEAR(EDMcell[4][2], 5, 1e-12);
}

// The map's cell against the current layer's, as the readers reconcile them.
TEST_F(CrystalLayers, ReadersReconcileTheLayersCell) {
    MakeFive();
    // The readers reconcile a map with the current layer, so layer 1 has to be chosen before the
    // first load.
    currentControlLayer = 1;
    LayerRecord &L = PDB[1];
    // No space group: the layer takes the map's group and cell without a note.
    curEmap = 0;
    ASSERT_EQ(LoadCCP4Map(MapsFixture("density_xyz.ccp4").c_str()), 0u);
    nbEmap = 1;
    EXPECT_EQ(L.spaceGroup, 19);
    EXPECT_NEAR(L.cell[0], 50.84, 1e-5);
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_EQ(EMap[0].layer, 1);
    // A CRYST1 cell of three decimals is the map's single-precision cell: no note.
    const f64 cryst1[6] = {50.840, 42.770, 28.950, 90, 90, 90};
    std::memcpy(L.cell, cryst1, sizeof cryst1);
    curEmap = 1;
    ASSERT_EQ(LoadCCP4Map(MapsFixture("density_be.ccp4").c_str()), 0u);
    nbEmap = 2;
    EXPECT_TRUE(headless::Messages().empty());
    // The comparison is exact on purpose. A single-precision 50.84 widened to double differs
    // slightly from 50.840, so equality shows that the layer kept its own value instead of taking
    // the map's.
    EXPECT_EQ(L.cell[0], 50.840);
    // A different cell: the note, and the layer takes the map's.
    L.cell[2] = 31;
    // Each map goes into a slot of its own, chosen by curEmap before the load, so the earlier ones
    // stay in place.
    curEmap = 2;
    ASSERT_EQ(LoadMap(MapsFixture("density.xplor").c_str()), 0u);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("unit cell parameters differ"), std::string::npos);
    EXPECT_NEAR(L.cell[2], 28.95, 1e-4);
}

TEST_F(CrystalLayers, AFailedLoadGivesTheLayerItsCellBack) {
    MakeFive();
    currentControlLayer = 0;
    std::ifstream in(MapsFixture("density.xplor"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    text.resize(text.size() - 300); // the last section cut
    const std::string path = (dir_ / "cut.xplor").string();
    std::ofstream(path) << text;
    // These edges differ clearly from those of the map, so a cell left behind by the failed load
    // would show.
    const f64 cell[6] = {11, 12, 13, 90, 90, 90};
    std::memcpy(PDB[0].cell, cell, sizeof cell);
    EXPECT_EQ(LoadMap(path.c_str()), 1u);
    EXPECT_EQ(PDB[0].cell[0], 11);
    // A failed load must not leave a partly filled grid in the slot, since a grid that is present
    // is taken as a map with values.
    EXPECT_EQ(EMap[0].grid, nullptr);
}

} // namespace
} // namespace ormex
