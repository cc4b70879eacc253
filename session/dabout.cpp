// The About box: the interface definition "dabout".
#include "dabout.h"

#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

// The widget of the instance being built. W_About gives it the new box's context before setting
// the title and message.
static Widget dabout;
UX_DEFINITION(&dabout)

static ModalBoxKeeper gAboutBoxes;

Widget W_GetAboutBox()
{
    // The box kept last by W_About, whatever state its loop is in.
    return Wgl_NewestBox(&gAboutBoxes);
}

void dabout_okCallback(Widget, XtPointer clientData, XtPointer)
{
    // `clientData` is the ModalLoop on the stack of the W_About call that built this box. Ending
    // it with 1 lets Wgl_RunModalBox return.
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 1);
}

// With autoUnmanage off, OK does not pop the box down by itself: the callback ends the loop.
// Cancel and Help are unmanaged, so OK is the only button.
static Widget _create_dabout(Widget parent, ModalLoop* loop)
{
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    dabout = XmCreateMessageDialog(parent, "dabout", args, n);
    MGInstallMwmCloseCallback(XtParent(dabout));
    XtAddCallback(dabout, XmNokCallback, dabout_okCallback, loop);
    XtUnmanageChild(XmMessageBoxGetChild(dabout, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(dabout, XmDIALOG_HELP_BUTTON));
    return dabout;
}

Widget create_dabout(Widget parent, ModalLoop* loop)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_dabout(parent, loop); });
}

Widget W_About(const char* message, const char* title)
{
    // Boxes of earlier calls whose loops have finished are destroyed here, before a new one is
    // built.
    Wgl_DestroyFinishedBoxes(&gAboutBoxes);

    // The loop lives in this stack frame, so the OK callback that points at it must be removed
    // before the call returns.
    ModalLoop loop = {0, 0, 0};
    Widget box = create_dabout(GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel,
                               &loop);
    Wgl_KeepBox(&gAboutBoxes, box);
    UxPutContext(dabout, UxGetContext(box));

    XmString titleString = XmStringCreateLtoR(title != nullptr ? title : "", XmFONTLIST_DEFAULT_TAG);
    XmString messageString =
        XmStringCreateLtoR(message != nullptr ? message : "", XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(dabout, XmNdialogTitle, titleString, XmNmessageString, messageString, nullptr);
    XmStringFree(titleString);
    XmStringFree(messageString);

    Wgl_RunModalBox(box, &loop);
    // A box destroyed while its loop ran is gone, so it is not touched again.
    if (loop.boxDestroyed) return nullptr;
    // After this, a press on the kept box can no longer reach the loop of a call that has
    // returned.
    XtRemoveCallback(box, XmNokCallback, dabout_okCallback, &loop);
    // Marks the box's loop as over, so the next call's Wgl_DestroyFinishedBoxes may destroy it.
    Wgl_BoxLoopOver(&gAboutBoxes, box);
    return box;
}
