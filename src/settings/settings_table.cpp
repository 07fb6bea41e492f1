// The table of every setting with its factory value and the preferences sections that
// save it. The preferences file (prefs_layout.cpp) refers to these entries by address.
#include "settings/settings_table.h"

#include "settings/settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace ormex {
namespace {

// Short names for the two lifetimes that keep a table row on one line. F is the default argument
// of the Builder methods, so a row is a factory value unless it ends in S.
constexpr SettingLife F = SettingLife::Factory;
constexpr SettingLife S = SettingLife::Start;

// Collects the rows. Each method fills one SettingDef by position, in the order name, type,
// address, capacity, number, text, colour, sections, lifetime, and puts zero or empty in the
// columns its kind of setting does not use. A new column in SettingDef therefore has to be added
// to all three calls.
class Builder {
  public:
    // Room for the whole table (some 430 entries) from the start: the entries are not moved
    // as the table grows.
    Builder() { defs.reserve(512); }
    // The rows in the order they were added. BuildTable moves this vector out when the table is
    // complete.
    std::vector<SettingDef> defs;

    // The type column is deduced from the pointer, so it follows the declaration of the global and
    // cannot disagree with its width. The value travels as f64, which holds every 32-bit integer
    // exactly; SetSettingNumber converts it back to the field's type. A "-" in the file column
    // marks a setting that no section saves.
    template <class T>
    void num(std::string name, T *p, f64 v, const char *file, SettingLife life = F) {
        static_assert(!std::is_same_v<T, RGBColor>, "colour settings go through colour()");
        defs.push_back({std::move(name), SettingTypeOf<T>(), p, 0, v, {}, {0, 0, 0}, file, life});
    }
    // Components are 16-bit, 65535 being full intensity. The number column stays 0, so code that
    // reads a colour has to use the colour column.
    void colour(std::string name, RGBColor *p, u16 r, u16 g, u16 b, const char *file,
                SettingLife life = F) {
        defs.push_back({std::move(name), SettingType::Colour, p, 0, 0, {}, {r, g, b}, file, life});
    }
    // cap is the size of the whole array with its terminator, because ApplyFactoryValue clears cap
    // bytes and copies at most cap - 1 characters. v must not be null.
    void text(std::string name, char *p, u32 cap, const char *v, const char *file,
              SettingLife life = F) {
        defs.push_back({std::move(name), SettingType::Text, p, cap, 0, v, {0, 0, 0}, file, life});
    }
};

// Forms the name of an array element: Idx("gAnneal.stage", 1) gives "gAnneal.stage[1]", to which
// callers may append a field name. FindSettingByName needs exactly this spelling.
std::string Idx(const char *base, int i) {
    return std::string(base) + "[" + std::to_string(i) + "]";
}

// Adds four rows for each of the n runs of a plan. The first nListed runs take their own entry of
// listed, and all later runs share the entry that follows them, so listed must hold nListed + 1
// elements.
void AddMinimPlan(Builder &b, const char *name, MinimRunEntry *plan, int n,
                  const MinimRunEntry *listed, int nListed, const char *file) {
    for (int i = 0; i < n; ++i) {
        // With n = 9 and nListed = 3, runs 0 to 2 read listed[0] to listed[2] and runs 3 to 8 all
        // read listed[3]. Passing the full length of the array as nListed would read past its end
        // as soon as n exceeds it.
        const MinimRunEntry e = i < nListed ? listed[i] : listed[nListed];
        const std::string base = Idx(name, i);
        b.num(base + ".method", &plan[i].method, e.method, file);
        // The row number only has a meaning while the dialog is open, so it is reset to 0 whatever
        // the listed entry says and is not saved.
        b.num(base + ".dialogRow", &plan[i].dialogRow, 0, "-");
        b.num(base + ".steps", &plan[i].steps, e.steps, file);
        b.num(base + ".enabled", &plan[i].enabled, e.enabled, file);
    }
}

// Records addresses and values without writing to any setting; ApplyFactoryValue does the writing.
// It dereferences Ribbons_Prefs and KM_Prefs, so both must point at their storage before the first
// call of SettingsTable(). Pointing them elsewhere afterwards would leave the rows on the old
// storage.
std::vector<SettingDef> BuildTable() {
    Builder b;

    // Build identity (start values).
    b.num("gCompileDateTime", &gCompileDateTime, 2003041000, "-", S);
    b.num("gCurrentVersion", &gCurrentVersion, 400, "-", S);
    b.num("gCurrentBeta", &gCurrentBeta, 0, "-", S);
    b.text("gCurrentOS", gCurrentOS, sizeof gCurrentOS, "MAC", "-", S);
    b.num("gOneTimeMessage", &gOneTimeMessage, -1, "-", S);

    // Drawing while the view moves.
    b.num("gDrawMaxLines", &gDrawMaxLines, 100000, "1.3");
    b.num("gLiveDrawStereoPairs", &gLiveDrawStereoPairs, 1, "1.3");
    b.num("gLiveDrawSidechains", &gLiveDrawSidechains, 1, "1.3");
    b.num("gLiveDrawHydrogens", &gLiveDrawHydrogens, 1, "1.3");
    b.num("gLiveDrawIncrement", &gLiveDrawIncrement, 1, "1.3");
    b.num("gRealTimeDrawEDM", &gRealTimeDrawEDM, 0, "2.61");
    b.num("gAllowDirect2Screen", &gAllowDirect2Screen, 0, "2.3");
    b.num("gRealTimeDrawHbonds", &gRealTimeDrawHbonds, 1, "3.1");
    b.num("gRealTimeDrawLabels", &gRealTimeDrawLabels, 1, "3.1");
    b.num("gRecomputeHbondsInRealTime", &gRecomputeHbondsInRealTime, 0, "3.2");
    b.num("gQ3DStaySolidInMotion", &gQ3DStaySolidInMotion, 0, "1.3");

    // Loading, connection and warnings.
    {
        // The eight values belong to one array but not to one section: element 3 is saved in 3.2,
        // the other seven in 1.3. Reordering the array would therefore also change what each
        // section carries.
        const f64 hb[8] = {1.2, 2.76, 0.05, 120.0, 2.195, 3.3, 0.05, 90.0};
        for (int i = 0; i < 8; ++i)
            b.num(Idx("HbondParams", i), &HbondParams[i], hb[i], i == 3 ? "3.2" : "1.3");
    }
    // Every field of the record has its own row because the fields are spread over several
    // sections: skipWaters is in 2.6, showHydrogens and showWaters in 2.61, sharedLoadOption in
    // both 2.0 and 2.3, and the remaining saved ones in 2.3.
    b.num("gLoadProtPrefs.display", &gLoadProtPrefs.display, 2, "2.3");
    b.num("gLoadProtPrefs.colouring", &gLoadProtPrefs.colouring, 0, "2.3");
    b.num("gLoadProtPrefs.assignSS", &gLoadProtPrefs.assignSS, 1, "2.3");
    // Two section names separated by one space: the setting is saved in both. SettingSavedIn
    // splits the text at the space.
    b.num("gLoadProtPrefs.sharedLoadOption", &gLoadProtPrefs.sharedLoadOption, 0, "2.0 2.3");
    b.num("gLoadProtPrefs.alignToReference", &gLoadProtPrefs.alignToReference, 0, "2.3");
    b.num("gLoadProtPrefs.structuralAlignment", &gLoadProtPrefs.structuralAlignment, 0, "2.3");
    b.num("gLoadProtPrefs.threadingEnergy", &gLoadProtPrefs.threadingEnergy, 0, "2.3");
    b.num("gLoadProtPrefs.keepOwnAttributes", &gLoadProtPrefs.keepOwnAttributes, 1, "2.3");
    b.num("gLoadProtPrefs.skipWaters", &gLoadProtPrefs.skipWaters, 1, "2.6");
    b.num("gLoadProtPrefs.showHydrogens", &gLoadProtPrefs.showHydrogens, 1, "2.61");
    b.num("gLoadProtPrefs.showWaters", &gLoadProtPrefs.showWaters, 1, "2.61");
    b.num("gLoadProtPrefs.pad", &gLoadProtPrefs.pad, 0, "-");
    b.num("gConncetionThreahold", &gConncetionThreahold, 2.0, "1.3");
    b.num("gCheckAndReconnects", &gCheckAndReconnects, 1, "3.2");
    b.num("gShowConnectAlert", &gShowConnectAlert, 1, "1.3");
    b.num("gShowSidechainAlert", &gShowSidechainAlert, 1, "1.3");
    b.num("gShowTreatedAsHETATMAlert", &gShowTreatedAsHETATMAlert, 1, "1.3");
    b.num("gShowFail2ConnectAlert", &gShowFail2ConnectAlert, 1, "-");
    b.num("gPartialOccupancyWarning", &gPartialOccupancyWarning, 0, "-");
    b.num("gMissingAtomWarning", &gMissingAtomWarning, 1, "-");
    b.num("gLoadPdbAlert", &gLoadPdbAlert, 15, "3.2");
    b.num("gReconstructSidechain", &gReconstructSidechain, 1, "1.3");
    b.num("gShowSplashScreen", &gShowSplashScreen, 1, "1.3");
    b.num("gShowDepthChange", &gShowDepthChange, 0, "1.3");
    b.num("gAutoWindowSize", &gAutoWindowSize, 0, "1.3");
    b.num("gMaxSSbndDist2", &gMaxSSbndDist2, 4.84, "-");
    b.num("gNbNMR2Load", &gNbNMR2Load, 4, "3.1");
    b.num("gSaveInOriginalOrientation", &gSaveInOriginalOrientation, 1, "2.6");
    b.num("gMaxExpandedFileMB", &gMaxExpandedFileMB, 512, "-");
    // Web services and transfers. A service's factory address can be given by the
    // environment variable ORMEX_<name> (a mirror, or a local server in tests).
    const auto service = [&](const char *name, char *p, const char *factory) {
        // The environment is read once, while the table is built, so later changes to a variable
        // have no effect. An unset and an empty variable both fall back to the built-in address. A
        // given value becomes the factory value itself: with ORMEX_kEntrezBase set, restoring the
        // factory settings restores that address and not the built-in one.
        const char *env = std::getenv((std::string("ORMEX_") + name).c_str());
        b.text(name, p, kServiceBaseLen, env && *env ? env : factory, "-");
    };
    service("kModelServerBase", kModelServerBase, "https://modelling.ormex.org");
    service("kMotifServerBase", kMotifServerBase, "https://motif.ormex.org");
    service("kBlastPortalBase", kBlastPortalBase, "https://www.ormex.org");
    service("kSequenceDbBase", kSequenceDbBase, "https://rest.uniprot.org");
    service("kEntrezBase", kEntrezBase, "https://eutils.ncbi.nlm.nih.gov");
    service("kStructureArchiveBase", kStructureArchiveBase, "https://www.rcsb.org");
    service("kDensityServerBase", kDensityServerBase, "https://eds.bmc.uu.se");
    service("kProdrgBase", kProdrgBase, "http://prodrg1.dyndns.org");
    b.num("gHttpConnectSeconds", &gHttpConnectSeconds, 20, "-");
    b.num("gHttpMaxRedirects", &gHttpMaxRedirects, 5, "-");
    // A file name and not an address, but it takes the same route so that ORMEX_gHttpCABundle can
    // supply it.
    service("gHttpCABundle", gHttpCABundle, "");
    {
        // The bounds of each kind of transfer: largest reply (MB), stall and overall
        // time-outs (seconds). The servers that think before they answer (map generation,
        // sequence searches, remote jobs) get a longer stall time-out.
        static const TransferLimits limits[kTransferKinds] = {
            {256, 60, 900},    // structure files
            {1024, 120, 3600}, // maps
            {64, 120, 900},    // sequences
            {64, 120, 900},    // job results
            {512, 60, 1800},   // program update
        };
        // The index is the TransferKind value, so the rows of limits must stay in the order of
        // that enum. For example kTransferMap is 1 and gets 1024 MB, 120 s without progress and
        // 3600 s overall. A kind added to the enum without a row here would get zeros for all
        // three bounds.
        for (int i = 0; i < kTransferKinds; ++i) {
            const std::string base = Idx("gTransferLimits", i);
            b.num(base + ".maxMB", &gTransferLimits[i].maxMB, limits[i].maxMB, "-");
            b.num(base + ".stallSeconds", &gTransferLimits[i].stallSeconds, limits[i].stallSeconds,
                  "-");
            b.num(base + ".totalSeconds", &gTransferLimits[i].totalSeconds, limits[i].totalSeconds,
                  "-");
        }
    }

    // Labels and colours.
    b.num("gLabelType", &gLabelType, 0, "1.3");
    b.num("gLabelTextSize", &gLabelTextSize, 9, "1.3");
    b.num("gDistanceTextSize", &gDistanceTextSize, 9, "1.3");
    b.num("gNbDecimals", &gNbDecimals, 2, "1.3");
    b.colour("gLabelColor", &gLabelColor, 65535, 65535, 65535, "1.3");
    b.colour("gDistanceColor", &gDistanceColor, 65535, 65535, 0, "1.3");
    b.colour("gSelectedColor", &gSelectedColor, 0, 65535, 65535, "-");
    b.colour("gDeselectedColor", &gDeselectedColor, 32767, 32767, 32767, "-");
    // A very dark blue: 8192 of 65535 is about one eighth of full intensity.
    b.colour("Q3DbgColor", &Q3DbgColor, 0, 0, 8192, "1.3");

    // Solid rendering and the ray-tracer export.
    {
        // Carries the factory values of one light in the field order of LightSource. The
        // initialisers below are positional, so the order of these members matters.
        struct L {
            f32 x, y, z, intensity;
            u8 on, second;
        };
        // Only the first light is on at the factory settings, at full intensity; the other two are
        // off but already have a position and half intensity, ready to be switched on.
        const L lights[3] = {
            {-20, 20, 20, 1.0f, 1, 1}, {0, 20, 20, 0.5f, 0, 0}, {20, 20, 20, 0.5f, 0, 0}};
        for (int i = 0; i < 3; ++i) {
            const std::string base = Idx("Q3myPointLight", i);
            LightSource &l = Q3myPointLight[i];
            b.num(base + ".x", &l.x, lights[i].x, "1.3");
            b.num(base + ".y", &l.y, lights[i].y, "1.3");
            b.num(base + ".z", &l.z, lights[i].z, "1.3");
            b.num(base + ".intensity", &l.intensity, lights[i].intensity, "1.3");
            b.num(base + ".on", &l.on, lights[i].on, "1.3");
            b.num(base + ".second", &l.second, lights[i].second, "1.3");
        }
    }
    b.num("Q3DbondRadius", &Q3DbondRadius, 0.2, "1.3");
    b.num("Q3DhbondRadius", &Q3DhbondRadius, 0.075, "1.3");
    b.num("Q3DatomRadius", &Q3DatomRadius, 0.2, "1.3");
    b.num("Q3DbondSmoothness", &Q3DbondSmoothness, 2, "1.3");
    b.num("Q3DatomSmoothness", &Q3DatomSmoothness, 2, "1.3");
    b.num("Q3DspacefillAtomSmoothness", &Q3DspacefillAtomSmoothness, 4, "1.3");
    b.num("Q3DshowAtomsJoiningbonds", &Q3DshowAtomsJoiningbonds, 1, "1.3");
    b.num("Q3DkeepAtomProportions", &Q3DkeepAtomProportions, 0, "1.3");
    b.num("Q3DuseMeshes", &Q3DuseMeshes, 1, "1.3");
    b.num("gDottedPOV_HBond", &gDottedPOV_HBond, 1, "1.3");
    // Lifetime and section are independent columns: this is a start value, which the factory reset
    // leaves alone, and yet it is saved in section 1.3.
    b.num("Q3DviewKind", &Q3DviewKind, 1, "1.3", S);
    b.num("gAtomsSameColorAsBond", &gAtomsSameColorAsBond, 1, "2.6");
    b.num("gCarbonAtomsSameColorAsBond", &gCarbonAtomsSameColorAsBond, 0, "-");
    b.num("Q3D_CArelativesize", &Q3D_CArelativesize, 100, "2.0");
    b.num("gDitherQ3DImage", &gDitherQ3DImage, 0, "2.0");
    b.num("gLineWidth", &gLineWidth, 1.0, "3.2");
    b.num("MegaPOVsyntax", &MegaPOVsyntax, 0, "-");
    b.num("gPovSgiWidth", &gPovSgiWidth, 640, "-");
    b.num("gPovSgiHeight", &gPovSgiHeight, 480, "-");
    b.num("gPovSgiAntialias", &gPovSgiAntialias, 0, "-");
    b.num("gPovSgiStereo", &gPovSgiStereo, 0, "-");
    b.text("gPovRayProgram", gPovRayProgram, sizeof gPovRayProgram, "", "-");
    b.num("gGLcomplexRendering", &gGLcomplexRendering, 0, "-", S);
    {
        // The rows below take addresses inside the block that Ribbons_Prefs points to at this
        // moment, which is why InitSettingsBlocks has to run before the table is built.
        RibbonPrefs &r = *Ribbons_Prefs;
        // The index is class x 3 + face, with classes helix, strand, coil and faces top, side,
        // bottom. Entry 5 is thus 1 x 3 + 2, the bottom of a strand, {32767, 32767, 65535}. The
        // side faces, entries 1, 4 and 7, share one light grey.
        const RGBColor cols[9] = {
            {65535, 32767, 0},     {52428, 52428, 52428}, {0, 65535, 0},
            {0, 65535, 65535},     {52428, 52428, 52428}, {32767, 32767, 65535},
            {32767, 32767, 32767}, {52428, 52428, 52428}, {32767, 32767, 32767}};
        for (int i = 0; i < 9; ++i)
            b.colour(Idx("Ribbons_Prefs.colour", i), &RibbonColour(r, i), cols[i].red,
                     cols[i].green, cols[i].blue, "2.2");
        // In the order helixWidth to coilThickness. The arrow values are percentages and not
        // lengths: a helix 3.0 wide with an arrow width of 165 has an arrow 4.95 wide.
        const f64 dims[10] = {3.0, 1.0, 165.0, 100.0, 2.0, 0.5, 175.0, 100.0, 0.4, 0.4};
        for (int i = 0; i < 10; ++i)
            b.num(Idx("Ribbons_Prefs.dimension", i), &RibbonDimension(r, i), dims[i], "2.2");
        // In the order pathSubdivision, strandCount, strandCountMoving, then the shapes of helix,
        // strand and coil. The last three select template kinds: 1 tunnel, 0 rectangle and 2
        // round. Only pathSubdivision is saved in 3.2.
        const f64 counts[6] = {1, 5, 3, 1, 0, 2};
        for (int i = 0; i < 6; ++i)
            b.num(Idx("Ribbons_Prefs.count", i), &RibbonCount(r, i), counts[i],
                  i == 0 ? "3.2" : "2.2");
        // Entries 0 to 3 are solidRibbon, solidWhileMoving, helixArrow and strandArrow, 4 to 6 the
        // reserved bytes, and 7 to 15 ownFaceColor by class and face. The ones at 8 and 11
        // therefore give the side faces of helix and strand their own colour. Entry 4 is not
        // saved, while the reserved entries 5 and 6 are.
        const f64 sw[16] = {1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
        for (int i = 0; i < 16; ++i)
            b.num(Idx("Ribbons_Prefs.switch", i), &RibbonSwitch(r, i), sw[i],
                  i == 1   ? "3.2"
                  : i == 4 ? "-"
                           : "2.2");
    }

    // Selection radii and cut-offs.
    b.num("gSelectMatchingCutoff", &gSelectMatchingCutoff, 2.0, "2.0");
    b.num("gNonTransCutoff", &gNonTransCutoff, 175.0, "2.3");
    b.num("gPercentAccessibleCutoff", &gPercentAccessibleCutoff, 30.0, "2.3");
    b.num("gViewSphereRadius", &gViewSphereRadius, 6.0, "2.6");
    b.num("gViewConeSection", &gViewConeSection, 200.0, "2.3");
    b.num("gLastGetRealButtonState", &gLastGetRealButtonState, 0, "2.6");
    b.num("gLastGetRealActForAllLayers", &gLastGetRealActForAllLayers, 0, "2.6");
    b.num("gAutoDisplayAroundCutoff", &gAutoDisplayAroundCutoff, 7.5, "2.61");
    b.num("gFindFrom", &gFindFrom, 0, "-", S);
    b.num("gFindNbMismatch", &gFindNbMismatch, 0, "3.2", S);
    b.num("gFindHighlight", &gFindHighlight, 1, "3.2", S);
    b.num("gMatrixTransformRev", &gMatrixTransformRev, 0, "-", S);
    b.num("gMatrixTransformAllLayers", &gMatrixTransformAllLayers, 0, "-", S);

    // Surfaces, dots and electrostatics.
    b.num("gSurfaceRenderKind", &gSurfaceRenderKind, 1, "2.0");
    b.num("gSurfaceRealTimeRenderKind", &gSurfaceRealTimeRenderKind, 0, "3.2");
    b.num("gTriangulationAccuracy", &gTriangulationAccuracy, 0, "3.2");
    b.num("gSurfaceExcludeSelection", &gSurfaceExcludeSelection, 0, "3.2");
    b.num("gSurfTransparency", &gSurfTransparency, 0, "2.0");
    b.num("gSurfQuality", &gSurfQuality, 1, "2.0");
    b.num("gSurfInitialColor", &gSurfInitialColor, 1, "2.0");
    b.num("gComputeMapForPB", &gComputeMapForPB, 0, "-");
    b.num("gChargesMethod", &gChargesMethod, 0, "3.2");
    b.num("gProtDiel", &gProtDiel, 4.0, "3.2");
    b.num("gMapToSurf", &gMapToSurf, 1, "3.2");
    b.num("gKeepMap", &gKeepMap, 1, "3.2");
    b.num("gPotSurfRed", &gPotSurfRed, -1.8, "3.2");
    b.num("gPotSurfWhite", &gPotSurfWhite, 0.0, "3.2");
    b.num("gPotSurfBlue", &gPotSurfBlue, 1.8, "3.2");
    b.num("gPotentialMethod", &gPotentialMethod, 0, "3.2");
    b.num("gPbUpdateRealTime", &gPbUpdateRealTime, 1, "3.2");
    b.num("gPbUpdateCycles", &gPbUpdateCycles, 20, "3.2");
    b.num("gSolventDiel", &gSolventDiel, 80.0, "3.2");
    b.num("gIonicStrength", &gIonicStrength, 0.0, "3.2");
    b.num("gUseChargeList", &gUseChargeList, 0, "-");
    // These four are start values: restoring the factory settings does not change them, although
    // section 3.2 saves them.
    b.num("gPotKTneg", &gPotKTneg, -1.6, "3.2", S);
    b.num("gPotKTpos", &gPotKTpos, 1.6, "3.2", S);
    b.num("gEDMsigma1", &gEDMsigma1, 1.0, "3.2", S);
    b.num("gEDMsigma2", &gEDMsigma2, 1.5, "3.2", S);
    b.num("gDotDensity", &gDotDensity, 5, "2.3");
    b.num("gSurfDotDensity", &gSurfDotDensity, 4, "2.3");

    // Ramachandran plot and alignment.
    b.num("gRachaBlackBg", &gRachaBlackBg, 1, "2.0");
    b.num("gRamaIgnoreGly", &gRamaIgnoreGly, 0, "2.0");
    b.num("gRamaIgnorePro", &gRamaIgnorePro, 0, "2.0");
    b.num("gRamaSaveData", &gRamaSaveData, 0, "2.0");
    b.num("gRamaSaveWhiteBG", &gRamaSaveWhiteBG, 0, "2.0");
    b.num("gAlignBlackBg", &gAlignBlackBg, 1, "2.0");
    b.num("gAlignWithColor", &gAlignWithColor, 1, "2.0");
    b.num("gAlignWithDots", &gAlignWithDots, 0, "2.0");
    b.num("gWriteAAnb", &gWriteAAnb, 1, "2.0");
    b.num("gSpaceEach10aa", &gSpaceEach10aa, 1, "2.0");
    b.num("gDrawSStruct", &gDrawSStruct, 0, "2.0");
    b.num("gDrawSelection", &gDrawSelection, 0, "3.2");
    b.num("gNbAAperLine", &gNbAAperLine, 50, "2.0");
    b.num("gDrawSimilarity", &gDrawSimilarity, 1, "2.0");
    b.num("gSimilarityCutoff", &gSimilarityCutoff, 1, "2.0");
    b.num("gDrawAAtoIgnoreAsStar", &gDrawAAtoIgnoreAsStar, 0, "2.0");
    b.num("gSimOpenGap", &gSimOpenGap, 6, "2.0");
    b.num("gSimExtendGap", &gSimExtendGap, 4, "2.0");
    b.num("gSimUseCodon", &gSimUseCodon, 1, "-");
    b.colour("gSelectBlackBgColor", &gSelectBlackBgColor, 40000, 1000, 40000, "2.3");
    b.colour("gSelectWhiteBgColor", &gSelectWhiteBgColor, 53248, 53248, 53248, "2.3");
    b.text("gAlignMatrixName", gAlignMatrixName, kAlignMatrixNameLen, "default.txt", "3.1");
    b.num("gAlignWindowDrawStyle", &gAlignWindowDrawStyle, 0, "3.2", S);
    b.num("gSmoothingWindow", &gSmoothingWindow, 2, "2.3 2.6");

    // View, stereo, slab, windows and animation.
    b.num("gWorldCoord", &gWorldCoord, 1, "2.2");
    b.num("gViewAngle", &gViewAngle, 20.0, "2.6", S);
    b.num("Constrain", &Constrain, 1, "2.3", S);
    b.num("gStereoDisplay", &gStereoDisplay, 0, "2.3", S);
    b.num("gStrictStereoPairsSeparation", &gStrictStereoPairsSeparation, 1, "2.3");
    b.num("StereoDist", &StereoDist, 160, "2.3");
    b.num("RotAngle", &RotAngle, 4.0, "2.3");
    b.num("gRotAngle_HWstereo", &gRotAngle_HWstereo, 4.0, "3.2");
    // The stereo kind chosen in the preferences is saved; gStereoType, in the next row, is not.
    b.num("gStereoTypePrefs", &gStereoTypePrefs, 0, "3.2");
    b.num("gStereoType", &gStereoType, 0, "-");
    b.num("gGlStereoVertOffset", &gGlStereoVertOffset, 0, "3.2");
    b.num("gGlStereoHorOffset", &gGlStereoHorOffset, 0, "-");
    b.colour("gRGBStereoLeftColor", &gRGBStereoLeftColor, 65535, 0, 0, "3.2");
    b.colour("gRGBStereoRightColor", &gRGBStereoRightColor, 0, 0, 65535, "3.2");
    {
        // The float form of the two eye colours above, equal to what SetGLStereoColors computes:
        // 65535 / 65535 = 1 and 0 / 65535 = 0. A change to the factory eye colours has to be made
        // here as well, or the two forms disagree after a reset.
        const f64 left[3] = {1, 0, 0}, right[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            b.num(Idx("gGLStereoLeftColor", i), &gGLStereoLeftColor[i], left[i], "-");
            b.num(Idx("gGLStereoRightColor", i), &gGLStereoRightColor[i], right[i], "-");
        }
    }
    b.num("slab", &slab, 0, "-");
    b.num("slabPos", &slabPos, 0.0, "-");
    // Of the slab values only this half thickness is saved. The factory limits agree with it:
    // slabPos 0 minus 5 gives slabMin -5, and 0 plus 5 gives slabMax 5, so the rows have to be
    // changed together.
    b.num("slabRangeDiv2", &slabRangeDiv2, 5.0, "1.3");
    b.num("slabMin", &slabMin, -5.0, "-");
    b.num("slabMax", &slabMax, 5.0, "-");
    b.num("gDrawRefAxis", &gDrawRefAxis, 0, "2.6");
    b.num("gLinkToolAndGraphicWind", &gLinkToolAndGraphicWind, 1, "3.2");
    b.num("gSaveLinkToolAndGraphicWind", &gSaveLinkToolAndGraphicWind, 1, "-");
    b.num("gMoveOnlySelection", &gMoveOnlySelection, 0, "-");
    // The window's place and size are start values, so restoring the factory settings does not
    // touch them, while section 3.2 still saves them.
    b.num("gGLwinX", &gGLwinX, 50, "3.2", S);
    b.num("gGLwinY", &gGLwinY, 50, "3.2", S);
    b.num("gGLwinW", &gGLwinW, 600, "3.2", S);
    b.num("gGLwinH", &gGLwinH, 400, "3.2", S);
    b.num("gAutoShowAlignWind", &gAutoShowAlignWind, 0, "3.1");
    b.num("gAutoShowControlWind", &gAutoShowControlWind, 1, "3.1");
    b.num("gAutoShowLayerWind", &gAutoShowLayerWind, 0, "3.1");
    b.num("gAllowReverseRock", &gAllowReverseRock, 1, "3.1");
    b.num("gRockAndRoll", &gRockAndRoll, 0, "-");
    b.num("gRockTotalRot", &gRockTotalRot, 30.0, "3.1");
    b.num("gRockCurRot", &gRockCurRot, 0.0, "-");
    b.num("gRockStep", &gRockStep, 5.0, "3.1");
    b.num("gRockCurDir", &gRockCurDir, 1.0, "-");
    b.num("gRockAndRollFrameDelay", &gRockAndRollFrameDelay, 100, "3.1");
    b.num("gLastPrefDlg", &gLastPrefDlg, 6, "2.3");
    b.num("gSetPhiPsiForward", &gSetPhiPsiForward, 1, "2.3");
    b.num("gShowSidechainsWhenBackboneHidden", &gShowSidechainsWhenBackboneHidden, 0, "2.3", S);
    b.num("gDrawBackboneCO", &gDrawBackboneCO, 0, "2.0", S);
    b.num("gRMSMinMaxPrefs", &gRMSMinMaxPrefs, 0, "2.6");
    b.num("gBfactorMinMaxPrefs", &gBfactorMinMaxPrefs, 0, "2.2");
    b.num("gViewScale", &gViewScale, 1.0, "-", S);

    // Model building, energy and minimisation.
    b.num("gBuildInsertedLoopsModel", &gBuildInsertedLoopsModel, 0, "2.61");
    b.num("gBuildDeletetedLoopsModel", &gBuildDeletetedLoopsModel, 0, "2.61");
    b.num("gDoRealTimeBackboneAveraging", &gDoRealTimeBackboneAveraging, 0, "2.61");
    b.num("gMultimerLink", &gMultimerLink, 0, "-");
    b.num("gLocalEnergyEvaluationFlags", &gLocalEnergyEvaluationFlags, 0x40EF, "2.61");
    b.num("gLocalEnergyMinimizationFlags", &gLocalEnergyMinimizationFlags, 0x40EF, "3.2");
    b.num("gNonBondedCutoffDist", &gNonBondedCutoffDist, 10.0, "3.1 3.2");
    b.num("gAutoDetectClash", &gAutoDetectClash, 0, "3.1");
    b.num("gAutoDetectClashMaxAtoms", &gAutoDetectClashMaxAtoms, 50, "3.1");
    {
        // Columns are steps, start temperature and end temperature. Stage 0 holds 1000 for 20
        // steps, stage 1 goes from 1000 down to 300 in 200 steps, and stage 2 holds 300 for 100
        // steps. Each stage starts where the one before it ends, so the schedule has no jump.
        const f64 stages[3][3] = {{20, 1000, 1000}, {200, 1000, 300}, {100, 300, 300}};
        for (int i = 0; i < 3; ++i) {
            const std::string base = Idx("gAnneal.stage", i);
            b.num(base + ".steps", &gAnneal.stage[i].steps, stages[i][0], "3.1");
            b.num(base + ".startTemperature", &gAnneal.stage[i].startTemperature, stages[i][1],
                  "3.1");
            b.num(base + ".endTemperature", &gAnneal.stage[i].endTemperature, stages[i][2], "3.1");
        }
        b.num("gAnneal.warmUp", &gAnneal.warmUp, 0, "3.1");
        b.num("gAnneal.runs", &gAnneal.runs, 1, "3.1");
    }
    {
        // One listed run plus the entry for the rest: run 0 is enabled with 20 steps, runs 1 and 2
        // have the same method and steps but are switched off.
        const MinimRunEntry local[2] = {{1, 0, 20, 1}, {1, 0, 20, 0}};
        AddMinimPlan(b, "gLocalMini", gLocalMini, 3, local, 1, "3.2");
    }
    b.num("gLocalHarmNonSelected", &gLocalHarmNonSelected, 5000, "3.2");
    b.num("gLocalHarmSelected", &gLocalHarmSelected, 50, "3.2");
    b.num("gLocalHarmWhat", &gLocalHarmWhat, 0, "3.2");
    b.num("gInitialDisplacmentStep", &gInitialDisplacmentStep, 0.01, "3.2");
    b.num("gMaxDisplacmentStepAllowed", &gMaxDisplacmentStepAllowed, 0.05, "3.2");
    b.num("gDeltaEnergyMinimStop", &gDeltaEnergyMinimStop, 0.05, "3.2");
    b.num("gMinimStopOnDeltaE", &gMinimStopOnDeltaE, 0, "3.2");
    b.num("gMaxForceMinimStop", &gMaxForceMinimStop, 10.0, "3.2");
    b.num("gMinimStopOnForce", &gMinimStopOnForce, 0, "3.2");
    {
        // Three listed runs, 300 steps of method 1 and twice 200 of method 2, make 700 enabled
        // steps. Runs 3 to 8 take the last entry, which is disabled. Methods count from 1 in this
        // plan.
        const MinimRunEntry gromos[4] = {
            {1, 0, 300, 1}, {2, 0, 200, 1}, {2, 0, 200, 1}, {2, 0, 200, 0}};
        AddMinimPlan(b, "gGromosMini", gGromosMini, 9, gromos, 3, "3.2");
    }
    b.num("gGromosHarmNonSelected", &gGromosHarmNonSelected, 5000, "3.2");
    b.num("gGromosHarmSelected", &gGromosHarmSelected, 50, "3.2");
    b.num("gGromosHarmWhat", &gGromosHarmWhat, 0, "3.2");
    {
        // Methods count from 0 in this plan, unlike the other two, so entries cannot be copied
        // between the lists unchanged. Four runs are enabled, 100 + 200 + 200 + 200 = 700 steps,
        // and runs 4 to 8 are off.
        const MinimRunEntry charm[5] = {
            {0, 0, 100, 1}, {1, 0, 200, 1}, {2, 0, 200, 1}, {2, 0, 200, 1}, {2, 0, 200, 0}};
        AddMinimPlan(b, "gCharmMini", gCharmMini, 9, charm, 4, "2.3");
    }
    b.num("gHARM", &gHARM, 2.0, "2.3");
    b.num("gHARMwhat", &gHARMwhat, 1, "2.3");
    b.num("gAmberMini", &gAmberMini, 200, "-");
    b.num("gAmberHARM", &gAmberHARM, 2.0, "2.3");
    b.num("gAmberHARMwhat", &gAmberHARMwhat, 0, "2.3");

    // Servers.
    b.num("gSocketInfo.port", &gSocketInfo.port, 27000, "3.2");
    b.num("gSocketInfo.socket", &gSocketInfo.socket, 0, "-",
          S); // an open connection survives the factory settings
    // The array has 32 bytes, so a factory host name longer than 31 characters would be cut.
    b.text("gSocketInfo.host", gSocketInfo.host, sizeof gSocketInfo.host, kFactoryDownloadHost,
           "3.2");
    b.text("gSocketInfo.host2", gSocketInfo.host2, sizeof gSocketInfo.host2, kFactoryDownloadHost,
           "3.2");
    b.num("gSocketInfo2.port", &gSocketInfo2.port, 0, "3.2");
    // A start value for the same reason as the socket of the main server.
    b.num("gSocketInfo2.socket", &gSocketInfo2.socket, 0, "-", S);
    b.text("gSocketInfo2.host", gSocketInfo2.host, sizeof gSocketInfo2.host, "0.0.0.0", "3.2");
    b.text("gSocketInfo2.host2", gSocketInfo2.host2, sizeof gSocketInfo2.host2, "", "3.2");
    {
        // As with the ribbon block, the rows keep addresses inside the storage that KM_Prefs
        // points to now.
        ModelServerPrefs &k = *KM_Prefs;
        b.text("KM_Prefs.submitURL", k.submitURL, sizeof k.submitURL, kFactorySubmitURL, "2.0");
        b.text("KM_Prefs.templateURL", k.templateURL, sizeof k.templateURL, kFactoryTemplateURL,
               "2.0");
        b.text("KM_Prefs.userName", k.userName, sizeof k.userName, "", "2.0");
        b.text("KM_Prefs.email", k.email, sizeof k.email, kFactoryEmail, "2.0");
        // Token and password are factory rows without a section: restoring the factory settings
        // clears them over their full length, and the preferences file does not carry them.
        b.text("KM_Prefs.token", k.token, sizeof k.token, "", "-");
        b.text("KM_Prefs.password", k.password, sizeof k.password, "", "-");
        b.text("KM_Prefs.note", k.note, sizeof k.note, "", "2.0");
        b.num("KM_Prefs.noteNumber", &k.noteNumber, 0, "2.0");
        b.num("KM_Prefs.threadAfterEdit", &k.threadAfterEdit, 1, "2.0");
        b.num("KM_Prefs.dialogOption", &k.dialogOption, 1, "2.0");
        b.num("KM_Prefs.threadingDisplay", &k.threadingDisplay, 0, "2.6");
        b.num("KM_Prefs.colourByThreading", &k.colourByThreading, 0, "2.6");
        b.num("KM_Prefs.pollJobs", &k.pollJobs, 1, "-");
    }
    b.text("ORMEX_PDB_PATH", ORMEX_PDB_PATH, kPdbPathLen, "", "3.2", S);
    b.num("ORMEX_PDB_PATH_dirID", &ORMEX_PDB_PATH_dirID, 0, "-", S);
    b.num("ORMEX_PDB_PATH_vRefNum", &ORMEX_PDB_PATH_vRefNum, 0, "-", S);
    b.num("gNextPollKeldaModel", &gNextPollKeldaModel, 0, "-");

    // The explicit move is needed because defs is a member of a local object, and returning it
    // plainly would copy every row. The move takes over the buffer, so the rows stay where they
    // are.
    return std::move(b.defs);
}

// Writes v into the field at p, which must really be of type T. Integers lose their fraction and
// wrap to the field's width instead of being limited to it: 2.9 is stored as 2, 70000 in a u16 as
// 70000 - 65536 = 4464, and -1 in a u8 as 255. Floating-point fields take a plain cast.
template <class T> void Store(void *p, f64 v) {
    if constexpr (std::is_floating_point_v<T>) {
        *static_cast<T *>(p) = static_cast<T>(v);
    } else {
        // Truncate toward zero, then keep the field's width as a wrap (as a C cast to the
        // field's type would after going through a wide integer).
        if (!std::isfinite(v)) v = 0;
        // Converting an f64 outside the range of i64 is undefined in C++, and that range ends near
        // 9.22e18. The two limits keep the cast below defined; infinities and NaN have already
        // become 0.
        if (v > 9.2e18) v = 9.2e18;
        if (v < -9.2e18) v = -9.2e18;
        *static_cast<T *>(p) = static_cast<T>(static_cast<i64>(v));
    }
}

} // namespace

// The table is built on the first call and does not change afterwards, so references and pointers
// to its rows stay valid until the program ends. The first call fixes the addresses and the
// environment values, and must therefore come after InitSettingsBlocks.
const std::vector<SettingDef> &SettingsTable() {
    static const std::vector<SettingDef> table = BuildTable();
    return table;
}

// Finds the row whose field starts exactly at addr, or returns null. The address of a record
// equals that of its first member, so &gSocketInfo finds the row gSocketInfo.port. An address
// inside a field, such as the second character of a text, finds nothing.
const SettingDef *FindSetting(const void *addr) {
    // The index is built once, on the first call, and points into the static table, which it must
    // not outlive. If two rows had the same address, emplace would keep the first.
    static const std::unordered_map<const void *, const SettingDef *> byAddr = [] {
        std::unordered_map<const void *, const SettingDef *> m;
        for (const SettingDef &d : SettingsTable())
            m.emplace(d.addr, &d);
        return m;
    }();
    auto it = byAddr.find(addr);
    return it == byAddr.end() ? nullptr : it->second;
}

// Compares the full name, with case, index and field, as in "gAnneal.stage[1].steps", and returns
// null when there is no such row. It scans the whole table, so FindSetting is the quicker way when
// the address is known.
const SettingDef *FindSettingByName(const std::string &name) {
    for (const SettingDef &d : SettingsTable())
        if (d.name == name) return &d;
    return nullptr;
}

// Looks for section among the space-separated words of the file column. For "2.0 2.3" and section
// "2.3", the first word spans 0 to 3 and differs; pos becomes 4, the second word spans 4 to 7 and
// matches.
bool SettingSavedIn(const SettingDef &def, const std::string &section) {
    std::size_t pos = 0;
    while (pos < def.file.size()) {
        std::size_t end = def.file.find(' ', pos);
        // The last word has no space after it and ends with the text.
        if (end == std::string::npos) end = def.file.size();
        // Whole words are compared, so section "2.6" does not match a setting saved in "2.61". A
        // substring search would confuse the two.
        if (def.file.compare(pos, end - pos, section) == 0) return true;
        // Steps over the space. After the last word this puts pos beyond the end, which stops the
        // loop.
        pos = end + 1;
    }
    return false;
}

// Reads the current value of the setting, not its factory value. All integer types fit an f64
// exactly, but an f32 field keeps its own rounding: gPotSurfBlue set to 1.8 reads back as about
// 1.79999995, so it does not compare equal to def.number.
f64 GetSettingNumber(const SettingDef &def) {
    switch (def.type) {
    case SettingType::U8:
        return *static_cast<const u8 *>(def.addr);
    case SettingType::I16:
        return *static_cast<const i16 *>(def.addr);
    case SettingType::U16:
        return *static_cast<const u16 *>(def.addr);
    case SettingType::I32:
        return *static_cast<const i32 *>(def.addr);
    case SettingType::U32:
        return *static_cast<const u32 *>(def.addr);
    case SettingType::F32:
        return *static_cast<const f32 *>(def.addr);
    case SettingType::F64:
        return *static_cast<const f64 *>(def.addr);
    // A text or a colour has no single number. The 0 returned looks the same as a stored 0, so
    // callers have to look at def.type to tell them apart.
    case SettingType::Text:
    case SettingType::Colour:
        return 0;
    }
    // Reached only if type holds a value outside the cases above.
    return 0;
}

// Counterpart of GetSettingNumber: the type column selects the Store instance, so exactly the
// bytes of the field are written. There is no range check here; a value too large for an integer
// field wraps, and a caller that wants limits has to apply them first.
void SetSettingNumber(const SettingDef &def, f64 v) {
    switch (def.type) {
    case SettingType::U8:
        Store<u8>(def.addr, v);
        break;
    case SettingType::I16:
        Store<i16>(def.addr, v);
        break;
    case SettingType::U16:
        Store<u16>(def.addr, v);
        break;
    case SettingType::I32:
        Store<i32>(def.addr, v);
        break;
    case SettingType::U32:
        Store<u32>(def.addr, v);
        break;
    case SettingType::F32:
        Store<f32>(def.addr, v);
        break;
    case SettingType::F64:
        Store<f64>(def.addr, v);
        break;
    // These kinds are left unchanged, without any sign to the caller. ApplyFactoryValue writes
    // them itself.
    case SettingType::Text:
    case SettingType::Colour:
        break;
    }
}

// Puts one setting back to the value in its row. It does not look at def.life, so a caller that
// wants to spare the start values has to skip those rows itself.
void ApplyFactoryValue(const SettingDef &def) {
    switch (def.type) {
    case SettingType::Text: {
        char *p = static_cast<char *>(def.addr);
        // Clearing the full capacity first supplies the terminator, since the copy below never
        // reaches the last byte. It also leaves nothing of a longer previous text behind. The
        // capacity must be at least 1, because capacity - 1 would wrap for 0.
        std::memset(p, 0, def.capacity);
        std::strncpy(p, def.text.c_str(), def.capacity - 1);
        break;
    }
    case SettingType::Colour:
        *static_cast<RGBColor *>(def.addr) = def.colour;
        break;
    // All numeric types take the same path as a value set later, so a factory number is truncated
    // or rounded by the same rules in Store.
    default:
        SetSettingNumber(def, def.number);
        break;
    }
}

} // namespace ormex
