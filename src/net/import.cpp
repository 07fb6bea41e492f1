// The Import command.
#include "net/import.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/map_window.h"
#include "app/opening.h"
#include "app/recent.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "model/layers.h"
#include "model/records.h"
#include "net/compound_fetch.h"
#include "net/http_transfer.h"
#include "net/net_dialogs.h"
#include "net/public_downloads.h"
#include "net/socket_protocol.h"
#include "net/transfer_guard.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Whether an exchange with the download server announced a newer program in this command.
bool gNewerAnnounced = false;

// An empty path is refused before access is called; otherwise the file must exist and grant this
// process read permission. ImportLocal uses this to choose among its candidate paths.
bool Readable(const std::string &path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

void OpenAsLayer(const std::string &path) {
    OpenDocumentFile(path, 1);
}

// One request to the download server for a transfer of that kind; the reply replaces the
// file at path.
i16 AskDownloadServer(SocketInfo &server, const std::string &request, const std::string &path,
                      TransferKind kind) {
    // ConnectToMultiServer is not given the path as an argument, so the target is left in this
    // global before the exchange begins.
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    // The call takes a writable char pointer, so the request is copied. The 32 zero bytes added
    // after it terminate the text.
    std::vector<char> buffer(request.begin(), request.end());
    buffer.resize(request.size() + 32, 0);
    u8 newer = 0;
    const i16 rc = ConnectToMultiServer(&server, buffer.data(), 1, 0, &newer, kind);
    // The mark is only ever set here: DoImportFrom clears it before the import and reads it
    // afterwards, so a later exchange without the announcement does not erase it.
    if (newer) gNewerAnnounced = true;
    return rc;
}

// The one-letter codes of the selected groups of the current layer.
std::string SelectedCodes() {
    // Codes follow the order of the layer's groups, and gaps leave no trace: residues 3 to 5 and 9
    // selected give four letters in a row. A layer without groups gives an empty string.
    std::string codes;
    if (!LayerHasGroups(currentControlLayer)) return codes;
    const LayerRecord &L = PDB[currentControlLayer];
    // A group pointer may be null, hence the test before its flags are read.
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected))
            codes += static_cast<char>(L.groups[g]->kind);
    return codes;
}

// The next numbered "blast<n>.txt" of the download folder.
std::string NextBlastFile() {
    // The number is taken before the request is made, so a failed search uses one up too and the
    // next search gets another file.
    ++gNbPDBin;
    return DownloadFolderPath("blast" + std::to_string(gNbPDBin) + ".txt");
}

// Structure by code (a digit and three more characters) or a keyword search.
void ImportStructure(SocketInfo &server, std::string text) {
    // "1abc.pdb" has 8 characters with the extension from index 4, and is cut to "1abc". Only the
    // two spellings tested are cut; "1abc.Pdb" stays whole and becomes a keyword search.
    if (text.size() == 8 && (text.compare(4, 4, ".pdb") == 0 || text.compare(4, 4, ".PDB") == 0))
        text.resize(4);
    // "1abc" is fetched as a code, while "kina", also four characters long, is searched as a
    // keyword. The cast matters because isdigit is undefined for negative char values.
    if (text.size() == 4 && std::isdigit(static_cast<unsigned char>(text[0]))) {
        // Read before the transfer starts, because SayTransferFailed is handed the count as it
        // stood before the attempt. Every import below keeps this order.
        const u32 stops = TransfersStoppedByUser();
        if (ImportPdbFromRCSB(text.c_str()) == 0)
            OpenAsLayer(gPathAndFilename);
        else
            SayTransferFailed("Sorry, the structure " + text + " could not be downloaded.", stops);
        return;
    }
    // The stem serves only the file name; the request further down still sends the text with its
    // spaces.
    std::string stem = text;
    for (char &c : stem)
        if (c == ' ') c = '_';
    // Searches that agree in their first 27 characters ask for the same file name, so a later
    // reply can take the place of an earlier one.
    stem = stem.substr(0, 27);
    const std::string name = ImportFileName(stem, ".txt");
    // An empty name means that the file-name rule refused the text. This is tested before anything
    // is sent, so a refusal costs no transfer.
    if (name.empty()) {
        ShowNameRefused(text);
        return;
    }
    const std::string path = DownloadFolderPath(name);
    const u32 stops = TransfersStoppedByUser();
    if (AskDownloadServer(server, RequestHeader() + "SEARCH_KW " + text, path,
                          kTransferStructure) == 0)
        OpenNewTextWindowAt(path.c_str());
    else
        SayTransferFailed("Sorry, the search for " + text + " could not be done.", stops);
}

// From the folder of local PDB files, flat or divided ("ab/pdb1abc.gz").
u8 ImportLocal(const std::string &text) {
    // Without a folder the user is told and taken to the network settings. The import is not
    // retried afterwards: the command must be given again.
    if (!ORMEX_PDB_PATH[0]) {
        ShowMessage("Please define the directory where your local PDB files are stored.", 0);
        DoNetworkDlog();
        return 0;
    }
    // The name returned is not kept; the call only checks the text. It must come first, since the
    // paths below are built from the text itself.
    if (ImportFileName(text, "").empty()) {
        ShowNameRefused(text);
        return 1;
    }
    std::string folder = ORMEX_PDB_PATH;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string upper = text;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The lower-case form is used for the divided layout only; the flat names are tried as typed
    // and in upper case.
    std::string lower = text;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The order is the priority, as the first readable path wins. For "1abc" these are 1abc,
    // 1abc.gz, 1abc.pdb and 1abc.pdb.gz, the same four with 1ABC, then the divided path: nine
    // candidates in all.
    std::vector<std::string> tries;
    for (const std::string &t : {text, upper})
        for (const char *ext : {"", ".gz", ".pdb", ".pdb.gz"})
            tries.push_back(folder + t + ext);
    // "1abc" gives "pdb1abc.gz"; the two characters from index 4 are "ab", so the path tried is
    // "ab/pdb1abc.gz" under the folder.
    const std::string divided = "pdb" + lower + ".gz";
    tries.push_back(folder + (divided.size() >= 6 ? divided.substr(4, 2) + "/" : "") + divided);
    for (const std::string &path : tries)
        if (Readable(path)) {
            OpenAsLayer(path);
            return 0;
        }
    const std::string message =
        "Can't open " + tries.back() + " (even with extensions .gz .pdb .pdb.gz or /XX/PDBxXXx.GZ)";
    ShowMessage(message.c_str(), 0);
    return 1;
}

// A template of the modelling server's library, else through the download server.
u8 ImportTemplate(SocketInfo &server, const std::string &text) {
    // Two sources are tried in turn with one target: the modelling server over HTTP, then the
    // download server if the first gave nothing acceptable.
    const std::string name = ImportFileName(text, ".pdb");
    if (name.empty()) {
        ShowNameRefused(text);
        return 0;
    }
    const std::string path = DownloadFolderPath(name);
    HttpRequest request;
    request.url = std::string(kModelServerBase) +
                  "/workspace/index.php?func=tools_kmtl&method=download&type=ormex&pdbid=" +
                  EncodeQueryValue(name);
    request.kind = kTransferStructure;
    request.downloadProgress = true;
    // A 2xx status is not enough, since a server can answer a failed lookup with an ordinary page.
    // The reply counts only if some line begins with "REMARK"; reading stops at the first such
    // line or when myfgets returns non-zero.
    bool accepted = false;
    const u32 stops = TransfersStoppedByUser();
    if (HttpToFile(request, path).result == kHttpDone) {
        std::FILE *f = OpenRegularFile(path.c_str());
        char line[kLineMax];
        while (f && !accepted && myfgets(f, line) == 0)
            accepted = std::strncmp(line, "REMARK", 6) == 0;
        if (f) std::fclose(f);
    }
    if (!accepted) {
        // The same path is used again, so a reply that was fetched but not accepted is replaced
        // and never opened.
        const i16 rc = AskDownloadServer(server, RequestHeader() + "GET_TPLDB " + name, path,
                                         kTransferStructure);
        if (rc != 0) {
            SayTransferFailed("Sorry, the template " + text + " could not be downloaded.", stops);
            // The result is narrowed to its low byte to fit the return type: -1 is returned as
            // 255.
            return static_cast<u8>(rc & 0xFF);
        }
    }
    OpenAsLayer(path);
    gMustRedrawWindow |= 0xA5;
    return 0;
}

// At most one raw sequence may be loaded, so the layers are checked before any download. With no
// layer nbLayer is -1 and the loop does not run.
void ImportSequence(const std::string &text) {
    for (i16 l = 0; l <= nbLayer; ++l)
        if (PDB[l].flags & kLayerRawSequence) {
            ShowMessage("Sorry, you can't load more than one raw seq at the same time", 0);
            return;
        }
    // "P12345" is taken as an accession, "kinase" as a search text because of its first letter.
    // The test looks no further, so a six-letter capital word such as "ACTINS" is an accession
    // too, with no search after a failure. strchr also matches the terminating zero, hence the
    // last condition.
    const bool accession =
        text.size() == 6 && std::strchr("ABCOPQ", text[0]) != nullptr && text[0] != 0;
    // An accession and a protein search give protein sequences, the nucleotide search
    // nucleotides.
    i32 rc = 1;
    // This value must match the search that succeeded, because it is handed to OpenDocumentFile: 1
    // after an accession or protein search, 2 once the nucleotide search is tried.
    u8 rawSequence = 1;
    const u32 stops = TransfersStoppedByUser();
    if (accession)
        rc = DoImportKeldaprot(text.c_str(), ".fasta");
    else if ((rc = DoImportNCBI(text.c_str(), 1)) != 0) {
        // Reached only when the protein search failed; the outcome then depends on this second
        // search alone.
        rc = DoImportNCBI(text.c_str(), 0);
        rawSequence = 2;
    }
    if (rc == 0)
        OpenDocumentFile(gPathAndFilename, 1, rawSequence);
    else
        SayTransferFailed("Sorry, no sequence could be downloaded for " + text + ".", stops);
}

// A sequence-database entry as text, shown in a text window.
void ImportEntryText(const std::string &text) {
    const u32 stops = TransfersStoppedByUser();
    const i32 rc = DoImportKeldaprot(text.c_str(), ".txt");
    if (rc == 0)
        OpenNewTextWindowAt(gPathAndFilename);
    else
        SayTransferFailed("Sorry, the entry " + text + " could not be downloaded.", stops);
}

// A FASTA record of the current layer's selected residues: '>' and the layer's name cut or
// filled to 27 characters, a line feed, the codes.
std::string SelectionFasta(const std::string &codes) {
    // Width and precision are both 27, so a short name is padded and a long one cut; with the
    // terminating zero that fills 28 of the 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%-27.27s", PDB[currentControlLayer].name);
    return std::string(">") + name + "\n" + codes;
}

// Kinds 13, 14, 15 and 25 arrive here and share the minimum of ten selected residues. Kind 14 asks
// the download server, 25 goes to the template search, and 13 runs on to the web form at the end.
void SearchSelection(SocketInfo &server, i16 kind) {
    const std::string codes = SelectedCodes();
    if (codes.size() < 10) {
        ShowMessage("Not enough residues selected.", 0);
        return;
    }
    if (kind == 15) return;
    if (kind == 25) {
        SubmitTemplateSearch();
        return;
    }
    // Taken after the early returns, so only a search that is really sent advances the file
    // number.
    const std::string path = NextBlastFile();
    if (kind == 14) {
        const u32 stops = TransfersStoppedByUser();
        if (AskDownloadServer(server, RequestHeader() + "BLAST_SEQ PDB " + codes, path,
                              kTransferSequence) == 0)
            OpenNewTextWindowAt(path.c_str());
        else
            SayTransferFailed("Sorry, the sequence search could not be done.", stops);
        return;
    }
    // A form that is not empty makes this a multipart POST. Each part leaves its file path empty
    // and is therefore sent as a value, even when that value is an empty string.
    HttpRequest request;
    request.url = std::string(kBlastPortalBase) + "/cgi-bin/blast/blast.pl";
    request.kind = kTransferSequence;
    request.userAgent = true;
    request.form = {{"action", "PlainText", {}}, {"dbtype", "UniProtKB", {}},
                    {"protdb_section", "", {}},  {"sequence", SelectionFasta(codes), {}},
                    {"matrix", "auto", {}},      {"showsc", "1000", {}},
                    {"showal", "1000", {}},      {"ethr", "0.1", {}},
                    {"Filter", "", {}},          {"Gap", "T", {}},
                    {"identity", "", {}}};
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    const u32 stops = TransfersStoppedByUser();
    if (HttpToFile(request, path).result == kHttpDone)
        OpenNewTextWindowAt(path.c_str());
    else
        SayTransferFailed("Sorry, the sequence search could not be done.", stops);
}

void ImportMap(std::string text) {
    const char *failed = "Error importing the map. It might not be  available.";
    const u32 stops = TransfersStoppedByUser();
    if (nbLayer < 0) {
        // Without the structure nothing is fetched: a download of it that did not come is a
        // failed transfer, a "No" to the question only said.
        bool asked = false;
        if (AskUserYesNo("An electron density map has to be associated to the current layer. "
                         "However, there is no current layer because no pdb file has yet been "
                         "loaded. Would you like to download the pdb file first?")) {
            asked = true;
            if (ImportPdbFromRCSB(text.c_str()) == 0) OpenAsLayer(gPathAndFilename);
        }
        // The layer count is tested again rather than the download's result: a file that arrived
        // but produced no layer stops the import as well.
        if (nbLayer < 0) {
            if (asked)
                SayTransferFailed(failed, stops);
            else
                ShowMessage(failed, 0);
            return;
        }
    }
    if (ImportDN6_FromUppsala(text.c_str()) != 0) {
        SayTransferFailed(failed, stops);
        return;
    }
    // The global is copied because loading may reuse it. It is written back before AddRecentFile,
    // which is given no path of its own.
    const std::string path = gPathAndFilename;
    std::FILE *f = OpenRegularFile(path.c_str());
    if (!f) return;
    // The size is the position at the end of the file. An empty file gives 0 and a failed ftell
    // gives -1; both end the import before a map slot is involved.
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (size <= 0) return;
    if (!MapSlotFree()) return;
    gAnswerString[0] = 0;
    // Maps are numbered from 0, so the count is also the index of the next one: with two loaded,
    // the new map is number 2 and the count becomes 3. The count rises only after a successful
    // load.
    curEmap = nbEmap;
    if (LoadDN6Map(path.c_str()) == 0) {
        ++nbEmap;
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        AddRecentFile('d');
        ResizeXtalWindow();
        gMustRedrawWindow |= 0xC41;
    } else {
        // After a failed load the count is unchanged and map 0 becomes current, whichever map was
        // current before.
        curEmap = 0;
    }
}

} // namespace

u8 DoImport(const char *given, i16 kind) {
    return DoImportFrom(gSocketInfo, given, kind);
}

u8 DoImportFrom(SocketInfo &server, const char *given, i16 kind) {
    char text[104] = {};
    // A null text becomes an empty one, and a longer text is cut to 96 bytes plus the zero. The
    // Import window writes its answer into this same buffer, so the string is made only after it.
    std::snprintf(text, 97, "%.96s", given ? given : "");
    if (kind == -1) kind = DoImportDlog(text);
    std::string t = text;
    // Five characters asked for as a structure, such as "1abcA", are treated as a template name.
    if (kind == 1 && t.size() == 5) kind = 6;
    // This comes before the range check and covers every kind but 2 and 5, so even a kind fetched
    // over HTTP needs a download server defined.
    if (kind != 2 && kind != 5 && !ServerDefined(server)) {
        // Something asked for (not the Import window's cancel) that cannot be fetched.
        const char *undefined = "To download files from the network, you need to define the "
                                "server IP address and port where to connect to.";
        if (kind != 0)
            ReportFailedTransfer(undefined);
        else
            ShowMessage(undefined, 0);
        DoNetworkDlog();
        return 1;
    }
    if (kind < 0 || kind > 25) return 0;
    // Cleared for each command, otherwise an announcement from an earlier import would raise the
    // question below.
    gNewerAnnounced = false;
    // Only the template import changes this; the other kinds that reach the end return 0, even
    // after a failure they reported.
    u8 result = 0;
    switch (kind) {
    case 1:
        ImportStructure(server, t);
        break;
    case 5:
        // Returns at once: a local import contacts no server, so the question about a newer
        // program does not apply.
        return ImportLocal(t);
    case 6:
        result = ImportTemplate(server, t);
        break;
    case 7: {
        const u32 stops = TransfersStoppedByUser();
        if (ImportCompoundFromPubChem(t.c_str()) != 0)
            SayTransferFailed("Sorry, the compound " + t + " could not be downloaded.", stops);
        break;
    }
    case 8:
        ImportSequence(t);
        break;
    case 9:
    case 11:
        ImportEntryText(t);
        break;
    case 10:
        ImportModellingResults(t.c_str());
        break;
    case 12:
        ImportTemplateSearchResults(t.c_str());
        break;
    case 13:
    case 14:
    case 15:
    case 25:
        SearchSelection(server, kind);
        break;
    case 16: {
        const std::string path = NextBlastFile();
        const u32 stops = TransfersStoppedByUser();
        if (AskDownloadServer(server, RequestHeader() + "SEARCH_SUB " + SelectedCodes(), path,
                              kTransferSequence) == 0)
            OpenNewTextWindowAt(path.c_str());
        else
            SayTransferFailed("Sorry, the sub-sequence search could not be done.", stops);
        break;
    }
    case 17:
        // A map in the CCP4 format is fetched from no server: the script's `open ccp4 from`
        // is said, not passed over.
        ReportFailedTransfer(("Sorry, CCP4 maps cannot be imported from a server: nothing was "
                              "fetched for " +
                              t + ".")
                                 .c_str());
        break;
    case 18:
        ImportMap(t);
        break;
    // Here the text is itself the complete request, so no header is put before it. Text without
    // "ALIGN AA" is dropped silently. The reply goes to the temporary file that
    // UpdateAlignmentSelection reads.
    case 19: {
        char path[kPathMax];
        SetFilePathInLocal(path, gTempParID, "AlignSelectionResult.txt");
        if (t.find("ALIGN AA") == std::string::npos) break;
        const u32 stops = TransfersStoppedByUser();
        if (AskDownloadServer(server, t, path, kTransferJobResult) == 0)
            UpdateAlignmentSelection();
        else
            SayTransferFailed("Sorry, the remote alignment could not be done.", stops);
        break;
    }
    case 20: {
        const u32 stops = TransfersStoppedByUser();
        if (ImportMotifSearchResults(t.c_str()) == 0)
            OpenNewTextWindowAt(gPathAndFilename);
        else
            SayTransferFailed(
                "Sorry, the results of the motif search " + t + " could not be downloaded.", stops);
        break;
    }
    case 21:
        ShowMessage("In Preparation", 0);
        break;
    default:
        break;
    }
    // A newer program announced by the download server: asked once per run.
    if (gNewerAnnounced && (gOneTimeMessage & 0x4)) {
        // The bit is cleared before the question is put, so a "No" also counts as asked and later
        // imports stay quiet.
        gOneTimeMessage &= ~0x4;
        if (AskUserYesNo("There is a newer version of Ormex available. Do you want to update "
                         "your program?")) {
            // Counted afresh, so that a stop during the import itself is not attributed to the
            // update.
            const u32 stops = TransfersStoppedByUser();
            if (DoUpdateProgram() != 0)
                SayTransferFailed("Sorry, the newer version of Ormex could not be downloaded.",
                                  stops);
        }
    }
    return result;
}

} // namespace ormex
