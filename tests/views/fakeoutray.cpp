// The recording fake of the Out Tray view.
#include "fakeoutray.h"

#include <cstring>

#include "woutray.h"

namespace fakeoutray {

// One window only, so this fake's calls carry no handle.
Outray gOutray;

void reset() { gOutray = Outray{}; }

namespace {

// The value a failing call returns, or 0 to go on.
int failing(const char* name)
{
    // As in the folder fake, a fail value of 0 lets the call go on.
    auto it = gOutray.fail.find(name);
    return it == gOutray.fail.end() ? 0 : it->second;
}

}  // namespace

}  // namespace fakeoutray

using fakeoutray::gOutray;

WindowHandle Wot_ShowOutrayWindow(int x, int y, int width, int height)
{
    gOutray.calls.push_back("show");
    // "show" is logged before the check, so a failed Show is recorded too; the key's presence
    // alone makes it fail.
    if (gOutray.fail.count("show") != 0) return 0;
    gOutray.shown = true;
    gOutray.shownAt[0] = x;
    gOutray.shownAt[1] = y;
    gOutray.shownAt[2] = width;
    gOutray.shownAt[3] = height;
    return WOT_HANDLE;
}

int Wot_CloseOutrayWindow(int* x, int* y, int* width, int* height)
{
    gOutray.calls.push_back("close");
    // Close does not check shown and keeps the lines, then reports the configurable closeX..closeH
    // geometry.
    gOutray.shown = false;
    *x = gOutray.closeX;
    *y = gOutray.closeY;
    *width = gOutray.closeW;
    *height = gOutray.closeH;
    return 0;
}

int Wot_AddChildrenToOutray(int position, int count, const char* lines)
{
    gOutray.calls.push_back("add " + std::to_string(position) + " " + std::to_string(count));
    if (int r = fakeoutray::failing("add")) return r;
    // Checks run in order: the fail map, then the line count, then the position, then the byte
    // total; any refusal stores nothing.
    if (count > 100) return -2;  // the view takes at most 100 lines a call
    // Valid positions are 0 (append) through size + 1 (after the last line).
    if (position < 0 || position > static_cast<int>(gOutray.lines.size()) + 1) return -2;
    std::vector<std::string> added;
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        added.emplace_back(lines);
        // For example, 100 lines of 39 characters make 100 × 40 = 4000 bytes, which is refused.
        bytes += added.back().size() + 1;
        lines += std::strlen(lines) + 1;
    }
    // A batch with its terminators stays below 4000 bytes.
    if (bytes >= 4000) return -2;
    auto at = position == 0 ? gOutray.lines.end() : gOutray.lines.begin() + (position - 1);
    gOutray.lines.insert(at, added.begin(), added.end());
    return 0;
}

int Wot_UpdateChildInOutray(int position, const char* line)
{
    gOutray.calls.push_back("update " + std::to_string(position));
    if (int r = fakeoutray::failing("update")) return r;
    // Unlike the In Tray fake, an out-of-range position returns -2 instead of throwing.
    if (position < 1 || position > static_cast<int>(gOutray.lines.size())) return -2;
    gOutray.lines[position - 1] = line;
    return 0;
}

int Wot_DeleteChildFromOutray(int position)
{
    gOutray.calls.push_back("delete " + std::to_string(position));
    if (int r = fakeoutray::failing("delete")) return r;
    if (position < 1 || position > static_cast<int>(gOutray.lines.size())) return -2;
    gOutray.lines.erase(gOutray.lines.begin() + (position - 1));
    return 0;
}

int Wot_ClearOutrayChildren()
{
    gOutray.calls.push_back("clear");
    if (int r = fakeoutray::failing("clear")) return r;
    gOutray.lines.clear();
    return 0;
}

int Wot_ShowOutrayChildren()
{
    gOutray.calls.push_back("showchildren");
    return fakeoutray::failing("showchildren");
}

int Wot_RaiseOutray()
{
    gOutray.calls.push_back("raise");
    return fakeoutray::failing("raise");
}

void Wot_SetSortMenu(int item, int reverse)
{
    // Only logs: neither the fail map nor any stored state is involved.
    gOutray.calls.push_back("sortmenu " + std::to_string(item) + " " + std::to_string(reverse));
}
