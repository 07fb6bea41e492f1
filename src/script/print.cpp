// The print statements.
#include "script/print.h"

#include <cstdio>

#include "core/fileutil.h"
#include "dialogs/entry_dialogs.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/output.h"

namespace ormex {

namespace {
std::FILE *gOut = nullptr;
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
    case 2: { // on $f value
        const ScriptValue &f = args.values[0];
        if (f.type == kScriptUnknownVar) {
            // The statement does nothing and the script goes on.
            char text[80];
            std::snprintf(text, sizeof text, "uninitialized variable (%s)", f.name);
            yyerror(text);
            return;
        }
        if (f.type != kScriptFile || !f.value.file)
            ScriptFail("can't print on file: variable is not a file");
        const std::string text = PrintText(args.values[1]);
        std::fprintf(f.value.file, "%s\n", text.c_str());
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

const char *gOpenFailure = nullptr;

// One line up to LF, CR LF or CR, without its end, cut to fit (the rest of a longer line
// is read and dropped). A line that the end of the file cuts short reads as empty, like the
// end of the file itself (also the end of a file opened for writing).
void ReadScriptLine(std::FILE *f, char *line) {
    LineSource src(f);
    const LineRead r = ReadTextLine(src, line, kLineMax);
    if (!r.ended) line[0] = 0;
    std::clearerr(f);
}

} // namespace

const std::vector<const char *> kOpenFilePatterns = OpenPatterns();

ScriptValue OpenFileValue(int, const ScriptCommandArgs &args) {
    std::string path = ArgString(args.values[0]);
    const std::vector<std::string> &w = args.words; // "file", then "in" folder, then "for" mode
    std::string mode = "reading";
    bool leavesFolder = false;
    for (std::size_t k = 0; k + 1 < w.size(); ++k) {
        if (w[k] == "in") {
            // A name given relative to one of the program's folders stays inside it.
            leavesFolder = !NameStaysInFolder(path.c_str());
            const u32 folder = w[k + 1] == "usrstuff"   ? gUsrStuffParID
                               : w[k + 1] == "download" ? gDownloadParID
                                                        : gTempParID;
            char buf[kPathMax];
            SetFilePathInLocal(buf, folder, path.c_str());
            path = buf;
        } else if (w[k] == "for") {
            mode = w[k + 1];
        }
    }
    ScriptValue v{};
    v.type = kScriptFile;
    if (leavesFolder) {
        gOpenFailure = "can't open file: the name must stay inside the folder.";
        return v;
    }
    // Only regular files: a named pipe or a device would block the script or never end.
    if (!path.empty())
        v.value.file = mode == "reading"
                           ? OpenRegularFile(path.c_str())
                           : OpenRegularFileForWriting(path.c_str(), mode == "appending");
    if (!v.value.file) {
        gOpenFailure = mode == "writing"     ? "can't open file for writing."
                       : mode == "appending" ? "can't open file for appending."
                                             : "can't open file for reading.";
    }
    return v;
}

const char *TakeOpenFailure() {
    const char *f = gOpenFailure;
    gOpenFailure = nullptr;
    return f;
}

ScriptValue ReadLineValue(int pattern, const ScriptCommandArgs &args) {
    char line[kLineMax] = "";
    if (pattern == 0) {
        const ScriptValue &f = Known(args.values[0]);
        if (f.type != kScriptFile || !f.value.file)
            ScriptFail("can't read from file: variable is not a file");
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
