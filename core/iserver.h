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

// Connects to tGlobalConfig.ServerName and logs UserName on with the
// password. Returns the user folder reference and sets *fileTypesStamp to
// the server's file-types stamp; -1 on failure (message in tGlobalError,
// no connection left open, no session held, latch clear). The password is
// neither traced nor kept: the command buffer that held it is wiped.
int Imi_Login(const char* password, int* fileTypesStamp);

// Logs off (103), closes the session (101) and the connection, clears the
// latch. No failure is reported; returns 0.
int Imi_Disconnect();

// The number of new In Tray messages; -1 on failure.
int Imi_NewMessageCount();

// ---------------------------------------------------------------------------
// Shared by the operations of the mail-server interface (and their tests).
// Each caller owns its UalStatus, its UAL_MSGSIZE buffer and its
// UAL_MAXFIELDS field pointers.

// Sends the command packed in buffer and receives its reply into the same
// buffer; fields then point at the reply's fields. Returns 0 when the reply
// came and reports no server error, 1 on any failure with the message
// written. After a failure every field pointer reads as an empty text.
int lImi_SendAndCheck(UalStatus* status, char* buffer, char** fields);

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
