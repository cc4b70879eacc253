// The mail-server interface: the only part of the client that talks to the
// server access library. Each operation packs a command, exchanges it with
// the server and checks the reply; every failure becomes a message in the
// low-level slot of tGlobalError for the caller to show.
//
// This file holds what all operations share: the module state, the session
// operations (login, logout, the new-mail count), the exchange, the mapping
// of server errors and transport failures to messages, the connection-lost
// latch and the server-shutdown warning.
#pragma once

#include "exual.h"

// Sizes of the strings the module keeps from replies; a longer reply field
// is cut to fit (size - 1 characters).
constexpr int IMI_HOSTFILESIZE = 128;
constexpr int IMI_FULLNAMESIZE = 937;

// The client version sent with the opening command.
constexpr const char* IMI_CLIENTVERSION = "A.01.01.00";

// Session reference: r1 of the reply to command 100, sent as field 1 of
// every later command; 0 while no session is held.
extern int gUARef;
// List reference of the user's root object: r8 of the reply to command 102.
extern int gUserFolderRef;
// Host work file: r11 of the reply to command 100; uploads go there.
extern char gszHostWorkFile[IMI_HOSTFILESIZE];
// Host file of the distribution list the server checked last.
extern char gszLastDLCheck[IMI_HOSTFILESIZE];
// The connection-lost latch: while set every exchange fails at once with
// message 1043 and nothing is sent. Cleared by Imi_Disconnect and by a
// failed Imi_Login.
extern int fatalUALerror;
// The user's full name: r7 of the reply to command 102.
extern char szGlobalFullUserName[IMI_FULLNAMESIZE];
// Whether the pending shutdown has been announced in its two stages (less
// than five minutes, less than one minute left after the next poll). Only
// lImi_WarnAboutShutdown changes them; a harness that starts each run from
// a fresh session clears them.
extern char gWarnedBelow300;
extern char gWarnedBelow60;

// Connects to tGlobalConfig.ServerName and logs UserName on with the
// password. Returns the user folder reference and sets *fileTypesStamp to
// the server's file-types stamp; -1 on failure (message in tGlobalError,
// no connection left open, no session held, latch clear). A logon reply
// whose user folder reads -1 is refused as a bad reply (protocol code 21).
// The password is neither traced nor kept: the command buffer that held it
// is wiped.
int Imi_Login(const char* password, int* fileTypesStamp);

// Logs off (103), closes the session (101) and the connection, clears the
// latch. No failure is reported; returns 0.
int Imi_Disconnect();

// The number of new In Tray messages; -1 on failure.
int Imi_NewMessageCount();

// What became of a command, handed back by the call that sent it (through
// its out-parameter `outcome`, which may be null): not sent (not built, not
// sent, or the connection was lost before), done, refused by the server, or
// unknown: it went out and no whole reply could be read (the connection
// broke, or the reply was malformed, cut or refused by the library), so the
// server may have carried it out. A lost reply also loses the connection
// (the latch is set), and its message says that the request may have been
// carried out. A call that failed with the outcome done had its command
// carried out; only what followed its reply failed.
enum ImiOutcome { IMI_OUTCOME_NOTSENT = 0, IMI_OUTCOME_DONE, IMI_OUTCOME_REFUSED, IMI_OUTCOME_UNKNOWN };

// ---------------------------------------------------------------------------
// Shared by the operations of the mail-server interface (and their tests).
// Each caller owns its UalStatus, its UAL_MSGSIZE buffer and its
// UAL_MAXFIELDS field pointers.

// Sends the command packed in buffer and receives its reply into the same
// buffer; fields then point at the reply's fields. Returns 0 when the reply
// came and reports no server error, 1 on any failure with the message
// written. After a failure every field pointer reads as an empty text.
// *outcome (when given) tells what became of the command.
int lImi_SendAndCheck(UalStatus* status, char* buffer, char** fields, ImiOutcome* outcome = nullptr);

// Returns the server error of a reply (field 4), 0 when there is none. For a
// non-zero error the message is written; the further replies that the reply
// announces (flags bit 0) are read and dropped first, and the server's
// report (command 180) is appended when the table asks for it. The fields
// stay valid: the report is fetched with buffers of its own.
int lImi_CheckServerErr(char** fields);

// Writes the message for a failed library call; sets the latch for the
// failures that leave the connection unusable.
void lImi_ReportFailure(const UalStatus* status);

// Asks the server about a pending shutdown (command 111) and warns the user
// when the shutdown comes close.
void lImi_WarnAboutShutdown();

// Reads and drops the further replies announced by a reply whose flags
// field is flags, each with its own receive, up to the one that announces
// no more. Returns 0 when none was announced or all came; 1 when one could
// not be read, and then the latch is set.
int lImi_DrainReplies(const char* flags);

// ---------------------------------------------------------------------------
// Item operations (iserver_items.cpp). Results: 0 done and 1 failed, or a
// reference and -1; the message of every failure is in tGlobalError.

// Size of the print command buffer of Imi_GetSetUserConfig; a longer reply
// field is cut to fit.
constexpr int IMI_PRINTCOMMANDSIZE = 256;

// Changes the password (command 104); an empty new password is sent empty.
int Imi_PasswdChange(const char* newPassword, const char* oldPassword, ImiOutcome* outcome = nullptr);
// Gets (set 0) or sets (set 1) the server-side settings (command 105).
// printCommand holds IMI_PRINTCOMMANDSIZE bytes. Setting changes none of the
// values passed in.
int Imi_GetSetUserConfig(int set, int* wasteBasketDays, int* readSize, char* printCommand,
                         ImiOutcome* outcome = nullptr);
// The server prints the item (command 132).
int Imi_PrintItem(int list, unsigned long item);
// Creates a folder named name in the container whose list is containerList.
int Imi_CreateFolder(const char* name, int containerList);
// New messages, placed into the Out Tray; each returns the new message's
// ItemRef, or -1.
long Imi_CreateSendMessage();
// replyKind: the ReplyOptions address-reply-to value (1 Sender Only, 2 All
// Recipients, 3 Reply List). textFile (or NULL) is the quoted text; it is
// consumed (deleted) in every case.
long Imi_ReplyMessage(int list, unsigned long item, int replyKind, const char* textFile);
long Imi_ForwardMessage(int list, unsigned long item);
// Gives a new message (its list newList) a blank distribution list when
// blankList is set and a text (textFile, or an empty one when NULL), places
// it into the Out Tray and releases its list. textFile is consumed in every
// case. Returns the new message's ItemRef, or -1.
long lImi_AddTextAndDLToSendMessage(int newList, int blankList, const char* textFile);
// Stores title, flag word, companion settings word and deferred date.
int Imi_ModifyItem(int list, unsigned long item, const char* title, unsigned long messageFlagWord,
                   unsigned long companionWord, unsigned long deferredDate);
// The message's distribution list becomes the one last checked (Imi_CheckDL).
int Imi_ReplaceDLItem(int list, unsigned long item);
// Submits the composed message; flag set sends 4 in field 5.
int Imi_Mail(int list, unsigned long item, int flag, ImiOutcome* outcome = nullptr);
int Imi_CancelDeferred(const char* deferralRef, ImiOutcome* outcome = nullptr);
int Imi_CopyItem(int sourceList, unsigned long sourceItem, int destList, unsigned long destItem);
int Imi_MoveItem(int sourceList, unsigned long sourceItem, int destList, unsigned long destItem);
// Deletes the item. 1 also when the reply never came (transport failure,
// lost connection): *outcome then tells whether it may have been deleted.
int Imi_DeleteItem(int list, unsigned long item, ImiOutcome* outcome = nullptr);

// ---------------------------------------------------------------------------
// Files, name and list checks (iserver_files.cpp).

// Server file numbers and actions of Imi_GetFile and Imi_PutFile.
constexpr int IMI_FILE_TYPES = 104;
constexpr int IMI_FILE_RULES = 109;
constexpr int IMI_FILE_FWDLIST = 110;
constexpr int IMI_FILE_FWDCOMMENTS = 111;
constexpr int IMI_FILE_AUTOREPLY = 112;
constexpr int IMI_ACTION_FORWARD = 500;
constexpr int IMI_ACTION_REPLY = 501;

// Uploads localFile as a new item of itemType titled title into the
// container whose list is containerList (command 154). 0 or 1.
int Imi_UploadNewItem(int itemType, const char* localFile, const char* title, int containerList);
// Uploads localFile as the new content of the item (command 164). 0 or 1;
// *outcome (when given) tells what became of the replacement command (not
// sent when the upload before it failed).
int Imi_UploadReplacementItem(int list, unsigned long item, int itemType, const char* localFile,
                              ImiOutcome* outcome = nullptr);
// Downloads the item's content into localFile; its size, or -1.
long Imi_DownloadItem(int list, unsigned long item, int itemType, const char* localFile);
// Fetches a numbered server file into localFile: 1 fetched, 2 the server has
// no such file (no message), 0 failed.
int Imi_GetFile(int fileNumber, const char* localFile, int flagA, int action, int flagB);
// Stores localFile as a numbered server file (flag set sends 5, else 1).
// An upload that failed leaves the store not sent.
int Imi_PutFile(int fileNumber, const char* localFile, int action, int flag, ImiOutcome* outcome = nullptr);
// Downloads the file-types table into localFile, whole or not at all (a
// temporary file in the same folder, flushed, synced and renamed over it).
// 0 done, 1 failed.
int Imi_DownloadTypes(const char* localFile);
// Removes a host file (command 173); a failure is only traced.
void lImi_DeleteHostFile(const char* hostFile);
// Writes an empty distribution list into a new record file. 0 or 1.
int Imi_CreateBlankDL(const char* path);
// Has the server check the list in dlFile; the number of problems, or -1.
// When the checked list is downloaded it replaces dlFile whole: a transfer
// that fails leaves dlFile as it was.
int Imi_CheckDL(const char* dlFile, int force);
// Counts the entries of dlFile and checks it; 1 when the check failed.
int Imi_CountAndCheckDL(const char* dlFile, int* problems, int* entries);
// Checks a name. orName (UPA_NAMESIZE bytes) in and out; altPath
// (ISY_PATHMAX bytes) receives the alternatives file. 1 valid (count 0) or
// alternatives (count above 0), 2 the user declined a long check, 0 failed
// (also when the reply never came, and for an ambiguous name whose reply
// counts no alternatives).
int Imi_CheckName(char* orName, char* altPath, int* altCount);

// ---------------------------------------------------------------------------
// Lists and reading (iserver_lists.cpp). A list reference names a container's
// list or a read held open at the server until Imi_CancelItem releases it.

struct WindowRecord;
struct ChildRecord;

// Entries asked for by one listing, and the text kept of one line read.
constexpr int IMI_LISTBATCH = 10000;
constexpr int IMI_LINEMAX = 1995;

// Opens the item of the container whose list is parentList (command 120):
// *newList its list reference, *itemCount its number of entries. 0 or 1.
int Imi_PrepareList(int parentList, unsigned long itemRef, int* newList, int* itemCount);
// Lists the container's entries into its ChildRecords (command 121): with
// last NULL all children are replaced by the whole list, else the entries
// after last are appended; the listing stops once the IMI_LISTBATCH entries
// asked for have come. 1 on any failure (also a list whose end never came,
// or a server that sends more entries than asked for, which loses the
// connection): the container is then left without children.
int Imi_ListChildren(WindowRecord* win, ChildRecord* last);
// Lists *child again and replaces it (*child may move). A reply for another
// item (the one asked for is gone) leaves *child as it was: 1 with message
// 1047. A server error or transport failure releases the container's list
// and deletes all its children: 1; so does a server that announces a
// further entry after the one asked for, which loses the connection.
int Imi_ListEntryUpdate(WindowRecord* win, ChildRecord** child);
// Has the server bring the In Tray list up to date (command 122). 0 or 1.
int Imi_UpdateIntrayList(int intrayList);
// Releases a list or a read at the server (command 125). 0 or 1.
int Imi_CancelItem(int list);
// The read mode of command 130 from the three flags.
unsigned long lImi_ReadMode(int wholeMessage, int pending, int plain);
// Starts reading the item (command 130); the read's list reference, or -1.
int Imi_StartRead(int parentList, unsigned long itemRef, int wholeMessage, int pending, int plain);
// Reads up to lines lines (command 131) into *text (malloc'ed, the caller
// frees it; not set on failure): each line as two blanks, its first
// IMI_LINEMAX characters and a newline. 0 more lines remain, 1 the text is
// complete and the read released, -1 failed and the read released (also
// when the server sends more lines than asked for, which loses the
// connection).
int Imi_ReadLines(int readList, int lines, char** text);
