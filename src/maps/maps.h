// The map table: up to kMaxMaps density or potential maps (and the scratch grids of the
// surface computations), packed: removing a map moves the later slots down.
//
// Grid indices are absolute: grid point i along an axis lies at the fractional coordinate
// i / gridIntervals of that axis; the axes x, y, z run along the cell edges a, b, c. The
// values of point (x, y, z) stand at ((z - firstIndex z) * extent y + (y - firstIndex y)) *
// extent x + (x - firstIndex x): x fastest, then y, then z.
//
// Protocol of a slot's writer: refuse a seventh map (MapSlotFree), set curEmap = nbEmap,
// fill the slot; on success raise nbEmap, on failure set curEmap back to 0 (the slot stays
// free; a reader frees any grid it allocated).
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

constexpr int kMaxMaps = 6;

struct MapRecord {
    char name[32];        // file name without its folder; the map window shows 17 characters
    i32 gridIntervals[3]; // grid intervals along a, b, c over one unit cell
    i32 firstIndex[3];    // first grid index of the stored block along x, y, z
    i32 lastIndex[3];     // last grid index of the stored block (inclusive)
    i32 extent[3];        // points of the stored block: last - first + 1
    i32 shownFirst[3];    // first grid index of the displayed sub-box
    i32 shownLast[3];     // last grid index of the displayed sub-box (inclusive)
    f64 halfSize[3];      // half-sizes (angstrom) of the box around the centre atom
    u8 showLevel[2];      // contour level 1 / level 2 drawn
    u8 dottedLevel[2];    // contour level 1 / level 2 drawn dotted
    f32 sigma;            // standard deviation of the values; levels are multiples of it
    f32 level[2];         // contour levels in sigma units
    RGBColor levelColor[2];
    f64 cell[6];       // a, b, c (angstrom), alpha, beta, gamma (degrees)
    f64 spacing[3];    // grid spacing along a, b, c: cell length / gridIntervals
    i32 displayStyle;  // 0 the displayed sub-box, 1 a box around the centre atom, 2 all
    u8 coarse[3];      // along x / y / z only every second grid point is used
    u8 drawCell;       // the unit cell is drawn with the map
    u16 layer;         // owning layer (the contours follow its moves)
    u16 spaceGroup;    // space-group number of a CCP4 header; 0 from the other readers
    i16 potentialKind; // 0 density; 1, 2 DelPhi / GRASP; 3, 5 computed; non-zero: potential
    f32 scale;         // potential maps: grid points per angstrom
    f32 centre[3];     // potential maps: centre of the grid (angstrom)
    f32 *grid;         // extent x * extent y * extent z values (malloc); null: no values
    f64 mean;          // mean of the values (0 without values)
};

extern MapRecord EMap[kMaxMaps];
extern u16 curEmap; // the slot every map operation acts on
extern u16 nbEmap;  // number of slots in use

// Every slot's display fields at their start values (slot 1 has colours of its own).
void InitMapSlots();

// Clamps a requested displayed sub-box into the stored block of EMap[curEmap] and stores it.
void Check_EmapBoundaries(i32 x0, i32 y0, i32 z0, i32 x1, i32 y1, i32 z1);

// Removes one map in use from the table, with or without values; later slots move down, the
// map window follows, the answer text is emptied. A free slot is left alone.
void DestroyEDM(i16 map);

// Frees the values of a slot and clears its owner and kind (the slot's count is untouched).
void EmptyMapSlot(MapRecord &m);

// Whether a map can be added: false, after the message "Maximum number of Maps exceeded.",
// when every slot is in use.
bool MapSlotFree();

// Scratch grids of the surface computations: `count` free slots from nbEmap on, not counted
// in nbEmap. Returns the first slot, or -1 after the message "Maximum number of Maps
// exceeded." when fewer than `count` slots are free. ReleaseScratchMapSlots frees their
// values and puts curEmap back to 0.
i16 ReserveScratchMapSlots(u16 count);
void ReleaseScratchMapSlots(i16 first, u16 count);

// Mean and standard deviation (sum of squares over N - 1) of n values, summed in double
// precision; sigma 0 for fewer than two values.
struct MapStatistics {
    f64 mean = 0;
    f64 sigma = 0;
    f32 min = 0;
    f32 max = 0;
};
MapStatistics ComputeMapStatistics(const f32 *values, u64 n);

// The largest map the table holds: 2^30 values (4 GB of f32, a 1024-point cube). Every
// reader refuses a larger header before allocating, which also keeps every grid index and
// point count of a map well inside i32 / i64 arithmetic.
constexpr u64 kMaxMapPoints = u64{1} << 30;

// Number of values of a block of these extents: 0 when any extent is below 1, and
// kMaxMapPoints + 1 for any count above kMaxMapPoints (the product never wraps).
u64 BlockPointCount(const i32 extent[3]);

// Number of values of a slot's stored block (BlockPointCount of its extents).
u64 MapPointCount(const MapRecord &m);

} // namespace ormex
