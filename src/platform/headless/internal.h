// Between the headless back end and its replay-file reader.
#pragma once
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace ormex {

// A window named by a script: a reference, a title looked up when the event is delivered,
// or the front window at that moment.
struct WindowSelector {
    WindowRef ref = nullptr;
    bool front = false;
    bool byTitle = false;
    std::string title;
};

namespace headless {
namespace detail {
void Key(char ch, u16 modifiers, const std::string &origin, bool keypad = false);
void Click(const WindowSelector &sel, Point local, u16 modifiers, u16 button, u32 hold, u16 clicks,
           const std::string &origin);
void Drag(const WindowSelector &sel, Point from, Point to, u32 ticks, u16 modifiers, u16 button,
          const std::string &origin);
void MoveMouse(const WindowSelector &sel, Point local, const std::string &origin);
void Wheel(const WindowSelector &sel, Point local, i32 notches, const std::string &origin);
} // namespace detail

void FailReplay(const std::string &message);
// kind: 0 alert, 1 dialog, 2 open, 3 save, 4 colour, 5 pop-up.
void PushAnswerFromReplay(int kind, i16 number, i16 item, const std::string &path, bool cancel,
                          const RGBColor &color, const std::vector<DialogStep> &steps,
                          const std::string &origin);
} // namespace headless
} // namespace ormex
