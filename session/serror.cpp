// Error display.
#include "serror.h"

#include "sdialogs.h"
#include "sessionlink.h"

#include "catalog.h"
#include "errrec.h"
#include "utrace.h"
#include "verror.h"

#include <cstdio>

static void lSer_RealErrorBox(const char* message, const char* title, int modal)
{
    Wer_SetUserOKHook(Ser_UserOK);
    Wer_ShowErrorBox(message, title, modal);
}

static SerErrorBoxHook gErrorBoxHook = lSer_RealErrorBox;

SerErrorBoxHook Ser_SetErrorBoxHook(SerErrorBoxHook hook)
{
    SerErrorBoxHook previous = gErrorBoxHook;
    gErrorBoxHook = hook != nullptr ? hook : lSer_RealErrorBox;
    return previous;
}

static void lSer_ClearRecord()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    tGlobalError.userNumber = 0;
    tGlobalError.userText[0] = '\0';
}

static void lSer_Display(int titleNumber)
{
    // A low-level text without its number is never shown.
    if (tGlobalError.lowNumber == 0) tGlobalError.lowText[0] = '\0';
    char body[1000];
    std::snprintf(body, sizeof body, "%s\n%s", tGlobalError.userText, tGlobalError.lowText);
    char title[80];
    Cat_Format(title, sizeof title, CAT_SET_UI, titleNumber, tGlobalError.userNumber,
               tGlobalError.lowNumber);
    // Cleared before the box runs, so that a failure reported by a timer
    // while the box is up starts from an empty record, and again after it,
    // so that nothing left there meanwhile by a failure that was not shown
    // becomes the reason of a later error.
    lSer_ClearRecord();
    gErrorBoxHook(body, title, 1);
    lSer_ClearRecord();
}

void Ser_DisplayError()
{
    UTR_FUNC("Ser_DisplayError");
    lSer_Display(1902);
}

void Ser_DisplayWarning()
{
    UTR_FUNC("Ser_DisplayWarning");
    lSer_Display(1904);
}

void Ser_UserOK()
{
    UTR_FUNC("Ser_UserOK");
}

void Ser_DiscardError()
{
    UTR_FUNC("Ser_DiscardError");
    if (tGlobalError.userNumber != 0 || tGlobalError.lowNumber != 0) {
        Utr_Msgf("error not shown: %d \"%s\" / %d \"%s\"", tGlobalError.userNumber,
                 tGlobalError.userText, tGlobalError.lowNumber, tGlobalError.lowText);
    }
    lSer_ClearRecord();
}

void Ser_InstallSessionServices()
{
    Csv_Install(SessionServices{Ser_DisplayError, Ser_DisplayWarning, Sdg_StandardDialog});
}
