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

#include <cstdio>

namespace {

constexpr int TXT_LOGINTITLE = 801;
constexpr int ERR_LOGINFAILED = 1801;
constexpr int ERR_STARTFAILED = 1802;
constexpr int ERR_TYPESDOWNLOAD = 1803;
constexpr int ERR_TYPESREAD = 1804;
constexpr int ERR_NAMESLOCKED = 1805;

// Downloads the server's file-type table and reads it. The table goes to the
// file-types file in the home folder; without a home folder it has no place
// there, so it goes to a private temporary file that is removed again once
// read (or not). 0 done, else the user-level message of the step that failed
// (its reason in the low-level slot).
int lSlo_FetchTypes()
{
    char typesFile[ISY_PATHMAX] = "";
    Isy_GetConfigFileName(ISY_FILETYPESFILE, typesFile);
    const bool privateCopy = typesFile[0] == '\0';
    if (privateCopy) {
        const char* tmp = Isy_CreateTmpFile();
        if (tmp == nullptr) return ERR_TYPESDOWNLOAD;
        std::snprintf(typesFile, sizeof typesFile, "%s", tmp);
    }
    int failed = 0;
    if (Imi_DownloadTypes(typesFile) != 0)
        failed = ERR_TYPESDOWNLOAD;
    else if (Sco_ReadTypesFile(privateCopy ? typesFile : nullptr) != 0)
        failed = ERR_TYPESREAD;
    if (privateCopy) (void)Isy_DeleteFile(typesFile);
    return failed;
}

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
        const int failed = lSlo_FetchTypes();
        if (failed != 0) {
            // Message first, then the connection, then the box.
            Err_SetUserLevel(failed);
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
