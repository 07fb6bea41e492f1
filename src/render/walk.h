// The drawing walk: every visible layer is walked group by group; each shown group goes to
// the drawer of its kind (amino acids, nucleotides, hetero groups), which describes it as a
// stream of atoms and bonds through Atom and Bond. Atom and Bond move the points into view
// space and hand them to the back end named by RenderType. After the groups come the
// layer's overlays (axes, labels, force vectors, hydrogens, H-bonds, dots, ribbons,
// surface).
#pragma once
#include "platform/types.h"

namespace ormex {

struct GroupRecord;
struct AtomRecord;

// ---------------------------------------------------------------- walk state
extern u32 theColorForFastLine; // colour index of the next atom, bond or line
extern u16 AtomSymbol;          // atomic number of the atom (or near bond end) being drawn
extern u8 CPKcolors;            // colour the solid objects by element
extern u8 spacefill;            // the group is drawn as van der Waals spheres
extern u8 isCA;                 // the atom being drawn is a CA
extern u8 isHbond;              // the bonds being drawn are dotted, as H-bonds
extern GroupRecord **GroupsHdl;
extern AtomRecord **AtomNamesHdl;
extern GroupRecord *PreviousAGPtr;
extern GroupRecord *NextAGPtr;
// gShowSidechainsWhenBackboneHidden and gDrawBackboneCO (settings.h) hold layer flags 0x40
// and 0x20 of the layer being drawn.
extern u8 gBackboneTrace; // layer flag 0x8000
extern u32 nbGroups2Render, nbGroupsRendered;
// Layer being walked: every walk (this one, the ray-tracer export's) sets it together with
// GroupsHdl and AtomNamesHdl before calling the drawers.
extern i16 gWalkLayer;

// ---------------------------------------------------------------- the walk
void Render_Molec(i16 layer);
// Hands group g (index `index` of the layer) to the drawer of its kind code.
void CallGroupDrawer(i16 layer, GroupRecord *g, u16 index);
void Atom(f64 x, f64 y, f64 z);
void Bond(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2);
void CountNbGroups2Render();
// Routes the contouring engine's lines through the back end in use (RenderType): the 3D
// view's lines, or the ray-tracer scene's cylinders while a scene is written.
void InstallContourLines();
void DrawVectorizedProt(i16 layer);

// The view is moving (a mouse motion is in progress).
bool ViewMoving();
// View depth (z after the view matrix) of a point, and whether it lies in the slab
// (always true with the slab off).
f64 ViewDepth(const f64 p[3]);
bool InSlab(const f64 p[3]);
// Colour index of a named colour entry when c is the background index, else c.
u32 ColorOrEntry(u32 c, int entry);
// Named colour entry of an atomic number: 1 -> 1, 6 -> 0, 7 -> 2, 8 -> 3, 15 -> 4, 16 -> 5, else 6.
int ElementEntry(u16 atomicNumber);
// Group visibility of the overlays: flag 0x1, or 0x1 or 0x2 with side chains shown when the
// backbone is hidden.
bool GroupVisible(const GroupRecord *g);

// ---------------------------------------------------------------- drawers
u32 Draw_BackBone(GroupRecord *g);
void Draw_ALA(GroupRecord *g);
void Draw_ARG(GroupRecord *g);
void Draw_ASN(GroupRecord *g);
void Draw_ASP(GroupRecord *g);
void Draw_CYS(GroupRecord *g);
void Draw_GLN(GroupRecord *g);
void Draw_GLU(GroupRecord *g);
void Draw_GLY(GroupRecord *g);
void Draw_HIS(GroupRecord *g);
void Draw_ILE(GroupRecord *g);
void Draw_LEU(GroupRecord *g);
void Draw_LYS(GroupRecord *g);
void Draw_MET(GroupRecord *g);
void Draw_PHE(GroupRecord *g);
void Draw_PRO(GroupRecord *g);
void Draw_SER(GroupRecord *g);
void Draw_THR(GroupRecord *g);
void Draw_TRP(GroupRecord *g);
void Draw_TYR(GroupRecord *g);
void Draw_VAL(GroupRecord *g);
// Residue label text of a group by gLabelType (at most 31 characters).
void ResidueLabelText(const GroupRecord *g, i16 labelType, char out[32]);
// Whether the kind code is one of the twenty amino acids, which have a residue drawer.
bool HasResidueDrawer(u8 kind);
// The residue labels of the layer's amino acids drawn as ribbon (group flags ribbon and
// label, layer ribbon flag): each at its CA as Draw_BackBone places it, also when the
// residue itself is not drawn (ribbon alone). Same rules as the drawers' labels otherwise
// (residue labels chosen, the slab, not while the view moves unless labels are drawn
// then); like every label, drawn over the pass at its end (DrawPassLabels).
void DrawRibbonLabels(i16 layer);

u16 Draw_NT_BackBone(GroupRecord *g, u16 o2Slot);
void Draw_A(GroupRecord *g);
void Draw_C(GroupRecord *g);
void Draw_G(GroupRecord *g);
void Draw_TorU(GroupRecord *g, u8 thymine);

void Draw_HETATM(i16 layer, GroupRecord *g, u16 index);
void Draw_H(i16 layer, u16 group);

// Dots, surfaces, H-bonds, accessible dots, point clouds.
f64 DotAngleStep(i16 density); // degrees
void DrawDots(i16 layer);
void DrawSurface(i16 layer, u16 kind);
void DrawHbond(i16 layer);
void DrawQ3DAccessible(i16 layer);
void DrawPoints(i16 layer, GroupRecord *g, u16 index);

// Overlays of the OpenGL walk.
void DrawAtomLabels(i16 layer);
void DrawUserLabels(i16 layer);
void DrawForceVectors(i16 layer);
void DrawAccessibleDotsGL(i16 layer);

} // namespace ormex
