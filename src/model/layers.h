// Layer lifecycle: the empty state of a PDB entry, the tables of a new layer, freeing
// everything a layer owns, removing one layer (later entries move down) and disposing of
// all layers; plus the smaller teardown operations other commands call.
//
// The subsystems above the model that keep state about layers (tools, maps, alignment,
// picks, the frame's windows) hear of these changes through layer notices: each subscribes
// once, and the model calls every subscriber, in order of priority, when a layer is
// destroyed, when a layer was removed (later layers moved down by one), and when every
// layer was disposed of.
#pragma once
#include "model/records.h"

namespace ormex {

// At least one layer is loaded.
bool AnyLayerLoaded();
// The entry is a scratch copy the program made (kLayerScratch, AddScratchCopyOfLayer in
// model/structure_undo.h): none of the user's layers.
bool IsScratchLayer(i16 layer);
// No layer is loaded, or the last layer has no groups.
bool LastLayerIsEmpty();
// The initial frame points of a layer.
constexpr LayerFramePoints kInitialFramePoints = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// The empty state of an entry's fields: no tables and no counts, no cell, default flags,
// group 1, identity motions, the initial frame points (the rest is left as it is). A
// constant expression, so that the table starts in that state without a pass at start-up
// (model/records.cpp).
constexpr void ResetLayerFields(LayerRecord &L) {
    L.groups = nullptr;
    L.atoms = nullptr;
    L.hbonds = nullptr;
    L.hydrogens = nullptr;
    L.userLabels = nullptr;
    L.views = nullptr;
    L.surfVertices = nullptr;
    L.surfTriangles = nullptr;
    L.surfPieces = nullptr;
    L.energy = nullptr;
    L.chains = nullptr;
    L.ssVectors = nullptr;
    L.nbGroups = L.nbHbonds = L.nbHydrogens = L.nbUserLabels = L.nbViews = 0;
    L.nbSurfacePieces = 0;
    L.nbSurfaceVertices = L.nbSurfaceTriangles = 0;
    L.nbChains = L.nbSSVectors = 0;
    L.groupCapacity = L.hydrogenCapacity = L.hbondCapacity = L.userLabelCapacity = 0;
    L.controlScroll = 0;
    L.drawOrder = 0;
    L.taxon = 0;
    L.headerNumber = 0;
    L.spaceGroup = 0;
    for (f64 &c : L.cell)
        c = 0.0;
    for (char &c : L.cryst1)
        c = 0;
    L.flags = kLayerDefaultFlags;
    L.layerGroup = 1;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            L.origx.m[i][j] = L.moveMatrix.m[i][j] = i == j ? 1.0 : 0.0;
    L.frame = kInitialFramePoints;
}

// Puts the entry into its empty state (ResetLayerFields); frees nothing. Name, path, folder,
// volume, alignment length, bounding box and saved frame points are left as they are.
void ResetLayerInfos(i16 layer);
// The draw rank of the alignment window a layer made at index `layer` takes: its index, one
// less when a raw-sequence layer (which has no rank) comes before it.
u16 NewLayerDrawRank(i16 layer);
// Whether another loaded layer that is not a raw sequence has the same draw rank as `layer`.
bool DrawRankHeldByAnother(i16 layer);
// Allocates the group table and the atom table (250 pointers each); 0 ok, 1 failed with the
// note "Not enough memory for a new Layer" and nothing left allocated.
int AllocateMemoryForNewLayer(i16 layer);
// Frees everything the layer owns and clears the references other subsystems keep to it.
// The entry itself is not reset. Safe to call twice.
void DestroyLayer(i16 layer);
// Deletes one layer and moves the later entries down (DisposeAll when it is the only one;
// nothing for 65535). References to later layers (tools, maps, centring) follow the move.
void DoRemoveLayer(u16 layer);
// Deletes every layer and resets the state that refers to layers.
void DisposeAll();
// Frame points to their initial values, flag 0x100000 cleared, move matrix := identity.
void ResetTransformationMatrix(i16 layer);
// Frees the H-bond list and the hydrogen table, both counts 0, sets flag 0x20000.
void DestroyHandHbonds(i16 layer);
// Frees the user-label list, count 0.
void DestroyUserLabels(i16 layer);
// Frees the surface vertex, triangle and piece arrays, counts 0, closes the surfaces window.
void DestroySurface(i16 layer);
// Frees every group's point cloud and second block (point counts left as they were).
void DestroyUserDots(i16 layer);
// For layers first..last: DestroyHandHbonds; with alsoPseudoGroups also deletes the HHT
// pseudo-groups, keeping the user's selection. Always ends with redraw bit 0x1.
void DoMenuRemoveH(i16 first, i16 last, u8 alsoPseudoGroups);
// The first raw-sequence layer (flag 0x100) becomes an ordinary layer at the first place of
// the draw order; every other ordinary layer moves one place down. With no raw-sequence
// layer: the note "Sorry, you need to load a raw sequence first".
void DoMoveRawToStruct();
// Deletes the selected groups of a layer and closes the gaps in its tables
// (model/structure_edit.h has the details).
void DoRemoveGroups(i16 layer);
// Frees the exclusion list of every AtomRecord (slots and extra hydrogens) of the layer.
void DestroyExclusionLists(i16 layer);
// Clears exclusion pointer, force, charge and atom type of the first n records of a group.
void NilAtomType(i16 layer, u16 group, u16 n);

// ---------------------------------------------------------------- layer notices
// A scratch copy (IsScratchLayer) is told of as any layer is, while its entry still says what
// it is: a subscriber forgets what it kept about the copy itself. But no state of the user's
// follows it: its teardown drops no pending redraw and closes no window, and a subscriber
// that keeps the user's state (a waiting pick tool and its answer, the atom under the
// pointer, a step under way) leaves that state alone for a scratch copy.
struct LayerNotices {
    // The layer's blocks are about to be freed (the entry keeps its index).
    void (*destroyed)(i16 layer) = nullptr;
    // The layer was removed: every layer after it moved down by one index.
    void (*removed)(i16 layer) = nullptr;
    // Every layer was disposed of (nbLayer is -1).
    void (*allDisposed)() = nullptr;
    // Groups of the layer were removed or replaced: newIndex[g], for each of the oldCount
    // groups the layer had, is the index group g has now, or 65535 when it is gone.
    void (*groupsMoved)(i16 layer, const u16 *newIndex, u16 oldCount) = nullptr;
};
// Tells every subscriber that the groups of a layer moved (see groupsMoved).
void TellGroupsMoved(i16 layer, const u16 *newIndex, u16 oldCount);
// Adds a subscriber; lower priorities hear first, equal priorities in order of subscription.
// Subscribing the same notices twice keeps one entry.
void SubscribeLayerNotices(const LayerNotices &notices, int priority = 50);
// A subscription made when its object is created: a static one in the source file that
// holds a subsystem's state about layers subscribes exactly when that state is linked in.
struct LayerNoticeSubscriber {
    LayerNoticeSubscriber(const LayerNotices &notices, int priority = 50) {
        SubscribeLayerNotices(notices, priority);
    }
};

// The initial frame points (kInitialFramePoints).
void InitFramePoints(LayerFramePoints &fp);

} // namespace ormex
