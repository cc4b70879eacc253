/*
 * Forwards requests to show the error record or ask a question to the functions last given to
 * Csv_Install; when the needed function is null, the request goes to the trace instead and the
 * record is cleared.
 */
#include "sessionlink.h"

#include "errrec.h"
#include "utrace.h"

namespace {

// Every member starts null, so each call takes the trace path until Csv_Install stores a function
// for it.
SessionServices gServices{};

void traceAndClear(const char* kind)
{
    Utr_Msgf("%s not shown (no display yet): %d-%d %s / %s", kind, tGlobalError.userNumber,
             tGlobalError.lowNumber, tGlobalError.userText, tGlobalError.lowText);
    Err_Clear();
}

}  // namespace

SessionServices Csv_Install(const SessionServices& services)
{
    // Copied before it is overwritten, so that the caller can install the previous set again.
    const SessionServices old = gServices;
    gServices = services;
    return old;
}

void Csv_DisplayError()
{
    if (gServices.displayError)
        gServices.displayError();
    else
        traceAndClear("error");
}

void Csv_DisplayWarning()
{
    if (gServices.displayWarning)
        gServices.displayWarning();
    else
        traceAndClear("warning");
}

int Csv_StandardDialog(const char* question, const char* label1, const char* label2, const char* label3)
{
    if (gServices.standardDialog) return gServices.standardDialog(question, label1, label2, label3);
    Utr_Msgf("question not asked (no display yet): %s", question ? question : "");
    return 1;
}
