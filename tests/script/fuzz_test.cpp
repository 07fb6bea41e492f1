// Scripts damaged at random: every mutation of a few real scripts must end with a normal
// end or a script error, never a crash (the sanitizer build checks the memory as well).
// Each run happens in a child process with a time limit, since a mutation may well make
// an endless loop, which is a valid script. The test suite runs the first 40 mutations of
// each script, the full-size checks (ORMEX_FULL_SIZE=1, bench/full_size_checks.sh) 150.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>

#include "full_size.h"
#include "script_fixture.h"

namespace ormex {
namespace {

using FuzzTest = ScriptTest;

std::string Mutate(std::string s, std::mt19937 &rng) {
    static const char *pieces[] = {"{",    "}",       ";",       "(",        ")",         "\"",
                                   "[",    "]",       "<",       ">",        "$a",        "while",
                                   "do {", "} while", "if",      "else",     "break;",    "goto x;",
                                   "x:\n", "sub x;",  "return;", "-",        "1",         "2.5",
                                   "#",    "\n",      "(int)",   "(fstring", "thank you", "stop;"};
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 4) {
        case 0:
            s.erase(at, 1 + rng() % 8);
            break;
        case 1:
            s.insert(at, pieces[rng() % (sizeof pieces / sizeof *pieces)]);
            break;
        case 2:
            s[at] = static_cast<char>(rng() % 256);
            break;
        default:
            s.insert(at, s.substr(rng() % s.size(), rng() % 40));
            break;
        }
    }
    return s;
}

TEST_F(FuzzTest, MutatedScriptsNeverCrash) {
    std::mt19937 rng(24);
    const int mutations = testing_util::FullSizeChecks() ? 150 : 40;
    for (const char *name : {"loops", "loops_one_line", "subroutine", "geometry"}) {
        const std::string original = ReadFile(std::filesystem::path(ORMEX_FIXTURES) / "script" /
                                              (std::string(name) + ".txt"));
        ASSERT_FALSE(original.empty()) << name;
        for (int k = 0; k < mutations; ++k) {
            const std::string text = Mutate(original, rng);
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                alarm(2);
                std::FILE *null = std::fopen("/dev/null", "w");
                SetScriptOut(null);
                headless::SetMessageStream(nullptr);
                Run(text);
                std::fflush(nullptr);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const bool timedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
            EXPECT_TRUE(ended || timedOut) << "status " << status << " for:\n" << text;
            if (!(ended || timedOut)) return;
        }
    }
}

} // namespace
} // namespace ormex
