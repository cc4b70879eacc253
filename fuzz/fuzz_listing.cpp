// A container's listing (command 121) into the object registry fed arbitrary
// server bytes: the whole list, the entries after the last one held, or one
// entry listed again. Whatever comes, the registry stays well linked, a
// failed listing leaves the container without entries, and the connection
// is either in step or counted as lost.
//
// Input: bytes 0-1 choose the block size, byte 2 the operation (its value
// modulo 3: whole list, entries after the last, entry update; for the
// update, the value / 3 modulo 3 chooses the entry); the rest is what the
// server sends.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzsession.h"
#include "uwinlist.h"

namespace {

constexpr std::uint32_t kRefs[] = {4, 9, 15};

// Walks the children both ways; returns them in order, or traps when the
// links do not agree.
std::vector<ChildRecord*> children(const WindowRecord* win)
{
    std::vector<ChildRecord*> out;
    ChildRecord* prev = nullptr;
    for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) {
        if (c->Prev != prev || out.size() > 100000) __builtin_trap();
        // Every text of the entry ends.
        for (const char* t : {c->Attr.Title, c->Attr.Text21, c->Attr.DeferralRef, c->Attr.Text23, c->Attr.Creator})
            if (t == nullptr || std::strlen(t) > UAL_MSGSIZE) __builtin_trap();
        out.push_back(c);
        prev = c;
    }
    if (win->LastChild != prev) __builtin_trap();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const int operation = data[2] % 3;
    const int which = (data[2] / 3) % 3;
    fuzzsession::loggedOn(fuzzsession::blockSize(data), data + 3, size - 3);

    WindowRecord* win = Uwl_AddNewWin("Folder", "", "", "", "");
    if (win == nullptr) __builtin_trap();
    win->ListRef = 12;
    for (std::uint32_t ref : kRefs) {
        ChildRecord* c = Uwl_AddChildToWin(win, "entry", "", "", "", "");
        if (c == nullptr) __builtin_trap();
        c->Attr.ItemRef = ref;
    }
    const std::vector<ChildRecord*> before = children(win);

    switch (operation) {
    case 0:
    case 1: {
        const int r = Imi_ListChildren(win, operation == 0 ? nullptr : before.back());
        const std::vector<ChildRecord*> after = children(win);
        if (r != 0) {
            if (!after.empty() || tGlobalError.lowNumber == 0) __builtin_trap();
        } else if (operation == 1) {
            // The entries held stay, in front.
            if (after.size() < before.size()) __builtin_trap();
            for (size_t i = 0; i < before.size(); ++i)
                if (after[i] != before[i] || after[i]->Attr.ItemRef != kRefs[i]) __builtin_trap();
        }
        break;
    }
    default: {
        ChildRecord* entry = before[static_cast<size_t>(which)];
        const int r = Imi_ListEntryUpdate(win, &entry);
        const std::vector<ChildRecord*> after = children(win);
        if (r == 0) {
            // The same item, at the same place.
            if (after.size() != before.size() || after[static_cast<size_t>(which)] != entry ||
                entry->Attr.ItemRef != kRefs[which])
                __builtin_trap();
        } else {
            if (tGlobalError.lowNumber == 0) __builtin_trap();
            // Either the container lost its entries, or they are as they were.
            if (!after.empty() && after != before) __builtin_trap();
        }
        break;
    }
    }
    fuzzsession::checkAndEnd();
    Uwl_DeleteWin(win);
    if (gptFirstWindow != nullptr || gWindowCount != 0) __builtin_trap();
    return 0;
}
