// The recording fake of the Filing Cabinet and folder windows.
#include "fakefolder.h"

#include <cstring>

#include "sfolder.h"
#include "wfolder.h"

namespace fakefolder {

// The one shared state of this fake: every folder-window and pane call below reads and writes it,
// and the test inspects it directly.
Folders gFolders;

// Assigning a fresh Folders marks all ten instances unused and empties the pane, the call log, the
// byte tally and the fail map in one step.
void reset() { gFolders = Folders{}; }

Window* window(int handle)
{
    // The handle is an offset from WFO_HANDLEBASE, so WFO_HANDLEBASE + 3 maps to slot 3; handles
    // below the base, past the last slot, or of a slot that is not in use all give nullptr.
    const int index = handle - WFO_HANDLEBASE;
    if (index < 0 || index >= WFO_MAXWINDOWS || !gFolders.windows[index].used) return nullptr;
    return &gFolders.windows[index];
}

void closeGeometry(int handle, int* x, int* y, int* width, int* height)
{
    // Each value is offset by the slot number, so slot 2 reports 102, 202, 502, 302 and tests can
    // tell which instance was closed.
    const int index = handle - WFO_HANDLEBASE;
    *x = 100 + index;
    *y = 200 + index;
    *width = 500 + index;
    *height = 300 + index;
}

namespace {

// The value a failing call returns, or 0 to go on.
int failing(const char* name)
{
    // A fail entry whose value is 0 has no effect, because callers only return early on a nonzero
    // result.
    auto it = gFolders.fail.find(name);
    return it == gFolders.fail.end() ? 0 : it->second;
}

void record(const std::string& what, int handle, const std::string& rest = "")
{
    // The log line is "what handle", plus " rest" only when rest is non-empty; for example,
    // record("add", h, "0 2") logs "add h 0 2".
    gFolders.calls.push_back(what + " " + std::to_string(handle) + (rest.empty() ? "" : " " + rest));
}

}  // namespace

// The pane's operations: the folder view's with the pane's own lines.
int paneAdd(int position, int count, const char* lines);
int paneDelete(int position);
int paneUpdate(int position, const char* line);
int paneClear();
int paneShow();
int paneRaise();

// Builds the pane's operation table from function pointers in the order add, delete, update,
// clear, show, raise; the declarations above let the table name functions that are only defined at
// the end of the file.
SfoPaneView paneView() { return SfoPaneView{paneAdd, paneDelete, paneUpdate, paneClear, paneShow, paneRaise}; }

}  // namespace fakefolder

using fakefolder::gFolders;

WindowHandle Wfo_ShowFolderWindow(int x, int y, int width, int height, const char* title)
{
    // Show fails whenever a "show" key is present, whatever its value, and logs "show 0" directly
    // rather than through record.
    if (gFolders.fail.count("show") != 0) {
        gFolders.calls.push_back("show 0");
        return 0;
    }
    // Takes the lowest unused slot, so a closed window's handle is handed out again by the next
    // Show.
    int index = 0;
    while (index < WFO_MAXWINDOWS && gFolders.windows[index].used) ++index;
    if (index == WFO_MAXWINDOWS) {
        gFolders.calls.push_back("show 0");
        return 0;
    }
    fakefolder::Window& w = gFolders.windows[index];
    // An instance keeps its lines until they are cleared, as a list does.
    std::vector<std::string> kept = w.lines;
    // Every other field is reset, including title, stops and sort state; only the lines survive
    // from the slot's previous use.
    w = fakefolder::Window{};
    w.lines = kept;
    w.used = true;
    w.title = title;
    w.shownAt[0] = x;
    w.shownAt[1] = y;
    w.shownAt[2] = width;
    w.shownAt[3] = height;
    // As the view does on every Show.
    w.heading = Sfo_GetFolderHeadings(w.stops);
    const int handle = WFO_HANDLEBASE + index;
    // Only a successful Show is logged with its real handle.
    fakefolder::record("show", handle);
    return handle;
}

int Wfo_CloseFolderWindow(WindowHandle handle, int* x, int* y, int* width, int* height)
{
    // Logged before the handle is checked, so closing an unknown handle still appears in calls; it
    // returns 0 and leaves the outputs unwritten.
    fakefolder::record("close", handle);
    fakefolder::Window* w = fakefolder::window(handle);
    if (w == nullptr) return 0;
    // Only the used flag is cleared, so the lines stay for the next Show of this slot.
    w->used = false;
    fakefolder::closeGeometry(handle, x, y, width, height);
    return 0;
}

int Wfo_AddChildrenToFolder(WindowHandle handle, int position, int count, const char* lines)
{
    // Logging comes before the fail check, so failed calls are recorded too.
    fakefolder::record("add", handle, std::to_string(position) + " " + std::to_string(count));
    if (int r = fakefolder::failing("add")) return r;
    fakefolder::Window* w = fakefolder::window(handle);
    if (w == nullptr) return -2;
    std::vector<std::string> added;
    // Byte count includes each terminator: two lines "ab" and "c" add 3 + 2 = 5.
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        added.emplace_back(lines);
        bytes += std::strlen(lines) + 1;
        lines += std::strlen(lines) + 1;
    }
    gFolders.addBytes.push_back(bytes);
    // Position 0 appends; position n inserts before current entry n (counted from 1), so position
    // 1 puts the batch first.
    auto at = position == 0 ? w->lines.end() : w->lines.begin() + (position - 1);
    w->lines.insert(at, added.begin(), added.end());
    return 0;
}

int Wfo_UpdateChildInFolder(WindowHandle handle, int position, const char* line)
{
    fakefolder::record("update", handle, std::to_string(position));
    if (int r = fakefolder::failing("update")) return r;
    fakefolder::Window* w = fakefolder::window(handle);
    if (w == nullptr) return -2;
    // Positions count from 1; at() throws std::out_of_range for a position outside the list.
    w->lines.at(position - 1) = line;
    return 0;
}

int Wfo_DeleteChildFromFolder(WindowHandle handle, int position)
{
    fakefolder::record("delete", handle, std::to_string(position));
    if (int r = fakefolder::failing("delete")) return r;
    fakefolder::Window* w = fakefolder::window(handle);
    if (w == nullptr) return -2;
    w->lines.erase(w->lines.begin() + (position - 1));
    return 0;
}

int Wfo_ClearFolderChildren(WindowHandle handle)
{
    fakefolder::record("clear", handle);
    if (int r = fakefolder::failing("clear")) return r;
    fakefolder::Window* w = fakefolder::window(handle);
    if (w == nullptr) return -2;
    w->lines.clear();
    return 0;
}

int Wfo_ShowFolderChildren(WindowHandle handle)
{
    fakefolder::record("showchildren", handle);
    // Changes no state: only the log and the fail map decide the result.
    return fakefolder::failing("showchildren");
}

int Wfo_RaiseFolder(WindowHandle handle)
{
    fakefolder::record("raise", handle);
    return fakefolder::failing("raise");
}

void Wfo_SetSortMenu(int item, int reverse, WindowHandle handle)
{
    // Logged even for an unknown handle; the sort state is only stored on a shown instance.
    fakefolder::record("sortmenu", handle, std::to_string(item) + " " + std::to_string(reverse));
    fakefolder::Window* w = fakefolder::window(handle);
    if (w == nullptr) return;
    w->sortItem = item;
    w->sortReverse = reverse;
}

namespace fakefolder {

namespace {

// Parses the same NUL-separated batch as Wfo_AddChildrenToFolder, but tallies no bytes, so pane
// adds never appear in addBytes.
void addLines(std::vector<std::string>& to, int position, int count, const char* lines)
{
    std::vector<std::string> added;
    for (int i = 0; i < count; ++i) {
        added.emplace_back(lines);
        lines += std::strlen(lines) + 1;
    }
    auto at = position == 0 ? to.end() : to.begin() + (position - 1);
    to.insert(at, added.begin(), added.end());
}

}  // namespace

int paneAdd(int position, int count, const char* lines)
{
    // SPH_SENDWINDOW stands in for a handle, so pane calls share the calls log and the fail map
    // with the folder windows; fail["add"] makes both fail.
    record("add", SPH_SENDWINDOW, std::to_string(position) + " " + std::to_string(count));
    if (int r = failing("add")) return r;
    addLines(gFolders.pane.lines, position, count, lines);
    return 0;
}

int paneDelete(int position)
{
    record("delete", SPH_SENDWINDOW, std::to_string(position));
    if (int r = failing("delete")) return r;
    gFolders.pane.lines.erase(gFolders.pane.lines.begin() + (position - 1));
    return 0;
}

int paneUpdate(int position, const char* line)
{
    record("update", SPH_SENDWINDOW, std::to_string(position));
    if (int r = failing("update")) return r;
    gFolders.pane.lines.at(position - 1) = line;
    return 0;
}

int paneClear()
{
    record("clear", SPH_SENDWINDOW);
    if (int r = failing("clear")) return r;
    gFolders.pane.lines.clear();
    return 0;
}

int paneShow()
{
    record("showchildren", SPH_SENDWINDOW);
    return failing("showchildren");
}

int paneRaise()
{
    record("raise", SPH_SENDWINDOW);
    return failing("raise");
}

}  // namespace fakefolder
