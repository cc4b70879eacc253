// What iconifying the control panel does to the program's other windows,
// for the tests of the windows and dialogs that must go and come back with
// it: the panel's unmapping hides them (Vdd_HideRegisteredWins), its mapping
// brings them back (Vdd_RestoreRegisteredWins).
//
// Include GoogleTest before this header; the test links core.
#pragma once

#include "vdrag.h"
#include "xtoolkit.h"

#include <initializer_list>

namespace testsupport {

// Whether the shell's window is on the screen (mapped).
inline bool shellOnScreen(Widget shell)
{
    XWindowAttributes attributes{};
    XSync(XtDisplay(shell), False);
    return XtIsRealized(shell) && XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) &&
           attributes.map_state != IsUnmapped;
}

// Iconifies and de-iconifies the panel, as far as the other windows are
// concerned: every shell given goes off the screen and comes back.
inline void expectHiddenAndBackWithThePanel(std::initializer_list<Widget> shells)
{
    auto all = [&](bool shown) {
        for (Widget shell : shells)
            if (shellOnScreen(shell) != shown) return false;
        return true;
    };
    EXPECT_TRUE(waitUntil([&] { return all(true); })) << "on the screen before";
    Vdd_HideRegisteredWins();
    EXPECT_TRUE(waitUntil([&] { return all(false); })) << "hidden with the panel";
    Vdd_RestoreRegisteredWins();
    EXPECT_TRUE(waitUntil([&] { return all(true); })) << "back with the panel";
}

}  // namespace testsupport
