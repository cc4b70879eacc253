// Logical blocks over a connected socket: cutting, acknowledgements,
// reassembly, bounds, and the socket layer's handling of interrupted and
// partial system calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "exuak.h"
#include "fakepeer.h"

namespace {

using fakepeer::Header;

// Each test gets a fresh socket pair: db starts from ual_setdefaults with its socket on the client
// end, and the fake peer drives the other end.
struct BlockFixture : testing::Test {
    fakepeer::SocketPair pair;
    DataBlock db;
    UalStatus st{};

    void SetUp() override
    {
        ual_setdefaults(&db);
        db.socket = pair.client;
    }
    // Resets the socket calls so a layer a test replaced does not leak into the next test.
    void TearDown() override { ual_raw_setcalls(nullptr); }

    // Places message as the pending data without a terminator; it must fit in messageBuffer.
    void load(const std::string& message)
    {
        std::memcpy(db.messageBuffer, message.data(), message.size());
        db.bufferLength = static_cast<int>(message.size());
    }
    // SendLogicalBlock returns a positive value while work remains, 0 when the message is done,
    // and negative on failure, so the loop runs until it is no longer positive.
    int sendAll()
    {
        int r;
        do r = SendLogicalBlock(&st, &db, 1);
        while (r > 0);
        return r;
    }
    int recvAll()
    {
        int r;
        do r = RecvLogicalBlock(&st, &db, 1);
        while (r > 0);
        return r;
    }
    // FIONREAD gives the bytes the client end has not read yet; 0 proves each acknowledgement was
    // read and nothing more arrived.
    int pendingOnClient()
    {
        int n = 0;
        ioctl(pair.client, FIONREAD, &n);
        return n;
    }
};

// Cycles through 23 letters, so index 23 is 'a' again; a block boundary misplaced by a byte shows
// up as mismatched text.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

TEST(DCHeader, AppliesAndRetrievesBigEndian)
{
    const DCHeader h{0x1234, 0xFFFE, 0x0102, 1};
    unsigned char b[8];
    ApplyDCHeader(&h, b);
    const unsigned char expected[8] = {0x12, 0x34, 0xFF, 0xFE, 0x01, 0x02, 0x00, 0x01};
    EXPECT_EQ(0, std::memcmp(expected, b, 8));
    DCHeader back{};
    RetrieveDCHeader(&back, b);
    EXPECT_EQ(h.blockLength, back.blockLength);
    EXPECT_EQ(h.total, back.total);
    EXPECT_EQ(h.left, back.left);
    EXPECT_EQ(h.kind, back.kind);
}

// Block data is blockSize - 8: 1016 bytes fill one 1024 block exactly, 1017 spills one byte into a
// 9-byte block, and an empty message still sends an 8-byte header. 4096 at 256 gives sixteen
// 248-byte blocks and one of 128.
TEST_F(BlockFixture, SendCutsMessagesIntoAcknowledgedBlocks)
{
    const struct {
        size_t size;
        int blockSize;
        std::vector<Header> headers;
    } cases[] = {
        {2500, 1024, {{1024, 2500, 1484, 0}, {1024, 2500, 468, 0}, {476, 2500, 0, 0}}},
        {1016, 1024, {{1024, 1016, 0, 0}}},
        {1017, 1024, {{1024, 1017, 1, 0}, {9, 1017, 0, 0}}},
        {0, 1024, {{8, 0, 0, 0}}},
        {4096, 4104, {{4104, 4096, 0, 0}}},
        {4096, 256, {{256, 4096, 3848, 0}, {256, 4096, 3600, 0}, {256, 4096, 3352, 0}, {256, 4096, 3104, 0},
                     {256, 4096, 2856, 0}, {256, 4096, 2608, 0}, {256, 4096, 2360, 0}, {256, 4096, 2112, 0},
                     {256, 4096, 1864, 0}, {256, 4096, 1616, 0}, {256, 4096, 1368, 0}, {256, 4096, 1120, 0},
                     {256, 4096, 872, 0}, {256, 4096, 624, 0}, {256, 4096, 376, 0}, {256, 4096, 128, 0},
                     {136, 4096, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes at " << c.blockSize);
        db.settings.maxBlockSize = static_cast<int16_t>(c.blockSize);
        const std::string message = pattern(c.size);
        load(message);
        std::vector<Header> headers;
        // The peer receives in another thread, because the sender blocks waiting for the peer's
        // acknowledgements.
        auto received = std::async(std::launch::async, [&] { return pair.peer.recvMessage(&headers); });
        ASSERT_EQ(0, sendAll());
        EXPECT_EQ(message, received.get());
        ASSERT_EQ(c.headers.size(), headers.size());
        for (size_t i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(c.headers[i].length, headers[i].length) << "block " << i;
            EXPECT_EQ(c.headers[i].total, headers[i].total) << "block " << i;
            EXPECT_EQ(c.headers[i].left, headers[i].left) << "block " << i;
            EXPECT_EQ(0u, headers[i].kind);
        }
        // Every acknowledgement the peer sent has been read, and no more.
        EXPECT_EQ(0, pendingOnClient());
        // A completed send leaves the buffer and the send state cleared.
        EXPECT_EQ(0, db.bufferLength);
        EXPECT_EQ(0, db.sendState);
    }
}

TEST_F(BlockFixture, ReceiveReassemblesAndAcknowledges)
{
    for (size_t size : {0u, 1u, 1016u, 1017u, 2500u, 4096u}) {
        SCOPED_TRACE(size);
        // Receiving appends to the buffer, so each round starts empty.
        db.bufferLength = 0;
        const std::string message = pattern(size);
        auto sent = std::async(std::launch::async, [&] { return pair.peer.sendMessage(message); });
        ASSERT_EQ(0, recvAll());
        EXPECT_TRUE(sent.get());
        ASSERT_EQ(static_cast<int>(size), db.bufferLength);
        EXPECT_EQ(message, std::string(db.messageBuffer, size));
        // The received data is followed by a NUL terminator.
        EXPECT_EQ('\0', db.messageBuffer[size]);
    }
}

TEST_F(BlockFixture, ReceiveAppendsToWhatTheBufferHolds)
{
    load("kept");
    auto sent = std::async(std::launch::async, [&] { return pair.peer.sendMessage("more"); });
    ASSERT_EQ(0, recvAll());
    EXPECT_EQ("keptmore", std::string(db.messageBuffer));
}

// The block is 13 bytes: 5 data plus the 8-byte header.
TEST_F(BlockFixture, BlockArrivingInPiecesIsCompleteOnlyAtItsLength)
{
    // The header and the data arrive in separate pieces.
    const std::string block = fakepeer::header(13, 5, 0, 0) + "hello";
    // The first two calls move no bytes and return positive values before anything is sent.
    int r = RecvLogicalBlock(&st, &db, 1);  // prepare
    ASSERT_GT(r, 0);
    r = RecvLogicalBlock(&st, &db, 1);  // set up the read
    ASSERT_GT(r, 0);
    // One byte is sent per call; every call before the 13th byte must still report work left.
    for (size_t i = 0; i < block.size(); ++i) {
        pair.peer.sendRaw(block.substr(i, 1));
        r = RecvLogicalBlock(&st, &db, 1);
        if (i + 1 < block.size()) {
            ASSERT_GT(r, 0) << "complete after only " << i + 1 << " bytes";
        }
    }
    EXPECT_EQ(0, r);
    EXPECT_EQ("hello", std::string(db.messageBuffer, static_cast<size_t>(db.bufferLength)));
}

// Each case gets a fresh pair, so bytes a refused case leaves unread cannot reach the next one.
// Every bad length fails the same way, with the buffer length back at what was kept.
TEST_F(BlockFixture, ReceiverNeverWritesPastItsBuffer)
{
    const struct {
        const char* name;
        int kept;         // bytes already in the buffer
        int blockSize;    // block size in use
        std::string raw;  // what the peer sends
    } cases[] = {
        {"block length below 8", 0, 1024, fakepeer::header(4, 0, 0, 0)},
        {"block length 0", 0, 1024, fakepeer::header(0, 0, 0, 0)},
        {"block longer than the block size", 0, 1024, fakepeer::header(1025, 1017, 0, 0) + pattern(1017)},
        {"block of 65535", 0, 4104, fakepeer::header(65535, 0, 0, 0) + pattern(4096)},
        {"message that would not fit", 4000, 1024, fakepeer::header(200, 192, 0, 0) + pattern(192)},
        {"more bytes than the block", 0, 1024, fakepeer::header(10, 2, 0, 0) + "ab" + "extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakepeer::SocketPair fresh;
        ual_setdefaults(&db);
        db.socket = fresh.client;
        db.settings.maxBlockSize = static_cast<int16_t>(c.blockSize);
        // The kept bytes simulate earlier data, so the 4000-byte case tests the room left after
        // it.
        std::memset(db.messageBuffer, 'k', static_cast<size_t>(c.kept));
        db.bufferLength = c.kept;
        ASSERT_TRUE(fresh.peer.sendRaw(c.raw));
        EXPECT_EQ(-1, recvAll());
        EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
        EXPECT_EQ(UAL_PE_REPLYSIZE, st.code);
        EXPECT_EQ(c.kept, db.bufferLength) << "a failed message leaves the buffer as it was";
        EXPECT_EQ(0, db.receiveState);
    }
}

TEST_F(BlockFixture, PeerClosingIsAReceiveFailure)
{
    ::shutdown(pair.peer.fd, SHUT_WR);
    EXPECT_EQ(-1, recvAll());
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(ECONNRESET, st.code);
    EXPECT_EQ(UAL_STEP_RECEIVE, st.detail);
}

TEST_F(BlockFixture, SendToAClosedPeerFailsWithoutSignal)
{
    ::close(pair.peer.fd);
    pair.peer.fd = -1;
    load(pattern(3000));
    EXPECT_EQ(-1, sendAll());  // SIGPIPE would end the test process here
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(EPIPE, st.code);
    EXPECT_EQ(UAL_STEP_SEND, st.detail);
    EXPECT_EQ(0, db.sendState);
    EXPECT_EQ(0, db.bufferLength);
}

// A socket layer that moves one byte per call and is interrupted or told to
// try again before every call that would move data.
int gCalls;
// gCalls is shared by both functions and cycles EINTR, EAGAIN, then a real call moving at most one
// byte, so the library must repeat each interrupted or short call.
ssize_t choppyRecv(int s, void* b, size_t n, int f)
{
    switch (gCalls++ % 3) {
    case 0: errno = EINTR; return -1;
    case 1: errno = EAGAIN; return -1;
    default: return ::recv(s, b, n > 0 ? 1 : 0, f);
    }
}
ssize_t choppySend(int s, const void* b, size_t n, int f)
{
    switch (gCalls++ % 3) {
    case 0: errno = EINTR; return -1;
    case 1: errno = EAGAIN; return -1;
    default: return ::send(s, b, n > 0 ? 1 : 0, f | MSG_NOSIGNAL);
    }
}

TEST_F(BlockFixture, InterruptedAndPartialCallsAreRepeatedBothWays)
{
    // 700 bytes at 256 go as 248, 248 and 204 data bytes, hence three headers.
    const UalSocketCalls choppy{choppyRecv, choppySend};
    ual_raw_setcalls(&choppy);
    db.settings.maxBlockSize = 256;
    const std::string out = pattern(700);
    load(out);
    std::vector<Header> headers;
    auto received = std::async(std::launch::async, [&] { return pair.peer.recvMessage(&headers); });
    ASSERT_EQ(0, sendAll());
    EXPECT_EQ(out, received.get());
    EXPECT_EQ(3u, headers.size());

    // The receiving side writes its acknowledgements one byte at a time too.
    const std::string in = pattern(900);
    // The peer also cuts at 256, so 900 bytes arrive as 248, 248, 248 and 156, and the library
    // writes its three acknowledgements one byte per call.
    pair.peer.blockSize = 256;
    auto sent = std::async(std::launch::async, [&] { return pair.peer.sendMessage(in); });
    ASSERT_EQ(0, recvAll());
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(in, std::string(db.messageBuffer, static_cast<size_t>(db.bufferLength)));
    EXPECT_EQ(0, pendingOnClient());
}

// ual_raw_read returns 0 with the byte count when data moves, and 1 with nothing moved and no
// failure when interrupted or told to try again; a bad descriptor gives -1 with EBADF and the step
// that failed.
TEST(SocketLayer, ReadAndWriteReportEachOutcome)
{
    fakepeer::SocketPair pair;
    UalSettings settings{1024, 1};
    UalStatus st{};
    char buf[16];
    int done = -1;

    ASSERT_TRUE(pair.peer.sendRaw("xyz"));
    EXPECT_EQ(0, ual_raw_read(&st, 1, &settings, pair.client, buf, sizeof buf, &done));
    EXPECT_EQ(3, done);

    const UalSocketCalls interrupted{[](int, void*, size_t, int) -> ssize_t { errno = EINTR; return -1; },
                                     [](int, const void*, size_t, int) -> ssize_t { errno = EAGAIN; return -1; }};
    ual_raw_setcalls(&interrupted);
    EXPECT_EQ(1, ual_raw_read(&st, 1, &settings, pair.client, buf, sizeof buf, &done));
    EXPECT_EQ(0, done);
    EXPECT_EQ(0, st.failed);
    EXPECT_EQ(1, ual_raw_write(&st, 1, &settings, pair.client, "a", 1, &done));
    EXPECT_EQ(0, st.failed);
    ual_raw_setcalls(nullptr);

    EXPECT_EQ(-1, ual_raw_read(&st, 1, &settings, -1, buf, sizeof buf, &done));
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(EBADF, st.code);
    EXPECT_EQ(UAL_STEP_RECEIVE, st.detail);
    EXPECT_EQ(-1, ual_raw_write(&st, 1, &settings, -1, "a", 1, &done));
    EXPECT_EQ(UAL_STEP_SEND, st.detail);

    int s = -1;
    // Transport type 3 is refused as a protocol error before any lookup; the reserved .invalid
    // name fails in host lookup.
    EXPECT_EQ(-1, ual_raw_connect(&st, 1, &settings, &s, 3, "127.0.0.1"));
    EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
    EXPECT_EQ(UAL_PE_TRANSPORTTYPE, st.code);
    EXPECT_EQ(-1, ual_raw_connect(&st, 1, &settings, &s, 7, "no-such-host.invalid"));
    EXPECT_EQ(UAL_CLASS_NETWORK, st.errclass);
    EXPECT_EQ(UAL_STEP_HOSTLOOKUP, st.detail);

    int closed = -1;
    EXPECT_EQ(0, ual_raw_disconnect(&st, 1, &settings, &closed));
    // Closing descriptor 100000 fails in the close step and leaves the caller's value unchanged,
    // while -1 counts as already closed.
    int bogus = 100000;
    EXPECT_EQ(-1, ual_raw_disconnect(&st, 1, &settings, &bogus));
    EXPECT_EQ(UAL_STEP_CLOSE, st.detail);
    EXPECT_EQ(100000, bogus);

    // A null status pointer returns -2 from each entry point.
    EXPECT_EQ(-2, ual_raw_read(nullptr, 1, &settings, 0, buf, 1, &done));
    EXPECT_EQ(-2, SendLogicalBlock(nullptr, nullptr, 1));
    EXPECT_EQ(-2, RecvLogicalBlock(nullptr, nullptr, 1));
}

}  // namespace
