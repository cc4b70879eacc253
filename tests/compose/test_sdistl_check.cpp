// Name checks with the server: the single-name check of Auto Name Check,
// the Alternative Names choice, the whole-list check and the check before
// mailing.
#include "dlfixture.h"

#include "catalog.h"

#include <algorithm>
#include <clocale>
#include <cstring>

using namespace dltest;

namespace {

std::string orNameOf(const char* text)
{
    char out[UPA_NAMESIZE];
    Upa_ParseName(text, out);
    return out;
}

}  // namespace

// With Auto Name Check on, a name the server knows as unique is added in the
// server's form; names it refuses are not added and show 1453.
TEST_F(DLLogic, AutoNameCheckAddsTheServersFormOrRefuses)
{
    tGlobalConfig.AutoCheck = 1;
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    command(list, SDL_CMD_ENTER, {}, "Browning");
    EXPECT_TRUE(gBoxes.empty());
    ASSERT_EQ(1u, shown(list).lines.size());
    EXPECT_EQ(plainLine("TO:    ", kCarol), shown(list).lines[0]);
    EXPECT_EQ(1, info(list).changed);
    const std::vector<RawRecord> records = recordsOf(localFile(list));
    EXPECT_EQ(nameRecord(DL_TO, kCarol, 0x1000), records.back().bytes);

    struct Case {
        std::string typed;
        std::string verdict;
    };
    const Case cases[] = {
        {"Nobody", "653"},
        {std::string(70, 'x'), "651"},
        {"Al\x7f" "ice", "650"},
        {"/ORG", "652"},
    };
    for (const Case& c : cases) {
        gBoxes.clear();
        command(list, SDL_CMD_ENTER, {}, c.typed);
        ASSERT_EQ(1u, gBoxes.size()) << c.typed;
        EXPECT_EQ(1453, gBoxes[0].user) << c.typed;
        EXPECT_NE(0, gBoxes[0].low) << c.typed;
        ASSERT_FALSE(sim_->events("name-check").empty());
        EXPECT_EQ(c.verdict, sim_->events("name-check").back().at(2)) << c.typed;
    }
    EXPECT_EQ(1u, shown(list).lines.size());
    EXPECT_EQ("0", sim_->events("name-check").front().at(2));
}

// A name with three matches while line 2 is selected shows the three sorted;
// choosing the second and the third replaces line 2 with the second and
// appends the third. The name-check file is gone afterwards.
TEST_F(DLLogic, AlternativesReplaceTheSelectedLineAndAppend)
{
    tGlobalConfig.AutoCheck = 1;
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    command(team, SDL_CMD_ENTER, {2}, "Brown");
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ("654", sim_->events("name-check").back().at(2));
    const fakewdistl::Alternatives& alt = fakewdistl::gDL.alternatives;
    ASSERT_TRUE(alt.shown);
    EXPECT_EQ(team->Handle, alt.caller);
    EXPECT_TRUE(alt.namesMapped);
    EXPECT_EQ((std::vector<std::string>{display(kAliceBrown), display(kBobBrown), display(kZoeBrown)}), alt.names);
    EXPECT_NE(0, gAlternativesFileHandle);
    // The typed name itself is not added, and the list does not close while
    // the alternatives are open.
    EXPECT_EQ(2u, shown(team).lines.size());
    command(team, SDL_CMD_CLOSE);
    EXPECT_NE(nullptr, fakewdistl::window(team->Handle));

    command(team, SDL_CMD_ALTCHOSEN, {2, 3});
    command(team, SDL_CMD_ALTDONE);
    EXPECT_TRUE(gBoxes.empty());
    const std::vector<std::string> expected = {plainLine("TO:    ", kDemo), plainLine("TO:    ", kBobBrown),
                                               plainLine("TO:    ", kZoeBrown)};
    EXPECT_EQ(expected, shown(team).lines);
    EXPECT_EQ(0, gAlternativesFileHandle);
    EXPECT_EQ(nullptr, gtAltOffsets);
    EXPECT_EQ(std::vector<std::string>{info(team).path}, tmpFiles());
    EXPECT_EQ(1, info(team).changed);
}

TEST_F(DLLogic, CancelledAlternativesAddNothing)
{
    tGlobalConfig.AutoCheck = 1;
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    const std::string before = localFile(team);
    command(team, SDL_CMD_ENTER, {}, "Brown");
    ASSERT_TRUE(fakewdistl::gDL.alternatives.shown);
    EXPECT_EQ(2u, tmpFiles().size());
    command(team, SDL_CMD_ALTDONE);
    EXPECT_EQ(before, localFile(team));
    EXPECT_EQ(2u, shown(team).lines.size());
    EXPECT_EQ(std::vector<std::string>{info(team).path}, tmpFiles());
    EXPECT_EQ(0, gAlternativesFileHandle);
}

// A step that fails once the Alternative Names dialog is up (its names
// cannot be added) takes the dialog down again: the check fails with 1419,
// nothing is added, the name-check file is gone, and the list closes again.
// The same for the alternatives of a marked name (510).
TEST_F(DLLogic, AFailureWhileFillingTheAlternativesClosesTheDialog)
{
    const struct {
        const char* name;
        bool fromCheckDL;  // else a name entered with Auto Name Check
        int user;
    } cases[] = {
        {"entered name", false, 1453},
        {"marked name", true, 1460},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gAnswers.clear();
        WindowRecord* team = openList("Team");
        ASSERT_NE(nullptr, team);
        if (c.fromCheckDL) {
            command(team, SDL_CMD_ENTER, {}, "Brown");
            command(team, SDL_CMD_CHECK);
            command(team, SDL_CMD_SELECT, {1});
        } else {
            tGlobalConfig.AutoCheck = 1;
        }
        const std::vector<std::string> linesBefore = shown(team).lines;
        const std::string fileBefore = localFile(team);
        gBoxes.clear();
        fakewdistl::gDL.calls.clear();
        fakewdistl::gDL.failAddNames = true;
        if (c.fromCheckDL) {
            command(team, SDL_CMD_ALTERNATIVES, {1});
        } else {
            command(team, SDL_CMD_ENTER, {}, "Brown");
        }
        fakewdistl::gDL.failAddNames = false;
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(c.user, gBoxes[0].user);
        EXPECT_EQ(1419, gBoxes[0].low);
        const std::vector<std::string>& calls = fakewdistl::gDL.calls;
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "alternatives " + std::to_string(team->Handle)));
        EXPECT_FALSE(fakewdistl::gDL.alternatives.shown) << "the dialog was taken down";
        EXPECT_EQ(linesBefore, shown(team).lines);
        EXPECT_EQ(fileBefore, localFile(team));
        EXPECT_EQ(0, gAlternativesFileHandle);
        EXPECT_EQ(nullptr, gtAltOffsets);
        EXPECT_EQ(std::vector<std::string>{info(team).path}, tmpFiles());
        // No name-check file holds the list open any more.
        gAnswers = {2};  // do not save the changes of the check
        const WindowHandle handle = team->Handle;  // the close frees the record
        command(team, SDL_CMD_CLOSE);
        EXPECT_EQ(nullptr, fakewdistl::window(handle));
        tGlobalConfig.AutoCheck = 0;
        gQuestions.clear();
        gBoxes.clear();
    }
}

// A prefix search asks whether to go on: No adds nothing and reports
// nothing; Yes shows the matches.
TEST_F(DLLogic, LongCheckAsksFirst)
{
    tGlobalConfig.AutoCheck = 1;
    // The typed wildcard '*' travels as the byte 0x1F.
    tGlobalConfig.WildCardCharacter = '*';
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    gAnswers = {2};
    command(list, SDL_CMD_ENTER, {}, "Brow*");
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Warning: This name check may take a long time.\nDo you want to continue?", gQuestions[0].text);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_TRUE(shown(list).lines.empty());
    EXPECT_FALSE(fakewdistl::gDL.alternatives.shown);
    gAnswers = {1};
    command(list, SDL_CMD_ENTER, {}, "Brow*");
    ASSERT_TRUE(fakewdistl::gDL.alternatives.shown);
    EXPECT_EQ(4u, fakewdistl::gDL.alternatives.names.size());
    command(list, SDL_CMD_ALTCHOSEN, {4});
    command(list, SDL_CMD_ALTDONE);
    EXPECT_EQ(std::vector<std::string>{plainLine("TO:    ", kCarol)}, shown(list).lines);
}

// Check DL marks the names the server could not resolve; the alternatives
// of a marked name come from the list file; the next save drops the marks
// and the alternative records.
TEST_F(DLLogic, CheckDLMarksNamesAndOffersAlternatives)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    command(team, SDL_CMD_ENTER, {}, "Brown");
    command(team, SDL_CMD_ENTER, {}, "Nobody");
    gQuestions.clear();
    command(team, SDL_CMD_CHECK);
    EXPECT_TRUE(gBoxes.empty());
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The distribution list has 2 errors.", gQuestions[0].text);
    EXPECT_EQ("OK", gQuestions[0].labels[0]);
    ASSERT_EQ(1u, sim_->events("dl-check").size());
    EXPECT_EQ("2", sim_->events("dl-check")[0].at(2));
    // Sorted by the rewrite: TO Brown, DEMO, Nobody; CC Miller.
    const std::vector<std::string> expected = {"<ALT> TO:    " + display(orNameOf("Brown")),
                                               plainLine("TO:    ", kDemo),
                                               "<ERR> TO:    " + display(orNameOf("Nobody")),
                                               plainLine("CC:    ", kMiller)};
    EXPECT_EQ(expected, shown(team).lines);
    EXPECT_EQ(1, info(team).changed);

    gBoxes.clear();
    command(team, SDL_CMD_ALTERNATIVES, {3});
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1460, gBoxes[0].user);
    EXPECT_EQ(1408, gBoxes[0].low);
    command(team, SDL_CMD_ALTERNATIVES, {1, 2});
    EXPECT_EQ(1458, gBoxes.back().user);
    command(team, SDL_CMD_ALTERNATIVES);
    EXPECT_EQ(1459, gBoxes.back().user);
    gBoxes.clear();

    command(team, SDL_CMD_SELECT, {1});
    command(team, SDL_CMD_ALTERNATIVES, {1});
    ASSERT_TRUE(fakewdistl::gDL.alternatives.shown);
    EXPECT_EQ((std::vector<std::string>{display(kAliceBrown), display(kBobBrown), display(kZoeBrown)}),
              fakewdistl::gDL.alternatives.names);
    command(team, SDL_CMD_ALTCHOSEN, {1});
    command(team, SDL_CMD_ALTDONE);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(plainLine("TO:    ", kAliceBrown), shown(team).lines[0]);

    command(team, SDL_CMD_SAVE);
    for (const std::string& line : shown(team).lines) EXPECT_EQ("      ", line.substr(0, 6)) << line;
    for (const RawRecord& r : recordsOf(stored("Team"))) {
        EXPECT_NE(DL_ALTERNATIVE, r.type);
        if (r.type >= DL_FROM && r.type <= DL_BCC) {
            EXPECT_EQ(0, static_cast<unsigned char>(r.bytes[14]) & 0xE0) << r.bytes.substr(24);
            EXPECT_EQ(std::string(2, '\0'), r.bytes.substr(12, 2));
        }
    }
}

TEST_F(DLLogic, CheckDLWithoutErrorsStillReports)
{
    WindowRecord* team = openList("Team");
    ASSERT_NE(nullptr, team);
    command(team, SDL_CMD_CHECK);
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The distribution list has 0 errors.", gQuestions[0].text);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(2u, shown(team).lines.size());
}

// A Check DL that the server refuses keeps the changed flag as it was: a
// list with names not yet saved still asks about them on Close (and its
// lines still name their records); a list saved before the check closes
// without a question.
TEST_F(DLLogic, AFailedCheckKeepsTheChangedFlag)
{
    const std::string saveQuestion = "Changes have been made to this distribution list.\nSave changes before closing?";
    struct Case {
        const char* what;
        bool savedBeforeCheck;
        int changedAfter;
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {"names entered, not saved", false, 1, {saveQuestion}},
        {"names entered and saved", true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartWith({"command-error=140:9999"});
        ASSERT_FALSE(HasFatalFailure());
        WindowRecord* list = openList("Empty");
        ASSERT_NE(nullptr, list);
        for (const char* name : {"Zed", "Adams"}) command(list, SDL_CMD_ENTER, {}, name);
        if (c.savedBeforeCheck) command(list, SDL_CMD_SAVE);
        ASSERT_TRUE(gBoxes.empty());

        command(list, SDL_CMD_CHECK);
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(1457, gBoxes[0].user);
        EXPECT_EQ(1009, gBoxes[0].low);
        EXPECT_EQ(c.changedAfter, info(list).changed);
        EXPECT_EQ(composetest::recordLines(list), shown(list).lines);
        EXPECT_EQ(2u, shown(list).lines.size());

        // "Cancel Close" keeps the list open with the user's names.
        gQuestions.clear();
        gAnswers.assign({3});
        const WindowHandle handle = list->Handle;
        command(list, SDL_CMD_CLOSE);
        std::vector<std::string> asked;
        for (const Question& q : gQuestions) asked.push_back(q.text);
        EXPECT_EQ(c.questions, asked);
        EXPECT_EQ(c.questions.empty(), Uwl_FindWinByWHandle(handle) == nullptr);
    }
}

// More than 2000 alternatives are refused and the name-check file deleted.
TEST_F(DLLogic, TooManyAlternativesAreRefused)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    const std::string path = dir_ + "/tmp/alternatives";
    std::string file = fileHeader() + headerRecord();
    for (int i = 0; i < 2001; ++i) file += alternativeRecord("A" + std::to_string(i));
    writeFile(path, file);
    std::snprintf(gszAlternativesFile, sizeof gszAlternativesFile, "%s", path.c_str());
    TfStatus s{};
    gAlternativesFileHandle = xtf_OpenNamedFile(&s, path.c_str(), 0);
    ASSERT_GT(gAlternativesFileHandle, 0);
    EXPECT_EQ(1, lSdl_DisplayAlternatives(list, 0, 2001));
    EXPECT_EQ(1422, tGlobalError.lowNumber);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(0, gAlternativesFileHandle);
    EXPECT_FALSE(fakewdistl::gDL.alternatives.shown);
}

// The server offers alternatives of which some are longer than a name holds
// (a record takes longer names than an entry): the dialog offers the others,
// says how many it left out, and the one chosen is added; when every
// alternative is too long there is no dialog, a box says why, and nothing is
// added or left behind. Entered with Auto Name Check, and from a marked line.
TEST_F(DLLogic, AlternativesLongerThanANameHoldsAreLeftOutWithAWord)
{
    const std::string tail(1100, 'o');
    const std::string longBo = "Longalt\x1d" "Bo\x1d\x1d\x1dSales\x1d\x1d\x1d\x1dGlobex\x1dGB\x1d\x1d\x1d\x1d\x1d\x1dRFC-822\x1d" + tail;
    const std::string al = "Longalt\x1d" "Al\x1d\x1d\x1dResearch\x1d\x1d\x1d\x1dGlobex\x1dGB";
    const std::string onlyA = "Longonly\x1d" "A\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1dRFC-822\x1d" + tail;
    const std::string onlyB = "Longonly\x1d" "B\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1dRFC-822\x1d" + tail;
    ASSERT_GT(longBo.size(), static_cast<std::size_t>(UPA_MAXNAME));
    auto escaped = [](const std::string& name) {
        std::string out;
        for (char c : name) out += c == '\x1d' ? std::string("\\x1d") : std::string(1, c);
        return out + "\n";
    };
    writeFile(dir_ + "/mailbox/names", std::string(kNames) + escaped(longBo) + escaped(al) + escaped(onlyA) +
                                           escaped(onlyB));
    char note[300];
    Cat_Format(note, sizeof note, CAT_SET_UI, 426, UPA_MAXNAME, 1);
    char none[300];
    Cat_Format(none, sizeof none, CAT_SET_ERRORS, 3814, 2, UPA_MAXNAME);

    for (const bool fromCheckDL : {false, true}) {
        SCOPED_TRACE(fromCheckDL ? "marked name" : "entered name");
        WindowRecord* list = openList("Empty");
        ASSERT_NE(nullptr, list);
        tGlobalConfig.AutoCheck = fromCheckDL ? 0 : 1;
        gBoxes.clear();
        fakewdistl::gDL.alternatives = fakewdistl::Alternatives{};
        if (fromCheckDL) {
            command(list, SDL_CMD_ENTER, {}, "Longalt");
            command(list, SDL_CMD_ENTER, {}, "Longonly");
            gAnswers = {1};
            command(list, SDL_CMD_CHECK);
            ASSERT_EQ(2u, shown(list).lines.size());
            ASSERT_EQ("<ALT> TO:    " + display(orNameOf("Longalt")), shown(list).lines[0]);
            command(list, SDL_CMD_SELECT, {1});
            command(list, SDL_CMD_ALTERNATIVES, {1});
        } else {
            command(list, SDL_CMD_ENTER, {}, "Longalt");
        }
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
        const fakewdistl::Alternatives& alt = fakewdistl::gDL.alternatives;
        ASSERT_TRUE(alt.shown);
        EXPECT_TRUE(alt.namesMapped);
        EXPECT_EQ(std::vector<std::string>{display(al)}, alt.names);
        EXPECT_EQ(note, alt.note);
        command(list, SDL_CMD_ALTCHOSEN, {1});
        command(list, SDL_CMD_ALTDONE);
        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
        EXPECT_EQ(plainLine("TO:    ", al), shown(list).lines[0]);
        EXPECT_EQ(composetest::recordLines(list), shown(list).lines);

        // Every alternative too long: a box, no dialog, nothing added.
        const std::vector<std::string> lines = shown(list).lines;
        const std::string file = localFile(list);
        fakewdistl::gDL.alternatives = fakewdistl::Alternatives{};
        if (fromCheckDL) {
            command(list, SDL_CMD_SELECT, {2});
            command(list, SDL_CMD_ALTERNATIVES, {2});
        } else {
            command(list, SDL_CMD_ENTER, {}, "Longonly");
        }
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(fromCheckDL ? 1460 : 1453, gBoxes[0].user);
        EXPECT_EQ(3814, gBoxes[0].low);
        EXPECT_NE(std::string::npos, gBoxes[0].text.find(none)) << gBoxes[0].text;
        EXPECT_FALSE(fakewdistl::gDL.alternatives.shown);
        EXPECT_EQ(lines, shown(list).lines);
        EXPECT_EQ(file, localFile(list));
        EXPECT_EQ(0, gAlternativesFileHandle);
        EXPECT_EQ(nullptr, gtAltOffsets);
        EXPECT_EQ(std::vector<std::string>{info(list).path}, tmpFiles());
        gAnswers = {2};
        const WindowHandle handle = list->Handle;
        command(list, SDL_CMD_CLOSE);
        EXPECT_EQ(nullptr, fakewdistl::window(handle));
        gQuestions.clear();
    }
}

// The check before mailing: every name without a level of its own takes the
// message's, and a list without errors becomes the message's list.
TEST_F(DLLogic, UploadAndCheckPutsTheCheckedListIntoTheMessage)
{
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* outTray = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 2)->Attr.ItemRef);
    ASSERT_NE(nullptr, outTray);
    const int draftPos = positionOf(outTray, "Draft");
    ASSERT_NE(0, draftPos);
    ASSERT_EQ(0, Ucc_OpenChild(outTray, draftPos, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* draft = Uwl_FindOpenWindow(outTray, Uwl_FindChildByNo(outTray, draftPos)->Attr.ItemRef);
    ASSERT_NE(nullptr, draft);
    ASSERT_EQ(0, Ucc_OpenChild(draft, 1, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* recipients = Uwl_FindOpenWindow(draft, Uwl_FindChildByNo(draft, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, recipients);

    int own = -1;
    EXPECT_EQ(-1, Sdl_UploadAndCheckDL(&own, DL_ACK_READ));  // no list in the recipient pane
    gptCurrentSendWinDL = recipients;
    EXPECT_EQ(0, Sdl_UploadAndCheckDL(&own, DL_ACK_READ)) << tGlobalError.lowText;
    EXPECT_EQ(0, own);
    const std::string local = dir_ + "/checked";
    ASSERT_GE(Imi_DownloadItem(draft->ListRef, recipients->Attr.ItemRef, OBJ_DISTLIST, local.c_str()), 0);
    const std::vector<RawRecord> records = recordsOf(readFile(local));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(nameRecord(DL_TO, kMiller, 0, DL_ACK_READ), records[2].bytes);

    // A list without names is refused before the server is asked.
    command(recipients, SDL_CMD_DELETE, {1});
    const std::size_t checks = sim_->events("dl-check").size();
    EXPECT_EQ(-1, Sdl_UploadAndCheckDL(&own, DL_ACK_READ));
    EXPECT_EQ(1426, tGlobalError.lowNumber);
    EXPECT_EQ(checks, sim_->events("dl-check").size());
    gptCurrentSendWinDL = nullptr;
}

// A typed name with a character no mail name carries (parsed, it would be
// another name: "J\xfcrgen M\xfcller" would be checked as surname "ller",
// "Smith (a<0x1D>b)" with the foreign address "a"; a blank at a piece
// boundary of a foreign address would be dropped; the bytes that frame a
// server command would fail it) is refused before anything is sent or
// stored, with the character named as the character type counts
// characters (a byte in the program's ISO 8859-1, a sequence under UTF-8);
// with Auto Name Check on and off.
TEST_F(DLLogic, NamesWithCharactersNoNameCarriesAreRefused)
{
    WindowRecord* list = openList("Empty");
    ASSERT_NE(nullptr, list);
    struct Case {
        std::string typed;
        std::string named;  // the character as the message names it
        int position;
        const char* ctype = nullptr;  // nullptr: the same in both
    };
    const std::string a127(127, 'a');
    const std::string a128(128, 'a');
    const Case cases[] = {
        {"J\xfcrgen M\xfcller", "\"\xfc\" (0xFC)", 2},
        {"M\xc3\xbcller", "\"\xc3\xbc\" (0xC3 0xBC)", 2, "C.UTF-8"},
        {"M\xc3\xbcller", "\"\xc3\" (0xC3)", 2, "C"},
        {"Smith/Z\xfcrich", "\"\xfc\" (0xFC)", 8},
        {"Smith (jos\xe9@example.com)", "\"\xe9\" (0xE9)", 11},
        {"Ann\tLee", "(0x09)", 4},
        {"Smith (" + a127 + " b)", "\" \" (0x20)", 135},
        {"Smith (" + a128 + " b)", "\" \" (0x20)", 136},
        {"Smith (a\x1d" "b)", "(0x1D)", 9},
        {"Smith (a\x02" "b)", "(0x02)", 9},
        {"Smith (a\x03" "b)", "(0x03)", 9},
        {"Smith (a\x1c" "b)", "(0x1C)", 9},
    };
    // The character type for one round; restored however the round ends.
    struct CharacterType {
        std::string saved = std::setlocale(LC_CTYPE, nullptr);
        ~CharacterType() { std::setlocale(LC_CTYPE, saved.c_str()); }
    };
    for (const char* ctype : {"C", "C.UTF-8"}) {
        const CharacterType type;
        ASSERT_NE(nullptr, std::setlocale(LC_CTYPE, ctype));
        for (const int autoCheck : {1, 0}) {
            tGlobalConfig.AutoCheck = autoCheck;
            for (const Case& c : cases) {
                if (c.ctype != nullptr && std::strcmp(c.ctype, ctype) != 0) continue;
                SCOPED_TRACE(c.typed + " auto check " + std::to_string(autoCheck) + " in " + ctype);
                gBoxes.clear();
                const std::size_t checks = sim_->events("name-check").size();
                command(list, SDL_CMD_ENTER, {}, c.typed);
                EXPECT_EQ(checks, sim_->events("name-check").size());
                ASSERT_EQ(1u, gBoxes.size());
                EXPECT_EQ(1453, gBoxes[0].user);
                EXPECT_EQ(3811, gBoxes[0].low);
                char expected[300];
                std::snprintf(expected, sizeof expected, Cat_Text(CAT_SET_ERRORS, 3811), c.named.c_str(), c.position);
                EXPECT_NE(std::string::npos, gBoxes[0].text.find(expected)) << gBoxes[0].text;
                EXPECT_TRUE(shown(list).lines.empty());
                EXPECT_EQ(0, info(list).changed);
            }
        }
    }
    // A foreign address longer than a mail name carries would be cut.
    for (const int autoCheck : {1, 0}) {
        tGlobalConfig.AutoCheck = autoCheck;
        SCOPED_TRACE("a foreign address of 513 characters, auto check " + std::to_string(autoCheck));
        gBoxes.clear();
        const std::size_t checks = sim_->events("name-check").size();
        command(list, SDL_CMD_ENTER, {}, "Smith (" + std::string(513, 'a') + ")");
        EXPECT_EQ(checks, sim_->events("name-check").size());
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(1453, gBoxes[0].user);
        EXPECT_EQ(3812, gBoxes[0].low);
        char expected[300];
        std::snprintf(expected, sizeof expected, Cat_Text(CAT_SET_ERRORS, 3812), 512);
        EXPECT_NE(std::string::npos, gBoxes[0].text.find(expected)) << gBoxes[0].text;
        EXPECT_TRUE(shown(list).lines.empty());
        EXPECT_EQ(0, info(list).changed);
    }
    // The same names without those characters go through, and a foreign
    // address of 512 characters too.
    tGlobalConfig.AutoCheck = 0;
    command(list, SDL_CMD_ENTER, {}, "Smith (" + std::string(512, 'a') + ")");
    EXPECT_EQ(1u, shown(list).lines.size());
    command(list, SDL_CMD_DELETE, {1}, "");
    EXPECT_TRUE(shown(list).lines.empty());
    command(list, SDL_CMD_ENTER, {}, "Jurgen Muller");
    EXPECT_EQ(1u, shown(list).lines.size());
}
