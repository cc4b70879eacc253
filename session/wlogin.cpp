// The login window: the interface definition "wlogin".
#include "wlogin.h"

#include "slogin.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>

#include <climits>
#include <cstdlib>
#include <cstring>

int gLoginXOff = 0;
int gLoginYOff = 0;

static Widget wlogin;
static Widget loMainForm;
static Widget loPasswdLabelGgt;
static Widget loPasswdText;
static Widget loLoginButtonGgt;
static Widget loCancelButtonGgt;
static Widget loConfigButtonGgt;
static Widget loHelpButtonGgt;
UX_DEFINITION(&wlogin, &loMainForm, &loPasswdLabelGgt, &loPasswdText, &loLoginButtonGgt,
              &loCancelButtonGgt, &loConfigButtonGgt, &loHelpButtonGgt)

namespace {

constexpr int HELP_LOGIN = 5108;

// The clear password lives in this one buffer, never in a heap block that
// could be freed without being wiped; gszPasswd points at it while a
// password has been typed and is NULL otherwise.
char gPasswdStore[WLO_PASSWD_MAXCHARS * MB_LEN_MAX + 1];
char* gszPasswd = nullptr;

// The login window shown now.
Widget gShownLogin = nullptr;

// Bytes of the character at p (a byte that is not a character of the locale
// counts as one).
int lWlo_CharBytes(const char* p, std::size_t available)
{
    int length = std::mblen(p, available < static_cast<std::size_t>(MB_CUR_MAX) ? available
                                                                               : MB_CUR_MAX);
    if (length <= 0) {
        (void)std::mblen(nullptr, 0);
        return 1;
    }
    return length;
}

// The number of characters of the clear password.
int lWlo_PasswdChars()
{
    if (gszPasswd == nullptr) return 0;
    int count = 0;
    std::size_t left = std::strlen(gszPasswd);
    for (const char* p = gszPasswd; *p != '\0'; ++count) {
        int n = lWlo_CharBytes(p, left);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return count;
}

// The byte offset of character `position` of the clear password (its end
// when it has fewer).
std::size_t lWlo_PasswdOffset(long position)
{
    if (gszPasswd == nullptr) return 0;
    std::size_t offset = 0;
    std::size_t left = std::strlen(gszPasswd);
    for (long i = 0; i < position && left > 0; ++i) {
        int n = lWlo_CharBytes(gszPasswd + offset, left);
        offset += static_cast<std::size_t>(n);
        left -= static_cast<std::size_t>(n);
    }
    return offset;
}

// Forgets the password: the whole buffer is wiped.
void lWlo_ForgetPasswd()
{
    explicit_bzero(gPasswdStore, sizeof gPasswdStore);
    gszPasswd = nullptr;
}

// Cuts the clear password at character `position`, wiping what follows.
void lWlo_CutPasswd(long position)
{
    if (gszPasswd == nullptr) return;
    const std::size_t offset = lWlo_PasswdOffset(position);
    if (offset == 0) {
        lWlo_ForgetPasswd();
        return;
    }
    explicit_bzero(gPasswdStore + offset, sizeof gPasswdStore - offset);
}

void lWlo_ShownLoginDestroyed(Widget w, XtPointer, XtPointer)
{
    if (gShownLogin == w) gShownLogin = nullptr;
    if (GlobalCurrentWindow == w) GlobalCurrentWindow = UxTopLevel;
}

// Makes the instance of the widget current.
void lWlo_UseInstanceOf(Widget w)
{
    UxPutContext(wlogin, UxGetContext(w));
}

void lWlo_SetLabel(Widget w, const char* text)
{
    XmString label = XmStringCreateLtoR(text, XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

// Around a command of the window: the boxes it opens stand over the window,
// which shows the watch cursor meanwhile.
void lWlo_BeginCommand(Widget shell)
{
    GlobalCurrentWindow = shell;
    Wgl_WaitOn(shell);
    XFlush(XtDisplay(shell));
}

void lWlo_EndCommand(Widget shell)
{
    if (gShownLogin != shell) return;  // closed by the command
    Wgl_WaitOff(shell);
    lWlo_UseInstanceOf(shell);
    // A button pressed through the keyboard (Return for Login) is drawn
    // pressed until its activation ends; when a box ran meanwhile the
    // toolkit does not draw it again, so the whole form is repainted.
    if (XtIsRealized(loMainForm)) {
        XClearArea(XtDisplay(loMainForm), XtWindow(loMainForm), 0, 0, 0, 0, True);
    }
}

// Window-manager handling of the new shell: Close cancels, the password field
// has the keyboard focus, and the frame offsets are measured.
void Wlo_SetupLogin(Widget shell)
{
    Display* display = XtDisplay(shell);
    Atom deleteWindow = XmInternAtom(display, "WM_DELETE_WINDOW", False);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, deleteWindow, Wlo_CancelCommand, nullptr);

    XmProcessTraversal(loPasswdText, XmTRAVERSE_CURRENT);

    Atom messages = XmInternAtom(display, "_MOTIF_WM_MESSAGES", False);
    Atom offset = XmInternAtom(display, "_MOTIF_WM_OFFSET", False);
    XmAddProtocols(shell, messages, &offset, 1);
    XmAddProtocolCallback(shell, messages, offset, lWlo_GetWMOffsets, nullptr);
    XmAddWMProtocols(shell, &messages, 1);
}

Widget _create_wlogin(Widget parent)
{
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "Amberlin Login"); n++;
    XtSetArg(args[n], XmNiconName, "Amberlin Login"); n++;
    XtSetArg(args[n], XmNkeyboardFocusPolicy, XmEXPLICIT); n++;
    wlogin = XtCreatePopupShell("wlogin", topLevelShellWidgetClass, parent, args, n);

    n = 0;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNhorizontalSpacing, 5); n++;
    XtSetArg(args[n], XmNverticalSpacing, 5); n++;
    loMainForm = XmCreateForm(wlogin, "loMainForm", args, n);

    n = 0;
    XtSetArg(args[n], XmNwidth, 340); n++;
    XtSetArg(args[n], XmNmarginHeight, 2); n++;
    XtSetArg(args[n], XmNmaxLength, WLO_PASSWD_MAXCHARS); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    loPasswdText = XmCreateTextField(loMainForm, "loPasswdText", args, n);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    // As high as the field, so that the text stands level with it.
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNbottomWidget, loPasswdText); n++;
    loPasswdLabelGgt = XmCreateLabelGadget(loMainForm, "loPasswdLabelGgt", args, n);
    lWlo_SetLabel(loPasswdLabelGgt, "Password : ");
    XtVaSetValues(loPasswdText, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                  loPasswdLabelGgt, nullptr);

    struct Button {
        Widget* widget;
        const char* name;
        const char* label;
        int left;
        int right;
        XtCallbackProc activate;
    };
    const Button buttons[] = {
        {&loLoginButtonGgt, "loLoginButtonGgt", "Login", 3, 22, Wlo_LoginCommand},
        {&loCancelButtonGgt, "loCancelButtonGgt", "Cancel", 28, 47, Wlo_CancelCommand},
        {&loConfigButtonGgt, "loConfigButtonGgt", "Config", 53, 72, lWlo_ConfigCommand},
        {&loHelpButtonGgt, "loHelpButtonGgt", "Help", 78, 97, lWlo_HelpCommand},
    };
    for (const Button& b : buttons) {
        n = 0;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
        XtSetArg(args[n], XmNleftPosition, b.left); n++;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
        XtSetArg(args[n], XmNrightPosition, b.right); n++;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
        XtSetArg(args[n], XmNtopWidget, loPasswdText); n++;
        XtSetArg(args[n], XmNtopOffset, 15); n++;
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
        XtSetArg(args[n], XmNbottomOffset, 10); n++;
        *b.widget = XmCreatePushButtonGadget(loMainForm, b.name, args, n);
        lWlo_SetLabel(*b.widget, b.label);
        XtAddCallback(*b.widget, XmNactivateCallback, b.activate, nullptr);
    }
    XtVaSetValues(loLoginButtonGgt, XmNshowAsDefault, 1, nullptr);
    XtVaSetValues(loMainForm, XmNdefaultButton, loLoginButtonGgt, XmNinitialFocus, loPasswdText,
                  nullptr);

    XtManageChild(loPasswdLabelGgt);
    XtManageChild(loPasswdText);
    for (const Button& b : buttons) XtManageChild(*b.widget);
    XtManageChild(loMainForm);

    XtRealizeWidget(wlogin);
    Wlo_SetupLogin(wlogin);
    return wlogin;
}

}  // namespace

Widget create_wlogin(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wlogin(parent); });
}

Widget Wlo_ShowLoginWindow(int x, int y, int width, int height, const char* title)
{
    UTR_FUNC("Wlo_ShowLoginWindow");
    Widget shell = create_wlogin(UxTopLevel);
    lWlo_UseInstanceOf(shell);
    if (width != 0 && height != 0) {
        XtVaSetValues(wlogin, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y),
                      nullptr);
    }
    XtVaSetValues(wlogin, XmNtitle, title != nullptr ? title : "", nullptr);
    XtAddCallback(loPasswdText, XmNmodifyVerifyCallback, lWlo_CheckPasswd, nullptr);
    gShownLogin = wlogin;
    XtAddCallback(wlogin, XmNdestroyCallback, lWlo_ShownLoginDestroyed, nullptr);
    UxPopupInterface(wlogin, XtGrabNone);
    lWlo_ForgetPasswd();
    return wlogin;
}

void Wlo_CloseLoginWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wlo_CloseLoginWindow");
    lWlo_ForgetPasswd();
    if (gShownLogin == nullptr) return;
    lWlo_UseInstanceOf(gShownLogin);
    Position px = 0;
    Position py = 0;
    Dimension pw = 0;
    Dimension ph = 0;
    XtVaGetValues(wlogin, XmNx, &px, XmNy, &py, XmNwidth, &pw, XmNheight, &ph, nullptr);
    if (x != nullptr) *x = px + gLoginXOff;
    if (y != nullptr) *y = py + gLoginYOff;
    if (width != nullptr) *width = pw;
    if (height != nullptr) *height = ph;
    Display* display = XtDisplay(wlogin);
    gShownLogin = nullptr;
    if (GlobalCurrentWindow == wlogin) GlobalCurrentWindow = UxTopLevel;
    UxDestroyInterface(wlogin);
    XSync(display, False);
}

Widget Wlo_GetLoginWindow()
{
    return gShownLogin;
}

const char* Wlo_TypedPassword()
{
    return gszPasswd;
}

const char* Wlo_PasswordStorage(std::size_t* size)
{
    if (size != nullptr) *size = sizeof gPasswdStore;
    return gPasswdStore;
}

void Wlo_LoginCommand(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("Wlo_LoginCommand");
    lWlo_UseInstanceOf(w);
    Widget shell = wlogin;
    lWlo_BeginCommand(shell);
    Slo_LoginCmd(gszPasswd);
    // A login that succeeded has closed the window.
    if (gShownLogin == shell) {
        lWlo_UseInstanceOf(shell);
        XmTextFieldSetString(loPasswdText, "");
    }
    lWlo_ForgetPasswd();
    lWlo_EndCommand(shell);
}

void Wlo_CancelCommand(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("Wlo_CancelCommand");
    lWlo_UseInstanceOf(w);
    Slo_CancelCmd();
}

void lWlo_ConfigCommand(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWlo_ConfigCommand");
    lWlo_UseInstanceOf(w);
    Widget shell = wlogin;
    lWlo_BeginCommand(shell);
    Slo_ConfigCmd();
    // The command usually replaces the window with a new one.
    lWlo_EndCommand(shell);
}

void lWlo_HelpCommand(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWlo_HelpCommand");
    lWlo_UseInstanceOf(w);
    Whp_HelpRequest(HELP_LOGIN);
}

void lWlo_CheckPasswd(Widget w, XtPointer, XtPointer callData)
{
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(callData);
    if (change == nullptr || !change->doit) return;
    const int clearChars = lWlo_PasswdChars();
    XmTextBlock text = change->text;

    if (text == nullptr || text->length <= 0 || text->ptr == nullptr) {
        // A deletion reaches to the end of the field.
        change->endPos = XmTextFieldGetLastPosition(w);
        if (change->startPos < clearChars) lWlo_CutPasswd(change->startPos);
        return;
    }

    // An insertion: one character, ending where the password ends (typing at
    // the end of the field; over a selection that reaches the end, the
    // selection goes first), and no more than the most characters.
    const std::size_t bytes = static_cast<std::size_t>(text->length);
    const bool oneCharacter = bytes == 1 || std::mblen(text->ptr, bytes) == text->length;
    const long kept = change->startPos;
    if (!oneCharacter || change->endPos != clearChars || kept < 0 || kept > clearChars ||
        kept + 1 > WLO_PASSWD_MAXCHARS) {
        change->doit = False;
        explicit_bzero(text->ptr, bytes);
        text->length = 0;
        return;
    }
    lWlo_CutPasswd(kept);
    const std::size_t offset = lWlo_PasswdOffset(kept);
    std::memcpy(gPasswdStore + offset, text->ptr, bytes);
    gPasswdStore[offset + bytes] = '\0';
    gszPasswd = gPasswdStore;

    // The field gets a "*" instead; the typed character is wiped from the
    // toolkit's copy too.
    explicit_bzero(text->ptr, bytes);
    text->ptr[0] = '*';
    text->length = 1;
}

void lWlo_GetWMOffsets(Widget, XtPointer, XtPointer callData)
{
    auto* reason = static_cast<XmAnyCallbackStruct*>(callData);
    if (reason == nullptr || reason->event == nullptr || reason->event->type != ClientMessage) {
        return;
    }
    gLoginXOff = -static_cast<int>(reason->event->xclient.data.l[1]);
    gLoginYOff = -static_cast<int>(reason->event->xclient.data.l[2]);
}
