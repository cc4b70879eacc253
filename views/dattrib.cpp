// The Attributes dialog: the interface definition "dattrib".
#include "dattrib.h"

#include "sattrib.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "whelp.h"
#include "xmwrap.h"

#include <string>

static Widget dattrib;
static Widget asTitleLabel;
static Widget asTitleText;
static Widget asTypeLabel;
static Widget asTypeText;
static Widget asCreatorLabel;
static Widget asCreatorText;
static Widget asCreatedLabel;
static Widget asCreatedText;
static Widget asAttachedLabel;
static Widget asAttachedText;
static Widget asSizeLabel;
static Widget asSizeText;
static Widget asOKButtonGgt1;
static Widget asCancelButtonGgt1;
static Widget asHelpButtonGgt;
UX_DEFINITION(&dattrib, &asTitleLabel, &asTitleText, &asTypeLabel, &asTypeText, &asCreatorLabel,
              &asCreatorText, &asCreatedLabel, &asCreatedText, &asAttachedLabel, &asAttachedText,
              &asSizeLabel, &asSizeText, &asOKButtonGgt1, &asCancelButtonGgt1, &asHelpButtonGgt)

static ModalBoxKeeper gAttributeBoxes;

// The six texts of the dialog shown last.
static std::string szTitle, szType, szCreator, szCreated, szModified, szSize;

// Builds a compound string from the text, with NULL treated as "", sets it on the given resource
// and then frees this function's own copy of it.
static void lWas_SetText(Widget w, const char* resource, const char* text)
{
    XmString value = XmStringCreateLtoR(text != nullptr ? text : "", XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, resource, value, nullptr);
    XmStringFree(value);
}

// The right-aligned name label of a row below `above` (NULL: the first row).
static Widget lWas_RowLabel(const char* name, const char* text, Widget above)
{
    // The first row uses 7 arguments and every later row uses 8, so ten slots are enough.
    Arg args[10];
    Cardinal n = 0;
    if (above == nullptr) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
        XtSetArg(args[n], XmNtopOffset, 15); n++;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
        XtSetArg(args[n], XmNtopWidget, above); n++;
        XtSetArg(args[n], XmNtopOffset, 10); n++;
    }
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 10); n++;
    // With a fraction base of 100, every name label ends at 22% of the form's width. Because they
    // all share that edge, the value labels beside them start in one column.
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, 22); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_END); n++;
    // Parents the row to the static dattrib, so `_create_dattrib` must have made the form before
    // any row helper runs.
    Widget label = XmCreateLabelGadget(dattrib, name, args, n);
    lWas_SetText(label, XmNlabelString, text);
    XtManageChild(label);
    return label;
}

// The value label beside a row's name label.
static Widget lWas_RowValue(const char* name, Widget rowLabel)
{
    Arg args[8];
    Cardinal n = 0;
    // The opposite-widget attachment puts the value's top level with its name label's top, so each
    // pair reads as one row.
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, rowLabel); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNleftWidget, rowLabel); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    Widget value = XmCreateLabelGadget(dattrib, name, args, n);
    XtManageChild(value);
    return value;
}

// Adds a push button 20 pixels below `above`, spanning the form positions `left` to `right`; for
// example, OK spans 5 to 30 out of 100.
static Widget lWas_Button(const char* name, const char* label, int left, int right, Widget above)
{
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, above); n++;
    XtSetArg(args[n], XmNtopOffset, 20); n++;
    // Attaching the buttons to the form's bottom makes them set the dialog's lower edge. The rows
    // above only stack downward from the top.
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 10); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    Widget button = XmCreatePushButtonGadget(dattrib, name, args, n);
    lWas_SetText(button, XmNlabelString, label);
    XtManageChild(button);
    return button;
}

static Widget _create_dattrib(Widget parent)
{
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    // With auto-unmanage off, pressing a button does not pop the dialog down. Only the callbacks
    // ending the modal loop finish it.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    dattrib = XmCreateFormDialog(parent, "dattrib", args, n);
    lWas_SetText(dattrib, XmNdialogTitle, "Attributes");
    MGInstallMwmCloseCallback(XtParent(dattrib));

    // The title row's label has no widget above it and attaches to the form with offset 15. The
    // text field beside it uses offset 10, which lines up the label with the field's taller text.
    asTitleLabel = lWas_RowLabel("asTitleLabel", "Title : ", nullptr);
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNleftWidget, asTitleLabel); n++;
    XtSetArg(args[n], XmNcolumns, 43); n++;
    asTitleText = XmCreateTextField(dattrib, "asTitleText", args, n);
    XtVaSetValues(asTitleText, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    XtManageChild(asTitleText);

    // The Type row hangs below the text field rather than its label, because the field is the
    // taller of the two.
    asTypeLabel = lWas_RowLabel("asTypeLabel", "Type : ", asTitleText);
    asTypeText = lWas_RowValue("asTypeText", asTypeLabel);
    asCreatorLabel = lWas_RowLabel("asCreatorLabel", "Creator : ", asTypeLabel);
    asCreatorText = lWas_RowValue("asCreatorText", asCreatorLabel);
    asCreatedLabel = lWas_RowLabel("asCreatedLabel", "Created : ", asCreatorLabel);
    asCreatedText = lWas_RowValue("asCreatedText", asCreatedLabel);
    asAttachedLabel = lWas_RowLabel("asAttachedLabel", "Attached : ", asCreatedLabel);
    asAttachedText = lWas_RowValue("asAttachedText", asAttachedLabel);
    asSizeLabel = lWas_RowLabel("asSizeLabel", "Size : ", asAttachedLabel);
    asSizeText = lWas_RowValue("asSizeText", asSizeLabel);

    // All three buttons sit below the last row's label, and their positions 5-30, 37-63 and 70-95
    // leave equal gaps.
    asOKButtonGgt1 = lWas_Button("asOKButtonGgt1", "OK", 5, 30, asSizeLabel);
    asCancelButtonGgt1 = lWas_Button("asCancelButtonGgt1", "Cancel", 37, 63, asSizeLabel);
    asHelpButtonGgt = lWas_Button("asHelpButtonGgt", "Help", 70, 95, asSizeLabel);
    // Return activates OK and Escape activates Cancel, and the title field has the focus when the
    // dialog opens.
    XtVaSetValues(dattrib, XmNdefaultButton, asOKButtonGgt1, XmNcancelButton, asCancelButtonGgt1,
                  XmNinitialFocus, asTitleText, nullptr);
    return dattrib;
}

Widget create_dattrib()
{
    // With no current window, the dialog is parented to the top level instead.
    Widget parent = GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
    // The lambda captures `parent` by reference, which holds only because `UxCreateInstance` calls
    // it before this function returns.
    return UxCreateInstance(&mgDefinition, [&] { return _create_dattrib(parent); });
}

Widget Was_GetAttributesDialog()
{
    return Wgl_NewestBox(&gAttributeBoxes);
}

void asOKButtonGgt1_activateCallback(Widget w, XtPointer clientData, XtPointer)
{
    UTR_FUNC("asOKButtonGgt1_activateCallback");
    // Restores the context of the pressed button's instance, so the statics such as `asTitleText`
    // refer to this dialog's widgets.
    UxPutContext(dattrib, UxGetContext(w));
    Widget dialog = dattrib;
    // The returned string is allocated for the caller and is freed with XtFree once
    // `Sas_UserAttributesOK` has used it.
    char* title = XmTextFieldGetString(asTitleText);
    // The wait state spans the whole OK handling, because it may rename the item at the server.
    Wgl_WaitOn(dialog);
    Sas_UserAttributesOK(title != nullptr ? title : "");
    Wgl_WaitOff(dialog);
    XtFree(title);
    // Result 1 marks OK. Cancel ends the same loop with 2, while Help leaves it running.
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 1);
}

void asCancelButtonGgt1_activateCallback(Widget, XtPointer clientData, XtPointer)
{
    UTR_FUNC("asCancelButtonGgt1_activateCallback");
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 2);
}

void asHelpButtonGgt_activateCallback(Widget w, XtPointer, XtPointer)
{
    UTR_FUNC("asHelpButtonGgt_activateCallback");
    UxPutContext(dattrib, UxGetContext(w));
    Widget dialog = dattrib;
    Wgl_WaitOn(dialog);
    // Help is shown while this dialog stays open, and the loop keeps waiting for OK or Cancel.
    Whp_HelpRequestModal(WAS_HELP_ATTRIBUTES);
    Wgl_WaitOff(dialog);
}

void Was_ShowAttributes(const char* title, const char* type, const char* creator, const char* created,
                        const char* attached, const char* size)
{
    UTR_FUNC("Was_ShowAttributes");
    // Each text is copied with NULL made "", so the caller's buffers may change while the dialog
    // runs.
    auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    szTitle = text(title);
    szType = text(type);
    szCreator = text(creator);
    szCreated = text(created);
    szModified = text(attached);
    szSize = text(size);

    // Dialogs from earlier calls whose loops are over are destroyed here, just before a new one is
    // built. That is why `Was_GetAttributesDialog` keeps returning the last one until then.
    Wgl_DestroyFinishedBoxes(&gAttributeBoxes);
    Widget box = create_dattrib();
    Wgl_KeepBox(&gAttributeBoxes, box);
    // Points the statics at the new instance's widgets before they are filled.
    UxPutContext(dattrib, UxGetContext(box));
    XmTextFieldSetString(asTitleText, szTitle.c_str());
    lWas_SetText(asTypeText, XmNlabelString, szType.c_str());
    lWas_SetText(asCreatorText, XmNlabelString, szCreator.c_str());
    lWas_SetText(asCreatedText, XmNlabelString, szCreated.c_str());
    lWas_SetText(asAttachedText, XmNlabelString, szModified.c_str());
    lWas_SetText(asSizeText, XmNlabelString, szSize.c_str());

    // The loop lives on this stack frame, and its address is the client data of all three
    // callbacks. They must therefore be removed before this function returns.
    ModalLoop loop = {0, 2, 0};
    Widget buttons[3] = {asOKButtonGgt1, asCancelButtonGgt1, asHelpButtonGgt};
    const XtCallbackProc procs[3] = {asOKButtonGgt1_activateCallback, asCancelButtonGgt1_activateCallback,
                                     asHelpButtonGgt_activateCallback};
    for (int i = 0; i < 3; ++i) XtAddCallback(buttons[i], XmNactivateCallback, procs[i], &loop);
    Wgl_RunModalBox(box, &loop);
    // When the box was destroyed during the loop, its buttons and their callbacks are gone with
    // it, so the removal and the hand-back are skipped.
    if (!loop.boxDestroyed) {
        for (int i = 0; i < 3; ++i) XtRemoveCallback(buttons[i], XmNactivateCallback, procs[i], &loop);
        // Marks the box finished, so the next call's `Wgl_DestroyFinishedBoxes` can destroy it.
        Wgl_BoxLoopOver(&gAttributeBoxes, box);
    }
}
