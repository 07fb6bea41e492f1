// The result lists of the text windows that act on layers: superposition lists ("#MATCH",
// "#MATCHHET") with their sorting, the compounds of SD files, the sorting of loop lists by
// a score and the motif hits of "#SEARCH3D" lists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/rms.h"
#include "align/structural.h"
#include "app/clients.h"
#include "app/control_panel.h"
#include "app/layers_window.h"
#include "app/opening.h"
#include "app/text_windows.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/text_numbers.h"
#include "measure/ligand_match.h"
#include "measure/motif.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"
#include "render/rms_colour.h"
#include "render/view_window.h"

namespace ormex {

namespace {

constexpr u32 kShift = 0x1, kOption = 0x2, kControl = 0x4;

std::string LineOf(const TextFileRecord &t, u32 k) {
    return LineAt(t.file, t.lineStart[k]);
}

// Orders the lines [from, to) of a text window by a value, smallest first (equal values
// keep their order): only the line offsets move, the file is not changed.
template <typename Less>
void SortLines(TextFileRecord &t, u32 from, std::vector<f64> &values, Less less) {
    std::vector<u32> order(values.size());
    for (u32 k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return less(a, b); });
    std::vector<u32> offsets(order.size());
    std::vector<f64> sorted(order.size());
    for (u32 k = 0; k < order.size(); ++k) {
        offsets[k] = t.lineStart[from + order[k]];
        sorted[k] = values[order[k]];
    }
    for (u32 k = 0; k < order.size(); ++k)
        t.lineStart[from + k] = offsets[k];
    values.swap(sorted);
}

// Whether the fifteen numbers of a line are a rigid motion: finite, and rows 0-2 a proper
// rotation to the precision the lists are written with. Anything else would distort the
// layer for good (its inverse is taken as the transpose when the next line is applied).
bool IsRigidMotion(const f64 v[15]) {
    for (int k = 0; k < 15; ++k)
        if (!std::isfinite(v[k]) || std::fabs(v[k]) > 1e7) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const f64 dot =
                v[r * 3] * v[c * 3] + v[r * 3 + 1] * v[c * 3 + 1] + v[r * 3 + 2] * v[c * 3 + 2];
            if (std::fabs(dot - (r == c ? 1.0 : 0.0)) > 1e-4) return false;
        }
    const f64 det = v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
                    v[2] * (v[3] * v[7] - v[4] * v[6]);
    return det > 0;
}

// The blank-separated fields of a line, read one after the other: `ok` turns false at the
// first field that is missing or out of its range (the fields after it read as 0).
struct FieldReader {
    const char *p;
    bool ok = true;
    void SkipBlanks() {
        while (*p == ' ' || *p == '\t')
            ++p;
    }
    // A whole number within [lo, hi].
    i64 Integer(i64 lo, i64 hi) {
        i64 value = 0;
        if (ok && !ScanInteger(p, lo, hi, &value, &p)) ok = false;
        return ok ? value : 0;
    }
    // A real number as "%lf" reads it.
    f64 Real() {
        if (!ok) return 0;
        char *end = nullptr;
        const f64 value = std::strtod(p, &end);
        if (end == p) ok = false;
        p = end;
        return ok ? value : 0;
    }
    // A word as "%Ns" reads it into out (size N + 1).
    void Word(char *out, size_t size) {
        if (!ok) return;
        SkipBlanks();
        size_t n = 0;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && n + 1 < size)
            out[n++] = *p++;
        out[n] = 0;
        if (n == 0) ok = false;
    }
};

} // namespace

void SortMatchLines(u16 slot) {
    TextFileRecord &t = textFile[slot];
    if (t.lineCount < 3) return;
    try {
        std::vector<f64> key2;
        std::vector<u16> key1;
        for (u32 k = 1; k < t.lineCount; ++k) {
            const std::string line = LineOf(t, k);
            short a = 0;
            float b = 0;
            if (line.size() > 5) std::sscanf(line.c_str() + 5, "%hd %f", &a, &b);
            key1.push_back(static_cast<u16>(a));
            key2.push_back(b);
        }
        const std::vector<u16> k1 = key1;
        const std::vector<f64> k2 = key2;
        SortLines(t, 1, key2,
                  [&](u32 a, u32 b) { return k1[a] > k1[b] || (k1[a] == k1[b] && k2[a] < k2[b]); });
    } catch (const std::bad_alloc &) {
        ShowMessage("results won't be sorted; not enough memory to do that.", 0);
    }
}

void DoMatchWindowClick(u16 kind, u32 line) {
    // The fields in order: "#MATCH" lines the pair count, the moving and reference layer
    // names, the reference and moving layer indices and the fifteen numbers of the matrix;
    // "#MATCHHET" lines the atom count, the score, the rank, the names, the layer indices,
    // the reference and moving groups and the matrix. The names are read as "%31s" reads
    // them (a longer name runs into the next field); every whole number is checked against
    // the range of what it indexes, never wrapped into another value.
    FieldReader in{linbuf + 5};
    i64 reference = -1, moving = -1, refGroup = -1, movGroup = -1;
    char movingName[32] = {}, referenceName[32] = {};
    f64 v[15] = {};
    in.Integer(INT32_MIN, INT32_MAX);
    if (kind == kTextMatchHet) {
        in.Real();
        in.Integer(INT32_MIN, INT32_MAX);
    }
    in.Word(movingName, sizeof movingName);
    in.Word(referenceName, sizeof referenceName);
    reference = in.Integer(0, kMaxLayers - 1);
    moving = in.Integer(0, kMaxLayers - 1);
    if (kind == kTextMatchHet) {
        refGroup = in.Integer(0, 65535);
        movGroup = in.Integer(0, 65535);
    }
    for (f64 &value : v)
        value = in.Real();
    if (!in.ok) {
        ShowLineMessage("Sorry, this line is not a superposition of the list: a field is missing "
                        "or a layer or group number lies beyond every layer",
                        line + 1, linbuf, "list");
        return;
    }
    // The line names its layers by index: only when the moving layer is the one the line
    // was written for is the matrix applied. A "#MATCH" line carries the first 7 characters
    // of the name.
    const size_t compared = kind == kTextMatch ? 7 : 32;
    if (!LayerHasGroups(static_cast<i32>(moving)) || !LayerHasGroups(static_cast<i32>(reference)) ||
        std::strncmp(PDB[moving].name, movingName, compared) != 0) {
        ShowLineMessage(
            "warning: name of layer to move does not correspond to name in text window.", line + 1,
            linbuf, "list");
        return;
    }
    if (kind == kTextMatchHet &&
        (refGroup >= PDB[reference].nbGroups || movGroup >= PDB[moving].nbGroups)) {
        ShowLineMessage("Sorry, this line names a group beyond the groups of its layers; nothing "
                        "was moved.",
                        line + 1, linbuf, "list");
        return;
    }
    if (!IsRigidMotion(v)) {
        ShowLineMessage("warning: the matrix of this line is not a rigid motion; the layer was "
                        "not moved.",
                        line + 1, linbuf, "list");
        return;
    }
    LayerRecord &M = PDB[moving];
    MatrixTransformLayer(static_cast<i16>(moving), &M.moveMatrix, 2);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            M.moveMatrix[r][c] = v[r * 3 + c];
    MatrixTransformLayer(static_cast<i16>(moving), &M.moveMatrix, 0);
    M.flags |= kLayerMoved;
    gMustRedrawWindow |= kRedrawMenus;
    if (kind == kTextMatchHet) {
        u32 pairs = 0, same = 0;
        f32 rms = 0;
        EvaluateHetSuperposition(static_cast<i16>(reference), static_cast<u16>(refGroup),
                                 static_cast<i16>(moving), static_cast<u16>(movGroup), nullptr,
                                 nullptr, &pairs, &rms, &same);
        SelectFromTo(static_cast<i16>(reference), static_cast<u16>(refGroup),
                     static_cast<u16>(refGroup));
        SelectFromTo(static_cast<i16>(moving), static_cast<u16>(movGroup),
                     static_cast<u16>(movGroup));
    } else {
        ResetAlignPos(static_cast<i16>(reference));
        ResetAlignPos(static_cast<i16>(moving));
        DeduceStructuralAlignment(static_cast<i16>(reference), static_cast<i16>(moving));
        ColorByRMS(static_cast<i16>(moving));
        const i16 method = gRMS_method;
        gRMS_method = 1;
        DoSelectMatching(static_cast<i16>(reference), static_cast<i16>(moving));
        RMS(static_cast<i16>(reference), static_cast<i16>(moving));
        gRMS_method = method;
    }
    gMustRedrawWindow |= 0x1F;
}

void DoMolWindowClick(u16 slot, i32 line) {
    TextFileRecord &t = textFile[slot];
    if (line < 0 || static_cast<u32>(line) >= t.lineCount) return;
    if (nbLayer >= kMaxLayers - 1) {
        ShowMessage("Sorry, this compound cannot be loaded: 128 layers are in use already. Close a "
                    "layer first.",
                    0);
        return;
    }
    const std::string name = LineOf(t, static_cast<u32>(line)).substr(0, 30);
    const u32 target = t.lineStart[line] & kLineOffsetMask;
    // The record that holds the clicked line, as the reader tells the records apart: it
    // starts after the "$$$$" line before it, or, when that line is missing, where the
    // molecule begins.
    const long recordStart = SdRecordStart(t.file, static_cast<long>(target));
    if (recordStart < 0 || std::fseek(t.file, recordStart, SEEK_SET) != 0) return;
    ++nbLayer;
    const i16 L = nbLayer;
    ResetLayerInfos(L);
    if (Load_mol(L, nullptr, t.file, 0, 1) != 0) {
        DestroyLayer(L);
        ResetLayerInfos(L);
        --nbLayer;
        if (nbLayer < 0) KillGraphicWindow();
        return;
    }
    std::snprintf(PDB[L].name, sizeof PDB[L].name, "%s", name.c_str());
    ResetAlignPos(L);
    UpdateDrawOrder();
    UpdateShowRibbonFlag(L);
    if (!GraphicWind.window) {
        CreateToolWindow();
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    }
    ResizeAlignWindow();
    ResizeLayerWindow();
    gMustRedrawWindow |= 0x825;
    gAnswerString[0] = 0;
}

void DoLoopeWindowHeaderClick(u16 slot, i32 h, i32 v, i32 top, u32) {
    TextFileRecord &t = textFile[slot];
    const i32 W = textWind[slot].content.right;
    u32 key = 0;
    if (t.kind == kTextLoopBuilt) {
        if (h <= 64) key = v < top ? 3 : v < top + 9 ? 2 : v < top + 18 ? 1 : 4;
    } else {
        if (h <= 89 && v > top + 18)
            key = 1;
        else if (v > top + 9 && v < top + 18 && h > W - 200 && h < W - 154)
            key = 2;
        else if (v < top + 9 && h > W - 200 && h < W - 124)
            key = 3;
    }
    if (key == 0) return;
    gTextFileSortedBy = key;
    std::vector<f64> values;
    try {
        values.assign(t.lineCount, 1e10);
    } catch (const std::bad_alloc &) {
        ShowMessage("results won't be sorted; not enough memory to do that.", 0);
        return;
    }
    LongJob job(28);
    // the lines scored may each meet the same problem of the force field: it is told once
    const OneReportPerJob oneReport;
    std::optional<LoopForceFieldScope> forceField;
    for (u32 i = 0; i < t.lineCount; ++i) {
        if (job.Cancelled(t.lineCount, i)) break;
        std::string text = LineOf(t, i);
        char line[kLineMax];
        std::snprintf(line, sizeof line, "%s", text.c_str());
        short clash = 0;
        float ff = 0, pp = 0, last = 0, rms = 0, firstNumber = 0;
        if (t.kind == kTextLoopDB) {
            char sequence[kLineMax] = {};
            if (std::strlen(line) > 11)
                std::sscanf(line + 11, "%1023s %f!%hd%f%f%f", sequence, &rms, &clash, &ff, &pp,
                            &last);
        } else {
            const char *bang = std::strchr(line, '!');
            if (bang) std::sscanf(bang + 1, "%hd%f%f%f", &clash, &ff, &pp, &last);
            std::sscanf(line, "%f", &firstNumber);
        }
        if (ff == 0 && pp == 0) {
            // the force field is prepared once for every line the sort scores
            if (!forceField) {
                std::rewind(t.file);
                if (ParseLoopFileHeader(t.file, 0, nullptr) != 0) break;
                forceField.emplace(gRebuiltLoop.layer, gRebuiltLoop.firstGroup,
                                   gRebuiltLoop.length);
            }
            const u32 offset = t.lineStart[i] & kLineOffsetMask;
            LoopListFile list = LoopListOf(slot);
            if (t.kind == kTextLoopDB)
                ShowLoopFromDB(line, list, offset, 0);
            else
                ShowLoop(line, list, offset);
            FollowLoopList(slot, list, offset);
            clash = gRebuiltLoop.clashScore;
            ff = gRebuiltLoop.FF;
            pp = gRebuiltLoop.PP;
        }
        switch (key) {
        case 1:
            values[i] = ff;
            break;
        case 2:
            values[i] = pp;
            break;
        case 3:
            values[i] = clash;
            break;
        default:
            values[i] = t.kind == kTextLoopDB ? 0 : firstNumber;
            break;
        }
    }
    SortLines(t, 0, values, [&](u32 a, u32 b) { return values[a] < values[b]; });
    job.End();
}

namespace {

// One residue of a motif hit line: "@" lines name it (NAME.chain.number, and .slot for a
// hetero atom), "F" lines give its group index and value.
struct HitResidue {
    bool named = false; // an "@" item with its name, chain and number
    std::string name;
    char chain = ' ';
    std::string numberText; // as the line writes it (an insertion code after the digits)
    i32 number = 0;
    u16 group = 0xFFFF; // "F" lines
    u16 value = 0xFFFF;
};

// Whether text begins (after blanks) with a whole number: a digit, with or without a sign.
bool BeginsWithNumber(const char *text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '-' || *text == '+') ++text;
    return *text >= '0' && *text <= '9';
}

// The number text begins with into *value, within the range of T; a text that holds no
// number reads as 0, as atoi reads it. False only for a number beyond that range.
template <typename T> bool ReadNumberOrZero(const char *text, T *value) {
    if (!BeginsWithNumber(text)) {
        *value = 0;
        return true;
    }
    return ScanInteger(text, value);
}

// The residues of a hit line, at most m; false when a number of the line lies beyond its
// range (a residue number beyond an i32, a group or slot beyond a u16).
bool ReadHitResidues(const std::string &hit, u16 m, std::vector<HitResidue> &out) {
    if (hit[0] == '@') {
        size_t pos = hit.find(';');
        for (u16 r = 0; r < m && pos != std::string::npos; ++r) {
            const size_t next = hit.find_first_of(";|", pos + 1);
            const std::string item =
                hit.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
            pos = next;
            const size_t d1 = item.find('.');
            const size_t d2 = d1 == std::string::npos ? std::string::npos : item.find('.', d1 + 1);
            HitResidue h;
            if (d1 == std::string::npos || d2 == std::string::npos) {
                out.push_back(h); // no residue named: the slot stays empty
                continue;
            }
            h.name = item.substr(0, std::min<size_t>(d1, 15));
            h.chain = d2 > d1 + 1 ? item[d1 + 1] : ' ';
            const size_t d3 = item.find('.', d2 + 1);
            h.numberText =
                item.substr(d2 + 1, std::min<size_t>(15, d3 == std::string::npos ? std::string::npos
                                                                                 : d3 - d2 - 1));
            if (!ReadNumberOrZero(h.numberText.c_str(), &h.number)) return false;
            h.named = true;
            if (d3 != std::string::npos && !ReadNumberOrZero(item.c_str() + d3 + 1, &h.value))
                return false;
            out.push_back(h);
        }
        return true;
    }
    const char *q = hit.c_str();
    for (int w = 0; w < 3 && *q; ++w) {
        while (*q == ' ')
            ++q;
        while (*q && *q != ' ')
            ++q;
    }
    for (u16 r = 0; r < m; ++r) {
        if (!BeginsWithNumber(q)) break; // the pairs end here
        HitResidue h;
        if (!ScanInteger(q, &h.group, &q) || !ScanInteger(q, &h.value, &q)) return false;
        out.push_back(h);
    }
    return true;
}

} // namespace

// A motif hit of a "#SEARCH3D" list: the hit's layer (imported when asked), its residues
// selected and the distance constraints labelled, superposed onto the reference layer. A
// line whose numbers lie beyond their range, or name groups beyond the layer's, is refused
// with a message naming it.
void DoMotifHitClick(u16 slot, u32 line, u32 modifiers) {
    TextFileRecord &t = textFile[slot];
    const std::string hit = linbuf;
    const auto finish = [&](u32 bits) {
        gMustRedrawWindow |= bits;
        t.currentLine = line;
    };
    std::rewind(t.file);
    MotifResidue *motif = nullptr;
    u16 m = 0, het = 0;
    if (ParseConstraintFile(t.file, &motif, &m, &het) != 0 || m == 0) {
        std::free(motif);
        gRedrawControlWhichLayer = currentControlLayer;
        finish(0x1F);
        return;
    }
    std::vector<HitResidue> residues;
    if (!ReadHitResidues(hit, m, residues)) {
        ShowLineMessage("Sorry, this hit cannot be shown: a residue, group or atom number of the "
                        "line lies beyond its range",
                        line + 1, hit.c_str(), "list");
        std::free(motif);
        finish(0x11);
        return;
    }
    std::vector<u16> groups(m, 0xFFFF), values(m, 0xFFFF);
    // The layer name: after "@" up to ";", or the second word of an "F" line.
    std::string layerName;
    if (hit[0] == '@') {
        layerName = hit.substr(1, hit.find(';') == std::string::npos ? std::string::npos
                                                                     : hit.find(';') - 1);
    } else {
        char a[64] = {}, b[64] = {};
        std::sscanf(hit.c_str(), "%63s %63s", a, b);
        layerName = b;
    }
    i16 layer = -1;
    if (LayerHasGroups(currentControlLayer) && layerName == PDB[currentControlLayer].name)
        layer = currentControlLayer;
    const auto import = [&]() -> bool {
        const std::string code = layerName.substr(0, 4);
        if (DownloadStructure(code.c_str()) != 0) return false;
        // The download leaves the file's path in the shared path buffer.
        if (OpenDocumentFile(gPathAndFilename, 1) != 0) return false;
        layer = nbLayer;
        return true;
    };
    if (layer < 0) {
        if (modifiers & (kOption | kControl)) {
            if (!import()) {
                std::free(motif);
                finish(0x11);
                return;
            }
        } else {
            for (i16 l = 0; l <= nbLayer; ++l)
                if (layerName == PDB[l].name) {
                    layer = l;
                    break;
                }
            if (layer >= 0) {
                PDB[layer].flags |= kLayerVisible;
                // Made current as every other road does it (the Views submenu, the graphic
                // window's title, the cavity window follow): a plain assignment left the
                // control panel's own change nothing to do.
                ChangeCurrentControlLayer(layer, kNone16);
                gMustRedrawWindow |= 0xAE;
            } else if (!AskUserYesNo("The pdb file of this hit is not yet loaded into your "
                                     "workspace name. Would you "
                                     "like to Import it ?") ||
                       !import()) {
                std::free(motif);
                finish(0x11);
                return;
            }
        }
    }
    const LayerRecord &L = PDB[layer];
    for (u16 r = 0; r < residues.size(); ++r) {
        const HitResidue &h = residues[r];
        if (hit[0] != '@') {
            if (h.group >= L.nbGroups) {
                ShowLineMessage("Sorry, this hit names a group beyond the layer's groups", line + 1,
                                hit.c_str(), "list");
                std::free(motif);
                finish(0x11);
                return;
            }
            groups[r] = h.group;
            values[r] = h.value;
            continue;
        }
        if (!h.named) continue;
        u16 found = 0xFFFF;
        for (int pass = 0; pass < 2 && found == 0xFFFF; ++pass)
            for (u32 g = 0; g < L.nbGroups; ++g) {
                const GroupRecord *G = L.groups[g];
                if (G && std::strncmp(G->name, h.name.c_str(), 3) == 0 &&
                    ResNumValue(G->resNum) == h.number && (pass == 1 || G->chain == h.chain)) {
                    found = static_cast<u16>(g);
                    break;
                }
            }
        if (found == 0xFFFF) {
            char text[256];
            std::snprintf(text, sizeof text, "Cannot find residue '%s' '%c' '%s' in layer %d (%s).",
                          h.name.c_str(), h.chain, h.numberText.c_str(), static_cast<int>(layer),
                          L.name);
            ShowMessage(text, 0);
            std::free(motif);
            finish(0x11);
            return;
        }
        groups[r] = found;
        values[r] = h.value;
    }
    HighlightConstraints(layer, groups.data(), values.data(), motif, m);
    const i16 ref = gAlignRefSeq;
    if (nbLayer >= 1 && layer != ref && LayerHasGroups(ref)) {
        SaveSelection(ref);
        for (i16 l : {layer, ref})
            for (u32 g = 0; g < PDB[l].nbGroups; ++g)
                if (PDB[l].groups[g] && PDB[l].groups[g]->kind == kKindHetero)
                    PDB[l].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
        const i32 n = CountSelected(layer);
        if (n > 2 && n == CountSelected(ref)) {
            gRMSlayer1 = ref;
            gRMSlayer2 = layer;
            DoMatch(ref, layer);
            RMS(ref, layer);
        }
        RestoreSelection(ref);
        HighlightConstraints(layer, groups.data(), values.data(), motif, m);
    }
    std::free(motif);
    gRedrawControlWhichLayer = currentControlLayer;
    gMustRedrawWhichText = slot;
    finish(0x1F);
}

} // namespace ormex
