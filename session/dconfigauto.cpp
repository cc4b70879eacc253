// The Autoforward Configuration dialog ("dconfig5") and the Autoreply
// Configuration dialog ("dconfig6"). Each definition keeps its widgets in the
// variables of its own namespace; the decisions are sconfigauto's.
#include "dconfigauto.h"

#include "dconfigparts.h"
#include "sconfigauto.h"
#include "utrace.h"
#include "uxruntime.h"
#include "whelp.h"
#include "xmwrap.h"

#include <cstdint>
#include <initializer_list>

namespace {

// The frame at the top of the dialog and the form inside it.
Widget lWco_Frame(Widget dialog, Widget* frame)
{
    // Wcp_Frame returns the frame and fills `form` through its last argument; the caller gets the
    // frame through `frame` and the form as the return value.
    Widget form = nullptr;
    *frame = Wcp_Frame(dialog, "frame1", "form1", nullptr, &form);
    XtManageChild(form);
    XtManageChild(*frame);
    return form;
}

// A row of toggles (radio: one of them set) 350 pixels from the left of the
// form, below `above` (the form's top when NULL).
Widget lWco_ToggleBox(Widget form, const char* name, bool radio, bool horizontal, Widget above)
{
    // Eight arguments are set here. The remaining slots leave room for those Wcp_ArgsBelow appends
    // to place the box 8 pixels under `above`; it returns the new count.
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNorientation, horizontal ? XmHORIZONTAL : XmVERTICAL); n++;
    // Under Motif, radioBehavior unsets the other toggles when one is set. radioAlwaysOne keeps
    // the user from clearing the last set one. So a radio row always reports exactly one choice
    // once one is set.
    XtSetArg(args[n], XmNradioBehavior, radio ? True : False); n++;
    XtSetArg(args[n], XmNradioAlwaysOne, radio ? True : False); n++;
    XtSetArg(args[n], XmNpacking, XmPACK_TIGHT); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    // The 350-pixel left offset is only a starting value. lWco_AlignBoxes moves every box further
    // right once the label widths are known.
    XtSetArg(args[n], XmNleftOffset, 350); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    n = Wcp_ArgsBelow(args, n, above, 8);
    Widget box = XmCreateRowColumn(form, name, args, n);
    XtManageChild(box);
    return box;
}

// Radio rows get the one-of-many indicator and the other rows the N-of-many one, so the shape
// tells the user whether the choices exclude each other.
Widget lWco_Toggle(Widget box, const char* name, const char* text, bool radio)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNindicatorType, radio ? XmONE_OF_MANY : XmN_OF_MANY); n++;
    Widget toggle = XmCreateToggleButton(box, name, args, n);
    Wcp_SetLabel(toggle, text);
    XtManageChild(toggle);
    return toggle;
}

// The toggle boxes stand 350 pixels from the left, further when a label
// (10 pixels from the left) needs more room in the font in use.
void lWco_AlignBoxes(std::initializer_list<Widget> labels, std::initializer_list<Widget> boxes)
{
    // For example, a label 372 pixels wide needs 10 + 372 + 10 = 392 > 350, so every box moves to
    // 392. Labels narrower than 331 pixels leave the offset at 350.
    int offset = 350;
    for (Widget label : labels) {
        Dimension width = 0;
        // The width is only known after the label has been created with its text. That is why this
        // runs after all rows are built.
        XtVaGetValues(label, XmNwidth, &width, nullptr);
        if (10 + static_cast<int>(width) + 10 > offset) offset = 10 + static_cast<int>(width) + 10;
    }
    // Every box gets the same offset, the widest label's need, so the toggle columns of all rows
    // line up.
    for (Widget box : boxes) XtVaSetValues(box, XmNleftOffset, offset, nullptr);
}

// A label at the left edge of the form, level with the top of the box.
Widget lWco_RowLabel(Widget form, const char* name, const char* text, Widget box)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 10); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    // The label's top follows the box's top, 4 pixels lower, so its text sits level with the first
    // toggle rather than at a fixed height.
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, box); n++;
    XtSetArg(args[n], XmNtopOffset, 4); n++;
    Widget label = XmCreateLabelGadget(form, name, args, n);
    Wcp_SetLabel(label, text);
    XtManageChild(label);
    return label;
}

// The result is normalized to 0 or 1, so it can go straight into the int arguments of the Sco_
// calls and the states array.
int lWco_State(Widget toggle)
{
    return XmToggleButtonGetState(toggle) ? 1 : 0;
}

void lWco_Set(Widget toggle, int state)
{
    // The notify argument False sets the state without calling the valueChanged callbacks. Filling
    // the dialog or applying the interlock therefore never re-enters lWco_KindChanged.
    XmToggleButtonSetState(toggle, state ? True : False, False);
}

// Wcp_Show is given the address of these two, and Wco_GetAutoForwardDialog and
// Wco_GetAutoReplyDialog return them.
Widget gShownForward = nullptr;
Widget gShownReply = nullptr;

void lWco_Help(Widget dialog, int topic)
{
    // The topic is copied into the lambda, and Wcp_Busy runs the help request with the dialog
    // passed along.
    Wcp_Busy(dialog, [topic] { Whp_HelpRequest(topic); });
}

void lWco_EditPart(Widget dialog, SpecialFileNumber part)
{
    // The scope object lives until the function returns, so the whole edit call runs inside it.
    WcpCommandScope scope(dialog);
    Sco_UserEditAutoParts(part);
}

// One toggle of a row: where it is kept, its name and its text.
struct ToggleSpec {
    // The address of the namespace variable that receives the created toggle, so the row builder
    // can fill the dialog's own fields.
    Widget* toggle;
    const char* name;
    const char* text;
};

// A row of the form below `above` (the form's top when NULL): the box of
// toggles (radio: one of them set) and its label at the left; the box.
Widget lWco_ToggleRow(Widget form, const char* boxName, bool radio, bool horizontal, Widget above,
                      std::initializer_list<ToggleSpec> toggles, Widget* label, const char* labelName,
                      const char* labelText)
{
    // The box is built before its label because the label's top is attached to the box.
    Widget box = lWco_ToggleBox(form, boxName, radio, horizontal, above);
    // Toggles are created in list order, so the first entry comes first in the row.
    for (const ToggleSpec& t : toggles) *t.toggle = lWco_Toggle(box, t.name, t.text, radio);
    *label = lWco_RowLabel(form, labelName, labelText, box);
    return box;
}

// The first row of both dialogs: On and Off, one of them set.
Widget lWco_OnOffRow(Widget form, Widget* on, Widget* off, Widget* label, const char* labelText)
{
    // Both dialogs use the same names here, "coAFOnTogg" for On and "button1" for Off. The row is
    // horizontal radio at the form's top, since `above` is NULL.
    return lWco_ToggleRow(form, "rowColumn1", true, true, nullptr, {{on, "coAFOnTogg", "On"}, {off, "button1", "Off"}},
                          label, "label1", labelText);
}

}  // namespace

// ---- dconfig5: Autoforward Configuration ----

namespace dconfig5_ui {

// These hold the widgets of one instance. Each callback first calls UxPutContext with the context
// of the widget that fired, so they refer to that instance before any of them is read.
static Widget dconfig5;
static Widget frame1;
static Widget form1;
static Widget label1;
static Widget rowColumn1;
static Widget coAFOnTogg;
static Widget button1;
static Widget label2;
static Widget rowColumn2;
static Widget toggleConf;
static Widget togglePri;
static Widget togglePers;
static Widget label3;
static Widget rowColumn3;
static Widget toggleButton1;
static Widget toggleButton2;
static Widget label4;
static Widget rowColumn4;
static Widget toggleButton3;
static Widget toggleButton4;
static Widget pushButtonGadget1;
static Widget pushButtonGadget2;
static Widget coOKButtonGgt1;
static Widget coCancelButtonGgt1;
static Widget coHelpButtonGgt1;
UX_DEFINITION(&dconfig5, &frame1, &form1, &label1, &rowColumn1, &coAFOnTogg, &button1, &label2, &rowColumn2,
              &toggleConf, &togglePri, &togglePers, &label3, &rowColumn3, &toggleButton1, &toggleButton2, &label4,
              &rowColumn4, &toggleButton3, &toggleButton4, &pushButtonGadget1, &pushButtonGadget2, &coOKButtonGgt1,
              &coCancelButtonGgt1, &coHelpButtonGgt1)

static void lWco_ForwardOK(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_ForwardOK");
    // With several Autoforward dialogs open, this makes the states below come from the one whose
    // OK was pressed.
    UxPutContext(dconfig5, UxGetContext(w));
    Widget dialog = dconfig5;
    const int on = lWco_State(coAFOnTogg);
    const int coConf = lWco_State(toggleConf);
    const int privateMail = lWco_State(togglePri);
    const int personal = lWco_State(togglePers);
    // Only the Yes toggles are read. In these radio rows Yes set means 1, and No set leaves Yes at
    // 0.
    const int keepSender = lWco_State(toggleButton1);
    const int deleteOriginal = lWco_State(toggleButton3);
    int done = 0;
    // `done` is captured by reference and stays 0 unless Sco_UserOKAutoForward returns nonzero.
    Wcp_Busy(dialog,
             [&] { done = Sco_UserOKAutoForward(on, coConf, privateMail, personal, keepSender, deleteOriginal); });
    // The dialog is destroyed only when the settings were accepted. Otherwise it stays open with
    // the user's choices.
    if (done) UxDestroyInterface(dialog);
}

static void lWco_ForwardCancel(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_ForwardCancel");
    UxPutContext(dconfig5, UxGetContext(w));
    // The cancel handling is shared with the other configuration dialogs and is told which option
    // this dialog edits.
    Wcp_Cancel(dconfig5, SCO_OPT_AUTOFORWARD);
}

static void lWco_ForwardHelp(Widget w, XtPointer, XtPointer)
{
    UxPutContext(dconfig5, UxGetContext(w));
    lWco_Help(dconfig5, SCO_HELP_AUTOFORWARD);
}

static void lWco_ForwardList(Widget w, XtPointer, XtPointer)
{
    UxPutContext(dconfig5, UxGetContext(w));
    // The list and comments buttons differ only in the special-file number they pass.
    lWco_EditPart(dconfig5, SCO_SPECIAL_FWDLIST);
}

static void lWco_ForwardComments(Widget w, XtPointer, XtPointer)
{
    UxPutContext(dconfig5, UxGetContext(w));
    lWco_EditPart(dconfig5, SCO_SPECIAL_FWDCOMMENTS);
}

static Widget _create_dconfig5(Widget parent)
{
    dconfig5 = Wcp_Dialog(parent, "dconfig5", "Autoforward Configuration");
    form1 = lWco_Frame(dconfig5, &frame1);

    // Each row is attached below the previous one. The sensitivity row is vertical and not radio,
    // so any combination of the three types, including none, can be set.
    rowColumn1 = lWco_OnOffRow(form1, &coAFOnTogg, &button1, &label1, "Set autoforwarding of mail : ");
    rowColumn2 = lWco_ToggleRow(form1, "rowColumn2", false, false, rowColumn1,
                                {{&toggleConf, "toggleConf", "Company Confidential"},
                                 {&togglePri, "togglePri", "Private"},
                                 {&togglePers, "togglePers", "Personal"}},
                                &label2, "label2", "Types of sensitive mail to autoforward : ");
    rowColumn3 = lWco_ToggleRow(form1, "rowColumn3", true, true, rowColumn2,
                                {{&toggleButton1, "toggleButton1", "Yes"}, {&toggleButton2, "toggleButton2", "No"}},
                                &label3, "label3", "Retain original sender's name on forwarded mail :");
    rowColumn4 = lWco_ToggleRow(form1, "rowColumn4", true, true, rowColumn3,
                                {{&toggleButton3, "toggleButton3", "Yes"}, {&toggleButton4, "toggleButton4", "No"}},
                                &label4, "label4", "Delete original mail after autoforwarding : ");
    // This runs after all four labels exist, because their widths decide the boxes' offset.
    lWco_AlignBoxes({label1, label2, label3, label4}, {rowColumn1, rowColumn2, rowColumn3, rowColumn4});

    pushButtonGadget1 = Wcp_Button(form1, "pushButtonGadget1", "Create distribution list\nfor autoforwarded mail ...",
                                    15, 85, rowColumn4, lWco_ForwardList);
    pushButtonGadget2 = Wcp_Button(form1, "pushButtonGadget2", "Create text to be sent\nwith autoforwarded mail ...",
                                    15, 85, pushButtonGadget1, lWco_ForwardComments);
    // Attaching the last button to the form's bottom, 10 pixels up, lets the form's height follow
    // the rows above it.
    XtVaSetValues(pushButtonGadget2, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);

    Wcp_ButtonRow(dconfig5, frame1, "1", &coOKButtonGgt1, &coCancelButtonGgt1, &coHelpButtonGgt1, lWco_ForwardOK,
                  lWco_ForwardCancel, lWco_ForwardHelp);
    return dconfig5;
}

}  // namespace dconfig5_ui

Widget create_dconfig5(Widget parent)
{
    using namespace dconfig5_ui;
    // UxCreateInstance wraps the builder, so each call builds a new instance.
    return UxCreateInstance(&mgDefinition, [&] { return _create_dconfig5(parent); });
}

void Wco_ShowConfigAutoForward(int on, int coConf, int privateMail, int personal, int keepSender, int deleteOriginal)
{
    UTR_FUNC("Wco_ShowConfigAutoForward");
    using namespace dconfig5_ui;
    Widget dialog = create_dconfig5(UxTopLevel);
    // The new instance's context is put in before filling, so the variables below name its
    // widgets.
    UxPutContext(dconfig5, UxGetContext(dialog));
    // The instance is new, so only the chosen button of each radio pair is set here.
    lWco_Set(on ? coAFOnTogg : button1, 1);
    lWco_Set(toggleConf, coConf);
    lWco_Set(togglePri, privateMail);
    lWco_Set(togglePers, personal);
    lWco_Set(keepSender ? toggleButton1 : toggleButton2, 1);
    lWco_Set(deleteOriginal ? toggleButton3 : toggleButton4, 1);
    // Wcp_Show gets the address of gShownForward, which the getter below reads.
    Wcp_Show(dialog, &gShownForward);
}

Widget Wco_GetAutoForwardDialog() { return gShownForward; }

// ---- dconfig6: Autoreply Configuration ----

namespace dconfig6_ui {

// These are the same names as in dconfig5_ui, but separate variables, switched per instance by
// UxPutContext in the same way.
static Widget dconfig6;
static Widget frame1;
static Widget form1;
static Widget label1;
static Widget rowColumn1;
static Widget coAFOnTogg;
static Widget button1;
static Widget label2;
static Widget rowColumn2;
static Widget toggleAll;
static Widget toggleUrg;
static Widget toggleAck;
static Widget AddTextButton;
static Widget coOKButtonGgt1;
static Widget coCancelButtonGgt1;
static Widget coHelpButtonGgt1;
UX_DEFINITION(&dconfig6, &frame1, &form1, &label1, &rowColumn1, &coAFOnTogg, &button1, &label2, &rowColumn2,
              &toggleAll, &toggleUrg, &toggleAck, &AddTextButton, &coOKButtonGgt1, &coCancelButtonGgt1,
              &coHelpButtonGgt1)

// A kind-of-mail toggle changed by the user (client data: its SCO_AR_
// number): the others follow the interlock, without calling back.
static void lWco_KindChanged(Widget w, XtPointer clientData, XtPointer)
{
    UxPutContext(dconfig6, UxGetContext(w));
    // The array is built in the order All, Urgent, Acks and read back by the SCO_AR_ numbers.
    // Sco_AutoReplyToggled changes it in place from the number of the toggle the user changed.
    int states[3] = {lWco_State(toggleAll), lWco_State(toggleUrg), lWco_State(toggleAck)};
    Sco_AutoReplyToggled(static_cast<int>(reinterpret_cast<std::intptr_t>(clientData)), states);
    // Writing back without notification applies Sco_AutoReplyToggled's result to all three toggles
    // without calling this callback again.
    lWco_Set(toggleAll, states[SCO_AR_ALL]);
    lWco_Set(toggleUrg, states[SCO_AR_URGENT]);
    lWco_Set(toggleAck, states[SCO_AR_ACKS]);
}

static void lWco_ReplyOK(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_ReplyOK");
    UxPutContext(dconfig6, UxGetContext(w));
    Widget dialog = dconfig6;
    const int on = lWco_State(coAFOnTogg);
    const int all = lWco_State(toggleAll);
    const int urgent = lWco_State(toggleUrg);
    const int withAcks = lWco_State(toggleAck);
    int done = 0;
    // As in lWco_ForwardOK, the dialog closes only when Sco_UserOKAutoReply returns nonzero.
    Wcp_Busy(dialog, [&] { done = Sco_UserOKAutoReply(on, all, urgent, withAcks); });
    if (done) UxDestroyInterface(dialog);
}

static void lWco_ReplyCancel(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("lWco_ReplyCancel");
    UxPutContext(dconfig6, UxGetContext(w));
    Wcp_Cancel(dconfig6, SCO_OPT_AUTOREPLY);
}

static void lWco_ReplyHelp(Widget w, XtPointer, XtPointer)
{
    UxPutContext(dconfig6, UxGetContext(w));
    lWco_Help(dconfig6, SCO_HELP_AUTOREPLY);
}

static void lWco_ReplyText(Widget w, XtPointer, XtPointer)
{
    UxPutContext(dconfig6, UxGetContext(w));
    lWco_EditPart(dconfig6, SCO_SPECIAL_REPLYTEXT);
}

static Widget _create_dconfig6(Widget parent)
{
    dconfig6 = Wcp_Dialog(parent, "dconfig6", "Autoreply Configuration");
    form1 = lWco_Frame(dconfig6, &frame1);

    rowColumn1 = lWco_OnOffRow(form1, &coAFOnTogg, &button1, &label1, "Set autoreply to mail : ");
    rowColumn2 = lWco_ToggleRow(form1, "rowColumn2", false, false, rowColumn1,
                                {{&toggleAll, "toggleAll", "All mail"},
                                 {&toggleUrg, "toggleUrg", "Urgent mail"},
                                 {&toggleAck, "toggleAck", "Mail with Acks set"}},
                                &label2, "label2", "Types of mail to autoreply to : ");
    // The client data is the toggle's SCO_AR_ number cast to a pointer, and lWco_KindChanged casts
    // it back through std::intptr_t. The callbacks are added after the rows are built.
    XtAddCallback(toggleAll, XmNvalueChangedCallback, lWco_KindChanged, reinterpret_cast<XtPointer>(SCO_AR_ALL));
    XtAddCallback(toggleUrg, XmNvalueChangedCallback, lWco_KindChanged, reinterpret_cast<XtPointer>(SCO_AR_URGENT));
    XtAddCallback(toggleAck, XmNvalueChangedCallback, lWco_KindChanged, reinterpret_cast<XtPointer>(SCO_AR_ACKS));
    lWco_AlignBoxes({label1, label2}, {rowColumn1, rowColumn2});

    AddTextButton = Wcp_Button(form1, "AddTextButton", "Create text for\nautoreplies ...", 15, 85, rowColumn2,
                                lWco_ReplyText);
    // The text button is the last widget of the form and fixes its bottom 10 pixels below.
    XtVaSetValues(AddTextButton, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);

    Wcp_ButtonRow(dconfig6, frame1, "1", &coOKButtonGgt1, &coCancelButtonGgt1, &coHelpButtonGgt1, lWco_ReplyOK,
                  lWco_ReplyCancel, lWco_ReplyHelp);
    return dconfig6;
}

}  // namespace dconfig6_ui

Widget create_dconfig6(Widget parent)
{
    using namespace dconfig6_ui;
    return UxCreateInstance(&mgDefinition, [&] { return _create_dconfig6(parent); });
}

void Wco_ShowConfigAutoReply(int on, int all, int urgent, int withAcks)
{
    UTR_FUNC("Wco_ShowConfigAutoReply");
    using namespace dconfig6_ui;
    Widget dialog = create_dconfig6(UxTopLevel);
    UxPutContext(dconfig6, UxGetContext(dialog));
    lWco_Set(on ? coAFOnTogg : button1, 1);
    // When `all` is set, all three kinds are shown checked whatever `urgent` and `withAcks` say.
    // For example, all=0, urgent=1, withAcks=0 checks only Urgent. These sets do not notify, so
    // the interlock does not run while filling.
    if (all) {
        lWco_Set(toggleAll, 1);
        lWco_Set(toggleAck, 1);
        lWco_Set(toggleUrg, 1);
    }
    if (urgent) lWco_Set(toggleUrg, 1);
    if (withAcks) lWco_Set(toggleAck, 1);
    // Wcp_Show gets the address of gShownReply, which Wco_GetAutoReplyDialog returns.
    Wcp_Show(dialog, &gShownReply);
}

Widget Wco_GetAutoReplyDialog() { return gShownReply; }
