// Linked applications.
#include "ilinked.h"

#include <X11/Intrinsic.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "isystem.h"
#include "sessionlink.h"
#include "ucontain.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"

LinkedAppProcess tLinkedAppProcesses[ILA_MAXAPPS];
int NumLinkedAppsRunning = 0;

namespace {

constexpr int ERR_CANNOTSTART = 3601;
constexpr int ERR_NOMEMORY = 3602;
constexpr int ERR_TOOMANY = 3603;

constexpr int TXT_SAVEQUESTION = 2601;
constexpr int TXT_SAVEYES = 2602;
constexpr int TXT_SAVENO = 2603;
constexpr int TXT_READONLY = 2604;
constexpr int TXT_OK = 2605;
constexpr int TXT_OPENQUESTION = 2606;
constexpr int TXT_OPENYES = 2607;
constexpr int TXT_OPENNO = 2608;
constexpr int TXT_NOTSAVED = 2609;
constexpr int TXT_FILEGONE = 2610;

constexpr int ROWS_STEP = 3;
// How long the handling of ended programs waits while a command runs or a
// modal loop is open before it looks again.
constexpr unsigned long RETRY_MS = 200;

// Room of the table, in rows.
int gLinkedAppRoom = 0;

// The expansion's buffer.
char szCommand[ILA_COMMANDMAX + 1];

// The SIGCHLD action that was in place before the first program started.
struct sigaction pfOldTrap;
bool gTrapInstalled = false;

// How the handler reaches the event loop: the toolkit's signal notice, and
// a pipe whose byte wakes a loop that is waiting for input.
XtSignalId gSignalId = 0;
int gWakePipe[2] = {-1, -1};
bool gPlumbed = false;
bool gRetryArmed = false;
bool gHandling = false;

// Every slot is free from the start, also before Ila_InitialiseAppArray.
struct FreeSlotsAtLoad {
    FreeSlotsAtLoad()
    {
        for (LinkedAppProcess& p : tLinkedAppProcesses) p.free = 1;
    }
} gFreeSlotsAtLoad;

// A file name that can stand in a shell command as one plain word.
bool lIla_PlainPath(const char* path)
{
    if (path == nullptr || path[0] != '/') return false;
    for (const char* p = path; *p != '\0'; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '/' || c == '-';
        if (!plain) return false;
    }
    return true;
}

void lIla_CopyCut(char* to, const char* from, std::size_t most)
{
    if (from == nullptr) from = "";
    std::size_t n = std::strlen(from);
    if (n > most) n = most;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

const LinkedAppEntry* lIla_FirstRow(int type)
{
    for (int i = 0; i < tGlobalConfig.LinkedAppCount; ++i)
        if (tGlobalConfig.LinkedApps[i].type == type) return &tGlobalConfig.LinkedApps[i];
    return nullptr;
}

// Whether any row for the type asks before starting.
bool lIla_Asks(int type)
{
    for (int i = 0; i < tGlobalConfig.LinkedAppCount; ++i)
        if (tGlobalConfig.LinkedApps[i].type == type && tGlobalConfig.LinkedApps[i].ask == 1) return true;
    return false;
}

bool lIla_SameStamp(const IlaFileStamp& a, const IlaFileStamp& b)
{
    return a.present == b.present && a.seconds == b.seconds && a.nanoseconds == b.nanoseconds && a.size == b.size &&
           a.inode == b.inode;
}

// Whether the record is still in the registry.
bool lIla_Registered(const WindowRecord* record)
{
    for (const WindowRecord* w = gptFirstWindow; w != nullptr; w = w->Next)
        if (w == record) return true;
    return false;
}

void lIla_SignalNoticed(XtPointer, XtSignalId*)
{
    Wgl_CallMeBackWhenWindowsOK(lIla_LinkedAppDiedHandler);
}

void lIla_WakeRead(XtPointer, int* fd, XtInputId*)
{
    char bytes[64];
    while (read(*fd, bytes, sizeof bytes) > 0) {
    }
}

void lIla_Retry(XtPointer, XtIntervalId*)
{
    gRetryArmed = false;
    lIla_LinkedAppDiedHandler();
}

void lIla_RetryLater()
{
    if (gRetryArmed || UxTopLevel == nullptr) return;
    gRetryArmed = true;
    XtAppAddTimeOut(XtWidgetToApplicationContext(UxTopLevel), RETRY_MS, lIla_Retry, nullptr);
}

// The signal notice and the wake-up pipe, made once per process.
bool lIla_Plumb()
{
    if (gPlumbed) return true;
    if (UxTopLevel == nullptr) return false;
    if (pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    XtAppContext app = XtWidgetToApplicationContext(UxTopLevel);
    gSignalId = XtAppAddSignal(app, lIla_SignalNoticed, nullptr);
    XtAppAddInput(app, gWakePipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), lIla_WakeRead, nullptr);
    gPlumbed = true;
    return true;
}

void lIla_InstallTrap()
{
    if (gTrapInstalled) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = Ila_LinkedAppDiedTrap;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    if (sigaction(SIGCHLD, &action, &pfOldTrap) == 0) gTrapInstalled = true;
}

void lIla_RestoreTrap()
{
    if (!gTrapInstalled) return;
    sigaction(SIGCHLD, &pfOldTrap, nullptr);
    gTrapInstalled = false;
}

int lIla_Ask(const char* question, int yes, int no)
{
    char first[50];
    char second[50] = "";
    Cat_Format(first, sizeof first, CAT_SET_UI, yes);
    if (no != 0) Cat_Format(second, sizeof second, CAT_SET_UI, no);
    return Csv_StandardDialog(question, first, second, "");
}

void lIla_DeleteFile(const char* path)
{
    const GlobalErrorRecord saved = tGlobalError;
    if (Isy_DeleteFile(path) != 0) Utr_Msgf("file %s not deleted", path);
    tGlobalError = saved;
}

// The end of the program of one slot: the file, the question, the upload,
// the close of the item.
void lIla_EndOne(int slot)
{
    LinkedAppProcess& p = tLinkedAppProcesses[slot];
    WindowRecord* record = lIla_Registered(p.record) ? p.record : nullptr;
    const char* title = record != nullptr && record->Attr.Title != nullptr ? record->Attr.Title : "";
    const IlaFileStamp now = lIla_StampOf(p.path);
    char text[2400];

    if (!now.present) {
        // Deleted or moved by the program: whatever it did to the item
        // cannot be saved, and the user is told so.
        Utr_Msgf("the file %s of linked app %d is gone", p.path, slot);
        Cat_Format(text, sizeof text, CAT_SET_UI, TXT_FILEGONE, title, p.path);
        (void)lIla_Ask(text, TXT_OK, 0);
    } else if (lIla_SameStamp(now, p.modified)) {
        lIla_DeleteFile(p.path);
    } else if (p.readOnly != 0 || record == nullptr) {
        Cat_Format(text, sizeof text, CAT_SET_UI, TXT_READONLY, title, p.path);
        (void)lIla_Ask(text, TXT_OK, 0);
    } else {
        Cat_Format(text, sizeof text, CAT_SET_UI, TXT_SAVEQUESTION);
        if (lIla_Ask(text, TXT_SAVEYES, TXT_SAVENO) == 1) {
            // The container's list as it is now: it stays open while the
            // item is. When the server no longer holds it and no new one
            // can be had, nothing is sent (the user has been told why) and
            // the file is kept.
            const bool held = Ucc_EnsureListHeld(record->Parent) == 0;
            const int list = record->Parent != nullptr ? record->Parent->ListRef : p.listRef;
            if (!held || Imi_UploadReplacementItem(list, p.itemRef, p.type, p.path) != 0) {
                Utr_Msgf("linked app %d: not saved: %d %s", slot, tGlobalError.lowNumber, tGlobalError.lowText);
                Err_Clear();
                Cat_Format(text, sizeof text, CAT_SET_UI, TXT_NOTSAVED, title, p.path);
                (void)lIla_Ask(text, TXT_OK, 0);
            } else {
                (void)Ucc_NotifyChange(record);
                lIla_DeleteFile(p.path);
            }
        } else {
            lIla_DeleteFile(p.path);
        }
    }

    if (record != nullptr && lIla_Registered(record) && Ucc_CloseObject(record, 0) != 0) {
        Utr_Msgf("linked app %d: item not closed: %d %s", slot, tGlobalError.lowNumber, tGlobalError.lowText);
        Err_Clear();
    }
    p.free = 1;
    p.ended = 0;
    p.pid = 0;
    p.record = nullptr;
    --NumLinkedAppsRunning;
    Utr_Msgf("There are now %d linked apps running", NumLinkedAppsRunning);
    if (NumLinkedAppsRunning == 0) lIla_RestoreTrap();
}

}  // namespace

void Ila_InitialiseAppArray()
{
    UTR_FUNC("Ila_InitialiseAppArray");
    for (LinkedAppProcess& p : tLinkedAppProcesses) {
        std::memset(&p, 0, sizeof p);
        p.free = 1;
    }
    NumLinkedAppsRunning = 0;
}

void Ila_TerminateAppArray()
{
    UTR_FUNC("Ila_TerminateAppArray");
}

int Ila_AddLinkedAppFileType(int type, int ask, const char* templateFile, const char* command)
{
    UTR_FUNC("Ila_AddLinkedAppFileType");
    GlobalConfigRecord& c = tGlobalConfig;
    if (c.LinkedApps == nullptr) {
        c.LinkedApps = static_cast<LinkedAppEntry*>(std::malloc(ROWS_STEP * sizeof(LinkedAppEntry)));
        if (c.LinkedApps == nullptr) {
            Err_SetLowLevel(ERR_NOMEMORY);
            return 1;
        }
        gLinkedAppRoom = ROWS_STEP;
        c.LinkedAppCount = 0;
    }
    if (c.LinkedAppCount + 1 >= gLinkedAppRoom) {
        auto* grown = static_cast<LinkedAppEntry*>(
            std::realloc(c.LinkedApps, (gLinkedAppRoom + ROWS_STEP) * sizeof(LinkedAppEntry)));
        if (grown == nullptr) {
            Err_SetLowLevel(ERR_NOMEMORY);
            return 1;
        }
        c.LinkedApps = grown;
        gLinkedAppRoom += ROWS_STEP;
    }
    LinkedAppEntry& row = c.LinkedApps[c.LinkedAppCount];
    row.type = type;
    row.ask = ask;
    lIla_CopyCut(row.templateFile, templateFile, sizeof row.templateFile - 1);
    lIla_CopyCut(row.command, command, sizeof row.command - 1);
    ++c.LinkedAppCount;
    return 0;
}

void Ila_ReleaseLinkedApps()
{
    std::free(tGlobalConfig.LinkedApps);
    tGlobalConfig.LinkedApps = nullptr;
    tGlobalConfig.LinkedAppCount = 0;
    gLinkedAppRoom = 0;
}

int Ila_CheckLinkedApps(int type)
{
    UTR_FUNC("Ila_CheckLinkedApps");
    return lIla_FirstRow(type) != nullptr ? 1 : 0;
}

const char* Ila_GetLinkedAppTemplateFile(int type)
{
    UTR_FUNC("Ila_GetLinkedAppTemplateFile");
    const LinkedAppEntry* row = lIla_FirstRow(type);
    return row != nullptr ? row->templateFile : "";
}

const char* lIla_GetLinkedAppConfig(int type, const char* path)
{
    UTR_FUNC("lIla_GetLinkedAppConfig");
    szCommand[0] = '\0';
    const LinkedAppEntry* row = lIla_FirstRow(type);
    if (row == nullptr) return szCommand;
    if (path == nullptr) path = "";
    std::size_t n = 0;
    auto put = [&n](char c) {
        if (n < static_cast<std::size_t>(ILA_COMMANDMAX)) szCommand[n++] = c;
    };
    for (const char* s = row->command; *s != '\0'; ++s) {
        if (*s != '%') {
            put(*s);
        } else if (s[1] == 'F') {
            for (const char* f = path; *f != '\0'; ++f) put(*f);
            ++s;
        } else if (s[1] == '\0') {
            put('%');
        } else {
            put('%');
            put(s[1]);
            ++s;
        }
    }
    szCommand[n] = '\0';
    return szCommand;
}

IlaFileStamp lIla_StampOf(const char* path)
{
    IlaFileStamp stamp{};
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0) return stamp;
    stamp.present = 1;
    stamp.seconds = info.st_mtim.tv_sec;
    stamp.nanoseconds = info.st_mtim.tv_nsec;
    stamp.size = static_cast<long long>(info.st_size);
    stamp.inode = static_cast<unsigned long long>(info.st_ino);
    return stamp;
}

int lIla_NewLinkedApp(WindowRecord* record, int pid, const char* path, int listRef, unsigned long itemRef, int type,
                      const IlaFileStamp& modified, int openMode)
{
    UTR_FUNC("lIla_NewLinkedApp");
    for (int i = 0; i < ILA_MAXAPPS; ++i) {
        LinkedAppProcess& p = tLinkedAppProcesses[i];
        if (p.free == 0) continue;
        p.pid = pid;
        lIla_CopyCut(p.path, path, sizeof p.path - 1);
        p.listRef = listRef;
        p.itemRef = itemRef;
        p.type = type;
        p.record = record;
        p.modified = modified;
        p.readOnly = openMode;
        p.ended = 0;
        p.free = 0;
        ++NumLinkedAppsRunning;
        Utr_Msgf("Started Linked App number %d PID=%d", i, pid);
        Utr_Msgf("There are now %d linked apps running", NumLinkedAppsRunning);
        return i;
    }
    return -1;
}

int lIla_ExecLinkedApp(WindowRecord* record, const char* path, int type, int listRef, unsigned long itemRef,
                       int openMode)
{
    UTR_FUNC("lIla_ExecLinkedApp");
    // Only a plain name may stand for %F: nothing in it can change what the
    // shell does with the command.
    if (!lIla_PlainPath(path) || !lIla_Plumb()) {
        Err_SetLowLevel(ERR_CANNOTSTART);
        return 1;
    }
    const std::string command = lIla_GetLinkedAppConfig(type, path);
    const IlaFileStamp modified = lIla_StampOf(path);
    const int oldState = record->State;
    record->State = UWL_STATE_LINKED;
    if (NumLinkedAppsRunning == 0) lIla_InstallTrap();

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        record->State = oldState;
        if (NumLinkedAppsRunning == 0) lIla_RestoreTrap();
        Err_SetLowLevel(ERR_CANNOTSTART);
        return 1;
    }
    if (pid == 0) {
        // The program ignores SIGXFSZ for its own writes; the linked
        // application gets the default action back, as from a shell.
        struct sigaction deflt {};
        deflt.sa_handler = SIG_DFL;
        sigemptyset(&deflt.sa_mask);
        (void)sigaction(SIGXFSZ, &deflt, nullptr);
        Utr_Msgf("In child - starting Linked app with :");
        Utr_Msgf("%s", command.c_str());
        std::fflush(nullptr);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(0);
    }
    if (lIla_NewLinkedApp(record, static_cast<int>(pid), path, listRef, itemRef, type, modified, openMode) < 0) {
        // Cannot happen: the count was checked before the download.
        Utr_Msgf("no free slot for linked app PID=%d", static_cast<int>(pid));
    }
    return 0;
}

int Ila_StartLinkedApp(WindowRecord* record, int listRef, unsigned long itemRef, int type, int openMode)
{
    UTR_FUNC("Ila_StartLinkedApp");
    if (NumLinkedAppsRunning >= ILA_MAXAPPS) {
        Err_SetLowLevel(ERR_TOOMANY);
        return ILA_FAILED;
    }
    if (lIla_Asks(type)) {
        char question[600];
        char title[300];
        lIla_CopyCut(title, record->Attr.Title, sizeof title - 1);
        char typeName[40];
        lIla_CopyCut(typeName, Sco_GetTypeText(record->Attr.Type), sizeof typeName - 1);
        Cat_Format(question, sizeof question, CAT_SET_UI, TXT_OPENQUESTION, title, typeName);
        if (lIla_Ask(question, TXT_OPENYES, TXT_OPENNO) != 1) return ILA_DECLINED;
    }
    const char* made = Isy_CreateTmpFile();
    if (made == nullptr) return ILA_FAILED;
    const std::string path = made;
    if (Imi_DownloadItem(listRef, itemRef, type, path.c_str()) == -1) {
        lIla_DeleteFile(path.c_str());
        return ILA_FAILED;
    }
    if (openMode != 0) Isy_MakeReadOnly(path.c_str());
    if (lIla_ExecLinkedApp(record, path.c_str(), type, listRef, itemRef, openMode) != 0) {
        lIla_DeleteFile(path.c_str());
        return ILA_FAILED;
    }
    return ILA_STARTED;
}

void Ila_LinkedAppDiedTrap(int)
{
    const int saved = errno;
    if (gSignalId != 0) XtNoticeSignal(gSignalId);
    if (gWakePipe[1] >= 0) {
        const char byte = 'x';
        (void)!write(gWakePipe[1], &byte, 1);
    }
    errno = saved;
}

int lIla_GetDeadLinkedAppNum()
{
    UTR_FUNC("lIla_GetDeadLinkedAppNum");
    // Every ended child is reaped now: several children ending together may
    // have given one signal.
    for (int i = 0; i < ILA_MAXAPPS; ++i) {
        LinkedAppProcess& p = tLinkedAppProcesses[i];
        if (p.free != 0 || p.ended != 0) continue;
        Utr_Msgf("App %d - PID=%d", i, p.pid);
        pid_t r;
        do {
            r = waitpid(p.pid, nullptr, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r != 0) p.ended = 1;  // ended, or no such child any more
    }
    for (int i = 0; i < ILA_MAXAPPS; ++i)
        if (tLinkedAppProcesses[i].free == 0 && tLinkedAppProcesses[i].ended != 0) return i;
    return -1;
}

namespace {

// Handles every ended program, one after the other, holding the busy guard
// for the questions, so that no command changes the records while one is up.
void lIla_HandleEnded()
{
    gHandling = true;
    const int guard = GlobalInCallbackLoop;
    GlobalInCallbackLoop = 1;
    for (int slot = lIla_GetDeadLinkedAppNum(); slot >= 0; slot = lIla_GetDeadLinkedAppNum()) {
        Utr_Msgf("Linked App %d has died", slot);
        lIla_EndOne(slot);
    }
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = guard;
    gHandling = false;
}

}  // namespace

void lIla_LinkedAppDiedHandler()
{
    UTR_FUNC("lIla_LinkedAppDiedHandler");
    // Never while a command runs, a message is read or a modal loop is open
    // (the handling talks to the server and asks questions): later. The
    // ended children are reaped at once all the same, so that none stays a
    // zombie while the user answers a box.
    if (gHandling || GlobalInCallbackLoop != 0 || Wgl_ModalLoopsOpen() > 0) {
        (void)lIla_GetDeadLinkedAppNum();
        lIla_RetryLater();
        return;
    }
    lIla_HandleEnded();
}

void Ila_HandleEndedApps()
{
    UTR_FUNC("Ila_HandleEndedApps");
    // Inside the handling already (the session is ended from a box of it):
    // the running handling finishes what is left.
    if (gHandling) return;
    lIla_HandleEnded();
}
