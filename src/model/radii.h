// The element radii file usrstuff/atm_radius.txt: a user's own van der Waals radii that
// replace the built-in ones of the element table periodicTable.
#pragma once

namespace ormex {

// Name of the radii file in usrstuff.
extern const char *const kRadiusFileName; // "atm_radius.txt"

// Reads usrstuff/atm_radius.txt when it exists (a missing file changes nothing).
void ReadPeriodicTable();

// The same from any file. Line 1 is a header; every other line is an element symbol, a
// tab and a radius in angstrom. Only the first two characters of the symbol count (the
// first upper case as in the table, the second in any case); lines naming no element,
// lines without a radius and radii outside 0 < r <= kMaxElementRadius change nothing.
// Returns the number of radii changed.
int ReadPeriodicTableFrom(const char *path);

// Largest radius accepted from the file (angstrom).
constexpr double kMaxElementRadius = 10.0;

} // namespace ormex
