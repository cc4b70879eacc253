// The auto-forward and auto-reply part of the Configure Mail dialogs: the
// buttons "Autoforward Mail" and "Autoreply To Mail", the OK and Cancel of
// their dialogs, and the local files the dialogs work on (the rule file's
// copy and the part files, fetched and stored by uxtfbits).
#pragma once

#include "sconfigmail.h"

struct WindowRecord;

// SpecialFileNumber: which local file of the rule settings a path or a part
// window means.
typedef int SpecialFileNumber;
constexpr SpecialFileNumber SCO_SPECIAL_RULES = 0;        // the rule file's local copy
constexpr SpecialFileNumber SCO_SPECIAL_FWDCOMMENTS = 1;  // comments sent with forwarded mail
constexpr SpecialFileNumber SCO_SPECIAL_REPLYTEXT = 2;    // text of the automatic reply
constexpr SpecialFileNumber SCO_SPECIAL_FWDLIST = 3;      // recipients of forwarded mail

constexpr int SCO_AAPATHSIZE = 1024;

// The local files of the open rule dialog (empty when none), and whether the
// editor window of part 1, 2 or 3 is open.
extern char gszAAFileNames[4][SCO_AAPATHSIZE];
extern int gAAFilesOpen[4];

// The button of option 4 or 5, after the one-dialog check: fetches the
// server's settings and shows the dialog (raising gConfigWinCount), or shows
// why it cannot (1252, 1253).
void lSco_AutoConfigButton(ConfigOption option);
// Cancel of option 4 or 5: closes its editors and deletes its local copies.
// gConfigWinCount is lowered by Sco_UserCancel.
void lSco_AutoConfigCancel(ConfigOption option);

// At the end of the session: deletes the local files of a rule dialog that
// is still open, so that no copy of the user's rules, recipients or texts
// outlives the session.
void Sco_DeleteAutoFiles();

// OK of the Autoforward dialog: 1 stored (the dialog closes), 0 it stays.
int Sco_UserOKAutoForward(int on, int coConf, int privateMail, int personal, int keepSender, int deleteOriginal);
// OK of the Autoreply dialog: 1 stored, 0 it stays.
int Sco_UserOKAutoReply(int on, int all, int urgent, int withAcks);
// A part button: opens the editor of part 1 (comments), 2 (reply text) or
// 3 (recipients) unless it is open already.
void Sco_UserEditAutoParts(SpecialFileNumber part);
// The local path of that file (no check of the number).
char* Sco_GetSpecialFileName(SpecialFileNumber number);
// Closes a part window: hides it, clears its gAAFilesOpen and frees the
// record. Returns 0.
int Sco_CloseSpecialFile(WindowRecord* win);

// The editors of the parts: the text window for the comments and the reply
// text, the distribution-list window for the recipients. They live with the
// composition windows, which the session does not link; the program installs
// them at start-up. Without one, a part cannot be edited (1259 with 1298).
//   Show:  shows the record's special file editable; 0, or 1 with the reason
//          in the low-level slot.
//   Hide:  hides the window (nothing when it is not shown).
//   Close: the window's own close command, which asks about unsaved changes
//          and ends in Sco_CloseSpecialFile unless the user cancels it.
struct ScoPartEditor {
    int (*Show)(WindowRecord* win);
    void (*Hide)(WindowRecord* win);
    int (*Close)(WindowRecord* win);
};
constexpr int SCO_EDITOR_TEXT = 0;
constexpr int SCO_EDITOR_LIST = 1;
void Sco_SetPartEditor(int kind, const ScoPartEditor& editor);

// Help topics of the two dialogs.
constexpr int SCO_HELP_AUTOFORWARD = 5210;
constexpr int SCO_HELP_AUTOREPLY = 5211;

// The kinds of mail of the Autoreply dialog, indexes of the states below.
constexpr int SCO_AR_ALL = 0;
constexpr int SCO_AR_URGENT = 1;
constexpr int SCO_AR_ACKS = 2;
// The interlock of the three toggles: states (0 or 1 each) hold the toggles
// after the user switched the one numbered changed; the function sets the
// states the toggles are to show. "All mail" switched on sets the other two;
// one kind of mail always stays chosen; switching urgent or acknowledged
// mail off clears "All mail".
void Sco_AutoReplyToggled(int changed, int states[3]);
