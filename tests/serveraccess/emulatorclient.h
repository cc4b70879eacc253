// A client of the mail-server emulator on the raw protocol, through the
// client's access library: connect, one command with every reply it
// brings, and the opening (100) and logon (102) of a session; and a
// mailbox folder written by a test for the emulator to serve.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "exuak.h"

namespace emulatortest {

using Replies = std::vector<std::vector<std::string>>;

// The bytes of a local file; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct EmulatorClient {
    UalStatus st{};
    int ref = 0;           // the session reference of the opening
    long root = 0;         // the root list of the logon
    std::string workFile;  // the work file token of the opening
    std::string fullName;  // the user's full name from the logon

    EmulatorClient() = default;
    EmulatorClient(const EmulatorClient&) = delete;
    EmulatorClient& operator=(const EmulatorClient&) = delete;
    ~EmulatorClient()
    {
        UalStatus s{};
        ual_disconnect(&s);
    }

    int connect(const char* blockSize = "1024")
    {
        ual_setdefaults(&gDataBlock);
        initialisedData = 1;
        if (ual_initialise(&st) != 0) return -1;
        ual_setenv(&st, UAL_ENV_BLOCKSIZE | UAL_TEXT, blockSize, -1);
        return ual_connect(&st, 7, "127.0.0.1");
    }
    // Sends one command and reads every reply it brings; empty on failure.
    // Fields 1 (the session reference) and 2 (0) come first; a field given
    // again replaces them.
    Replies exchange(std::initializer_list<UalField> fields)
    {
        return exchange(std::vector<UalField>(fields));
    }
    Replies exchange(const std::vector<UalField>& fields)
    {
        Replies replies;
        char buf[UAL_MSGSIZE];
        std::vector<UalField> all{{0 | UAL_INT, 0}, {1 | UAL_INT, ref}, {2 | UAL_INT, 0}};
        all.insert(all.end(), fields.begin(), fields.end());
        if (ual_packcommand(&st, buf, all.data(), all.size()) != 0) return replies;
        if (ual_sendcommand(&st, buf) != 0) return replies;
        do {
            if (ual_recvreply(&st, buf) != 0) return {};
            char* f[UAL_MAXFIELDS];
            if (ual_unpackreply(&st, buf, f, UAL_MAXFIELDS) != 0) return {};
            replies.emplace_back(f, f + UAL_MAXFIELDS);
        } while (gDataBlock.replyExpected);
        return replies;
    }
    // Opens the session (100) for user in the client's form: its replies.
    // An opening without error gives the session reference and the work
    // file.
    Replies openSession(const char* user)
    {
        auto replies = exchange({{0 | UAL_INT, 100}, {1 | UAL_INT, 0}, {3 | UAL_ULONG, 16ul},
                                 {5 | UAL_TEXT, "Motif Client Version A.01.01.00"}, {6 | UAL_INT, 1},
                                 {7 | UAL_TEXT, ""}, {8 | UAL_INT, 0}, {10 | UAL_TEXT, user}});
        if (replies.size() == 1 && replies[0][4] == "0") {
            ref = std::atoi(replies[0][1].c_str());
            workFile = replies[0][11];
        }
        return replies;
    }
    // Opens the session (100) and logs on (102) on a connection: the
    // logon's replies, empty when the opening failed. Keeps the session
    // reference, the work file, and from a logon without error the full
    // name and the root list.
    Replies openAndLogon(const char* user, const char* password)
    {
        auto opening = openSession(user);
        if (opening.size() != 1 || opening[0][4] != "0") return {};
        auto logon = exchange({{0 | UAL_INT, 102}, {3 | UAL_ULONG, 1ul}, {4 | UAL_TEXT, user},
                               {5 | UAL_TEXT, password}, {6 | UAL_INT, -1}, {7 | UAL_TEXT, ""},
                               {8 | UAL_TEXT, ""}, {9 | UAL_LONG, 0l}});
        if (logon.size() == 1) {
            fullName = logon[0][7];
            if (logon[0][4] == "0") root = std::atol(logon[0][8].c_str());
        }
        return logon;
    }
};

// A mailbox folder in /tmp with its store/ folder, removed at the end; the
// test writes its files (users, store/LOGIN, ...).
class TempMailbox {
public:
    TempMailbox()
    {
        char pattern[] = "/tmp/amlmailbox.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
        dir_ = made != nullptr ? made : "/nonexistent";
        std::filesystem::create_directories(dir_ + "/store");
    }
    TempMailbox(const TempMailbox&) = delete;
    TempMailbox& operator=(const TempMailbox&) = delete;
    ~TempMailbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& dir() const { return dir_; }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }

private:
    std::string dir_;
};

}  // namespace emulatortest
