// The ray-tracer export (module pov_out): the scene file with its declarations, camera and
// lights, and the include file with the objects the drawing walk produces with the
// ray-tracer back end (POV_atm, POV_bnd and the other writers below). Both texts are built
// in memory and replace their files together through temporary ones, so a failed write is
// reported and leaves neither a half-written scene over a good one nor one file without the
// other.
#include "render/pov_out.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "maps/map_draw.h"
#include "maps/maps.h"
#include "model/geometry.h"
#include "model/layer_parts.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "render/colour.h"
#include "render/draw_atoms.h"
#include "render/graphic_window.h"
#include "render/pov_backend.h"
#include "render/primitives.h"
#include "render/ribbon_draw.h"
#include "render/scene.h"
#include "render/walk.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// ---------------------------------------------------------------- module state
std::string *outfile = nullptr; // the text being written (include file, then scene file)
// Number of the next union. It goes up as a union is closed, so the names A0_shape, A1_shape and
// so on have no gaps. WriteObjects counts again on its own and must arrive at the same numbers.
u32 objectsCount = 0;
// Nonzero while a union is open for the current object. Render_Molec also sets it to 1 around
// free-standing parts, so that POV_bnd and POV_atm do not open a union there.
u8 objectCreated = 0;
GroupRecord *CURROBJ = nullptr;
// Identifier written as the radius of the next cylinders. It has to be one that WriteSceneHeader
// declares, and it stays in force until another part of the walk replaces it.
char radiusName[16] = "r_Bnd";
// Has two uses in DoDrawPOVLine: with the radius "rEDM" it names a complete texture (EDM1_tex),
// with another radius it names just the finish (RIBBON_FINISH).
char gTextureFinish[44] = "";
// Palette indices that run parallel to colorName: entry e is drawn with the texture colorName[e].
// CreatePOV_Molec fills it before the walk starts.
u32 ColIndex[12];
const char *const colorName[12] = {"C_tex",     "O_tex",    "N_tex",      "C_tex",
                                   "S_tex",     "P_tex",    "H_tex",      "X_tex",
                                   "SSBnd_tex", "HBnd_tex", "WkHBnd_tex", "Clash_tex"};
// Set for a layer whose hydrogen bonds opened a union. WriteObjects then refers to that union;
// without the mark its numbers would slip for the layers that follow.
u8 HadHbonds[kMaxLayers];

// Without a target text the call does nothing, so the writers have no effect outside an export.
void Out(const char *text) {
    if (outfile) *outfile += text;
}

void Outf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Outf(const char *format, ...) {
    if (!outfile) return;
    // Short texts are formatted on the stack. vsnprintf returns the full length even when it cuts,
    // so a 600-character result is noticed and formatted again below into 601 bytes.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        *outfile += buf;
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up the argument list, so it must be started again before the
    // second pass.
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    // Takes off the terminator that vsnprintf needed room for; otherwise a null byte would end up
    // in the scene text.
    big.pop_back();
    *outfile += big;
}

// DBL2Str with the given decimals, appended.
void OutNumber(f64 v, u16 decimals) {
    char buf[64];
    Out(DBL2Str(v, buf, decimals));
}

// A text object at the view point v (z written negated): the text escaped, its texture
// (the inside of texture{...}), scaled by PREFIX_scale and moved by PREFIX_XDecal,
// PREFIX_YDecal and PREFIX_ZDecal (the scene's declarations).
void WriteTextObject(const std::string &text, const std::string &texture, const char *prefix,
                     const f64 v[3]) {
    Out("   text{ttf \"cyrvetic.ttf\", \"");
    Out(PovStringText(text).c_str());
    Outf("\",.5,0.1*x \n   texture{%s} scale <%s_scale,%s_scale,%s_scale>\n   translate <",
         texture.c_str(), prefix, prefix, prefix);
    // The offset is written as a sum with the declared name, for example "1.234+Label_XDecal", and
    // the ray tracer adds it up. Editing one declaration in the scene thus moves every text of
    // that prefix.
    OutNumber(v[0], 3);
    Outf("+%s_XDecal,", prefix);
    OutNumber(v[1], 3);
    Outf("+%s_YDecal,", prefix);
    // The view's z axis points the opposite way to the one in the scene, so z changes sign here as
    // in the other writers. A writer that left it out would mirror its part in depth.
    OutNumber(-v[2], 3);
    Outf("+%s_ZDecal>}\n", prefix);
}

// A comment text: control characters (a line end would end the comment) become blanks.
std::string CommentText(const char *text, size_t max) {
    std::string s;
    // Stops at max or at a null byte, whichever comes first, so a fixed-width field without a
    // terminator can be passed.
    for (size_t i = 0; i < max && text[i]; ++i) {
        // Compared as unsigned: where char is signed, bytes of accented letters would be negative,
        // fall below 0x20 and turn into blanks.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        s += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    }
    return s;
}

// The first three characters of the residue name and the residue number text, cut to seven.
std::string GroupComment(const GroupRecord *g) {
    if (!g) return "";
    char num[9];
    // The number field is copied into nine bytes because its eight may all be in use, leaving no
    // terminator. Trailing blanks are then trimmed.
    std::memcpy(num, g->resNum, 8);
    num[8] = 0;
    size_t n = std::strlen(num);
    while (n > 0 && num[n - 1] == ' ')
        num[--n] = 0;
    const std::string s = CommentText(g->name, 3) + CommentText(num, 8);
    // "ALA" with "123" gives "ALA123"; with "12345" it gives "ALA1234", as the cut at seven also
    // takes digits.
    return s.substr(0, 7);
}

const char *TextureName(u32 index) {
    // The first match wins, so two entries that share a palette index both get the earlier
    // texture. An index found in none of the first eleven entries takes the twelfth, Clash_tex.
    for (int e = 0; e <= 10; ++e)
        if (ColIndex[e] == index) return colorName[e];
    return colorName[11];
}

// Maps a 16-bit component onto the 0 to 1 range of the ray tracer: 0 gives 0 and 65535 gives
// exactly 1.
f64 Fraction(u16 component) {
    return component / 65535.0;
}

// The element symbol of a radius identifier: the first two characters of the element's
// entry ("C" for carbon), the second 'A' for a CA ("CA").
std::string RadiusSymbol(u16 element, bool ca) {
    // An element number beyond the table is treated like an empty symbol and becomes "X". POV_atm
    // and the declarations in WriteSceneHeader both build their names here, which keeps the names
    // used and the names declared the same.
    const char *sym = element < kNbElements ? periodicTable[element].symbol : "";
    std::string s;
    s += sym[0] ? sym[0] : 'X';
    if (ca) {
        s += 'A';
    } else if (sym[0] && sym[1]) {
        s += sym[1];
    }
    return s;
}

void OpenObjectIfNeeded() {
    // The union is opened by the first primitive and not ahead of it, so a group that draws
    // nothing leaves no empty union behind. Render_Molec closes it.
    if (objectCreated) return;
    POV_create_obj(objectsCount, CURROBJ);
    objectCreated = 1;
}

void WriteSurfaceTexture(const RGBColor &c) {
    // The transparency is a percentage: 40 is written as "filter 0.40". The text ends without a
    // line end because the callers still have to close the primitive.
    Outf("texture{ pigment{ colour red %.2f green %.2f blue %.2f filter %.2f} finish{ "
         "SURF_FINISH }}",
         Fraction(c.red), Fraction(c.green), Fraction(c.blue), gSurfTransparency / 100.0);
}

// ---------------------------------------------------------------- the scene file
void WriteTextureDecl(const char *name, const RGBColor &c, bool filter) {
    Outf("#declare %s = texture { pigment { colour red %.3f green %.3f blue %.3f%s } finish{ "
         "ATM_FINISH }}\n",
         name, Fraction(c.red), Fraction(c.green), Fraction(c.blue), filter ? " filter 0.0" : "");
}

void WriteSceneHeader(const std::string &scenePath) {
    // From the 3.5 syntax on, a declared number ends with a semicolon; the older form gets a blank
    // in its place. Declarations that end in a brace do not need it.
    const char *t = MegaPOVsyntax ? ";" : " ";
    // The version is kept in hundredths: 412 is printed as 4.12.
    Outf("// POV-Ray ray tracer scene file, generated by Ormex %5.2f\n",
         static_cast<f32>(gCurrentVersion) / 100);
    Out("// 100 100 n 1\n");
    Out("// File:");
    Out(CommentText(scenePath.c_str(), scenePath.size()).c_str());
    Out("\n");
    Out("// Ormex: molecular structure viewing, analysis and modelling.\n");
    Out("// Installed with its own documentation; see the README of the installation.\n");
    Out("//\n");
    Out("// POV-Ray, the Persistence of Vision Raytracer: http://www.povray.org\n");
    Out("// Scene written by Ormex.\n");
    Out("//\n");
    Out(MegaPOVsyntax ? "#version 3.5;   // this scene uses POVRAY 3.5 syntax\n\n"
                      : "#version 3    // this scene uses POV-Ray 3.x syntax\n\n");
    // The colours as given, with no gamma correction (the ray tracer warns when the scene
    // leaves this unsaid).
    Out("global_settings { assumed_gamma 2.2 }\n\n");
    Out("#include \"colors.inc\"\n");
    Out("#include \"textures.inc\"\n\n");
    Out("// ------ COLORS ---------\n\n");
    Out("#declare ATM_FINISH = finish {specular 0.9 roughness 0.001 ambient rgb <0.3,0.3,0.3> "
        "}\n");
    Out("#declare RIBBON_FINISH = finish {specular 0.9 roughness 0.001 ambient rgb "
        "<0.3,0.3,0.3>}\n");
    Out("#declare SURF_FINISH = finish {specular 0.9 roughness 0.001 ambient rgb "
        "<0.3,0.3,0.3>}\n");
    // A current map number outside the table falls back to map 0, so the two EDM textures are
    // declared in every case.
    const MapRecord &m = EMap[curEmap < kMaxMaps ? curEmap : 0];
    for (int k = 0; k < 2; ++k)
        Outf("#declare EDM%d_tex = texture {pigment {colour red %.3f green %.3f blue %.3f } "
             "finish {specular 1 roughness 0.001}}\n",
             k + 1, Fraction(m.levelColor[k].red), Fraction(m.levelColor[k].green),
             Fraction(m.levelColor[k].blue));
    // The names from here to Clash_tex are those of the colorName table. A name changed in one
    // place must be changed in the other, or the include file would refer to an undeclared
    // texture.
    WriteTextureDecl("N_tex", gRGBColor[kColorNitrogen], false);
    WriteTextureDecl("C_tex", gRGBColor[kColorCarbon], false);
    WriteTextureDecl("O_tex", gRGBColor[kColorOxygen], false);
    WriteTextureDecl("P_tex", gRGBColor[kColorPhosphorus], false);
    WriteTextureDecl("H_tex", gRGBColor[kColorHydrogen], false);
    WriteTextureDecl("S_tex", gRGBColor[kColorSulphur], false);
    WriteTextureDecl("X_tex", gRGBColor[kColorOtherElement], false);
    WriteTextureDecl("SSBnd_tex", gRGBColor[kColorDisulfide], false);
    WriteTextureDecl("HBnd_tex", gRGBColor[kColorStrongHbond], true);
    WriteTextureDecl("WkHBnd_tex", gRGBColor[kColorWeakHbond], true);
    WriteTextureDecl("Clash_tex", gRGBColor[kColorClash], true);
    Out("\n// ------ Bonds radii ---------\n\n");
    Outf("#declare rRIBN = 0.06%s  // flat Ribbon radius\n", t);
    Outf("#declare rEDM  = 0.025%s // EDM cylinder radius\n", t);
    Outf("#declare rSURF = 0.025%s // SURFACE cylinder radius (when not filled surf.)\n", t);
    Out("#declare r_Atm = ");
    OutNumber(Q3DatomRadius, 3);
    Outf("%s   // atom radius\n", t);
    Out("#declare r_Bnd = ");
    OutNumber(Q3DbondRadius, 3);
    Outf("%s   // bond radius\n", t);
    Out("#declare r_HBnd = ");
    OutNumber(Q3DhbondRadius, 3);
    Outf("%s   // H-bond radius\n", t);
    Out("#declare CA_relativeSize = ");
    // A percentage turned into a factor: 120 becomes 1.2.
    OutNumber(Q3D_CArelativesize / 100.0, 3);
    Outf("%s   // enlargement factor for CA\n\n", t);
    Outf(" #declare rDOT_SURF = 0.05%s // radius for accessible surf. dots.\n\n", t);
    // Holds the same setting as r_Atm, but is the factor applied to the joining atoms below. The
    // radii ending in "_" do not use it.
    Out(" #declare VDW_factor = ");
    OutNumber(Q3DatomRadius, 3);
    Outf("%s   // changing this value will alter the radius of \"joining\" atoms\n\n", t);
    Out("// ---- Radius for  atoms ----\n");
    Out("// ---- Radius for \"spacefilled\" atoms end with '_' ----\n");
    // Row 0 (an element the reader did not identify) is declared too: its atoms' spheres
    // name it, and an undeclared identifier stops the ray tracer.
    for (int e = 0; e < kNbElements; ++e) {
        const std::string sym = RadiusSymbol(static_cast<u16>(e), false);
        const f64 radius = periodicTable[e].radius;
        // With proportions kept, a radius of 1.50 and a factor of 0.3 give a sphere of 0.45;
        // otherwise 1.0 is written for the element and its sphere has the size of the factor
        // itself, 0.3.
        Outf(" #declare r%s = %3.2f * VDW_factor %s\n", sym.c_str(),
             Q3DkeepAtomProportions ? radius : 1.0, t);
        // The radius used when spacefill is set: the table's value, with no factor. POV_atm
        // selects it by adding "_" to the name.
        Outf(" #declare r%s_ = %3.2f %s\n", sym.c_str(), radius, t);
    }
    // The radius of atoms flagged by isCA is written as a constant, not read from the table. The
    // relative size enlarges the joining form and leaves rCA_ alone.
    Outf(" #declare rCA = %3.2f * VDW_factor * CA_relativeSize %s\n",
         Q3DkeepAtomProportions ? 1.70 : 1.00, t);
    Outf(" #declare rCA_ = %3.2f %s \n", 1.70, t);
    Out("// ---- Radius for \"joining\" atoms ----\n");
    Out("// when atom radii below are all set to 1.0, you obtain a smooth \"sticks\" model\n");
    Out("\n");
    Out("// ---- some TEXT parameters ----\n");
    Outf(" #declare r_UserDist = .04 %s      // radius of distances measurement lines\n", t);
    Outf(" #declare Label_scale = .4 %s      // Text height in angstroms\n", t);
    Outf(" #declare Label_XDecal = 0 %s      // Horizontal offset from CA\n", t);
    Outf(" #declare Label_YDecal = 0 %s      // Vertical offset from CA\n\n", t);
    // Negative z leads toward the camera, which stands at a negative z, so the label is lifted in
    // front of the atom it belongs to.
    Outf(" #declare Label_ZDecal = (-0.5) %s // offset from CA toward camera\n\n", t);
    Outf(" #declare Dist_scale = .4   %s     // Text height in angstroms\n", t);
    Outf(" #declare Dist_XDecal = (-.6) %s   // Horizontal offset from middle of H-bond\n", t);
    Outf(" #declare Dist_YDecal =  0   %s    // Vertical offset from middle of H-bond\n\n", t);
    Outf(" #declare Dist_ZDecal = (-.25)%s   // Depth offset from middle of H-bond\n\n", t);
    const RGBColor &d = gDistanceColor;
    // Label_tex and Dist_tex both take the distance colour. Label_tex serves the user labels; a
    // residue label brings its own colour and shares just LABEL_FINISH.
    Outf("#declare Label_tex = texture { pigment { colour red %.3f green %.3f blue %.3f } "
         "finish{ metallic }}\n",
         Fraction(d.red), Fraction(d.green), Fraction(d.blue));
    Out("#declare LABEL_FINISH = finish {specular 1 roughness 0.001}\n");
    Outf("#declare Dist_tex = texture { pigment { colour red %.3f green %.3f blue %.3f } "
         "finish{ metallic }}\n",
         Fraction(d.red), Fraction(d.green), Fraction(d.blue));
}

// The residue label of a group (scene file, objects section).
void WriteResidueLabel(const GroupRecord *g) {
    // The label hangs on the second atom slot, or on the first when the group has fewer than two
    // atoms. If a coordinate there is undefined, no label is written.
    const f64 *p = SlotAt(g, g->atomCount >= 2 ? 1 : 0);
    if (IsUndefinedValue(p[0]) || IsUndefinedValue(p[1]) || IsUndefinedValue(p[2])) return;
    char text[32];
    if (g->kind <= 'Y') {
        ResidueLabelText(g, gLabelType, text);
    } else {
        char num[9];
        std::memcpy(num, g->resNum, 8);
        num[8] = 0;
        size_t n = std::strlen(num);
        while (n > 0 && num[n - 1] == ' ')
            num[--n] = 0;
        // At most four characters of the name and eight of the number, which fits the 32 bytes.
        std::snprintf(text, sizeof text, "%.4s%s", g->name, num);
    }
    // A group colour of 0 means that none was chosen, and the general label colour is used.
    const RGBColor c = g->labelColor ? Index2Color(g->labelColor) : gLabelColor;
    // One buffer for each component: the three conversions stand in one expression, and a shared
    // buffer could be overwritten before its text was joined.
    char num[3][64];
    const std::string texture = std::string(" pigment{ colour red ") +
                                DBL2Str(Fraction(c.red), num[0], 2) + " green " +
                                DBL2Str(Fraction(c.green), num[1], 2) + " blue " +
                                DBL2Str(Fraction(c.blue), num[2], 2) + "} finish{ LABEL_FINISH }";
    f64 q[3];
    // The include file's objects are already in view coordinates, so the label's anchor has to be
    // turned into them as well.
    TransformCoord(q, p[0], p[1], p[2], *gCurViewMatrix);
    WriteTextObject(text, texture, "Label", q);
}

// Refers to the unions that Render_Molec declared, by walking the layers and groups again with the
// same tests. It must run after that walk, since it reads the marks left in the group flags and in
// HadHbonds.
void WriteObjects(const std::string &includePath) {
    Out("//************ OBJECTS *********\n");
    Out("#include \"");
    Out(PovStringText(includePath).c_str());
    Out("\"\n\n");
    u32 object = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        if (!(L.flags & kLayerVisible)) continue;
        Outf("\n\n// ----- %s -----\n", CommentText(L.name, sizeof L.name).c_str());
        // The same mask as in Render_Molec. If the two differed, the numbers would point to other
        // groups' unions or to unions that do not exist.
        const u32 mask = (L.flags & kLayerSideWhenBackboneHidden) ? 3u : 1u;
        for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
            const GroupRecord *g = L.groups[i];
            // During an export kGroupSavedSelection marks a group that drew nothing. With groups
            // 0, 1 and 2 of which 1 is marked, the unions are A0 for group 0 and A1 for group 2.
            if (!g || !(g->flags & mask) || (g->flags & kGroupSavedSelection)) continue;
            Out("object{ A");
            Outf("%u", object);
            Out("_shape } // ");
            Out(GroupComment(g).c_str());
            Out("\n");
            if (gLabelDisplayKind == 1 && (g->flags & kGroupLabelShown)) WriteResidueLabel(g);
            ++object;
        }
        // The hydrogen bonds' union was declared after the layer's groups, so it takes the next
        // number here.
        if (HadHbonds[l]) {
            Outf("object{ A%u_shape }   // Hbnds", object);
            ++object;
        }
    }
}

void WriteCameraAndLights(const PovPictureSize &picture) {
    const char *t = MegaPOVsyntax ? ";" : " ";
    Out("\n//************ CAMERA *********\n\n");
    // The camera stands on the negative z axis and looks at the origin. The distance is divided by
    // the view scale: 1000 at a scale of 20 places it at -50.0.
    Outf("camera { location < 0, 0, -%.1f >  // get closer to <0,0,0> to zoom in on the model\n",
         static_cast<f32>(CameraPosZ) / gViewScale);
    // Each eye turns by half the stereo angle. Both rotate lines are written, and "//" disables
    // those not wanted: kind 0 leaves the left eye active, kind 2 the right, any other value
    // neither.
    const f64 half = RotAngle * 0.5;
    if (Q3DviewKind != 0) Out("//");
    Out(" rotate < 0, ");
    OutNumber(half, 3);
    Out(", 0>    //  uncomment to get  left Eye stereo view\n");
    if (Q3DviewKind != 2) Out("//");
    Out(" rotate < 0, -");
    OutNumber(half, 3);
    Out(", 0>   //  uncomment to get right Eye stereo view\n");
    Out(" direction < 0, 0, ");
    // With an up vector of length 1, a direction of 0.5/tan(angle/2) makes the view angle the
    // vertical opening of the picture. An angle of 90 degrees gives 0.5; a smaller angle gives a
    // longer vector.
    OutNumber(0.5 / std::tan(gViewAngle * 0.017453292519943295 * 0.5), 3);
    Out(">\n up <0, 1, 0>\n right <");
    // Written as a quotient such as 800/600, which the ray tracer works out to 1.333. It must
    // match the shape of the rendered picture, or the model looks stretched.
    Outf("%d/%d", picture.width, picture.height);
    Out(", 0, 0>  // **NOTE:** do not forget to adjust this value according to final "
        "Width/Height rendering\n look_at <0, 0, 0>\n");
    Out("}\n");
    Out("//************ LIGHTS *********\n\n");
    Outf("#declare Intensity = 2 %s \n", t);
    Outf("background { color rgb < %.3f, %.3f, %.3f >} \n", Fraction(Q3DbgColor.red),
         Fraction(Q3DbgColor.green), Fraction(Q3DbgColor.blue));
    for (const LightSource &light : Q3myPointLight) {
        if (!light.on) continue;
        Outf("object { light_source {< %.3f, %.3f, %.3f ", light.x, light.y, -light.z);
        // The light's strength is multiplied by the declared Intensity, so that one line dims or
        // brightens the whole scene: 2 times 0.5 gives 1.
        Out("> color rgb Intensity*");
        OutNumber(light.intensity, 3);
        Out(" }}\n");
    }
    Out("//END\n");
}

void WriteIncludeHeader(const std::string &includePath) {
    Out("// POV-Ray ray tracer scene file, generated by Ormex\n");
    Out("// POV-Ray, the Persistence of Vision Raytracer: http://www.povray.org\n");
    Out("// File:");
    Out(CommentText(includePath.c_str(), includePath.size()).c_str());
    Out("\n");
    Out("// Ormex: molecular structure viewing, analysis and modelling.\n");
    Out("// Installed with its own documentation; see the README of the installation.\n");
    Out("// Scene written by Ormex.\n");
    Out("//\n");
    Out("//\n");
}

// A text as the writer of a staged file.
TempFileWriter TextWriter(const std::string &text) {
    // The writer keeps a reference to the text, not a copy, so the string must outlive it. In
    // CreatePOV_Molec both texts are locals that last beyond the replacement.
    return
        [&text](int fd, const std::string &) { return WriteAllToFd(fd, text.data(), text.size()); };
}

// The long job of the export being written (nullptr between exports).
LongJob *gPovJob = nullptr;

} // namespace

// Replaces a three-character extension, whatever it is, and otherwise appends: "mol.pov" gives
// "mol.inc" and "mol.scene" gives "mol.scene.inc". A name ending in ".inc" comes back unchanged,
// which the caller has to refuse.
std::string PovIncludePath(const std::string &scenePath) {
    // The extension is the file name's own: a '.' four characters from the end of a folder's
    // name ("/home/ann/my.d/x") is not one, and cutting there would put the include file
    // beside the folder, outside it.
    std::string include = scenePath;
    const std::size_t n = include.size();
    if (n > 4 && include[n - 4] == '.' && include.find('/', n - 3) == std::string::npos)
        include.resize(n - 4);
    return include + ".inc";
}

std::string PovStringText(const std::string &text) {
    std::string s;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // A quote would end the string early and a backslash would start an escape, so both get a
        // backslash in front: a\b becomes a\\b.
        if (c == '\\' || c == '"') {
            s += '\\';
            s += ch;
        } else if (c < 0x20 || c == 0x7F) {
            s += ' ';
        } else {
            s += ch;
        }
    }
    return s;
}

// ---------------------------------------------------------------- writers of the walk
void POV_create_obj(u32 n, GroupRecord *group) {
    // Leaves the union open; the walk writes its primitives into it and then the closing brace.
    // The number has to be the current objectsCount for the references in the scene file to fit.
    Out("\n// ");
    Out(GroupComment(group).c_str());
    Outf("\n#declare A%u_shape=union{\n", n);
}

void POV_atm(f64 x, f64 y, f64 z) {
    // Takes view coordinates, unlike POV_point, which transforms its own. Spheres are left out
    // when neither joining atoms nor spacefilling is asked for.
    if (!outfile || !(Q3DshowAtomsJoiningbonds || spacefill)) return;
    OpenObjectIfNeeded();
    const std::string sym = RadiusSymbol(AtomSymbol, isCA != 0);
    Outf("sphere  {<%.2f,%.2f,%.2f>,r%s%s", x, y, -z, sym.c_str(), spacefill ? "_" : "");
    // With CPK colours each sphere names its own texture. Otherwise none is written, and the
    // sphere takes the one that Render_Molec puts at the end of the union.
    if (CPKcolors)
        Outf(" texture{%s}}\n", TextureName(theColorForFastLine));
    else
        Out(" }\n");
}

void POV_bnd(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2) {
    // Spacefilled atoms replace the bonds. Whoever needs a cylinder regardless, as the dashes of
    // the user labels do, must clear spacefill first.
    if (!outfile || spacefill) return;
    char a[96], b[96];
    // The ends are compared as printed text: 1.001 and 1.004 differ as numbers but both read
    // "1.00".
    std::snprintf(a, sizeof a, "%.2f,%.2f,%.2f", x1, y1, -z1);
    std::snprintf(b, sizeof b, "%.2f,%.2f,%.2f", x2, y2, -z2);
    // A cylinder whose ends coincide as written has no axis: the ray tracer warns and drops
    // it, so it is not written.
    if (std::strcmp(a, b) == 0) return;
    OpenObjectIfNeeded();
    Outf("cylinder{<%s>,<%s>,%s open ", a, b, radiusName);
    // Hydrogen bonds name their texture even without CPK colours, because their union is closed
    // without one.
    if (CPKcolors || isHbond)
        Outf("texture{%s}}\n", TextureName(theColorForFastLine));
    else
        Out("}\n");
}

void POV_point(f64 x, f64 y, f64 z) {
    // Takes model coordinates and turns them into the view itself. It opens no union, so the
    // sphere belongs to whatever is open at the time, or stands alone in the file.
    if (!outfile) return;
    f64 p[3];
    TransformCoord(p, x, y, z, *gCurViewMatrix);
    Outf("sphere  {<%.2f,%.2f,%.2f>,rDOT_SURF ", p[0], p[1], -p[2]);
    Outf(" texture{%s}}\n", TextureName(theColorForFastLine));
}

void POVWriteDist(const f64 midpoint[3], f64 distance) {
    if (!outfile) return;
    f64 p[3];
    TransformCoord(p, midpoint[0], midpoint[1], midpoint[2], *gCurViewMatrix);
    char text[64];
    DBL2Str(distance, text, static_cast<u16>(gNbDecimals));
    WriteTextObject(text, "Dist_tex", "Dist", p);
}

void DoDrawPOVLine(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2) {
    if (!outfile) return;
    f64 a[3], b[3];
    TransformCoord(a, x1, y1, z1, *gCurViewMatrix);
    TransformCoord(b, x2, y2, z2, *gCurViewMatrix);
    // Cuts toward zero to hundredths, so 1.239 becomes 1.23. The length test below works on these
    // cut values.
    for (int k = 0; k < 3; ++k) {
        a[k] = std::trunc(100 * a[k]) * 0.01;
        b[k] = std::trunc(100 * b[k]) * 0.01;
    }
    // A segment is dropped when its ends lie within 0.1 of each other along all three axes, so
    // runs of very short segments leave gaps.
    if (std::fabs(a[0] - b[0]) <= 0.1 && std::fabs(a[1] - b[1]) <= 0.1 &&
        std::fabs(a[2] - b[2]) <= 0.1)
        return;
    Outf("cylinder{<%.2f,%.2f,%.2f>,<%.2f,%.2f,%.2f>, %s ", a[0], a[1], -a[2], b[0], b[1], -b[2],
         radiusName);
    // For map contours gTextureFinish is a ready texture. For the other lines it is a finish, and
    // the colour comes from theColorForFastLine.
    if (std::strcmp(radiusName, "rEDM") == 0) {
        Outf("texture{%s}}\n", gTextureFinish);
    } else {
        const RGBColor c = Index2Color(theColorForFastLine);
        Outf("texture{pigment{ colour red %.2f green %.2f blue %.2f} finish{ %s }}}\n",
             Fraction(c.red), Fraction(c.green), Fraction(c.blue), gTextureFinish);
    }
}

// Decides how a triangle may be written, judging its corners as they will read after rounding. The
// caller may pass points and normals before z is negated: mirroring both flips all three signs
// together and leaves the answer as it is.
PovTriangleKind PovTriangleForm(const f64 *const *p, const f64 *const *n, int decimals) {
    // decimals must equal the number of digits the caller prints. With 4, a corner at 0.00004
    // counts as 0, just as it will stand in the file.
    const f64 scale = std::pow(10.0, decimals);
    f64 q[3][3];
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
            q[v][k] = std::round(p[v][k] * scale) / scale;
    const f64 a[3] = {q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
    const f64 b[3] = {q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
    const f64 c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
    // The cross product of two edges is as long as twice the area. Edges of 0.0005 at a right
    // angle give 2.5e-7, squared 6.25e-14, and count as no triangle; edges of 0.01 pass.
    if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] <= 1e-12) return kPovNoTriangle;
    bool front = false, back = false;
    for (int v = 0; v < 3; ++v) {
        // The sign tells on which side of the triangle's plane the normal points. Normals on both
        // sides rule out the smooth form; one lying in the plane counts for neither side.
        const f64 d = c[0] * n[v][0] + c[1] * n[v][1] + c[2] * n[v][2];
        front |= d > 0;
        back |= d < 0;
    }
    return front && back ? kPovFlatTriangle : kPovSmoothTriangle;
}

void POV_write(const std::string &text) {
    if (outfile) *outfile += text;
}

bool StepPovExport() {
    // True asks the walk to stop. Without a running export the pointer is null and the answer is
    // false.
    return gPovJob && gPovJob->Cancelled(nbGroups2Render, nbGroupsRendered);
}

// ---------------------------------------------------------------- the exporter's walk
namespace pov_out {

void Render_Molec(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!(L.flags & kLayerVisible)) return;
    gWalkLayer = layer;
    // The previous layer may have left the radius of its ribbon, map or user labels here, so it is
    // set again before the bonds.
    std::snprintf(radiusName, sizeof radiusName, "r_Bnd");
    isHbond = 0;
    gShowSidechainsWhenBackboneHidden = (L.flags & kLayerSideWhenBackboneHidden) ? 1 : 0;
    gDrawBackboneCO = (L.flags & kLayerShowBackboneO) ? 1 : 0;
    gBackboneTrace = (L.flags & kLayerCATrace) ? 1 : 0;
    // Bit 0 marks a group as drawn; the second bit counts too when side chains are shown without
    // their backbone.
    const u32 mask = (L.flags & kLayerSideWhenBackboneHidden) ? 3u : 1u;
    GroupsHdl = L.groups;
    AtomNamesHdl = L.atoms;

    for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
        GroupRecord *g = L.groups[i];
        // The drawers find the neighbours through these globals; they are null at the two ends of
        // the layer.
        NextAGPtr = (i + 1 < L.nbGroups) ? L.groups[i + 1] : nullptr;
        PreviousAGPtr = (i > 0) ? L.groups[i - 1] : nullptr;
        if (g && (g->flags & mask)) {
            // Draws this one group spacefilled. The flag is cleared after the group, or the groups
            // that follow would lose their bonds.
            if (g->flags & kGroupVdwDots) spacefill = 1;
            objectCreated = 0;
            CURROBJ = g;
            CPKcolors = (g->sideColor == blackColorIndex) ? 1 : 0;
            CallGroupDrawer(layer, g, static_cast<u16>(i));
            // Hydrogens are drawn before the union is closed, so they share the group's number and
            // texture.
            if (L.nbHydrogens && (L.flags & kLayerShowHydrogens) && gDrawHydrogens &&
                gDrawSidechains)
                Draw_H(layer, static_cast<u16>(i));
            if (objectCreated) {
                // Written last in the union, this texture applies to the primitives that named
                // none of their own.
                if (!CPKcolors) {
                    const RGBColor c = Index2Color(g->sideColor);
                    Outf("texture{ pigment{ colour red %.2f green %.2f blue %.2f} finish{ "
                         "ATM_FINISH }}\n",
                         Fraction(c.red), Fraction(c.green), Fraction(c.blue));
                }
                Out("}\n");
                ++objectsCount;
                // Cleared or set for each group drawn, so that an older value of the bit cannot
                // mislead WriteObjects.
                g->flags &= ~static_cast<u32>(kGroupSavedSelection);
            } else {
                g->flags |= kGroupSavedSelection;
            }
            spacefill = 0;
        }
        ++nbGroupsRendered;
        // A stopped walk leaves its text unfinished, which does no harm because CreatePOV_Molec
        // then discards both texts.
        if (StepPovExport()) return;
    }

    // Pretends that a union is open: the dots stand alone, and a union opened for them would not
    // be closed. The flag returns to 0 afterwards so that the hydrogen bonds can open theirs.
    objectCreated = 1;
    Out("\n// ------- Accessible Dot Surf. --------\n");
    if (L.flags & kLayerAccessibleDots) DrawQ3DAccessible(layer);
    objectCreated = 0;

    if (L.nbHbonds && (L.flags & kLayerShowHbonds)) {
        std::snprintf(radiusName, sizeof radiusName, "r_HBnd");
        Out("\n//---- H-Bonds ----\n");
        DrawHbond(layer);
        // All the layer's hydrogen bonds share one union. If none was drawn, nothing was opened,
        // and neither the count nor HadHbonds changes.
        if (objectCreated) {
            Out("}\n");
            ++objectsCount;
            HadHbonds[layer] = 1;
        }
    }
    objectCreated = 0;

    if (L.surfVertices && (L.flags & kLayerDots)) DrawSurface(layer);
    objectCreated = 0;

    if (L.flags & kLayerRibbon) {
        Out("\n//---- Ribbon ----\n");
        std::snprintf(radiusName, sizeof radiusName, "rRIBN");
        std::snprintf(gTextureFinish, sizeof gTextureFinish, "RIBBON_FINISH");
        // Without ribbon preferences the ribbon is drawn as splines.
        if (Ribbons_Prefs && Ribbons_Prefs->solidRibbon)
            DrawRibbon(layer);
        else
            DrawSplines(layer);
    }

    MapRecord &m = EMap[curEmap < kMaxMaps ? curEmap : 0];
    if (m.grid) {
        Out("\n//---- Electron Density Map ----\n");
        // The contours go to this scene whether or not the 3D view has drawn a map yet.
        InstallContourLines();
        std::snprintf(radiusName, sizeof radiusName, "rEDM");
        for (int k = 0; k < 2; ++k) {
            if (!m.showLevel[k]) continue;
            std::snprintf(gTextureFinish, sizeof gTextureFinish, "EDM%d_tex", k + 1);
            EMapDotted = m.dottedLevel[k];
            // The level is given in units of sigma: a level of 1.5 on a map with a sigma of 0.4 is
            // contoured at 0.6.
            DrawEmap(m.sigma * m.level[k]);
        }
    }

    if (gDrawLabels && L.nbUserLabels && L.userLabels) {
        Out("\n//---- User Labels ----\n");
        objectCreated = 1;
        std::snprintf(radiusName, sizeof radiusName, "r_UserDist");
        // POV_bnd draws the dashes. It writes nothing while spacefill is set and adds a texture
        // under CPK colours or isHbond, so all three are cleared to let Label_tex colour the
        // dashes, and put back afterwards.
        const u8 savedCPK = CPKcolors, savedHbond = isHbond, savedFill = spacefill;
        CPKcolors = 0;
        isHbond = 0;
        spacefill = 0;
        for (u16 n = 0; n < L.nbUserLabels; ++n) {
            const UserLabelRecord &u = L.userLabels[n];
            if (slab) {
                const f64 z1 = ViewDepth(u.p1), z2 = ViewDepth(u.p2);
                // Both ends must lie within the slab; a label with one end outside is left out
                // whole.
                if (z1 < slabMin || z1 > slabMax || z2 < slabMin || z2 > slabMax) continue;
            }
            // A label with two different points gets a dashed line between them; one with equal
            // points is just a text.
            if (!(u.p1[0] == u.p2[0] && u.p1[1] == u.p2[1] && u.p1[2] == u.p2[2])) {
                f64 s[3];
                // Thirteen equal parts make seven dashes and six gaps. For points 13 apart the
                // dashes run 0 to 1, 2 to 3 and so on up to 12 to 13, so both ends of the line
                // carry a dash.
                for (int k = 0; k < 3; ++k)
                    s[k] = (u.p1[k] - u.p2[k]) / 13;
                Out("union {\n");
                for (int k = 0; k < 7; ++k) {
                    f64 a[3], b[3], p[3], q[3];
                    for (int j = 0; j < 3; ++j) {
                        p[j] = u.p2[j] + 2 * k * s[j];
                        q[j] = u.p2[j] + (2 * k + 1) * s[j];
                    }
                    // POV_bnd expects view coordinates, so the dash's ends are transformed first.
                    TransformCoord(a, p[0], p[1], p[2], *gCurViewMatrix);
                    TransformCoord(b, q[0], q[1], q[2], *gCurViewMatrix);
                    POV_bnd(a[0], a[1], a[2], b[0], b[1], b[2]);
                }
                Out(" texture{Label_tex}}\n\n");
            }
            f64 mid[3], v[3];
            for (int k = 0; k < 3; ++k)
                mid[k] = (u.p1[k] + u.p2[k]) * 0.5;
            TransformCoord(v, mid[0], mid[1], mid[2], *gCurViewMatrix);
            char text[sizeof u.text + 1];
            // The stored text may fill its field without a terminator, hence the extra byte.
            std::memcpy(text, u.text, sizeof u.text);
            text[sizeof u.text] = 0;
            WriteTextObject(text, "Label_tex", "Label", v);
            Out("\n\n\n");
        }
        CPKcolors = savedCPK;
        isHbond = savedHbond;
        spacefill = savedFill;
        objectCreated = 0;
    }
}

void DrawSurface(i16 layer) {
    const LayerRecord &L = PDB[layer];
    Out("\n//-------- surface -------\n");
    if (!L.surfVertices || !L.surfTriangles) return;
    const Matrix53 &view = *gCurViewMatrix;
    // Gives null for a group number outside the layer; the triangle is then skipped.
    auto groupOf = [&](u32 v) -> GroupRecord * {
        const u16 g = L.surfVertices[v].group;
        return (L.groups && g < L.nbGroups) ? L.groups[g] : nullptr;
    };
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &tri = L.surfTriangles[t];
        if (tri.v[0] >= L.nbSurfaceVertices || tri.v[1] >= L.nbSurfaceVertices ||
            tri.v[2] >= L.nbSurfaceVertices)
            continue;
        GroupRecord *g[3] = {groupOf(tri.v[0]), groupOf(tri.v[1]), groupOf(tri.v[2])};
        // All three corners must belong to groups that show their surface, so the edge of a
        // partial surface is cut at whole triangles.
        if (!g[0] || !g[1] || !g[2] || !(g[0]->flags & kGroupSurface) ||
            !(g[1]->flags & kGroupSurface) || !(g[2]->flags & kGroupSurface))
            continue;
        // Where the surface has a table of pieces, a triangle whose piece has bit 0 cleared is
        // hidden. Without a table this test passes.
        if (L.surfPieces && (tri.piece > L.nbSurfacePieces || !(L.surfPieces[tri.piece].flags & 1)))
            continue;
        if (slab) {
            // The depth is taken from the second atom slot of the first corner's group, so a
            // triangle is kept or dropped whole and not cut at the slab.
            const f64 z = ViewDepth(SlotAt(g[0], 1));
            if (z < slabMin || z > slabMax) continue;
        }
        const SurfaceVertex *v[3] = {&L.surfVertices[tri.v[0]], &L.surfVertices[tri.v[1]],
                                     &L.surfVertices[tri.v[2]]};
        if (MegaPOVsyntax) {
            bool small = false;
            for (int i = 0; i < 3 && !small; ++i) {
                const SurfaceVertex *a = v[i], *b = v[(i + 1) % 3];
                const f64 dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
                // Compares the squared length: below 0.001 means a side shorter than about 0.032.
                small = dx * dx + dy * dy + dz * dz < 0.001;
            }
            if (small) continue;
        }
        // blackColorIndex as the surface colour means that the vertices bring their own colours.
        // Otherwise the first corner's group colours the whole triangle.
        const bool fromVertices = g[0]->surfaceColor == blackColorIndex;
        const RGBColor groupColour = Index2Color(g[0]->surfaceColor);
        auto colourOf = [&](int corner) {
            return fromVertices ? Index2Color(v[corner]->color) : groupColour;
        };
        f64 p[3][3];
        for (int i = 0; i < 3; ++i)
            transformFPoint(p[i], v[i]->x, v[i]->y, v[i]->z, view);
        if (gSurfaceRenderKind == 1) {
            // Edges from the second to the third corner, the first to the second and the
            // third to the first. An edge is written when its ends are more than 0.1 A
            // apart along some axis, whichever way it is walked.
            const int edges[3][2] = {{1, 2}, {0, 1}, {2, 0}};
            for (const auto &e : edges) {
                const f64 *a = p[e[0]], *b = p[e[1]];
                if (!(std::fabs(a[0] - b[0]) > 0.1 || std::fabs(a[1] - b[1]) > 0.1 ||
                      std::fabs(a[2] - b[2]) > 0.1))
                    continue;
                Outf("cylinder{<%.2f,%.2f,%.2f>,<%.2f,%.2f,%.2f>,rSURF open ", a[0], a[1], -a[2],
                     b[0], b[1], -b[2]);
                WriteSurfaceTexture(colourOf(e[0]));
                Out("}\n");
            }
        } else if (gSurfaceRenderKind == 2) {
            char text[3][96];
            for (int i = 0; i < 3; ++i)
                std::snprintf(text[i], sizeof text[i], "%.4f,%.4f,%.4f", p[i][0], p[i][1],
                              -p[i][2]);
            // Compares the corners as printed: 1.00001 and 1.00004 both read "1.0000", and two
            // equal corners leave no surface to draw.
            if (std::strcmp(text[0], text[1]) == 0 || std::strcmp(text[1], text[2]) == 0 ||
                std::strcmp(text[0], text[2]) == 0)
                continue;
            f64 n[3][3];
            for (int i = 0; i < 3; ++i)
                transformFNormal(n[i], v[i]->nx, v[i]->ny, v[i]->nz, view);
            const f64 *corners[3] = {p[0], p[1], p[2]}, *normals[3] = {n[0], n[1], n[2]};
            // The 4 is the number of decimals in the corner texts above; change the two together.
            const PovTriangleKind form = PovTriangleForm(corners, normals, 4);
            if (form == kPovNoTriangle) continue;
            const char *kind = form == kPovSmoothTriangle ? "smooth_triangle {" : "triangle {";
            if (MegaPOVsyntax) {
                // The three textures are declared again ahead of each triangle, so c_1 to c_3 hold
                // the corner colours of the mesh that follows.
                const char *decl[3] = {"#declare  c_1 = texture { pigment { colour red %.2f green "
                                       "%.2f blue %.2f filter %.2f} finish{ SURF_FINISH }}\n",
                                       "#declare  c_2 = texture { pigment { colour red %.2f green "
                                       "%.2f blue %.2f filter %.2f} finish{ SURF_FINISH }}  \n",
                                       "#declare  c_3 = texture { pigment { colour red %.2f green "
                                       "%.2f blue %.2f filter %.2f} finish{ SURF_FINISH }} \n"};
                for (int i = 0; i < 3; ++i) {
                    const RGBColor c = colourOf(i);
                    Outf(decl[i], Fraction(c.red), Fraction(c.green), Fraction(c.blue),
                         gSurfTransparency / 100.0);
                }
                Out("mesh {");
            }
            Out(kind);
            for (int i = 0; i < 3; ++i) {
                Outf("<%s>", text[i]);
                // The normal's z is negated like that of its corner; otherwise the shading would
                // not fit the mirrored surface.
                if (form == kPovSmoothTriangle)
                    Outf(",<%.3f,%.3f,%.3f>", n[i][0], n[i][1], -n[i][2]);
                if (i < 2) Out(",");
            }
            if (MegaPOVsyntax) {
                Out("  texture_list {c_1 c_2 c_3} } } \n");
            } else {
                // In this syntax the triangle carries a single texture, the colour of its first
                // corner.
                WriteSurfaceTexture(colourOf(0));
                Out("}\n");
            }
        } else {
            // Dots: the second, first and third corner.
            for (int i : {1, 0, 2}) {
                Outf("sphere{<%.2f,%.2f,%.2f>,rSURF ", p[i][0], p[i][1], -p[i][2]);
                WriteSurfaceTexture(colourOf(i));
                Out("}\n");
            }
        }
    }
}

} // namespace pov_out

// ---------------------------------------------------------------- the export
PovPictureSize PovCameraSize(i32 pictureWidth, i32 pictureHeight) {
    // Both sides must be positive for a size to count: 800 x 0 is passed over and the next source
    // is tried. Only the proportion enters the camera, so 4 and 3 serve as the last resort.
    if (pictureWidth > 0 && pictureHeight > 0) return {pictureWidth, pictureHeight};
    if (RenderW > 0 && RenderH > 0) return {RenderW, RenderH};
    if (gPovSgiWidth > 0 && gPovSgiHeight > 0) return {gPovSgiWidth, gPovSgiHeight};
    return {4, 3};
}

// Writes the scene and its include file; 0 on success, 1 when refused, stopped or failed. path is
// also an output: once the name is accepted it holds the include file's path, even if the export
// fails later, so its buffer must have room for kPathMax bytes.
u32 CreatePOV_Molec(char *path, i32 pictureWidth, i32 pictureHeight, bool madeSceneName) {
    if (!path || !path[0]) return 1;
    isCA = 0;
    // Copied first, because path is overwritten below.
    const std::string scenePath = path;
    const std::string includePath = PovIncludePath(scenePath);
    if (includePath == scenePath) {
        // A refused save, as any other: a headless run ends with a failure status.
        ReportFailedWrite("A scene file cannot end in .inc: that name is its include file's");
        return 1;
    }
    std::snprintf(path, kPathMax, "%s", includePath.c_str());

    std::string include, scene;
    CountNbGroups2Render();
    for (auto &h : HadHbonds)
        h = 0;
    SetCursorShape(kWatchCursor);
    // Holds for the rest of the function, so the drawing walk calls the ray-tracer writers.
    RenderTypeScope backEnd(kRenderPOV);
    LongJob job(17);
    gPovJob = &job;

    // The include file is made first: the walk sets the flags and HadHbonds from which
    // WriteObjects later works out the scene's references.
    outfile = &include;
    WriteIncludeHeader(includePath);
    objectsCount = 0;
    // Must be stored before blackColorIndex is replaced below, so that TextureName still finds the
    // former index.
    ColIndex[0] = blackColorIndex;
    const int entries[11] = {kColorOxygen,       kColorNitrogen,   kColorCarbon,
                             kColorSulphur,      kColorPhosphorus, kColorHydrogen,
                             kColorOtherElement, kColorDisulfide,  kColorStrongHbond,
                             kColorWeakHbond,    kColorClash};
    for (int e = 0; e < 11; ++e)
        ColIndex[e + 1] = gIndexColor[entries[e]];
    blackColorIndex = Color2Index(Q3DbgColor);
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers && !job.Stopped(); ++l)
        pov_out::Render_Molec(l);
    // The job is a local variable, so the pointer is cleared as soon as the walk no longer needs
    // it.
    gPovJob = nullptr;
    Out("//END\n");

    outfile = &scene;
    WriteSceneHeader(scenePath);
    WriteObjects(includePath);
    WriteCameraAndLights(PovCameraSize(pictureWidth, pictureHeight));
    // Both texts are locals; clearing the pointer turns later calls of the writers into no-ops
    // instead of writes to a dead string.
    outfile = nullptr;

    job.End();
    SetCursorShape(kArrowCursor);
    if (job.Stopped()) {
        // Nothing is written; after a quit signal nothing is said either.
        if (!job.QuitAsked())
            ShowMessage("The POV-Ray export was stopped: no file was written.", 0);
        return 1;
    }

    // The two files are one export: neither is left without the other (a scene that cannot
    // be written, /dev/null or a folder, leaves no include file beside it). The include file's
    // name is the program's own, made beside the scene the user named: it is replaced only
    // when it is a regular file of the running user, never through a link (ReplaceMadeFile).
    std::size_t failed = 0;
    std::string refusal;
    bool includeReplaced = false;
    // The order of the pair matters: the include file is entry 0, which is how the test on failed
    // below recognises it.
    if (!ReplaceFilesTogether({{includePath, TextWriter(include), true},
                               {scenePath, TextWriter(scene), madeSceneName}},
                              &failed, &refusal, &includeReplaced)) {
        // The note names the file that could not be written: the include file when its own
        // name is at fault (a folder, a link, a file it may not replace), else the scene (a
        // missing folder is the scene's).
        const int error = errno;
        const std::string why = refusal.empty() ? SystemReason(error) : refusal;
        const bool includeAtFault =
            failed == 0 && (!refusal.empty() || (error != ENOENT && error != ENOTDIR));
        // Three outcomes are told apart: the include file at fault, the scene at fault after the
        // include file was already replaced, and the scene at fault with both files untouched.
        const std::string note =
            includeAtFault ? FileNote("Cannot create file", includePath,
                                      why + "; the include file and its scene " +
                                          PathForNote(scenePath) + " were left as they were")
            : includeReplaced
                ? FileNote("Cannot create file", scenePath,
                           why + "; the scene was left as it was, but its include file " +
                               PathForNote(includePath) + " already holds the new objects")
                : FileNote("Cannot create file", scenePath,
                           why + "; the scene and its include file " + PathForNote(includePath) +
                               " were left as they were");
        ReportFailedWrite(note.c_str());
        return 1;
    }
    return 0;
}

} // namespace ormex
