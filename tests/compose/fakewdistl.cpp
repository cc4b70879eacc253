// The recording stand-in for the distribution-list window's view.
#include "fakewdistl.h"

#include "daltern.h"
#include "wdistl.h"

#include <cstring>
#include <string>

namespace fakewdistl {

Windows gDL;

void reset()
{
    gDL = Windows{};
}

// Handles are WDL_HANDLEBASE plus a slot index. Out-of-range or unused slots give null, so calls
// on a closed window are refused.
Window* window(int handle)
{
    const int index = handle - WDL_HANDLEBASE;
    if (index < 0 || index >= WDL_MAXWINDOWS || !gDL.windows[index].used) return nullptr;
    return &gDL.windows[index];
}

// The handle of the lowest used slot, or 0 when no window is open.
int firstShown()
{
    for (int i = 0; i < WDL_MAXWINDOWS; ++i)
        if (gDL.windows[i].used) return WDL_HANDLEBASE + i;
    return 0;
}

}  // namespace fakewdistl

using fakewdistl::gDL;

namespace {

// `lines` holds count NUL-ended strings back to back; for example, "a\0bc\0" with count 2 gives
// {"a", "bc"}.
std::vector<std::string> splitLines(const char* lines, int count)
{
    std::vector<std::string> out;
    const char* p = lines;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(p);
        p += std::strlen(p) + 1;
    }
    return out;
}

}  // namespace

WindowHandle Wdl_ShowDLWindow(int x, int y, int width, int height, const char* title)
{
    // A scripted failure is logged and returns 0 without taking a slot.
    if (gDL.failShow) {
        gDL.calls.push_back("show failed");
        return 0;
    }
    for (int i = 0; i < WDL_MAXWINDOWS; ++i) {
        fakewdistl::Window& w = gDL.windows[i];
        if (w.used) continue;
        w = fakewdistl::Window{};
        w.used = true;
        w.title = title != nullptr ? title : "";
        w.shownAt[0] = x;
        w.shownAt[1] = y;
        w.shownAt[2] = width;
        w.shownAt[3] = height;
        gDL.calls.push_back("show " + std::to_string(WDL_HANDLEBASE + i));
        return WDL_HANDLEBASE + i;
    }
    // Returns 0, with nothing logged, when every slot is in use.
    return 0;
}

int Wdl_CloseDLWindow(WindowHandle handle, int* x, int* y, int* width, int* height)
{
    // The close is logged even for an unknown handle, which returns 0 and leaves the outputs
    // untouched.
    gDL.calls.push_back("close " + std::to_string(handle));
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w == nullptr) return 0;
    *w = fakewdistl::Window{};
    *x = gDL.closeX;
    *y = gDL.closeY;
    *width = gDL.closeWidth;
    *height = gDL.closeHeight;
    return 0;
}

int Wdl_AddEntrys(WindowHandle handle, const char* lines, int count, int position, int replace, int scrollAndCount)
{
    gDL.calls.push_back("add " + std::to_string(handle) + " " + std::to_string(count) + " " +
                        std::to_string(position) + " " + std::to_string(replace) + " " +
                        std::to_string(scrollAndCount));
    // The call is logged before the failure check, so failed adds still show up. With failAddAfter
    // 0 every add fails; with a positive value that many adds succeed before the rest fail (2: two
    // succeed, the third fails). A negative value never fails.
    if (gDL.failAddAfter == 0) return 1;
    if (gDL.failAddAfter > 0) --gDL.failAddAfter;
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w == nullptr) return 1;
    const std::vector<std::string> added = splitLines(lines, count);
    // Position 0 appends. Otherwise positions are 1-based: a replace overwrites from there and
    // returns 1 at the first line past the end, keeping the earlier overwrites. An insert goes
    // before that line, and count + 1 appends.
    if (position == 0) {
        w->lines.insert(w->lines.end(), added.begin(), added.end());
    } else if (replace != 0) {
        for (std::size_t k = 0; k < added.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(position - 1) + k;
            if (at >= w->lines.size()) return 1;
            w->lines[at] = added[k];
        }
    } else {
        if (static_cast<std::size_t>(position - 1) > w->lines.size()) return 1;
        w->lines.insert(w->lines.begin() + (position - 1), added.begin(), added.end());
    }
    return 0;
}

int Wdl_DeleteEntry(WindowHandle handle, int position)
{
    gDL.calls.push_back("delete " + std::to_string(handle) + " " + std::to_string(position));
    fakewdistl::Window* w = fakewdistl::window(handle);
    // Positions are 1-based; an unknown window or a line that isn't there returns 1, after the
    // call is logged.
    if (w == nullptr || position < 1 || static_cast<std::size_t>(position) > w->lines.size()) return 1;
    w->lines.erase(w->lines.begin() + (position - 1));
    return 0;
}

int Wdl_ClearDLNames(WindowHandle handle)
{
    gDL.calls.push_back("clear " + std::to_string(handle));
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w == nullptr) return 1;
    w->lines.clear();
    // The names stay hidden until Wdl_ShowDLNames.
    w->listShown = false;
    return 0;
}

int Wdl_ShowDLNames(WindowHandle handle)
{
    gDL.calls.push_back("shownames " + std::to_string(handle));
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w == nullptr) return 1;
    w->listShown = true;
    return 0;
}

int Wdl_SetEditString(WindowHandle handle, const char* text)
{
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w == nullptr) return 1;
    w->edit = text != nullptr ? text : "";
    // Text set by the code is not a user edit, so Wdl_CheckNameDirty reports 0 until a test sets
    // dirty and the text is not empty.
    w->dirty = false;
    return 0;
}

int Wdl_SetCategoryString(WindowHandle handle, const char* text)
{
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w == nullptr) return 1;
    w->category = text != nullptr ? text : "";
    return 0;
}

void Wdl_SetCheckMenu(int state, WindowHandle handle)
{
    fakewdistl::Window* w = fakewdistl::window(handle);
    if (w != nullptr) w->check = state != 0 ? 1 : 0;
}

int Wdl_CheckNameDirty(WindowHandle handle)
{
    const fakewdistl::Window* w = fakewdistl::window(handle);
    return w != nullptr && w->dirty && !w->edit.empty() ? 1 : 0;
}

int Wdl_RaiseWindow(WindowHandle handle)
{
    gDL.calls.push_back("raise " + std::to_string(handle));
    return 0;
}

int Wdl_ShowIndividualAcks(int* code, int* nonDelivery)
{
    // The values the caller preset are recorded before the scripted answer. With none left it
    // answers 2, and only a result of 1 writes back code and nonDelivery.
    gDL.individualPresets.emplace_back(*code, *nonDelivery);
    gDL.calls.push_back("individual");
    if (gDL.individual.empty()) return 2;
    const fakewdistl::IndividualAnswer a = gDL.individual.front();
    gDL.individual.pop_front();
    if (a.result == 1) {
        *code = a.code;
        *nonDelivery = a.nonDelivery;
    }
    return a.result;
}

int Wat_ShowAlternativesWindow(WindowHandle caller)
{
    gDL.calls.push_back("alternatives " + std::to_string(caller));
    // Each showing starts a fresh record, dropping the names and note of the last one.
    gDL.alternatives = fakewdistl::Alternatives{};
    gDL.alternatives.shown = true;
    gDL.alternatives.caller = caller;
    return 0;
}

int Wat_AddNames(int count, const char* names)
{
    // A scripted failure returns 1 before anything is added; each successful call appends and
    // counts one batch.
    if (gDL.failAddNames) return 1;
    const std::vector<std::string> added = splitLines(names, count);
    gDL.alternatives.names.insert(gDL.alternatives.names.end(), added.begin(), added.end());
    ++gDL.alternatives.batches;
    return 0;
}

int Wat_SetNote(const char* note)
{
    gDL.alternatives.note = note != nullptr ? note : "";
    return 0;
}

int Wat_ShowNames()
{
    gDL.alternatives.namesMapped = true;
    return 0;
}

// Only the shown flag is cleared, so the names and note stay readable after the close.
void Wat_CloseAlternativesWindow()
{
    gDL.calls.push_back("alternatives closed");
    gDL.alternatives.shown = false;
}
