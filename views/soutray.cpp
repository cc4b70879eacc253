// The Out Tray window's logic.
#include "soutray.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "sattrib.h"
#include "serror.h"
#include "utrace.h"
#include "woutray.h"
#include "vglobals.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace soutray {
WindowRecord* gptOutrayWin = nullptr;
WindowRecord* gptPendingWin = nullptr;
int gOutrayChildCount = 0;
}  // namespace soutray

using soutray::gOutrayChildCount;
using soutray::gptOutrayWin;

namespace {

constexpr int ERR_SHOWN = 3101;
constexpr int ERR_UPDATE = 3102;
constexpr int ERR_NOHANDLE = 3103;
constexpr int ERR_REFILL = 3104;
constexpr int ERR_OPEN = 3152;
constexpr int ERR_DELETE = 3153;
constexpr int ERR_DELETECANCELUNKNOWN = 3155;
constexpr int ERR_CLOSE = 3154;
constexpr int ERR_ONLYONE = 3157;
constexpr int ERR_SELECT = 3158;
constexpr int ERR_SORT = 3159;
constexpr int WARN_TOOMANYPENDING = 3160;
constexpr int WARN_TOOMANYHELD = 3161;

constexpr int TXT_TITLE = 2101;

// A failed command's result: the lower-level text alone.
constexpr int LOWER_LEVEL_ONLY = -1;

const char* lSot_Line(const ChildRecord* child, int kind)
{
    return Ula_FormatChildString(&child->Attr, tGlobalConfig.OutrayLayout, kind);
}

void lSot_ClearLowLevel()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
}

// Shows a failure: the user-level text (0: none, the lower-level text alone)
// with whatever the failing operation left in the low-level slot.
void lSot_ShowFailure(int userNumber)
{
    if (userNumber != 0) Err_SetUserLevel(userNumber);
    Ser_DisplayError();
}

// The selection rule of a command: 0 when it may run, else the message.
int lSot_CheckSelection(int count, bool exactlyOne)
{
    if (count < 1) return ERR_SELECT;
    if (exactlyOne && count > 1) return ERR_ONLYONE;
    return 0;
}

// A list line as the container and the position within it: the held
// messages first, the Pending list's entries after them.
struct Target {
    WindowRecord* container;
    int position;
    bool pending;
};

// The Pending list's record while the object layer still holds it open.
// The Pending list can be closed while the window is shown (the end of the
// session closes it before the Out Tray): its record is freed then, and the
// window forgets it instead of reading or writing it.
WindowRecord* lSot_Pending()
{
    if (soutray::gptPendingWin != nullptr && soutray::gptPendingWin != ::gptPendingWin) {
        Utr_Msgf("the Pending list was closed under the Out Tray window");
        soutray::gptPendingWin = nullptr;
    }
    return soutray::gptPendingWin;
}

Target lSot_Resolve(int line)
{
    if (line > gOutrayChildCount) return Target{lSot_Pending(), line - gOutrayChildCount, true};
    return Target{gptOutrayWin, line, false};
}

int lSot_Sort(int code)
{
    WindowRecord* outTray = gptOutrayWin;
    SortKey key = outTray->SortOrder;
    // Key 0 (no order set yet) stands for ItemRef order: reversing it gives
    // the descending ItemRef order, not 0 again.
    if (key == 0) key = SORT_ITEMREF;
    const int sign = key < 0 ? -1 : 1;
    switch (code) {
    case SOT_CMD_SORTTITLE: key = SORT_TITLE * sign; break;
    case SOT_CMD_SORTDATE: key = SORT_ITEMREF * sign; break;
    case SOT_CMD_SORTSTATUS: key = SORT_DEFERRED * sign; break;
    default: key = -key; break;
    }
    outTray->SortOrder = key;
    tGlobalConfig.OutraySort = key;
    int failed = Uwl_SortList(outTray);
    if (WindowRecord* pending = lSot_Pending(); pending != nullptr) {
        pending->SortOrder = key;
        if (failed == 0) failed = Uwl_SortList(pending);
    }
    lSot_SetSortMenu();
    // Also after a failed sort the lines show the registry as it is.
    if (lSot_RefreshOutrayWindow() != 0 || failed != 0) return ERR_SORT;
    return 0;
}

int lSot_Print(const int* positions, int count)
{
    bool failed = false;
    GlobalErrorRecord firstFailure{};
    for (int i = count - 1; i >= 0; --i) {
        const Target t = lSot_Resolve(positions[i]);
        if (t.container == nullptr) continue;
        if (Ucc_PrintItems(t.container, &t.position, 1) != 0) {
            // The reason of the first failure is shown once at the end; the
            // other entries are still printed.
            if (!failed) firstFailure = tGlobalError;
            failed = true;
            Err_Clear();
        }
    }
    if (!failed) return 0;
    tGlobalError = firstFailure;
    return LOWER_LEVEL_ONLY;
}

int lSot_Delete(const int* positions, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        const Target t = lSot_Resolve(positions[i]);
        if (t.container == nullptr) continue;
        // The title of an entry whose deferred delivery was called off for
        // the delete: the cancellation stands when the delete fails.
        bool cancelled = false;
        std::string title;
        // The reason a cancellation failed: told with the delete's when that
        // fails too (after a lost reply the deferral may be off all the same).
        GlobalErrorRecord cancelFailure{};
        bool cancelFailed = false;
        ImiOutcome cancelOutcome = IMI_OUTCOME_NOTSENT;
        if (t.pending) {
            const ChildRecord* before = Uwl_FindChildByNo(t.container, t.position);
            const bool deferred = before != nullptr && before->Attr.Deferred != 0;
            const std::uint32_t item = before != nullptr ? before->Attr.ItemRef : 0;
            // 0: the user kept the deferred message; -1: its cancellation
            // failed, and the entry is deleted all the same.
            const int answer = Ucc_CheckPendingDelete(t.position, &cancelOutcome);
            if (answer == 0) return 0;
            if (answer == -1) {
                Utr_Msgf("deferred message not cancelled: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
                cancelFailure = tGlobalError;
                cancelFailed = true;
                Err_Clear();
            }
            const ChildRecord* after = deferred ? Uwl_FindChildByItem(t.container, item) : nullptr;
            if (answer == 1 && after != nullptr && after->Attr.Deferred == 0) {
                cancelled = true;
                title = after->Attr.Title != nullptr ? after->Attr.Title : "";
            }
        }
        ImiOutcome deleteOutcome = IMI_OUTCOME_NOTSENT;
        if (Ucc_DeleteChild(t.container, t.position, &deleteOutcome) != 0) {
            if (cancelled) Ucc_TellDeferralCancelled(title.c_str(), 0, deleteOutcome == IMI_OUTCOME_UNKNOWN);
            if (cancelFailed && cancelOutcome == IMI_OUTCOME_UNKNOWN) {
                // The cancellation's answer was lost (so the connection is):
                // its reason leads, the delete's follows.
                const std::string both = std::string(cancelFailure.lowText) + "\n\n" + tGlobalError.lowText;
                tGlobalError.lowNumber = cancelFailure.lowNumber;
                std::snprintf(tGlobalError.lowText, sizeof tGlobalError.lowText, "%s", both.c_str());
                return ERR_DELETECANCELUNKNOWN;
            }
            if (cancelFailed && cancelFailure.lowText[0] != '\0') {
                const std::string both = std::string(tGlobalError.lowText) + "\n\n" + cancelFailure.lowText;
                std::snprintf(tGlobalError.lowText, sizeof tGlobalError.lowText, "%s", both.c_str());
            }
            return ERR_DELETE;
        }
    }
    return 0;
}

// Runs one command; 0, or the user-level message of its failure
// (LOWER_LEVEL_ONLY: the lower-level text alone).
int lSot_RunCommand(int code, const int* positions, int count)
{
    int check = 0;
    switch (code) {
    case SOT_CMD_OPEN: {
        if ((check = lSot_CheckSelection(count, true)) != 0) break;
        const Target t = lSot_Resolve(positions[0]);
        if (t.container == nullptr) return 0;
        const int failed = t.pending ? Ucc_OpenChild(t.container, t.position, UCC_MODE_PENDING)
                                     : Ucc_OpenOutrayMessage(t.container, t.position);
        return failed != 0 ? ERR_OPEN : 0;
    }
    case SOT_CMD_CLOSE:
        return Ucc_CloseObject(gptOutrayWin, 0) != 0 ? ERR_CLOSE : 0;
    case SOT_CMD_PRINT:
        if ((check = lSot_CheckSelection(count, false)) != 0) break;
        return lSot_Print(positions, count);
    case SOT_CMD_ATTRIBUTES: {
        if ((check = lSot_CheckSelection(count, true)) != 0) break;
        const Target t = lSot_Resolve(positions[0]);
        if (t.container == nullptr) return 0;
        return Sas_AttributesDialog(t.container, t.position) != 0 ? LOWER_LEVEL_ONLY : 0;
    }
    case SOT_CMD_DELETE:
        if ((check = lSot_CheckSelection(count, false)) != 0) break;
        return lSot_Delete(positions, count);
    case SOT_CMD_SENDMESSAGE:
        return Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0) != 0 ? ERR_OPEN : 0;
    case SOT_CMD_SORTTITLE:
    case SOT_CMD_SORTDATE:
    case SOT_CMD_SORTSTATUS:
    case SOT_CMD_SORTREVERSE:
        return lSot_Sort(code);
    default:
        return 0;
    }
    lSot_ClearLowLevel();
    return check;
}

int lSot_ModuleShow(WindowRecord* win, int, WindowRecord* pending) { return Sot_ShowOutrayWindow(win, pending); }
void lSot_ModuleHide(WindowRecord*) { Sot_HideOutrayWindow(); }
int lSot_ModuleUpdate(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    return Sot_UpdateOutrayDisplay(win, child, position, kind);
}

}  // namespace

void Sot_RegisterOutray()
{
    UccWindowModule outray{};
    outray.Show = lSot_ModuleShow;
    outray.Hide = lSot_ModuleHide;
    outray.Update = lSot_ModuleUpdate;
    Ucc_RegisterWindowModule(OBJ_OUTTRAY, outray);
}

int Sot_ShowOutrayWindow(WindowRecord* outTray, WindowRecord* pending)
{
    UTR_FUNC("Sot_ShowOutrayWindow");
    if (gptOutrayWin != nullptr || outTray == nullptr) {
        Err_SetLowLevel(ERR_SHOWN);
        return 1;
    }
    soutray::gptPendingWin = pending;
    gptOutrayWin = outTray;
    gOutrayChildCount = 0;
    const WindowPos& at = tGlobalConfig.OutrayPos;
    outTray->Handle = Wot_ShowOutrayWindow(at.x, at.y, at.width, at.height);
    if (outTray->Handle == 0) {
        soutray::gptPendingWin = nullptr;
        gptOutrayWin = nullptr;
        Err_SetLowLevel(ERR_NOHANDLE);
        return 1;
    }
    outTray->State = UWL_STATE_SHOWN;
    if (pending != nullptr) pending->State = UWL_STATE_SHOWN;
    lSot_SetSortMenu();
    if (lSot_RefreshOutrayWindow() != 0) {
        const GlobalErrorRecord saved = tGlobalError;
        Sot_HideOutrayWindow();
        tGlobalError = saved;
        return 1;
    }
    return 0;
}

void Sot_HideOutrayWindow()
{
    UTR_FUNC("Sot_HideOutrayWindow");
    if (gptOutrayWin == nullptr) return;
    WindowPos& at = tGlobalConfig.OutrayPos;
    (void)Wot_CloseOutrayWindow(&at.x, &at.y, &at.width, &at.height);
    // Neither record is shown any more, so that the object layer neither
    // hides the window a second time nor sends updates to it.
    gptOutrayWin->State = UWL_STATE_HALFOPEN;
    if (WindowRecord* pending = lSot_Pending(); pending != nullptr) pending->State = UWL_STATE_HALFOPEN;
    soutray::gptPendingWin = nullptr;
    gptOutrayWin = nullptr;
    gOutrayChildCount = 0;
    (void)Wot_ClearOutrayChildren();
}

int Sot_UpdateOutrayDisplay(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    UTR_FUNC("Sot_UpdateOutrayDisplay");
    if (win == nullptr || (win != gptOutrayWin && win != lSot_Pending())) {
        Utr_Msgf("Incorrect winhandle passed to Sot_UpdateOutrayDisplay");
        return 0;
    }
    const bool held = win == gptOutrayWin;
    const int lineKind = held ? ULA_KIND_HELD : ULA_KIND_PENDING;
    int line = position;
    if (held) {
        // At the end of the held lines: after the last one when a line is
        // added, the last one itself when a line is deleted or redrawn, so
        // that no pending line is touched.
        if (line == 0) line = kind == UCC_UPDATE_ADDED ? gOutrayChildCount + 1 : gOutrayChildCount;
    } else if (line != 0) {
        line += gOutrayChildCount;
    }
    int result = 0;
    switch (kind) {
    case UCC_UPDATE_ADDED:
        if (child == nullptr) break;
        result = Wot_AddChildrenToOutray(line, 1, lSot_Line(child, lineKind));
        if (result == 0 && held && line >= 1 && line <= gOutrayChildCount + 1) ++gOutrayChildCount;
        break;
    case UCC_UPDATE_DELETED:
        result = Wot_DeleteChildFromOutray(line);
        if (result == 0 && held && line >= 1 && line <= gOutrayChildCount) --gOutrayChildCount;
        break;
    case UCC_UPDATE_CHANGED:
        if (child == nullptr) break;
        result = Wot_UpdateChildInOutray(line, lSot_Line(child, lineKind));
        break;
    case UCC_UPDATE_RAISE: result = Wot_RaiseOutray(); break;
    case UCC_UPDATE_REFILL:
        // Either container's entries were listed anew or lost: both parts
        // of the list are made again, the Pending lines after the held ones.
        return lSot_RefreshOutrayWindow() != 0 ? 1 : 0;
    default: return 0;
    }
    if (result != 0 || ((kind == UCC_UPDATE_ADDED || kind == UCC_UPDATE_CHANGED) && child == nullptr)) {
        Err_SetLowLevel(ERR_UPDATE);
        return 1;
    }
    return 0;
}

const char* Sot_GetOutrayHeadings(ColumnStops stops)
{
    UTR_FUNC("Sot_GetOutrayHeadings");
    const int* layout = tGlobalConfig.OutrayLayout;
    const char* heading = Ula_FormatStrings(Cat_Text(CAT_SET_UI, TXT_TITLE), Cat_Text(CAT_SET_UI, TXT_TITLE + 1),
                                            Cat_Text(CAT_SET_UI, TXT_TITLE + 2), Cat_Text(CAT_SET_UI, TXT_TITLE + 3),
                                            layout);
    Ula_SortLayoutColumns(layout, stops);
    Utr_Msgf("Outray Heading is: %s", heading);
    return heading;
}

void Sot_UserCommand(int code, const int* positions, int count)
{
    UTR_FUNC("Sot_UserCommand");
    if (GlobalInCallbackLoop != 0) {
        // A View toggle has changed its state already: it shows the order
        // the list still has.
        if (code >= SOT_CMD_SORTTITLE && code <= SOT_CMD_SORTREVERSE) lSot_SetSortMenu();
        Wgl_ShowModalBoxes();
        return;
    }
    if (gptOutrayWin == nullptr) {
        Utr_Msgf("throwing away command to closed window");
        return;
    }
    if (positions == nullptr) count = 0;
    GlobalInCallbackLoop = 1;
    const int failure = lSot_RunCommand(code, positions, count);
    if (failure != 0) lSot_ShowFailure(failure > 0 ? failure : 0);
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}

int lSot_RefreshOutrayWindow()
{
    UTR_FUNC("lSot_RefreshOutrayWindow");
    if (gptOutrayWin == nullptr) return 1;
    int result = Wot_ClearOutrayChildren();
    gOutrayChildCount = 0;
    if (result == 0) {
        const int held = lSot_PutMsgsInWindow(gptOutrayWin, ULA_KIND_HELD);
        if (held < 0) {
            result = -1;
        } else {
            gOutrayChildCount = held;
            if (lSot_PutMsgsInWindow(lSot_Pending(), ULA_KIND_PENDING) < 0) result = -1;
        }
    }
    // The list is shown again also after a failure, with what it holds.
    const int shown = Wot_ShowOutrayChildren();
    if (result == 0) result = shown;
    if (result != 0) {
        Err_SetLowLevel(ERR_REFILL);
        return 1;
    }
    return 0;
}

int lSot_PutMsgsInWindow(WindowRecord* win, int kind)
{
    UTR_FUNC("lSot_PutMsgsInWindow");
    if (win == nullptr) return 0;
    char batch[SOT_BATCHBYTES + 4];
    std::size_t used = 0;
    int lines = 0;
    int added = 0;
    const ChildRecord* child = win->FirstChild;
    for (; child != nullptr && added < SOT_MAXLINES; child = child->Next, ++added) {
        const char* line = lSot_Line(child, kind);
        std::size_t length = std::strlen(line);
        if (length >= SOT_BATCHBYTES - 1) length = SOT_BATCHBYTES - 2;
        // A batch with its terminators stays below SOT_BATCHBYTES bytes.
        if (used + length + 1 >= SOT_BATCHBYTES || lines >= SOT_BATCHLINES) {
            if (Wot_AddChildrenToOutray(0, lines, batch) != 0) return -1;
            used = 0;
            lines = 0;
        }
        std::memcpy(batch + used, line, length);
        batch[used + length] = '\0';
        used += length + 1;
        ++lines;
    }
    if (lines > 0 && Wot_AddChildrenToOutray(0, lines, batch) != 0) return -1;
    if (child != nullptr) {
        Err_SetUserLevel(kind == ULA_KIND_HELD ? WARN_TOOMANYHELD : WARN_TOOMANYPENDING, SOT_MAXLINES);
        lSot_ClearLowLevel();
        Ser_DisplayWarning();
    }
    return added;
}

void lSot_SetSortMenu()
{
    if (gptOutrayWin == nullptr) return;
    const SortKey key = gptOutrayWin->SortOrder;
    const int reverse = key < 0 ? 1 : 0;
    int item = 0;
    switch (key < 0 ? -key : key) {
    case SORT_ITEMREF: item = 1; break;
    case SORT_TITLE: item = 2; break;
    case SORT_DEFERRED: item = 3; break;
    default: return;
    }
    Wot_SetSortMenu(item, reverse);
}
