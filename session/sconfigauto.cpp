// The auto-forward and auto-reply dialogs' logic: fetching the rule settings
// when a dialog opens, OK storing them, Cancel throwing the local copies
// away, and the part buttons.
#include "sconfigauto.h"

#include "catalog.h"
#include "dconfigauto.h"
#include "errrec.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "serror.h"
#include "utrace.h"
#include "uwinlist.h"
#include "uxtfbits.h"

char gszAAFileNames[4][SCO_AAPATHSIZE];
int gAAFilesOpen[4];

namespace {

constexpr int ERR_GET_FORWARD = 1252;
constexpr int ERR_GET_REPLY = 1253;
constexpr int ERR_SET_FORWARD = 1257;
constexpr int ERR_SET_REPLY = 1258;
constexpr int ERR_EDIT_PART = 1259;
constexpr int ERR_BAD_NAMES = 1265;
constexpr int ERR_NO_NAMES = 1266;
constexpr int ERR_FWD_CANNOTSHOW = 1278;
constexpr int ERR_REPLY_CANNOTSHOW = 1279;
// The text and distribution-list windows are not part of this version.
constexpr int ERR_NOWINDOW = 1298;

constexpr int TXT_FWDCOMMENTS = 250;
constexpr int TXT_FWDLIST = 251;
constexpr int TXT_REPLYTEXT = 252;

void lSco_ShowUserError(int number)
{
    Err_SetUserLevel(number);
    Ser_DisplayError();
}

// Shows a user-level error without any low-level reason.
void lSco_ShowUserErrorAlone(int number)
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    lSco_ShowUserError(number);
}

// Deletes one local file and forgets its name.
void lSco_DeleteFile(SpecialFileNumber number)
{
    if (gszAAFileNames[number][0] != '\0') Isy_DeleteFile(gszAAFileNames[number]);
    gszAAFileNames[number][0] = '\0';
}

void lSco_LowerWinCount()
{
    if (gConfigWinCount > 0) --gConfigWinCount;
}

ScoPartEditor gEditors[2] = {};

const ScoPartEditor& lSco_Editor(int part)
{
    return gEditors[part == SCO_SPECIAL_FWDLIST ? SCO_EDITOR_LIST : SCO_EDITOR_TEXT];
}

// Closes the part's window through its own close command (which asks about
// unsaved changes). True when it is closed afterwards.
bool lSco_ClosePartAsking(SpecialFileNumber part)
{
    if (!gAAFilesOpen[part]) return true;
    WindowRecord* win = Uwl_FindWinBySpecial(part);
    const ScoPartEditor& editor = lSco_Editor(part);
    if (win != nullptr && editor.Close != nullptr) (void)editor.Close(win);
    return gAAFilesOpen[part] == 0;
}

// Closes the editor of a part without asking about its changes.
void lSco_ClosePart(SpecialFileNumber part)
{
    if (!gAAFilesOpen[part]) return;
    WindowRecord* win = Uwl_FindWinBySpecial(part);
    if (win != nullptr) Sco_CloseSpecialFile(win);
}

// An OK runs as a command from its press to its end: its boxes (the part
// windows' save questions, the server's warnings, its errors) are event
// loops in which the user could otherwise close a part window and free the
// record the close in progress still works on. The guard is taken only when
// it is free (a message being read keeps its own) and given back after.
class AutoCommandGuard {
public:
    AutoCommandGuard() : held_(GlobalInCallbackLoop == 0)
    {
        if (held_) GlobalInCallbackLoop = 1;
    }
    ~AutoCommandGuard()
    {
        if (held_ && GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
    }
    AutoCommandGuard(const AutoCommandGuard&) = delete;
    AutoCommandGuard& operator=(const AutoCommandGuard&) = delete;

private:
    bool held_;
};

}  // namespace

void lSco_AutoConfigButton(ConfigOption option)
{
    UTR_FUNC("lSco_AutoConfigButton");
    for (int& open : gAAFilesOpen) open = 0;
    if (option == SCO_OPT_AUTOFORWARD) {
        int on = 0, coConf = 0, privateMail = 0, personal = 0, keepSender = 0, deleteOriginal = 0;
        if (Uxt_GetAutoForwardSettings(&on, &coConf, &privateMail, &personal, &keepSender, &deleteOriginal,
                                       gszAAFileNames[SCO_SPECIAL_FWDCOMMENTS], gszAAFileNames[SCO_SPECIAL_FWDLIST],
                                       gszAAFileNames[SCO_SPECIAL_RULES]) != 0) {
            lSco_ShowUserError(ERR_GET_FORWARD);
            return;
        }
        // A rule that holds more than the dialog can show is said so before
        // anything can be stored; OK without a change keeps it as it is. The
        // count goes up first: while the box is up no other configuration
        // dialog opens (and takes the local files).
        ++gConfigWinCount;
        if (AF_ParseFailed) lSco_ShowUserErrorAlone(ERR_FWD_CANNOTSHOW);
        Wco_ShowConfigAutoForward(on, coConf, privateMail, personal, keepSender, deleteOriginal);
    } else if (option == SCO_OPT_AUTOREPLY) {
        int on = 0, all = 0, urgent = 0, withAcks = 0;
        if (Uxt_GetAutoReplySettings(&on, &all, &urgent, &withAcks, gszAAFileNames[SCO_SPECIAL_REPLYTEXT],
                                     gszAAFileNames[SCO_SPECIAL_RULES]) != 0) {
            lSco_ShowUserError(ERR_GET_REPLY);
            return;
        }
        ++gConfigWinCount;
        if (AR_ParseFailed) lSco_ShowUserErrorAlone(ERR_REPLY_CANNOTSHOW);
        Wco_ShowConfigAutoReply(on, all, urgent, withAcks);
    }
}

void lSco_AutoConfigCancel(ConfigOption option)
{
    UTR_FUNC("lSco_AutoConfigCancel");
    if (option == SCO_OPT_AUTOFORWARD) {
        lSco_ClosePart(SCO_SPECIAL_FWDCOMMENTS);
        lSco_ClosePart(SCO_SPECIAL_FWDLIST);
        lSco_DeleteFile(SCO_SPECIAL_RULES);
        lSco_DeleteFile(SCO_SPECIAL_FWDLIST);
        lSco_DeleteFile(SCO_SPECIAL_FWDCOMMENTS);
    } else if (option == SCO_OPT_AUTOREPLY) {
        lSco_ClosePart(SCO_SPECIAL_REPLYTEXT);
        lSco_DeleteFile(SCO_SPECIAL_RULES);
        lSco_DeleteFile(SCO_SPECIAL_REPLYTEXT);
    }
}

void Sco_DeleteAutoFiles()
{
    for (SpecialFileNumber number = SCO_SPECIAL_RULES; number <= SCO_SPECIAL_FWDLIST; ++number) {
        lSco_DeleteFile(number);
    }
}

int Sco_UserOKAutoForward(int on, int coConf, int privateMail, int personal, int keepSender, int deleteOriginal)
{
    UTR_FUNC("Sco_UserOKAutoForward");
    const AutoCommandGuard guard;
    // The part windows close first, through their own logic, which asks
    // about unsaved changes; a window still open keeps the dialog open. Only
    // then do the files hold what will be stored, and only then is the
    // recipient list checked.
    const bool commentsClosed = lSco_ClosePartAsking(SCO_SPECIAL_FWDCOMMENTS);
    const bool listClosed = lSco_ClosePartAsking(SCO_SPECIAL_FWDLIST);
    if (!commentsClosed || !listClosed) return 0;
    if (on) {
        int problems = 0;
        int entries = 0;
        const int failed = Imi_CountAndCheckDL(gszAAFileNames[SCO_SPECIAL_FWDLIST], &problems, &entries);
        if (entries == 0) {
            lSco_ShowUserErrorAlone(ERR_NO_NAMES);
            return 0;
        }
        if (failed) {
            // The list could not be checked at all: nothing is stored, and
            // the reason of the failed check is shown.
            lSco_ShowUserError(ERR_SET_FORWARD);
            return 0;
        }
        if (problems > 0) {
            lSco_ShowUserErrorAlone(ERR_BAD_NAMES);
            return 0;
        }
    }
    if (Uxt_SetAutoForwardSettings(on, coConf, privateMail, personal, keepSender, deleteOriginal,
                                   gszAAFileNames[SCO_SPECIAL_FWDCOMMENTS], gszAAFileNames[SCO_SPECIAL_FWDLIST],
                                   gszAAFileNames[SCO_SPECIAL_RULES]) != 0) {
        lSco_ShowUserError(ERR_SET_FORWARD);
        return 0;
    }
    lSco_DeleteFile(SCO_SPECIAL_RULES);
    lSco_DeleteFile(SCO_SPECIAL_FWDLIST);
    lSco_DeleteFile(SCO_SPECIAL_FWDCOMMENTS);
    lSco_LowerWinCount();
    return 1;
}

int Sco_UserOKAutoReply(int on, int all, int urgent, int withAcks)
{
    UTR_FUNC("Sco_UserOKAutoReply");
    const AutoCommandGuard guard;
    if (!lSco_ClosePartAsking(SCO_SPECIAL_REPLYTEXT)) return 0;
    if (Uxt_SetAutoReplySettings(on, all, urgent, withAcks, gszAAFileNames[SCO_SPECIAL_REPLYTEXT],
                                 gszAAFileNames[SCO_SPECIAL_RULES]) != 0) {
        lSco_ShowUserError(ERR_SET_REPLY);
        return 0;
    }
    lSco_DeleteFile(SCO_SPECIAL_RULES);
    lSco_DeleteFile(SCO_SPECIAL_REPLYTEXT);
    lSco_LowerWinCount();
    return 1;
}

void Sco_UserEditAutoParts(SpecialFileNumber part)
{
    UTR_FUNC("Sco_UserEditAutoParts");
    if (part < SCO_SPECIAL_FWDCOMMENTS || part > SCO_SPECIAL_FWDLIST) return;
    if (gAAFilesOpen[part]) return;
    const int titleNumber = part == SCO_SPECIAL_FWDCOMMENTS ? TXT_FWDCOMMENTS
                            : part == SCO_SPECIAL_REPLYTEXT ? TXT_REPLYTEXT
                                                            : TXT_FWDLIST;
    WindowRecord* win = Uwl_AddNewWin(Cat_Text(1, titleNumber), "", "", "", "");
    if (win == nullptr) {
        lSco_ShowUserError(ERR_EDIT_PART);
        return;
    }
    win->Special = part;
    const ScoPartEditor& editor = lSco_Editor(part);
    if (editor.Show != nullptr && editor.Show(win) == 0) {
        gAAFilesOpen[part] = 1;
        return;
    }
    if (editor.Show == nullptr) Err_SetLowLevel(ERR_NOWINDOW);
    Uwl_DeleteWin(win);
    lSco_ShowUserError(ERR_EDIT_PART);
}

void Sco_SetPartEditor(int kind, const ScoPartEditor& editor)
{
    if (kind == SCO_EDITOR_TEXT || kind == SCO_EDITOR_LIST) gEditors[kind] = editor;
}

char* Sco_GetSpecialFileName(SpecialFileNumber number)
{
    return gszAAFileNames[number];
}

int Sco_CloseSpecialFile(WindowRecord* win)
{
    UTR_FUNC("Sco_CloseSpecialFile");
    const int special = win->Special;
    const ScoPartEditor& editor = lSco_Editor(special);
    if (editor.Hide != nullptr) editor.Hide(win);
    if (special >= SCO_SPECIAL_FWDCOMMENTS && special <= SCO_SPECIAL_FWDLIST) gAAFilesOpen[special] = 0;
    Uwl_DeleteWin(win);
    return 0;
}

void Sco_AutoReplyToggled(int changed, int states[3])
{
    if (changed == SCO_AR_ALL) {
        if (states[SCO_AR_ALL]) states[SCO_AR_URGENT] = states[SCO_AR_ACKS] = 1;
        return;
    }
    if (changed != SCO_AR_URGENT && changed != SCO_AR_ACKS) return;
    if (!states[SCO_AR_ALL] && !states[SCO_AR_URGENT] && !states[SCO_AR_ACKS]) {
        states[changed] = 1;
    } else if (!states[changed]) {
        states[SCO_AR_ALL] = 0;
    }
}
