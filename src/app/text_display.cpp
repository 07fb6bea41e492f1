// Drawing of the text windows: the visible lines with the colours of PDB records, the line
// last clicked in red, the links found in the text in blue, and the score header of the loop
// lists; and the link finder ParseLine.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "align/matrix.h"
#include "app/text_windows.h"
#include "core/fileutil.h"
#include "maps/fragment_fit.h"
#include "modelling/tools_state.h"
#include "settings/colors.h"

namespace ormex {

namespace {

constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kGrey{0x6666, 0x6666, 0x6666};
constexpr RGBColor kOrange{0xFFFF, 0x8000, 0x0000};
// DoTextWindClick divides by a literal 10 to find the row, so a change here needs the same change
// there.
constexpr i32 kRowHeight = 10;

bool StartsWith(const char *line, const char *head) {
    return std::strncmp(line, head, std::strlen(head)) == 0;
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
    return IsLetter(c) || IsDigit(c);
}

// How a line is drawn: its colour, whether links are looked for, and the first character
// shown.
struct LineLook {
    RGBColor colour = kBlack;
    bool links = false;
    int from = 0;
};

// The length is checked first, so a column beyond the end of a short line is never read.
bool At(const char *line, size_t column, const char *text) {
    const size_t n = std::strlen(line);
    return n >= column + std::strlen(text) &&
           std::strncmp(line + column, text, std::strlen(text)) == 0;
}

// The first letter picks the case, and every case but the default returns with links off, even
// when no record name fits. A line that starts with 'S' is thus drawn in one colour without a
// search for links.
LineLook LookOf(const char *line) {
    LineLook k;
    switch (line[0]) {
    case 'H':
        if (StartsWith(line, "HELI"))
            k.colour = redRGBcolor;
        else if (StartsWith(line, "HEAD"))
            k.colour = blueRGBcolor;
        return k;
    case 'A':
        if (StartsWith(line, "ATOM")) k.colour = kGrey;
        return k;
    case 'C':
        if (StartsWith(line, "CRYST")) k.colour = redRGBcolor;
        return k;
    case '/':
        k.colour = redRGBcolor;
        // The leading mark only chooses the colour and is not drawn.
        k.from = 1;
        return k;
    case 'S':
        if (StartsWith(line, "SHEE"))
            k.colour = kOrange;
        else if (StartsWith(line, "SEQR"))
            k.colour = blueRGBcolor;
        return k;
    case '|':
        k.colour = blueRGBcolor;
        k.from = 1;
        return k;
    case 'R':
        // The columns count from 0: "REMARK   2 RESOLUTION" has its keyword at 11, "REMARK 290
        // SMTRY1" and "REMARK 350   BIOMT1" have theirs at 13.
        if (StartsWith(line, "REMA") &&
            (At(line, 11, "RESO") || At(line, 13, "SMTR") || At(line, 13, "BIOM")))
            k.colour = redRGBcolor;
        return k;
    default:
        k.links = true;
        return k;
    }
}

// Removes one HTML anchor of a BLAST line: from "<A TARGET=" (else "<A HREF=") through the
// first "</A>". A "</A>" that comes before the anchor's start leaves the line alone.
void RemoveAnchor(std::string &line) {
    // The search runs on an upper-case copy so that tags in either case are found. The copy has
    // the same length, so its positions are valid in the line itself.
    std::string upper = line;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t open = upper.find("<A TARGET=");
    if (open == std::string::npos) open = upper.find("<A HREF=");
    const size_t close = upper.find("</A>");
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    // The 4 is the length of "</A>". The text between the tags goes too: "<A HREF=x>1ABC</A> rest"
    // becomes " rest".
    line.erase(open, close + 4 - open);
}

void DrawText(Canvas &c, i32 x, i32 y, const std::string &text, const RGBColor &colour) {
    c.SetForeColor(colour);
    c.MoveTo(static_cast<i16>(x), static_cast<i16>(y));
    c.DrawString(text);
}

std::string FFText(f32 ff) {
    // NaN needs its own test, because every comparison with it is false and it would pass as an
    // ordinary number.
    if (std::isnan(ff) || ff > 999999000.0f) return "FF: ***huge***";
    char num[64];
    return std::string("FF: ") + DBL2Str(ff, num, 1);
}

std::string Real2(f64 v) {
    char num[64];
    return DBL2Str(v, num, 2);
}

std::string Long(i32 v) {
    char num[16];
    Long2Str(v, num);
    return num;
}

// Draws the four header rows from gRebuiltLoop, with y as the baseline of the first. The value the
// list is sorted by is red: key 1 is FF, 2 PP, 3 the clash score and 4 the C-N distance and angles
// row.
void DrawLoopHeader(u16 slot, Canvas &c, i32 y) {
    const TextFileRecord &t = textFile[slot];
    const i32 right = textWind[slot].content.right;
    c.SetBackColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    // The area runs from y - 8 to y + 32, the 40 pixels that DisplayText adds before the first
    // line. With y = 9 it ends at 41, where the row with baseline 49 begins.
    c.EraseRect(
        Rect{static_cast<i16>(y - 8), 0, static_cast<i16>(y + 32), static_cast<i16>(right - 15)});
    const RGBColor &blue = blueRGBcolor;
    const auto colourOf = [&](u32 key) { return gTextFileSortedBy == key ? redRGBcolor : blue; };
    const RebuiltLoopState &r = gRebuiltLoop;
    if (t.kind == kTextLoopBuilt) {
        DrawText(c, 10, y, "clash score:" + Long(r.clashScore), colourOf(3));
        DrawText(c, 10, y + 9, "PP:" + Real2(r.PP), colourOf(2));
        DrawText(c, 10, y + 18, FFText(r.FF), colourOf(1));
        DrawText(c, 10, y + 27, "  C-N+   CA-C-N+   C-N+-CA+", colourOf(4));
    } else {
        // The fourth line of the file: the sequence of the segment being rebuilt.
        char segment[kLineMax] = {};
        // Reading the segment moves the file position that other code shares, so it is saved here
        // and put back after the four reads. Each read overwrites the last, which leaves the
        // fourth line.
        const long keep = std::ftell(t.file);
        std::rewind(t.file);
        for (int k = 0; k < 4; ++k)
            myfgets(t.file, segment);
        std::fseek(t.file, keep, SEEK_SET);
        // The match line: the similarity mark of each letter of the segment against the
        // candidate's letter at the same place, then the summed substitution score (the marks
        // and the sum of the alignment window's similarity line).
        std::string match;
        u32 sum = 0;
        for (size_t k = 0; segment[k]; ++k) {
            // Segment letters beyond the candidate's array are compared with 0, so a long segment
            // cannot read outside r.sequence.
            const u8 candidate = k < sizeof r.sequence ? static_cast<u8>(r.sequence[k]) : 0;
            match +=
                static_cast<char>(evalSimilarity(static_cast<u8>(segment[k]), candidate, &sum));
        }
        match += " (" + Long(static_cast<i32>(sum)) + ")";
        DrawText(c, 10, y, segment, blue);
        DrawText(c, right - 200, y, "clash score:" + Long(r.clashScore), colourOf(3));
        DrawText(c, right - 100, y, "bad  G->X:" + Long(r.badGX), blue);
        DrawText(c, 10, y + 9, match, blue);
        DrawText(c, right - 200, y + 9, "bad Phi/Psi:" + Long(r.badPhiPsi), blue);
        DrawText(c, right - 100, y + 9, "bad  X->P:" + Long(r.badXP), blue);
        // The length is bounded by the array, as the sequence may fill it without a terminator.
        DrawText(c, 10, y + 18, std::string(r.sequence, strnlen(r.sequence, sizeof r.sequence)),
                 blue);
        DrawText(c, right - 200, y + 18, "PP:" + Real2(r.PP), colourOf(2));
        DrawText(c, right - 100, y + 18, "weak X->P:" + Long(r.weakXP), blue);
        DrawText(c, 10, y + 27, FFText(r.FF), colourOf(1));
        DrawText(c, right - 200, y + 27, "access:" + Real2(r.accessibility), blue);
        DrawText(c, right - 100, y + 27, "rms:" + Real2(r.rms), blue);
    }
    c.SetForeColor(kBlack);
    c.MoveTo(0, static_cast<i16>(y + 30));
    c.LineTo(static_cast<i16>(right - 15), static_cast<i16>(y + 30));
}

// Gives the number of characters of a line that are drawn, npos for no limit. For the fragment and
// loop lists it follows the shared gFragFitLength: with a length of 12 a fragment line is cut at
// 58 characters.
size_t CutOf(u16 kind) {
    switch (kind) {
    case kTextFragments:
        return gFragFitLength + 46;
    case kTextLoopBuilt:
    case kTextLoopDB:
        return gFragFitLength;
    case kTextMatch:
        return 20;
    case kTextProsite:
        return 48;
    case kTextDomain:
        return 60;
    case kTextSearch3D:
        return 96;
    default:
        return std::string::npos;
    }
}

void DrawLine(u16 slot, Canvas &c, u32 k, i32 y) {
    const TextFileRecord &t = textFile[slot];
    const i32 right = textWind[slot].content.right;
    // Scrolling by one column moves the text 10 pixels to the left, whatever the character width.
    // LinkHandling reverses the same sum to find the clicked character.
    const i32 x0 = 10 - 10 * t.firstColumn;
    char buf[kLineMax];
    ReadTextLine(slot, k, buf);
    std::string line = buf;
    const size_t cut = CutOf(t.kind);
    if (cut != std::string::npos && line.size() > cut) line.resize(cut);
    // Each row clears its own 10 pixels, y - 8 to y + 2, because a partial redraw does not clear
    // the window first.
    c.EraseRect(
        Rect{static_cast<i16>(y - 8), 0, static_cast<i16>(y + 2), static_cast<i16>(right - 15)});
    if (t.kind == kTextScript) {
        std::string text;
        // A tab becomes two blanks here, so script text is not aligned to tab stops.
        for (char ch : line)
            text += ch == '\t' ? std::string("  ") : std::string(1, ch);
        char head[16];
        std::snprintf(head, sizeof head, "%4d: ", static_cast<int>(k + 1));
        DrawText(c, x0, y, std::string(head) + text, k == t.currentLine ? redRGBcolor : kBlack);
        return;
    }
    const LineLook look = LookOf(line.c_str());
    // The start is limited to the line's size, since substr throws when it lies beyond the end.
    const std::string shown = line.substr(std::min<size_t>(look.from, line.size()));
    // The current line is drawn in one piece, so its links do not appear in blue.
    if (k == t.currentLine) {
        DrawText(c, x0, y, shown, redRGBcolor);
        return;
    }
    // Stored for LinkHandling, which needs the width to turn a click into a character, and used
    // below to place the segments.
    carWidth = c.CharWidth('X');
    if (!look.links) {
        DrawText(c, x0, y, shown, look.colour);
        return;
    }
    // This must come before ParseLine, so that the segments refer to the text as drawn and not to
    // the tags.
    if (t.kind == kTextBlast) RemoveAnchor(line);
    LinkSegment seg[64];
    const i16 n = ParseLine(line.c_str(), seg, 64);
    if (n == 0) {
        DrawText(c, x0, y, line, kBlack);
        return;
    }
    const bool selected = (t.lineStart[k] & kLineSelectedBit) != 0;
    bool firstLink = true;
    for (i16 s = 0; s < n; ++s) {
        RGBColor colour = kBlack;
        // In a BLAST list only the first link of a line is blue, and a selected line is red
        // throughout. A selected line that is a single segment keeps its link colour.
        if (t.kind == kTextBlast) {
            if (selected && n > 1)
                colour = redRGBcolor;
            else if (seg[s].linkKind != kLinkPlain && firstLink)
                colour = blueRGBcolor;
        } else if (seg[s].linkKind != kLinkPlain) {
            colour = blueRGBcolor;
        }
        if (seg[s].linkKind != kLinkPlain) firstLink = false;
        const size_t start = static_cast<size_t>(seg[s].start);
        // ParseLine may report a segment longer than the text, but substr only throws for a start
        // beyond the end. This test covers the start, and substr shortens the length by itself.
        if (start >= line.size()) continue;
        const size_t length = std::min<size_t>(static_cast<size_t>(seg[s].length), 254);
        DrawText(c, x0 + seg[s].start * carWidth, y, line.substr(start, length), colour);
    }
}

} // namespace

// Draws the visible lines, all of them or a part. With partial 0 the whole area is cleared and
// drawn, a positive value draws that many lines at the top, and a negative one draws lines at the
// bottom. Nothing happens without a window, a file or a canvas.
void DisplayText(u16 slot, i32 partial) {
    if (slot >= kMaxTextWindows || !textWind[slot].window || !textFile[slot].file) return;
    const TextFileRecord &t = textFile[slot];
    const WindowRecord &w = textWind[slot];
    Canvas *c = GetWindowCanvas(w.window);
    if (!c) return;
    const bool loopList = t.kind == kTextLoopBuilt || t.kind == kTextLoopDB;
    if (loopList) partial = 0; // the header goes with every redraw: a scrolled list is drawn whole
    // ReadTextLine and the header move the file position, so it is restored at the end unless
    // ftell failed and returned a negative value.
    const long keep = std::ftell(t.file);
    const Rect all = GetWindowContentRect(w.window);
    Rect clip = all;
    // The 15 pixels of each scroll bar stay outside the clip, so text and erasing cannot touch
    // them.
    if (w.vScrollBar) clip.right = static_cast<i16>(clip.right - 15);
    if (w.hScrollBar) clip.bottom = static_cast<i16>(clip.bottom - 15);
    c->ClipRect(clip);
    c->PenNormal();
    c->TextFont(kFixedFont);
    c->TextSize(9);
    c->TextFace(kPlainStyle);
    c->SetBackColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    u32 first = t.firstLine;
    u32 end = t.firstLine + w.visibleLines;
    i32 y = 9;
    if (partial < 0) {
        const i64 from = static_cast<i64>(end) - 3 + partial;
        first = from < static_cast<i64>(t.firstLine) ? t.firstLine : static_cast<u32>(from);
        y = 9 + kRowHeight * static_cast<i32>(first - t.firstLine);
    } else if (partial > 0) {
        end = t.firstLine + static_cast<u32>(partial);
    }
    if (partial == 0) c->EraseRect(clip);
    if (loopList) {
        DrawLoopHeader(slot, *c, y);
        y += 40;
    }
    for (u32 k = first; k < end && k < t.lineCount; ++k, y += kRowHeight)
        DrawLine(slot, *c, k, y);
    if (keep >= 0) std::fseek(t.file, keep, SEEK_SET);
    // The clip is lifted first, because the scroll bars lie in the area it shuts out.
    c->ClipAll();
    DrawControls(w.window);
}

// Splits a line into links and the plain text between them, in order and without gaps, and returns
// the number of segments. "1ABC 2XYZ" gives a link at 0, a plain piece of one character at 4 and a
// link at 5. A line without links gives 0, not one plain segment, so callers must handle that case
// themselves.
i16 ParseLine(const char *line, LinkSegment *segments, u16 max) {
    if (!line || !segments || max == 0) return 0;
    const i32 L = static_cast<i32>(std::strlen(line));
    if (L < 1) return 0;
    // Looking ahead past the end gives a zero, which is neither letter nor digit. The patterns can
    // thus test several characters on without checking the length.
    const auto ch = [&](i32 k) -> char { return k < L ? line[k] : '\0'; };
    i32 p = 0;
    i32 count = 0;
    const auto add = [&](i32 start, i32 length, u16 kind) {
        segments[count].start = static_cast<i16>(start);
        segments[count].length = static_cast<i16>(length);
        segments[count].linkKind = kind;
        ++count;
    };
    while (p < L) {
        // A link starts only at the beginning of a word, so the "1ABC" in "X1ABC" is not taken for
        // a code.
        if (p > 0 && IsAlnum(line[p - 1])) {
            ++p;
            continue;
        }
        i32 m = 0;
        u16 kind = kLinkPlain;
        const char c = line[p];
        if (p == 0 && StartsWith(line, "FT   ")) {
            // The length is fixed and may exceed a short line, so users of the segment must check
            // it against the text.
            m = 27;
            kind = kLinkFeature;
        } else if (std::strchr("ABCOPQ", c) && c && IsAlnum(ch(p + 1)) && IsAlnum(ch(p + 2)) &&
                   IsAlnum(ch(p + 3)) && IsAlnum(ch(p + 4)) && IsDigit(ch(p + 5)) &&
                   !IsAlnum(ch(p + 6))) {
            m = 6;
            kind = kLinkAccession;
        } else if (IsDigit(c) && IsAlnum(ch(p + 1)) && IsAlnum(ch(p + 2)) && IsAlnum(ch(p + 3)) &&
                   (IsLetter(ch(p + 1)) || IsLetter(ch(p + 2)) || IsLetter(ch(p + 3)))) {
            // "1ABC" followed by a blank is a code of four characters. In "1ABCA" the fifth
            // belongs to the link as its chain, provided the word ends there.
            const char fourth = ch(p + 4);
            if (!IsAlnum(fourth) && fourth != '_') {
                m = 4;
                kind = kLinkPdbCode;
            } else if (!IsAlnum(ch(p + 5))) {
                m = 5;
                kind = kLinkPdbChain;
            }
        }
        // "PS00123" is not caught by the accession test, because its seventh character is a digit,
        // so it is still free to be recognised here.
        if (!m && c == 'P' && ch(p + 1) == 'S' && IsDigit(ch(p + 2)) && IsDigit(ch(p + 3)) &&
            IsDigit(ch(p + 4)) && IsDigit(ch(p + 5)) && IsDigit(ch(p + 6)) && !IsAlnum(ch(p + 7))) {
            m = 7;
            kind = kLinkProsite;
        }
        if (!m) {
            ++p;
            continue;
        }
        if (count == 0 && p > 0)
            add(0, p, kLinkPlain);
        else if (count > 0) {
            // The text since the last link becomes a plain segment. It is never empty, because p
            // moved at least one character past that link.
            const i32 last = segments[count - 1].start + segments[count - 1].length;
            add(last, p - last, kLinkPlain);
        }
        add(p, m, kind);
        // A link can add two segments, itself and the text before it. With max 64 the loop goes on
        // only up to a count of 62, so both still fit. Text after this point gets no segment.
        if (count >= max - 1) return static_cast<i16>(count);
        p += m + 1;
    }
    if (count == 0) return 0;
    const i32 last = segments[count - 1].start + segments[count - 1].length;
    if (last < L) add(last, L - last, kLinkPlain);
    return static_cast<i16>(count);
}

} // namespace ormex
