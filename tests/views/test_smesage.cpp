// The message window's logic against the recording fake of its view and the
// emulator: the step-wise read of body and parts, its limits, cancelling a
// read, the window slots, updates of parts and opening a part.
#include "viewsfixture.h"

#include "catalog.h"
#include "wmesage.h"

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

// The sample's "Quarterly figures" as the window shows it once read.
std::vector<std::string> quarterlyItems()
{
    return {asRead(kMessageText) + asRead(kFiguresText),
            heading(1, "Distribution", "Distribution List") +
                asRead({"From: Smith / John / J / Sales / Acme / US", "To: DEMO / ORG",
                        "Cc: Brown / Alice / Research / Globex / GB"}),
            heading(2, "Message text", "Text") + asRead(kMessageText),
            heading(3, "Figures Q4", "Text") + asRead(kFiguresText)};
}

TEST_F(ViewLogic, AMessageIsReadStepByStepBodyThenEachPartWithItsHeading)
{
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

// One text part of n lines: the body (the whole message) and the part each
// take ceil(n / 60) chunk steps, the part one more to start it.
class ChunkSteps : public ViewLogic, public ::testing::WithParamInterface<int> {};

TEST_P(ChunkSteps, EachStepReadsAtMostSixtyLines)
{
    const int n = GetParam();
    std::string store = "message\tIn Tray\tLong\npart\ttext\tBody\n";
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
    const int chunks = (n + 59) / 60;
    EXPECT_EQ(chunks + 1 + chunks, driveRead());
    const auto reads = commands(sim, "131");
    ASSERT_EQ(static_cast<std::size_t>(2 * chunks), reads.size());
    for (const auto& r : reads) EXPECT_EQ("60", r[7]);
    const fakeview::Message* m = fakeview::message(handle);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ((std::vector<std::string>{asRead(lines), heading(1, "Body", "Text") + asRead(lines)}), m->items);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChunkSteps, ::testing::Values(1, 59, 60, 61, 200));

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

// One text part of 250 lines of 1994 characters and one of 737: 499,990
// characters read (each line with two blanks and a newline), twice (the
// body is the whole message), and the part's heading. With a part title of
// two characters the heading is 20 characters: exactly 1,000,000.
struct SizeCase {
    const char* partTitle;
    bool fits;
};

class SizeLimit : public ViewLogic, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeLimit, AMillionCharactersFitOneMoreDoesNot)
{
    const SizeCase& c = GetParam();
    std::string store = std::string("message\tIn Tray\tBig\npart\ttext\t") + c.partTitle + "\n";
    std::vector<std::string> lines(250, std::string(1994, 'x'));
    lines.push_back(std::string(737, 'y'));
    for (const auto& l : lines) store += "| " + l + "\n";
    const std::string text = asRead(lines);
    ASSERT_EQ(499990u, text.size());
    const std::string head = heading(1, c.partTitle, "Text");
    ASSERT_EQ(1000000u + (c.fits ? 0 : 1), 2 * text.size() + head.size());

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
    EXPECT_EQ(text, m->items[0]);
    if (c.fits) {
        EXPECT_EQ(head + text, m->items[1]);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(1000000, gMsgsSize[0]);
    } else {
        // The chunk that would pass the limit (the last 11 lines) is not shown.
        const std::vector<std::string> first(lines.begin(), lines.begin() + 240);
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
    Mailbox box("message\tIn Tray\tWith folder\npart\ttext\tA\n| a\npart\ttext\tB\n| b\n");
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
    EXPECT_EQ((std::vector<std::string>{"  a\n  b\n", first, heading(2, "B", "Text") + "  b\n"}), m->items);
    EXPECT_EQ(GetParam() == 1 ? 3u : 2u, commands(sim, "130").size());
    EXPECT_EQ(totalLength(*m), gMsgsSize[0]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

INSTANTIATE_TEST_SUITE_P(Expand, FolderPart, ::testing::Values(0, 1));

// ---------------------------------------------------------------------------
// Cancelling and commands during a read.

TEST_F(ViewLogic, CloseDuringAReadEndsItAndTheNextMessageReadsNormally)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int handle = openMessage("Research report (long)");
    ASSERT_NE(0, handle);
    ASSERT_EQ(0, Sms_ReadChildren(0, -1));  // one chunk of the body
    ASSERT_EQ(0, Sms_ReadChildren(0, -1));
    const int read = gReadRef;
    ASSERT_NE(-1, read);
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
    ASSERT_EQ(0, Sms_ReadChildren(0, -1));
    ASSERT_EQ(0, Sms_ReadChildren(0, -1));
    const int read = gReadRef;
    ASSERT_NE(-1, read);
    const std::string partial = fakeview::message(second)->items.at(0);
    ASSERT_FALSE(partial.empty());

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
    EXPECT_EQ(partial, fakeview::message(second)->items.at(0));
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
