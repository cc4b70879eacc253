// The recording stand-in for the send window's view.
#include "fakewsend.h"

#include "wsend.h"

#include <X11/Intrinsic.h>

#include <algorithm>
#include <cstring>

namespace fakewsend {

// The one shared state that every Wsd_ function below reads and writes; tests set its fail and
// close fields beforehand and inspect the rest afterwards.
SendWindow gSend;

void reset()
{
    // Assigning a default-built SendWindow also clears the call log and restores failShow, columns
    // and the close values.
    gSend = SendWindow{};
}

int count(const std::string& call)
{
    int n = 0;
    // An entry counts when it equals the word or starts with it and a space, so "put" matches "put
    // 1" and "put 2", while "settings" does not match "hidesettings".
    for (const auto& c : gSend.calls)
        if (c == call || c.rfind(call + " ", 0) == 0) ++n;
    return n;
}

}  // namespace fakewsend

using fakewsend::gSend;

WindowHandle Wsd_ShowSendWindow(int x, int y, int width, int height, const char* subject, const char* title,
                                int focus)
{
    // The call is logged before the failure check, so a refused show still appears in calls.
    gSend.calls.push_back("show");
    if (gSend.failShow) return 0;
    gSend.shown = true;
    gSend.shownAt[0] = x;
    gSend.shownAt[1] = y;
    gSend.shownAt[2] = width;
    gSend.shownAt[3] = height;
    gSend.subject = subject != nullptr ? subject : "";
    gSend.title = title != nullptr ? title : "";
    gSend.focus = focus;
    // A new show empties the recipient entry and clears the typed-name mark.
    gSend.entry.clear();
    gSend.typedName = false;
    return -3;
}

int Wsd_CloseSendWindow(int* x, int* y, int* width, int* height)
{
    gSend.calls.push_back("close");
    gSend.shown = false;
    // Close empties the text but keeps the recipient and parts lines; the four pointers are
    // written unchecked.
    gSend.text.clear();
    *x = gSend.closeX;
    *y = gSend.closeY;
    *width = gSend.closeWidth;
    *height = gSend.closeHeight;
    return 0;
}

char* Wsd_GetTitle()
{
    // Hands back the subject, not the title, in a newly allocated Xt string the caller releases.
    return XtNewString(gSend.subject.c_str());
}

int Wsd_CheckNameDirty()
{
    // Show and Wsd_SetEditString both clear typedName, so this reports 1 only after a test sets
    // typedName on a non-empty entry.
    return !gSend.entry.empty() && gSend.typedName ? 1 : 0;
}

int Wsd_AddEntrys(const char* lines, int count, int position, int replace, int)
{
    gSend.calls.push_back("addentrys");
    const char* line = lines;
    // Positions are 1-based and 0 appends; with names {a,b}, position 2 and count 2 gives a,x,y,b,
    // or with replace a,x,y, since the second line falls past the end and is inserted.
    std::size_t at = position == 0 ? gSend.names.size() : static_cast<std::size_t>(position - 1);
    for (int i = 0; i < count; ++i, ++at) {
        if (replace != 0 && at < gSend.names.size()) {
            gSend.names[at] = line;
        } else {
            gSend.names.insert(gSend.names.begin() + static_cast<long>(std::min(at, gSend.names.size())), line);
        }
        // The count lines arrive packed back to back, each ended by its NUL.
        line += std::strlen(line) + 1;
    }
    return 0;
}

int Wsd_DeleteEntry(int position)
{
    if (position >= 1 && static_cast<std::size_t>(position) <= gSend.names.size())
        gSend.names.erase(gSend.names.begin() + position - 1);
    return 0;
}

int Wsd_ClearDLNames()
{
    gSend.names.clear();
    return 0;
}

int Wsd_ShowDLNames() { return 0; }

int Wsd_SetEditString(const char* text)
{
    gSend.entry = text != nullptr ? text : "";
    gSend.typedName = false;
    return 0;
}

int Wsd_SetCategoryString(const char* text)
{
    gSend.category = text != nullptr ? text : "";
    return 0;
}

void Wsd_SetCheckMenu(int state)
{
    gSend.autoCheck = state;
}

int Wsd_AddChildrenToFolder(int position, int count, const char* lines)
{
    gSend.calls.push_back("addparts");
    const char* line = lines;
    // Same packing and 1-based position as Wsd_AddEntrys, but lines are always inserted, clamped
    // to the end.
    std::size_t at = position == 0 ? gSend.parts.size() : static_cast<std::size_t>(position - 1);
    for (int i = 0; i < count; ++i, ++at) {
        gSend.parts.insert(gSend.parts.begin() + static_cast<long>(std::min(at, gSend.parts.size())), line);
        line += std::strlen(line) + 1;
    }
    return 0;
}

int Wsd_UpdateChildInFolder(int position, const char* line)
{
    if (position >= 1 && static_cast<std::size_t>(position) <= gSend.parts.size()) gSend.parts[position - 1] = line;
    return 0;
}

int Wsd_DeleteChildFromFolder(int position)
{
    if (position >= 1 && static_cast<std::size_t>(position) <= gSend.parts.size())
        gSend.parts.erase(gSend.parts.begin() + position - 1);
    return 0;
}

int Wsd_ClearFolderChildren()
{
    gSend.parts.clear();
    return 0;
}

int Wsd_ShowFolderChildren() { return 0; }

int Wsd_RaiseSend()
{
    gSend.calls.push_back("raise");
    return 0;
}

char* Wsd_GetText(int* columns)
{
    // Columns are reported only while word wrap is on, which the last Wsd_PutText decides.
    if (columns != nullptr) *columns = gSend.wordWrap != 0 ? gSend.columns : 0;
    return XtNewString(gSend.text.c_str());
}

void Wsd_PutText(const char* text, int mode)
{
    gSend.calls.push_back("put " + std::to_string(mode));
    // Mode 1 replaces the text; any other mode appends.
    if (mode == 1) {
        gSend.text = text;
    } else {
        gSend.text += text;
    }
    // Wrap follows only this call's text: a put longer than 4000 characters turns it off, and a
    // later short append turns it back on.
    gSend.wordWrap = std::strlen(text) > 4000 ? 0 : 1;
}

void Wsd_SetSendWinWidth(int columns)
{
    gSend.widthColumns = columns;
}

void Wsd_ShowSettings(int importance, int priority, int sensitivity, int acknowledgement, int conversion,
                      const char* date, const char* time)
{
    gSend.calls.push_back("settings");
    gSend.settings.shown = true;
    const int codes[5] = {importance, priority, sensitivity, acknowledgement, conversion};
    for (int i = 0; i < 5; ++i) gSend.settings.codes[i] = codes[i];
    gSend.settings.date = date;
    gSend.settings.time = time;
}

void Wsd_HideSettings()
{
    gSend.calls.push_back("hidesettings");
    // Hiding keeps the codes, date and time from the last show.
    gSend.settings.shown = false;
}
