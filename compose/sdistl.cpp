// The distribution-list logic: the open lists, their local record files,
// the list lines and the sorted rewrite.
#include "sdistl.h"
#include "sdistl_local.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfigauto.h"
#include "scontrl.h"
#include "serror.h"
#include "ucontain_move.h"
#include "uparse.h"
#include "utrace.h"
#include "wdistl.h"
#include "wsend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <strings.h>
#include <sys/stat.h>

// One entry per slot, filled by Sdl_ShowDLWindow and reset by Sdl_HideDLWindow; an entry counts
// only while gDLsInUse for its slot is nonzero, which is what lSdl_Info checks.
DLInfo gtDLInfo[SDL_MAXLISTS] = {};
// 0 marks a free slot; otherwise the slot holds openMode + 1, so a list opened with openMode 1
// holds 2, the value lSdl_IsReadOnly tests for.
int gDLsInUse[SDL_MAXLISTS] = {};
// The list shown in the send window's recipient pane; set when such a list is shown and cleared
// when that window is hidden.
WindowRecord* gptCurrentSendWinDL = nullptr;
// Set by each lSdl_GarbageCollect run: the number of copied name records that already carried an
// ack level.
int gLastCheckAckCount = 0;
// The file the sort comparators read records from; lSdl_SortIn sets it only for the length of one
// sort and then puts the earlier value back.
TfHandle gfDLFile = 0;

namespace {

// One name while a sort runs.
struct DLSortCacheEntry {
    // The first characters of the ORName, cut by snprintf to fit with its NUL; the cached sort
    // compares these before it reads any record again.
    char prefix[30];
    int category;
    // The record's position in the sort file, written back into the position array once the order
    // is known.
    int position;
};

// The cache that lSdl_CacheCompare indexes; qsort hands a comparator no context, so the cache is
// published here and only while lSdl_CacheQSort's qsort runs.
DLSortCacheEntry* gCacheRecord = nullptr;

// The longest line: a display name and the marker, category and suffixes.
char gLine[UPA_DISPLAYSIZE + 200];

// The record's INT32 at offset 4; the status is dropped, so a failed read gives whatever
// xtf_GetINT32 returns then.
int lSdl_Category(const TfRecord* record)
{
    TfStatus status{};
    return xtf_GetINT32(&status, record, 4);
}

// Only these four types become list lines; header, count and unknown records are skipped while
// reading.
bool lSdl_IsNameType(int type)
{
    return type == DL_FROM || type == DL_TO || type == DL_CC || type == DL_BCC;
}

// The ORName of a record read from file: its text at offset 24 (cut at the
// record's end).
const char* lSdl_NameOf(TfRecord* record)
{
    TfStatus status{};
    int next = 0;
    const char* name = xtf_GetStrPtr(&status, record, DL_OFF_NAME, &next);
    // A record without a name reads as an empty string, so formatting and comparing need no null
    // check.
    return name != nullptr ? name : "";
}

// The ORName of the record at the position of the sort file.
bool lSdl_NameAt(long position, TfRecord* record)
{
    // Reads from gfDLFile, so it is meaningful only inside lSdl_SortIn; a failed read is already
    // reported by lSdl_ReadAt.
    return lSdl_ReadAt(gfDLFile, position, record) == 0;
}

// A comparator over record positions: by category first, then by ORName without regard to case. A
// readable record sorts before an unreadable one (okA true, okB false gives -1), and two
// unreadable records compare equal.
int lSdl_NameCompare(const void* a, const void* b)
{
    const int pa = *static_cast<const int*>(a);
    const int pb = *static_cast<const int*>(b);
    // Both buffers are read anew on each call; being static, every comparison reuses the same two
    // records.
    static TfRecord ra, rb;
    const bool okA = lSdl_NameAt(pa, &ra);
    const bool okB = lSdl_NameAt(pb, &rb);
    if (!okA || !okB) return okA ? -1 : okB ? 1 : 0;
    const int ca = lSdl_Category(&ra);
    const int cb = lSdl_Category(&rb);
    if (ca != cb) return ca < cb ? -1 : 1;
    return strcasecmp(lSdl_NameOf(&ra), lSdl_NameOf(&rb));
}

// Compares cache indexes by category, then by cached prefix without regard to case; only when two
// prefixes tie are the whole names read from the file and compared.
int lSdl_CacheCompare(const void* a, const void* b)
{
    const DLSortCacheEntry& ea = gCacheRecord[*static_cast<const int*>(a)];
    const DLSortCacheEntry& eb = gCacheRecord[*static_cast<const int*>(b)];
    if (ea.category != eb.category) return ea.category < eb.category ? -1 : 1;
    const int byPrefix = strcasecmp(ea.prefix, eb.prefix);
    if (byPrefix != 0) return byPrefix;
    // Names that agree in their whole prefix, such as two long names differing only past the cut,
    // are settled by reading both records.
    return lSdl_NameCompare(&ea.position, &eb.position);
}

// Sorts through a cache of categories and name prefixes; false when the
// cache cannot be had.
bool lSdl_CacheQSort(int* positions, int count)
{
    // Both arrays live for one sort only; when either cannot be had, both are freed and
    // lSdl_SortNames falls back to sorting straight from the file.
    DLSortCacheEntry* cache = static_cast<DLSortCacheEntry*>(std::calloc(static_cast<std::size_t>(count), sizeof *cache));
    int* order = static_cast<int*>(std::calloc(static_cast<std::size_t>(count), sizeof *order));
    if (cache == nullptr || order == nullptr) {
        std::free(cache);
        std::free(order);
        return false;
    }
    TfRecord record;
    // The positions are 1-based, positions[1..count], as in a list's lines array, whose element 0
    // holds the capacity.
    for (int i = 0; i < count; ++i) {
        order[i] = i;
        cache[i].position = positions[i + 1];
        // A record that cannot be read keeps calloc's zeros in its entry: category 0 and an empty
        // prefix.
        if (lSdl_NameAt(positions[i + 1], &record)) {
            cache[i].category = lSdl_Category(&record);
            std::snprintf(cache[i].prefix, sizeof cache[i].prefix, "%s", lSdl_NameOf(&record));
        }
    }
    gCacheRecord = cache;
    std::qsort(order, static_cast<std::size_t>(count), sizeof *order, lSdl_CacheCompare);
    gCacheRecord = nullptr;
    // order[i] is the cache entry that belongs at place i. For example, with count 3 and order
    // {2,0,1}, positions[1] becomes cache[2].position, positions[2] cache[0].position and
    // positions[3] cache[1].position.
    for (int i = 0; i < count; ++i) positions[i + 1] = cache[order[i]].position;
    std::free(cache);
    std::free(order);
    return true;
}

// The lowest free slot, or -1 when all SDL_MAXLISTS are taken.
int lSdl_FirstFreeSlot()
{
    for (int i = 0; i < SDL_MAXLISTS; ++i)
        if (gDLsInUse[i] == 0) return i;
    return -1;
}

// Undoes an opening that failed after the slot was taken: the list closes as
// at a hide and the local file that this opening obtained is deleted.
void lSdl_UnwindOpen(WindowRecord* win, bool deleteFile)
{
    // The path is copied before the hide, because the hide resets the info, path included, to an
    // empty DLInfo.
    DLInfo* info = lSdl_Info(win);
    char path[1024];
    std::snprintf(path, sizeof path, "%s", info != nullptr ? info->path : "");
    win->State = UWL_STATE_HALFOPEN;
    Sdl_HideDLWindow(win);
    if (deleteFile && path[0] != '\0') Isy_DeleteFile(path);
}

// Closes the list's file; failures are only traced.
void lSdl_CloseFile(DLInfo* info)
{
    // A handle of 0 means no file is open; zeroing it after closing makes a second call do
    // nothing.
    if (info->file == 0) return;
    TfStatus status{};
    if (xtf_CloseFile(&status, info->file) != 0) Utr_Msgf("dl file error is %d-%d", status.source, status.code);
    info->file = 0;
}

// Lines handed to the pane in batches of NUL-separated lines that stay
// below SDL_BATCHBYTES; a line longer than a whole batch goes alone.
class LineBatch {
public:
    explicit LineBatch(WindowRecord* win) : win_(win) {}
    // 0, or 1 when the pane did not take a batch.
    int add(const char* line)
    {
        const int length = static_cast<int>(std::strlen(line));
        // A line that would bring the batch to SDL_BATCHBYTES or beyond sends the batch first. For
        // example, with a 100-byte limit and 90 bytes used, a 9-character line needs 10 more
        // bytes, 100 ≥ 100, so the 90 bytes go out first.
        if (used_ + length + 1 >= SDL_BATCHBYTES && lines_ > 0 && flush() != 0) return 1;
        // A line that alone would reach the limit is handed over by itself with a count of 1,
        // after any earlier lines, so the order is kept.
        if (length + 1 >= SDL_BATCHBYTES) return lSdl_PaneAdd(win_, line, 1, 0, 0, 0) != 0 ? 1 : 0;
        // The copy includes the terminating NUL, which separates this line from the next in the
        // batch.
        std::memcpy(buffer_ + used_, line, static_cast<std::size_t>(length) + 1);
        used_ += length + 1;
        ++lines_;
        return 0;
    }
    int flush()
    {
        // An empty batch is not sent, so a flush after every line has gone alone does nothing.
        if (lines_ == 0) return 0;
        const int failed = lSdl_PaneAdd(win_, buffer_, lines_, 0, 0, 0);
        // The counters are reset even when the pane refused the batch, so those lines are dropped
        // rather than sent again.
        used_ = 0;
        lines_ = 0;
        return failed != 0 ? 1 : 0;
    }

private:
    WindowRecord* win_;
    // Lines stored back to back, each ended by its NUL; add keeps used_ below SDL_BATCHBYTES.
    char buffer_[SDL_BATCHBYTES];
    int used_ = 0;
    int lines_ = 0;
};

// Shows the lines again from the records that DLLinePositions names, after
// a rewrite has reordered them: the pane's lines name their records again
// whatever the caller does next. The file is not read as a whole, so records
// that no line refers to stay off the lines, and the name count and the
// changed flag stay as they are. 0, or 1 with 1407 or 1418 set.
int lSdl_ShowLines(WindowRecord* win, DLInfo* info)
{
    if (lSdl_PaneClear(win) != 0) {
        Err_SetLowLevel(EDL_PANEREDRAW);
        return 1;
    }
    LineBatch batch(win);
    TfRecord record;
    for (int i = 1; i <= info->count; ++i) {
        // A failed read is reported by lSdl_ReadAt as a file error, so only pane failures set
        // EDL_PANEREDRAW here.
        if (lSdl_ReadAt(info->file, info->lines[i], &record) != 0) return 1;
        if (batch.add(lSdl_MakeDLLine(&record)) != 0) {
            Err_SetLowLevel(EDL_PANEREDRAW);
            return 1;
        }
    }
    if (batch.flush() != 0 || lSdl_PaneShow(win) != 0) {
        Err_SetLowLevel(EDL_PANEREDRAW);
        return 1;
    }
    return 0;
}

int lSdl_ModuleShow(WindowRecord* win, int openMode, WindowRecord*)
{
    // The module's Show opens the list without adding the user's own name; the third argument is
    // not used.
    return Sdl_ShowDLWindow(win, openMode, 0);
}

// The auto-forward recipient list: editable, without the user's own name.
int lSdl_ShowSpecial(WindowRecord* win)
{
    // openMode 0 stores 1 in gDLsInUse, so the list is not read-only.
    return Sdl_ShowDLWindow(win, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

DLInfo* lSdl_Info(const WindowRecord* win)
{
    // Null for a null window, for a slot out of range, or for a slot already freed; a hidden list
    // window has Slot -1.
    if (win == nullptr || win->Slot < 0 || win->Slot >= SDL_MAXLISTS || gDLsInUse[win->Slot] == 0) return nullptr;
    return &gtDLInfo[win->Slot];
}

bool lSdl_IsReadOnly(const WindowRecord* win)
{
    return lSdl_Info(win) != nullptr && gDLsInUse[win->Slot] == 2;
}

bool lSdl_IsSpecial(const WindowRecord* win)
{
    return win != nullptr && win->Special == SCO_SPECIAL_FWDLIST;
}

bool lSdl_InPane(const WindowRecord* win)
{
    // A window with a send mark lives in the send window's recipient pane, not in a list window of
    // its own.
    return win->SendMark != 0;
}

int lSdl_ParentList(const WindowRecord* win)
{
    // -1 when the window has no parent container.
    return win->Parent != nullptr ? win->Parent->ListRef : -1;
}

// The list pane operations: a list window's (with its handle), or the send
// window's recipient pane's for a list with a send mark.
int lSdl_PaneAdd(WindowRecord* win, const char* lines, int count, int position, int replace, int scrollAndCount)
{
    // The send window has one recipient pane, so the pane calls take no handle.
    if (lSdl_InPane(win)) return Wsd_AddEntrys(lines, count, position, replace, scrollAndCount);
    return Wdl_AddEntrys(win->Handle, lines, count, position, replace, scrollAndCount);
}

int lSdl_PaneDelete(WindowRecord* win, int position)
{
    if (lSdl_InPane(win)) return Wsd_DeleteEntry(position);
    return Wdl_DeleteEntry(win->Handle, position);
}

int lSdl_PaneClear(WindowRecord* win)
{
    if (lSdl_InPane(win)) return Wsd_ClearDLNames();
    return Wdl_ClearDLNames(win->Handle);
}

int lSdl_PaneShow(WindowRecord* win)
{
    if (lSdl_InPane(win)) return Wsd_ShowDLNames();
    return Wdl_ShowDLNames(win->Handle);
}

void lSdl_PaneSetEdit(WindowRecord* win, const char* text)
{
    if (lSdl_InPane(win)) {
        (void)Wsd_SetEditString(text);
    } else {
        Wdl_SetEditString(win->Handle, text);
    }
}

void lSdl_PaneSetCategory(WindowRecord* win, const char* text)
{
    if (lSdl_InPane(win)) {
        (void)Wsd_SetCategoryString(text);
    } else {
        Wdl_SetCategoryString(win->Handle, text);
    }
}

void lSdl_PaneSetCheck(WindowRecord* win, int state)
{
    if (lSdl_InPane(win)) {
        Wsd_SetCheckMenu(state);
    } else {
        Wdl_SetCheckMenu(state, win->Handle);
    }
}

int lSdl_PaneNameDirty(WindowRecord* win)
{
    return lSdl_InPane(win) ? Wsd_CheckNameDirty() : Wdl_CheckNameDirty(win->Handle);
}

int lSdl_ReadAt(TfHandle file, long position, TfRecord* record)
{
    TfStatus status{};
    // The record is reached first and then read; a status the file layer left unset is reported as
    // end of file, so the report always carries a source and a code.
    if (xtf_GotoRecord(&status, file, position) != 0 || xtf_ReadRecord(&status, file, record) != 0) {
        if (!status.failed) {
            status.failed = 1;
            status.source = TF_SRC_FILE;
            status.code = TF_ERR_END_OF_FILE;
        }
        lSdl_ReportFileError(&status);
        return 1;
    }
    return 0;
}

void lSdl_SortIn(TfHandle file, int* positions, int count)
{
    // The comparators read from gfDLFile, so the file is swapped in for the sort and the earlier
    // value restored after it.
    const TfHandle saved = gfDLFile;
    gfDLFile = file;
    lSdl_SortNames(positions, count);
    gfDLFile = saved;
}

void lSdl_DisplayName(TfRecord* record, char* display)
{
    Upa_FormatName(lSdl_NameOf(record), display);
}

void lSdl_NotifySaved(WindowRecord* win)
{
    if (lSdl_IsSpecial(win)) return;
    // The global error is saved so that a failure to list the saved list again is only traced and
    // never replaces the error the caller sees.
    const GlobalErrorRecord saved = tGlobalError;
    (void)Ucc_NotifyChange(win);
    if (tGlobalError.lowNumber != saved.lowNumber)
        Utr_Msgf("saved list not listed again: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
    tGlobalError = saved;
}

// ---------------------------------------------------------------------------

void Sdl_RegisterDistList()
{
    UccWindowModule list{};
    list.Show = lSdl_ModuleShow;
    list.Hide = Sdl_HideDLWindow;
    list.Raise = Sdl_RaiseWindow;
    // List windows open, hide and raise through the container's window module, which calls these
    // functions.
    Ucc_RegisterWindowModule(OBJ_DISTLIST, list);
    Ucc_SetOpenPrintHook(OBJ_DISTLIST, Sdl_PrintDLCommand);
    (void)Ucc_SetMergeHook(OBJ_DISTLIST, Sdl_MergeDL);
    // The auto-forward recipient list is edited in a list window too.
    Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{lSdl_ShowSpecial, Sdl_HideDLWindow, Sdl_CloseDLCommand});
}

int Sdl_ShowDLWindow(WindowRecord* win, int openMode, int addSelf)
{
    UTR_FUNC("Sdl_ShowDLWindow");
    if (win == nullptr) return 1;
    const bool pane = lSdl_InPane(win);
    const int slot = lSdl_FirstFreeSlot();
    if (slot < 0) {
        Err_SetLowLevel(EDL_TOOMANYLISTS);
        return 1;
    }
    // The slot is reserved first; every later failure frees it again, either directly or through
    // lSdl_UnwindOpen, whose hide clears gDLsInUse.
    gDLsInUse[slot] = openMode + 1;
    DLInfo& info = gtDLInfo[slot];
    info = DLInfo{};
    // The lines array: element 0 is its capacity, elements 1..count are the record positions of
    // the lines, and element count+1 is the end of file, where the next record goes.
    info.lines = static_cast<int*>(std::calloc(SDL_GROWBY, sizeof(int)));
    if (info.lines == nullptr) {
        Err_SetLowLevel(EDL_ALLOC);
        gDLsInUse[slot] = 0;
        return 1;
    }
    info.lines[0] = SDL_GROWBY;
    char title[700];
    Cat_Format(title, sizeof title, CAT_SET_UI, TDL_TITLE, win->Attr.Title != nullptr ? win->Attr.Title : "");
    info.category = DL_TO;

    if (pane) {
        // The send window's recipient pane: the send window counts as the
        // open editing window.
        win->Handle = SPH_RECIPIENTS;
        // The pane counts as the current send-window list until Sdl_HideDLWindow clears this.
        gptCurrentSendWinDL = win;
        lSdl_PaneSetCategory(win, lSdl_GetCategoryString(DL_TO));
    } else {
        // Each slot reopens where its window stood when it was last hidden, because
        // Sdl_HideDLWindow stores the geometry under the same slot index.
        const WindowPos& at = tGlobalConfig.DLPos[slot];
        const WindowHandle handle = Wdl_ShowDLWindow(at.x, at.y, at.width, at.height, title);
        if (handle == 0) {
            Err_SetLowLevel(EDL_OPENWINDOW);
            std::free(info.lines);
            info.lines = nullptr;
            gDLsInUse[slot] = 0;
            return 1;
        }
        win->Handle = handle;
        Wdl_SetCategoryString(handle, lSdl_GetCategoryString(DL_TO));
        // Only a list's own window is counted; Sdl_HideDLWindow decrements the count under the
        // same condition.
        ++GlobalOpenEditCount;
    }
    win->State = UWL_STATE_SHOWN;
    // State and Slot are set before any step that may unwind, since Sdl_HideDLWindow finds the
    // info through Slot.
    win->Slot = slot;
    if (lSdl_PaneClear(win) != 0) {
        Err_SetLowLevel(EDL_OPENWINDOW);
        lSdl_UnwindOpen(win, false);
        return 1;
    }

    const bool special = lSdl_IsSpecial(win);
    // The auto-forward list keeps its fixed file; every other list gets a fresh temporary file
    // that the download fills.
    const char* path = special ? Sco_GetSpecialFileName(win->Special) : Isy_CreateTmpFile();
    if (path == nullptr || path[0] == '\0') {
        // For an ordinary list a missing temporary file name sets no error here.
        if (special) Err_SetLowLevel(EDL_READTEMP);
        lSdl_UnwindOpen(win, false);
        return 1;
    }
    std::snprintf(info.path, sizeof info.path, "%s", path);
    // A failed download deletes the temporary file; no error is set here.
    if (!special && Imi_DownloadItem(lSdl_ParentList(win), win->Attr.ItemRef, win->Attr.Type, info.path) < 0) {
        lSdl_UnwindOpen(win, true);
        return 1;
    }
    TfStatus status{};
    info.file = xtf_OpenNamedFile(&status, info.path, 1);
    // A negative handle is a failure; resetting it to 0 keeps lSdl_CloseFile from closing it
    // during the unwind.
    if (info.file < 0) {
        info.file = 0;
        Utr_Msgf("dl file error is %d-%d", status.source, status.code);
        Err_SetLowLevel(EDL_READTEMP);
        lSdl_UnwindOpen(win, true);
        return 1;
    }
    if (lSdl_ReadDLFile(win) != 0) {
        lSdl_UnwindOpen(win, true);
        return 1;
    }
    if (addSelf != 0) {
        // The full name is an ORName from the server: stored as it came.
        info.category = DL_FROM;
        const int failed = lSdl_AddAnORName(win, szGlobalFullUserName, 0);
        info.category = DL_TO;
        if (failed != 0) {
            // The list stays open; only the error is set for the caller.
            Err_SetLowLevel(EDL_ADDSELF);
            return 1;
        }
    }
    // The check menu starts from the configured AutoCheck, the same setting lSdl_AddAnORName uses
    // for the status bit of new names.
    lSdl_PaneSetCheck(win, tGlobalConfig.AutoCheck);
    (void)lSdl_PaneShow(win);
    return 0;
}

void Sdl_HideDLWindow(WindowRecord* win)
{
    UTR_FUNC("Sdl_HideDLWindow");
    if (win == nullptr) return;
    DLInfo* info = lSdl_Info(win);
    // SPH_RECIPIENTS is the pane's handle, not a window of its own, so it is never closed here.
    if (!lSdl_InPane(win) && win->Handle != 0 && win->Handle != SPH_RECIPIENTS) {
        int x = 0, y = 0, width = 0, height = 0;
        (void)Wdl_CloseDLWindow(win->Handle, &x, &y, &width, &height);
        // The geometry is kept only while the slot is valid, under the index that Sdl_ShowDLWindow
        // reads it from.
        if (info != nullptr) tGlobalConfig.DLPos[win->Slot] = WindowPos{x, y, width, height};
        --GlobalOpenEditCount;
        win->Handle = 0;
    }
    if (win->State == UWL_STATE_SHOWN) win->State = UWL_STATE_HALFOPEN;
    if (gptCurrentSendWinDL == win) gptCurrentSendWinDL = nullptr;
    // A second hide finds Slot -1 and a handle of 0, and so changes nothing more.
    if (info == nullptr) return;
    gDLsInUse[win->Slot] = 0;
    lSdl_CloseFile(info);
    // The auto-forward list's fixed file is kept; the temporary file of any other list is deleted.
    if (!lSdl_IsSpecial(win) && info->path[0] != '\0') Isy_DeleteFile(info->path);
    std::free(info->lines);
    *info = DLInfo{};
    win->Slot = -1;
}

void Sdl_RaiseWindow(WindowRecord* win)
{
    // A list shown in the pane has no window of its own to raise.
    if (win == nullptr || lSdl_InPane(win) || win->Handle == 0) return;
    (void)Wdl_RaiseWindow(win->Handle);
}

int lSdl_ReadDLFile(WindowRecord* win)
{
    UTR_FUNC("lSdl_ReadDLFile");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    Utr_Msgf("Reading a DL");
    TfStatus status{};
    // Reading starts again from the first record.
    if (xtf_UnreadFile(&status, info->file) != 0) {
        lSdl_ReportFileError(&status);
        return 1;
    }
    LineBatch batch(win);
    int n = 0;
    TfRecord record;
    for (;;) {
        // The position of the record about to be read; it becomes the name's entry in lines.
        const long at = xtf_MarkNextRecord(&status, info->file);
        // A failure to mark or to read is taken as the end of the records; the file size below
        // then sets the end entry.
        if (at < 0 || xtf_ReadRecord(&status, info->file, &record) != 0) break;
        const int type = lSdl_Category(&record);
        if (type == DL_HEADER) {
            Utr_Msgf("DL Header encountered");
        } else if (type == DL_COUNT) {
            Utr_Msgf("DL COUNT encountered");
            // The count record's total is checked before any further names are added, so an
            // oversized list is refused early.
            if (xtf_GetINT16(&status, &record, DL_OFF_TOTAL) > SDL_MAXNAMES) {
                Err_SetLowLevel(EDL_TOOMANYTOSHOW);
                return 1;
            }
        } else if (lSdl_IsNameType(type)) {
            // The names actually read are also capped, since the count record may be missing or
            // disagree.
            if (n >= SDL_MAXNAMES) {
                Err_SetLowLevel(EDL_TOOMANYTOSHOW);
                return 1;
            }
            ++n;
            Utr_Msgf("DL Name %d encountered %s", n, lSdl_NameOf(&record));
            if (lSdl_AddOffsetEntry(&info->lines, static_cast<int>(at), n) != 0 ||
                batch.add(lSdl_MakeDLLine(&record)) != 0) {
                Err_SetLowLevel(EDL_PANEREAD);
                return 1;
            }
        } else {
            Utr_Msgf("UNKNOWN DL RECORD TYPE encountered");
        }
    }
    if (batch.flush() != 0) {
        Err_SetLowLevel(EDL_PANEREAD);
        return 1;
    }
    // The end of the file: where the next appended record starts (behind a
    // damaged record that ended the reading, not at its start).
    struct stat st;
    // The end is taken from the file size rather than from the last record read, so it lies behind
    // a damaged record.
    if (stat(info->path, &st) != 0) {
        status = TfStatus{1, TF_SRC_SYSTEM, errno};
        lSdl_ReportFileError(&status);
        return 1;
    }
    const long end = static_cast<long>(st.st_size);
    // For example, with three names the end goes into lines[4], after lines[1..3].
    if (lSdl_AddOffsetEntry(&info->lines, static_cast<int>(end), n + 1) != 0) {
        Err_SetLowLevel(EDL_GROW);
        return 1;
    }
    // Reading shows what the file holds; whether that differs from the
    // server's copy is for the command that rewrote or saved it to say.
    info->count = n;
    return 0;
}

int lSdl_UpdateDisplay(WindowRecord* win)
{
    UTR_FUNC("lSdl_UpdateDisplay");
    if (lSdl_PaneClear(win) != 0) {
        Err_SetLowLevel(EDL_PANEREDRAW);
        return 1;
    }
    // Unlike lSdl_ShowLines, this reads the whole file again and rebuilds the count and the lines
    // from it.
    if (lSdl_ReadDLFile(win) != 0) return 1;
    if (lSdl_PaneShow(win) != 0) {
        Err_SetLowLevel(EDL_PANEREDRAW);
        return 1;
    }
    return 0;
}

int lSdl_AddAName(WindowRecord* win, const char* text, int position)
{
    UTR_FUNC("lSdl_AddAName");
    char orName[UPA_NAMESIZE];
    // Typed text is parsed into an ORName; a null text parses as an empty one.
    Upa_ParseName(text != nullptr ? text : "", orName);
    return lSdl_AddAnORName(win, orName, position);
}

// Position 0 appends a new line; a position k in 1..count replaces line k by pointing lines[k] at
// the new record, while the old record stays in the file until lSdl_GarbageCollect copies only the
// records that lines names.
int lSdl_AddAnORName(WindowRecord* win, const char* orName, int position)
{
    UTR_FUNC("lSdl_AddAnORName");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    // The limit is checked for replacing as well as for appending.
    if (info->count >= SDL_MAXNAMES) {
        Err_SetLowLevel(EDL_TOOMANYTOADD);
        return 1;
    }
    if (position < 0 || position > info->count) {
        Err_SetLowLevel(EDL_DAMAGED);
        return 1;
    }
    TfStatus status{};
    TfRecord record;
    int next = 0;
    // New names carry the auto-check status bit when AutoCheck is configured.
    const unsigned statusWord = tGlobalConfig.AutoCheck != 0 ? DL_STATUS_AUTOCHECK : 0;
    // The record is built with its counters and ack cleared, with the name and the current
    // category, and is appended at the end of the file.
    if (xtf_InitRecord(&status, &record, static_cast<std::uint32_t>(info->category)) != 0 ||
        xtf_PutINT32(&status, &record, DL_OFF_ALTPOS, 0) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_ALTCOUNT, 0) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_STATUS, static_cast<int>(statusWord)) != 0 ||
        xtf_PutINT32(&status, &record, 16, 0) != 0 || xtf_PutINT16(&status, &record, 20, 0) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_ACK, 0) != 0 ||
        xtf_PutString(&status, &record, DL_OFF_NAME, &next, orName != nullptr ? orName : "") != 0 ||
        xtf_AppendRecord(&status, info->file, &record) != 0) {
        lSdl_ReportFileError(&status);
        return 1;
    }
    const long end = xtf_MarkNextRecord(&status, info->file);
    if (end < 0) {
        lSdl_ReportFileError(&status);
        return 1;
    }
    // The record starts where the file ended before it; taken from the new
    // end so that records appended without a line (a merge that stopped
    // half-way) cannot put the line on the wrong record.
    const int appendedAt = static_cast<int>(end) - static_cast<int>(xtf_GetINT32(&status, &record, 0));
    const char* line = lSdl_MakeDLLine(&record);
    if (position == 0) {
        // The count is raised first because lSdl_AddOffsetEntry writes lines[count]; it is lowered
        // again when that fails.
        ++info->count;
        if (lSdl_AddOffsetEntry(&info->lines, appendedAt, info->count) != 0) {
            --info->count;
            return 1;
        }
        // The pane gets the new line at the new count, with scrollAndCount set to 1.
        if (lSdl_PaneAdd(win, line, 1, info->count, 0, 1) != 0) {
            Err_SetLowLevel(EDL_PANEADD);
            return 1;
        }
    } else {
        // The line keeps its place; the pane's replace flag swaps its text.
        info->lines[position] = appendedAt;
        if (lSdl_PaneAdd(win, line, 1, position, 1, 0) != 0) {
            Err_SetLowLevel(EDL_PANEADD);
            return 1;
        }
    }
    lSdl_PaneSetEdit(win, "");
    // The new end goes after the last line in both cases, so the next append starts after this
    // record.
    if (lSdl_AddOffsetEntry(&info->lines, static_cast<int>(end), info->count + 1) != 0) return 1;
    return 0;
}

int lSdl_DeleteName(WindowRecord* win, const int* positions, int count)
{
    UTR_FUNC("lSdl_DeleteName");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    // From the last to the first, so that with positions in ascending order each deletion leaves
    // the lower indexes still naming the same lines; out-of-range positions are skipped.
    for (int k = count - 1; k >= 0; --k) {
        const int p = positions[k];
        if (p < 1 || p > info->count) continue;
        if (lSdl_PaneDelete(win, p) != 0) {
            Err_SetLowLevel(EDL_PANEDELETE);
            return 1;
        }
        // Elements p+1 .. count+1 (the end of file too) move one down.
        std::memmove(&info->lines[p], &info->lines[p + 1],
                     static_cast<std::size_t>(info->count + 1 - p) * sizeof(int));
        --info->count;
    }
    lSdl_PaneSetEdit(win, "");
    return 0;
}

int lSdl_GetDLName(WindowRecord* win, int position, char** text, int* category)
{
    UTR_FUNC("lSdl_GetDLName");
    *text = nullptr;
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr || position < 1 || position > info->count) return 1;
    TfRecord record;
    if (lSdl_ReadAt(info->file, info->lines[position], &record) != 0) return 1;
    char display[UPA_DISPLAYSIZE];
    lSdl_DisplayName(&record, display);
    // Shown whole, also when it is longer than a typed entry may be: entered
    // again unchanged, it stands for the line's own name (lSdl_ShownName).
    const std::size_t length = std::strlen(display);
    char* out = static_cast<char*>(std::malloc(length + 1));
    if (out == nullptr) {
        Err_SetLowLevel(EDL_GROW);
        return 1;
    }
    std::memcpy(out, display, length + 1);
    *text = out;
    // The category is optional; pass null to skip it.
    if (category != nullptr) *category = lSdl_Category(&record);
    return 0;
}

// Returns 1 and copies the line's ORName when text equals the line's display form exactly, 0 when
// it differs or cannot apply, and -1 when the record cannot be read.
int lSdl_ShownName(WindowRecord* win, int position, const char* text, char* orName)
{
    UTR_FUNC("lSdl_ShownName");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr || text == nullptr || position < 1 || position > info->count) return 0;
    TfRecord record;
    if (lSdl_ReadAt(info->file, info->lines[position], &record) != 0) return -1;
    const char* name = lSdl_NameOf(&record);
    char display[UPA_DISPLAYSIZE];
    Upa_FormatName(name, display);
    if (std::strcmp(display, text) != 0) return 0;
    // A name read from a record is shorter than the record.
    std::snprintf(orName, SDL_HELDNAMESIZE, "%s", name);
    return 1;
}

// The list is rewritten into a new file: the old first record, a count record, then the name
// records in sorted order with their ack and status words adjusted. The counts are filled in, the
// new file is renamed over the old one and reopened, and the lines are redrawn from the new
// positions.
int lSdl_GarbageCollect(WindowRecord* win, int defaultAck)
{
    UTR_FUNC("lSdl_GarbageCollect");
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    gLastCheckAckCount = 0;
    const char* tmp = Isy_CreateTmpFile();
    if (tmp == nullptr) return 1;
    char newPath[1024];
    std::snprintf(newPath, sizeof newPath, "%s", tmp);
    TfStatus status{};
    const TfHandle out = xtf_CreateNamedFile(&status, newPath);
    // Reports the status, closes the new file when it was opened, deletes it, and gives 1.
    auto fail = [&](TfHandle handle) {
        lSdl_ReportFileError(&status);
        TfStatus ignored{};
        if (handle > 0) xtf_CloseFile(&ignored, handle);
        Isy_DeleteFile(newPath);
        return 1;
    };
    if (out < 0) return fail(0);
    TfRecord record;
    if (xtf_UnreadFile(&status, info->file) != 0 || xtf_ReadRecord(&status, info->file, &record) != 0) {
        if (!status.failed) status = TfStatus{1, TF_SRC_FILE, TF_ERR_END_OF_FILE};
        return fail(out);
    }
    if (xtf_AppendRecord(&status, out, &record) != 0) return fail(out);
    // The count record's position is kept so that it can be overwritten with the category counts
    // once every name is copied.
    const long countAt = xtf_MarkNextRecord(&status, out);
    // The total is written now, while the category counts are written as 0 and filled in after the
    // copy.
    if (countAt < 0 || xtf_InitRecord(&status, &record, DL_COUNT) != 0 ||
        xtf_PutINT32(&status, &record, 16, 0) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_TOTAL, info->count) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_NFROM, 0) != 0 || xtf_PutINT16(&status, &record, DL_OFF_NTO, 0) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_NCC, 0) != 0 || xtf_PutINT16(&status, &record, DL_OFF_NBCC, 0) != 0 ||
        xtf_PutINT16(&status, &record, 30, 0) != 0 || xtf_PutINT32(&status, &record, 32, 0) != 0 ||
        xtf_AppendRecord(&status, out, &record) != 0)
        return fail(out);

    // The new positions are kept apart until the new file replaces the old
    // one, so that a failure leaves the list as it was.
    int* sorted = static_cast<int*>(std::malloc(static_cast<std::size_t>(info->count + 2) * sizeof(int)));
    if (sorted == nullptr) {
        TfStatus ignored{};
        xtf_CloseFile(&ignored, out);
        Isy_DeleteFile(newPath);
        Err_SetLowLevel(EDL_GROW);
        return 1;
    }
    std::memcpy(sorted, info->lines, static_cast<std::size_t>(info->count + 2) * sizeof(int));
    // Sorted by category, then by name.
    lSdl_SortIn(info->file, sorted, info->count);
    int perCategory[4] = {0, 0, 0, 0};
    for (int i = 1; i <= info->count; ++i) {
        if (xtf_GotoRecord(&status, info->file, sorted[i]) != 0 ||
            xtf_ReadRecord(&status, info->file, &record) != 0) {
            if (!status.failed) status = TfStatus{1, TF_SRC_FILE, TF_ERR_END_OF_FILE};
            std::free(sorted);
            return fail(out);
        }
        const long at = xtf_MarkNextRecord(&status, out);
        unsigned ack = static_cast<unsigned>(xtf_GetINT16(&status, &record, DL_OFF_ACK));
        // A record that already has an ack level keeps it and is counted; any other record gets
        // defaultAck's level bits, with its other ack bits kept.
        if ((ack & DL_ACK_LEVELMASK) != 0) {
            ++gLastCheckAckCount;
        } else {
            ack = (ack & ~DL_ACK_LEVELMASK) | (static_cast<unsigned>(defaultAck) & DL_ACK_LEVELMASK);
        }
        const unsigned word = static_cast<unsigned>(xtf_GetINT16(&status, &record, DL_OFF_STATUS));
        // The status level bits and the alt count are cleared on every copied record.
        if (at < 0 || xtf_PutINT16(&status, &record, DL_OFF_ACK, static_cast<int>(ack)) != 0 ||
            xtf_PutINT16(&status, &record, DL_OFF_STATUS, static_cast<int>(word & ~DL_STATUS_LEVELMASK)) != 0 ||
            xtf_PutINT16(&status, &record, DL_OFF_ALTCOUNT, 0) != 0 || xtf_AppendRecord(&status, out, &record) != 0) {
            std::free(sorted);
            return fail(out);
        }
        // From here sorted[i] holds the record's position in the new file.
        sorted[i] = static_cast<int>(at);
        // Only the four name categories are counted; other types are copied but counted nowhere.
        switch (lSdl_Category(&record)) {
        case DL_FROM: ++perCategory[0]; break;
        case DL_TO: ++perCategory[1]; break;
        case DL_CC: ++perCategory[2]; break;
        case DL_BCC: ++perCategory[3]; break;
        default: break;
        }
    }
    const long end = xtf_MarkNextRecord(&status, out);
    // The count record is found again at countAt and overwritten with the four category counts.
    if (end < 0 || xtf_GotoRecord(&status, out, countAt) != 0 || xtf_ReadRecord(&status, out, &record) != 0 ||
        xtf_UnreadRecord(&status, out) != 0 || xtf_PutINT16(&status, &record, DL_OFF_NFROM, perCategory[0]) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_NTO, perCategory[1]) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_NCC, perCategory[2]) != 0 ||
        xtf_PutINT16(&status, &record, DL_OFF_NBCC, perCategory[3]) != 0 ||
        xtf_OverwriteRecord(&status, out, &record) != 0) {
        std::free(sorted);
        return fail(out);
    }
    sorted[info->count + 1] = static_cast<int>(end);
    // The new file is closed before the rename, so the rename moves a complete file.
    if (xtf_CloseFile(&status, out) != 0) {
        std::free(sorted);
        return fail(0);
    }
    // The new file takes the old one's place in one step, nothing deleted
    // first: when it cannot, the old file stays, still open, and the
    // window's list with it.
    if (std::rename(newPath, info->path) != 0) {
        const TfStatus failed{1, TF_SRC_SYSTEM, errno};
        std::free(sorted);
        Isy_DeleteFile(newPath);
        lSdl_ReportFileError(&failed);
        return 1;
    }
    // The old handle is closed only after the rename; the reopen then opens the new file under the
    // old path.
    lSdl_CloseFile(info);
    info->file = xtf_OpenNamedFile(&status, info->path, 1);
    // The file is already renamed but cannot be opened, so the list is left without an open file.
    if (info->file < 0) {
        info->file = 0;
        std::free(sorted);
        Err_SetLowLevel(EDL_LOST);
        return 1;
    }
    // Entries 1..count+1 are copied; entry 0, the capacity, is kept. The array already holds count
    // + 2 entries, since the end entry was set earlier.
    std::memcpy(info->lines + 1, sorted + 1, static_cast<std::size_t>(info->count + 1) * sizeof(int));
    std::free(sorted);
    // The lines follow the new order at once: a step of the caller that fails
    // after the rewrite leaves line k naming record k.
    return lSdl_ShowLines(win, info);
}

int lSdl_UploadFile(WindowRecord* win)
{
    UTR_FUNC("lSdl_UploadFile");
    // Nothing is rewritten or sent while the container holds no list; the
    // window keeps the list as it is.
    if (!lSdl_IsSpecial(win) && Ucc_EnsureListHeld(win->Parent) != 0) return 1;
    // Every upload first rewrites the list in sorted order, with defaultAck 0.
    if (lSdl_GarbageCollect(win, 0) != 0) return 1;
    // The auto-forward list is only rewritten in its fixed file; nothing is uploaded.
    if (lSdl_IsSpecial(win)) return 0;
    DLInfo* info = lSdl_Info(win);
    // The record file is flushed on close only; the upload reads the file.
    TfStatus status{};
    if (xtf_FlushFile(&status, info->file) != 0) {
        lSdl_ReportFileError(&status);
        return 1;
    }
    return Imi_UploadReplacementItem(lSdl_ParentList(win), win->Attr.ItemRef, win->Attr.Type, info->path) != 0 ? 1
                                                                                                                : 0;
}

// Fewer than two names need no sort; the cached sort is tried first and the direct one used only
// when its arrays cannot be had.
void lSdl_SortNames(int* positions, int count)
{
    if (positions == nullptr || count < 2) return;
    if (lSdl_CacheQSort(positions, count)) return;
    std::qsort(positions + 1, static_cast<std::size_t>(count), sizeof(int), lSdl_NameCompare);
}

// Element 0 of the array is its own capacity, so usable indexes are 1..a[0]-1. The array grows by
// SDL_GROWBY until index fits: with a[0] equal to SDL_GROWBY and index equal to SDL_GROWBY, one
// growth to twice that is enough.
int lSdl_AddOffsetEntry(int** array, int position, int index)
{
    Utr_Msgf("Asked to add the offset %ld, to offset entry no. %d", static_cast<long>(position), index);
    int* a = *array;
    Utr_Msgf("Current offset list length is %d", a[0]);
    while (index >= a[0]) {
        const long capacity = static_cast<long>(a[0]) + SDL_GROWBY;
        int* grown = static_cast<int*>(std::realloc(a, static_cast<std::size_t>(capacity) * sizeof(int)));
        if (grown == nullptr) {
            Err_SetLowLevel(EDL_GROW);
            return 1;
        }
        a = grown;
        a[0] = static_cast<int>(capacity);
        *array = a;
        Utr_Msgf("Expanded Offset list to %ld elements (%d bytes)", capacity, static_cast<int>(capacity * sizeof(int)));
    }
    a[index] = position;
    return 0;
}

// The line is built in gLine, which the next call overwrites; LineBatch copies each line before
// asking for the next.
const char* lSdl_MakeDLLine(const TfRecord* record)
{
    TfRecord copy = *record;
    TfStatus status{};
    const unsigned flags = static_cast<unsigned>(xtf_GetINT16(&status, &copy, DL_OFF_STATUS));
    Utr_Msgf("formatting name record with flags value of %d", static_cast<int>(flags));
    const unsigned level = (flags & DL_STATUS_LEVELMASK) >> DL_STATUS_LEVELSHIFT;
    Utr_Msgf("name's error level is %d", static_cast<int>(level));
    // Level 0 and levels above 4 show no marker.
    const int marker = level >= 1 && level <= 3 ? TDL_MARK_ERROR : level == 4 ? TDL_MARK_ALT : TDL_MARK_NONE;
    const unsigned ack = static_cast<unsigned>(xtf_GetINT16(&status, &copy, DL_OFF_ACK));
    const unsigned ackLevel = ack & DL_ACK_LEVELMASK;
    Utr_Msgf("Ack level is %d", static_cast<int>(ackLevel));
    char display[UPA_DISPLAYSIZE];
    lSdl_DisplayName(&copy, display);
    const char* suffix = ackLevel == DL_ACK_REPLY      ? Cat_Text(CAT_SET_UI, TDL_ACK_REPLY)
                         : ackLevel == DL_ACK_READ     ? Cat_Text(CAT_SET_UI, TDL_ACK_READ)
                         : ackLevel == DL_ACK_DELIVERY ? Cat_Text(CAT_SET_UI, TDL_ACK_DELIVERY)
                                                       : "";
    // Marker, category, display name, ack suffix and non-delivery suffix, in that order, cut to
    // the size of gLine.
    std::snprintf(gLine, sizeof gLine, "%s%s%s%s%s", Cat_Text(CAT_SET_UI, marker),
                  lSdl_GetCategoryString(lSdl_Category(&copy)), display, suffix,
                  (ack & DL_ACK_NONDELIVERYOFF) != 0 ? Cat_Text(CAT_SET_UI, TDL_NONDELIVERYOFF) : "");
    return gLine;
}

const char* lSdl_GetCategoryString(int category)
{
    switch (category) {
    case DL_FROM: return Cat_Text(CAT_SET_UI, TDL_FROM);
    case DL_CC: return Cat_Text(CAT_SET_UI, TDL_CC);
    case DL_BCC: return Cat_Text(CAT_SET_UI, TDL_BCC);
    // Any category other than the four shows as To.
    default: return Cat_Text(CAT_SET_UI, TDL_TO);
    }
}

int lSdl_GetNextCategory(int category)
{
    // Steps From, To, CC, BCC and back to From; any other value goes to To.
    switch (category) {
    case DL_FROM: return DL_TO;
    case DL_TO: return DL_CC;
    case DL_CC: return DL_BCC;
    case DL_BCC: return DL_FROM;
    default: return DL_TO;
    }
}

void lSdl_ChangeCategory(WindowRecord* win, int category)
{
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return;
    // The category applies to the names added after this.
    info->category = category;
    lSdl_PaneSetCategory(win, lSdl_GetCategoryString(category));
}

void lSdl_ReportFileError(const TfStatus* status)
{
    Utr_Msgf("dl file error is %d-%d", status->source, status->code);
    // The source and code from the status travel with EDL_FILE to the caller.
    Err_SetLowLevel(EDL_FILE, status->source, status->code);
}
