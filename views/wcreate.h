// The item dialogs' views: the interface definitions "dcreate" (Create New
// Item), "dimport" (Copy From File To New Item) and "dexport" (the file
// chooser of Copy To File, also the program's file chooser of Sdg_GetFile).
// Each is built anew for every call on GlobalCurrentWindow, is fully
// application modal and runs its own loop until it is closed. They never
// call the server: their buttons call screate.
#pragma once

#include <X11/Intrinsic.h>

// Help topics of the dialogs.
constexpr int WCR_HELP_CREATE = 5201;
constexpr int WCR_HELP_IMPORT = 5214;

// names: count NUL-terminated type names back to back (at most
// SCR_MAXNAMES are shown). Each runs its dialog until Done; Create (Copy
// File) calls Scr_UserCreate (Scr_UserImport) and leaves the dialog up.
void Wcr_ShowCreateDialog(const char* names, int count);
void Wcr_ShowImportDialog(const char* names, int count);
// Runs the file chooser until OK or Cancel. The chosen path (XtMalloc: the
// caller frees it with XtFree), or NULL when cancelled.
char* Wdg_ShowExportDialog(const char* title, const char* selectionLabel, const char* okLabel,
                           int helpContext);

// The buttons' callbacks; their client data is the call's ModalLoop.
void coOKButtonGgt1_activateCallback(Widget w, XtPointer clientData, XtPointer callData);
void coCancelButtonGgt1_activateCallback(Widget w, XtPointer clientData, XtPointer callData);
void coHelpButtonGgt1_activateCallback(Widget w, XtPointer clientData, XtPointer callData);
void dimport_okCallback(Widget w, XtPointer clientData, XtPointer callData);
void dimport_cancelCallback(Widget w, XtPointer clientData, XtPointer callData);
void dimport_helpCallback(Widget w, XtPointer clientData, XtPointer callData);
void dexport_okCallback(Widget w, XtPointer clientData, XtPointer callData);
void dexport_cancelCallback(Widget w, XtPointer clientData, XtPointer callData);
void dexport_helpCallback(Widget w, XtPointer clientData, XtPointer callData);

// One instance of each definition on GlobalCurrentWindow (UxTopLevel when
// none); the top widget (the dialog, child of its dialog shell).
Widget create_dcreate();
Widget create_dimport();
Widget create_dexport();

// The dialog built last of each kind (alive until the next one is built),
// NULL before the first.
Widget Wcr_GetCreateDialog();
Widget Wcr_GetImportDialog();
Widget Wdg_GetExportDialog();
