// The keys of the full, X.400 and foreign address dialogs, pressed as the
// user presses them: key events sent through the X server to the dialog's
// shell, which has the input focus, and handed by the toolkit to the widget
// with the keyboard focus. Return (or Enter) on a focused Cancel cancels
// and on a focused Help shows the dialog's topic and leaves the dialog as it
// was; Return in a field, on OK, and on the X.400 Address or Foreign Address
// button after its dialog has closed is OK.
#include <gtest/gtest.h>

#include "emulator.h"
#include "xtoolkit.h"

#include "composexhelpers.h"

#include "deadline.h"
#include "dextadr.h"
#include "sdistl.h"
#include "wdistl.h"
#include "whelp.h"
#include "xmwrap.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace composextest;

constexpr int kFull = 1;
constexpr int kX400 = 2;
constexpr int kForeign = 3;
constexpr int kCancel = 2;

bool up(int kind)
{
    Widget dialog = Wex_GetDialog(kind);
    return dialog != nullptr && XtIsManaged(dialog) && isMapped(XtParent(dialog));
}

Widget shellOf(int kind)
{
    return XtParent(Wex_GetDialog(kind));
}

// The name of the widget (or gadget) with the keyboard focus in the dialog.
std::string focusIn(int kind)
{
    Widget focus = XmGetFocusWidget(Wex_GetDialog(kind));
    return focus != nullptr ? XtName(focus) : "<none>";
}

bool helpUp()
{
    return isMapped(Whp_GetHelpWindow());
}

// The texts of every field of the dialog.
std::vector<std::string> fieldsOf(int kind)
{
    std::vector<std::string> texts;
    for (int k = 1; Wex_GetField(kind, k) != nullptr; ++k) texts.push_back(textOf(Wex_GetField(kind, k)));
    return texts;
}

std::string entryText(Widget entry)
{
    char* value = XmTextFieldGetString(entry);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

// A key pressed and released: sent through the server to the dialog's
// shell, where the toolkit gives it to the widget with the keyboard focus.
void pressKey(int kind, KeySym key, unsigned int modifiers)
{
    Widget shell = shellOf(kind);
    Display* display = XtDisplay(shell);
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = XtWindow(shell);
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.state = modifiers;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    event.xkey.same_screen = True;
    XSendEvent(display, event.xkey.window, False, NoEventMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display, event.xkey.window, False, NoEventMask, &event);
    XFlush(display);
}

// Steps that run one after another from timers, each inside whatever loop
// runs when it is due (the dialogs' and the help window's own loops): a
// step's action runs once its condition holds. A condition that does not
// hold within ten seconds fails the test and ends the script: the help
// window and every dialog still up are closed, so that their loops end.
class KeyScript {
public:
    KeyScript() = default;
    KeyScript(const KeyScript&) = delete;
    KeyScript& operator=(const KeyScript&) = delete;
    ~KeyScript()
    {
        if (timer_ != 0) XtRemoveTimeOut(timer_);
    }

    void then(std::string what, std::function<bool()> ready, std::function<void()> act = {})
    {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    }

    void start()
    {
        next_ = 0;
        due_ = std::chrono::steady_clock::now() + kWait;
        schedule();
    }

    bool over() const { return failed_ || next_ >= steps_.size(); }
    bool failed() const { return failed_; }

    // ---- Steps the cases are made of ----

    // The dialog comes up with the keyboard focus in its first field; its
    // shell gets the input focus, as the window manager gives it to a window
    // that comes up (or back when the dialog over it has closed).
    void dialogUp(int kind, const std::string& firstFocus)
    {
        then("dialog " + std::to_string(kind) + " up, the focus in " + firstFocus,
             [kind, firstFocus] { return up(kind) && focusIn(kind) == firstFocus; });
        inputFocus(kind);
    }

    void inputFocus(int kind)
    {
        then("dialog " + std::to_string(kind) + " up", [kind] { return up(kind); }, [kind] {
            Widget shell = shellOf(kind);
            XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToParent, CurrentTime);
        });
        then("the input focus on dialog " + std::to_string(kind), [kind] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(XtDisplay(shellOf(kind)), &focus, &revert);
            return focus == XtWindow(shellOf(kind));
        });
    }

    // The user's edit: the field's text replaced.
    void edit(int kind, int dialogField, const std::string& text)
    {
        then("", [] { return true; },
             [kind, dialogField, text] { XmTextSetString(Wex_GetField(kind, dialogField), text.c_str()); });
    }

    // A key that moves the keyboard focus, pressed count times; each press
    // waits until the focus has moved, and then it is on focusAfter.
    void move(int kind, const std::string& keyName, KeySym key, unsigned int modifiers, int count,
              const std::string& focusAfter)
    {
        auto before = std::make_shared<std::string>();
        for (int k = 0; k < count; ++k) {
            then("", [] { return true; }, [kind, key, modifiers, before] {
                *before = focusIn(kind);
                pressKey(kind, key, modifiers);
            });
            then(keyName + " moves the focus from where it was",
                 [kind, before] { return focusIn(kind) != *before; });
        }
        then("the focus on " + focusAfter + " after " + keyName, [kind, focusAfter] {
            return focusIn(kind) == focusAfter;
        });
    }

    void press(int kind, KeySym key)
    {
        then("", [] { return true; }, [kind, key] { pressKey(kind, key, 0); });
    }

    void gone(int kind)
    {
        then("dialog " + std::to_string(kind) + " gone", [kind] { return !up(kind); });
    }

private:
    static constexpr std::chrono::seconds kWait{10};

    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    static void fire(XtPointer self, XtIntervalId*)
    {
        static_cast<KeyScript*>(self)->poll();
    }

    void schedule()
    {
        timer_ = XtAppAddTimeOut(testsupport::toolkit().app, 20, fire, this);
    }

    void poll()
    {
        timer_ = 0;
        // Every step whose condition holds runs at once.
        while (next_ < steps_.size() && steps_[next_].ready()) {
            Step& step = steps_[next_++];
            if (step.act) step.act();
            due_ = std::chrono::steady_clock::now() + kWait;
        }
        if (next_ >= steps_.size()) return;
        if (std::chrono::steady_clock::now() > due_) {
            std::string focus;
            for (int kind : {kFull, kX400, kForeign})
                if (up(kind)) focus += " " + std::to_string(kind) + ": " + focusIn(kind);
            ADD_FAILURE() << "waited in vain: " << steps_[next_].what << " (dialogs up, their focus:" << focus
                          << ")";
            failed_ = true;
            giveUp();
            return;
        }
        schedule();
    }

    static void giveUp()
    {
        if (helpUp()) testsupport::pressButton(child(Whp_GetHelpWindow(), "hpCloseButton"));
        for (int kind : {kForeign, kX400, kFull})
            if (up(kind)) testsupport::pressButton(Wex_GetButton(kind, kCancel));
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool failed_ = false;
    XtIntervalId timer_ = 0;
    std::chrono::steady_clock::time_point due_{};
};

const char* kStore =
    "dl\tFiling Cabinet\tTeam\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n";

class AddressDialogKeys : public ItemWindowTest {
protected:
    void SetUp() override
    {
        // A case that fails waits ten seconds for what does not come.
        testsupport::setDeadline(100);
        prepare("/tmp/amberlin-adk-XXXXXX", kStore);
        tGlobalConfig.AutoCheck = 0;
        Sdl_RegisterDistList();
        for (int& slot : gDLsInUse) slot = 0;
        logOn();
    }

    void TearDown() override { finish(OBJ_DISTLIST, Sdl_HideDLWindow); }

    // The list's entry field holds entry; "More>" opens the full dialog, in
    // which the script runs. Returns the entry field's text once the dialog
    // has closed.
    std::string run(const std::string& entry, KeyScript& script)
    {
        if (win_ == nullptr) win_ = openItem("Team", UCC_MODE_EDIT, Wdl_GetShell);
        EXPECT_NE(nullptr, win_);
        if (win_ == nullptr) return "<no window>";
        Widget shell = Wdl_GetShell(win_->Handle);
        Widget field = Wdl_GetEditText(win_->Handle);
        XmTextFieldSetString(field, const_cast<char*>(entry.c_str()));
        script.start();
        testsupport::pressButton(child(shell, "dlMoreButton"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return script.over(); }, 20));
        EXPECT_FALSE(script.failed());
        EXPECT_FALSE(up(kFull));
        EXPECT_EQ(0, GlobalInCallbackLoop);
        EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles.front();
        return entryText(field);
    }

    WindowRecord* win_ = nullptr;
};

// Tab from the first field of the full dialog: the fields one by one, OK
// (the row of OK, Cancel and Help, in which Right moves on), then the row of
// the X.400 Address and Foreign Address buttons.
constexpr int kTabsToOK = 8;
constexpr int kX400TabsToOK = 15;

struct KeyCase {
    const char* name;
    const char* entry;
    std::function<void(KeyScript&)> keys;
    const char* after;  // the entry field once the dialog has closed
};

// Surname changed from Smith to Jones, the keys, and what the entry holds.
TEST_F(AddressDialogKeys, ReturnOnCancelCancelsAndReturnElsewhereIsOK)
{
    const char* kName = "John Smith/Sales/Acme/US";
    // The display form of the edited name: a blank for the empty generation.
    const char* kEdited = "John Jones /Sales/Acme/US";
    auto toCancel = [](KeyScript& s) {
        s.dialogUp(kFull, "SurnameText");
        s.edit(kFull, 1, "Jones");
        s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK, "coOKButtonGgt1");
        s.move(kFull, "Right", XK_Right, 0, 1, "coCancelButtonGgt1");
    };
    // The X.400 dialog opened with the keyboard from its button, its
    // organisation changed and the focus moved on to the row of buttons.
    auto x400Edited = [](KeyScript& s) {
        s.dialogUp(kFull, "SurnameText");
        s.edit(kFull, 1, "Jones");
        s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK + 1, "X400Button");
        s.press(kFull, XK_space);
        s.dialogUp(kX400, "OrgNameText");
        s.edit(kX400, 1, "Globex");
    };
    // The foreign dialog in the same way (the name has no X.400 fields, which
    // would refuse it).
    auto foreignEdited = [](KeyScript& s) {
        s.dialogUp(kFull, "SurnameText");
        s.edit(kFull, 1, "Jones");
        s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK + 1, "X400Button");
        s.move(kFull, "Right", XK_Right, 0, 1, "ForeignButton");
        s.press(kFull, XK_space);
        s.dialogUp(kForeign, "ForeignText");
        s.edit(kForeign, 1, "j.jones@example.org");
    };
    // Back in the full dialog, whose button keeps the focus: Return is OK.
    auto returnOnTheButton = [](KeyScript& s, const std::string& button) {
        s.inputFocus(kFull);
        s.then("the focus on " + button, [button] { return focusIn(kFull) == button; });
        s.press(kFull, XK_Return);
        s.gone(kFull);
    };
    const std::vector<KeyCase> cases = {
        {"Return on Cancel cancels", kName,
         [&](KeyScript& s) {
             toCancel(s);
             s.press(kFull, XK_Return);
             s.gone(kFull);
         },
         kName},
        {"Enter on Cancel cancels", kName,
         [&](KeyScript& s) {
             toCancel(s);
             s.press(kFull, XK_KP_Enter);
             s.gone(kFull);
         },
         kName},
        {"Return on OK is OK", kName,
         [](KeyScript& s) {
             s.dialogUp(kFull, "SurnameText");
             s.edit(kFull, 1, "Jones");
             s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK, "coOKButtonGgt1");
             s.press(kFull, XK_Return);
             s.gone(kFull);
         },
         kEdited},
        {"Return in the edited field is OK", kName,
         [](KeyScript& s) {
             s.dialogUp(kFull, "SurnameText");
             s.edit(kFull, 1, "Jones");
             s.press(kFull, XK_Return);
             s.gone(kFull);
         },
         kEdited},
        {"Return in the next field is OK", kName,
         [](KeyScript& s) {
             s.dialogUp(kFull, "SurnameText");
             s.edit(kFull, 1, "Jones");
             s.move(kFull, "Tab", XK_Tab, 0, 1, "GivenNameText");
             s.press(kFull, XK_Return);
             s.gone(kFull);
         },
         kEdited},
        {"Return after the X.400 dialog's OK is OK", kName,
         [&](KeyScript& s) {
             x400Edited(s);
             // Return in its field is its OK.
             s.press(kX400, XK_Return);
             s.gone(kX400);
             returnOnTheButton(s, "X400Button");
         },
         "John Jones /Sales/Globex/US"},
        {"Return on the X.400 dialog's Cancel cancels it", kName,
         [&](KeyScript& s) {
             x400Edited(s);
             s.move(kX400, "Tab", XK_Tab, 0, kX400TabsToOK, "coOKButtonGgt1");
             s.move(kX400, "Right", XK_Right, 0, 1, "coCancelButtonGgt1");
             s.press(kX400, XK_Return);
             s.gone(kX400);
             returnOnTheButton(s, "X400Button");
         },
         kEdited},
        {"Return after the foreign dialog's OK is OK", "John Smith",
         [&](KeyScript& s) {
             foreignEdited(s);
             // Ctrl+Tab leaves the multi-line field for OK.
             s.move(kForeign, "Ctrl+Tab", XK_Tab, ControlMask, 1, "coOKButtonGgt1");
             s.press(kForeign, XK_Return);
             s.gone(kForeign);
             returnOnTheButton(s, "ForeignButton");
         },
         "John Jones  (j.jones@example.org)"},
        {"Return on the foreign dialog's Cancel cancels it", "John Smith",
         [&](KeyScript& s) {
             foreignEdited(s);
             s.move(kForeign, "Ctrl+Tab", XK_Tab, ControlMask, 1, "coOKButtonGgt1");
             s.move(kForeign, "Right", XK_Right, 0, 1, "coCancelButtonGgt1");
             s.press(kForeign, XK_Return);
             s.gone(kForeign);
             returnOnTheButton(s, "ForeignButton");
         },
         "John Jones "},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyScript script;
        c.keys(script);
        EXPECT_EQ(c.after, run(c.entry, script));
        gErrorTitles.clear();
    }
}

// Return on Help: the dialog's topic in the help window, over the dialog,
// which stays up with every field as it was and the focus on Help. Once the
// help window is closed, Left and Return cancel the dialog: nothing of the
// edit is kept.
TEST_F(AddressDialogKeys, ReturnOnHelpShowsTheTopicAndLeavesTheDialogAsItWas)
{
    const char* previousPath = std::getenv("NLSPATH");
    const std::string previous = previousPath != nullptr ? previousPath : "";
    setenv("NLSPATH", AMBERLIN_HELP_DIR "/%N", 1);
    struct HelpCase {
        const char* name;
        int kind;
        const char* topic;
        const char* entry;
        std::function<void(KeyScript&)> toHelp;
    };
    const std::vector<HelpCase> cases = {
        {"full", kFull, "Full Address Dialog", "John Smith/Sales/Acme/US",
         [](KeyScript& s) {
             s.dialogUp(kFull, "SurnameText");
             s.edit(kFull, 1, "Jones");
             s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK, "coOKButtonGgt1");
         }},
        {"X.400", kX400, "X.400 Address Dialog", "John Smith/Sales/Acme/US",
         [](KeyScript& s) {
             s.dialogUp(kFull, "SurnameText");
             s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK + 1, "X400Button");
             s.press(kFull, XK_space);
             s.dialogUp(kX400, "OrgNameText");
             s.edit(kX400, 1, "Globex");
             s.move(kX400, "Tab", XK_Tab, 0, kX400TabsToOK, "coOKButtonGgt1");
         }},
        {"foreign", kForeign, "Foreign Address Dialog", "John Smith",
         [](KeyScript& s) {
             s.dialogUp(kFull, "SurnameText");
             s.move(kFull, "Tab", XK_Tab, 0, kTabsToOK + 1, "X400Button");
             s.move(kFull, "Right", XK_Right, 0, 1, "ForeignButton");
             s.press(kFull, XK_space);
             s.dialogUp(kForeign, "ForeignText");
             s.edit(kForeign, 1, "j.jones@example.org");
             s.move(kForeign, "Ctrl+Tab", XK_Tab, ControlMask, 1, "coOKButtonGgt1");
         }},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int kind = c.kind;
        KeyScript script;
        c.toHelp(script);
        script.move(kind, "Right", XK_Right, 0, 2, "coHelpButtonGgt1");
        auto fields = std::make_shared<std::vector<std::string>>();
        script.then("", [] { return true; }, [kind, fields] { *fields = fieldsOf(kind); });
        script.press(kind, XK_Return);
        const std::string topic = c.topic;
        script.then("the help window", [] { return helpUp(); }, [kind, fields, topic] {
            EXPECT_EQ(topic,
                      testsupport::compoundText(child(Whp_GetHelpWindow(), "hpTextLabel"), XmNlabelString));
            EXPECT_TRUE(up(kind));
            EXPECT_TRUE(up(kFull));
            EXPECT_EQ(*fields, fieldsOf(kind));
            testsupport::pressButton(child(Whp_GetHelpWindow(), "hpCloseButton"));
        });
        script.then("the help window closed", [] { return !helpUp(); }, [kind, fields] {
            EXPECT_TRUE(up(kind));
            EXPECT_EQ(*fields, fieldsOf(kind));
            EXPECT_EQ("coHelpButtonGgt1", focusIn(kind));
        });
        script.move(kind, "Left", XK_Left, 0, 1, "coCancelButtonGgt1");
        script.press(kind, XK_Return);
        script.gone(kind);
        if (kind != kFull) {
            // The full dialog, its sub-dialog cancelled, is cancelled too.
            script.then("", [] { return true; },
                        [] { testsupport::pressButton(Wex_GetButton(kFull, kCancel)); });
            script.gone(kFull);
        }
        EXPECT_EQ(c.entry, run(c.entry, script));
        gErrorTitles.clear();
    }
    if (previousPath != nullptr) {
        setenv("NLSPATH", previous.c_str(), 1);
    } else {
        unsetenv("NLSPATH");
    }
}

}  // namespace
