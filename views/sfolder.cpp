// The Filing Cabinet and folder windows' logic.
#include "sfolder.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "sattrib.h"
#include "screate.h"
#include "serror.h"
#include "utrace.h"
#include "wfolder.h"
#include "vglobals.h"

#include <cstdio>
#include <cstring>

int gOpeningFC = 0;

namespace {

constexpr int ERR_TOOMANY = 1501;
constexpr int ERR_UPDATE = 1502;
constexpr int ERR_REFILL = 1503;
constexpr int ERR_NOHANDLE = 1504;
constexpr int ERR_OPEN = 1550;
constexpr int ERR_DELETE = 1551;
constexpr int ERR_CLOSE = 1552;
constexpr int ERR_FORWARD = 1553;
constexpr int ERR_DIALOG = 1554;
constexpr int ERR_SELECT = 1555;
constexpr int ERR_ONLYONE = 1556;
constexpr int ERR_EXPORT = 1557;
constexpr int ERR_SORT = 1558;
constexpr int WARN_TOOMANY = 1559;
// The parts pane's list operations are not installed.
constexpr int ERR_NOWINDOW = 1298;

constexpr int TXT_HEADING = 501;  // 501 to 504: title, creator, type, created
constexpr int TXT_FOLDERTITLE = 505;
constexpr int TXT_FCTITLE = 506;
constexpr int TITLE_CUT = 300;

// The result of a command that failed with the lower-level text alone.
constexpr int LOWER_LEVEL_ONLY = -1;

SfoPaneView gPaneView{};

bool lSfo_IsPane(const WindowRecord* win) { return win->SendMark != 0; }

bool lSfo_PaneAvailable()
{
    return gPaneView.AddChildren != nullptr && gPaneView.DeleteChild != nullptr &&
           gPaneView.UpdateChild != nullptr && gPaneView.ClearChildren != nullptr &&
           gPaneView.ShowChildren != nullptr && gPaneView.Raise != nullptr;
}

const int* lSfo_Layout(const WindowRecord* win)
{
    return win->Attr.Type == OBJ_FILINGCABINET ? tGlobalConfig.FilingLayout : tGlobalConfig.FolderLayout;
}

const char* lSfo_Line(const WindowRecord* win, const ChildRecord* child)
{
    return Ula_FormatChildString(&child->Attr, lSfo_Layout(win), ULA_KIND_FOLDER);
}

void lSfo_ClearLowLevel()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
}

// A call for the parts pane while the send window's list operations are
// not installed: it fails with 1298.
int lSfo_PaneCall(const char* what)
{
    Utr_Msgf("no parts pane installed: %s not done", what);
    Err_SetLowLevel(ERR_NOWINDOW);
    return 1;
}

// The list operations of the record's window: the send window's for the
// parts pane, else the folder view's with the record's handle.
int lSfo_ClearLines(const WindowRecord* win)
{
    return lSfo_IsPane(win) ? gPaneView.ClearChildren() : Wfo_ClearFolderChildren(win->Handle);
}

int lSfo_AddLines(const WindowRecord* win, int position, int count, const char* lines)
{
    return lSfo_IsPane(win) ? gPaneView.AddChildren(position, count, lines)
                            : Wfo_AddChildrenToFolder(win->Handle, position, count, lines);
}

int lSfo_ShowLines(const WindowRecord* win)
{
    return lSfo_IsPane(win) ? gPaneView.ShowChildren() : Wfo_ShowFolderChildren(win->Handle);
}

int lSfo_SlotOf(const WindowRecord* win)
{
    if (lSfo_IsPane(win)) return SFO_PANESLOT;
    return win->Slot >= 0 && win->Slot < SFO_PANESLOT ? win->Slot : SFO_PANESLOT;
}

// The selection rule of a command: 0 when it may run, else the message.
int lSfo_CheckSelection(int count, bool exactlyOne)
{
    if (count < 1) return ERR_SELECT;
    if (exactlyOne && count > 1) return ERR_ONLYONE;
    return 0;
}

// The sort key a command gives: the new column with the direction kept,
// or the direction turned round.
SortKey lSfo_NewKey(SortKey key, int code)
{
    const bool known = key >= -SORT_DEFERRED && key <= SORT_DEFERRED && key != 0;
    const int sign = known && key < 0 ? -1 : 1;
    switch (code) {
    case SFO_CMD_SORTTITLE: return SORT_TITLE * sign;
    case SFO_CMD_SORTDATE: return SORT_CREATED * sign;
    case SFO_CMD_SORTCREATOR: return SORT_CREATOR * sign;
    case SFO_CMD_SORTTYPE: return SORT_TYPE * sign;
    case SFO_CMD_UNSORTED: return SORT_ITEMREF * sign;
    default:
        // A key that sorts by ItemRef without being SORT_ITEMREF (0, or a
        // value from the configuration that no order has) turns into the
        // descending ItemRef order; its negation might not even exist.
        return known ? -key : -SORT_ITEMREF;
    }
}

// 0, or the user-level message of the failure.
int lSfo_Sort(WindowRecord* win, int code)
{
    int& setting = win->Attr.Type == OBJ_FILINGCABINET ? tGlobalConfig.FileCabinetSort : tGlobalConfig.FolderSort;
    const SortKey oldKey = win->SortOrder;
    const int oldSetting = setting;
    win->SortOrder = lSfo_NewKey(oldKey, code);
    setting = win->SortOrder;
    if (Uwl_SortList(win) != 0) {
        // The entries kept their order: so do the key and the View menu.
        win->SortOrder = oldKey;
        setting = oldSetting;
        lSfo_SetSortMenu(win);
        return ERR_SORT;
    }
    lSfo_SetSortMenu(win);
    return lSfo_RefreshWindow(win) != 0 ? ERR_SORT : 0;
}

// Runs one command; 0, or the user-level message of its failure
// (LOWER_LEVEL_ONLY: the lower-level text alone).
int lSfo_RunCommand(WindowRecord* win, int code, const int* positions, int count)
{
    int check = 0;
    switch (code) {
    case SFO_CMD_OPEN: {
        if ((check = lSfo_CheckSelection(count, true)) != 0) break;
        // Items of a read-only container (opened read-only or from the
        // Pending list) and of the Waste Basket open read-only.
        const bool readOnly = gFoldersInUse[lSfo_SlotOf(win)] >= 2 ||
                              (win->Attr.StatusFlags & ITEM_STATUS_WASTEBASKET) != 0;
        return Ucc_OpenChild(win, positions[0], readOnly ? UCC_MODE_READONLY : UCC_MODE_EDIT) != 0 ? ERR_OPEN
                                                                                                   : 0;
    }
    case SFO_CMD_CLOSE:
        return Ucc_CloseObject(win, 0) != 0 ? ERR_CLOSE : 0;
    case SFO_CMD_CREATENEW:
        return Scr_CreateNewDialog(win) != 0 ? ERR_DIALOG : 0;
    case SFO_CMD_PRINT:
        if ((check = lSfo_CheckSelection(count, false)) != 0) break;
        return Ucc_PrintItems(win, positions, count) != 0 ? LOWER_LEVEL_ONLY : 0;
    case SFO_CMD_ATTRIBUTES:
        if ((check = lSfo_CheckSelection(count, true)) != 0) break;
        return Sas_AttributesDialog(win, positions[0]) != 0 ? ERR_DIALOG : 0;
    case SFO_CMD_COPYFROMFILE:
        return Scr_ImportDialog(win) != 0 ? ERR_DIALOG : 0;
    case SFO_CMD_COPYTOFILE:
        if ((check = lSfo_CheckSelection(count, true)) != 0) break;
        return Scr_ExportDialog(win, positions[0]) != 0 ? ERR_EXPORT : 0;
    case SFO_CMD_DELETE: {
        if ((check = lSfo_CheckSelection(count, false)) != 0) break;
        if (Sfo_IsReadOnly(win)) {
            check = SFO_ERR_READONLY;
            break;
        }
        // From the last position on, so that the positions still to come
        // keep their entries.
        int failed = 0;
        for (int i = count - 1; i >= 0; --i) {
            if (Ucc_DeleteChild(win, positions[i]) != 0) ++failed;
        }
        return failed != 0 ? ERR_DELETE : 0;
    }
    case SFO_CMD_FORWARD:
        if ((check = lSfo_CheckSelection(count, true)) != 0) break;
        return Ucc_MailMessage(UCC_MAIL_FORWARD, win, positions[0]) != 0 ? ERR_FORWARD : 0;
    case SFO_CMD_SENDMESSAGE:
        return Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0) != 0 ? LOWER_LEVEL_ONLY : 0;
    case SFO_CMD_SORTTITLE:
    case SFO_CMD_SORTDATE:
    case SFO_CMD_SORTCREATOR:
    case SFO_CMD_SORTTYPE:
    case SFO_CMD_SORTREVERSE:
    case SFO_CMD_UNSORTED:
        return lSfo_Sort(win, code);
    default:
        return 0;
    }
    lSfo_ClearLowLevel();
    return check;
}

int lSfo_ModuleShow(WindowRecord* win, int openMode, WindowRecord*) { return Sfo_ShowFolderWindow(win, openMode); }

}  // namespace

void Sfo_SetPaneView(const SfoPaneView& view) { gPaneView = view; }

void Sfo_RegisterFolders()
{
    UccWindowModule folders{};
    folders.Show = lSfo_ModuleShow;
    folders.Hide = Sfo_HideFolderWindow;
    folders.Update = Sfo_UpdateFolderDisplay;
    Ucc_RegisterWindowModule(OBJ_FILINGCABINET, folders);
    Ucc_RegisterWindowModule(OBJ_FOLDER, folders);
}

int Sfo_ShowFolderWindow(WindowRecord* win, int openMode)
{
    UTR_FUNC("Sfo_ShowFolderWindow");
    if (win == nullptr) return 1;
    const bool pane = lSfo_IsPane(win);
    if (pane && !lSfo_PaneAvailable()) return lSfo_PaneCall("parts pane shown");

    char title[TITLE_CUT + 200];
    int slot = 0;
    if (win->Attr.Type == OBJ_FILINGCABINET) {
        gOpeningFC = 1;
        std::snprintf(title, sizeof title, "%s", Cat_Text(CAT_SET_UI, TXT_FCTITLE));
        slot = SFO_FCSLOT;
    } else {
        char cut[TITLE_CUT + 1];
        std::snprintf(cut, sizeof cut, "%s", win->Attr.Title != nullptr ? win->Attr.Title : "");
        Cat_Format(title, sizeof title, CAT_SET_UI, TXT_FOLDERTITLE, cut);
        if (pane) {
            // The send window's pane: slot 9, whose entry is never set.
            slot = SFO_PANESLOT;
        } else {
            slot = 1;
            while (slot < SFO_PANESLOT && gFoldersInUse[slot] != 0) ++slot;
            if (slot == SFO_PANESLOT) {
                Err_SetLowLevel(ERR_TOOMANY);
                return 1;
            }
        }
    }
    if (!pane) gFoldersInUse[slot] = openMode + 1;
    Utr_Msgf("Opening folder window no. %d", slot);

    if (pane) {
        win->Handle = SPH_SENDWINDOW;
    } else {
        const WindowPos& at = tGlobalConfig.FolderPos[slot];
        win->Handle = Wfo_ShowFolderWindow(at.x, at.y, at.width, at.height, title);
    }
    gOpeningFC = 0;
    if (win->Handle == 0) {
        gFoldersInUse[slot] = 0;
        Err_SetLowLevel(ERR_NOHANDLE);
        return 1;
    }
    win->Slot = slot;
    win->State = UWL_STATE_SHOWN;
    lSfo_SetSortMenu(win);
    if (lSfo_RefreshWindow(win) != 0) {
        const GlobalErrorRecord saved = tGlobalError;
        Sfo_HideFolderWindow(win);
        tGlobalError = saved;
        return 1;
    }
    return 0;
}

void Sfo_HideFolderWindow(WindowRecord* win)
{
    UTR_FUNC("Sfo_HideFolderWindow");
    // A record that is not shown has no window to close: closing one twice
    // would hand its instance out twice.
    if (win == nullptr || win->State != UWL_STATE_SHOWN) return;
    // The pane shows and hides with the send window, which keeps the
    // record's handle and state.
    if (lSfo_IsPane(win)) return;
    const int slot = lSfo_SlotOf(win);
    WindowPos& at = tGlobalConfig.FolderPos[slot];
    (void)Wfo_CloseFolderWindow(win->Handle, &at.x, &at.y, &at.width, &at.height);
    gFoldersInUse[slot] = 0;
    // No longer shown, so that the object layer does not hide it again and
    // no command reaches it through its old handle.
    win->State = UWL_STATE_HALFOPEN;
    win->Handle = 0;
}

int Sfo_UpdateFolderDisplay(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    UTR_FUNC("Sfo_UpdateFolderDisplay");
    if (win == nullptr) return 1;
    if (kind < UCC_UPDATE_ADDED || kind > UCC_UPDATE_REFILL) return 0;
    const bool pane = lSfo_IsPane(win);
    if (pane && !lSfo_PaneAvailable()) return lSfo_PaneCall("parts pane updated");
    // The entries were lost or listed anew as a whole: every line again.
    if (kind == UCC_UPDATE_REFILL) return lSfo_RefreshWindow(win);
    int result = 0;
    switch (kind) {
    case UCC_UPDATE_ADDED:
        result = child == nullptr ? 1 : lSfo_AddLines(win, position, 1, lSfo_Line(win, child));
        break;
    case UCC_UPDATE_DELETED:
        result = pane ? gPaneView.DeleteChild(position) : Wfo_DeleteChildFromFolder(win->Handle, position);
        break;
    case UCC_UPDATE_CHANGED:
        if (child == nullptr) {
            result = 1;
        } else {
            const char* line = lSfo_Line(win, child);
            result = pane ? gPaneView.UpdateChild(position, line) : Wfo_UpdateChildInFolder(win->Handle, position, line);
        }
        break;
    default: result = pane ? gPaneView.Raise() : Wfo_RaiseFolder(win->Handle); break;
    }
    if (result != 0) {
        Err_SetLowLevel(ERR_UPDATE);
        return 1;
    }
    return 0;
}

const char* Sfo_GetFolderHeadings(ColumnStops stops)
{
    UTR_FUNC("Sfo_GetFolderHeadings");
    const int* layout = gOpeningFC == 1 ? tGlobalConfig.FilingLayout : tGlobalConfig.FolderLayout;
    const char* heading =
        Ula_FormatStrings(Cat_Text(CAT_SET_UI, TXT_HEADING), Cat_Text(CAT_SET_UI, TXT_HEADING + 1),
                          Cat_Text(CAT_SET_UI, TXT_HEADING + 2), Cat_Text(CAT_SET_UI, TXT_HEADING + 3), layout);
    Ula_SortLayoutColumns(layout, stops);
    Utr_Msgf("Folder Heading is: %s", heading);
    return heading;
}

void Sfo_UserCommand(WindowHandle handle, int code, const int* positions, int count)
{
    UTR_FUNC("Sfo_UserCommand");
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    if (GlobalInCallbackLoop != 0) {
        // A View toggle has changed its state already: it shows the order
        // the list still has.
        if (win != nullptr && code >= SFO_CMD_SORTTITLE && code <= SFO_CMD_UNSORTED) lSfo_SetSortMenu(win);
        Wgl_ShowModalBoxes();
        return;
    }
    if (win == nullptr) {
        Utr_Msgf("throwing away command to closed window");
        return;
    }
    GlobalInCallbackLoop = 1;
    const char* title = win->Attr.Title != nullptr ? win->Attr.Title : "";
    char kept[TITLE_CUT + 1];
    // The record may be gone after the command (Close).
    std::snprintf(kept, sizeof kept, "%s", title);
    const int failure = lSfo_RunCommand(win, code, positions, count);
    if (failure != 0) {
        if (failure > 0) Err_SetUserLevel(failure, kept);
        Ser_DisplayError();
    }
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}

int lSfo_RefreshWindow(WindowRecord* win)
{
    UTR_FUNC("lSfo_RefreshWindow");
    if (win == nullptr) return 1;
    if (lSfo_IsPane(win) && !lSfo_PaneAvailable()) return lSfo_PaneCall("parts pane refilled");
    int result = lSfo_ClearLines(win);
    char batch[SFO_BATCHBYTES + 4];
    std::size_t used = 0;
    int lines = 0;
    int listed = 0;
    const ChildRecord* child = win->FirstChild;
    for (; result == 0 && child != nullptr && listed < SFO_MAXLINES; child = child->Next, ++listed) {
        const char* line = lSfo_Line(win, child);
        std::size_t length = std::strlen(line);
        if (length >= SFO_BATCHBYTES - 1) length = SFO_BATCHBYTES - 2;
        // A batch with its terminators stays below SFO_BATCHBYTES bytes.
        if (used + length + 1 >= SFO_BATCHBYTES || lines >= SFO_BATCHLINES) {
            result = lSfo_AddLines(win, 0, lines, batch);
            used = 0;
            lines = 0;
            if (result != 0) break;
        }
        std::memcpy(batch + used, line, length);
        batch[used + length] = '\0';
        used += length + 1;
        ++lines;
    }
    if (result == 0 && child != nullptr) {
        // More entries than lines: said before the last batch is shown.
        Err_SetUserLevel(WARN_TOOMANY, SFO_MAXLINES);
        lSfo_ClearLowLevel();
        Ser_DisplayWarning();
    }
    if (result == 0 && lines > 0) result = lSfo_AddLines(win, 0, lines, batch);
    // The list is shown again also after a failure, with what it holds.
    const int shown = lSfo_ShowLines(win);
    if (result == 0) result = shown;
    if (result != 0) {
        Err_SetLowLevel(ERR_REFILL);
        return 1;
    }
    return 0;
}

void lSfo_SetSortMenu(WindowRecord* win)
{
    if (win == nullptr || lSfo_IsPane(win)) return;
    const SortKey key = win->SortOrder;
    const int reverse = key < 0 ? 1 : 0;
    int item = 0;
    switch (key < 0 ? -static_cast<long>(key) : key) {
    case SORT_CREATED: item = 1; break;
    case SORT_CREATOR: item = 2; break;
    case SORT_TITLE: item = 3; break;
    case SORT_TYPE: item = 4; break;
    case SORT_ITEMREF: item = 5; break;
    default: return;
    }
    Wfo_SetSortMenu(item, reverse, win->Handle);
}
