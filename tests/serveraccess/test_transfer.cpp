// Whole-file transfer against a scripted peer: the transfer messages byte
// for byte, the dialogue in both directions, and local and remote failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exuak.h"
#include "fakepeer.h"

namespace {

using fakepeer::Conn;
using fakepeer::Peer;

// Two-byte big-endian value. For example, 4086 becomes 0x0F 0xF6.
std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
unsigned at16(const std::string& s, size_t i)
{
    // Each byte is widened as unsigned char, so bytes of 0x80 or more do not sign-extend into the
    // result.
    return static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
}
// The explicit length of 6 keeps the bytes exact. After these six bytes, offset 6 holds the
// message type and offset 8 the first word of the body.
const std::string kMarker("\x02\x1c" "51\x1c\x03", 6);

// The types built below are 5 for an answer (status, detail), 4 for an end (code, detail), 3 for
// data (count, bytes), and 0 or 2 for a request.
std::string message(unsigned type, const std::string& rest) { return kMarker + be16(type) + rest; }
std::string answer(unsigned status, unsigned detail = 0) { return message(5, be16(status) + be16(detail)); }
std::string endMessage(unsigned code, unsigned detail = 0) { return message(4, be16(code) + be16(detail)); }
std::string data(const std::string& bytes) { return message(3, be16(static_cast<unsigned>(bytes.size())) + bytes); }
std::string request(unsigned type, const std::string& name, unsigned flags)
{
    // The host name is padded with NULs to 128 bytes, followed by the flags. Only a type-0 request
    // carries four more bytes after them.
    std::string r = message(type, name + std::string(128 - name.size(), '\0') + be16(flags));
    if (type == 0) r += std::string("\0\0\x01\0", 4);
    return r;
}

std::string content(size_t n)
{
    std::string s(n, '\0');
    // The i / 4086 term shifts the pattern in each 4086-byte block, so a block sent twice or out
    // of order changes the bytes.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4086) & 0xFF);
    return s;
}

// Each test starts from the library's default global state, marked as initialised, and gets its
// own temporary directory. TearDown disconnects and removes the directory.
struct Transfer : testing::Test {
    UalStatus st{};
    std::string dir;

    void SetUp() override
    {
        ual_setdefaults(&gDataBlock);
        initialisedData = 1;
        char tmpl[] = "/tmp/amlxferXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override
    {
        UalStatus s{};
        ual_disconnect(&s);
        std::system(("rm -rf " + dir).c_str());
    }
    void connect()
    {
        // ASSERT in a void helper only returns from the helper. A failure here is recorded, but
        // the calling test goes on.
        ASSERT_EQ(0, ual_initialise(&st));
        ASSERT_EQ(0, ual_connect(&st, 7, "127.0.0.1"));
    }
    std::string path(const char* name) { return dir + "/" + name; }
    void write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// The server side of an upload: answers every message with the status the
// script gives for it, records what came.
struct UploadScript {
    // Every message the client sent, in order, including the request and the end.
    std::vector<std::string> received;
    // Called with each received message and its index. By default it accepts everything with
    // status 0.
    std::function<std::string(const std::string&, size_t)> answerFor = [](const std::string&, size_t) {
        return answer(0);
    };
    bool stopAfterRefusal = true;

    // Runs on the peer's thread. It stops when the client closes (empty message), after answering
    // the client's end message (type 4), or, when stopAfterRefusal is set, after sending a
    // non-zero status (offset 8 of the answer).
    void operator()(Conn& c)
    {
        c.handshake(4104);
        for (size_t i = 0;; ++i) {
            const std::string m = c.recvMessage();
            if (m.empty()) return;
            received.push_back(m);
            const std::string a = answerFor(m, i);
            c.sendMessage(a);
            if (at16(m, 6) == 4) return;
            if (stopAfterRefusal && at16(a, 8) != 0) return;
        }
    }
};

// Data goes in pieces of at most 4086 bytes, so 10000 bytes go as 4086 + 4086 + 1828 and an empty
// file goes as none. Each data message is 10 bytes of framing plus its piece. The server receives
// the put request, the pieces and an end with code 30.
TEST_F(Transfer, UploadSendsDataInMessagesOfAtMost4086Bytes)
{
    const struct {
        size_t size;
        std::vector<size_t> pieces;
    } cases[] = {{0, {}}, {1, {1}}, {4086, {4086}}, {8172, {4086, 4086}}, {10000, {4086, 4086, 1828}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = content(c.size);
        write(path("up"), bytes);
        UploadScript script;
        // std::ref makes the peer run this very object, so received can be read here after the
        // join.
        Peer peer(std::ref(script));
        connect();
        ASSERT_EQ(0, ual_sendfile(&st, path("up").c_str(), "wk0001", 4)) << st.errclass << "/" << st.code;
        // Joining first ensures the peer thread has finished writing received.
        peer.join();
        ASSERT_EQ(c.pieces.size() + 2, script.received.size());
        EXPECT_EQ(request(0, "wk0001", 4), script.received.front());
        std::string sent;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string& m = script.received[i + 1];
            ASSERT_EQ(1u, at16(m, 6));
            EXPECT_EQ(c.pieces[i], at16(m, 8));
            EXPECT_EQ(c.pieces[i] + 10, m.size());
            sent += m.substr(10);
        }
        EXPECT_EQ(bytes, sent);
        EXPECT_EQ(endMessage(30), script.received.back());
        EXPECT_EQ(nullptr, gDataBlock.transferFile);
        EXPECT_EQ(0, gDataBlock.replyExpected);
        // Disconnecting closes the connection, so the next row connects afresh.
        UalStatus s{};
        ual_disconnect(&s);
    }
}

TEST_F(Transfer, UploadAnswersDecideTheOutcome)
{
    // 5000 bytes go as two data messages. The answer at index 0 is for the put request, index 1
    // for the first data message, and index 3 for the end.
    write(path("up"), content(5000));
    const struct {
        const char* name;
        int flags;
        std::function<std::string(const std::string&, size_t)> answers;
        int result, errclass, code, detail;
        size_t messages;  // messages the server received
    } cases[] = {
        {"put refused", 4, [](const std::string&, size_t) { return answer(4, 9); }, -1, UAL_CLASS_TRANSFER, 4, 9, 1},
        {"data refused", 4, [](const std::string&, size_t i) { return answer(i == 1 ? 7 : 0); }, -1, UAL_CLASS_TRANSFER, 7, 0, 2},
        {"final status 6 is success", 4, [](const std::string&, size_t i) { return answer(i == 3 ? 6 : 0); }, 0, 0, 0, 0, 4},
        {"final status 3 fails", 4, [](const std::string&, size_t i) { return answer(i == 3 ? 3 : 0, 2); }, -1, UAL_CLASS_TRANSFER, 3, 2, 4},
        {"wrong message type", 4, [](const std::string&, size_t) { return endMessage(0); }, -1, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, 0, 1},
        {"cancelled upload ended normally", 4 | UAL_XFLAG_CANCEL, [](const std::string&, size_t) { return answer(0); }, -1, UAL_CLASS_PROTOCOL, UAL_PE_CANCELLED, 0, 2},
        {"cancelled upload, any final status", 4 | UAL_XFLAG_CANCEL, [](const std::string&, size_t i) { return answer(i == 1 ? 9 : 0); }, 0, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UploadScript script;
        script.answerFor = c.answers;
        // The script keeps answering after a refusal only when the row expects success.
        script.stopAfterRefusal = c.result != 0;
        Peer peer(std::ref(script));
        connect();
        EXPECT_EQ(c.result, ual_sendfile(&st, path("up").c_str(), "wk", c.flags));
        EXPECT_EQ(c.errclass, st.errclass);
        EXPECT_EQ(c.code, st.code);
        EXPECT_EQ(c.detail, st.detail);
        // On every outcome the local file is closed and no operation remains current.
        EXPECT_EQ(nullptr, gDataBlock.transferFile) << "the local file is closed";
        EXPECT_EQ(UAL_OP_NONE, gDataBlock.currentOperation);
        UalStatus s{};
        // Disconnecting before the join lets the peer's loop see the closed connection and return.
        ual_disconnect(&s);
        peer.join();
        EXPECT_EQ(c.messages, script.received.size());
        if (c.flags & UAL_XFLAG_CANCEL) {
            EXPECT_EQ(endMessage(31), script.received.back());
        }
    }
}

TEST_F(Transfer, UploadReadErrorCancelsAndFails)
{
    // Reading a directory fails after it has been opened.
    UploadScript script;
    Peer peer(std::ref(script));
    connect();
    EXPECT_EQ(-1, ual_sendfile(&st, dir.c_str(), "wk", 4));
    EXPECT_EQ(UAL_CLASS_FILE, st.errclass);
    EXPECT_EQ(EISDIR, st.code);
    peer.join();
    ASSERT_EQ(2u, script.received.size());
    EXPECT_EQ(endMessage(31), script.received.back()) << "the server learns that the item is incomplete";
}

TEST_F(Transfer, UploadOfAMissingFileSendsNothing)
{
    UploadScript script;
    Peer peer(std::ref(script));
    connect();
    // A file that cannot be opened fails with ENOENT before any message goes out.
    EXPECT_EQ(-1, ual_sendfile(&st, path("missing").c_str(), "wk", 4));
    EXPECT_EQ(UAL_CLASS_FILE, st.errclass);
    EXPECT_EQ(ENOENT, st.code);
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    EXPECT_TRUE(script.received.empty());
}

// A name of 128 characters is refused with ENAMETOOLONG in both directions without sending
// anything. A name of 127 fits the 128-byte field with at least one NUL after it.
TEST_F(Transfer, HostFileNamesUpTo127Characters)
{
    write(path("up"), "x");
    const std::string longest(127, 'n');
    UploadScript script;
    Peer peer(std::ref(script));
    connect();
    EXPECT_EQ(-1, ual_sendfile(&st, path("up").c_str(), (longest + "n").c_str(), 4));
    EXPECT_EQ(ENAMETOOLONG, st.code);
    EXPECT_EQ(-1, ual_recvfile(&st, path("down").c_str(), (longest + "n").c_str(), 4));
    EXPECT_EQ(ENAMETOOLONG, st.code);
    ASSERT_EQ(0, ual_sendfile(&st, path("up").c_str(), longest.c_str(), 4));
    peer.join();
    ASSERT_FALSE(script.received.empty());
    EXPECT_EQ(request(0, longest, 4), script.received.front());
}

// The server side of a download.
struct DownloadScript {
    // Messages sent after the second get request. Only after a data message (type 3) does the
    // script wait for the client's answer.
    std::vector<std::string> toSend;  // after the second get request
    std::vector<std::string> received;
    unsigned transferNumber = 0x01020304;

    void operator()(Conn& c)
    {
        c.handshake(1024);
        received.push_back(c.recvMessage());
        // The status 0 answer to the first get carries four more bytes, which the client keeps as
        // gDataBlock.transferNumber (0x01020304 here).
        c.sendMessage(answer(0) + std::string("\x01\x02\x03\x04", 4));
        received.push_back(c.recvMessage());
        for (const auto& m : toSend) {
            c.sendMessage(m);
            // The first message that is not data ends the script, after which the peer returns.
            if (at16(m, 6) != 3) break;
            received.push_back(c.recvMessage());
        }
    }
};

TEST_F(Transfer, DownloadWritesEveryDataMessageAndAnswersIt)
{
    const std::string a = content(4086), b = content(100);
    DownloadScript script;
    // The empty data message writes nothing but is still answered, so the server receives two gets
    // and three answers.
    script.toSend = {data(a), data(""), data(b), endMessage(0)};
    Peer peer(std::ref(script));
    connect();
    ASSERT_EQ(0, ual_recvfile(&st, path("down").c_str(), "fixture:x", 1)) << st.errclass << "/" << st.code;
    peer.join();
    EXPECT_EQ(a + b, read(path("down")));
    ASSERT_EQ(5u, script.received.size());
    // The first get carries the caller's flags with 8 added; the second carries them unchanged.
    EXPECT_EQ(request(2, "fixture:x", 1 | 8), script.received[0]);
    EXPECT_EQ(request(2, "fixture:x", 1), script.received[1]);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(answer(0), script.received[i]);
    EXPECT_EQ(0x01020304, gDataBlock.transferNumber);
    EXPECT_EQ(nullptr, gDataBlock.transferFile);
}

// End code 6 counts as success and 4 as failure. A data message is rejected when its count differs
// from its byte count in either direction, or exceeds 4086 even when the bytes match. A message
// that does not begin with kMarker, or has a type other than data or end, is rejected. With the
// cancel flag, data is answered with status 31, an end code 0 gives UAL_PE_CANCELLED, and any
// other end code counts as success.
TEST_F(Transfer, DownloadOutcomes)
{
    const struct {
        const char* name;
        std::vector<std::string> toSend;
        int flags;
        int result, errclass, code, detail;
    } cases[] = {
        {"end code 6 is success", {data("ab"), endMessage(6)}, 0, 0, 0, 0, 0},
        {"end code 4 fails", {data("ab"), endMessage(4, 3)}, 0, -1, UAL_CLASS_TRANSFER, 4, 3},
        {"answer where data is expected", {answer(0)}, 0, -1, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, 0},
        {"count above the message", {message(3, be16(10) + "abc")}, 0, -1, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, 0},
        {"count below the message", {message(3, be16(1) + "abc")}, 0, -1, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, 0},
        {"count above 4086", {message(3, be16(4087) + std::string(4087, 'x'))}, 0, -1, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, 0},
        {"not a transfer message", {std::string("\x02\x1c" "50\x1c\x03\0\3", 8)}, 0, -1, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE, 0},
        {"cancelled download ended normally", {data("ab"), endMessage(0)}, UAL_XFLAG_CANCEL, -1, UAL_CLASS_PROTOCOL, UAL_PE_CANCELLED, 0},
        {"cancelled download, any end code", {data("ab"), endMessage(9)}, UAL_XFLAG_CANCEL, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadScript script;
        script.toSend = c.toSend;
        Peer peer(std::ref(script));
        connect();
        EXPECT_EQ(c.result, ual_recvfile(&st, path("down").c_str(), "h", c.flags));
        EXPECT_EQ(c.errclass, st.errclass);
        EXPECT_EQ(c.code, st.code);
        EXPECT_EQ(c.detail, st.detail);
        EXPECT_EQ(nullptr, gDataBlock.transferFile);
        if (c.flags & UAL_XFLAG_CANCEL && script.received.size() > 2) {
            EXPECT_EQ(answer(31), script.received[2]);
        }
        UalStatus s{};
        ual_disconnect(&s);
        peer.join();
    }
}

TEST_F(Transfer, DownloadIntoAFileThatCannotBeCreatedSendsNothing)
{
    DownloadScript script;
    Peer peer(std::ref(script));
    connect();
    // A path whose directory is missing fails with ENOENT before any request goes out.
    EXPECT_EQ(-1, ual_recvfile(&st, path("no/such/dir").c_str(), "h", 0));
    EXPECT_EQ(UAL_CLASS_FILE, st.errclass);
    EXPECT_EQ(ENOENT, st.code);
    // A planted link is not followed.
    ASSERT_EQ(0, symlink(path("target").c_str(), path("link").c_str()));
    // The download refuses to open through a symlink (ELOOP), and the link's target is not
    // created.
    EXPECT_EQ(-1, ual_recvfile(&st, path("link").c_str(), "h", 0));
    EXPECT_EQ(UAL_CLASS_FILE, st.errclass);
    EXPECT_EQ(ELOOP, st.code);
    struct stat sb;
    EXPECT_NE(0, stat(path("target").c_str(), &sb));
    UalStatus s{};
    ual_disconnect(&s);
    peer.join();
    // The script's first receive returned empty because the client closed without sending a
    // request.
    EXPECT_EQ(std::string(), script.received.at(0)) << "no request was sent";
}

TEST_F(Transfer, FullDiskFailsTheDownloadAndKeepsTheConnectionInStep)
{
    std::vector<std::string> afterwards;
    DownloadScript script;
    script.toSend = {data(content(4086)), data(content(10)), endMessage(0)};
    // The peer runs the download script and then serves one ordinary command, to show the
    // connection is still usable.
    Peer peer([&](Conn& c) {
        script(c);
        const std::string cmd = c.recvMessage();
        afterwards.push_back(cmd);
        c.sendMessage(fakepeer::reply({"110", "1", "0", "0", "0"}));
    });
    connect();
    // Writing to /dev/full fails with ENOSPC. The client keeps reading each data message, answers
    // it with 31 and reads the end, so no transfer bytes are left on the connection.
    EXPECT_EQ(-1, ual_recvfile(&st, "/dev/full", "h", 0));
    EXPECT_EQ(UAL_CLASS_FILE, st.errclass);
    EXPECT_EQ(ENOSPC, st.code);
    EXPECT_EQ(nullptr, gDataBlock.transferFile);
    // Every data message was answered with a cancel and the end was read.
    ASSERT_EQ(4u, script.received.size());
    EXPECT_EQ(answer(31), script.received[2]);
    EXPECT_EQ(answer(31), script.received[3]);
    char out[UAL_MSGSIZE], reply[UAL_MSGSIZE];
    ASSERT_EQ(0, ual_packcommand(&st, out, {{0 | UAL_INT, 110}}));
    ASSERT_EQ(0, ual_sendcommand(&st, out));
    ASSERT_EQ(0, ual_recvreply(&st, reply));
    // An exact match proves that no leftover transfer bytes were taken as part of this reply.
    EXPECT_EQ(fakepeer::reply({"110", "1", "0", "0", "0"}), std::string(reply));
    peer.join();
}

// The server sends each message of a download only after the client has
// answered the one before; a read that brings the end with a data message is
// out of step and closes the connection, with nothing written past it.
TEST_F(Transfer, DataAndEndInOneReadCloseTheConnection)
{
    // Wraps one message in a block: an 8-byte header, whose first two values are the block length
    // including the header and the message length, followed by the message.
    auto block = [](const std::string& m) {
        return fakepeer::header(static_cast<unsigned>(m.size() + 8), static_cast<unsigned>(m.size()), 0, 0) + m;
    };
    std::string afterData;
    Peer peer([&](Conn& c) {
        c.handshake(1024);
        c.recvMessage();
        c.sendMessage(answer(0) + std::string("\x01\x02\x03\x04", 4));
        c.recvMessage();
        // Data and end arrive in one write, which the client reports as UAL_PE_REPLYSIZE. It then
        // closes the connection, sends no answer and leaves the file empty, without even "abc".
        c.sendRaw(block(data("abc")) + block(endMessage(0)));
        afterData = c.recvMessage();
    });
    connect();
    EXPECT_EQ(-1, ual_recvfile(&st, path("down").c_str(), "h", 0));
    EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
    EXPECT_EQ(UAL_PE_REPLYSIZE, st.code);
    EXPECT_EQ(1, st.closed);
    EXPECT_EQ(-1, gDataBlock.socket);
    EXPECT_EQ(nullptr, gDataBlock.transferFile);
    EXPECT_EQ(UAL_OP_NONE, gDataBlock.currentOperation);
    peer.join();
    EXPECT_EQ("", afterData) << "no answer went out";
    EXPECT_EQ("", read(path("down")));
}

TEST_F(Transfer, ServerClosingMidTransferIsANetworkFailure)
{
    DownloadScript script;
    // After answering the data message, the script returns and the peer closes, so the client's
    // wait for the next message fails as a network error.
    script.toSend = {data("abc")};
    Peer peer(std::ref(script));
    connect();
    EXPECT_EQ(-1, ual_recvfile(&st, path("down").c_str(), "h", 0));
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(UAL_OP_NONE, gDataBlock.currentOperation);
    EXPECT_EQ(nullptr, gDataBlock.transferFile);
    peer.join();
}

// A transfer costs the system calls of its bytes: every receive and send is
// one call that moves bytes (no wait before it, no call that finds nothing),
// and the check for a connection the server has ended is made once per
// transfer, not per block.
struct CallCount {
    int receives = 0, emptyReceives = 0, sends = 0, emptySends = 0, polls = 0;
};
CallCount gCalls;
// A return of 0 or less (end of stream or error) counts as a receive that moved nothing.
ssize_t countedRecv(int s, void* b, size_t n, int f)
{
    ++gCalls.receives;
    const ssize_t r = ::recv(s, b, n, f);
    if (r <= 0) ++gCalls.emptyReceives;
    return r;
}
ssize_t countedSend(int s, const void* b, size_t n, int f)
{
    ++gCalls.sends;
    // MSG_NOSIGNAL makes a send on a closed connection fail with EPIPE instead of raising SIGPIPE.
    const ssize_t r = ::send(s, b, n, f | MSG_NOSIGNAL);
    if (r <= 0) ++gCalls.emptySends;
    return r;
}
int countedPoll(pollfd* fds, nfds_t n, int timeoutMs)
{
    ++gCalls.polls;
    return ::poll(fds, n, timeoutMs);
}

TEST_F(Transfer, EachReceiveAndSendIsOneCallAndTheEndIsCheckedOncePerTransfer)
{
    const UalSocketCalls counted{countedRecv, countedSend, countedPoll};
    // The hooks stay installed until Restore's destructor resets them, which also runs when an
    // ASSERT leaves the test early.
    ual_raw_setcalls(&counted);
    struct Restore {
        ~Restore() { ual_raw_setcalls(nullptr); }
    } restore;

    DownloadScript down;
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        const std::string piece = content(4086);
        down.toSend.push_back(data(piece));
        expected += piece;
    }
    down.toSend.push_back(endMessage(0));
    {
        Peer peer(std::ref(down));
        connect();
        // Counting restarts after the connect, so only the transfer's calls are checked.
        gCalls = {};
        ASSERT_EQ(0, ual_recvfile(&st, path("down").c_str(), "fixture:x", 1)) << st.errclass << "/" << st.code;
        peer.join();
        EXPECT_EQ(expected, read(path("down")));
        // 12 messages of 4086 bytes in blocks of 1024: more than 48 receives.
        EXPECT_GT(gCalls.receives, 48);
        EXPECT_EQ(0, gCalls.emptyReceives);
        EXPECT_EQ(0, gCalls.emptySends);
        // The one poll is the check for an ended connection made before the transfer starts.
        EXPECT_EQ(1, gCalls.polls);
        UalStatus s{};
        ual_disconnect(&s);
    }

    write(path("up"), content(40000));
    UploadScript up;
    Peer peer(std::ref(up));
    connect();
    gCalls = {};
    ASSERT_EQ(0, ual_sendfile(&st, path("up").c_str(), "wk0001", 4)) << st.errclass << "/" << st.code;
    peer.join();
    // 40000 bytes go as nine messages of 4086 and one of 3226. With the request and the end, the
    // server receives 12 messages.
    EXPECT_EQ(12u, up.received.size());
    EXPECT_GT(gCalls.sends, 10);
    EXPECT_EQ(0, gCalls.emptySends);
    EXPECT_EQ(0, gCalls.emptyReceives);
    EXPECT_EQ(1, gCalls.polls);
}

}  // namespace
