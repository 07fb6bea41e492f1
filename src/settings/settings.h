// Every user setting of the program: one global per setting with its factory value, the
// setting records shared by several subsystems, and the two routines that create the
// start-up state (InitGlobals) and the factory values (InitDefaultSettings).
//
// The factory values, and which preferences-file section saves each setting, are listed
// once in settings_table.cpp (SettingsTable()); InitDefaultSettings and the preferences
// file both work from that table.
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

#include <cstddef>

namespace ormex {

// ---------------------------------------------------------------------------------------
// Records shared with other subsystems
// ---------------------------------------------------------------------------------------

// One download-server record (gSocketInfo main server, gSocketInfo2 second server).
struct SocketInfo {
    i32 port;       // TCP port; only the low 16 bits are used; 0 = undefined
    i32 socket;     // descriptor of the open connection while connected (never saved)
    char host[32];  // host name or dotted address; "0.0.0.0" = undefined
    char host2[32]; // second host text, edited in the network dialog
};

// The modelling-server client settings, reached through KM_Prefs.
// token and password live in memory only: the preferences file never carries them.
struct ModelServerPrefs {
    char submitURL[256];   // request-submission script
    char templateURL[256]; // template-library sequence search
    char userName[64];     // "anonymous" is sent when empty
    char email[64];
    char token[64];    // session token received at login; never saved
    char password[32]; // password typed at login; never saved
    char note[256];
    u16 noteNumber;
    u8 threadAfterEdit;   // recompute the threading after each alignment edit
    u8 dialogOption;      // check box 8 of the modelling-server dialog
    u8 threadingDisplay;  // the alignment window shows the threading energy
    u8 colourByThreading; // colour by threading energy
    u8 pollJobs;          // poll pending server jobs automatically (not saved)
};

// One job submitted to the remote servers; KM_submitted holds kRemoteJobSlots of them.
struct RemoteJobRecord {
    char workUnit[32]; // work-unit id
    u32 kind;  // 26 model request ("Mdl:"), 20 motif search ("S3D:"), else template search ("Tpl:")
    u16 layer; // layer the job belongs to; 65535 = slot free
    u16 status; // 1 pending and polled, 0 finished or none
};
constexpr int kRemoteJobSlots = 64;
constexpr u16 kRemoteJobFree = 65535;

// One run of a minimisation plan (gLocalMini, gGromosMini, gCharmMini).
struct MinimRunEntry {
    u16 method;    // gCharmMini counts from 0, gGromosMini and gLocalMini from 1
    u16 dialogRow; // the method as the row of the dialog's pop-up while it is open; not saved
    u16 steps;
    u8 enabled;
};

// The side-chain annealing schedule (gAnneal).
struct AnnealStage {
    u32 steps;
    f64 startTemperature;
    f64 endTemperature;
};
struct AnnealSettings {
    AnnealStage stage[3];
    f64 warmUp; // generator warm-up count
    u32 runs;
};

// One of the three lights of the 3D view (Q3myPointLight).
struct LightSource {
    f32 x, y, z;
    f32 intensity;
    u8 on;
    u8 second; // second switch of the lights dialog
};

// The ribbon settings block that Ribbons_Prefs points to. In the preferences file its
// fields are counted as colour 0..8 (faceColor, class by face, helix top first),
// dimension 0..9 (helixWidth .. coilThickness), count 0..5 (pathSubdivision ..
// coilShape) and switch 0..15 (solidRibbon .. ownFaceColor[2][2]).
struct RibbonPrefs {
    RGBColor faceColor[3][3]; // per class (helix, strand, coil), per face (top, side, bottom)
    f32 helixWidth;
    f32 helixThickness;
    f32 helixArrowWidth;     // percent of helixWidth
    f32 helixArrowThickness; // percent of helixThickness
    f32 strandWidth;
    f32 strandThickness;
    f32 strandArrowWidth;
    f32 strandArrowThickness;
    f32 coilWidth;
    f32 coilThickness;
    u16 pathSubdivision;
    u16 strandCount;       // lines of a line ribbon, 1 to 21
    u16 strandCountMoving; // lines drawn while the view moves, 0 to 21
    u16 helixShape;        // template kind 0 rectangle, 1 tunnel, 2 round, 3 reverse tunnel
    u16 strandShape;
    u16 coilShape;
    u8 solidRibbon;
    u8 solidWhileMoving;
    u8 helixArrow;
    u8 strandArrow;
    u8 reserved[3];
    u8 ownFaceColor[3][3];
};
using RibbonSettings = RibbonPrefs;

// Positional views of RibbonPrefs used by the preferences file and the settings table.
RGBColor &RibbonColour(RibbonPrefs &r, int i); // 0..8
f32 &RibbonDimension(RibbonPrefs &r, int i);   // 0..9
u16 &RibbonCount(RibbonPrefs &r, int i);       // 0..5
u8 &RibbonSwitch(RibbonPrefs &r, int i);       // 0..15

// What happens when a structure is loaded (14 bytes; byte offsets are relied on).
struct LoadProtPrefs {
    u16 display;   // 0 CA trace, 1 backbone, 2 backbone and side chains, 3 ribbon
    u16 colouring; // 0 none, 1 secondary structure, 2 B-factor, 3 threading energy, 4 RMS
    u8 assignSS;
    u8 sharedLoadOption; // general dialog item 7 and loading dialog item 8
    u8 alignToReference;
    u8 structuralAlignment;
    u8 threadingEnergy;
    u8 keepOwnAttributes; // files written by this program keep their display and colours
    u8 skipWaters;
    u8 showHydrogens;
    u8 showWaters;
    u8 pad;
};
static_assert(sizeof(LoadProtPrefs) == 14);
static_assert(offsetof(LoadProtPrefs, assignSS) == 4);
static_assert(offsetof(LoadProtPrefs, keepOwnAttributes) == 9);
static_assert(offsetof(LoadProtPrefs, showWaters) == 12);

// ---------------------------------------------------------------------------------------
// Build identity (set by InitGlobals)
// ---------------------------------------------------------------------------------------
extern u32 gCompileDateTime; // 2003041000
extern u32 gCurrentVersion;  // program version x 100: 400
extern u32 gCurrentBeta;     // 0
extern char gCurrentOS[8];   // "MAC"
extern i32 gOneTimeMessage;  // -1

// ---------------------------------------------------------------------------------------
// Drawing while the view moves
// ---------------------------------------------------------------------------------------
extern i32 gDrawMaxLines;
extern u8 gLiveDrawStereoPairs;
extern u8 gLiveDrawSidechains;
extern u8 gLiveDrawHydrogens;
extern i16 gLiveDrawIncrement; // at least 1
extern u8 gRealTimeDrawEDM;
extern u8 gAllowDirect2Screen;
extern u8 gRealTimeDrawHbonds;
extern u8 gRealTimeDrawLabels;
extern u8 gRecomputeHbondsInRealTime;
extern u8 gQ3DStaySolidInMotion;

// ---------------------------------------------------------------------------------------
// Loading, connection and warnings
// ---------------------------------------------------------------------------------------
extern f64 HbondParams[8];
extern LoadProtPrefs gLoadProtPrefs;
extern f64 gConncetionThreahold;
extern u8 gCheckAndReconnects;
extern u8 gShowConnectAlert;
extern u8 gShowSidechainAlert;
extern u8 gShowTreatedAsHETATMAlert;
extern i16 gShowFail2ConnectAlert;
extern u8 gPartialOccupancyWarning;
extern u8 gMissingAtomWarning;
extern i32 gLoadPdbAlert;
extern i16 gReconstructSidechain;
extern u8 gShowSplashScreen;
extern u8 gShowDepthChange;
extern u8 gAutoWindowSize;
extern f64 gMaxSSbndDist2;
extern i16 gNbNMR2Load;
extern u8 gSaveInOriginalOrientation;
// A gzip file is expanded up to this many megabytes (0: no limit); a larger expansion is
// stopped with a message. Not saved in the preferences file.
extern u32 gMaxExpandedFileMB;

// ---------------------------------------------------------------------------------------
// Labels and colours (gRGBColor and gDefaultColorLayer belong to the colour model)
// ---------------------------------------------------------------------------------------
extern i16 gLabelType;
extern i16 gLabelTextSize;
extern i16 gDistanceTextSize;
extern i16 gNbDecimals;
extern RGBColor gLabelColor;
extern RGBColor gDistanceColor;
extern RGBColor gSelectedColor;
extern RGBColor gDeselectedColor;
extern RGBColor Q3DbgColor;

// ---------------------------------------------------------------------------------------
// Solid rendering and the ray-tracer export
// ---------------------------------------------------------------------------------------
extern LightSource Q3myPointLight[3];
extern f64 Q3DbondRadius;
extern f64 Q3DhbondRadius;
extern f64 Q3DatomRadius;
extern i16 Q3DbondSmoothness;
extern i16 Q3DatomSmoothness;
extern i16 Q3DspacefillAtomSmoothness;
extern u8 Q3DshowAtomsJoiningbonds;
extern u8 Q3DkeepAtomProportions;
extern u8 Q3DuseMeshes;
extern u8 gDottedPOV_HBond;
extern i16 Q3DviewKind; // start value 1: 0 left eye, 1 centre, 2 right eye
extern u8 gAtomsSameColorAsBond;
extern u8 gCarbonAtomsSameColorAsBond;
extern i16 Q3D_CArelativesize;
extern u8 gDitherQ3DImage;
extern f32 gLineWidth;
extern u8 MegaPOVsyntax;
extern i16 gPovSgiWidth;
extern i16 gPovSgiHeight;
extern u8 gPovSgiAntialias;
extern u8 gPovSgiStereo;
// The ray tracer's program: empty (the factory value) finds "povray" on the PATH.
extern char gPovRayProgram[1024];
extern u32 gGLcomplexRendering; // solid rendering, set from the Display menu
extern RibbonPrefs *Ribbons_Prefs;

// ---------------------------------------------------------------------------------------
// Selection radii and cut-offs
// ---------------------------------------------------------------------------------------
extern f64 gSelectMatchingCutoff; // saved as a whole number
extern f64 gNonTransCutoff;
extern f64 gPercentAccessibleCutoff;
extern f64 gViewSphereRadius;
extern f64 gViewConeSection;
extern i16 gLastGetRealButtonState;
extern u8 gLastGetRealActForAllLayers;
extern f64 gAutoDisplayAroundCutoff;

// Sequence search (start values).
constexpr u32 gFindStrLen = 4096;
extern char gFindStr[gFindStrLen];
extern u16 gFindFrom;
extern u16 gFindNbMismatch;
extern u8 gFindHighlight;

// Apply-matrix dialog (the matrix, gTransformMatrix, is in model/transform.h).
extern u8 gMatrixTransformRev;       // first byte: apply the inverse
extern u8 gMatrixTransformAllLayers; // apply to all layers

// ---------------------------------------------------------------------------------------
// Surfaces, dots and electrostatics
// ---------------------------------------------------------------------------------------
extern u16 gSurfaceRenderKind;
extern i16 gSurfaceRealTimeRenderKind;
extern i16 gTriangulationAccuracy;
extern i16 gSurfaceExcludeSelection;
extern i16 gSurfTransparency;
extern i16 gSurfQuality;
extern i16 gSurfInitialColor; // 0 by cavity, 1 by atom, 2 by electrostatic potential
extern u8 gComputeMapForPB;
extern u16 gChargesMethod;
extern f32 gProtDiel;
extern u8 gMapToSurf;
extern u8 gKeepMap;
extern f32 gPotSurfRed;
extern f32 gPotSurfWhite;
extern f32 gPotSurfBlue;
extern u16 gPotentialMethod; // 0 Coulomb, otherwise Poisson-Boltzmann
extern u8 gPbUpdateRealTime;
extern i16 gPbUpdateCycles;
extern f32 gSolventDiel;
extern f32 gIonicStrength;
extern i16 gUseChargeList;
extern f32 gPotKTneg;  // start value
extern f32 gPotKTpos;  // start value
extern f32 gEDMsigma1; // start value: first contour level of a newly read map
extern f32 gEDMsigma2; // start value
extern i16 gDotDensity;
extern i16 gSurfDotDensity;

// ---------------------------------------------------------------------------------------
// Ramachandran plot and alignment
// ---------------------------------------------------------------------------------------
extern u8 gRachaBlackBg;
extern u8 gRamaIgnoreGly;
extern u8 gRamaIgnorePro;
extern u8 gRamaSaveData;
extern u8 gRamaSaveWhiteBG;
extern u8 gAlignBlackBg;
extern u8 gAlignWithColor;
extern u8 gAlignWithDots;
extern u8 gWriteAAnb;
extern u8 gSpaceEach10aa;
extern u8 gDrawSStruct;
extern u8 gDrawSelection;
extern u16 gNbAAperLine;
extern u8 gDrawSimilarity;
extern i16 gSimilarityCutoff;
extern u8 gDrawAAtoIgnoreAsStar;
extern i16 gSimOpenGap;
extern i16 gSimExtendGap;
extern u32 gSimUseCodon;
extern RGBColor gSelectBlackBgColor;
extern RGBColor gSelectWhiteBgColor;
constexpr u32 kAlignMatrixNameLen = 64;
extern char gAlignMatrixName[kAlignMatrixNameLen]; // file in usrstuff/matrix
extern u16 gAlignWindowDrawStyle;                  // start value
extern i16 gSmoothingWindow;

// ---------------------------------------------------------------------------------------
// View, stereo, slab, windows and animation
// ---------------------------------------------------------------------------------------
extern i16 gWorldCoord;
extern f64 gViewAngle;    // start value
extern u8 Constrain;      // start value
extern u8 gStereoDisplay; // start value
extern u8 gStrictStereoPairsSeparation;
extern i16 StereoDist;
extern f64 RotAngle;
extern f64 gRotAngle_HWstereo;
extern i16 gStereoTypePrefs; // 1, 2 and 4 are hardware shutter-glasses kinds
extern i16 gStereoType;
extern i16 gGlStereoVertOffset;
extern i16 gGlStereoHorOffset;
extern RGBColor gRGBStereoLeftColor;
extern RGBColor gRGBStereoRightColor;
extern f32 gGLStereoLeftColor[3];
extern f32 gGLStereoRightColor[3];
extern u8 slab;
extern f64 slabPos;
extern f64 slabRangeDiv2;
extern f64 slabMin;
extern f64 slabMax;
extern u8 gDrawRefAxis;
extern u8 gLinkToolAndGraphicWind;
extern u8 gSaveLinkToolAndGraphicWind;
extern u8 gMoveOnlySelection;
extern i32 gGLwinX, gGLwinY, gGLwinW, gGLwinH; // start values
extern u8 gAutoShowAlignWind;
extern u8 gAutoShowControlWind;
extern u8 gAutoShowLayerWind;
extern u8 gAllowReverseRock;
extern u8 gRockAndRoll;
extern f64 gRockTotalRot;
extern f64 gRockCurRot;
extern f64 gRockStep;
extern f64 gRockCurDir;
extern i32 gRockAndRollFrameDelay; // milliseconds
extern i16 gLastPrefDlg;
extern u8 gSetPhiPsiForward;
extern u8 gShowSidechainsWhenBackboneHidden; // start value
extern u8 gDrawBackboneCO;                   // start value
extern u8 gRMSMinMaxPrefs;
extern u8 gBfactorMinMaxPrefs;
extern f64 gViewScale; // start value 1.0

// ---------------------------------------------------------------------------------------
// Model building, energy and minimisation
// ---------------------------------------------------------------------------------------
extern u8 gBuildInsertedLoopsModel;
extern u8 gBuildDeletetedLoopsModel;
extern u8 gDoRealTimeBackboneAveraging;
extern u8 gMultimerLink;
extern u16 gLocalEnergyEvaluationFlags;
extern u16 gLocalEnergyMinimizationFlags;
extern f32 gNonBondedCutoffDist; // 0 = none
extern u8 gAutoDetectClash;
extern i32 gAutoDetectClashMaxAtoms;
extern AnnealSettings gAnneal;
extern MinimRunEntry gLocalMini[3];
extern i32 gLocalHarmNonSelected;
extern i32 gLocalHarmSelected;
extern i16 gLocalHarmWhat;
extern f32 gInitialDisplacmentStep;
extern f32 gMaxDisplacmentStepAllowed;
extern f64 gDeltaEnergyMinimStop;
extern u8 gMinimStopOnDeltaE;
extern f64 gMaxForceMinimStop;
extern u8 gMinimStopOnForce;
extern MinimRunEntry gGromosMini[9];
extern i32 gGromosHarmNonSelected;
extern i32 gGromosHarmSelected;
extern i16 gGromosHarmWhat;
extern MinimRunEntry gCharmMini[9];
extern f64 gHARM;
extern i16 gHARMwhat;
extern u16 gAmberMini;
extern f64 gAmberHARM;
extern i16 gAmberHARMwhat;

// ---------------------------------------------------------------------------------------
// Servers
// ---------------------------------------------------------------------------------------
extern SocketInfo gSocketInfo;
extern SocketInfo gSocketInfo2;
extern ModelServerPrefs *KM_Prefs;
extern RemoteJobRecord KM_submitted[kRemoteJobSlots];
constexpr u32 kPdbPathLen = 1024;
extern char ORMEX_PDB_PATH[kPdbPathLen]; // folder of the user's local PDB files (start value)
extern i32 ORMEX_PDB_PATH_dirID;         // its directory id (0 at start)
extern i16 ORMEX_PDB_PATH_vRefNum;       // its volume (0 at start)
extern u32 gNextPollKeldaModel;

// Factory values of the server addresses (the program's own servers).
// The web services' schemes and hosts (the program fixes each request's path and query);
// not saved in the preferences file. kServiceBaseLen bytes each.
constexpr u32 kServiceBaseLen = 256;
extern char kModelServerBase[kServiceBaseLen];      // the modelling server
extern char kMotifServerBase[kServiceBaseLen];      // motif search and remote alignment
extern char kBlastPortalBase[kServiceBaseLen];      // the web portal's sequence search
extern char kSequenceDbBase[kServiceBaseLen];       // the protein sequence database
extern char kEntrezBase[kServiceBaseLen];           // the NCBI Entrez searches
extern char kStructureArchiveBase[kServiceBaseLen]; // the public structure archive
extern char kDensityServerBase[kServiceBaseLen];    // the electron-density map server
extern char kProdrgBase[kServiceBaseLen];           // the small-molecule minimisation service
// What a remote transfer fetches (web services and download server alike); each kind has
// its own bounds in gTransferLimits.
enum TransferKind : u8 {
    kTransferStructure = 0, // coordinate files, compounds, templates, structure searches
    kTransferMap = 1,       // electron-density maps
    kTransferSequence = 2,  // sequence-database entries, Entrez searches and records,
                            // sequence similarity searches
    kTransferJobResult = 3, // the remote jobs' pages, states and results (modelling, motif
                            // search, remote alignment, minimisation)
    kTransferProgram = 4,   // the program update
};
constexpr int kTransferKinds = 5;
// The bounds of one kind of transfer. A transfer is stopped, and nothing it brought kept,
// when its reply passes maxMB, when less than kTransferStallFloorBytes moved (either way)
// during stallSeconds, or when the whole transfer took longer than totalSeconds.
struct TransferLimits {
    u32 maxMB;
    u32 stallSeconds;
    u32 totalSeconds;
};
constexpr u32 kTransferStallFloorBytes = 1024;
extern TransferLimits gTransferLimits[kTransferKinds];
// Seconds to connect (web services and download server), redirects followed; and a file of
// certificate authorities to trust in place of the system's (empty: the system's).
extern u32 gHttpConnectSeconds;
extern u32 gHttpMaxRedirects;
extern char gHttpCABundle[kServiceBaseLen];
extern const char *const kFactoryDownloadHost;
extern const char *const kFactorySubmitURL;
extern const char *const kFactoryTemplateURL;
extern const char *const kFactoryEmail;

// ---------------------------------------------------------------------------------------
// Start-up state and factory values
// ---------------------------------------------------------------------------------------

// Writes the factory value of every setting (the start values excepted). Cannot fail.
void InitDefaultSettings();

// Puts the settings that InitGlobals sets once (marked start values above, the server
// job table) back to their start values, without touching other subsystems' state.
void InitStartSettings();
// The settings blocks of the modelling server and the ribbons point at their storage.
void InitSettingsBlocks();

// Copies the anaglyph eye colours into their float forms (component / 65535).
void SetGLStereoColors();

// SetRGBColor: each component = trunc(fraction x 65535); fractions outside 0..1 are
// clamped so that a damaged value cannot wrap around.
void SetRGBColor(RGBColor *rgb, f64 r, f64 g, f64 b);

} // namespace ormex
