// The modelling server and the motif server: login and status, the table of submitted
// jobs and their polling, result fetches, modelling requests, motif-search and remote
// alignment submissions.
//
// The password and the session token live in memory only (KM_Prefs; never saved, logged or
// shown) and go only to an https server: a login to a plain-http address is refused with a
// message. Replies are untrusted: every field is read with a bound, and an id from a reply
// names a file only when it passes the strict file-name rule.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// ---- login and status
// The interactive login: asks for the password, logs in, keeps password and token. 0 logged
// in, 1 not (a message was shown, or the user cancelled).
i32 DoKeldaModelLogin();
// One login request: 0 when the reply carried a token (which may be the refusal "TOKEN"),
// copied into tokenOut (64 bytes); 1 when no reply or no token came.
u32 KeldamodelLogin(const char *email, const char *password, char *tokenOut);
// One status request (of the job workId, or the account's when null), logging in again once
// when the server answers "Logout". 0 with the status (at most 62 characters) in statusOut
// when given; 1 otherwise.
i32 DoKeldaModelPoll(const char *workId, char *statusOut);
// The steps before every modelling-server action: a login when no password is known, then
// a status request (of workId, or the account's). true when the action may go on.
bool ModellingServerReady(const char *workId = nullptr);

// ---- jobs
// Enters a submitted job (kind 26 modelling request, 20 motif search, 25 template search)
// into the job table and the job submenu; refused ids (empty, with '/' or ':', dots only,
// longer than 31 characters) are said and not entered; a full table is said.
void RegisterKeldamodelWorkidTracking(const char *id, const char *title, u16 layer, i32 kind);
// A pick in the job submenu (interactive 1) or a periodic poll of one job (interactive 0).
void DoKeldaModelJobMenu(u16 item, u8 interactive);
// A modelling project's results into the file at path (with the progress window) or, when
// path is null, into *text (malloc'ed; the caller frees it). 0 done, 1 failure, also when
// the server says the job is still running.
i32 KeldamodelGet(const char *email, const char *token, const char *projectId, const char *path,
                  char **text);
// A template-search result page into path: 0 a finished result was stored, 1 still running
// or the transfer failed (the file is left as it was).
u32 BlastGet(const char *email, const char *token, const char *workId, const char *path);
// Copies the coordinates of PDB-format ATOM (else HETATM) records into the matching atoms
// of the layer (same chain, residue number and atom name); records that match nothing change
// nothing.
void DoReplaceCoordinatesFromPDB(i16 layer, const char *pdbText);

// ---- requests
// Uploads a project file: 0 a reply came (idOut, 16 bytes, holds the project id, empty when
// the reply named none), 1 nothing came.
u32 KeldamodelSubmit(const char *email, const char *token, const char *title,
                     const char *projectPath, char *idOut);
// The modelling requests of the modelling-server menu: for the current layer on the marked
// templates, and for the raw sequence.
void SubmitModelRequestForCurrentLayer();
void SubmitModelRequestForRawSequence();
// The project file name of a title: letters and digits kept, every other character '_',
// ".pdb" appended.
std::string ProjectFileName(const std::string &title);

// ---- motif and alignment servers
// Uploads a motif constraint file; 0 when a job was registered.
u32 DoSubmitSearch3D(const char *motifPath, i32 processId);
// Uploads the alignment section and applies the answer; always 1.
u32 DoSubmitRemoteAlignSelection(const char *alignPath);

} // namespace ormex
