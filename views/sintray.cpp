// The In Tray window's logic.
#include "sintray.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "sattrib.h"
#include "scontrl.h"
#include "serror.h"
#include "utrace.h"
#include "wintray.h"

#include <cstring>

WindowRecord* gptIntrayWin = nullptr;

namespace {

constexpr int ERR_INTERNAL = 1701;
constexpr int ERR_NOMEMORY = 1702;
constexpr int ERR_WINDOW = 1703;
constexpr int WARN_TOOMANY = 1750;
constexpr int ERR_ONLYONE = 1751;
constexpr int ERR_OPEN = 1752;
constexpr int ERR_DELETE = 1753;
constexpr int ERR_CLOSE = 1754;
constexpr int ERR_FORWARD = 1755;
constexpr int ERR_SEND = 1756;
constexpr int ERR_REPLY = 1757;
constexpr int ERR_SELECT = 1759;

constexpr int WARN_NOTLISTED = 1758;
constexpr int WARN_NOTLISTED_LOST = 1760;
// The mail-server interface's text of the lost connection.
constexpr int ERR_CONNECTIONLOST = 1043;

constexpr int TXT_TITLE = 701;

// New mail that the server counted is not listed yet (its listing failed),
// and the warning that told the user so (0: none yet).
bool gNewMailOwed = false;
int gOwedNotice = 0;

// Whether the shown window has warned that it holds more than it shows
// (1750), and whether the refill under way is the poll's repair of a failed
// listing. The warning belongs to the user's opening and sorting of the
// window: a repair in the background repeats it only when the window never
// showed it.
bool gTooManyShown = false;
bool gBackgroundRefill = false;

// Marks the refills of one background repair.
class BackgroundRefill {
public:
    BackgroundRefill() { gBackgroundRefill = true; }
    ~BackgroundRefill() { gBackgroundRefill = false; }
    BackgroundRefill(const BackgroundRefill&) = delete;
    BackgroundRefill& operator=(const BackgroundRefill&) = delete;
};

const char* lSin_Line(const ChildRecord* child)
{
    return Ula_FormatChildString(&child->Attr, tGlobalConfig.IntrayLayout, ULA_KIND_INTRAY);
}

void lSin_ClearLowLevel()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
}

// Shows a failure: the user-level text (0: none, the lower-level text alone)
// with whatever the failing operation left in the low-level slot.
void lSin_ShowFailure(int userNumber)
{
    if (userNumber != 0) Err_SetUserLevel(userNumber);
    Ser_DisplayError();
}

// The selection rule of a command: 0 when it may run, else the message.
int lSin_CheckSelection(int count, bool exactlyOne)
{
    if (count < 1) return ERR_SELECT;
    if (exactlyOne && count > 1) return ERR_ONLYONE;
    return 0;
}

void lSin_Sort(int code)
{
    WindowRecord* win = gptIntrayWin;
    SortKey key = win->SortOrder;
    const int sign = key < 0 ? -1 : 1;
    switch (code) {
    case SIN_CMD_SORTTITLE: key = SORT_TITLE * sign; break;
    case SIN_CMD_SORTDATE: key = SORT_ITEMREF * sign; break;
    case SIN_CMD_SORTSENDER: key = SORT_CREATOR * sign; break;
    case SIN_CMD_SORTTYPE: key = SORT_FLAGS * sign; break;
    default: key = -key; break;
    }
    const SortKey oldKey = win->SortOrder;
    const SortKey oldSetting = tGlobalConfig.IntraySort;
    win->SortOrder = key;
    tGlobalConfig.IntraySort = key;
    if (Uwl_SortList(win) != 0) {
        // The entries kept their order: so do the key, the saved setting
        // and the View menu.
        win->SortOrder = oldKey;
        tGlobalConfig.IntraySort = oldSetting;
        lSin_SetSortMenu();
        lSin_ShowFailure(0);
        return;
    }
    lSin_SetSortMenu();
    // The reason of a failed refill (1702 or 1703) is shown on its own.
    if (lSin_RefreshWindow() != 0) lSin_ShowFailure(0);
}

// Runs one command; 0, or the user-level message of its failure (-1: the
// lower-level text alone).
int lSin_RunCommand(int code, const int* positions, int count)
{
    WindowRecord* win = gptIntrayWin;
    int check = 0;
    switch (code) {
    case SIN_CMD_OPEN:
        if ((check = lSin_CheckSelection(count, true)) != 0) break;
        return Ucc_OpenChild(win, positions[0], UCC_MODE_READONLY) != 0 ? ERR_OPEN : 0;
    case SIN_CMD_CLOSE:
        return Ucc_CloseObject(win, 0) != 0 ? ERR_CLOSE : 0;
    case SIN_CMD_PRINT:
        if ((check = lSin_CheckSelection(count, false)) != 0) break;
        return Ucc_PrintItems(win, positions, count) != 0 ? -1 : 0;
    case SIN_CMD_ATTRIBUTES:
        if ((check = lSin_CheckSelection(count, true)) != 0) break;
        return Sas_AttributesDialog(win, positions[0]) != 0 ? -1 : 0;
    case SIN_CMD_DELETE: {
        if ((check = lSin_CheckSelection(count, false)) != 0) break;
        int failed = 0;
        for (int i = count - 1; i >= 0; --i) {
            if (Ucc_DeleteChild(win, positions[i]) != 0) ++failed;
        }
        return failed != 0 ? ERR_DELETE : 0;
    }
    case SIN_CMD_FORWARD:
        if ((check = lSin_CheckSelection(count, true)) != 0) break;
        return Ucc_MailMessage(UCC_MAIL_FORWARD, win, positions[0]) != 0 ? ERR_FORWARD : 0;
    case SIN_CMD_REPLY:
        if ((check = lSin_CheckSelection(count, true)) != 0) break;
        return Ucc_MailMessage(UCC_MAIL_REPLY, win, positions[0]) != 0 ? ERR_REPLY : 0;
    case SIN_CMD_SENDMESSAGE:
        return Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0) != 0 ? ERR_SEND : 0;
    case SIN_CMD_SORTTITLE:
    case SIN_CMD_SORTDATE:
    case SIN_CMD_SORTSENDER:
    case SIN_CMD_SORTTYPE:
    case SIN_CMD_SORTREVERSE:
        lSin_Sort(code);
        return 0;
    default:
        return 0;
    }
    lSin_ClearLowLevel();
    return check;
}

int lSin_ModuleShow(WindowRecord* win, int, WindowRecord*) { return Sin_ShowIntrayWindow(win); }
void lSin_ModuleHide(WindowRecord*) { Sin_HideIntrayWindow(); }
int lSin_ModuleUpdate(WindowRecord*, ChildRecord* child, int position, WindowUpdateKind kind)
{
    return Sin_UpdateIntrayDisplay(child, position, kind);
}

}  // namespace

void Sin_RegisterIntray()
{
    UccWindowModule intray{};
    intray.Show = lSin_ModuleShow;
    intray.Hide = lSin_ModuleHide;
    intray.Update = lSin_ModuleUpdate;
    Ucc_RegisterWindowModule(OBJ_INTRAY, intray);
    Scw_SetNewMessagesProc(Sin_ShowNewMessages);
}

int Sin_ShowIntrayWindow(WindowRecord* win)
{
    UTR_FUNC("Sin_ShowIntrayWindow");
    if (gptIntrayWin != nullptr) {
        Err_SetLowLevel(ERR_INTERNAL);
        return 1;
    }
    gptIntrayWin = win;
    const WindowPos& at = tGlobalConfig.IntrayPos;
    win->Handle = Win_ShowIntrayWindow(at.x, at.y, at.width, at.height);
    if (win->Handle == 0) {
        gptIntrayWin = nullptr;
        Err_SetLowLevel(ERR_NOMEMORY);
        return 1;
    }
    win->State = UWL_STATE_SHOWN;
    gNewMailOwed = false;
    gOwedNotice = 0;
    gTooManyShown = false;
    lSin_SetSortMenu();

    (void)Imi_UpdateIntrayList(win->ListRef);
    ChildRecord* newest = Uwl_FindLastChildRef(win);
    const bool hadEntries = newest != nullptr;
    const std::uint32_t newestRef = hadEntries ? newest->Attr.ItemRef : 0;
    if (Imi_ListChildren(win, newest) != 0) {
        Err_SetLowLevel(ERR_INTERNAL);
        return 1;
    }
    const ChildRecord* now = Uwl_FindLastChildRef(win);
    const bool changed = now != nullptr && (!hadEntries || now->Attr.ItemRef != newestRef);
    if (changed && Uwl_SortList(win) != 0) {
        Utr_Msgf("new In Tray entries not sorted: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        Err_Clear();
    }

    if (lSin_RefreshWindow() != 0) {
        const GlobalErrorRecord saved = tGlobalError;
        Sin_HideIntrayWindow();
        tGlobalError = saved;
        return 1;
    }
    Scw_UpdateNewMsgCount(-1);
    return 0;
}

void Sin_HideIntrayWindow()
{
    UTR_FUNC("Sin_HideIntrayWindow");
    if (gptIntrayWin == nullptr) return;
    WindowPos& at = tGlobalConfig.IntrayPos;
    (void)Win_CloseIntrayWindow(&at.x, &at.y, &at.width, &at.height);
    // The record is no longer shown, so that the object layer does not hide
    // it a second time.
    gptIntrayWin->State = UWL_STATE_HALFOPEN;
    gptIntrayWin = nullptr;
    Scw_UpdateNewMsgCount(0);
}

int Sin_UpdateIntrayDisplay(ChildRecord* child, int position, WindowUpdateKind kind)
{
    UTR_FUNC("Sin_UpdateIntrayDisplay");
    int result = 0;
    switch (kind) {
    case UCC_UPDATE_ADDED:
        if (child == nullptr) return 1;
        result = Win_AddChildrenToIntray(position, 1, lSin_Line(child));
        break;
    case UCC_UPDATE_DELETED: result = Win_DeleteChildFromIntray(position); break;
    case UCC_UPDATE_CHANGED:
        if (child == nullptr) return 1;
        result = Win_UpdateChildInIntray(position, lSin_Line(child));
        break;
    case UCC_UPDATE_RAISE: result = Win_RaiseIntray(); break;
    case UCC_UPDATE_REFILL: return gptIntrayWin != nullptr ? lSin_RefreshWindow() : 0;
    default: return 0;
    }
    if (result != 0) {
        lSin_ReportIntrayWinError(result);
        return 1;
    }
    return 0;
}

int Sin_ShowNewMessages(int count)
{
    UTR_FUNC("Sin_ShowNewMessages");
    if (gptIntrayWin == nullptr) return 1;
    // New mail that a failed listing left out is asked for again at every
    // poll until it is listed: the server counts it no more (the update of
    // the In Tray list before that listing reset its count).
    if (count > 0 || (count == 0 && gNewMailOwed)) {
        // Whatever this refills is done in the background.
        const BackgroundRefill background;
        if (count > 0) (void)Imi_UpdateIntrayList(gptIntrayWin->ListRef);
        if (Ucc_UpdateWinNewItems(gptIntrayWin) == 0) {
            gNewMailOwed = false;
            gOwedNotice = 0;
            return 0;
        }
        // The messages listed before stay. The new ones are listed at once
        // with the whole In Tray, in a new list.
        Utr_Msgf("new In Tray entries not listed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        if (Ucc_RelistContainer(gptIntrayWin) == 0) {
            Err_Clear();
            gNewMailOwed = false;
            gOwedNotice = 0;
            return 0;
        }
        Utr_Msgf("In Tray not listed anew: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        // Said once for each reason; the next polls try again, which can
        // work only while the connection does: once it is lost, the user is
        // told to restart.
        gNewMailOwed = true;
        const int notice = fatalUALerror != 0 ? WARN_NOTLISTED_LOST : WARN_NOTLISTED;
        if (gOwedNotice != notice) {
            gOwedNotice = notice;
            Err_SetUserLevel(notice);
            // The reason is the lost connection, whichever step met it.
            if (notice == WARN_NOTLISTED_LOST) Err_SetLowLevel(ERR_CONNECTIONLOST);
            Ser_DisplayWarning();
        }
        Err_Clear();
    }
    return 0;
}

const char* Sin_GetIntrayHeadings(ColumnStops stops)
{
    UTR_FUNC("Sin_GetIntrayHeadings");
    const int* layout = tGlobalConfig.IntrayLayout;
    const char* heading = Ula_FormatStrings(Cat_Text(CAT_SET_UI, TXT_TITLE), Cat_Text(CAT_SET_UI, TXT_TITLE + 1),
                                            Cat_Text(CAT_SET_UI, TXT_TITLE + 2), Cat_Text(CAT_SET_UI, TXT_TITLE + 3),
                                            layout);
    Ula_SortLayoutColumns(layout, stops);
    Utr_Msgf("Intray Heading is: %s", heading);
    return heading;
}

void Sin_UserCommand(int code, const int* positions, int count)
{
    UTR_FUNC("Sin_UserCommand");
    if (GlobalInCallbackLoop != 0) {
        // A View toggle has changed its state already: it shows the order
        // the list still has.
        if (code >= SIN_CMD_SORTTITLE && code <= SIN_CMD_SORTREVERSE) lSin_SetSortMenu();
        return;
    }
    if (gptIntrayWin == nullptr) {
        Utr_Msgf("throwing away command to closed window");
        return;
    }
    GlobalInCallbackLoop = 1;
    const int failure = lSin_RunCommand(code, positions, count);
    if (failure != 0) lSin_ShowFailure(failure > 0 ? failure : 0);
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}

int lSin_RefreshWindow()
{
    UTR_FUNC("lSin_RefreshWindow");
    if (gptIntrayWin == nullptr) return 1;
    int result = Win_ClearIntrayChildren();
    char batch[SIN_BATCHBYTES + 4];
    std::size_t used = 0;
    int lines = 0;
    int listed = 0;
    const ChildRecord* child = gptIntrayWin->FirstChild;
    for (; result == 0 && child != nullptr && listed < SIN_MAXLINES; child = child->Next, ++listed) {
        const char* line = lSin_Line(child);
        std::size_t length = std::strlen(line);
        if (length >= SIN_BATCHBYTES - 1) length = SIN_BATCHBYTES - 2;
        // A batch with its terminators stays below SIN_BATCHBYTES bytes.
        if (used + length + 1 >= SIN_BATCHBYTES || lines >= SIN_BATCHLINES) {
            result = Win_AddChildrenToIntray(0, lines, batch);
            used = 0;
            lines = 0;
            if (result != 0) break;
        }
        std::memcpy(batch + used, line, length);
        batch[used + length] = '\0';
        used += length + 1;
        ++lines;
    }
    if (result == 0) result = Win_AddChildrenToIntray(0, lines, batch);
    if (result == 0 && child != nullptr && !(gBackgroundRefill && gTooManyShown)) {
        gTooManyShown = true;
        Err_SetUserLevel(WARN_TOOMANY, SIN_MAXLINES);
        lSin_ClearLowLevel();
        Ser_DisplayWarning();
    }
    // The list is shown again also after a failure, with what it holds.
    const int shown = Win_ShowIntrayChildren();
    if (result == 0) result = shown;
    if (result != 0) {
        lSin_ReportIntrayWinError(result);
        return 1;
    }
    return 0;
}

void lSin_SetSortMenu()
{
    if (gptIntrayWin == nullptr) return;
    const SortKey key = gptIntrayWin->SortOrder;
    const int reverse = key < 0 ? 1 : 0;
    int item = 0;
    switch (key < 0 ? -key : key) {
    case SORT_ITEMREF: item = 1; break;
    case SORT_CREATOR: item = 2; break;
    case SORT_TITLE: item = 3; break;
    case SORT_FLAGS: item = 4; break;
    default: return;
    }
    Win_SetSortMenu(item, reverse);
}

void lSin_ReportIntrayWinError(int viewResult)
{
    if (viewResult == -1) Err_SetLowLevel(ERR_NOMEMORY);
    if (viewResult == -2) Err_SetLowLevel(ERR_WINDOW);
}
