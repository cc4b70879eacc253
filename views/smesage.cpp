// The message window's logic and its incremental reading.
#include "smesage.h"

#include "isystem.h"
#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "sattrib.h"
#include "screate.h"
#include "serror.h"
#include "utrace.h"
#include "wmesage.h"
#include "vglobals.h"

#include <cstdlib>
#include <cstring>

int gMsgsInUse[SMS_MAXWINDOWS] = {};
long gMsgsSize[SMS_MAXWINDOWS] = {};
int gReadRef = -1;
int gCancelCurrentRead = 0;
WindowRecord* gptCurrentUpdateWin = nullptr;

namespace {

constexpr int TXT_TITLE = 901;
constexpr int TXT_HEADING = 902;

constexpr int ERR_TOOMANYWINDOWS = 1901;
constexpr int ERR_NOWINDOWSHOWN = 1902;
constexpr int ERR_STARTREAD = 1950;
constexpr int ERR_READ = 1951;
constexpr int ERR_OPENITEM = 1953;
constexpr int ERR_CLOSE = 1954;
constexpr int ERR_FORWARD = 1955;
constexpr int ERR_REPLY = 1956;
constexpr int ERR_SELECT = 1957;
constexpr int ERR_ONLYONE = 1958;
constexpr int ERR_DELETE = 1959;
constexpr int ERR_DIALOG = 1961;
constexpr int ERR_NOMEMORY = 1964;
constexpr int ERR_COPYTOFILE = 1965;
constexpr int ERR_MAILPART = 1966;
constexpr int ERR_PRINT = 1967;
constexpr int ERR_CLOSEDELETE = 1968;
constexpr int WARN_TOOMANYPARTS = 1969;
constexpr int WARN_TOOLARGE = 1970;

// The read in progress.
struct ReadState {
    int reading;        // 1 while a text is open at the server
    int item;           // the item being read
    ChildRecord* part;  // the part of that item (for item 0 the first part)
    int readAll;        // 1 when the whole message is read
    long total;         // characters of the window so far
};
ReadState gRead = {0, 0, nullptr, 0, 0};

int lSms_Slot(const WindowRecord* win)
{
    return win->Slot >= 0 && win->Slot < SMS_MAXWINDOWS ? win->Slot : 0;
}

// Releases the read open at the server, keeping the error record. The
// reference is forgotten first: the release may show a box, during which
// nothing may use it any more.
void lSms_ReleaseRead()
{
    if (gReadRef == -1) return;
    const int ref = gReadRef;
    gReadRef = -1;
    const GlobalErrorRecord saved = tGlobalError;
    Imi_CancelItem(ref);
    tGlobalError = saved;
}

// After a server call of a read step: true when the read was ended while the
// call ran (a box it showed let the window be closed); a read the call
// opened is then released.
bool lSms_EndedMeanwhile(const WindowRecord* win, int openedRef)
{
    if (gptCurrentUpdateWin == win) return false;
    if (openedRef != -1) {
        const GlobalErrorRecord saved = tGlobalError;
        Imi_CancelItem(openedRef);
        tGlobalError = saved;
    }
    return true;
}

// The end of a read, finished or cancelled.
int lSms_EndRead()
{
    GlobalInCallbackLoop = 0;
    gptCurrentUpdateWin = nullptr;
    gReadRef = -1;
    gCancelCurrentRead = 0;
    gRead.reading = 0;
    gRead.part = nullptr;
    return 1;
}

// Gives a running read up at once: its text at the server is released and
// the window keeps what was read.
void lSms_AbandonRead()
{
    if (gptCurrentUpdateWin == nullptr) return;
    Utr_Msgf("ending the running read of another message first");
    lSms_ReleaseRead();
    (void)lSms_EndRead();
}

// A read that failed or was stopped by a warning: the message is shown, the
// read ends and the window keeps what was read.
int lSms_ReadError(int number, bool warning, int argument = 0)
{
    Err_SetUserLevel(number, argument);
    if (warning) {
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
    }
    lSms_ReleaseRead();
    gRead.reading = 0;
    gCancelCurrentRead = 1;
    if (warning) {
        Ser_DisplayWarning();
    } else {
        Ser_DisplayError();
    }
    gptCurrentUpdateWin = nullptr;
    GlobalInCallbackLoop = 0;
    gCancelCurrentRead = 0;
    gReadRef = -1;
    gRead.part = nullptr;
    return -1;
}

// Adds characters to the window's count; false (and the warning) when the
// window would pass its limit.
bool lSms_Count(WindowRecord* win, long length)
{
    if (gRead.total + length > SMS_MAXCHARS) return false;
    gRead.total += length;
    gMsgsSize[lSms_Slot(win)] = gRead.total;
    return true;
}

int lSms_StartItem(WindowRecord* win)
{
    if (gRead.item == 0) {
        // The warning of a container that cannot be listed anew is a box:
        // the window may be closed while it is up.
        const int held = Ucc_EnsureListHeld(win->Parent);
        if (lSms_EndedMeanwhile(win, -1)) return 1;
        if (held != 0) return lSms_ReadError(ERR_STARTREAD, false);
        const int parentList = win->Parent != nullptr ? win->Parent->ListRef : -1;
        const int ref = Imi_StartRead(parentList, win->Attr.ItemRef, 1, 0, 0);
        if (lSms_EndedMeanwhile(win, ref)) return 1;
        if (ref == -1) return lSms_ReadError(ERR_STARTREAD, false);
        gReadRef = ref;
        gRead.reading = 1;
        return 0;
    }
    if (gRead.item > SMS_MAXPARTS) return lSms_ReadError(WARN_TOOMANYPARTS, true, SMS_MAXPARTS);

    ChildRecord* part = gRead.part;
    char heading[600];
    Cat_Format(heading, sizeof heading, CAT_SET_UI, TXT_HEADING, gRead.item, part->Attr.Title,
               Sco_GetTypeText(part->Attr.Type));
    if (!lSms_Count(win, M_mbcount(heading, static_cast<long>(std::strlen(heading))))) {
        return lSms_ReadError(WARN_TOOLARGE, true);
    }
    if (Wms_AddContentsToMesage(win->Handle, heading, gRead.item) != 0) {
        return lSms_ReadError(ERR_NOMEMORY, false);
    }
    if (part->Attr.Type == OBJ_FOLDER && tGlobalConfig.ExpandFolders != 1) {
        ++gRead.item;
        gRead.part = part->Next;
        if (gRead.part != nullptr && gRead.readAll != 0) return 0;
        return lSms_EndRead();
    }
    const int pending = gMsgsInUse[lSms_Slot(win)] == 3 ? 1 : 0;
    const int ref = Imi_StartRead(win->ListRef, part->Attr.ItemRef, 0, pending, 0);
    if (lSms_EndedMeanwhile(win, ref)) return 1;
    if (ref == -1) return lSms_ReadError(ERR_STARTREAD, false);
    gReadRef = ref;
    gRead.reading = 1;
    return 0;
}

int lSms_ReadChunk(WindowRecord* win)
{
    char* text = nullptr;
    const int readRef = gReadRef;
    const int result = Imi_ReadLines(readRef, SMS_READLINES, &text);
    // (The read itself was released by whoever ended it.)
    if (lSms_EndedMeanwhile(win, -1)) {
        std::free(text);
        return 1;
    }
    if (result == -1) {
        gReadRef = -1;  // released by the failed read
        return lSms_ReadError(ERR_READ, false);
    }
    if (result == 1) gReadRef = -1;  // the text has ended: released
    const char* chunk = text != nullptr ? text : "";
    if (!lSms_Count(win, M_mbcount(chunk, static_cast<long>(std::strlen(chunk))))) {
        std::free(text);
        return lSms_ReadError(WARN_TOOLARGE, true);
    }
    const int added = Wms_AddContentsToMesage(win->Handle, chunk, gRead.item);
    std::free(text);
    if (added != 0) return lSms_ReadError(ERR_NOMEMORY, false);
    if (result == 0) return 0;

    if (gRead.item != 0 && gRead.part != nullptr) gRead.part = gRead.part->Next;
    ++gRead.item;
    gRead.reading = 0;
    if (gRead.part == nullptr || gRead.readAll == 0) return lSms_EndRead();
    return 0;
}

// After the view has read an updated part at once: a read the view did not
// start (no such item) ends here, and the command's own guard comes back.
void lSms_FinishUpdate(const WindowRecord* win, int outerGuard)
{
    if (gptCurrentUpdateWin == win) {
        lSms_ReleaseRead();
        (void)lSms_EndRead();
    }
    if (outerGuard == 1 && GlobalInCallbackLoop == 0) GlobalInCallbackLoop = 1;
}

int lSms_ModuleShow(WindowRecord* win, int openMode, WindowRecord*)
{
    return Sms_ShowMesageWindow(win, openMode);
}

// A message is opened at the server only when a window is free to show it.
int lSms_ModuleCanShow()
{
    for (int slot = 0; slot < SMS_MAXWINDOWS; ++slot)
        if (gMsgsInUse[slot] == 0) return 0;
    Err_SetLowLevel(ERR_TOOMANYWINDOWS);
    return 1;
}

void lSms_SetFailure(int number)
{
    Err_SetUserLevel(number);
    Ser_DisplayError();
}

// A command's selection rule: 0 when it may run, else the message shown.
int lSms_CheckSelection(int count, bool exactlyOne)
{
    int number = 0;
    if (count < 1) number = ERR_SELECT;
    if (exactlyOne && count > 1) number = ERR_ONLYONE;
    if (number != 0) {
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
    }
    return number;
}

// Runs the command; 0, or the message of its failure.
int lSms_RunCommand(WindowRecord* win, int code, const int* positions, int count)
{
    int check = 0;
    switch (code) {
    case SMS_CMD_PRINTMESSAGE: {
        if (Ucc_EnsureListHeld(win->Parent) != 0) return ERR_PRINT;
        const int parentList = win->Parent != nullptr ? win->Parent->ListRef : -1;
        return Imi_PrintItem(parentList, win->Attr.ItemRef) != 0 ? ERR_PRINT : 0;
    }
    case SMS_CMD_CLOSE: return Ucc_CloseObject(win, 0) != 0 ? ERR_CLOSE : 0;
    case SMS_CMD_REPLY: return Ucc_MailMessage(UCC_MAIL_REPLY, win, 0) != 0 ? ERR_REPLY : 0;
    case SMS_CMD_FORWARDMESSAGE:
        return Ucc_MailMessage(UCC_MAIL_FORWARD, win, 0) != 0 ? ERR_FORWARD : 0;
    case SMS_CMD_CLOSEDELETE: return Ucc_CloseObject(win, 1) != 0 ? ERR_CLOSEDELETE : 0;
    case SMS_CMD_CREATENEW: return Scr_CreateNewDialog(win) != 0 ? ERR_DIALOG : 0;
    case SMS_CMD_PRINTPARTS:
        if ((check = lSms_CheckSelection(count, false)) != 0) return check;
        return Ucc_PrintItems(win, positions, count) != 0 ? ERR_PRINT : 0;
    case SMS_CMD_ATTRIBUTES:
        if ((check = lSms_CheckSelection(count, true)) != 0) return check;
        return Sas_AttributesDialog(win, positions[0]) != 0 ? ERR_DIALOG : 0;
    case SMS_CMD_COPYFROMFILE: return Scr_ImportDialog(win) != 0 ? ERR_DIALOG : 0;
    case SMS_CMD_COPYTOFILE:
        if ((check = lSms_CheckSelection(count, true)) != 0) return check;
        return Scr_ExportDialog(win, positions[0]) != 0 ? ERR_COPYTOFILE : 0;
    case SMS_CMD_FORWARDPART:
        if ((check = lSms_CheckSelection(count, true)) != 0) return check;
        return Ucc_MailMessage(UCC_MAIL_FORWARD, win, positions[0]) != 0 ? ERR_MAILPART : 0;
    case SMS_CMD_DELETEPARTS: {
        if ((check = lSms_CheckSelection(count, false)) != 0) return check;
        int failed = 0;
        for (int i = count - 1; i >= 0; --i) {
            if (Ucc_DeleteChild(win, positions[i]) != 0) ++failed;
        }
        return failed != 0 ? ERR_DELETE : 0;
    }
    case SMS_CMD_OPENPART: {
        if ((check = lSms_CheckSelection(count, true)) != 0) return check;
        const int readOnly = gMsgsInUse[lSms_Slot(win)] >= 2 ? UCC_MODE_READONLY : UCC_MODE_EDIT;
        return Ucc_OpenChild(win, positions[0], readOnly) != 0 ? ERR_OPENITEM : 0;
    }
    default: return 0;
    }
}

}  // namespace

void Sms_RegisterMessage()
{
    UccWindowModule message{};
    message.Show = lSms_ModuleShow;
    message.Hide = Sms_HideMesageWindow;
    message.Update = Sms_UpdateMessageDisplay;
    message.CanShow = lSms_ModuleCanShow;
    Ucc_RegisterWindowModule(OBJ_MESSAGE, message);
    Ucc_RegisterWindowModule(OBJ_REPORT, message);
}

int Sms_ShowMesageWindow(WindowRecord* win, int openMode)
{
    UTR_FUNC("Sms_ShowMesageWindow");
    int slot = 0;
    while (slot < SMS_MAXWINDOWS && gMsgsInUse[slot] != 0) ++slot;
    if (slot == SMS_MAXWINDOWS) {
        Err_SetLowLevel(ERR_TOOMANYWINDOWS);
        return 1;
    }
    gMsgsInUse[slot] = openMode + 1;
    gMsgsSize[slot] = 0;
    Utr_Msgf("Opening message window no. %d", slot);

    // Another read is given up first, so that this one starts from a clean
    // state.
    lSms_AbandonRead();
    GlobalInCallbackLoop = 2;
    gptCurrentUpdateWin = win;
    win->Slot = slot;

    char title[600];
    Cat_Format(title, sizeof title, CAT_SET_UI, TXT_TITLE, win->Attr.Title);
    const WindowPos& at = tGlobalConfig.MessagePos[slot];
    win->Handle = Wms_ShowMesageWindow(at.x, at.y, at.width, at.height, title);
    if (win->Handle != 0) {
        win->State = UWL_STATE_SHOWN;
        return 0;
    }
    if (gptCurrentUpdateWin == win) {
        lSms_ReleaseRead();
        (void)lSms_EndRead();
    }
    gMsgsInUse[slot] = 0;
    Err_SetLowLevel(ERR_NOWINDOWSHOWN);
    GlobalInCallbackLoop = 0;
    return 1;
}

void Sms_HideMesageWindow(WindowRecord* win)
{
    UTR_FUNC("Sms_HideMesageWindow");
    if (win == nullptr) return;
    // A read of this message ends now: its text at the server is released
    // and no later step can reach the record. The end of the read gives the
    // guard back; a command that closes the window keeps holding it, so that
    // a question of its close (a deferred message's cancellation) does not
    // let other commands run.
    if (win == gptCurrentUpdateWin) {
        const int outer = GlobalInCallbackLoop;
        lSms_ReleaseRead();
        (void)lSms_EndRead();
        if (outer == 1) GlobalInCallbackLoop = 1;
    }
    const int slot = lSms_Slot(win);
    WindowPos& at = tGlobalConfig.MessagePos[slot];
    (void)Wms_CloseMesageWindow(win->Handle, &at.x, &at.y, &at.width, &at.height);
    win->State = UWL_STATE_HALFOPEN;
    gMsgsInUse[slot] = 0;
    gMsgsSize[slot] = 0;
}

int Sms_UpdateMessageDisplay(WindowRecord* win, ChildRecord*, int position, WindowUpdateKind kind)
{
    UTR_FUNC("Sms_UpdateMessageDisplay");
    const int slot = lSms_Slot(win);
    // The command that caused the update keeps its guard once the part is read.
    const int outer = GlobalInCallbackLoop;
    switch (kind) {
    case UCC_UPDATE_ADDED:
        lSms_AbandonRead();
        GlobalInCallbackLoop = 2;
        gptCurrentUpdateWin = win;
        (void)Wms_UpdateChildInMessage(win->Handle, 0);
        lSms_FinishUpdate(win, outer);
        return 0;
    case UCC_UPDATE_DELETED:
        gMsgsSize[slot] -= Wms_GetItemLength(win->Handle, position);
        if (gMsgsSize[slot] < 0) gMsgsSize[slot] = 0;
        (void)Wms_DeleteChildInMessage(win->Handle, position);
        return 0;
    case UCC_UPDATE_CHANGED:
        lSms_AbandonRead();
        gMsgsSize[slot] -= Wms_GetItemLength(win->Handle, position);
        if (gMsgsSize[slot] < 0) gMsgsSize[slot] = 0;
        GlobalInCallbackLoop = 2;
        gptCurrentUpdateWin = win;
        (void)Wms_UpdateChildInMessage(win->Handle, position);
        lSms_FinishUpdate(win, outer);
        return 0;
    case UCC_UPDATE_RAISE: (void)Wms_RaiseMessage(win->Handle); return 0;
    case UCC_UPDATE_REFILL: {
        // The parts were lost or listed anew as a whole: the text keeps the
        // body and reads every part of the record again, in order, so that
        // item k shows part k.
        lSms_AbandonRead();
        for (int item = Wms_GetItemCount(win->Handle) - 1; item >= 1; --item) {
            gMsgsSize[slot] -= Wms_GetItemLength(win->Handle, item);
            (void)Wms_DeleteChildInMessage(win->Handle, item);
        }
        if (gMsgsSize[slot] < 0) gMsgsSize[slot] = 0;
        const int parts = Uwl_CountChildren(win);
        for (int part = 1; part <= parts; ++part) {
            GlobalInCallbackLoop = 2;
            gptCurrentUpdateWin = win;
            (void)Wms_UpdateChildInMessage(win->Handle, 0);
            lSms_FinishUpdate(win, outer);
            // A part that could not be read (a limit, a failure) ends it.
            if (Wms_GetItemCount(win->Handle) != part + 1) break;
        }
        return 0;
    }
    default: return 1;
    }
}

int Sms_ReadChildren(int init, int item)
{
    UTR_FUNC("Sms_ReadChildren");
    Utr_Msgf("Init = %d, GlobalInCallbackLoop = %d", init, GlobalInCallbackLoop);
    WindowRecord* win = gptCurrentUpdateWin;
    // A step left over from a read that has ended already.
    if (win == nullptr) return 1;
    if (init != 0) {
        if (item == -1) {
            gRead.readAll = 1;
            gRead.item = 0;
            gRead.part = win->FirstChild;
            gRead.total = 0;
        } else {
            gRead.readAll = 0;
            gRead.item = item;
            gRead.part = Uwl_FindChildByNo(win, item);
            gRead.total = gMsgsSize[lSms_Slot(win)];
        }
        gRead.reading = 0;
    }
    if (gCancelCurrentRead != 0) {
        lSms_ReleaseRead();
        return lSms_EndRead();
    }
    if (gRead.part == nullptr && gRead.item != 0) return lSms_EndRead();
    if (gRead.reading == 0) return lSms_StartItem(win);
    return lSms_ReadChunk(win);
}

void Sms_UserCommand(WindowHandle handle, int code, const int* positions, int count)
{
    UTR_FUNC("Sms_UserCommand");
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    if (win == nullptr) {
        Utr_Msgf("throwing away command to closed window");
        return;
    }
    if (GlobalInCallbackLoop != 0) {
        if (gCancelCurrentRead != 0) return;
        if (win == gptCurrentUpdateWin && (code == SMS_CMD_CLOSE || code == SMS_CMD_CLOSEDELETE)) {
            Utr_Msgf("Cancelling read of half open Message");
            gCancelCurrentRead = 1;
            lSms_ReleaseRead();
        } else {
            Utr_Msgf("Rejecting command since a message is half open");
            Wgl_ShowModalBoxes();
            return;
        }
    }
    GlobalInCallbackLoop = 1;
    const int failure = lSms_RunCommand(win, code, positions, count);
    if (failure != 0) lSms_SetFailure(failure);
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}
