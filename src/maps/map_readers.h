// Readers of the density and potential maps other programs write: X-PLOR formatted maps,
// CCP4 / MRC binary maps (mode 2), DN6 and BRIX brick maps, DelPhi / GRASP potential maps.
// Each reads one file, plain or gzip-compressed, into the slot curEmap that its caller has
// set to the first free slot (maps/maps.h gives the writer protocol).
//
// 0 success, 1 failure. A failure shows a message naming the file (a file that cannot be
// opened fails without one) and leaves the slot without values, so the table is as it was.
// A density map asks the map dialog before its values are read; when that is cancelled the
// load succeeds without values (the slot then draws only its unit cell).
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

struct MapRecord;

u32 LoadMap(const char *path);       // X-PLOR formatted density map
u32 LoadCCP4Map(const char *path);   // CCP4 / MRC density map
u32 LoadDN6Map(const char *path);    // DN6 or BRIX brick density map
u32 LoadDelPhiMap(const char *path); // DelPhi / GRASP potential map

// The map dialog the density readers ask after reading a header (0 OK, 1 Cancel). The frame
// installs the real dialog; the default accepts.
void InstallMapDialog(u16 (*dialog)());

// The format readers on an open stream of `size` bytes, into slot m, without the dialog's
// frame around them: what the loaders above call after opening the file, and what the
// fuzzing targets drive. `name` is the file name used in messages.
enum class MapFormat : u8 { XPlor, CCP4, DN6, DelPhi };
u32 ReadMapStream(MapFormat format, std::FILE *f, u64 size, MapRecord &m, const char *name);

} // namespace ormex
