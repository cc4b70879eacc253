// A recording stand-in for the text window's view (wtext.h): it keeps the
// text each window would show, records every call and can be told to fail,
// so that the text logic runs without X.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fakewtext {

struct Window {
    bool used = false;
    std::string title;
    std::string text;
    bool modified = false;
    int readOnly = 0;
    int columns = 0;         // the width asked for at show; what Get reports
    int wordWrap = 1;
    long insertAt = -1;      // the insertion point; -1: the end of the text
    int shownAt[3] = {0, 0, 0};  // x, y, height given at show
    std::string lastGiven;   // what the last Wtx_GetText handed out
};

struct Windows {
    Window windows[10];
    std::vector<std::string> calls;  // "show 301", "close 301", "put 301 1", "raise 301", ...
    bool failShow = false;           // Show returns 0
    int closeX = 15, closeY = 25, closeColumns = 66, closeHeight = 444;  // what Close reports
    std::function<void()> onGetText;  // called by each Wtx_GetText before it answers
};

extern Windows gText;

void reset();
// The window of a handle (301 + k), NULL when it is not shown.
Window* window(int handle);
// The handle of the first shown window, 0 when none.
int firstShown();

}  // namespace fakewtext
