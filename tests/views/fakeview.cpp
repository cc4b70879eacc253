// The recording fake of the In Tray and message views.
#include "fakeview.h"

#include <cstring>

#include "smesage.h"
#include "wintray.h"
#include "wmesage.h"

namespace fakeview {

// The In Tray is a single window; message windows live in gMessages' ten slots.
Intray gIntray;
Messages gMessages;

void reset()
{
    gIntray = Intray{};
    gMessages = Messages{};
}

Message* message(int handle)
{
    // The slot is an offset from WMS_HANDLEBASE; out-of-range or unused slots give nullptr.
    const int slot = handle - WMS_HANDLEBASE;
    if (slot < 0 || slot >= WMS_MAXWINDOWS || !gMessages.windows[slot].used) return nullptr;
    return &gMessages.windows[slot];
}

namespace {

// The value a failing call returns, or 0 to go on.
int failing(const char* name)
{
    // Only gIntray.fail is consulted; message-window calls never use it (Show uses failShow
    // instead).
    auto it = gIntray.fail.find(name);
    return it == gIntray.fail.end() ? 0 : it->second;
}

}  // namespace

}  // namespace fakeview

using fakeview::gIntray;
using fakeview::gMessages;

// ---- wintray.h ----

WindowHandle Win_ShowIntrayWindow(int x, int y, int width, int height)
{
    gIntray.calls.push_back("show");
    if (gIntray.fail.count("show") != 0) return 0;
    gIntray.shown = true;
    gIntray.shownAt[0] = x;
    gIntray.shownAt[1] = y;
    gIntray.shownAt[2] = width;
    gIntray.shownAt[3] = height;
    return WIN_HANDLE;
}

int Win_CloseIntrayWindow(int* x, int* y, int* width, int* height)
{
    gIntray.calls.push_back("close");
    gIntray.shown = false;
    // Unlike the Out Tray fake, Close drops the lines, so a re-shown In Tray starts empty.
    gIntray.lines.clear();
    *x = gIntray.closeX;
    *y = gIntray.closeY;
    *width = gIntray.closeW;
    *height = gIntray.closeH;
    return 0;
}

int Win_AddChildrenToIntray(int position, int count, const char* lines)
{
    gIntray.calls.push_back("add " + std::to_string(position) + " " + std::to_string(count));
    if (int r = fakeview::failing("add")) return r;
    std::vector<std::string> added;
    for (int i = 0; i < count; ++i) {
        added.emplace_back(lines);
        lines += std::strlen(lines) + 1;
    }
    // Position 0 appends; position n inserts before entry n, counting from 1.
    auto at = position == 0 ? gIntray.lines.end() : gIntray.lines.begin() + (position - 1);
    gIntray.lines.insert(at, added.begin(), added.end());
    return 0;
}

int Win_UpdateChildInIntray(int position, const char* line)
{
    gIntray.calls.push_back("update " + std::to_string(position));
    if (int r = fakeview::failing("update")) return r;
    gIntray.lines.at(position - 1) = line;
    return 0;
}

int Win_DeleteChildFromIntray(int position)
{
    gIntray.calls.push_back("delete " + std::to_string(position));
    if (int r = fakeview::failing("delete")) return r;
    gIntray.lines.erase(gIntray.lines.begin() + (position - 1));
    return 0;
}

int Win_ClearIntrayChildren()
{
    gIntray.calls.push_back("clear");
    if (int r = fakeview::failing("clear")) return r;
    gIntray.lines.clear();
    return 0;
}

int Win_ShowIntrayChildren()
{
    gIntray.calls.push_back("showchildren");
    return fakeview::failing("showchildren");
}

int Win_RaiseIntray()
{
    gIntray.calls.push_back("raise");
    return fakeview::failing("raise");
}

void Win_SetSortMenu(int item, int reverse)
{
    gIntray.calls.push_back("sortmenu " + std::to_string(item) + " " + std::to_string(reverse));
}

// ---- wmesage.h ----

WindowHandle Wms_ShowMesageWindow(int, int, int, int, const char* title)
{
    // Neither failShow nor a full table writes to the window slots; both log "show 0".
    if (gMessages.failShow) {
        gMessages.calls.push_back("show 0");
        return 0;
    }
    int slot = 0;
    while (slot < WMS_MAXWINDOWS && gMessages.windows[slot].used) ++slot;
    if (slot == WMS_MAXWINDOWS) {
        gMessages.calls.push_back("show 0");
        return 0;
    }
    fakeview::Message& w = gMessages.windows[slot];
    // The whole slot is reset, so a reused slot starts with no items.
    w = fakeview::Message{};
    w.used = true;
    w.title = title;
    gMessages.calls.push_back("show " + std::to_string(WMS_HANDLEBASE + slot));
    // The first read step runs before the window is handed back; the timer
    // (the test) runs the others.
    (void)Sms_ReadChildren(1, -1);
    return WMS_HANDLEBASE + slot;
}

int Wms_CloseMesageWindow(WindowHandle handle, int* x, int* y, int* width, int* height)
{
    gMessages.calls.push_back("close " + std::to_string(handle));
    fakeview::Message* w = fakeview::message(handle);
    // An unknown handle is logged, then refused; otherwise the slot is emptied and fixed geometry
    // 1, 2, 300, 400 is reported.
    if (w == nullptr) return -2;
    *w = fakeview::Message{};
    *x = 1;
    *y = 2;
    *width = 300;
    *height = 400;
    return 0;
}

int Wms_AddContentsToMesage(WindowHandle handle, const char* text, int item)
{
    fakeview::Message* w = fakeview::message(handle);
    // The item may be an existing index or exactly the count, which starts a new item; text is
    // appended, so repeated calls build one item. With 2 items, item 2 creates a third, and item 3
    // returns -2.
    if (w == nullptr || item < 0 || item > static_cast<int>(w->items.size())) return -2;
    if (item == static_cast<int>(w->items.size())) w->items.emplace_back();
    w->items[item] += text;
    return 0;
}

int Wms_UpdateChildInMessage(WindowHandle handle, int item)
{
    gMessages.calls.push_back("update " + std::to_string(handle) + " " + std::to_string(item));
    fakeview::Message* w = fakeview::message(handle);
    if (w == nullptr) return -2;
    const int count = static_cast<int>(w->items.size());
    // Item 0 means "add a part at the end": with 3 items it becomes 3, and the read then fills a
    // new item through Wms_AddContentsToMesage. Items 1 to count−1 are emptied in place; the body
    // (item 0) cannot be re-read this way.
    if (item == 0) {
        item = count;
    } else if (item > 0 && item < count) {
        w->items.erase(w->items.begin() + item);
        // Re-read in place: an empty item stands where the old one was.
        w->items.insert(w->items.begin() + item, std::string());
    } else {
        return -2;
    }
    // A first step of 1 starts the read, and steps of 0 continue until one returns nonzero; when
    // the first step already fails, Update still returns 0.
    if (Sms_ReadChildren(1, item) == 0) {
        while (Sms_ReadChildren(0, item) == 0) {
        }
    }
    return 0;
}

int Wms_DeleteChildInMessage(WindowHandle handle, int item)
{
    gMessages.calls.push_back("delete " + std::to_string(handle) + " " + std::to_string(item));
    fakeview::Message* w = fakeview::message(handle);
    // Only items 1 to count−1 can be deleted; the body at item 0 cannot.
    if (w == nullptr || item < 1 || item >= static_cast<int>(w->items.size())) return -2;
    w->items.erase(w->items.begin() + item);
    return 0;
}

int Wms_RaiseMessage(WindowHandle handle)
{
    gMessages.calls.push_back("raise " + std::to_string(handle));
    // The result depends only on whether the handle is shown.
    return fakeview::message(handle) != nullptr ? 0 : -2;
}

long Wms_GetItemLength(WindowHandle handle, int item)
{
    fakeview::Message* w = fakeview::message(handle);
    // An unknown handle, an out-of-range item and an empty item all report 0.
    if (w == nullptr || item < 0 || item >= static_cast<int>(w->items.size())) return 0;
    return static_cast<long>(w->items[item].size());
}

int Wms_GetItemCount(WindowHandle handle)
{
    fakeview::Message* w = fakeview::message(handle);
    // An unknown handle reports 0 items, the same as a window with no items.
    return w != nullptr ? static_cast<int>(w->items.size()) : 0;
}
