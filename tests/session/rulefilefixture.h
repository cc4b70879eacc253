// Shared set-up of the rule-file and auto-action dialog tests: rule files
// built record by record here (never by the writer under test), a private
// TMPDIR, a mailbox with the demo user's server files, the emulator and a
// logged-on client.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"

namespace rulefile {

using Bytes = std::string;

// ---- Records, built byte by byte ----

inline void put16(Bytes& b, std::size_t pos, unsigned v)
{
    if (b.size() < pos + 2) b.resize(pos + 2, '\0');
    b[pos] = static_cast<char>((v >> 8) & 0xFF);
    b[pos + 1] = static_cast<char>(v & 0xFF);
}

inline void put32(Bytes& b, std::size_t pos, std::uint32_t v)
{
    if (b.size() < pos + 4) b.resize(pos + 4, '\0');
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// A record of the type whose body (from byte 16 on) is `body`; `length` when
// given overrides the length field.
inline Bytes record(std::uint32_t type, const Bytes& body = {}, long length = -1)
{
    Bytes r(16, '\0');
    put32(r, 4, type);
    r[15] = 40;
    r += body;
    put32(r, 0, length >= 0 ? static_cast<std::uint32_t>(length) : static_cast<std::uint32_t>(r.size()));
    return r;
}

// The body of a record from (position, 16-bit or 32-bit value) fields.
struct Field {
    std::size_t pos;
    int width;  // 2 or 4
    std::uint32_t value;
};
inline Bytes body(std::initializer_list<Field> fields, std::size_t size)
{
    Bytes b(size + 16, '\0');
    for (const Field& f : fields) {
        if (f.width == 2) {
            put16(b, f.pos, f.value);
        } else {
            put32(b, f.pos, f.value);
        }
    }
    return b.substr(16);
}

inline Bytes header() { return record(1100, body({{16, 2, 1}, {18, 2, 0}, {20, 2, 2}, {22, 2, 1002}}, 8)); }
inline Bytes block(int inactive, int action)
{
    return record(46200, body({{16, 4, static_cast<std::uint32_t>(inactive)}, {20, 4, static_cast<std::uint32_t>(action)}}, 8));
}
inline Bytes group(int negate, int combination)
{
    return record(46000, body({{16, 2, static_cast<std::uint32_t>(negate)}, {20, 2, static_cast<std::uint32_t>(combination)}}, 6));
}
inline Bytes groupEnd() { return record(46010); }
inline Bytes test(int negate, int attribute, int op, int value)
{
    return record(46020, body({{16, 2, static_cast<std::uint32_t>(negate)},
                               {20, 4, static_cast<std::uint32_t>(attribute)},
                               {24, 2, static_cast<std::uint32_t>(op)},
                               {34, 4, static_cast<std::uint32_t>(value)}},
                              22));
}
inline Bytes forward(int flags) { return record(46220, body({{16, 4, 1}, {20, 4, static_cast<std::uint32_t>(flags)}, {24, 4, 1167}}, 12)); }
inline Bytes reply(const std::string& title = "Auto Reply Message")
{
    Bytes b = body({{16, 4, 0}, {20, 4, 1}, {24, 4, 1167}}, 20);  // bytes 16-35
    b += std::string(2, '\0') + title + std::string(1, '\0');
    return record(46250, b);
}
inline Bytes deleteOriginal() { return record(46300); }

// A distribution list of recipients (ORNames in wire form): its header and
// count records, then one TO name record each.
inline Bytes distributionListRecords(const std::vector<std::string>& names)
{
    Bytes out = record(1100, body({{16, 2, 1}, {18, 2, 0}, {20, 2, 2}, {22, 2, 1000}, {32, 4, 0}}, 20)) +
                record(20010, body({{16, 4, 0}, {20, 2, static_cast<std::uint32_t>(names.size())}, {32, 4, 0}}, 20));
    for (const std::string& n : names) out += record(22100, Bytes(8, '\0') + n + Bytes(1, '\0'));
    return out;
}

// A record file: the 8-byte file header, then the records.
inline Bytes file(std::initializer_list<Bytes> records)
{
    Bytes f("\x00\xBC\x61\x4E\x00\x00\x00\x01", 8);
    for (const Bytes& r : records) f += r;
    return f;
}

// The three negated sensitivity tests of a forward block that forwards none.
inline Bytes noSensitive()
{
    return group(0, 0) + test(1, 6, 1, 1) + test(1, 6, 1, 2) + test(1, 6, 1, 3) + groupEnd();
}

// Bytes shown as hex, 16 to a line, for readable failures.
inline std::string hex(const Bytes& b)
{
    std::string out;
    char tmp[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(tmp, sizeof tmp, "%02X", static_cast<unsigned char>(b[i]));
        out += tmp;
        out += (i % 16 == 15) ? '\n' : ' ';
    }
    return out;
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// ---- Emulator and client ----

// A mailbox with the sample users, an empty store for the demo user and the
// given server files of the demo user ("109-0" -> content).
class Mailbox {
public:
    explicit Mailbox(const std::map<std::string, Bytes>& serverFiles = {})
    {
        char pattern[] = "/tmp/amlrules-box-XXXXXX";
        dir_ = mkdtemp(pattern);
        namespace fs = std::filesystem;
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/users");
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/names", dir_ + "/names");
        fs::create_directory(dir_ + "/store");
        writeFile(dir_ + "/store/demo", "");
        for (const auto& [key, content] : serverFiles) writeFile(dir_ + "/store/demo.file-" + key, content);
    }
    ~Mailbox() { std::filesystem::remove_all(dir_); }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Commands per connection before the first command of a test: 100 and 102.
constexpr int kLogonCommands = 2;

// The client set up for the demo user, with TMPDIR a folder of its own so
// that every temporary file the code under test leaves can be seen.
class ClientEnv {
public:
    ClientEnv()
    {
        saved_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.AddSelfToDLs = 0;
        tGlobalConfig.NameCheckTimeout = 30;
        Imi_Disconnect();
        Err_Clear();
        char pattern[] = "/tmp/amlrules-tmp-XXXXXX";
        tmp_ = mkdtemp(pattern);
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr) oldTmp_ = std::make_unique<std::string>(old);
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    ~ClientEnv()
    {
        Imi_Disconnect();
        tGlobalConfig = saved_;
        Err_Clear();
        if (oldTmp_) {
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(tmp_);
    }
    ClientEnv(const ClientEnv&) = delete;
    ClientEnv& operator=(const ClientEnv&) = delete;

    const std::string& tmpDir() const { return tmp_; }
    // The files in TMPDIR, sorted (the emulator's own folder, also made
    // there, left out).
    std::vector<std::string> tmpFiles() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(tmp_))
            if (!e.is_directory()) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    GlobalConfigRecord saved_{};
    std::string tmp_;
    std::unique_ptr<std::string> oldTmp_;
};

inline ::testing::AssertionResult logon()
{
    int stamp = 0;
    if (Imi_Login("amberlin", &stamp) > 0) {
        Err_Clear();
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "logon failed: " << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
}

// The server file as the server holds it now (fetched into a file of the
// test's own); "<none>" when it has none, "<failed>" when the fetch failed.
inline Bytes serverFile(const std::string& dir, int number, int action)
{
    const std::string path = dir + "/fetched";
    std::remove(path.c_str());
    const int got = Imi_GetFile(number, path.c_str(), 0, action, 0);
    if (got == 2) {
        Err_Clear();
        return "<none>";
    }
    if (got != 1) return "<failed>";
    Bytes b = readFile(path);
    std::remove(path.c_str());
    return b;
}

// Stores content as the server file (through a file of the test's own).
inline bool storeServerFile(const std::string& dir, int number, int action, const Bytes& content)
{
    const std::string path = dir + "/upload";
    writeFile(path, content);
    const bool ok = Imi_PutFile(number, path.c_str(), action, 0) == 0;
    std::remove(path.c_str());
    return ok;
}

// The commands the emulator logged after the logon: code, then fields 4 and
// 5 (the server file number and the action of 171; the host file and the
// file number of 172).
inline std::vector<std::string> commandsAfterLogon(const testsupport::Emulator& sim)
{
    std::vector<std::string> out;
    int n = 0;
    for (const auto& c : sim.events("command")) {
        if (++n <= kLogonCommands || c.size() < 2) continue;
        std::string line = c[1];
        if (c[1] == "171" && c.size() > 6) line += " " + c[5] + " " + c[6];
        if (c[1] == "172" && c.size() > 7) line += " " + c[6] + " " + c[7];
        out.push_back(line);
    }
    return out;
}

}  // namespace rulefile
