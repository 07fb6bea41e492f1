// The preferences file: the section layout, round trips of every saved setting, the window
// geometry rules, cut files, refused files and their backup, line ends, text escaping, and
// the limits applied to values read.
#include "maps/maps.h"
#include "prefs/prefs.h"
#include "prefs/prefs_layout.h"
#include "prefs_test_util.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace ormex {
namespace {

using test::JoinLines;
using test::ReadAll;
using test::SplitLines;
using test::WriteAll;

// The settings are globals, so the round trips here follow one order: change the globals, write
// them with DoSavePrefs, put other values in their place, then call ReadPrefs and compare. Without
// the step in between, a reader that did nothing would pass, because the globals would still hold
// what was written.
class PrefsFile : public test::PrefsFixture {};

// Equal texts; on a difference, the first differing line is reported.
::testing::AssertionResult SameText(const std::string &got, const std::string &want) {
    if (got == want) return ::testing::AssertionSuccess();
    const auto a = SplitLines(got), b = SplitLines(want);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
        if (x != y)
            return ::testing::AssertionFailure()
                   << "line " << i + 1 << ": \"" << x << "\" instead of \"" << y << "\"";
    }
    // The texts differ but split into the same lines, so only the line ends are left as the
    // difference.
    return ::testing::AssertionFailure() << "line ends differ";
}

// --------------------------------------------------------------------------------------
// The factory file (its golden copy, with the frame's first window geometry, is checked
// with the frame)
// --------------------------------------------------------------------------------------

// The file DoSavePrefs writes from the state of the test, written beside path.
std::string FactoryText(const std::string &path) {
    // A separate name keeps the file under test untouched, and it is removed again because some
    // tests count the files in the folder. EXPECT is used since ASSERT cannot stand in a function
    // that returns a value.
    const std::string side = path + ".factory";
    EXPECT_EQ(DoSavePrefs(side.c_str()), 0u);
    const std::string text = ReadAll(side);
    std::filesystem::remove(side);
    return text;
}

// Walks through the written file by its empty lines: one comes before the first header, and one
// between a section's last value and the next header. A value written as an empty line would
// therefore end its section early and make the count wrong.
TEST_F(PrefsFile, SectionsHaveTheirLineCounts) {
    const std::string path = PathOf("Default.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const std::vector<std::string> lines = SplitLines(ReadAll(path));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "ORMEX1.3 Preferences");
    // Counted from the section tables of the file format.
    const std::vector<std::pair<std::string, int>> expected = {
        {"ORMEX1.3 Preferences", 67}, {"ORMEX2.0 Preferences", 107}, {"ORMEX2.2 Preferences", 59},
        {"ORMEX2.3 Preferences", 89}, {"ORMEX2.6 Preferences", 17},  {"ORMEX2.61 Preferences", 25},
        {"ORMEX3.1 Preferences", 25}, {"ORMEX3.2 Preferences", 148}};
    std::size_t i = 1;
    for (std::size_t s = 0; s < expected.size(); ++s) {
        ASSERT_LT(i, lines.size());
        EXPECT_EQ(lines[i], expected[s].first);
        std::size_t n = 0;
        ++i;
        while (i < lines.size() && !lines[i].empty()) {
            ++n;
            ++i;
        }
        EXPECT_EQ(n, static_cast<std::size_t>(expected[s].second)) << expected[s].first;
        ++i; // the empty line before the next header
    }
    // The last section ends at the end of the file, so i stops at lines.size() and the step over
    // the missing empty line adds one. With 1 + 8 headers + 537 values + 7 empty lines there are
    // 553 lines, and i is 554.
    EXPECT_EQ(i, lines.size() + 1) << "nothing after section 3.2";
    // The seventh value line repeats the fifth.
    EXPECT_EQ(lines[2 + 4], "1");
    // The empty line and the header take indexes 0 and 1, so value n is at index n + 1: the fifth
    // at 6 and the seventh at 8.
    EXPECT_EQ(lines[2 + 6], "1");
}

// Counts from the tables without writing a file. When this passes and SectionsHaveTheirLineCounts
// fails, the writer has left the tables; when both fail, a table has changed. One table entry can
// stand for several file lines, hence PrefsLineCount.
TEST(PrefsLayout, EveryTableLineCountMatchesTheFormat) {
    const std::vector<int> counts = {67, 107, 59, 89, 17, 25, 25, 148};
    const auto &sections = PrefsSections();
    ASSERT_EQ(sections.size(), counts.size());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        int n = 0;
        for (const PrefsLine &l : sections[s].lines)
            n += PrefsLineCount(l);
        EXPECT_EQ(n, counts[s]) << sections[s].version;
    }
}

// A setting cannot be saved in a section whose line table forgets it, and the line tables
// name only settings that say they are saved there.
TEST(PrefsLayout, SettingsTableAndLineTablesAgree) {
    // Holds, for each section, the addresses its table writes. The first loop fills it and checks
    // tables against settings; the second uses it to check the other way round.
    std::map<std::string, std::set<const void *>> bySection;
    for (const PrefsSection &s : PrefsSections())
        for (const PrefsLine &l : s.lines) {
            if (!l.isSetting) continue;
            const SettingDef *def = FindSetting(l.addr);
            ASSERT_NE(def, nullptr);
            // Entered before the Skip test below, so a line the reader throws away still counts as
            // written when the second loop looks for it.
            bySection[s.version].insert(l.addr);
            if (l.kind == PrefsLineKind::Skip) continue; // a repeat the reader throws away
            EXPECT_TRUE(SettingSavedIn(*def, s.version)) << def->name << " in " << s.version;
        }
    // The file field lists the sections a setting is saved in, separated by single spaces, or is
    // "-" for one that is not saved.
    for (const SettingDef &d : SettingsTable()) {
        if (d.file == "-") continue;
        std::size_t pos = 0;
        while (pos < d.file.size()) {
            std::size_t end = d.file.find(' ', pos);
            // The last name has no space after it. Its end must become the length of the text,
            // because npos + 1 is 0 and the loop would start over for ever. For "A B" pos goes 0,
            // 2, 4 and the loop ends.
            if (end == std::string::npos) end = d.file.size();
            const std::string sec = d.file.substr(pos, end - pos);
            EXPECT_TRUE(bySection[sec].count(d.addr)) << d.name << " not written in " << sec;
            pos = end + 1;
        }
    }
}

// --------------------------------------------------------------------------------------
// Round trip of every saved setting
// --------------------------------------------------------------------------------------

// Settings that the reader restores (not only written, like gWorldCoord).
std::set<const void *> RestoredSettings() {
    // Works on addresses, as the line tables do. A setting that has both a Skip line and a normal
    // one is in the set, since the normal line restores it.
    std::set<const void *> out;
    for (const PrefsSection &s : PrefsSections())
        for (const PrefsLine &l : s.lines)
            if (l.isSetting && l.kind != PrefsLineKind::Skip) out.insert(l.addr);
    return out;
}

// A value different from the factory one that the file format can carry exactly and that
// the reader's limits keep.
struct Changed {
    // Only the member that fits the type of the setting is filled; the others keep these start
    // values and are not looked at.
    f64 number = 0;
    std::string text;
    RGBColor colour{};
};

// Starts from the factory values in the settings table and not from the globals, so the result is
// the same whenever it is called. The map is keyed by setting name and leaves out settings that
// are not saved.
std::map<std::string, Changed> MakeChanges() {
    std::map<std::string, Changed> out;
    int k = 0;
    for (const SettingDef &d : SettingsTable()) {
        if (d.file == "-") continue;
        Changed c;
        switch (d.type) {
        case SettingType::Text:
            // The running number makes the texts differ from each other, so two text lines that
            // changed places would be noticed.
            c.text = "v" + std::to_string(k++);
            break;
        case SettingType::Colour:
            // These are 0.2, 0.8 and 1 of 65535, which come back exactly from three decimals.
            c.colour = {13107, 52428, 65535};
            break;
        case SettingType::U8:
            // Flags are turned over, so a factory 0 is tested as 1 and any other factory value as
            // 0.
            c.number = d.number == 0 ? 1 : 0;
            break;
        case SettingType::F32:
        case SettingType::F64:
            // A whole step also survives where a real number is written as an integer, as
            // gSelectMatchingCutoff is. A step of 0.5 would be lost there.
            c.number = d.number + 1.0;
            break;
        case SettingType::I16:
            c.number = d.number + 2;
            break;
        default:
            c.number = d.number + 1;
            break;
        }
        out[d.name] = c;
    }
    // Values that must stay within what other settings allow.
    out["gDrawMaxLines"].number = 12345; // drawing straight to the screen caps it at 15000
    // Both flag words use only bits that the file carries (see
    // EnergyFlagWordsKeepOnlyTheBitsTheFileCarries); a bit such as 0x0010 would not come back.
    out["gLocalEnergyEvaluationFlags"].number = 0x4085;
    out["gLocalEnergyMinimizationFlags"].number = 0x48C2;
    out["gLabelType"].number = 5;
    out["gStereoTypePrefs"].number = 2;
    out["Q3DviewKind"].number = 2;
    out["gNbDecimals"].number = 1;
    out["gReconstructSidechain"].number = 0; // saved as 0 or 1
    out["gSurfInitialColor"].number = 0;
    // A plain file name, because a name with a folder in it is not taken from the file.
    out["gAlignMatrixName"].text = "blosum62.txt";
    // This text and the next hold what the escaping has to deal with: a backslash, a dollar inside
    // and at the start, a space and a line feed.
    out["ORMEX_PDB_PATH"].text = "/data/my pdb/$HOME\\files";
    out["KM_Prefs.note"].text = "$ starts with a dollar\nand has two lines";
    out["gSocketInfo.host"].text = "mirror.example.org";
    return out;
}

// A name that no setting has fails here, which also catches a misspelt name in MakeChanges, where
// the square brackets would have added a new entry. The ASSERT leaves only this function, so the
// test goes on with the remaining changes not applied.
void ApplyChanges(const std::map<std::string, Changed> &changes) {
    for (const auto &[name, c] : changes) {
        const SettingDef *d = FindSettingByName(name);
        ASSERT_NE(d, nullptr) << name;
        if (d->type == SettingType::Text) {
            // Copies at most capacity - 1 bytes and fills the rest of that length with zeros. The
            // last byte of the field is not written here, so it has to be zero already when the
            // text fills the field.
            std::strncpy(static_cast<char *>(d->addr), c.text.c_str(), d->capacity - 1);
        } else if (d->type == SettingType::Colour) {
            *static_cast<RGBColor *>(d->addr) = c.colour;
        } else {
            SetSettingNumber(*d, c.number);
        }
    }
}

// Numbers may differ by 1e-6, which leaves room for 32-bit values but is far less than the
// smallest change MakeChanges makes.
void ExpectChanged(const SettingDef &d, const Changed &c) {
    if (d.type == SettingType::Text) {
        EXPECT_EQ(std::string(static_cast<const char *>(d.addr)), c.text) << d.name;
    } else if (d.type == SettingType::Colour) {
        EXPECT_EQ(*static_cast<const RGBColor *>(d.addr), c.colour) << d.name;
    } else {
        EXPECT_NEAR(GetSettingNumber(d), c.number, 1e-6) << d.name;
    }
}

// Compares with the factory value in the settings table itself, so no copy of the start state has
// to be kept.
void ExpectFactory(const SettingDef &d) {
    if (d.type == SettingType::Text) {
        EXPECT_EQ(std::string(static_cast<const char *>(d.addr)), d.text) << d.name;
    } else if (d.type == SettingType::Colour) {
        EXPECT_EQ(*static_cast<const RGBColor *>(d.addr), d.colour) << d.name;
    } else {
        EXPECT_NEAR(GetSettingNumber(d), d.number, 1e-6) << d.name;
    }
}

// Channels that three decimals carry exactly (0, 0.2, 0.4, 0.8, 1).
const u16 kExact[5] = {0, 13107, 26214, 52428, 65535};

// Takes away what a test has set, so a changed value seen after ReadPrefs can only have come from
// the file.
void ResetToFactory() {
    InitStartSettings();
    InitDefaultSettings();
}

TEST_F(PrefsFile, EverySavedSettingSurvivesWriteAndRead) {
    const auto changes = MakeChanges();
    ApplyChanges(changes);
    // The red channel goes through kExact in turn, so neighbouring colours differ and a table read
    // one place off would fail: colour 6 has 13107, colour 7 has 26214.
    for (int i = 0; i < kNamedColorCount; ++i)
        gRGBColor[i] = {kExact[i % 5], 0, 65535};
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);

    ResetToFactory();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    const auto restored = RestoredSettings();
    int checked = 0;
    for (const SettingDef &d : SettingsTable()) {
        // Settings that are written but not restored are passed over, as the reset has put them
        // back to their factory value.
        if (!restored.count(d.addr)) continue;
        // The at call throws for a setting that the reader restores but that the settings table
        // marks as not saved, so such a disagreement cannot go by unnoticed.
        ExpectChanged(d, changes.at(d.name));
        ++checked;
    }
    // Without a lower bound the test would pass with an empty table, having compared nothing.
    EXPECT_GT(checked, 300);
    for (int i = 0; i < kNamedColorCount; ++i)
        EXPECT_EQ(gRGBColor[i], (RGBColor{kExact[i % 5], 0, 65535})) << i;
}

// Each value is changed before the save. If one of them were written and read after all, the
// changed value would come back in place of the factory one.
TEST_F(PrefsFile, SettingsNotSavedStartFromTheirFactoryValue) {
    gMultimerLink = 1;
    gSocketInfo.socket = 42;
    KM_Prefs->pollJobs = 0;
    Ribbons_Prefs->reserved[0] = 7;
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    ResetToFactory();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gMultimerLink, 0);
    EXPECT_EQ(gSocketInfo.socket, 0);
    EXPECT_EQ(KM_Prefs->pollJobs, 1);
    EXPECT_EQ(Ribbons_Prefs->reserved[0], 0);
}

// --------------------------------------------------------------------------------------
// Files cut short
// --------------------------------------------------------------------------------------

TEST_F(PrefsFile, FileCutAfterEachSectionKeepsLaterSectionsAtTheirValues) {
    const auto changes = MakeChanges();
    ApplyChanges(changes);
    const std::string full = PathOf("full.prf");
    ASSERT_EQ(DoSavePrefs(full.c_str()), 0u);
    const std::string text = ReadAll(full);
    const auto &sections = PrefsSections();
    const auto restored = RestoredSettings();

    // Each turn cuts the same full text one section later and reads it from a fresh factory state.
    // The read must succeed every time, so sections missing at the end are no error.
    for (std::size_t k = 0; k < sections.size(); ++k) {
        SCOPED_TRACE("cut after section " + sections[k].version);
        std::string cut = text;
        // The search finds the line feed of the empty line before the next header, and + 1 keeps
        // it, so the cut falls exactly before the header. After the last section there is nothing
        // to cut and the whole file is read.
        if (k + 1 < sections.size())
            cut = text.substr(0, text.find("\n" + sections[k + 1].header) + 1);
        const std::string path = PathOf("cut.prf");
        WriteAll(path, cut);
        // Needed in each turn: the values read in the turn before would otherwise stand in for
        // sections that are cut off now.
        ResetToFactory();
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        for (const SettingDef &d : SettingsTable()) {
            if (!restored.count(d.addr)) continue;
            bool read = false;
            // A setting may be saved in more than one section, so it counts as read when any
            // section up to the cut holds it.
            for (std::size_t j = 0; j <= k; ++j)
                read = read || SettingSavedIn(d, sections[j].version);
            if (read)
                ExpectChanged(d, changes.at(d.name));
            else
                ExpectFactory(d);
        }
    }
}

TEST_F(PrefsFile, LastLineWithoutLineEndIsRead) {
    const std::string path = PathOf("p.prf");
    // The fifth value, 7, ends with the file and not with a line feed. The values after it are
    // absent, so they keep what they had.
    WriteAll(path, "\nORMEX1.3 Preferences\n5000\n0\n0\n1\n7");
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gDrawMaxLines, 5000);
    EXPECT_EQ(gLiveDrawStereoPairs, 0);
    EXPECT_EQ(gLiveDrawHydrogens, 1);
    EXPECT_EQ(gLiveDrawIncrement, 7);
    EXPECT_DOUBLE_EQ(HbondParams[0], 1.2); // not in the file
}

TEST_F(PrefsFile, OnlySection13IsAccepted) {
    const std::string full = PathOf("full.prf");
    gLabelTextSize = 11;
    gRachaBlackBg = 0;
    ASSERT_EQ(DoSavePrefs(full.c_str()), 0u);
    const std::string text = ReadAll(full);
    // Keeps everything up to the second header. The label size was saved before the cut and comes
    // back as 11; the background flag was saved as 0 after it, so the factory 1 stays.
    WriteAll(full, text.substr(0, text.find("\nORMEX2.0") + 1));
    ResetToFactory();
    ASSERT_EQ(ReadPrefs(full.c_str()), 0u);
    EXPECT_EQ(gLabelTextSize, 11);
    EXPECT_EQ(gRachaBlackBg, 1);
}

// --------------------------------------------------------------------------------------
// Refused files and headers
// --------------------------------------------------------------------------------------

TEST_F(PrefsFile, RefusedFilesChangeNothing) {
    // The binary case is given its length of 10 because it holds zero bytes, at which a plain C
    // string would end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"wrong version", "\nORMEX1.2 Preferences\n5000\n"},
        {"other program", "\nSOMETHING1.3 Preferences\n5000\n"},
        {"empty file", ""},
        {"only blank lines", "\n\n\r\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
    for (const auto &[what, text] : cases) {
        SCOPED_TRACE(what);
        const std::string path = PathOf("bad.prf");
        WriteAll(path, text);
        // The value 777 is not in any of the files, so finding it again shows that no line was
        // applied before the refusal.
        gDrawMaxLines = 777;
        EXPECT_EQ(ReadPrefs(path.c_str()), 1u);
        EXPECT_EQ(gDrawMaxLines, 777);
    }
    EXPECT_EQ(ReadPrefs(PathOf("missing.prf").c_str()), 1u);
    EXPECT_EQ(ReadPrefs(dir.c_str()), 1u); // a folder
    // Header and values are well formed, so the size is the only thing that can have the file
    // refused. The loop adds two bytes at a time until the text reaches 2097152 bytes.
    std::string huge = "\nORMEX1.3 Preferences\n";
    while (huge.size() < (2u << 20))
        huge += "5\n";
    WriteAll(PathOf("huge.prf"), huge);
    EXPECT_EQ(ReadPrefs(PathOf("huge.prf").c_str()), 1u);
    EXPECT_EQ(gDrawMaxLines, 777);
}

TEST_F(PrefsFile, MisspeltLaterHeaderStopsQuietly) {
    const std::string path = PathOf("p.prf");
    gLabelTextSize = 11;
    gRachaBlackBg = 0;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    std::string text = ReadAll(path);
    // Both names have eight characters, so only the header changes. The section before it is
    // applied and what follows is left out, yet the read still answers 0.
    text.replace(text.find("ORMEX2.0"), 8, "ORMEX2.1");
    WriteAll(path, text);
    ResetToFactory();
    EXPECT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gLabelTextSize, 11);
    EXPECT_EQ(gRachaBlackBg, 1);
}

// The answer 1 says that no settings were read. The refused bytes are kept unchanged under the
// .bak name, a factory file takes the old place, and the notice names the backup so the user can
// find it.
TEST_F(PrefsFile, RefusedDefaultFileIsKeptAsBackup) {
    const std::string path = PathOf("Default.prf");
    const std::string damaged = "this is not a preferences file\n";
    WriteAll(path, damaged);
    std::string notice;
    EXPECT_EQ(ReadOrCreatePrefs(path.c_str(), &notice), 1u);
    EXPECT_EQ(ReadAll(path + ".bak"), damaged);
    EXPECT_TRUE(SameText(ReadAll(path), FactoryText(path)));
    EXPECT_NE(notice.find("Default.prf.bak"), std::string::npos) << notice;
}

TEST_F(PrefsFile, MissingDefaultFileIsCreatedWithoutNotice) {
    const std::string path = PathOf("Default.prf");
    // The text put in beforehand shows that the notice is emptied and not just left alone. A
    // missing file also answers 1, though nothing went wrong.
    std::string notice = "x";
    EXPECT_EQ(ReadOrCreatePrefs(path.c_str(), &notice), 1u);
    EXPECT_EQ(notice, "");
    EXPECT_TRUE(SameText(ReadAll(path), FactoryText(path)));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    // And the next start reads it.
    EXPECT_EQ(ReadOrCreatePrefs(path.c_str(), &notice), 0u);
}

TEST_F(PrefsFile, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    const std::string path = PathOf("Default.prf");
    WriteAll(path, "old contents\n");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const std::string written = ReadAll(path);
    EXPECT_NE(written, "old contents\n");
    EXPECT_TRUE(SameText(written, FactoryText(path)));
    // Counts whatever is in the folder: the one entry is the preferences file itself, as
    // FactoryText has removed its own.
    int files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(PrefsFile, FailedWriteLeavesTheOldFile) {
    // The folders on the way are not created, so the save fails before any file exists.
    EXPECT_EQ(DoSavePrefs(PathOf("no/such/folder/Default.prf").c_str()), 1u);
    // A folder where the file should be: the temporary file cannot replace it.
    const std::string path = PathOf("Default.prf");
    // The folder is given something inside it, as even an empty folder might be replaced on some
    // systems.
    std::filesystem::create_directories(path + "/inside");
    EXPECT_EQ(DoSavePrefs(path.c_str()), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    int files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
        ++files;
    // The one entry is the folder itself, so the failed save has removed its temporary file.
    EXPECT_EQ(files, 1);
}

// --------------------------------------------------------------------------------------
// Line ends and texts
// --------------------------------------------------------------------------------------

std::string WithLineEnds(const std::string &lf, const std::string &end) {
    // The input must have plain line feeds only, as DoSavePrefs writes them; a carriage return
    // already there would be kept and come out twice.
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

TEST_F(PrefsFile, EveryLineEndReadsTheWholeFile) {
    const auto changes = MakeChanges();
    ApplyChanges(changes);
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const std::string lf = ReadAll(path);
    const auto restored = RestoredSettings();
    // The same saved text is read with each kind of line end. The line feed inside KM_Prefs.note
    // has to come back as a line feed even when the file has none left, which works only because
    // the writer does not put it in the file as a real line end.
    for (const std::string end : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(end == "\r\n" ? "CR LF" : end == "\r" ? "CR" : "LF");
        WriteAll(path, WithLineEnds(lf, end));
        ResetToFactory();
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        for (const SettingDef &d : SettingsTable())
            if (restored.count(d.addr)) ExpectChanged(d, changes.at(d.name));
    }
}

TEST_F(PrefsFile, TextsSurviveWhateverTheyHold) {
    // Besides odd contents these include texts that look like an escape already, such as a dollar
    // followed by a backslash and an n. They must not be turned into something else when read.
    const std::vector<std::string> texts = {
        "$", "$$", "$abc", "a\nb", "\r\n", "back\\slash", "$\\n literal", "ends with \\", "plain"};
    const std::string path = PathOf("p.prf");
    for (const std::string &t : texts) {
        SCOPED_TRACE(t);
        std::strcpy(KM_Prefs->note, t.c_str());
        ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
        // Another text is put in first, so a reader that skipped the line would leave "changed"
        // behind.
        std::strcpy(KM_Prefs->note, "changed");
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        EXPECT_EQ(std::string(KM_Prefs->note), t);
    }
}

TEST_F(PrefsFile, PlainTextsAreWrittenAsTheyAre) {
    std::strcpy(KM_Prefs->userName, "C:\\users\\me");
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const auto lines = SplitLines(ReadAll(path));
    // The backslashes are not doubled, so a text that needs no escaping can be read in the file as
    // it was typed. LineIndex counts the values of a section from 1.
    EXPECT_EQ(lines[LineIndex(lines, "ORMEX2.0", 32)], "C:\\users\\me");
    EXPECT_EQ(lines[LineIndex(lines, "ORMEX2.0", 34)], "$"); // empty note
}

TEST_F(PrefsFile, LongTextIsCutToItsField) {
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    auto lines = SplitLines(ReadAll(path));
    // The field takes 31 characters and the closing zero. The other 69 must be dropped, not
    // carried into the next value, which is why the line after it is checked as well.
    lines[LineIndex(lines, "ORMEX3.2", 126)] = std::string(100, 'h');
    lines[LineIndex(lines, "ORMEX3.2", 127)] = "next";
    WriteAll(path, JoinLines(lines));
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(std::string(gSocketInfo.host), std::string(31, 'h'));
    EXPECT_STREQ(gSocketInfo.host2, "next");
}

TEST_F(PrefsFile, PasswordAndTokenNeverReachTheFile) {
    const std::vector<std::string> secrets = {"S3cr3t-pw", "$dollar-secret", "line\nfeed-secret",
                                              "sp ace"};
    const std::string path = PathOf("Default.prf");
    for (const std::string &s : secrets) {
        SCOPED_TRACE(s);
        std::strncpy(KM_Prefs->password, s.c_str(), sizeof KM_Prefs->password - 1);
        std::strncpy(KM_Prefs->token, ("tok-" + s).c_str(), sizeof KM_Prefs->token - 1);
        ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
        const std::string text = ReadAll(path);
        // Only the part before a line feed is searched for, since a line feed written in escaped
        // form would hide the whole text from the search. A text without one gives npos here and
        // is searched for in full.
        const std::string piece = s.substr(0, s.find('\n'));
        EXPECT_EQ(text.find(piece), std::string::npos);
        EXPECT_EQ(text.find("tok-"), std::string::npos);
        // Reading a file leaves what was typed in memory.
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        EXPECT_EQ(std::string(KM_Prefs->password), s);
    }
}

// --------------------------------------------------------------------------------------
// Values as the format specifies them
// --------------------------------------------------------------------------------------

TEST_F(PrefsFile, FormatEdgeCases) {
    // Values are first checked as text in the file and then as they read back. The cutoff 2.9 is
    // cut to "2", not rounded to 3, so the fraction is gone and 2.0 returns.
    const std::string path = PathOf("p.prf");
    gSelectMatchingCutoff = 2.9;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    auto lines = SplitLines(ReadAll(path));
    EXPECT_EQ(lines[LineIndex(lines, "ORMEX2.0", 5)], "2");
    EXPECT_EQ(lines[LineIndex(lines, "ORMEX1.3", 8)], "1.200");
    EXPECT_EQ(lines[LineIndex(lines, "ORMEX3.2", 5)], "-1.800");
    EXPECT_EQ(lines[LineIndex(lines, "ORMEX1.3", 61)], "1.000"); // label colour red
    // "$" in an integer position reads as 0.
    lines[LineIndex(lines, "ORMEX1.3", 2)] = "$";
    WriteAll(path, JoinLines(lines));
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_DOUBLE_EQ(gSelectMatchingCutoff, 2.0);
    EXPECT_EQ(gLiveDrawStereoPairs, 0);
}

TEST_F(PrefsFile, EnergyFlagWordsKeepOnlyTheBitsTheFileCarries) {
    const std::string path = PathOf("p.prf");
    // Each pair is the word saved and the word read. Bit 0x0010 is dropped, so 0x40FF gives
    // 0x40EF; 0x0080 comes back with 0x4000 added; and 0x0F10 holds nothing that is kept, so it
    // gives 0.
    for (const auto &[written, read] : std::vector<std::pair<u16, u16>>{
             {0x40EF, 0x40EF}, {0x40FF, 0x40EF}, {0x0080, 0x4080}, {0x0F10, 0x0000}}) {
        gLocalEnergyEvaluationFlags = written;
        ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
        // Has bits that none of the expected words has, such as 0x1000, so the test fails if the
        // reader only adds bits to the old word.
        gLocalEnergyEvaluationFlags = 0x1234;
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        EXPECT_EQ(gLocalEnergyEvaluationFlags, read) << std::hex << written;
    }
    // The minimization word keeps bit 0x0800 as well, which the evaluation word loses in the last
    // pair above.
    gLocalEnergyMinimizationFlags = 0x48EF;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    gLocalEnergyMinimizationFlags = 0;
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gLocalEnergyMinimizationFlags, 0x48EF);
}

TEST_F(PrefsFile, EmptyMatrixNameLeavesItButEmptyHostEmptiesIt) {
    const std::string path = PathOf("p.prf");
    // Both texts are saved empty and then given a value in memory. The matrix name keeps that
    // value, while the host is emptied: for a host, empty is a setting like any other.
    std::strcpy(gAlignMatrixName, "");
    gSocketInfo.host[0] = 0;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    std::strcpy(gAlignMatrixName, "pam250.txt");
    std::strcpy(gSocketInfo.host, "somewhere");
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_STREQ(gAlignMatrixName, "pam250.txt");
    EXPECT_STREQ(gSocketInfo.host, "");
}

TEST_F(PrefsFile, MatrixNameCannotLeaveTheMatrixFolder) {
    const std::string path = PathOf("p.prf");
    // The names climb out of the folder, start at the root, are the parent folder itself, or go
    // into a subfolder. The test looks only at the outcome: after the read the name set in memory
    // is still there.
    for (const std::string bad : {"../../etc/passwd", "/etc/passwd", "..", "sub/dir.txt"}) {
        std::strcpy(gAlignMatrixName, bad.c_str());
        ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
        std::strcpy(gAlignMatrixName, "default.txt");
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        EXPECT_STREQ(gAlignMatrixName, "default.txt") << bad;
    }
}

TEST_F(PrefsFile, MapSlotFieldsRoundTrip) {
    const std::string path = PathOf("p.prf");
    // The reference is used again after the reset, which works because EMap stays in place and
    // only its contents change.
    MapRecord &m0 = EMap[0];
    m0.showLevel[1] = 1;
    m0.dottedLevel[0] = 0;
    // 2.25 is exact both in 32 bits and with three decimals, so the comparison needs no wider
    // tolerance.
    m0.level[0] = 2.25f;
    m0.levelColor[1] = {0, 65535, 13107};
    m0.halfSize[2] = 12.5;
    m0.displayStyle = 2;
    m0.coarse[1] = 1;
    m0.drawCell = 1;
    EMap[1].levelColor[0] = {65535, 65535, 0};
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    ResetAllGlobals();
    // Shows that the reset has reached the maps; without it the checks below could pass on values
    // left from before the save.
    EXPECT_FLOAT_EQ(EMap[0].level[0], 1.0f);
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(m0.showLevel[1], 1);
    EXPECT_EQ(m0.dottedLevel[0], 0);
    EXPECT_FLOAT_EQ(m0.level[0], 2.25f);
    EXPECT_EQ(m0.levelColor[1], (RGBColor{0, 65535, 13107}));
    EXPECT_DOUBLE_EQ(m0.halfSize[2], 12.5);
    EXPECT_EQ(m0.displayStyle, 2u);
    EXPECT_EQ(m0.coarse[1], 1);
    EXPECT_EQ(m0.drawCell, 1);
    EXPECT_EQ(EMap[1].levelColor[0], (RGBColor{65535, 65535, 0}));
    EXPECT_EQ(EMap[1].levelColor[1], (RGBColor{0, 16383, 32767})); // not in the file: start value
}

// --------------------------------------------------------------------------------------
// Window geometry
// --------------------------------------------------------------------------------------

// Places a window: screen position and content rectangle (its stereo geometry is kept).
void Place(SavedWindow which, i16 top, i16 left, i16 width, i16 height) {
    // Starts from the present geometry, so the fields that are not set here stay as they are.
    WindowGeometry g = GetWindowGeometry(which);
    g.top = top;
    g.left = left;
    // A Rect is given as top, left, bottom, right, so the height comes before the width.
    g.content = Rect{0, 0, height, width};
    SetWindowGeometry(which, g);
}

TEST_F(PrefsFile, WindowGeometryRules) {
    const std::string path = PathOf("p.prf");
    Place(SavedWindow::Ramachandran, 100, 200, 260, 250);
    // Taken as saved, the panel would run to 789 + 300 = 1089 on a screen 1024 wide. With its own
    // width of 185 it ends at 974.
    Place(SavedWindow::ControlPanel, 40, 789, 300, 668);
    Place(SavedWindow::Tool, 60, 20, 700, 80);
    Place(SavedWindow::Layers, 10, 554, 250, 60); // too high: not applied
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    ResetAllGlobals();
    // Set after the reset and different from the saved top of 10, so the check below can tell a
    // refused geometry from an applied one.
    Place(SavedWindow::Layers, 40, 554, 250, 60);
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    const WindowGeometry racha = GetWindowGeometry(SavedWindow::Ramachandran);
    EXPECT_EQ(racha.top, 100);
    EXPECT_EQ(racha.left, 200);
    EXPECT_EQ(racha.content.right, 260);
    EXPECT_EQ(racha.content.bottom, 250);
    // The control panel keeps its width, the tool window its size.
    EXPECT_EQ(GetWindowGeometry(SavedWindow::ControlPanel).content.right, 185);
    const WindowGeometry tool = GetWindowGeometry(SavedWindow::Tool);
    EXPECT_EQ(tool.top, 60);
    EXPECT_EQ(tool.content.right, 640);
    EXPECT_EQ(tool.content.bottom, 55);
    const WindowGeometry layers = GetWindowGeometry(SavedWindow::Layers);
    EXPECT_EQ(layers.top, 40);
    EXPECT_EQ(layers.left, 554);
}

TEST_F(PrefsFile, WindowsOffScreenKeepTheirGeometry) {
    const std::string path = PathOf("p.prf");
    Place(SavedWindow::Layers, 40, 554, 250, 60);
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const auto lines0 = SplitLines(ReadAll(path));
    // With the 8 pixel margin the last allowed edge is 1015 across and 759 down. So 900 + 250 =
    // 1150 is too far right, and 700 + 60 = 760 is one pixel too low. In the last case 32000 +
    // 32000 = 64000 does not fit 16 bits: it would wrap to -1536 and look as if it were on the
    // screen, so the sum needs a wider type.
    struct Case {
        const char *what;
        int top, left, width, height;
    };
    // Layers window geometry, section 2.6 lines 9 to 12, on the 1024 x 768 screen.
    const Case cases[] = {
        {"top above 20", 10, 100, 250, 60},       {"right edge off screen", 100, 900, 250, 60},
        {"bottom off screen", 700, 100, 250, 60}, {"negative left", 100, -500, 250, 60},
        {"negative size", 100, 100, -250, 60},    {"16-bit overflow", 100, 32000, 32000, 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = lines0;
        // The four lines follow each other as top, left, width and height.
        const std::size_t i = LineIndex(lines, "ORMEX2.6", 9);
        lines[i] = std::to_string(c.top);
        lines[i + 1] = std::to_string(c.left);
        lines[i + 2] = std::to_string(c.width);
        lines[i + 3] = std::to_string(c.height);
        WriteAll(path, JoinLines(lines));
        // Each case begins from a geometry that fits, so the values checked below are those the
        // window had before the read.
        Place(SavedWindow::Layers, 40, 554, 250, 60);
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        const WindowGeometry layers = GetWindowGeometry(SavedWindow::Layers);
        EXPECT_EQ(layers.top, 40);
        EXPECT_EQ(layers.left, 554);
        EXPECT_EQ(layers.content.right, 250);
    }
}

TEST_F(PrefsFile, GraphicWindowTakesTheSavedSize) {
    const std::string path = PathOf("p.prf");
    // The size is made different from the 739 by 568 content rectangle set below, so the check can
    // tell which of the two comes back.
    gGLwinW = 500;
    gGLwinH = 300;
    Place(SavedWindow::Graphic, 115, 20, 739, 568);
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    ResetToFactory();
    Place(SavedWindow::Graphic, 5, 20, 1, 1); // the saved geometry (top 115) then applies over it
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gGLwinW, 500);
    EXPECT_EQ(GetWindowGeometry(SavedWindow::Graphic).top, 115);
}

// The 3D view left partly off the screen when the program quit (or saved on a larger
// screen) comes back at the size it had, moved onto the screen (on the 1024 x 768 screen,
// with the margins of the other windows: 8 pixels at the right and bottom, the content at
// 20 or below); a size larger than the screen is cut to it; what is no size keeps the
// geometry the window had.
TEST_F(PrefsFile, AViewLeftPartlyOffTheScreenComesBackAtItsSizeOnTheScreen) {
    const std::string path = PathOf("p.prf");
    // Places are moved just far enough. With the last edges at 1015 and 759, a width of 500 puts
    // the left at 1015 - 500 = 515, and a height of 300 puts the top at 759 - 300 = 459. A view
    // larger than the screen gets the full width of 1024 and, below the top of 20, 768 - 20 = 748
    // in height, without the margins.
    struct Case {
        const char *what;
        i16 top, left, width, height;         // saved
        i16 toTop, toLeft, toWidth, toHeight; // read back
    } cases[] = {
        {"fits: as saved", 100, 200, 500, 300, 100, 200, 500, 300},
        {"right edge off the screen", 100, 900, 500, 300, 100, 515, 500, 300},
        {"bottom off the screen", 600, 100, 500, 300, 459, 100, 500, 300},
        {"left of the screen", 100, -200, 500, 300, 100, 0, 500, 300},
        {"above the menu bar", 5, 100, 500, 300, 20, 100, 500, 300},
        {"larger than the screen", 300, 400, 2000, 1000, 20, 0, 1024, 748},
        {"no size: not applied", 100, 200, -50, 300, 115, 20, 600, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Place(SavedWindow::Graphic, c.top, c.left, c.width, c.height);
        ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
        // Set after the save, so these are the values in memory and not the ones just written. The
        // row with no size expects this 600 by 400, at the place set two lines below.
        gGLwinW = 600;
        gGLwinH = 400;
        Place(SavedWindow::Graphic, 115, 20, 1, 1);
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        const WindowGeometry g = GetWindowGeometry(SavedWindow::Graphic);
        EXPECT_EQ(g.top, c.toTop);
        EXPECT_EQ(g.left, c.toLeft);
        EXPECT_EQ(g.content.right, c.toWidth);
        EXPECT_EQ(g.content.bottom, c.toHeight);
    }
}

// The windows whose size is the user's (the alignment window, the Ramachandran plot, the
// control panel, as the 3D view above) come back at that size when their saved geometry does
// not fit the rule of the others: the frame places a window with its frame against the
// screen's bottom, past the rule's 8 pixels, and such a window lost its size at every start
// (an alignment window 900 pixels wide came back 1390 wide). Its place is moved onto the
// screen; the frame places it when it opens. The alignment window's height 0 (the height of
// its lines) is kept as such.
TEST_F(PrefsFile, WindowsTheUserSizesKeepTheirSizeAgainstTheScreensEdges) {
    const std::string path = PathOf("p.prf");
    // The same edges hold here: 759 - 62 = 697 for the first window, 1015 - 900 = 115 for the
    // second, 759 - 295 = 464 and 759 - 725 = 34 for the last two. The control panel's right edge,
    // 830 + 185 = 1015, is exactly on the limit, so its left stays.
    struct Case {
        const char *what;
        SavedWindow which;
        i16 top, left, width, height;         // saved, on the 1024 x 768 screen
        i16 toTop, toLeft, toWidth, toHeight; // read back
    } cases[] = {
        {"alignment against the bottom", SavedWindow::Alignment, 700, 4, 900, 62, 697, 4, 900, 62},
        {"alignment at its lines' height, too wide", SavedWindow::Alignment, 700, 200, 900, 0, 700,
         115, 900, 0},
        {"Ramachandran against the bottom", SavedWindow::Ramachandran, 470, 600, 300, 295, 464, 600,
         300, 295},
        {"control panel against the bottom", SavedWindow::ControlPanel, 40, 830, 185, 725, 34, 830,
         185, 725},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.which, c.top, c.left, c.width, c.height);
        ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
        // No row has a size of 300 by 300, so a saved geometry that was refused would show at
        // once.
        Place(c.which, 40, 20, 300, 300);
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        const WindowGeometry g = GetWindowGeometry(c.which);
        EXPECT_EQ(g.top, c.toTop);
        EXPECT_EQ(g.left, c.toLeft);
        EXPECT_EQ(g.content.right, c.toWidth);
        EXPECT_EQ(g.content.bottom, c.toHeight);
    }
}

// --------------------------------------------------------------------------------------
// Damaged values are kept within the dialogs' limits
// --------------------------------------------------------------------------------------

TEST_F(PrefsFile, DamagedValuesAreLimited) {
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const auto lines0 = SplitLines(ReadAll(path));
    // A case replaces the value at the given line of a section, counted from 1, and its function
    // looks at the global after the read. The functions capture nothing, so they see the state at
    // the time they are called.
    struct Case {
        const char *header;
        int line;
        const char *text;
        std::function<bool()> ok;
    };
    // A number out of range usually goes to the nearer limit: 0 letters per line gives 1, and
    // 70000 gives 500. Some settings do otherwise: 9 decimals give 3, and display style 9 gives 1.
    // The cutoff distance may be 0 or start at 3, so 1.5 is raised to 3 but -4 becomes 0. "nan"
    // reads as 0, and "inf" gives the lower limit of 1 for gProtDiel, so it is not treated as a
    // very large number. -40000 must not wrap to 25536 in 16 bits.
    const std::vector<Case> cases = {
        {"ORMEX1.3", 5, "0", [] { return gLiveDrawIncrement == 1; }},
        {"ORMEX1.3", 5, "-40000", [] { return gLiveDrawIncrement == 1; }},
        {"ORMEX1.3", 60, "9", [] { return gNbDecimals == 3; }},
        {"ORMEX1.3", 49, "99", [] { return Q3DatomSmoothness == 13; }},
        {"ORMEX1.3", 22, "nan", [] { return gConncetionThreahold == 0.0; }},
        {"ORMEX2.0", 26, "0", [] { return gNbAAperLine == 1; }},
        {"ORMEX2.0", 26, "70000", [] { return gNbAAperLine == 500; }},
        {"ORMEX2.0", 1, "10", [] { return Q3D_CArelativesize == 100; }},
        {"ORMEX2.0", 7, "40", [] { return gSurfQuality == 6; }},
        {"ORMEX2.2", 16, "0", [] { return Ribbons_Prefs->strandCount == 1; }},
        {"ORMEX2.2", 17, "500", [] { return Ribbons_Prefs->strandCountMoving == 21; }},
        {"ORMEX2.3", 20, "0", [] { return gDotDensity == 1; }},
        {"ORMEX2.3", 21, "50", [] { return gSurfDotDensity == 13; }},
        {"ORMEX2.3", 82, "9", [] { return EMap[0].displayStyle == 1; }},
        {"ORMEX2.6", 13, "0", [] { return gViewAngle == 1.0; }},
        {"ORMEX2.6", 13, "1e308", [] { return gViewAngle == 179.0; }},
        {"ORMEX3.2", 50, "1.5", [] { return gNonBondedCutoffDist == 3.0f; }},
        {"ORMEX3.2", 50, "-4", [] { return gNonBondedCutoffDist == 0.0f; }},
        {"ORMEX3.2", 2, "0.5", [] { return gProtDiel == 1.0f; }},
        {"ORMEX3.2", 11, "300", [] { return gSolventDiel == 255.0f; }},
        {"ORMEX3.2", 12, "-1", [] { return gIonicStrength == 0.0f; }},
        {"ORMEX3.2", 10, "0", [] { return gPbUpdateCycles == 1; }},
        {"ORMEX3.2", 45, "99999999", [] { return gLocalHarmSelected == 1000000; }},
        {"ORMEX3.2", 72, "0", [] { return gGLwinW == 200; }},
        {"ORMEX3.2", 73, "30000", [] { return gGLwinH == 768; }},
        {"ORMEX3.2", 2, "inf", [] { return gProtDiel == 1.0f; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.header) + " line " + std::to_string(c.line) + " = " + c.text);
        // Every case starts from the undamaged lines, so one wrong value is tested at a time.
        auto lines = lines0;
        lines[LineIndex(lines, c.header, c.line)] = c.text;
        WriteAll(path, JoinLines(lines));
        ResetToFactory();
        ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
        EXPECT_TRUE(c.ok());
    }
}

TEST_F(PrefsFile, DirectDrawingCapsTheLineBudget) {
    const std::string path = PathOf("p.prf");
    gAllowDirect2Screen = 1;
    // More than direct drawing allows. The saved flag and the saved number have to be looked at
    // together for the result to be 15000.
    gDrawMaxLines = 20000;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    ResetToFactory();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gDrawMaxLines, 15000);
}

TEST_F(PrefsFile, HardwareStereoKindSwitchesStereoOff) {
    const std::string path = PathOf("p.prf");
    gStereoTypePrefs = 1;
    gStereoDisplay = 1;
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    // Turned off by hand after saving it as on, so a 1 found after the read could only have come
    // from the file.
    gStereoDisplay = 0;
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    EXPECT_EQ(gStereoTypePrefs, 1);
    EXPECT_EQ(gStereoDisplay, 0);
}

} // namespace
} // namespace ormex
