// Reading messages and their parts against the mail-server emulator: the
// client's reads (130, 131) of the sample mailbox's In Tray, the In Tray
// update (122) and the new-message count (110) as reading changes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"

namespace {

using testsupport::Emulator;

// The sample's first In Tray message ("Quarterly figures") read whole: its
// heading block (simserver/README.md), built from data/mailbox/store/demo:
// the title, the creator, the TO and CC names of its distribution list, and
// the creation date 1765180800 (20430 days and 8 hours after the epoch) in
// UTC. Imi_ReadLines hands lines back as two blanks, the line, a newline.
const char* const kHeading[] = {
    "Subject: Quarterly figures", "From: Smith / John / J / Sales / Acme / US", "To: DEMO / ORG",
    "Cc: Brown / Alice / Research / Globex / GB", "Date: 08 Dec 2025 08:00"};
// Its second text part (entry 3).
const char* const kFiguresText[] = {
    "Region      Q3      Q4", "North      120     135", "South       98     101", "East        77      90"};

template <std::size_t N>
std::string asRead(const char* const (&lines)[N])
{
    std::string out;
    for (const char* l : lines) out += std::string("  ") + l + "\n";
    return out;
}

class ImiReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.ShowX400MsgHeaders = 0;
        tGlobalConfig.IntrayPollInterval = 120;
        Imi_Disconnect();
        Err_Clear();
    }
    void TearDown() override
    {
        Imi_Disconnect();
        tGlobalConfig = savedConfig_;
        Err_Clear();
    }
    void login()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
    }
    // The In Tray's list (entry 1 of the root): the four messages of the
    // sample.
    int inTray()
    {
        int list = -1, count = -1;
        EXPECT_EQ(0, Imi_PrepareList(gUserFolderRef, 1, &list, &count)) << tGlobalError.lowText;
        EXPECT_EQ(4, count);
        return list;
    }
    // Reads a started read to its end, `step` lines a call; the text of all
    // calls, the number of calls, and the result of the last call.
    std::string readAll(int read, int step, int& calls, int& last)
    {
        std::string all;
        calls = 0;
        last = 0;
        while (last == 0 && calls < 100) {
            char* text = nullptr;
            last = Imi_ReadLines(read, step, &text);
            ++calls;
            if (last < 0) break;
            EXPECT_NE(nullptr, text);
            if (text) {
                all += text;
                std::free(text);
            }
        }
        return all;
    }

    GlobalConfigRecord savedConfig_{};
};

// A server that sends more lines than asked for: the read fails, no text
// grows with them, and the connection, with the announced line on its way,
// is lost: the next operation fails at once without traffic.
TEST_F(ImiReading, AServerSendingMoreLinesThanAskedLosesTheConnection)
{
    // Command 3, after the opening and the logon, is the read; the
    // emulator answers a read it does not hold with numbered lines.
    Emulator sim({.faults = {"ignore-count=3:500"}});
    ASSERT_TRUE(sim.ok());
    login();
    char* text = nullptr;
    EXPECT_EQ(-1, Imi_ReadLines(424242, 2, &text));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(1011, tGlobalError.lowNumber) << tGlobalError.lowText;
    EXPECT_EQ(1, fatalUALerror);
    size_t lines = 0;
    for (const auto& line : sim.events("reply"))
        if (line.size() > 1 && line[1] == "131") ++lines;
    EXPECT_GE(3u, lines) << "the two asked for and the one the second announced";
    const size_t commands = sim.events("command").size();
    EXPECT_EQ(-1, Imi_NewMessageCount());
    EXPECT_EQ(1043, tGlobalError.lowNumber);
    EXPECT_EQ(commands, sim.events("command").size());
}

TEST_F(ImiReading, AWholeMessageReadsItsHeadingToTheEndInSteps)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    login();
    const int tray = inTray();
    ASSERT_GT(tray, 0);
    const int read = Imi_StartRead(tray, 1, 1, 0, 0);
    ASSERT_GT(read, 0) << tGlobalError.lowText;
    int calls = 0, last = 0;
    const std::string text = readAll(read, 2, calls, last);
    EXPECT_EQ(1, last) << tGlobalError.lowText;
    EXPECT_EQ(asRead(kHeading), text) << "the heading only: the texts are read part by part";
    EXPECT_EQ(3, calls);  // 5 lines, 2 a call
    // The command went with the read mode of a whole message (0xA0).
    bool sawMode = false;
    for (const auto& line : sim.events("command")) {
        if (line.size() > 6 && line[1] == "130") sawMode = line[6] == "160";
    }
    EXPECT_TRUE(sawMode);
}

TEST_F(ImiReading, OnePartReadsAloneAndAStepEndsExactlyAtTheEnd)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    login();
    const int tray = inTray();
    int message = -1, parts = -1;
    ASSERT_EQ(0, Imi_PrepareList(tray, 1, &message, &parts)) << tGlobalError.lowText;
    EXPECT_EQ(3, parts);
    const int read = Imi_StartRead(message, 3, 0, 0, 0);
    ASSERT_GT(read, 0) << tGlobalError.lowText;
    int calls = 0, last = 0;
    const std::string text = readAll(read, 4, calls, last);
    EXPECT_EQ(1, last);
    EXPECT_EQ(1, calls);  // four lines asked, four lines there: the end comes with them
    EXPECT_EQ(asRead(kFiguresText), text);
}

TEST_F(ImiReading, TheInTrayUpdateSucceedsAndAReleasedReadStartsAgainAtTheTop)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    login();
    const int tray = inTray();
    EXPECT_EQ(0, Imi_UpdateIntrayList(tray)) << tGlobalError.lowText;
    // A read stopped after its first step, released, and started afresh
    // begins again at the first line.
    int read = Imi_StartRead(tray, 1, 1, 0, 0);
    ASSERT_GT(read, 0);
    char* text = nullptr;
    ASSERT_EQ(0, Imi_ReadLines(read, 1, &text));
    EXPECT_EQ(std::string("  Subject: Quarterly figures\n"), text);
    std::free(text);
    EXPECT_EQ(0, Imi_CancelItem(read));
    read = Imi_StartRead(tray, 1, 1, 0, 0);
    ASSERT_GT(read, 0);
    int calls = 0, last = 0;
    EXPECT_EQ(asRead(kHeading), readAll(read, 60, calls, last));
    EXPECT_EQ(1, last);
    EXPECT_EQ(1, calls);
}

TEST_F(ImiReading, AnUnknownListIsAFailure)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    login();
    EXPECT_EQ(-1, Imi_StartRead(999, 1, 1, 0, 0));
    EXPECT_EQ(1, Imi_UpdateIntrayList(999));
}

}  // namespace

namespace {

TEST_F(ImiReading, WithX400HeadersTheHeadingEndsWithTheX400Lines)
{
    tGlobalConfig.ShowX400MsgHeaders = 1;
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    login();
    const int tray = inTray();
    const int read = Imi_StartRead(tray, 1, 1, 0, 0);
    ASSERT_GT(read, 0) << tGlobalError.lowText;
    int calls = 0, last = 0;
    // The message is the In Tray's entry 1 of the user demo.
    const char* const x400[] = {"Importance: normal", "Message ID: demo.1"};
    EXPECT_EQ(asRead(kHeading) + asRead(x400), readAll(read, 60, calls, last));
    EXPECT_EQ(1, last);
    bool sawMode = false;
    for (const auto& line : sim.events("command")) {
        if (line.size() > 6 && line[1] == "130") sawMode = line[6] == "164";  // 0xA4
    }
    EXPECT_TRUE(sawMode);
}

}  // namespace
