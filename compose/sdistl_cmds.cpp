// The distribution-list logic: the commands of a list window, the close and
// print questions, the merge of a dropped list and the individual
// acknowledgement levels.
#include "sdistl.h"
#include "sdistl_local.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfigauto.h"
#include "sdialogs.h"
#include "sextaddr.h"
#include "serror.h"
#include "uparse.h"
#include "utrace.h"
#include "wdistl.h"
#include "vglobals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The full address dialog edits, and writes back, a name of the entry's
// length.
static_assert(SDL_MAXENTRY == SEX_MAXNAME && SDL_NAMEBUFFER == SEX_NAMEBUFFER);

namespace {

// The list title is cut to this many characters in the save-before-print question.
constexpr int PRINT_TITLE_CHARS = 20;

// An entry text longer than the entry holds would be cut: refused with the
// text that says so (the low-level slot), nothing else done.
bool lSdl_EntryTooLong(const char* text)
{
    // An entry of exactly SDL_MAXENTRY characters passes; one of SDL_MAXENTRY + 1 is refused.
    if (std::strlen(text) <= static_cast<std::size_t>(SDL_MAXENTRY)) return false;
    Err_SetLowLevel(EDL_ENTRYTOOLONG, SDL_MAXENTRY);
    return true;
}

bool lSdl_RefusedReadOnly(int code)
{
    // These are the commands that change the list or answer the alternatives dialog. Close, Print,
    // Full Address, Select, Copy, the Auto Name Check toggle and the help commands pass on a
    // read-only list.
    switch (code) {
    case SDL_CMD_ENTER:
    case SDL_CMD_DELETE:
    case SDL_CMD_SAVE:
    case SDL_CMD_ALTERNATIVES:
    case SDL_CMD_CHECK:
    case SDL_CMD_TO:
    case SDL_CMD_CC:
    case SDL_CMD_BCC:
    case SDL_CMD_FROM:
    case SDL_CMD_INDIVIDUALACK:
    case SDL_CMD_NEXTCATEGORY:
    case SDL_CMD_CUT:
    case SDL_CMD_PASTE:
    case SDL_CMD_ALTCHOSEN:
    case SDL_CMD_ALTDONE: return true;
    default: return false;
    }
}

// Saves the list and shows it again: 0; 1 with the failing step's message
// and the user-level number to show in *userLevel (0 for none).
int lSdl_SaveAndShow(WindowRecord* win, int saveFailure, int* userLevel)
{
    // An upload failure is shown with the caller's user-level number. A display failure has user
    // level 0, so only its low-level message is shown.
    if (lSdl_UploadFile(win) != 0) {
        *userLevel = saveFailure;
        return 1;
    }
    if (lSdl_UpdateDisplay(win) != 0) {
        *userLevel = 0;
        return 1;
    }
    lSdl_NotifySaved(win);
    return 0;
}

// The command on the list; the user-level number of its failure, 0 done or
// -1 failed with the low-level message only.
int lSdl_Command(WindowRecord* win, DLInfo* info, int code, const int* positions, int count, const char* text)
{
    // Besides the codes above, -2 means the user-level message is already set, as the close does
    // with the title.
    switch (code) {
    case SDL_CMD_CLOSE:
        // Close is ignored while the alternatives dialog is open.
        if (gAlternativesFileHandle != 0) return 0;
        if (Sdl_CloseDLCommand(win) != 0) {
            Err_SetUserLevel(EDL_CLOSE, win->Attr.Title != nullptr ? win->Attr.Title : "");
            return -2;
        }
        return 0;
    case SDL_CMD_ENTER: {
        // An empty Enter advances the category of the next name instead of adding one, and counts
        // as a change.
        if (text[0] == '\0') {
            lSdl_ChangeCategory(win, lSdl_GetNextCategory(info->category));
            info->changed = 1;
            return 0;
        }
        // Not parsed at all: the selected line's name, entered again as
        // selecting it showed it, is the line's own ORName (its display form
        // may read back as another name, or be longer than a typed entry).
        const int replace = count == 1 ? positions[0] : 0;
        char orName[SDL_HELDNAMESIZE];
        const int shown = replace != 0 ? lSdl_ShownName(win, replace, text, orName) : 0;
        if (shown < 0) return EDL_ADD;
        // The line's own name longer than a name check takes: kept as it is
        // (stored unchecked only with Auto Name Check off).
        if (shown != 0 && tGlobalConfig.AutoCheck != 0 &&
            std::strlen(orName) > static_cast<std::size_t>(UPA_MAXNAME)) {
            Err_SetLowLevel(EDL_CHECKTOOLONG, UPA_MAXNAME);
            return EDL_ADD;
        }
        // Only a typed text is held to the entry length. A line's own name may be longer.
        if (shown == 0 && lSdl_EntryTooLong(text)) return EDL_ADD;
        // Refused before anything is sent or stored: parsed, the name would
        // be another one.
        bool tooLong = false;
        // The result is the index of the first character the name cannot carry, or -1. A shown
        // name skips this test.
        const int uncarried = shown != 0 ? -1 : Upa_FindUncarried(text, &tooLong);
        if (tooLong) {
            Err_SetLowLevel(EDL_FATOOLONG, UPA_FAPIECE * UPA_FAPIECES);
            return EDL_ADD;
        }
        if (uncarried >= 0) {
            char described[40];
            lSex_DescribeChar(text, uncarried, described, sizeof described);
            // The position is given 1-based: an uncarried index of 4 is reported as character 5.
            Err_SetLowLevel(EDL_NOTCARRIED, described, uncarried + 1);
            return EDL_ADD;
        }
        if (shown == 0) Upa_ParseName(text, orName);
        // With Auto Name Check on, the server check may open the alternatives dialog and return 0
        // before anything is added. The list is still marked changed.
        const int failed = tGlobalConfig.AutoCheck != 0 ? lSdl_CheckORName(win, orName, replace)
                                                        : lSdl_AddAnORName(win, orName, replace);
        if (failed != 0) return EDL_ADD;
        info->changed = 1;
        return 0;
    }
    case SDL_CMD_DELETE:
        if (count == 0) return EDL_NOSELECTION;
        if (lSdl_DeleteName(win, positions, count) != 0) return EDL_DELETE;
        info->changed = 1;
        return 0;
    case SDL_CMD_SAVE: {
        int userLevel = 0;
        // A save whose failure has no user-level number returns -1, so only the low-level message
        // is shown.
        if (lSdl_SaveAndShow(win, EDL_SAVE, &userLevel) != 0) return userLevel != 0 ? userLevel : -1;
        info->changed = 0;
        return 0;
    }
    case SDL_CMD_PRINT: return Sdl_PrintDLCommand(win) != 0 ? EDL_PRINT : 0;
    case SDL_CMD_FULLADDRESS: {
        // The dialog is a box: the guard this command holds keeps every
        // window's Close out while it is up; the record is found again all
        // the same before its entry field is written.
        if (lSdl_EntryTooLong(text)) return EDL_FULLADDRESS;
        const WindowHandle handle = win->Handle;
        char name[SEX_NAMEBUFFER];
        std::snprintf(name, sizeof name, "%s", text);
        // A failed dialog has its low-level text cleared, so only EDL_FULLADDRESS is shown.
        if (Sex_OpenAddresWin(name, SEX_FULL) != 0) {
            tGlobalError.lowNumber = 0;
            tGlobalError.lowText[0] = '\0';
            return EDL_FULLADDRESS;
        }
        WindowRecord* again = Uwl_FindWinByWHandle(handle);
        // If the window is gone or no longer a list, nothing is written back and no error is
        // shown.
        if (again != win || lSdl_Info(again) == nullptr) {
            Utr_Msgf("list window closed while its full address dialog was up");
            return 0;
        }
        // The entry field gets the name as the dialog left it in the buffer.
        lSdl_PaneSetEdit(win, name);
        return 0;
    }
    case SDL_CMD_ALTERNATIVES:
        if (count == 0) return EDL_SELECTFIRST;
        if (count > 1) return EDL_ONEALT;
        // A count of 0 selects the branch that reads the alternatives stored on the selected line.
        return lSdl_DisplayAlternatives(win, positions[0], 0) != 0 ? EDL_SHOWALTS : 0;
    case SDL_CMD_SELECT:
        // One selected line loads its name and category into the entry. Several clear the entry.
        // None leaves it as it is.
        if (count == 1) {
            char* name = nullptr;
            int category = DL_TO;
            if (lSdl_GetDLName(win, positions[0], &name, &category) != 0) return EDL_DAMAGED;
            lSdl_PaneSetEdit(win, name);
            // lSdl_GetDLName's text is heap-allocated, and it is released here after the copy into
            // the entry.
            std::free(name);
            lSdl_ChangeCategory(win, category);
        } else if (count > 1) {
            lSdl_PaneSetEdit(win, "");
        }
        return 0;
    case SDL_CMD_CHECK:
        // The check rewrites the file and may change status words even when it finds errors, so
        // only a failure leaves changed untouched.
        if (lSdl_CheckDL(win, 1, 0) < 0) return EDL_CHECK;
        info->changed = 1;
        return 0;
    case SDL_CMD_TO: lSdl_ChangeCategory(win, DL_TO); return 0;
    case SDL_CMD_CC: lSdl_ChangeCategory(win, DL_CC); return 0;
    case SDL_CMD_BCC: lSdl_ChangeCategory(win, DL_BCC); return 0;
    case SDL_CMD_FROM: lSdl_ChangeCategory(win, DL_FROM); return 0;
    case SDL_CMD_NEXTCATEGORY: lSdl_ChangeCategory(win, lSdl_GetNextCategory(info->category)); return 0;
    case SDL_CMD_INDIVIDUALACK:
        if (count == 0) return EDL_SELECTFIRST;
        // The auto-forward recipient list has no individual acknowledgement levels. The low-level
        // slot is cleared so only EDL_AUTOFWDACK is shown.
        if (lSdl_IsSpecial(win)) {
            tGlobalError.lowNumber = 0;
            tGlobalError.lowText[0] = '\0';
            return EDL_AUTOFWDACK;
        }
        return lSdl_StartIndividualDialog(win, positions, count) != 0 ? -1 : 0;
    case SDL_CMD_AUTOCHECK:
        // The value toggles between 1 and 0. Any value other than 1 becomes 1.
        tGlobalConfig.AutoCheck = tGlobalConfig.AutoCheck == 1 ? 0 : 1;
        lSdl_PaneSetCheck(win, tGlobalConfig.AutoCheck);
        return 0;
    case SDL_CMD_CUT:
    case SDL_CMD_COPY:
    // Clipboard commands are not handled by the list logic. They always end in the EDL_CUTPASTE
    // message, with no low-level text.
    case SDL_CMD_PASTE:
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        return EDL_CUTPASTE;
    case SDL_CMD_ALTCHOSEN:
        if (lSdl_FindAlternName(win, positions, count) != 0) return EDL_ADD;
        info->changed = 1;
        return 0;
    // Closes and deletes the name-check file and frees the offsets.
    case SDL_CMD_ALTDONE: lSdl_AlternatesDone(); return 0;
    default: return 0;
    }
}

// The close's question: 1 Yes, 2 No, 3 Cancel.
int lSdl_Ask(const char* question, int yes, int no, int cancel)
{
    // A cancel of 0 passes an empty third label.
    return Sdg_StandardDialog(question, Cat_Text(CAT_SET_UI, yes), Cat_Text(CAT_SET_UI, no),
                              cancel != 0 ? Cat_Text(CAT_SET_UI, cancel) : "");
}

}  // namespace

void Sdl_UserCommand(WindowHandle handle, int code, const int* positions, int count, const char* entryText)
{
    UTR_FUNC("Sdl_UserCommand");
    // Taken whole: the commands that use it refuse a text longer than the
    // entry holds.
    const std::string text(entryText != nullptr ? entryText : "");
    // Null positions are treated as no selection.
    if (positions == nullptr) count = 0;
    // While another command holds the guard (a modal box is up), only the alternatives dialog's
    // answers are run. Any other command brings the modal boxes forward and is dropped.
    if (GlobalInCallbackLoop != 0 && code != SDL_CMD_ALTCHOSEN && code != SDL_CMD_ALTDONE) {
        Wgl_ShowModalBoxes();
        return;
    }
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    DLInfo* info = lSdl_Info(win);
    if (win == nullptr || info == nullptr) {
        // Nothing taken, nothing given back: an answer of the Alternative
        // Names dialog passes while another command holds the guard.
        Utr_Msgf("throwing away command to closed window");
        return;
    }
    // The guard is taken only when free and released only by the call that took it. A nested
    // alternatives answer therefore never releases its caller's guard.
    const int held = GlobalInCallbackLoop;
    if (held == 0) GlobalInCallbackLoop = 1;
    int failure = 0;
    if (lSdl_IsReadOnly(win) && lSdl_RefusedReadOnly(code)) {
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        failure = EDL_READONLY;
    } else {
        failure = lSdl_Command(win, info, code, positions, count, text.c_str());
    }
    // A positive failure number becomes the user-level message. -1 clears the user-level text so
    // only the low-level reason shows. -2 already has its user-level message.
    if (failure > 0) {
        Err_SetUserLevel(failure);
        Ser_DisplayError();
    } else if (failure == -1) {
        tGlobalError.userNumber = 0;
        tGlobalError.userText[0] = '\0';
        Ser_DisplayError();
    } else if (failure == -2) {
        Ser_DisplayError();
    }
    if (held == 0 && GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}

int Sdl_CloseDLCommand(WindowRecord* win)
{
    UTR_FUNC("Sdl_CloseDLCommand");
    DLInfo* info = lSdl_Info(win);
    // Returns 0 both when the window was closed and when the user chose to keep it open. It
    // returns 1 only on failure.
    if (info == nullptr) return 1;
    // The questions are asked only for a list window of its own. The send window's pane closes
    // without them.
    if (!lSdl_InPane(win)) {
        // Text typed but not entered: only Yes goes on with the close. Otherwise the window stays
        // open.
        if (lSdl_PaneNameDirty(win) != 0 &&
            lSdl_Ask(Cat_Text(CAT_SET_UI, TDL_UNENTERED), TDL_UNENTERED_YES, TDL_UNENTERED_CANCEL, 0) != 1)
            return 0;
        if (info->changed != 0) {
            // Yes uploads first, and an upload failure keeps the window open. No closes without
            // saving. Cancel keeps the window open.
            switch (lSdl_Ask(Cat_Text(CAT_SET_UI, TDL_SAVEBEFORECLOSE), TDL_CLOSE_YES, TDL_CLOSE_NO,
                             TDL_CLOSE_CANCEL)) {
            case 1:
                if (lSdl_UploadFile(win) != 0) return 1;
                info->changed = 0;
                lSdl_NotifySaved(win);
                break;
            case 2: break;
            default: return 0;
            }
        }
    }
    if (lSdl_IsSpecial(win)) {
        // The settings' close frees the record; the window goes first.
        Sdl_HideDLWindow(win);
        return Sco_CloseSpecialFile(win) != 0 ? 1 : 0;
    }
    // A failure to delete the local copy is only traced; the close goes on.
    if (Isy_DeleteFile(info->path) != 0) Utr_Msgf("warning: unable to delete tmp dl file '%s'", info->path);
    return Ucc_CloseObject(win, 0) != 0 ? 1 : 0;
}

int Sdl_PrintDLCommand(WindowRecord* win)
{
    UTR_FUNC("Sdl_PrintDLCommand");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    if (lSdl_IsSpecial(win)) {
        Err_SetLowLevel(EDL_PRINTSPECIAL);
        return 1;
    }
    // A list in the send pane is always uploaded before printing. A window of its own is uploaded
    // only when changed and the user answers Yes.
    const bool pane = lSdl_InPane(win);
    bool save = pane;
    if (!pane && info->changed != 0) {
        char title[PRINT_TITLE_CHARS + 1];
        std::snprintf(title, sizeof title, "%s", win->Attr.Title != nullptr ? win->Attr.Title : "");
        char question[700];
        Cat_Format(question, sizeof question, CAT_SET_UI, TDL_SAVEBEFOREPRINT, title);
        switch (lSdl_Ask(question, TDL_PRINT_YES, TDL_PRINT_NO, TDL_PRINT_CANCEL)) {
        case 1: save = true; break;
        case 2: break;
        default: return 0;
        }
    }
    if (save) {
        if (lSdl_UploadFile(win) != 0) {
            Utr_Msgf("save before printing failed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
            Err_SetLowLevel(EDL_PRINTSAVE);
            return 1;
        }
        if (lSdl_UpdateDisplay(win) != 0) return 1;
        lSdl_NotifySaved(win);
        // In the pane the changed mark is left as it was.
        if (!pane) info->changed = 0;
    }
    if (Ucc_EnsureListHeld(win->Parent) != 0) return 1;
    // The printed item is the one on the server, so after No the local changes are not in the
    // print.
    if (Imi_PrintItem(lSdl_ParentList(win), win->Attr.ItemRef) != 0) {
        Utr_Msgf("print failed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        Err_SetLowLevel(EDL_PRINTLOST);
        return 1;
    }
    return 0;
}

int Sdl_MergeDL(WindowRecord* target, int sourceList, unsigned long sourceItem, ObjectType sourceType)
{
    UTR_FUNC("Sdl_MergeDL");
    DLInfo* info = lSdl_Info(target);
    if (info == nullptr) return 1;
    // Only a list of the same object type is merged.
    if (sourceType != target->Attr.Type) {
        Err_SetLowLevel(EDL_MERGETYPE);
        return 1;
    }
    if (lSdl_IsReadOnly(target)) {
        Err_SetLowLevel(EDL_READONLY);
        return 1;
    }
    const char* tmp = Isy_CreateTmpFile();
    if (tmp == nullptr) return 1;
    char path[ISY_PATHMAX];
    std::snprintf(path, sizeof path, "%s", tmp);
    if (Imi_DownloadItem(sourceList, sourceItem, sourceType, path) < 0) {
        Isy_DeleteFile(path);
        return 1;
    }
    // The list is rewritten first, so info->lines[count+1] is the true end of the file and the
    // appended names follow it.
    if (lSdl_GarbageCollect(target, 0) != 0) {
        Isy_DeleteFile(path);
        return 1;
    }
    TfStatus status{};
    const TfHandle source = xtf_OpenNamedFile(&status, path, 0);
    if (source < 0) {
        lSdl_ReportFileError(&status);
        Isy_DeleteFile(path);
        return 1;
    }
    // Names are checked against the limit as they come too: a source without
    // a count record (or one that understates) cannot overfill the list.
    int appended = 0;
    int failed = 0;
    TfRecord record;
    for (;;) {
        const int read = xtf_ReadRecord(&status, source, &record);
        if (read != 0) break;
        const int type = xtf_GetINT32(&status, &record, 4);
        if (type == DL_COUNT) {
            // The count record allows an early refusal. For example, 1990 names plus a source
            // total of 20 gives 2010, which is over SDL_MAXNAMES.
            if (xtf_GetINT16(&status, &record, DL_OFF_TOTAL) + info->count > SDL_MAXNAMES) {
                Err_SetLowLevel(EDL_MERGETOOMANY);
                failed = 1;
                break;
            }
        } else if (type == DL_FROM || type == DL_TO || type == DL_CC || type == DL_BCC) {
            if (info->count + appended >= SDL_MAXNAMES) {
                Err_SetLowLevel(EDL_MERGETOOMANY);
                failed = 1;
                break;
            }
            if (xtf_AppendRecord(&status, info->file, &record) != 0) {
                lSdl_ReportFileError(&status);
                failed = 1;
                break;
            }
            ++appended;
        }
    }
    TfStatus ignored{};
    xtf_CloseFile(&ignored, source);
    Isy_DeleteFile(path);
    if (failed != 0) {
        // Names appended before the refusal are no line's: the next rewrite
        // drops them. The end of the file has moved behind them.
        TfStatus endStatus{};
        if (appended > 0 && xtf_GotoRecord(&endStatus, info->file, info->lines[info->count + 1]) == 0) {
            long end = info->lines[info->count + 1];
            TfRecord skipped;
            // Each read moves past one record, and the mark after it is the position beyond it.
            // end therefore finishes past the last appended record.
            while (xtf_ReadRecord(&endStatus, info->file, &skipped) == 0) {
                const long next = xtf_MarkNextRecord(&endStatus, info->file);
                if (next < 0) break;
                end = next;
            }
            info->lines[info->count + 1] = static_cast<int>(end);
        }
        return 1;
    }
    // The display is read again from the file, which picks up the appended names.
    if (lSdl_UpdateDisplay(target) != 0) return 1;
    info->changed = 1;
    return 0;
}

int Sdl_SaveDL()
{
    UTR_FUNC("Sdl_SaveDL");
    WindowRecord* win = gptCurrentSendWinDL;
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    // The send pane's list is saved without any question.
    if (lSdl_UploadFile(win) != 0 || lSdl_UpdateDisplay(win) != 0) return 1;
    info->changed = 0;
    return 0;
}

int Sdl_CloseDL()
{
    UTR_FUNC("Sdl_CloseDL");
    if (gptCurrentSendWinDL == nullptr) return 1;
    // The close is refused while the alternatives dialog is open, because that dialog's answers
    // still name a line of this list.
    if (gAlternativesFileHandle != 0) {
        Err_SetLowLevel(EDL_ALTOPEN);
        return 1;
    }
    return Sdl_CloseDLCommand(gptCurrentSendWinDL);
}

int lSdl_StartIndividualDialog(WindowRecord* win, const int* positions, int count)
{
    UTR_FUNC("lSdl_StartIndividualDialog");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr || count < 1) return 1;
    // Every selected line is checked against 1..info->count before anything is read or changed.
    for (int k = 0; k < count; ++k) {
        if (positions[k] < 1 || positions[k] > info->count) {
            Err_SetLowLevel(EDL_DAMAGED);
            return 1;
        }
    }
    TfRecord record;
    if (lSdl_ReadAt(info->file, info->lines[positions[0]], &record) != 0) return 1;
    TfStatus status{};
    unsigned ack = static_cast<unsigned>(xtf_GetINT16(&status, &record, DL_OFF_ACK));
    const unsigned presetLevel = ack & DL_ACK_LEVELMASK;
    // The dialog is preset from the first selected line only. A level other than delivery, read or
    // reply is shown as none.
    int code = presetLevel == DL_ACK_DELIVERY ? SDL_IND_DELIVERY
               : presetLevel == DL_ACK_READ   ? SDL_IND_READ
               : presetLevel == DL_ACK_REPLY  ? SDL_IND_REPLY
                                              : SDL_IND_NONE;
    // The flag bit marks notification off, so it is inverted for the dialog. For example, ack
    // 0x0017 presets read, with non-delivery notification 0.
    int nonDelivery = (ack & DL_ACK_NONDELIVERYOFF) == 0 ? 1 : 0;
    // Any answer other than 1 changes nothing and returns 0.
    if (Wdl_ShowIndividualAcks(&code, &nonDelivery) != 1) return 0;
    // The list is marked changed before any line is written, so a failure partway still leaves the
    // earlier lines counted as changes.
    info->changed = 1;
    const int level = code == SDL_IND_DELIVERY ? DL_ACK_DELIVERY
                      : code == SDL_IND_READ   ? DL_ACK_READ
                      : code == SDL_IND_REPLY  ? DL_ACK_REPLY
                                               : DL_ACK_NONE;
    for (int k = 0; k < count; ++k) {
        const int p = positions[k];
        if (xtf_GotoRecord(&status, info->file, info->lines[p]) != 0 ||
            xtf_ReadRecord(&status, info->file, &record) != 0 || xtf_UnreadRecord(&status, info->file) != 0) {
            if (!status.failed) status = TfStatus{1, TF_SRC_FILE, TF_ERR_END_OF_FILE};
            lSdl_ReportFileError(&status);
            return 1;
        }
        ack = static_cast<unsigned>(xtf_GetINT16(&status, &record, DL_OFF_ACK));
        // Only the level bits and the notification bit are replaced; other bits are kept. For
        // example, 0x0017 with delivery chosen and notification on gives 0x0014, and then 0x0004.
        ack = (ack & ~DL_ACK_LEVELMASK) | static_cast<unsigned>(level);
        if (nonDelivery == 1) {
            ack &= ~DL_ACK_NONDELIVERYOFF;
        } else {
            ack |= DL_ACK_NONDELIVERYOFF;
        }
        if (xtf_PutINT16(&status, &record, DL_OFF_ACK, static_cast<int>(ack)) != 0 ||
            xtf_OverwriteRecord(&status, info->file, &record) != 0) {
            lSdl_ReportFileError(&status);
            return 1;
        }
        // The rewritten record replaces pane line p, so the new level shows at once. The entry
        // field is then cleared.
        if (lSdl_PaneAdd(win, lSdl_MakeDLLine(&record), 1, p, 1, 0) != 0) {
            Err_SetLowLevel(EDL_PANEACK);
            return 1;
        }
        lSdl_PaneSetEdit(win, "");
    }
    return 0;
}
