// Tests of the help logic (shelp) without X: the index reader, the topic
// lookups and what the logic asks of the help window and the error box.
//
// Every index and text file is built here byte by byte from records written
// out in the test; the help window is a recording fake view (Shp_SetView),
// the error box and the About box recording hooks. NLSPATH points at a fresh
// folder for every test, so the help files are found there.
#include <gtest/gtest.h>

#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "sdialogs.h"
#include "serror.h"
#include "shelp.h"
#include "tracecapture.h"
#include "utrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ---- Fixture files ----

void putBig(std::string& out, long value)
{
    const auto v = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
    out.push_back(static_cast<char>((v >> 24) & 0xFF));
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

// One index record: topic, offset, title with its NUL.
std::string record(long topic, long offset, const std::string& title)
{
    std::string out;
    putBig(out, topic);
    putBig(out, offset);
    out += title;
    out.push_back('\0');
    return out;
}

// The index and text of topics whose texts stand back to back, ended by the
// end record.
struct HelpFiles {
    std::string index;
    std::string text;
};
HelpFiles wellFormed(const std::vector<std::pair<long, std::pair<std::string, std::string>>>& topics)
{
    HelpFiles files;
    for (const auto& [topic, titleAndText] : topics) {
        files.index += record(topic, static_cast<long>(files.text.size()), titleAndText.first);
        files.text += titleAndText.second;
    }
    files.index += record(0, static_cast<long>(files.text.size()), "");
    return files;
}

const HelpFiles kThree = wellFormed({{5003, {"Using Help", "How to use help.\n"}},
                                     {5100, {"In Tray Window", "The In Tray lists mail.\n"}},
                                     {5108, {"Login Window", "Type your password.\n"}}});

// ---- Recording view and boxes ----

struct ViewLog {
    int shows = 0;
    int closes = 0;
    int hideIndex = -1;
    std::vector<int> batchCounts;
    std::vector<std::string> titles;
    std::string text = "<none>";
    std::string title = "<none>";
    int updates = 0;
};
ViewLog gView;

void fakeShow(int, int, int, int, int hideIndex)
{
    gView.shows++;
    gView.hideIndex = hideIndex;
}
void fakeClose(int* x, int* y, int* width, int* height)
{
    gView.closes++;
    *x = 11;
    *y = 22;
    *width = 333;
    *height = 444;
}
void fakeUpdate(const char* text, const char* title)
{
    gView.updates++;
    gView.text = text;
    gView.title = title;
}
void fakeAddTopics(int count, const char* titles)
{
    gView.batchCounts.push_back(count);
    const char* p = titles;
    for (int i = 0; i < count; ++i) {
        gView.titles.emplace_back(p);
        p += std::strlen(p) + 1;
    }
}
const ShpView kFakeView = {fakeShow, fakeClose, fakeUpdate, fakeAddTopics};

std::vector<std::string> gErrorTitles;
std::vector<std::string> gErrorBodies;
void recordErrorBox(const char* message, const char* title, int)
{
    gErrorBodies.emplace_back(message);
    gErrorTitles.emplace_back(title);
}

std::vector<int> gGuardDuringAbout;
void recordAbout(const char*, const char*)
{
    gGuardDuringAbout.push_back(GlobalInCallbackLoop);
}

class HelpIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/amlhelpXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("NLSPATH");
        hadNlspath_ = old != nullptr;
        if (hadNlspath_) oldNlspath_ = old;
        setenv("NLSPATH", (dir_ + "/%N").c_str(), 1);
        gView = ViewLog{};
        gErrorTitles.clear();
        gErrorBodies.clear();
        gGuardDuringAbout.clear();
        oldView_ = Shp_SetView(&kFakeView);
        oldErrorBox_ = Ser_SetErrorBoxHook(recordErrorBox);
        oldAbout_ = Sdg_SetAboutHook(recordAbout);
        Shp_ResetIndex();
        Err_Clear();
        tGlobalConfig.HelpPos = {0, 0, 0, 0};
    }
    void TearDown() override
    {
        Shp_SetView(oldView_);
        Ser_SetErrorBoxHook(oldErrorBox_);
        Sdg_SetAboutHook(oldAbout_);
        Shp_ResetIndex();
        Err_Clear();
        GlobalInCallbackLoop = 0;
        if (hadNlspath_) {
            setenv("NLSPATH", oldNlspath_.c_str(), 1);
        } else {
            unsetenv("NLSPATH");
        }
        fs::remove_all(dir_);
    }

    void writeFile(const char* name, const std::string& bytes)
    {
        std::ofstream out(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    void install(const HelpFiles& files)
    {
        writeFile("amlinhelp.idx", files.index);
        writeFile("amlinhelp.txt", files.text);
    }

    std::string dir_;

private:
    bool hadNlspath_ = false;
    std::string oldNlspath_;
    const ShpView* oldView_ = nullptr;
    SerErrorBoxHook oldErrorBox_ = nullptr;
    SdgAboutHook oldAbout_ = nullptr;
};

// ---- A good index ----

TEST_F(HelpIndex, EveryTopicIsFoundByNumberAndByListPosition)
{
    install(kThree);
    const struct {
        int topic;
        const char* title;
        const char* text;
    } topics[] = {{5003, "Using Help", "How to use help.\n"},
                  {5100, "In Tray Window", "The In Tray lists mail.\n"},
                  {5108, "Login Window", "Type your password.\n"}};

    for (const auto& t : topics) {
        SCOPED_TRACE(t.topic);
        EXPECT_EQ(Shp_ShowHelp(t.topic, 0), 0);
        EXPECT_EQ(gView.text, t.text);
        EXPECT_EQ(gView.title, t.title);
        EXPECT_EQ(gView.hideIndex, 0);
    }
    // The list was filled once, in index order, without the end record.
    EXPECT_EQ(gView.titles, (std::vector<std::string>{"Using Help", "In Tray Window",
                                                      "Login Window"}));
    EXPECT_EQ(gView.batchCounts, std::vector<int>{3});
    EXPECT_EQ(gHelpWinIntialised, 1);

    // The list positions count from 1; the last one reads up to the end
    // record's offset.
    for (int position = 3; position >= 1; --position) {
        SCOPED_TRACE(position);
        Shp_UserCommand(SHP_CMD_SELECT, position);
        EXPECT_EQ(gView.text, topics[position - 1].text);
        EXPECT_EQ(gView.title, topics[position - 1].title);
    }
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(gView.closes, 0);
}

// The readers on streams already open: one open index serves look-ups in any
// order (each reads from the start of the index, wherever the last one
// stopped), and one open text serves every text.
TEST_F(HelpIndex, OneOpenIndexServesManyLookUps)
{
    std::string index = kThree.index;
    std::string text = kThree.text;
    std::FILE* indexFile = fmemopen(index.data(), index.size(), "r");
    std::FILE* textFile = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(indexFile, nullptr);
    ASSERT_NE(textFile, nullptr);

    ASSERT_EQ(lShp_LoadIndex(indexFile), 0);
    ASSERT_EQ(lShp_LoadIndex(indexFile), 0);   // again from the start
    EXPECT_EQ(gView.titles.size(), 6u);

    const struct {
        int topic;      // by number when not 0
        int position;   // else by list position
        const char* title;
        const char* text;
    } lookUps[] = {{5108, 0, "Login Window", "Type your password.\n"},
                   {0, 1, "Using Help", "How to use help.\n"},
                   {0, 3, "Login Window", "Type your password.\n"},
                   {5100, 0, "In Tray Window", "The In Tray lists mail.\n"},
                   {5003, 0, "Using Help", "How to use help.\n"},
                   {0, 2, "In Tray Window", "The In Tray lists mail.\n"}};
    for (const auto& l : lookUps) {
        SCOPED_TRACE(l.topic != 0 ? l.topic : l.position);
        int start = -1;
        int end = -1;
        char title[SHP_TITLEMAX + 1] = "";
        const int found = l.topic != 0 ? lShp_FindTopic(indexFile, l.topic, &start, &end, title)
                                       : lShp_FindItem(indexFile, l.position, &start, &end, title);
        ASSERT_EQ(found, 0) << tGlobalError.lowText;
        EXPECT_STREQ(title, l.title);
        char* read = nullptr;
        ASSERT_EQ(lShp_ReadTextFrom(textFile, start, end, &read), 0) << tGlobalError.lowText;
        EXPECT_STREQ(read, l.text);
        std::free(read);
    }

    // What is not there is still not found after a look-up that was.
    int start = -1;
    int end = -1;
    char title[SHP_TITLEMAX + 1] = "";
    EXPECT_EQ(lShp_FindTopic(indexFile, 6000, &start, &end, title), 1);
    EXPECT_EQ(lShp_FindItem(indexFile, 4, &start, &end, title), 1);
    char* read = nullptr;
    EXPECT_EQ(lShp_ReadTextFrom(textFile, 0, static_cast<int>(text.size()) + 1, &read), 1);
    EXPECT_EQ(read, nullptr);
    std::fclose(indexFile);
    std::fclose(textFile);
}

using tracecapture::functionsEntered;

// The file functions trace as they always have: the look-ups and readers on
// open streams that they call leave no lines of their own.
TEST_F(HelpIndex, FileFunctionsTraceTheirOwnCallsOnly)
{
    install(kThree);
    const struct {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> entered;
    } cases[] = {
        {"a topic by number, the index loaded first", [] { EXPECT_EQ(Shp_ShowHelp(5100, 0), 0); },
         {"Shp_ShowHelp", "lShp_InitHelpIndex", "Isy_GetHelpFileName", "lIsy_GetNLSPath", "Isy_GetHelpFileName",
          "lIsy_GetNLSPath", "lShp_ReadIndexRecord", "lShp_ReadIndexRecord", "lShp_ReadIndexRecord",
          "lShp_ReadIndexRecord", "lShp_GetHelpTextByContext", "lShp_ReadIndexRecord", "lShp_ReadIndexRecord",
          "lShp_ReadIndexRecord", "lShp_ReadHelpText"}},
        {"a topic by list position", [] { Shp_UserCommand(SHP_CMD_SELECT, 3); },
         {"Shp_UserCommand", "lShp_GetHelpTextByItem", "lShp_ReadIndexRecord", "lShp_ReadIndexRecord",
          "lShp_ReadIndexRecord", "lShp_ReadIndexRecord", "lShp_ReadHelpText"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(functionsEntered(c.run), c.entered);
    }
    EXPECT_TRUE(gErrorTitles.empty());
}

TEST_F(HelpIndex, IndexTopicShowsTheWindowWithAnEmptyText)
{
    install(kThree);
    gView.text = "old";
    gView.title = "old";
    EXPECT_EQ(Shp_ShowHelp(SHP_HELP_INDEX, 0), 0);
    EXPECT_EQ(gView.shows, 1);
    EXPECT_EQ(gView.text, "");
    EXPECT_EQ(gView.title, "");
    EXPECT_EQ(gView.titles.size(), 3u);
}

TEST_F(HelpIndex, CloseKeepsTheGeometryInHelpPos)
{
    install(kThree);
    ASSERT_EQ(Shp_ShowHelp(5100, 0), 0);
    Shp_UserCommand(SHP_CMD_CLOSE, 0);
    EXPECT_EQ(gView.closes, 1);
    EXPECT_EQ(tGlobalConfig.HelpPos.x, 11);
    EXPECT_EQ(tGlobalConfig.HelpPos.y, 22);
    EXPECT_EQ(tGlobalConfig.HelpPos.width, 333);
    EXPECT_EQ(tGlobalConfig.HelpPos.height, 444);
}

TEST_F(HelpIndex, LongTitlesAreCutAndTitlesComeInBatches)
{
    // 150 titles of 199 characters: 10 fit in 2000 bytes with their NULs.
    // 250 titles of 3 characters: batches of at most 100 titles.
    const struct {
        int count;
        std::size_t length;
        std::vector<int> batches;
    } cases[] = {{25, 199, {10, 10, 5}}, {250, 3, {100, 100, 50}}, {1, 250, {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        HelpFiles files;
        std::vector<std::string> titles;
        for (int i = 0; i < c.count; ++i) {
            std::string title(c.length, static_cast<char>('a' + i % 26));
            title.replace(0, std::min<std::size_t>(3, c.length), std::to_string(100 + i % 900).substr(0, 3));
            titles.push_back(title);
            files.index += record(6000 + i, static_cast<long>(files.text.size()), title);
            files.text += "text " + std::to_string(i) + "\n";
        }
        files.index += record(0, static_cast<long>(files.text.size()), "");
        install(files);
        gView = ViewLog{};
        Shp_ResetIndex();

        ASSERT_EQ(lShp_InitHelpIndex(), 0);
        EXPECT_EQ(gView.batchCounts, c.batches);
        ASSERT_EQ(gView.titles.size(), titles.size());
        for (std::size_t i = 0; i < titles.size(); ++i) {
            EXPECT_EQ(gView.titles[i], titles[i].substr(0, SHP_TITLEMAX));
        }
        // The topic's text is found behind a cut title as well.
        char* text = nullptr;
        char title[SHP_TITLEMAX + 1];
        ASSERT_EQ(lShp_GetHelpTextByContext(6000 + c.count - 1, &text, title), 0);
        EXPECT_EQ(std::string(text), "text " + std::to_string(c.count - 1) + "\n");
        EXPECT_EQ(std::string(title), titles.back().substr(0, SHP_TITLEMAX));
        std::free(text);
    }
}

// ---- Malformed and hostile indexes ----

struct BadCase {
    const char* name;
    std::string index;
    std::string text;
    int topic;                   // requested by number
    int lowNumber;               // reason shown with 1650
    std::vector<std::string> listed;   // titles in the list afterwards
};

std::vector<BadCase> badCases()
{
    const std::string text = "first text\nsecond text\n";   // 11 + 12 bytes
    return {
        {"end record first", record(0, 0, "") + record(5100, 0, "Hidden"), text, 5100, 1605, {}},
        {"topic missing", kThree.index, kThree.text, 5555, 1605, {"Using Help", "In Tray Window",
                                                                  "Login Window"}},
        {"index without end record",
         record(5100, 0, "First") + record(5101, 11, "Second"), text, 5101, 1609,
         {"First", "Second"}},
        {"offset past the end of the text",
         record(5100, 0, "First") + record(5101, 11, "Second") + record(0, 4000, ""), text, 5101,
         1608, {"First", "Second"}},
        {"start past the end of the text",
         record(5100, 9000, "First") + record(0, 9010, ""), text, 5100, 1608, {"First"}},
        {"negative offset",
         record(5100, -20, "First") + record(0, 11, ""), text, 5100, 1608, {"First"}},
        {"negative end offset",
         record(5100, 0, "First") + record(0, -1, ""), text, 5100, 1608, {"First"}},
        {"overlapping: the next text starts before this one",
         record(5100, 11, "First") + record(5101, 3, "Second") + record(0, 23, ""), text, 5100,
         1608, {"First", "Second"}},
        {"zero-length topic",
         record(5100, 11, "First") + record(5101, 11, "Second") + record(0, 23, ""), text, 5100,
         1607, {"First", "Second"}},
        {"empty index file", "", text, 5100, 1605, {}},
    };
}

TEST_F(HelpIndex, MalformedIndexesFailWithTheirReason)
{
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        install({c.index, c.text});
        gView = ViewLog{};
        gErrorTitles.clear();
        Shp_ResetIndex();

        EXPECT_EQ(Shp_ShowHelp(c.topic, 0), 1);
        EXPECT_EQ(gView.titles, c.listed);
        EXPECT_EQ(gView.updates, 0);
        EXPECT_EQ(gView.shows, 1);
        EXPECT_EQ(gView.closes, 1);
        ASSERT_EQ(gErrorTitles.size(), 1u);
        EXPECT_EQ(gErrorTitles[0], "Error No. 1650-" + std::to_string(c.lowNumber));
        EXPECT_NE(gErrorBodies[0].find("Unable to display help."), std::string::npos);
    }
}

TEST_F(HelpIndex, DamagedRecordsLeaveTheListEmpty)
{
    // A damaged index adds no title at all, so the next request does not
    // list the good ones twice.
    const std::string good = record(5100, 0, "First") + record(5101, 11, "Second");
    const struct {
        const char* name;
        std::string index;
    } cases[] = {
        {"title without its NUL", good + std::string("\x00\x00\x13\xB0\x00\x00\x00\x05Third", 13)},
        {"record cut in its topic number", good + std::string("\x00\x00", 2)},
        {"record cut in its offset", good + std::string("\x00\x00\x13\xB0\x00\x00", 6)},
        {"record without a title", good + std::string("\x00\x00\x13\xB0\x00\x00\x00\x05", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install({c.index, "first text\nsecond text\n"});
        gView = ViewLog{};
        gErrorTitles.clear();
        Shp_ResetIndex();
        EXPECT_EQ(Shp_ShowHelp(5100, 0), 1);
        EXPECT_TRUE(gView.titles.empty());
        ASSERT_EQ(gErrorTitles.size(), 1u);
        EXPECT_EQ(gErrorTitles[0], "Error No. 1650-1609");
        EXPECT_EQ(gHelpWinIntialised, 0);
    }
}

TEST_F(HelpIndex, ARecordIsReadWholeOrReportedAsCut)
{
    // Every proper prefix of a record: the end of the stream before the
    // first byte is a clean end (0), anywhere else a cut record (-1, 1609).
    const std::string bytes = record(5103, 0x01020304, "Message Window");
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE(length);
        std::string prefix = bytes.substr(0, length);
        std::FILE* file = fmemopen(prefix.empty() ? nullptr : prefix.data(), prefix.size(), "rb");
        if (prefix.empty()) file = std::fopen("/dev/null", "rb");
        ASSERT_NE(file, nullptr);
        Err_Clear();
        int topic = -7;
        int offset = -7;
        char title[SHP_TITLEMAX + 1] = "untouched";
        const int result = lShp_ReadIndexRecord(file, &topic, &offset, title);
        std::fclose(file);
        if (length == bytes.size()) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(topic, 5103);
            EXPECT_EQ(offset, 0x01020304);
            EXPECT_STREQ(title, "Message Window");
            EXPECT_EQ(tGlobalError.lowNumber, 0);
        } else if (length == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(tGlobalError.lowNumber, 0);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(tGlobalError.lowNumber, 1609);
        }
    }
}

TEST_F(HelpIndex, NegativeNumbersReadAsSigned)
{
    const std::string bytes = record(-2, -3, "x");
    std::string copy = bytes;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(file, nullptr);
    int topic = 0;
    int offset = 0;
    char title[SHP_TITLEMAX + 1];
    EXPECT_EQ(lShp_ReadIndexRecord(file, &topic, &offset, title), 1);
    std::fclose(file);
    EXPECT_EQ(topic, -2);
    EXPECT_EQ(offset, -3);
}

TEST_F(HelpIndex, ListPositionsOutsideTheListFindNothingAndShowNothing)
{
    install(kThree);
    ASSERT_EQ(Shp_ShowHelp(5100, 0), 0);
    const std::string shown = gView.text;
    for (int position : {0, -1, 4, 50}) {
        SCOPED_TRACE(position);
        Err_Clear();
        Shp_UserCommand(SHP_CMD_SELECT, position);
        EXPECT_EQ(gView.text, shown);   // the pane keeps the last topic
        EXPECT_EQ(tGlobalError.lowNumber, 1604);   // the reason stays unshown
        EXPECT_TRUE(gErrorTitles.empty());
    }
}

// ---- Missing files ----

TEST_F(HelpIndex, MissingFilesAreReportedAndTriedAgainAtTheNextRequest)
{
    EXPECT_EQ(Shp_ShowHelp(5108, 0), 1);
    EXPECT_EQ(gView.shows, 1);
    EXPECT_EQ(gView.closes, 1);
    ASSERT_EQ(gErrorTitles.size(), 1u);
    EXPECT_EQ(gErrorTitles[0], "Error No. 1650-1602");
    EXPECT_NE(gErrorBodies[0].find(dir_ + "/amlinhelp.idx"), std::string::npos) << gErrorBodies[0];

    // The index without the text file: the index loads, the text fails.
    writeFile("amlinhelp.idx", kThree.index);
    EXPECT_EQ(Shp_ShowHelp(5108, 0), 1);
    ASSERT_EQ(gErrorTitles.size(), 2u);
    EXPECT_EQ(gErrorTitles[1], "Error No. 1650-1607");
    EXPECT_NE(gErrorBodies[1].find(dir_ + "/amlinhelp.txt"), std::string::npos) << gErrorBodies[1];

    writeFile("amlinhelp.txt", kThree.text);
    EXPECT_EQ(Shp_ShowHelp(5108, 0), 0);
    EXPECT_EQ(gView.text, "Type your password.\n");
    EXPECT_EQ(gView.titles.size(), 3u);   // filled once
}

// ---- The About box ----

TEST_F(HelpIndex, AboutTopicOpensTheAboutBoxAndMarksAnIdleGuardOnly)
{
    const struct {
        int guardBefore;
        int guardDuring;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guardBefore);
        gGuardDuringAbout.clear();
        GlobalInCallbackLoop = c.guardBefore;
        EXPECT_EQ(Shp_ShowHelp(SHP_HELP_ABOUT, 0), 0);
        EXPECT_EQ(gGuardDuringAbout, std::vector<int>{c.guardDuring});
        EXPECT_EQ(GlobalInCallbackLoop, c.guardBefore);
    }
    // No help file was needed and no window shown.
    EXPECT_EQ(gView.shows, 0);
    EXPECT_TRUE(gErrorTitles.empty());
}

}  // namespace

namespace {

// ---- The shipped help files ----

// Every topic the windows and dialogs ask for has a title and a text in the
// help files built from the help source; 5001 (the About box) and 5002 (the
// index) are no topics of the files.
TEST_F(HelpIndex, TheShippedHelpCoversEveryTopicTheProgramAsksFor)
{
    setenv("NLSPATH", AMBERLIN_HELP_DIR "/%N", 1);
    const int topics[] = {5003, 5100, 5101, 5102, 5103, 5104, 5105, 5106, 5107, 5108,
                          5200, 5201, 5202, 5203, 5204, 5205, 5206, 5208, 5209, 5210,
                          5211, 5212, 5214, 5215, 5217, 5218, 5220, 5222, 5223, 5521};
    ASSERT_EQ(lShp_InitHelpIndex(), 0) << tGlobalError.lowText;
    EXPECT_EQ(gView.titles.size(), std::size(topics));
    for (int topic : topics) {
        SCOPED_TRACE(topic);
        char* text = nullptr;
        char title[SHP_TITLEMAX + 1] = "";
        ASSERT_EQ(lShp_GetHelpTextByContext(topic, &text, title), 0) << tGlobalError.lowText;
        EXPECT_GT(std::strlen(title), 0u);
        EXPECT_GT(std::strlen(text), 40u);
        EXPECT_EQ(text[std::strlen(text) - 1], '\n');
        std::free(text);
    }
    // The list, read by position, ends where the index ends.
    for (std::size_t position = 1; position <= gView.titles.size(); ++position) {
        char* text = nullptr;
        char title[SHP_TITLEMAX + 1] = "";
        ASSERT_EQ(lShp_GetHelpTextByItem(static_cast<int>(position), &text, title), 0);
        EXPECT_EQ(gView.titles[position - 1], title);
        std::free(text);
    }
}

}  // namespace
