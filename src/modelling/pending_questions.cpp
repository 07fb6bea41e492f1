// The questions about a pending mutation or bond rotation.
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "modelling/pending_questions.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kAlertPendingChange = 197;

const GroupRecord *GroupAt(i16 layer, u16 group) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) return nullptr;
    const LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups) return nullptr;
    return L.groups[group];
}

i16 AskPending(const std::string &p0, const std::string &p1) {
    InitCursor();
    AlertSpec desc;
    desc.number = kAlertPendingChange;
    desc.kind = kCautionAlert;
    desc.params[0] = p0;
    desc.params[1] = p1;
    desc.buttons = {"Accept", "Cancel"};
    desc.defaultItem = 1;
    desc.cancelItem = 2;
    return RunAlertOverView(desc, true);
}

} // namespace

void NameAndNumber(const char *name, const char *resNum, char out[8]) {
    size_t n = 0;
    for (size_t i = 0; i < 3 && name && name[i]; ++i)
        out[n++] = name[i];
    for (size_t i = 0; i < 4 && resNum && resNum[i]; ++i)
        out[n++] = resNum[i];
    out[n] = 0;
}

// "Mutation   ASP48  " then "TRP48  ": the residue as it was (the name saved when the
// mutation began), then as it is now (the group already carries the new residue while the
// change is pending); each field is the name and the first four characters of the residue
// number as the group holds it (padded with blanks, which part the two fields).
i16 askIfCancelMutation() {
    const GroupRecord *g = GroupAt(gMutation.layer, gMutation.group);
    char oldName[4] = "???";
    if (gMutation.nameBefore[0]) std::memcpy(oldName, gMutation.nameBefore, 3);
    char newName[4] = "???";
    if (g) {
        std::memcpy(newName, g->name, 3);
    } else {
        const int row = FindTemplateByCode(static_cast<char>(gMutation.targetLetter));
        if (row >= 0) std::memcpy(newName, aaName[row].name, 3);
    }
    char before[8] = "", now[8] = "";
    NameAndNumber(oldName, g ? g->resNum : "", before);
    NameAndNumber(newName, g ? g->resNum : "", now);
    return AskPending(std::string("Mutation   ") + before, now);
}

i16 askIfCancelTorsion() {
    const GroupRecord *g = GroupAt(gTorsion.layer, gTorsion.group);
    char field[8] = "";
    NameAndNumber(g ? g->name : "", g ? g->resNum : "", field);
    return AskPending("Torsion of ", field);
}

} // namespace ormex
