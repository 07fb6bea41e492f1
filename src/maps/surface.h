// Molecular-surface records owned by a layer (vertex, triangle and piece tables) and the
// point cloud of a group.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

struct SurfaceVertex {
    f32 x, y, z;
    f32 nx, ny, nz;     // unit outward normal
    f32 scalar;         // electrostatic potential; work label of the cavity labelling
    u32 color;          // screen colour index
    u16 atom;           // atom slot of the vertex's atom
    u16 group;          // group index of that atom
};

struct SurfaceTriangle {
    u32 v[3];           // vertex indices
    u16 piece;          // piece label
};

struct SurfacePiece {
    u32 color;          // screen colour index
    f32 area;
    f32 volume;
    u16 red, green, blue;
    u16 displayRow;
    u16 flags;          // bit 0: shown
};

struct GroupPointRecord {
    f32 x, y, z;
    f32 value;
    u16 atom;
    u16 spare;
};

} // namespace ormex
