// Building menu bars.
#include "vmenus.h"

#include "xmwrap.h"

#include <cstdint>
#include <set>
#include <string>

// Builds menu entries: each creator makes a button, toggle or separator in the given menu, sets
// its label through Vmn_SetLabel, hooks one callback and manages it. The command code rides in the
// callback's client data (Vmn_Code packs it, Vmn_CodeOf unpacks it), so no storage has to outlive
// the call. Accelerator strings pass through Vmn_Accelerator, which keeps them alive for Motif.
XtPointer Vmn_Code(int code)
{
    // The int goes through intptr_t so that any int, negative ones included, comes back unchanged
    // from Vmn_CodeOf.
    return reinterpret_cast<XtPointer>(static_cast<std::intptr_t>(code));
}

int Vmn_CodeOf(XtPointer clientData)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(clientData));
}

const char* Vmn_Accelerator(const char* accelerator)
{
    // The set owns each packed string, and a set element never moves, so the returned pointer
    // stays valid for the program's life; the same accelerator given twice gives the same pointer.
    // The argument must not be NULL.
    static std::set<std::string> kept;
    std::string packed;
    for (const char* c = accelerator; *c != '\0'; ++c) {
        if (*c != ' ' && *c != '\t') packed += *c;
    }
    return kept.insert(packed).first->c_str();
}

void Vmn_SetLabel(Widget w, const char* text)
{
    XmString label = XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
    // The label keeps its own copy of the compound string, so it is freed here.
    XtVaSetValues(w, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

Widget Vmn_PushEntry(Widget menu, const char* name, const char* text, char mnemonic,
                     const char* accelerator, const char* acceleratorText,
                     XtCallbackProc activate, int code)
{
    Arg args[2];
    Cardinal n = 0;
    // Two slots are enough: the mnemonic always, the accelerator only when one is given.
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>(mnemonic)); n++;
    if (accelerator != nullptr) {
        XtSetArg(args[n], XmNaccelerator, Vmn_Accelerator(accelerator)); n++;
    }
    Widget button = XmCreatePushButtonGadget(menu, name, args, n);
    Vmn_SetLabel(button, text);
    if (acceleratorText != nullptr) {
        XmString shown = XmStringCreateLtoR(const_cast<char*>(acceleratorText),
                                            XmFONTLIST_DEFAULT_TAG);
        XtVaSetValues(button, XmNacceleratorText, shown, nullptr);
        XmStringFree(shown);
    }
    // The code is carried by value inside the pointer.
    XtAddCallback(button, XmNactivateCallback, activate, Vmn_Code(code));
    XtManageChild(button);
    return button;
}

Widget Vmn_ToggleEntry(Widget menu, const char* name, const char* text, char mnemonic,
                       XtCallbackProc valueChanged, int code)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>(mnemonic)); n++;
    // The indicator shows even while the toggle is off.
    XtSetArg(args[n], XmNvisibleWhenOff, True); n++;
    Widget toggle = XmCreateToggleButtonGadget(menu, name, args, n);
    Vmn_SetLabel(toggle, text);
    XtAddCallback(toggle, XmNvalueChangedCallback, valueChanged, Vmn_Code(code));
    XtManageChild(toggle);
    return toggle;
}

Widget Vmn_Separator(Widget menu, const char* name)
{
    Widget separator = XmCreateSeparatorGadget(menu, name, nullptr, 0);
    XtManageChild(separator);
    return separator;
}

Widget Vmn_Cascade(Widget menuBar, const char* name, const char* text, char mnemonic,
                   Widget pulldown)
{
    Arg args[2];
    Cardinal n = 0;
    // The pulldown is bound at creation, so the cascade opens that menu.
    XtSetArg(args[n], XmNsubMenuId, pulldown); n++;
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>(mnemonic)); n++;
    Widget cascade = XmCreateCascadeButton(menuBar, name, args, n);
    Vmn_SetLabel(cascade, text);
    XtManageChild(cascade);
    return cascade;
}
