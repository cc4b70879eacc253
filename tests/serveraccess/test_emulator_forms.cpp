// The emulator refuses what a server refuses: a command whose fixed fields
// are wrong (server error 4003, qualifier 5 the field), and transfer
// messages whose request flags, answer status, end code or detail the
// protocol does not define (the transfer ends with status 4). After every
// refusal the connection stays in step: the correct command or transfer
// that follows is carried out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "emulator.h"
#include "emulatorclient.h"
#include "exuak.h"

namespace {

using emulatortest::readFile;
using emulatortest::Replies;
using emulatortest::TempMailbox;
using testsupport::Emulator;

constexpr const char* kVersion = "Motif Client Version A.01.01.00";

// A command's fields from 1 on, by index; "$root" stands for the root list
// of the logon.
using Form = std::map<int, std::string>;

// Returns the fixed fields the emulator accepts for each command code, and each refusal case
// spoils one of them. A code without a form records a test failure and returns an empty form, so
// `send` would carry only the code in field 0.
Form correctForm(long code)
{
    switch (code) {
    case 100:
        return {{1, "0"}, {3, "16"}, {5, kVersion}, {6, "1"}, {7, ""}, {8, "0"}, {10, "demo"}};
    case 101:
        return {{3, "0"}};
    case 102:
        return {{3, "1"}, {4, "demo"}, {5, "amberlin"}, {6, "-1"}, {7, ""}, {8, ""}, {9, "0"}};
    case 103:
        return {{3, "1"}};
    case 104:
        return {{4, "amberlin"}, {5, "amberlin"}};
    case 105:
        return {{4, "0"}, {6, "7"}, {7, "lpr"}, {9, "100"}, {10, "100"}, {11, "0"}};
    case 110:
    case 111:
        return {{3, "0"}};
    case 180:
        return {{3, "0"}, {4, "4711"}, {5, "1"}, {6, "2"}};
    case 120:
        return {{3, "$root"}, {4, "1"}, {5, "8"}, {6, "1"}};
    case 121:
        return {{3, "$root"}, {4, "0"}, {5, "1"}, {6, "10000"}};
    }
    ADD_FAILURE() << "no form for " << code;
    return {};
}

// Two bytes, high byte first, from the low 16 bits of `v`; for example, 0x0104 gives the bytes
// 0x01 then 0x04.
std::string u16(unsigned v)
{
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
// Reads the word at `pos`, high byte first. When fewer than two bytes remain it returns 0x10000,
// which no 16-bit word can equal, so a short or empty message fails any comparison with an
// expected word.
unsigned u16At(const std::string& m, size_t pos)
{
    return m.size() < pos + 2 ? 0x10000u
                              : (static_cast<unsigned char>(m[pos]) << 8) | static_cast<unsigned char>(m[pos + 1]);
}

// The six bytes that begin every transfer message, so the type word sits at offset 6 and the first
// word at offset 8. Splitting the literal keeps the digits from being read as part of the hex
// escape before them.
const std::string kMarker("\x02\x1c" "51" "\x1c\x03", 6);
// Values of the type word; the transfer helpers below build their messages from them.
constexpr unsigned kPut = 0, kData = 1, kGet = 2, kServerData = 3, kEnd = 4, kAnswer = 5;

// Layout: the marker, then the type word at offset 6, then the name from offset 8, padded with
// NULs to 136 bytes. After that comes the flags word at offsets 136–137. A name longer than 128
// bytes is cut by the resize, and a put request carries four more bytes after the flags.
std::string request(unsigned type, const std::string& name, unsigned flags)
{
    std::string m = kMarker + u16(type) + name;
    m.resize(136, '\0');
    m += u16(flags);
    if (type == kPut) m += std::string("\0\0\1\0", 4);
    return m;
}
// An end (type 4) or answer (type 5): code or status, then detail.
std::string twoWords(unsigned type, unsigned code, unsigned detail)
{
    return kMarker + u16(type) + u16(code) + u16(detail);
}
// The count word is the byte count truncated to 16 bits, so it matches the bytes only up to 65535.
std::string data(const std::string& bytes)
{
    return kMarker + u16(kData) + u16(static_cast<unsigned>(bytes.size())) + bytes;
}

// Adds raw transfer messages to the emulator client, so tests can send what the library itself
// would never send.
struct Client : emulatortest::EmulatorClient {
    // Sends `form` as command `code`, every field as text.
    Replies send(long code, const Form& form)
    {
        // All texts are built before any `c_str()` pointer is taken. Pushing into `texts` later
        // could reallocate it and move short strings, which would leave earlier pointers dangling.
        // "$root" becomes the root list number that the logon returned.
        std::vector<std::string> texts;
        for (const auto& [index, value] : form) texts.push_back(value == "$root" ? std::to_string(root) : value);
        // Field 0 carries the command code as an integer, ahead of the form's text fields.
        std::vector<UalField> fields{{0 | UAL_INT, static_cast<int>(code)}};
        size_t k = 0;
        // `k` walks `texts` in the same map order as the first loop, so each field index pairs
        // with its own value.
        for (const auto& entry : form) fields.push_back({entry.first | UAL_TEXT, texts[k++].c_str()});
        return exchange(fields);
    }
    // Connects and goes as far as `code` needs: nothing before 100, the
    // opening before 102, a logon before the others.
    bool prepareFor(long code)
    {
        if (connect() != 0) return false;
        if (code == 100) return true;
        if (code == 102) {
            // Command 102 needs an opening without a logon. The reference from reply field 1 and
            // the work file name from field 11 are kept for later commands and transfers.
            auto open = send(100, correctForm(100));
            if (open.size() != 1 || open[0][4] != "0") return false;
            ref = std::atoi(open[0][1].c_str());
            workFile = open[0][11];
            return true;
        }
        // Every code other than 100 and 102 gets a full opening and logon.
        auto logon = openAndLogon("demo", "amberlin");
        return logon.size() == 1 && logon[0][4] == "0";
    }
    // Code 110 is used only to take the logon branch of `prepareFor`.
    bool logIn() { return prepareFor(110); }

    // One transfer message as it is, through the block layer.
    bool sendRaw(const std::string& m)
    {
        // The message goes through the client's shared data block. The loop repeats while the send
        // returns a positive value, and only a final 0 counts as sent.
        std::memcpy(gDataBlock.messageBuffer, m.data(), m.size());
        gDataBlock.bufferLength = static_cast<int>(m.size());
        int r;
        do r = SendLogicalBlock(&st, &gDataBlock, 1);
        while (r > 0);
        return r == 0;
    }
    std::string receiveRaw()
    {
        // The block is cleared first, so a failed receive cannot hand back the previous message. A
        // failure returns an empty string, which `u16At` then reads as 0x10000.
        gDataBlock.bufferLength = 0;
        gDataBlock.messageBuffer[0] = '\0';
        int r;
        do r = RecvLogicalBlock(&st, &gDataBlock, 1);
        while (r > 0);
        return r == 0 ? std::string(gDataBlock.messageBuffer, static_cast<size_t>(gDataBlock.bufferLength))
                      : std::string();
    }
    // The next message, which must be of `type`: its first word (count,
    // status or code), or 0x10000 when it is not.
    unsigned expect(unsigned type)
    {
        const std::string m = receiveRaw();
        EXPECT_EQ(0, m.compare(0, kMarker.size(), kMarker)) << "a transfer message";
        EXPECT_EQ(type, u16At(m, 6));
        // A wrong type records a failure and returns 0x10000, so the caller's check of the first
        // word fails too, instead of reading a word from the wrong message.
        return u16At(m, 6) == type ? u16At(m, 8) : 0x10000u;
    }
    // Answers every data message with status 0 until the end: its code.
    unsigned drainDownload()
    {
        for (;;) {
            const std::string m = receiveRaw();
            // Any message that is not server data ends the loop: an end gives its code, and
            // anything else, including a failed receive, gives 0x10000.
            if (u16At(m, 6) != kServerData) return u16At(m, 6) == kEnd ? u16At(m, 8) : 0x10000u;
            // A failed answer also gives 0x10000, so the caller's comparison with an expected end
            // code fails.
            if (!sendRaw(twoWords(kAnswer, 0, 0))) return 0x10000u;
        }
    }
};

// The connection takes a command and a correct round trip of a file.
void expectInStep(Client& c, const std::string& dir)
{
    // Command 110, with field 3 set to 0, must get exactly one reply with status 0 before the file
    // round trip is tried.
    const auto count = c.exchange({{0 | UAL_INT, 110}, {3 | UAL_ULONG, 0ul}});
    ASSERT_EQ(1u, count.size());
    EXPECT_EQ("110", count[0][0]);
    EXPECT_EQ("0", count[0][4]);
    const std::string up = dir + "/in-step", down = dir + "/in-step.down";
    // 5000 bytes are uploaded to the work file and read back with the same option 4, so the last
    // transfer must have left the connection usable in both directions.
    std::ofstream(up, std::ios::binary) << std::string(5000, 's');
    ASSERT_EQ(0, ual_sendfile(&c.st, up.c_str(), c.workFile.c_str(), 4)) << c.st.errclass << "/" << c.st.code;
    ASSERT_EQ(0, ual_recvfile(&c.st, down.c_str(), c.workFile.c_str(), 4)) << c.st.errclass << "/" << c.st.code;
    EXPECT_EQ(std::string(5000, 's'), readFile(down));
    // The emulator logs a transfer's end after sending it; the reply to a
    // command that follows comes after that line.
    EXPECT_EQ(1u, c.exchange({{0 | UAL_INT, 111}, {3 | UAL_ULONG, 0ul}}).size());
}

TEST(EmulatorForms, AWrongFixedFieldIsRefusedAndTheCorrectCommandThenTaken)
{
    Emulator sim({.malformedExpected = true});
    ASSERT_TRUE(sim.ok());
    const struct {
        long code;
        int field;
        const char* value;
    } cases[] = {
        {100, 1, "7"},  {100, 2, "1"},  {100, 3, "17"}, {100, 3, ""},   {100, 4, "x"},
        {100, 5, "Motif Client Version A.01.02.00"},    {100, 6, "0"},  {100, 9, "x"},  {100, 11, "x"},
        {101, 2, ""},   {101, 3, "1"},  {101, 4, "x"},
        {102, 2, "1"},  {102, 3, "0"},  {102, 6, "1"},  {102, 7, "x"},  {102, 8, " "},  {102, 9, "1"},  {102, 10, "x"},
        {103, 2, "1"},  {103, 3, "0"},  {103, 4, "x"},
        {104, 2, "1"},  {104, 3, "1"},  {104, 6, "x"},
        {105, 2, "1"},  {105, 3, "x"},  {105, 4, "1"},  {105, 4, ""},   {105, 5, "x"},  {105, 8, "x"},
        {105, 11, "1"}, {105, 11, ""},  {105, 12, "x"},
        {110, 2, "1"},  {110, 3, "1"},  {110, 3, ""},   {110, 4, "x"},
        {111, 2, "1"},  {111, 3, "1"},  {111, 4, "x"},
        {180, 2, "1"},  {180, 3, "1"},  {180, 7, "x"},
        {120, 2, "1"},  {121, 2, ""},
    };
    // Counts the cases so far. Each one must add exactly one malformed-command event, and a
    // correct command must add none.
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " field " + std::to_string(c.field) + " \"" + c.value + "\"");
        Client client;
        // Each case gets a new connection, so one refusal cannot change the state that the next
        // case starts from.
        ASSERT_TRUE(client.prepareFor(c.code));
        const size_t logons = sim.events("logon-ok").size();

        Form spoilt = correctForm(c.code);
        // For a field that the correct form lacks, such as field 2 of 100, this adds an extra
        // field instead of replacing one; that is refused as well.
        spoilt[c.field] = c.value;
        const auto refusal = client.send(c.code, spoilt);
        ASSERT_EQ(1u, refusal.size());
        EXPECT_EQ(std::to_string(c.code), refusal[0][0]);
        EXPECT_EQ("4003", refusal[0][4]);
        EXPECT_EQ(std::to_string(c.field), refusal[0][5]) << "qualifier 5 names the field";
        // Fields from 7 on hold results, and a refusal must leave every one of them empty.
        for (size_t i = 7; i < refusal[0].size(); ++i) EXPECT_EQ("", refusal[0][i]) << "no result in field " << i;
        const auto malformed = sim.events("malformed-command");
        ASSERT_EQ(++refused, malformed.size());
        EXPECT_EQ((std::vector<std::string>{"malformed-command", std::to_string(c.code), std::to_string(c.field)}),
                  malformed.back());
        EXPECT_EQ(logons, sim.events("logon-ok").size()) << "a refused command is not carried out";

        // The same command, now correct, on the same connection must succeed in every reply; this
        // shows the refusal left the connection in step.
        const auto taken = client.send(c.code, correctForm(c.code));
        ASSERT_FALSE(taken.empty());
        for (const auto& reply : taken) EXPECT_EQ("0", reply[4]);
        EXPECT_EQ(refused, sim.events("malformed-command").size());
    }
    // Both values of 105's field 4: 0 asks, 59 sets.
    Client client;
    ASSERT_TRUE(client.logIn());
    Form set = correctForm(105);
    set[4] = "59";
    const auto stored = client.send(105, set);
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ("0", stored[0][4]);
    // Setting with 59 succeeds and adds no malformed event.
    EXPECT_EQ(refused, sim.events("malformed-command").size());
}

TEST(EmulatorForms, RequestFlagsOutsideTheProtocolAreRefused)
{
    Emulator sim({.malformedExpected = true});
    ASSERT_TRUE(sim.ok());
    TempMailbox dir;
    const struct {
        bool upload;
        unsigned flags;  // of the put request, or of the first get request
        bool taken;
    } cases[] = {
        {true, 4, true},        {true, 1, true},         {true, 0, true},          {true, 0x14, true},
        {true, 2, false},       {true, 3, false},        {true, 5, false},         {true, 8, false},
        {true, 0x0C, false},    {true, 0x18, false},     {true, 0x20, false},      {true, 0xFFFF, false},
        {false, 8 | 4, true},   {false, 8 | 1, true},    {false, 8 | 0, true},     {false, 8 | 0x14, true},
        {false, 8 | 2, false},  {false, 8 | 3, false},   {false, 8 | 0x20, false}, {false, 8 | 0x40, false},
        {false, 0xFFFF, false},
    };
    // Counts the refused flag values so far; each must add exactly one malformed-transfer event.
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.upload ? "put" : "get") + " flags " + std::to_string(c.flags));
        Client client;
        ASSERT_TRUE(client.logIn());
        // A put is answered at once: status 0 if its flags are taken, 4 if refused.
        if (c.upload) {
            ASSERT_TRUE(client.sendRaw(request(kPut, client.workFile, c.flags)));
            EXPECT_EQ(c.taken ? 0u : 4u, client.expect(kAnswer));
            // A taken put then carries "abc" and ends with code 30, each step answered with 0.
            // Downloading the work file must then return those three bytes.
            if (c.taken) {
                ASSERT_TRUE(client.sendRaw(data("abc")));
                EXPECT_EQ(0u, client.expect(kAnswer));
                ASSERT_TRUE(client.sendRaw(twoWords(kEnd, 30, 0)));
                EXPECT_EQ(0u, client.expect(kAnswer));
                const std::string down = dir.dir() + "/put.down";
                ASSERT_EQ(0, ual_recvfile(&client.st, down.c_str(), client.workFile.c_str(), 4));
                EXPECT_EQ("abc", readFile(down));
            }
        } else {
            // A download first sends a get with the case's flags, then a second get without flag 8
            // to start the data. A refused first get makes the whole download end with 4. For
            // 0xFFFF the second request carries 0xFFF7.
            ASSERT_TRUE(client.sendRaw(request(kGet, "fixture:welcome.txt", c.flags)));
            EXPECT_EQ(c.taken ? 0u : 4u, client.expect(kAnswer));
            ASSERT_TRUE(client.sendRaw(request(kGet, "fixture:welcome.txt", c.flags & ~8u)));
            EXPECT_EQ(c.taken ? 0u : 4u, client.drainDownload());
        }
        if (!c.taken) ++refused;
        EXPECT_EQ(refused, sim.events("malformed-transfer").size());
        expectInStep(client, dir.dir());
        // The transfer's end comes before the two of the round trip (and the
        // download of the stored file after a put that was taken).
        const auto ends = sim.events("transfer-end");
        ASSERT_GE(ends.size(), 4u);
        // The round trip logs two ends, and a taken put's check download logs one more. So the
        // transfer under test is the fourth from last after a taken put (put, check download,
        // round-trip upload, round-trip download) and the third from last otherwise.
        const auto& end = ends[ends.size() - (c.upload && c.taken ? 4 : 3)];
        if (c.taken) {
            // A taken put is logged with the end code the client sent (30), and a taken get with
            // 0.
            EXPECT_EQ(c.upload ? "30" : "0", end.at(1));
        } else {
            // Every refused transfer is logged with status 4 and detail 0.
            EXPECT_EQ((std::vector<std::string>{"transfer-end", "4", "0"}), end);
        }
    }
}

TEST(EmulatorForms, AnUploadEndOutsideTheProtocolIsRefusedAndNothingStored)
{
    Emulator sim({.malformedExpected = true});
    ASSERT_TRUE(sim.ok());
    TempMailbox dir;
    const struct {
        unsigned code, detail;
        unsigned answer;  // the emulator's final answer
        bool stored;
    } cases[] = {
        {30, 0, 0, true},  {31, 0, 0, false}, {30, 1, 4, false},      {31, 7, 4, false}, {0, 0, 4, false},
        {6, 0, 4, false},  {29, 0, 4, false}, {32, 0, 4, false},      {4, 0, 4, false},  {0xFFFF, 0, 4, false},
    };
    // Of the cases, only end 30 with detail 0 stores the upload. End 31 with detail 0 is answered
    // 0 but stores nothing, and every other end is refused with 4.
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("end " + std::to_string(c.code) + " detail " + std::to_string(c.detail));
        Client client;
        ASSERT_TRUE(client.logIn());
        ASSERT_TRUE(client.sendRaw(request(kPut, client.workFile, 4)));
        EXPECT_EQ(0u, client.expect(kAnswer));
        ASSERT_TRUE(client.sendRaw(data("uploaded")));
        EXPECT_EQ(0u, client.expect(kAnswer));
        ASSERT_TRUE(client.sendRaw(twoWords(kEnd, c.code, c.detail)));
        EXPECT_EQ(c.answer, client.expect(kAnswer));
        if (c.answer != 0) ++refused;
        EXPECT_EQ(refused, sim.events("malformed-transfer").size());

        // What was stored: the work file downloads, or is no such file (2).
        const std::string down = dir.dir() + "/end.down";
        // With nothing stored, the download fails with -1, transfer class and code 2. This holds
        // whether the end was refused or answered 0.
        const int got = ual_recvfile(&client.st, down.c_str(), client.workFile.c_str(), 4);
        if (c.stored) {
            ASSERT_EQ(0, got);
            EXPECT_EQ("uploaded", readFile(down));
        } else {
            EXPECT_EQ(-1, got);
            EXPECT_EQ(UAL_CLASS_TRANSFER, client.st.errclass);
            EXPECT_EQ(2, client.st.code);
        }
        expectInStep(client, dir.dir());
    }
}

TEST(EmulatorForms, ADownloadAnswerOtherThanGoOnOrCancelEndsTheTransfer)
{
    Emulator sim({.malformedExpected = true});
    ASSERT_TRUE(sim.ok());
    TempMailbox dir;
    // 9000 bytes are more than one data message holds, so the download is still running when the
    // answer under test is sent.
    const std::string content(9000, 'd');
    const std::string local = dir.dir() + "/content";
    std::ofstream(local, std::ios::binary) << content;
    const struct {
        unsigned status, detail;
        unsigned next;  // the type of the emulator's next message
        unsigned word;  // its count or end code
    } cases[] = {
        {0, 0, kServerData, 4086}, {31, 0, kEnd, 31},  {1, 0, kEnd, 4},  {2, 0, kEnd, 4},     {4, 0, kEnd, 4},
        {6, 0, kEnd, 4},           {30, 0, kEnd, 4},   {32, 0, kEnd, 4}, {0xFFFF, 0, kEnd, 4}, {0, 1, kEnd, 4},
        {31, 2, kEnd, 4},
    };
    size_t refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("answer " + std::to_string(c.status) + " detail " + std::to_string(c.detail));
        Client client;
        ASSERT_TRUE(client.logIn());
        ASSERT_EQ(0, ual_sendfile(&client.st, local.c_str(), client.workFile.c_str(), 4));
        // The get with flag 8 is answered first, and the get without it starts the data; the first
        // data message carries 4086 bytes.
        ASSERT_TRUE(client.sendRaw(request(kGet, client.workFile, 4 | 8)));
        EXPECT_EQ(0u, client.expect(kAnswer));
        ASSERT_TRUE(client.sendRaw(request(kGet, client.workFile, 4)));
        EXPECT_EQ(4086u, client.expect(kServerData));
        // Status 0 with detail 0 goes on, and the next data message again carries 4086 bytes.
        // Status 31 with detail 0 ends the transfer with code 31 and is not a refusal. Every other
        // status or detail ends it with 4.
        ASSERT_TRUE(client.sendRaw(twoWords(kAnswer, c.status, c.detail)));
        EXPECT_EQ(c.word, client.expect(c.next));
        if (c.next == kServerData) {
            ASSERT_TRUE(client.sendRaw(twoWords(kAnswer, 0, 0)));
            EXPECT_EQ(0u, client.drainDownload());
        }
        // Only end code 4 is a refusal, so cancelling with 31 leaves the malformed-transfer count
        // unchanged.
        if (c.word == 4) ++refused;
        EXPECT_EQ(refused, sim.events("malformed-transfer").size());
        expectInStep(client, dir.dir());
        // The transfer's end comes before the two of the round trip.
        const auto ends = sim.events("transfer-end");
        ASSERT_GE(ends.size(), 3u);
        // The third entry matches the data sent: 4086 after one data message when the transfer
        // ended early, and all 9000 when it was drained.
        const std::vector<std::string> end{"transfer-end", c.next == kEnd ? std::to_string(c.word) : "0",
                                           c.next == kEnd ? "4086" : "9000"};
        EXPECT_EQ(end, ends[ends.size() - 3]);
    }
}

}  // namespace
