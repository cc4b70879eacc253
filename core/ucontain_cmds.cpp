// The object layer: the commands that the list and message windows run on
// the entries of a container.
#include "ucontain.h"

#include <cstdint>
#include <string>
#include <vector>

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "ilinked.h"
#include "iserver.h"
#include "isystem.h"
#include "sessionlink.h"
#include "utrace.h"

#include <cstdio>

namespace {

constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_NOOBJECT = 2201;
constexpr int ERR_NOTMESSAGE = 2202;
constexpr int ERR_DELETEOPEN = 2204;
constexpr int ERR_NOPRINTITEM = 2221;
constexpr int ERR_NOTINOUTTRAY = 2208;
constexpr int ERR_LEFTINOUTTRAY = 2251;
constexpr int ERR_LEFTINWASTEBASKET = 2252;
constexpr int ERR_MAYBEINWASTEBASKET = 2253;
constexpr int ERR_UNSHOWNINOUTTRAY = 2227;
constexpr int ERR_UNSHOWNINWASTEBASKET = 2228;
constexpr int ERR_UNSHOWNMAYBEINWASTEBASKET = 2229;
constexpr int ERR_UNSHOWNMAYBEDELETED = 2230;
constexpr int ERR_MAYBEDELETED = 2254;
constexpr int TXT_LINKEDPRINT = 1204;
constexpr int TXT_LINKEDPRINTYES = 1205;
constexpr int TXT_LINKEDPRINTNO = 1206;
// The Out Tray's entry in the root.
constexpr std::uint32_t OUTTRAY_ITEMREF = 2;

// What is known of a message before a delete puts it into the Waste
// Basket: the delete itself gives no reference for the entry it makes there.
struct UccDeletedMessage {
    std::string Title;
    std::uint32_t Created;
};

enum UccBasketRemoval { UCC_BASKET_REMOVED, UCC_BASKET_LEFT, UCC_BASKET_MAYBEREMOVED };

// Where a new message that could not be shown was left.
enum UccUnshownLeft {
    UCC_UNSHOWN_GONE,
    UCC_UNSHOWN_INOUTTRAY,
    UCC_UNSHOWN_INWASTEBASKET,
    UCC_UNSHOWN_MAYBEINWASTEBASKET,
    UCC_UNSHOWN_MAYBEDELETED,  // the delete's reply was lost
};

// The message for each place the new message was left: when the send
// window could not show it, and when the Out Tray could not be listed to
// find it. 0: nothing to add.
struct UccUnshownText {
    UccUnshownLeft Left;
    int Unshown;
    int NotListed;
};
constexpr UccUnshownText kUnshownTexts[] = {
    {UCC_UNSHOWN_GONE, 0, 0},
    {UCC_UNSHOWN_INOUTTRAY, ERR_UNSHOWNINOUTTRAY, ERR_LEFTINOUTTRAY},
    {UCC_UNSHOWN_INWASTEBASKET, ERR_UNSHOWNINWASTEBASKET, ERR_LEFTINWASTEBASKET},
    {UCC_UNSHOWN_MAYBEINWASTEBASKET, ERR_UNSHOWNMAYBEINWASTEBASKET, ERR_MAYBEINWASTEBASKET},
    {UCC_UNSHOWN_MAYBEDELETED, ERR_UNSHOWNMAYBEDELETED, ERR_MAYBEDELETED},
};

UccSendWindowCheck gSendWindowCheck = nullptr;
UccReplyOptionsHook gReplyOptions = nullptr;
UccIncludeTextHook gIncludeText = nullptr;

}  // namespace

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
    if (basket->ListLost == 0) Imi_CancelItem(basket->ListRef);
    basket->ListRef = list;
    basket->ListLost = 0;
    std::vector<std::uint32_t> held;
    for (const ChildRecord* c = basket->FirstChild; c != nullptr; c = c->Next) held.push_back(c->Attr.ItemRef);
    if (Imi_ListChildren(basket, nullptr) != 0 || Uwl_SortList(basket) != 0) {
        // The failed listing emptied the registry: the lines follow it.
        Utr_Msgf("Waste Basket not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        tGlobalError = saved;
        lUcc_RefillWindow(basket);
        return;
    }
    tGlobalError = saved;
    // The entries held before and the deleted item: its line is added at
    // its place. Anything else (the server cleared old items, an earlier
    // listing failed) refills the window from the registry.
    ChildRecord* newest = Uwl_FindLastChildRef(basket);
    bool onlyNewest = newest != nullptr && Uwl_CountChildren(basket) == static_cast<int>(held.size()) + 1;
    for (std::size_t i = 0; onlyNewest && i < held.size(); ++i) {
        onlyNewest = held[i] != newest->Attr.ItemRef && Uwl_FindChildByItem(basket, held[i]) != nullptr;
    }
    if (onlyNewest) {
        lUcc_UpdateAWindow(basket, newest, 0, UCC_UPDATE_ADDED);
    } else {
        lUcc_RefillWindow(basket);
    }
}

namespace {

// The Waste Basket's entry in an open record whose list the server holds;
// *holder is that record.
ChildRecord* lUcc_FindWasteBasketEntry(WindowRecord** holder)
{
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
        if (w->ListLost != 0) continue;
        for (ChildRecord* c = w->FirstChild; c != nullptr; c = c->Next) {
            if ((c->Attr.StatusFlags & ITEM_STATUS_WASTEBASKET) != 0) {
                *holder = w;
                return c;
            }
        }
    }
    return nullptr;
}

// Removes for good the message that a delete has just put into the Waste
// Basket. The delete gives no reference for the entry it makes there: the
// entry is known only by the title and creation date read before the
// delete, and is removed only when it is the one message of the basket with
// both. Anything else (no basket, none or several such messages, a listing
// that fails) leaves it where it is: a guess could destroy a message of the
// user's that entered the basket meanwhile. Records opened for it are closed
// again; the reasons are only traced.
UccBasketRemoval lUcc_RemoveFromWasteBasket(const UccDeletedMessage& deleted)
{
    UTR_FUNC("lUcc_RemoveFromWasteBasket");
    WindowRecord* holder = nullptr;
    ChildRecord* basketEntry = lUcc_FindWasteBasketEntry(&holder);
    WindowRecord* cabinet = nullptr;
    if (basketEntry == nullptr && gptFolderWin != nullptr && gptFolderWin->ListLost == 0) {
        // No open record lists the Waste Basket: the Filing Cabinet, which
        // holds it, is listed for the while.
        ChildRecord* cabinetEntry = nullptr;
        for (ChildRecord* c = gptFolderWin->FirstChild; c != nullptr; c = c->Next)
            if (c->Attr.Type == OBJ_FILINGCABINET) cabinetEntry = c;
        if (cabinetEntry != nullptr) cabinet = lUcc_OpenContainer(gptFolderWin, cabinetEntry);
        if (cabinet != nullptr) {
            holder = cabinet;
            for (ChildRecord* c = cabinet->FirstChild; c != nullptr && basketEntry == nullptr; c = c->Next)
                if ((c->Attr.StatusFlags & ITEM_STATUS_WASTEBASKET) != 0) basketEntry = c;
        }
    }
    UccBasketRemoval removal = UCC_BASKET_LEFT;
    WindowRecord* basket = basketEntry != nullptr ? lUcc_OpenContainer(holder, basketEntry) : nullptr;
    if (basket == nullptr) Utr_Msgf("the Waste Basket could not be listed");
    if (basket != nullptr) {
        const ChildRecord* match = nullptr;
        int matches = 0;
        for (const ChildRecord* c = basket->FirstChild; c != nullptr; c = c->Next) {
            if (c->Attr.Type == OBJ_MESSAGE && c->Attr.Created == deleted.Created &&
                deleted.Title == (c->Attr.Title != nullptr ? c->Attr.Title : "")) {
                match = c;
                ++matches;
            }
        }
        if (matches != 1) {
            Utr_Msgf("%d messages of the Waste Basket have the deleted message's title and date", matches);
        } else if (ImiOutcome outcome{}; Imi_DeleteItem(basket->ListRef, match->Attr.ItemRef, &outcome) == 0) {
            removal = UCC_BASKET_REMOVED;
        } else if (outcome == IMI_OUTCOME_UNKNOWN) {
            removal = UCC_BASKET_MAYBEREMOVED;
        }
        // Closing it closes a half-open Filing Cabinet opened for it too.
        Ucc_CloseObject(basket, 0);
    }
    for (WindowRecord* w = Uwl_GetFirstWindow(); cabinet != nullptr && w != nullptr; w = w->Next) {
        if (w == cabinet) {
            Ucc_CloseObject(cabinet, 0);
            break;
        }
    }
    return removal;
}

// Deletes the message just made in the Out Tray when the send window could
// not show it, and removes it from the Waste Basket as well: the user never
// asked for it. The reason of the failure to show it stays in tGlobalError;
// a failure here is only traced, and the result says where the message was
// left. It is deleted only through a listing of the Out Tray that holds it,
// which also gives the title and date by which it is found in the Waste
// Basket afterwards.
UccUnshownLeft lUcc_DropUnshownMessage(unsigned long itemRef)
{
    const GlobalErrorRecord saved = tGlobalError;
    UccUnshownLeft left = UCC_UNSHOWN_INOUTTRAY;
    UccDeletedMessage deleted{};
    // The Out Tray's record, or one listed for the while when it is not open.
    WindowRecord* tray = gptOutTrayWin;
    if (tray == nullptr && gptFolderWin != nullptr) {
        ChildRecord* outTray = Uwl_FindChildByItem(gptFolderWin, OUTTRAY_ITEMREF);
        if (outTray != nullptr) tray = lUcc_OpenContainer(gptFolderWin, outTray);
    }
    ChildRecord* entry = tray != nullptr ? Uwl_FindChildByItem(tray, static_cast<std::uint32_t>(itemRef)) : nullptr;
    // Not listed yet in the open Out Tray (the listing that should have
    // brought it failed): it is listed again first.
    if (entry == nullptr && tray != nullptr && tray == gptOutTrayWin && Ucc_UpdateWinNewItems(tray) == 0)
        entry = Uwl_FindChildByItem(tray, static_cast<std::uint32_t>(itemRef));
    if (entry != nullptr) {
        deleted.Title = entry->Attr.Title != nullptr ? entry->Attr.Title : "";
        deleted.Created = entry->Attr.Created;
        ImiOutcome outcome = IMI_OUTCOME_NOTSENT;
        if (Imi_DeleteItem(tray->ListRef, itemRef, &outcome) == 0) {
            left = UCC_UNSHOWN_GONE;
            if (tray == gptOutTrayWin) {
                const int position = Uwl_FindChildChildNo(tray, entry);
                Uwl_DeleteAChild(tray, entry);
                if (position > 0) lUcc_UpdateAWindow(tray, nullptr, position, UCC_UPDATE_DELETED);
            }
        } else if (outcome == IMI_OUTCOME_UNKNOWN) {
            // The server may have moved it into the Waste Basket; nothing
            // more is asked of it on a connection that is gone. The user
            // never saw the message: its line goes, and the box says where
            // it may still be.
            left = UCC_UNSHOWN_MAYBEDELETED;
            if (tray == gptOutTrayWin) {
                const int position = Uwl_FindChildChildNo(tray, entry);
                Uwl_DeleteAChild(tray, entry);
                if (position > 0) lUcc_UpdateAWindow(tray, nullptr, position, UCC_UPDATE_DELETED);
            }
        }
    }
    if (tray != nullptr && tray != gptOutTrayWin) Ucc_CloseObject(tray, 0);
    if (left == UCC_UNSHOWN_GONE) {
        switch (lUcc_RemoveFromWasteBasket(deleted)) {
        case UCC_BASKET_REMOVED: break;
        case UCC_BASKET_LEFT: left = UCC_UNSHOWN_INWASTEBASKET; break;
        case UCC_BASKET_MAYBEREMOVED: left = UCC_UNSHOWN_MAYBEINWASTEBASKET; break;
        }
        if (left != UCC_UNSHOWN_GONE)
            Utr_Msgf("unshown message %lu left in the Waste Basket: %d %s", itemRef, tGlobalError.lowNumber,
                     tGlobalError.lowText);
        lUcc_RelistWasteBasket(gptOutTrayWin);
    }
    if (tGlobalError.lowNumber != saved.lowNumber)
        Utr_Msgf("unshown message %lu not deleted: %d %s", itemRef, tGlobalError.lowNumber, tGlobalError.lowText);
    tGlobalError = saved;
    return left;
}

// Tells where the new message was left when it was not dropped whole.
void lUcc_TellUnshown(UccUnshownLeft left, bool notListed)
{
    for (const UccUnshownText& t : kUnshownTexts) {
        const int number = notListed ? t.NotListed : t.Unshown;
        if (t.Left == left && number != 0) Err_SetLowLevel(number);
    }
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
    // The selection by item: an entry listing that fails can have the
    // container listed anew, with entries that came meanwhile, so that a
    // line number may name another entry afterwards.
    std::vector<std::uint32_t> selected;
    for (int i = 0; i < count; ++i) {
        const ChildRecord* entry = Uwl_FindChildByNo(container, positions[i]);
        selected.push_back(entry != nullptr ? entry->Attr.ItemRef : 0);
    }
    for (int i = 0; i < count; ++i) {
        ChildRecord* entry = selected[i] != 0 ? Uwl_FindChildByItem(container, selected[i]) : nullptr;
        if (entry == nullptr) {
            Err_SetLowLevel(ERR_NOPRINTITEM);
            return 1;
        }
        WindowRecord* open = Uwl_FindOpenWindow(container, entry->Attr.ItemRef);
        // An item open in its linked application is printed as the server
        // holds it, once the user knows that the changes will not show.
        bool linkedOpen = false;
        if (open != nullptr && Ila_CheckLinkedApps(entry->Attr.Type) != 0) {
            char title[21];
            std::snprintf(title, sizeof title, "%s", open->Attr.Title != nullptr ? open->Attr.Title : "");
            char question[400];
            char print[50];
            char cancel[50];
            Cat_Format(question, sizeof question, CAT_SET_UI, TXT_LINKEDPRINT, title);
            Cat_Format(print, sizeof print, CAT_SET_UI, TXT_LINKEDPRINTYES);
            Cat_Format(cancel, sizeof cancel, CAT_SET_UI, TXT_LINKEDPRINTNO);
            if (Csv_StandardDialog(question, print, cancel, "") != 1) continue;
            // The list may have changed while the question was up.
            entry = Uwl_FindChildByItem(container, selected[i]);
            if (entry == nullptr) continue;
            linkedOpen = true;
        }
        // An open text or distribution list is printed by its window, so that
        // the copy being edited is printed; every other entry as the server
        // holds it.
        UccOpenPrintHook hook = nullptr;
        if (!linkedOpen && open != nullptr && open->State == UWL_STATE_SHOWN) {
            if (entry->Attr.Type == OBJ_TEXT) hook = gTextPrintHook;
            if (entry->Attr.Type == OBJ_DISTLIST) hook = gDistListPrintHook;
        }
        if (hook != nullptr) {
            if (hook(open) != 0) return 1;
            // A box the print asked may have let the list change: the entry
            // is looked up again.
            entry = Uwl_FindChildByItem(container, selected[i]);
            if (entry == nullptr) continue;
        } else if (Imi_PrintItem(container->ListRef, entry->Attr.ItemRef) != 0) {
            return 1;
        }
        if (container->Attr.Type == OBJ_INTRAY) {
            const int position = Uwl_FindChildChildNo(container, entry);
            if (Imi_ListEntryUpdate(container, &entry) == 0) {
                lUcc_UpdateAWindow(container, entry, position, UCC_UPDATE_CHANGED);
            } else {
                Utr_Msgf("printed entry not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
                Err_Clear();
                // Without a list the entries still to come are not found:
                // the prints done stand, the rest fails.
                (void)lUcc_AfterFailedUpdate(container);
            }
        }
    }
    return 0;
}

int Ucc_DeleteChild(WindowRecord* container, int position, ImiOutcome* outcome)
{
    UTR_FUNC("Ucc_DeleteChild");
    if (outcome != nullptr) *outcome = IMI_OUTCOME_NOTSENT;
    ChildRecord* entry = Uwl_FindChildByNo(container, position);
    if (entry == nullptr) return 1;
    if (Uwl_FindOpenWindow(container, entry->Attr.ItemRef) != nullptr) {
        Err_SetLowLevel(ERR_DELETEOPEN);
        return 1;
    }
    if (Imi_DeleteItem(container->ListRef, entry->Attr.ItemRef, outcome) != 0) return 1;
    Uwl_DeleteAChild(container, entry);
    lUcc_UpdateAWindow(container, nullptr, position, UCC_UPDATE_DELETED);
    lUcc_RelistWasteBasket(container);
    return 0;
}

void Ucc_SetSendWindowCheck(UccSendWindowCheck check) { gSendWindowCheck = check; }
void Ucc_SetReplyOptionsHook(UccReplyOptionsHook hook) { gReplyOptions = hook; }
void Ucc_SetIncludeTextHook(UccIncludeTextHook hook) { gIncludeText = hook; }

int Ucc_MailMessage(int kind, WindowRecord* container, int position)
{
    UTR_FUNC("Ucc_MailMessage");
    if (kind != UCC_MAIL_NEW && kind != UCC_MAIL_REPLY && kind != UCC_MAIL_FORWARD) return 0;
    // Nothing is created at the server for a message that no window could
    // show: it would be left behind in the Out Tray.
    if (gSendWindowCheck == nullptr) {
        Utr_Msgf("no send window in this version: mail kind %d not prepared", kind);
        Err_SetLowLevel(ERR_NOWINDOW);
        return 1;
    }
    if (!gSendWindowCheck()) return 1;

    // The item: the container itself (position 0), or its entry.
    int list = -1;
    unsigned long item = 0;
    ObjectType type = 0;
    ChildRecord* entry = nullptr;
    if (kind != UCC_MAIL_NEW) {
        if (container == nullptr) {
            Err_SetLowLevel(ERR_NOOBJECT);
            return 1;
        }
        if (position == 0) {
            // The message's own entry, in its container's list.
            if (Ucc_EnsureListHeld(container->Parent) != 0) return 1;
            list = container->Parent != nullptr ? container->Parent->ListRef : -1;
            item = container->Attr.ItemRef;
            type = container->Attr.Type;
        } else {
            entry = Uwl_FindChildByNo(container, position);
            if (entry == nullptr) {
                Err_SetLowLevel(ERR_NOOBJECT);
                return 1;
            }
            list = container->ListRef;
            item = entry->Attr.ItemRef;
            type = entry->Attr.Type;
        }
    }

    long made = -1;
    int focus = 1;
    int addSelf = 0;
    switch (kind) {
    case UCC_MAIL_FORWARD:
        made = Imi_ForwardMessage(list, item);
        focus = 2;
        break;
    case UCC_MAIL_REPLY: {
        if (type != OBJ_MESSAGE && type != OBJ_REPORT) {
            Err_SetLowLevel(ERR_NOTMESSAGE);
            return 1;
        }
        if (gReplyOptions == nullptr) {
            Err_SetLowLevel(ERR_NOWINDOW);
            return 1;
        }
        int replyTo = 1;
        int include = 0;
        if (gReplyOptions(&replyTo, &include) == 0) return 0;
        char path[ISY_PATHMAX] = "";
        if (include == 1) {
            if (gIncludeText == nullptr) {
                Err_SetLowLevel(ERR_NOWINDOW);
                return 1;
            }
            int refused = 0;
            GlobalErrorRecord reason{};
            if (entry == nullptr) {
                refused = gIncludeText(container, path);
                reason = tGlobalError;
            } else {
                WindowRecord* opened = lUcc_OpenContainer(container, entry);
                if (opened == nullptr) return 1;
                refused = gIncludeText(opened, path);
                reason = tGlobalError;
                if (Ucc_CloseObject(opened, 0) != 0) {
                    if (path[0] != '\0') Isy_DeleteFile(path);
                    // The user needs the reason of a refusal more.
                    if (refused != 0) tGlobalError = reason;
                    return 1;
                }
            }
            // A quoted text that could not be made, or that the reply could
            // not open: no reply is made, for the reason the quoting gave.
            if (refused != 0) {
                tGlobalError = reason;
                return 1;
            }
        }
        made = Imi_ReplyMessage(list, item, replyTo, path[0] != '\0' ? path : nullptr);
        focus = 3;
        addSelf = replyTo != 2 && tGlobalConfig.AddSelfToDLs != 0 ? 1 : 0;
        break;
    }
    default:
        made = Imi_CreateSendMessage();
        focus = 1;
        break;
    }
    if (made == -1) return 1;

    if (gptOutTrayWin != nullptr && Ucc_UpdateWinNewItems(gptOutTrayWin) != 0) {
        // The Out Tray could not be listed: the new message cannot be found
        // to be shown, and is not left behind as a held message the user
        // never wrote.
        Utr_Msgf("Out Tray not listed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        Err_SetLowLevel(ERR_NOTINOUTTRAY);
        lUcc_TellUnshown(lUcc_DropUnshownMessage(static_cast<unsigned long>(made)), true);
        return 1;
    }
    if (Ucc_OpenSendWin(static_cast<int>(made), 1, focus, kind, addSelf) == 0) return 0;
    // A message that no window could show is not left behind in the Out
    // Tray as a held message the user never wrote; when it cannot be
    // deleted, or not removed from the Waste Basket (the connection is lost,
    // the server refused, it cannot be told apart there), the user is told
    // where it is or may be.
    lUcc_TellUnshown(lUcc_DropUnshownMessage(static_cast<unsigned long>(made)), false);
    return 1;
}
