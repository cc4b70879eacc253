// A recording stand-in for the Configure Mail dialogs' view functions
// (dconfig.h), so that the logic (sconfigmail.cpp) is tested without X.
// Linked into test_session in place of dconfig.cpp.
#pragma once

#include <string>
#include <vector>

namespace fakeconfig {

// One view call: "main", "passwd", "prefs" or "printer" with its arguments.
struct Shown {
    std::string dialog;
    int addSelf = -1;
    std::string text1, text2, text3;
};

std::vector<Shown>& shown();
// Forgets the calls.
void reset();
// The calls of one dialog.
std::vector<Shown> of(const std::string& dialog);

}  // namespace fakeconfig
