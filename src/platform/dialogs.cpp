// Alerts, modal dialogs described as data, the colour picker, the file choosers, the
// clipboard and OpenGL: the shared models and the calls into the back end.
#include <algorithm>

#include "platform/backend.h"
#include "platform/gl_stereo.h"

namespace ormex {

namespace {

// A null or already disposed dialog is turned away here: the pointer is only compared with the
// entries of DialogList, never followed, so the public calls below can take a stale reference and
// do nothing.
bool Alive(DialogRef d) {
    auto &list = DialogList();
    return d && std::find(list.begin(), list.end(), d) != list.end();
}

// Items are numbered from 1, so item 1 is items[0]; 0, a negative number or one past the last
// gives null. The pointer goes straight into the dialog's own item, so a write through it changes
// the dialog.
DialogItemState *Item(DialogRef d, i16 item) {
    if (!Alive(d) || item < 1 || item > static_cast<i16>(d->items.size())) return nullptr;
    return &d->items[item - 1];
}

// Calls the draw procedure of one user item (or of every one, item 0) of a shown dialog.
void DrawUserItems(DialogRef d, i16 only) {
    // ShowDialog sets the window visible before it calls this; in the other order nothing would be
    // drawn.
    if (!Alive(d) || !d->window->visible) return;
    for (size_t i = 0; i < d->items.size(); ++i) {
        i16 item = static_cast<i16>(i + 1);
        DialogItemState &s = d->items[i];
        if ((only != 0 && item != only) || !s.shown) continue;
        Canvas &c = *d->window->canvas;
        if (s.spec.kind == kIconDialogItem) c.PlotIcon(s.spec.rect, s.spec.icon);
        // The item's own procedure runs after the icon is plotted, so what it draws lands on top
        // of the icon.
        if (s.draw) s.draw(d, item, c);
    }
}

} // namespace

// The params are joined in order with nothing between them, so any space or line break has to be
// inside the params themselves.
std::string AlertText(const AlertSpec &spec) {
    std::string s;
    for (const std::string &p : spec.params)
        s += p;
    return s;
}

i16 RunAlert(const AlertSpec &spec) {
    NoteModalSessionBegun();
    // A program asked to quit shows nothing more: the cancel answer (OK of a note). A note is
    // still said where a run says what it stopped, unless the signal has stopped work (whose
    // stop is what is said): it tells why a job ended (a bound reached, a refusal) before
    // the signal could stop it, which no status would otherwise say.
    if (QuitSignalPending()) {
        if (spec.buttons.size() <= 1 && !StoppedByQuitSignal()) SayNoteAfterQuit(AlertText(spec));
        // With two buttons and cancelItem 2 the answer is 2; with one button, or with cancelItem
        // 0, it is defaultItem.
        return spec.buttons.size() > 1 && spec.cancelItem > 0 ? spec.cancelItem : spec.defaultItem;
    }
    const i16 answer = Backend().Alert(spec);
    Backend().ModalWindowClosed();
    return answer;
}

// The dialog starts hidden, with a window of its own, and belongs to the caller until
// DisposeDialog deletes it.
DialogRef NewDialog(const DialogSpec &spec) {
    auto *d = new PlatformDialog();
    d->spec = spec;
    for (const DialogItemSpec &it : spec.items)
        d->items.push_back({it, true, nullptr});
    // The first edit field gets the focus; without one, focusItem keeps its initial value.
    for (size_t i = 0; i < d->items.size(); ++i) {
        if (d->items[i].spec.kind == kEditTextDialogItem) {
            d->focusItem = static_cast<i16>(i + 1);
            break;
        }
    }
    Rect screen = GetScreenBounds();
    Point pos = spec.position;
    // One negative coordinate is enough to have both computed. Across, the spare room is halved;
    // down, a third of it goes above: on a screen 900 high a dialog 300 high starts at 200, with
    // 400 left below it.
    if (pos.h < 0 || pos.v < 0) {
        pos.h = static_cast<i16>((screen.right - screen.left - spec.width) / 2);
        pos.v = static_cast<i16>((screen.bottom - screen.top - spec.height) / 3);
    }
    WindowSpec ws;
    ws.title = spec.title;
    // The order is top, left, bottom, right, so v comes before h.
    ws.bounds = {pos.v, pos.h, static_cast<i16>(pos.v + spec.height),
                 static_cast<i16>(pos.h + spec.width)};
    ws.style = kPlainWindow;
    ws.closeBox = false;
    ws.visible = false;
    d->window = NewWindow(ws);
    // The window and the dialog point at each other, and the dialog is in the list, before the
    // back end hears of it, so a call it makes back into this file finds the dialog alive and
    // complete.
    d->window->dialog = d;
    DialogList().push_back(d);
    Backend().DialogCreated(d);
    return d;
}

void ShowDialog(DialogRef dialog) {
    if (!Alive(dialog)) return;
    // Showing a dialog that is already visible does not note another session, though the back end
    // is told and the items are drawn again.
    if (!dialog->window->visible) NoteModalSessionBegun();
    dialog->window->visible = true;
    Backend().DialogShown(dialog);
    DrawUserItems(dialog, 0);
}

void DisposeDialog(DialogRef dialog) {
    if (!Alive(dialog)) return;
    // The back end is told first, while the dialog, its items and its window are all still there
    // to be looked at.
    Backend().DialogDestroyed(dialog);
    auto &list = DialogList();
    list.erase(std::find(list.begin(), list.end(), dialog));
    // The window's link goes before the window does, and the dialog is deleted last because its
    // window pointer is still needed for DisposeWindow.
    dialog->window->dialog = nullptr;
    DisposeWindow(dialog->window);
    delete dialog;
    Backend().ModalWindowClosed();
}

const DialogSpec &GetDialogSpec(DialogRef dialog) {
    // A reference has to refer to something even for a dead dialog, hence the lasting empty spec.
    // The one for a live dialog is good only until DisposeDialog.
    static const DialogSpec none;
    return Alive(dialog) ? dialog->spec : none;
}

i16 CountDialogItems(DialogRef dialog) {
    return Alive(dialog) ? static_cast<i16>(dialog->items.size()) : 0;
}

i16 FindDialogItemByID(DialogRef dialog, i16 id) {
    // Id 0 finds nothing, and 0 is also the answer for an unknown id, which cannot be mistaken for
    // an item as they count from 1. When two items share an id the first wins.
    if (!Alive(dialog) || id == 0) return 0;
    for (size_t i = 0; i < dialog->items.size(); ++i)
        if (dialog->items[i].spec.id == id) return static_cast<i16>(i + 1);
    return 0;
}

void ModalDialog(ModalFilterProc filter, i16 *itemHit) {
    // The front dialog: the last one shown.
    auto &list = DialogList();
    if (QuitSignalPending() && !list.empty()) {
        // A program asked to quit cancels its dialogs (OK when there is no cancel item).
        const DialogSpec &s = list.back()->spec;
        if (itemHit) *itemHit = s.cancelItem > 0 ? s.cancelItem : s.defaultItem;
        return;
    }
    // NewDialog appends to the list, so going from the back finds the most recently made of the
    // visible dialogs; hidden ones in front of it are passed over.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->window && (*it)->window->visible) {
            Backend().RunModalDialog(*it, filter, itemHit);
            return;
        }
    }
    // A dialog not shown yet is shown by running it.
    if (!list.empty()) {
        ShowDialog(list.back());
        Backend().RunModalDialog(list.back(), filter, itemHit);
        return;
    }
    // With no dialog at all the caller gets 0, which is no item's number.
    if (itemHit) *itemHit = 0;
}

i16 GetDialogItemValue(DialogRef dialog, i16 item) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return 0;
    // The back end is called before the value is read, so anything it writes into the item is what
    // gets returned.
    Backend().DialogItemSync(dialog, item);
    return s->spec.value;
}

void SetDialogItemValue(DialogRef dialog, i16 item, i16 value) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return;
    // A pop-up's value is an index into its choices: with three choices 7 becomes 2 and -1 becomes
    // 0. The max with 1 keeps an empty list from wrapping below zero, so its value is 0. Other
    // kinds store the value as given.
    if (s->spec.kind == kPopUpDialogItem)
        value = std::clamp<i16>(value, 0,
                                static_cast<i16>(std::max<size_t>(1, s->spec.choices.size()) - 1));
    s->spec.value = value;
    Backend().DialogItemChanged(dialog, item);
}

std::string GetDialogItemText(DialogRef dialog, i16 item) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return std::string();
    Backend().DialogItemSync(dialog, item);
    return s->spec.text;
}

void SetDialogItemText(DialogRef dialog, i16 item, const std::string &text) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return;
    s->spec.text = text;
    Backend().DialogItemChanged(dialog, item);
}

void SelectDialogItemText(DialogRef dialog, i16 item, i16, i16) {
    DialogItemState *s = Item(dialog, item);
    // Only an edit field can take the focus; for another kind the call changes nothing.
    if (!s || s->spec.kind != kEditTextDialogItem) return;
    dialog->focusItem = item;
    Backend().DialogItemChanged(dialog, item);
}

Rect GetDialogItemRect(DialogRef dialog, i16 item) {
    DialogItemState *s = Item(dialog, item);
    return s ? s->spec.rect : Rect{};
}

void EnableDialogItem(DialogRef dialog, i16 item, bool enabled) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return;
    s->spec.enabled = enabled;
    Backend().DialogItemChanged(dialog, item);
}

bool IsDialogItemEnabled(DialogRef dialog, i16 item) {
    DialogItemState *s = Item(dialog, item);
    return s && s->spec.enabled;
}

void ShowDialogItem(DialogRef dialog, i16 item, bool shown) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return;
    // DrawUserItems skips an item while this is false, both its icon and its draw procedure.
    s->shown = shown;
    Backend().DialogItemChanged(dialog, item);
}

void FlashDialogItem(DialogRef dialog, i16 item) {
    if (Item(dialog, item)) Backend().FlashItem(dialog, item);
}

void SetDialogItemDrawProc(DialogRef dialog, i16 item, DialogItemDrawProc proc) {
    DialogItemState *s = Item(dialog, item);
    if (!s) return;
    s->draw = proc;
    Backend().DialogItemChanged(dialog, item);
    // In a visible dialog the new procedure draws at once; in a hidden one its first drawing comes
    // with ShowDialog.
    DrawUserItems(dialog, item);
}

void InvalDialogItem(DialogRef dialog, i16 item) {
    if (!Item(dialog, item)) return;
    // The canvas is redrawn first, so the back end finds the new picture there when it is told of
    // the change.
    DrawUserItems(dialog, item);
    Backend().DialogItemChanged(dialog, item);
}

Canvas *GetDialogCanvas(DialogRef dialog) {
    return Alive(dialog) ? dialog->window->canvas.get() : nullptr;
}
WindowRef GetDialogWindow(DialogRef dialog) {
    return Alive(dialog) ? dialog->window : nullptr;
}

bool GetColor(Point where, const std::string &prompt, const RGBColor &in, RGBColor *out) {
    // Starting from the given colour means that a back end which accepts without setting one hands
    // back the colour it was given.
    RGBColor answer = in;
    NoteModalSessionBegun();
    if (QuitSignalPending()) return false;
    const bool picked = Backend().PickColor(where, prompt, in, &answer);
    Backend().ModalWindowClosed();
    // The quit signal is checked again because it can arrive while the picker is open; the choice
    // is then dropped and *out is left as it was.
    if (!picked || QuitSignalPending()) return false;
    if (out) *out = answer;
    return true;
}

bool ChooseFileToOpen(const std::string &prompt, std::string *path,
                      const std::vector<FileFilter> &filters) {
    std::string p;
    NoteModalSessionBegun();
    if (QuitSignalPending()) return false;
    const bool chosen = Backend().ChooseOpen(prompt, filters, &p);
    Backend().ModalWindowClosed();
    // An empty path counts as no choice even when the back end reports one, so true comes with a
    // usable string, and *path is untouched on false.
    if (!chosen || p.empty() || QuitSignalPending()) return false;
    if (path) *path = p;
    return true;
}

bool ChooseFileToSave(const std::string &prompt, const std::string &defaultName,
                      std::string *path) {
    std::string p;
    NoteModalSessionBegun();
    if (QuitSignalPending()) return false;
    const bool chosen = Backend().ChooseSave(prompt, defaultName, &p);
    Backend().ModalWindowClosed();
    if (!chosen || p.empty() || QuitSignalPending()) return false;
    if (path) *path = p;
    return true;
}

void SetClipboardText(const std::string &text) {
    Backend().SetClipboardText(text);
}
std::string GetClipboardText() {
    return Backend().GetClipboardText();
}
void SetClipboardImage(const std::vector<u8> &rgb, i32 width, i32 height) {
    // Three bytes per pixel are needed: 2 x 2 takes 12, and a longer buffer passes. The cast comes
    // first so that the product is not formed in 32 bits, where 40000 x 40000 x 3 would overflow.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) return;
    Backend().SetClipboardImage(rgb, width, height);
}

namespace {

GLContextRef MakeWindowGLContext(WindowRef window, bool stereo) {
    auto &list = WindowList();
    if (!window || std::find(list.begin(), list.end(), window) == list.end()) return nullptr;
    // A window has at most one context, and asking again returns the same one, whatever stereo
    // says.
    if (window->gl) return window->gl;
    KeepHeapForGL();
    window->gl = Backend().CreateWindowGL(window, stereo);
    return window->gl;
}

} // namespace

GLContextRef CreateWindowGLContext(WindowRef window) {
    return MakeWindowGLContext(window, false);
}

GLContextRef CreateWindowStereoGLContext(WindowRef window) {
    // A window that has a plain context already keeps it: stereo needs a new window.
    if (window && window->gl) return nullptr;
    return MakeWindowGLContext(window, true);
}

GLContextRef CreateOffscreenGLContext(i32 width, i32 height) {
    if (width <= 0 || height <= 0) return nullptr;
    return CreateEglOffscreen(width, height);
}

void DestroyGLContext(GLContextRef context) {
    if (!context) return;
    // Any window holding this context forgets it before it is destroyed; otherwise
    // MakeWindowGLContext would go on handing out the dead one.
    for (PlatformWindow *w : WindowList())
        if (w->gl == context) w->gl = nullptr;
    // Off-screen contexts are made through EGL and window ones by the back end, so each call on a
    // context asks which it is and goes to its maker.
    if (IsEglContext(context))
        DestroyEgl(context);
    else
        Backend().DestroyGL(context);
}

bool SetCurrentGLContext(GLContextRef context) {
    if (!context) return false;
    return IsEglContext(context) ? MakeCurrentEgl(context) : Backend().MakeCurrentGL(context);
}

void SwapGLBuffers(GLContextRef context) {
    // An off-screen context has no window to show a frame in, so swapping it does nothing.
    if (!context || IsEglContext(context)) return;
    Backend().SwapGL(context);
}

void GetGLContextSize(GLContextRef context, i32 *width, i32 *height) {
    // A null context reports 0 x 0, and either result pointer may be null when the caller wants
    // one side only.
    i32 w = 0, h = 0;
    if (context) {
        if (IsEglContext(context))
            EglSize(context, &w, &h);
        else
            Backend().GLSize(context, &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

namespace {
// One hook serves all contexts: a later SetGLFrameRequest replaces it, and null turns it off.
void (*gGLFrameRequest)(GLContextRef) = nullptr;
} // namespace

bool GLContextMade(GLContextRef context) {
    return context && EglMade(context);
}

void SetGLFrameRequest(void (*draw)(GLContextRef)) {
    gGLFrameRequest = draw;
}

std::vector<u8> ReadGLPixels(GLContextRef context) {
    if (!context) return {};
    // The frame a context not made yet should hold was never drawn: it is drawn now.
    if (!GLContextMade(context) && gGLFrameRequest) gGLFrameRequest(context);
    return IsEglContext(context) ? ReadEgl(context) : Backend().ReadGL(context);
}

bool OpenInDesktop(const std::string &urlOrPath) {
    if (urlOrPath.empty()) return false;
    return Backend().OpenURL(urlOrPath);
}

} // namespace ormex
