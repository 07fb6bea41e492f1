// The PDB writer: preamble, ATOM / HETATM / TER lines, CONECT lines, the tag records and the
// end record of one layer or a run of layers, appended to a file through a staged copy.
#include "model/pdbwrite_output.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/folders.h"
#include "model/fileutil.h"
#include "model/records.h"
#include "model/reset.h"
#include "model/tags.h"
#include "platform/platform.h"
#include "settings/alerts.h"
#include "settings/progress.h"
#include "settings/settings.h"

namespace ormex {

const char* const kOrmexWebAddress = "https://www.ormex.org";
u32 gMergeByColumnStartingAtomNumber = 1;

namespace {

void ResetWriterGlobals() {
    gMergeByColumnStartingAtomNumber = 1;
    ClearDumpedColor();
}
GlobalResetRegistrar gResetWriter(&ResetWriterGlobals, 50);

const char* const kMergeTempName = "ormex_cnct_merge.tmp";

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& out, const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0) out.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// The output of one call, staged in a temporary file beside the target: the target's
// present content is copied first, the new text appended, and the temporary file replaces
// the target only when everything was written and closed without error.
class StagedAppend {
  public:
    ~StagedAppend() { Abandon(); }

    bool Open(const char* target) {
        target_ = target;
        static unsigned counter = 0;
        const std::size_t slash = target_.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash);
        const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
        if (base.empty()) return false;
        temp_ = folder + "/." + base + ".ormex-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        file_ = std::fopen(temp_.c_str(), "wb");
        if (!file_) return false;
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0) {
            ::fchmod(::fileno(file_), st.st_mode & 07777);
            FILE* in = std::fopen(target_.c_str(), "rb");
            if (!in) return Fail();
            char buf[65536];
            std::size_t n;
            bool ok = true;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
                if (std::fwrite(buf, 1, n, file_) != n) ok = false;
            if (std::ferror(in)) ok = false;
            std::fclose(in);
            if (!ok) return Fail();
        }
        return true;
    }

    // Appends text and puts the result in place of the target; false on any failure (the
    // target is then untouched).
    bool Commit(const std::string& text) {
        if (!file_) return false;
        bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), file_) == text.size();
        ok = ok && std::fflush(file_) == 0 && !std::ferror(file_);
        ok = ok && ::fsync(::fileno(file_)) == 0;
        const int closed = std::fclose(file_);
        file_ = nullptr;
        ok = ok && closed == 0;
        ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
        if (!ok) std::remove(temp_.c_str());
        temp_.clear();
        return ok;
    }

    void Abandon() {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (!temp_.empty()) std::remove(temp_.c_str());
        temp_.clear();
    }

  private:
    bool Fail() {
        Abandon();
        return false;
    }
    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
};

// Appends text to a file in place, checking every step (the merge file of the temp folder).
bool AppendToFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = ok && std::fflush(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// One atom-name column: NUL shows as a blank.
char NameChar(const char* name, int i) { return name[i] ? name[i] : ' '; }

// The first three characters of a residue name (a shorter name right-justified, as "%3s").
std::string ResName3(const char* name) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3.3s", name);
    return buf;
}

int ResNumber(const char* resNum) { return std::atoi(resNum); }

bool PassesUnmovedTest(const LayerRecord& L) {
    return std::trunc(L.frame.p[0][0] + 0.000001) == 1.0 && std::trunc(L.frame.p[1][1] + 0.000001) == 1.0 &&
           std::trunc(L.frame.p[2][2] + 0.000001) == 1.0;
}

// The two REMARK lines this writer puts first: a file saved, reopened and saved again
// gets them once, not once more per save.
bool IsOwnRemark(const char* line) {
    if (std::strncmp(line, "REMARK    File generated by Ormex", 33) == 0) return true;
    return std::strncmp(line, "REMARK    ", 10) == 0 && std::strcmp(line + 10, kOrmexWebAddress) == 0;
}

// Copies the kept header file "header%d.txt" of the temp folder (without the program's own
// REMARK lines); nothing when missing.
void CopyHeader(std::string& out, i32 headerNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "header%d.txt", static_cast<int>(headerNumber));
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, name);
    if (!path[0]) return;
    FILE* f = std::fopen(path, "rb");
    if (!f) return;
    char line[kLineMax];
    while (myfgets(f, line) == 0) {
        if (IsOwnRemark(line)) continue;
        out += line;
        out += '\n';
    }
    std::fclose(f);
}

// CONECT lines of one layer (after its atom lines).
void WriteConectLines(std::string& out, i16 layer, u8 allGroups) {
    const LayerRecord& L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord* G = L.groups[g];
        if (!G || !(allGroups || (G->flags & kGroupSelected))) continue;
        if (!G->bonds || G->bondCount == 0 || G->kind == kKindUnknownAA || (G->flags & (kGroupHHT | kGroupOXT)))
            continue;
        const u32 S = G->firstSerial;
        u32 b = 0;
        while (b < G->bondCount) {
            const u16 atom = G->bonds[b].atom;
            u32 end = b;
            while (end < G->bondCount && G->bonds[end].atom == atom) ++end;
            // The run b..end-1 of bonds of this atom, four partners a line.
            for (u32 first = b; first < end; first += 4) {
                std::string line = "CONECT" + FormatSerial(S + atom);
                for (u32 k = first; k < end && k < first + 4; ++k) {
                    const BondRecord& B = G->bonds[k];
                    u32 partner;
                    if (B.partnerGroup == g) {
                        partner = S + B.partnerAtom;
                    } else {
                        if (B.partnerGroup >= L.nbGroups || !L.groups[B.partnerGroup]) continue;
                        const GroupRecord* P = L.groups[B.partnerGroup];
                        if (!allGroups && !(P->flags & kGroupSelected)) continue;
                        partner = P->firstSerial + B.partnerAtom;
                    }
                    line += FormatSerial(partner);
                }
                if (line.size() < 45) line.append(45 - line.size(), ' ');
                out += line;
                out += '\n';
            }
            b = end;
        }
    }
}

struct AtomWriter {
    AtomWriter(std::string& o, u16 f, u32 firstSerial) : out(o), flavour(f), serial(firstSerial) {}
    std::string& out;
    u16 flavour;
    u32 serial;
    char lastChain = '?';
    bool hhtPending = false;
    f64 hht[2][3] = {};
    std::string prevName;  // three-letter name of the group written before (for OXT)
    f64 lastOccupancy = 1.0;

    void AtomLine(const char* record, const char name[4], const std::string& res, char chain, int resNum, char ins,
                  const f64 p[3], u16 occupancy, u16 bfactor) {
        f64 x = p[0], y = p[1], z = p[2];
        f64 occ = occupancy / 100.0;
        if (IsUndefinedCoord(p)) {
            x = y = z = 9999.999;
            occ = 0.0;
        }
        const char* tail = flavour == 0 ? "" : "      X ";
        Appendf(out, "%s%5s %c%c%c%c %3s %c%4d%c   %8.3f%8.3f%8.3f %5.2f%6.2f%s\n", record,
                FormatSerial(serial).c_str(), NameChar(name, 0), NameChar(name, 1), NameChar(name, 2),
                NameChar(name, 3), res.c_str(), chain, resNum, ins, x, y, z, occ, bfactor / 100.0, tail);
        lastOccupancy = occ;
        ++serial;
    }

    void HydrogenLine(const char name[4], const std::string& res, char chain, int resNum, f64 x, f64 y, f64 z, f64 occ) {
        Appendf(out, "ATOM  %5s %c%c%c%c %3s %c%4d    %8.3f%8.3f%8.3f %5.2f 99.99\n", FormatSerial(serial).c_str(),
                NameChar(name, 0), NameChar(name, 1), NameChar(name, 2), NameChar(name, 3), res.c_str(), chain, resNum,
                x, y, z, occ);
        lastOccupancy = occ;
        ++serial;
    }

    void Layer(i16 layer, u8 allGroups, u32& nextProgress, bool& progressShown) {
        LayerRecord& L = PDB[layer];
        // The hydrogen-table entries of each group, in table order.
        std::vector<std::vector<u32>> hydrogensOf;
        if (flavour == 0 && L.nbHydrogens && L.hydrogens) {
            hydrogensOf.resize(L.nbGroups);
            for (u32 h = 0; h < L.nbHydrogens; ++h)
                if (L.hydrogens[h].group < L.nbGroups) hydrogensOf[L.hydrogens[h].group].push_back(h);
        }
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            if (TickCount() >= nextProgress) {
                DoProgressDlog(18, L.nbGroups, g);  // stopping is not offered: the answer is ignored
                progressShown = true;
                nextProgress = TickCount() + 30;
            }
            GroupRecord* G = L.groups[g];
            if (!G) continue;
            if (!allGroups && !(G->flags & kGroupSelected)) {
                hhtPending = false;
                continue;
            }
            if (G->flags & kGroupHHT) {
                if (g + 1 < L.nbGroups && G->atomCount >= 2) {
                    std::memcpy(hht[0], G->coords()[0], sizeof hht[0]);
                    std::memcpy(hht[1], G->coords()[1], sizeof hht[1]);
                    hhtPending = true;
                }
                continue;
            }
            G->firstSerial = serial;
            const bool pseudo = G->flags & (kGroupHHT | kGroupOXT);
            const bool oxt = G->flags & kGroupOXT;
            if (flavour != 0 && G->kind > 'Y') {
                hhtPending = false;
                continue;
            }
            if (flavour == 2 && G->chain != lastChain && lastChain != '?') out += "TER\n";
            lastChain = G->chain;

            int slots = G->atomCount;
            if (G->kind == kKindUnknownAA && !pseudo) slots -= 1;
            const bool het = G->kind == kKindHetero || (G->kind == kKindUnknownAA && !pseudo);
            const std::string ownName = ResName3(G->name);
            const std::string res = oxt ? (prevName.empty() ? ownName : prevName) : ownName;
            const int resNum = ResNumber(G->resNum);
            const AtomRecord* A = L.atoms ? L.atoms[g] : nullptr;
            for (int s = 0; s < slots && A; ++s) {
                char name[4];
                if (oxt) {
                    std::memcpy(name, " OXT", 4);
                } else {
                    for (int k = 0; k < 4; ++k) name[k] = A[s].name[k];
                    if (flavour == 1 && G->kind == 'I' && std::strncmp(name + 1, "CD1", 3) == 0) name[3] = ' ';
                }
                const char ins = (A[s].insertionCode >= 'A' && A[s].insertionCode <= 'Z') ? A[s].insertionCode : ' ';
                AtomLine(het ? "HETATM" : "ATOM  ", name, res, G->chain, resNum, ins, G->coords()[s], A[s].occupancy,
                         A[s].bfactor);
            }
            if (oxt) {
                Appendf(out, "TER   %5s      %3s %c%4d%40s\n", FormatSerial(serial).c_str(), res.c_str(), G->chain,
                        resNum, "");
                ++serial;
            }
            prevName = res;
            if (!hydrogensOf.empty() && G->kind != kKindHetero) {
                for (u32 h : hydrogensOf[g]) {
                    const HydrogenRecord& H = L.hydrogens[h];
                    char name[4];
                    std::memcpy(name, H.name, 4);
                    if (hhtPending && H.parentAtom == 0) std::memcpy(name, "1H  ", 4);
                    const f64 p[3] = {H.x, H.y, H.z};
                    if (IsUndefinedCoord(p)) {
                        if (!(L.flags & kLayerRawSequence)) continue;
                        HydrogenLine(name, ownName, G->chain, resNum, 9999.999, 9999.999, 9999.999, 0.0);
                    } else {
                        HydrogenLine(name, ownName, G->chain, resNum, H.x, H.y, H.z, 1.0);
                    }
                }
            }
            if (hhtPending) {
                const f64 occ = lastOccupancy;
                HydrogenLine("2H  ", ownName, G->chain, resNum, hht[0][0], hht[0][1], hht[0][2], occ);
                HydrogenLine("3H  ", ownName, G->chain, resNum, hht[1][0], hht[1][1], hht[1][2], occ);
            }
            hhtPending = false;
        }
    }
};

// The seven passes over the merge file: CONECT lines first, then the tag records kept in a
// merged model (fifth and sixth characters compared).
bool AssembleMergedFile(std::string& out, const std::string& mergePath) {
    static const char* const kKept[] = {"CONECT", "ORMEXT", "ORMEXV", "ORMEXf", "ORMEXc", "ORMEXC", "ORMEXb"};
    FILE* f = std::fopen(mergePath.c_str(), "rb");
    if (!f) return false;
    std::vector<std::string> lines;
    char line[kLineMax];
    while (myfgets(f, line) == 0) lines.emplace_back(line);
    std::fclose(f);
    for (const char* kept : kKept)
        for (const std::string& l : lines)
            if (l.size() >= 6 && l[4] == kept[4] && l[5] == kept[5]) {
                out += l;
                out += '\n';
            }
    return true;
}

} // namespace

std::string FormatSerial(u32 serial) {
    char buf[16];
    if (serial <= 99999) {
        std::snprintf(buf, sizeof buf, "%5u", static_cast<unsigned>(serial));
        return buf;
    }
    static const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const u32 block = 26u * 36u * 36u * 36u * 36u;  // values of one letter case
    u32 n = serial - 100000u;
    const char* digits = kUpper;
    if (n >= block) {
        n -= block;
        digits = kLower;
        if (n >= block) return "*****";
    }
    n += 10u * 36u * 36u * 36u * 36u;  // first digit is a letter
    for (int i = 4; i >= 0; --i) {
        buf[i] = digits[n % 36];
        n /= 36;
    }
    buf[5] = 0;
    return buf;
}

u32 pdb_Output(i16 layer, const char* path, u8 allGroups, u16 mergeMode, u16 flavour, u32 options) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) {
        ShowMessage("There is no such layer to save.", 0);
        return 1;
    }
    if (!path || !path[0]) {
        ShowMessage("Cannot create file", 0);
        return 1;
    }
    StagedAppend main;
    if (!main.Open(path)) {
        ShowMessage("Cannot create file", 0);
        return 1;
    }
    const bool merge = mergeMode == 1 || mergeMode == 2;
    std::string mergePath;
    if (merge) {
        char buf[kPathMax];
        SetFilePathInLocal(buf, gTempParID, kMergeTempName);
        mergePath = buf;
        FILE* probe = mergePath.empty() ? nullptr : std::fopen(mergePath.c_str(), "ab");
        if (!probe) {
            ShowMessage("Cannot create temporary file", 0);
            return 1;
        }
        std::fclose(probe);
    }

    const bool progressWasOpen = ProgressBar.window != nullptr;
    bool progressShown = false;
    u32 nextProgress = TickCount() + 120;
    const i16 lastLayer = mergeMode == 1 ? nbLayer : layer;
    LayerRecord& L = PDB[layer];
    std::string body;
    std::string tags;
    std::string& tagStream = merge ? tags : body;
    AtomWriter writer(body, flavour, mergeMode == 2 ? gMergeByColumnStartingAtomNumber : 1u);

    if (flavour == 0) {
        if (mergeMode != 1 && (L.flags & kLayerNothin)) Appendf(body, "TPLDB     %s.pdb\n", L.name);
        bool remark = false;
        if (options & kPdbOutSubmission) {
            body += "REMARK    File generated by Ormex  3.70b15\n";
            remark = true;
        } else if (!(mergeMode == 2 && writer.serial != 1)) {
            Appendf(body, "REMARK    File generated by Ormex %5.2fb%ld\n", gCurrentVersion / 100.0,
                    static_cast<long>(gCurrentBeta));
            remark = true;
        }
        if (remark) Appendf(body, "REMARK    %s\n", kOrmexWebAddress);
        if (!merge) {
            if (L.headerNumber > 0) CopyHeader(body, L.headerNumber);
            if (L.cryst1[0] && (gSaveInOriginalOrientation || PassesUnmovedTest(L))) {
                char cryst[sizeof L.cryst1];
                std::memcpy(cryst, L.cryst1, sizeof cryst);
                cryst[sizeof cryst - 1] = 0;
                body += cryst;
                body += '\n';
            }
            if (L.flags & kLayerNothin) body += "NOTHIN     \n";
        }
    }

    for (i16 l = layer; l <= lastLayer; ++l) {
        writer.Layer(l, allGroups, nextProgress, progressShown);
        if (flavour == 0) WriteConectLines(tagStream, l, allGroups);
    }

    if (flavour == 0) {
        const i16 T = lastLayer;
        WriteMoveRecord(tagStream, T);
        WriteViewRecords(tagStream, T);
        WriteFlagRecords(tagStream, layer, lastLayer, allGroups);
        WriteBondOrderRecords(tagStream, T, allGroups);
        ClearDumpedColor();
        const u8 side = DumpColorsTo(tagStream, layer, 0, allGroups, mergeMode, 0);
        DumpColorsTo(tagStream, layer, 1, allGroups, mergeMode, side);
        DumpColorsTo(tagStream, layer, 2, allGroups, mergeMode, 0);
        DumpColorsTo(tagStream, layer, 3, allGroups, mergeMode, 0);
        if (HasDumpedColor()) WriteBackgroundRecord(tagStream);
        if (options != 0) WriteAlignmentRecords(tagStream, T, allGroups);
        if (!(options & kPdbOutSubmission)) {
            WriteCodonRecords(tagStream, T, allGroups);
            WriteSecondaryStructureRecords(tagStream, T, allGroups);
            WriteLayerFlagRecord(tagStream, T);
            WriteTaxonRecord(tagStream, T);
        }
    }

    bool ok = true;
    if (merge) {
        ok = AppendToFile(mergePath, tags);
        if (ok && mergeMode == 1) AssembleMergedFile(body, mergePath);
    }
    if (mergeMode == 2) {
        gMergeByColumnStartingAtomNumber = writer.serial;
    } else if (options != 0) {
        const i16 T = lastLayer;
        WriteNameRecord(body, T);
        if (options & kPdbOutEndWithEND) body += "END\n";
        else if (options & kPdbOutEndWithSep) body += "ORMEXE\n";
        else body += T == nbLayer ? "END\n" : "ORMEXE\n";
    } else if (flavour != 1) {
        body += "END\n";
    }

    ok = ok && main.Commit(body);
    if (progressShown && !progressWasOpen) CloseProgressWindow();
    SetCursorShape(kArrowCursor);
    if (!ok) {
        std::string text = std::string("Cannot write file ") + path + ": the disk may be full. The file was left as it was.";
        ShowMessage(text.c_str(), 0);
        return 1;
    }
    return 0;
}

} // namespace ormex
