// The rule file: the server's auto-forward and auto-reply rules (server file
// 109, a record file) and the files that go with them (110 the forward
// recipient list, 111 the forward comments, 112 the reply text).
//
// The Get functions fetch the files into new temporary local files and read
// the rule file into the settings the dialogs show; the Set functions upload
// the edited part files and a rewritten rule file whose block for that
// action is replaced by a new one, every other record kept as it was.
//
// Record layout of the rule file (integers big-endian, offsets from the start
// of the record, record header as every record file):
//   1100  file header      16 INT16 1, 18 INT16 0, 20 INT16 2, 22 INT16 1002
//   46200 block start      16 INT32 inactive flag (bit 0), 20 INT32 action
//   46000 group start      16 INT16 negate (bit 0), 18 INT16 0, 20 INT16 combination
//   46010 group end
//   46020 test             16 INT16 negate, 18 INT16 0, 20 INT32 attribute,
//                          24 INT16 operator, 34 INT32 value
//   46220 forward action   16 INT32 1, 20 INT32 flags (bit 0 comments, bit 2
//                          keep sender), 24 INT32 1167
//   46250 reply action     16 INT32 0, 20 INT32 1, 24 INT32 1167, from 36 two
//                          empty texts and the reply's title
//   46300 delete the original after forwarding
// A block is its block start, its conditions, then its action records.
//
// Results: 0 done, 1 failed with the reason in the low-level slot of
// tGlobalError (2701 for a record-file failure, else the message of the
// transfer or of the temporary file). A failing function deletes the
// temporary files it made and empties the paths it was to hand out.
#pragma once

#include "extf.h"
#include "iserver.h"

// Size of the caller's path buffers.
constexpr int UXT_PATHSIZE = 1024;

// Record types of the rule file.
constexpr int UXT_REC_HEADER = 1100;
constexpr int UXT_REC_BLOCK = 46200;
constexpr int UXT_REC_GROUP = 46000;
constexpr int UXT_REC_GROUPEND = 46010;
constexpr int UXT_REC_TEST = 46020;
constexpr int UXT_REC_COND1 = 46030;
constexpr int UXT_REC_COND2 = 46040;
constexpr int UXT_REC_COND3 = 46050;
constexpr int UXT_REC_ACTION1 = 46210;
constexpr int UXT_REC_FORWARD = 46220;
constexpr int UXT_REC_REPLY = 46250;
constexpr int UXT_REC_ACTION2 = 46270;
constexpr int UXT_REC_ACTION3 = 46280;
constexpr int UXT_REC_ACTION4 = 46290;
constexpr int UXT_REC_DELETE = 46300;

// The settings read last (reset before every read).
extern int AF_Active, AF_Present, AF_ParseFailed;
extern int AF_Personal, AF_Private, AF_CoConf, AF_Content, AF_OrigCreator, AF_Delete;
extern int AR_Active, AR_Present, AR_ParseFailed;
extern int AR_All, AR_Urgent, AR_ReadReply;

// Fetches the rule file, the recipient list and the comments. Paths are
// caller buffers of UXT_PATHSIZE characters.
int Uxt_GetAutoForwardSettings(int* on, int* coConf, int* privateMail, int* personal, int* keepSender,
                               int* deleteOriginal, char* commentsPath, char* recipientsPath, char* rulesPath);
// Fetches the rule file and the reply text.
int Uxt_GetAutoReplySettings(int* on, int* all, int* urgent, int* withAcks, char* textPath, char* rulesPath);

// Uploads the recipient list and the comments, then the rule file with a new
// forward block in place of every old one. The server's list and comments
// are fetched first and put back when a later store fails, so that a refused
// store changes nothing; when they cannot be put back, or an answer was
// lost, the low-level reason says what the server holds
// (Uxt_StoreFailureMessage), and that the connection is lost when it is. A rule
// that holds more than the dialog can show (AF_ParseFailed on the local
// copy) is kept as it is when no choice but on or off was changed. The local
// files stay; the caller deletes them.
int Uxt_SetAutoForwardSettings(int on, int coConf, int privateMail, int personal, int keepSender,
                               int deleteOriginal, const char* commentsPath, const char* recipientsPath,
                               const char* rulesPath);
// Uploads the reply text, then the rule file with a new reply block; as the
// forward settings, the old text is put back when the rule file fails.
int Uxt_SetAutoReplySettings(int on, int all, int urgent, int withAcks, const char* textPath,
                             const char* rulesPath);

// ---- What a rule store that failed leaves on the server ----

// Most files stored with a rule (the forward recipient list and comments).
constexpr int UXT_MAXPARTS = 2;

// A rule store that failed: its parts are stored one by one, then the rule
// file; the store that failed is stage failedStage (0 .. parts - 1 a part,
// parts the rule file) with the outcome failed; each part stored before it
// was then put back with the outcome putBack[i] (not sent when it was not
// tried).
struct UxtStoreFailure {
    int action;  // IMI_ACTION_FORWARD (parts: the list, the comments) or IMI_ACTION_REPLY (the text)
    int failedStage;
    ImiOutcome failed;
    ImiOutcome putBack[UXT_MAXPARTS];
};

// What the server holds of a part or of the rule after such a store: what it
// held before, the new content, or either of them (an answer was lost).
enum class UxtHeld { Old, New, Either };

// The holdings: held[0 .. parts - 1] the parts, held[parts] the rule file. A
// store refused or never sent leaves the old content, one done the new, one
// whose answer was lost either; a put-back done leaves the old content, one
// refused or never sent the new, one whose answer was lost either. Returns
// the number of parts.
int Uxt_HeldAfterFailure(const UxtStoreFailure& failure, UxtHeld held[UXT_MAXPARTS + 1]);

// The message (set 10) that says what the server holds after the store, for
// the low-level slot: 0 when it holds everything as before (the failure's
// own reason says enough). Only what is known is said: what the server holds
// for certain and what it may hold.
int Uxt_StoreFailureMessage(const UxtStoreFailure& failure);

// ---- The reader and the writer on open record files (also for tests) ----

// Resets every setting to its default.
void InitGlobals();
// Reads the settings of every block, whatever their order (blocks of other
// actions are passed over); rewinds the file. Several blocks of one action
// count as a rule the dialog cannot show (its ParseFailed flag), on when any
// of them is active. 1 read, 0 a read failed (the record-file status in
// *status).
int GetAASettings(TfStatus* status, TfHandle file);
// Appends the file header record. 0 or -1.
int WriteAAHeader(TfStatus* status, TfHandle file);
// Append an inactive block; the offset of its block start, or -1.
long WriteNewAF(TfStatus* status, TfHandle file, int personal, int privateMail, int coConf, int deleteOriginal,
                int commentsPresent, int keepSender);
long WriteNewAR(TfStatus* status, TfHandle file, int all, int urgent, int withAcks);
// Clears the inactive flag of the block start at that offset. 0 or -1.
int MakeAAActive(TfStatus* status, TfHandle file, long position);
// Copies the records of oldFile (from its first record) up to the place of
// the action's new block, file header records left out: the first block of
// the action, which is skipped; in a file without one, the first block of a
// higher action (put back unread), or the end. 1 done, 0 a read or write
// failed.
int CopyUptoAA(TfStatus* status, TfHandle oldFile, TfHandle newFile, int action);
// Copies the rest of oldFile (file header records left out); with an action,
// every further block of it is left out (the new block replaces them all).
// 1 or 0.
int CopyRestofTF(TfStatus* status, TfHandle oldFile, TfHandle newFile, int action = 0);
// Copies every record of oldFile (file header records left out), each block
// of the action as it is but for its inactive flag, which follows on (1 or
// 0; -1 keeps every flag as it is). 1 or 0.
int CopyKeepingAA(TfStatus* status, TfHandle oldFile, TfHandle newFile, int action, int on);
// Puts 2701 with the status's source and code into the low-level slot.
void lStx_ReportFileError(const TfStatus* status);
