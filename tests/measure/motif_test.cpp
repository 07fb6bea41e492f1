// 3D motifs: the constraint reader on the file layout's cases, the search against a
// brute-force search written here (every combination of candidate residues, every
// constraint checked by atom name) on real entries, the writers and the motif-set
// generators, and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../platform/file_size_limit.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "measure/motif.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- motifs as the test knows them

struct TRes {
    std::string kinds; // GROUP kinds word, or the element of a hetero atom
    // Set, the residue stands for a single atom of a hetero group, and kinds holds an element such
    // as "FE" instead of a list of kind letters.
    bool hetero = false;
};
// One distance between two atoms, in angstroms. from and to are positions in TMotif::residues,
// counted from 0. At a hetero end the atom name is the element, and BruteForce takes the atom it
// placed there without comparing the name.
struct TDist {
    int from;
    std::string fromAtom;
    int to;
    std::string toAtom;
    double lo, opt, hi;
};
// The group index of res minus that of ref must lie within lo and hi, both included: {1, 0, 3, 3}
// asks for residue 1 exactly three groups after residue 0. The program's reader wants ref to be an
// earlier residue than res.
struct TDelta {
    int res, ref, lo, hi;
};
// One description feeds both sides of a comparison: Text writes it for the program's reader and
// BruteForce evaluates it directly. name appears in failure messages only and never reaches the
// file.
struct TMotif {
    std::string name;
    std::vector<TRes> residues;
    std::vector<TDist> distances;
    std::vector<TDelta> deltas;

    // A number gives the block a title, so 2 writes "#SEARCH3D M000002" and the hits of that block
    // carry "M000002|" in front. With 0 the title is left out, as for a file of one motif. Blocks
    // can be joined end to end, since each closes with its own END line.
    std::string Text(int number = 0) const {
        std::ostringstream o;
        char buf[200];
        if (number) {
            std::snprintf(buf, sizeof buf, "#SEARCH3D M%06d\n", number);
            o << buf;
        } else {
            o << "#SEARCH3D\n";
        }
        o << "# pattern defined from: test\n# list of residues\n"
          << "# GroupNum allowed_kind allowed_Sec_Struct ; name chain num ss\n";
        // The index word is the position in the list, which is also how the DIST and DELTA lines
        // below refer to a residue.
        for (size_t i = 0; i < residues.size(); ++i) {
            const TRes &r = residues[i];
            if (r.hetero)
                std::snprintf(buf, sizeof buf, "ATMTP %5zu %-2s     *   ; 'X' 'A' '1' 'X'\n", i,
                              r.kinds.c_str());
            else
                std::snprintf(buf, sizeof buf, "GROUP %5zu %s      *   ; 'X' 'A' '1' 'c'\n", i,
                              r.kinds.c_str());
            o << buf;
        }
        o << "# distances constraints\n"
          << "# (FromGrp FromAtom ToGrp ToAtom minDist optimalDist maxDist)\n";
        // The bounds lose everything past two decimals here, so BruteForce has to round its own in
        // the same way before it compares.
        for (const TDist &d : distances) {
            std::snprintf(buf, sizeof buf, "DIST %5d %s %5d %s %5.2f %5.2f %5.2f\n", d.from,
                          d.fromAtom.c_str(), d.to, d.toAtom.c_str(), d.lo, d.opt, d.hi);
            o << buf;
        }
        o << "# backbone separation\n# (FromGrp ToGrp min max)\n";
        for (const TDelta &d : deltas) {
            std::snprintf(buf, sizeof buf, "DELTA %5d %5d %5d %5d\n", d.res, d.ref, d.lo, d.hi);
            o << buf;
        }
        o << "# END\n";
        return o.str();
    }
};

// Removes the blanks around an atom name but keeps those inside, as in "N A" of the haem. A name
// of blanks only comes out empty: the first erase takes everything, and the second then starts at
// npos + 1, which is 0.
std::string Trim(const char *name) {
    std::string n = name;
    n.erase(0, n.find_first_not_of(' '));
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

// A bound as the motif file spells it: 2.04 becomes " 2.04". The leading blank does no harm, as
// std::stod skips it.
std::string Fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.2f", v);
    return buf;
}

// The brute-force search: every assignment of distinct candidates in ascending order, all
// constraints checked at the end, atoms found by name. The hit lines as the program writes
// them, at most 32 followed by the abort note.
std::vector<std::string> BruteForce(i16 layer, const TMotif &m) {
    const LayerRecord &L = PDB[layer];
    const size_t n = m.residues.size();
    // The assignment under construction: group[r] is the group index given to motif residue r,
    // slot[r] the atom slot within it. slot is filled for hetero residues only and stays -1 for
    // the others.
    std::vector<int> group(n, -1), slot(n, -1);
    std::vector<std::string> hits;
    // Answers the coordinates of one end of a distance. An amino acid end is looked up by trimmed
    // atom name, and the null answer for an absent name makes the whole assignment fail: a glycine
    // can never satisfy a distance to CB.
    const auto find = [&](int r, const std::string &name) -> const f64 * {
        const GroupRecord &G = *L.groups[group[r]];
        if (m.residues[r].hetero) return G.coords()[slot[r]];
        for (u16 s = 0; s < G.atomCount; ++s)
            if (Trim(L.atoms[group[r]][s].name) == name) return G.coords()[s];
        return nullptr;
    };
    const auto holds = [&]() {
        for (const TDist &d : m.distances) {
            const f64 *a = find(d.from, d.fromAtom), *b = find(d.to, d.toAtom);
            if (!a || !b) return false;
            // The squared distance stays in double precision, while the bounds below are squared
            // as floats. Only the bounds go through the rounding, and that settles the cases lying
            // right at a limit.
            const f64 sq = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                           (a[2] - b[2]) * (a[2] - b[2]);
            // Bounds as the file holds them: two decimals, squared in single precision.
            const f32 lo = std::max(0.0f, static_cast<f32>(std::stod(Fmt(d.lo))));
            const f32 hi = static_cast<f32>(std::stod(Fmt(d.hi)));
            // Both limits are part of the range: a distance equal to a bound counts as a hit.
            if (sq < lo * lo || sq > hi * hi) return false;
        }
        for (const TDelta &d : m.deltas) {
            // The difference is taken between indices in the layer and keeps its sign. Residue
            // numbers play no part in it, so a jump in the numbering does not widen a separation.
            const int diff = group[d.res] - group[d.ref];
            if (diff < d.lo || diff > d.hi) return false;
        }
        return true;
    };
    // Gives motif residue k every candidate group in ascending order and calls itself for k + 1,
    // so an assignment is complete when k reaches n. The hits therefore come out ordered by the
    // group of the first residue, then the second and so on. The tests compare whole lists, so
    // this order has to stay.
    std::function<void(size_t)> place = [&](size_t k) {
        // The search goes on until there are 33 hits, because the thirty-third is what tells a
        // layer with too many from one with exactly 32, which gets no abort note.
        if (hits.size() > 32) return;
        if (k == n) {
            if (!holds()) return;
            std::string line = std::string("@") + L.name;
            for (size_t r = 0; r < n; ++r) {
                const GroupRecord &G = *L.groups[group[r]];
                // A residue reads name.chain.number, as in ";SER.A.343 ", with the blanks stored
                // in the name and number fields kept. A hetero residue adds its atom slot, so a
                // zinc ion ends in ".0".
                line += ";" + std::string(G.name) + "." + G.chain + "." + G.resNum;
                if (m.residues[r].hetero) line += "." + std::to_string(slot[r]);
            }
            hits.push_back(line);
            return;
        }
        const TRes &R = m.residues[k];
        for (int g = 0; g < L.nbGroups; ++g) {
            const GroupRecord &G = *L.groups[g];
            // The added terminal groups are no candidates for any residue, although they take up
            // indices in the layer.
            if (G.flags & (kGroupOXT | kGroupHHT)) continue;
            // A group already given to an amino acid residue can't be used again. One given to a
            // hetero residue can, since two atoms of the same haem may stand for two motif
            // residues; the slot check further down keeps those atoms distinct.
            bool taken = false;
            for (size_t j = 0; j < k; ++j)
                taken = taken || (group[j] == g && !m.residues[j].hetero);
            if (taken) continue;
            group[k] = g;
            if (!R.hetero) {
                // The kind letter is searched for literally in the list. The wildcards X and * of
                // the file format mean nothing here, so a motif given to BruteForce has to spell
                // out its kinds.
                if (G.kind != kKindHetero &&
                    R.kinds.find(static_cast<char>(G.kind)) != std::string::npos)
                    place(k + 1);
            } else if (G.kind == kKindHetero) {
                // A one-letter element such as S passes 0 as its second character.
                const u16 element = FindElementSymbol(static_cast<u8>(R.kinds[0]),
                                                      R.kinds.size() > 1 ? R.kinds[1] : 0);
                for (u16 s = 0; s < G.atomCount; ++s) {
                    bool used = false;
                    for (size_t j = 0; j < k; ++j)
                        used = used || (group[j] == g && slot[j] == s);
                    if (used || L.atoms[g][s].element != element) continue;
                    slot[k] = s;
                    place(k + 1);
                }
                slot[k] = -1;
            }
            group[k] = -1;
            // After the thirty-third hit each level of the recursion leaves at once instead of
            // trying its remaining groups.
            if (hits.size() > 32) return;
        }
    };
    place(0);
    // The extra hit is cut off again and two note lines follow, so a layer that overflows gives 34
    // lines.
    if (hits.size() > 32) {
        hits.resize(32);
        hits.push_back(std::string("# Aborting search in ") + L.name +
                       " (max. number of hits reached).");
        hits.push_back("# Please define a more stringent motif");
    }
    return hits;
}

// Gives each test a temporary folder that doubles as the program's temp folder, and the helpers
// that load, write, read, search and parse. The folder name holds the process id, so tests running
// in parallel processes don't share files. Search and Parse use fixed file names inside it, and
// each call overwrites what the call before it left.
class MotifTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_motif_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gNbNMR2Load = 1;
    }
    void TearDown() override {
        // The folder settings go back first, so they no longer point at the folder when it is
        // deleted.
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }

    // Loads an entry of the fixtures as the next layer.
    i16 Load(const std::string &relative) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + relative;
        // EXPECT is used because ASSERT can't leave a function that returns a value. After a
        // failed load the test therefore goes on with whatever layer nbLayer names, and the
        // message with the path is the one to look at first.
        EXPECT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << path;
        return nbLayer;
    }

    std::string Write(const std::string &name, const std::string &text) {
        const std::string path = (dir_ / name).string();
        // The temporary stream is destroyed at the end of this statement, which closes the file,
        // so the text is complete on disk before the path is handed out.
        std::ofstream(path) << text;
        return path;
    }
    static std::string Read(const std::string &path) {
        // A file that can't be opened reads as an empty string. Tests that expect content have to
        // ask for it, as an absent file and an empty one look the same here.
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the search over one layer (or all with -1) and answers the result lines (the
    // header left out) and the total.
    std::vector<std::string> Search(i16 layer, const std::string &motifText, i32 *total = nullptr,
                                    u8 header = 0) {
        const std::string in = Write("motif.txt", motifText);
        const std::string out = (dir_ / "result.txt").string();
        std::FILE *m = std::fopen(in.c_str(), "r");
        std::FILE *r = std::fopen(out.c_str(), "w");
        // The number returned is the count of hits, not of lines: a layer that overflows counts 33
        // although 32 hits are written.
        const i32 t = Search3D(layer, m, r, header);
        std::fclose(m);
        // The result has to be closed before it is read, or lines still in the stream's buffer
        // would be missing.
        std::fclose(r);
        if (total) *total = t;
        std::vector<std::string> lines;
        std::istringstream s(Read(out));
        for (std::string l; std::getline(s, l);)
            lines.push_back(l);
        return lines;
    }

    // Reads a block with the program's reader.
    u16 Parse(const std::string &text, MotifResidue **motif, u16 *n, u16 *elements = nullptr) {
        // On an answer of 0 the residue array belongs to the caller, who releases it with
        // std::free. A refused file answers 1, and the elements array is optional.
        const std::string path = Write("parse.txt", text);
        std::FILE *f = std::fopen(path.c_str(), "r");
        const u16 rc = ParseConstraintFile(f, motif, n, elements);
        std::fclose(f);
        return rc;
    }

    fs::path dir_;
};

// ---------------------------------------------------------------- the reader

TEST_F(MotifTest, KindsAndStructureWordsGiveTheAllowedMask) {
    // A kind letter sets the bit of its distance from A, so D is bit 3 and E is bit 4. X or *
    // anywhere in the word allows all kinds. The lower case letter, Z and the digit set no kind
    // bit, which leaves the structure bits alone.
    const struct {
        const char *kinds, *structure;
        u32 mask;
    } cases[] = {
        {"DE", "hs", (1u << 3) | (1u << 4) | kMotifHelix | kMotifStrand},
        {"X", "*", kMotifAllKinds | kMotifStructures},
        {"H*", "c", kMotifAllKinds | kMotifCoil},
        {"a", "*", kMotifStructures},
        {"Z9", "h", kMotifHelix},
    };
    for (const auto &c : cases) {
        const std::string text = std::string("#SEARCH3D\nGROUP 0 ") + c.kinds + " " + c.structure +
                                 "\n# distances\n# END\n";
        MotifResidue *m = nullptr;
        u16 n = 0;
        ASSERT_EQ(Parse(text, &m, &n), 0) << c.kinds;
        ASSERT_EQ(n, 1);
        EXPECT_EQ(m[0].allowed, c.mask) << c.kinds << " " << c.structure;
        // kMotifNone marks a residue without a DELTA line; 0 could not, as it is a valid residue.
        EXPECT_EQ(m[0].separationRef, kMotifNone);
        std::free(m);
    }
}

TEST_F(MotifTest, DistancesAreSquaredWidenedAndResolvedToSlots) {
    // The extra half angstrom lowers each minimum and raises each maximum before squaring: 3.0 to
    // 7.0 becomes 2.5 to 7.5, stored as 6.25 and 56.25. The optimal distance is not widened, so
    // 5.0 is stored as 25.
    gExtraDistContraint = 0.5f;
    const std::string text = "#SEARCH3D\nGROUP 5 A *\nGROUP 9 ST *\nGROUP 2 X *\n"
                             "# distances\n"
                             "DIST 0 CB 1 CA 3.0 5.0 7.0\n"
                             "DIST 1 OG 2 CB 1.0 2.0 3.0\n"
                             "DIST 0 CB 1 CA 1.0 0.0 3.0\n"
                             "# backbone separation\n"
                             "DELTA 1 0 1 4\nDELTA 1 0 2 2\n# END\n";
    MotifResidue *m = nullptr;
    u16 n = 0;
    ASSERT_EQ(Parse(text, &m, &n), 0);
    ASSERT_EQ(n, 3); // the index words 5, 9, 2 are not used
    // Constraints are kept with their from residue, in one slot for each to residue. Two DIST
    // lines lead from residue 0 to residue 1, which makes one pair.
    ASSERT_EQ(m[0].pairCount, 1);
    const MotifPairSlot &p = m[0].pairs[0];
    EXPECT_EQ(p.from, 0);
    EXPECT_EQ(p.to, 1);
    ASSERT_EQ(p.count, 1); // the line with optimal 0 is dropped
    EXPECT_FLOAT_EQ(p.distances[0].minSq, 6.25f);
    EXPECT_FLOAT_EQ(p.distances[0].optimalSq, 25.0f);
    EXPECT_FLOAT_EQ(p.distances[0].maxSq, 56.25f);
    EXPECT_EQ(p.distances[0].fromAtom, 4); // Ala CB
    EXPECT_EQ(p.distances[0].toAtom, 1);   // CA
    ASSERT_EQ(m[1].pairCount, 1);
    EXPECT_EQ(m[1].pairs[0].distances[0].fromAtom, 5); // Ser OG
    // The minimum of 1.0 less 0.5, squared.
    EXPECT_FLOAT_EQ(m[1].pairs[0].distances[0].minSq, 0.25f);
    EXPECT_EQ(m[1].pairs[0].distances[0].toAtom, 4); // CB through Ala, the lowest letter
    // The second DELTA line for residue 1 counts.
    EXPECT_EQ(m[1].separationRef, 0);
    EXPECT_EQ(m[1].separationMin, 2);
    EXPECT_EQ(m[1].separationMax, 2);
    std::free(m);
}

TEST_F(MotifTest, AtomSlotsOfNamesInResidueKinds) {
    // Slots follow the PDB order of atoms: N, CA, C, O, then the side chain, so CB is 4 and the SG
    // of cysteine 5. 99 answers a name that the kind doesn't have, such as CB in glycine. For code
    // B the backbone O is known but no CB.
    const struct {
        const char *name;
        char code;
        u16 slot;
    } cases[] = {{"OG", 'S', 5},  {"CB", 'A', 4},  {"CA", 'A', 1}, {"OXT", 'A', 99},
                 {"N", 'G', 0},   {"CB", 'G', 99}, {"O", 'B', 3},  {"CB", 'B', 99},
                 {"NE2", 'H', 9}, {"OD1", 'D', 6}, {"SG", 'C', 5}};
    for (const auto &c : cases)
        EXPECT_EQ(GetAtmPosFromName(c.name, c.code), c.slot) << c.name << " in " << c.code;
}

TEST_F(MotifTest, HeteroAtomResiduesFlagTheirElements) {
    // The array gets a flag at the index of each element the motif asks for. It must start at
    // zero, since a flag left over from elsewhere would look like a request.
    u16 elements[kNbElements] = {};
    MotifResidue *m = nullptr;
    u16 n = 0;
    ASSERT_EQ(Parse("#SEARCH3D\nATMTP 0 ZN     *\nATMTP 1 Fe *\nGROUP 2 C *\n# d\n"
                    "DIST 2 SG 0 ZN 1.9 2.3 2.6\n# END\n",
                    &m, &n, elements),
              0);
    ASSERT_EQ(n, 3);
    const u16 zn = FindElementSymbol('Z', 'N'), fe = FindElementSymbol('F', 'e');
    EXPECT_EQ(m[0].allowed, kMotifHeteroAtom);
    EXPECT_EQ(m[0].heteroElement, zn);
    EXPECT_EQ(m[1].heteroElement, fe);
    EXPECT_EQ(elements[zn], 1);
    EXPECT_EQ(elements[fe], 1);
    // Index 0 is flagged too, besides the two elements' own entries.
    EXPECT_EQ(elements[0], 1);
    ASSERT_EQ(m[2].pairCount, 1);
    EXPECT_EQ(m[2].pairs[0].distances[0].toAtom, zn); // a hetero end holds its element
    std::free(m);
}

TEST_F(MotifTest, LimitsAndDamagedFilesGiveMessagesNamingTheLine) {
    MotifResidue *m = nullptr;
    u16 n = 0;
    // More than 192 distances: the rest are refused one message each.
    std::string text = "#SEARCH3D\nGROUP 0 X *\nGROUP 1 X *\n# d\n";
    // The optimal distance runs from 2 to 21 and is never 0, so no line is dropped for that reason
    // and the count meets the limit of 192 alone.
    for (int i = 0; i < 200; ++i)
        text += "DIST 0 CA 1 CA 1.0 " + std::to_string(2 + i % 20) + ".0 50.0\n";
    text += "# END\n";
    ASSERT_EQ(Parse(text, &m, &n), 0);
    int exceeded = 0;
    for (const std::string &s : headless::Messages())
        if (s.find("number of allowed DIST constraints exceeded") != std::string::npos) ++exceeded;
    // 200 lines less the 192 accepted.
    EXPECT_EQ(exceeded, 8);
    // 192 between one pair: more than 31, so that pair's constraints are dropped.
    EXPECT_EQ(m[0].pairCount, 0);
    std::free(m);

    std::string many = "#SEARCH3D\n";
    // One more than the 32 residues a motif may have.
    for (int i = 0; i < 33; ++i)
        many += "GROUP 0 X *\n";
    many += "# END\n";
    EXPECT_EQ(Parse(many, &m, &n), 1);
    // m still holds the address freed above, so this shows that a refusal sets the caller's
    // pointer to null.
    EXPECT_EQ(m, nullptr);
    // Without the #SEARCH3D line the file is refused as a whole, while a bad line further on costs
    // only itself.
    EXPECT_EQ(Parse("GROUP 0 X *\n", &m, &n), 1);
    EXPECT_NE(headless::Messages().back().find("Not a constraint file"), std::string::npos);

    // A damaged DIST line is left out with its line number; the rest is read.
    ASSERT_EQ(Parse("#SEARCH3D\nGROUP 0 S *\nGROUP 1 H *\n# d\nDIST 0 OG 1 NE2 2.x 3 4\n"
                    "DIST 0 OG 1 NE2 2 3 4\n# END\n",
                    &m, &n),
              0);
    EXPECT_NE(headless::Messages().back().find("line 5"), std::string::npos)
        << headless::Messages().back();
    EXPECT_EQ(m[0].pairs[0].count, 1);
    std::free(m);
    // A name no allowed kind knows is left out, not measured from another atom.
    ASSERT_EQ(
        Parse("#SEARCH3D\nGROUP 0 A *\nGROUP 1 H *\n# d\nDIST 0 OG 1 NE2 2 3 4\n# END\n", &m, &n),
        0);
    // Alanine has no OG, so the only constraint goes and no pair is left.
    EXPECT_EQ(m[0].pairCount, 0);
    EXPECT_NE(headless::Messages().back().find("line 5"), std::string::npos);
    std::free(m);
    // A DELTA naming no earlier residue is left out.
    ASSERT_EQ(Parse("#SEARCH3D\nGROUP 0 A *\nGROUP 1 H *\n# d\n# s\nDELTA 7 0 1 1\n"
                    "DELTA 0 1 1 1\n# END\n",
                    &m, &n),
              0);
    // Residue 7 doesn't exist in a motif of two, and residue 0 may not refer to residue 1, which
    // comes later. Both lines go, so residue 0 keeps no separation.
    EXPECT_EQ(m[0].separationRef, kMotifNone);
    std::free(m);
}

TEST_F(MotifTest, MutatedFilesNeverCrashTheReaderOrTheSearch) {
    const i16 layer = Load("1hel.pdb.gz");
    const std::string original = "#SEARCH3D M000001\n# c\nGROUP 0 C *\nGROUP 1 C *\nATMTP 2 S  *\n"
                                 "# d\nDIST 0 SG 1 SG 1.8 2.0 2.3\nDIST 1 SG 2 SG 1.0 2.0 3.0\n"
                                 "# s\nDELTA 1 0 1 300\n# END\n#SEARCH3D M000002\nGROUP 0 X *\n"
                                 "# d\n# END\n";
    // The fixed seed makes the same edits come back in each run, so a crash can be repeated.
    std::mt19937 rng(41);
    for (int k = 0; k < 400; ++k) {
        std::string s = original;
        // The limit is drawn again at each pass, which makes one to four edits. These draws belong
        // to the same random sequence as the edits, so a changed condition changes all the files
        // that follow.
        for (int e = 0; e < 1 + static_cast<int>(rng() % 4); ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 3) {
            // The three edits are: remove up to six characters, overwrite one with any byte value,
            // zero included, and copy a piece of up to 29 characters to another place. The last
            // can repeat or split keywords, numbers and lines.
            case 0:
                s.erase(at, 1 + rng() % 6);
                break;
            case 1:
                s[at] = static_cast<char>(rng() % 256);
                break;
            default:
                s.insert(at, s.substr(rng() % s.size(), rng() % 30));
            }
            // An empty text would make the next rng() % s.size() a division by zero.
            if (s.empty()) s = "#";
        }
        // No result is checked: the test passes when all 400 searches come back.
        Search(layer, s);
    }
    SUCCEED();
}

// ---------------------------------------------------------------- the search

TEST_F(MotifTest, SearchFindsExactlyWhatTheBruteForceFinds) {
    // Ten entries: a trypsin-like protease (3k6y), haemoglobin (haem iron and its
    // histidines), lysozyme and others with disulfides.
    const std::vector<std::string> entries = {
        "motif/3k6y.pdb.gz", "2hhb.pdb.gz",       "1hel.pdb.gz",       "1ubi.pdb.gz",
        "motif/1f94.pdb.gz", "motif/1tgr.pdb.gz", "motif/3ngg.pdb.gz", "motif/2erw.pdb.gz",
        "motif/1wkx.pdb.gz", "motif/1jy3.pdb.gz"};
    // layers[i] belongs to entries[i]. The entries stay loaded side by side, and each search below
    // is given one layer.
    std::vector<i16> layers;
    for (const std::string &e : entries)
        layers.push_back(Load(e));
    const std::vector<TMotif> motifs = {
        {"Ser-His-Asp triad",
         {{"S"}, {"H"}, {"D"}},
         {{0, "OG", 1, "NE2", 2.3, 2.8, 3.3}, {1, "ND1", 2, "CG", 2.8, 3.5, 4.2}},
         {}},
        {"haem iron and a histidine",
         {{"FE", true}, {"H"}},
         {{1, "NE2", 0, "FE", 1.8, 2.1, 2.6}},
         {}},
        {"disulfide pair", {{"C"}, {"C"}}, {{0, "SG", 1, "SG", 1.8, 2.04, 2.3}}, {{1, 0, 1, 3000}}},
        {"capping box",
         {{"S"}, {"E"}},
         {{0, "OG", 1, "N", 2.5, 3.0, 3.5}, {0, "CA", 1, "CA", 4.5, 5.5, 6.5}},
         {{1, 0, 3, 3}}},
        // Bounds at two decimals of the lysozyme disulfides' own lengths: the ones right at
        // a limit are in or out exactly as the written bounds say.
        {"disulfide at its limits", {{"C"}, {"C"}}, {{0, "SG", 1, "SG", 2.02, 2.03, 2.04}}, {}},
    };
    int total = 0;
    for (const TMotif &m : motifs)
        for (size_t i = 0; i < layers.size(); ++i) {
            const std::vector<std::string> expected = BruteForce(layers[i], m);
            // The lists must agree line by line and in order, abort notes included, not just in
            // their number of hits.
            const std::vector<std::string> found = Search(layers[i], m.Text());
            std::vector<std::string> trimmed;
            for (const std::string &l : found)
                trimmed.push_back(l);
            EXPECT_EQ(trimmed, expected) << m.name << " in " << entries[i];
            total += static_cast<int>(expected.size());
        }
    // Without this two empty lists would satisfy the comparison everywhere, for instance if a
    // change to the atom names let neither side find anything.
    EXPECT_GT(total, 20); // the motifs do occur in the set
}

TEST_F(MotifTest, TheHitLimitStopsALayerWithTheAbortNote) {
    const i16 layer = Load("1ubi.pdb.gz");
    i32 total = 0;
    const std::vector<std::string> lines =
        Search(layer, "#SEARCH3D\nGROUP 0 X *\n# d\n# END\n", &total);
    // The motif accepts any amino acid and sets no constraint, so the search runs straight into
    // the limit. The thirty-third hit is counted but not written: 32 hits and two notes give the
    // 34 lines below.
    EXPECT_EQ(total, 33);
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[32], "# Aborting search in 1ubi (max. number of hits reached).");
    EXPECT_EQ(lines[33], "# Please define a more stringent motif");
}

TEST_F(MotifTest, MultiMotifFilesPrefixEveryHitAndReadEveryBlock) {
    const i16 layer = Load("1hel.pdb.gz");
    // The separation of 1 to 3000 asks for the second cysteine behind the first, so a bridge is
    // reported once. noDelta leaves this out and gets the same bridge in both orders.
    TMotif ss{"ss", {{"C"}, {"C"}}, {{0, "SG", 1, "SG", 1.8, 2.04, 2.3}}, {{1, 0, 1, 3000}}};
    TMotif noDelta{"noDelta", {{"C"}, {"C"}}, {{0, "SG", 1, "SG", 1.8, 2.04, 2.3}}, {}};
    // The first block has no separation lines: the second block is still read whole.
    i32 total = 0;
    const std::vector<std::string> lines = Search(layer, noDelta.Text(1) + ss.Text(2), &total, 1);
    const std::vector<std::string> one = BruteForce(layer, noDelta);
    const std::vector<std::string> two = BruteForce(layer, ss);
    ASSERT_EQ(two.size(), 4u); // lysozyme's four disulfides
    ASSERT_EQ(one.size(), 8u); // each in both orders
    std::vector<std::string> expected;
    for (const std::string &h : one)
        expected.push_back("M000001|" + h);
    for (const std::string &h : two)
        expected.push_back("M000002|" + h);
    EXPECT_EQ(lines, expected); // and no header in a multi-motif result
    // Eight hits of the first block and four of the second.
    EXPECT_EQ(total, 12);
}

TEST_F(MotifTest, TheResultFileStartsWithTheMotifAndItsHeader) {
    const i16 layer = Load("1hel.pdb.gz");
    TMotif ss{"ss", {{"C"}, {"C"}}, {{0, "SG", 1, "SG", 1.8, 2.04, 2.3}}, {{1, 0, 1, 3000}}};
    const std::vector<std::string> lines = Search(layer, ss.Text(), nullptr, 1);
    const std::string text = ss.Text();
    std::vector<std::string> motifLines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        motifLines.push_back(l);
    // Asserted, not just expected, because the checks below index up to ten lines past the motif.
    ASSERT_GT(lines.size(), motifLines.size() + 10);
    for (size_t i = 0; i < motifLines.size(); ++i)
        EXPECT_EQ(lines[i], motifLines[i]);
    // The motif's own lines are followed by a rule of 87 dashes, eight lines of header and a
    // second rule at offset 9. The hits start at offset 10, one for each of the four bridges.
    EXPECT_EQ(lines[motifLines.size()], std::string(87, '-'));
    EXPECT_EQ(lines[motifLines.size() + 9], std::string(87, '-'));
    EXPECT_EQ(lines.size(), motifLines.size() + 10 + 4);
    EXPECT_EQ(lines.back().rfind("@1hel;CYS.", 0), 0u);
}

TEST_F(MotifTest, AMissingElementPassesTheLayerOverAndNucleotidesNeverMatchAla) {
    const i16 layer = Load("1hel.pdb.gz");
    // An impossible value to start from, so the 0 below must have come from the search.
    i32 total = -5;
    EXPECT_TRUE(Search(layer, "#SEARCH3D\nATMTP 0 ZN *\n# d\n# END\n", &total).empty());
    EXPECT_EQ(total, 0);
    const i16 dna = Load("133d.pdb.gz");
    EXPECT_TRUE(Search(dna, "#SEARCH3D\nGROUP 0 A *\n# d\n# END\n", &total).empty());
    EXPECT_EQ(total, 0);
}

// A constructed zinc site: four cysteines whose SG sit at the corners of a tetrahedron
// around a zinc ion, and one far away.
TEST_F(MotifTest, AZincSiteOfFourCysteinesIsFoundOnce) {
    const std::string pdb = [] {
        std::string s;
        char line[100];
        // A corner (d, d, d) lies d times the root of 3 from the origin, so this d, about 1.328,
        // puts each SG 2.3 angstroms from the zinc, at the optimal distance of the motif.
        const double d = 2.3 / std::sqrt(3.0);
        // The fifth SG is 20 angstroms out, far beyond the maximum of 2.6, so its cysteine may not
        // appear in the hit.
        const double corners[5][3] = {{d, d, d}, {d, -d, -d}, {-d, d, -d}, {-d, -d, d}, {20, 0, 0}};
        int serial = 1;
        for (int r = 0; r < 5; ++r) {
            const double *c = corners[r];
            // CB lies on the line from the zinc through SG at 1.6 times its distance, 1.38
            // angstroms behind it. The rest of the residue is placed from there by small shifts.
            const double u[3] = {c[0] * 1.6, c[1] * 1.6, c[2] * 1.6};
            const struct {
                const char *name;
                double x, y, z;
            } atoms[] = {{"N", u[0] + 2, u[1], u[2]},       {"CA", u[0] + 1, u[1], u[2]},
                         {"C", u[0] + 1, u[1] + 1.5, u[2]}, {"O", u[0] + 1, u[1] + 2.5, u[2]},
                         {"CB", u[0], u[1], u[2]},          {"SG", c[0], c[1], c[2]}};
            for (const auto &a : atoms) {
                // PDB records are read by column, so the field widths matter. The residues get the
                // numbers 10 to 50.
                std::snprintf(
                    line, sizeof line,
                    "ATOM  %5d  %-3s CYS A%4d    %8.3f%8.3f%8.3f  1.00 10.00           %c\n",
                    serial++, a.name, 10 * (r + 1), a.x, a.y, a.z, a.name[0]);
                s += line;
            }
        }
        std::snprintf(line, sizeof line,
                      "HETATM%5d ZN    ZN A 100    %8.3f%8.3f%8.3f  1.00 10.00          ZN\n",
                      serial, 0.0, 0.0, 0.0);
        return s + line + "END\n";
    }();
    const std::string path = Write("zinc.pdb", pdb);
    ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    // The three separations put the cysteines in ascending order. Without them the four could be
    // exchanged freely, and the one site would come out 4! = 24 times.
    const TMotif zinc{"zinc",
                      {{"ZN", true}, {"C"}, {"C"}, {"C"}, {"C"}},
                      {{1, "SG", 0, "ZN", 2.0, 2.3, 2.6},
                       {2, "SG", 0, "ZN", 2.0, 2.3, 2.6},
                       {3, "SG", 0, "ZN", 2.0, 2.3, 2.6},
                       {4, "SG", 0, "ZN", 2.0, 2.3, 2.6}},
                      {{2, 1, 1, 100}, {3, 2, 1, 100}, {4, 3, 1, 100}}};
    const std::vector<std::string> lines = Search(nbLayer, zinc.Text());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], BruteForce(nbLayer, zinc)[0]);
    // The expected text keeps the padding: " ZN" fills three characters and each residue number
    // four. Cysteine 50, the distant one, is absent.
    EXPECT_NE(lines[0].find("; ZN.A.100 .0;CYS.A.10  ;CYS.A.20  ;CYS.A.30  ;CYS.A.40  "),
              std::string::npos)
        << lines[0];
}

TEST_F(MotifTest, AHitIsShownWithItsGroupsSelectedAndItsDistancesLabelled) {
    const i16 layer = Load("motif/3k6y.pdb.gz");
    const TMotif triad{"triad",
                       {{"S"}, {"H"}, {"D"}},
                       {{0, "OG", 1, "NE2", 2.3, 2.8, 3.3}, {1, "ND1", 2, "OD1", 2.3, 2.7, 3.1}},
                       {}};
    MotifResidue *m = nullptr;
    u16 n = 0;
    ASSERT_EQ(Parse(triad.Text(), &m, &n), 0);
    const std::vector<std::string> hits = Search(layer, triad.Text());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], "@3k6y;SER.A.343 ;HIS.A.235 ;ASP.A.264 ");
    const LayerRecord &L = PDB[layer];
    // groups holds one group for each motif residue, in the motif's order (serine, histidine,
    // aspartate) and not in that of the file. The values stay at kMotifNone, as the motif has no
    // hetero atom.
    std::vector<u16> groups, values(3, kMotifNone);
    for (int res : {343, 235, 264})
        for (u16 g = 0; g < L.nbGroups; ++g)
            if (ResNumValue(L.groups[g]->resNum) == res && L.groups[g]->kind != kKindHetero)
                groups.push_back(g);
    ASSERT_EQ(groups.size(), 3u);
    HighlightConstraints(layer, groups.data(), values.data(), m, n);
    EXPECT_EQ(CountSelected(layer), 3);
    ASSERT_EQ(L.nbUserLabels, 2);
    // The labels follow the order of the motif's distances: OG to NE2, then ND1 to OD1.
    EXPECT_STREQ(L.userLabels[0].text, "2.73A");
    EXPECT_STREQ(L.userLabels[1].text, "2.67A");
    std::free(m);
}

// ---------------------------------------------------------------- the writers

class MotifWriterTest : public MotifTest {
  protected:
    // A label between two atoms of the layer, as the distance tool makes it.
    static void Label(i16 layer, u16 ga, u16 sa, u16 gb, u16 sb) {
        // AddConstraint receives groups, slots and coordinates but no layer, so the two pick
        // records have to name it beforehand.
        gPickAtom[0].layer = gPickAtom[1].layer = layer;
        const f64 *a = PDB[layer].groups[ga]->coords()[sa];
        const f64 *b = PDB[layer].groups[gb]->coords()[sb];
        AddConstraint(a[0], a[1], a[2], b[0], b[1], b[2], ga, gb, sa, sb);
    }
    // Answers the first group with the number, in whichever chain it comes. For an entry with
    // several chains that is the earliest one in the file. When nothing is found the failure is
    // recorded and 0 returned, so the test runs on with the wrong group.
    static u16 GroupOf(i16 layer, int resNum) {
        const LayerRecord &L = PDB[layer];
        for (u16 g = 0; g < L.nbGroups; ++g)
            if (ResNumValue(L.groups[g]->resNum) == resNum && L.groups[g]->kind != kKindHetero)
                return g;
        ADD_FAILURE() << "no residue " << resNum;
        return 0;
    }
    static u16 SlotOf(i16 layer, u16 g, const char *name) {
        const LayerRecord &L = PDB[layer];
        for (u16 s = 0; s < L.groups[g]->atomCount; ++s)
            if (Trim(L.atoms[g][s].name) == name) return s;
        ADD_FAILURE() << "no atom " << name;
        return 0;
    }
    // The lines that begin with prefix; an empty prefix gives them all. "DIST" doesn't catch the
    // comment line about distances, which starts with a hash.
    static std::vector<std::string> Lines(const std::string &text, const char *prefix) {
        std::vector<std::string> out;
        std::istringstream s(text);
        for (std::string l; std::getline(s, l);)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

TEST_F(MotifWriterTest, ThreeCarbonAlphaLabelsMakeABlockThatReadsBack) {
    const i16 layer = Load("1ubi.pdb.gz");
    const LayerRecord &L = PDB[layer];
    SelectNone(layer, layer);
    for (u16 g : {10, 20, 35})
        L.groups[g]->flags |= kGroupSelected;
    // Slot 1 is the CA of an amino acid.
    Label(layer, 10, 1, 20, 1);
    Label(layer, 20, 1, 35, 1);
    Label(layer, 10, 1, 35, 1);
    const std::string path = (dir_ / "ca.txt").string();
    // The writers take their output path from this global, not as an argument.
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    ASSERT_EQ(GenerateConstraintFile(layer, 1.0f, 0), 0);
    const std::string text = Read(path);
    const std::vector<std::string> groups = Lines(text, "GROUP");
    ASSERT_EQ(groups.size(), 3u);
    char expected[120];
    std::snprintf(expected, sizeof expected, "GROUP     0 %c      *   ; '%s' 'A' '%s' 'c'",
                  L.groups[10]->kind, L.groups[10]->name, L.groups[10]->resNum);
    EXPECT_EQ(groups[0], expected);
    const std::vector<std::string> deltas = Lines(text, "DELTA");
    // Each residue is tied to the one before it by the exact difference of their group indices: 20
    // - 10 = 10 and 35 - 20 = 15, with equal minimum and maximum.
    EXPECT_EQ(deltas, (std::vector<std::string>{"DELTA     1     0    10    10",
                                                "DELTA     2     1    15    15"}));
    const std::vector<std::string> dists = Lines(text, "DIST");
    ASSERT_EQ(dists.size(), 3u);
    const f32 d = L.userLabels[0].distance;
    char line[120];
    // The sum and difference are rounded to single precision before printing, so that the last
    // decimal can't differ from the writer's.
    std::snprintf(line, sizeof line, "DIST     0  CA      1  CA  %5.2f %5.2f %5.2f",
                  static_cast<f64>(static_cast<f32>(d - 1.0f)), static_cast<f64>(d),
                  static_cast<f64>(static_cast<f32>(d + 1.0f)));
    EXPECT_EQ(dists[0], line);
    EXPECT_EQ(text.substr(text.size() - 6), "# END\n");

    // Read back: the bounds are the written ones, squared; the search finds the three groups.
    MotifResidue *m = nullptr;
    u16 n = 0;
    ASSERT_EQ(Parse(text, &m, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(m[1].separationRef, 0);
    EXPECT_EQ(m[1].separationMin, 10);
    ASSERT_EQ(m[0].pairCount, 2); // to residues 1 and 2
    // The eight words are DIST, the first residue and atom, the second residue and atom, then
    // minimum, optimal and maximum. Word 5 is thus the minimum.
    std::istringstream words(dists[0]);
    std::string w[8];
    for (std::string &x : w)
        words >> x;
    const f32 lo = std::stof(w[5]);
    EXPECT_FLOAT_EQ(m[0].pairs[0].distances[0].minSq, lo * lo);
    std::free(m);
    const std::vector<std::string> hits = Search(layer, text);
    ASSERT_FALSE(hits.empty());
    // A tolerance of 1.0 angstrom may let other triplets through as well, so the test asks only
    // that the original three groups be among the hits.
    EXPECT_NE(std::find(hits.begin(), hits.end(),
                        std::string("@1ubi;") + L.groups[10]->name + ".A." + L.groups[10]->resNum +
                            ";" + L.groups[20]->name + ".A." + L.groups[20]->resNum + ";" +
                            L.groups[35]->name + ".A." + L.groups[35]->resNum),
              hits.end());
}

TEST_F(MotifWriterTest, ANegativeToleranceIsAPercentage) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    Label(layer, 10, 1, 20, 1);
    // The writer uses the distance stored in the label and doesn't measure again, so a round value
    // can be set here: 10 % of 5.0 is 0.5 on either side.
    PDB[layer].userLabels[0].distance = 5.0f;
    const std::string path = (dir_ / "pct.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    ASSERT_EQ(GenerateConstraintFile(layer, -10.0f, 0), 0);
    EXPECT_EQ(Lines(Read(path), "DIST")[0], "DIST     0  CA      1  CA   4.50  5.00  5.50");
    EXPECT_EQ(CountSelected(layer), 2); // the labelled groups joined the selection
}

TEST_F(MotifWriterTest, RefusalsLeaveAnExistingFileWhole) {
    const i16 layer = Load("1ubi.pdb.gz");
    const std::string path = (dir_ / "kept.txt").string();
    std::ofstream(path) << "precious\n";
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    SelectNone(layer, layer);
    // Nothing is selected and no label exists yet, so the absence of constraints is the reason to
    // refuse.
    EXPECT_EQ(GenerateConstraintFile(layer, 1.0f, 0), 1); // no labels
    EXPECT_NE(headless::Messages().back().find("Prepare some distance constraints first"),
              std::string::npos);
    for (u16 g = 0; g < 33; ++g)
        PDB[layer].groups[g]->flags |= kGroupSelected;
    // The label gets this call past the first refusal, so it is the 33 selected groups, one above
    // the limit of 32, that stop it.
    Label(layer, 0, 1, 1, 1);
    EXPECT_EQ(GenerateConstraintFile(layer, 1.0f, 0), 1);
    EXPECT_NE(headless::Messages().back().find("The maximum number of residues in a motif is"),
              std::string::npos);
    SelectNone(layer, layer);
    // The folders on this path don't exist, so the file can't be opened. The label made above is
    // still there, which brings the call as far as writing.
    const std::string missing = (dir_ / "no" / "such" / "folder.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", missing.c_str());
    EXPECT_EQ(GenerateConstraintFile(layer, 1.0f, 0), 1);
    EXPECT_NE(headless::Messages().back().find("Can't write file:  " + missing), std::string::npos);
    EXPECT_EQ(Read(path), "precious\n");
}

TEST_F(MotifWriterTest, HeteroAtomsBecomeAtomLinesTiedToTheirGroup) {
    const i16 layer = Load("2hhb.pdb.gz");
    const LayerRecord &L = PDB[layer];
    u16 haem = kMotifNone;
    for (u16 g = 0; g < L.nbGroups && haem == kMotifNone; ++g)
        if (L.groups[g]->kind == kKindHetero && std::string(L.groups[g]->name) == "HEM") haem = g;
    ASSERT_NE(haem, kMotifNone);
    const u16 his = GroupOf(layer, 87); // the proximal histidine of chain A
    SelectNone(layer, layer);
    // "N A" has a blank inside its name.
    const u16 fe = SlotOf(layer, haem, "FE"), na = SlotOf(layer, haem, "N A"),
              nc = SlotOf(layer, haem, "CHC");
    Label(layer, his, SlotOf(layer, his, "NE2"), haem, fe);
    Label(layer, his, SlotOf(layer, his, "NE2"), haem, nc);
    Label(layer, his, 1, haem, na);
    const std::string path = (dir_ / "haem.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    ASSERT_EQ(GenerateConstraintFile(layer, 0.3f, 0), 0);
    const std::string text = Read(path);
    const std::vector<std::string> atoms = Lines(text, "ATMTP");
    ASSERT_EQ(atoms.size(), 3u); // in slot order: the marked atoms of the haem
    const std::vector<std::string> dists = Lines(text, "DIST");
    // Each label refers to its own atom's line (the haem group comes after the histidine).
    std::vector<std::pair<u16, std::string>> order = {{fe, "FE"}, {na, "NA"}, {nc, "NC"}};
    // The blank inside the name is written as an underscore, because the words of a DIST line are
    // separated by blanks.
    EXPECT_NE(dists[2].find(" N_A "), std::string::npos) << dists[2];
    // Sorting by slot gives the order in which the writer lists the atoms, whatever order the
    // labels were made in.
    std::sort(order.begin(), order.end());
    const auto lineOf = [&](const char *name) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].second == name) return 1 + static_cast<int>(i);
        return -1;
    };
    // In a line such as "DIST     0  CA      1  CA " column 20 holds the last digit of the second
    // residue, and stoi stops at the blank behind it. This works for indices below 10 only.
    EXPECT_EQ(std::stoi(dists[0].substr(20, 6)), lineOf("FE"));
    EXPECT_EQ(std::stoi(dists[1].substr(20, 6)), lineOf("NC"));
    EXPECT_EQ(std::stoi(dists[2].substr(20, 6)), lineOf("NA"));
    // The three atom lines stand for one group, so each later one is tied to the line before it
    // with a separation of exactly 0. Without that the atoms could be taken from different haems.
    EXPECT_EQ(Lines(text, "DELTA"), (std::vector<std::string>{"DELTA     2     1     0     0",
                                                              "DELTA     3     1     0     0"}));
    // The motif finds its own site again.
    const std::vector<std::string> hits = Search(layer, text);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].rfind("@2hhb;HIS.A.87  ;HEM.A.", 0), 0u) << hits[0];
}

TEST_F(MotifWriterTest, TheTriadOfTheProteaseFindsItselfAndNothingElsewhere) {
    const i16 protease = Load("motif/3k6y.pdb.gz");
    const u16 ser = GroupOf(protease, 343), his = GroupOf(protease, 235),
              asp = GroupOf(protease, 264);
    SelectNone(protease, protease);
    Label(protease, ser, SlotOf(protease, ser, "OG"), his, SlotOf(protease, his, "NE2"));
    Label(protease, his, SlotOf(protease, his, "ND1"), asp, SlotOf(protease, asp, "OD1"));
    Label(protease, ser, 1, asp, 1);
    const std::string path = (dir_ / "triad.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    ASSERT_EQ(GenerateConstraintFile(protease, 0.5f, 0), 0);
    std::string text = Read(path);
    for (const char *e :
         {"2hhb.pdb.gz", "1hel.pdb.gz", "1ubi.pdb.gz", "motif/1f94.pdb.gz", "motif/1tgr.pdb.gz",
          "motif/3ngg.pdb.gz", "motif/2erw.pdb.gz", "motif/1wkx.pdb.gz", "motif/1jy3.pdb.gz"})
        Load(e);
    i32 total = 0;
    EXPECT_EQ(Search(-1, text, &total),
              (std::vector<std::string>{"@3k6y;HIS.A.235 ;ASP.A.264 ;SER.A.343 "}));
    EXPECT_EQ(total, 1);
    // Without the sequence separations (a motif for other folds) it still finds only the
    // protease's triad in this set.
    text.erase(text.find("DELTA"), text.find("# END") - text.find("DELTA"));
    EXPECT_EQ(Search(-1, text, &total).size(), 1u);
}

TEST_F(MotifWriterTest, TripletFilesAreNamedAfterTheirGroups) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    for (u16 g : {4, 9, 10, 40})
        PDB[layer].groups[g]->flags |= kGroupSelected;
    const std::string base = (dir_ / "tri").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", base.c_str());
    GenerateConstraints(layer, 1.0f, 0);
    // Four groups taken three at a time give four files, each named by its group indices in
    // ascending order.
    for (const char *suffix : {".4.9.10", ".4.9.40", ".4.10.40", ".9.10.40"})
        EXPECT_TRUE(fs::exists(base + suffix)) << suffix;
    EXPECT_EQ(CountSelected(layer), 4); // the selection is kept
    EXPECT_EQ(PDB[layer].nbUserLabels, 0);
    // Group 9 of 1ubi is a glycine: no CB constraint reaches it.
    const std::string text = Read(base + ".4.9.10");
    ASSERT_EQ(PDB[layer].groups[9]->kind, 'G');
    // Groups 4 and 10 have a CB, and each is paired with the CA of the other two groups: 2 x 2 =
    // 4.
    EXPECT_EQ(Lines(text, "DIST").size(), 3u + 1u + 4u); // CA-CA 3, CB-CB 1, CA-CB 4
}

// The triplet files' names are the program's, made after the name the user gave: a link at
// one of them (to a file, or leading nowhere) is not written through, nor made, and stays a
// link; the refusal is said as a failed write naming the file, and the other files are
// written (over a file of the running user's too).
TEST_F(MotifWriterTest, TripletFilesAreWrittenOnlyOverRegularFilesOfTheRunningUser) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    for (u16 g : {4, 9, 10, 40})
        PDB[layer].groups[g]->flags |= kGroupSelected;
    const std::string base = (dir_ / "tri").string();
    std::ofstream(dir_ / "kept.txt") << "kept\n";
    fs::create_directory(dir_ / "closed");
    // One link leads to an existing file, whose content would show a write through it. The other
    // leads to a name that doesn't exist yet, where a write would create the file in the empty
    // folder.
    fs::create_symlink(dir_ / "kept.txt", base + ".4.9.40");
    fs::create_symlink(dir_ / "closed" / "made.txt", base + ".4.10.40");
    std::ofstream(base + ".9.10.40") << "old\n";
    std::snprintf(gPathAndFilename, kPathMax, "%s", base.c_str());
    // The record of failed writes outlasts a command, so it is cleared here to make the check
    // below speak for this one alone.
    ClearFailedWrites();
    GenerateConstraints(layer, 1.0f, 0);
    EXPECT_TRUE(AnyWriteFailed());
    ClearFailedWrites();
    // Messages are searched, not taken from the end, since two refusals are expected and other
    // files are written after the first.
    const std::vector<std::string> &said = headless::Messages();
    for (const char *link : {".4.9.40", ".4.10.40"}) {
        EXPECT_TRUE(fs::is_symlink(base + link)) << link;
        EXPECT_NE(std::find(said.begin(), said.end(),
                            "Can't write file:  " + base + link + " (it is a link)"),
                  said.end())
            << link;
    }
    EXPECT_EQ(Read((dir_ / "kept.txt").string()), "kept\n");
    EXPECT_TRUE(fs::is_empty(dir_ / "closed"));
    for (const char *written : {".4.9.10", ".9.10.40"})
        EXPECT_NE(Read(base + written).find("#SEARCH3D"), std::string::npos) << written;
}

// One file for every three selected residues: 51 residues would make 20,825 files, above the
// bound of 20,000, and are refused with a message before anything is written.
TEST_F(MotifWriterTest, TooManyTripletFilesAreRefusedBeforeAnyIsWritten) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    // 51 x 50 x 49 / 6 = 20825.
    for (u16 g = 0; g < 51; ++g)
        PDB[layer].groups[g]->flags |= kGroupSelected;
    const std::string base = (dir_ / "tri").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", base.c_str());
    GenerateConstraints(layer, 1.0f, 0);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("51 selected residues make 20825 files"),
              std::string::npos)
        << headless::Messages().back();
    // Any file whose name starts with the base would count as written, whatever its suffix.
    for (const auto &f : fs::directory_iterator(dir_))
        EXPECT_NE(f.path().filename().string().rfind("tri", 0), 0u) << f.path();
}

// The files are named base.I.J.K: when the longest of those names is too long for the path
// buffer, none is written (a shortened name, base.9.10.4 for base.9.10.40, would be another
// file) and the refusal is said.
TEST_F(MotifWriterTest, TripletNamesTooLongForThePathBufferWriteNoFile) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    for (u16 g : {4, 9, 10, 40})
        PDB[layer].groups[g]->flags |= kGroupSelected;
    // base.4.9.10 has 1,023 characters and fits; base.9.10.40 has 1,024.
    constexpr size_t kBase = kPathMax - 1 - 7;
    std::string folder = (dir_ / "long").string();
    // The length is spread over nested folders of 150 characters, because common file systems
    // allow at most 255 characters in one name. The loop leaves up to 200 for the file's own name.
    while (kBase - folder.size() - 1 > 200)
        folder += "/" + std::string(150, 'd');
    fs::create_directories(folder);
    const std::string base = folder + "/" + std::string(kBase - folder.size() - 1, 't');
    ASSERT_EQ((base + ".4.9.10").size(), kPathMax - 1);
    std::snprintf(gPathAndFilename, kPathMax, "%s", base.c_str());
    ClearFailedWrites();
    GenerateConstraints(layer, 1.0f, 0);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(), FileNameTooLongNote(base + ".9.10.40"));
    EXPECT_TRUE(AnyWriteFailed());
    EXPECT_TRUE(fs::is_empty(folder)) << fs::directory_iterator(folder)->path();
    ClearFailedWrites();
}

// Advances by itself at each reading, so the test doesn't depend on the speed of the machine. It
// is not set back between tests, which is fine as long as only differences of time are used.
i64 gFileClockMs = 0;
i64 FileClock() {
    return gFileClockMs += 100; // a tenth of a second a file
}

// Esc stops the files between two of them: every file written is whole.
TEST_F(MotifWriterTest, EscStopsTheTripletFilesBetweenTwo) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    for (u16 g = 0; g < 12; ++g) // 220 files
        PDB[layer].groups[g]->flags |= kGroupSelected;
    const std::string base = (dir_ / "tri").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", base.c_str());
    SetLongJobClock(&FileClock);
    // The key is waiting before the command starts, so it is found the first time the job looks at
    // the keyboard.
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    headless::AdvanceTicks(30);
    GenerateConstraints(layer, 1.0f, 0);
    // The clock is global and has to be taken away again, or later tests would run on it too.
    SetLongJobClock(nullptr);
    std::size_t files = 0;
    for (const auto &f : fs::directory_iterator(dir_)) {
        if (f.path().filename().string().rfind("tri.", 0) != 0) continue;
        ++files;
        const std::string text = Read(f.path().string());
        EXPECT_NE(text.find("#SEARCH3D"), std::string::npos) << f.path();
        // A constraint line as well as the title must be there: a file broken off after its first
        // line would pass the check above alone.
        EXPECT_EQ(Lines(text, "DIST").empty(), false) << f.path();
    }
    // The first update comes half a second in: five files, then the stop.
    EXPECT_GT(files, 0u);
    EXPECT_LT(files, 220u);
    EXPECT_EQ(ProgressBar.window, nullptr); // the job closed its window
}

TEST_F(MotifWriterTest, MotifSetsHoldTheCentralGroupAndNeverRepeatACombination) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    for (u16 g : {2, 4, 6, 12})
        PDB[layer].groups[g]->flags |= kGroupSelected;
    const std::string path = (dir_ / "set.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    // The arguments are the layer, the central group, the tolerance, the backbone switch and the
    // number of the first motif. The answer is the next free number, which a further call passes
    // on to continue the same file.
    u32 next = Generate3Constraints(layer, 4, 1.0f, 0, 1);
    EXPECT_EQ(next, 4u); // the three combinations that hold group 4
    SelectNone(layer, layer);
    for (u16 g : {2, 4, 6, 12})
        PDB[layer].groups[g]->flags |= kGroupSelected;
    // Three combinations hold group 6. {2, 4, 6} and {4, 6, 12} were written around group 4, so
    // they are passed over.
    next = Generate3Constraints(layer, 6, 1.0f, 0, next);
    EXPECT_EQ(next, 5u); // only {2, 6, 12} is new
    const std::string text = Read(path);
    EXPECT_EQ(Lines(text, "#SEARCH3D").size(), 4u);
    EXPECT_NE(text.find("#SEARCH3D M000004\n"), std::string::npos);
    // Every block reads back and finds its own residues.
    i32 total = 0;
    const std::vector<std::string> hits = Search(layer, text, &total);
    for (int m = 1; m <= 4; ++m) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "M%06d|@", m);
        EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const std::string &h) {
            return h.rfind(prefix, 0) == 0;
        })) << prefix;
    }
    // A central group outside the selection writes nothing.
    EXPECT_EQ(Generate3Constraints(layer, 30, 1.0f, 0, 7), 7u);
}

// A set command is refused, with the count, before anything is written when it would bring
// its file past 20,000 motifs; the count leaves out the combinations the run wrote already.
TEST_F(MotifWriterTest, MotifSetsPastTheirBoundAreRefusedWithTheCountBeforeWriting) {
    const i16 layer = Load("1ubi.pdb.gz");
    const std::string path = (dir_ / "set.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    SelectAll(layer, layer);
    u16 aminoAcids = 0;
    for (u16 g = 0; g < PDB[layer].nbGroups; ++g) {
        const u8 kind = PDB[layer].groups[g]->kind;
        // The comparison gives 0 or 1, so this counts the groups whose kind is a letter from A to
        // Y other than X.
        aminoAcids += kind >= 'A' && kind <= 'Y' && kind != 'X';
    }
    ASSERT_EQ(aminoAcids, 76);
    // 76 residues: C(75, 3) = 67,525 motifs of four residues around any one of them.
    EXPECT_EQ(Generate4Constraints(layer, 10, 1.0f, 0, 1), 1u);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              "Too many motifs: 76 selected residues make 67525 motifs of 4 residues around "
              "group 10 (at most 20000 in one file). Select fewer residues.");
    EXPECT_FALSE(fs::exists(path));

    // Four residues: three triplets around 4, of which one more around 6 (two hold 4 as
    // well), none more around 12. A run numbered on to the bound fits exactly.
    const auto select = [&] {
        SelectNone(layer, layer);
        for (u16 g : {2, 4, 6, 12})
            PDB[layer].groups[g]->flags |= kGroupSelected;
    };
    std::ofstream(path) << "#SEARCH3D M000001\n# END\n"; // the run's earlier blocks
    select();
    // Motif numbers stand for the file's count: starting at 19997 says that 19996 are there,
    // though the file made above holds one block.
    u32 next = Generate3Constraints(layer, 4, 1.0f, 0, 19997);
    EXPECT_EQ(next, 20000u);
    select();
    next = Generate3Constraints(layer, 6, 1.0f, 0, next);
    EXPECT_EQ(next, 20001u);
    const std::size_t said = headless::Messages().size();
    select();
    // All three combinations around group 12 are known by now. With nothing to add, the call is no
    // breach of the bound although the file is full, and it gives no message.
    EXPECT_EQ(Generate3Constraints(layer, 12, 1.0f, 0, next), next);
    EXPECT_EQ(headless::Messages().size(), said);
    // The block put there by hand, three around group 4 and one around group 6.
    EXPECT_EQ(Lines(Read(path), "#SEARCH3D").size(), 5u);
    // Three new triplets around group 4 would make 20,001.
    SelectNone(layer, layer);
    for (u16 g : {4, 20, 22, 24})
        PDB[layer].groups[g]->flags |= kGroupSelected;
    // A start at 19999 means 19998 motifs are there already; three more exceed 20000 by one, so
    // not even the two that would fit are written.
    EXPECT_EQ(Generate3Constraints(layer, 4, 1.0f, 0, 19999), 19999u);
    EXPECT_EQ(headless::Messages().back(),
              "Too many motifs: 4 selected residues make 3 more motifs of 3 residues around group "
              "4 for a file that holds 19998 (at most 20000 in one file). Select fewer residues.");
    EXPECT_EQ(Lines(Read(path), "#SEARCH3D").size(), 5u);
}

i64 gSetClockMs = 0;
int gSetClockReadings = 0;
i64 SetClock() {
    // The signal arrives at the tenth reading, in the middle of the command. Quit handlers have to
    // be installed by then, since the default action of SIGTERM ends the process.
    if (++gSetClockReadings == 10) std::raise(SIGTERM); // used by the quit case only
    return gSetClockMs += 100;
}

// Esc, a quit signal or a write that fails in the middle of a set command leaves its file as
// it was before the command (a first command's file not made, a later one's blocks cut back
// off), answers the number it was given, and forgets the command's combinations, so the same
// command afterwards writes them all.
TEST_F(MotifWriterTest, AMotifSetStoppedOrNotWrittenLeavesItsFileAsItWas) {
    const i16 layer = Load("1ubi.pdb.gz");
    const std::string path = (dir_ / "set.txt").string();
    const auto select = [&](u16 count) {
        SelectNone(layer, layer);
        for (u16 g = 0; g < count; ++g)
            PDB[layer].groups[g]->flags |= kGroupSelected;
    };
    // Counts the names in the folder that start with a dot, which would be working files left
    // behind by a command.
    const auto staging = [&] {
        std::size_t n = 0;
        for (const auto &e : fs::directory_iterator(dir_))
            n += e.path().filename().string()[0] == '.';
        return n;
    };
    InstallQuitSignalHandlers();
    enum Stop { kEsc, kQuit, kFullDisk };
    // 1 is a first command with no file yet. 7 is a later one: group 0 with two of the other four
    // makes 4 x 3 / 2 = 6 motifs, so the next number is 7.
    for (const u32 first : {1u, 7u}) {
        for (const Stop stop : {kEsc, kQuit, kFullDisk}) {
            SCOPED_TRACE(std::to_string(first) + " " + std::to_string(stop));
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
            // Six motifs around group 0 among five residues before (a later command appends
            // to them), or none.
            fs::remove(path);
            select(5);
            // Besides writing the earlier blocks, this call makes the generator remember their
            // combinations. They must still be known after the stop, when only the stopped
            // command's own are forgotten.
            u32 m = first == 1 ? 1 : Generate3Constraints(layer, 0, 1.0f, 0, 1);
            ASSERT_EQ(m, first);
            const bool existed = fs::exists(path);
            const std::string before = existed ? Read(path) : "";
            // 55 triplets around group 1 among twelve residues (three of them written before).
            select(12);
            u32 r = 0;
            gSetClockReadings = 0;
            SetLongJobClock(stop == kQuit ? &SetClock : &FileClock);
            if (stop == kEsc) headless::QueueKey(static_cast<char>(kEscapeCharCode));
            {
                // The limit leaves room for 2000 bytes beyond the present content, so the write
                // fails partway through the set. In the other cases it is far above anything
                // written. The braces end the limit before the checks and the repeated command.
                ScopedFileSizeLimit limit(stop == kFullDisk ? before.size() + 2000 : 1u << 30);
                ASSERT_TRUE(limit.Ok());
                r = Generate3Constraints(layer, 1, 1.0f, 0, m);
            }
            SetLongJobClock(nullptr);
            // The flag is read first and then cleared: left standing it would stop the repeated
            // command below too.
            const bool quit = QuitSignalPending();
            ClearQuitSignal();
            EXPECT_EQ(quit, stop == kQuit);
            EXPECT_EQ(r, m);
            EXPECT_EQ(fs::exists(path), existed);
            EXPECT_EQ(existed ? Read(path) : "", before);
            EXPECT_EQ(staging(), 0u);
            // Indexed by Stop, so the order must match the enum. A quit signal gives no message,
            // which the empty string stands for.
            const std::string said[] = {
                "The motif set was stopped: none of its motifs was written.", "",
                "Can't write file:  " + path};
            EXPECT_EQ(headless::Messages(), said[stop].empty()
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{said[stop]});
            EXPECT_EQ(ProgressBar.window, nullptr);
            // Nothing of the stopped command is remembered: it writes all its motifs now.
            select(12);
            // Group 1 with two of the other eleven makes 11 x 10 / 2 = 55. After the earlier
            // command the triplets of 0 and 1 with 2, 3 or 4 are already in the file, which leaves
            // 52.
            const u32 all = first == 1 ? 55 : 52;
            EXPECT_EQ(Generate3Constraints(layer, 1, 1.0f, 0, m), m + all);
            // m - 1 blocks were there before: 55 in all for a first command, 6 + 52 = 58 for a
            // later one.
            EXPECT_EQ(Lines(Read(path), "#SEARCH3D").size(), m - 1 + all);
        }
    }
    // Puts the default action back, so that a later SIGTERM ends the test program again.
    std::signal(SIGTERM, SIG_DFL);
}

TEST_F(MotifWriterTest, SixResidueSetsWithBackboneHave270Distances) {
    const i16 layer = Load("1ubi.pdb.gz");
    const LayerRecord &L = PDB[layer];
    std::vector<u16> chosen;
    // Glycine is left out because it has no CB, which would lower the counts below.
    for (u16 g = 0; g < L.nbGroups && chosen.size() < 6; ++g)
        if (L.groups[g]->kind != 'G' && L.groups[g]->kind != kKindHetero) chosen.push_back(g);
    SelectNone(layer, layer);
    for (u16 g : chosen)
        L.groups[g]->flags |= kGroupSelected;
    const std::string path = (dir_ / "six.txt").string();
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    // Six selected residues allow one set of six, so the next number is 2.
    EXPECT_EQ(Generate6Constraints(layer, chosen[0], 1.0f, 1, 1), 2u);
    EXPECT_EQ(Lines(Read(path), "DIST").size(), 270u);
    for (u16 g : chosen)
        L.groups[g]->flags |= kGroupSelected;
    // Number 1 starts the file anew: it holds 60 distances, not 330, and the combination is
    // written although the call above has just used it. Without the backbone each of the 15
    // residue pairs has four distances, between the CA and CB of one and those of the other.
    EXPECT_EQ(Generate6Constraints(layer, chosen[0], 1.0f, 0, 1), 2u);
    EXPECT_EQ(Lines(Read(path), "DIST").size(), 60u);
}

TEST_F(MotifWriterTest, TheModellingDumpListsEveryAtomPairOfSelectedGroups) {
    const i16 layer = Load("1ubi.pdb.gz");
    SelectNone(layer, layer);
    PDB[layer].groups[0]->flags |= kGroupSelected;
    PDB[layer].groups[1]->flags |= kGroupSelected;
    ::testing::internal::CaptureStdout();
    // The dump goes to standard output and not to a file, so the test captures it.
    DumpModelingConstraints(layer);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = Lines(out, "");
    // One line for each atom of the first group with each atom of the second. Pairs within a group
    // are not listed, or the count would be higher.
    EXPECT_EQ(lines.size(), static_cast<size_t>(PDB[layer].groups[0]->atomCount) *
                                PDB[layer].groups[1]->atomCount);
    EXPECT_EQ(lines[0].rfind("1     N   2     N   ", 0), 0u) << lines[0];
}

} // namespace
} // namespace ormex::testing
