// The modelling and motif servers' services.
#include "net/modelling_server.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "align/msf.h"
#include "align/threading.h"
#include "app/menus.h"
#include "app/opening.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/text_numbers.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "dialogs/entry_dialogs.h"
#include "model/layers.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/serials.h"
#include "net/http_transfer.h"
#include "net/import.h"
#include "net/net_dialogs.h"
#include "net/public_downloads.h"
#include "net/transfer_guard.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// At 60 ticks a second, 2160 / 60 = 36. It is added to TickCount() to give the time of the next
// check of the pending jobs.
constexpr u32 kJobPollTicks = 2160; // 36 seconds
// Item 1 of this menu switches the periodic check on and off; from item 3 on, each item stands for
// one slot of KM_submitted.
constexpr i16 kMenuJobs = 148;

std::string Base() {
    return kModelServerBase;
}

bool SecureServer() {
    return std::strncmp(kModelServerBase, "https://", 8) == 0;
}

// Overwrites the whole field and not just its first byte, so the rest of the secret does not
// linger behind an empty string. A cleared password also reads as "not entered yet" in the tests
// of password[0].
void ClearSecret(char *field, size_t size) {
    std::memset(field, 0, size);
}

// The preference test of every modelling-server action.
bool PreferencesDefined() {
    // Both fields are needed: the email identifies the user in every request to the modelling
    // server, and an empty submitURL counts as an undefined server.
    if (KM_Prefs->email[0] && KM_Prefs->submitURL[0]) return true;
    ClearSecret(KM_Prefs->password, sizeof KM_Prefs->password);
    ShowMessage("Please ensure that both your email and the KELDAMODEL web server are defined in "
                "the \"Kelda-Model Preferences\" dialog. Those parameters have to be entered only "
                "once as they are saved with all preferences. Only your password will be asked "
                "once per session.",
                0);
    // False is returned even when the dialog has just been filled in properly, so the action stops
    // here and the user has to choose it again.
    DoKeldaModelPrefsDlog();
    return false;
}

// Gives the query part that identifies the user, without a leading "&". It reads the token at the
// moment of the call, so it has to be called again after a login has changed the token.
std::string Identity() {
    return "uid=" + EncodeQueryValue(KM_Prefs->email) +
           "&token=" + EncodeQueryValue(KM_Prefs->token);
}

// The kinds are 26 (a modelling project), 20 (a motif search) and 25 (a template search), which
// falls to the last prefix. A job "ab12" of kind 26 titled "Test" gives "Mdl:ab12:Test"; a null
// title leaves nothing after the second colon.
std::string JobItemText(const RemoteJobRecord &r, const char *title) {
    const char *prefix = r.kind == 26 ? "Mdl:" : r.kind == 20 ? "S3D:" : "Tpl:";
    return std::string(prefix) + r.workUnit + ":" + (title ? title : "");
}

// A job is pending while its slot is in use and its status is 1; a finished job keeps its slot but
// has status 0.
bool AnyPending() {
    for (const RemoteJobRecord &r : KM_submitted)
        if (r.layer != kRemoteJobFree && r.status == 1) return true;
    return false;
}

// Only the status changes: the layer stays set, so the slot is not taken for free by the next
// submission and the menu item keeps pointing at its own job. Slot 0 is item 3, which gets the
// check mark.
void MarkFinished(int slot) {
    KM_submitted[slot].status = 0;
    if (MenuRef m = GetMenuHandle(kMenuJobs)) CheckMenuItem(m, static_cast<i16>(slot + 3), true);
}

// The FASTA record of the current layer's selected residues (name cut or filled to 27).
std::string SelectionFasta() {
    // One letter is added for each selected group, in group order; null groups are skipped. With
    // nothing selected the record is just its header line.
    std::string codes;
    const LayerRecord &L = PDB[currentControlLayer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected))
            codes += static_cast<char>(L.groups[g]->kind);
    char name[32];
    // "%-27.27s" both pads and cuts: a 5-character name gets 22 blanks and a 40-character name
    // loses 13, so the header always has the same width and fits in the 32 bytes.
    std::snprintf(name, sizeof name, "%-27.27s", L.name);
    return std::string(">") + name + "\n" + codes;
}

} // namespace

// ---------------------------------------------------------------- login and status

u32 KeldamodelLogin(const char *email, const char *password, char *tokenOut) {
    // Returns 0 with the token in tokenOut, which must hold 64 bytes, and 1 otherwise with
    // tokenOut untouched. The address is tested before the request is built, so on an unencrypted
    // server the password is never put into it.
    if (!SecureServer()) {
        ReportFailedTransfer("The modelling server's address must begin with https:// : a "
                             "password is sent only over an encrypted connection.");
        return 1;
    }
    HttpRequest request;
    request.url = Base() + "/workspace/index.php?func=account_login2&nxt=show_workspace";
    request.userAgent = true;
    request.post = true;
    request.postFields = "email=" + EncodeQueryValue(email ? email : "") +
                         "&password=" + EncodeQueryValue(password ? password : "");
    MemoryChunk reply;
    // The outcome of the transfer is not looked at here; a null reply.data below is what tells
    // that no answer came.
    HttpToMemory(request, &reply);
    // The body held the password: no copy of it stays in memory beyond this call.
    std::fill(request.postFields.begin(), request.postFields.end(), '\0');
    if (!reply.data) return 1;
    // Success hangs on the marker being present. A returned token may still be the word "TOKEN",
    // the sign of a refused password, which DoKeldaModelLogin tests for.
    const bool marked = std::strstr(reply.data, "&token=") != nullptr;
    const std::string token = TextAfterMarker(reply.data, "&token=", "\">", 63);
    // The token has been copied into its own string above, so the reply can be released before the
    // result is decided.
    std::free(reply.data);
    if (!marked) return 1;
    std::snprintf(tokenOut, 64, "%s", token.c_str());
    return 0;
}

// Asks for the password, then trades it for a token; 0 means that KM_Prefs holds both. Cancelling
// the window returns 1 and leaves the stored password as it was.
i32 DoKeldaModelLogin() {
    if (!PreferencesDefined()) return 1;
    char typed[40] = {};
    if (DoPasswordDlog(typed) != 0) return 1;
    // At most 31 characters are kept of what was typed; the local copy is then cleared, as
    // KM_Prefs holds the one needed for later logins of the session.
    std::snprintf(KM_Prefs->password, sizeof KM_Prefs->password, "%.31s", typed);
    ClearSecret(typed, sizeof typed);
    // Read before the transfer, so that SayTransferFailed can compare it with the count
    // afterwards. The other transfers in these functions take their count at the same point.
    const u32 stops = TransfersStoppedByUser();
    if (KeldamodelLogin(KM_Prefs->email, KM_Prefs->password, KM_Prefs->token) != 0) {
        // With an unencrypted address KeldamodelLogin has already given its own message, so a
        // second one is held back.
        if (SecureServer()) SayTransferFailed("Login failed: no response from server.", stops);
        return 1;
    }
    if (std::strcmp(KM_Prefs->token, "TOKEN") == 0) {
        // An empty password makes ModellingServerReady ask for it again at the next action; left
        // in place, the refused one would be taken as entered.
        ClearSecret(KM_Prefs->password, sizeof KM_Prefs->password);
        ReportFailedTransfer("Login failed: password has not been accepted. Please ensure that "
                             "both your email and the KELDAMODEL web server are defined in the "
                             "\"Kelda-Model Preferences\" dialog.");
        return 1;
    }
    return 0;
}

// Asks the server for the status, of one job when workId is given. A "Logout" answer means that
// the token no longer counts: it logs in again with the stored password and repeats the request
// once. Returns 0 when a status other than "Logout" came.
i32 DoKeldaModelPoll(const char *workId, char *statusOut) {
    if (!PreferencesDefined()) return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HttpRequest request;
        // The address is built anew in each pass, since Identity() must pick up the token that the
        // login at the end of the first pass has stored.
        request.url = Base() + "/workspace/index.php?pid=kmw10&format=ormexapp&" + Identity();
        if (workId) request.url += "&wid=" + EncodeQueryValue(workId);
        request.userAgent = true;
        MemoryChunk reply;
        HttpToMemory(request, &reply);
        if (!reply.data) return 1;
        const bool marked = std::strstr(reply.data, "<STATUS>") != nullptr;
        const std::string status = TextAfterMarker(reply.data, "<STATUS>", "<", 254);
        std::free(reply.data);
        if (!marked) return 1;
        if (status != "Logout") {
            // Writes at most 62 characters and the closing zero, so the caller's buffer needs 63
            // bytes. A null statusOut serves callers that only want to know whether the server
            // answers.
            if (statusOut) std::snprintf(statusOut, 63, "%.62s", status.c_str());
            return 0;
        }
        // Calls KeldamodelLogin and not DoKeldaModelLogin, so an expired token is renewed without
        // a password window. With no stored password, or after a second "Logout", the poll gives
        // up.
        if (attempt == 1 || !KM_Prefs->password[0] ||
            KeldamodelLogin(KM_Prefs->email, KM_Prefs->password, KM_Prefs->token) != 0)
            return 1;
    }
    return 1;
}

bool ModellingServerReady(const char *workId) {
    // A login that failed has said so; a password window cancelled asks for nothing more.
    if (!KM_Prefs->password[0]) DoKeldaModelLogin();
    // The password field, not the login's result, is the test: it is still empty after a cancelled
    // window and has been cleared again after a refused password.
    if (!KM_Prefs->password[0]) return false;
    const u32 stops = TransfersStoppedByUser();
    // This poll also renews an expired token, so the request that follows goes out with one the
    // server has just accepted.
    if (DoKeldaModelPoll(workId, nullptr) == 0) return true;
    SayTransferFailed("Sorry, the modelling server did not answer: nothing was asked of it.",
                      stops);
    return false;
}

// ---------------------------------------------------------------- jobs

void RegisterKeldamodelWorkidTracking(const char *id, const char *title, u16 layer, i32 kind) {
    // A null id becomes the empty one and is refused below, as are ids longer than 31 characters
    // and ids made of dots only, such as "..", which would name a folder.
    const std::string work = id ? id : "";
    // Ids name files in the download folder: only names of the strict rule are followed.
    if (work.empty() || work.size() > 31 || ImportFileName(work, "").empty() ||
        work.find_first_not_of('.') == std::string::npos) {
        ShowMessage(("The server's job id \"" + work.substr(0, 62) +
                     "\" cannot be followed by the program; note it to fetch the results later.")
                        .c_str(),
                    0);
        return;
    }
    // There is one timer for all jobs: a new submission puts the next check 36 seconds from now
    // for the earlier ones too.
    gNextPollKeldaModel = TickCount() + kJobPollTicks;
    // For a motif search (kind 20) DoSubmitSearch3D has already shown its own message with the id.
    if (kind != 20) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Job has been submitted as Workunit '%s'. You will be notified when "
                      "results are available.",
                      work.c_str());
        ShowMessage(text, 0);
    }
    // Takes the first free slot. The slot number also fixes the job's menu item, so the table and
    // the menu have to grow in step.
    for (int slot = 0; slot < kRemoteJobSlots; ++slot) {
        RemoteJobRecord &r = KM_submitted[slot];
        if (r.layer != kRemoteJobFree) continue;
        r.kind = static_cast<u32>(kind);
        r.layer = layer;
        std::snprintf(r.workUnit, sizeof r.workUnit, "%s", work.c_str());
        // Marks the job as pending; MarkFinished sets it to 0 once the results have been taken.
        r.status = 1;
        if (MenuRef m = GetMenuHandle(kMenuJobs)) {
            // Item 3 + slot: the fixed items and the earlier jobs come first.
            while (CountMenuItems(m) < slot + 2)
                AppendMenuItem(m, "-");
            // With slot 4, the loop above fills the menu up to 6 items, so this one becomes item
            // 7. DoKeldaModelJobMenu subtracts 3 to get back to slot 4.
            AppendMenuItem(m, JobItemText(r, title));
        }
        return;
    }
    // Reached only when no slot was free. The server already has the job by now, so the message
    // gives its id for a later import by hand.
    ShowMessage(("The table of followed jobs is full (64 jobs this run): the job '" + work +
                 "' is not followed; fetch its results with File > Import.")
                    .c_str(),
                0);
}

i32 KeldamodelGet(const char *email, const char *token, const char *projectId, const char *path,
                  char **text) {
    // Works in two ways. With a path, the project is stored in that file and `text` is not used;
    // without one, the coordinates come back as text in memory. Both return 0 only when results
    // came.
    HttpRequest request;
    request.url = Base() + "/workspace/index.php?func=getFile&file=getModellingFile&key=&model=1" +
                  (path ? "&type=project&show=download" : "&type=normal&show=text") +
                  "&userid=" + EncodeQueryValue(email ? email : "") +
                  "&token=" + EncodeQueryValue(token ? token : "") +
                  "&prjid=" + EncodeQueryValue(projectId ? projectId : "");
    request.userAgent = true;
    if (path) {
        request.downloadProgress = true;
        // A reply that says the job is still running is no project: nothing is stored.
        request.blastReply = true;
        return HttpToFile(request, path).result == kHttpDone ? 0 : 1;
    }
    MemoryChunk reply;
    // Cleared before the request, so that a "still running" left by an earlier job is not taken
    // for this one's answer.
    stillRunning = 0;
    HttpToMemory(request, &reply);
    if (!reply.data) return 1;
    // A running job returns 1 just as a failed transfer does; the flag is what lets callers tell
    // the two apart and choose their message.
    if (std::strstr(reply.data, "Status: running")) {
        stillRunning = 1;
        std::free(reply.data);
        return 1;
    }
    // On success the caller owns the text and has to release it with std::free. On every failure
    // *text is left alone, so callers start it at null.
    if (text)
        *text = reply.data;
    else
        std::free(reply.data);
    return 0;
}

// Sends the same query as DoKeldaModelPoll, but keeps the answer as a file instead of reading the
// status out of it. Returns 0 when the file was stored.
u32 BlastGet(const char *email, const char *token, const char *workId, const char *path) {
    HttpRequest request;
    request.url = Base() + "/workspace/index.php?pid=kmw10&format=ormexapp&uid=" +
                  EncodeQueryValue(email ? email : "") +
                  "&token=" + EncodeQueryValue(token ? token : "");
    if (workId) request.url += "&wid=" + EncodeQueryValue(workId);
    request.userAgent = true;
    request.blastReply = true;
    return HttpToFile(request, path).result == kHttpDone ? 0 : 1;
}

void DoReplaceCoordinatesFromPDB(i16 layer, const char *pdbText) {
    // Moves atoms of the layer to the positions given in the PDB text. Atoms are paired by chain,
    // residue number and atom name; those without a partner on the other side stay as they are,
    // and no atom is added or removed.
    if (!LayerHasGroups(layer) || !pdbText) return;
    LayerRecord &L = PDB[layer];
    // The records are searched for with the line break before them; the added one lets a record on
    // the very first line be found too.
    const std::string text = std::string("\n") + pdbText;
    size_t pos = 0;
    for (;;) {
        size_t at = text.find("\nATOM  ", pos);
        if (at == std::string::npos) at = text.find("\nHETATM", pos);
        if (at == std::string::npos) return;
        const size_t start = at + 1;
        // A last line without a line break gives npos here, which the minimum turns into the end
        // of the text.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        // Steps past this record's own leading line break but not the one that ends it, which the
        // search needs to find a record on the next line.
        pos = start + 1;
        // The z coordinate ends at column 54 (30 + 3 * 8), so a shorter line cannot hold a full
        // position.
        if (line.size() < 54) continue;
        // The name is taken with its blanks, as the comparison below covers all four columns: " CA
        // " and "CA  " are different atoms.
        const std::string name = line.substr(12, 4);
        const char chain = line[21];
        // The residue number as the group headers hold it (from 10000 the PDB writer prints
        // it in hybrid-36, "A000").
        char resNum[16];
        // The number is left-aligned and filled to four characters, so residue 57 becomes "57  ".
        // It is compared as text, so it has to be padded just like the group's resNum.
        std::snprintf(resNum, sizeof resNum, "%-4ld", ReadResidueNumber(line.c_str() + 22, 4));
        // Each coordinate from its own eight columns, one number with blanks around it; the
        // format's mark of an unknown position (above 9999.98) moves no atom.
        f64 xyz[3];
        // The three fields start at offsets 30, 38 and 46. All are read before anything is stored,
        // so a bad z cannot leave an atom with a new x and y and an old z.
        bool ok = true;
        for (std::size_t k = 0; k < 3 && ok; ++k)
            ok = FieldReal(line.c_str(), line.size(), 30 + 8 * k, 8, &xyz[k]) &&
                 std::isfinite(xyz[k]) && xyz[k] <= 9999.98;
        if (!ok) continue;
        // The first group with this chain and number is taken, and in it the first atom with this
        // name. When two lines name the same atom, the one handled later wins.
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            if (!G || G->chain != chain || std::strcmp(G->resNum, resNum) != 0) continue;
            for (u16 s = 0; s < G->atomCount; ++s)
                if (std::strncmp(L.atoms[g][s].name, name.c_str(), 4) == 0) {
                    // Coordinates and atom records of a group run in parallel, so index s serves
                    // for both.
                    for (int k = 0; k < 3; ++k)
                        G->coords()[s][k] = xyz[k];
                    break;
                }
            break;
        }
    }
}

// Serves the user's choice of a job (interactive set) and the periodic check (interactive zero).
// Item 1 switches the check; items from 3 on fetch the job of that slot and mark it finished when
// its results are complete.
void DoKeldaModelJobMenu(u16 item, u8 interactive) {
    if (item == 1) {
        KM_Prefs->pollJobs = KM_Prefs->pollJobs ? 0 : 1;
        if (MenuRef m = GetMenuHandle(kMenuJobs)) CheckMenuItem(m, 1, KM_Prefs->pollJobs != 0);
        // Zero means that no check is due: it is set when the check is switched off and also when
        // no job is pending.
        gNextPollKeldaModel = KM_Prefs->pollJobs && AnyPending() ? TickCount() + kJobPollTicks : 0;
        return;
    }
    // Item 2 and anything past the last slot belong to no job. Without this test the subtraction
    // below could index outside KM_submitted.
    if (item < 3 || item >= 3 + kRemoteJobSlots) return;
    const int slot = item - 3;
    RemoteJobRecord &r = KM_submitted[slot];
    if (r.layer == kRemoteJobFree) return;
    // A fetch the user asked for (the job's item chosen) that did not come is a failed
    // transfer; the periodic check says nothing and asks again later, and a job the server
    // says is still running stays pending.
    const u32 stops = TransfersStoppedByUser();
    const auto notFetched = [&]() {
        if (interactive && !stillRunning)
            SayTransferFailed("Sorry, the results of job " + std::string(r.workUnit) +
                                  " could not be downloaded.",
                              stops);
    };
    // notFetched reads this flag, and a transfer that fails early may not set it, so the state of
    // an earlier job has to be wiped first.
    stillRunning = 0;
    // Motif searches run on another server that takes only the job id, so no login or status poll
    // comes first. ImportMotifSearchResults leaves the path of the stored answer in
    // gPathAndFilename.
    if (r.kind == 20) {
        if (ImportMotifSearchResults(r.workUnit) != 0) return notFetched();
        std::FILE *f = OpenRegularFile(gPathAndFilename);
        char first[kLineMax] = {};
        if (f) {
            myfgets(f, first);
            std::fclose(f);
        }
        // The first line alone tells whether the search is over. A file that cannot be opened
        // leaves `first` empty and so counts as not done.
        const bool done =
            std::strncmp(first, "#SEARCH3D", 9) == 0 || std::strncmp(first, "Done.", 5) == 0;
        if (done) MarkFinished(slot);
        // Finished results open by themselves, even from the periodic check; an unfinished answer
        // is shown only to a user who asked for it.
        if (done || interactive) OpenNewTextWindowAt(gPathAndFilename);
        return;
    }
    char status[64] = {};
    // Besides reading the status, the poll renews an expired token, which the fetches below then
    // take from KM_Prefs.
    if (DoKeldaModelPoll(r.workUnit, status) != 0) return notFetched();
    if (r.kind == 26) {
        char *text = nullptr;
        // The status is not used for this kind: KeldamodelGet finds out from its own reply whether
        // the project is still running.
        if (KeldamodelGet(KM_Prefs->email, KM_Prefs->token, r.workUnit, nullptr, &text) != 0)
            return notFetched();
        char question[200];
        std::snprintf(question, sizeof question,
                      "KeldaModel Workunit '%s' results are ready. Would  you like to replace the "
                      "coordinates of the associated structure with modeling results?",
                      r.workUnit);
        // The job is marked finished below whatever the answer, so a user who declines is not
        // asked again at every check.
        if (AskUserYesNo(question)) {
            // The structure the job was submitted for; when it is gone, the current one only
            // when the user says so.
            i16 layer = static_cast<i16>(r.layer);
            if (!LayerHasGroups(layer)) {
                layer = AskUserYesNo("The layer the job was submitted for is no longer loaded. "
                                     "Replace the coordinates of the current layer instead?")
                            ? currentControlLayer
                            : -1;
            }
            // The -1 of a declined second question fails this test too, so nothing is replaced
            // then.
            if (LayerHasGroups(layer)) DoReplaceCoordinatesFromPDB(layer, text);
        }
        // The text belongs to this function after a successful KeldamodelGet, and is released
        // whether or not it was used.
        std::free(text);
        MarkFinished(slot);
        return;
    }
    if (r.kind == 25) {
        const std::string path = DownloadFolderPath(std::string(r.workUnit) + ".txt");
        if (BlastGet(KM_Prefs->email, KM_Prefs->token, r.workUnit, path.c_str()) != 0)
            return notFetched();
        // The file is stored at each fetch, but only the status "OK" ends the job; with any other
        // status it stays pending and a later fetch replaces the file.
        if (std::strcmp(status, "OK") == 0) MarkFinished(slot);
        if (interactive) OpenNewTextWindowAt(path.c_str());
    }
}

// ---------------------------------------------------------------- imports of results

namespace {

// The results of a project that did not come: a project still running is said (the server
// answered), anything else is a failed transfer.
void SayResultsNotFetched(const std::string &id, u32 stopsBefore) {
    if (stillRunning)
        ShowMessage(("The results of project " + id + " are not available yet.").c_str(), 0);
    else
        SayTransferFailed("Sorry, the results of project " + id + " could not be downloaded.",
                          stopsBefore);
}

} // namespace

// Loads a project as a new document, or takes only its coordinates for the current layer. The id
// is checked first, so a name that cannot become a file costs neither a login nor a question.
void ImportModellingResults(const char *projectId) {
    const std::string id = projectId ? projectId : "";
    const std::string name = ImportFileName(id, ".pdb");
    if (name.empty()) {
        ShowNameRefused(id);
        return;
    }
    if (!ModellingServerReady(id.c_str())) return;
    // nbLayer is the index of the last layer, so zero already means that one is loaded; with an
    // empty stack no question is asked.
    if (nbLayer >= 0) {
        if (AskUserYesNo("Before loading a project, I need to discard all layers. Still want to "
                         "proceed?")) {
            DisposeAll();
        } else {
            if (AskUserYesNo("Would  you like to replace just the coordinates of the current "
                             "layer with the modelling results?")) {
                char *text = nullptr;
                const u32 stops = TransfersStoppedByUser();
                // The null path asks for plain text in memory, since only coordinates are wanted;
                // the call further down gives a path to get the whole project file.
                if (KeldamodelGet(KM_Prefs->email, KM_Prefs->token, id.c_str(), nullptr, &text) ==
                    0) {
                    DoReplaceCoordinatesFromPDB(currentControlLayer, text);
                    std::free(text);
                } else {
                    SayResultsNotFetched(id, stops);
                }
            }
            // Keeping the layers ends the import here, whether the coordinates were replaced,
            // could not be fetched or were declined.
            return;
        }
    }
    const std::string path = DownloadFolderPath(name);
    const u32 stops = TransfersStoppedByUser();
    if (KeldamodelGet(KM_Prefs->email, KM_Prefs->token, id.c_str(), path.c_str(), nullptr) != 0) {
        SayResultsNotFetched(id, stops);
        return;
    }
    OpenDocumentFile(path, 1);
}

void ImportTemplateSearchResults(const char *jobId) {
    const std::string id = jobId ? jobId : "";
    const std::string name = ImportFileName(id, ".txt");
    if (name.empty()) {
        ShowNameRefused(id);
        return;
    }
    if (!ModellingServerReady(id.c_str())) return;
    const std::string path = DownloadFolderPath(name);
    const u32 stops = TransfersStoppedByUser();
    // There are three outcomes: the stored file is opened, a search still running is said, and
    // anything else is a failed transfer.
    if (BlastGet(KM_Prefs->email, KM_Prefs->token, id.c_str(), path.c_str()) == 0)
        OpenNewTextWindowAt(path.c_str());
    else if (stillRunning)
        ShowMessage("Blast is still running", 0);
    else
        SayTransferFailed(
            "Sorry, the template-search results of job " + id + " could not be downloaded.", stops);
}

void SubmitTemplateSearch() {
    if (!ModellingServerReady()) return;
    HttpRequest request;
    request.url = Base() + "/workspace/index.php?func=tools_targetidentification2&userid=" +
                  EncodeQueryValue(KM_Prefs->email) + "&token=" + EncodeQueryValue(KM_Prefs->token);
    request.userAgent = true;
    request.uploadProgress = true;
    // Each entry is a field name, its text and the path of a file to send; here the third part is
    // empty throughout. Only the selected residues go out, under the name of the current layer.
    request.form = {
        {"email", KM_Prefs->email, {}},  {"title", PDB[currentControlLayer].name, {}},
        {"submittype", "teident", {}},   {"sequence", SelectionFasta(), {}},
        {"interpro", "false", {}},       {"simpleblast", "true", {}},
        {"simpleblasteval", "0.1", {}},  {"simpleblastmatrix", "blosum62, 11(G), 1(E)", {}},
        {"simpleblastfilter", "no", {}}, {"sblastdescriptions", "500", {}},
        {"sblastalignments", "500", {}}};
    MemoryChunk reply;
    const u32 stops = TransfersStoppedByUser();
    HttpToMemory(request, &reply);
    // No reply and a reply without an id both end in an empty id, so one message serves for both.
    const std::string id = reply.data ? TextAfterMarker(reply.data, "&prjid=", "\">", 15) : "";
    std::free(reply.data);
    if (id.empty()) {
        SayTransferFailed("Submission failed", stops);
        return;
    }
    // A template search belongs to no layer: the 0 merely marks the slot as used, and fetching a
    // job of kind 25 does not read it.
    RegisterKeldamodelWorkidTracking(id.c_str(), PDB[currentControlLayer].name, 0, 25);
}

i32 ImportMotifSearchResults(const char *jobId) {
    const std::string id = jobId ? jobId : "";
    const std::string path = DownloadFolderPath(ImportFileName(id, ""));
    if (ImportFileName(id, "").empty() || path.empty()) {
        ShowNameRefused(id);
        return 1;
    }
    HttpRequest request;
    request.url =
        std::string(kMotifServerBase) + "/cgi-bin/viewmotif.cgi?id=" + EncodeQueryValue(id);
    // Set before the transfer, since DoKeldaModelJobMenu opens the answer through this global and
    // not through a returned path.
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    return HttpToFile(request, path).result == kHttpDone ? 0 : 1;
}

// ---------------------------------------------------------------- requests

std::string ProjectFileName(const std::string &title) {
    // Turns every character that is not a letter or digit into "_", so slashes and dots cannot
    // lead out of the folder: "My prot-2/b" becomes "My_prot_2_b.pdb". Titles that differ only in
    // such characters share one file name.
    std::string name = title;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + ".pdb";
}

// Returns 0 as soon as any reply came, even one without a job id, so callers have to test idOut
// for being empty as well. idOut must hold 16 bytes: up to 15 characters and the closing zero.
u32 KeldamodelSubmit(const char *email, const char *token, const char *title,
                     const char *projectPath, char *idOut) {
    idOut[0] = 0;
    HttpRequest request;
    request.url = Base() + "/workspace/index.php?func=modelling_project2&userid=" +
                  EncodeQueryValue(email ? email : "") +
                  "&token=" + EncodeQueryValue(token ? token : "");
    request.userAgent = true;
    request.uploadProgress = true;
    // The last entry has no text but a path: the project file itself is sent from there, so it
    // must be complete before this call.
    request.form = {{"email", email ? email : "", {}},
                    {"title", title ? title : "", {}},
                    {"remember", "remember", {}},
                    {"WHATCHECKreport", "includeWhatCheck", {}},
                    {"projectfile", {}, projectPath}};
    MemoryChunk reply;
    HttpToMemory(request, &reply);
    if (!reply.data) return 1;
    std::snprintf(idOut, 16, "%s", TextAfterMarker(reply.data, "&prjid=", "\">", 15).c_str());
    std::free(reply.data);
    return 0;
}

namespace {

// Asks for the project title; false when cancelled.
bool AskTitle(const char *proposed, char title[32], std::string *fileName) {
    char buf[104];
    // The window edits up to 103 characters. The file name is made from all of them, while the
    // title sent with the job is cut to 31.
    std::snprintf(buf, sizeof buf, "%s", proposed);
    if (DoGetStringDlog(buf, "KELDAMODEL submission", "Project Title") != 0) return false;
    *fileName = ProjectFileName(buf);
    std::snprintf(title, 32, "%.31s", buf);
    return true;
}

// The common end of both kinds of modelling request. `layer` is remembered with the job, so that
// the coordinates can go back into that layer when the results arrive.
void SubmitProject(const char *title, const std::string &path, u16 layer) {
    char id[16];
    const u32 stops = TransfersStoppedByUser();
    if (KeldamodelSubmit(KM_Prefs->email, KM_Prefs->token, title, path.c_str(), id) != 0 ||
        !id[0]) {
        SayTransferFailed("Submission failed", stops);
        return;
    }
    RegisterKeldamodelWorkidTracking(id, title, layer, 26);
}

std::string UsrStuffPath(const std::string &name) {
    char path[kPathMax];
    SetFilePathInLocal(path, gUsrStuffParID, name.c_str());
    return path;
}

// The project file of a submission is named by the program (usrstuff and the title): it is
// written as the program's own file (ReplaceOwnFile: only where the program may replace it,
// and, new in another user's usrstuff of a run as root, that user's), the layers by
// `writeLayers` into the staged file whose path it is given, and sent from the folder it was
// written in (its name kept bound there). Otherwise the run says which
// file and why, and nothing is written or sent; false then, and when a layer could not be
// written (the writer said why).
bool WriteProjectFile(const std::string &path,
                      const std::function<bool(const char *)> &writeLayers) {
    std::string why;
    if (ReplaceOwnFile(
            path, [&](int, const std::string &temp) { return writeLayers(temp.c_str()); }, &why,
            true))
        return true;
    if (!why.empty())
        ReportFailedWrite(
            FileNote("Cannot write the project file", path, why + "; nothing was sent").c_str());
    return false;
}

} // namespace

void SubmitModelRequestForCurrentLayer() {
    // Read once and used throughout, so the layer checked here is also the one that is written and
    // followed.
    const i16 current = currentControlLayer;
    bool otherTemplate = false;
    // The target's own template mark does not count: a model needs at least one other layer to be
    // built on.
    for (i16 l = 0; l <= nbLayer; ++l)
        otherTemplate = otherTemplate || (l != current && (PDB[l].flags & kLayerTemplate));
    if (nbLayer < 0 || !otherTemplate) {
        ShowMessage(
            "Use the LayerInfo Window to select at least one modelling template (mdl column)", 0);
        return;
    }
    const i16 ref = gAlignRefSeq;
    if (!LayerInStack(ref) || !(PDB[ref].flags & kLayerTemplate)) {
        ShowMessage(
            "Cannot proceed: the Reference Layer (*) is not selected as a possible modelling "
            "template. Choose a different Reference Layer using the KeldaModel menu, or mark "
            "the current reference Layer as a suitable template in the Layer Info Window.",
            0);
        return;
    }
    // Asked only after the layers have passed the tests above, so no password is requested for a
    // submission that could not be made.
    if (!ModellingServerReady()) return;
    char title[32];
    std::string fileName;
    if (!AskTitle(PDB[current].name, title, &fileName)) return;
    const std::string path = UsrStuffPath(fileName);
    if (path.empty() || !WriteProjectFile(path, [&](const char *file) {
            // The order in the file is fixed: the reference layer first, then the other templates
            // in stack order, and the target last. The first layer that fails stops the rest.
            bool written = pdb_Output(ref, file, 1, 0, 0, 21) == 0;
            for (i16 l = 0; l <= nbLayer && written; ++l)
                if (l != current && l != ref && (PDB[l].flags & kLayerTemplate))
                    written = pdb_Output(l, file, 1, 0, 0, 21) == 0;
            // The target is written as a raw sequence whatever it is, so the flag is set for the
            // duration of the writing and its former state is noted here.
            const u32 raw = PDB[current].flags & kLayerRawSequence;
            PDB[current].flags |= kLayerRawSequence;
            written = written && pdb_Output(current, file, 1, 0, 0, 13) == 0;
            // Runs after a failed write as well, and clears the flag only when it was not set
            // before; otherwise the target would stay marked as raw, or lose a mark of its own.
            if (!raw) PDB[current].flags &= ~static_cast<u32>(kLayerRawSequence);
            return written;
        }))
        return;
    SubmitProject(title, path, static_cast<u16>(current));
}

void SubmitModelRequestForRawSequence() {
    if (!ModellingServerReady()) return;
    i16 raw = -1;
    // The loop stops at the first match, so with several raw sequences loaded the one lowest in
    // the stack is the target.
    for (i16 l = 0; l <= nbLayer && raw < 0; ++l)
        if (PDB[l].flags & kLayerRawSequence) raw = l;
    if (raw < 0) {
        ShowMessage("Before sending a request, you need to load the raw sequence to be modelled, "
                    "and align it at best against your template in the \"Align Window\".",
                    0);
        return;
    }
    // The target gets the reference's backbone where they are aligned, as the threading
    // display does, before the layers are written.
    if (LayerInStack(gAlignRefSeq) && gAlignRefSeq != raw) ThreadRefOntoQuery(gAlignRefSeq, raw);
    char title[32];
    std::string fileName;
    if (!AskTitle(PDB[raw].name, title, &fileName)) return;
    const std::string path = UsrStuffPath(fileName);
    if (path.empty() || !WriteProjectFile(path, [](const char *file) {
            // Unlike the request for the current layer, this one writes every loaded layer in
            // stack order, the target among them, whether or not it is marked as a template.
            bool written = true;
            for (i16 l = 0; l <= nbLayer && written; ++l)
                written = pdb_Output(l, file, 1, 0, 0, 5) == 0;
            return written;
        }))
        return;
    SubmitProject(title, path, static_cast<u16>(raw));
}

// ---------------------------------------------------------------- motif and alignment

u32 DoSubmitSearch3D(const char *motifPath, i32 processId) {
    // The preferences hold one name, so it is sent as both first and last name below; a user
    // without one goes out as "anonymous".
    const std::string name = KM_Prefs->userName[0] ? KM_Prefs->userName : "anonymous";
    HttpRequest request;
    request.url = std::string(kMotifServerBase) + "/cgi-bin/motifsearch.cgi";
    request.userAgent = true;
    request.uploadProgress = true;
    request.form = {{"motif", {}, motifPath ? motifPath : ""},
                    {"f_name", name, {}},
                    {"l_name", name, {}},
                    {"e_mail", KM_Prefs->email, {}},
                    {"processID", std::to_string(processId), {}}};
    MemoryChunk reply;
    const u32 stops = TransfersStoppedByUser();
    HttpToMemory(request, &reply);
    // The test for a null reply comes first, as strstr may not be given one; the marker is looked
    // for only in an answer that came.
    const bool marked = reply.data && std::strstr(reply.data, "<body>") != nullptr;
    const std::string id = marked ? TextAfterMarker(reply.data, "<body>", "<\n", 62) : "";
    std::free(reply.data);
    if (id.empty()) {
        SayTransferFailed("Sorry, the motif search could not be submitted.", stops);
        return 1;
    }
    char text[300];
    std::snprintf(text, sizeof text,
                  "Job submitted. ID is '%s'. You will be notified when results are available (you "
                  "can check status using the KeldaModel Check Status menu).",
                  id.c_str());
    // Up to 62 characters of the id are shown here, but RegisterKeldamodelWorkidTracking follows
    // only ids of at most 31; a longer one brings its own message and the job is not followed.
    ShowMessage(text, 0);
    // Only the file name goes into the menu: "/tmp/site.txt" gives "site.txt", and a path without
    // a slash is used whole. A null path stays null, which JobItemText turns into an empty title.
    const char *slash = motifPath ? std::strrchr(motifPath, '/') : nullptr;
    RegisterKeldamodelWorkidTracking(id.c_str(), slash ? slash + 1 : motifPath,
                                     static_cast<u16>(currentControlLayer), 20);
    return 0;
}

u32 DoSubmitRemoteAlignSelection(const char *alignPath) {
    char result[kPathMax];
    // The name is the same for every request, and no path is handed to UpdateAlignmentSelection
    // below, so look at that function before changing the name or the folder.
    SetFilePathInLocal(result, gTempParID, "AlignSelectionResult.txt");
    HttpRequest request;
    request.url = std::string(kMotifServerBase) + "/cgi-bin/align.cgi";
    request.userAgent = true;
    request.uploadProgress = true;
    request.form = {{"fasta", {}, alignPath ? alignPath : ""}};
    const u32 stops = TransfersStoppedByUser();
    const HttpOutcome got = HttpToFile(request, result);
    if (got.result != kHttpDone) {
        // An answer that did not come is said, and nothing is read: an answer of an earlier
        // request may still lie in the file. An answer's file that could not be made has said
        // so (a failed write).
        if (got.result != kHttpNotStarted || got.detail.empty())
            SayTransferFailed("Sorry, the remote alignment could not be done: no answer came "
                              "from the aligner.",
                              stops);
        return 1;
    }
    // Called only after a complete transfer, when the file holds the answer to this very request.
    UpdateAlignmentSelection();
    return 1;
}

} // namespace ormex
