// A stand-in for the three address dialogs (dextadr.h): it keeps what each
// dialog field shows and whether it is marked, and runs each showing of a
// dialog as a scripted user: field edits handed on as a field losing the
// focus would, nested dialogs opened from the full one, then OK (every field
// handed on, as the real OK does) or Cancel.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fakedextadr {

struct Field {
    std::string text;
    bool marked = false;
};

struct Dialog {
    int builds = 0;
    std::vector<Field> fields;  // fields[k] is dialog field k + 1
};

// What the user does in one showing: edits in order, then a step (opening a
// nested dialog, which runs the next script of its own kind), then OK or
// Cancel.
struct Showing {
    std::vector<std::pair<int, std::string>> edits;  // dialog field, new text
    std::function<void()> during;                     // may be empty
    bool ok = true;
};

struct Dialogs {
    Dialog dialogs[4];                   // by kind 1 to 3
    std::deque<Showing> scripts[4];      // per kind; a showing without a script is Cancel
    std::vector<int> shown;              // the kinds shown, in order
    // What each showing found in its fields when it began.
    std::vector<std::vector<Field>> seen[4];
};

extern Dialogs gAddr;

void reset();
Dialog& dialog(int kind);
// The text of a field of a dialog.
std::string text(int kind, int dialogField);
bool marked(int kind, int dialogField);

}  // namespace fakedextadr
