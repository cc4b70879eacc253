// A recording stand-in for the Filing Cabinet and folder windows
// (wfolder.h): up to ten instances that keep what the real windows would
// show, every call in order, and calls told to fail, so that the folder
// logic runs without X.
#pragma once

#include "sfolder.h"

#include <map>
#include <string>
#include <vector>

namespace fakefolder {

// One instance.
struct Window {
    bool used = false;
    std::string title;
    std::string heading;             // the heading the logic gave on Show
    int stops[6] = {0, 0, 0, 0, 0, 0};
    int shownAt[4] = {0, 0, 0, 0};   // Show's geometry
    std::vector<std::string> lines;  // the raw tab-separated lines shown
    int sortItem = 0;                // the View menu: 0 never set
    int sortReverse = 0;
};

struct Folders {
    Window windows[10];
    // The send window's parts pane: its lines; its calls are recorded with
    // the handle -3 ("add -3 0 2", "clear -3", ...).
    Window pane;
    // "show 201", "close 201", "clear 201", "add 201 0 100", "update 201 2",
    // "delete 201 2", "showchildren 201", "raise 201", "sortmenu 201 3 1";
    // a test may add its own markers.
    std::vector<std::string> calls;
    // The bytes of each Add's lines, terminators included, in call order.
    std::vector<std::size_t> addBytes;
    // A call named here ("add", "clear", "showchildren", "update",
    // "delete", "raise") returns the value instead of doing its work;
    // "show" returns a handle of 0.
    std::map<std::string, int> fail;
};

extern Folders gFolders;

// Forgets everything (all windows closed, nothing recorded).
void reset();
// The instance of a handle (201 + index), NULL when it is not shown.
Window* window(int handle);
// The send window's list operations of the pane, recording into
// gFolders.pane.
SfoPaneView paneView();
// The geometry Close reports for a handle: distinct for every instance.
void closeGeometry(int handle, int* x, int* y, int* width, int* height);

}  // namespace fakefolder
