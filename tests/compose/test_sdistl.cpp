// The distribution-list logic: its record file, list lines, edits, the
// sorted rewrite and the upload, against the emulator with the recording
// view fake.
#include "dlfixture.h"

#include "fakewsend.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace dltest;

namespace {

// A record buffer holding the given bytes.
TfRecord recordOf(const std::string& bytes)
{
    TfRecord r{};
    std::memcpy(r.bytes, bytes.data(), bytes.size());
    return r;
}

}  // namespace

// The line of a name record: marker by error level, category, name and the
// acknowledgement suffixes.
TEST(DLLine, MarkerCategoryAndSuffixesFollowTheRecord)
{
    const std::string name = "Smith\x1dJohn";
    const std::string shown = display(name);
    struct Case {
        int category;
        unsigned status;
        unsigned ack;
        std::string expected;
    };
    const Case cases[] = {
        {22100, 0x0000, 0x00, "      TO:    " + shown},
        {22000, 0x0028, 0x00, "      FROM:  " + shown},  // the own name's bits 0-7 are not a level
        {22200, 0x2000, 0x00, "<ERR> CC:    " + shown},
        {22300, 0x6000, 0x00, "<ERR> BCC:   " + shown},
        {22100, 0x8000, 0x00, "<ALT> TO:    " + shown},
        {22100, 0xA000, 0x00, "      TO:    " + shown},
        {22100, 0xE000, 0x00, "      TO:    " + shown},
        {22100, 0x1000, 0x09, "      TO:    " + shown + "    { Reply Ack Requested }"},
        {22100, 0x0000, 0x07, "      TO:    " + shown + "    { Read Ack Requested }"},
        {22100, 0x0000, 0x14,
         "      TO:    " + shown + "    { Delivery Ack Requested }    { Non-delivery Notification Off }"},
        {22100, 0x0000, 0x05, "      TO:    " + shown},
        {22100, 0x0000, 0xFFE0, "      TO:    " + shown},  // bits 5-15 are not read
        {12345, 0x0000, 0x00, "      TO:    " + shown},   // an unknown category reads as TO
    };
    for (const Case& c : cases) {
        const TfRecord r = recordOf(nameRecord(c.category, name, c.status, c.ack));
        EXPECT_EQ(c.expected, lSdl_MakeDLLine(&r)) << c.category << " " << c.status << " " << c.ack;
    }
}

TEST(DLLine, CategoriesFollowInACircleAndUnknownGoesToTo)
{
    const int pairs[][2] = {{22000, 22100}, {22100, 22200}, {22200, 22300}, {22300, 22000}, {0, 22100}, {22500, 22100}};
    for (auto& p : pairs) EXPECT_EQ(p[1], lSdl_GetNextCategory(p[0])) << p[0];
    EXPECT_STREQ("FROM:  ", lSdl_GetCategoryString(22000));
    EXPECT_STREQ("BCC:   ", lSdl_GetCategoryString(22300));
}

TEST(DLLine, OffsetArrayGrowsByHundredsAndKeepsItsElements)
{
    int* a = static_cast<int*>(std::calloc(100, sizeof(int)));
    a[0] = 100;
    for (int i = 1; i < 100; ++i) ASSERT_EQ(0, lSdl_AddOffsetEntry(&a, i * 10, i));
    EXPECT_EQ(100, a[0]);
    ASSERT_EQ(0, lSdl_AddOffsetEntry(&a, 1000, 100));
    EXPECT_EQ(200, a[0]);
    ASSERT_EQ(0, lSdl_AddOffsetEntry(&a, 2500, 250));
    EXPECT_EQ(300, a[0]);
    EXPECT_EQ(990, a[99]);
    EXPECT_EQ(1000, a[100]);
    EXPECT_EQ(2500, a[250]);
    std::free(a);
}

// Opening reads the names into lines and positions; the window shows them
// under the item's title with the TO category and the Auto Name Check state.
TEST_F(DLLogic, OpeningShowsTheNamesOfTheItem)
{
    tGlobalConfig.AutoCheck = 1;
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team) << tGlobalError.lowText;
    fakewdistl::Window& w = shown(team);
    EXPECT_EQ("Distribution List - Team", w.title);
    EXPECT_EQ("TO:    ", w.category);
    EXPECT_EQ(1, w.check);
    EXPECT_TRUE(w.listShown);
    const std::vector<std::string> expected = {plainLine("TO:    ", kDemo), plainLine("CC:    ", kMiller)};
    EXPECT_EQ(expected, w.lines);
    EXPECT_EQ(2, info(team).count);
    EXPECT_EQ(0, info(team).changed);
    EXPECT_EQ(1, GlobalOpenEditCount);
    // Positions point at the name records; the last element is the end.
    const std::string file = localFile(team);
    EXPECT_EQ(static_cast<int>(file.size()), info(team).lines[3]);
    EXPECT_EQ(kDemo, file.substr(static_cast<std::size_t>(info(team).lines[1]) + 24, kDemo.size()));
    EXPECT_EQ(kMiller, file.substr(static_cast<std::size_t>(info(team).lines[2]) + 24, kMiller.size()));
}

// An added name is a record appended to the local file, byte for byte; the
// line appears at the end with the count updated.
TEST_F(DLLogic, AddedNameIsAppendedAsARecord)
{
    struct Case {
        int autoCheck;
        int category;
        unsigned status;
    };
    for (const Case c : {Case{0, 22200, 0x0000}, Case{1, 22300, 0x1000}}) {
        WindowRecord* team = openList("Team");
        ASSERT_NE(nullptr, team) << tGlobalError.lowText;
        tGlobalConfig.AutoCheck = c.autoCheck;
        lSdl_ChangeCategory(team, c.category);
        const std::string before = localFile(team);
        const int oldEnd = info(team).lines[3];
        ASSERT_EQ(0, lSdl_AddAName(team, "Alice Brown", 0)) << tGlobalError.lowText;
        const std::string after = localFile(team);
        char orName[UPA_NAMESIZE];
        Upa_ParseName("Alice Brown", orName);
        EXPECT_EQ(before + nameRecord(c.category, orName, c.status, 0), after);
        EXPECT_EQ(3, info(team).count);
        EXPECT_EQ(oldEnd, info(team).lines[3]);
        EXPECT_EQ(static_cast<int>(after.size()), info(team).lines[4]);
        EXPECT_EQ(std::string(c.status != 0 ? "      BCC:   " : "      CC:    ") + display(orName),
                  shown(team).lines.back());
        EXPECT_EQ("add " + std::to_string(team->Handle) + " 1 3 0 1", fakewdistl::gDL.calls.back());
        ASSERT_EQ(0, Ucc_CloseObject(team, 0));
    }
}

// Replacing a line appends a record and moves only that line's element; the
// rewrite then drops the old record and counts the names by category.
TEST_F(DLLogic, ReplaceThenRewriteDropsTheOldRecord)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    const int first = info(team).lines[1];
    const int end = info(team).lines[3];
    lSdl_ChangeCategory(team, DL_BCC);
    ASSERT_EQ(0, lSdl_AddAName(team, "Alice Brown", 2));
    EXPECT_EQ(first, info(team).lines[1]);
    EXPECT_EQ(end, info(team).lines[2]);
    EXPECT_EQ(2, info(team).count);
    char alice[UPA_NAMESIZE];
    Upa_ParseName("Alice Brown", alice);
    EXPECT_EQ(plainLine("BCC:   ", alice), shown(team).lines[1]);

    const std::string header = recordsOf(localFile(team)).at(0).bytes;
    ASSERT_EQ(0, lSdl_GarbageCollect(team, 0)) << tGlobalError.lowText;
    const std::string expected =
        fileHeader() + header + countRecord(2, 0, 1, 0, 1) + nameRecord(DL_TO, kDemo) + nameRecord(DL_BCC, alice);
    EXPECT_EQ(expected, localFile(team));
    const int h = static_cast<int>(8 + header.size() + 36);
    EXPECT_EQ(h, info(team).lines[1]);
    EXPECT_EQ(h + static_cast<int>(nameRecord(DL_TO, kDemo).size()), info(team).lines[2]);
    EXPECT_EQ(static_cast<int>(expected.size()), info(team).lines[3]);
    // Only the list's own copy is left: the rewritten file took its name.
    EXPECT_EQ(std::vector<std::string>{info(team).path}, tmpFiles());
}

// Deleting lines 2 and 5 of 6 deletes line 5 first; the positions behind
// move down with the end-of-file element.
TEST_F(DLLogic, DeleteRemovesLinesFromTheLastAndMovesTheEnd)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    for (const char* n : {"A", "B", "C", "D", "E", "F"}) ASSERT_EQ(0, lSdl_AddAName(list, n, 0));
    const std::vector<int> before(info(list).lines, info(list).lines + 8);
    fakewdistl::gDL.calls.clear();
    const int selected[] = {2, 5};
    ASSERT_EQ(0, lSdl_DeleteName(list, selected, 2));
    const std::string h = std::to_string(list->Handle);
    EXPECT_EQ((std::vector<std::string>{"delete " + h + " 5", "delete " + h + " 2"}), fakewdistl::gDL.calls);
    EXPECT_EQ(4, info(list).count);
    const std::vector<int> after(info(list).lines + 1, info(list).lines + 6);
    EXPECT_EQ((std::vector<int>{before[1], before[3], before[4], before[6], before[7]}), after);
    EXPECT_EQ(4u, shown(list).lines.size());
    EXPECT_EQ(plainLine("TO:    ", "D"), shown(list).lines[2]);
}

// The rewrite sorts by category, then by name without regard to case, gives
// names without a level the default one and counts those with their own.
TEST_F(DLLogic, RewriteSortsAndFillsTheDefaultLevel)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    struct Name {
        int category;
        const char* text;
    };
    const Name names[] = {{DL_CC, "Adams"}, {DL_TO, "smith"}, {DL_FROM, "Zed"}, {DL_TO, "Jones"},
                          {DL_BCC, "Able"}, {DL_TO, "Bloggs"}};
    for (const Name& n : names) {
        lSdl_ChangeCategory(list, n.category);
        ASSERT_EQ(0, lSdl_AddAName(list, n.text, 0));
    }
    // One name with a level of its own and notification off, one with error
    // marks and alternatives as the server's check leaves them.
    auto patch = [&](int line, unsigned status, unsigned ack, unsigned altCount) {
        TfStatus s{};
        TfRecord r;
        ASSERT_EQ(0, xtf_GotoRecord(&s, info(list).file, info(list).lines[line]));
        ASSERT_EQ(0, xtf_ReadRecord(&s, info(list).file, &r));
        ASSERT_EQ(0, xtf_UnreadRecord(&s, info(list).file));
        xtf_PutINT16(&s, &r, 14, static_cast<int>(status));
        xtf_PutINT16(&s, &r, 22, static_cast<int>(ack));
        xtf_PutINT16(&s, &r, 12, static_cast<int>(altCount));
        xtf_PutINT32(&s, &r, 8, 4242);
        ASSERT_EQ(0, xtf_OverwriteRecord(&s, info(list).file, &r));
    };
    patch(4, 0x0000, 0x19, 0);  // Jones: reply, non-delivery off
    patch(6, 0x8003, 0x10, 3);  // Bloggs: alternatives, notification off, no level
    ASSERT_EQ(0, lSdl_GarbageCollect(list, 7));
    EXPECT_EQ(1, gLastCheckAckCount);
    const std::vector<RawRecord> records = recordsOf(localFile(list));
    ASSERT_EQ(8u, records.size());
    EXPECT_EQ(countRecord(6, 1, 3, 1, 1), records[1].bytes);
    EXPECT_EQ(nameRecord(DL_FROM, "Zed", 0, 7), records[2].bytes);
    EXPECT_EQ(nameRecord(DL_TO, "Bloggs", 0x0003, 0x17, 4242, 0), records[3].bytes);
    EXPECT_EQ(nameRecord(DL_TO, "Jones", 0, 0x19, 4242, 0), records[4].bytes);
    EXPECT_EQ(nameRecord(DL_TO, "smith", 0, 7), records[5].bytes);
    EXPECT_EQ(nameRecord(DL_CC, "Adams", 0, 7), records[6].bytes);
    EXPECT_EQ(nameRecord(DL_BCC, "Able", 0, 7), records[7].bytes);
}

TEST_F(DLLogic, SortComparesWholeNamesWhenTheirPrefixesAgree)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    const std::string prefix(29, 'x');
    for (const std::string& n : {prefix + "c", std::string("SMITH"), prefix + "B", std::string("smith"), prefix + "A"})
        ASSERT_EQ(0, lSdl_AddAName(list, n.c_str(), 0));
    ASSERT_EQ(0, lSdl_GarbageCollect(list, 0));
    std::vector<std::string> order;
    for (const RawRecord& r : recordsOf(localFile(list)))
        if (r.type == DL_TO) order.push_back(r.bytes.substr(24, r.bytes.size() - 25));
    ASSERT_EQ(5u, order.size());
    // Both spellings of smith compare equal; their order is not fixed.
    EXPECT_EQ("smith", [&] { std::string s = order[0]; for (char& c : s) c = static_cast<char>(std::tolower(c)); return s; }());
    EXPECT_EQ((std::vector<std::string>{prefix + "A", prefix + "B", prefix + "c"}),
              (std::vector<std::string>{order[2], order[3], order[4]}));
}

// The rewrite puts its new file in the working file's place in one step:
// when that cannot be done (a folder stands there), the working file is not
// deleted first; it stays open with every record, the window keeps its lines
// and the new file is gone. Once the place is free, the rewrite goes on.
TEST_F(DLLogic, ARewriteThatCannotReplaceTheWorkingFileLeavesTheListAsItWas)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    ASSERT_EQ(0, lSdl_AddAName(team, "Adams", 0));
    const std::vector<std::string> lines = shown(team).lines;
    ASSERT_EQ(3u, lines.size());
    ASSERT_EQ(lines, composetest::recordLines(team));
    const std::vector<int> positions(info(team).lines, info(team).lines + info(team).count + 2);
    const std::vector<std::string> tmpBefore = tmpFiles();

    // The file's name taken by a folder that is not empty (the open file
    // itself is still there, unnamed): rename() cannot replace it.
    const std::string path = info(team).path;
    ASSERT_EQ(0, ::unlink(path.c_str()));
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
    writeFile(path + "/inside", "x");
    Err_Clear();
    EXPECT_EQ(1, lSdl_GarbageCollect(team, 0));
    EXPECT_EQ(1407, tGlobalError.lowNumber);
    EXPECT_NE(0, info(team).file) << "the working file was closed";
    EXPECT_EQ(lines, composetest::recordLines(team));
    EXPECT_EQ(positions, std::vector<int>(info(team).lines, info(team).lines + info(team).count + 2));
    EXPECT_EQ(lines, shown(team).lines);
    EXPECT_TRUE(std::filesystem::exists(path + "/inside"));
    EXPECT_EQ(tmpBefore, tmpFiles()) << "the new file was left behind";

    std::filesystem::remove_all(path);
    Err_Clear();
    ASSERT_EQ(0, lSdl_GarbageCollect(team, 0)) << tGlobalError.lowText;
    std::vector<std::string> sorted = lines;
    EXPECT_EQ(3u, shown(team).lines.size());
    EXPECT_EQ(shown(team).lines, composetest::recordLines(team));
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> now = shown(team).lines;
    std::sort(now.begin(), now.end());
    EXPECT_EQ(sorted, now);
}

// Saving uploads the rewritten file: the server then holds the sorted list
// with its count, and the list reopens with the name.
TEST_F(DLLogic, SaveUploadsTheRewrittenList)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    lSdl_ChangeCategory(team, DL_FROM);
    command(team, SDL_CMD_ENTER, {}, "Alice Brown");
    EXPECT_EQ(1, info(team).changed);
    command(team, SDL_CMD_SAVE);
    EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
    EXPECT_EQ(0, info(team).changed);
    char alice[UPA_NAMESIZE];
    Upa_ParseName("Alice Brown", alice);
    const std::string content = stored("Team");
    const std::vector<RawRecord> records = recordsOf(content);
    ASSERT_EQ(5u, records.size()) << content.size();
    EXPECT_EQ(1100, records[0].type);
    EXPECT_EQ(countRecord(3, 1, 1, 1, 0), records[1].bytes);
    EXPECT_EQ(nameRecord(DL_FROM, alice), records[2].bytes);
    EXPECT_EQ(nameRecord(DL_TO, kDemo), records[3].bytes);
    EXPECT_EQ(nameRecord(DL_CC, kMiller), records[4].bytes);
    // One upload: the replacement of the item's content.
    EXPECT_EQ(1u, commands("164").size());
    // The window shows the sorted lines.
    EXPECT_EQ(plainLine("FROM:  ", alice), shown(team).lines[0]);
    ASSERT_EQ(0, Ucc_CloseObject(team, 0));
    EXPECT_TRUE(tmpFiles().empty());
    WindowRecord* again = openList("Team");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(3u, shown(again).lines.size());
    EXPECT_EQ(plainLine("FROM:  ", alice), shown(again).lines[0]);
}

// Files the client reads: names beyond 2000, a count claiming more, and a
// damaged last record.
TEST_F(DLLogic, ReadingRefusesTooManyNamesAndStopsAtADamagedRecord)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    struct Case {
        std::string body;
        int result;
        int count;
    };
    std::string many;
    for (int i = 0; i < 2000; ++i) many += nameRecord(DL_TO, "N" + std::to_string(i));
    const std::string good = nameRecord(DL_TO, "One") + nameRecord(DL_CC, "Two");
    const Case cases[] = {
        {headerRecord() + countRecord(2000, 0, 2000, 0, 0) + many, 0, 2000},
        {headerRecord() + countRecord(2000, 0, 2000, 0, 0) + many + nameRecord(DL_TO, "X"), 1, -1},
        {headerRecord() + countRecord(2001, 0, 0, 0, 0), 1, -1},
        {headerRecord() + good + nameRecord(DL_TO, "Cut").substr(0, 20), 0, 2},
        {headerRecord() + good + alternativeRecord("Alt") + be32(36) + be32(99999) + std::string(28, '\0'), 0, 2},
    };
    for (const Case& c : cases) {
        TfStatus s{};
        xtf_CloseFile(&s, info(list).file);
        writeFile(info(list).path, fileHeader() + c.body);
        info(list).file = xtf_OpenNamedFile(&s, info(list).path, 1);
        ASSERT_GT(info(list).file, 0);
        Err_Clear();
        EXPECT_EQ(c.result, lSdl_UpdateDisplay(list));
        if (c.result != 0) {
            EXPECT_EQ(1420, tGlobalError.lowNumber);
            continue;
        }
        EXPECT_EQ(c.count, info(list).count);
        EXPECT_EQ(static_cast<std::size_t>(c.count), shown(list).lines.size());
        EXPECT_EQ(static_cast<int>(fileHeader().size() + c.body.size()), info(list).lines[c.count + 1]);
    }
    // A name appended behind a damaged record is found at its own position.
    ASSERT_EQ(0, lSdl_AddAName(list, "Three", 0));
    char* name = nullptr;
    ASSERT_EQ(0, lSdl_GetDLName(list, 3, &name, nullptr));
    EXPECT_EQ(display("Three"), name);
    std::free(name);
    // 2000 names take no more.
    std::string full = headerRecord();
    for (int i = 0; i < 2000; ++i) full += nameRecord(DL_TO, "N");
    TfStatus s{};
    xtf_CloseFile(&s, info(list).file);
    writeFile(info(list).path, fileHeader() + full);
    info(list).file = xtf_OpenNamedFile(&s, info(list).path, 1);
    ASSERT_EQ(0, lSdl_UpdateDisplay(list));
    EXPECT_EQ(1, lSdl_AddAName(list, "More", 0));
    EXPECT_EQ(1421, tGlobalError.lowNumber);
}

// Four lists at a time: a fifth is refused before a window is touched; a
// slot freed by a close is used again.
TEST_F(DLLogic, AFifthListIsRefused)
{
    std::vector<WindowRecord*> open;
    for (const char* t : {"Team", "Other", "Empty", "Third"}) {
        open.push_back(openList(t));
        ASSERT_NE(nullptr, open.back()) << t << tGlobalError.lowText;
    }
    const std::size_t calls = fakewdistl::gDL.calls.size();
    EXPECT_EQ(nullptr, openList("Fourth"));
    EXPECT_EQ(1404, tGlobalError.lowNumber);
    EXPECT_EQ(calls, fakewdistl::gDL.calls.size());
    const int slot = open[1]->Slot;
    ASSERT_EQ(0, Ucc_CloseObject(open[1], 0));
    // The geometry the window had is kept for its slot.
    EXPECT_EQ(333, tGlobalConfig.DLPos[slot].width);
    WindowRecord* fourth = openList("Fourth");
    ASSERT_NE(nullptr, fourth) << tGlobalError.lowText;
    EXPECT_EQ(slot, fourth->Slot);
    EXPECT_EQ(333, shown(fourth).shownAt[2]);
    EXPECT_EQ(4, GlobalOpenEditCount);
}

// A list with a send mark is shown in the send window's recipient pane
// (handle -1) through the send window's pane operations; Save and Close come
// from the send window and ask nothing.
TEST_F(DLLogic, RecipientPaneListIsShownInTheSendWindow)
{
    fakewsend::reset();
    ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position("Team"));
    ASSERT_NE(nullptr, entry);
    WindowRecord* win = lUcc_OpenBasicItem(cabinet_, entry);
    ASSERT_NE(nullptr, win);
    win->SendMark = 1;
    ASSERT_EQ(0, Sdl_ShowDLWindow(win, 0, 0)) << tGlobalError.lowText;
    EXPECT_EQ(-1, win->Handle);
    EXPECT_EQ(UWL_STATE_SHOWN, win->State);
    EXPECT_EQ(win, gptCurrentSendWinDL);
    EXPECT_EQ(win, Uwl_FindWinByWHandle(-1));
    EXPECT_EQ(2u, fakewsend::gSend.names.size());
    EXPECT_EQ(lSdl_GetCategoryString(DL_TO), fakewsend::gSend.category);
    EXPECT_EQ(tGlobalConfig.AutoCheck, fakewsend::gSend.autoCheck);
    // Nothing of a list window; the send window counts as the editing window.
    EXPECT_TRUE(fakewdistl::gDL.calls.empty());
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(1, gDLsInUse[win->Slot]);

    // A name deleted in the pane, then saved and closed from the send window.
    const int first = 1;
    Sdl_UserCommand(-1, SDL_CMD_DELETE, &first, 1, "");
    EXPECT_EQ(1u, fakewsend::gSend.names.size());
    const std::string before = stored("Team");
    EXPECT_EQ(0, Sdl_SaveDL());
    const std::string saved = stored("Team");
    EXPECT_NE(before, saved);
    EXPECT_EQ(1u, composetest::namesIn(saved).size());
    Sdl_UserCommand(-1, SDL_CMD_DELETE, &first, 1, "");
    EXPECT_TRUE(fakewsend::gSend.names.empty());
    EXPECT_EQ(0, Sdl_CloseDL());
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(nullptr, gptCurrentSendWinDL);
    for (int s : gDLsInUse) EXPECT_EQ(0, s);
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(cabinet_, entry->Attr.ItemRef));
    // The unsaved deletion was not saved: the server holds what the save stored.
    EXPECT_EQ(saved, stored("Team"));
    EXPECT_EQ(1, Sdl_SaveDL());
    EXPECT_EQ(1, Sdl_CloseDL());
}

// A failed download or view frees the slot and leaves no file behind.
TEST_F(DLLogic, FailedOpeningLeavesNothingBehind)
{
    fakewdistl::gDL.failShow = true;
    EXPECT_EQ(nullptr, openList("Team"));
    EXPECT_EQ(1405, tGlobalError.lowNumber);
    fakewdistl::gDL.failShow = false;
    fakewdistl::gDL.failAddAfter = 0;
    EXPECT_EQ(nullptr, openList("Team"));
    EXPECT_EQ(1416, tGlobalError.lowNumber);
    for (int s : gDLsInUse) EXPECT_EQ(0, s);
    EXPECT_TRUE(tmpFiles().empty());
    EXPECT_EQ(0, GlobalOpenEditCount);
}
