// The distribution-list logic: a list item (ObjectType 1166), a message's
// recipient list or the auto-forward recipient list, edited in a local copy
// of its record file. Names are appended to the copy as they are entered; a
// sorted rewrite drops what no line refers to and brings the count record up
// to date before the copy is uploaded. The commands of a list window, the
// name checks with the server and the choice of alternative names are here
// too. Nothing here touches a widget: everything visible goes through
// wdistl.h and daltern.h.
#pragma once

#include "extf.h"
#include "ucontain.h"

// Record types of a distribution-list file.
constexpr int DL_HEADER = 1100;
constexpr int DL_COUNT = 20010;
constexpr int DL_FROM = 22000;
constexpr int DL_TO = 22100;
constexpr int DL_CC = 22200;
constexpr int DL_BCC = 22300;
constexpr int DL_ALTERNATIVE = 22500;

// Field offsets of a name record.
constexpr int DL_OFF_ALTPOS = 8;
constexpr int DL_OFF_ALTCOUNT = 12;
constexpr int DL_OFF_STATUS = 14;
constexpr int DL_OFF_ACK = 22;
constexpr int DL_OFF_NAME = 24;
// Fields of a count record.
constexpr int DL_OFF_TOTAL = 20;
constexpr int DL_OFF_NFROM = 22;
constexpr int DL_OFF_NTO = 24;
constexpr int DL_OFF_NCC = 26;
constexpr int DL_OFF_NBCC = 28;

// Status word: the server's error level, and the Auto Name Check mark.
constexpr unsigned DL_STATUS_LEVELMASK = 0xE000;
constexpr int DL_STATUS_LEVELSHIFT = 13;
constexpr unsigned DL_STATUS_AUTOCHECK = 0x1000;
// Acknowledgement word: the level asked, and non-delivery notification off.
constexpr unsigned DL_ACK_LEVELMASK = 0x000F;
constexpr unsigned DL_ACK_NONDELIVERYOFF = 0x0010;
constexpr int DL_ACK_NONE = 0;
constexpr int DL_ACK_DELIVERY = 4;
constexpr int DL_ACK_READ = 7;
constexpr int DL_ACK_REPLY = 9;

constexpr int SDL_MAXLISTS = 4;
constexpr int SDL_MAXNAMES = 2000;
constexpr int SDL_MAXALTERNATIVES = 2000;
// The most characters a name entry field holds, and the buffer of one
// display name. The list window's and the send window's entry fields stop
// typing and whole pastes there; the logic refuses a longer entry text (one
// set or inserted by program, which the fields' limit does not stop) for
// Enter and Full Address rather than cut it. It is the longest name the
// full address dialog writes back.
constexpr int SDL_MAXENTRY = 936;
constexpr int SDL_NAMEBUFFER = SDL_MAXENTRY + 1;
// A batch of lines handed to the pane stays below this many bytes.
constexpr int SDL_BATCHBYTES = 2000;
constexpr int SDL_GROWBY = 100;

// Commands of a list window (and of the send window's recipient pane).
constexpr int SDL_CMD_CLOSE = 501;
constexpr int SDL_CMD_ENTER = 502;
constexpr int SDL_CMD_DELETE = 503;
constexpr int SDL_CMD_SAVE = 504;
constexpr int SDL_CMD_PRINT = 507;
constexpr int SDL_CMD_FULLADDRESS = 509;
constexpr int SDL_CMD_ALTERNATIVES = 510;
constexpr int SDL_CMD_SELECT = 511;
constexpr int SDL_CMD_CHECK = 512;
constexpr int SDL_CMD_TO = 513;
constexpr int SDL_CMD_CC = 514;
constexpr int SDL_CMD_BCC = 515;
constexpr int SDL_CMD_FROM = 516;
constexpr int SDL_CMD_INDIVIDUALACK = 517;
constexpr int SDL_CMD_AUTOCHECK = 518;
constexpr int SDL_CMD_NEXTCATEGORY = 519;
constexpr int SDL_CMD_ABOUT = 521;
constexpr int SDL_CMD_USINGHELP = 522;
constexpr int SDL_CMD_HELPONDL = 523;
constexpr int SDL_CMD_INDEX = 524;
constexpr int SDL_CMD_CUT = 525;
constexpr int SDL_CMD_COPY = 526;
constexpr int SDL_CMD_PASTE = 527;
constexpr int SDL_CMD_ALTCHOSEN = 530;
constexpr int SDL_CMD_ALTDONE = 531;

// Codes of the Individual Acknowledgment Level dialog.
constexpr int SDL_IND_NONE = 1;
constexpr int SDL_IND_DELIVERY = 2;
constexpr int SDL_IND_READ = 3;
constexpr int SDL_IND_REPLY = 4;

// The state of one open list.
struct DLInfo {
    char path[1024];  // the local copy
    TfHandle file;    // open read-write; 0 when closed
    int category;     // given to the next name entered
    int count;        // names shown
    int changed;      // changes not saved to the server
    int* lines;       // [0] capacity, [1..count] record positions, [count+1] end of file
};

extern DLInfo gtDLInfo[SDL_MAXLISTS];
// Per slot: 0 free, 1 editable, 2 read-only, 3 an entry of the Pending list.
extern int gDLsInUse[SDL_MAXLISTS];
// The list shown in the send window's recipient pane, NULL when none.
extern WindowRecord* gptCurrentSendWinDL;
// Names with an acknowledgement level of their own at the last rewrite.
extern int gLastCheckAckCount;
// The name-check file of alternatives, open read-only while its dialog is up.
extern char gszAlternativesFile[1024];
extern TfHandle gAlternativesFileHandle;
extern int* gtAltOffsets;
extern int gAlternativeName;
extern WindowHandle gptCallingDLWindowHandle;

// Registers the list window with the object layer (OBJ_DISTLIST), the print
// of an open list, the drop of a list item on one, and the list window as the
// editor of the auto-forward recipient list. Called at start-up.
void Sdl_RegisterDistList();

// openMode 0 editable, 1 read-only, 2 a Pending entry. 0 shown; 1 with the
// reason in the low-level slot.
int Sdl_ShowDLWindow(WindowRecord* win, int openMode, int addSelf);
void Sdl_HideDLWindow(WindowRecord* win);
void Sdl_RaiseWindow(WindowRecord* win);

// A command of the list window with that handle; failures are shown here.
void Sdl_UserCommand(WindowHandle handle, int code, const int* positions, int count, const char* entryText);
int Sdl_MergeDL(WindowRecord* target, int sourceList, unsigned long sourceItem, ObjectType sourceType);
int Sdl_CloseDLCommand(WindowRecord* win);
int Sdl_PrintDLCommand(WindowRecord* win);
// For the send window's recipient pane (gptCurrentSendWinDL).
int Sdl_SaveDL();
int Sdl_CloseDL();
int Sdl_UploadAndCheckDL(int* ownLevelCount, int ackLevel);

// Internals, open to the tests.
int lSdl_ReadDLFile(WindowRecord* win);
int lSdl_UpdateDisplay(WindowRecord* win);
// Adds the typed name (display form) as Upa_ParseName reads it.
int lSdl_AddAName(WindowRecord* win, const char* text, int position);
// Adds the ORName as it stands (a name checked with the server, chosen or
// kept is stored and mailed exactly as it is). position 0 appends, else
// replaces that line. 0, or 1 with the reason set.
int lSdl_AddAnORName(WindowRecord* win, const char* orName, int position);
int lSdl_DeleteName(WindowRecord* win, const int* positions, int count);
int lSdl_GetDLName(WindowRecord* win, int position, char** text, int* category);
// Whether text is the display form of line position's name, as selecting the
// line shows it: 1 with the line's ORName in orName (SDL_HELDNAMESIZE bytes,
// whatever its length: a name from the server may be longer than
// UPA_MAXNAME), 0 when it is not (or no such line), -1 when the line cannot
// be read (1407 set).
constexpr int SDL_HELDNAMESIZE = TF_MAX_RECORD;
int lSdl_ShownName(WindowRecord* win, int position, const char* text, char* orName);
int lSdl_GarbageCollect(WindowRecord* win, int defaultAck);
int lSdl_UploadFile(WindowRecord* win);
void lSdl_SortNames(int* positions, int count);
int lSdl_AddOffsetEntry(int** array, int position, int index);
const char* lSdl_MakeDLLine(const TfRecord* record);
const char* lSdl_GetCategoryString(int category);
int lSdl_GetNextCategory(int category);
void lSdl_ChangeCategory(WindowRecord* win, int category);
void lSdl_ReportFileError(const TfStatus* status);
int lSdl_StartIndividualDialog(WindowRecord* win, const int* positions, int count);
int lSdl_CheckName(WindowRecord* win, const char* text, int position);
// The check of lSdl_CheckName for a name already in ORName form.
int lSdl_CheckORName(WindowRecord* win, const char* orName, int position);
int lSdl_CheckDL(WindowRecord* win, int interactive, int defaultAck);
int lSdl_DisplayAlternatives(WindowRecord* win, int position, int count);
int lSdl_FindAlternName(WindowRecord* win, const int* positions, int count);
void lSdl_AlternatesDone();
// The sort file of lSdl_SortNames.
extern TfHandle gfDLFile;
