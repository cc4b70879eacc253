// Tests of the configuration files (sconfig): the line reader, the save file,
// the user configuration file, the file-types file and the file names.
//
// Every fixture file is written here as raw text, never by the writer under
// test. The error box is replaced through the error display's hook by a
// recorder, so that each report can be checked by number and text. HOME
// points at a fresh folder for every test and is restored afterwards.
#include <gtest/gtest.h>

#include "catalog.h"
#include "errrec.h"
#include "isystem.h"
#include "sconfig.h"
#include "serror.h"
#include "tracecapture.h"
#include "utrace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What one error box showed.
struct Shown {
    // The body text the box was given; isReport expects exactly the formatted report followed by
    // one newline, so any extra text after the report makes the comparison fail.
    std::string message;
    // The box's title, compared with the UI set's message 1902 formatted with the report's number
    // and a 0.
    std::string title;
};

// Every box shown since the last resetConfig, in the order shown; it is cleared there, so each
// case and each test starts with no boxes.
std::vector<Shown> gShown;

// Installed through Ser_SetErrorBoxHook in SetUp in place of the real box. It keeps std::string
// copies of both texts, so the record does not depend on the caller's buffers after the call, and
// it ignores the modal flag.
void recordErrorBox(const char* message, const char* title, int /*modal*/)
{
    gShown.push_back({message, title});
}

// Reads the whole file in binary so that bytes, tabs and newlines compare exactly; a file that
// cannot be opened yields an empty string rather than an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates, so a shorter text fully replaces an earlier, longer one at the same path. The ASSERT
// ends only this helper on failure, not the calling test.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// The set 10 text of a message formatted with one line.
std::string reportText(int number, const std::string& line)
{
    // Room for one formatted catalog message; Cat_Format is given the size, so its output is
    // bounded by it.
    char text[600];
    // The bad line is the format's single argument, so the report text carries the line as the
    // file had it (after any control characters are shown as blanks).
    Cat_Format(text, sizeof text, CAT_SET_ERRORS, number, line.c_str());
    return text;
}

// The box shows a bad line's report as an error with that number and the
// line in its text (and no low-level reason).
::testing::AssertionResult isReport(const Shown& shown, int number, const std::string& line)
{
    // Holds the box title, formatted from the UI set with the report's number.
    char title[100];
    Cat_Format(title, sizeof title, CAT_SET_UI, 1902, number, 0);
    // The box's message is the report and one newline; a report that carried a low-level reason
    // after the line would not match this.
    const std::string message = reportText(number, line) + "\n";
    if (shown.title == title && shown.message == message)
        return ::testing::AssertionSuccess();
    // On a mismatch, both the shown and the wanted title and message are printed, so a case in a
    // loop can be told apart from the others.
    return ::testing::AssertionFailure() << "shown \"" << shown.title << "\" / \"" << shown.message
                                         << "\", wanted \"" << title << "\" / \"" << message << "\"";
}

// Names of the entries of a folder.
std::vector<std::string> folderEntries(const std::string& dir)
{
    // directory_iterator lists hidden names such as ".amlinsave" but not "." or "..", so an empty
    // folder gives an empty list.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted so that comparisons with expected name lists do not depend on the order the file
    // system returns.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh HOME folder and a fresh site folder, no tracing, and a recording error
// box; TearDown puts HOME, the tracing level, the hook and the site folder back and deletes both
// folders.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new, empty folder under /tmp that becomes HOME, so the per-user file names point into
        // it.
        char tmpl[] = "/tmp/amlcfgtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The site files live in a folder of their own, empty unless a test
        // writes them.
        char siteTmpl[] = "/tmp/amlcfgsiteXXXXXX";
        // The site files are looked for in this second folder; cases that want site files write
        // them there with sitePath.
        ASSERT_NE(mkdtemp(siteTmpl), nullptr);
        siteDir_ = siteTmpl;
        // Makes the library read and write its site files in the fixture's folder; TearDown passes
        // nullptr to undo it.
        Isy_SetSiteDirectory(siteDir_.c_str());
        // An optional rather than a string, so TearDown can tell an unset HOME from an empty one
        // and unset it again.
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        setenv("HOME", dir_.c_str(), 1);
        // The TraceLevel keyword changes GlobalTracingLevel at once, so the level is forced to 0
        // here and restored afterwards; UserFileBadLines relies on it being 0.
        oldTracing_ = GlobalTracingLevel;
        GlobalTracingLevel = 0;
        // The previous hook is kept so TearDown can reinstall it.
        oldHook_ = Ser_SetErrorBoxHook(recordErrorBox);
        // Starts every test from the compiled defaults with no type table, no linked apps, no
        // error and no recorded boxes.
        resetConfig();
    }

    void TearDown() override
    {
        // Frees the tables a test may have read before the hook and the folders are put back.
        resetConfig();
        Ser_SetErrorBoxHook(oldHook_);
        GlobalTracingLevel = oldTracing_;
        if (oldHome_)
            setenv("HOME", oldHome_->c_str(), 1);
        else
            unsetenv("HOME");
        // nullptr undoes the site folder set in SetUp.
        Isy_SetSiteDirectory(nullptr);
        std::error_code ec;
        // Gives the owner full rights on the folder so remove_all can enter and delete it; the
        // error_code overloads keep the cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
        // Empty only when the second mkdtemp failed in SetUp, in which case there is nothing to
        // remove.
        if (!siteDir_.empty())
            fs::remove_all(siteDir_, ec);
    }

    // Static so cases inside one test can call it between runs. The type table and linked apps are
    // released before the record is overwritten, since overwriting would lose the pointers in
    // FileTypes and LinkedApps.
    static void resetConfig()
    {
        Sco_ReleaseTypes();
        Sco_ReleaseLinkedApps();
        tGlobalConfig = Sco_DefaultConfiguration();
        Err_Clear();
        gShown.clear();
    }

    // Full path of a name inside the HOME folder.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // The per-user save file is the hidden ".amlinsave" in HOME; the site copy is "amlinsave"
    // without the dot.
    std::string savePath() const { return path(".amlinsave"); }
    std::string userPath() const { return path(".amlinconfig"); }
    std::string typesPath() const { return path(".amlintypes"); }
    // Full path of a name inside the site folder.
    std::string sitePath(const std::string& name) const { return siteDir_ + "/" + name; }

    // Reads a save file given as text (with an empty user file beside it).
    int readSave(const std::string& text)
    {
        // The empty user file is needed: StartUpWithoutUserFileSkipsTypes shows that without it
        // Sco_ReadConfiguration returns 1 with 1207. No types file is written, which still leaves
        // the result at 0.
        writeFile(savePath(), text);
        writeFile(userPath(), "");
        return Sco_ReadConfiguration();
    }

    // Reads a user configuration file given as text (with an empty save file).
    int readUser(const std::string& text)
    {
        // An empty save file is needed: without one, the read returns 1 with 1206 and the user
        // file is not read at all.
        writeFile(savePath(), "");
        writeFile(userPath(), text);
        return Sco_ReadConfiguration();
    }

    // All lines that Sco_ReadALine gives for a file of this text.
    std::vector<std::string> linesOf(const std::string& text)
    {
        // The text goes through a real file, because Sco_ReadALine takes a FILE pointer.
        writeFile(path("lines"), text);
        FILE* fp = std::fopen(path("lines").c_str(), "r");
        EXPECT_NE(fp, nullptr);
        std::vector<std::string> lines;
        if (!fp)
            return lines;
        // Exactly the buffer size the reader promises to stay within, on the
        // heap so that the address sanitizer sees a write past it.
        auto line = std::make_unique<char[]>(SCO_LINEBUF);
        // Sco_ReadALine returns 1 for each line it delivers and another value at the end of the
        // file.
        while (Sco_ReadALine(fp, line.get()) == 1) {
            lines.emplace_back(line.get());
            // A cap of 101 lines stops a reader that never reports the end from looping forever;
            // no case here has more than three lines.
            if (lines.size() > 100)
                break;
        }
        std::fclose(fp);
        return lines;
    }

    // The fresh HOME folder of this test.
    std::string dir_;
    // The fresh site folder of this test.
    std::string siteDir_;
    // HOME as it was before the test, or empty when HOME was unset.
    std::optional<std::string> oldHome_;
    // GlobalTracingLevel as it was before the test.
    int oldTracing_ = 0;
    // The error-box hook that was in place before the test.
    SerErrorBoxHook oldHook_ = nullptr;
};

// Compares all four members of a window position with the given values.
bool samePos(const WindowPos& p, int x, int y, int w, int h)
{
    return p.x == x && p.y == y && p.width == w && p.height == h;
}

// ---------------------------------------------------------------------------
// The record's compiled defaults

TEST_F(ConfigFiles, CompiledDefaults)
{
    // resetConfig in SetUp put Sco_DefaultConfiguration's record here, so this checks those
    // compiled defaults field by field.
    const GlobalConfigRecord& c = tGlobalConfig;
    EXPECT_EQ(c.NotConfigured, 1);
    EXPECT_STREQ(c.UserName, "");
    EXPECT_STREQ(c.ServerName, "");
    EXPECT_EQ(c.TextWidth, 72);
    EXPECT_EQ(c.AutoCheck, 1);
    EXPECT_EQ(c.AddSelfToDLs, 0);
    EXPECT_TRUE(samePos(c.IntrayPos, 20, 150, 600, 150));
    EXPECT_TRUE(samePos(c.ControlPos, 20, 20, 179, 125));
    EXPECT_TRUE(samePos(c.LoginPos, 20, 20, 200, 100));
    EXPECT_TRUE(samePos(c.OutrayPos, 20, 170, 600, 150));
    EXPECT_TRUE(samePos(c.SendWinPos, 120, 10, 400, 300));
    EXPECT_TRUE(samePos(c.HelpPos, 10, 10, 200, 80));
    // The message window slots keep x, width and height and step y by 10, from 20 to 110.
    const int messageY[10] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(samePos(c.MessagePos[n], 20, messageY[n], 600, 300)) << "slot " << n;
    // Folder slot 0 stands at y 190; slots 1 to 9 step by 20 from 40.
    const int folderY[10] = {190, 40, 60, 80, 100, 120, 140, 160, 180, 200};
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(samePos(c.FolderPos[n], 20, folderY[n], 600, 150)) << "slot " << n;
    const int textY[4] = {270, 280, 290, 300};
    // The distribution list slots step x by 40 and share y 20.
    const int dlX[4] = {40, 80, 120, 160};
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(samePos(c.TextPos[n], 20, textY[n], 600, 300)) << "slot " << n;
        EXPECT_TRUE(samePos(c.DLPos[n], dlX[n], 20, 200, 100)) << "slot " << n;
    }
    EXPECT_EQ(c.IntraySort, 1);
    EXPECT_EQ(c.OutraySort, 1);
    EXPECT_EQ(c.FileCabinetSort, 1);
    EXPECT_EQ(c.FolderSort, 1);
    // All four list layouts start with the same column positions 0, 40, 80 and 100.
    for (const int* layout : {c.IntrayLayout, c.OutrayLayout, c.FolderLayout, c.FilingLayout}) {
        EXPECT_EQ(layout[0], 0);
        EXPECT_EQ(layout[1], 40);
        EXPECT_EQ(layout[2], 80);
        EXPECT_EQ(layout[3], 100);
    }
    EXPECT_STREQ(c.LocalCharSet, "ISO8859_1");
    EXPECT_EQ(c.HostTraceLevel, 0);
    EXPECT_EQ(c.IntrayPollInterval, 120);
    EXPECT_EQ(c.NameCheckTimeout, 5);
    EXPECT_STREQ(c.IndentString, "> ");
    EXPECT_EQ(c.WildCardCharacter, '*');
    EXPECT_EQ(c.NewMessageBeep, 1);
    EXPECT_EQ(c.ShowX400MsgHeaders, 0);
    // Both the type sort order and the type display order start as 1, 2, 0, 3, 4, 5, 6.
    const int typeOrder[7] = {1, 2, 0, 3, 4, 5, 6};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c.IntrayTypeSort[i], typeOrder[i]);
        EXPECT_EQ(c.IntrayTypeDisplay[i], typeOrder[i]);
    }
    EXPECT_EQ(c.IntrayTypeColumns, 0);
    EXPECT_EQ(c.AccessLevel, -1);
    EXPECT_EQ(c.NamesLocked, 0);
    EXPECT_EQ(c.ExpandFolders, 1);
    EXPECT_EQ(c.NewLineCharacter, '\\');
    EXPECT_EQ(c.FileTypeCount, 0);
    // Version -1 with no table is also what a failed types read leaves behind
    // (TypesFileReadAgainReplacesTheTable).
    EXPECT_EQ(c.FileTypeVersion, -1);
    EXPECT_EQ(c.FileTypes, nullptr);
    EXPECT_EQ(c.LinkedApps, nullptr);
    EXPECT_EQ(c.LinkedAppCount, 0);
}

// ---------------------------------------------------------------------------
// The line reader

struct LineCase {
    // Case name, printed with each failing comparison.
    const char* name;
    // The file's whole content, written as it stands.
    std::string text;
    // Every line Sco_ReadALine delivers for that content, in order.
    std::vector<std::string> lines;
};

TEST_F(ConfigFiles, ReadALine)
{
    // 255 characters is the longest piece a single call delivers.
    const std::string a255(255, 'a');
    const std::string b45(45, 'b');
    // The expected lines show the reader's rules: blank lines and lines starting with '#' are
    // skipped, the first line keeps its leading blanks while later lines lose theirs, and trailing
    // blanks and '\r' stay. A longer line comes in pieces of 255, and each piece is judged again:
    // "#" plus 255 'a' gives a comment piece of "#" plus 254 'a', then the line "a". 600 'x' gives
    // 255, 255 and 90.
    const std::vector<LineCase> cases = {
        {"plain lines", "one\ntwo\n", {"one", "two"}},
        {"no newline at the end", "one\ntwo", {"one", "two"}},
        {"empty file", "", {}},
        {"only newlines", "\n\n\n", {}},
        {"empty first line and empty lines between", "\n\none\n\n\n  two\n", {"one", "two"}},
        {"the first line keeps its indentation, later ones lose it",
         "  first\n\t  second\n   third\n",
         {"  first", "second", "third"}},
        {"trailing blanks stay", "key: v  \nnext\n", {"key: v  ", "next"}},
        {"comments are skipped", "# one\nkept\n#two\n   # three\nlast\n", {"kept", "last"}},
        {"a carriage return is part of the line", "one\r\ntwo\r\n", {"one\r", "two\r"}},
        {"255 characters fit", a255 + "\nnext\n", {a255, "next"}},
        {"a longer line is split after 255 characters", a255 + b45 + "\nnext\n",
         {a255, b45, "next"}},
        {"the rest of a split line loses its leading blanks", a255 + "   " + b45 + "\n",
         {a255, b45}},
        {"a split comment: only its first part is a comment", "#" + a255 + "\nnext\n",
         {"a", "next"}},
        {"a very long line comes in pieces", std::string(600, 'x'),
         {std::string(255, 'x'), std::string(255, 'x'), std::string(90, 'x')}},
    };
    // Each case is written to the same file and read from the start.
    for (const LineCase& c : cases)
        EXPECT_EQ(linesOf(c.text), c.lines) << c.name;
}

// ---------------------------------------------------------------------------
// The save file

// Values for every field the save file holds, and the file that holds them,
// written by hand from the file's description.
void setSaveValues(GlobalConfigRecord& c)
{
    // The longest values tried here fit the record; SaveFileNamesAreCutTo100Characters covers
    // longer ones.
    std::strcpy(c.UserName, "Ann Other");
    std::strcpy(c.ServerName, "mail.example.org");
    // Reading a UserName line clears NotConfigured (SaveFileValueForms), and the file written from
    // these values holds one, so the read-back record has 0 too.
    c.NotConfigured = 0;
    c.TextWidth = 65;
    c.AutoCheck = 0;
    // Sort fields accept negative values; SaveFileBadLines shows that only values that are not
    // numbers are reported.
    c.IntraySort = -3;
    c.OutraySort = 2;
    c.FileCabinetSort = 4;
    c.FolderSort = 7;
    c.AddSelfToDLs = 1;
    c.IntrayPos = {11, 12, 13, 14};
    c.OutrayPos = {21, 22, 23, 24};
    c.HelpPos = {31, 32, 33, 34};
    c.SendWinPos = {41, 42, 43, 44};
    c.ControlPos = {51, 52, 53, 54};
    // Negative x and y are written and read back like any other value.
    c.LoginPos = {-61, -62, 63, 64};
    for (int n = 0; n < 10; ++n) {
        c.MessagePos[n] = {100 + n, 200 + n, 300 + n, 400 + n};
        c.FolderPos[n] = {500 + n, 600 + n, 700 + n, 800 + n};
    }
    for (int n = 0; n < 4; ++n) {
        c.TextPos[n] = {900 + n, 910 + n, 920 + n, 930 + n};
        // Width and height 0 give the "0 0" at the end of each DLPos line in kSaveFile.
        c.DLPos[n] = {1000 + n, 1010 + n, 0, 0};
    }
}

// The exact bytes expected from Sco_WriteConfiguration for setSaveValues: a keyword, a colon, two
// tabs, the values separated by blanks. Indexed windows take one line per slot, with the slot
// number first.
const char* const kSaveFile =
    "UserName:\t\tAnn Other\n"
    "ServerName:\t\tmail.example.org\n"
    "TextWidth:\t\t65\n"
    "AutoCheck:\t\t0\n"
    "IntraySort:\t\t-3\n"
    "OutraySort:\t\t2\n"
    "FileCabinetSort:\t\t4\n"
    "FolderSort:\t\t7\n"
    "AddSelfToDLs:\t\t1\n"
    "IntrayPos:\t\t11 12 13 14\n"
    "OutrayPos:\t\t21 22 23 24\n"
    "HelpPos:\t\t31 32 33 34\n"
    "SendWinPos:\t\t41 42 43 44\n"
    "ControlPos:\t\t51 52 53 54\n"
    "LoginPos:\t\t-61 -62 63 64\n"
    "MessagePos:\t\t0 100 200 300 400\n"
    "MessagePos:\t\t1 101 201 301 401\n"
    "MessagePos:\t\t2 102 202 302 402\n"
    "MessagePos:\t\t3 103 203 303 403\n"
    "MessagePos:\t\t4 104 204 304 404\n"
    "MessagePos:\t\t5 105 205 305 405\n"
    "MessagePos:\t\t6 106 206 306 406\n"
    "MessagePos:\t\t7 107 207 307 407\n"
    "MessagePos:\t\t8 108 208 308 408\n"
    "MessagePos:\t\t9 109 209 309 409\n"
    "FolderPos:\t\t0 500 600 700 800\n"
    "FolderPos:\t\t1 501 601 701 801\n"
    "FolderPos:\t\t2 502 602 702 802\n"
    "FolderPos:\t\t3 503 603 703 803\n"
    "FolderPos:\t\t4 504 604 704 804\n"
    "FolderPos:\t\t5 505 605 705 805\n"
    "FolderPos:\t\t6 506 606 706 806\n"
    "FolderPos:\t\t7 507 607 707 807\n"
    "FolderPos:\t\t8 508 608 708 808\n"
    "FolderPos:\t\t9 509 609 709 809\n"
    "TextPos:\t\t0 900 910 920 930\n"
    "TextPos:\t\t1 901 911 921 931\n"
    "TextPos:\t\t2 902 912 922 932\n"
    "TextPos:\t\t3 903 913 923 933\n"
    "DLPos:\t\t0 1000 1010 0 0\n"
    "DLPos:\t\t1 1001 1011 0 0\n"
    "DLPos:\t\t2 1002 1012 0 0\n"
    "DLPos:\t\t3 1003 1013 0 0\n";

// The fields the save file holds.
void expectSaveFieldsEqual(const GlobalConfigRecord& a, const GlobalConfigRecord& b)
{
    // Only the fields the save file holds; the user-file fields are left out, so a record read
    // through readSave can be compared with defaults plus the values that were set.
    EXPECT_STREQ(a.UserName, b.UserName);
    EXPECT_STREQ(a.ServerName, b.ServerName);
    // NotConfigured is compared as well, since a UserName line in the file clears it.
    EXPECT_EQ(a.NotConfigured, b.NotConfigured);
    EXPECT_EQ(a.TextWidth, b.TextWidth);
    EXPECT_EQ(a.AutoCheck, b.AutoCheck);
    EXPECT_EQ(a.IntraySort, b.IntraySort);
    EXPECT_EQ(a.OutraySort, b.OutraySort);
    EXPECT_EQ(a.FileCabinetSort, b.FileCabinetSort);
    EXPECT_EQ(a.FolderSort, b.FolderSort);
    EXPECT_EQ(a.AddSelfToDLs, b.AddSelfToDLs);
    // WindowPos has no operator==, so the four members are compared one by one.
    auto eq = [](const WindowPos& p, const WindowPos& q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    };
    EXPECT_TRUE(eq(a.IntrayPos, b.IntrayPos));
    EXPECT_TRUE(eq(a.OutrayPos, b.OutrayPos));
    EXPECT_TRUE(eq(a.HelpPos, b.HelpPos));
    EXPECT_TRUE(eq(a.SendWinPos, b.SendWinPos));
    EXPECT_TRUE(eq(a.ControlPos, b.ControlPos));
    EXPECT_TRUE(eq(a.LoginPos, b.LoginPos));
    for (int n = 0; n < 10; ++n) {
        EXPECT_TRUE(eq(a.MessagePos[n], b.MessagePos[n])) << "MessagePos " << n;
        EXPECT_TRUE(eq(a.FolderPos[n], b.FolderPos[n])) << "FolderPos " << n;
    }
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(eq(a.TextPos[n], b.TextPos[n])) << "TextPos " << n;
        EXPECT_TRUE(eq(a.DLPos[n], b.DLPos[n])) << "DLPos " << n;
    }
}

TEST_F(ConfigFiles, SaveFileWrittenInItsExactForm)
{
    setSaveValues(tGlobalConfig);
    // 0 means written; on failure, tGlobalError.lowText is printed to explain why.
    ASSERT_EQ(Sco_WriteConfiguration(), 0) << tGlobalError.lowText;
    // The whole file must match byte for byte, tabs and line order included.
    EXPECT_EQ(readFile(savePath()), kSaveFile);

    struct stat st {};
    ASSERT_EQ(stat(savePath().c_str(), &st), 0);
    // A per-user save file written where none stood before gets mode 0600 (see also
    // WriteReplacesTheOldFileKeepingItsModeAndLinks).
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the file itself is left in the folder.
    EXPECT_EQ(folderEntries(dir_), std::vector<std::string>{".amlinsave"});
}

TEST_F(ConfigFiles, SaveFileReadGivesEveryField)
{
    // Starting from the defaults, so fields the file does not hold keep their default values in
    // the comparison.
    GlobalConfigRecord expected = Sco_DefaultConfiguration();
    setSaveValues(expected);

    // The read reports success and shows no box for a file of only good lines.
    ASSERT_EQ(readSave(kSaveFile), 0);
    EXPECT_TRUE(gShown.empty());
    expectSaveFieldsEqual(tGlobalConfig, expected);

    // Written again, the same bytes come out.
    ASSERT_EQ(Sco_WriteConfiguration(), 0);
    // Reading and writing again reproduces kSaveFile exactly, so no field is lost or reformatted
    // on the way.
    EXPECT_EQ(readFile(savePath()), kSaveFile);
}

TEST_F(ConfigFiles, SaveFileWrittenReadsBackTheSame)
{
    GlobalConfigRecord expected = Sco_DefaultConfiguration();
    expected.NotConfigured = 0; // a written file always holds a UserName line
    // 100 characters, the most a name keeps; SaveFileNamesAreCutTo100Characters shows longer names
    // are cut to this.
    std::strcpy(expected.UserName, std::string(100, 'u').c_str());
    // Inner and trailing blanks in a value survive writing and reading back, since only the blanks
    // before a value are dropped.
    std::strcpy(expected.ServerName, "host with  blanks ");
    expected.TextWidth = 20;
    expected.FolderSort = -7;
    // A negative DLPos slot exercises signed numbers in an indexed line.
    expected.DLPos[3] = {-5, -6, 0, 0};
    tGlobalConfig = expected;
    ASSERT_EQ(Sco_WriteConfiguration(), 0);

    // Clears the record but leaves the written save file in the HOME folder for the read.
    resetConfig();
    // Without a user file the read would return 1, so an empty one is put beside the save file.
    writeFile(userPath(), "");
    ASSERT_EQ(Sco_ReadConfiguration(), 0);
    EXPECT_TRUE(gShown.empty());
    expectSaveFieldsEqual(tGlobalConfig, expected);
}

TEST_F(ConfigFiles, SaveFileNamesAreCutTo100Characters)
{
    // 150 characters, 50 past the length the record keeps.
    const std::string name(150, 'n');
    ASSERT_EQ(readSave("UserName: " + name + "\nServerName: " + std::string(120, 's') + "\n"), 0);
    EXPECT_EQ(std::string(tGlobalConfig.UserName), name.substr(0, 100));
    EXPECT_EQ(std::string(tGlobalConfig.ServerName), std::string(100, 's'));
    // A UserName line clears NotConfigured even when its value had to be cut.
    EXPECT_EQ(tGlobalConfig.NotConfigured, 0);
    // Cutting a name is silent: no box is shown.
    EXPECT_TRUE(gShown.empty());
}

struct BadLineCase {
    // One line of the file, placed between two good lines.
    const char* line;
    int message; // 0: no report
};

// Each line stands between two good lines: it is reported once (or not at
// all) with the right message, leaves its field alone, and the lines around
// it are still read.
TEST_F(ConfigFiles, SaveFileBadLines)
{
    // Keywords match only in exact case and only when the colon follows directly, so "textwidth:"
    // and "TextWidth :" are unknown. A number that does not fit an int counts like one that is not
    // a number. TextWidth is accepted from 20 to 80, so 19 and 81 take the range message. An
    // indexed line needs its slot and four numbers; a slot outside the array (12, -1, 10 of 10, 4
    // of 4) is skipped without a box.
    const std::vector<BadLineCase> cases = {
        {"UserName:", 1263},
        {"UserName:   ", 1263},
        {"ServerName:", 1263},
        {"no colon at all", 1263},
        {": 65", 1263},
        {"Unknown: 5", 1263},
        {"textwidth: 50", 1263},
        {"TextWidth : 50", 1263},
        {"TextWidth: wide", 1263},
        {"TextWidth: 99999999999", 1263},
        {"TextWidth: 19", 1262},
        {"TextWidth: 81", 1262},
        {"AutoCheck: 2", 1262},
        {"AutoCheck: -1", 1262},
        {"IntraySort: x", 1263},
        {"IntrayPos: 1 2 3", 1263},
        {"HelpPos: 1 2 three 4", 1263},
        {"MessagePos: 1 2 3", 1263},
        {"MessagePos: 1 2 3 4", 1263},
        {"MessagePos: 12 1 2 3 4", 0},
        {"MessagePos: -1 1 2 3 4", 0},
        {"FolderPos: 10 1 2 3 4", 0},
        {"TextPos: 4 1 2 3 4", 0},
        {"DLPos: 4 1 2 3 4", 0},
        {"IndentString: >.", 1263}, // a user-file keyword is unknown here
    };
    // Defaults for comparing every save field that the bad line must not touch.
    const GlobalConfigRecord defaults = Sco_DefaultConfiguration();
    for (const BadLineCase& c : cases) {
        // Clears the record and the recorded boxes, so each case is judged on its own.
        resetConfig();
        // OutraySort before and FolderSort after show that the reader goes on past the bad line.
        const std::string text =
            std::string("OutraySort:\t\t5\n") + c.line + "\nFolderSort:\t\t6\n";
        // A bad line is reported in a box but does not make the read itself fail.
        ASSERT_EQ(readSave(text), 0) << c.line;
        // Slot numbers outside the arrays are skipped silently.
        if (c.message == 0) {
            EXPECT_TRUE(gShown.empty()) << c.line;
        } else {
            ASSERT_EQ(gShown.size(), 1u) << c.line;
            EXPECT_TRUE(isReport(gShown[0], c.message, c.line)) << c.line;
        }
        EXPECT_EQ(tGlobalConfig.OutraySort, 5) << c.line;
        EXPECT_EQ(tGlobalConfig.FolderSort, 6) << c.line;
        // Nothing else changed.
        GlobalConfigRecord expected = defaults;
        expected.OutraySort = 5;
        expected.FolderSort = 6;
        expectSaveFieldsEqual(tGlobalConfig, expected);
    }
}

struct GoodLineCase {
    // A good line, read alone as the whole save file or user file.
    std::string line;
    // A plain function pointer; the captureless lambdas in the cases convert to it.
    bool (*check)(const GlobalConfigRecord&);
};

TEST_F(ConfigFiles, SaveFileValueForms)
{
    // The expected values show the accepted forms. Words after a number are ignored ("64
    // columns"). No blank is needed after the colon, a leading '+' is accepted, and AddSelfToDLs
    // takes 9 with no range check. Numbers past the fourth position are ignored. A name value is
    // everything after the first colon, colons included. ServerName loses its leading tabs and
    // blanks but keeps its trailing blank, and unlike UserName it leaves NotConfigured at 1.
    const std::vector<GoodLineCase> cases = {
        {"TextWidth: 64 columns", [](const GlobalConfigRecord& c) { return c.TextWidth == 64; }},
        {"TextWidth:20", [](const GlobalConfigRecord& c) { return c.TextWidth == 20; }},
        {"TextWidth: 80", [](const GlobalConfigRecord& c) { return c.TextWidth == 80; }},
        {"TextWidth: +33", [](const GlobalConfigRecord& c) { return c.TextWidth == 33; }},
        {"AutoCheck: 0", [](const GlobalConfigRecord& c) { return c.AutoCheck == 0; }},
        {"AddSelfToDLs: 9", [](const GlobalConfigRecord& c) { return c.AddSelfToDLs == 9; }},
        {"IntraySort: -2", [](const GlobalConfigRecord& c) { return c.IntraySort == -2; }},
        {"ControlPos: 1 2 3 4 5 6",
         [](const GlobalConfigRecord& c) { return samePos(c.ControlPos, 1, 2, 3, 4); }},
        {"SendWinPos:\t-1\t-2  3 4",
         [](const GlobalConfigRecord& c) { return samePos(c.SendWinPos, -1, -2, 3, 4); }},
        {"DLPos: 3 7 8 9 10 and more",
         [](const GlobalConfigRecord& c) { return samePos(c.DLPos[3], 7, 8, 9, 10); }},
        {"UserName: a:b c", [](const GlobalConfigRecord& c) {
             return std::strcmp(c.UserName, "a:b c") == 0 && c.NotConfigured == 0;
         }},
        {"ServerName:\t\t host ", [](const GlobalConfigRecord& c) {
             return std::strcmp(c.ServerName, "host ") == 0 && c.NotConfigured == 1;
         }},
    };
    // Each line is read alone, from the defaults, with no box expected.
    for (const GoodLineCase& c : cases) {
        resetConfig();
        ASSERT_EQ(readSave(c.line + "\n"), 0) << c.line;
        EXPECT_TRUE(gShown.empty()) << c.line;
        EXPECT_TRUE(c.check(tGlobalConfig)) << c.line;
    }
}

TEST_F(ConfigFiles, SaveFileIndentedFirstLineDoesNotMatch)
{
    // Only the first line keeps its indentation, so "  TextWidth" does not match a keyword while
    // the indented second line does.
    ASSERT_EQ(readSave("  TextWidth: 40\n  AutoCheck: 0\n"), 0);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(isReport(gShown[0], 1263, "  TextWidth: 40"));
    // 72 is the default width, kept because the first line was rejected.
    EXPECT_EQ(tGlobalConfig.TextWidth, 72);
    EXPECT_EQ(tGlobalConfig.AutoCheck, 0);
}

// ---------------------------------------------------------------------------
// Writing the save file whole or not at all

// A folder with an old save file, whose content must survive a failed write.
constexpr const char* kOldSave = "UserName:\t\told\n";

TEST_F(ConfigFiles, FailedWriteLeavesTheOldFile)
{
    // The old content that must still be there after the failed write.
    writeFile(savePath(), kOldSave);
    setSaveValues(tGlobalConfig);

    // A file size limit below the new file's size makes the writes fail
    // (EFBIG), in a child process that sends back what it got.
    struct Outcome {
        // A plain struct, so it can be sent through the pipe as raw bytes and read back whole.
        int result;
        int lowNumber;
        char lowText[500];
    };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The file size limit is set only in a child process, so the test process and later tests can
    // write files of any size.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal
        // ending the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 100 bytes, far below the size of kSaveFile, so the new file cannot be written in full.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        Err_Clear();
        Outcome out{};
        out.result = Sco_WriteConfiguration();
        out.lowNumber = tGlobalError.lowNumber;
        std::memcpy(out.lowText, tGlobalError.lowText, sizeof out.lowText);
        (void)!write(fds[1], &out, sizeof out);
        // _exit leaves the child without running exit handlers or the test framework's cleanup,
        // which belong to the parent.
        _exit(0);
    }
    close(fds[1]);
    Outcome out{-1, -1, ""};
    // The child's report must arrive whole.
    EXPECT_EQ(read(fds[0], &out, sizeof out), static_cast<ssize_t>(sizeof out));
    close(fds[0]);
    int status = 0;
    // Reaps the child, so it does not stay as a zombie, and gets its exit status.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));

    EXPECT_EQ(out.result, 1);
    // The expected low-level text is message 1204 formatted with EFBIG.
    EXPECT_EQ(out.lowNumber, 1204);
    char expected[500];
    Cat_Format(expected, sizeof expected, CAT_SET_ERRORS, 1204, EFBIG);
    EXPECT_STREQ(out.lowText, expected);
    // The failed write must leave the old save file exactly as it was.
    EXPECT_EQ(readFile(savePath()), kOldSave);
    // No temporary file is left beside the old save file.
    EXPECT_EQ(folderEntries(dir_), std::vector<std::string>{".amlinsave"});
}

namespace {

// The file with this inode takes half of its first write; every later one
// fails, as on a disk that fills under it.
ino_t gFullSaveFile = 0;
// Counts the writes made to the file chosen by gFullSaveFile.
int gFullSaveFileWrites = 0;
// Matches the write call hook of Isy_SetReplaceWriteCall. The file is recognised by its inode
// through fstat: the first write to it stores only half the bytes, and each later one fails with
// ENOSPC. Writes to any other file go through pwrite unchanged.
long writeFailingOnFullSaveFile(int fd, const void* bytes, unsigned long count, long offset)
{
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_ino == gFullSaveFile) {
        // A short write: half the bytes (rounded down) reach the file.
        if (++gFullSaveFileWrites == 1) return static_cast<long>(pwrite(fd, bytes, count / 2, offset));
        errno = ENOSPC;
        return -1;
    }
    // Every other file is written in full, so the copy of the old content in the home folder can
    // be made.
    return static_cast<long>(pwrite(fd, bytes, count, offset));
}

}  // namespace

// A save file written in place (it has a second name) that could neither
// be written nor get its old content back: the message is the
// replacement's own, naming the copy of the old content in the home folder.
TEST_F(ConfigFiles, ASaveFileThatMayBeDamagedIsToldWithItsCopy)
{
    writeFile(savePath(), kOldSave);
    // A hard link gives the save file a second name; per the comment above, such a file is written
    // in place rather than replaced.
    ASSERT_EQ(0, link(savePath().c_str(), path("second").c_str()));
    struct stat info {};
    ASSERT_EQ(0, stat(savePath().c_str(), &info));
    // The inode picks out the save file in writeFailingOnFullSaveFile, by whichever name it is
    // written.
    gFullSaveFile = info.st_ino;
    gFullSaveFileWrites = 0;
    // The hook is removed again right after the call, so later writes use the normal path.
    Isy_SetReplaceWriteCall(writeFailingOnFullSaveFile);
    Err_Clear();
    const int result = Sco_WriteConfiguration();
    Isy_SetReplaceWriteCall(nullptr);
    gFullSaveFile = 0;
    EXPECT_EQ(1, result);
    // The replacement's own message, 1111, replaces any reason from the failed writes.
    EXPECT_EQ(1111, tGlobalError.lowNumber) << tGlobalError.lowText;
    std::string copy;
    for (const std::string& name : folderEntries(dir_)) {
        // rfind with position 0 tests whether the name starts with ".amlinsave.old-"; the rest of
        // the name is not checked.
        if (name.rfind(".amlinsave.old-", 0) == 0) copy = name;
    }
    ASSERT_FALSE(copy.empty()) << "no copy in the home folder";
    // The copy holds the content from before the write.
    EXPECT_EQ(kOldSave, readFile(path(copy)));
    // The message names the copy by its full path, so the old content can be found.
    EXPECT_NE(std::string::npos, std::string(tGlobalError.lowText).find(path(copy))) << tGlobalError.lowText;
}

TEST_F(ConfigFiles, WriteIntoMissingFolderFails)
{
    // A HOME that does not exist: the save file has nowhere to go.
    setenv("HOME", path("missing").c_str(), 1);
    EXPECT_EQ(Sco_WriteConfiguration(), 1);
    EXPECT_EQ(tGlobalError.lowNumber, 1205);
    // The failed write does not create the missing folder.
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(ConfigFiles, WriteOverAFolderFailsAndLeavesNoTemporaryFile)
{
    // The save file's name is taken by a folder: the rename fails.
    fs::create_directory(savePath());
    writeFile(savePath() + "/inside", "x");
    EXPECT_EQ(Sco_WriteConfiguration(), 1);
    EXPECT_EQ(tGlobalError.lowNumber, 1205);
    EXPECT_TRUE(fs::is_directory(savePath()));
    // The folder and its content are left untouched.
    EXPECT_EQ(readFile(savePath() + "/inside"), "x");
    // The file written first is removed, so only the folder remains.
    EXPECT_EQ(folderEntries(dir_), std::vector<std::string>{".amlinsave"});
}

TEST_F(ConfigFiles, WriteReplacesTheOldFileKeepingItsModeAndLinks)
{
    // Where the save file is written (HOME set or not), what stands at its
    // name before, and the mode of the file written.
    struct Case {
        const char* name;
        // Chooses the per-user file when HOME is set and the site file otherwise.
        bool home;          // HOME set: the per-user file; else the site file
        // The mode of the file that stood there before, or -1 when none did.
        int oldMode;        // -1: no file there before
        // When set, the save file's name is a symbolic link to a file in another folder.
        bool viaLink;       // the name is a link to a file in another folder
        // The permission bits the written file must have.
        unsigned expected;  // the mode afterwards
    };
    // A per-user file keeps the mode it had, or gets 0600 when it is new; a site file ends with
    // 0644 even when it was 0600 before.
    const Case cases[] = {
        {"per-user file 0644", true, 0644, false, 0644},
        {"per-user file 0640", true, 0640, false, 0640},
        {"per-user file first written", true, -1, false, 0600},
        {"per-user file through a link", true, 0604, true, 0604},
        {"site file 0644", false, 0644, false, 0644},
        {"site file left unreadable before", false, 0600, false, 0644},
        {"site file first written", false, -1, false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HOME alone decides whether the per-user or the site name is written.
        if (c.home)
            setenv("HOME", dir_.c_str(), 1);
        else
            unsetenv("HOME");
        const std::string folder = c.home ? dir_ : siteDir_;
        const std::string name = c.home ? savePath() : siteDir_ + "/amlinsave";
        // Inside the site folder, so the linked file does not show among the HOME folder's
        // entries.
        const std::string elsewhere = siteDir_ + "/elsewhere";  // a folder of its own
        std::string target = name;
        if (c.viaLink) {
            fs::create_directory(elsewhere);
            target = elsewhere + "/real-save";
            // The link points at a file that does not exist yet; the case writes that file next
            // when oldMode is set.
            ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
        }
        if (c.oldMode >= 0) {
            // 5000 bytes, longer than kSaveFile, so a tail left over from the old content would
            // show in the comparison of the whole file.
            writeFile(target, std::string(5000, '#') + "\n");
            ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        setSaveValues(tGlobalConfig);
        // With lowText printed, a failed write explains itself.
        ASSERT_EQ(Sco_WriteConfiguration(), 0) << tGlobalError.lowText;
        EXPECT_EQ(readFile(target), kSaveFile);
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // 07777 includes the set-id and sticky bits, so none of them may appear.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        // lstat does not follow the link, so this sees whether the name is still a link or has
        // been replaced by a plain file.
        EXPECT_EQ(S_ISLNK(st.st_mode), c.viaLink) << "a link stays a link";
        const std::string base = c.home ? ".amlinsave" : "amlinsave";
        // Exactly one entry: no temporary file and no copy remain in the folder written to.
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{base});
        if (c.viaLink) {
            EXPECT_EQ(folderEntries(elsewhere), std::vector<std::string>{"real-save"});
        }
        std::error_code ec;
        // The cases share the fixture's folders, so each case removes what it made before the next
        // one starts.
        fs::remove(name, ec);
        fs::remove_all(elsewhere, ec);
    }
}

// ---------------------------------------------------------------------------
// The user configuration file

TEST_F(ConfigFiles, UserFileEveryKeyword)
{
    // Every user-file keyword once. The expected values show how values are read: LocalCharSet
    // takes only the first word, IndentString ends at the '.', the character keywords take a
    // single character, and LinkedApp takes a type, an ask flag, a template and the rest of the
    // line as the command.
    const char* text =
        "# every keyword once\n"
        "TraceLevel: 4\n"
        "IntrayLayout: 1 2 3 4\n"
        "OutrayLayout: -1 0 179 180\n"
        "FolderLayout: 5 6 7 8\n"
        "FilingLayout: 9 10 11 -1\n"
        "IntrayPollInterval: 45\n"
        "NewMessageBeep: 0\n"
        "HostTraceLevel: 17\n"
        "LocalCharSet: ISO8859_15 trailing words\n"
        "ShowX400MsgHeaders: 1\n"
        "IndentString: | .\n"
        "WildCardCharacter: ?\n"
        "NewLineCharacter: ~\n"
        "NameCheckTimeout: 180\n"
        "IntrayTypeSort: 6 5 4 3 2 1 0\n"
        "IntrayTypeDisplay: -1 0 -1 1 -1 2 -1\n"
        "IntrayTypeColumns: 1\n"
        "ExpandFolders: 0\n"
        "LinkedApp: 2001 1 /usr/share/amlin/blank.doc xterm -e vi %F\n";
    ASSERT_EQ(readUser(text), 0);
    EXPECT_TRUE(gShown.empty());
    const GlobalConfigRecord& c = tGlobalConfig;
    // TraceLevel sets the process's tracing level, not a field of the record.
    EXPECT_EQ(GlobalTracingLevel, 4);
    const int intray[4] = {1, 2, 3, 4}, outray[4] = {-1, 0, 179, 180};
    // -1 and 180 are both accepted as layout values.
    const int folder[4] = {5, 6, 7, 8}, filing[4] = {9, 10, 11, -1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.IntrayLayout[i], intray[i]);
        EXPECT_EQ(c.OutrayLayout[i], outray[i]);
        EXPECT_EQ(c.FolderLayout[i], folder[i]);
        EXPECT_EQ(c.FilingLayout[i], filing[i]);
    }
    EXPECT_EQ(c.IntrayPollInterval, 45);
    EXPECT_EQ(c.NewMessageBeep, 0);
    EXPECT_EQ(c.HostTraceLevel, 17);
    EXPECT_STREQ(c.LocalCharSet, "ISO8859_15");
    EXPECT_EQ(c.ShowX400MsgHeaders, 1);
    EXPECT_STREQ(c.IndentString, "| ");
    EXPECT_EQ(c.WildCardCharacter, '?');
    EXPECT_EQ(c.NewLineCharacter, '~');
    EXPECT_EQ(c.NameCheckTimeout, 180);
    const int sort[7] = {6, 5, 4, 3, 2, 1, 0}, display[7] = {-1, 0, -1, 1, -1, 2, -1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c.IntrayTypeSort[i], sort[i]);
        EXPECT_EQ(c.IntrayTypeDisplay[i], display[i]);
    }
    EXPECT_EQ(c.IntrayTypeColumns, 1);
    EXPECT_EQ(c.ExpandFolders, 0);
    // One LinkedApp line gives one entry.
    ASSERT_EQ(c.LinkedAppCount, 1);
    EXPECT_EQ(c.LinkedApps[0].type, 2001);
    EXPECT_EQ(c.LinkedApps[0].ask, 1);
    EXPECT_STREQ(c.LinkedApps[0].templateFile, "/usr/share/amlin/blank.doc");
    EXPECT_STREQ(c.LinkedApps[0].command, "xterm -e vi %F");
    // The save file's settings are untouched.
    expectSaveFieldsEqual(c, Sco_DefaultConfiguration());
}

TEST_F(ConfigFiles, UserFileValueForms)
{
    // IntrayPollInterval takes its first number unless that is -1, in which case the second number
    // is taken ("-1 5" gives 5); a second number after any other value is ignored, even one too
    // large to read. 2147483 is the largest accepted: 2147483 × 1000 = 2147483000 fits below
    // 2147483647. IndentString keeps at most 4 characters and ends at a '.'. LocalCharSet is cut
    // to 30 characters.
    const std::vector<GoodLineCase> cases = {
        {"IntrayPollInterval: 30", [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 30; }},
        {"IntrayPollInterval: 600 7", [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 600; }},
        {"IntrayPollInterval: -1 5", [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 5; }},
        {"IntrayPollInterval: -1 1", [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 1; }},
        // The longest interval whose milliseconds an int holds.
        {"IntrayPollInterval: 2147483", [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 2147483; }},
        {"IntrayPollInterval: -1 2147483",
         [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 2147483; }},
        {"IntrayPollInterval: 600 99999999999",
         [](const GlobalConfigRecord& c) { return c.IntrayPollInterval == 600; }},
        {"IndentString: >> .", [](const GlobalConfigRecord& c) { return std::strcmp(c.IndentString, ">> ") == 0; }},
        {"IndentString: abcdef", [](const GlobalConfigRecord& c) { return std::strcmp(c.IndentString, "abcd") == 0; }},
        {"IndentString: ab.cd", [](const GlobalConfigRecord& c) { return std::strcmp(c.IndentString, "ab") == 0; }},
        {"IntrayTypeSort: -1 -1 -1 -1 -1 -1 -1", [](const GlobalConfigRecord& c) {
             for (int v : c.IntrayTypeSort) if (v != -1) return false;
             return true;
         }},
        {"LocalCharSet: " + std::string(40, 'c'), [](const GlobalConfigRecord& c) {
             return std::string(c.LocalCharSet) == std::string(30, 'c');
         }},
        {"WildCardCharacter:   %x", [](const GlobalConfigRecord& c) { return c.WildCardCharacter == '%'; }},
        {"NameCheckTimeout: 1", [](const GlobalConfigRecord& c) { return c.NameCheckTimeout == 1; }},
        {"HostTraceLevel: -9", [](const GlobalConfigRecord& c) { return c.HostTraceLevel == -9; }},
        // Keywords of no concern to this file are skipped quietly.
        {"TextWidth: 50", [](const GlobalConfigRecord& c) { return c.TextWidth == 72; }},
        {"SomethingElse: whatever", [](const GlobalConfigRecord&) { return true; }},
    };
    // Keywords that belong to the save file, and unknown ones, pass without a box.
    for (const GoodLineCase& c : cases) {
        resetConfig();
        ASSERT_EQ(readUser(c.line + "\n"), 0) << c.line;
        EXPECT_TRUE(gShown.empty()) << c.line;
        EXPECT_TRUE(c.check(tGlobalConfig)) << c.line;
    }
}

TEST_F(ConfigFiles, UserFileBadLines)
{
    // The expected messages give the limits: poll intervals from 30, NameCheckTimeout 1 to 180,
    // layouts -1 to 180, type positions -1 to 6. 2147484 × 1000 = 2147484000 no longer fits an
    // int; 4294968 × 1000 = 4294968000 exceeds 2^32 (4294967296) by 704, so a product that wrapped
    // around would look like a small valid interval, and it must still be rejected. Repeated
    // non-negative type positions take 1264.
    const std::vector<BadLineCase> cases = {
        {"no colon here", 1261},
        {"NewMessageBeep:", 1261},
        {"TraceLevel: high", 1261},
        {"IntrayLayout: 0 40 80", 1261},
        {"IntrayLayout: 0 40 80 181", 1260},
        {"OutrayLayout: -2 40 80 100", 1260},
        {"FolderLayout: 0 x 80 100", 1261},
        {"FilingLayout: 0 40 80 1000", 1260},
        {"IntrayPollInterval: 29", 1260},
        {"IntrayPollInterval: 0", 1260},
        {"IntrayPollInterval: -2 50", 1260},
        {"IntrayPollInterval: -1 0", 1260},
        {"IntrayPollInterval: -1 -30", 1260},
        {"IntrayPollInterval: -1", 1261},
        {"IntrayPollInterval: often", 1261},
        // Intervals whose milliseconds an int cannot hold: out of range.
        {"IntrayPollInterval: 2147484", 1260},
        {"IntrayPollInterval: 4294968", 1260},
        {"IntrayPollInterval: 2147483647", 1260},
        {"IntrayPollInterval: 99999999999", 1260},
        {"IntrayPollInterval: -1 2147484", 1260},
        {"IntrayPollInterval: -1 99999999999", 1260},
        {"NameCheckTimeout: 0", 1260},
        {"NameCheckTimeout: 181", 1260},
        {"NameCheckTimeout: soon", 1261},
        {"IndentString: .", 1261},
        {"NewMessageBeep: 2", 1260},
        {"ShowX400MsgHeaders: -1", 1260},
        {"IntrayTypeColumns: 2", 1260},
        {"ExpandFolders: 3", 1260},
        {"IntrayTypeSort: 0 1 2 3 4 5 0", 1264},
        {"IntrayTypeSort: 7 0 1 2 3 4 5", 1260},
        {"IntrayTypeSort: 0 1 2 3 4 5 -2", 1260},
        {"IntrayTypeSort: 0 1 2 3 4 5", 1261},
        // Position by position, range first and then against every other
        // position: the duplicate of position 1 is found before the range
        // fault of position 2.
        {"IntrayTypeDisplay: 0 1 9 1 2 3 4", 1264},
        {"IntrayTypeDisplay: 0 9 1 1 2 3 4", 1260},
        {"LinkedApp: 2001 1 template", 1261},
        {"LinkedApp: 2001 template command", 1261},
        {"LinkedApp: x 1 template command", 1261},
    };
    // Defaults for every user field a bad line could have touched.
    const GlobalConfigRecord defaults = Sco_DefaultConfiguration();
    for (const BadLineCase& c : cases) {
        resetConfig();
        // HostTraceLevel before and ExpandFolders after prove that reading goes on past the bad
        // line.
        const std::string text =
            std::string("HostTraceLevel: 3\n") + c.line + "\nExpandFolders: 0\n";
        // The read succeeds; the bad line is only reported.
        ASSERT_EQ(readUser(text), 0) << c.line;
        ASSERT_EQ(gShown.size(), 1u) << c.line;
        EXPECT_TRUE(isReport(gShown[0], c.message, c.line)) << c.line;
        // The lines around it are read, the bad line's field keeps its value.
        const GlobalConfigRecord& r = tGlobalConfig;
        EXPECT_EQ(r.HostTraceLevel, 3) << c.line;
        EXPECT_EQ(r.ExpandFolders, 0) << c.line;
        EXPECT_EQ(r.IntrayPollInterval, defaults.IntrayPollInterval) << c.line;
        EXPECT_EQ(r.NameCheckTimeout, defaults.NameCheckTimeout) << c.line;
        EXPECT_EQ(r.NewMessageBeep, defaults.NewMessageBeep) << c.line;
        EXPECT_EQ(r.ShowX400MsgHeaders, defaults.ShowX400MsgHeaders) << c.line;
        EXPECT_EQ(r.IntrayTypeColumns, defaults.IntrayTypeColumns) << c.line;
        EXPECT_STREQ(r.IndentString, defaults.IndentString) << c.line;
        // The layout and type arrays are compared as whole blocks, so a value stored before the
        // rest of the line was rejected would show up here.
        EXPECT_EQ(0, std::memcmp(r.IntrayLayout, defaults.IntrayLayout, sizeof r.IntrayLayout));
        EXPECT_EQ(0, std::memcmp(r.OutrayLayout, defaults.OutrayLayout, sizeof r.OutrayLayout));
        EXPECT_EQ(0, std::memcmp(r.FolderLayout, defaults.FolderLayout, sizeof r.FolderLayout));
        EXPECT_EQ(0, std::memcmp(r.FilingLayout, defaults.FilingLayout, sizeof r.FilingLayout));
        EXPECT_EQ(0, std::memcmp(r.IntrayTypeSort, defaults.IntrayTypeSort, sizeof r.IntrayTypeSort));
        EXPECT_EQ(0, std::memcmp(r.IntrayTypeDisplay, defaults.IntrayTypeDisplay,
                                 sizeof r.IntrayTypeDisplay));
        // A rejected LinkedApp line adds no entry.
        EXPECT_EQ(r.LinkedAppCount, 0) << c.line;
        // "TraceLevel: high" must leave the level at the 0 set in SetUp.
        EXPECT_EQ(GlobalTracingLevel, 0) << c.line;
    }
}

TEST_F(ConfigFiles, UserFileSeveralBadLinesEachReportedInOrder)
{
    // Three bad lines among good ones; the save-file keyword TextWidth is skipped without a box.
    const char* text =
        "NewMessageBeep: 5\n"
        "TextWidth: 10\n"          // not this file's: quiet
        "IntrayTypeSort: 1 1 2 3 4 5 6\n"
        "ExpandFolders: 0\n"
        "IntrayLayout 1 2 3 4\n";
    ASSERT_EQ(readUser(text), 0);
    // One box per bad line, shown in file order, each with its own number.
    ASSERT_EQ(gShown.size(), 3u);
    EXPECT_TRUE(isReport(gShown[0], 1260, "NewMessageBeep: 5"));
    EXPECT_TRUE(isReport(gShown[1], 1264, "IntrayTypeSort: 1 1 2 3 4 5 6"));
    // A keyword without a colon is reported even though the rest of the line would be valid.
    EXPECT_TRUE(isReport(gShown[2], 1261, "IntrayLayout 1 2 3 4"));
    // The good line between the bad ones is still read.
    EXPECT_EQ(tGlobalConfig.ExpandFolders, 0);
}

// The files separate keyword and value with tabs: a bad line is shown with
// each tab (and any other control character) as a blank, not as the box a
// message box draws for it.
TEST_F(ConfigFiles, ReportedLinesShowControlCharactersAsBlanks)
{
    const struct {
        // Chooses which file the line is read from, since the two files report with different
        // message numbers.
        bool saveFile;  // else the user configuration file
        const char* line;
        int message;
        // The line as the report must show it: each tab, and any other control character such as
        // DEL or 0x01, becomes a single blank.
        const char* shown;
    } cases[] = {
        {false, "IntrayPollInterval:\t4294968", 1260, "IntrayPollInterval: 4294968"},
        {false, "NewMessageBeep:\t\x7f", 1261, "NewMessageBeep:  "},
        {true, "TextWidth:\t\t19", 1262, "TextWidth:  19"},
        {true, "AutoCheck:\t\t\x01", 1263, "AutoCheck:   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        resetConfig();
        const std::string text = std::string(c.line) + "\n";
        // Each case is read alone from the chosen file.
        ASSERT_EQ(c.saveFile ? readSave(text) : readUser(text), 0);
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_TRUE(isReport(gShown[0], c.message, c.shown));
    }
}

TEST_F(ConfigFiles, LinkedAppLines)
{
    // Any keyword starting with "LinkedApp" is read as a linked app ("LinkedApp1",
    // "LinkedAppSheet"), while "Linked:" is not one and is skipped quietly. The blanks before the
    // command are dropped but those inside and after it are kept. Entries are kept in file order,
    // duplicates of a type and negative types included.
    const char* text =
        "LinkedApp: 2001 1 /t/a.doc xterm -e vi %F\n"
        "LinkedApp1: 2002 0 none   soffice --nologo %F  \n"
        "LinkedAppSheet: 2003 1 /t/c.xls sc %F\n"
        "LinkedApp: -100 0 x /bin/true\n"
        "LinkedApp: 2001 0 /t/e.doc second %F\n"
        "LinkedApp: 1167 1 /t/f.txt   ed   %F\n"
        "Linked: 1 1 not a linked app\n";
    ASSERT_EQ(readUser(text), 0);
    EXPECT_TRUE(gShown.empty());
    struct Row {
        int type, ask;
        const char* templateFile;
        const char* command;
    };
    const Row rows[] = {
        {2001, 1, "/t/a.doc", "xterm -e vi %F"},
        {2002, 0, "none", "soffice --nologo %F  "},
        {2003, 1, "/t/c.xls", "sc %F"},
        {-100, 0, "x", "/bin/true"},
        {2001, 0, "/t/e.doc", "second %F"},
        {1167, 1, "/t/f.txt", "ed   %F"},
    };
    // Six entries: the "Linked:" line adds none.
    ASSERT_EQ(tGlobalConfig.LinkedAppCount, static_cast<int>(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The entries are read from the array directly, in file order.
        const LinkedAppEntry& e = tGlobalConfig.LinkedApps[i];
        EXPECT_EQ(e.type, rows[i].type) << i;
        EXPECT_EQ(e.ask, rows[i].ask) << i;
        EXPECT_STREQ(e.templateFile, rows[i].templateFile) << i;
        EXPECT_STREQ(e.command, rows[i].command) << i;
    }
}

TEST_F(ConfigFiles, TraceLevelTakesEffectAtOnce)
{
    // The first TraceLevel takes effect at once; the bad second one is reported and leaves 12 in
    // place.
    ASSERT_EQ(readUser("TraceLevel: 12\nTraceLevel: x\nHostTraceLevel: 2\n"), 0);
    EXPECT_EQ(GlobalTracingLevel, 12);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(isReport(gShown[0], 1261, "TraceLevel: x"));
    EXPECT_EQ(tGlobalConfig.HostTraceLevel, 2);
}

// ---------------------------------------------------------------------------
// Start-up reading: which files are read

TEST_F(ConfigFiles, StartUpReadsAllThreeFiles)
{
    // All three files in HOME, each with one setting, so each file's effect can be seen.
    writeFile(savePath(), "TextWidth: 40\n");
    writeFile(userPath(), "NewMessageBeep: 0\n");
    // A types file is a version line followed by rows of a number and a name.
    writeFile(typesPath(), "4\n1167 Text\n");
    EXPECT_EQ(Sco_ReadConfiguration(), 0);
    EXPECT_EQ(tGlobalConfig.TextWidth, 40);
    EXPECT_EQ(tGlobalConfig.NewMessageBeep, 0);
    EXPECT_EQ(tGlobalConfig.FileTypeVersion, 4);
    // The row read from the types file is found by its number.
    EXPECT_STREQ(Sco_GetTypeText(1167), "Text");
}

TEST_F(ConfigFiles, StartUpWithoutTypesFileStillSucceeds)
{
    // No types file: the read still returns 0 and shows no box, though lowNumber holds 1201 from
    // the failed types read.
    writeFile(savePath(), "TextWidth: 40\n");
    writeFile(userPath(), "NewMessageBeep: 0\n");
    EXPECT_EQ(Sco_ReadConfiguration(), 0);
    EXPECT_EQ(tGlobalError.lowNumber, 1201);
    EXPECT_EQ(tGlobalConfig.FileTypeVersion, -1);
    EXPECT_TRUE(gShown.empty());
}

TEST_F(ConfigFiles, StartUpWithoutSaveFileReadsNothing)
{
    // Without a save file the read returns 1 with 1206 and stops: the user file and the types file
    // stay unread.
    writeFile(userPath(), "NewMessageBeep: 0\n");
    writeFile(typesPath(), "4\n1167 Text\n");
    EXPECT_EQ(Sco_ReadConfiguration(), 1);
    EXPECT_EQ(tGlobalError.lowNumber, 1206);
    // 1 is the default, so the user file's setting was not applied.
    EXPECT_EQ(tGlobalConfig.NewMessageBeep, 1);
    EXPECT_EQ(tGlobalConfig.FileTypeVersion, -1);
}

TEST_F(ConfigFiles, StartUpWithoutUserFileSkipsTypes)
{
    // Without a user file the read returns 1 with 1207: the save file has been read, but the types
    // file is not.
    writeFile(savePath(), "TextWidth: 40\n");
    writeFile(typesPath(), "4\n1167 Text\n");
    EXPECT_EQ(Sco_ReadConfiguration(), 1);
    EXPECT_EQ(tGlobalError.lowNumber, 1207);
    EXPECT_EQ(tGlobalConfig.TextWidth, 40);
    EXPECT_EQ(tGlobalConfig.FileTypeVersion, -1);
}

TEST_F(ConfigFiles, SiteFilesWhenThereAreNoUserFiles)
{
    // Site save and site user files, each with a value that differs from the defaults.
    writeFile(sitePath("amlinsave"), "TextWidth: 33\nUserName: site\n");
    writeFile(sitePath("amlinconfig"), "NameCheckTimeout: 9\n");

    // HOME set, but no files there: the site files are read.
    EXPECT_EQ(Sco_ReadConfiguration(), 0);
    EXPECT_EQ(tGlobalConfig.TextWidth, 33);
    EXPECT_EQ(tGlobalConfig.NameCheckTimeout, 9);

    // Per-user files win when they are there.
    resetConfig();
    // Once per-user files exist, they are read instead of the site files: the site's UserName does
    // not appear.
    writeFile(savePath(), "TextWidth: 44\n");
    writeFile(userPath(), "NameCheckTimeout: 11\n");
    EXPECT_EQ(Sco_ReadConfiguration(), 0);
    EXPECT_EQ(tGlobalConfig.TextWidth, 44);
    EXPECT_EQ(tGlobalConfig.NameCheckTimeout, 11);
    EXPECT_STREQ(tGlobalConfig.UserName, "");

    // Without HOME the site files are read, no file-types file has a name,
    // and the save file is written to the site name.
    resetConfig();
    // Without HOME there is no per-user name, so the site files are read and the types file has no
    // name (1201).
    unsetenv("HOME");
    EXPECT_EQ(Sco_ReadConfiguration(), 0);
    EXPECT_EQ(tGlobalConfig.TextWidth, 33);
    EXPECT_STREQ(tGlobalConfig.UserName, "site");
    EXPECT_EQ(tGlobalError.lowNumber, 1201);
    tGlobalConfig.TextWidth = 55;
    // The write goes to the site save file and leaves the per-user one in HOME untouched.
    EXPECT_EQ(Sco_WriteConfiguration(), 0);
    const std::string written = readFile(sitePath("amlinsave"));
    EXPECT_NE(written.find("TextWidth:\t\t55\n"), std::string::npos);
    EXPECT_EQ(readFile(savePath()), "TextWidth: 44\n");
}

TEST_F(ConfigFiles, AnOwnSaveFileThatCannotBeReadIsSaidAndKept)
{
    struct Case {
        const char* name;
        // Makes what stands at the own save file's name: nothing, a folder, or a link that points
        // to itself.
        std::function<void(const std::string&)> make;  // makes the own save file
        // The errno expected in the reason's text; 0 when the own save file is simply missing.
        int error;                                     // 0: it is missing
    };
    const Case cases[] = {
        {"missing: the site file is read and the own one written at the end", [](const std::string&) {}, 0},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, EISDIR},
        {"a link to itself", [](const std::string& p) { fs::create_symlink(p, p); }, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetConfig();
        std::error_code ec;
        // Clears what the previous case left at the save file's name.
        fs::remove_all(savePath(), ec);
        writeFile(sitePath("amlinsave"), "TextWidth: 33\nUserName: site\n");
        writeFile(userPath(), "");
        c.make(savePath());
        // symlink_status does not follow a link, so a link to itself is recorded as a link; the
        // check after the refused write compares with this.
        const auto before = fs::symlink_status(savePath(), ec).type();

        // In each case the site save file is what supplies the settings.
        const int result = Sco_ReadConfiguration();
        // The site's settings serve this session in every case.
        EXPECT_EQ(tGlobalConfig.TextWidth, 33);
        // A changed value, to see whether and where the session's settings are written.
        tGlobalConfig.TextWidth = 55;
        if (c.error == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Sco_WriteConfiguration(), 0);
            EXPECT_NE(readFile(savePath()).find("TextWidth:\t\t55\n"), std::string::npos);
        } else {
            // Said at start-up, with the reason.
            EXPECT_EQ(result, 1);
            // A save file that is there but cannot be read gives 1280, with "error no. " and the
            // errno in its text.
            EXPECT_EQ(tGlobalError.lowNumber, 1280);
            EXPECT_NE(std::string(tGlobalError.lowText).find("error no. " + std::to_string(c.error)),
                      std::string::npos)
                << tGlobalError.lowText;
            // Never replaced at the end of the session: the write refuses.
            Err_Clear();
            // The write is refused with the same 1280, so what stands at the name is never
            // replaced.
            EXPECT_EQ(Sco_WriteConfiguration(), 1);
            EXPECT_EQ(tGlobalError.lowNumber, 1280);
            EXPECT_EQ(fs::symlink_status(savePath(), ec).type(), before);
            // Only the two files the test made are in HOME: no temporary file and no copy.
            EXPECT_EQ(folderEntries(dir_), (std::vector<std::string>{".amlinconfig", ".amlinsave"}));
        }
        // The site file is read in every case and never written.
        EXPECT_EQ(readFile(sitePath("amlinsave")), "TextWidth: 33\nUserName: site\n");
        // remove_all takes away a folder; remove takes away a link, with error codes so missing
        // names do not throw.
        fs::remove_all(savePath(), ec);
        fs::remove(savePath(), ec);
    }
}

// ---------------------------------------------------------------------------
// The file-types file

struct TypesCase {
    const char* name;
    // The whole types file, written as it stands.
    std::string text;
    // What Sco_ReadTypesFile returns: 0 or 1.
    int result;
    int lowNumber;      // when the result is 1
    // The version the record holds afterwards; -1 when the read failed.
    int version;
    // Every row expected in the table, in file order.
    std::vector<std::pair<int, std::string>> rows;
};

TEST_F(ConfigFiles, TypesFile)
{
    // 45 rows, more than the first block of the table holds, so the table has to grow while rows
    // are read.
    std::string many = "9\n";
    std::vector<std::pair<int, std::string>> manyRows;
    for (int i = 0; i < 45; ++i) {
        many += std::to_string(3000 + i) + " Type " + std::to_string(i) + "\n";
        manyRows.emplace_back(3000 + i, "Type " + std::to_string(i));
    }
    // The first line that is not a comment must be a version above 0; any other version line, or
    // an empty file, gives 1202 with no table. Rows are a number then a name, separated by blanks
    // or a tab. Names are cut to 30 characters and keep trailing blanks. Lines without both a
    // number and a name are skipped.
    const std::vector<TypesCase> cases = {
        {"two types", "3\n1167 Text\n1166 Distribution List\n", 0, 0, 3,
         {{1167, "Text"}, {1166, "Distribution List"}}},
        {"comments and indentation", "# types\n2\n   -100   Message\n#x\n1167\tText  \n", 0, 0, 2,
         {{-100, "Message"}, {1167, "Text  "}}},
        {"a name is cut to 30 characters", "1\n5 " + std::string(40, 'n') + "\n", 0, 0, 1,
         {{5, std::string(30, 'n')}}},
        {"lines without a number or a name are skipped",
         "2\nno number\n5 Five\n12\n6 Six\n", 0, 0, 2, {{5, "Five"}, {6, "Six"}}},
        {"a version line only", "7\n", 0, 0, 7, {}},
        {"more rows than one block holds", many, 0, 0, 9, manyRows},
        {"version 0", "0\n1 a\n", 1, 1202, -1, {}},
        {"negative version", "-3\n1 a\n", 1, 1202, -1, {}},
        {"no version", "version\n1 a\n", 1, 1202, -1, {}},
        {"empty file", "", 1, 1202, -1, {}},
    };
    for (const TypesCase& c : cases) {
        // The same path is overwritten for each case, and each read replaces the table that came
        // before.
        writeFile(typesPath(), c.text);
        Err_Clear();
        // Err_Clear just before, so lowNumber shows only this read's reason.
        EXPECT_EQ(Sco_ReadTypesFile(), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(tGlobalError.lowNumber, c.lowNumber) << c.name;
        }
        EXPECT_EQ(tGlobalConfig.FileTypeVersion, c.version) << c.name;
        ASSERT_EQ(tGlobalConfig.FileTypeCount, static_cast<int>(c.rows.size())) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(tGlobalConfig.FileTypes[i].type, c.rows[i].first) << c.name;
            EXPECT_EQ(tGlobalConfig.FileTypes[i].name, c.rows[i].second) << c.name;
            // Sco_GetTypeText finds each row by number, negative numbers included.
            EXPECT_EQ(Sco_GetTypeText(c.rows[i].first), c.rows[i].second) << c.name;
        }
        // The unknown-type text is loaded from the catalog whether the read succeeds or fails.
        EXPECT_STREQ(tGlobalConfig.UnknownTypeText, Cat_Text(CAT_SET_UI, 253)) << c.name;
        // A types file never shows a box, even when it is rejected.
        EXPECT_TRUE(gShown.empty()) << c.name;
    }
}

TEST_F(ConfigFiles, TypeText)
{
    // Type 7 is listed twice, and the lookup gives the first row's name.
    writeFile(typesPath(), "1\n7 First\n8 Other\n7 Second\n");
    ASSERT_EQ(Sco_ReadTypesFile(), 0);
    EXPECT_STREQ(Sco_GetTypeText(7), "First");
    EXPECT_STREQ(Sco_GetTypeText(8), "Other");
    EXPECT_STREQ(Sco_GetTypeText(9), "(Unknown Type)");
    // An unknown type gives the record's own UnknownTypeText buffer, not a copy: the pointers are
    // equal.
    EXPECT_EQ(Sco_GetTypeText(9), tGlobalConfig.UnknownTypeText);
}

TEST_F(ConfigFiles, TypesFileReadAgainReplacesTheTable)
{
    writeFile(typesPath(), "1\n7 Old\n");
    // A second read drops the old table: type 7 is unknown afterwards.
    ASSERT_EQ(Sco_ReadTypesFile(), 0);
    writeFile(typesPath(), "2\n8 New\n");
    ASSERT_EQ(Sco_ReadTypesFile(), 0);
    EXPECT_EQ(tGlobalConfig.FileTypeVersion, 2);
    EXPECT_STREQ(Sco_GetTypeText(8), "New");
    EXPECT_STREQ(Sco_GetTypeText(7), "(Unknown Type)");

    // A failed read leaves no table and no version behind.
    fs::remove(typesPath());
    // Reading a missing file fails with 1201 and empties the table.
    EXPECT_EQ(Sco_ReadTypesFile(), 1);
    EXPECT_EQ(tGlobalError.lowNumber, 1201);
    EXPECT_EQ(tGlobalConfig.FileTypeCount, 0);
    EXPECT_EQ(tGlobalConfig.FileTypeVersion, -1);
    EXPECT_STREQ(Sco_GetTypeText(8), "(Unknown Type)");
}

using tracecapture::functionsEntered;

// The file functions trace as they always have: the readers and the writer
// of a stream that they call leave no lines of their own.
TEST_F(ConfigFiles, FileFunctionsTraceTheirOwnCallsOnly)
{
    // The lists give the functions entered, in order. Sco_ReadALine is entered once per line plus
    // once more for the end of the file. Each save and user line is also passed to its
    // interpreter. The write names both files, then begins, writes and commits one replacement.
    const struct {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> entered;
    } cases[] = {
        {"read the file types", [] { EXPECT_EQ(Sco_ReadTypesFile(), 0); },
         {"Sco_ReadTypesFile", "Isy_GetConfigFileName", "Sco_ReadALine", "Sco_ReadALine", "Sco_ReadALine"}},
        {"read the save and user files", [] { EXPECT_EQ(Sco_ReadConfiguration(), 0); },
         {"Sco_ReadConfiguration", "Isy_GetConfigFileName", "Sco_ReadALine", "lSco_InterpretAppLine",
          "Sco_ReadALine", "Isy_GetConfigFileName", "Sco_ReadALine", "lSco_InterpretUserLine", "Sco_ReadALine",
          "Sco_ReadTypesFile", "Isy_GetConfigFileName", "Sco_ReadALine", "Sco_ReadALine", "Sco_ReadALine"}},
        {"write the save file", [] { EXPECT_EQ(Sco_WriteConfiguration(), 0); },
         {"Sco_WriteConfiguration", "Isy_GetConfigFileName", "Isy_GetConfigFileName", "Isy_BeginReplace",
          "lSco_WriteAppFile", "Isy_CommitReplace"}},
    };
    // One line in each file keeps the traced call lists short: one read per line plus one for the
    // end.
    writeFile(savePath(), "TextWidth:\t\t70\n");
    writeFile(userPath(), "NewMessageBeep:\t\t1\n");
    writeFile(typesPath(), "1\n7 Old\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(functionsEntered(c.run), c.entered);
    }
}

// Without HOME the types file has no name, so the read fails with 1201 even though the file is in
// the folder.
TEST_F(ConfigFiles, TypesFileHasNoNameWithoutHome)
{
    writeFile(typesPath(), "1\n7 First\n");
    unsetenv("HOME");
    EXPECT_EQ(Sco_ReadTypesFile(), 1);
    EXPECT_EQ(tGlobalError.lowNumber, 1201);
    // The failed read leaves no table.
    EXPECT_EQ(tGlobalConfig.FileTypeCount, 0);
}

} // namespace
