// The map readers against an independent reading: the CCP4 / MRC maps (small model-density
// fixtures and, when the shared data is beside the repository, the example maps) compared
// with gemmi's reading of the same files, and the other formats with the values their
// writer put in (tools/gen_map_fixtures.py wrote the fixtures and reference.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/folders.h"
#include "core/progress.h"
#include "core/reset.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "phimap_bytes.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

// Loads maps through each reader into the EMap table and checks the result against values read
// from a reference file or computed in the test. Most tests go through the fixture's Load, which
// picks the next free slot, calls the reader and counts the map on success, so slot indices in the
// tests depend on the resets before them. The damage tests copy a good file, alter a few bytes and
// require a refusal that leaves the table unchanged. The last tests hook the map dialog, the
// long-job clock and the quit signal, all process-wide state that each test puts back before it
// ends.
struct RefPoint {
    i32 x, y, z;
    f64 value;
};
// One "map" block of reference.txt. Extents and starts are in file order (columns, rows,
// sections), while intervals and cell are in x, y, z order; axes holds the 1-based crystal axis of
// each file direction and links the two.
struct RefMap {
    i32 extentFile[3] = {}, startFile[3] = {}, intervals[3] = {}, axes[3] = {};
    f64 cell[6] = {};
    i32 spaceGroup = 0;
    // Stays 0 when the block has no such line or the header carries no rms; ExpectLikeGemmi then
    // compares sigma with the computed one.
    f64 rmsHeader = 0;
    f64 min = 0, max = 0, mean = 0, sigma = 0;
    // Set by an extent_file line. Blocks with only points and a cell leave it false, and
    // ExpectLikeGemmi refuses to run on them.
    bool hasHeader = false;
    std::vector<RefPoint> points;
};

std::string FixturePath(const std::string &name) {
    return std::string(ORMEX_FIXTURES) + "/maps/" + name;
}

// The file is parsed once, on the first call, and the same map is shared by all tests. If the file
// cannot be opened the map is empty and the callers' at() throws, so a missing reference never
// passes as a match.
const std::map<std::string, RefMap> &References() {
    static const std::map<std::string, RefMap> refs = [] {
        std::map<std::string, RefMap> out;
        std::ifstream in(FixturePath("reference.txt"));
        std::string line;
        // Points into the std::map, whose elements do not move when others are added, so it stays
        // valid until the next "map" line replaces it.
        RefMap *cur = nullptr;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string key;
            s >> key;
            if (key == "map") {
                std::string name;
                s >> name;
                cur = &out[name];
            } else if (!cur || key.empty() || key[0] == '#') {
                // Skips comments, blank lines and whatever comes before the first "map" line. The
                // test for an empty key comes before key[0] is looked at.
                continue;
            } else if (key == "extent_file") {
                s >> cur->extentFile[0] >> cur->extentFile[1] >> cur->extentFile[2];
                cur->hasHeader = true;
            } else if (key == "start_file") {
                s >> cur->startFile[0] >> cur->startFile[1] >> cur->startFile[2];
            } else if (key == "intervals") {
                s >> cur->intervals[0] >> cur->intervals[1] >> cur->intervals[2];
            } else if (key == "cell" || key == "cell_dn6") {
                // Three lengths, then three angles. The DN6 block has its own key for the cell but
                // fills the same field.
                for (f64 &c : cur->cell)
                    s >> c;
            } else if (key == "axes") {
                s >> cur->axes[0] >> cur->axes[1] >> cur->axes[2];
            } else if (key == "spacegroup") {
                s >> cur->spaceGroup;
            } else if (key == "rms_header") {
                s >> cur->rmsHeader;
            } else if (key == "stats") {
                s >> cur->min >> cur->max >> cur->mean >> cur->sigma;
            } else if (key == "point") {
                RefPoint p;
                s >> p.x >> p.y >> p.z >> p.value;
                cur->points.push_back(p);
            }
        }
        return out;
    }();
    return refs;
}

// Takes absolute grid indices, not offsets, and x runs fastest. With extents 14, 11 and 9, the
// point one, two and three steps past the first index is element (3 * 11 + 2) * 14 + 1 = 491.
// There is no range check: an index below firstIndex wraps to a huge unsigned offset.
f32 ValueAt(const MapRecord &m, i32 x, i32 y, i32 z) {
    const u64 ix = static_cast<u64>(x - m.firstIndex[0]),
              iy = static_cast<u64>(y - m.firstIndex[1]),
              iz = static_cast<u64>(z - m.firstIndex[2]);
    return m.grid[(iz * static_cast<u64>(m.extent[1]) + iy) * static_cast<u64>(m.extent[0]) + ix];
}

// Gzip maps are expanded into the temporary folder: each test has one of its own.
class MapReaders : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        // The process id and the test name keep tests that run in parallel processes out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_maps_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died early may have left a folder under the same process id, so it is emptied
        // first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        // The folder settings are put back before the directory goes, so they do not point at a
        // deleted path.
        StartStateTest::TearDown();
        ResetFolders();
        std::filesystem::remove_all(dir_);
    }
    // Hides the free function of the same name. That one also resets the folder settings, so the
    // test's temporary folder has to be set again or later gzip maps would be expanded elsewhere.
    void ResetToStartState() {
        ormex::ResetToStartState();
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    std::filesystem::path dir_;
    // Loads into the next free slot as the menus do; the reader's result.
    u32 Load(u32 (*reader)(const char *), const std::string &path) {
        // curEmap must name the free slot before the reader runs. nbEmap rises only when the
        // reader returns 0, so a refused load leaves the count alone and selects slot 0; after a
        // good load curEmap stays on the new map.
        curEmap = nbEmap;
        const u32 r = reader(path.c_str());
        if (r == 0)
            ++nbEmap;
        else
            curEmap = 0;
        return r;
    }
    // A CCP4 map compared with gemmi's reading of the same file.
    void ExpectLikeGemmi(const std::string &path, const RefMap &ref) {
        // The ASSERT checks here return from this helper only; the calling test goes on with its
        // next map.
        ASSERT_TRUE(ref.hasHeader);
        ASSERT_EQ(Load(&LoadCCP4Map, path), 0u) << path;
        const MapRecord &m = EMap[nbEmap - 1];
        ASSERT_NE(m.grid, nullptr);
        for (int k = 0; k < 3; ++k) {
            // Turns a file direction into a crystal axis. For axes 2 1 3, k = 0 gives axis 1, so
            // the column count of the file must be the y extent of the map.
            const int axis = ref.axes[k] - 1;
            EXPECT_EQ(m.extent[axis], ref.extentFile[k]);
            EXPECT_EQ(m.firstIndex[axis], ref.startFile[k]);
            EXPECT_EQ(m.lastIndex[axis], ref.startFile[k] + ref.extentFile[k] - 1);
            // Indexed by k and not by axis: the grid intervals are stored in x, y, z order
            // whatever the column direction.
            EXPECT_EQ(m.gridIntervals[k], ref.intervals[k]);
            // A freshly loaded map shows its whole block.
            EXPECT_EQ(m.shownFirst[k], m.firstIndex[k]);
            EXPECT_EQ(m.shownLast[k], m.lastIndex[k]);
            EXPECT_DOUBLE_EQ(m.spacing[k], m.cell[k] / m.gridIntervals[k]);
        }
        // The header holds 32-bit floats, so both sides are narrowed before an exact comparison.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(static_cast<f32>(m.cell[k]), static_cast<f32>(ref.cell[k])) << k;
        EXPECT_EQ(m.spaceGroup, ref.spaceGroup);
        // A positive rms in the header is taken over unchanged and must match to the bit.
        // Otherwise the reader computes sigma itself, and a relative difference of 1e-6 is
        // allowed.
        if (ref.rmsHeader > 0)
            EXPECT_EQ(m.sigma, static_cast<f32>(ref.rmsHeader));
        else
            EXPECT_NEAR(m.sigma, ref.sigma, 1e-6 * ref.sigma);
        // The statistics are computed again from the loaded grid, so a value misread anywhere can
        // show up here even if it is not one of the sampled points.
        const MapStatistics st = ComputeMapStatistics(m.grid, MapPointCount(m));
        EXPECT_EQ(st.min, static_cast<f32>(ref.min));
        EXPECT_EQ(st.max, static_cast<f32>(ref.max));
        // The tolerance includes sigma because a density mean can be close to zero, where a purely
        // relative bound would demand nearly exact equality.
        EXPECT_NEAR(st.mean, ref.mean, 1e-9 * (std::fabs(ref.mean) + ref.sigma));
        EXPECT_NEAR(st.sigma, ref.sigma, 1e-9 * ref.sigma);
        EXPECT_NEAR(m.mean, ref.mean, 1e-9 * (std::fabs(ref.mean) + ref.sigma));
        // Guards against a reference block that lost its points, which would make the loop below
        // pass without checking anything.
        ASSERT_EQ(ref.points.size(), 100u);
        for (const RefPoint &p : ref.points)
            EXPECT_EQ(ValueAt(m, p.x, p.y, p.z), static_cast<f32>(p.value))
                << p.x << " " << p.y << " " << p.z;
    }
};

TEST_F(MapReaders, CCP4FixturesReadAsGemmiReadsThem) {
    // Little- and big-endian, columns along x, y or z, gzip-compressed.
    for (const char *name : {"density_xyz.ccp4", "density_xyz.ccp4.gz", "density_be.ccp4",
                             "density_yxz.ccp4", "density_zyx.ccp4"}) {
        SCOPED_TRACE(name);
        // Empties the table, so each map lands in slot 0 and the message list holds only what this
        // load produced.
        ResetToStartState();
        ExpectLikeGemmi(FixturePath(name), References().at(name));
        EXPECT_STREQ(EMap[0].name, name);
        // The start settings give levels of 1.0 and 1.5.
        EXPECT_FLOAT_EQ(EMap[0].level[0], 1.0f);
        EXPECT_FLOAT_EQ(EMap[0].level[1], 1.5f);
        EXPECT_TRUE(headless::Messages().empty());
    }
}

TEST_F(MapReaders, ExampleMapsReadAsGemmiReadsThem) {
    const std::string dir = std::string(ORMEX_SHARED_DATA) + "/examples/maps/";
    // Probed before the loop, so that absent shared data skips the test instead of failing it.
    std::FILE *probe = std::fopen((dir + "1jzv.ccp4.gz").c_str(), "rb");
    if (!probe) GTEST_SKIP() << "the shared example maps are not beside the repository";
    std::fclose(probe);
    // 1jzv: columns along y with symmetry records; an EM map without an rms in its header;
    // a map with columns along z and a non-zero origin.
    for (const char *name : {"1jzv.ccp4.gz", "1C3W_10.mrc.gz", "non_zero_origin_map.ccp4.gz"}) {
        SCOPED_TRACE(name);
        ResetToStartState();
        ExpectLikeGemmi(dir + name, References().at(name));
    }
}

// Values written by the generator for the formats gemmi does not read.
void ExpectPoints(const MapRecord &m, const RefMap &ref, f64 relative) {
    // The bound is relative, with 1e-6 added to the magnitude so that a stored zero still gets a
    // tolerance above zero. Without a grid there is nothing to index, hence the ASSERT.
    ASSERT_NE(m.grid, nullptr);
    ASSERT_EQ(ref.points.size(), 100u);
    for (const RefPoint &p : ref.points)
        EXPECT_NEAR(ValueAt(m, p.x, p.y, p.z), p.value, relative * (std::fabs(p.value) + 1e-6))
            << p.x << " " << p.y << " " << p.z;
}

TEST_F(MapReaders, XPlorMapHoldsTheWrittenValuesAndTheCCP4Block) {
    ASSERT_EQ(Load(&LoadMap, FixturePath("density.xplor")), 0u);
    ASSERT_EQ(Load(&LoadCCP4Map, FixturePath("density_xyz.ccp4")), 0u);
    // The same density in two formats: slot 0 is the X-PLOR text and slot 1 the CCP4 file, in the
    // order of the loads.
    const MapRecord &x = EMap[0], &c = EMap[1];
    ExpectPoints(x, References().at("density.xplor"), 1e-6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(x.firstIndex[k], c.firstIndex[k]);
        EXPECT_EQ(x.extent[k], c.extent[k]);
        EXPECT_EQ(x.gridIntervals[k], c.gridIntervals[k]);
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(x.cell[k], c.cell[k], 1e-3);
    // The CCP4 twin is not compared here: a map from X-PLOR text keeps space group 0.
    EXPECT_EQ(x.spaceGroup, 0);
    // Sigma is computed from the values; it agrees with the CCP4 header's rms to the five
    // digits the text keeps.
    EXPECT_NEAR(x.sigma, c.sigma, 1e-3 * c.sigma);
}

TEST_F(MapReaders, BrickMapsHoldTheQuantisedValues) {
    ASSERT_EQ(Load(&LoadDN6Map, FixturePath("density.dn6")), 0u);
    ASSERT_EQ(Load(&LoadDN6Map, FixturePath("density.brix")), 0u);
    ExpectPoints(EMap[0], References().at("density.dn6"), 1e-6);
    // The BRIX values get ten times the tolerance of the DN6 ones.
    ExpectPoints(EMap[1], References().at("density.brix"), 1e-5);
    const RefMap &ref = References().at("density.dn6");
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(EMap[0].cell[k], ref.cell[k]);
    EXPECT_EQ(EMap[0].extent[0], 14);
    // The last index is inclusive, so 9 sections end at first + 8.
    EXPECT_EQ(EMap[1].lastIndex[2], EMap[1].firstIndex[2] + 9 - 1);
    EXPECT_EQ(EMap[1].firstIndex[0], EMap[0].firstIndex[0]);
}

TEST_F(MapReaders, DelPhiMapsInEitherByteOrder) {
    for (const char *name : {"delphi_be.phi", "delphi_le.phi"}) {
        SCOPED_TRACE(name);
        ResetToStartState();
        ASSERT_EQ(Load(&LoadDelPhiMap, FixturePath(name)), 0u);
        const MapRecord &m = EMap[0];
        // Both byte orders are held against one reference block, so they must also agree with each
        // other.
        ExpectPoints(m, References().at("delphi.phi"), 1e-7);
        // Kind 2 marks the form that stores its own grid size; the fixed 65-point form gives kind
        // 1.
        EXPECT_EQ(m.potentialKind, 2);
        EXPECT_FLOAT_EQ(m.scale, 2.0f);
        // The first point lies at (1 - (igrid + 1) / 2) / scale + centre: index
        // scale * centre - 4 = 16, -4, -10; one grid step is 1 / scale.
        EXPECT_EQ(m.firstIndex[0], 16);
        EXPECT_EQ(m.firstIndex[1], -4);
        EXPECT_EQ(m.firstIndex[2], -10);
        EXPECT_EQ(m.lastIndex[0], 24);
        EXPECT_EQ(m.gridIntervals[0], 9);
        // The cell spans igrid steps, not igrid - 1: 9 points at 2 per angstrom give 9 / 2 = 4.5.
        EXPECT_DOUBLE_EQ(m.cell[0], 4.5);
        EXPECT_DOUBLE_EQ(m.spacing[0], 0.5);
        // A potential map gets its own contour levels instead of the sigma levels of the settings,
        // here -1.6 for the second one.
        EXPECT_FLOAT_EQ(m.level[1], -1.6f);
        EXPECT_EQ(m.levelColor[0], (RGBColor{0, 0, 65535}));
        EXPECT_EQ(m.displayStyle, 0);
    }
}

// --- the fixed form of the DelPhi map (65 points, 1098662 bytes) -----------------------

void PutBE32(std::string &s, std::size_t at, u32 v) {
    // The shifts are 24, 16, 8 and 0, so 0x01020304 is stored as 01 02 03 04 on any host. The
    // string must already reach at + 4.
    for (int k = 0; k < 4; ++k)
        s[at + k] = static_cast<char>(v >> (24 - 8 * k));
}
void PutBEF(std::string &s, std::size_t at, f32 v) {
    u32 u;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&u, &v, 4);
    PutBE32(s, at, u);
}

std::string WriteTemp(const std::string &name, const std::string &bytes) {
    const std::string path = std::string(ORMEX_BIN_DIR) + "/maps_test_" + name;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when a reader opens it. The maps_test_ prefix is part of the path that the bad-input test
    // looks for in messages.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(MapReaders, DelPhiFixedFormStartsAtTruncatedHalfGrid) {
    std::string s(1098662, '\0');
    s.replace(32, 10, "potential ");
    // The 65 * 65 * 65 values fill bytes 110 to 1098609. A value depends only on i % 65, the x
    // offset, so it rises by 0.25 per step along x and repeats along y and z.
    for (u32 i = 0; i < 65u * 65 * 65; ++i)
        PutBEF(s, 110 + 4 * i, static_cast<f32>(i % 65) * 0.25f);
    s.replace(1098662 - 43, 13, "end of phimap");
    // The scale, followed by the x coordinate of the centre. The y and z coordinates keep their
    // zero bytes.
    PutBEF(s, 1098642, 2.0f);
    PutBEF(s, 1098646, 10.0f);
    ASSERT_EQ(Load(&LoadDelPhiMap, WriteTemp("fixed.phi", s)), 0u);
    const MapRecord &m = EMap[0];
    EXPECT_EQ(m.potentialKind, 1);
    // Scale times centre minus the half grid 65 / 2 = 32: 2 * 10 - 32 = -12 along x, and 0 - 32 =
    // -32 along y and z.
    EXPECT_EQ(m.firstIndex[0], -12);
    EXPECT_EQ(m.firstIndex[1], -32);
    EXPECT_EQ(m.firstIndex[2], -32);
    EXPECT_DOUBLE_EQ(m.cell[0], 32.5);
    // Seven steps past the first x index, so the value is 7 * 0.25 = 1.75 for any y and z in the
    // block.
    EXPECT_FLOAT_EQ(ValueAt(m, -12 + 7, -30, 0), 7 * 0.25f);
}

// --- the phimap lattice against positions the test knows -------------------------------

// A phimap holding at each point a linear function of the point's position, as DelPhi
// places its points: the value read back at a grid index is that function of the index's
// position g / scale, exactly when scale * centre is whole, else within the half step the
// origin-anchored lattice can be off.
struct PhimapCase {
    const char *what;
    i32 igrid;
    f32 scale;
    f32 centre[3];
    i32 first[3];
    f64 offBy; // largest distance (angstrom) of a point from its grid index's position
};

// First indices are scale * centre - (igrid - 1) / 2, rounded to the nearest whole number. In the
// second case x gives 2.5 * 1.1 - 5 = -2.25, so -2, off by 0.25 / 2.5 = 0.1 angstrom. In the third
// z gives 19.6 - 32 = -12.4, so -12, off by 0.4 / 1.6 = 0.25. offBy adds 0.001 for rounding.
const PhimapCase kPhimapCases[] = {
    {"whole centre", 9, 2.0f, {10.0f, 0.0f, -3.0f}, {16, -4, -10}, 0.0},
    {"centre between points", 11, 2.5f, {1.1f, -0.7f, 0.3f}, {-2, -7, -4}, 0.101},
    {"DelPhi's default box", 65, 1.6f, {22.95f, 31.7f, 12.25f}, {5, 19, -12}, 0.251},
};

TEST_F(MapReaders, PhimapPointsLieWhereDelPhiPutsThem) {
    for (const PhimapCase &c : kPhimapCases) {
        SCOPED_TRACE(c.what);
        ResetToStartState();
        // Each axis has a different factor, so swapped or mirrored axes change the values and
        // cannot go unnoticed.
        auto phi = [](f64 x, f64 y, f64 z) { return static_cast<f32>(x + 2 * y - 3 * z); };
        const std::string path = std::string(ORMEX_BIN_DIR) + "/maps_test_linear.phi";
        std::ofstream(path, std::ios::binary)
            << testing::PhimapBytes(c.igrid, c.scale, c.centre, phi);
        ASSERT_EQ(Load(&LoadDelPhiMap, path), 0u);
        const MapRecord &m = EMap[0];
        EXPECT_EQ(m.potentialKind, 2);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m.firstIndex[k], c.first[k]);
            EXPECT_EQ(m.lastIndex[k], c.first[k] + c.igrid - 1);
            EXPECT_NEAR(m.spacing[k], 1.0 / c.scale, 1e-6);
        }
        // Every point: the value against the function at the index's position.
        f64 worst = 0;
        for (i32 z = m.firstIndex[2]; z <= m.lastIndex[2]; ++z)
            for (i32 y = m.firstIndex[1]; y <= m.lastIndex[1]; ++y)
                for (i32 x = m.firstIndex[0]; x <= m.lastIndex[0]; ++x) {
                    // The index is turned into a position with the map's own spacing and no
                    // offset: grid index 0 lies at the origin.
                    const f64 at = phi(x * m.spacing[0], y * m.spacing[1], z * m.spacing[2]);
                    worst = std::max(worst, std::fabs(ValueAt(m, x, y, z) - at));
                }
        // |dx| + 2 |dy| + 3 |dz| with each offset at most offBy, plus rounding.
        EXPECT_LE(worst, 6 * c.offBy + 1e-3 * (1 + c.igrid / c.scale));
        std::remove(path.c_str());
    }
}

// --- bad input: a message naming the file, the table as it was -------------------------

std::string Fixture(const std::string &name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    // Stream-buffer iterators read raw bytes; ordinary formatted reading would drop those that
    // look like white space. An unreadable file gives an empty string, which the caller checks
    // for.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void PutLE32(std::string &s, std::size_t at, u32 v) {
    for (int k = 0; k < 4; ++k)
        s[at + k] = static_cast<char>(v >> (8 * k));
}
void PutLEF(std::string &s, std::size_t at, f32 v) {
    u32 u;
    std::memcpy(&u, &v, 4);
    PutLE32(s, at, u);
}

// Line `index` (from 0) of a text replaced.
void ReplaceLine(std::string &s, int index, const std::string &line) {
    // Steps past `index` newlines, then replaces up to the next one and keeps it. The text must
    // have that many lines: a failed find gives npos, and npos + 1 is 0, the first line again.
    std::size_t at = 0;
    for (int k = 0; k < index; ++k)
        at = s.find('\n', at) + 1;
    s.replace(at, s.find('\n', at) - at, line);
}

// One way to break a good fixture. The damage functions capture nothing, which lets them be held
// as plain function pointers.
struct BadCase {
    const char *what;
    u32 (*reader)(const char *);
    const char *fixture;
    void (*damage)(std::string &);
    const char *message; // part of the message
};

// Offsets are bytes from the start of the file, except for DelPhi, whose scale and grid size come
// after the values and are reached from the end. Each case changes as little as it can, so the
// message expected is the one for that check and not for an earlier one.
const BadCase kBadCases[] = {
    {"ccp4 truncated values", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { s.resize(s.size() - 5); }, "truncated"},
    {"ccp4 shorter than its header", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { s.resize(600); }, "mode 2"},
    {"ccp4 mode 1", &LoadCCP4Map, "density_xyz.ccp4", [](std::string &s) { PutLE32(s, 12, 1); },
     "mode 2"},
    {"ccp4 no MAP tag", &LoadCCP4Map, "density_xyz.ccp4", [](std::string &s) { s[208] = 'X'; },
     "MAP"},
    {"ccp4 zero columns", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 0, 0); }, "grid sizes"},
    {"ccp4 negative rows", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 4, static_cast<u32>(-11)); }, "grid sizes"},
    {"ccp4 sizes past 32 bits", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) {
         // The product is 2^48, which is 0 in 32-bit arithmetic. The message must show the sizes
         // as the header gives them.
         PutLE32(s, 0, 65536);
         PutLE32(s, 4, 65536);
         PutLE32(s, 8, 65536);
     },
     "too large: 65536 x 65536 x 65536 points"},
    {"ccp4 at the largest map size", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) {
         // 1024 * 1024 * 1024 is exactly the limit of 1073741824 points, so the size check lets it
         // through and the load fails only because the file is far too short. The next case, one
         // section more, must fail on size.
         PutLE32(s, 0, 1024);
         PutLE32(s, 4, 1024);
         PutLE32(s, 8, 1024);
     },
     "truncated"},
    {"ccp4 one section above the largest map size", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) {
         PutLE32(s, 0, 1024);
         PutLE32(s, 4, 1024);
         PutLE32(s, 8, 1025);
     },
     "too large: 1024 x 1024 x 1025 points"},
    {"ccp4 start index overflows", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 16, 0x7FFFFFFF); }, "grid sizes"},
    {"ccp4 zero grid intervals", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 28, 0); }, "grid intervals"},
    {"ccp4 negative symmetry bytes", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 92, static_cast<u32>(-4)); }, "truncated"},
    {"ccp4 symmetry bytes past the end", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 92, 1u << 30); }, "truncated"},
    {"ccp4 zero angle", &LoadCCP4Map, "density_xyz.ccp4", [](std::string &s) { PutLEF(s, 52, 0); },
     "unit cell"},
    {"ccp4 impossible angles", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) {
         // No angle of a cell can exceed the sum of the other two, so with these two the third
         // could be at most 20 degrees.
         PutLEF(s, 52, 10);
         PutLEF(s, 56, 10);
     },
     "unit cell"},
    {"ccp4 zero cell length", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLEF(s, 44, 0); }, "unit cell"},
    {"ccp4 repeated axis", &LoadCCP4Map, "density_xyz.ccp4",
     [](std::string &s) { PutLE32(s, 68, 1); }, "not supported"},
    {"xplor not zyx", &LoadMap, "density.xplor",
     [](std::string &s) { s.replace(s.find("ZYX"), 3, "XYZ"); }, "X-PLOR"},
    {"xplor zyx with a blank", &LoadMap, "density.xplor",
     [](std::string &s) { s.replace(s.find("ZYX"), 3, "ZYX "); }, "X-PLOR"},
    {"xplor truncated", &LoadMap, "density.xplor", [](std::string &s) { s.resize(s.size() / 2); },
     "truncated"},
    {"xplor empty last block", &LoadMap, "density.xplor",
     [](std::string &s) { s.resize(s.size() / 2 + 20); }, "truncated"},
    {"xplor sizes past the file", &LoadMap, "density.xplor",
     [](std::string &s) {
         // Columns 0 to 900000, rows 0 to 10 and sections 0 to 8 make 89100099 points: below the
         // size limit, so the refusal has to come from the length of the file.
         ReplaceLine(s, 4,
                     "      64       0  900000      54       0      10      36       0       8");
     },
     "truncated"},
    {"xplor reversed block", &LoadMap, "density.xplor",
     [](std::string &s) {
         // A last column of -9 with a first of 5 gives -9 - 5 + 1 = -13 columns.
         ReplaceLine(s, 4,
                     "      64       5      -9      54       0      10      36       0       8");
     },
     "grid sizes"},
    {"dn6 short file", &LoadDN6Map, "density.dn6", [](std::string &s) { s.resize(4096); },
     "bad file size"},
    {"dn6 cell divisor 0", &LoadDN6Map, "density.dn6", [](std::string &s) { s[34] = s[35] = 0; },
     "divisor"},
    {"dn6 value scale 0", &LoadDN6Map, "density.dn6", [](std::string &s) { s[30] = s[31] = 0; },
     "scale"},
    {"dn6 zero points", &LoadDN6Map, "density.dn6", [](std::string &s) { s[6] = s[7] = 0; },
     "grid sizes"},
    {"brix without cell", &LoadDN6Map, "density.brix",
     [](std::string &s) { s.replace(s.find("cell"), 4, "cel_"); }, "BRIX"},
    {"delphi without the tag", &LoadDelPhiMap, "delphi_be.phi", [](std::string &s) { s[32] = 'P'; },
     "DelPhi"},
    {"delphi grid past the file", &LoadDelPhiMap, "delphi_be.phi",
     [](std::string &s) { PutBE32(s, s.size() - 8, 40); }, "truncated"},
    {"delphi grid above the largest map size", &LoadDelPhiMap, "delphi_be.phi",
     [](std::string &s) { PutBE32(s, s.size() - 8, 1025); }, "too large"},
    {"delphi zero scale", &LoadDelPhiMap, "delphi_be.phi",
     [](std::string &s) { PutBEF(s, s.size() - 24, 0); }, "DelPhi"},
    {"delphi negative grid", &LoadDelPhiMap, "delphi_be.phi",
     [](std::string &s) { PutBE32(s, s.size() - 8, static_cast<u32>(-9)); }, "DelPhi"},
};

TEST_F(MapReaders, BadInputIsRefusedWithAMessageAndTheTableStaysAsItWas) {
    for (const BadCase &c : kBadCases) {
        SCOPED_TRACE(c.what);
        ResetToStartState();
        // A good map goes into slot 0 first, so the test can see that a refusal neither removes it
        // nor disturbs the count.
        ASSERT_EQ(Load(&LoadCCP4Map, FixturePath("density_xyz.ccp4")), 0u);
        std::string bytes = Fixture(c.fixture);
        ASSERT_FALSE(bytes.empty());
        c.damage(bytes);
        const std::string path = WriteTemp("bad_" + std::string(c.fixture), bytes);
        // Clears the headless state after the good load, so the single message counted below
        // belongs to the damaged file.
        headless::ResetHeadless();
        EXPECT_EQ(Load(c.reader, path), 1u);
        EXPECT_EQ(nbEmap, 1);
        EXPECT_EQ(curEmap, 0);
        EXPECT_NE(EMap[0].grid, nullptr);
        EXPECT_EQ(EMap[1].grid, nullptr);
        EXPECT_EQ(EMap[1].potentialKind, 0);
        // The free slot keeps its fields: no cell of the refused map is left to draw.
        EXPECT_EQ(EMap[1].cell[3], 0.0);
        EXPECT_EQ(EMap[1].extent[0], 0);
        EXPECT_EQ(EMap[1].name[0], 0);
        // Exactly one message: a reader that reports a fault and then runs into a second one would
        // fail here.
        ASSERT_EQ(headless::Messages().size(), 1u);
        const std::string &msg = headless::Messages()[0];
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_NE(msg.find(std::string("maps_test_bad_") + c.fixture), std::string::npos) << msg;
        std::remove(path.c_str());
    }
}

TEST_F(MapReaders, AMissingFileFailsSilently) {
    // A file that cannot be opened still returns 1, but without a message, unlike a file that
    // opens and is found to be bad.
    EXPECT_EQ(Load(&LoadCCP4Map, FixturePath("no_such_map.ccp4")), 1u);
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_EQ(nbEmap, 0);
}

TEST_F(MapReaders, DN6LargerThanExpectedLoadsAfterANote) {
    std::string bytes = Fixture("density.dn6");
    // Extra bytes at the end give a note and the map still loads with its values intact; a file
    // that is too short is refused, as the table of bad cases shows.
    bytes.append(512, '\0');
    ASSERT_EQ(Load(&LoadDN6Map, WriteTemp("long.dn6", bytes)), 0u);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("larger than expected"), std::string::npos);
    ExpectPoints(EMap[0], References().at("density.dn6"), 1e-6);
}

TEST_F(MapReaders, ASkewFlagGivesANoteAndTheMapLoads) {
    std::string bytes = Fixture("density_xyz.ccp4");
    // The flag at byte 96 announces a skew transformation. The load still succeeds, so the note is
    // the only sign of it.
    PutLE32(bytes, 96, 1);
    ASSERT_EQ(Load(&LoadCCP4Map, WriteTemp("skew.ccp4", bytes)), 0u);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("Skew"), std::string::npos);
}

// Headers whose product of extents (or of DN6 bricks) is a multiple of 2^64: an unchecked
// product wraps to 0 and passes the size checks (tools/gen_hostile_maps.py wrote them).
TEST_F(MapReaders, HeadersWhosePointCountWrapsAreRefusedWithTheirSize) {
    struct Case {
        const char *file;
        u32 (*reader)(const char *);
        const char *size;
    };
    // The CCP4 and X-PLOR sizes multiply to 2^21 * 2^21 * 2^22 = 2^64. The BRIX sizes, divided by
    // the 8 points of a brick edge, give 2^22 * 2^21 * 2^21 = 2^64 bricks. The DelPhi cube is 2^66
    // points.
    const Case cases[] = {
        {"wrap.ccp4", &LoadCCP4Map, "2097152 x 2097152 x 4194304 points"},
        {"wrap.xplor", &LoadMap, "2097152 x 2097152 x 4194304 points"},
        {"wrap.brix.gz", &LoadDN6Map, "33554432 x 16777216 x 16777216 points"},
        {"wrap.phi.gz", &LoadDelPhiMap, "4194304 x 4194304 x 4194304 points"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ResetToStartState();
        ASSERT_EQ(Load(&LoadCCP4Map, FixturePath("density_xyz.ccp4")), 0u);
        headless::ResetHeadless();
        EXPECT_EQ(Load(c.reader, FixturePath(std::string("hostile/") + c.file)), 1u);
        EXPECT_EQ(nbEmap, 1);
        EXPECT_EQ(EMap[1].grid, nullptr);
        ASSERT_EQ(headless::Messages().size(), 1u);
        const std::string &msg = headless::Messages()[0];
        EXPECT_NE(msg.find(std::string("The map is too large: ") + c.size), std::string::npos)
            << msg;
        // The message also names the limit, 1024 cubed.
        EXPECT_NE(msg.find("1073741824 points"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.file), std::string::npos) << msg;
    }
}

// A nonzero result means the dialog was cancelled; LevelsDialog below returns 0 to let the load go
// on.
u16 CancelDialog() {
    return 1;
}

TEST_F(MapReaders, ACancelledMapDialogLoadsTheMapWithoutValues) {
    InstallMapDialog(&CancelDialog);
    // Cancelling is not a failure to the caller: the reader returns 0 and the map is counted. Its
    // header fields are filled in, but grid stays null, so code that walks the table cannot take a
    // grid for granted.
    EXPECT_EQ(Load(&LoadCCP4Map, FixturePath("density_xyz.ccp4")), 0u);
    InstallMapDialog(nullptr);
    EXPECT_EQ(nbEmap, 1);
    EXPECT_EQ(EMap[0].grid, nullptr);
    EXPECT_EQ(EMap[0].extent[0], 14);
    EXPECT_NEAR(EMap[0].cell[0], 50.84, 1e-4);
}

// The map dialog shows the levels the new map gets (the settings', whatever the slot held
// before: here a potential's +-1.6) and the levels typed there are the ones the map keeps.
f32 gShownLevels[2];
// A 0 means that nothing is typed for that level, so a typed level of 0 cannot be tested this way.
f32 gTypedLevels[2];
u16 LevelsDialog() {
    for (int l = 0; l < 2; ++l) {
        // Recorded before the typed value replaces it. The dialog runs inside the load, when
        // curEmap already names the new slot.
        gShownLevels[l] = EMap[curEmap].level[l];
        if (gTypedLevels[l] != 0) EMap[curEmap].level[l] = gTypedLevels[l];
    }
    return 0;
}

TEST_F(MapReaders, TheMapDialogShowsTheLevelsTheMapGetsAndKeepsWhatIsTyped) {
    struct Case {
        u32 (*reader)(const char *);
        const char *file;
        f32 typed[2]; // 0: the value shown is kept
    };
    for (const Case &c : {Case{&LoadCCP4Map, "density_xyz.ccp4", {0, 0}},
                          Case{&LoadCCP4Map, "density_xyz.ccp4", {0.8f, 3.0f}},
                          Case{&LoadMap, "density.xplor", {2.0f, 0}},
                          Case{&LoadDN6Map, "density.dn6", {0, 1.75f}}}) {
        ResetToStartState();
        headless::SetMessageStream(nullptr);
        InstallMapDialog(&LevelsDialog);
        // Set after the reset and different from the start levels 1.0 and 1.5, so the test can
        // tell the current settings from the defaults.
        gEDMsigma1 = 1.25f;
        gEDMsigma2 = 2.5f;
        EMap[0].level[0] = 1.6f; // what a potential map left in the slot
        EMap[0].level[1] = -1.6f;
        gTypedLevels[0] = c.typed[0];
        gTypedLevels[1] = c.typed[1];
        ASSERT_EQ(Load(c.reader, FixturePath(c.file)), 0u) << c.file;
        EXPECT_FLOAT_EQ(gShownLevels[0], 1.25f) << c.file;
        EXPECT_FLOAT_EQ(gShownLevels[1], 2.5f) << c.file;
        // For typed values {2.0, 0} the map must end with 2.0 and 2.5: the first from the dialog,
        // the second from the settings.
        EXPECT_FLOAT_EQ(EMap[0].level[0], c.typed[0] != 0 ? c.typed[0] : 1.25f) << c.file;
        EXPECT_FLOAT_EQ(EMap[0].level[1], c.typed[1] != 0 ? c.typed[1] : 2.5f) << c.file;
    }
    InstallMapDialog(nullptr);
}

// A long-job clock a second on at each reading: every poll of a reader updates its window.
i64 gSecondsMs = 0;
i64 SecondsClock() {
    return gSecondsMs += 1000;
}

// Every reader is a long job: Esc in its window refuses the load with its message, a quit
// signal without one; either way the slot stays empty (no half-read map).
TEST_F(MapReaders, EscOrAQuitSignalStopsEveryReader) {
    const struct {
        const char *name;
        u32 (*reader)(const char *);
        const char *file;
    } cases[] = {{"x-plor", &LoadMap, "density.xplor"},
                 {"ccp4", &LoadCCP4Map, "density_xyz.ccp4"},
                 {"brix", &LoadDN6Map, "density.brix"},
                 {"delphi", &LoadDelPhiMap, "delphi_le.phi"}};
    // With the handlers in place SIGTERM is noted for the readers to find; with the default action
    // the raise below would end the test process.
    InstallQuitSignalHandlers();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ResetToStartState();
        SetLongJobClock(&SecondsClock);
        // The load does not return until it is done or stopped, so the key has to be waiting
        // before it starts.
        headless::QueueKey(static_cast<char>(kEscapeCharCode));
        EXPECT_EQ(Load(c.reader, FixturePath(c.file)), 1u);
        // The real clock returns before the second half, where the quit signal has to stop the
        // reader without the clock's help.
        SetLongJobClock(nullptr);
        EXPECT_EQ(nbEmap, 0);
        EXPECT_EQ(EMap[0].grid, nullptr);
        ASSERT_EQ(headless::Messages().size(), 1u);
        EXPECT_EQ(headless::Messages()[0], std::string("The loading of the map was stopped: the "
                                                       "map is not loaded. (") +
                                               c.file + ")");

        // Removes the message left by the Esc half, so that the silence of the second half can be
        // checked.
        ResetToStartState();
        std::raise(SIGTERM);
        EXPECT_EQ(Load(c.reader, FixturePath(c.file)), 1u);
        // The signal stays noted until it is cleared; left in place it would also stop the next
        // reader in the loop, without the message expected there.
        ClearQuitSignal();
        EXPECT_EQ(nbEmap, 0);
        EXPECT_EQ(EMap[0].grid, nullptr);
        // The message is indexed only when the check fails, and then the list has at least one
        // entry.
        EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
    }
    // Gives SIGTERM its default action again, so that a later one ends the test process as usual.
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace
} // namespace ormex
