// The recording stand-in of the Configure Mail dialogs (fakeconfigmail.h).
#include "fakeconfigmail.h"

#include "dconfig.h"

namespace fakeconfig {

std::vector<Shown>& shown()
{
    static std::vector<Shown> all;
    return all;
}

void reset() { shown().clear(); }

// Returns copies of the matching calls, in the order they were made, so a test can check one
// dialog while ignoring the others.
std::vector<Shown> of(const std::string& dialog)
{
    std::vector<Shown> out;
    for (const Shown& s : shown())
        if (s.dialog == dialog) out.push_back(s);
    return out;
}

}  // namespace fakeconfig

using fakeconfig::shown;

namespace {

// Dialogs without settings keep the defaults, addSelf -1 and three empty texts, so a test can tell
// "main" and "passwd" apart from "prefs".
void record(const char* dialog, int addSelf = -1, const char* text1 = "", const char* text2 = "",
            const char* text3 = "")
{
    // A null pointer is recorded as "(null)" instead of being passed to std::string, which keeps a
    // null argument distinct from an empty one.
    auto text = [](const char* t) { return std::string(t != nullptr ? t : "(null)"); };
    fakeconfig::Shown s;
    s.dialog = dialog;
    s.addSelf = addSelf;
    s.text1 = text(text1);
    s.text2 = text(text2);
    s.text3 = text(text3);
    shown().push_back(s);
}

}  // namespace

void Wco_ShowConfigMain() { record("main"); }

void Wco_ShowConfigPasswd() { record("passwd"); }

void Wco_ShowConfigPrefs(int addSelf, const char* listSize, const char* days, const char* lineLength)
{
    record("prefs", addSelf, listSize, days, lineLength);
}

void Wco_ShowConfigPrinter(const char* printCommand)
{
    // The printer dialog has no add-self flag, so -1 is passed explicitly and its command becomes
    // text1.
    record("printer", -1, printCommand);
}
