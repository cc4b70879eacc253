// The send window's logic against the emulator and the recording view fake:
// new messages, replies and forwards, Mail, Hold and Cancel, and the
// message settings.
#include "sendfixture.h"
#include "fakedextadr.h"
#include "sextaddr.h"

#include "sdistl.h"

#include <ctime>

using namespace sendtest;

namespace {

constexpr const char* kJohn = "Smith\x1dJohn\x1dJ\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme\x1dUS";

bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The deliveries the emulator logged: login and title.
std::vector<std::pair<std::string, std::string>> deliveries(const std::vector<std::vector<std::string>>& events)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : events)
        if (e.size() >= 3) out.emplace_back(e[1], e[2]);
    return out;
}

std::string textDate(time_t when, const char* format)
{
    char out[100];
    std::tm tm{};
    localtime_r(&when, &tm);
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

}  // namespace

// ---- The settings words and the dialog's codes (no server) ----

TEST(SendSettings, WordsAndDialogCodesMapBothWays)
{
    // One row per code of each group: the field value it stands for.
    struct Case {
        const char* name;
        MessageSettings codes;
        std::uint32_t flags;
    } cases[] = {
        {"all normal, none", {2, 2, 1, 1, 1}, 0},
        {"importance High", {1, 2, 1, 1, 1}, 2u << 6},
        {"importance Low", {3, 2, 1, 1, 1}, 1u << 6},
        {"priority Urgent", {2, 1, 1, 1, 1}, 2u},
        {"priority Non-Urgent", {2, 3, 1, 1, 1}, 1u},
        {"sensitivity Company Confidential", {2, 2, 2, 1, 1}, 3u << 3},
        {"sensitivity Private", {2, 2, 3, 1, 1}, 2u << 3},
        {"sensitivity Personal", {2, 2, 4, 1, 1}, 1u << 3},
        {"ack Delivery", {2, 2, 1, 2, 1}, 4u << 16},
        {"ack Read", {2, 2, 1, 3, 1}, 7u << 16},
        {"ack Reply", {2, 2, 1, 4, 1}, 9u << 16},
        {"everything at once", {1, 1, 3, 4, 1}, (2u << 6) | 2u | (2u << 3) | (9u << 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.flags, lSsd_FlagsFromSettings(c.codes));
        const MessageSettings back = lSsd_SettingsFromWords(c.flags, 0);
        EXPECT_EQ(c.codes.importance, back.importance);
        EXPECT_EQ(c.codes.priority, back.priority);
        EXPECT_EQ(c.codes.sensitivity, back.sensitivity);
        EXPECT_EQ(c.codes.acknowledgement, back.acknowledgement);
        EXPECT_EQ(1, back.conversion);
    }
    // Conversion lives in the companion word.
    EXPECT_EQ(2, lSsd_SettingsFromWords(0, 0x800000).conversion);
    EXPECT_EQ(1, lSsd_SettingsFromWords(0, 0x7FFFFF).conversion);
    // Field values without a code (importance 3, sensitivity 5, ack 5) give none.
    const MessageSettings odd = lSsd_SettingsFromWords((3u << 6) | (5u << 3) | (5u << 16) | 3u, 0);
    EXPECT_EQ(0, odd.importance);
    EXPECT_EQ(0, odd.priority);
    EXPECT_EQ(0, odd.sensitivity);
    EXPECT_EQ(0, odd.acknowledgement);
    // Bits 9-15 and 20-31 are read past and never rebuilt.
    const MessageSettings kept = lSsd_SettingsFromWords(0xFFF0F000u | (2u << 6), 0);
    EXPECT_EQ(1, kept.importance);
    EXPECT_EQ(2u << 6, lSsd_FlagsFromSettings(kept) & ~(7u << 16));
}

TEST(SendSettings, CompanionWordKeepsItsOtherBits)
{
    struct Case {
        int sensitivity;
        int conversion;
        std::uint32_t before;
        std::uint32_t after;
    } cases[] = {
        {1, 1, 0x00000000, 0x00000000},
        {4, 1, 0x00000000, 0x00000040},      // Personal: sensitive
        {2, 2, 0x00000001, 0x00800041},      // Company Confidential, no conversion
        {3, 1, 0x00800000, 0x00000040},      // conversion allowed again
        {1, 1, 0xFFFFFFFF, 0xFF7FFFBF},      // not sensitive clears 0x40 only
        {1, 2, 0x12340000, 0x12B40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const MessageSettings s{2, 2, c.sensitivity, 1, c.conversion};
        EXPECT_EQ(c.after, lSsd_CompanionFromSettings(s, c.before));
    }
}

TEST(SendSettings, OkParsesTheDeferredDate)
{
    fakewsend::reset();
    std::vector<sendtest::Box> boxes;
    sendtest::gBoxes.clear();
    Ser_InstallSessionServices();
    SerErrorBoxHook old = Ser_SetErrorBoxHook(recordBox);
    const time_t now = std::time(nullptr);
    const time_t nextYear = now + 366 * 24 * 3600;
    struct Case {
        const char* name;
        std::string date;
        std::string time;
        int taken;                // 1 taken, 0 rejected
        int error;                // the user-level message of a rejection
        bool deferred;            // taken as a deferred date
    } cases[] = {
        {"a date next year", textDate(nextYear, "%d/%m/%y"), "10:30", 1, 0, true},
        {"a four-digit year next year", textDate(nextYear, "%d/%m/%Y"), "10:30", 1, 0, true},
        {"a date in the past", "01/01/90", "10:30", 1, 0, false},
        {"empty date and time: today at 00:00", "", "", 1, 0, false},
        {"25:00", "01/01/40", "25:00", 0, 2057, false},
        {"minutes 60", "01/01/40", "10:60", 0, 2057, false},
        {"a time without a colon", "01/01/40", "1030", 0, 2057, false},
        {"month 13", "01/13/40", "10:00", 0, 2050, false},
        {"day 0", "00/01/40", "10:00", 0, 2050, false},
        {"a date with dots", "01.01.40", "10:00", 0, 2050, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sendtest::gBoxes.clear();
        gSettingsIsUp = 1;
        glMsgFlags = 0x12345678;
        glMsgFlags1 = 0x40;
        glDefferDate = 77;
        glOldDate = 0;
        EXPECT_EQ(c.taken, Ssd_UserOKSettings(1, 1, 4, 3, 2, c.date.c_str(), c.time.c_str()));
        if (c.taken == 0) {
            ASSERT_EQ(1u, sendtest::gBoxes.size());
            EXPECT_EQ(c.error, sendtest::gBoxes[0].user);
            EXPECT_EQ(0, sendtest::gBoxes[0].low);
            // Nothing changed; the dialog stays.
            EXPECT_EQ(0x12345678u, glMsgFlags);
            EXPECT_EQ(0x40u, glMsgFlags1);
            EXPECT_EQ(77u, glDefferDate);
            EXPECT_EQ(1, gSettingsIsUp);
            continue;
        }
        EXPECT_TRUE(sendtest::gBoxes.empty());
        EXPECT_EQ(0, gSettingsIsUp);
        EXPECT_EQ((2u << 6) | 2u | (1u << 3) | (7u << 16), glMsgFlags);
        EXPECT_EQ(0x800040u, glMsgFlags1);
        if (c.deferred) {
            EXPECT_EQ(static_cast<std::uint32_t>(Isy_ParseDate(c.date.c_str(), c.time.c_str())), glDefferDate);
            EXPECT_GT(glDefferDate, static_cast<std::uint32_t>(now));
        } else {
            EXPECT_EQ(0u, glDefferDate);
        }
    }
    // Two- and four-digit years name the same day.
    EXPECT_EQ(Isy_ParseDate("03/04/94", "12:00"), Isy_ParseDate("03/04/1994", "12:00"));
    EXPECT_EQ(Isy_ParseDate("03/04/30", "12:00"), Isy_ParseDate("03/04/2030", "12:00"));
    // The 31st of February passes and becomes a day of March.
    EXPECT_EQ(Isy_ParseDate("03/03/30", "12:00"), Isy_ParseDate("31/02/30", "12:00"));
    Ser_SetErrorBoxHook(old);
    gSettingsIsUp = 0;
    glMsgFlags = glMsgFlags1 = glDefferDate = glOldDate = 0;
}

// ---- New messages, replies, forwards ----

TEST_F(SendLogic, NewMessageIsCreatedAndShown)
{
    WindowRecord* message = startNew();
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(1u, commands("150").size());
    EXPECT_TRUE(fakewsend::gSend.shown);
    EXPECT_EQ("Send Message", fakewsend::gSend.title);
    EXPECT_EQ("Untitled", fakewsend::gSend.subject);
    EXPECT_EQ(1, fakewsend::gSend.focus);
    EXPECT_EQ(5, fakewsend::gSend.shownAt[0]);
    EXPECT_EQ(500, fakewsend::gSend.shownAt[3]);
    EXPECT_EQ(-3, message->Handle);
    EXPECT_EQ(1, message->SendMark);
    EXPECT_EQ(UWL_STATE_SHOWN, message->State);
    // The panes: parts, recipients (no add-self for a new message), text.
    EXPECT_EQ((std::vector<std::string>{"showparts", "showdl"}), gPanes.calls);
    EXPECT_EQ(0, gPanes.addSelf);
    ASSERT_NE(nullptr, gptTextSendWin);
    EXPECT_EQ(-2, gptTextSendWin->Handle);
    EXPECT_EQ(1, gptTextSendWin->SendMark);
    EXPECT_EQ(1, fakewsend::count("put 1"));
    EXPECT_EQ(72, fakewsend::gSend.widthColumns);
    // The send window counts as one editing window; its text pane takes a
    // text slot.
    EXPECT_EQ(1, GlobalOpenEditCount);
    EXPECT_EQ(1, gTextsInUse[0]);
    EXPECT_EQ(2, Uwl_CountOpenChildren(message));
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(SendLogic, CancelOfANewMessageDeletesIt)
{
    WindowRecord* message = startNew();
    ASSERT_NE(nullptr, message);
    EXPECT_TRUE(contains(outTrayTitles(), "Untitled"));
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_FALSE(fakewsend::gSend.shown);
    EXPECT_EQ(nullptr, gptTextSendWin);
    EXPECT_EQ(nullptr, gptOutTrayWin);  // opened for the message only
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(0, gTextsInUse[0]);
    EXPECT_FALSE(contains(outTrayTitles(), "Untitled"));
    EXPECT_EQ(1u, commands("165").size());
    // Nothing was saved.
    EXPECT_TRUE(commands("164").empty());
    // The window's place is kept for the next message.
    EXPECT_EQ(11, tGlobalConfig.SendWinPos.x);
    EXPECT_EQ(444, tGlobalConfig.SendWinPos.height);
}

TEST_F(SendLogic, MailDeliversToTheRecipientsInTray)
{
    WindowRecord* message = startNew();
    ASSERT_NE(nullptr, message);
    fakewsend::gSend.subject = "Budget";
    fakewsend::gSend.text = "The budget is ready.";
    gPanes.names = {kJohn};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Budget"}}), deliveries(events("deliver")));
    ASSERT_EQ(1u, events("mail").size());
    EXPECT_EQ("sent", events("mail")[0][1]);
    // Checked with no acknowledgement asked: not pending.
    EXPECT_EQ(0, gPanes.defaultAck);
    ASSERT_EQ(1u, commands("155").size());
    EXPECT_EQ("0", commands("155")[0].back());
    // Mailed, the message has left the Out Tray and the window is closed.
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_FALSE(fakewsend::gSend.shown);
    EXPECT_TRUE(outTrayTitles().empty());
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(nullptr, gptOutTrayWin);
    // The panes were closed before the message.
    EXPECT_TRUE(contains(gPanes.calls, "closedl"));
}

TEST_F(SendLogic, MailWithTheOutTrayOpenRemovesItsLine)
{
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
    ASSERT_NE(nullptr, gptOutTrayWin);
    WindowRecord* message = startNew();
    ASSERT_NE(nullptr, message);
    EXPECT_NE(0, positionOf(gptOutTrayWin, "Untitled"));
    fakewsend::gSend.subject = "Budget";
    fakewsend::gSend.text = "text";
    gPanes.names = {"jsmith"};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    ASSERT_NE(nullptr, gptOutTrayWin);
    EXPECT_EQ(nullptr, gptOutTrayWin->FirstChild);
    EXPECT_EQ(1u, deliveries(events("deliver")).size());
}

TEST_F(SendLogic, MailOfAnEmptyTextDropsTheTextPart)
{
    ASSERT_NE(nullptr, startNew());
    fakewsend::gSend.text = "";
    gPanes.names = {"jsmith"};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty());
    // The text part (item 2 of the message) was deleted before the mail,
    // the mailed message from the Out Tray after it.
    const auto deletes = commands("165");
    ASSERT_EQ(2u, deletes.size());
    EXPECT_EQ("2", deletes[0][5]);
    EXPECT_TRUE(outTrayTitles().empty());
    EXPECT_EQ(1u, deliveries(events("deliver")).size());
}

TEST_F(SendLogic, HoldKeepsTheMessageWithItsSubjectAndText)
{
    ASSERT_NE(nullptr, startNew());
    fakewsend::gSend.subject = "Later";
    fakewsend::gSend.text = "";
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ((std::vector<std::string>{"Later"}), outTrayTitles());
    EXPECT_TRUE(commands("155").empty());
    // An empty text part is kept.
    EXPECT_TRUE(commands("165").empty());
    EXPECT_TRUE(contains(gPanes.calls, "savedl"));
    EXPECT_EQ(0, GlobalOpenEditCount);
}

TEST_F(SendLogic, AHeldMessageReopensAndCancelKeepsIt)
{
    ASSERT_NE(nullptr, startNew());
    fakewsend::gSend.subject = "Draft";
    fakewsend::gSend.text = "first words\n";
    glMsgFlags = 2u << 6;  // High importance, as the dialog would set it
    ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD));
    fakewsend::reset();

    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
    const int position = positionOf(gptOutTrayWin, "Draft");
    ASSERT_NE(0, position);
    ASSERT_EQ(0, Ucc_OpenOutrayMessage(gptOutTrayWin, position)) << tGlobalError.lowText;
    WindowRecord* message = Ssd_GetSendWin();
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(2, message->SendMark);
    EXPECT_EQ("Send Held Message", fakewsend::gSend.title);
    EXPECT_EQ(3, fakewsend::gSend.focus);
    EXPECT_EQ("Draft", fakewsend::gSend.subject);
    EXPECT_EQ("first words\n", fakewsend::gSend.text);
    // The settings stored with Hold come back.
    EXPECT_EQ(2u << 6, glMsgFlags & (7u << 6));

    // Reopening it again raises the window.
    ASSERT_EQ(0, Ucc_OpenOutrayMessage(gptOutTrayWin, position));
    EXPECT_EQ(1, fakewsend::count("raise"));

    fakewsend::gSend.text = "changed but not saved";
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_NE(0, positionOf(gptOutTrayWin, "Draft"));
    EXPECT_TRUE(contains(outTrayTitles(), "Draft"));
}

// A document dropped without Ctrl into a message being composed is copied
// into it, as an attachment is: the cabinet keeps it, and Cancel, which
// throws the new message away, does not take it along.
TEST_F(SendLogic, ADocumentDroppedIntoAMessageBeingComposedIsCopiedAndCancelLeavesItInItsFolder)
{
    struct Case {
        const char* name;
        bool held;  // dropped on a held message's Out Tray line, else into the new message
        bool onOutTrayLine;
    } cases[] = {
        {"on the send window's parts", false, false},
        {"on the open message's line of the Out Tray", false, true},
        {"on a held message's line of the Out Tray", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWith({});
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 4)->Attr.ItemRef);
        ASSERT_NE(nullptr, cabinet);
        const int notes = positionOf(cabinet, "Notes");
        ASSERT_NE(0, notes);

        WindowRecord* message = startNew();
        ASSERT_NE(nullptr, message);
        std::string into = "Untitled";
        if (c.held) {
            fakewsend::gSend.subject = "Draft";
            ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD));
            message = nullptr;
            into = "Draft";
        }
        if (c.onOutTrayLine) {
            ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
            const int line = positionOf(gptOutTrayWin, into);
            ASSERT_NE(0, line);
            ASSERT_EQ(0, Ucc_CopyMove(cabinet, gptOutTrayWin, &notes, 1, line, 0)) << tGlobalError.lowText;
        } else {
            // As the drop check hands on a drop on the parts pane's empty area.
            ASSERT_EQ(0, Ucc_CopyMove(cabinet, message, &notes, 1, 0, 0)) << tGlobalError.lowText;
        }

        // A copy (161), no move (162); the cabinet keeps its line.
        EXPECT_EQ(1u, commands("161").size());
        EXPECT_TRUE(commands("162").empty());
        EXPECT_TRUE(events("move").empty());
        const auto copies = events("copy");
        ASSERT_EQ(1u, copies.size());
        EXPECT_EQ("Notes", copies[0][1]);
        EXPECT_EQ(into, copies[0][2]);
        EXPECT_NE(0, positionOf(cabinet, "Notes"));
        if (message != nullptr) {
            EXPECT_NE(0, positionOf(message, "Notes"));
        }
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;

        if (!c.held) {
            // Cancel throws the new message away with its copy.
            EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
            EXPECT_EQ(nullptr, Ssd_GetSendWin());
            EXPECT_FALSE(contains(outTrayTitles(), "Untitled"));
        }
        // The server's Filing Cabinet, listed afresh, still holds the document.
        EXPECT_TRUE(contains(rootEntryTitles(4, OBJ_FILINGCABINET), "Notes"));
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
    }
}

// The text pane holds what the text window holds: a held text of the limit
// opens again from the Out Tray; one whose saved form would pass the limit
// is neither held nor mailed, and nothing of the message is saved or sent.
TEST_F(SendLogic, AHeldTextOfTheLimitOpensAgainAndOneThatWouldNotIsNeitherHeldNorMailed)
{
    const std::size_t limit = STX_MAXTEXTSIZE;
    const std::string held = composetest::linesOf(limit, 60);
    std::string tooLong;  // 999,900 characters in lines of 99: 1,009,899 wrapped at 80
    for (int i = 0; i < 9999; ++i) tooLong += std::string(99, 'x') + "\n";
    struct Case {
        int command;
        int user;
    } cases[] = {{SSD_CMD_HOLD, 2059}, {SSD_CMD_HOLD2, 2059}, {SSD_CMD_MAIL, 2052}};
    for (const char* type : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(type);
        composetest::CharacterType characters(type);
        ASSERT_TRUE(characters.ok());
        const std::string subject = std::string("Long ") + type;
        ASSERT_NE(nullptr, startNew());
        fakewsend::gSend.subject = subject;
        fakewsend::gSend.text = held;
        gBoxes.clear();
        ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD));
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
        fakewsend::reset();

        if (gptOutTrayWin == nullptr) {
            ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
        }
        ASSERT_NE(nullptr, gptOutTrayWin);
        ASSERT_EQ(0, Ucc_OpenOutrayMessage(gptOutTrayWin, positionOf(gptOutTrayWin, subject)))
            << "held, it does not open again: " << tGlobalError.lowNumber << " " << tGlobalError.lowText;
        WindowRecord* message = Ssd_GetSendWin();
        ASSERT_NE(nullptr, message);
        EXPECT_TRUE(fakewsend::gSend.text == held);

        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            fakewsend::gSend.text = tooLong;
            fakewsend::gSend.wordWrap = 1;
            fakewsend::gSend.columns = 80;
            gBoxes.clear();
            gPanes.calls.clear();
            gPanes.names = {"jsmith"};
            const std::size_t uploads = commands("164").size();
            const std::vector<std::string> files = tmpFiles();
            EXPECT_NE(0, Ssd_UserCommand(c.command));
            ASSERT_EQ(1u, gBoxes.size());
            EXPECT_EQ(c.user, gBoxes[0].user);
            EXPECT_EQ(2116, gBoxes[0].low);
            EXPECT_EQ(uploads, commands("164").size()) << "something was saved";
            EXPECT_TRUE(gPanes.calls.empty()) << "the recipient list was saved or checked";
            EXPECT_TRUE(deliveries(events("deliver")).empty());
            EXPECT_EQ(message, Ssd_GetSendWin());
            EXPECT_TRUE(fakewsend::gSend.shown);
            EXPECT_TRUE(fakewsend::gSend.text == tooLong) << "the text changed";
            EXPECT_EQ(files, tmpFiles()) << "a temporary file was left";
            EXPECT_EQ(0, GlobalInCallbackLoop);
        }
        // The held text is still the one stored.
        ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
        fakewsend::reset();
        ASSERT_EQ(0, Ucc_OpenOutrayMessage(gptOutTrayWin, positionOf(gptOutTrayWin, subject)));
        EXPECT_TRUE(fakewsend::gSend.text == held);
        ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    }
}

TEST_F(SendLogic, ReplyFromTheInTrayGoesToTheSender)
{
    const int position = positionOf(inTray_, "Plans");
    ASSERT_NE(0, position);
    ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, inTray_, position)) << tGlobalError.lowText;
    EXPECT_EQ(1, gReply.asked);
    ASSERT_EQ(1u, commands("151").size());
    EXPECT_EQ("0", commands("151")[0][9]);  // kind 0: the sender only
    EXPECT_EQ("Reply", fakewsend::gSend.title);
    EXPECT_EQ(3, fakewsend::gSend.focus);
    EXPECT_EQ(0, gPanes.addSelf);
    EXPECT_EQ("", fakewsend::gSend.text);
    fakewsend::gSend.text = "Fine by me.";
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    const auto delivered = deliveries(events("deliver"));
    ASSERT_EQ(1u, delivered.size());
    EXPECT_EQ("jsmith", delivered[0].first);
}

TEST_F(SendLogic, ReplyOptionsDecideAddSelfAndQuotedText)
{
    tGlobalConfig.AddSelfToDLs = 1;
    const int position = positionOf(inTray_, "Plans");
    struct Case {
        int addressTo;
        int include;
        int addSelf;
        bool quoted;
    } cases[] = {
        {1, 1, 1, true},
        {2, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addressTo);
        fakewsend::reset();
        gPanes.calls.clear();
        gReply = ReplyScript{1, c.addressTo, c.include, 0};
        ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, inTray_, position)) << tGlobalError.lowText;
        EXPECT_EQ(c.addSelf, gPanes.addSelf);
        EXPECT_EQ(c.quoted, fakewsend::gSend.text.find("> Hi there\n> second line\n") != std::string::npos)
            << fakewsend::gSend.text;
        ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    }
    // The message replied to was opened at the server for its text and
    // closed again: only the In Tray and the root remain open.
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef));
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(SendLogic, ReplyFromAMessageWindowQuotesItsOwnMessage)
{
    const int position = positionOf(inTray_, "Plans");
    ASSERT_EQ(0, Ucc_OpenChild(inTray_, position, UCC_MODE_READONLY));
    WindowRecord* own = Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef);
    ASSERT_NE(nullptr, own);
    const std::size_t opensBefore = commands("120").size();
    gReply = ReplyScript{1, 1, 1, 0};
    ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, own, 0)) << tGlobalError.lowText;
    EXPECT_NE(std::string::npos, fakewsend::gSend.text.find("> Hi there")) << fakewsend::gSend.text;
    // Its own message is not opened a second time: nothing more is opened
    // in the In Tray's list.
    for (std::size_t i = opensBefore; i < commands("120").size(); ++i)
        EXPECT_NE(std::to_string(inTray_->ListRef), commands("120")[i][4]);
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
}

TEST_F(SendLogic, RefusedRepliesMakeNothing)
{
    // Cancelled Reply Options: nothing happens, no error.
    gReply.answer = 0;
    EXPECT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, inTray_, positionOf(inTray_, "Plans")));
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    // A reply to a text item.
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT));
    WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 4)->Attr.ItemRef);
    ASSERT_NE(nullptr, cabinet);
    gReply.answer = 1;
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_REPLY, cabinet, positionOf(cabinet, "Notes")));
    EXPECT_EQ(2202, tGlobalError.lowNumber);
    // No entry at the position.
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_REPLY, inTray_, 99));
    EXPECT_EQ(2201, tGlobalError.lowNumber);
    EXPECT_TRUE(commands("151").empty());
    EXPECT_TRUE(commands("150").empty());
}

TEST_F(SendLogic, ForwardCarriesTheOriginalAsAPart)
{
    ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_FORWARD, inTray_, positionOf(inTray_, "Plans"))) << tGlobalError.lowText;
    EXPECT_EQ(1u, commands("152").size());
    EXPECT_EQ("Forward", fakewsend::gSend.title);
    EXPECT_EQ(2, fakewsend::gSend.focus);
    WindowRecord* message = Ssd_GetSendWin();
    ASSERT_NE(nullptr, message);
    const ChildRecord* third = Uwl_FindChildByNo(message, 3);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(OBJ_MESSAGE, third->Attr.Type);
    // Mail while that part is open in a window of its own: refused before
    // anything is saved.
    ASSERT_EQ(0, Ucc_OpenChild(message, 3, UCC_MODE_READONLY));
    EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_MAIL));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2051, gBoxes[0].user);
    EXPECT_EQ(0, gBoxes[0].low);
    EXPECT_TRUE(commands("164").empty());
    EXPECT_FALSE(contains(gPanes.calls, "checkdl"));
    EXPECT_EQ(message, Ssd_GetSendWin());
    // Hold and Cancel are refused the same way.
    EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_HOLD));
    EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_CANCEL));
    ASSERT_EQ(3u, gBoxes.size());
    EXPECT_EQ(2051, gBoxes[1].user);
    EXPECT_EQ(2051, gBoxes[2].user);
}

TEST_F(SendLogic, OneMessageAtATime)
{
    WindowRecord* message = startNew();
    ASSERT_NE(nullptr, message);
    fakewsend::gSend.calls.clear();
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0));
    EXPECT_EQ(2001, tGlobalError.lowNumber);
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_FORWARD, inTray_, positionOf(inTray_, "Plans")));
    EXPECT_EQ(2001, tGlobalError.lowNumber);
    // Nothing more was made at the server and the window is unchanged.
    EXPECT_EQ(1u, commands("150").size());
    EXPECT_TRUE(commands("152").empty());
    EXPECT_EQ(message, Ssd_GetSendWin());
    EXPECT_TRUE(fakewsend::gSend.calls.empty());
    EXPECT_EQ((std::vector<std::string>{"Untitled"}), outTrayTitles());
}

TEST_F(SendLogic, WithoutPaneLogicNothingIsMade)
{
    struct Case {
        const char* name;
        void (*change)();
    } cases[] = {
        {"no recipient pane", [] {
             SsdPaneLogic p = paneLogic();
             p.ShowRecipients = nullptr;
             Ssd_SetPaneLogic(p);
         }},
        {"no parts pane", [] {
             SsdPaneLogic p = paneLogic();
             p.ShowParts = nullptr;
             Ssd_SetPaneLogic(p);
         }},
        {"no send window at all", [] { Ucc_SetSendWindowCheck(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        for (int kind : {UCC_MAIL_NEW, UCC_MAIL_REPLY, UCC_MAIL_FORWARD}) {
            EXPECT_EQ(1, Ucc_MailMessage(kind, inTray_, positionOf(inTray_, "Plans")));
            EXPECT_EQ(1298, tGlobalError.lowNumber);
        }
    }
    EXPECT_TRUE(commands("150").empty());
    EXPECT_TRUE(commands("151").empty());
    EXPECT_TRUE(commands("152").empty());
    EXPECT_EQ(0, gReply.asked);
}

TEST_F(SendLogic, AFailingPaneLeavesNothingOpen)
{
    gPanes.failShowRecipients = true;
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0));
    EXPECT_EQ(1401, tGlobalError.lowNumber);
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_FALSE(fakewsend::gSend.shown);
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(nullptr, gptOutTrayWin);
    EXPECT_EQ(nullptr, gptTextSendWin);
    EXPECT_EQ(0, gTextsInUse[0]);
    EXPECT_TRUE(contains(gPanes.calls, "hideparts"));
    // No record is left but the root, the In Tray and the Pending list.
    int records = 0;
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) ++records;
    EXPECT_EQ(3, records);
}

TEST_F(SendLogic, AViewWithoutWindowFailsWith2002)
{
    fakewsend::gSend.failShow = true;
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0));
    EXPECT_EQ(2002, tGlobalError.lowNumber);
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(nullptr, gptOutTrayWin);
}

// ---- Mail, Hold and Cancel refusals ----

TEST_F(SendLogic, ATypedNameIsAskedAbout)
{
    ASSERT_NE(nullptr, startNew());
    fakewsend::gSend.entry = "Smith";
    fakewsend::gSend.typedName = true;
    gPanes.names = {"jsmith"};
    // "Cancel Close": nothing happens, nothing is shown.
    gAnswers = {2};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The name in the edit box has not yet been entered\nDo you still want to close the message ?",
              gQuestions[0]);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ((std::vector<std::string>{"showparts", "showdl"}), gPanes.calls);
    EXPECT_NE(nullptr, Ssd_GetSendWin());
    gAnswers = {2};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD));
    EXPECT_EQ(2u, gQuestions.size());
    EXPECT_NE(nullptr, Ssd_GetSendWin());
    // Cancel does not ask.
    // "Yes": mailed without that name.
    gAnswers = {1};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_EQ(3u, gQuestions.size());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ(1u, deliveries(events("deliver")).size());
}

TEST_F(SendLogic, NamesInErrorStopTheMail)
{
    ASSERT_NE(nullptr, startNew());
    struct Case {
        int result;
        int error;
    } cases[] = {{3, 2054}, {-1, 2052}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        gBoxes.clear();
        gPanes.checkResult = c.result;
        EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_MAIL));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(c.error, gBoxes[0].user);
        EXPECT_NE(nullptr, Ssd_GetSendWin());
        EXPECT_TRUE(commands("155").empty());
    }
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// The server refuses the mail itself: the message is closed and stays in
// the Out Tray as a held message, with what was saved before.
TEST_F(SendLogic, AFailingMailKeepsTheMessageHeld)
{
    restartWith({"command-error=155:9999"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(nullptr, startNew());
    fakewsend::gSend.subject = "Unlucky";
    fakewsend::gSend.text = "words";
    gPanes.names = {"jsmith"};
    EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_MAIL));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2052, gBoxes[0].user);
    EXPECT_EQ(1009, gBoxes[0].low);
    EXPECT_EQ("Error No. 2052-1009", gBoxes[0].title);
    ASSERT_EQ(1u, commands("155").size());
    EXPECT_TRUE(events("mail").empty());
    EXPECT_TRUE(deliveries(events("deliver")).empty());
    // Closed, not deleted: held in the Out Tray under the subject stored.
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_TRUE(commands("165").empty());
    EXPECT_EQ((std::vector<std::string>{"Unlucky"}), outTrayTitles());
    EXPECT_TRUE(pendingTitles().empty());
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// Mailed, the message is deleted from the Out Tray by the client (the server
// keeps it there, held, until then). A deletion that fails after the mail
// is a warning that says so, never "Unable to mail the message.".
TEST_F(SendLogic, AMailedMessageIsDeletedFromTheOutTrayOrTheUserIsWarned)
{
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        std::string box;            // the box's title, "" none
        std::vector<std::string> outTray;
    };
    const Case cases[] = {
        {"deleted", {}, "", {}},
        {"deletion refused", {"command-error=165:9999"}, "Warning No. 2058-1009", {"Sent twice?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith(c.faults);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(nullptr, startNew());
        fakewsend::gSend.subject = "Sent twice?";
        fakewsend::gSend.text = "words";
        gPanes.names = {"jsmith"};
        EXPECT_EQ(c.box.empty() ? 0 : 1, Ssd_UserCommand(SSD_CMD_MAIL));
        if (c.box.empty()) {
            EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].title;
        } else {
            ASSERT_EQ(1u, gBoxes.size());
            EXPECT_EQ(c.box, gBoxes[0].title);
            EXPECT_EQ("Warning: The message was mailed but could not be\nremoved from the Out Tray.\n"
                      "Unexpected server error no. 9999.",
                      gBoxes[0].text.substr(0, gBoxes[0].text.find("\n\n")));
        }
        // It went out once, and the window is closed either way.
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Sent twice?"}}),
                  deliveries(events("deliver")));
        EXPECT_EQ(1u, commands("165").size());
        EXPECT_EQ(nullptr, Ssd_GetSendWin());
        EXPECT_EQ(c.outTray, outTrayTitles());
        EXPECT_EQ(0, GlobalOpenEditCount);
        EXPECT_EQ(0, GlobalInCallbackLoop);
    }
}

TEST_F(SendLogic, CommandsAreDroppedWhileBusyOrClosed)
{
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));  // no window
    ASSERT_NE(nullptr, startNew());
    GlobalInCallbackLoop = 2;  // a message window is being read
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    EXPECT_EQ(2, GlobalInCallbackLoop);
    EXPECT_NE(nullptr, Ssd_GetSendWin());
    GlobalInCallbackLoop = 0;
    // Cut, Copy and Paste reach the logic only with a list focused.
    for (int code : {SSD_CMD_CUT, SSD_CMD_COPY, SSD_CMD_PASTE}) {
        gBoxes.clear();
        EXPECT_EQ(1, Ssd_UserCommand(code));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2060, gBoxes[0].user);
    }
    // Unknown codes do nothing.
    gBoxes.clear();
    EXPECT_EQ(0, Ssd_UserCommand(299));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// ---- Message settings with a message ----

TEST_F(SendLogic, SettingsDialogShowsTheWordsAndOkDefersTheMail)
{
    ASSERT_NE(nullptr, startNew());
    glMsgFlags = (1u << 12) | (2u << 6);  // listed as addressed directly, High
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    ASSERT_TRUE(fakewsend::gSend.settings.shown);
    EXPECT_EQ(1, gSettingsIsUp);
    const auto& shown = fakewsend::gSend.settings;
    EXPECT_EQ((std::vector<int>{1, 2, 1, 1, 1}), std::vector<int>(shown.codes, shown.codes + 5));
    // "Now" is shown; OK without changes leaves the message not deferred.
    const time_t now = std::time(nullptr);
    EXPECT_TRUE(shown.date == textDate(now, "%d/%m/%y") || shown.date == textDate(now + 60, "%d/%m/%y"));
    EXPECT_EQ(5u, shown.time.size());
    EXPECT_EQ(1, Ssd_UserOKSettings(1, 2, 1, 1, 1, shown.date.c_str(), shown.time.c_str()));
    EXPECT_EQ(0u, glDefferDate);
    // Bits 12-15 were dropped by the rebuild.
    EXPECT_EQ(2u << 6, glMsgFlags);
    // A second time with a date next year: deferred; Mail submits it pending.
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    const std::string date = textDate(now + 366 * 24 * 3600, "%d/%m/%y");
    EXPECT_EQ(1, Ssd_UserOKSettings(2, 2, 4, 1, 2, date.c_str(), "08:15"));
    EXPECT_NE(0u, glDefferDate);
    fakewsend::gSend.subject = "Later on";
    fakewsend::gSend.text = "words";
    gPanes.names = {"jsmith"};
    const std::size_t listsBefore = commands("121").size();
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    ASSERT_EQ(1u, commands("155").size());
    EXPECT_EQ("4", commands("155")[0].back());
    ASSERT_EQ(1u, events("mail").size());
    EXPECT_EQ("deferred", events("mail")[0][1]);
    EXPECT_TRUE(deliveries(events("deliver")).empty());
    // Waiting in the Pending list; deleted from the Out Tray.
    EXPECT_EQ((std::vector<std::string>{"Later on"}), pendingTitles());
    EXPECT_TRUE(outTrayTitles().empty());
    // The Pending list was listed again.
    EXPECT_GT(commands("121").size(), listsBefore);
    // Subject and words were stored with the message before it was mailed
    // (164 with 1068: field 9 title, 10 companion, 12 flag word, 17 date).
    std::vector<std::string> stored;
    for (const auto& c : commands("164"))
        if (c.size() > 18 && c[7] == "1068") stored = c;
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ("Later on", stored[10]);
    EXPECT_EQ(0x800040ul, std::stoul(stored[11]) & 0x800040ul);  // sensitive, no conversion
    EXPECT_EQ(std::to_string(1u << 3), stored[13]);  // Normal, Normal, Personal, no ack
    EXPECT_EQ(std::to_string(glDefferDate), stored[18]);
}

TEST_F(SendLogic, ClosingTheMessageTakesAnOpenSettingsDialog)
{
    // The end of the session closes every object, the message among them,
    // while its Message Settings dialog may still be open.
    WindowRecord* message = startNew();
    ASSERT_NE(nullptr, message);
    ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    ASSERT_EQ(1, gSettingsIsUp);
    ASSERT_NE(nullptr, gptTextSendWin);
    ASSERT_NE(nullptr, gPanes.list);
    EXPECT_EQ(0, Ucc_CloseObject(gPanes.list, 0));
    EXPECT_EQ(0, Ucc_CloseObject(gptTextSendWin, 0));
    EXPECT_EQ(0, Ucc_CloseObject(message, 0));
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ(0, gSettingsIsUp);
    EXPECT_EQ(1, fakewsend::count("hidesettings"));
    // The next message can be mailed.
    ASSERT_NE(nullptr, startNew());
    gPanes.names = {"jsmith"};
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(SendLogic, MailAndHoldWaitForTheSettingsDialog)
{
    ASSERT_NE(nullptr, startNew());
    glMsgFlags = 2u;  // Urgent
    ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    for (int code : {SSD_CMD_MAIL, SSD_CMD_HOLD}) {
        gBoxes.clear();
        EXPECT_EQ(1, Ssd_UserCommand(code));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2056, gBoxes[0].user);
    }
    // A second Message Settings opens no second dialog.
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    EXPECT_EQ(1, fakewsend::count("settings"));
    // A rejected OK leaves the dialog up and the words as they were.
    gBoxes.clear();
    EXPECT_EQ(0, Ssd_UserOKSettings(1, 1, 1, 1, 1, "01/13/30", "10:00"));
    EXPECT_EQ(1, gSettingsIsUp);
    EXPECT_EQ(2u, glMsgFlags);
    // Cancel of the window closes the dialog unapplied and cancels.
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    EXPECT_EQ(1, fakewsend::count("hidesettings"));
    EXPECT_EQ(0, gSettingsIsUp);
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
}

TEST_F(SendLogic, TheSecondHoldClosesTheSettingsDialog)
{
    ASSERT_NE(nullptr, startNew());
    fakewsend::gSend.subject = "Kept";
    ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD2));
    EXPECT_EQ(1, fakewsend::count("hidesettings"));
    EXPECT_EQ(0, gSettingsIsUp);
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ((std::vector<std::string>{"Kept"}), outTrayTitles());
    // Settings Cancel keeps the words.
    ASSERT_NE(nullptr, startNew());
    glMsgFlags = 1u;
    ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
    Ssd_UserCancelSettings();
    EXPECT_EQ(0, gSettingsIsUp);
    EXPECT_EQ(1u, glMsgFlags);
}

TEST_F(SendLogic, NoFreeTextSlotLeavesNothingOpen)
{
    // Four text windows open: the text pane cannot take a slot.
    for (int& slot : gTextsInUse) slot = 1;
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0));
    EXPECT_EQ(2104, tGlobalError.lowNumber);
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_FALSE(fakewsend::gSend.shown);
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(nullptr, gptOutTrayWin);
    EXPECT_EQ((std::vector<std::string>{"showparts", "showdl", "hidedl", "hideparts"}), gPanes.calls);
    int records = 0;
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) ++records;
    EXPECT_EQ(3, records);
    // The message made for the window is not left in the Out Tray, nor in
    // the Waste Basket that the delete put it into.
    EXPECT_EQ(1u, commands("150").size());
    EXPECT_EQ(2u, commands("165").size());
    const auto deletes = events("delete");
    ASSERT_EQ(2u, deletes.size());
    EXPECT_EQ("waste-basket", deletes[0].back());
    EXPECT_EQ("removed", deletes[1].back());
    EXPECT_EQ(deletes[0][1], deletes[1][1]);
    EXPECT_TRUE(outTrayTitles().empty());
    for (int& slot : gTextsInUse) slot = 0;
}

TEST_F(SendLogic, AnUnshownMessageLeavesTheOpenOutTrayToo)
{
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
    ASSERT_NE(nullptr, gptOutTrayWin);
    gPanes.failShowRecipients = true;
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_FORWARD, inTray_, positionOf(inTray_, "Plans")));
    EXPECT_EQ(1401, tGlobalError.lowNumber);  // the reason stays
    EXPECT_EQ(1u, commands("152").size());
    ASSERT_NE(nullptr, gptOutTrayWin);
    EXPECT_EQ(nullptr, gptOutTrayWin->FirstChild);
    EXPECT_TRUE(outTrayTitles().empty());
}

// ---- With the real list logic in the recipient pane ----

namespace {

// The list logic as the program installs it: the list module too, so that
// closing a list hides it.
SsdPaneLogic realRecipients()
{
    Sdl_RegisterDistList();
    SsdPaneLogic p = paneLogic();
    p.ShowRecipients = Sdl_ShowDLWindow;
    p.HideRecipients = Sdl_HideDLWindow;
    p.UploadAndCheckDL = Sdl_UploadAndCheckDL;
    p.SaveDL = Sdl_SaveDL;
    p.CloseDL = Sdl_CloseDL;
    p.RecipientCommand = Sdl_UserCommand;
    return p;
}

}  // namespace

TEST_F(SendLogic, ReplyThroughTheListLogicReachesTheSender)
{
    Ssd_SetPaneLogic(realRecipients());
    ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, inTray_, positionOf(inTray_, "Plans"))) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptCurrentSendWinDL);
    // The reply's list holds the sender.
    ASSERT_EQ(1u, fakewsend::gSend.names.size());
    EXPECT_NE(std::string::npos, fakewsend::gSend.names[0].find("Smith")) << fakewsend::gSend.names[0];
    fakewsend::gSend.text = "Agreed.";
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    // Checked at the server before it went.
    EXPECT_FALSE(commands("140").empty());
    const auto delivered = deliveries(events("deliver"));
    ASSERT_EQ(1u, delivered.size());
    EXPECT_EQ("jsmith", delivered[0].first);
    EXPECT_EQ(nullptr, gptCurrentSendWinDL);
    for (int s : gDLsInUse) EXPECT_EQ(0, s);
    EXPECT_EQ(0, GlobalOpenEditCount);
}

TEST_F(SendLogic, ANameEnteredInThePaneIsMailedTo)
{
    Ssd_SetPaneLogic(realRecipients());
    ASSERT_NE(nullptr, startNew());
    // A new message's list starts empty: Mail is refused.
    EXPECT_TRUE(fakewsend::gSend.names.empty());
    EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_MAIL));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2052, gBoxes[0].user);
    EXPECT_EQ(1426, gBoxes[0].low);
    gBoxes.clear();
    Sdl_UserCommand(-1, SDL_CMD_ENTER, nullptr, 0, "John J. Smith/Sales/Acme/US");
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    ASSERT_EQ(1u, fakewsend::gSend.names.size());
    fakewsend::gSend.subject = "Hello John";
    fakewsend::gSend.text = "Hello.";
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Hello John"}}),
              deliveries(events("deliver")));
}

// Mail and Hold rewrite (sort) the recipient list before a later step fails;
// the pane's lines still name their records afterwards: line 1 deleted and
// the list saved leaves the other two names in the message.
TEST_F(SendLogic, AFailedMailOrHoldLeavesTheRecipientLinesInStep)
{
    struct Case {
        const char* what;
        int code;
        std::vector<std::string> faults;
        int user;
    };
    const Case cases[] = {
        // 164 first puts the checked list into the message, then saves the text.
        {"Mail, the text's upload refused after the name check", SSD_CMD_MAIL, {"command-error=164:9999:2"}, 2052},
        {"Hold, the list's upload refused", SSD_CMD_HOLD, {"command-error=164:9999"}, 2059},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith(c.faults);
        ASSERT_FALSE(HasFatalFailure());
        Ssd_SetPaneLogic(realRecipients());
        tGlobalConfig.AutoCheck = 0;  // names as typed, no check at the server
        WindowRecord* message = startNew();
        ASSERT_NE(nullptr, message);
        for (const char* name : {"Zed", "Mike", "Adams"}) Sdl_UserCommand(-1, SDL_CMD_ENTER, nullptr, 0, name);
        ASSERT_EQ(3u, fakewsend::gSend.names.size());
        fakewsend::gSend.text = "words";
        EXPECT_EQ(1, Ssd_UserCommand(c.code));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(c.user, gBoxes[0].user);
        EXPECT_EQ(1009, gBoxes[0].low);
        ASSERT_EQ(message, Ssd_GetSendWin());
        ASSERT_NE(nullptr, gptCurrentSendWinDL);
        EXPECT_EQ(composetest::recordLines(gptCurrentSendWinDL), fakewsend::gSend.names);

        const std::vector<std::string> before = fakewsend::gSend.names;
        const int first = 1;
        Sdl_UserCommand(-1, SDL_CMD_DELETE, &first, 1, "");
        gBoxes.clear();
        Sdl_UserCommand(-1, SDL_CMD_SAVE, nullptr, 0, "");
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].title;
        std::vector<std::string> expected;
        for (std::size_t i = 1; i < before.size(); ++i) expected.push_back(before[i].substr(13));
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> held =
            composetest::namesIn(storedIn(message, gptCurrentSendWinDL->Attr.Title, OBJ_DISTLIST));
        std::sort(held.begin(), held.end());
        EXPECT_EQ(expected, held);
        EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    }
}

// "More>" of the recipient pane: the full address dialog on the pane's entry
// text, its result put back into the pane's entry field.
TEST_F(SendLogic, FullAddressFromTheRecipientPane)
{
    Ssd_SetPaneLogic(realRecipients());
    ASSERT_NE(nullptr, startNew());
    fakedextadr::reset();
    fakedextadr::Showing ok;
    ok.during = [] {
        EXPECT_EQ(1, GlobalInCallbackLoop);
        fakedextadr::Showing x400;
        x400.edits = {{1, "Acme"}, {2, "US"}};
        fakedextadr::gAddr.scripts[2].push_back(x400);
        EXPECT_EQ(1, Sex_OpenSubWindow(2));
    };
    fakedextadr::gAddr.scripts[1].push_back(ok);
    Sdl_UserCommand(-1, SDL_CMD_FULLADDRESS, nullptr, 0, "John J. Smith/Sales");
    EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
    EXPECT_EQ("John J. Smith /Sales/Acme/US", fakewsend::gSend.entry);
    EXPECT_FALSE(fakewsend::gSend.typedName);
    EXPECT_TRUE(fakewsend::gSend.names.empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// The subject and settings are stored before anything is closed or mailed:
// when the server refuses that store, the user is told, the window stays
// open with what was typed and nothing is mailed; done again, the command
// goes through with the subject and settings as typed.
TEST_F(SendLogic, ARefusedStoreOfSubjectAndSettingsKeepsTheWindowAndMailsNothing)
{
    const std::uint32_t nextYear = static_cast<std::uint32_t>(std::time(nullptr) + 366 * 24 * 3600);
    struct Case {
        const char* what;
        int code;
        std::uint32_t deferred;
        int store;                  // which 164 stores the subject and settings
        int user;
        std::string outcome;        // of the mail done again, "" for Hold
    };
    const Case cases[] = {
        // 164s: the checked list, the text, then the subject and settings.
        {"Hold", SSD_CMD_HOLD, 0, 2, 2059, ""},
        {"Mail", SSD_CMD_MAIL, 0, 3, 2052, "sent"},
        {"Mail deferred to next year", SSD_CMD_MAIL, nextYear, 3, 2052, "deferred"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith({"command-error=164:9999:" + std::to_string(c.store)});
        ASSERT_FALSE(HasFatalFailure());
        WindowRecord* message = startNew();
        ASSERT_NE(nullptr, message);
        fakewsend::gSend.subject = "Quarterly figures";
        fakewsend::gSend.text = "words";
        if (c.code == SSD_CMD_MAIL) gPanes.names = {"jsmith"};
        glMsgFlags = 2u << 6;  // High importance
        glDefferDate = c.deferred;

        EXPECT_EQ(1, Ssd_UserCommand(c.code));
        ASSERT_EQ(1u, gBoxes.size()) << "the refusal was not shown";
        EXPECT_EQ(c.user, gBoxes[0].user);
        EXPECT_EQ(1009, gBoxes[0].low);
        const auto stores = commands("164");
        ASSERT_EQ(static_cast<std::size_t>(c.store), stores.size());
        EXPECT_EQ("1068", stores.back()[7]) << "the refused 164 is not the store of the subject";
        // Nothing was mailed, and the window is open as the user left it.
        EXPECT_TRUE(commands("155").empty());
        EXPECT_TRUE(events("mail").empty());
        EXPECT_TRUE(deliveries(events("deliver")).empty());
        EXPECT_EQ(message, Ssd_GetSendWin());
        EXPECT_TRUE(fakewsend::gSend.shown);
        EXPECT_EQ("Quarterly figures", fakewsend::gSend.subject);
        EXPECT_EQ("words", fakewsend::gSend.text);
        EXPECT_NE(nullptr, gptTextSendWin);
        EXPECT_NE(nullptr, gPanes.list);
        EXPECT_FALSE(contains(gPanes.calls, "closedl"));
        EXPECT_EQ(2u << 6, glMsgFlags);
        EXPECT_EQ(c.deferred, glDefferDate);
        EXPECT_EQ(0, GlobalInCallbackLoop);

        // Again: stored as typed, then held or mailed.
        gBoxes.clear();
        EXPECT_EQ(0, Ssd_UserCommand(c.code));
        EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
        EXPECT_EQ(nullptr, Ssd_GetSendWin());
        const auto last = commands("164").back();
        EXPECT_EQ("Quarterly figures", last[10]);
        EXPECT_EQ(std::to_string(2u << 6), last[13]);
        EXPECT_EQ(std::to_string(c.deferred), last[18]);
        if (c.code == SSD_CMD_HOLD) {
            EXPECT_EQ((std::vector<std::string>{"Quarterly figures"}), outTrayTitles());
            EXPECT_TRUE(commands("155").empty());
        } else {
            ASSERT_EQ(1u, events("mail").size());
            EXPECT_EQ(c.outcome, events("mail")[0][1]);
            const auto delivered = deliveries(events("deliver"));
            if (c.deferred != 0) {
                EXPECT_TRUE(delivered.empty());
                EXPECT_EQ((std::vector<std::string>{"Quarterly figures"}), pendingTitles());
            } else {
                EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Quarterly figures"}}),
                          delivered);
            }
        }
    }
}

// An empty text part is not mailed; when the mail is refused, the message
// held in the Out Tray has its text part again and opens as it was, and is
// then mailed without it.
TEST_F(SendLogic, AFailedMailOfAnEmptyTextLeavesAMessageThatOpensAgain)
{
    struct Case {
        const char* what;
        int kind;
        int parts;  // of the message as composed
    };
    const Case cases[] = {
        {"a new message", UCC_MAIL_NEW, 2},
        {"a forward: the original after the text", UCC_MAIL_FORWARD, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith({"command-error=155:9999"});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(0, Ucc_MailMessage(c.kind, inTray_, c.kind == UCC_MAIL_NEW ? 0 : positionOf(inTray_, "Plans")))
            << tGlobalError.lowText;
        ASSERT_NE(nullptr, Ssd_GetSendWin());
        fakewsend::gSend.subject = "Nothing to say";
        fakewsend::gSend.text = "";
        gPanes.names = {"jsmith"};
        EXPECT_EQ(1, Ssd_UserCommand(SSD_CMD_MAIL));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2052, gBoxes[0].user);
        EXPECT_EQ(1009, gBoxes[0].low);
        EXPECT_TRUE(deliveries(events("deliver")).empty());
        EXPECT_EQ(nullptr, Ssd_GetSendWin());
        ASSERT_EQ((std::vector<std::string>{"Nothing to say"}), outTrayTitles());

        // Reopened from the Out Tray: it opens, with its empty text.
        gBoxes.clear();
        fakewsend::reset();
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
        const int position = positionOf(gptOutTrayWin, "Nothing to say");
        ASSERT_NE(0, position);
        ASSERT_EQ(0, Ucc_OpenOutrayMessage(gptOutTrayWin, position))
            << tGlobalError.lowNumber << " " << tGlobalError.lowText;
        WindowRecord* message = Ssd_GetSendWin();
        ASSERT_NE(nullptr, message);
        EXPECT_EQ("Nothing to say", fakewsend::gSend.subject);
        EXPECT_EQ("", fakewsend::gSend.text);
        ASSERT_NE(nullptr, gptTextSendWin);
        EXPECT_EQ(2u, gptTextSendWin->Attr.ItemRef);
        int parts = 0;
        for (const ChildRecord* p = message->FirstChild; p != nullptr; p = p->Next) ++parts;
        EXPECT_EQ(c.parts, parts);

        // Mailed now (the server takes the second 155), without the text part.
        fakewsend::gSend.text = "";
        EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_MAIL));
        EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].title + " " + gBoxes[0].text);
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Nothing to say"}}),
                  deliveries(events("deliver")));
        EXPECT_TRUE(outTrayTitles().empty());
        int textDeletes = 0;
        for (const auto& d : commands("165"))
            if (d[5] == "2") ++textDeletes;
        EXPECT_EQ(2, textDeletes);
        // Two uploads made the message's parts, one put its text part back.
        EXPECT_EQ(3u, commands("154").size());
    }
}

// A reply that includes the original text whose text could not be quoted
// (its download refused, or no temporary file for it) is refused with a
// message that says so and why; nothing is made, no file is left.
TEST_F(SendLogic, AReplyWhoseTextCouldNotBeQuotedIsRefusedWithTheReason)
{
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        bool ownWindow;      // from the message's own window, else its In Tray line
        bool noTmp;          // no temporary file can be made
        const char* reason;  // in the message
    };
    const Case cases[] = {
        {"download refused, from the In Tray", {"command-error=170:9999"}, false, false,
         "Unexpected server error no. 9999."},
        {"download refused, from the message window", {"command-error=170:9999"}, true, false,
         "Unexpected server error no. 9999."},
        {"no temporary file", {}, false, true, "/missing/aml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith(c.faults);
        ASSERT_FALSE(HasFatalFailure());
        const int position = positionOf(inTray_, "Plans");
        ASSERT_NE(0, position);
        WindowRecord* from = inTray_;
        int at = position;
        if (c.ownWindow) {
            ASSERT_EQ(0, Ucc_OpenChild(inTray_, position, UCC_MODE_READONLY));
            from = Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef);
            ASSERT_NE(nullptr, from);
            at = 0;
        }
        const std::vector<std::string> files = tmpFiles();
        const std::vector<std::string> outTray = outTrayTitles();
        const std::string tmpDir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
        if (c.noTmp) setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
        gReply = ReplyScript{1, 1, 1, 0};
        Err_Clear();
        const int result = Ucc_MailMessage(UCC_MAIL_REPLY, from, at);
        if (c.noTmp) setenv("TMPDIR", tmpDir.c_str(), 1);
        EXPECT_EQ(1, result);
        EXPECT_EQ(2120, tGlobalError.lowNumber) << tGlobalError.lowText;
        const std::string text = tGlobalError.lowText;
        EXPECT_EQ(0u, text.find("The text of the message could not be quoted. No reply was made.")) << text;
        EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
        EXPECT_TRUE(commands("151").empty()) << "a reply was made";
        EXPECT_EQ(nullptr, Ssd_GetSendWin());
        EXPECT_FALSE(fakewsend::gSend.shown);
        EXPECT_EQ(outTray, outTrayTitles());
        EXPECT_EQ(files, tmpFiles()) << "a file was left";
        EXPECT_TRUE(gBoxes.empty());
        // The message replied to is open only where it was before.
        EXPECT_EQ(c.ownWindow ? from : nullptr,
                  Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef));
        // Without the original text the reply is made.
        gReply = ReplyScript{1, 1, 0, 0};
        ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, from, at)) << tGlobalError.lowText;
        EXPECT_EQ(1u, commands("151").size());
        EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
    }
}

// The mail goes out and its answer never comes (the connection closes): the
// server may have mailed it, so the user is not told that it was not mailed
// (which would invite a second send) but that it may have been.
TEST_F(SendLogic, AMailWhoseAnswerIsLostIsNotCalledUnmailed)
{
    auto mail = [&] {
        EXPECT_NE(nullptr, startNew());
        fakewsend::gSend.subject = "Lost?";
        fakewsend::gSend.text = "words";
        gPanes.names = {"jsmith"};
        return Ssd_UserCommand(SSD_CMD_MAIL);
    };
    // Which command of the connection the mail is.
    ASSERT_EQ(0, mail());
    const auto all = events("command");
    std::size_t nth = 0;
    while (nth < all.size() && (all[nth].size() < 2 || all[nth][1] != "155")) ++nth;
    ASSERT_LT(nth, all.size());

    restartWith({"close-after-command=" + std::to_string(nth + 1)});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(1, mail());
    ASSERT_EQ(1u, commands("155").size());
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2061, gBoxes[0].user) << gBoxes[0].text;
    EXPECT_EQ(0u, gBoxes[0].text.find("The server did not answer the request to mail the message:\n"
                                      "it may have been mailed."))
        << gBoxes[0].text;
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}
