// Shared set-up of the view-logic tests: a mailbox built for the test, the
// emulator, a logged-on client with the real object layer, the recording
// view fake and the error boxes captured instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "errrec.h"
#include "fakeview.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "serror.h"
#include "sintray.h"
#include "smesage.h"
#include "ucontain.h"
#include "ulayout.h"

namespace viewstest {

// One error or warning box: its numbers (from the title) and its text.
struct Box {
    bool warning = false;
    int user = 0;
    int low = 0;
    std::string text;
};

inline std::vector<Box>& boxes()
{
    static std::vector<Box> all;
    return all;
}

inline void recordBox(const char* message, const char* title, int)
{
    Box b;
    b.text = message;
    if (std::sscanf(title, "Warning No. %d-%d", &b.user, &b.low) == 2) {
        b.warning = true;
    } else {
        EXPECT_EQ(2, std::sscanf(title, "Error No. %d-%d", &b.user, &b.low)) << title;
    }
    boxes().push_back(b);
}

// A mailbox of the users of the sample and the demo user's store given as
// text (simserver/README.md, "Object store"), removed at the end.
class Mailbox {
public:
    explicit Mailbox(const std::string& demoStore)
    {
        char pattern[] = "/tmp/amberlin-views-XXXXXX";
        dir_ = mkdtemp(pattern);
        namespace fs = std::filesystem;
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/users");
        fs::create_directory(dir_ + "/store");
        std::ofstream(dir_ + "/store/demo") << demoStore;
    }
    ~Mailbox() { std::filesystem::remove_all(dir_); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A store line of n In Tray messages "Msg 0001" ... in that order.
inline std::string manyMessages(int n)
{
    std::string s;
    char title[32];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(title, sizeof title, "Msg %04d", i);
        s += std::string("message\tIn Tray\t") + title + "\n";
    }
    return s;
}

// The text Imi_ReadLines hands back for lines: two blanks, the line, a newline.
inline std::string asRead(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
}

class ViewLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.ShowX400MsgHeaders = 0;
        tGlobalConfig.IntraySort = SORT_ITEMREF;
        tGlobalConfig.ExpandFolders = 1;
        static FileTypeEntry types[] = {{1166, "Distribution List"}, {1167, "Text"}, {-101, "Folder"}};
        tGlobalConfig.FileTypes = types;
        tGlobalConfig.FileTypeCount = 3;
        Imi_Disconnect();
        Err_Clear();
        fakeview::reset();
        boxes().clear();
        Ser_InstallSessionServices();
        oldHook_ = Ser_SetErrorBoxHook(recordBox);
        resetLogic();
        Ucc_ClearWindowModules();
        UccWindowModule panel{};
        panel.Show = [](WindowRecord* win, int, WindowRecord*) {
            win->Handle = 1;
            win->State = UWL_STATE_SHOWN;
            return 0;
        };
        Ucc_RegisterWindowModule(UCC_KIND_ROOT, panel);
        Sin_RegisterIntray();
        Sms_RegisterMessage();
    }
    void TearDown() override
    {
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        resetLogic();
        Ucc_ClearWindowModules();
        Imi_Disconnect();
        Ser_SetErrorBoxHook(oldHook_);
        tGlobalConfig = saved_;
        Err_Clear();
    }
    static void resetLogic()
    {
        gptIntrayWin = nullptr;
        GlobalInCallbackLoop = 0;
        gReadRef = -1;
        gCancelCurrentRead = 0;
        gptCurrentUpdateWin = nullptr;
        for (int i = 0; i < SMS_MAXWINDOWS; ++i) gMsgsInUse[i] = gMsgsSize[i] = 0;
    }

    // Logs on, builds the root and opens the In Tray (its window shown).
    void openIntray()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
        ASSERT_NE(nullptr, gptIntrayWin);
    }

    // The lines the In Tray should show: its entries in registry order.
    static std::vector<std::string> expectedLines(int limit = 1000)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = gptIntrayWin->FirstChild; c != nullptr && static_cast<int>(out.size()) < limit;
             c = c->Next) {
            out.emplace_back(Ula_FormatChildString(&c->Attr, tGlobalConfig.IntrayLayout, ULA_KIND_INTRAY));
        }
        return out;
    }
    static std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = gptIntrayWin->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        return out;
    }
    // The position of the In Tray entry with that title, 0 when none.
    static int positionOf(const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = gptIntrayWin->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }

    // Opens the In Tray entry with that title as a message; its handle.
    int openMessage(const std::string& title)
    {
        const int pos = positionOf(title);
        EXPECT_NE(0, pos) << title;
        Sin_UserCommand(SIN_CMD_OPEN, &pos, 1);
        WindowRecord* w = gptCurrentUpdateWin;
        return w != nullptr ? w->Handle : 0;
    }

    // The timer: read steps until one ends the read; the number of steps.
    static int driveRead(int limit = 100000)
    {
        int steps = 0;
        int r = 0;
        while (r == 0 && steps < limit) {
            r = Sms_ReadChildren(0, -1);
            ++steps;
        }
        return steps;
    }

    GlobalConfigRecord saved_{};
    SerErrorBoxHook oldHook_ = nullptr;
};

// Commands of one code in the emulator log (field 1 the code).
inline std::vector<std::vector<std::string>> commands(const testsupport::Emulator& sim, const std::string& code)
{
    std::vector<std::vector<std::string>> out;
    for (auto& c : sim.events("command"))
        if (c.size() > 1 && c[1] == code) out.push_back(c);
    return out;
}

}  // namespace viewstest
