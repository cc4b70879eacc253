// The control panel's window: the interface definition "wcontrl".
#include "wcontrl.h"

#include "globals.h"
#include "scontrl.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>

#include <climits>

// These widget statics follow the same per-instance scheme. They are valid only while gShownPanel
// is set and lWcw_UseInstance has put the panel's context.
static Widget wcontrl;
static Widget cmMainWindo;
static Widget menu1;
static Widget menu1_p2;
static Widget menu1_p2_b1;
static Widget menu1_p2_b2;
static Widget menu1_p2_b3;
static Widget menu1_p2_b4;
static Widget menu1_top_b1;
static Widget helpMenu;
static Widget helpMenu_b1;
static Widget helpMenu_b2;
static Widget helpMenu_b3;
static Widget helpMenu_b4;
static Widget menu1_top_b2;
static Widget frame1;
static Widget cmMainRowCol;
static Widget cmIntrayBtnGgt;
static Widget cmOuttrayBtnGgt;
static Widget cmFileBtnGgt;
static Widget cmCountLabel;
UX_DEFINITION(&wcontrl, &cmMainWindo, &menu1, &menu1_p2, &menu1_p2_b1, &menu1_p2_b2,
              &menu1_p2_b3, &menu1_p2_b4, &menu1_top_b1, &helpMenu, &helpMenu_b1, &helpMenu_b2,
              &helpMenu_b3, &helpMenu_b4, &menu1_top_b2, &frame1, &cmMainRowCol,
              &cmIntrayBtnGgt, &cmOuttrayBtnGgt, &cmFileBtnGgt, &cmCountLabel)

namespace {

// Delay in milliseconds between inbox polls, set from the caller's seconds by
// Wcw_PollMilliseconds.
unsigned long glPollTimerInterval = 0;
// Nonzero while a poll timeout is pending. It is cleared when the timeout fires and when the panel
// closes, so a fired id is never removed.
XtIntervalId gCurrentTimerId = 0;
// Volume passed to XBell (as a percent of the base volume) when the new-message count rises; 0
// means no beep.
int gDoBeep = 0;
// Count from the previous poll. A beep happens only when a poll returns more than this.
int gOldNewMessages = 0;
// Set by Wcw_CloseContrlWindow before it destroys the panel. The destroy and map handlers then do
// not take that destruction as an exit or an iconify.
int gNormalClose = 0;
InterfaceContext* gtWidgetStore = nullptr;
// The shell of the panel, NULL when it does not exist.
Widget gShownPanel = nullptr;

// Does nothing once the panel is gone, since there is then no stored context to put back.
void lWcw_UseInstance()
{
    if (gShownPanel != nullptr) UxPutContext(wcontrl, gtWidgetStore);
}

void lWcw_SetLabel(Widget w, const char* text)
{
    XmString label = XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

// The command code travels as the callback's client data: lWcw_Code packs it through intptr_t and
// this unpacks it the same way.
void lWcw_ButtonCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    lWcw_Cmd(w, clientData, callData, static_cast<int>(reinterpret_cast<intptr_t>(clientData)));
}

XtPointer lWcw_Code(int code)
{
    return reinterpret_cast<XtPointer>(static_cast<intptr_t>(code));
}

// The window manager's Close runs the same exit command as the Exit menu item. deleteResponse is
// XmDO_NOTHING, so the shell itself is not destroyed here.
void lWcw_CloseCommand(Widget w, XtPointer clientData, XtPointer callData)
{
    lWcw_Cmd(w, clientData, callData, SCW_CMD_EXIT);
}

// A destruction that did not come from Wcw_CloseContrlWindow is treated as the user exiting.
void lWcw_DestroyCommand(Widget w, XtPointer clientData, XtPointer callData)
{
    if (gNormalClose != 0) return;
    lWcw_Cmd(w, clientData, callData, SCW_CMD_EXIT);
}

void lWcw_GetWMOffsets(Widget, XtPointer, XtPointer callData)
{
    auto* cbs = static_cast<XmAnyCallbackStruct*>(callData);
    // Only a client message carries the window manager's offsets. Other calls leave GlobalOffX and
    // GlobalOffY unchanged.
    if (cbs == nullptr || cbs->event == nullptr || cbs->event->type != ClientMessage) return;
    const XClientMessageEvent& message = cbs->event->xclient;
    // The offsets are in data.l[1] and data.l[2] and are stored with their signs flipped.
    GlobalOffX = -static_cast<int>(message.data.l[1]);
    GlobalOffY = -static_cast<int>(message.data.l[2]);
}

void lWcw_WindowHide(Widget, XtPointer, XtPointer)
{
    if (gNormalClose != 0) return;
    Utr_Msgf("control panel iconified: hiding the registered windows");
    Vdd_HideRegisteredWins();
}

void lWcw_WindowShow(Widget, XtPointer, XtPointer)
{
    if (gNormalClose != 0) return;
    Vdd_RestoreRegisteredWins();
}

// Whether the panel's window is on the screen now.
bool lWcw_PanelOnScreen(Widget w)
{
    // An unrealized panel has no window, so it counts as off the screen. The same holds when the
    // window's attributes cannot be read.
    if (!XtIsRealized(w)) return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) == 0) return false;
    // IsUnviewable (mapped, but under an unmapped ancestor) still counts as on the screen. Only
    // IsUnmapped counts as off.
    return attributes.map_state != IsUnmapped;
}

// An event tells what happened, not what is: the window manager's iconify
// and restore, but also the unmapping and mapping again of a reparent (a
// window manager that comes or goes). Only a panel that is off the screen
// now has been iconified, and only one that is on it has been restored:
// anything else is over already, and acting on it would unmap and map
// windows for nothing (and, without a window manager to take the panel's
// own mapping, for ever).
void lWcw_MapEvents(Widget w, XtPointer clientData, XEvent* event, Boolean*)
{
    if (event->type == UnmapNotify && !lWcw_PanelOnScreen(w)) lWcw_WindowHide(w, clientData, nullptr);
    if (event->type == MapNotify && lWcw_PanelOnScreen(w)) lWcw_WindowShow(w, clientData, nullptr);
}

void lWcw_SetupContrl(Widget shell)
{
    Display* display = XtDisplay(shell);
    Atom deleteWindow = XmInternAtom(display, const_cast<char*>("WM_DELETE_WINDOW"), False);
    // Keeps Motif from destroying the shell on WM_DELETE_WINDOW. lWcw_CloseCommand decides
    // instead.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, deleteWindow, lWcw_CloseCommand, nullptr);

    // Registers the Motif offset message under _MOTIF_WM_MESSAGES, then lists _MOTIF_WM_MESSAGES
    // in WM_PROTOCOLS, so a window manager that supports it sends the offsets to
    // lWcw_GetWMOffsets.
    Atom messages = XmInternAtom(display, const_cast<char*>("_MOTIF_WM_MESSAGES"), False);
    Atom offset = XmInternAtom(display, const_cast<char*>("_MOTIF_WM_OFFSET"), False);
    XmAddProtocols(shell, messages, &offset, 1);
    XmAddProtocolCallback(shell, messages, offset, lWcw_GetWMOffsets, nullptr);
    XmAddWMProtocols(shell, &messages, 1);

    // Runs the first poll at once, with no timer id. That poll schedules the next one. gDoBeep is
    // still 0 at this point, so the count found at start-up never rings.
    lWcw_CallPoll(nullptr, nullptr);
}

Widget lWcw_MenuButton(Widget menu, const char* name, const char* text, char mnemonic,
                       const char* accelerator, const char* acceleratorText, int code)
{
    Arg args[4];
    Cardinal n = 0;
    // For the ASCII letters used here, the character code is also the KeySym.
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>(mnemonic)); n++;
    if (accelerator != nullptr) {
        XtSetArg(args[n], XmNaccelerator, Vmn_Accelerator(accelerator)); n++;
    }
    Widget button = XmCreatePushButton(menu, const_cast<char*>(name), args, n);
    lWcw_SetLabel(button, text);
    // The shown accelerator text is separate from the translation. Without it the menu would show
    // no shortcut.
    if (acceleratorText != nullptr) {
        XmString shown = XmStringCreateLtoR(const_cast<char*>(acceleratorText),
                                            XmFONTLIST_DEFAULT_TAG);
        XtVaSetValues(button, XmNacceleratorText, shown, nullptr);
        XmStringFree(shown);
    }
    XtAddCallback(button, XmNactivateCallback, lWcw_ButtonCallback, lWcw_Code(code));
    XtManageChild(button);
    return button;
}

// The button goes into cmMainRowCol, so that row must exist before this is called.
Widget lWcw_PanelButton(const char* name, const char* text, int code)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNmarginHeight, 0); n++;
    Widget button = XmCreatePushButton(cmMainRowCol, const_cast<char*>(name), args, n);
    lWcw_SetLabel(button, text);
    XtAddCallback(button, XmNactivateCallback, lWcw_ButtonCallback, lWcw_Code(code));
    XtManageChild(button);
    return button;
}

Widget _create_wcontrl(Widget parent)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "Amberlin"); n++;
    XtSetArg(args[n], XmNiconName, "Amberlin"); n++;
    XtSetArg(args[n], XmNkeyboardFocusPolicy, XmEXPLICIT); n++;
    wcontrl = XtCreatePopupShell("wcontrl", topLevelShellWidgetClass, parent, args, n);

    cmMainWindo = XmCreateMainWindow(wcontrl, const_cast<char*>("cmMainWindo"), nullptr, 0);
    menu1 = XmCreateMenuBar(cmMainWindo, const_cast<char*>("menu1"), nullptr, 0);

    // Action.
    menu1_p2 = XmCreatePulldownMenu(menu1, const_cast<char*>("menu1_p2"), nullptr, 0);
    menu1_p2_b1 = lWcw_MenuButton(menu1_p2, "menu1_p2_b1", "Send a Message", 'S',
                                  "Ctrl <Key> s", "Ctrl+S", SCW_CMD_SENDMESSAGE);
    menu1_p2_b2 = lWcw_MenuButton(menu1_p2, "menu1_p2_b2", "Configure Mail ...", 'C', nullptr,
                                  nullptr, SCW_CMD_CONFIGURE);
    menu1_p2_b3 = XmCreateSeparator(menu1_p2, const_cast<char*>("menu1_p2_b3"), nullptr, 0);
    XtManageChild(menu1_p2_b3);
    menu1_p2_b4 = lWcw_MenuButton(menu1_p2, "menu1_p2_b4", "Exit", 'x', nullptr, nullptr,
                                  SCW_CMD_EXIT);
    n = 0;
    XtSetArg(args[n], XmNsubMenuId, menu1_p2); n++;
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>('A')); n++;
    menu1_top_b1 = XmCreateCascadeButton(menu1, const_cast<char*>("menu1_top_b1"), args, n);
    lWcw_SetLabel(menu1_top_b1, "Action");
    XtManageChild(menu1_top_b1);

    // Help, at the right.
    helpMenu = XmCreatePulldownMenu(menu1, const_cast<char*>("helpMenu"), nullptr, 0);
    helpMenu_b1 = lWcw_MenuButton(helpMenu, "helpMenu_b1", "Index", 'I', nullptr, nullptr,
                                  SCW_CMD_INDEX);
    helpMenu_b2 = lWcw_MenuButton(helpMenu, "helpMenu_b2", "Help On Control Panel", 'H',
                                  "<Key> F1", "F1", SCW_CMD_HELPONPANEL);
    helpMenu_b3 = lWcw_MenuButton(helpMenu, "helpMenu_b3", "Using Help", 'U', nullptr, nullptr,
                                  SCW_CMD_USINGHELP);
    helpMenu_b4 = lWcw_MenuButton(helpMenu, "helpMenu_b4", "About Amberlin Client ...", 'A',
                                  nullptr, nullptr, SCW_CMD_ABOUT);
    n = 0;
    XtSetArg(args[n], XmNsubMenuId, helpMenu); n++;
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>('H')); n++;
    menu1_top_b2 = XmCreateCascadeButton(menu1, const_cast<char*>("menu1_top_b2"), args, n);
    lWcw_SetLabel(menu1_top_b2, "Help");
    XtManageChild(menu1_top_b2);
    // XmNmenuHelpWidget puts Help at the right end of the menu bar.
    XtVaSetValues(menu1, XmNmenuHelpWidget, menu1_top_b2, nullptr);
    XtManageChild(menu1);

    // Work area.
    frame1 = XmCreateFrame(cmMainWindo, const_cast<char*>("frame1"), nullptr, 0);
    n = 0;
    XtSetArg(args[n], XmNmarginHeight, 8); n++;
    XtSetArg(args[n], XmNspacing, 8); n++;
    cmMainRowCol = XmCreateRowColumn(frame1, const_cast<char*>("cmMainRowCol"), args, n);
    cmIntrayBtnGgt = lWcw_PanelButton("cmIntrayBtnGgt", "In Tray", SCW_CMD_INTRAY);
    cmOuttrayBtnGgt = lWcw_PanelButton("cmOuttrayBtnGgt", "Out Tray", SCW_CMD_OUTTRAY);
    cmFileBtnGgt = lWcw_PanelButton("cmFileBtnGgt", "Filing Cabinet", SCW_CMD_FILINGCABINET);
    n = 0;
    XtSetArg(args[n], XmNmarginHeight, 0); n++;
    cmCountLabel = XmCreateLabel(cmMainRowCol, const_cast<char*>("cmCountLabel"), args, n);
    lWcw_SetLabel(cmCountLabel, "New Msgs: 0 ");
    XtManageChild(cmCountLabel);
    XtManageChild(cmMainRowCol);
    XtManageChild(frame1);
    XmMainWindowSetAreas(cmMainWindo, menu1, nullptr, nullptr, nullptr, frame1);
    XtManageChild(cmMainWindo);

    XtAddCallback(wcontrl, XmNdestroyCallback, lWcw_DestroyCommand, nullptr);
    // An XmFrame has no map callbacks: iconifying is seen as the unmapping
    // of the shell's window, de-iconifying as its mapping.
    XtAddEventHandler(wcontrl, StructureNotifyMask, False, lWcw_MapEvents, nullptr);

    // The shell is realized with mapping off. Its window and natural size then exist before
    // Wcw_ShowContrlWindow reads XmNwidth and XmNheight, and showing it is left to
    // UxPopupInterface.
    XtSetMappedWhenManaged(wcontrl, False);
    XtRealizeWidget(wcontrl);
    XtSetMappedWhenManaged(wcontrl, True);
    return wcontrl;
}

}  // namespace

Widget create_wcontrl(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wcontrl(parent); });
}

// Seconds become milliseconds in 64 bits and are clamped, so a large value cannot wrap around. For
// example, 30 gives 30000, 0 or -5 gives 0, and INT_MAX gives ULONG_MAX where unsigned long is 32
// bits.
unsigned long Wcw_PollMilliseconds(int seconds)
{
    if (seconds <= 0) return 0;
    const unsigned long long ms = static_cast<unsigned long long>(seconds) * 1000ULL;
    return ms > ULONG_MAX ? ULONG_MAX : static_cast<unsigned long>(ms);
}

WindowHandle Wcw_ShowContrlWindow(int x, int y, int width, int height, int pollSeconds, int beep)
{
    UTR_FUNC("Wcw_ShowContrlWindow");
    glPollTimerInterval = Wcw_PollMilliseconds(pollSeconds);
    // Resets the state left by an earlier panel, so beeping and the old count start fresh.
    gNormalClose = 0;
    gDoBeep = 0;
    gOldNewMessages = 0;
    Widget shell = create_wcontrl(UxTopLevel);
    gtWidgetStore = UxGetContext(shell);
    // gShownPanel must be set before lWcw_SetupContrl, because the first lWcw_CallPoll returns
    // without polling while it is NULL.
    gShownPanel = shell;
    lWcw_UseInstance();
    lWcw_SetupContrl(shell);
    GlobalCurrentWindow = wcontrl;
    // A width or height of 0 keeps the panel's natural size and position. Otherwise a smaller
    // request is raised to the natural size: asking for 100x40 when the panel needs 220x90 gives
    // 220x90.
    if (width != 0 && height != 0) {
        // Never smaller than the panel needs: the count label stays whole.
        Dimension needW = 0;
        Dimension needH = 0;
        XtVaGetValues(wcontrl, XmNwidth, &needW, XmNheight, &needH, nullptr);
        if (width < needW) width = needW;
        if (height < needH) height = needH;
        XtVaSetValues(wcontrl, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y),
                      XmNwidth, static_cast<Dimension>(width), XmNheight,
                      static_cast<Dimension>(height), nullptr);
    }
    UxPopupInterface(wcontrl, XtGrabNone);
    // Beeping is armed only after the first poll, so only later rises in the count ring.
    gDoBeep = beep;
    Vdd_RegisterSimpleWin(wcontrl);
    return WCW_HANDLE;
}

void Wcw_CloseContrlWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wcw_CloseContrlWindow");
    // Without a panel the out parameters are left as they were.
    if (gShownPanel == nullptr) return;
    lWcw_UseInstance();
    // Set before the timer is removed and the shell destroyed, so lWcw_DestroyCommand does not
    // send an exit and the unmap does not hide the registered windows.
    gNormalClose = 1;
    Display* display = XtDisplay(wcontrl);
    Wgl_GetShellPlace(wcontrl, x, y, width, height);
    // Removes the pending poll, so lWcw_CallPoll does not run for a panel that no longer exists.
    if (gCurrentTimerId != 0) {
        XtRemoveTimeOut(gCurrentTimerId);
        gCurrentTimerId = 0;
    }
    Widget shell = wcontrl;
    Vdd_UnRegisterSimpleWin(shell);
    // Cleared before the destruction, so callbacks that run during it see no panel and return.
    gShownPanel = nullptr;
    gtWidgetStore = nullptr;
    UxDestroyInterface(shell);
    GlobalCurrentWindow = UxTopLevel;
    // Flushes the destruction to the server before the caller goes on.
    XSync(display, False);
}

void Wcw_UpdateNewMsgs(const char* text)
{
    if (gShownPanel == nullptr) return;
    lWcw_UseInstance();
    // A null text clears the label. The call is ignored while no panel is shown.
    lWcw_SetLabel(cmCountLabel, text != nullptr ? text : "");
}

Widget Wcw_GetContrlWindow()
{
    return gShownPanel;
}

int Wcw_OldNewMessages()
{
    return gOldNewMessages;
}

void lWcw_Cmd(Widget, XtPointer, XtPointer, int code)
{
    UTR_FUNC("lWcw_Cmd");
    if (gShownPanel == nullptr) return;
    lWcw_UseInstance();
    GlobalCurrentWindow = wcontrl;
    switch (code) {
    // The help items are answered directly and skip the wait cursor and Scw_UserCommand. Every
    // other code goes to Scw_UserCommand, and its result is ignored.
    case SCW_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SCW_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SCW_CMD_HELPONPANEL: Whp_HelpRequest(5106); return;
    case SCW_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    Wgl_cursorWaitOn();
    (void)Scw_UserCommand(code);
    Wgl_cursorWaitOff();
}

void lWcw_CallPoll(XtPointer, XtIntervalId* id)
{
    UTR_FUNC("lWcw_CallPoll");
    // A non-null id means the timeout itself fired. Its id is then spent and must not be removed
    // later.
    if (id != nullptr) gCurrentTimerId = 0;
    if (gShownPanel == nullptr) return;
    Wgl_cursorWaitOn();
    const int count = Scw_PollIntray();
    Wgl_cursorWaitOff();
    // The panel may have been closed while Scw_PollIntray ran. In that case no beep is made and
    // the chain of timeouts stops.
    if (gShownPanel == nullptr) return;
    // Rings only on a rise: a count going from 2 to 3 beeps, while 3 to 3 or 3 to 1 does not.
    // Either way the new count becomes the reference.
    if (count > gOldNewMessages && gDoBeep != 0) {
        XBell(XtDisplay(gShownPanel), gDoBeep);
    }
    gOldNewMessages = count;
    // Each poll schedules the next, so exactly one timeout is pending while the panel is shown.
    gCurrentTimerId = XtAppAddTimeOut(XtWidgetToApplicationContext(gShownPanel),
                                      glPollTimerInterval,
                                      lWcw_CallPoll, nullptr);
}
