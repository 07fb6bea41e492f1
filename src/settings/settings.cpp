// Storage of every setting global, the start-up state (InitGlobals) and the factory
// values (InitDefaultSettings). The values themselves are listed in settings_table.cpp.
#include "settings/settings.h"

#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings_table.h"

#include <cstring>

namespace ormex {

// Both the pointer and the text are const. A const object at namespace scope is local to its file
// unless an earlier declaration makes it extern, so these depend on their declarations in the
// header.
const char *const kFactoryDownloadHost = "download.ormex.org";
const char *const kFactorySubmitURL = "https://modelling.ormex.org/cgi-bin/km-submit-request.cgi";
const char *const kFactoryTemplateURL = "https://modelling.ormex.org/cgi-bin/blasttpldb.cgi";
const char *const kFactoryEmail = "please.enter.your@e-mail.address";

// Build identity.
u32 gCompileDateTime;
// Globals without an initialiser are zero until the constructor of gFactoryValuesAtLoad, at the
// end, fills in what the settings table lists. Give a new setting its value in that table, since
// one written here would be replaced by the table's.
u32 gCurrentVersion;
u32 gCurrentBeta;
char gCurrentOS[8];
i32 gOneTimeMessage;

// Drawing while the view moves.
i32 gDrawMaxLines;
u8 gLiveDrawStereoPairs;
u8 gLiveDrawSidechains;
u8 gLiveDrawHydrogens;
i16 gLiveDrawIncrement;
u8 gRealTimeDrawEDM;
u8 gAllowDirect2Screen;
u8 gRealTimeDrawHbonds;
u8 gRealTimeDrawLabels;
u8 gRecomputeHbondsInRealTime;
u8 gQ3DStaySolidInMotion;

// Loading, connection and warnings.
f64 HbondParams[8];
LoadProtPrefs gLoadProtPrefs;
f64 gConncetionThreahold;
u8 gCheckAndReconnects;
u8 gShowConnectAlert;
u8 gShowSidechainAlert;
u8 gShowTreatedAsHETATMAlert;
i16 gShowFail2ConnectAlert;
u8 gPartialOccupancyWarning;
u8 gMissingAtomWarning;
i32 gLoadPdbAlert;
i16 gReconstructSidechain;
u8 gShowSplashScreen;
u8 gShowDepthChange;
u8 gAutoWindowSize;
f64 gMaxSSbndDist2;
i16 gNbNMR2Load;
u32 gMaxExpandedFileMB;
// The addresses from here to kProdrgBase are writable buffers despite the k prefix. Each holds at
// most kServiceBaseLen - 1 characters and the terminating zero.
char kModelServerBase[kServiceBaseLen];
char kMotifServerBase[kServiceBaseLen];
char kBlastPortalBase[kServiceBaseLen];
char kSequenceDbBase[kServiceBaseLen];
char kEntrezBase[kServiceBaseLen];
char kStructureArchiveBase[kServiceBaseLen];
char kDensityServerBase[kServiceBaseLen];
char kProdrgBase[kServiceBaseLen];
// One entry for each kind of transfer, so an index must stay below kTransferKinds.
TransferLimits gTransferLimits[kTransferKinds];
u32 gHttpConnectSeconds;
u32 gHttpMaxRedirects;
char gHttpCABundle[kServiceBaseLen];
u8 gSaveInOriginalOrientation;

// Labels and colours.
i16 gLabelType;
i16 gLabelTextSize;
i16 gDistanceTextSize;
i16 gNbDecimals;
RGBColor gLabelColor;
RGBColor gDistanceColor;
RGBColor gSelectedColor;
RGBColor gDeselectedColor;
RGBColor Q3DbgColor;

// Solid rendering and the ray-tracer export.
LightSource Q3myPointLight[3];
f64 Q3DbondRadius;
f64 Q3DhbondRadius;
f64 Q3DatomRadius;
i16 Q3DbondSmoothness;
i16 Q3DatomSmoothness;
i16 Q3DspacefillAtomSmoothness;
u8 Q3DshowAtomsJoiningbonds;
u8 Q3DkeepAtomProportions;
u8 Q3DuseMeshes;
u8 gDottedPOV_HBond;
i16 Q3DviewKind;
u8 gAtomsSameColorAsBond;
u8 gCarbonAtomsSameColorAsBond;
i16 Q3D_CArelativesize;
u8 gDitherQ3DImage;
f32 gLineWidth;
u8 MegaPOVsyntax;
i16 gPovSgiWidth;
i16 gPovSgiHeight;
u8 gPovSgiAntialias;
u8 gPovSgiStereo;
char gPovRayProgram[1024];
u32 gGLcomplexRendering;
// The settings blocks live in static storage, so that their address never changes and
// setting them up cannot fail.
static RibbonPrefs sRibbonBlock;
// Points to static storage, so it must never be passed to free or delete. The initialiser makes it
// usable before InitSettingsBlocks has run.
RibbonPrefs *Ribbons_Prefs = &sRibbonBlock;

// Selection radii and cut-offs.
f64 gSelectMatchingCutoff;
f64 gNonTransCutoff;
f64 gPercentAccessibleCutoff;
f64 gViewSphereRadius;
f64 gViewConeSection;
i16 gLastGetRealButtonState;
u8 gLastGetRealActForAllLayers;
f64 gAutoDisplayAroundCutoff;
// InitStartSettings clears this with sizeof, which covers the whole text only as long as it is an
// array and not a pointer.
char gFindStr[gFindStrLen];
u16 gFindFrom;
u16 gFindNbMismatch;
u8 gFindHighlight;
u8 gMatrixTransformRev;
u8 gMatrixTransformAllLayers;

// Surfaces, dots and electrostatics.
u16 gSurfaceRenderKind;
i16 gSurfaceRealTimeRenderKind;
i16 gTriangulationAccuracy;
i16 gSurfaceExcludeSelection;
i16 gSurfTransparency;
i16 gSurfQuality;
i16 gSurfInitialColor;
u8 gComputeMapForPB;
u16 gChargesMethod;
f32 gProtDiel;
u8 gMapToSurf;
u8 gKeepMap;
f32 gPotSurfRed;
f32 gPotSurfWhite;
f32 gPotSurfBlue;
u16 gPotentialMethod;
u8 gPbUpdateRealTime;
i16 gPbUpdateCycles;
f32 gSolventDiel;
f32 gIonicStrength;
i16 gUseChargeList;
f32 gPotKTneg;
f32 gPotKTpos;
f32 gEDMsigma1;
f32 gEDMsigma2;
i16 gDotDensity;
i16 gSurfDotDensity;

// Ramachandran plot and alignment.
u8 gRachaBlackBg;
u8 gRamaIgnoreGly;
u8 gRamaIgnorePro;
u8 gRamaSaveData;
u8 gRamaSaveWhiteBG;
u8 gAlignBlackBg;
u8 gAlignWithColor;
u8 gAlignWithDots;
u8 gWriteAAnb;
u8 gSpaceEach10aa;
u8 gDrawSStruct;
u8 gDrawSelection;
u16 gNbAAperLine;
u8 gDrawSimilarity;
i16 gSimilarityCutoff;
u8 gDrawAAtoIgnoreAsStar;
i16 gSimOpenGap;
i16 gSimExtendGap;
u32 gSimUseCodon;
RGBColor gSelectBlackBgColor;
RGBColor gSelectWhiteBgColor;
char gAlignMatrixName[kAlignMatrixNameLen];
u16 gAlignWindowDrawStyle;
i16 gSmoothingWindow;

// View, stereo, slab, windows and animation.
i16 gWorldCoord;
f64 gViewAngle;
u8 Constrain;
u8 gStereoDisplay;
u8 gStrictStereoPairsSeparation;
i16 StereoDist;
f64 RotAngle;
f64 gRotAngle_HWstereo;
i16 gStereoTypePrefs;
i16 gStereoType;
i16 gGlStereoVertOffset;
i16 gGlStereoHorOffset;
RGBColor gRGBStereoLeftColor;
RGBColor gRGBStereoRightColor;
// These two float triples are derived from the RGB colours above by SetGLStereoColors. A change to
// those colours has no effect here until it is called again.
f32 gGLStereoLeftColor[3];
f32 gGLStereoRightColor[3];
u8 slab;
f64 slabPos;
f64 slabRangeDiv2;
f64 slabMin;
f64 slabMax;
u8 gDrawRefAxis;
u8 gLinkToolAndGraphicWind;
u8 gSaveLinkToolAndGraphicWind;
u8 gMoveOnlySelection;
i32 gGLwinX, gGLwinY, gGLwinW, gGLwinH;
u8 gAutoShowAlignWind;
u8 gAutoShowControlWind;
u8 gAutoShowLayerWind;
u8 gAllowReverseRock;
u8 gRockAndRoll;
f64 gRockTotalRot;
f64 gRockCurRot;
f64 gRockStep;
f64 gRockCurDir;
i32 gRockAndRollFrameDelay;
i16 gLastPrefDlg;
u8 gSetPhiPsiForward;
u8 gShowSidechainsWhenBackboneHidden;
u8 gDrawBackboneCO;
u8 gRMSMinMaxPrefs;
u8 gBfactorMinMaxPrefs;
f64 gViewScale;

// Model building, energy and minimisation.
u8 gBuildInsertedLoopsModel;
u8 gBuildDeletetedLoopsModel;
u8 gDoRealTimeBackboneAveraging;
u8 gMultimerLink;
u16 gLocalEnergyEvaluationFlags;
u16 gLocalEnergyMinimizationFlags;
f32 gNonBondedCutoffDist;
u8 gAutoDetectClash;
i32 gAutoDetectClashMaxAtoms;
AnnealSettings gAnneal;
MinimRunEntry gLocalMini[3];
i32 gLocalHarmNonSelected;
i32 gLocalHarmSelected;
i16 gLocalHarmWhat;
f32 gInitialDisplacmentStep;
f32 gMaxDisplacmentStepAllowed;
f64 gDeltaEnergyMinimStop;
u8 gMinimStopOnDeltaE;
f64 gMaxForceMinimStop;
u8 gMinimStopOnForce;
MinimRunEntry gGromosMini[9];
i32 gGromosHarmNonSelected;
i32 gGromosHarmSelected;
i16 gGromosHarmWhat;
MinimRunEntry gCharmMini[9];
f64 gHARM;
i16 gHARMwhat;
u16 gAmberMini;
f64 gAmberHARM;
i16 gAmberHARMwhat;

// Servers.
SocketInfo gSocketInfo;
SocketInfo gSocketInfo2;
static ModelServerPrefs sModelServerBlock;
// Static like the ribbon block, with the same rule: other code may change the contents but must
// not release them.
ModelServerPrefs *KM_Prefs = &sModelServerBlock;
// A slot is free when its layer equals kRemoteJobFree, so clearing a record to zero bytes is not
// enough to release it.
RemoteJobRecord KM_submitted[kRemoteJobSlots];
char ORMEX_PDB_PATH[kPdbPathLen];
i32 ORMEX_PDB_PATH_dirID;
i16 ORMEX_PDB_PATH_vRefNum;
u32 gNextPollKeldaModel;

// ---------------------------------------------------------------------------------------

RGBColor &RibbonColour(RibbonPrefs &r, int i) {
    // Numbers the face colours in one run, three to a row: i = 7 is row 2, column 1. The result is
    // a reference into the block, so assigning to it changes the setting. The index is not
    // checked.
    return r.faceColor[i / 3][i % 3];
}

// Gives a ribbon dimension by number, from 0 to 9. The order of the list is what gives each number
// its meaning, so moving an entry would make callers read and write another field.
f32 &RibbonDimension(RibbonPrefs &r, int i) {
    f32 *dims[10] = {&r.helixWidth,          &r.helixThickness,       &r.helixArrowWidth,
                     &r.helixArrowThickness, &r.strandWidth,          &r.strandThickness,
                     &r.strandArrowWidth,    &r.strandArrowThickness, &r.coilWidth,
                     &r.coilThickness};
    return *dims[i];
}

// Works like RibbonDimension for the u16 fields, with numbers 0 to 5. The local array holds only
// addresses, so the returned reference stays valid after it is gone.
u16 &RibbonCount(RibbonPrefs &r, int i) {
    u16 *counts[6] = {&r.pathSubdivision, &r.strandCount, &r.strandCountMoving,
                      &r.helixShape,      &r.strandShape, &r.coilShape};
    return *counts[i];
}

// Joins three groups of switches under one numbering: 0 to 3 are the named fields, 4 to 6 the
// reserved bytes, and from 7 on the ownFaceColor entries, three to a row. For i = 11 the offset is
// 4, which is row 1, column 1.
u8 &RibbonSwitch(RibbonPrefs &r, int i) {
    if (i < 4) {
        u8 *sw[4] = {&r.solidRibbon, &r.solidWhileMoving, &r.helixArrow, &r.strandArrow};
        return *sw[i];
    }
    if (i < 7) return r.reserved[i - 4];
    return r.ownFaceColor[(i - 7) / 3][(i - 7) % 3];
}

static u16 FractionToChannel(f64 f) {
    // Written as a negated test because every comparison with NaN is false; f <= 0.0 would let NaN
    // reach the cast, where converting it to u16 is undefined.
    if (!(f > 0.0)) return 0; // also catches NaN
    if (f >= 1.0) return 65535;
    // Truncates rather than rounds, so 0.5 gives 32767. Both ends were handled above, which keeps
    // the product within the u16 range.
    return static_cast<u16>(f * 65535.0);
}

// Each component is limited to 0 to 1 on its own, so one out of range does not change the others.
// The pointer must not be null.
void SetRGBColor(RGBColor *rgb, f64 r, f64 g, f64 b) {
    rgb->red = FractionToChannel(r);
    rgb->green = FractionToChannel(g);
    rgb->blue = FractionToChannel(b);
}

// Scales the 16-bit components to 0 to 1, so 65535 becomes 1.0. The source colours are only read,
// and the call can be repeated after each change to them.
void SetGLStereoColors() {
    gGLStereoLeftColor[0] = gRGBStereoLeftColor.red / 65535.0f;
    gGLStereoLeftColor[1] = gRGBStereoLeftColor.green / 65535.0f;
    gGLStereoLeftColor[2] = gRGBStereoLeftColor.blue / 65535.0f;
    gGLStereoRightColor[0] = gRGBStereoRightColor.red / 65535.0f;
    gGLStereoRightColor[1] = gRGBStereoRightColor.green / 65535.0f;
    gGLStereoRightColor[2] = gRGBStereoRightColor.blue / 65535.0f;
}

// Points both globals back at their own blocks without touching the contents, so settings already
// loaded into the blocks are kept.
void InitSettingsBlocks() {
    KM_Prefs = &sModelServerBlock;
    Ribbons_Prefs = &sRibbonBlock;
}

// Resets only the entries marked Factory; those marked Start keep their present values, so this
// can be called during a run without disturbing them.
void InitDefaultSettings() {
    for (const SettingDef &def : SettingsTable())
        if (def.life == SettingLife::Factory) ApplyFactoryValue(def);
    InitDefaultColors(); // the named colours and the palette
    // Has to follow the table pass, so that the floats are worked out from the stereo colours as
    // that pass leaves them.
    SetGLStereoColors();
}

// Counterpart of InitDefaultSettings for the entries marked Start, together with state cleared by
// hand: the search text and the remote job slots. Calling it later in a run discards the records
// of submitted jobs.
void InitStartSettings() {
    for (const SettingDef &def : SettingsTable())
        if (def.life == SettingLife::Start) ApplyFactoryValue(def);
    std::memset(gFindStr, 0, sizeof gFindStr);
    for (RemoteJobRecord &job : KM_submitted) {
        std::memset(&job, 0, sizeof job);
        // Must come after the memset, which would wipe the mark and leave the slot looking taken
        // by layer 0 unless that is the free value.
        job.layer = kRemoteJobFree;
        job.status = 0;
    }
}

namespace {
// Every setting holds its factory (and start) value from the start of the program, so
// that code running before InitGlobals, and tests, never see zeroed settings.
struct FactoryValuesAtLoad {
    // Objects in one file are initialised in order of definition, so this one stays last: a global
    // defined after it with a run-time initialiser would overwrite the value set here. The two
    // calls handle separate table entries.
    FactoryValuesAtLoad() {
        InitStartSettings();
        InitDefaultSettings();
    }
} gFactoryValuesAtLoad;
} // namespace

} // namespace ormex
