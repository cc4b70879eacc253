// Shared by the files of the distribution-list logic; not for other modules.
#pragma once

#include "sdistl.h"

// Interface texts (set 1).
constexpr int TDL_MARK_ERROR = 401;
constexpr int TDL_MARK_ALT = 402;
constexpr int TDL_MARK_NONE = 403;
constexpr int TDL_TO = 404;
constexpr int TDL_FROM = 405;
constexpr int TDL_CC = 406;
constexpr int TDL_BCC = 407;
constexpr int TDL_TITLE = 408;
constexpr int TDL_ERRORCOUNT = 409;
constexpr int TDL_ERRORCOUNT_OK = 410;
constexpr int TDL_ACK_REPLY = 411;
constexpr int TDL_ACK_READ = 412;
constexpr int TDL_ACK_DELIVERY = 413;
constexpr int TDL_NONDELIVERYOFF = 414;
constexpr int TDL_SAVEBEFORECLOSE = 415;
constexpr int TDL_CLOSE_YES = 416;
constexpr int TDL_CLOSE_NO = 417;
constexpr int TDL_CLOSE_CANCEL = 418;
constexpr int TDL_UNENTERED = 419;
constexpr int TDL_UNENTERED_YES = 420;
constexpr int TDL_UNENTERED_CANCEL = 421;
constexpr int TDL_SAVEBEFOREPRINT = 422;
constexpr int TDL_PRINT_YES = 423;
constexpr int TDL_PRINT_NO = 424;
constexpr int TDL_PRINT_CANCEL = 425;
// The Alternative Names dialog's word on the names it leaves out.
constexpr int TDL_ALTSLEFTOUT = 426;
constexpr int TDL_NAMECOUNT = 3301;

// Errors (set 10).
constexpr int EDL_NOWINDOW = 1298;
constexpr int EDL_GROW = 1401;
constexpr int EDL_READTEMP = 1402;
constexpr int EDL_TOOMANYLISTS = 1404;
constexpr int EDL_OPENWINDOW = 1405;
constexpr int EDL_ALLOC = 1406;
constexpr int EDL_FILE = 1407;
constexpr int EDL_NOALTERNATIVES = 1408;
constexpr int EDL_ALTFILE = 1409;
constexpr int EDL_LOST = 1411;
constexpr int EDL_MERGETYPE = 1412;
constexpr int EDL_PANEDELETE = 1414;
constexpr int EDL_PANEADD = 1415;
constexpr int EDL_PANEREAD = 1416;
constexpr int EDL_PANEACK = 1417;
constexpr int EDL_PANEREDRAW = 1418;
constexpr int EDL_ALTWINDOW = 1419;
constexpr int EDL_TOOMANYTOSHOW = 1420;
constexpr int EDL_TOOMANYTOADD = 1421;
constexpr int EDL_TOOMANYALTS = 1422;
constexpr int EDL_MERGETOOMANY = 1423;
constexpr int EDL_ADDSELF = 1424;
constexpr int EDL_ALTOPEN = 1425;
constexpr int EDL_NORECIPIENTS = 1426;
constexpr int EDL_CLOSE = 1451;
constexpr int EDL_NOSELECTION = 1452;
constexpr int EDL_ADD = 1453;
constexpr int EDL_DELETE = 1454;
constexpr int EDL_DAMAGED = 1455;
constexpr int EDL_SAVE = 1456;
constexpr int EDL_CHECK = 1457;
constexpr int EDL_ONEALT = 1458;
constexpr int EDL_SELECTFIRST = 1459;
constexpr int EDL_SHOWALTS = 1460;
constexpr int EDL_READONLY = 1461;
constexpr int EDL_FULLADDRESS = 1462;
constexpr int EDL_PRINT = 1463;
constexpr int EDL_AUTOFWDACK = 1464;
constexpr int EDL_CUTPASTE = 1465;
constexpr int EDL_PRINTLOST = 1466;
constexpr int EDL_PRINTSAVE = 1467;
// A typed name with a character no mail name carries (named in the text).
constexpr int EDL_NOTCARRIED = 3811;
// A typed name whose foreign address is longer than a mail name carries.
constexpr int EDL_FATOOLONG = 3812;
// An entry text longer than a name entry field holds (SDL_MAXENTRY).
constexpr int EDL_ENTRYTOOLONG = 3813;
// Every alternative the server offered is longer than a name holds.
constexpr int EDL_ALTSTOOLONG = 3814;
// A line's own name, entered again, is longer than a name check takes.
constexpr int EDL_CHECKTOOLONG = 3815;
constexpr int EDL_PRINTSPECIAL = 1468;

// The state of the record's slot, NULL when it has none.
DLInfo* lSdl_Info(const WindowRecord* win);
bool lSdl_IsReadOnly(const WindowRecord* win);
bool lSdl_IsSpecial(const WindowRecord* win);
bool lSdl_InPane(const WindowRecord* win);
int lSdl_ParentList(const WindowRecord* win);

// The list pane operations, to the window or the send window's pane. 0 done.
int lSdl_PaneAdd(WindowRecord* win, const char* lines, int count, int position, int replace, int scrollAndCount);
int lSdl_PaneDelete(WindowRecord* win, int position);
int lSdl_PaneClear(WindowRecord* win);
int lSdl_PaneShow(WindowRecord* win);
void lSdl_PaneSetEdit(WindowRecord* win, const char* text);
void lSdl_PaneSetCategory(WindowRecord* win, const char* text);
void lSdl_PaneSetCheck(WindowRecord* win, int state);
int lSdl_PaneNameDirty(WindowRecord* win);

// Reads the record at the file position. 0, or 1 with 1407 set.
int lSdl_ReadAt(TfHandle file, long position, TfRecord* record);
// Sorts positions[1..count] of records in file by category, then name.
void lSdl_SortIn(TfHandle file, int* positions, int count);
// The display form of the record's name into display (UPA_DISPLAYSIZE).
void lSdl_DisplayName(TfRecord* record, char* display);
// After a save: the item's line in its container is listed again; a failure
// of that is only traced.
void lSdl_NotifySaved(WindowRecord* win);
