// Readers of the density and potential maps other programs write. Every header value that
// sizes the grid is checked against the file's length before anything is allocated, so a
// damaged or hostile header is refused with a message instead of reading past the data or
// allocating what the file cannot fill.
#include "maps/map_readers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/text_numbers.h"
#include "maps/crystal.h"
#include "maps/maps.h"
#include "model/cell.h"
#include "model/records.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

u16 AcceptMapDialog() {
    return 0;
}
u16 (*gMapDialog)() = &AcceptMapDialog;

constexpr const char *kCellNote = "warning: emap unit cell parameters differ from those already "
                                  "present in current layer, which were overwritten";
constexpr const char *kDN6CellNote =
    "warning: emap unit cell parameters differ from those already present in the CRYST1 line "
    "of the current PDB file, which were overwritten.";
constexpr const char *kTruncated = "The map file ends before all the values its header announces "
                                   "(it is truncated or damaged).";
constexpr const char *kBadSizes = "The map's grid sizes are not valid (zero, negative or too "
                                  "large for the file).";
constexpr const char *kBadIntervals = "The map's grid intervals are not valid (zero or negative).";
constexpr const char *kBadCell =
    "The map's unit cell is not valid (a length or an angle is zero or impossible).";
constexpr const char *kNoMemory = "Not enough Memory to load Map";
constexpr const char *kCancelled = "The loading of the map was stopped: the map is not loaded.";

// What a reader stopped by its long job says: nothing after a quit signal (the program is
// going), else that the map was not loaded.
const char *StoppedText(const LongJob &job) {
    return job.QuitAsked() ? nullptr : kCancelled;
}

// A message about the file: the text, then the file's name.
void Tell(const char *name, const char *text) {
    std::string s = text;
    s += " (";
    s += name;
    s += ")";
    ShowMessage(s.c_str(), 0);
}

// --- byte order --------------------------------------------------------------------
u32 Get32(const u8 *p, bool big) {
    if (big) return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
    return (u32(p[3]) << 24) | (u32(p[2]) << 16) | (u32(p[1]) << 8) | u32(p[0]);
}
i32 GetI32(const u8 *p, bool big) {
    return static_cast<i32>(Get32(p, big));
}
f32 GetF32(const u8 *p, bool big) {
    const u32 u = Get32(p, big);
    f32 v;
    std::memcpy(&v, &u, 4);
    return v;
}
i16 GetI16(const u8 *p, bool big) {
    return static_cast<i16>(big ? (u16(p[0]) << 8) | p[1] : (u16(p[1]) << 8) | p[0]);
}
bool HostIsBig() {
    const u16 one = 1;
    u8 b;
    std::memcpy(&b, &one, 1);
    return b == 0;
}
// Values read as raw bytes in the file's order become host values in place.
void ToHostOrder(f32 *v, u64 n, bool fileBig) {
    if (fileBig == HostIsBig()) return;
    for (u64 i = 0; i < n; ++i) {
        u32 u;
        std::memcpy(&u, &v[i], 4);
        u = __builtin_bswap32(u);
        std::memcpy(&v[i], &u, 4);
    }
}

bool ReadExact(std::FILE *f, void *buf, std::size_t n) {
    return std::fread(buf, 1, n, f) == n;
}
bool SeekTo(std::FILE *f, u64 offset) {
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// --- the shared steps of the density readers ------------------------------------------

// The layer's cell and space group before a reader reconciled them, put back when the
// load fails after that.
struct LayerCellBackup {
    i16 layer = -1;
    f64 cell[6] = {};
    u16 spaceGroup = 0;
    void Restore() const {
        if (layer < 0) return;
        std::memcpy(PDB[layer].cell, cell, sizeof cell);
        PDB[layer].spaceGroup = spaceGroup;
    }
};

// The map's cell against the current layer's: a layer without a cell (by length, or
// without a space group) takes the map's silently; a different one is replaced after a note.
LayerCellBackup ReconcileCell(const MapRecord &m, bool bySpaceGroup, const char *note) {
    LayerCellBackup saved;
    if (!LayerInStack(currentControlLayer)) return saved;
    LayerRecord &L = PDB[currentControlLayer];
    saved.layer = currentControlLayer;
    std::memcpy(saved.cell, L.cell, sizeof saved.cell);
    saved.spaceGroup = L.spaceGroup;
    const bool empty = bySpaceGroup ? L.spaceGroup == 0 : L.cell[0] == 0.0;
    if (!empty) {
        if (!CellsDiffer(L.cell, m.cell)) return saved;
        ShowMessage(note, 0);
    }
    std::memcpy(L.cell, m.cell, sizeof L.cell);
    if (bySpaceGroup) L.spaceGroup = m.spaceGroup;
    return saved;
}

// A block of more than kMaxMapPoints values is refused with its size; false after the
// message.
bool CheckPointCount(const i32 extent[3], const char *name) {
    if (BlockPointCount(extent) <= kMaxMapPoints) return true;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The map is too large: %d x %d x %d points, above the %llu points (4 GB of "
                  "values) a map may hold.",
                  extent[0], extent[1], extent[2], static_cast<unsigned long long>(kMaxMapPoints));
    Tell(name, text);
    return false;
}

// Checks of the header values every density reader shares; false after the message.
bool CheckBlock(const MapRecord &m, const char *name) {
    for (int k = 0; k < 3; ++k) {
        const i64 last = static_cast<i64>(m.firstIndex[k]) + m.extent[k] - 1;
        if (m.extent[k] < 1 || last > INT32_MAX) {
            Tell(name, kBadSizes);
            return false;
        }
    }
    if (!CheckPointCount(m.extent, name)) return false;
    for (int k = 0; k < 3; ++k)
        if (m.gridIntervals[k] < 1) {
            Tell(name, kBadIntervals);
            return false;
        }
    if (!CellIsValid(m.cell)) {
        Tell(name, kBadCell);
        return false;
    }
    return true;
}

void SetBlockAndSpacing(MapRecord &m) {
    for (int k = 0; k < 3; ++k) {
        m.lastIndex[k] = static_cast<i32>(static_cast<i64>(m.firstIndex[k]) + m.extent[k] - 1);
        m.spacing[k] = m.cell[k] / m.gridIntervals[k];
        m.shownFirst[k] = m.firstIndex[k];
        m.shownLast[k] = m.lastIndex[k];
    }
}

// The name field keeps the first 31 characters of a longer name.
void SetName(MapRecord &m, const char *name) {
    const std::size_t n = std::min(std::strlen(name), sizeof m.name - 1);
    std::memcpy(m.name, name, n);
    m.name[n] = 0;
}

// What the map dialog answered and the slot's grid once allocated.
enum class Prepared { Values, NoValues, Failed };

// The steps between the header and the values: the cell against the layer, the grid
// spacing, the map dialog and the allocation.
Prepared PrepareDensitySlot(MapRecord &m, const char *name, bool bySpaceGroup, const char *note,
                            LayerCellBackup &backup) {
    backup = ReconcileCell(m, bySpaceGroup, note);
    SetBlockAndSpacing(m);
    std::free(m.grid);
    m.grid = nullptr;
    // The new map's contour levels are the settings' (sigma units), set before the map
    // dialog so that it shows what the map gets, and what the user types there is kept.
    // (The slot once kept the levels of the map it held before, a potential's +-1.6, in the
    // dialog, and the closing step then put the settings' over whatever the dialog said.)
    m.level[0] = gEDMsigma1;
    m.level[1] = gEDMsigma2;
    if (gMapDialog() != 0) return Prepared::NoValues;
    m.layer = LayerInStack(currentControlLayer) ? static_cast<u16>(currentControlLayer) : 0;
    const u64 n = MapPointCount(m);
    m.grid = static_cast<f32 *>(std::malloc(n * sizeof(f32)));
    if (!m.grid) {
        Tell(name, kNoMemory);
        backup.Restore();
        return Prepared::Failed;
    }
    return Prepared::Values;
}

// A reader that fails after the allocation frees the grid and gives back the layer's cell.
u32 FailAfterAllocation(MapRecord &m, const LayerCellBackup &backup, const char *name,
                        const char *text) {
    std::free(m.grid);
    m.grid = nullptr;
    backup.Restore();
    if (text) Tell(name, text);
    return 1;
}

// Statistics of the closing step; the header's sigma (CCP4) is kept when it is a usable
// value. The contour levels are those the map dialog showed and the user kept or typed.
void CloseDensityMap(MapRecord &m, bool keepHeaderSigma) {
    if (m.grid) {
        const MapStatistics st = ComputeMapStatistics(m.grid, MapPointCount(m));
        m.mean = st.mean;
        if (!(keepHeaderSigma && std::isfinite(m.sigma) && m.sigma > 0))
            m.sigma = static_cast<f32>(st.sigma);
    } else {
        m.mean = 0;
        if (!keepHeaderSigma) m.sigma = 0;
    }
}

// --- X-PLOR --------------------------------------------------------------------------

// One text line (CR, LF or CR LF ends it; the end is removed); false at the end of the file.
// An over-long line keeps its first 4096 characters.
bool NextLine(std::FILE *f, std::string &line) {
    line.clear();
    int c = std::getc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
        if (line.size() < 4096) line.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    if (c == '\r') {
        const int next = std::getc(f);
        if (next != '\n' && next != EOF) std::ungetc(next, f);
    }
    return true;
}

// The k-th field of 12 characters of a line as a number; false when it is missing.
bool Field12(const std::string &line, int k, f64 &out) {
    if (line.size() <= static_cast<std::size_t>(12 * k)) return false;
    const std::string s = line.substr(12 * k, 12);
    char *end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end != s.c_str();
}

u32 ReadXPlor(std::FILE *f, u64 size, MapRecord &m, const char *name) {
    std::string line;
    long ntitle = -1;
    if (!NextLine(f, line) || !NextLine(f, line) || !ScanInteger(line.c_str(), &ntitle) ||
        ntitle < 0) {
        Tell(name, "Sorry, this is not an X-PLOR zyx file.");
        return 1;
    }
    for (long t = 0; t < ntitle; ++t)
        if (!NextLine(f, line)) {
            Tell(name, kTruncated);
            return 1;
        }
    long g[9];
    if (!NextLine(f, line) || ScanIntegers(line.c_str(), nullptr, &g[0], &g[1], &g[2], &g[3], &g[4],
                                           &g[5], &g[6], &g[7], &g[8]) != 9) {
        Tell(name, "Sorry, this is not an X-PLOR zyx file.");
        return 1;
    }
    for (long v : g)
        if (v < INT32_MIN || v > INT32_MAX) {
            Tell(name, kBadSizes);
            return 1;
        }
    if (!NextLine(f, line)) {
        Tell(name, kTruncated);
        return 1;
    }
    for (int k = 0; k < 6; ++k)
        if (!Field12(line, k, m.cell[k])) {
            Tell(name, kBadCell);
            return 1;
        }
    if (!NextLine(f, line) || line != "ZYX") {
        Tell(name, "Sorry, this is not an X-PLOR zyx file.");
        return 1;
    }
    for (int k = 0; k < 3; ++k) {
        m.gridIntervals[k] = static_cast<i32>(g[3 * k]);
        m.firstIndex[k] = static_cast<i32>(g[3 * k + 1]);
        const i64 extent = g[3 * k + 2] - g[3 * k + 1] + 1;
        m.extent[k] = extent < 1 || extent > INT32_MAX ? 0 : static_cast<i32>(extent);
    }
    m.spaceGroup = 0;
    if (!CheckBlock(m, name)) return 1;
    const u64 n = MapPointCount(m);
    // Every value takes 12 characters: a header that announces more than the file holds is
    // refused before anything is allocated.
    if (n > size / 12) {
        Tell(name, kTruncated);
        return 1;
    }
    LayerCellBackup backup;
    const Prepared p = PrepareDensitySlot(m, name, false, kCellNote, backup);
    if (p == Prepared::Failed) return 1;
    if (p == Prepared::Values) {
        LongJob job(32);
        const u64 section = static_cast<u64>(m.extent[0]) * m.extent[1];
        for (i32 z = 0; z < m.extent[2]; ++z) {
            if (!NextLine(f, line)) return FailAfterAllocation(m, backup, name, kTruncated);
            f32 *out = m.grid + section * z;
            for (u64 i = 0; i < section; i += 6) {
                if (!NextLine(f, line)) return FailAfterAllocation(m, backup, name, kTruncated);
                const u64 count = std::min<u64>(6, section - i);
                for (u64 k = 0; k < count; ++k) {
                    f64 v;
                    if (!Field12(line, static_cast<int>(k), v))
                        return FailAfterAllocation(m, backup, name, kTruncated);
                    out[i + k] = static_cast<f32>(v);
                }
            }
            if (job.Cancelled(m.extent[2], z))
                return FailAfterAllocation(m, backup, name, StoppedText(job));
        }
    }
    CloseDensityMap(m, false);
    return 0;
}

// --- CCP4 / MRC ----------------------------------------------------------------------

u32 ReadCCP4(std::FILE *f, u64 size, MapRecord &m, const char *name) {
    constexpr const char *kNotMode2 = "This is not a valid \"mode 2\" CCP4 file. Be sure to "
                                      "transfer it by ftp as a binary file.";
    u8 h[1024];
    if (size < 1024 || !ReadExact(f, h, sizeof h)) {
        Tell(name, kNotMode2);
        return 1;
    }
    // The byte order is the one in which MODE reads 2.
    bool big;
    if (GetI32(h + 12, true) == 2)
        big = true;
    else if (GetI32(h + 12, false) == 2)
        big = false;
    else {
        Tell(name, kNotMode2);
        return 1;
    }
    auto word = [&](int w) { return GetI32(h + 4 * (w - 1), big); };
    auto real = [&](int w) { return GetF32(h + 4 * (w - 1), big); };
    // The file's columns, rows and sections run along the axes MAPC, MAPR, MAPS (1 x, 2 y,
    // 3 z); any permutation of the three axes is read.
    const i64 axis[3] = {i64{word(17)} - 1, i64{word(18)} - 1, i64{word(19)} - 1};
    bool seen[3] = {false, false, false};
    for (i64 a : axis) {
        if (a < 0 || a > 2 || seen[a]) {
            Tell(name, "This type of map (XZY or YZX) are not supported; convert it to DN6 "
                       "format to be able to read it.");
            return 1;
        }
        seen[a] = true;
    }
    if (std::memcmp(h + 208, "MAP", 3) != 0) {
        Tell(name, "This is not a valid CCP4 map (can't find the \"MAP\" tag)");
        return 1;
    }
    for (int k = 0; k < 3; ++k) {
        m.extent[axis[k]] = word(1 + k);
        m.firstIndex[axis[k]] = word(5 + k);
        m.gridIntervals[k] = word(8 + k);
        m.cell[k] = real(11 + k);
        m.cell[3 + k] = real(14 + k);
    }
    const i32 group = word(23);
    m.spaceGroup = group > 0 && group <= 65535 ? static_cast<u16>(group) : 0;
    const i32 nsymbt = word(24);
    m.sigma = real(55);
    if (!CheckBlock(m, name)) return 1;
    const u64 n = MapPointCount(m);
    if (nsymbt < 0 || static_cast<u64>(nsymbt) > size - 1024 ||
        n > (size - 1024 - static_cast<u64>(nsymbt)) / 4) {
        Tell(name, kTruncated);
        return 1;
    }
    if (word(25) != 0)
        ShowMessage("Warning: the Map contains a Skew transformation, that won't be handled by "
                    "ORMEX!",
                    0);
    LayerCellBackup backup;
    const Prepared p = PrepareDensitySlot(m, name, true, kCellNote, backup);
    if (p == Prepared::Failed) return 1;
    if (p == Prepared::Values) {
        const u64 nc = static_cast<u64>(m.extent[axis[0]]),
                  nr = static_cast<u64>(m.extent[axis[1]]),
                  ns = static_cast<u64>(m.extent[axis[2]]);
        const bool straight = axis[0] == 0 && axis[1] == 1;
        std::vector<f32> section;
        if (!straight) {
            try {
                section.resize(nc * nr);
            } catch (const std::bad_alloc &) {
                return FailAfterAllocation(m, backup, name, kNoMemory);
            }
        }
        if (!SeekTo(f, 1024 + static_cast<u64>(nsymbt)))
            return FailAfterAllocation(m, backup, name, kTruncated);
        // Strides of the grid along the file's column, row and section axes.
        const u64 stride[3] = {1, static_cast<u64>(m.extent[0]),
                               static_cast<u64>(m.extent[0]) * m.extent[1]};
        const u64 sc = stride[axis[0]], sr = stride[axis[1]], ss = stride[axis[2]];
        LongJob job(32);
        for (u64 s = 0; s < ns; ++s) {
            f32 *in = straight ? m.grid + s * nc * nr : section.data();
            if (!ReadExact(f, in, nc * nr * sizeof(f32)))
                return FailAfterAllocation(m, backup, name, kTruncated);
            ToHostOrder(in, nc * nr, big);
            if (!straight)
                for (u64 r = 0; r < nr; ++r)
                    for (u64 c = 0; c < nc; ++c)
                        m.grid[s * ss + r * sr + c * sc] = in[r * nc + c];
            if (job.Cancelled(static_cast<f64>(ns), static_cast<f64>(s)))
                return FailAfterAllocation(m, backup, name, StoppedText(job));
        }
    }
    CloseDensityMap(m, true);
    return 0;
}

// --- DN6 / BRIX ----------------------------------------------------------------------

// The header of a BRIX file: ":-)" then keywords and their values, in 512 bytes of text.
bool ParseBrixHeader(const u8 *h, MapRecord &m, f64 &prod, f64 &plus) {
    std::string text(reinterpret_cast<const char *>(h), 512);
    text = text.substr(0, text.find('\0'));
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto numbers = [&](const char *key, f64 *out, int count) {
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return false;
        const char *p = text.c_str() + at + std::strlen(key);
        for (int k = 0; k < count; ++k) {
            char *end = nullptr;
            out[k] = std::strtod(p, &end);
            if (end == p || !std::isfinite(out[k])) return false;
            p = end;
        }
        return true;
    };
    f64 origin[3], extent[3], grid[3];
    if (!numbers("origin", origin, 3) || !numbers("extent", extent, 3) ||
        !numbers("grid", grid, 3) || !numbers("cell", m.cell, 6) || !numbers("prod", &prod, 1) ||
        !numbers("plus", &plus, 1))
        return false;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(origin[k]) > 1e9 || std::fabs(extent[k]) > 1e9 || std::fabs(grid[k]) > 1e9)
            return false;
        m.firstIndex[k] = static_cast<i32>(origin[k]);
        m.extent[k] = static_cast<i32>(extent[k]);
        m.gridIntervals[k] = static_cast<i32>(grid[k]);
    }
    return true;
}

u32 ReadDN6(std::FILE *f, u64 size, MapRecord &m, const char *name) {
    constexpr const char *kBadSize = "This is not a valid DN6 file (bad file size). Be sure to "
                                     "transfer it by ftp as a binary file.";
    u8 h[512];
    if (size < 512 || !ReadExact(f, h, sizeof h)) {
        Tell(name, kBadSize);
        return 1;
    }
    const bool brix = std::memcmp(h, ":-)", 3) == 0;
    // DN6: big-endian 16-bit words whose word 19 holds 100; a file whose words read 100 there
    // only in the other byte order was written with its 16-bit words swapped, bricks included.
    bool big = true, swapBricks = true;
    f64 prod = 0, plus = 0;
    if (brix) {
        swapBricks = false;
        if (!ParseBrixHeader(h, m, prod, plus)) {
            Tell(name, "This is not a valid BRIX file (its header lacks origin, extent, grid, "
                       "cell, prod or plus).");
            return 1;
        }
        if (!(prod != 0)) {
            Tell(name, "This is not a valid DN6 file (its value scale is 0).");
            return 1;
        }
    } else {
        if (GetI16(h + 36, true) != 100 && GetI16(h + 36, false) == 100) {
            big = false;
            swapBricks = false;
        }
        auto word = [&](int w) { return GetI16(h + 2 * (w - 1), big); };
        const i16 divisor = word(18);
        if (divisor == 0) {
            Tell(name, "This is not a valid DN6 file (its cell divisor is 0).");
            return 1;
        }
        for (int k = 0; k < 3; ++k) {
            m.firstIndex[k] = word(1 + k);
            m.extent[k] = word(4 + k);
            m.gridIntervals[k] = word(7 + k);
        }
        for (int k = 0; k < 6; ++k)
            m.cell[k] = static_cast<f64>(word(10 + k)) / divisor;
        prod = word(16);
        plus = word(17);
        if (prod == 0) {
            Tell(name, "This is not a valid DN6 file (its value scale is 0).");
            return 1;
        }
    }
    m.spaceGroup = 0;
    if (!CheckBlock(m, name)) return 1;
    u64 bricks[3];
    for (int k = 0; k < 3; ++k)
        bricks[k] = (static_cast<u64>(m.extent[k]) + 7) / 8;
    const u64 count = bricks[0] * bricks[1] * bricks[2];
    if (count > size / 512 || 512 * (1 + count) > size) {
        Tell(name, kBadSize);
        return 1;
    }
    if (512 * (1 + count) < size)
        ShowMessage("The File does not contain the proper number of blocks (8x8x8 sections) and "
                    "is larger than expected. However, if this is really a dn6 file, it should be "
                    "read correctly.",
                    0);
    LayerCellBackup backup;
    const Prepared p = PrepareDensitySlot(m, name, false, brix ? kCellNote : kDN6CellNote, backup);
    if (p == Prepared::Failed) return 1;
    if (p == Prepared::Values) {
        // DN6 values: (b - plus) / (prod / 100); BRIX values: (b - plus) / prod.
        const f32 factor =
            brix ? static_cast<f32>(1.0 / prod) : 1.0f / (static_cast<f32>(prod) * 0.01f);
        const f32 offset = static_cast<f32>(plus);
        const u64 ex = static_cast<u64>(m.extent[0]), ey = static_cast<u64>(m.extent[1]),
                  ez = static_cast<u64>(m.extent[2]);
        u8 brick[512];
        LongJob job(32);
        u64 rows = 0;
        for (u64 bz = 0; bz < bricks[2]; ++bz)
            for (u64 by = 0; by < bricks[1]; ++by) {
                for (u64 bx = 0; bx < bricks[0]; ++bx) {
                    if (!ReadExact(f, brick, sizeof brick))
                        return FailAfterAllocation(m, backup, name, kTruncated);
                    if (swapBricks)
                        for (int k = 0; k < 512; k += 2)
                            std::swap(brick[k], brick[k + 1]);
                    for (u64 zz = 0; zz < 8 && 8 * bz + zz < ez; ++zz)
                        for (u64 yy = 0; yy < 8 && 8 * by + yy < ey; ++yy)
                            for (u64 xx = 0; xx < 8 && 8 * bx + xx < ex; ++xx) {
                                const f32 b = brick[zz * 64 + yy * 8 + xx];
                                m.grid[((8 * bz + zz) * ey + 8 * by + yy) * ex + 8 * bx + xx] =
                                    (b - offset) * factor;
                            }
                }
                ++rows;
                if (job.Cancelled(static_cast<f64>(bricks[1] * bricks[2]), static_cast<f64>(rows)))
                    return FailAfterAllocation(m, backup, name, StoppedText(job));
            }
    }
    CloseDensityMap(m, false);
    return 0;
}

// --- DelPhi / GRASP ------------------------------------------------------------------

u32 ReadDelPhi(std::FILE *f, u64 size, MapRecord &m, const char *name) {
    constexpr const char *kInvalid = "This is not a valid DelPhi / GRASP potential map.";
    u8 head[42], tail[50];
    if (size < 160 || !ReadExact(f, head, sizeof head) || !SeekTo(f, size - 50) ||
        !ReadExact(f, tail, sizeof tail) || std::memcmp(head + 32, "potential ", 10) != 0) {
        Tell(name, kInvalid);
        return 1;
    }
    // Fortran records: the first record's length word (20, the label's length) tells the
    // byte order; the format itself is big-endian.
    const bool big = !(GetI32(head, true) != 20 && GetI32(head, false) == 20);
    const u8 *t = tail; // t[k] is byte size - 50 + k
    f32 scale, centre[3];
    i32 igrid;
    i16 kind;
    if (size == 1098662 && std::memcmp(t + 7, "end of phimap", 13) == 0) {
        kind = 1;
        igrid = 65;
        scale = GetF32(t + 30, big);
        for (int k = 0; k < 3; ++k)
            centre[k] = GetF32(t + 34 + 4 * k, big);
    } else if (std::memcmp(t + 3, "end of phimap", 13) == 0) {
        kind = 2;
        scale = GetF32(t + 26, big);
        for (int k = 0; k < 3; ++k)
            centre[k] = GetF32(t + 30 + 4 * k, big);
        igrid = GetI32(t + 42, big);
    } else {
        Tell(name, kInvalid);
        return 1;
    }
    if (igrid < 2 || !(scale > 0) || !std::isfinite(scale) || !std::isfinite(centre[0]) ||
        !std::isfinite(centre[1]) || !std::isfinite(centre[2])) {
        Tell(name, kInvalid);
        return 1;
    }
    const i32 cube[3] = {igrid, igrid, igrid};
    if (!CheckPointCount(cube, name)) return 1;
    // The values must lie between byte 110 and the closing records.
    const u64 n = BlockPointCount(cube);
    if (static_cast<u64>(igrid) > size || n > (size - 110) / 4 || 110 + 4 * n > size - 47) {
        Tell(name, kTruncated);
        return 1;
    }
    // The phimap lattice: point i (1 to igrid) of an axis lies at (i - (igrid + 1) / 2) /
    // scale + centre, one grid step being 1 / scale. This program's lattice is anchored at
    // the origin (index g at g / scale), so the first point takes the nearest index to
    // scale * centre + 1 - (igrid + 1) / 2; the remainder (below half a step) is lost only
    // when scale * centre is not a whole number.
    const i32 half = (igrid + 1) / 2;
    for (int k = 0; k < 3; ++k) {
        const f64 start = static_cast<f64>(scale) * centre[k] + 1.0 - half;
        if (!(std::fabs(start) < 1e9)) {
            Tell(name, kInvalid);
            return 1;
        }
        m.firstIndex[k] = static_cast<i32>(std::floor(start + 0.5));
        m.extent[k] = igrid;
        // igrid intervals over a cell of igrid / scale: a spacing of 1 / scale.
        m.gridIntervals[k] = igrid;
        m.cell[k] = static_cast<f64>(igrid) / scale;
        m.cell[3 + k] = 90.0;
        m.centre[k] = centre[k];
    }
    m.scale = scale;
    m.spaceGroup = 0;
    SetBlockAndSpacing(m);
    std::free(m.grid);
    m.grid = static_cast<f32 *>(std::malloc(n * sizeof(f32)));
    if (!m.grid) {
        Tell(name, kNoMemory);
        return 1;
    }
    const u64 plane = static_cast<u64>(igrid) * igrid;
    LongJob job(32);
    if (!SeekTo(f, 110)) return FailAfterAllocation(m, LayerCellBackup{}, name, kTruncated);
    for (i32 z = 0; z < igrid; ++z) {
        if (!ReadExact(f, m.grid + plane * z, plane * sizeof(f32)))
            return FailAfterAllocation(m, LayerCellBackup{}, name, kTruncated);
        ToHostOrder(m.grid + plane * z, plane, big);
        if (job.Cancelled(igrid, z + 1))
            return FailAfterAllocation(m, LayerCellBackup{}, name, StoppedText(job));
    }
    // The fixed display of a potential map: both levels at +-1.6, blue and red.
    m.potentialKind = kind;
    m.mean = ComputeMapStatistics(m.grid, n).mean;
    m.displayStyle = 0;
    m.sigma = 1.0f;
    m.level[0] = 1.6f;
    m.level[1] = -1.6f;
    m.showLevel[0] = m.showLevel[1] = 1;
    m.levelColor[0] = {0, 0, 65535};
    m.levelColor[1] = {65535, 0, 0};
    m.layer = LayerInStack(currentControlLayer) ? static_cast<u16>(currentControlLayer) : 0;
    return 0;
}

// Opens a map file (a gzip file is expanded first) and runs a format reader on it; 1 without
// a message when the file cannot be opened.
u32 LoadMapFile(MapFormat format, const char *pathIn) {
    if (!pathIn || !*pathIn) return 1;
    // The expansion of a gzip file writes the shared path buffer, which callers may hand in.
    const std::string kept = pathIn;
    const char *path = kept.c_str();
    MapRecord &m = EMap[curEmap];
    const MapRecord before = m;
    char name[1024];
    StripFileName(path, name);
    const DocumentFile doc = PrepareDocument(path, "tmpunzip.map");
    if (doc.problem != DocumentProblem::kNone) {
        if (doc.problem != DocumentProblem::kMissing && doc.problem != DocumentProblem::kCannotOpen)
            Tell(name, DocumentProblemText(doc, path).c_str());
        return 1;
    }
    u32 result = 1;
    if (std::FILE *f = OpenRegularFile(doc.readPath.c_str())) {
        u64 size = 0;
        if (fseeko(f, 0, SEEK_END) == 0) size = static_cast<u64>(ftello(f));
        std::rewind(f);
        result = ReadMapStream(format, f, size, m, name);
        std::fclose(f);
    }
    if (doc.expanded) std::remove(doc.readPath.c_str());
    // A failed read leaves the slot as it was (its grid, when it had one, was freed).
    if (result != 0) {
        std::free(m.grid);
        m = before;
        m.grid = nullptr;
    } else {
        SetName(m, name);
    }
    return result;
}

} // namespace

void InstallMapDialog(u16 (*dialog)()) {
    gMapDialog = dialog ? dialog : &AcceptMapDialog;
}

u32 ReadMapStream(MapFormat format, std::FILE *f, u64 size, MapRecord &m, const char *name) {
    switch (format) {
    case MapFormat::XPlor:
        return ReadXPlor(f, size, m, name);
    case MapFormat::CCP4:
        return ReadCCP4(f, size, m, name);
    case MapFormat::DN6:
        return ReadDN6(f, size, m, name);
    case MapFormat::DelPhi:
        return ReadDelPhi(f, size, m, name);
    }
    return 1;
}

u32 LoadMap(const char *path) {
    return LoadMapFile(MapFormat::XPlor, path);
}
u32 LoadCCP4Map(const char *path) {
    return LoadMapFile(MapFormat::CCP4, path);
}
u32 LoadDN6Map(const char *path) {
    return LoadMapFile(MapFormat::DN6, path);
}
u32 LoadDelPhiMap(const char *path) {
    return LoadMapFile(MapFormat::DelPhi, path);
}

} // namespace ormex
