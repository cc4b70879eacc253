// The start-up sequence.
#include "sstartup.h"

#include "errrec.h"
#include "ilinked.h"
#include "isystem.h"
#include "scontrl.h"
#include "sconfig.h"
#include "serror.h"
#include "slogin.h"
#include "usecurity.h"
#include "utrace.h"

#include <cstdlib>

namespace {

constexpr int ERR_CONFIGLOST = 3001;
constexpr int ERR_NOTAUSER = 3002;

}  // namespace

void Sst_Startup()
{
    Utr_InitTrace();
    UTR_FUNC("Sst_Startup");
    Utr_Msgf("locale: %s", Isy_LocaleChoice());
    // First, so that the core modules can show what goes wrong from here on.
    Ser_InstallSessionServices();

    if (Sco_ReadConfiguration() == 1) {
        Err_SetUserLevel(ERR_CONFIGLOST);
        Ser_DisplayError();
    } else {
        // Reading went on past a failure it does not report (a missing
        // file-types file): its reason must not turn up later as the reason
        // of another error.
        Ser_DiscardError();
    }

    if (Use_GetUserName() == USE_REFUSED) {
        Err_SetUserLevel(ERR_NOTAUSER);
        Ser_DisplayError();
        Utr_TermTrace();
        std::exit(1);
    }
    Ser_DiscardError();

    Ila_InitialiseAppArray();

    // A successful login shows the control panel.
    Scw_RegisterControlPanel();
    Slo_ShowLoginWindow();
}
