// The one process-wide error record. A failing lower function fills the
// low-level slot; the command that fails fills the user-level slot and has
// the record shown (which clears it).
#pragma once

struct GlobalErrorRecord {
    int lowNumber;          // 0: slot empty
    char lowText[500];
    int userNumber;         // 0: slot empty
    char userText[504];
};

extern GlobalErrorRecord tGlobalError;

// Fill a slot with the number and the set 10 catalogue text formatted with
// the arguments.
void Err_SetLowLevel(int number, ...);
void Err_SetUserLevel(int number, ...);
// Empties both slots.
void Err_Clear();
