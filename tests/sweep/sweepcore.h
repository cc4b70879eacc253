// The fault sweep's core, shared by its groups: a command is run once
// against a fresh mailbox without faults, which records the server commands
// it sends; then, for each of those commands in turn, once with it refused
// (command-error), once with the connection closed after it
// (close-after-command) and once closed in the middle of its reply
// (close-mid-block), each against the same fresh mailbox. After every run:
//  (a) the command said it failed (an error box, a non-zero result) unless
//      its whole effect is there; when it is there, no error box says it was
//      not done (after a lost reply, a box may say so when it also says that
//      the request may have been carried out, or what was left where);
//  (b) every shown container window's records are the entries the server
//      holds in that container (reference, title, type, unread), read from
//      the emulator's store dump, and its lines are its records' lines (where
//      the group can see lines). An entry new at the server may be missing
//      when the command said it failed; an entry listed before must stay
//      listed; after a lost reply that the user was told of, a line may
//      still show what its entry was;
//  (c) the server's store is either as before the command or holds its
//      whole effect (as the run without faults left it); objects in no
//      container, which no user sees, are left out. Two shapes of command
//      have one more sound outcome each, and only the rows that declare the
//      shape (`Shape`) are granted it:
//      - a command that stores what the user typed into a draft held at the
//        server (kEditsDraft): its parts are stored one by one, and a
//        dropped connection can put nothing back, so the draft may hold some
//        parts as typed and others as before. That is sound when the draft
//        is whole (every entry there before is there, of its type, and
//        nothing else changed), the changes lie within the draft the command
//        edits, and the user was told (the window keeps what was typed, and
//        the command can be given again);
//      - a command that stores a rule's parts one by one and then the rule
//        (kStoresParts): when a step fails and a part cannot be put back,
//        each of the user's server files is as before or as the command
//        stores it, nothing else changed, and a box says that parts were
//        left stored or that the outcome is not known;
//      - a command that mails the draft and then removes it from the Out
//        Tray (kMailsDraft): two steps by nature. Mailed, with the draft
//        left in the Out Tray as it was when mailed, is sound when a box
//        says that it was mailed and left there, or that the mail's outcome
//        is unknown; no box may then say that it was not mailed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "emulator.h"
#include "uwinlist.h"

namespace sweep {

// One error or warning box shown.
struct Box {
    bool warning = false;
    int user = 0;
    int low = 0;
    std::string text;
};

// What a run left.
struct Outcome {
    std::string dump;  // the server's store afterwards
    int result = 0;
    std::vector<Box> boxes;
    bool localWhole = false;  // the command's local result is whole
    // For a command whose effect is the server's store: what it shows
    // besides (the window it opens) is whole.
    bool shownWhole = true;
    // The client's own settings that the command changes ("" none).
    std::string local;
    std::vector<std::vector<std::string>> log;
    std::size_t actStart = 0;               // index in log of the first line of the command
    std::vector<std::string> windowFaults;  // check (b)
};

// A loopback address of this test process's own (127.x.y.z), so that the
// groups' tests run side by side on the client's port without the lock.
std::string ownHost();

// The entries of the shown list windows, by their container's path.
using DumpEntry = std::tuple<std::uint32_t, std::string, long, bool>;
using Snapshot = std::map<std::string, std::vector<DumpEntry>>;
Snapshot snapshot();

// Check (b) after a run: `before` the snapshot taken before the command,
// `told` whether it showed a box (an error, or a warning that a window is
// behind) or reported a failure, `unknown` whether a box said that
// its outcome is not known. `lines` (may be empty) compares a window's
// lines with its records: "" when they agree, else what differs.
using LineCheck = std::function<std::string(const WindowRecord*)>;
std::vector<std::string> windowFaults(const std::string& dump, const Snapshot& before, bool told, bool unknown,
                                      const LineCheck& lines);

// What a box tells of the command (by its message numbers, see
// sweepcore.cpp).
enum class BoxClass {
    Unclassified,
    NotDone,              // the command was not carried out
    Unknown,              // its outcome is not known (a reply lost)
    MailedLeftInOutTray,  // mailed, and the draft stays in the Out Tray
    MadeLeftInOutTray,    // a new message made and left held in the Out Tray
    MadeLeftInWasteBasket,  // a new message made, deleted, and still in the Waste Basket
    CancellationStands,   // a deferral called off, the message kept
    PartlyStored,         // some parts stored and not put back
    WindowBehind,         // done; a window could not be brought up to date
    NotListed,            // new mail could not be listed (the poll)
};
BoxClass classOf(const Box& box);
bool saysOutcomeUnknown(const Box& box);

// Sweeps one command: run(faults, act) makes one run against a fresh
// mailbox (act false: the set-up alone, for the store before the command).
// `local`: the command's effect is its local result (Outcome::localWhole),
// not the server's store.
// `kind` (a fault kind, as below; "" all) limits the faulted runs to that
// kind, so that a command's kinds run as tests of their own, side by side:
// "command-error" refused (with each server error of refusalCodes),
// "close-after-command" closed before the reply, "close-mid-block" cut in
// the middle of the reply, "malformed-reply" unreadable (malformed, or a bad
// block), "transfer" each file transfer closed, refused or sent with a bad
// count, "repair-odd"/"repair-even" a command refused and then each command
// sent to repair it refused, closed before or in the middle of its reply
// (the first refused among the commands at odd or even places), "stall"
// accepted and never answered (the client's limit of inactivity shortened).
using RunFn = std::function<Outcome(const std::vector<std::string>& faults, bool act)>;
// What a row's command does, for the outcomes of check (c) granted to a
// shape: flags, 0 none.
enum Shape : unsigned { kEditsDraft = 1, kMailsDraft = 2, kStoresParts = 4 };
void sweepCommand(const char* name, bool local, const RunFn& run, const std::string& kind = "", unsigned shape = 0);

// The kinds of fault, as the tests of a row are named after them.
struct FaultKind {
    const char* spec;  // "command-error", ...
    const char* name;  // "Refused", "ClosedAfter", "ClosedMidReply"
};
inline constexpr FaultKind kFaultKinds[] = {
    {"command-error", "Refused"},      {"close-after-command", "ClosedAfter"}, {"close-mid-block", "ClosedMidReply"},
    {"malformed-reply", "Unreadable"}, {"transfer", "TransferFaulted"},     {"repair-odd", "RepairFaultedA"},
    {"repair-even", "RepairFaultedB"}, {"stall", "NeverAnswered"}};
inline void PrintTo(const FaultKind& kind, std::ostream* os) { *os << kind.name; }

}  // namespace sweep
