// A recording stand-in for the Out Tray window (woutray.h): it keeps the
// lines the real window would show, records every call and can be told to
// fail, so that the Out Tray's logic runs without X.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fakeoutray {

struct Outray {
    bool shown = false;
    std::vector<std::string> lines;  // the raw tab-separated lines shown
    std::vector<std::string> calls;  // "show", "clear", "add 0 100", "sortmenu 3 1", ...
    // (Add refuses more than 100 lines, or 4000 bytes or more with their
    // terminators, as a failure of the window: -2.)
    // A call named here ("add", "clear", "showchildren", "update", "delete",
    // "raise") returns the value instead of doing its work; "show" returns
    // a handle of 0 when present.
    std::map<std::string, int> fail;
    int closeX = 12, closeY = 34, closeW = 567, closeH = 432;  // what Close reports
    int shownAt[4] = {0, 0, 0, 0};                             // Show's geometry
};

extern Outray gOutray;

// Forgets everything (the window closed, nothing recorded).
void reset();

}  // namespace fakeoutray
