// The raw-sequence commands of the menus: Edit > Paste > Raw Sequence To Model (the
// clipboard's text loaded as a raw-sequence layer) and the modelling-server menu's
// "Load Raw Sequence from Amino Acids..." and "... from Nucleotides...".
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/write_failures.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Handles the menu items that bring in a raw sequence, and refuses both routes while a layer
// already carries the raw-sequence flag. Pasted text is written to a scratch file and then opened
// like a document, while the load items go straight to DoOpen. RegisterSequenceMenuCommands ties
// the handlers to their menu items.
constexpr i16 kPasteRawSequence = 1;
constexpr i16 kLoadRawAminoAcids = 1;
constexpr i16 kLoadRawNucleotides = 2;

bool AnyRawSequenceLayer() {
    // nbLayer is the highest layer index, not a count, so the bound is inclusive; at -1 the loop
    // body does not run.
    for (i16 l = 0; l <= nbLayer; ++l)
        if (PDB[l].flags & kLayerRawSequence) return true;
    return false;
}

void DoPasteRawSequence(u16) {
    if (AnyRawSequenceLayer()) {
        ShowMessage("It is not possible to have more than one raw sequence at the same time. "
                    "Please, move the current "
                    "raw sequence  down into the model section of the alignment to make room for a "
                    "new raw sequence.",
                    0);
        return;
    }
    const std::string text = GetClipboardText();
    if (text.empty()) return;
    // Only the first character decides, so FASTA text that starts with a blank or an empty line
    // still leads to the question.
    const bool fasta = text[0] == '>';
    if (!fasta && !AskUserYesNo("The current text selection is not formatted as a fasta sequence. "
                                "Should we treat it as "
                                "a raw sequence and paste it into a new layer?"))
        return;
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, "scrap.txt");
    // Text without a header line gets one: ACDE becomes >rawseq, a line break, ACDE and a final
    // line break.
    const std::string content = (fasta ? std::string() : std::string(">rawseq\n")) + text + "\n";
    // An empty path stops here before any write, and the failure branch tells the two cases apart
    // by path[0].
    const bool written = path[0] && ReplaceFileAtomically(path, [&](int fd, const std::string &) {
                             return WriteAllToFd(fd, content.data(), content.size());
                         });
    if (!written) {
        // A path that could not be made was said with its reason already.
        if (path[0])
            ReportFailedWrite(FileNote("Cannot create file", path, errno).c_str());
        else
            NoteFailedWrite();
        return;
    }
    OpenDocumentFile(path, 1, 1);
    gMustRedrawWindow |= 0x2F;
}

void DoLoadRawSequenceItem(u16 item) {
    if (AnyRawSequenceLayer()) {
        ShowMessage("Sorry, you can't load more than one raw seq at the same time", 0);
        return;
    }
    // The last argument carries the kind of residue: 2 for the nucleotide item, 1 for amino acids.
    DoOpen(kOpenSequenceKind, 1, 1, item == kLoadRawNucleotides ? 2 : 1);
}

} // namespace

void RegisterSequenceMenuCommands() {
    RegisterMenuCommand(kMenuPaste, kPasteRawSequence, &DoPasteRawSequence);
    RegisterMenuCommands(kMenuKeldaModel, {kLoadRawAminoAcids, kLoadRawNucleotides},
                         &DoLoadRawSequenceItem);
}

} // namespace ormex
