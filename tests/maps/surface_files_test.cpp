// Surface and potential files: round trips, the other byte order, damaged files (a table of
// hand-made faults and a seeded fuzz) that leave the layer's surface as it was, the MSMS and
// GRASP readers, parent atoms against a direct scan, and potentials put on vertices.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "../model/pdb_test_util.h"
#include "core/fileutil.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/layers.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

using testing::AddGroup;
using testing::MakeLayer;

// Writes surface and potential files, damages or hand-builds them, and reads them back into layers
// and map slots. The fixture gives each test a temporary folder and a small computed surface;
// helpers then edit the raw bytes at offsets worked out from the vertex and triangle counts. After
// a refused file the tests compare the last message and check that the data held before is still
// there. Later tests match parent atoms with a brute-force search, put potentials on vertices,
// fill the map table and attach point files to groups.
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Truncates, so a test can reuse one name for case after case. The stream closes on return, which
// puts the whole content on disk before a reader opens it.
void Spit(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// Holds the folder and the surface helpers that the tests share. The layers and map slots
// themselves are globals, so a test that loads into layer 0 changes what its next step sees.
class SurfaceFiles : public testing::ModelTest {
  protected:
    void SetUp() override {
        testing::ModelTest::SetUp();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. TearDown removes the folder, so the same name starts empty in the next test.
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_surf_files_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        testing::ModelTest::TearDown();
    }
    std::string Path(const char *name) const { return (dir_ / name).string(); }
    // Gives an empty string when there is no message, so a case that expects silence can compare
    // with an empty text.
    static std::string LastMessage() {
        const auto &m = headless::Messages();
        return m.empty() ? std::string() : m.back();
    }
    // A reader's note about the file it read: its text, then the file.
    static std::string About(std::string text, const std::string &file) {
        // The expected texts end in a space in some cases, while the note has exactly one space
        // before the bracket. Stripping first makes both kinds come out alike.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + " (" + file + ")";
    }
    // The note of a file that cannot be opened, with the system's reason.
    static std::string Missing(const std::string &what, const std::string &file) {
        return what + " " + file + ": " + std::strerror(ENOENT) + ".";
    }
    // A layer of a few carbon atoms with a computed surface, scalars and piece labels set.
    static void MakeSurfaceLayer(i16 layer) {
        // Two groups of four atoms take the eight positions in order: group 1, atom 2 gets pos[6],
        // which is (4, 0, 1.5).
        MakeLayer(layer, "AG");
        const f64 pos[8][3] = {{0, 0, 0}, {1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1.5},
                               {4, 0, 0}, {4, 1.5, 0}, {4, 0, 1.5}, {5.5, 0, 0}};
        for (u16 g = 0; g < 2; ++g)
            for (u16 a = 0; a < 4; ++a) {
                for (int k = 0; k < 3; ++k)
                    PDB[layer].groups[g]->coords()[a][k] = pos[4 * g + a][k];
                PDB[layer].atoms[g][a].element = 6;
            }
        SurfParams p = SurfPresetFor(3, 1.4f);
        SurfGrid grid;
        // The grid has to be computed before it can be triangulated, and both must come before the
        // loops below, which write into the finished vertex and triangle arrays. A fatal assertion
        // returns from this helper, which is why it must return void.
        ASSERT_EQ(ComputeMolecularSurf(layer, 0, p, false, grid), 0);
        ASSERT_EQ(TriangulateSurfGrid(layer, grid), 0u);
        LayerRecord &L = PDB[layer];
        // The reader is expected to refuse counts of 19, and the damage test edits triangle 5, so
        // the surface must be large enough for both.
        ASSERT_GT(L.nbSurfaceTriangles, 20u);
        // Runs from -2 at v = 0 to 2 at v = 16 and then starts again. Multiples of 0.25 are exact
        // in f32, so they can be compared bit for bit after the round trip.
        for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
            L.surfVertices[v].scalar = 0.25f * static_cast<f32>(v % 17) - 2;
        for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
            L.surfTriangles[t].piece = static_cast<u16>(t % 3);
    }
    // Surface a is the source and b the loaded copy; the order matters, because the zero checks
    // look at b alone.
    static void ExpectSameSurface(i16 a, i16 b) {
        const LayerRecord &A = PDB[a], &B = PDB[b];
        ASSERT_EQ(A.nbSurfaceVertices, B.nbSurfaceVertices);
        ASSERT_EQ(A.nbSurfaceTriangles, B.nbSurfaceTriangles);
        for (u32 v = 0; v < A.nbSurfaceVertices; ++v) {
            const SurfaceVertex &p = A.surfVertices[v], &q = B.surfVertices[v];
            // Compares seven floats in one go, starting at x, so position, normal and scalar must
            // stay adjacent and in the same order in SurfaceVertex. Comparing bytes also catches a
            // changed last bit that a tolerance would let through.
            ASSERT_EQ(std::memcmp(&p.x, &q.x, 7 * sizeof(f32)), 0) << "vertex " << v;
            // Parent atom, group and colour are not taken over from the source: the loaded copy
            // must start with zeros there.
            ASSERT_EQ(q.atom, 0);
            ASSERT_EQ(q.group, 0);
            ASSERT_EQ(q.color, 0u);
        }
        for (u32 t = 0; t < A.nbSurfaceTriangles; ++t) {
            // The 12 bytes are the three 4-byte vertex numbers of a triangle.
            ASSERT_EQ(std::memcmp(A.surfTriangles[t].v, B.surfTriangles[t].v, 12), 0);
            ASSERT_EQ(A.surfTriangles[t].piece, B.surfTriangles[t].piece);
        }
    }
    std::filesystem::path dir_;
};

TEST_F(SurfaceFiles, SurfaceWrittenAndReadBackIsIdentical) {
    MakeSurfaceLayer(0);
    MakeLayer(1, "A");
    ASSERT_EQ(surface_Output(0, Path("s.srf").c_str()), 0u);
    ASSERT_EQ(openORMEXsurface(1, Path("s.srf").c_str()), 0) << LastMessage();
    ExpectSameSurface(0, 1);
    // The piece label of each triangle comes back with the file, but no piece table is built from
    // it.
    EXPECT_EQ(PDB[1].surfPieces, nullptr);
    // The layout: marker, type line at 4, vertices at 300.
    const std::string data = Slurp(Path("s.srf"));
    EXPECT_EQ(data.compare(4, 41, "ORMEX_FileType MolecularSurfaceFile35b1 \n"), 0);
    f32 x;
    // Copies the bytes out instead of casting the pointer, since a char buffer gives no guarantee
    // of alignment for an f32.
    std::memcpy(&x, data.data() + 300, 4);
    EXPECT_EQ(x, PDB[0].surfVertices[0].x);
    // The end mark is cut to 20 bytes, the same length as the gaps that OtherByteOrder steps over
    // between the blocks.
    EXPECT_EQ(data.compare(data.size() - 20, 20, "-END_OF_ORMEX_SURFAC"), 0);
}

// The file as the other byte order writes it: every binary field reversed, the text as is.
std::string OtherByteOrder(const std::string &data, u32 nv, u32 nt) {
    std::string out = data;
    // Reverses n bytes in place, so no block changes its length or offset.
    auto rev = [&](std::size_t at, int n) { std::reverse(out.begin() + at, out.begin() + at + n); };
    rev(0, 4);
    // Each block starts after the one before it plus 20 bytes. With 50 vertices the vertices start
    // at 300, the normals at 300 + 600 + 20 = 920, the scalars at 1540 and the triangles at 1540 +
    // 200 + 20 = 1760.
    const std::size_t sv = 300, sn = sv + 12 * nv + 20, sc = sn + 12 * nv + 20,
                      st = sc + 4 * nv + 20;
    for (u32 i = 0; i < 3 * nv; ++i) {
        rev(sv + 4 * i, 4);
        rev(sn + 4 * i, 4);
    }
    for (u32 i = 0; i < nv; ++i)
        rev(sc + 4 * i, 4);
    // A triangle takes 14 bytes without padding: three 4-byte vertex numbers and a 2-byte piece
    // label. The parts are reversed one by one, because reversing all 14 bytes would also swap
    // their order.
    for (u32 t = 0; t < nt; ++t) {
        for (int k = 0; k < 3; ++k)
            rev(st + 14 * t + 4 * k, 4);
        rev(st + 14 * t + 12, 2);
    }
    return out;
}

// The header text is the same in both files; the reversed marker in the first four bytes is what
// tells the reader to swap the numbers.
TEST_F(SurfaceFiles, OtherByteOrderIsReadReversed) {
    MakeSurfaceLayer(0);
    MakeLayer(1, "A");
    ASSERT_EQ(surface_Output(0, Path("s.srf").c_str()), 0u);
    Spit(Path("o.srf"),
         OtherByteOrder(Slurp(Path("s.srf")), PDB[0].nbSurfaceVertices, PDB[0].nbSurfaceTriangles));
    ASSERT_EQ(openORMEXsurface(1, Path("o.srf").c_str()), 0) << LastMessage();
    ExpectSameSurface(0, 1);
}

// Replaces the number of one header line ("NbOfVertices   %u \n" ...) keeping the rest.
std::string WithHeaderNumber(std::string data, const char *word, const std::string &value) {
    // Takes the first occurrence, and the word must be present, or replace would throw. The
    // newline stays. A value of another length shifts the bytes behind the line, while the offsets
    // written in the header keep their old values.
    const std::size_t at = data.find(word);
    const std::size_t end = data.find('\n', at);
    std::string line = std::string(word) + " " + value + " ";
    data.replace(at, end - at, line);
    return data;
}

TEST_F(SurfaceFiles, DamagedSurfaceFilesLeaveTheSurfaceAsItWas) {
    MakeSurfaceLayer(0);
    ASSERT_EQ(surface_Output(0, Path("s.srf").c_str()), 0u);
    const std::string good = Slurp(Path("s.srf"));
    const u32 nv = PDB[0].nbSurfaceVertices, nt = PDB[0].nbSurfaceTriangles;
    std::string badIndex = good;
    {
        // The start of the triangle block, by the same sum as in OtherByteOrder. The edit below
        // goes to byte 14 * 5 + 4 = 74 of it, the second vertex number of triangle 5.
        const std::size_t st = 300 + 12 * nv + 20 + 12 * nv + 20 + 4 * nv + 20;
        const u32 big = nv; // one past the last vertex
        std::memcpy(&badIndex[st + 14 * 5 + 4], &big, 4);
    }
    std::string badMarker = good;
    badMarker[0] = 7;
    struct Case {
        const char *what;
        std::string data;
        const char *message;
    };
    // Two messages are told apart: contents that make no sense, and a file that ends too early.
    // The cut at 45 bytes keeps exactly the 4-byte marker and the 41-byte type line and counts as
    // an early end, while the empty file counts as not recognized.
    const Case cases[] = {
        {"19 vertices", WithHeaderNumber(good, "NbOfVertices", "19"),
         "File format not recognized. "},
        {"19 triangles", WithHeaderNumber(good, "NbOfTriangles", "19"),
         "File format not recognized. "},
        {"huge count", WithHeaderNumber(good, "NbOfTriangles", "4000000000"),
         "File format not recognized. "},
        {"negative count", WithHeaderNumber(good, "NbOfVertices", "-50"),
         "File format not recognized. "},
        {"offset past the end", WithHeaderNumber(good, "StartTriangle", "99999999"),
         "Unexpected End Of File reached."},
        {"offsets out of order", WithHeaderNumber(good, "StartCharges", "299"),
         "File format not recognized. "},
        {"truncated", good.substr(0, good.size() - 100), "Unexpected End Of File reached."},
        {"header only", good.substr(0, 120), "File format not recognized. "},
        {"type line only", good.substr(0, 45), "Unexpected End Of File reached."},
        {"triangle index past the vertices", badIndex, "File format not recognized. "},
        {"byte-order marker", badMarker, "File format not recognized. "},
        {"other type", WithHeaderNumber(good, "ORMEX_FileType", "ElectrostaticPotentialMap35b1"),
         "File format not recognized. "},
        {"a very long word", WithHeaderNumber(good, "NbOfVertices", std::string(5000, 'x')),
         "File format not recognized. "},
        {"empty", "", "File format not recognized. "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same pointer afterwards shows that the array was neither freed and rebuilt nor
        // swapped for a copy. Since no case may load, the surface made at the start serves them
        // all.
        SurfaceVertex *before = PDB[0].surfVertices;
        Spit(Path("bad.srf"), c.data);
        EXPECT_LT(openORMEXsurface(0, Path("bad.srf").c_str()), 0);
        EXPECT_EQ(LastMessage(), About(c.message, Path("bad.srf")));
        EXPECT_EQ(PDB[0].surfVertices, before);
        EXPECT_EQ(PDB[0].nbSurfaceVertices, nv);
        EXPECT_EQ(PDB[0].nbSurfaceTriangles, nt);
    }
    EXPECT_LT(openORMEXsurface(0, Path("missing.srf").c_str()), 0);
    EXPECT_EQ(LastMessage(), Missing("Cannot read file", Path("missing.srf")));
    EXPECT_EQ(PDB[0].nbSurfaceVertices, nv);
}

TEST_F(SurfaceFiles, FuzzedSurfaceFilesNeverHurt) {
    MakeSurfaceLayer(0);
    ASSERT_EQ(surface_Output(0, Path("s.srf").c_str()), 0u);
    const std::string good = Slurp(Path("s.srf"));
    // A fixed seed repeats the same sequence of numbers, so a failing round can be run again.
    std::mt19937 rng(35);
    for (int round = 0; round < 300; ++round) {
        std::string data = good;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 3) {
            case 0: // a random byte, mostly in the header
                data[rng() % (rng() % 2 ? 320 : data.size())] = static_cast<char>(rng());
                break;
            case 1:
                data.resize(rng() % data.size());
                break;
            default: // a digit of the header
                data[50 + rng() % 200] = static_cast<char>('0' + rng() % 10);
            }
            // Ends the edits once the file is empty: a further rng() % data.size() would divide by
            // zero.
            if (data.empty()) break;
        }
        Spit(Path("f.srf"), data);
        // Taken anew in each round, because a damaged file that still loads replaces the surface
        // of layer 0 and may change its count.
        const u32 nv = PDB[0].nbSurfaceVertices;
        if (openORMEXsurface(0, Path("f.srf").c_str()) != 0) {
            ASSERT_EQ(PDB[0].nbSurfaceVertices, nv);
        } else {
            // An edited file may still be accepted, for instance when just a coordinate changed.
            // What must hold then is that each triangle points at existing vertices, since code
            // that follows the numbers indexes the vertex array with them.
            const LayerRecord &L = PDB[0];
            for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
                for (const u32 v : L.surfTriangles[t].v)
                    ASSERT_LT(v, L.nbSurfaceVertices);
        }
    }
}

TEST_F(SurfaceFiles, FailedWriteKeepsTheOldFile) {
    MakeSurfaceLayer(0);
    Spit(Path("keep.srf"), "old content");
    // Without write permission on the folder no new file can be created in it, although the old
    // one stays readable.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
    // Root is not held back by permission bits, so the write may succeed there and the error text
    // is checked for other users alone.
    const bool root = ::geteuid() == 0;
    const u32 r = surface_Output(0, Path("keep.srf").c_str());
    // Restored before the checks, so that the file can be handled normally and TearDown can remove
    // the folder.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    if (!root) {
        EXPECT_EQ(r, 1u);
        EXPECT_EQ(LastMessage(),
                  "Cannot create file " + Path("keep.srf") + ": " + std::strerror(EACCES) + ".");
    }
    // Holds for any user: whenever the write reports failure, the earlier content must be intact.
    if (r != 0) {
        EXPECT_EQ(Slurp(Path("keep.srf")), "old content");
    }
    EXPECT_EQ(surface_Output(0, (Path("no_such_folder") + "/x.srf").c_str()), 1u);
    EXPECT_EQ(LastMessage(), Missing("Cannot create file", Path("no_such_folder") + "/x.srf"));
}

// ---------------------------------------------------------------- MSMS and GRASP
TEST_F(SurfaceFiles, MsmsTetrahedronIsRead) {
    MakeLayer(0, "A");
    Spit(Path("t.vert"), "# MSMS solvent excluded surface vertices for t\n"
                         "#vertex #sphere density probe_r\n"
                         "      4       1  1.00  1.50\n"
                         "  0.0 0.0 0.0  -1 -1 -1  0 1 1\n"
                         "  1.0 0.0 0.0   1 0 0  0 1 1\n"
                         "  0.0 1.0 0.0   0 1 0  0 1 1\n"
                         "  0.0 0.0 1.0   0 0 1  0 1 1\n");
    const std::string faces = "# MSMS solvent excluded surface faces for t\n"
                              "#faces #sphere density probe_r\n"
                              "      4       1  1.00  1.50\n"
                              "1 3 2 1 1\n1 2 4 1 1\n1 4 3 1 1\n2 3 4 1 1\n";
    Spit(Path("t.face"), faces);
    // Only the face file is named; the reader finds t.vert by exchanging the extension.
    ASSERT_EQ(ReadSurfaceMSMS(0, Path("t.face").c_str()), 0u) << LastMessage();
    ASSERT_EQ(PDB[0].nbSurfaceVertices, 4u);
    ASSERT_EQ(PDB[0].nbSurfaceTriangles, 4u);
    // Vertex numbers in the file count from 1, so the face 1 3 2 becomes 0, 2, 1.
    EXPECT_EQ(PDB[0].surfTriangles[0].v[1], 2u);
    EXPECT_FLOAT_EQ(PDB[0].surfVertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(PDB[0].surfVertices[3].nz, 1.0f);
    f64 volume;
    SurfaceAreaVolume(0, nullptr, &volume);
    // The tetrahedron with three unit edges along the axes has volume 1/6. The sign depends on
    // which way the faces wind, so the size alone is compared.
    EXPECT_NEAR(std::fabs(volume), 1.0 / 6.0, 1e-6);

    // Faults: a vertex number past the count, a short file, no extension.
    SurfaceVertex *before = PDB[0].surfVertices;
    std::string bad = faces;
    // Vertex 5 of 4 is out of range. The replacement has the same 9 characters, so nothing else in
    // the file moves.
    bad.replace(bad.find("2 3 4 1 1"), 9, "2 3 5 1 1");
    Spit(Path("t.face"), bad);
    EXPECT_EQ(ReadSurfaceMSMS(0, Path("t.face").c_str()), 1u);
    EXPECT_EQ(LastMessage(), About("No valid MSMS-FACE file format.", Path("t.face")));
    // Ten characters are the last face and its newline: the header still announces 4 faces, but 3
    // are left.
    Spit(Path("t.face"), faces.substr(0, faces.size() - 10));
    EXPECT_EQ(ReadSurfaceMSMS(0, Path("t.face").c_str()), 1u);
    EXPECT_EQ(LastMessage(), About("Can't read FACE - file.", Path("t.face")));
    EXPECT_EQ(ReadSurfaceMSMS(0, (dir_ / "noext").string().c_str()), 1u);
    EXPECT_EQ(LastMessage(), Missing("Can't open MSMS-VERTEX file. Please make sure file "
                                     "extensions are .face and .vert:",
                                     Path("noext")));
    EXPECT_EQ(PDB[0].surfVertices, before);
}

// A face file or a vertex file that cannot be read (a named pipe, a device, a folder, a file
// that is not there) is refused at once with a note that names it and says why; a face file
// named without an extension names itself (no vertex file can be named after it). The
// layer's surface stays as it was.
TEST_F(SurfaceFiles, MsmsFilesThatCannotBeReadAreNamedWithTheReason) {
    MakeLayer(0, "A");
    const std::string vertices = "# MSMS solvent excluded surface vertices for t\n#\n"
                                 "      3       1  1.00  1.50\n"
                                 "  0.0 0.0 0.0  0 0 1  0 1 1\n  1.0 0.0 0.0  0 0 1  0 1 1\n"
                                 "  0.0 1.0 0.0  0 0 1  0 1 1\n";
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A reader that did not look at the kind of file first would hang the test.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("piped.face").c_str(), 0600), 0);
    // This vertex file is valid, so the pipe used as the face file is the one thing left to
    // refuse.
    Spit(Path("piped.vert"), vertices);
    std::filesystem::create_directory(Path("folder"));
    std::filesystem::create_directory(Path("folder.face"));
    Spit(Path("plain"), "");
    // There is no both.vert, and the expected note names both.ver: the shorter extension is found
    // too, and is then refused because it is a folder.
    std::filesystem::create_directory(Path("both.ver"));
    Spit(Path("both.face"), "");
    const std::string vertex =
        "Can't open MSMS-VERTEX file. Please make sure file extensions are .face and .vert: ";
    const std::string notRegular = ": not a regular file.";
    const struct {
        const char *what;
        std::string face;
        std::string note;
    } cases[] = {
        {"a named pipe", Path("pipe"), vertex + Path("pipe") + notRegular},
        {"a device", "/dev/zero", vertex + "/dev/zero" + notRegular},
        {"a folder", Path("folder"), vertex + Path("folder") + notRegular},
        {"a file without an extension", Path("plain"),
         vertex + Path("plain") + ": the name has no extension to find the vertex file by."},
        {"a folder with an extension", Path("folder.face"),
         vertex + Path("folder.vert") + ": " + std::strerror(ENOENT) + "."},
        {"a vertex file that is a folder", Path("both.face"),
         vertex + Path("both.ver") + notRegular},
        {"a face file that is a named pipe", Path("piped.face"),
         "Cannot open MSMS-FACE - file " + Path("piped.face") + notRegular},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the messages of the previous case, so a reader that says nothing cannot pass with
        // an old note.
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        EXPECT_EQ(ReadSurfaceMSMS(0, c.face.c_str()), 1u);
        EXPECT_EQ(LastMessage(), c.note);
        // The layer never had a surface, so an unchanged one is still a null pointer.
        EXPECT_EQ(PDB[0].surfVertices, nullptr);
    }
}

// A GRASP file: records framed by length marks, big-endian numbers.
std::string GraspFile(const std::vector<std::array<f32, 3>> &v,
                      const std::vector<std::array<i32, 3>> &t, const std::vector<f32> *pot) {
    // Five text lines of 80 characters, each with a 4-byte mark before and after, take 5 * 88 =
    // 440 bytes; the leading mark of the first number block makes 444. Line n, counted from 0,
    // therefore starts at 4 + 88 * n, which gives 180 for the third and 356 for the fifth. The
    // marks in the header are left as blanks.
    std::string out(444, ' ');
    // Overwrites blanks in place, so the header keeps its 444 bytes as long as each text fits its
    // line.
    auto put = [&](std::size_t at, const std::string &s) { out.replace(at, s.size(), s); };
    put(4, "format=2");
    put(180, pot ? "potential" : "vertices,normals,triangles");
    char counts[80];
    std::snprintf(counts, sizeof counts, "%zu %zu 64 1.0", v.size(), t.size());
    put(270, counts);
    put(356, "0.0 0.0 0.0");
    // Appends the highest byte first, whatever the byte order of the machine.
    auto be = [&](u32 x) {
        for (int s = 24; s >= 0; s -= 8)
            out += static_cast<char>((x >> s) & 0xFF);
    };
    auto f = [&](f32 x) {
        u32 u;
        std::memcpy(&u, &x, 4);
        be(u);
    };
    for (const auto &p : v)
        for (const f32 c : p)
            f(c);
    // Eight bytes stand between two blocks: the closing mark of one and the opening mark of the
    // next. They are zero here, so they carry no usable length.
    out += std::string(8, '\0');
    // A block of zeros between positions and normals, three numbers for each vertex.
    for (std::size_t i = 0; i < 3 * v.size(); ++i)
        f(0);
    out += std::string(8, '\0');
    // Normals are written as twice the position, which makes them differ from both the positions
    // and the zero block. Vertex (0, 1, 0) must then load with ny = 2; a reader that took the
    // wrong block would give 1 or 0.
    for (const auto &p : v)
        for (const f32 c : p)
            f(c * 2);
    out += std::string(8, '\0');
    for (const auto &tri : t)
        for (const i32 c : tri)
            be(static_cast<u32>(c));
    out += std::string(8, '\0');
    // The potentials follow the last gap, one for each vertex; without them the file ends right
    // after that gap.
    if (pot)
        for (const f32 x : *pot)
            f(x);
    return out;
}

TEST_F(SurfaceFiles, GraspSurfaceAndItsPotential) {
    MakeLayer(0, "A");
    const std::vector<std::array<f32, 3>> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<std::array<i32, 3>> t = {{1, 3, 2}, {1, 2, 4}, {1, 4, 3}, {2, 3, 4}};
    Spit(Path("g.srf"), GraspFile(v, t, nullptr));
    ASSERT_EQ(ReadSurfaceGrasp(0, Path("g.srf").c_str()), 0u) << LastMessage();
    ASSERT_EQ(PDB[0].nbSurfaceTriangles, 4u);
    // Numbers count from 1 here as well: the last triangle 2, 3, 4 is stored as 1, 2, 3.
    EXPECT_EQ(PDB[0].surfTriangles[3].v[2], 3u);
    EXPECT_FLOAT_EQ(PDB[0].surfVertices[2].y, 1.0f);
    EXPECT_FLOAT_EQ(PDB[0].surfVertices[2].ny, 2.0f);
    EXPECT_EQ(PDB[0].surfVertices[2].scalar, 0.0f);
    EXPECT_TRUE(headless::Failures().empty()); // no question asked

    const std::vector<f32> pot = {-1.5f, 0.5f, 2.25f, 0};
    Spit(Path("p.srf"), GraspFile(v, t, &pot));
    // The answer has to be queued before the read, because the reader asks its question about the
    // potential while it runs.
    headless::AnswerAlert(1); // yes
    ASSERT_EQ(ReadSurfaceGrasp(0, Path("p.srf").c_str()), 0u);
    EXPECT_FLOAT_EQ(PDB[0].surfVertices[2].scalar, 2.25f);

    // A vertex number past the count leaves the surface as it was.
    SurfaceVertex *before = PDB[0].surfVertices;
    Spit(Path("b.srf"), GraspFile(v, {{1, 2, 5}}, nullptr));
    EXPECT_EQ(ReadSurfaceGrasp(0, Path("b.srf").c_str()), 1u);
    EXPECT_EQ(LastMessage(), About("Sorry, file format not supported.", Path("b.srf")));
    // 500 bytes are the 444 of the header, 4 * 12 = 48 of positions and the 8-byte gap, so the
    // file stops where the next block should begin.
    Spit(Path("b.srf"), GraspFile(v, t, nullptr).substr(0, 500));
    EXPECT_EQ(ReadSurfaceGrasp(0, Path("b.srf").c_str()), 1u);
    EXPECT_EQ(PDB[0].surfVertices, before);
}

// ---------------------------------------------------------------- parent atoms
TEST_F(SurfaceFiles, ParentAtomsMatchADirectScan) {
    MakeSurfaceLayer(0);
    LayerRecord &L = PDB[0];
    // A value no atom or group here has, so a vertex the search skipped would show up.
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        L.surfVertices[v].atom = L.surfVertices[v].group = 77;
    // One vertex far from every atom.
    L.surfVertices[0].x = 50;
    GetSurfParentGroups(0);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        // Squared distances, so 25 is a radius of 5. A vertex with no atom closer than that keeps
        // group 0 and atom 0. The strict comparison below lets the first of two equally near atoms
        // win, and the searched routine must break ties the same way.
        f64 best = 25.0;
        u16 bg = 0, ba = 0;
        for (u16 g = 0; g < L.nbGroups; ++g)
            for (u16 a = 0; a < L.groups[g]->atomCount; ++a) {
                const f64 *p = L.groups[g]->coords()[a];
                const f64 d = (p[0] - V.x) * (p[0] - V.x) + (p[1] - V.y) * (p[1] - V.y) +
                              (p[2] - V.z) * (p[2] - V.z);
                if (d < best) {
                    best = d;
                    bg = g;
                    ba = a;
                }
            }
        ASSERT_EQ(V.group, bg) << "vertex " << v;
        ASSERT_EQ(V.atom, ba) << "vertex " << v;
    }
    // One vertex out of reach is enough for the mild warning; the strong one needs a surface that
    // is mostly uncovered.
    EXPECT_EQ(LastMessage(),
              "Warning: Parts of this surface do not cover the currently active molecule.");
}

TEST_F(SurfaceFiles, MostlyUncoveredSurfaceGetsTheStrongWarning) {
    MakeSurfaceLayer(0);
    LayerRecord &L = PDB[0];
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        L.surfVertices[v].x += 100; // every vertex far from every atom
    GetSurfParentGroups(0);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        EXPECT_EQ(L.surfVertices[v].group, 0u) << "vertex " << v;
    // The program's own wording, misspelling included.
    EXPECT_EQ(LastMessage(),
              "WARNING: This surface does pobably not belong to the currently active molecule.");
}

// ---------------------------------------------------------------- potential maps
PotentialGrid SmallPotential() {
    // Builds a block with a different extent and start on each axis, so mixed-up axes show. The
    // indices run from -2 to 2, -1 to 4 and 0 to 6, and the cell lengths come out as 2, 2.5 and 3.
    PotentialGrid m;
    m.potentialKind = 2;
    m.scale = 2.5f;
    for (int k = 0; k < 3; ++k) {
        m.spacing[k] = 0.5f;
        m.firstIndex[k] = -2 + k;
        m.extent[k] = 5 + k;
        // Inclusive, as in the map table: -2 + 5 - 1 = 2 on the first axis.
        m.lastIndex[k] = m.firstIndex[k] + m.extent[k] - 1;
        m.gridIntervals[k] = m.extent[k] - 1;
        m.centre[k] = 1.25f * k;
        m.shownFirst[k] = m.firstIndex[k];
        m.shownLast[k] = m.lastIndex[k];
    }
    for (int k = 0; k < 3; ++k) {
        m.cell[k] = m.gridIntervals[k] * m.spacing[k];
        m.cell[3 + k] = 90.0f;
    }
    m.level[0] = 1.5f;
    m.level[1] = -1.5f;
    m.showLevel[0] = 1;
    m.sigma = 0.75f;
    m.displayStyle = 2;
    m.name = "potential_of_1ubi";
    // 5 * 6 * 7 = 210 points, the number the fault cases look for in the file header.
    m.values.resize(5 * 6 * 7);
    // Neighbouring values differ, so a shifted or reordered block would not compare equal.
    for (std::size_t i = 0; i < m.values.size(); ++i)
        m.values[i] = std::sin(0.37f * static_cast<f32>(i)) * 3.0f;
    return m;
}

TEST_F(SurfaceFiles, PotentialMapRoundTripAndFaults) {
    const PotentialGrid m = SmallPotential();
    ASSERT_EQ(WritePotentialMap(m, Path("p.pot").c_str()), 0u);
    PotentialGrid r;
    ASSERT_EQ(ReadPotentialMap(Path("p.pot").c_str(), r), 0) << LastMessage();
    // Exact equality: the grid values must survive the file without rounding.
    EXPECT_EQ(r.values, m.values);
    EXPECT_EQ(r.potentialKind, 2);
    EXPECT_EQ(r.name, m.name);
    EXPECT_FLOAT_EQ(r.sigma, 0.75f);
    EXPECT_EQ(r.displayStyle, 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.firstIndex[k], m.firstIndex[k]);
        EXPECT_EQ(r.extent[k], m.extent[k]);
        EXPECT_FLOAT_EQ(r.spacing[k], 0.5f);
    }
    EXPECT_EQ(r.showLevel[0], 1);
    EXPECT_EQ(r.showLevel[1], 0);

    const std::string good = Slurp(Path("p.pot"));
    EXPECT_EQ(good.compare(4, 46, "ORMEX_FileType ElectrostaticPotentialMap35b1 \n"), 0);
    std::string noType = good;
    // The substitute has the same 14 characters, so the rest of the file stays at its offsets. The
    // edits of the byte size and the point count keep their lengths for the same reason.
    noType.replace(4, 14, "Written_by_me_");
    std::string byteSize = good;
    byteSize.replace(byteSize.find("ByteSize      4"), 15, "ByteSize      8");
    std::string badCount = good;
    badCount.replace(badCount.find("NbGridPts     210"), 17, "NbGridPts     200");
    std::string badExtent = good;
    {
        // The first extent line ("%6d  \n" after the intervals): 5 becomes 6.
        const std::size_t params = good.find("ORMEX_PARAMS");
        std::size_t at = params;
        // Steps over 18 line ends from the keyword, which leaves at on the first character of the
        // extent line.
        for (int i = 0; i < 18; ++i)
            at = badExtent.find('\n', at) + 1;
        // Overwrites the whole six-character field. The product of the extents becomes 6 * 6 * 7 =
        // 252 and no longer matches the 210 points.
        badExtent.replace(at, 6, "     6");
    }
    struct Case {
        const char *what;
        std::string data;
        int result;
        const char *message;
    };
    // A grid whose steps no contour or triangulation can use: written by a writer that
    // does not check them, refused by the reader.
    const auto written = [&](auto change) {
        // Starts from a good map each time and spoils one field. The cell was worked out before
        // the change, so a spacing of 0 leaves the cell valid and must lead to the spacing
        // message.
        PotentialGrid bad = SmallPotential();
        change(bad);
        EXPECT_EQ(WritePotentialMap(bad, Path("steps.pot").c_str()), 0u);
        return Slurp(Path("steps.pot"));
    };
    const char *kSpacing = "The potential map's grid spacing is not valid (zero or negative).";
    const char *kCell = "The potential map's unit cell is not valid (a length or an angle is "
                        "zero or impossible).";
    // The first case is the one that must load: the type keyword may be absent, and no message is
    // given. In the others the result is -1 and the note names the fault that was found.
    const Case cases[] = {
        {"no type keyword", noType, 0, ""},
        {"spacing 0", written([](PotentialGrid &g) { g.spacing[1] = 0.0f; }), -1, kSpacing},
        {"negative spacing", written([](PotentialGrid &g) { g.spacing[2] = -0.5f; }), -1, kSpacing},
        {"the fixture with a spacing of 0 along y",
         Slurp(std::string(ORMEX_FIXTURES) + "/maps/hostile/zero_spacing.pot"), -1, kSpacing},
        {"cell angle 0", written([](PotentialGrid &g) { g.cell[4] = 0.0f; }), -1, kCell},
        {"cell length 0", written([](PotentialGrid &g) { g.cell[0] = 0.0f; }), -1, kCell},
        {"byte size 8", byteSize, -1, "File format not recognized (Byte Order Problem?). "},
        {"count not the extents' product", badCount, -1, "File format not recognized. "},
        {"extent not the block", badExtent, -1, "File format not recognized. "},
        {"truncated grid", good.substr(0, 600), -1, "Unexpected End Of File reached."},
        {"truncated parameters", good.substr(0, good.find("ORMEX_PARAMS") + 14), -1,
         "Unexpected End Of File reached."},
        {"huge count", WithHeaderNumber(good, "NbGridPts", "99999999999"), -1,
         "Unexpected End Of File reached."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        PotentialGrid out = SmallPotential();
        // Three values that cannot come from a file, so the size check below shows whether a
        // refused read touched the caller's grid.
        out.values.assign(3, 9.0f);
        Spit(Path("bad.pot"), c.data);
        EXPECT_EQ(ReadPotentialMap(Path("bad.pot").c_str(), out), c.result);
        EXPECT_EQ(LastMessage(), c.result != 0 ? About(c.message, Path("bad.pot")) : c.message);
        if (c.result != 0) {
            EXPECT_EQ(out.values.size(), 3u); // unchanged
        }
    }
    std::mt19937 rng(139);
    // Each round overwrites four random bytes, and about half the rounds also cut the file. A file
    // that still loads must hold exactly as many values as its extents say.
    for (int round = 0; round < 200; ++round) {
        std::string data = good;
        for (int e = 0; e < 4; ++e)
            data[rng() % data.size()] = static_cast<char>(rng());
        if (rng() % 2) data.resize(rng() % data.size());
        Spit(Path("f.pot"), data);
        PotentialGrid out;
        if (ReadPotentialMap(Path("f.pot").c_str(), out) == 0) {
            // The first factor is widened before multiplying, so large extents from a damaged file
            // cannot overflow an i32.
            ASSERT_EQ(out.values.size(),
                      static_cast<std::size_t>(out.extent[0]) * out.extent[1] * out.extent[2]);
        }
    }
}

TEST_F(SurfaceFiles, PotentialGoesOntoTheNearestGridPoint) {
    PotentialGrid m = SmallPotential();
    MakeLayer(0, "A");
    LayerRecord &L = PDB[0];
    // Zeroed memory, so coordinates and scalars that are not set below are 0.
    L.surfVertices = static_cast<SurfaceVertex *>(std::calloc(3, sizeof(SurfaceVertex)));
    L.nbSurfaceVertices = 3;
    // Half-way between x = 0 and 0.5 (indices 0 and 1): the upper one.
    L.surfVertices[0].x = 0.25f;
    L.surfVertices[0].y = 0.0f;
    L.surfVertices[0].z = 1.0f;
    // Outside the block.
    L.surfVertices[1].x = 40.0f;
    L.surfVertices[1].scalar = 5;
    L.surfVertices[2].x = -1.0f; // index -2: the first point
    L.surfVertices[2].y = -0.5f; // -1
    L.surfVertices[2].z = 0.0f;  // 0
    ASSERT_EQ(MapPotential2Surf(m, 0), 0u);
    // x runs fastest and z slowest. For (1, 0, 2) the position is ((2 - 0) * 6 + (0 + 1)) * 5 + (1
    // + 2) = 68, and for (-2, -1, 0) it is 0, the first value.
    auto at = [&](int i, int j, int k) {
        return m
            .values[((k - m.firstIndex[2]) * m.extent[1] + (j - m.firstIndex[1])) * m.extent[0] +
                    (i - m.firstIndex[0])];
    };
    EXPECT_EQ(L.surfVertices[0].scalar, at(1, 0, 2));
    EXPECT_EQ(L.surfVertices[1].scalar, 0.0f);
    EXPECT_EQ(L.surfVertices[2].scalar, at(-2, -1, 0));
    MakeLayer(1, "A");
    // A layer without a surface has no vertices to colour, and the call reports failure.
    EXPECT_EQ(MapPotential2Surf(m, 1), 1u);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

TEST_F(SurfaceFiles, PotentialMapSlotsWrittenAndReadBack) {
    const PotentialGrid m = SmallPotential();
    ASSERT_TRUE(PotentialGridToSlot(m, 0));
    // Counts slot 0 by hand; the file is then read into slot 1, the next one after the counted
    // maps.
    nbEmap = 1;
    ASSERT_EQ(potential_Output(0, Path("slot.pot").c_str()), 0u);
    ASSERT_EQ(openORMEXpotMap(1, Path("slot.pot").c_str()), 0);
    const MapRecord &a = EMap[0], &b = EMap[1];
    ASSERT_NE(b.grid, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(b.firstIndex[k], a.firstIndex[k]);
        EXPECT_EQ(b.lastIndex[k], a.lastIndex[k]);
        EXPECT_EQ(b.extent[k], a.extent[k]);
        EXPECT_FLOAT_EQ(static_cast<f32>(b.spacing[k]), static_cast<f32>(a.spacing[k]));
    }
    EXPECT_EQ(b.potentialKind, 2);
    EXPECT_STREQ(b.name, "potential_of_1ubi");
    // The values are compared bit for bit in effect, since the file holds them in binary.
    for (u64 i = 0; i < MapPointCount(a); ++i)
        ASSERT_EQ(b.grid[i], a.grid[i]) << i;
    // A damaged file leaves the slot without values and of kind 0.
    Spit(Path("bad.pot"), Slurp(Path("slot.pot")).substr(0, 500));
    EXPECT_EQ(openORMEXpotMap(2, Path("bad.pot").c_str()), -1);
    EXPECT_EQ(EMap[2].grid, nullptr);
    EXPECT_EQ(EMap[2].potentialKind, 0);
}

TEST_F(SurfaceFiles, ASurfaceNeedsRoomInTheMapTable) {
    MakeSurfaceLayer(0);
    // Gives each slot values of its own, so the table is full by its count and by its pointers
    // alike.
    for (int s = 0; s < kMaxMaps; ++s)
        EMap[s].grid = static_cast<f32 *>(std::calloc(1, sizeof(f32)));
    nbEmap = kMaxMaps;
    u32 before = PDB[0].nbSurfaceTriangles;
    EXPECT_EQ(DoComputeSurface(0, 0), SurfaceCommandResult::kFailed);
    EXPECT_EQ(LastMessage(), "Maximum number of Maps exceeded.");
    // The refusal must come before the old surface is given up.
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, before);
    // Frees the last slot in both senses, lowering the count and dropping its values, which leaves
    // exactly the one scratch slot the computation needs.
    nbEmap = kMaxMaps - 1;
    std::free(EMap[kMaxMaps - 1].grid);
    EMap[kMaxMaps - 1].grid = nullptr;
    EXPECT_NE(DoComputeSurface(0, 0), SurfaceCommandResult::kFailed);
    EXPECT_EQ(nbEmap, kMaxMaps - 1); // the scratch slot is given back
    EXPECT_EQ(curEmap, 0);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

TEST_F(SurfaceFiles, PointFileGoesToTheGroupsPointClouds) {
    MakeLayer(0, "AG");
    LayerRecord &L = PDB[0];
    L.groups[0]->chain = 'A';
    L.groups[1]->chain = 'A';
    // The atoms stand at x = 0, 10, 20 and 30, and only atom 1 is called CA, so a match by name
    // and a match by distance lead to different atoms.
    for (u16 a = 0; a < 4; ++a) {
        std::snprintf(L.atoms[1][a].name, 5, "%s", a == 1 ? " CA " : " XX ");
        L.groups[1]->coords()[a][0] = 10.0 * a;
        L.groups[1]->coords()[a][1] = 0;
        L.groups[1]->coords()[a][2] = 0;
    }
    // The first point (1, 2, 3) is nearest to atom 0 but must go to atom 1, because the name comes
    // first. OXX matches no name, so x = 29 picks atom 3 at 30, 1 away, over atom 2 at 20, 9 away.
    // The last number of a line is the value.
    const std::string text = "A2    GLY  CA   1.0 2.0 3.0 0.0 -1.5\n" // by name: slot 1
                             "A2    GLY  OXX 29.0 0.0 0.0 0.0  2.5\n" // nearest: slot 3
                             "B2    GLY  CA   1.0 2.0 3.0 0.0  7.0\n" // chain B: none
                             "A9    GLY  CA   1.0 2.0 3.0 0.0  7.0\n" // residue 9: none
                             "short\n";
    Spit(Path("p.txt"), text);
    // Lines that match no group or are too short are skipped without failing the file: two points
    // are kept out of five lines.
    ASSERT_EQ(DoOpenProbeOutput(0, Path("p.txt").c_str()), 0u);
    // A reference, so the count read after the second file is the current one.
    const GroupRecord &G = *L.groups[1];
    ASSERT_EQ(G.pointCount, 2u);
    EXPECT_EQ(G.points[0].atom, 1);
    EXPECT_FLOAT_EQ(G.points[0].value, -1.5f);
    EXPECT_FLOAT_EQ(G.points[0].z, 3.0f);
    EXPECT_EQ(G.points[1].atom, 3);
    EXPECT_TRUE(G.flags & kGroupPointCloud);
    EXPECT_EQ(L.groups[0]->pointCount, 0u);
    // A second file appends, past the first 32 points.
    std::string many;
    // 2 + 40 = 42 points.
    for (int i = 0; i < 40; ++i)
        many += "A2    GLY  CA   1.0 2.0 3.0 0.0 1.0\n";
    Spit(Path("q.txt"), many);
    ASSERT_EQ(DoOpenProbeOutput(0, Path("q.txt").c_str()), 0u);
    EXPECT_EQ(G.pointCount, 42u);
    EXPECT_EQ(DoOpenProbeOutput(0, Path("missing.txt").c_str()), 1u);
    EXPECT_EQ(LastMessage(),
              "Can't open file:  " + Path("missing.txt") + " (" + std::strerror(ENOENT) + ")");
}

} // namespace
} // namespace ormex
