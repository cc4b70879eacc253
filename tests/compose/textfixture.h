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

#include "composefixture.h"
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

using composetest::readFile;
using composetest::writeFile;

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
    return composetest::nextAnswer(gAnswers);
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

class TextLogic : public composetest::ComposeFixture {
protected:
    void SetUp() override { start(kStore); }

    // Builds the mailbox with that store, starts the emulator and logs on.
    void start(const std::string& store)
    {
        makeMailbox("/tmp/amberlin-text-XXXXXX", store);
        configure();
        std::snprintf(tGlobalConfig.IndentString, sizeof tGlobalConfig.IndentString, "> ");
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.FileCabinetSort = SORT_ITEMREF;
        for (auto& p : tGlobalConfig.TextPos) p = WindowPos{0, 0, 0, 0};

        Imi_Disconnect();
        Err_Clear();
        fakewtext::reset();
        gBoxes.clear();
        gQuestions.clear();
        gAnswers.clear();
        gChooserTitles.clear();
        gChosen.clear();
        installBoxes(recordBox, answer);
        oldChooser_ = Sdg_SetFileChooserHook(choose);
        resetLogic();
        registerContainers({UCC_KIND_ROOT, OBJ_INTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE});
        Stx_RegisterText();

        logOn(4, &cabinet_);
        if (HasFatalFailure()) return;
        // Files the session keeps from its logon on (its work file).
        baseline_.clear();
        baseline_ = tmpFiles();
    }

    void TearDown() override
    {
        deleteWindows();
        resetLogic();
        Ucc_ClearWindowModules();
        Ucc_SetOpenPrintHook(OBJ_TEXT, nullptr);
        Ucc_SetMergeHook(OBJ_TEXT, nullptr);
        Sdg_SetFileChooserHook(oldChooser_);
        finish();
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

    int position(const std::string& title) const { return positionOf(cabinet_, title); }

    // Opens the Filing Cabinet's text with that title; its record (NULL when
    // the open failed).
    WindowRecord* openText(const std::string& title, int mode = UCC_MODE_EDIT)
    {
        return openEntry(cabinet_, title, mode);
    }

    // The item's content as the server holds it now.
    std::string stored(const std::string& title) { return storedIn(cabinet_, title, OBJ_TEXT); }

    static fakewtext::Window& shown(const WindowRecord* win)
    {
        return shownBy<fakewtext::Window>(win, fakewtext::window, "no text window shown");
    }

    WindowRecord* cabinet_ = nullptr;
    SdgFileChooserHook oldChooser_ = nullptr;
};

}  // namespace texttest
