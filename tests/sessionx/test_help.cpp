// The help window on a display: a topic requested by number shows the index
// list and the topic's text, read back from the widgets; the list chooses
// topics; Close Help and the modal request; topic 5001 goes to the About
// box; the login window's Help button asks for the login topic.
//
// The help files are written here byte by byte into a fresh folder that
// NLSPATH points at.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "errrec.h"
#include "gconfig.h"
#include "sdialogs.h"
#include "serror.h"
#include "shelp.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "whelp.h"
#include "wlogin.h"
#include "xmwrap.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::compoundText;
using testsupport::pressButton;
using testsupport::waitUntil;
using testsupport::runFromTimer;
using testsupport::toolkit;
using testsupport::waitForWindowManager;

void putBig(std::string& out, long value)
{
    const auto v = static_cast<unsigned long>(value) & 0xFFFFFFFFul;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

struct Topic {
    int number;
    std::string title;
    std::string text;
};

const std::vector<Topic> kTopics = {
    {5003, "Using Help", "Click a title in the Help Index to read it.\n"},
    {5108, "Login Window", "Type your password and press Login.\n"},
    {5100, "In Tray Window", "The In Tray lists the messages delivered to you.\n"},
};

std::vector<std::string> gAbouts;
void recordAbout(const char*, const char* title) { gAbouts.emplace_back(title); }

std::vector<std::string> gErrorTitles;
void recordErrorBox(const char*, const char* title, int) { gErrorTitles.emplace_back(title); }

Widget part(const char* name)
{
    Widget shell = Whp_GetHelpWindow();
    return shell != nullptr ? XtNameToWidget(shell, name) : nullptr;
}

std::vector<std::string> listItems()
{
    std::vector<std::string> items;
    Widget list = part("*hpHelpIndexList");
    if (list == nullptr) return items;
    XmStringTable table = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
    for (int i = 0; i < count; ++i) {
        char* text = nullptr;
        if (XmStringGetLtoR(table[i], XmFONTLIST_DEFAULT_TAG, &text) && text != nullptr) {
            items.emplace_back(text);
            XtFree(text);
        } else {
            items.emplace_back("<unreadable>");
        }
    }
    return items;
}

std::string helpText()
{
    char* value = XmTextGetString(part("*hpMainHelpText"));
    std::string text = value != nullptr ? value : "";
    XtFree(value);
    return text;
}

std::string helpTitle() { return compoundText(part("*hpTextLabel"), XmNlabelString); }

bool mapped(Widget shell)
{
    if (shell == nullptr || !XtIsRealized(shell)) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes)) return false;
    return attributes.map_state != IsUnmapped;
}

// Waits until the shell is shown as the window manager (when one runs) left
// it: its window viewable and the toolkit's size of the shell the size of
// that window on the server, so that the geometry read back is the one in
// force. It waits on time, dispatching the window manager's map and
// configure notifications as they come.
void waitUntilShown(Widget shell)
{
    ASSERT_NE(shell, nullptr);
    Display* display = XtDisplay(shell);
    ASSERT_TRUE(waitUntil([&] {
        XWindowAttributes attributes{};
        if (XtIsRealized(shell) && XGetWindowAttributes(display, XtWindow(shell), &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            Dimension width = 0;
            Dimension height = 0;
            XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
            if (width == attributes.width && height == attributes.height) return true;
        }
        return false;
    })) << "the window was not shown as the window manager left it";
}

class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UxTopLevel = toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        gAbouts.clear();
        gErrorTitles.clear();
        oldAbout_ = Sdg_SetAboutHook(recordAbout);
        oldErrorBox_ = Ser_SetErrorBoxHook(recordErrorBox);
        Err_Clear();
        tGlobalConfig.HelpPos = {0, 0, 0, 0};
    }
    void TearDown() override
    {
        // Leave the window closed for the next test, and let go by the window
        // manager (when one runs), so that the next test's first show does
        // not meet a window it still holds.
        if (mapped(Whp_GetHelpWindow())) Shp_UserCommand(SHP_CMD_CLOSE, 0);
        waitForWindowManager();
        Sdg_SetAboutHook(oldAbout_);
        Ser_SetErrorBoxHook(oldErrorBox_);
    }

    // The help window and its index live for the whole run, so the help
    // files do too: one folder for the test suite, found through NLSPATH.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/amlhelpxXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("NLSPATH", (dir_ + "/%N").c_str(), 1);
        installTopics();
        }
    static void TearDownTestSuite()
    {
        unsetenv("NLSPATH");
        fs::remove_all(dir_);
    }

    static void installTopics()
    {
        std::string index;
        std::string text;
        for (const Topic& t : kTopics) {
            putBig(index, t.number);
            putBig(index, static_cast<long>(text.size()));
            index += t.title;
            index.push_back('\0');
            text += t.text;
        }
        putBig(index, 0);
        putBig(index, static_cast<long>(text.size()));
        index.push_back('\0');
        std::ofstream(dir_ + "/amlinhelp.idx", std::ios::binary) << index;
        std::ofstream(dir_ + "/amlinhelp.txt", std::ios::binary) << text;
    }

    static std::string dir_;

private:
    SdgAboutHook oldAbout_ = nullptr;
    SerErrorBoxHook oldErrorBox_ = nullptr;
};

std::string HelpWindow::dir_;

TEST_F(HelpWindow, ARequestShowsTheIndexAndTheTopicAndTheListChoosesTopics)
{
    Whp_HelpRequest(5100);
    Widget shell = Whp_GetHelpWindow();
    ASSERT_NE(shell, nullptr) << ::testing::PrintToString(gErrorTitles);
    waitUntilShown(shell);
    EXPECT_EQ(gCursorRequestCount, 0);   // the busy cursor is off again

    const char* title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Amberlin Client Help");
    EXPECT_STREQ(XtName(shell), "whelp");
    for (const char* name : {"*form2", "*hpCloseButton", "*panedWindow1", "*hpIndexForm",
                             "*hpIndexLabel", "*hpHelpTextForm"}) {
        EXPECT_NE(part(name), nullptr) << name;
    }
    EXPECT_EQ(compoundText(part("*hpIndexLabel"), XmNlabelString), "Help Index");
    EXPECT_TRUE(XtIsManaged(part("*hpIndexForm")));

    const std::vector<std::string> titles = {"Using Help", "Login Window", "In Tray Window"};
    EXPECT_EQ(listItems(), titles);
    EXPECT_EQ(helpText(), kTopics[2].text);
    EXPECT_EQ(helpTitle(), "In Tray Window");

    // A choice in the list shows that topic.
    for (int position : {2, 1, 3}) {
        SCOPED_TRACE(position);
        XmListSelectPos(part("*hpHelpIndexList"), position, True);
        EXPECT_EQ(helpText(), kTopics[position - 1].text);
        EXPECT_EQ(helpTitle(), kTopics[position - 1].title);
    }

    // The index entry: the list stays, text and title become empty; the
    // list is not filled twice.
    Whp_HelpRequest(SHP_HELP_INDEX);
    EXPECT_EQ(helpText(), "");
    EXPECT_EQ(helpTitle(), "");
    EXPECT_EQ(listItems(), titles);
    EXPECT_TRUE(gErrorTitles.empty());

    // Close Help pops the window down and keeps its size.
    pressButton(part("*hpCloseButton"));
    EXPECT_TRUE(waitUntil([&] { return !mapped(shell); }));
    EXPECT_EQ(tGlobalConfig.HelpPos.width, 550);
    EXPECT_EQ(tGlobalConfig.HelpPos.height, 600);
}

TEST_F(HelpWindow, TheWindowTakesTheSavedSizeButNeverAnUnreadableOne)
{
    const struct {
        WindowPos saved;
        int width, height;
    } cases[] = {{{10, 10, 480, 520}, 480, 520},
                 {{10, 10, 200, 80}, WHP_MINWIDTH, WHP_MINHEIGHT},   // the compiled default
                 {{10, 10, 640, 100}, 640, WHP_MINHEIGHT}, {{10, 10, 300, 700}, WHP_MINWIDTH, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.width);
        tGlobalConfig.HelpPos = c.saved;
        Whp_HelpRequest(5003);
        waitUntilShown(Whp_GetHelpWindow());
        EXPECT_EQ(helpTitle(), "Using Help");
        Shp_UserCommand(SHP_CMD_CLOSE, 0);
        EXPECT_EQ(tGlobalConfig.HelpPos.width, c.width);
        EXPECT_EQ(tGlobalConfig.HelpPos.height, c.height);
        // The next size is asked of a window that the window manager has
        // let go, as when the user opens help again later.
        waitForWindowManager();
    }
}

TEST_F(HelpWindow, TheWindowKeepsItsOwnCursor)
{
    // The busy cursor goes on every registered window: the help window,
    // shown or closed, is never among them, so that help can be read while
    // a command runs.
    const auto registered = [](Widget shell) {
        for (int i = 0; i < gSimpleWinCount; ++i)
            if (gSimpleWinList[i].window == XtWindow(shell)) return true;
        for (int i = 0; i < gWinCount; ++i)
            if (gWinInfoList[i].window == XtWindow(shell)) return true;
        return false;
    };
    Whp_HelpRequest(5003);
    Widget shell = Whp_GetHelpWindow();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(waitUntil([&] { return mapped(shell); }));
    EXPECT_FALSE(registered(shell));
    Shp_UserCommand(SHP_CMD_CLOSE, 0);
    EXPECT_FALSE(registered(shell));
}

TEST_F(HelpWindow, AModalRequestReturnsOnlyWhenTheWindowIsClosed)
{
    int waitingInside = -1;
    std::string textInside;
    runFromTimer([&] {
        waitingInside = Whp_ModalRequestWaiting();
        textInside = helpText();
        pressButton(part("*hpCloseButton"));
    }, 50);
    Whp_HelpRequestModal(5003);
    EXPECT_EQ(waitingInside, 1);
    EXPECT_EQ(textInside, kTopics[0].text);
    EXPECT_EQ(Whp_ModalRequestWaiting(), 0);
    EXPECT_FALSE(mapped(Whp_GetHelpWindow()));
}

TEST_F(HelpWindow, AFailedRequestClosesTheWindowAndTheModalFormReturnsAtOnce)
{
    // The index file has gone (the list may have been filled before).
    const std::string index = dir_ + "/amlinhelp.idx";
    ASSERT_EQ(std::rename(index.c_str(), (index + ".away").c_str()), 0);
    Whp_HelpRequestModal(5108);
    ASSERT_EQ(std::rename((index + ".away").c_str(), index.c_str()), 0);
    EXPECT_EQ(Whp_ModalRequestWaiting(), 0);
    ASSERT_EQ(gErrorTitles.size(), 1u);
    EXPECT_EQ(gErrorTitles[0], "Error No. 1650-1602");
    Widget shell = Whp_GetHelpWindow();
    ASSERT_NE(shell, nullptr);
    // The window was popped up and down again at once: a window manager
    // maps it when it comes to the first and takes it away at the second.
    waitForWindowManager();
    EXPECT_FALSE(mapped(shell));
}

TEST_F(HelpWindow, TheAboutTopicOpensTheAboutBox)
{
    for (auto request : {Whp_HelpRequest, Whp_HelpRequestModal}) {
        gAbouts.clear();
        request(SHP_HELP_ABOUT);
        ASSERT_EQ(gAbouts.size(), 1u);
        EXPECT_FALSE(mapped(Whp_GetHelpWindow()));
    }
    EXPECT_TRUE(gErrorTitles.empty());
}

TEST_F(HelpWindow, TheLoginWindowsHelpButtonShowsTheLoginTopic)
{
    Widget login = Wlo_ShowLoginWindow(0, 0, 0, 0, "Amberlin user 'A' on server 'B'");
    ASSERT_NE(login, nullptr);
    Widget help = XtNameToWidget(login, "*loHelpButtonGgt");
    ASSERT_NE(help, nullptr);
    pressButton(help);
    waitUntilShown(Whp_GetHelpWindow());
    EXPECT_EQ(helpText(), kTopics[1].text);
    EXPECT_EQ(helpTitle(), "Login Window");
    Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
