// The text files the alignment writes and reads back: the formatted alignment, FASTA
// records, the gapped FASTA of all layers, the correspondence table of the selected
// residues, the request and answer of the remote alignment exchange, and the Tressel file
// of the modelling target against its template.
//
// Every writer builds the whole text first and puts it in place of the file in one atomic
// replacement: a failed save leaves the former file as it was. "Cannot create file" and 1
// when the file cannot be written; 0 otherwise.
#pragma once
#include <cstdio>
#include <string>

#include "platform/types.h"

namespace ormex {

class LineSource;

// Writes text into path atomically; on failure shows "Cannot create file" and answers 1.
u32 WriteAlignmentText(const char *path, const std::string &text);

// How many columns the formatted alignment and the Tressel file cover: the longest
// alignment length of all layers, or the alignment window's width in columns when it is
// open and wider.
i32 AlignmentColumnsShown();

// The name field of one line: the layer's name cut or padded to 16 characters and two
// blanks; with gWriteAAnb a number column ("%-4u " of the residue number of the layer's
// first amino acid in the block, or five blanks; numbered is false for the extra passes).
// The search for that amino acid starts at group fromGroup (every group before it lies
// before the block).
void WriteSeqName(i16 layer, i32 firstColumn, u16 width, bool numbered, std::string &out,
                  u32 fromGroup = 0);
// The formatted alignment in blocks of perLine columns (1..2048; other values are taken
// to the nearest bound), with the passes, similarity line and dots the settings ask for.
std::string FormatAlignedSeq(u16 perLine);
u32 DumpAlignedSeq(const char *path, u16 perLine);

// The FASTA record of one layer (its placed residues in group order, terminal
// pseudo-groups left out), perLine codes a line, then one more line feed.
std::string FastaRecord(i16 layer, u32 perLine);
// The raw-sequence layer's record into an open stream (50 a line); an empty record when
// there is no raw sequence. Answers 0.
u32 DumpFastA(std::FILE *stream);
// One layer's record into a file, gNbAAperLine codes a line (at least 1).
u32 DumpSeq(i16 layer, const char *path);
// Every layer over columns 0..M (M the largest placed column): '-' for a gap or a
// terminal pseudo-group; with codons three letters a column. 50 columns a line (20 with
// codons).
std::string FormatGappedFasta(u32 codons);
u32 DumpGappedFasta(const char *path, u32 codons);
// The layers marked in the layers window over the columns where one of them has a
// selected residue: name, then per column "%c%s\t%c\t" or "-\t\t".
std::string FormatSelectedCorrespondTable();
u32 DumpSelectedCorrespondTable(const char *path);

// The remote alignment request over columns lo..hi: per layer ">index lo hi name" and the
// letters of its placed groups in the range.
std::string FormatAlignSelectionRequest(i32 lo, i32 hi);
// The column range of the selected placed residues; false when nothing is selected (or
// everything selected sits in column 0).
bool SelectedColumnRange(i32 *lo, i32 *hi);
// Reads the remote answer (records ">layer lo hi" and the realigned letters with '-'
// for gaps) and gives the layers' residues in each range the answer's columns. A record
// whose letters do not match the residues of its range, or whose range is not what the
// layer holds, is refused with a message and nothing changes. 0 done, 1 refused.
u32 UpdateAlignmentSelection(const char *path);

// The Tressel file of the raw-sequence layer against the reference: the empty columns
// are purged first, then the file is written whole.
std::string FormatTresselAlignment();
u32 SaveTresselAlignment(const char *path);
// Reads a Tressel file: both letter columns are checked against the reference and the
// raw sequence before anything changes; then the raw residues take the columns of the
// reference residues they face, the rest is completed and the empty columns purged.
// 0 done, 1 refused (with the message the file deserves; none when no raw sequence).
u32 LoadTresselAlignment(const char *path);
// Reads lines of a Tressel file into line (size bytes) up to the first one that starts with
// '*', the opening of its column block: 0 when line holds it (the block's lines follow), 1
// when the file ended first. Everything before it (the header and the two names) is passed
// over.
i16 GetStartOfalignement(LineSource &src, char *line, std::size_t size);

} // namespace ormex
