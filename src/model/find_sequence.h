// Sequence search in a layer: a text of residue letters with wildcards and tolerated
// mismatches, a PROSITE-style pattern ("C-x(2,4)-C", "[LIVM]-{P}-K"), or, in a compound
// library layer, a compound name. A hit selects the residues found; the next search goes on
// after it and wraps around the end of the layer. DoFindAllProsite runs every pattern of
// the PROSITE data file against a layer and lists the matching ones in a "#PROSITE" result
// file shown in a text window.
//
// The search text is gFindStr, with gFindFrom, gFindNbMismatch and gFindHighlight
// (settings/settings.h).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// The Find command: a compound-name search in a compound library layer, a pattern search
// when the text holds one of - . [ ] { } ( ) , ^ or a digit, else a letter search (nothing
// for an empty text). A letter search without a hit beeps. Every search replaces the
// selection (by nothing when it finds nothing) and asks for the selection views.
u32 DoFind(i16 layer);
// Searches the pattern of gFindStr from gFindFrom; non-zero when it matches. prepare != 0
// clears the layer's selection first and selects and shows the match; prepare = 0 only
// answers (letter masks from PrepareFindMasks).
u32 DoFindProsite(i16 layer, u16 prepare);
// Runs "prosite.dat" (usrstuff, else _stuff_) against the layer: 0 when at least one
// pattern matched (the "#PROSITE" list then opens in a text window), 1 when none did or a
// file was missing (after a message). Once the data file is open the layer's selection is
// cleared and stays so, and the selection views are asked to show it.
u32 DoFindAllProsite(i16 layer);

// ---------------------------------------------------------------- the pattern engine
// A compiled pattern: at most 383 elements (a table of 384 with its ending zero). Bits 0..24
// of an element are its residue set (bit k = letter 'A' + k); an element above 0x1FFFFFF is
// optional and bits 25..31 hold how many further residues of the set it may take (1..127).
constexpr int kPatternTableSize = 384;
constexpr u32 kAllLetters = 0x1FFFFFF;
constexpr u32 kMaxOptionalCount = 127;

enum class PatternStatus { kOk, kTooLong };
struct CompiledPattern {
    std::vector<u32> elements;   // without the ending zero
    bool rangeTruncated = false; // an x(i,j) with j - i above 127 was cut to 127
    PatternStatus status = PatternStatus::kOk;
};
// Compiles pattern text. A pattern whose elements would not fit into the table is refused
// (status kTooLong, no elements).
CompiledPattern CompilePattern(const char *text);

// The letter mask of each group of a layer: bit (kind - 'A') mod 32; an unknown residue
// 'X' matches every set, a hetero group (bit 30) none.
std::vector<u32> LetterMasks(i16 layer);
// Matches the compiled elements against the masks from start position s: true with the
// groups each element took (taken[k] = index of the element that took group s + k).
// The matcher keeps what it learnt of failing (element, group) pairs across starts, so a
// search over every start of a layer stays polynomial with optional elements; the elements
// and masks must outlive it.
class PatternMatcher {
  public:
    PatternMatcher(const std::vector<u32> &elements, const std::vector<u32> &masks,
                   u32 maxMismatch);
    ~PatternMatcher();
    PatternMatcher(const PatternMatcher &) = delete;
    PatternMatcher &operator=(const PatternMatcher &) = delete;
    bool MatchAt(u32 s, std::vector<u16> *taken);
    // A function asked every few thousand steps of a long match; when it answers true the
    // search stops: MatchAt answers false from then on and Stopped() is true.
    void SetPoll(std::function<bool()> poll);
    bool Stopped() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
// One start with a matcher of its own.
bool MatchPatternAt(const std::vector<u32> &elements, const std::vector<u32> &masks, u32 s,
                    u32 maxMismatch, std::vector<u16> *taken);

// The result line of a matching pattern in a "#PROSITE" list, and the pattern a click on
// such a line searches (empty when the line is not a result line).
std::string PrositeResultLine(const char *accession, const char *description, const char *pattern);
std::string PatternOfPrositeLine(const char *line);

} // namespace ormex
