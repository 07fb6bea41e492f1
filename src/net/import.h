// The Import command: fetching things by name (a structure by code or keywords, a template,
// a compound, a sequence, a database entry, a density map, the hits of sequence searches of
// the selection) and opening what came as a layer, a raw-sequence layer, a map or a text
// window.
//
// The text is the user's (typed, clicked in a list, or given by a script): it reaches
// queries only percent-encoded, requests to the download server as it stands, and file
// names only through the strict file-name rule (ImportFileName); it never reaches a shell.
#pragma once
#include "platform/types.h"

namespace ormex {

struct SocketInfo;

// Imports text as kind (-1: ask in the Import window). 1 when no download server is
// defined, when the local PDB folder does not hold the entry, or (kind 6) the download
// server's result when the last resort failed; 0 otherwise, also after failures reported by
// a message.
u8 DoImport(const char *text, i16 kind);
// The same import through the download server given (whose connection record receives the
// descriptor): DoImport passes the user's setting, a script its own server. The second
// server of the settings stays the fallback of both.
u8 DoImportFrom(SocketInfo &server, const char *text, i16 kind);

// The remote modelling and motif services' imports (modelling results, template-search
// results, a template search of the selection, motif-search results).
void ImportModellingResults(const char *projectId);
void ImportTemplateSearchResults(const char *jobId);
void SubmitTemplateSearch();
i32 ImportMotifSearchResults(const char *jobId);
// Reads a remote alignment's answer (temp "AlignSelectionResult.txt") into the alignment.
void UpdateAlignmentSelection();
// Fit > Align Selected Columns: writes the request for the columns of the selected residues
// (all columns when the user agrees, nothing selected) into temp "AlignSelection.txt" and
// posts it to the remote aligner, whose answer is read back into the alignment.
void DoRemoteAlignSelection();

} // namespace ormex
