// What the whole-program tests of the text, list and send windows share: the
// fixture that needs the installed site files and a window manager, waiting
// for a window to go, the emulator's commands of one code, and an item of a
// Filing Cabinet folder as a session of the test process downloads it.
#pragma once

#include <gtest/gtest.h>

#include "emulator.h"
#include "programrun.h"
#include "xenv.h"

#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "uwinlist.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace programtest {

class ComposeViewsUnderX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programtest::siteFilesInstalled())
            << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
        ASSERT_TRUE(testsupport::startWindowManager());
    }
};

// Waits (at most kWaitSeconds) until no window's name matches; false if one still does.
inline bool waitForGone(const std::string& namePattern)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
    while (programtest::windowShown(namePattern)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline std::vector<std::vector<std::string>> commandsOf(const testsupport::Emulator& sim, const std::string& code)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& line : sim.events("command"))
        if (line.size() > 1 && line[1] == code) out.push_back(line);
    return out;
}

// The reads the emulator has sent to their ends: its replies to command 131
// whose marker (r7) is 2, the item's last line.
inline std::size_t readsEnded(const testsupport::Emulator& sim)
{
    std::size_t ended = 0;
    for (const auto& line : sim.events("reply"))
        if (line.size() > 8 && line[1] == "131" && line[8] == "2") ++ended;
    return ended;
}

// The content of the item of that type and title in a folder of the Filing
// Cabinet, as a session of the test process downloads it (the program has
// gone); "<not found>" when there is none.
inline std::string storedItem(const std::string& folder, const std::string& title, int type,
                              const std::string& local)
{
    const GlobalConfigRecord saved = tGlobalConfig;
    tGlobalConfig = Sco_DefaultConfiguration();
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    std::string out = "<not found>";
    int stamp = 0;
    const int root = Imi_Login("amberlin", &stamp);
    EXPECT_NE(root, -1) << tGlobalError.lowNumber;
    WindowRecord* cabinet = Uwl_AddNewWin("", "", "", "", "");
    WindowRecord* inner = Uwl_AddNewWin("", "", "", "", "");
    int count = 0;
    if (root != -1 && Imi_PrepareList(root, 4, &cabinet->ListRef, &count) == 0 &&
        Imi_ListChildren(cabinet, nullptr) == 0) {
        for (const ChildRecord* c = cabinet->FirstChild; c != nullptr; c = c->Next) {
            if (folder != c->Attr.Title) continue;
            if (Imi_PrepareList(cabinet->ListRef, c->Attr.ItemRef, &inner->ListRef, &count) != 0 ||
                Imi_ListChildren(inner, nullptr) != 0)
                break;
            for (const ChildRecord* t = inner->FirstChild; t != nullptr; t = t->Next) {
                if (title != t->Attr.Title) continue;
                if (Imi_DownloadItem(inner->ListRef, t->Attr.ItemRef, type, local.c_str()) >= 0) {
                    std::ifstream in(local, std::ios::binary);
                    std::stringstream ss;
                    ss << in.rdbuf();
                    out = ss.str();
                }
            }
        }
    }
    Uwl_DeleteWin(inner);
    Uwl_DeleteWin(cabinet);
    Imi_Disconnect();
    tGlobalConfig = saved;
    return out;
}

}  // namespace programtest
