#!/usr/bin/env python3
"""The source-tree checks of tools/ run on small trees made here: each rule they guard is
broken once, and the check must name the fault (and pass the tree that keeps the rules).

Usage: checks_test.py   (run by CTest as tools_checks)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
REPO = os.path.join(TOOLS, "..")


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def run(tool, root):
    done = subprocess.run([sys.executable, os.path.join(TOOLS, tool), root], capture_output=True, text=True)
    return done.returncode, done.stdout


class LayersCheck(unittest.TestCase):
    """Modules low < mid < top; mid calls low, top calls mid."""

    def tree(self, files):
        root = tempfile.mkdtemp(prefix="ormex_layers_")
        self.addCleanup(shutil.rmtree, root)
        base = {
            "src/low/module.cmake": "set(ORMEX_MODULE_DEPS)\n",
            "src/low/low.h": "int Low();\n",
            "src/mid/module.cmake": "set(ORMEX_MODULE_DEPS low)\n",
            "src/mid/mid.h": '#include "low/low.h"\n',
            "src/top/module.cmake": "# calls mid only\nset(ORMEX_MODULE_DEPS mid)\n",
            "src/top/top.cpp": '#include "mid/mid.h"\n',
        }
        base.update(files)
        for path, text in base.items():
            if text is not None:
                write(root, path, text)
        return root

    def test_cases(self):
        cases = [
            # (what, files changed, fault expected in the output or None for a pass)
            ("the rules kept", {}, None),
            ("a test folder includes what its module reaches",
             {"tests/top/top_test.cpp": '#include "low/low.h"\n#include "top/top.cpp"\n'}, None),
            ("an include of a module reached but not named",
             {"src/top/top.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n'},
             'src/top/top.cpp:2: module top includes "low/low.h" of module low, which src/top/module.cmake '
             "does not name"),
            ("an include of a higher module",
             {"src/low/low.cpp": '#include "top/top.cpp"\n'},
             'module low includes "top/top.cpp" of module top, which is above it'),
            ("a named module no file includes",
             {"src/top/module.cmake": "set(ORMEX_MODULE_DEPS mid low)\n"},
             "src/top/module.cmake names low, which no file of src/top includes: remove it"),
            ("a name in a comment does not count",
             {"src/top/module.cmake": "# set(ORMEX_MODULE_DEPS low)\nset(ORMEX_MODULE_DEPS mid)\n"}, None),
            ("a test folder includes a module above its own",
             {"tests/mid/mid_test.cpp": '#include "top/top.cpp"\n'},
             'tests/mid/mid_test.cpp:1: module mid includes "top/top.cpp" of module top, which is above it'),
            ("a module names one that does not exist",
             {"src/top/module.cmake": "set(ORMEX_MODULE_DEPS mid gone)\n"},
             "module top names gone, which is no module"),
            ("a module cycle",
             {"src/low/module.cmake": "set(ORMEX_MODULE_DEPS top)\n", "src/low/low.cpp": '#include "top/top.cpp"\n'},
             "module cycle:"),
        ]
        for what, files, fault in cases:
            with self.subTest(what):
                status, out = run("check_layers.py", self.tree(files))
                if fault is None:
                    self.assertEqual(status, 0, out)
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(fault, out)


@unittest.skipUnless(shutil.which("git"), "git is not installed")
class FormatCheck(unittest.TestCase):
    """A git tree with the repository's .clang-format."""

    def tree(self, files, tracked):
        root = tempfile.mkdtemp(prefix="ormex_format_")
        self.addCleanup(shutil.rmtree, root)
        shutil.copy(os.path.join(REPO, ".clang-format"), root)
        for path, text in files.items():
            write(root, path, text)
        subprocess.run(["git", "init", "-q", root], check=True)
        subprocess.run(["git", "-C", root, "add", "--", *tracked], check=True)
        return root

    def setUp(self):
        status, out = run("check_format.py", self.tree({"src/a/ok.cpp": "\n"}, ["src/a/ok.cpp"]))
        if "is not installed" in out or "says" in out:
            self.skipTest(out.strip())

    def test_cases(self):
        good = "int f() {\n    return 1;\n}\n"
        bad = "int  g( ){return 2;}\n"
        cases = [
            ("formatted sources pass", {"src/a/ok.cpp": good, "tests/b/ok.h": "#pragma once\n" + good},
             ["src/a/ok.cpp", "tests/b/ok.h"], 0, []),
            ("an unformatted source is named, not the formatted one",
             {"src/a/ok.cpp": good, "src/a/bad.cpp": bad}, ["src/a/ok.cpp", "src/a/bad.cpp"], 1, ["src/a/bad.cpp"]),
            ("an unformatted header is named", {"src/a/bad.h": bad}, ["src/a/bad.h"], 1, ["src/a/bad.h"]),
            ("an untracked file is not judged", {"src/a/ok.cpp": good, "src/a/new.cpp": bad}, ["src/a/ok.cpp"], 0, []),
        ]
        for what, files, tracked, status_wanted, named in cases:
            with self.subTest(what):
                status, out = run("check_format.py", self.tree(files, tracked))
                self.assertEqual(status, status_wanted, out)
                faulty = [line.split(":")[0] for line in out.splitlines() if "not formatted with" in line]
                self.assertEqual(faulty, named, out)


class InstallDataCheck(unittest.TestCase):
    """data/ holds _stuff_ (one file kept compressed, with its marker) and usrstuff; bin/ is
    what the build copied, then changed by a case."""

    def test_cases(self):
        import gzip
        cases = [
            # (what, change to bin/ (path -> text, None removes), fault expected or None)
            ("the copy as the build made it", {}, None),
            ("a preferences file a run left", {"usrstuff/Default.prf": "prefs"},
             "usrstuff/Default.prf: written by a test run (not in data/)"),
            ("a changed colour file", {"usrstuff/customcolor.txt": "other"},
             "usrstuff/customcolor.txt: changed by a test run (differs from data/)"),
            ("an expanded file removed", {"_stuff_/big.txt": None},
             "_stuff_/big.txt: removed by a test run"),
        ]
        for what, change, fault in cases:
            with self.subTest(what):
                root = tempfile.mkdtemp(prefix="ormex_install_data_")
                self.addCleanup(shutil.rmtree, root)
                data, bin_dir = os.path.join(root, "data"), os.path.join(root, "bin")
                write(data, "usrstuff/customcolor.txt", "colours")
                os.makedirs(os.path.join(data, "_stuff_"))
                with gzip.open(os.path.join(data, "_stuff_/big.txt.gz"), "wt") as f:
                    f.write("expanded")
                write(data, "_stuff_/big.txt.gz.expand", "")
                write(bin_dir, "usrstuff/customcolor.txt", "colours")
                write(bin_dir, "_stuff_/big.txt", "expanded")
                for path, text in change.items():
                    if text is None:
                        os.remove(os.path.join(bin_dir, path))
                    else:
                        write(bin_dir, path, text)
                done = subprocess.run([sys.executable, os.path.join(TOOLS, "check_install_data.py"), data, bin_dir],
                                      capture_output=True, text=True)
                if fault is None:
                    self.assertEqual(done.returncode, 0, done.stdout)
                else:
                    self.assertEqual(done.returncode, 1)
                    self.assertIn(fault, done.stdout)


class InterfacesCheck(unittest.TestCase):
    """A design table of two rows against a source that defines what replaced them."""

    DOC = ("# Interfaces\n\n## Names of the design that the code does not define\n\n"
           "| names of the design | what does the work |\n|---|---|\n"
           "| `DoOldThing`, `DoOlderThing` | `NewThing` (`a/a.h`) and `Holder::Step` |\n"
           "| the pairs `INIT_` / `ACCEPT_`: `FooDlog` | `RunDialog` |\n\n## Later section\n\n"
           "| `NotJudged` | `Missing` |\n")
    CODE = ("// DoOldThing( is only named in a comment\n"
            "void NewThing() {}\nstruct Holder { void Step(); };\nint RunDialog();\n"
            'const char *kName = "DoOlderThing(";\n')

    def test_cases(self):
        cases = [
            # (what, doc, code, faults expected)
            ("the table is true", self.DOC, self.CODE, []),
            ("a design name defined again", self.DOC, self.CODE + "int DoOlderThing(int);\n",
             ["docs/interfaces.md:7: DoOlderThing is defined in src/"]),
            ("a prefixed pair defined again", self.DOC, self.CODE + "void ACCEPT_FooDlog() {}\n",
             ["docs/interfaces.md:8: ACCEPT_FooDlog is defined in src/"]),
            ("a replacement gone", self.DOC, self.CODE.replace("Step", "Walk"),
             ["docs/interfaces.md:7: Holder::Step, which the table says does the work, is not in src/"]),
            ("no table", "# Interfaces\n", self.CODE, ["docs/interfaces.md: no table under"]),
        ]
        for what, doc, code, faults in cases:
            with self.subTest(what):
                root = tempfile.mkdtemp(prefix="ormex_interfaces_")
                self.addCleanup(shutil.rmtree, root)
                write(root, "docs/interfaces.md", doc)
                write(root, "src/a/a.cpp", code)
                status, out = run("check_interfaces.py", root)
                self.assertEqual(status, 1 if faults else 0, out)
                lines = out.splitlines()
                self.assertEqual(len(lines), len(faults), out)
                for line, fault in zip(lines, faults):
                    self.assertTrue(line.startswith(fault), out)


CTAGS = next((shutil.which(name) for name in ("ctags-universal", "universal-ctags", "ctags")
              if shutil.which(name)), None)


@unittest.skipUnless(CTAGS, "Universal Ctags is not installed")
class UnityBatches(unittest.TestCase):
    """Sources of one target in src/m: which may compile as one object."""

    def batches(self, files, batch=8):
        root = tempfile.mkdtemp(prefix="ormex_unity_")
        self.addCleanup(shutil.rmtree, root)
        for path, text in files.items():
            write(root, path, text)
        sources = sorted(os.path.join(root, p) for p in files if p.endswith(".cpp"))
        done = subprocess.run([sys.executable, os.path.join(TOOLS, "unity_batches.py"), "--ctags", CTAGS,
                               "--batch", str(batch), "--root", os.path.join(root, "src")] + sources,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertTrue(lines[0].startswith("#"), done.stdout)
        return [sorted(os.path.basename(p) for p in line.split(":")) for line in lines[1:]]

    def test_cases(self):
        header = {"src/m/api.h": "#pragma once\nnamespace m {\nint Scale(int v);\n}\n"}
        cases = [
            # (what, files, batches wanted)
            ("sources that share nothing", {
                "src/m/a.cpp": "namespace m {\nint A() { return 1; }\n}\n",
                "src/m/b.cpp": "namespace m {\nint B() { return 2; }\n}\n"}, [["a.cpp", "b.cpp"]]),
            ("two helpers of one name in an anonymous namespace", {
                "src/m/a.cpp": "namespace {\nint Clamp(int v) { return v; }\n}\nint A() { return Clamp(1); }\n",
                "src/m/b.cpp": "namespace {\ndouble Clamp(double v) { return v; }\n}\nint B() { return Clamp(1); }\n"},
             [["a.cpp"], ["b.cpp"]]),
            ("the definition of a header's function and a caller of it", dict(header, **{
                "src/m/api.cpp": '#include "m/api.h"\nnamespace m {\nint Scale(int v) { return 2 * v; }\n}\n',
                "src/m/user.cpp": '#include "m/api.h"\nint Use() { return m::Scale(3); }\n'}),
             [["api.cpp", "user.cpp"]]),
            ("a helper named like what a header of the other declares", dict(header, **{
                "src/m/api.cpp": '#include "m/api.h"\nnamespace m {\nint Scale(int v) { return 2 * v; }\n}\n',
                "src/m/own.cpp": "namespace m {\nstatic double Scale(double v) { return v; }\nint Own() { return Scale(1); }\n}\n"}),
             [["api.cpp"], ["own.cpp"]]),
            ("a source that defines a macro compiles alone", {
                "src/m/a.cpp": "#define FAST 1\nint A() { return FAST; }\n",
                "src/m/b.cpp": "int B() {\n#ifdef FAST\n    return 1;\n#endif\n    return 2;\n}\n",
                "src/m/c.cpp": "int C() { return 3; }\n"}, [["a.cpp"], ["b.cpp", "c.cpp"]]),
            ("different using-directives", {
                "src/m/a.cpp": "namespace x { int X(); }\nusing namespace x;\nint A() { return 1; }\n",
                "src/m/b.cpp": "int B() { return 2; }\n"}, [["a.cpp"], ["b.cpp"]]),
        ]
        for what, files, wanted in cases:
            with self.subTest(what):
                self.assertEqual(sorted(self.batches(files)), wanted)
        with self.subTest("at most the batch size"):
            files = {f"src/m/s{i}.cpp": f"int F{i}() {{ return {i}; }}\n" for i in range(5)}
            self.assertEqual([len(b) for b in self.batches(files, batch=2)], [2, 2, 1])


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ctest"), "CMake is not installed")
class TestBatches(unittest.TestCase):
    """A GoogleTest program with tests/test_main.cpp, its tests given to CTest in batches
    (cmake/OrmexTestBatches.cmake): what CTest counts as passed, failed and skipped, that
    suites share a batch up to its size, and that every test runs once."""

    PROGRAM = r"""
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
// Each test notes its name in the file RAN_LOG, so that the case sees which tests ran.
static void Ran() {
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    FILE *f = std::fopen(std::getenv("RAN_LOG"), "a");
    std::fprintf(f, "%s.%s\n", info->test_suite_name(), info->name());
    std::fclose(f);
}
TEST(Pass, One) { Ran(); }
TEST(Pass, Two) { Ran(); }
TEST(Mixed, Passes) { Ran(); }
TEST(Mixed, Skips) { Ran(); GTEST_SKIP() << "no data"; }
TEST(Skip, One) { Ran(); GTEST_SKIP() << "no data"; }
TEST(Skip, Two) { Ran(); GTEST_SKIP() << "no data"; }
TEST(Fail, Skips) { Ran(); GTEST_SKIP() << "no data"; }
TEST(Fail, Fails) { Ran(); ADD_FAILURE() << "wrong"; }
TEST(Long, Alone) { Ran(); }
TEST(Long, Short) { Ran(); }
class Param : public testing::TestWithParam<int> {};
TEST_P(Param, Runs) { Ran(); }
INSTANTIATE_TEST_SUITE_P(Values, Param, testing::Values(1, 2));
"""

    def test_batches(self):
        root = tempfile.mkdtemp(prefix="ormex_batches_")
        self.addCleanup(shutil.rmtree, root)
        write(root, "prog.cpp", self.PROGRAM)
        write(root, "costs.cmake", "set(ormex_test_costs\n  Long.Alone 40\n  Values/Param.Runs/1 20\n)\n")
        cmake = os.path.abspath(os.path.join(REPO, "cmake"))
        main = os.path.abspath(os.path.join(REPO, "tests", "test_main.cpp"))
        write(root, "CMakeLists.txt", f"""cmake_minimum_required(VERSION 3.25)
project(batches CXX)
find_package(GTest REQUIRED)
enable_testing()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${{CMAKE_BINARY_DIR}}/bin)
include({cmake}/OrmexTestBatches.cmake)
add_executable(prog prog.cpp {main})
target_link_libraries(prog PRIVATE GTest::gtest)
ormex_batch_tests(prog COSTS ${{CMAKE_SOURCE_DIR}}/costs.cmake BATCH_TESTS 2 PROPERTIES ENVIRONMENT RAN_LOG={root}/ran.txt)
""")
        build = os.path.join(root, "build")
        for command in (["cmake", "-S", root, "-B", build], ["cmake", "--build", build]):
            done = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        done = subprocess.run(["ctest", "--test-dir", build, "-j2"], capture_output=True, text=True)
        out = done.stdout
        self.assertNotEqual(done.returncode, 0, out)

        results = dict(re.findall(r"Test +#\d+: (\S+) \.+ *(?:\*\*\*)?(\w+)", out))
        wanted = {
            "Pass.*": "Passed",
            # One test passed, one skipped: the batch passed (its output names the skipped one).
            "Mixed.*": "Passed",
            "Skip.*": "Skipped",
            # A failure beside a skipped test is a failure, not a skip.
            "Fail.*": "Failed",
            "Long.Alone": "Passed",
            "Values/Param.Runs/1": "Passed",
            # Batches of at least two tests: the suites left with one test each after their long
            # ones run alone share one start of the program.
            "Long.*:Values/Param.*": "Passed",
        }
        for name, result in wanted.items():
            with self.subTest(name):
                self.assertEqual(results.get(name), result, out)
        self.assertIn("Total Tests: 7", subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True,
                                                      text=True).stdout)
        with open(os.path.join(root, "ran.txt"), encoding="utf-8") as f:
            ran = sorted(f.read().split())
        self.assertEqual(ran, sorted(["Pass.One", "Pass.Two", "Mixed.Passes", "Mixed.Skips", "Skip.One", "Skip.Two",
                                      "Fail.Skips", "Fail.Fails", "Long.Alone", "Long.Short",
                                      "Values/Param.Runs/0", "Values/Param.Runs/1"]))


if __name__ == "__main__":
    unittest.main()
