// A scripted mail server for the tests of the item and file operations of
// the mail-server interface: a fakepeer connection that logs the client on,
// records every command with its fields, serves uploads and downloads with
// the transfer messages of the library, and answers the report request
// (command 180) that follows an unexpected server error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "serveraccess/fakepeer.h"
#include "sessionlink.h"

namespace imitest {

using Fields = std::vector<std::string>;

inline constexpr const char* kRef = "7";          // session reference
inline constexpr const char* kWorkFile = "work:01";  // host work file
inline constexpr int kRoot = 3;                   // user folder reference

// What the session services were asked to show.
struct Shown {
    bool warning;
    int lowNumber;
    std::string lowText;
    int userNumber;
    std::string userText;
};
inline std::vector<Shown> gShown;
struct Asked {
    std::string text, l1, l2, l3;
};
inline std::vector<Asked> gAsked;
inline int gAnswer = 1;

inline void recordError()
{
    gShown.push_back({false, tGlobalError.lowNumber, tGlobalError.lowText, tGlobalError.userNumber,
                      tGlobalError.userText});
    Err_Clear();
}
inline void recordWarning()
{
    gShown.push_back({true, tGlobalError.lowNumber, tGlobalError.lowText, tGlobalError.userNumber,
                      tGlobalError.userText});
    Err_Clear();
}
inline int recordQuestion(const char* t, const char* a, const char* b, const char* c)
{
    gAsked.push_back({t ? t : "", a ? a : "", b ? b : "", c ? c : ""});
    return gAnswer;
}

inline unsigned at16(const std::string& s, size_t i)
{
    return i + 1 < s.size() ? (static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1])) : 0u;
}
inline std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
inline const std::string kMarker("\x02\x1c" "51\x1c\x03", 6);
inline std::string xferMessage(unsigned type, const std::string& rest) { return kMarker + be16(type) + rest; }
inline std::string xferAnswer(unsigned status) { return xferMessage(5, be16(status) + be16(0)); }

// One transfer as the server saw it.
struct Transfer {
    bool upload;
    std::string hostFile;
    unsigned flags;      // of the (first) request
    std::string content;  // uploaded bytes
};

// The server end of one test's connection.
struct Server {
    fakepeer::Conn& c;
    std::vector<Fields>& log;
    std::vector<Transfer>& transfers;

    // Receives the next command (serving any report request on the way).
    Fields expect()
    {
        for (;;) {
            const std::string m = c.recvMessage();
            if (m.empty()) return {};
            Fields f = fakepeer::fieldsOf(m);
            log.push_back(f);
            if (!f.empty() && f[0] == "180") {
                reply("180", {{7, "report line one"}, {8, "report line two"}});
                continue;
            }
            return f;
        }
    }
    // Serves the report request that follows an unexpected server error
    // when a transfer comes next.
    void report()
    {
        Fields f = fakepeer::fieldsOf(c.recvMessage());
        log.push_back(f);
        reply("180", {{7, "report line one"}, {8, "report line two"}});
    }
    // A reply: field 0 the code, 1 the session, 3 flags, 4 the error, then
    // the given fields.
    void reply(const std::string& code, const std::map<int, std::string>& extra = {}, const std::string& error = "0")
    {
        int top = 12;
        for (const auto& [i, v] : extra) top = std::max(top, i + 1);
        Fields f(static_cast<size_t>(top), "");
        f[0] = code;
        f[1] = kRef;
        f[2] = "0";
        f[3] = "0";
        f[4] = error;
        for (const auto& [i, v] : extra) f[static_cast<size_t>(i)] = v;
        c.sendMessage(fakepeer::reply(f));
    }
    // Expects a command and answers it with success and the given fields.
    Fields answer(const std::map<int, std::string>& extra = {})
    {
        Fields f = expect();
        reply(f.empty() ? "" : f[0], extra);
        return f;
    }
    Fields refuse(int error)
    {
        Fields f = expect();
        reply(f.empty() ? "" : f[0], {}, std::to_string(error));
        return f;
    }
    // Serves an upload: every message answered with status 0.
    void upload()
    {
        Transfer t{true, "", 0, ""};
        const std::string request = c.recvMessage();
        t.hostFile = request.substr(8, 128).c_str();
        t.flags = at16(request, 8 + 128);
        c.sendMessage(xferAnswer(0));
        for (;;) {
            const std::string m = c.recvMessage();
            if (m.empty()) break;
            if (at16(m, 6) == 1) t.content += m.substr(10);
            c.sendMessage(xferAnswer(0));
            if (at16(m, 6) == 4) break;
        }
        transfers.push_back(t);
    }
    // Serves a download of bytes.
    void download(const std::string& bytes)
    {
        Transfer t{false, "", 0, ""};
        const std::string first = c.recvMessage();
        t.hostFile = first.substr(8, 128).c_str();
        t.flags = at16(first, 8 + 128);
        c.sendMessage(xferAnswer(0) + std::string("\x01\x02\x03\x04", 4));
        c.recvMessage();
        for (size_t at = 0; at < bytes.size(); at += 4000) {
            const std::string piece = bytes.substr(at, 4000);
            c.sendMessage(xferMessage(3, be16(static_cast<unsigned>(piece.size())) + piece));
            c.recvMessage();
        }
        c.sendMessage(xferMessage(4, be16(0) + be16(0)));
        transfers.push_back(t);
    }
    // Serves what comes until the client closes (logoff and close).
    void rest()
    {
        for (;;) {
            const std::string m = c.recvMessage();
            if (m.empty()) return;
            Fields f = fakepeer::fieldsOf(m);
            log.push_back(f);
            reply(f.empty() ? "" : f[0]);
        }
    }
    void drop() { ::shutdown(c.fd, SHUT_RDWR); }
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The fixture: a configuration, recording services, a private temporary
// folder as TMPDIR, and a session with the scripted server per test.
class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.IntrayPollInterval = 120;
        tGlobalConfig.NameCheckTimeout = 30;
        tGlobalConfig.ShowX400MsgHeaders = 0;
        tGlobalConfig.AddSelfToDLs = 0;
        savedServices_ = Csv_Install(SessionServices{recordError, recordWarning, recordQuestion});
        gShown.clear();
        gAsked.clear();
        gAnswer = 1;
        Imi_Disconnect();
        Err_Clear();
        char tmpl[] = "/tmp/amlimiXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (old) oldTmpdir_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        Imi_Disconnect();
        Csv_Install(savedServices_);
        tGlobalConfig = savedConfig_;
        Err_Clear();
        if (hadTmpdir_) setenv("TMPDIR", oldTmpdir_.c_str(), 1); else unsetenv("TMPDIR");
        std::filesystem::remove_all(dir);
    }

    // Logs on to a scripted server that then runs script, runs client and
    // disconnects. The commands after the logon are in log.
    void session(const std::function<void(Server&)>& script, const std::function<void()>& client)
    {
        log.clear();
        transfers.clear();
        std::vector<Fields> all;
        {
            fakepeer::Peer peer([&](fakepeer::Conn& c) {
                c.handshake(1024);
                Server s{c, all, transfers};
                s.answer({{11, kWorkFile}, {13, "5"}});
                s.answer({{7, "Demo User"}, {8, std::to_string(kRoot)}});
                all.clear();
                script(s);
                s.rest();
            });
            ASSERT_TRUE(peer.listening());
            int stamp = 0;
            ASSERT_EQ(kRoot, Imi_Login("secret", &stamp));
            Err_Clear();
            client();
            Imi_Disconnect();
        }
        // Logoff and close are not part of what the tests look at.
        for (const Fields& f : all)
            if (f.empty() || (f[0] != "103" && f[0] != "101")) log.push_back(f);
    }
    // Files left in the temporary folder.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
        return out;
    }

    std::string dir;
    std::vector<Fields> log;
    std::vector<Transfer> transfers;

private:
    GlobalConfigRecord savedConfig_{};
    SessionServices savedServices_{};
    bool hadTmpdir_ = false;
    std::string oldTmpdir_;
};

// End-to-end: the same configuration, logged on as DEMO/ORG to the
// emulator with the sample mailbox.
class EmulatedTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        sim_ = std::make_unique<testsupport::Emulator>();
        ASSERT_TRUE(sim_->ok());
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        Err_Clear();
    }
    void TearDown() override
    {
        Imi_Disconnect();
        sim_.reset();
        ScriptedTest::TearDown();
    }
    // Field 0 of every command the emulator logged after the logon.
    std::vector<std::string> commandCodes() const
    {
        std::vector<std::string> out;
        for (const auto& line : sim_->events("command"))
            if (line.size() > 1 && line[1] != "100" && line[1] != "102") out.push_back(line[1]);
        return out;
    }
    std::unique_ptr<testsupport::Emulator> sim_;
};

}  // namespace imitest
