// Loading, lookup and release of the GROMOS96 parameter tables.
#include "energy/energy_params.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/reset.h"
#include "core/write_failures.h"
#include "energy/topology.h"

namespace ormex {

// Reads the force-field text files into plain arrays and answers lookups by type code. The five
// record tables go through LoadTable, which frees the old table, has a ParamReader check the two
// framing lines, and publishes the new block once the last record has parsed. The non-bonded types
// must be loaded before their selection matrix, whose count is compared with theirs;
// EnsureNonBondedParams keeps that order. The pointers and counts below are shared global state: a
// null pointer means the table is absent, whatever its count says.
BondParam *BondsParams = nullptr;
u32 nbBondsParams = 0;
AngleParam *AnglesParams = nullptr;
u32 nbAnglesParams = 0;
ImproperParam *ImpropersParams = nullptr;
u32 nbImpropersParams = 0;
TorsionParam *TorsionsParams = nullptr;
u32 nbTorsionsParams = 0;
NonBondedParam *NonBondedParams = nullptr;
u32 nbNonBondedParams = 0;
i16 *NonBondedSelectionParams = nullptr;

namespace {

constexpr u32 kMaxParamLine = 255;
// More records than any parameter file can sensibly hold: a count above it is a damaged file.
constexpr long kMaxParamRecords = 100000;
constexpr f64 kDegToRad = 0.017453292519943295;

// A parameter file being read: its name for the messages and the number of the last line.
struct ParamReader {
    const char *name;
    FILE *f = nullptr;
    u32 line = 0;
    char buf[kLineMax];

    explicit ParamReader(const char *n) : name(n) {}
    // Closes the file on every way out of a loader. Pass a reader by reference: a copy would hold
    // the same FILE and close it twice.
    ~ParamReader() {
        if (f) std::fclose(f);
    }
    bool open() {
        const std::string path = SetFilePath(gParamsParID, name);
        if (path.empty()) return false; // SetFilePath said why
        std::string why;
        f = OpenRegularFile(path.c_str(), &why);
        if (!f) {
            ShowMessage(FileNote("Cannot open file", path, why).c_str(), 0);
            return false;
        }
        return true;
    }
    // The next line; false at the end of the file or for a line too long.
    bool next() {
        ++line;
        if (myfgets(f, buf) == 1) return false;
        return std::strlen(buf) <= kMaxParamLine;
    }
    // Shows "The file NAME has a bad format at line N" (with the reason when one is given);
    // the force field is installation data, so the run notes it as damaged.
    bool bad(const char *reason = nullptr) {
        std::string text = std::string("The file ") + name + " has a bad format";
        if (line > 0) text += " at line " + std::to_string(line);
        if (reason) text += std::string(": ") + reason;
        ShowMessage(text.c_str(), 0);
        NoteDamagedData();
        return false;
    }
    // Line 1 begins with the header; line 2 holds a sensible count.
    bool frame(const char *header, long *count) {
        if (!next() || std::strncmp(buf, header, std::strlen(header)) != 0) {
            // With line at 0 the message leaves out the line number: a wrong header is said of the
            // file as a whole.
            line = 0;
            return bad();
        }
        if (!next()) return bad();
        char *end = nullptr;
        const long v = std::strtol(buf, &end, 10);
        if (end == buf || v < 0 || v > kMaxParamRecords) return bad();
        if (v == 0) return bad("a count of 0 parameters");
        *count = v;
        return true;
    }
    bool skip(int n) {
        for (int k = 0; k < n; ++k)
            if (!next()) return bad();
        return true;
    }
    // The text from column col (1-based), or "" when the line is shorter.
    const char *from(u32 col) const {
        const std::size_t len = std::strlen(buf);
        return col - 1 < len ? buf + col - 1 : "";
    }
    // Copies four characters from column col, blank-padded where the line is shorter.
    void name4(char out[4], u32 col) const {
        const std::size_t len = std::strlen(buf);
        for (u32 k = 0; k < 4; ++k)
            out[k] = (col - 1 + k < len) ? buf[col - 1 + k] : ' ';
    }
};

void NoMemory(const char *what) {
    ShowMessage((std::string("Not enough memory to load ") + what).c_str(), 0);
}

// Fills a table through parse, which gets the reader on the current record line, a zeroed record
// and a place for the reason. On success the table and its count are set together. On failure the
// table stays null and the count keeps its earlier value, so callers must test the pointer or the
// result. The incoming pointer must be null or a heap block that free accepts.
template <typename T, typename Parse>
i32 LoadTable(const char *file, const char *header, const char *what, T **table, u32 *count,
              Parse parse) {
    // The old table goes first, so pointers handed out by the Find functions become invalid here
    // even when the load then fails.
    std::free(*table);
    *table = nullptr;
    ParamReader r(file);
    if (!r.open()) return 1;
    long n = 0;
    if (!r.frame(header, &n)) return 1;
    T *block = static_cast<T *>(std::calloc(n > 0 ? n : 1, sizeof(T)));
    if (!block) {
        NoMemory(what);
        return 1;
    }
    if (!r.skip(4)) {
        std::free(block);
        return 1;
    }
    for (long k = 0; k < n; ++k) {
        const char *reason = nullptr;
        if (!r.next() || !parse(r, block[k], &reason)) {
            // Nothing of a half-read table is published. The reason can still be shown after the
            // block is freed, as it points to a literal or to the buffer in CheckValues.
            std::free(block);
            r.bad(reason);
            return 1;
        }
    }
    *table = block;
    *count = static_cast<u32>(n);
    return 0;
}

// The numbers of a record, each checked: a value that is not a finite number or lies outside
// what the force field can hold (99999 where an angle belongs, a code beyond the 16-bit type
// codes) refuses the record with the reason.
struct Field {
    const char *what;
    f64 low, high;
};

bool CheckValues(const f64 *v, const Field *fields, int n, const char **reason) {
    // The reason must outlive this call, hence static storage. There is one buffer per thread and
    // the next refusal overwrites it, so the text has to be shown before another check.
    static thread_local char text[128];
    for (int k = 0; k < n; ++k) {
        // Tested before the range: a NaN compares false with both limits and would pass them, and
        // strtod does accept the words nan and inf.
        if (!std::isfinite(v[k])) {
            std::snprintf(text, sizeof text, "the %s is not a finite number", fields[k].what);
            *reason = text;
            return false;
        }
        if (v[k] < fields[k].low || v[k] > fields[k].high) {
            std::snprintf(text, sizeof text, "the %s %g is outside %g to %g", fields[k].what, v[k],
                          fields[k].low, fields[k].high);
            *reason = text;
            return false;
        }
    }
    return true;
}

// Reads up to n numbers from column col: how many parse before the first that does not.
int ReadNumbers(const ParamReader &r, u32 col, f64 *v, int n) {
    const char *p = r.from(col);
    for (int k = 0; k < n; ++k) {
        char *end = nullptr;
        v[k] = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number. Otherwise the next read starts where
        // this one stopped, so after the first the numbers are not bound to columns.
        if (end == p) return k;
        p = end;
    }
    return n;
}

// Reads n numbers from column col; false (with a reason) when fewer parse.
bool ReadValues(const ParamReader &r, u32 col, f64 *v, int n, const char **reason) {
    if (ReadNumbers(r, col, v, n) == n) return true;
    *reason = "a number is missing";
    return false;
}

// A code is read as f64 and then cast to i16: the upper limit is what i16 can hold, and a fraction
// is cut off, so 12.7 becomes 12.
constexpr Field kCode{"code", 1, 32767};

bool ParseBond(ParamReader &r, BondParam &p, const char **reason) {
    r.name4(p.type1, 1);
    r.name4(p.type2, 7);
    static const Field fields[] = {{"force constant", 0, 1e10}, {"bond length", 0.01, 1}, kCode};
    f64 v[3];
    if (!ReadValues(r, 13, v, 3, reason) || !CheckValues(v, fields, 3, reason)) return false;
    // BondTerm multiplies the stored constant by 2.5, which gives a quarter of the file's value:
    // 1e7 is stored as 1e6, and 2.5 x 1e6 = 0.25 x 1e7.
    p.force = v[0] * 0.1;
    p.length = v[1];
    p.code = static_cast<i16>(v[2]);
    return true;
}

bool ParseAngle(ParamReader &r, AngleParam &p, const char **reason) {
    r.name4(p.type1, 1);
    r.name4(p.centre, 7);
    r.name4(p.type3, 13);
    static const Field fields[] = {{"force constant", 0, 10000}, {"angle", 0, 180}, kCode};
    f64 v[3];
    if (!ReadValues(r, 19, v, 3, reason) || !CheckValues(v, fields, 3, reason)) return false;
    // AngleTerm multiplies by 0.05, which gives half the file's constant: 400 is stored as 4000,
    // and 0.05 x 4000 = 200.
    p.force = v[0] * 10.0;
    // The energy works on cosines, so the conversion is done once here: 120 degrees is stored as
    // -0.5.
    p.cosIdeal = std::cos(v[1] * kDegToRad);
    p.code = static_cast<i16>(v[2]);
    return true;
}

bool ParseImproper(ParamReader &r, ImproperParam &p, const char **reason) {
    for (u32 k = 0; k < 4; ++k)
        r.name4(p.types[k], 1 + 5 * k);
    static const Field fields[] = {{"force constant", 0, 100}, {"angle", -180, 180}, kCode};
    f64 v[3];
    if (!ReadValues(r, 21, v, 3, reason) || !CheckValues(v, fields, 3, reason)) return false;
    p.force = v[0] * 10.0;
    p.ideal = v[1] * kDegToRad;
    p.code = static_cast<i16>(v[2]);
    return true;
}

bool ParseTorsion(ParamReader &r, TorsionParam &p, const char **reason) {
    for (u32 k = 0; k < 4; ++k)
        r.name4(p.types[k], 1 + 6 * k);
    // The phase is given as a cosine, hence -1 to 1. A multiplicity of 0 is accepted; TorsionTerm
    // turns it into a constant energy without force.
    static const Field fields[] = {
        {"force constant", -1000, 1000}, {"phase", -1, 1}, {"multiplicity", 0, 6}, kCode};
    f64 v[4];
    if (!ReadValues(r, 22, v, 4, reason) || !CheckValues(v, fields, 4, reason)) return false;
    p.force = v[0];
    p.phase = v[1];
    p.multiplicity = static_cast<i16>(v[2]);
    p.code = static_cast<i16>(v[3]);
    return true;
}

// The fixed third-neighbour factors of the united-atom carbons (used when the file does not
// give third-neighbour columns).
bool FixedThirdNeighbour(i16 type, f64 *c6, f64 *c12) {
    switch (type) {
    case 12:
        *c6 = 0.05396;
        *c12 = 0.001933;
        return true;
    case 13:
        *c6 = 0.06873;
        *c12 = 0.002667;
        return true;
    case 14:
        *c6 = 0.08278;
        *c12 = 0.003473;
        return true;
    case 16:
        *c6 = 0.07435;
        *c12 = 0.002886;
        return true;
    default:
        return false;
    }
}

// row is the record's position in the file, from 0. The fixed third-neighbour factors go by this
// position, not by the code field.
bool ParseNonBonded(ParamReader &r, NonBondedParam &p, u32 row, const char **reason) {
    r.name4(p.name, 1);
    static const Field fields[] = {
        {"sqrt(C6)", 0, 1},  {"sqrt(C12)", 0, 1}, {"sqrt(C12)", 0, 1}, {"sqrt(C12)", 0, 1}, kCode,
        {"sqrt(CS6)", 0, 1}, {"sqrt(CS12)", 0, 1}};
    f64 v[7];
    const int got = ReadNumbers(r, 11, v, 7);
    // The first five numbers are required. Exactly six counts as no third-neighbour columns, and
    // the sixth is then ignored.
    if (got < 5) {
        *reason = "a number is missing";
        return false;
    }
    // The two third-neighbour columns are optional.
    const bool thirdNeighbour = got == 7;
    if (!CheckValues(v, fields, thirdNeighbour ? 7 : 5, reason)) return false;
    p.sqrtC6 = v[0];
    for (int k = 0; k < 3; ++k)
        p.sqrtC12[k] = v[1 + k];
    p.code = static_cast<i16>(v[4]);
    // Without the two columns the row decides: row 11 is type 12 and gets 0.05396 and 0.001933,
    // while row 0 is type 1 and takes its own sqrtC6 and first sqrtC12.
    if (thirdNeighbour) {
        p.sqrtCS6 = v[5];
        p.sqrtCS12 = v[6];
    } else if (!FixedThirdNeighbour(static_cast<i16>(row + 1), &p.sqrtCS6, &p.sqrtCS12)) {
        p.sqrtCS6 = p.sqrtC6;
        p.sqrtCS12 = p.sqrtC12[0];
    }
    return true;
}

} // namespace

i32 LoadBondsParams() {
    return LoadTable("bonds.prm", "#GROMOS96 Bond Parameters for Ormex 3.5", "Bonds parameters",
                     &BondsParams, &nbBondsParams, ParseBond);
}

i32 LoadAnglesParams() {
    return LoadTable("angles.prm", "#GROMOS96 Angles Parameters for Ormex 3.5", "Angles parameters",
                     &AnglesParams, &nbAnglesParams, ParseAngle);
}

i32 LoadImproperParams() {
    return LoadTable("improper.prm", "#GROMOS96 Improper Parameters for Ormex 3.5",
                     "Improper parameters", &ImpropersParams, &nbImpropersParams, ParseImproper);
}

i32 LoadTorsionParams() {
    return LoadTable("torsion.prm", "#GROMOS96 Torsion Parameters for Ormex 3.5",
                     "Torsion parameters", &TorsionsParams, &nbTorsionsParams, ParseTorsion);
}

i32 LoadNonBondedParams() {
    // Numbers the records for ParseNonBonded: LoadTable calls the parser once per record in file
    // order, so row equals the record's index.
    u32 row = 0;
    return LoadTable("nonbonds.prm", "#GROMOS96 NonBonded Parameters for Ormex 3.5",
                     "NonBonded parameters", &NonBondedParams, &nbNonBondedParams,
                     [&row](ParamReader &r, NonBondedParam &p, const char **reason) {
                         return ParseNonBonded(r, p, row++, reason);
                     });
}

i32 LoadNonBondedSelectionParams() {
    std::free(NonBondedSelectionParams);
    NonBondedSelectionParams = nullptr;
    ParamReader r("nbondsel.prm");
    if (!r.open()) return 1;
    long n = 0;
    if (!r.frame("#GROMOS96 NonBonded Parameters Selection for Ormex 3.5", &n)) return 1;
    if (!NonBondedParams || static_cast<u32>(n) != nbNonBondedParams) {
        ShowMessage(
            "The file nbondsel.prm does not contain the same number of params as nonbonds.prm", 0);
        if (NonBondedParams) NoteDamagedData(); // the two files of one force field disagree
        return 1;
    }
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    i16 *m = static_cast<i16 *>(std::calloc(cells > 0 ? cells : 1, sizeof(i16)));
    if (!m) {
        NoMemory("NonBonded Selection parameters");
        return 1;
    }
    if (!r.skip(4)) {
        std::free(m);
        return 1;
    }
    for (std::size_t k = 0; k < cells; ++k) {
        if (!r.next() || std::sscanf(r.from(17), "%hd", &m[k]) != 1) {
            std::free(m);
            r.bad();
            return 1;
        }
    }
    NonBondedSelectionParams = m;
    return 0;
}

bool EnsureNonBondedParams() {
    if (!NonBondedParams) LoadNonBondedParams();
    if (!NonBondedSelectionParams && NonBondedParams) LoadNonBondedSelectionParams();
    return NonBondedParams && NonBondedSelectionParams;
}

namespace {
// A linear search: of records with the same code the first in the file wins. The result points
// into the table and is valid until that table is loaded again or freed.
template <typename T> const T *FindByCode(const T *table, u32 n, i16 code) {
    // After a failed load or a release the count may still be that of the old table, so the
    // pointer is tested first.
    if (!table) return nullptr;
    for (u32 k = 0; k < n; ++k)
        if (table[k].code == code) return &table[k];
    return nullptr;
}
} // namespace

const BondParam *FindBondParam(i16 code) {
    return FindByCode(BondsParams, nbBondsParams, code);
}
const AngleParam *FindAngleParam(i16 code) {
    return FindByCode(AnglesParams, nbAnglesParams, code);
}
const ImproperParam *FindImproperParam(i16 code) {
    return FindByCode(ImpropersParams, nbImpropersParams, code);
}
const TorsionParam *FindTorsionParam(i16 code) {
    return FindByCode(TorsionsParams, nbTorsionsParams, code);
}

void DestroyEnergyParams() {
    std::free(BondsParams);
    std::free(AnglesParams);
    std::free(ImpropersParams);
    std::free(TorsionsParams);
    BondsParams = nullptr;
    AnglesParams = nullptr;
    ImpropersParams = nullptr;
    TorsionsParams = nullptr;
    FreeTopologyAtomArrays();
}

void DiscardEnergyParams() {
    DestroyEnergyParams();
    std::free(NonBondedParams);
    std::free(NonBondedSelectionParams);
    NonBondedParams = nullptr;
    NonBondedSelectionParams = nullptr;
    DestroyTopologies();
}

// Frees nothing, so it belongs before the first load: called later, it would lose the blocks of
// loaded tables.
void NilEnergyParams() {
    BondsParams = nullptr;
    AnglesParams = nullptr;
    ImpropersParams = nullptr;
    TorsionsParams = nullptr;
    NonBondedParams = nullptr;
    NonBondedSelectionParams = nullptr;
    NilTopologies();
}

namespace {
void ResetEnergyParams() {
    DiscardEnergyParams();
    nbBondsParams = nbAnglesParams = nbImpropersParams = nbTorsionsParams = nbNonBondedParams = 0;
}
GlobalResetRegistrar gEnergyParamsReset(&ResetEnergyParams);
} // namespace

} // namespace ormex
