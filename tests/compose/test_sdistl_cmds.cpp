// The commands of a distribution-list window: entering and deleting names,
// categories, the refusals of a read-only list, the close and print
// questions, merging, individual acknowledgement levels and the
// auto-forward recipient list.
#include "dlfixture.h"
#include "fakewsend.h"
#include "fakedextadr.h"
#include "wdistl.h"

#include "catalog.h"

#include <cstring>

using namespace dltest;
using composetest::recordLines;

namespace {

char* orNameOf(const char* text)
{
    static char out[UPA_NAMESIZE];
    Upa_ParseName(text, out);
    return out;
}

}  // namespace

// Return with an empty field moves to the next category and counts as a
// change; with one line selected the name replaces it, with two it is
// appended.
TEST_F(DLLogic, ReturnEntersReplacesOrMovesTheCategory)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    command(team, SDL_CMD_BCC);
    EXPECT_EQ("BCC:   ", shown(team).category);
    EXPECT_EQ(0, info(team).changed);
    command(team, SDL_CMD_ENTER);
    EXPECT_EQ(DL_FROM, info(team).category);
    EXPECT_EQ("FROM:  ", shown(team).category);
    EXPECT_EQ(1, info(team).changed);
    command(team, SDL_CMD_ENTER, {2}, "Zed");
    command(team, SDL_CMD_ENTER, {1, 2}, "Abel");
    const std::vector<std::string> expected = {plainLine("TO:    ", kDemo), plainLine("FROM:  ", orNameOf("Zed")),
                                               plainLine("FROM:  ", orNameOf("Abel"))};
    EXPECT_EQ(expected, shown(team).lines);
    EXPECT_EQ("", shown(team).edit);
    EXPECT_TRUE(gBoxes.empty());
    // The category button cycles; the category of a selected line becomes
    // current with its name in the entry field.
    command(team, SDL_CMD_NEXTCATEGORY);
    EXPECT_EQ(DL_TO, info(team).category);
    command(team, SDL_CMD_SELECT, {2});
    EXPECT_EQ(display(orNameOf("Zed")), shown(team).edit);
    EXPECT_EQ(DL_FROM, info(team).category);
    command(team, SDL_CMD_SELECT, {1, 2});
    EXPECT_EQ("", shown(team).edit);
}

TEST_F(DLLogic, DeleteNeedsASelection)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    command(team, SDL_CMD_DELETE);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1452, gBoxes[0].user);
    EXPECT_EQ(0, info(team).changed);
    command(team, SDL_CMD_DELETE, {1});
    EXPECT_EQ(std::vector<std::string>{plainLine("CC:    ", kMiller)}, shown(team).lines);
    EXPECT_EQ(1, info(team).changed);
    command(team, SDL_CMD_SAVE);
    const std::vector<RawRecord> records = recordsOf(stored("Team"));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(countRecord(1, 0, 0, 1, 0), records[1].bytes);
}

// A read-only list refuses every command that would change it with 1461,
// before anything is done; the others still work.
TEST_F(DLLogic, ReadOnlyListRefusesChanges)
{
    WindowRecord* team = openList("Team", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, team);
    const std::string before = localFile(team);
    const int refused[] = {SDL_CMD_ENTER,         SDL_CMD_DELETE, SDL_CMD_SAVE, SDL_CMD_ALTERNATIVES, SDL_CMD_CHECK,
                           SDL_CMD_TO,            SDL_CMD_CC,     SDL_CMD_BCC,  SDL_CMD_FROM,         SDL_CMD_NEXTCATEGORY,
                           SDL_CMD_INDIVIDUALACK, SDL_CMD_CUT,    SDL_CMD_PASTE};
    for (int code : refused) {
        gBoxes.clear();
        command(team, code, {1}, "Zed");
        ASSERT_EQ(1u, gBoxes.size()) << code;
        EXPECT_EQ(1461, gBoxes[0].user) << code;
        EXPECT_EQ(0, gBoxes[0].low) << code;
    }
    EXPECT_EQ(before, localFile(team));
    EXPECT_EQ(DL_TO, info(team).category);
    EXPECT_TRUE(commands("164").empty());
    EXPECT_TRUE(sim_->events("dl-check").empty());
    gBoxes.clear();
    command(team, SDL_CMD_COPY);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1465, gBoxes[0].user);
    command(team, SDL_CMD_SELECT, {2});
    EXPECT_EQ(display(kMiller), shown(team).edit);
    // Closing a read-only list asks nothing (the record goes with it).
    const int handle = team->Handle;
    command(team, SDL_CMD_CLOSE);
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(nullptr, fakewdistl::window(handle));
}

// A distribution-list part of a received message opens, from the message
// as its window opens parts, in a list window of its own that shows the
// part's names and, read-only as the In Tray is, refuses changes.
TEST_F(DLLogic, APartOfAReceivedMessageOpensReadOnlyInAListWindow)
{
    TearDown();
    start(std::string(kStore) +
          "message\tIn Tray\tPlans\n"
          "creator\tSmith\\x1dJohn\\x1d\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
          "part\tdl\tRecipients\n"
          "to\tMiller\\x1dAnn\\x1d\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
          "cc\tZed\n");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
    WindowRecord* intray = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, intray);
    WindowRecord* message = openEntry(intray, "Plans", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, message) << tGlobalError.lowText;
    WindowRecord* part = openEntry(message, "Recipients", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, part) << tGlobalError.lowText;
    EXPECT_EQ((std::vector<std::string>{plainLine("TO:    ", kMiller), plainLine("CC:    ", "Zed")}),
              shown(part).lines);
    for (const int code : {SDL_CMD_ENTER, SDL_CMD_DELETE, SDL_CMD_SAVE}) {
        gBoxes.clear();
        command(part, code, {1}, "Adams");
        ASSERT_EQ(1u, gBoxes.size()) << code;
        EXPECT_EQ(1461, gBoxes[0].user) << code;
    }
    EXPECT_EQ(2u, shown(part).lines.size());
}

// Commands the window only passes on when its entry field lacks the focus.
TEST_F(DLLogic, CutCopyPasteAreRefused)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    for (const int code : {SDL_CMD_CUT, SDL_CMD_COPY, SDL_CMD_PASTE}) {
        gBoxes.clear();
        command(team, code, {}, "Alice Brown");
        ASSERT_EQ(1u, gBoxes.size()) << code;
        EXPECT_EQ(1465, gBoxes[0].user) << code;
        EXPECT_EQ(0, gBoxes[0].low) << code;
    }
    EXPECT_EQ(2u, shown(team).lines.size());
}

// "More>" edits the entry field's name in the full address dialog: OK puts
// the edited name back into the field (not entered, no longer marked as
// typed), Cancel leaves the field alone. The command holds the busy guard
// while the dialog is up, so a Close of the list meanwhile is dropped.
TEST_F(DLLogic, FullAddressEditsTheEntryField)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    const int handle = team->Handle;
    fakedextadr::reset();
    shown(team).edit = "Alice Brown";
    shown(team).dirty = true;
    fakedextadr::Showing ok;
    ok.edits = {{5, "Research"}};
    ok.during = [&] {
        EXPECT_EQ("Brown", fakedextadr::text(1, 1));
        EXPECT_EQ("Alice", fakedextadr::text(1, 2));
        EXPECT_EQ(1, GlobalInCallbackLoop);
        Sdl_UserCommand(handle, SDL_CMD_CLOSE, nullptr, 0, "");
        EXPECT_NE(nullptr, fakewdistl::window(handle));
    };
    fakedextadr::gAddr.scripts[1].push_back(ok);
    command(team, SDL_CMD_FULLADDRESS, {}, "Alice Brown");
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    ASSERT_NE(nullptr, fakewdistl::window(handle));
    EXPECT_EQ(display(kAliceBrown.substr(0, kAliceBrown.find("\x1dGlobex"))), shown(team).edit);
    EXPECT_FALSE(shown(team).dirty);
    EXPECT_EQ(2u, shown(team).lines.size());
    EXPECT_EQ(0, info(team).changed);

    fakedextadr::Showing cancel;
    cancel.edits = {{1, "Zed"}};
    cancel.ok = false;
    fakedextadr::gAddr.scripts[1].push_back(cancel);
    const std::string before = shown(team).edit;
    command(team, SDL_CMD_FULLADDRESS, {}, before);
    EXPECT_EQ(before, shown(team).edit);
    EXPECT_EQ(std::vector<int>({1, 1}), fakedextadr::gAddr.shown);
    EXPECT_TRUE(gBoxes.empty());
    // A read-only list may still use the dialog: only entering is refused.
    WindowRecord* other = openList("Other", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, other);
    fakedextadr::gAddr.scripts[1].push_back(fakedextadr::Showing{});
    command(other, SDL_CMD_FULLADDRESS, {}, "Zed");
    EXPECT_TRUE(gBoxes.empty());
    // OK without an edit: the entry keeps its text as typed.
    EXPECT_EQ("Zed", shown(other).edit);
}

// A name entry field holds SDL_MAXENTRY characters; a longer text (pasted,
// or set by program past the field's limit) is refused whole by Enter and
// Full Address, with the text that names the limit: never cut, nothing sent
// to the server, stored or shown. A name of the limit's length that the
// codec carries, a personal name padded with blanks and a foreign address of
// all 512 characters, is entered whole. The same in both character types:
// the entry's ISO 8859-1 text has one byte per character.
TEST_F(DLLogic, AnEntryLongerThanTheFieldHoldsIsRefusedWhole)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    const int handle = list->Handle;
    std::string foreign;
    for (int i = 0; i < 512; ++i) foreign += static_cast<char>('a' + i % 26);
    // "Jo", blanks, "Lee (", the foreign address, ")": length characters.
    const auto padded = [&](std::size_t length) {
        return "Jo" + std::string(length - 2 - 5 - foreign.size() - 1, ' ') + "Lee (" + foreign + ")";
    };
    const std::string atLimit = padded(SDL_MAXENTRY);
    ASSERT_EQ(936u, atLimit.size());
    struct Case {
        const char* what;
        std::string typed;
    };
    const Case tooLong[] = {
        {"one past the limit", padded(SDL_MAXENTRY + 1)},
        {"a pasted name of 950 characters", padded(950)},
        {"one past the limit, ending in an accented letter", padded(SDL_MAXENTRY) + "\xe9"},
        {"one past the limit in a long foreign address", "Lee (" + std::string(SDL_MAXENTRY - 5, 'x') + ")"},
    };
    char expected[300];
    std::snprintf(expected, sizeof expected, Cat_Text(CAT_SET_ERRORS, 3813), SDL_MAXENTRY);
    for (const char* ctype : {"C", "C.UTF-8"}) {
        const testsupport::CharacterType type(ctype);
        ASSERT_TRUE(type.ok()) << ctype;
        for (const int autoCheck : {1, 0}) {
            tGlobalConfig.AutoCheck = autoCheck;
            for (const Case& c : tooLong) {
                SCOPED_TRACE(std::string(c.what) + ", auto check " + std::to_string(autoCheck) + " in " + ctype);
                const std::string before = localFile(list);
                const int changed = info(list).changed;
                const std::size_t checks = sim_->events("name-check").size();
                // Return: refused, nothing checked, stored or shown.
                gBoxes.clear();
                shown(list).edit = c.typed;
                shown(list).dirty = true;
                command(list, SDL_CMD_ENTER, {}, c.typed);
                EXPECT_EQ(checks, sim_->events("name-check").size());
                ASSERT_EQ(1u, gBoxes.size());
                EXPECT_EQ(1453, gBoxes[0].user);
                EXPECT_EQ(3813, gBoxes[0].low);
                EXPECT_NE(std::string::npos, gBoxes[0].text.find(expected)) << gBoxes[0].text;
                EXPECT_TRUE(shown(list).lines.empty());
                EXPECT_EQ(changed, info(list).changed);
                EXPECT_EQ(before, localFile(list));
                // The entry keeps the text, for the user to shorten.
                EXPECT_EQ(c.typed, shown(list).edit);
                EXPECT_TRUE(shown(list).dirty);
                // "More>": refused before the dialog shows a cut name.
                gBoxes.clear();
                fakedextadr::reset();
                fakedextadr::gAddr.scripts[1].push_back(fakedextadr::Showing{});
                command(list, SDL_CMD_FULLADDRESS, {}, c.typed);
                EXPECT_TRUE(fakedextadr::gAddr.shown.empty());
                ASSERT_EQ(1u, gBoxes.size());
                EXPECT_EQ(1462, gBoxes[0].user);
                EXPECT_EQ(3813, gBoxes[0].low);
                EXPECT_EQ(c.typed, shown(list).edit);
                EXPECT_EQ(0, GlobalInCallbackLoop);
            }
        }
        // At the limit the name is entered whole: checked with the server,
        // or stored as typed with its whole foreign address.
        SCOPED_TRACE(std::string("at the limit in ") + ctype);
        tGlobalConfig.AutoCheck = 1;
        const std::size_t checks = sim_->events("name-check").size();
        gBoxes.clear();
        command(list, SDL_CMD_ENTER, {}, atLimit);
        ASSERT_EQ(checks + 1, sim_->events("name-check").size());
        for (const Box& b : gBoxes) EXPECT_NE(3813, b.low);
        tGlobalConfig.AutoCheck = 0;
        gBoxes.clear();
        command(list, SDL_CMD_ENTER, {}, atLimit);
        EXPECT_TRUE(gBoxes.empty());
        ASSERT_EQ(1u, shown(list).lines.size());
        const std::vector<RawRecord> records = recordsOf(localFile(list));
        ASSERT_FALSE(records.empty());
        const std::string orName = orNameOf(atLimit.c_str());
        EXPECT_EQ(nameRecord(DL_TO, orName), records.back().bytes);
        for (std::size_t piece = 0; piece < foreign.size(); piece += 128)
            EXPECT_NE(std::string::npos, orName.find(foreign.substr(piece, 128))) << piece;
        // "More>" takes it too.
        gBoxes.clear();
        fakedextadr::reset();
        fakedextadr::gAddr.scripts[1].push_back(fakedextadr::Showing{});
        command(list, SDL_CMD_FULLADDRESS, {}, atLimit);
        EXPECT_EQ(std::vector<int>({1}), fakedextadr::gAddr.shown);
        EXPECT_TRUE(gBoxes.empty());
        command(list, SDL_CMD_DELETE, {1}, "");
        ASSERT_TRUE(shown(list).lines.empty());
        ASSERT_NE(nullptr, fakewdistl::window(handle));
    }
}

// A command for a window that is no longer shown is dropped, and commands
// other than the dialog's answers wait while another one runs.
TEST_F(DLLogic, CommandsToClosedWindowsOrDuringACommandAreDropped)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    Sdl_UserCommand(WDL_HANDLEBASE + 9, SDL_CMD_DELETE, nullptr, 0, "");
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    GlobalInCallbackLoop = 1;
    command(team, SDL_CMD_ENTER, {}, "Zed");
    EXPECT_EQ(2, info(team).count);
    GlobalInCallbackLoop = 0;
}

// Closing asks about an unentered name first, then about unsaved changes;
// "Cancel Close" keeps the list open, "Yes" saves before closing.
TEST_F(DLLogic, CloseAsksAboutTypedNamesAndChanges)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    const WindowHandle handle = team->Handle;
    shown(team).edit = "Half typed";
    shown(team).dirty = true;
    gAnswers = {2};
    command(team, SDL_CMD_CLOSE);
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The name in the edit box has not yet been entered.\nDo you still want to close the distribution list ?",
              gQuestions[0].text);
    EXPECT_EQ("Cancel Close", gQuestions[0].labels[1]);
    ASSERT_NE(nullptr, fakewdistl::window(handle));

    shown(team).dirty = false;
    command(team, SDL_CMD_ENTER, {}, "Zed");
    gQuestions.clear();
    gAnswers = {3};
    command(team, SDL_CMD_CLOSE);
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Changes have been made to this distribution list.\nSave changes before closing?", gQuestions[0].text);
    EXPECT_EQ("Yes", gQuestions[0].labels[0]);
    EXPECT_EQ("No", gQuestions[0].labels[1]);
    EXPECT_EQ("Cancel Close", gQuestions[0].labels[2]);
    ASSERT_NE(nullptr, fakewdistl::window(handle));
    EXPECT_TRUE(commands("164").empty());

    gAnswers = {1};
    command(team, SDL_CMD_CLOSE);
    EXPECT_EQ(nullptr, fakewdistl::window(handle));
    EXPECT_EQ(1u, commands("164").size());
    EXPECT_EQ(4u, recordsOf(stored("Team")).size() - 1);
    EXPECT_TRUE(tmpFiles().empty());
    EXPECT_EQ(0, GlobalOpenEditCount);
    for (int s : gDLsInUse) EXPECT_EQ(0, s);
}

TEST_F(DLLogic, CloseWithoutSavingLeavesTheServerCopy)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    const std::string before = stored("Team");
    command(team, SDL_CMD_ENTER, {}, "Zed");
    gAnswers = {2};
    command(team, SDL_CMD_CLOSE);
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(before, stored("Team"));
    EXPECT_TRUE(tmpFiles().empty());
}

// Printing a changed list asks whether to save first; the server prints
// what it holds.
TEST_F(DLLogic, PrintAsksAboutChangesAndPrintsTheItem)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    command(team, SDL_CMD_PRINT);
    EXPECT_TRUE(gQuestions.empty());
    ASSERT_EQ(1u, sim_->events("print").size());
    EXPECT_EQ("Team", sim_->events("print")[0].at(2));

    command(team, SDL_CMD_ENTER, {}, "Zed");
    gAnswers = {3};
    command(team, SDL_CMD_PRINT);
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Changes have been made to Distribution List 'Team'.\nThese will not be printed unless you save the "
              "list first.\nSave changes before printing?",
              gQuestions[0].text);
    EXPECT_EQ(1u, sim_->events("print").size());
    gAnswers = {1};
    command(team, SDL_CMD_PRINT);
    EXPECT_EQ(2u, sim_->events("print").size());
    EXPECT_EQ(1u, commands("164").size());
    EXPECT_EQ(0, info(team).changed);
    EXPECT_TRUE(gBoxes.empty());
    // The object layer's print of an open list goes the same way.
    gQuestions.clear();
    const int pos = position("Team");
    ASSERT_EQ(0, Ucc_PrintItems(cabinet_, &pos, 1)) << tGlobalError.lowText;
    EXPECT_EQ(3u, sim_->events("print").size());
}

// Merging a dropped list appends its names at the end; only lists merge,
// and only into a list that may change.
TEST_F(DLLogic, MergeAppendsTheNamesOfAnotherList)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    const ChildRecord* other = Uwl_FindChildByNo(cabinet_, position("Other"));
    const ChildRecord* notes = Uwl_FindChildByNo(cabinet_, position("Notes"));
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, notes);
    EXPECT_EQ(1, Sdl_MergeDL(team, cabinet_->ListRef, notes->Attr.ItemRef, notes->Attr.Type));
    EXPECT_EQ(1412, tGlobalError.lowNumber);
    ASSERT_EQ(0, Sdl_MergeDL(team, cabinet_->ListRef, other->Attr.ItemRef, other->Attr.Type)) << tGlobalError.lowText;
    EXPECT_EQ(1, info(team).changed);
    EXPECT_EQ(4, info(team).count);
    // The list was rewritten before the names were appended: sorted first,
    // the merged names behind in their own order.
    const std::vector<std::string> expected = {plainLine("TO:    ", kDemo), plainLine("CC:    ", kMiller),
                                               plainLine("BCC:   ", "Zed"), plainLine("FROM:  ", "Adams")};
    EXPECT_EQ(expected, shown(team).lines);
    EXPECT_EQ(std::vector<std::string>{info(team).path}, tmpFiles());
    WindowRecord* readOnly = openList("Other", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, readOnly);
    EXPECT_EQ(1, Sdl_MergeDL(readOnly, cabinet_->ListRef, other->Attr.ItemRef, other->Attr.Type));
    EXPECT_EQ(1461, tGlobalError.lowNumber);
}

// The Individual Acknowledgment Level dialog is preset from the first
// selected name and its choice is written to every selected name.
TEST_F(DLLogic, IndividualAckLevelsAreWrittenToTheSelectedNames)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    for (const char* n : {"Ames", "Bell", "Cole"}) command(list, SDL_CMD_ENTER, {}, n);
    fakewdistl::gDL.individual = {fakewdistl::IndividualAnswer{1, SDL_IND_READ, 0}};
    command(list, SDL_CMD_INDIVIDUALACK, {1, 3});
    ASSERT_EQ(1u, fakewdistl::gDL.individualPresets.size());
    EXPECT_EQ(std::make_pair(SDL_IND_NONE, 1), fakewdistl::gDL.individualPresets[0]);
    EXPECT_EQ(plainLine("TO:    ", "Ames") + "    { Read Ack Requested }    { Non-delivery Notification Off }",
              shown(list).lines[0]);
    EXPECT_EQ(plainLine("TO:    ", "Bell"), shown(list).lines[1]);
    fakewdistl::gDL.individual = {fakewdistl::IndividualAnswer{1, SDL_IND_REPLY, 1}};
    command(list, SDL_CMD_INDIVIDUALACK, {1});
    EXPECT_EQ(std::make_pair(SDL_IND_READ, 0), fakewdistl::gDL.individualPresets[1]);
    EXPECT_EQ(plainLine("TO:    ", "Ames") + "    { Reply Ack Requested }", shown(list).lines[0]);
    // Cancel changes nothing.
    const std::string before = localFile(list);
    info(list).changed = 0;
    command(list, SDL_CMD_INDIVIDUALACK, {2});
    EXPECT_EQ(before, localFile(list));
    EXPECT_EQ(0, info(list).changed);
    command(list, SDL_CMD_INDIVIDUALACK);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1459, gBoxes[0].user);
    command(list, SDL_CMD_SAVE);
    const std::vector<RawRecord> records = recordsOf(stored("Empty"));
    ASSERT_EQ(5u, records.size());
    EXPECT_EQ(nameRecord(DL_TO, "Ames", 0, 0x09), records[2].bytes);
    EXPECT_EQ(nameRecord(DL_TO, "Bell", 0, 0x00), records[3].bytes);
    EXPECT_EQ(nameRecord(DL_TO, "Cole", 0, 0x17), records[4].bytes);
}

TEST_F(DLLogic, AutoNameCheckToggles)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    EXPECT_EQ(0, shown(team).check);
    command(team, SDL_CMD_AUTOCHECK);
    EXPECT_EQ(1, tGlobalConfig.AutoCheck);
    EXPECT_EQ(1, shown(team).check);
    command(team, SDL_CMD_AUTOCHECK);
    EXPECT_EQ(0, tGlobalConfig.AutoCheck);
    EXPECT_EQ(0, shown(team).check);
}

// The auto-forward recipient list is edited in its own local file: saved
// there without an upload, never printed, no acknowledgement levels, and
// its file is kept when it closes.
TEST_F(DLLogic, AutoForwardRecipientListStaysLocal)
{
    const std::string path = dir_ + "/fwdlist";
    ASSERT_EQ(0, Imi_CreateBlankDL(path.c_str())) << tGlobalError.lowText;
    std::snprintf(gszAAFileNames[SCO_SPECIAL_FWDLIST], SCO_AAPATHSIZE, "%s", path.c_str());
    // The settings dialog's button opens it.
    Sco_UserEditAutoParts(SCO_SPECIAL_FWDLIST);
    ASSERT_TRUE(gBoxes.empty()) << gBoxes[0].user << " " << gBoxes[0].text;
    EXPECT_EQ(1, gAAFilesOpen[SCO_SPECIAL_FWDLIST]);
    WindowRecord* win = Uwl_FindWinBySpecial(SCO_SPECIAL_FWDLIST);
    ASSERT_NE(nullptr, win);
    EXPECT_NE(nullptr, fakewdistl::window(win->Handle));
    command(win, SDL_CMD_ENTER, {}, "Zed");
    command(win, SDL_CMD_SAVE);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_TRUE(commands("164").empty());
    const std::vector<RawRecord> records = recordsOf(readFile(path));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(countRecord(1, 0, 1, 0, 0), records[1].bytes);
    EXPECT_EQ(nameRecord(DL_TO, "Zed"), records[2].bytes);
    command(win, SDL_CMD_PRINT);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1463, gBoxes[0].user);
    EXPECT_EQ(1468, gBoxes[0].low);
    command(win, SDL_CMD_INDIVIDUALACK, {1});
    ASSERT_EQ(2u, gBoxes.size());
    EXPECT_EQ(1464, gBoxes[1].user);
    EXPECT_EQ(0, gBoxes[1].low);
    const WindowHandle handle = win->Handle;
    command(win, SDL_CMD_ENTER, {}, "Abel");
    gAnswers = {1};
    command(win, SDL_CMD_CLOSE);
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(nullptr, fakewdistl::window(handle));
    EXPECT_EQ(nullptr, Uwl_FindWinBySpecial(SCO_SPECIAL_FWDLIST));
    EXPECT_EQ(0, gAAFilesOpen[SCO_SPECIAL_FWDLIST]);
    // Saved in place at the close, and kept for the settings dialog.
    const std::vector<RawRecord> saved = recordsOf(readFile(path));
    ASSERT_EQ(4u, saved.size());
    EXPECT_EQ(nameRecord(DL_TO, "Abel"), saved[2].bytes);
    for (int s : gDLsInUse) EXPECT_EQ(0, s);
    EXPECT_EQ(0, GlobalOpenEditCount);
}

// The settings dialog's Cancel closes an open recipient list without a
// question: its window goes and its slot is freed.
TEST_F(DLLogic, AutoForwardCancelClosesTheRecipientList)
{
    const std::string path = dir_ + "/fwdlist";
    ASSERT_EQ(0, Imi_CreateBlankDL(path.c_str())) << tGlobalError.lowText;
    std::snprintf(gszAAFileNames[SCO_SPECIAL_FWDLIST], SCO_AAPATHSIZE, "%s", path.c_str());
    Sco_UserEditAutoParts(SCO_SPECIAL_FWDLIST);
    WindowRecord* win = Uwl_FindWinBySpecial(SCO_SPECIAL_FWDLIST);
    ASSERT_NE(nullptr, win);
    const WindowHandle handle = win->Handle;
    command(win, SDL_CMD_ENTER, {}, "Abel");
    lSco_AutoConfigCancel(SCO_OPT_AUTOFORWARD);
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(nullptr, fakewdistl::window(handle));
    EXPECT_EQ(nullptr, Uwl_FindWinBySpecial(SCO_SPECIAL_FWDLIST));
    for (int s : gDLsInUse) EXPECT_EQ(0, s);
    EXPECT_EQ(0, GlobalOpenEditCount);
}

namespace {

// A store with a list of 1975 names and one of 30.
std::string bigStore()
{
    std::string store = "dl\tFiling Cabinet\tBig\n";
    for (int i = 0; i < 1975; ++i) store += "to\tN" + std::to_string(i) + "\n";
    store += "dl\tFiling Cabinet\tThirty\n";
    for (int i = 0; i < 30; ++i) store += "cc\tM" + std::to_string(i) + "\n";
    return store;
}

class DLBigLogic : public DLLogic {
protected:
    void SetUp() override { start(bigStore()); }
};

}  // namespace

TEST_F(DLBigLogic, MergeBeyondTwoThousandNamesIsRefused)
{
    const int pos = position("Big");
    ASSERT_EQ(0, Ucc_OpenChild(cabinet_, pos, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* big = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, pos)->Attr.ItemRef);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(1975, info(big).count);
    const ChildRecord* thirty = Uwl_FindChildByNo(cabinet_, position("Thirty"));
    EXPECT_EQ(1, Sdl_MergeDL(big, cabinet_->ListRef, thirty->Attr.ItemRef, thirty->Attr.Type));
    EXPECT_EQ(1423, tGlobalError.lowNumber);
    EXPECT_EQ(1975, info(big).count);
    EXPECT_EQ(std::vector<std::string>{info(big).path}, tmpFiles());
}

// A source list whose count record does not tell its size (here: none) is
// refused at the 2001st name; the names appended before stay off the lines
// and a name entered afterwards shows and saves as itself.
TEST_F(DLBigLogic, MergeWithoutACountStopsAtTwoThousandNames)
{
    const ChildRecord* thirty = Uwl_FindChildByNo(cabinet_, position("Thirty"));
    std::string crafted = fileHeader() + headerRecord();
    for (int i = 0; i < 30; ++i) crafted += nameRecord(DL_CC, "X" + std::to_string(i));
    const std::string craftedPath = dir_ + "/crafted";
    writeFile(craftedPath, crafted);
    ASSERT_EQ(0, Imi_UploadReplacementItem(cabinet_->ListRef, thirty->Attr.ItemRef, OBJ_DISTLIST, craftedPath.c_str()))
        << tGlobalError.lowText;

    const int pos = position("Big");
    ASSERT_EQ(0, Ucc_OpenChild(cabinet_, pos, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* big = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, pos)->Attr.ItemRef);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(1, Sdl_MergeDL(big, cabinet_->ListRef, thirty->Attr.ItemRef, thirty->Attr.Type));
    EXPECT_EQ(1423, tGlobalError.lowNumber);
    EXPECT_EQ(1975, info(big).count);
    EXPECT_EQ(1975u, shown(big).lines.size());
    // Every line names its record (the list was rewritten, sorted, before
    // the merge stopped).
    EXPECT_EQ(recordLines(big), shown(big).lines);

    command(big, SDL_CMD_ENTER, {}, "Newcomer");
    ASSERT_EQ(1976, info(big).count);
    EXPECT_EQ(recordLines(big), shown(big).lines);
    char* name = nullptr;
    ASSERT_EQ(0, lSdl_GetDLName(big, 1976, &name, nullptr));
    EXPECT_EQ(display("Newcomer"), name);
    std::free(name);
    EXPECT_EQ(static_cast<int>(localFile(big).size()), info(big).lines[1977]);
    command(big, SDL_CMD_SAVE);
    EXPECT_TRUE(gBoxes.empty());
    int names = 0;
    bool found = false;
    for (const RawRecord& r : recordsOf(stored("Big"))) {
        if (r.type < DL_FROM || r.type > DL_BCC) continue;
        ++names;
        if (r.bytes == nameRecord(DL_TO, "Newcomer")) found = true;
    }
    EXPECT_EQ(1976, names);
    EXPECT_TRUE(found);
    EXPECT_EQ(recordLines(big), shown(big).lines);
}

// A step that fails after the list has been rewritten (sorted) leaves every
// line naming its record: the next Delete removes the name the user sees.
// Each path: Zed, Mike and Adams entered; the step made to fail; line 1
// deleted and the list saved: the server holds the other two names.
TEST_F(DLLogic, AFailureAfterTheRewriteLeavesTheLinesInStep)
{
    const std::string tooMany = fileHeader() + headerRecord() + countRecord(2000, 0, 2000, 0, 0) +
                                nameRecord(DL_TO, "Nobody");
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        std::vector<int> answers;
        bool pane;
        int user;  // the box shown (user-level, low-level)
        int low;
    };
    const Case cases[] = {
        {"merge of a list whose count claims 2000", {}, {}, false, -1, 1423},
        {"save with the upload refused", {"command-error=164:9999"}, {}, false, 1456, 1009},
        {"close, Yes, the upload refused", {"command-error=164:9999"}, {1}, false, 1451, 1009},
        {"print, Yes, the upload refused", {"command-error=164:9999"}, {1}, false, 1463, 1467},
        {"check refused by the server", {"command-error=140:9999"}, {}, false, 1457, 1009},
        {"the send window's save (Hold) refused", {"command-error=164:9999"}, {}, true, -1, 1009},
        {"the recipient pane's print, the upload refused", {"command-error=164:9999"}, {}, true, 1463, 1467},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith(c.faults);
        ASSERT_FALSE(HasFatalFailure());
        fakewsend::reset();
        WindowRecord* list = nullptr;
        if (c.pane) {
            ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position("Empty"));
            ASSERT_NE(nullptr, entry);
            list = lUcc_OpenBasicItem(cabinet_, entry);
            ASSERT_NE(nullptr, list);
            list->SendMark = 1;
            ASSERT_EQ(0, Sdl_ShowDLWindow(list, 0, 0)) << tGlobalError.lowText;
        } else {
            list = openList("Empty");
            ASSERT_NE(nullptr, list);
        }
        auto lines = [&] { return c.pane ? fakewsend::gSend.names : shown(list).lines; };
        for (const char* name : {"Zed", "Mike", "Adams"}) command(list, SDL_CMD_ENTER, {}, name);
        ASSERT_EQ(3, info(list).count);
        ASSERT_TRUE(gBoxes.empty());

        gAnswers.assign(c.answers.begin(), c.answers.end());
        if (c.low == 1423) {
            const ChildRecord* probe = Uwl_FindChildByNo(cabinet_, position("Other"));
            ASSERT_NE(nullptr, probe);
            const std::string crafted = dir_ + "/crafted";
            writeFile(crafted, tooMany);
            ASSERT_EQ(0, Imi_UploadReplacementItem(cabinet_->ListRef, probe->Attr.ItemRef, OBJ_DISTLIST,
                                                   crafted.c_str()));
            EXPECT_EQ(1, Sdl_MergeDL(list, cabinet_->ListRef, probe->Attr.ItemRef, probe->Attr.Type));
            EXPECT_EQ(1423, tGlobalError.lowNumber);
        } else if (c.pane && c.user < 0) {
            EXPECT_EQ(1, Sdl_SaveDL());
            EXPECT_EQ(c.low, tGlobalError.lowNumber);
        } else {
            const int code = c.user == 1456   ? SDL_CMD_SAVE
                             : c.user == 1451 ? SDL_CMD_CLOSE
                             : c.user == 1463 ? SDL_CMD_PRINT
                                              : SDL_CMD_CHECK;
            command(list, code);
            ASSERT_EQ(1u, gBoxes.size());
            EXPECT_EQ(c.user, gBoxes[0].user);
            EXPECT_EQ(c.low, gBoxes[0].low);
        }
        ASSERT_EQ(3, info(list).count);
        EXPECT_EQ(1, info(list).changed);  // the names entered are still not saved
        EXPECT_EQ(recordLines(list), lines());
        EXPECT_EQ(3u, lines().size());

        // Line 1 goes; what the server then holds is the other two lines.
        const std::vector<std::string> before = lines();
        command(list, SDL_CMD_DELETE, {1});
        gBoxes.clear();
        command(list, SDL_CMD_SAVE);
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].user << "-" << gBoxes[0].low;
        EXPECT_EQ(recordLines(list), lines());
        std::vector<std::string> expected;
        for (std::size_t i = 1; i < before.size(); ++i) expected.push_back(before[i].substr(13));
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> held = composetest::namesIn(stored("Empty"));
        std::sort(held.begin(), held.end());
        EXPECT_EQ(expected, held);
    }
}
