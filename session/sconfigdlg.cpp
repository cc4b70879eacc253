// The user and server dialog as the login logic asks for it.
#include "sconfig.h"

#include "utrace.h"
#include "wconfig.h"

#include <cstdlib>
#include <cstring>

namespace {

// Copies the name into the field (WCO_NAME_MAXCHARS + 1 bytes), cut after
// at most WCO_NAME_MAXCHARS bytes and never inside a multibyte character.
void lSco_CopyName(char* to, const char* name)
{
    if (name == nullptr) name = "";
    const std::size_t total = std::strlen(name);
    std::size_t length = 0;
    (void)std::mblen(nullptr, 0);
    while (length < total) {
        int step = std::mblen(name + length, total - length);
        if (step <= 0) {
            (void)std::mblen(nullptr, 0);
            step = 1;  // not a character of the locale: one byte
        }
        if (length + static_cast<std::size_t>(step) > static_cast<std::size_t>(WCO_NAME_MAXCHARS)) {
            break;
        }
        length += static_cast<std::size_t>(step);
    }
    std::memcpy(to, name, length);
    to[length] = '\0';
}

}  // namespace

void Sco_ShowConfigDialog()
{
    UTR_FUNC("Sco_ShowConfigDialog");
    (void)Wco_ShowConfigDialog(tGlobalConfig.UserName, tGlobalConfig.ServerName);
}

void Sco_UserOK(const char* userName, const char* serverName)
{
    UTR_FUNC("Sco_UserOK");
    static_assert(sizeof tGlobalConfig.UserName > WCO_NAME_MAXCHARS);
    static_assert(sizeof tGlobalConfig.ServerName > WCO_NAME_MAXCHARS);
    lSco_CopyName(tGlobalConfig.UserName, userName);
    lSco_CopyName(tGlobalConfig.ServerName, serverName);
}
