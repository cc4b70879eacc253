// The process-wide error record and the functions that fill and empty it.
#include "errrec.h"

#include <cstdarg>

#include "catalog.h"

// The low-level setter stores the number first and then formats the catalogue text for that number
// with its arguments, passing the slot's full 500-byte size as the room.
GlobalErrorRecord tGlobalError = {};

void Err_SetLowLevel(int number, ...)
{
    va_list args;
    va_start(args, number);
    tGlobalError.lowNumber = number;
    Cat_VFormat(tGlobalError.lowText, sizeof tGlobalError.lowText, CAT_SET_ERRORS, number, args);
    va_end(args);
}

void Err_SetUserLevel(int number, ...)
{
    va_list args;
    va_start(args, number);
    tGlobalError.userNumber = number;
    Cat_VFormat(tGlobalError.userText, sizeof tGlobalError.userText, CAT_SET_ERRORS, number, args);
    va_end(args);
}

// Zeroing each number and the first byte of each text marks both slots empty; the rest of the old
// text stays in the buffers.
void Err_Clear()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    tGlobalError.userNumber = 0;
    tGlobalError.userText[0] = '\0';
}
