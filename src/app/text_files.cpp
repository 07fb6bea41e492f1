// Text windows: the records, the kind of a file, the index of its lines, opening and
// closing a window, its scroll bars, and the ORIGX check before crystallographic copies.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/clients.h"
#include "app/placement.h"
#include "app/text_windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/text_numbers.h"
#include "core/ui_services.h"
#include "maps/fragment_fit.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/transform.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"

namespace ormex {

TextFileRecord textFile[kMaxTextWindows];
u32 gTextFileSortedBy = 0;
u32 firstclickedline = 0;
i16 carWidth = 6;
char linbuf[1024];

// Sorting of the "#MATCH" and "#MATCHHET" lists (text_lists.cpp).
void SortMatchLines(u16 slot);

namespace {

constexpr u32 kLineGrowth = 2000;

bool StartsWith(const char *line, const char *head) {
    return std::strncmp(line, head, std::strlen(head)) == 0;
}

bool HasHorizontalBar(u16 kind) {
    return kind == kTextPlain || kind == kTextSDFile || kind == kTextBlast;
}

// The expanded copy of a gzip text shown in slot: one name per slot in the run's own
// temporary folder, so that two windows never share (and overwrite) one copy.
std::string ExpandedCopyName(u16 slot) {
    return "tempfile" + std::to_string(slot) + ".asc";
}

void RemoveExpandedCopy(u16 slot) {
    if (!gTempParID) return;
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, ExpandedCopyName(slot).c_str());
    if (path[0]) std::remove(path);
}

void FreeSlot(u16 slot) {
    TextFileRecord &t = textFile[slot];
    if (t.file) std::fclose(t.file);
    std::free(t.lineStart);
    t = TextFileRecord{};
}

// The space-group symbol of the current layer's CRYST1 line (columns 56 to 66, blanks
// removed), when the layer has no space-group number.
std::string CrystSymbol() {
    if (!LayerHasGroups(currentControlLayer)) return {};
    const LayerRecord &L = PDB[currentControlLayer];
    if (L.spaceGroup != 0 || !L.cryst1[0]) return {};
    std::string out;
    const size_t n = std::strlen(L.cryst1);
    for (size_t k = 55; k < 66 && k < n; ++k)
        if (L.cryst1[k] != ' ') out += L.cryst1[k];
    return out;
}

// Whether a "#SYMOP" section header names the current layer's space group.
bool SectionMatches(const char *line, const std::string &symbol) {
    if (LayerHasGroups(currentControlLayer) && PDB[currentControlLayer].spaceGroup != 0) {
        // A number beyond every space group's is none of them (never cut into one).
        i32 number = 0;
        return ScanInteger(line + 1, &number) &&
               number == static_cast<i32>(PDB[currentControlLayer].spaceGroup);
    }
    if (symbol.empty()) return false;
    const char *p = line + 1;
    while (*p && !(*p >= 'A' && *p <= 'Z'))
        ++p;
    return std::strncmp(p, symbol.c_str(), symbol.size()) == 0;
}

struct Indexing {
    std::vector<u32> starts; // lineCount + 1 entries at the end
    u32 longest = 0;
    bool sdFile = false;
    bool blast = false;
    i64 section = -1;     // "#SYMOP": line of the first matching section header
    bool complete = true; // false: the table could not grow (shown so far)
};

// Indexes the lines from the file's position on. A line that the end of the file cuts off
// (no line end) is not part of the index unless it is the only line.
bool IndexLines(std::FILE *f, u16 kind, u32 step, const std::string &symbol, Indexing *out) {
    Indexing &ix = *out;
    try {
        ix.starts.reserve(step ? step : kLineGrowth);
    } catch (const std::bad_alloc &) {
        return false;
    }
    char line[kLineMax];
    long pos = std::ftell(f);
    for (;;) {
        if (pos < 0 || static_cast<unsigned long>(pos) > kLineOffsetMask) {
            ix.complete = false;
            break;
        }
        try {
            ix.starts.push_back(static_cast<u32>(pos));
        } catch (const std::bad_alloc &) {
            ix.complete = false;
            break;
        }
        const size_t n = ix.starts.size();
        if (n >= 2)
            ix.longest = std::max(ix.longest, (ix.starts[n - 1] - ix.starts[n - 2]) % 65536u);
        const bool metEnd = myfgets(f, line) != 0 || std::feof(f);
        if (StartsWith(line, "$$$$")) ix.sdFile = true;
        if (StartsWith(line, "Query=")) ix.blast = true;
        if (kind == kTextSymop && ix.section < 0 && line[0] == '/' && SectionMatches(line, symbol))
            ix.section = static_cast<i64>(n - 1);
        pos = std::ftell(f);
        if (metEnd) break;
    }
    if (!ix.complete) {
        // Every line indexed so far was read whole; the next one could not be added.
        ShowMessage("File too big to be fully read", 0);
        if (ix.starts.empty()) return false;
        const u32 end = pos >= 0 && static_cast<unsigned long>(pos) <= kLineOffsetMask
                            ? static_cast<u32>(pos)
                            : ix.starts.back();
        try {
            ix.starts.push_back(end);
        } catch (const std::bad_alloc &) {
            if (ix.starts.size() < 2) ix.starts.push_back(end);
        }
        return true;
    }
    // The last entry is the start of the line the end of the file cut off (or of nothing):
    // it becomes the end offset, and that line is not shown, except in a loop list, where
    // a last line without a line end is a loop like any other.
    const u32 end = static_cast<u32>(pos < 0 ? ix.starts.back() : pos);
    if ((kind == kTextLoopBuilt || kind == kTextLoopDB) && end > ix.starts.back()) {
        try {
            ix.starts.push_back(end);
        } catch (const std::bad_alloc &) {
            // the line stays unshown, as in another text
        }
    }
    u32 count = static_cast<u32>(ix.starts.size()) - 1;
    if (count == 0) {
        count = 1; // an empty file, or one line without a line end: shown
        ix.starts.push_back(end);
    }
    ix.starts.resize(count + 1);
    return true;
}

} // namespace

std::string LineAt(std::FILE *f, u32 offset) {
    char line[kLineMax];
    std::fseek(f, static_cast<long>(offset & kLineOffsetMask), SEEK_SET);
    myfgets(f, line);
    return line;
}

namespace {

// A BLAST report: its lines from the first "Query=" line to the last "S2: " line.
void KeepBlastPart(std::FILE *f, std::vector<u32> &starts) {
    u32 count = static_cast<u32>(starts.size()) - 1;
    u32 first = 0;
    while (first < count && !StartsWith(LineAt(f, starts[first]).c_str(), "Query="))
        ++first;
    if (first < count) starts.erase(starts.begin(), starts.begin() + first);
    count = static_cast<u32>(starts.size()) - 1;
    u32 last = 0;
    for (u32 k = count - 1; k >= 1; --k)
        if (StartsWith(LineAt(f, starts[k]).c_str(), "S2: ")) {
            last = k;
            break;
        }
    starts.resize(last + 2);
}

// An SD file: only the values of the "> <COMMON_NAME>" and "> <SYSTEMATIC_NAME>" fields;
// the end entry is the file's end.
void KeepCompoundNames(std::FILE *f, std::vector<u32> &starts) {
    const u32 count = static_cast<u32>(starts.size()) - 1;
    std::vector<u32> names;
    for (u32 k = 0; k + 1 < count; ++k) {
        const std::string line = LineAt(f, starts[k]);
        if (StartsWith(line.c_str(), "> <COMMON_NAME>") ||
            StartsWith(line.c_str(), "> <SYSTEMATIC_NAME>"))
            names.push_back(starts[k + 1]);
    }
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    names.push_back(end > 0 ? static_cast<u32>(end) : 0);
    starts.swap(names);
}

// Width in characters measured on the first lines (from line 5 on for files of more than
// 100 lines).
u32 MeasuredWidth(const TextFileRecord &t) {
    if (t.kind == kTextSDFile) {
        // The entries are compound names far apart in the file: their own lengths count.
        u32 w = 2;
        for (u32 k = 0; k < t.lineCount && k < 1000; ++k)
            w = std::max(w, static_cast<u32>(LineAt(t.file, t.lineStart[k]).size() + 1));
        return w;
    }
    const u32 s = t.lineCount <= 100 ? 0 : 5;
    const u32 e = std::min<u32>(t.lineCount, 1000);
    u32 w = 2;
    for (u32 k = s; k < e; ++k)
        w = std::max(w,
                     (t.lineStart[k + 1] & kLineOffsetMask) - (t.lineStart[k] & kLineOffsetMask));
    return w;
}

// The cut column of a loop list: the first "!" of its seventh loop line, else of the first
// loop line that has one, else the measured width.
u32 LoopCutColumn(const TextFileRecord &t) {
    const auto bang = [&](u32 k) -> i32 {
        const std::string line = LineAt(t.file, t.lineStart[k]);
        const size_t p = line.find('!');
        return p == std::string::npos ? -1 : static_cast<i32>(p);
    };
    if (t.lineCount > 6 && bang(6) >= 0) return static_cast<u32>(bang(6));
    for (u32 k = 0; k < t.lineCount; ++k)
        if (bang(k) >= 0) return static_cast<u32>(bang(k));
    return MeasuredWidth(t);
}

u32 WidthInCharacters(const TextFileRecord &t) {
    switch (t.kind) {
    case kTextLoopBuilt:
    case kTextLoopDB:
        gFragFitLength = LoopCutColumn(t);
        return gFragFitLength + 21;
    case kTextMatchHet:
        return 36;
    case kTextMatch:
        return 20;
    case kTextProsite:
        return 48;
    case kTextDomain:
        return 60;
    case kTextSearch3D:
        return 96;
    case kTextFragments:
        return gFragFitLength + 46;
    default:
        return MeasuredWidth(t);
    }
}

// The height of a text window of `lines` lines whose content begins at `top`: ten pixels a
// line and 50 more, ending at least 50 pixels above the screen's bottom, never below 50.
i32 TextWindowHeight(u32 lines, i32 top) {
    const i32 h = static_cast<i32>(std::min<u32>(lines, 100000)) * 10 + 50;
    return std::max(std::min(h, screenHeight - top - 50), 50);
}

// Set while a load's log opens in the place of the previous log's window, which the user
// may have chosen: that place is kept as it is.
bool gKeepNextTextPlace = false;

bool CreateTextWindow(u16 slot, u32 width, const std::string &title) {
    TextFileRecord &t = textFile[slot];
    WindowRecord &w = textWind[slot];
    const bool hBar = HasHorizontalBar(t.kind);
    i32 p = static_cast<i32>(std::min<u32>(width, 4000)) * 7 + 25;
    p = std::min(p, hBar ? screenWidth - w.left - 20 : screenWidth - 20);
    i32 right = std::max(p, 90);
    i32 h = 50;
    const i32 extra = hBar ? 16 : 0; // the horizontal bar below the text
    if (gKeepNextTextPlace) {
        // The kept place stays, the window is cut to end on the screen with its frame.
        const FrameMargins frame = GetFrameMargins();
        right = std::max(std::min<i32>(right, screenWidth - frame.right - w.left), 90);
        h = std::max(std::min<i32>(TextWindowHeight(t.lineCount, w.top),
                                   screenHeight - frame.bottom - w.top - extra),
                     50);
    } else {
        // Its height is the one it has at the top of the screen, wherever its slot last stood
        // (a slot whose window was moved low opened a few lines high). It opens at that height
        // where the screen has any place for it (over other windows but the tool window and
        // the title bars, if need be), and is cut only where none has room, as little as the
        // screen and the other windows make it.
        h = TextWindowHeight(t.lineCount, kFirstContentTop);
        const Rect placed =
            PlaceTallestAmongWindows(Rect{w.top, w.left, static_cast<i16>(w.top + h + extra),
                                          static_cast<i16>(w.left + right)},
                                     static_cast<i16>(50 + extra));
        w.top = placed.top;
        w.left = placed.left;
        right = placed.right - placed.left;
        h = std::max<i32>(placed.bottom - placed.top - extra, 50);
    }
    w.content = Rect{0, 0, static_cast<i16>(h), static_cast<i16>(right)};
    w.visibleLines =
        static_cast<u16>(h / 10 - ((t.kind == kTextLoopBuilt || t.kind == kTextLoopDB) ? 4 : 0));
    i32 windowHeight = h;
    if (hBar) {
        w.visibleLines = static_cast<u16>(w.visibleLines - 2);
        windowHeight = h + 16;
        w.visibleColumns = static_cast<u16>((right - 15) / 8);
    }
    WindowSpec spec;
    spec.title = title;
    spec.bounds = Rect{w.top, w.left, static_cast<i16>(w.top + windowHeight),
                       static_cast<i16>(w.left + right)};
    spec.style = kDocumentWindow;
    spec.closeBox = true;
    spec.growBox = true;
    spec.visible = false;
    spec.inFront = true;
    w.window = NewWindow(spec);
    if (!w.window) return false;
    // The least height the user may drag it to is 100 pixels, or the height it opens at when
    // the screen gave it less: a window manager makes a window at least its least size, and
    // a larger least height would grow the window placed to end on the screen past its
    // bottom.
    const i16 least = static_cast<i16>(std::min<i32>(100, windowHeight));
    if (hBar)
        SetWindowSizeLimits(w.window, 90, least, 9999, 9999);
    else
        SetWindowSizeLimits(w.window, static_cast<i16>(right), least, static_cast<i16>(right),
                            9999);
    w.vScrollBar =
        NewControl(w.window,
                   Rect{0, static_cast<i16>(right - 15), static_cast<i16>(windowHeight - 15),
                        static_cast<i16>(right + 1)},
                   "", 0, 0, 100, kScrollBarControl);
    w.hScrollBar =
        hBar ? NewControl(w.window,
                          Rect{static_cast<i16>(windowHeight - 15), 0,
                               static_cast<i16>(windowHeight + 1), static_cast<i16>(right - 15)},
                          "", 0, 0, 0, kScrollBarControl)
             : nullptr;
    t.firstColumn = 0;
    ShowWindow(w.window);
    return true;
}

void CloseTextFileAt(u16 slot) {
    const bool script = textFile[slot].kind == kTextScript;
    if (script) ReleaseScriptInterpreter();
    if (PlotWind.window) KillWindow(&PlotWind);
    FreeSlot(slot);
    KillWindow(&textWind[slot]);
    RemoveExpandedCopy(slot);
    if (nbTextFiles > 0) --nbTextFiles;
}

// The window showing the last load's log and its title (the log's path): a window that
// took its place after it was closed has another title.
WindowRef gLoadLogWindow = nullptr;
std::string gLoadLogTitle;

void ResetTextWindows() {
    gLoadLogWindow = nullptr;
    gLoadLogTitle.clear();
    for (u16 slot = 0; slot < kMaxTextWindows; ++slot)
        FreeSlot(slot);
    nbTextFiles = 0;
    gTextFileSortedBy = 0;
    firstclickedline = 0;
    carWidth = 6;
    linbuf[0] = 0;
}
GlobalResetRegistrar gResetTextWindows(&ResetTextWindows, 5);

// The loop lists belong to the loop tool's layer: they close when it goes. The scratch copy
// a list's lines are scored on is not that layer, even while the scoring names it.
void CloseLoopListsOfLayer(i16 layer) {
    if (gRebuiltLoop.layer == layer && !IsScratchLayer(layer)) CloseLoopTextWindows();
}
LayerNoticeSubscriber gTextNotices({&CloseLoopListsOfLayer, nullptr, nullptr}, 90);

} // namespace

u32 ReopenTextWindow(u16 slot, const char *path) {
    const bool open = slot < kMaxTextWindows && textWind[slot].window;
    const Rect place = open ? GetWindowBounds(textWind[slot].window) : Rect{};
    if (open) {
        if (textWind[slot].window == gLoadLogWindow) gLoadLogWindow = nullptr;
        CloseTextFile(slot);
        // The first free slot is the one the file opens in: it asks for the old place.
        for (u16 free = 0; free < kMaxTextWindows; ++free) {
            if (textWind[free].window) continue;
            textWind[free].top = place.top;
            textWind[free].left = place.left;
            break;
        }
    }
    gKeepNextTextPlace = open;
    const u32 failed = OpenNewTextWindowAt(path);
    gKeepNextTextPlace = false;
    return failed;
}

i32 ScriptWindowShowing(const char *path) {
    struct stat wanted {};
    if (!path || stat(path, &wanted) != 0) return -1;
    for (u16 slot = 0; slot < kMaxTextWindows; ++slot) {
        const TextFileRecord &t = textFile[slot];
        struct stat shown {};
        if (textWind[slot].window && t.kind == kTextScript && stat(t.path.c_str(), &shown) == 0 &&
            shown.st_dev == wanted.st_dev && shown.st_ino == wanted.st_ino)
            return slot;
    }
    return -1;
}

u32 ShowLoadLog(const char *path) {
    i32 shown = -1;
    for (u16 slot = 0; slot < kMaxTextWindows && gLoadLogWindow; ++slot)
        if (textWind[slot].window == gLoadLogWindow && GetWTitle(gLoadLogWindow) == gLoadLogTitle)
            shown = slot;
    gLoadLogWindow = nullptr;
    gLoadLogTitle.clear();
    if (ReopenTextWindow(static_cast<u16>(shown < 0 ? kMaxTextWindows : shown), path) != 0)
        return 1;
    const u16 slot = static_cast<u16>(gMustRedrawWhichText);
    if (slot < kMaxTextWindows && textWind[slot].window) {
        gLoadLogWindow = textWind[slot].window;
        gLoadLogTitle = GetWTitle(gLoadLogWindow);
    }
    return 0;
}

u16 TextKindOfFirstLine(const char *line) {
    if (!line) return kTextPlain;
    if (line[0] &&
        (std::strncmp(line + 1, "lease ", 6) == 0 || std::strncmp(line + 1, "LEASE ", 6) == 0))
        return kTextScript;
    if (StartsWith(line, "#Loop")) return kTextLoopDB;
    if (StartsWith(line, "#LOOP")) return kTextLoopBuilt;
    if (StartsWith(line, "#SYMOP")) return kTextSymop;
    if (StartsWith(line, "#MATCHHET")) return kTextMatchHet;
    if (StartsWith(line, "#MATCH")) return kTextMatch;
    if (StartsWith(line, "#PROSITE")) return kTextProsite;
    if (StartsWith(line, "#DOMAIN")) return kTextDomain;
    if (StartsWith(line, "#SEARCH3D")) return kTextSearch3D;
    if (StartsWith(line, "#FRAGMENTS")) return kTextFragments;
    return kTextPlain;
}

bool ReadTextLine(u16 slot, u32 line, char *buf) {
    buf[0] = 0;
    if (slot >= kMaxTextWindows) return false;
    const TextFileRecord &t = textFile[slot];
    if (!t.file || !t.lineStart || line >= t.lineCount) return false;
    std::fseek(t.file, static_cast<long>(t.lineStart[line] & kLineOffsetMask), SEEK_SET);
    myfgets(t.file, buf);
    return true;
}

u32 FileLineNumber(u16 slot, u32 line) {
    if (slot >= kMaxTextWindows) return 0;
    const TextFileRecord &t = textFile[slot];
    if (!t.file || !t.lineStart || line >= t.lineCount) return 0;
    if (std::fseek(t.file, static_cast<long>(t.lineStart[line] & kLineOffsetMask), SEEK_SET) != 0)
        return 0;
    return static_cast<u32>(LinesBefore(t.file)) + 1;
}

u32 OpenTextFileWindowAt(const char *file, u16 newCount) {
    std::string path = file ? file : "";
    if (newCount > kMaxTextWindows) {
        ShowMessage("Sorry can't open antother text window. Close some text windows first.", 0);
        return 1;
    }
    u16 slot = 0;
    while (slot < kMaxTextWindows && textWind[slot].window)
        ++slot;
    if (slot >= kMaxTextWindows) {
        ShowMessage("Sorry can't open antother text window. Close some text windows first.", 0);
        return 1;
    }
    FreeSlot(slot);
    TextFileRecord &t = textFile[slot];
    // The note names the file and why (the system's reason unless `why` gives another).
    std::string why;
    const auto cannotOpen = [&]() {
        const std::string reason = why.empty() ? SystemReason(errno) : why;
        FreeSlot(slot);
        ShowMessage(CannotOpenNote(path, reason).c_str(), 0);
        return 1u;
    };
    // Only a regular file: a named pipe would block the program and a device never end.
    t.file = OpenRegularFile(path.c_str(), &why);
    if (!t.file) return cannotOpen();
    gTextFileSortedBy = 0;
    char first[kLineMax];
    myfgets(t.file, first);
    if (static_cast<u8>(first[0]) == 0x1F && static_cast<u8>(first[1]) == 0x8B) {
        std::fclose(t.file);
        t.file = nullptr;
        // The expanded copy (whose path the expansion leaves in gPathAndFilename) is shown.
        // It is bounded as a document's is; a copy past the limit, stopped by Esc or a quit
        // signal, or from a damaged file is not kept, and the message says which.
        const std::string kept = gPathAndFilename;
        DocumentFile doc;
        doc.problem = ExpandGzipFile(path.c_str(), ExpandedCopyName(slot).c_str(), 1,
                                     ExpandedDocumentLimit(), &doc.reason);
        if (doc.problem != DocumentProblem::kNone) {
            std::snprintf(gPathAndFilename, kPathMax, "%s", kept.c_str());
            if (doc.problem == DocumentProblem::kMissing ||
                doc.problem == DocumentProblem::kCannotOpen) {
                why = doc.reason;
                return cannotOpen();
            }
            FreeSlot(slot);
            ShowMessage(DocumentProblemText(doc, path.c_str()).c_str(), 0);
            return 1;
        }
        path = gPathAndFilename;
        t.file = OpenRegularFile(path.c_str(), &why);
        if (!t.file) return cannotOpen();
        myfgets(t.file, first);
    }
    t.path = path;
    t.kind = TextKindOfFirstLine(first);
    if (t.kind == kTextFragments) {
        // The fragment the lines are applied to: a list whose first line does not give one
        // within a layer's groups is refused (a click reads it again, ApplyFragmentLine).
        u32 from = 0, length = 0;
        if (!ReadFragmentHeader(first, &from, &length)) {
            FreeSlot(slot);
            ShowLineMessage(
                "Sorry, this fragment list cannot be used: its first line must give the "
                "first group (from 0) and the number of groups (from 1) of a "
                "fragment within 65535 groups",
                1, first, "list");
            return 1;
        }
        gFragFitFrom = from;
        gFragFitLength = length;
    }
    if (t.kind == kTextScript) ResetScriptInterpreter();
    u32 step = kLineGrowth;
    if (t.kind == kTextLoopBuilt || t.kind == kTextLoopDB) {
        if (nbLayer < 0) {
            FreeSlot(slot);
            ShowMessage("Sorry, you must open a pdb file before considering looking at loops", 0);
            return 1;
        }
        // Read only: the scores of an applied line are written back by writing the whole
        // list anew (modelling/loop_lists.h), never into this file in place.
        std::rewind(t.file);
        u32 loops = 0;
        if (ParseLoopFileHeader(t.file, 1, &loops) != 0) {
            FreeSlot(slot);
            return 1;
        }
        // The count the header gives only sizes the first line table: a hostile count (up
        // to 2^32 - 1) never reserves more than the table's usual step.
        step = loops ? std::min(loops, kLineGrowth) : kLineGrowth;
    } else {
        std::rewind(t.file);
    }
    SetCursorShape(kWatchCursor);
    const std::string symbol = t.kind == kTextSymop ? CrystSymbol() : std::string();
    Indexing ix;
    if (!IndexLines(t.file, t.kind, step, symbol, &ix)) {
        FreeSlot(slot);
        InitCursor();
        ShowMessage("Not Enough Memory to read file", 0);
        return 1;
    }
    // The file as its lines were read: a loop list is written back only while its path
    // still names it unchanged.
    t.identity = IdentityOfOpenFile(fileno(t.file));
    if (ix.sdFile) t.kind = kTextSDFile;
    if (ix.blast) t.kind = kTextBlast;
    if (t.kind == kTextBlast) KeepBlastPart(t.file, ix.starts);
    if (t.kind == kTextSDFile) KeepCompoundNames(t.file, ix.starts);
    t.lineCount = static_cast<u32>(ix.starts.size()) - 1;
    t.longestLine = ix.longest;
    t.lineStart = static_cast<u32 *>(std::malloc(ix.starts.size() * sizeof(u32)));
    if (!t.lineStart) {
        FreeSlot(slot);
        InitCursor();
        ShowMessage("Not Enough Memory to read file", 0);
        return 1;
    }
    std::memcpy(t.lineStart, ix.starts.data(), ix.starts.size() * sizeof(u32));
    const u32 width = WidthInCharacters(t);
    if (!CreateTextWindow(slot, width, path)) {
        FreeSlot(slot);
        InitCursor();
        why = "its window could not be made";
        return cannotOpen();
    }
    InitCursor();
    updateTextScrollbar(slot);
    gMustRedrawWhichText = slot;
    gMustRedrawWindow |= kRedrawTextWindow;
    switch (t.kind) {
    case kTextLoopBuilt:
        // The layer keeps its loop until the user applies a line: a line's torsions are set
        // from the loop as it stands (an ideal backbone put in here would leave the loop
        // open, its O atoms where they were, in a layer the user may save or measure).
    case kTextLoopDB:
        t.currentLine = 0;
        break;
    case kTextSymop:
        t.currentLine = t.lineCount + 1;
        if (ix.section >= 0) {
            t.firstLine = std::min(static_cast<u32>(ix.section), t.maxFirstLine);
            SetControlValue(textWind[slot].vScrollBar,
                            t.maxFirstLine ? static_cast<i32>(static_cast<u64>(t.firstLine) *
                                                              10000 / t.maxFirstLine)
                                           : 0);
            DisplayText(slot, 0);
        } else {
            ShowMessage(
                ("Can't locate your space group in the file. you'll have to locate it yourself. " +
                 symbol)
                    .c_str(),
                0);
        }
        break;
    case kTextMatch:
    case kTextMatchHet:
        t.currentLine = t.lineCount + 1;
        SortMatchLines(slot);
        DoTextWindClick(slot, 0, 10, 0);
        break;
    default:
        t.currentLine = t.lineCount + 1;
        break;
    }
    // The text is drawn at once, not only at the next idle pass: what runs next may hold
    // the program (a script run from the window ends with a note), and the window then
    // shows its text, not a blank.
    if (textWind[slot].window) DisplayText(slot, 0);
    return 0;
}

u32 OpenTextFileWindow(u16 newCount) {
    return OpenTextFileWindowAt(gPathAndFilename, newCount);
}

void InstallTextWindowServices() {
    UiServices s;
    s.openTextFile = &OpenTextFileWindow;
    s.openTextFileAt = &OpenTextFileWindowAt;
    InstallUiServices(s);
}

void CloseTextFile(u16 slot) {
    if (slot >= kMaxTextWindows || (!textWind[slot].window && !textFile[slot].file)) return;
    CloseTextFileAt(slot);
}

LoopListFile LoopListOf(u16 slot) {
    LoopListFile list;
    if (slot >= kMaxTextWindows) return list;
    list.path = textFile[slot].path;
    list.file = textFile[slot].file;
    list.identity = textFile[slot].identity;
    return list;
}

void FollowLoopList(u16 slot, const LoopListFile &list, u32 lineOffset) {
    if (slot >= kMaxTextWindows) return;
    TextFileRecord &t = textFile[slot];
    t.file = list.file;
    t.identity = list.identity;
    if (list.moved == 0 || !t.lineStart) return;
    // The table holds the offset of every line and, last, the end of the text; a sorted list
    // holds them in its order, so each is compared with the edited line's offset.
    for (u32 k = 0; k <= t.lineCount; ++k) {
        const u32 offset = t.lineStart[k] & kLineOffsetMask;
        if (offset <= lineOffset) continue;
        const i64 moved = static_cast<i64>(offset) + list.moved;
        t.lineStart[k] =
            (static_cast<u32>(std::clamp<i64>(moved, 0, kLineOffsetMask)) & kLineOffsetMask) |
            (t.lineStart[k] & kLineSelectedBit);
    }
}

void CloseLoopTextWindows() {
    for (u16 slot = 0; slot < kMaxTextWindows; ++slot)
        if (textWind[slot].window &&
            (textFile[slot].kind == kTextLoopBuilt || textFile[slot].kind == kTextLoopDB))
            CloseTextFile(slot);
}

void OpenCurLayerAsTextFile() {
    if (!LayerHasGroups(currentControlLayer) || !PDB[currentControlLayer].path[0]) return;
    std::snprintf(gPathAndFilename, kPathMax, "%s", PDB[currentControlLayer].path);
    OpenNewTextWindow();
}

void updateTextScrollbar(u16 slot) {
    if (slot >= kMaxTextWindows || !textWind[slot].window) return;
    TextFileRecord &t = textFile[slot];
    WindowRecord &w = textWind[slot];
    t.firstLine = 0;
    t.firstColumn = 0;
    if (w.vScrollBar) {
        SetControlValue(w.vScrollBar, 0);
        SetControlMinimum(w.vScrollBar, 0);
        if (w.visibleLines < t.lineCount) {
            t.maxFirstLine = t.lineCount - w.visibleLines;
            SetControlMaximum(w.vScrollBar, 10000);
        } else {
            t.maxFirstLine = 0;
            SetControlMaximum(w.vScrollBar, 0);
        }
    }
    if (w.hScrollBar) {
        SetControlValue(w.hScrollBar, 0);
        SetControlMinimum(w.hScrollBar, 0);
        i32 most = 0;
        if (w.visibleColumns < t.longestLine)
            most = static_cast<i16>(static_cast<u16>(t.longestLine - w.visibleColumns));
        SetControlMaximum(w.hScrollBar, std::max(most, 0));
    }
}

u32 CheckORIGX() {
    if (!LayerHasGroups(currentControlLayer)) return 0;
    LayerRecord &L = PDB[currentControlLayer];
    if (IsIdentityMatrix53(L.origx)) return 0;
    if (!AskUserYesNo(
            "Warning: ORIGX is not the identity matrix. The coordinates from the PDB file will "
            "need to be "
            "transformed to fit the deposited coordinates prior to proceeding. Continue?"))
        return 1;
    MatrixTransformLayer(currentControlLayer, &L.moveMatrix, 2);
    L.flags &= ~static_cast<u32>(kLayerMoved);
    LoadIndentityMatrix53(L.moveMatrix);
    MatrixTransformLayer(currentControlLayer, &L.origx, 0);
    LoadIndentityMatrix53(L.origx);
    gMustRedrawWindow |= kRedrawGraphic;
    return 0;
}

} // namespace ormex
