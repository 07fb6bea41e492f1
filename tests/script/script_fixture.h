// Shared start of the script language's tests: a clean interpreter, a temporary folder
// (also the temp installation folder), the script's standard output in a file, and runs
// of script texts.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../app/frame_fixture.h"
#include "app/windows.h"
#include "core/folders.h"
#include "model/records.h"
#include "read_file.h"
#include "render/graphic_window.h"
#include "script/interp.h"
#include "script/output.h"
#include "settings/settings.h"

namespace ormex {

class ScriptTest : public FrameTest {
  public:
    void SetUp() override {
        FrameTest::SetUp();
        char tmpl[] = "/tmp/ormex-script-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        out_ = std::tmpfile();
        SetScriptOut(out_);
    }
    void TearDown() override {
        SetScriptOut(nullptr);
        if (out_) std::fclose(out_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        FrameTest::TearDown();
    }
    // Writes the text to a file of the temporary folder and runs it from its top; the
    // result of the run (0 normal end, 1 script error, 2 stop).
    i32 Run(const std::string &text, const std::string &name = "s.txt") {
        const std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        std::FILE *f = std::fopen(p.string().c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return -1;
        DoRunScript(f, 1);
        std::fclose(f);
        return LastScriptResult();
    }
    // The graphic window open at 600 x 400, on its own (not tied to the tool window).
    static void OpenGraphicWindow() {
        gLinkToolAndGraphicWind = 0;
        RenderW = 600;
        RenderH = 400;
        CreateModelGraficsWindow(600, 400);
        ASSERT_NE(GraphicWind.window, nullptr);
    }
    // A script printing to standard output: the body between the header and the end.
    i32 RunBody(const std::string &body) {
        return Run("please do\nprint on stdout;\n" + body + "\nthank you\n");
    }
    // What the script wrote to its standard output so far.
    std::string Out() {
        std::fflush(out_);
        std::rewind(out_);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, out_)) > 0)
            s.append(buf, n);
        return s;
    }
    // Forgets what the script wrote so far.
    void ClearOut() {
        std::fflush(out_);
        if (ftruncate(fileno(out_), 0) != 0) ADD_FAILURE() << "cannot empty the output";
        std::rewind(out_);
    }
    // Out() without the closing notice of a script that ran to its end.
    std::string Printed() {
        std::string s = Out();
        const std::string end = "Thank you for using ormex.\n";
        if (s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0)
            s.resize(s.size() - end.size());
        return s;
    }
    // Runs a body without the header, so that variables made here stay: "$s" is a
    // selection variable of the layer holding the groups first..last (user-selection bit 0).
    i32 RunWithSelection(const std::string &body, u16 first, u16 last, i16 layer = 0) {
        LayerRecord &L = PDB[layer];
        for (u16 g = 0; g < L.nbGroups; ++g) {
            L.groups[g]->userSelection = (g >= first && g <= last) ? 1 : 0;
            L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
        }
        gVar[0] = ScriptValue{};
        std::strcpy(gVar[0].name, "$s");
        gVar[0].type = kScriptSelection;
        gVar[0].value.sel.layer = layer;
        gVar[0].value.sel.level = 0;
        return Run("print on stdout;\n" + body + "\nthank you\n");
    }
    // Every alert shown so far, joined by lines.
    std::string Alerts() {
        std::string s;
        for (const std::string &m : headless::Messages())
            s += m + "\n";
        return s;
    }
    std::filesystem::path dir_;
    std::FILE *out_ = nullptr;
};

using testing_util::ReadFile;

} // namespace ormex
