// The server session over real loopback TCP against a scripted peer:
// greeting and block-size exchange, commands and replies, further replies,
// password fields, step mode and signals.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "exuak.h"
#include "fakepeer.h"

namespace {

using fakepeer::Conn;
using fakepeer::Peer;

// Builds a string from byte values given as ints, each cast to char, so embedded zero bytes and
// control characters such as STX and FS survive, which a string literal passed as const char*
// would cut off at the first NUL.
std::string text(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

// Fixture for tests that drive the library's single global session state (gDataBlock) against a
// fakepeer::Peer on loopback; st and reply are shared by the helpers and the tests, so each test
// reads the status of the last call from st.
struct Session : testing::Test {
    UalStatus st{};
    char reply[UAL_MSGSIZE];

    void SetUp() override
    {
        // Every test starts from default settings in the global data block, so a block size or
        // mode changed by an earlier test does not carry over.
        ual_setdefaults(&gDataBlock);
        initialisedData = 1;
    }
    void TearDown() override
    {
        UalStatus s{};
        // Disconnecting and restoring the default socket calls in TearDown keeps a test that stops
        // early at an ASSERT from leaving an open socket or a test socket layer installed for the
        // next test.
        ual_disconnect(&s);
        ual_raw_setcalls(nullptr);
    }
    int connect()
    {
        // EXPECT rather than ASSERT because this helper returns int; a failed initialisation still
        // goes on to the connect and shows up there.
        EXPECT_EQ(0, ual_initialise(&st));
        // The second argument selects the transport type: ConnectWithoutServerIsANetworkFailure
        // shows that 2 is refused with UAL_PE_TRANSPORTTYPE, while 7 goes to TCP on the loopback
        // address where Peer listens.
        return ual_connect(&st, 7, "127.0.0.1");
    }
    // The last call failed with this protocol error and the connection is
    // closed, with nothing left in its buffer and no further reply awaited.
    void expectClosedByProtocolError(int code)
    {
        EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
        EXPECT_EQ(code, st.code);
        EXPECT_EQ(1, st.closed);
        EXPECT_EQ(-1, gDataBlock.socket);
        EXPECT_EQ(0, gDataBlock.bufferLength);
        EXPECT_EQ(0, gDataBlock.replyExpected);
    }
    // Packs numbered, typed fields into a framed command through the library itself, so tests send
    // exactly what a caller would; the packed text is copied out of the local buffer into the
    // returned string.
    std::string command(std::initializer_list<UalField> fields)
    {
        char out[UAL_MSGSIZE];
        EXPECT_EQ(0, ual_packcommand(&st, out, fields));
        return out;
    }
};

TEST_F(Session, ConnectExchangesGreetingAndBlockSize)
{
    std::string proposal;
    // The scripted peer greets, reads the client's 32-byte block-size proposal, answers with a
    // 32-byte message whose size bytes ask for 2048, and then waits for the client to close.
    Peer peer([&](Conn& c) {
        c.sendRaw(fakepeer::greeting());
        proposal = c.recvExact(32);
        std::string answer = fakepeer::header(32, 32, 0, 0) + std::string(24, '\0');
        answer[8] = 0x08;  // 2048
        c.sendRaw(answer);
        c.closed();
    });
    ASSERT_TRUE(peer.listening());
    ASSERT_EQ(0, connect());
    EXPECT_EQ(0, st.failed);
    EXPECT_EQ(2048, gDataBlock.settings.maxBlockSize);
    EXPECT_EQ(0, gDataBlock.replyExpected);
    EXPECT_EQ(0, gDataBlock.bufferLength);
    UalStatus s{};
    ASSERT_EQ(0, ual_disconnect(&s));
    EXPECT_EQ(-1, gDataBlock.socket);
    peer.join();
    // The proposal the client sends under default settings, checked byte for byte once the peer
    // thread has been joined and proposal is safe to read.
    const std::string expected = text({0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}) + std::string(22, '\0');
    EXPECT_EQ(expected, proposal);
}

TEST_F(Session, ConnectRefusesBadGreetingsAndAnswers)
{
    const std::string good = fakepeer::greeting();
    // Writes the proposed block size big-endian into bytes 8 and 9 of the answer: 1024 becomes
    // 0x04 at byte 8 and 0x00 at byte 9.
    auto answer = [](int size) {
        std::string a = fakepeer::header(32, 32, 0, 0) + std::string(24, '\0');
        a[8] = static_cast<char>(size >> 8);
        a[9] = static_cast<char>(size & 0xFF);
        return a;
    };
    struct Case {
        std::string name;
        std::string greeting;
        std::string answer;
    };
    std::vector<Case> cases;
    // Flipping bit 0x40 of one greeting byte at a time checks that every position of the greeting
    // is compared, not only a prefix.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string g = good;
        g[i] = static_cast<char>(g[i] ^ 0x40);
        cases.push_back({"greeting byte " + std::to_string(i) + " differs", g, answer(1024)});
    }
    std::string refused = answer(1024);
    refused[0] = 0x02;
    cases.push_back({"answer beginning with 02", good, refused});
    cases.push_back({"short answer beginning with 02", good, text({0x02, 0x00, 0x00})});
    // Sizes on both sides of the accepted range: 0, 100 and 255 are below 256 and 4105 and 65535
    // are above 4104, the bounds that ConnectAcceptsBlockSizesAtTheBounds accepts.
    for (int size : {0, 100, 255, 4105, 65535})
        cases.push_back({"block size " + std::to_string(size), good, answer(size)});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool clientClosed = false;
        Peer peer([&](Conn& conn) {
            conn.sendRaw(c.greeting);
            // Only a good greeting is followed by a proposal; after a bad one the client must
            // close without sending anything, so the peer goes straight to waiting for the close.
            if (c.greeting == good) {
                conn.recvExact(32);
                conn.sendRaw(c.answer);
            }
            // closed() reports whether the client ended the connection, so a refusal that left the
            // socket open fails the case.
            clientClosed = conn.closed();
        });
        ASSERT_TRUE(peer.listening());
        EXPECT_EQ(-1, connect());
        EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
        EXPECT_EQ(UAL_PE_REFUSED, st.code);
        EXPECT_EQ(-1, gDataBlock.socket);
        peer.join();
        EXPECT_TRUE(clientClosed) << "the connection is closed";
    }
}

TEST_F(Session, ConnectAcceptsBlockSizesAtTheBounds)
{
    // The two bounds of the accepted range, each taken as the session's maxBlockSize.
    for (int size : {256, 4104}) {
        Peer peer([&](Conn& c) {
            c.handshake(static_cast<unsigned>(size));
            c.closed();
        });
        ASSERT_EQ(0, connect());
        EXPECT_EQ(size, gDataBlock.settings.maxBlockSize);
        UalStatus s{};
        ual_disconnect(&s);
    }
}

TEST_F(Session, ProposalKeepsTheConfiguredSizeInRange)
{
    const struct {
        const char* setting;
        unsigned proposed;
    } cases[] = {{"100", 256}, {"4104", 4104}, {"99999", 4104}, {"2000", 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        unsigned proposed = 0;
        Peer peer([&](Conn& conn) {
            // handshake answers with 1024 and returns the size the client proposed, which is what
            // each case checks.
            proposed = conn.handshake(1024);
            conn.closed();
        });
        ASSERT_EQ(0, ual_initialise(&st));
        ASSERT_EQ(0, ual_setenv(&st, UAL_ENV_BLOCKSIZE | UAL_TEXT, c.setting, -1));
        ASSERT_EQ(0, ual_connect(&st, 7, "127.0.0.1"));
        UalStatus s{};
        ual_disconnect(&s);
        peer.join();
        EXPECT_EQ(c.proposed, proposed);
    }
}

TEST_F(Session, ConnectWithoutServerIsANetworkFailure)
{
    ASSERT_EQ(0, ual_initialise(&st));
    // Nothing listens on the port, so the connect fails with ECONNREFUSED and detail marks the
    // connect step.
    EXPECT_EQ(-1, ual_connect(&st, 7, "127.0.0.1"));
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(ECONNREFUSED, st.code);
    EXPECT_EQ(UAL_STEP_CONNECT, st.detail);
    // The same call with transport type 2 fails as a protocol error rather than a network one.
    EXPECT_EQ(-1, ual_connect(&st, 2, "127.0.0.1"));
    EXPECT_EQ(UAL_PE_TRANSPORTTYPE, st.code);
}

TEST_F(Session, ServerClosingDuringTheGreetingIsAReceiveFailure)
{
    // The peer sends only the first four bytes of the greeting and ends, so the client's read of
    // the greeting meets the end of the connection.
    Peer peer([](Conn& c) { c.sendRaw(fakepeer::greeting().substr(0, 4)); });
    EXPECT_EQ(-1, connect());
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(UAL_STEP_RECEIVE, st.detail);
    EXPECT_EQ(-1, gDataBlock.socket);
}

TEST_F(Session, CommandAndReplyTravelInBlocks)
{
    std::string received;
    Peer peer([&](Conn& c) {
        // A block size of 256 with a 600-byte text field forces the command over several blocks;
        // recvMessage reassembles them, so the comparison at the end shows the blocking loses and
        // reorders nothing.
        c.handshake(256);
        received = c.recvMessage();
        c.sendMessage(fakepeer::reply({"110", "5", "0", "0", "0", "0", "0", "0", "42"}));
        c.closed();
    });
    ASSERT_EQ(0, connect());
    const std::string cmd = command({{0 | UAL_INT, 110}, {1 | UAL_INT, 5}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 0ul},
                                     {4 | UAL_TEXT, std::string(600, 'p').c_str()}});
    ASSERT_EQ(0, ual_sendcommand(&st, cmd.c_str()));
    // replyExpected is set by a successful send and cleared by the reply, which here announces no
    // further one.
    EXPECT_EQ(1, gDataBlock.replyExpected);
    ASSERT_EQ(0, ual_recvreply(&st, reply));
    EXPECT_EQ(0, gDataBlock.replyExpected);
    EXPECT_EQ(fakepeer::reply({"110", "5", "0", "0", "0", "0", "0", "0", "42"}), std::string(reply));
    peer.join();
    EXPECT_EQ(cmd, received);
}

TEST_F(Session, SecondCommandWithoutReplyIsRefusedAndNothingSent)
{
    std::vector<std::string> messages;
    Peer peer([&](Conn& c) {
        c.handshake();
        // Collects every message until recvMessage returns empty, which happens when the client
        // closes at disconnect.
        for (std::string m; !(m = c.recvMessage()).empty();) messages.push_back(m);
    });
    ASSERT_EQ(0, connect());
    const std::string cmd = command({{0 | UAL_INT, 110}});
    ASSERT_EQ(0, ual_sendcommand(&st, cmd.c_str()));
    // While a reply is awaited, a second command is refused before anything is written; the final
    // comparison shows the peer saw only the first.
    EXPECT_EQ(-1, ual_sendcommand(&st, cmd.c_str()));
    EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
    EXPECT_EQ(UAL_PE_REPLYPENDING, st.code);
    // mkstemp makes a real, empty file so the file transfers below fail on the pending reply and
    // not on a missing file.
    char file[] = "/tmp/amlXXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(-1, ual_sendfile(&st, file, "wk", 4));
    EXPECT_EQ(UAL_PE_REPLYPENDING, st.code);
    EXPECT_EQ(-1, ual_recvfile(&st, file, "wk", 4));
    EXPECT_EQ(UAL_PE_REPLYPENDING, st.code);
    unlink(file);
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    EXPECT_EQ(std::vector<std::string>{cmd}, messages);
}

TEST_F(Session, CommandFramingIsChecked)
{
    // This command is sent after the refused cases to show that the longest allowed command still
    // goes through.
    const std::string longest = "\x02\x1c" + std::string(4091, 'x') + "\x1c\x03";  // 4095 bytes
    const std::string tooLong = "\x02\x1c" + std::string(4092, 'x') + "\x1c\x03";  // 4096 bytes
    const std::string noEtxAtAll = "\x02\x1c" + std::string(5000, 'x');
    std::string received;
    Peer peer([&](Conn& c) {
        c.handshake(4104);
        received = c.recvMessage();
        c.closed();
    });
    ASSERT_EQ(0, connect());
    const struct {
        const char* name;
        std::string command;
        int code;
    } cases[] = {
        {"no STX", "\x1c" "1\x1c\x03", UAL_PE_CMDSTX},
        {"no FS after STX", "\x02" "1\x1c\x03", UAL_PE_CMDSTX},
        {"no ETX", "\x02\x1c" "1\x1c", UAL_PE_CMDETX},
        {"ETX not after FS", "\x02\x1c" "1\x03", UAL_PE_CMDETX},
        {"4096 bytes", tooLong, UAL_PE_CMDFIELD},
        {"no ETX in 4096 bytes", noEtxAtAll, UAL_PE_CMDFIELD},
    };
    // Each refused case must leave replyExpected at 0, so a refused command never makes the
    // session wait for a reply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(-1, ual_sendcommand(&st, c.command.c_str()));
        EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
        EXPECT_EQ(c.code, st.code);
        EXPECT_EQ(0, gDataBlock.replyExpected);
    }
    // Bytes after the first ETX are not part of the command; the peer receives exactly longest.
    ASSERT_EQ(0, ual_sendcommand(&st, (longest + "trailing bytes are not sent").c_str()));
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    EXPECT_EQ(longest, received);
}

// A command rebuilt with its password scrambled grows (eight characters
// become sixteen hex digits); the rebuilt command keeps the limit of every
// command: 4095 bytes up to its ETX are sent, 4096 fail with code 11.
TEST_F(Session, RebuiltPasswordCommandKeepsTheLimit)
{
    // A logon whose field 5 holds an eight-character password, padded by a field 7 of pad bytes so
    // its rebuilt length can be set exactly.
    auto logon = [&](size_t pad) {
        return command({{0 | UAL_INT, 102}, {1 | UAL_INT, 1}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 1ul},
                        {4 | UAL_TEXT, "DEMO"}, {5 | UAL_TEXT, "abcdefgh"}, {6 | UAL_INT, -1},
                        {7 | UAL_TEXT, std::string(pad, 'p').c_str()}});
    };
    // Scrambling turns the 8 password characters into 16 hex digits, so the rebuilt command is 8
    // bytes longer than the packed one: with N the length at pad 0, a pad of 4095 - (N + 8) gives
    // a rebuilt command of exactly 4095 bytes and one more byte gives 4096.
    const size_t rebuiltWithoutPad = logon(0).size() + 8;
    const std::string fits = logon(4095 - rebuiltWithoutPad);
    const std::string tooLong = logon(4096 - rebuiltWithoutPad);
    std::vector<std::string> received;
    Peer peer([&](Conn& c) {
        c.handshake(4104);
        for (std::string m; !(m = c.recvMessage()).empty();) received.push_back(m);
    });
    ASSERT_EQ(0, connect());
    EXPECT_EQ(-1, ual_sendcommand(&st, tooLong.c_str()));
    EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
    EXPECT_EQ(UAL_PE_CMDFIELD, st.code);
    EXPECT_EQ(0, gDataBlock.replyExpected);
    // After the refusal the whole message buffer must be zero, so the refused command's password
    // text is not left behind.
    for (char c : std::string(gDataBlock.messageBuffer, sizeof gDataBlock.messageBuffer))
        if (c != '\0') {
            ADD_FAILURE() << "the refused command is left in the message buffer";
            break;
        }
    ASSERT_EQ(0, ual_sendcommand(&st, fits.c_str()));
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    // Only the fitting command reaches the peer, which collects until the disconnect.
    ASSERT_EQ(1u, received.size()) << "the refused command was not sent";
    EXPECT_EQ(4095u, received[0].size());
    // The rebuilt command ends with ETX at byte 4094, so all 4095 bytes were sent.
    EXPECT_EQ(std::string(1, '\x03'), received[0].substr(4094));
    EXPECT_EQ(16u, fakepeer::fieldsOf(received[0]).at(5).size());
}

TEST_F(Session, FurtherRepliesAreRequestedOneAtATime)
{
    std::vector<std::string> requests;
    Peer peer([&](Conn& c) {
        c.handshake();
        c.recvMessage();
        for (int i = 1; i <= 3; ++i) {
            // Field 3 holds the flags: the first two replies announce another and the third does
            // not; the peer waits for the client's request after each announcing reply.
            c.sendMessage(fakepeer::reply({"131", "1", "0", i < 3 ? "1" : "0", "0", "0", "0", "0", "0", std::to_string(i)}));
            if (i < 3) requests.push_back(c.recvMessage());
        }
        c.closed();
    });
    ASSERT_EQ(0, connect());
    ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(0, ual_recvreply(&st, reply)) << i;
        // Field 9 carries the counter 1, 2, 3 that shows each reply arrives in order and exactly
        // once.
        char* f[UAL_MAXFIELDS];
        ASSERT_EQ(0, ual_unpackreply(&st, reply, f, UAL_MAXFIELDS));
        EXPECT_EQ(std::to_string(i), f[9]);
        EXPECT_EQ(i < 3 ? 1 : 0, gDataBlock.replyExpected);
        if (i < 3) {
            // A new command must wait for the announced reply.
            EXPECT_EQ(-1, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
            EXPECT_EQ(UAL_PE_REPLYPENDING, st.code);
        }
    }
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    // The client's further-reply request, which must arrive exactly once after each announcing
    // reply and not after the last.
    const std::string more = text({0x02, 0x1C, 0x35, 0x32, 0x1C, 0x03});
    EXPECT_EQ((std::vector<std::string>{more, more}), requests);
}

TEST_F(Session, TwoRepliesInOneMessageAreReturnedOneByOne)
{
    int requests = 0;
    Peer peer([&](Conn& c) {
        c.handshake();
        c.recvMessage();
        // Noise between the replies is dropped up to the next STX.
        c.sendMessage(fakepeer::reply({"131", "1", "0", "1", "0", "0", "0", "0", "0", "a"}) + "\n\n" +
                      fakepeer::reply({"131", "1", "0", "1", "0", "0", "0", "0", "0", "b"}));
        if (c.recvMessage() == "\x02\x1c" "52\x1c\x03") ++requests;
        c.sendMessage(fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "0", "0", "c"}));
        c.closed();
    });
    ASSERT_EQ(0, connect());
    ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
    std::string lines;
    // Three reads collect field 9 of each reply, "a", "b" and "c", into one string.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, ual_recvreply(&st, reply)) << i;
        char* f[UAL_MAXFIELDS];
        ASSERT_EQ(0, ual_unpackreply(&st, reply, f, UAL_MAXFIELDS));
        lines += f[9];
    }
    EXPECT_EQ("abc", lines);
    EXPECT_EQ(0, gDataBlock.replyExpected);
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    EXPECT_EQ(1, requests) << "one request, after the second reply only";
}

// Whether a reply announces a further one (bit 0 of its flags, field 3) is
// read from the whole field, as the caller reads it with ual_fieldnumber:
// a field cut short could read odd where the whole is even, or the other
// way round, and library and caller would disagree about the next reply.
TEST_F(Session, TheFlagsAreReadFromTheWholeField)
{
    // Twenty-two zeros pad the flags past a cut-off length so that reading only a prefix would
    // give a different parity.
    const std::string zeros(22, '0');
    const struct {
        std::string flags;
        bool more;
    } cases[] = {
        {"1", true},
        {"4", false},
        {" 5", true},
        {zeros + "10", false},
        {zeros + "01", true},
        {zeros + zeros + "3", true},
        {"99999999999999999999999", true},  // beyond long: its largest value
        {"x1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags \"" + c.flags + "\"");
        int requests = 0;
        Peer peer([&](Conn& conn) {
            conn.handshake();
            conn.recvMessage();
            conn.sendMessage(fakepeer::reply({"131", "1", "0", c.flags, "0", "0", "0", "0", "0", "a"}));
            // The peer answers every message with a last reply and counts the further-reply
            // requests among them, so a wrongly expected reply is still answered and the test
            // cannot hang.
            for (;;) {
                const std::string m = conn.recvMessage();
                if (m.empty()) break;
                if (m == "\x02\x1c" "52\x1c\x03") ++requests;
                conn.sendMessage(fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "0", "0", "b"}));
            }
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
        ASSERT_EQ(0, ual_recvreply(&st, reply));
        char* f[UAL_MAXFIELDS];
        ASSERT_EQ(0, ual_unpackreply(&st, reply, f, UAL_MAXFIELDS));
        EXPECT_EQ(c.flags, f[3]);
        EXPECT_EQ(c.more ? 1 : 0, gDataBlock.replyExpected);
        // The library's view and the caller's reading of field 3 through ual_fieldnumber must
        // agree on bit 0.
        EXPECT_EQ(gDataBlock.replyExpected, static_cast<int>(ual_fieldnumber(f[3]) & 1)) << "as the caller reads it";
        // Only when a further reply is announced is the "b" reply read, so the session is idle
        // before the disconnect.
        if (c.more && gDataBlock.replyExpected) {
            ASSERT_EQ(0, ual_recvreply(&st, reply));
            ASSERT_EQ(0, ual_unpackreply(&st, reply, f, UAL_MAXFIELDS));
            EXPECT_STREQ("b", f[9]);
        }
        UalStatus s{};
        ual_disconnect(&s);
        peer.join();
        EXPECT_EQ(c.more ? 1 : 0, requests);
    }
}

// A reply that cannot be taken whole cannot be trusted to say whether a
// further reply follows: it is dropped and the connection closed, and no
// request for a further reply goes out.
TEST_F(Session, MalformedRepliesFailAndAreDropped)
{
    const struct {
        const char* name;
        std::vector<std::string> messages;
        int code;
    } cases[] = {
        {"no STX FS", {"x\x1c" "1\x1c\x03"}, UAL_PE_REPLYSTX},
        {"no FS before ETX", {"\x02\x1c" "1\x1c" "2\x03"}, UAL_PE_REPLYFS},
        {"NUL right after STX", {std::string("\x02\0" "1\x1c\x03", 6)}, UAL_PE_REPLYSTX},
        {"NUL in the reply code", {std::string("\x02\x1c" "1\0" "1\x1c\x03", 8)}, UAL_PE_REPLYFS},
        {"NUL before the flags", {std::string("\x02\x1c" "1\x1c\0\x1c" "0\x1c" "1\x1c\x03", 12)}, UAL_PE_REPLYFS},
        {"NUL after the flags, which announce another",
         {std::string("\x02\x1c" "1\x1c" "2\x1c" "0\x1c" "1\x1c\0" "0\x1c\x03", 15)}, UAL_PE_REPLYFS},
        {"NUL right before ETX", {std::string("\x02\x1c" "1\x1c" "2\x1c\0\x03", 9)}, UAL_PE_REPLYFS},
        {"NUL in a reply of 4095 bytes in two messages",
         {"\x02\x1c" + std::string(2000, 'x') + std::string(1, '\0'), std::string(2088, 'y') + "\x1c" "1\x1c\x03"},
         UAL_PE_REPLYFS},
        {"reply of 4096 bytes", {"\x02\x1c" + std::string(4000, 'x'), std::string(92, 'y') + "\x1c\x03"}, UAL_PE_REPLYSIZE},
        {"no ETX in 4095 bytes", {"\x02\x1c" + std::string(3000, 'x'), std::string(1093, 'y')}, UAL_PE_REPLYSIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        Peer peer([&](Conn& conn) {
            conn.handshake(4104);
            conn.recvMessage();
            for (const auto& m : c.messages) conn.sendMessage(m);
            // asked becomes true only if the client sent something instead of closing.
            asked = !conn.closed();
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
        EXPECT_EQ(-1, ual_recvreply(&st, reply));
        expectClosedByProtocolError(c.code);
        peer.join();
        EXPECT_FALSE(asked) << "no further-reply request went out";
        // The next command fails at once, without reading anything old.
        EXPECT_EQ(-1, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
        EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    }
}

// The peer answers command 100 with a reply whose field 11 is the server text the scrambling key
// is made from, then answers a logon (102) and a password change (104), recording the fields of
// each.
TEST_F(Session, LogonPasswordIsScrambledOnTheWireOnly)
{
    std::vector<std::string> logon;
    std::vector<std::string> change;
    Peer peer([&](Conn& c) {
        c.handshake();
        c.recvMessage();
        c.sendMessage(fakepeer::reply({"100", "77", "0", "0", "0", "0", "0", "0", "0", "0", "0", "wkA1B2"}));
        logon = fakepeer::fieldsOf(c.recvMessage());
        c.sendMessage(fakepeer::reply({"102", "77", "0", "0", "0"}));
        change = fakepeer::fieldsOf(c.recvMessage());
        c.sendMessage(fakepeer::reply({"104", "77", "0", "0", "0"}));
        c.closed();
    });
    ASSERT_EQ(0, connect());
    ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 100}}).c_str()));
    ASSERT_EQ(0, ual_recvreply(&st, reply));
    // The key made from the server text is eight uppercase letters, and each keyValues entry is
    // its letter's place in the alphabet: 'A' is 1 and 'Z' is 26.
    EXPECT_EQ(8u, std::strlen(gDataBlock.scramblingKey));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(gDataBlock.scramblingKey[i] >= 'A' && gDataBlock.scramblingKey[i] <= 'Z');
        EXPECT_EQ(gDataBlock.scramblingKey[i] - 'A' + 1, gDataBlock.keyValues[i]);
    }

    // The password is thirteen characters with two trailing blanks; only its first eight are
    // scrambled, as the expected value computed from "secret12" below shows.
    const std::string cmd = command({{0 | UAL_INT, 102}, {1 | UAL_INT, 77}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 1ul},
                                     {4 | UAL_TEXT, "DEMO/ORG"}, {5 | UAL_TEXT, "secret12345  "}, {6 | UAL_INT, -1}});
    ASSERT_EQ(0, ual_sendcommand(&st, cmd.c_str()));
    EXPECT_NE(std::string::npos, cmd.find("secret12345")) << "the caller's text is unchanged";
    ASSERT_EQ(0, ual_recvreply(&st, reply));
    // In command 104, fields 4 and 5 are password fields and field 6 is not, which the checks on
    // change below tell apart.
    ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 104}, {3 | UAL_INT, 1}, {4 | UAL_TEXT, "old "},
                                               {5 | UAL_TEXT, ""}, {6 | UAL_TEXT, "x"}}).c_str()));
    // After a command holding a password is sent the message buffer must be all zero.
    for (char c : std::string(gDataBlock.messageBuffer, sizeof gDataBlock.messageBuffer))
        if (c != '\0') {
            ADD_FAILURE() << "the message buffer still holds bytes of a command with a password";
            break;
        }
    ASSERT_EQ(0, ual_recvreply(&st, reply));
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();

    ASSERT_EQ(7u, logon.size());
    EXPECT_EQ("102", logon[0]);
    EXPECT_EQ("DEMO/ORG", logon[4]);
    EXPECT_EQ("-1", logon[6]);
    // Eight characters kept, two lowercase hex digits each.
    EXPECT_EQ(16u, logon[5].size());
    EXPECT_EQ(std::string::npos, logon[5].find_first_not_of("0123456789abcdef"));
    char expected[17];
    // The expected scrambled text comes from the same alcrypt call with the key the session built
    // from the server text.
    alcrypt(&s, "secret12", expected, &gDataBlock);
    EXPECT_EQ(expected, logon[5]);

    ASSERT_EQ(7u, change.size());
    alcrypt(&s, "old", expected, &gDataBlock);
    // "old " loses its blank, so three characters give six hex digits.
    EXPECT_EQ(expected, change[4]) << "trailing blanks dropped";
    EXPECT_EQ(6u, change[4].size());
    EXPECT_EQ("", change[5]) << "an empty password stays empty";
    EXPECT_EQ("x", change[6]) << "fields the table does not name are sent as they are";
}

TEST(Scrambling, KeyDependsOnTheServerText)
{
    // Two blocks keyed from server texts that differ only in their last character must give
    // different keys and different scrambled passwords.
    DataBlock a{}, b{};
    UalStatus st{};
    almakekey(&st, "wk0001", &a);
    almakekey(&st, "wk0002", &b);
    EXPECT_NE(std::string(a.scramblingKey), std::string(b.scramblingKey));
    char x[17], y[17];
    alcrypt(&st, "password", x, &a);
    alcrypt(&st, "password", y, &b);
    EXPECT_NE(std::string(x), std::string(y));
    // Empty and all-blank passwords both scramble to empty text, matching the blank trimming the
    // session applies.
    alcrypt(&st, "", x, &a);
    EXPECT_STREQ("", x);
    alcrypt(&st, "    ", x, &a);
    EXPECT_STREQ("", x);
    // A null status makes alcrypt return -2, as the ual_ entry points do.
    EXPECT_EQ(-2, alcrypt(nullptr, "a", x, &a));
}

TEST_F(Session, StepModeReturnsAfterEveryStepAndGuardsAgainstInterleaving)
{
    std::string received;
    Peer peer([&](Conn& c) {
        c.handshake(256);
        received = c.recvMessage();
        c.sendMessage(fakepeer::reply({"110", "1", "0", "0", "0"}));
        c.recvMessage();
        c.sendMessage(fakepeer::reply({"110", "1", "0", "0", "0"}));
        c.closed();
    });
    ASSERT_EQ(0, connect());
    // Mode "2" is step mode: each call does one step and returns a positive state until the
    // operation completes with 0.
    ASSERT_EQ(0, ual_setenv(&st, UAL_ENV_MODE | UAL_TEXT, "2", -1));
    // A 600-byte field at block size 256 makes three blocks, so the send needs several steps.
    const std::string cmd = command({{0 | UAL_INT, 110}, {3 | UAL_TEXT, std::string(600, 'z').c_str()}});
    int steps = 0;
    int r;
    while ((r = ual_sendcommand(&st, cmd.c_str())) > 0) {
        // Between steps the session records which operation is half done and its state, which
        // equals the value just returned.
        EXPECT_EQ(UAL_OP_SENDCOMMAND, gDataBlock.currentOperation);
        EXPECT_EQ(r, gDataBlock.operationState);
        ++steps;
    }
    ASSERT_EQ(0, r);
    EXPECT_GT(steps, 3) << "a three-block command takes several steps";
    while ((r = ual_recvreply(&st, reply)) > 0) {
    }
    ASSERT_EQ(0, r);
    EXPECT_EQ(fakepeer::reply({"110", "1", "0", "0", "0"}), std::string(reply));

    // A different operation while one is half done abandons both.
    ASSERT_GT(ual_sendcommand(&st, cmd.c_str()), 0);
    EXPECT_EQ(-1, ual_recvreply(&st, reply));
    EXPECT_EQ(UAL_PE_BUSY, st.code);
    EXPECT_EQ(UAL_OP_NONE, gDataBlock.currentOperation);
    EXPECT_EQ(0, gDataBlock.operationState);

    char mode[32];
    // The mode setting reads back as the text it was set from.
    ASSERT_EQ(0, ual_getenv(&st, UAL_ENV_MODE | UAL_TEXT, mode, -1));
    EXPECT_STREQ("2", mode);
    // Returning to mode "1" before disconnecting keeps the disconnect from running in step mode.
    ASSERT_EQ(0, ual_setenv(&st, UAL_ENV_MODE | UAL_TEXT, "1", -1));
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    EXPECT_EQ(cmd, received);
}

TEST_F(Session, SettingsAreKeptAndReadBack)
{
    // Arguments come in pairs of setting id with type and value, ended by -1; UAL_ENV_MODE without
    // UAL_TEXT is passed with no value, and an unknown id 99 does not make the call fail.
    ASSERT_EQ(0, ual_setenv(&st, UAL_ENV_SHORT1 | UAL_TEXT, "-7", UAL_ENV_LONG2 | UAL_TEXT, "1234567890123",
                            UAL_ENV_TEXT1 | UAL_TEXT, std::string(50, 't').c_str(), UAL_ENV_MODE /* no value */,
                            UAL_ENV_TEXT2 | UAL_TEXT, "two", 99 | UAL_TEXT, "ignored", -1));
    char a[32], b[32], c[32], d[32], e[32];
    ASSERT_EQ(0, ual_getenv(&st, UAL_ENV_SHORT1 | UAL_TEXT, a, UAL_ENV_LONG2 | UAL_TEXT, b, UAL_ENV_TEXT1 | UAL_TEXT, c,
                            UAL_ENV_TEXT2 | UAL_TEXT, d, UAL_ENV_BLOCKSIZE | UAL_TEXT, e, -1));
    EXPECT_STREQ("-7", a);
    EXPECT_STREQ("1234567890123", b);
    // TEXT1 was set to 50 characters and reads back as 31.
    EXPECT_EQ(std::string(31, 't'), c);
    EXPECT_STREQ("two", d);
    // The block size not set here reads back as its default, 1024.
    EXPECT_STREQ("1024", e);
    // A null status returns -2 even with an empty list.
    EXPECT_EQ(-2, ual_setenv(nullptr, -1));
    EXPECT_EQ(-2, ual_getenv(nullptr, -1));
}

TEST_F(Session, EveryOperationWithoutStatusDoesNothing)
{
    char buf[UAL_MSGSIZE];
    EXPECT_EQ(-2, ual_initialise(nullptr));
    EXPECT_EQ(-2, ual_init(nullptr));
    EXPECT_EQ(-2, ual_terminate(nullptr));
    EXPECT_EQ(-2, ual_connect(nullptr, 7, "127.0.0.1"));
    EXPECT_EQ(-2, ual_disconnect(nullptr));
    EXPECT_EQ(-2, ual_sendcommand(nullptr, "\x02\x1c\x1c\x03"));
    EXPECT_EQ(-2, ual_recvreply(nullptr, buf));
    EXPECT_EQ(-2, ual_sendfile(nullptr, "/dev/null", "x", 0));
    EXPECT_EQ(-2, ual_recvfile(nullptr, "/dev/null", "x", 0));
    // With a real status, terminate succeeds on a session that was never connected.
    EXPECT_EQ(0, ual_terminate(&st));
}

// A socket layer whose first read after arming is interrupted, then moves at
// most gCap bytes, then is told to try again; later reads are plain.
int gCap = 0;
int gReadsAfterArming = 0;
// Counts every call after gReadsAfterArming is reset: call 0 fails with EINTR, call 1 reads at
// most gCap bytes, call 2 fails with EAGAIN, and every later call and every call while gCap is 0
// is a plain recv, so the library must retry both errors and carry on from a partial read.
ssize_t cappedRecv(int s, void* b, size_t n, int f)
{
    const int call = gReadsAfterArming++;
    if (gCap > 0 && call == 0) {
        errno = EINTR;
        return -1;
    }
    if (gCap > 0 && call == 1) return ::recv(s, b, n < static_cast<size_t>(gCap) ? n : static_cast<size_t>(gCap), f);
    if (gCap > 0 && call == 2) {
        errno = EAGAIN;
        return -1;
    }
    return ::recv(s, b, n, f);
}
// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would end the test process.
ssize_t plainSend(int s, const void* b, size_t n, int f) { return ::send(s, b, n, f | MSG_NOSIGNAL); }

// Wraps data in one block whose header gives the block's full length, data plus the 8-byte header:
// 10 bytes of data make an 18-byte block.
std::string block(const std::string& data)
{
    return fakepeer::header(static_cast<unsigned>(data.size() + 8), static_cast<unsigned>(data.size()), 0, 0) + data;
}

TEST_F(Session, ReplySplitAtEveryByteOfItsHeaderIsReadWhole)
{
    // Two blocks at the block size 256: the first one's header says how
    // much is left, so a header taken before all 8 bytes are in goes wrong.
    const std::string line =
        fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "1", "0", std::string(380, 'l')});
    const std::string firstData = line.substr(0, 248);
    const std::string rest = line.substr(248);
    // The first block is exactly 256 bytes, an 8-byte header and 248 of data, and its header
    // carries the length of the whole reply and of the rest still to come.
    const std::string first = fakepeer::header(256, static_cast<unsigned>(line.size()),
                                               static_cast<unsigned>(rest.size()), 0) + firstData;
    const UalSocketCalls capped{cappedRecv, plainSend};
    for (int mode : {UAL_MODE_RUN, UAL_MODE_STEP}) {
        // Caps from 1 to 8 split the first read at every position inside the 8-byte header, in run
        // and in step mode.
        for (int cap = 1; cap <= 8; ++cap) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", first read of " << cap << " bytes");
            std::atomic<bool> sent{false};
            std::string ack;
            Peer peer([&](Conn& c) {
                c.handshake(256);
                c.recvMessage();
                // The whole first block is in the socket before the client reads.
                sent = c.sendRaw(first);
                // Between the blocks the client must acknowledge the first one with a bare 8-byte
                // header, checked after the join.
                ack = c.recvExact(8);
                c.sendRaw(block(rest));
                c.closed();
            });
            ASSERT_EQ(0, connect());
            ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
            while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Arming happens only after the command is sent and the first block is in the socket,
            // so the capped reads fall on the reply alone.
            gCap = cap;
            gReadsAfterArming = 0;
            ual_raw_setcalls(&capped);
            // The mode is set directly in the settings for this loop and put back at once, so the
            // disconnect and the next case run in run mode.
            gDataBlock.settings.mode = static_cast<int16_t>(mode);
            int r, steps = 0;
            while ((r = ual_recvreply(&st, reply)) > 0) ++steps;
            gDataBlock.settings.mode = UAL_MODE_RUN;
            ual_raw_setcalls(nullptr);
            ASSERT_EQ(0, r) << st.errclass << " " << st.code;
            EXPECT_EQ(line, std::string(reply));
            // Five reads: the interrupted one, the capped one, the EAGAIN, the rest of the first
            // block, and the second block.
            EXPECT_EQ(5, gReadsAfterArming) << "interrupted, the first bytes, try again, the rest, the second block";
            EXPECT_EQ(0, gDataBlock.bufferLength);
            EXPECT_EQ(0, gDataBlock.replyExpected);
            if (mode == UAL_MODE_STEP) {
                EXPECT_GT(steps, 5) << "a step per read";
            }
            UalStatus s{};
            ual_disconnect(&s);
            peer.join();
            EXPECT_EQ(fakepeer::header(8, 0, 0, 1), ack);
        }
    }
    gCap = 0;
}

// A peer never sends a block before the previous one was acknowledged or
// answered, so a read that brings more than the block is out of step: the
// connection is closed rather than the extra bytes kept for, or lost to, a
// later reply or transfer.
TEST_F(Session, BytesAfterTheReplyInTheSameReadCloseTheConnection)
{
    const std::string first = fakepeer::reply({"131", "1", "0", "1", "0", "0", "0", "0", "0", "a"});
    // A six-byte framed message followed by six bytes that include NULs, so the string is built
    // with explicit lengths.
    const std::string transferAnswer = std::string("\x02\x1c" "51\x1c\x03", 6) + std::string("\0\x05\0\0\0\0", 6);
    const struct {
        const char* name;
        std::string after;
    } cases[] = {
        {"a second reply", block(fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "0", "0", "b"}))},
        {"a transfer message", block(transferAnswer)},
        {"a stray byte", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> sent{false};
        bool asked = false;
        Peer peer([&](Conn& conn) {
            conn.handshake();
            conn.recvMessage();
            // The reply, which announces another, and the extra bytes go out in one send so the
            // client's first read can take both.
            sent = conn.sendRaw(block(first) + c.after);
            asked = !conn.closed();
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
        while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(-1, ual_recvreply(&st, reply));
        // The refused read fails with UAL_PE_REPLYSIZE in every case, even when the extra bytes
        // are a well-formed reply.
        expectClosedByProtocolError(UAL_PE_REPLYSIZE);
        // Nothing of the refused read is met by the next command.
        EXPECT_EQ(-1, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
        EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
        peer.join();
        EXPECT_FALSE(asked) << "no further-reply request went out";
    }
}

// Bytes that follow a reply in the same logical message. They are kept for
// the next read only when they hold a whole reply: the server sends a further
// reply when asked for it, so a piece of one after a reply that announces
// another would have the next read wait for bytes that never come, and a "52"
// would have the asked-for reply read behind the piece. Such a piece is
// refused and the connection closed; the reply before it stays in the
// caller's buffer.
TEST_F(Session, BytesAfterAReplyInItsMessageAreAWholeReplyOrRefused)
{
    auto line = [](const char* more, const char* text) {
        return fakepeer::reply({"131", "1", "0", more, "0", "0", "0", "0", "0", text});
    };
    // The first six bytes of a reply, cut off after its first field, with no ETX.
    const std::string piece("\x02\x1c" "131\x1c", 6);
    const std::string asked = line("0", "z");
    const std::string next = fakepeer::reply({"110", "1", "0", "0", "0", "0", "0", "0", "0", "n"});
    const struct {
        const char* name;
        const char* firstMore;  // flags of the first reply
        std::string after;      // sent with it in one logical message
        std::string taken;      // field 9 of every reply returned
        int requests;           // "52" requests the server gets
        int code;               // 0: no refusal; else the protocol code of the refused read
        std::string held;       // reply left in the caller's buffer by the refused read
    } cases[] = {
        {"start of a reply", "1", piece, "", 0, UAL_PE_REPLYSIZE, line("1", "a")},
        {"STX alone", "1", "\x02", "", 0, UAL_PE_REPLYSIZE, line("1", "a")},
        {"noise, then the start of a reply", "1", "\n\x02\x1c" "13", "", 0, UAL_PE_REPLYSIZE, line("1", "a")},
        {"a whole reply announcing another, then the start of one", "1", line("1", "b") + piece, "a", 0,
         UAL_PE_REPLYSIZE, line("1", "b")},
        {"a piece with an ETX but no FS before it", "1", "\x02\x1c" "x\x03", "a", 0, UAL_PE_REPLYFS, ""},
        {"noise without STX", "1", "\n\n", "az", 1, 0, ""},
        {"a whole last reply", "1", line("0", "b"), "ab", 0, 0, ""},
        {"a whole reply announcing another", "1", line("1", "b"), "abz", 1, 0, ""},
        {"start of a reply after a last reply", "0", piece, "a", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int requests = 0;
        std::vector<std::string> commands;
        Peer peer([&](Conn& conn) {
            conn.handshake();
            conn.recvMessage();
            // The first reply and what follows go out as one logical message.
            conn.sendMessage(line(c.firstMore, "a") + c.after);
            for (;;) {
                const std::string m = conn.recvMessage();
                if (m.empty()) break;
                // The peer answers a further-reply request with the last reply "z" and any other
                // message with the reply "n", recording the command number it carried.
                if (m == "\x02\x1c" "52\x1c\x03") {
                    ++requests;
                    conn.sendMessage(asked);
                } else {
                    commands.push_back(fakepeer::fieldsOf(m).at(0));
                    conn.sendMessage(next);
                }
            }
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
        std::string taken;
        int r = 0;
        // At most five reads: stop on the first failure or once no further reply is announced.
        for (int i = 0; i < 5; ++i) {
            r = ual_recvreply(&st, reply);
            if (r != 0) break;
            char* f[UAL_MAXFIELDS];
            ASSERT_EQ(0, ual_unpackreply(&st, reply, f, UAL_MAXFIELDS));
            taken += f[9];
            if (!gDataBlock.replyExpected) break;
        }
        EXPECT_EQ(c.taken, taken);
        if (c.code != 0) {
            EXPECT_EQ(-1, r);
            expectClosedByProtocolError(c.code);
            if (!c.held.empty()) {
                EXPECT_EQ(c.held, std::string(reply));
            }
            // The next command fails at once: nothing waits, nothing old is read.
            EXPECT_EQ(-1, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
            EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
        } else {
            EXPECT_EQ(0, r) << st.errclass << " " << st.code;
            EXPECT_EQ(0, gDataBlock.replyExpected);
            // The next command's reply is read whole, with nothing kept glued to it.
            ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
            ASSERT_EQ(0, ual_recvreply(&st, reply)) << st.errclass << " " << st.code;
            EXPECT_EQ(next, std::string(reply));
            // Nothing from the earlier message is left in the buffer after the next reply.
            EXPECT_EQ(0, gDataBlock.bufferLength);
        }
        UalStatus s{};
        ual_disconnect(&s);
        peer.join();
        EXPECT_EQ(c.requests, requests);
        // A refused read closes the connection, so the command 110 never reaches the peer;
        // otherwise it is the only command after the first.
        EXPECT_EQ(c.code != 0 ? std::vector<std::string>{} : std::vector<std::string>{"110"}, commands);
    }
}

// A socket layer that counts the bytes it brings in and notes when the client
// has had every byte the server sent and waits in recv for more.
std::atomic<size_t> gBytesIn{0};
std::atomic<size_t> gBytesSent{0};
std::atomic<bool> gWaitingForMore{false};
ssize_t watchingRecv(int s, void* b, size_t n, int f)
{
    pollfd p{s, POLLIN, 0};
    if (gBytesIn >= gBytesSent && ::poll(&p, 1, 0) == 0) gWaitingForMore = true;
    const ssize_t r = ::recv(s, b, n, f);
    if (r > 0) gBytesIn += static_cast<size_t>(r);
    return r;
}

// A server that stops in the middle of a reply leaves the client waiting in
// recv (these calls bring no poll, so no limit of inactivity applies), and
// the end of the connection ends the wait, as a receive failure.
TEST_F(Session, ServerStoppingInTheMiddleOfAReplyIsWaitedForUntilTheConnectionEnds)
{
    const std::string last = fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "0", "0", "a"});
    const std::string more = fakepeer::reply({"131", "1", "0", "1", "0", "0", "0", "0", "0", "a"});
    const std::string line =
        fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "1", "0", std::string(1400, 'l')});
    const struct {
        const char* name;
        std::string sent;  // all the server sends after the command
        int taken;         // replies returned before the wait
    } cases[] = {
        {"part of a block header", block(last).substr(0, 5), 0},
        {"a header and part of its data", block(last).substr(0, 12), 0},
        {"the first of two blocks", fakepeer::header(1024, static_cast<unsigned>(line.size()),
                                                     static_cast<unsigned>(line.size() - 1016), 0) + line.substr(0, 1016), 0},
        {"a message without ETX", block("\x02\x1c" "131\x1c"), 0},
        {"a reply announcing another, the asked-for one never sent", block(more), 1},
    };
    const UalSocketCalls watching{watchingRecv, plainSend};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string requests;
        gBytesIn = 0;
        gBytesSent = SIZE_MAX;  // until the server has sent
        gWaitingForMore = false;
        Peer peer([&](Conn& conn) {
            conn.handshake();
            conn.recvMessage();
            // gBytesSent is set before the bytes go out so the client cannot take the sent bytes
            // as all there is while it still reads SIZE_MAX.
            gBytesSent = c.sent.size();
            conn.sendRaw(c.sent);
            while (!gWaitingForMore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Whatever the client sent meanwhile (acknowledgements, requests).
            pollfd p{conn.fd, POLLIN, 0};
            // Reads the client's bytes one at a time while any are ready and collects them, so
            // requests holds everything sent while the client waited.
            while (::poll(&p, 1, 0) > 0) {
                const std::string b = conn.recvExact(1);
                if (b.empty()) break;
                requests += b;
            }
            ::shutdown(conn.fd, SHUT_WR);
            conn.closed();
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
        // The watching layer goes in only after the command is sent, so it counts just the bytes
        // of the reply.
        ual_raw_setcalls(&watching);
        for (int i = 0; i < c.taken; ++i) ASSERT_EQ(0, ual_recvreply(&st, reply));
        EXPECT_EQ(-1, ual_recvreply(&st, reply));
        ual_raw_setcalls(nullptr);
        EXPECT_TRUE(gWaitingForMore);
        // The client took every byte the server sent before it failed.
        EXPECT_EQ(c.sent.size(), gBytesIn.load());
        EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
        EXPECT_EQ(ECONNRESET, st.code);
        EXPECT_EQ(UAL_STEP_RECEIVE, st.detail);
        UalStatus s{};
        ual_disconnect(&s);
        peer.join();
        if (c.taken > 0) {
            // The request is one block: an 8-byte header giving 14 bytes in all, then the 6-byte
            // request.
            EXPECT_EQ(fakepeer::header(14, 6, 0, 0) + "\x02\x1c" "52\x1c\x03", requests) << "the client asked";
        }
    }
}

// An empty handler lets SIGUSR1 interrupt a blocking call instead of ending the process, which is
// what that signal does by default.
void noteSignal(int) {}

TEST_F(Session, SignalInterruptingABlockedReceiveDoesNotBreakTheExchange)
{
    struct sigaction sa{};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the blocked recv returns EINTR
    struct sigaction old{};
    ASSERT_EQ(0, sigaction(SIGUSR1, &sa, &old));

    // The lambdas below capture nothing, so the counter is static for them to reach it; it is
    // reset each run.
    static std::atomic<int> interrupted{0};
    interrupted = 0;
    // Counts recv calls that fail with EINTR, showing a signal did land during a blocked receive.
    const UalSocketCalls counting{[](int s, void* b, size_t n, int f) -> ssize_t {
                                      const ssize_t r = ::recv(s, b, n, f);
                                      if (r < 0 && errno == EINTR) ++interrupted;
                                      return r;
                                  },
                                  [](int s, const void* b, size_t n, int f) -> ssize_t {
                                      return ::send(s, b, n, f | MSG_NOSIGNAL);
                                  }};
    // The signal is aimed at this thread, the one that blocks in recv.
    const pthread_t client = pthread_self();
    std::atomic<bool> go{false};
    Peer peer([&](Conn& c) {
        c.handshake();
        c.recvMessage();
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Let the client block in recv, then interrupt it before replying.
        for (int i = 0; i < 1000 && interrupted == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(client, SIGUSR1);
        }
        c.sendMessage(fakepeer::reply({"110", "1", "0", "0", "0", "0", "0", "0", "3"}));
        c.closed();
    });
    ASSERT_EQ(0, connect());
    ual_raw_setcalls(&counting);
    ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
    go = true;
    // The receive retries after the interruption and still returns the whole reply.
    ASSERT_EQ(0, ual_recvreply(&st, reply));
    EXPECT_EQ(fakepeer::reply({"110", "1", "0", "0", "0", "0", "0", "0", "3"}), std::string(reply));
    EXPECT_GT(interrupted.load(), 0);
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    // Restores the earlier SIGUSR1 action so the handler does not stay installed for later tests.
    sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
