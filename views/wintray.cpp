// The In Tray window: the interface definition "wintray".
#include "wintray.h"

#include "globals.h"
#include "sintray.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>

#include <cstdlib>
#include <cstring>

static Widget wintray;
static Widget itMainWindow;
static Widget itMenuBar;
static Widget menu2_p5;
static Widget menu2_p1_b8;
static Widget menu2_p1_b6;
static Widget menu2_p1_b5;
static Widget menu2_top_b4;
static Widget menu2_p2;
static Widget menu2_p2_b2;
static Widget menu2_p2_b3;
static Widget menu2_p2_b4;
static Widget menu2_p2_b5;
static Widget menu2_p2_b11;
static Widget menu2_p2_b14;
static Widget menu2_p2_b12;
static Widget menu2_p2_b15;
static Widget menu2_top_b2;
static Widget menu2_p3;
static Widget menuSortDate;
static Widget menuSortSender;
static Widget menuSortTitle;
static Widget menuSortType;
static Widget menu2_p3_b4;
static Widget menuSortReverse;
static Widget menu2_top_b3;
static Widget menu2_p4;
static Widget menu2_p4_b4;
static Widget menu2_p4_b3;
static Widget menu2_p4_b2;
static Widget menu2_p4_b1;
static Widget itHelpMenu;
static Widget itMainForm;
static Widget itHeadingLabel;
static Widget itScrolledWindow;
static Widget itScrolledList;
UX_DEFINITION(&wintray, &itMainWindow, &itMenuBar, &menu2_p5, &menu2_p1_b8, &menu2_p1_b6,
              &menu2_p1_b5, &menu2_top_b4, &menu2_p2, &menu2_p2_b2, &menu2_p2_b3, &menu2_p2_b4,
              &menu2_p2_b5, &menu2_p2_b11, &menu2_p2_b14, &menu2_p2_b12, &menu2_p2_b15,
              &menu2_top_b2, &menu2_p3, &menuSortDate, &menuSortSender, &menuSortTitle,
              &menuSortType, &menu2_p3_b4, &menuSortReverse, &menu2_top_b3, &menu2_p4,
              &menu2_p4_b4, &menu2_p4_b3, &menu2_p4_b2, &menu2_p4_b1, &itHelpMenu, &itMainForm,
              &itHeadingLabel, &itScrolledWindow, &itScrolledList)

namespace {

// One instance of the window and the stops its lines are laid out on.
struct TrayWindowStore {
    InterfaceContext* context;
    ColumnStops stops;
};

TrayWindowStore gtWidgetStore[1];
int gWidgetCount = 0;
int gSpareWidgets = 0;
Atom gDeleteWindowAtom = 0;

void lWin_UseInstance()
{
    if (gWidgetCount > 0) UxPutContext(wintray, gtWidgetStore[0].context);
}

XmString lWin_LaidOut(const char* line)
{
    const char* text = Vgl_FormatString(line, gtWidgetStore[0].stops);
    return XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
}

void lWin_Cmd(Widget w, int code)
{
    UTR_FUNC("lWin_Cmd");
    InterfaceContext* context = UxGetContext(w);
    if (context != nullptr) UxPutContext(wintray, context);
    GlobalCurrentWindow = wintray;
    switch (code) {
    case SIN_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SIN_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SIN_CMD_HELPONINTRAY: Whp_HelpRequest(5100); return;
    case SIN_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    Wgl_cursorWaitOn();
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(itScrolledList, &positions, &count)) {
        positions = nullptr;
        count = 0;
    }
    Sin_UserCommand(code, positions, count);
    if (positions != nullptr) XtFree(reinterpret_cast<char*>(positions));
    Wgl_cursorWaitOff();
}

void lWin_MenuCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWin_Cmd(w, Vmn_CodeOf(clientData));
}

// The View menu's toggles send their code only when they are set by the
// user; Win_SetSortMenu sets them without calling back.
void lWin_SortCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWin_Cmd(w, Vmn_CodeOf(clientData));
}

void itScrolledList_defaultActionCallback(Widget w, XtPointer, XtPointer)
{
    lWin_Cmd(w, SIN_CMD_OPEN);
}

void lWin_CloseCommand(Widget w, XtPointer, XtPointer)
{
    lWin_Cmd(w, SIN_CMD_CLOSE);
}

void lWin_SetupIntray(Widget shell)
{
    if (gDeleteWindowAtom == 0) {
        gDeleteWindowAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    }
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, gDeleteWindowAtom, lWin_CloseCommand, nullptr);

    const char* heading = Sin_GetIntrayHeadings(gtWidgetStore[0].stops);
    XmString text = lWin_LaidOut(heading);
    XmFontList fonts = nullptr;
    XtVaGetValues(itScrolledList, XmNfontList, &fonts, nullptr);
    XtVaSetValues(itHeadingLabel, XmNlabelString, text, XmNfontList, fonts, nullptr);
    XmStringFree(text);
}

Widget _create_wintray(Widget parent)
{
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "In Tray"); n++;
    XtSetArg(args[n], XmNiconName, "In Tray"); n++;
    XtSetArg(args[n], XmNkeyboardFocusPolicy, XmEXPLICIT); n++;
    wintray = XtCreatePopupShell("wintray", transientShellWidgetClass, parent, args, n);

    itMainWindow = XmCreateMainWindow(wintray, "itMainWindow", nullptr, 0);
    itMenuBar = XmCreateMenuBar(itMainWindow, "itMenuBar", nullptr, 0);

    menu2_p5 = XmCreatePulldownMenu(itMenuBar, "menu2_p5", nullptr, 0);
    menu2_p1_b8 = Vmn_PushEntry(menu2_p5, "menu2_p1_b8", "Send a Message", 'S', "Ctrl <Key> s",
                                "Ctrl+S", lWin_MenuCallback, SIN_CMD_SENDMESSAGE);
    menu2_p1_b6 = Vmn_Separator(menu2_p5, "menu2_p1_b6");
    menu2_p1_b5 = Vmn_PushEntry(menu2_p5, "menu2_p1_b5", "Close In Tray", 'C', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_CLOSE);
    menu2_top_b4 = Vmn_Cascade(itMenuBar, "menu2_top_b4", "Action", 'A', menu2_p5);

    menu2_p2 = XmCreatePulldownMenu(itMenuBar, "menu2_p2", nullptr, 0);
    menu2_p2_b2 = Vmn_PushEntry(menu2_p2, "menu2_p2_b2", "Open", 'O', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_OPEN);
    menu2_p2_b3 = Vmn_PushEntry(menu2_p2, "menu2_p2_b3", "Print", 'P', "Ctrl <Key> p", "Ctrl+P",
                                lWin_MenuCallback, SIN_CMD_PRINT);
    menu2_p2_b4 = Vmn_PushEntry(menu2_p2, "menu2_p2_b4", "Attributes ...", 'A', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_ATTRIBUTES);
    menu2_p2_b5 = Vmn_Separator(menu2_p2, "menu2_p2_b5");
    menu2_p2_b11 = Vmn_PushEntry(menu2_p2, "menu2_p2_b11", "Forward", 'F', "Ctrl <Key> f", "Ctrl+F",
                                 lWin_MenuCallback, SIN_CMD_FORWARD);
    menu2_p2_b14 = Vmn_PushEntry(menu2_p2, "menu2_p2_b14", "Reply ...", 'R', "Ctrl <Key> r",
                                 "Ctrl+R", lWin_MenuCallback, SIN_CMD_REPLY);
    menu2_p2_b12 = Vmn_Separator(menu2_p2, "menu2_p2_b12");
    menu2_p2_b15 = Vmn_PushEntry(menu2_p2, "menu2_p2_b15", "Delete", 'D', "<Key> Delete", "Del",
                                 lWin_MenuCallback, SIN_CMD_DELETE);
    menu2_top_b2 = Vmn_Cascade(itMenuBar, "menu2_top_b2", "Items", 'I', menu2_p2);

    menu2_p3 = XmCreatePulldownMenu(itMenuBar, "menu2_p3", nullptr, 0);
    menuSortDate = Vmn_ToggleEntry(menu2_p3, "menuSortDate", "Sort By Date", 'D', lWin_SortCallback,
                                   SIN_CMD_SORTDATE);
    menuSortSender = Vmn_ToggleEntry(menu2_p3, "menuSortSender", "sort By Sender", 'S',
                                     lWin_SortCallback, SIN_CMD_SORTSENDER);
    menuSortTitle = Vmn_ToggleEntry(menu2_p3, "menuSortTitle", "Sort By Title", 'T',
                                    lWin_SortCallback, SIN_CMD_SORTTITLE);
    menuSortType = Vmn_ToggleEntry(menu2_p3, "menuSortType", "Sort By tYpe", 'Y', lWin_SortCallback,
                                   SIN_CMD_SORTTYPE);
    menu2_p3_b4 = Vmn_Separator(menu2_p3, "menu2_p3_b4");
    menuSortReverse = Vmn_ToggleEntry(menu2_p3, "menuSortReverse", "Reverse Sort", 'R',
                                      lWin_SortCallback, SIN_CMD_SORTREVERSE);
    menu2_top_b3 = Vmn_Cascade(itMenuBar, "menu2_top_b3", "View", 'V', menu2_p3);

    menu2_p4 = XmCreatePulldownMenu(itMenuBar, "menu2_p4", nullptr, 0);
    menu2_p4_b4 = Vmn_PushEntry(menu2_p4, "menu2_p4_b4", "Index", 'I', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_INDEX);
    menu2_p4_b3 = Vmn_PushEntry(menu2_p4, "menu2_p4_b3", "Help On In Tray", 'H', "<Key> F1", "F1",
                                lWin_MenuCallback, SIN_CMD_HELPONINTRAY);
    menu2_p4_b2 = Vmn_PushEntry(menu2_p4, "menu2_p4_b2", "Using Help", 'U', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_USINGHELP);
    menu2_p4_b1 = Vmn_PushEntry(menu2_p4, "menu2_p4_b1", "About Amberlin Client ...", 'A', nullptr,
                                nullptr, lWin_MenuCallback, SIN_CMD_ABOUT);
    itHelpMenu = Vmn_Cascade(itMenuBar, "itHelpMenu", "Help", 'H', menu2_p4);
    XtVaSetValues(itMenuBar, XmNmenuHelpWidget, itHelpMenu, nullptr);
    XtManageChild(itMenuBar);

    itMainForm = XmCreateForm(itMainWindow, "itMainForm", nullptr, 0);
    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    XtSetArg(args[n], XmNtraversalOn, False); n++;
    itHeadingLabel = XmCreateLabelGadget(itMainForm, "itHeadingLabel", args, n);
    XtManageChild(itHeadingLabel);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, itHeadingLabel); n++;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE); n++;
    XtSetArg(args[n], XmNwidth, 860); n++;
    XtSetArg(args[n], XmNheight, 320); n++;
    itScrolledWindow = XmCreateScrolledWindow(itMainForm, "itScrolledWindow", args, n);
    n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE); n++;
    XtSetArg(args[n], XmNvisibleItemCount, 15); n++;
    itScrolledList = XmCreateList(itScrolledWindow, "itScrolledList", args, n);
    XtAddCallback(itScrolledList, XmNdefaultActionCallback, itScrolledList_defaultActionCallback,
                  nullptr);
    XtManageChild(itScrolledList);
    XtManageChild(itScrolledWindow);
    XtManageChild(itMainForm);
    XmMainWindowSetAreas(itMainWindow, itMenuBar, nullptr, nullptr, nullptr, itMainForm);
    XtManageChild(itMainWindow);

    XtSetMappedWhenManaged(wintray, False);
    XtRealizeWidget(wintray);
    XtSetMappedWhenManaged(wintray, True);
    return wintray;
}

void lWin_SetToggle(Widget toggle, int on)
{
    XmToggleButtonGadgetSetState(toggle, on != 0 ? True : False, False);
}

}  // namespace

Widget create_wintray(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wintray(parent); });
}

Widget Win_GetIntrayShell()
{
    if (gWidgetCount == 0) return nullptr;
    lWin_UseInstance();
    return wintray;
}

WindowHandle Win_ShowIntrayWindow(int x, int y, int width, int height)
{
    UTR_FUNC("Win_ShowIntrayWindow");
    if (gSpareWidgets > 0) {
        --gSpareWidgets;
        lWin_UseInstance();
        Utr_Msgf("reusing wintray widget");
    } else {
        if (gWidgetCount >= 1) return 0;
        Utr_Msgf("creating wintray widget");
        Widget shell = create_wintray(UxTopLevel);
        if (shell == nullptr) return 0;
        ++gWidgetCount;
        gtWidgetStore[0].context = UxGetContext(shell);
        lWin_UseInstance();
        lWin_SetupIntray(shell);
    }
    Wgl_SetShellPlace(wintray, x, y, width, height);
    UxPopupInterface(wintray, XtGrabNone);
    Vdd_RegisterWin(WIN_HANDLE, wintray, itScrolledList);
    return WIN_HANDLE;
}

int Win_CloseIntrayWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Win_CloseIntrayWindow");
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    Vdd_UnRegisterWin(WIN_HANDLE);
    Wgl_GetShellPlace(wintray, x, y, width, height);
    ++gSpareWidgets;
    UxPopdownInterface(wintray);
    return 0;
}

int Win_AddChildrenToIntray(int position, int count, const char* lines)
{
    if (gWidgetCount == 0 || count <= 0) return 0;
    lWin_UseInstance();
    XmString* items = static_cast<XmString*>(std::calloc(static_cast<std::size_t>(count), sizeof(XmString)));
    if (items == nullptr) return -1;
    const char* line = lines;
    for (int i = 0; i < count; ++i) {
        items[i] = lWin_LaidOut(line);
        line += std::strlen(line) + 1;
    }
    XmListAddItems(itScrolledList, items, count, position);
    for (int i = 0; i < count; ++i) XmStringFree(items[i]);
    std::free(items);
    return 0;
}

int Win_UpdateChildInIntray(int position, const char* line)
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    XmString item = lWin_LaidOut(line);
    XmListReplaceItemsPos(itScrolledList, &item, 1, position);
    XmStringFree(item);
    return 0;
}

int Win_DeleteChildFromIntray(int position)
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    XmListDeletePos(itScrolledList, position);
    return 0;
}

int Win_ClearIntrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    if (XtIsRealized(itScrolledList)) XUnmapWindow(XtDisplay(itScrolledList), XtWindow(itScrolledList));
    int count = 0;
    XtVaGetValues(itScrolledList, XmNitemCount, &count, nullptr);
    if (count > 0) XmListSetPos(itScrolledList, 1);
    XmListDeselectAllItems(itScrolledList);
    XmListDeleteAllItems(itScrolledList);
    return 0;
}

int Win_ShowIntrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    if (XtIsRealized(itScrolledList)) XMapWindow(XtDisplay(itScrolledList), XtWindow(itScrolledList));
    return 0;
}

int Win_RaiseIntray()
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    Display* display = XtDisplay(wintray);
    XUnmapWindow(display, XtWindow(wintray));
    XMapWindow(display, XtWindow(wintray));
    return 0;
}

void Win_SetSortMenu(int item, int reverse)
{
    if (gWidgetCount == 0) return;
    lWin_UseInstance();
    lWin_SetToggle(menuSortDate, item == 1);
    lWin_SetToggle(menuSortSender, item == 2);
    lWin_SetToggle(menuSortTitle, item == 3);
    lWin_SetToggle(menuSortType, item == 4);
    lWin_SetToggle(menuSortReverse, reverse);
}
