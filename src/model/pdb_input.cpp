// The structure loading driver: one model of a PDB file (or one layer of a file this
// program wrote) per call of pdb_Input, with its record loop processFile.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/frame_windows.h"
#include "core/progress.h"
#include "core/reset.h"
#include "core/text_numbers.h"
#include "core/ui_services.h"
#include "model/bbox.h"
#include "model/disulfide.h"
#include "model/layers.h"
#include "model/pdb_finish.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/sequence_in.h"
#include "model/tags.h"
#include "model/taxonomy.h"
#include "model/view.h"
#include "platform/platform.h"
#include "settings/settings.h"

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1; an older kernel refuses it
#endif

namespace ormex {

i16 gNbNMRLoaded = 0;
u8 gLoadRawSeqFlag = 0;
i32 gHeaderFileCounter = 1;

namespace {

// Room in the heap for the groups of a layer about to be read, on huge pages where the
// kernel gives them. Each group's block and atom array is a malloc block of its own (the
// teardown and the editing code free and grow them one by one), made one after the other
// from the top of the heap, whose fresh pages the kernel hands out one 4 KiB page at a time
// on first touch: on a virtual machine that was half of the page faults of a run that opens
// and saves one entry, each dear. So, before the first atom, the heap is grown by blocks
// below the C library's smallest size for blocks of their own (128 KiB: these come from the
// heap) until it holds whole 2 MiB spans for what the layer's groups will take (twice the
// bytes left to read, at most 128 MiB); a small block after them keeps the top of the heap
// from taking them back. The spans are offered for huge pages and collapsed into them (a
// hint: without huge pages, or on a kernel without the call, nothing changes), the
// blocks before them or elsewhere are held while the layer is read, and the others are
// given back: the groups are then made in the spans. Every block stays a malloc block; at the
// end the held ones and the small one are given back, and what the layer did not use
// returns to the top of the heap.
class GroupHeapRoom {
  public:
    explicit GroupHeapRoom(u64 bytesToRead) {
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        constexpr std::size_t kPiece = std::size_t{120} << 10;
        constexpr u64 kMost = u64{128} << 20;
        // A layer's groups take about twice the text they are read from (1.9 times for an
        // entry without hydrogens, less with them, more for waters).
        const u64 want = std::min(bytesToRead * 2, kMost);
        if (want < kHuge) return;
        // Pieces until the last run of them made one after the other (from the top of the
        // heap; the first ones may fill holes lower down) holds whole spans for `want`.
        std::vector<char *> pieces;
        std::size_t run = 0;
        std::uintptr_t start = 0, end = 0;
        // (A run of want plus the part before the first span is enough; pieces that fill
        // holes count too, and with no run at all, as under another allocator, the room is
        // given up.)
        const std::size_t most = static_cast<std::size_t>((want + 2 * kHuge) / kPiece) + 2;
        // The list's room is made first: grown as it fills, each larger array of it would be
        // made from the top of the heap between two pieces and break their run (at 128,
        // 256, 512 and 1024 pieces: for 40 MB of text, spans of 46 MiB in place of 80 MiB, and
        // 120 MiB of pieces before them held while the layer was read).
        pieces.reserve(2 * most);
        // Addresses compared as integers: two malloc blocks are not one array, so their
        // pointers may be neither subtracted nor ordered.
        const auto at = [&](std::size_t k) { return reinterpret_cast<std::uintptr_t>(pieces[k]); };
        while (pieces.size() < 2 * most && pieces.size() - run < most) {
            auto *piece = static_cast<char *>(std::malloc(kPiece));
            if (!piece) break;
            pieces.push_back(piece);
            const std::size_t last = pieces.size() - 1;
            if (last == 0 || at(last) < at(last - 1) || at(last) - at(last - 1) > kPiece + 64)
                run = last;
            start = (at(run) + kHuge - 1) / kHuge * kHuge;
            end = (at(last) + kPiece) / kHuge * kHuge;
            if (end > start && end - start >= want) break;
        }
        fence_ = std::malloc(4096);
        if (end > start) {
            void *span = reinterpret_cast<void *>(start);
            if (madvise(span, end - start, MADV_HUGEPAGE) == 0)
                madvise(span, end - start, MADV_COLLAPSE);
        } else {
            start = 0;
        }
        // The pieces not in the spans (before them, or filling holes) are held while the
        // layer is read, so that its groups are made in the spans.
        for (char *piece : pieces) {
            if (start != 0 && reinterpret_cast<std::uintptr_t>(piece) < start)
                held_.push_back(piece);
            else
                std::free(piece);
        }
    }
    ~GroupHeapRoom() {
        for (char *piece : held_)
            std::free(piece);
        std::free(fence_);
    }
    GroupHeapRoom(const GroupHeapRoom &) = delete;
    GroupHeapRoom &operator=(const GroupHeapRoom &) = delete;

  private:
    std::vector<char *> held_;
    void *fence_ = nullptr;
};

// Group flags of new amino acids; kept from one load to the next when the display style
// is not one of the four known ones.
u32 gLoadDisplayFlags = 0x1;

// The header-file counter runs on for the whole program: it names files already written.
void ResetLoaderGlobals() {
    gNbNMRLoaded = 0;
    gLoadRawSeqFlag = 0;
    gLoadDisplayFlags = 0x1;
    gPdbReader = PdbReaderState{};
}
GlobalResetRegistrar gResetLoader(&ResetLoaderGlobals, 50);
} // namespace

namespace {

bool Starts(const char *line, const char *word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

bool IsHeaderRecord(const char *line) {
    static const char *const kWords[] = {"REMARK", "HEADER", "TITLE",  "SOURCE", "DBREF", "COMPND",
                                         "AUTHOR", "KEYWDS", "REVDAT", "JRNL",   "EXPDTA"};
    for (const char *w : kWords)
        if (Starts(line, w)) return true;
    return false;
}

bool IsNucleotideName(const char *n) {
    static const char *const kNames[] = {" DT", " DC", " DG", " DA", "  T",
                                         "  C", "  G", "  A", "  U"};
    for (const char *k : kNames)
        if (std::strncmp(n, k, 3) == 0) return true;
    return false;
}

bool IsWaterName(const char *n) {
    return std::strncmp(n, "SOL", 3) == 0 || std::strncmp(n, "HOH", 3) == 0 ||
           std::strncmp(n, "WAT", 3) == 0;
}

// "SOURCE" organism: the text after the first colon up to the first ';', trimmed.
void ReadSourceRecord(LayerRecord &L, const char *line) {
    char word[64] = {};
    if (std::strlen(line) <= 11) return;
    std::sscanf(line + 11, "%63s", word);
    const bool scientific = std::strcmp(word, "ORGANISM_SCIENTIFIC:") == 0;
    const bool common = std::strcmp(word, "ORGANISM_COMMON:") == 0;
    if (!scientific && !(common && L.taxon == 0)) return;
    const char *colon = std::strchr(line, ':');
    if (!colon) return;
    std::string text(colon + 1);
    std::size_t semi = text.find(';');
    if (semi != std::string::npos) text.resize(semi);
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return;
    text = text.substr(b);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    L.taxon = AssignTaxon(text.c_str());
}

// One number field of a record, by its columns (counted from 1, both included).
struct NumberColumns {
    std::size_t first, last;
};
// The cell of a CRYST1 record (a, b, c, alpha, beta, gamma) and the four numbers of an ORIGX
// row, in the columns of the PDB format.
constexpr NumberColumns kCryst1Columns[6] = {{7, 15},  {16, 24}, {25, 33},
                                             {34, 40}, {41, 47}, {48, 54}};
constexpr NumberColumns kOrigxColumns[4] = {{11, 20}, {21, 30}, {31, 40}, {46, 55}};

// The n numbers of a record, each read from its own columns, so that a value filling its
// field (a cell edge of 10000 A, a rotation element of 100) does not run into the next one.
// A line that does not hold a number in each field (a cell written in free format, as a
// "#fract" line gives it) is read in free format from column `from`: the numbers that can be
// read fill out in order.
template <std::size_t n>
void ReadRecordNumbers(const char *line, const NumberColumns (&fields)[n], std::size_t from,
                       f64 *out) {
    const std::size_t len = std::strlen(line);
    f64 v[n];
    bool columns = true;
    for (std::size_t k = 0; k < n && columns; ++k)
        columns = FieldReal(line, len, fields[k].first - 1, fields[k].last - fields[k].first + 1,
                            &v[k]) &&
                  std::isfinite(v[k]);
    if (columns) {
        std::copy(v, v + n, out);
        return;
    }
    if (len < from) return;
    const char *p = line + from - 1;
    for (std::size_t k = 0; k < n; ++k) {
        int used = 0;
        if (std::sscanf(p, "%lf%n", &out[k], &used) != 1) return;
        p += used;
    }
}

void ReadThree(const char *line, int column, f64 &a, f64 &b, f64 &c) {
    a = b = c = 0.0;
    if (std::strlen(line) >= static_cast<std::size_t>(column))
        std::sscanf(line + column - 1, "%lf %lf %lf", &a, &b, &c);
}

// "ORMEXV" view blocks; returns with the first line after the run in linbuf (or at the
// end of the file).
void ReadViewRecords(i16 layer) {
    PdbReaderState &R = gPdbReader;
    LayerRecord &L = PDB[layer];
    bool first = true;
    while (Starts(R.linbuf, "ORMEXV")) {
        ViewRecord v{};
        const char *start = std::strlen(R.linbuf) > 7 ? R.linbuf + 7 : "";
        std::size_t n = std::strcspn(start, ";");
        if (n > 67) n = 67;
        std::memcpy(v.name, start, n);
        v.name[n] = 0;
        if (!ReadLoadLine()) break;
        ReadThree(R.linbuf, 8, v.viewScale, v.cameraDistance, v.viewAngle);
        bool complete = true;
        for (int row = 0; row < 5; ++row) {
            if (!ReadLoadLine()) {
                complete = false;
                break;
            }
            ReadThree(R.linbuf, 7, v.matrix[row][0], v.matrix[row][1], v.matrix[row][2]);
        }
        R.foundNewMatrices = true;
        if (!complete) break;
        if (first) {
            if (layer == 0) {
                gViewMatrix = v.matrix;
                gViewScale = v.viewScale;
                CameraPosZ = v.cameraDistance;
                gViewAngle = v.viewAngle;
                // A view saved where none was shown (no camera distance yet, as a run
                // without a window saves) is fitted when shown; any other is kept.
                gViewFromFile = v.cameraDistance > 0;
            }
            first = false;
        } else if (L.nbViews < 65535) {
            // The count is checked first: a block grown by realloc must be kept.
            auto *views = static_cast<ViewRecord *>(
                std::realloc(L.views, (L.nbViews + 1u) * sizeof(ViewRecord)));
            if (!views) {
                if (L.nbViews == 0) ShowMessage("sorry, can't add another view...", 0);
            } else {
                L.views = views;
                L.views[L.nbViews++] = v;
            }
        }
        if (!ReadLoadLine()) break;
    }
}

// Counts the "ENDMDL" records from the current position to the end, then returns there.
u32 CountRemainingModels() {
    PdbReaderState &R = gPdbReader;
    long here = std::ftell(R.file);
    u32 n = 0;
    char buf[1024];
    while (myfgets(R.file, buf) == 0)
        if (Starts(buf, "ENDMDL")) ++n;
    std::clearerr(R.file);
    std::fseek(R.file, here, SEEK_SET);
    return n;
}

// One "ATOM" or "HETATM" residue starting at linbuf. Returns 0 and leaves the next line
// in linbuf (or the end of the file), or -1 out of memory.
i32 ReadResidueRecord() {
    PdbReaderState &R = gPdbReader;
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    if (!ParseCurrentAtomLine()) {
        ReadLoadLine();
        return 0;
    }
    const bool isAtom = Starts(R.linbuf, "ATOM");
    const AtomLine &a = R.atom;
    const bool water = IsWaterName(a.resName);
    if (isAtom && FindTemplateByName(a.resName) >= 0) {
        if (GatherResidue() > 0 && Read_aa(L.nbGroups) == -1) return -1;
        return 0;
    }
    if (isAtom && IsNucleotideName(a.resName)) {
        if (GatherResidue() > 0) {
            i16 rc = Read_aa(L.nbGroups);
            if (rc == 99) {
                i32 n = ReadNucleotide(L.nbGroups);
                if (n == 99) {
                    std::string text = std::string("Unknown group: ") + R.curName;
                    ShowMessageCode(text.c_str(), static_cast<i32>(R.curSerial), 0);
                } else if (n == -1) {
                    return -1;
                }
            } else if (rc == -1) {
                return -1;
            }
        }
        return 0;
    }
    if (isAtom && !water && (L.flags & kLayerNothin)) {
        ShowMessageCode("Unknown Amino-acid replaced by GLY at pos.", L.nbGroups, 0);
        int kept = GatherResidue();
        if (kept < 3) {
            // A template-library entry that needs cleaning up: the residue is left out.
            if (kept > 0)
                LoadLog("***  TPLDB file %s needs some clean up: residue %s %s of chain '%c' "
                        "skipped ***\n",
                        L.name, R.curName, R.curNum, R.curChain);
            return 0;
        }
        std::memcpy(R.curName, "GLY", 4);
        if (Read_aa(L.nbGroups) == -1) return -1;
        return 0;
    }
    if (isAtom && !water) ++R.treatedAsHetero;
    i32 rc = ReadHeteroGroup(water);
    if (rc == 1) ReadLoadLine();
    return rc < 0 ? -1 : 0;
}

} // namespace

i32 processFile(u8 interactive) {
    PdbReaderState &R = gPdbReader;
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    R.acceptedAlt = ' ';
    do {
        if (!ReadLoadLine()) return 1;
    } while (Starts(R.linbuf, "//"));
    // A scripted load shows no window; a quit signal stops either at once.
    LongJob job(5, interactive != 0);
    f64 read = 0; // bytes read, taken every 1,024 lines for the bar
    // Made at the first atom of the first layer read from a file, unless a model record came
    // first (the layers that follow, and the models of a file of several, are not sized from
    // what is left to read).
    std::optional<GroupHeapRoom> room;
    bool modelRecord = false;
    for (u32 lines = 0;; ++lines) {
        if ((lines & 1023) == 0) {
            const long pos = std::ftell(R.file);
            read = pos < 0 ? 0 : static_cast<f64>(pos);
        }
        if (job.Cancelled(R.fileSize, read)) return 2;
        // Group indices are 16-bit numbers; room is kept for a C-terminal pseudo-group.
        if (L.nbGroups >= 65533) {
            R.groupLimitReached = true;
            return 1;
        }
        const char *line = R.linbuf;
        if (R.headerFile && IsHeaderRecord(line)) {
            std::fputs(line, R.headerFile);
            std::fputc('\n', R.headerFile);
        }
        if (Starts(line, "SOURCE")) ReadSourceRecord(L, line);
        if (Starts(line, "MODEL")) modelRecord = true;
        if (Starts(line, "ATOM") || Starts(line, "HETATM")) {
            if (!room && !modelRecord && R.fromFileStart && L.nbGroups == 0) {
                const long pos = std::ftell(R.file);
                room.emplace(pos >= 0 && static_cast<u64>(pos) < R.fileSize
                                 ? R.fileSize - static_cast<u64>(pos)
                                 : 0);
            }
            if (ReadResidueRecord() == -1) return -1;
            if (R.atEnd) return 1;
            continue;
        }
        if (Starts(line, "CONECT")) {
            if (ReadConect() == -1) return -1;
        } else if (Starts(line, "ORMEXT")) {
            Matrix53 m{};
            ReadThree(line, 7, m[0][0], m[0][1], m[0][2]);
            for (int row = 1; row < 5; ++row) {
                if (!ReadLoadLine()) break;
                ReadThree(R.linbuf, 7, m[row][0], m[row][1], m[row][2]);
            }
            L.moveMatrix = m;
            if (!IsIdentityMatrix53(m)) L.flags |= kLayerMoved;
        } else if (Starts(line, "ORMEXV")) {
            ReadViewRecords(layer);
            if (R.atEnd) return 1;
            continue;
        } else if (Starts(line, "ORMEXf") || IsTagRecordAfterFlags(line)) {
            // A layer saved with none of its groups has no "ORMEXf": its first later tag
            // record hands over the same way.
            loadAttributesFlags();
            return 1;
        } else if (Starts(line, "ENDMDL")) {
            ++gNbNMRLoaded;
            bool another = false;
            if (gNbNMRLoaded == 1) {
                long here = std::ftell(R.file);
                gNbNMR2Load = static_cast<i16>(std::min<u32>(32767, 1 + CountRemainingModels()));
                if (DoNMR2LoadDlog() == 0 && gNbNMR2Load != 0) another = gNbNMR2Load > gNbNMRLoaded;
                std::fseek(R.file, here, SEEK_SET);
            } else {
                another = gNbNMRLoaded < gNbNMR2Load;
                if (layer > 0) L.taxon = PDB[layer - 1].taxon;
            }
            if (another) {
                long pos = std::ftell(R.file);
                R.posWhenCloseFile = pos < 0 ? 0 : static_cast<u32>(pos);
                R.linesAtClose = R.lineNumber;
                R.moreModels = ReadLoadLine() && !Starts(R.linbuf, "END");
            }
            return 1;
        } else if (Starts(line, "TPLDB")) {
            char name[6];
            std::size_t len = std::strlen(line);
            for (int i = 0; i < 5; ++i)
                name[i] = (10u + i < len) ? line[10 + i] : ' ';
            name[5] = 0;
            std::snprintf(L.name, sizeof L.name, "%s", name);
            if (WindowRef graphic = FrameWindowRef(FrameWindow::Graphic))
                SetWTitle(graphic, L.name);
        } else if (Starts(line, "NOTHIN")) {
            L.flags |= kLayerNothin;
        } else if (Starts(line, "CENMAT")) {
            if (L.flags & kLayerNothin) {
                R.hasCENMAT = true;
                ReadThree(line, 8, R.cenmat[0], R.cenmat[1], R.cenmat[2]);
            }
        } else if (Starts(line, "#PATHWAY")) {
            gCheckAndReconnects = 0;
        } else if (Starts(line, "#fract")) {
            return ReadFractGroup() == -1 ? -1 : 1;
        } else if (Starts(line, "CRYST1")) {
            std::snprintf(L.cryst1, sizeof L.cryst1, "%.73s", line);
            ReadRecordNumbers(line, kCryst1Columns, 8, L.cell);
        } else if (Starts(line, "ORIGX1")) {
            LoadIndentityMatrix53(L.origx);
            for (int n = 0; n < 3; ++n) {
                if (n > 0 && !ReadLoadLine()) break;
                f64 v[4] = {0, 0, 0, 0};
                ReadRecordNumbers(R.linbuf, kOrigxColumns, 12, v);
                for (int k = 0; k < 3; ++k)
                    L.origx[k][n] = v[k];
                L.origx[4][n] = v[3];
            }
        } else if (Starts(line, "TER")) {
            R.terBefore.emplace_back(static_cast<i16>(layer), L.nbGroups);
        } else if (Starts(line, "REMARK    File generated by Ormex")) {
            R.writtenByOrmex = true;
        } else if (Starts(line, "AUTHOR")) {
            if (Starts(line, "AUTHOR    File generated by Ormex")) R.isORMEXfile = true;
        } else if (Starts(line, "END")) {
            return 1;
        }
        if (!ReadLoadLine()) return 1;
    }
}

namespace {

// Whether the rest of a FASTA file holds nucleotide letters only.
bool LooksLikeDNA(FILE *f) {
    int c;
    bool inHeader = true;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        if (inHeader) {
            if (c == '\n' || c == '\r') inHeader = false;
            continue;
        }
        if (c == '>') {
            inHeader = true;
            continue;
        }
        c = std::toupper(c);
        if (!std::strchr("TAGCN- \r\n", c)) return false;
        any = true;
    }
    return any;
}

void NoteHeteroResults(const LayerRecord &L) {
    const PdbReaderState &R = gPdbReader;
    if (!R.secondModel) {
        if (R.treatedAsHetero && gShowTreatedAsHETATMAlert) {
            std::string t = std::string(L.name) + " : ATOMS of unknown groups have been treated as "
                                                  "HETATM. Number of groups treated as HETATM: ";
            ShowMessageCode(t.c_str(), static_cast<i32>(R.treatedAsHetero), 0);
        }
        if (R.bondedByDistance && gShowConnectAlert) {
            char thr[32];
            DBL2Str(gConncetionThreahold, thr, 3);
            std::string t = std::string(L.name) +
                            " : at least one HETATM group lacked proper CONNECT informations. "
                            "Connection will be "
                            "generated between atoms that are closer than " +
                            thr +
                            "A, which can generate false bonds. Nb of HETATM groups in this case: ";
            ShowMessageCode(t.c_str(), static_cast<i32>(R.bondedByDistance), 0);
        }
    }
    if (R.hydrogenOverflow) {
        // Say what was left out: the table could not grow (memory ran short).
        std::string t = std::string(L.name) +
                        " : not enough memory to load all Hydrogens; hydrogens of the file "
                        "not loaded: " +
                        std::to_string(R.hydrogensDropped);
        ShowMessage(t.c_str(), 0);
    }
    if (!R.secondModel && R.Failed2Connect && gShowFail2ConnectAlert) {
        std::string t = std::string(L.name) + " : some HETATM CONNECT requests were ignored "
                                              "(probably linked to a solvent molecule). Number "
                                              "of connection(s) ignored: ";
        ShowMessageCode(t.c_str(), static_cast<i32>(R.Failed2Connect), 0);
    }
    if (R.groupLimitReached) {
        std::string t = std::string(L.name) +
                        " : too many groups in one layer (65533 at most): the rest of the file "
                        "was not loaded";
        ShowMessage(t.c_str(), 0);
    }
}

} // namespace

i32 pdb_Input(u16 layer, FILE *log, const char *path, u32 fileSize, u32 *fileOffset, u8 interactive,
              u8 canLoadMatrix) {
    PdbReaderState &R = gPdbReader;
    // Where the model or layer before this one of the same file stopped, and the lines read
    // up to there: the log's line numbers are the file's.
    const u32 resumeAt = R.posWhenCloseFile;
    const long linesBefore = R.linesAtClose;
    const u32 sequenceLayersBefore = R.sequenceLayersRead;
    R = PdbReaderState{};
    ClearSkippedGroups();
    R.layer = static_cast<i16>(layer);
    R.log = log;
    R.fileSize = fileSize;
    R.batch = !interactive;
    R.canLoadMatrix = canLoadMatrix != 0;
    R.secondModel = gNbNMRLoaded > 0;
    gLoadDisplayFlags = NewGroupDisplayFlags(gLoadDisplayFlags);
    R.displayFlags = gLoadDisplayFlags;
    LayerRecord &L = PDB[layer];
    // Whatever way the layer ends, the log gets the counts of the lines it left out.
    struct LogCounts {
        ~LogCounts() { FinishLoadLog(); }
    } logCounts;

    std::string why;
    FILE *f = OpenRegularFile(path, &why);
    if (!f) {
        std::string t = std::string("Cannot open file: ") + (path ? path : "") + " (" + why + ")";
        ShowMessage(t.c_str(), 0);
        if (fileOffset) *fileOffset = 0;
        return 1;
    }
    R.file = f;
    R.logWritten = false;
    bool sequences = false;
    int firstChar = std::fgetc(f);
    // A FASTA file, or a flat-file entry (protein sequence after its "SQ   SEQUENCE" line).
    const bool flatEntry = firstChar != '>' && gLoadRawSeqFlag != 2 && IsFlatSequenceEntry(f);
    // One raw-sequence layer at a time: one loaded before becomes an ordinary layer.
    const auto earlierRawToStruct = [layer] {
        for (i16 l = 0; l < static_cast<i16>(layer); ++l)
            if (PDB[l].flags & kLayerRawSequence) {
                DoMoveRawToStruct();
                break;
            }
    };
    const u32 startOffset = fileOffset ? *fileOffset : 0;
    R.fromFileStart = startOffset == 0;
    // The layers of this file's sequences read before this one (none at the file's start).
    R.sequenceLayersRead = R.fromFileStart ? 0 : sequenceLayersBefore;
    if (gLoadRawSeqFlag != 2 && (firstChar == '>' || flatEntry)) {
        sequences = true;
        earlierRawToStruct();
        gLoadRawSeqFlag = 1;
        // One answer for the whole file: asked when its first sequence is read, it holds for
        // every later one (gLoadRawSeqFlag keeps it from one sequence to the next), so a file
        // is read as protein or as nucleotides, never as both.
        if (R.fromFileStart && !flatEntry && LooksLikeDNA(f) &&
            AskUserYesNo("Sequence(s) seem to be DNA (contain only ATCGN). Treat as DNA?"))
            gLoadRawSeqFlag = 2;
    } else if (gLoadRawSeqFlag == 2 && firstChar == '>') {
        sequences = true;
    }
    std::clearerr(f);
    std::fseek(f, static_cast<long>(startOffset), SEEK_SET);
    // Line numbers of log lines are the file's: a later model goes on from where the one
    // before it stopped.
    R.lineNumber = !R.fromFileStart && startOffset == resumeAt ? linesBefore : 0;
    // A sequence after one of the same file already loaded as a layer: the first layer of a
    // file stays shown, also when the sequences before it were empty and left out.
    const bool continuesSequences = sequences && R.sequenceLayersRead > 0;
    if (fileOffset) *fileOffset = 0;

    if (AllocateMemoryForNewLayer(static_cast<i16>(layer))) {
        std::fclose(f);
        return 1;
    }
    L.hydrogens =
        static_cast<HydrogenRecord *>(std::calloc(kHydrogenTableStep, sizeof(HydrogenRecord)));
    if (!L.hydrogens) {
        ShowMessage("Cannot Allocate Hydrogen table", 0);
        std::fclose(f);
        return 1;
    }
    L.hydrogenCapacity = kHydrogenTableStep;
    L.nbHydrogens = 0;
    SetCursorShape(kWatchCursor);
    L.flags |= kLayerNewFlags;

    i32 rc;
    if (!sequences) {
        char headerPath[kPathMax];
        char headerName[32];
        std::snprintf(headerName, sizeof headerName, "header%d.txt", gHeaderFileCounter);
        SetFilePathInLocal(headerPath, gTempParID, headerName);
        R.headerFile = headerPath[0] ? std::fopen(headerPath, "w") : nullptr;
        if (R.headerFile) L.headerNumber = gHeaderFileCounter++;
        rc = processFile(interactive);
        if (R.headerFile) std::fclose(R.headerFile);
        R.headerFile = nullptr;
    } else {
        // Every sequence read, the first of a file or a later one, protein or nucleotide,
        // moves the raw sequence before it out of the raw-sequence place: the layers of a
        // file of several sequences are all ordinary layers, whatever they were read as.
        earlierRawToStruct();
        R.sequences = true;
        R.ReconstructedAA = true;
        u32 next = 0;
        rc = (gLoadRawSeqFlag == 2) ? processNTSeq(&next) : processSeq(&next);
        if (next) {
            R.moreModels = true;
            R.posWhenCloseFile = next;
        }
    }
    std::fclose(f);
    R.file = nullptr;

    if (rc == -1) {
        SetCursorShape(kArrowCursor);
        std::string t = std::string("Sorry, I cannot load ") + L.name + ": out of memory";
        ShowMessage(t.c_str(), 0);
        R.WhoIsHETATM.clear();
        return 1;
    }
    if (L.nbHydrogens == 0) {
        std::free(L.hydrogens);
        L.hydrogens = nullptr;
        L.hydrogenCapacity = 0;
    } else if (rc != 2) {
        AttachHydrogens(static_cast<i16>(layer));
    }
    SetCursorShape(kArrowCursor);
    if (rc == 2) {
        R.WhoIsHETATM.clear();
        return 1;
    }
    if (L.nbGroups == 0) {
        R.WhoIsHETATM.clear();
        // An empty layer of a file of the program's own (saved with none of its groups)
        // followed by another layer: passed over, the caller goes on with the next one.
        if (R.moreModels && R.isORMEXfile) {
            if (fileOffset) *fileOffset = R.posWhenCloseFile;
            return 1;
        }
        const char *why =
            !sequences ? " (either it is not a valid PDB file, or it contains only a Carbon "
                         "Alpha trace)."
            : gLoadRawSeqFlag == 2
                ? ": the nucleotide sequence has no codon to translate (at least three bases "
                  "other than gaps are needed before a stop codon)."
                : ": the sequence has no residue (gaps are not residues).";
        // An empty sequence of a file of several: left out with a note that names it, and the
        // file's other sequences load (the next one is read from where this one ended). Only
        // a file of which no sequence gives a layer is ignored.
        if (sequences && (R.moreModels || R.sequenceLayersRead > 0)) {
            const std::string note = std::string(L.name) + why + " The sequence was left out.";
            ShowMessage(note.c_str(), 0);
            R.leftOut = true;
            if (R.moreModels && fileOffset) *fileOffset = R.posWhenCloseFile;
            return 1;
        }
        const std::string q = std::string(L.name) + ": File Ignored" + why +
                              " Would you like to Open the file as text ?";
        if (AskUserYesNo(q.c_str())) {
            OpenNewTextWindowAt(path);
        }
        return 1;
    }

    CheckConectBonds();
    BondHeteroByDistance();
    NoteHeteroResults(L);
    if (R.ReconstructedAA) RebuildSideChains(static_cast<i16>(layer));
    LinkBackbone(static_cast<i16>(layer));
    ConnectTreatedAsHETATM(static_cast<i16>(layer));
    CompleteSelenomethionines(static_cast<i16>(layer));
    bool rotated = false;
    if (!R.foundNewMatrices) rotated = ApplyStoredRotation(static_cast<i16>(layer));
    if (rotated)
        RecomputeBBox(static_cast<i16>(layer)); // the load box no longer fits the moved atoms
    else
        CreateBoundingBox(static_cast<i16>(layer), R.boxMin[0], R.boxMin[1], R.boxMin[2],
                          R.boxMax[0], R.boxMax[1], R.boxMax[2]);
    CurViewDir = 0;
    RebuildViewMenu(currentControlLayer);
    if (continuesSequences) L.flags &= ~static_cast<u32>(kLayerVisible | kLayerRawSequence);
    L.drawOrder = NewLayerDrawRank(static_cast<i16>(layer));
    CurTool = 3;
    if (R.moreModels && fileOffset) *fileOffset = R.posWhenCloseFile;
    R.WhoIsHETATM.clear();
    R.WhoIsHETATM.shrink_to_fit();
    L.flags |= kLayerPdbLoadedFlags;
    UpdateSSbonds(static_cast<i16>(layer));
    if (sequences) ++R.sequenceLayersRead;
    return 0;
}

std::string LayerNameFromPath(const char *path) {
    std::string name = path ? path : "";
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (const char *gz : {".gz", ".GZ"})
        if (name.size() > 3 && name.compare(name.size() - 3, 3, gz) == 0)
            name.resize(name.size() - 3);
    if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
    if (name.size() > 31) name.resize(31);
    return name;
}

PdbModelsRead ReadPdbModels(const char *readPath, const char *path, const std::string &name,
                            FILE *log, u8 interactive, const std::function<void(i16)> &before,
                            const std::function<bool(i16, u32)> &after) {
    PdbModelsRead read;
    std::error_code ec;
    const auto size = std::filesystem::file_size(readPath, ec);
    const u32 bytes = ec ? 0u : static_cast<u32>(std::min<std::uintmax_t>(size, 0xFFFFFFFFu));
    u32 offset = 0;
    do {
        if (QuitSignalPending()) {
            // The program was asked to quit: no more models. The file is not read to its end
            // (or not at all, when the signal came after its load began): work the signal
            // stopped.
            NoteStoppedByQuitSignal();
            break;
        }
        if (nbLayer >= kMaxLayers - 1) {
            read.tableFull = true;
            break;
        }
        ++nbLayer;
        const i16 layer = nbLayer;
        ResetLayerInfos(layer);
        std::snprintf(PDB[layer].name, sizeof PDB[layer].name, "%s", name.c_str());
        std::snprintf(PDB[layer].path, sizeof PDB[layer].path, "%s", path);
        if (before) before(layer);
        if (pdb_Input(static_cast<u16>(layer), log, readPath, bytes, &offset, interactive, 1) !=
            0) {
            DestroyLayer(layer);
            ResetLayerInfos(layer);
            --nbLayer;
            if (offset != 0) continue; // an empty layer passed over: the next one follows
            // The last sequence of a file, empty and left out: the layers before it stand.
            if (!gPdbReader.leftOut) read.failed = true;
            break;
        }
        ++read.loaded;
        if (after && !after(layer, offset)) break;
    } while (offset != 0);
    return read;
}

i32 LoadPdbLayers(const char *path, FILE *log, u8 interactive) {
    if (!path) return 0;
    // The layers keep the absolute path whole or not at all.
    const std::string absolute = AbsolutePath(path);
    if (!PathFitsOrSay(absolute)) return 0;
    // A gzip file is expanded into a new file of the run's temporary folder (never a
    // half-written one, never past the size limit).
    static u32 counter = 0;
    char expandName[64];
    std::snprintf(expandName, sizeof expandName, "load%u_%u.pdb", static_cast<unsigned>(getpid()),
                  ++counter);
    const DocumentFile doc = PrepareDocument(path, expandName);
    if (doc.problem != DocumentProblem::kNone) {
        ShowMessage(DocumentProblemText(doc, path).c_str(), 0);
        return 0;
    }
    gNbNMRLoaded = 0;
    const PdbModelsRead read =
        ReadPdbModels(doc.readPath.c_str(), absolute.c_str(), LayerNameFromPath(path), log,
                      interactive, nullptr, nullptr);
    if (read.tableFull) ShowMessage("Cannot load another layer: 128 layers are loaded already.", 0);
    if (doc.expanded) std::remove(doc.readPath.c_str());
    return read.loaded;
}

} // namespace ormex
