// The sequence search: pattern compilation, letter and pattern searches against sequences
// with known motif positions (checked against a regular-expression search), the PROSITE data
// file run and its result list.

// GCC 12 warns that libstdc++'s own regex automaton may use an uninitialised std::function
// (-Wmaybe-uninitialized, a false positive inside the library); the warning is off for
// this file, whose oracle is std::regex.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "model/find_sequence.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "model_fixture.h"
#include "pdb_dump.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing::MakeLayer;

// Drives the search as the program does: the text goes in through the global gFindStr and the
// outcome is read back from the group flags of layer 0 and the headless messages. gFindFrom, the
// mismatch count and the selection live in globals, so consecutive searches within one test build
// on each other.
class FindTest : public testing::ModelTest {
  protected:
    // snprintf bounds the copy by gFindStrLen, so an overlong text would be cut rather than run
    // past the buffer.
    static void Search(const char *text) {
        std::snprintf(gFindStr, gFindStrLen, "%s", text);
        DoFind(0);
    }
    // The selected groups of layer 0 as their kind letters, '.' for the others.
    static std::string Selected() {
        // One character per group, '*' when kGroupSelected is set and '.' otherwise, so a result
        // lines up position by position with the sequence given to MakeLayer.
        std::string s;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            s += (PDB[0].groups[g]->flags & kGroupSelected) ? '*' : '.';
        return s;
    }
    // Looks for a substring in each collected message, so a test need not know the whole wording,
    // nor whether other messages came before.
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(FindTest, CompilesRepeatsRangesAndSets) {
    // A fixed repeat is unrolled into that many single elements, so both spellings compile to the
    // same table.
    EXPECT_EQ(CompilePattern("G(3)").elements, CompilePattern("G-G-G").elements);
    const u32 C = 1u << ('C' - 'A');
    // x(2,4) becomes two mandatory any-letter elements and one optional element. The low 25 bits
    // hold the letter set and the bits from 25 up hold how many more groups may be taken, here 4 -
    // 2 = 2.
    const CompiledPattern gap = CompilePattern("C-x(2,4)-C.");
    EXPECT_EQ(gap.elements,
              (std::vector<u32>{C, kAllLetters, kAllLetters, kAllLetters | (2u << 25), C}));
    const CompiledPattern set = CompilePattern("[LIVM]-{P}-K");
    ASSERT_EQ(set.elements.size(), 3u);
    EXPECT_EQ(set.elements[0], (1u << ('L' - 'A')) | (1u << ('I' - 'A')) | (1u << ('V' - 'A')) |
                                   (1u << ('M' - 'A')));
    // An exclusion is stored as the complement set, so the matcher can treat it like any other set
    // and needs no negation.
    EXPECT_EQ(set.elements[1], kAllLetters & ~(1u << ('P' - 'A')));
    // A repetition with nothing before it is ignored; x(0) removes the element.
    EXPECT_EQ(CompilePattern("(3)-A").elements, CompilePattern("A").elements);
    EXPECT_EQ(CompilePattern("A-x(0)-C").elements, CompilePattern("A-C").elements);
}

TEST_F(FindTest, LongRangesAreCutAndOverlongPatternsRefused) {
    // With a lower bound of 0 there is no mandatory part, so the whole range is a single element.
    // Seven bits remain above bit 25, which is why the count cannot go past 127 and 200 is cut
    // with rangeTruncated set.
    const CompiledPattern wide = CompilePattern("x(0,200)");
    EXPECT_TRUE(wide.rangeTruncated);
    ASSERT_EQ(wide.elements.size(), 1u);
    EXPECT_EQ(wide.elements[0] >> 25, kMaxOptionalCount);
    // x(1000) would need 1000 of the table's 383 places.
    EXPECT_EQ(CompilePattern("C-x(1000)-C").status, PatternStatus::kTooLong);
    // The limit is checked from both sides: 383 elements fill the table exactly, and one more,
    // whether from a repeat or from plain letters, is refused.
    EXPECT_EQ(CompilePattern("x(383)").status, PatternStatus::kOk);
    EXPECT_EQ(CompilePattern("x(383)-A").status, PatternStatus::kTooLong);
    EXPECT_EQ(CompilePattern(std::string(383, 'A').c_str()).elements.size(), 383u);
    EXPECT_EQ(CompilePattern(std::string(384, 'A').c_str()).status, PatternStatus::kTooLong);
}

TEST_F(FindTest, RangeWarningIsShownOnceAndTooLongPatternSafely) {
    // The four A between the two C are well within the cut range, so the truncated pattern still
    // matches. Only the two C are selected, since groups taken by x are not marked.
    MakeLayer(0, "CAAAAC");
    Search("C-x(0,200)-C");
    int warnings = 0;
    // Counts the messages instead of using Shown, because a warning given twice would also satisfy
    // Shown.
    for (const std::string &m : headless::Messages())
        warnings += m.find("range exceeding 127") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Selected(), "*....*");
    Search("C-x(1000)-C");
    EXPECT_TRUE(Shown("too long"));
    EXPECT_EQ(Selected(), "*....*") << "a refused pattern leaves the selection alone";
}

// One sequence and pattern with the selection expected from them. The empty string stands for no
// match, which the test expands to a row of dots as long as the sequence.
struct PatternCase {
    const char *sequence;
    const char *pattern;
    const char *selected; // "" no match
};

TEST_F(FindTest, PatternCasesOfTheFindCommand) {
    // The first four rows go round the range x(2,4): gaps of 2, 3 and 4 groups match, a gap of 1
    // does not. In the fifth and sixth, {P} accepts A and is itself selected, but rejects P.
    const PatternCase cases[] = {
        {"CAAC", "C-x(2,4)-C", "*..*"},
        {"CAAAC", "C-x(2,4)-C", "*...*"},
        {"CAAAAC", "C-x(2,4)-C", "*....*"},
        {"CAC", "C-x(2,4)-C", ""},
        {"LAK", "[LIVM]-{P}-K", "***"},
        {"LPK", "[LIVM]-{P}-K", ""},
        {"GGGA", "G(3)", "***."},
        {"AXC", "A-W-C", "***"},        // an unknown residue matches every set
        {"A~C", "A-x-C", ""},           // a hetero group matches none, not even x
        {"WWAC", "A-C-x(0,3)", "..**"}, // a pattern ending in an optional element
        {"WWAC", "A-C-x", ""},          // the groups run out
        {"acg", "A-C-G", "***"},        // nucleotides through the bits of A, C, G
    };
    for (const PatternCase &c : cases) {
        // Each case needs fresh globals, because a search starts at gFindFrom and the previous hit
        // would have moved it on.
        ResetAllGlobals();
        MakeLayer(0, c.sequence);
        std::snprintf(gFindStr, gFindStrLen, "%s", c.pattern);
        const u32 hit = DoFindProsite(0, 1);
        const std::string want =
            c.selected[0] ? c.selected : std::string(std::strlen(c.sequence), '.');
        // The return value and the selection are checked separately: a nonzero result must come
        // with marked groups, and zero with none.
        EXPECT_EQ(hit != 0, c.selected[0] != 0) << c.sequence << " / " << c.pattern;
        EXPECT_EQ(Selected(), want) << c.sequence << " / " << c.pattern;
    }
}

TEST_F(FindTest, LetterSearchGoesOnAfterEachHitAndWraps) {
    // The H stand at 0, 2, 5, 7, 9 and 11. A hit leaves gFindFrom one past its start, so the first
    // search hits at 0, the second goes on from 1 and hits at 5, and the third finds nothing from
    // 6 onwards and wraps to 0.
    MakeLayer(0, "HGHAAHGHAHAH");
    Search("HGH");
    EXPECT_EQ(Selected(), "***.........");
    Search("HGH");
    EXPECT_EQ(Selected(), ".....***....");
    Search("HGH");
    EXPECT_EQ(Selected(), "***.........") << "after the last hit the search wraps";
    gFindNbMismatch = 1;
    // Starting at 7 passes over the exact hit at 5, so the first candidate is H-A-H at 7 to 9,
    // where only the middle letter differs.
    gFindFrom = 7;
    Search("HGH");
    EXPECT_EQ(Selected(), ".......***..") << "HAH matches HGH with one mismatch";
    gFindNbMismatch = 0;
    gFindFrom = 0;
    Search("H?H");
    EXPECT_EQ(Selected(), "***.........");
    // Group 11 is the last one. Both question marks fall beyond the end of the sequence, and the
    // hit consists of the H alone.
    gFindFrom = 11;
    Search("H??");
    EXPECT_EQ(Selected(), "...........*") << "a trailing ? needs no group";
    gFindFrom = 0;
    Search("WWW");
    EXPECT_EQ(Selected(), "............");
}

// A letter search compares the case too, unlike a pattern search, where the upper-case A-C-G
// matches the groups acg.
TEST_F(FindTest, NucleotidesNeedLowerCaseLetters) {
    MakeLayer(0, "tacgt");
    Search("acg");
    EXPECT_EQ(Selected(), ".***.");
    Search("ACG");
    EXPECT_EQ(Selected(), ".....");
}

TEST_F(FindTest, CompoundNamesAreSearchedInALibraryLayer) {
    // In a layer flagged as a compound library the text is looked for inside the group names
    // instead of the sequence. Every group whose name contains it is selected in one search, so
    // XASPIRINX is marked along with ASPIRIN.
    MakeLayer(0, "~~~");
    PDB[0].flags |= kLayerCompoundLibrary;
    std::snprintf(PDB[0].groups[0]->name, 12, "ASPIRIN");
    std::snprintf(PDB[0].groups[1]->name, 12, "CAFFEINE");
    std::snprintf(PDB[0].groups[2]->name, 12, "XASPIRINX");
    Search("ASPIRIN");
    EXPECT_EQ(Selected(), "*.*");
    Search("NOTHING");
    EXPECT_EQ(Selected(), "...");
}

// A search that finds nothing has still cleared the selection: the views that show the
// selection are asked to show that, as after a hit.
TEST_F(FindTest, ASearchWithoutHitAsksTheSelectionViewsToShowTheClearedSelection) {
    struct Case {
        const char *sequence;
        bool library;
        const char *text;
    };
    const Case cases[] = {
        {"HGHA", false, "WWW"},    // letters
        {"HGHA", false, "W-x-W"},  // a pattern
        {"~~~~", true, "NOTHING"}, // compound names
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        MakeLayer(0, c.sequence);
        if (c.library) PDB[0].flags |= kLayerCompoundLibrary;
        // Everything is selected first so that there is a selection to clear. The redraw flags are
        // zeroed after that, so that bits set by earlier steps cannot pass for the request of the
        // search.
        SelectAll(0, 0);
        gMustRedrawWindow = 0;
        Search(c.text);
        EXPECT_EQ(Selected(), std::string(std::strlen(c.sequence), '.')) << c.text;
        // Masking before comparing demands all bits of kRedrawSelectionViews while allowing other
        // redraw requests beside them.
        EXPECT_EQ(gMustRedrawWindow & kRedrawSelectionViews, kRedrawSelectionViews) << c.text;
    }
}

TEST_F(FindTest, SearchKeepsTheAtomSerialsAndColoursTheHits) {
    MakeLayer(0, "AHGHA");
    // The serials run 100, 110 up to 140, distinct per group, so a search that overwrote or
    // shifted any of them would show in the loop below.
    for (u32 g = 0; g < 5; ++g)
        PDB[0].groups[g]->firstSerial = 100 + 10 * g;
    gFindHighlight = 1;
    Search("H-G-H");
    EXPECT_EQ(Selected(), ".***.");
    for (u32 g = 0; g < 5; ++g)
        EXPECT_EQ(PDB[0].groups[g]->firstSerial, 100 + 10 * g) << "group " << g;
    EXPECT_EQ(PDB[0].groups[1]->backboneColor, Color2Index(gSelectedColor));
    EXPECT_EQ(PDB[0].groups[0]->backboneColor, Color2Index(gDeselectedColor));
    // The hit starts at group 1, and the next search is to begin one group later.
    EXPECT_EQ(gFindFrom, 2);
}

// The same search as a regular expression with lazy repeats: the first start position of a
// match and the residues a fixed or set element takes must agree.
std::string AsRegex(const std::string &pattern, std::vector<bool> *counted) {
    // Each pattern element becomes one capture group, in order, so that element g is found again
    // as capture g + 1. For example C-x(2,4)-C gives (C{1})([A-Z]{2,4}?)(C{1}), with counted
    // holding true, false, true.
    std::string re;
    counted->clear();
    std::smatch m;
    // Capture 1 is the letter, x or set, capture 2 the lower count and capture 3 the upper one.
    // Hyphens and a closing full stop match nothing here and are simply passed over by the
    // iterator.
    const std::regex element(R"(([A-Z]|x|\[[A-Z]+\]|\{[A-Z]+\})(?:\((\d+)(?:,(\d+))?\))?)");
    for (auto it = std::sregex_iterator(pattern.begin(), pattern.end(), element);
         it != std::sregex_iterator(); ++it) {
        std::string e = (*it)[1];
        const bool any = e == "x";
        if (any)
            e = "[A-Z]";
        else if (e[0] == '{')
            e = "[^" + e.substr(1, e.size() - 2) + "]";
        // A missing count means exactly one, and a single count is both bounds.
        const int from = (*it)[2].matched ? std::stoi((*it)[2]) : 1;
        const int to = (*it)[3].matched ? std::stoi((*it)[3]) : from;
        // The ? after a range makes it lazy, which matters for the comparison: a greedy repeat
        // could accept the same start but give different residues to the later elements. An exact
        // count has no choice to make and needs none.
        re += "(" + e + "{" + std::to_string(from) +
              (to > from ? "," + std::to_string(to) + "}?" : "}") + ")";
        // Residues taken by x are not selected by the search, so they must be left out of the
        // expected selection as well.
        counted->push_back(!any);
    }
    return re;
}

TEST_F(FindTest, AgreesWithARegularExpressionSearchOnRandomSequences) {
    const char *patterns[] = {"C-x(2,4)-C-x(3)-[LIVMFYWC]-x(8)-H-x(3,5)-H",
                              "[ST]-x(2)-[DE]",
                              "G-x-G-x(2)-G",
                              "N-{P}-[ST]-{P}",
                              "[RK]-x(2,3)-[DE]-x(2,3)-Y",
                              "H-x(0,3)-H-x(1,2)-C"};
    // X is left out on purpose of the comparison: the search lets an unknown residue match every
    // set, while a regular expression would treat it as an ordinary letter.
    const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
    // MakeLayer builds at most 250 groups (one step of the group table).
    std::mt19937 rng(1234);
    int found = 0;
    for (int round = 0; round < 40; ++round) {
        std::string seq;
        for (int k = 0; k < 240; ++k)
            seq += letters[rng() % letters.size()];
        for (const char *p : patterns) {
            ResetAllGlobals();
            MakeLayer(0, seq.c_str());
            std::vector<bool> counted;
            const std::regex re(AsRegex(p, &counted));
            std::smatch m;
            // The match results hold iterators into seq, so seq must stay unchanged until the
            // positions have been read below.
            const bool want = std::regex_search(seq, m, re);
            std::snprintf(gFindStr, gFindStrLen, "%s", p);
            const u32 hit = DoFindProsite(0, 1);
            ASSERT_EQ(hit != 0, want) << p << " in " << seq;
            if (!want) continue;
            ++found;
            std::string expect(seq.size(), '.');
            // Capture 0 is the whole match, hence g + 1. The marked stretch may be several
            // residues long when the element has a repeat.
            for (size_t g = 0; g < counted.size(); ++g)
                if (counted[g])
                    for (long k = m.position(g + 1); k < m.position(g + 1) + m.length(g + 1); ++k)
                        expect[k] = '*';
            EXPECT_EQ(Selected(), expect) << p << " in " << seq;
            EXPECT_EQ(gFindFrom, m.position(0) + 1);
        }
    }
    EXPECT_GT(found, 40) << "the patterns should match often enough to test something";
}

// The matcher without any memo, trying the same choices in the same order: an optional
// element takes as few groups as possible first and the most recent one grows first. Its
// first success is the one a memo that only prunes failures must find too.
struct PlainMatcher {
    const std::vector<u32> &el;
    const std::vector<u32> &masks;
    u32 maxMismatch;
    std::vector<u16> taken;
    u32 start = 0;
    u32 end = 0;

    // Matches the elements from e on against the groups from pos on. The mismatch count is passed
    // by value, so a failed branch leaves the caller's count untouched. The entries it wrote into
    // taken are not undone; they are overwritten later or cleared by At.
    bool Match(size_t e, u32 pos, u32 mism) {
        const u32 count = static_cast<u32>(masks.size());
        // The end of the pattern is tested before the groups are looked at, so a match may finish
        // exactly at the last group.
        if (e == el.size()) {
            end = pos;
            return true;
        }
        // A value with no bits above the letter set has no optional count and must take exactly
        // one group.
        if (el[e] <= kAllLetters) {
            if (pos >= count) return false;
            if (!(masks[pos] & el[e]) && ++mism > maxMismatch) return false;
            taken[pos - start] = static_cast<u16>(e);
            return Match(e + 1, pos + 1, mism);
        }
        const u32 set = el[e] & kAllLetters, most = el[e] >> 25;
        // Here k is the number of groups this element has already taken. The rest of the pattern
        // is tried first, and only if that fails is one more group taken, up to most or the end of
        // the sequence. A group outside the set can still be taken at the price of a mismatch.
        for (u32 k = 0;; ++k) {
            if (Match(e + 1, pos + k, mism)) return true;
            if (k == most || pos + k >= count) return false;
            if (!(masks[pos + k] & set) && ++mism > maxMismatch) return false;
            taken[pos + k - start] = static_cast<u16>(e);
        }
    }
    bool At(u32 s) {
        start = s;
        taken.assign(masks.size() - s, 0xFFFF);
        if (!Match(0, s, 0)) {
            taken.assign(masks.size() - s, 0xFFFF);
            return false;
        }
        // Branches given up may have written past the final end, and those leftovers would spoil
        // the comparison with PatternMatcher.
        for (size_t k = end - s; k < taken.size(); ++k)
            taken[k] = 0xFFFF;
        return true;
    }
};

TEST(PatternMatcherTest, OneMatcherOverEveryStartAgreesWithTheMatcherWithoutMemo) {
    // Small alphabets and short sequences make matches, misses and mismatches all common.
    std::mt19937 rng(77);
    int matched = 0, missed = 0;
    for (int round = 0; round < 3000; ++round) {
        const u32 letters = 2 + rng() % 3;
        std::vector<u32> masks(1 + rng() % 14);
        // About one group in ten carries all letter bits and so matches every set; the others
        // carry a single bit.
        for (u32 &m : masks)
            m = (rng() % 10 == 0) ? kAllLetters : 1u << (rng() % letters); // some 'X' residues
        std::vector<u32> el(1 + rng() % 6);
        for (u32 &e : el) {
            // An empty set could match no group at all, so the draw is repeated until at least one
            // letter is in it.
            u32 set = 0;
            while (!set)
                set = static_cast<u32>(rng()) & ((1u << letters) - 1);
            e = set;
            // Half of the elements become optional, with room for 1 to 4 groups.
            if (rng() % 2) e |= (1 + rng() % 4) << 25;
        }
        const u32 maxMismatch = rng() % 3;
        // One matcher serves all starts of a round, so failures remembered from an earlier start
        // are in play at later ones. The plain matcher is built anew for each start.
        PatternMatcher shared(el, masks, maxMismatch);
        for (u32 s = 0; s < masks.size(); ++s) {
            PlainMatcher plain{el, masks, maxMismatch, {}};
            const bool want = plain.At(s);
            std::vector<u16> taken;
            ASSERT_EQ(shared.MatchAt(s, &taken), want) << "round " << round << " start " << s;
            // The assignment is compared after failures too, where both sides must hold only
            // 0xFFFF.
            EXPECT_EQ(taken, plain.taken) << "round " << round << " start " << s;
            want ? ++matched : ++missed;
        }
    }
    // Guards against a generator change that leaves nearly all cases on one side, which would make
    // the agreement worth little.
    EXPECT_GT(matched, 1000);
    EXPECT_GT(missed, 1000);
}

// x(0,127) twenty times, then W(12).
CompiledPattern TwentyGapsThenTwelveW() {
    std::string pattern;
    for (int k = 0; k < 20; ++k)
        pattern += "x(0,127)-";
    return CompilePattern((pattern + "W(12)").c_str());
}

TEST(PatternMatcherTest, ManyWideOptionalElementsStayFastAndMatchWhereTheyShould) {
    // Twenty x(0,127) then twelve W against 3000 residues without W but at the end: every
    // start fails until the last W run can be reached. Without the memo kept across starts
    // this takes minutes; the answer is checked against where the W run is.
    const CompiledPattern p = TwentyGapsThenTwelveW();
    ASSERT_EQ(p.status, PatternStatus::kOk);
    std::vector<u32> masks(3000, 1u << ('A' - 'A'));
    // The only W run fills groups 2988 to 2999, exactly as long as the pattern needs, so the gaps
    // must end right at 2988.
    for (u32 g = 2988; g < 3000; ++g)
        masks[g] = 1u << ('W' - 'A');
    PatternMatcher m(p.elements, masks, 0);
    u32 first = 0xFFFFFFFF;
    for (u32 s = 0; s < masks.size() && first == 0xFFFFFFFF; ++s)
        if (m.MatchAt(s, nullptr)) first = s;
    // The earliest start that can reach the run is 2988 - 2540 = 448; from 447 the gaps fall one
    // group short.
    EXPECT_EQ(first, 2988u - 20 * 127) << "the 20 gaps reach at most 2540 residues";
}

TEST(PatternMatcherTest, APollAnsweringTrueStopsTheSearchWithoutAnAnswer) {
    const CompiledPattern p = TwentyGapsThenTwelveW();
    // No group is a W, so the search cannot end early with a match and lasts long enough to be
    // polled three times.
    const std::vector<u32> masks(3000, 1u);
    PatternMatcher m(p.elements, masks, 0);
    int asked = 0;
    m.SetPoll([&]() { return ++asked == 3; });
    // A stopped search also returns false, so Stopped is what tells it from a real miss.
    EXPECT_FALSE(m.MatchAt(0, nullptr));
    EXPECT_TRUE(m.Stopped());
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(m.MatchAt(1, nullptr)) << "a stopped search answers nothing more";
}

// ---------------------------------------------------------------- the PROSITE data file

class PrositeFileTest : public FindTest {
  protected:
    void SetUp() override {
        FindTest::SetUp();
        namespace fs = std::filesystem;
        // The process number and the test name keep tests running at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("ormex_prosite_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run under the same name may have left, so that each test starts
        // with no data file and no result list.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "usrstuff");
        fs::create_directories(dir_ / "temp");
        SetFolderPath(kFolderUsrStuff, (dir_ / "usrstuff").c_str());
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderTemp, (dir_ / "temp").c_str());
        gTempParID = kFolderTemp;
        ResetUiServices();
    }
    void TearDown() override {
        // The folder settings are put back before the directory they point to is deleted.
        ResetFolders();
        std::filesystem::remove_all(dir_);
        FindTest::TearDown();
    }
    void WriteData(const std::string &text) {
        // The temporary stream is closed at the end of the statement, so the data is in the file
        // before the search opens it.
        std::ofstream(dir_ / "usrstuff/prosite.dat", std::ios::binary) << text;
    }
    // To be called after the run: the run numbers its list, and gNbPDBin then holds that number.
    std::string Result() const {
        return testing_util::ReadFile(
            (dir_ / ("temp/proslist" + std::to_string(gNbPDBin) + ".txt")).string());
    }
    std::filesystem::path dir_;
};

TEST_F(PrositeFileTest, ListsTheMatchingPatternsOfTheRealDataFileOnUbiquitin) {
    const std::string data = std::string(ORMEX_FIXTURES) + "/../../data/_stuff_/prosite.dat";
    std::filesystem::copy_file(data, dir_ / "usrstuff/prosite.dat");
    std::filesystem::copy_file(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz",
                               dir_ / "1ubi.pdb.gz");
    ASSERT_EQ(LoadPdbLayers((dir_ / "1ubi.pdb.gz").c_str(), nullptr, 0), 1);
    ASSERT_EQ(nbLayer, 0);
    EXPECT_EQ(DoFindAllProsite(0), 0u);
    // The two motifs listed were checked by a regular-expression search of the sequence.
    const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/find/1ubi_prosite.txt";
    // With the variable set, the expected file is rewritten from this run before it is compared,
    // so the next check passes by construction and the changed file has to be read by eye.
    if (std::getenv("ORMEX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << Result();
    EXPECT_EQ(Result(), testing_util::ReadFile(golden));
    EXPECT_EQ(CountSelected(0), 0) << "the selection stays empty";
    EXPECT_EQ(nbTextFiles, 0u) << "no text window: the count goes back";
}

TEST_F(PrositeFileTest, DescriptionsAreCutSoThatAClickFindsThePattern) {
    // The lengths go round the column width: empty, shorter, exactly 40 and longer.
    const char *descriptions[] = {
        "", "short", "exactly forty characters long, no more!!",
        "a description much longer than the forty characters of its column"};
    for (const char *d : descriptions) {
        const std::string line = PrositeResultLine("PS00001;", d, "N-{P}-[ST]-{P}.");
        // The pattern must begin at offset 50 whatever the description, because
        // PatternOfPrositeLine has to get it back from the line alone.
        EXPECT_EQ(line.find("N-{P}"), 50u) << d;
        EXPECT_EQ(PatternOfPrositeLine(line.c_str()), "N-{P}-[ST]-{P}.") << d;
    }
    EXPECT_EQ(PatternOfPrositeLine("#PROSITE"), "");
    EXPECT_EQ(PatternOfPrositeLine("PS00001 no semicolon in column eight ................ A-B"),
              "");
}

TEST_F(PrositeFileTest, JoinsPatternLinesAndSkipsAPatternTooLongForTheSearchText) {
    MakeLayer(0, "MGAAAKST");
    std::string longPattern;
    // Each line adds 8 times the 7 characters of A-x(1)- once its prefix is dropped, so the joined
    // pattern ends at least 100 characters beyond gFindStrLen.
    for (size_t joined = 0; joined < gFindStrLen + 100; joined += 7 * 8)
        longPattern += "PA   A-x(1)-A-x(1)-A-x(1)-A-x(1)-A-x(1)-A-x(1)-A-x(1)-A-x(1)-\n";
    WriteData("AC   PSX0001;\nDE   Split pattern.\nPA   M-G-\nPA   A-x(2)-K.\n//\n"
              "AC   PSX0002;\nDE   Far too long.\n" +
              longPattern +
              "//\n"
              "AC   PSX0003;\nDE   Kinase site.\nPA   [ST]\n//\n"
              "AC   PSX0004;\nDE   No pattern.\n//\n");
    EXPECT_EQ(DoFindAllProsite(0), 0u);
    EXPECT_TRUE(Shown("PSX0002;")) << "the skipped pattern is named";
    // The two lines of the first entry are joined without a gap, and M-G-A-x(2)-K matches groups 0
    // to 5. The third entry is still listed, so the skipped one does not end the run, and the
    // entry without a PA line adds nothing.
    EXPECT_EQ(Result(), "#PROSITE\n" +
                            PrositeResultLine("PSX0001;", "Split pattern.", "M-G-A-x(2)-K.") +
                            PrositeResultLine("PSX0003;", "Kinase site.", "[ST]"));
}

// The list of a search that cannot be made (a folder at its name) or written (a full disk)
// is said with its name and why, and is a failed write (a headless run ends with status 1).
TEST_F(PrositeFileTest, AListThatCannotBeWrittenIsAFailedWrite) {
    MakeLayer(0, "MGAAAKST");
    WriteData("AC   PSX0001;\nDE   Start.\nPA   M-G.\n//\n");
    // The two cases fail at different points: a directory cannot be opened for writing, while
    // /dev/full opens normally and then refuses the data with a no-space error.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full disk" : "a folder at the list's name");
        // The path is worked out before the run, which will use the next number, hence the + 1.
        const std::filesystem::path list =
            dir_ / ("temp/proslist" + std::to_string(gNbPDBin + 1) + ".txt");
        if (full)
            std::filesystem::create_symlink("/dev/full", list);
        else
            std::filesystem::create_directory(list);
        // Clears the record of the previous round, which would otherwise satisfy the
        // AnyWriteFailed check by itself.
        ClearFailedWrites();
        EXPECT_EQ(DoFindAllProsite(0), 1u);
        EXPECT_TRUE(Shown("can't write result file " + list.string() + ": "));
        EXPECT_TRUE(AnyWriteFailed());
        EXPECT_EQ(nbTextFiles, 0u);
    }
}

TEST_F(PrositeFileTest, ReportsAMissingFileAndNoMatch) {
    MakeLayer(0, "AAAA");
    // A missing data file and a run without matches both return 1, so the message is what tells
    // them apart.
    EXPECT_EQ(DoFindAllProsite(0), 1u);
    EXPECT_TRUE(Shown("'prosite.dat' not found"));
    WriteData("AC   PSX0001;\nDE   Cysteines.\nPA   C-C.\n//\n");
    SelectAll(0, 0);
    gMustRedrawWindow = 0;
    EXPECT_EQ(DoFindAllProsite(0), 1u);
    EXPECT_TRUE(Shown("sorry, no matching prosite pattern"));
    // The selection the run cleared is shown cleared.
    EXPECT_EQ(Selected(), "....");
    EXPECT_EQ(gMustRedrawWindow & kRedrawSelectionViews, kRedrawSelectionViews);
}

} // namespace
} // namespace ormex
