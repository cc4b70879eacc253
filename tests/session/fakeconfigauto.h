// A recording stand-in for the view functions of the Autoforward and
// Autoreply dialogs (dconfigauto.h), so that their logic (sconfigauto.cpp)
// is tested without X. Linked into test_session in place of dconfigauto.cpp.
#pragma once

#include <string>
#include <vector>

namespace fakeconfigauto {

// One dialog shown: "forward" (on, company confidential, private, personal,
// keep sender, delete) or "reply" (on, all, urgent, with acknowledgements).
struct Shown {
    std::string dialog;
    std::vector<int> values;
};

std::vector<Shown>& shown();
void reset();

}  // namespace fakeconfigauto
