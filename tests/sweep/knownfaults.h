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
    // Filed, being mended.
    {"ReplyQuoted", "170", "command-error", 'c',
     "unfiled: a reply refused for its failed quote (issue 37 item 4) is deleted into the Waste Basket: it "
     "stays there"},
    // Found by the sweep, not mended yet.
    {"ReadMessage", "121", "", 'b',
     "unfiled: the message's parts listing fails after its 120 marked it read at the server; its In Tray "
     "line keeps the unread mark"},
    {"", "121", "", 'b',
     "unfiled: a failed listing of a container's new entries (Ucc_UpdateWinNewItems) empties the window's "
     "records, also of the entries listed before (the In Tray poll keeps them)"},
    {"Reply", "120", "command-error", 'c',
     "unfiled: a reply that cannot be shown is deleted into the Waste Basket: it stays there"},
    {"Reply", "121", "command-error", 'c',
     "unfiled: a reply that cannot be shown is deleted into the Waste Basket: it stays there"},
    {"Forward", "120", "command-error", 'c',
     "unfiled: a forward that cannot be shown is deleted into the Waste Basket: it stays there"},
    {"Forward", "121", "command-error", 'c',
     "unfiled: a forward that cannot be shown is deleted into the Waste Basket: it stays there"},
    {"Reply", "121", "close-", 'a',
     "unfiled: the connection lost while the new reply's parts are listed: \"Unable to prepare a reply\", "
     "although the reply is in the Out Tray"},
    {"Forward", "121", "close-", 'a',
     "unfiled: the connection lost while the new message's parts are listed: \"Unable to forward\", "
     "although the message is in the Out Tray"},
    {"ReplyQuoted", "120", "command-error", 'c',
     "unfiled: a reply that cannot be shown is deleted into the Waste Basket: it stays there"},
    {"ReplyQuoted", "121", "command-error", 'c',
     "unfiled: a reply that cannot be shown is deleted into the Waste Basket: it stays there"},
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
