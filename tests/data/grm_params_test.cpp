// Checks of the shipped force-field parameter files _stuff_/grmparam/*.prm: each file follows
// the layout the parameter loaders read (header, count, four skipped lines, one record per
// line with fixed columns), the unit conversions are right, and the non-bonded factors with
// the C12 selection matrix give back every pair C12 of the GROMOS96 43B1 source table (a copy
// of ffG43b1nb.itp in the test fixtures) to 1e-6 relative.
#include <gtest/gtest.h>

#include "data_checks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ormex::test;

std::string ParamPath(const std::string &name) {
    return std::string(ORMEX_BIN_DIR) + "/_stuff_/grmparam/" + name;
}

// A parameter file as the loaders see it: the records after the header, the count line and
// the four skipped lines. Fails the test when the frame is wrong.
struct ParamFile {
    std::vector<std::string> records;
    long count = -1;
};

ParamFile LoadFrame(const std::string &name, const std::string &header) {
    ParamFile pf;
    auto lines = ReadLines(ParamPath(name));
    EXPECT_GE(lines.size(), 6u) << name;
    if (lines.size() < 6) return pf;
    EXPECT_EQ(lines[0].compare(0, header.size(), header), 0) << name << ": " << lines[0];
    EXPECT_EQ(std::sscanf(lines[1].c_str(), "%ld", &pf.count), 1) << name;
    for (const auto &l : lines)
        EXPECT_LE(l.size(), 255u) << name;
    EXPECT_EQ(static_cast<long>(lines.size()) - 6, pf.count)
        << name << ": record lines differ from the count line";
    pf.records.assign(lines.begin() + 6, lines.end());
    return pf;
}

struct Bonded {
    std::vector<std::string> names;
    double k = 0, v = 0;
    short code = 0, mult = 0;
};

TEST(GrmParams, BondsFileParsesWithTheLoaderColumns) {
    auto pf = LoadFrame("bonds.prm", "#GROMOS96 Bond Parameters for Ormex 3.5");
    ASSERT_GT(pf.count, 0);
    std::set<short> codes;
    for (const auto &r : pf.records) {
        Bonded b;
        ASSERT_EQ(std::sscanf(From(r, 13).c_str(), "%lf %lf %hd", &b.k, &b.v, &b.code), 3) << r;
        EXPECT_NE(Cols(r, 1, 4), "    ") << r;
        EXPECT_GT(b.k, 1e5) << r;  // kJ mol-1 nm-4, quartic bonds
        EXPECT_GT(b.v, 0.09) << r; // nm
        EXPECT_LT(b.v, 0.30) << r;
        EXPECT_TRUE(codes.insert(b.code).second) << "duplicate code " << b.code;
    }
    // gb_1 (H-OA): 0.1000 nm, 1.57e7; gb_33 (S-S): 0.2040 nm, 5.03e6
    Bonded first;
    std::sscanf(From(pf.records[0], 13).c_str(), "%lf %lf %hd", &first.k, &first.v, &first.code);
    EXPECT_EQ(first.code, 1);
    EXPECT_DOUBLE_EQ(first.v, 0.1);
    EXPECT_DOUBLE_EQ(first.k, 1.57e7);
    EXPECT_EQ(codes.size(), static_cast<size_t>(pf.count));
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), pf.count);
}

TEST(GrmParams, AnglesFileParsesWithTheLoaderColumns) {
    auto pf = LoadFrame("angles.prm", "#GROMOS96 Angles Parameters for Ormex 3.5");
    ASSERT_GT(pf.count, 0);
    std::set<short> codes;
    for (const auto &r : pf.records) {
        Bonded b;
        ASSERT_EQ(std::sscanf(From(r, 19).c_str(), "%lf %lf %hd", &b.k, &b.v, &b.code), 3) << r;
        EXPECT_NE(Cols(r, 7, 10), "    ") << "centre type name missing: " << r;
        EXPECT_GT(b.k, 0.0) << r;
        EXPECT_GT(b.v, 80.0) << r;
        EXPECT_LE(b.v, 180.0) << r;
        EXPECT_TRUE(codes.insert(b.code).second) << "duplicate code " << b.code;
    }
    EXPECT_EQ(*codes.rbegin(), pf.count);
}

TEST(GrmParams, ImproperForceConstantsArePerDegreeSquared) {
    auto pf = LoadFrame("improper.prm", "#GROMOS96 Improper Parameters for Ormex 3.5");
    ASSERT_EQ(pf.count, 3);
    // GROMOS96 gives 167.42309, 334.84617 and 669.69235 kJ mol-1 rad-2
    const double perRad[3] = {167.42309, 334.84617, 669.69235};
    const double ideal[3] = {0.0, 35.26439, 0.0};
    for (int i = 0; i < 3; ++i) {
        Bonded b;
        const auto &r = pf.records[i];
        ASSERT_EQ(std::sscanf(From(r, 21).c_str(), "%lf %lf %hd", &b.k, &b.v, &b.code), 3) << r;
        EXPECT_EQ(b.code, i + 1);
        double expect = perRad[i] * (M_PI / 180.0) * (M_PI / 180.0);
        EXPECT_NEAR(b.k, expect, 1e-6 * expect) << r;
        EXPECT_NEAR(b.v, ideal[i], 1e-5) << r;
        EXPECT_EQ(r[19], ' ') << "column 20 separates the names from the numbers";
    }
}

TEST(GrmParams, TorsionPhasesAreCosinesAndColumn22IsBlank) {
    auto pf = LoadFrame("torsion.prm", "#GROMOS96 Torsion Parameters for Ormex 3.5");
    ASSERT_GT(pf.count, 0);
    std::set<short> codes;
    for (const auto &r : pf.records) {
        Bonded b;
        double phase = 0;
        ASSERT_GE(r.size(), 22u);
        EXPECT_EQ(r[21], ' ') << "the fourth type name must leave column 22 blank: " << r;
        ASSERT_EQ(
            std::sscanf(From(r, 22).c_str(), "%lf %lf %hd %hd", &b.k, &phase, &b.mult, &b.code), 4)
            << r;
        EXPECT_TRUE(phase == 1.0 || phase == -1.0) << r;
        EXPECT_GE(b.mult, 1) << r;
        EXPECT_LE(b.mult, 6) << r;
        EXPECT_GE(b.k, 0.0) << r;
        EXPECT_TRUE(codes.insert(b.code).second) << "duplicate code " << b.code;
    }
    EXPECT_EQ(*codes.rbegin(), pf.count);
}

// ---------------------------------------------------------------------------------------
// Non-bonded parameters

struct NonBonded {
    std::string name;
    double sc6 = 0, sc12[3] = {0, 0, 0};
    short code = 0;
};

std::vector<NonBonded> LoadNonBonded() {
    std::vector<NonBonded> out;
    auto pf = LoadFrame("nonbonds.prm", "#GROMOS96 NonBonded Parameters for Ormex 3.5");
    for (const auto &r : pf.records) {
        NonBonded nb;
        nb.name = Cols(r, 1, 4);
        while (!nb.name.empty() && nb.name.back() == ' ')
            nb.name.pop_back();
        EXPECT_EQ(std::sscanf(From(r, 11).c_str(), "%lf %lf %lf %lf %hd", &nb.sc6, &nb.sc12[0],
                              &nb.sc12[1], &nb.sc12[2], &nb.code),
                  5)
            << r;
        out.push_back(nb);
    }
    return out;
}

std::vector<short> LoadSelection(size_t n) {
    std::vector<short> sel;
    auto lines = ReadLines(ParamPath("nbondsel.prm"));
    EXPECT_GE(lines.size(), 6u);
    if (lines.size() < 6) return sel;
    const std::string header = "#GROMOS96 NonBonded Parameters Selection for Ormex 3.5";
    EXPECT_EQ(lines[0].compare(0, header.size(), header), 0);
    long count = -1;
    EXPECT_EQ(std::sscanf(lines[1].c_str(), "%ld", &count), 1);
    EXPECT_EQ(count, static_cast<long>(n)) << "count must equal the number of non-bonded types";
    EXPECT_EQ(lines.size() - 6, n * n);
    for (size_t k = 6; k < lines.size(); ++k) {
        short v = 0;
        EXPECT_EQ(std::sscanf(From(lines[k], 17).c_str(), "%hd", &v), 1) << lines[k];
        sel.push_back(v);
    }
    return sel;
}

// Per-type C6/C12 and the pair table of the GROMACS form of the force field.
struct SourceTable {
    std::vector<std::string> order;                        // [ atomtypes ] order
    std::map<std::string, std::pair<double, double>> self; // name -> (c6, c12)
    std::map<std::pair<std::string, std::string>, std::pair<double, double>> pairs;
};

SourceTable LoadSource() {
    SourceTable t;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/gromos/ffG43b1nb.itp");
    std::string line, section;
    while (std::getline(in, line)) {
        auto semi = line.find(';');
        if (semi != std::string::npos) line.erase(semi);
        std::istringstream ss(line);
        std::vector<std::string> f;
        for (std::string w; ss >> w;)
            f.push_back(w);
        if (f.empty()) continue;
        if (f[0] == "[") {
            section = f.size() > 1 ? f[1] : "";
            continue;
        }
        if (section == "atomtypes" && f.size() >= 7) {
            t.order.push_back(f[0]);
            t.self[f[0]] = {std::stod(f[5]), std::stod(f[6])};
        } else if (section == "nonbond_params" && f.size() >= 5) {
            t.pairs[{f[0], f[1]}] = {std::stod(f[3]), std::stod(f[4])};
        }
    }
    return t;
}

// C12 of a pair of types (0-based rows) as the energy evaluation forms it: the selection
// entry (i, j) picks atom i's factor (2 or 3, anything else 1), entry (j, i) picks atom j's.
double PairC12(const std::vector<NonBonded> &nb, const std::vector<short> &sel, size_t i,
               size_t j) {
    size_t n = nb.size();
    short ki = sel[i * n + j], kj = sel[j * n + i];
    double si = nb[i].sc12[(ki == 2 || ki == 3) ? ki - 1 : 0];
    double sj = nb[j].sc12[(kj == 2 || kj == 3) ? kj - 1 : 0];
    return si * sj;
}

bool Close(double a, double b, double rel) {
    if (a == b) return true;
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b));
}

// Row index of a source type name in nonbonds.prm (names are cut to four characters there).
std::map<std::string, size_t> RowsOfSourceTypes(const SourceTable &src,
                                                const std::vector<NonBonded> &nb) {
    std::map<std::string, size_t> rows;
    for (const auto &name : src.order) {
        std::string cut = name.substr(0, 4);
        for (size_t k = 0; k < nb.size(); ++k)
            if (nb[k].name == cut) rows[name] = k;
    }
    return rows;
}

TEST(GrmParams, NonBondedRowsAreInCodeOrderWithTheGromosCodes) {
    auto nb = LoadNonBonded();
    ASSERT_EQ(nb.size(), 44u);
    std::set<std::string> names;
    for (size_t k = 0; k < nb.size(); ++k) {
        EXPECT_EQ(nb[k].code, static_cast<short>(k + 1)) << "row " << k << " " << nb[k].name;
        EXPECT_TRUE(names.insert(nb[k].name).second) << "duplicate name " << nb[k].name;
        EXPECT_GE(nb[k].sc6, 0.0);
        for (double s : nb[k].sc12)
            EXPECT_GE(s, 0.0);
    }
    // The codes the force-field assembly writes for terminal atoms and the third-neighbour
    // special types of the energy evaluation.
    EXPECT_EQ(nb[1].name, "OM");   // 2: carboxyl O, OXT
    EXPECT_EQ(nb[6].name, "NL");   // 7: N-terminal N
    EXPECT_EQ(nb[10].name, "C");   // 11: carbonyl C
    EXPECT_EQ(nb[11].name, "CH1"); // 12
    EXPECT_EQ(nb[12].name, "CH2"); // 13
    EXPECT_EQ(nb[13].name, "CH3"); // 14
    EXPECT_EQ(nb[15].name, "CR1"); // 16
    EXPECT_EQ(nb[17].name, "H");   // 18: polar hydrogens
    EXPECT_EQ(nb[19].name, "S");   // 20
}

TEST(GrmParams, SelectionMatrixHoldsKindsOneToThree) {
    auto nb = LoadNonBonded();
    auto sel = LoadSelection(nb.size());
    ASSERT_EQ(sel.size(), nb.size() * nb.size());
    for (short v : sel) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 3);
    }
}

TEST(GrmParams, FactorisationReproducesEveryPairC12OfTheSource) {
    auto nb = LoadNonBonded();
    auto sel = LoadSelection(nb.size());
    ASSERT_EQ(sel.size(), nb.size() * nb.size());
    auto src = LoadSource();
    ASSERT_FALSE(src.pairs.empty()) << "fixture gromos/ffG43b1nb.itp not read";
    auto rows = RowsOfSourceTypes(src, nb);
    // Every type that has pair parameters in the source has its row.
    std::set<std::string> paired;
    for (const auto &p : src.pairs) {
        paired.insert(p.first.first);
        paired.insert(p.first.second);
    }
    EXPECT_EQ(paired.size(), nb.size());
    for (const auto &name : paired)
        ASSERT_TRUE(rows.count(name)) << name;

    int checked = 0;
    for (const auto &[key, val] : src.pairs) {
        size_t i = rows[key.first], j = rows[key.second];
        double want = val.second;
        EXPECT_TRUE(Close(PairC12(nb, sel, i, j), want, 1e-6))
            << key.first << "-" << key.second << ": " << PairC12(nb, sel, i, j) << " vs " << want;
        EXPECT_TRUE(Close(PairC12(nb, sel, j, i), want, 1e-6))
            << key.second << "-" << key.first << " (reversed)";
        ++checked;
    }
    for (const auto &name : paired) {
        size_t i = rows[name];
        EXPECT_TRUE(Close(PairC12(nb, sel, i, i), src.self[name].second, 1e-6)) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 44 * 43 / 2 + 44);
}

TEST(GrmParams, C6FollowsTheGeometricRuleOfTheSource) {
    auto nb = LoadNonBonded();
    auto src = LoadSource();
    auto rows = RowsOfSourceTypes(src, nb);
    // Six solvent-solvent pairs of the source carry their own C6; the program's C6 is always
    // the product of the two square roots, which is within 16 % there.
    const std::set<std::pair<std::string, std::string>> ownC6 = {
        {"CDMSO", "SDMSO"}, {"CLCHL", "CCHL"},  {"HCHL", "CCHL"},
        {"HCHL", "CLCHL"},  {"ODMSO", "CDMSO"}, {"ODMSO", "SDMSO"}};
    for (const auto &[key, val] : src.pairs) {
        double got = nb[rows[key.first]].sc6 * nb[rows[key.second]].sc6;
        double rel = ownC6.count(key) ? 0.16 : 1e-6;
        EXPECT_TRUE(Close(got, val.first, rel) || std::fabs(got - val.first) < 1e-12)
            << key.first << "-" << key.second;
    }
    for (const auto &[name, v] : src.self) {
        if (rows.count(name)) {
            EXPECT_TRUE(Close(nb[rows[name]].sc6 * nb[rows[name]].sc6, v.first, 1e-6)) << name;
        }
    }
}

TEST(GrmParams, RoundTripCheckCatchesAWrongSelection) {
    // The round trip is only worth something if a wrong choice of kind shows up: flip the
    // selection of O with OA (O must use its larger kind-2 factor there) and the pair fails.
    auto nb = LoadNonBonded();
    auto sel = LoadSelection(nb.size());
    ASSERT_EQ(sel.size(), nb.size() * nb.size());
    size_t o = 0, oa = 2, n = nb.size();
    const double want = 1.380375e-06; // O-OA in ffG43b1nb.itp
    EXPECT_TRUE(Close(PairC12(nb, sel, o, oa), want, 1e-6));
    sel[o * n + oa] = 1;
    EXPECT_FALSE(Close(PairC12(nb, sel, o, oa), want, 1e-6));
}

// ---------------------------------------------------------------------------------------
// Regeneration: with the raw data at hand, the generator run again gives the committed bytes.

TEST(GrmParams, GeneratorReproducesTheCommittedFiles) {
    if (!HavePython() || !HaveShared("gromos96/43b1/ffG43b1bon.itp"))
        GTEST_SKIP() << "needs python3 and the shared GROMOS96 data";
    std::string shared = ORMEX_SHARED_DATA;
    EXPECT_EQ(RegenerateAndCompare("gen_grmparam.py", "'" + shared + "/gromos96/43b1'",
                                   "data/_stuff_/grmparam", 6),
              "");
}

} // namespace
