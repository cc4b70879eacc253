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
    {"PollNewMail", "121", "", 0,
     "issue 39 item 1: a failed new-mail listing empties the In Tray and is only traced"},
    {"PollNewMail", "122", "", 0,
     "issue 39 item 1: the new-mail update lost, the In Tray is emptied and nothing is said"},
    {"DeleteDeferred", "157", "", 0,
     "issue 37 item 5: the deferral is called off, the delete not done, the Pending line not redrawn"},
    {"DeleteDeferred", "165", "", 0,
     "issue 37 item 5: the deferral is called off, the delete not done, the Pending line not redrawn"},
    {"ReplyQuoted", "170", "command-error", 'c',
     "unfiled: a reply refused for its failed quote (issue 37 item 4) is deleted into the Waste Basket: it "
     "stays there"},
    {"ConfigureAutoReply", "172", "", 'c',
     "issue 38 item 2: the reply text (112) is stored before the rule file (109), and nothing is put back when "
     "the rule file is not stored"},
    {"ConfigureAutoForward", "172", "", 'c',
     "issue 38 item 2, the same for auto-forward: the recipient list (110) and the comments (111) are stored "
     "before the rule file (109), and nothing is put back when a later one is not stored"},
    {"ConfigurePassword", "", "close-", 'a', "issue 38 item 1: a change whose reply is lost is reported as NOT changed"},
    {"ConfigurePreferences", "", "close-", 'a', "issue 38 item 1: a change whose reply is lost is reported as NOT changed"},
    {"ConfigurePrinter", "", "close-", 'a', "issue 38 item 1: a change whose reply is lost is reported as NOT changed"},
    // Not filed before the sweep: see the sweep's report (issue 40).
    {"ReadMessage", "121", "", 'b',
     "unfiled: the message's parts listing fails after its 120 marked it read at the server; its In Tray "
     "line keeps the unread mark"},
    {"", "121", "", 'b',
     "unfiled: a failed listing of a container's new entries (Ucc_UpdateWinNewItems) empties the window's "
     "records, also of the entries listed before (issue 39 item 1 mends it for the In Tray poll)"},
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
    {"Hold", "164", "", 'c',
     "unfiled: Hold and Mail store the text, the list and the subject one by one; a later failure leaves the "
     "held message at the server partly updated (the send window keeps what the user typed)"},
    {"Mail", "164", "", 'c',
     "unfiled: Hold and Mail store the text, the list and the subject one by one; a later failure leaves the "
     "held message at the server partly updated (the send window keeps what the user typed)"},
    {"MailDeferred", "164", "", 'c',
     "unfiled: Hold and Mail store the text, the list and the subject one by one; a later failure leaves the "
     "held message at the server partly updated (the send window keeps what the user typed)"},
    {"Mail", "155", "", 'c',
     "unfiled: the parts stored before the mail stay stored when the mail fails (the held message partly "
     "updated); after a lost reply the mailed message stays in the Out Tray"},
    {"MailDeferred", "155", "", 'c',
     "unfiled: the parts stored before the mail stay stored when the mail fails (the held message partly "
     "updated); after a lost reply the mailed message stays in the Out Tray"},
    {"Mail", "", "", 'c',
     "two steps by nature: the message is mailed, then its removal from the Out Tray (125, 165) fails: it "
     "stays there, which the user is told"},
    {"MailDeferred", "", "", 'c',
     "two steps by nature: the message is mailed, then its removal from the Out Tray (121, 125, 165) fails: "
     "it stays there, which the user is told"},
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
