// Shared set-up of the distribution-list logic tests: a small mailbox built
// for the test (with the name directory of name checks) and served by the
// emulator, a logged-on client with the real object layer (containers shown
// by stand-in modules, lists by the real list logic on the recording view
// fake), temporary files kept in a folder of the test, and the question box
// and error box scripted. Also hand-built records of the list file format.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
#include "fakewdistl.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfigauto.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "sdistl.h"
#include "serror.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "uparse.h"

namespace dltest {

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
inline std::deque<int> gAnswers;  // answers of the question box, in order (default 1)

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

// ---- The list file, byte by byte ----

inline std::string be32(std::uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}
inline std::string be16(unsigned v)
{
    return std::string{static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
}

// A name record: the length, the category, alternative position and count,
// status word, six zero bytes, acknowledgement word and the NUL-ended name.
inline std::string nameRecord(int category, const std::string& orName, unsigned status = 0, unsigned ack = 0,
                              std::uint32_t altPos = 0, unsigned altCount = 0)
{
    return be32(static_cast<std::uint32_t>(25 + orName.size())) + be32(static_cast<std::uint32_t>(category)) +
           be32(altPos) + be16(altCount) + be16(status) + std::string(6, '\0') + be16(ack) + orName +
           std::string(1, '\0');
}

inline std::string countRecord(unsigned total, unsigned from, unsigned to, unsigned cc, unsigned bcc)
{
    return be32(36) + be32(20010) + std::string(7, '\0') + std::string(1, '\x28') + be32(0) + be16(total) +
           be16(from) + be16(to) + be16(cc) + be16(bcc) + be16(0) + be32(0);
}

inline std::string headerRecord()
{
    return be32(36) + be32(1100) + std::string(7, '\0') + std::string(1, '\x28') + be16(1) + be16(0) + be16(2) +
           be16(1000) + std::string(8, '\0') + be32(0);
}

inline std::string alternativeRecord(const std::string& orName)
{
    return be32(static_cast<std::uint32_t>(25 + orName.size())) + be32(22500) + std::string(7, '\0') +
           std::string(1, '\x28') + std::string(8, '\0') + orName + std::string(1, '\0');
}

inline std::string fileHeader()
{
    return be32(12345678) + be32(1);
}

// The records of a list file after its 8-byte header: type and bytes.
struct RawRecord {
    int type = 0;
    std::string bytes;
};

inline std::vector<RawRecord> recordsOf(const std::string& file)
{
    std::vector<RawRecord> out;
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        auto u32 = [&](std::size_t p) {
            return (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p])) << 24) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 1])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 2])) << 8) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(file[p + 3]));
        };
        const std::uint32_t length = u32(at);
        if (length < 16 || at + length > file.size()) break;
        out.push_back(RawRecord{static_cast<int>(u32(at + 4)), file.substr(at, length)});
        at += length;
    }
    return out;
}

inline std::string display(const std::string& orName)
{
    char out[UPA_DISPLAYSIZE];
    Upa_FormatName(orName.c_str(), out);
    return out;
}

// ORNames of the name directory and the store.
inline const std::string kDemo = "DEMO\x1d\x1d\x1d\x1dORG";
inline const std::string kAliceBrown = "Brown\x1d" "Alice\x1d\x1d\x1dResearch\x1d\x1d\x1d\x1dGlobex\x1dGB";
inline const std::string kBobBrown = "Brown\x1d" "Bob\x1d\x1d\x1dSales\x1d\x1d\x1d\x1dGlobex\x1dGB";
inline const std::string kCarol = "Browning\x1d" "Carol\x1d\x1d\x1dLegal\x1d\x1d\x1d\x1dGlobex\x1dGB";
inline const std::string kMiller = "Miller\x1d" "Ann\x1d\x1d\x1d\x1d\x1d\x1d\x1d" "Acme\x1dUS";

inline const std::string kZoeBrown = "Brown\x1d" "Zoe\x1d\x1d\x1dLegal\x1d\x1d\x1d\x1dGlobex\x1dGB";

// The name directory: three Browns, one Browning, one Miller.
inline const char* kNames =
    "Brown\\x1dAlice\\x1d\\x1d\\x1dResearch\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
    "Brown\\x1dZoe\\x1d\\x1d\\x1dLegal\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
    "Brown\\x1dBob\\x1d\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
    "Browning\\x1dCarol\\x1d\\x1d\\x1dLegal\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
    "Miller\\x1dAnn\\x1d\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n";

inline const char* kStore =
    "dl\tFiling Cabinet\tTeam\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "cc\tMiller\\x1dAnn\\x1d\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "dl\tFiling Cabinet\tOther\n"
    "bcc\tZed\n"
    "from\tAdams\n"
    "dl\tFiling Cabinet\tEmpty\n"
    "dl\tFiling Cabinet\tThird\n"
    "dl\tFiling Cabinet\tFourth\n"
    "dl\tFiling Cabinet\tFifth\n"
    "text\tFiling Cabinet\tNotes\n"
    "| a text\n"
    "message\tOut Tray\tDraft\n"
    "part\tdl\tDistribution\n"
    "to\tMiller\\x1dAnn\\x1d\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "part\ttext\tMessage text\n"
    "| Hi\n";

class DLLogic : public composetest::ComposeFixture {
protected:
    void SetUp() override { start(kStore); }

    void start(const std::string& store)
    {
        makeMailbox("/tmp/amberlin-dl-XXXXXX", store);
        writeFile(dir_ + "/mailbox/names", kNames);
        configure();
        tGlobalConfig.AutoCheck = 0;
        tGlobalConfig.NameCheckTimeout = 30;
        tGlobalConfig.FileCabinetSort = SORT_ITEMREF;
        for (auto& p : tGlobalConfig.DLPos) p = WindowPos{0, 0, 0, 0};

        Imi_Disconnect();
        Err_Clear();
        fakewdistl::reset();
        gBoxes.clear();
        gQuestions.clear();
        gAnswers.clear();
        installBoxes(recordBox, answer);
        resetLogic();
        registerContainers({UCC_KIND_ROOT, OBJ_INTRAY, OBJ_OUTTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE});
        Sdl_RegisterDistList();

        logOn(4, &cabinet_);
        if (HasFatalFailure()) return;
        baseline_.clear();
        baseline_ = tmpFiles();
    }

    void TearDown() override
    {
        lSdl_AlternatesDone();
        deleteWindows();
        closeListSlots();
        resetLogic();
        Ucc_ClearWindowModules();
        Ucc_SetOpenPrintHook(OBJ_DISTLIST, nullptr);
        Ucc_SetMergeHook(OBJ_DISTLIST, nullptr);
        Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
        finish();
    }

    // Starts the test again (new mailbox, emulator and logon) with these
    // scripted faults.
    void restartWith(std::vector<std::string> faults)
    {
        TearDown();
        faults_ = std::move(faults);
        SetUp();
    }

    static void resetLogic()
    {
        GlobalInCallbackLoop = 0;
        GlobalOpenEditCount = 0;
        gptCurrentSendWinDL = nullptr;
        gLastCheckAckCount = 0;
        for (int& slot : gDLsInUse) slot = 0;
        for (int& open : gAAFilesOpen) open = 0;
        for (auto& name : gszAAFileNames) name[0] = '\0';
    }

    int position(const std::string& title) const { return positionOf(cabinet_, title); }

    // Opens the Filing Cabinet's list with that title; its record (NULL when
    // the open failed).
    WindowRecord* openList(const std::string& title, int mode = UCC_MODE_EDIT)
    {
        return openEntry(cabinet_, title, mode);
    }

    // The item's content as the server holds it now.
    std::string stored(const std::string& title) { return storedIn(cabinet_, title, OBJ_DISTLIST); }

    static fakewdistl::Window& shown(const WindowRecord* win)
    {
        return shownBy<fakewdistl::Window>(win, fakewdistl::window, "no list window shown");
    }

    static DLInfo& info(const WindowRecord* win) { return gtDLInfo[win->Slot]; }
    // The local copy as it stands (the record file's buffer written out).
    static std::string localFile(const WindowRecord* win)
    {
        TfStatus s{};
        if (info(win).file != 0) xtf_FlushFile(&s, info(win).file);
        return readFile(info(win).path);
    }

    // Sends a command as the window would.
    static void command(const WindowRecord* win, int code, std::vector<int> selected = {}, const std::string& text = "")
    {
        Sdl_UserCommand(win->Handle, code, selected.empty() ? nullptr : selected.data(),
                        static_cast<int>(selected.size()), text.c_str());
    }

    // The line the window shows for a name record with no marks.
    static std::string plainLine(const std::string& category, const std::string& orName)
    {
        return "      " + category + display(orName);
    }

    WindowRecord* cabinet_ = nullptr;
};

}  // namespace dltest
