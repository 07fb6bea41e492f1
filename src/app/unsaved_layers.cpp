// Layers with unsaved changes and the question before they are closed (app/unsaved_layers.h).
#include "app/unsaved_layers.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "app/files.h"
#include "core/alerts.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "platform/own_folder.h"
#include "platform/platform.h"

namespace ormex {

bool gAskAboutUnsavedLayers = false;

namespace {

constexpr std::size_t kSlots = 256;
// The digest each layer had when it was last read or saved; none: never read nor saved.
std::array<std::optional<u64>, kSlots> gSavedDigest;

void ForgetAll() {
    gSavedDigest.fill(std::nullopt);
    gAskAboutUnsavedLayers = false;
}
GlobalResetRegistrar gResetUnsaved(&ForgetAll, 5);

bool InRange(i16 layer) {
    return layer >= 0 && layer <= nbLayer && static_cast<std::size_t>(layer) < kSlots;
}

void Forget(i16 layer) {
    if (layer >= 0 && static_cast<std::size_t>(layer) < kSlots) gSavedDigest[layer].reset();
}

// Later layers moved down by one.
void Removed(i16 layer) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= kSlots) return;
    for (std::size_t l = static_cast<std::size_t>(layer); l + 1 < kSlots; ++l)
        gSavedDigest[l] = gSavedDigest[l + 1];
    gSavedDigest[kSlots - 1].reset();
}

void Disposed() {
    gSavedDigest.fill(std::nullopt);
}

LayerNoticeSubscriber gUnsavedNotices([] {
    LayerNotices n;
    n.destroyed = &Forget;
    n.removed = &Removed;
    n.allDisposed = &Disposed;
    return n;
}());

// 64-bit FNV-1a.
struct Digest {
    u64 h = 0xcbf29ce484222325ull;
    void Add(const void *data, std::size_t n) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    void AddText(const char *s, std::size_t room) { Add(s, strnlen(s, room)), Add("", 1); }
};

std::string LayerList(const std::vector<i16> &layers) {
    std::string names;
    for (std::size_t i = 0; i < layers.size() && i < 6; ++i) {
        if (i) names += ", ";
        names += "\"";
        names += PDB[layers[i]].name;
        names += "\"";
    }
    if (layers.size() > 6) names += ", ...";
    return names;
}

std::string SafeFileName(const char *name) {
    std::string out;
    for (const char *p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && !out.empty());
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("layer") : out;
}

} // namespace

u64 LayerContentDigest(i16 layer) {
    Digest d;
    if (!InRange(layer)) return d.h;
    const LayerRecord &L = PDB[layer];
    d.Add(&L.nbGroups, sizeof L.nbGroups);
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups ? L.groups[g] : nullptr;
        if (!G) continue;
        d.AddText(G->name, sizeof G->name);
        d.AddText(G->resNum, sizeof G->resNum);
        d.Add(&G->chain, 1);
        d.Add(&G->atomCount, sizeof G->atomCount);
        const AtomRecord *atoms = L.atoms ? L.atoms[g] : nullptr;
        for (u16 a = 0; a < G->atomCount; ++a) {
            if (atoms) d.AddText(atoms[a].name, sizeof atoms[a].name);
            // At the precision of a saved file (0.001 A): a turn undone by turning back,
            // which leaves the last bits of a coordinate changed, is no change.
            for (int k = 0; k < 3; ++k) {
                const f64 v = G->coords()[a][k];
                const i64 q = std::isfinite(v) ? std::llround(v * 1000.0) : INT64_MIN;
                d.Add(&q, sizeof q);
            }
        }
    }
    return d.h;
}

void NoteLayerSaved(i16 layer) {
    if (InRange(layer)) gSavedDigest[layer] = LayerContentDigest(layer);
}

bool LayerHasUnsavedChanges(i16 layer) {
    if (!InRange(layer)) return false;
    return !gSavedDigest[layer] || *gSavedDigest[layer] != LayerContentDigest(layer);
}

std::vector<i16> AllLayers() {
    std::vector<i16> all;
    for (i16 l = 0; l <= nbLayer; ++l)
        all.push_back(l);
    return all;
}

bool ConfirmClosingLayers(const std::vector<i16> &layers, CloseVerb verb) {
    if (!gAskAboutUnsavedLayers) return true;
    std::vector<i16> changed;
    for (i16 l : layers)
        if (LayerHasUnsavedChanges(l)) changed.push_back(l);
    if (changed.empty()) return true;
    const char *when = verb == CloseVerb::kQuit ? "quitting" : "closing";
    std::string text;
    if (changed.size() == 1)
        text = "The layer " + LayerList(changed) +
               " has changes that are not saved. Save it before " + when + "?";
    else
        text = std::to_string(changed.size()) + " layers have changes that are not saved (" +
               LayerList(changed) + "). Save them before " + when + "?";
    AlertSpec spec;
    spec.number = 198;
    spec.kind = kCautionAlert;
    spec.params[0] = text;
    spec.buttons = {"Save", "Don't Save", "Cancel"};
    spec.defaultItem = 1;
    spec.cancelItem = 3;
    const i16 answer = RunAlertOverView(spec, true);
    if (answer == 2) return true;
    if (answer != 1) return false;
    // Save: each changed layer into a file of its own, through the save chooser.
    for (i16 l : changed) {
        const u32 saved = SaveFileThrough(
            0, [l](const char *path) { return static_cast<int>(pdb_Output(l, path, 1, 0, 0, 0)); });
        if (saved != 0) return false;
        NoteLayerSaved(l);
    }
    return true;
}

std::vector<std::string> KeepUnsavedLayersForQuit() {
    std::vector<std::string> kept;
    if (!gAskAboutUnsavedLayers || nbLayer < 0) return kept;
    const char *usr = FolderPath(gUsrStuffParID);
    if (!usr || !usr[0]) return kept;
    std::string folder = usr;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    folder =
        (slash == std::string::npos ? std::string(".") : folder.substr(0, slash)) + "/recovered";
    std::vector<i16> changed;
    for (i16 l = 0; l <= nbLayer; ++l)
        if (LayerHasUnsavedChanges(l)) changed.push_back(l);
    if (changed.empty()) return kept;
    // The folder is one of the program's own: made and reached along links of the running
    // user or root only, and, made by a run as root in another user's folder, that user's.
    // Where it cannot be reached so, the layers are kept nowhere else.
    std::string why;
    OwnedFd folderFd;
    if (!MakeOwnFolder(folder, 0700, &why, &folderFd)) {
        const bool one = changed.size() == 1;
        std::fprintf(stderr, "ormex: the unsaved %s %s %s not kept: %s: %s\n",
                     one ? "layer" : "layers", LayerList(changed).c_str(), one ? "was" : "were",
                     folder.c_str(), why.c_str());
        return kept;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (i16 l : changed) {
        const std::string stem = SafeFileName(PDB[l].name) + "-recovered-" + stamp;
        // Each copy is a new file of a name nothing has (two layers of one name, a second quit
        // within the second): nothing there is replaced or written through.
        std::string name, shown;
        bool written = false, writerFailed = false;
        why.clear();
        for (int n = 1; n < 1000 && !written; ++n) {
            name = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".pdb";
            shown = folder + "/" + name;
            written = MakeNewOwnFile(
                folderFd.Get(), name, shown,
                [l, &writerFailed](int, const std::string &temp) {
                    writerFailed = pdb_Output(l, temp.c_str(), 1, 0, 0, 0) != 0;
                    return !writerFailed;
                },
                &why);
            if (!written && (writerFailed || errno != EEXIST)) break;
        }
        if (written) {
            std::fprintf(stderr, "ormex: the unsaved layer \"%s\" was kept in %s\n", PDB[l].name,
                         shown.c_str());
            kept.push_back(shown);
        } else {
            std::fprintf(stderr, "ormex: the unsaved layer \"%s\" was not kept: %s: %s\n",
                         PDB[l].name, shown.c_str(),
                         why.empty() ? "it could not be written" : why.c_str());
        }
    }
    return kept;
}

} // namespace ormex
