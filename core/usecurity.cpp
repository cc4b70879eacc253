// The access file.
#include "usecurity.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "isystem.h"
#include "sessionlink.h"
#include "utrace.h"

namespace {

// The keywords of the access file are not fixed here: each line's keyword is compared with the UI
// catalog text under these numbers, exactly and case-sensitively.
constexpr int USE_TEXT_ACCESSLEVEL = 2901;
constexpr int USE_TEXT_USER = 2902;

// Message numbers: a badly formed line, a level outside 0 to 2, a second AccessLevel line, and an
// access file that cannot be opened.
constexpr int USE_ERR_FORMAT = 3901;
constexpr int USE_ERR_RANGE = 3902;
constexpr int USE_ERR_DUPLICATE = 3903;
constexpr int USE_ERR_OPEN = 3904;

// The field widths of the sscanf patterns below are USE_FIELDMAX.
static_assert(USE_FIELDMAX == 255);

// Puts the message into the user-level slot and shows it at once.
void lUse_ShowError(int number)
{
    Err_SetUserLevel(number);
    Csv_DisplayError();
}

// Reads one integer as "%d" does (leading white space, a sign, digits; the
// rest ignored). A value beyond int comes back as INT_MIN or INT_MAX. False
// when there is no number.
bool lUse_ReadInt(const char* text, int* value)
{
    // errno is put back so that the ERANGE of an out-of-range number does not leak out; range is
    // handled by clamping instead, so "99999999999" becomes INT_MAX and is then refused as out of
    // range.
    const int savedErrno = errno;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    errno = savedErrno;
    // No digits were consumed, as with "abc" or an empty value.
    if (end == text) return false;
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    *value = static_cast<int>(number);
    return true;
}

// Copies text into a name of tGlobalConfig, cut to USE_NAMEMAX characters.
void lUse_CopyName(char* to, const char* text)
{
    // snprintf cuts to USE_NAMEMAX characters and always terminates, so the destination must hold
    // USE_NAMEMAX + 1 bytes.
    std::snprintf(to, USE_NAMEMAX + 1, "%s", text);
}

}  // namespace

void lUse_InterpretAccessLine(const char* line, const char* login, char* userName, char* serverName)
{
    UTR_FUNC("lUse_InterpretAccessLine");
    if (line == nullptr) line = "";
    char keyword[USE_FIELDSIZE];
    char value[USE_FIELDSIZE];
    // The keyword is everything before the first colon, with no blanks skipped, so " AccessLevel"
    // never matches. The blank in the pattern skips any white space after the colon, and the value
    // runs to the next colon or the end. A line with no colon or no value converts fewer than two
    // fields.
    if (std::sscanf(line, "%255[^:]: %255[^:]", keyword, value) < 2) {
        lUse_ShowError(USE_ERR_FORMAT);
        return;
    }

    if (std::strcmp(keyword, Cat_Text(CAT_SET_UI, USE_TEXT_ACCESSLEVEL)) == 0) {
        int level = 0;
        if (!lUse_ReadInt(value, &level)) {
            lUse_ShowError(USE_ERR_FORMAT);
        } else if (level < 0 || level > 2) {
            lUse_ShowError(USE_ERR_RANGE);
        } else if (tGlobalConfig.AccessLevel != -1) {
            lUse_ShowError(USE_ERR_DUPLICATE);
        } else {
            tGlobalConfig.AccessLevel = level;
        }
    } else if (std::strcmp(keyword, Cat_Text(CAT_SET_UI, USE_TEXT_USER)) == 0) {
        char userLogin[USE_FIELDSIZE];
        char server[USE_FIELDSIZE];
        char user[USE_FIELDSIZE];
        // Login and server are blank-free words; the mail user name runs from the opening quote to
        // the closing quote or the end of the value. For `abc srv1 "A B/Unit"` this gives abc,
        // srv1 and A B/Unit.
        if (std::sscanf(value, "%255s %255s \"%255[^\"]", userLogin, server, user) < 3) {
            lUse_ShowError(USE_ERR_FORMAT);
        } else if (login != nullptr && std::strcmp(userLogin, login) == 0) {
            if (serverName != nullptr) std::memcpy(serverName, server, std::strlen(server) + 1);
            if (userName != nullptr) std::memcpy(userName, user, std::strlen(user) + 1);
        }
    }
}

int Use_GetUserName()
{
    UTR_FUNC("Use_GetUserName");
    char path[ISY_PATHMAX];
    // Both start empty so that they are terminated strings even if the calls write nothing into
    // them.
    path[0] = '\0';
    Isy_GetAccessFileName(path);
    char login[ISY_LOGINMAX];
    login[0] = '\0';
    Isy_GetUserLogin(login);
    tGlobalConfig.NamesLocked = 0;

    FILE* fp = std::fopen(path, "r");
    if (fp == nullptr) {
        lUse_ShowError(USE_ERR_OPEN);
        return USE_REFUSED;
    }

    bool found = false;
    char line[SCO_LINEBUF];
    char userName[USE_FIELDSIZE];
    char serverName[USE_FIELDSIZE];
    while (Sco_ReadALine(fp, line) != 0) {
        // Both are reset for each line, so an empty serverName after the call means this line was
        // not the login's User line.
        userName[0] = '\0';
        serverName[0] = '\0';
        lUse_InterpretAccessLine(line, login, userName, serverName);
        // Level 0 ends the reading at once, so no User line after it is looked at.
        if (tGlobalConfig.AccessLevel == 0) break;
        if (serverName[0] == '\0') continue;
        lUse_CopyName(tGlobalConfig.UserName, userName);
        lUse_CopyName(tGlobalConfig.ServerName, serverName);
        if (tGlobalConfig.AccessLevel == 1 || tGlobalConfig.AccessLevel == 2) tGlobalConfig.NamesLocked = 1;
        found = true;
        // The first matching User line wins; later lines are not read.
        break;
    }
    std::fclose(fp);

    // If no AccessLevel line was read before the loop stopped, the level keeps whatever value
    // tGlobalConfig held on entry; -1 refuses the user even when a User line matched.
    switch (tGlobalConfig.AccessLevel) {
    case 0:
        return USE_ADMITTED;
    case 1:
        return found ? USE_ADMITTED_PRESET : USE_ADMITTED;
    case 2:
        return found ? USE_ADMITTED_PRESET : USE_REFUSED;
    default:
        return USE_REFUSED;
    }
}
