// Checks of the shipped texts: the help texts of _stuff_ open as plain text windows (their
// lines trigger none of the click actions of result lists), the request-form templates hold
// their placeholders, the example custom colour file reads as the Color menu reads it, the
// user guide is there, and POVrender.sh hands its arguments to the ray tracer as the render
// command passes them (checked with a stand-in ray tracer that records its arguments).
#include <gtest/gtest.h>

#include "data_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ormex::test;
namespace fs = std::filesystem;

std::string Bin(const std::string &rel) {
    return std::string(ORMEX_BIN_DIR) + "/" + rel;
}

std::vector<std::string> Lines(const std::string &path) {
    std::vector<std::string> out;
    std::istringstream in(ReadAll(path));
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

const char *kHelpFiles[] = {"DispWnd.hlp",  "CtrlPanl.hlp",         "LayerInf.hlp", "XtalInf.hlp",
                            "AlignWnd.hlp", "RamaWnd.hlp",          "CavitInf.hlp", "FitMenu.hlp",
                            "ToolMenu.hlp", "ScriptingLanguage.hlp"};

bool StartsWith(const std::string &s, const char *p) {
    return s.rfind(p, 0) == 0;
}

TEST(Texts, HelpTextsOpenAsPlainTextWithoutClickActions) {
    for (const char *name : kHelpFiles) {
        SCOPED_TRACE(name);
        auto lines = Lines(Bin(std::string("_stuff_/") + name));
        ASSERT_GT(lines.size(), 10u);
        const std::string &first = lines[0];
        // the first line decides the window kind: no result list, no script
        for (const char *tag : {"#LOOP", "#Loop", "#SYMOP", "#MATCH", "#PROSITE", "#DOMAIN",
                                "#SEARCH3D", "#FRAGMENTS"})
            EXPECT_FALSE(StartsWith(first, tag)) << first;
        if (first.size() >= 7) {
            EXPECT_NE(first.substr(1, 6), "lease ");
            EXPECT_NE(first.substr(1, 6), "LEASE ");
        }
        for (const auto &l : lines) {
            EXPECT_LE(l.size(), 80u) << l;
            for (unsigned char c : l)
                EXPECT_TRUE(c >= 32 && c < 127) << "non-ASCII in: " << l;
            // lines that a click would turn into an action on the current layer
            EXPECT_FALSE(StartsWith(l, "$$$$") || StartsWith(l, "Query=")) << l;
            for (const char *rec : {"CRYST1", "MTRIX", "ORIGX", "SCALE", "REMARK 350", "REMARK 290",
                                    "ATOM ", "HETATM"})
                EXPECT_FALSE(StartsWith(l, rec)) << l;
            if (l.size() >= 3) {
                bool move = true;
                for (int k = 0; k < 3; ++k)
                    move = move && std::string("0+-").find(l[k]) != std::string::npos;
                EXPECT_FALSE(move) << "reads as a unit-cell move: " << l;
            }
        }
    }
}

// The alignment window's help says what the two figures beside a name are, the second one
// (over the selection, 0.0 or N/A) above all, whose meaning nothing on the screen tells.
TEST(Texts, TheAlignmentHelpSaysWhatBothIdentityFiguresAre) {
    std::string text;
    for (const auto &l : Lines(Bin("_stuff_/AlignWnd.hlp"))) {
        std::istringstream words(l);
        for (std::string w; words >> w;)
            text += w + " ";
    }
    for (const char *phrase :
         {"compare it with the current layer",
          "first figure the percentage of identical residues, over the residues of the current "
          "layer that face a residue of this layer",
          "second figure the same over the selected residues of the current layer only",
          "N/A when none of them faces a residue of this layer",
          "appears in the strip at the bottom"})
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}

size_t CountDollars(const std::string &s) {
    size_t n = 0;
    for (char c : s)
        n += c == '$';
    return n;
}

TEST(Texts, RequestFormsHoldTheirPlaceholders) {
    std::string req = ReadAll(Bin("_stuff_/KM_req.htm"));
    std::string templ = ReadAll(Bin("_stuff_/KM_templ.htm"));
    // modelling request: submit address, e-mail, user name, target name, project path twice
    EXPECT_EQ(CountDollars(req), 6u);
    // template search: server address, FASTA sequence
    EXPECT_EQ(CountDollars(templ), 2u);
    for (const auto *page : {&req, &templ}) {
        EXPECT_NE(page->find("<form"), std::string::npos);
        EXPECT_NE(page->find("</html>"), std::string::npos);
        // the first placeholder is the address the form is sent to
        EXPECT_EQ(page->find('$'), page->find("action=\"$\"") + 8);
    }
    // the sequence goes into the text area
    size_t second = templ.find('$', templ.find('$') + 1);
    EXPECT_LT(templ.rfind("<textarea", second), second);
}

TEST(Texts, CustomColorExampleReadsAsTheColorMenuReadsIt) {
    auto lines = Lines(Bin("usrstuff/customcolor.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(StartsWith(lines[0], "#ORMEX custom color"));
    const std::string kinds = "ACDEFGHIKLMNPQRSTVWYacgtu";
    std::set<std::string> names;
    std::string scheme;
    std::set<char> seen;
    bool open = false;
    for (size_t k = 1; k < lines.size(); ++k) {
        const auto &l = lines[k];
        if (StartsWith(l, "#")) {
            EXPECT_FALSE(open) << "scheme " << scheme << " not ended by a '-' line";
            scheme = l.substr(1);
            EXPECT_FALSE(scheme.empty());
            EXPECT_TRUE(names.insert(scheme).second) << "repeated scheme " << scheme;
            EXPECT_EQ(scheme.find_last_not_of(' '), scheme.size() - 1) << "trailing blank";
            open = true;
            seen.clear();
            continue;
        }
        if (StartsWith(l, "-")) {
            EXPECT_TRUE(open);
            EXPECT_TRUE(seen.size() == 20 || seen.size() == 5) << scheme << ": " << seen.size();
            open = false;
            continue;
        }
        ASSERT_TRUE(open) << "colour line outside a scheme: " << l;
        char c = 0;
        float r = -1, g = -1, b = -1;
        ASSERT_EQ(std::sscanf(l.c_str(), "%c %f %f %f", &c, &r, &g, &b), 4) << l;
        EXPECT_NE(kinds.find(c), std::string::npos) << l;
        EXPECT_TRUE(seen.insert(c).second) << "repeated kind in " << scheme << ": " << l;
        for (float v : {r, g, b}) {
            EXPECT_GE(v, 0.0f) << l;
            EXPECT_LE(v, 1.0f) << l;
        }
    }
    EXPECT_FALSE(open);
    EXPECT_GE(names.size(), 2u);
}

TEST(Texts, UserGuideIsInUsrstuff) {
    std::string page = ReadAll(Bin("usrstuff/user.htm"));
    EXPECT_NE(page.find("<html"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
    EXPECT_NE(page.find("customcolor.txt"), std::string::npos);
}

// The note shown when the ray tracer is missing sends the user to this file.
TEST(Texts, RayTracerInstallationHelpIsInUsrstuff) {
    const std::string help = ReadAll(Bin("usrstuff/HowToInstallPovRay"));
    EXPECT_NE(help.find("apt-get install povray"), std::string::npos);
    EXPECT_NE(help.find("gPovRayProgram"), std::string::npos);
    EXPECT_NE(ReadAll(Bin("usrstuff/user.htm")).find("HowToInstallPovRay"), std::string::npos);
}

TEST(Texts, PovRenderScriptPassesSizeSceneStereoAndAntialiasing) {
    std::string script = Bin("usrstuff/POVrender.sh");
    struct stat st {};
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "POVrender.sh must be executable";
    EXPECT_TRUE(StartsWith(ReadAll(script), "#!/bin/sh"));

    // a blank in the path; the process id keeps parallel runs apart
    fs::path dir = fs::temp_directory_path() / ("ormex pov test " + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path fake = dir / "fakepov";
    fs::path record = dir / "calls.txt";
    {
        std::ofstream f(fake);
        // records every argument, and the scene it is given with each line prefixed "| "
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; case \"$a\" in +I*) "
          << "sed 's/^/| /' \"${a#+I}\";; esac; done >> '" << record.string() << "'\necho END >> '"
          << record.string() << "'\n";
    }
    fs::permissions(fake, fs::perms::owner_all);
    fs::path scene = dir / "my scene.pov";
    {
        std::ofstream f(scene);
        f << "camera { location < 0, 0, -50.0 >\n"
          << "// rotate < 0, 2.500, 0>    //  uncomment to get  left Eye stereo view\n"
          << "// rotate < 0, -2.500, 0>   //  uncomment to get right Eye stereo view\n}\n";
    }
    std::string cmd = "POVRAY='" + fake.string() + "' '" + script + "' -W 320 -H 200 '" +
                      scene.string() + "' -s -a";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto calls = Lines(record.string());
    // two renders (left and right eye), each with size, antialiasing, no display window
    size_t ends = 0;
    std::set<std::string> outputs;
    for (const auto &a : calls) {
        if (a == "END") ++ends;
        if (StartsWith(a, "+O")) outputs.insert(a.substr(2));
    }
    EXPECT_EQ(ends, 2u);
    EXPECT_EQ(outputs, (std::set<std::string>{(dir / "my scene_left.png").string(),
                                              (dir / "my scene_right.png").string()}));
    for (const char *opt : {"+W320", "+H200", "-D", "+A0.3"}) {
        size_t n = 0;
        for (const auto &a : calls)
            n += a == opt;
        EXPECT_EQ(n, 2u) << opt;
    }
    // each render saw its own eye's camera turn switched on and the other one off
    size_t leftOn = 0, rightOn = 0, leftOff = 0, rightOff = 0;
    for (const auto &a : calls) {
        leftOn += StartsWith(a, "|  rotate < 0, 2.500");
        rightOn += StartsWith(a, "|  rotate < 0, -2.500");
        leftOff += StartsWith(a, "| // rotate < 0, 2.500");
        rightOff += StartsWith(a, "| // rotate < 0, -2.500");
    }
    EXPECT_EQ(leftOn, 1u);
    EXPECT_EQ(rightOn, 1u);
    EXPECT_EQ(leftOff, 1u);
    EXPECT_EQ(rightOff, 1u);
    // the eye copies are removed afterwards
    EXPECT_FALSE(fs::exists(dir / "my scene_leftcam.pov"));
    fs::remove_all(dir);
}

TEST(Texts, PovRenderScriptRefusesAMissingScene) {
    std::string cmd = "POVRAY=/bin/true '" + Bin("usrstuff/POVrender.sh") +
                      "' -W 10 -H 10 /nonexistent/scene.pov 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
