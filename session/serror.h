// Error display: shows the process-wide error record tGlobalError in a modal
// box and clears it.
#pragma once

// Shows the record as an error ("Error No. %d-%d", user-level number first)
// and clears both slots; returns when the user has pressed OK.
void Ser_DisplayError();
// The same with the title "Warning No. %d-%d".
void Ser_DisplayWarning();
// Called by the error box's OK before its loop ends; only traces.
void Ser_UserOK();

// For code that recovers from a failure without showing it: traces what the
// record held and clears both slots, so that the text cannot turn up later
// as the reason of an unrelated error.
void Ser_DiscardError();

// The box the record is shown in: message, title, modal flag. The default is
// the real error box (Wer_ShowErrorBox, with Ser_UserOK as its OK hook).
// Setting NULL puts the default back; the previous hook is returned.
typedef void (*SerErrorBoxHook)(const char* message, const char* title, int modal);
SerErrorBoxHook Ser_SetErrorBoxHook(SerErrorBoxHook hook);

// Gives the core modules the error display and the standard question of the
// session layer; called once at start-up.
void Ser_InstallSessionServices();
