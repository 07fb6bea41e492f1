// The network settings dialog and the Import window.
#include "net/net_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "dialogs/dialog.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Builds the network, Import, modelling-server and password dialogs and moves their fields to and
// from the shared settings. The network, preferences and password dialogs share one path: the
// template is registered under its number, then RunDialog gets a DialogRunner with that number,
// the accept function that stores the fields and, for the first two, an init function that fills
// them. The Import window runs its own ModalDialog loop instead, because any of its buttons but
// Cancel ends it with an import kind as the answer. Settings go straight into gSocketInfo,
// gSocketInfo2, ORMEX_PDB_PATH and KM_Prefs, while the password passes through gPasswordOut.
DialogItemSpec Item(u16 kind, i16 top, i16 left, i16 bottom, i16 right, std::string text = {},
                    i16 id = 0) {
    return DialogItemSpec(kind, Rect{top, left, bottom, right}, std::move(text), id);
}

void RegisterNetworkTemplate() {
    DialogSpec spec;
    spec.number = kNetworkDialog;
    spec.title = "Network";
    spec.width = 460;
    spec.height = 250;
    // An item's number is its place in this list, counted from 1, and InitNetwork and
    // AcceptNetwork use those numbers directly. Inserting or moving an entry shifts the later
    // ones, so a new item belongs at the end unless both functions change with it.
    spec.items = {
        Item(kButtonDialogItem, 212, 368, 236, 448, "OK"),                           // 1
        Item(kButtonDialogItem, 212, 276, 236, 356, "Cancel"),                       // 2
        Item(kStaticTextDialogItem, 10, 12, 28, 448, "Download server"),             // 3
        Item(kEditTextDialogItem, 34, 110, 52, 320),                                 // 4
        Item(kEditTextDialogItem, 34, 380, 52, 448),                                 // 5
        Item(kEditTextDialogItem, 150, 110, 168, 448),                               // 6
        Item(kStaticTextDialogItem, 34, 12, 52, 105, "Host:"),                       // 7
        Item(kStaticTextDialogItem, 34, 330, 52, 375, "Port:"),                      // 8
        Item(kStaticTextDialogItem, 126, 12, 144, 448, "Folder of local PDB files"), // 9
        Item(kStaticTextDialogItem, 150, 12, 168, 105, "Folder:"),                   // 10
        Item(kStaticTextDialogItem, 68, 12, 86, 448, "Second download server"),      // 11
        Item(kStaticTextDialogItem, 92, 12, 110, 105, "Host:"),                      // 12
        Item(kStaticTextDialogItem, 92, 330, 110, 375, "Port:"),                     // 13
        Item(kEditTextDialogItem, 92, 110, 110, 320),                                // 14
        Item(kEditTextDialogItem, 92, 380, 110, 448),                                // 15
        Item(kStaticTextDialogItem, 178, 12, 196, 448,
             "Host 0.0.0.0 or port 0: no server"), // 16
    };
    RegisterDialogTemplate(spec);
}

// The local buffer is one byte longer than the host field and starts zeroed, so the text ends
// properly even when the host fills its field to the last byte.
void SetHost(DialogRef d, i16 item, const SocketInfo &s) {
    char host[sizeof s.host + 1] = {};
    std::memcpy(host, s.host, sizeof s.host);
    SetCStrItem(d, item, host);
}

void InitNetwork(DialogRef d) {
    SetHost(d, 4, gSocketInfo);
    SetLongStrItem(gSocketInfo.port, d, 5);
    SetCStrItem(d, 6, ORMEX_PDB_PATH);
    SetHost(d, 14, gSocketInfo2);
    SetLongStrItem(gSocketInfo2.port, d, 15);
}

// A port field: a whole number from 0 to 65535, or a message naming the field.
bool ReadPort(DialogRef d, i16 item, const char *which, i32 *port) {
    // The port is written only after the whole text has passed, so a refused entry leaves the
    // earlier value in place.
    const std::string text = GetDialogItemText(d, item);
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Blanks after the number are allowed: "80 " leaves end at the terminator and gives 80, while
    // "80a" leaves it at 'a' and is refused below.
    while (end && *end == ' ')
        ++end;
    // A number too large for a long comes back from strtol as the largest long, so the range test
    // refuses it too. The message quotes at most 20 characters of the entry.
    if (text.empty() || !end || *end || v < 0 || v > 65535) {
        const std::string message = std::string("The port of the ") + which +
                                    " must be a number from 0 to 65535: \"" + text.substr(0, 20) +
                                    "\" was not stored.";
        ShowMessage(message.c_str(), 0);
        return false;
    }
    *port = static_cast<i32>(v);
    return true;
}

// The fields are stored independently of each other: a refused port or folder keeps its old value,
// while the hosts and the other accepted fields are still stored.
void AcceptNetwork(DialogRef d) {
    const std::string host = GetDialogItemText(d, 4);
    std::snprintf(gSocketInfo.host, sizeof gSocketInfo.host, "%.31s", host.c_str());
    ReadPort(d, 5, "download server", &gSocketInfo.port);
    // The folder of local PDB files is kept whole or not at all (a shortened path would be
    // another folder): one too long is refused and the folder stays as it was.
    const std::string folder = GetDialogItemText(d, 6);
    // The copy below has no bound of its own and writes the text plus its terminator, so it relies
    // on the length check before it. This line stops the build if the two length constants drift
    // apart.
    static_assert(kPdbPathLen == kPathMax);
    if (PathFitsOrSay(folder)) std::memcpy(ORMEX_PDB_PATH, folder.c_str(), folder.size() + 1);
    const std::string host2 = GetDialogItemText(d, 14);
    std::snprintf(gSocketInfo2.host, sizeof gSocketInfo2.host, "%.31s", host2.c_str());
    ReadPort(d, 15, "second download server", &gSocketInfo2.port);
}

// The kinds of the Import window's buttons, their texts and places.
struct ImportButton {
    i16 kind;
    const char *text;
};
// The order sets the layout: entry 0 is placed by itself as item 1, and the others fill the grid
// by their index. The kind serves as the button's control ID and as the answer of DoImportDlog, so
// no kind may be 2, which is Cancel's ID.
constexpr ImportButton kImportButtons[] = {
    {1, "Structure by code or keywords"},          {5, "Structure from the local PDB folder"},
    {6, "Template structure (code and chain)"},    {7, "Compound (PubChem id)"},
    {8, "Protein sequence (accession or search)"}, {9, "Sequence database entry"},
    {10, "Modelling results (project id)"},        {11, "Sequence database entry as text"},
    {12, "Template-search results (job id)"},      {18, "Electron density map (code)"},
    {20, "Motif-search results (job id)"},         {21, "Other"}};

void RegisterImportTemplate() {
    DialogSpec spec;
    spec.number = kImportDialog;
    spec.title = "Import";
    spec.width = 520;
    spec.height = 300;
    // Item 1 is the kind-1 button, item 2 Cancel, 3 the prompt, 4 the field; the other
    // buttons follow, found by their control IDs.
    spec.items.push_back(Item(kButtonDialogItem, 80, 12, 102, 256, kImportButtons[0].text, 1));
    spec.items.push_back(Item(kButtonDialogItem, 264, 420, 288, 508, "Cancel", 2));
    spec.items.push_back(Item(kStaticTextDialogItem, 10, 12, 28, 508,
                              "Code, accession, keywords or id, then what to import:"));
    spec.items.push_back(Item(kEditTextDialogItem, 36, 12, 56, 508, "", 4));
    for (size_t i = 1; i < std::size(kImportButtons); ++i) {
        // Two columns of six rows, filled downwards; index 0 is the place of the kind-1 button
        // added above. Index 1 gives row 1, column 0, so top 108 and left 12; index 6 gives row 0,
        // column 1, so top 80 and left 264. The last, index 11, ends at 242, above Cancel at 264;
        // a thirteenth button would start a third column at left 516, beyond the text field's
        // right edge.
        const i16 row = static_cast<i16>(i % 6), col = static_cast<i16>(i / 6);
        const i16 top = static_cast<i16>(80 + 28 * row);
        const i16 left = static_cast<i16>(12 + 252 * col);
        spec.items.push_back(Item(kButtonDialogItem, top, left, static_cast<i16>(top + 22),
                                  static_cast<i16>(left + 244), kImportButtons[i].text,
                                  kImportButtons[i].kind));
    }
    RegisterDialogTemplate(spec);
}

void RegisterModelServerTemplate() {
    DialogSpec spec;
    spec.number = kModelServerDialog;
    spec.title = "Kelda-Model Preferences";
    spec.width = 520;
    spec.height = 230;
    // InitModelServer and AcceptModelServer address these entries by position, 4 to 7 for the
    // texts and 8 for the check box, so the order must stay.
    spec.items = {
        Item(kButtonDialogItem, 192, 428, 216, 508, "OK"),                         // 1
        Item(kButtonDialogItem, 192, 336, 216, 416, "Cancel"),                     // 2
        Item(kStaticTextDialogItem, 10, 12, 28, 508, "Modelling server"),          // 3
        Item(kEditTextDialogItem, 34, 150, 52, 508),                               // 4
        Item(kEditTextDialogItem, 62, 150, 80, 508),                               // 5
        Item(kEditTextDialogItem, 90, 150, 108, 508),                              // 6
        Item(kEditTextDialogItem, 118, 150, 136, 508),                             // 7
        Item(kCheckBoxDialogItem, 150, 12, 168, 508, "Show this dialog at login"), // 8
        Item(kStaticTextDialogItem, 34, 12, 52, 145, "Submission address:"),       // 9
        Item(kStaticTextDialogItem, 62, 12, 80, 145, "Template search:"),          // 10
        Item(kStaticTextDialogItem, 90, 12, 108, 145, "User name:"),               // 11
        Item(kStaticTextDialogItem, 118, 12, 136, 145, "E-mail:"),                 // 12
    };
    RegisterDialogTemplate(spec);
}

void InitModelServer(DialogRef d) {
    SetCStrItem(d, 4, KM_Prefs->submitURL);
    SetCStrItem(d, 5, KM_Prefs->templateURL);
    SetCStrItem(d, 6, KM_Prefs->userName);
    SetCStrItem(d, 7, KM_Prefs->email);
    SetDlgCtl(d, 8, KM_Prefs->dialogOption ? 1 : 0);
}

void AcceptModelServer(DialogRef d) {
    // The size is passed in because the array arrives here as a bare pointer, whose sizeof would
    // be that of the pointer. A field of 64 bytes, for example, keeps 63 characters and the
    // terminator.
    const auto store = [&](i16 item, char *field, size_t size) {
        const std::string text = GetDialogItemText(d, item);
        std::snprintf(field, size, "%.*s", static_cast<int>(size - 1), text.c_str());
    };
    store(4, KM_Prefs->submitURL, sizeof KM_Prefs->submitURL);
    store(5, KM_Prefs->templateURL, sizeof KM_Prefs->templateURL);
    store(6, KM_Prefs->userName, sizeof KM_Prefs->userName);
    store(7, KM_Prefs->email, sizeof KM_Prefs->email);
    KM_Prefs->dialogOption = GetDlgCtl(d, 8) ? 1 : 0;
}

void RegisterPasswordTemplate() {
    DialogSpec spec;
    spec.number = kPasswordDialog;
    spec.title = "Password";
    spec.width = 320;
    spec.height = 110;
    // The field is built apart from the list because its secret flag has to be set before it is
    // copied in. It then goes in fourth, so that its position agrees with its control ID, 4.
    DialogItemSpec field = Item(kEditTextDialogItem, 40, 12, 60, 308, "", 4);
    field.secret = true;
    spec.items = {Item(kButtonDialogItem, 74, 228, 98, 308, "OK"),
                  Item(kButtonDialogItem, 74, 140, 98, 220, "Cancel"),
                  Item(kStaticTextDialogItem, 10, 12, 30, 308, "Password of the modelling server:"),
                  field};
    RegisterDialogTemplate(spec);
}

// Where AcceptPassword writes. An accept function receives only the dialog, so DoPasswordDlog
// leaves the caller's buffer here while the dialog runs and clears the pointer afterwards; it must
// not be null when AcceptPassword is called.
char *gPasswordOut = nullptr;

void AcceptPassword(DialogRef d) {
    std::string text = GetDialogItemText(d, 4);
    std::snprintf(gPasswordOut, 33, "%.32s", text.c_str());
    std::fill(text.begin(), text.end(), '\0');
}

} // namespace

i32 DoKeldaModelPrefsDlog() {
    RegisterModelServerTemplate();
    DialogRunner runner;
    runner.number = kModelServerDialog;
    runner.init = &InitModelServer;
    runner.accept = &AcceptModelServer;
    runner.selectTextItem = 6;
    return RunDialog(runner);
}

i32 DoPasswordDlog(char *buf) {
    if (!buf) return 1;
    RegisterPasswordTemplate();
    gPasswordOut = buf;
    DialogRunner runner;
    runner.number = kPasswordDialog;
    runner.accept = &AcceptPassword;
    runner.selectTextItem = 4;
    const i32 rc = RunDialog(runner);
    gPasswordOut = nullptr;
    return rc;
}

i32 DoNetworkDlog() {
    RegisterNetworkTemplate();
    DialogRunner runner;
    runner.number = kNetworkDialog;
    runner.init = &InitNetwork;
    runner.accept = &AcceptNetwork;
    runner.selectTextItem = 4;
    return RunDialog(runner);
}

i16 DoImportDlog(char *text) {
    if (!text) return 0;
    RegisterImportTemplate();
    const DialogOverView overView;
    DialogRef d = CenterNewDialog(kImportDialog);
    if (!d) return 0;
    SetDefaultButton(d);
    ShowDialog(d);
    SetCStrItem(d, 4, "");
    SelectDialogItemText(d, 4, 0, 32767);
    // A negative kind means no choice yet. Cancel sets 0 and leaves text untouched; another button
    // sets its control ID, which is above 0, and either ends the loop.
    i16 kind = -1;
    while (kind < 0) {
        i16 hit = 0;
        ModalDialog(MyEventFilter, &hit);
        const DialogSpec &spec = GetDialogSpec(d);
        // The hit is an item's position counted from 1, not its control ID, and it is checked
        // before it serves as an index.
        if (hit < 1 || hit > static_cast<i16>(spec.items.size())) continue;
        const DialogItemSpec &item = spec.items[static_cast<size_t>(hit - 1)];
        if (item.kind != kButtonDialogItem) continue;
        // Position and control ID part ways after item 12: the map button is item 13 but has ID
        // 18. The answer must therefore come from the ID.
        if (item.id == 2) {
            kind = 0;
        } else {
            // The field is read while the dialog still exists; DisposeDialog comes after the loop.
            const std::string field = GetDialogItemText(d, 4);
            std::snprintf(text, 97, "%.96s", field.c_str());
            kind = item.id;
        }
    }
    DisposeDialog(d);
    return kind;
}

} // namespace ormex
