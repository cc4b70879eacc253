// The mail-server interface: file contents moved between local files and the
// server (uploads through the host work file, downloads of named host
// files), the numbered server files, the empty distribution list, and the
// server's checks of names and distribution lists.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalog.h"
#include "errrec.h"
#include "extf.h"
#include "exuak.h"
#include "gconfig.h"
#include "iserver.h"
#include "iserver_local.h"
#include "isystem.h"
#include "sessionlink.h"
#include "uparse.h"
#include "utrace.h"

using imi_local::copyField;
using imi_local::exchange;
using imi_local::fieldInt;
using imi_local::fieldLong;

namespace {

// Transfer flags of the library.
constexpr int IMI_XFER_ITEM = 4;
constexpr int IMI_XFER_SERVERFILE = 1;
constexpr int IMI_XFER_ALTERNATIVES = 0;

// Server errors of this module.
constexpr int IMI_ERR_NOFILE = 4202;
constexpr int IMI_ERR_TOOMANYALTS = 4521;
constexpr int IMI_ERR_LONGCHECK = 4522;

// The message of an ambiguous name.
constexpr int IMI_MSG_AMBIGUOUS = 1025;

// Record types of a distribution list.
constexpr int IMI_DL_HEADER = 1100;
constexpr int IMI_DL_COUNT = 20010;
constexpr int IMI_DL_FROM = 22000;

#define IMI_HEAD(code) {0 | UAL_INT, (code)}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}

// Latch, then the library's upload of localFile to the host work file.
int uploadToWorkFile(const char* localFile, int flags)
{
    UalStatus status{};
    if (fatalUALerror || ual_sendfile(&status, localFile, gszHostWorkFile, flags) != 0) {
        lImi_ReportFailure(&status);
        return 1;
    }
    return 0;
}

// Latch, then the library's download of hostFile into localFile.
int downloadFromHost(const char* hostFile, const char* localFile, int flags)
{
    UalStatus status{};
    if (fatalUALerror || ual_recvfile(&status, localFile, hostFile, flags) != 0) {
        lImi_ReportFailure(&status);
        return 1;
    }
    return 0;
}

// Reports a failed system call on a local file as a failed library call of
// the file class (ENOSPC is the full disk).
void reportFileError(int error)
{
    UalStatus status{};
    status.failed = 1;
    status.errclass = UAL_CLASS_FILE;
    status.code = error;
    lImi_ReportFailure(&status);
}

// Replaces localFile whole or not at all (the shared replacement of
// isystem, which keeps the old file's owner, group, mode and links): fill
// writes the new content into a file of its own and reports its own
// failure; only when it succeeded does that content replace the old file
// (the file a link names). On any failure the old file stays as it was and
// the new content is removed. 0 done, 1 failed.
template <typename Fill>
int replaceWhole(const char* localFile, Fill fill)
{
    if (localFile == nullptr || localFile[0] == '\0') return 1;
    IsyReplace replace;
    if (Isy_BeginReplace(localFile, S_IRUSR | S_IWUSR, &replace) != 0) return 1;
    // The transfer writes the file by its name.
    const bool closed = ::close(replace.fd) == 0;
    replace.fd = -1;
    if (!closed) {
        reportFileError(errno);
        Isy_AbandonReplace(&replace);
        return 1;
    }
    const char* received = Isy_ReplaceFileName(&replace);
    if (received == nullptr || !fill(received)) {
        Isy_AbandonReplace(&replace);
        return 1;
    }
    return Isy_CommitReplace(&replace) != 0 ? 1 : 0;
}

}  // namespace

int Imi_UploadNewItem(int itemType, const char* localFile, const char* title, int containerList)
{
    UTR_FUNC("Imi_UploadNewItem");
    if (uploadToWorkFile(localFile, IMI_XFER_ITEM) != 0) return 1;
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    return exchange(&status, buffer, fields,
                    {IMI_HEAD(154),
                     {3 | UAL_INT, containerList},
                     {4 | UAL_ULONG, 1ul},
                     {5 | UAL_INT, itemType},
                     {6 | UAL_INT, itemType},
                     {7 | UAL_TEXT, static_cast<const char*>(gszHostWorkFile)},
                     {8 | UAL_TEXT, title != nullptr ? title : ""}});
}

int Imi_UploadReplacementItem(int list, unsigned long item, int itemType, const char* localFile)
{
    UTR_FUNC("Imi_UploadReplacementItem");
    if (uploadToWorkFile(localFile, IMI_XFER_ITEM) != 0) return 1;
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    return exchange(&status, buffer, fields,
                    {IMI_HEAD(164),
                     {3 | UAL_INT, list},
                     {4 | UAL_ULONG, item},
                     {5 | UAL_ULONG, 2ul},
                     {6 | UAL_ULONG, 2ul},
                     {7 | UAL_INT, itemType},
                     {8 | UAL_TEXT, static_cast<const char*>(gszHostWorkFile)}});
}

long Imi_DownloadItem(int list, unsigned long item, int itemType, const char* localFile)
{
    UTR_FUNC("Imi_DownloadItem");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(170),
                  {3 | UAL_INT, list},
                  {4 | UAL_ULONG, item},
                  {5 | UAL_ULONG, 2ul},
                  {6 | UAL_INT, itemType},
                  {7 | UAL_TEXT, static_cast<const char*>(gszHostWorkFile)}}) != 0)
        return -1;
    // A size below 0 is none (-1 would read as a failed download).
    const long size = std::max(0L, fieldLong(fields[7]));
    char hostFile[IMI_HOSTFILESIZE];
    copyField(hostFile, sizeof hostFile, fields[8]);
    if (downloadFromHost(hostFile, localFile, IMI_XFER_ITEM) != 0) return -1;
    lImi_DeleteHostFile(hostFile);
    return size;
}

int Imi_GetFile(int fileNumber, const char* localFile, int flagA, int action, int flagB)
{
    UTR_FUNC("Imi_GetFile");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    const unsigned long flags = (flagA ? 2ul : 0ul) | (flagB ? 4ul : 0ul);
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(171),
                  {3 | UAL_ULONG, flags},
                  {4 | UAL_INT, fileNumber},
                  {5 | UAL_INT, action},
                  {7 | UAL_INT, 210}}) != 0) {
        if (fieldInt(fields[4]) == IMI_ERR_NOFILE) {
            tGlobalError.lowNumber = 0;
            return 2;
        }
        return 0;
    }
    char hostFile[IMI_HOSTFILESIZE];
    copyField(hostFile, sizeof hostFile, fields[7]);
    if (downloadFromHost(hostFile, localFile, IMI_XFER_SERVERFILE) != 0) return 0;
    lImi_DeleteHostFile(hostFile);
    return 1;
}

int Imi_PutFile(int fileNumber, const char* localFile, int action, int flag, ImiOutcome* outcome)
{
    UTR_FUNC("Imi_PutFile");
    if (uploadToWorkFile(localFile, IMI_XFER_SERVERFILE) != 0) {
        if (outcome != nullptr) *outcome = IMI_OUTCOME_NOTSENT;  // the store itself was never asked for
        return 1;
    }
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    return exchange(&status, buffer, fields,
                    {IMI_HEAD(172),
                     {3 | UAL_ULONG, flag ? 5ul : 1ul},
                     {4 | UAL_TEXT, static_cast<const char*>(gszHostWorkFile)},
                     {5 | UAL_INT, fileNumber},
                     {6 | UAL_INT, action}},
                    outcome);
}

int Imi_DownloadTypes(const char* localFile)
{
    UTR_FUNC("Imi_DownloadTypes");
    return replaceWhole(localFile, [](const char* tmp) {
        return Imi_GetFile(IMI_FILE_TYPES, tmp, 1, 0, 1) == 1;
    });
}

void lImi_DeleteHostFile(const char* hostFile)
{
    UTR_FUNC("lImi_DeleteHostFile");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(173), {3 | UAL_INT, 0}, {4 | UAL_TEXT, hostFile != nullptr ? hostFile : ""}}) != 0)
        Utr_Msgf("Failed to delete host file %s", hostFile != nullptr ? hostFile : "");
}

int Imi_CreateBlankDL(const char* path)
{
    UTR_FUNC("Imi_CreateBlankDL");
    TfStatus status{};
    const TfHandle handle = xtf_CreateNamedFile(&status, path);
    if (handle < 0) return 1;
    const int self = tGlobalConfig.AddSelfToDLs > 0 ? 1 : 0;
    TfRecord record;
    bool ok = xtf_InitRecord(&status, &record, IMI_DL_HEADER) == 0 && xtf_PutINT16(&status, &record, 16, 1) == 0 &&
              xtf_PutINT16(&status, &record, 18, 0) == 0 && xtf_PutINT16(&status, &record, 20, 2) == 0 &&
              xtf_PutINT16(&status, &record, 22, 1000) == 0 && xtf_PutINT32(&status, &record, 32, 0) == 0 &&
              xtf_AppendRecord(&status, handle, &record) == 0;
    ok = ok && xtf_InitRecord(&status, &record, IMI_DL_COUNT) == 0 && xtf_PutINT32(&status, &record, 16, 0) == 0 &&
         xtf_PutINT16(&status, &record, 20, self) == 0 && xtf_PutINT16(&status, &record, 22, self) == 0 &&
         xtf_PutINT16(&status, &record, 24, 0) == 0 && xtf_PutINT16(&status, &record, 26, 0) == 0 &&
         xtf_PutINT16(&status, &record, 28, 0) == 0 && xtf_PutINT16(&status, &record, 30, 0) == 0 &&
         xtf_PutINT32(&status, &record, 32, 0) == 0 && xtf_AppendRecord(&status, handle, &record) == 0;
    if (ok && tGlobalConfig.AddSelfToDLs != 0) {
        int next = 0;
        ok = xtf_InitRecord(&status, &record, IMI_DL_FROM) == 0 &&
             xtf_PutString(&status, &record, 24, &next, szGlobalFullUserName) == 0 &&
             xtf_AppendRecord(&status, handle, &record) == 0;
    }
    // The close flushes and syncs: its failure is a failure of the file.
    if (xtf_CloseFile(&status, handle) != 0) ok = false;
    return ok ? 0 : 1;
}

int Imi_CheckDL(const char* dlFile, int force)
{
    UTR_FUNC("Imi_CheckDL");
    if (uploadToWorkFile(dlFile, IMI_XFER_ITEM) != 0) return -1;
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(140),
                  {3 | UAL_ULONG, 2ul},
                  {4 | UAL_TEXT, static_cast<const char*>(gszHostWorkFile)},
                  {8 | UAL_INT, 210}}) != 0)
        return -1;
    copyField(gszLastDLCheck, sizeof gszLastDLCheck, fields[7]);
    // A count below 0 is none (-1 would read as a failed check).
    const int problems = imi_local::fieldCount(fields[8]);
    if (problems > 0 || force == 1) {
        // The checked list replaces the caller's whole, never cut short.
        if (replaceWhole(dlFile, [](const char* tmp) {
                return downloadFromHost(gszLastDLCheck, tmp, IMI_XFER_ITEM) == 0;
            }) != 0)
            return -1;
        lImi_DeleteHostFile(gszLastDLCheck);
    }
    return problems;
}

int Imi_CountAndCheckDL(const char* dlFile, int* problems, int* entries)
{
    UTR_FUNC("Imi_CountAndCheckDL");
    int count = 0;
    TfStatus status{};
    const TfHandle handle = xtf_OpenNamedFile(&status, dlFile, 0);
    if (handle >= 0) {
        TfRecord record;
        while (xtf_ReadRecord(&status, handle, &record) == 0) {
            const int type = xtf_GetINT32(&status, &record, 4);
            if (type == IMI_DL_HEADER) Utr_Msgf("DL Header encountered");
            if (type == IMI_DL_COUNT) {
                Utr_Msgf("DL COUNT encountered");
                count = xtf_GetINT16(&status, &record, 20);
                break;
            }
        }
        xtf_CloseFile(&status, handle);
    }
    if (entries != nullptr) *entries = count;
    const int found = Imi_CheckDL(dlFile, 0);
    if (problems != nullptr) *problems = found;
    return found == -1 ? 1 : 0;
}

int Imi_CheckName(char* orName, char* altPath, int* altCount)
{
    UTR_FUNC("Imi_CheckName");
    if (altCount != nullptr) *altCount = 0;
    if (orName == nullptr) return 0;
    int timeout = tGlobalConfig.NameCheckTimeout;
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    for (;;) {
        if (exchange(&status, buffer, fields,
                     {IMI_HEAD(141),
                      {3 | UAL_ULONG, 1ul},
                      {4 | UAL_TEXT, static_cast<const char*>(orName)},
                      {7 | UAL_INT, 210},
                      {8 | UAL_ULONG, 2000ul},
                      {9 | UAL_ULONG, static_cast<unsigned long>(timeout)}}) == 0) {
            copyField(orName, UPA_NAMESIZE, fields[7]);
            tGlobalError.lowNumber = 0;
            return 1;
        }
        // A reply that never came leaves every field empty: verdict 0, a
        // failure with the transport's message, never a valid name.
        const int verdict = fieldInt(fields[4]);
        char display[UPA_DISPLAYSIZE];
        display[0] = '\0';
        Upa_FormatName(orName, display);
        switch (verdict) {
        case 650: Err_SetLowLevel(1017, display); return 0;
        case 651: Err_SetLowLevel(1014, display); return 0;
        case 652: Err_SetLowLevel(1015, display); return 0;
        case 653: Err_SetLowLevel(1016, display); return 0;
        case 654: break;
        case IMI_ERR_TOOMANYALTS: break;
        case IMI_ERR_LONGCHECK:
            if (Csv_StandardDialog(Cat_Text(CAT_SET_UI, 6), Cat_Text(CAT_SET_UI, 7), Cat_Text(CAT_SET_UI, 8), "") ==
                1) {
                timeout = 0;
                continue;
            }
            tGlobalError.lowNumber = 0;
            return 2;
        default: return 0;
        }
        // Alternatives (654, or 4521 after its warning).
        const int count = fieldInt(fields[8]);
        char hostFile[IMI_HOSTFILESIZE];
        copyField(hostFile, sizeof hostFile, fields[9]);
        if (count <= 0) {
            // An ambiguous name without alternatives to choose from is
            // refused like any other name the server does not accept; the
            // file it may have named is not fetched, and is removed.
            if (hostFile[0] != '\0') lImi_DeleteHostFile(hostFile);
            Err_SetLowLevel(IMI_MSG_AMBIGUOUS, display);
            return 0;
        }
        if (verdict == IMI_ERR_TOOMANYALTS) {
            Err_SetUserLevel(1050, 2000);
            tGlobalError.lowNumber = 0;
            Csv_DisplayWarning();
        }
        tGlobalError.lowNumber = 0;
        // A temporary file that cannot be made has its reason written.
        const char* tmp = Isy_CreateTmpFile();
        if (tmp == nullptr) return 0;
        char path[ISY_PATHMAX];
        copyField(path, sizeof path, tmp);
        if (downloadFromHost(hostFile, path, IMI_XFER_ALTERNATIVES) != 0) {
            Isy_DeleteFile(path);
            if (altPath != nullptr) altPath[0] = '\0';
            return 0;
        }
        if (altPath != nullptr) copyField(altPath, ISY_PATHMAX, path);
        if (altCount != nullptr) *altCount = count;
        lImi_DeleteHostFile(hostFile);
        tGlobalError.lowNumber = 0;
        return 1;
    }
}
