// The drawing walk of the 3D view and the two calls through which every drawer reaches
// the back end, Atom and Bond.
#include <GL/gl.h>

#include <cmath>

#include "align/msf.h"
#include "maps/contour.h"
#include "maps/map_draw.h"
#include "maps/maps.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/colour.h"
#include "render/graphic_window.h"
#include "render/pov_backend.h"
#include "render/primitives.h"
#include "render/ribbon_draw.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "render/solid_batch.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Draws the scene one layer at a time: the walk visits a layer's groups, picks a drawer by residue
// kind, and the atoms and bonds come back through two calls that apply the view matrix and pass
// the points to the back end in RenderType. The variables here are shared state between the walk,
// the drawers and those two calls, so colour, element and neighbours must be set before the
// drawing that uses them. After the groups come maps, labels, hydrogens, dots, ribbons and
// surfaces, with the gathered solids flushed in between. Motion thins a frame out, and a waiting
// mouse press ends it early.
u32 theColorForFastLine = 0;
// Atomic number of the atom to be drawn next. Atom reads it for the colour choice, so it must be
// set before that call.
u16 AtomSymbol = 6;
u8 CPKcolors = 0;
u8 spacefill = 0;
u8 isCA = 0;
u8 isHbond = 0;
GroupRecord **GroupsHdl = nullptr;
AtomRecord **AtomNamesHdl = nullptr;
GroupRecord *PreviousAGPtr = nullptr;
GroupRecord *NextAGPtr = nullptr;
u8 gBackboneTrace = 0;
// Total and running count of groups; CountNbGroups2Render sets the first and clears the second,
// and the walk advances the second.
u32 nbGroups2Render = 0, nbGroupsRendered = 0;
i16 gWalkLayer = 0;

bool ViewMoving() {
    return gGLRotationInProgress != 0;
}

f64 ViewDepth(const f64 p[3]) {
    f64 q[3];
    TransformCoord(q, p[0], p[1], p[2], *gCurViewMatrix);
    return q[2];
}

bool InSlab(const f64 p[3]) {
    // With the slab off every point passes. Otherwise depth is taken after the view matrix, so
    // turning the view changes which points lie inside; both limits are included.
    if (!slab) return true;
    const f64 z = ViewDepth(p);
    return z >= slabMin && z <= slabMax;
}

// Turns an atomic number into an index of gIndexColor: oxygen, 8, gives entry 3, and elements
// without an entry of their own share 6.
int ElementEntry(u16 n) {
    switch (n) {
    case 1:
        return 1;
    case 6:
        return 0;
    case 7:
        return 2;
    case 8:
        return 3;
    case 15:
        return 4;
    case 16:
        return 5;
    default:
        return 6;
    }
}

// Render_Molec sets blackColorIndex to the index of the background colour. A colour that would
// vanish against the background is therefore replaced by the given palette entry.
u32 ColorOrEntry(u32 c, int entry) {
    return c == blackColorIndex ? gIndexColor[entry] : c;
}

bool GroupVisible(const GroupRecord *g) {
    // Mask 3 accepts either of the two low bits, mask 1 only the lowest. A group whose low bits
    // are 2 is thus visible only when side chains are shown without their backbone.
    const u32 mask = gShowSidechainsWhenBackboneHidden ? 3u : 1u;
    return (g->flags & mask) != 0;
}

void Atom(f64 x, f64 y, f64 z) {
    if (IsUndefinedValue(x) || IsUndefinedValue(y)) return;
    f64 p[3];
    TransformCoord(p, x, y, z, *gCurViewMatrix);
    // Element colours apply unless atoms follow the bond colour or are drawn spacefilled; carbon
    // can be exempted on its own by the next test.
    const bool byElement = !gAtomsSameColorAsBond && !spacefill;
    const bool keepCarbon = AtomSymbol == 6 && gCarbonAtomsSameColorAsBond;
    const u32 savedColour = theColorForFastLine;
    const u8 savedCPK = CPKcolors;
    if (byElement && !keepCarbon) CPKcolors = 1;
    switch (RenderType) {
    case kRenderOpenGL:
        GL_atm(p[0], p[1], p[2]);
        break;
    case kRenderPOV:
        // The element colour is passed to this back end through the line colour, which is put back
        // after the switch.
        if (byElement && !keepCarbon) theColorForFastLine = gIndexColor[ElementEntry(AtomSymbol)];
        POV_atm(p[0], p[1], p[2]);
        break;
    case kRenderRecord:
        RecordAtom(p);
        break;
    default:
        break;
    }
    // Restores what the caller had set, so one atom's element colour does not carry over to what
    // follows. The GL colour is reset only if the caller was not already in element colouring.
    if (byElement) {
        theColorForFastLine = savedColour;
        CPKcolors = savedCPK;
        if (!keepCarbon && CPKcolors != 1) GL_setAtomColor(savedColour);
    }
}

void Bond(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2) {
    // One undefined end drops the whole bond, so no line runs to a placeholder position.
    if (IsUndefinedValue(x1) || IsUndefinedValue(y1) || IsUndefinedValue(x2) ||
        IsUndefinedValue(y2))
        return;
    f64 a[3], b[3];
    TransformCoord(a, x1, y1, z1, *gCurViewMatrix);
    TransformCoord(b, x2, y2, z2, *gCurViewMatrix);
    switch (RenderType) {
    case kRenderOpenGL:
        GL_bnd(a[0], a[1], a[2], b[0], b[1], b[2]);
        break;
    case kRenderPOV:
        POV_bnd(a[0], a[1], a[2], b[0], b[1], b[2]);
        break;
    case kRenderRecord:
        RecordBond(a, b);
        break;
    default:
        break;
    }
}

// Selects the drawer by the one-letter kind: capitals for amino acids, small letters for
// nucleotides. Thymine and uracil share a drawer, told apart by its second argument. An unknown
// kind draws nothing.
void CallGroupDrawer(i16 layer, GroupRecord *g, u16 index) {
    switch (g->kind) {
    case 'A':
        Draw_ALA(g);
        break;
    case 'C':
        Draw_CYS(g);
        break;
    case 'D':
        Draw_ASP(g);
        break;
    case 'E':
        Draw_GLU(g);
        break;
    case 'F':
        Draw_PHE(g);
        break;
    case 'G':
        Draw_GLY(g);
        break;
    case 'H':
        Draw_HIS(g);
        break;
    case 'I':
        Draw_ILE(g);
        break;
    case 'K':
        Draw_LYS(g);
        break;
    case 'L':
        Draw_LEU(g);
        break;
    case 'M':
        Draw_MET(g);
        break;
    case 'N':
        Draw_ASN(g);
        break;
    case 'P':
        Draw_PRO(g);
        break;
    case 'Q':
        Draw_GLN(g);
        break;
    case 'R':
        Draw_ARG(g);
        break;
    case 'S':
        Draw_SER(g);
        break;
    case 'T':
        Draw_THR(g);
        break;
    case 'V':
        Draw_VAL(g);
        break;
    case 'W':
        Draw_TRP(g);
        break;
    case 'Y':
        Draw_TYR(g);
        break;
    case 'X':
    case kKindHetero:
        Draw_HETATM(layer, g, index);
        break;
    case 'a':
        Draw_A(g);
        break;
    case 'c':
        Draw_C(g);
        break;
    case 'g':
        Draw_G(g);
        break;
    case 't':
        Draw_TorU(g, 1);
        break;
    case 'u':
        Draw_TorU(g, 0);
        break;
    default:
        break;
    }
}

namespace {

// The contouring engine's lines through the back end of the walk, in the caller's line
// colour or in a given one.
void ContourLine(const f64 a[3], const f64 b[3], bool dotted, const u32 *colour) {
    const u32 saved = theColorForFastLine;
    if (colour) theColorForFastLine = *colour;
    // This test comes first, so the dotted setting has no effect on POV output.
    if (RenderType == kRenderPOV)
        DoDrawPOVLine(a[0], a[1], a[2], b[0], b[1], b[2]);
    else if (dotted)
        DoDrawGLLineDotted(a[0], a[1], a[2], b[0], b[1], b[2]);
    else
        DoDrawGLLine(a[0], a[1], a[2], b[0], b[1], b[2]);
    theColorForFastLine = saved;
}

constexpr bool SameBackend(ContourBackend c, RenderBackend r) {
    return static_cast<i16>(c) == static_cast<i16>(r);
}
// InstallContourLines hands RenderType to the contouring engine unconverted, so the two
// enumerations must agree by number; renumbering only one of them stops the build here.
static_assert(SameBackend(kContourLines, kRenderOpenGL) && SameBackend(kContourPOV, kRenderPOV) &&
                  SameBackend(kContourFit, kRenderDensityFit) &&
                  SameBackend(kContourTriangles, kRenderTriangles) &&
                  SameBackend(kContourRecord, kRenderRecord),
              "the contouring engine's back ends are the walk's");

// The maps owned by the layer being walked.
void DrawMaps() {
    // DrawEmap receives only a contour value, so the map is selected through curEmap; the caller's
    // selection is put back after the loop.
    const u16 savedCur = curEmap;
    for (u16 s = 0; s < kMaxMaps; ++s) {
        curEmap = s;
        MapRecord &m = EMap[s];
        // A map without a grid still counts if its cell is to be drawn.
        if (!m.grid && !m.drawCell) continue;
        if (m.layer != static_cast<u16>(gWalkLayer)) continue;
        InstallContourLines();
        bool drewLevel1 = false;
        if (m.showLevel[0]) {
            theColorForFastLine = Color2Index(m.levelColor[0]);
            EMapDotted = m.dottedLevel[0];
            // Levels are given in multiples of sigma: with sigma 0.4 and level 1.5 the contour
            // value is 0.6.
            DrawEmap(m.sigma * m.level[0]);
            drewLevel1 = true;
        }
        if (m.showLevel[1]) {
            theColorForFastLine = Color2Index(m.levelColor[1]);
            EMapDotted = m.dottedLevel[1];
            const u8 cell = m.drawCell;
            // The cell is switched off for the second contour when the first call has already had
            // its chance to draw it, then restored. If only the second level is shown, the cell
            // goes with that one.
            if (cell && drewLevel1) m.drawCell = 0;
            DrawEmap(m.sigma * m.level[1]);
            m.drawCell = cell;
        }
    }
    curEmap = savedCur;
}

} // namespace

void InstallContourLines() {
    ContourView view;
    // These functions read the globals whenever the engine asks, so later changes of RenderType or
    // the stereo centre are followed. With RenderW at 1000, a centre at 750 means the second image
    // and one at 250 the first.
    view.backend = [] { return RenderType; };
    view.line = ContourLine;
    // The second image of a stereo pair (the view centre past half the render width)
    // contours the box of the first.
    view.secondStereoImage = [] { return gStereoDisplay && RenderW / 2 < xDecal; };
    InstallContourView(view);
}

void Render_Molec(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!(L.flags & kLayerVisible)) return;
    gWalkLayer = layer;
    const bool moving = ViewMoving();
    isHbond = 0;
    gShowSidechainsWhenBackboneHidden = (L.flags & kLayerSideWhenBackboneHidden) ? 1 : 0;
    gDrawBackboneCO = (L.flags & kLayerShowBackboneO) ? 1 : 0;
    gBackboneTrace = (L.flags & kLayerCATrace) ? 1 : 0;
    blackColorIndex = Color2Index(Q3DbgColor);

    // During motion, groups that show only side chains are left out unless live side chains are
    // enabled.
    const u32 mask =
        (gShowSidechainsWhenBackboneHidden && !(moving && !gLiveDrawSidechains)) ? 3u : 1u;
    GroupsHdl = L.groups;
    AtomNamesHdl = L.atoms;
    if (DrawGL()) {
        // Ambient and diffuse follow the current colour (colour material). They are not set
        // to black first: Mesa does not copy an unchanged current colour into the material
        // again, so a second pass would draw every object black.
        const GLfloat black[4] = {0, 0, 0, 1};
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.5f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glLineWidth(gLineWidth);
    }

    // Decimation: while the view moves, keep the estimate of 15 lines per shown group within
    // the line budget by considering only every gLiveDrawIncrement-th group.
    u32 shown = 0;
    for (u32 i = 0; L.groups && i < L.nbGroups; ++i)
        if (L.groups[i] && (L.groups[i]->flags & mask)) ++shown;
    // With a budget of 3000 lines, 200 shown groups estimate exactly 3000 and all are considered;
    // 201 give 3015 and start the thinning.
    const bool decimate = moving && static_cast<u32>(15 * shown) > static_cast<u32>(gDrawMaxLines);
    // A setting below 1 becomes 1, which keeps the remainder below from dividing by zero.
    const u32 increment = gLiveDrawIncrement < 1 ? 1u : static_cast<u32>(gLiveDrawIncrement);
    u32 counter = 0;

    for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
        // Looking before the thinning test keeps the interval fixed in table positions, even when
        // most groups are skipped.
        if (i % kGroupsBetweenPressLooks == 0 && FrameStopsForPress()) break;
        if (decimate) {
            // Hidden groups are counted too, so the choice depends on table position alone: an
            // increment of 3 considers indices 2, 5 and 8.
            ++counter;
            if (counter % increment != 0) continue;
        }
        GroupRecord *g = L.groups[i];
        // Neighbours are the adjacent table entries, not the last or next group drawn; they may be
        // hidden or null.
        NextAGPtr = (i + 1 < L.nbGroups) ? L.groups[i + 1] : nullptr;
        PreviousAGPtr = (i > 0) ? L.groups[i - 1] : nullptr;
        if (!g || !(g->flags & mask)) {
            ++nbGroupsRendered;
            continue;
        }
        spacefill = ((g->flags & kGroupVdwDots) && gGLcomplexRendering) ? 1 : 0;
        GL_create_obj(g->backboneColor);
        CallGroupDrawer(layer, g, static_cast<u16>(i));
        // Cleared at once, because Atom would otherwise withhold element colours from whatever is
        // drawn after this group.
        spacefill = 0;
        if (g->points && g->pointCount && (g->flags & kGroupPointCloud))
            DrawPoints(layer, g, static_cast<u16>(i));
        ++nbGroupsRendered;
    }

    // A frame that stopped for a press is not shown: the rest of the layer is not drawn, and
    // the GL state the walk changed is put back (the solids gathered go with the pass's end).
    if (FrameStoppedForPress()) {
        if (DrawGL()) {
            glDisable(GL_CULL_FACE);
            glLineWidth(1.0f);
            glDisable(GL_COLOR_MATERIAL);
        }
        return;
    }

    if (DrawGL()) {
        // The gathered solids are drawn before culling and line width are reset.
        FlushSolids();
        glDisable(GL_CULL_FACE);
        glLineWidth(1.0f);
    }
    if (gRealTimeDrawEDM || !moving) DrawMaps();
    if (gDrawRefAxis) DoDrawGLAxis(0, 1);
    if (L.flags & kLayerAxes) DoDrawGLAxis(layer, 0);
    if (gDrawLabels && (!moving || (gLiveDrawSidechains && gRealTimeDrawLabels))) {
        // The label kind limits only the atom labels; user labels are drawn in either case.
        if (gLabelDisplayKind >= 2 && gLabelDisplayKind <= 5) DrawAtomLabels(layer);
        DrawUserLabels(layer);
    }
    if (L.flags & kLayerForces) DrawForceVectors(layer);
    if ((!moving || gLiveDrawHydrogens) && L.nbHydrogens && (L.flags & kLayerShowHydrogens)) {
        // The width went back to 1 after the group loop, so the hydrogens need the chosen width
        // set again.
        if (DrawGL()) glLineWidth(gLineWidth);
        Draw_H(layer, 0);
        if (DrawGL()) glLineWidth(1.0f);
    }
    if ((!moving || (gLiveDrawSidechains && gRealTimeDrawHbonds)) && L.nbHbonds &&
        (L.flags & kLayerShowHbonds))
        DrawHbond(layer);
    // Dots and surfaces may blend over the solids: those gathered so far are drawn first.
    if (DrawGL()) FlushSolids();
    if ((L.flags & kLayerAccessibleDots) && !moving) DrawAccessibleDotsGL(layer);
    if ((L.flags & kLayerDots) && !gGLcomplexRendering) DrawDots(layer);
    if (L.flags & kLayerRibbon) {
        // Splines stand in for the solid ribbon when it is turned off, when no ribbon settings
        // exist, or during motion unless solidWhileMoving is set.
        if (Ribbons_Prefs && Ribbons_Prefs->solidRibbon &&
            (!moving || Ribbons_Prefs->solidWhileMoving))
            DrawRibbon(layer);
        else
            DrawSplines(layer);
        // The ribbon's triangles are drawn before any surface blends over them.
        if (DrawGL()) FlushSolids();
        DrawRibbonLabels(layer);
    }
    if (L.nbSurfaceVertices && (L.flags & kLayerDots)) {
        // The kind used in motion is stored one higher than the real one, so that 0 can mean no
        // surface: 3 draws kind 2.
        if (!moving)
            DrawSurface(layer, gSurfaceRenderKind);
        else if (gSurfaceRealTimeRenderKind)
            DrawSurface(layer, static_cast<u16>(gSurfaceRealTimeRenderKind - 1));
    }
    // The last solids must go out while colour material is still enabled, since their ambient and
    // diffuse parts follow the current colour.
    if (DrawGL()) {
        FlushSolids();
        glDisable(GL_COLOR_MATERIAL);
    }
}

// Each ribbon group adds 4 to the total on top of its own 1: a visible layer of 100 groups with 20
// ribbon groups gives 180. nbLayer is itself a valid index, hence the inclusive test.
void CountNbGroups2Render() {
    nbGroups2Render = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        if (!(L.flags & kLayerVisible)) continue;
        nbGroups2Render += L.nbGroups;
        if (L.flags & kLayerRibbon)
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
                if (L.groups[g] && (L.groups[g]->flags & kGroupRibbon)) nbGroups2Render += 4;
    }
    nbGroupsRendered = 0;
}

void DrawVectorizedProt(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    for (u32 v = 0; L.ssVectors && v < L.nbSSVectors; ++v) {
        const SSVector &s = L.ssVectors[v];
        // A vector whose first group is out of range or null is skipped, because its colours come
        // from that group.
        if (!L.groups || s.first >= L.nbGroups || !L.groups[s.first]) continue;
        GroupRecord *g = L.groups[s.first];
        theColorForFastLine = ColorOrEntry(g->sideColor, 0);
        if (RenderLikeGL() && g->sideColor != g->backboneColor) GL_create_obj(g->sideColor);
        CPKcolors = 0;
        f64 a[3], b[3];
        // The layer's own movement is applied here; Bond and Atom then add the view matrix, so the
        // points must not be view-transformed beforehand.
        transformPoint(a, s.start[0], s.start[1], s.start[2], L.moveMatrix);
        transformPoint(b, s.end[0], s.end[1], s.end[2], L.moveMatrix);
        Bond(a[0], a[1], a[2], b[0], b[1], b[2]);
        // The atom sits only at the end point and so marks the direction. Its element serves to
        // pick a colour: kind 0x400 gives oxygen, entry 3, and other kinds sulphur, entry 5, when
        // element colouring applies.
        AtomSymbol = (s.kind == 0x400) ? 8 : 16;
        Atom(b[0], b[1], b[2]);
    }
}

} // namespace ormex
