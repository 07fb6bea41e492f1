// The modelling menu's local items: when each can be chosen (and its check mark), what each
// does to the layers and that undo gives the layers back; "Build Preliminary Model for Raw
// Sequence..." is never enabled and "Save Optimize Model Job..." only says it is in
// development.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "align/align_fixture.h"
#include "align/align_select.h"
#include "align/columns.h"
#include "align/msf.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "core/folders.h"
#include "core/undo.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/structure_edit.h"
#include "net/model_menus.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using align_test::ChainLayer;
using align_test::ColumnsOf;

constexpr i16 kIgnore = 7, kUse = 8, kStar = 9, kSetRef = 11, kRawToStruct = 12, kCurrentToRaw = 13,
              kLock = 15, kUnlock = 16, kSuggest = 17, kMultimer = 19, kRawModel = 20,
              kSelectedModels = 21, kOptimizeJob = 22;

std::string Fixture(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/" + name;
}

bool Shown(const std::string &part) {
    for (const std::string &m : headless::Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

i32 Load(const std::string &path) {
    gNbNMR2Load = 1;
    return LoadPdbLayers(path.c_str(), nullptr, 0);
}

i32 LoadRaw(const std::string &path) {
    gLoadRawSeqFlag = 1;
    const i32 n = Load(path);
    gLoadRawSeqFlag = 0;
    return n;
}

// Each group's flag bits of the mask, as a string of '+' and '.'.
std::string Flags(i16 layer, u32 mask) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        s += (PDB[layer].groups[g]->flags & mask) ? '+' : '.';
    return s;
}

// Every atom slot's coordinates of a layer, in order.
std::vector<f64> Coordinates(i16 layer) {
    std::vector<f64> xyz;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        xyz.insert(xyz.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    return xyz;
}

class ModelMenus : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        dir_ = fs::temp_directory_path() / ("ormex_kmenu_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        ClearMenuCommands();
        RegisterModelBuilderMenus();
        BuildMenuBar();
    }
    void TearDown() override {
        CloseAlignment();
        ClearMenuCommands();
        ResetFolders();
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    // The alignment window stands open as far as the menu rules can tell.
    void OpenAlignment() {
        if (AlignWind.window) return;
        WindowSpec spec;
        spec.title = "Alignment";
        spec.bounds = Rect{100, 100, 300, 600};
        spec.visible = false;
        AlignWind.window = NewWindow(spec);
    }
    void CloseAlignment() {
        if (AlignWind.window) DisposeWindow(AlignWind.window);
        AlignWind.window = nullptr;
    }
    static bool Enabled(i16 item) {
        UpdateMenus();
        return IsMenuItemEnabled(GetMenuHandle(kMenuKeldaModel), item);
    }
    static void Choose(i16 item) {
        const MenuCommand *c = FindMenuCommand(kMenuKeldaModel, item);
        ASSERT_NE(c, nullptr) << item;
        c->handler(static_cast<u16>(item));
    }
    // Three small layers: A and B structures, C the raw sequence.
    void LoadThree() {
        ASSERT_EQ(Load(Fixture("modelbuild/d1m60a_.pdb.gz")), 1);
        ASSERT_EQ(Load(Fixture("modelbuild/d1cih__.pdb.gz")), 1);
        ASSERT_EQ(LoadRaw(Fixture("sequences/cyc_yeast.fasta")), 1);
        UpdateDrawOrder();
    }
    fs::path dir_;
};

TEST_F(ModelMenus, EachItemIsEnabledInItsState) {
    struct State {
        const char *name;
        int layers; // 0, 1 (a structure) or 3 (two structures and a raw sequence)
        bool alignment, star;
        const char *enabled; // items 7, 8, 9, 11, 12, 13, 15, 16, 19, 20, 21, 22, 17 as 0 / 1
    };
    const i16 items[] = {kIgnore,         kUse,         kStar,   kSetRef,   kRawToStruct,
                         kCurrentToRaw,   kLock,        kUnlock, kMultimer, kRawModel,
                         kSelectedModels, kOptimizeJob, kSuggest};
    const State states[] = {
        {"nothing loaded", 0, false, false, "0000000000000"},
        {"one layer", 1, true, true, "1100110000000"},
        {"one layer, no alignment", 1, false, true, "0000110000000"},
        {"three layers, alignment", 3, true, false, "0011111110111"},
        {"three layers, alignment, stars", 3, true, true, "1111111110111"},
        {"three layers, no alignment", 3, false, true, "0001110000110"},
    };
    for (const State &s : states) {
        ResetToStartState();
        BuildMenuBar();
        if (s.layers == 1) {
            ASSERT_EQ(Load(Fixture("modelbuild/d1m60a_.pdb.gz")), 1);
        }
        if (s.layers == 3) LoadThree();
        if (s.alignment)
            OpenAlignment();
        else
            CloseAlignment();
        gDrawAAtoIgnoreAsStar = s.star ? 1 : 0;
        for (std::size_t i = 0; i < std::size(items); ++i)
            EXPECT_EQ(Enabled(items[i]), s.enabled[i] == '1') << s.name << ", item " << items[i];
        EXPECT_EQ(IsMenuItemChecked(GetMenuHandle(kMenuKeldaModel), kStar), s.star) << s.name;
        CloseAlignment();
    }
    // two structures without a raw sequence
    ResetToStartState();
    BuildMenuBar();
    ASSERT_EQ(Load(Fixture("modelbuild/d1m60a_.pdb.gz")), 1);
    ASSERT_EQ(Load(Fixture("modelbuild/d1cih__.pdb.gz")), 1);
    EXPECT_FALSE(Enabled(kRawModel));
    EXPECT_TRUE(Enabled(kSelectedModels));
}

TEST_F(ModelMenus, IgnoreLockAndStarChangeTheMarksAndUndoGivesThemBack) {
    LoadThree();
    OpenAlignment();
    const i16 a = 0;
    currentControlLayer = a;
    for (u32 g = 0; g < PDB[a].nbGroups; ++g)
        if (g % 3 == 0) PDB[a].groups[g]->flags |= kGroupSelected;
    const std::string selected = Flags(a, kGroupSelected);
    const std::string none(PDB[a].nbGroups, '.');
    struct Step {
        i16 item;
        u32 mark;
        bool star;
        const char *after; // "sel": the selection, "none": no group
    };
    const Step steps[] = {
        {kIgnore, kGroupIgnoredInModelling, true, "sel"},
        {kUse, kGroupIgnoredInModelling, true, "none"},
        {kIgnore, kGroupIgnoredInModelling, false, "none"}, // only while stars are drawn
        {kLock, kGroupLocked, true, "sel"},
        {kUnlock, kGroupLocked, true, "none"},
    };
    for (const Step &s : steps) {
        gDrawAAtoIgnoreAsStar = s.star ? 1 : 0;
        const std::string before = Flags(a, s.mark);
        Choose(s.item);
        const std::string want = std::string(s.after) == "sel" ? selected : none;
        EXPECT_EQ(Flags(a, s.mark), want) << "item " << s.item;
        if (before != want) {
            DoBiDoUndo();
            EXPECT_EQ(Flags(a, s.mark), before) << "undo of item " << s.item;
            DoBiDoRedo();
            EXPECT_EQ(Flags(a, s.mark), want) << "redo of item " << s.item;
        }
        EXPECT_EQ(Flags(a, kGroupSelected), selected) << "the selection stays";
    }
    // the raw sequence is never ignored: a note, no mark
    gDrawAAtoIgnoreAsStar = 1;
    currentControlLayer = 2;
    for (u32 g = 0; g < PDB[2].nbGroups; ++g)
        PDB[2].groups[g]->flags |= kGroupSelected;
    Choose(kIgnore);
    EXPECT_EQ(Flags(2, kGroupIgnoredInModelling), std::string(PDB[2].nbGroups, '.'));
    EXPECT_TRUE(Shown("raw sequence are always modelled"));
    // the star display toggles
    gDrawAAtoIgnoreAsStar = 0;
    Choose(kStar);
    EXPECT_EQ(gDrawAAtoIgnoreAsStar, 1);
    Choose(kStar);
    EXPECT_EQ(gDrawAAtoIgnoreAsStar, 0);
}

TEST_F(ModelMenus, TheAlignmentPlacesMoveAndComeBack) {
    // layers: the raw sequence, A, B, C; B current gets place 0, A 1, C 2
    ASSERT_EQ(LoadRaw(Fixture("sequences/cyc_yeast.fasta")), 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Load(Fixture("modelbuild/d1m60a_.pdb.gz")), 1);
    UpdateDrawOrder();
    const u16 rawPlace = PDB[0].drawOrder;
    currentControlLayer = 2;
    Choose(kSetRef);
    EXPECT_EQ(PDB[2].drawOrder, 0);
    EXPECT_EQ(PDB[1].drawOrder, 1);
    EXPECT_EQ(PDB[3].drawOrder, 2);
    EXPECT_EQ(PDB[0].drawOrder, rawPlace);
    EXPECT_EQ(gAlignRefSeq, 2);
    DoBiDoUndo();
    EXPECT_EQ(gAlignRefSeq, 1) << "undo gives the first structure its place back";
    DoBiDoRedo();
    EXPECT_EQ(gAlignRefSeq, 2);

    // the raw sequence cannot be the reference
    currentControlLayer = 0;
    Choose(kSetRef);
    EXPECT_TRUE(Shown("A raw sequence cannot become the reference layer"));
    EXPECT_EQ(gAlignRefSeq, 2);

    // a second raw sequence is refused and the layer keeps everything
    currentControlLayer = 3;
    const u32 groups = PDB[3].nbGroups;
    Choose(kCurrentToRaw);
    EXPECT_TRUE(Shown("Sorry, you already have one raw sequence"));
    EXPECT_EQ(PDB[3].nbGroups, groups);
    EXPECT_FALSE(PDB[3].flags & kLayerRawSequence);

    // raw sequence into the structures: it becomes the reference; then layer 3 becomes the
    // raw sequence, losing its hetero groups, which undo gives back
    Choose(kRawToStruct);
    EXPECT_FALSE(PDB[0].flags & kLayerRawSequence);
    EXPECT_EQ(gAlignRefSeq, 0);
    EXPECT_EQ(FindRawSequenceLayer(), -1);
    DoBiDoUndo();
    EXPECT_EQ(FindRawSequenceLayer(), 0);
    EXPECT_EQ(gAlignRefSeq, 2);
    DoBiDoRedo();
    EXPECT_EQ(FindRawSequenceLayer(), -1);
    EXPECT_EQ(gAlignRefSeq, 0);
    const std::size_t shown = headless::Messages().size();
    Choose(kRawToStruct);
    ASSERT_EQ(headless::Messages().size(), shown + 1);
    EXPECT_NE(headless::Messages().back().find("you need to load a raw sequence first"),
              std::string::npos);
    currentControlLayer = 3;
    Choose(kCurrentToRaw);
    EXPECT_EQ(FindRawSequenceLayer(), 3);
    EXPECT_LT(PDB[3].nbGroups, groups) << "the heme and the waters go";
    DoBiDoUndo();
    EXPECT_EQ(FindRawSequenceLayer(), -1);
    EXPECT_EQ(PDB[3].nbGroups, groups);
    EXPECT_EQ(gAlignRefSeq, 0);
    DoBiDoRedo();
    EXPECT_EQ(FindRawSequenceLayer(), 3);
}

TEST_F(ModelMenus, HomoMultimerModeLinksTheChainsAndUndoTakesTheLinkBack) {
    const i16 ref = ChainLayer("ACDEFG/ACDEFG", "template");
    const i16 raw = ChainLayer("ACEFG/ACEFG", "target");
    PDB[raw].flags |= kLayerRawSequence;
    UpdateDrawOrder();
    ASSERT_EQ(gAlignRefSeq, ref);
    // the first chains aligned: the target lacks the template's D
    const std::vector<i32> first = {0, 1, 3, 4, 5};
    for (u32 g = 0; g < 5; ++g)
        PDB[raw].groups[g]->alignColumn = static_cast<u16>(first[g]);
    OpenAlignment();
    const std::vector<i32> rawBefore = ColumnsOf(raw), refBefore = ColumnsOf(ref);
    const std::string links = Flags(raw, kGroupBondedPrev | kGroupBondedNext);
    Choose(kMultimer);
    EXPECT_EQ(gMultimerLink, 1);
    const std::vector<i32> rawLinked = {0, 1, 3, 4, 5, 6, 7, 9, 10, 11};
    EXPECT_EQ(ColumnsOf(raw), rawLinked);
    EXPECT_EQ(ColumnsOf(ref), (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const std::string linked = Flags(raw, kGroupBondedPrev | kGroupBondedNext);
    EXPECT_NE(linked, links);
    DoBiDoUndo();
    EXPECT_EQ(gMultimerLink, 0);
    EXPECT_EQ(ColumnsOf(raw), rawBefore);
    EXPECT_EQ(ColumnsOf(ref), refBefore);
    EXPECT_EQ(Flags(raw, kGroupBondedPrev | kGroupBondedNext), links);
    DoBiDoRedo();
    EXPECT_EQ(gMultimerLink, 1);
    EXPECT_EQ(ColumnsOf(raw), rawLinked);
    EXPECT_EQ(Flags(raw, kGroupBondedPrev | kGroupBondedNext), linked);
}

// The undo of the alignment places keeps the columns of the groups it moved; a group
// removed after the step takes its column with it, and the undo gives the others theirs.
TEST_F(ModelMenus, TheKeptColumnsFollowAGroupRemovedAfterTheStep) {
    const i16 ref = ChainLayer("ACDEFG/ACDEFG", "template");
    const i16 raw = ChainLayer("ACEFG/ACEFG", "target");
    PDB[raw].flags |= kLayerRawSequence;
    UpdateDrawOrder();
    ASSERT_EQ(gAlignRefSeq, ref);
    const std::vector<i32> first = {0, 1, 3, 4, 5};
    for (u32 g = 0; g < 5; ++g)
        PDB[raw].groups[g]->alignColumn = static_cast<u16>(first[g]);
    // the template's second chain placed apart, where the link lays it after the first
    for (u32 g = 6; g < 12; ++g)
        PDB[ref].groups[g]->alignColumn = static_cast<u16>(14 + g);
    PDB[ref].alignLength = 26;
    OpenAlignment();
    std::vector<i32> refBefore = ColumnsOf(ref);
    Choose(kMultimer);
    ASSERT_NE(ColumnsOf(ref), refBefore);
    // the template's first residue removed (its columns kept where they are)
    DeleteFragment(ref, 0, 1, 0);
    refBefore.erase(refBefore.begin());
    const std::vector<i32> refLinked = ColumnsOf(ref);
    DoBiDoUndo();
    EXPECT_EQ(ColumnsOf(ref), refBefore);
    DoBiDoRedo();
    EXPECT_EQ(ColumnsOf(ref), refLinked);
}

TEST_F(ModelMenus, HomoMultimerModeStaysOffWhenChainsCannotBeLinked) {
    LoadThree();
    OpenAlignment();
    gMultimerLink = 1;
    Choose(kMultimer);
    EXPECT_EQ(gMultimerLink, 0) << "one chain: nothing to link";
    EXPECT_TRUE(Shown("only one chain"));
    EXPECT_EQ(UndoCode, 0) << "nothing changed, nothing to undo";
}

// The preliminary model of the raw sequence is not offered: the item stays disabled and
// choosing it anyway changes nothing; the optimisation job of a model answers "In
// development", writes nothing and changes nothing.
TEST_F(ModelMenus, TheRawSequenceModelIsNeverOfferedAndTheOptimizeJobIsInDevelopment) {
    LoadThree();
    OpenAlignment();
    const i16 raw = 2;
    currentControlLayer = raw;
    EXPECT_FALSE(Enabled(kRawModel));
    EXPECT_TRUE(Enabled(kOptimizeJob));
    std::vector<std::vector<f64>> atoms;
    for (i16 l = 0; l <= nbLayer; ++l)
        atoms.push_back(Coordinates(l));
    const std::vector<i32> columns = ColumnsOf(raw);
    const u32 groups = PDB[raw].nbGroups;
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto &e : fs::recursive_directory_iterator(dir_))
            names.push_back(e.path().string() + " " +
                            std::to_string(e.is_regular_file() ? fs::file_size(e.path()) : 0));
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> written = files();
    UndoCode = 3; // the step before (a zoom) stays the one to undo
    const std::size_t shown = headless::Messages().size();
    Choose(kRawModel);
    EXPECT_EQ(headless::Messages().size(), shown);
    Choose(kOptimizeJob);
    ASSERT_EQ(headless::Messages().size(), shown + 1);
    EXPECT_EQ(headless::Messages().back(), "In development");
    EXPECT_EQ(PDB[raw].nbGroups, groups);
    EXPECT_EQ(ColumnsOf(raw), columns);
    for (i16 l = 0; l <= nbLayer; ++l)
        EXPECT_EQ(Coordinates(l), atoms[static_cast<std::size_t>(l)]) << "layer " << l;
    EXPECT_EQ(UndoCode, 3);
    EXPECT_EQ(files(), written) << "something was written";
    EXPECT_TRUE(headless::Failures().empty()) << "a dialog was asked for";
}

// The current layer moved into the raw-sequence place when it is the raw sequence already:
// refused with the message of a second raw sequence, nothing changed.
TEST_F(ModelMenus, TheRawSequenceItselfIsNotMovedIntoTheRawSequencePlace) {
    LoadThree();
    currentControlLayer = 2;
    const u32 groups = PDB[2].nbGroups;
    Choose(kCurrentToRaw);
    EXPECT_TRUE(Shown("Sorry, you already have one raw sequence"));
    EXPECT_EQ(PDB[2].nbGroups, groups);
    EXPECT_EQ(FindRawSequenceLayer(), 2);
    EXPECT_EQ(UndoCode, 0);
}

} // namespace
} // namespace ormex
