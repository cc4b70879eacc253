// A recording stand-in for the In Tray and message windows (wintray.h,
// wmesage.h): it keeps what the real windows would show, records every call
// and can be told to fail, so that the window logic runs without X.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fakeview {

// The In Tray window.
struct Intray {
    bool shown = false;
    std::vector<std::string> lines;  // the raw tab-separated lines shown
    std::vector<std::string> calls;  // "show", "clear", "add 0 100", "sortmenu 3 1", ...
    // A call named here ("add", "clear", "showchildren", "update", "delete",
    // "raise") returns the value instead of doing its work; "show" returns
    // a handle of 0 when present.
    std::map<std::string, int> fail;
    int closeX = 11, closeY = 22, closeW = 333, closeH = 444;  // what Close reports
    int shownAt[4] = {0, 0, 0, 0};                             // Show's geometry
};

// One message window.
struct Message {
    bool used = false;
    std::string title;
    std::vector<std::string> items;  // item 0 the body, item n part n with its heading
};

struct Messages {
    Message windows[10];
    std::vector<std::string> calls;  // "show 101", "close 101", "delete 101 2", "update 101 0", ...
    bool failShow = false;           // Show returns 0
};

extern Intray gIntray;
extern Messages gMessages;

// Forgets everything (all windows closed, nothing recorded).
void reset();

// The message window of a handle (101 + slot), NULL when it is not shown.
Message* message(int handle);

}  // namespace fakeview
