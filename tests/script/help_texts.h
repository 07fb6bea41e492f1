// The shipped help texts (data/_stuff_/*.hlp) read as the tests of their examples need
// them: the files, their lines, and the whole scripts ("please do" to the blank line after
// it) and single statements (a line's pieces between runs of blanks that end with ";")
// they show.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_paths.h"

namespace ormex::help_texts {

// The repository's data folder (the help texts and the example entry the program ships).
inline std::string DataDir() {
    return std::string(ORMEX_FIXTURES) + "/../../data";
}

inline std::vector<std::string> HelpLines(const std::string &file = "ScriptingLanguage.hlp") {
    std::ifstream in(DataDir() + "/_stuff_/" + file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The help texts shipped with the program, by name.
inline std::vector<std::string> HelpFiles() {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(DataDir() + "/_stuff_"))
        if (e.path().extension() == ".hlp") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Trim(const std::string &s) {
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The help split into its whole scripts (from "please do" to their last line) and the
// statements written on the other lines (a line's pieces between runs of two or more
// blanks that end with ";").
struct Examples {
    std::vector<std::string> scripts;
    std::vector<std::string> statements;
};

inline Examples Split(const std::vector<std::string> &lines) {
    Examples e;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (Trim(lines[k]) == "please do" && lines[k].rfind("  ", 0) == 0 &&
            (k + 1 < lines.size() && Trim(lines[k + 1]) != "...statements, each ending with a "
                                                           "semicolon...")) {
            // A whole script: to the blank line that follows it.
            std::string script;
            for (; k < lines.size() && !Trim(lines[k]).empty(); ++k)
                script += Trim(lines[k]) + "\n";
            e.scripts.push_back(script);
            continue;
        }
        const std::string &l = lines[k];
        std::size_t from = 0;
        while (from <= l.size()) {
            std::size_t gap = l.find("  ", from);
            if (gap == std::string::npos) gap = l.size();
            const std::string piece = Trim(l.substr(from, gap - from));
            if (!piece.empty() && piece.back() == ';') e.statements.push_back(piece);
            from = gap + 2;
        }
    }
    return e;
}

// The whole scripts of every help text, in the order of their files and lines.
inline std::vector<std::string> AllScripts() {
    std::vector<std::string> scripts;
    for (const std::string &name : HelpFiles()) {
        const Examples e = Split(HelpLines(name));
        scripts.insert(scripts.end(), e.scripts.begin(), e.scripts.end());
    }
    return scripts;
}

} // namespace ormex::help_texts
