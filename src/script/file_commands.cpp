// The file commands of scripts: close and clear, save and export, open.
#include "script/file_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include "align/align_export.h"
#include "align/codon_alignment.h"
#include "align/columns.h"
#include "align/secondary_structure.h"
#include "app/files.h"
#include "app/image_export.h"
#include "app/opening.h"
#include "app/text_windows.h"
#include "app/unsaved_layers.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "maps/surface_files.h"
#include "model/layers.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "net/import.h"
#include "net/public_downloads.h"
#include "platform/atomic_file.h"
#include "platform/own_folder.h"
#include "render/pov_launch.h"
#include "render/pov_out.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/print.h"
#include "script/vars.h"
#include "settings/settings.h"

namespace ormex {

ScriptFile::ScriptFile(const std::string &name, const std::string &folder, const char *what)
    : path_(name), what_(what) {
    if (folder.empty()) return;
    if (!NameStaysInFolder(name.c_str()))
        ScriptFailf("%s: the name must stay inside the folder.", what);
    const u32 id = folder == "usrstuff"   ? gUsrStuffParID
                   : folder == "download" ? gDownloadParID
                                          : gTempParID;
    const char *base = FolderPath(id);
    if (!base || !*base) ScriptFailf("%s: the %s folder is unknown.", what, folder.c_str());
    base_ = base;
    path_ = Bind(name);
}

ScriptFile::~ScriptFile() = default;

std::string ScriptFile::AlsoBind(const std::string &name) {
    return base_.empty() ? name : Bind(name);
}

std::string ScriptFile::Bind(const std::string &name) {
    const std::string path = base_ + "/" + name;
    // The folder is reached as the program's own folders are: never through a link of another
    // user (a run as root with a user's home whose usrstuff is the user's link elsewhere). The
    // descriptor this walk gives is the folder the name is bound to: the folder checked is the
    // folder used, whatever is put on its way after.
    FolderWay way = WalkToOwnFolder(base_);
    if (!way.refusedLink.empty())
        ScriptFailf("%s: %s: %s.", what_, PathForNote(path).c_str(), FolderWayProblem(way).c_str());
    const bool whole = way.error == 0 && way.missing.empty() && way.reached.Get() >= 0;
    const int folderError = whole ? 0 : way.error != 0 ? way.error : ENOENT;
    OwnedFd root(whole ? std::move(way.reached) : OwnedFd());
    // The spelling alone is not enough: a link inside the folder may point anywhere. The
    // real path of the file (of the part of it that is there, for a new file) must lie
    // below the real path of the folder.
    std::string why;
    if (!PathLeadsInsideFolder(base_, path, &why))
        ScriptFailf("%s: %s: %s.", what_, PathForNote(path).c_str(), why.c_str());
    // From here on the name is resolved beneath the folder whenever it is opened; a way the
    // resolution refuses now (a link with a full path, even one into the folder) is said.
    PlaceBeneath place;
    if (root.Get() >= 0 && !ResolveBeneath(root.Get(), name, &place) && errno == EXDEV)
        ScriptFailf("%s: %s: %s.", what_, PathForNote(path).c_str(), SystemReason(EXDEV).c_str());
    bound_.push_back(std::make_unique<FolderBoundName>(base_, name, std::move(root), folderError));
    return path;
}

namespace {

// A path that fits the program's path buffers; one that does not stops the script.
const std::string &ScriptPath(const std::string &path) {
    if (!PathFits(path)) ScriptFail(FileNameTooLongNote(path).c_str());
    return path;
}

} // namespace

void PutScriptPath(const std::string &path) {
    std::memcpy(gPathAndFilename, ScriptPath(path).c_str(), path.size() + 1);
}

void CloseFileVariable(const ScriptValue &f) {
    Known(f);
    if (f.type != kScriptFile) ScriptFail("can't read from file: variable is not a file");
    std::FILE *stream = f.value.file;
    if (!stream) return; // closed before: nothing to close twice
    // Every copy of the variable held the same stream: none may use it after the close.
    ForgetScriptStream(stream);
    CloseScriptStream(stream);
}

namespace {

// The folder keyword that follows "in" (or "from") among the words, "" when none.
std::string FolderWord(const ScriptCommandArgs &args) {
    const std::vector<std::string> &w = args.words;
    for (std::size_t k = 0; k + 1 < w.size(); ++k)
        if ((w[k] == "in" || w[k] == "from") &&
            (w[k + 1] == "usrstuff" || w[k + 1] == "download" || w[k + 1] == "temp"))
            return w[k + 1];
    return "";
}

// Writes target through a temporary file filled by writer (0 on success). The writers
// report their own failures; a temporary file that cannot be made or put in place (a full
// disk) is reported here. The script goes on either way.
bool WriteScriptFile(const std::string &target, const FileWriter &writer) {
    bool writerFailed = false;
    const u32 r = WriteThroughTemporary(target, [&](const char *temp) {
        writerFailed = writer(temp) != 0;
        return writerFailed ? 1 : 0;
    });
    if (r != 0 && !writerFailed)
        ReportFailedWrite(FileNote("Cannot create file", target, SystemReason(errno)).c_str());
    return r == 0;
}

// ---- close and clear -------------------------------------------------------------------

void RunClose(int pattern, const ScriptCommandArgs &args) {
    switch (pattern) {
    case 0: // file $f
        CloseFileVariable(args.values[0]);
        return;
    case 1: { // text <slot>
        const i32 slot = ArgInt(args.values[0]);
        // Only a slot that holds a window; the window of the running script stays open
        // (closing it would free the script's variables while it runs).
        if (slot < 0 || slot >= kMaxTextWindows || !textFile[slot].file) return;
        if (textFile[slot].kind == kTextScript) {
            ScriptNotice("The text window of a script is not closed while a script runs.");
            return;
        }
        CloseTextFile(static_cast<u16>(slot));
        return;
    }
    default: { // <layer>
        const i32 layer = ArgLayer(args.values[0]);
        if (layer < 0)
            DisposeAll();
        else
            DoRemoveLayer(static_cast<u16>(layer));
        return;
    }
    }
}

void RunClearFile(const ScriptCommandArgs &args) {
    const std::string path = ArgString(args.values[0]);
    // Created empty, or emptied, only when it is a regular file (a pipe or a device is not
    // touched). A refusal names the file and the system's reason.
    std::string why;
    std::FILE *f = OpenRegularFileForWriting(path.c_str(), false, &why);
    bool cleared = f != nullptr;
    if (f && std::fclose(f) != 0) {
        cleared = false;
        why = SystemReason(errno);
    }
    if (!cleared)
        ScriptFail(
            FileNote("can't clear file", path.empty() ? path : AbsolutePath(path.c_str()), why)
                .c_str());
}

void RunClear(int pattern, const ScriptCommandArgs &args) {
    if (pattern == 0) {
        RunClearFile(args);
        return;
    }
    const i32 layer = ArgLayer(args.values[0]);
    if (layer < 0) ScriptFail("inexistent layer");
    if (pattern == 1)
        ResetAlignPos(static_cast<i16>(layer));
    else
        ResetTransformationMatrix(static_cast<i16>(layer));
}

// ---- save ------------------------------------------------------------------------------

// All groups (allGroups 1) or the selected ones of a layer, or of every layer (-1) into
// one file that loads back as one layer per model.
int WritePdb(i32 layer, u8 allGroups, const char *path) {
    if (layer >= 0)
        return static_cast<int>(pdb_Output(static_cast<i16>(layer), path, allGroups, 0, 0, 0));
    if (nbLayer < 0) {
        ShowMessage("No layer to save.", 0);
        return 1;
    }
    BeginPdbOutputBatch(path);
    for (i16 l = 0; l <= nbLayer; ++l)
        if (pdb_Output(l, path, allGroups, 0, 0, l == nbLayer ? 0x9 : 0x11) != 0)
            return EndPdbOutputBatch(false), 1;
    return EndPdbOutputBatch(true) ? 0 : 1;
}

i32 OneLayer(const ScriptValue &v) {
    const i32 layer = ArgLayer(v);
    if (layer < 0) ScriptFail("inexistent layer");
    return layer;
}

void RunSave(int pattern, const ScriptCommandArgs &args) {
    const std::vector<ScriptValue> &v = args.values;
    const std::string folder = FolderWord(args);
    const char *what = "can't write file";
    switch (pattern) {
    case 0: // <layer> [in folder] as <name>
    case 1:
    case 2:
    case 3: {
        const i32 layer = ArgLayer(v[0]);
        const ScriptFile file(ArgString(v[1]), folder, what);
        // A whole layer written (or every layer, "*") is saved, as File > Save makes it: it
        // no longer counts as changed when it is closed.
        if (WriteScriptFile(file.Path(), [layer](const char *p) { return WritePdb(layer, 1, p); }))
            for (i16 l = layer < 0 ? 0 : static_cast<i16>(layer);
                 l <= (layer < 0 ? nbLayer : static_cast<i16>(layer)); ++l)
                NoteLayerSaved(l);
        return;
    }
    case 4: // selection of <layer> [in folder] as <name>
    case 5:
    case 6:
    case 7: {
        const i32 layer = ArgLayer(v[0]);
        const ScriptFile file(ArgString(v[1]), folder, what);
        WriteScriptFile(file.Path(), [layer](const char *p) { return WritePdb(layer, 0, p); });
        return;
    }
    case 8:   // seq of <layer> as <name>
    case 9: { // <layer> as seq <name>
        const i32 layer = OneLayer(v[0]);
        DumpSeq(static_cast<i16>(layer), ArgString(v[1]).c_str());
        return;
    }
    case 10: // alignment as <name>
        DumpAlignedSeq(ArgString(v[0]).c_str(), gNbAAperLine);
        return;
    case 11: { // alignment alignlength <int> as <name>
        const i32 perLine = ArgInt(v[0]);
        if (perLine < 1 || perLine > 2048)
            ScriptFail("the alignment length must be between 1 and 2048");
        DumpAlignedSeq(ArgString(v[1]).c_str(), static_cast<u16>(perLine));
        return;
    }
    case 12: // fasta alignment as <name>
        DumpGappedFasta(ArgString(v[0]).c_str(), 0);
        return;
    case 13: { // codon alignment of <layer> and <layer> as <name>
        const i32 a = OneLayer(v[0]), b = OneLayer(v[1]);
        const std::string path = ArgString(v[2]);
        if (a == b) return; // the comparison of a layer with itself writes nothing
        WriteScriptFile(path, [a, b](const char *p) {
            // The temporary file's path, longer than the target's, must fit too.
            if (!PutPathAndFilename(p, true)) return 1;
            // The report says itself when it cannot write (a full disk included).
            return PrintCodonAlignment(static_cast<i16>(a), static_cast<i16>(b), 2) != 0 ? 1 : 0;
        });
        return;
    }
    case 14: // surface of <layer> [in temp] as <name>
    case 15: {
        const i32 layer = OneLayer(v[0]);
        const ScriptFile file(ArgString(v[1]), folder, what);
        surface_Output(static_cast<u16>(layer), file.Path().c_str());
        return;
    }
    default: // mmcif, bin: accepted without effect (their arguments are still checked)
        for (std::size_t k = 0; k + 1 < v.size(); ++k)
            ArgLayer(v[k]);
        ArgString(v.back());
        return;
    }
}

const std::vector<const char *> kSavePatterns = {
    "e as e",
    "e in usrstuff as e",
    "e in temp as e",
    "e in download as e",
    "selection of e as e",
    "selection of e in usrstuff as e",
    "selection of e in temp as e",
    "selection of e in download as e",
    "seq of e as e",
    "e as seq e",
    "alignment as e",
    "alignment alignlength e as e",
    "fasta alignment as e",
    "codon alignment of e and e as e",
    "surface of e as e",
    "surface of e in temp as e",
    "e as mmcif e",
    "e as bin e",
    "e to e as bin e",
};

void RunMerge(int, const ScriptCommandArgs &args) {
    const std::string path = ArgString(args.values[0]);
    WriteScriptFile(path, [](const char *p) {
        if (nbLayer < 0) {
            ShowMessage("No layer to save.", 0);
            return 1;
        }
        // The selected groups of every layer as one structure, in their present place (a
        // merge writes no cell, whatever the original-orientation setting says).
        return static_cast<int>(pdb_Output(0, p, 0, 1, 0, 0));
    });
}

// ---- export ----------------------------------------------------------------------------

void RunExport(int pattern, const ScriptCommandArgs &args) {
    const std::string folder = FolderWord(args);
    if (pattern <= 1) { // png [in usrstuff] as <name>
        const ScriptFile file(ArgString(args.values[0]), folder, "can't write file");
        const std::string &path = file.Path();
        bool called = false, fits = true, drawn = false;
        int writeError = 0;
        const u32 r = WriteThroughTemporary(path, [&](const char *temp) {
            called = true;
            // The temporary file's path, longer than the target's, must fit too (said).
            fits = PutPathAndFilename(temp, true);
            drawn = fits && DoSaveGLimage(0, nullptr, &writeError) == 0;
            return drawn ? 0 : 1;
        });
        // The image file that cannot be made, filled or put in place (a missing folder, a
        // full disk, a file-size limit) is said with the system's reason; an image that could
        // not be drawn, as that.
        if (!fits) return;
        if (called && !drawn && writeError)
            ReportFailedWrite(FileNote("Cannot write the image", path, writeError).c_str());
        else if (called && !drawn)
            ReportFailedWrite(
                ("Cannot write the image " + path + ": the 3D view could not be drawn.").c_str());
        else if (r != 0)
            ReportFailedWrite(FileNote("Cannot create file", path, SystemReason(errno)).c_str());
        return;
    }
    if (pattern <= 9) { // pov [in folder] as <name> [and render]
        const std::string name = ArgString(args.values[0]);
        ScriptFile file(name, folder, "can't write file");
        const std::string &scene = file.Path();
        // The include file the writer writes beside the scene ("s.pov" gives "s.inc") is
        // checked and bound as the scene is: a link at its name leading out of the folder
        // stops the script before anything is written.
        ScriptPath(file.AlsoBind(PovIncludePath(name)));
        // The scene's path is kept whole; the writer takes a path buffer, where it leaves
        // the include file's path.
        std::vector<char> path(kPathMax, 0);
        std::memcpy(path.data(), scene.c_str(), scene.size() + 1);
        if (CreatePOV_Molec(path.data()) == 0 && pattern >= 6) DoOpenPOV(scene.c_str());
        return;
    }
    ArgString(args.values[0]); // image, stereo image: accepted without effect
}

const std::vector<const char *> kExportPatterns = {
    "png as e",
    "png in usrstuff as e",
    "pov as e",
    "pov in usrstuff as e",
    "pov in download as e",
    "pov in temp as e",
    "pov as e and render",
    "pov in usrstuff as e and render",
    "pov in download as e and render",
    "pov in temp as e and render",
    "image as e",
    "stereo image as e",
};

// ---- open ------------------------------------------------------------------------------

// What a load added: layers and text windows.
struct Counts {
    i32 layers = nbLayer;
    u32 texts = nbTextFiles;
    bool Grew() const { return nbLayer > layers || nbTextFiles > texts; }
};

// The name of a file an open statement reads. An empty name names no file: the script
// stops, as a failed `open file` stops it (a loader would say "file not found: " and go on).
std::string ReadName(const std::string &name) {
    if (name.empty()) ScriptFail("can't open file: no file was named.");
    return name;
}
std::string ReadName(const ScriptValue &v) {
    return ReadName(ArgString(v));
}

void LoadStructure(const std::string &path) {
    OpenDocumentFile(ScriptPath(ReadName(path)), 1);
}

void LoadSequence(const std::string &path, u8 flag) {
    if (flag == 2) gAlignWindowDrawStyle |= 0x1;
    OpenDocumentFile(ScriptPath(ReadName(path)), 1, flag);
}

// The import of an id from a server: "disk" (structures only) loads a local file, "net"
// the configured server, any other text names the server as host[:port] for this import.
// The id is a query (a code, an accession or keywords with blanks): the import sends it
// percent-encoded, or as the text of one protocol line, and holds the name of the file it
// derives from it to the strict file-name rule. A line end or another control character
// could start a second protocol line, so it is refused here.
void ImportFrom(const std::string &server, const std::string &id, i16 kind, bool structure) {
    if (structure && server == "disk") {
        LoadStructure(id);
        return;
    }
    const bool control = std::any_of(id.begin(), id.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // Each refusal below is a download asked for that does not come: a failed transfer.
    if (id.empty() || control) {
        ReportFailedTransfer("Sorry, a query to a server cannot be empty nor hold line ends or "
                             "other control characters.");
        return;
    }
    if (structure && server == "net") {
        DoImport(id.c_str(), kind);
        return;
    }
    // The named server for this import only: the user's download-server setting gives the
    // port when none is named and is left as it is.
    SocketInfo named = gSocketInfo;
    const std::size_t colon = server.find(':');
    const std::string host = server.substr(0, colon);
    if (host.empty() || host.size() > sizeof named.host - 1) {
        ReportFailedTransfer(("Not a server name: " + server).c_str());
        return;
    }
    std::snprintf(named.host, sizeof named.host, "%s", host.c_str());
    if (colon != std::string::npos) named.port = LeadingInt(server.c_str() + colon + 1);
    if (named.port <= 0 || named.port > 65535) {
        // A port of 0, past 65535 or no number, or none named while the setting has none:
        // nothing would be asked of any server.
        ReportFailedTransfer(
            (colon != std::string::npos
                 ? "Not a server port: " + server +
                       " (a port is a number from 1 to 65535); nothing was fetched."
                 : "No port for the server " + server +
                       ": name one (host:port) or set the download server's port; nothing was "
                       "fetched.")
                .c_str());
        return;
    }
    DoImportFrom(named, id.c_str(), kind);
}

// Runs the open statement of that pattern; true when a layer or text window was added.
bool Open(int pattern, const ScriptCommandArgs &args) {
    const std::vector<ScriptValue> &v = args.values;
    const std::string folder = FolderWord(args);
    const Counts before;
    switch (pattern) {
    case 0: // pdb <string>
    case 1: // <string>
        LoadStructure(ArgString(v[0]));
        break;
    case 2: // [pdb] from <folder> <name>
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        LoadStructure(ScriptFile(ReadName(v[0]), folder, "can't open file").Path());
        break;
    case 8: // [pdb] from <server> <id>
    case 9: {
        const std::string server = ArgString(v[0]), id = ArgString(v[1]);
        ImportFrom(server, id, 1, true);
        break;
    }
    case 10: // [pdb] inline>: the scanner has written the lines to inline.txt
    case 11:
        LoadStructure(ScriptFile("inline.txt", "temp", "can't open file").Path());
        break;
    case 12: // sdf <string>
        PutScriptPath(ReadName(v[0]));
        DoOpenMol();
        break;
    case 13: // sdf from <server> <id>
        ImportFrom(ArgString(v[0]), ArgString(v[1]), 7, false);
        break;
    case 14: // seq <string> [in usrstuff]
    case 15:
        LoadSequence(ScriptFile(ReadName(v[0]), folder, "can't open file").Path(), 1);
        break;
    case 16: // seq from <server> <id>
        ImportFrom(ArgString(v[0]), ArgString(v[1]), 8, false);
        break;
    case 17: // dna <string> [in usrstuff]
    case 18:
        LoadSequence(ScriptFile(ReadName(v[0]), folder, "can't open file").Path(), 2);
        break;
    case 19: // text <string> [in usrstuff]
    case 20: {
        const ScriptFile file(ReadName(v[0]), folder, "can't open file");
        const std::string &path = file.Path();
        PutScriptPath(path);
        OpenNewTextWindow();
        break;
    }
    case 21: { // ss <string> in <layer>
        const std::string path = ReadName(v[0]);
        const i32 layer = OneLayer(v[1]);
        LoadSSPredictionOrSay(path.c_str(), static_cast<i16>(layer));
        break;
    }
    case 22: { // surface in <layer> <string>
        const i32 layer = OneLayer(v[0]);
        const std::string path = ReadName(v[1]);
        if (openORMEXsurface(static_cast<u16>(layer), path.c_str()) >= 0)
            GetSurfParentGroups(static_cast<i16>(layer));
        break;
    }
    case 23: // dn6 from <server> <id>
        ImportFrom(ArgString(v[0]), ArgString(v[1]), 18, false);
        break;
    case 24: // ccp4 from <server> <id>
        ImportFrom(ArgString(v[0]), ArgString(v[1]), 17, false);
        break;
    case 25: // mmcif <string>
        PutScriptPath(ArgString(v[0]));
        ScriptFail("not implemented yet");
    default: { // bin, matrix, rotolib, tressel alignment: accepted without effect
        // ... but never without a word about a name that no regular file answers to (a
        // named pipe, a device, a file that is not there): it is opened as every reader
        // opens a file, and closed at once.
        const std::string path = ReadName(v[0]);
        if (std::FILE *f = OpenRegularFileOrSay(path.c_str())) std::fclose(f);
        break;
    }
    }
    return before.Grew();
}

const std::vector<const char *> kOpenPatterns = {
    "pdb e",
    "e",
    "pdb from usrstuff e",
    "pdb from download e",
    "pdb from temp e",
    "from usrstuff e",
    "from download e",
    "from temp e",
    "pdb from e e",
    "from e e",
    "pdb inline>",
    "inline>",
    "sdf e",
    "sdf from e e",
    "seq e",
    "seq e in usrstuff",
    "seq from e e",
    "dna e",
    "dna e in usrstuff",
    "text e",
    "text e in usrstuff",
    "ss e in e",
    "surface in e e",
    "dn6 from e e",
    "ccp4 from e e",
    "mmcif e",
    "bin e",
    "matrix e",
    "rotolib e",
    "tressel alignment e",
};

// "open" as a value: the file variable of "open file", else whether the load added a layer
// or a text window (1) or not (0).
std::vector<const char *> OpenValuePatterns() {
    std::vector<const char *> p = kOpenFilePatterns;
    p.insert(p.end(), kOpenPatterns.begin(), kOpenPatterns.end());
    return p;
}

ScriptValue OpenValue(int pattern, const ScriptCommandArgs &args) {
    const int files = static_cast<int>(kOpenFilePatterns.size());
    if (pattern < files) return OpenFileValue(pattern, args);
    return MakeInt(Open(pattern - files, args) ? 1 : 0);
}

} // namespace

std::vector<ScriptCommand> FileCommands() {
    return {
        {"close", {"file e", "text e", "e"}, &RunClose},
        {"clear", {"file e", "align_pos of e", "transform matrix of e"}, &RunClear},
        {"save", kSavePatterns, &RunSave},
        {"merge", {"selection as e"}, &RunMerge},
        {"export", kExportPatterns, &RunExport},
        {"open", kOpenPatterns, [](int p, const ScriptCommandArgs &a) { Open(p, a); }, false,
         OpenValuePatterns(), &OpenValue},
    };
}

} // namespace ormex
