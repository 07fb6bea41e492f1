// Checks of the shipped loop database _stuff_/_loopDB_ (binary, big-endian): the whole
// file parses by its layout, every fragment is a continuous peptide chain, and a few
// entries give back the chains, residue codes and coordinates of their source PDB files
// (values noted from the source files by hand, listed below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::size_t offset = 0;
    std::string id;    // up to the NUL
    std::string rawId; // all 8 bytes
    uint32_t length = 0;
    float value = 0;
    std::string codes;
    std::vector<float> coords; // 12 per residue: N, CA, C, fourth point
};

struct Database {
    uint32_t version = 0, count = 0, longest = 0;
    std::vector<Entry> entries;
    bool complete = false;
};

uint32_t BigU32(const unsigned char *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

float BigF32(const unsigned char *p) {
    uint32_t u = BigU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

Database Read(const std::string &path) {
    Database db;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (d.size() < 16) return db;
    db.version = BigU32(&d[4]);
    db.count = BigU32(&d[8]);
    db.longest = BigU32(&d[12]);
    std::size_t off = 16;
    for (uint32_t e = 0; e < db.count; ++e) {
        Entry en;
        en.offset = off;
        if (off + 16 > d.size()) return db;
        en.rawId.assign(reinterpret_cast<const char *>(&d[off]), 8);
        en.id = std::string(en.rawId.c_str());
        en.length = BigU32(&d[off + 8]);
        en.value = BigF32(&d[off + 12]);
        off += 16;
        std::size_t pad = en.length % 8 ? 8 - en.length % 8 : 0;
        if (off + en.length + pad + 48ull * en.length + 4 > d.size()) return db;
        en.codes.assign(reinterpret_cast<const char *>(&d[off]), en.length);
        for (std::size_t k = 0; k < pad; ++k)
            EXPECT_EQ(d[off + en.length + k], 0) << "padding";
        off += en.length + pad;
        for (std::size_t k = 0; k < 12ull * en.length; ++k)
            en.coords.push_back(BigF32(&d[off + 4 * k]));
        off += 48ull * en.length;
        EXPECT_EQ(BigU32(&d[off]), 0xFFFFFFFFu) << "terminator of entry " << e;
        off += 4;
        db.entries.push_back(std::move(en));
    }
    db.complete = off == d.size();
    return db;
}

const Database &Db() {
    static Database db = Read(std::string(ORMEX_BIN_DIR) + "/_stuff_/_loopDB_");
    return db;
}

double Dist(const float *a, const float *b) {
    double s = 0;
    for (int k = 0; k < 3; ++k)
        s += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
    return std::sqrt(s);
}

TEST(LoopDb, ParsesToTheEndByItsLayout) {
    const Database &db = Db();
    EXPECT_EQ(db.version, 26u);
    ASSERT_GT(db.count, 500u);
    EXPECT_EQ(db.entries.size(), db.count);
    EXPECT_TRUE(db.complete) << "bytes left after the last entry, or a truncated entry";
    uint32_t longest = 0;
    for (const auto &e : db.entries)
        longest = std::max(longest, e.length);
    EXPECT_EQ(db.longest, longest) << "the header's longest chain sizes the reader's buffer";
}

// Ids are a 4-character code and the chain letter, NUL-terminated; codes are the 20
// amino-acid letters; a fragment is at least 5 residues long.
TEST(LoopDb, EntriesAreWellFormed) {
    for (const auto &e : Db().entries) {
        ASSERT_EQ(e.id.size(), 5u) << e.offset;
        EXPECT_EQ(e.rawId[5], '\0');
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(e.id[k]))) << e.id;
        EXPECT_GE(e.length, 5u) << e.id;
        EXPECT_EQ(e.codes.find_first_not_of("ACDEFGHIKLMNPQRSTVWY"), std::string::npos) << e.id;
        EXPECT_TRUE(e.value == 0.0f || (e.value > 0.3f && e.value <= 2.5f))
            << e.id << " " << e.value;
    }
}

// Every fragment is one continuous chain: backbone bonds of covalent length (within
// 0.25 A: a few deposited residues are that distorted, and they are kept as deposited), and
// peptide bonds C(i)-N(i+1) no longer than the 2.0 A split rule. The fourth point is CB,
// bonded to CA, or the 99.999 marker for glycine.
TEST(LoopDb, FragmentsAreContinuousPeptideChains) {
    for (const auto &e : Db().entries) {
        for (uint32_t i = 0; i < e.length; ++i) {
            const float *r = &e.coords[12 * i];
            EXPECT_NEAR(Dist(r, r + 3), 1.46, 0.25) << e.id << " residue " << i;
            EXPECT_NEAR(Dist(r + 3, r + 6), 1.52, 0.25) << e.id << " residue " << i;
            if (e.codes[i] == 'G') {
                EXPECT_FLOAT_EQ(r[9], 99.999f);
                EXPECT_FLOAT_EQ(r[11], 99.999f);
            } else if (r[9] != 99.999f) {
                EXPECT_NEAR(Dist(r + 3, r + 9), 1.53, 0.3) << e.id << " residue " << i;
            }
            if (i + 1 < e.length) {
                EXPECT_LE(Dist(r + 6, r + 12), 2.0) << e.id << " residue " << i;
            }
        }
    }
}

struct Spot {
    const char *id;
    int nth; // n-th entry of that id (fragments of one chain in order)
    uint32_t length;
    float value;
    const char *head; // first codes
    const char *tail; // last codes
    int residue;      // residue index in the fragment (negative: from the end)
    float n[3], ca[3], c[3], cb[3];
};

// Noted from the source files (ATOM records) by hand:
// - 1a3a chain A (1.80 A): LEU 4 .. LYS 148, no break.
// - 1o3u chain A (1.75 A): HIS -2 .. ARG 41, then MSE 42 (selenomethionine, non-standard)
//   splits the chain; GLY 43 .. CYS 79; residues 80-85 are missing; ASP 86 .. ILE 123.
// - 3r0p chain B (1.90 A): starts at ASN 3.
// - 1e6i chain A: not listed in resolution.txt, value 0.
const Spot kSpots[] = {
    {"1a3aA",
     0,
     145,
     1.80f,
     "LFKLGAENIF",
     "LAGRK",
     0,
     {-3.883f, 41.780f, 40.071f},
     {-4.394f, 42.817f, 39.132f},
     {-5.413f, 42.211f, 38.178f},
     {-3.265f, 43.498f, 38.355f}},
    {"1o3uA",
     0,
     44,
     1.75f,
     "HHHMDAAKDDLE",
     "KAVFQR",
     0,
     {-7.513f, 7.018f, 30.366f},
     {-6.883f, 7.527f, 29.112f},
     {NAN, NAN, NAN},
     {NAN, NAN, NAN}},
    {"1o3uA",
     1,
     37,
     1.75f,
     "GAQAWGYSVPDF",
     "ELDKAC",
     0,
     {-11.117f, 17.471f, 25.707f},
     {NAN, NAN, NAN},
     {NAN, NAN, NAN},
     {99.999f, 99.999f, 99.999f}},
    {"1o3uA",
     1,
     37,
     1.75f,
     "G",
     "C",
     -1,
     {9.132f, 5.129f, 7.297f},
     {9.788f, 3.938f, 7.848f},
     {9.925f, 2.859f, 6.775f},
     {8.979f, 3.355f, 9.004f}},
    {"1o3uA",
     2,
     38,
     1.75f,
     "DALPSGSPRNRY",
     "DLLSRI",
     -1,
     {-3.366f, 18.831f, 34.107f},
     {-4.645f, 19.336f, 33.638f},
     {-5.693f, 18.314f, 34.081f},
     {NAN, NAN, NAN}},
    {"3r0pB",
     0,
     125,
     1.90f,
     "NKAIIHSDNAPA",
     "DGIMVI",
     0,
     {4.574f, 42.191f, 75.690f},
     {4.887f, 41.506f, 76.941f},
     {6.393f, 41.401f, 77.171f},
     {4.244f, 40.115f, 76.973f}},
    {"1e6iA",
     0,
     110,
     0.0f,
     "RGPHDAAIQNIL",
     "EYSHLI",
     0,
     {NAN, NAN, NAN},
     {NAN, NAN, NAN},
     {NAN, NAN, NAN},
     {NAN, NAN, NAN}},
};

TEST(LoopDb, SpotValuesMatchTheSourceFiles) {
    for (const Spot &s : kSpots) {
        const Entry *found = nullptr;
        int seen = 0;
        for (const auto &e : Db().entries) {
            if (e.id != s.id) continue;
            if (seen++ == s.nth) {
                found = &e;
                break;
            }
        }
        ASSERT_NE(found, nullptr) << s.id << " #" << s.nth;
        const Entry &e = *found;
        EXPECT_EQ(e.length, s.length) << s.id;
        EXPECT_NEAR(e.value, s.value, 1e-6) << s.id;
        EXPECT_EQ(e.codes.rfind(s.head, 0), 0u) << s.id << " " << e.codes;
        std::string tail = s.tail;
        ASSERT_GE(e.codes.size(), tail.size());
        EXPECT_EQ(e.codes.substr(e.codes.size() - tail.size()), tail) << s.id;
        uint32_t r = s.residue >= 0 ? uint32_t(s.residue) : e.length - uint32_t(-s.residue);
        const float *p = &e.coords[12 * r];
        const float *want[4] = {s.n, s.ca, s.c, s.cb};
        for (int a = 0; a < 4; ++a)
            for (int k = 0; k < 3; ++k)
                if (!std::isnan(want[a][k])) {
                    EXPECT_FLOAT_EQ(p[3 * a + k], want[a][k]) << s.id << " atom " << a;
                }
    }
}

} // namespace
