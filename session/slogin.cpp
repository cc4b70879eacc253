// The login logic.
#include "slogin.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "isystem.h"
#include "scontrl.h"
#include "sconfig.h"
#include "serror.h"
#include "ucontain.h"
#include "utrace.h"
#include "wlogin.h"

namespace {

constexpr int TXT_LOGINTITLE = 801;
constexpr int ERR_LOGINFAILED = 1801;
constexpr int ERR_STARTFAILED = 1802;
constexpr int ERR_TYPESDOWNLOAD = 1803;
constexpr int ERR_TYPESREAD = 1804;
constexpr int ERR_NAMESLOCKED = 1805;

}  // namespace

void Slo_ShowLoginWindow()
{
    UTR_FUNC("Slo_ShowLoginWindow");
    char title[300];
    Cat_Format(title, sizeof title, CAT_SET_UI, TXT_LOGINTITLE, tGlobalConfig.UserName,
               tGlobalConfig.ServerName);
    const WindowPos& at = tGlobalConfig.LoginPos;
    (void)Wlo_ShowLoginWindow(at.x, at.y, at.width, at.height, title);
    if (tGlobalConfig.NotConfigured) Slo_ConfigCmd();
}

void Slo_LoginCmd(const char* password)
{
    UTR_FUNC("Slo_LoginCmd");
    int typesVersion = -1;
    const int rootRef = Imi_Login(password != nullptr ? password : "", &typesVersion);
    if (rootRef == -1) {
        Err_SetUserLevel(ERR_LOGINFAILED);
        Ser_DisplayError();
        return;
    }

    if (typesVersion > tGlobalConfig.FileTypeVersion) {
        Utr_Msgf("downlaoding a new filetypes file");
        char typesFile[ISY_PATHMAX];
        typesFile[0] = '\0';
        Isy_GetConfigFileName(ISY_FILETYPESFILE, typesFile);
        // Without a name (no HOME) the table cannot be stored: the download
        // counts as failed.
        if (Imi_DownloadTypes(typesFile) != 0) {
            // Message first, then the connection, then the box.
            Err_SetUserLevel(ERR_TYPESDOWNLOAD);
            Imi_Disconnect();
            Ser_DisplayError();
            return;
        }
        if (Sco_ReadTypesFile() != 0) {
            Err_SetUserLevel(ERR_TYPESREAD);
            Imi_Disconnect();
            Ser_DisplayError();
            return;
        }
    }

    if (Ucc_OpenFirstObject(rootRef) != 0) {
        // Message first, then the connection, then the box.
        Err_SetUserLevel(ERR_STARTFAILED);
        Imi_Disconnect();
        Ser_DisplayError();
        return;
    }

    WindowPos& at = tGlobalConfig.LoginPos;
    Wlo_CloseLoginWindow(&at.x, &at.y, &at.width, &at.height);
}

void Slo_CancelCmd()
{
    UTR_FUNC("Slo_CancelCmd");
    Slo_HideLoginWindow();
    Scw_EndSession();
}

void Slo_HideLoginWindow()
{
    UTR_FUNC("Slo_HideLoginWindow");
    WindowPos& at = tGlobalConfig.LoginPos;
    Wlo_CloseLoginWindow(&at.x, &at.y, &at.width, &at.height);
}

void Slo_ConfigCmd()
{
    UTR_FUNC("Slo_ConfigCmd");
    if (tGlobalConfig.NamesLocked) {
        Err_SetUserLevel(ERR_NAMESLOCKED);
        Ser_DisplayError();
        return;
    }
    Sco_ShowConfigDialog();
    tGlobalConfig.NotConfigured = 0;
    Slo_HideLoginWindow();
    Slo_ShowLoginWindow();
}
