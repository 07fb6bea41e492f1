// Loading a document with the loading policy, without the frame: the layers and notes the
// load reports, the policy steps applied to each new layer, the load log, and the loads
// that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "align/match.h"
#include "align/secondary_structure.h"
#include "core/folders.h"
#include "core/reset.h"
#include "energy/energy_block.h"
#include "energy/pairpot.h"
#include "installed_folders.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "render/load_document.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fixture(const char *name) {
    return std::string(ORMEX_FIXTURES) + "/pdb/" + name;
}

// The atom lines of the hand-made structure (its header, TER, CONECT and END dropped).
std::string MiniAtoms() {
    std::ifstream in(Fixture("mini.pdb"));
    std::string atoms, line;
    while (std::getline(in, line))
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) atoms += line + "\n";
    return atoms;
}

class LoadDocumentTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() /
               ("ormex_load_document_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        StartStateTest::TearDown();
        ResetFolders();
        fs::remove_all(dir_);
    }
    std::string Write(const std::string &name, const std::string &text) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // A file of two models of the hand-made structure.
    std::string TwoModels() {
        const std::string atoms = MiniAtoms();
        return Write("two.pdb", "MODEL        1\n" + atoms + "ENDMDL\nMODEL        2\n" + atoms +
                                    "ENDMDL\nEND\n");
    }
    static std::vector<i16> Layers(std::initializer_list<i16> l) { return l; }
    fs::path dir_;
};

TEST_F(LoadDocumentTest, AFixtureBecomesALayerWithItsLogAndNoWindow) {
    const std::string path = Fixture("1ubi.pdb.gz");
    const LoadResult r = LoadDocument(path, LoadOptions{});
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.failed);
    EXPECT_FALSE(r.tableFull);
    EXPECT_FALSE(r.stopped);
    EXPECT_FALSE(r.ownFile);
    EXPECT_EQ(r.layers, Layers({0}));
    EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(r.path, fs::absolute(path).lexically_normal().string());
    EXPECT_EQ(r.name, "1ubi");
    EXPECT_STREQ(PDB[0].name, "1ubi");
    EXPECT_EQ(std::string(PDB[0].path), r.path) << "the layer keeps the file the user chose";
    int residues = 0;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        if (IsAminoAcidKind(PDB[0].groups[g]->kind) && std::string(PDB[0].groups[g]->name) != "OXT")
            ++residues;
    EXPECT_EQ(residues, 76) << "the file's 76 CA atoms";
    EXPECT_EQ(PDB[0].layerGroup, 1);

    ASSERT_EQ(r.logPath, (dir_ / "inputlog1.txt").string());
    const std::string log = ReadWhole(r.logPath);
    EXPECT_EQ(log.rfind("By default this log will appear each time a molecule\n", 0), 0u);
    EXPECT_NE(log.find("/LOAD PDB log file for " + r.path + "\n"), std::string::npos);
    const size_t loading = log.find("/loading layer 0\n");
    const size_t done = log.find("/done loading layer 0:1ubi\n");
    ASSERT_NE(loading, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(loading, done);
}

// The secondary structure step of the policy gives the layer what DetectSS gives a layer
// read alone; without it the layer keeps what the reader set.
TEST_F(LoadDocumentTest, SecondaryStructureIsAssignedWhenTheSettingAsks) {
    const std::string path = Fixture("1ubi.pdb.gz");
    for (const u8 assign : {u8{1}, u8{0}}) {
        SCOPED_TRACE(assign ? "assigned" : "not assigned");
        ResetAllGlobals();
        gLoadProtPrefs.assignSS = assign;
        ASSERT_EQ(LoadDocument(path, LoadOptions{}).layers, Layers({0}));
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        if (assign) DetectSS(1);
        ASSERT_EQ(PDB[0].nbGroups, PDB[1].nbGroups);
        int helixOrStrand = 0;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
            const u32 ss = PDB[0].groups[g]->flags & kGroupSSMask;
            EXPECT_EQ(ss, PDB[1].groups[g]->flags & kGroupSSMask) << "group " << g;
            if (ss) ++helixOrStrand;
        }
        if (assign) {
            EXPECT_GT(helixOrStrand, 20) << "ubiquitin has a helix and a sheet";
        }
    }
}

// "Threading energy" ticked gives each new layer the per-residue pair-potential energy that
// Tools > Compute Energy (Threading) gives the same structure read alone; unticked, the layer
// carries none.
TEST_F(LoadDocumentTest, ThreadingEnergyIsComputedWhenTheSettingAsks) {
    const std::string path = Fixture("1ubi.pdb.gz");
    for (const u8 threading : {u8{1}, u8{0}}) {
        SCOPED_TRACE(threading ? "threading energy ticked" : "not ticked");
        ResetAllGlobals();
        UseInstalledDataFolders(); // the pair potential, _stuff_/default.PP
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gLoadProtPrefs.colouring = 0; // colouring by energy would compute it too
        gLoadProtPrefs.threadingEnergy = threading;
        ASSERT_EQ(LoadDocument(path, LoadOptions{}).layers, Layers({0}));
        const EnergyPair *loaded = EnergyKindOf(0, kEnergyPairPotential);
        if (!threading) {
            EXPECT_EQ(loaded, nullptr);
            continue;
        }
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        ASSERT_EQ(EvaluateEmpiricalEnergy(1, 1, 0), 0u);
        const EnergyPair *alone = EnergyKindOf(1, kEnergyPairPotential);
        ASSERT_NE(alone, nullptr);
        ASSERT_EQ(PDB[0].nbGroups, PDB[1].nbGroups);
        int nonZero = 0;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
            EXPECT_EQ(loaded[g].raw, alone[g].raw) << "group " << g;
            EXPECT_EQ(loaded[g].smoothed, alone[g].smoothed) << "group " << g;
            if (loaded[g].raw != 0) ++nonZero;
        }
        EXPECT_GT(nonZero, 70) << "every residue of ubiquitin faces others";
        EXPECT_EQ(PDB[0].energy->total[kEnergyPairPotential],
                  PDB[1].energy->total[kEnergyPairPotential]);
    }
}

// Without a readable pair potential the load says so once for the file, not once per model,
// and loads every model without energies.
TEST_F(LoadDocumentTest, AMissingPairPotentialIsToldOncePerLoad) {
    const fs::path stuff = dir_ / "empty_stuff";
    fs::create_directories(stuff);
    UseStuffFolders(stuff.c_str());
    SetFolderPath(kFolderTemp, dir_.c_str());
    gTempParID = kFolderTemp;
    gLoadProtPrefs.colouring = 0;
    gLoadProtPrefs.threadingEnergy = 1;
    const std::string two = TwoModels();
    const size_t shown = headless::Messages().size();
    const LoadResult r = LoadDocument(two, LoadOptions{});
    ASSERT_EQ(r.layers, Layers({0, 1}));
    int told = 0;
    for (size_t k = shown; k < headless::Messages().size(); ++k)
        if (headless::Messages()[k].rfind("Can't open file ", 0) == 0) ++told;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(EnergyKindOf(0, kEnergyPairPotential), nullptr);
    EXPECT_EQ(EnergyKindOf(1, kEnergyPairPotential), nullptr);
}

TEST_F(LoadDocumentTest, TheLoadingPreferencesSetTheDisplayFlags) {
    struct Case {
        u8 hydrogens, waters;
        u16 display;
        u32 set, cleared;
    };
    const Case cases[] = {
        {1, 1, 0, kLayerShowHydrogens | kLayerWaters | kLayerCATrace, 0},
        {0, 0, 2, 0, kLayerShowHydrogens | kLayerWaters | kLayerCATrace},
        {1, 0, 3, kLayerShowHydrogens, kLayerWaters | kLayerCATrace},
    };
    const std::string path = Fixture("mini.pdb");
    for (const Case &c : cases) {
        SCOPED_TRACE("display " + std::to_string(c.display));
        ResetAllGlobals();
        gLoadProtPrefs.showHydrogens = c.hydrogens;
        gLoadProtPrefs.showWaters = c.waters;
        gLoadProtPrefs.display = c.display;
        ASSERT_EQ(LoadDocument(path, LoadOptions{}).layers, Layers({0}));
        EXPECT_EQ(PDB[0].flags & c.set, c.set);
        EXPECT_EQ(PDB[0].flags & c.cleared, 0u);
    }
}

// A file this program wrote keeps its own display when the setting says so: no flag of the
// loading preferences and no new layer group.
TEST_F(LoadDocumentTest, AFileOfThisProgramKeepsItsOwnDisplay) {
    ASSERT_EQ(LoadDocument(Fixture("mini.pdb"), LoadOptions{}).layers, Layers({0}));
    PDB[0].flags |= kLayerWaters;
    PDB[0].flags &= ~static_cast<u32>(kLayerCATrace);
    const std::string saved = (dir_ / "saved.pdb").string();
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0u);
    gLoadProtPrefs.keepOwnAttributes = 1;
    gLoadProtPrefs.showWaters = 0;
    gLoadProtPrefs.display = 0;
    const LoadResult r = LoadDocument(saved, LoadOptions{});
    ASSERT_EQ(r.layers, Layers({1}));
    EXPECT_TRUE(r.ownFile);
    EXPECT_NE(PDB[1].flags & kLayerWaters, 0u);
    EXPECT_EQ(PDB[1].flags & kLayerCATrace, 0u);
    EXPECT_EQ(PDB[1].layerGroup, 1) << "no new group for a file that keeps its attributes";
}

TEST_F(LoadDocumentTest, TheLayersOfOneLoadShareANewGroupAndEarlierLayersStay) {
    ASSERT_EQ(LoadDocument(Fixture("mini.pdb"), LoadOptions{}).layers, Layers({0}));
    ASSERT_EQ(LoadDocument(Fixture("mini.pdb"), LoadOptions{}).layers, Layers({1}));
    const u32 flags0 = PDB[0].flags;
    const f64 x0 = PDB[0].groups[0]->coords()[1][0];
    const LoadResult r = LoadDocument(TwoModels(), LoadOptions{});
    EXPECT_EQ(r.layers, Layers({2, 3}));
    EXPECT_EQ(nbLayer, 3);
    EXPECT_EQ(r.name, "two");
    const u16 groups[] = {1, 2, 3, 3};
    for (i16 l = 0; l <= 3; ++l)
        EXPECT_EQ(PDB[l].layerGroup, groups[l]) << "layer " << l;
    EXPECT_EQ(PDB[0].flags, flags0);
    EXPECT_EQ(PDB[0].groups[0]->coords()[1][0], x0);
    const std::string log = ReadWhole(r.logPath);
    EXPECT_NE(log.find("/done loading layer 2:two\n"), std::string::npos);
    EXPECT_NE(log.find("/done loading layer 3:two\n"), std::string::npos);
}

// Without finishing, the first model is read and given its policy, and the load stops
// there: the caller completes it (the raw-sequence flag stays for it).
TEST_F(LoadDocumentTest, AnUnfinishedLoadStopsAfterTheFirstModel) {
    ASSERT_EQ(LoadDocument(Fixture("mini.pdb"), LoadOptions{}).layers, Layers({0}));
    gLoadProtPrefs.showWaters = 1;
    LoadOptions options;
    options.finish = false;
    const LoadResult r = LoadDocument(TwoModels(), options);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.layers, Layers({1}));
    EXPECT_EQ(nbLayer, 1);
    EXPECT_NE(PDB[1].flags & kLayerWaters, 0u) << "the policy ran on the model read";
    EXPECT_EQ(PDB[1].layerGroup, 1) << "the group is the caller's to give";
}

TEST_F(LoadDocumentTest, LoadsThatReadNothingSayWhyAndLeaveTheLayersAlone) {
    const std::string bad = Write("bad.pdb.gz", std::string("\x1f\x8b\x08\x00 not really", 15));
    const std::string empty = Write("empty.pdb", "REMARK nothing here\nEND\n");
    struct Case {
        std::string path;
        bool opened;
        std::string message; // the start of the one note of the load ("" none)
    };
    const Case cases[] = {
        {(dir_ / "missing.pdb").string(), false,
         "file not found: " + (dir_ / "missing.pdb").string()},
        {dir_.string(), false, dir_.string() + " is not a regular file"},
        {bad, false, bad},
        {empty, true, ""},
    };
    ASSERT_EQ(LoadDocument(Fixture("mini.pdb"), LoadOptions{}).layers, Layers({0}));
    const u16 groups = PDB[0].nbGroups;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        // The empty file asks whether to show it as text: no.
        if (c.opened) headless::AnswerAlert(2);
        LoadOptions options;
        options.rawSequence = c.opened ? 0 : 1;
        const LoadResult r = LoadDocument(c.path, options);
        EXPECT_EQ(r.opened, c.opened);
        EXPECT_EQ(r.failed, c.opened) << "an opened file whose layer could not be read";
        EXPECT_TRUE(r.layers.empty());
        EXPECT_EQ(nbLayer, 0);
        EXPECT_EQ(PDB[0].nbGroups, groups);
        EXPECT_EQ(gLoadRawSeqFlag, 0) << "the next load reads a structure again";
        EXPECT_EQ(r.logPath.empty(), !c.opened);
        if (c.message.empty()) {
            EXPECT_TRUE(r.messages.empty());
        } else {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_EQ(r.messages[0].rfind(c.message, 0), 0u) << r.messages[0];
            ASSERT_FALSE(headless::Messages().empty());
            EXPECT_NE(headless::Messages().back().find(r.messages[0].substr(0, 200)),
                      std::string::npos)
                << "the note was shown";
        }
    }
}

// A second structure is aligned onto the reference layer when the setting asks; the note
// of a structural alignment that cannot be made comes back with the load.
TEST_F(LoadDocumentTest, ALaterLayerIsAlignedOntoTheReferenceAndItsNoteReturned) {
    ASSERT_EQ(LoadDocument(Fixture("1ubi.pdb.gz"), LoadOptions{}).layers, Layers({0}));
    gLoadProtPrefs.alignToReference = 1;
    gLoadProtPrefs.structuralAlignment = 1;
    // A ligand alone: no residue to pair with the reference's.
    std::string lines;
    std::istringstream atoms(MiniAtoms());
    for (std::string line; std::getline(atoms, line);)
        if (line.find(" LIG ") != std::string::npos) lines += line + "\n";
    const LoadResult r = LoadDocument(Write("ligand.pdb", lines + "END\n"), LoadOptions{});
    ASSERT_EQ(r.layers, Layers({1}));
    EXPECT_EQ(gRMSlayer1, 0);
    EXPECT_EQ(gRMSlayer2, 1);
    EXPECT_EQ(r.messages, std::vector<std::string>{"These structures seem to be too badly "
                                                   "superimposed to compute a strucural "
                                                   "alignment"});
}

TEST_F(LoadDocumentTest, AFullLayerTableStopsTheLoadWithANote) {
    for (i16 l = 0; l <= 125; ++l)
        ResetLayerInfos(l);
    nbLayer = 125;
    ASSERT_EQ(LoadDocument(Fixture("mini.pdb"), LoadOptions{}).layers, Layers({126}));
    const LoadResult r = LoadDocument(TwoModels(), LoadOptions{});
    EXPECT_TRUE(r.tableFull);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.layers, Layers({127}));
    EXPECT_EQ(nbLayer, 127);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Cannot load another layer: 128 layers are "
                                                   "loaded already. 1 model(s) of two were "
                                                   "loaded."});
}

// The load log gives, before each layer's closing line, what the layer holds and what the
// loading preferences and the reader left out of it or out of sight, with counts. The
// counts were taken from the entries themselves: HETATM HOH records (81 in 1ubi, one atom
// each); in 1ejg the atom lines with an alternate location other than the first one met
// ('A': 194 lines), the hydrogen lines kept (element H: 310) and the heavy-atom lines kept
// (327, crambin's 46 residues and one hetero group); 1ubi's 602 atoms are gemmi's heavy-atom
// count of its macromolecule, its 77 groups its 76 residues and the C-terminal oxygen's
// pseudo-group; the acetyl-capped peptide cut from 1pyo chain E is gemmi's 5 residues and
// 34 atoms, its cap's 3 atoms kept (nothing left out).
TEST_F(LoadDocumentTest, TheLoadLogSaysWhatTheLayerHoldsAndWhatWasLeftOut) {
    struct Case {
        const char *file;
        u8 skipWaters, showHydrogens, showWaters;
        std::vector<std::string> lines; // the account, in order
    };
    const Case cases[] = {
        {"1ubi.pdb.gz",
         1,
         1,
         1,
         {"Layer 0 holds 77 groups, 602 atoms and 0 hydrogens.",
          "Left out: 81 waters, as the loading preference \"Skip waters\" asks (Prefs > Loading "
          "Protein...)."}},
        {"1ubi.pdb.gz",
         0,
         1,
         0,
         {"Layer 0 holds 158 groups, 683 atoms and 0 hydrogens.",
          "Not shown: 81 waters, as the loading preference \"Show waters\" asks."}},
        {"1ejg.pdb.gz",
         1,
         0,
         1,
         {"Layer 0 holds 47 groups, 327 atoms and 310 hydrogens.",
          "Left out: 194 atoms of alternate conformers (alternate locations other than 'A', the "
          "first one met in the file).",
          "Not shown: 310 hydrogens, as the loading preference \"Show hydrogens\" asks (Display > "
          "Show Hydrogens shows them)."}},
        {"cases/acetyl_cap.pdb", 1, 1, 1, {"Layer 0 holds 5 groups, 34 atoms and 0 hydrogens."}},
        // The factory preferences show the hydrogens: only what was left out is said.
        {"1ejg.pdb.gz",
         1,
         1,
         1,
         {"Layer 0 holds 47 groups, 327 atoms and 310 hydrogens.",
          "Left out: 194 atoms of alternate conformers (alternate locations other than 'A', the "
          "first one met in the file)."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " skip " + std::to_string(c.skipWaters));
        ResetToStartState();
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gLoadProtPrefs.skipWaters = c.skipWaters;
        gLoadProtPrefs.showHydrogens = c.showHydrogens;
        gLoadProtPrefs.showWaters = c.showWaters;
        const LoadResult r = LoadDocument(Fixture(c.file), LoadOptions{});
        ASSERT_EQ(r.layers, Layers({0}));
        const std::string log = ReadWhole(r.logPath);
        const size_t from = log.find("/loading layer 0\n");
        const size_t to = log.find("/done loading layer 0:");
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        std::vector<std::string> account;
        std::istringstream in(log.substr(from, to - from));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Layer ", 0) == 0 || line.rfind("Left out: ", 0) == 0 ||
                line.rfind("Not shown: ", 0) == 0)
                account.push_back(line);
        EXPECT_EQ(account, c.lines);
    }
}

} // namespace
} // namespace ormex
