// Linked applications: items of types the client cannot show itself open in
// external programs. The user configuration's "LinkedApp" lines fill a table
// (item type, ask flag, template file, command). Opening such an item
// downloads it into a temporary file, runs the command through /bin/sh with
// every "%F" replaced by the file's name, and keeps the item open at the
// server (state 2) while the program runs. When the program ends, an
// unchanged file is deleted; a changed one is offered for saving back to the
// server (editable items) or kept and named to the user (read-only items).
// At most ILA_MAXAPPS programs run at a time.
//
// The end of a program is noticed by a SIGCHLD handler that only records the
// event (XtNoticeSignal, and a byte written to a pipe that wakes the event
// loop); the event loop then reaps every ended child and handles them one by
// one, never while a command runs or a modal loop is open (it tries again a
// little later instead).
#pragma once

#include <csignal>
#include <ctime>

#include "uwinlist.h"

constexpr int ILA_MAXAPPS = 10;
// The expanded command holds at most this many characters.
constexpr int ILA_COMMANDMAX = 3328;

// What the file looked like when its program started: a change of any of
// these counts as a change of the file.
struct IlaFileStamp {
    time_t seconds;  // modification time
    long nanoseconds;
    long long size;
    unsigned long long inode;
    int present;     // 0 when the file could not be looked at
};

// One running linked application.
struct LinkedAppProcess {
    int pid;
    char path[1024];          // the temporary file holding the item
    int listRef;              // the container's list reference
    unsigned long itemRef;
    int type;
    WindowRecord* record;     // the item's record, state 2 while it runs
    IlaFileStamp modified;    // the file when the program was started
    int free;                 // 1: slot free
    int readOnly;             // the open mode given at start (not 0: not saved back)
    int ended;                // 1: reaped, its end not yet handled
};

extern LinkedAppProcess tLinkedAppProcesses[ILA_MAXAPPS];
// Slots in use (running programs, and ended ones not yet handled).
extern int NumLinkedAppsRunning;

// Start-up: marks every slot free.
void Ila_InitialiseAppArray();
// End of the session: running programs are left running, their files stay.
void Ila_TerminateAppArray();

// Appends a row to tGlobalConfig.LinkedApps (room for 3 rows at first, grown
// by 3 whenever the count plus one reaches the room). 0, or 1 with the
// low-level message 3602 when memory runs out (the rows already there stay).
int Ila_AddLinkedAppFileType(int type, int ask, const char* templateFile, const char* command);
// Frees the table.
void Ila_ReleaseLinkedApps();
// 1 when a row serves the type, else 0.
int Ila_CheckLinkedApps(int type);
// The template file of the first row for the type ("" when none).
const char* Ila_GetLinkedAppTemplateFile(int type);

// Results of Ila_StartLinkedApp.
constexpr int ILA_STARTED = 0;
constexpr int ILA_DECLINED = 1;
constexpr int ILA_FAILED = 2;
// Opens the item of the record (its container's list reference, ItemRef and
// type) in its linked application: asks first when a row for the type asks,
// downloads it into a temporary file (made read-only for a mode other than
// 0) and starts the program. ILA_STARTED (the record then in state 2),
// ILA_DECLINED (nothing downloaded), or ILA_FAILED with the reason in the
// low-level slot (3603 when ILA_MAXAPPS programs run).
int Ila_StartLinkedApp(WindowRecord* record, int listRef, unsigned long itemRef, int type, int openMode);

// The SIGCHLD handler: notes the event, nothing else.
void Ila_LinkedAppDiedTrap(int signalNumber);
// Handles every ended program, from the event loop. While a command runs
// or a modal loop is open it only reaps the ended children and looks again a
// little later.
void lIla_LinkedAppDiedHandler();
// The end of the session, before it logs off: handles every program that has
// ended now (the save question, the upload), whatever command runs; those
// still running are left running.
void Ila_HandleEndedApps();

// The first row's command for the type with every "%F" replaced by path; a
// "%" before any other character is kept with it. At most ILA_COMMANDMAX
// characters; the rest is dropped. A static buffer that the next call
// overwrites; "" when no row serves the type.
const char* lIla_GetLinkedAppConfig(int type, const char* path);
// Starts the program on the file: 0, or 1 with 3601 (the file's name is not
// a plain path, or fork failed).
int lIla_ExecLinkedApp(WindowRecord* record, const char* path, int type, int listRef, unsigned long itemRef,
                       int openMode);
// Fills the first free slot; -1 when none is free.
int lIla_NewLinkedApp(WindowRecord* record, int pid, const char* path, int listRef, unsigned long itemRef,
                      int type, const IlaFileStamp& modified, int openMode);
// Reaps every ended child of the used slots and returns the first slot whose
// program has ended and whose end is not handled yet, or -1.
int lIla_GetDeadLinkedAppNum();
// The stamp of a file now.
IlaFileStamp lIla_StampOf(const char* path);
