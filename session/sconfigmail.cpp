// The Configure Mail dialogs as the logic sees them: the server settings,
// the one-sub-dialog rule and the OK handlers of the password, preferences
// and printer dialogs. The dialogs are dconfig.cpp's.
#include "sconfigmail.h"

#include "catalog.h"
#include "dconfig.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "sconfigauto.h"
#include "sdialogs.h"
#include "serror.h"
#include "utrace.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int gWBClearDays = 0;
int gDLReadSize = 0;
char gszPrintCmd[257] = {};
int gConfigWinCount = 0;

static_assert(sizeof gszPrintCmd >= static_cast<std::size_t>(IMI_PRINTCOMMANDSIZE));

namespace {

constexpr int ERR_PASSWDMISMATCH = 1208;
constexpr int ERR_LISTSIZE = 1209;
constexpr int ERR_WASTEDAYS = 1210;
constexpr int ERR_LINELENGTH = 1211;
constexpr int ERR_READSETTINGS = 1251;
constexpr int ERR_PASSWDNOTCHANGED = 1254;
constexpr int ERR_PREFSNOTCHANGED = 1255;
constexpr int ERR_PRINTERNOTCHANGED = 1256;
constexpr int ERR_ONEOPTION = 1267;
constexpr int ERR_PASSWDUNKNOWN = 1268;
constexpr int ERR_PREFSUNKNOWN = 1269;
constexpr int ERR_PRINTERUNKNOWN = 1270;

constexpr int TXT_REMOVEPASSWD = 255;
constexpr int TXT_YES = 256;
constexpr int TXT_NO = 257;

// One failure shown: the low-level reason (when given) and the user-level
// message.
void lSco_ShowError(int lowNumber, int userNumber)
{
    if (lowNumber != 0) Err_SetLowLevel(lowNumber);
    Err_SetUserLevel(userNumber);
    Ser_DisplayError();
}

// The text as one decimal integer within low..high, with nothing after it
// (leading blanks are allowed, as "%d" skips them). 1 with *value set, or 0.
int lSco_ReadNumber(const char* text, int low, int high, int* value)
{
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* digits = p;
    if (*digits == '+' || *digits == '-') ++digits;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(p, &end, 10);
    if (errno == ERANGE || end == p || *end != '\0') return 0;
    if (number < low || number > high) return 0;
    *value = static_cast<int>(number);
    return 1;
}

// 1 while the settings held are those of the last fetch, 0 when that fetch
// failed (or none was made): they may then be zeros or out of date.
int gSettingsFetched = 0;

// Before the settings are sent whole: when the last fetch failed, the
// settings that the dialog did not show are fetched now, so that sending
// never overwrites the server's values with ones the user has not seen
// (zeros before any fetch succeeded). 0 when they may be sent; 1 when the
// fetch failed (reason in the low-level slot).
int lSco_RefreshUnshown(bool showsNumbers, bool showsCommand)
{
    if (gSettingsFetched != 0) return 0;
    int days = gWBClearDays;
    int size = gDLReadSize;
    char command[sizeof gszPrintCmd] = {};
    if (Imi_GetSetUserConfig(0, &days, &size, command) != 0) return 1;
    if (!showsNumbers) {
        gWBClearDays = days;
        gDLReadSize = size;
    }
    if (!showsCommand) std::memcpy(gszPrintCmd, command, sizeof gszPrintCmd);
    gSettingsFetched = 1;
    return 0;
}

// What became of a set of the server settings, told by the set command
// itself: made (its reply came; also when only what followed the reply
// failed), not made (refused, or never sent), or unknown (the set went out
// and its reply was lost). A lost reply loses the connection with it, so the
// server cannot be asked what it now holds: the settings held no longer
// count as fetched, and the next dialog that shows them fetches them first.
enum class SetOutcome { NotMade, Made, Unknown };

SetOutcome lSco_SendSettings()
{
    ImiOutcome outcome = IMI_OUTCOME_NOTSENT;
    if (Imi_GetSetUserConfig(1, &gWBClearDays, &gDLReadSize, gszPrintCmd, &outcome) == 0) return SetOutcome::Made;
    switch (outcome) {
    case IMI_OUTCOME_DONE: return SetOutcome::Made;
    case IMI_OUTCOME_UNKNOWN: gSettingsFetched = 0; return SetOutcome::Unknown;
    default: return SetOutcome::NotMade;
    }
}

// Before a dialog shows server settings: when the last fetch failed, they
// are fetched now; when that fails too, 1251 is shown with the reason and
// the dialog does not open (1), so that no value the user never saw from the
// server is shown or sent back. 0 when the dialog may open.
int lSco_FetchBeforeShowing()
{
    if (gSettingsFetched != 0) return 0;
    int days = 0;
    int size = 0;
    char command[sizeof gszPrintCmd] = {};
    if (Imi_GetSetUserConfig(0, &days, &size, command) != 0) {
        lSco_ShowError(0, ERR_READSETTINGS);
        return 1;
    }
    gWBClearDays = days;
    gDLReadSize = size;
    std::memcpy(gszPrintCmd, command, sizeof gszPrintCmd);
    gSettingsFetched = 1;
    return 0;
}

void lSco_LowerWinCount()
{
    if (gConfigWinCount > 0) --gConfigWinCount;
}

// Bytes of the character at p (a byte that is no character of the locale
// counts as one).
int lSco_CharBytes(const char* p, std::size_t available)
{
    const std::size_t most = static_cast<std::size_t>(MB_CUR_MAX);
    const int length = std::mblen(p, available < most ? available : most);
    if (length <= 0) {
        (void)std::mblen(nullptr, 0);
        return 1;
    }
    return length;
}

// The byte offset of character `position` of the text (its length when it
// has fewer); *chars, when given, gets the number of characters.
std::size_t lSco_Offset(const char* text, long position, long* chars = nullptr)
{
    std::size_t offset = 0;
    long count = 0;
    if (text != nullptr) {
        std::size_t left = std::strlen(text);
        while (left > 0 && count < position) {
            const int n = lSco_CharBytes(text + offset, left);
            offset += static_cast<std::size_t>(n);
            left -= static_cast<std::size_t>(n);
            ++count;
        }
    }
    if (chars != nullptr) *chars = count;
    return offset;
}

long lSco_Chars(const char* text)
{
    long chars = 0;
    (void)lSco_Offset(text, LONG_MAX, &chars);
    return chars;
}

// A new block of `bytes` bytes holding the first `keep` bytes of the clear
// text, the old block wiped and freed (so that no copy is left behind on the
// heap). NULL when memory runs out; the old text then stays.
char* lSco_Regrow(char* clear, std::size_t keep, std::size_t bytes)
{
    char* grown = static_cast<char*>(std::malloc(bytes));
    if (grown == nullptr) return nullptr;
    explicit_bzero(grown, bytes);
    if (clear != nullptr && keep > 0) std::memcpy(grown, clear, keep);
    if (clear != nullptr) {
        explicit_bzero(clear, std::strlen(clear));
        std::free(clear);
    }
    return grown;
}

}  // namespace

// ---- Masked password entry ----

void Sco_ForgetPasswd(char** clear)
{
    if (clear == nullptr || *clear == nullptr) return;
    explicit_bzero(*clear, std::strlen(*clear));
    std::free(*clear);
    *clear = nullptr;
}

int Sco_PasswdEdit(char** clear, long* startPos, long* endPos, long fieldChars, const char* text,
                   int length)
{
    if (clear == nullptr || startPos == nullptr || endPos == nullptr) return SCO_PWEDIT_REFUSE;
    const long typed = lSco_Chars(*clear);

    if (text == nullptr || length <= 0) {
        // A deletion runs to the end of the field; the clear text is cut at
        // its start.
        if (*startPos < 0) *startPos = 0;
        *endPos = fieldChars;
        if (*startPos < typed) {
            const std::size_t keep = lSco_Offset(*clear, *startPos);
            if (keep == 0) {
                Sco_ForgetPasswd(clear);
            } else {
                char* cut = lSco_Regrow(*clear, keep, keep + 1);
                if (cut != nullptr) {
                    *clear = cut;
                } else {
                    // No memory for a smaller copy: cut in place.
                    explicit_bzero(*clear + keep, std::strlen(*clear + keep));
                }
            }
        }
        return SCO_PWEDIT_DELETE;
    }

    // An insertion: exactly one character, at the end of what has been
    // typed, replacing nothing, within the most characters.
    const std::size_t bytes = static_cast<std::size_t>(length);
    const bool oneCharacter = bytes == 1 || std::mblen(text, bytes) == length;
    if (!oneCharacter || *startPos != typed || *endPos != typed || typed >= SCO_PASSWD_MAXCHARS) {
        return SCO_PWEDIT_REFUSE;
    }
    const std::size_t have = *clear != nullptr ? std::strlen(*clear) : 0;
    char* grown = lSco_Regrow(*clear, have, have + bytes + 1);
    if (grown == nullptr) return SCO_PWEDIT_REFUSE;
    std::memcpy(grown + have, text, bytes);
    grown[have + bytes] = '\0';
    *clear = grown;
    return SCO_PWEDIT_APPEND;
}

// ---- The Configure Mail dialog ----

void Sco_ShowMainConfigDialog()
{
    UTR_FUNC("Sco_ShowMainConfigDialog");
    gSettingsFetched = Imi_GetSetUserConfig(0, &gWBClearDays, &gDLReadSize, gszPrintCmd) == 0;
    if (gSettingsFetched == 0) lSco_ShowError(0, ERR_READSETTINGS);
    Wco_ShowConfigMain();
}

void Sco_UserConfigButton(ConfigOption option)
{
    UTR_FUNC("Sco_UserConfigButton");
    if (gConfigWinCount > 0) {
        lSco_ShowError(0, ERR_ONEOPTION);
        return;
    }
    switch (option) {
    case SCO_OPT_PASSWORD:
        Wco_ShowConfigPasswd();
        ++gConfigWinCount;
        break;
    case SCO_OPT_PREFERENCES: {
        if (lSco_FetchBeforeShowing() != 0) return;
        char listSize[16];
        char days[16];
        char lineLength[16];
        std::snprintf(listSize, sizeof listSize, "%d", gDLReadSize);
        std::snprintf(days, sizeof days, "%d", gWBClearDays);
        std::snprintf(lineLength, sizeof lineLength, "%d", tGlobalConfig.TextWidth);
        Wco_ShowConfigPrefs(tGlobalConfig.AddSelfToDLs, listSize, days, lineLength);
        ++gConfigWinCount;
        break;
    }
    case SCO_OPT_PRINTER:
        if (lSco_FetchBeforeShowing() != 0) return;
        Wco_ShowConfigPrinter(gszPrintCmd);
        ++gConfigWinCount;
        break;
    case SCO_OPT_AUTOFORWARD:
    case SCO_OPT_AUTOREPLY:
        lSco_AutoConfigButton(option);
        break;
    default:
        Utr_Msgf("unknown configuration option %d", option);
        break;
    }
}

void Sco_UserCancel(ConfigOption option)
{
    UTR_FUNC("Sco_UserCancel");
    if (option == SCO_OPT_AUTOFORWARD || option == SCO_OPT_AUTOREPLY) lSco_AutoConfigCancel(option);
    lSco_LowerWinCount();
}

// ---- The sub-dialogs' OK ----

int Sco_ConfigPasswdOK(const char* oldPasswd, const char* newPasswd, const char* newPasswdAgain)
{
    UTR_FUNC("Sco_ConfigPasswdOK");
    const char* newText = newPasswd != nullptr ? newPasswd : "";
    const char* againText = newPasswdAgain != nullptr ? newPasswdAgain : "";
    if (std::strcmp(newText, againText) != 0) {
        lSco_ShowError(ERR_PASSWDMISMATCH, ERR_PASSWDNOTCHANGED);
        return 0;
    }
    if (newText[0] == '\0') {
        // Removing the password needs a "Yes".
        char question[300];
        char yes[60];
        char no[60];
        Cat_Format(question, sizeof question, CAT_SET_UI, TXT_REMOVEPASSWD);
        Cat_Format(yes, sizeof yes, CAT_SET_UI, TXT_YES);
        Cat_Format(no, sizeof no, CAT_SET_UI, TXT_NO);
        if (Sdg_StandardDialog(question, yes, no, "") != 1) return 0;
    }
    ImiOutcome outcome = IMI_OUTCOME_NOTSENT;
    if (Imi_PasswdChange(newText, oldPasswd != nullptr ? oldPasswd : "", &outcome) != 0 &&
        outcome != IMI_OUTCOME_DONE) {
        if (outcome == IMI_OUTCOME_UNKNOWN) {
            // The change went out and no answer came: the server may hold
            // either password now. Trying again would send an old password
            // that may no longer be right, so the dialog closes.
            lSco_ShowError(0, ERR_PASSWDUNKNOWN);
            lSco_LowerWinCount();
            return 1;
        }
        lSco_ShowError(0, ERR_PASSWDNOTCHANGED);
        return 0;
    }
    lSco_LowerWinCount();
    return 1;
}

int Sco_ConfigPrefsOK(int addSelf, const char* listSize, const char* days, const char* lineLength)
{
    UTR_FUNC("Sco_ConfigPrefsOK");
    int newListSize = 0;
    int newDays = 0;
    int newWidth = 0;
    int failure = 0;
    if (lSco_ReadNumber(listSize, 0, 999, &newListSize) == 0) {
        failure = ERR_LISTSIZE;
    } else if (lSco_ReadNumber(days, 0, 99, &newDays) == 0) {
        failure = ERR_WASTEDAYS;
    } else if (lSco_ReadNumber(lineLength, 20, 80, &newWidth) == 0) {
        failure = ERR_LINELENGTH;
    }
    if (failure != 0) {
        lSco_ShowError(failure, ERR_PREFSNOTCHANGED);
        return 0;
    }

    const int oldWidth = tGlobalConfig.TextWidth;
    const int oldAddSelf = tGlobalConfig.AddSelfToDLs;
    const int oldListSize = gDLReadSize;
    const int oldDays = gWBClearDays;
    char oldCommand[sizeof gszPrintCmd];
    std::memcpy(oldCommand, gszPrintCmd, sizeof gszPrintCmd);
    const int oldFetched = gSettingsFetched;
    tGlobalConfig.TextWidth = newWidth;
    tGlobalConfig.AddSelfToDLs = addSelf != 0 ? 1 : 0;
    gDLReadSize = newListSize;
    gWBClearDays = newDays;
    bool restore = lSco_RefreshUnshown(true, false) != 0;
    if (!restore) {
        switch (lSco_SendSettings()) {
        case SetOutcome::Made: break;
        case SetOutcome::Unknown:
            // The line length and the add-self choice are the client's own:
            // they stay as the user set them.
            lSco_ShowError(0, ERR_PREFSUNKNOWN);
            break;
        case SetOutcome::NotMade: restore = true; break;
        }
    }
    if (restore) {
        std::memcpy(gszPrintCmd, oldCommand, sizeof gszPrintCmd);
        gSettingsFetched = oldFetched;
        tGlobalConfig.TextWidth = oldWidth;
        tGlobalConfig.AddSelfToDLs = oldAddSelf;
        gDLReadSize = oldListSize;
        gWBClearDays = oldDays;
        lSco_ShowError(0, ERR_PREFSNOTCHANGED);
        return 0;
    }
    lSco_LowerWinCount();
    return 1;
}

void Sco_ConfigPrintOK(const char* printCommand)
{
    UTR_FUNC("Sco_ConfigPrintOK");
    char oldCommand[sizeof gszPrintCmd];
    std::memcpy(oldCommand, gszPrintCmd, sizeof gszPrintCmd);
    const int oldDays = gWBClearDays;
    const int oldListSize = gDLReadSize;
    const int oldFetched = gSettingsFetched;
    // The server takes at most IMI_PRINTCOMMANDSIZE - 1 bytes of it.
    std::snprintf(gszPrintCmd, IMI_PRINTCOMMANDSIZE, "%s", printCommand != nullptr ? printCommand : "");
    bool restore = lSco_RefreshUnshown(false, true) != 0;
    if (!restore) {
        switch (lSco_SendSettings()) {
        case SetOutcome::Made: break;
        case SetOutcome::Unknown: lSco_ShowError(0, ERR_PRINTERUNKNOWN); break;
        case SetOutcome::NotMade: restore = true; break;
        }
    }
    if (restore) {
        std::memcpy(gszPrintCmd, oldCommand, sizeof gszPrintCmd);
        gWBClearDays = oldDays;
        gDLReadSize = oldListSize;
        gSettingsFetched = oldFetched;
        lSco_ShowError(0, ERR_PRINTERNOTCHANGED);
    }
    lSco_LowerWinCount();
}
