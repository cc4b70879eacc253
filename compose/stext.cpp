// The text logic: text items and the local text files of the auto-action
// settings, edited in text windows.
#include "stext.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfigauto.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "ucontain_move.h"
#include "utrace.h"
#include "wsend.h"
#include "wtext.h"
#include "vglobals.h"

#include <X11/Intrinsic.h>  // XtFree of the chosen path

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int gTextsInUse[STX_MAXTEXTS] = {};
int gMostRecentSize = 0;
WindowRecord* gptTextSendWin = nullptr;

namespace {

// Interface texts (set 1).
constexpr int TXT_TITLE = 1101;
constexpr int TXT_OVERWRITE = 1102;
constexpr int TXT_YES = 1103;
constexpr int TXT_NO = 1104;
constexpr int TXT_SAVETOFILE_TITLE = 1105;
constexpr int TXT_SAVETOFILE_LABEL = 1106;
constexpr int TXT_SAVEBEFORECLOSE = 1107;
constexpr int TXT_CANCELPRINT = 1108;
constexpr int TXT_MERGE_TITLE = 1109;
constexpr int TXT_MERGE_LABEL = 1110;
constexpr int TXT_SAVETOFILE_OK = 1111;
constexpr int TXT_MERGE_OK = 1112;
constexpr int TXT_SAVEBEFOREPRINT = 1113;
constexpr int TXT_CANCELCLOSE = 1114;

// Errors (set 10).
constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_READTEMP = 2101;
constexpr int ERR_NOMEMORY = 2102;
constexpr int ERR_CREATETEMP = 2103;
constexpr int ERR_TOOMANY = 2104;
constexpr int ERR_OPENWINDOW = 2105;
constexpr int ERR_TOOLARGE = 2106;
constexpr int ERR_MERGETOOLARGE = 2107;
constexpr int ERR_MERGEREAD = 2108;
constexpr int ERR_MERGEMEMORY = 2109;
constexpr int ERR_MERGETYPE = 2110;
constexpr int ERR_INCLUDE = 2111;
constexpr int ERR_FILEACCESS = 2112;
constexpr int ERR_FILETOOBIG = 2113;
constexpr int ERR_FILEMEMORY = 2114;
constexpr int ERR_SAVETOOLARGE = 2116;
constexpr int ERR_MERGEPASSESLIMIT = 2117;
constexpr int ERR_QUOTEPASSESLIMIT = 2118;
constexpr int ERR_QUOTEFAILED = 2120;
constexpr int ERR_CLOSE = 2151;
constexpr int ERR_SAVE = 2152;
constexpr int ERR_READONLY = 2153;
constexpr int ERR_PRINT = 2154;
constexpr int ERR_SAVETOFILE = 2155;
constexpr int ERR_MERGEFILE = 2156;
constexpr int ERR_NOPRINT = 2157;
constexpr int ERR_PRINTSAVE = 2158;
constexpr int ERR_PRINTSPECIAL = 2159;

constexpr int HELP_SAVETOFILE = 5223;
constexpr int HELP_MERGEFILE = 5220;

// Characters of the title given to the print question.
constexpr int PRINT_TITLE_CHARS = 20;

bool lStx_ValidSlot(const WindowRecord* win)
{
    return win != nullptr && win->Slot >= 0 && win->Slot < STX_MAXTEXTS;
}

bool lStx_IsReadOnly(const WindowRecord* win)
{
    return lStx_ValidSlot(win) && gTextsInUse[win->Slot] == 2;
}

// The send window's text pane (handle -2) rather than a text window.
bool lStx_IsPane(const WindowRecord* win)
{
    return win != nullptr && win->SendMark != 0;
}

bool lStx_IsSpecial(const WindowRecord* win)
{
    return win->Special == SCO_SPECIAL_FWDCOMMENTS || win->Special == SCO_SPECIAL_REPLYTEXT;
}

// The list the item is an entry of; -1 without a parent.
int lStx_ParentList(const WindowRecord* win)
{
    return win->Parent != nullptr ? win->Parent->ListRef : -1;
}

// A temporary file of the program (made by Isy_CreateTmpFile) opened for
// writing from the start: reopened without following a link, never created
// anew. NULL when it cannot be opened.
std::FILE* lStx_OpenTemporary(const char* path)
{
    const int fd = open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) close(fd);
    return file;
}

// Writes the whole text into the file and closes it. false when a write, the
// flush or the close failed (a full disk is a failure).
bool lStx_WriteAndClose(std::FILE* file, const std::string& text)
{
    bool done = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fflush(file) != 0) done = false;
    if (std::fclose(file) != 0) done = false;
    return done;
}

// Reads the whole file into a new NUL-ended buffer. 0, or the failure:
// 1 open/seek/read, 2 more than STX_MAXTEXTSIZE characters, 3 no memory.
// size is set when known.
int lStx_ReadWhole(const char* path, char** text, long* size)
{
    *text = nullptr;
    *size = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 1;
    // Only a plain file has a size to read (a folder opens too).
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return 1;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 1;
    }
    *size = length;
    // The limit counts characters; no character is longer than MB_CUR_MAX.
    if (length > STX_MAXTEXTSIZE * static_cast<long>(MB_CUR_MAX)) {
        std::fclose(file);
        return 2;
    }
    char* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (buffer == nullptr) {
        std::fclose(file);
        return 3;
    }
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(length), file);
    std::fclose(file);
    if (got != static_cast<std::size_t>(length)) {
        std::free(buffer);
        return 1;
    }
    buffer[length] = '\0';
    if (MB_CUR_MAX > 1 && M_mbcount(buffer, length) > STX_MAXTEXTSIZE) {
        std::free(buffer);
        return 2;
    }
    *text = buffer;
    return 0;
}

// Fetches the record's text: a special file from its local file, a text
// item downloaded into a temporary file. The text (the caller frees it) and
// its longest line, or NULL with the low-level message set.
char* lStx_DownloadFile(WindowRecord* win, int* longest)
{
    UTR_FUNC("lStx_DownloadFile");
    *longest = 0;
    const bool special = lStx_IsSpecial(win);
    char path[ISY_PATHMAX];
    if (special) {
        std::snprintf(path, sizeof path, "%s", Sco_GetSpecialFileName(win->Special));
    } else {
        const char* tmp = Isy_CreateTmpFile();
        if (tmp == nullptr) return nullptr;
        std::snprintf(path, sizeof path, "%s", tmp);
        // A failed download keeps its own reason (the server's refusal, the
        // lost connection, the local file that could not be written): the
        // temporary file is not what failed.
        if (Imi_DownloadItem(lStx_ParentList(win), win->Attr.ItemRef, win->Attr.Type, path) < 0) {
            Isy_DeleteFile(path);
            Utr_Msgf("text download failed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
            return nullptr;
        }
    }
    // The size read is the size of the file as it arrived, so that a text is
    // never cut short or read past its end.
    char* text = nullptr;
    long size = 0;
    const int failure = lStx_ReadWhole(path, &text, &size);
    // The local file of a special text is the only copy of the user's edits:
    // it is kept also when it cannot be shown.
    if (!special) Isy_DeleteFile(path);
    switch (failure) {
    case 0: break;
    case 2: Err_SetLowLevel(ERR_TOOLARGE); return nullptr;
    case 3: Err_SetLowLevel(ERR_NOMEMORY); return nullptr;
    default: Err_SetLowLevel(ERR_READTEMP); return nullptr;
    }
    *longest = lStx_LongestLine(text);
    return text;
}

// The text of the window as Save writes it (word-wrapped when word wrap is
// on). 0, or 1 with the low-level message set when limited and the saved
// form would pass the limit. Sets gMostRecentSize.
int lStx_SavedText(WindowRecord* win, bool limited, std::string* saved)
{
    int columns = 0;
    char* paneText = nullptr;  // the pane's text is a copy of our own
    const char* text = nullptr;
    if (lStx_IsPane(win)) {
        paneText = Wsd_GetText(&columns);
        text = paneText;
    } else {
        text = Wtx_GetText(win->Handle, &columns);
    }
    if (text == nullptr) text = "";
    gMostRecentSize = static_cast<int>(std::strlen(text));
    int failure = 0;
    if (limited) {
        failure = lStx_SavedForm(text, columns, saved);
    } else {
        *saved = lStx_WrapText(text, columns);
    }
    XtFree(paneText);
    return failure;
}

// Writes the saved form of a text into path. 0, or 1 with the low-level
// message set (ISY_REPLACE_DAMAGED when the file may be damaged: the
// message names the copy of its old content). A temporary file of the program is written in place (one it
// could not fill is deleted); a file of the user's is replaced whole or not
// at all: the text goes into a new file beside it (beside the file a link
// names), which takes the old file's mode and is renamed over it only once
// it is complete, so that a failure leaves the old file as it was.
int lStx_Save(const std::string& wrapped, const char* path, bool temporary, const IsyFileId* asked = nullptr)
{
    UTR_FUNC("lStx_Save");
    if (temporary) {
        std::FILE* file = lStx_OpenTemporary(path);
        if (file == nullptr) {
            // A file that could not be opened was not changed: it stays.
            Err_SetLowLevel(ERR_CREATETEMP);
            return 1;
        }
        if (!lStx_WriteAndClose(file, wrapped)) {
            Isy_DeleteFile(path);
            Err_SetLowLevel(ERR_CREATETEMP);
            return 1;
        }
        return 0;
    }
    IsyReplace replace;
    bool done = Isy_BeginReplace(path, S_IRUSR | S_IWUSR, &replace, asked) == 0;
    if (done) {
        std::FILE* file = fdopen(replace.fd, "w");
        if (file == nullptr) {
            const int failure = errno;
            close(replace.fd);
            errno = failure;
            Isy_ReportFileError(replace.target);
            done = false;
        } else if (!lStx_WriteAndClose(file, wrapped)) {
            Isy_ReportFileError(replace.target);
            done = false;
        }
        replace.fd = -1;
        if (!done) Isy_AbandonReplace(&replace);
    }
    const int committed = done ? Isy_CommitReplace(&replace) : 1;
    if (committed != 0) {
        Utr_Msgf("text not saved to %s: %d %s", path, tGlobalError.lowNumber, tGlobalError.lowText);
        // A file that may be damaged is told in the replacement's own
        // words, which name the copy of its old content.
        if (committed != ISY_REPLACE_DAMAGED) Err_SetLowLevel(ERR_CREATETEMP);
        return committed == ISY_REPLACE_DAMAGED ? ISY_REPLACE_DAMAGED : 1;
    }
    return 0;
}

// Saves the text back: a special file in place, a text item through a
// temporary file uploaded as the item's new content. 0 or 1. A text that
// would not open again is refused before anything is written or sent.
int lStx_UploadFile(WindowRecord* win)
{
    UTR_FUNC("lStx_UploadFile");
    std::string saved;
    if (lStx_SavedText(win, true, &saved) != 0) return 1;
    if (lStx_IsSpecial(win)) {
        // The auto-action files are temporary files of the rule settings:
        // reopened without following a link, never created anew.
        char path[ISY_PATHMAX];
        std::snprintf(path, sizeof path, "%s", Sco_GetSpecialFileName(win->Special));
        return lStx_Save(saved, path, true);
    }
    // Nothing is written or sent while the container holds no list; the
    // window keeps the text.
    if (Ucc_EnsureListHeld(win->Parent) != 0) return 1;
    const char* tmp = Isy_CreateTmpFile();
    if (tmp == nullptr) return 1;
    char path[ISY_PATHMAX];
    std::snprintf(path, sizeof path, "%s", tmp);
    if (lStx_Save(saved, path, true) != 0) {
        Isy_DeleteFile(path);
        return 1;
    }
    const int result = Imi_UploadReplacementItem(lStx_ParentList(win), win->Attr.ItemRef, win->Attr.Type, path);
    Isy_DeleteFile(path);
    return result != 0 ? 1 : 0;
}

// After a save of a text item: its line in the container is listed again.
// A failure of that is not the save's and is only traced.
void lStx_NotifySaved(WindowRecord* win)
{
    if (lStx_IsSpecial(win)) return;
    const GlobalErrorRecord saved = tGlobalError;
    (void)Ucc_NotifyChange(win);
    if (tGlobalError.lowNumber != saved.lowNumber) {
        Utr_Msgf("saved text not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
    }
    tGlobalError = saved;
}

// After a failed save before a print: the print's own reason, unless the
// text was refused for its size, which the user needs to know.
void lStx_SetPrintSaveError()
{
    Utr_Msgf("save before printing failed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
    if (tGlobalError.lowNumber != ERR_SAVETOOLARGE) Err_SetLowLevel(ERR_PRINTSAVE);
}

// Takes the chooser's path (freed here) into path. false, with 1106 in the
// low-level slot, when it does not fit: a cut path would name another file.
bool lStx_TakeChosenPath(char* chosen, char (&path)[ISY_PATHMAX])
{
    const bool fits = std::strlen(chosen) < sizeof path;
    std::snprintf(path, sizeof path, "%s", chosen);
    XtFree(chosen);
    if (!fits) Err_SetLowLevel(1106, path);
    return fits;
}

int lStx_SaveToFile(WindowRecord* win)
{
    UTR_FUNC("lStx_SaveToFile");
    char* chosen = Sdg_GetFile(Cat_Text(CAT_SET_UI, TXT_SAVETOFILE_TITLE), Cat_Text(CAT_SET_UI, TXT_SAVETOFILE_LABEL),
                               Cat_Text(CAT_SET_UI, TXT_SAVETOFILE_OK), HELP_SAVETOFILE);
    if (chosen == nullptr) return 0;
    char path[ISY_PATHMAX];
    if (!lStx_TakeChosenPath(chosen, path)) return 1;
    IsyFileId checked;
    const int check = Isy_CheckPath(path, 1, &checked);
    if (check == 0) return 1;
    if (check == 2) {
        char question[ISY_PATHMAX + 200];
        Cat_Format(question, sizeof question, CAT_SET_UI, TXT_OVERWRITE, path);
        if (Sdg_StandardDialogEscape(question, Cat_Text(CAT_SET_UI, TXT_NO), Cat_Text(CAT_SET_UI, TXT_YES), "", 1) != 2) {
            return 0;
        }
    }
    // A copy in a local file is not limited: it can keep a text that the
    // item cannot.
    std::string saved;
    (void)lStx_SavedText(win, false, &saved);
    const int written = lStx_Save(saved, path, false, &checked);
    // After a failure the empty file the check made goes again (that file
    // only, whatever the name leads to by now), unless the box calls it
    // damaged; a file that was there stays as it was.
    Isy_EndCheck(&checked, written != 0 && written != ISY_REPLACE_DAMAGED);
    return written == 0 ? 0 : 1;
}

// Whether the window takes the text at its insertion point: its own text
// and the inserted one together hold at most STX_MAXTEXTSIZE characters
// (counted as opening counts them). The widgets' insert keeps to no limit,
// so a merge is refused here, before anything changes: false with the
// low-level message set. The insert replaces no selection.
bool lStx_TakesText(WindowRecord* win, const char* text)
{
    char* paneText = nullptr;  // the pane's text is a copy of our own
    const char* current = nullptr;
    if (lStx_IsPane(win)) {
        paneText = Wsd_GetText(nullptr);
        current = paneText;
    } else {
        current = Wtx_GetText(win->Handle, nullptr);
    }
    const long held = current != nullptr ? M_mbcount(current, static_cast<long>(std::strlen(current))) : 0;
    XtFree(paneText);
    const long added = M_mbcount(text, static_cast<long>(std::strlen(text)));
    if (held + added <= STX_MAXTEXTSIZE) return true;
    Utr_Msgf("merge refused: %ld characters and %ld more, the window holds %ld", held, added, STX_MAXTEXTSIZE);
    Err_SetLowLevel(ERR_MERGEPASSESLIMIT, static_cast<int>(STX_MAXTEXTSIZE));
    return false;
}

// Inserts text at the insertion point of the window.
void lStx_Insert(WindowRecord* win, const char* text)
{
    if (lStx_IsPane(win)) {
        Wsd_PutText(text, 0);
    } else {
        Wtx_PutText(win->Handle, text, 0);
    }
}

int lStx_MergeFile(WindowRecord* win)
{
    UTR_FUNC("lStx_MergeFile");
    char* chosen = Sdg_GetFile(Cat_Text(CAT_SET_UI, TXT_MERGE_TITLE), Cat_Text(CAT_SET_UI, TXT_MERGE_LABEL),
                               Cat_Text(CAT_SET_UI, TXT_MERGE_OK), HELP_MERGEFILE);
    if (chosen == nullptr) return 0;
    char path[ISY_PATHMAX];
    if (!lStx_TakeChosenPath(chosen, path)) return 1;
    char* text = nullptr;
    long size = 0;
    switch (lStx_ReadWhole(path, &text, &size)) {
    case 0: break;
    case 2: Err_SetLowLevel(ERR_FILETOOBIG); return 1;
    case 3: Err_SetLowLevel(ERR_FILEMEMORY); return 1;
    default: Err_SetLowLevel(ERR_FILEACCESS); return 1;
    }
    const bool takes = lStx_TakesText(win, text);
    if (takes) lStx_Insert(win, text);
    std::free(text);
    return takes ? 0 : 1;
}

// The question of a close or a print: 1 Yes, 2 No, 3 Cancel.
int lStx_Ask(const char* question, int cancelLabel)
{
    return Sdg_StandardDialog(question, Cat_Text(CAT_SET_UI, TXT_YES), Cat_Text(CAT_SET_UI, TXT_NO),
                              Cat_Text(CAT_SET_UI, cancelLabel));
}

// Changes that a save could keep: a read-only text cannot be saved, so its
// window (changed only by a new layout of word wrap) is never asked about.
bool lStx_HasUnsavedChanges(const WindowRecord* win)
{
    // The send window's text pane is never asked about.
    return win->Handle != 0 && !lStx_IsPane(win) && !lStx_IsReadOnly(win) && Wtx_HasTextChanged(win->Handle) != 0;
}

int lStx_ModuleShow(WindowRecord* win, int openMode, WindowRecord*)
{
    return Stx_ShowTextWindow(win, openMode);
}

int lStx_Command(WindowRecord* win, int code)
{
    switch (code) {
    case STX_CMD_CLOSE: return Stx_CloseTextCommand(win) != 0 ? ERR_CLOSE : 0;
    case STX_CMD_SAVE:
        if (lStx_UploadFile(win) != 0) return ERR_SAVE;
        Wtx_ClearModifyFlag(win->Handle);
        lStx_NotifySaved(win);
        return 0;
    case STX_CMD_SAVETOFILE: return lStx_SaveToFile(win) != 0 ? ERR_SAVETOFILE : 0;
    case STX_CMD_MERGEFILE: return lStx_MergeFile(win) != 0 ? ERR_MERGEFILE : 0;
    case STX_CMD_PRINT: return Stx_PrintTextCommand(win) != 0 ? ERR_PRINT : 0;
    default: return 0;
    }
}

}  // namespace

void Stx_RegisterText()
{
    UccWindowModule text{};
    text.Show = lStx_ModuleShow;
    text.Hide = Stx_HideTextWindow;
    text.Raise = Stx_RaiseWindow;
    Ucc_RegisterWindowModule(OBJ_TEXT, text);
    Ucc_SetOpenPrintHook(OBJ_TEXT, Stx_PrintTextCommand);
    (void)Ucc_SetMergeHook(OBJ_TEXT, Stx_MergeText);
}

int Stx_ShowTextWindow(WindowRecord* win, int openMode)
{
    UTR_FUNC("Stx_ShowTextWindow");
    if (win == nullptr) return 1;
    int slot = -1;
    for (int i = 0; i < STX_MAXTEXTS; ++i) {
        if (gTextsInUse[i] == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        Err_SetLowLevel(ERR_TOOMANY);
        return 1;
    }
    // Every mode but 0 (an entry of the Pending list too) is read-only.
    const int readOnly = openMode != 0 ? 1 : 0;
    gTextsInUse[slot] = readOnly + 1;

    int longest = 0;
    char* text = lStx_DownloadFile(win, &longest);
    if (text == nullptr) {
        gTextsInUse[slot] = 0;
        return 1;
    }
    int columns = longest;
    if (columns < tGlobalConfig.TextWidth) columns = tGlobalConfig.TextWidth;
    if (columns > STX_MAXCOLUMNS) columns = STX_MAXCOLUMNS;

    if (lStx_IsPane(win)) {
        // The send window's text pane: the window itself is the send
        // window's, which counts as the open editing window.
        gptTextSendWin = win;
        win->Handle = STX_TEXTPANE;
        Wsd_SetSendWinWidth(columns);
        Wsd_PutText(text, 1);
        std::free(text);
        win->State = UWL_STATE_SHOWN;
        win->Slot = slot;
        return 0;
    }

    char title[600];
    Cat_Format(title, sizeof title, CAT_SET_UI, TXT_TITLE, win->Attr.Title != nullptr ? win->Attr.Title : "");
    const WindowPos& at = tGlobalConfig.TextPos[slot];
    const WindowHandle handle = Wtx_ShowTextWindow(at.x, at.y, columns, at.height, title, readOnly);
    if (handle == 0) {
        std::free(text);
        gTextsInUse[slot] = 0;
        Err_SetLowLevel(ERR_OPENWINDOW);
        return 1;
    }
    ++GlobalOpenEditCount;
    win->Handle = handle;
    Wtx_PutText(handle, text, 1);
    std::free(text);
    win->State = UWL_STATE_SHOWN;
    win->Slot = slot;
    return 0;
}

void Stx_HideTextWindow(WindowRecord* win)
{
    UTR_FUNC("Stx_HideTextWindow");
    if (win == nullptr) return;
    if (lStx_IsPane(win)) {
        if (gptTextSendWin == win) gptTextSendWin = nullptr;
        win->Handle = 0;
        if (win->State == UWL_STATE_SHOWN) win->State = UWL_STATE_HALFOPEN;
    } else if (win->Handle != 0 && win->State == UWL_STATE_SHOWN) {
        const int slot = lStx_ValidSlot(win) ? win->Slot : 0;
        WindowPos& at = tGlobalConfig.TextPos[slot];
        int x = 0, y = 0, columns = 0, height = 0;
        (void)Wtx_CloseTextWindow(win->Handle, &x, &y, &columns, &height);
        if (lStx_ValidSlot(win)) at = WindowPos{x, y, columns, height};
        --GlobalOpenEditCount;
        // Hidden once only: a second hide (the object layer after the
        // settings' close) finds nothing to do.
        win->Handle = 0;
        win->State = UWL_STATE_HALFOPEN;
    }
    if (lStx_ValidSlot(win)) gTextsInUse[win->Slot] = 0;
    win->Slot = -1;
}

void Stx_RaiseWindow(WindowRecord* win)
{
    UTR_FUNC("Stx_RaiseWindow");
    if (win == nullptr || win->Handle == 0 || lStx_IsPane(win)) return;
    Wtx_RaiseWindow(win->Handle);
}

int Stx_UserCommand(WindowHandle handle, int code)
{
    UTR_FUNC("Stx_UserCommand");
    if (GlobalInCallbackLoop != 0) {
        Wgl_ShowModalBoxes();
        return 0;
    }
    WindowRecord* win = Uwl_FindWinByWHandle(handle);
    if (win == nullptr) {
        Utr_Msgf("throwing away command to closed window");
        return 0;
    }
    GlobalInCallbackLoop = 1;
    int failure = 0;
    if ((code == STX_CMD_SAVE || code == STX_CMD_MERGEFILE) && lStx_IsReadOnly(win)) {
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        failure = ERR_READONLY;
    } else {
        failure = lStx_Command(win, code);
    }
    if (failure != 0) {
        Err_SetUserLevel(failure);
        Ser_DisplayError();
    }
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
    return failure != 0 ? 1 : 0;
}

int Stx_CloseTextCommand(WindowRecord* win)
{
    UTR_FUNC("Stx_CloseTextCommand");
    if (win == nullptr) return 1;
    if (lStx_HasUnsavedChanges(win)) {
        switch (lStx_Ask(Cat_Text(CAT_SET_UI, TXT_SAVEBEFORECLOSE), TXT_CANCELCLOSE)) {
        case 1:
            if (lStx_UploadFile(win) != 0) return 1;
            Wtx_ClearModifyFlag(win->Handle);
            lStx_NotifySaved(win);
            break;
        case 2: break;
        default: return 0;
        }
    }
    if (lStx_IsSpecial(win)) {
        // The settings' close frees the record; the window goes first.
        Stx_HideTextWindow(win);
        return Sco_CloseSpecialFile(win) != 0 ? 1 : 0;
    }
    return Ucc_CloseObject(win, 0) != 0 ? 1 : 0;
}

int Stx_PrintTextCommand(WindowRecord* win)
{
    UTR_FUNC("Stx_PrintTextCommand");
    if (win == nullptr) return 1;
    if (lStx_IsSpecial(win)) {
        Err_SetLowLevel(ERR_PRINTSPECIAL);
        return 1;
    }
    if (lStx_IsPane(win)) {
        // The pane's text is always saved first, without a question.
        if (lStx_UploadFile(win) != 0) {
            lStx_SetPrintSaveError();
            return 1;
        }
        lStx_NotifySaved(win);
    } else if (lStx_HasUnsavedChanges(win)) {
        char title[PRINT_TITLE_CHARS + 1];
        std::snprintf(title, sizeof title, "%s", win->Attr.Title != nullptr ? win->Attr.Title : "");
        char question[700];
        Cat_Format(question, sizeof question, CAT_SET_UI, TXT_SAVEBEFOREPRINT, title);
        switch (lStx_Ask(question, TXT_CANCELPRINT)) {
        case 1:
            if (lStx_UploadFile(win) != 0) {
                lStx_SetPrintSaveError();
                return 1;
            }
            lStx_NotifySaved(win);
            Wtx_ClearModifyFlag(win->Handle);
            break;
        case 2: break;
        default: return 0;
        }
    }
    if (Ucc_EnsureListHeld(win->Parent) != 0) return 1;
    if (Imi_PrintItem(lStx_ParentList(win), win->Attr.ItemRef) != 0) {
        Utr_Msgf("print failed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
        Err_SetLowLevel(ERR_NOPRINT);
        return 1;
    }
    return 0;
}

int Stx_MergeText(WindowRecord* target, int sourceList, unsigned long sourceItem, ObjectType sourceType)
{
    UTR_FUNC("Stx_MergeText");
    if (target == nullptr) return 1;
    if (sourceType != target->Attr.Type) {
        Err_SetLowLevel(ERR_MERGETYPE);
        return 1;
    }
    if (lStx_IsReadOnly(target)) {
        Err_SetLowLevel(ERR_READONLY);
        return 1;
    }
    if (target->Handle == 0) {
        // Not shown: there is no window to insert the text into.
        Err_SetLowLevel(ERR_NOWINDOW);
        return 1;
    }
    const char* tmp = Isy_CreateTmpFile();
    if (tmp == nullptr) return 1;
    char path[ISY_PATHMAX];
    std::snprintf(path, sizeof path, "%s", tmp);
    if (Imi_DownloadItem(sourceList, sourceItem, target->Attr.Type, path) < 0) {
        Isy_DeleteFile(path);
        return 1;
    }
    char* text = nullptr;
    long size = 0;
    const int failure = lStx_ReadWhole(path, &text, &size);
    Isy_DeleteFile(path);
    switch (failure) {
    case 0: break;
    case 2: Err_SetLowLevel(ERR_MERGETOOLARGE); return 1;
    case 3: Err_SetLowLevel(ERR_MERGEMEMORY); return 1;
    default: Err_SetLowLevel(ERR_MERGEREAD); return 1;
    }
    const bool takes = lStx_TakesText(target, text);
    if (takes) lStx_Insert(target, text);
    std::free(text);
    return takes ? 0 : 1;
}

int Stx_SaveText()
{
    UTR_FUNC("Stx_SaveText");
    if (gptTextSendWin == nullptr) return -1;
    if (lStx_UploadFile(gptTextSendWin) != 0) return -1;
    return gMostRecentSize;
}

int Stx_CheckText()
{
    UTR_FUNC("Stx_CheckText");
    if (gptTextSendWin == nullptr) return 0;
    std::string saved;
    return lStx_SavedText(gptTextSendWin, true, &saved);
}

int Stx_CloseText()
{
    UTR_FUNC("Stx_CloseText");
    if (gptTextSendWin == nullptr) return 1;
    return Stx_CloseTextCommand(gptTextSendWin) != 0 ? 1 : 0;
}

namespace {

// A quoted text that could not be made: no file is kept, and the reason the
// failing step left is told within the message that says so.
int lStx_QuoteFailed(char* path)
{
    if (path[0] != '\0') Isy_DeleteFile(path);
    path[0] = '\0';
    char reason[sizeof tGlobalError.lowText];
    std::snprintf(reason, sizeof reason, "%s", tGlobalError.lowText);
    Err_SetLowLevel(ERR_QUOTEFAILED, reason);
    return 1;
}

}  // namespace

int Stx_MakeIncludeText(WindowRecord* message, char* path)
{
    UTR_FUNC("Stx_MakeIncludeText");
    path[0] = '\0';
    if (message == nullptr) return 0;
    const char* tmp = Isy_CreateTmpFile();
    if (tmp == nullptr) return lStx_QuoteFailed(path);
    std::snprintf(path, ISY_PATHMAX, "%s", tmp);
    // The quoted text of every part goes into the one text of the reply:
    // counted across the parts.
    long characters = 0;
    for (const ChildRecord* part = message->FirstChild; part != nullptr; part = part->Next) {
        if (part->Attr.Type != OBJ_TEXT) continue;
        const char* partTmp = Isy_CreateTmpFile();
        if (partTmp == nullptr) return lStx_QuoteFailed(path);
        char partPath[ISY_PATHMAX];
        std::snprintf(partPath, sizeof partPath, "%s", partTmp);
        int quoted = 1;
        if (Imi_DownloadItem(message->ListRef, part->Attr.ItemRef, OBJ_TEXT, partPath) >= 0) {
            quoted = lStx_IndentFile(partPath, path, &characters);
        }
        Isy_DeleteFile(partPath);
        if (quoted == 2) {
            // Too long to open: the limit's own message says why.
            Isy_DeleteFile(path);
            path[0] = '\0';
            return 1;
        }
        if (quoted != 0) return lStx_QuoteFailed(path);
    }
    return 0;
}

std::string lStx_WrapText(const char* text, int columns)
{
    std::string out;
    if (text == nullptr) return out;
    int width = columns;
    if (width > STX_MAXCOLUMNS) width = STX_MAXCOLUMNS;
    if (width <= 0) width = STX_NOWRAPCOLUMNS;
    const long bytes = static_cast<long>(std::strlen(text));
    // Widths count characters: in a multibyte character type a line is
    // never cut inside one.
    const bool single = MB_CUR_MAX == 1;
    const std::vector<long> starts = single ? std::vector<long>{} : M_mbstarts(text, bytes);
    const long length = single ? bytes : static_cast<long>(starts.size()) - 1;
    auto byteAt = [&](long i) { return single ? i : starts[static_cast<std::size_t>(i)]; };
    auto is = [&](long i, char c) { return byteAt(i + 1) - byteAt(i) == 1 && text[byteAt(i)] == c; };
    auto append = [&](long from, long count) {
        out.append(text + byteAt(from), static_cast<std::size_t>(byteAt(from + count) - byteAt(from)));
    };
    out.reserve(static_cast<std::size_t>(bytes + bytes / width + 1));
    long start = 0;  // the current segment's first character
    for (long i = 0; i < length; ++i) {
        const long count = i - start + 1;  // characters of the segment with this one
        if (is(i, '\n') || i + 1 == length) {
            append(start, count);
            start = i + 1;
            continue;
        }
        if (count < width + 2) continue;
        // The last blank after the segment's first character.
        long j = count - 1;
        while (j >= 1 && !is(start + j, ' ')) --j;
        if (j >= 1) {
            append(start, j);
            out.push_back('\n');
            start += j + 1;
        } else {
            append(start, width);
            out.push_back('\n');
            start += width;
        }
    }
    return out;
}

int lStx_SavedForm(const char* text, int columns, std::string* saved)
{
    *saved = lStx_WrapText(text, columns);
    // Counted as opening counts what it reads: the same bytes, the same
    // characters.
    if (M_mbcount(saved->data(), static_cast<long>(saved->size())) <= STX_MAXTEXTSIZE) return 0;
    Utr_Msgf("save refused: %zu bytes would not open again", saved->size());
    Err_SetLowLevel(ERR_SAVETOOLARGE, static_cast<int>(STX_MAXTEXTSIZE));
    saved->clear();
    return 1;
}

int lStx_LongestLine(const char* text)
{
    if (text == nullptr) return 0;
    const long bytes = static_cast<long>(std::strlen(text));
    int longest = 0;
    long lineStart = 0;
    for (long at = 0; at <= bytes; ++at) {
        if (at < bytes && text[at] != '\n') continue;
        const long characters = M_mbcount(text + lineStart, at - lineStart);
        if (characters > longest) longest = static_cast<int>(characters > STX_MAXCOLUMNS ? STX_MAXCOLUMNS : characters);
        if (longest >= STX_MAXCOLUMNS) return STX_MAXCOLUMNS;
        lineStart = at + 1;
    }
    return longest;
}

int lStx_IndentFile(const char* source, const char* destination, long* characters)
{
    UTR_FUNC("lStx_IndentFile");
    std::FILE* in = std::fopen(source, "rb");
    if (in == nullptr) {
        Err_SetLowLevel(ERR_INCLUDE);
        return 1;
    }
    std::FILE* out = std::fopen(destination, "ab");
    if (out == nullptr) {
        std::fclose(in);
        Err_SetLowLevel(ERR_INCLUDE);
        return 1;
    }
    const char* prefix = tGlobalConfig.IndentString;
    const std::size_t prefixLength = strnlen(prefix, sizeof tGlobalConfig.IndentString);
    // One quoted line: the prefix, the piece and its newline. Every line
    // ends with a newline, which no character holds, so the lines' counts
    // add up to the count of the whole text.
    std::string line(prefix, prefixLength);
    line.reserve(prefixLength + STX_QUOTEWIDTH + 1);
    std::size_t used = 0;
    bool done = true;
    bool tooLong = false;
    auto writePiece = [&] {
        line.push_back('\n');
        if (characters != nullptr) {
            *characters += M_mbcount(line.data(), static_cast<long>(line.size()));
            if (*characters > STX_MAXTEXTSIZE) tooLong = true;
        }
        if (!tooLong && std::fwrite(line.data(), 1, line.size(), out) != line.size()) done = false;
        line.resize(prefixLength);
        used = 0;
    };
    int c;
    while (done && !tooLong && (c = std::fgetc(in)) != EOF) {
        if (c == '\n') {
            writePiece();
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (++used == STX_QUOTEWIDTH) writePiece();
    }
    if (done && !tooLong && std::ferror(in) != 0) done = false;
    if (done && !tooLong) writePiece();
    std::fclose(in);
    if (std::fclose(out) != 0) done = false;
    if (tooLong) {
        Utr_Msgf("quoted text refused: more than %ld characters", STX_MAXTEXTSIZE);
        Err_SetLowLevel(ERR_QUOTEPASSESLIMIT, static_cast<int>(STX_MAXTEXTSIZE));
        return 2;
    }
    if (!done) {
        Err_SetLowLevel(ERR_INCLUDE);
        return 1;
    }
    return 0;
}
