// The distribution-list logic: name checks with the server and the choice
// of alternative names.
#include "sdistl.h"
#include "sdistl_local.h"

#include "catalog.h"
#include "daltern.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "isystem.h"
#include "sdialogs.h"
#include "uparse.h"
#include "utrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the path of the current name-check file. Imi_CheckName fills it. A non-empty value means a
// file exists that lSdl_AlternatesDone, or the no-alternatives path, deletes and then empties.
char gszAlternativesFile[1024] = "";
TfHandle gAlternativesFileHandle = 0;
// Slot [0] holds the capacity, set to SDL_GROWBY and grown by lSdl_AddOffsetEntry. Slots [1..n]
// hold the record positions of the alternatives that can be chosen, in sorted order.
// lSdl_FindAlternName indexes it by the dialog's line numbers.
int* gtAltOffsets = nullptr;
// The list line a chosen alternative replaces, or 0 to append. It is set before the dialog is
// shown and reset to 0 after each choice.
int gAlternativeName = 0;
WindowHandle gptCallingDLWindowHandle = 0;

namespace {

// The file the alternatives are read from: the name-check file while it is
// open, else the list's own file.
TfHandle lSdl_AltSource(const DLInfo* info)
{
    return gAlternativesFileHandle != 0 ? gAlternativesFileHandle : info->file;
}

void lSdl_FreeAltOffsets()
{
    // std::free on a null pointer does nothing, so this can be called more than once.
    std::free(gtAltOffsets);
    gtAltOffsets = nullptr;
}

// Reads an alternative and gives its ORName (UPA_NAMESIZE bytes); 0, or 1
// with 1407 set (also for a record that has no name, or one longer than an
// ORName).
int lSdl_ReadAlternative(TfHandle file, long position, char* orName)
{
    TfRecord record;
    if (lSdl_ReadAt(file, position, &record) != 0) return 1;
    TfStatus status{};
    int next = 0;
    const char* name = xtf_GetStrPtr(&status, &record, DL_OFF_NAME, &next);
    // This length check is the only bound on the copy below, so it must stay ahead of the memcpy.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > static_cast<std::size_t>(UPA_MAXNAME)) {
        const TfStatus noName{1, TF_SRC_RECORD, TF_ERR_FIELD_OUTSIDE};
        lSdl_ReportFileError(&noName);
        return 1;
    }
    // The copy takes the terminating NUL as well.
    std::memcpy(orName, name, std::strlen(name) + 1);
    return 0;
}

}  // namespace

int lSdl_CheckName(WindowRecord* win, const char* text, int position)
{
    UTR_FUNC("lSdl_CheckName");
    char orName[UPA_NAMESIZE];
    // A null text is parsed as an empty string.
    Upa_ParseName(text != nullptr ? text : "", orName);
    return lSdl_CheckORName(win, orName, position);
}

int lSdl_CheckORName(WindowRecord* win, const char* name, int position)
{
    UTR_FUNC("lSdl_CheckORName");
    // There is only one global set of name-check state, so whatever a previous check left open or
    // on disk is discarded first.
    if (gAlternativesFileHandle != 0 || gszAlternativesFile[0] != '\0') lSdl_AlternatesDone();
    // The server gives its own form of the name back in the same buffer.
    char orName[UPA_NAMESIZE];
    std::snprintf(orName, sizeof orName, "%s", name != nullptr ? name : "");
    int count = 0;
    // On return, count is the number of alternatives the server offers and gszAlternativesFile
    // names the file holding them. A result of 0 is a failure. A result of 2 ends the check as
    // done, with nothing added here.
    const int result = Imi_CheckName(orName, gszAlternativesFile, &count);
    if (result == 0) return 1;
    if (result == 2) return 0;
    if (count <= 0) {
        // A valid name has no name-check file; one named all the same is
        // not left behind.
        if (gszAlternativesFile[0] != '\0') Isy_DeleteFile(gszAlternativesFile);
        gszAlternativesFile[0] = '\0';
        // The server's form itself: its display form may read back as
        // another name.
        return lSdl_AddAnORName(win, orName, position);
    }
    TfStatus status{};
    gAlternativesFileHandle = xtf_OpenNamedFile(&status, gszAlternativesFile, 0);
    // The handle is put back to 0 because the rest of this code reads any non-zero handle as an
    // open file.
    if (gAlternativesFileHandle < 0) {
        gAlternativesFileHandle = 0;
        Isy_DeleteFile(gszAlternativesFile);
        gszAlternativesFile[0] = '\0';
        Err_SetLowLevel(EDL_ALTFILE);
        return 1;
    }
    // A non-zero count selects the branch that scans the new name-check file rather than the
    // list's own line.
    return lSdl_DisplayAlternatives(win, position, count);
}

int lSdl_DisplayAlternatives(WindowRecord* win, int position, int count)
{
    UTR_FUNC("lSdl_DisplayAlternatives");
    // There are two ways in. With count 0 (the Alternatives command), the start and number come
    // from the fields stored on list line position. With count > 0, they come from the first
    // DL_ALTERNATIVE record of the name-check file.
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return 1;
    lSdl_FreeAltOffsets();
    gtAltOffsets = static_cast<int*>(std::calloc(SDL_GROWBY, sizeof(int)));
    if (gtAltOffsets == nullptr) {
        Err_SetLowLevel(EDL_ALTWINDOW);
        return 1;
    }
    gtAltOffsets[0] = SDL_GROWBY;
    TfStatus status{};
    TfRecord record;
    long start = 0;
    int n = count;
    // The position is checked against 1..info->count before info->lines is indexed.
    if (n == 0) {
        if (position < 1 || position > info->count) {
            lSdl_FreeAltOffsets();
            Err_SetLowLevel(EDL_DAMAGED);
            return 1;
        }
        if (lSdl_ReadAt(info->file, info->lines[position], &record) != 0) {
            lSdl_FreeAltOffsets();
            return 1;
        }
        start = xtf_GetINT32(&status, &record, DL_OFF_ALTPOS);
        n = xtf_GetINT16(&status, &record, DL_OFF_ALTCOUNT);
        if (n == 0) {
            lSdl_FreeAltOffsets();
            Err_SetLowLevel(EDL_NOALTERNATIVES);
            return 1;
        }
        if (xtf_GotoRecord(&status, info->file, start) != 0) {
            lSdl_ReportFileError(&status);
            lSdl_FreeAltOffsets();
            return 1;
        }
    } else {
        bool found = false;
        // The name-check file is rewound and scanned record by record. Records before the first
        // DL_ALTERNATIVE are skipped, and that record's position becomes start.
        if (xtf_UnreadFile(&status, gAlternativesFileHandle) == 0) {
            for (;;) {
                const long at = xtf_MarkNextRecord(&status, gAlternativesFileHandle);
                if (at < 0 || xtf_ReadRecord(&status, gAlternativesFileHandle, &record) != 0) break;
                if (xtf_GetINT32(&status, &record, 4) == DL_ALTERNATIVE) {
                    start = at;
                    // The record is stepped back over so the file is left where the alternatives
                    // begin. found counts only if that step succeeds.
                    found = xtf_UnreadRecord(&status, gAlternativesFileHandle) == 0;
                    break;
                }
            }
        }
        if (!found) {
            // A scan that runs out without a file error is reported as end of file, so the user
            // still gets a message.
            if (!status.failed) status = TfStatus{1, TF_SRC_FILE, TF_ERR_END_OF_FILE};
            lSdl_AlternatesDone();
            lSdl_ReportFileError(&status);
            return 1;
        }
    }
    // The limit applies to both sources, so a count stored on a line is refused the same way as
    // one from the server.
    if (n > SDL_MAXALTERNATIVES) {
        lSdl_AlternatesDone();
        Err_SetLowLevel(EDL_TOOMANYALTS);
        return 1;
    }
    const TfHandle source = lSdl_AltSource(info);
    // The positions first: the dialog comes only for alternatives that can
    // all be read, and nothing is left behind when they cannot. One longer
    // than a name holds cannot be chosen: it is left out, and the dialog
    // says how many were; when that is every one, there is no dialog.
    if (xtf_GotoRecord(&status, source, start) != 0) {
        lSdl_ReportFileError(&status);
        lSdl_AlternatesDone();
        return 1;
    }
    const int offered = n;
    int usable = 0;
    // Each usable alternative takes the next slot through ++usable, so slots stay contiguous. For
    // example, with 3 offered and the second too long: [1] holds the first, [2] the third, and
    // usable is 2.
    for (int i = 1; i <= offered; ++i) {
        const long at = xtf_MarkNextRecord(&status, source);
        int next = 0;
        const char* name = nullptr;
        if (at < 0 || xtf_ReadRecord(&status, source, &record) != 0 ||
            (name = xtf_GetStrPtr(&status, &record, DL_OFF_NAME, &next)) == nullptr || name[0] == '\0') {
            // A record that cannot be read, or has no name, aborts everything. Only an over-long
            // name is skipped.
            if (!status.failed) status = TfStatus{1, TF_SRC_FILE, TF_ERR_END_OF_FILE};
            lSdl_ReportFileError(&status);
            lSdl_AlternatesDone();
            return 1;
        }
        if (std::strlen(name) > static_cast<std::size_t>(UPA_MAXNAME)) {
            Utr_Msgf("alternative %d left out: %zu characters", i, std::strlen(name));
            continue;
        }
        if (lSdl_AddOffsetEntry(&gtAltOffsets, static_cast<int>(at), ++usable) != 0) {
            Err_SetLowLevel(EDL_ALTWINDOW);
            lSdl_AlternatesDone();
            return 1;
        }
    }
    if (usable == 0) {
        lSdl_AlternatesDone();
        Err_SetLowLevel(EDL_ALTSTOOLONG, offered, UPA_MAXNAME);
        return 1;
    }
    n = usable;
    // Alternatives all carry the same category: the sort goes by name.
    lSdl_SortIn(source, gtAltOffsets, n);
    // Both globals are set before the window appears, because the dialog's answers come back as
    // later commands that rely on them.
    gAlternativeName = position;
    gptCallingDLWindowHandle = win->Handle;
    if (Wat_ShowAlternativesWindow(win->Handle) != 0) {
        Err_SetLowLevel(EDL_ALTWINDOW);
        lSdl_AlternatesDone();
        return 1;
    }
    // A step that fails once the dialog is up takes it down again, half
    // filled as it is, with the name-check file: nothing is chosen.
    auto failShown = [](int message) {
        if (message != 0) Err_SetLowLevel(message);
        Wat_CloseAlternativesWindow();
        lSdl_AlternatesDone();
        return 1;
    };
    // The margin of UPA_DISPLAYSIZE is needed because the first name of a batch is always added,
    // even when it alone reaches SDL_BATCHBYTES.
    char batch[SDL_BATCHBYTES + UPA_DISPLAYSIZE];
    int used = 0;
    int inBatch = 0;
    for (int i = 1; i <= n; ++i) {
        char orName[UPA_NAMESIZE];
        // Only positions were kept, so each name is read again here.
        if (lSdl_ReadAlternative(source, gtAltOffsets[i], orName) != 0) return failShown(0);
        char display[UPA_DISPLAYSIZE];
        Upa_FormatName(orName, display);
        const int length = static_cast<int>(std::strlen(display));
        // The batch is flushed before it would reach the limit. For example, with used at 1990 and
        // a 12-character name: 1990 + 13 = 2003, which is at least 2000, so the 1990 bytes go
        // first.
        if (inBatch > 0 && used + length + 1 >= SDL_BATCHBYTES) {
            if (Wat_AddNames(inBatch, batch) != 0) return failShown(EDL_ALTWINDOW);
            used = 0;
            inBatch = 0;
        }
        // Names are packed as consecutive NUL-terminated strings, and inBatch counts them for
        // Wat_AddNames.
        std::memcpy(batch + used, display, static_cast<std::size_t>(length) + 1);
        used += length + 1;
        ++inBatch;
    }
    if (inBatch > 0 && Wat_AddNames(inBatch, batch) != 0) return failShown(EDL_ALTWINDOW);
    if (usable < offered) {
        char note[300];
        Cat_Format(note, sizeof note, CAT_SET_UI, TDL_ALTSLEFTOUT, UPA_MAXNAME, offered - usable);
        if (Wat_SetNote(note) != 0) return failShown(EDL_ALTWINDOW);
    }
    if (Wat_ShowNames() != 0) return failShown(EDL_ALTWINDOW);
    return 0;
}

int lSdl_FindAlternName(WindowRecord* win, const int* positions, int count)
{
    UTR_FUNC("lSdl_FindAlternName");
    DLInfo* info = lSdl_Info(win);
    int failed = 0;
    // The positions are the dialog's line numbers, not list lines. Without offsets (the dialog was
    // already answered or closed), nothing can be chosen.
    if (info == nullptr || gtAltOffsets == nullptr) {
        failed = 1;
        Err_SetLowLevel(EDL_ALTWINDOW);
    }
    const TfHandle source = failed == 0 ? lSdl_AltSource(info) : 0;
    for (int k = 0; k < count && failed == 0; ++k) {
        const int line = positions[k];
        // gtAltOffsets[0] is the capacity, so a valid line is below it, and an unused slot reads
        // 0.
        if (line < 1 || line >= gtAltOffsets[0] || gtAltOffsets[line] == 0) continue;
        char orName[UPA_NAMESIZE];
        if (lSdl_ReadAlternative(source, gtAltOffsets[line], orName) != 0) {
            // The error record from the failed read is saved and restored around the cleanup, so
            // that read's message is the one reported.
            if (gAlternativesFileHandle != 0) {
                const GlobalErrorRecord saved = tGlobalError;
                lSdl_AlternatesDone();
                tGlobalError = saved;
            }
            failed = 1;
            break;
        }
        // If the replaced line no longer exists, for example because names were deleted while the
        // dialog was up, the choice is appended instead.
        if (gAlternativeName > info->count) gAlternativeName = 0;
        // The chosen name as the server gave it, not as its display form
        // reads.
        if (lSdl_AddAnORName(win, orName, gAlternativeName) != 0) failed = 1;
        // Only the first alternative chosen replaces the line. Any further ones in the same answer
        // are appended.
        gAlternativeName = 0;
    }
    // The offsets are freed whatever happened, so a second answer finds none. The name-check file
    // stays open until SDL_CMD_ALTDONE.
    lSdl_FreeAltOffsets();
    return failed;
}

void lSdl_AlternatesDone()
{
    UTR_FUNC("lSdl_AlternatesDone");
    if (gAlternativesFileHandle != 0) {
        TfStatus status{};
        // The close status is ignored: the handle is cleared and the file deleted regardless.
        xtf_CloseFile(&status, gAlternativesFileHandle);
        gAlternativesFileHandle = 0;
    }
    if (gszAlternativesFile[0] != '\0') {
        Isy_DeleteFile(gszAlternativesFile);
        gszAlternativesFile[0] = '\0';
    }
    lSdl_FreeAltOffsets();
}

int lSdl_CheckDL(WindowRecord* win, int interactive, int defaultAck)
{
    UTR_FUNC("lSdl_CheckDL");
    // Returns -1 on failure, else the number of names the server flagged.
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return -1;
    if (lSdl_GarbageCollect(win, defaultAck) != 0) return -1;
    TfStatus status{};
    // The file is closed so that Imi_CheckDL works on the rewritten file by its path. It is then
    // reopened read-write in every case.
    xtf_CloseFile(&status, info->file);
    info->file = 0;
    const int errors = Imi_CheckDL(info->path, interactive);
    info->file = xtf_OpenNamedFile(&status, info->path, 1);
    if (info->file < 0) {
        info->file = 0;
        // A reopen failure is reported only when the check itself succeeded, so it does not
        // overwrite the check's own error.
        if (errors >= 0) lSdl_ReportFileError(&status);
        return -1;
    }
    if (errors < 0) {
        const GlobalErrorRecord saved = tGlobalError;
        (void)lSdl_UpdateDisplay(win);
        tGlobalError = saved;
        return -1;
    }
    // The display is refreshed only when names were flagged (their status words changed) or when
    // the user asked for the check.
    if (errors > 0 || interactive == 1) {
        if (lSdl_UpdateDisplay(win) != 0) return -1;
    }
    // An interactive check always reports its count, including zero.
    if (interactive == 1) {
        char question[300];
        Cat_Format(question, sizeof question, CAT_SET_UI, TDL_ERRORCOUNT, errors);
        (void)Sdg_StandardDialog(question, Cat_Text(CAT_SET_UI, TDL_ERRORCOUNT_OK), "", "");
    }
    return errors;
}

int Sdl_UploadAndCheckDL(int* ownLevelCount, int ackLevel)
{
    UTR_FUNC("Sdl_UploadAndCheckDL");
    WindowRecord* win = gptCurrentSendWinDL;
    DLInfo* info = lSdl_Info(win);
    if (info == nullptr) return -1;
    // An empty list is refused before any rewrite or server call.
    if (info->count == 0) {
        Err_SetLowLevel(EDL_NORECIPIENTS);
        return -1;
    }
    const int errors = lSdl_CheckDL(win, 0, ackLevel);
    // The count comes from the rewrite inside lSdl_CheckDL and is given even when the check then
    // fails.
    if (ownLevelCount != nullptr) *ownLevelCount = gLastCheckAckCount;
    if (errors < 0) return -1;
    // When names were flagged, the count is returned and the server item is left as it was.
    if (errors == 0) {
        if (Ucc_EnsureListHeld(win->Parent) != 0) return -1;
        // If the replace fails, the display is refreshed but the replace's error is kept.
        if (Imi_ReplaceDLItem(lSdl_ParentList(win), win->Attr.ItemRef) != 0) {
            const GlobalErrorRecord saved = tGlobalError;
            (void)lSdl_UpdateDisplay(win);
            tGlobalError = saved;
            return -1;
        }
    }
    return errors;
}
