// Compounds fetched from the public small-molecule archive into compound-library layers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/opening.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "model/mol_reader.h"
#include "model/records.h"
#include "model/selection.h"
#include "net/compound_fetch.h"
#include "net/http_transfer.h"
#include "settings/settings.h"

namespace ormex {

namespace {
// The public archive, or the address the environment variable ORMEX_gPubChemBase gives (a
// mirror, or a local server in tests), as for the other services' settings.
std::string PubChemDefault() {
    const char *env = std::getenv("ORMEX_gPubChemBase");
    // An empty variable counts as unset: the null test must come first, since getenv returns null
    // for a missing name.
    return env && *env ? env : "https://pubchem.ncbi.nlm.nih.gov";
}
void ResetCompoundFetch() {
    // The environment is read again here, so a reset drops whatever address was assigned to
    // gPubChemBase during the run.
    gPubChemBase = PubChemDefault();
}
GlobalResetRegistrar gResetCompoundFetch(&ResetCompoundFetch, 60);
} // namespace

std::string gPubChemBase = PubChemDefault();

std::string PubChemCompoundUrl(const char *compoundId) {
    // A null id becomes an empty value; id 2244 gives "?cid=2244&disopt=DisplaySDF" after the base
    // and fixed path.
    return gPubChemBase +
           "/summary/summary.cgi?cid=" + EncodeQueryValue(compoundId ? compoundId : "") +
           "&disopt=DisplaySDF";
}

i32 ImportCompoundFromPubChem(const char *compoundId) {
    char path[kPathMax];
    SetFilePathInLocal(path, gDownloadParID, "pubmed.sdf");
    // The empty-path test comes first, so nothing is requested when there is nowhere to store the
    // reply.
    if (!path[0] || DownloadToFile(PubChemCompoundUrl(compoundId), path, kTransferStructure) != 0)
        return 1;
    // DoOpenMol takes no argument, so the path has to be in this global before the call.
    std::snprintf(gPathAndFilename, kPathMax, "%s", path);
    if (DoOpenMol() == 0) SelectAll(nbLayer, nbLayer);
    return 0;
}

namespace {

// The MOL block of one hetero group: name lines, counts, atoms, bonds of a known order.
std::string MolBlock(const LayerRecord &L, u16 g) {
    const GroupRecord &G = *L.groups[g];
    // Counted ahead of the atoms because the counts line announces it. The test must stay the same
    // as in the bond loop below: 12 bonds with 2 of order 0 announce 10 and write 10.
    u32 bonds = 0;
    for (u16 b = 0; b < G.bondCount; ++b)
        bonds += G.bonds[b].order != 0;
    std::string out;
    AppendFormat(out, "%s\n  %s\n \n", G.name, G.name);
    AppendFormat(out, "%3d%3d  0  0  0  0  0  0  0  0  2 V2000\n", G.atomCount,
                 static_cast<int>(bonds));
    for (u16 s = 0; s < G.atomCount; ++s) {
        const f64 *p = G.coords()[s];
        const u16 e = L.atoms[g][s].element;
        const char *sym = e < kNbElements ? periodicTable[e].symbol : "";
        // The symbol always fills two columns, "C " or "Cl", and an element outside the table
        // gives two blanks. Testing sym[0] first keeps sym[1] from being read past the end of an
        // empty symbol.
        AppendFormat(out, "%10.4f%10.4f%10.4f %c%c  0  0  0  0  0  0  0  0  0  0  0  0\n", p[0],
                     p[1], p[2], sym[0] ? sym[0] : ' ', sym[0] && sym[1] ? sym[1] : ' ');
    }
    // Bond ends are atom slots from 0, while the MOL block numbers atoms from 1 in the order
    // written above: slots 0 and 4 with order 2 give "  1  5  2".
    for (u16 b = 0; b < G.bondCount; ++b)
        if (G.bonds[b].order != 0)
            AppendFormat(out, "%3d%3d%3d  0  0  0  0\n", G.bonds[b].atom + 1,
                         G.bonds[b].partnerAtom + 1, G.bonds[b].order);
    out += "M  END\n\n";
    return out;
}

} // namespace

i32 Make3DfromSDF(i16 layer, u16 group) {
    // The layer is checked before PDB is indexed, and the group number before its pointer is read.
    if (!LayerHasGroups(layer) || group >= PDB[layer].nbGroups || !PDB[layer].groups[group])
        return 1;
    const std::string block = MolBlock(PDB[layer], group);
    char replyPath[kPathMax];
    SetFilePathInLocal(replyPath, gTempParID, "PRODRG.html");
    if (!replyPath[0]) return 1;
    HttpRequest submit;
    submit.url = std::string(kProdrgBase) + "/cgi-bin/prodrg_beta";
    submit.userAgent = true;
    submit.post = true;
    submit.postFields = "coords=" + EncodeQueryValue(block) +
                        "&clax_chir=&clax_cha=VAC&clax_em=EM&clax_ff=FF=gro96pd";
    if (HttpToFile(submit, replyPath).result != kHttpDone) return 1;
    // The job's name from the reply page: it becomes part of an address, so only a plain name
    // is taken.
    std::FILE *reply = OpenRegularFile(replyPath);
    std::string job;
    char line[kLineMax];
    // Reading stops at the first line that yields a name: "prodrg_beta/ab12/x" gives "ab12". A
    // marker followed directly by "/" yields nothing, and the search goes on.
    while (reply && job.empty() && myfgets(reply, line) == 0)
        if (std::strstr(line, "prodrg_beta/")) job = TextAfterMarker(line, "prodrg_beta/", "/", 64);
    if (reply) std::fclose(reply);
    if (job.empty()) return 0;
    // The unsigned type matters: isalnum is undefined for negative char values.
    for (unsigned char c : job)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return 1;
    char result[kPathMax];
    SetFilePathInLocal(result, gDownloadParID, "DRGFIN.MOL");
    if (!result[0] || DownloadToFile(std::string(kProdrgBase) + "/cgi-bin/prodrg_beta/" + job +
                                         "/asdl/DRGFIN.MOL",
                                     result, kTransferJobResult) != 0)
        return 1;
    std::FILE *mol = OpenRegularFile(result);
    if (!mol) return 1;
    // Load_mol reads from the open stream, which stays this function's to close whatever the
    // result.
    const i16 rc = Load_mol(currentControlLayer, nullptr, mol, 0, 0);
    std::fclose(mol);
    if (rc == 0) {
        gAnswerString[0] = 0;
        gMustRedrawWindow |= 0x1 | 0x4 | 0x800;
    }
    return 0;
}

} // namespace ormex
