// The fault sweep: each user command runs once against a fresh mailbox
// without faults, which records the server commands it sends; then, for
// each of those commands in turn, once with it refused (command-error), once
// with the connection closed after it (close-after-command) and once with
// the connection closed in the middle of its reply (close-mid-block), each
// against the same fresh mailbox. After every run:
//  (a) the command said it failed (an error box, a non-zero result) unless
//      its whole effect is there; when it is there, no error box says it
//      was not done (after a lost connection, a box about the lost
//      connection may stand: the client could not know);
//  (b) every shown container window's lines are its records' lines, and
//      its records are the entries the server holds in that container
//      (reference, title, type, unread), read from the emulator's store
//      dump (an entry new at the server may be missing when the command
//      said it failed; an entry listed before must stay listed);
//  (c) the server's store is either as it was before the command or holds
//      its whole effect (as the run without faults left it).
// A row is one user command; each row is a ctest test of its own, with an
// emulator on a loopback address of its own, so rows run side by side.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "listfixture.h"

namespace sweep {

class Sweep;

struct Row {
    Row(const char* n, std::function<void(Sweep&)> s, std::function<int(Sweep&)> a,
        std::function<bool(Sweep&)> whole = nullptr)
        : name(n), setup(std::move(s)), act(std::move(a)), localWhole(std::move(whole))
    {
    }
    const char* name;
    // Windows opened before the command (login included).
    std::function<void(Sweep&)> setup;
    // The user command; its result (0 said done, non-zero said failed).
    std::function<int(Sweep&)> act;
    // For a command whose effect is what the user sees or gets locally
    // (reading, Copy To File, a window opened): whether it is whole. Null
    // for a command whose effect is the server's store.
    std::function<bool(Sweep&)> localWhole;
};

// What a run left.
struct Outcome {
    std::string dump;  // the server's store afterwards
    int result = 0;
    std::vector<viewstest::Box> boxes;
    bool localWhole = false;
    std::vector<std::vector<std::string>> log;
    std::size_t actStart = 0;  // index in log of the first line of the command
    std::vector<std::string> windowFaults;  // check (b)
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Sweep : public viewstest::ListWindows {
public:
    Sweep() : ListWindows(SORT_ITEMREF) {}

    // Opens the In Tray (and, with all, the Out Tray, the Filing Cabinet
    // and its folders Projects and Other).
    void login();
    void openIntray();
    void openOutray();
    void openCabinet();
    WindowRecord* openFolder(const std::string& title);
    WindowRecord* folder(const std::string& title) const;
    WindowRecord* cabinet() const;
    static int position(const WindowRecord* win, const std::string& title);
    // Opens the In Tray message with that title; its handle (0: none).
    int openMessage(const std::string& title) { return ViewLogic::openMessage(title); }
    // Reads the open message to its end.
    static int readAll() { return driveRead(); }
    // Everything shown in the message window of the handle.
    static std::string messageText(int handle);

    // The emulator of the current run (for deliveries in a setup).
    testsupport::Emulator* sim = nullptr;
    std::string filesDir;

    Outcome run(const Row& row, const std::vector<std::string>& faults, bool act);
    void sweepRow(const Row& row);

protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace sweep
