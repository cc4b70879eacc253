// The Attributes dialog's logic against the fake dialog and the emulator:
// the texts shown, renaming items and folders, the refusals.
#include "itemdialogsfixture.h"

#include "isystem.h"
#include "sattrib.h"

#include <string>

namespace {

using testsupport::Emulator;
using namespace viewstest;
using namespace itemdialogs;

const char* const kStore =
    "folder\tFiling Cabinet\tProjects\n"
    "text\tFiling Cabinet/Projects\tNotes\ncreator\tSmith\\x1dJohn\ncreated\t1700000000\n"
    "flags\t5\nstatus\t64\n| Hello\n| World\n"
    "folder\tFiling Cabinet/Projects\tSub\n"
    "text\tFiling Cabinet/Projects/Sub\tA\n"
    "text\tFiling Cabinet/Projects/Sub\tB\n"
    "dl\tFiling Cabinet/Projects/Sub\tC\n"
    "message\tIn Tray\tMemo\n"
    "part\ttext\tBody\n| Body line\n";

FileTypeEntry gTypes[] = {{-101, "Folder"}, {1166, "Distribution List"}, {1167, "Text"}, {-100, "Message"}};

class Attributes : public ItemDialogs {
protected:
    void SetUp() override
    {
        ItemDialogs::SetUp();
        tGlobalConfig.FileTypes = gTypes;
        tGlobalConfig.FileTypeCount = sizeof gTypes / sizeof gTypes[0];
    }
    // Answers the dialog's OK with that title.
    static void answerOK(const std::string& title)
    {
        fakedialogs::gAttributesAnswer = [title](const fakedialogs::Attributes&) { return std::optional(title); };
    }
    // The commands that change or open anything at the server.
    static std::size_t changes(const Emulator& sim)
    {
        return commands(sim, "164").size() + commands(sim, "120").size() + commands(sim, "125").size();
    }
};

// The counts start after the folder is open, so only what the dialog sends is compared at the end.
TEST_F(Attributes, TheDialogShowsTheEntrysAttributes)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    const std::size_t changesBefore = changes(sim);

    struct Case {
        const char* title;
        const char* type;
        const char* size;
    };
    // "Sub" holds three entries; "Notes" is "Hello\nWorld\n".
    const Case cases[] = {{"Sub", "Folder", "3 Items"}, {"Notes", "Text", "12 Bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The list is cleared on each pass, so index 0 is the dialog this case opened and any
        // extra dialog shows up in the size check.
        fakedialogs::gAttributesShown.clear();
        const int pos = positionIn(projects, c.title);
        // A return of 0 means the dialog was shown; which entry it shows comes from the position,
        // not the title.
        EXPECT_EQ(0, Sas_AttributesDialog(projects, pos));
        ASSERT_EQ(1u, fakedialogs::gAttributesShown.size());
        const auto& shown = fakedialogs::gAttributesShown[0];
        const ChildRecord* entry = Uwl_FindChildByNo(projects, pos);
        EXPECT_EQ(c.title, shown.title);
        EXPECT_EQ(c.type, shown.type);
        EXPECT_EQ(c.size, shown.size);
        // The expected texts come from the same display and date calls applied to the entry's
        // attributes, so the test does not depend on the date format.
        EXPECT_EQ(displayName(entry->Attr.Creator), shown.creator);
        EXPECT_EQ(std::string(Isy_TextDate(entry->Attr.Created, ISY_DATE_FULL)), shown.created);
        EXPECT_EQ(std::string(Isy_TextDate(entry->Attr.Attached, ISY_DATE_FULL)), shown.attached);
    }
    // The text's creator and date are the ones the store gave it.
    EXPECT_EQ(displayName("Smith\x1dJohn"), fakedialogs::gAttributesShown[0].creator);
    // This guards against displayName returning an empty string on both sides, which would let the
    // check above pass.
    EXPECT_NE("", fakedialogs::gAttributesShown[0].creator);
    EXPECT_EQ(std::string(Isy_TextDate(1700000000, ISY_DATE_FULL)), fakedialogs::gAttributesShown[0].created);

    // The record's own item (position 0): the folder itself.
    fakedialogs::gAttributesShown.clear();
    // Position 0 is the window's own record rather than a child, here the Projects folder.
    EXPECT_EQ(0, Sas_AttributesDialog(projects, 0));
    ASSERT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ("Projects", fakedialogs::gAttributesShown[0].title);
    // The count covers only direct entries, Notes and Sub, and not Sub's three.
    EXPECT_EQ("2 Items", fakedialogs::gAttributesShown[0].size);  // Notes and Sub

    // No entry at the position: no dialog, and the reason for the caller's
    // message.
    fakedialogs::gAttributesShown.clear();
    Err_Clear();
    // Position 42 lies beyond the two entries, so the call returns 1 and shows no dialog.
    EXPECT_EQ(1, Sas_AttributesDialog(projects, 42));
    EXPECT_TRUE(fakedialogs::gAttributesShown.empty());
    // The failure is left in the low-level error slot for the caller's message box to show.
    EXPECT_EQ(2201, tGlobalError.lowNumber);
    EXPECT_STREQ("Internal Error: unable to find object", tGlobalError.lowText);
    // Clearing the error here keeps it from carrying into later checks and tests.
    Err_Clear();
    // Neither the lookups nor the failed call sent any of the three commands that change or open
    // anything.
    EXPECT_EQ(changesBefore, changes(sim));
}

TEST_F(Attributes, OkWithTheSameTitleOrCancelSendsNothing)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    // All commands count here, not just the three in changes(), so any server call at all would
    // fail the test.
    const auto before = sim.events("command").size();
    for (const char* title : {"Notes", "Sub"}) {
        SCOPED_TRACE(title);
        answerOK(title);
        EXPECT_EQ(0, Sas_AttributesDialog(projects, positionIn(projects, title)));
        // An empty optional is how the fake dialog answers Cancel.
        fakedialogs::gAttributesAnswer = [](const fakedialogs::Attributes&) { return std::optional<std::string>(); };
        EXPECT_EQ(0, Sas_AttributesDialog(projects, positionIn(projects, title)));
    }
    // The record's own item is answered with its own title, so no rename is needed and no refusal
    // message appears either.
    answerOK("Projects");
    EXPECT_EQ(0, Sas_AttributesDialog(projects, 0));
    EXPECT_EQ(before, sim.events("command").size());
    // An unchanged title produces no message box and no redrawn line, as well as no command.
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(gUpdates.empty());
}

TEST_F(Attributes, RenamingAnItemChangesItsTitleAndItsLine)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    gUpdates.clear();
    // An item is renamed in its parent's list, so the number of 120 commands must stay the same.
    const std::size_t preparesBefore = commands(sim, "120").size();
    // This builds a 300-character title of 250 'a' and 50 'b'; the expected sent title, its first
    // 256 characters, is 250 'a' and 6 'b'.
    const std::string longTitle = std::string(250, 'a') + std::string(50, 'b');
    struct Case {
        std::string title;
        std::string sent;
    };
    const Case cases[] = {{"Renamed notes", "Renamed notes"}, {longTitle, longTitle.substr(0, 256)}};
    // Each case renames the result of the one before, so the entry is looked up by the title it
    // carries now.
    std::string current = "Notes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.size());
        // Position 0 would be the record's own item, whose rename is refused, so the entry must be
        // found.
        const int pos = positionIn(projects, current);
        ASSERT_NE(0, pos);
        const ChildRecord* entry = Uwl_FindChildByNo(projects, pos);
        // Item, flags and status are read before the rename so they can be compared with the
        // fields the command carried.
        const std::string item = std::to_string(entry->Attr.ItemRef);
        const std::string flags = std::to_string(entry->Attr.Flags);
        const std::string status = std::to_string(entry->Attr.StatusFlags);
        gUpdates.clear();
        answerOK(c.title);
        EXPECT_EQ(0, Sas_AttributesDialog(projects, pos));
        EXPECT_TRUE(boxes().empty());
        // The latest 164 is the one this case caused; field 4 is the list, 5 the item, 10 the
        // title, 11 the status and 13 the flags.
        const auto renames = commands(sim, "164");
        ASSERT_FALSE(renames.empty());
        const auto& r = renames.back();
        EXPECT_EQ(std::to_string(projects->ListRef), r[4]);
        EXPECT_EQ(item, r[5]);
        EXPECT_EQ(c.sent, r[10]);
        EXPECT_EQ(status, r[11]);  // the status word kept
        EXPECT_EQ(flags, r[13]);   // the flag word kept
        // The entry was listed again and its line redrawn.
        EXPECT_EQ(c.sent, Uwl_FindChildByNo(projects, pos)->Attr.Title);
        // Exactly one line update of kind changed at the entry's position shows the line was
        // redrawn in place.
        ASSERT_EQ(1u, gUpdates.size());
        EXPECT_EQ(UCC_UPDATE_CHANGED, gUpdates[0].kind);
        EXPECT_EQ(pos, gUpdates[0].position);
        EXPECT_EQ(c.sent, gUpdates[0].title);
        current = c.sent;
    }
    // After both renames the flag word is still the 5 from the store.
    EXPECT_EQ("5", commands(sim, "164").back()[13]);
    EXPECT_EQ(preparesBefore, commands(sim, "120").size());  // an item needs no list of its own
}

TEST_F(Attributes, RenamingAFolderGoesThroughAListOfItsOwn)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* projects = openFolder({"Projects"});
    ASSERT_NE(nullptr, projects);
    const int pos = positionIn(projects, "Sub");
    const std::string item = std::to_string(Uwl_FindChildByNo(projects, pos)->Attr.ItemRef);
    // A folder is renamed through a list prepared for it, so one new 120 is expected.
    const auto before = commands(sim, "120").size();
    answerOK("Subfolder");
    EXPECT_EQ(0, Sas_AttributesDialog(projects, pos));
    EXPECT_TRUE(boxes().empty());
    const auto prepares = commands(sim, "120");
    // The 120 names the parent's list in field 4 and the folder's item in field 5.
    ASSERT_EQ(before + 1, prepares.size());
    EXPECT_EQ(std::to_string(projects->ListRef), prepares.back()[4]);
    EXPECT_EQ(item, prepares.back()[5]);
    // The new list's reference: r7 of the reply to that 120.
    std::string newList;
    // The last reply to a 120 carries the new list's reference in field 8.
    for (const auto& reply : sim.events("reply"))
        if (reply.size() > 8 && reply[1] == "120") newList = reply[8];
    const auto renames = commands(sim, "164");
    // The single rename is aimed at the new list with item 0, not at the parent list with the
    // folder's item.
    ASSERT_EQ(1u, renames.size());
    EXPECT_EQ(newList, renames[0][4]);
    EXPECT_EQ("0", renames[0][5]);
    EXPECT_EQ("Subfolder", renames[0][10]);
    // The prepared list is released after the rename.
    const auto releases = commands(sim, "125");
    ASSERT_FALSE(releases.empty());
    EXPECT_EQ(newList, releases.back()[4]);
    // The parent's entry shows the new title, which means it was listed again.
    EXPECT_STREQ("Subfolder", Uwl_FindChildByNo(projects, pos)->Attr.Title);
}

TEST_F(Attributes, RenamingTheRecordsOwnItemIsRefused)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // The In Tray is opened, Memo is opened from it, and driveRead lets the message window read
    // its parts before it is looked up by handle.
    openIntray();
    const int handle = openMessage("Memo");
    ASSERT_NE(0, handle);
    driveRead();
    WindowRecord* message = Uwl_FindWinByWHandle(handle);
    ASSERT_NE(nullptr, message);
    const auto before = sim.events("command").size();
    answerOK("Another subject");
    // A stale low-level reason is set beforehand; the low number of 0 expected below shows the
    // refusal does not show that reason.
    Err_SetLowLevel(1102, "stale");
    // The call still returns 0 because the refusal is reported through a message box, not through
    // the return value.
    EXPECT_EQ(0, Sas_AttributesDialog(message, 0));
    ASSERT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ("Memo", fakedialogs::gAttributesShown[0].title);
    EXPECT_EQ("Message", fakedialogs::gAttributesShown[0].type);
    // There is one box with user number 3701 and no low-level reason, no command is sent and the
    // title stays "Memo".
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3701, boxes()[0].user);
    EXPECT_EQ(0, boxes()[0].low);
    EXPECT_EQ(before, sim.events("command").size());
    EXPECT_STREQ("Memo", message->Attr.Title);
}

TEST_F(Attributes, ServerRefusalsShowTheirReasonAndReleaseThePreparedList)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // The Waste Basket (first entry of the Filing Cabinet) cannot be
    // renamed: a folder, so through a list of its own.
    logon();
    WindowRecord* cabinet = openEntry(gptFolderWin, 4);
    ASSERT_NE(nullptr, cabinet);
    const ChildRecord* waste = Uwl_FindChildByNo(cabinet, 1);
    ASSERT_EQ(ITEM_STATUS_WASTEBASKET, waste->Attr.StatusFlags & ITEM_STATUS_WASTEBASKET);
    const std::string wasteTitle = waste->Attr.Title;
    gUpdates.clear();
    answerOK("Bin");
    // The call returns 0 and the server's refusal arrives as a box with user number 3702 over low
    // number 1026.
    EXPECT_EQ(0, Sas_AttributesDialog(cabinet, 1));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3702, boxes()[0].user);
    EXPECT_EQ(1026, boxes()[0].low);  // the server's refusal (2704)
    // The list prepared for the folder is found as in the folder-rename test, from the last 120
    // reply.
    std::string newList;
    for (const auto& reply : sim.events("reply"))
        if (reply.size() > 8 && reply[1] == "120") newList = reply[8];
    const auto releases = commands(sim, "125");
    ASSERT_FALSE(releases.empty());
    // The prepared list is released even though the rename failed.
    EXPECT_EQ(newList, releases.back()[4]);
    // A refused rename leaves the title and the window's lines unchanged.
    EXPECT_EQ(wasteTitle, Uwl_FindChildByNo(cabinet, 1)->Attr.Title);
    EXPECT_TRUE(gUpdates.empty());
}

TEST_F(Attributes, TheInTrayAttributesCommandOpensTheDialog)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    // positionOf looks Memo up in the In Tray window opened above.
    const int pos = positionOf("Memo");
    ASSERT_NE(0, pos);
    // Renaming a message of the In Tray: the server refuses it (801).
    answerOK("Changed");
    // The command takes an array of positions and its length; a single selected entry is passed
    // here.
    Sin_UserCommand(SIN_CMD_ATTRIBUTES, &pos, 1);
    ASSERT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ("Memo", fakedialogs::gAttributesShown[0].title);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3702, boxes()[0].user);
    EXPECT_EQ(1026, boxes()[0].low);  // the server's refusal (801)
    // GlobalInCallbackLoop is back at 0 once the command returns, after a refusal just as on the
    // failed lookup below.
    EXPECT_EQ(0, GlobalInCallbackLoop);
    // A position without an entry: the command fails without a dialog; the
    // In Tray shows the lower-level reason alone.
    boxes().clear();
    fakedialogs::gAttributesShown.clear();
    const int beyond = 99;
    // Position 99 has no entry in the In Tray.
    Sin_UserCommand(SIN_CMD_ATTRIBUTES, &beyond, 1);
    EXPECT_TRUE(fakedialogs::gAttributesShown.empty());
    ASSERT_EQ(1u, boxes().size());
    // A user number of 0 means the box carries only the lower-level number 2201 and its text.
    EXPECT_EQ(0, boxes()[0].user);
    EXPECT_EQ(2201, boxes()[0].low);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("Internal Error: unable to find object"));
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

}  // namespace
