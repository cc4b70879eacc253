// The interface run-time: live instances of window and dialog definitions.
#include "uxruntime.h"

#include <Xm/DialogS.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

// A NULL-terminated array holding the address of each registered definition's list head, so a
// search can reach every instance of every definition; MGAddContext grows it.
InterfaceContext*** mgContextPtrPtrList = nullptr;
Widget UxTopLevel = nullptr;
Widget GlobalCurrentWindow = nullptr;

// Appends one head and moves the terminator. The first call allocates two entries (head and NULL);
// otherwise it counts to the terminator and grows the array to count + 2. For example, with three
// heads registered, count is 3, the array becomes five entries, and the new head goes at index 3
// with NULL at 4. Duplicates are not checked; UxBeginInstance's registered flag keeps each head
// from being added twice.
void MGAddContext(InterfaceContext** head)
{
    int count = 0;
    if (mgContextPtrPtrList == nullptr) {
        mgContextPtrPtrList =
            reinterpret_cast<InterfaceContext***>(XtMalloc(2 * sizeof(InterfaceContext**)));
    } else {
        while (mgContextPtrPtrList[count] != nullptr) count++;
        mgContextPtrPtrList = reinterpret_cast<InterfaceContext***>(XtRealloc(
            reinterpret_cast<char*>(mgContextPtrPtrList), (count + 2) * sizeof(InterfaceContext**)));
    }
    mgContextPtrPtrList[count] = head;
    mgContextPtrPtrList[count + 1] = nullptr;
}

// With index 0 or above, only that slot is compared, and an index past n never matches. With a
// negative index, every slot is searched from the last down.
static bool lMGHolds(const InterfaceContext* context, Widget w, int index)
{
    if (index >= 0) return index < context->n && context->slots[index] == w;
    for (int i = context->n - 1; i >= 0; i--) {
        if (context->slots[i] == w) return true;
    }
    return false;
}

// With start given, only that chain is searched from start onward, and start itself comes back
// when nothing matches. Without start, every registered chain is walked and NULL means no instance
// holds w.
InterfaceContext* MGFindContext(Widget w, InterfaceContext* start, int index)
{
    // Slot 0 is always NULL: a NULL widget belongs to no instance.
    if (start != nullptr) {
        if (w == nullptr) return start;
        for (InterfaceContext* c = start; c != nullptr; c = c->next) {
            if (lMGHolds(c, w, index)) return c;
        }
        return start;
    }
    if (w == nullptr || mgContextPtrPtrList == nullptr) return nullptr;
    for (InterfaceContext*** head = mgContextPtrPtrList; *head != nullptr; head++) {
        for (InterfaceContext* c = **head; c != nullptr; c = c->next) {
            if (lMGHolds(c, w, index)) return c;
        }
    }
    return nullptr;
}

InterfaceContext* UxGetContext(Widget w)
{
    return MGFindContext(w, nullptr, -1);
}

// The head of a chain is the instance whose widgets the definition's file variables hold. That
// instance saves them, and then the given context restores its own, unless it is already the head.
void UxPutContext(Widget w, InterfaceContext* context)
{
    if (context == nullptr) return;
    InterfaceContext* holder = MGFindContext(w, nullptr, -1);
    if (holder == nullptr) return;
    // The file's variables hold the widgets of the list head: that instance
    // saves them (normally the holder itself, whose widget was given).
    InterfaceContext* current = holder;
    while (current->prev != nullptr) current = current->prev;
    if (current == context) return;
    current->save(current);
    context->restore(context);
}

// XtNchildren holds Composite children, so this is NULL for a shell with none.
static Widget lUxFirstChild(Widget shell)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(shell, XtNchildren, &children, XtNnumChildren, &count, nullptr);
    return count > 0 ? children[0] : nullptr;
}

// Managing a dialog shell's child makes Motif pop the shell up. A plain shell is popped with the
// given grab, but a child of a plain shell pops its parent with no grab. Any other widget is left
// as it is.
void UxPopupInterface(Widget w, XtGrabKind grab)
{
    if (w == nullptr) return;
    Widget parent = XtParent(w);
    if (XmIsDialogShell(w)) {
        Widget child = lUxFirstChild(w);
        if (child != nullptr) {
            XtManageChild(child);
        } else {
            XtPopup(w, grab);
        }
    } else if (parent != nullptr && XmIsDialogShell(parent)) {
        XtManageChild(w);
    } else if (XtIsShell(w)) {
        XtPopup(w, grab);
    } else if (parent != nullptr && XtIsShell(parent)) {
        XtPopup(parent, XtGrabNone);
    }
}

// Mirrors UxPopupInterface: unmanages a dialog shell's child, otherwise pops down the shell or the
// parent shell.
void UxPopdownInterface(Widget w)
{
    if (w == nullptr) return;
    Widget parent = XtParent(w);
    if (XmIsDialogShell(w)) {
        Widget child = lUxFirstChild(w);
        if (child != nullptr) {
            XtUnmanageChild(child);
        } else {
            XtPopdown(w);
        }
    } else if (parent != nullptr && XmIsDialogShell(parent)) {
        XtUnmanageChild(w);
    } else if (XtIsShell(w)) {
        XtPopdown(w);
    } else if (parent != nullptr && XtIsShell(parent)) {
        XtPopdown(parent);
    }
}

// The widget when it is a shell, else its parent when that is one, else the
// widget.
static void lUxDestroyWidget(Widget w)
{
    Widget parent = XtParent(w);
    if (!XtIsShell(w) && parent != nullptr && XtIsShell(parent)) {
        XtDestroyWidget(parent);
    } else {
        XtDestroyWidget(w);
    }
}

void UxDestroyInterface(Widget w)
{
    if (w == nullptr) return;
    // Index 1 matches only the top widget of an instance, so only destroying a top widget ends an
    // instance.
    InterfaceContext* context = MGFindContext(w, nullptr, 1);
    if (context == nullptr) {
        // An inner widget of an interface stays; a foreign one just goes.
        if (MGFindContext(w, nullptr, -1) == nullptr) lUxDestroyWidget(w);
        return;
    }
    // The destroy callback that UxEndInstance added is removed first, so that the destruction
    // below does not call back into this function for the same instance.
    XtRemoveCallback(context->slots[1], XtNdestroyCallback, MGDestroyCallback, nullptr);
    lUxDestroyWidget(w);

    // The neighbour is picked before the links change. When the instance has no prev it is a chain
    // head, and whichever registered head points at it is advanced to its next. The neighbour is
    // restored afterwards so the file variables hold a live instance's widgets.
    InterfaceContext* neighbour = context->prev != nullptr ? context->prev : context->next;
    if (context->prev != nullptr) {
        context->prev->next = context->next;
    } else if (mgContextPtrPtrList != nullptr) {
        for (InterfaceContext*** head = mgContextPtrPtrList; *head != nullptr; head++) {
            if (**head == context) {
                **head = context->next;
                break;
            }
        }
    }
    if (context->next != nullptr) context->next->prev = context->prev;
    XtFree(reinterpret_cast<char*>(context));
    if (neighbour != nullptr) neighbour->restore(neighbour);
}

void MGDestroyCallback(Widget w, XtPointer, XtPointer)
{
    UxDestroyInterface(w);
}

// Together with XmDO_NOTHING, a window manager close request does nothing.
void MGCloseButtonCallback(Widget, XtPointer, XtPointer) {}

void MGInstallMwmCloseCallback(Widget shell)
{
    // The atom is interned on first use and kept for later calls.
    static Atom wmDeleteWindow = 0;
    if (shell == nullptr || !XtIsVendorShell(shell)) return;
    if (wmDeleteWindow == 0) {
        wmDeleteWindow = XmInternAtom(XtDisplay(shell), "WM_DELETE_WINDOW", False);
    }
    XmAddWMProtocolCallback(shell, wmDeleteWindow, MGCloseButtonCallback, nullptr);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
}

// ---- Support for definition files ----

void UxSaveSlots(const UxDefinition* definition, InterfaceContext* context)
{
    // Slot 0 stays NULL so that a NULL widget matches no instance. Slots 1 to count take the
    // variables in order, capped at n - 1.
    context->slots[0] = nullptr;
    for (int i = 1; i < context->n && i <= definition->count; i++) {
        context->slots[i] = *definition->variables[i - 1];
    }
}

void UxRestoreSlots(UxDefinition* definition, InterfaceContext* context)
{
    // Moves this context to the head of the definition's chain, making it the current instance,
    // before writing its widgets into the variables.
    if (definition->mgContextPtr != context) {
        if (context->prev != nullptr) context->prev->next = context->next;
        if (context->next != nullptr) context->next->prev = context->prev;
        context->prev = nullptr;
        context->next = definition->mgContextPtr;
        if (context->next != nullptr) context->next->prev = context;
        definition->mgContextPtr = context;
    }
    for (int i = 1; i < context->n && i <= definition->count; i++) {
        *definition->variables[i - 1] = context->slots[i];
    }
}

void UxBeginInstance(UxDefinition* definition)
{
    // Registers the head once, then saves the current instance's widgets before the creation code
    // overwrites the file variables.
    if (!definition->registered) {
        MGAddContext(&definition->mgContextPtr);
        definition->registered = 1;
    }
    if (definition->mgContextPtr != nullptr) definition->save(definition->mgContextPtr);
}

Widget UxEndInstance(UxDefinition* definition)
{
    // One slot more than there are variables, because slot 0 is reserved. For example, a
    // definition with 4 variables gets n = 5 and slots 0 to 4 in the same zeroed block, right
    // after the context.
    const int n = definition->count + 1;
    InterfaceContext* context = reinterpret_cast<InterfaceContext*>(
        XtCalloc(1, sizeof(InterfaceContext) + n * sizeof(Widget)));
    context->slots = reinterpret_cast<Widget*>(context + 1);
    context->n = n;
    context->next = definition->mgContextPtr;
    if (context->next != nullptr) context->next->prev = context;
    definition->mgContextPtr = context;
    context->save = definition->save;
    context->restore = definition->restore;
    // Captures the freshly created widgets; slot 1 is the top widget that is returned.
    context->save(context);

    Widget top = context->slots[1];
    XtAddCallback(top, XtNdestroyCallback, MGDestroyCallback, nullptr);
    // Puts the previously current instance's widgets back into the variables.
    if (context->next != nullptr) context->next->restore(context->next);
    return top;
}
