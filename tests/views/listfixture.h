// The views' fixture for tests that open container windows (folders, the
// Filing Cabinet, the In Tray and the Out Tray with its Pending list) with
// the real folder and Out Tray logic against the recording fakes, and
// compare what a window shows with what its record holds.
#pragma once

#include "fakefolder.h"
#include "fakeoutray.h"
#include "fakeview.h"
#include "sfolder.h"
#include "soutray.h"
#include "viewsfixture.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace viewstest {

class ListWindows : public ViewLogic {
public:
    // Entry n (from 1) of a window titled title; 0 when there is none.
    static int positionOf(const WindowRecord* win, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }
    static bool refsUnique(const WindowRecord* win)
    {
        std::set<std::uint32_t> seen;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next)
            if (!seen.insert(c->Attr.ItemRef).second) return false;
        return true;
    }
    // What a window shows against what its record holds, line by line. The
    // Out Tray and the Pending list share one list: held lines, then pending.
    static std::vector<std::string> registryLines(const WindowRecord* win)
    {
        std::vector<std::string> out;
        switch (win->Attr.Type) {
        case OBJ_INTRAY:
            for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next)
                out.emplace_back(Ula_FormatChildString(&c->Attr, tGlobalConfig.IntrayLayout, ULA_KIND_INTRAY));
            break;
        case OBJ_OUTTRAY:
        case OBJ_PENDING: {
            const WindowRecord* held = win->Attr.Type == OBJ_PENDING ? gptOutTrayWin : win;
            for (const ChildRecord* c = held->FirstChild; c != nullptr; c = c->Next)
                out.emplace_back(Ula_FormatChildString(&c->Attr, tGlobalConfig.OutrayLayout, ULA_KIND_HELD));
            for (const ChildRecord* c = gptPendingWin->FirstChild; c != nullptr; c = c->Next)
                out.emplace_back(Ula_FormatChildString(&c->Attr, tGlobalConfig.OutrayLayout, ULA_KIND_PENDING));
            break;
        }
        default: {
            const int* layout =
                win->Attr.Type == OBJ_FILINGCABINET ? tGlobalConfig.FilingLayout : tGlobalConfig.FolderLayout;
            for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next)
                out.emplace_back(Ula_FormatChildString(&c->Attr, layout, ULA_KIND_FOLDER));
        }
        }
        return out;
    }
    static std::vector<std::string> shownLines(const WindowRecord* win)
    {
        switch (win->Attr.Type) {
        case OBJ_INTRAY: return fakeview::gIntray.lines;
        case OBJ_OUTTRAY:
        case OBJ_PENDING: return fakeoutray::gOutray.lines;
        default: {
            const fakefolder::Window* w = fakefolder::window(win->Handle);
            return w != nullptr ? w->lines : std::vector<std::string>{};
        }
        }
    }

protected:
    // folderSort: the order of a folder's entries (the Filing Cabinet and
    // the Out Tray keep theirs by reference).
    explicit ListWindows(int folderSort) : folderSort_(folderSort) {}

    void SetUp() override
    {
        ViewLogic::SetUp();
        fakefolder::reset();
        fakeoutray::reset();
        clearOutray();
        tGlobalConfig.FileCabinetSort = SORT_ITEMREF;
        tGlobalConfig.FolderSort = folderSort_;
        tGlobalConfig.OutraySort = SORT_ITEMREF;
        Sfo_RegisterFolders();
        Sot_RegisterOutray();
    }
    void TearDown() override
    {
        ViewLogic::TearDown();
        clearOutray();
    }

private:
    static void clearOutray()
    {
        for (int& s : gFoldersInUse) s = 0;
        soutray::gptOutrayWin = nullptr;
        soutray::gptPendingWin = nullptr;
        soutray::gOutrayChildCount = 0;
    }

    int folderSort_;
};

}  // namespace viewstest
