// Van der Waals dots of the groups that ask for them (and of the layer's hydrogens), and
// the molecular surface of a layer as a dotted mesh, a mesh or filled triangles.
#include <GL/gl.h>

#include <cmath>

#include "model/layer_parts.h"
#include "model/records.h"
#include "render/colour.h"
#include "render/draw_atoms.h"
#include "render/graphic_window.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "render/walk.h"
#include "render/walk_record.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Draws dotted spheres around the atoms and hydrogens of flagged groups, and the stored surface
// triangles of a layer. DrawDots sets a colour, opens a point batch, sends the dots that are not
// buried through Dot, and closes the batch before the next atom. Dot either records model
// coordinates or applies the view matrix and calls OpenGL directly. DrawSurface works only with
// direct OpenGL output and changes blending, stippling and shading state, which it sets again at
// its end.
void DotColour(u32 index) {
    theColorForFastLine = index;
    if (!DrawGL()) return;
    if (Anaglyph()) {
        const f32 *e = AnaglyphEyeColor();
        glColor3f(e[0], e[1], e[2]);
    } else {
        const RGBColor c = Index2Color(index);
        glColor3f(c.red / 65535.f, c.green / 65535.f, c.blue / 65535.f);
    }
}

// Uses the same DrawGL test as EndDots, so glBegin and glEnd stay paired; while recording, both do
// nothing.
void BeginDots() {
    if (DrawGL()) glBegin(GL_POINTS);
}
void EndDots() {
    if (DrawGL()) glEnd();
}
void Dot(const f64 q[3]) {
    if (RenderType == kRenderRecord) {
        // The recorder gets untransformed coordinates, whereas the OpenGL branch applies the view
        // matrix itself.
        RecordPoint(q[0], q[1], q[2]);
    } else if (DrawGL()) {
        f64 v[3];
        TransformCoord(v, q[0], q[1], q[2], *gCurViewMatrix);
        glVertex3d(v[0], v[1], v[2]);
    }
}

// Judges an atom by its projected centre, window borders included; an atom centred outside gets no
// dots at all.
bool OnScreen(const f64 p[3]) {
    i16 s[2];
    GL_IntersectScreen(s, p);
    return s[0] >= 0 && s[1] >= 0 && s[0] <= RenderW && s[1] <= RenderH;
}

// Reference atom of a group for the slab test: CA of an amino acid, C1' of a nucleotide;
// null for a hetero group (its atoms are tested one by one).
const f64 *SlabReference(const GroupRecord *g) {
    if (g->kind <= 89) return SlotAt(g, 1);
    if (g->kind < 127) return SlotAt(g, 10);
    return nullptr;
}

} // namespace

// Angle in degrees between neighbouring dots; a higher density gives a smaller angle. Density 3
// and values not listed get 36, which puts parallels at -90, -54, -18, 18, 54 and 90 degrees.
// Callers convert to radians.
f64 DotAngleStep(i16 density) {
    switch (density) {
    case 1:
        return 60;
    case 2:
        return 40;
    case 4:
        return 30;
    case 5:
        return 24;
    case 6:
        return 20;
    case 7:
        return 18;
    case 8:
        return 15;
    case 9:
        return 12;
    case 10:
        return 9;
    case 11:
        return 6;
    case 12:
        return 3;
    default:
        return 36;
    }
}

void DrawDots(i16 layer) {
    const LayerRecord &L = PDB[layer];
    const f64 a = DotAngleStep(gDotDensity) * M_PI / 180.0;
    for (u32 gi = 0; L.groups && gi < L.nbGroups; ++gi) {
        GroupRecord *g = L.groups[gi];
        if (!g || !(g->flags & kGroupVdwDots) || !GroupVisible(g)) continue;
        const f64 *ref = SlabReference(g);
        // For a hetero group ref is null and the test moves to the single atoms below.
        if (slab && ref && !InSlab(ref)) continue;
        const bool hetero = g->kind == kKindHetero;
        u32 n = g->atomCount;
        // With the side chain hidden only the leading main-chain slots get dots: 4 for an amino
        // acid, 11 for a nucleotide. A hetero group keeps all its atoms.
        if (!(g->flags & kGroupSideChainShown)) {
            if (g->kind <= 89)
                n = n < 4 ? n : 4;
            else if (!hetero)
                n = n < 11 ? n : 11;
        }
        // Matches the anchor CA of Draw_BackBone: when the side chain is shown without its
        // backbone, slots 0, 2 and 3 are left out and the CA keeps its dots.
        const bool noBackbone = g->kind <= 89 && (g->flags & kGroupSideChainShown) &&
                                !(g->flags & kGroupShown) && gShowSidechainsWhenBackboneHidden;
        for (u32 s = 0; s < n; ++s) {
            if (noBackbone && (s == 0 || s == 2 || s == 3)) continue;
            if (g->kind <= 89 && s == 3 && !gDrawBackboneCO) continue;
            const f64 *p = g->coords()[s];
            if (IsUndefinedCoord(p) || !OnScreen(p)) continue;
            if (hetero && slab && !InSlab(p)) continue;
            const u16 el = (L.atoms && L.atoms[gi]) ? L.atoms[gi][s].element : 0;
            const f64 r = ElementRadius(el);
            DotColour(el < kNbElements ? periodicTable[el].color : 0);
            BeginDots();
            ForEachSphereDot(p, r, a, [&](const f64 *q) {
                // Drops a dot that lies inside another atom of the same group, hidden atoms
                // included; other groups are not looked at. For two atoms of radius 1.5 placed 1.5
                // apart, the dot facing the neighbour is at distance 0 and goes, the one on the
                // far side is at 3.0 and stays.
                for (u32 j = 0; j < g->atomCount; ++j) {
                    if (j == s) continue;
                    const f64 *o = g->coords()[j];
                    const f64 rj =
                        ElementRadius((L.atoms && L.atoms[gi]) ? L.atoms[gi][j].element : 0);
                    const f64 dx = q[0] - o[0], dy = q[1] - o[1], dz = q[2] - o[2];
                    if (dx * dx + dy * dy + dz * dz < rj * rj) return; // buried
                }
                // An atom inside the slab can still have dots outside it, so each dot is tested
                // too.
                if (slab && !InSlab(q)) return;
                Dot(q);
            });
            EndDots();
        }
    }
    // Hydrogens need the layer's flag and both global switches, besides the dot flag of their
    // group checked below.
    if (!(L.hydrogens && L.nbHydrogens && (L.flags & kLayerShowHydrogens) && gDrawHydrogens &&
          gDrawSidechains))
        return;
    DotColour(gIndexColor[kColorHydrogen]);
    for (u32 h = 0; h < L.nbHydrogens; ++h) {
        const HydrogenRecord &H = L.hydrogens[h];
        const f64 hp[3] = {H.x, H.y, H.z};
        if (!OnScreen(hp)) continue;
        if (H.group >= L.nbGroups || !L.groups[H.group]) continue;
        GroupRecord *g = L.groups[H.group];
        if (!(g->flags & kGroupVdwDots) || !GroupVisible(g) || g->kind == kKindHetero) continue;
        const f64 *ref = SlabReference(g);
        if (slab && ref && !InSlab(ref)) continue;
        // A hydrogen follows its parent atom: on slots 0 to 3 it disappears with a hidden
        // backbone, on later slots with a hidden side chain.
        if (H.parentAtom < 4 && gShowSidechainsWhenBackboneHidden && !(g->flags & kGroupShown))
            continue;
        if (H.parentAtom >= 4 && !(g->flags & kGroupSideChainShown)) continue;
        const f64 *pp = SlotAt(g, H.parentAtom);
        const u16 pe = (L.atoms && L.atoms[H.group] && H.parentAtom < g->atomCount)
                           ? L.atoms[H.group][H.parentAtom].element
                           : 0;
        const f64 r = ElementRadius(pe);
        DotColour(gIndexColor[kColorHydrogen]);
        BeginDots();
        // Steps by the same angle on every parallel instead of the same arc, so dots crowd towards
        // the poles. At 36 degrees each parallel gets 11 dots, the first and last at the same
        // place.
        for (int i = 0;; ++i) {
            const f64 th = -M_PI / 2 + i * a;
            if (th > M_PI / 2 + 1e-9) break;
            const f64 c = std::cos(th);
            for (int j = 0;; ++j) {
                const f64 ph = 2 * M_PI - j * a;
                if (ph < -1e-9) break;
                const f64 q[3] = {hp[0] + 1.1 * std::cos(ph) * c, hp[1] + 1.1 * std::sin(th),
                                  hp[2] + 1.1 * std::sin(ph) * c};
                const f64 dx = q[0] - pp[0], dy = q[1] - pp[1], dz = q[2] - pp[2];
                // Only the parent atom can bury a hydrogen's dot.
                if (dx * dx + dy * dy + dz * dz >= r * r) Dot(q);
            }
        }
        EndDots();
    }
}

// Kind 2 fills the triangles, kind 0 draws their outlines stippled, and other kinds draw plain
// outlines.
void DrawSurface(i16 layer, u16 kind) {
    const LayerRecord &L = PDB[layer];
    if (!DrawGL() || !L.surfVertices || !L.surfTriangles) return;
    f32 alpha = 1;
    GLboolean blendWasOn = GL_FALSE;
    if (kind == 0) {
        glLineStipple(1, 0xFF00);
        glEnable(GL_LINE_STIPPLE);
    } else if (kind == 2) {
        // Transparency is a percentage: 40 gives an alpha of 0.6. Anaglyph drawing stays opaque.
        alpha = Anaglyph() ? 1.f : 1.f - 0.01f * gSurfTransparency;
        if (alpha < 0.99f) {
            // Remembered so that blending is switched off at the end only if it was off before.
            blendWasOn = glIsEnabled(GL_BLEND);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glShadeModel(GL_SMOOTH);
        glPolygonMode(GL_FRONT, GL_FILL);
        // One batch holds all filled triangles, so until the closing glEnd the loop may issue only
        // per-vertex calls. Outlines open a batch per triangle instead.
        glBegin(GL_TRIANGLES);
    }
    const bool moved = (L.flags & kLayerMoved) != 0;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        const GroupRecord *gs[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            if (T.v[k] >= L.nbSurfaceVertices) {
                ok = false;
                break;
            }
            const u16 gi = L.surfVertices[T.v[k]].group;
            gs[k] = gi < L.nbGroups ? L.groups[gi] : nullptr;
            // All three corners must belong to groups that show their surface; one hidden corner
            // drops the triangle.
            ok = gs[k] && (gs[k]->flags & kGroupSurface);
        }
        if (!ok) continue;
        if (L.surfPieces && T.piece <= L.nbSurfacePieces && !(L.surfPieces[T.piece].flags & 1))
            continue;
        // The whole triangle is kept or dropped by slot 1 of its first corner's group.
        if (slab && !InSlab(SlotAt(gs[0], 1))) continue;
        if (kind != 2) glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; ++k) {
            const SurfaceVertex &V = L.surfVertices[T.v[k]];
            // blackColorIndex on the group means no surface colour of its own, so the colour
            // stored with the vertex is used.
            const u32 ci = gs[k]->surfaceColor == blackColorIndex ? V.color : gs[k]->surfaceColor;
            if (Anaglyph()) {
                const f32 *e = AnaglyphEyeColor();
                glColor4f(e[0], e[1], e[2], alpha);
            } else {
                const RGBColor c = Index2Color(ci);
                glColor4f(c.red / 65535.f, c.green / 65535.f, c.blue / 65535.f, alpha);
            }
            f64 p[3] = {V.x, V.y, V.z}, n[3] = {V.nx, V.ny, V.nz};
            // Vertices are stored as they were before the layer was moved; the move has to be
            // applied ahead of the view matrix.
            if (moved) {
                f64 q[3], m[3];
                TransformCoord(q, p[0], p[1], p[2], L.moveMatrix);
                TransformNormal(m, n[0], n[1], n[2], L.moveMatrix);
                for (int j = 0; j < 3; ++j) {
                    p[j] = q[j];
                    n[j] = m[j];
                }
            }
            f64 vp[3], vn[3];
            TransformCoord(vp, p[0], p[1], p[2], *gCurViewMatrix);
            TransformNormal(vn, n[0], n[1], n[2], *gCurViewMatrix);
            glNormal3d(vn[0], vn[1], vn[2]);
            glVertex3d(vp[0], vp[1], vp[2]);
        }
        if (kind != 2) glEnd();
    }
    if (kind == 2) {
        // glDisable is not allowed inside a batch, so the batch is closed first.
        glEnd();
        if (alpha < 0.99f && !blendWasOn) glDisable(GL_BLEND);
    }
    glShadeModel(Q3DuseMeshes ? GL_SMOOTH : GL_FLAT);
    if (kind == 0) glDisable(GL_LINE_STIPPLE);
}

} // namespace ormex
