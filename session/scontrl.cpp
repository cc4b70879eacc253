// The control panel's logic: the commands of the panel, the In Tray poll and
// the end of the session.
#include "scontrl.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "ilinked.h"
#include "iserver.h"
#include "sconfig.h"
#include "sconfigauto.h"
#include "sconfigmail.h"
#include "sdialogs.h"
#include "serror.h"
#include "ucontain.h"
#include "utrace.h"
#include "vglobals.h"
#include "wcontrl.h"

#include <cstdlib>

WindowRecord* gptRootWin = nullptr;
int GlobalOpenEditCount = 0;

namespace {

ScwNewMessagesProc gNewMessagesProc = nullptr;

constexpr int TXT_NOCOUNT = 1801;
constexpr int TXT_NEWCOUNT = 1802;
constexpr int TXT_EXITQUESTION = 1803;
constexpr int TXT_EXITNO = 1804;
constexpr int TXT_EXITYES = 1805;

constexpr int ERR_INTRAY = 2850;
constexpr int ERR_OUTTRAY = 2851;
constexpr int ERR_FILINGCABINET = 2852;
constexpr int ERR_MAILMESSAGE = 2853;
constexpr int ERR_SETTINGSNOTSAVED = 2854;

// The root's children: In Tray 1, Out Tray 2, Filing Cabinet 4.
constexpr int POS_INTRAY = 1;
constexpr int POS_OUTTRAY = 2;
constexpr int POS_FILINGCABINET = 4;

// Runs the command's action; 0, or the user-level message of its failure.
int lScw_RunCommand(int code)
{
    switch (code) {
    case SCW_CMD_INTRAY:
        return Ucc_OpenChild(gptRootWin, POS_INTRAY, UCC_MODE_READONLY) != 0 ? ERR_INTRAY : 0;
    case SCW_CMD_FILINGCABINET:
        return Ucc_OpenChild(gptRootWin, POS_FILINGCABINET, UCC_MODE_EDIT) != 0 ? ERR_FILINGCABINET
                                                                                 : 0;
    case SCW_CMD_OUTTRAY:
        return Ucc_OpenChild(gptRootWin, POS_OUTTRAY, UCC_MODE_EDIT) != 0 ? ERR_OUTTRAY : 0;
    case SCW_CMD_EXIT:
        if (lScw_QueryEndSession() == 1) {
            GlobalInCallbackLoop = 0;
            Scw_EndSession();
        }
        return 0;
    case SCW_CMD_SENDMESSAGE:
        return Ucc_MailMessage(UCC_MAIL_NEW, nullptr, 0) != 0 ? ERR_MAILMESSAGE : 0;
    case SCW_CMD_CONFIGURE:
        Sco_ShowMainConfigDialog();
        return 0;
    default:
        Utr_Msgf("unknown command from control panel");
        return 0;
    }
}

// Writes the save file; a failure is shown (2854 with the reason). True when
// written.
bool lScw_SaveSettings()
{
    if (Sco_WriteConfiguration() == 0) return true;
    Err_SetUserLevel(ERR_SETTINGSNOTSAVED);
    Ser_DisplayError();
    return false;
}

}  // namespace

void Scw_RegisterControlPanel()
{
    UccWindowModule panel{};
    panel.Show = Scw_ShowContrlWindow;
    Ucc_RegisterWindowModule(UCC_KIND_ROOT, panel);
}

void Scw_SetNewMessagesProc(ScwNewMessagesProc proc) { gNewMessagesProc = proc; }

int Scw_ShowContrlWindow(WindowRecord* root, int, WindowRecord*)
{
    UTR_FUNC("Scw_ShowContrlWindow");
    gptRootWin = root;
    const WindowPos& at = tGlobalConfig.ControlPos;
    root->Handle = Wcw_ShowContrlWindow(at.x, at.y, at.width, at.height,
                                        tGlobalConfig.IntrayPollInterval,
                                        tGlobalConfig.NewMessageBeep);
    root->State = UWL_STATE_SHOWN;
    return 0;
}

int Scw_UserCommand(int code)
{
    UTR_FUNC("Scw_UserCommand");
    if (GlobalInCallbackLoop != 0) {
        Utr_Msgf("command %d ignored: another command runs", code);
        Wgl_ShowModalBoxes();
        return 0;
    }
    GlobalInCallbackLoop = 1;
    const int failure = lScw_RunCommand(code);
    if (failure != 0) {
        Err_SetUserLevel(failure);
        Ser_DisplayError();
    }
    GlobalInCallbackLoop = 0;
    return 0;
}

int Scw_PollIntray()
{
    UTR_FUNC("Scw_PollIntray");
    if (GlobalInCallbackLoop != 0 || Wgl_ModalLoopsOpen() != 0) {
        Utr_Msgf("poll skipped: a command runs or a modal loop is open");
        return 0;
    }
    // The poll holds the busy guard like a command: a box it shows (the
    // server's shutdown warning, the In Tray's warnings) must not let a
    // command close the In Tray under it.
    GlobalInCallbackLoop = 1;
    const int count = Imi_NewMessageCount();
    if (gNewMessagesProc == nullptr || gNewMessagesProc(count) != 0) {
        Scw_UpdateNewMsgCount(count);
    } else {
        Scw_UpdateNewMsgCount(-1);
    }
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
    return count;
}

void Scw_UpdateNewMsgCount(int count)
{
    char text[100];
    if (count == -1) {
        Cat_Format(text, sizeof text, CAT_SET_UI, TXT_NOCOUNT);
    } else {
        Cat_Format(text, sizeof text, CAT_SET_UI, TXT_NEWCOUNT, count);
    }
    Wcw_UpdateNewMsgs(text);
}

int lScw_QueryEndSession()
{
    UTR_FUNC("lScw_QueryEndSession");
    if (GlobalOpenEditCount < 1 && NumLinkedAppsRunning < 1) return 1;
    char question[300];
    char no[50];
    char yes[50];
    Cat_Format(question, sizeof question, CAT_SET_UI, TXT_EXITQUESTION);
    Cat_Format(no, sizeof no, CAT_SET_UI, TXT_EXITNO);
    Cat_Format(yes, sizeof yes, CAT_SET_UI, TXT_EXITYES);
    // Escape means "No": unsaved changes are lost only on a pressed "Yes".
    return Sdg_StandardDialogEscape(question, no, yes, "", 1) == 2 ? 1 : 0;
}

void Scw_EndSession()
{
    {
        UTR_FUNC("Scw_EndSession");
        const bool saving = tGlobalConfig.UserName[0] != '\0' && tGlobalConfig.ServerName[0] != '\0';
        // The save file is written first, before anything that may wait on
        // the server (an ended linked program's upload, the closes, the
        // logoff): a server that keeps the connection but no longer answers
        // would otherwise hold Exit, and the settings would be lost with the
        // program. Once the windows are closed it is written again, with the
        // places they were closed at.
        bool saved = false;
        if (saving) {
            if (gptRootWin != nullptr) {
                WindowPos& at = tGlobalConfig.ControlPos;
                Wcw_GetContrlPlace(&at.x, &at.y, &at.width, &at.height);
            }
            // Its error box is an event loop: no command of the panel runs
            // meanwhile (Exit again among them).
            const int guard = GlobalInCallbackLoop;
            GlobalInCallbackLoop = 1;
            saved = lScw_SaveSettings();
            GlobalInCallbackLoop = guard;
        }
        // A linked program that has ended is handled before the session
        // goes (its save question, the upload); one still running is left
        // running.
        if (NumLinkedAppsRunning > 0) Ila_HandleEndedApps();
        if (gptRootWin != nullptr) {
            WindowPos& at = tGlobalConfig.ControlPos;
            Wcw_CloseContrlWindow(&at.x, &at.y, &at.width, &at.height);
        }
        // Every open object but the root; nothing is saved for open editors.
        WindowRecord* win = Uwl_GetFirstWindow();
        while (win != nullptr) {
            WindowRecord* next = win->Next;
            if (win->Special != 0) {
                // A part window of a rule dialog: a local file, not a server
                // object.
                (void)Sco_CloseSpecialFile(win);
            } else if (win->RootMark == 0 && win != gptRootWin) {
                (void)Ucc_CloseObject(win, 0);
            }
            win = next;
        }
        // A rule dialog left open keeps local copies of the user's settings.
        Sco_DeleteAutoFiles();
        Imi_Disconnect();
        // A first write that failed has been shown; it is not tried again.
        if (saved) (void)lScw_SaveSettings();
        if (tGlobalConfig.FileTypes != nullptr) Sco_ReleaseTypes();
        // Linked applications still running are left running.
        Ila_TerminateAppArray();
    }
    Utr_TermTrace();
    std::exit(0);
}
