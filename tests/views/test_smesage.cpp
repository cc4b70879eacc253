// The message window's logic against the recording fake of its view and the
// emulator: the step-wise read of body and parts, its limits, cancelling a
// read, the window slots, updates of parts and opening a part.
#include "viewsfixture.h"

#include "catalog.h"
#include "sdialogs.h"
#include "wmesage.h"

#include <ctime>
#include <iomanip>
#include <locale>

namespace {

using testsupport::Emulator;
using namespace viewstest;

const std::vector<std::string> kMessageText = {
    "Hello,", "", "the quarterly figures are attached as a second text part.",
    "Please read them before Friday's meeting.", "", "John"};
const std::vector<std::string> kFiguresText = {
    "Region      Q3      Q4", "North      120     135", "South       98     101", "East        77      90"};

std::string heading(int item, const std::string& title, const std::string& type)
{
    return "Item " + std::to_string(item) + " - " + title + " (" + type + ")\n\n";
}

long totalLength(const fakeview::Message& m)
{
    long n = 0;
    for (const auto& i : m.items) n += static_cast<long>(i.size());
    return n;
}

// A creation date as the heading block shows it: UTC, in the C locale.
std::string utcDate(long created)
{
    const std::time_t t = static_cast<std::time_t>(created);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&tm, "%d %b %Y %H:%M");
    return out.str();
}

// The body of a message (item 0) as read: its heading block, i.e. the
// subject, the sender when it has a creator, the TO and CC lines of its
// first distribution list and its creation date.
std::string headingBlock(const std::string& title, const std::string& sender,
                         const std::vector<std::string>& names, long created)
{
    std::vector<std::string> lines = {"Subject: " + title};
    if (!sender.empty()) lines.push_back("From: " + sender);
    lines.insert(lines.end(), names.begin(), names.end());
    lines.push_back("Date: " + utcDate(created));
    return asRead(lines);
}

// The sample's "Quarterly figures" (data/mailbox/store/demo): its creator,
// creation time and distribution list.
const long kQuarterlyCreated = 1765180800;

// The sample's "Quarterly figures" as the window shows it once read.
std::vector<std::string> quarterlyItems()
{
    return {headingBlock("Quarterly figures", "Smith / John / J / Sales / Acme / US",
                         {"To: DEMO / ORG", "Cc: Brown / Alice / Research / Globex / GB"}, kQuarterlyCreated),
            heading(1, "Distribution", "Distribution List") +
                asRead({"From: Smith / John / J / Sales / Acme / US", "To: DEMO / ORG",
                        "Cc: Brown / Alice / Research / Globex / GB"}),
            heading(2, "Message text", "Text") + asRead(kMessageText),
            heading(3, "Figures Q4", "Text") + asRead(kFiguresText)};
}

TEST_F(ViewLogic, AMessageIsReadStepByStepBodyThenEachPartWithItsHeading)
{
    // The date's form, as the emulator's description gives it for this
    // message.
    ASSERT_EQ("08 Dec 2025 08:00", utcDate(kQuarterlyCreated));
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    ASSERT_EQ(0, tGlobalError.lowNumber);
    const int handle = openMessage("Quarterly figures");
    ASSERT_EQ(WMS_HANDLEBASE, handle);
    // Its In Tray line is drawn again (the entry is no longer unread).
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_EQ("update 1", fakeview::gIntray.calls.back());
    fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    // The first step only started the body.
    EXPECT_TRUE(m->items.empty());
    EXPECT_EQ(1u, commands(sim, "130").size());
    EXPECT_TRUE(commands(sim, "131").empty());
    EXPECT_EQ(2, GlobalInCallbackLoop);
    char title[600];
    Cat_Format(title, sizeof title, CAT_SET_UI, 901, "Quarterly figures");
    EXPECT_EQ(title, m->title);

    // Body chunk, then start and chunk for each of the three parts; the last
    // step ends the read.
    EXPECT_EQ(7, driveRead());
    EXPECT_EQ(quarterlyItems(), m->items);
    EXPECT_EQ(totalLength(*m), gMsgsSize[0]);
    EXPECT_EQ(4u, commands(sim, "130").size());
    EXPECT_EQ(4u, commands(sim, "131").size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    EXPECT_EQ(-1, gReadRef);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(1, Sms_ReadChildren(0, -1));  // a late timer step does nothing
    EXPECT_EQ(quarterlyItems(), m->items);
}

// One text part of n lines. The body (the heading block, two lines here)
// takes one chunk step; the part one step to start it and one for every
// 60 lines or fewer.
struct ChunkCase {
    int lines;
    int steps;  // after the first step, which starts the body
};

class ChunkSteps : public ViewLogic, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkSteps, EachStepReadsAtMostSixtyLines)
{
    const int n = GetParam().lines;
    const long created = 1700000000;
    std::string store = "message\tIn Tray\tLong\ncreated\t" + std::to_string(created) + "\npart\ttext\tBody\n";
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
        lines.push_back("line " + std::to_string(i));
        store += "| " + lines.back() + "\n";
    }
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Long");
    ASSERT_NE(0, handle);
    EXPECT_EQ(GetParam().steps, driveRead());
    const auto reads = commands(sim, "131");
    // One read of the body, the rest of the part.
    ASSERT_EQ(static_cast<std::size_t>(GetParam().steps - 1), reads.size());
    for (const auto& r : reads) EXPECT_EQ("60", r[7]);
    const fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ((std::vector<std::string>{headingBlock("Long", "", {}, created),
                                        heading(1, "Body", "Text") + asRead(lines)}),
              m->items);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChunkSteps,
                         ::testing::Values(ChunkCase{1, 3}, ChunkCase{59, 3}, ChunkCase{60, 3}, ChunkCase{61, 4},
                                           ChunkCase{200, 6}));

TEST_F(ViewLogic, AtMostFiveHundredPartsAreShown)
{
    std::string store = "message\tIn Tray\tMany parts\n";
    for (int i = 1; i <= 501; ++i) store += "part\ttext\tP" + std::to_string(i) + "\n| t" + std::to_string(i) + "\n";
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Many parts");
    ASSERT_NE(0, handle);
    driveRead();
    const fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(501u, m->items.size());
    EXPECT_EQ(heading(500, "P500", "Text") + "  t500\n", m->items[500]);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(1969, boxes()[0].user);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("500"));
    EXPECT_EQ(1u + 500u, commands(sim, "130").size());  // part 501 is never started
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    EXPECT_EQ(totalLength(*m), gMsgsSize[0]);
}

// A message with no creator and no distribution list (its heading block is
// the subject and date lines only) and one text part: 500 lines of 1994
// characters and a last line that makes heading block, the part's heading
// (20 characters with a title of two) and text exactly 1,000,000 characters,
// each line read with two blanks and a newline. A title of three is one
// character too many.
struct SizeCase {
    const char* partTitle;
    bool fits;
};

class SizeLimit : public ViewLogic, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeLimit, AMillionCharactersFitOneMoreDoesNot)
{
    const SizeCase& c = GetParam();
    const long created = 1765180800;
    std::string store = "message\tIn Tray\tBig\ncreated\t" + std::to_string(created) + "\npart\ttext\t" +
                        c.partTitle + "\n";
    const std::string body = headingBlock("Big", "", {}, created);
    ASSERT_EQ(std::string("  Subject: Big\n  Date: 08 Dec 2025 08:00\n"), body);
    std::vector<std::string> lines(500, std::string(1994, 'x'));
    const std::size_t rest = 1000000 - body.size() - heading(1, "XY", "Text").size() - 500 * 1997;
    ASSERT_GT(rest, 3u);
    lines.push_back(std::string(rest - 3, 'y'));
    for (const auto& l : lines) store += "| " + l + "\n";
    const std::string text = asRead(lines);
    const std::string head = heading(1, c.partTitle, "Text");
    ASSERT_EQ(1000000u + (c.fits ? 0 : 1), body.size() + head.size() + text.size());

    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Big");
    ASSERT_NE(0, handle);
    driveRead();
    const fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(2u, m->items.size());
    EXPECT_EQ(body, m->items[0]);
    if (c.fits) {
        EXPECT_EQ(head + text, m->items[1]);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(1000000, gMsgsSize[0]);
    } else {
        // The chunk that would pass the limit (the last 21 lines) is not shown.
        const std::vector<std::string> first(lines.begin(), lines.begin() + 480);
        EXPECT_EQ(head + asRead(first), m->items[1]);
        ASSERT_EQ(1u, boxes().size());
        EXPECT_TRUE(boxes()[0].warning);
        EXPECT_EQ(1970, boxes()[0].user);
        EXPECT_EQ(totalLength(*m), gMsgsSize[0]);
    }
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeLimit, ::testing::Values(SizeCase{"XY", true}, SizeCase{"XYZ", false}),
                         [](const auto& info) { return std::string(info.param.fits ? "Fits" : "OneTooMany"); });

// A folder part: its heading always, its text only when folders are expanded.
class FolderPart : public ViewLogic, public ::testing::WithParamInterface<int> {};

TEST_P(FolderPart, ShowsItsTextOnlyWhenFoldersExpand)
{
    tGlobalConfig.ExpandFolders = GetParam();
    Mailbox box("message\tIn Tray\tWith folder\ncreated\t1765180800\npart\ttext\tA\n| a\npart\ttext\tB\n| b\n");
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("With folder");
    ASSERT_NE(0, handle);
    // The client takes part 1 for a folder (the emulator has no folder parts).
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    ASSERT_NE(nullptr, win);
    ASSERT_NE(nullptr, win->FirstChild);
    win->FirstChild->Attr.Type = OBJ_FOLDER;
    driveRead();
    const fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    const std::string first = heading(1, "A", "Folder") + (GetParam() == 1 ? std::string("  a\n") : "");
    EXPECT_EQ((std::vector<std::string>{headingBlock("With folder", "", {}, 1765180800), first,
                                        heading(2, "B", "Text") + "  b\n"}),
              m->items);
    EXPECT_EQ(GetParam() == 1 ? 3u : 2u, commands(sim, "130").size());
    EXPECT_EQ(totalLength(*m), gMsgsSize[0]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

INSTANTIATE_TEST_SUITE_P(Expand, FolderPart, ::testing::Values(0, 1));

// ---------------------------------------------------------------------------
// Cancelling and commands during a read.

// The first lines of the text part of the sample's "Research report (long)"
// (300 lines).
std::vector<std::string> researchParagraphs(int count)
{
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) {
        lines.push_back("Paragraph " + std::to_string(n) + " of the research report: the measurements of week " +
                        std::to_string(n) + " agree with the model within two per cent.");
    }
    return lines;
}

// Steps of the read of "Research report (long)" after the one that started
// its body: the body's chunk, the distribution list started and read, the
// text part started and its first 60 lines read. Its read is then in the
// middle of the part.
constexpr int kStepsIntoTheLongText = 5;

// What the long message's window shows of its text part at that point.
std::string longTextAfterFirstChunk()
{
    return heading(2, "Message text", "Text") + asRead(researchParagraphs(60));
}

// A line of the read arrives with a NUL byte inside, in a reply that
// announces the next line: the read ends with the protocol error shown, the
// window is free again, and the next command says the connection is lost
// instead of failing over a reply left unread.
TEST_F(ViewLogic, AReplyWithANulEndsTheReadAndTheNextCommandSaysTheConnectionIsLost)
{
    // The reply number of the read's first line, from a run without fault.
    long firstLine = 0;
    {
        Emulator plain;
        ASSERT_TRUE(plain.ok());
        openIntray();
        ASSERT_NE(0, openMessage("Quarterly figures"));
        driveRead();
        const auto replies = plain.events("reply");
        for (std::size_t i = 0; i < replies.size() && firstLine == 0; ++i)
            if (replies[i].size() > 1 && replies[i][1] == "131") firstLine = static_cast<long>(i) + 1;
        ASSERT_NE(0, firstLine);
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        resetLogic();
        Imi_Disconnect();
        fakeview::reset();
    }
    ASSERT_TRUE(boxes().empty());

    // The second line, right after its flags field.
    Emulator sim({.faults = {"nul-in-reply=" + std::to_string(firstLine + 1) + ":4"}});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Quarterly figures");
    ASSERT_NE(0, handle);
    EXPECT_EQ(1, driveRead()) << "the step after the one that started the body fails";
    EXPECT_EQ(1u, sim.events("fault").size());
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1011, boxes()[0].low);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("4-23")) << boxes()[0].text;
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(-1, gReadRef);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    EXPECT_EQ(1, fatalUALerror);

    const std::size_t commandsBefore = sim.events("command").size();
    const int pos = positionOf("Quarterly figures") == 1 ? 2 : 1;
    Sin_UserCommand(SIN_CMD_OPEN, &pos, 1);
    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ(1043, boxes()[1].low);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(commandsBefore, sim.events("command").size()) << "nothing reaches the server";
}

TEST_F(ViewLogic, CloseDuringAReadEndsItAndTheNextMessageReadsNormally)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Research report (long)");
    ASSERT_NE(0, handle);
    for (int i = 0; i < kStepsIntoTheLongText; ++i) ASSERT_EQ(0, Sms_ReadChildren(0, -1)) << i;
    const int read = gReadRef;
    ASSERT_NE(-1, read);
    ASSERT_NE(nullptr, fakeview::message(handle));
    ASSERT_EQ(3u, fakeview::message(handle)->items.size());
    ASSERT_EQ(longTextAfterFirstChunk(), fakeview::message(handle)->items[2]);
    const std::size_t readsBefore = commands(sim, "131").size();

    // Other commands of the window and of the In Tray are dropped meanwhile.
    const int one = 1;
    Sms_UserCommand(handle, SMS_CMD_PRINTMESSAGE, nullptr, 0);
    Sms_UserCommand(handle, SMS_CMD_OPENPART, &one, 1);
    Sin_UserCommand(SIN_CMD_SORTTITLE, nullptr, 0);
    EXPECT_TRUE(commands(sim, "132").empty());
    EXPECT_EQ(SORT_ITEMREF, gptIntrayWin->SortOrder);
    EXPECT_EQ(2, GlobalInCallbackLoop);
    EXPECT_TRUE(boxes().empty());

    Sms_UserCommand(handle, SMS_CMD_CLOSE, nullptr, 0);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    EXPECT_EQ(-1, gReadRef);
    EXPECT_EQ(0, gCancelCurrentRead);
    EXPECT_EQ(nullptr, fakeview::message(handle));
    EXPECT_EQ(0, gMsgsInUse[0]);
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
    bool released = false;
    for (const auto& c : commands(sim, "125")) released = released || c[4] == std::to_string(read);
    EXPECT_TRUE(released);
    // A step of the timer that was already due reads nothing more.
    EXPECT_EQ(1, Sms_ReadChildren(0, -1));
    EXPECT_EQ(readsBefore, commands(sim, "131").size());
    EXPECT_TRUE(boxes().empty());

    const int next = openMessage("Quarterly figures");
    ASSERT_EQ(WMS_HANDLEBASE, next);
    EXPECT_EQ(7, driveRead());
    const fakeview::Message* m = fakeview::message(next);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(quarterlyItems(), m->items);
    EXPECT_TRUE(boxes().empty());
}

// Close And Delete of a deferred Pending message while it is still read:
// the end of the read must not give the guard back while the close asks
// whether the delivery is to be cancelled, or other commands could change
// the Pending list under the question.
int gGuardDuringQuestion = -1;
int questionSeeingGuard(const char*, const char*, const char*, const char*)
{
    gGuardDuringQuestion = GlobalInCallbackLoop;
    return 2;  // "No": the message is kept
}

TEST_F(ViewLogic, CloseAndDeleteDuringAReadHoldsTheGuardWhileItAsks)
{
    std::string store = "message\tPending\tLong deferred\ndeferred\t2000000000\ndeferral\tDEF1\n"
                        "part\ttext\tMessage text\n";
    for (int i = 1; i <= 150; ++i) store += "| line " + std::to_string(i) + "\n";
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    int stamp = 0;
    ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
    ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptPendingWin);
    ASSERT_EQ(0, Ucc_OpenChild(gptPendingWin, 1, UCC_MODE_PENDING)) << tGlobalError.lowText;
    WindowRecord* message = gptCurrentUpdateWin;
    ASSERT_NE(nullptr, message);  // the read goes on
    ASSERT_EQ(2, GlobalInCallbackLoop);
    const WindowHandle handle = message->Handle;
    gGuardDuringQuestion = -1;
    SdgQuestionHook old = Sdg_SetQuestionHook(questionSeeingGuard);

    Sms_UserCommand(handle, SMS_CMD_CLOSEDELETE, nullptr, 0);

    Sdg_SetQuestionHook(old);
    EXPECT_EQ(1, gGuardDuringQuestion);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
    EXPECT_EQ(1, Uwl_CountChildren(gptPendingWin));  // kept, as answered
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ViewLogic, TenMessageWindowsAtMostAndAFailedShowFreesItsSlot)
{
    std::string store;
    for (int i = 1; i <= 11; ++i) store += "message\tIn Tray\tN" + std::to_string(i) + "\npart\ttext\tT\n| x\n";
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();

    fakeview::gMessages.failShow = true;
    EXPECT_EQ(0, openMessage("N1"));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1752, boxes()[0].user);
    EXPECT_EQ(1902, boxes()[0].low);
    EXPECT_EQ(0, gMsgsInUse[0]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    fakeview::gMessages.failShow = false;
    boxes().clear();

    for (int i = 1; i <= 10; ++i) {
        const int handle = openMessage("N" + std::to_string(i));
        EXPECT_EQ(WMS_HANDLEBASE + i - 1, handle) << i;
        driveRead();
        EXPECT_EQ(2, gMsgsInUse[i - 1]);  // read-only
    }
    EXPECT_TRUE(boxes().empty());
    const auto reads = commands(sim, "130").size();
    EXPECT_EQ(0, openMessage("N11"));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1752, boxes()[0].user);
    EXPECT_EQ(1901, boxes()[0].low);
    EXPECT_EQ(reads, commands(sim, "130").size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(gptIntrayWin, Uwl_FindChildByNo(gptIntrayWin, 11)->Attr.ItemRef));

    // Closing one window frees its slot for the next message.
    Sms_UserCommand(WMS_HANDLEBASE + 3, SMS_CMD_CLOSE, nullptr, 0);
    EXPECT_EQ(0, gMsgsInUse[3]);
    boxes().clear();
    EXPECT_EQ(WMS_HANDLEBASE + 3, openMessage("N11"));
    driveRead();
    EXPECT_TRUE(boxes().empty());
}

// A message that no window is free to show is not opened at the server: it
// stays new there, in its record and on its line.
TEST_F(ViewLogic, AMessageWithoutAFreeWindowStaysNew)
{
    std::string store;
    for (int i = 1; i <= 11; ++i)
        store += "message\tIn Tray\tN" + std::to_string(i) + "\nstatus\t" + std::to_string(0x20000) +
                 "\npart\ttext\tT\n| x\n";
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    for (int i = 1; i <= 10; ++i) {
        ASSERT_NE(0, openMessage("N" + std::to_string(i))) << i;
        driveRead();
    }
    ASSERT_TRUE(boxes().empty());
    const int position = positionOf("N11");
    ASSERT_NE(0, position);
    ChildRecord* entry = Uwl_FindChildByNo(gptIntrayWin, position);
    ASSERT_NE(0u, entry->Attr.StatusFlags & ITEM_STATUS_UNREAD);
    const auto lines = fakeview::gIntray.lines;
    const auto opened = commands(sim, "120").size();

    EXPECT_EQ(0, openMessage("N11"));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1752, boxes()[0].user);
    EXPECT_EQ(1901, boxes()[0].low);
    EXPECT_EQ(opened, commands(sim, "120").size()) << "the message was opened at the server";
    entry = Uwl_FindChildByNo(gptIntrayWin, positionOf("N11"));
    ASSERT_NE(nullptr, entry);
    EXPECT_NE(0u, entry->Attr.StatusFlags & ITEM_STATUS_UNREAD) << "the record";
    EXPECT_EQ(lines, fakeview::gIntray.lines) << "the line";
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // The server still has it unread: listed again, the entry keeps the mark.
    Ucc_NotifyChildChange(gptIntrayWin, positionOf("N11"));
    entry = Uwl_FindChildByNo(gptIntrayWin, positionOf("N11"));
    ASSERT_NE(nullptr, entry);
    EXPECT_NE(0u, entry->Attr.StatusFlags & ITEM_STATUS_UNREAD) << "the server";
    EXPECT_EQ(lines, fakeview::gIntray.lines);
}

// ---------------------------------------------------------------------------
// Updates of parts and opening a part.

TEST_F(ViewLogic, DeletedAndChangedPartsKeepTheCharacterCountTrue)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Quarterly figures");
    ASSERT_EQ(WMS_HANDLEBASE, handle);
    driveRead();
    fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    std::vector<std::string> items = quarterlyItems();
    ASSERT_EQ(items, m->items);
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    ASSERT_NE(nullptr, win);

    // Changed: part 1 read again in place, several times.
    for (int round = 0; round < 3; ++round) {
        Ucc_NotifyChildChange(win, 1);
        EXPECT_EQ(items, m->items) << round;
        EXPECT_EQ(totalLength(*m), gMsgsSize[0]) << round;
        EXPECT_EQ(0, GlobalInCallbackLoop);
        EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    }

    // Deleted: part 2 goes from the server, the record and the window.
    const std::string ref = std::to_string(Uwl_FindChildByNo(win, 2)->Attr.ItemRef);
    const long before = gMsgsSize[0];
    const int two = 2;
    Sms_UserCommand(handle, SMS_CMD_DELETEPARTS, &two, 1);
    EXPECT_TRUE(boxes().empty());
    const auto deletes = commands(sim, "165");
    ASSERT_EQ(1u, deletes.size());
    EXPECT_EQ(std::to_string(win->ListRef), deletes[0][4]);
    EXPECT_EQ(ref, deletes[0][5]);
    EXPECT_EQ(2, Uwl_CountChildren(win));
    ASSERT_EQ(3u, m->items.size());
    EXPECT_EQ(items[3], m->items[2]);
    EXPECT_EQ(before - static_cast<long>(items[2].size()), gMsgsSize[0]);
    EXPECT_EQ(totalLength(*m), gMsgsSize[0]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(ViewLogic, AnUpdateWhileAnotherMessageIsReadEndsThatReadFirst)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int first = openMessage("Quarterly figures");
    ASSERT_EQ(WMS_HANDLEBASE, first);
    driveRead();
    WindowRecord* win = Uwl_FindWinByWHandle(first);
    ASSERT_NE(nullptr, win);

    // The long message is being read when a part of the first one changes.
    const int second = openMessage("Research report (long)");
    ASSERT_EQ(WMS_HANDLEBASE + 1, second);
    for (int i = 0; i < kStepsIntoTheLongText; ++i) ASSERT_EQ(0, Sms_ReadChildren(0, -1)) << i;
    const int read = gReadRef;
    ASSERT_NE(-1, read);
    ASSERT_NE(nullptr, fakeview::message(second));
    const std::vector<std::string> partial = fakeview::message(second)->items;
    ASSERT_EQ(3u, partial.size());
    ASSERT_EQ(longTextAfterFirstChunk(), partial[2]);

    Ucc_NotifyChildChange(win, 1);
    // The running read was released and forgotten before the part was read
    // again, so the part reads whole and in its place.
    bool released = false;
    for (const auto& c : commands(sim, "125")) released = released || c[4] == std::to_string(read);
    EXPECT_TRUE(released);
    EXPECT_EQ(quarterlyItems(), fakeview::message(first)->items);
    EXPECT_EQ(totalLength(*fakeview::message(first)), gMsgsSize[0]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(nullptr, gptCurrentUpdateWin);
    EXPECT_EQ(-1, gReadRef);

    // The long message keeps what it had; a timer step still due reads
    // nothing more.
    const std::size_t lineReads = commands(sim, "131").size();
    EXPECT_EQ(1, Sms_ReadChildren(0, -1));
    EXPECT_EQ(lineReads, commands(sim, "131").size());
    EXPECT_EQ(partial, fakeview::message(second)->items);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ViewLogic, AnUpdateOfAPartTheWindowDoesNotShowEndsAtOnce)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Quarterly figures");
    ASSERT_EQ(WMS_HANDLEBASE, handle);
    driveRead();
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    ASSERT_NE(nullptr, win);
    const std::vector<std::string> items = fakeview::message(handle)->items;

    // A change of an item the window does not have: the view reads nothing,
    // and no read may stay behind holding the busy guard.
    for (int outer : {0, 1}) {
        SCOPED_TRACE(outer);
        GlobalInCallbackLoop = outer;
        EXPECT_EQ(0, Sms_UpdateMessageDisplay(win, nullptr, 99, UCC_UPDATE_CHANGED));
        EXPECT_EQ(outer, GlobalInCallbackLoop);
        EXPECT_EQ(nullptr, gptCurrentUpdateWin);
        EXPECT_EQ(-1, gReadRef);
        EXPECT_EQ(items, fakeview::message(handle)->items);
    }
    GlobalInCallbackLoop = 0;
    // Commands reach the window again.
    Sms_UserCommand(handle, SMS_CMD_PRINTMESSAGE, nullptr, 0);
    EXPECT_EQ(1u, commands(sim, "132").size());
    EXPECT_TRUE(boxes().empty());
}

int gTextOpenMode = -1;

TEST_F(ViewLogic, PartsOfAnInTrayMessageOpenReadOnly)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Quarterly figures");
    ASSERT_EQ(WMS_HANDLEBASE, handle);
    driveRead();
    const int two = 2;  // "Message text", a text part

    // No text window in this version.
    Sms_UserCommand(handle, SMS_CMD_OPENPART, &two, 1);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1953, boxes()[0].user);
    EXPECT_EQ(1298, boxes()[0].low);
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // With one, the open mode it gets is read-only.
    boxes().clear();
    UccWindowModule text{};
    text.Show = [](WindowRecord* win, int openMode, WindowRecord*) {
        gTextOpenMode = openMode;
        win->Handle = 77;
        win->State = UWL_STATE_SHOWN;
        return 0;
    };
    Ucc_RegisterWindowModule(OBJ_TEXT, text);
    Sms_UserCommand(handle, SMS_CMD_OPENPART, &two, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(UCC_MODE_READONLY, gTextOpenMode);
}

}  // namespace
