// The headless back end: a virtual tick clock, scripted input on a timeline, scripted
// answers, an in-memory clipboard and EGL off-screen GL for the windows that ask for it.
#include "platform/headless/headless.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <list>
#include <map>

#include "platform/headless/headless_backend.h"
#include "platform/headless/internal.h"

namespace ormex {

namespace headless {

// One event of the script and the tick at which it falls due. The window is kept as a selector and
// looked up at delivery, so an event can be queued for a window that does not exist yet.
struct Scheduled {
    u32 at = 0;
    EventRecord event;
    WindowSelector window;
    bool hasPoint = false;         // event.local holds a point in the selected window
    std::vector<std::string> docs; // kAEOpenDocuments
    std::string origin;            // "replay line 12" for messages
};

// A place of the pointer from tick `at` on. The point is relative to the selected window and is
// turned into screen coordinates each time the pointer is read, so it follows a window that moves.
struct Keyframe {
    u32 at = 0;
    WindowSelector window;
    Point local;
    bool glide = false; // move in a straight line from the previous keyframe
};

// A span of ticks during which something is held, from `from` up to but not including `to`: {10,
// 15} is held at ticks 10 to 14 and released at 15. Button and modifier spans use bits, key spans
// use key.
struct Interval {
    u32 from = 0;
    u32 to = 0;
    u16 bits = 0; // buttons or modifiers
    char key = 0;
};

// A scripted reply to one request of the program. Which fields count depends on kind. Replies are
// used strictly in the order they were pushed, apart from those bound to a running dialog.
struct Answer {
    // The order matters: PushAnswerFromReplay receives the kind as a plain int and casts it, so
    // alert is 0, dialog 1 and so on up to pop-up, 5.
    enum Kind { kAlert, kDialog, kOpen, kSave, kColor, kPopUp } kind = kAlert;
    i16 number = 0;      // alert or dialog number (0 any)
    i16 item = 0;        // alert item, pop-up item
    std::string path;    // open, save ("" cancel)
    bool cancel = false; // colour
    RGBColor color{0, 0, 0};
    std::vector<DialogStep> steps;
    // Index of the next step to play. It lives here rather than in RunModalDialog because one
    // dialog's steps are spread over several calls.
    size_t nextStep = 0;
    // The dialog that holds this answer from its first RunModalDialog until DialogDestroyed; null
    // while the answer is free for Take.
    PlatformDialog *boundTo = nullptr;
    std::string origin;
};

struct FdWatch {
    u32 id;
    int fd;
    FdProc proc;
    void *data;
};

} // namespace headless

namespace {

using namespace headless;

const char *KindName(Answer::Kind k) {
    switch (k) {
    case Answer::kAlert:
        return "alert";
    case Answer::kDialog:
        return "dialog";
    case Answer::kOpen:
        return "open";
    case Answer::kSave:
        return "save";
    case Answer::kColor:
        return "color";
    case Answer::kPopUp:
        return "popup";
    }
    return "?";
}

// Puts a string in double quotes for messages, with a backslash before each quote and backslash
// inside, so the end of the quoted part stays unambiguous: a"b becomes "a\"b".
std::string Quote(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Simulates the desktop from two sources. What happens by time (events, pointer, buttons, keys) is
// laid out on the tick axis and read off at `now`; what the program asks for (alerts, dialogs,
// files, colours) is taken from the answers list in order. Time moves only through ButtonPolled,
// Pump and Delay, so a run does not depend on the speed of the machine. Requests the script does
// not foresee are recorded by Fail and get a harmless default result, so the program keeps
// running.
class HeadlessBackend : public PlatformBackend {
  public:
    // Clock and script.
    u32 now = 0;
    // The tick at which the next queued item goes in. It runs ahead of `now` as items are queued;
    // Sync pulls it up when the clock has overtaken it.
    u32 scriptTime = 0;
    std::vector<Scheduled> timeline; // kept sorted by time (stable)
    // Sorted by time through AddKeyframe; GlobalMouse and NextChange stop at the first later entry
    // and rely on that.
    std::vector<Keyframe> pointer;
    // In the order queued, not sorted, and spans may overlap, so readers scan the whole list.
    // Spans that have passed stay in it and simply no longer match.
    std::vector<Interval> buttons, modifiers, keys;
    std::list<Answer>
        answers; // a list: a running dialog keeps a pointer to its answer while others are taken
    std::vector<std::string> failures, messages, opened;
    std::vector<OpenChooserShown> openChoosers;
    std::vector<ColorPickerShown> colorPickers;
    // Where messages are printed; null prints nothing, while the lists above are still filled.
    std::FILE *stream = stdout;
    bool quitWhenIdle = false;
    std::string clipboard;
    std::vector<u8> clipboardImage; // RGB rows of the image on the clipboard (none: empty)
    i32 clipboardImageWidth = 0, clipboardImageHeight = 0;
    std::vector<FdWatch> fds;
    u32 nextFd = 1;

    bool IsHeadless() const override { return true; }
    // Looks no further than the first unbound answer, since that is the one Take would hand out
    // next; a fitting dialog answer behind an alert answer does not count.
    bool DialogAnswerWaiting(i16 number) override {
        for (const Answer &x : answers)
            if (!x.boundTo)
                return x.kind == Answer::kDialog && (x.number == 0 || x.number == number);
        return false;
    }

    // Reading the clock is noted so that ButtonPolled does not skip ticks under a loop that
    // watches the time.
    u32 Ticks() override {
        sawClock = true;
        return now;
    }

    // What the program looked at since the button was last polled: a loop that reads the
    // clock, the keys or the modifiers between its polls may act on each tick (a held
    // arrow repeats, a held torsion arrow turns once a poll); one that reads only the
    // button and the pointer sees nothing new until one of them changes.
    bool sawClock = false, sawKeys = false;

    // The first tick after now at which a button, a modifier, a held key or the pointer
    // changes, a scripted event falls due or (for a pointer that glides) the next tick;
    // 0xFFFFFFFF when nothing is to come.
    u32 NextChange() const {
        u32 next = 0xFFFFFFFFu;
        const auto take = [&](u32 t) {
            // Ticks at or before now are ignored, which also leaves out spans that are already
            // over.
            if (t > now) next = std::min(next, t);
        };
        for (const std::vector<Interval> *list : {&buttons, &modifiers, &keys})
            for (const Interval &i : *list) {
                take(i.from);
                take(i.to);
            }
        // The list is sorted, so the first keyframe after now decides. A glide towards it moves
        // the pointer on each tick, hence now + 1 instead of its own time.
        for (const Keyframe &k : pointer)
            if (k.at > now) {
                take(k.glide ? now + 1 : k.at);
                break;
            }
        // An event that is overdue but not yet delivered counts as the next tick; passing its own
        // time would have take() drop it and the clock could leap over it.
        if (!timeline.empty()) take(std::max(now + 1, timeline.front().at));
        return next;
    }

    static bool In(const Interval &i, u32 t) { return t >= i.from && t < i.to; }

    // Overlapping spans are combined, so two buttons held at once both show.
    u16 Buttons() override {
        u16 b = 0;
        for (const Interval &i : buttons)
            if (In(i, now)) b |= i.bits;
        return b;
    }

    // A point whose window cannot be found is used as a screen point unchanged.
    Point Resolve(const WindowSelector &sel, Point local) {
        WindowRef w = Select(sel);
        return w ? LocalToGlobal(w, local) : local;
    }

    // The pointer rests at the last keyframe reached, or moves evenly towards the next one if that
    // glides. With a keyframe at tick 10, h 0, and a glide to tick 20, h 50, tick 13 gives f = 0.3
    // and h = 15. Before the first keyframe the pointer is at (0, 0).
    Point GlobalMouse() override {
        const Keyframe *last = nullptr;
        const Keyframe *next = nullptr;
        for (const Keyframe &k : pointer) {
            if (k.at <= now)
                last = &k;
            else {
                next = &k;
                break;
            }
        }
        if (!last) return {0, 0};
        Point a = Resolve(last->window, last->local);
        // The time check keeps the division below from having a zero divisor.
        if (next && next->glide && next->at > last->at) {
            Point b = Resolve(next->window, next->local);
            double f = static_cast<double>(now - last->at) / (next->at - last->at);
            return {static_cast<i16>(a.h + std::lround((b.h - a.h) * f)),
                    static_cast<i16>(a.v + std::lround((b.v - a.v) * f))};
        }
        return a;
    }

    u16 Modifiers() override {
        sawKeys = true;
        u16 m = 0;
        for (const Interval &i : modifiers)
            if (In(i, now)) m |= i.bits;
        return m;
    }

    // Letters match in either case. The casts to unsigned char are needed because tolower is
    // undefined for negative values, which a signed char above 0x7F would give.
    bool KeyDown(char ch) override {
        sawKeys = true;
        char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const Interval &i : keys)
            if (In(i, now) && std::tolower(static_cast<unsigned char>(i.key)) == want) return true;
        return false;
    }

    // One virtual tick a poll, as the desktop's polls come about a tick apart; but a loop
    // that has looked at nothing but the button and the pointer over two polls in a row (one
    // that waits for the release) has the clock moved at once to the next tick at which
    // either can change, the timers due meanwhile run at their ticks: a press held for
    // 100000000 ticks is not polled 100000000 times. (Two polls: a program that reads the
    // button twice in a row, as a check, still finds it held.)
    u32 blindPolls = 0;
    // Example: a click at tick 10 held for 100 ticks, its press delivered and nothing else
    // scripted. The first blind poll moves the clock from 10 to 11; the second finds the next
    // change at 110, the release, and Delay covers the 99 ticks between.
    void ButtonPolled() override {
        blindPolls = sawClock || sawKeys ? 0 : blindPolls + 1;
        const u32 next = blindPolls >= 2 ? NextChange() : now + 1;
        // With nothing to come the clock still moves by a single tick; jumping would take it to
        // the end of its range.
        if (next == 0xFFFFFFFFu || next <= now + 1) {
            ++now;
            RunDueTimers();
        } else {
            // Delay rather than a plain assignment, so that timers falling due on the way run at
            // their own ticks.
            Delay(next - now);
        }
        sawClock = sawKeys = false;
    }

    Rect ScreenBounds() override { return {0, 0, 1024, 1280}; }

    // Finds the window a selector means at this moment: the front one, the first visible one with
    // the title, or a given reference. The reference is only compared with the list of open
    // windows and not followed, so one to a window closed since gives null.
    WindowRef Select(const WindowSelector &sel) {
        if (sel.front) return FrontWindow();
        if (sel.byTitle) {
            for (PlatformWindow *w : WindowList())
                if (w->visible && w->spec.title == sel.title) return w;
            return nullptr;
        }
        auto &list = WindowList();
        return std::find(list.begin(), list.end(), sel.ref) != list.end() ? sel.ref : nullptr;
    }

    // A scripted press that is due (its time has come) but not delivered yet: the next Pump
    // puts it into the queue, as the desktop's next Fl::check dispatches an X press.
    bool PressWaiting() override {
        for (const Scheduled &s : timeline) {
            // The timeline is sorted, so nothing after this entry is due either.
            if (s.at > now) break;
            if (s.event.what == kMouseDown) return true;
        }
        return false;
    }

    // Moves the scheduled events that are due into the shared queue.
    void Deliver() {
        size_t n = 0;
        while (n < timeline.size() && timeline[n].at <= now)
            ++n;
        if (n == 0) return;
        // The due entries are copied out and removed before the first is posted, so the loop walks
        // its own list whatever happens to the timeline meanwhile.
        std::vector<Scheduled> due(timeline.begin(), timeline.begin() + n);
        timeline.erase(timeline.begin(), timeline.begin() + n);
        for (Scheduled &s : due) {
            EventRecord e = s.event;
            // The event carries the tick it was scheduled for, even when a late Pump delivers it
            // after that.
            e.when = s.at;
            // Document lists do not fit in an event record, so they go through their own call.
            if (e.what == kHighLevelEvent && e.message == kAEOpenDocuments) {
                PostOpenDocuments(s.docs);
                continue;
            }
            // A positioned event gets its window and screen point now, from where the window
            // currently lies. When the window is not open, the event is reported and dropped, and
            // the rest are still delivered.
            if (s.hasPoint) {
                WindowRef w = Select(s.window);
                if (!w) {
                    Fail(s.origin + ": no window " +
                         (s.window.byTitle ? Quote(s.window.title) : std::string("for the event")) +
                         " is open");
                    continue;
                }
                e.window = w;
                e.where = LocalToGlobal(w, e.local);
                if (e.what == kMouseDown) e.part = kInContent;
            } else {
                // An event without a point of its own happens where the scripted pointer is, and
                // goes to the front window unless it names one.
                e.where = GlobalMouse();
                if (!e.window) e.window = FrontWindow();
                if (e.window) e.local = GlobalToLocal(e.window, e.where);
            }
            TranslateMenuKey(&e);
            PostEvent(e);
        }
    }

    // Calls the procs of descriptors with something to read. The zero timeout means it does not
    // wait, since real time plays no part in the virtual clock.
    void PollFds() {
        if (fds.empty()) return;
        std::vector<pollfd> p;
        for (const FdWatch &f : fds)
            p.push_back({f.fd, POLLIN, 0});
        if (poll(p.data(), p.size(), 0) <= 0) return;
        // The ready watches are copied first, because a proc may add or remove watches and that
        // would invalidate a loop over fds. Hang-ups and errors count as ready so that the proc
        // gets to see the end of its input.
        std::vector<FdWatch> ready;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(fds[i]);
        for (const FdWatch &f : ready)
            f.proc(f.fd, f.data);
    }

    // Delivers what is due, then lets up to maxTicks pass but stops at the next scheduled event:
    // at tick 100 with maxTicks 60 and an event at 130, the clock goes to 130 and that event is
    // delivered. With maxTicks 0 the clock stands still.
    void Pump(u32 maxTicks) override {
        PollFds();
        Deliver();
        // Time moves on even when events are queued: the program may be waiting for
        // other kinds than those.
        if (maxTicks > 0) {
            // The longest sleeps end at the clock's last tick rather than wrapping round.
            u32 target = maxTicks > 0xFFFFFFFFu - now ? 0xFFFFFFFFu : now + maxTicks;
            if (!timeline.empty() && timeline.front().at < target)
                target = std::max(now, timeline.front().at);
            now = target;
            Deliver();
        }
    }

    // Moves the clock from timer to timer so that each runs at its own tick. Scheduled events are
    // not delivered here; those that fall due wait for the next Pump.
    void Delay(u32 ticks) override {
        u32 end = now + ticks;
        while (now < end) {
            // The result is used as a distance from now, with 0xFFFFFFFF for no timer. At least
            // one tick is added each round, otherwise a timer that stays due would keep the loop
            // from ending.
            u32 next = RunDueTimers();
            now = std::min<u32>(end, next == 0xFFFFFFFFu ? end : now + std::max<u32>(1, next));
        }
        // The loop ends on reaching the last tick without having run the timers due exactly then.
        RunDueTimers();
    }

    // Once the script is done, every wait that finds nothing hears the quit request (it
    // is never queued, so no flush loses it and no early wait leaves it behind).
    bool IdleQuit() override { return quitWhenIdle && timeline.empty() && EventQueue().empty(); }

    void SayAfterQuit(const std::string &line) override { Say(line); }

    void Beep() override { ++beeps; }
    u32 beeps = 0;
    void SetCursor(u16 shape) override {
        cursor = shape;
        ++cursorsSet[shape];
    }
    u16 cursor = kArrowCursor;
    std::map<u16, u32> cursorsSet; // how many times each shape was set

    u32 AddFdWatch(int fd, FdProc proc, void *data) override {
        // Ids come from a counter, not from the place in fds, so removing one watch leaves the ids
        // of the others valid.
        u32 id = nextFd++;
        fds.push_back({id, fd, proc, data});
        return id;
    }
    void RemoveFdWatch(u32 id) override {
        fds.erase(
            std::remove_if(fds.begin(), fds.end(), [id](const FdWatch &f) { return f.id == id; }),
            fds.end());
    }

    bool sayWindows = false;
    void SayOpened(const PlatformWindow *w) {
        if (sayWindows) Say("window " + Quote(w->spec.title) + " opened");
    }
    void WindowCreated(PlatformWindow *w) override {
        if (w->visible) SayOpened(w);
    }
    void WindowDestroyed(PlatformWindow *) override {}
    void WindowChanged(PlatformWindow *w, u32 what) override {
        // A window created hidden was not announced by WindowCreated; it is announced here when it
        // is shown.
        if ((what & kWindowVisibilityChanged) && w->visible) SayOpened(w);
        // The off-screen frame has to follow the size of the window's GL rectangle. Windows
        // without a context are skipped.
        if ((what & (kWindowBoundsChanged | kWindowGLRectChanged)) && w->gl) {
            Rect r = GetWindowGLRect(w);
            ResizeEgl(w->gl, r.right - r.left, r.bottom - r.top);
        }
    }

    void MenuBarChanged() override {}

    // --- answers -------------------------------------------------------------------------

    void Fail(const std::string &message) {
        failures.push_back(message);
        if (stream) std::fprintf(stream, "ormex: %s\n", message.c_str());
        if (stream) std::fflush(stream);
    }

    void Say(const std::string &message) {
        messages.push_back(message);
        if (stream) {
            std::fprintf(stream, "%s\n", message.c_str());
            std::fflush(stream);
        }
    }

    // The first answer not yet held by a running dialog, when it is of that kind (and
    // number); else a failure naming the request and null. (A dialog holds its answer
    // while it runs, so that what it asks meanwhile, a colour or a nested dialog, takes
    // the answers after it.)
    Answer *Take(Answer::Kind kind, i16 number, const std::string &request) {
        Answer *a = nullptr;
        for (Answer &x : answers) {
            if (!x.boundTo) {
                a = &x;
                break;
            }
        }
        if (!a) {
            Fail("unforeseen " + request + " (the replay file has no answer for it)");
            return nullptr;
        }
        // A number of 0 on either side fits any number; requests without numbers, such as
        // choosers, pass 0.
        if (a->kind != kind || (a->number != 0 && number != 0 && a->number != number)) {
            Fail("unforeseen " + request + " (the next answer, " + a->origin + ", is for " +
                 KindName(a->kind) + (a->number ? " " + std::to_string(a->number) : std::string()) +
                 ")");
            return nullptr;
        }
        return a;
    }

    // Finds the answer by address. Erasing from a list leaves pointers to its other elements
    // valid, which running dialogs depend on.
    void Drop(Answer *a) {
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (&*it == a) {
                answers.erase(it);
                return;
            }
        }
    }

    // An alert with at most one button leaves no choice, so it is printed and returns 1 without
    // using up an answer. Otherwise the answer's item, counted from 1, is returned; the cancel
    // item, or the default item if there is none, stands in when the answer cancels, is missing or
    // is out of range.
    i16 Alert(const AlertSpec &spec) override {
        std::string text = AlertText(spec);
        if (spec.buttons.size() <= 1) {
            Say(text);
            return 1;
        }
        std::string request = "alert " + std::to_string(spec.number) + " " + Quote(text);
        i16 fallback = spec.cancelItem > 0 ? spec.cancelItem : spec.defaultItem;
        Answer *a = Take(Answer::kAlert, spec.number, request);
        if (!a) return fallback;
        i16 item = a->cancel ? fallback : a->item;
        // The item was copied out above because the answer is gone after this.
        Drop(a);
        if (item < 1 || item > static_cast<i16>(spec.buttons.size())) {
            Fail(request + ": the replay file answers item " + std::to_string(item) +
                 ", which it does not have");
            return fallback;
        }
        Say(text + " -> " + spec.buttons[item - 1]);
        return item;
    }

    void DialogCreated(PlatformDialog *) override {}
    void DialogShown(PlatformDialog *) override {}
    void DialogItemChanged(PlatformDialog *, i16) override {}
    void DialogItemSync(PlatformDialog *, i16) override {}
    void FlashItem(PlatformDialog *, i16) override {}

    // The end of a dialog releases its answer. Steps left over mean the dialog closed earlier than
    // the script expected, which is a failure.
    void DialogDestroyed(PlatformDialog *d) override {
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (it->boundTo != d) continue;
            if (it->nextStep < it->steps.size())
                Fail("dialog " + std::to_string(d->spec.number) +
                     " closed before the replay file's steps (" + it->origin + ") were used up");
            answers.erase(it);
            return;
        }
    }

    std::string DialogName(PlatformDialog *d) {
        return "dialog " + std::to_string(d->spec.number) + " " + Quote(d->spec.title);
    }

    // Plays the dialog's steps up to the next one that yields an item hit, then returns; the next
    // call for the same dialog resumes after it. With the steps set text of 3, hit 1, hit 2, the
    // first call fills item 3 and returns 1, the second returns 2.
    void RunModalDialog(PlatformDialog *d, ModalFilterProc filter, i16 *itemHit) override {
        const i16 fallback = d->spec.cancelItem > 0 ? d->spec.cancelItem : d->spec.defaultItem;
        *itemHit = fallback;
        // A later call finds the answer bound by the first one; only the first call takes a new
        // answer from the list.
        Answer *a = nullptr;
        for (Answer &x : answers)
            if (x.boundTo == d) a = &x;
        if (!a) {
            a = Take(Answer::kDialog, d->spec.number, DialogName(d));
            if (!a) return;
            a->boundTo = d;
        }
        const i16 count = static_cast<i16>(d->items.size());
        // Items count from 1, so item n is items[n - 1]; every step that names an item must pass
        // this check before indexing.
        auto badItem = [&](i16 item) {
            if (item >= 1 && item <= count) return false;
            Fail(DialogName(d) + ": " + a->origin + " names item " + std::to_string(item) +
                 ", which it does not have");
            return true;
        };
        while (a->nextStep < a->steps.size()) {
            // The step is counted as used before it is played, so a step that returns or fails is
            // not repeated by the next call.
            DialogStep s = a->steps[a->nextStep++];
            switch (s.kind) {
            case DialogStep::kSetText:
                if (badItem(s.item)) return;
                d->items[s.item - 1].spec.text = s.text;
                break;
            case DialogStep::kSetValue:
                if (badItem(s.item)) return;
                d->items[s.item - 1].spec.value = s.value;
                break;
            case DialogStep::kHit:
                if (badItem(s.item)) return;
                // A hit on a disabled item has no effect, as for a user; it is reported and the
                // following step is played.
                if (!d->items[s.item - 1].spec.enabled) {
                    Fail(DialogName(d) + ": " + a->origin + " hits item " + std::to_string(s.item) +
                         ", which is disabled");
                    continue;
                }
                *itemHit = s.item;
                return;
            case DialogStep::kKey: {
                EventRecord e;
                e.what = kKeyDown;
                e.message = static_cast<u8>(s.value);
                e.modifiers = s.modifiers;
                e.when = now;
                e.window = d->window;
                i16 hit = 0;
                // The filter sees the key first and may turn it into an item hit. Return, Enter
                // and Escape get their standard meaning only in dialogs without a filter.
                if (filter && filter(d, &e, &hit)) {
                    *itemHit = hit;
                    return;
                }
                // Read back from the event rather than from the step, as the filter was given the
                // event's address and may have changed it.
                char c = static_cast<char>(e.message & 0xFF);
                if (!filter && (c == kReturnCharCode || c == kEnterCharCode) &&
                    d->spec.defaultItem > 0) {
                    *itemHit = d->spec.defaultItem;
                    return;
                }
                if (!filter && c == kEscapeCharCode && d->spec.cancelItem > 0) {
                    *itemHit = d->spec.cancelItem;
                    return;
                }
                TypeKey(d, e);
                break;
            }
            }
        }
        // The steps ran out without a hit. The fallback item set at the start is what the caller
        // gets.
        Fail(DialogName(d) + " asks for another item hit than the replay file gives (" + a->origin +
             ")");
    }

    // The standard handling of a key in a dialog: typing into the focused edit text.
    static void TypeKey(PlatformDialog *d, const EventRecord &e) {
        // Command combinations are not text.
        if (e.modifiers & kCmdKey) return;
        char c = static_cast<char>(e.message & 0xFF);
        // Tab moves to the next edit text, wrapping round. With 5 items and focus on 4, the loop
        // tries 5, 1, 2, 3 and finally 4 itself. With focus 0 it starts at item 1.
        if (c == kTabCharCode) {
            i16 n = static_cast<i16>(d->items.size());
            for (i16 k = 1; k <= n; ++k) {
                i16 item = static_cast<i16>((d->focusItem + k - 1) % n + 1);
                if (d->items[item - 1].spec.kind == kEditTextDialogItem) {
                    d->focusItem = item;
                    break;
                }
            }
            return;
        }
        if (d->focusItem < 1 || d->focusItem > static_cast<i16>(d->items.size())) return;
        std::string &t = d->items[d->focusItem - 1].spec.text;
        if (c == kBackspaceCharCode) {
            if (!t.empty()) t.pop_back();
        } else if (static_cast<u8>(c) >= 0x20 && c != kDeleteCharCode) {
            t += c;
        }
    }

    // Returns the menu id in the high 16 bits and the item in the low 16, or 0 for no choice: menu
    // 130, item 2 gives 0x00820002. The casts through u16 keep a negative id or item from
    // spreading its sign over the other half.
    u32 PopUpMenu(MenuRef menu, Point, i16) override {
        Answer *a = Take(Answer::kPopUp, 0,
                         "pop-up menu " + std::to_string(menu->id) + " " + Quote(menu->title));
        if (!a) return 0;
        i16 item = a->item;
        Drop(a);
        if (item < 0 || item > static_cast<i16>(menu->items.size())) {
            Fail("pop-up menu " + std::to_string(menu->id) + ": no item " + std::to_string(item));
            return 0;
        }
        if (item > 0 && !menu->items[item - 1].enabled) {
            Fail("pop-up menu " + std::to_string(menu->id) + ": item " + std::to_string(item) +
                 " is disabled");
            return 0;
        }
        return item == 0
                   ? 0
                   : (static_cast<u32>(static_cast<u16>(menu->id)) << 16) | static_cast<u16>(item);
    }

    bool PickColor(Point where, const std::string &prompt, const RGBColor &,
                   RGBColor *out) override {
        // Recorded before an answer is looked for, so the picker is listed even when the script
        // has none for it.
        colorPickers.push_back({prompt, where});
        Answer *a = Take(Answer::kColor, 0, "colour picker " + Quote(prompt));
        if (!a) return false;
        bool ok = !a->cancel;
        // On cancel the caller's colour is left untouched.
        if (ok) *out = a->color;
        Drop(a);
        return ok;
    }

    bool ChooseOpen(const std::string &prompt, const std::vector<FileFilter> &filters,
                    std::string *path) override {
        openChoosers.push_back({prompt, filters});
        Answer *a = Take(Answer::kOpen, 0, "open chooser " + Quote(prompt));
        if (!a) return false;
        *path = a->path;
        Drop(a);
        // An empty path is how an answer says cancel.
        return !path->empty();
    }

    bool ChooseSave(const std::string &prompt, const std::string &, std::string *path) override {
        Answer *a = Take(Answer::kSave, 0, "save chooser " + Quote(prompt));
        if (!a) return false;
        *path = a->path;
        Drop(a);
        return !path->empty();
    }

    // The clipboard holds either text or an image, so setting one clears the other.
    void SetClipboardText(const std::string &text) override {
        clipboard = text;
        clipboardImage.clear();
        clipboardImageWidth = clipboardImageHeight = 0;
    }
    std::string GetClipboardText() override { return clipboard; }
    void SetClipboardImage(const std::vector<u8> &rgb, i32 width, i32 height) override {
        clipboard.clear();
        clipboardImage = rgb;
        clipboardImageWidth = width;
        clipboardImageHeight = height;
    }

    PlatformGLContext *CreateWindowGL(PlatformWindow *w, bool stereo) override {
        // Off-screen contexts have no stereo buffers.
        if (stereo) return nullptr;
        // Made on first use: a run that never draws the view or reads it back (opening and
        // saving files) costs no GL driver, context or frame.
        Rect r = GetWindowGLRect(w);
        return CreateEglOffscreenOnFirstUse(r.right - r.left, r.bottom - r.top);
    }
    bool MakeCurrentGL(PlatformGLContext *) override { return false; }
    void SwapGL(PlatformGLContext *) override {}
    void DestroyGL(PlatformGLContext *) override {}
    void GLSize(PlatformGLContext *, i32 *w, i32 *h) override { *w = *h = 0; }
    std::vector<u8> ReadGL(PlatformGLContext *) override { return {}; }

    bool OpenURL(const std::string &url) override {
        opened.push_back(url);
        Say("open " + url);
        return true;
    }

    // --- scripting helpers ---------------------------------------------------------------

    void Sync() {
        if (scriptTime < now) scriptTime = now;
    }

    void Schedule(Scheduled s) {
        // upper_bound inserts after entries of the same tick, so events queued for one tick are
        // delivered in the order they were queued.
        auto it = std::upper_bound(timeline.begin(), timeline.end(), s.at,
                                   [](u32 at, const Scheduled &x) { return at < x.at; });
        timeline.insert(it, std::move(s));
    }

    void AddKeyframe(Keyframe k) {
        // Of several keyframes at one tick the last added comes last, and it is the one
        // GlobalMouse uses.
        auto it = std::upper_bound(pointer.begin(), pointer.end(), k.at,
                                   [](u32 at, const Keyframe &x) { return at < x.at; });
        pointer.insert(it, std::move(k));
    }
};

// Not an owner: the back end belongs to whoever holds the unique_ptr.
HeadlessBackend *gHeadless = nullptr;

// The back end for the scripting calls, installed on demand. IsHeadless is asked before the
// pointer is used, because once another back end is active gHeadless may refer to an object that
// is gone.
HeadlessBackend &H() {
    if (!gHeadless || !IsHeadless()) ResetHeadless();
    return *gHeadless;
}

} // namespace

std::unique_ptr<PlatformBackend> MakeHeadlessBackend() {
    auto b = std::make_unique<HeadlessBackend>();
    gHeadless = b.get();
    return b;
}

namespace headless {

// Starts over with a new back end: clock at 0, empty timeline, no answers, failures or messages.
// References obtained earlier from Failures, Messages and the like do not survive this.
void ResetHeadless() {
    auto b = std::make_unique<HeadlessBackend>();
    HeadlessBackend *raw = b.get();
    InstallBackend(std::move(b));
    gHeadless = raw;
}

// Runs the timers due on the way; scripted events that fall due are left for the next Pump.
void AdvanceTicks(u32 ticks) {
    H().Delay(ticks);
}

u32 ScriptTime() {
    H().Sync();
    return H().scriptTime;
}

void QueueWait(u32 ticks) {
    H().Sync();
    H().scriptTime += ticks;
}

static void QueueAt(u32 at, const EventRecord &e, const WindowSelector &sel, bool hasPoint,
                    const std::string &origin = "script") {
    Scheduled s;
    s.at = at;
    s.event = e;
    s.window = sel;
    s.hasPoint = hasPoint;
    s.origin = origin;
    H().Schedule(std::move(s));
}

// Queues a ready-made event. Mouse events with a window keep their local point, from which the
// screen point is computed at delivery. Neither the pointer nor the held buttons are changed, so a
// program that polls them sees nothing of it; QueueClick and QueueDrag set those as well.
void QueueEvent(const EventRecord &event) {
    H().Sync();
    WindowSelector sel;
    sel.ref = event.window;
    QueueAt(H().scriptTime, event, sel,
            event.window != nullptr && event.what <= kMouseMoved &&
                (event.what == kMouseDown || event.what == kMouseUp ||
                 event.what == kMouseDragged || event.what == kMouseMoved));
}

void QueueMenuCommand(i16 menuId, i16 item, u16 modifiers) {
    H().Sync();
    EventRecord e;
    e.what = kMenuCommand;
    // Menu id in the high half and item in the low half, the same packing PopUpMenu returns.
    // Script time does not advance, so whatever is queued next falls on the same tick, after the
    // command.
    e.message = (static_cast<u32>(static_cast<u16>(menuId)) << 16) | static_cast<u16>(item);
    e.modifiers = modifiers;
    QueueAt(H().scriptTime, e, {}, false);
}

// The selector-based forms behind both the C++ calls and the replay file.
namespace detail {

// Queues press and release and marks the key as held between them, so both event readers and
// KeyDown callers see it. At script time 10: key down at 10, key up at 11, held at tick 10, next
// item at 12.
void Key(char ch, u16 modifiers, const std::string &origin, bool keypad) {
    HeadlessBackend &h = H();
    h.Sync();
    EventRecord e;
    e.what = kKeyDown;
    e.message = static_cast<u8>(ch) | (keypad ? kKeypadKey : 0);
    e.modifiers = modifiers;
    QueueAt(h.scriptTime, e, {}, false, origin);
    e.what = kKeyUp;
    QueueAt(h.scriptTime + 1, e, {}, false, origin);
    h.keys.push_back({h.scriptTime, h.scriptTime + 1, 0, ch});
    if (modifiers) h.modifiers.push_back({h.scriptTime, h.scriptTime + 1, modifiers, 0});
    h.scriptTime += 2; // the next event comes after the release
}

void Click(const WindowSelector &sel, Point local, u16 modifiers, u16 button, u32 hold, u16 clicks,
           const std::string &origin) {
    HeadlessBackend &h = H();
    h.Sync();
    // With a hold of 0 the span would be empty and Buttons would not show the press at any tick.
    hold = std::max<u32>(1, hold);
    u32 t = h.scriptTime;
    h.AddKeyframe({t, sel, local, false});
    EventRecord e;
    e.what = kMouseDown;
    e.local = local;
    e.modifiers = modifiers;
    e.button = button;
    e.clickCount = clicks;
    QueueAt(t, e, sel, true, origin);
    e.what = kMouseUp;
    QueueAt(t + hold, e, sel, true, origin);
    // The span ends at the tick of the release event, so polling and events agree. At time 10 with
    // hold 5: down at 10, held to 14, up at 15, next item at 16.
    h.buttons.push_back({t, t + hold, button, 0});
    if (modifiers) h.modifiers.push_back({t, t + hold, modifiers, 0});
    h.scriptTime = t + hold + 1;
}

void Drag(const WindowSelector &sel, Point from, Point to, u32 ticks, u16 modifiers, u16 button,
          const std::string &origin) {
    HeadlessBackend &h = H();
    h.Sync();
    ticks = std::max<u32>(1, ticks);
    u32 t = h.scriptTime;
    h.AddKeyframe({t, sel, from, false});
    // The glide gives programs that poll the pointer the same path as the drag events below.
    h.AddKeyframe({t + ticks, sel, to, true});
    EventRecord e;
    e.what = kMouseDown;
    e.local = from;
    e.modifiers = modifiers;
    e.button = button;
    QueueAt(t, e, sel, true, origin);
    // One drag event a tick along the straight line, rounded to whole pixels. From h 0 to 30 in 4
    // ticks: 8, 15, 23, 30, as halves round away from zero. The last one lands exactly on `to`.
    for (u32 k = 1; k <= ticks; ++k) {
        EventRecord d = e;
        d.what = kMouseDragged;
        d.local = {static_cast<i16>(from.h +
                                    std::lround((to.h - from.h) * static_cast<double>(k) / ticks)),
                   static_cast<i16>(from.v +
                                    std::lround((to.v - from.v) * static_cast<double>(k) / ticks))};
        QueueAt(t + k, d, sel, true, origin);
    }
    e.what = kMouseUp;
    e.local = to;
    // The release comes one tick after the last drag event, and the button span lasts until then.
    QueueAt(t + ticks + 1, e, sel, true, origin);
    h.buttons.push_back({t, t + ticks + 1, button, 0});
    if (modifiers) h.modifiers.push_back({t, t + ticks + 1, modifiers, 0});
    h.scriptTime = t + ticks + 2;
}

// The pointer goes to a point of a window at the script time, with one event there.
static void PointerEvent(const WindowSelector &sel, Point local, u16 what, u32 message,
                         const std::string &origin) {
    HeadlessBackend &h = H();
    h.Sync();
    h.AddKeyframe({h.scriptTime, sel, local, false});
    EventRecord e;
    e.what = what;
    e.local = local;
    e.message = message;
    QueueAt(h.scriptTime, e, sel, true, origin);
}

void MoveMouse(const WindowSelector &sel, Point local, const std::string &origin) {
    PointerEvent(sel, local, kMouseMoved, 0, origin);
}

void Wheel(const WindowSelector &sel, Point local, i32 notches, const std::string &origin) {
    // A negative count of notches passes through the unsigned message in two's complement: -1
    // becomes 0xFFFFFFFF, so a reader has to cast back to i32.
    PointerEvent(sel, local, kMouseWheel, static_cast<u32>(notches), origin);
}

} // namespace detail

static WindowSelector Ref(WindowRef w) {
    WindowSelector s;
    s.ref = w;
    return s;
}

void QueueKey(char ch, u16 modifiers, bool keypad) {
    detail::Key(ch, modifiers, "script", keypad);
}

void QueueClick(WindowRef window, Point local, u16 modifiers, u16 button, u32 holdTicks,
                u16 clickCount) {
    detail::Click(Ref(window), local, modifiers, button, holdTicks, clickCount, "script");
}

void QueueDrag(WindowRef window, Point from, Point to, u32 ticks, u16 modifiers, u16 button) {
    detail::Drag(Ref(window), from, to, ticks, modifiers, button, "script");
}

void QueueMouseMove(WindowRef window, Point local) {
    detail::MoveMouse(Ref(window), local, "script");
}

void QueueWheel(WindowRef window, Point local, i32 notches) {
    detail::Wheel(Ref(window), local, notches, "script");
}

// Script time does not advance, so what is queued next happens while the key is held. No key
// events are queued; this is seen through KeyDown alone.
void QueueHoldKey(char ch, u32 ticks) {
    H().Sync();
    H().keys.push_back({H().scriptTime, H().scriptTime + ticks, 0, ch});
}

// Seen through Modifiers; events queued meanwhile carry their own modifiers field and do not pick
// these up.
void QueueHoldModifiers(u16 modifiers, u32 ticks) {
    H().Sync();
    H().modifiers.push_back({H().scriptTime, H().scriptTime + ticks, modifiers, 0});
}

void QueueOpenDocuments(const std::vector<std::string> &paths) {
    H().Sync();
    Scheduled s;
    s.at = H().scriptTime;
    s.event.what = kHighLevelEvent;
    s.event.message = kAEOpenDocuments;
    s.docs = paths;
    // Goes to Schedule directly because QueueAt has no parameter for the document list.
    H().Schedule(std::move(s));
}

void QueueQuit() {
    H().Sync();
    EventRecord e;
    e.what = kHighLevelEvent;
    e.message = kAEQuitApplication;
    QueueAt(H().scriptTime, e, {}, false);
}

// True once the scheduled events have been handed over; the program may still have them in its
// queue, and unused answers are not considered.
bool ScriptDone() {
    return H().timeline.empty();
}
void SetQuitWhenIdle(bool on) {
    H().quitWhenIdle = on;
}
void SayOpenedWindows(bool on) {
    H().sayWindows = on;
}

static void Push(Answer a, const std::string &origin = "script") {
    a.origin = origin;
    H().answers.push_back(std::move(a));
}

// Items count from 1; an alert number of 0 answers whichever alert comes next.
void AnswerAlert(i16 item, i16 alertNumber) {
    Answer a;
    a.kind = Answer::kAlert;
    a.item = item;
    a.number = alertNumber;
    Push(a);
}

// Leaves the choice of item to Alert, which takes the cancel item or else the default item of the
// alert shown.
void AnswerAlertCancel(i16 alertNumber) {
    Answer a;
    a.kind = Answer::kAlert;
    a.cancel = true;
    a.number = alertNumber;
    Push(a);
}

void AnswerDialog(i16 dialogNumber, const std::vector<DialogStep> &steps) {
    Answer a;
    a.kind = Answer::kDialog;
    a.number = dialogNumber;
    a.steps = steps;
    Push(a);
}

void AnswerOpenFile(const std::string &path) {
    Answer a;
    a.kind = Answer::kOpen;
    a.path = path;
    Push(a);
}

void AnswerSaveFile(const std::string &path) {
    Answer a;
    a.kind = Answer::kSave;
    a.path = path;
    Push(a);
}

void AnswerColor(const RGBColor &color) {
    Answer a;
    a.kind = Answer::kColor;
    a.color = color;
    Push(a);
}

void AnswerColorCancel() {
    Answer a;
    a.kind = Answer::kColor;
    a.cancel = true;
    Push(a);
}

// Item 0 closes the menu without a choice.
void AnswerPopUp(i16 item) {
    Answer a;
    a.kind = Answer::kPopUp;
    a.item = item;
    Push(a);
}

// Describes the answers still in the list, including one held by a running dialog. An alert answer
// for item 2 from AnswerAlert reads "answer alert 2 (script)".
std::vector<std::string> PendingAnswers() {
    std::vector<std::string> out;
    for (const Answer &a : H().answers) {
        std::string s = std::string("answer ") + KindName(a.kind);
        switch (a.kind) {
        case Answer::kAlert:
            s += a.cancel ? std::string(" cancel") : " " + std::to_string(a.item);
            break;
        case Answer::kDialog:
            s += " " + std::to_string(a.number);
            break;
        case Answer::kOpen:
        case Answer::kSave:
            s += a.path.empty() ? std::string(" cancel") : " " + Quote(a.path);
            break;
        case Answer::kColor:
            s += a.cancel ? std::string(" cancel")
                          : " " + std::to_string(a.color.red) + " " +
                                std::to_string(a.color.green) + " " + std::to_string(a.color.blue);
            break;
        case Answer::kPopUp:
            s += " " + std::to_string(a.item);
            break;
        }
        out.push_back(s + " (" + a.origin + ")");
    }
    return out;
}

const std::vector<std::string> &Failures() {
    return H().failures;
}
void ClearFailures() {
    H().failures.clear();
}
const std::vector<std::string> &Messages() {
    return H().messages;
}
u32 BeepCount() {
    return H().beeps;
}
u16 CursorShape() {
    return H().cursor;
}
u32 CursorShapeCount(u16 shape) {
    const auto &set = H().cursorsSet;
    // find rather than [], which would add an entry for a shape that was not set.
    const auto it = set.find(shape);
    return it == set.end() ? 0 : it->second;
}
void SetMessageStream(std::FILE *stream) {
    H().stream = stream;
}
const std::vector<OpenChooserShown> &OpenChoosersShown() {
    return H().openChoosers;
}
const std::vector<ColorPickerShown> &ColorPickersShown() {
    return H().colorPickers;
}
// Returns false and leaves the outputs untouched when the clipboard holds no image.
bool ClipboardImage(std::vector<u8> *rgb, i32 *width, i32 *height) {
    const HeadlessBackend &h = H();
    if (h.clipboardImage.empty()) return false;
    *rgb = h.clipboardImage;
    *width = h.clipboardImageWidth;
    *height = h.clipboardImageHeight;
    return true;
}

const std::vector<std::string> &OpenedInDesktop() {
    return H().opened;
}

// Ends a replay: each unused answer becomes a failure of its own, then the list is cleared so a
// second call does not report them again. The result covers failures from the whole run since the
// last clear, not just these.
bool FinishReplay() {
    HeadlessBackend &h = H();
    for (const std::string &a : PendingAnswers())
        h.Fail("the program never asked for " + a);
    h.answers.clear();
    return h.failures.empty();
}

// Used by replay.cpp.
void FailReplay(const std::string &message) {
    H().Fail(message);
}

void PushAnswerFromReplay(int kind, i16 number, i16 item, const std::string &path, bool cancel,
                          const RGBColor &color, const std::vector<DialogStep> &steps,
                          const std::string &origin) {
    Answer a;
    // The caller's int must be a value of Answer::Kind, since it is cast unchecked.
    a.kind = static_cast<Answer::Kind>(kind);
    a.number = number;
    a.item = item;
    a.path = path;
    a.cancel = cancel;
    a.color = color;
    a.steps = steps;
    Push(a, origin);
}

} // namespace headless
} // namespace ormex
