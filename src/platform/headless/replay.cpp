// The replay-file reader: one command a line, turned into scripted events and answers.
// The format is described in docs/platform.md.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/headless/internal.h"
#include "platform/regular_file.h"

namespace ormex::headless {

namespace {

// Turns the text of a replay into queued events and dialog answers, one command a line.
// LoadReplayFile reads the text and hands it to LoadReplayText, which splits every line into words
// before running any of them. Run then takes each line's words in order through a Parser and calls
// the queueing functions. Words carry a flag for having been quoted, because some bare words, such
// as front, have a special meaning that quotes take away. The first bad line stops the reading,
// and the message gives its number.
struct Line {
    int number = 0;
    std::vector<std::string> words;
    std::vector<bool> quoted;
};

// words and quoted grow together, so an index means the same word in both. A closing quote ends
// the word by itself: "ab"cd gives the two words ab and cd. A quote inside a bare word is an
// ordinary character.
bool Split(const std::string &text, Line *line, std::string *error) {
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // A # starts a comment only where a word could begin, so a#b stays one word.
        if (text[i] == '#') break;
        std::string w;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                // A backslash takes the next character as it stands, so \" puts a quote in the
                // text and \n gives a plain n.
                if (c == '\\' && i < text.size()) {
                    w += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w += c;
                }
            }
            if (!closed) {
                *error = "a quoted text is not closed";
                return false;
            }
            line->words.push_back(w);
            line->quoted.push_back(true);
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                w += text[i++];
            line->words.push_back(w);
            line->quoted.push_back(false);
        }
    }
    return true;
}

// Numbers are 16-bit (menu ids, items, coordinates, values) except tick counts: up to
// kMaxTicks for a wait or a hold, kMaxDragTicks for a drag (one event per tick).
constexpr long kMinShort = -32768, kMaxShort = 32767;
constexpr long kMaxTicks = 100000000; // about 19 days
constexpr long kMaxDragTicks = 36000; // 10 minutes

// A decimal number. One too large for a long is refused, or, when inRange is given,
// taken with *inRange false.
bool Number(const std::string &w, long *out, bool *inRange = nullptr) {
    if (w.empty()) return false;
    char *end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE has to be cleared or a good number would
    // look too large.
    errno = 0;
    long v = std::strtol(w.c_str(), &end, 10);
    // Words such as 12x and cmd fail here and leave *out as it was, which the drag command relies
    // on for its default.
    if (end == w.c_str() || *end != '\0') return false;
    if (inRange)
        *inRange = errno != ERANGE;
    else if (errno == ERANGE)
        return false;
    *out = v;
    return true;
}

// "cmd+shift" and friends.
bool Modifiers(const std::string &w, u16 *out) {
    // Collected in a local, so a word with one unknown part leaves *out untouched.
    u16 m = 0;
    std::stringstream ss(w);
    std::string part;
    while (std::getline(ss, part, '+')) {
        if (part == "cmd" || part == "command")
            m |= kCmdKey;
        else if (part == "shift")
            m |= kShiftKey;
        else if (part == "option" || part == "alt")
            m |= kOptionKey;
        else if (part == "control")
            m |= kControlKey;
        else if (part == "none") {
        } else
            return false;
    }
    *out = m;
    return true;
}

// A single character is its own key, quoted or not; a longer word is looked up by name, and only
// when bare. A character that takes several bytes in UTF-8 counts as a longer word and is refused.
bool KeyName(const std::string &w, bool quoted, char *out) {
    if (w.size() == 1) {
        *out = w[0];
        return true;
    }
    if (quoted) return false;
    static const struct {
        const char *name;
        char code;
    } names[] = {{"return", kReturnCharCode},
                 {"enter", kEnterCharCode},
                 {"esc", kEscapeCharCode},
                 {"escape", kEscapeCharCode},
                 {"tab", kTabCharCode},
                 {"backspace", kBackspaceCharCode},
                 {"delete", kDeleteCharCode},
                 {"home", kHomeCharCode},
                 {"end", kEndCharCode},
                 {"pageup", kPageUpCharCode},
                 {"pagedown", kPageDownCharCode},
                 {"left", kLeftArrowCharCode},
                 {"right", kRightArrowCharCode},
                 {"up", kUpArrowCharCode},
                 {"down", kDownArrowCharCode},
                 {"help", kHelpCharCode},
                 {"space", ' '}};
    for (const auto &n : names)
        if (w == n.name) {
            *out = n.code;
            return true;
        }
    return false;
}

// A cursor over one split line. The reading methods consume words, and on a problem they store a
// message through Bad and return false, so Run can chain them with || and stop at the first. The
// line is held by reference and has to outlive the parser.
class Parser {
  public:
    explicit Parser(const Line &l) : line_(l) {}

    std::string Where() const { return "replay line " + std::to_string(line_.number); }
    bool More() const { return pos_ < line_.words.size(); }
    // Neither this nor PeekQuoted checks the position, so More() has to be true first.
    const std::string &Peek() const { return line_.words[pos_]; }
    bool PeekQuoted() const { return line_.quoted[pos_]; }

    bool Word(std::string *out) {
        if (!More()) return Bad("something is missing at the end");
        *out = line_.words[pos_++];
        return true;
    }
    bool Int(long *out, const char *what, long lo = kMinShort, long hi = kMaxShort) {
        std::string w;
        if (!Word(&w)) return false;
        // With inRange given, Number accepts a value too large for a long, so the message says out
        // of range and not that it is no number. The default limits are what lets callers cast to
        // i16 without loss.
        bool inRange = true;
        if (!Number(w, out, &inRange))
            return Bad(std::string("\"") + w + "\" is not a number (" + what + ")");
        if (!inRange || *out < lo || *out > hi)
            return Bad(std::string("\"") + w + "\" is out of range (" + what + ")");
        return true;
    }
    bool Key(char *out) {
        if (!More()) return Bad("a key is missing");
        bool q = PeekQuoted();
        std::string w = line_.words[pos_++];
        if (!KeyName(w, q, out)) return Bad("\"" + w + "\" is not a key");
        return true;
    }
    bool Window(WindowSelector *sel) {
        if (!More()) return Bad("a window is missing");
        bool q = PeekQuoted();
        std::string w = line_.words[pos_++];
        // Only the bare word means the front window; "front" in quotes is a title.
        if (!q && w == "front")
            sel->front = true;
        else {
            sel->byTitle = true;
            sel->title = w;
        }
        return true;
    }
    // Optional trailing words: modifiers, buttons, "double", "hold N".
    bool Options(u16 *mods, u16 *button, u16 *clicks, long *hold) {
        // A null pointer switches its word off: the menu command passes null for clicks, so double
        // falls through to Modifiers, is refused there and ends as an error. Each modifier word
        // sets the whole mask, so combinations are written as one word with plus signs.
        while (More()) {
            std::string w = line_.words[pos_++];
            long n;
            if (w == "right" && button)
                *button = kSecondaryButton;
            else if (w == "middle" && button)
                *button = kMiddleButton;
            else if (w == "double" && clicks)
                *clicks = 2;
            else if (w == "hold" && hold) {
                if (!Int(&n, "hold ticks", -kMaxTicks, kMaxTicks)) return false;
                *hold = n;
            } else if (Modifiers(w, mods)) {
            } else
                return Bad("\"" + w + "\" is not understood here");
        }
        return true;
    }
    bool Bad(const std::string &message) {
        error_ = Where() + ": " + message;
        return false;
    }
    const std::string &Error() const { return error_; }
    const Line &Source() const { return line_; }

  private:
    const Line &line_;
    size_t pos_ = 0;
    std::string error_;
};

// One line; false with the parser's error.
bool Run(Parser &p) {
    std::string cmd;
    if (!p.Word(&cmd)) return false;
    const std::string origin = p.Where();
    long a = 0, b = 0, c = 0, d = 0;
    u16 mods = 0;
    if (cmd == "wait") {
        // Negative counts pass the range so that they get their own message. An empty Error()
        // tells the two failures apart: wait -5 is read well and gets the text below, while a
        // message already stored by Int is kept.
        if (!p.Int(&a, "ticks", -kMaxTicks, kMaxTicks) || a < 0)
            return p.Error().empty() ? p.Bad("ticks must be 0 or more") : false;
        QueueWait(static_cast<u32>(a));
    } else if (cmd == "menu") {
        if (!p.Int(&a, "menu id") || !p.Int(&b, "item")) return false;
        if (!p.Options(&mods, nullptr, nullptr, nullptr)) return false;
        QueueMenuCommand(static_cast<i16>(a), static_cast<i16>(b), mods);
    } else if (cmd == "key") {
        char k;
        if (!p.Key(&k) || !p.Options(&mods, nullptr, nullptr, nullptr)) return false;
        // Has to follow Options, which reads the modifiers: key a shift delivers A with kShiftKey.
        // Digits and signs stay as written.
        if ((mods & kShiftKey) && std::isalpha(static_cast<unsigned char>(k)))
            k = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
        detail::Key(k, mods, origin);
    } else if (cmd == "click") {
        WindowSelector w;
        u16 button = kPrimaryButton, clicks = 1;
        long hold = 1;
        if (!p.Window(&w) || !p.Int(&a, "h") || !p.Int(&b, "v")) return false;
        if (!p.Options(&mods, &button, &clicks, &hold)) return false;
        // click front 10 20 double hold 5 gives two clicks with a hold of 5 ticks. A hold below 1
        // becomes 1 before the cast, which would turn -1 into a huge count.
        detail::Click(w, {static_cast<i16>(a), static_cast<i16>(b)}, mods, button,
                      static_cast<u32>(std::max(1L, hold)), clicks, origin);
    } else if (cmd == "drag") {
        WindowSelector w;
        u16 button = kPrimaryButton;
        long ticks = 10;
        if (!p.Window(&w) || !p.Int(&a, "h1") || !p.Int(&b, "v1") || !p.Int(&c, "h2") ||
            !p.Int(&d, "v2"))
            return false;
        bool inRange = true;
        // The tick count is optional, so the word is tested before Int consumes it. In drag front
        // 0 0 50 50 cmd the word cmd is no number, ticks stays 10 and Options takes the word.
        // inRange is passed so that an oversized number still counts as one and Int can report it.
        if (p.More() && Number(p.Peek(), &ticks, &inRange) &&
            !p.Int(&ticks, "ticks", -kMaxDragTicks, kMaxDragTicks))
            return false;
        if (!p.Options(&mods, &button, nullptr, nullptr)) return false;
        detail::Drag(w, {static_cast<i16>(a), static_cast<i16>(b)},
                     {static_cast<i16>(c), static_cast<i16>(d)},
                     static_cast<u32>(std::max(1L, ticks)), mods, button, origin);
    } else if (cmd == "move") {
        WindowSelector w;
        if (!p.Window(&w) || !p.Int(&a, "h") || !p.Int(&b, "v")) return false;
        detail::MoveMouse(w, {static_cast<i16>(a), static_cast<i16>(b)}, origin);
    } else if (cmd == "wheel") {
        WindowSelector w;
        long n = 0;
        if (!p.Window(&w) || !p.Int(&a, "h") || !p.Int(&b, "v") || !p.Int(&n, "notches"))
            return false;
        detail::Wheel(w, {static_cast<i16>(a), static_cast<i16>(b)}, static_cast<i32>(n), origin);
    } else if (cmd == "hold") {
        char k;
        if (!p.Key(&k) || !p.Int(&a, "ticks", -kMaxTicks, kMaxTicks)) return false;
        QueueHoldKey(k, static_cast<u32>(std::max(0L, a)));
    } else if (cmd == "holdmods") {
        std::string w;
        if (!p.Word(&w)) return false;
        if (!Modifiers(w, &mods)) return p.Bad("\"" + w + "\" are not modifiers");
        if (!p.Int(&a, "ticks", -kMaxTicks, kMaxTicks)) return false;
        QueueHoldModifiers(mods, static_cast<u32>(std::max(0L, a)));
    } else if (cmd == "open") {
        std::vector<std::string> paths;
        // Takes the rest of the line, so a path with spaces needs quotes or it becomes several
        // files.
        while (p.More()) {
            std::string w;
            p.Word(&w);
            paths.push_back(w);
        }
        if (paths.empty()) return p.Bad("open needs at least one file");
        QueueOpenDocuments(paths);
    } else if (cmd == "quit") {
        QueueQuit();
    } else if (cmd == "answer") {
        std::string kind;
        if (!p.Word(&kind)) return false;
        RGBColor none{0, 0, 0};
        if (kind == "alert") {
            // "cancel": dismissed as with Esc or the close box (the alert's cancel item).
            const bool cancel = p.More() && !p.PeekQuoted() && p.Peek() == "cancel";
            // With cancel the item stays 0. An alert number may follow in both cases, and b stays
            // 0 without one.
            if (cancel) {
                std::string skip;
                p.Word(&skip);
            } else if (!p.Int(&a, "item")) {
                return false;
            }
            if (p.More() && !p.Int(&b, "alert number")) return false;
            PushAnswerFromReplay(0, static_cast<i16>(b), static_cast<i16>(a), "", cancel, none, {},
                                 origin);
        } else if (kind == "dialog") {
            std::string n;
            if (!p.Word(&n)) return false;
            // From here a holds the dialog number until the answer is pushed, so the steps below
            // use only b and c for their own numbers.
            if (n != "any" && (!Number(n, &a) || a < kMinShort || a > kMaxShort))
                return p.Bad("\"" + n + "\" is not a dialog number");
            std::vector<DialogStep> steps;
            bool hit = false;
            // answer dialog 128 set 3 "abc" hit 1 gives two steps, a text for item 3 and a hit on
            // item 1. Each step takes its arguments before the next step name is read, so a text
            // that reads hit is not mistaken for a step.
            while (p.More()) {
                std::string s;
                p.Word(&s);
                DialogStep st;
                if (s == "set") {
                    st.kind = DialogStep::kSetText;
                    if (!p.Int(&b, "item") || !p.Word(&st.text)) return false;
                    st.item = static_cast<i16>(b);
                } else if (s == "value") {
                    st.kind = DialogStep::kSetValue;
                    if (!p.Int(&b, "item") || !p.Int(&c, "value")) return false;
                    st.item = static_cast<i16>(b);
                    st.value = static_cast<i16>(c);
                } else if (s == "hit") {
                    st.kind = DialogStep::kHit;
                    if (!p.Int(&b, "item")) return false;
                    st.item = static_cast<i16>(b);
                    hit = true;
                } else if (s == "key") {
                    st.kind = DialogStep::kKey;
                    char k;
                    if (!p.Key(&k)) return false;
                    // Goes through u8 so that a character above 127 stays positive where char is
                    // signed: 0xE9 is stored as 233, not -23.
                    st.value = static_cast<u8>(k);
                    // The next word may be a step name instead of modifiers, so it is consumed
                    // only when Modifiers accepts it. No step name is also a modifier name.
                    if (p.More() && Modifiers(p.Peek(), &st.modifiers)) {
                        std::string skip;
                        p.Word(&skip);
                    }
                    hit = true;
                } else {
                    return p.Bad("\"" + s + "\" is not a dialog step (set, value, hit, key)");
                }
                steps.push_back(st);
            }
            if (!hit) return p.Bad("a dialog answer needs a hit or a key");
            PushAnswerFromReplay(1, n == "any" ? 0 : static_cast<i16>(a), 0, "", false, none, steps,
                                 origin);
        } else if (kind == "open" || kind == "save") {
            std::string path;
            bool quoted = p.More() && p.PeekQuoted();
            if (!p.Word(&path)) return false;
            // A bare cancel is passed on as an empty path, with the cancel argument left false; in
            // quotes it is a file of that name.
            if (!quoted && path == "cancel") path.clear();
            PushAnswerFromReplay(kind == "open" ? 2 : 3, 0, 0, path, false, none, {}, origin);
        } else if (kind == "color") {
            if (p.More() && p.Peek() == "cancel") {
                std::string skip;
                p.Word(&skip);
                PushAnswerFromReplay(4, 0, 0, "", true, none, {}, origin);
            } else {
                // The 16-bit default limits would refuse components above 32767, so Int gets the
                // full range of a long and the loop below does the check.
                if (!p.Int(&a, "red", LONG_MIN, LONG_MAX) ||
                    !p.Int(&b, "green", LONG_MIN, LONG_MAX) ||
                    !p.Int(&c, "blue", LONG_MIN, LONG_MAX))
                    return false;
                for (long v : {a, b, c})
                    if (v < 0 || v > 65535) return p.Bad("colour components go from 0 to 65535");
                PushAnswerFromReplay(
                    4, 0, 0, "", false,
                    {static_cast<u16>(a), static_cast<u16>(b), static_cast<u16>(c)}, {}, origin);
            }
        } else if (kind == "popup") {
            if (!p.Int(&a, "item")) return false;
            PushAnswerFromReplay(5, 0, static_cast<i16>(a), "", false, none, {}, origin);
        } else {
            return p.Bad("\"" + kind +
                         "\" is not an answer kind (alert, dialog, open, save, color, popup)");
        }
    } else {
        return p.Bad("\"" + cmd + "\" is not a replay command");
    }
    // Options, open and dialog answers read to the end of the line, so this catches extra words
    // after fixed forms such as move or quit.
    if (p.More()) return p.Bad("\"" + p.Peek() + "\" is too much on this line");
    return true;
}

} // namespace

bool LoadReplayText(const std::string &text, std::string *error) {
    std::stringstream ss(text);
    std::string raw;
    int number = 0;
    // Every line is split before any is queued, so that a broken quote queues nothing.
    std::vector<Line> lines;
    while (std::getline(ss, raw)) {
        // Blank and comment lines count too, so the number in a message matches the file.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line l;
        l.number = number;
        std::string e;
        if (!Split(raw, &l, &e)) {
            if (error) *error = "replay line " + std::to_string(number) + ": " + e;
            return false;
        }
        // Lines without words are dropped, so Run finds at least a command name on each line it
        // gets.
        if (!l.words.empty()) lines.push_back(std::move(l));
    }
    for (const Line &l : lines) {
        Parser p(l);
        if (!Run(p)) {
            if (error) *error = p.Error();
            return false;
        }
    }
    return true;
}

bool LoadReplayFile(const std::string &path, std::string *error) {
    // Only a regular file, opened without waiting (a named pipe would wait for a writer
    // that may never come, and no quit signal would end the wait) and read within a bound
    // (a device such as /dev/zero never ends).
    std::string text, why;
    if (!ReadRegularFile(path, &text, kMaxReplayFileBytes, &why)) {
        if (error) *error = "cannot read the replay file " + path + ": " + why;
        return false;
    }
    return LoadReplayText(text, error);
}

} // namespace ormex::headless
