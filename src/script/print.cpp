// The print statements.
#include "script/print.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "dialogs/entry_dialogs.h"
#include "maps/surface.h"
#include "measure/motif.h"
#include "model/clash.h"
#include "script/args.h"
#include "script/file_commands.h"
#include "script/interp.h"
#include "script/output.h"

namespace ormex {

namespace {

std::FILE *gOut = nullptr;

// The file each open script stream writes or reads (its absolute path), so that a print that
// fails can name it.
std::map<std::FILE *, std::string> gStreamPaths;

std::string StreamPath(std::FILE *stream) {
    const auto it = gStreamPaths.find(stream);
    return it == gStreamPaths.end() ? std::string("(unknown)") : it->second;
}

} // namespace

std::FILE *ScriptOut() {
    return gOut ? gOut : stdout;
}
void SetScriptOut(std::FILE *stream) {
    gOut = stream;
}

std::string PrintText(const ScriptValue &v) {
    switch (Known(v).type) {
    case kScriptString:
        return v.value.s;
    case kScriptInt:
    case kScriptFloat:
    case kScriptVector: {
        char text[kScriptTokenMax + 1];
        if (v.type == kScriptInt)
            std::snprintf(text, sizeof text, "%d", v.value.i);
        else if (v.type == kScriptFloat)
            std::snprintf(text, sizeof text, "%f", static_cast<f64>(v.value.f));
        else
            std::snprintf(text, sizeof text, "%f %f %f", v.value.v[0], v.value.v[1], v.value.v[2]);
        return text;
    }
    default:
        return "";
    }
}

void RunPrint(int pattern, const ScriptCommandArgs &args) {
    switch (pattern) {
    case 0: // on stdout
        UseStdOut = 1;
        return;
    case 1: // on dialog
        UseStdOut = 0;
        return;
    case 2:   // on $f value
    case 3: { // on $f cavity <int> of <layer>
        const ScriptValue &f = args.values[0];
        if (f.type == kScriptUnknownVar) {
            // The statement does nothing and the script goes on.
            char text[80];
            std::snprintf(text, sizeof text, "uninitialized variable (%s)", f.name);
            yyerror(text);
            return;
        }
        if (f.type != kScriptFile) ScriptFail("can't print on file: variable is not a file");
        if (!f.value.file) ScriptFail("can't print on file: the file is closed");
        std::FILE *file = f.value.file;
        // The first failure's reason: a later call may change errno.
        int failure = 0;
        errno = 0;
        if (pattern == 3) {
            const i32 cavity = ArgInt(args.values[1]);
            const i32 layer = ArgLayer(args.values[2]);
            if (layer < 0) ScriptFail("inexistent layer");
            if (cavity >= 0 && cavity <= 0xFFFF)
                ListAtomsAdjacentToCavity(static_cast<i16>(layer), static_cast<u16>(cavity), file);
            if (std::ferror(file)) failure = errno;
        } else {
            const std::string text = PrintText(args.values[1]);
            if (std::fprintf(file, "%s\n", text.c_str()) < 0) failure = errno;
        }
        // Flushed, so that the lines are in the file before the next statement (a shell
        // command, another program, a run that stops next keeps them).
        if (std::fflush(file) != 0 && failure == 0) failure = errno;
        if (failure != 0 || std::ferror(file)) {
            // The stream stays the variable's; a later print tries again and says its own
            // outcome.
            std::clearerr(file);
            ScriptFailf("can't print on file %s: %s", StreamPath(file).c_str(),
                        failure != 0 ? std::strerror(failure) : "the write failed");
        }
        return;
    }
    case 4: { // constraint of <layer>: to standard output whatever UseStdOut says
        const i32 layer = ArgLayer(args.values[0]);
        if (layer < 0) ScriptFail("inexistent layer");
        std::fflush(ScriptOut());
        DumpModelingConstraints(static_cast<i16>(layer));
        std::fflush(stdout);
        return;
    }
    case 5: { // clashcount of <layer>: the nine counts on one line
        const i32 layer = ArgLayer(args.values[0]);
        if (layer < 0) ScriptFail("inexistent layer");
        u32 n[9] = {};
        GetClashesOfSelectedAgainstNonSelected(static_cast<i16>(layer), &n[0], &n[1], &n[2], &n[3],
                                               &n[4], &n[5], &n[6], &n[7], &n[8]);
        char text[160];
        std::snprintf(text, sizeof text, "%u %u %u %u %u %u %u %u %u", n[0], n[1], n[2], n[3], n[4],
                      n[5], n[6], n[7], n[8]);
        ScriptNotice(text);
        return;
    }
    default: {
        // Written where the notices go: standard output or an alert.
        ScriptNotice(PrintText(args.values[0]).c_str());
    }
    }
}

namespace {

std::vector<const char *> OpenPatterns() {
    static std::vector<std::string> texts;
    std::vector<const char *> out;
    if (texts.empty()) {
        for (const char *folder : {"", " in usrstuff", " in download", " in temp"})
            for (const char *mode : {"", " for writing", " for appending", " for reading"})
                texts.push_back(std::string("file e") + folder + mode);
    }
    for (const std::string &t : texts)
        out.push_back(t.c_str());
    return out;
}

std::string gOpenFailure;

// One line up to LF, CR LF or CR, without its end, cut to fit (the rest of a longer line
// is read and dropped); a last line without a line end is read as it stands. The end of
// the file reads as the empty string (also the end of a file opened for writing); eof()
// tells it from an empty line.
void ReadScriptLine(std::FILE *f, char *line) {
    LineSource src(f);
    const LineRead r = ReadTextLine(src, line, kLineMax);
    if (!r.got) line[0] = 0;
    std::clearerr(f);
}

} // namespace

const std::vector<const char *> kOpenFilePatterns = OpenPatterns();

ScriptValue OpenFileValue(int, const ScriptCommandArgs &args) {
    std::string path = ArgString(args.values[0]);
    const std::vector<std::string> &w = args.words; // "file", then "in" folder, then "for" mode
    std::string mode = "reading";
    // A name given relative to one of the program's folders stays inside it, by its spelling
    // and by its real path, and is opened beneath the folder (ScriptFile).
    std::optional<ScriptFile> inFolder;
    for (std::size_t k = 0; k + 1 < w.size(); ++k) {
        if (w[k] == "in") {
            inFolder.emplace(path, w[k + 1], "can't open file");
            path = inFolder->Path();
            if (!PathFits(path)) ScriptFail(FileNameTooLongNote(path).c_str());
        } else if (w[k] == "for") {
            mode = w[k + 1];
        }
    }
    ScriptValue v{};
    v.type = kScriptFile;
    // Only regular files: a named pipe or a device would block the script or never end. A
    // file for writing is emptied (or created) at once, as the language has it; each print
    // then reaches it (RunPrint flushes), so another program, or the script itself, reads
    // what was printed so far.
    std::string why;
    if (!path.empty())
        v.value.file = mode == "reading"
                           ? OpenRegularFile(path.c_str(), &why)
                           : OpenRegularFileForWriting(path.c_str(), mode == "appending", &why);
    if (!v.value.file) {
        // The file and the system's reason, after the language's own words.
        gOpenFailure = FileNote("can't open file for " + mode,
                                path.empty() ? path : AbsolutePath(path.c_str()), why);
        return v;
    }
    gStreamPaths.insert_or_assign(v.value.file, AbsolutePath(path.c_str()));
    return v;
}

void CloseScriptStream(std::FILE *stream) {
    if (!stream) return;
    gStreamPaths.erase(stream);
    std::fclose(stream);
}

void ForgetScriptStream(std::FILE *stream) {
    for (ScriptValue &v : gVar)
        if (v.type == kScriptFile && v.value.file == stream) v.value.file = nullptr;
}

ScriptValue EndOfFileValue(const ScriptValue &f) {
    Known(f);
    if (f.type != kScriptFile) ScriptFail("can't read from file: variable is not a file");
    if (!f.value.file) ScriptFail("can't read from file: the file is closed");
    const int c = std::getc(f.value.file);
    if (c == EOF) {
        std::clearerr(f.value.file);
        return MakeInt(1);
    }
    std::ungetc(c, f.value.file);
    return MakeInt(0);
}

std::string TakeOpenFailure() {
    std::string failure;
    failure.swap(gOpenFailure);
    return failure;
}

ScriptValue ReadLineValue(int pattern, const ScriptCommandArgs &args) {
    char line[kLineMax] = "";
    if (pattern == 0) {
        const ScriptValue &f = Known(args.values[0]);
        if (f.type != kScriptFile) ScriptFail("can't read from file: variable is not a file");
        if (!f.value.file) ScriptFail("can't read from file: the file is closed");
        ReadScriptLine(f.value.file, line);
    } else {
        const std::string prompt = ArgString(args.values[0]);
        if (DoGetStringDlog(line, "Script Parameter Input Dialog", prompt.c_str()) != 0)
            line[0] = 0;
    }
    line[kScriptStringMax] = 0;
    return MakeString(line);
}

} // namespace ormex
