// The send window's logic: the one message being composed. It shows and
// hides the single send window, carries out the window's own commands (Mail,
// Hold, Cancel, Message Settings) and keeps the message's delivery settings
// (the flag word, its companion word and the deferred-delivery date) with the
// Message Settings dialog. It never touches a widget: everything visible goes
// through wsend.h.
//
// The window's three panes are run by the logic of the stand-alone editors:
// the parts by the folder logic (handle -3), the text by the text logic
// (-2), the recipients by the distribution-list logic (-1). The folder and
// distribution-list logic live in other libraries and reach this module
// through the pane entry points that the program's start installs
// (Ssd_SetPaneLogic); a pane whose logic is not installed cannot be shown,
// and opening a message then fails with 1298 before anything is left open.
#pragma once

#include "ucontain.h"
#include "ulayout.h"

#include <cstdint>

// The fixed handles of the panes (SendPaneHandle).
constexpr WindowHandle SSD_RECIPIENTPANE = -1;
constexpr WindowHandle SSD_TEXTPANE = -2;
constexpr WindowHandle SSD_PARTSPANE = -3;

// Window commands that reach Ssd_UserCommand.
constexpr int SSD_CMD_MAIL = 201;
constexpr int SSD_CMD_HOLD = 202;
constexpr int SSD_CMD_CANCEL = 203;
constexpr int SSD_CMD_SETTINGS = 208;
constexpr int SSD_CMD_HOLD2 = 209;
constexpr int SSD_CMD_CUT = 220;
constexpr int SSD_CMD_COPY = 221;
constexpr int SSD_CMD_PASTE = 222;

// Kinds of composition (the window's title and first focus).
constexpr int SSD_KIND_NEW = 1;
constexpr int SSD_KIND_REPLY = 2;
constexpr int SSD_KIND_FORWARD = 3;
constexpr int SSD_KIND_HELD = 4;

// Fields of the MessageFlagWord and bits of its companion word.
constexpr std::uint32_t SSD_PRIORITY_SHIFT = 0;
constexpr std::uint32_t SSD_SENSITIVITY_SHIFT = 3;
constexpr std::uint32_t SSD_IMPORTANCE_SHIFT = 6;
constexpr std::uint32_t SSD_ACK_SHIFT = 16;
constexpr std::uint32_t SSD_COMPANION_SENSITIVE = 0x40;
constexpr std::uint32_t SSD_COMPANION_NOCONVERSION = 0x800000;

// The pane entry points of the folder and distribution-list logic. Every
// pointer may be NULL: that pane is then not available.
struct SsdPaneLogic {
    // Parts pane (folder logic, the message's record).
    int (*ShowParts)(WindowRecord* message, int openMode);
    void (*HideParts)(WindowRecord* message);
    int (*UpdateParts)(WindowRecord* message, ChildRecord* child, int position, WindowUpdateKind kind);
    void (*PartsCommand)(WindowHandle handle, int code, const int* positions, int count);
    // The parts heading (tab-separated) and its column stops.
    const char* (*PartsHeadings)(ColumnStops stops);
    // Recipient pane (distribution-list logic, the list's record).
    int (*ShowRecipients)(WindowRecord* list, int openMode, int addSelf);
    void (*HideRecipients)(WindowRecord* list);
    // Checks the whole list at the server and puts it into the message: the
    // number of names in error, or -1; ackCount gets the recipients with an
    // acknowledgement level of their own.
    int (*UploadAndCheckDL)(int* ackCount, int defaultAck);
    int (*SaveDL)();   // 1 on failure
    int (*CloseDL)();  // 1 on failure
    // A recipient command with the selected lines and the entry field's text.
    void (*RecipientCommand)(WindowHandle handle, int code, const int* positions, int count, const char* entryText);
};
void Ssd_SetPaneLogic(const SsdPaneLogic& logic);
const SsdPaneLogic& Ssd_GetPaneLogic();

// Registers the send window with the object layer (the opening of a message
// in it, and the UCC_KIND_SENDWINDOW module). Called at start-up.
void Ssd_RegisterSendWindow();

// Shows the window for the message (first focus 1-3, kind 1-4). 0, or 1 with
// the reason in the low-level slot (2001 one message at a time, 2002 no window).
int Ssd_ShowSendWindow(WindowRecord* message, int focus, int kind);
void Ssd_HideSendWindow();
// A command of the window; 1 when an error was shown, else 0.
int Ssd_UserCommand(int code);
// The message being composed, NULL when none.
WindowRecord* Ssd_GetSendWin();

// Message settings.
extern std::uint32_t glMsgFlags;
extern std::uint32_t glMsgFlags1;
extern std::uint32_t glDefferDate;
extern std::uint32_t glOldDate;
extern int gSettingsIsUp;

// The dialog's seven values.
struct MessageSettings {
    int importance;      // 1 High, 2 Normal, 3 Low
    int priority;        // 1 Urgent, 2 Normal, 3 Non-Urgent
    int sensitivity;     // 1 Not Sensitive, 2 Company Confidential, 3 Private, 4 Personal
    int acknowledgement; // 1 None, 2 Delivery, 3 Read, 4 Reply
    int conversion;      // 1 Yes, 2 No
};
// The dialog codes of the words (0 for a field value without a code).
MessageSettings lSsd_SettingsFromWords(std::uint32_t flags, std::uint32_t companion);
// The flag word built from the codes (every other bit dropped), and the
// companion word with its sensitive and conversion bits set from them.
std::uint32_t lSsd_FlagsFromSettings(const MessageSettings& settings);
std::uint32_t lSsd_CompanionFromSettings(const MessageSettings& settings, std::uint32_t companion);

// Opens the Message Settings dialog from the words.
void lSsd_ShowSettings();
// The dialog's OK: 1 taken (the dialog may close), 0 the date or time was
// rejected (the error has been shown; nothing changed).
int Ssd_UserOKSettings(int importance, int priority, int sensitivity, int acknowledgement, int conversion,
                       const char* date, const char* time);
void Ssd_UserCancelSettings();
// The recipient entry field check before Mail and Hold: true to go on.
bool lSsd_CheckEditWinOK();
