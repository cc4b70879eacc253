// The distribution-list window: the interface definition "wdistl".
#include "wdistl.h"

#include "catalog.h"
#include "globals.h"
#include "sdistl.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>
#include <Xm/ToggleBG.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// One set of widget variables for every distribution-list window: the functions below call
// UxPutContext with a store entry's context before they use them, and then use them as that
// window's widgets.
static Widget wdistl;
static Widget mainWindow1;
static Widget dlMeuBar;
static Widget dlActionMenu;
static Widget dlSave;
static Widget dlActionSep1;
static Widget dlCheck;
static Widget dlActionSep2;
static Widget dlPrint;
static Widget dlActionSep3;
static Widget dlClose;
static Widget dlActionCascade;
static Widget dlEditMenu;
static Widget dlCut;
static Widget dlCopy;
static Widget dlPaste;
static Widget dlEditSep1;
static Widget dlDelete;
static Widget dlEditSep2;
static Widget dlFullAddress;
static Widget dlAlternatives;
static Widget dlIndividualAck;
static Widget dlEditCascade;
static Widget dlCategoryMenu;
static Widget dlCatTo;
static Widget dlCatCc;
static Widget dlCatBcc;
static Widget dlCatFrom;
static Widget dlCategoryCascade;
static Widget dlOptionsMenu;
static Widget dlAutoCheck;
static Widget dlOptionsCascade;
static Widget dlHelpMenu;
static Widget dlIndex;
static Widget dlHelpOnDL;
static Widget dlUsingHelp;
static Widget dlAbout;
static Widget menu1_top_b4;
static Widget form1;
static Widget dlCategoryButton;
static Widget dlMoreButton;
static Widget dlEditText;
static Widget dlNameCountLabel;
static Widget dlScrolledWindow;
static Widget dlNameList;
UX_DEFINITION(&wdistl, &mainWindow1, &dlMeuBar, &dlActionMenu, &dlSave, &dlActionSep1, &dlCheck, &dlActionSep2,
              &dlPrint, &dlActionSep3, &dlClose, &dlActionCascade, &dlEditMenu, &dlCut, &dlCopy, &dlPaste,
              &dlEditSep1, &dlDelete, &dlEditSep2, &dlFullAddress, &dlAlternatives, &dlIndividualAck,
              &dlEditCascade, &dlCategoryMenu, &dlCatTo, &dlCatCc, &dlCatBcc, &dlCatFrom, &dlCategoryCascade,
              &dlOptionsMenu, &dlAutoCheck, &dlOptionsCascade, &dlHelpMenu, &dlIndex, &dlHelpOnDL, &dlUsingHelp,
              &dlAbout, &menu1_top_b4, &form1, &dlCategoryButton, &dlMoreButton, &dlEditText, &dlNameCountLabel,
              &dlScrolledWindow, &dlNameList)

namespace {

// Lines are turned into XmStrings at most this many at a time, which bounds the stack array in
// Wdl_AddEntrys.
constexpr int CHUNK = 100;
// Catalog text number of the "Names" count label, formatted with the list's item count.
constexpr int TXT_NAMECOUNT = 3301;

// One entry per window ever built; entries are never removed, only marked free (inUse 0) and
// reused by Wdl_ShowDLWindow.
struct WidgetStoreEntry {
    InterfaceContext* context;
    int typedName;  // the entry field was changed by the user
    int inUse;
    Window xWindow;
};

WidgetStoreEntry gtWidgetStore[WDL_MAXWINDOWS] = {};
// Entries 0 to gWidgetCount-1 are built; gSpareWidgets counts those among them that are built but
// closed.
int gWidgetCount = 0;
int gSpareWidgets = 0;
// Which field had the focus last in any list window: 0 none, 1 the entry
// field, 2 the name list.
int gMostRecentFocus = 0;
// Interned once, by the first window set up, and reused for every later shell.
Atom gDeleteWindowAtom = 0;

WindowHandle lWdl_Handle(const WidgetStoreEntry* entry)
{
    // The handle is the base plus the entry's index, e.g. the third entry gives WDL_HANDLEBASE +
    // 2; lWdl_Entry reverses it.
    return WDL_HANDLEBASE + static_cast<int>(entry - gtWidgetStore);
}

WidgetStoreEntry* lWdl_Entry(WindowHandle handle)
{
    const int index = handle - WDL_HANDLEBASE;
    // Only built entries are found; a handle below the base or past the built count gives NULL.
    if (index < 0 || index >= gWidgetCount) return nullptr;
    return &gtWidgetStore[index];
}

WidgetStoreEntry* lWdl_Shown(WindowHandle handle)
{
    WidgetStoreEntry* entry = lWdl_Entry(handle);
    // A closed window's handle gives NULL here, so every Wdl_ call that uses this fails or does
    // nothing for it.
    if (entry == nullptr || entry->inUse == 0) return nullptr;
    UxPutContext(wdistl, entry->context);
    return entry;
}

WidgetStoreEntry* lWdl_FindWidgetStore(Widget w)
{
    InterfaceContext* context = UxGetContext(w);
    int index = -1;
    // The entry is matched by the interface context of the widget that fired the callback; a NULL
    // context matches nothing.
    for (int i = 0; i < gWidgetCount && context != nullptr; ++i) {
        if (gtWidgetStore[i].context == context) {
            index = i;
            break;
        }
    }
    if (index < 0) return nullptr;
    Utr_Msgf("Found DL widget store Entry %d", index);
    UxPutContext(wdistl, gtWidgetStore[index].context);
    return &gtWidgetStore[index];
}

void lWdl_UpdateCount()
{
    int count = 0;
    XtVaGetValues(dlNameList, XmNitemCount, &count, nullptr);
    char text[100];
    Cat_Format(text, sizeof text, CAT_SET_UI, TXT_NAMECOUNT, count);
    Vmn_SetLabel(dlNameCountLabel, text);
}

void lWdl_Cmd(Widget w, XtPointer callData, int code)
{
    UTR_FUNC("lWdl_Cmd");
    WidgetStoreEntry* entry = lWdl_FindWidgetStore(w);
    if (entry == nullptr) {
        Utr_Msgf("Internal Error :- DL widget lost");
        return;
    }
    // Set before any command so that what runs next sees this window as the current one.
    GlobalCurrentWindow = wdistl;
    switch (code) {
    // Help requests are handled here alone, with no wait cursor and no call into the logic.
    case SDL_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SDL_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SDL_CMD_HELPONDL: Whp_HelpRequest(5105); return;
    case SDL_CMD_INDEX: Whp_HelpRequest(5002); return;
    case SDL_CMD_CUT:
    case SDL_CMD_COPY:
    case SDL_CMD_PASTE:
        // Cut, copy and paste act on the entry field only when it had the focus last; otherwise
        // they go on to the logic with the list's selection.
        if (gMostRecentFocus == 1) {
            const Time time = Wgl_CallbackTime(callData, wdistl);
            if (code == SDL_CMD_CUT) Wgl_CutText(dlEditText, time);
            if (code == SDL_CMD_COPY) Wgl_CopyText(dlEditText, time);
            if (code == SDL_CMD_PASTE) Wgl_PasteText(dlEditText, time);
            return;
        }
        break;
    case SDL_CMD_DELETE:
        if (gMostRecentFocus == 1) {
            Wgl_EmulateDeleteAction(dlEditText);
            return;
        }
        // Delete with no focus recorded yet does nothing; with the name list focused it falls
        // through to the logic.
        if (gMostRecentFocus == 0) return;
        break;
    default: break;
    }
    Wgl_cursorWaitOn();
    char* text = XmTextFieldGetString(dlEditText);
    int* positions = nullptr;
    int count = 0;
    // With nothing selected the logic gets a NULL position array and a count of 0.
    if (!XmListGetSelectedPos(dlNameList, &positions, &count)) {
        positions = nullptr;
        count = 0;
    }
    const WindowHandle handle = lWdl_Handle(entry);
    // The logic gets the handle, the command, the selected positions and the entry field's text,
    // "" when none could be read.
    Sdl_UserCommand(handle, code, positions, count, text != nullptr ? text : "");
    XtFree(reinterpret_cast<char*>(positions));
    XtFree(text);
    Wgl_cursorWaitOff();
    // The command may have closed the window; its widgets stay for reuse.
    if (code == SDL_CMD_SELECT) {
        // A selection change in the list marks the name list as the last focused field, so a later
        // Delete or Cut goes to the logic.
        gMostRecentFocus = 2;
    } else if (entry->inUse != 0) {
        UxPutContext(wdistl, entry->context);
        // Any other command hands the keyboard focus back to the entry field, but only while the
        // window is still open.
        XmProcessTraversal(dlEditText, XmTRAVERSE_CURRENT);
    }
}

void lWdl_MenuCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    // clientData holds the command code that Vmn_Code packed when the callback was added.
    lWdl_Cmd(w, callData, Vmn_CodeOf(clientData));
}

void lWdl_CloseCommand(Widget w, XtPointer, XtPointer)
{
    // The window manager's close goes through the same path as the Close menu entry; with no call
    // data there is no event time.
    lWdl_Cmd(w, nullptr, SDL_CMD_CLOSE);
}

void lWdl_EditTextModified(Widget, XtPointer clientData, XtPointer)
{
    // clientData points at the window's typedName. Any change sets it, including one made by
    // XmTextFieldSetString, which is why Wdl_ShowDLWindow and Wdl_SetEditString clear the mark
    // after setting the text.
    int* mark = static_cast<int*>(clientData);
    if (mark != nullptr) *mark = 1;
}

void lWdl_EditFocus(Widget, XtPointer, XtPointer)
{
    // One value shared by every list window, so focus in any window's entry field counts for all
    // of them.
    gMostRecentFocus = 1;
}

void lWdl_SetupDL(Widget shell)
{
    if (gDeleteWindowAtom == 0)
        gDeleteWindowAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // Runs once per built shell; the shell is reused later, so the callback is not added again.
    XmAddWMProtocolCallback(shell, gDeleteWindowAtom, lWdl_CloseCommand, nullptr);
}

Widget _create_wdistl(Widget parent)
{
    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "Distribution List"); n++;
    XtSetArg(args[n], XmNiconName, "Distribution List"); n++;
    // The window manager closes nothing on its own; lWdl_CloseCommand passes the request to the
    // logic, which decides.
    XtSetArg(args[n], XmNdeleteResponse, XmDO_NOTHING); n++;
    wdistl = XtCreatePopupShell("wdistl", topLevelShellWidgetClass, parent, args, n);

    mainWindow1 = XmCreateMainWindow(wdistl, "mainWindow1", nullptr, 0);
    dlMeuBar = XmCreateMenuBar(mainWindow1, "dlMeuBar", nullptr, 0);

    dlActionMenu = XmCreatePulldownMenu(dlMeuBar, "dlActionMenu", nullptr, 0);
    dlSave = Vmn_PushEntry(dlActionMenu, "dlSave", "Save", 'S', nullptr, nullptr, lWdl_MenuCallback, SDL_CMD_SAVE);
    dlActionSep1 = Vmn_Separator(dlActionMenu, "dlActionSep1");
    dlCheck = Vmn_PushEntry(dlActionMenu, "dlCheck", "Check DL", 'k', "Ctrl <Key> k", "Ctrl+K", lWdl_MenuCallback,
                            SDL_CMD_CHECK);
    dlActionSep2 = Vmn_Separator(dlActionMenu, "dlActionSep2");
    dlPrint = Vmn_PushEntry(dlActionMenu, "dlPrint", "Print", 'P', "Ctrl <Key> p", "Ctrl+P", lWdl_MenuCallback,
                            SDL_CMD_PRINT);
    dlActionSep3 = Vmn_Separator(dlActionMenu, "dlActionSep3");
    dlClose = Vmn_PushEntry(dlActionMenu, "dlClose", "Close", 'C', nullptr, nullptr, lWdl_MenuCallback,
                            SDL_CMD_CLOSE);
    dlActionCascade = Vmn_Cascade(dlMeuBar, "dlActionCascade", "Action", 'A', dlActionMenu);

    dlEditMenu = XmCreatePulldownMenu(dlMeuBar, "dlEditMenu", nullptr, 0);
    dlCut = Vmn_PushEntry(dlEditMenu, "dlCut", "Cut", 't', "Shift <Key> Delete", "Shift+Del", lWdl_MenuCallback,
                          SDL_CMD_CUT);
    dlCopy = Vmn_PushEntry(dlEditMenu, "dlCopy", "Copy", 'C', "Ctrl <Key> Insert", "Ctrl+Ins", lWdl_MenuCallback,
                           SDL_CMD_COPY);
    dlPaste = Vmn_PushEntry(dlEditMenu, "dlPaste", "Paste", 'P', "Shift <Key> Insert", "Shift+Ins",
                            lWdl_MenuCallback, SDL_CMD_PASTE);
    dlEditSep1 = Vmn_Separator(dlEditMenu, "dlEditSep1");
    dlDelete = Vmn_PushEntry(dlEditMenu, "dlDelete", "Delete", 'D', "<Key> Delete", "Del", lWdl_MenuCallback,
                             SDL_CMD_DELETE);
    dlEditSep2 = Vmn_Separator(dlEditMenu, "dlEditSep2");
    dlFullAddress = Vmn_PushEntry(dlEditMenu, "dlFullAddress", "Full Amberlin Address ...", 'F', "Ctrl <Key> x",
                                  "Ctrl+X", lWdl_MenuCallback, SDL_CMD_FULLADDRESS);
    dlAlternatives = Vmn_PushEntry(dlEditMenu, "dlAlternatives", "Alternative Names ...", 'A', "Ctrl <Key> l",
                                   "Ctrl+L", lWdl_MenuCallback, SDL_CMD_ALTERNATIVES);
    dlIndividualAck = Vmn_PushEntry(dlEditMenu, "dlIndividualAck", "Individual Ack Level ...", 'I',
                                    "Ctrl <Key> i", "Ctrl+I", lWdl_MenuCallback, SDL_CMD_INDIVIDUALACK);
    dlEditCascade = Vmn_Cascade(dlMeuBar, "dlEditCascade", "Edit", 'E', dlEditMenu);

    dlCategoryMenu = XmCreatePulldownMenu(dlMeuBar, "dlCategoryMenu", nullptr, 0);
    dlCatTo = Vmn_PushEntry(dlCategoryMenu, "dlCatTo", "TO:", 'T', "Ctrl <Key> t", "Ctrl+T", lWdl_MenuCallback,
                            SDL_CMD_TO);
    dlCatCc = Vmn_PushEntry(dlCategoryMenu, "dlCatCc", "CC:", 'C', "Ctrl <Key> c", "Ctrl+C", lWdl_MenuCallback,
                            SDL_CMD_CC);
    dlCatBcc = Vmn_PushEntry(dlCategoryMenu, "dlCatBcc", "BCC:", 'B', "Ctrl <Key> b", "Ctrl+B", lWdl_MenuCallback,
                             SDL_CMD_BCC);
    dlCatFrom = Vmn_PushEntry(dlCategoryMenu, "dlCatFrom", "FROM:", 'F', "Ctrl <Key> f", "Ctrl+F",
                              lWdl_MenuCallback, SDL_CMD_FROM);
    dlCategoryCascade = Vmn_Cascade(dlMeuBar, "dlCategoryCascade", "Category", 'C', dlCategoryMenu);

    dlOptionsMenu = XmCreatePulldownMenu(dlMeuBar, "dlOptionsMenu", nullptr, 0);
    dlAutoCheck = Vmn_ToggleEntry(dlOptionsMenu, "dlAutoCheck", "Auto Name Check", 'A', lWdl_MenuCallback,
                                  SDL_CMD_AUTOCHECK);
    dlOptionsCascade = Vmn_Cascade(dlMeuBar, "dlOptionsCascade", "Options", 'O', dlOptionsMenu);

    dlHelpMenu = XmCreatePulldownMenu(dlMeuBar, "dlHelpMenu", nullptr, 0);
    dlIndex = Vmn_PushEntry(dlHelpMenu, "dlIndex", "Index", 'I', nullptr, nullptr, lWdl_MenuCallback, SDL_CMD_INDEX);
    dlHelpOnDL = Vmn_PushEntry(dlHelpMenu, "dlHelpOnDL", "Help On Distribution List", 'H', "<Key> F1", "F1",
                               lWdl_MenuCallback, SDL_CMD_HELPONDL);
    dlUsingHelp = Vmn_PushEntry(dlHelpMenu, "dlUsingHelp", "Using Help", 'U', nullptr, nullptr, lWdl_MenuCallback,
                                SDL_CMD_USINGHELP);
    dlAbout = Vmn_PushEntry(dlHelpMenu, "dlAbout", "About Amberlin Client ...", 'A', nullptr, nullptr,
                            lWdl_MenuCallback, SDL_CMD_ABOUT);
    menu1_top_b4 = Vmn_Cascade(dlMeuBar, "menu1_top_b4", "Help", 'H', dlHelpMenu);
    // Makes the Help cascade the menu bar's help entry.
    XtVaSetValues(dlMeuBar, XmNmenuHelpWidget, menu1_top_b4, nullptr);
    XtManageChild(dlMeuBar);

    n = 0;
    XtSetArg(args[n], XmNwidth, 769); n++;
    XtSetArg(args[n], XmNheight, 349); n++;
    form1 = XmCreateForm(mainWindow1, "form1", args, n);

    n = 0;
    XtSetArg(args[n], XmNwidth, 90); n++;
    XtSetArg(args[n], XmNrecomputeSize, False); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    dlCategoryButton = XmCreatePushButtonGadget(form1, "dlCategoryButton", args, n);
    Vmn_SetLabel(dlCategoryButton, " FROM :");
    // Pressing the category button sends SDL_CMD_NEXTCATEGORY; the logic sets the new label
    // through Wdl_SetCategoryString.
    XtAddCallback(dlCategoryButton, XmNactivateCallback, lWdl_MenuCallback, Vmn_Code(SDL_CMD_NEXTCATEGORY));
    XtManageChild(dlCategoryButton);

    n = 0;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    dlMoreButton = XmCreatePushButtonGadget(form1, "dlMoreButton", args, n);
    Vmn_SetLabel(dlMoreButton, "More>");
    XtAddCallback(dlMoreButton, XmNactivateCallback, lWdl_MenuCallback, Vmn_Code(SDL_CMD_FULLADDRESS));
    XtManageChild(dlMoreButton);

    n = 0;
    // The logic's limit: a longer text set by program is refused there.
    XtSetArg(args[n], XmNmaxLength, SDL_MAXENTRY); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNleftWidget, dlCategoryButton); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNrightWidget, dlMoreButton); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    dlEditText = XmCreateTextField(form1, "dlEditText", args, n);
    // Return in the entry field sends SDL_CMD_ENTER; focusing it marks the entry field as last
    // focused.
    XtAddCallback(dlEditText, XmNactivateCallback, lWdl_MenuCallback, Vmn_Code(SDL_CMD_ENTER));
    XtAddCallback(dlEditText, XmNfocusCallback, lWdl_EditFocus, nullptr);
    XtManageChild(dlEditText);

    n = 0;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 15); n++;
    dlNameCountLabel = XmCreateLabelGadget(form1, "dlNameCountLabel", args, n);
    Vmn_SetLabel(dlNameCountLabel, " Names :    0");
    XtManageChild(dlNameCountLabel);

    n = 0;
    XtSetArg(args[n], XmNshadowThickness, 0); n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, dlEditText); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNbottomWidget, dlNameCountLabel); n++;
    XtSetArg(args[n], XmNbottomOffset, 5); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    dlScrolledWindow = XmCreateScrolledWindow(form1, "dlScrolledWindow", args, n);
    n = 0;
    XtSetArg(args[n], XmNwidth, 760); n++;
    XtSetArg(args[n], XmNheight, 274); n++;
    XtSetArg(args[n], XmNlistMarginWidth, 5); n++;
    XtSetArg(args[n], XmNlistMarginHeight, 5); n++;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE); n++;
    dlNameList = XmCreateList(dlScrolledWindow, "dlNameList", args, n);
    // A double-click on a name asks for its alternative names; a change of selection sends
    // SDL_CMD_SELECT.
    XtAddCallback(dlNameList, XmNdefaultActionCallback, lWdl_MenuCallback, Vmn_Code(SDL_CMD_ALTERNATIVES));
    XtAddCallback(dlNameList, XmNextendedSelectionCallback, lWdl_MenuCallback, Vmn_Code(SDL_CMD_SELECT));
    XtManageChild(dlNameList);
    XtManageChild(dlScrolledWindow);
    XtManageChild(form1);
    XmMainWindowSetAreas(mainWindow1, dlMeuBar, nullptr, nullptr, nullptr, form1);
    XtManageChild(mainWindow1);

    // Realizing while unmapped gives the shell its X window before it is shown, which
    // Wdl_ShowDLWindow reads into xWindow; restoring the mapped flag lets the later popup map it.
    XtSetMappedWhenManaged(wdistl, False);
    XtRealizeWidget(wdistl);
    XtSetMappedWhenManaged(wdistl, True);
    lWdl_SetupDL(wdistl);
    return wdistl;
}

}  // namespace

Widget create_wdistl(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wdistl(parent); });
}

WindowHandle Wdl_ShowDLWindow(int x, int y, int width, int height, const char* title)
{
    UTR_FUNC("Wdl_ShowDLWindow");
    WidgetStoreEntry* entry = nullptr;
    // A spare is counted, so a free built entry is reused instead of building a new window; if
    // none is found the count and the flags disagree and 0 is returned as failure.
    if (gSpareWidgets > 0) {
        for (int i = 0; i < gWidgetCount; ++i) {
            if (gtWidgetStore[i].inUse == 0) {
                entry = &gtWidgetStore[i];
                break;
            }
        }
        if (entry == nullptr) {
            Utr_Msgf("The internal widgetstore for DL items is corrupt!");
            return 0;
        }
        Utr_Msgf("reusing already available DL widget");
        --gSpareWidgets;
    } else {
        // No more than WDL_MAXWINDOWS windows are ever built; 0 is the failure handle.
        if (gWidgetCount >= WDL_MAXWINDOWS) return 0;
        Utr_Msgf("creating wdistl widget");
        Widget shell = create_wdistl(UxTopLevel);
        if (shell == nullptr) return 0;
        entry = &gtWidgetStore[gWidgetCount];
        *entry = WidgetStoreEntry{};
        entry->context = UxGetContext(shell);
        UxPutContext(wdistl, entry->context);
        // Added once per built window; the pointer into the static store stays valid for as long
        // as the program runs.
        XtAddCallback(dlEditText, XmNvalueChangedCallback, lWdl_EditTextModified, &entry->typedName);
        ++gWidgetCount;
    }
    UxPutContext(wdistl, entry->context);
    // Clearing the field fires the value-changed callback, so typedName is cleared only after it.
    XmTextFieldSetString(dlEditText, const_cast<char*>(""));
    entry->inUse = 1;
    entry->typedName = 0;
    entry->xWindow = XtWindow(wdistl);
    XtVaSetValues(wdistl, XmNtitle, title != nullptr ? title : "", XmNiconName, title != nullptr ? title : "",
                  nullptr);
    // A zero width or height leaves the shell where it was last placed.
    if (width != 0 && height != 0) Wgl_SetShellPlace(wdistl, x, y, width, height);
    UxPopupInterface(wdistl, XtGrabNone);
    XmProcessTraversal(dlEditText, XmTRAVERSE_CURRENT);
    const WindowHandle handle = lWdl_Handle(entry);
    // Registers the open window for drag and drop under its handle; Wdl_CloseDLWindow unregisters
    // it.
    Vdd_RegisterWin(handle, wdistl, nullptr);
    return handle;
}

int Wdl_CloseDLWindow(WindowHandle handle, int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wdl_CloseDLWindow");
    WidgetStoreEntry* entry = lWdl_Shown(handle);
    // A handle that is not open is ignored, and 0 is returned as for a real close.
    if (entry == nullptr) return 0;
    Vdd_UnRegisterWin(handle);
    // The geometry is read while the window is still up, so the logic can reopen it at the same
    // place.
    Wgl_GetShellPlace(wdistl, x, y, width, height);
    entry->inUse = 0;
    // The widgets are kept and counted as spare, for the next Wdl_ShowDLWindow to reuse.
    ++gSpareWidgets;
    UxPopdownInterface(wdistl);
    return 0;
}

int Wdl_AddEntrys(WindowHandle handle, const char* lines, int count, int position, int replace, int scrollAndCount)
{
    // lines holds count NUL-terminated strings back to back, e.g. "a\0bc\0" for 2; a negative
    // count or a closed window gives 1.
    if (lWdl_Shown(handle) == nullptr || lines == nullptr || count < 0) return 1;
    XmString items[CHUNK];
    const char* p = lines;
    int done = 0;
    while (done < count) {
        const int chunk = count - done < CHUNK ? count - done : CHUNK;
        for (int k = 0; k < chunk; ++k) {
            items[k] = XmStringCreateLocalized(const_cast<char*>(p));
            p += std::strlen(p) + 1;
        }
        // Position 0 stays 0 for every chunk; any other position moves by what is already placed,
        // e.g. position 1 with 250 lines puts chunks at 1, 101 and 201.
        const int at = position == 0 ? 0 : position + done;
        if (replace != 0) {
            Wgl_ReplaceListItems(dlNameList, items, chunk, at);
        } else {
            Wgl_AddListItems(dlNameList, items, chunk, at);
        }
        for (int k = 0; k < chunk; ++k) XmStringFree(items[k]);
        done += chunk;
    }
    if (scrollAndCount != 0) {
        // Scrolls the list so that position is the bottom visible item, then refreshes the count
        // label.
        XmListSetBottomPos(dlNameList, position);
        lWdl_UpdateCount();
    }
    return 0;
}

int Wdl_DeleteEntry(WindowHandle handle, int position)
{
    if (lWdl_Shown(handle) == nullptr) return 1;
    XmListDeletePos(dlNameList, position);
    lWdl_UpdateCount();
    return 0;
}

int Wdl_ClearDLNames(WindowHandle handle)
{
    if (lWdl_Shown(handle) == nullptr) return 1;
    // The list stays unmapped while it is cleared and refilled; Wdl_ShowDLNames maps it again.
    if (XtIsRealized(dlNameList)) XtUnmapWidget(dlNameList);
    XmListSetPos(dlNameList, 1);
    XmListDeselectAllItems(dlNameList);
    XmListDeleteAllItems(dlNameList);
    lWdl_UpdateCount();
    return 0;
}

int Wdl_ShowDLNames(WindowHandle handle)
{
    if (lWdl_Shown(handle) == nullptr) return 1;
    XmListSetPos(dlNameList, 1);
    if (XtIsRealized(dlNameList)) XtMapWidget(dlNameList);
    lWdl_UpdateCount();
    return 0;
}

int Wdl_SetEditString(WindowHandle handle, const char* text)
{
    WidgetStoreEntry* entry = lWdl_Shown(handle);
    if (entry == nullptr) return 1;
    XmTextFieldSetString(dlEditText, const_cast<char*>(text != nullptr ? text : ""));
    entry->typedName = 0;
    return 0;
}

int Wdl_SetCategoryString(WindowHandle handle, const char* text)
{
    if (lWdl_Shown(handle) == nullptr) return 1;
    Vmn_SetLabel(dlCategoryButton, text != nullptr ? text : "");
    return 0;
}

void Wdl_SetCheckMenu(int state, WindowHandle handle)
{
    if (lWdl_Shown(handle) == nullptr) return;
    XmToggleButtonGadgetSetState(dlAutoCheck, state != 0 ? True : False, False);
}

int Wdl_CheckNameDirty(WindowHandle handle)
{
    WidgetStoreEntry* entry = lWdl_Shown(handle);
    if (entry == nullptr) return 0;
    char* text = XmTextFieldGetString(dlEditText);
    const bool filled = text != nullptr && text[0] != '\0';
    XtFree(text);
    // 1 only when the field holds text and that text was typed by the user rather than set by the
    // program.
    return filled && entry->typedName != 0 ? 1 : 0;
}

int Wdl_RaiseWindow(WindowHandle handle)
{
    if (lWdl_Shown(handle) == nullptr) return 0;
    Display* display = XtDisplay(wdistl);
    // Unmapping and mapping the shell's window again is how it is raised.
    XUnmapWindow(display, XtWindow(wdistl));
    XMapWindow(display, XtWindow(wdistl));
    return 0;
}

Widget Wdl_GetShell(WindowHandle handle)
{
    // Uses lWdl_Entry rather than lWdl_Shown, so a closed window's built widgets are still
    // returned.
    const WidgetStoreEntry* entry = lWdl_Entry(handle);
    if (entry == nullptr) return nullptr;
    UxPutContext(wdistl, entry->context);
    return wdistl;
}

Widget Wdl_GetEditText(WindowHandle handle)
{
    return Wdl_GetShell(handle) != nullptr ? dlEditText : nullptr;
}

Widget Wdl_GetNameList(WindowHandle handle)
{
    return Wdl_GetShell(handle) != nullptr ? dlNameList : nullptr;
}

Widget Wdl_GetCategoryButton(WindowHandle handle)
{
    return Wdl_GetShell(handle) != nullptr ? dlCategoryButton : nullptr;
}

Widget Wdl_GetCountLabel(WindowHandle handle)
{
    return Wdl_GetShell(handle) != nullptr ? dlNameCountLabel : nullptr;
}

Widget Wdl_GetAutoCheckToggle(WindowHandle handle)
{
    return Wdl_GetShell(handle) != nullptr ? dlAutoCheck : nullptr;
}

int Wdl_BuiltCount()
{
    // Counts every window built, closed ones included.
    return gWidgetCount;
}
