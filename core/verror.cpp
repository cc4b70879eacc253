// The modal error box "werror".
#include "verror.h"

#include "uxruntime.h"
#include "utrace.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>

#include <string>

static ModalBoxKeeper gErrorBoxes;
static WerUserOKHook gUserOKHook = nullptr;

WerUserOKHook Wer_SetUserOKHook(WerUserOKHook hook)
{
    WerUserOKHook previous = gUserOKHook;
    gUserOKHook = hook;
    return previous;
}

Widget Wer_GetErrorBox()
{
    return Wgl_NewestBox(&gErrorBoxes);
}

void lWer_UserOK(Widget, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWer_UserOK");
    if (gUserOKHook != nullptr) gUserOKHook();
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 1);
}

void lWer_CloseCallback(Widget, XtPointer, XtPointer) {}

void Wer_ShowErrorBox(const char* message, const char* title, int modal)
{
    UTR_FUNC("Wer_ShowErrorBox");
    Wgl_DestroyFinishedBoxes(&gErrorBoxes);

    Widget parent = GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
    XmString titleString = XmStringCreateLtoR(title != nullptr ? title : "", XmFONTLIST_DEFAULT_TAG);
    // A long line (a long name in a message) is broken, so that the box
    // stays narrower than the screen.
    const std::string wrapped = Vgl_WrapText(message != nullptr ? message : "", VGL_BOXLINE);
    XmString messageString = XmStringCreateLtoR(const_cast<char*>(wrapped.c_str()), XmFONTLIST_DEFAULT_TAG);
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogTitle, titleString); n++;
    XtSetArg(args[n], XmNmessageString, messageString); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    // The box goes only when its loop is over. Motif's cancel action
    // (Escape) runs the cancel callbacks, which the box has none of, and
    // would unmanage a dialog that unmanages itself while the loop still
    // waits for OK: Escape does nothing here.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    if (modal) {
        XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    }
    Widget werror = XmCreateMessageDialog(parent, "werror", args, n);
    XmStringFree(titleString);
    XmStringFree(messageString);
    Wgl_KeepBox(&gErrorBoxes, werror);

    ModalLoop loop = {0, 0, 0};
    XtAddCallback(werror, XmNokCallback, lWer_UserOK, &loop);
    Widget shell = XtParent(werror);
    Atom wmDeleteWindow = XmInternAtom(XtDisplay(shell), "WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(shell, wmDeleteWindow, lWer_CloseCallback, nullptr);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XtUnmanageChild(XmMessageBoxGetChild(werror, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(werror, XmDIALOG_CANCEL_BUTTON));

    Wgl_RunModalBox(werror, &loop);
    if (!loop.boxDestroyed) {
        XtRemoveCallback(werror, XmNokCallback, lWer_UserOK, &loop);
        Wgl_BoxLoopOver(&gErrorBoxes, werror);
    }
}
