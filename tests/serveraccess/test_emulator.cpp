// The client library against the mail-server emulator over loopback TCP:
// opening and logon, a command answered by a series of replies, file
// transfers both ways, and the emulator's scripted faults.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator.h"
#include "emulatorclient.h"
#include "exuak.h"
#include "process.h"

namespace {

using emulatortest::readFile;
using testsupport::Emulator;
using testsupport::EmulatorOptions;

struct Client : emulatortest::EmulatorClient {
    // Opening (100) and logon (102); returns the server error of the logon.
    int login(const char* user, const char* password)
    {
        auto logon = openAndLogon(user, password);
        return logon.size() == 1 ? std::atoi(logon[0][4].c_str()) : -1;
    }
};

TEST(AgainstEmulator, OpeningAndLogonWithTheScrambledPassword)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    {
        Client c;
        ASSERT_EQ(0, c.connect()) << c.st.errclass << "/" << c.st.code;
        ASSERT_EQ(0, c.login("demo", "amberlin"));
        EXPECT_NE(0, c.ref);
        EXPECT_FALSE(c.workFile.empty());
        EXPECT_EQ("Demo User", c.fullName);
        auto bye = c.exchange({{0 | UAL_INT, 101}, {3 | UAL_ULONG, 0ul}});
        ASSERT_EQ(1u, bye.size());
        EXPECT_EQ("0", bye[0][4]);
    }
    const auto logons = sim.events("command");
    ASSERT_GE(logons.size(), 2u);
    const auto& logon = logons[1];
    ASSERT_GE(logon.size(), 7u);
    EXPECT_EQ("102", logon[1]);
    EXPECT_NE("amberlin", logon[6]) << "the password never travels in the clear";
    EXPECT_EQ(16u, logon[6].size());
    EXPECT_EQ(1u, sim.events("logon-ok").size());
    for (const auto& line : sim.log())
        for (const auto& field : line) EXPECT_EQ(std::string::npos, field.find("amberlin")) << "logged in the clear";
}

TEST(AgainstEmulator, WrongPasswordAndUnknownUserAreRefused)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    const struct {
        const char* user;
        const char* password;
        int error;
    } cases[] = {{"demo", "wrong", 651}, {"nobody", "amberlin", 650}, {"demo", "", 651},
                 {"demo", "amberlinTRAILING", 0}, {"jsmith", "secret99  ", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        Client client;
        ASSERT_EQ(0, client.connect());
        EXPECT_EQ(c.error, client.login(c.user, c.password));
    }
}

TEST(AgainstEmulator, SeriesOfRepliesEachRequested)
{
    for (const char* blockSize : {"256", "4104"}) {
        Emulator sim;
        ASSERT_TRUE(sim.ok());
        Client c;
        ASSERT_EQ(0, c.connect(blockSize));
        ASSERT_EQ(0, c.login("demo", "amberlin"));
        auto lines = c.exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, 1}, {4 | UAL_ULONG, 0ul}, {5 | UAL_INT, 1}, {6 | UAL_INT, 5}});
        ASSERT_EQ(5u, lines.size());
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ("line " + std::to_string(i + 1) + " of 5", lines[i][9]);
            EXPECT_EQ(i == 4 ? "1" : "0", lines[i][7]);
        }
        EXPECT_EQ(4u, sim.events("more").size());
        auto count = c.exchange({{0 | UAL_INT, 103}, {3 | UAL_ULONG, 1ul}});
        EXPECT_EQ(1u, count.size()) << "the connection is ready for the next command";
    }
}

TEST(AgainstEmulator, TwoRepliesInOneMessage)
{
    Emulator sim({.faults = {"two-replies=3"}});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_EQ(0, c.connect());
    ASSERT_EQ(0, c.login("demo", "amberlin"));
    auto lines = c.exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, 1}, {6 | UAL_INT, 4}});
    ASSERT_EQ(4u, lines.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ("line " + std::to_string(i + 1) + " of 4", lines[i][9]);
    EXPECT_EQ(2u, sim.events("more").size()) << "no request for the reply that came along";
    EXPECT_EQ(1u, c.exchange({{0 | UAL_INT, 103}, {3 | UAL_ULONG, 1ul}}).size());
}

// After each fault the client sends another command: it is answered with
// its own reply while the connection is in step, and fails at once when the
// library refused a block or a reply (it closed the connection: bytes of the
// block may still be on their way, and a refused reply cannot say whether a
// further one was announced) or the server has gone.
// ignore-count: the command is answered as if it had asked for more.
TEST(AgainstEmulator, IgnoreCountSendsMoreThanAsked)
{
    Emulator sim({.faults = {"ignore-count=3:7"}});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_EQ(0, c.connect());
    ASSERT_EQ(0, c.login("demo", "amberlin"));
    auto lines = c.exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, 1}, {6 | UAL_INT, 2}});
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ("line 7 of 7", lines[6][9]);
    EXPECT_EQ(1u, sim.events("fault").size());
    EXPECT_EQ(2u, c.exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, 1}, {6 | UAL_INT, 2}}).size())
        << "only command 3 is affected";
}

TEST(AgainstEmulator, ScriptedFaultsFailCleanly)
{
    enum Then { InStep, Closed, Gone };
    const struct {
        const char* fault;
        bool connects;
        int errclass, code;
        Then then;
    } cases[] = {
        {"greeting=021c35301c0300000001", false, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED, Closed},
        {"refuse", false, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED, Closed},
        {"refuse-short", false, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED, Closed},
        {"blocksize=0", false, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED, Closed},
        {"blocksize=100", false, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED, Closed},
        {"blocksize=65535", false, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED, Closed},
        {"close-mid-block=2", true, UAL_CLASS_NETWORK, ECONNRESET, Gone},
        {"close-after-command=2", true, UAL_CLASS_NETWORK, ECONNRESET, Gone},
        {"oversized-reply=2", true, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSIZE, Closed},
        {"malformed-reply=2", true, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSTX, Closed},
        {"nul-in-reply=2:7", true, UAL_CLASS_PROTOCOL, UAL_PE_REPLYFS, Closed},
        {"bad-block=2", true, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSIZE, Closed},
        {"huge-block=2", true, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSIZE, Closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Emulator sim({.faults = {c.fault}});
        ASSERT_TRUE(sim.ok());
        Client client;
        const int connected = client.connect();
        if (!c.connects) {
            EXPECT_EQ(-1, connected);
            EXPECT_EQ(c.errclass, client.st.errclass);
            EXPECT_EQ(c.code, client.st.code);
            EXPECT_EQ(1, client.st.closed);
            EXPECT_EQ(-1, gDataBlock.socket);
            continue;
        }
        ASSERT_EQ(0, connected);
        // The opening is reply 1; the logon's reply is the one that fails.
        EXPECT_EQ(-1, client.login("demo", "amberlin"));
        EXPECT_EQ(c.errclass, client.st.errclass);
        EXPECT_EQ(c.code, client.st.code);
        if (c.errclass == UAL_CLASS_NETWORK) {
            EXPECT_EQ(UAL_STEP_RECEIVE, client.st.detail);
        }
        EXPECT_EQ(c.then == Closed ? 1 : 0, client.st.closed);
        EXPECT_EQ(c.then == Closed, gDataBlock.socket == -1);
        EXPECT_EQ(1u, sim.events("fault").size());

        const size_t commands = sim.events("command").size();
        const auto next = client.exchange({{0 | UAL_INT, 110}, {3 | UAL_ULONG, 0ul}});
        if (c.then == InStep) {
            ASSERT_EQ(1u, next.size());
            EXPECT_EQ("110", next[0][0]) << "the reply of the command itself";
            EXPECT_EQ("0", next[0][4]);
            EXPECT_EQ(commands + 1, sim.events("command").size());
        } else {
            EXPECT_TRUE(next.empty());
            EXPECT_EQ(UAL_CLASS_NETWORK, client.st.errclass);
            EXPECT_EQ(commands, sim.events("command").size());
        }
    }
}

// A NUL byte inside a reply (the text form carries none) makes the reply one
// that cannot be taken whole: wherever it stands, before or after the flags
// field, in a reply that announces another or in the last one of a series,
// the reply is refused and the connection closed, so that no announced
// reply is left unread for the next command to trip over (code 32) and no
// later command reads it as its own.
TEST(AgainstEmulator, ANulInsideAReplyClosesTheConnection)
{
    // Reply messages: 1 the opening, 2 the logon, 3 to 6 the four lines of
    // the read (each but the last announcing the next).
    const struct {
        const char* fault;
        bool inLogon;  // else in the read
        size_t linesSeen;  // replies of the read handed over before the refusal
    } cases[] = {
        {"nul-in-reply=2:4", true, 0},   // single reply, right after the flags field
        {"nul-in-reply=2:etx", true, 0}, // single reply, right before the ETX
        {"nul-in-reply=3:1", false, 0},  // before the flags field of a reply announcing another
        {"nul-in-reply=3:3", false, 0},  // at the start of the flags field itself
        {"nul-in-reply=3:4", false, 0},  // right after the flags field
        {"nul-in-reply=4:last", false, 1},  // in the last field, mid-series
        {"nul-in-reply=5:etx", false, 2},   // right before the ETX, mid-series
        {"nul-in-reply=6:9", false, 3},     // in the line text of the series' last reply
        {"nul-in-reply=3:0", false, 0},     // in the reply code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Emulator sim({.faults = {c.fault}});
        ASSERT_TRUE(sim.ok());
        Client client;
        ASSERT_EQ(0, client.connect());
        char buf[UAL_MSGSIZE];
        size_t handedOver = 0;
        if (c.inLogon) {
            EXPECT_EQ(-1, client.login("demo", "amberlin"));
        } else {
            ASSERT_EQ(0, client.login("demo", "amberlin"));
            ASSERT_EQ(0, ual_packcommand(&client.st, buf,
                                         {{0 | UAL_INT, 131}, {1 | UAL_INT, client.ref}, {2 | UAL_INT, 0},
                                          {3 | UAL_INT, 1}, {6 | UAL_INT, 4}}));
            ASSERT_EQ(0, ual_sendcommand(&client.st, buf));
            // The replies before the spoilt one come whole; the spoilt one
            // fails in the library, before any caller splits it.
            int r = 0;
            do {
                r = ual_recvreply(&client.st, buf);
                if (r != 0) break;
                char* f[UAL_MAXFIELDS];
                EXPECT_EQ(0, ual_unpackreply(&client.st, buf, f, UAL_MAXFIELDS)) << "a reply handed over splits";
                ++handedOver;
            } while (gDataBlock.replyExpected && handedOver < 4);
            EXPECT_EQ(-1, r);
        }
        EXPECT_EQ(c.linesSeen, handedOver);
        EXPECT_EQ(UAL_CLASS_PROTOCOL, client.st.errclass);
        EXPECT_EQ(UAL_PE_REPLYFS, client.st.code);
        EXPECT_EQ(1, client.st.closed);
        EXPECT_EQ(-1, gDataBlock.socket);
        EXPECT_EQ(0, gDataBlock.replyExpected);
        EXPECT_EQ(0, gDataBlock.bufferLength);
        EXPECT_EQ(1u, sim.events("fault").size());

        // The next command fails at once and reaches no server.
        const size_t commands = sim.events("command").size();
        EXPECT_TRUE(client.exchange({{0 | UAL_INT, 110}, {3 | UAL_ULONG, 0ul}}).empty());
        EXPECT_EQ(UAL_CLASS_NETWORK, client.st.errclass);
        EXPECT_EQ(commands, sim.events("command").size());
    }
}

TEST(AgainstEmulator, ServerClosingBeforeAcknowledgingASendFails)
{
    Emulator sim({.faults = {"close-before-ack=2"}});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_EQ(0, c.connect("256"));
    const std::string big(1000, 'u');
    auto open = c.openSession("demo");
    ASSERT_EQ(1u, open.size());
    EXPECT_EQ("0", open[0][4]);
    auto none = c.exchange({{0 | UAL_INT, 105}, {4 | UAL_ULONG, 0ul}, {7 | UAL_TEXT, big.c_str()}, {11 | UAL_INT, 0}});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(UAL_CLASS_NETWORK, c.st.errclass);
}

TEST(AgainstEmulator, DelayedAcknowledgementsAreWaitedFor)
{
    Emulator sim({.faults = {"delay-ack=100"}});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_EQ(0, c.connect("256"));
    ASSERT_EQ(0, c.login("demo", "amberlin"));
    const std::string big(700, 'q');
    // A settings query (105) whose print-command field spans several blocks.
    auto reply = c.exchange({{0 | UAL_INT, 105}, {4 | UAL_ULONG, 0ul}, {7 | UAL_TEXT, big.c_str()}, {11 | UAL_INT, 0}});
    ASSERT_EQ(1u, reply.size());
    EXPECT_EQ("0", reply[0][4]);
    const auto commands = sim.events("command");
    ASSERT_EQ(3u, commands.size());
    EXPECT_EQ(big, commands[2].at(8));
    EXPECT_FALSE(sim.events("fault").empty());
}

class Transfers : public testing::TestWithParam<const char*> {};

TEST_P(Transfers, UploadAndDownloadBackAreByteForByte)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_EQ(0, c.connect(GetParam()));
    ASSERT_EQ(0, c.login("demo", "amberlin"));
    char dir[] = "/tmp/amlemuXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string up = std::string(dir) + "/up", down = std::string(dir) + "/down";
    for (size_t size : {0u, 1u, 4086u, 8172u, 100000u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        std::ofstream(up, std::ios::binary) << bytes;
        ASSERT_EQ(0, ual_sendfile(&c.st, up.c_str(), c.workFile.c_str(), 4)) << c.st.errclass << "/" << c.st.code;
        ASSERT_EQ(0, ual_recvfile(&c.st, down.c_str(), c.workFile.c_str(), 4)) << c.st.errclass << "/" << c.st.code;
        EXPECT_EQ(bytes, readFile(down));
    }
    ASSERT_EQ(0, ual_recvfile(&c.st, down.c_str(), "fixture:welcome.txt", 0));
    EXPECT_EQ(readFile(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/files/welcome.txt"), readFile(down));
    EXPECT_EQ(1u, c.exchange({{0 | UAL_INT, 103}, {3 | UAL_ULONG, 1ul}}).size());
    const auto ends = sim.events("transfer-end");
    ASSERT_EQ(11u, ends.size());
    EXPECT_EQ("30", ends[0].at(1));
    std::system((std::string("rm -rf ") + dir).c_str());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, Transfers, testing::Values("1024", "4104"));

TEST(AgainstEmulator, TransferFaults)
{
    // inStep: the connection still takes the next command after the failure.
    const struct {
        const char* fault;
        bool upload;
        int errclass, code;
        bool inStep;
    } cases[] = {
        {"transfer-refuse=4", true, UAL_CLASS_TRANSFER, 4, true},
        {"transfer-refuse=4", false, UAL_CLASS_TRANSFER, 4, true},
        {"transfer-close=1", true, UAL_CLASS_NETWORK, ECONNRESET, false},
        {"transfer-close=1", false, UAL_CLASS_NETWORK, ECONNRESET, false},
        {"transfer-bad-count=1", false, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, false},
        {"transfer-end-status=3", true, UAL_CLASS_TRANSFER, 3, true},
        {"transfer-end-status=3", false, UAL_CLASS_TRANSFER, 3, true},
    };
    char dir[] = "/tmp/amlemuXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string local = std::string(dir) + "/f";
    std::ofstream(local, std::ios::binary) << std::string(9000, 'z');
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.upload ? " upload" : " download"));
        Emulator sim({.faults = {c.fault}});
        ASSERT_TRUE(sim.ok());
        Client client;
        ASSERT_EQ(0, client.connect());
        ASSERT_EQ(0, client.login("demo", "amberlin"));
        const int r = c.upload ? ual_sendfile(&client.st, local.c_str(), client.workFile.c_str(), 4)
                               : ual_recvfile(&client.st, (local + ".down").c_str(), "fixture:welcome.txt", 0);
        EXPECT_EQ(-1, r);
        EXPECT_EQ(c.errclass, client.st.errclass);
        EXPECT_EQ(c.code, client.st.code);
        EXPECT_EQ(nullptr, gDataBlock.transferFile);
        EXPECT_EQ(UAL_OP_NONE, gDataBlock.currentOperation);
        const auto next = client.exchange({{0 | UAL_INT, 110}, {3 | UAL_ULONG, 0ul}});
        if (c.inStep) {
            ASSERT_EQ(1u, next.size());
            EXPECT_EQ("110", next[0][0]);
        } else {
            EXPECT_TRUE(next.empty());
            EXPECT_EQ(UAL_CLASS_NETWORK, client.st.errclass);
        }
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}

// transfer-only=T: the transfer faults strike the T-th transfer of the
// connection alone; the transfers before it go through.
TEST(AgainstEmulator, TransferFaultsStrikeOnlyTheTransferNamed)
{
    char dir[] = "/tmp/amlemuXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string local = std::string(dir) + "/f";
    std::ofstream(local, std::ios::binary) << std::string(9000, 'z');
    for (const char* fault : {"transfer-refuse=4", "transfer-close=1", "transfer-bad-count=1"}) {
        SCOPED_TRACE(fault);
        Emulator sim({.faults = {fault, "transfer-only=3"}});
        ASSERT_TRUE(sim.ok());
        Client client;
        ASSERT_EQ(0, client.connect());
        ASSERT_EQ(0, client.login("demo", "amberlin"));
        // Transfers 1 and 2 (an upload, a download) go through.
        ASSERT_EQ(0, ual_sendfile(&client.st, local.c_str(), client.workFile.c_str(), 4));
        ASSERT_EQ(0, ual_recvfile(&client.st, (local + ".1").c_str(), client.workFile.c_str(), 4));
        EXPECT_EQ(std::string(9000, 'z'), readFile(local + ".1"));
        EXPECT_TRUE(sim.events("fault").empty());
        // Transfer 3 is struck.
        EXPECT_EQ(-1, ual_recvfile(&client.st, (local + ".2").c_str(), client.workFile.c_str(), 4));
        EXPECT_EQ(1u, sim.events("fault").size());
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(AgainstEmulator, FileSizeLimitFailsTheDownload)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    char dir[] = "/tmp/amlemuXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string up = std::string(dir) + "/up", down = std::string(dir) + "/down";
    std::ofstream(up, std::ios::binary) << std::string(20000, 'L');
    // The limit applies to the child only; it reports what it saw in its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        Client c;
        if (c.connect() != 0 || c.login("demo", "amberlin") != 0) _exit(10);
        if (ual_sendfile(&c.st, up.c_str(), c.workFile.c_str(), 4) != 0) _exit(11);
        const rlimit limit{5000, 5000};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (ual_recvfile(&c.st, down.c_str(), c.workFile.c_str(), 4) != -1) _exit(12);
        if (c.st.errclass != UAL_CLASS_FILE || c.st.code != EFBIG) _exit(13);
        // The rest of the transfer was drained: the connection still works.
        if (c.exchange({{0 | UAL_INT, 103}, {3 | UAL_ULONG, 1ul}}).size() != 1) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::system((std::string("rm -rf ") + dir).c_str());
}

// The command-line options and fixture files of the session commands (110,
// 111, the server-error, ignore-count and nul-in-reply faults): bad values stop the emulator before it
// listens, with exit status 2 and a message.
TEST(AgainstEmulator, BadShutdownErrorAndCountSettingsAreRefused)
{
    char dir[] = "/tmp/amlemuXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string mailbox = dir;
    std::ofstream(mailbox + "/users") << "demo\tDEMO\\x1d\\x1d\\x1d\\x1dORG\tamberlin\tDemo User\n";
    const struct {
        std::vector<std::string> args;
        const char* intrayNew;  // nullptr: no file
    } cases[] = {
        {{"--fault", "server-error=0:5"}, nullptr},
        {{"--fault", "server-error=3"}, nullptr},
        {{"--fault", "server-error=3:0"}, nullptr},
        {{"--fault", "server-error=3:5:x"}, nullptr},
        {{"--fault", "server-error=3:5:1:2:3"}, nullptr},
        {{"--fault", "server-error"}, nullptr},
        {{"--fault", "ignore-count=3"}, nullptr},
        {{"--fault", "ignore-count=3:0"}, nullptr},
        {{"--fault", "ignore-count=3:10001"}, nullptr},
        {{"--fault", "ignore-count=0:5"}, nullptr},
        {{"--fault", "nul-in-reply=3"}, nullptr},
        {{"--fault", "nul-in-reply=0:1"}, nullptr},
        {{"--fault", "nul-in-reply=3:64"}, nullptr},
        {{"--fault", "nul-in-reply=3:-1"}, nullptr},
        {{"--fault", "nul-in-reply=3:-2"}, nullptr},
        {{"--fault", "nul-in-reply=3:end"}, nullptr},
        {{"--shutdown-in", "0"}, nullptr},
        {{"--shutdown-in", "soon"}, nullptr},
        {{}, "seven\n"},
        {{}, "-1"},
        {{}, "3 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.args.empty() ? std::string("intray-new ") + c.intrayNew : c.args[0] + " " + c.args[1]));
        if (c.intrayNew) {
            std::ofstream(mailbox + "/intray-new") << c.intrayNew;
        } else {
            std::remove((mailbox + "/intray-new").c_str());
        }
        std::vector<std::string> argv = {SIMSERVER_PATH, "--port", "0", "--mailbox", mailbox};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const int err = testsupport::anonymousLogFile();
        ASSERT_GE(err, 0);
        std::string error;
        const pid_t pid = testsupport::spawnProcess(argv, -1, err, -1, error);
        ASSERT_GT(pid, 0) << error;
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << testsupport::describeStatus(status);
        EXPECT_NE(std::string::npos, testsupport::readLogFile(err).find("simserver: "));
        close(err);
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
