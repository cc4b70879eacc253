// Building menu bars: the entries of a pulldown menu and its cascade, with
// their labels, mnemonics and accelerators, each calling one callback with
// the entry's command code as client data.
#pragma once

#include <X11/Intrinsic.h>

// The client data that carries a command code, and back.
XtPointer Vmn_Code(int code);
int Vmn_CodeOf(XtPointer clientData);

// An accelerator in the form Motif parses: the translation-table event
// written without blanks ("Ctrl <Key> s" becomes "Ctrl<Key>s"; Motif ignores
// an accelerator with blanks). The text lives as long as the program.
const char* Vmn_Accelerator(const char* accelerator);

// Sets a label's (or button's) text.
void Vmn_SetLabel(Widget w, const char* text);

// A push button gadget in the menu; accelerator and acceleratorText may be
// NULL. activate gets the code as client data.
Widget Vmn_PushEntry(Widget menu, const char* name, const char* text, char mnemonic,
                     const char* accelerator, const char* acceleratorText,
                     XtCallbackProc activate, int code);
// A toggle button gadget in the menu; valueChanged gets the code.
Widget Vmn_ToggleEntry(Widget menu, const char* name, const char* text, char mnemonic,
                       XtCallbackProc valueChanged, int code);
// A separator gadget in the menu.
Widget Vmn_Separator(Widget menu, const char* name);
// The cascade button of the menu bar that pulls down the menu.
Widget Vmn_Cascade(Widget menuBar, const char* name, const char* text, char mnemonic,
                   Widget pulldown);
