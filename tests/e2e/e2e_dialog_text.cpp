// A helper of the end-to-end runs (e2e_lib.bash, show_dialog_text): a dialog of the size
// given, made through the program's own platform layer and desktop back end, whose item 3 is
// a static text at the place given holding the text given. It stays up until Return or Esc
// ends it. A run reads a static text of one of the program's dialogs by comparing its
// picture with this one: the same toolkit draws the same text at the same place of a dialog
// in the same pixels, and any other text in other pixels.
//
//   e2e_dialog_text TITLE WIDTH HEIGHT LEFT TOP ITEM_WIDTH TEXT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop.h"
#include "platform/platform.h"

using namespace ormex;

int main(int argc, char **argv) {
    if (argc != 8) {
        std::fprintf(stderr,
                     "usage: e2e_dialog_text TITLE WIDTH HEIGHT LEFT TOP ITEM_WIDTH TEXT\n");
        return 2;
    }
    const auto number = [&](int k) { return static_cast<i16>(std::atoi(argv[k])); };
    const i16 width = number(2), height = number(3), left = number(4), top = number(5),
              itemWidth = number(6);
    char *toolkitArgs[] = {argv[0], nullptr};
    if (!InstallDesktopPlatform(1, toolkitArgs)) {
        std::fprintf(stderr, "e2e_dialog_text: cannot open the display\n");
        return 1;
    }
    DialogSpec spec;
    spec.number = 128;
    spec.title = argv[1];
    spec.width = width;
    spec.height = height;
    const i16 buttonTop = static_cast<i16>(height - 35);
    spec.items = {{kButtonDialogItem,
                   {buttonTop, static_cast<i16>(width - 90), static_cast<i16>(buttonTop + 20),
                    static_cast<i16>(width - 15)},
                   "OK"},
                  {kButtonDialogItem,
                   {buttonTop, static_cast<i16>(width - 180), static_cast<i16>(buttonTop + 20),
                    static_cast<i16>(width - 105)},
                   "Cancel"},
                  {kStaticTextDialogItem,
                   {top, left, static_cast<i16>(top + 20), static_cast<i16>(left + itemWidth)},
                   ""}};
    DialogRef d = NewDialog(spec);
    if (!d) return 1;
    // Set as the program sets a text it computes: after the dialog was made.
    SetDialogItemText(d, 3, argv[7]);
    ShowDialog(d);
    i16 hit = 0;
    do
        ModalDialog(nullptr, &hit);
    while (hit != 1 && hit != 2);
    DisposeDialog(d);
    return 0;
}
