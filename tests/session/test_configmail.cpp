// The Configure Mail logic (sconfigmail) against the emulator, with the
// dialogs replaced by a recorder (fakeconfigmail.h), the error box and the
// question box by hooks: fetching and sending the three server settings,
// the one-sub-dialog rule, the checks of the preferences, the password
// change and the masked entry of the password fields.
#include <gtest/gtest.h>

#include "emulator.h"
#include "fakeconfigmail.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "sconfigmail.h"
#include "sdialogs.h"
#include "serror.h"
#include "utrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One error box: its numbers (from the title) and its text.
struct Box {
    int user = 0;
    int low = 0;
    std::string text;
};
std::vector<Box> gBoxes;

// Hook in place of the error box: it keeps the message and reads the two numbers out of the title.
// A title "Error No. 1255-1209" gives user 1255 and low 1209. A title not in that form fails the
// running test, but the box is still recorded, with 0 in any number not read. The third argument
// is ignored.
void recordBox(const char* message, const char* title, int)
{
    Box b;
    b.text = message;
    EXPECT_EQ(2, std::sscanf(title, "Error No. %d-%d", &b.user, &b.low)) << title;
    gBoxes.push_back(b);
}

// One question put to the user: its text and the labels of its three buttons, recorded in call
// order.
struct Question {
    std::string text, label1, label2, label3;
};
std::vector<Question> gQuestions;
// The reply the question hook gives. The tests use 1 for Yes, 2 for No and 0 for a closed
// question. SetUp resets it to 2 so that an unplanned question is answered No.
int gAnswer = 2;

// Hook in place of the question box: it records the question and returns gAnswer without showing
// anything.
int answer(const char* q, const char* l1, const char* l2, const char* l3)
{
    gQuestions.push_back({q, l1, l2, l3});
    return gAnswer;
}

using Line = std::vector<std::string>;

// Field k of a log line of the emulator (the line's first entry is the
// event's name).
std::string field(const Line& line, size_t k)
{
    // Index 0 holds the event's name, so field k is entry k + 1. For a command, field 0 is its
    // code and field 4 is entry 5. A short line gives "<missing>", so an expectation fails with a
    // readable value instead of reading past the end.
    return k + 1 < line.size() ? line[k + 1] : std::string("<missing>");
}

// Picks the emulator's "command" events whose code matches, in the order they were sent, so back()
// is the latest command.
std::vector<Line> commands(const testsupport::Emulator& sim, const std::string& code)
{
    std::vector<Line> out;
    for (auto& c : sim.events("command"))
        if (c.size() > 1 && c[1] == code) out.push_back(c);
    return out;
}

// The password scrambling as the emulator's README describes it, undone: key
// from field 11 of the opening reply; byte i of the password is
// c ^ ((value[i] * 7 + i) & 0xff), written as two hex digits.
std::string unscramble(const std::string& hex, const std::string& field11)
{
    // The key comes from every byte of field 11: h starts at 5381 and takes h * 33 + byte for each
    // byte, wrapping in 32 bits.
    uint32_t h = 5381;
    for (unsigned char b : field11) h = h * 33 + b;
    int value[8];
    // Eight key values follow from h, one per password byte. Each is (h >> 16) % 26 + 1, so it
    // lies in 1..26.
    for (int i = 0; i < 8; ++i) {
        h = h * 1103515245u + 12345u;
        value[i] = static_cast<int>((h >> 16) % 26) + 1;
    }
    std::string out;
    // Two hex digits make one byte. The loop stops after eight bytes or when fewer than two digits
    // remain, so a longer password is cut to its first eight characters and a trailing odd digit
    // is dropped.
    for (size_t i = 0; i + 1 < hex.size() && i / 2 < 8; i += 2) {
        // std::stoi with base 16 throws on digits that are not hex, which ends the test with an
        // error.
        const int c = std::stoi(hex.substr(i, 2), nullptr, 16);
        // With value[0] = 3, byte 0 is XORed with (3 * 7 + 0) & 0xff = 21. Hex "74" (116) XOR 21
        // gives 97, which is 'a'.
        out += static_cast<char>(c ^ ((value[i / 2] * 7 + static_cast<int>(i / 2)) & 0xff));
    }
    return out;
}

// Each test starts from a known global state: the configuration is pointed at the local emulator
// as the demo user, the error and question boxes are hooked, and the globals that Configure Mail
// fetches and stores are zeroed. TearDown undoes all of this.
class ConfigMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy is taken before any change, so TearDown can restore every field the tests
        // touch.
        saved_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.AddSelfToDLs = 1;
        // Drops any session left by an earlier test, so a test that never logs on really has no
        // session.
        Imi_Disconnect();
        Err_Clear();
        Ser_InstallSessionServices();
        // The previous hooks are kept so that TearDown can put them back.
        oldBox_ = Ser_SetErrorBoxHook(recordBox);
        oldQuestion_ = Sdg_SetQuestionHook(answer);
        gBoxes.clear();
        gQuestions.clear();
        gAnswer = 2;
        fakeconfig::reset();
        // gConfigWinCount counts the open sub-dialogs. The other three hold the fetched server
        // settings, so each test's expectations about them start from zero.
        gConfigWinCount = 0;
        gWBClearDays = 0;
        gDLReadSize = 0;
        gszPrintCmd[0] = '\0';
    }
    void TearDown() override
    {
        // The session is closed before the hooks and the configuration are restored.
        Imi_Disconnect();
        Ser_SetErrorBoxHook(oldBox_);
        Sdg_SetQuestionHook(oldQuestion_);
        tGlobalConfig = saved_;
        gConfigWinCount = 0;
        Err_Clear();
    }

    // A fatal assertion here only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test. A failed logon prints the low-level error number
    // and text.
    static void login(const char* password = "amberlin")
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login(password, &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
    }

    // Logs on to the running emulator; with `fetch`, fetches the settings as
    // Configure Mail does, and no box comes up.
    static void logOn(const testsupport::Emulator& sim, bool fetch)
    {
        // Fails at once if the emulator did not start, since every later step needs it.
        ASSERT_TRUE(sim.ok());
        ASSERT_NO_FATAL_FAILURE(login());
        if (!fetch) return;
        // The same call the Configure Mail command makes; it fetches the three server settings
        // into the globals.
        Sco_ShowMainConfigDialog();
        ASSERT_TRUE(gBoxes.empty());
    }

    // Exactly one error box came up, of the user-level number `user`, with the
    // low-level number `low`, or with a reason (any but 0) for kAnyReason.
    static constexpr int kAnyReason = -1;
    // Fatal when the count is wrong, so that gBoxes[0] is only read when exactly one box exists.
    static void expectOneBox(int user, int low)
    {
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(user, gBoxes[0].user);
        if (low == kAnyReason) {
            EXPECT_NE(0, gBoxes[0].low) << "the reason is shown";
        } else {
            EXPECT_EQ(low, gBoxes[0].low);
        }
    }

    // Filled by SetUp and copied back by TearDown.
    GlobalConfigRecord saved_{};
    SerErrorBoxHook oldBox_ = nullptr;
    SdgQuestionHook oldQuestion_ = nullptr;
};

// ---- Fetching the settings and opening the dialogs ----

TEST_F(ConfigMail, EveryConfigureMailFetchesTheServerSettingsAndAsksForTheDialog)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, false));

    // The first fetch after logon fills the three server settings and asks the recorder for the
    // main dialog once.
    Sco_ShowMainConfigDialog();
    EXPECT_TRUE(gBoxes.empty());
    // The demo user's settings in data/mailbox/store/demo.
    EXPECT_EQ(7, gWBClearDays);
    EXPECT_EQ(100, gDLReadSize);
    EXPECT_STREQ("lpr -P office", gszPrintCmd);
    EXPECT_EQ(1u, fakeconfig::of("main").size());

    // A second request fetches again; whether a second dialog appears is the
    // view's decision (it keeps the one that is up).
    Sco_ShowMainConfigDialog();
    // Both requests sent a 105 command. A 0 in field 4 marks a fetch, as opposed to the 59 that a
    // set carries in the later tests.
    const auto gets = commands(sim, "105");
    ASSERT_EQ(2u, gets.size());
    for (const Line& get : gets) EXPECT_EQ("0", field(get, 4));
    EXPECT_EQ(2u, fakeconfig::of("main").size());
    // The main dialog is not a sub-dialog, so the sub-dialog count stays at zero.
    EXPECT_EQ(0, gConfigWinCount);
}

TEST_F(ConfigMail, AFailedFetchShows1251AndOpensWithTheValuesFetchedLast)
{
    // No session: the fetch fails without reaching a server.
    gWBClearDays = 3;
    gDLReadSize = 44;
    std::snprintf(gszPrintCmd, sizeof gszPrintCmd, "lp");
    Sco_ShowMainConfigDialog();
    ASSERT_NO_FATAL_FAILURE(expectOneBox(1251, kAnyReason));
    EXPECT_EQ(0u, gBoxes[0].text.find("Unable to read current configuration settings.\n\nSee the Amberlin "
                                      "Client Technical Guide and enter settings again.\n"))
        << gBoxes[0].text;
    // The main dialog opens all the same, showing the preset values.
    EXPECT_EQ(1u, fakeconfig::of("main").size());
    EXPECT_EQ(3, gWBClearDays);
    EXPECT_EQ(44, gDLReadSize);
    EXPECT_STREQ("lp", gszPrintCmd);
}

TEST_F(ConfigMail, OnlyOneSubDialogOpensAtATime)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
    // With the count at 1, as if the preferences dialog were open, its OK stores the values and
    // brings the count back to 0.
    gConfigWinCount = 1;
    ASSERT_EQ(1, Sco_ConfigPrefsOK(1, "250", "14", "72"));
    Sco_ConfigPrintOK("lp -d hall");
    ASSERT_TRUE(gBoxes.empty());
    // The client-only settings are changed after the OK. The dialog shows 64 and 0 from these,
    // while list size and days come from what was stored.
    tGlobalConfig.TextWidth = 64;
    tGlobalConfig.AddSelfToDLs = 0;

    // Opening a sub-dialog takes the count from 0 to 1.
    Sco_UserConfigButton(SCO_OPT_PREFERENCES);
    EXPECT_EQ(1, gConfigWinCount);
    auto prefs = fakeconfig::of("prefs");
    ASSERT_EQ(1u, prefs.size());
    EXPECT_EQ(0, prefs[0].addSelf);
    EXPECT_EQ("250", prefs[0].text1);
    EXPECT_EQ("14", prefs[0].text2);
    EXPECT_EQ("64", prefs[0].text3);

    // Every button, the auto dialogs' included, answers 1267 while it is open.
    for (ConfigOption option = SCO_OPT_PASSWORD; option <= SCO_OPT_AUTOREPLY; ++option) {
        SCOPED_TRACE(option);
        gBoxes.clear();
        fakeconfig::reset();
        Sco_UserConfigButton(option);
        // A refusal because another dialog is open has low number 0: it has no lower-level reason.
        ASSERT_NO_FATAL_FAILURE(expectOneBox(1267, 0));
        EXPECT_EQ(0u, gBoxes[0].text.find("You may only use one configuration option at\nonce. Close the "
                                          "current configuration window\nbefore using this command."));
        // Nothing is shown while the preferences dialog is still open.
        EXPECT_TRUE(fakeconfig::shown().empty());
        EXPECT_EQ(1, gConfigWinCount);
    }

    // After Cancel the next one opens.
    gBoxes.clear();
    // Cancel frees the single slot, so the next button opens its dialog.
    Sco_UserCancel(SCO_OPT_PREFERENCES);
    EXPECT_EQ(0, gConfigWinCount);
    Sco_UserConfigButton(SCO_OPT_PASSWORD);
    EXPECT_EQ(1u, fakeconfig::of("passwd").size());
    EXPECT_EQ(1, gConfigWinCount);
    Sco_UserCancel(SCO_OPT_PASSWORD);
    Sco_UserConfigButton(SCO_OPT_PRINTER);
    auto printer = fakeconfig::of("printer");
    ASSERT_EQ(1u, printer.size());
    // The printer dialog shows the command stored by the OK earlier in this test.
    EXPECT_EQ("lp -d hall", printer[0].text1);
    EXPECT_EQ(1, gConfigWinCount);
    Sco_UserCancel(SCO_OPT_PRINTER);
    EXPECT_EQ(0, gConfigWinCount);
    // A Cancel too many never takes the count below zero.
    Sco_UserCancel(SCO_OPT_PRINTER);
    EXPECT_EQ(0, gConfigWinCount);
    EXPECT_TRUE(gBoxes.empty());
}

// ---- Preferences ----

TEST_F(ConfigMail, PreferencesAreCheckedBeforeAnythingIsStoredOrSent)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, true));

    struct Case {
        const char* listSize;
        const char* days;
        const char* width;
        int low;  // 0: taken
    };
    // Read from these cases: list size is 0..999 with optional leading blanks and sign but nothing
    // trailing, days are 0..99, and width is 20..80. A refusal raises box 1255 with low 1209 for
    // the list size, 1210 for the days or 1211 for the width.
    const Case cases[] = {
        {"999", "7", "72", 0},   {"1000", "7", "72", 1209}, {"-1", "7", "72", 1209},
        {"5x", "7", "72", 1209}, {"", "7", "72", 1209},     {"5 ", "7", "72", 1209},
        {" 5", "7", "72", 0},    {"0", "0", "72", 0},       {"+7", "99", "72", 0},
        {"100", "100", "72", 1210}, {"100", "-1", "72", 1210}, {"100", "7x", "72", 1210},
        {"100", "7", "20", 0},   {"100", "7", "80", 0},     {"100", "7", "19", 1211},
        {"100", "7", "81", 1211}, {"100", "7", "", 1211},
        // The first failing check is the one reported.
        {"abc", "500", "5", 1209}, {"10", "500", "5", 1210},
        // Out of the range of an int: refused, never wrapped into range.
        {"4294967396", "7", "72", 1209}, {"100", "7", "-4294967216", 1211},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.listSize + "\" \"" + c.days + "\" \"" + c.width + "\"");
        gBoxes.clear();
        // A successful OK closes the dialog, so each case reopens it.
        gConfigWinCount = 1;
        const int listBefore = gDLReadSize;
        const int daysBefore = gWBClearDays;
        const int widthBefore = tGlobalConfig.TextWidth;
        const int addSelfBefore = tGlobalConfig.AddSelfToDLs;
        const size_t setsBefore = commands(sim, "105").size();
        // The add-self flag is flipped each case, so a success shows that the new value was stored
        // and a refusal shows that the old value stayed.
        const int addSelf = 1 - addSelfBefore;

        const int result = Sco_ConfigPrefsOK(addSelf, c.listSize, c.days, c.width);
        const auto sets = commands(sim, "105");
        if (c.low == 0) {
            EXPECT_EQ(1, result);
            // The streamed gBoxes[0] is only evaluated when the expectation fails, which is when
            // gBoxes is not empty.
            EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].user << "-" << gBoxes[0].low;
            EXPECT_EQ(0, gConfigWinCount);
            // atoi reads " 5" as 5 and "+7" as 7, the values the accepted cases should store.
            EXPECT_EQ(std::atoi(c.listSize), gDLReadSize);
            EXPECT_EQ(std::atoi(c.days), gWBClearDays);
            EXPECT_EQ(std::atoi(c.width), tGlobalConfig.TextWidth);
            EXPECT_EQ(addSelf, tGlobalConfig.AddSelfToDLs);
            // All three server values went out together.
            ASSERT_EQ(setsBefore + 1, sets.size());
            const Line& set = sets.back();
            // A set carries 59 in field 4. Field 6 holds the days, field 7 the printer command
            // (still the fetched one) and field 9 the list size, all in one command.
            EXPECT_EQ("59", field(set, 4));
            EXPECT_EQ(std::to_string(gWBClearDays), field(set, 6));
            EXPECT_EQ("lpr -P office", field(set, 7));
            EXPECT_EQ(std::to_string(gDLReadSize), field(set, 9));
        } else {
            EXPECT_EQ(0, result);
            ASSERT_NO_FATAL_FAILURE(expectOneBox(1255, c.low));
            EXPECT_EQ(0u, gBoxes[0].text.find("Preferences NOT changed.\n"));
            EXPECT_EQ(1, gConfigWinCount) << "the dialog stays open";
            EXPECT_EQ(listBefore, gDLReadSize);
            EXPECT_EQ(daysBefore, gWBClearDays);
            EXPECT_EQ(widthBefore, tGlobalConfig.TextWidth);
            EXPECT_EQ(addSelfBefore, tGlobalConfig.AddSelfToDLs);
            EXPECT_EQ(setsBefore, sets.size()) << "nothing sent";
        }
    }

    // The server keeps what was sent: a new fetch gives it back.
    gConfigWinCount = 1;
    EXPECT_EQ(1, Sco_ConfigPrefsOK(1, "321", "45", "33"));
    gWBClearDays = gDLReadSize = 0;
    Sco_ShowMainConfigDialog();
    EXPECT_EQ(45, gWBClearDays);
    EXPECT_EQ(321, gDLReadSize);
    EXPECT_STREQ("lpr -P office", gszPrintCmd);
}

TEST_F(ConfigMail, PreferencesNotSentLeaveEverySettingAsItWas)
{
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        bool loggedIn;
    };
    // Commands of a connection: 100, 102 (logon), 105 (fetch), 105 (set).
    const Case cases[] = {{"server unreachable", {}, false},
                          {"server refuses the set", {"server-error=4:4711"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        testsupport::EmulatorOptions options;
        options.faults = c.faults;
        testsupport::Emulator sim(options);
        ASSERT_TRUE(sim.ok());
        // In the logged-in case the fetch overwrites these values, so the before values are read
        // after it.
        gDLReadSize = 30;
        gWBClearDays = 2;
        if (c.loggedIn) {
            login();
            Sco_ShowMainConfigDialog();
            ASSERT_TRUE(gBoxes.empty());
        }
        const int listBefore = gDLReadSize;
        const int daysBefore = gWBClearDays;
        // Client-only settings are set too, to show that they are not stored when the send fails.
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.AddSelfToDLs = 1;
        gConfigWinCount = 1;

        EXPECT_EQ(0, Sco_ConfigPrefsOK(0, "12", "3", "40"));
        ASSERT_NO_FATAL_FAILURE(expectOneBox(1255, kAnyReason));
        EXPECT_EQ(72, tGlobalConfig.TextWidth);
        EXPECT_EQ(1, tGlobalConfig.AddSelfToDLs);
        EXPECT_EQ(listBefore, gDLReadSize);
        EXPECT_EQ(daysBefore, gWBClearDays);
        EXPECT_EQ(1, gConfigWinCount);
        // The session is closed before the emulator of this case goes away.
        Imi_Disconnect();
    }
}

TEST_F(ConfigMail, AfterAFailedFetchSendingNeverOverwritesSettingsTheUserHasNotSeen)
{
    // Commands of the connection: 100, 102, 105 (the fetch, failing here),
    // then the OK's commands.
    struct Case {
        const char* name;
        bool printer;                     // the printer's OK, else the preferences'
        std::vector<std::string> faults;  // server errors
        bool sent;
        const char* days;                 // fields of the set when sent
        const char* command;
        const char* size;
    };
    // The fetch, command 3, always fails. An OK fetches again as command 4 before it sets. If that
    // fetch works, the values the user did not edit come from the server (days 7, size 100,
    // command "lpr -P office"). When the connection closes after command 4, nothing is set.
    const Case cases[] = {
        {"printer, settings fetched again", true, {"server-error=3:4711"}, true, "7", "lp -d x", "100"},
        {"preferences, command fetched again", false, {"server-error=3:4711"}, true, "3", "lpr -P office", "12"},
        {"printer, second fetch fails too", true, {"server-error=3:4711", "close-after-command=4"}, false, nullptr, nullptr, nullptr},
        {"preferences, second fetch fails too", false, {"server-error=3:4711", "close-after-command=4"}, false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        // Zeroed values show that nothing the user has not seen is stored.
        gWBClearDays = gDLReadSize = 0;
        gszPrintCmd[0] = '\0';
        tGlobalConfig.TextWidth = 72;
        testsupport::EmulatorOptions options;
        options.faults = c.faults;
        testsupport::Emulator sim(options);
        ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
        Sco_ShowMainConfigDialog();
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(1251, gBoxes[0].user);
        gBoxes.clear();

        gConfigWinCount = 1;
        int result = 0;
        if (c.printer) {
            Sco_ConfigPrintOK("lp -d x");
        } else {
            result = Sco_ConfigPrefsOK(1, "12", "3", "40");
        }
        std::vector<Line> sets;
        // Only the sets (59 in field 4) are counted; the fetches are left out.
        for (const Line& l : commands(sim, "105"))
            if (field(l, 4) == "59") sets.push_back(l);
        if (c.sent) {
            EXPECT_TRUE(gBoxes.empty());
            ASSERT_EQ(1u, sets.size());
            EXPECT_EQ(c.days, field(sets[0], 6));
            EXPECT_EQ(c.command, field(sets[0], 7));
            EXPECT_EQ(c.size, field(sets[0], 9));
            EXPECT_EQ(0, gConfigWinCount);
            if (!c.printer) {
                EXPECT_EQ(1, result);
            }
        } else {
            EXPECT_TRUE(sets.empty());
            ASSERT_NO_FATAL_FAILURE(expectOneBox(c.printer ? 1256 : 1255, kAnyReason));
            EXPECT_EQ(0, gWBClearDays);
            EXPECT_EQ(0, gDLReadSize);
            EXPECT_STREQ("", gszPrintCmd);
            EXPECT_EQ(72, tGlobalConfig.TextWidth);
            // When nothing is sent, the printer dialog still closes while the preferences dialog
            // stays open.
            EXPECT_EQ(c.printer ? 0 : 1, gConfigWinCount);
        }
        Imi_Disconnect();
    }
}

// ---- Printer ----

TEST_F(ConfigMail, ThePrinterCommandRoundTripsThroughTheServer)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, true));

    struct Case {
        // An empty field reaches the OK as a null pointer and is stored and sent as "".
        const char* typed;  // NULL: the field was empty
        const char* stored;
    };
    const Case cases[] = {{"lp -d hall -o duplex", "lp -d hall -o duplex"}, {nullptr, ""}, {"lpr", "lpr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        gConfigWinCount = 1;
        Sco_ConfigPrintOK(c.typed);
        EXPECT_TRUE(gBoxes.empty());
        EXPECT_EQ(0, gConfigWinCount);
        EXPECT_STREQ(c.stored, gszPrintCmd);
        const Line set = commands(sim, "105").back();
        EXPECT_EQ("59", field(set, 4));
        EXPECT_EQ(c.stored, field(set, 7));
        EXPECT_EQ("7", field(set, 6));
        EXPECT_EQ("100", field(set, 9));
        // Fetched back from the server.
        gszPrintCmd[0] = 'X';
        gszPrintCmd[1] = '\0';
        Sco_ShowMainConfigDialog();
        EXPECT_STREQ(c.stored, gszPrintCmd);
    }

    // Not sent: the old command comes back, 1256 with the reason, and the
    // dialog closes all the same.
    Imi_Disconnect();
    gConfigWinCount = 1;
    Sco_ConfigPrintOK("lp -d elsewhere");
    ASSERT_NO_FATAL_FAILURE(expectOneBox(1256, kAnyReason));
    EXPECT_EQ(0u, gBoxes[0].text.find("Printer configuration NOT changed.\n"));
    EXPECT_STREQ("lpr", gszPrintCmd);
    EXPECT_EQ(0, gConfigWinCount);
}

// ---- Password ----

TEST_F(ConfigMail, NewPasswordsThatDifferAreRefusedWithoutAskingTheServer)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
    struct Case {
        const char* newPasswd;
        const char* again;
    };
    // Mismatches: a different last character, one field empty (null) and one longer. Each is
    // refused with 1254-1208.
    const Case cases[] = {{"abc", "abd"}, {"abc", nullptr}, {nullptr, "abc"}, {"abc", "abc1"}};
    for (const Case& c : cases) {
        gBoxes.clear();
        gConfigWinCount = 1;
        EXPECT_EQ(0, Sco_ConfigPasswdOK("amberlin", c.newPasswd, c.again));
        ASSERT_NO_FATAL_FAILURE(expectOneBox(1254, 1208));
        EXPECT_EQ("Password NOT changed.\nThe new passwords entered did not match.", gBoxes[0].text);
        EXPECT_EQ(1, gConfigWinCount);
    }
    // The mismatch is found locally: no question is asked and no 104 command is sent.
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_TRUE(commands(sim, "104").empty());
}

TEST_F(ConfigMail, AnEmptyNewPasswordIsSentOnlyAfterYes)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
    gConfigWinCount = 1;

    // "No" (or closing the question) changes nothing and shows nothing.
    for (int reply : {2, 0}) {
        gAnswer = reply;
        gQuestions.clear();
        // A null new password and an empty confirmation count as the same empty password, which
        // triggers the question.
        EXPECT_EQ(0, Sco_ConfigPasswdOK("amberlin", nullptr, ""));
        ASSERT_EQ(1u, gQuestions.size());
        EXPECT_EQ("This will remove your Amberlin password.\nAre you sure you wish to do this ?",
                  gQuestions[0].text);
        EXPECT_EQ("Yes", gQuestions[0].label1);
        EXPECT_EQ("No", gQuestions[0].label2);
        EXPECT_EQ("", gQuestions[0].label3);
        EXPECT_TRUE(gBoxes.empty());
        EXPECT_TRUE(commands(sim, "104").empty());
        EXPECT_EQ(1, gConfigWinCount);
    }

    // "Yes" sends the empty new password; this server does not allow one and
    // its refusal is shown as 1254 with the reason.
    gAnswer = 1;
    // Here the empty and the null sit the other way round; both are empty all the same.
    EXPECT_EQ(0, Sco_ConfigPasswdOK("amberlin", "", nullptr));
    const auto changes = commands(sim, "104");
    ASSERT_EQ(1u, changes.size());
    // Field 5 of the 104 command carries the new password, here empty.
    EXPECT_EQ("", field(changes[0], 5));
    ASSERT_NO_FATAL_FAILURE(expectOneBox(1254, kAnyReason));
    EXPECT_EQ(1, gConfigWinCount);
}

TEST_F(ConfigMail, APasswordChangeReachesTheServerAndTheNewPasswordLogsOn)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
    gConfigWinCount = 1;

    // A wrong old password: refused by the server, nothing changes.
    EXPECT_EQ(0, Sco_ConfigPasswdOK("wrongpw", "n3wpass", "n3wpass"));
    ASSERT_NO_FATAL_FAILURE(expectOneBox(1254, kAnyReason));
    EXPECT_EQ(1, gConfigWinCount);

    gBoxes.clear();
    // A success returns 1, shows nothing and closes the dialog.
    EXPECT_EQ(1, Sco_ConfigPasswdOK("amberlin", "n3wpass", "n3wpass"));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(0, gConfigWinCount);

    // Old in field 4, new in field 5, both scrambled with the key of this
    // connection's opening reply.
    const auto changes = commands(sim, "104");
    // Both tries sent a 104 command, so the accepted change is the second.
    ASSERT_EQ(2u, changes.size());
    const auto replies = sim.events("reply");
    ASSERT_FALSE(replies.empty());
    // Field 11 of the first reply, the one opening this connection, is the key for the scrambling.
    const std::string key = field(replies[0], 11);
    EXPECT_NE("amberlin", field(changes[1], 4)) << "sent scrambled";
    EXPECT_EQ("amberlin", unscramble(field(changes[1], 4), key));
    EXPECT_EQ("n3wpass", unscramble(field(changes[1], 5), key));

    // Only the new password logs on now.
    Imi_Disconnect();
    int stamp = 0;
    // A refused logon returns -1. Err_Clear removes its error before the next logon.
    EXPECT_EQ(-1, Imi_Login("amberlin", &stamp));
    Err_Clear();
    Imi_Disconnect();
    login("n3wpass");
}

TEST_F(ConfigMail, PasswordsNeverReachTheTrace)
{
    testsupport::Emulator sim;
    ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream (POSIX) collects the trace in memory. buffer and size are valid after fclose.
    FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(nullptr, stream);
    const int oldLevel = GlobalTracingLevel;
    Utr_SetStream(stream);
    Utr_InitTrace();
    // Function entries and messages are both traced, so any password passed to or logged by these
    // calls would show up.
    GlobalTracingLevel = TRACE_FUNCS | TRACE_MSGS;

    // Typed into a field, refused as differing, refused by the server, and
    // changed.
    char* clear = nullptr;
    for (const char c : std::string("kq7zw")) {
        const char one[2] = {c, '\0'};
        // The cursor sits at the end of the clear text each time, so each character is appended.
        long start = clear != nullptr ? static_cast<long>(std::strlen(clear)) : 0L;
        long end = start;
        EXPECT_EQ(SCO_PWEDIT_APPEND, Sco_PasswdEdit(&clear, &start, &end, start, one, 1));
    }
    // The typed password is dropped after the field is done with.
    Sco_ForgetPasswd(&clear);
    gConfigWinCount = 1;
    // The three paths in turn: mismatch, refusal by the server with a wrong old password, and the
    // accepted change.
    EXPECT_EQ(0, Sco_ConfigPasswdOK("amberlin", "kq7zw", "kq7zx"));
    EXPECT_EQ(0, Sco_ConfigPasswdOK("wrongpw", "kq7zw", "kq7zw"));
    EXPECT_EQ(1, Sco_ConfigPasswdOK("amberlin", "kq7zw", "kq7zw"));

    // Tracing is ended and the stream detached before fclose, so the whole trace is in buffer.
    Utr_TermTrace();
    Utr_SetStream(nullptr);
    GlobalTracingLevel = oldLevel;
    std::fclose(stream);
    const std::string trace(buffer, size);
    std::free(buffer);
    // The function's name in the trace proves that tracing was on, so finding no password means
    // something.
    EXPECT_NE(std::string::npos, trace.find("Sco_ConfigPasswdOK")) << "the trace was on";
    for (const char* secret : {"kq7zw", "kq7zx", "wrongpw", "amberlin"}) {
        EXPECT_EQ(std::string::npos, trace.find(secret)) << secret << " in the trace:\n" << trace;
    }
    // szGlobalTraceMsg is checked as well, since it holds a trace message apart from the stream.
    EXPECT_EQ(nullptr, std::strstr(szGlobalTraceMsg, "kq7zw"));
}

// ---- Masked password entry ----

// ---- A change whose reply is lost ----

// What the server holds, seen from a new logon on the same emulator.
struct Held {
    // -1 stays when the fetch never happened, which differs from any value the server holds.
    int days = -1;
    int size = -1;
    std::string command;
};

// Drops the current session and logs on afresh with the original password, so the values are the
// ones the server kept, not the client's. The session is closed again before returning.
Held heldByServer()
{
    Imi_Disconnect();
    Err_Clear();
    int stamp = 0;
    Held held;
    if (Imi_Login("amberlin", &stamp) <= 0) {
        ADD_FAILURE() << "fresh logon failed: " << tGlobalError.lowText;
        return held;
    }
    // A buffer of the size the fetch call expects for the printer command, zeroed so that it ends
    // in a nul even if the fetch fails.
    char command[IMI_PRINTCOMMANDSIZE] = {};
    EXPECT_EQ(0, Imi_GetSetUserConfig(0, &held.days, &held.size, command)) << tGlobalError.lowText;
    held.command = command;
    Imi_Disconnect();
    return held;
}

// Whether a password logs on, on a new connection.
bool logsOn(const char* password)
{
    // Each check starts and ends with no session. The error from a refused logon is cleared, so it
    // does not show in the next check.
    Imi_Disconnect();
    int stamp = 0;
    const bool ok = Imi_Login(password, &stamp) > 0;
    Imi_Disconnect();
    Err_Clear();
    return ok;
}

TEST_F(ConfigMail, APasswordChangeWhoseReplyIsLostIsNeverReportedAsNotMade)
{
    // Commands of the connection: 100, 102, then 104 (command and reply 3).
    // A new logon sends only 100 and 102, so the faults never touch it.
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        int result;
        int box;
        bool changedAtServer;
    };
    // Command 3 is the 104. A refusal is a verdict: 1254, result 0. A lost reply gives 1268 and
    // result 1 whether or not the emulator made the change. A cut-off reply comes after the
    // change; closing after the command comes before it.
    const Case cases[] = {
        {"refused by the server", {"command-error=104:1751"}, 0, 1254, false},
        {"reply cut off after the change was made", {"close-mid-block=3"}, 1, 1268, true},
        {"connection closed before the reply", {"close-after-command=3"}, 1, 1268, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        testsupport::EmulatorOptions options;
        options.faults = c.faults;
        testsupport::Emulator sim(options);
        ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
        gConfigWinCount = 1;
        EXPECT_EQ(c.result, Sco_ConfigPasswdOK("amberlin", "n3wpass", "n3wpass"));
        ASSERT_NO_FATAL_FAILURE(expectOneBox(c.box, kAnyReason));
        // Only a refusal keeps the dialog open.
        if (c.box == 1254) {
            EXPECT_EQ(0u, gBoxes[0].text.find("Password NOT changed.\n")) << gBoxes[0].text;
            EXPECT_EQ(1, gConfigWinCount) << "the dialog stays for another try";
        } else {
            EXPECT_EQ(0u, gBoxes[0].text.find("The password change was sent, but the server's answer was lost.\n"
                                              "It is not known whether your password was changed.\n"
                                              "At your next logon try the new password first,\n"
                                              "and the old one if the new one is refused.\n"))
                << gBoxes[0].text;
            EXPECT_EQ(std::string::npos, gBoxes[0].text.find("NOT changed"));
            EXPECT_EQ(0, gConfigWinCount) << "the dialog closes";
        }
        // A lost reply is not retried: exactly one change command went out.
        EXPECT_EQ(1u, commands(sim, "104").size());
        // Exactly one of the two passwords logs on afterwards, depending on whether the server
        // made the change.
        EXPECT_EQ(c.changedAtServer, logsOn("n3wpass"));
        EXPECT_EQ(!c.changedAtServer, logsOn("amberlin"));
    }
}

TEST_F(ConfigMail, SettingsWhoseReplyIsLostAreNeverReportedAsNotChanged)
{
    // Commands of the connection: 100, 102, 105 (the fetch), 105 (the set:
    // command and reply 4). A new logon's fetch is its command 3.
    enum Outcome { NotMade, Unknown };
    struct Case {
        const char* name;
        bool printer;
        std::vector<std::string> faults;
        Outcome outcome;
        bool changedAtServer;
    };
    // Command 4 is the set. A refusal gives NotMade. A reply that is cut off, closed or unreadable
    // gives Unknown, even when the unreadable reply holds a refusal. changedAtServer tells whether
    // the emulator kept the values.
    const Case cases[] = {
        {"preferences refused", false, {"command-error=105:4711:2"}, NotMade, false},
        {"preferences, reply cut off", false, {"close-mid-block=4"}, Unknown, true},
        {"preferences, closed before the reply", false, {"close-after-command=4"}, Unknown, false},
        {"printer refused", true, {"command-error=105:4711:2"}, NotMade, false},
        {"printer, reply cut off", true, {"close-mid-block=4"}, Unknown, true},
        {"printer, closed before the reply", true, {"close-after-command=4"}, Unknown, false},
        // A reply that cannot be read is no verdict either, a refusal's
        // included.
        {"preferences, reply unreadable", false, {"nul-in-reply=4:7"}, Unknown, true},
        {"printer, reply unreadable", true, {"nul-in-reply=4:7"}, Unknown, true},
        {"preferences, refusal unreadable", false, {"server-error=4:4711", "nul-in-reply=4:7"}, Unknown, false},
        {"printer, refusal unreadable", true, {"server-error=4:4711", "nul-in-reply=4:7"}, Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        testsupport::EmulatorOptions options;
        options.faults = c.faults;
        testsupport::Emulator sim(options);
        ASSERT_NO_FATAL_FAILURE(logOn(sim, true));
        ASSERT_EQ(7, gWBClearDays);
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.AddSelfToDLs = 1;
        gConfigWinCount = 1;
        int result = 1;
        if (c.printer) {
            Sco_ConfigPrintOK("lp -d hall");
        } else {
            result = Sco_ConfigPrefsOK(0, "321", "45", "40");
        }
        // NotMade gives 1255 for the preferences and 1256 for the printer. Unknown gives 1269 and
        // 1270, so a printer reply that is lost gives 1270.
        const int user = c.outcome == NotMade ? (c.printer ? 1256 : 1255) : (c.printer ? 1270 : 1269);
        ASSERT_NO_FATAL_FAILURE(expectOneBox(user, kAnyReason));
        const std::string text = gBoxes[0].text;
        // When the server refused, every setting is the fetched one (7, 100, "lpr -P office") and
        // the client settings stay at 72 and 1.
        if (c.outcome == NotMade) {
            EXPECT_NE(std::string::npos, text.find("NOT changed.\n")) << text;
            EXPECT_EQ(7, gWBClearDays);
            EXPECT_EQ(100, gDLReadSize);
            EXPECT_STREQ("lpr -P office", gszPrintCmd);
            EXPECT_EQ(72, tGlobalConfig.TextWidth);
            EXPECT_EQ(1, tGlobalConfig.AddSelfToDLs);
        } else {
            EXPECT_EQ(std::string::npos, text.find("NOT changed")) << text;
            const char* expected = c.printer
                                       ? "The printer command was sent, but the server's answer was lost.\n"
                                         "It is not known whether the server took it; Configure Mail\n"
                                         "shows it again once the server answers.\n"
                                       : "The preferences were sent, but the server's answer was lost.\n"
                                         "It is not known whether the server took the Waste Basket\n"
                                         "and distribution list settings; Configure Mail shows them\n"
                                         "again once the server answers.\n";
            EXPECT_EQ(0u, text.find(expected)) << text;
            // When the outcome is unknown, the values are kept as the user entered them, and the
            // OK counts as done: the result is 1 and the dialog is closed.
            if (c.printer) {
                EXPECT_STREQ("lp -d hall", gszPrintCmd);
            } else {
                // The client's own settings are kept as the user set them.
                EXPECT_EQ(40, tGlobalConfig.TextWidth);
                EXPECT_EQ(0, tGlobalConfig.AddSelfToDLs);
                EXPECT_EQ(45, gWBClearDays);
                EXPECT_EQ(321, gDLReadSize);
            }
            EXPECT_EQ(1, result);
            EXPECT_EQ(0, gConfigWinCount);
        }
        const Held held = heldByServer();
        // The server took the set if a fresh fetch gives back the sent values: the command for the
        // printer, or days 45 and size 321 for the preferences.
        const bool changed = c.printer ? held.command == "lp -d hall" : held.days == 45 && held.size == 321;
        EXPECT_EQ(c.changedAtServer, changed) << held.days << " " << held.size << " " << held.command;
        // When it did not take them, all three are still the emulator's original settings.
        if (!changed) {
            EXPECT_EQ(7, held.days);
            EXPECT_EQ(100, held.size);
            EXPECT_EQ("lpr -P office", held.command);
        }
    }
}

TEST_F(ConfigMail, ADialogOfServerSettingsOpensOnlyWithSettingsFetchedFromTheServer)
{
    struct Case {
        const char* name;
        ConfigOption option;
    };
    const Case cases[] = {{"preferences", SCO_OPT_PREFERENCES}, {"printer", SCO_OPT_PRINTER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fetch of Configure Mail fails (command 3), and so does the one
        // when the dialog is asked for (command 4): the dialog stays shut.
        {
            gBoxes.clear();
            fakeconfig::reset();
            // Designated initializers (C++20) set the emulator's faults. The fetch at command 3
            // fails, and the one the button sends at command 4 fails as well.
            testsupport::Emulator sim({.faults = {"server-error=3:4711", "command-error=105:4711:1"}});
            ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
            gWBClearDays = gDLReadSize = 0;
            gszPrintCmd[0] = '\0';
            Sco_ShowMainConfigDialog();
            ASSERT_NO_FATAL_FAILURE(expectOneBox(1251, kAnyReason));
            gBoxes.clear();
            Sco_UserConfigButton(c.option);
            // The button fetches again and its failure shows 1251 once more. No dialog opens and
            // the count stays 0.
            ASSERT_NO_FATAL_FAILURE(expectOneBox(1251, kAnyReason));
            EXPECT_TRUE(fakeconfig::of("prefs").empty());
            EXPECT_TRUE(fakeconfig::of("printer").empty());
            EXPECT_EQ(0, gConfigWinCount);
            // Nothing was sent.
            for (const Line& l : commands(sim, "105")) EXPECT_EQ("0", field(l, 4));
            Imi_Disconnect();
        }
        // Only the first fetch fails: the dialog fetches again and shows the
        // server's values.
        {
            gBoxes.clear();
            fakeconfig::reset();
            testsupport::Emulator sim({.faults = {"server-error=3:4711"}});
            ASSERT_NO_FATAL_FAILURE(logOn(sim, false));
            gWBClearDays = gDLReadSize = 0;
            gszPrintCmd[0] = '\0';
            Sco_ShowMainConfigDialog();
            gBoxes.clear();
            // Only the first fetch failed, so the button's own fetch fills the dialog with the
            // server's values, 100 and 7 or "lpr -P office".
            Sco_UserConfigButton(c.option);
            EXPECT_TRUE(gBoxes.empty());
            EXPECT_EQ(1, gConfigWinCount);
            if (c.option == SCO_OPT_PREFERENCES) {
                const auto prefs = fakeconfig::of("prefs");
                ASSERT_EQ(1u, prefs.size());
                EXPECT_EQ("100", prefs[0].text1);
                EXPECT_EQ("7", prefs[0].text2);
            } else {
                const auto printer = fakeconfig::of("printer");
                ASSERT_EQ(1u, printer.size());
                EXPECT_EQ("lpr -P office", printer[0].text1);
            }
            // The slot is freed and the session closed before the next case starts with its own
            // emulator.
            Sco_UserCancel(c.option);
            Imi_Disconnect();
        }
    }
}

TEST(ConfigMailPasswdEdit, OnlySingleCharactersTypedAtTheEndAreTakenAndDeletionsReachTheEnd)
{
    char* clear = nullptr;
    // The field's text is one "*" per character taken, so its length is the
    // clear text's.
    auto fieldChars = [&] { return clear != nullptr ? static_cast<long>(std::strlen(clear)) : 0L; };

    struct Step {
        const char* what;
        long start, end;     // the change proposed
        const char* text;    // NULL: a deletion
        int verdict;
        long endAfter;       // the deletion's end after widening (-1: not checked)
        const char* clearAfter;  // NULL: nothing kept
    };
    // Read from these steps: only one character typed at the end is appended, up to eight. A
    // paste, an insertion before the end, typing over a selection or typing past the end is
    // refused. A deletion has its end widened to the field's end and cuts the clear text at start.
    // Deleting 1..2 in "abcd" widens the end to 4 and leaves "a".
    const Step steps[] = {
        {"first character", 0, 0, "a", SCO_PWEDIT_APPEND, -1, "a"},
        {"paste of two", 1, 1, "bc", SCO_PWEDIT_REFUSE, -1, "a"},
        {"insert before the end", 0, 0, "x", SCO_PWEDIT_REFUSE, -1, "a"},
        {"typing over a selection", 0, 1, "x", SCO_PWEDIT_REFUSE, -1, "a"},
        {"second", 1, 1, "b", SCO_PWEDIT_APPEND, -1, "ab"},
        {"third", 2, 2, "c", SCO_PWEDIT_APPEND, -1, "abc"},
        {"fourth", 3, 3, "d", SCO_PWEDIT_APPEND, -1, "abcd"},
        {"beyond the end", 5, 5, "e", SCO_PWEDIT_REFUSE, -1, "abcd"},
        {"one deleted in the middle", 1, 2, nullptr, SCO_PWEDIT_DELETE, 4, "a"},
        {"backspace", 0, 1, nullptr, SCO_PWEDIT_DELETE, 1, nullptr},
        {"deleting an empty field", 0, 0, nullptr, SCO_PWEDIT_DELETE, 0, nullptr},
        {"1", 0, 0, "1", SCO_PWEDIT_APPEND, -1, "1"},
        {"2", 1, 1, "2", SCO_PWEDIT_APPEND, -1, "12"},
        {"3", 2, 2, "3", SCO_PWEDIT_APPEND, -1, "123"},
        {"4", 3, 3, "4", SCO_PWEDIT_APPEND, -1, "1234"},
        {"5", 4, 4, "5", SCO_PWEDIT_APPEND, -1, "12345"},
        {"6", 5, 5, "6", SCO_PWEDIT_APPEND, -1, "123456"},
        {"7", 6, 6, "7", SCO_PWEDIT_APPEND, -1, "1234567"},
        {"8", 7, 7, "8", SCO_PWEDIT_APPEND, -1, "12345678"},
        {"ninth", 8, 8, "9", SCO_PWEDIT_REFUSE, -1, "12345678"},
        {"delete the last", 7, 8, nullptr, SCO_PWEDIT_DELETE, 8, "1234567"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        long start = s.start;
        long end = s.end;
        const int length = s.text != nullptr ? static_cast<int>(std::strlen(s.text)) : 0;
        // The current field length is passed with each step. start and end are passed by address
        // because a deletion can change end.
        EXPECT_EQ(s.verdict, Sco_PasswdEdit(&clear, &start, &end, fieldChars(), s.text, length));
        if (s.endAfter >= 0) {
            EXPECT_EQ(s.endAfter, end);
        }
        if (s.clearAfter == nullptr) {
            // Deleting the last character leaves the clear text null, not an empty string.
            EXPECT_EQ(nullptr, clear);
        } else {
            ASSERT_NE(nullptr, clear);
            EXPECT_STREQ(s.clearAfter, clear);
        }
    }
    // Forgetting sets the pointer to null. The second call is made with it already null.
    Sco_ForgetPasswd(&clear);
    EXPECT_EQ(nullptr, clear);
    Sco_ForgetPasswd(&clear);  // nothing to forget
}

}  // namespace
