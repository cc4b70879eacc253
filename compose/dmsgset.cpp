// The Message Settings dialog: the interface definition "dmsgset". It is
// modeless, built anew each time it opens and destroyed when it closes; at
// most one exists.
#include "wsend.h"

#include "globals.h"
#include "ssend.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/ToggleBG.h>

// Builds the modeless Message Settings dialog, presets it with the caller's importance, priority,
// sensitivity, acknowledgment, conversion and earliest delivery date and time, and passes the
// user's choices on. OK sends them to Ssd_UserOKSettings; Cancel calls Ssd_UserCancelSettings. The
// file-scope widgets are registered with UX_DEFINITION, and the OK callback, Wsd_ShowSettings and
// Wsd_GetSettingsDialog call UxPutContext with the instance's context before using them.
// Wsd_ShowSettings closes any open instance, builds a new one with create_dmsgset, presets it and
// records it in gSettingsDialog. lDms_Close, reached from Cancel, an accepted OK or
// Wsd_HideSettings, clears gSettingsDialog and destroys the instance.
static Widget dmsgset;
static Widget frame1, frame2, frame3, frame4, frame5, frame6;
static Widget labImportance, labPriority, labSensitivity, labAck, labConversion, labDate, labTime;
static Widget rcImportance, rcPriority, rcSensitivity, rcAck, rcConversion;
static Widget togHigh, togNormal, togLow;
static Widget togUrgent, togNormal2, togNonUrgent;
static Widget togNotSensitive, togCompanyConfidential, togPrivate, togPersonal;
static Widget togNone, togDelivery, togRead, togReply;
static Widget togCYes, togCNo;
static Widget textDate, textTime;
static Widget dlSettingOK, dlSettingCancel, dlSettingHelp;
UX_DEFINITION(&dmsgset, &frame1, &frame2, &frame3, &frame4, &frame5, &frame6, &labImportance, &labPriority,
              &labSensitivity, &labAck, &labConversion, &labDate, &labTime, &rcImportance, &rcPriority,
              &rcSensitivity, &rcAck, &rcConversion, &togHigh, &togNormal, &togLow, &togUrgent, &togNormal2,
              &togNonUrgent, &togNotSensitive, &togCompanyConfidential, &togPrivate, &togPersonal, &togNone,
              &togDelivery, &togRead, &togReply, &togCYes, &togCNo, &textDate, &textTime, &dlSettingOK,
              &dlSettingCancel, &dlSettingHelp)

namespace {

// Help topic number that the Help button passes to Whp_HelpRequest.
constexpr int HELP_SETTINGS = 5206;

// The dialog now shown, NULL when none.
Widget gSettingsDialog = nullptr;

void lDms_SetLabel(Widget w, const char* text)
{
    // XmStringCreateLtoR splits the text at each newline, which the two-line labels rely on; the
    // compound string is freed right after because the widget keeps its own copy of its label.
    XmString value = XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, value, nullptr);
    XmStringFree(value);
}

// A framed group below `above` (NULL: the first) holding a form.
Widget lDms_Frame(const char* name, Widget above)
{
    Widget frame = XmCreateFrame(dmsgset, const_cast<char*>(name), nullptr, 0);
    // The first frame hangs 10 pixels below the dialog's top edge and each later one hangs 5
    // pixels below the frame before it, so frames stack in the order they are built.
    if (above == nullptr) {
        XtVaSetValues(frame, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, nullptr);
    } else {
        XtVaSetValues(frame, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 5, nullptr);
    }
    XtVaSetValues(frame, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, nullptr);
    return frame;
}

Widget lDms_Label(Widget form, const char* name, const char* text, Widget above)
{
    Widget label = XmCreateLabelGadget(form, const_cast<char*>(name), nullptr, 0);
    lDms_SetLabel(label, text);
    XtVaSetValues(label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNalignment, XmALIGNMENT_BEGINNING,
                  nullptr);
    // As with frames, the first label is pinned to the form's top and each later one hangs 12
    // pixels below the label passed as above.
    if (above == nullptr) {
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 8, nullptr);
    } else {
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 12, nullptr);
    }
    XtManageChild(label);
    return label;
}

Widget lDms_Radio(Widget form, const char* name, bool vertical)
{
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNradioBehavior, True); n++;
    XtSetArg(args[n], XmNshadowThickness, 2); n++;
    XtSetArg(args[n], XmNorientation, vertical ? XmVERTICAL : XmHORIZONTAL); n++;
    XtSetArg(args[n], XmNpacking, XmPACK_TIGHT); n++;
    Widget rc = XmCreateRowColumn(form, const_cast<char*>(name), args, n);
    // The radio group is attached to each edge of its group's form with its left edge 300 pixels
    // in, so it fills the right part of the frame and leaves the label on the left.
    XtVaSetValues(rc, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 300,
                  XmNbottomAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, nullptr);
    return rc;
}

Widget lDms_Toggle(Widget rc, const char* name, const char* text)
{
    Widget toggle = XmCreateToggleButtonGadget(rc, const_cast<char*>(name), nullptr, 0);
    lDms_SetLabel(toggle, text);
    // The one-of-many indicator draws the toggles as radio buttons; the row column's radio
    // behavior keeps only one set at a time.
    XtVaSetValues(toggle, XmNindicatorType, XmONE_OF_MANY, nullptr);
    XtManageChild(toggle);
    return toggle;
}

// A group: its frame and form, the label and the radio group of the toggles.
Widget lDms_Group(const char* frameName, Widget above, Widget* label, const char* labelName, const char* labelText,
                  Widget* rc, const char* rcName, bool vertical)
{
    // Each group's form is named "form"; the widgets are told apart by the returned pointers, not
    // by name. Children are managed before their parents.
    Widget frame = lDms_Frame(frameName, above);
    Widget form = XmCreateForm(frame, const_cast<char*>("form"), nullptr, 0);
    *label = lDms_Label(form, labelName, labelText, nullptr);
    *rc = lDms_Radio(form, rcName, vertical);
    XtManageChild(*rc);
    XtManageChild(form);
    XtManageChild(frame);
    return frame;
}

Widget lDms_Button(const char* name, const char* text, int left, int right, Widget above, XtCallbackProc proc)
{
    Widget button = XmCreatePushButtonGadget(dmsgset, const_cast<char*>(name), nullptr, 0);
    lDms_SetLabel(button, text);
    // With the dialog's fractionBase of 100, left and right are percentages of the width; e.g. 10
    // and 30 give OK the 10% to 30% stretch. Each button hangs 10 pixels below above and 5 above
    // the bottom.
    XtVaSetValues(button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 10,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    XtAddCallback(button, XmNactivateCallback, proc, nullptr);
    XtManageChild(button);
    return button;
}

void lDms_Close()
{
    // Does nothing when no dialog is open, so a second call, as from both an accepted OK and
    // Wsd_HideSettings, has no effect.
    if (gSettingsDialog == nullptr) return;
    Widget dialog = gSettingsDialog;
    // gSettingsDialog is cleared before unregistering and destroying, so anything run during them,
    // and the OK callback's dialog == gSettingsDialog checks, already see no open dialog.
    gSettingsDialog = nullptr;
    Vdd_UnRegisterSimpleWin(dialog);
    UxDestroyInterface(dialog);
}

bool lDms_Set(Widget toggle)
{
    return XmToggleButtonGadgetGetState(toggle) != 0;
}

void dlSettingOK_activateCallback(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("dlSettingOK_activateCallback");
    // Binds the file-scope widgets to the instance that w belongs to before its toggles and fields
    // are read; dialog keeps that instance for the checks after Ssd_UserOKSettings.
    UxPutContext(dmsgset, UxGetContext(w));
    Widget dialog = dmsgset;
    // XmTextGetString returns new copies, which are released with XtFree once the settings are
    // passed on.
    char* time = XmTextGetString(textTime);
    char* date = XmTextGetString(textDate);
    // Each group becomes a 1-based code in the same toggle order Wsd_ShowSettings uses to preset
    // it, so a shown value comes back unchanged: High 1, Normal 2, Low 3, and an empty group gives
    // the middle value 2.
    const int importance = lDms_Set(togHigh) ? 1 : lDms_Set(togLow) ? 3 : 2;
    const int priority = lDms_Set(togUrgent) ? 1 : lDms_Set(togNonUrgent) ? 3 : 2;
    // Not Sensitive and an empty group both give 1; e.g. Private set gives 3.
    const int sensitivity = lDms_Set(togCompanyConfidential) ? 2
                            : lDms_Set(togPrivate)           ? 3
                            : lDms_Set(togPersonal)          ? 4
                                                             : 1;
    // None 1, Delivery 2, Read 3, Reply 4; an empty group gives 1.
    const int ack = lDms_Set(togDelivery) ? 2 : lDms_Set(togRead) ? 3 : lDms_Set(togReply) ? 4 : 1;
    // Yes or an empty group gives 1, No gives 2.
    const int conversion = lDms_Set(togCNo) ? 2 : 1;
    // Dialog buttons do not look at the busy guard: the OK takes it for its
    // run, so that no command (the session's end among them) closes the
    // message and this dialog while its error box is up.
    const bool guarded = GlobalInCallbackLoop == 0;
    // The guard is taken only when free and given back below only if it still holds the 1 set
    // here, so a guard already held elsewhere is left as it was.
    if (guarded) GlobalInCallbackLoop = 1;
    Wgl_WaitOn(dialog);
    // A null string from a text field is passed as empty; a nonzero result means the settings were
    // accepted.
    const int taken = Ssd_UserOKSettings(importance, priority, sensitivity, ack, conversion,
                                         date != nullptr ? date : "", time != nullptr ? time : "");
    // Ssd_UserOKSettings may close the dialog itself; once gSettingsDialog no longer names it,
    // that instance has been destroyed, so neither the wait state nor lDms_Close touches it.
    if (dialog == gSettingsDialog) Wgl_WaitOff(dialog);
    XtFree(date);
    XtFree(time);
    // Only an accepted OK closes the dialog; otherwise it stays open with the user's entries.
    if (taken != 0 && dialog == gSettingsDialog) lDms_Close();
    if (guarded && GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}

void dlSettingCancel_activateCallback(Widget, XtPointer, XtPointer)
{
    UTR_FUNC("dlSettingCancel_activateCallback");
    // The cancel is reported before lDms_Close, while the dialog still exists.
    Ssd_UserCancelSettings();
    lDms_Close();
}

void dlSettingHelp_activateCallback(Widget, XtPointer, XtPointer)
{
    Whp_HelpRequest(HELP_SETTINGS);
}

Widget _create_dmsgset(Widget parent)
{
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    // fractionBase 100 makes the buttons' position attachments percentages of the dialog width.
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    dmsgset = XmCreateFormDialog(parent, const_cast<char*>("dmsgset"), args, n);
    XmString title = XmStringCreateLocalized(const_cast<char*>("Message Settings"));
    XtVaSetValues(dmsgset, XmNdialogTitle, title, nullptr);
    XmStringFree(title);
    MGInstallMwmCloseCallback(XtParent(dmsgset));

    // Each frame is passed the one before it as above, so the build order here is the
    // top-to-bottom order on screen.
    frame1 = lDms_Group("frame1", nullptr, &labImportance, "labImportance", "Importance of message : ",
                        &rcImportance, "rcImportance", false);
    // Toggles are created in the order that lDms_Choose and the OK callback count from 1, so
    // reordering them changes the codes.
    togHigh = lDms_Toggle(rcImportance, "togHigh", "High");
    togNormal = lDms_Toggle(rcImportance, "togNormal", "Normal");
    togLow = lDms_Toggle(rcImportance, "togLow", "Low");

    frame2 = lDms_Group("frame2", frame1, &labPriority, "labPriority", "Priority of message : ", &rcPriority,
                        "rcPriority", false);
    togUrgent = lDms_Toggle(rcPriority, "togUrgent", "Urgent");
    togNormal2 = lDms_Toggle(rcPriority, "togNormal2", "Normal");
    togNonUrgent = lDms_Toggle(rcPriority, "togNonUrgent", "Non-Urgent");

    frame3 = lDms_Group("frame3", frame2, &labSensitivity, "labSensitivity", "Sensitivity of message : ",
                        &rcSensitivity, "rcSensitivity", true);
    togNotSensitive = lDms_Toggle(rcSensitivity, "togNotSensitive", "Not Sensitive");
    togCompanyConfidential = lDms_Toggle(rcSensitivity, "togCompanyConfidential", "Company Confidential");
    togPrivate = lDms_Toggle(rcSensitivity, "togPrivate", "Private");
    togPersonal = lDms_Toggle(rcSensitivity, "togPersonal", "Personal");

    frame4 = lDms_Group("frame4", frame3, &labAck, "labAck", "Set acknowledgment level\nfor all recipients : ",
                        &rcAck, "rcAck", true);
    togNone = lDms_Toggle(rcAck, "togNone", "None");
    togDelivery = lDms_Toggle(rcAck, "togDelivery", "Delivery");
    togRead = lDms_Toggle(rcAck, "togRead", "Read");
    togReply = lDms_Toggle(rcAck, "togReply", "Reply");

    frame5 = lDms_Group("frame5", frame4, &labConversion, "labConversion",
                        "Allow conversion of message\nparts during delivery : ", &rcConversion, "rcConversion",
                        false);
    togCYes = lDms_Toggle(rcConversion, "togCYes", "Yes");
    togCNo = lDms_Toggle(rcConversion, "togCNo", "No");

    // The date and time frame is built by hand because it holds two labels and two text fields
    // instead of a radio group; the fields sit 300 pixels in, lined up with the radio groups
    // above.
    frame6 = lDms_Frame("frame6", frame5);
    Widget form = XmCreateForm(frame6, const_cast<char*>("form"), nullptr, 0);
    labDate = lDms_Label(form, "labDate", "Earliest delivery date : ", nullptr);
    labTime = lDms_Label(form, "labTime", "Earliest delivery time : ", labDate);
    textDate = XmCreateTextField(form, const_cast<char*>("textDate"), nullptr, 0);
    XtVaSetValues(textDate, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 3, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 300, XmNcolumns, 12, nullptr);
    XtManageChild(textDate);
    textTime = XmCreateTextField(form, const_cast<char*>("textTime"), nullptr, 0);
    XtVaSetValues(textTime, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, textDate, XmNtopOffset, 3,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 300, XmNcolumns, 12, XmNbottomAttachment,
                  XmATTACH_FORM, XmNbottomOffset, 3, nullptr);
    XtManageChild(textTime);
    XtManageChild(form);
    XtManageChild(frame6);

    // The buttons sit below the date and time frame, the last of the stack.
    dlSettingOK = lDms_Button("dlSettingOK", "OK", 10, 30, frame6, dlSettingOK_activateCallback);
    dlSettingCancel = lDms_Button("dlSettingCancel", "Cancel", 40, 60, frame6, dlSettingCancel_activateCallback);
    dlSettingHelp = lDms_Button("dlSettingHelp", "Help", 70, 90, frame6, dlSettingHelp_activateCallback);
    XtVaSetValues(dmsgset, XmNdefaultButton, dlSettingOK, XmNcancelButton, dlSettingCancel, nullptr);
    return dmsgset;
}

Widget create_dmsgset(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_dmsgset(parent); });
}

// Sets the toggle of the group that the code names (1-based), none for a
// code outside the group.
void lDms_Choose(std::initializer_list<Widget> group, int code)
{
    // k counts the toggles from 1; e.g. code 3 with {togHigh, togNormal, togLow} sets togLow,
    // while code 0 or 4 sets none and leaves the group empty, which the OK callback reads as its
    // empty-group value.
    int k = 1;
    for (Widget toggle : group) {
        if (k++ == code) XmToggleButtonGadgetSetState(toggle, True, False);
    }
}

}  // namespace

void Wsd_ShowSettings(int importance, int priority, int sensitivity, int acknowledgement, int conversion,
                      const char* date, const char* time)
{
    UTR_FUNC("Wsd_ShowSettings");
    // Any open dialog is closed first, so at most one instance exists and the new one starts from
    // the given values.
    lDms_Close();
    Widget parent = GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
    Widget dialog = create_dmsgset(parent);
    // Binds the file-scope widgets to the new instance so the presets below land on its toggles
    // and fields.
    UxPutContext(dmsgset, UxGetContext(dialog));
    gSettingsDialog = dialog;
    lDms_Choose({togHigh, togNormal, togLow}, importance);
    lDms_Choose({togUrgent, togNormal2, togNonUrgent}, priority);
    lDms_Choose({togNotSensitive, togCompanyConfidential, togPrivate, togPersonal}, sensitivity);
    lDms_Choose({togNone, togDelivery, togRead, togReply}, acknowledgement);
    lDms_Choose({togCYes, togCNo}, conversion);
    // A null date or time shows as an empty field.
    XmTextFieldSetString(textDate, const_cast<char*>(date != nullptr ? date : ""));
    XmTextFieldSetString(textTime, const_cast<char*>(time != nullptr ? time : ""));
    // The dialog is managed only after all presets so it appears already filled; it is registered
    // with Vdd_RegisterSimpleWin here and unregistered in lDms_Close.
    XtManageChild(dialog);
    Vdd_RegisterSimpleWin(dialog);
}

void Wsd_HideSettings()
{
    UTR_FUNC("Wsd_HideSettings");
    lDms_Close();
}

Widget Wsd_GetSettingsDialog()
{
    // Callers also get the file-scope widgets bound to the open instance, so they may use them
    // right after this returns.
    if (gSettingsDialog != nullptr) UxPutContext(dmsgset, UxGetContext(gSettingsDialog));
    return gSettingsDialog;
}
