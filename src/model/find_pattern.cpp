// The PROSITE-style pattern engine: compilation into residue sets with optional repeats,
// the letter masks of a layer's groups, and matching with variable gaps.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "model/find_sequence.h"
#include "model/records.h"

namespace ormex {

namespace {

constexpr int kMaxElements = kPatternTableSize - 1; // the table ends with a zero element
constexpr u32 kSetMask = kAllLetters;

bool IsUpperLetter(char c) {
    return c >= 'A' && c <= 'Y';
}
u32 LetterBit(char c) {
    return 1u << (c - 'A');
}

// Reads a decimal number at text[*p], leaving *p on the first other character. Numbers
// larger than a million are kept at a million: they are refused later anyway.
u32 ReadCount(const char *text, size_t *p) {
    u32 n = 0;
    while (text[*p] >= '0' && text[*p] <= '9') {
        if (n < 1000000) n = n * 10 + static_cast<u32>(text[*p] - '0');
        ++*p;
    }
    return n;
}

} // namespace

CompiledPattern CompilePattern(const char *text) {
    CompiledPattern out;
    std::vector<u32> &el = out.elements;
    enum { kPlain, kAlternative, kExclusion } mode = kPlain;
    u32 current = 0; // the set being built inside [ ] or { }
    const auto refuse = [&out]() {
        out.elements.clear();
        out.status = PatternStatus::kTooLong;
        return out;
    };
    const size_t n = text ? std::strlen(text) : 0;
    for (size_t p = 0; p < n; ++p) {
        const char c = text[p];
        if (c == 'x' || c == 'X' || c == '?') {
            if (mode == kPlain) {
                if (static_cast<int>(el.size()) >= kMaxElements) return refuse();
                el.push_back(kAllLetters);
            } else {
                // Any residue inside a set: the set takes every letter.
                current = mode == kAlternative ? kAllLetters : 0;
            }
        } else if (IsUpperLetter(c)) {
            if (mode == kAlternative) {
                current |= LetterBit(c);
            } else if (mode == kExclusion) {
                current &= ~LetterBit(c);
            } else {
                if (static_cast<int>(el.size()) >= kMaxElements) return refuse();
                el.push_back(LetterBit(c));
            }
        } else if (c == '[') {
            mode = kAlternative;
            current = 0;
        } else if (c == '{') {
            mode = kExclusion;
            current = kAllLetters;
        } else if ((c == ']' && mode == kAlternative) || (c == '}' && mode == kExclusion)) {
            mode = kPlain;
            if (static_cast<int>(el.size()) >= kMaxElements) return refuse();
            el.push_back(current);
        } else if (c == '(') {
            ++p;
            const u32 from = ReadCount(text, &p);
            u32 to = from;
            if (text[p] == ',') {
                ++p;
                to = ReadCount(text, &p);
            }
            while (p < n && text[p] != ')')
                ++p;
            if (el.empty()) continue; // a repetition with nothing before it
            const u32 set = el.back() & kSetMask;
            el.pop_back();
            u32 extra = to > from ? to - from : 0;
            if (extra > kMaxOptionalCount) {
                extra = kMaxOptionalCount;
                out.rangeTruncated = true;
            }
            if (el.size() + from + (extra ? 1 : 0) > static_cast<size_t>(kMaxElements))
                return refuse();
            el.insert(el.end(), from, set);
            if (extra) el.push_back(set | (extra << 25));
        }
        // Everything else is ignored: the separators - and ., the anchors < and >, Z,
        // lower-case letters other than x, blanks, stray brackets.
    }
    // An element whose set is empty would end the table: the pattern stops there.
    for (size_t k = 0; k < el.size(); ++k)
        if (el[k] == 0) {
            el.resize(k);
            break;
        }
    return out;
}

std::vector<u32> LetterMasks(i16 layer) {
    std::vector<u32> masks;
    if (layer < 0 || layer > nbLayer || !PDB[layer].groups) return masks;
    const LayerRecord &L = PDB[layer];
    masks.resize(L.nbGroups, 0);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G) continue;
        if (G->kind == kKindUnknownAA)
            masks[g] = kAllLetters;
        else
            masks[g] = 1u << ((static_cast<u32>(G->kind) - 'A') & 31u);
    }
    return masks;
}

namespace {

// Depth-first matching: an optional element takes as few groups as possible first, and the
// most recent one grows first. failedWith[rank][pos] remembers, for the optional element of
// that rank reached at group pos, the smallest mismatch count that already failed from
// there. What follows an element at a group does not depend on where the match started, so
// the memo holds for every start: each (element, group) is explored in full at most once per
// mismatch count, and a whole search costs optional elements x groups x their widths.
struct Matcher {
    const std::vector<u32> &el;
    const std::vector<u32> &masks;
    u32 maxMismatch;
    std::vector<u16> *taken = nullptr;
    u32 start = 0;
    std::vector<u32> optionalRank; // per element: its rank among the optional ones
    std::vector<u32> failedWith;   // optional rank x (groups + 1)
    u32 end = 0;                   // first group after a successful match
    std::function<bool()> poll;    // asked now and then; true stops the search
    u32 steps = 0;
    bool stopped = false;

    Matcher(const std::vector<u32> &elements, const std::vector<u32> &groupMasks, u32 most)
        : el(elements), masks(groupMasks), maxMismatch(most) {}

    bool Fits(u32 set, u32 g) const { return (masks[g] & set) != 0; }

    bool Match(size_t e, u32 pos, u32 mism) {
        const u32 count = static_cast<u32>(masks.size());
        while (e < el.size() && el[e] <= kSetMask) { // fixed elements
            if (pos >= count) return false;
            if (!Fits(el[e], pos) && ++mism > maxMismatch) return false;
            if (taken) (*taken)[pos - start] = static_cast<u16>(e);
            ++pos;
            ++e;
        }
        if (e >= el.size()) {
            end = pos;
            return true;
        }
        const u32 set = el[e] & kSetMask;
        const u32 most = el[e] >> 25;
        const size_t memo = optionalRank[e] * (static_cast<size_t>(count) + 1) + pos;
        if (mism >= failedWith[memo]) return false;
        if (poll && (++steps & 0xFFF) == 0 && poll()) stopped = true;
        if (stopped) return false;
        u32 m = mism;
        for (u32 k = 0;; ++k) {
            if (Match(e + 1, pos + k, m)) return true;
            if (stopped) return false; // not a failure: nothing is remembered
            if (k == most || pos + k >= count) break;
            if (!Fits(set, pos + k) && ++m > maxMismatch) break;
            if (taken) (*taken)[pos + k - start] = static_cast<u16>(e);
        }
        failedWith[memo] = mism;
        return false;
    }
};

} // namespace

struct PatternMatcher::State {
    Matcher m;
};

PatternMatcher::PatternMatcher(const std::vector<u32> &elements, const std::vector<u32> &masks,
                               u32 maxMismatch)
    : state_(new State{Matcher(elements, masks, maxMismatch)}) {
    Matcher &m = state_->m;
    u32 optional = 0;
    m.optionalRank.resize(elements.size(), 0);
    for (size_t e = 0; e < elements.size(); ++e)
        if (elements[e] > kSetMask) m.optionalRank[e] = optional++;
    if (optional)
        m.failedWith.assign(static_cast<size_t>(optional) * (masks.size() + 1), 0xFFFFFFFFu);
}

PatternMatcher::~PatternMatcher() = default;

void PatternMatcher::SetPoll(std::function<bool()> poll) {
    state_->m.poll = std::move(poll);
}

bool PatternMatcher::Stopped() const {
    return state_->m.stopped;
}

bool PatternMatcher::MatchAt(u32 s, std::vector<u16> *taken) {
    Matcher &m = state_->m;
    m.taken = taken;
    m.start = s;
    m.end = 0;
    if (m.stopped) return false;
    if (taken) taken->assign(m.masks.size() > s ? m.masks.size() - s : 0, 0xFFFF);
    const bool ok = m.Match(0, s, 0);
    // Attempts given up may have written past the end of the match: the groups from the
    // match's end on were not taken. Before it, the successful path wrote last.
    if (taken) {
        const size_t used = ok ? m.end - s : 0;
        for (size_t k = used; k < taken->size(); ++k)
            (*taken)[k] = 0xFFFF;
    }
    return ok;
}

bool MatchPatternAt(const std::vector<u32> &elements, const std::vector<u32> &masks, u32 s,
                    u32 maxMismatch, std::vector<u16> *taken) {
    return PatternMatcher(elements, masks, maxMismatch).MatchAt(s, taken);
}

} // namespace ormex
