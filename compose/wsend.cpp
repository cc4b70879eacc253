// The send window: the interface definition "wsend".
#include "wsend.h"

#include "isystem.h"
#include "catalog.h"
#include "dtxtsrch.h"
#include "errrec.h"
#include "sdistl.h"
#include "globals.h"
#include "serror.h"
#include "ssend.h"
#include "stext.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Protocols.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static Widget wsend;
static Widget sdMainForm;
static Widget sdButtonForm;
static Widget sdMailButton;
static Widget pushButtonGadget2;
static Widget sdCancelButton;
static Widget menu2;
static Widget sdActionMenu;
static Widget sdCheckDL;
static Widget sdSaveDL;
static Widget sdActionSep1;
static Widget sdSaveText;
static Widget sdSaveToFile;
static Widget sdMergeFile;
static Widget sdActionCascade;
static Widget sdEditMenu;
static Widget sdCut;
static Widget sdCopy;
static Widget sdPaste;
static Widget sdEditSep1;
static Widget sdDelete;
static Widget sdEditSep2;
static Widget sdSearch;
static Widget sdEditSep3;
static Widget sdFullAddress;
static Widget sdAlternatives;
static Widget sdIndividualAck;
static Widget sdEditCascade;
static Widget sdItemsMenu;
static Widget sdCreateNew;
static Widget sdOpen;
static Widget sdPrint;
static Widget sdAttributes;
static Widget sdItemsSep1;
static Widget sdCopyFromFile;
static Widget sdCopyToFile;
static Widget sdItemsSep2;
static Widget sdDeleteItem;
static Widget sdItemsCascade;
static Widget sdCategoryMenu;
static Widget sdTo;
static Widget sdCc;
static Widget sdBcc;
static Widget sdFrom;
static Widget sdCategoryCascade;
static Widget sdOptionsMenu;
static Widget sdSettings;
static Widget sdWordWrap;
static Widget sdAutoCheck;
static Widget sdOptionsCascade;
static Widget sdHelpMenu;
static Widget sdIndex;
static Widget sdHelpOnSend;
static Widget sdUsingHelp;
static Widget sdAbout;
static Widget sdHelpCascade;
static Widget sdSubjectForm;
static Widget sdSubjectLabel;
static Widget sdSubjectText;
static Widget sdEditPane;
static Widget formDL;
static Widget sdDLLabel;
static Widget sdCategoryButton;
static Widget sdEditText;
static Widget sdMoreButton;
static Widget NameListScroll;
static Widget sdNameList;
static Widget sdNameCountLabel;
static Widget formText;
static Widget sdTextHeadingLabel;
static Widget MainTextScroll;
static Widget sdMainText;
static Widget formMessage;
static Widget foAttachmentsLabel;
static Widget foHeadingLabel;
static Widget PartsScroll;
static Widget PartsList;
UX_DEFINITION(&wsend, &sdMainForm, &sdButtonForm, &sdMailButton, &pushButtonGadget2, &sdCancelButton, &menu2,
              &sdActionMenu, &sdCheckDL, &sdSaveDL, &sdActionSep1, &sdSaveText, &sdSaveToFile, &sdMergeFile,
              &sdActionCascade, &sdEditMenu, &sdCut, &sdCopy, &sdPaste, &sdEditSep1, &sdDelete, &sdEditSep2,
              &sdSearch, &sdEditSep3, &sdFullAddress, &sdAlternatives, &sdIndividualAck, &sdEditCascade,
              &sdItemsMenu, &sdCreateNew, &sdOpen, &sdPrint, &sdAttributes, &sdItemsSep1, &sdCopyFromFile,
              &sdCopyToFile, &sdItemsSep2, &sdDeleteItem, &sdItemsCascade, &sdCategoryMenu, &sdTo, &sdCc, &sdBcc,
              &sdFrom, &sdCategoryCascade, &sdOptionsMenu, &sdSettings, &sdWordWrap, &sdAutoCheck,
              &sdOptionsCascade, &sdHelpMenu, &sdIndex, &sdHelpOnSend, &sdUsingHelp, &sdAbout, &sdHelpCascade,
              &sdSubjectForm, &sdSubjectLabel, &sdSubjectText, &sdEditPane, &formDL, &sdDLLabel,
              &sdCategoryButton, &sdEditText, &sdMoreButton, &NameListScroll, &sdNameList, &sdNameCountLabel,
              &formText, &sdTextHeadingLabel, &MainTextScroll, &sdMainText, &formMessage, &foAttachmentsLabel,
              &foHeadingLabel, &PartsScroll, &PartsList)

namespace {

// Error code handed to Err_SetLowLevel when the pane logic has no handler for a recipient or parts
// command.
constexpr int ERR_NOWINDOW = 1298;
// Catalog message in CAT_SET_UI that lWsd_UpdateCount formats with the current item count of the
// name list.
constexpr int TXT_NAMECOUNT = 3402;
// Longest subject the single-line subject field accepts, applied as its XmNmaxLength.
constexpr int SUBJECT_MAX = 250;
// Wsd_PutText turns word wrap off when the text it was given counts more than this many
// characters, and on otherwise.
constexpr long WRAP_LIMIT = 4000;
// Widest width, in columns of the measured character width, that Wsd_SetSendWinWidth lets the
// shell take.
constexpr int MAX_COLUMNS = 80;
// Lines are turned into XmStrings and added at most this many at a time, so one call never builds
// an unbounded item array; 250 lines go in as 100, 100 and 50.
constexpr int LINES_PER_CHUNK = 100;

// Codes of the window (besides those of ssend.h).
constexpr int CMD_OPENPART = 301;
// Both delete codes are remapped by lWsd_Cmd from the current focus before dispatch, so a Delete
// Item on the name list becomes CMD_DELETENAME.
constexpr int CMD_DELETEPART = 311;
// Sent when Return is pressed in the name entry field.
constexpr int CMD_ENTERNAME = 502;
constexpr int CMD_DELETENAME = 503;
constexpr int CMD_SAVEDL = 504;
constexpr int CMD_FULLADDRESS = 509;
constexpr int CMD_ALTERNATIVES = 510;
// Sent on each extended selection in the name list; it is the one recipient command after which
// the focus is not moved back to the entry field.
constexpr int CMD_SELECTNAME = 511;
constexpr int CMD_CHECKDL = 512;
// Sent by the category button beside the entry field.
constexpr int CMD_NEXTCATEGORY = 519;
constexpr int CMD_AUTOCHECK = 518;
constexpr int CMD_SEARCH = 223;
constexpr int CMD_DELETE = 224;
constexpr int CMD_ABOUT = 230;
constexpr int CMD_USINGHELP = 231;
constexpr int CMD_HELPONSEND = 232;
constexpr int CMD_INDEX = 233;
constexpr int CMD_WORDWRAP = 240;  // the toggle's client data; not a command

// Fields the user last worked in.
constexpr int FOCUS_ENTRY = 1;
constexpr int FOCUS_NAMES = 2;
constexpr int FOCUS_TEXT = 3;
constexpr int FOCUS_PARTS = 4;
constexpr int FOCUS_SUBJECT = 5;

// State kept for the one send window: its interface context, the typed-name flag, the word-wrap
// state and the column stops for the parts list.
struct SendWidgetStore {
    // Context returned by UxGetContext for the built shell; lWsd_Use puts it back before any
    // widget variable is used.
    InterfaceContext* context;
    // Set to 1 by the entry field's value-changed callback and cleared after each program-made
    // change, so it tells whether the user typed the current entry.
    int typedName;
    // Mirror of the Word Wrap toggle and the main text's XmNwordWrap, always 0 or 1, kept in step
    // by lWsd_SetWrap.
    int wordWrap;
    // Column stops handed to the parts heading logic and to Vgl_FormatString for every parts list
    // line and the heading.
    ColumnStops stops;
};

SendWidgetStore gtWidgetStore = {};
// One of the FOCUS_ codes, set by the focus callbacks and the list selection callbacks; lWsd_Cmd
// uses it to pick the target of cut, copy, paste and delete.
int gCurrentFocus = FOCUS_ENTRY;
// 0 until Wsd_ShowSendWindow first builds the window, then 1 for good; the widgets are reused
// rather than destroyed.
int gWidgetCount = 0;
// 1 while the built window is popped down by Wsd_CloseSendWindow, 0 while it is shown.
int gSpareWidgets = 0;
// Pixel width of one character in the main text, found once by lWsd_Measure; 10 when the render
// table gives nothing.
int gCharWidth = 0;
// Pixels of the shell's width that are not text columns, found once by lWsd_Measure and added to
// every width set by Wsd_SetSendWinWidth.
int gFixedWidth = 0;
bool gMeasured = false;
// WM_DELETE_WINDOW, interned on first setup and reused afterwards.
Atom gDeleteWindowAtom = 0;

// Puts back this window's interface context so the static widget variables refer to its widgets; a
// no-op before the window exists.
void lWsd_Use()
{
    if (gWidgetCount > 0) UxPutContext(wsend, gtWidgetStore.context);
}

// True only when the window is built and not popped down; the list and parts operations return -2
// otherwise.
bool lWsd_Shown()
{
    return gWidgetCount > 0 && gSpareWidgets == 0;
}

// Sets a label or button text through a temporary XmString, freed again after XtVaSetValues; a
// NULL text shows as empty.
void lWsd_SetLabel(Widget w, const char* text)
{
    XmString value = XmStringCreateLtoR(const_cast<char*>(text != nullptr ? text : ""), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, value, nullptr);
    XmStringFree(value);
}

// Reads the name list's item count and shows it in the count label through the catalog message,
// for example the count 12 formatted by TXT_NAMECOUNT.
void lWsd_UpdateCount()
{
    int count = 0;
    XtVaGetValues(sdNameList, XmNitemCount, &count, nullptr);
    char text[100];
    Cat_Format(text, sizeof text, CAT_SET_UI, TXT_NAMECOUNT, count);
    lWsd_SetLabel(sdNameCountLabel, text);
}

// Normalizes on to 0 or 1 and sets the store, the text widget and the menu toggle together; the
// toggle is set without notify so lWsd_ToggleWrap is not called again.
void lWsd_SetWrap(int on)
{
    gtWidgetStore.wordWrap = on != 0 ? 1 : 0;
    XtVaSetValues(sdMainText, XmNwordWrap, gtWidgetStore.wordWrap != 0 ? True : False, nullptr);
    XmToggleButtonGadgetSetState(sdWordWrap, gtWidgetStore.wordWrap != 0 ? True : False, False);
}

// The text field the focus names, NULL for a list or none.
Widget lWsd_FocusedField()
{
    // The two lists give NULL, which makes lWsd_Cmd send cut, copy and paste to Ssd_UserCommand
    // and ignore plain Delete.
    switch (gCurrentFocus) {
    case FOCUS_ENTRY: return sdEditText;
    case FOCUS_TEXT: return sdMainText;
    case FOCUS_SUBJECT: return sdSubjectText;
    default: return nullptr;
    }
}

// Central dispatcher for every menu item, button and list action of the window, routing by code
// range: above 500 to the recipient logic with the selected names and the entry text, 401 to 500
// to Stx_UserCommand for the text pane, 301 to 400 to the parts logic with the selected parts, and
// lower codes handled here or passed to Ssd_UserCommand. The wait cursor is on for the whole call.
void lWsd_Cmd(int code, XtPointer callData)
{
    UTR_FUNC("lWsd_Cmd");
    // Callbacks can arrive before the window is built; nothing is done then.
    if (gWidgetCount == 0) return;
    lWsd_Use();
    // Marks the send window as current before any command runs.
    GlobalCurrentWindow = wsend;
    // Both delete codes are retargeted by focus: names focus gives CMD_DELETENAME, parts focus
    // CMD_DELETEPART, any other focus plain CMD_DELETE on the focused text field.
    if (code == CMD_DELETEPART || code == CMD_DELETENAME) {
        code = gCurrentFocus == FOCUS_NAMES   ? CMD_DELETENAME
               : gCurrentFocus == FOCUS_PARTS ? CMD_DELETEPART
                                              : CMD_DELETE;
    }
    // Delete on a list deletes its selected lines.
    if (code == CMD_DELETE && gCurrentFocus == FOCUS_NAMES) code = CMD_DELETENAME;
    // So the Delete key in either list removes the selected lines instead of editing text.
    if (code == CMD_DELETE && gCurrentFocus == FOCUS_PARTS) code = CMD_DELETEPART;
    // The event time is taken before the wait cursor goes on; the clipboard calls below need it.
    const Time time = Wgl_CallbackTime(callData, wsend);
    Wgl_cursorWaitOn();
    // The pane logic may leave RecipientCommand or PartsCommand NULL; both branches then report
    // ERR_NOWINDOW instead of calling.
    const SsdPaneLogic& panes = Ssd_GetPaneLogic();
    if (code > 500) {
        char* entry = XmTextGetString(sdEditText);
        int* positions = nullptr;
        int count = 0;
        // Positions are the 1-based selected lines of the name list; when nothing is selected the
        // call fails and an empty selection with count 0 is passed on.
        if (!XmListGetSelectedPos(sdNameList, &positions, &count)) {
            positions = nullptr;
            count = 0;
        }
        if (panes.RecipientCommand != nullptr) {
            panes.RecipientCommand(SSD_RECIPIENTPANE, code, positions, count, entry != nullptr ? entry : "");
        } else {
            Err_SetLowLevel(ERR_NOWINDOW);
            Ser_DisplayError();
        }
        // Both the position array and the entry text are allocated by Motif and freed here after
        // the recipient logic has used them.
        XtFree(reinterpret_cast<char*>(positions));
        XtFree(entry);
        // The command may have popped the window down, so the window is checked again and its
        // context put back before the entry field regains the focus; a selection click leaves the
        // focus in the list.
        if (code != CMD_SELECTNAME && gWidgetCount > 0) {
            lWsd_Use();
            (void)XmProcessTraversal(sdEditText, XmTRAVERSE_CURRENT);
        }
    } else if (code > 400) {
        (void)Stx_UserCommand(SSD_TEXTPANE, code);
    } else if (code > 300) {
        // Same selection handling as for names, taken from the parts list; the entry text is not
        // passed for parts commands.
        int* positions = nullptr;
        int count = 0;
        if (!XmListGetSelectedPos(PartsList, &positions, &count)) {
            positions = nullptr;
            count = 0;
        }
        if (panes.PartsCommand != nullptr) {
            panes.PartsCommand(SSD_PARTSPANE, code, positions, count);
        } else {
            Err_SetLowLevel(ERR_NOWINDOW);
            Ser_DisplayError();
        }
        XtFree(reinterpret_cast<char*>(positions));
    } else {
        // Lower codes: cut, copy, paste and delete act on the focused text field with the event
        // time, search opens on the main text, help items request fixed help topics, and anything
        // else goes to Ssd_UserCommand.
        Widget field = lWsd_FocusedField();
        switch (code) {
        case SSD_CMD_CUT:
        case SSD_CMD_COPY:
        case SSD_CMD_PASTE:
            if (field == nullptr) {
                (void)Ssd_UserCommand(code);
            } else if (code == SSD_CMD_CUT) {
                Wgl_CutText(field, time);
            } else if (code == SSD_CMD_COPY) {
                Wgl_CopyText(field, time);
            } else {
                Wgl_PasteText(field, time);
            }
            break;
        case CMD_SEARCH: (void)OpenSearchDialog(wsend, sdMainText); break;
        case CMD_DELETE:
            // With the focus on a list Delete was already turned into a list command above, so a
            // NULL field here does nothing.
            if (field != nullptr) Wgl_EmulateDeleteAction(field);
            break;
        case CMD_ABOUT: Whp_HelpRequest(5001); break;
        case CMD_USINGHELP: Whp_HelpRequest(5003); break;
        case CMD_HELPONSEND: Whp_HelpRequest(5107); break;
        case CMD_INDEX: Whp_HelpRequest(5002); break;
        default: (void)Ssd_UserCommand(code); break;
        }
    }
    // Every branch falls through to here, so the wait cursor is always turned off again.
    Wgl_cursorWaitOff();
}

// Shared callback of the menu items, buttons, entry field and lists; the command code travels as
// client data encoded by Vmn_Code.
void lWsd_MenuCallback(Widget, XtPointer clientData, XtPointer callData)
{
    lWsd_Cmd(Vmn_CodeOf(clientData), callData);
}

// Records which text field took the keyboard focus; the FOCUS_ code is the client data.
void lWsd_FocusCallback(Widget, XtPointer clientData, XtPointer)
{
    gCurrentFocus = Vmn_CodeOf(clientData);
}

// A selection in the name list moves the focus to the names and tells the recipient logic at once.
void sdNameList_extendedSelectionCallback(Widget, XtPointer, XtPointer callData)
{
    gCurrentFocus = FOCUS_NAMES;
    lWsd_Cmd(CMD_SELECTNAME, callData);
}

// A selection in the parts list only records the focus; the parts logic is told when a command
// runs.
void PartsList_extendedSelectionCallback(Widget, XtPointer, XtPointer)
{
    gCurrentFocus = FOCUS_PARTS;
}

// Registered on value changes of the entry field only after the window is built, so program-made
// changes also set the flag; Wsd_SetEditString and Wsd_ShowSendWindow clear it afterwards.
void lWsd_EditTextModified(Widget, XtPointer, XtPointer)
{
    gtWidgetStore.typedName = 1;
}

// Flips word wrap, then sets the same text back and restores the insertion position, so the text
// is laid out again under the new setting while the cursor stays where it was.
void lWsd_ToggleWrap(Widget, XtPointer, XtPointer)
{
    if (gWidgetCount == 0) return;
    lWsd_Use();
    lWsd_SetWrap(gtWidgetStore.wordWrap != 0 ? 0 : 1);
    char* text = XmTextGetString(sdMainText);
    const XmTextPosition at = XmTextGetInsertionPosition(sdMainText);
    XmTextSetString(sdMainText, text != nullptr ? text : const_cast<char*>(""));
    XmTextSetInsertionPosition(sdMainText, at);
    XtFree(text);
}

// Closing from the window manager is only logged: the shell's delete response is XmDO_NOTHING, so
// the window stays until the send logic closes it.
void lWsd_CloseCommand(Widget, XtPointer, XtPointer)
{
    Utr_Msgf("Attemp to close send window from system menu.");
}

// One of the bottom buttons, stretched between the left and right positions of a form with
// fraction base 100 (Mail spans 10 to 30) and 8 pixels from its top and bottom.
Widget lWsd_Button(Widget parent, const char* name, const char* label, int left, int right, int code)
{
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 8); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 8); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    Widget button = XmCreatePushButtonGadget(parent, const_cast<char*>(name), args, n);
    lWsd_SetLabel(button, label);
    XtAddCallback(button, XmNactivateCallback, lWsd_MenuCallback, Vmn_Code(code));
    XtManageChild(button);
    return button;
}

// Heading label of one pane, pinned to the form's top left with a shadow.
Widget lWsd_PaneLabel(Widget parent, const char* name, const char* text)
{
    Widget label = XmCreateLabelGadget(parent, const_cast<char*>(name), nullptr, 0);
    lWsd_SetLabel(label, text);
    XtVaSetValues(label, XmNshadowThickness, 2, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                  XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XtManageChild(label);
    return label;
}

// A scrolled window for a list or text under application control with its
// scroll bars always shown.
Widget lWsd_Scroll(Widget parent, const char* name)
{
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE); n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    XtSetArg(args[n], XmNshadowThickness, 0); n++;
    return XmCreateScrolledWindow(parent, const_cast<char*>(name), args, n);
}

// Builds the menu bar and its six pulldowns; each push entry carries a command code for
// lWsd_MenuCallback, an accelerator and its shown text, and the Help cascade is set as the bar's
// help widget so Motif places it at the right.
void lWsd_BuildMenus()
{
    menu2 = XmCreateMenuBar(sdMainForm, const_cast<char*>("menu2"), nullptr, 0);
    XtVaSetValues(menu2, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);

    sdActionMenu = XmCreatePulldownMenu(menu2, const_cast<char*>("sdActionMenu"), nullptr, 0);
    sdCheckDL = Vmn_PushEntry(sdActionMenu, "sdCheckDL", "Check DL", 'C', "Ctrl <Key> k", "Ctrl+K",
                              lWsd_MenuCallback, CMD_CHECKDL);
    sdSaveDL = Vmn_PushEntry(sdActionMenu, "sdSaveDL", "Save DL", 'D', nullptr, nullptr, lWsd_MenuCallback,
                             CMD_SAVEDL);
    sdActionSep1 = Vmn_Separator(sdActionMenu, "sdActionSep1");
    sdSaveText = Vmn_PushEntry(sdActionMenu, "sdSaveText", "Save Text", 'T', nullptr, nullptr, lWsd_MenuCallback,
                               STX_CMD_SAVE);
    sdSaveToFile = Vmn_PushEntry(sdActionMenu, "sdSaveToFile", "Save To File ...", 'F', nullptr, nullptr,
                                 lWsd_MenuCallback, STX_CMD_SAVETOFILE);
    sdMergeFile = Vmn_PushEntry(sdActionMenu, "sdMergeFile", "Merge File ...", 'M', nullptr, nullptr,
                                lWsd_MenuCallback, STX_CMD_MERGEFILE);
    sdActionCascade = Vmn_Cascade(menu2, "sdActionCascade", "Action", 'A', sdActionMenu);

    sdEditMenu = XmCreatePulldownMenu(menu2, const_cast<char*>("sdEditMenu"), nullptr, 0);
    sdCut = Vmn_PushEntry(sdEditMenu, "sdCut", "Cut", 't', "Shift <Key> Delete", "Shift+Del", lWsd_MenuCallback,
                          SSD_CMD_CUT);
    sdCopy = Vmn_PushEntry(sdEditMenu, "sdCopy", "Copy", 'C', "Ctrl <Key> Insert", "Ctrl+Ins", lWsd_MenuCallback,
                           SSD_CMD_COPY);
    sdPaste = Vmn_PushEntry(sdEditMenu, "sdPaste", "Paste", 'P', "Shift <Key> Insert", "Shift+Ins",
                            lWsd_MenuCallback, SSD_CMD_PASTE);
    sdEditSep1 = Vmn_Separator(sdEditMenu, "sdEditSep1");
    sdDelete = Vmn_PushEntry(sdEditMenu, "sdDelete", "Delete", 'D', "<Key> Delete", "Del", lWsd_MenuCallback,
                             CMD_DELETE);
    sdEditSep2 = Vmn_Separator(sdEditMenu, "sdEditSep2");
    sdSearch = Vmn_PushEntry(sdEditMenu, "sdSearch", "Search / Replace", 'S', "Ctrl <Key> s", "Ctrl+S",
                             lWsd_MenuCallback, CMD_SEARCH);
    sdEditSep3 = Vmn_Separator(sdEditMenu, "sdEditSep3");
    sdFullAddress = Vmn_PushEntry(sdEditMenu, "sdFullAddress", "Full Amberlin Address ...", 'F', "Ctrl <Key> x",
                                  "Ctrl+X", lWsd_MenuCallback, CMD_FULLADDRESS);
    sdAlternatives = Vmn_PushEntry(sdEditMenu, "sdAlternatives", "Alternative Names ...", 'A', "Ctrl <Key> l",
                                   "Ctrl+L", lWsd_MenuCallback, CMD_ALTERNATIVES);
    sdIndividualAck = Vmn_PushEntry(sdEditMenu, "sdIndividualAck", "Individual Ack Level ...", 'I',
                                    "Ctrl <Key> i", "Ctrl+I", lWsd_MenuCallback, 517);
    sdEditCascade = Vmn_Cascade(menu2, "sdEditCascade", "Edit", 'E', sdEditMenu);

    sdItemsMenu = XmCreatePulldownMenu(menu2, const_cast<char*>("sdItemsMenu"), nullptr, 0);
    sdCreateNew = Vmn_PushEntry(sdItemsMenu, "sdCreateNew", "Create New ...", 'N', "Ctrl <Key> n", "Ctrl+N",
                                lWsd_MenuCallback, 303);
    sdOpen = Vmn_PushEntry(sdItemsMenu, "sdOpen", "Open", 'O', nullptr, nullptr, lWsd_MenuCallback, CMD_OPENPART);
    sdPrint = Vmn_PushEntry(sdItemsMenu, "sdPrint", "Print", 'P', "Ctrl <Key> p", "Ctrl+P", lWsd_MenuCallback, 305);
    sdAttributes = Vmn_PushEntry(sdItemsMenu, "sdAttributes", "Attributes ...", 'A', nullptr, nullptr,
                                 lWsd_MenuCallback, 306);
    sdItemsSep1 = Vmn_Separator(sdItemsMenu, "sdItemsSep1");
    sdCopyFromFile = Vmn_PushEntry(sdItemsMenu, "sdCopyFromFile", "Copy From File ...", 'C', nullptr, nullptr,
                                   lWsd_MenuCallback, 308);
    sdCopyToFile = Vmn_PushEntry(sdItemsMenu, "sdCopyToFile", "Copy To File ...", 'T', nullptr, nullptr,
                                 lWsd_MenuCallback, 309);
    sdItemsSep2 = Vmn_Separator(sdItemsMenu, "sdItemsSep2");
    sdDeleteItem = Vmn_PushEntry(sdItemsMenu, "sdDeleteItem", "Delete Item", 'D', nullptr, nullptr,
                                 lWsd_MenuCallback, CMD_DELETEPART);
    sdItemsCascade = Vmn_Cascade(menu2, "sdItemsCascade", "Items", 'I', sdItemsMenu);

    sdCategoryMenu = XmCreatePulldownMenu(menu2, const_cast<char*>("sdCategoryMenu"), nullptr, 0);
    sdTo = Vmn_PushEntry(sdCategoryMenu, "sdTo", "TO:", 'T', "Ctrl <Key> t", "Ctrl+T", lWsd_MenuCallback, 513);
    sdCc = Vmn_PushEntry(sdCategoryMenu, "sdCc", "CC:", 'C', "Ctrl <Key> c", "Ctrl+C", lWsd_MenuCallback, 514);
    sdBcc = Vmn_PushEntry(sdCategoryMenu, "sdBcc", "BCC:", 'B', "Ctrl <Key> b", "Ctrl+B", lWsd_MenuCallback, 515);
    sdFrom = Vmn_PushEntry(sdCategoryMenu, "sdFrom", "FROM:", 'F', "Ctrl <Key> f", "Ctrl+F", lWsd_MenuCallback, 516);
    sdCategoryCascade = Vmn_Cascade(menu2, "sdCategoryCascade", "Category", 'C', sdCategoryMenu);

    sdOptionsMenu = XmCreatePulldownMenu(menu2, const_cast<char*>("sdOptionsMenu"), nullptr, 0);
    sdSettings = Vmn_PushEntry(sdOptionsMenu, "sdSettings", "Message Settings ...", 'M', "Ctrl <Key> m", "Ctrl+M",
                               lWsd_MenuCallback, SSD_CMD_SETTINGS);
    // Word Wrap calls lWsd_ToggleWrap directly; its code is client data only. It starts checked,
    // matching XmNwordWrap True on the main text and wordWrap 1 set at creation.
    sdWordWrap = Vmn_ToggleEntry(sdOptionsMenu, "sdWordWrap", "Word Wrap", 'W', lWsd_ToggleWrap, CMD_WORDWRAP);
    XmToggleButtonGadgetSetState(sdWordWrap, True, False);
    // Auto Name Check goes through the dispatcher as a recipient command; its checked state is set
    // from the list logic through Wsd_SetCheckMenu.
    sdAutoCheck = Vmn_ToggleEntry(sdOptionsMenu, "sdAutoCheck", "Auto Name Check", 'A', lWsd_MenuCallback,
                                  CMD_AUTOCHECK);
    sdOptionsCascade = Vmn_Cascade(menu2, "sdOptionsCascade", "Options", 'O', sdOptionsMenu);

    sdHelpMenu = XmCreatePulldownMenu(menu2, const_cast<char*>("sdHelpMenu"), nullptr, 0);
    sdIndex = Vmn_PushEntry(sdHelpMenu, "sdIndex", "Index", 'I', nullptr, nullptr, lWsd_MenuCallback, CMD_INDEX);
    sdHelpOnSend = Vmn_PushEntry(sdHelpMenu, "sdHelpOnSend", "Help On Send Window", 'H', "<Key> F1", "F1",
                                 lWsd_MenuCallback, CMD_HELPONSEND);
    sdUsingHelp = Vmn_PushEntry(sdHelpMenu, "sdUsingHelp", "Using Help", 'U', nullptr, nullptr, lWsd_MenuCallback,
                                CMD_USINGHELP);
    sdAbout = Vmn_PushEntry(sdHelpMenu, "sdAbout", "About Amberlin Client ...", 'A', nullptr, nullptr,
                            lWsd_MenuCallback, CMD_ABOUT);
    sdHelpCascade = Vmn_Cascade(menu2, "sdHelpCascade", "Help", 'H', sdHelpMenu);
    XtVaSetValues(menu2, XmNmenuHelpWidget, sdHelpCascade, nullptr);
    XtManageChild(menu2);
}

// Recipient pane: a heading, then a row of category button, entry field and More> button, the name
// list below and the name count at the bottom.
void lWsd_BuildRecipientPane()
{
    formDL = XmCreateForm(sdEditPane, const_cast<char*>("formDL"), nullptr, 0);
    XtVaSetValues(formDL, XmNpaneMinimum, 20, nullptr);
    sdDLLabel = lWsd_PaneLabel(formDL, "sdDLLabel", "Message Recipients");

    sdCategoryButton = XmCreatePushButtonGadget(formDL, const_cast<char*>("sdCategoryButton"), nullptr, 0);
    lWsd_SetLabel(sdCategoryButton, " FROM : ");
    // A fixed 90-pixel width that does not recompute keeps the entry field from moving when
    // Wsd_SetCategoryString changes the label.
    XtVaSetValues(sdCategoryButton, XmNwidth, 90, XmNrecomputeSize, False, XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, sdDLLabel, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(sdCategoryButton, XmNactivateCallback, lWsd_MenuCallback, Vmn_Code(CMD_NEXTCATEGORY));
    XtManageChild(sdCategoryButton);

    sdMoreButton = XmCreatePushButtonGadget(formDL, const_cast<char*>("sdMoreButton"), nullptr, 0);
    lWsd_SetLabel(sdMoreButton, "More>");
    XtVaSetValues(sdMoreButton, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sdDLLabel, XmNtopOffset, 5,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    // More> issues the same command as the Full Address menu item.
    XtAddCallback(sdMoreButton, XmNactivateCallback, lWsd_MenuCallback, Vmn_Code(CMD_FULLADDRESS));
    XtManageChild(sdMoreButton);

    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmSINGLE_LINE_EDIT); n++;
    // The list logic's limit: a longer text set by program is refused
    // there.
    XtSetArg(args[n], XmNmaxLength, SDL_MAXENTRY); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, sdDLLabel); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNleftWidget, sdCategoryButton); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNrightWidget, sdMoreButton); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    sdEditText = XmCreateText(formDL, const_cast<char*>("sdEditText"), args, n);
    XtAddCallback(sdEditText, XmNactivateCallback, lWsd_MenuCallback, Vmn_Code(CMD_ENTERNAME));
    XtAddCallback(sdEditText, XmNfocusCallback, lWsd_FocusCallback, Vmn_Code(FOCUS_ENTRY));
    XtManageChild(sdEditText);

    sdNameCountLabel = XmCreateLabelGadget(formDL, const_cast<char*>("sdNameCountLabel"), nullptr, 0);
    lWsd_SetLabel(sdNameCountLabel, " Names :    0");
    XtVaSetValues(sdNameCountLabel, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(sdNameCountLabel);

    NameListScroll = lWsd_Scroll(formDL, "NameListScroll");
    // The list's scrolled window fills the space between the entry row and the count label, so
    // resizing the pane resizes only the list.
    XtVaSetValues(NameListScroll, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sdEditText, XmNtopOffset, 5,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, sdNameCountLabel, nullptr);
    n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNvisibleItemCount, 6); n++;
    XtSetArg(args[n], XmNlistMarginWidth, 5); n++;
    XtSetArg(args[n], XmNlistMarginHeight, 5); n++;
    sdNameList = XmCreateList(NameListScroll, const_cast<char*>("sdNameList"), args, n);
    // A double click on a name sends the same command as the Alternative Names item.
    XtAddCallback(sdNameList, XmNdefaultActionCallback, lWsd_MenuCallback, Vmn_Code(CMD_ALTERNATIVES));
    XtAddCallback(sdNameList, XmNextendedSelectionCallback, sdNameList_extendedSelectionCallback, nullptr);
    XtManageChild(sdNameList);
    XtManageChild(NameListScroll);
    XtManageChild(formDL);
}

// Text pane: a heading over the multi-line message text in a scrolled window, 80 columns and 10
// rows with no horizontal scrolling and word wrap on.
void lWsd_BuildTextPane()
{
    formText = XmCreateForm(sdEditPane, const_cast<char*>("formText"), nullptr, 0);
    XtVaSetValues(formText, XmNpaneMinimum, 20, nullptr);
    sdTextHeadingLabel = lWsd_PaneLabel(formText, "sdTextHeadingLabel", "Message Text");
    MainTextScroll = lWsd_Scroll(formText, "MainTextScroll");
    XtVaSetValues(MainTextScroll, XmNheight, 200, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  sdTextHeadingLabel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    // The text widget accepts at most STX_MAXTEXTSIZE characters.
    XtSetArg(args[n], XmNmaxLength, static_cast<int>(STX_MAXTEXTSIZE)); n++;
    XtSetArg(args[n], XmNcolumns, 80); n++;
    XtSetArg(args[n], XmNrows, 10); n++;
    XtSetArg(args[n], XmNwordWrap, True); n++;
    XtSetArg(args[n], XmNscrollHorizontal, False); n++;
    sdMainText = XmCreateText(MainTextScroll, const_cast<char*>("sdMainText"), args, n);
    XtAddCallback(sdMainText, XmNfocusCallback, lWsd_FocusCallback, Vmn_Code(FOCUS_TEXT));
    XtManageChild(sdMainText);
    XtManageChild(MainTextScroll);
    XtManageChild(formText);
}

// Parts pane: a heading, a column heading label set by lWsd_SetHeading, and the parts list with
// extended selection below.
void lWsd_BuildPartsPane()
{
    formMessage = XmCreateForm(sdEditPane, const_cast<char*>("formMessage"), nullptr, 0);
    XtVaSetValues(formMessage, XmNpaneMinimum, 20, nullptr);
    foAttachmentsLabel = lWsd_PaneLabel(formMessage, "foAttachmentsLabel", "Message Parts");
    foHeadingLabel = XmCreateLabelGadget(formMessage, const_cast<char*>("foHeadingLabel"), nullptr, 0);
    XtVaSetValues(foHeadingLabel, XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, foAttachmentsLabel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(foHeadingLabel);
    PartsScroll = lWsd_Scroll(formMessage, "PartsScroll");
    XtVaSetValues(PartsScroll, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, foHeadingLabel,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNvisibleItemCount, 4); n++;
    PartsList = XmCreateList(PartsScroll, const_cast<char*>("PartsList"), args, n);
    // A double click on a part opens it.
    XtAddCallback(PartsList, XmNdefaultActionCallback, lWsd_MenuCallback, Vmn_Code(CMD_OPENPART));
    XtAddCallback(PartsList, XmNextendedSelectionCallback, PartsList_extendedSelectionCallback, nullptr);
    XtManageChild(PartsList);
    XtManageChild(PartsScroll);
    XtManageChild(formMessage);
}

// The parts heading in the parts list's font, laid out on the stops.
void lWsd_SetHeading()
{
    // The heading text comes from the parts logic's PartsHeadings with the column stops; without
    // that handler, or when it returns NULL, the label is empty.
    const SsdPaneLogic& panes = Ssd_GetPaneLogic();
    const char* heading = "";
    if (panes.PartsHeadings != nullptr) {
        heading = panes.PartsHeadings(gtWidgetStore.stops);
        if (heading == nullptr) heading = "";
    }
    XmRenderTable fonts = nullptr;
    XtVaGetValues(PartsList, XmNrenderTable, &fonts, nullptr);
    // The label takes the list's render table, so the heading formatted on the same stops lines up
    // with the parts list's columns.
    if (fonts != nullptr) XtVaSetValues(foHeadingLabel, XmNrenderTable, fonts, nullptr);
    lWsd_SetLabel(foHeadingLabel, Vgl_FormatString(heading, gtWidgetStore.stops));
}

void lWsd_SetupSend(Widget shell)
{
    // The atom is interned only once and kept for later setups.
    if (gDeleteWindowAtom == 0) {
        gDeleteWindowAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    }
    // The shell is not unmapped by the window manager's close; lWsd_CloseCommand is called
    // instead.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, gDeleteWindowAtom, lWsd_CloseCommand, nullptr);
    lWsd_SetHeading();
}

// Builds the whole send shell: menu bar at the top, subject row below it, the button row at the
// bottom and the paned window with the recipient, text and parts panes between them.
Widget _create_wsend(Widget parent)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "Prepare Message"); n++;
    XtSetArg(args[n], XmNallowShellResize, False); n++;
    XtSetArg(args[n], XmNkeyboardFocusPolicy, XmEXPLICIT); n++;
    // A transient shell, popped up and down by the Ux interface calls rather than created anew
    // each time.
    wsend = XtCreatePopupShell("wsend", transientShellWidgetClass, parent, args, n);

    n = 0;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    sdMainForm = XmCreateForm(wsend, const_cast<char*>("sdMainForm"), args, n);

    lWsd_BuildMenus();

    n = 0;
    XtSetArg(args[n], XmNshadowThickness, 2); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    sdButtonForm = XmCreateForm(sdMainForm, const_cast<char*>("sdButtonForm"), args, n);
    XtVaSetValues(sdButtonForm, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  nullptr);
    sdMailButton = lWsd_Button(sdButtonForm, "sdMailButton", "Mail", 10, 30, SSD_CMD_MAIL);
    pushButtonGadget2 = lWsd_Button(sdButtonForm, "pushButtonGadget2", "Hold", 40, 60, SSD_CMD_HOLD);
    sdCancelButton = lWsd_Button(sdButtonForm, "sdCancelButton", "Cancel", 70, 90, SSD_CMD_CANCEL);
    XtManageChild(sdButtonForm);

    sdSubjectForm = XmCreateForm(sdMainForm, const_cast<char*>("sdSubjectForm"), nullptr, 0);
    XtVaSetValues(sdSubjectForm, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menu2, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, nullptr);
    sdSubjectLabel = XmCreateLabelGadget(sdSubjectForm, const_cast<char*>("sdSubjectLabel"), nullptr, 0);
    lWsd_SetLabel(sdSubjectLabel, "Subject :");
    XtVaSetValues(sdSubjectLabel, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(sdSubjectLabel);
    n = 0;
    XtSetArg(args[n], XmNeditMode, XmSINGLE_LINE_EDIT); n++;
    XtSetArg(args[n], XmNmaxLength, SUBJECT_MAX); n++;
    sdSubjectText = XmCreateText(sdSubjectForm, const_cast<char*>("sdSubjectText"), args, n);
    XtVaSetValues(sdSubjectText, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, sdSubjectLabel,
                  XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(sdSubjectText, XmNfocusCallback, lWsd_FocusCallback, Vmn_Code(FOCUS_SUBJECT));
    XtManageChild(sdSubjectText);
    XtManageChild(sdSubjectForm);

    sdEditPane = XmCreatePanedWindow(sdMainForm, const_cast<char*>("sdEditPane"), nullptr, 0);
    XtVaSetValues(sdEditPane, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sdSubjectForm, XmNtopOffset, 10,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sdButtonForm, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, nullptr);
    lWsd_BuildRecipientPane();
    lWsd_BuildTextPane();
    lWsd_BuildPartsPane();
    XtManageChild(sdEditPane);
    XtManageChild(sdMainForm);

    // The shell is realized without being mapped, so its windows exist for lWsd_SetupSend and the
    // Unmap and Map helpers, and mapping comes later from UxPopupInterface.
    XtSetMappedWhenManaged(wsend, False);
    XtRealizeWidget(wsend);
    XtSetMappedWhenManaged(wsend, True);
    lWsd_SetupSend(wsend);
    return wsend;
}

// Builds the shell inside UxCreateInstance so the widget variables are set up for this interface's
// definition.
Widget create_wsend(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wsend(parent); });
}

// Runs once: takes the width of "n" in the main text's font as the character width and the shell's
// width outside the text columns as the fixed width. With shell 700, text 660, margin 5, shadow 2
// and highlight 1 the fixed width is 40 + 16 + 2 = 58.
void lWsd_Measure()
{
    if (gMeasured) return;
    gMeasured = true;
    XmRenderTable fonts = nullptr;
    Dimension margin = 0, shadow = 0, highlight = 0, textWidth = 0, shellWidth = 0;
    XtVaGetValues(sdMainText, XmNrenderTable, &fonts, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, XmNwidth, &textWidth, nullptr);
    XtVaGetValues(wsend, XmNwidth, &shellWidth, nullptr);
    if (fonts != nullptr) {
        XmString n = XmStringCreateLocalized(const_cast<char*>("n"));
        gCharWidth = static_cast<int>(XmStringWidth(fonts, n));
        XmStringFree(n);
    }
    if (gCharWidth == 0) gCharWidth = 10;
    gFixedWidth = static_cast<int>(shellWidth) - static_cast<int>(textWidth) + 2 * (margin + shadow + highlight) + 2;
    // A negative result is clamped to 0 so the widths set later never shrink below the column
    // width.
    if (gFixedWidth < 0) gFixedWidth = 0;
    Utr_Msgf("Character width in text widget is %d pixels", gCharWidth);
}

// Lines given one after the other, NUL-ended, as list items; the caller
// frees them.
XmString* lWsd_Items(const char* lines, int count, const int* stops)
{
    // One zeroed XmString per line; NULL when the allocation fails, which the callers return as
    // -1.
    XmString* items = static_cast<XmString*>(std::calloc(static_cast<std::size_t>(count), sizeof(XmString)));
    if (items == nullptr) return nullptr;
    const char* line = lines;
    for (int i = 0; i < count; ++i) {
        // With stops the line is first laid out on the column stops (parts lines); without, it is
        // used as given (names).
        const char* shown = stops != nullptr ? Vgl_FormatString(line, stops) : line;
        items[i] = XmStringCreateLocalized(const_cast<char*>(shown));
        // Steps past the line and its NUL to the next one, so lines must hold exactly count
        // NUL-ended strings.
        line += std::strlen(line) + 1;
    }
    return items;
}

// Frees each XmString and then the array made by lWsd_Items.
void lWsd_FreeItems(XmString* items, int count)
{
    for (int i = 0; i < count; ++i) XmStringFree(items[i]);
    std::free(items);
}

void lWsd_ScrollToTop(Widget list)
{
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    // Scrolling an empty list is skipped.
    if (count > 0) XmListSetPos(list, 1);
}

// Works on the list's own X window and only once realized; unmapping hides the list while many
// lines change, and lWsd_Map shows it again.
void lWsd_Unmap(Widget w)
{
    if (XtIsRealized(w)) XUnmapWindow(XtDisplay(w), XtWindow(w));
}

void lWsd_Map(Widget w)
{
    if (XtIsRealized(w)) XMapWindow(XtDisplay(w), XtWindow(w));
}

}  // namespace

// Builds the window on the first call and reuses it later; places it when height is nonzero, sets
// title, subject and an empty entry, pops it up, registers the three panes and the shell for drag
// and drop, and puts the focus where asked. Returns SSD_PARTSPANE as the handle, or 0 when the
// shell cannot be built.
WindowHandle Wsd_ShowSendWindow(int x, int y, int width, int height, const char* subject, const char* title,
                                int focus)
{
    UTR_FUNC("Wsd_ShowSendWindow");
    if (gWidgetCount == 0) {
        Utr_Msgf("creating send widget");
        Widget shell = create_wsend(UxTopLevel);
        if (shell == nullptr) return 0;
        gtWidgetStore.context = UxGetContext(shell);
        // Word wrap starts on to match the widget's XmNwordWrap and the checked menu toggle.
        gtWidgetStore.wordWrap = 1;
        gWidgetCount = 1;
        lWsd_Use();
        // Added only after creation, so building the window does not mark the entry as typed.
        XtAddCallback(sdEditText, XmNvalueChangedCallback, lWsd_EditTextModified, nullptr);
    } else {
        Utr_Msgf("reusing wsend widget");
        lWsd_Use();
    }
    // From here on lWsd_Shown is true and the list operations work again.
    gSpareWidgets = 0;
    // A height of 0 means no kept place: size and position are left as they are.
    if (height != 0) {
        XtVaSetValues(wsend, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), XmNwidth,
                      static_cast<Dimension>(width), XmNheight, static_cast<Dimension>(height), nullptr);
    }
    XtVaSetValues(wsend, XmNtitle, title != nullptr ? title : "", nullptr);
    XmTextSetString(sdEditText, const_cast<char*>(""));
    XmTextSetString(sdSubjectText, const_cast<char*>(subject != nullptr ? subject : ""));

    UxPopupInterface(wsend, XtGrabNone);
    Vdd_RegisterWin(SSD_PARTSPANE, formMessage, PartsList);
    Vdd_RegisterWin(SSD_TEXTPANE, formText, nullptr);
    Vdd_RegisterWin(SSD_RECIPIENTPANE, formDL, nullptr);
    Vdd_RegisterSimpleWin(wsend);

    // Focus 1 goes to the subject with all its text selected, 2 to the name entry, any other value
    // to the message text; gCurrentFocus is set to match.
    switch (focus) {
    case 1: {
        (void)XmProcessTraversal(sdSubjectText, XmTRAVERSE_CURRENT);
        const XmTextPosition last = XmTextGetLastPosition(sdSubjectText);
        XmTextSetSelection(sdSubjectText, 0, last, XtLastTimestampProcessed(XtDisplay(wsend)));
        gCurrentFocus = FOCUS_SUBJECT;
        break;
    }
    case 2:
        (void)XmProcessTraversal(sdEditText, XmTRAVERSE_CURRENT);
        gCurrentFocus = FOCUS_ENTRY;
        break;
    default:
        (void)XmProcessTraversal(sdMainText, XmTRAVERSE_CURRENT);
        gCurrentFocus = FOCUS_TEXT;
        break;
    }
    // Cleared last, because setting the entry to empty above fires the value-changed callback.
    gtWidgetStore.typedName = 0;
    return SSD_PARTSPANE;
}

// Reads the shell's place into x, y, width and height, unregisters the drag targets, pops the
// window down and empties the message text; the widgets are kept for the next Wsd_ShowSendWindow.
// Returns 0, also when nothing is shown.
int Wsd_CloseSendWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wsd_CloseSendWindow");
    if (!lWsd_Shown()) return 0;
    lWsd_Use();
    Display* display = XtDisplay(wsend);
    // The shell's window is mapped and the display updated before its place is read.
    XMapWindow(display, XtWindow(wsend));
    XmUpdateDisplay(wsend);
    Vdd_UnRegisterWin(SSD_PARTSPANE);
    Vdd_UnRegisterWin(SSD_TEXTPANE);
    Vdd_UnRegisterWin(SSD_RECIPIENTPANE);
    Vdd_UnRegisterSimpleWin(wsend);
    Wgl_GetShellPlace(wsend, x, y, width, height);
    // Marks the window as popped down before the rest of the teardown, so the list operations
    // return -2 from here on.
    gSpareWidgets = 1;
    CloseSearchDialog(wsend);
    XmTextClearSelection(sdSubjectText, XtLastTimestampProcessed(display));
    UxPopdownInterface(wsend);
    XmTextSetString(sdMainText, const_cast<char*>(""));
    return 0;
}

// The caller frees the result with XtFree in both cases; an empty copy is returned when the window
// was never built.
char* Wsd_GetTitle()
{
    if (gWidgetCount == 0) return XtNewString("");
    lWsd_Use();
    return XmTextGetString(sdSubjectText);
}

// 1 only when the entry field holds text and the user typed it since the program last set it; 0
// when the window is not shown.
int Wsd_CheckNameDirty()
{
    if (!lWsd_Shown()) return 0;
    lWsd_Use();
    char* text = XmTextGetString(sdEditText);
    const bool typed = text != nullptr && text[0] != '\0';
    XtFree(text);
    return typed && gtWidgetStore.typedName != 0 ? 1 : 0;
}

// Adds or replaces count NUL-separated names at the 1-based position, 0 meaning the end, in chunks
// of LINES_PER_CHUNK. When scroll is set it scrolls the position to the bottom of the view and
// updates the count label; otherwise the count is left as it was. Returns 0, -1 when items cannot
// be made, -2 when the window is not shown.
int Wsd_AddEntrys(const char* lines, int count, int position, int replace, int scroll)
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    const char* chunk = lines;
    int at = position;
    for (int done = 0; done < count;) {
        const int take = count - done < LINES_PER_CHUNK ? count - done : LINES_PER_CHUNK;
        XmString* items = lWsd_Items(chunk, take, nullptr);
        if (items == nullptr) return -1;
        // Replacing first clears the selection, then overwrites take lines starting at at.
        if (replace != 0) {
            XmListDeselectAllItems(sdNameList);
            Wgl_ReplaceListItems(sdNameList, items, take, at);
        } else {
            Wgl_AddListItems(sdNameList, items, take, at);
        }
        lWsd_FreeItems(items, take);
        for (int i = 0; i < take; ++i) chunk += std::strlen(chunk) + 1;
        done += take;
        // A nonzero position advances by each chunk, so 250 lines at 5 go in at 5, 105 and 205;
        // position 0 keeps appending at the end.
        if (at != 0) at += take;
    }
    if (scroll != 0) {
        if (position != 0) {
            XmListSetBottomPos(sdNameList, position);
        } else {
            // 0 makes the last item the bottom one in view.
            XmListSetBottomPos(sdNameList, 0);
        }
        lWsd_UpdateCount();
    }
    return 0;
}

// Removes the name at the 1-based position and updates the count.
int Wsd_DeleteEntry(int position)
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    XmListDeletePos(sdNameList, position);
    lWsd_UpdateCount();
    return 0;
}

// Hides the list, scrolls it to the top and empties it; the list stays unmapped until
// Wsd_ShowDLNames, so refilling it afterwards is not redrawn line by line.
int Wsd_ClearDLNames()
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    lWsd_Unmap(sdNameList);
    lWsd_ScrollToTop(sdNameList);
    XmListDeselectAllItems(sdNameList);
    XmListDeleteAllItems(sdNameList);
    lWsd_UpdateCount();
    return 0;
}

// Counterpart of Wsd_ClearDLNames: maps the list again at its top and updates the count.
int Wsd_ShowDLNames()
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    lWsd_ScrollToTop(sdNameList);
    lWsd_Map(sdNameList);
    lWsd_UpdateCount();
    return 0;
}

// Works when the window is built even if popped down. typedName is cleared after setting the text,
// since XmTextSetString fires the value-changed callback that sets it.
int Wsd_SetEditString(const char* text)
{
    if (gWidgetCount == 0) return -2;
    lWsd_Use();
    XmTextSetString(sdEditText, const_cast<char*>(text != nullptr ? text : ""));
    gtWidgetStore.typedName = 0;
    return 0;
}

int Wsd_SetCategoryString(const char* text)
{
    if (gWidgetCount == 0) return -2;
    lWsd_Use();
    lWsd_SetLabel(sdCategoryButton, text);
    return 0;
}

// Sets the Auto Name Check toggle without notify, so no CMD_AUTOCHECK command is sent back.
void Wsd_SetCheckMenu(int state)
{
    if (gWidgetCount == 0) return;
    lWsd_Use();
    XmToggleButtonGadgetSetState(sdAutoCheck, state != 0 ? True : False, False);
}

// Adds count NUL-separated part lines, each laid out on the column stops, at the 1-based position
// or the end for 0, clearing the parts selection first. Returns 0, -1 when items cannot be made,
// -2 when the window is not shown.
int Wsd_AddChildrenToFolder(int position, int count, const char* lines)
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    XmListDeselectAllItems(PartsList);
    // Any number of lines is taken, LINES_PER_CHUNK at a time.
    const char* chunk = lines;
    int at = position;
    for (int done = 0; done < count;) {
        const int take = count - done < LINES_PER_CHUNK ? count - done : LINES_PER_CHUNK;
        XmString* items = lWsd_Items(chunk, take, gtWidgetStore.stops);
        if (items == nullptr) return -1;
        Wgl_AddListItems(PartsList, items, take, at);
        lWsd_FreeItems(items, take);
        for (int i = 0; i < take; ++i) chunk += std::strlen(chunk) + 1;
        done += take;
        if (at != 0) at += take;
    }
    return 0;
}

int Wsd_UpdateChildInFolder(int position, const char* line)
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    // One part line is formatted on the stops like the added ones and replaces the item at the
    // 1-based position.
    XmString item = XmStringCreateLocalized(const_cast<char*>(Vgl_FormatString(line, gtWidgetStore.stops)));
    Wgl_ReplaceListItems(PartsList, &item, 1, position);
    XmStringFree(item);
    return 0;
}

int Wsd_DeleteChildFromFolder(int position)
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    XmListDeletePos(PartsList, position);
    return 0;
}

// Same hide, scroll and empty sequence as Wsd_ClearDLNames, for the parts list; there is no count
// label to update.
int Wsd_ClearFolderChildren()
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    lWsd_Unmap(PartsList);
    lWsd_ScrollToTop(PartsList);
    XmListDeselectAllItems(PartsList);
    XmListDeleteAllItems(PartsList);
    return 0;
}

int Wsd_ShowFolderChildren()
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    lWsd_Map(PartsList);
    return 0;
}

// Brings the shown window back by unmapping and mapping its shell window; -2 when it is not shown.
int Wsd_RaiseSend()
{
    if (!lWsd_Shown()) return -2;
    lWsd_Use();
    Display* display = XtDisplay(wsend);
    XUnmapWindow(display, XtWindow(wsend));
    XMapWindow(display, XtWindow(wsend));
    return 0;
}

// Returns the message text for the caller to free with XtFree, or NULL when the window was never
// built. *columns gets the text's column count only while word wrap is on, 0 otherwise.
char* Wsd_GetText(int* columns)
{
    if (columns != nullptr) *columns = 0;
    if (gWidgetCount == 0) return nullptr;
    lWsd_Use();
    if (columns != nullptr && gtWidgetStore.wordWrap != 0) {
        short shown = 0;
        // XmNcolumns is a short resource, so it is read into a short before widening.
        XtVaGetValues(sdMainText, XmNcolumns, &shown, nullptr);
        *columns = shown;
    }
    return XmTextGetString(sdMainText);
}

// Mode 1 replaces the whole text and puts the cursor at its start; any other mode inserts at the
// cursor. A NULL text does nothing.
void Wsd_PutText(const char* text, int mode)
{
    if (gWidgetCount == 0 || text == nullptr) return;
    lWsd_Use();
    if (mode == 1) {
        XmTextSetString(sdMainText, const_cast<char*>(text));
        XmTextSetInsertionPosition(sdMainText, 0);
    } else {
        XmTextInsert(sdMainText, XmTextGetInsertionPosition(sdMainText), const_cast<char*>(text));
    }
    // Only the given text is counted, not the whole content: 5000 characters turn wrap off, 4000
    // or fewer turn it on.
    lWsd_SetWrap(M_mbcount(text, static_cast<long>(std::strlen(text))) > WRAP_LIMIT ? 0 : 1);
}

// Sets the shell width for the given column count and caps it at MAX_COLUMNS. With character width
// 8 and fixed width 58, 72 columns give 634 pixels and the cap is 698.
void Wsd_SetSendWinWidth(int columns)
{
    if (gWidgetCount == 0) return;
    lWsd_Use();
    lWsd_Measure();
    XtVaSetValues(wsend, XmNwidth, static_cast<Dimension>(columns * gCharWidth + gFixedWidth), XmNmaxWidth,
                  static_cast<Dimension>(MAX_COLUMNS * gCharWidth + gFixedWidth), nullptr);
}

Widget Wsd_GetShell()
{
    if (gWidgetCount == 0) return nullptr;
    lWsd_Use();
    return wsend;
}

// Returns the first registered widget whose Xt name equals name, or NULL when none matches or the
// window was never built.
Widget Wsd_GetWidget(const char* name)
{
    if (gWidgetCount == 0 || name == nullptr) return nullptr;
    lWsd_Use();
    for (Widget* const* v = mgWidgetVariables; v != mgWidgetVariables + mgDefinition.count; ++v) {
        Widget w = **v;
        if (w != nullptr && std::strcmp(XtName(w), name) == 0) return w;
    }
    return nullptr;
}
