// The client's local settings: the one process-wide record tGlobalConfig with
// its compiled defaults, and the three local files that fill it:
//   - the save file (window geometry, sort orders, user and server name, a
//     few preferences), read at start-up and written whole at the end of the
//     session;
//   - the user configuration file (list layouts, poll interval, characters,
//     In Tray flag columns, trace levels, linked applications), read only;
//   - the file-types file (names of item types, downloaded from the server),
//     read only here.
// Also the line reader shared with the access-file reader, and the name of an
// item type.
//
// Keywords are catalogue texts (set 1, numbers 201-242); reader and writer
// use the same texts. Bad lines are reported one at a time through
// Ser_DisplayError and skipped.
#pragma once

#include <cstdio>

#include "gconfig.h"

#include <climits>

// The longest In Tray poll interval in seconds: the poll timer counts
// milliseconds in an int. A longer "IntrayPollInterval" is out of range.
constexpr int SCO_MAXPOLLSECONDS = INT_MAX / 1000;

// Start-up: the save file, then the user configuration file, then the
// file-types file. 0 when the first two were read; 1 when reading stopped
// (reason in the low-level slot of tGlobalError).
int Sco_ReadConfiguration();

// End of the session: the save file's settings, written whole to a temporary
// file in the same folder and renamed over the old file (the file a link
// names), which keeps its mode; the site save file stays readable by all.
// 0 written; 1 failed (reason in the low-level slot), the old file left as
// it was.
int Sco_WriteConfiguration();

// The file-type table, from the file-types file in the home folder, or from
// `fromFile` when one is given (a private copy when there is no home
// folder). 0 read; 1 failed (reason in the low-level slot), the table then
// empty.
int Sco_ReadTypesFile(const char* fromFile = nullptr);

// Releases the file-type table (FileTypeCount 0, FileTypeVersion -1).
void Sco_ReleaseTypes();

// The readers and the writer of each file on a stream that the caller has
// opened (the functions above open the files and hand them over). They
// trace nothing of their own: the trace is that of the file functions.
// The save file's lines into tGlobalConfig; bad lines reported and skipped.
void Sco_ReadSaveStream(FILE* fp);
// The user configuration file's lines into tGlobalConfig; bad lines reported
// and skipped. 0 read; 1 reading stopped (a linked application that cannot
// be stored).
int Sco_ReadUserConfigStream(FILE* fp);
// A new file-type table (the old one released first). 0 read; 1 failed
// (reason in the low-level slot), the table then empty. UnknownTypeText is
// Sco_ReadTypesFile's to set.
int Sco_ReadTypesStream(FILE* fp);
// The save file's 43 lines. 0 written; 1 failed at the first write that
// failed (1204, with the system's error number); fp is left to the caller to
// flush and close.
int lSco_WriteAppFile(FILE* fp);



// The user and server dialog (sconfigdlg.cpp): runs it on the current
// UserName and ServerName and returns when it has been answered.
void Sco_ShowConfigDialog();
// The dialog's OK: copies both names into UserName and ServerName, each cut
// to 100 characters (NULL counts as empty).
void Sco_UserOK(const char* userName, const char* serverName);


// Releases the linked-application table (Ila_ReleaseLinkedApps; the
// "LinkedApp" lines are added by Ila_AddLinkedAppFileType).
void Sco_ReleaseLinkedApps();
