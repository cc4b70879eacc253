// The limit of inactivity on every wait for the server, and the check for a
// connection that the server has ended before a command goes out; over
// real loopback TCP against a scripted peer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "exuak.h"
#include "fakepeer.h"

namespace {

using fakepeer::Conn;
using fakepeer::Peer;

// Short enough for a test, long enough for a loaded machine's scheduling.
constexpr int kLimitMs = 400;

std::string block(const std::string& data)
{
    return fakepeer::header(static_cast<unsigned>(data.size() + 8), static_cast<unsigned>(data.size()), 0, 0) + data;
}

struct WaitLimit : testing::Test {
    UalStatus st{};
    char reply[UAL_MSGSIZE];
    int savedLimit = 0;

    void SetUp() override
    {
        ual_setdefaults(&gDataBlock);
        initialisedData = 1;
        savedLimit = ual_setreplytimeout(kLimitMs);
    }
    void TearDown() override
    {
        UalStatus s{};
        ual_disconnect(&s);
        ual_raw_setcalls(nullptr);
        ual_setreplytimeout(savedLimit);
    }
    int connect()
    {
        EXPECT_EQ(0, ual_initialise(&st));
        return ual_connect(&st, 7, "127.0.0.1");
    }
    std::string command(std::initializer_list<UalField> fields)
    {
        char out[UAL_MSGSIZE];
        EXPECT_EQ(0, ual_packcommand(&st, out, fields));
        return out;
    }
    // The wait ended as a network failure of the limit, and the library
    // closed the connection, with nothing left of it.
    void expectGivenUp(int step)
    {
        EXPECT_EQ(1, st.failed);
        EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
        EXPECT_EQ(ETIMEDOUT, st.code);
        EXPECT_EQ(step, st.detail);
        EXPECT_EQ(1, st.closed);
        EXPECT_EQ(-1, gDataBlock.socket);
        EXPECT_EQ(0, gDataBlock.bufferLength);
        EXPECT_EQ(0, gDataBlock.replyExpected);
    }
};

TEST(WaitLimitSetting, TheDefaultIsTwoMinutesAndTheSetterReturnsTheLimitBefore)
{
    const int before = ual_setreplytimeout(250);
    EXPECT_EQ(UAL_REPLYTIMEOUT_DEFAULT, before);
    EXPECT_EQ(120000, UAL_REPLYTIMEOUT_DEFAULT);
    EXPECT_EQ(250, ual_setreplytimeout(0));
    EXPECT_EQ(UAL_REPLYTIMEOUT_DEFAULT, ual_setreplytimeout(-5));
    EXPECT_EQ(UAL_REPLYTIMEOUT_DEFAULT, ual_setreplytimeout(before));
}

// A server that stops sending at any point of an exchange: the wait ends
// after the limit, and the connection is closed (the peer sees its end).
TEST_F(WaitLimit, ASilentServerEndsTheWaitAfterTheLimitAndTheConnectionIsClosed)
{
    const std::string partOfBlock = block(fakepeer::reply({"110", "1", "0", "0", "0", "0", "0", "0", "3"})).substr(0, 11);
    enum Operation { Connect, Reply, Download, Upload };
    const struct {
        const char* name;
        Operation operation;
        std::string sent;  // what the server sends after the command or request
    } cases[] = {
        {"no greeting", Connect, ""},
        {"no reply at all", Reply, ""},
        {"part of a block header", Reply, partOfBlock.substr(0, 5)},
        {"a header and part of its data", Reply, partOfBlock},
        {"no answer to the first get request", Download, ""},
        {"no answer to the put request", Upload, ""},
    };
    char file[] = "/tmp/amlXXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(3, write(fd, "abc", 3));
    close(fd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> clientClosed{false};
        Peer peer([&](Conn& conn) {
            if (c.operation != Connect) {
                conn.handshake();
                conn.recvMessage();
                conn.sendRaw(c.sent);
            }
            clientClosed = conn.closed();
        });
        ASSERT_TRUE(peer.listening());
        if (c.operation == Connect) {
            EXPECT_EQ(-1, connect());
            expectGivenUp(UAL_STEP_RECEIVE);
        } else {
            ASSERT_EQ(0, connect());
            int r = 0;
            switch (c.operation) {
            case Reply:
                ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
                r = ual_recvreply(&st, reply);
                break;
            case Download: r = ual_recvfile(&st, file, "wk", 4); break;
            default: r = ual_sendfile(&st, file, "wk", 4); break;
            }
            EXPECT_EQ(-1, r);
            expectGivenUp(UAL_STEP_RECEIVE);
            EXPECT_EQ(nullptr, gDataBlock.transferFile);
        }
        peer.join();
        EXPECT_TRUE(clientClosed) << "the client closed its end";
    }
    unlink(file);
}

// The limit counts from the last bytes received: a reply that trickles in,
// a few bytes at a time and block by block, each pause below the limit, is
// read whole although it takes far longer than the limit; and when it stops
// before its end, the wait ends the limit after its last bytes.
TEST_F(WaitLimit, ASlowReplyThatKeepsMovingIsNotCut)
{
    const std::string line =
        fakepeer::reply({"131", "1", "0", "0", "0", "0", "0", "1", "0", std::string(500, 'l')});
    const auto pause = std::chrono::milliseconds(kLimitMs / 4);
    for (const bool stopsBeforeTheEnd : {false, true}) {
        SCOPED_TRACE(stopsBeforeTheEnd ? "stops before its last block" : "comes whole");
        std::string acks;
        std::atomic<bool> clientClosed{false};
        Peer peer([&](Conn& conn) {
            conn.handshake(256);
            conn.recvMessage();
            // Two blocks of the size 256 and a third; the first goes 16
            // bytes at a time, the later blocks after a pause each.
            const size_t room = 248;
            size_t offset = 0;
            while (offset < line.size()) {
                const size_t n = std::min(room, line.size() - offset);
                const bool last = offset + n == line.size();
                if (last && stopsBeforeTheEnd) break;
                const std::string b = fakepeer::header(static_cast<unsigned>(n + 8),
                                                       static_cast<unsigned>(line.size()),
                                                       static_cast<unsigned>(line.size() - offset - n), 0) +
                                      line.substr(offset, n);
                if (offset == 0) {
                    for (size_t i = 0; i < b.size(); i += 16) {
                        conn.sendRaw(b.substr(i, 16));
                        std::this_thread::sleep_for(pause / 4);
                    }
                } else {
                    std::this_thread::sleep_for(pause);
                    conn.sendRaw(b);
                }
                offset += n;
                if (!last) acks += conn.recvExact(8);
            }
            clientClosed = conn.closed();
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 131}}).c_str()));
        const auto start = std::chrono::steady_clock::now();
        const int r = ual_recvreply(&st, reply);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GT(took, std::chrono::milliseconds(kLimitMs)) << "the bytes came for longer than the limit";
        if (stopsBeforeTheEnd) {
            EXPECT_EQ(-1, r);
            expectGivenUp(UAL_STEP_RECEIVE);
        } else {
            ASSERT_EQ(0, r) << st.errclass << " " << st.code;
            EXPECT_EQ(line, std::string(reply));
            EXPECT_NE(-1, gDataBlock.socket);
            UalStatus s{};
            ual_disconnect(&s);
        }
        peer.join();
        EXPECT_TRUE(clientClosed);
        // Every block but the last was taken and acknowledged.
        EXPECT_EQ(fakepeer::header(8, 0, 0, 1) + fakepeer::header(8, 0, 0, 1), acks);
    }
}

// A signal that interrupts the wait does not start the limit again: the
// receive made again after it is given what remains of the same limit, and
// the wait ends although the signals go on.
std::vector<int> gReceiveTimes;  // the socket's receive time at each receive, ms
ssize_t timedRecv(int s, void* b, size_t n, int f)
{
    timeval tv{};
    socklen_t len = sizeof tv;
    if (::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) == 0)
        gReceiveTimes.push_back(static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000));
    return ::recv(s, b, n, f);
}
ssize_t plainRecv(int s, void* b, size_t n, int f) { return ::recv(s, b, n, f); }
ssize_t plainSend(int s, const void* b, size_t n, int f) { return ::send(s, b, n, f | MSG_NOSIGNAL); }
std::vector<int> gPollTimeouts;
int interruptedPoll(pollfd* fds, nfds_t n, int timeoutMs)
{
    gPollTimeouts.push_back(timeoutMs);
    if (gPollTimeouts.size() > 4) return ::poll(fds, n, timeoutMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, kLimitMs / 8)));
    errno = EINTR;
    return -1;
}
void noteSignal(int) {}

// Sends SIGUSR1 to the thread every interval until stopped.
class Interrupter {
public:
    Interrupter(pthread_t target, std::chrono::milliseconds interval, bool restart)
    {
        struct sigaction sa{};
        sa.sa_handler = noteSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = restart ? SA_RESTART : 0;
        sigaction(SIGUSR1, &sa, &old_);
        thread_ = std::thread([this, target, interval] {
            while (!stop_) {
                std::this_thread::sleep_for(interval);
                if (!stop_) pthread_kill(target, SIGUSR1);
            }
        });
    }
    ~Interrupter()
    {
        stop_ = true;
        thread_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
    struct sigaction old_{};
};

TEST_F(WaitLimit, InterruptedWaitsKeepTheirDeadline)
{
    // A receive, interrupted every eighth of the limit, made again by the
    // caller after each interruption as the block layer does; with and
    // without the handler asking for calls to be restarted.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "SA_RESTART" : "no SA_RESTART");
        fakepeer::SocketPair pair;
        const UalSocketCalls timed{timedRecv, plainSend, ::poll};
        ual_raw_setcalls(&timed);
        UalSettings settings{1024, UAL_MODE_RUN};
        char buf[16];
        int done = -1;
        gReceiveTimes.clear();
        int r = 1;
        const auto start = std::chrono::steady_clock::now();
        {
            Interrupter signals(pthread_self(), std::chrono::milliseconds(kLimitMs / 8), restart);
            // Ten limits: far more than the one limit the wait may take.
            while (r == 1 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(10 * kLimitMs))
                r = ual_raw_read(&st, UAL_TRANSPORT_TCP, &settings, pair.client, buf, sizeof buf, &done);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(-1, r) << "the wait ended while the signals went on";
        EXPECT_EQ(0, done);
        EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
        EXPECT_EQ(ETIMEDOUT, st.code);
        EXPECT_EQ(UAL_STEP_RECEIVE, st.detail);
        EXPECT_GE(took, std::chrono::milliseconds(kLimitMs - 10));
        ASSERT_GE(gReceiveTimes.size(), 3u) << "the receive was interrupted";
        EXPECT_LE(gReceiveTimes[0], kLimitMs + 10);
        EXPECT_GE(gReceiveTimes[0], kLimitMs);
        // The socket's time is counted in clock ticks: two receives close
        // together may be given the same.
        for (size_t i = 1; i < gReceiveTimes.size(); ++i)
            EXPECT_LE(gReceiveTimes[i], gReceiveTimes[i - 1]) << "receive " << i;
        EXPECT_LT(gReceiveTimes.back(), gReceiveTimes.front() - kLimitMs / 4);

        // Bytes that come end the wait at once, and the next wait has the
        // whole limit again.
        ASSERT_TRUE(pair.peer.sendRaw("xyz"));
        gReceiveTimes.clear();
        EXPECT_EQ(0, ual_raw_read(&st, UAL_TRANSPORT_TCP, &settings, pair.client, buf, sizeof buf, &done));
        EXPECT_EQ(3, done);
        ASSERT_EQ(1u, gReceiveTimes.size());
        EXPECT_GE(gReceiveTimes[0], kLimitMs);
        ual_raw_setcalls(nullptr);
    }

    // A send that finds no room waits for it with poll; an interrupted poll
    // is given what remains of the same limit.
    fakepeer::SocketPair pair;
    const int small = 4096;
    ::setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair.peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string chunk(1024, 'x');
    while (::send(pair.client, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
    const UalSocketCalls interrupted{plainRecv, plainSend, interruptedPoll};
    ual_raw_setcalls(&interrupted);
    UalSettings settings{1024, UAL_MODE_RUN};
    int done = -1;
    gPollTimeouts.clear();
    EXPECT_EQ(-1, ual_raw_write(&st, UAL_TRANSPORT_TCP, &settings, pair.client, chunk.data(),
                                static_cast<int>(chunk.size()), &done));
    EXPECT_EQ(0, done);
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(ETIMEDOUT, st.code);
    EXPECT_EQ(UAL_STEP_SEND, st.detail);
    ASSERT_GE(gPollTimeouts.size(), 5u);
    EXPECT_LE(gPollTimeouts[0], kLimitMs);
    for (size_t i = 1; i < gPollTimeouts.size(); ++i)
        EXPECT_LT(gPollTimeouts[i], gPollTimeouts[i - 1]) << "poll " << i;
}

// The limit set while a connection is open holds from its next wait.
TEST_F(WaitLimit, ALimitSetWhileConnectedHoldsForTheOpenConnection)
{
    ual_setreplytimeout(60000);
    std::atomic<bool> clientClosed{false};
    Peer peer([&](Conn& conn) {
        conn.handshake();
        conn.recvMessage();
        clientClosed = conn.closed();
    });
    ASSERT_EQ(0, connect());
    ual_setreplytimeout(kLimitMs);
    ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, ual_recvreply(&st, reply));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30000));
    expectGivenUp(UAL_STEP_RECEIVE);
    peer.join();
    EXPECT_TRUE(clientClosed);
}

// A server that never completes the connect (its queue of connections is
// full, so it drops the request): the connect is given up after the limit.
TEST_F(WaitLimit, AConnectThatIsNeverAnsweredEndsAfterTheLimit)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(5150);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, ::listen(listener, 0));
    // One connection fills the queue; the listener never accepts it.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(0, ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a));

    ASSERT_EQ(0, ual_initialise(&st));
    EXPECT_EQ(-1, ual_connect(&st, 7, "127.0.0.1"));
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(ETIMEDOUT, st.code);
    EXPECT_EQ(UAL_STEP_CONNECT, st.detail);
    EXPECT_EQ(-1, gDataBlock.socket);
    ::close(filler);
    ::close(listener);
}

// Before a command or a transfer goes out, a connection that the server has
// ended is found: nothing is sent, and the connection is closed.
TEST_F(WaitLimit, ACommandAfterTheServerEndedTheConnectionIsNotSent)
{
    char file[] = "/tmp/amlXXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    enum Operation { Command, Download, Upload };
    const struct {
        const char* name;
        Operation operation;
        bool shutdownOnly;  // the server ends its sending side only
    } cases[] = {
        {"command after the close", Command, false},
        {"command after the server's end of sending", Command, true},
        {"download after the close", Download, false},
        {"upload after the close", Upload, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> after;
        std::atomic<bool> ended{false};
        Peer peer([&](Conn& conn) {
            conn.handshake();
            conn.recvMessage();
            conn.sendMessage(fakepeer::reply({"110", "1", "0", "0", "0", "0", "0", "0", "3"}));
            if (!c.shutdownOnly) return;  // closed by the peer's end
            ::shutdown(conn.fd, SHUT_WR);
            ended = true;
            for (std::string m; !(m = conn.recvMessage()).empty();) after.push_back(m);
        });
        ASSERT_EQ(0, connect());
        ASSERT_EQ(0, ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()));
        ASSERT_EQ(0, ual_recvreply(&st, reply));
        if (c.shutdownOnly) {
            while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            peer.join();
        }
        // The end of stream reaches the client's socket.
        pollfd p{gDataBlock.socket, POLLIN, 0};
        ASSERT_EQ(1, ::poll(&p, 1, 10000));
        int r = 0;
        switch (c.operation) {
        case Command: r = ual_sendcommand(&st, command({{0 | UAL_INT, 110}}).c_str()); break;
        case Download: r = ual_recvfile(&st, file, "wk", 4); break;
        case Upload: r = ual_sendfile(&st, file, "wk", 4); break;
        }
        EXPECT_EQ(-1, r);
        EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
        EXPECT_EQ(UAL_STEP_ENDED, st.detail);
        EXPECT_EQ(1, st.closed);
        EXPECT_EQ(-1, gDataBlock.socket);
        EXPECT_EQ(0, gDataBlock.replyExpected);
        EXPECT_EQ(nullptr, gDataBlock.transferFile);
        peer.join();
        EXPECT_TRUE(after.empty()) << "nothing was sent";
    }
    unlink(file);
}

// What the check finds on a connection: only an ended one counts.
TEST(EndedConnection, OnlyAnEndOfStreamOrAResetCounts)
{
    const struct {
        const char* name;
        const char* sent;  // what the peer sent first
        int end;           // 0 nothing, 1 shutdown of its sending side, 2 close
        int ended;
    } cases[] = {
        {"open and quiet", "", 0, 0},
        {"bytes waiting", "xyz", 0, 0},
        {"sending side ended", "", 1, 1},
        {"closed", "", 2, 1},
        {"bytes and then closed", "xyz", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakepeer::SocketPair pair;
        if (c.sent[0] != '\0') {
            ASSERT_TRUE(pair.peer.sendRaw(c.sent));
        }
        if (c.end == 1) ::shutdown(pair.peer.fd, SHUT_WR);
        if (c.end == 2) {
            ::close(pair.peer.fd);
            pair.peer.fd = -1;
        }
        EXPECT_EQ(c.ended, ual_raw_ended(pair.client));
        if (c.sent[0] != '\0') {
            // Nothing was taken from the socket.
            char buf[8];
            const ssize_t n = ::recv(pair.client, buf, sizeof buf, MSG_DONTWAIT);
            ASSERT_GT(n, 0);
            EXPECT_EQ(std::string(c.sent), std::string(buf, static_cast<size_t>(n)));
        }
    }
    EXPECT_EQ(0, ual_raw_ended(-1));
}

}  // namespace
