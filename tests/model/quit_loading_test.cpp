// A program asked to quit (a signal) stops a load at once, whatever the kind of file and
// however long: nothing is kept and nothing is said by the loader, and the stop is noted for
// the run's exit status, also when the signal came before the first model was read. The same
// files load whole otherwise.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "pdb_load_fixture.h"
#include "platform/platform.h"

namespace ormex {
namespace {

using testing_util::AtomLine;
using testing_util::WriteTemp;

class QuitLoadingTest : public testing_util::LoadTest {
  protected:
    void SetUp() override {
        LoadTest::SetUp();
        InstallQuitSignalHandlers();
    }
    void TearDown() override {
        ClearQuitSignal();
        std::signal(SIGTERM, SIG_DFL);
        LoadTest::TearDown();
    }
    // The number of groups loaded from path by its loader (0 when the load failed).
    static u32 Groups(const std::string &path, bool mol) {
        if (!mol) return LoadPdbLayers(path.c_str(), nullptr, 0) == 1 ? PDB[nbLayer].nbGroups : 0;
        ++nbLayer;
        ResetLayerInfos(nbLayer);
        if (Load_mol(nbLayer, path.c_str(), nullptr, 1, 1) != 0) {
            DestroyLayer(nbLayer);
            ResetLayerInfos(nbLayer);
            --nbLayer;
            return 0;
        }
        return PDB[nbLayer].nbGroups;
    }
};

TEST_F(QuitLoadingTest, ASignalStopsEveryLoaderAtOnce) {
    std::string pdb, sdf, fasta = ">long\n";
    for (int n = 1; n <= 300; ++n) {
        pdb += AtomLine("ATOM", 4 * n, " N  ", "GLY", 'A', n, 3.8 * n, 0, 0) +
               AtomLine("ATOM", 4 * n + 1, " CA ", "GLY", 'A', n, 3.8 * n + 1.45, 0, 0) +
               AtomLine("ATOM", 4 * n + 2, " C  ", "GLY", 'A', n, 3.8 * n + 2.0, 1.4, 0) +
               AtomLine("ATOM", 4 * n + 3, " O  ", "GLY", 'A', n, 3.8 * n + 1.4, 2.45, 0);
        sdf += "m" + std::to_string(n) +
               "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
               "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
               "    1.5000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
               "  1  2  1  0  0  0  0\nM  END\n$$$$\n";
        fasta += "W";
    }
    fasta += "\n";
    const struct {
        const char *name;
        std::string path;
        bool mol;
    } files[] = {{"pdb", WriteTemp("many.pdb", pdb + "END\n"), false},
                 {"sdf", WriteTemp("many.sdf", sdf), true},
                 {"fasta", WriteTemp("long.fasta", fasta), false}};
    for (const auto &f : files) {
        EXPECT_GE(Groups(f.path, f.mol), 300u) << f.name << ": loads whole without the signal";
        const i16 before = nbLayer;
        const std::size_t said = headless::Messages().size();
        std::raise(SIGTERM);
        EXPECT_EQ(Groups(f.path, f.mol), 0u) << f.name;
        // The run's exit status will say that the signal stopped a load before its end.
        EXPECT_TRUE(StoppedByQuitSignal()) << f.name;
        ClearQuitSignal();
        EXPECT_EQ(nbLayer, before) << f.name << ": no layer is kept";
        EXPECT_EQ(headless::Messages().size(), said) << f.name << ": nothing is said";
    }
}

} // namespace
} // namespace ormex
