// The fault sweep of the view logic's commands (sweepcore.h), with the
// real In Tray, message, folder and Out Tray logic on the recording fakes of
// tests/views.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "listfixture.h"
#include "sweepcore.h"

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
    // For a command whose effect is the server's store and a window it
    // opens: whether that window shows what the command made. Null: none.
    std::function<bool(Sweep&)> shown;
    // For a command that changes the client's own settings: those
    // settings, as text. Null: none.
    std::function<std::string()> settings;
    // Files the server holds for the user from the start: by the name of
    // the store's file ("file-112-501"), their content.
    std::vector<std::pair<std::string, std::string>> serverFiles;
    unsigned shape = 0;  // sweep::Shape
};

inline Row showing(Row row, std::function<bool(Sweep&)> shown)
{
    row.shown = std::move(shown);
    return row;
}
// A rule row: the files the server holds, and the shape of a command that
// stores a rule's parts.
inline Row holding(Row row, std::vector<std::pair<std::string, std::string>> files)
{
    row.serverFiles = std::move(files);
    row.shape = kStoresParts;
    return row;
}
inline Row setting(Row row, std::function<std::string()> settings)
{
    row.settings = std::move(settings);
    return row;
}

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
    void sweepRow(const Row& row, const std::string& kind);

protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace sweep
