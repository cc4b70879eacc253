// Shared set-up of the send window's logic tests: a small mailbox with two
// users served by the emulator, a logged-on client with the real object
// layer (containers shown by stand-in modules), the real send window and
// text logic on the recording view fake (fakewsend.h), and stand-ins for the
// parts and recipient panes' logic that record their calls. The recipient
// stand-in can put a hand-built recipient list into the message at the
// server when Mail checks the list, as the list logic would. The question
// box, the error box and the Reply Options question are scripted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "composefixture.h"
#include "emulator.h"
#include "errrec.h"
#include "extf.h"
#include "fakewsend.h"
#include "sendpanes.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfigauto.h"
#include "scontrl.h"
#include "sdistl.h"
#include "sdialogs.h"
#include "serror.h"
#include "ssend.h"
#include "stext.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "ucontain_outray.h"

namespace sendtest {

using composetest::writeFile;

struct Box {
    int user = 0;
    int low = 0;
    std::string title;
    std::string text;
};

inline std::vector<Box> gBoxes;
inline std::vector<std::string> gQuestions;
inline std::deque<int> gAnswers;  // answers of the question box (default 1)

// The Reply Options question: answer (1 OK, 0 cancelled) and the values.
struct ReplyScript {
    int answer = 1;
    int addressTo = 1;
    int include = 0;
    int asked = 0;
};
inline ReplyScript gReply;

inline void recordBox(const char* message, const char* title, int)
{
    Box b;
    b.title = title;
    b.text = message;
    if (std::sscanf(title, "Error No. %d-%d", &b.user, &b.low) != 2) {
        EXPECT_EQ(2, std::sscanf(title, "Warning No. %d-%d", &b.user, &b.low)) << title;
    }
    gBoxes.push_back(b);
}

inline int answer(const char* question, const char*, const char*, const char*)
{
    gQuestions.emplace_back(question);
    return composetest::nextAnswer(gAnswers);
}

inline int replyOptions(int* addressTo, int* include)
{
    ++gReply.asked;
    if (gReply.answer == 0) return 0;
    *addressTo = gReply.addressTo;
    *include = gReply.include;
    return 1;
}

// The demo user's store: two In Tray messages from John Smith, a text item.
inline const char* kStore =
    "message\tIn Tray\tPlans\n"
    "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| Hi there\n"
    "| second line\n"
    "text\tFiling Cabinet\tNotes\n"
    "| some notes\n";

// The send logic's state back to none: no callback running, nothing open
// for editing, no send window's text or list, no message flags.
inline void resetSendLogic()
{
    GlobalInCallbackLoop = 0;
    GlobalOpenEditCount = 0;
    gMostRecentSize = 0;
    gptTextSendWin = nullptr;
    gptCurrentSendWinDL = nullptr;
    for (int& slot : gDLsInUse) slot = 0;
    gSettingsIsUp = 0;
    glMsgFlags = glMsgFlags1 = glDefferDate = glOldDate = 0;
    for (int& slot : gTextsInUse) slot = 0;
}

class SendLogic : public composetest::ComposeFixture {
protected:
    void SetUp() override
    {
        makeMailbox("/tmp/amberlin-send-XXXXXX", store());
        // Name checks know three names besides the users.
        composetest::writeFile(dir_ + "/mailbox/names", "Zed\nMike\nAdams\n");
        configure();
        std::snprintf(tGlobalConfig.IndentString, sizeof tGlobalConfig.IndentString, "> ");
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.AddSelfToDLs = 0;
        tGlobalConfig.SendWinPos = WindowPos{5, 6, 700, 500};
        for (auto& p : tGlobalConfig.TextPos) p = WindowPos{0, 0, 0, 0};

        Imi_Disconnect();
        Err_Clear();
        fakewsend::reset();
        gBoxes.clear();
        gQuestions.clear();
        gAnswers.clear();
        gReply = ReplyScript{};
        gPanes = Panes{};
        installBoxes(recordBox, answer);
        resetLogic();
        registerContainers({UCC_KIND_ROOT, OBJ_INTRAY, OBJ_OUTTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE});
        Stx_RegisterText();
        Ssd_RegisterSendWindow();
        Ssd_SetPaneLogic(paneLogic());
        Ucc_SetReplyOptionsHook(replyOptions);

        logOn(1, &inTray_);
    }

    void TearDown() override
    {
        // A window still shown goes before the records it points to.
        if (Ssd_GetSendWin() != nullptr) Ssd_HideSendWindow();
        deleteWindows();
        resetLogic();
        clearSendHooks();
        Ucc_SetOpenPrintHook(OBJ_DISTLIST, nullptr);
        Ucc_SetMergeHook(OBJ_DISTLIST, nullptr);
        Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
        finish();
    }

    // The demo user's store the test starts with.
    virtual std::string store() const { return kStore; }

    // Starts the test again (new mailbox, emulator and logon) with these
    // scripted faults.
    void restartWith(std::vector<std::string> faults)
    {
        TearDown();
        faults_ = std::move(faults);
        SetUp();
    }

    static void resetLogic() { resetSendLogic(); }


    // The titles of the Out Tray's entries as the server lists them now.
    std::vector<std::string> outTrayTitles() { return rootEntryTitles(2, OBJ_OUTTRAY); }
    // The same of the Pending list.
    std::vector<std::string> pendingTitles() { return rootEntryTitles(3, OBJ_PENDING); }

    // The titles of the entries of the root's entry (2 Out Tray, 3 Pending)
    // as the server lists them now.
    std::vector<std::string> rootEntryTitles(int position, ObjectType type)
    {
        std::vector<std::string> out;
        const ChildRecord* entry = Uwl_FindChildByNo(gptFolderWin, position);
        int list = 0, count = 0;
        if (entry == nullptr || Imi_PrepareList(gptFolderWin->ListRef, entry->Attr.ItemRef, &list, &count) != 0) {
            ADD_FAILURE() << "root entry " << position << " not listed";
            return out;
        }
        WindowRecord* probe = Uwl_AddNewWin("probe", "", "", "", "");
        probe->ListRef = list;
        probe->Attr.Type = type;
        if (Imi_ListChildren(probe, nullptr) == 0) {
            for (const ChildRecord* c = probe->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        }
        Imi_CancelItem(list);
        Uwl_DeleteWin(probe);
        Err_Clear();
        return out;
    }

    // The events of a kind in the emulator log.
    std::vector<std::vector<std::string>> events(const std::string& kind) const { return sim_->events(kind); }

    // Starts a new message; the message's record.
    WindowRecord* startNew()
    {
        EXPECT_EQ(0, Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0)) << tGlobalError.lowNumber << " " << tGlobalError.lowText;
        return Ssd_GetSendWin();
    }

    WindowRecord* inTray_ = nullptr;
};

}  // namespace sendtest
