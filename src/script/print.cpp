// The print statements.
#include "script/print.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/fileutil.h"
#include "core/write_failures.h"
#include "dialogs/entry_dialogs.h"
#include "maps/surface.h"
#include "measure/motif.h"
#include "model/clash.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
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
        if (pattern == 3) {
            const i32 cavity = ArgInt(args.values[1]);
            const i32 layer = ArgLayer(args.values[2]);
            if (layer < 0) ScriptFail("inexistent layer");
            if (cavity >= 0 && cavity <= 0xFFFF)
                ListAtomsAdjacentToCavity(static_cast<i16>(layer), static_cast<u16>(cavity),
                                          f.value.file);
        } else {
            const std::string text = PrintText(args.values[1]);
            std::fprintf(f.value.file, "%s\n", text.c_str());
        }
        if (std::fflush(f.value.file) != 0 || std::ferror(f.value.file)) {
            DropScriptStream(f.value.file);
            ScriptFail("can't print on file: the write failed");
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

const char *gOpenFailure = nullptr;

// The streams of files opened for writing whose temporary file is not in place yet, with the
// streams opened for appending to the same target meanwhile, which write into that temporary
// file too.
struct StagedStream {
    std::FILE *stream;
    std::unique_ptr<AtomicFile> file;
    std::vector<std::FILE *> appenders;
};
std::vector<StagedStream> gStaged;

std::vector<StagedStream>::iterator FindStaged(std::FILE *stream) {
    return std::find_if(gStaged.begin(), gStaged.end(),
                        [stream](const StagedStream &s) { return s.stream == stream; });
}

// The staged file of a stream still open for writing whose target is the file at path
// (however the two name it), or null.
StagedStream *StagedTarget(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
    if (ec) return nullptr;
    for (StagedStream &s : gStaged) {
        if (!s.file) continue;
        const std::filesystem::path target =
            std::filesystem::weakly_canonical(s.file->Target(), ec);
        if (!ec && target == wanted) return &s;
    }
    return nullptr;
}

// A stream into a new temporary file beside path (null when it cannot be made: a missing
// folder, or a target that is a folder, a pipe or a device, refused without opening it). It
// adds at the end of the file, so that the lines another stream appends to it (an open for
// appending of the same target) stay in it.
std::FILE *OpenStaged(const std::string &path) {
    auto file = std::make_unique<AtomicFile>();
    if (!file->Open(path)) return nullptr;
    const int fd = dup(file->Fd()); // the stream's own descriptor: the staged file keeps its
    std::FILE *f = fd < 0 ? nullptr : fdopen(fd, "ab");
    if (!f) {
        if (fd >= 0) close(fd);
        return nullptr; // the temporary file goes with `file`
    }
    gStaged.push_back({f, std::move(file), {}});
    return f;
}

// Puts the staged file of s in place when all that was written reached it; otherwise drops
// it and says so.
bool PutInPlace(StagedStream &s) {
    const std::unique_ptr<AtomicFile> file = std::move(s.file);
    if (!file) return true;
    const std::string target = file->Target();
    if (std::fflush(s.stream) == 0 && !std::ferror(s.stream) && file->Commit()) return true;
    file->Abandon();
    ReportFailedWrite(("Cannot create file " + target).c_str());
    return false;
}

// Drops the staged file of s (its target keeps its former text). Its stream and the streams
// that appended to it write into a file that is gone: each is closed and cleared from every
// variable, so that a later print through it says the file is closed rather than write
// nowhere.
void Drop(StagedStream &s) {
    s.file->Abandon();
    for (std::FILE *a : s.appenders) {
        ForgetScriptStream(a);
        std::fclose(a);
    }
    s.appenders.clear();
    ForgetScriptStream(s.stream);
    std::fclose(s.stream);
}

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
    // Only regular files: a named pipe or a device would block the script or never end. A
    // file for writing is staged (the target is not emptied: it is replaced when the file
    // is complete). A file the script is writing is read or appended to where it is being
    // written: the script reads back what it printed, and what it appends stays.
    StagedStream *onStaged = nullptr;
    if (mode != "writing" && !path.empty())
        if ((onStaged = StagedTarget(path))) {
            std::fflush(onStaged->stream);
            path = onStaged->file->TempPath();
        }
    if (!path.empty())
        v.value.file = mode == "reading"     ? OpenRegularFile(path.c_str())
                       : mode == "appending" ? OpenRegularFileForWriting(path.c_str(), true)
                                             : OpenStaged(path);
    // An appending stream goes with the staged file it writes into: dropped with it.
    if (onStaged && mode == "appending" && v.value.file)
        onStaged->appenders.push_back(v.value.file);
    if (!v.value.file) {
        gOpenFailure = mode == "writing"     ? "can't open file for writing."
                       : mode == "appending" ? "can't open file for appending."
                                             : "can't open file for reading.";
    }
    return v;
}

bool CloseScriptStream(std::FILE *stream) {
    if (!stream) return true;
    for (StagedStream &s : gStaged)
        s.appenders.erase(std::remove(s.appenders.begin(), s.appenders.end(), stream),
                          s.appenders.end());
    bool ok = true;
    const auto staged = FindStaged(stream);
    if (staged != gStaged.end()) {
        ok = PutInPlace(*staged);
        gStaged.erase(staged);
    }
    std::fclose(stream);
    return ok;
}

void DropScriptStream(std::FILE *stream) {
    const auto staged = FindStaged(stream);
    if (staged == gStaged.end()) return;
    Drop(*staged);
    gStaged.erase(staged);
}

void ForgetScriptStream(std::FILE *stream) {
    for (ScriptValue &v : gVar)
        if (v.type == kScriptFile && v.value.file == stream) v.value.file = nullptr;
}

void EndScriptRunFiles(bool endedNormally) {
    std::vector<StagedStream> staged = std::move(gStaged);
    gStaged.clear();
    // After a quit signal nothing more is written either.
    if (endedNormally && !QuitSignalPending()) {
        for (StagedStream &s : staged)
            PutInPlace(s);
        return;
    }
    // The run stopped before it closed these files: what they hold is a part of what the
    // script meant to write. Each is dropped (its target keeps its former text), its stream
    // closed in every variable, and named among the run's notes (an alert, or standard output).
    for (StagedStream &s : staged) {
        if (!s.file) continue;
        const std::string target = s.file->Target();
        Drop(s);
        ScriptNotice(
            ("File not written (the script stopped before closing it): " + target).c_str());
    }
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

const char *TakeOpenFailure() {
    const char *f = gOpenFailure;
    gOpenFailure = nullptr;
    return f;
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
