// The Out Tray window: the interface definition "woutray".
#include "woutray.h"

#include "globals.h"
#include "soutray.h"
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

static Widget woutray;
static Widget itMainWindow1;
static Widget itMenuBar1;
static Widget menu2_p9;
static Widget menu2_p1_b12;
static Widget menu2_p1_b10;
static Widget menu2_p1_b9;
static Widget menu2_top_b7;
static Widget menu2_p8;
static Widget menu2_p2_b23;
static Widget menu2_p2_b22;
static Widget menu2_p2_b7;
static Widget menu2_p2_b6;
static Widget menu2_p2_b16;
static Widget menu2_top_b6;
static Widget menu2_p3;
static Widget otSortDate;
static Widget otSortTitle;
static Widget otSortType;
static Widget menu2_p3_b4;
static Widget otSortReverse;
static Widget menu2_top_b5;
static Widget menu2_p6;
static Widget menu2_p4_b5;
static Widget menu2_p4_b6;
static Widget menu2_p4_b7;
static Widget menu2_p4_b8;
static Widget itHelpMenu1;
static Widget itMainForm1;
static Widget itHeadingLabel1;
static Widget otScrolledWindow;
static Widget otScrolledList;
UX_DEFINITION(&woutray, &itMainWindow1, &itMenuBar1, &menu2_p9, &menu2_p1_b12, &menu2_p1_b10,
              &menu2_p1_b9, &menu2_top_b7, &menu2_p8, &menu2_p2_b23, &menu2_p2_b22, &menu2_p2_b7,
              &menu2_p2_b6, &menu2_p2_b16, &menu2_top_b6, &menu2_p3, &otSortDate, &otSortTitle,
              &otSortType, &menu2_p3_b4, &otSortReverse, &menu2_top_b5, &menu2_p6, &menu2_p4_b5,
              &menu2_p4_b6, &menu2_p4_b7, &menu2_p4_b8, &itHelpMenu1, &itMainForm1, &itHeadingLabel1,
              &otScrolledWindow, &otScrolledList)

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

void lWot_UseInstance()
{
    if (gWidgetCount > 0) UxPutContext(woutray, gtWidgetStore[0].context);
}

XmString lWot_LaidOut(const char* line)
{
    const char* text = Vgl_FormatString(line, gtWidgetStore[0].stops);
    return XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
}

void lWot_Cmd(Widget w, int code)
{
    UTR_FUNC("lWot_Cmd");
    InterfaceContext* context = UxGetContext(w);
    if (context != nullptr) UxPutContext(woutray, context);
    GlobalCurrentWindow = woutray;
    switch (code) {
    case SOT_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SOT_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SOT_CMD_HELPONOUTRAY: Whp_HelpRequest(5101); return;
    case SOT_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    Wgl_cursorWaitOn();
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(otScrolledList, &positions, &count)) {
        positions = nullptr;
        count = 0;
    }
    Sot_UserCommand(code, positions, count);
    if (positions != nullptr) XtFree(reinterpret_cast<char*>(positions));
    Wgl_cursorWaitOff();
}

void lWot_MenuCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWot_Cmd(w, Vmn_CodeOf(clientData));
}

// The View menu's toggles send their code when the user sets them;
// Wot_SetSortMenu sets them without calling back.
void lWot_SortCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWot_Cmd(w, Vmn_CodeOf(clientData));
}

void otScrolledList_defaultActionCallback(Widget w, XtPointer, XtPointer)
{
    lWot_Cmd(w, SOT_CMD_OPEN);
}

void lWot_CloseCommand(Widget w, XtPointer, XtPointer)
{
    lWot_Cmd(w, SOT_CMD_CLOSE);
}

void lWot_SetupOutray(Widget shell)
{
    if (gDeleteWindowAtom == 0) {
        gDeleteWindowAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    }
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, gDeleteWindowAtom, lWot_CloseCommand, nullptr);

    const char* heading = Sot_GetOutrayHeadings(gtWidgetStore[0].stops);
    XmString text = lWot_LaidOut(heading);
    XmFontList fonts = nullptr;
    XtVaGetValues(otScrolledList, XmNfontList, &fonts, nullptr);
    XtVaSetValues(itHeadingLabel1, XmNlabelString, text, XmNfontList, fonts, nullptr);
    XmStringFree(text);
}

Widget _create_woutray(Widget parent)
{
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "Out Tray"); n++;
    XtSetArg(args[n], XmNiconName, "Out Tray"); n++;
    XtSetArg(args[n], XmNkeyboardFocusPolicy, XmEXPLICIT); n++;
    woutray = XtCreatePopupShell("woutray", transientShellWidgetClass, parent, args, n);

    itMainWindow1 = XmCreateMainWindow(woutray, "itMainWindow1", nullptr, 0);
    itMenuBar1 = XmCreateMenuBar(itMainWindow1, "itMenuBar1", nullptr, 0);

    menu2_p9 = XmCreatePulldownMenu(itMenuBar1, "menu2_p9", nullptr, 0);
    menu2_p1_b12 = Vmn_PushEntry(menu2_p9, "menu2_p1_b12", "Send a Message", 'S', "Ctrl <Key> s",
                                 "Ctrl+S", lWot_MenuCallback, SOT_CMD_SENDMESSAGE);
    menu2_p1_b10 = Vmn_Separator(menu2_p9, "menu2_p1_b10");
    menu2_p1_b9 = Vmn_PushEntry(menu2_p9, "menu2_p1_b9", "Close Out Tray", 'C', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_CLOSE);
    menu2_top_b7 = Vmn_Cascade(itMenuBar1, "menu2_top_b7", "Action", 'A', menu2_p9);

    menu2_p8 = XmCreatePulldownMenu(itMenuBar1, "menu2_p8", nullptr, 0);
    menu2_p2_b23 = Vmn_PushEntry(menu2_p8, "menu2_p2_b23", "Open", 'O', nullptr, nullptr,
                                 lWot_MenuCallback, SOT_CMD_OPEN);
    menu2_p2_b22 = Vmn_PushEntry(menu2_p8, "menu2_p2_b22", "Print", 'P', "Ctrl <Key> p", "Ctrl+P",
                                 lWot_MenuCallback, SOT_CMD_PRINT);
    menu2_p2_b7 = Vmn_PushEntry(menu2_p8, "menu2_p2_b7", "Attributes ...", 'A', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_ATTRIBUTES);
    menu2_p2_b6 = Vmn_Separator(menu2_p8, "menu2_p2_b6");
    menu2_p2_b16 = Vmn_PushEntry(menu2_p8, "menu2_p2_b16", "Delete", 'D', "<Key> Delete", "Del",
                                 lWot_MenuCallback, SOT_CMD_DELETE);
    menu2_top_b6 = Vmn_Cascade(itMenuBar1, "menu2_top_b6", "Items", 'I', menu2_p8);

    menu2_p3 = XmCreatePulldownMenu(itMenuBar1, "menu2_p3", nullptr, 0);
    otSortDate = Vmn_ToggleEntry(menu2_p3, "otSortDate", "Sort By Date", 'D', lWot_SortCallback,
                                 SOT_CMD_SORTDATE);
    otSortTitle = Vmn_ToggleEntry(menu2_p3, "otSortTitle", "Sort By Title", 'T', lWot_SortCallback,
                                  SOT_CMD_SORTTITLE);
    otSortType = Vmn_ToggleEntry(menu2_p3, "otSortType", "sort By Status", 'S', lWot_SortCallback,
                                 SOT_CMD_SORTSTATUS);
    menu2_p3_b4 = Vmn_Separator(menu2_p3, "menu2_p3_b4");
    otSortReverse = Vmn_ToggleEntry(menu2_p3, "otSortReverse", "Reverse Sort", 'R', lWot_SortCallback,
                                    SOT_CMD_SORTREVERSE);
    menu2_top_b5 = Vmn_Cascade(itMenuBar1, "menu2_top_b5", "View", 'V', menu2_p3);

    menu2_p6 = XmCreatePulldownMenu(itMenuBar1, "menu2_p6", nullptr, 0);
    menu2_p4_b5 = Vmn_PushEntry(menu2_p6, "menu2_p4_b5", "Index", 'I', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_INDEX);
    menu2_p4_b6 = Vmn_PushEntry(menu2_p6, "menu2_p4_b6", "Help On Out Tray", 'H', "<Key> F1", "F1",
                                lWot_MenuCallback, SOT_CMD_HELPONOUTRAY);
    menu2_p4_b7 = Vmn_PushEntry(menu2_p6, "menu2_p4_b7", "Using Help", 'U', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_USINGHELP);
    menu2_p4_b8 = Vmn_PushEntry(menu2_p6, "menu2_p4_b8", "About Amberlin Client ...", 'A', nullptr,
                                nullptr, lWot_MenuCallback, SOT_CMD_ABOUT);
    itHelpMenu1 = Vmn_Cascade(itMenuBar1, "itHelpMenu1", "Help", 'H', menu2_p6);
    XtVaSetValues(itMenuBar1, XmNmenuHelpWidget, itHelpMenu1, nullptr);
    XtManageChild(itMenuBar1);

    itMainForm1 = XmCreateForm(itMainWindow1, "itMainForm1", nullptr, 0);
    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    XtSetArg(args[n], XmNtraversalOn, False); n++;
    itHeadingLabel1 = XmCreateLabelGadget(itMainForm1, "itHeadingLabel1", args, n);
    XtManageChild(itHeadingLabel1);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, itHeadingLabel1); n++;
    XtSetArg(args[n], XmNshadowThickness, 0); n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE); n++;
    otScrolledWindow = XmCreateScrolledWindow(itMainForm1, "otScrolledWindow", args, n);
    n = 0;
    XtSetArg(args[n], XmNx, 0); n++;
    XtSetArg(args[n], XmNy, 0); n++;
    XtSetArg(args[n], XmNwidth, 600); n++;
    XtSetArg(args[n], XmNheight, 500); n++;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE); n++;
    otScrolledList = XmCreateList(otScrolledWindow, "otScrolledList", args, n);
    XtAddCallback(otScrolledList, XmNdefaultActionCallback, otScrolledList_defaultActionCallback,
                  nullptr);
    XtManageChild(otScrolledList);
    XtManageChild(otScrolledWindow);
    XtManageChild(itMainForm1);
    XmMainWindowSetAreas(itMainWindow1, itMenuBar1, nullptr, nullptr, nullptr, itMainForm1);
    XtManageChild(itMainWindow1);

    XtSetMappedWhenManaged(woutray, False);
    XtRealizeWidget(woutray);
    XtSetMappedWhenManaged(woutray, True);
    return woutray;
}

void lWot_SetToggle(Widget toggle, int on)
{
    XmToggleButtonGadgetSetState(toggle, on != 0 ? True : False, False);
}

}  // namespace

Widget create_woutray(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_woutray(parent); });
}

Widget Wot_GetOutrayShell()
{
    if (gWidgetCount == 0) return nullptr;
    lWot_UseInstance();
    return woutray;
}

WindowHandle Wot_ShowOutrayWindow(int x, int y, int width, int height)
{
    UTR_FUNC("Wot_ShowOutrayWindow");
    if (gSpareWidgets > 0) {
        --gSpareWidgets;
        lWot_UseInstance();
        Utr_Msgf("reusing woutray widget");
    } else {
        if (gWidgetCount >= 1) return 0;
        Utr_Msgf("creating woutray widget");
        Widget shell = create_woutray(UxTopLevel);
        if (shell == nullptr) return 0;
        ++gWidgetCount;
        gtWidgetStore[0].context = UxGetContext(shell);
        lWot_UseInstance();
        lWot_SetupOutray(shell);
    }
    Wgl_SetShellPlace(woutray, x, y, width, height);
    UxPopupInterface(woutray, XtGrabNone);
    Vdd_RegisterWin(WOT_HANDLE, woutray, otScrolledList);
    return WOT_HANDLE;
}

int Wot_CloseOutrayWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wot_CloseOutrayWindow");
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    Vdd_UnRegisterWin(WOT_HANDLE);
    Wgl_GetShellPlace(woutray, x, y, width, height);
    ++gSpareWidgets;
    UxPopdownInterface(woutray);
    return 0;
}

int Wot_AddChildrenToOutray(int position, int count, const char* lines)
{
    if (gWidgetCount == 0 || count <= 0) return 0;
    lWot_UseInstance();
    XmString* items = static_cast<XmString*>(std::calloc(static_cast<std::size_t>(count), sizeof(XmString)));
    if (items == nullptr) return -1;
    const char* line = lines;
    for (int i = 0; i < count; ++i) {
        items[i] = lWot_LaidOut(line);
        line += std::strlen(line) + 1;
    }
    XmListAddItems(otScrolledList, items, count, position);
    for (int i = 0; i < count; ++i) XmStringFree(items[i]);
    std::free(items);
    return 0;
}

int Wot_UpdateChildInOutray(int position, const char* line)
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    XmString item = lWot_LaidOut(line);
    XmListReplaceItemsPos(otScrolledList, &item, 1, position);
    XmStringFree(item);
    return 0;
}

int Wot_DeleteChildFromOutray(int position)
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    XmListDeletePos(otScrolledList, position);
    return 0;
}

int Wot_ClearOutrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    if (XtIsRealized(otScrolledList)) XUnmapWindow(XtDisplay(otScrolledList), XtWindow(otScrolledList));
    int count = 0;
    XtVaGetValues(otScrolledList, XmNitemCount, &count, nullptr);
    if (count > 0) XmListSetPos(otScrolledList, 1);
    XmListDeselectAllItems(otScrolledList);
    XmListDeleteAllItems(otScrolledList);
    return 0;
}

int Wot_ShowOutrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    if (XtIsRealized(otScrolledList)) XMapWindow(XtDisplay(otScrolledList), XtWindow(otScrolledList));
    return 0;
}

int Wot_RaiseOutray()
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    Display* display = XtDisplay(woutray);
    XUnmapWindow(display, XtWindow(woutray));
    XMapWindow(display, XtWindow(woutray));
    return 0;
}

void Wot_SetSortMenu(int item, int reverse)
{
    if (gWidgetCount == 0) return;
    lWot_UseInstance();
    lWot_SetToggle(otSortDate, item == 1);
    lWot_SetToggle(otSortTitle, item == 2);
    lWot_SetToggle(otSortType, item == 3);
    lWot_SetToggle(otSortReverse, reverse);
}
