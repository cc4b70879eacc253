// Shared set-up of the text-logic tests: a small mailbox built for the test
// and served by the emulator, a logged-on client with the real object layer
// (the containers shown by stand-in modules, texts by the real text logic
// on the recording view fake), temporary files kept in a folder of the test,
// and the question box, file chooser and error box scripted.
#pragma once

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "errrec.h"
#include "fakewtext.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfigauto.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "stext.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "wtext.h"

namespace texttest {

struct Box {
    int user = 0;
    int low = 0;
    std::string text;
};

struct Question {
    std::string text;
    std::string labels[3];
};

inline std::vector<Box> gBoxes;
inline std::vector<Question> gQuestions;
inline std::deque<int> gAnswers;          // answers of the question box, in order (default 1)
inline std::vector<std::string> gChooserTitles;
inline std::deque<std::string> gChosen;   // paths the file chooser returns ("" cancels)

inline void recordBox(const char* message, const char* title, int)
{
    Box b;
    b.text = message;
    EXPECT_EQ(2, std::sscanf(title, "Error No. %d-%d", &b.user, &b.low)) << title;
    gBoxes.push_back(b);
}

inline int answer(const char* question, const char* l1, const char* l2, const char* l3)
{
    gQuestions.push_back(Question{question, {l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : ""}});
    if (gAnswers.empty()) return 1;
    const int a = gAnswers.front();
    gAnswers.pop_front();
    return a;
}

inline char* choose(const char* title, const char*, const char*, int)
{
    gChooserTitles.emplace_back(title);
    if (gChosen.empty()) return nullptr;
    std::string path = gChosen.front();
    gChosen.pop_front();
    if (path.empty()) return nullptr;
    return XtNewString(path.c_str());
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// The store of the demo user used by most tests.
inline const char* kStore =
    "text\tFiling Cabinet\tNotes\n"
    "| first line\n"
    "| second line\n"
    "text\tFiling Cabinet\tOther\n"
    "| merged words\n"
    "text\tFiling Cabinet\tThird\n"
    "| three\n"
    "text\tFiling Cabinet\tFourth\n"
    "| four\n"
    "text\tFiling Cabinet\tFifth\n"
    "| five\n"
    "text\tFiling Cabinet\tWide\n"
    "| short\n"
    "| 12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345\n"
    "text\tFiling Cabinet\tThirty\n"
    "| 123456789012345678901234567890\n"
    "dl\tFiling Cabinet\tTeam\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "message\tIn Tray\tQuoted\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| Hi\n"
    "part\ttext\tSecond\n"
    "| line A\n"
    "text\tFiling Cabinet/Waste Basket\tDiscarded\n"
    "| thrown away\n"
    "message\tIn Tray\tNo text\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n";

class TextLogic : public ::testing::Test {
protected:
    void SetUp() override { start(kStore); }

    // Builds the mailbox with that store, starts the emulator and logs on.
    void start(const std::string& store)
    {
        char pattern[] = "/tmp/amberlin-text-XXXXXX";
        dir_ = mkdtemp(pattern);
        namespace fs = std::filesystem;
        fs::create_directory(dir_ + "/mailbox");
        fs::create_directory(dir_ + "/mailbox/store");
        fs::create_directory(dir_ + "/tmp");
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/mailbox/users");
        writeFile(dir_ + "/mailbox/store/demo", store);
        const char* oldTmp = std::getenv("TMPDIR");
        oldTmpDir_ = oldTmp != nullptr ? oldTmp : "";
        hadTmpDir_ = oldTmp != nullptr;
        setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);

        saved_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        std::snprintf(tGlobalConfig.IndentString, sizeof tGlobalConfig.IndentString, "> ");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.FileCabinetSort = SORT_ITEMREF;
        tGlobalConfig.IntraySort = SORT_ITEMREF;
        for (auto& p : tGlobalConfig.TextPos) p = WindowPos{0, 0, 0, 0};

        Imi_Disconnect();
        Err_Clear();
        fakewtext::reset();
        gBoxes.clear();
        gQuestions.clear();
        gAnswers.clear();
        gChooserTitles.clear();
        gChosen.clear();
        Ser_InstallSessionServices();
        oldBox_ = Ser_SetErrorBoxHook(recordBox);
        oldQuestion_ = Sdg_SetQuestionHook(answer);
        oldChooser_ = Sdg_SetFileChooserHook(choose);
        resetLogic();
        Ucc_ClearWindowModules();
        UccWindowModule container{};
        container.Show = [](WindowRecord* win, int, WindowRecord*) {
            win->Handle = 9000;
            win->State = UWL_STATE_SHOWN;
            return 0;
        };
        container.Hide = [](WindowRecord* win) { win->State = UWL_STATE_HALFOPEN; };
        for (ObjectType kind : {UCC_KIND_ROOT, OBJ_INTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE})
            Ucc_RegisterWindowModule(kind, container);
        Stx_RegisterText();

        sim_ = std::make_unique<testsupport::Emulator>(testsupport::EmulatorOptions{.mailbox = dir_ + "/mailbox"});
        ASSERT_TRUE(sim_->ok()) << sim_->output();
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 4)->Attr.ItemRef);
        ASSERT_NE(nullptr, cabinet_);
        // Files the session keeps from its logon on (its work file).
        baseline_.clear();
        baseline_ = tmpFiles();
    }

    void TearDown() override
    {
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        resetLogic();
        Ucc_ClearWindowModules();
        Ucc_SetOpenPrintHook(OBJ_TEXT, nullptr);
        Ucc_SetMergeHook(OBJ_TEXT, nullptr);
        Imi_Disconnect();
        sim_.reset();
        Ser_SetErrorBoxHook(oldBox_);
        Sdg_SetQuestionHook(oldQuestion_);
        Sdg_SetFileChooserHook(oldChooser_);
        tGlobalConfig = saved_;
        Err_Clear();
        if (hadTmpDir_) {
            setenv("TMPDIR", oldTmpDir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(dir_);
    }

    static void resetLogic()
    {
        GlobalInCallbackLoop = 0;
        GlobalOpenEditCount = 0;
        gMostRecentSize = 0;
        for (int& slot : gTextsInUse) slot = 0;
        for (int& open : gAAFilesOpen) open = 0;
        for (auto& name : gszAAFileNames) name[0] = '\0';
    }

    // The position of the container's entry with that title, 0 when none.
    static int positionOf(const WindowRecord* container, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = container->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }
    int position(const std::string& title) const { return positionOf(cabinet_, title); }

    // Opens the Filing Cabinet's text with that title; its record (NULL when
    // the open failed).
    WindowRecord* openText(const std::string& title, int mode = UCC_MODE_EDIT)
    {
        const int pos = position(title);
        EXPECT_NE(0, pos) << title;
        if (Ucc_OpenChild(cabinet_, pos, mode) != 0) return nullptr;
        return Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, pos)->Attr.ItemRef);
    }

    // The item's content as the server holds it now.
    std::string stored(const std::string& title)
    {
        const ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position(title));
        if (entry == nullptr) return "<no entry>";
        const std::string local = dir_ + "/stored";
        if (Imi_DownloadItem(cabinet_->ListRef, entry->Attr.ItemRef, OBJ_TEXT, local.c_str()) < 0)
            return "<download failed>";
        std::string content = readFile(local);
        std::filesystem::remove(local);
        return content;
    }

    // Commands of one code in the emulator log.
    std::vector<std::vector<std::string>> commands(const std::string& code) const
    {
        std::vector<std::vector<std::string>> out;
        for (auto& c : sim_->events("command"))
            if (c.size() > 1 && c[1] == code) out.push_back(c);
        return out;
    }

    // Files left in the temporary folder.
    std::vector<std::string> tmpFiles() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_ + "/tmp")) {
            if (std::find(baseline_.begin(), baseline_.end(), e.path().string()) == baseline_.end())
                out.push_back(e.path().string());
        }
        return out;
    }

    static fakewtext::Window& shown(const WindowRecord* win)
    {
        static fakewtext::Window none;
        fakewtext::Window* w = win != nullptr ? fakewtext::window(win->Handle) : nullptr;
        EXPECT_NE(nullptr, w) << "no text window shown";
        return w != nullptr ? *w : none;
    }

    std::vector<std::string> baseline_;
    std::string dir_;
    std::string oldTmpDir_;
    bool hadTmpDir_ = false;
    std::unique_ptr<testsupport::Emulator> sim_;
    WindowRecord* cabinet_ = nullptr;
    GlobalConfigRecord saved_{};
    SerErrorBoxHook oldBox_ = nullptr;
    SdgQuestionHook oldQuestion_ = nullptr;
    SdgFileChooserHook oldChooser_ = nullptr;
};

}  // namespace texttest
