// The Ramachandran window's points, shared by its drawing and its mouse handling.
#pragma once
#include <vector>

#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

struct GroupRecord;

// One group's point in window pixels; -1 for a coordinate whose torsion is not formed.
struct RachaPoint {
    i16 x, y;
};
// One point per group of the plotted layer, with the layer they belong to. Readers walk at
// most the points the buffer holds.
struct RachaPointBuffer {
    i16 layer = -1;
    std::vector<RachaPoint> points;
};
extern RachaPointBuffer gRachaPoints;

// Fills the points of the layer (group by group, from phi and psi).
void chainAngles(i16 layer);
// Whether the plot shows the group: selected, and not a glycine or proline left out.
bool RachaShows(const GroupRecord *g);
// W and H of the plot for the window's size now (at least 1).
void RachaSize(i32 *W, i32 *H);
// Drawing colour and background: white on black, or black on white.
RGBColor RachaInk();
RGBColor RachaPaper();

} // namespace ormex
