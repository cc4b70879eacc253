// The X.400 address dialog: the interface definition "dextadr2" with the
// organisation, country, domains, X.121 address, identifiers and the four
// domain-defined attributes of a mail name. It runs over the full address
// dialog.
#include "dextadr.h"
#include "dextadr_local.h"

#include "sextaddr.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vmenus.h"
#include "xmwrap.h"

// As in dextadr1, UX_DEFINITION below makes these statics follow the context last put with
// UxPutContext.
static Widget dextadr2;
static Widget frame3, form7, HeadingLabel, ErrorFrame, ErrorLabel, MagicSpacer;
static Widget OrgNameLabel, CountryLabel, AdminDomainLabel, PrivateDomainLabel, X121AddressLabel, UAIdentifierLabel,
    TermIdLabel;
static Widget OrgNameText, CountryText, AdminDomainText, PrivateDomainText, X121AddressText, UAIdentifierText,
    TermIdText;
static Widget DDALabel, DDANoLabel, DDATypeLabel, DDAValueLabel;
static Widget DDARow1, DDARow2, DDARow3, DDARow4;
static Widget DDAType1, DDAType2, DDAType3, DDAType4;
static Widget DDAValue1, DDAValue2, DDAValue3, DDAValue4;
static Widget coOKButtonGgt1, coCancelButtonGgt1, coHelpButtonGgt1;
UX_DEFINITION(&dextadr2, &frame3, &form7, &HeadingLabel, &ErrorFrame, &ErrorLabel, &MagicSpacer, &OrgNameLabel,
              &CountryLabel, &AdminDomainLabel, &PrivateDomainLabel, &X121AddressLabel, &UAIdentifierLabel,
              &TermIdLabel, &OrgNameText, &CountryText, &AdminDomainText, &PrivateDomainText, &X121AddressText,
              &UAIdentifierText, &TermIdText, &DDALabel, &DDANoLabel, &DDATypeLabel, &DDAValueLabel, &DDARow1,
              &DDARow2, &DDARow3, &DDARow4, &DDAType1, &DDAType2, &DDAType3, &DDAType4, &DDAValue1, &DDAValue2,
              &DDAValue3, &DDAValue4, &coOKButtonGgt1, &coCancelButtonGgt1, &coHelpButtonGgt1)

namespace {

constexpr int HELP_X400 = 5521;
// Dialog fields 1 to 7 are the named fields, and 8 to 15 are the four attribute rows, each with a
// type then a value. Row n's type is field 2n + 6 and its value is 2n + 7; for example, row 4 has
// 14 and 15.
constexpr int FIELDS = 15;
// The left offset of the named fields placed by lWex_Row.
constexpr int FIELD_LEFT = 150;
// The left offset shared by each attribute type field and the "Type : " heading, so the types line
// up under that heading.
constexpr int TYPE_LEFT = 50;

Widget gFields[FIELDS];
// Same shape as gFull. The widgets and fieldCount are filled by Wex_InitX400AddressDlg.
WexDialogState gX400 = {SEX_X400, HELP_X400, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, gFields, 0};

int lWex_Number(XtPointer clientData)
{
    return static_cast<int>(reinterpret_cast<long>(clientData));
}

void lWex_X400FieldEnter(Widget, XtPointer clientData, XtPointer)
{
    lWex_FieldEnter(&gX400, lWex_Number(clientData));
}

void lWex_X400FieldChange(Widget, XtPointer clientData, XtPointer)
{
    lWex_FieldChange(&gX400, lWex_Number(clientData));
}

void lWex_X400AddrOK(Widget, XtPointer, XtPointer)
{
    lWex_OK(&gX400);
}

void lWex_X400AddrCancel(Widget, XtPointer, XtPointer)
{
    lWex_Cancel(&gX400);
}

void lWex_X400AddrHelp(Widget, XtPointer, XtPointer)
{
    lWex_Help(&gX400);
}

// Every field of this dialog is created and hooked here, with its 1-based dialog field number.
Widget lWex_Field(const char* name, int maxLength, int columns, int dialogField)
{
    Widget field = lWex_TextField(form7, name, maxLength, columns);
    lWex_HookField(field, dialogField, lWex_X400FieldEnter, lWex_X400FieldChange);
    return field;
}

// A label level with the field, at the left or after a widget.
void lWex_LabelBeside(Widget label, Widget field, Widget after)
{
    // With a widget given, the label goes 20 pixels to its right. Otherwise it goes 10 pixels from
    // the form's left.
    if (after != nullptr) {
        XtVaSetValues(label, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, after, XmNleftOffset, 20, nullptr);
    } else {
        XtVaSetValues(label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    }
    // Tying top and bottom to the field keeps the label level with the field.
    XtVaSetValues(label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, field, XmNbottomAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, field, nullptr);
}

// A row: label at the left, field in the column below above.
Widget lWex_Row(Widget* label, const char* labelName, const char* labelText, const char* fieldName, int maxLength,
                int columns, Widget above, int dialogField)
{
    *label = lWex_Label(form7, labelName, labelText);
    // The field goes FIELD_LEFT pixels from the left and 4 pixels below the given widget, and its
    // label sits level with it at the form's left.
    Widget field = lWex_Field(fieldName, maxLength, columns, dialogField);
    lWex_Place(field, nullptr, FIELD_LEFT, above, 4);
    lWex_LabelBeside(*label, field, nullptr);
    return field;
}

// One attribute row: its number, type and value, below above.
Widget lWex_AttributeRow(Widget* rowLabel, const char* rowName, const char* number, Widget* type,
                         const char* typeName, Widget* value, const char* valueName, Widget above, int dialogField)
{
    *rowLabel = lWex_Label(form7, rowName, number);
    *type = lWex_Field(typeName, 8, 8, dialogField);
    *value = lWex_Field(valueName, 128, 40, dialogField + 1);
    // The type field (8 characters) sits at TYPE_LEFT, and the value field (up to 128 characters
    // in 40 columns) sits 10 pixels after it, both under the same widget. The function returns the
    // type field as the widget above the next row.
    lWex_Place(*type, nullptr, TYPE_LEFT, above, 4);
    lWex_Place(*value, *type, 10, above, 4);
    lWex_LabelBeside(*rowLabel, *type, nullptr);
    return *type;
}

Widget _create_extadr2()
{
    dextadr2 = lWex_CreateDialog("dextadr2", "X.400 Address");
    lWex_BuildFrame(dextadr2, "\nEnter the X.400 Address and press OK :\n", &frame3, &form7, &HeadingLabel,
                    &ErrorFrame, &ErrorLabel);
    // The named rows are chained, each field serving as the widget above the next, starting under
    // HeadingLabel.
    OrgNameText = lWex_Row(&OrgNameLabel, "OrgNameLabel", "Org Name : ", "OrgNameText", 64, 40, HeadingLabel, 1);
    CountryText = lWex_Row(&CountryLabel, "CountryLabel", "Country : ", "CountryText", 3, 3, OrgNameText, 2);
    // The administration domain beside the country.
    AdminDomainLabel = lWex_Label(form7, "AdminDomainLabel", "Admin Domain : ");
    // Admin Domain is field 3 and sits on the country row. Its label is 20 pixels right of
    // CountryText, and its field is 2 pixels after the label at CountryText's top.
    AdminDomainText = lWex_Field("AdminDomainText", 16, 16, 3);
    lWex_LabelBeside(AdminDomainLabel, CountryText, CountryText);
    XtVaSetValues(AdminDomainText, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, AdminDomainLabel,
                  XmNleftOffset, 2, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, CountryText, nullptr);
    // Private Domain goes below CountryText, which is also the row of the admin domain.
    PrivateDomainText = lWex_Row(&PrivateDomainLabel, "PrivateDomainLabel", "Private Domain : ",
                                 "PrivateDomainText", 16, 16, CountryText, 4);
    X121AddressText = lWex_Row(&X121AddressLabel, "X121AddressLabel", "X.121 Address : ", "X121AddressText", 15, 15,
                               PrivateDomainText, 5);
    UAIdentifierText = lWex_Row(&UAIdentifierLabel, "UAIdentifierLabel", "UA Unique Address : ", "UAIdentifierText",
                                32, 32, X121AddressText, 6);
    TermIdText = lWex_Row(&TermIdLabel, "TermIdLabel", "Term Id : ", "TermIdText", 24, 24, UAIdentifierText, 7);

    DDALabel = lWex_Label(form7, "DDALabel", "X.400 Domain Define Attributes : ");
    // The attribute heading sits 12 pixels below the last named row. The "No. " and "Type : "
    // headings go 4 pixels under it, at 10 pixels and at TYPE_LEFT.
    lWex_Place(DDALabel, nullptr, 10, TermIdText, 12);
    DDANoLabel = lWex_Label(form7, "DDANoLabel", "No. ");
    lWex_Place(DDANoLabel, nullptr, 10, DDALabel, 4);
    DDATypeLabel = lWex_Label(form7, "DDATypeLabel", "Type : ");
    lWex_Place(DDATypeLabel, nullptr, TYPE_LEFT, DDALabel, 4);
    // The first attribute row takes fields 8 and 9, below the "No. " heading.
    Widget above = lWex_AttributeRow(&DDARow1, "DDARow1", "1", &DDAType1, "DDAType1", &DDAValue1, "DDAValue1",
                                     DDANoLabel, 8);
    // This heading needs DDAValue1 for its left edge, so it is made after row 1. Its top matches
    // the other column headings, 4 pixels under DDALabel.
    DDAValueLabel = lWex_Label(form7, "DDAValueLabel", "Value : ");
    XtVaSetValues(DDAValueLabel, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, DDAValue1,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, DDALabel, XmNtopOffset, 4, nullptr);
    // Each returned type field is the widget above the next row, which takes the next pair of
    // fields.
    above = lWex_AttributeRow(&DDARow2, "DDARow2", "2", &DDAType2, "DDAType2", &DDAValue2, "DDAValue2", above, 10);
    above = lWex_AttributeRow(&DDARow3, "DDARow3", "3", &DDAType3, "DDAType3", &DDAValue3, "DDAValue3", above, 12);
    above = lWex_AttributeRow(&DDARow4, "DDARow4", "4", &DDAType4, "DDAType4", &DDAValue4, "DDAValue4", above, 14);
    MagicSpacer = lWex_Spacer(form7, above);
    XtManageChild(form7);
    XtManageChild(frame3);

    coOKButtonGgt1 = lWex_BottomButton(dextadr2, frame3, "coOKButtonGgt1", "OK", 10, 30, lWex_X400AddrOK);
    XtVaSetValues(coOKButtonGgt1, XmNshowAsDefault, 1, nullptr);
    coCancelButtonGgt1 =
        lWex_BottomButton(dextadr2, frame3, "coCancelButtonGgt1", "Cancel", 40, 60, lWex_X400AddrCancel);
    coHelpButtonGgt1 = lWex_BottomButton(dextadr2, frame3, "coHelpButtonGgt1", "Help", 70, 90, lWex_X400AddrHelp);
    // This dialog has no Return binding, so Return activates the focused button, or OK when no
    // button has the focus.
    XtVaSetValues(dextadr2, XmNdefaultButton, coOKButtonGgt1, XmNcancelButton, coCancelButtonGgt1, nullptr);
    return dextadr2;
}

Widget create_extadr2()
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_extadr2(); });
}

}  // namespace

int Wex_InitX400AddressDlg()
{
    UTR_FUNC("Wex_InitX400AddressDlg");
    Widget dialog = create_extadr2();
    UxPutContext(dextadr2, UxGetContext(dialog));
    // The shell, not the form, is kept in GlobalX400Win. The next build of the full dialog
    // destroys it through that variable.
    GlobalX400Win = XtParent(dialog);
    const Widget fields[FIELDS] = {OrgNameText, CountryText, AdminDomainText, PrivateDomainText, X121AddressText,
                                   UAIdentifierText, TermIdText, DDAType1, DDAValue1, DDAType2, DDAValue2,
                                   DDAType3, DDAValue3, DDAType4, DDAValue4};
    // The order follows the dialog field numbers, since the shared code reads fields[dialogField -
    // 1].
    for (int k = 0; k < FIELDS; ++k) gFields[k] = fields[k];
    gX400.dialog = dialog;
    gX400.heading = HeadingLabel;
    gX400.errorFrame = ErrorFrame;
    gX400.errorLabel = ErrorLabel;
    gX400.fieldCount = FIELDS;
    gX400.result = 0;
    gX400.errorShown = 0;
    gX400.loop = nullptr;
    lWex_ClearFields(&gX400);
    return 0;
}

int Wex_ShowX400AddressDlg()
{
    UTR_FUNC("Wex_ShowX400AddressDlg");
    // Before the first build, the call reports Cancel without showing anything.
    if (gX400.dialog == nullptr) return 2;
    return lWex_Run(&gX400);
}

int Wex_SetX400AddrField(int dialogField, const char* text, int inError)
{
    return lWex_SetField(&gX400, dialogField, text, inError);
}

WexDialogState* lWex_X400State()
{
    return &gX400;
}
