// The object layer: reopening a held message of the Out Tray and opening a
// message of the Out Tray in the send window.
#include "ucontain.h"
#include "ucontain_outray.h"

#include "errrec.h"
#include "utrace.h"

namespace {

constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_NOCHILD = 2212;
constexpr int ERR_NOTINOUTTRAY = 2208;
constexpr int ERR_NOOUTTRAY = 2209;
constexpr int ERR_NODISTLIST = 2210;
constexpr int ERR_NOTEXT = 2211;

// The Out Tray's entry in the root.
constexpr std::uint32_t OUTTRAY_ITEMREF = 2;
// The message's recipient list and main text.
constexpr int PART_DISTLIST = 1;
constexpr int PART_TEXT = 2;

UccSendWindowOpen gSendWindow{};

bool lUcc_SendWindowRegistered()
{
    return gSendWindow.ShowSendWindow != nullptr && gSendWindow.ShowParts != nullptr &&
           gSendWindow.HideParts != nullptr && gSendWindow.ShowRecipients != nullptr &&
           gSendWindow.HideRecipients != nullptr && gSendWindow.ShowText != nullptr;
}

// Closes the object keeping the reason of the failure that led to it.
void lUcc_CloseKeepingError(WindowRecord* win)
{
    if (win == nullptr) return;
    const GlobalErrorRecord saved = tGlobalError;
    (void)Ucc_CloseObject(win, 0);
    tGlobalError = saved;
}

// A pane that is hidden here is no longer shown, so that closing its object
// does not hide it a second time.
void lUcc_HidePane(void (*hide)(WindowRecord*), WindowRecord* win)
{
    hide(win);
    win->State = UWL_STATE_HALFOPEN;
}

// Opens the message's part at the position as a basic item of the given
// type with send mark 1; NULL when it is missing, of another type or not
// opened.
WindowRecord* lUcc_OpenPart(WindowRecord* message, int position, ObjectType type)
{
    ChildRecord* part = Uwl_FindChildByNo(message, position);
    if (part == nullptr || part->Attr.Type != type) return nullptr;
    WindowRecord* win = lUcc_OpenBasicItem(message, part);
    if (win != nullptr) win->SendMark = 1;
    return win;
}

}  // namespace

void Ucc_RegisterSendWindowOpen(const UccSendWindowOpen& entryPoints) { gSendWindow = entryPoints; }

int Ucc_OpenOutrayMessage(WindowRecord* outTray, int position)
{
    UTR_FUNC("Ucc_OpenOutrayMessage");
    ChildRecord* entry = Uwl_FindChildByNo(outTray, position);
    if (entry == nullptr) {
        Err_SetLowLevel(ERR_NOCHILD);
        return 1;
    }
    WindowRecord* open = Uwl_FindOpenWindow(outTray, entry->Attr.ItemRef);
    if (open != nullptr) {
        Utr_Msgf("held message is already open .. popping it to top");
        lUcc_UpdateAWindow(open, nullptr, 0, UCC_UPDATE_RAISE);
        return 0;
    }
    return Ucc_OpenSendWin(static_cast<int>(entry->Attr.ItemRef), 0, 3, 4, 0);
}

int Ucc_OpenSendWin(int itemRef, int newFlag, int focus, int kind, int addSelf)
{
    UTR_FUNC("Ucc_OpenSendWin");
    // Without a send window nothing is opened at the server: an Out Tray or
    // a message opened for a window that cannot be shown would stay open.
    if (!lUcc_SendWindowRegistered()) {
        Utr_Msgf("no send window in this version: message %d not opened", itemRef);
        Err_SetLowLevel(ERR_NOWINDOW);
        return 1;
    }

    // The Out Tray, opened without a window when it is not open. No sort key
    // is set: its entries stay in the server's order.
    WindowRecord* openedOutTray = nullptr;
    if (gptOutTrayWin == nullptr) {
        ChildRecord* outTrayEntry =
            gptFolderWin != nullptr ? Uwl_FindChildByItem(gptFolderWin, OUTTRAY_ITEMREF) : nullptr;
        if (outTrayEntry == nullptr) {
            Err_SetLowLevel(ERR_NOOUTTRAY);
            return 1;
        }
        gptOutTrayWin = lUcc_OpenContainer(gptFolderWin, outTrayEntry);
        if (gptOutTrayWin == nullptr) return 1;
        openedOutTray = gptOutTrayWin;
    }

    ChildRecord* entry = Uwl_FindChildByItem(gptOutTrayWin, static_cast<std::uint32_t>(itemRef));
    if (entry == nullptr) {
        Err_SetLowLevel(ERR_NOTINOUTTRAY);
        lUcc_CloseKeepingError(openedOutTray);
        return 1;
    }
    WindowRecord* message = lUcc_OpenContainer(gptOutTrayWin, entry);
    if (message == nullptr) {
        lUcc_CloseKeepingError(openedOutTray);
        return 1;
    }
    message->SendMark = newFlag != 0 ? 1 : 2;
    // From here on closing the message also closes an Out Tray that this
    // call opened (a half-open parent goes with its last child).

    if (gSendWindow.ShowSendWindow(message, focus, kind) != 0) {
        lUcc_CloseKeepingError(message);
        return 1;
    }

    WindowRecord* list = lUcc_OpenPart(message, PART_DISTLIST, OBJ_DISTLIST);
    if (list == nullptr) {
        Err_SetLowLevel(ERR_NODISTLIST);
        lUcc_CloseKeepingError(message);
        return 1;
    }
    WindowRecord* text = lUcc_OpenPart(message, PART_TEXT, OBJ_TEXT);
    if (text == nullptr) {
        Err_SetLowLevel(ERR_NOTEXT);
        lUcc_CloseKeepingError(list);
        lUcc_CloseKeepingError(message);
        return 1;
    }

    bool partsShown = false;
    bool listShown = false;
    bool failed = gSendWindow.ShowParts(message, UCC_MODE_EDIT) != 0;
    if (!failed) {
        partsShown = true;
        failed = gSendWindow.ShowRecipients(list, UCC_MODE_EDIT, addSelf) != 0;
    }
    if (!failed) {
        listShown = true;
        failed = gSendWindow.ShowText(text, UCC_MODE_EDIT) != 0;
    }
    if (!failed) return 0;

    const GlobalErrorRecord saved = tGlobalError;
    if (listShown) lUcc_HidePane(gSendWindow.HideRecipients, list);
    if (partsShown) gSendWindow.HideParts(message);
    // The recipient list, then the message (half closed: its text is still
    // open), then the text, which takes the message with it.
    (void)Ucc_CloseObject(list, 0);
    (void)Ucc_CloseObject(message, 0);
    (void)Ucc_CloseObject(text, 0);
    tGlobalError = saved;
    return 1;
}
