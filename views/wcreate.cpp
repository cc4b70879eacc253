// The item dialogs' views: the interface definitions "dcreate", "dimport"
// and "dexport". Each definition keeps its widget variables in a namespace
// of its own, so that the widgets may carry the same instance names.
#include "wcreate.h"

#include "catalog.h"
#include "screate.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/FileSB.h>

#include <cstring>

namespace {

// New dialogs hang under the window that is current when they are made, and under the
// application's top-level widget when none is.
Widget lWcr_Parent()
{
    return GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
}

// A NULL text is set as the empty string; the compound string is freed right after the set, so
// each call leaves none behind.
void lWcr_SetText(Widget w, const char* resource, const char* text)
{
    XmString value = XmStringCreateLtoR(text != nullptr ? text : "", XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, resource, value, nullptr);
    XmStringFree(value);
}

// count NUL-terminated names back to back into the list, at most
// SCR_MAXNAMES.
void lWcr_FillList(Widget list, const char* names, int count)
{
    // Names past SCR_MAXNAMES are not shown even when the caller passes more.
    if (count > SCR_MAXNAMES) count = SCR_MAXNAMES;
    // The list is emptied first, so a refill replaces the old types instead of adding to them.
    XmListDeleteAllItems(list);
    const char* name = names;
    // The names lie back to back, each after the terminator of the one before: for "Text\0Sheet\0"
    // with count 2, the first pass adds "Text" and moves 5 bytes on, the second adds "Sheet".
    for (int i = 0; i < count && name != nullptr; ++i) {
        XmString item = XmStringCreateLtoR(name, XmFONTLIST_DEFAULT_TAG);
        Wgl_AddListItems(list, &item, 1, 0);
        XmStringFree(item);
        name += std::strlen(name) + 1;
    }
}

// The first selected position of the list, 0 when none.
int lWcr_FirstSelected(Widget list)
{
    int* positions = nullptr;
    int count = 0;
    // XmListGetSelectedPos returns False when nothing is selected; the positions it gives are
    // 1-based, so 0 can stand for no choice.
    if (!XmListGetSelectedPos(list, &positions, &count)) return 0;
    const int first = count > 0 ? positions[0] : 0;
    // The position array belongs to the caller once returned and is freed here, also when it held
    // several entries.
    XtFree(reinterpret_cast<char*>(positions));
    return first;
}

// The text of a compound-string resource (XtMalloc), NULL when it cannot
// be converted.
char* lWcr_TextOf(Widget w, const char* resource)
{
    XmString value = nullptr;
    XtVaGetValues(w, resource, &value, nullptr);
    if (value == nullptr) return nullptr;
    char* text = nullptr;
    // On a failed conversion the caller gets NULL; on success it owns the text and frees it with
    // XtFree.
    if (!XmStringGetLtoR(value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text)) text = nullptr;
    XmStringFree(value);
    return text;
}

// The name field and the type list below it, in the create dialog's form
// and in the import dialog's work area.
struct NameAndTypes {
    // The label left of the name field.
    Widget titleLabel;
    Widget nameText;
    Widget typeLabel;
    // The list itself; its parent is the scrolled window, which is the form's child and takes the
    // form attachments.
    Widget typesList;
};

// Lays out a label at the top left, the name field to its right reaching the form's right edge,
// the type label under the field and the type list under that, visibleTypes rows high; the list's
// bottom attachment is left to the caller, since the two dialogs end it differently.
NameAndTypes lWcr_BuildNameAndTypes(Widget form, int visibleTypes)
{
    NameAndTypes out{};
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 15); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 10); n++;
    out.titleLabel = XmCreateLabelGadget(form, "crTitleLabel", args, n);
    lWcr_SetText(out.titleLabel, XmNlabelString, "New Item Name : ");
    XtManageChild(out.titleLabel);

    // The argument count starts again for each widget, so one array serves all four.
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNleftWidget, out.titleLabel); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    XtSetArg(args[n], XmNcolumns, 30); n++;
    out.nameText = XmCreateTextField(form, "crNewNameText", args, n);
    XtManageChild(out.nameText);

    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, out.nameText); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 10); n++;
    out.typeLabel = XmCreateLabelGadget(form, "labelGadget1", args, n);
    lWcr_SetText(out.typeLabel, XmNlabelString, "New Item Type :");
    XtManageChild(out.typeLabel);

    n = 0;
    // Browse selection allows one type at a time, so the first selected position is the user's
    // only choice.
    XtSetArg(args[n], XmNvisibleItemCount, visibleTypes); n++;
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT); n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    out.typesList = XmCreateScrolledList(form, "crTypesList", args, n);
    // XmCreateScrolledList returns the list, but the form lays out its scrolled-window parent, so
    // the attachments are set there.
    Widget scrolled = XtParent(out.typesList);
    XtVaSetValues(scrolled, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, out.typeLabel, XmNtopOffset, 5,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, nullptr);
    XtManageChild(out.typesList);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// "dcreate": Create New Item.

namespace dcreate_definition {

// These variables point at the widgets of whichever dcreate instance was last put in context; the
// handlers call UxPutContext with the pressed widget's context before reading them.
static Widget dcreate;
static Widget crTitleLabel;
static Widget crNewNameText;
static Widget labelGadget1;
static Widget crTypesList;
static Widget coOKButtonGgt1;
static Widget coCancelButtonGgt1;
static Widget coHelpButtonGgt1;
UX_DEFINITION(&dcreate, &crTitleLabel, &crNewNameText, &labelGadget1, &crTypesList, &coOKButtonGgt1,
              &coCancelButtonGgt1, &coHelpButtonGgt1)

static ModalBoxKeeper gCreateBoxes;

// Positions count on the dialog's fraction base of 100: "Create" spans 5 to 30, "Done" 37 to 63,
// "Help" 70 to 95.
static Widget lWcr_Button(const char* name, const char* label, int left, int right)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 10); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    Widget button = XmCreatePushButtonGadget(dcreate, name, args, n);
    lWcr_SetText(button, XmNlabelString, label);
    XtManageChild(button);
    return button;
}

// autoUnmanage is off, so pressing a button does not pop the dialog down; it stays until its modal
// loop is ended.
static Widget _create_dcreate(Widget parent)
{
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    dcreate = XmCreateFormDialog(parent, "dcreate", args, n);
    lWcr_SetText(dcreate, XmNdialogTitle, "Create New Item");
    MGInstallMwmCloseCallback(XtParent(dcreate));

    const NameAndTypes fields = lWcr_BuildNameAndTypes(dcreate, 10);
    crTitleLabel = fields.titleLabel;
    crNewNameText = fields.nameText;
    labelGadget1 = fields.typeLabel;
    crTypesList = fields.typesList;

    coOKButtonGgt1 = lWcr_Button("coOKButtonGgt1", "Create", 5, 30);
    coCancelButtonGgt1 = lWcr_Button("coCancelButtonGgt1", "Done", 37, 63);
    coHelpButtonGgt1 = lWcr_Button("coHelpButtonGgt1", "Help", 70, 95);
    // Attached above the buttons, the list's scrolled window stretches between the type label and
    // the button row.
    XtVaSetValues(XtParent(crTypesList), XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, coOKButtonGgt1,
                  XmNbottomOffset, 10, nullptr);
    // Enter in the dialog activates Create and Escape activates Done; typing starts in the name
    // field.
    XtVaSetValues(dcreate, XmNdefaultButton, coOKButtonGgt1, XmNcancelButton, coCancelButtonGgt1,
                  XmNinitialFocus, crNewNameText, nullptr);
    return dcreate;
}

// The dialog stays open after a create, so several items can be made in one run of the box.
static void lWcr_UserCreate(Widget w)
{
    UTR_FUNC("lWcr_UserCreate");
    // Several dialogs may be kept at once; taking the context from the pressed widget makes
    // crNewNameText and crTypesList this box's own.
    UxPutContext(dcreate, UxGetContext(w));
    Widget dialog = dcreate;
    char* name = XmTextFieldGetString(crNewNameText);
    const int choice = lWcr_FirstSelected(crTypesList);
    Wgl_WaitOn(dialog);
    // No selection gives choice 0, and a NULL name goes on as the empty string.
    Scr_UserCreate(choice, name != nullptr ? name : "");
    Wgl_WaitOff(dialog);
    XtFree(name);
}

static void lWcr_UserHelp(Widget w)
{
    UTR_FUNC("lWcr_UserHelp");
    UxPutContext(dcreate, UxGetContext(w));
    Widget dialog = dcreate;
    Wgl_WaitOn(dialog);
    Whp_HelpRequestModal(WCR_HELP_CREATE);
    Wgl_WaitOff(dialog);
}

}  // namespace dcreate_definition

using namespace dcreate_definition;

// The loop arrives as client data but only Done needs it.
void coOKButtonGgt1_activateCallback(Widget w, XtPointer, XtPointer)
{
    lWcr_UserCreate(w);
}

// Ends the dialog's modal loop with 0; Create and Help never end it.
void coCancelButtonGgt1_activateCallback(Widget, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWcr_UserDone");
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 0);
}

void coHelpButtonGgt1_activateCallback(Widget w, XtPointer, XtPointer)
{
    lWcr_UserHelp(w);
}

Widget create_dcreate()
{
    Widget parent = lWcr_Parent();
    return UxCreateInstance(&dcreate_definition::mgDefinition, [&] { return _create_dcreate(parent); });
}

// The most recently kept create dialog.
Widget Wcr_GetCreateDialog()
{
    return Wgl_NewestBox(&gCreateBoxes);
}

// Blocks in the modal loop until Done or the box is destroyed; boxes whose loops are over are
// destroyed first, before the new one is made.
void Wcr_ShowCreateDialog(const char* names, int count)
{
    UTR_FUNC("Wcr_ShowCreateDialog");
    Wgl_DestroyFinishedBoxes(&gCreateBoxes);
    Widget box = create_dcreate();
    Wgl_KeepBox(&gCreateBoxes, box);
    UxPutContext(dcreate, UxGetContext(box));
    lWcr_FillList(crTypesList, names, count);

    // The loop lives on this stack frame, so the callbacks that point at it are removed before
    // returning; a box destroyed during the loop took its callbacks with it, and nothing is left
    // to remove.
    ModalLoop loop = {0, 0, 0};
    Widget buttons[3] = {coOKButtonGgt1, coCancelButtonGgt1, coHelpButtonGgt1};
    const XtCallbackProc procs[3] = {coOKButtonGgt1_activateCallback, coCancelButtonGgt1_activateCallback,
                                     coHelpButtonGgt1_activateCallback};
    for (int i = 0; i < 3; ++i) XtAddCallback(buttons[i], XmNactivateCallback, procs[i], &loop);
    Wgl_RunModalBox(box, &loop);
    if (!loop.boxDestroyed) {
        for (int i = 0; i < 3; ++i) XtRemoveCallback(buttons[i], XmNactivateCallback, procs[i], &loop);
        Wgl_BoxLoopOver(&gCreateBoxes, box);
    }
}

// ---------------------------------------------------------------------------
// "dimport": Copy From File To New Item.

namespace dimport_definition {

// The same instance names as in dcreate, kept apart by this namespace.
static Widget dimport;
static Widget form2;
static Widget crTitleLabel;
static Widget crNewNameText;
static Widget labelGadget1;
static Widget crTypesList;
UX_DEFINITION(&dimport, &form2, &crTitleLabel, &crNewNameText, &labelGadget1, &crTypesList)

static ModalBoxKeeper gImportBoxes;

// The form added to the file selection dialog becomes its work area, holding the name and type
// fields next to the file lists.
static Widget _create_dimport(Widget parent)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    dimport = XmCreateFileSelectionDialog(parent, "dimport", args, n);
    lWcr_SetText(dimport, XmNdialogTitle, "Copy From File To New Item");
    lWcr_SetText(dimport, XmNokLabelString, "Copy File");
    lWcr_SetText(dimport, XmNcancelLabelString, "Done");
    lWcr_SetText(dimport, XmNselectionLabelString, "File Selected To Copy");
    lWcr_SetText(dimport, XmNfilterLabelString, Cat_Text(CAT_SET_UI, 3201));
    lWcr_SetText(dimport, XmNdirListLabelString, Cat_Text(CAT_SET_UI, 3202));
    lWcr_SetText(dimport, XmNfileListLabelString, Cat_Text(CAT_SET_UI, 3203));
    lWcr_SetText(dimport, XmNapplyLabelString, Cat_Text(CAT_SET_UI, 3204));
    lWcr_SetText(dimport, XmNhelpLabelString, Cat_Text(CAT_SET_UI, 3205));
    MGInstallMwmCloseCallback(XtParent(dimport));

    form2 = XmCreateForm(dimport, "form2", nullptr, 0);
    const NameAndTypes fields = lWcr_BuildNameAndTypes(form2, 6);
    crTitleLabel = fields.titleLabel;
    crNewNameText = fields.nameText;
    labelGadget1 = fields.typeLabel;
    crTypesList = fields.typesList;
    // The form holds no buttons, so the list reaches down to the form's bottom.
    XtVaSetValues(XtParent(crTypesList), XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(form2);
    // Focus goes first to the work area and there to the name field.
    XtVaSetValues(dimport, XmNinitialFocus, form2, nullptr);
    XtVaSetValues(form2, XmNinitialFocus, crNewNameText, nullptr);
    return dimport;
}

// Unlike create, the wait state begins before the fields are read; all strings are freed after the
// import returns.
static void lWcr_UserImport(Widget w)
{
    UTR_FUNC("lWcr_UserImport");
    UxPutContext(dimport, UxGetContext(w));
    Widget dialog = dimport;
    Wgl_WaitOn(dialog);
    char* name = XmTextFieldGetString(crNewNameText);
    // The dialog's selection text: the path typed or picked from the lists.
    char* path = lWcr_TextOf(dialog, XmNtextString);
    const int choice = lWcr_FirstSelected(crTypesList);
    Scr_UserImport(choice, name != nullptr ? name : "", path != nullptr ? path : "");
    XtFree(path);
    XtFree(name);
    Wgl_WaitOff(dialog);
}

static void lWcr_UserHelpImport(Widget w)
{
    UTR_FUNC("lWcr_UserHelpImport");
    UxPutContext(dimport, UxGetContext(w));
    Widget dialog = dimport;
    Wgl_WaitOn(dialog);
    Whp_HelpRequestModal(WCR_HELP_IMPORT);
    Wgl_WaitOff(dialog);
}

}  // namespace dimport_definition

using namespace dimport_definition;

void dimport_okCallback(Widget w, XtPointer, XtPointer)
{
    lWcr_UserImport(w);
}

// Ends the import dialog's loop with 0.
void dimport_cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWcr_UserDoneImport");
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 0);
}

void dimport_helpCallback(Widget w, XtPointer, XtPointer)
{
    lWcr_UserHelpImport(w);
}

Widget create_dimport()
{
    Widget parent = lWcr_Parent();
    return UxCreateInstance(&dimport_definition::mgDefinition, [&] { return _create_dimport(parent); });
}

Widget Wcr_GetImportDialog()
{
    return Wgl_NewestBox(&gImportBoxes);
}

void Wcr_ShowImportDialog(const char* names, int count)
{
    UTR_FUNC("Wcr_ShowImportDialog");
    Wgl_DestroyFinishedBoxes(&gImportBoxes);
    Widget box = create_dimport();
    Wgl_KeepBox(&gImportBoxes, box);
    UxPutContext(dimport, UxGetContext(box));
    // Qualified because both dialogs' namespaces are in use here and each has a crTypesList.
    lWcr_FillList(dimport_definition::crTypesList, names, count);

    ModalLoop loop = {0, 0, 0};
    // The file selection box raises these itself for its OK, Cancel and Help buttons.
    XtAddCallback(box, XmNokCallback, dimport_okCallback, &loop);
    XtAddCallback(box, XmNcancelCallback, dimport_cancelCallback, &loop);
    XtAddCallback(box, XmNhelpCallback, dimport_helpCallback, &loop);
    Wgl_RunModalBox(box, &loop);
    if (!loop.boxDestroyed) {
        XtRemoveCallback(box, XmNokCallback, dimport_okCallback, &loop);
        XtRemoveCallback(box, XmNcancelCallback, dimport_cancelCallback, &loop);
        XtRemoveCallback(box, XmNhelpCallback, dimport_helpCallback, &loop);
        Wgl_BoxLoopOver(&gImportBoxes, box);
    }
}

// ---------------------------------------------------------------------------
// "dexport": the file chooser.

namespace dexport_definition {

static Widget dexport;
UX_DEFINITION(&dexport)

static ModalBoxKeeper gExportBoxes;

// One run of the chooser: its loop, its help topic and the chosen path.
struct ExportRun {
    // The modal loop of this run.
    ModalLoop loop;
    // The help topic shown by the Help button.
    int gExportHelpContext;
    // The chosen path, allocated by lWcr_TextOf; NULL after Cancel or when no OK came.
    char* gszResult;
};

// Only fixed texts are set here; the title and the other labels are set for each run.
static Widget _create_dexport(Widget parent)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    dexport = XmCreateFileSelectionDialog(parent, "dexport", args, n);
    lWcr_SetText(dexport, XmNdialogTitle, "Choose File");
    lWcr_SetText(dexport, XmNcancelLabelString, "Cancel");
    lWcr_SetText(dexport, XmNokLabelString, "Copy To File");
    MGInstallMwmCloseCallback(XtParent(dexport));
    return dexport;
}

}  // namespace dexport_definition

using namespace dexport_definition;

// Walks up from the callback widget to the nearest file selection box, the widget itself when it
// is one, to read its selection text.
void dexport_okCallback(Widget w, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWdg_UserExport");
    ExportRun* run = static_cast<ExportRun*>(clientData);
    Widget dialog = w;
    while (dialog != nullptr && !XmIsFileSelectionBox(dialog)) dialog = XtParent(dialog);
    // Freeing the earlier path keeps a second OK from leaking the first one.
    XtFree(run->gszResult);
    run->gszResult = dialog != nullptr ? lWcr_TextOf(dialog, XmNtextString) : nullptr;
    // Ends the loop with 1; Cancel ends it with 2.
    Wgl_EndModalLoop(&run->loop, 1);
}

void dexport_cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWdg_UserDoneExport");
    ExportRun* run = static_cast<ExportRun*>(clientData);
    XtFree(run->gszResult);
    run->gszResult = nullptr;
    Wgl_EndModalLoop(&run->loop, 2);
}

// Help leaves the loop running; only the wait state brackets the help request.
void dexport_helpCallback(Widget w, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWdg_UserHelpExport");
    ExportRun* run = static_cast<ExportRun*>(clientData);
    Widget dialog = w;
    while (dialog != nullptr && !XmIsFileSelectionBox(dialog)) dialog = XtParent(dialog);
    Wgl_WaitOn(dialog);
    Whp_HelpRequestModal(run->gExportHelpContext);
    Wgl_WaitOff(dialog);
}

Widget create_dexport()
{
    Widget parent = lWcr_Parent();
    return UxCreateInstance(&dexport_definition::mgDefinition, [&] { return _create_dexport(parent); });
}

Widget Wdg_GetExportDialog()
{
    return Wgl_NewestBox(&gExportBoxes);
}

// Returns the chosen path or NULL; the caller owns the result and frees it with XtFree. A NULL
// label is set as the empty string.
char* Wdg_ShowExportDialog(const char* title, const char* selectionLabel, const char* okLabel, int helpContext)
{
    UTR_FUNC("Wdg_ShowExportDialog");
    Wgl_DestroyFinishedBoxes(&gExportBoxes);
    Widget box = create_dexport();
    Wgl_KeepBox(&gExportBoxes, box);
    lWcr_SetText(box, XmNdialogTitle, title);
    lWcr_SetText(box, XmNselectionLabelString, selectionLabel);
    lWcr_SetText(box, XmNokLabelString, okLabel);
    lWcr_SetText(box, XmNfilterLabelString, Cat_Text(CAT_SET_UI, 3101));
    lWcr_SetText(box, XmNdirListLabelString, Cat_Text(CAT_SET_UI, 3102));
    lWcr_SetText(box, XmNfileListLabelString, Cat_Text(CAT_SET_UI, 3103));
    lWcr_SetText(box, XmNapplyLabelString, Cat_Text(CAT_SET_UI, 3104));
    lWcr_SetText(box, XmNhelpLabelString, Cat_Text(CAT_SET_UI, 3105));

    // The result starts as NULL, so a loop that ends without OK returns NULL.
    ExportRun run = {{0, 2, 0}, helpContext, nullptr};
    XtAddCallback(box, XmNokCallback, dexport_okCallback, &run);
    XtAddCallback(box, XmNcancelCallback, dexport_cancelCallback, &run);
    XtAddCallback(box, XmNhelpCallback, dexport_helpCallback, &run);
    Wgl_RunModalBox(box, &run.loop);
    if (!run.loop.boxDestroyed) {
        XtRemoveCallback(box, XmNokCallback, dexport_okCallback, &run);
        XtRemoveCallback(box, XmNcancelCallback, dexport_cancelCallback, &run);
        XtRemoveCallback(box, XmNhelpCallback, dexport_helpCallback, &run);
        Wgl_BoxLoopOver(&gExportBoxes, box);
    }
    // The path is the run's own allocation, so it stays valid after the box is gone.
    return run.gszResult;
}
