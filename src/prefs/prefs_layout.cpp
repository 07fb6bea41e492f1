// The line tables of the eight sections of the preferences file. Line numbers in the
// comments count the value lines after each section's header line.
#include "prefs/prefs_layout.h"

#include "maps/maps.h"
#include "settings/colors.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>

namespace ormex {
namespace {

// Collects the line table of one section; BuildSections calls its methods in file order and then
// moves s into the result. Each entry holds the address of its value, not a copy, so the storage
// named here has to stay in place as long as the tables are used.
class Section {
  public:
    PrefsSection s;
    Section(const char *version, std::size_t compare) {
        s.version = version;
        s.header = std::string("ORMEX") + version + " Preferences";
        // Eight characters cover "ORMEX" and a three-character version such as "1.3"; "ORMEX2.61"
        // needs nine.
        s.compareLength = compare;
    }

    // A setting of the settings table, in the format of its type.
    void value(void *addr) { add(PrefsLineKind::Value, addr); }
    void text(char *addr) { add(PrefsLineKind::Value, addr); }
    // The value loses its fraction in the file: 2.7 is written as 2 and comes back as 2.0.
    void wholeNumber(f64 *addr) { add(PrefsLineKind::WholeNumber, addr); }
    void boolean(void *addr) { add(PrefsLineKind::Bool, addr); }
    void skip(void *addr) { add(PrefsLineKind::Skip, addr); }
    void flagBit(u16 *word, u16 mask) { add(PrefsLineKind::FlagBit, word, mask); }
    // Used for the bit 0x80 of both flag words, where a line of 1 stands for 0x4080, the mask
    // together with 0x4000.
    void flagBitLast(u16 *word, u16 mask) { add(PrefsLineKind::FlagBitLast, word, mask); }
    // Keeps a place in the file that no setting uses. The I32 type matters only in that
    // PrefsLineCount then counts one line; the null address must not be followed.
    void const0() {
        s.lines.push_back({PrefsLineKind::Const0, SettingType::I32, nullptr, 0, {}, false});
    }

    // A field that is not a setting (map slots).
    template <class T> void field(T *addr, PrefsLineKind kind = PrefsLineKind::Value) {
        s.lines.push_back({kind, SettingTypeOf<T>(), addr, 0, {}, false});
    }

    // Lines of a window's geometry (Geometry, StereoGeometry, ContentBottom).
    void window(PrefsLineKind kind, SavedWindow w) {
        s.lines.push_back({kind, SettingType::I16, nullptr, 0, w, false});
    }
    void geometry(SavedWindow w) { window(PrefsLineKind::Geometry, w); }
    void stereoGeometry(SavedWindow w) { window(PrefsLineKind::StereoGeometry, w); }
    // An entry that makes something happen at this point of the walk but has no line in the file,
    // so it does not shift the line numbers after it.
    void action(PrefsLineKind kind) {
        s.lines.push_back({kind, SettingType::I32, nullptr, 0, {}, false});
    }

    // Three lines for each entry, entry after entry: a plan of 9 takes 27 lines, a plan of 3 takes
    // 9. The caller must pass no more than the length of the array.
    void minimPlan(MinimRunEntry *plan, int n) {
        for (int i = 0; i < n; ++i) {
            value(&plan[i].method);
            value(&plan[i].steps);
            value(&plan[i].enabled);
        }
    }

  private:
    // Takes the type from the settings table, so that a setting has the same format here as there.
    // The address must be exactly that of a table entry; an inner field counts only if the table
    // lists it by itself.
    void add(PrefsLineKind kind, void *addr, u16 mask = 0) {
        const SettingDef *def = FindSetting(addr);
        if (!def) {
            std::fprintf(stderr, "preferences layout names storage that is not a setting\n");
            // A wrong address is a mistake in the layout, not in a user's file, so the program
            // stops when the tables are first built, before a line could be written or read with
            // an unknown type.
            std::abort();
        }
        s.lines.push_back({kind, def->type, addr, mask, {}, true});
    }
};

// The order of the calls below is the file format. A line added, dropped or moved within a section
// shifts each later value of that section in files already saved. Some settings stand in more than
// one place; the sections are applied in order, so the last place read decides.
std::vector<PrefsSection> BuildSections() {
    std::vector<PrefsSection> out;
    // Both pointers must be set before the first call of PrefsSections. The addresses taken
    // through them are kept from then on, so pointing either one at another object later would
    // leave the tables on the old one.
    RibbonPrefs &rib = *Ribbons_Prefs;
    ModelServerPrefs &km = *KM_Prefs;

    { // 1.3: 67 lines
        Section s("1.3", 8);
        s.value(&gDrawMaxLines);
        s.value(&gLiveDrawStereoPairs);
        s.value(&gLiveDrawSidechains);
        s.value(&gLiveDrawHydrogens);
        s.value(&gLiveDrawIncrement);
        s.skip(&gLiveDrawIncrement); // 6, 7
        s.skip(&gLiveDrawIncrement);
        for (int k : {0, 1, 2, 6, 4, 5, 7})
            s.value(&HbondParams[k]); // 8 to 14
        s.value(&gShowDepthChange);
        s.value(&gAutoWindowSize);
        s.value(&gShowConnectAlert);
        s.value(&gShowTreatedAsHETATMAlert);
        s.value(&gShowSidechainAlert);
        s.boolean(&gReconstructSidechain); // 20
        s.value(&gShowSplashScreen);
        s.value(&gConncetionThreahold);
        s.value(&slabRangeDiv2);
        for (LightSource &l : Q3myPointLight) { // 24 to 41
            s.value(&l.x);
            s.value(&l.y);
            s.value(&l.z);
            s.value(&l.intensity);
            s.value(&l.on);
            s.value(&l.second);
        }
        s.value(&Q3DbondRadius);
        s.value(&Q3DhbondRadius);
        s.value(&Q3DatomRadius);
        // A colour takes three lines, which is why the numbering goes from 44 to 48 over this one
        // call.
        s.value(&Q3DbgColor); // 45 to 47
        s.value(&Q3DbondSmoothness);
        s.value(&Q3DatomSmoothness);
        s.value(&Q3DspacefillAtomSmoothness);
        s.value(&Q3DshowAtomsJoiningbonds);
        s.value(&Q3DkeepAtomProportions);
        s.value(&Q3DuseMeshes);
        s.value(&gDottedPOV_HBond);
        s.value(&gQ3DStaySolidInMotion);
        s.value(&Q3DviewKind);
        s.value(&gLabelType);
        s.value(&gLabelTextSize);
        s.value(&gDistanceTextSize);
        s.value(&gNbDecimals);
        s.value(&gLabelColor);    // 61 to 63
        s.value(&gDistanceColor); // 64 to 66
        s.const0();               // 67
        out.push_back(std::move(s.s));
    }
    { // 2.0: 107 lines
        Section s("2.0", 8);
        s.value(&Q3D_CArelativesize);
        s.value(&gDitherQ3DImage);
        s.value(&gDrawBackboneCO);
        s.value(&gLoadProtPrefs.sharedLoadOption);
        s.wholeNumber(&gSelectMatchingCutoff);
        s.value(&gSurfInitialColor);
        s.value(&gSurfQuality);
        s.value(&gSurfaceRenderKind);
        s.value(&gSurfTransparency);
        s.skip(&gLabelColor); // 10 to 12
        s.value(&gRachaBlackBg);
        s.value(&gRamaIgnoreGly);
        s.value(&gRamaIgnorePro);
        s.value(&gRamaSaveData);
        s.value(&gRamaSaveWhiteBG);
        s.value(&gAlignBlackBg);
        s.value(&gAlignWithColor);
        s.value(&gAlignWithDots);
        s.value(&gWriteAAnb);
        s.value(&gSpaceEach10aa);
        s.value(&gDrawSStruct);
        s.value(&gSimOpenGap);
        s.value(&gSimExtendGap);
        s.value(&gNbAAperLine);
        s.value(&gDrawSimilarity);
        s.value(&gSimilarityCutoff);
        s.value(&gDrawAAtoIgnoreAsStar);
        s.text(km.submitURL); // 30 to 34
        s.text(km.templateURL);
        s.text(km.userName);
        s.text(km.email);
        s.text(km.note);
        s.value(&km.noteNumber);
        s.value(&km.threadAfterEdit);
        s.value(&km.dialogOption);
        s.geometry(SavedWindow::Alignment);    // 38 to 41
        s.geometry(SavedWindow::Ramachandran); // 42 to 45
        s.geometry(SavedWindow::ControlPanel); // 46 to 49
        for (int i = 0; i < 4; ++i)
            s.window(PrefsLineKind::ContentBottom, SavedWindow::ControlPanel); // 50 to 53
        for (int i = 0; i < kNamedColorCount; ++i)
            s.field(&gRGBColor[i]); // 54 to 107
        out.push_back(std::move(s.s));
    }
    { // 2.2: 59 lines
        Section s("2.2", 8);
        s.skip(&gWorldCoord);
        s.value(&gBfactorMinMaxPrefs);
        s.const0();
        for (int k : {0, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15})
            s.value(&RibbonSwitch(rib, k)); // 4 to 15
        s.value(&RibbonCount(rib, 1));
        s.value(&RibbonCount(rib, 2));
        s.value(&RibbonSwitch(rib, 6));
        s.value(&RibbonSwitch(rib, 5));
        for (int k : {3, 4, 5})
            s.value(&RibbonCount(rib, k)); // 20 to 22
        for (int k : {0, 4, 8, 1, 5, 9, 2, 6, 3, 7})
            s.value(&RibbonDimension(rib, k)); // 23 to 32
        for (int k = 0; k < 9; ++k)
            s.value(&RibbonColour(rib, k)); // 33 to 59
        out.push_back(std::move(s.s));
    }
    { // 2.3: 89 lines
        Section s("2.3", 8);
        s.value(&gLastPrefDlg);
        s.value(&gShowSidechainsWhenBackboneHidden);
        s.value(&gSetPhiPsiForward);
        s.value(&gPercentAccessibleCutoff);
        s.value(&gNonTransCutoff);
        s.value(&gLoadProtPrefs.display); // 6 to 13
        s.value(&gLoadProtPrefs.colouring);
        s.value(&gLoadProtPrefs.assignSS);
        s.value(&gLoadProtPrefs.sharedLoadOption);
        s.value(&gLoadProtPrefs.alignToReference);
        s.value(&gLoadProtPrefs.structuralAlignment);
        s.value(&gLoadProtPrefs.threadingEnergy);
        s.value(&gLoadProtPrefs.keepOwnAttributes);
        s.value(&gSelectBlackBgColor); // 14 to 16
        s.value(&gSelectWhiteBgColor); // 17 to 19
        s.value(&gDotDensity);
        s.value(&gSurfDotDensity);
        s.value(&Constrain);
        s.skip(&Constrain);
        s.value(&gStrictStereoPairsSeparation);
        s.value(&gStereoDisplay);
        s.value(&StereoDist);
        s.value(&RotAngle);
        s.geometry(SavedWindow::FirstText); // 28 to 31
        s.value(&gSmoothingWindow);
        s.value(&gViewConeSection);
        s.value(&gPercentAccessibleCutoff); // 34, applied again
        s.value(&gAllowDirect2Screen);
        s.value(&gHARMwhat);
        s.value(&gHARM);
        s.minimPlan(gCharmMini, 9); // 38 to 64
        s.value(&gAmberHARMwhat);
        s.value(&gAmberHARM);
        // The map lines point straight into slot 0 of EMap and go through field, as they are no
        // entries of the settings table.
        MapRecord &m0 = EMap[0];
        s.field(&m0.showLevel[0]); // 67 to 70
        s.field(&m0.showLevel[1]);
        s.field(&m0.dottedLevel[0]);
        s.field(&m0.dottedLevel[1]);
        s.field(&m0.level[0]); // 71, 72
        s.field(&m0.level[1]);
        s.field(&m0.levelColor[0]); // 73 to 75
        s.field(&m0.levelColor[1]); // 76 to 78
        for (f64 &h : m0.halfSize)
            s.field(&h); // 79 to 81
        s.field(&m0.displayStyle);
        s.geometry(SavedWindow::FirstText); // 83 to 86, applied again
        s.field(&m0.coarse[0]);             // 87 to 89
        s.field(&m0.coarse[1]);
        s.field(&m0.coarse[2]);
        out.push_back(std::move(s.s));
    }
    { // 2.6: 17 lines
        Section s("2.6", 8);
        s.value(&gSaveInOriginalOrientation);
        s.value(&gViewSphereRadius);
        s.value(&gLastGetRealActForAllLayers);
        s.value(&gLastGetRealButtonState);
        s.value(&gSmoothingWindow);
        s.value(&gAtomsSameColorAsBond);
        s.value(&km.threadingDisplay);
        s.value(&km.colourByThreading);
        s.geometry(SavedWindow::Layers); // 9 to 12
        s.value(&gViewAngle);
        s.value(&gRMSMinMaxPrefs);
        s.field(&EMap[0].drawCell);
        s.value(&gDrawRefAxis);
        s.value(&gLoadProtPrefs.skipWaters);
        out.push_back(std::move(s.s));
    }
    { // 2.61: 25 lines
        // The ninth character tells this header from the 2.6 one, with which it shares the first
        // eight.
        Section s("2.61", 9);
        s.value(&gLoadProtPrefs.showHydrogens);
        s.value(&gLoadProtPrefs.showWaters);
        s.value(&gBuildDeletetedLoopsModel);
        s.value(&gBuildInsertedLoopsModel);
        s.value(&gDoRealTimeBackboneAveraging);
        for (u16 bit : {0x1, 0x2, 0x8, 0x4, 0x20, 0x40})
            s.flagBit(&gLocalEnergyEvaluationFlags, bit);  // 6 to 11
        s.const0();                                        // 12
        s.flagBitLast(&gLocalEnergyEvaluationFlags, 0x80); // 13
        s.value(&gRealTimeDrawEDM);
        s.value(&gAutoDisplayAroundCutoff);
        // Only the two level colours of slot 1 are kept; the fuller set of map lines, in sections
        // 2.3 and 2.6, belongs to slot 0.
        s.field(&EMap[1].levelColor[0]);  // 16 to 18
        s.field(&EMap[1].levelColor[1]);  // 19 to 21
        s.geometry(SavedWindow::MapInfo); // 22 to 25
        out.push_back(std::move(s.s));
    }
    { // 3.1: 25 lines
        Section s("3.1", 8);
        for (AnnealStage &st : gAnneal.stage) {
            s.value(&st.steps);
            s.value(&st.startTemperature);
            s.value(&st.endTemperature);
        }
        s.value(&gAnneal.warmUp);
        s.value(&gAnneal.runs);
        s.value(&gNbNMR2Load);
        s.value(&gAutoDetectClash);
        s.value(&gAutoDetectClashMaxAtoms);
        s.value(&gNonBondedCutoffDist);
        s.value(&gRealTimeDrawHbonds);
        s.value(&gRealTimeDrawLabels);
        s.text(gAlignMatrixName); // 18: an empty text leaves the name unchanged (prefs.cpp)
        s.value(&gAutoShowAlignWind);
        s.value(&gAutoShowControlWind);
        s.value(&gAutoShowLayerWind);
        s.value(&gRockTotalRot);
        s.value(&gRockStep);
        s.value(&gRockAndRollFrameDelay);
        s.value(&gAllowReverseRock);
        out.push_back(std::move(s.s));
    }
    { // 3.2: 148 lines
        Section s("3.2", 8);
        s.value(&gChargesMethod);
        s.value(&gProtDiel);
        s.value(&gMapToSurf);
        s.value(&gKeepMap);
        s.value(&gPotSurfRed);
        s.value(&gPotSurfWhite);
        s.value(&gPotSurfBlue);
        s.value(&gPotentialMethod);
        s.value(&gPbUpdateRealTime);
        s.value(&gPbUpdateCycles);
        s.value(&gSolventDiel);
        s.value(&gIonicStrength);
        s.value(&gLocalHarmWhat);
        s.value(&gGromosHarmNonSelected);
        s.value(&gGromosHarmSelected);
        s.value(&gGromosHarmWhat);
        s.minimPlan(gGromosMini, 9); // 17 to 43
        s.value(&gLocalHarmNonSelected);
        s.value(&gLocalHarmSelected);
        s.value(&gInitialDisplacmentStep);
        s.value(&gMaxDisplacmentStepAllowed);
        s.value(&gDeltaEnergyMinimStop);
        s.value(&gMaxForceMinimStop);
        s.value(&gNonBondedCutoffDist); // 50, applied again
        // Unlike the evaluation flags of section 2.61, this list starts with 0x800 and has no
        // constant line before the last bit. A word of 0x801 gives 1, 1, 0, 0, 0, 0, 0.
        for (u16 bit : {0x800, 0x1, 0x2, 0x8, 0x4, 0x20, 0x40})
            s.flagBit(&gLocalEnergyMinimizationFlags, bit);  // 51 to 57
        s.flagBitLast(&gLocalEnergyMinimizationFlags, 0x80); // 58
        s.value(&gMinimStopOnForce);
        s.value(&gMinimStopOnDeltaE);
        s.minimPlan(gLocalMini, 3); // 61 to 69
        s.value(&gGLwinX);          // 70 to 73
        s.value(&gGLwinY);
        s.value(&gGLwinW);
        s.value(&gGLwinH);
        s.action(PrefsLineKind::GLwinSize);
        s.value(&gSurfaceRealTimeRenderKind);
        s.value(&gTriangulationAccuracy);
        s.value(&gSurfaceExcludeSelection);
        s.geometry(SavedWindow::Cavity); // 77 to 80
        s.value(&gLineWidth);
        s.value(&gPotKTneg);
        s.value(&gPotKTpos);
        s.value(&gEDMsigma1);
        s.value(&gEDMsigma2);
        s.geometry(SavedWindow::Tool);    // 86 to 89
        s.geometry(SavedWindow::Graphic); // 90 to 93
        s.value(&gLinkToolAndGraphicWind);
        s.value(&gGlStereoVertOffset);
        // Nine windows of three lines each. The order is that of the file and differs from the
        // order of SavedWindow, so a loop over the enum would hand the sizes to the wrong windows.
        for (SavedWindow w :
             {SavedWindow::FirstText, SavedWindow::Tool, SavedWindow::Layers, SavedWindow::MapInfo,
              SavedWindow::Cavity, SavedWindow::Ramachandran, SavedWindow::ControlPanel,
              SavedWindow::Alignment, SavedWindow::Graphic})
            s.stereoGeometry(w); // 96 to 122
        s.value(&gRotAngle_HWstereo);
        s.value(&gStereoTypePrefs);
        s.action(PrefsLineKind::StereoOff);
        s.skip(&gStereoTypePrefs);
        s.text(gSocketInfo.host);
        s.text(gSocketInfo.host2);
        s.value(&gSocketInfo.port);
        s.value(&gLoadPdbAlert);
        s.text(ORMEX_PDB_PATH);
        s.value(&gFindNbMismatch);
        s.value(&gFindHighlight);
        s.value(&gRecomputeHbondsInRealTime);
        s.value(&RibbonSwitch(rib, 1));
        s.value(&RibbonCount(rib, 0));
        s.value(&gCheckAndReconnects);
        // The one entry left out of the HbondParams lines of section 1.3.
        s.value(&HbondParams[3]);
        s.value(&gRGBStereoLeftColor);  // 138 to 140
        s.value(&gRGBStereoRightColor); // 141 to 143
        s.value(&gDrawSelection);
        s.value(&gAlignWindowDrawStyle);
        s.text(gSocketInfo2.host);
        s.text(gSocketInfo2.host2);
        s.value(&gSocketInfo2.port);
        out.push_back(std::move(s.s));
    }
    return out;
}

} // namespace

// Builds the tables at the first call and returns the same ones afterwards. Building on demand
// rather than as a global keeps the work out of static construction, unless a static's constructor
// calls it, because the settings table and the two pointers BuildSections follow must be ready by
// then.
const std::vector<PrefsSection> &PrefsSections() {
    static const std::vector<PrefsSection> sections = BuildSections();
    return sections;
}

// Has to agree with what the writer and reader do for each kind, or the line numbers drift apart.
// The type counts only in the default case: a skipped colour takes 3 lines, a flag bit 1.
int PrefsLineCount(const PrefsLine &line) {
    switch (line.kind) {
    case PrefsLineKind::Geometry:
        return 4;
    case PrefsLineKind::StereoGeometry:
        return 3;
    case PrefsLineKind::GLwinSize:
    case PrefsLineKind::StereoOff:
        return 0;
    default:
        return line.type == SettingType::Colour ? 3 : 1;
    }
}

} // namespace ormex
