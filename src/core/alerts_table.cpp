// The numbered message table: texts of the progress window and of a few start-up notes.
#include "core/alerts.h"

#include <cstring>

namespace ormex {

namespace {

// Turns a message number into a fixed English text and copies it into a buffer the caller owns.
// The lookup is a plain switch over string literals, so it allocates nothing and keeps no state
// between calls. MyGetIndString is the way in from outside: it passes the number to the lookup and
// copies the result. Callers know a text only by its number, so renumbering a case changes what
// they show.
const char *IndexedText(u16 index) {
    switch (index) {
    case 1:
        return "Cannot move anything because no layer is marked as 'can move' in the control Panel";
    case 2:
        return "Enlargement (%)";
    case 3:
        return "Rotation";
    case 4:
        return "Translation";
    case 5:
        return "Reading PDB file...";
    case 6:
        return "Cannot open the PDB file...";
    case 7:
        return "Save Pict As...";
    case 8:
        return "Cannot create the image preview";
    case 9:
        return "Cannot add the image preview (not enough memory)";
    case 10:
        return "Out of memory. Reduce the display window size.";
    case 11:
        return "Impossible to create the display window...";
    case 12:
        return "Sorry, Ormex needs a 256 color monitor.";
    case 13:
        // The adjacent literals join into one string of 135 characters, the longest in the table;
        // the blank ending each piece keeps the words apart.
        return "Ormex for OSX requires that screen depth is set to thousands of colors. The "
               "current "
               "setting will be restored at the end of the session.";
    case 14:
        return "Ormex needs System 7 (or greater),  Color QuickDraw, and a PowerMac or a FPU+ Mac.";
    case 15:
        return "Sorry, Ormex runs only on PowerMacs, WinNT,95, SGI and RedHatLinux";
    case 16:
        return "You should use Ormex fpu+ on this Macintosh.";
    case 17:
        return "Creating POV files...";
    case 18:
        return "Saving PDB file...";
    case 19:
        return "Computing H-bonds (intermolecular only)";
    case 20:
        return "Computing putative H-bonds (intermolecular)";
    case 21:
        return "Rendering with QuickDraw3D...";
    case 22:
        return "Computing Structural Alignment...";
    case 23:
        return "Processing Surface...";
    case 24:
        return "Reconstructing Sidechains...";
    case 25:
        return "Building Backbone...";
    case 26:
        return "Evaluating Clashes...";
    case 27:
        return "Fixing Sidechains...";
    case 28:
        return "Generating Loops...";
    case 29:
        return "Processing Files...";
    case 30:
        return "Deriving Potential...";
    case 31:
        return "Loading File and Deriving Potential...";
    case 32:
        return "Progress...";
    case 33:
        return "Computing Electrostatic Potential...";
    case 34:
        return "Heating";
    case 35:
        return "Annealing";
    case 36:
        return "Equilibrating";
    case 37:
        return "Saving picture ...";
    case 38:
        return "Preparing for PB computation ...";
    case 39:
        return "Searching the pattern...";
    // Stands apart from the run 1 to 39: the numbers 40 to 98 have no case and reach the default.
    case 99:
        return "Assigning Parent Groups";
    // Takes 0 and every other number without a case, so the result is never null and the copy
    // always has a source.
    default:
        return "Completion";
    }
}

} // namespace

// The buffer must hold 256 bytes however short the text is: strncpy fills the rest with zeros, so
// "Heating" (7 characters) still writes all 256. A null buffer is left alone.
void MyGetIndString(char *buffer, u16 index) {
    if (!buffer) return;
    // Every text of the table fits the 256-byte buffer the callers give.
    std::strncpy(buffer, IndexedText(index), 255);
    // strncpy adds no terminator when a text has 255 or more characters; this byte would then end
    // the cut text.
    buffer[255] = 0;
}

} // namespace ormex
