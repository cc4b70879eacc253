// The full (dextadr1), X.400 (dextadr2) and foreign (dextadr3) address
// dialogs. Each is full-application modal and runs its own event loop; the
// X.400 and foreign dialogs run over the full one. They are built together
// for each address edit (the full dialog's build destroys the three of the
// previous edit) and stay, hidden, until the next one. Every field hands its
// text to vextaddr.h when it loses the focus, and every field on OK.
#pragma once

#include <X11/Intrinsic.h>

int Wex_InitAmberlinAddressDlg();
int Wex_InitX400AddressDlg();
int Wex_InitForeignAddressDlg();
// 1 OK, 2 Cancel.
int Wex_ShowAmberlinAddressDlg();
int Wex_ShowX400AddressDlg();
int Wex_ShowForeignAddressDlg();
// Shows the text in the dialog field, with a 2-pixel border when in error;
// nothing for a number the dialog does not have. 0.
int Wex_SetAmberlinAddrField(int dialogField, const char* text, int inError);
int Wex_SetX400AddrField(int dialogField, const char* text, int inError);
int Wex_SetForeignAddrField(int dialogField, const char* text, int inError);

// The shells of the X.400 and foreign dialogs of the current edit.
extern Widget GlobalX400Win;
extern Widget GlobalForeignWin;

// For tests: the dialog of a kind (1 full, 2 X.400, 3 foreign), NULL before
// the first build; and its text widget of a dialog field, its heading, error
// frame and error label, and its buttons.
Widget Wex_GetDialog(int kind);
Widget Wex_GetField(int kind, int dialogField);
Widget Wex_GetHeading(int kind);
Widget Wex_GetErrorFrame(int kind);
Widget Wex_GetErrorLabel(int kind);
// 1 OK, 2 Cancel, 3 Help, 4 X.400 Address, 5 Foreign Address (full only).
Widget Wex_GetButton(int kind, int button);
