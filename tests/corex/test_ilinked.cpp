// Linked applications with real child processes: small shell scripts are
// the configured programs, the mail-server emulator holds the items, and the
// event loop runs until the client has handled the programs' ends. Covers
// the command expansion, the table, opening (the question, the download,
// the read-only file), the end of a program (unchanged, changed and saved,
// changed and not saved, rewritten to the same size at once, file removed
// or moved, read-only, a failed upload, a save after the folder lost its
// list at the server), eleven programs, several programs ending together,
// the handler's waiting while a command runs or a modal loop is open (the
// child reaped at once all the same) and the end of the session handling
// the programs that have ended.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "ilinked.h"
#include "iserver.h"
#include "isystem.h"
#include "sessionlink.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vglobals.h"

namespace {

using testsupport::Emulator;
using testsupport::EmulatorOptions;
using testsupport::toolkit;

constexpr int kDocType = 1168;

// ---------------------------------------------------------------------------
// Recording windows and question box.

std::vector<std::string> gCalls;
int gNextHandle = 100;

std::string label(const WindowRecord* win) { return win->Attr.Title != nullptr ? win->Attr.Title : "?"; }
int recShow(WindowRecord* win, int, WindowRecord*)
{
    win->Handle = gNextHandle++;
    win->State = UWL_STATE_SHOWN;
    gCalls.push_back("show " + label(win));
    return 0;
}
void recHide(WindowRecord* win) { gCalls.push_back("hide " + label(win)); }
int recUpdate(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    std::string what = "update " + label(win) + " kind " + std::to_string(kind) + " at " + std::to_string(position);
    if (child != nullptr) what += " " + std::string(child->Attr.Title);
    gCalls.push_back(what);
    return 0;
}
void recRaise(WindowRecord* win) { gCalls.push_back("raise " + label(win)); }

struct Question {
    std::string text;
    std::string first;
    std::string second;
    int guard;  // the busy guard while it is up
};
std::vector<Question> gQuestions;
std::vector<int> gAnswers;  // taken in order; 1 when none is left
int recQuestion(const char* question, const char* label1, const char* label2, const char*)
{
    gQuestions.push_back({question, label1, label2, GlobalInCallbackLoop});
    if (gAnswers.empty()) return 1;
    const int answer = gAnswers.front();
    gAnswers.erase(gAnswers.begin());
    return answer;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A mailbox: the sample's users and a demo store given as text.
class Mailbox {
public:
    explicit Mailbox(const std::string& store)
    {
        char pattern[] = "/tmp/amberlin-linked-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir_ = made != nullptr ? made : "/nonexistent";
        namespace fs = std::filesystem;
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/users");
        fs::create_directory(dir_ + "/store");
        std::ofstream(dir_ + "/store/demo") << store;
    }
    ~Mailbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// The folder Docs with eleven documents "Doc 1" to "Doc 11" (content
// "version 1 of Doc N"), a text, and a document in the Waste Basket.
std::string store()
{
    std::string s = "folder\tFiling Cabinet\tDocs\n";
    for (int i = 1; i <= 11; ++i)
        s += "item\t1168\tFiling Cabinet/Docs\tDoc " + std::to_string(i) + "\n| version 1 of Doc " + std::to_string(i) +
             "\n";
    s += "text\tFiling Cabinet/Docs\tNote\n| a note\n";
    s += "item\t1168\tFiling Cabinet/Waste Basket\tOld doc\n| old content\n";
    return s;
}

// ---------------------------------------------------------------------------

class LinkedApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        UxTopLevel = toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        saved_ = tGlobalConfig;
        tGlobalConfig.LinkedApps = nullptr;
        tGlobalConfig.LinkedAppCount = 0;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.FileCabinetSort = SORT_TITLE;
        tGlobalConfig.FolderSort = SORT_ITEMREF;
        // The name of the documents' type, as the file-types table gives it.
        static FileTypeEntry types[] = {{kDocType, "Word Processor Document"}};
        tGlobalConfig.FileTypes = types;
        tGlobalConfig.FileTypeCount = 1;
        Imi_Disconnect();
        Err_Clear();
        Ila_InitialiseAppArray();
        gCalls.clear();
        gQuestions.clear();
        gAnswers.clear();
        GlobalInCallbackLoop = 0;
        oldServices_ = Csv_Install({nullptr, nullptr, recQuestion});
        const UccWindowModule module{recShow, recHide, recUpdate, recRaise, nullptr};
        for (ObjectType kind : {UCC_KIND_ROOT, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_TEXT})
            Ucc_RegisterWindowModule(kind, module);
        char pattern[] = "/tmp/amberlin-scripts-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        scripts_ = made;
    }
    void TearDown() override
    {
        // Every program started here has ended and been handled.
        release();
        runUntil([] { return NumLinkedAppsRunning == 0; });
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        Ucc_ClearWindowModules();
        Imi_Disconnect();
        Csv_Install(oldServices_);
        Ila_ReleaseLinkedApps();
        tGlobalConfig = saved_;
        Err_Clear();
        std::error_code ignored;
        std::filesystem::remove_all(scripts_, ignored);
    }

    // Logs on, builds the root and opens the Filing Cabinet and Docs.
    void start()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindOpenWindow(gptFolderWin, 4);
        ASSERT_NE(nullptr, cabinet_);
        docs_ = openContainer(cabinet_, "Docs");
        ASSERT_NE(nullptr, docs_);
    }
    WindowRecord* openContainer(WindowRecord* parent, const std::string& title, int mode = UCC_MODE_EDIT)
    {
        const int pos = positionOf(parent, title);
        if (pos == 0 || Ucc_OpenChild(parent, pos, mode) != 0) return nullptr;
        return Uwl_FindOpenWindow(parent, Uwl_FindChildByNo(parent, pos)->Attr.ItemRef);
    }
    static int positionOf(const WindowRecord* win, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }
    static std::uint32_t refOf(const WindowRecord* win, const std::string& title)
    {
        const ChildRecord* c = Uwl_FindChildByNo(win, positionOf(win, title));
        return c != nullptr ? c->Attr.ItemRef : 0;
    }

    // A script file that the configured command runs with the item's file as
    // $1. With hold, it first waits until release() (the gate's write end
    // closes), so that the test decides when programs end; the gate's read
    // end is the only descriptor the programs inherit from the test.
    std::string script(const std::string& name, const std::string& body, bool hold = false)
    {
        const std::string path = scripts_ + "/" + name;
        std::string text = "#!/bin/sh\n";
        if (hold) {
            openGate();
            text += "cat <&" + std::to_string(gate_[0]) + " >/dev/null\n";
        }
        text += "printf '%s' \"$1\" > " + scripts_ + "/" + name + ".seen\n" + body + "\n";
        std::ofstream(path) << text;
        return path;
    }
    void configure(const std::string& scriptPath, int ask = 0, int type = kDocType)
    {
        const std::string command = "sh " + scriptPath + " %F";
        ASSERT_EQ(0, Ila_AddLinkedAppFileType(type, ask, "/dev/null", command.c_str()));
    }
    std::string seen(const std::string& name) { return readFile(scripts_ + "/" + name + ".seen"); }

    void openGate()
    {
        if (gate_[0] >= 0) return;
        ASSERT_EQ(0, pipe(gate_));
        ASSERT_EQ(0, fcntl(gate_[1], F_SETFD, FD_CLOEXEC));
    }
    // Lets every held program go on: they all end together.
    void release()
    {
        if (gate_[1] >= 0) close(gate_[1]);
        if (gate_[0] >= 0) close(gate_[0]);
        gate_[0] = gate_[1] = -1;
    }

    // Runs the event loop until done (the test's deadline ends a hang).
    static void runUntil(const std::function<bool()>& done)
    {
        while (!done()) XtAppProcessEvent(toolkit().app, XtIMAll);
    }
    static int slotOf(const WindowRecord* record)
    {
        for (int i = 0; i < ILA_MAXAPPS; ++i)
            if (tLinkedAppProcesses[i].free == 0 && tLinkedAppProcesses[i].record == record) return i;
        return -1;
    }
    static std::vector<std::vector<std::string>> commands(const Emulator& sim, const std::string& code)
    {
        std::vector<std::vector<std::string>> out;
        for (auto& c : sim.events("command"))
            if (c.size() > 1 && c[1] == code) out.emplace_back(c.begin() + 1, c.end());
        return out;
    }
    // The item's content as the server holds it now.
    static std::string serverContent(WindowRecord* container, std::uint32_t itemRef)
    {
        char path[] = "/tmp/amberlin-check-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return "?";
        close(fd);
        const long size = Imi_DownloadItem(container->ListRef, itemRef, kDocType, path);
        std::string content = size < 0 ? "download failed" : readFile(path);
        unlink(path);
        return content;
    }
    // Opens the document with the title from Docs; the record held.
    WindowRecord* openDoc(const std::string& title, int mode = UCC_MODE_EDIT, WindowRecord* from = nullptr)
    {
        WindowRecord* container = from != nullptr ? from : docs_;
        const int pos = positionOf(container, title);
        EXPECT_NE(0, pos) << title;
        EXPECT_EQ(0, Ucc_OpenChild(container, pos, mode)) << tGlobalError.lowNumber << " " << tGlobalError.lowText;
        return Uwl_FindOpenWindow(container, refOf(container, title));
    }

    GlobalConfigRecord saved_{};
    SessionServices oldServices_{};
    std::string scripts_;
    int gate_[2] = {-1, -1};
    WindowRecord* cabinet_ = nullptr;
    WindowRecord* docs_ = nullptr;
};

// ---------------------------------------------------------------------------
// The command expansion and the table.

TEST_F(LinkedApps, ExpansionReplacesEveryPercentF)
{
    struct Case {
        const char* command;
        const char* path;
        const char* expanded;
    };
    const Case cases[] = {
        {"xterm -e vi %F", "/tmp/amlAbC123", "xterm -e vi /tmp/amlAbC123"},
        {"cp %F %F.bak", "/tmp/x", "cp /tmp/x /tmp/x.bak"},
        {"echo %%F", "/tmp/x", "echo %%F"},
        {"printf %d %F", "/tmp/x", "printf %d /tmp/x"},
        {"tail %", "/tmp/x", "tail %"},
        {"%F", "", ""},
        {"no file here", "/tmp/x", "no file here"},
        {"lowercase %f stays", "/tmp/x", "lowercase %f stays"},
    };
    for (const Case& c : cases) {
        Ila_ReleaseLinkedApps();
        ASSERT_EQ(0, Ila_AddLinkedAppFileType(kDocType, 0, "/t", c.command));
        EXPECT_STREQ(c.expanded, lIla_GetLinkedAppConfig(kDocType, c.path)) << c.command;
    }
    // No row for the type: nothing.
    EXPECT_STREQ("", lIla_GetLinkedAppConfig(4242, "/tmp/x"));
}

TEST_F(LinkedApps, ExpansionStopsAtItsLimit)
{
    // 86 times "%F " and a path of 40 characters: far more than fits.
    std::string command;
    for (int i = 0; i < 86; ++i) command += "%F ";
    ASSERT_EQ(0, Ila_AddLinkedAppFileType(kDocType, 0, "/t", command.c_str()));
    const std::string path = "/" + std::string(39, 'p');
    const std::string expanded = lIla_GetLinkedAppConfig(kDocType, path.c_str());
    ASSERT_EQ(static_cast<std::size_t>(ILA_COMMANDMAX), expanded.size());
    std::string whole;
    for (int i = 0; i < 86; ++i) whole += path + " ";
    EXPECT_EQ(whole.substr(0, ILA_COMMANDMAX), expanded);
}

TEST_F(LinkedApps, TableKeepsRowsInOrderAndTheFirstRowServesItsType)
{
    const int types[] = {1168, 1169, 1168, 1170, 1171, 1172, 1173};
    for (int i = 0; i < 7; ++i) {
        const std::string templ = "/templates/" + std::to_string(i);
        const std::string command = "run " + std::to_string(i) + " %F";
        ASSERT_EQ(0, Ila_AddLinkedAppFileType(types[i], i % 2, templ.c_str(), command.c_str()));
    }
    ASSERT_EQ(7, tGlobalConfig.LinkedAppCount);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(types[i], tGlobalConfig.LinkedApps[i].type);
        EXPECT_EQ(i % 2, tGlobalConfig.LinkedApps[i].ask);
        EXPECT_EQ("run " + std::to_string(i) + " %F", std::string(tGlobalConfig.LinkedApps[i].command));
    }
    EXPECT_EQ(1, Ila_CheckLinkedApps(1168));
    EXPECT_EQ(0, Ila_CheckLinkedApps(1167));
    EXPECT_STREQ("/templates/0", Ila_GetLinkedAppTemplateFile(1168));
    EXPECT_STREQ("/templates/3", Ila_GetLinkedAppTemplateFile(1170));
    EXPECT_STREQ("run 0 /f", lIla_GetLinkedAppConfig(1168, "/f"));
}

TEST_F(LinkedApps, AFileNameThatIsNoPlainWordStartsNothing)
{
    configure(script("plain", "exit 0"));
    WindowRecord* record = Uwl_AddNewWin("Doc", "", "", "", "");
    ASSERT_NE(nullptr, record);
    for (const char* path : {"/tmp/a b", "/tmp/x;touch y", "/tmp/$(id)", "relative/name", "/tmp/`id`", "/tmp/*"}) {
        SCOPED_TRACE(path);
        Err_Clear();
        EXPECT_EQ(1, lIla_ExecLinkedApp(record, path, kDocType, 1, 1, UCC_MODE_EDIT));
        EXPECT_EQ(3601, tGlobalError.lowNumber);
        EXPECT_EQ(UWL_STATE_HALFOPEN, record->State);
        EXPECT_EQ(0, NumLinkedAppsRunning);
    }
    EXPECT_FALSE(exists(scripts_ + "/plain.seen"));
    Uwl_DeleteWin(record);
}

// ---------------------------------------------------------------------------
// A program's end, with the real emulator.

TEST_F(LinkedApps, EndOfAProgramByWhatItDidToTheFile)
{
    const std::string saveQuestion = "This item has been modified. Save changes to the mail server?";
    const std::string gone = "Item Doc 1 was not saved to the server:\nits linked application has deleted or moved the "
                             "file :\n\n   ";
    struct Case {
        const char* name;
        const char* body;      // the program's action on "$1"
        int answer;            // to the save question
        std::string question;  // what is asked or said ("" nothing; the file's name follows a notice)
        bool uploaded;
        const char* serverAfter;
    };
    const Case cases[] = {
        {"unchanged", "exit 0", 1, "", false, "version 1 of Doc 1\n"},
        {"saved", "printf 'edited by the program\\n' > \"$1\"", 1, saveQuestion, true, "edited by the program\n"},
        {"notsaved", "printf 'thrown away\\n' > \"$1\"", 2, saveQuestion, false, "version 1 of Doc 1\n"},
        // Rewritten in place at once, to the same size: a change all the same.
        {"samesize", "printf 'version 2 of Doc 1\\n' > \"$1\"", 1, saveQuestion, true, "version 2 of Doc 1\n"},
        // The program took its file away: nothing can be saved, and the user
        // is told so.
        {"removed", "rm -f \"$1\"", 1, gone, false, "version 1 of Doc 1\n"},
        {"moved", "mv \"$1\" \"$1.elsewhere\"", 1, gone, false, "version 1 of Doc 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox box(store());
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        Ila_ReleaseLinkedApps();
        configure(script(c.name, c.body, true));
        start();
        gQuestions.clear();
        gAnswers = {c.answer};

        WindowRecord* doc = openDoc("Doc 1");
        ASSERT_NE(nullptr, doc);
        EXPECT_EQ(UWL_STATE_LINKED, doc->State);
        EXPECT_EQ(1, NumLinkedAppsRunning);
        const int slot = slotOf(doc);
        ASSERT_GE(slot, 0);
        const std::string path = tLinkedAppProcesses[slot].path;
        EXPECT_TRUE(std::regex_match(path, std::regex("/[A-Za-z0-9._/-]+"))) << path;
        EXPECT_EQ("version 1 of Doc 1\n", readFile(path));
        EXPECT_EQ(1u, commands(sim, "170").size());
        EXPECT_TRUE(gQuestions.empty());  // the row does not ask

        gCalls.clear();
        release();
        runUntil([] { return NumLinkedAppsRunning == 0; });
        EXPECT_EQ(path, seen(c.name));  // %F was the item's file
        EXPECT_FALSE(exists(path));
        unlink((path + ".elsewhere").c_str());
        EXPECT_EQ(nullptr, Uwl_FindOpenWindow(docs_, refOf(docs_, "Doc 1")));
        ASSERT_EQ(c.question.empty() ? 0u : 1u, gQuestions.size());
        // No command runs and no window closes while the box is up.
        if (!gQuestions.empty()) {
            EXPECT_EQ(1, gQuestions[0].guard);
        }
        if (c.question == saveQuestion) {
            EXPECT_EQ(saveQuestion, gQuestions[0].text);
            EXPECT_EQ("Yes", gQuestions[0].first);
            EXPECT_EQ("No", gQuestions[0].second);
        } else if (!c.question.empty()) {
            EXPECT_EQ(c.question + path, gQuestions[0].text);
            EXPECT_EQ("OK", gQuestions[0].first);
            EXPECT_EQ("", gQuestions[0].second);
        }
        const auto replaced = commands(sim, "164");
        ASSERT_EQ(c.uploaded ? 1u : 0u, replaced.size());
        if (c.uploaded) {
            EXPECT_EQ(std::to_string(kDocType), replaced[0][7]);
            // The line is redrawn from the entry listed again.
            const std::string redraw = "update Docs kind 2 at " + std::to_string(positionOf(docs_, "Doc 1")) + " Doc 1";
            EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), redraw), gCalls.end());
        }
        EXPECT_EQ(c.serverAfter, serverContent(docs_, refOf(docs_, "Doc 1")));
        Imi_Disconnect();
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
    }
}

TEST_F(LinkedApps, ReadOnlyItemIsNotSavedAndItsChangedFileIsKept)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    configure(script("readonly", "chmod u+w \"$1\"; printf 'changed anyway\\n' > \"$1\"", true));
    start();
    WindowRecord* basket = openContainer(cabinet_, "Waste Basket");
    ASSERT_NE(nullptr, basket);

    WindowRecord* doc = openDoc("Old doc", UCC_MODE_READONLY, basket);
    ASSERT_NE(nullptr, doc);
    const std::string path = tLinkedAppProcesses[slotOf(doc)].path;
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0u, info.st_mode & 0222) << "the downloaded file is read-only";

    release();
    runUntil([] { return NumLinkedAppsRunning == 0; });
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Items in the In Tray or Waste Basket are read-only.\n\nThe changes to item Old doc cannot be saved to "
              "the server.\nThe modified version of this item is in the file :\n\n   " + path,
              gQuestions[0].text);
    EXPECT_EQ("OK", gQuestions[0].first);
    EXPECT_EQ("", gQuestions[0].second);
    EXPECT_EQ("changed anyway\n", readFile(path));
    EXPECT_TRUE(commands(sim, "164").empty());
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(basket, refOf(basket, "Old doc")));
    unlink(path.c_str());
}

TEST_F(LinkedApps, FailedUploadKeepsTheFileAndSaysWhere)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    configure(script("refused", "printf 'edited\\n' > \"$1\"", true));
    start();
    // Opened for editing from the Waste Basket: the server refuses the
    // replacement.
    WindowRecord* basket = openContainer(cabinet_, "Waste Basket");
    ASSERT_NE(nullptr, basket);
    WindowRecord* doc = openDoc("Old doc", UCC_MODE_EDIT, basket);
    ASSERT_NE(nullptr, doc);
    const std::string path = tLinkedAppProcesses[slotOf(doc)].path;
    gAnswers = {1, 1};

    release();
    runUntil([] { return NumLinkedAppsRunning == 0; });
    ASSERT_EQ(2u, gQuestions.size());
    EXPECT_EQ("An Amberlin server error has occurred.\n\nItem Old doc could not be saved to the server.\nThe "
              "modified version of this item is in the file :\n\n   " + path,
              gQuestions[1].text);
    ASSERT_EQ(1u, commands(sim, "164").size());
    EXPECT_EQ("edited\n", readFile(path));
    EXPECT_EQ(0, tGlobalError.lowNumber) << "the refusal is not left for a later error";
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(basket, refOf(basket, "Old doc")));
    EXPECT_EQ("old content\n", serverContent(basket, refOf(basket, "Old doc")));
    unlink(path.c_str());
}

// Warnings shown: their user-level and low-level numbers.
std::vector<std::pair<int, int>> gWarnings;
void recWarning()
{
    gWarnings.emplace_back(tGlobalError.userNumber, tGlobalError.lowNumber);
    Err_Clear();
}

// The program's folder lost its list while the program ran: a failed entry
// update released it at the server and the new listing was refused too.
// Saving the changed file lists the folder anew first and uploads into the
// new list; when that listing is refused as well nothing is sent, the user
// is warned with the reason and told where the file is kept. No command
// names the released list.
TEST_F(LinkedApps, SaveAfterTheFolderLostItsListListsItAnewOrKeepsTheFile)
{
    for (const bool newListingFails : {false, true}) {
        SCOPED_TRACE(newListingFails ? "the new listing fails" : "the new listing works");
        // A run without faults finds the command that lists the folder anew
        // after the release, and how many lists were asked for before.
        std::size_t relist = 0;
        std::size_t prepares = 0;
        {
            Mailbox probeBox(store());
            Emulator probe({.mailbox = probeBox.dir()});
            ASSERT_TRUE(probe.ok());
            Ila_ReleaseLinkedApps();
            configure(script("probe", "exit 0", true));
            start();
            ASSERT_NE(nullptr, openDoc("Doc 1"));
            const auto all = probe.events("command");
            relist = all.size() + 2;
            for (const auto& c : all) prepares += c.size() > 1 && c[1] == "120" ? 1 : 0;
            release();
            runUntil([] { return NumLinkedAppsRunning == 0; });
            Imi_Disconnect();
            while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
            gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        }
        std::vector<std::string> faults = {"server-error=" + std::to_string(relist) + ":4002"};
        // (A command refused by server-error is not counted among its code.)
        if (newListingFails) faults.push_back("command-error=120:4002:" + std::to_string(prepares + 1));
        Mailbox box(store());
        Emulator sim({.faults = faults, .mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        Ila_ReleaseLinkedApps();
        configure(script("edit", "printf 'edited\\n' > \"$1\"", true));
        start();
        WindowRecord* doc = openDoc("Doc 1");
        ASSERT_NE(nullptr, doc);
        const std::uint32_t docRef = doc->Attr.ItemRef;
        const std::string path = tLinkedAppProcesses[slotOf(doc)].path;
        Csv_Install({nullptr, recWarning, recQuestion});
        gWarnings.clear();

        const std::string released = std::to_string(docs_->ListRef);
        Imi_CancelItem(docs_->ListRef);
        Uwl_DeleteAllChildren(docs_);
        (void)lUcc_AfterFailedUpdate(docs_);
        ASSERT_EQ(1, docs_->ListLost);
        ASSERT_EQ((std::vector<std::pair<int, int>>{{2223, 1009}}), gWarnings);
        gWarnings.clear();
        gQuestions.clear();
        gAnswers = {1, 1};

        // The end closes the item, and with it the folder (its window was
        // closed when it lost its list).
        release();
        runUntil([] { return NumLinkedAppsRunning == 0; });
        docs_ = nullptr;
        const auto all = sim.events("command");
        std::size_t from = 0;
        for (std::size_t i = 0; i < all.size() && from == 0; ++i)
            if (all[i].size() > 4 && all[i][1] == "125" && all[i][4] == released) from = i + 1;
        ASSERT_NE(0u, from) << "the list was released";
        std::vector<std::string> uploads;
        std::vector<std::string> releases;
        for (std::size_t i = from; i < all.size(); ++i) {
            EXPECT_FALSE(all[i].size() > 4 && all[i][4] == released) << "command " << all[i][1] << " names it";
            if (all[i].size() > 4 && all[i][1] == "164") uploads.push_back(all[i][4]);
            if (all[i].size() > 4 && all[i][1] == "125") releases.push_back(all[i][4]);
        }
        if (!newListingFails) {
            EXPECT_TRUE(gWarnings.empty());
            EXPECT_EQ(1u, gQuestions.size()) << "only the save question";
            ASSERT_EQ(1u, uploads.size());
            EXPECT_EQ(std::vector<std::string>{uploads[0]}, releases) << "the upload named the new list";
            EXPECT_FALSE(exists(path));
        } else {
            EXPECT_EQ(2u, sim.events("fault").size());
            EXPECT_EQ((std::vector<std::pair<int, int>>{{2223, 1009}}), gWarnings) << "the warning with the reason";
            EXPECT_TRUE(uploads.empty()) << "nothing is sent";
            EXPECT_TRUE(releases.empty()) << "the released list is not released again";
            ASSERT_EQ(2u, gQuestions.size());
            EXPECT_EQ("An Amberlin server error has occurred.\n\nItem Doc 1 could not be saved to the server.\nThe "
                      "modified version of this item is in the file :\n\n   " + path,
                      gQuestions[1].text);
            EXPECT_EQ("edited\n", readFile(path)) << "the file is kept";
            unlink(path.c_str());
        }
        // Docs opens again with a list of its own; the item is closed.
        docs_ = openContainer(cabinet_, "Docs");
        ASSERT_NE(nullptr, docs_);
        EXPECT_EQ(nullptr, Uwl_FindOpenWindow(docs_, docRef));
        EXPECT_EQ(newListingFails ? "version 1 of Doc 1\n" : "edited\n", serverContent(docs_, docRef));
        Imi_Disconnect();
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        Csv_Install({nullptr, nullptr, recQuestion});
    }
}

TEST_F(LinkedApps, DecliningTheQuestionDownloadsNothing)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // Two rows for the type: the first one's command runs, and the second
    // one's ask flag makes the client ask.
    configure(script("first", "exit 0"), 0);
    configure(script("second", "exit 0"), 1);
    start();

    gAnswers = {2};
    const int pos = positionOf(docs_, "Doc 2");
    EXPECT_EQ(0, Ucc_OpenChild(docs_, pos, UCC_MODE_EDIT));
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Item Doc 2 is of type Word Processor Document. Opening it may mean a delay\nwhile a linked "
              "application is started.\n\nDo you want to open it ?",
              gQuestions[0].text);
    EXPECT_EQ("Yes", gQuestions[0].first);
    EXPECT_EQ("No", gQuestions[0].second);
    EXPECT_TRUE(commands(sim, "170").empty());
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(docs_, refOf(docs_, "Doc 2")));
    EXPECT_EQ(0, NumLinkedAppsRunning);

    gAnswers = {1};
    WindowRecord* doc = openDoc("Doc 2");
    ASSERT_NE(nullptr, doc);
    runUntil([] { return NumLinkedAppsRunning == 0; });
    EXPECT_FALSE(seen("first").empty());
    EXPECT_FALSE(exists(scripts_ + "/second.seen"));
}

// The program ignores SIGXFSZ for its own writes; a linked application it
// starts gets the default action back, as a shell would give it, so that
// its own writes past the file-size limit behave as the user expects.
TEST_F(LinkedApps, AProgramStartsWithTheDefaultActionOfTheFileSizeSignal)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    struct sigaction before {};
    sigaction(SIGXFSZ, nullptr, &before);
    Isy_IgnoreFileSizeSignal();  // as at start-up
    const std::string ignored = scripts_ + "/ignored";
    configure(script("signals", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > " + ignored));
    start();
    WindowRecord* doc = openDoc("Doc 2");
    ASSERT_NE(nullptr, doc);
    runUntil([] { return NumLinkedAppsRunning == 0; });
    sigaction(SIGXFSZ, &before, nullptr);
    const std::string mask = readFile(ignored);
    ASSERT_FALSE(mask.empty()) << "the program did not run";
    const unsigned long long bits = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(0ull, bits & (1ull << (SIGXFSZ - 1))) << "SIGXFSZ is ignored in the program: " << mask;
}

TEST_F(LinkedApps, TenProgramsAtMostAndAllEndingTogetherAreHandled)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    configure(script("held", "printf 'changed\\n' > \"$1\"", true));
    start();

    std::vector<std::string> paths;
    for (int i = 1; i <= 10; ++i) {
        WindowRecord* doc = openDoc("Doc " + std::to_string(i));
        ASSERT_NE(nullptr, doc);
        paths.emplace_back(tLinkedAppProcesses[slotOf(doc)].path);
    }
    EXPECT_EQ(10, NumLinkedAppsRunning);
    const std::size_t downloads = commands(sim, "170").size();
    const int records = gWindowCount;

    // The eleventh: refused, nothing downloaded, nothing left open.
    EXPECT_EQ(1, Ucc_OpenChild(docs_, positionOf(docs_, "Doc 11"), UCC_MODE_EDIT));
    EXPECT_EQ(3603, tGlobalError.lowNumber);
    EXPECT_EQ(downloads, commands(sim, "170").size());
    EXPECT_EQ(records, gWindowCount);
    Err_Clear();

    // All ten end at once; each asks, every answer is No but the third.
    gAnswers = {2, 2, 1, 2, 2, 2, 2, 2, 2, 2};
    release();
    runUntil([] { return NumLinkedAppsRunning == 0; });
    EXPECT_EQ(10u, gQuestions.size());
    EXPECT_EQ(1u, commands(sim, "164").size());
    for (const std::string& path : paths) EXPECT_FALSE(exists(path)) << path;
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(nullptr, Uwl_FindOpenWindow(docs_, refOf(docs_, "Doc " + std::to_string(i))));
    for (int i = 0; i < ILA_MAXAPPS; ++i) EXPECT_EQ(1, tLinkedAppProcesses[i].free);
}

TEST_F(LinkedApps, EndWaitsWhileACommandRuns)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    configure(script("busy", "printf 'new\\n' > \"$1\""));
    start();
    gAnswers = {1};
    // A command is running: the program's end waits for it.
    GlobalInCallbackLoop = 1;
    WindowRecord* doc = openDoc("Doc 4");
    ASSERT_NE(nullptr, doc);
    const int slot = slotOf(doc);
    runUntil([slot] { return tLinkedAppProcesses[slot].ended == 1 || lIla_GetDeadLinkedAppNum() == slot; });
    // The child is reaped, but nothing is asked or sent while the command runs.
    testsupport::processFor();
    EXPECT_EQ(1, NumLinkedAppsRunning);
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_TRUE(commands(sim, "164").empty());

    GlobalInCallbackLoop = 0;
    runUntil([] { return NumLinkedAppsRunning == 0; });
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(1u, commands(sim, "164").size());
    EXPECT_EQ("new\n", serverContent(docs_, refOf(docs_, "Doc 4")));
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(LinkedApps, PrintOfAnOpenItemAsksFirst)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    configure(script("print", "exit 0", true));
    start();
    WindowRecord* doc = openDoc("Doc 5");
    ASSERT_NE(nullptr, doc);
    const int positions[] = {positionOf(docs_, "Doc 5"), positionOf(docs_, "Doc 6")};

    struct Case {
        int answer;
        std::size_t printed;  // print commands sent
    };
    for (const Case c : {Case{2, 1}, Case{1, 2}}) {
        gQuestions.clear();
        gAnswers = {c.answer};
        const std::size_t before = commands(sim, "132").size();
        EXPECT_EQ(0, Ucc_PrintItems(docs_, positions, 2));
        ASSERT_EQ(1u, gQuestions.size());  // only for the open item
        EXPECT_EQ("Item Doc 5 is being edited by a linked application.\nPrinting it will not show any modifications "
                  "you have made.\nDo you want to continue printing it ?",
                  gQuestions[0].text);
        EXPECT_EQ("Print", gQuestions[0].first);
        EXPECT_EQ("Cancel", gQuestions[0].second);
        EXPECT_EQ(before + c.printed, commands(sim, "132").size());
    }
}

// A program that ends while a modal loop is open is reaped at once, but its
// end is handled (question, upload) only once the loop is over.
TEST_F(LinkedApps, EndWaitsWhileAModalLoopIsOpenButTheChildIsReapedAtOnce)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    configure(script("modal", "printf 'new\\n' > \"$1\"", true));
    start();
    gAnswers = {1};
    WindowRecord* doc = openDoc("Doc 3");
    ASSERT_NE(nullptr, doc);
    const int slot = slotOf(doc);
    ASSERT_GE(slot, 0);

    // A box's loop: the program ends while it runs; the loop ends once the
    // client has reaped the child (or after twenty seconds).
    struct Watch {
        std::function<void()> release;
        ModalLoop loop{};
        int slot = -1;
        int rounds = 0;
        bool reapedInLoop = false;
        std::size_t questionsInLoop = 0;
        std::size_t uploadsInLoop = 0;
        const Emulator* sim = nullptr;
    } watch;
    watch.release = [this] { release(); };
    watch.slot = slot;
    watch.sim = &sim;
    static XtTimerCallbackProc tick = [](XtPointer data, XtIntervalId*) {
        auto* w = static_cast<Watch*>(data);
        if (w->rounds++ == 0) w->release();
        if (tLinkedAppProcesses[w->slot].ended == 1 || w->rounds > 400) {
            w->reapedInLoop = tLinkedAppProcesses[w->slot].ended == 1;
            w->questionsInLoop = gQuestions.size();
            w->uploadsInLoop = commands(*w->sim, "164").size();
            Wgl_EndModalLoop(&w->loop, 1);
            return;
        }
        XtAppAddTimeOut(toolkit().app, 50, tick, w);
    };
    XtAppAddTimeOut(toolkit().app, 0, tick, &watch);
    Wgl_RunModalLoop(UxTopLevel, &watch.loop);
    EXPECT_TRUE(watch.reapedInLoop) << "the ended child stayed a zombie while the loop ran";
    EXPECT_EQ(0u, watch.questionsInLoop);
    EXPECT_EQ(0u, watch.uploadsInLoop);

    runUntil([] { return NumLinkedAppsRunning == 0; });
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(1u, commands(sim, "164").size());
    EXPECT_EQ("new\n", serverContent(docs_, refOf(docs_, "Doc 3")));
}

// The end of the session (Exit confirmed: its command still holds the busy
// guard) handles every program that has ended, and leaves the running ones.
TEST_F(LinkedApps, EndOfTheSessionHandlesTheEndedProgramsAndLeavesTheRunningOnes)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // Doc 7's program ends at once; Doc 8's waits at the gate.
    openGate();
    configure(script("edits", "if [ \"$(cat \"$1\")\" = 'version 1 of Doc 7' ]; then printf 'saved at exit\\n' > \"$1\"; "
                              "else cat <&" + std::to_string(gate_[0]) + " >/dev/null; fi"));
    start();
    WindowRecord* ended = openDoc("Doc 7");
    WindowRecord* running = openDoc("Doc 8");
    ASSERT_NE(nullptr, ended);
    ASSERT_NE(nullptr, running);
    const int endedSlot = slotOf(ended);
    const int runningSlot = slotOf(running);
    const std::string runningPath = tLinkedAppProcesses[runningSlot].path;
    // Doc 7's program has ended (a zombie not reaped yet: no event was
    // processed since).
    const std::string stat = "/proc/" + std::to_string(tLinkedAppProcesses[endedSlot].pid) + "/stat";
    auto zombie = [&stat] {
        const std::string line = readFile(stat);
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && line.compare(close, 3, ") Z") == 0;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!zombie() && std::chrono::steady_clock::now() < until) usleep(10 * 1000);
    ASSERT_TRUE(zombie());
    ASSERT_EQ("saved at exit\n", readFile(tLinkedAppProcesses[endedSlot].path));

    GlobalInCallbackLoop = 1;
    gAnswers = {1};
    Ila_HandleEndedApps();
    EXPECT_EQ(1, GlobalInCallbackLoop) << "the guard of the command is kept";
    GlobalInCallbackLoop = 0;
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("This item has been modified. Save changes to the mail server?", gQuestions[0].text);
    ASSERT_EQ(1u, commands(sim, "164").size());
    EXPECT_EQ("saved at exit\n", serverContent(docs_, refOf(docs_, "Doc 7")));
    EXPECT_EQ(1, tLinkedAppProcesses[endedSlot].free);
    EXPECT_EQ(0, tLinkedAppProcesses[runningSlot].free);
    EXPECT_EQ(1, NumLinkedAppsRunning);
    EXPECT_TRUE(exists(runningPath));
}

}  // namespace
