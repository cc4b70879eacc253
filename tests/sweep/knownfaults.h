// Known failures of the fault sweep: faults filed and being mended
// elsewhere, and faults found by the sweep that are not mended yet. Each
// entry names the row, the server command (its code, "" any), the kind of
// fault (the spec's name, "" any), the check ('a' told the truth, 'b' the
// windows, 'c' nothing half made; 0 any) and why. A failure that an entry
// names is printed as "[ known ]" with the reason instead of failing the
// test; every other failure fails it. Remove an entry as soon as its mend is
// merged (the sweep then shows whether the rows pass).
#pragma once

#include <cstring>
#include <string>

namespace sweep {

struct KnownFailure {
    const char* row;    // "" any
    const char* code;   // "" any command
    const char* fault;  // "command-error", "close-after-command", "close-mid-block", "" any
    char check;         // 'a', 'b', 'c'; 0 any
    const char* why;
};

inline constexpr KnownFailure kKnownFailures[] = {
    {"", "", "", 0, nullptr},  // the list ends here
};

inline const char* knownFailure(const std::string& row, const std::string& code, const std::string& spec, char check)
{
    for (const KnownFailure& k : kKnownFailures) {
        if (k.why == nullptr) continue;
        if (*k.row != '\0' && row != k.row) continue;
        if (*k.code != '\0' && code != k.code) continue;
        if (*k.fault != '\0' && spec.compare(0, std::strlen(k.fault), k.fault) != 0) continue;
        if (k.check != 0 && k.check != check) continue;
        return k.why;
    }
    return nullptr;
}

}  // namespace sweep
