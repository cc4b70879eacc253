// The interface run-time: several live instances of one window or dialog
// definition.
//
// An interface definition is one view file whose widgets live in file-level
// variables, one per widget, each named by the widget's instance name. Every
// live instance keeps its widget set in an InterfaceContext; the file's
// variables always hold the set of one instance, the current one, which is
// the head of the definition's list. Callbacks and view functions switch to
// their instance (UxPutContext) before they touch the variables.
//
// Writing a definition
// --------------------
// A definition file declares its widget variables (the top widget, its shell
// or dialog, first), names them once in UX_DEFINITION, writes the builder
// _create_<name> and a one-line create_<name>:
//
//     // wexample.cpp
//     #include "uxruntime.h"
//     #include "xmwrap.h"
//
//     static Widget wexample;          // top widget: the shell
//     static Widget exMainForm;
//     static Widget exOkBtn;
//     UX_DEFINITION(&wexample, &exMainForm, &exOkBtn)
//
//     static void exOkBtn_activateCallback(Widget w, XtPointer, XtPointer)
//     {
//         UxPutContext(wexample, UxGetContext(w));   // this instance's widgets
//         ...                                        // now in the variables
//     }
//
//     static Widget _create_wexample(Widget parent)
//     {
//         wexample = XtCreatePopupShell("wexample", topLevelShellWidgetClass,
//                                       parent, nullptr, 0);
//         exMainForm = XmCreateForm(wexample, "exMainForm", nullptr, 0);
//         exOkBtn = XmCreatePushButton(exMainForm, "exOkBtn", nullptr, 0);
//         XtAddCallback(exOkBtn, XmNactivateCallback, exOkBtn_activateCallback, nullptr);
//         XtManageChild(exOkBtn);
//         XtManageChild(exMainForm);
//         return wexample;
//     }
//
//     Widget create_wexample(Widget parent)
//     {
//         return UxCreateInstance(&mgDefinition, [&] { return _create_wexample(parent); });
//     }
//
// UX_DEFINITION makes the file's list head (mgDefinition.mgContextPtr) and
// its file-private MGSaveContext and MGRestoreContext. create_<name> builds a
// new instance and leaves the instance that was current current; code that
// works on the new one first calls
//     UxPutContext(wexample, UxGetContext(newTop));
// A view function that keeps the InterfaceContext of its window calls
//     UxPutContext(wexample, context);
// The instance ends when its top widget is destroyed (UxDestroyInterface, or
// XtDestroyWidget of it, which reaches MGDestroyCallback).
//
// None of these functions trace.
#pragma once

#include <X11/Intrinsic.h>

struct InterfaceContext;
typedef void (*MGContextProc)(InterfaceContext* context);

// One live instance of one definition; allocated zeroed with room for slots.
struct InterfaceContext {
    InterfaceContext* next;   // the next older instance, NULL for the oldest
    InterfaceContext* prev;   // the next newer instance, NULL for the list head
    MGContextProc save;       // copies the file's variables into the slots
    MGContextProc restore;    // makes the record current, copies slots back
    int n;                    // number of slots
    Widget* slots;            // n slots in the same allocation: slot 0 NULL,
                              // slot 1 the top widget, 2.. the other widgets
};

// NULL-terminated array of the addresses of the definitions' list heads.
extern InterfaceContext*** mgContextPtrPtrList;

// The application shell: parent of every main window's shell, never realised.
extern Widget UxTopLevel;
// The parent of the dialogs and message boxes that the running command opens.
extern Widget GlobalCurrentWindow;

void MGAddContext(InterfaceContext** head);
// The instance holding the widget. With a start: that list from the start on
// (through next), the start itself when not found. Without: every registered
// list, NULL when not found. index >= 0 compares only that slot, a negative
// index every slot.
InterfaceContext* MGFindContext(Widget w, InterfaceContext* start, int index);
InterfaceContext* UxGetContext(Widget w);
// Makes context current: the current instance of the definition that holds w
// saves its widgets, then context is restored. Nothing when context is NULL,
// w belongs to no instance, or context is current already.
void UxPutContext(Widget w, InterfaceContext* context);
void UxPopupInterface(Widget w, XtGrabKind grab);
void UxPopdownInterface(Widget w);
void UxDestroyInterface(Widget w);
void MGDestroyCallback(Widget w, XtPointer clientData, XtPointer callData);
// Close from the window manager leaves the shell as it is.
void MGInstallMwmCloseCallback(Widget shell);
void MGCloseButtonCallback(Widget w, XtPointer clientData, XtPointer callData);

// ---- Support for definition files (see the pattern above) ----

struct UxDefinition {
    InterfaceContext* mgContextPtr;  // list head: the current instance
    int registered;                  // the head is in mgContextPtrPtrList
    Widget* const* variables;        // the file's widget variables, top first
    int count;                       // number of variables
    MGContextProc save;
    MGContextProc restore;
};

// The bodies of a definition's MGSaveContext and MGRestoreContext.
void UxSaveSlots(const UxDefinition* definition, InterfaceContext* context);
void UxRestoreSlots(UxDefinition* definition, InterfaceContext* context);

// Steps of create_<name> around the builder: register the list and save the
// current instance; then record the new instance, hook its destruction and
// make the previous instance current again. Returns the new top widget.
void UxBeginInstance(UxDefinition* definition);
Widget UxEndInstance(UxDefinition* definition);

template <class Builder>
Widget UxCreateInstance(UxDefinition* definition, Builder build)
{
    UxBeginInstance(definition);
    (void)build();
    return UxEndInstance(definition);
}

#define UX_DEFINITION(...)                                                              \
    static Widget* const mgWidgetVariables[] = {__VA_ARGS__};                           \
    static void MGSaveContext(InterfaceContext* context);                               \
    static void MGRestoreContext(InterfaceContext* context);                            \
    static UxDefinition mgDefinition = {                                                \
        nullptr, 0, mgWidgetVariables,                                                  \
        static_cast<int>(sizeof mgWidgetVariables / sizeof mgWidgetVariables[0]),       \
        MGSaveContext, MGRestoreContext};                                               \
    static void MGSaveContext(InterfaceContext* context)                                \
    {                                                                                   \
        UxSaveSlots(&mgDefinition, context);                                            \
    }                                                                                   \
    static void MGRestoreContext(InterfaceContext* context)                             \
    {                                                                                   \
        UxRestoreSlots(&mgDefinition, context);                                         \
    }
