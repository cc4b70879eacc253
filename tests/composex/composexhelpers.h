// What the compose window tests on an X server share: the error and question
// boxes recorded (the questions answered from a script), reading and driving
// the real widgets (a named child, a text's value, a shell's title and
// whether it is mapped, the window manager's Close), and the fixture of the
// item windows: a mailbox of the test served by the emulator, a logged-on
// client with the Filing Cabinet open and shown by a stand-in module.
#pragma once

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulator.h"
#include "xtoolkit.h"

#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "uwinlist.h"
#include "uxruntime.h"

namespace composextest {

inline std::vector<std::string> gErrorTitles;
inline std::vector<std::string> gQuestions;
inline std::deque<int> gAnswers;  // answers of the question box, in order (default 1)

inline void recordBox(const char*, const char* title, int) { gErrorTitles.emplace_back(title); }

inline int answer(const char* question, const char*, const char*, const char*)
{
    gQuestions.emplace_back(question);
    if (gAnswers.empty()) return 1;
    const int a = gAnswers.front();
    gAnswers.pop_front();
    return a;
}

inline Widget child(Widget top, const char* name)
{
    Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
    EXPECT_NE(w, nullptr) << "no widget " << name;
    return w;
}

inline std::string textOf(Widget text)
{
    char* value = XmTextGetString(text);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

inline std::string titleOf(Widget shell)
{
    const char* title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    return title != nullptr ? title : "";
}

// Whether the shell's window is on the screen (never, before it is realized).
inline bool isMapped(Widget shell)
{
    if (shell == nullptr || !XtIsRealized(shell)) return false;
    XSync(XtDisplay(shell), False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) == 0) return false;
    return attributes.map_state != IsUnmapped;
}

// The window manager's Close: WM_DELETE_WINDOW sent to the shell.
inline void sendDeleteWindow(Widget shell)
{
    Display* display = XtDisplay(shell);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
    XSync(display, False);
}

// An item window (text or distribution list) opened from the Filing Cabinet.
class ItemWindowTest : public ::testing::Test {
protected:
    // The first half of SetUp: the mailbox folder with the shipped users and
    // that store, the default configuration for the demo user, the boxes
    // recorded and the containers shown by a stand-in. The item's own module
    // is registered after this, before logOn().
    void prepare(const char* pattern, const char* store)
    {
        UxTopLevel = testsupport::toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        std::string name = pattern;
        dir_ = mkdtemp(name.data());
        namespace fs = std::filesystem;
        fs::create_directories(dir_ + "/store");
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/users");
        std::ofstream(dir_ + "/store/demo") << store;

        tGlobalConfig = Sco_DefaultConfiguration();
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        Err_Clear();
        gErrorTitles.clear();
        gQuestions.clear();
        gAnswers.clear();
        Ser_InstallSessionServices();
        previousBox_ = Ser_SetErrorBoxHook(recordBox);
        previousQuestion_ = Sdg_SetQuestionHook(answer);
        Ucc_ClearWindowModules();
        UccWindowModule container{};
        container.Show = [](WindowRecord* win, int, WindowRecord*) {
            win->Handle = 9000;
            win->State = UWL_STATE_SHOWN;
            return 0;
        };
        for (ObjectType kind : {UCC_KIND_ROOT, OBJ_FILINGCABINET}) Ucc_RegisterWindowModule(kind, container);
    }

    // The second half: the emulator on the mailbox, the logon and the Filing Cabinet.
    void logOn()
    {
        testsupport::EmulatorOptions options;
        options.mailbox = dir_;
        options.faults = faults_;
        sim_ = std::make_unique<testsupport::Emulator>(options);
        ASSERT_TRUE(sim_->ok()) << sim_->output();
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 4)->Attr.ItemRef);
        ASSERT_NE(nullptr, cabinet_);
    }

    // TearDown: the item windows of that type still shown are hidden first.
    void finish(ObjectType type, void (*hide)(WindowRecord*))
    {
        for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
            if (w->Attr.Type == type && w->State == UWL_STATE_SHOWN) hide(w);
        }
        Imi_Disconnect();
        while (Uwl_GetFirstWindow() != nullptr) Uwl_DeleteWin(Uwl_GetFirstWindow());
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        Ucc_ClearWindowModules();
        Ucc_SetOpenPrintHook(type, nullptr);
        Ucc_SetMergeHook(type, nullptr);
        testsupport::processPending();
        Ser_SetErrorBoxHook(previousBox_);
        Sdg_SetQuestionHook(previousQuestion_);
        tGlobalConfig = Sco_DefaultConfiguration();
        GlobalInCallbackLoop = 0;
        GlobalOpenEditCount = 0;
        Err_Clear();
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    int position(const std::string& title) const
    {
        int n = 1;
        for (const ChildRecord* c = cabinet_->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }

    // Opens the Filing Cabinet's item with that title and waits until the
    // shell of its window is mapped.
    WindowRecord* openItem(const std::string& title, int mode, Widget (*shellOf)(WindowHandle))
    {
        const int pos = position(title);
        EXPECT_NE(0, pos);
        EXPECT_EQ(0, Ucc_OpenChild(cabinet_, pos, mode)) << tGlobalError.lowText;
        WindowRecord* win = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, pos)->Attr.ItemRef);
        EXPECT_NE(nullptr, win);
        if (win != nullptr) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(shellOf(win->Handle)); }));
        }
        return win;
    }

    std::string dir_;
    std::vector<std::string> faults_;  // scripted faults of the emulator logOn() starts
    std::unique_ptr<testsupport::Emulator> sim_;
    WindowRecord* cabinet_ = nullptr;
    SerErrorBoxHook previousBox_ = nullptr;
    SdgQuestionHook previousQuestion_ = nullptr;
};

}  // namespace composextest
