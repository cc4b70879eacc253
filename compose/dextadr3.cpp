// The foreign address dialog: the interface definition "dextadr3" with one
// multi-line field for an address of another mail system (up to 512
// characters). It runs over the full address dialog.
#include "dextadr.h"
#include "dextadr_local.h"

#include "sextaddr.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vmenus.h"
#include "xmwrap.h"

// As in the other dialogs, UX_DEFINITION makes these statics follow the instance context last put.
static Widget dextadr3;
static Widget frame3, form7, HeadingLabel, ErrorFrame, ErrorLabel, MagicSpacer;
static Widget ForeignText;
static Widget coOKButtonGgt1, coCancelButtonGgt1, coHelpButtonGgt1;
UX_DEFINITION(&dextadr3, &frame3, &form7, &HeadingLabel, &ErrorFrame, &ErrorLabel, &MagicSpacer, &ForeignText,
              &coOKButtonGgt1, &coCancelButtonGgt1, &coHelpButtonGgt1)

namespace {

constexpr int HELP_FOREIGN = 5217;

// The only field, dialog field 1.
Widget gFields[1];
WexDialogState gForeign = {SEX_FOREIGNDLG, HELP_FOREIGN, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           gFields, 0};

// The client data is not read, since there is only one field. Both callbacks always pass field 1.
void lWex_ForeignFieldEnter(Widget, XtPointer, XtPointer)
{
    lWex_FieldEnter(&gForeign, 1);
}

void lWex_ForeignFieldChange(Widget, XtPointer, XtPointer)
{
    lWex_FieldChange(&gForeign, 1);
}

void lWex_ForeignAddrOK(Widget, XtPointer, XtPointer)
{
    lWex_OK(&gForeign);
}

void lWex_ForeignAddrCancel(Widget, XtPointer, XtPointer)
{
    lWex_Cancel(&gForeign);
}

void lWex_ForeignAddrHelp(Widget, XtPointer, XtPointer)
{
    lWex_Help(&gForeign);
}

Widget _create_extadr3()
{
    dextadr3 = lWex_CreateDialog("dextadr3", "Foreign Address");
    lWex_BuildFrame(dextadr3, "\nEnter the Foreign Address and press OK :\n", &frame3, &form7, &HeadingLabel,
                    &ErrorFrame, &ErrorLabel);
    Arg args[8];
    Cardinal n = 0;
    // A multi-line text of 8 rows and 64 columns with word wrap, holding up to SEX_MAXFOREIGN
    // characters. It is made here rather than by lWex_TextField, so the mark border is set here
    // too.
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(args[n], XmNmaxLength, SEX_MAXFOREIGN); n++;
    XtSetArg(args[n], XmNcolumns, 64); n++;
    XtSetArg(args[n], XmNrows, 8); n++;
    XtSetArg(args[n], XmNwordWrap, True); n++;
    XtSetArg(args[n], XmNborderWidth, WEX_MARKWIDTH); n++;
    ForeignText = XmCreateText(form7, "ForeignText", args, n);
    // The mark border starts in the form's colour, as lWex_TextField gives its fields.
    lWex_Mark(ForeignText, 0);
    lWex_Place(ForeignText, nullptr, 10, HeadingLabel, 4);
    // Tied at both sides, so the field stretches to 10 pixels from form7's right edge.
    XtVaSetValues(ForeignText, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    lWex_HookField(ForeignText, 1, lWex_ForeignFieldEnter, lWex_ForeignFieldChange);
    XtManageChild(ForeignText);
    MagicSpacer = lWex_Spacer(form7, ForeignText);
    XtManageChild(form7);
    XtManageChild(frame3);

    coOKButtonGgt1 = lWex_BottomButton(dextadr3, frame3, "coOKButtonGgt1", "OK", 10, 30, lWex_ForeignAddrOK);
    XtVaSetValues(coOKButtonGgt1, XmNshowAsDefault, 1, nullptr);
    coCancelButtonGgt1 =
        lWex_BottomButton(dextadr3, frame3, "coCancelButtonGgt1", "Cancel", 40, 60, lWex_ForeignAddrCancel);
    coHelpButtonGgt1 = lWex_BottomButton(dextadr3, frame3, "coHelpButtonGgt1", "Help", 70, 90, lWex_ForeignAddrHelp);
    XtVaSetValues(dextadr3, XmNdefaultButton, coOKButtonGgt1, XmNcancelButton, coCancelButtonGgt1, nullptr);
    return dextadr3;
}

Widget create_extadr3()
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_extadr3(); });
}

}  // namespace

int Wex_InitForeignAddressDlg()
{
    UTR_FUNC("Wex_InitForeignAddressDlg");
    Widget dialog = create_extadr3();
    UxPutContext(dextadr3, UxGetContext(dialog));
    // As with the X.400 dialog, the shell goes into a global, and the full dialog's next build
    // destroys it there.
    GlobalForeignWin = XtParent(dialog);
    gFields[0] = ForeignText;
    gForeign.dialog = dialog;
    gForeign.heading = HeadingLabel;
    gForeign.errorFrame = ErrorFrame;
    gForeign.errorLabel = ErrorLabel;
    gForeign.fieldCount = 1;
    gForeign.result = 0;
    gForeign.errorShown = 0;
    gForeign.loop = nullptr;
    lWex_ClearFields(&gForeign);
    return 0;
}

int Wex_ShowForeignAddressDlg()
{
    UTR_FUNC("Wex_ShowForeignAddressDlg");
    // Before the first build, the call reports Cancel without showing anything.
    if (gForeign.dialog == nullptr) return 2;
    return lWex_Run(&gForeign);
}

int Wex_SetForeignAddrField(int dialogField, const char* text, int inError)
{
    return lWex_SetField(&gForeign, dialogField, text, inError);
}

WexDialogState* lWex_ForeignState()
{
    return &gForeign;
}
