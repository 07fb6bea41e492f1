// What the job writers of mm_jobs.h share: the walk over a layer's amino acids, the
// consecutive-numbering test, the disulfide test, the problem list and the append through a
// temporary file.
#pragma once
#include <string>
#include <vector>

#include "model/records.h"

namespace ormex::mmjobs {

// The layer's record, or null when there is no such layer.
LayerRecord *JobLayer(i16 layer);

// Whether a group is a terminal pseudo-group (HHT or OXT): it carries the number of its
// residue and is not a residue itself.
bool IsTerminalPseudo(const GroupRecord &G);

// Whether a group is an amino-acid residue: kind code at most 'Y', not a terminal
// pseudo-group.
bool IsAminoResidue(const GroupRecord &G);

// The atom slots of a group that hold its atoms: an unknown amino acid (kind 'X' that is not
// a terminal pseudo-group) keeps one more slot than it has atoms.
int WrittenSlots(const GroupRecord &G);

// The residue number of a group (the value of its number text).
long GroupNumber(const GroupRecord &G);

// The amino acids of the layer (kind code at most 'Y', terminal pseudo-groups passed over) in
// table order, how many are
// selected, and whether their numbers run on from the first one without a jump.
struct AminoAcidWalk {
    std::vector<u16> groups;
    u32 selected = 0;
    long first = 0;
    bool consecutive = true;
};
AminoAcidWalk WalkAminoAcids(const LayerRecord &L);

// Whether the SG atoms (slot 5) of two cysteines lie 0.5 A to sqrt(gMaxSSbndDist2) apart.
bool DisulfideDistance(const GroupRecord &a, const GroupRecord &b);

// The problems a writer met: each line goes into the job as a comment and into one message.
class ProblemList {
  public:
    void Add(const std::string &text);
    bool Empty() const { return lines_.empty(); }
    const std::vector<std::string> &Lines() const { return lines_; }
    // The lines as comments (prefix then the text, one line each).
    std::string Comments(const char *prefix) const;
    // Shows the lines in one message (nothing when empty) and keeps them for LastJobProblems.
    void Show(const std::string &heading) const;

  private:
    std::vector<std::string> lines_;
};

// Appends text to the file at path through a temporary file (the file is made when missing):
// the file holds its old content and the text, or stays as it was; false on failure.
bool AppendThroughTemporary(const char *path, const std::string &text);

// A residue name as four columns: its first three characters, blank-padded, and a blank.
std::string ResidueName4(const GroupRecord &G);

} // namespace ormex::mmjobs
