// The client's contacts with the operating system: names of its files, the
// locale path of the catalogue and help files, temporary files, checking a
// chosen file, file error messages, dates, the user's login name, and string
// helpers that accept NULL.
#pragma once

#include <ctime>
#include <sys/types.h>
#include <vector>

// Every path buffer handed to these functions holds at least this many bytes;
// longer names are cut there.
constexpr int ISY_PATHMAX = 1024;

// Isy_GetUserLogin's buffer holds at least this many bytes.
constexpr int ISY_LOGINMAX = 256;

// lIsy_GetNLSPath's limits: a template or a result holds at most 255
// characters, the locale name 47 and each of its parts 15; longer values are
// cut there.
constexpr int ISY_NLSPATHMAX = 256;
constexpr int ISY_LOCALEMAX = 48;
constexpr int ISY_LOCALEPARTMAX = 16;

// Kinds of Isy_GetConfigFileName and Isy_GetHelpFileName.
constexpr int ISY_SAVEFILE = 1;
constexpr int ISY_SITESAVEFILE = 2;
constexpr int ISY_CONFIGFILE = 3;
constexpr int ISY_SITECONFIGFILE = 4;
constexpr int ISY_FILETYPESFILE = 5;
constexpr int ISY_HELPINDEX = 6;
constexpr int ISY_HELPTEXT = 7;

// Formats of Isy_TextDate (any other value is a strftime format).
#define ISY_DATE_FULL reinterpret_cast<const char*>(1)
#define ISY_DATE_SHORT reinterpret_cast<const char*>(2)
#define ISY_DATE_TIME reinterpret_cast<const char*>(3)

void Isy_GetConfigFileName(int kind, char* out);
void Isy_GetHelpFileName(int kind, char* out);
void lIsy_GetNLSPath(char* nameInPathOut);
void Isy_GetAccessFileName(char* out);
// The folder of the site files (the access file, the site save and site
// configuration files), "/usr/lib/amlin" unless set otherwise; NULL or ""
// restores it. A name longer than ISY_PATHMAX - 1 characters is cut.
void Isy_SetSiteDirectory(const char* dir);
void Isy_GetUserLogin(char* out);
const char* Isy_CreateTmpFile();
int Isy_DeleteFile(const char* path);
void Isy_MakeReadOnly(const char* path);
time_t Isy_GetModifyDate(const char* path);
// Which file a name led to when it was checked: a save after a question
// about it writes that file or none.
struct IsyFileId {
    bool exists = false;  // false: no file there
    dev_t dev = 0;
    ino_t ino = 0;
    // A file the check made: the folder it made it in, held open from then
    // on (-1 otherwise), and its name there. Isy_EndCheck lets go of it.
    int folder = -1;
    char name[256] = "";
};
// Checks a chosen file: 0 refused (reported), 1 a new file made empty for
// writing, 2 an existing file. For writing, a link or a file of another
// user in a shared folder (sticky, writable by others) is refused as the
// replacement refuses it. seen, when given, receives the file checked; when
// the check made the file, seen also holds its folder until Isy_EndCheck.
int Isy_CheckPath(const char* path, int forWriting, IsyFileId* seen = nullptr);
// Ends a check that made a file. With remove, that file is removed again --
// through the folder held since it was made, and only while its name there
// still leads to it: whatever the chosen name leads to by then (another
// user may have put a link to another folder in place of a folder on the
// way) is never removed. Does nothing after a check that made no file.
void Isy_EndCheck(IsyFileId* seen, int remove);
void Isy_ReportFileError(const char* path);

// Replacing a file whole or not at all, keeping what it is: its owner,
// group, mode and links.
//
// Isy_BeginReplace finds the file that path names, through any links, and
// opens a new file to receive the new content (replace->fd, open for
// writing; the caller may close it, the replacement keeps a descriptor of
// its own). Where a rename can keep what the old file is, the new file is
// created beside it (mode 0600, exclusively, never following a link) and
// given the old file's owner and group at once; Isy_CommitReplace then gives
// it its mode, syncs it and renames it over the old one. Where a rename
// cannot keep them (an owner or group this process may not give, other hard
// links, a folder it may not write, a name with no room for a temporary name
// beside it), the new content goes first to a file of its own and
// Isy_CommitReplace writes it into the old file in place: the old content is
// first copied aside into a file named after it in the user's home folder
// (<name>.old-XXXXXX; among the temporary files when the home folder takes
// none), the new length is reserved before any old byte is given up (where
// the file system can reserve), the file is cut to length last, SIGINT,
// SIGTERM and SIGHUP wait from before the copy is made until the file is
// whole again, and the old content is put back on any failure.
// A new file takes newMode. Isy_AbandonReplace removes the new content.
// The copy is written under a temporary name of its own and takes its name
// (<name>.old-XXXXXX) only once it is whole and synced, so that a file of
// that name always holds the whole old content; a home folder that cannot
// hold it (full, over its quota or its size limit) passes it to the
// temporary files. After any failure the old file is compared with the
// copy, and put back from it where it differs (a reservation that failed
// may have grown the file already); the copy is removed only once the file
// is seen whole, old or new. Every failure leaves the old file as it was,
// removes what the replacement made (through the folder it made it in, and
// only while the name there still leads to it) and names in its message
// what failed (the file, or the folder it could not create in) -- except
// when the old content could not be put back either: then
// Isy_CommitReplace gives ISY_REPLACE_DAMAGED, keeps the copy and its
// message (1111) says that the file may be damaged and names the copy;
// callers show that message as it is.
//
// The kernel's rules for shared folders hold for every name resolved here:
// a link in a sticky folder that others may write is followed only when it
// belongs to this user or to the folder's owner (refused with 1112, the
// link named), and an existing file there is written only when it belongs
// to one of them (refused with 1113, the file and its owner named). When
// asked is given (what Isy_CheckPath saw before a question), the name must
// still lead to that file, or to none when there was none (1114).
// The setuid and setgid bits never pass to a file of another owner.
// 0 done; 1 failed, the reason in the low-level slot (Isy_ReportFileError).
// A write past the file-size limit fails like a full disk: the replacement
// ignores SIGXFSZ (Isy_IgnoreFileSizeSignal).
constexpr int ISY_REPLACE_DAMAGED = 2;
struct IsyReplace {
    char target[ISY_PATHMAX];  // the file replaced, links followed
    char temp[ISY_PATHMAX];    // the new file beside the target; "" when written in place
    int fd;                    // open for writing on the new content; the caller closes it
    unsigned mode;             // the mode the new file takes
    // Kept by the replacement itself.
    int content = -1;                 // the new content
    int targetFd = -1;                // the old file, when written in place
    bool inPlace = false;             // the content is written into the old file
    bool created = false;             // the old file did not exist: made by the replacement
    unsigned beginMode = 0;           // the old file's mode when the replacement began
    IsyFileId made;                   // temp, or the target when it made it: the file, its folder (held) and name there
    char staged[ISY_PATHMAX] = "";    // Isy_ReplaceFileName's file; "" when none
};
int Isy_BeginReplace(const char* path, unsigned newMode, IsyReplace* replace, const IsyFileId* asked = nullptr);
// For a writer that takes a file name (a transfer): the name of a new file,
// in a folder of its own that only this user may use, whose content becomes
// the new content at the commit (replace->fd is then not written). NULL when
// it could not be made (reported).
const char* Isy_ReplaceFileName(IsyReplace* replace);
// 0 done; 1 failed, the old file as it was; ISY_REPLACE_DAMAGED (above).
int Isy_CommitReplace(IsyReplace* replace);
void Isy_AbandonReplace(IsyReplace* replace);
// SIGXFSZ ignored: a write past RLIMIT_FSIZE then fails with EFBIG.
void Isy_IgnoreFileSizeSignal();
// Test seam: the call that writes a copy's bytes (pwrite); NULL restores it.
using IsyWriteCall = long (*)(int fd, const void* bytes, unsigned long count, long offset);
void Isy_SetReplaceWriteCall(IsyWriteCall call);
// Test seam: the call that reserves a file's first length bytes before it
// is written in place (posix_fallocate: 0 or an errno value); NULL restores
// it.
using IsyReserveCall = int (*)(int fd, long length);
void Isy_SetReplaceReserveCall(IsyReserveCall call);
// Test seam: the call that closes a file written in place; NULL restores it.
using IsyCloseCall = int (*)(int fd);
void Isy_SetReplaceCloseCall(IsyCloseCall call);
const char* Isy_TextDate(time_t when, const char* format);
time_t Isy_ParseDate(const char* date, const char* time);
time_t Isy_GetDate();
void Isy_StringToInt(int* out, const char* text, int maxCount);
time_t lIsy_Time(time_t* out);
struct tm* lIsy_LocalTime(const time_t* when);

// The locale of start-up: every category from the environment, then, when
// the environment's character type is multibyte (UTF-8), the character type
// alone set back to "C". Text is held, shown, edited and sent in the
// single-byte set announced to the server (ISO 8859-1 by default): Xlib reads
// and writes the C locale's bytes as ISO 8859-1, while a multibyte character
// type would make the text widgets drop every byte that is not a character
// of it. The message catalogue and help files still follow LC_MESSAGES and
// LANG. Returns what was done, for the trace (static text).
const char* Isy_SetLocale();
// What Isy_SetLocale did last ("" before it ran).
const char* Isy_LocaleChoice();

// Characters of the current character type: how many the first bytes bytes
// of text hold, and at which byte character number chars starts (bytes when
// text has fewer). A byte that starts no character counts as one character.
// Both accept NULL (no characters).
long M_mbcount(const char* text, long bytes);
long M_mboffset(const char* text, long bytes, long chars);
// The byte at which each character of the first bytes bytes of text starts,
// then bytes: one more entry than there are characters.
std::vector<long> M_mbstarts(const char* text, long bytes);

char* M_strcpy(char* destination, const char* source);
int M_strlen(const char* text);
char* M_strcat(char* destination, const char* source);
int M_strcmp(const char* a, const char* b);
