// The layers keep their file's path in a path buffer: a path too long for it (1,030
// characters, whose first 1,023 name another structure file that exists) is refused whole by
// the readers that take a path, with "The file name is too long", and the file of the
// shortened path is never read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/fileutil.h"
#include "long_path.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "pdb_load_fixture.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class LongPathLayersTest : public testing_util::LoadTest {
  protected:
    void SetUp() override {
        LoadTest::SetUp();
        dir_ = (fs::temp_directory_path() /
                ("ormex_longlayers_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        fs::remove_all(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        LoadTest::TearDown();
    }
    std::string dir_;
};

constexpr const char *kPdb =
    "ATOM      1  CA  GLY A   1       0.000   0.000   0.000  1.00 20.00           C\n"
    "END\n";
constexpr const char *kMol =
    "water\n  test\n\n"
    "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "M  END\n$$$$\n";

TEST_F(LongPathLayersTest, ThePdbAndMolReadersRefuseAPathTooLongForTheLayer) {
    struct Reader {
        const char *name;
        const char *text;
        bool (*read)(const std::string &path); // true when a layer was read
    };
    const Reader readers[] = {
        {"LoadPdbLayers", kPdb,
         [](const std::string &path) { return LoadPdbLayers(path.c_str(), nullptr, 0) > 0; }},
        {"Load_mol", kMol,
         [](const std::string &path) {
             ++nbLayer;
             ResetLayerInfos(nbLayer);
             if (Load_mol(nbLayer, path.c_str(), nullptr, 1, 1) == 0) return true;
             DestroyLayer(nbLayer);
             ResetLayerInfos(nbLayer);
             --nbLayer;
             return false;
         }},
    };
    for (const Reader &r : readers) {
        SCOPED_TRACE(r.name);
        ResetToStartState();
        const testing_util::LongPath p =
            testing_util::MakeLongPath(dir_ + "/" + r.name, r.text, r.text);
        EXPECT_FALSE(r.read(p.whole));
        EXPECT_EQ(nbLayer, -1) << "a layer of " << PDB[0].path;
        EXPECT_EQ(headless::Messages(), std::vector<std::string>{FileNameTooLongNote(p.whole)});
        // The same file by a path that fits is read, and the layer keeps that path.
        ASSERT_TRUE(r.read(p.shortened));
        EXPECT_EQ(std::string(PDB[0].path), p.shortened);
    }
}

} // namespace
} // namespace ormex
