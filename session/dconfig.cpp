// The Configure Mail dialogs: the interface definitions "dconfig1"
// (Configure Mail), "dconfig2" (password), "dconfig4" (preferences) and
// "dconfig3" (printer). Each definition keeps its widgets in the variables
// of its own namespace.
#include "dconfig.h"

#include "dconfigparts.h"
#include "globals.h"
#include "sconfigmail.h"
#include "utrace.h"
#include "uxruntime.h"
#include "whelp.h"
#include "xmwrap.h"
#include "vglobals.h"

#include <cstring>
#include <functional>

// 1 while a Configure Mail dialog is up, and Wco_ShowConfigMain builds no second one then. Done
// clears it, and so does the destroy callback of the dialog shown.
int gIsUp = 0;

namespace {

// A label at the left edge of the form (or right of `leftOf`) level with the
// field, the field below `above` (the form's top when NULL) right of it.
Widget lWco_Label(Widget form, const char* name, const char* text, Widget field, Widget leftOf)
{
    // The top and bottom are both attached to the matching edges of the field, so the label spans
    // the field's height and its text stands level with it.
    Arg args[10];
    Cardinal n = 0;
    if (leftOf != nullptr) {
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET); n++;
        XtSetArg(args[n], XmNleftWidget, leftOf); n++;
    } else {
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    }
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, field); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNbottomWidget, field); n++;
    // The label is managed at once, but the field from lWco_Field is not: its placement is
    // finished first, and then it is managed.
    Widget label = XmCreateLabelGadget(form, name, args, n);
    Wcp_SetLabel(label, text);
    XtManageChild(label);
    return label;
}

// A text field below `above` (the form's top when NULL).
Widget lWco_Field(Widget form, const char* name, Widget above, int columns, int width,
                  int maxLength)
{
    Arg args[10];
    Cardinal n = 0;
    // Columns and width are set only when positive, so a caller gives one and passes 0 for the
    // other. For example, the old-password row gives 43 columns, and the new rows give a width of
    // 340.
    if (columns > 0) {
        XtSetArg(args[n], XmNcolumns, columns); n++;
    }
    if (width > 0) {
        XtSetArg(args[n], XmNwidth, width); n++;
    }
    XtSetArg(args[n], XmNmaxLength, maxLength); n++;
    XtSetArg(args[n], XmNmarginHeight, 2); n++;
    // The count that Wcp_ArgsBelow returns replaces n, so the arguments it adds go to
    // XmCreateTextField as well.
    n = Wcp_ArgsBelow(args, n, above, 10);
    // The field is returned unmanaged, so its left and right attachments can be set before it is
    // shown.
    return XmCreateTextField(form, name, args, n);
}

// Places the field right of its label, with the form's right edge after it.
void lWco_FieldRightOf(Widget field, Widget label)
{
    // The right edge is attached to the form, so the field stretches with the dialog.
    XtVaSetValues(field, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label,
                  XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                  nullptr);
    XtManageChild(field);
}

// An OK that talks to the server runs as a command: not while another
// command runs (its press is dropped, as the control panel drops one), and
// holding the busy guard meanwhile, so that no other command (the panel's
// Exit, say) runs from the boxes it may show, and the In Tray poll waits.
bool lWco_BeginServerCommand(const char* what)
{
    // A nonzero value means another command is in its callback. This press is only logged and
    // dropped.
    if (GlobalInCallbackLoop != 0) {
        Utr_Msgf("%s ignored: another command runs", what);
        Wgl_ShowModalBoxes();
        return false;
    }
    // Each true return must be paired with lWco_EndServerCommand, or the guard stays set and every
    // later command press is dropped.
    GlobalInCallbackLoop = 1;
    return true;
}

void lWco_EndServerCommand()
{
    GlobalInCallbackLoop = 0;
}

// Runs such an OK's call on the server under the busy cursor of the dialog;
// false when the press was dropped.
bool lWco_RunServerCommand(Widget dialog, const char* what, const std::function<void()>& call)
{
    if (!lWco_BeginServerCommand(what)) return false;
    // The guard is held for the whole of the call under the busy cursor and ends only after
    // Wcp_Busy returns.
    Wcp_Busy(dialog, call);
    lWco_EndServerCommand();
    return true;
}

// The text of a field (an empty field gives NULL); the caller frees it with
// XtFree.
char* lWco_FieldText(Widget field)
{
    char* text = XmTextFieldGetString(field);
    // An empty field frees its string and gives NULL, so callers pass NULL for "nothing typed".
    if (text != nullptr && text[0] == '\0') {
        XtFree(text);
        return nullptr;
    }
    return text;
}

// The dialogs shown now.
Widget gShownMain = nullptr;
// Each records the dialog of its kind shown now, for the Wco_GetConfig... functions. A destroy
// callback clears it, or a caller hands it to Wcp_Show.
Widget gShownPasswd = nullptr;
Widget gShownPrefs = nullptr;
Widget gShownPrinter = nullptr;

}  // namespace

// ---- dconfig1: Configure Mail ----

namespace dconfig1_ui {

static Widget dconfig1;
static Widget cfAutoFButton;
static Widget cfAutoRButton;
static Widget cfPasswdButton;
static Widget cfPrefButton;
static Widget cfPrinterButton;
static Widget frame1;
static Widget form1;
static Widget pushButton1;
static Widget pushButton2;
UX_DEFINITION(&dconfig1, &cfAutoFButton, &cfAutoRButton, &cfPasswdButton, &cfPrefButton,
              &cfPrinterButton, &frame1, &form1, &pushButton1, &pushButton2)

static void lWco_OptionButton(Widget w, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWco_OptionButton");
    // The context of the pressed button is put on dconfig1 before the definition's variables are
    // used.
    UxPutContext(dconfig1, UxGetContext(w));
    // Autoforward and Autoreply fetch their settings from the server.
    if (!lWco_BeginServerCommand("configuration option")) return;
    {
        // The scope lasts only for the option call, so it ends before the busy guard is released.
        WcpCommandScope scope(dconfig1);
        // `clientData` carries the ConfigOption that lWco_Option cast through long.
        Sco_UserConfigButton(static_cast<ConfigOption>(reinterpret_cast<long>(clientData)));
    }
    lWco_EndServerCommand();
}

static void lWco_Done(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_Done");
    UxPutContext(dconfig1, UxGetContext(w));
    // gIsUp is cleared here as well. gShownMain is cleared only by lWco_MainDestroyed when the
    // destroy reaches it.
    gIsUp = 0;
    UxDestroyInterface(dconfig1);
}

static void lWco_Help(Widget, XtPointer, XtPointer) { Whp_HelpRequest(SCO_HELP_MAIN); }

static void lWco_MainDestroyed(Widget w, XtPointer, XtPointer)
{
    // However the dialog goes, a later request builds a new one.
    if (gShownMain != w) return;
    gShownMain = nullptr;
    gIsUp = 0;
}

// Each option button is placed below `above`; the first one gets NULL.
static Widget lWco_Option(const char* name, const char* text, Widget above, ConfigOption option)
{
    Widget button = Wcp_Button(dconfig1, name, text, 20, 80, above, nullptr);
    XtAddCallback(button, XmNactivateCallback, lWco_OptionButton,
                  reinterpret_cast<XtPointer>(static_cast<long>(option)));
    return button;
}

static Widget _create_dconfig1(Widget parent)
{
    dconfig1 = Wcp_Dialog(parent, "dconfig1", "Configure Mail...");
    cfAutoFButton = lWco_Option("cfAutoFButton", "  Autoforward Mail  ", nullptr, SCO_OPT_AUTOFORWARD);
    cfAutoRButton = lWco_Option("cfAutoRButton", "Autoreply To Mail", cfAutoFButton, SCO_OPT_AUTOREPLY);
    cfPasswdButton = lWco_Option("cfPasswdButton", "Password", cfAutoRButton, SCO_OPT_PASSWORD);
    cfPrefButton = lWco_Option("cfPrefButton", "Preferences", cfPasswdButton, SCO_OPT_PREFERENCES);
    cfPrinterButton = lWco_Option("cfPrinterButton", "Printer", cfPrefButton, SCO_OPT_PRINTER);

    frame1 = XmCreateFrame(dconfig1, "frame1", nullptr, 0);
    // The frame runs from 15 below the Printer button down to the dialog's bottom edge, across its
    // full width.
    XtVaSetValues(frame1, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, XmNtopAttachment,
                  XmATTACH_WIDGET, XmNtopWidget, cfPrinterButton, XmNtopOffset, 15,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    form1 = XmCreateForm(frame1, "form1", nullptr, 0);
    pushButton1 = Wcp_Button(form1, "pushButton1", "Done", 10, 45, nullptr, lWco_Done);
    pushButton2 = Wcp_Button(form1, "pushButton2", "Help", 55, 90, nullptr, lWco_Help);
    // Both buttons are attached to the bottom of the inner form, so the frame's height follows
    // them.
    for (Widget b : {pushButton1, pushButton2}) {
        XtVaSetValues(b, XmNtopOffset, 5, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5,
                      nullptr);
    }
    // Naming Done as the cancel button makes the dialog's cancel key act as Done.
    XtVaSetValues(dconfig1, XmNcancelButton, pushButton1, nullptr);
    XtManageChild(form1);
    XtManageChild(frame1);
    return dconfig1;
}

}  // namespace dconfig1_ui

Widget create_dconfig1(Widget parent)
{
    using namespace dconfig1_ui;
    return UxCreateInstance(&mgDefinition, [&] { return _create_dconfig1(parent); });
}

void Wco_ShowConfigMain()
{
    UTR_FUNC("Wco_ShowConfigMain");
    // Only one Configure Mail dialog exists at a time; a request while one is up does nothing.
    if (gIsUp != 0) return;
    Widget dialog = create_dconfig1(UxTopLevel);
    gIsUp = 1;
    gShownMain = dialog;
    // The destroy callback clears the state however the dialog goes, and not only through Done.
    XtAddCallback(dialog, XtNdestroyCallback, dconfig1_ui::lWco_MainDestroyed, nullptr);
    UxPopupInterface(dialog, XtGrabNone);
}

Widget Wco_GetConfigMain() { return gShownMain; }

// ---- dconfig2: password ----

namespace dconfig2_ui {

static Widget dconfig2;
static Widget label1;
static Widget coOldPasswdTxt;
static Widget label2;
static Widget coNewPasswdTxt1;
static Widget label3;
static Widget coNewPasswdTxt2;
static Widget coOKButtonGgt1;
static Widget coCancelButtonGgt1;
static Widget coHelpButtonGgt1;
UX_DEFINITION(&dconfig2, &label1, &coOldPasswdTxt, &label2, &coNewPasswdTxt1, &label3,
              &coNewPasswdTxt2, &coOKButtonGgt1, &coCancelButtonGgt1, &coHelpButtonGgt1)

// The clear texts of the three fields: old, new, new again.
static char* sz1 = nullptr;
// These three are shared by every instance of the password dialog.
static char* sz2 = nullptr;
static char* sz3 = nullptr;

static void lWco_ForgetAll()
{
    // Each clear text is handed to Sco_ForgetPasswd by address.
    Sco_ForgetPasswd(&sz1);
    Sco_ForgetPasswd(&sz2);
    Sco_ForgetPasswd(&sz3);
}

static void lWco_PasswdOK(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_PasswdOK");
    UxPutContext(dconfig2, UxGetContext(w));
    Widget dialog = dconfig2;
    int result = 0;
    // When the press is dropped, the clear texts and fields stay as typed, so OK can be pressed
    // again.
    if (!lWco_RunServerCommand(dialog, "password OK", [&] { result = Sco_ConfigPasswdOK(sz1, sz2, sz3); })) return;
    // The clear texts are forgotten after every run of the call, whatever its result. The fields
    // are blanked below to match them.
    lWco_ForgetAll();
    // The dialog's own context is put back after the server call, before its field variables are
    // used.
    UxPutContext(dialog, UxGetContext(dialog));
    // A result of 1 ends the dialog. Any other result leaves it open with empty fields and focus
    // on the old password.
    if (result == 1) {
        UxDestroyInterface(dialog);
        return;
    }
    XmTextFieldSetString(coOldPasswdTxt, "");
    XmTextFieldSetString(coNewPasswdTxt1, "");
    XmTextFieldSetString(coNewPasswdTxt2, "");
    XmProcessTraversal(coOldPasswdTxt, XmTRAVERSE_CURRENT);
}

static void lWco_PasswdCancel(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_PasswdCancel");
    UxPutContext(dconfig2, UxGetContext(w));
    // The clear texts are dropped before Wcp_Cancel, whatever it then does with the dialog.
    lWco_ForgetAll();
    Wcp_Cancel(dconfig2, SCO_OPT_PASSWORD);
}

static void lWco_PasswdHelp(Widget, XtPointer, XtPointer) { Whp_HelpRequest(SCO_HELP_PASSWD); }

static void lWco_PasswdDestroyed(Widget w, XtPointer, XtPointer)
{
    // No clear text outlives the dialog.
    lWco_ForgetAll();
    if (gShownPasswd == w) gShownPasswd = nullptr;
}

static Widget lWco_PasswdRow(Widget above, Widget* label, const char* labelName,
                             const char* labelText, const char* fieldName, int columns, int width,
                             char** clear)
{
    // Each row's field takes at most SCO_PASSWD_MAXCHARS characters.
    Widget field = lWco_Field(dconfig2, fieldName, above, columns, width, SCO_PASSWD_MAXCHARS);
    *label = lWco_Label(dconfig2, labelName, labelText, field, nullptr);
    // CheckPasswd receives the address of this row's clear text and keeps the typed characters
    // there, while the field shows only stars.
    XtAddCallback(field, XmNmodifyVerifyCallback, CheckPasswd, clear);
    lWco_FieldRightOf(field, *label);
    return field;
}

static Widget _create_dconfig2(Widget parent)
{
    dconfig2 = Wcp_Dialog(parent, "dconfig2", "Password Configuration");
    coOldPasswdTxt = lWco_PasswdRow(nullptr, &label1, "label1", "Old Password : ", "coOldPasswdTxt",
                                    43, 0, &sz1);
    coNewPasswdTxt1 = lWco_PasswdRow(coOldPasswdTxt, &label2, "label2", "New Password : ",
                                     "coNewPasswdTxt1", 0, 340, &sz2);
    coNewPasswdTxt2 = lWco_PasswdRow(coNewPasswdTxt1, &label3, "label3", "New Password Again : ",
                                     "coNewPasswdTxt2", 0, 340, &sz3);
    // The three fields line up right of the longest label.
    for (Widget field : {coOldPasswdTxt, coNewPasswdTxt1, coNewPasswdTxt2}) {
        // This overrides the left attachment that lWco_FieldRightOf gave each field to its own
        // label, because the last value set is the one kept.
        XtVaSetValues(field, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label3, nullptr);
    }
    Wcp_ButtonRow(dconfig2, coNewPasswdTxt2, "1", &coOKButtonGgt1, &coCancelButtonGgt1, &coHelpButtonGgt1,
                  lWco_PasswdOK, lWco_PasswdCancel, lWco_PasswdHelp);
    // Focus starts in the old-password field, as it does again after a failed OK.
    XtVaSetValues(dconfig2, XmNinitialFocus, coOldPasswdTxt, nullptr);
    return dconfig2;
}

}  // namespace dconfig2_ui

Widget create_dconfig2(Widget parent)
{
    using namespace dconfig2_ui;
    return UxCreateInstance(&mgDefinition, [&] { return _create_dconfig2(parent); });
}

void Wco_ShowConfigPasswd()
{
    UTR_FUNC("Wco_ShowConfigPasswd");
    using namespace dconfig2_ui;
    // Leftovers of an earlier instance are dropped before the new dialog starts.
    lWco_ForgetAll();
    Widget dialog = create_dconfig2(UxTopLevel);
    gShownPasswd = dialog;
    XtAddCallback(dialog, XtNdestroyCallback, lWco_PasswdDestroyed, nullptr);
    UxPopupInterface(dialog, XtGrabNone);
}

Widget Wco_GetConfigPasswd() { return gShownPasswd; }

// Fields 1 to 3 are old, new and new again; any other number gives NULL.
const char* Wco_TypedPasswd(int field)
{
    using namespace dconfig2_ui;
    switch (field) {
    case 1: return sz1;
    case 2: return sz2;
    case 3: return sz3;
    default: return nullptr;
    }
}

void CheckPasswd(Widget w, XtPointer clientData, XtPointer callData)
{
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(callData);
    auto** clear = static_cast<char**>(clientData);
    // A change that is already refused, or that has no verify data or clear-text slot, passes
    // untouched.
    if (change == nullptr || clear == nullptr || !change->doit) return;
    XmTextBlock text = change->text;
    const char* ptr = text != nullptr ? text->ptr : nullptr;
    // A pure deletion has no text, so its length is 0.
    const int length = text != nullptr && ptr != nullptr ? text->length : 0;
    long start = change->startPos;
    long end = change->endPos;
    // Sco_PasswdEdit updates the clear text from the range, the field's current length and the
    // inserted characters. It may move the range, and its verdict decides what the field itself
    // receives.
    const int verdict = Sco_PasswdEdit(clear, &start, &end, XmTextFieldGetLastPosition(w), ptr, length);
    switch (verdict) {
    case SCO_PWEDIT_DELETE:
        // The deletion goes ahead on the range that Sco_PasswdEdit gives back.
        change->startPos = start;
        change->endPos = end;
        return;
    case SCO_PWEDIT_APPEND:
        // The field gets a "*"; the toolkit's copy of the character is wiped.
        explicit_bzero(text->ptr, static_cast<std::size_t>(text->length));
        // However many characters were inserted, the field receives a single "*".
        text->ptr[0] = '*';
        text->length = 1;
        return;
    // Any other verdict refuses the change. Inserted characters are wiped before the toolkit can
    // show them.
    default:
        change->doit = False;
        if (length > 0) {
            explicit_bzero(text->ptr, static_cast<std::size_t>(text->length));
            text->length = 0;
        }
        return;
    }
}

// ---- dconfig4: preferences ----

namespace dconfig4_ui {

static Widget dconfig4;
static Widget frame1;
static Widget form1;
static Widget label1;
static Widget rowColumn1;
static Widget coAlwaysFromTogg;
static Widget coNeverFromTogg;
static Widget frame2;
static Widget form2;
static Widget label2;
static Widget coDLNamesTxt;
static Widget label3;
static Widget label4;
static Widget text1;
static Widget label5;
static Widget frame3;
static Widget form3;
static Widget label6;
static Widget text3;
static Widget coOKButtonGgt;
static Widget coCancelButtonGgt;
static Widget coHelpButtonGgt;
UX_DEFINITION(&dconfig4, &frame1, &form1, &label1, &rowColumn1, &coAlwaysFromTogg,
              &coNeverFromTogg, &frame2, &form2, &label2, &coDLNamesTxt, &label3, &label4, &text1,
              &label5, &frame3, &form3, &label6, &text3, &coOKButtonGgt, &coCancelButtonGgt,
              &coHelpButtonGgt)

static void lWco_PrefsOK(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_PrefsOK");
    UxPutContext(dconfig4, UxGetContext(w));
    Widget dialog = dconfig4;
    // Only the Yes toggle is read, because in the radio box No is on exactly when Yes is off.
    const int addSelf = XmToggleButtonGetState(coAlwaysFromTogg) ? 1 : 0;
    char* listSize = XmTextFieldGetString(coDLNamesTxt);
    char* days = XmTextFieldGetString(text1);
    char* lineLength = XmTextFieldGetString(text3);
    int result = 0;
    // A dropped press leaves `result` at 0, so the dialog stays open.
    lWco_RunServerCommand(dialog, "preferences OK",
                          [&] { result = Sco_ConfigPrefsOK(addSelf, listSize, days, lineLength); });
    // The field strings are freed whether or not the call ran.
    XtFree(listSize);
    XtFree(days);
    XtFree(lineLength);
    if (result == 1) UxDestroyInterface(dialog);
}

static void lWco_PrefsCancel(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_PrefsCancel");
    UxPutContext(dconfig4, UxGetContext(w));
    Wcp_Cancel(dconfig4, SCO_OPT_PREFERENCES);
}

static void lWco_PrefsHelp(Widget, XtPointer, XtPointer) { Whp_HelpRequest(SCO_HELP_PREFS); }

// A frame across the dialog below `above` (the dialog's top when NULL) with
// a form inside.
static Widget lWco_Frame(const char* name, const char* formName, Widget above, Widget* form)
{
    // The inner form's spacing of 5 separates the controls of each frame.
    Widget frame = Wcp_Frame(dconfig4, name, formName, above, form);
    XtVaSetValues(*form, XmNhorizontalSpacing, 5, XmNverticalSpacing, 5, nullptr);
    return frame;
}

// A label of two lines at the left of the form, below `above` (the form's
// top when NULL); the control of its row stands level with its last line.
static Widget lWco_TallLabel(Widget form, const char* name, const char* text, Widget above)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    n = Wcp_ArgsBelow(args, n, above, 5);
    Widget label = XmCreateLabelGadget(form, name, args, n);
    Wcp_SetLabel(label, text);
    XtManageChild(label);
    return label;
}

// A number field (5 columns, at most 20 characters) right of `leftOf`.
static Widget lWco_NumberField(Widget form, const char* name, Widget leftOf)
{
    // No `above` is given, and the top attachment is dropped, so the field's vertical place comes
    // only from lWco_LevelWith.
    Widget field = lWco_Field(form, name, nullptr, 5, 0, SCO_PREFS_MAXCHARS);
    XtVaSetValues(field, XmNtopAttachment, XmATTACH_NONE, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, leftOf, XmNleftOffset, 5, nullptr);
    return field;
}

// Puts the control level with the last line of a two-line label.
static void lWco_LevelWith(Widget control, Widget label)
{
    // The control's bottom edge follows the label's bottom edge, so it lines up with the label's
    // second line rather than its first.
    XtVaSetValues(control, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, label,
                  XmNbottomOffset, -4, nullptr);
}

// A unit label right of the field, level with it.
static Widget lWco_Unit(Widget form, const char* name, const char* text, Widget field)
{
    // The field serves both as the vertical reference and as the left neighbour, so the unit
    // follows it on the same row.
    Widget unit = lWco_Label(form, name, text, field, field);
    XtVaSetValues(unit, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, nullptr);
    return unit;
}

static Widget _create_dconfig4(Widget parent)
{
    dconfig4 = Wcp_Dialog(parent, "dconfig4", "Preferences Configuration");

    // Whether the sender goes into new distribution lists.
    frame1 = lWco_Frame("frame1", "form1", nullptr, &form1);
    label1 = lWco_TallLabel(form1, "label1",
                            "Sender's name to appear in FROM\ncategory of distribution lists : ",
                            nullptr);
    // Attaching the label to the form's bottom makes this label set the height of the frame.
    XtVaSetValues(label1, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    // In a radio box, only one of the two toggles is on at a time.
    rowColumn1 = XmCreateRadioBox(form1, "rowColumn1", nullptr, 0);
    XtVaSetValues(rowColumn1, XmNorientation, XmHORIZONTAL, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, label1, XmNrightAttachment, XmATTACH_FORM, nullptr);
    lWco_LevelWith(rowColumn1, label1);
    coAlwaysFromTogg = XmCreateToggleButtonGadget(rowColumn1, "coAlwaysFromTogg", nullptr, 0);
    Wcp_SetLabel(coAlwaysFromTogg, "Yes");
    coNeverFromTogg = XmCreateToggleButtonGadget(rowColumn1, "coNeverFromTogg", nullptr, 0);
    Wcp_SetLabel(coNeverFromTogg, "No");
    XtManageChild(coAlwaysFromTogg);
    XtManageChild(coNeverFromTogg);
    XtManageChild(rowColumn1);
    XtManageChild(form1);
    XtManageChild(frame1);

    // The list size and the Waste Basket days; both fields stand right of
    // the longer label, the second row's.
    frame2 = lWco_Frame("frame2", "form2", frame1, &form2);
    label2 = lWco_TallLabel(form2, "label2",
                            "Maximum number of names to display in\ndistribution lists : ", nullptr);
    // text1 belongs to the second row, below label2. Its left edge is moved to label4 just below.
    text1 = lWco_Field(form2, "text1", label2, 5, 0, SCO_PREFS_MAXCHARS);
    label4 = lWco_Label(form2, "label4", "Deleted items to remain in Waste Basket for : ", text1,
                        nullptr);
    XtVaSetValues(text1, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label4, XmNleftOffset,
                  5, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    XtManageChild(text1);
    // coDLNamesTxt is placed right of label4, the longer label, rather than its own label2, so
    // both number fields stand in one column.
    coDLNamesTxt = lWco_NumberField(form2, "coDLNamesTxt", label4);
    lWco_LevelWith(coDLNamesTxt, label2);
    XtManageChild(coDLNamesTxt);
    label3 = lWco_Unit(form2, "label3", "name(s)", coDLNamesTxt);
    // Each unit stretches to the form's right edge beside its field.
    label5 = lWco_Unit(form2, "label5", "day(s)", text1);
    XtManageChild(form2);
    XtManageChild(frame2);

    // The line length of new text items.
    frame3 = lWco_Frame("frame3", "form3", frame2, &form3);
    label6 = lWco_TallLabel(form3, "label6",
                            "Line length (in column positions) of\nnew text items : ", nullptr);
    XtVaSetValues(label6, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    text3 = lWco_NumberField(form3, "text3", label6);
    lWco_LevelWith(text3, label6);
    XtManageChild(text3);
    XtManageChild(form3);
    XtManageChild(frame3);

    Wcp_ButtonRow(dconfig4, frame3, "", &coOKButtonGgt, &coCancelButtonGgt, &coHelpButtonGgt, lWco_PrefsOK,
                  lWco_PrefsCancel, lWco_PrefsHelp);
    // Focus starts at the list size field.
    XtVaSetValues(dconfig4, XmNinitialFocus, coDLNamesTxt, nullptr);
    return dconfig4;
}

}  // namespace dconfig4_ui

Widget create_dconfig4(Widget parent)
{
    using namespace dconfig4_ui;
    return UxCreateInstance(&mgDefinition, [&] { return _create_dconfig4(parent); });
}

void Wco_ShowConfigPrefs(int addSelf, const char* listSize, const char* days, const char* lineLength)
{
    UTR_FUNC("Wco_ShowConfigPrefs");
    using namespace dconfig4_ui;
    Widget dialog = create_dconfig4(UxTopLevel);
    UxPutContext(dconfig4, UxGetContext(dialog));
    // Both toggles are set explicitly, with notification, so the radio box shows exactly one of
    // them.
    XmToggleButtonSetState(coAlwaysFromTogg, addSelf != 0 ? True : False, True);
    XmToggleButtonSetState(coNeverFromTogg, addSelf != 0 ? False : True, True);
    // A NULL value shows as an empty field.
    XmTextFieldSetString(coDLNamesTxt, listSize != nullptr ? listSize : "");
    XmTextFieldSetString(text1, days != nullptr ? days : "");
    XmTextFieldSetString(text3, lineLength != nullptr ? lineLength : "");
    // The slot for the shown dialog is passed by address to Wcp_Show.
    Wcp_Show(dialog, &gShownPrefs);
}

Widget Wco_GetConfigPrefs() { return gShownPrefs; }

// ---- dconfig3: printer ----

namespace dconfig3_ui {

static Widget dconfig3;
static Widget label1;
static Widget coPrintCmdTxt;
static Widget coOKButtonGgt;
static Widget coCancelButtonGgt;
static Widget coHelpButtonGgt;
UX_DEFINITION(&dconfig3, &label1, &coPrintCmdTxt, &coOKButtonGgt, &coCancelButtonGgt,
              &coHelpButtonGgt)

static void lWco_PrintOK(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_PrintOK");
    UxPutContext(dconfig3, UxGetContext(w));
    Widget dialog = dconfig3;
    // An empty field reaches Sco_ConfigPrintOK as NULL.
    char* command = lWco_FieldText(coPrintCmdTxt);
    // Unlike the other OKs, this dialog closes whenever the call ran, whatever its outcome. It
    // stays open only when the press was dropped.
    const bool ran = lWco_RunServerCommand(dialog, "printer OK", [&] { Sco_ConfigPrintOK(command); });
    XtFree(command);
    if (ran) UxDestroyInterface(dialog);
}

static void lWco_PrintCancel(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_PrintCancel");
    UxPutContext(dconfig3, UxGetContext(w));
    Wcp_Cancel(dconfig3, SCO_OPT_PRINTER);
}

static void lWco_PrintHelp(Widget, XtPointer, XtPointer) { Whp_HelpRequest(SCO_HELP_PRINTER); }

static Widget _create_dconfig3(Widget parent)
{
    dconfig3 = Wcp_Dialog(parent, "dconfig3", "Printer Configuration");
    // The command field is 45 columns wide and takes at most SCO_PRINTCMD_MAXCHARS characters.
    coPrintCmdTxt = lWco_Field(dconfig3, "coPrintCmdTxt", nullptr, 45, 0, SCO_PRINTCMD_MAXCHARS);
    label1 = lWco_Label(dconfig3, "label1", "Printer Command : ", coPrintCmdTxt, nullptr);
    lWco_FieldRightOf(coPrintCmdTxt, label1);
    Wcp_ButtonRow(dconfig3, coPrintCmdTxt, "", &coOKButtonGgt, &coCancelButtonGgt, &coHelpButtonGgt,
                  lWco_PrintOK, lWco_PrintCancel, lWco_PrintHelp);
    XtVaSetValues(dconfig3, XmNinitialFocus, coPrintCmdTxt, nullptr);
    return dconfig3;
}

}  // namespace dconfig3_ui

Widget create_dconfig3(Widget parent)
{
    using namespace dconfig3_ui;
    return UxCreateInstance(&mgDefinition, [&] { return _create_dconfig3(parent); });
}

void Wco_ShowConfigPrinter(const char* printCommand)
{
    UTR_FUNC("Wco_ShowConfigPrinter");
    using namespace dconfig3_ui;
    Widget dialog = create_dconfig3(UxTopLevel);
    UxPutContext(dconfig3, UxGetContext(dialog));
    // A NULL command shows as an empty field.
    XmTextFieldSetString(coPrintCmdTxt, printCommand != nullptr ? printCommand : "");
    Wcp_Show(dialog, &gShownPrinter);
}

Widget Wco_GetConfigPrinter() { return gShownPrinter; }
