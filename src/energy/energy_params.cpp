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
#include "energy/topology.h"

namespace ormex {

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
    ~ParamReader() {
        if (f) std::fclose(f);
    }
    bool open() {
        f = std::fopen(SetFilePath(gParamsParID, name), "rb");
        if (!f) {
            ShowMessage((std::string("Cannot open file ") + name).c_str(), 0);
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
    bool bad() {
        char text[160];
        if (line > 0)
            std::snprintf(text, sizeof text, "The file %s has a bad format at line %u", name, line);
        else
            std::snprintf(text, sizeof text, "The file %s has a bad format", name);
        ShowMessage(text, 0);
        return false;
    }
    // Line 1 begins with the header; line 2 holds a sensible count.
    bool frame(const char *header, long *count) {
        if (!next() || std::strncmp(buf, header, std::strlen(header)) != 0) {
            line = 0;
            return bad();
        }
        if (!next()) return bad();
        char *end = nullptr;
        const long v = std::strtol(buf, &end, 10);
        if (end == buf || v < 0 || v > kMaxParamRecords) return bad();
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

template <typename T, typename Parse>
i32 LoadTable(const char *file, const char *header, const char *what, T **table, u32 *count,
              Parse parse) {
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
        if (!r.next() || !parse(r, block[k])) {
            std::free(block);
            r.bad();
            return 1;
        }
    }
    *table = block;
    *count = static_cast<u32>(n);
    return 0;
}

bool ParseBond(ParamReader &r, BondParam &p) {
    r.name4(p.type1, 1);
    r.name4(p.type2, 7);
    f64 k = 0, b = 0;
    if (std::sscanf(r.from(13), "%lf %lf %hd", &k, &b, &p.code) != 3) return false;
    p.force = k * 0.1;
    p.length = b;
    return true;
}

bool ParseAngle(ParamReader &r, AngleParam &p) {
    r.name4(p.type1, 1);
    r.name4(p.centre, 7);
    r.name4(p.type3, 13);
    f64 k = 0, a = 0;
    if (std::sscanf(r.from(19), "%lf %lf %hd", &k, &a, &p.code) != 3) return false;
    p.force = k * 10.0;
    p.cosIdeal = std::cos(a * kDegToRad);
    return true;
}

bool ParseImproper(ParamReader &r, ImproperParam &p) {
    for (u32 k = 0; k < 4; ++k)
        r.name4(p.types[k], 1 + 5 * k);
    f64 k = 0, x = 0;
    if (std::sscanf(r.from(21), "%lf %lf %hd", &k, &x, &p.code) != 3) return false;
    p.force = k * 10.0;
    p.ideal = x * kDegToRad;
    return true;
}

bool ParseTorsion(ParamReader &r, TorsionParam &p) {
    for (u32 k = 0; k < 4; ++k)
        r.name4(p.types[k], 1 + 6 * k);
    return std::sscanf(r.from(22), "%lf %lf %hd %hd", &p.force, &p.phase, &p.multiplicity,
                       &p.code) == 4;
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

bool ParseNonBonded(ParamReader &r, NonBondedParam &p, u32 row) {
    r.name4(p.name, 1);
    f64 cs6 = 0, cs12 = 0;
    const int got = std::sscanf(r.from(11), "%lf %lf %lf %lf %hd %lf %lf", &p.sqrtC6, &p.sqrtC12[0],
                                &p.sqrtC12[1], &p.sqrtC12[2], &p.code, &cs6, &cs12);
    if (got < 5) return false;
    if (got == 7) {
        p.sqrtCS6 = cs6;
        p.sqrtCS12 = cs12;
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
    u32 row = 0;
    return LoadTable(
        "nonbonds.prm", "#GROMOS96 NonBonded Parameters for Ormex 3.5", "NonBonded parameters",
        &NonBondedParams, &nbNonBondedParams,
        [&row](ParamReader &r, NonBondedParam &p) { return ParseNonBonded(r, p, row++); });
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
template <typename T> const T *FindByCode(const T *table, u32 n, i16 code) {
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
