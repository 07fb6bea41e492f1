// Overlays of the OpenGL walk that do not go through the residue drawers: atom labels, the
// user's distance labels and the force vectors. (The accessible dots are in draw_hbond.cpp.)
#include <cmath>
#include <cstring>

#include "core/fileutil.h"
#include "model/layer_parts.h"
#include "model/records.h"
#include "render/colour.h"
#include "render/draw_atoms.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Each label sits at its atom's position; the group decides whether labels appear and in which
// colour, gLabelDisplayKind what they say.
void DrawAtomLabels(i16 layer) {
    const LayerRecord &L = PDB[layer];
    // Tests the two lowest flag bits: normally bit 0 must be set, with the setting on either bit
    // is enough.
    const u32 mask = gShowSidechainsWhenBackboneHidden ? 3u : 1u;
    for (u32 gi = 0; L.groups && gi < L.nbGroups; ++gi) {
        const GroupRecord *g = L.groups[gi];
        if (!g || !(g->flags & kGroupLabelShown) || !(g->flags & mask)) continue;
        const bool amino = g->kind < 90, hetero = g->kind == kKindHetero;
        // Amino acids are tested against the slab by slot 1 and nucleotides by slot 10, as a
        // whole; hetero groups are tested atom by atom further down.
        if (slab && amino && !InSlab(SlotAt(g, 1))) continue;
        if (slab && !amino && !hetero && !InSlab(SlotAt(g, 10))) continue;
        u32 n = g->atomCount;
        // With the side chain hidden, only backbone slots keep labels: 0 to 3 for amino acids, 0
        // to 10 for nucleotides. An amino acid of 9 atoms gets at most 4, one of 3 atoms keeps 3.
        // Hetero groups are not cut.
        if (!(g->flags & kGroupSideChainShown)) {
            if (amino)
                n = n < 4 ? n : 4;
            else if (!hetero)
                n = n < 11 ? n : 11;
        }
        if (n == 0) continue;
        const RGBColor colour = g->labelColor ? Index2Color(g->labelColor) : gLabelColor;
        for (u32 s = 0; s < n; ++s) {
            const f64 *p = g->coords()[s];
            if (hetero && slab && !InSlab(p)) continue;
            // Slot 3 has no label while the backbone CO is not drawn.
            if (amino && s == 3 && !gDrawBackboneCO) continue;
            if (IsUndefinedCoord(p)) continue;
            char text[64] = {};
            const AtomRecord *a = (L.atoms && L.atoms[gi]) ? &L.atoms[gi][s] : nullptr;
            if (!a) continue;
            switch (gLabelDisplayKind) {
            case 2:
                // The name need not end in a zero, since text starts zeroed and is longer than the
                // copy.
                std::memcpy(text, a->name, 4);
                break;
            case 3:
                if (a->element < kNbElements)
                    std::memcpy(text, periodicTable[a->element].symbol, 2);
                break;
            case 4:
                DBL2Str(a->charge, text, 3);
                break;
            default:
                Long2Str(a->atomType, text);
                break;
            }
            GL_draw_string(p[0], p[1], p[2], text, colour);
        }
    }
}

void DrawUserLabels(i16 layer) {
    const LayerRecord &L = PDB[layer];
    for (u32 i = 0; L.userLabels && i < L.nbUserLabels; ++i) {
        const UserLabelRecord &u = L.userLabels[i];
        // Both ends must lie in the slab, or line and text are both left out.
        if (slab && !(InSlab(u.p1) && InSlab(u.p2))) continue;
        theColorForFastLine = yellowIndex;
        DoDrawGLLineDotted(u.p2[0], u.p2[1], u.p2[2], u.p1[0], u.p1[1], u.p1[2]);
        // One byte longer than the field, so a completely filled text still ends in a zero.
        char text[sizeof u.text + 1] = {};
        std::memcpy(text, u.text, sizeof u.text);
        GL_draw_string((u.p1[0] + u.p2[0]) * 0.5, (u.p1[1] + u.p2[1]) * 0.5,
                       (u.p1[2] + u.p2[2]) * 0.5, text, gDistanceColor);
    }
}

// Arrows have one fixed length; the size of the force shows in the colour alone.
void DrawForceVectors(i16 layer) {
    const LayerRecord &L = PDB[layer];
    const u32 mask = gShowSidechainsWhenBackboneHidden ? 3u : 1u;
    for (u32 gi = 0; L.groups && gi < L.nbGroups; ++gi) {
        const GroupRecord *g = L.groups[gi];
        if (!g) continue;
        if (slab && !InSlab(SlotAt(g, g->atomCount > 1 ? 1 : 0))) continue;
        if (!(g->flags & mask)) continue;
        u32 n = g->atomCount;
        if (!(g->flags & kGroupSideChainShown)) n = n < 4 ? n : 4;
        for (u32 s = 0; L.atoms && L.atoms[gi] && s < n; ++s) {
            const f64 *f = L.atoms[gi][s].force;
            const f64 m = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            // A zero force has no direction and would divide by zero below.
            if (m == 0) continue;
            // Scales the force to length 0.75: (3,4,0) has m = 5 and becomes (0.45,0.6,0).
            f64 v[3] = {f[0] * 0.75 / m, f[1] * 0.75 / m, f[2] * 0.75 / m};
            // In a moved layer the direction must follow the move matrix; the start point p is
            // used as stored.
            if (L.flags & kLayerMoved) {
                f64 t[3];
                TransformNormal(t, v[0], v[1], v[2], L.moveMatrix);
                v[0] = t[0];
                v[1] = t[1];
                v[2] = t[2];
            }
            const f64 *p = g->coords()[s];
            // Forces of 5000 and more share the top colour. m = 1250 gives 0.25 and the blue-green
            // gradient; m = 4000 gives 0.8, so the green-red gradient receives 0.3. Each gradient
            // thus covers a range of 0.5.
            const f32 sc = static_cast<f32>(m < 5000 ? m / 5000 : 1);
            f32 a = 0, b = 0;
            RGBColor c;
            if (sc < 0.5f) {
                BlueGreenGradient(sc, &a, &b);
                c = {0, static_cast<u16>(a * 65535), static_cast<u16>(b * 65535)};
            } else {
                GreenRedGradient(sc - 0.5f, &a, &b);
                c = {static_cast<u16>(a * 65535), static_cast<u16>(b * 65535), 0};
            }
            theColorForFastLine = Color2Index(c);
            DoDrawGLLineDotted(p[0], p[1], p[2], p[0] + v[0], p[1] + v[1], p[2] + v[2]);
        }
    }
}

} // namespace ormex
