// The preferences file: its line codec, the writer and the reader of the eight sections.
#include "prefs/prefs.h"

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "maps/maps.h"
#include "platform/atomic_file.h"
#include "prefs/prefs_layout.h"
#include "prefs/window_geometry.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ormex {

const char *const kDefaultPrefsName = "Default.prf";

namespace {

// A line longer than this keeps its first kMaxLine characters; the rest of it is dropped
// (it never spills into the next value).
constexpr std::size_t kMaxLine = 4095;
// A preferences file is a few kilobytes; anything much larger is not one.
constexpr long kMaxFileSize = 1L << 20;

// ---------------------------------------------------------------------------------------
// Line codec
// ---------------------------------------------------------------------------------------

// Texts: an empty text is the line "$". A text that begins with '$' or holds a line end
// is written as '$' followed by the text with '\' , LF and CR escaped as \\, \n and \r;
// every other text is written as it is, so ordinary values read the same everywhere.
std::string EncodeText(const char *text) {
    if (!*text) return "$";
    bool needs = text[0] == '$';
    for (const char *p = text; *p && !needs; ++p)
        needs = *p == '\n' || *p == '\r';
    if (!needs) return text;
    std::string out = "$";
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

std::string DecodeText(const std::string &line) {
    if (line.empty() || line[0] != '$') return line;
    std::string out;
    for (std::size_t i = 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            c = n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        }
        out += c;
    }
    return out;
}

std::string FormatInteger(i64 v) {
    return std::to_string(v);
}

std::string FormatReal(f64 v) {
    if (!std::isfinite(v)) v = 0.0;
    char buf[400];
    DBL2Str(v, buf, 3);
    return buf;
}

// Leading blanks, an optional sign and digits; no digits gives 0. Saturates at the limits
// of 64 bits.
i64 ParseInteger(const std::string &s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    i64 v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (v > (std::numeric_limits<i64>::max() - 9) / 10) {
            v = std::numeric_limits<i64>::max();
            break;
        }
        v = v * 10 + (s[i] - '0');
    }
    return neg ? -v : v;
}

// Like atof; a value that is not finite reads as 0.
f64 ParseReal(const std::string &s) {
    const f64 v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// A value kept within the range of the field's type (integers saturate rather than wrap).
f64 FitToType(SettingType type, f64 v) {
    auto fit = [&](f64 lo, f64 hi) { return v < lo ? lo : v > hi ? hi : v; };
    switch (type) {
    case SettingType::U8:
        return fit(0, 255);
    case SettingType::I16:
        return fit(-32768, 32767);
    case SettingType::U16:
        return fit(0, 65535);
    case SettingType::I32:
        return fit(-2147483648.0, 2147483647.0);
    case SettingType::U32:
        return fit(0, 4294967295.0);
    case SettingType::F32:
        return fit(-std::numeric_limits<f32>::max(), std::numeric_limits<f32>::max());
    default:
        return v;
    }
}

bool IsReal(SettingType t) {
    return t == SettingType::F32 || t == SettingType::F64;
}

f64 ReadNumber(SettingType type, const void *addr) {
    switch (type) {
    case SettingType::U8:
        return *static_cast<const u8 *>(addr);
    case SettingType::I16:
        return *static_cast<const i16 *>(addr);
    case SettingType::U16:
        return *static_cast<const u16 *>(addr);
    case SettingType::I32:
        return *static_cast<const i32 *>(addr);
    case SettingType::U32:
        return *static_cast<const u32 *>(addr);
    case SettingType::F32:
        return *static_cast<const f32 *>(addr);
    case SettingType::F64:
        return *static_cast<const f64 *>(addr);
    default:
        return 0;
    }
}

void WriteNumber(SettingType type, void *addr, f64 v) {
    v = FitToType(type, v);
    switch (type) {
    case SettingType::U8:
        *static_cast<u8 *>(addr) = static_cast<u8>(v);
        break;
    case SettingType::I16:
        *static_cast<i16 *>(addr) = static_cast<i16>(v);
        break;
    case SettingType::U16:
        *static_cast<u16 *>(addr) = static_cast<u16>(v);
        break;
    case SettingType::I32:
        *static_cast<i32 *>(addr) = static_cast<i32>(v);
        break;
    case SettingType::U32:
        *static_cast<u32 *>(addr) = static_cast<u32>(v);
        break;
    case SettingType::F32:
        *static_cast<f32 *>(addr) = static_cast<f32>(v);
        break;
    case SettingType::F64:
        *static_cast<f64 *>(addr) = v;
        break;
    default:
        break;
    }
}

u16 ChannelFromText(const std::string &line) {
    const f64 v = ParseReal(line) * 65535.0;
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<u16>(v);
}

// Writer: WRITEline appends one line (an empty one is written "$").
class Writer {
  public:
    std::string out;
    void WRITEline(const std::string &line) {
        out += line.empty() ? "$" : line;
        out += '\n';
    }
    void WRITEcolor(const RGBColor &c) {
        WRITEline(FormatReal(c.red / 65535.0));
        WRITEline(FormatReal(c.green / 65535.0));
        WRITEline(FormatReal(c.blue / 65535.0));
    }
};

// Reader: READline takes one line ended by LF, CR, CR LF or LF CR (the program's line
// reader); a last line without a line end counts as read.
class Reader {
  public:
    explicit Reader(std::string data) : data_(std::move(data)), src_(data_.data(), data_.size()) {}
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool READline(std::string &line) {
        char buf[kMaxLine + 1];
        const bool got = ReadTextLine(src_, buf, sizeof buf, LineEnds::kPaired).got;
        line = got ? buf : "";
        return got;
    }

    // Three lines into a colour; a colour cut short by the end of the file gets 0 for each
    // missing component. False when not even its first line was there.
    bool READcolor(RGBColor &c) {
        std::string line;
        u16 ch[3] = {0, 0, 0};
        int got = 0;
        for (int i = 0; i < 3; ++i) {
            if (!READline(line)) break;
            ch[i] = ChannelFromText(line);
            ++got;
        }
        if (got == 0) return false;
        c = {ch[0], ch[1], ch[2]};
        return true;
    }

    // The next non-empty line (the writer puts an empty line before each header, and
    // converted files may carry more).
    bool ReadHeader(std::string &line) {
        while (READline(line)) {
            if (line.find_first_not_of(" \t") != std::string::npos) return true;
        }
        return false;
    }

  private:
    std::string data_;
    LineSource src_;
};

// ---------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------

void WriteGeometry(Writer &w, const WindowGeometry &win) {
    w.WRITEline(FormatInteger(win.top));
    w.WRITEline(FormatInteger(win.left));
    w.WRITEline(FormatInteger(win.content.right - win.content.left));
    w.WRITEline(FormatInteger(win.content.bottom - win.content.top));
}

void WriteStereoGeometry(Writer &w, const WindowGeometry &win) {
    w.WRITEline(FormatInteger(win.stereoTop));
    w.WRITEline(FormatInteger(win.stereoRect.right - win.stereoRect.left));
    w.WRITEline(FormatInteger(win.stereoRect.bottom - win.stereoRect.top));
}

void WriteValue(Writer &w, SettingType type, const void *addr) {
    switch (type) {
    case SettingType::Text:
        w.WRITEline(EncodeText(static_cast<const char *>(addr)));
        break;
    case SettingType::Colour:
        w.WRITEcolor(*static_cast<const RGBColor *>(addr));
        break;
    case SettingType::F32:
    case SettingType::F64:
        w.WRITEline(FormatReal(ReadNumber(type, addr)));
        break;
    default:
        w.WRITEline(FormatInteger(static_cast<i64>(ReadNumber(type, addr))));
        break;
    }
}

void WriteLine(Writer &w, const PrefsLine &l) {
    switch (l.kind) {
    case PrefsLineKind::Value:
    case PrefsLineKind::Skip:
        WriteValue(w, l.type, l.addr);
        break;
    case PrefsLineKind::WholeNumber: {
        const f64 v = ReadNumber(l.type, l.addr);
        w.WRITEline(FormatInteger(static_cast<i64>(FitToType(SettingType::I32, std::trunc(v)))));
        break;
    }
    case PrefsLineKind::Bool:
        w.WRITEline(ReadNumber(l.type, l.addr) != 0 ? "1" : "0");
        break;
    case PrefsLineKind::Const0:
        w.WRITEline("0");
        break;
    case PrefsLineKind::FlagBit:
    case PrefsLineKind::FlagBitLast:
        w.WRITEline((*static_cast<const u16 *>(l.addr) & l.mask) ? "1" : "0");
        break;
    case PrefsLineKind::Geometry:
        WriteGeometry(w, GetWindowGeometry(l.window));
        break;
    case PrefsLineKind::StereoGeometry:
        WriteStereoGeometry(w, GetWindowGeometry(l.window));
        break;
    case PrefsLineKind::ContentBottom:
        w.WRITEline(FormatInteger(GetWindowGeometry(l.window).content.bottom));
        break;
    case PrefsLineKind::GLwinSize:
    case PrefsLineKind::StereoOff:
        break;
    }
}

// The file as units: a section's empty line and header, then one unit per value line of
// the layout (a colour is three lines, a window's geometry four, ...). The units of two
// files written by this program line up one to one.
std::vector<std::string> FormatPrefsUnits() {
    std::vector<std::string> units;
    for (const PrefsSection &s : PrefsSections()) {
        Writer header;
        header.out += '\n';
        header.WRITEline(s.header);
        units.push_back(header.out);
        for (const PrefsLine &l : s.lines) {
            Writer w;
            WriteLine(w, l);
            units.push_back(w.out);
        }
    }
    return units;
}

std::string Join(const std::vector<std::string> &units) {
    std::string out;
    for (const std::string &u : units)
        out += u;
    return out;
}

// Cuts text into units of the line counts of `like` (units of this program's layout); false
// when the text is not laid out that way (another version's file, a damaged one): the
// headers must stand where `like` has them and no line may be left over.
bool SplitLikeUnits(const std::string &text, const std::vector<std::string> &like,
                    std::vector<std::string> *out) {
    out->clear();
    std::size_t pos = 0;
    for (const std::string &u : like) {
        const std::size_t lines = static_cast<std::size_t>(std::count(u.begin(), u.end(), '\n'));
        std::size_t end = pos;
        for (std::size_t k = 0; k < lines; ++k) {
            const std::size_t nl = text.find('\n', end);
            if (nl == std::string::npos) return false;
            end = nl + 1;
        }
        out->push_back(text.substr(pos, end - pos));
        pos = end;
    }
    if (pos != text.size()) return false;
    for (std::size_t i = 0; i < like.size(); ++i)
        if (like[i].size() > 1 && like[i][0] == '\n' && like[i].compare(0, 9, (*out)[i], 0, 9) != 0)
            return false;
    return true;
}

// The program's own preferences file and its units as this run last read or wrote them:
// a unit that differs from them now is a change this run made.
std::string gBaselinePath;
std::vector<std::string> gBaselineUnits;

void SetBaseline(const std::string &path, std::vector<std::string> units) {
    gBaselinePath = path.empty() ? std::string() : ResolveWriteTarget(path);
    gBaselineUnits = std::move(units);
}

// The program's own preferences file, as ReadOrCreatePrefs was given it, and, when the start
// left it as it was (not the program's to write, or unreadable and not its to set aside),
// why: nothing is written there in this run.
std::string gOwnPath;
std::string gOwnRefusal;

bool IsOwnFile(const char *path) {
    return !gOwnPath.empty() && gOwnPath == path;
}

// Writes text to path through a temporary file in the same folder that then replaces the
// file, so that the old file stays whole until the new one is complete. The program's own
// file is written only where the program may replace it (ReplaceOwnFile).
bool WriteFileAtomically(const std::string &path, const std::string &text) {
    const auto writer = [&text](int fd, const std::string &) {
        return WriteAllToFd(fd, text.data(), text.size());
    };
    return IsOwnFile(path.c_str()) ? ReplaceOwnFile(path, writer)
                                   : ReplaceFileAtomically(path, writer);
}

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

struct Screen {
    i32 width, height;
};

Screen ScreenSize() {
    i16 width = 0, height = 0;
    GetScreenSize(&width, &height);
    return {width, height};
}

bool GeometryFits(i32 top, i32 left, i32 width, i32 height) {
    const Screen screen = ScreenSize();
    return top > 19 && left >= 0 && width >= 0 && height >= 0 && left + width < screen.width - 8 &&
           top + height < screen.height - 8;
}

// The windows whose size is the user's (the 3D view, and the alignment window, the
// Ramachandran plot and the control panel, which the user grows): one that does not fit the
// rule above keeps its size. Such a window stands where the frame put it, often with its
// frame against the screen's bottom or right edge, past the rule's 8 pixels (the window
// manager's bottom edge is 5 pixels high), or was left partly off the screen or saved on a
// larger screen.
bool SizeIsTheUsers(SavedWindow which) {
    return which == SavedWindow::Graphic || which == SavedWindow::Alignment ||
           which == SavedWindow::Ramachandran || which == SavedWindow::ControlPanel;
}

// Such a window comes back at the size it had, within the screen's, moved onto the screen;
// the frame places it exactly when it opens (it knows the window manager's frame). False for a
// size that is no size (the alignment window's height 0 is one: the height of its lines).
bool MoveOntoScreen(SavedWindow which, i32 *top, i32 *left, i32 *width, i32 *height) {
    const Screen screen = ScreenSize();
    const i32 leastHeight = which == SavedWindow::Alignment ? 0 : 1;
    if (*width <= 0 || *height < leastHeight) return false;
    *width = std::min(*width, std::max(screen.width, 1));
    *height = std::min(*height, std::max(screen.height - 20, 1));
    *left = std::clamp(*left, 0, std::max(0, screen.width - 9 - *width));
    *top = std::clamp(*top, 20, std::max(20, screen.height - 9 - *height));
    return true;
}

void ApplyGeometry(SavedWindow which, const i64 v[4]) {
    i32 width = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[2])));
    i32 height = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[3])));
    i32 top = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[0])));
    i32 left = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[1])));
    if (which == SavedWindow::ControlPanel) width = 185;
    if (which == SavedWindow::Tool) {
        width = 640;
        height = 55;
    }
    if (!GeometryFits(top, left, width, height) &&
        (!SizeIsTheUsers(which) || !MoveOntoScreen(which, &top, &left, &width, &height)))
        return;
    WindowGeometry win = GetWindowGeometry(which);
    win.top = static_cast<i16>(top);
    win.left = static_cast<i16>(left);
    win.content = Rect{0, 0, static_cast<i16>(height), static_cast<i16>(width)};
    SetWindowGeometry(which, win);
}

void ApplyStereoGeometry(SavedWindow which, const i64 v[3]) {
    const i32 top = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[0])));
    const i32 width = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[1])));
    const i32 height = static_cast<i32>(FitToType(SettingType::I16, static_cast<f64>(v[2])));
    const Screen screen = ScreenSize();
    if (!(top > 19 && width >= 0 && height >= 0 && width < screen.width &&
          top + height < screen.height / 2))
        return;
    WindowGeometry win = GetWindowGeometry(which);
    win.stereoTop = static_cast<i16>(top);
    win.stereoRect = Rect{0, 0, static_cast<i16>(height), static_cast<i16>(width)};
    SetWindowGeometry(which, win);
}

// A matrix name names a file inside the matrix folder: a plain file name only.
bool IsPlainFileName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

void StoreText(const PrefsLine &l, const std::string &line) {
    const SettingDef *def = FindSetting(l.addr);
    const std::string text = DecodeText(line);
    char *dst = static_cast<char *>(l.addr);
    if (dst == gAlignMatrixName) {
        // An empty name leaves the name unchanged; so does a name that would leave the folder.
        if (text.empty() || !IsPlainFileName(text)) return;
    }
    const std::size_t cap = def ? def->capacity : 1;
    std::memset(dst, 0, cap);
    std::strncpy(dst, text.c_str(), cap - 1);
}

class SectionReader {
  public:
    explicit SectionReader(Reader &r) : r_(r) {}

    // Applies the section's lines; false when the end of the file came first.
    bool Read(const PrefsSection &s) {
        std::string line;
        for (const PrefsLine &l : s.lines) {
            switch (l.kind) {
            case PrefsLineKind::GLwinSize: {
                LimitGLwinSize();
                WindowGeometry graphic = GetWindowGeometry(SavedWindow::Graphic);
                graphic.content = Rect{0, 0, static_cast<i16>(gGLwinH), static_cast<i16>(gGLwinW)};
                SetWindowGeometry(SavedWindow::Graphic, graphic);
                continue;
            }
            case PrefsLineKind::StereoOff:
                if (gStereoTypePrefs == 1 && gStereoDisplay) gStereoDisplay = 0;
                continue;
            case PrefsLineKind::Geometry: {
                i64 v[4];
                if (!ReadIntegers(v, 4)) return false;
                ApplyGeometry(l.window, v);
                continue;
            }
            case PrefsLineKind::StereoGeometry: {
                i64 v[3];
                if (!ReadIntegers(v, 3)) return false;
                ApplyStereoGeometry(l.window, v);
                continue;
            }
            default:
                break;
            }

            if (l.type == SettingType::Colour) {
                RGBColor c{};
                if (!r_.READcolor(c)) return false;
                if (l.kind == PrefsLineKind::Value) *static_cast<RGBColor *>(l.addr) = c;
                continue;
            }
            if (!r_.READline(line)) return false;
            switch (l.kind) {
            case PrefsLineKind::Value:
                if (l.type == SettingType::Text)
                    StoreText(l, line);
                else if (IsReal(l.type))
                    WriteNumber(l.type, l.addr, ParseReal(line));
                else
                    WriteNumber(l.type, l.addr, static_cast<f64>(ParseInteger(line)));
                break;
            case PrefsLineKind::WholeNumber:
                WriteNumber(l.type, l.addr, ParseReal(line));
                break; // written whole, read as a real
            case PrefsLineKind::Bool:
                WriteNumber(l.type, l.addr, ParseInteger(line) != 0 ? 1 : 0);
                break;
            case PrefsLineKind::FlagBit:
            case PrefsLineKind::FlagBitLast: {
                u16 &word = *static_cast<u16 *>(l.addr);
                if (clearedWord_ != &word) {
                    word = 0;
                    clearedWord_ = &word;
                }
                if (ParseInteger(line) != 0)
                    word |= l.kind == PrefsLineKind::FlagBitLast ? (l.mask | 0x4000) : l.mask;
                break;
            }
            default:
                break; // Skip, Const0
            }
        }
        return true;
    }

    static void LimitGLwinSize() {
        const Screen screen = ScreenSize();
        const i32 maxW = screen.width > 200 ? screen.width : 200;
        const i32 maxH = screen.height > 100 ? screen.height : 100;
        if (gGLwinW < 200) gGLwinW = 200;
        if (gGLwinW > maxW) gGLwinW = maxW;
        if (gGLwinH < 100) gGLwinH = 100;
        if (gGLwinH > maxH) gGLwinH = maxH;
    }

  private:
    // Reads n integer lines into v; false when the end of the file came first.
    bool ReadIntegers(i64 *v, int n) {
        std::string line;
        for (int i = 0; i < n; ++i) {
            if (!r_.READline(line)) return false;
            v[i] = ParseInteger(line);
        }
        return true;
    }

    Reader &r_;
    const void *clearedWord_ = nullptr;
};

bool HeaderMatches(const std::string &line, const PrefsSection &s) {
    return line.compare(0, s.compareLength, s.header, 0, s.compareLength) == 0;
}

template <class T> void Clamp(T &v, T lo, T hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
}

} // namespace

void LimitSettingsToDialogRanges() {
    // Drawing while moving: every n-th group, at least 1; the line budget direct to screen.
    if (gLiveDrawIncrement < 1) gLiveDrawIncrement = 1;
    if (gDrawMaxLines < 1) gDrawMaxLines = 1;
    if (gAllowDirect2Screen && gDrawMaxLines > 15000) gDrawMaxLines = 15000;
    // Display dialog.
    Clamp(gViewAngle, 1.0, 179.0);
    Clamp<i16>(gDotDensity, 1, 13);
    Clamp<i16>(gSurfDotDensity, 1, 13);
    if (slabRangeDiv2 < 0) slabRangeDiv2 = -slabRangeDiv2;
    // Labels dialog.
    Clamp<i16>(gNbDecimals, 0, 3);
    Clamp<i16>(gLabelType, 0, 6);
    Clamp<i16>(gLabelTextSize, 1, 72);
    Clamp<i16>(gDistanceTextSize, 1, 72);
    // 3D parameters dialog.
    Clamp<i16>(Q3DatomSmoothness, 1, 13);
    Clamp<i16>(Q3DbondSmoothness, 1, 13);
    Clamp<i16>(Q3DspacefillAtomSmoothness, 1, 13);
    if (Q3D_CArelativesize <= 99) Q3D_CArelativesize = 100;
    if (Q3DbondRadius < 0) Q3DbondRadius = 0;
    if (Q3DatomRadius < Q3DbondRadius) Q3DatomRadius = Q3DbondRadius;
    Clamp<i16>(Q3DviewKind, 0, 2);
    // Ribbons dialog.
    RibbonPrefs &r = *Ribbons_Prefs;
    if (r.strandCount > 21) r.strandCount = 21;
    if (r.strandCount == 0) r.strandCount = 1;
    if (r.strandCountMoving > 21) r.strandCountMoving = 21;
    for (u16 *shape : {&r.helixShape, &r.strandShape, &r.coilShape})
        if (*shape > 3) *shape = 3;
    // Stereo dialog.
    Clamp<i16>(gStereoTypePrefs, 0, 3);
    // Alignment dialog.
    Clamp<u16>(gNbAAperLine, 1, 500);
    // Minimisation dialogs.
    if (gNonBondedCutoffDist < 0) gNonBondedCutoffDist = 0;
    if (gNonBondedCutoffDist != 0 && gNonBondedCutoffDist < 3.0f) gNonBondedCutoffDist = 3.0f;
    Clamp<i32>(gLocalHarmSelected, 0, 1000000);
    Clamp<i32>(gLocalHarmNonSelected, 0, 1000000);
    Clamp<i32>(gGromosHarmSelected, 0, 1000000);
    Clamp<i32>(gGromosHarmNonSelected, 0, 1000000);
    // Surface and potential dialogs.
    Clamp<i16>(gSurfQuality, 0, 6);
    Clamp<i16>(gSurfInitialColor, 0, 2);
    Clamp(gProtDiel, 1.0f, 255.0f);
    Clamp(gSolventDiel, 1.0f, 255.0f);
    Clamp(gIonicStrength, 0.0f, 2000.0f);
    if (gPbUpdateCycles < 1) gPbUpdateCycles = 1;
    // Radius dialog and loading dialog choices.
    Clamp<i16>(gLastGetRealButtonState, 0, 3);
    Clamp<u16>(gLoadProtPrefs.display, 0, 3);
    Clamp<u16>(gLoadProtPrefs.colouring, 0, 4);
    // Animation.
    if (gRockAndRollFrameDelay < 0) gRockAndRollFrameDelay = 0;
    if (gSmoothingWindow < 0) gSmoothingWindow = 0;
    // Graphic window size and the map slot's display style.
    SectionReader::LimitGLwinSize();
    if (EMap[0].displayStyle < 0 || EMap[0].displayStyle > 2) EMap[0].displayStyle = 1;
    for (f64 &h : EMap[0].halfSize)
        if (!(h >= 0)) h = 7.5;
}

u32 DoSavePrefs(const char *path) {
    if (!path || !*path) return 1;
    // The program's own file that the start left as it was gets nothing in this run.
    if (IsOwnFile(path) && !gOwnRefusal.empty()) {
        errno = EPERM;
        return 1;
    }
    std::vector<std::string> units = FormatPrefsUnits();
    if (gBaselineUnits.empty() || ResolveWriteTarget(path) != gBaselinePath)
        return WriteFileAtomically(path, Join(units)) ? 0 : 1;
    // The program's own file may be shared by several runs: under the folder's lock, read it
    // again and keep what another run saved there for every value this run did not change.
    FolderLock lock(path);
    // A quit signal ended the wait for another run's lock: nothing is written (the quit says
    // what was not saved).
    if (lock.StoppedByQuitSignal()) {
        errno = EINTR;
        return kSaveStoppedByQuitSignal;
    }
    // The program's own file is read as it was at start: the very file the rule looks at,
    // through its folder's descriptor.
    std::string onDisk;
    std::vector<std::string> diskUnits;
    std::vector<std::string> merged = units;
    OwnFileCheck own;
    const bool read = IsOwnFile(path)
                          ? ReadOwnFile(path, &onDisk, static_cast<std::size_t>(kMaxFileSize), &own)
                          : ReadWholeFile(path, onDisk, static_cast<std::size_t>(kMaxFileSize));
    if (!read) onDisk.clear();
    if (read && SplitLikeUnits(onDisk, units, &diskUnits) &&
        gBaselineUnits.size() == units.size()) {
        for (std::size_t i = 0; i < units.size(); ++i)
            if (units[i] == gBaselineUnits[i]) merged[i] = diskUnits[i];
    }
    // A file that already holds this text is not written again: a run that changed nothing
    // ends without a staged copy and its flush to the disk.
    const std::string text = Join(merged);
    if (text != onDisk && !WriteFileAtomically(path, text)) return 1;
    gBaselineUnits = std::move(units);
    return 0;
}

namespace {
// What the frame records of its windows itself: where each stands, and which side windows
// were open at quit. A run that opens or closes windows changes them, which is no setting
// the user changed.
bool IsWindowState(const PrefsLine &l) {
    return l.kind == PrefsLineKind::Geometry || l.kind == PrefsLineKind::StereoGeometry ||
           l.kind == PrefsLineKind::ContentBottom || l.addr == &gAutoShowAlignWind ||
           l.addr == &gAutoShowControlWind || l.addr == &gAutoShowLayerWind;
}
} // namespace

bool PrefsChangedSinceSaved() {
    if (gBaselineUnits.empty()) return true;
    const std::vector<std::string> units = FormatPrefsUnits();
    if (units.size() != gBaselineUnits.size()) return true;
    std::size_t i = 0;
    for (const PrefsSection &s : PrefsSections()) {
        if (units[i] != gBaselineUnits[i]) return true; // the section's header
        ++i;
        for (const PrefsLine &l : s.lines) {
            if (!IsWindowState(l) && units[i] != gBaselineUnits[i]) return true;
            ++i;
        }
    }
    return false;
}

namespace {
// Takes the settings from the text of a preferences file: 0 when its header is one of this
// program's (its sections are then read as far as they match), 1 otherwise.
u32 ReadPrefsText(std::string data) {
    Reader reader(std::move(data));
    const std::vector<PrefsSection> &sections = PrefsSections();
    // The first line (empty when this program wrote the file) is not looked at, unless it
    // already is the 1.3 header; the header then follows, after any empty lines.
    std::string line;
    if (!reader.READline(line)) return 1;
    if (!HeaderMatches(line, sections[0]) &&
        (!reader.ReadHeader(line) || !HeaderMatches(line, sections[0])))
        return 1;

    SectionReader sr(reader);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0 && (!reader.ReadHeader(line) || !HeaderMatches(line, sections[i]))) break;
        if (!sr.Read(sections[i])) break;
    }
    LimitSettingsToDialogRanges();
    SetGLStereoColors();
    return 0;
}
} // namespace

u32 ReadPrefs(const char *path) {
    if (!path) return 1;
    std::string data;
    if (!ReadWholeFile(path, data, static_cast<std::size_t>(kMaxFileSize))) return 1;
    return ReadPrefsText(std::move(data));
}

u32 ReadOrCreatePrefs(const char *requested, std::string *notice) {
    if (notice) notice->clear();
    if (!requested) return 1;
    gBaselineUnits.clear();
    gOwnPath = requested;
    gOwnRefusal.clear();
    // A path too long for the path buffers is neither read nor written (said, naming it).
    // Where the file is not read, the run starts from the factory settings: what differs from
    // them at quit is what a failed save there loses, and a run that changed nothing loses
    // nothing.
    if (!PathFits(requested)) {
        SetBaseline("", FormatPrefsUnits());
        if (notice)
            *notice = FileNote("The preferences cannot be read or saved in", requested,
                               TooLongReason(requested)) +
                      " The factory settings are used.";
        return 1;
    }
    // The file is the program's own, which the user did not name: it is read and written
    // only where the program may replace it (inside its folder, or through the running
    // user's own links to the running user's own file). Anything else is left as it is, the
    // factory settings are used and nothing is written there in this run (the changes of
    // the run are then what a quit says it could not save).
    const auto leave = [&](const std::string &reason, const std::string &said) {
        gOwnRefusal = reason;
        SetBaseline("", FormatPrefsUnits());
        if (notice)
            *notice = said + " The factory settings are used, and nothing is written there in "
                             "this run.";
        return 1u;
    };
    // What is read is the very file the rule looked at, through the descriptor of the
    // folder it was found in (never the path again, which a link put on the way meanwhile
    // could lead elsewhere).
    OwnFileCheck own;
    std::string data;
    const bool read = ReadOwnFile(requested, &data, static_cast<std::size_t>(kMaxFileSize), &own);
    if (!own.usable)
        return leave(own.reason, "The preferences file " + PathForNote(requested) +
                                     " is left as it is: " + own.reason + ".");
    // A link to the preferences file stays a link: its file is read, kept and rewritten.
    const std::string target = ResolveWriteTarget(requested);
    if (read && ReadPrefsText(std::move(data)) == 0) {
        SetBaseline(requested, FormatPrefsUnits());
        return 0;
    }
    // A file that cannot be read is set aside as NAME.bak only when it is a regular file of
    // the running user inside the folder, which the program may replace; anything else stays.
    std::string backupName;
    if (own.exists) {
        std::string why;
        if (!SetOwnFileAside(requested, ".bak", &why))
            return leave("it could not be read, and " + why,
                         "The preferences file " + PathForNote(requested) +
                             " could not be read and is left as it is: " + why + ".");
        const std::size_t slash = target.rfind('/');
        backupName = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".bak";
    }
    const u32 saved = DoSavePrefs(requested);
    const int error = errno; // why the save failed
    SetBaseline(saved == 0 ? std::string(requested) : std::string(), FormatPrefsUnits());
    if (notice) {
        if (own.exists)
            *notice = "The preferences file could not be read: it was kept as \"" + backupName +
                      "\" and a new one was written with the factory settings.";
        if (saved != 0) {
            if (!notice->empty()) *notice += " ";
            *notice += CannotSavePrefsNote(requested, error);
        }
    }
    return 1;
}

ServerIdentity CaptureServerIdentity() {
    ServerIdentity id;
    id.server = gSocketInfo;
    id.server2 = gSocketInfo2;
    if (KM_Prefs) {
        id.submitURL = KM_Prefs->submitURL;
        id.templateURL = KM_Prefs->templateURL;
        id.userName = KM_Prefs->userName;
        id.email = KM_Prefs->email;
    }
    id.pdbPath = ORMEX_PDB_PATH;
    return id;
}

void RestoreServerIdentity(const ServerIdentity &id) {
    // The open connections' descriptors are the run's own, never a file's.
    const i32 socket = gSocketInfo.socket, socket2 = gSocketInfo2.socket;
    gSocketInfo = id.server;
    gSocketInfo2 = id.server2;
    gSocketInfo.socket = socket;
    gSocketInfo2.socket = socket2;
    if (KM_Prefs) {
        std::snprintf(KM_Prefs->submitURL, sizeof KM_Prefs->submitURL, "%s", id.submitURL.c_str());
        std::snprintf(KM_Prefs->templateURL, sizeof KM_Prefs->templateURL, "%s",
                      id.templateURL.c_str());
        std::snprintf(KM_Prefs->userName, sizeof KM_Prefs->userName, "%s", id.userName.c_str());
        std::snprintf(KM_Prefs->email, sizeof KM_Prefs->email, "%s", id.email.c_str());
    }
    std::snprintf(ORMEX_PDB_PATH, sizeof ORMEX_PDB_PATH, "%s", id.pdbPath.c_str());
}

bool SameServerIdentity(const ServerIdentity &a, const ServerIdentity &b) {
    auto same = [](const SocketInfo &x, const SocketInfo &y) {
        return x.port == y.port && std::strncmp(x.host, y.host, sizeof x.host) == 0 &&
               std::strncmp(x.host2, y.host2, sizeof x.host2) == 0;
    };
    return same(a.server, b.server) && same(a.server2, b.server2) && a.submitURL == b.submitURL &&
           a.templateURL == b.templateURL && a.userName == b.userName && a.email == b.email &&
           a.pdbPath == b.pdbPath;
}

} // namespace ormex

namespace ormex {

std::string PrefsNotSavedReason(const std::string &path, int error) {
    if (!PathFits(path)) return TooLongReason(path);
    if (IsOwnFile(path.c_str())) {
        if (!gOwnRefusal.empty()) return "it was left as it is at start (" + gOwnRefusal + ")";
        // A file that became another's meanwhile says why the program leaves it.
        if (error == EPERM) {
            const OwnFileCheck own = CheckOwnFile(path);
            if (!own.usable) return own.reason;
        }
    }
    return SystemReason(error);
}

std::string CannotSavePrefsNote(const std::string &path, int error) {
    return FileNote("Cannot save Prefs in", path, PrefsNotSavedReason(path, error));
}

void SavePrefsToDefault() {
    const std::string path = FolderFilePath(gUsrStuffParID, kDefaultPrefsName);
    const u32 saved = path.empty() || !PathFits(path) ? 1 : DoSavePrefs(path.c_str());
    // A save that a quit signal stopped is left to the quit that follows: it saves the
    // settings if it can, else says that they were not saved.
    if (saved != 0 && saved != kSaveStoppedByQuitSignal)
        ReportFailedWrite(CannotSavePrefsNote(path, errno).c_str());
}

} // namespace ormex
