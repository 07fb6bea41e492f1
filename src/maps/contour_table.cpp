// The case table of the marching-cubes engine: for each folded cube code 1 .. 127 (a code
// above 127 is folded to 255 - code with inverted normals) the triangles (t), polygons (p)
// and face patches (f and a face name) that SolidifyCube emits, in order. The second column
// holds the patches that close the ambiguous faces (faces whose diagonal corners lie on the
// same side of the level). Vertices are edge numbers (maps/contour.h).
//
// On an ambiguous face the first column of a row that is not inverted cuts the row's low
// corners off one by one; an inverted row cuts its high corners off instead, and a folded
// code swaps low and high. Two cubes sharing the face may thus cut it the two ways, leaving
// the quadrilateral between the cuts open: the patch of either cube closes it.
#include <cstdlib>
#include <cstring>

#include "maps/contour.h"

namespace ormex {

namespace {

// One row as written by hand. ParsePrimitives turns the two strings into CasePrimitive lists when
// Table is built, so a change to the notation has to be made in the rows and in the parser
// together.
struct RowText {
    // 1 when the triangles wrap the high corners instead of the low ones. The winding alone does
    // not tell: rows 1 and 126 both cut corner 7 with "t 6 7 11", though that corner is low in row
    // 1 and high in row 126. The flag and the edge lists therefore have to change together.
    u8 inverted;
    // At most six primitives, the room Table gives this column; the longest rows (91, 94 and 122)
    // use five.
    const char *always;
    // At most twelve primitives, which row 90 uses up with two triangles on each of the six faces.
    // A lone patch is an f entry that names its face, as in row 5. Rows that close several faces
    // give two triangles for each, as in row 26, and FaceOf works out their face later. An empty
    // string means no patch.
    const char *centre;
};

// The entry for code c sits at index c - 1, so the order of the rows is their key and the trailing
// numbers are only a reading aid. Row 1 cuts corner 7 (edges 6, 7 and 11 meet there), row 2 corner
// 6, row 64 corner 1: corner k has the value 1 << (7 - k). Row 3 joins corners 7 and 6, so edge 6
// between them is not crossed and the cut is the quadrilateral 7 11 10 5. Corner 0 would be 128,
// which is why it is never low in a folded code.
constexpr RowText kRows[127] = {
    {0, "t 6 7 11", ""},                          // 1
    {0, "t 6 10 5", ""},                          // 2
    {0, "p 7 11 10 5", ""},                       // 3
    {0, "t 4 5 9", ""},                           // 4
    {0, "t 4 5 9; t 6 7 11", "fz1 5 4 7 6"},      // 5
    {0, "p 4 6 10 9", ""},                        // 6
    {0, "p 4 7 11 10 9", ""},                     // 7
    {0, "t 8 7 4", ""},                           // 8
    {0, "p 8 11 6 4", ""},                        // 9
    {0, "t 8 7 4; t 6 10 5", "fz1 7 6 5 4"},      // 10
    {0, "p 8 11 10 5 4", ""},                     // 11
    {0, "p 8 7 5 9", ""},                         // 12
    {0, "p 8 11 6 5 9", ""},                      // 13
    {0, "p 8 7 6 10 9", ""},                      // 14
    {0, "p 8 11 10 9", ""},                       // 15
    {0, "t 11 3 2", ""},                          // 16
    {0, "p 7 3 2 6", ""},                         // 17
    {0, "t 11 3 2; t 6 10 5", "fx1 11 2 10 6"},   // 18
    {0, "p 7 3 2 10 5", ""},                      // 19
    {0, "t 11 3 2; t 4 5 9", ""},                 // 20
    {0, "t 4 5 9; p 7 3 2 6", "fz1 4 7 6 5"},     // 21
    {0, "t 11 3 2; p 4 6 10 9", "fx1 11 2 10 6"}, // 22
    {0, "p 10 9 4 7 3 2", ""},                    // 23
    {0, "t 11 3 2; t 8 7 4", "fy0 11 7 8 3"},     // 24
    {0, "p 2 6 4 8 3", ""},                       // 25
    {0, "t 11 3 2; t 8 7 4; t 6 10 5",
     "t 11 8 3; t 11 7 8; t 11 2 10; t 11 10 6; t 5 4 7; t 5 7 6"},                           // 26
    {0, "p 10 5 4 8 3 2", ""},                                                                // 27
    {0, "t 11 3 2; p 8 7 5 9", "fy0 8 3 11 7"},                                               // 28
    {0, "p 2 6 5 9 8 3", ""},                                                                 // 29
    {0, "t 11 3 2; t 8 7 6; t 8 6 10; t 8 10 9", "t 11 2 10; t 11 10 6; t 11 8 3; t 11 7 8"}, // 30
    {0, "p 8 3 2 10 9", ""},                                                                  // 31
    {0, "t 2 1 10", ""},                                                                      // 32
    {0, "t 2 1 10; t 6 7 11", "fx1 2 10 6 11"},                                               // 33
    {0, "p 6 2 1 5", ""},                                                                     // 34
    {0, "p 7 11 2 1 5", ""},                                                                  // 35
    {0, "t 2 1 10; t 4 5 9", "fy1 1 9 5 10"},                                                 // 36
    {0, "t 2 1 10; t 4 5 9; t 6 7 11",
     "t 1 9 5; t 1 5 10; t 2 10 6; t 2 6 11; t 5 4 7; t 5 7 6"},                          // 37
    {0, "p 4 6 2 1 9", ""},                                                               // 38
    {0, "p 4 7 11 2 1 9", ""},                                                            // 39
    {0, "t 2 1 10; t 8 7 4", ""},                                                         // 40
    {0, "t 2 1 10; p 8 11 6 4", "fx1 2 10 6 11"},                                         // 41
    {0, "t 8 7 4; p 6 2 1 5", "fz1 7 6 5 4"},                                             // 42
    {0, "p 8 11 2 1 5 4", ""},                                                            // 43
    {0, "t 2 1 10; p 8 7 5 9", "fy1 1 9 5 10"},                                           // 44
    {0, "t 2 1 10; t 8 11 6; t 8 6 5; t 8 5 9", "t 1 9 5; t 1 5 10; t 2 10 6; t 2 6 11"}, // 45
    {0, "p 8 7 6 2 1 9", ""},                                                             // 46
    {0, "p 8 11 2 1 9", ""},                                                              // 47
    {0, "p 11 3 1 10", ""},                                                               // 48
    {0, "p 7 3 1 10 6", ""},                                                              // 49
    {0, "p 11 3 1 5 6", ""},                                                              // 50
    {0, "p 7 3 1 5", ""},                                                                 // 51
    {0, "t 4 5 9; p 11 3 1 10", "fy1 5 10 1 9"},                                          // 52
    {0, "t 4 5 9; t 7 3 1; t 7 1 10; t 7 10 6", "t 5 10 1; t 5 1 9; t 4 6 5; t 4 7 6"},   // 53
    {0, "p 11 3 1 9 4 6", ""},                                                            // 54
    {0, "p 7 3 1 9 4", ""},                                                               // 55
    {0, "t 8 7 4; p 11 3 1 10", "fy0 8 3 11 7"},                                          // 56
    {0, "p 4 8 3 1 10 6", ""},                                                            // 57
    {0, "t 8 7 4; t 1 5 6; t 1 6 11; t 1 11 3", "t 8 11 7; t 8 3 11; t 7 6 5; t 7 5 4"},  // 58
    {0, "p 1 5 4 8 3", ""},                                                               // 59
    {0, "p 11 3 1 10; p 8 7 5 9", "t 11 8 3; t 11 7 8; t 1 5 10; t 1 9 5"},               // 60
    {1, "t 6 10 5; p 9 1 3 8", "fy1 9 5 10 1"},                                           // 61
    {1, "t 6 7 11; p 9 1 3 8", "fy0 7 8 3 11"},                                           // 62
    {1, "p 9 1 3 8", ""},                                                                 // 63
    {0, "t 9 1 0", ""},                                                                   // 64
    {0, "t 9 1 0; t 6 7 11", ""},                                                         // 65
    {0, "t 9 1 0; t 6 10 5", "fy1 9 5 10 1"},                                             // 66
    {0, "t 9 1 0; p 7 11 10 5", "fy1 9 5 10 1"},                                          // 67
    {0, "p 5 1 0 4", ""},                                                                 // 68
    {0, "t 6 7 11; p 5 1 0 4", "fz1 6 5 4 7"},                                            // 69
    {0, "p 1 0 4 6 10", ""},                                                              // 70
    {0, "p 1 0 4 7 11 10", ""},                                                           // 71
    {0, "t 9 1 0; t 8 7 4", "fx0 9 0 8 4"},                                               // 72
    {0, "t 9 1 0; p 8 11 6 4", "fx0 9 0 8 4"},                                            // 73
    {0, "t 9 1 0; t 8 7 4; t 6 10 5",
     "t 9 0 8; t 9 8 4; t 9 10 1; t 9 5 10; t 7 5 4; t 7 6 5"},                            // 74
    {0, "t 9 1 0; t 11 10 5; t 11 5 4; t 11 4 8", "t 9 10 1; t 9 5 10; t 9 8 4; t 9 0 8"}, // 75
    {0, "p 1 0 8 7 5", ""},                                                                // 76
    {0, "p 1 0 8 11 6 5", ""},                                                             // 77
    {0, "p 1 0 8 7 6 10", ""},                                                             // 78
    {0, "p 1 0 8 11 10", ""},                                                              // 79
    {0, "t 9 1 0; t 11 3 2", "fz0 1 2 3 0"},                                               // 80
    {0, "t 9 1 0; p 7 3 2 6", "fz0 1 2 3 0"},                                              // 81
    {0, "t 9 1 0; t 11 3 2; t 6 10 5",
     "t 1 2 3; t 1 3 0; t 9 10 1; t 9 5 10; t 11 10 6; t 11 2 10"},                         // 82
    {0, "t 9 1 0; t 2 7 3; t 2 5 7; t 2 10 5", "t 9 10 1; t 9 5 10; t 1 3 0; t 1 2 3"},     // 83
    {0, "t 11 3 2; p 5 1 0 4", "fz0 3 0 1 2"},                                              // 84
    {0, "p 7 3 2 6; p 5 1 0 4", "t 3 0 1; t 3 1 2; t 7 6 5; t 7 5 4"},                      // 85
    {0, "t 11 3 2; t 4 6 10; t 4 10 1; t 4 1 0", "t 3 1 2; t 3 0 1; t 11 2 10; t 11 10 6"}, // 86
    {1, "t 2 1 10; p 7 4 0 3", "fz0 2 3 0 1"},                                              // 87
    {0, "t 9 1 0; t 11 3 2; t 8 7 4",
     "t 1 2 3; t 1 3 0; t 9 0 8; t 9 8 4; t 11 8 3; t 11 7 8"},                      // 88
    {0, "t 9 1 0; t 6 4 8; t 6 8 3; t 6 3 2", "t 1 3 0; t 1 2 3; t 9 8 4; t 9 0 8"}, // 89
    {0, "t 9 1 0; t 11 3 2; t 8 7 4; t 6 10 5",
     "t 1 2 3; t 1 3 0; t 7 6 5; t 7 5 4; t 11 2 10; t 11 10 6; t 11 8 3; t 11 7 8; t 9 0 8; t 9 8 "
     "4; t 9 10 1; t 9 5 10"}, // 90
    {0, "t 9 1 0; t 5 2 10; t 5 3 2; t 5 8 3; t 5 4 8",
     "t 9 10 1; t 9 5 10; t 9 0 8; t 9 8 4; t 1 3 0; t 1 2 3"},                         // 91
    {0, "t 11 3 2; t 7 0 8; t 7 1 0; t 7 5 1", "t 3 0 1; t 3 1 2; t 11 8 3; t 11 7 8"}, // 92
    {1, "t 8 0 3; p 6 2 1 5", "fz0 0 1 2 3"},                                           // 93
    {0, "t 11 3 2; t 7 6 10; t 7 10 1; t 7 1 0; t 7 0 8",
     "t 3 1 2; t 3 0 1; t 11 8 3; t 11 7 8; t 11 10 6; t 11 2 10"},                        // 94
    {1, "t 8 0 3; t 2 1 10", "fz0 2 3 0 1"},                                               // 95
    {0, "p 9 10 2 0", ""},                                                                 // 96
    {0, "t 6 7 11; p 9 10 2 0", "fx1 6 11 2 10"},                                          // 97
    {0, "p 2 0 9 5 6", ""},                                                                // 98
    {0, "p 2 0 9 5 7 11", ""},                                                             // 99
    {0, "p 2 0 4 5 10", ""},                                                               // 100
    {0, "t 6 7 11; t 2 0 4; t 2 4 5; t 2 5 10", "t 6 4 7; t 6 5 4; t 6 11 2; t 6 2 10"},   // 101
    {0, "p 0 4 6 2", ""},                                                                  // 102
    {0, "p 2 0 4 7 11", ""},                                                               // 103
    {0, "t 8 7 4; p 9 10 2 0", "fx0 8 4 9 0"},                                             // 104
    {0, "p 9 10 2 0; p 8 11 6 4", "t 9 0 8; t 9 8 4; t 10 11 2; t 10 6 11"},               // 105
    {0, "t 8 7 4; t 0 9 5; t 0 5 6; t 0 6 2", "t 8 9 0; t 8 4 9; t 7 5 4; t 7 6 5"},       // 106
    {1, "t 4 5 9; p 0 2 11 8", "fx0 4 9 0 8"},                                             // 107
    {0, "p 0 8 7 5 10 2", ""},                                                             // 108
    {1, "t 6 10 5; p 0 2 11 8", "fx1 2 10 6 11"},                                          // 109
    {0, "p 2 0 8 7 6", ""},                                                                // 110
    {1, "p 0 2 11 8", ""},                                                                 // 111
    {0, "p 0 9 10 11 3", ""},                                                              // 112
    {0, "p 0 9 10 6 7 3", ""},                                                             // 113
    {0, "p 0 9 5 6 11 3", ""},                                                             // 114
    {0, "p 0 9 5 7 3", ""},                                                                // 115
    {0, "p 0 4 5 10 11 3", ""},                                                            // 116
    {1, "t 6 10 5; p 7 4 0 3", "fz1 6 5 4 7"},                                             // 117
    {0, "p 0 4 6 11 3", ""},                                                               // 118
    {1, "p 7 4 0 3", ""},                                                                  // 119
    {0, "t 8 7 4; t 0 9 10; t 0 10 11; t 0 11 3", "t 8 11 7; t 8 3 11; t 8 4 9; t 8 9 0"}, // 120
    {1, "t 8 0 3; p 4 6 10 9", "fx0 9 0 8 4"},                                             // 121
    {0, "t 8 7 4; t 0 9 5; t 0 5 6; t 0 6 11; t 0 11 3",
     "t 8 4 9; t 8 9 0; t 7 5 4; t 7 6 5; t 8 11 7; t 8 3 11"}, // 122
    {1, "t 8 0 3; t 4 5 9", "fx0 9 0 8 4"},                     // 123
    {1, "t 8 0 3; p 7 11 10 5", "fy0 11 7 8 3"},                // 124
    {1, "t 8 0 3; t 6 10 5", ""},                               // 125
    {1, "t 8 0 3; t 6 7 11", "fy0 11 7 8 3"},                   // 126
    {1, "t 8 0 3", ""},                                         // 127
};

// The two corners each edge joins: 0 to 3 run round the z0 face, 4 to 7 round z1, and 8 to 11 link
// corner e - 8 to corner e - 4. The vertices in kRows are indices into this array, so renumbering
// an edge here means rewriting the rows.
constexpr u8 kEdgeCorners[kCubeEdges][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// x0 = A B B2 A2, x1 = D C C2 D2, y0 = A D D2 A2, y1 = B C C2 B2, z0 = A B C D, z1 = A2 B2 C2 D2.
constexpr u8 kFaceCorners[6][4] = {{0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4},
                                   {1, 2, 6, 5}, {0, 1, 2, 3}, {4, 5, 6, 7}};

// Parses "t 6 7 11; p 7 3 2 6; fz1 4 7 6 5" into primitives; answers their number.
u8 ParsePrimitives(const char *text, CasePrimitive *out, int room) {
    // Counts only the primitives stored, so the answer never exceeds room.
    u8 n = 0;
    const char *s = text;
    while (*s) {
        // Separators are skipped before the end test below, so a trailing ";" or blank does not
        // produce an empty primitive.
        while (*s == ' ' || *s == ';')
            ++s;
        if (!*s) break;
        // The count has to start at zero for every primitive, because it is also the slot where
        // the next edge number goes.
        CasePrimitive p{};
        p.kind = *s++;
        // The face name is packed as axis * 2 + side, the index order of kFaceCorners: "fz1" gives
        // 2 * 2 + 1 = 5 and "fy0" gives 1 * 2 + 0 = 2.
        if (p.kind == 'f') {
            const int axis = *s++ - 'x';
            const int side = *s++ - '0';
            p.face = static_cast<u8>(axis * 2 + side);
        }
        while (*s == ' ')
            ++s;
        // Edge numbers run up to the next ";", which is left for the outer loop to skip. The
        // longest polygons have six edges (row 23, for one), and CasePrimitive has to hold that
        // many.
        while (*s && *s != ';') {
            char *end = nullptr;
            const long e = std::strtol(s, &end, 10);
            // strtol leaves end at s when no number can be read. Leaving the loop here keeps it
            // from standing still on that character; the outer loop then takes the character as
            // the kind of a new primitive.
            if (end == s) break;
            p.edge[p.count++] = static_cast<u8>(e);
            s = end;
            while (*s == ' ')
                ++s;
        }
        // Primitives beyond room are still parsed but dropped without notice, so a longer row
        // needs a larger limit in Table as well as in CaseRow.
        if (n < room) out[n++] = p;
    }
    return n;
}

// The face whose four edges hold every vertex of a primitive (the face patches of the
// centre column each lie in one face); 255 when none does.
u8 FaceOf(const CasePrimitive &p) {
    // An f entry already carries its face from the parser; only triangles and polygons need the
    // search.
    if (p.kind == 'f') return p.face;
    // Two faces share at most one edge, so the three edges of a triangle fit one face at most and
    // the order of the search does not matter. A primitive without edges would pass at once and
    // give face 0.
    for (u8 f = 0; f < 6; ++f) {
        bool all = true;
        for (int i = 0; i < p.count && all; ++i) {
            const u8 *e = kEdgeCorners[p.edge[i]];
            int on = 0;
            for (int k = 0; k < 4; ++k)
                on += (kFaceCorners[f][k] == e[0]) + (kFaceCorners[f][k] == e[1]);
            // An edge lies in the face only when both its ends are among the four corners. For "t
            // 11 2 10" face 0 fails at edge 11 (corners 3 and 7), while face 1, with corners 3 2 6
            // 7, counts 2 for each edge and is the answer.
            all = on == 2;
        }
        if (all) return f;
    }
    return 255;
}

// The parsed form of kRows, indexed directly by the folded code. Row 0, the cube with no corner
// low, has no text and keeps the zeros: no primitives and not inverted.
struct Table {
    CaseRow rows[128];
    Table() {
        // Has to come before the loop, as it clears everything the loop fills in and is all that
        // sets row 0.
        std::memset(rows, 0, sizeof rows);
        for (int c = 1; c < 128; ++c) {
            CaseRow &r = rows[c];
            r.inverted = kRows[c - 1].inverted;
            r.alwaysCount = ParsePrimitives(kRows[c - 1].always, r.always, 6);
            r.centreCount = ParsePrimitives(kRows[c - 1].centre, r.centre, 12);
            // Only the centre column gets its faces here, so that each patch can be matched to the
            // face it closes. The face field of a primitive in the always column says nothing
            // about where it lies.
            for (int i = 0; i < r.centreCount; ++i)
                r.centre[i].face = FaceOf(r.centre[i]);
        }
    }
};

} // namespace

// Expects a code that the caller has already folded to 0 .. 127. Anything larger gets the empty
// row 0 and is not folded here, so an unfolded code would lose its surface without a message.
const CaseRow &ContourCaseRow(u16 folded) {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ runs the initialisation of a local static once, even when several threads arrive
    // together.
    static const Table table;
    return table.rows[folded < 128 ? folded : 0];
}

// The ends come in the order of kEdgeCorners, which is not always ascending: edge 3 gives 3 then
// 0, edge 7 gives 7 then 4. e has to be 0 .. 11.
void CubeEdgeCorners(int e, int *first, int *second) {
    *first = kEdgeCorners[e][0];
    *second = kEdgeCorners[e][1];
}

// Four corners in order round the face, so entries 0 and 2, and 1 and 3, are diagonal;
// FaceAmbiguous relies on this. f has to be 0 .. 5, so the 255 that FaceOf uses for "no face" must
// not be passed on.
const u8 *CubeFaceCorners(int f) {
    return kFaceCorners[f];
}

// Takes the code folded or not: folding flips all corners at once, and the test only compares
// corners with each other, so code and 255 - code agree.
bool FaceAmbiguous(u16 code, int f) {
    const u8 *c = kFaceCorners[f];
    auto low = [code](int corner) { return (code & CornerBit(corner)) != 0; };
    // Both diagonals are uniform and the two differ. Code 5 has corners 5 and 7 low, so face z1 (4
    // 5 6 7) reads high, low, high, low and is ambiguous. Without the last comparison a face with
    // four equal corners would pass too.
    return low(c[0]) == low(c[2]) && low(c[1]) == low(c[3]) && low(c[0]) != low(c[1]);
}

// Whether the cube's row cuts the low corners off one by one on its ambiguous faces. Where two
// cubes share such a face, different answers mean that their cuts differ and a patch is needed.
// Takes the unfolded code, since the folding itself is half of the answer.
bool SeparatesLowCorners(u16 code) {
    const bool folded = code > 127;
    const u8 inverted = ContourCaseRow(folded ? 255 - code : code).inverted;
    // Folding and inversion each swap low and high, so together they cancel. Code 5 has neither
    // and gives true; code 250 folds to row 5, which is not inverted, and gives false; code 95 is
    // inverted but not folded and gives false; code 160 folds to the inverted row 95, whose
    // triangles cut its low corners 0 and 2, and gives true.
    return folded == (inverted != 0);
}

} // namespace ormex
