// The set-up the text, list and send window logic tests share: a mailbox
// folder built for the test (with its own temporary folder as TMPDIR), the
// emulator serving it and a logged-on client, the containers shown by
// stand-in modules, the error and question boxes scripted, and what the tests
// read back (entries by title, the emulator's command log, files left behind).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "textsamples.h"
#include "emulator.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "sdialogs.h"
#include "sdistl.h"
#include "serror.h"
#include "uparse.h"
#include "ucontain.h"
#include "uwinlist.h"

namespace composetest {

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

// The next scripted answer of a question box (1 when none is left).
inline int nextAnswer(std::deque<int>& answers)
{
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

using testsupport::CharacterType;
using testsupport::linesOf;

// The line that the record of each line position of an open list makes, in
// line order: what the list's pane must show while lines and records are in
// step. The record file is read directly, not through the list logic.
inline std::vector<std::string> recordLines(const WindowRecord* list)
{
    std::vector<std::string> out;
    if (list == nullptr || list->Slot < 0 || list->Slot >= SDL_MAXLISTS) return out;
    const DLInfo& info = gtDLInfo[list->Slot];
    for (int i = 1; i <= info.count; ++i) {
        TfStatus status{};
        TfRecord record;
        if (xtf_GotoRecord(&status, info.file, info.lines[i]) != 0 ||
            xtf_ReadRecord(&status, info.file, &record) != 0) {
            out.push_back("<no record at " + std::to_string(info.lines[i]) + ">");
            continue;
        }
        out.emplace_back(lSdl_MakeDLLine(&record));
    }
    return out;
}

// The display names of a list file's name records, in file order.
inline std::vector<std::string> namesIn(const std::string& file)
{
    std::vector<std::string> out;
    std::size_t at = 8;
    auto u32 = [&](std::size_t p) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 3]));
    };
    while (at + 25 <= file.size()) {
        const std::uint32_t length = u32(at);
        if (length < 16 || at + length > file.size()) break;
        const std::uint32_t type = u32(at + 4);
        if (type >= 22000 && type <= 22300 && type % 100 == 0) {
            char display[UPA_DISPLAYSIZE];
            Upa_FormatName(file.substr(at + 24, length - 25).c_str(), display);
            out.emplace_back(display);
        }
        at += length;
    }
    return out;
}

class ComposeFixture : public ::testing::Test {
protected:
    // Builds the folder of the test: mailbox/users (the shipped one),
    // mailbox/store/demo with that store, and tmp, which becomes TMPDIR.
    void makeMailbox(const char* pattern, const std::string& store)
    {
        std::string name = pattern;
        dir_ = mkdtemp(name.data());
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
    }

    // Keeps the configuration for TearDown and sets what every test needs:
    // the emulator's address, the demo user, no trace, entries by reference.
    void configure()
    {
        saved_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "%s", host_.c_str());
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.IntraySort = SORT_ITEMREF;
    }

    void installBoxes(SerErrorBoxHook box, SdgQuestionHook question)
    {
        Ser_InstallSessionServices();
        oldBox_ = Ser_SetErrorBoxHook(box);
        oldQuestion_ = Sdg_SetQuestionHook(question);
    }

    // Containers of these kinds are shown by a stand-in that only marks them shown.
    static void registerContainers(std::initializer_list<ObjectType> kinds)
    {
        Ucc_ClearWindowModules();
        UccWindowModule container{};
        container.Show = [](WindowRecord* win, int, WindowRecord*) {
            win->Handle = 9000;
            win->State = UWL_STATE_SHOWN;
            return 0;
        };
        container.Hide = [](WindowRecord* win) { win->State = UWL_STATE_HALFOPEN; };
        for (ObjectType kind : kinds) Ucc_RegisterWindowModule(kind, container);
    }

    // Starts the emulator on the mailbox, logs on, opens the user's folder and
    // its entry at that position; that container's record in *opened.
    void logOn(int position, WindowRecord** opened)
    {
        sim_ = std::make_unique<testsupport::Emulator>(
            testsupport::EmulatorOptions{
                .faults = faults_, .mailbox = dir_ + "/mailbox", .host = host_, .dumpStore = dumpStore_});
        ASSERT_TRUE(sim_->ok()) << sim_->output();
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, position, UCC_MODE_EDIT)) << tGlobalError.lowText;
        *opened = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, position)->Attr.ItemRef);
        ASSERT_NE(nullptr, *opened);
    }

    static void deleteWindows()
    {
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
    }

    // Closes the list files the list logic still holds and empties its slots.
    static void closeListSlots()
    {
        for (int slot = 0; slot < SDL_MAXLISTS; ++slot) {
            if (gtDLInfo[slot].file != 0) {
                TfStatus s{};
                xtf_CloseFile(&s, gtDLInfo[slot].file);
            }
            std::free(gtDLInfo[slot].lines);
            gtDLInfo[slot] = DLInfo{};
        }
    }

    // Logs off, stops the emulator, puts back the boxes, the configuration and
    // TMPDIR, and removes the folder of the test.
    void finish()
    {
        Imi_Disconnect();
        sim_.reset();
        Ser_SetErrorBoxHook(oldBox_);
        Sdg_SetQuestionHook(oldQuestion_);
        tGlobalConfig = saved_;
        Err_Clear();
        if (hadTmpDir_) {
            setenv("TMPDIR", oldTmpDir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(dir_);
    }

    // The position of the container's entry with that title, 0 when none.
    static int positionOf(const WindowRecord* container, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = container->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }

    // Opens the container's entry with that title; its record (NULL when the
    // open failed).
    static WindowRecord* openEntry(WindowRecord* container, const std::string& title, int mode)
    {
        const int pos = positionOf(container, title);
        EXPECT_NE(0, pos) << title;
        if (Ucc_OpenChild(container, pos, mode) != 0) return nullptr;
        return Uwl_FindOpenWindow(container, Uwl_FindChildByNo(container, pos)->Attr.ItemRef);
    }

    // The fake view's window of that record; a blank one (and a failure
    // saying what) when the record has none.
    template <class Window, class Lookup>
    static Window& shownBy(const WindowRecord* win, Lookup lookup, const char* what)
    {
        static Window none;
        Window* w = win != nullptr ? lookup(win->Handle) : nullptr;
        EXPECT_NE(nullptr, w) << what;
        return w != nullptr ? *w : none;
    }

    // The content of the container's entry with that title as the server holds it now.
    std::string storedIn(const WindowRecord* container, const std::string& title, ObjectType type)
    {
        const ChildRecord* entry = Uwl_FindChildByNo(container, positionOf(container, title));
        if (entry == nullptr) return "<no entry>";
        const std::string local = dir_ + "/stored";
        if (Imi_DownloadItem(container->ListRef, entry->Attr.ItemRef, type, local.c_str()) < 0)
            return "<download failed>";
        std::string content = readFile(local);
        std::filesystem::remove(local);
        return content;
    }

    // Commands of one code in the emulator log (each: "command", code, fields...).
    std::vector<std::vector<std::string>> commands(const std::string& code) const
    {
        std::vector<std::vector<std::string>> out;
        for (auto& c : sim_->events("command"))
            if (c.size() > 1 && c[1] == code) out.push_back(c);
        return out;
    }

    // Files in the temporary folder that were not there at baseline_.
    std::vector<std::string> tmpFiles() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_ + "/tmp")) {
            if (std::find(baseline_.begin(), baseline_.end(), e.path().string()) == baseline_.end())
                out.push_back(e.path().string());
        }
        return out;
    }

    // Scripted faults of the emulator that logOn() starts.
    std::vector<std::string> faults_;
    // Its loopback address (the client's port on an address of the test's
    // own needs no port lock) and whether it dumps its store when stopped.
    std::string host_ = "127.0.0.1";
    bool dumpStore_ = false;
    std::vector<std::string> baseline_;
    std::string dir_;
    std::string oldTmpDir_;
    bool hadTmpDir_ = false;
    std::unique_ptr<testsupport::Emulator> sim_;
    GlobalConfigRecord saved_{};
    SerErrorBoxHook oldBox_ = nullptr;
    SdgQuestionHook oldQuestion_ = nullptr;
};

}  // namespace composetest
