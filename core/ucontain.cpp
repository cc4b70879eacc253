// The object layer: open, close and update.
#include "ucontain.h"

#include <map>

#include "errrec.h"
#include "gconfig.h"
#include "ilinked.h"
#include "iserver.h"
#include "sessionlink.h"
#include "utrace.h"

WindowRecord* gptFolderWin = nullptr;
WindowRecord* gptOutTrayWin = nullptr;
WindowRecord* gptPendingWin = nullptr;
WindowRecord* gptWasteBasketWin = nullptr;

namespace {

constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_NOCONTROLPANEL = 1299;
constexpr int ERR_NOLINKEDAPP = 2203;
constexpr int ERR_NODELETEITEM = 2206;
constexpr int ERR_OPENCHILDREN = 2207;
constexpr int ERR_NOCHILD = 2212;
constexpr int ERR_NOUPDATE = 2220;
constexpr int ERR_LISTLOST = 2223;
constexpr int ERR_TOOMANY = 2250;

constexpr ObjectType OBJ_UNOPENABLE = -102;
constexpr ObjectType OBJ_NOWINDOW = -400;

std::map<ObjectType, UccWindowModule>& lUcc_Modules()
{
    static std::map<ObjectType, UccWindowModule> modules;
    return modules;
}

UccPendingDeleteCheck gPendingDeleteCheck = Ucc_CheckPendingDelete;

const UccWindowModule* lUcc_Module(ObjectType kind)
{
    auto& modules = lUcc_Modules();
    auto it = modules.find(kind);
    return it == modules.end() ? nullptr : &it->second;
}

// Keeps the error record across a release at the server, so that the reason
// of the failure that led to it stays in the low-level slot.
void lUcc_ReleaseKeepingError(int list)
{
    const GlobalErrorRecord saved = tGlobalError;
    Imi_CancelItem(list);
    tGlobalError = saved;
}

void lUcc_Warn(int number, int argument)
{
    Err_SetUserLevel(number, argument);
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    Csv_DisplayWarning();
}

// Whether the window that would show an entry of the kind can be had now;
// kinds without the check pass. Asked before the entry is opened at the
// server: opening a message there takes its unread mark.
int lUcc_CheckWindowFree(ObjectType kind)
{
    const UccWindowModule* module = lUcc_Module(kind);
    if (module == nullptr || module->CanShow == nullptr) return 0;
    return module->CanShow() != 0 ? 1 : 0;
}

// Puts a chain of children taken from Uwl_DetachChildrenAfter back at the end
// of the record's children, in its order.
void lUcc_AppendChain(WindowRecord* win, ChildRecord* chain)
{
    while (chain != nullptr) {
        ChildRecord* next = chain->Next;
        if (next != nullptr) next->Prev = nullptr;
        chain->Next = nullptr;
        Uwl_AppendChild(win, chain);
        chain = next;
    }
}

// Removes every record a failed Ucc_OpenFirstObject left behind.
void lUcc_ForgetEverything()
{
    while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
    gptFolderWin = nullptr;
    gptOutTrayWin = nullptr;
    gptPendingWin = nullptr;
    gptWasteBasketWin = nullptr;
}

}  // namespace

int Ucc_DisplayLimit(ObjectType type)
{
    switch (type) {
    case OBJ_MESSAGE:
    case OBJ_REPORT:
    case OBJ_OUTTRAY:
    case OBJ_PENDING: return UCC_SHORTLIMIT;
    default: return UCC_LONGLIMIT;
    }
}

void Ucc_RegisterWindowModule(ObjectType kind, const UccWindowModule& entryPoints)
{
    if (entryPoints.Show == nullptr && entryPoints.Hide == nullptr && entryPoints.Update == nullptr &&
        entryPoints.Raise == nullptr && entryPoints.CanShow == nullptr) {
        lUcc_Modules().erase(kind);
    } else {
        lUcc_Modules()[kind] = entryPoints;
    }
}

void Ucc_ClearWindowModules() { lUcc_Modules().clear(); }

void Ucc_SetPendingDeleteCheck(UccPendingDeleteCheck check)
{
    gPendingDeleteCheck = check != nullptr ? check : static_cast<UccPendingDeleteCheck>(Ucc_CheckPendingDelete);
}

// ---------------------------------------------------------------------------
// The root.

int Ucc_OpenFirstObject(int rootRef)
{
    UTR_FUNC("Ucc_OpenFirstObject");
    if (gptFirstWindow != nullptr) {
        Utr_Msgf("removing what an earlier failed start left behind");
        lUcc_ForgetEverything();
    }

    WindowRecord* root = Uwl_AddNewWin("", "", "", "", "");
    if (root == nullptr) return 1;
    gptFolderWin = root;
    root->State = UWL_STATE_SHOWN;
    root->ListRef = rootRef;

    const UccWindowModule* panel = lUcc_Module(UCC_KIND_ROOT);
    if (panel == nullptr || panel->Show == nullptr) {
        Utr_Msgf("root list reference %d: no control panel in this version", rootRef);
        Err_SetLowLevel(ERR_NOCONTROLPANEL);
        return 1;
    }
    if (panel->Show(root, UCC_MODE_EDIT, nullptr) != 0) return 1;
    root->RootMark = 1;

    const ObjectType kinds[] = {OBJ_INTRAY, OBJ_OUTTRAY, OBJ_PENDING, OBJ_FILINGCABINET};
    for (int i = 0; i < 4; ++i) {
        ChildRecord* child = Uwl_AddChildToWin(root, "", "", "", "", "");
        if (child == nullptr) return 1;
        child->Attr.ItemRef = static_cast<std::uint32_t>(i + 1);
        child->Attr.Type = kinds[i];
        if (kinds[i] == OBJ_PENDING) {
            gptPendingWin = lUcc_OpenContainer(root, child);
            if (gptPendingWin == nullptr) {
                // The Pending list counts as not open; the start goes on.
                Utr_Msgf("Pending list not opened: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
                Err_Clear();
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Opening.

WindowRecord* lUcc_OpenContainer(WindowRecord* parent, ChildRecord* entry, bool* prepared)
{
    UTR_FUNC("lUcc_OpenContainer");
    if (prepared != nullptr) *prepared = false;
    if (parent == nullptr || entry == nullptr) return nullptr;
    int list = 0;
    int count = 0;
    if (Imi_PrepareList(parent->ListRef, entry->Attr.ItemRef, &list, &count) != 0) return nullptr;
    if (prepared != nullptr) *prepared = true;
    WindowRecord* win = Uwl_CopyChildToNewWin(entry);
    if (win == nullptr) {
        lUcc_ReleaseKeepingError(list);
        return nullptr;
    }
    win->Parent = parent;
    win->ListRef = list;
    win->Attr.Size = count;
    if (Imi_ListChildren(win, nullptr) != 0) {
        lUcc_ReleaseKeepingError(list);
        Uwl_DeleteWin(win);
        return nullptr;
    }
    return win;
}

WindowRecord* lUcc_OpenBasicItem(WindowRecord* parent, ChildRecord* entry)
{
    UTR_FUNC("lUcc_OpenBasicItem");
    if (entry == nullptr) return nullptr;
    WindowRecord* win = Uwl_CopyChildToNewWin(entry);
    if (win == nullptr) return nullptr;
    win->Parent = parent;
    win->ListRef = -1;
    return win;
}

int lUcc_OpenWindow(WindowRecord* win, int openMode)
{
    UTR_FUNC("lUcc_OpenWindow");
    if (win == nullptr) return 1;
    const ObjectType type = win->Attr.Type;
    if (type == OBJ_HIDDENFOLDER || type == OBJ_UNOPENABLE || type == OBJ_NOWINDOW) return 0;

    ObjectType kind = type;
    WindowRecord* pending = nullptr;
    switch (type) {
    case OBJ_INTRAY:
    case OBJ_FILINGCABINET:
    case OBJ_FOLDER:
    case OBJ_MESSAGE:
    case OBJ_REPORT:
    case OBJ_DISTLIST:
    case OBJ_TEXT: break;
    case OBJ_OUTTRAY: pending = gptPendingWin; break;
    default:
        Utr_Msgf("attempt to open a window for unknown type %d", type);
        Err_SetLowLevel(ERR_NOWINDOW);
        return 1;
    }
    const UccWindowModule* module = lUcc_Module(kind);
    if (module == nullptr || module->Show == nullptr) {
        Utr_Msgf("no window module for type %d in this version", type);
        Err_SetLowLevel(ERR_NOWINDOW);
        return 1;
    }
    // The distribution-list window takes a third argument of 0: the same
    // NULL that every Show but the Out Tray's gets.
    return module->Show(win, openMode, pending);
}

void lUcc_CloseWindow(WindowRecord* win)
{
    UTR_FUNC("lUcc_CloseWindow");
    if (win == nullptr || win->State != UWL_STATE_SHOWN) return;
    const ObjectType type = win->Attr.Type;
    ObjectType kind = type;
    switch (type) {
    case OBJ_INTRAY:
    case OBJ_OUTTRAY:
    case OBJ_FILINGCABINET:
    case OBJ_FOLDER:
    case OBJ_DISTLIST:
    case OBJ_TEXT: break;
    case OBJ_MESSAGE:
    case OBJ_REPORT:
        if (win->SendMark != 0) kind = UCC_KIND_SENDWINDOW;
        break;
    default: return;
    }
    const UccWindowModule* module = lUcc_Module(kind);
    if (module != nullptr && module->Hide != nullptr) module->Hide(win);
    if (type == OBJ_OUTTRAY && gptPendingWin != nullptr) gptPendingWin->State = UWL_STATE_HALFOPEN;
}

int Ucc_OpenChild(WindowRecord* container, int position, int openMode)
{
    UTR_FUNC("Ucc_OpenChild");
    ChildRecord* entry = Uwl_FindChildByNo(container, position);
    if (entry == nullptr) {
        Err_SetLowLevel(ERR_NOCHILD);
        return 1;
    }

    WindowRecord* open = Uwl_FindOpenWindow(container, entry->Attr.ItemRef);
    if (open != nullptr) {
        if (open->State != UWL_STATE_HALFOPEN) {
            // Shown: raised; held by a linked application: nothing happens.
            Utr_Msgf("Child is already Open .. Popping it to top");
            lUcc_UpdateAWindow(open, nullptr, 0, UCC_UPDATE_RAISE);
            return 0;
        }
        Utr_Msgf("Child is 'half' open .. showing its window again");
        // A container whose list the server no longer holds is listed anew
        // first; when that fails it stays half open, without a window.
        if (open->ListLost != 0 && lUcc_ListAnew(open) != 0) return 1;
        if (lUcc_OpenWindow(open, openMode) != 0) {
            const GlobalErrorRecord saved = tGlobalError;
            Ucc_CloseObject(open, 0);
            tGlobalError = saved;
            return 1;
        }
        return 0;
    }

    // An item whose type has a linked application opens in it, whatever
    // its type.
    if (Ila_CheckLinkedApps(entry->Attr.Type) != 0) {
        WindowRecord* item = lUcc_OpenBasicItem(container, entry);
        if (item == nullptr) return 1;
        const int started = Ila_StartLinkedApp(item, container->ListRef, entry->Attr.ItemRef, entry->Attr.Type, openMode);
        if (started == ILA_STARTED) return 0;
        const GlobalErrorRecord saved = tGlobalError;
        Ucc_CloseObject(item, 0);
        tGlobalError = saved;
        return started == ILA_DECLINED ? 0 : 1;
    }

    WindowRecord* win = nullptr;
    if ((entry->Attr.StatusFlags & ITEM_STATUS_OPENASFOLDER) != 0) {
        Utr_Msgf("opening an item as a read-only folder");
        win = lUcc_OpenContainer(container, entry);
        if (win == nullptr) return 1;
        win->SortOrder = SORT_ITEMREF;
        if (Uwl_SortList(win) != 0) return 1;
        win->Attr.Type = OBJ_FOLDER;
        openMode = UCC_MODE_READONLY;
    } else {
        const ObjectType type = entry->Attr.Type;
        bool isContainer = true;
        bool sorted = true;
        SortKey key = 0;
        switch (type) {
        case OBJ_INTRAY: key = tGlobalConfig.IntraySort; break;
        case OBJ_OUTTRAY: key = tGlobalConfig.OutraySort; break;
        case OBJ_FILINGCABINET: key = tGlobalConfig.FileCabinetSort; break;
        case OBJ_FOLDER:
        case OBJ_HIDDENFOLDER: key = tGlobalConfig.FolderSort; break;
        case OBJ_MESSAGE:
        case OBJ_REPORT: sorted = false; break;
        case OBJ_DISTLIST:
        case OBJ_TEXT: isContainer = false; break;
        default:
            Utr_Msgf("attempt to open an item of type %d", type);
            Err_SetLowLevel(ERR_NOLINKEDAPP);
            return 1;
        }
        if (lUcc_CheckWindowFree(type) != 0) {
            Utr_Msgf("no window free for type %d: nothing opened", type);
            return 1;
        }
        const std::uint32_t status = entry->Attr.StatusFlags;
        bool prepared = false;
        win = isContainer ? lUcc_OpenContainer(container, entry, &prepared) : lUcc_OpenBasicItem(container, entry);
        if (win == nullptr) {
            // The server opened the message's list and so marked it read,
            // though its parts could not be listed: its In Tray line shows
            // it read, as the server holds it.
            if (prepared && type == OBJ_MESSAGE && container->Attr.Type == OBJ_INTRAY &&
                (status & ITEM_STATUS_UNREAD) != 0) {
                entry->Attr.StatusFlags &= ~ITEM_STATUS_UNREAD;
                const GlobalErrorRecord saved = tGlobalError;
                lUcc_UpdateAWindow(container, entry, position, UCC_UPDATE_CHANGED);
                tGlobalError = saved;
            }
            return 1;
        }
        if (isContainer && sorted) {
            win->SortOrder = key;
            if (Uwl_SortList(win) != 0) return 1;
        }
        if (type == OBJ_OUTTRAY) gptOutTrayWin = win;
        if (isContainer && (status & ITEM_STATUS_WASTEBASKET) != 0) gptWasteBasketWin = win;
        if (container->Attr.Type == OBJ_INTRAY) {
            // The entry loses its unread mark: list it again and redraw it.
            if (Imi_ListEntryUpdate(container, &entry) == 0) {
                lUcc_UpdateAWindow(container, entry, position, UCC_UPDATE_CHANGED);
            } else {
                Utr_Msgf("In Tray entry not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
                Err_Clear();
                if (lUcc_AfterFailedUpdate(container) != 0) {
                    // The In Tray holds no list now, and a message is read
                    // through it: the message is closed again unread (the
                    // user has been told why), and so is the In Tray's
                    // record when nothing else holds it open.
                    Ucc_CloseObject(win, 0);
                    Err_Clear();
                    return 1;
                }
            }
        }
    }

    if (lUcc_OpenWindow(win, openMode) != 0) {
        const GlobalErrorRecord saved = tGlobalError;
        Ucc_CloseObject(win, 0);
        tGlobalError = saved;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Closing.

int Ucc_CloseObject(WindowRecord* win, int deleteItem)
{
    UTR_FUNC("Ucc_CloseObject");
    if (win == nullptr) return 1;
    const int openChildren = Uwl_CountOpenChildren(win);
    lUcc_CloseWindow(win);

    if (openChildren > 0) {
        Utr_Msgf("'half' closing an object which has open children");
        win->State = UWL_STATE_HALFOPEN;
        if (deleteItem != 0) {
            Err_SetLowLevel(ERR_OPENCHILDREN);
            return 1;
        }
        return 0;
    }

    Utr_Msgf("full close of object with no open children");
    if (win->ListRef != -1) {
        // A list the server no longer holds is not released again.
        if (win->ListLost == 0) Imi_CancelItem(win->ListRef);
        if (gptOutTrayWin == win) gptOutTrayWin = nullptr;
        if (gptPendingWin == win) gptPendingWin = nullptr;
        if (gptWasteBasketWin == win) gptWasteBasketWin = nullptr;
    }

    int result = 0;
    WindowRecord* parent = win->Parent;
    // The item is deleted through its container's list: a container without
    // one is listed anew first (its entry is then found again). When that
    // fails, the close goes on without the delete; the user has been told.
    if (deleteItem != 0 && Ucc_EnsureListHeld(parent) != 0) {
        deleteItem = 0;
        result = 1;
    }
    if (deleteItem != 0) {
        ChildRecord* entry = nullptr;
        const int position = Uwl_FindChildNo(win, &entry);
        if (position == 0 || entry == nullptr) {
            Err_SetLowLevel(ERR_NODELETEITEM);
            return 1;
        }
        // A deferred message of the Pending list is deleted only once its
        // delivery is called off: the user's No keeps it, and a failed
        // cancellation is the close's failure (the message would still be
        // delivered), with the cancellation's reason.
        int check = 1;
        const bool deferred = entry->Attr.Deferred != 0;
        if (parent == gptPendingWin && gPendingDeleteCheck != nullptr) check = gPendingDeleteCheck(position);
        if (check == -1) {
            Utr_Msgf("deferred message not cancelled: kept");
            result = 1;
        } else if (check == 1) {
            if (Imi_DeleteItem(parent->ListRef, entry->Attr.ItemRef) != 0) {
                // The delivery called off for the delete stays so.
                if (parent == gptPendingWin && deferred && entry->Attr.Deferred == 0)
                    Ucc_TellDeferralCancelled(entry->Attr.Title, 0);
                result = 1;
            } else {
                Uwl_DeleteAChild(parent, entry);
                lUcc_UpdateAWindow(parent, nullptr, position, UCC_UPDATE_DELETED);
                // An open Waste Basket shows it, as after Items > Delete.
                lUcc_RelistWasteBasket(parent);
            }
        }
    }

    Uwl_DeleteWin(win);
    if (parent != nullptr && parent->State == UWL_STATE_HALFOPEN && parent != gptPendingWin) {
        Utr_Msgf("closing the 'half' open parent too");
        const GlobalErrorRecord saved = tGlobalError;
        Ucc_CloseObject(parent, 0);
        if (result != 0) tGlobalError = saved;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Updating.

int lUcc_UpdateAWindowPart2(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    UTR_FUNC("lUcc_UpdateAWindowPart2");
    const ObjectType type = win->Attr.Type;
    ObjectType moduleKind = type;
    switch (type) {
    case OBJ_INTRAY:
    case OBJ_OUTTRAY:
    case OBJ_FILINGCABINET:
    case OBJ_FOLDER: break;
    case OBJ_PENDING: moduleKind = OBJ_OUTTRAY; break;
    case OBJ_MESSAGE:
    case OBJ_REPORT:
        if (win->SendMark != 0) moduleKind = UCC_KIND_SENDWINDOW;
        break;
    case OBJ_DISTLIST:
    case OBJ_TEXT: {
        if (kind != UCC_UPDATE_RAISE) return 0;
        const UccWindowModule* module = lUcc_Module(type);
        if (module != nullptr && module->Raise != nullptr) module->Raise(win);
        return 0;
    }
    default: return 0;
    }
    const UccWindowModule* module = lUcc_Module(moduleKind);
    if (module == nullptr || module->Update == nullptr) return 0;
    return module->Update(win, child, position, kind);
}

void lUcc_UpdateAWindow(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    UTR_FUNC("lUcc_UpdateAWindow");
    if (win == nullptr) return;
    const int limit = Ucc_DisplayLimit(win->Attr.Type);
    const int n = Uwl_CountChildren(win);
    if (win->State != UWL_STATE_SHOWN) {
        Utr_Msgf("Not updating a window because it is only 'half' open");
        return;
    }

    int failed = 0;
    switch (kind) {
    case UCC_UPDATE_ADDED: {
        if (n == limit + 1) lUcc_Warn(ERR_TOOMANY, limit);
        const int p = Uwl_InsertInSortedList(win, child);
        if (p > limit || (p == 0 && n > limit)) return;
        if (n > limit) failed = lUcc_UpdateAWindowPart2(win, nullptr, limit, UCC_UPDATE_DELETED);
        if (failed == 0) failed = lUcc_UpdateAWindowPart2(win, child, p, UCC_UPDATE_ADDED);
        break;
    }
    case UCC_UPDATE_DELETED: {
        if (position > limit) return;
        failed = lUcc_UpdateAWindowPart2(win, nullptr, position, UCC_UPDATE_DELETED);
        if (failed == 0 && n >= limit) {
            ChildRecord* shown = Uwl_FindChildByNo(win, limit);
            if (shown != nullptr) failed = lUcc_UpdateAWindowPart2(win, shown, limit, UCC_UPDATE_ADDED);
        }
        break;
    }
    case UCC_UPDATE_CHANGED: {
        if (position > limit) return;
        const int p = Uwl_InsertInSortedList(win, child);
        const int now = p != 0 ? p : n;  // the entry's position in the registry
        if (now == position) {
            failed = lUcc_UpdateAWindowPart2(win, child, position, UCC_UPDATE_CHANGED);
            break;
        }
        failed = lUcc_UpdateAWindowPart2(win, child, position, UCC_UPDATE_DELETED);
        if (failed != 0) break;
        if (now <= limit) {
            failed = lUcc_UpdateAWindowPart2(win, child, p, UCC_UPDATE_ADDED);
        } else {
            // The entry moved beyond the last shown line: its line goes and
            // the entry that now stands at the limit comes into view, so that
            // line k keeps showing the registry's entry k.
            ChildRecord* shown = Uwl_FindChildByNo(win, limit);
            if (shown != nullptr) failed = lUcc_UpdateAWindowPart2(win, shown, limit, UCC_UPDATE_ADDED);
        }
        break;
    }
    default: failed = lUcc_UpdateAWindowPart2(win, child, position, kind); break;
    }
    if (failed != 0) lUcc_Warn(ERR_NOUPDATE, 0);
}

void lUcc_RefillWindow(WindowRecord* win)
{
    UTR_FUNC("lUcc_RefillWindow");
    if (win == nullptr) return;
    const GlobalErrorRecord saved = tGlobalError;
    lUcc_UpdateAWindow(win, nullptr, 0, UCC_UPDATE_REFILL);
    tGlobalError = saved;
}

int Ucc_UpdateWinNewItems(WindowRecord* win)
{
    UTR_FUNC("Ucc_UpdateWinNewItems");
    if (win == nullptr) return 1;
    // Without a list at the server every entry is listed anew.
    if (win->ListLost != 0) return lUcc_ListAnew(win);
    ChildRecord* highest = Uwl_FindLastChildRef(win);
    // The entries held are set aside while the new ones are listed: a failed
    // listing takes with it only what it brought, and the entries listed
    // before stay, with their lines.
    ChildRecord* held = Uwl_DetachChildrenAfter(win, nullptr);
    const int failed = Imi_ListChildren(win, highest);
    ChildRecord* added = Uwl_DetachChildrenAfter(win, nullptr);
    lUcc_AppendChain(win, held);
    if (failed != 0) {
        Utr_Msgf("listing failed: the entries listed before stay");
        return 1;
    }

    while (added != nullptr) {
        ChildRecord* next = added->Next;
        if (next != nullptr) next->Prev = nullptr;
        added->Next = nullptr;
        Uwl_AppendChild(win, added);
        lUcc_UpdateAWindow(win, added, 0, UCC_UPDATE_ADDED);
        added = next;
    }
    return 0;
}

int Ucc_RelistContainer(WindowRecord* win)
{
    UTR_FUNC("Ucc_RelistContainer");
    if (win == nullptr) return 1;
    if (win->ListLost != 0) return lUcc_ListAnew(win);
    WindowRecord* parent = win->Parent;
    int list = 0;
    int count = 0;
    if (parent == nullptr || parent->ListLost != 0 ||
        Imi_PrepareList(parent->ListRef, win->Attr.ItemRef, &list, &count) != 0) {
        Utr_Msgf("no new list: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        return 1;
    }
    const int oldList = win->ListRef;
    ChildRecord* held = Uwl_DetachChildrenAfter(win, nullptr);
    win->ListRef = list;
    if (Imi_ListChildren(win, nullptr) != 0) {
        Utr_Msgf("new list not listed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        lUcc_ReleaseKeepingError(list);
        win->ListRef = oldList;
        lUcc_AppendChain(win, held);
        return 1;
    }
    // The new list takes the old one's place.
    ChildRecord* fresh = Uwl_DetachChildrenAfter(win, nullptr);
    lUcc_AppendChain(win, held);
    Uwl_DeleteAllChildren(win);
    lUcc_AppendChain(win, fresh);
    const GlobalErrorRecord saved = tGlobalError;
    Imi_CancelItem(oldList);
    win->Attr.Size = count;
    // Unsorted for want of memory, the entries keep the server's order and
    // the lines follow them.
    if (win->SortOrder != 0 && Uwl_SortList(win) != 0)
        Utr_Msgf("new list not sorted: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
    tGlobalError = saved;
    lUcc_RefillWindow(win);
    return 0;
}

int Ucc_UpdatePending()
{
    UTR_FUNC("Ucc_UpdatePending");
    if (gptPendingWin == nullptr) return 0;
    return Ucc_UpdateWinNewItems(gptPendingWin);
}

int Ucc_NotifyChange(WindowRecord* win)
{
    UTR_FUNC("Ucc_NotifyChange");
    if (win == nullptr) return 0;
    ChildRecord* entry = nullptr;
    const int position = Uwl_FindChildNo(win, &entry);
    if (position == 0 || entry == nullptr) return 0;
    if (Imi_ListEntryUpdate(win->Parent, &entry) == 0) {
        lUcc_UpdateAWindow(win->Parent, entry, position, UCC_UPDATE_CHANGED);
    } else {
        (void)lUcc_AfterFailedUpdate(win->Parent);
    }
    return position;
}

void Ucc_NotifyChildChange(WindowRecord* container, int position)
{
    UTR_FUNC("Ucc_NotifyChildChange");
    ChildRecord* entry = Uwl_FindChildByNo(container, position);
    if (entry == nullptr) return;
    if (Imi_ListEntryUpdate(container, &entry) == 0) {
        lUcc_UpdateAWindow(container, entry, position, UCC_UPDATE_CHANGED);
    } else {
        (void)lUcc_AfterFailedUpdate(container);
    }
}

int lUcc_ListAnew(WindowRecord* win)
{
    UTR_FUNC("lUcc_ListAnew");
    if (win == nullptr) return 1;
    // Until a new list is held, nothing is sent for the old one.
    win->ListLost = 1;
    Uwl_DeleteAllChildren(win);
    WindowRecord* parent = win->Parent;
    int list = 0;
    int count = 0;
    // A parent that lost its list too is listed anew first.
    if (parent == nullptr || (parent->ListLost != 0 && lUcc_ListAnew(parent) != 0) ||
        Imi_PrepareList(parent->ListRef, win->Attr.ItemRef, &list, &count) != 0) {
        Utr_Msgf("no new list: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        lUcc_RefillWindow(win);
        return 1;
    }
    win->ListRef = list;
    win->ListLost = 0;
    win->Attr.Size = count;
    if (Imi_ListChildren(win, nullptr) != 0) {
        // Entries that cannot be listed are no list to work on: it goes.
        Utr_Msgf("new list not listed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        lUcc_ReleaseKeepingError(list);
        win->ListLost = 1;
        lUcc_RefillWindow(win);
        return 1;
    }
    if (win->SortOrder != 0) {
        const GlobalErrorRecord saved = tGlobalError;
        // Unsorted for want of memory, the entries keep the server's order
        // and the lines follow them.
        if (Uwl_SortList(win) != 0)
            Utr_Msgf("new list not sorted: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        tGlobalError = saved;
    }
    lUcc_RefillWindow(win);
    return 0;
}

int Ucc_EnsureListHeld(WindowRecord* container)
{
    UTR_FUNC("Ucc_EnsureListHeld");
    if (container == nullptr || container->ListLost == 0) return 0;
    if (lUcc_ListAnew(container) == 0) return 0;
    Err_SetUserLevel(ERR_LISTLOST);
    Csv_DisplayWarning();
    return 1;
}

int lUcc_AfterFailedUpdate(WindowRecord* win)
{
    UTR_FUNC("lUcc_AfterFailedUpdate");
    if (win == nullptr) return 0;
    // The entry is gone at the server or could not be stored: the list and
    // the other entries stay, and the lines are made again from them.
    if (Uwl_CountChildren(win) != 0) {
        lUcc_RefillWindow(win);
        return 0;
    }
    // The update's failure released the list at the server and emptied the
    // registry.
    const GlobalErrorRecord saved = tGlobalError;
    if (lUcc_ListAnew(win) == 0) {
        tGlobalError = saved;
        return 0;
    }
    // Without a list a list window could serve no command: it is closed, and
    // opening it again lists it anew. A message keeps its window (the send
    // window holds the user's work); its parts show empty.
    switch (win->Attr.Type) {
    case OBJ_INTRAY:
    case OBJ_OUTTRAY:
    case OBJ_FILINGCABINET:
    case OBJ_FOLDER:
        if (win->State == UWL_STATE_SHOWN) {
            lUcc_CloseWindow(win);
            win->State = UWL_STATE_HALFOPEN;
        }
        break;
    default: break;
    }
    Err_SetUserLevel(ERR_LISTLOST);
    Csv_DisplayWarning();
    return 1;
}
