// Loading a structure or sequence document with the user's loading policy: the one road by
// which a file becomes layers, whoever asks (the File menu, the recent files, documents
// handed to the program, the command line, and the script's open commands, the imports and
// the text-window links). The frame adds its windows around it (app/opening.h); the load
// itself needs no window and runs in the tests of this module.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

struct LoadOptions {
    // 1: the reader may show its progress window and ask its questions (the number of
    // models of a multi-model file); 0: it asks nothing.
    u8 interactive = 1;
    // false: only the first model is read and given its loading policy, then the load
    // stops (the symmetry copies complete the work themselves).
    bool finish = true;
    // 0 a structure file, 1 protein sequences, 2 nucleotide sequences (the reader's
    // gLoadRawSeqFlag for the time of the load; cleared at the end unless the load stopped
    // after its first model).
    u8 rawSequence = 0;
    // The folder and volume the new layers keep (0 on this platform).
    u32 folder = 0;
    i16 volume = 0;
};

struct LoadResult {
    std::string path;                  // the absolute path of the document
    std::string name;                  // the name of its layers
    std::string logPath;               // the load log ("" when it could not be created)
    std::vector<i16> layers;           // the layers added, in order
    std::vector<std::string> messages; // the notes of this load, in the order shown
    bool opened = false;               // the document could be read (a regular file, gzip expanded)
    bool failed = false;               // a layer could not be read (it was removed again)
    bool tableFull = false;            // the layer table filled up before the last model
    bool stopped = false;              // finish was false and the first model was read
    bool ownFile = false;              // the document carried this program's tag records
    // What the document was read as, whatever the caller asked: 0 coordinates, 1 protein
    // sequences, 2 nucleotide sequences (a FASTA file asked for as a structure is read as
    // sequences, and as nucleotides when the user takes its letters as DNA). The kind its
    // recent-files entry records, so that reopening it reads it the same way.
    u8 rawSequence = 0;
};

// Reads every model of the document at path into new layers after nbLayer and applies the
// loading policy to each (secondary structure, alignment columns, draw order, the fit and
// alignment onto the reference layer, the colouring and display flags of the loading
// preferences), then gives the layers of a complete load one new layer group (none when
// the document is this program's own and its attributes are kept, when the load failed or
// stopped after its first model). Writes the load log into the run's temporary folder.
// Each note is shown through ShowMessage as it arises and listed in the result. A path whose
// absolute form is too long for the layers' path buffer is refused (FileNameTooLongNote, which
// names it) before anything is read. Layers loaded before are never touched; a layer that cannot be
// read is removed again.
LoadResult LoadDocument(const std::string &path, const LoadOptions &options);

} // namespace ormex
