// Event dispatch.
#include "app/events.h"
#include "render/view_window.h"

#include <cstddef>
#include <string>

#include "align/align_window.h"
#include "app/cavity_window.h"
#include "app/control_panel.h"
#include "app/idle.h"
#include "app/keyboard.h"
#include "app/layers_window.h"
#include "app/map_window.h"
#include "app/menus.h"
#include "app/motion.h"
#include "app/placement.h"
#include "app/racha_window.h"
#include "app/side_window.h"
#include "app/startup.h"
#include "app/text_windows.h"
#include "app/tool_palette.h"
#include "app/unsaved_layers.h"
#include "app/windows.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/ui_services.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "modelling/placement.h"
#include "modelling/scores.h"
#include "render/realtime_torsion.h"
#include "render/view_motion.h"
#include "settings/settings.h"

namespace ormex {

EventRecord gEvent;

namespace {

// The event being handled is no event at start: its modifiers, window and place would
// otherwise carry into whatever runs after a reset (a held Shift turning the next command
// into its Shift form).
void ResetCurrentEvent() {
    gEvent = EventRecord{};
}
GlobalResetRegistrar gResetCurrentEvent(&ResetCurrentEvent, 5);

constexpr u32 kToolAreaRight = 440;

bool InContent(const WindowRecord &r, Point local) {
    return local.h >= r.content.left && local.h < r.content.right && local.v >= r.content.top &&
           local.v < r.content.bottom;
}

// Scroll step of the graphic window's bars: 5 per arrow, 20 per page (percent).
void GraphicScrollAction(ControlRef control, i16 part) {
    if (StepScrollBar(control, part, 5, 20) != 0) Refresh();
}

// Opens the file named in gPathAndFilename in the next text window.
void OpenInNewTextWindow() {
    nbTextFiles++;
    if (OpenTextFile(static_cast<u16>(nbTextFiles)) == 1) nbTextFiles--;
}

// The strip's rotamer arrows, drawn while a mutation is pending, with the room around them.
bool InRotamerArrows(i16 h, i16 v) {
    const i16 x = StripArrowX();
    return h >= x - 7 && h <= x + 19 && v >= 39 && v <= 47;
}

void ToolWindowClick(i16 h, i16 v, u16 modifiers) {
    if (v >= 4 && v <= 37 && h <= static_cast<i16>(kToolAreaRight)) {
        DoClickInToolArea(h);
    } else if (h <= 15 && v > 39) {
        gMoveOnlySelection = gMoveOnlySelection ? 0 : 1;
        gWorldCoord = static_cast<i16>(1 - gMoveOnlySelection);
        KillSelectionMode();
        gMustRedrawWindow |= kRedrawToolPalette;
    } else if (h >= 16 && h <= 35 && v > 39) {
        if (modifiers & kOptionKey) {
            // A path too long for the path buffer is refused, never shortened.
            std::string path;
            if (ChooseFileToOpen("Open a text file", &path) && PutPathAndFilename(path))
                OpenInNewTextWindow();
        } else {
            OpenCurLayerAsTextFile();
        }
        WaitForRelease();
    } else if (h >= 50 && h <= 128 && v > 39) {
        gMoveOnlySelection = gMoveOnlySelection ? 0 : 1;
        gWorldCoord = static_cast<i16>(1 - gMoveOnlySelection);
        KillSelectionMode();
        WaitForRelease();
    } else if (h >= 442 && h <= 450 && v >= 3 && v <= 11) {
        OpenHelpText("DispWnd.hlp");
        WaitForRelease();
    } else if (gMutateInProgress && InRotamerArrows(h, v)) {
        // The rotamer arrows: the right one steps to the next rotamer, the left one back.
        StepRotamer(h < StripArrowX() + 7);
    } else if (gTorsionInProgress) {
        DoClickTorsionArrow(h, v, StripArrowX());
    }
}

} // namespace

void OpenHelpText(const char *name) {
    SetFilePath(gStuffParID, name);
    if (gPathAndFilename[0]) OpenInNewTextWindow();
}

void WaitForRelease() {
    while (StillDown()) {
    }
}

u32 ClickModifierCode(u16 modifiers) {
    u32 code = 0;
    if (modifiers & kShiftKey) code += 1;
    if (modifiers & kOptionKey) code += 2;
    if (modifiers & kControlKey) code += 4;
    if (modifiers & kCmdKey) code += 8;
    return code;
}

i32 DoGetKey() {
    const u16 mods = static_cast<u16>(gEvent.modifiers | GetCurrentModifiers());
    return HeldKeyBits(mods);
}

void ContentClick(WindowRef window) {
    const Point p = gEvent.local;
    const u32 code = ClickModifierCode(gEvent.modifiers);
    if (window == rachaWind.window) {
        // The left strip: the help corner and the phi/psi direction switch.
        if (p.h <= 11 && p.v <= 11) {
            OpenHelpText("RamaWnd.hlp");
            WaitForRelease();
        } else if (p.h <= 11 && p.v <= 21) {
            gSetPhiPsiForward = gSetPhiPsiForward ? 0 : 1;
            gMustRedrawWindow |= kRedrawRamachandran;
        } else {
            RachaClick(currentControlLayer, p.h, p.v, (gEvent.modifiers & kOptionKey) ? 1 : 0);
        }
    } else if (window == ControlWind.window) {
        ControlPanelContentClick(p);
    } else if (window == AlignWind.window) {
        // The window's own handler works its scroll bars too.
        TrackAlignWindClick(p.h, static_cast<u16>(p.v), (gEvent.modifiers & kShiftKey) ? 1 : 0,
                            (gEvent.modifiers & kControlKey) ? 1 : 0,
                            (gEvent.modifiers & kOptionKey) ? 1 : 0);
    } else if (LookForTextWind(window) != 9999) {
        TextWindowContentClick(static_cast<u16>(LookForTextWind(window)), p, code);
    } else if (window == GraphicWind.window) {
        ControlRef c = nullptr;
        const i16 part = FindControl(p, window, &c);
        if (part != kControlNoPart && c) {
            if (part == kControlIndicatorPart) {
                TrackControl(c, p, nullptr);
                Refresh();
            } else {
                TrackControl(c, p, GraphicScrollAction);
            }
        }
    } else if (window == ToolWind.window) {
        ToolWindowClick(p.h, p.v, gEvent.modifiers);
    } else if (window == LayerWind.window) {
        LayerWindowContentClick(p);
    } else if (window == XtalWind.window) {
        DoXtalWindClick(p.h, p.v);
    } else if (window == CavityWind.window) {
        DoCavityWindClick(p.h, p.v);
    }
}

void DoMouseDown() {
    WindowRef window = gEvent.window;
    if (!window) return;
    if (gEvent.part != kInContent && gEvent.part != kInGrow) return; // the platform's own
    if (window != FrontWindow()) {
        SelectWindow(window);
        // A click on the tool window also acts on the palette.
        if (window != ToolWind.window) return;
    }
    ContentClick(window);
}

void WindowDraw(WindowRef window) {
    if (!window) return;
    if (window == ToolWind.window) {
        DisplayTools();
        gMustRedrawWindow |= kRedrawCommunication;
    } else if (window == GraphicWind.window) {
        // A press waiting stops the frame (a menu closed over a large scene, and the next
        // click on the bar): the idle pass draws it whole once the press was served.
        if (!RedrawGraphicContentUnlessPressWaits()) gMustRedrawWindow |= kRedrawGraphic;
    } else if (window == ControlWind.window) {
        gMustRedrawWindow |= kRedrawControlHeader | kRedrawControlList;
    } else if (window == rachaWind.window) {
        RachaPlot(currentControlLayer, 1);
    } else if (window == AlignWind.window) {
        gMustRedrawWindow |= kRedrawAlignment;
    } else if (window == LayerWind.window) {
        DrawLayerWind();
    } else if (window == XtalWind.window) {
        DrawXtalWind();
    } else if (window == CavityWind.window) {
        DrawCavityWind();
    } else if (LookForTextWind(window) != 9999) {
        DisplayText(static_cast<u16>(LookForTextWind(window)), 0);
    }
    DrawControls(window);
}

void DoOS() {
    if (gEvent.message & 1) {
        if (WindowRef front = FrontWindow()) SelectWindow(front);
        CurTool = SaveTool ? static_cast<i16>(SaveTool) : 3;
        const Rect screen = GetScreenBounds();
        screenWidth = static_cast<i16>(screen.right - screen.left);
        screenHeight = static_cast<i16>(screen.bottom - screen.top);
    } else {
        SaveTool = static_cast<u16>(CurTool);
    }
}

void DoCloseBox(WindowRef window) {
    if (!window) return;
    if (window == ToolWind.window || window == GraphicWind.window) {
        if (!ConfirmClosingLayers(AllLayers(), CloseVerb::kClose)) return;
        DisposeAll();
        KillGraphicWindow();
        KillWindow(&ToolWind);
        CurTool = 0;
    } else if (LookForTextWind(window) != 9999) {
        CloseTextFile(static_cast<u16>(LookForTextWind(window)));
    } else if (WindowRecord *r = RecordOfWindow(window)) {
        KillWindow(r);
    }
}

void DoWindowMoved(WindowRef window) {
    WindowRecord *r = RecordOfWindow(window);
    if (!r) return;
    const Rect b = GetWindowBounds(window);
    r->top = b.top;
    r->left = b.left;
    if (!gLinkToolAndGraphicWind) return;
    // The linked pair keeps one distance both ways, the one the graphic window is made at
    // (the tool window's height and 20 pixels: 75). Two distances (75 one way, 71 the
    // other) moved the pair 4 pixels down each time a window manager reported where it put
    // the windows, launch after launch.
    const i16 gap = static_cast<i16>(ToolWind.content.bottom + 20);
    if (r == &ToolWind && GraphicWind.window) {
        GraphicWind.left = ToolWind.left;
        GraphicWind.top = static_cast<i16>(ToolWind.top + gap);
        MoveWindow(GraphicWind.window, GraphicWind.left, GraphicWind.top);
    } else if (r == &GraphicWind && ToolWind.window && GraphicWind.top - gap >= kFirstContentTop) {
        // The tool window follows only to where it stays below the menu bar: above it (a
        // maximised view) the window manager would put it back, and the pair would chase
        // each other for ever.
        ToolWind.left = GraphicWind.left;
        ToolWind.top = static_cast<i16>(GraphicWind.top - gap);
        MoveWindow(ToolWind.window, ToolWind.left, ToolWind.top);
    }
}

void DoGrow(WindowRef window, i16 width, i16 height) {
    if (width <= 0 || height <= 0) return;
    // A size the window no longer has is passed over: the window manager sized it again
    // since (its report is queued behind this one), or the program did. Cut to whole rows
    // and asked of the window manager, it could reach it after its later sizes and undo
    // what the user dragged to since.
    const Rect now = GetWindowContentRect(window);
    if (now.right != width || now.bottom != height) return;
    if (window == GraphicWind.window) {
        // The window keeps being the one the window manager sized (made anew, it would
        // lose a maximised state and its place); of a run of sizes only the last is drawn.
        if (!LaterResizeQueued(window)) FollowGraphicWindowSize(width, height);
        return;
    }
    // A window manager resizes a window from any edge or corner: one dragged up or left has
    // moved its content's corner too, and the record follows it as it follows a move.
    if (WindowRecord *r = RecordOfWindow(window)) {
        const Rect placed = GetWindowBounds(window);
        r->top = placed.top;
        r->left = placed.left;
    }
    if (window == AlignWind.window) {
        GrowAlignWindow(width, height);
    } else if (window == ControlWind.window) {
        GrowControlPanel(width, height);
    } else if (window == LayerWind.window) {
        GrowLayerWindow(width, height);
    } else if (LookForTextWind(window) != 9999) {
        GrowTextWindow(static_cast<u16>(LookForTextWind(window)), width, height);
    } else if (WindowRecord *r = RecordOfWindow(window)) {
        r->content.right = width;
        r->content.bottom = height;
        if (r == &rachaWind) DrawRacha(currentControlLayer);
    }
}

void UpdateCursor() {
    WindowRef front = FrontWindow();
    if (front && front == rachaWind.window) RachaHover();
    if (front && front == AlignWind.window)
        AlignWindowHover(GetMouse(front));
    else if (AlignWind.window)
        AlignWindowHover(Point{-1, -1}); // another window in front ends a pending blink
    if (front && front == GraphicWind.window) {
        const Point p = GetMouse(front);
        if (InContent(GraphicWind, p)) {
            const i32 keys = DoGetKey();
            const bool rot = CurTool == 3, trans = CurTool == 1;
            if (CurTool == 2) {
                SetCursorShape(kZoomCursor);
            } else if (rot || trans) {
                u16 shape = rot ? kRotateXYCursor : kTranslateXYCursor;
                if (keys & kKeyControl)
                    shape = rot ? kRotateXCursor : kTranslateXCursor;
                else if (keys & kKeyOption)
                    shape = rot ? kRotateYCursor : kTranslateYCursor;
                else if (keys & kKeyCommand)
                    shape = rot ? kRotateZCursor : kTranslateZCursor;
                SetCursorShape(shape);
            } else {
                SetCursorShape(kArrowCursor);
            }
            return;
        }
    }
    SetCursorShape(kArrowCursor);
}

// The graphic window's own mouse handling, fed from the loop's events.
static i32 GraphicMouse(const EventRecord &e) {
    GraphicMouseEvent m;
    switch (e.what) {
    case kMouseDown:
        m.kind = MouseKind::Down;
        break;
    case kMouseUp:
        m.kind = MouseKind::Up;
        break;
    case kMouseDragged:
        m.kind = MouseKind::Dragged;
        break;
    default:
        m.kind = MouseKind::Moved;
        break;
    }
    if (e.what == kMouseDown || e.what == kMouseUp) {
        m.button = e.button == kPrimaryButton     ? MouseButton::Primary
                   : e.button == kSecondaryButton ? MouseButton::Secondary
                                                  : MouseButton::Other;
    }
    m.h = e.where.h;
    m.v = e.where.v;
    m.localH = e.local.h;
    m.localV = e.local.v;
    m.inContent = InContent(GraphicWind, e.local);
    m.shift = (e.modifiers & kShiftKey) != 0;
    m.keys = DoGetKey();
    const u16 held = GetButtons();
    m.primaryStillDown = (held & kPrimaryButton) != 0;
    m.secondaryStillDown = (held & kSecondaryButton) != 0;
    m.ticks = e.when;
    if (e.what == kMouseDown && GraphicWind.window != FrontWindow())
        SelectWindow(GraphicWind.window);
    return HandleGraphicMouse(m);
}

i32 DoEvent() {
    DoIdle(gEvent.modifiers, TickCount());
    const EventRecord &e = gEvent;
    const bool graphic = GraphicWind.window && e.window == GraphicWind.window;
    // A motion of the graphic window held back after its press is followed once its time has
    // come, before whatever came next (a release then ends a drag, not a click).
    if (e.what != kMouseDragged && TicksUntilHeldDrag(e.when) == 0 &&
        ServeHeldDrag(e.when, DoGetKey()) == kMouseHandled)
        gMustRedrawWindow |= kRedrawGraphic;
    switch (e.what) {
    case kMouseDown:
        if (!(graphic && GraphicMouse(e) == kMouseHandled)) DoMouseDown();
        UpdateMenus();
        break;
    case kMouseUp:
        // The release ends a drag or hands a pick to its tool, and either may record an
        // undo step (a tool finished by the pick, such as Add H2O): the menus follow at once,
        // or Edit > Undo and its command key stay as they were before the release.
        if (graphic) {
            GraphicMouse(e);
            UpdateMenus();
        }
        break;
    case kMouseDragged:
    case kMouseMoved:
        if (graphic) GraphicMouse(e);
        break;
    case kMouseWheel:
        // A wheel zoom is undoable: the menus follow, as after a release. Over a text window
        // (in front or not) the wheel scrolls its lines.
        if (graphic && HandleGraphicWheel(static_cast<i32>(e.message), DoGetKey()) == kMouseHandled)
            UpdateMenus();
        else if (!graphic && LookForTextWind(e.window) != 9999)
            TextWindowWheel(static_cast<u16>(LookForTextWind(e.window)),
                            static_cast<i32>(e.message));
        break;
    case kKeyDown:
    case kAutoKey: {
        const char ch = static_cast<char>(e.message & 0xFF);
        if (e.modifiers & kCmdKey)
            DoMenuCommand(MenuKey(ch, e.modifiers));
        else if (LookForTextWind(FrontWindow()) != 9999)
            DoTextWindowKey(static_cast<u16>(LookForTextWind(FrontWindow())), static_cast<u8>(ch),
                            ClickModifierCode(static_cast<u16>(e.modifiers & ~kCmdKey)));
        else
            DoKeyDown(FrontWindow(), static_cast<i8>(ch), (e.modifiers & kShiftKey) ? 1 : 0,
                      (e.modifiers & kControlKey) ? 1 : 0, (e.modifiers & kOptionKey) ? 1 : 0,
                      (e.message & kKeypadKey) ? 1 : 0);
        UpdateMenus();
        break;
    }
    case kMenuCommand:
        DoMenuCommand(e.message);
        UpdateMenus();
        break;
    case kUpdateEvt:
        WindowDraw(e.window);
        UpdateMenus();
        break;
    case kActivateEvt:
        // The platform has already brought an activated window to front; selecting it again
        // here would answer every activation with another one.
        UpdateMenus();
        break;
    case kOsEvt:
        DoOS();
        break;
    case kWindowClose:
        DoCloseBox(e.window);
        UpdateMenus();
        break;
    case kWindowMoved:
        DoWindowMoved(e.window);
        break;
    case kWindowResized:
        DoGrow(e.window, static_cast<i16>(e.message >> 16), static_cast<i16>(e.message & 0xFFFF));
        break;
    case kWindowZoom:
        if (graphic) ZoomGraphicWind();
        break;
    case kHighLevelEvent:
        if (e.message == kAEOpenApplication)
            OpenAppEvent();
        else if (e.message == kAEOpenDocuments)
            OpenDocEvent(GetEventDocuments());
        else if (e.message == kAEQuitApplication)
            QuitEvent();
        break;
    default:
        break;
    }
    return 0;
}

i32 DispatchEvent(const EventRecord &event) {
    gEvent = event;
    return DoEvent();
}

} // namespace ormex
