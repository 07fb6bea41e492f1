// The parts shared by the minimisation job writers.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/reset.h"
#include "energy/mm_jobs.h"
#include "energy/mm_jobs_common.h"
#include "model/selection.h"
#include "platform/atomic_file.h"
#include "settings/settings.h"

namespace ormex {

// Supplies the steps the job writers have in common. A layer index becomes a record, whose groups
// are sorted into amino acids and the rest and checked for unbroken numbering. Problems gather in
// a ProblemList, which turns them into job comments and one message. Show also copies them into
// gLastProblems, the one state kept here between jobs; LastJobProblems returns a reference to it,
// so its content changes with the next Show or reset. The finished text goes to disk in a single
// append.
const char *const kNoAminoAcidsSelected = "No amino-acids selected for minimisation";
const char *const kNumberingProblem =
    "Job not created: residues numbering problem. The minimisation would likely give "
    "unexpected results (if any). Please read the tutorial";

namespace {
std::vector<std::string> gLastProblems;
void ResetJobProblems() {
    gLastProblems.clear();
}
GlobalResetRegistrar gResetJobProblems(&ResetJobProblems);
} // namespace

const std::vector<std::string> &LastJobProblems() {
    return gLastProblems;
}

namespace mmjobs {

LayerRecord *JobLayer(i16 layer) {
    // nbLayer itself is accepted, so it is the highest valid index and not a count; the last test
    // keeps the index inside PDB.
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers) return nullptr;
    return &PDB[layer];
}

bool IsTerminalPseudo(const GroupRecord &G) {
    return (G.flags & (kGroupHHT | kGroupOXT)) != 0;
}

bool IsAminoResidue(const GroupRecord &G) {
    return G.kind <= 'Y' && !IsTerminalPseudo(G);
}

int WrittenSlots(const GroupRecord &G) {
    int slots = G.atomCount;
    if (G.kind == kKindUnknownAA && !IsTerminalPseudo(G) && slots > 0) slots -= 1;
    return slots;
}

long GroupNumber(const GroupRecord &G) {
    return ResNumValue(G.resNum);
}

AminoAcidWalk WalkAminoAcids(const LayerRecord &L) {
    AminoAcidWalk w;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !IsAminoResidue(*G)) continue;
        const long n = GroupNumber(*G);
        // The size is read before the push, so it is this residue's offset from the first: after
        // 5, 6 the next must be 5 + 2 = 7, and an 8 or a repeated 6 clears the flag.
        if (w.groups.empty())
            w.first = n;
        else if (n != w.first + static_cast<long>(w.groups.size()))
            w.consecutive = false;
        w.groups.push_back(static_cast<u16>(g));
        if (G->flags & kGroupSelected) ++w.selected;
    }
    return w;
}

bool DisulfideDistance(const GroupRecord &a, const GroupRecord &b) {
    if (a.atomCount <= 5 || b.atomCount <= 5) return false;
    const f64 *p = a.coords()[5];
    const f64 *q = b.coords()[5];
    if (IsUndefinedCoord(p) || IsUndefinedCoord(q)) return false;
    const f64 dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    const f64 d2 = dx * dx + dy * dy + dz * dz;
    // Squared distances are compared, so 0.25 stands for 0.5 A; the lower bound also rejects a
    // group tested against itself.
    return d2 >= 0.25 && d2 <= gMaxSSbndDist2;
}

void ProblemList::Add(const std::string &text) {
    lines_.push_back(text);
}

std::string ProblemList::Comments(const char *prefix) const {
    std::string out;
    for (const std::string &l : lines_)
        out += prefix + l + "\n";
    return out;
}

void ProblemList::Show(const std::string &heading) const {
    // Stored before the empty test, so a job without problems clears the list of the job before.
    gLastProblems = lines_;
    if (lines_.empty()) return;
    // The note names the first notes and counts the others (the job's comment lines hold
    // them all): a layer of any size gives a note of a few lines.
    constexpr std::size_t kNamed = 20;
    std::string text = heading;
    for (std::size_t i = 0; i < lines_.size() && i < kNamed; ++i)
        text += "\n" + lines_[i];
    if (lines_.size() > kNamed)
        text += "\n(and " + std::to_string(lines_.size() - kNamed) + " more notes)";
    ShowMessage(text.c_str(), 0);
}

bool AppendThroughTemporary(const char *path, const std::string &text) {
    if (!path || !path[0]) {
        errno = ENOENT;
        return false;
    }
    std::string old;
    struct stat st {};
    // What is not a regular file is refused by the replacement, with its reason in errno.
    errno = 0;
    // A missing file leaves old empty, but a failed read must stop here, or the replacement would
    // drop the existing content.
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode) && !ReadWholeFile(path, old)) return false;
    return ReplaceFileAtomically(path, [&](int fd, const std::string &) {
        return WriteAllToFd(fd, old.data(), old.size()) &&
               WriteAllToFd(fd, text.data(), text.size());
    });
}

std::string ResidueName4(const GroupRecord &G) {
    std::string s(4, ' ');
    for (int k = 0; k < 3 && G.name[k]; ++k)
        s[k] = G.name[k];
    return s;
}

} // namespace mmjobs

} // namespace ormex
