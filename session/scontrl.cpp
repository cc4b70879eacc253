// The control panel's logic: the end of the session.
#include "scontrl.h"

#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "sconfig.h"
#include "serror.h"
#include "utrace.h"

#include <cstdlib>

namespace {

constexpr int ERR_SETTINGSNOTSAVED = 2854;

}  // namespace

void Scw_EndSession()
{
    {
        UTR_FUNC("Scw_EndSession");
        // The control panel, the objects open at the server and the linked
        // applications are closed here first once they exist; this version
        // has none of them.
        Imi_Disconnect();
        if (tGlobalConfig.UserName[0] != '\0' && tGlobalConfig.ServerName[0] != '\0') {
            if (Sco_WriteConfiguration() != 0) {
                Err_SetUserLevel(ERR_SETTINGSNOTSAVED);
                Ser_DisplayError();
            }
        }
        if (tGlobalConfig.FileTypes != nullptr) Sco_ReleaseTypes();
    }
    Utr_TermTrace();
    std::exit(0);
}
