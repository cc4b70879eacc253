// The recording stand-in for the text window's view.
#include "fakewtext.h"

#include "wtext.h"

#include <cstring>

namespace fakewtext {

Windows gText;

void reset()
{
    gText = Windows{};
}

Window* window(int handle)
{
    // Handles are WTX_HANDLEBASE plus the slot index; an index out of range or a free slot gives
    // null.
    const int index = handle - WTX_HANDLEBASE;
    if (index < 0 || index >= WTX_MAXWINDOWS || !gText.windows[index].used) return nullptr;
    return &gText.windows[index];
}

int firstShown()
{
    for (int i = 0; i < WTX_MAXWINDOWS; ++i)
        if (gText.windows[i].used) return WTX_HANDLEBASE + i;
    return 0;
}

}  // namespace fakewtext

using fakewtext::gText;

WindowHandle Wtx_ShowTextWindow(int x, int y, int columns, int height, const char* title, int readOnly)
{
    // A refused show logs "show failed" and claims no slot.
    if (gText.failShow) {
        gText.calls.push_back("show failed");
        return 0;
    }
    // The first free slot is reset to defaults, so a new window starts with empty text, wrap on
    // and insertAt at the end; with every slot used, 0 is returned and nothing is logged.
    for (int i = 0; i < WTX_MAXWINDOWS; ++i) {
        fakewtext::Window& w = gText.windows[i];
        if (w.used) continue;
        w = fakewtext::Window{};
        w.used = true;
        w.title = title != nullptr ? title : "";
        w.readOnly = readOnly;
        w.columns = columns;
        w.shownAt[0] = x;
        w.shownAt[1] = y;
        w.shownAt[2] = height;
        gText.calls.push_back("show " + std::to_string(WTX_HANDLEBASE + i));
        return WTX_HANDLEBASE + i;
    }
    return 0;
}

int Wtx_CloseTextWindow(WindowHandle handle, int* x, int* y, int* columns, int* height)
{
    // Logged even for an unknown handle, whose out values are then left untouched.
    gText.calls.push_back("close " + std::to_string(handle));
    fakewtext::Window* w = fakewtext::window(handle);
    if (w == nullptr) return 0;
    *x = gText.closeX;
    *y = gText.closeY;
    *columns = gText.closeColumns;
    *height = gText.closeHeight;
    *w = fakewtext::Window{};
    return 0;
}

const char* Wtx_GetText(WindowHandle handle, int* columns)
{
    gText.calls.push_back("get " + std::to_string(handle));
    // Runs before the lookup, so a hook that closes the window makes this call return null.
    if (gText.onGetText) gText.onGetText();
    fakewtext::Window* w = fakewtext::window(handle);
    if (columns != nullptr) *columns = 0;
    if (w == nullptr) return nullptr;
    if (columns != nullptr && w->wordWrap != 0) *columns = w->columns;
    // The copy keeps the returned pointer valid until the next Get on this window or its close.
    w->lastGiven = w->text;
    return w->lastGiven.c_str();
}

void Wtx_PutText(WindowHandle handle, const char* text, int mode)
{
    gText.calls.push_back("put " + std::to_string(handle) + " " + std::to_string(mode));
    fakewtext::Window* w = fakewtext::window(handle);
    if (w == nullptr || text == nullptr) return;
    if (mode == 1) {
        w->text = text;
        w->modified = false;
    } else {
        // Insertion lands at insertAt: text "ab", insertAt 1, putting "X" gives "aXb" and sets
        // modified.
        const std::size_t at = w->insertAt < 0 ? w->text.size() : static_cast<std::size_t>(w->insertAt);
        w->text.insert(at, text);
        w->modified = true;
    }
    // Wrap depends on the length of this put alone, compared with WTX_WRAPLIMIT.
    w->wordWrap = std::strlen(text) > static_cast<std::size_t>(WTX_WRAPLIMIT) ? 0 : 1;
}

int Wtx_HasTextChanged(WindowHandle handle)
{
    fakewtext::Window* w = fakewtext::window(handle);
    return w != nullptr && w->modified ? 1 : 0;
}

void Wtx_ClearModifyFlag(WindowHandle handle)
{
    gText.calls.push_back("clearmodified " + std::to_string(handle));
    fakewtext::Window* w = fakewtext::window(handle);
    if (w != nullptr) w->modified = false;
}

void Wtx_RaiseWindow(WindowHandle handle)
{
    // Only logged; the handle is not checked.
    gText.calls.push_back("raise " + std::to_string(handle));
}
