// The mail-server interface: login and logout, the exchange, server errors
// and transport failures turned into messages, the connection-lost latch and
// the server-shutdown warning. Most tests talk to the emulator; those that
// need replies the emulator never sends (over-long fields, a lost request
// for a further reply) talk to a scripted server behind the library's
// socket seam.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog.h"
#include "corefixtures.h"
#include "emulator.h"
#include "errrec.h"
#include "exuak.h"
#include "gconfig.h"
#include "iserver.h"
#include "sessionlink.h"
#include "uparse.h"
#include "utrace.h"
#include "uwinlist.h"

namespace {

using testsupport::Emulator;
using testsupport::EmulatorOptions;
using LogLine = std::vector<std::string>;

constexpr const char* kPassword = "amberlin";

// ---------------------------------------------------------------------------
// What the session services were asked to show.

struct ShownError {
    int number;
    std::string text;
};
struct Question {
    std::string text, label1, label2, label3;
};
std::vector<ShownError> gShownErrors;
std::vector<Question> gQuestions;

void recordError()
{
    gShownErrors.push_back({tGlobalError.lowNumber, tGlobalError.lowText});
    Err_Clear();
}
void recordWarning() { Err_Clear(); }
int recordQuestion(const char* text, const char* l1, const char* l2, const char* l3)
{
    gQuestions.push_back({text ? text : "", l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : ""});
    return 1;
}

// ---------------------------------------------------------------------------
// Helpers.

// Field i of a command or reply line of the emulator's log (the line's first
// entry is the event name).
std::string field(const LogLine& line, size_t i) { return i + 1 < line.size() ? line[i + 1] : ""; }
size_t fieldCount(const LogLine& line) { return line.empty() ? 0 : line.size() - 1; }

// The log lines of one kind whose field 0 is code.
std::vector<LogLine> linesFor(const Emulator& sim, const char* event, const std::string& code)
{
    std::vector<LogLine> out;
    for (auto& line : sim.events(event))
        if (field(line, 0) == code) out.push_back(line);
    return out;
}

// The set 10 text of number formatted with the arguments, as the catalogue's
// built-in default gives it.
std::string message(int number, ...)
{
    char text[2000];
    va_list args;
    va_start(args, number);
    std::vsnprintf(text, sizeof text, Cat_Find(CAT_SET_ERRORS, number)->text, args);
    va_end(args);
    return text;
}

// The message of a failure that lost a request's reply: its reason, then
// the note that the request may have been carried out.
std::string lostReply(const std::string& reason) { return reason + "\n" + Cat_Text(CAT_SET_ERRORS, 1048); }

std::string orNameOf(const char* typed)
{
    char out[UPA_NAMESIZE];
    Upa_ParseName(typed, out);
    return out;
}

std::string packed(std::initializer_list<UalField> fields)
{
    UalStatus st{};
    char buffer[UAL_MSGSIZE];
    EXPECT_EQ(0, ual_packcommand(&st, buffer, fields));
    return buffer;
}

// A copy of the sample mailbox with further users and an In Tray count.
class Mailbox {
public:
    explicit Mailbox(const std::string& extraUsers = "", std::optional<std::string> intrayNew = std::nullopt)
    {
        std::ifstream in(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users");
        std::string users((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(users.empty());
        EXPECT_TRUE(coretest::writeFile(dir_ / "users", users + extraUsers));
        if (intrayNew) {
            EXPECT_TRUE(coretest::writeFile(dir_ / "intray-new", *intrayNew));
        }
    }
    const std::string& path() const { return dir_.path(); }

private:
    coretest::TempDir dir_;
};

EmulatorOptions withShutdown(long seconds)
{
    EmulatorOptions o;
    o.extraArgs = {"--shutdown-in", std::to_string(seconds)};
    return o;
}

// ---------------------------------------------------------------------------
// A scripted server: something listens on the service port so that the
// connect succeeds, and the library's socket seam serves the queued bytes
// (one queued piece per read at most, so a read never takes two blocks) and
// records what the client sends.

class ScriptedServer {
public:
    ScriptedServer()
    {
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(5150);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = listenFd_ >= 0 && setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
              bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listenFd_, 64) == 0;
        gActive = this;
        static const UalSocketCalls calls{recvHook, sendHook};
        ual_raw_setcalls(&calls);
    }
    ~ScriptedServer()
    {
        pieces_.clear();
        Imi_Disconnect();  // while the seam still answers
        ual_raw_setcalls(nullptr);
        gActive = nullptr;
        if (listenFd_ >= 0) close(listenFd_);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool ok() const { return ok_; }

    void handshake()
    {
        pieces_.push_back(std::string("\x02\x1c" "50" "\x1c\x03\0\0\0\0", 10));
        std::string answer = header(32, 32, 0, 0);
        answer += std::string("\x04\x00", 2);  // block size 1024
        answer.resize(32, '\0');
        pieces_.push_back(answer);
    }

    // One reply as one logical message, cut into blocks of 1024 bytes.
    void reply(const std::vector<std::string>& fields)
    {
        std::string text{"\x02\x1c"};
        for (const auto& f : fields) text += f + "\x1c";
        text += "\x03";
        message(text);
    }

    // Any bytes as one logical message.
    void message(const std::string& text)
    {
        const size_t data = 1024 - 8;
        for (size_t at = 0; at < text.size() || at == 0; at += data) {
            const size_t n = std::min(data, text.size() - at);
            const size_t left = text.size() - at - n;
            pieces_.push_back(header(static_cast<unsigned>(n + 8), static_cast<unsigned>(text.size()),
                                     static_cast<unsigned>(left), 0) +
                              text.substr(at, n));
            if (left == 0) break;
        }
    }

    // The opening and logon replies.
    void login(const std::string& ref, const std::string& workFile, const std::string& fullName,
               const std::string& folder)
    {
        handshake();
        reply({"100", ref, "0", "0", "0", "0", "0", "", "", "", "", workFile, "", "1"});
        reply({"102", ref, "0", "0", "0", "0", "0", fullName, folder});
    }

    // The client's logical messages in order (the block-size proposal and the
    // acknowledgements left out), each split into its fields.
    std::vector<std::vector<std::string>> commands() const
    {
        std::vector<std::vector<std::string>> out;
        std::string message;
        for (const std::string& block : sent_) {
            if (block.size() < 8) continue;
            const unsigned kind = get16(block, 6), left = get16(block, 4);
            if (kind != 0) continue;
            message += block.substr(8);
            if (left != 0) continue;
            if (message.size() >= 3 && message[0] == '\x02' && message[1] == '\x1c') {
                std::vector<std::string> fields;
                size_t start = 2;
                for (size_t fs; (fs = message.find('\x1c', start)) != std::string::npos; start = fs + 1)
                    fields.push_back(message.substr(start, fs - start));
                out.push_back(fields);
            }
            message.clear();
        }
        return out;
    }

    // Sending the further-reply request "52" fails as on a broken connection.
    bool failMoreRequest = false;

private:
    static std::string header(unsigned length, unsigned total, unsigned left, unsigned kind)
    {
        std::string h;
        for (unsigned v : {length, total, left, kind}) {
            h += static_cast<char>((v >> 8) & 0xff);
            h += static_cast<char>(v & 0xff);
        }
        return h;
    }
    static unsigned get16(const std::string& s, size_t at)
    {
        return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
    }
    static ssize_t recvHook(int, void* buffer, size_t count, int)
    {
        ScriptedServer* self = gActive;
        if (self == nullptr || self->pieces_.empty()) return 0;  // the server has closed
        std::string& piece = self->pieces_.front();
        const size_t n = std::min(count, piece.size());
        std::memcpy(buffer, piece.data(), n);
        piece.erase(0, n);
        if (piece.empty()) self->pieces_.pop_front();
        return static_cast<ssize_t>(n);
    }
    static ssize_t sendHook(int, const void* buffer, size_t count, int)
    {
        ScriptedServer* self = gActive;
        const std::string bytes(static_cast<const char*>(buffer), count);
        if (self != nullptr && self->failMoreRequest &&
            bytes.find(std::string("\x02\x1c" "52" "\x1c\x03")) != std::string::npos) {
            errno = EPIPE;
            return -1;
        }
        if (self != nullptr) self->sent_.push_back(bytes);
        return static_cast<ssize_t>(count);
    }

    static inline ScriptedServer* gActive = nullptr;
    int listenFd_ = -1;
    bool ok_ = false;
    std::deque<std::string> pieces_;
    std::vector<std::string> sent_;
};

// ---------------------------------------------------------------------------
// The fixture: a known configuration, recording session services, and no
// connection or latch left over from an earlier test.

class ImiSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.IntrayPollInterval = 120;
        savedServices_ = Csv_Install(SessionServices{recordError, recordWarning, recordQuestion});
        gShownErrors.clear();
        gQuestions.clear();
        Imi_Disconnect();
        Err_Clear();
    }
    void TearDown() override
    {
        Imi_Disconnect();
        ual_raw_setcalls(nullptr);
        Csv_Install(savedServices_);
        tGlobalConfig = savedConfig_;
        Err_Clear();
    }

    // Logs on as DEMO/ORG; a failure ends the test.
    void login(const char* password = kPassword)
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login(password, &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
    }

    // Has a server without a pending shutdown answer command 111, which
    // re-arms both stages of the shutdown warning.
    void rearmShutdownWarning()
    {
        Emulator sim;
        ASSERT_TRUE(sim.ok());
        login();
        lImi_WarnAboutShutdown();
        Imi_Disconnect();
        const auto replies = linesFor(sim, "reply", "111");
        ASSERT_EQ(1u, replies.size());
        ASSERT_EQ("0", field(replies[0], 7)) << "no shutdown pending";
    }

private:
    GlobalConfigRecord savedConfig_{};
    SessionServices savedServices_{};
};

using ImiLogin = ImiSession;
using ImiServerErrors = ImiSession;
using ImiLatch = ImiSession;
using ImiShutdownWarning = ImiSession;
using ImiNewMessageCount = ImiSession;
using ImiMends = ImiSession;

// ---------------------------------------------------------------------------
// The catalogue texts of the module, as the mail-server interface defines them.

TEST(ImiCatalogue, TextsAreThoseOfTheInterface)
{
    const struct {
        int set, number;
        const char* text;
    } texts[] = {
        {1, 4, "WARNING: Mailserver access will be disabled\nin %d minutes at %s"},
        {1, 5, "OK"},
        {10, 1003, "Too many windows are open.\nClose an unused window and try again."},
        {10, 1004, "User access to the mail server is disabled.\nTry again later or contact your System Administrator."},
        {10, 1005, "The user name %s is not registered.\nCheck your name in the Login window.\nIf the name is correct, contact your System Administrator."},
        {10, 1006, "The password is incorrect.\nCheck the Caps Lock key and type password again.\nIf you have forgotten your password, contact your system administrator."},
        {10, 1007, "The user is already signed on to the mail server.\nCheck that you are not still logged on at another workstation.\nIf not, contact your System Administrator."},
        {10, 1008, "The old password is incorrect."},
        {10, 1009, "Unexpected server error no. %d.\n"},
        {10, 1010, "Unexpected network error no. %d.\nRestart the Amberlin Client.\nIf the problem persists, contact your System Administrator."},
        {10, 1011, "Unexpected protocol error no. %d-%d.\nRestart the Amberlin Client.\nIf the problem persists, contact your System Administrator."},
        {10, 1012, "Connection to mail server lost.\nRestart the Amberlin Client.\nIf the problem persists, contact your System Administrator.\nerror no. %d-%d."},
        {10, 1013, "Unexpected server error %d-%d."},
        {10, 1024, "The character set specified in amlinconfig file is invalid.\nContact your System administrator\nor see the Amberlin Client Technical Guide."},
        {10, 1025, "The user name %s is ambiguous.\nMore than one user has this name.\nYou must add your Amberlin address."},
        {10, 1026, "You cannot modify items in the In Tray and Waste Basket.\nMove the item out of the In Tray or Waste Basket and try again."},
        {10, 1027, "You can only add folders to the Filing Cabinet.\nPlace this item within a folder."},
        {10, 1028, "You cannot add items to the In Tray."},
        {10, 1029, "You cannot move or delete the Waste Basket."},
        {10, 1031, "There is no reply list for this message."},
        {10, 1032, "Unable to initialise netowrk software.\nContact your system administrator."},
        {10, 1033, "Problem closing down the network connection.\nContact your system administrator."},
        {10, 1034, "Unknown server name.\nCheck the name of your mail server in the Login window.\nIf the name is correct, contact your system administrator."},
        {10, 1035, "Unable to get the Amberlin service from the services file.\nContact your system administrator."},
        {10, 1036, "Unable to initialise the connection to the server.\nContact your system administrator."},
        {10, 1037, "Unable to open the connection to the server.\nContact your system administrator."},
        {10, 1038, "Problem communicating with the server.\nContact your system administrator."},
        {10, 1039, "Problem communicating with the server.\nContact your system administrator."},
        {10, 1040, "Problem closing the connection to the server.\nContact your system administrator."},
        {10, 1041, "Problem configuring the connection to the server.\nContact your system administrator."},
        {10, 1042, "Amberlin Server Error %d.\nRestart the Amberlin Client.\nIf the problem persists, contact your system administrator.\n\nServer error report follows :\n"},
        {10, 1043, "The server connection has been lost.\nRestart the Amberlin Client."},
        {10, 1044, "You cannot modify the contents of composite items."},
        {10, 1045, "Out of disk space.\n\nFree up some disk space, restart the\nAmberlin Client and try again."},
        {10, 1046, "Unexpected file system error %d-%d."},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(std::to_string(t.set) + "/" + std::to_string(t.number));
        const CatalogueEntry* entry = Cat_Find(t.set, t.number);
        ASSERT_NE(nullptr, entry);
        EXPECT_STREQ(t.text, entry->text);
    }
}

// ---------------------------------------------------------------------------
// Login, the session reference, logout.

TEST_F(ImiLogin, OpeningAndLogonCarryTheirFieldsAndTheReferenceFollows)
{
    tGlobalConfig.HostTraceLevel = 3;
    std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_15");
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    int stamp = -1;
    const int folder = Imi_Login(kPassword, &stamp);
    ASSERT_GT(folder, 0) << tGlobalError.lowText;

    const auto commands = sim.events("command");
    const auto replies = sim.events("reply");
    ASSERT_EQ(2u, commands.size());
    ASSERT_EQ(2u, replies.size());
    const std::string ref = field(replies[0], 1);
    const std::string orName = orNameOf("DEMO/ORG");
    const std::string anyValue = "\x01";  // checked separately
    const std::vector<std::string> expected[] = {
        {"100", "0", "0", "16", "", "Motif Client Version A.01.01.00", "1", "ISO8859_15", "3", "", orName},
        {"102", ref, "0", "1", orName, anyValue, "-1", "", "", "0"},
    };
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE("command " + expected[c][0]);
        ASSERT_EQ(expected[c].size(), fieldCount(commands[c]));
        for (size_t i = 0; i < expected[c].size(); ++i)
            if (expected[c][i] != anyValue) {
                EXPECT_EQ(expected[c][i], field(commands[c], i)) << "field " << i;
            }
    }
    const std::string scrambled = field(commands[1], 5);
    EXPECT_EQ(16u, scrambled.size());
    EXPECT_EQ(std::string::npos, scrambled.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ(1u, sim.events("logon-ok").size());

    // What the module keeps from the two replies.
    EXPECT_EQ(std::stoi(ref), gUARef);
    EXPECT_EQ(field(replies[0], 11), gszHostWorkFile);
    EXPECT_EQ(std::stoi(field(replies[0], 13)), stamp);
    EXPECT_EQ(field(replies[1], 7), szGlobalFullUserName);
    EXPECT_EQ(std::stoi(field(replies[1], 8)), gUserFolderRef);
    EXPECT_EQ(gUserFolderRef, folder);

    // Every later command carries the session reference.
    EXPECT_EQ(0, Imi_NewMessageCount()) << tGlobalError.lowText;
    EXPECT_EQ(0, Imi_Disconnect());
    const auto later = sim.events("command");
    ASSERT_EQ(5u, later.size());
    const std::vector<std::string> tail[] = {{"110", ref, "0", "0"}, {"103", ref, "0", "1"}, {"101", ref, "0", "0"}};
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(tail[c], std::vector<std::string>(later[2 + c].begin() + 1, later[2 + c].end()));
    EXPECT_EQ(0, fatalUALerror);
    EXPECT_EQ(-1, gDataBlock.socket);
}

TEST_F(ImiLogin, FailedConnectGives1037AndASecondLoginConnectsAgain)
{
    int stamp = 0;
    EXPECT_EQ(-1, Imi_Login(kPassword, &stamp));  // nobody listens
    EXPECT_EQ(1037, tGlobalError.lowNumber);
    EXPECT_EQ(message(1037), tGlobalError.lowText);
    EXPECT_EQ(0, fatalUALerror);
    EXPECT_EQ(-1, gDataBlock.socket);

    Emulator sim;
    ASSERT_TRUE(sim.ok());
    Err_Clear();
    login();
    EXPECT_EQ(0, tGlobalError.lowNumber);
    EXPECT_EQ(2u, sim.events("command").size());
}

TEST_F(ImiLogin, UnknownServerNameGives1034)
{
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "no-such-host.invalid");
    int stamp = 0;
    EXPECT_EQ(-1, Imi_Login(kPassword, &stamp));
    EXPECT_EQ(1034, tGlobalError.lowNumber);
    EXPECT_EQ(message(1034), tGlobalError.lowText);
    EXPECT_EQ(0, fatalUALerror);
}

// ---------------------------------------------------------------------------
// Server errors: each error of the table, given by the emulator on the
// command after the logon, becomes its message.

TEST_F(ImiServerErrors, EachErrorGivesItsMessage)
{
    enum Arg { None, User, Error };
    const struct {
        int error;
        int message;
        Arg arg;
        bool report;  // the server's report (command 180) is appended
        bool latch;
    } cases[] = {
        {556, 1003, None, false, false},  {569, 1024, None, false, false},  {573, 1044, None, false, false},
        {602, 1004, None, false, false},  {650, 1005, User, false, false},  {651, 1005, User, false, false},
        {652, 1005, User, false, false},  {653, 1005, User, false, false},  {654, 1025, User, false, false},
        {655, 1006, None, false, false},  {656, 1006, None, false, false},  {657, 1006, None, false, false},
        {658, 1007, None, false, false},  {801, 1026, None, false, false},  {1503, 1026, None, false, false},
        {2404, 1026, None, false, false}, {2501, 1026, None, false, false}, {2704, 1026, None, false, false},
        {1301, 1031, None, false, false}, {1302, 1031, None, false, false}, {1751, 1008, None, false, false},
        {1752, 1008, None, false, false}, {2402, 1028, None, false, false}, {2403, 1027, None, false, false},
        {2701, 1029, None, false, false}, {2702, 1029, None, false, false}, {5003, 1042, Error, true, true},
        {4711, 1009, Error, true, false}, {1, 1009, Error, true, false},    {659, 1009, Error, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("server error " + std::to_string(c.error));
        gShownErrors.clear();
        Emulator sim({.faults = {"server-error=3:" + std::to_string(c.error) + ":-7:12"}});
        ASSERT_TRUE(sim.ok());
        login();
        Err_Clear();
        EXPECT_EQ(-1, Imi_NewMessageCount());

        std::string expected = c.arg == User    ? message(c.message, "DEMO/ORG")
                               : c.arg == Error ? message(c.message, c.error)
                                                : message(c.message);
        const auto reports = linesFor(sim, "command", "180");
        if (c.report) {
            ASSERT_EQ(1u, reports.size());
            const std::vector<std::string> sent = {"180", std::to_string(gUARef), "0", "0", std::to_string(c.error),
                                                   "-7", "12"};
            EXPECT_EQ(sent, std::vector<std::string>(reports[0].begin() + 1, reports[0].end()));
            const auto answer = linesFor(sim, "reply", "180");
            ASSERT_EQ(1u, answer.size());
            expected += "\n" + field(answer[0], 7) + "\n" + field(answer[0], 8);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        EXPECT_EQ(c.message, tGlobalError.lowNumber);
        EXPECT_EQ(expected, tGlobalError.lowText);
        if (c.arg == User) {
            EXPECT_NE(std::string::npos, std::string(tGlobalError.lowText).find("DEMO/ORG"));
        }
        EXPECT_EQ(c.latch ? 1 : 0, fatalUALerror);
        EXPECT_TRUE(gShownErrors.empty()) << "the caller shows the message";
        Imi_Disconnect();
    }
}

TEST_F(ImiServerErrors, NoReportIsAskedForWhileTheLatchIsSet)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    login();
    char reply[] = "\x02\x1c" "110\x1c" "1\x1c" "0\x1c" "0\x1c" "4711\x1c" "0\x1c" "0\x1c\x03";
    char* fields[UAL_MAXFIELDS];
    UalStatus st{};
    ASSERT_EQ(0, ual_unpackreply(&st, reply, fields, UAL_MAXFIELDS));
    fatalUALerror = 1;
    EXPECT_EQ(4711, lImi_CheckServerErr(fields));
    EXPECT_EQ(1009, tGlobalError.lowNumber);
    EXPECT_EQ(message(1009, 4711), tGlobalError.lowText);
    EXPECT_TRUE(linesFor(sim, "command", "180").empty());
    // Without an error nothing is written.
    Err_Clear();
    char clean[] = "\x02\x1c" "110\x1c" "1\x1c" "0\x1c" "0\x1c" "0\x1c\x03";
    ASSERT_EQ(0, ual_unpackreply(&st, clean, fields, UAL_MAXFIELDS));
    EXPECT_EQ(0, lImi_CheckServerErr(fields));
    EXPECT_EQ(0, tGlobalError.lowNumber);
}

// A command whose fixed fields are wrong is refused by the server (4003,
// qualifier 5 the field): the exchange fails with the unexpected-error
// message and the server's report, and the connection goes on.
TEST_F(ImiServerErrors, AMalformedCommandIsAnErrorWithTheServersReport)
{
    Emulator sim({.malformedExpected = true});
    ASSERT_TRUE(sim.ok());
    login();
    const struct {
        const char* what;
        std::string command;
        int field;
    } cases[] = {
        {"110 without field 3", packed({{0 | UAL_INT, 110}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}}), 3},
        {"111 with field 2 at 1",
         packed({{0 | UAL_INT, 111}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 1}, {3 | UAL_ULONG, 0ul}}), 2},
        {"105 asking with 1",
         packed({{0 | UAL_INT, 105}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {4 | UAL_ULONG, 1ul}, {11 | UAL_INT, 0}}),
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Err_Clear();
        char buffer[UAL_MSGSIZE];
        std::strcpy(buffer, c.command.c_str());
        char* fields[UAL_MAXFIELDS];
        UalStatus st{};
        EXPECT_EQ(1, lImi_SendAndCheck(&st, buffer, fields));
        EXPECT_EQ(1009, tGlobalError.lowNumber);
        const auto reports = linesFor(sim, "command", "180");
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ("4003", field(reports.back(), 4));
        EXPECT_EQ(std::to_string(c.field), field(reports.back(), 5));
        const auto answer = linesFor(sim, "reply", "180");
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(message(1009, 4003) + "\n" + field(answer.back(), 7) + "\n" + field(answer.back(), 8),
                  tGlobalError.lowText);
        EXPECT_EQ(0, fatalUALerror);
        Err_Clear();
        EXPECT_EQ(0, Imi_NewMessageCount()) << "the next command is answered";
    }
    EXPECT_EQ(3u, sim.events("malformed-command").size());
}

TEST_F(ImiServerErrors, TheReturnedErrorIsTracedWhenMessagesAreOn)
{
    Emulator sim({.faults = {"server-error=3:658"}});
    ASSERT_TRUE(sim.ok());
    login();
    coretest::TraceCapture trace(TRACE_MSGS);
    EXPECT_EQ(-1, Imi_NewMessageCount());
    EXPECT_NE(std::string::npos, trace.text().find("lImi_CheckServerError returns 658"));
}

// ---------------------------------------------------------------------------
// Transport failures.

TEST_F(ImiServerErrors, TransportFailuresGiveTheirMessages)
{
    const struct {
        int errclass, code, detail;
        int message;
        enum { None, Step, ClassCode } args;
        bool latch;
        int closed = 0;  // the library closed the connection on the failure
    } cases[] = {
        {0, 28, 0, 1045, decltype(cases[0].args)::None, true},
        {0, 13, 0, 1046, decltype(cases[0].args)::ClassCode, false},
        {3, 97, 1, 1032, decltype(cases[0].args)::None, true},
        {3, 97, 2, 1033, decltype(cases[0].args)::None, true},
        {3, 1, 3, 1034, decltype(cases[0].args)::None, false},
        {3, 2, 4, 1035, decltype(cases[0].args)::None, true},
        {3, 24, 5, 1036, decltype(cases[0].args)::None, true},
        {3, 111, 6, 1037, decltype(cases[0].args)::None, true},
        {3, 104, 7, 1038, decltype(cases[0].args)::None, true},
        {3, 32, 8, 1039, decltype(cases[0].args)::None, true},
        {3, 9, 9, 1040, decltype(cases[0].args)::None, true},
        {3, 22, 10, 1041, decltype(cases[0].args)::None, true},
        {3, 22, 11, 1010, decltype(cases[0].args)::Step, true},
        {3, 22, 0, 1010, decltype(cases[0].args)::Step, true},
        {4, 32, 0, 1011, decltype(cases[0].args)::ClassCode, false},
        {4, 21, 0, 1011, decltype(cases[0].args)::ClassCode, true, 1},
        {4, 33, 0, 1011, decltype(cases[0].args)::ClassCode, true, 1},
        {5, 9, 0, 1012, decltype(cases[0].args)::ClassCode, false},
        {1, 2, 0, 1013, decltype(cases[0].args)::ClassCode, false},
        {2, 3, 0, 1013, decltype(cases[0].args)::ClassCode, false},
        {6, 7, 3, 1013, decltype(cases[0].args)::ClassCode, false},
        {9, 1, 0, 1013, decltype(cases[0].args)::ClassCode, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.errclass) + " code " + std::to_string(c.code) + " step " +
                     std::to_string(c.detail) + (c.closed ? " closed" : ""));
        for (int latched : {0, 1}) {
            gShownErrors.clear();
            Err_Clear();
            fatalUALerror = latched;
            const UalStatus st{1, c.errclass, c.code, c.detail, c.closed, 0};
            coretest::TraceCapture trace(TRACE_MSGS);
            lImi_ReportFailure(&st);
            if (latched) {
                // Once the connection is lost every failure reads so.
                EXPECT_EQ(1043, tGlobalError.lowNumber);
                EXPECT_EQ(1, fatalUALerror);
                EXPECT_TRUE(gShownErrors.empty());
                continue;
            }
            const std::string expected = c.args == decltype(c.args)::Step        ? message(c.message, c.detail)
                                         : c.args == decltype(c.args)::ClassCode ? message(c.message, c.errclass, c.code)
                                                                                 : message(c.message);
            if (c.message == 1045) {
                // Shown at once, which empties the record.
                ASSERT_EQ(1u, gShownErrors.size());
                EXPECT_EQ(1045, gShownErrors[0].number);
                EXPECT_EQ(expected, gShownErrors[0].text);
                EXPECT_EQ(0, tGlobalError.lowNumber);
            } else {
                EXPECT_TRUE(gShownErrors.empty());
                EXPECT_EQ(c.message, tGlobalError.lowNumber);
                EXPECT_EQ(expected, tGlobalError.lowText);
            }
            EXPECT_EQ(c.latch ? 1 : 0, fatalUALerror);
            EXPECT_NE(std::string::npos,
                      trace.text().find("error is " + std::to_string(c.errclass) + "-" + std::to_string(c.code)));
        }
    }
    fatalUALerror = 0;
}

// ---------------------------------------------------------------------------
// The connection-lost latch.

// The new-message count (110) through the exchange; its result.
int exchangeCount()
{
    char buffer[UAL_MSGSIZE];
    std::strcpy(buffer, packed({{0 | UAL_INT, 110}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}}).c_str());
    char* fields[UAL_MAXFIELDS];
    UalStatus st{};
    return lImi_SendAndCheck(&st, buffer, fields);
}

// After the failure that set it, every operation fails at once with 1043 and
// sends nothing; Imi_Disconnect clears it and a new login works.
void expectLatchedUntilDisconnect(const Emulator& sim)
{
    const size_t commandsBefore = sim.events("command").size();
    const size_t connectsBefore = sim.events("connect").size();
    EXPECT_EQ(-1, Imi_NewMessageCount());
    EXPECT_EQ(1043, tGlobalError.lowNumber);
    EXPECT_EQ(message(1043), tGlobalError.lowText);
    lImi_WarnAboutShutdown();
    EXPECT_EQ(1, exchangeCount());
    EXPECT_EQ(1043, tGlobalError.lowNumber);
    EXPECT_EQ(1, fatalUALerror);
    EXPECT_EQ(0, Imi_Disconnect());
    EXPECT_EQ(0, fatalUALerror);
    EXPECT_EQ(commandsBefore, sim.events("command").size()) << "nothing reaches the server, not even 103 or 101";
    EXPECT_EQ(connectsBefore, sim.events("connect").size());
}

TEST_F(ImiLatch, SetByANetworkFailureUntilDisconnect)
{
    Emulator sim({.faults = {"close-after-command=3"}});
    ASSERT_TRUE(sim.ok());
    login();
    EXPECT_EQ(-1, Imi_NewMessageCount());
    EXPECT_EQ(1038, tGlobalError.lowNumber) << tGlobalError.lowText;
    EXPECT_EQ(1, fatalUALerror);
    expectLatchedUntilDisconnect(sim);
    login();
    EXPECT_EQ(2u, sim.events("logon-ok").size());
}

// What became of a command, handed back by the call: a reply that came
// tells done or refused (5003 too: the server answered); a command that went
// out and whose reply could not be read whole, for whatever reason, may have
// been carried out: its outcome is unknown, the message says so, and the
// connection is lost; nothing is sent while the latch is set.
TEST_F(ImiLatch, TheOutcomeComesBackWithTheCallAndEveryLostReplyIsUnknown)
{
    const struct {
        const char* fault;  // on command 3 or its reply, message 3
        ImiOutcome outcome;
        bool latched;
    } cases[] = {
        {"", IMI_OUTCOME_DONE, false},
        {"server-error=3:1234", IMI_OUTCOME_REFUSED, false},
        {"server-error=3:5003", IMI_OUTCOME_REFUSED, true},
        {"close-after-command=3", IMI_OUTCOME_UNKNOWN, true},
        {"close-mid-block=3", IMI_OUTCOME_UNKNOWN, true},
        {"malformed-reply=3", IMI_OUTCOME_UNKNOWN, true},
        {"bad-block=3", IMI_OUTCOME_UNKNOWN, true},
        {"huge-block=3", IMI_OUTCOME_UNKNOWN, true},
        {"oversized-reply=3", IMI_OUTCOME_UNKNOWN, true},
        {"nul-in-reply=3:4", IMI_OUTCOME_UNKNOWN, true},
    };
    const std::string note = std::string("\n") + Cat_Text(CAT_SET_ERRORS, 1048);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Emulator sim({.faults = c.fault[0] != '\0' ? std::vector<std::string>{c.fault} : std::vector<std::string>{}});
        ASSERT_TRUE(sim.ok());
        login();
        Err_Clear();
        ImiOutcome outcome = static_cast<ImiOutcome>(-1);
        int days = 0, size = 0;
        char command[IMI_PRINTCOMMANDSIZE] = "";
        const int result = Imi_GetSetUserConfig(0, &days, &size, command, &outcome);
        EXPECT_EQ(c.outcome, outcome);
        EXPECT_EQ(c.outcome == IMI_OUTCOME_DONE ? 0 : 1, result);
        const std::string text = tGlobalError.lowText;
        if (c.outcome == IMI_OUTCOME_UNKNOWN) {
            ASSERT_GT(text.size(), note.size());
            EXPECT_EQ(note, text.substr(text.size() - note.size())) << text;
            EXPECT_EQ(std::string::npos, text.find(note + note)) << "the note is given once";
        } else {
            EXPECT_EQ(std::string::npos, text.find(Cat_Text(CAT_SET_ERRORS, 1048))) << text;
        }
        EXPECT_EQ(c.latched ? 1 : 0, fatalUALerror);
        if (fatalUALerror != 0) {
            // Latched: the next command is not sent.
            const std::size_t sent = sim.events("command").size();
            outcome = IMI_OUTCOME_UNKNOWN;
            EXPECT_EQ(1, Imi_DeleteItem(gUserFolderRef, 1, &outcome));
            EXPECT_EQ(IMI_OUTCOME_NOTSENT, outcome);
            EXPECT_EQ(1043, tGlobalError.lowNumber);
            EXPECT_EQ(sent, sim.events("command").size());
        }
        Imi_Disconnect();
    }
}

TEST_F(ImiLatch, SetByServerError5003UntilDisconnect)
{
    Emulator sim({.faults = {"server-error=3:5003:1:2"}});
    ASSERT_TRUE(sim.ok());
    login();
    EXPECT_EQ(-1, Imi_NewMessageCount());
    EXPECT_EQ(1042, tGlobalError.lowNumber);
    EXPECT_EQ(1, fatalUALerror);
    // The report was fetched although the latch had just been set.
    const auto commands = sim.events("command");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ("180", field(commands.back(), 0));
    expectLatchedUntilDisconnect(sim);
}

TEST_F(ImiLatch, ClearedByAFailedLogin)
{
    Emulator sim({.faults = {"server-error=3:5003"}});
    ASSERT_TRUE(sim.ok());
    login();
    EXPECT_EQ(-1, Imi_NewMessageCount());
    ASSERT_EQ(1, fatalUALerror);
    const size_t commands = sim.events("command").size();
    int stamp = 0;
    EXPECT_EQ(-1, Imi_Login(kPassword, &stamp));
    EXPECT_EQ(1043, tGlobalError.lowNumber);
    EXPECT_EQ(0, fatalUALerror);
    EXPECT_EQ(-1, gDataBlock.socket);
    EXPECT_EQ(commands, sim.events("command").size());
    login();
    EXPECT_EQ(2u, sim.events("logon-ok").size());
}

// Waits, with a deadline, until the emulator's log holds `count` events of
// the kind `name`.
bool waitForEvents(const Emulator& sim, const char* name, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sim.events(name).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The emulator logs the end of a session before it closes the socket: waits
// until that close has reached the client's end of the connection.
bool waitForTheServersClose()
{
    pollfd p{gDataBlock.socket, static_cast<short>(POLLIN | POLLRDHUP), 0};
    return gDataBlock.socket >= 0 && ::poll(&p, 1, 20000) == 1;
}

// Shortens the limit of inactivity on the waits for the server for a scope.
class ShortReplyLimit {
public:
    explicit ShortReplyLimit(int ms) : saved_(ual_setreplytimeout(ms)) {}
    ~ShortReplyLimit() { ual_setreplytimeout(saved_); }
    ShortReplyLimit(const ShortReplyLimit&) = delete;
    ShortReplyLimit& operator=(const ShortReplyLimit&) = delete;

private:
    int saved_;
};

// A server that takes a command and never answers it: after the limit the
// connection is given up as one lost in the middle of the reply (the same
// message, the note that the request may have been carried out, the latch),
// and the server sees the connection closed.
TEST_F(ImiLatch, AServerThatStopsAnsweringIsALostReplyAfterTheLimit)
{
    const ShortReplyLimit limit(400);
    const struct {
        const char* fault;
        bool givenUp;  // the client ended the wait and closed the connection
    } cases[] = {
        {"close-after-command=3", false},
        {"stall=3", true},
    };
    std::vector<GlobalErrorRecord> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Emulator sim({.faults = {c.fault}});
        ASSERT_TRUE(sim.ok());
        login();
        ImiOutcome outcome = IMI_OUTCOME_NOTSENT;
        int days = 0, size = 0;
        char command[IMI_PRINTCOMMANDSIZE] = "";
        EXPECT_EQ(1, Imi_GetSetUserConfig(0, &days, &size, command, &outcome));
        EXPECT_EQ(1038, tGlobalError.lowNumber);
        EXPECT_NE(std::string::npos, std::string(tGlobalError.lowText).find(message(1048))) << tGlobalError.lowText;
        EXPECT_EQ(IMI_OUTCOME_UNKNOWN, outcome);
        EXPECT_EQ(1, fatalUALerror);
        if (c.givenUp) {
            EXPECT_EQ(-1, gDataBlock.socket) << "the connection is closed";
        }
        seen.push_back(tGlobalError);
        EXPECT_TRUE(waitForEvents(sim, "disconnect", 1)) << "the server saw the connection end";
        expectLatchedUntilDisconnect(sim);
    }
    ASSERT_EQ(2u, seen.size());
    EXPECT_STREQ(seen[0].lowText, seen[1].lowText) << "told as the connection lost in the reply";
}

// The server ended the connection between two commands: the next command is
// not sent, and the user is told that the connection is lost (restart), not
// that the command may have been carried out.
TEST_F(ImiLatch, ACommandAfterTheServerEndedTheConnectionIsNotSentAndToldAsLost)
{
    Emulator sim({.faults = {"close-after-reply=3"}});
    ASSERT_TRUE(sim.ok());
    login();
    EXPECT_GE(Imi_NewMessageCount(), 0) << "command 3 is answered";
    ASSERT_TRUE(waitForEvents(sim, "disconnect", 1));
    ASSERT_TRUE(waitForTheServersClose());
    const size_t commands = sim.events("command").size();

    ImiOutcome outcome = IMI_OUTCOME_UNKNOWN;
    int days = 0, size = 0;
    char command[IMI_PRINTCOMMANDSIZE] = "";
    EXPECT_EQ(1, Imi_GetSetUserConfig(0, &days, &size, command, &outcome));
    EXPECT_EQ(1043, tGlobalError.lowNumber);
    EXPECT_EQ(message(1043), tGlobalError.lowText) << "no word of a request that may have been carried out";
    EXPECT_EQ(IMI_OUTCOME_NOTSENT, outcome);
    EXPECT_EQ(1, fatalUALerror);
    EXPECT_EQ(-1, gDataBlock.socket);
    EXPECT_EQ(commands, sim.events("command").size()) << "nothing reached the server";
    expectLatchedUntilDisconnect(sim);
}

// The same for a transfer: a download or upload after the server ended the
// connection is not started, and is told as the lost connection.
TEST_F(ImiLatch, ATransferAfterTheServerEndedTheConnectionIsToldAsLost)
{
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        Emulator sim({.faults = {"close-after-reply=3"}});
        ASSERT_TRUE(sim.ok());
        login();
        EXPECT_GE(Imi_NewMessageCount(), 0);
        ASSERT_TRUE(waitForEvents(sim, "disconnect", 1));
        ASSERT_TRUE(waitForTheServersClose());
        coretest::TempDir dir;
        const std::string local = dir / "file";
        ASSERT_TRUE(coretest::writeFile(dir / "file", "text\n"));
        UalStatus st{};
        const int r = upload ? ual_sendfile(&st, local.c_str(), "wk", 4) : ual_recvfile(&st, local.c_str(), "wk", 4);
        EXPECT_EQ(-1, r);
        lImi_ReportFailure(&st);
        EXPECT_EQ(1043, tGlobalError.lowNumber);
        EXPECT_EQ(1, fatalUALerror);
        EXPECT_TRUE(sim.events("put").empty());
        EXPECT_TRUE(sim.events("get").empty());
        Imi_Disconnect();
    }
}

// ---------------------------------------------------------------------------
// The server-shutdown warning.

struct WarningSeen {
    bool given;
    long minutes;  // from the reply to the first 111
    std::string time;
};

// The warning as it reads for the first reply to 111 in the log.
std::string expectedWarning(const Emulator& sim)
{
    const auto replies = linesFor(sim, "reply", "111");
    if (replies.empty()) return "(no reply to 111)";
    const time_t when = std::stol(field(replies[0], 7));
    const long left = std::stol(field(replies[0], 8));
    char hhmm[16];
    struct tm local;
    localtime_r(&when, &local);
    std::strftime(hhmm, sizeof hhmm, "%H:%M", &local);
    return "WARNING: Mailserver access will be disabled\nin " + std::to_string(left / 60) + " minutes at " + hhmm;
}

TEST_F(ImiShutdownWarning, GivenAtItsThresholds)
{
    const struct {
        int interval;
        long secondsLeft;
        bool warned;
    } cases[] = {
        {600, 650, true},   // d = 50: the sixty-second warning, 10 minutes
        {600, 120, true},   // d = -480: the sixty-second warning
        {600, 850, true},   // d = 250: the five-minute warning
        {0, 1000, false},   // d = 1000: too early
        {0, 299, true},     // d just below 300
        {100, 500, false},  // d = 400
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + ", " + std::to_string(c.secondsLeft) + " s left");
        rearmShutdownWarning();
        gQuestions.clear();
        tGlobalConfig.IntrayPollInterval = c.interval;
        Emulator sim(withShutdown(c.secondsLeft));
        ASSERT_TRUE(sim.ok());
        login();
        EXPECT_EQ(0, Imi_NewMessageCount());
        // Every reply of an exchange carried the flag: 100, 102 and 110.
        const auto asked = linesFor(sim, "command", "111");
        EXPECT_EQ(3u, asked.size());
        for (const auto& line : asked) EXPECT_EQ("0", field(line, 3));
        if (!c.warned) {
            EXPECT_TRUE(gQuestions.empty());
            continue;
        }
        ASSERT_EQ(1u, gQuestions.size()) << "warned once per stage";
        EXPECT_EQ(expectedWarning(sim), gQuestions[0].text);
        EXPECT_EQ("OK", gQuestions[0].label1);
        EXPECT_EQ("", gQuestions[0].label2);
        EXPECT_EQ("", gQuestions[0].label3);
        Imi_Disconnect();
    }
}

TEST_F(ImiShutdownWarning, AtMostTwicePerShutdown)
{
    rearmShutdownWarning();
    gQuestions.clear();
    tGlobalConfig.IntrayPollInterval = 600;
    const struct {
        long secondsLeft;
        size_t warningsSoFar;
    } steps[] = {{850, 1}, {650, 2}, {850, 2}, {650, 2}, {120, 2}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.secondsLeft) + " s left");
        Emulator sim(withShutdown(s.secondsLeft));
        ASSERT_TRUE(sim.ok());
        login();
        EXPECT_EQ(s.warningsSoFar, gQuestions.size());
        Imi_Disconnect();
    }
}

TEST_F(ImiShutdownWarning, NoShutdownPendingReArmsBothStages)
{
    rearmShutdownWarning();
    gQuestions.clear();
    tGlobalConfig.IntrayPollInterval = 600;
    const struct {
        bool rearmFirst;
        size_t warningsSoFar;
    } steps[] = {{false, 1}, {false, 1}, {true, 2}, {false, 2}};
    for (const auto& s : steps) {
        if (s.rearmFirst) rearmShutdownWarning();
        Emulator sim(withShutdown(650));
        ASSERT_TRUE(sim.ok());
        login();
        EXPECT_EQ(s.warningsSoFar, gQuestions.size());
        Imi_Disconnect();
    }
}

// ---------------------------------------------------------------------------
// The new-message count.

TEST_F(ImiNewMessageCount, IsTheServersCount)
{
    const struct {
        std::optional<std::string> fixture;
        int count;
    } cases[] = {{std::nullopt, 0}, {"3\n", 3}, {" 17 ", 17}, {"0", 0}, {"1000000", 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture.value_or("(no file)"));
        Mailbox box("", c.fixture);
        Emulator sim({.mailbox = box.path()});
        ASSERT_TRUE(sim.ok());
        login();
        coretest::TraceCapture trace(TRACE_MSGS);
        EXPECT_EQ(c.count, Imi_NewMessageCount());
        EXPECT_NE(std::string::npos, trace.text().find("New intray msgs is " + std::to_string(c.count)));
        Imi_Disconnect();
    }
}

// ---------------------------------------------------------------------------
// Mend: strings from replies are cut to the buffers that take them.

TEST_F(ImiMends, ReplyStringsAreCutToTheirBuffers)
{
    ScriptedServer server;
    ASSERT_TRUE(server.ok());
    const std::string workFile(300, 'w'), fullName(2000, 'n');
    server.login("77", workFile, fullName, "9");
    int stamp = 0;
    ASSERT_EQ(9, Imi_Login(kPassword, &stamp)) << tGlobalError.lowText;
    EXPECT_EQ(77, gUARef);
    EXPECT_EQ(workFile.substr(0, IMI_HOSTFILESIZE - 1), gszHostWorkFile);
    EXPECT_EQ(fullName.substr(0, IMI_FULLNAMESIZE - 1), szGlobalFullUserName);
    EXPECT_STREQ("", gszLastDLCheck);

    // A report longer than the message slot.
    const std::string line7(1990, 'r'), line8(1990, 's');
    server.reply({"110", "77", "0", "0", "4711", "0", "0"});
    server.reply({"180", "77", "0", "0", "0", "0", "0", line7, line8});
    EXPECT_EQ(-1, Imi_NewMessageCount());
    EXPECT_EQ(1009, tGlobalError.lowNumber);
    const std::string text = tGlobalError.lowText;
    EXPECT_EQ(sizeof tGlobalError.lowText - 1, text.size());
    EXPECT_EQ((message(1009, 4711) + "\n" + line7).substr(0, text.size()), text);
}

// Mend: the report is fetched with buffers of its own, so the reply that the
// caller still reads is intact afterwards.
TEST_F(ImiMends, TheReportLeavesTheCallersReplyAlone)
{
    ScriptedServer server;
    ASSERT_TRUE(server.ok());
    server.login("5", "wk1", "Demo User", "1");
    login();
    server.reply({"131", "5", "0", "0", "4711", "3", "4", "caller-seven", "caller-eight", "caller-nine"});
    server.reply({"180", "5", "0", "0", "0", "0", "0", "report-one", "report-two"});
    char buffer[UAL_MSGSIZE];
    std::strcpy(buffer, packed({{0 | UAL_INT, 131}, {1 | UAL_INT, 5}, {2 | UAL_INT, 0}}).c_str());
    char* fields[UAL_MAXFIELDS];
    UalStatus st{};
    EXPECT_EQ(1, lImi_SendAndCheck(&st, buffer, fields));
    const std::vector<std::string> expected = {"131", "5", "0", "0", "4711", "3", "4", "caller-seven", "caller-eight",
                                               "caller-nine"};
    EXPECT_EQ(expected, std::vector<std::string>(fields, fields + expected.size()));
    EXPECT_EQ(message(1009, 4711) + "\nreport-one\nreport-two", tGlobalError.lowText);
    const auto sent = server.commands();
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ((std::vector<std::string>{"180", "5", "0", "0", "4711", "3", "4"}), sent[3]);
}

// Mend: a reply that was not received whole has no verdict; no field of a
// failed exchange is read.
TEST_F(ImiMends, AFailedExchangeIsNeverAnAnswer)
{
    const struct {
        const char* what;
        bool replyComes;      // a reply whose r8 reads 5 arrives
        bool moreRequestFails;
        int message;
        int latch;
    } cases[] = {
        {"no reply at all", false, false, 1038, 1},
        {"the reply announced another, and asking for it failed", true, true, 1039, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        ASSERT_TRUE(server.ok());
        server.login("5", "wk1", "Demo User", "1");
        login();
        if (c.replyComes) server.reply({"110", "5", "0", "1", "0", "0", "0", "0", "5"});
        server.failMoreRequest = c.moreRequestFails;
        EXPECT_EQ(-1, Imi_NewMessageCount());
        EXPECT_EQ(c.message, tGlobalError.lowNumber);
        EXPECT_EQ(c.latch, fatalUALerror);

        // The exchange itself: every field reads empty after the failure.
        Imi_Disconnect();
        server.login("5", "wk1", "Demo User", "1");
        login();
        if (c.replyComes) server.reply({"110", "5", "0", "1", "0", "0", "0", "0", "5"});
        char buffer[UAL_MSGSIZE];
        std::strcpy(buffer, packed({{0 | UAL_INT, 110}, {1 | UAL_INT, 5}, {2 | UAL_INT, 0}}).c_str());
        char* fields[UAL_MAXFIELDS];
        UalStatus st{};
        EXPECT_EQ(1, lImi_SendAndCheck(&st, buffer, fields));
        for (int i = 0; i < UAL_MAXFIELDS; ++i) EXPECT_STREQ("", fields[i]) << "field " << i;
    }
}

TEST_F(ImiMends, AMalformedReplyIsAProtocolErrorAndNoAnswer)
{
    const struct {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"no STX", std::string("X\x1c" "110\x1c" "5\x1c" "0\x1c" "0\x1c" "0\x1c" "0\x1c" "0\x1c" "0\x1c" "5\x1c\x03"), 22},
        {"no FS before the ETX", std::string("\x02\x1c" "110\x1c" "5\x1c" "0\x1c" "0\x1c" "0\x1c" "0\x1c" "0\x1c" "0\x1c" "5\x03"), 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        ASSERT_TRUE(server.ok());
        server.login("5", "wk1", "Demo User", "1");
        login();
        server.message(c.bytes);
        EXPECT_EQ(-1, Imi_NewMessageCount());
        EXPECT_EQ(1011, tGlobalError.lowNumber);
        EXPECT_EQ(lostReply(message(1011, UAL_CLASS_PROTOCOL, c.code)), tGlobalError.lowText);
        EXPECT_EQ(1, fatalUALerror) << "a refused reply may have announced another: the connection is lost";
        EXPECT_EQ(-1, gDataBlock.socket);
    }
}

// Mend: a single-reply command whose reply still announces another leaves
// the connection ready for the next command.
TEST_F(ImiMends, AnnouncedRepliesAreReadBeforeTheNextCommand)
{
    ScriptedServer server;
    ASSERT_TRUE(server.ok());
    server.login("5", "wk1", "Demo User", "1");
    login();
    server.reply({"110", "5", "0", "1", "0", "0", "0", "0", "4"});
    server.reply({"110", "5", "0", "1", "0", "0", "0", "0", "99"});
    server.reply({"110", "5", "0", "0", "0", "0", "0", "0", "98"});
    server.reply({"110", "5", "0", "0", "0", "0", "0", "0", "6"});
    EXPECT_EQ(4, Imi_NewMessageCount()) << tGlobalError.lowText;
    EXPECT_EQ(0, gDataBlock.replyExpected);
    EXPECT_EQ(6, Imi_NewMessageCount()) << tGlobalError.lowText;
    EXPECT_EQ(0, fatalUALerror);
}

// Mend: an error reply that announces further replies: they are drained
// before the report is asked for, and the connection takes the next command.
TEST_F(ImiMends, AnErrorReplyThatAnnouncesMoreIsDrainedFirst)
{
    Emulator sim({.faults = {"server-error=3:4711:1:2"}});
    ASSERT_TRUE(sim.ok());
    login();
    char buffer[UAL_MSGSIZE];
    std::strcpy(buffer, packed({{0 | UAL_INT, 131}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {6 | UAL_TEXT, "3"}}).c_str());
    char* fields[UAL_MAXFIELDS];
    UalStatus st{};
    EXPECT_EQ(1, lImi_SendAndCheck(&st, buffer, fields));
    EXPECT_EQ(1009, tGlobalError.lowNumber);
    const auto answer = linesFor(sim, "reply", "180");
    ASSERT_EQ(1u, answer.size());
    EXPECT_EQ(message(1009, 4711) + "\n" + field(answer[0], 7) + "\n" + field(answer[0], 8), tGlobalError.lowText);
    EXPECT_EQ(0, fatalUALerror);

    // On the wire: the error reply, then every announced reply after its 52,
    // then the report.
    std::vector<std::string> seen;
    bool after131 = false;
    for (const auto& line : sim.log()) {
        if (line[0] == "command" && field(line, 0) == "131") after131 = true;
        if (!after131) continue;
        if (line[0] == "command" || line[0] == "reply") seen.push_back(line[0] + " " + field(line, 0) + " " + field(line, 3) + " " + field(line, 4));
        if (line[0] == "more") seen.push_back("more");
    }
    const std::vector<std::string> expected = {
        "command 131  ",   "reply 131 1 4711", "more", "reply 131 1 0", "more", "reply 131 1 0", "more",
        "reply 131 0 0",   "command 180 0 4711", "reply 180 0 0",
    };
    EXPECT_EQ(expected, seen);

    EXPECT_EQ(0, Imi_NewMessageCount()) << tGlobalError.lowText;
}

TEST_F(ImiMends, ADrainThatFailsSetsTheLatch)
{
    // Reply messages: 1 for 100, 2 for 102, 3 the error reply, 4 the first
    // announced reply, which breaks off.
    Emulator sim({.faults = {"server-error=3:4711", "close-mid-block=4"}});
    ASSERT_TRUE(sim.ok());
    login();
    char buffer[UAL_MSGSIZE];
    std::strcpy(buffer, packed({{0 | UAL_INT, 131}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {6 | UAL_TEXT, "3"}}).c_str());
    char* fields[UAL_MAXFIELDS];
    UalStatus st{};
    EXPECT_EQ(1, lImi_SendAndCheck(&st, buffer, fields));
    EXPECT_EQ(1009, tGlobalError.lowNumber);
    EXPECT_EQ(message(1009, 4711), tGlobalError.lowText) << "no report without a connection";
    EXPECT_EQ(1, fatalUALerror);
    EXPECT_TRUE(linesFor(sim, "command", "180").empty());
    expectLatchedUntilDisconnect(sim);
}

// Mend: a refused block or reply loses the connection, so that no later
// command reads the reply of the one before it: the rest of a refused block
// may still be on its way, and a malformed reply that came whole cannot say
// whether it announced another.
TEST_F(ImiMends, ARefusedReplyLosesTheConnection)
{
    const struct {
        const char* fault;  // on reply message 3, the poll's
        int code;
    } cases[] = {
        {"oversized-reply=3", UAL_PE_REPLYSIZE},
        {"bad-block=3", UAL_PE_REPLYSIZE},
        {"huge-block=3", UAL_PE_REPLYSIZE},
        {"malformed-reply=3", UAL_PE_REPLYSTX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Emulator sim({.faults = {c.fault}});
        ASSERT_TRUE(sim.ok());
        login();
        EXPECT_EQ(-1, Imi_NewMessageCount());
        EXPECT_EQ(1011, tGlobalError.lowNumber);
        EXPECT_EQ(lostReply(message(1011, UAL_CLASS_PROTOCOL, c.code)), tGlobalError.lowText);
        EXPECT_EQ(1, fatalUALerror);
        expectLatchedUntilDisconnect(sim);
    }
}

// Mend: a reply with a NUL byte inside (the text form carries none) cannot
// be taken whole. Wherever the NUL stands, and whether the reply announced
// another or not, the operation fails with the protocol error, the
// connection is closed and counts as lost: the next command fails with 1043
// instead of with 4-32 for a further reply that nobody reads.
TEST_F(ImiMends, ANulInsideAReplyLosesTheConnection)
{
    enum Operation { Poll, List, Read };
    // Reply messages: 1 the opening, 2 the logon; the poll's reply is 3. A
    // list or read first prepares the In Tray's list (3); the list's entries
    // are 4 on, the read's start is 4 and its lines 5 on.
    const struct {
        const char* fault;
        Operation operation;
    } cases[] = {
        {"nul-in-reply=3:1", Poll},     // before the flags field
        {"nul-in-reply=3:4", Poll},     // right after it
        {"nul-in-reply=3:last", Poll},  // in the last field
        {"nul-in-reply=3:etx", Poll},   // right before the ETX
        {"nul-in-reply=4:4", List},     // the first entry, which announces the next
        {"nul-in-reply=5:1", List},     // an entry in the middle of the list
        {"nul-in-reply=6:last", List},
        {"nul-in-reply=5:4", Read},     // the first line, which announces the next
        {"nul-in-reply=6:9", Read},     // a line in the middle of the read, in its text
        {"nul-in-reply=7:etx", Read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Emulator sim({.faults = {c.fault}});
        ASSERT_TRUE(sim.ok());
        login();
        switch (c.operation) {
        case Poll: EXPECT_EQ(-1, Imi_NewMessageCount()); break;
        case List: {
            int list = -1, count = -1;
            ASSERT_EQ(0, Imi_PrepareList(gUserFolderRef, 1, &list, &count)) << tGlobalError.lowText;
            WindowRecord* win = Uwl_AddNewWin("In Tray", "", "", "", "");
            ASSERT_NE(nullptr, win);
            win->ListRef = list;
            EXPECT_EQ(1, Imi_ListChildren(win, nullptr));
            EXPECT_EQ(nullptr, win->FirstChild) << "no entry of a failed list is kept";
            Uwl_DeleteWin(win);
            break;
        }
        case Read: {
            int list = -1, count = -1;
            ASSERT_EQ(0, Imi_PrepareList(gUserFolderRef, 1, &list, &count)) << tGlobalError.lowText;
            const int read = Imi_StartRead(list, 1, 1, 0, 0);
            ASSERT_GT(read, 0) << tGlobalError.lowText;
            char* text = nullptr;
            EXPECT_EQ(-1, Imi_ReadLines(read, 5, &text));
            EXPECT_EQ(nullptr, text);
            std::free(text);
            break;
        }
        }
        EXPECT_EQ(1u, sim.events("fault").size()) << "the spoilt reply was the operation's";
        EXPECT_EQ(1011, tGlobalError.lowNumber);
        // The poll's request went out through the exchange: its reply is
        // lost. A listing or a read changes nothing at the server.
        const std::string reason = message(1011, UAL_CLASS_PROTOCOL, UAL_PE_REPLYFS);
        EXPECT_EQ(c.operation == Poll ? lostReply(reason) : reason, tGlobalError.lowText);
        EXPECT_EQ(1, fatalUALerror);
        EXPECT_EQ(-1, gDataBlock.socket);
        expectLatchedUntilDisconnect(sim);
    }
}

// Mend: a login that fails once connected leaves no half-built state, and the
// next attempt starts clean.
TEST_F(ImiMends, AFailedLoginLeavesNothingBehind)
{
    const struct {
        std::vector<std::string> faults;
        const char* password;
        int message;
    } cases[] = {
        {{"server-error=1:556"}, kPassword, 1003},
        {{"server-error=2:654"}, kPassword, 1025},
        {{"close-after-command=2"}, kPassword, 1038},
        {{}, "wrong", 1005},
        {{"server-error=2:5003"}, kPassword, 1042},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.empty() ? std::string("wrong password") : c.faults[0]);
        {
            Emulator bad({.faults = c.faults});
            ASSERT_TRUE(bad.ok());
            int stamp = 0;
            EXPECT_EQ(-1, Imi_Login(c.password, &stamp));
            EXPECT_EQ(c.message, tGlobalError.lowNumber) << tGlobalError.lowText;
            EXPECT_EQ(0, fatalUALerror);
            EXPECT_EQ(-1, gDataBlock.socket) << "the connection is closed";
            EXPECT_EQ(0, gDataBlock.replyExpected);
            EXPECT_EQ(0, gUARef);
            EXPECT_EQ(0, gUserFolderRef);
            EXPECT_STREQ("", gszHostWorkFile);
            EXPECT_STREQ("", szGlobalFullUserName);
        }
        Emulator good;
        ASSERT_TRUE(good.ok());
        Err_Clear();
        login();
        const auto commands = good.events("command");
        ASSERT_EQ(2u, commands.size());
        EXPECT_EQ("0", field(commands[0], 1)) << "the opening carries no old reference";
        Imi_Disconnect();
    }
}

// Mend: -1 is the login's failure, so a logon reply whose user folder reads
// -1 cannot be taken: it is refused as a bad reply, and the login leaves no
// connection or session behind (the caller counts none as held). Any other
// number is the user folder.
TEST_F(ImiMends, ALogonReplyNamingTheFailureAsFolderIsRefused)
{
    const struct {
        const char* folder;
        int result;
    } cases[] = {
        {"-1", -1},
        {"-2", -2},
        {"0", 0},
        {"12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("user folder ") + c.folder);
        Err_Clear();
        ScriptedServer server;
        ASSERT_TRUE(server.ok());
        server.login("5", "wk1", "Demo User", c.folder);
        int stamp = -5;
        EXPECT_EQ(c.result, Imi_Login(kPassword, &stamp));
        if (c.result == -1) {
            EXPECT_EQ(1011, tGlobalError.lowNumber);
            EXPECT_EQ(message(1011, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSIZE), tGlobalError.lowText);
            EXPECT_EQ(-1, gDataBlock.socket) << "the connection is closed";
            EXPECT_EQ(0, fatalUALerror);
            EXPECT_EQ(0, gUARef);
            EXPECT_EQ(0, gUserFolderRef);
            EXPECT_STREQ("", gszHostWorkFile);
            EXPECT_STREQ("", szGlobalFullUserName);
            EXPECT_EQ(-5, stamp);
        } else {
            EXPECT_EQ(0, tGlobalError.lowNumber) << tGlobalError.lowText;
            EXPECT_GE(gDataBlock.socket, 0);
            EXPECT_EQ(c.result, gUserFolderRef);
            EXPECT_STREQ("Demo User", szGlobalFullUserName);
            EXPECT_EQ(1, stamp);
        }
    }
}

// Mend: the password is never traced or logged, and the command buffer that
// held it is wiped.

TEST_F(ImiMends, ThePasswordIsNeitherTracedNorLoggedNorLeftBehind)
{
    // A long user name pushes the password past the end of the reply that
    // later fills the same buffer.
    const std::string userName(sizeof tGlobalConfig.UserName - 1, 'q');
    const std::string password = "Zq7pw3xK";
    Mailbox box(userName + "\t" + userName + "\t" + password + "\tLong Name\n");
    Emulator sim({.mailbox = box.path()});
    ASSERT_TRUE(sim.ok());
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "%s", userName.c_str());

    std::memset(tGlobalError.lowText, 0, sizeof tGlobalError.lowText);

    const struct {
        const char* typed;
        bool succeeds;
    } cases[] = {{"wrongpw1", false}, {password.c_str(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.succeeds ? "right password" : "wrong password");
        const std::string typed = c.typed;
        int stamp = 0;
        int result;
        std::string traced;
        {
            coretest::TraceCapture trace(TRACE_FUNCS | TRACE_MSGS);
            result = Imi_Login(typed.c_str(), &stamp);
            traced = trace.text();
        }
        EXPECT_EQ(c.succeeds, result > 0) << tGlobalError.lowText;
        EXPECT_NE(std::string::npos, traced.find("Imi_Login"));
        EXPECT_EQ(std::string::npos, traced.find(typed));
        EXPECT_EQ(nullptr, memmem(gDataBlock.messageBuffer, sizeof gDataBlock.messageBuffer, typed.data(), typed.size()));
        EXPECT_EQ(std::string::npos, std::string(tGlobalError.lowText).find(typed));
        Imi_Disconnect();
    }
    const auto commands = linesFor(sim, "command", "102");
    ASSERT_EQ(2u, commands.size());
    for (const auto& line : sim.log())
        for (const auto& f : line) {
            EXPECT_EQ(std::string::npos, f.find(password)) << "logged in the clear";
            EXPECT_EQ(std::string::npos, f.find("wrongpw1")) << "logged in the clear";
        }
}

}  // namespace
