// The full address dialog: the interface definition "dextadr1" with the
// personal and organisational-unit fields of a mail name, and the buttons
// that open the X.400 and foreign address dialogs over it.
#include "dextadr.h"
#include "dextadr_local.h"

#include "sextaddr.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vmenus.h"
#include "xmwrap.h"

// UX_DEFINITION below lists every one of these widget statics. UxPutContext with a dialog's
// context makes them name that dialog's widgets, which is why the code puts the context before
// reading them.
static Widget dextadr1;
static Widget frame3, form7, HeadingLabel, ErrorFrame, ErrorLabel, MagicSpacer;
static Widget SurnameLabel, GivenNameLabel, InitialsLabel, GenerationLabel;
static Widget OrgUnit1Label, OrgUnit2Label, OrgUnit3Label, OrgUnit4Label;
static Widget SurnameText, GivenNameText, InitialsText, GenerationText;
static Widget OrgUnit1Text, OrgUnit2Text, OrgUnit3Text, OrgUnit4Text;
static Widget X400Button, ForeignButton;
static Widget coOKButtonGgt1, coCancelButtonGgt1, coHelpButtonGgt1;
// Builds the mgDefinition that create_extadr1 hands to UxCreateInstance. The statics above are
// saved and restored for each instance through it.
UX_DEFINITION(&dextadr1, &frame3, &form7, &HeadingLabel, &ErrorFrame, &ErrorLabel, &MagicSpacer, &SurnameLabel,
              &GivenNameLabel, &InitialsLabel, &GenerationLabel, &OrgUnit1Label, &OrgUnit2Label, &OrgUnit3Label,
              &OrgUnit4Label, &SurnameText, &GivenNameText, &InitialsText, &GenerationText, &OrgUnit1Text,
              &OrgUnit2Text, &OrgUnit3Text, &OrgUnit4Text, &X400Button, &ForeignButton, &coOKButtonGgt1,
              &coCancelButtonGgt1, &coHelpButtonGgt1)

Widget GlobalX400Win = nullptr;
// Defined beside the full dialog because its build destroys the shells these name and then sets
// both to NULL. Wex_InitX400AddressDlg and Wex_InitForeignAddressDlg then set them to the parents
// of their new dialogs.
Widget GlobalForeignWin = nullptr;

namespace {

constexpr int HELP_FULLADDRESS = 5218;
// Dialog fields 1 to 8 are Surname, Given Name, Initials, Generation and Org Unit 1 to 4, in that
// order. The table in Wex_InitAmberlinAddressDlg must keep this count and order, because the
// shared code reads fields[dialogField - 1].
constexpr int FIELDS = 8;
// The left offset, in pixels, of every field placed by lWex_Row, so that those fields start in one
// column. The generation field is placed after its own label instead.
constexpr int FIELD_LEFT = 130;

Widget gFields[FIELDS];
// Follows the field order of WexDialogState. The widgets stay NULL and fieldCount stays 0 until
// the first Wex_InitAmberlinAddressDlg, so showing the dialog before then gives 2.
WexDialogState gFull = {SEX_FULL, HELP_FULLADDRESS, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, gFields, 0};
// Cleared by the first build. Only later builds destroy the three dialogs of the previous edit.
int gFirstTime = 1;

// Reverses lWex_HookField, which packs the dialog field number into the client data through a
// long. For example, the client data of OrgUnit1Text gives 5.
int lWex_Number(XtPointer clientData)
{
    return static_cast<int>(reinterpret_cast<long>(clientData));
}

// Focus callback of every field. lWex_FieldEnter shows that field's error text in place of the
// heading, or the heading again.
void lWex_AmberlinFieldEnter(Widget, XtPointer clientData, XtPointer)
{
    lWex_FieldEnter(&gFull, lWex_Number(clientData));
}

// Losing-focus callback. lWex_FieldChange hands the field's text to Wex_UserFieldChange with this
// dialog's kind, but only while its loop runs.
void lWex_AmberlinFieldChange(Widget, XtPointer clientData, XtPointer)
{
    lWex_FieldChange(&gFull, lWex_Number(clientData));
}

// OK and Cancel do nothing unless the dialog is running and has no result yet. This holds whether
// they come from the buttons or from Return.
void lWex_AmberlinAddrOK(Widget, XtPointer, XtPointer)
{
    lWex_OK(&gFull);
}

void lWex_AmberlinAddrCancel(Widget, XtPointer, XtPointer)
{
    lWex_Cancel(&gFull);
}

void lWex_AmberlinAddrHelp(Widget, XtPointer, XtPointer)
{
    lWex_Help(&gFull);
}

// Return (or Enter) on the X.400 Address or Foreign Address button: OK, as
// it is from the fields. The button keeps the focus after its dialog has
// closed, and would otherwise take Return to open that dialog again.
void lWex_AmberlinReturn(Widget, XEvent*, String*, Cardinal*)
{
    // Like the OK button, this goes through lWex_OK, so Return is ignored once the dialog has a
    // result or has no running loop.
    lWex_OK(&gFull);
}

// The two buttons are gadgets: their keys reach form7, the manager that
// holds them, and the binding goes there. form7 holds no other button, and
// its fields are widgets that keep their own Return. A key bound on a
// manager is taken from every gadget in it, so the dialog itself, which
// holds OK, Cancel and Help, keeps Motif's own Return: the focused button
// is activated (OK, the default button, when no button has the focus).
void lWex_BindReturn(Widget manager)
{
    // The action is registered and the table parsed only on the first call. Each later build
    // installs the same table on its new form7.
    static XtTranslations keys = nullptr;
    if (keys == nullptr) {
        static XtActionsRec actions[] = {{"dextadr1Return", lWex_AmberlinReturn}};
        XtAppAddActions(XtWidgetToApplicationContext(manager), actions, XtNumber(actions));
        keys = XtParseTranslationTable("<Key>osfActivate: dextadr1Return()\n"
                                       "<Key>Return: dextadr1Return()\n"
                                       "<Key>KP_Enter: dextadr1Return()");
    }
    // Override gives these bindings precedence over the ones form7 already has for the same keys.
    XtOverrideTranslations(manager, keys);
}

void lWex_OpenSub(int kind)
{
    // The two buttons open nothing before the dialog is shown or after OK or Cancel has ended its
    // loop.
    if (gFull.result != 0 || gFull.loop == nullptr) return;
    Widget dialog = gFull.dialog;
    // Wgl_WaitOn and Wgl_WaitOff are paired on the full dialog around Sex_OpenSubWindow. Its
    // result is not used.
    Wgl_WaitOn(dialog);
    (void)Sex_OpenSubWindow(kind);
    Wgl_WaitOff(dialog);
}

void lWex_OpenX400Win(Widget, XtPointer, XtPointer)
{
    lWex_OpenSub(SEX_X400);
}

void lWex_OpenForeignWin(Widget, XtPointer, XtPointer)
{
    lWex_OpenSub(SEX_FOREIGNDLG);
}

// One row: the label at the left, the field in the column, below above.
Widget lWex_Row(Widget* label, const char* labelName, const char* labelText, const char* fieldName, int maxLength,
                int columns, Widget above, int dialogField)
{
    *label = lWex_Label(form7, labelName, labelText);
    // The field goes first, FIELD_LEFT pixels from the form's left and 4 pixels below the given
    // widget. Its label is then tied to the field's top and bottom, so the label stays level with
    // the field whatever its height.
    Widget field = lWex_TextField(form7, fieldName, maxLength, columns);
    lWex_Place(field, nullptr, FIELD_LEFT, above, 4);
    XtVaSetValues(*label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNtopAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, field, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNbottomWidget, field, nullptr);
    // The field takes the given 1-based dialog field number.
    lWex_HookField(field, dialogField, lWex_AmberlinFieldEnter, lWex_AmberlinFieldChange);
    return field;
}

Widget _create_extadr1()
{
    dextadr1 = lWex_CreateDialog("dextadr1", "Full Amberlin Address");
    lWex_BuildFrame(dextadr1, "\nEnter the Amberlin name and address and press OK :\n", &frame3, &form7,
                    &HeadingLabel, &ErrorFrame, &ErrorLabel);
    // The rows are chained, each field serving as the widget above the next row, starting under
    // HeadingLabel. Maximum length equals the number of columns, so a surname of up to 40
    // characters fits in 40 columns.
    SurnameText = lWex_Row(&SurnameLabel, "SurnameLabel", "Surname : ", "SurnameText", 40, 40, HeadingLabel, 1);
    GivenNameText =
        lWex_Row(&GivenNameLabel, "GivenNameLabel", "Given Name : ", "GivenNameText", 16, 16, SurnameText, 2);
    InitialsText = lWex_Row(&InitialsLabel, "InitialsLabel", "Initials : ", "InitialsText", 5, 5, GivenNameText, 3);
    // The generation field to the right of the initials.
    GenerationLabel = lWex_Label(form7, "GenerationLabel", "Generation : ");
    GenerationText = lWex_TextField(form7, "GenerationText", 3, 3);
    // Generation shares the initials row. Its label sits 20 pixels right of InitialsText with the
    // same top and bottom, and the field sits 2 pixels after the label at the same top.
    XtVaSetValues(GenerationLabel, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, InitialsText, XmNleftOffset,
                  20, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, InitialsText, XmNbottomAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, InitialsText, nullptr);
    XtVaSetValues(GenerationText, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, GenerationLabel,
                  XmNleftOffset, 2, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, InitialsText, nullptr);
    // Hooked by hand as dialog field 4, since this field is not built through lWex_Row.
    lWex_HookField(GenerationText, 4, lWex_AmberlinFieldEnter, lWex_AmberlinFieldChange);
    // Org Unit 1 goes below InitialsText, which is also the row of the generation field.
    OrgUnit1Text = lWex_Row(&OrgUnit1Label, "OrgUnit1Label", "Org Unit 1 : ", "OrgUnit1Text", 32, 32, InitialsText, 5);
    OrgUnit2Text = lWex_Row(&OrgUnit2Label, "OrgUnit2Label", "Org Unit 2 : ", "OrgUnit2Text", 32, 32, OrgUnit1Text, 6);
    OrgUnit3Text = lWex_Row(&OrgUnit3Label, "OrgUnit3Label", "Org Unit 3 : ", "OrgUnit3Text", 32, 32, OrgUnit2Text, 7);
    OrgUnit4Text = lWex_Row(&OrgUnit4Label, "OrgUnit4Label", "Org Unit 4 : ", "OrgUnit4Text", 32, 32, OrgUnit3Text, 8);

    X400Button = XmCreatePushButtonGadget(form7, "X400Button", nullptr, 0);
    Vmn_SetLabel(X400Button, "X.400 Address");
    ForeignButton = XmCreatePushButtonGadget(form7, "ForeignButton", nullptr, 0);
    Vmn_SetLabel(ForeignButton, "Foreign Address");
    // With fractionBase 100, positions are percentages of form7's width. The X.400 button spans 15
    // to 45 and the Foreign button spans 55 to 85.
    XtVaSetValues(form7, XmNfractionBase, 100, nullptr);
    XtVaSetValues(X400Button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, OrgUnit4Text, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 15, XmNrightAttachment, XmATTACH_POSITION,
                  XmNrightPosition, 45, nullptr);
    XtVaSetValues(ForeignButton, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, OrgUnit4Text, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 55, XmNrightAttachment, XmATTACH_POSITION,
                  XmNrightPosition, 85, nullptr);
    XtAddCallback(X400Button, XmNactivateCallback, lWex_OpenX400Win, nullptr);
    XtAddCallback(ForeignButton, XmNactivateCallback, lWex_OpenForeignWin, nullptr);
    XtManageChild(X400Button);
    XtManageChild(ForeignButton);
    // The spacer is tied to the form's bottom, 2 pixels under the buttons, so it sets where form7
    // ends.
    MagicSpacer = lWex_Spacer(form7, X400Button);
    XtManageChild(form7);
    XtManageChild(frame3);

    // The bottom row lies on the dialog itself, 5 pixels below frame3. OK spans 10 to 30, Cancel
    // 40 to 60 and Help 70 to 90 of the dialog's fractionBase of 100.
    coOKButtonGgt1 = lWex_BottomButton(dextadr1, frame3, "coOKButtonGgt1", "OK", 10, 30, lWex_AmberlinAddrOK);
    XtVaSetValues(coOKButtonGgt1, XmNshowAsDefault, 1, nullptr);
    coCancelButtonGgt1 =
        lWex_BottomButton(dextadr1, frame3, "coCancelButtonGgt1", "Cancel", 40, 60, lWex_AmberlinAddrCancel);
    coHelpButtonGgt1 = lWex_BottomButton(dextadr1, frame3, "coHelpButtonGgt1", "Help", 70, 90, lWex_AmberlinAddrHelp);
    // Motif activates the default button for Return when no button has the focus, and the cancel
    // button for the osfCancel key.
    XtVaSetValues(dextadr1, XmNdefaultButton, coOKButtonGgt1, XmNcancelButton, coCancelButtonGgt1, nullptr);
    // Bound only on form7, so OK, Cancel and Help keep Motif's own Return.
    lWex_BindReturn(form7);
    return dextadr1;
}

Widget create_extadr1()
{
    // The lambda builds the widgets. UxCreateInstance ties the file's statics to this new
    // instance.
    return UxCreateInstance(&mgDefinition, [&] { return _create_extadr1(); });
}

}  // namespace

int Wex_InitAmberlinAddressDlg()
{
    UTR_FUNC("Wex_InitAmberlinAddressDlg");
    if (gFirstTime == 0) {
        // The dialogs of the previous address edit.
        if (gFull.dialog != nullptr) UxDestroyInterface(gFull.dialog);
        // The X.400 and foreign shells are destroyed here, by the full dialog's build, before
        // their own builds make new ones.
        if (GlobalX400Win != nullptr) UxDestroyInterface(GlobalX400Win);
        if (GlobalForeignWin != nullptr) UxDestroyInterface(GlobalForeignWin);
    }
    gFirstTime = 0;
    GlobalX400Win = nullptr;
    GlobalForeignWin = nullptr;
    Widget dialog = create_extadr1();
    // Points the statics at the new instance before they are copied into gFields and gFull below.
    UxPutContext(dextadr1, UxGetContext(dialog));
    const Widget fields[FIELDS] = {SurnameText,  GivenNameText, InitialsText, GenerationText,
                                   OrgUnit1Text, OrgUnit2Text,  OrgUnit3Text, OrgUnit4Text};
    for (int k = 0; k < FIELDS; ++k) gFields[k] = fields[k];
    gFull.dialog = dialog;
    gFull.heading = HeadingLabel;
    gFull.errorFrame = ErrorFrame;
    gFull.errorLabel = ErrorLabel;
    gFull.fieldCount = FIELDS;
    // With result 0 and no loop, every callback of the new dialog is ignored until lWex_Run starts
    // its loop.
    gFull.result = 0;
    gFull.errorShown = 0;
    gFull.loop = nullptr;
    // Every field starts empty, with its border in the form's colour.
    lWex_ClearFields(&gFull);
    return 0;
}

int Wex_ShowAmberlinAddressDlg()
{
    UTR_FUNC("Wex_ShowAmberlinAddressDlg");
    // Before the first build there is nothing to show, and the call reports Cancel.
    if (gFull.dialog == nullptr) return 2;
    return lWex_Run(&gFull);
}

int Wex_SetAmberlinAddrField(int dialogField, const char* text, int inError)
{
    return lWex_SetField(&gFull, dialogField, text, inError);
}

WexDialogState* lWex_FullState()
{
    return &gFull;
}

Widget Wex_GetButton(int kind, int button)
{
    WexDialogState* state = lWex_State(kind);
    if (state == nullptr || state->dialog == nullptr) return nullptr;
    // The full dialog's context is put so that X400Button and ForeignButton name its widgets. For
    // the other kinds, buttons 4 and 5 fall to the range check and give NULL.
    if (kind == SEX_FULL) {
        UxPutContext(dextadr1, UxGetContext(state->dialog));
        if (button == 4) return X400Button;
        if (button == 5) return ForeignButton;
    }
    if (button < 1 || button > 3) return nullptr;
    const char* names[3] = {"coOKButtonGgt1", "coCancelButtonGgt1", "coHelpButtonGgt1"};
    // The three dialogs use the same button names, so the lookup by name serves every kind. For
    // example, button 2 finds "coCancelButtonGgt1".
    return XtNameToWidget(state->dialog, names[button - 1]);
}
