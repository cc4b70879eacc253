// The Configure Mail dialogs: the menu dialog of the control panel's
// "Configure Mail ..." and its password, preferences and printer dialogs.
//
// The logic (Sco_ functions, sconfigmail.cpp) decides and talks to the
// server; the dialogs themselves are in dconfig.cpp (Wco_ functions).
#pragma once

// ConfigOption: the configuration sub-dialog.
typedef int ConfigOption;
constexpr ConfigOption SCO_OPT_PASSWORD = 1;
constexpr ConfigOption SCO_OPT_PREFERENCES = 2;
constexpr ConfigOption SCO_OPT_PRINTER = 3;
constexpr ConfigOption SCO_OPT_AUTOFORWARD = 4;
constexpr ConfigOption SCO_OPT_AUTOREPLY = 5;

// The server-side settings, fetched each time the Configure Mail dialog is
// asked for and sent back whole when one of them changes (0 before the
// first successful fetch).
extern int gWBClearDays;    // days deleted items stay in the Waste Basket
extern int gDLReadSize;     // most names a distribution list shows
extern char gszPrintCmd[257];  // the server's print command

// Configuration sub-dialogs open: 0 or 1.
extern int gConfigWinCount;

// Most characters of a password field, of a preferences field and of the
// printer command.
constexpr int SCO_PASSWD_MAXCHARS = 8;
constexpr int SCO_PREFS_MAXCHARS = 20;
constexpr int SCO_PRINTCMD_MAXCHARS = 200;

// Help topics of the dialogs.
constexpr int SCO_HELP_MAIN = 5212;
constexpr int SCO_HELP_PASSWD = 5222;
constexpr int SCO_HELP_PREFS = 5209;
constexpr int SCO_HELP_PRINTER = 5208;

// The control panel's "Configure Mail ...": fetches the server settings
// (error 1251 on failure, then goes on with the values fetched last) and
// shows the Configure Mail dialog unless it is up already.
void Sco_ShowMainConfigDialog();

// A button of the Configure Mail dialog. While a sub-dialog is open: error
// 1267 and nothing opens. Otherwise the sub-dialog of the option opens and
// gConfigWinCount goes up (options 4 and 5: sconfigauto.h). The preferences
// and printer dialogs show server settings: when the last fetch failed they
// are fetched first, and when that fails too, 1251 is shown with the reason
// and the dialog does not open.
void Sco_UserConfigButton(ConfigOption option);

// Cancel of a sub-dialog: gConfigWinCount goes down (never below 0).
void Sco_UserCancel(ConfigOption option);

// OK of the password dialog with the clear texts (NULL when empty). 1: the
// password was changed and the dialog may close; 0: it stays (the error, if
// any, has been shown). A change that went out without an answer coming
// back is not known to be made or not: 1268 says so (which password to try
// at the next logon) and the dialog closes (1).
int Sco_ConfigPasswdOK(const char* oldPasswd, const char* newPasswd, const char* newPasswdAgain);

// OK of the preferences dialog: add-self flag and the three texts. 1 stored
// and sent, 0 refused or not sent (shown; nothing changed). The settings go
// to the server whole; when the last fetch failed, the print command is
// fetched first, so that it is never overwritten with one the user has not
// seen (when that fetch fails too, nothing is sent). A set whose answer was
// lost is checked with a new fetch while the connection serves; when it
// cannot be, 1269 says that the outcome is not known, the values sent are
// kept and the dialog closes (1).
int Sco_ConfigPrefsOK(int addSelf, const char* listSize, const char* days, const char* lineLength);

// OK of the printer dialog: stores and sends the command (NULL counts as
// empty); on failure the old command comes back and 1256 is shown. The
// dialog closes either way. As with the preferences, the two settings the
// dialog does not show are fetched first when the last fetch failed. A set
// whose answer was lost is handled as the preferences' (1270 when the
// outcome is not known).
void Sco_ConfigPrintOK(const char* printCommand);

// ---- Masked password entry ----
//
// The clear text of a masked field is kept in a heap block that grows by one
// character per accepted character and is NULL while nothing is typed. Every
// block that held password characters is wiped before it is freed.

// What a field should do with one proposed change.
constexpr int SCO_PWEDIT_REFUSE = 0;   // refuse the change
constexpr int SCO_PWEDIT_APPEND = 1;   // show one "*" instead of the character
constexpr int SCO_PWEDIT_DELETE = 2;   // delete from *startPos to *endPos

// One change proposed by a field that holds `fieldChars` characters: the
// text from *startPos to *endPos (character positions) is to be replaced by
// the `length` bytes at `text` (length 0: a deletion). Single characters
// typed at the end of the clear text are appended to *clear (at most
// SCO_PASSWD_MAXCHARS); any other insertion is refused; a deletion is
// widened to the end of the field (*endPos becomes fieldChars) and the clear
// text is cut where it starts.
int Sco_PasswdEdit(char** clear, long* startPos, long* endPos, long fieldChars, const char* text,
                   int length);
// Wipes and frees a clear text; *clear becomes NULL.
void Sco_ForgetPasswd(char** clear);
