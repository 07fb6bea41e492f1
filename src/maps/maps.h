// The map table: up to kMaxMaps density or potential maps, packed (removing a map moves
// the later slots down), with the display fields of each slot.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

constexpr int kMaxMaps = 6;

struct MapRecord {
    char name[64];          // the first 17 characters are shown
    i16 layer;              // layer that owns the map
    f32 *grid;              // grid values; null when the slot holds no map
    i32 gridSize[3];        // number of grid points stored along x, y, z
    f64 cell[6];            // a, b, c, alpha, beta, gamma
    i32 gridIntervals[3];   // grid intervals along a, b, c
    i32 blockFirst[3];      // first grid index of the stored block, x y z
    i32 blockLast[3];       // last grid index of the stored block
    i32 boxFirst[3];        // first grid index of the displayed sub-box
    i32 boxLast[3];         // last grid index of the displayed sub-box
    f64 boxHalfSize[3];     // half-sizes of the box around the centre atom (angstrom)
    u8 levelShown[2];       // contour level 1 and 2 shown
    u8 levelDotted[2];      // contour level 1 and 2 drawn dotted
    f32 level[2];           // contour levels in sigma units
    RGBColor levelColor[2]; // colours of the two levels
    f32 sigma;
    u32 displayStyle;    // 0 sub-box, 1 around the centre atom, 2 whole map fixed
    u8 corX, corY, corZ; // coarse drawing (or the section) along that axis
    u8 unitCell;         // draw the unit cell
    u16 potentialKind;   // non-zero for a potential map read from a file
};

extern MapRecord EMap[kMaxMaps];
extern u16 curEmap; // slot being contoured / shown
extern u16 nbEmap;  // number of slots in use

// Every slot's display fields at their start values (slot 1 has colours of its own).
void InitMapSlots();

} // namespace ormex
