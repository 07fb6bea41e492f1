// The ray tracer's launch with a stand-in program named by the setting: the argument list
// it gets whatever the scene's name holds, its working folder with the scene linked in,
// its exit status reported, and the program found on the PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "platform/headless/headless.h"
#include "platform/png_image.h"
#include "render/pov_launch.h"
#include "settings/settings.h"
#include "start_state.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

std::string Slurp(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PovLaunchTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        char tmpl[] = "/tmp/ormex-launch-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ / "temp");
        SetFolderPath(kFolderTemp, (dir_ / "temp").c_str());
        gTempParID = kFolderTemp;
        headless::SetMessageStream(nullptr);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        StartStateTest::TearDown();
    }
    // A stand-in ray tracer: writes its arguments (one a line), its working folder and the
    // scene it was given, makes the picture, and exits with `status`.
    fs::path FakeRayTracer(int status, const std::string &name = "fake povray") {
        const fs::path p = dir_ / name;
        std::ofstream(p) << "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                         << (dir_ / "args.txt") << "\npwd > " << (dir_ / "cwd.txt")
                         << "\ncat scene.pov > " << (dir_ / "scene.txt")
                         << "\nprintf 'png' > scene.png\necho 'Rendered 10 of 10 pixels'\n"
                         << "exit " << status << "\n";
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    fs::path dir_;
};

TEST_F(PovLaunchTest, ANameWithBlanksQuotesAndALeadingDashNeverReachesTheOptionParser) {
    const fs::path program = FakeRayTracer(0);
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", program.c_str());
    EXPECT_EQ(PovRayProgram(), program.string());
    const fs::path scene = dir_ / "-my \"scene\" $x.pov";
    std::ofstream(scene) << "// the scene\n";
    const PovRenderResult r = RenderPovScene(scene.string(), 320, 200, true);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(r.cancelled);
    const std::vector<std::string> argv = PovRayArguments(program.string(), 320, 200, true);
    ASSERT_EQ(argv[0], program.string());
    std::string want;
    for (size_t i = 1; i < argv.size(); ++i)
        want += argv[i] + "\n";
    EXPECT_EQ(Slurp(dir_ / "args.txt"), want); // the arguments after the program's name
    EXPECT_EQ(want, "+Iscene.pov\n+Oscene.png\n+FN\n+W320\n+H200\n-D\n-P\n+A0.3\n");
    EXPECT_EQ(Slurp(dir_ / "scene.txt"), "// the scene\n");
    // It ran in a folder of its own in the temporary folder, where the picture is.
    const fs::path cwd = Slurp(dir_ / "cwd.txt").substr(0, Slurp(dir_ / "cwd.txt").size() - 1);
    EXPECT_EQ(cwd.parent_path(), fs::canonical(dir_ / "temp"));
    EXPECT_EQ(fs::path(r.image), cwd / "scene.png");
    EXPECT_NE(Slurp(r.log).find("Rendered 10 of 10 pixels"), std::string::npos);

    // The launch opens the picture in the desktop's viewer.
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", program.c_str());
    EXPECT_EQ(DoLaunchCommandLinePov(scene.c_str()), 0u);
}

TEST_F(PovLaunchTest, AFailedRunReportsItsExitStatusAndOpensNothing) {
    const fs::path program = FakeRayTracer(3);
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", program.c_str());
    const fs::path scene = dir_ / "s.pov";
    std::ofstream(scene) << "x";
    const PovRenderResult r = RenderPovScene(scene.string(), 10, 10, false);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(r.image.empty());
    EXPECT_EQ(DoLaunchCommandLinePov(scene.c_str()), 1u);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back().rfind("POV-Ray stopped with exit status 3: ", 0), 0u);
    EXPECT_NE(headless::Messages().back().find("Rendered 10 of 10 pixels"), std::string::npos);
}

TEST_F(PovLaunchTest, TheProgramIsFoundOnThePathUnlessTheSettingNamesAnother) {
    FakeRayTracer(0, "povray");
    const char *saved = std::getenv("PATH");
    const std::string old = saved ? saved : "";
    setenv("PATH", dir_.c_str(), 1);
    gPovRayProgram[0] = 0;
    EXPECT_EQ(PovRayProgram(), (dir_ / "povray").string());
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", (dir_ / "missing").c_str());
    EXPECT_EQ(PovRayProgram(), "");
    setenv("PATH", (dir_ / "temp").c_str(), 1);
    gPovRayProgram[0] = 0;
    EXPECT_EQ(PovRayProgram(), "");
    const fs::path scene = dir_ / "s.pov";
    std::ofstream(scene) << "x";
    EXPECT_EQ(DoLaunchCommandLinePov(scene.c_str()), 1u);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              "Please install the command line version of PovRay first. Read "
              "'HowToInstallPovRay' for instructions on how to proceed");
    setenv("PATH", old.c_str(), 1);
}

TEST_F(PovLaunchTest, OpeningAMissingSceneSaysSo) {
    EXPECT_EQ(DoOpenPOV((dir_ / "none.pov").c_str()), 1u);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(), "Problem spawning POV " + (dir_ / "none.pov").string() +
                                               ": " + std::strerror(ENOENT) + ".");
    std::ofstream(dir_ / "there.pov") << "x";
    EXPECT_EQ(DoOpenPOV((dir_ / "there.pov").c_str()), 0u);
}

TEST_F(PovLaunchTest, AStereoPairRendersEachEyesSceneAndJoinsThemLeftEyeFirst) {
    // A stand-in that paints its picture from the scene's eye: white for the left eye (its
    // rotation line active), black for the right.
    const fs::path program = dir_ / "eyes";
    std::ofstream(program)
        << "#!/bin/sh\n"
           "if grep -q '^ rotate < 0, [0-9]' scene.pov; then c=white; else c=black; fi\n"
           "convert -size 4x3 xc:$c scene.png\n";
    fs::permissions(program, fs::perms::owner_all);
    if (std::system("command -v convert > /dev/null") != 0) GTEST_SKIP() << "no convert";
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", program.c_str());
    gPovSgiStereo = 1;
    gPovSgiWidth = 4;
    gPovSgiHeight = 3;
    const fs::path scene = dir_ / "pair.pov";
    std::ofstream(scene) << "x";
    ASSERT_EQ(DoLaunchCommandLinePov(scene.c_str()), 0u);
    EXPECT_TRUE(fs::exists(dir_ / "pair_left.pov"));
    EXPECT_TRUE(fs::exists(dir_ / "pair_right.inc"));
    EXPECT_EQ(Q3DviewKind, 1);
    ASSERT_EQ(headless::OpenedInDesktop().size(), 1u);
    std::vector<u8> data, rgb;
    i32 w = 0, h = 0;
    ASSERT_TRUE(ReadWholeFile(headless::OpenedInDesktop()[0], &data));
    ASSERT_TRUE(DecodePNG(data, &rgb, &w, &h));
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 3);
    EXPECT_EQ(rgb[0], 255);   // left half: the left eye
    EXPECT_EQ(rgb[3 * 7], 0); // right half: the right eye
}

// A stereo pair whose pictures cannot be joined (the ray tracer wrote something that is not
// a PNG image) says which picture and why, and opens nothing.
TEST_F(PovLaunchTest, AStereoPictureThatIsNoImageIsNamed) {
    const fs::path program = FakeRayTracer(0);
    std::snprintf(gPovRayProgram, sizeof gPovRayProgram, "%s", program.c_str());
    gPovSgiStereo = 1;
    const fs::path scene = dir_ / "pair.pov";
    std::ofstream(scene) << "x";
    EXPECT_EQ(DoLaunchCommandLinePov(scene.c_str()), 1u);
    EXPECT_TRUE(headless::OpenedInDesktop().empty());
    ASSERT_FALSE(headless::Messages().empty());
    const std::string &note = headless::Messages().back();
    EXPECT_EQ(note.rfind("Cannot join the stereo pair: the picture " +
                             fs::canonical(dir_ / "temp").string() + "/",
                         0),
              0u)
        << note;
    EXPECT_NE(note.find("/scene.png: it is not a PNG image."), std::string::npos) << note;
}

} // namespace
} // namespace ormex
