// Surface and potential-map files (see maps/surface_files.h).
#include "maps/surface_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/cell.h"
#include "model/geometry.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Largest surface or potential file read (bytes).
constexpr std::size_t kMaxReadBytes = std::size_t{2} << 30;

// The second word of the type line. The writers below spell these words out in their header text,
// so a change here must be made there too, or files written by this program will be refused.
const char *const kSurfType = "MolecularSurfaceFile35b1";
const char *const kPotType = "ElectrostaticPotentialMap35b1";

// Messages of the own-file readers by code.
const char *CodeMessage(int code) {
    // Code 4 has no case of its own and takes the default text. Codes 1 and 2 are also used for
    // failures met while parsing, not just while reading the file.
    switch (code) {
    case 1:
        return "Unexpected End Of File reached.";
    case 2:
        return "Not enough Memory to read Map. ";
    case 3:
        return "Can not open file. ";
    case 5:
        return "File format not recognized (Byte Order Problem?). ";
    case 6:
        return "The potential map's grid spacing is not valid (zero or negative).";
    case 7:
        return "The potential map's unit cell is not valid (a length or an angle is zero or "
               "impossible).";
    default:
        return "File format not recognized. ";
    }
}

u32 Swap32(u32 v) {
    // Reverses the four bytes: 0x01020304 becomes 0x04030201.
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
u16 Swap16(u16 v) {
    return static_cast<u16>((v >> 8) | (v << 8));
}

// A file held in memory, read through a cursor that never passes its end.
struct Bytes {
    std::string data;
    // Moved by Line and set directly by the readers that jump over binary parts. The U16, U32 and
    // F32 readers take their own offset and leave it alone.
    std::size_t pos = 0;

    bool Has(std::size_t at, std::size_t n) const {
        // Compares against what is left after at, since at + n could wrap around for a huge n
        // taken from a file header. U16, U32 and F32 check nothing, so a caller must ask here
        // first.
        return at <= data.size() && n <= data.size() - at;
    }
    // The next line (without its '\n'), at most 255 characters; false at the end.
    bool Line(std::string &out) {
        if (pos >= data.size()) return false;
        const std::size_t end = data.find('\n', pos);
        const std::size_t stop = end == std::string::npos ? data.size() : end;
        // A longer line is cut in the result, but the cursor still moves past its end, so the rest
        // is not taken for the next line.
        out = data.substr(pos, std::min<std::size_t>(stop - pos, 255));
        pos = end == std::string::npos ? data.size() : end + 1;
        return true;
    }
    u32 U32(std::size_t at, bool swap) const {
        u32 v;
        // Copied byte by byte because the offset need not be a multiple of four: the triangle
        // records of the own surface file are 14 bytes long.
        std::memcpy(&v, data.data() + at, 4);
        return swap ? Swap32(v) : v;
    }
    u16 U16(std::size_t at, bool swap) const {
        u16 v;
        std::memcpy(&v, data.data() + at, 2);
        return swap ? Swap16(v) : v;
    }
    f32 F32(std::size_t at, bool swap) const {
        // The bytes are swapped while still an integer. A float with its bytes in the wrong order
        // could be changed merely by being loaded.
        const u32 u = U32(at, swap);
        f32 f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

// Reads the whole file; 3 when it cannot be opened (*why, when given, says why), 2 when it
// is too large.
int ReadFile(const char *path, Bytes &b, std::string *why = nullptr) {
    std::string reason;
    if (ReadWholeFile(path, b.data, kMaxReadBytes, &reason)) return 0;
    if (why) *why = reason;
    // A failed read that left the limit or more in the buffer counts as too large, and any other
    // failure as a file that cannot be opened.
    return b.data.size() >= kMaxReadBytes ? 2 : 3;
}

// A note about a file: its text, then the file it is about ("TEXT (PATH)").
void TellAbout(const std::string &path, std::string text) {
    // Some of the code messages end in a space, which would double the one before the bracket.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    ShowMessage((text + " (" + PathForNote(path) + ")").c_str(), 0);
}

// The note of an own-file reader's code for the file at path (code 3: it cannot be opened,
// for the reason why).
void TellCode(const char *path, int code, const std::string &why) {
    // Code 3 alone comes with a reason from the system; the other codes have a fixed text.
    if (code == 3)
        ShowMessage(FileNote("Cannot read file", path ? path : "", why).c_str(), 0);
    else
        TellAbout(path ? path : "", CodeMessage(code));
}

// "word number" of a header line; the word at most 63 characters.
bool WordAndNumber(const std::string &line, std::string &word, long long &value) {
    char w[64];
    long long v;
    // The width of 63 leaves room for the closing zero in w. The outputs are set when both parts
    // were read, so a failing line leaves them as they were.
    if (std::sscanf(line.c_str(), "%63s %lld", w, &v) != 2) return false;
    word = w;
    value = v;
    return true;
}

bool StartsWith(const std::string &s, const char *prefix) {
    // A string shorter than the prefix compares as different, so no length test is needed.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The byte order of the marker at offset 0: 0 native, 1 swapped, -1 unknown.
int ByteOrder(const Bytes &b) {
    if (!b.Has(0, 4)) return -1;
    const u32 m = b.U32(0, false);
    // The writers store a 4-byte 1 in their own byte order. A machine of the other order reads it
    // as 0x01000000, which tells the reader to swap every number that follows.
    return m == 1 ? 0 : m == 0x01000000u ? 1 : -1;
}

// The type line: when it begins with "ORMEX_FileType" its second word must be type.
bool TypeLineMatches(const std::string &line, const char *type) {
    // A line without the keyword is let through. The header words that the callers check next then
    // decide whether the file is accepted.
    if (!StartsWith(line, "ORMEX_FileType")) return true;
    char first[64], second[64];
    return std::sscanf(line.c_str(), "%63s %63s", first, second) == 2 &&
           std::strcmp(second, type) == 0;
}

// The start of an own file: the byte-order marker and the type line. 0 with *swap set and
// the cursor after the type line, else the code of the fault.
int OwnFileStart(Bytes &b, const char *type, bool *swap) {
    const int order = ByteOrder(b);
    if (order < 0) return 4;
    *swap = order == 1;
    // The marker is four raw bytes with no line end, so the type line starts directly after it.
    b.pos = 4;
    std::string line;
    if (!b.Line(line)) return 1;
    return TypeLineMatches(line, type) ? 0 : 4;
}

// A surface being read, installed in a layer only when complete.
struct NewSurface {
    // Both lists free themselves, so a reader can give up at any step without touching the layer's
    // present surface.
    std::vector<SurfaceVertex> verts;
    std::vector<SurfaceTriangle> tris;
};

// Replaces the layer's surface (and pieces) by s; false when memory is short (the layer
// then keeps its old surface).
bool InstallSurface(i16 layer, const NewSurface &s) {
    // At least one element is requested, because malloc of zero bytes may return null and would
    // look like a shortage of memory. The layer owns both blocks once they are stored in it.
    auto *va = static_cast<SurfaceVertex *>(
        std::malloc(std::max<std::size_t>(1, s.verts.size()) * sizeof(SurfaceVertex)));
    auto *ta = static_cast<SurfaceTriangle *>(
        std::malloc(std::max<std::size_t>(1, s.tris.size()) * sizeof(SurfaceTriangle)));
    if (!va || !ta) {
        std::free(va);
        std::free(ta);
        return false;
    }
    std::copy(s.verts.begin(), s.verts.end(), va);
    std::copy(s.tris.begin(), s.tris.end(), ta);
    // The old surface goes only after both new blocks exist and are filled; this order is what
    // lets a failed call leave the layer as it was. The new pointers and counts must be stored
    // after it.
    DestroySurface(layer);
    LayerRecord &L = PDB[layer];
    L.surfVertices = va;
    L.surfTriangles = ta;
    L.nbSurfaceVertices = static_cast<u32>(s.verts.size());
    L.nbSurfaceTriangles = static_cast<u32>(s.tris.size());
    return true;
}

// Every triangle index names a vertex.
bool IndicesValid(const NewSurface &s) {
    // Fails at the first index that is out of range. An empty triangle list passes.
    for (const SurfaceTriangle &T : s.tris)
        for (const u32 v : T.v)
            if (v >= s.verts.size()) return false;
    return true;
}

bool WriteAtomically(const char *path, const std::string &content) {
    // Callers read errno straight after a failure to give the reason, so nothing that may change
    // errno should be added after the replace.
    return ReplaceFileAtomically(ResolveWriteTarget(path), [&](int fd, const std::string &) {
        return WriteAllToFd(fd, content.data(), content.size());
    });
}

template <typename T> void Put(std::string &out, const T &v) {
    // Appends the bytes in the machine's own order. Records are written field by field through
    // this, so padding inside a struct does not reach the file.
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

} // namespace

// ---------------------------------------------------------------- own surface file
u32 surface_Output(u16 layer, const char *path) {
    // Returns 0 when the file was written and 1 otherwise. The file is built whole in memory and
    // then written in one go. A layer without a surface gives a file with counts of 0, which
    // openORMEXsurface refuses as it wants at least 20 of each.
    if (!LayerInStack(layer) || !path) return 1;
    const LayerRecord &L = PDB[layer];
    const u32 nv = L.surfVertices ? L.nbSurfaceVertices : 0;
    const u32 nt = L.surfTriangles ? L.nbSurfaceTriangles : 0;
    // The first 300 bytes are the header, filled with zeros. The text is laid over the beginning,
    // so the length stays 300 and the vertices start where StartVertices says.
    std::string out(300, '\0');
    std::string head;
    Put(head, i32{1});
    head += "ORMEX_FileType MolecularSurfaceFile35b1 \n";
    // Each + 20 is the separator text between two sections, so those texts must stay exactly 20
    // characters long. With 100 vertices the normals start at 300 + 1200 + 20 = 1520, the charges
    // at 2740 and the triangles at 3160.
    const u64 startV = 300, startN = startV + 12ull * nv + 20, startC = startN + 12ull * nv + 20,
              startT = startC + 4ull * nv + 20;
    AppendFormat(head, "NbOfVertices   %u \n", nv);
    AppendFormat(head, "NbOfTriangles  %u \n", nt);
    AppendFormat(head, "StartVertices %llu \n", static_cast<unsigned long long>(startV));
    AppendFormat(head, "StartNormals  %llu \n", static_cast<unsigned long long>(startN));
    AppendFormat(head, "StartCharges  %llu \n", static_cast<unsigned long long>(startC));
    AppendFormat(head, "StartTriangle %llu \n", static_cast<unsigned long long>(startT));
    out.replace(0, head.size(), head);
    // A triangle takes 14 bytes: three 4-byte vertex indexes and a 2-byte piece number.
    out.reserve(startT + 14ull * nt + 20);
    for (u32 v = 0; v < nv; ++v) {
        // Coordinates are written as stored, without the layer's move, and openORMEXsurface puts
        // them back the same way.
        Put(out, L.surfVertices[v].x);
        Put(out, L.surfVertices[v].y);
        Put(out, L.surfVertices[v].z);
    }
    out += "-------NORMALS------";
    for (u32 v = 0; v < nv; ++v) {
        Put(out, L.surfVertices[v].nx);
        Put(out, L.surfVertices[v].ny);
        Put(out, L.surfVertices[v].nz);
    }
    out += "-------CHARGES------";
    for (u32 v = 0; v < nv; ++v)
        Put(out, L.surfVertices[v].scalar);
    out += "-----TRIANGLES------";
    for (u32 t = 0; t < nt; ++t) {
        for (const u32 i : L.surfTriangles[t].v)
            Put(out, i);
        Put(out, L.surfTriangles[t].piece);
    }
    out += "-END_OF_ORMEX_SURFAC";
    if (!WriteAtomically(path, out)) {
        ReportFailedWrite(FileNote("Cannot create file", DisplayPathOf(path), errno).c_str());
        return 1;
    }
    return 0;
}

// Returns 0 on success and -1 on failure, after telling the user why. The file is parsed into a
// separate surface first, so a faulty file leaves the layer's old one in place.
i32 openORMEXsurface(u16 layer, const char *path) {
    if (!LayerInStack(layer) || !path) return -1;
    Bytes b;
    std::string why;
    int code = ReadFile(path, b, &why);
    if (code == 3) {
        TellCode(path, code, why);
        return -1;
    }
    NewSurface s;
    // Every step returns a code from inside the lambda, so there is a single place that installs
    // the surface and a single one that reports a failure.
    auto parse = [&]() -> int {
        if (code) return code;
        bool swap = false;
        if (const int start = OwnFileStart(b, kSurfType, &swap)) return start;
        std::string line, word;
        // The six lines must come in this order. The names are compared as prefixes, so a longer
        // word with the same beginning is accepted too.
        const char *names[6] = {"NbOfVertices", "NbOfTriangles", "StartVertices",
                                "StartNormals", "StartCharges",  "StartTriangle"};
        long long val[6];
        for (int i = 0; i < 6; ++i) {
            if (!b.Line(line)) return 1;
            if (!WordAndNumber(line, word, val[i]) || !StartsWith(word, names[i])) return 4;
        }
        const long long nv = val[0], nt = val[1];
        if (nv < 20 || nt < 20 || nv > kMaxSurfaceFileCount || nt > kMaxSurfaceFileCount) return 4;
        // The first offset is at least 300 and the others are no smaller than it, so none is
        // negative when cast to an unsigned type below.
        if (val[2] < 300 || val[3] < val[2] || val[4] < val[2] || val[5] < val[4]) return 4;
        const std::size_t sv = static_cast<std::size_t>(val[2]),
                          sn = static_cast<std::size_t>(val[3]),
                          sc = static_cast<std::size_t>(val[4]),
                          st = static_cast<std::size_t>(val[5]);
        const std::size_t v = static_cast<std::size_t>(nv), t = static_cast<std::size_t>(nt);
        // The four sections are checked as whole blocks here, which is why the loops below can
        // read each number without a test of their own.
        if (!b.Has(sv, 12 * v) || !b.Has(sn, 12 * v) || !b.Has(sc, 4 * v) || !b.Has(st, 14 * t))
            return 1;
        try {
            s.verts.assign(v, SurfaceVertex{});
            s.tris.assign(t, SurfaceTriangle{});
        } catch (const std::bad_alloc &) {
            return 2;
        }
        for (std::size_t i = 0; i < v; ++i) {
            SurfaceVertex &V = s.verts[i];
            V.x = b.F32(sv + 12 * i, swap);
            V.y = b.F32(sv + 12 * i + 4, swap);
            V.z = b.F32(sv + 12 * i + 8, swap);
            V.nx = b.F32(sn + 12 * i, swap);
            V.ny = b.F32(sn + 12 * i + 4, swap);
            V.nz = b.F32(sn + 12 * i + 8, swap);
            V.scalar = b.F32(sc + 4 * i, swap);
        }
        for (std::size_t i = 0; i < t; ++i) {
            SurfaceTriangle &T = s.tris[i];
            // The file's 14-byte records have the piece number at byte 12 with no padding, so each
            // field is read at its own offset and not as a struct.
            for (int k = 0; k < 3; ++k)
                T.v[k] = b.U32(st + 14 * i + 4 * k, swap);
            T.piece = b.U16(st + 14 * i + 12, swap);
        }
        // Index checks wait until both lists are filled. A surface with one index out of range is
        // refused as a whole.
        return IndicesValid(s) ? 0 : 4;
    };
    code = parse();
    if (code == 0 && !InstallSurface(static_cast<i16>(layer), s)) code = 2;
    if (code) {
        TellCode(path, code, why);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- MSMS
u32 ReadSurfaceMSMS(u16 layer, const char *facePath) {
    // Reads a surface from a pair of text files: the face file given and a vertex file of the same
    // name with another extension. Vertices come first because the face lines are checked against
    // their count. The layer is changed at the very end, when both files have been read in full.
    if (!LayerInStack(layer) || !facePath) return 1;
    std::string base = facePath;
    const std::size_t dot = base.rfind('.');
    const std::size_t slash = base.rfind('/');
    // A dot before the last slash belongs to a folder name. For "/a.b/mol" there is no extension,
    // so base stays empty and the case is reported below.
    base = dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? std::string()
               : base.substr(0, dot);
    const std::string cannotOpen =
        "Can't open MSMS-VERTEX file. Please make sure file extensions are .face and .vert:";
    // The vertex file: NAME.ver, else NAME.vert. A note names the first of them that is
    // there but cannot be read (a folder, a named pipe, a device), else NAME.vert, and why.
    Bytes vb;
    std::string vertPath, why;
    bool vertRead = false, named = false;
    for (const char *extension : {".ver", ".vert"}) {
        if (base.empty()) break;
        const std::string candidate = base + extension;
        std::string reason;
        // Cleared so that the ENOENT test after the read cannot see a value left by an earlier
        // call.
        errno = 0;
        const int code = ReadFile(candidate.c_str(), vb, &reason);
        if (code == 0) {
            vertPath = candidate;
            vertRead = true;
            break;
        }
        if (!named) {
            vertPath = candidate;
            why = reason;
            // A missing file leaves this false, so the next candidate replaces the name and
            // reason. With no .ver file and an unreadable .vert file the note is about the latter;
            // with an unreadable .ver file it stays with that one.
            named = !(code == 3 && errno == ENOENT);
        }
        // Whatever a failed read left behind is dropped before the next candidate is tried.
        vb.data.clear();
    }
    if (base.empty()) {
        // No vertex file can be named after the file given: the note names that file, and
        // why it cannot be read when it cannot.
        std::string reason;
        // Opened just to learn whether the given file itself is the problem. If it opens, it is
        // closed again and the reason becomes the missing extension.
        if (std::FILE *f = OpenRegularFile(facePath, &reason)) {
            std::fclose(f);
            reason = "the name has no extension to find the vertex file by";
        }
        ShowMessage(FileNote(cannotOpen, facePath, reason).c_str(), 0);
        return 1;
    }
    if (!vertRead) {
        ShowMessage(FileNote(cannotOpen, vertPath, why).c_str(), 0);
        return 1;
    }
    NewSurface s;
    std::string line;
    // Each note names the file it is about: the vertex file first, then the face file.
    std::string reading = vertPath;
    // The name is captured by reference, so notes switch to the face file as soon as reading is
    // changed further down.
    auto fail = [&reading](const char *msg) {
        TellAbout(reading, msg);
        return 1u;
    };
    // A count line of "%7ld %7ld %f %f": the first number; -1 when unusable.
    auto count = [](const std::string &l, long long limit) -> long long {
        long long n = -1;
        // Numbers after the first are ignored. A negative count or one above the limit gives -1,
        // the same as no number at all, so callers have one test to make.
        if (std::sscanf(l.c_str(), "%lld", &n) != 1 || n < 0 || n > limit) return -1;
        return n;
    };
    if (!vb.Line(line)) return fail("Can't read file");
    if (!StartsWith(line, "# MSMS solvent excluded surface ver"))
        return fail("No valid MSMS-Vertex file !");
    // Two lines are read on purpose: the first is skipped and the second, left in line, holds the
    // count.
    if (!vb.Line(line) || !vb.Line(line)) return fail("Can't read file");
    // Each vertex line holds at least 18 characters, which bounds a sound count.
    const long long nv =
        count(line, std::min<long long>(kMaxSurfaceFileCount, vb.data.size() / 18));
    if (nv < 0) return fail("No valid MSMS-Vertex file !");
    s.verts.resize(static_cast<std::size_t>(nv), SurfaceVertex{});
    for (SurfaceVertex &V : s.verts) {
        if (!vb.Line(line)) return fail("Can't read file");
        // All six numbers must be there: the position, then the normal. Anything further on the
        // line is ignored.
        if (std::sscanf(line.c_str(), "%f %f %f %f %f %f", &V.x, &V.y, &V.z, &V.nx, &V.ny, &V.nz) !=
            6)
            return fail("No valid MSMS-Vertex file !");
    }
    Bytes fb;
    reading = facePath;
    if (ReadFile(facePath, fb, &why) != 0) {
        ShowMessage(FileNote("Cannot open MSMS-FACE - file", facePath, why).c_str(), 0);
        return 1;
    }
    if (!fb.Line(line)) return fail("Can't read FACE - file.");
    if (!StartsWith(line, "# MSMS solvent excluded surface fac"))
        return fail("No valid MSMS-FACE file format.");
    if (!fb.Line(line) || !fb.Line(line)) return fail("Can't read FACE - file.");
    // Three indexes with their separators need at least six characters, as in "1 2 3" with its
    // line end. A 600-byte file can thus claim no more than 100 faces, and a wild count is refused
    // before memory is reserved for it.
    const long long nt = count(line, std::min<long long>(kMaxSurfaceFileCount, fb.data.size() / 6));
    if (nt < 0) return fail("No valid MSMS-FACE file format.");
    s.tris.resize(static_cast<std::size_t>(nt), SurfaceTriangle{});
    for (SurfaceTriangle &T : s.tris) {
        long long a, b, c;
        if (!fb.Line(line)) return fail("Can't read FACE - file.");
        // Indexes in the file start at 1, so 0 is refused and nv itself is the last one allowed.
        // They are read as wide signed numbers so that a negative value is caught here and does
        // not turn into a large unsigned one.
        if (std::sscanf(line.c_str(), "%lld %lld %lld", &a, &b, &c) != 3 || a < 1 || b < 1 ||
            c < 1 || a > nv || b > nv || c > nv)
            return fail("No valid MSMS-FACE file format.");
        // Moved to the zero-based numbering of the vertex list: a face "1 2 3" becomes 0, 1, 2.
        T.v[0] = static_cast<u32>(a - 1);
        T.v[1] = static_cast<u32>(b - 1);
        T.v[2] = static_cast<u32>(c - 1);
    }
    if (!InstallSurface(static_cast<i16>(layer), s)) return fail("not enough memory");
    return 0;
}

// ---------------------------------------------------------------- GRASP
u32 ReadSurfaceGrasp(i16 layer, const char *path) {
    // Reads a binary surface made of Fortran records, each with a 4-byte length before and after
    // its data. The first text record therefore starts at byte 4, and 8 bytes lie between the data
    // of two neighbouring records.
    if (!LayerInStack(layer) || !path) return 1;
    auto fail = [path](const char *msg) {
        TellAbout(path, msg);
        return 1u;
    };
    Bytes b;
    std::string why;
    if (ReadFile(path, b, &why) != 0) {
        ShowMessage(FileNote("Can't open GRASP file", path, why).c_str(), 0);
        return 1;
    }
    if (!b.Has(4, 8) || b.data.compare(4, 8, "format=2") != 0)
        return fail("Sorry, file format not supported.");
    // Makes sure that the whole text header is there before fixed positions in it are read. The
    // arrays start at 444.
    if (!b.Has(444, 0)) return fail("Sorry, file format not supported.");
    const bool potential = b.data.compare(180, 9, "potential") == 0;
    const std::string counts = b.data.substr(270, 80);
    long long nv = -1, nt = -1;
    if (std::sscanf(counts.c_str(), "%lld %lld", &nv, &nt) != 2 || nv < 0 || nt < 0 ||
        nv > kMaxSurfaceFileCount || nt > kMaxSurfaceFileCount)
        return fail("Sorry, file format not supported.");
    const std::size_t v = static_cast<std::size_t>(nv), t = static_cast<std::size_t>(nt);
    // Follows the order of the arrays in the file; the second one is stepped over. With 100
    // vertices they start at 444, 1652, 2860 and 4068, each 1200 bytes of data and 8 bytes of
    // record marks after the last.
    const std::size_t pos = 444, unused = pos + 12 * v + 8, normals = unused + 12 * v + 8,
                      triangles = normals + 12 * v + 8, potentials = triangles + 12 * t + 8;
    // The triangles come after the three vertex arrays, so if they fit in the file the earlier
    // arrays do too. This also bounds both counts by the file's size before the lists are sized.
    if (!b.Has(triangles, 12 * t)) return fail("Sorry, file format not supported.");
    const bool bigEndianHost = [] {
        const u16 one = 1;
        u8 first;
        std::memcpy(&first, &one, 1);
        return first == 0;
    }();
    // The numbers in the file are big-endian, so they are swapped on a little-endian machine and
    // taken as they are on a big-endian one.
    const bool swap = !bigEndianHost;
    NewSurface s;
    s.verts.resize(v, SurfaceVertex{});
    s.tris.resize(t, SurfaceTriangle{});
    for (std::size_t i = 0; i < v; ++i) {
        SurfaceVertex &V = s.verts[i];
        V.x = b.F32(pos + 12 * i, swap);
        V.y = b.F32(pos + 12 * i + 4, swap);
        V.z = b.F32(pos + 12 * i + 8, swap);
        V.nx = b.F32(normals + 12 * i, swap);
        V.ny = b.F32(normals + 12 * i + 4, swap);
        V.nz = b.F32(normals + 12 * i + 8, swap);
    }
    for (std::size_t i = 0; i < t; ++i)
        for (int k = 0; k < 3; ++k) {
            // Read as signed so that a negative index fails the test for being below 1 and is not
            // seen as a huge positive one.
            const i32 n = static_cast<i32>(b.U32(triangles + 12 * i + 4 * k, swap));
            if (n < 1 || static_cast<std::size_t>(n) > v)
                return fail("Sorry, file format not supported.");
            s.tris[i].v[k] = static_cast<u32>(n - 1);
        }
    // Potentials are optional. If the header does not announce them or the file is too short for
    // them, the surface still loads, without values and without a question.
    if (potential && b.Has(potentials, 4 * v)) {
        f32 lo = 99999.0f, hi = -99999.0f;
        for (std::size_t i = 0; i < v; ++i) {
            const f32 p = b.F32(potentials + 4 * i, swap);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        char a[32], c[32];
        std::string q = "Note: This GRASP-File contains electrostatic potential. Min: ";
        q += DBL2Str(lo, a, 2);
        q += " Max: ";
        q += DBL2Str(hi, c, 2);
        q += "  - Read it now?";
        // The answer affects the scalar values alone; the surface is installed either way.
        if (AskUserYesNo(q.c_str()))
            for (std::size_t i = 0; i < v; ++i)
                s.verts[i].scalar = b.F32(potentials + 4 * i, swap);
    }
    if (!InstallSurface(layer, s)) return fail("not enough memory");
    return 0;
}

// ---------------------------------------------------------------- parent atoms
void GetSurfParentGroups(i16 layer) {
    // Gives each surface vertex the group and slot of the nearest atom within 5 A. The atoms are
    // sorted into 5 A cells, so that a vertex is compared with those in 27 cells and not with the
    // whole layer. The contact and overlap code depends on these links.
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfVertices) return;
    // The atoms in group and slot order, by 5 A cell.
    struct Atom {
        f64 p[3];
        u16 group, atom;
    };
    std::vector<Atom> atoms;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u16 a = 0; a < G->atomCount; ++a) {
            const f64 *p = G->coords()[a];
            if (IsUndefinedCoord(p)) continue;
            atoms.push_back(Atom{{p[0], p[1], p[2]}, g, a});
        }
    }
    constexpr f64 kCell = 5.0;
    // Same packing as a 21-bit cell number per axis: distant cells can share a key, which the
    // distance test below sorts out.
    auto key = [](f64 x, f64 y, f64 z) {
        const i64 cx = static_cast<i64>(std::floor(x / kCell)),
                  cy = static_cast<i64>(std::floor(y / kCell)),
                  cz = static_cast<i64>(std::floor(z / kCell));
        return (static_cast<u64>(cx & 0x1FFFFF) << 42) | (static_cast<u64>(cy & 0x1FFFFF) << 21) |
               static_cast<u64>(cz & 0x1FFFFF);
    };
    std::vector<std::pair<u64, u32>> cells(atoms.size());
    for (u32 i = 0; i < atoms.size(); ++i)
        cells[i] = {key(atoms[i].p[0], atoms[i].p[1], atoms[i].p[2]), i};
    // Sorting by key and then by index puts the atoms of a cell side by side in group and slot
    // order. The search for {k, 0} below then lands on the first of them.
    std::sort(cells.begin(), cells.end());
    const bool moved = (L.flags & kLayerMoved) != 0;
    u32 uncovered = 0;
    LongJob job(99);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        SurfaceVertex &V = L.surfVertices[v];
        f64 p[3] = {V.x, V.y, V.z};
        // Vertices are stored without the layer's move, while the atoms' coordinates include it,
        // so the vertex is brought to the atoms before measuring.
        if (moved) transformFPoint(p, V.x, V.y, V.z, L.moveMatrix);
        // Nearest atom; among equal distances the first in group and slot order.
        f64 best = 25.0;
        u32 found = 0xFFFFFFFF;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const u64 k = key(p[0] + dx * kCell, p[1] + dy * kCell, p[2] + dz * kCell);
                    auto it =
                        std::lower_bound(cells.begin(), cells.end(), std::pair<u64, u32>{k, 0});
                    for (; it != cells.end() && it->first == k; ++it) {
                        const Atom &A = atoms[it->second];
                        const f64 ex = A.p[0] - p[0], ey = A.p[1] - p[1], ez = A.p[2] - p[2];
                        const f64 d = ex * ex + ey * ey + ez * ez;
                        // Cells are visited by position and not by atom order, so the tie has to
                        // be settled by index. Otherwise the parent would depend on where the cell
                        // borders fall.
                        if (d < best || (d == best && it->second < found)) {
                            best = d;
                            found = it->second;
                        }
                    }
                }
        if (found == 0xFFFFFFFF) {
            // This is also the value of a true link to the first atom of group 0. Later code
            // cannot tell the two apart; the count kept here is what triggers the warning.
            V.atom = V.group = 0;
            ++uncovered;
        } else {
            V.atom = atoms[found].atom;
            V.group = atoms[found].group;
        }
        if (job.Cancelled(L.nbSurfaceVertices, v)) {
            // Cancelling clears every link, including those already found, so that new links are
            // not mixed with ones from an earlier run.
            for (u32 w = 0; w < L.nbSurfaceVertices; ++w)
                L.surfVertices[w].atom = L.surfVertices[w].group = 0;
            return;
        }
    }
    job.End();
    // The stronger warning needs more than half of the vertices without an atom: of 100 vertices,
    // 51 give it, while 1 to 50 give the milder one.
    if (uncovered * 2 > L.nbSurfaceVertices)
        ShowMessage("WARNING: This surface does pobably not belong to the currently active "
                    "molecule.",
                    0);
    else if (uncovered)
        ShowMessage("Warning: Parts of this surface do not cover the currently active molecule.",
                    0);
}

// ---------------------------------------------------------------- potential map file
u32 WritePotentialMap(const PotentialGrid &m, const char *path) {
    // The file has three parts: a header of text lines padded to 300 bytes, the grid as raw 4-byte
    // floats, and a list of text lines with the parameters. ReadPotentialMap takes that list
    // purely by position.
    std::string out;
    Put(out, i32{1});
    out += "ORMEX_FileType ElectrostaticPotentialMap35b1 \n";
    AppendFormat(out, "NbGridPts     %zu \n", m.values.size());
    AppendFormat(out, "StartGrid     %d \n", 300);
    AppendFormat(out, "ByteSize      %d \n", 4);
    // ReadPotentialMap stops reading the header after ByteSize and jumps to the grid. It takes the
    // bounds, the spacing and the centre from the list behind the grid.
    AppendFormat(out, "MinX MaxX     %d %d \n", m.firstIndex[0], m.lastIndex[0]);
    AppendFormat(out, "MinY MaxY     %d %d \n", m.firstIndex[1], m.lastIndex[1]);
    AppendFormat(out, "MinZ MaxZ     %d %d \n", m.firstIndex[2], m.lastIndex[2]);
    AppendFormat(out, "CubeSizeXYZ   %6.3f %6.3f %6.3f \n", m.spacing[0], m.spacing[1],
                 m.spacing[2]);
    AppendFormat(out, "MidPointXYZ   %f %f %f \n", m.centre[0], m.centre[1], m.centre[2]);
    out += "ByteOrder1L:";
    Put(out, i32{1});
    out += " \n";
    // The header lines must end before the grid at byte 300.
    if (out.size() > 300) {
        ReportFailedWrite(FileNote("Cannot create file", DisplayPathOf(path),
                                   "the map's header lines do not fit in 300 bytes")
                              .c_str());
        return 1;
    }
    // Zeros fill the gap up to the byte that StartGrid names.
    out.resize(300, '\0');
    for (const f32 v : m.values)
        Put(out, v);
    // The reader skips one line after the grid and expects ORMEX_PARAMS on the next, so exactly
    // one line may stand between them.
    out += "MAP_END      \nORMEX_PARAMS \n";
    // From here on each value has its own line and no label. Adding, dropping or moving one shifts
    // all later values in the reader, so both functions must change together.
    AppendFormat(out, "%2d \n", m.potentialKind);
    AppendFormat(out, "%10.6f \n", m.scale);
    for (const f32 c : m.centre)
        AppendFormat(out, "%10.6f \n", c);
    for (const f32 c : m.spacing)
        AppendFormat(out, "%10.6f \n", c);
    for (const i32 c : m.firstIndex)
        AppendFormat(out, "%6d  \n", c);
    for (const i32 c : m.lastIndex)
        AppendFormat(out, "%6d  \n", c);
    for (const i32 c : m.gridIntervals)
        AppendFormat(out, "%6d  \n", c);
    for (const i32 c : m.extent)
        AppendFormat(out, "%6d  \n", c);
    for (const f32 c : m.cell)
        AppendFormat(out, "%10.6f \n", c);
    AppendFormat(out, "%5d   \n", m.spaceGroup);
    AppendFormat(out, "%8.3f \n", m.level[0]);
    AppendFormat(out, "%8.3f \n", m.level[1]);
    AppendFormat(out, "%d    \n", m.showLevel[0] ? 1 : 0);
    AppendFormat(out, "%d    \n", m.showLevel[1] ? 1 : 0);
    AppendFormat(out, "%8.3f \n", m.sigma);
    AppendFormat(out, "%d   \n", m.displayStyle);
    for (const i32 c : m.shownFirst)
        AppendFormat(out, "%5d  \n", c);
    for (const i32 c : m.shownLast)
        AppendFormat(out, "%5d  \n", c);
    // The name as one word (the reader takes the first word).
    std::string name = m.name.substr(0, 63);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; }, '_');
    AppendFormat(out, "%s   \n", name.empty() ? "map" : name.c_str());
    out += "END_OF_ORMEX_FILE \n";
    if (!WriteAtomically(path, out)) {
        ReportFailedWrite(FileNote("Cannot create file", DisplayPathOf(path), errno).c_str());
        return 1;
    }
    return 0;
}

// Returns 0 with the map in result, or -1 after telling the user why. Everything is read into a
// local grid, so result keeps its old contents when the file is refused.
i32 ReadPotentialMap(const char *path, PotentialGrid &result) {
    Bytes b;
    std::string why;
    int code = path ? ReadFile(path, b, &why) : 3;
    PotentialGrid m;
    auto parse = [&]() -> int {
        if (code) return code;
        bool swap = false;
        if (const int first = OwnFileStart(b, kPotType, &swap)) return first;
        std::string line, word;
        long long n, start, size;
        if (!b.Line(line)) return 1;
        if (!WordAndNumber(line, word, n) || !StartsWith(word, "NbGridP") || n < 100) return 4;
        if (!b.Line(line)) return 1;
        // The grid cannot start before the end of the header lines read so far. This also rules
        // out a negative offset before the cast below.
        if (!WordAndNumber(line, word, start) || !StartsWith(word, "StartGrid") ||
            start < static_cast<long long>(b.pos))
            return 4;
        if (!b.Line(line)) return 1;
        if (!WordAndNumber(line, word, size) || !StartsWith(word, "ByteSize")) return 4;
        if (size != 4) return 5;
        // The count is compared with the file size first, so 4 * n cannot wrap around in the
        // second test.
        if (static_cast<unsigned long long>(n) > b.data.size() / 4 ||
            !b.Has(static_cast<std::size_t>(start), 4 * static_cast<std::size_t>(n)))
            return 1;
        const std::size_t count = static_cast<std::size_t>(n);
        try {
            m.values.resize(count);
        } catch (const std::bad_alloc &) {
            return 2;
        }
        for (std::size_t i = 0; i < count; ++i)
            m.values[i] = b.F32(static_cast<std::size_t>(start) + 4 * i, swap);
        b.pos = static_cast<std::size_t>(start) + 4 * count;
        if (!b.Line(line) || !b.Line(line)) return 1;
        if (!StartsWith(line, "ORMEX_PARAMS")) return 4;
        auto integer = [&](i32 &out) {
            long long v;
            if (!b.Line(line)) return 1;
            // The limits lie within the 32-bit range, so the cast below keeps the value.
            if (std::sscanf(line.c_str(), "%lld", &v) != 1 || v < -2000000000LL || v > 2000000000LL)
                return 4;
            out = static_cast<i32>(v);
            return 0;
        };
        auto real = [&](f32 &out) {
            double v;
            if (!b.Line(line)) return 1;
            // sscanf accepts words such as "nan" and "inf" as numbers, so they are refused
            // explicitly.
            if (std::sscanf(line.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return 4;
            out = static_cast<f32>(v);
            return 0;
        };
        // Bounds, intervals and extents are written as reals by some writers: truncated.
        auto truncated = [&](i32 &out) {
            f32 v;
            if (const int c = real(v)) return c;
            // The value must fit in 32 bits before it is cast. A number too large for a float has
            // become infinite by now and fails here too.
            if (!(std::fabs(v) < 2e9f)) return 4;
            out = static_cast<i32>(v);
            return 0;
        };
        i32 kind, show0, show1;
        // The first fault stays in c, and each later read is skipped once it is set. The order of
        // these reads is the order of the lines in WritePotentialMap.
        int c = integer(kind);
        if (!c) c = real(m.scale);
        for (f32 &v : m.centre)
            if (!c) c = real(v);
        for (f32 &v : m.spacing)
            if (!c) c = real(v);
        for (i32 &v : m.firstIndex)
            if (!c) c = truncated(v);
        for (i32 &v : m.lastIndex)
            if (!c) c = truncated(v);
        for (i32 &v : m.gridIntervals)
            if (!c) c = truncated(v);
        for (i32 &v : m.extent)
            if (!c) c = truncated(v);
        for (f32 &v : m.cell)
            if (!c) c = real(v);
        if (!c) c = integer(m.spaceGroup);
        if (!c) c = real(m.level[0]);
        if (!c) c = real(m.level[1]);
        if (!c) c = integer(show0);
        if (!c) c = integer(show1);
        if (!c) c = real(m.sigma);
        if (!c) c = integer(m.displayStyle);
        for (i32 &v : m.shownFirst)
            if (!c) c = integer(v);
        for (i32 &v : m.shownLast)
            if (!c) c = integer(v);
        // kind, show0 and show1 have no value until their lines were read, so they may be used
        // only past this point.
        if (c) return c;
        if (!b.Line(line)) return 1;
        char name[64] = "";
        if (std::sscanf(line.c_str(), "%63s", name) == 1) m.name = name;
        m.potentialKind = static_cast<u16>(kind);
        m.showLevel[0] = show0 != 0;
        m.showLevel[1] = show1 != 0;
        // The extents must hold exactly the grid, and the block must agree with them.
        long long points = 1;
        for (int k = 0; k < 3; ++k) {
            // First and last are both part of the grid: -5 to 4 is an extent of 10. The sum is
            // done in 64 bits because the difference of two 32-bit bounds may not fit in 32.
            if (m.extent[k] < 1 || i64{m.lastIndex[k]} - m.firstIndex[k] + 1 != i64{m.extent[k]})
                return 4;
            points *= m.extent[k];
            // Checked after each factor, so the product stays small enough for 64 bits even when
            // the extents are huge.
            if (points > n) return 4;
        }
        if (points != n) return 4;
        // The grid's steps place and contour its points: a spacing of 0 or below, or a cell
        // without a volume, would load a map that no contour or triangulation can use.
        for (const f32 v : m.spacing)
            if (!(v > 0)) return 6;
        f64 cell[6];
        std::copy(std::begin(m.cell), std::end(m.cell), cell);
        if (!CellIsValid(cell)) return 7;
        return 0;
    };
    code = parse();
    if (code) {
        TellCode(path, code, why);
        return -1;
    }
    // The displayed box is clamped into the stored block and an unknown display style
    // becomes the displayed sub-box (0), with a note: the contour walk indexes the grid
    // with them.
    bool mended = false;
    if (m.displayStyle < 0 || m.displayStyle > 2) {
        m.displayStyle = 0;
        mended = true;
    }
    for (int k = 0; k < 3; ++k) {
        const i32 lo = m.firstIndex[k], hi = m.lastIndex[k];
        const i32 first = std::clamp(m.shownFirst[k], lo, hi);
        // The last index is clamped against the new first one, so the box keeps at least one point
        // on each axis. In a block of 0 to 20, a shown range of 25 to 10 becomes 20 to 20.
        const i32 last = std::clamp(m.shownLast[k], first, hi);
        mended = mended || first != m.shownFirst[k] || last != m.shownLast[k];
        m.shownFirst[k] = first;
        m.shownLast[k] = last;
    }
    if (mended) {
        char name[kPathMax];
        StripFileName(path, name);
        ShowMessage((std::string("The displayed box or display style of the potential map were "
                                 "out of its grid; they were brought into it (") +
                     name + ").")
                        .c_str(),
                    0);
    }
    result = std::move(m);
    return 0;
}

u32 MapPotential2Surf(const PotentialGrid &m, i16 layer) {
    // Gives every vertex the value of the nearest grid point, with no interpolation. The stored
    // vertex coordinates are used without the layer's move, and grid index 0 lies at coordinate 0.
    if (!LayerInStack(layer)) return 1;
    LayerRecord &L = PDB[layer];
    if (!L.surfVertices || L.nbSurfaceVertices == 0) return 1;
    f32 inv[3];
    // A spacing of 0 gives an inverse of 0, which puts every vertex outside the grid below and
    // avoids a division by zero.
    for (int k = 0; k < 3; ++k)
        inv[k] = m.spacing[k] != 0 ? 1.0f / m.spacing[k] : 0.0f;
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        SurfaceVertex &V = L.surfVertices[v];
        const f32 p[3] = {V.x, V.y, V.z};
        i64 at[3];
        bool inside = inv[0] != 0 && inv[1] != 0 && inv[2] != 0;
        for (int k = 0; k < 3 && inside; ++k) {
            // Adding 0.5 before floor rounds to the nearest grid line, for negative values too.
            // With a spacing of 0.5, 3.3 gives 6.6 and so index 7; if the block starts at -10,
            // that is position 17 in it.
            const f64 idx = std::floor(static_cast<f64>(p[k] * inv[k]) + 0.5);
            inside = idx >= m.firstIndex[k] && idx <= m.lastIndex[k];
            at[k] = static_cast<i64>(idx) - m.firstIndex[k];
            inside = inside && at[k] < m.extent[k];
        }
        // x runs fastest, then y, then z. In a grid of 10 by 20 by 30, position (3, 2, 1) is (1 *
        // 20 + 2) * 10 + 3 = 223.
        const std::size_t i =
            inside ? static_cast<std::size_t>((at[2] * m.extent[1] + at[1]) * m.extent[0] + at[0])
                   : 0;
        // Vertices outside the grid get 0, which replaces any value they had. The size test covers
        // a grid whose list is shorter than its extents say.
        V.scalar = inside && i < m.values.size() ? m.values[i] : 0.0f;
    }
    return 0;
}

// ---------------------------------------------------------------- map slots
PotentialGrid PotentialGridFromSlot(u16 slot) {
    // The result is a copy with its own values, independent of the slot. A slot number out of
    // range gives a grid in its default state, and a slot without a grid gives one with no values.
    PotentialGrid g;
    if (slot >= kMaxMaps) return g;
    const MapRecord &m = EMap[slot];
    g.potentialKind = static_cast<u16>(m.potentialKind);
    g.scale = m.scale;
    for (int k = 0; k < 3; ++k) {
        g.centre[k] = m.centre[k];
        g.spacing[k] = static_cast<f32>(m.spacing[k]);
        g.firstIndex[k] = m.firstIndex[k];
        g.lastIndex[k] = m.lastIndex[k];
        g.gridIntervals[k] = m.gridIntervals[k];
        g.extent[k] = m.extent[k];
        g.shownFirst[k] = m.shownFirst[k];
        g.shownLast[k] = m.shownLast[k];
    }
    for (int k = 0; k < 6; ++k)
        g.cell[k] = static_cast<f32>(m.cell[k]);
    g.spaceGroup = m.spaceGroup;
    g.level[0] = m.level[0];
    g.level[1] = m.level[1];
    g.showLevel[0] = m.showLevel[0];
    g.showLevel[1] = m.showLevel[1];
    g.sigma = m.sigma;
    g.displayStyle = m.displayStyle;
    // The length is limited to the array, so a name that fills it without a closing zero is still
    // read correctly.
    g.name.assign(m.name, strnlen(m.name, sizeof m.name));
    if (m.grid) g.values.assign(m.grid, m.grid + MapPointCount(m));
    return g;
}

bool PotentialGridToSlot(const PotentialGrid &g, u16 slot) {
    if (slot >= kMaxMaps) return false;
    // Allocated before the slot is touched, so when memory is short the slot keeps its old map. At
    // least one element is requested, as a null for zero bytes would look like a failure.
    f32 *values = static_cast<f32 *>(std::malloc(std::max<std::size_t>(1, g.values.size()) * 4));
    if (!values) return false;
    std::copy(g.values.begin(), g.values.end(), values);
    MapRecord &m = EMap[slot];
    std::free(m.grid);
    m.grid = values;
    // A kind of 0 is stored as 1, so a map written from the slot later can have another kind than
    // the grid that was put in.
    m.potentialKind = static_cast<i16>(g.potentialKind ? g.potentialKind : 1);
    m.scale = g.scale;
    for (int k = 0; k < 3; ++k) {
        m.centre[k] = g.centre[k];
        m.spacing[k] = g.spacing[k];
        m.firstIndex[k] = g.firstIndex[k];
        m.lastIndex[k] = g.lastIndex[k];
        m.gridIntervals[k] = g.gridIntervals[k];
        m.extent[k] = g.extent[k];
        m.shownFirst[k] = g.shownFirst[k];
        m.shownLast[k] = g.shownLast[k];
    }
    for (int k = 0; k < 6; ++k)
        m.cell[k] = g.cell[k];
    // The slot holds 16 bits while the file reader accepts a wider number, so it is limited here
    // and does not wrap.
    m.spaceGroup = static_cast<u16>(std::clamp(g.spaceGroup, 0, 65535));
    m.level[0] = g.level[0];
    m.level[1] = g.level[1];
    m.showLevel[0] = g.showLevel[0];
    m.showLevel[1] = g.showLevel[1];
    m.sigma = g.sigma;
    m.displayStyle = g.displayStyle;
    std::snprintf(m.name, sizeof m.name, "%s", g.name.c_str());
    return true;
}

u32 potential_Output(u16 slot, const char *path) {
    // An empty slot is reported as a failed write, so the user sees why no file appeared.
    if (slot >= kMaxMaps || !EMap[slot].grid) {
        ReportFailedWrite(FileNote("Cannot create file", DisplayPathOf(path ? path : ""),
                                   "there is no map to save")
                              .c_str());
        return 1;
    }
    return WritePotentialMap(PotentialGridFromSlot(slot), path);
}

i32 openORMEXpotMap(u16 slot, const char *path) {
    // A bad slot number returns without a note. Any later failure empties the slot, so the map
    // that was in it is gone even though the new one did not load.
    if (slot >= kMaxMaps) return -1;
    PotentialGrid g;
    if (ReadPotentialMap(path, g) != 0) {
        EmptyMapSlot(EMap[slot]);
        return -1;
    }
    if (!PotentialGridToSlot(g, slot)) {
        EmptyMapSlot(EMap[slot]);
        // PotentialGridToSlot shows no message of its own, whereas ReadPotentialMap has already
        // explained its failures.
        ShowMessage(CodeMessage(2), 0);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- point file
u32 DoOpenProbeOutput(i16 layer, const char *path) {
    // Adds one point to a group for each usable line of a text file with fixed columns: the chain
    // at 0, the residue number from 1, the atom name at 10 and the numbers from 14. Lines that do
    // not fit are skipped without a note. Points are added to those a group already has, so
    // reading a file twice doubles them.
    if (!LayerHasGroups(layer) || !path) return 1;
    Bytes b;
    std::string why;
    if (ReadFile(path, b, &why) != 0) {
        ShowMessage((std::string("Can't open file:  ") + path + " (" + why + ")").c_str(), 0);
        return 1;
    }
    LayerRecord &L = PDB[layer];
    std::string line;
    while (b.Line(line)) {
        // Columns 10 and 14 are addressed directly below, so the line must reach at least that
        // far.
        if (line.size() < 15) continue;
        const char chain = line[0];
        long long number;
        if (std::sscanf(line.c_str() + 1, "%lld", &number) != 1) continue;
        f32 x, y, z, unused, value;
        // All five numbers must be present, although the fourth is read and dropped.
        if (std::sscanf(line.c_str() + 14, "%f %f %f %f %f", &x, &y, &z, &unused, &value) != 5)
            continue;
        const char *name = line.c_str() + 10;
        i32 group = -1;
        for (u16 g = 0; g < L.nbGroups && group < 0; ++g) {
            const GroupRecord *G = L.groups[g];
            // The first group with this chain and number is taken. Only the leading digits of
            // resNum count, so "52A" matches 52.
            if (G && G->chain == chain && std::atoll(G->resNum) == number) group = g;
        }
        if (group < 0) continue;
        GroupRecord &G = *L.groups[group];
        // The atom of that name, else the nearest atom (the later one of equal distances).
        i32 atom = -1;
        // The four name characters are compared as they stand, blanks included, so a name shifted
        // by one column does not match and the nearest atom is used.
        for (u16 a = 0; a < G.atomCount && atom < 0 && L.atoms[group]; ++a)
            if (std::strncmp(L.atoms[group][a].name, name, 4) == 0) atom = a;
        if (atom < 0) {
            f64 best = 9999.99;
            for (u16 a = 0; a < G.atomCount; ++a) {
                const f64 *p = G.coords()[a];
                if (IsUndefinedCoord(p)) continue;
                const f64 d =
                    (p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) + (p[2] - z) * (p[2] - z);
                if (d <= best) {
                    best = d;
                    atom = a;
                }
            }
        }
        // No atom had usable coordinates near enough, so the point is tied to slot 0 and not
        // dropped.
        if (atom < 0) atom = 0;
        // Room in steps of 32 points (the block is sized again each time: a list made
        // elsewhere may hold just its points).
        const std::size_t room = (static_cast<std::size_t>(G.pointCount) + 1 + 31) / 32 * 32;
        auto *grown = static_cast<GroupPointRecord *>(
            std::realloc(G.points, room * sizeof(GroupPointRecord)));
        if (!grown) continue; // the point is skipped
        // Stored only when realloc succeeded. After a failure the old block is still valid and
        // G.points must go on pointing to it.
        G.points = grown;
        G.points[G.pointCount++] = GroupPointRecord{x, y, z, value, static_cast<u16>(atom), 0};
        G.flags |= kGroupPointCloud;
    }
    return 0;
}

} // namespace ormex
