// The send window's logic and the message's delivery settings.
#include "ssend.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "stext.h"
#include "ucontain_outray.h"
#include "utrace.h"
#include "wsend.h"

#include <X11/Intrinsic.h>  // XtFree of the subject

#include <cstdio>
#include <cstring>
#include <ctime>

std::uint32_t glMsgFlags = 0;
std::uint32_t glMsgFlags1 = 0;
std::uint32_t glDefferDate = 0;
std::uint32_t glOldDate = 0;
int gSettingsIsUp = 0;

namespace {

// Interface texts (set 1).
constexpr int TXT_TITLEBASE = 1000;  // 1001 to 1004 by kind
constexpr int TXT_NAMEDIRTY = 1005;
constexpr int TXT_YES = 1006;
constexpr int TXT_CANCELCLOSE = 1007;
// The title of a message's text part.
constexpr int TXT_MESSAGETEXT = 2;

// Errors (set 10).
constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_ONEMESSAGE = 2001;
constexpr int ERR_NOMEMORY = 2002;
constexpr int ERR_BADDATE = 2050;
constexpr int ERR_OPENITEMS = 2051;
constexpr int ERR_MAIL = 2052;
constexpr int ERR_CANCEL = 2053;
constexpr int ERR_BADNAMES = 2054;
constexpr int WARN_PENDING = 2055;
constexpr int ERR_SETTINGSUP = 2056;
constexpr int ERR_BADTIME = 2057;
constexpr int WARN_NOTREMOVED = 2058;
constexpr int ERR_HOLD = 2059;
constexpr int ERR_CUTPASTE = 2060;
constexpr int ERR_MAILUNKNOWN = 2061;

// The part of the message that holds its text.
constexpr unsigned long TEXT_PART_ITEMREF = 2;
// Open children of the message while it is composed: the two panes.
constexpr int PANE_CHILDREN = 2;

WindowRecord* gptSendWin = nullptr;
SsdPaneLogic gPanes{};

// ---- Mapping between the words and the dialog's codes ----

// code -> field value; index 0 unused.
constexpr std::uint32_t kImportance[] = {0, 2, 0, 1};
constexpr std::uint32_t kPriority[] = {0, 2, 0, 1};
constexpr std::uint32_t kSensitivity[] = {0, 0, 3, 2, 1};
constexpr std::uint32_t kAck[] = {0, 0, 4, 7, 9};

template <std::size_t N>
int lSsd_CodeOf(const std::uint32_t (&table)[N], std::uint32_t value)
{
    for (std::size_t code = 1; code < N; ++code)
        if (table[code] == value) return static_cast<int>(code);
    return 0;
}

template <std::size_t N>
std::uint32_t lSsd_ValueOf(const std::uint32_t (&table)[N], int code)
{
    return code >= 1 && static_cast<std::size_t>(code) < N ? table[code] : 0;
}

void lSsd_ClearLowLevel()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
}

// A pane call whose logic is not installed.
int lSsd_NoPane(const char* what)
{
    Utr_Msgf("no %s in this version", what);
    Err_SetLowLevel(ERR_NOWINDOW);
    return 1;
}

// ---- The object layer's entry points ----

int lSsd_ShowParts(WindowRecord* message, int openMode)
{
    if (gPanes.ShowParts == nullptr) return lSsd_NoPane("parts pane");
    return gPanes.ShowParts(message, openMode);
}

void lSsd_HideParts(WindowRecord* message)
{
    if (gPanes.HideParts != nullptr) gPanes.HideParts(message);
}

int lSsd_ShowRecipients(WindowRecord* list, int openMode, int addSelf)
{
    if (gPanes.ShowRecipients == nullptr) return lSsd_NoPane("recipient pane");
    return gPanes.ShowRecipients(list, openMode, addSelf);
}

void lSsd_HideRecipients(WindowRecord* list)
{
    if (gPanes.HideRecipients != nullptr) gPanes.HideRecipients(list);
}

// The send window's module: closing the message hides the window (the
// parts pane goes with it).
void lSsd_ModuleHide(WindowRecord* win)
{
    if (win == nullptr || win != gptSendWin) return;
    Ssd_HideSendWindow();
}

int lSsd_ModuleUpdate(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    if (win == nullptr || win != gptSendWin) return 0;
    if (gPanes.UpdateParts != nullptr) return gPanes.UpdateParts(win, child, position, kind);
    if (kind == UCC_UPDATE_RAISE) (void)Wsd_RaiseSend();
    return 0;
}

// ---- Commands ----

// The subject and the settings stored with the message. 0, or 1 with the
// reason in the low-level slot: the caller stops before the message is
// closed or mailed, so that the window keeps what the user typed and no
// message goes out without its subject, deferral or acknowledgement.
int lSsd_StoreSubjectAndSettings(WindowRecord* message)
{
    char* subject = Wsd_GetTitle();
    const int failed = Imi_ModifyItem(message->ListRef, 0, subject != nullptr ? subject : "", glMsgFlags,
                                      glMsgFlags1, glDefferDate);
    if (failed != 0)
        Utr_Msgf("subject and settings not stored: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
    XtFree(subject);
    return failed != 0 ? 1 : 0;
}

// Puts an empty text part back into a message whose empty text part was
// deleted for a mail that then failed, so that the message held in the Out
// Tray opens again as it was. The server places a text uploaded into a
// message at the text's own item reference. 0, or 1 (traced; the caller's
// message stays).
int lSsd_RestoreEmptyText(WindowRecord* message)
{
    const GlobalErrorRecord saved = tGlobalError;
    int failed = 1;
    if (const char* tmp = Isy_CreateTmpFile()) {
        char path[ISY_PATHMAX];
        std::snprintf(path, sizeof path, "%s", tmp);
        failed = Imi_UploadNewItem(OBJ_TEXT, path, Cat_Text(CAT_SET_UI, TXT_MESSAGETEXT), message->ListRef);
        Isy_DeleteFile(path);
    }
    if (failed != 0)
        Utr_Msgf("empty text part not put back: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
    tGlobalError = saved;
    return failed;
}

// 0, or the user-level message; *warning gets a warning to show.
int lSsd_Mail(WindowRecord* message, int* warning)
{
    UTR_FUNC("lSsd_Mail");
    if (!lSsd_CheckEditWinOK()) return 0;
    if (Uwl_CountOpenChildren(message) > PANE_CHILDREN) {
        lSsd_ClearLowLevel();
        return ERR_OPENITEMS;
    }
    // A text that would not open again is refused before anything is sent.
    if (Stx_CheckText() != 0) return ERR_MAIL;
    const std::uint32_t ackLevel = (glMsgFlags >> SSD_ACK_SHIFT) & 0xF;
    int ackCount = 0;
    if (gPanes.UploadAndCheckDL == nullptr || gPanes.CloseDL == nullptr) {
        (void)lSsd_NoPane("recipient pane");
        return ERR_MAIL;
    }
    const int wrong = gPanes.UploadAndCheckDL(&ackCount, static_cast<int>(ackLevel));
    if (wrong > 0) return ERR_BADNAMES;
    if (wrong < 0) return ERR_MAIL;

    const int length = Stx_SaveText();
    if (length < 0) return ERR_MAIL;
    // Stored while the window is open: a refusal leaves it as the user
    // typed it, and nothing is mailed without its subject and settings.
    if (lSsd_StoreSubjectAndSettings(message) != 0) return ERR_MAIL;
    if (gPanes.CloseDL() != 0) return ERR_MAIL;
    if (Stx_CloseText() != 0) return ERR_MAIL;

    // An empty text is not mailed: its part goes, as the last step before
    // the mail, and comes back when the mail fails.
    bool textDeleted = false;
    if (length == 0) {
        const GlobalErrorRecord saved = tGlobalError;
        textDeleted = Imi_DeleteItem(message->ListRef, TEXT_PART_ITEMREF) == 0;
        if (!textDeleted)
            Utr_Msgf("empty text part not deleted: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        tGlobalError = saved;
    }
    const int pending = ackCount != 0 || ackLevel != 0 || glDefferDate != 0 ? 1 : 0;
    WindowRecord* outTray = message->Parent;
    ImiOutcome outcome = IMI_OUTCOME_NOTSENT;
    if (outTray != nullptr && Ucc_EnsureListHeld(outTray) == 0)
        (void)Imi_Mail(outTray->ListRef, message->Attr.ItemRef, pending, &outcome);
    // Only a mail the server refused or never got is "not mailed"; one whose
    // answer was lost may have gone out.
    if (outcome != IMI_OUTCOME_DONE) {
        // It stays in the Out Tray as a held message, with its text part.
        if (textDeleted) (void)lSsd_RestoreEmptyText(message);
        const GlobalErrorRecord saved = tGlobalError;
        (void)Ucc_CloseObject(message, 0);
        tGlobalError = saved;
        return outcome == IMI_OUTCOME_UNKNOWN ? ERR_MAILUNKNOWN : ERR_MAIL;
    }
    GlobalErrorRecord pendingError{};
    if (pending != 0 && Ucc_UpdatePending() != 0) {
        *warning = WARN_PENDING;
        pendingError = tGlobalError;
    }

    // Mailed: the message is deleted from the Out Tray, which closes the
    // window. When that fails the message has gone out all the same and
    // stays in the Out Tray as a held message: the user is warned, never told
    // that it was not mailed (which would invite a second send).
    if (Ucc_CloseObject(message, 1) != 0) {
        *warning = WARN_NOTREMOVED;
        return 0;
    }
    if (*warning != 0) tGlobalError = pendingError;
    return 0;
}

int lSsd_Hold(WindowRecord* message)
{
    UTR_FUNC("lSsd_Hold");
    if (Uwl_CountOpenChildren(message) > PANE_CHILDREN) {
        lSsd_ClearLowLevel();
        return ERR_OPENITEMS;
    }
    if (!lSsd_CheckEditWinOK()) return 0;
    if (gPanes.SaveDL == nullptr || gPanes.CloseDL == nullptr) {
        (void)lSsd_NoPane("recipient pane");
        return ERR_HOLD;
    }
    // A text that would not open again is refused before anything is saved.
    if (Stx_CheckText() != 0) return ERR_HOLD;
    if (gPanes.SaveDL() != 0) return ERR_HOLD;
    if (Stx_SaveText() < 0) return ERR_HOLD;
    // Stored while the window is open: a refusal leaves it as the user
    // typed it.
    if (lSsd_StoreSubjectAndSettings(message) != 0) return ERR_HOLD;
    if (gPanes.CloseDL() != 0) return ERR_HOLD;
    if (Stx_CloseText() != 0) return ERR_HOLD;
    {
        const GlobalErrorRecord saved = tGlobalError;
        (void)Ucc_NotifyChange(message);
        tGlobalError = saved;
    }
    return Ucc_CloseObject(message, 0) != 0 ? ERR_HOLD : 0;
}

int lSsd_Cancel(WindowRecord* message)
{
    UTR_FUNC("lSsd_Cancel");
    if (Uwl_CountOpenChildren(message) > PANE_CHILDREN) {
        lSsd_ClearLowLevel();
        return ERR_OPENITEMS;
    }
    if (gPanes.CloseDL == nullptr) {
        (void)lSsd_NoPane("recipient pane");
        return ERR_CANCEL;
    }
    if (gPanes.CloseDL() != 0) return ERR_CANCEL;
    if (Stx_CloseText() != 0) return ERR_CANCEL;
    return Ucc_CloseObject(message, message->SendMark == 1 ? 1 : 0) != 0 ? ERR_CANCEL : 0;
}

// Whether a new message can be composed: the window is free and the logic
// of every pane is there. Otherwise false with the reason.
bool lSsd_CanCompose()
{
    if (gptSendWin != nullptr) {
        Err_SetLowLevel(ERR_ONEMESSAGE);
        return false;
    }
    const bool panes = gPanes.ShowParts != nullptr && gPanes.HideParts != nullptr &&
                       gPanes.ShowRecipients != nullptr && gPanes.HideRecipients != nullptr &&
                       gPanes.UploadAndCheckDL != nullptr && gPanes.SaveDL != nullptr && gPanes.CloseDL != nullptr;
    if (!panes) {
        (void)lSsd_NoPane("send window pane logic");
        return false;
    }
    return true;
}

}  // namespace

void Ssd_SetPaneLogic(const SsdPaneLogic& logic) { gPanes = logic; }

const SsdPaneLogic& Ssd_GetPaneLogic() { return gPanes; }

WindowRecord* Ssd_GetSendWin() { return gptSendWin; }

void Ssd_RegisterSendWindow()
{
    UccSendWindowOpen open{};
    open.ShowSendWindow = Ssd_ShowSendWindow;
    open.ShowParts = lSsd_ShowParts;
    open.HideParts = lSsd_HideParts;
    open.ShowRecipients = lSsd_ShowRecipients;
    open.HideRecipients = lSsd_HideRecipients;
    open.ShowText = Stx_ShowTextWindow;
    Ucc_RegisterSendWindowOpen(open);
    UccWindowModule module{};
    module.Hide = lSsd_ModuleHide;
    module.Update = lSsd_ModuleUpdate;
    Ucc_RegisterWindowModule(UCC_KIND_SENDWINDOW, module);
    Ucc_SetSendWindowCheck(lSsd_CanCompose);
    Ucc_SetIncludeTextHook(Stx_MakeIncludeText);
}

int Ssd_ShowSendWindow(WindowRecord* message, int focus, int kind)
{
    UTR_FUNC("Ssd_ShowSendWindow");
    if (gptSendWin != nullptr) {
        Err_SetLowLevel(ERR_ONEMESSAGE);
        return 1;
    }
    if (message == nullptr) return 1;
    if (kind < SSD_KIND_NEW || kind > SSD_KIND_HELD) kind = SSD_KIND_NEW;
    gptSendWin = message;
    const char* title = Cat_Text(CAT_SET_UI, TXT_TITLEBASE + kind);
    const WindowPos& at = tGlobalConfig.SendWinPos;
    const WindowHandle handle = Wsd_ShowSendWindow(at.x, at.y, at.width, at.height,
                                                   message->Attr.Title != nullptr ? message->Attr.Title : "",
                                                   title, focus);
    message->Handle = handle;
    if (handle == 0) {
        gptSendWin = nullptr;
        Err_SetLowLevel(ERR_NOMEMORY);
        return 1;
    }
    ++GlobalOpenEditCount;
    message->State = UWL_STATE_SHOWN;
    glMsgFlags = message->Attr.Flags;
    glMsgFlags1 = message->Attr.StatusFlags;
    glDefferDate = message->Attr.Deferred;
    glOldDate = 0;
    return 0;
}

void Ssd_HideSendWindow()
{
    UTR_FUNC("Ssd_HideSendWindow");
    if (gptSendWin == nullptr) return;
    // A Message Settings dialog still open (the session's end closes every
    // object) goes with the window: it would act on the next message.
    if (gSettingsIsUp != 0) {
        Wsd_HideSettings();
        gSettingsIsUp = 0;
    }
    WindowPos& at = tGlobalConfig.SendWinPos;
    int x = 0, y = 0, width = 0, height = 0;
    (void)Wsd_CloseSendWindow(&x, &y, &width, &height);
    at = WindowPos{x, y, width, height};
    gptSendWin->Handle = 0;
    gptSendWin = nullptr;
    --GlobalOpenEditCount;
}

bool lSsd_CheckEditWinOK()
{
    if (Wsd_CheckNameDirty() != 1) return true;
    return Sdg_StandardDialog(Cat_Text(CAT_SET_UI, TXT_NAMEDIRTY), Cat_Text(CAT_SET_UI, TXT_YES),
                              Cat_Text(CAT_SET_UI, TXT_CANCELCLOSE), "") != 2;
}

int Ssd_UserCommand(int code)
{
    UTR_FUNC("Ssd_UserCommand");
    if (GlobalInCallbackLoop != 0) return 0;
    if (gptSendWin == nullptr) {
        Utr_Msgf("throwing away command to closed window");
        return 0;
    }
    GlobalInCallbackLoop = 1;
    WindowRecord* message = gptSendWin;
    int failure = 0;
    int warning = 0;
    bool run = true;
    if (gSettingsIsUp != 0) {
        switch (code) {
        case SSD_CMD_MAIL:
        case SSD_CMD_HOLD:
            lSsd_ClearLowLevel();
            failure = ERR_SETTINGSUP;
            run = false;
            break;
        case SSD_CMD_CANCEL:
        case SSD_CMD_HOLD2:
            Wsd_HideSettings();
            gSettingsIsUp = 0;
            break;
        case SSD_CMD_SETTINGS: run = false; break;
        default: break;
        }
    }
    if (run) {
        switch (code) {
        case SSD_CMD_MAIL: failure = lSsd_Mail(message, &warning); break;
        case SSD_CMD_HOLD:
        case SSD_CMD_HOLD2: failure = lSsd_Hold(message); break;
        case SSD_CMD_CANCEL: failure = lSsd_Cancel(message); break;
        case SSD_CMD_SETTINGS: lSsd_ShowSettings(); break;
        case SSD_CMD_CUT:
        case SSD_CMD_COPY:
        case SSD_CMD_PASTE:
            lSsd_ClearLowLevel();
            failure = ERR_CUTPASTE;
            break;
        default: break;
        }
    }
    bool shown = false;
    if (failure != 0) {
        Err_SetUserLevel(failure);
        Ser_DisplayError();
        shown = true;
    } else if (warning != 0) {
        Err_SetUserLevel(warning);
        Ser_DisplayWarning();
        shown = true;
    }
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
    return shown ? 1 : 0;
}

// ---- Message settings ----

MessageSettings lSsd_SettingsFromWords(std::uint32_t flags, std::uint32_t companion)
{
    MessageSettings s{};
    s.importance = lSsd_CodeOf(kImportance, (flags >> SSD_IMPORTANCE_SHIFT) & 0x7);
    s.priority = lSsd_CodeOf(kPriority, (flags >> SSD_PRIORITY_SHIFT) & 0x7);
    s.sensitivity = lSsd_CodeOf(kSensitivity, (flags >> SSD_SENSITIVITY_SHIFT) & 0x7);
    s.acknowledgement = lSsd_CodeOf(kAck, (flags >> SSD_ACK_SHIFT) & 0xF);
    s.conversion = (companion & SSD_COMPANION_NOCONVERSION) != 0 ? 2 : 1;
    return s;
}

std::uint32_t lSsd_FlagsFromSettings(const MessageSettings& s)
{
    return (lSsd_ValueOf(kImportance, s.importance) << SSD_IMPORTANCE_SHIFT) |
           (lSsd_ValueOf(kPriority, s.priority) << SSD_PRIORITY_SHIFT) |
           (lSsd_ValueOf(kSensitivity, s.sensitivity) << SSD_SENSITIVITY_SHIFT) |
           (lSsd_ValueOf(kAck, s.acknowledgement) << SSD_ACK_SHIFT);
}

std::uint32_t lSsd_CompanionFromSettings(const MessageSettings& s, std::uint32_t companion)
{
    if (s.sensitivity >= 2 && s.sensitivity <= 4) {
        companion |= SSD_COMPANION_SENSITIVE;
    } else if (s.sensitivity == 1) {
        companion &= ~SSD_COMPANION_SENSITIVE;
    }
    if (s.conversion == 1) companion &= ~SSD_COMPANION_NOCONVERSION;
    if (s.conversion == 2) companion |= SSD_COMPANION_NOCONVERSION;
    return companion;
}

void lSsd_ShowSettings()
{
    UTR_FUNC("lSsd_ShowSettings");
    const bool showingNow = glDefferDate == 0;
    const time_t when = showingNow ? Isy_GetDate() : static_cast<time_t>(glDefferDate);
    char date[100];
    char time[100];
    std::snprintf(date, sizeof date, "%s", Isy_TextDate(when, ISY_DATE_SHORT));
    std::snprintf(time, sizeof time, "%s", Isy_TextDate(when, ISY_DATE_TIME));
    glOldDate = showingNow ? static_cast<std::uint32_t>(Isy_ParseDate(date, time)) : 0;
    const MessageSettings s = lSsd_SettingsFromWords(glMsgFlags, glMsgFlags1);
    gSettingsIsUp = 1;
    Wsd_ShowSettings(s.importance, s.priority, s.sensitivity, s.acknowledgement, s.conversion, date, time);
}

int Ssd_UserOKSettings(int importance, int priority, int sensitivity, int acknowledgement, int conversion,
                       const char* date, const char* time)
{
    UTR_FUNC("Ssd_UserOKSettings");
    const time_t parsed = Isy_ParseDate(date, time);
    if (parsed < 0) {
        lSsd_ClearLowLevel();
        Err_SetUserLevel(parsed == -2 ? ERR_BADTIME : ERR_BADDATE);
        Ser_DisplayError();
        return 0;
    }
    const std::uint32_t when = static_cast<std::uint32_t>(parsed);
    const std::uint32_t now = static_cast<std::uint32_t>(Isy_GetDate());
    glDefferDate = when == glOldDate || when < now ? 0 : when;
    const MessageSettings s{importance, priority, sensitivity, acknowledgement, conversion};
    glMsgFlags = lSsd_FlagsFromSettings(s);
    glMsgFlags1 = lSsd_CompanionFromSettings(s, glMsgFlags1);
    gSettingsIsUp = 0;
    return 1;
}

void Ssd_UserCancelSettings()
{
    gSettingsIsUp = 0;
}
