// The text windows: up to 16 windows that show text files line by line (plain texts, help
// texts, load logs, reports and the result lists of searches), with their clickable links
// and result lines. A text window is the WindowRecord textWind[slot] (app/window_records.h) paired
// with the TextFileRecord textFile[slot]: the file stays open and only the start offsets of
// its lines are kept; each line is read when it is drawn or clicked.
//
// Every subsystem shows a file the same way: the path into gPathAndFilename, nbTextFiles
// raised by one, OpenTextFile(nbTextFiles) (core/ui_services.h), and the count lowered again
// when that answers 1. InstallTextWindowServices makes OpenTextFile open these windows.
#pragma once
#include <cstdio>
#include <string>

#include "app/window_records.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

struct LoopListFile; // modelling/loop_lists.h

// What the first line of a file (and some later lines) make of it.
enum TextFileKind : u16 {
    kTextPlain = 1,
    kTextLoopBuilt = 3, // "#LOOP"
    kTextLoopDB = 4,    // "#Loop"
    kTextSymop = 5,     // "#SYMOP"
    kTextFragments = 6, // "#FRAGMENTS"
    kTextMatch = 7,     // "#MATCH"
    kTextProsite = 8,   // "#PROSITE"
    kTextDomain = 9,    // "#DOMAIN"
    kTextSearch3D = 10, // "#SEARCH3D"
    kTextScript = 11,   // "please do" / "Please Do"
    kTextMatchHet = 12, // "#MATCHHET"
    kTextSDFile = 13,   // a line "$$$$": the compound names of an SD file
    kTextBlast = 14,    // a line "Query=": a BLAST report
};

struct TextFileRecord {
    std::FILE *file = nullptr; // the open file; null while the slot is free
    std::string path;          // its path (a gzip text's expanded copy)
    u32 *lineStart = nullptr;  // lineCount + 1 start offsets; bit 31 marks a selected line
    u32 lineCount = 0;
    u32 currentLine = 0;  // the line last clicked (red); lineCount + 1: none
    u32 firstLine = 0;    // first line shown
    u32 maxFirstLine = 0; // largest firstLine
    u16 firstColumn = 0;  // first column shown
    u32 longestLine = 0;  // bytes of the longest line, line end included
    u16 kind = kTextPlain;
    FileIdentity identity; // the file as read (a loop list's, after each write-back too)
};
extern TextFileRecord textFile[kMaxTextWindows];

constexpr u32 kLineSelectedBit = 0x80000000u; // in lineStart: a selected BLAST line
constexpr u32 kLineOffsetMask = 0x7FFFFFFFu;

// Sort key of the loop lists (0 none, 1 FF, 2 PP, 3 clash score, 4 first number).
extern u32 gTextFileSortedBy;
// Anchor line of a selection drag in a BLAST window.
extern u32 firstclickedline;
// Width in pixels of "X" in the text font, measured by DisplayText.
extern i16 carWidth;
// The one line buffer of the text windows.
extern char linbuf[1024];

// ---------------------------------------------------------------- opening and closing
// The kind the first line of a file gives (before the later lines are looked at).
u16 TextKindOfFirstLine(const char *line);
// OpenTextFile as the frame provides it: opens the file named in gPathAndFilename in the
// first free slot; 0 when the window is open, 1 on failure (nothing stays open then).
u32 OpenTextFileWindow(u16 newCount);
// The same for the file at path (OpenTextFileAt as the frame provides it).
u32 OpenTextFileWindowAt(const char *path, u16 newCount);
// Makes OpenTextFile and OpenTextFileAt (core/ui_services.h) open text windows (start-up,
// and tests).
void InstallTextWindowServices();
// Closes text window slot: file, line table, window; nbTextFiles goes down by one.
void CloseTextFile(u16 slot);
// Shows a load's log (the file at path) in a text window: the window of the previous
// load's log, when it is still open, is closed first and the new log opens in its place,
// so that the logs of successive loads do not pile up over the view. 0 when the window is
// open, 1 on failure.
u32 ShowLoadLog(const char *path);
// Closes text window `slot` and opens the file at path in its place, at the window's size
// where it fits the text (a slot without a window: the file opens as OpenTextFileAt opens
// it). 0 when the new window is open, 1 on failure.
u32 ReopenTextWindow(u16 slot, const char *path);
// The slot of the text window that shows the script file at path (the same file, however
// named), -1 when none does.
i32 ScriptWindowShowing(const char *path);
// Shows the current layer's source file in a text window.
void OpenCurLayerAsTextFile();
// Resets the scroll state of a text window and fits its scroll bars to the text.
void updateTextScrollbar(u16 slot);
// Brings the current layer into its deposited frame when its ORIGX is not the identity
// (after a question); 0 go on, 1 the user declined.
u32 CheckORIGX();
// Closes every text window of kind 3 or 4 (the loop lists).
void CloseLoopTextWindows();
// Reads line `line` of a text window into buf (1024 bytes); false when there is none.
bool ReadTextLine(u16 slot, u32 line, char *buf);
// The number in its file (from 1, lines as myfgets reads them) of line `line` of a text
// window, which a loop list's window counts after the file's header lines; 0 when there is
// no such line.
u32 FileLineNumber(u16 slot, u32 line);
// The line of an open text file that starts at `offset` (its selection bit is ignored), as
// myfgets reads it.
std::string LineAt(std::FILE *f, u32 offset);
// The list of a loop list's window as the loop services take it: its path and open file.
LoopListFile LoopListOf(u16 slot);
// A loop list's window after a line that starts at lineOffset was applied through `list`
// (LoopListOf): the window reads the list's file as it now is (a line given its scores
// makes a new file), and the lines after that line start where its new length puts them.
void FollowLoopList(u16 slot, const LoopListFile &list, u32 lineOffset);

// ---------------------------------------------------------------- drawing and links
// Draws text window slot: partial 0 every visible line, -d the last d + 3 visible lines,
// +d the first d lines (after a scroll of d lines).
void DisplayText(u16 slot, i32 partial);

enum LinkKind : u16 {
    kLinkPlain = 0,
    kLinkAccession = 1, // sequence-database accession, 6 characters
    kLinkPdbChain = 2,  // PDB code and chain, 5 characters
    kLinkPdbCode = 3,   // PDB code, 4 characters
    kLinkProsite = 4,   // PROSITE accession, 7 characters
    kLinkFeature = 5,   // the first 27 characters of a feature-table line
};
struct LinkSegment {
    i16 start = 0;
    i16 length = 0;
    u16 linkKind = kLinkPlain;
};
// Splits a line into plain and link segments; the number filled, 0 when the line holds no
// link. Callers pass room for 64.
i16 ParseLine(const char *line, LinkSegment *segments, u16 max);
// Centres the view on a residue (an atom of it, or its first slot with anyAtom) of the
// current layer named in line `line` of text window slot: 0 found and shown, 1 none.
i16 CheckAndHighlight(u16 slot, u32 line, const char *atomName, char chain, i32 number, u8 anyAtom);

// ---------------------------------------------------------------- clicks and keys
// Modifier bits of a click: the modifier code (Shift 1, Option 2, Control 4, Command 8),
// the first call of a press, and the BLAST selection mode the previous call answered.
constexpr u32 kClickFirst = 0x200;
constexpr u32 kSelectMode = 0x400;
constexpr u32 kDeselectMode = 0x800;
// Acts on the line under (h, v) of text window slot (h = -1: the keyboard, v = the line).
// 0, except in a BLAST selection, which answers its mode so that a drag goes on.
u32 DoTextWindClick(u16 slot, i32 h, i32 v, u32 modifiers);
// Sorts a loop list by the score whose header row was clicked.
void DoLoopeWindowHeaderClick(u16 slot, i32 h, i32 v, i32 top, u32 line);
// Applies the "RTMAT" line held in linbuf, line `line` (from 0) of a "#MATCH" or
// "#MATCHHET" window. A line whose fields are damaged or out of range, or that names
// another layer, is refused with a message naming it; nothing moves then.
void DoMatchWindowClick(u16 kind, u32 line);
// Loads the compound whose name line was clicked in an SD window as a new layer.
void DoMolWindowClick(u16 slot, i32 line);

// A key typed in text window slot (character code, modifier code Shift 1 Option 2 Control 4).
void DoTextWindowKey(u16 slot, u8 key, u32 modifierCode);
// A press in the content of text window slot: its scroll bars (an arrow steps one line,
// the track above or below the thumb one page: the visible lines less one, repeated while
// held), or the click loop.
void TextWindowContentClick(u16 slot, Point where, u32 modifierCode);
// The lines a notch of the mouse wheel scrolls a text window.
constexpr i32 kWheelLines = 3;
// The mouse wheel turned over text window slot: notches > 0 towards the user scroll down
// kWheelLines lines each, < 0 up.
void TextWindowWheel(u16 slot, i32 notches);
// The user resized text window slot to width x height.
void GrowTextWindow(u16 slot, i16 width, i16 height);

} // namespace ormex
