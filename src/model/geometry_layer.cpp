// Whole-layer axis rotations: every coordinate slot, the hydrogen table and the box corners.
#include "model/geometry.h"
#include "model/records.h"

namespace ormex {

namespace {

void RotateLayer(i16 layer, f64 angle, void (*rot)(f64, f64 (*)[3], i16)) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (L.groups) {
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord *gr = L.groups[g];
            if (!gr) continue;
            f64(*c)[3] = gr->coords();
            // The point routines take a 16-bit count: go in chunks.
            for (u32 done = 0; done < gr->atomCount;) {
                u32 n = gr->atomCount - done;
                if (n > 32767) n = 32767;
                rot(angle, c + done, static_cast<i16>(n));
                done += n;
            }
        }
    }
    if (L.hydrogens) {
        for (u32 h = 0; h < L.nbHydrogens; ++h) {
            f64 p[1][3] = {{L.hydrogens[h].x, L.hydrogens[h].y, L.hydrogens[h].z}};
            rot(angle, p, 1);
            L.hydrogens[h].x = p[0][0];
            L.hydrogens[h].y = p[0][1];
            L.hydrogens[h].z = p[0][2];
        }
    }
    rot(angle, L.bbox, 8);
}

} // namespace

void ROTz(i16 layer, f64 angle) {
    RotateLayer(layer, angle, &zRot);
}
void ROTy(i16 layer, f64 angle) {
    RotateLayer(layer, angle, &yRot);
}
void ROTx(i16 layer, f64 angle) {
    RotateLayer(layer, angle, &xRot);
}

} // namespace ormex
