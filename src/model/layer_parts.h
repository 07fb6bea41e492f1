// The per-layer records that later subsystems fill and the model owns: secondary-structure
// vectors (alignment), the energy block (force field), the molecular surface and a group's
// point cloud (surfaces), and the user's distance labels (measuring). The layer teardown
// frees them with the layer.
#pragma once
#include "platform/types.h"

namespace ormex {

// One secondary-structure element of a layer.
struct SSVector {
    u16 first;
    u16 last;
    u32 kind; // 0x400 helix, 0x800 strand
    f64 start[3];
    f64 end[3];
};

struct EnergyPair {
    f32 raw;
    f32 smoothed;
};

// Per energy kind k (0 pair potential, 1 force field, 2 closest rotamer, 3 unused).
struct LayerEnergyBlock {
    EnergyPair *perGroup[4]; // one pair per group; null when never computed (heap blocks)
    f32 total[4];
    f32 scale[4];
    u16 groupCount[4]; // group count each per-group array was made for
};

// Molecular-surface records owned by a layer (vertex, triangle and piece tables).
struct SurfaceVertex {
    f32 x, y, z;
    f32 nx, ny, nz; // unit outward normal
    f32 scalar;     // electrostatic potential; work label of the cavity labelling
    u32 color;      // screen colour index
    u16 atom;       // atom slot of the vertex's atom
    u16 group;      // group index of that atom
};

struct SurfaceTriangle {
    u32 v[3];  // vertex indices
    u16 piece; // piece label
};

struct SurfacePiece {
    u32 color; // screen colour index
    f32 area;
    f32 volume;
    u16 red, green, blue;
    u16 displayRow;
    u16 flags; // bit 0: shown
};

// A point of a group's point cloud.
struct GroupPointRecord {
    f32 x, y, z;
    f32 value;
    u16 atom;
    u16 spare;
};

// A user distance label of a layer.
struct UserLabelRecord {
    u16 group1;
    u16 group2;
    u16 atom1; // 65535 for a hydrogen
    u16 atom2;
    f32 distance;
    f64 p1[3]; // ends of the label's dotted line, layer coordinates
    f64 p2[3];
    char text[16]; // at most 15 characters
};

} // namespace ormex
