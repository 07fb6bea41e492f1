// User distance labels of a layer.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

struct UserLabelRecord {
    u16 group1;
    u16 group2;
    u16 atom1;          // 65535 for a hydrogen
    u16 atom2;
    f32 distance;
    f64 p1[3];          // ends of the label's dotted line, layer coordinates
    f64 p2[3];
    char text[16];      // at most 15 characters
};

} // namespace ormex
