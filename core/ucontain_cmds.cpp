// The object layer: the commands that the list and message windows run on
// the entries of a container.
#include "ucontain.h"

#include "errrec.h"
#include "iserver.h"
#include "utrace.h"

namespace {

constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_NOOBJECT = 2201;
constexpr int ERR_NOTMESSAGE = 2202;
constexpr int ERR_DELETEOPEN = 2204;
constexpr int ERR_NOPRINTITEM = 2221;

// After a deletion: the Waste Basket, when it is open and is not the
// container, is listed anew and its newest entry passed to its window. A
// failure here leaves the deletion done and shows nothing.
void lUcc_RelistWasteBasket(const WindowRecord* container)
{
    WindowRecord* basket = gptWasteBasketWin;
    if (basket == nullptr || basket == container || basket->Parent == nullptr) return;
    const GlobalErrorRecord saved = tGlobalError;
    // The new list first: the old one is released only once there is one to
    // take its place.
    int list = 0;
    int count = 0;
    if (Imi_PrepareList(basket->Parent->ListRef, basket->Attr.ItemRef, &list, &count) != 0) {
        Utr_Msgf("Waste Basket not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        tGlobalError = saved;
        return;
    }
    Imi_CancelItem(basket->ListRef);
    basket->ListRef = list;
    if (Imi_ListChildren(basket, nullptr) != 0 || Uwl_SortList(basket) != 0) {
        Utr_Msgf("Waste Basket not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        tGlobalError = saved;
        return;
    }
    ChildRecord* newest = Uwl_FindLastChildRef(basket);
    if (newest != nullptr) lUcc_UpdateAWindow(basket, newest, 0, UCC_UPDATE_ADDED);
    tGlobalError = saved;
}

UccOpenPrintHook gTextPrintHook = nullptr;
UccOpenPrintHook gDistListPrintHook = nullptr;

}  // namespace

void Ucc_SetOpenPrintHook(ObjectType type, UccOpenPrintHook hook)
{
    if (type == OBJ_TEXT) gTextPrintHook = hook;
    if (type == OBJ_DISTLIST) gDistListPrintHook = hook;
}

int Ucc_PrintItems(WindowRecord* container, const int* positions, int count)
{
    UTR_FUNC("Ucc_PrintItems");
    if (container == nullptr) return 1;
    for (int i = 0; i < count; ++i) {
        ChildRecord* entry = Uwl_FindChildByNo(container, positions[i]);
        if (entry == nullptr) {
            Err_SetLowLevel(ERR_NOPRINTITEM);
            return 1;
        }
        // No item type has a linked application. An open text or
        // distribution list is printed by its window, so that the copy being
        // edited is printed; every other entry as the server holds it.
        WindowRecord* open = Uwl_FindOpenWindow(container, entry->Attr.ItemRef);
        UccOpenPrintHook hook = nullptr;
        if (open != nullptr && open->State == UWL_STATE_SHOWN) {
            if (entry->Attr.Type == OBJ_TEXT) hook = gTextPrintHook;
            if (entry->Attr.Type == OBJ_DISTLIST) hook = gDistListPrintHook;
        }
        if (hook != nullptr) {
            if (hook(open) != 0) return 1;
            // A box the print asked may have let the list change: the entry
            // is looked up again.
            entry = Uwl_FindChildByNo(container, positions[i]);
            if (entry == nullptr) continue;
        } else if (Imi_PrintItem(container->ListRef, entry->Attr.ItemRef) != 0) {
            return 1;
        }
        if (container->Attr.Type == OBJ_INTRAY) {
            if (Imi_ListEntryUpdate(container, &entry) == 0) {
                lUcc_UpdateAWindow(container, entry, positions[i], UCC_UPDATE_CHANGED);
            } else {
                Utr_Msgf("printed entry not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
                Err_Clear();
            }
        }
    }
    return 0;
}

int Ucc_DeleteChild(WindowRecord* container, int position)
{
    UTR_FUNC("Ucc_DeleteChild");
    ChildRecord* entry = Uwl_FindChildByNo(container, position);
    if (entry == nullptr) return 1;
    if (Uwl_FindOpenWindow(container, entry->Attr.ItemRef) != nullptr) {
        Err_SetLowLevel(ERR_DELETEOPEN);
        return 1;
    }
    if (Imi_DeleteItem(container->ListRef, entry->Attr.ItemRef) != 0) return 1;
    Uwl_DeleteAChild(container, entry);
    lUcc_UpdateAWindow(container, nullptr, position, UCC_UPDATE_DELETED);
    lUcc_RelistWasteBasket(container);
    return 0;
}

int Ucc_MailMessage(int kind, WindowRecord* container, int position)
{
    UTR_FUNC("Ucc_MailMessage");
    if (kind != UCC_MAIL_NEW && kind != UCC_MAIL_REPLY && kind != UCC_MAIL_FORWARD) return 0;
    if (kind != UCC_MAIL_NEW) {
        ObjectType type = 0;
        if (container == nullptr) {
            Err_SetLowLevel(ERR_NOOBJECT);
            return 1;
        }
        if (position == 0) {
            type = container->Attr.Type;
        } else {
            const ChildRecord* entry = Uwl_FindChildByNo(container, position);
            if (entry == nullptr) {
                Err_SetLowLevel(ERR_NOOBJECT);
                return 1;
            }
            type = entry->Attr.Type;
        }
        if (kind == UCC_MAIL_REPLY && type != OBJ_MESSAGE && type != OBJ_REPORT) {
            Err_SetLowLevel(ERR_NOTMESSAGE);
            return 1;
        }
    }
    // The send window comes in a later version. Nothing is created at the
    // server for a message that no window could show: it would be left
    // behind in the Out Tray.
    Utr_Msgf("no send window in this version: mail kind %d not prepared", kind);
    Err_SetLowLevel(ERR_NOWINDOW);
    return 1;
}
