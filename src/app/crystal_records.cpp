// The crystallographic lines of the text windows: a CRYST1 line loads the unit cell into the
// current layer (and the current map slot, so that it can be drawn), a cell-move line moves
// the current layer or a copy of it by whole cell edges, and a symmetry operator builds a
// copy of the current layer placed by that operator next to the layer itself. Tools >
// Build Crystallographic Symmetry and Translate Layer Along Unit Cell open the installation's
// lists of operators and moves.
#include "app/crystal_records.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "align/align_window.h"
#include "app/control_panel.h"
#include "app/events.h"
#include "app/layers_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/recent.h"
#include "app/text_windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/matrix_dialog.h"
#include "maps/crystal.h"
#include "maps/maps.h"
#include "model/cell.h"
#include "model/geometry.h"
#include "model/moved_atoms.h"
#include "model/records.h"
#include "model/transform.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr const char *kNoCell = "No unit cell size info available. Click on a CRYST1 line of the "
                                "PDB file to load them.";
constexpr const char *kNoRoom =
    "Cannot open a new copy of the current layer: max number of layers has been reached. "
    "Delete one layer, and use the create merged layer item of the edit menu.";

bool CurrentLayerHasCell() {
    return LayerInStack(currentControlLayer) && PDB[currentControlLayer].cell[0] != 0.0;
}

// A new copy of the current layer, read again from its file through the recent-files list,
// in the same frame as the current layer (its ORIGX applied, then the current layer's moves
// with its move matrix). -1 when the file is not among the recent structure files or
// cannot be read.
i16 CopyOfCurrentLayer(const char *name) {
    const i16 current = currentControlLayer;
    i16 entry = -1;
    for (i16 s = 0; s < kRecentShown; ++s)
        if (gRecentFiles[s].kind == 'P' &&
            std::strcmp(gRecentFiles[s].path, PDB[current].path) == 0) {
            entry = s;
            break;
        }
    if (entry < 0) return -1;
    const i16 before = nbLayer;
    DoOpenRecentFile(entry, 0);
    if (nbLayer <= before) return -1;
    const i16 copy = static_cast<i16>(before + 1);
    LayerRecord &C = PDB[copy];
    std::snprintf(C.name, sizeof C.name, "%.31s", name);
    if (!IsIdentityMatrix53(C.origx)) {
        MatrixTransformLayer(copy, &C.origx, 0);
        LoadIndentityMatrix53(C.origx);
    }
    Matrix53 move;
    CopyMatrix53(move, PDB[current].moveMatrix);
    if (!IsIdentityMatrix53(move)) {
        MatrixTransformLayer(copy, &move, 0);
        CopyMatrix53(C.moveMatrix, move);
        C.flags |= kLayerMoved;
    }
    return copy;
}

void AfterNewLayer() {
    gBusy = 0;
    if (gAutoShowControlWind) DoShowControlWindow(0);
    ResizeLayerWindow();
    updateAlignScrollbar();
}

bool InAlphabet(char c) {
    return c && std::strchr("+-/XYZxyz123456789 ", c) != nullptr;
}
bool IsAxis(char c) {
    return c && std::strchr("XYZxyz", c) != nullptr;
}

// The operator a line holds (the text between the walks left of its first comma and right of
// its second), or "" when it holds none.
std::string OperatorOfLine(const char *line) {
    const char *c1p = std::strchr(line, ',');
    if (!c1p) return "";
    const char *c2p = std::strchr(c1p + 1, ',');
    if (!c2p) return "";
    const int c1 = static_cast<int>(c1p - line), c2 = static_cast<int>(c2p - line);
    const int len = static_cast<int>(std::strlen(line));
    // Left: alphabet characters are passed; a character outside it or a second blank in a row
    // stops the walk where it stands.
    int s = c1 - 1;
    while (s >= 0) {
        if (!InAlphabet(line[s]) || (line[s] == ' ' && s > 0 && line[s - 1] == ' ')) break;
        --s;
    }
    s = s < 0 ? 0 : s + 1;
    int e = c2 + 1;
    while (e < len) {
        if (!InAlphabet(line[e]) || (line[e] == ' ' && e + 1 < len && line[e + 1] == ' ')) break;
        ++e;
    }
    --e;
    auto hasAxis = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            if (IsAxis(line[k])) return true;
        return false;
    };
    if (!(s < c1 && hasAxis(s, c1) && hasAxis(c1 + 1, c2) && e >= c2 + 1 && hasAxis(c2 + 1, e + 1)))
        return "";
    while (line[s] == ' ')
        ++s; // the text begins with the operator itself
    return std::string(line + s, static_cast<std::size_t>(e - s + 1)).substr(0, 63);
}

bool IsIdentityText(const std::string &op) {
    for (const char *id : {"X,Y,Z", "x,y,z"})
        if (op.rfind(id, 0) == 0) return true;
    return false;
}

// One operator: 0 done or stopped by a message that ends a run, 1 no operator or no cell,
// 2 a message that ends the run.
int ApplyOperatorLine(const char *line) {
    const std::string op = OperatorOfLine(line);
    if (op.empty()) return 1;
    if (!CurrentLayerHasCell()) {
        ShowMessage(kNoCell, 0);
        return 1;
    }
    if (nbLayer >= kMaxLayers - 1) {
        ShowMessage(kNoRoom, 0);
        return 2;
    }
    if (IsIdentityText(op)) {
        ShowMessage("This is the identity transformation. Nothing will be done.", 0);
        return 2;
    }
    const i16 current = currentControlLayer;
    const i16 copy = CopyOfCurrentLayer(op.c_str());
    if (copy >= 0) XtalSymSurround(current, copy, op.c_str());
    AfterNewLayer();
    gMustRedrawWindow |= 0xA5;
    return 0;
}

// A matrix record (MTRIX, ORIGX, SCALE; BIOMT and SMTRY in REMARK 350 and 290): the row
// number of the clicked line says where its three rows start; each row line is one line of
// x' = M p + t and fills the transformation dialog (M by columns of gTransformMatrix, t in
// its centre row, which the dialog shows as the translation). OK applies it, with undo.
void MatrixRecordClick(u16 slot, u32 line) {
    const bool remark = std::strncmp(linbuf, "REMARK", 6) == 0;
    const std::size_t rowAt = remark ? 18 : 5, numbersAt = remark ? 23 : 11;
    const char row = std::strlen(linbuf) > rowAt ? linbuf[rowAt] : 0;
    if (row < '1' || row > '3') return;
    const u32 back = static_cast<u32>(row - '1');
    if (line < back) return;
    f64 rows[3][4];
    for (u32 r = 0; r < 3; ++r) {
        char buf[kLineMax] = {};
        if (!ReadTextLine(slot, line - back + r, buf) || std::strlen(buf) <= numbersAt ||
            std::sscanf(buf + numbersAt, "%lf %lf %lf %lf", &rows[r][0], &rows[r][1], &rows[r][2],
                        &rows[r][3]) != 4) {
            ShowMessage("These lines do not hold the three rows of a transformation matrix.", 0);
            return;
        }
    }
    LoadMatrix53(gTransformMatrix, 3, 0, 0, 0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            gTransformMatrix[c][r] = rows[r][c];
        gTransformMatrix[3][r] = rows[r][3];
    }
    if (DoApplyMatrixTransform() == 0) {
        KeepPositionsBeforeStep(8, gMatrixTransformAllLayers ? kMovedAtomsEveryLayer
                                                             : currentControlLayer);
        DoMatrixTransform();
        KeepMovedAtoms();
        UndoCode = 8;
        RedoCode = 0;
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

} // namespace

void DoCrystalRecordClick(u16 slot, u32 line) {
    if (std::strncmp(linbuf, "CRYST1", 6) != 0) {
        MatrixRecordClick(slot, line);
        return;
    }
    if (!LayerInStack(currentControlLayer)) return;
    f64 cell[6];
    if (std::sscanf(linbuf + 6, "%lf %lf %lf %lf %lf %lf", &cell[0], &cell[1], &cell[2], &cell[3],
                    &cell[4], &cell[5]) != 6 ||
        !CellIsValid(cell)) {
        ShowMessage("This CRYST1 line does not hold a valid unit cell.", 0);
        return;
    }
    std::memcpy(PDB[currentControlLayer].cell, cell, sizeof cell);
    ShowMessage("Unit Cell loaded. You can now build symmetric units.", 0);
    MapRecord &m = EMap[curEmap];
    std::memcpy(m.cell, cell, sizeof cell);
    if (!m.drawCell) {
        if (!AskUserNoYes("The option to draw the unit cell (EDM preferences) is currently turned "
                          "off. Enable it ?"))
            return;
        m.drawCell = 1;
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

void DoUnitCellWindowClick(u32 modifiers) {
    if (!CurrentLayerHasCell()) {
        ShowMessage(kNoCell, 0);
        return;
    }
    const char da = linbuf[0], db = linbuf[1], dc = linbuf[2];
    // The click's modifier code: Shift 1, Control 4.
    if (!(modifiers & (1u | 4u))) {
        XtalMov(currentControlLayer, da, db, dc, 0);
        gBusy = 0;
        gMustRedrawWindow |= 0x65;
        return;
    }
    if (nbLayer >= kMaxLayers - 1) {
        ShowMessage(kNoRoom, 0);
        return;
    }
    const i16 copy = CopyOfCurrentLayer(PDB[currentControlLayer].name);
    if (copy >= 0) XtalMov(copy, da, db, dc, 0);
    gBusy = 0;
    ResizeLayerWindow();
    updateAlignScrollbar();
    gMustRedrawWindow |= 0x65;
}

u32 ProcessSym(char *text, u16 slot, u32 line, u8 section) {
    if (!text) return 1;
    if (section == 0) {
        std::snprintf(linbuf, sizeof linbuf, "%s", text);
        const int r = ApplyOperatorLine(linbuf);
        return r == 1 && !CurrentLayerHasCell() ? 0 : (r == 1 ? 1 : 0);
    }
    // A section: every operator line after the one below the header, up to the next header.
    char buf[1024];
    for (u32 l = line + 1; ReadTextLine(slot, l, buf); ++l) {
        if (buf[0] == '/') break;
        std::snprintf(linbuf, sizeof linbuf, "%s", buf);
        if (ApplyOperatorLine(linbuf) == 2) break;
    }
    return 0;
}

namespace {

constexpr i16 kToolsBuildSymmetry = 15;
constexpr i16 kToolsCellMove = 16;

void DoCrystalToolsMenu(u16 item) {
    if (!CurrentLayerHasCell()) {
        ShowMessage(kNoCell, 0);
        return;
    }
    if (CheckORIGX() != 0) return;
    if (item == kToolsCellMove) {
        OpenHelpText("crystmov.txt");
        return;
    }
    if (!(gEvent.modifiers & kControlKey)) {
        OpenHelpText("crystsym.txt");
        return;
    }
    char op[97] = {};
    if (DoGetStringDlog(op, "Build Symmetry",
                        "Type a Symmetry operator such as:  x+1/2,y,-z+1/2") != 0)
        return;
    ProcessSym(op, 0, 0, 0);
    gMustRedrawWindow |= kRedrawGraphic;
}

} // namespace

void RegisterCrystalMenuCommands() {
    RegisterMenuCommands(kMenuTools, {kToolsBuildSymmetry, kToolsCellMove}, &DoCrystalToolsMenu,
                         &WhenLayerLoaded);
}

} // namespace ormex
