// A recording stand-in for the distribution-list window's view (wdistl.h)
// and the Alternative Names dialog (daltern.h): it keeps the lines each
// window would show, records every call, answers the individual
// acknowledgement dialog as told and can be told to fail.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace fakewdistl {

struct Window {
    bool used = false;
    std::string title;
    std::vector<std::string> lines;
    std::string edit;
    bool dirty = false;        // the typed-name mark
    std::string category;      // the category button's label
    int check = -1;            // the Auto Name Check toggle (-1 never set)
    bool listShown = false;    // the name list mapped
    int shownAt[4] = {0, 0, 0, 0};
};

struct Alternatives {
    bool shown = false;
    int caller = 0;
    std::vector<std::string> names;
    bool namesMapped = false;
    std::string note;  // the word under the heading
    int batches = 0;
};

struct IndividualAnswer {
    int result = 2;  // 1 OK, 2 Cancel
    int code = 1;
    int nonDelivery = 1;
};

struct Windows {
    Window windows[10];
    std::vector<std::string> calls;  // "show 401", "close 401", "add 401 3 0 1 1", "delete 401 2", ...
    bool failShow = false;
    int failAddAfter = -1;           // Wdl_AddEntrys fails once this many more calls succeeded
    bool failAddNames = false;       // Wat_AddNames fails
    int closeX = 11, closeY = 22, closeWidth = 333, closeHeight = 444;
    Alternatives alternatives;
    std::deque<IndividualAnswer> individual;  // answers of the dialog, in order (default Cancel)
    std::vector<std::pair<int, int>> individualPresets;  // code and flag each dialog was preset with
};

extern Windows gDL;

void reset();
// The window of a handle (401 + k), NULL when it is not shown.
Window* window(int handle);
int firstShown();

}  // namespace fakewdistl
