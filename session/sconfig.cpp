// The configuration files: the save file, the user configuration file and the
// file-types file, and the record they fill.
#include "sconfig.h"

#include "catalog.h"
#include "errrec.h"
#include "ilinked.h"
#include "isystem.h"
#include "serror.h"
#include "utrace.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keywords: catalogue set 1.
constexpr int KW_FOLDERPOS = 201;
constexpr int KW_TEXTPOS = 202;
constexpr int KW_DLPOS = 203;
constexpr int KW_USERNAME = 204;
constexpr int KW_SERVERNAME = 205;
constexpr int KW_TEXTWIDTH = 206;
constexpr int KW_ADDSELFTODLS = 207;
constexpr int KW_INTRAYPOS = 208;
constexpr int KW_HELPPOS = 209;
constexpr int KW_SENDWINPOS = 210;
constexpr int KW_CONTROLPOS = 211;
constexpr int KW_MESSAGEPOS = 213;
constexpr int KW_TRACELEVEL = 217;
constexpr int KW_INTRAYLAYOUT = 218;
constexpr int KW_FOLDERLAYOUT = 219;
constexpr int KW_FILINGLAYOUT = 220;
constexpr int KW_OUTRAYLAYOUT = 221;
constexpr int KW_INTRAYPOLLINTERVAL = 222;
constexpr int KW_NEWMESSAGEBEEP = 223;
constexpr int KW_HOSTTRACELEVEL = 224;
constexpr int KW_LOCALCHARSET = 225;
constexpr int KW_SHOWX400MSGHEADERS = 226;
constexpr int KW_LINKEDAPP = 227;
constexpr int KW_AUTOCHECK = 228;
constexpr int KW_INDENTSTRING = 229;
constexpr int KW_WILDCARDCHARACTER = 230;
constexpr int KW_INTRAYSORT = 231;
constexpr int KW_OUTRAYSORT = 232;
constexpr int KW_FILECABINETSORT = 233;
constexpr int KW_FOLDERSORT = 234;
constexpr int KW_LOGINPOS = 235;
constexpr int KW_OUTRAYPOS = 236;
constexpr int KW_INTRAYTYPESORT = 237;
constexpr int KW_INTRAYTYPEDISPLAY = 238;
constexpr int KW_INTRAYTYPECOLUMNS = 239;
constexpr int KW_EXPANDFOLDERS = 240;
constexpr int KW_NAMECHECKTIMEOUT = 241;
constexpr int KW_NEWLINECHARACTER = 242;
constexpr int TXT_UNKNOWNTYPE = 253;

// Messages: catalogue set 10.
constexpr int ERR_TYPESOPEN = 1201;
constexpr int ERR_TYPESFORMAT = 1202;
constexpr int ERR_NOMEMORY = 1203;
constexpr int ERR_SAVEWRITE = 1204;
constexpr int ERR_SAVEOPENWRITE = 1205;
constexpr int ERR_SAVEOPENREAD = 1206;
constexpr int ERR_USEROPENREAD = 1207;
constexpr int ERR_USERRANGE = 1260;
constexpr int ERR_USERFORMAT = 1261;
constexpr int ERR_SAVERANGE = 1262;
constexpr int ERR_SAVEFORMAT = 1263;
constexpr int ERR_USERDUPLICATE = 1264;
constexpr int ERR_SAVEKEPT = 1280;

// The errno with which the user's own save file could not be opened for
// reading at start-up (0: it was read, or it does not exist). While set, the
// file is never replaced: it may hold settings the user still wants.
int gSaveFileUnread = 0;

constexpr int NAME_MAX_CHARS = 100;
constexpr int TYPE_ROWS_STEP = 20;

bool lSco_MsgTrace()
{
    return (GlobalTracingLevel & TRACE_MSGS) != 0;
}

// The keywords' catalogue texts, fetched once for a whole file rather than
// once for every keyword tried on every line.
class Keywords {
public:
    Keywords()
    {
        for (int number = KW_FOLDERPOS; number <= KW_NEWLINECHARACTER; ++number)
            text_[number - KW_FOLDERPOS] = Cat_Text(CAT_SET_UI, number);
    }
    const char* text(int number) const { return text_[number - KW_FOLDERPOS]; }
    bool is(const char* keyword, int number) const { return std::strcmp(keyword, text(number)) == 0; }

private:
    const char* text_[KW_NEWLINECHARACTER - KW_FOLDERPOS + 1];
};

// Copies at most max characters of from into to (max + 1 bytes).
void lSco_CopyCut(char* to, const char* from, std::size_t max)
{
    std::size_t n = std::strlen(from);
    if (n > max)
        n = max;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Reads up to max integers as "%d %d ..." does: each after optional white
// space, an optional sign and at least one digit. A number that does not fit
// an int does not convert (and sets *tooBig, when given). Returns the count
// converted; *end (when given) points after the last one.
int lSco_ScanInts(const char* text, int* out, int max, const char** end = nullptr, bool* tooBig = nullptr)
{
    if (tooBig)
        *tooBig = false;
    const char* p = text;
    int count = 0;
    while (count < max) {
        const char* q = p;
        while (std::isspace(static_cast<unsigned char>(*q)))
            ++q;
        bool negative = false;
        if (*q == '+' || *q == '-') {
            negative = *q == '-';
            ++q;
        }
        if (!std::isdigit(static_cast<unsigned char>(*q)))
            break;
        long long value = 0;
        bool fits = true;
        while (std::isdigit(static_cast<unsigned char>(*q))) {
            if (fits) {
                value = value * 10 + (*q - '0');
                if (value > static_cast<long long>(INT_MAX) + 1)
                    fits = false;
            }
            ++q;
        }
        if (negative)
            value = -value;
        if (!fits || value > INT_MAX || value < INT_MIN) {
            if (tooBig)
                *tooBig = true;
            break;
        }
        out[count++] = static_cast<int>(value);
        p = q;
    }
    if (end)
        *end = p;
    return count;
}

// Splits a keyword line: the keyword is everything before the first colon
// (not empty), the value the rest after the white space that follows the
// colon, up to a byte 01 (not empty). Both buffers hold SCO_LINEBUF bytes.
bool lSco_SplitLine(const char* line, char* keyword, char* value)
{
    return std::sscanf(line, "%255[^:]: %255[^\001]", keyword, value) == 2;
}

// Reports a bad line of a file in the error box. The files separate keyword
// and value with tabs, which a box would draw as boxes: every control
// character of the line is shown as a blank.
void lSco_ReportLine(int number, const char* line)
{
    std::string shown(line);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    Err_SetUserLevel(number, shown.c_str());
    Ser_DisplayError();
}

bool lSco_InRange(const int* values, int count, int low, int high)
{
    for (int i = 0; i < count; ++i)
        if (values[i] < low || values[i] > high)
            return false;
    return true;
}

// Interprets one save-file line; a bad line is reported and skipped.
void lSco_InterpretAppLine(const Keywords& kw, const char* line)
{
    UTR_FUNC("lSco_InterpretAppLine");
    char keyword[SCO_LINEBUF];
    char value[SCO_LINEBUF];
    if (!lSco_SplitLine(line, keyword, value)) {
        lSco_ReportLine(ERR_SAVEFORMAT, line);
        return;
    }
    if (lSco_MsgTrace())
        Utr_Msgf("config has read parmname %s with value %s", keyword, value);

    GlobalConfigRecord& c = tGlobalConfig;
    if (kw.is(keyword, KW_USERNAME)) {
        lSco_CopyCut(c.UserName, value, NAME_MAX_CHARS);
        c.NotConfigured = 0;
        return;
    }
    if (kw.is(keyword, KW_SERVERNAME)) {
        lSco_CopyCut(c.ServerName, value, NAME_MAX_CHARS);
        return;
    }

    struct OneInt {
        int keyword;
        int* field;
        int low;
        int high;
    };
    const OneInt oneInts[] = {
        {KW_TEXTWIDTH, &c.TextWidth, 20, 80},
        {KW_AUTOCHECK, &c.AutoCheck, 0, 1},
        {KW_INTRAYSORT, &c.IntraySort, INT_MIN, INT_MAX},
        {KW_OUTRAYSORT, &c.OutraySort, INT_MIN, INT_MAX},
        {KW_FILECABINETSORT, &c.FileCabinetSort, INT_MIN, INT_MAX},
        {KW_FOLDERSORT, &c.FolderSort, INT_MIN, INT_MAX},
        {KW_ADDSELFTODLS, &c.AddSelfToDLs, INT_MIN, INT_MAX},
    };
    for (const OneInt& k : oneInts) {
        if (!kw.is(keyword, k.keyword))
            continue;
        int v;
        if (lSco_ScanInts(value, &v, 1) != 1)
            lSco_ReportLine(ERR_SAVEFORMAT, line);
        else if (v < k.low || v > k.high)
            lSco_ReportLine(ERR_SAVERANGE, line);
        else
            *k.field = v;
        return;
    }

    const std::pair<int, WindowPos*> fourInts[] = {
        {KW_SENDWINPOS, &c.SendWinPos}, {KW_HELPPOS, &c.HelpPos},
        {KW_INTRAYPOS, &c.IntrayPos},   {KW_OUTRAYPOS, &c.OutrayPos},
        {KW_CONTROLPOS, &c.ControlPos}, {KW_LOGINPOS, &c.LoginPos},
    };
    for (const auto& k : fourInts) {
        if (!kw.is(keyword, k.first))
            continue;
        int v[4];
        if (lSco_ScanInts(value, v, 4) != 4)
            lSco_ReportLine(ERR_SAVEFORMAT, line);
        else
            *k.second = WindowPos{v[0], v[1], v[2], v[3]};
        return;
    }

    struct Slots {
        int keyword;
        WindowPos* field;
        int count;
    };
    const Slots slotted[] = {
        {KW_MESSAGEPOS, c.MessagePos, SCO_MESSAGEPOS_SLOTS},
        {KW_FOLDERPOS, c.FolderPos, SCO_FOLDERPOS_SLOTS},
        {KW_TEXTPOS, c.TextPos, SCO_TEXTPOS_SLOTS},
        {KW_DLPOS, c.DLPos, SCO_DLPOS_SLOTS},
    };
    for (const Slots& k : slotted) {
        if (!kw.is(keyword, k.keyword))
            continue;
        int v[5];
        if (lSco_ScanInts(value, v, 5) != 5)
            lSco_ReportLine(ERR_SAVEFORMAT, line);
        else if (v[0] >= 0 && v[0] < k.count) // another slot: ignored quietly
            k.field[v[0]] = WindowPos{v[1], v[2], v[3], v[4]};
        return;
    }

    lSco_ReportLine(ERR_SAVEFORMAT, line);
}

// Checks the seven positions of an In Tray flag line position by position:
// first the range, then against every other position. 0 when good, else the
// message number of the first fault.
int lSco_CheckTypePositions(const int* v)
{
    for (int i = 0; i < SCO_TYPEFLAG_KINDS; ++i) {
        if (v[i] < -1 || v[i] > SCO_TYPEFLAG_KINDS - 1)
            return ERR_USERRANGE;
        if (v[i] == -1)
            continue;
        for (int j = 0; j < SCO_TYPEFLAG_KINDS; ++j)
            if (j != i && v[j] == v[i])
                return ERR_USERDUPLICATE;
    }
    return 0;
}

// How a user-configuration keyword's value is read and checked.
enum class UserValue {
    TraceLevel, // "%d", no check: GlobalTracingLevel
    Layout,     // four "%d", each -1 to 180
    PollInterval,
    Number,     // "%d" from low to high
    Indent,     // "%4[^.]": up to 4 characters before the first "."
    Character,  // "%c"
    Word,       // "%30s"
    Positions,  // seven "%d", each -1 to 6, no value but -1 twice
};

struct UserKeyword {
    int keyword;
    UserValue kind;
    int* number = nullptr; // the field of Layout, Number and Positions
    char* text = nullptr;  // the field of Character, Indent and Word
    int low = INT_MIN;
    int high = INT_MAX;
};

// Interprets one user-configuration line; a bad line is reported and
// skipped. 1 only when reading must stop (a linked application that cannot
// be stored).
int lSco_InterpretUserLine(const Keywords& kw, const char* line)
{
    UTR_FUNC("lSco_InterpretUserLine");
    char keyword[SCO_LINEBUF];
    char value[SCO_LINEBUF];
    if (!lSco_SplitLine(line, keyword, value)) {
        lSco_ReportLine(ERR_USERFORMAT, line);
        return 0;
    }
    if (lSco_MsgTrace())
        Utr_Msgf("User config has read parmname %s with value %s", keyword, value);

    GlobalConfigRecord& c = tGlobalConfig;
    const UserKeyword keywords[] = {
        {KW_TRACELEVEL, UserValue::TraceLevel},
        {KW_INTRAYLAYOUT, UserValue::Layout, c.IntrayLayout},
        {KW_FOLDERLAYOUT, UserValue::Layout, c.FolderLayout},
        {KW_FILINGLAYOUT, UserValue::Layout, c.FilingLayout},
        {KW_OUTRAYLAYOUT, UserValue::Layout, c.OutrayLayout},
        {KW_INTRAYPOLLINTERVAL, UserValue::PollInterval},
        {KW_NAMECHECKTIMEOUT, UserValue::Number, &c.NameCheckTimeout, nullptr, 1, 180},
        {KW_INDENTSTRING, UserValue::Indent, nullptr, c.IndentString},
        {KW_WILDCARDCHARACTER, UserValue::Character, nullptr, &c.WildCardCharacter},
        {KW_NEWMESSAGEBEEP, UserValue::Number, &c.NewMessageBeep, nullptr, 0, 1},
        {KW_HOSTTRACELEVEL, UserValue::Number, &c.HostTraceLevel},
        {KW_LOCALCHARSET, UserValue::Word, nullptr, c.LocalCharSet},
        {KW_SHOWX400MSGHEADERS, UserValue::Number, &c.ShowX400MsgHeaders, nullptr, 0, 1},
        {KW_INTRAYTYPESORT, UserValue::Positions, c.IntrayTypeSort},
        {KW_INTRAYTYPEDISPLAY, UserValue::Positions, c.IntrayTypeDisplay},
        {KW_INTRAYTYPECOLUMNS, UserValue::Number, &c.IntrayTypeColumns, nullptr, 0, 1},
        {KW_EXPANDFOLDERS, UserValue::Number, &c.ExpandFolders, nullptr, 0, 1},
        {KW_NEWLINECHARACTER, UserValue::Character, nullptr, &c.NewLineCharacter},
    };

    for (const UserKeyword& k : keywords) {
        if (!kw.is(keyword, k.keyword))
            continue;
        int v[SCO_TYPEFLAG_KINDS];
        switch (k.kind) {
        case UserValue::TraceLevel: {
            int got = lSco_ScanInts(value, v, 1);
            if (got != 1) {
                if (lSco_MsgTrace())
                    Utr_Msgf("error in trace level line parse .. got %d", got);
                lSco_ReportLine(ERR_USERFORMAT, line);
                break;
            }
            GlobalTracingLevel = v[0];
            if (lSco_MsgTrace())
                Utr_Msgf("OK trace level line parse .. got %d", v[0]);
            break;
        }
        case UserValue::Layout:
            if (lSco_ScanInts(value, v, 4) != 4)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else if (!lSco_InRange(v, 4, -1, 180))
                lSco_ReportLine(ERR_USERRANGE, line);
            else
                std::memcpy(k.number, v, 4 * sizeof(int));
            break;
        case UserValue::PollInterval: {
            // "N" with N of 30 or more, or "-1 N" with any N above 0 (a
            // value the user insists on). A "-1" alone lacks its N. The
            // poll timer counts milliseconds in an int: a longer interval
            // is out of range, also one too long for an int.
            bool tooBig = false;
            int got = lSco_ScanInts(value, v, 2, nullptr, &tooBig);
            const bool pair = got >= 1 && v[0] == -1;
            if (tooBig && got == (pair ? 1 : 0))
                lSco_ReportLine(ERR_USERRANGE, line);
            else if (got == 0)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else if (v[0] >= 30 && v[0] <= SCO_MAXPOLLSECONDS)
                c.IntrayPollInterval = v[0];
            else if (v[0] != -1)
                lSco_ReportLine(ERR_USERRANGE, line);
            else if (got != 2)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else if (v[1] <= 0 || v[1] > SCO_MAXPOLLSECONDS)
                lSco_ReportLine(ERR_USERRANGE, line);
            else
                c.IntrayPollInterval = v[1];
            break;
        }
        case UserValue::Number:
            if (lSco_ScanInts(value, v, 1) != 1)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else if (v[0] < k.low || v[0] > k.high)
                lSco_ReportLine(ERR_USERRANGE, line);
            else
                *k.number = v[0];
            break;
        case UserValue::Indent: {
            // A "." ends the string, so that it may end in blanks.
            char text[5];
            if (std::sscanf(value, "%4[^.]", text) != 1)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else
                lSco_CopyCut(k.text, text, 4);
            break;
        }
        case UserValue::Character:
            *k.text = value[0]; // the value is never empty
            break;
        case UserValue::Word: {
            char word[31];
            if (std::sscanf(value, "%30s", word) != 1)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else
                lSco_CopyCut(k.text, word, 30);
            break;
        }
        case UserValue::Positions:
            if (lSco_ScanInts(value, v, SCO_TYPEFLAG_KINDS) != SCO_TYPEFLAG_KINDS)
                lSco_ReportLine(ERR_USERFORMAT, line);
            else if (int fault = lSco_CheckTypePositions(v); fault != 0)
                lSco_ReportLine(fault, line);
            else
                std::memcpy(k.number, v, sizeof v);
            break;
        }
        return 0;
    }

    // Any keyword that begins with "LinkedApp" is a linked-application line.
    const char* linked = kw.text(KW_LINKEDAPP);
    std::size_t linkedLength = std::strlen(linked);
    if (linkedLength > 0 && std::strncmp(keyword, linked, linkedLength) == 0) {
        int v[2];
        const char* rest = nullptr;
        char templateFile[SCO_LINEBUF];
        char command[SCO_LINEBUF];
        if (lSco_ScanInts(value, v, 2, &rest) != 2
            || std::sscanf(rest, "%255s %255[^\n]", templateFile, command) != 2) {
            lSco_ReportLine(ERR_USERFORMAT, line);
            return 0;
        }
        return Ila_AddLinkedAppFileType(v[0], v[1], templateFile, command) != 0 ? 1 : 0;
    }

    return 0; // a keyword of no concern here
}

// Opens a file for reading; a folder counts as a file that cannot be read
// (EISDIR), since fopen takes it. NULL with errno set on failure.
FILE* lSco_OpenFile(const char* name)
{
    errno = 0;
    FILE* fp = std::fopen(name, "re");
    if (fp == nullptr) {
        if (errno == 0) errno = EIO;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(fp);
        errno = EISDIR;
        return nullptr;
    }
    return fp;
}

// Opens the per-user file of a kind, else the site file. With ownError, only
// a per-user file that does not exist falls back to the site file; any other
// failure puts its errno into *ownError (the site file is then read all the
// same, for the settings of this session).
FILE* lSco_OpenForReading(int userKind, int siteKind, const char* fallbackTrace, int* ownError = nullptr)
{
    char name[ISY_PATHMAX] = "";
    Isy_GetConfigFileName(userKind, name);
    FILE* fp = name[0] != '\0' ? lSco_OpenFile(name) : nullptr;
    if (fp)
        return fp;
    if (ownError != nullptr && name[0] != '\0' && errno != ENOENT) *ownError = errno;
    if (lSco_MsgTrace())
        Utr_Msgf("%s", fallbackTrace);
    name[0] = '\0';
    Isy_GetConfigFileName(siteKind, name);
    return name[0] != '\0' ? lSco_OpenFile(name) : nullptr;
}

} // namespace

// The message of a failed write gives the system's error number (errno),
// which says more than the -1 the write returns.
int lSco_WriteAppFile(FILE* fp)
{
    UTR_FUNC("lSco_WriteAppFile");
    const Keywords kw;
    const GlobalConfigRecord& c = tGlobalConfig;
    int result = 0;
    auto check = [&](int written) {
        if (result == 0 && written < 0) {
            Err_SetLowLevel(ERR_SAVEWRITE, errno != 0 ? errno : written);
            result = 1;
        }
        return result == 0;
    };

    errno = 0;
    const std::pair<int, const char*> texts[] = {
        {KW_USERNAME, c.UserName},
        {KW_SERVERNAME, c.ServerName},
    };
    for (const auto& t : texts)
        if (!check(std::fprintf(fp, "%s:\t\t%s\n", kw.text(t.first), t.second)))
            return 1;

    const std::pair<int, int> ints[] = {
        {KW_TEXTWIDTH, c.TextWidth},           {KW_AUTOCHECK, c.AutoCheck},
        {KW_INTRAYSORT, c.IntraySort},         {KW_OUTRAYSORT, c.OutraySort},
        {KW_FILECABINETSORT, c.FileCabinetSort}, {KW_FOLDERSORT, c.FolderSort},
        {KW_ADDSELFTODLS, c.AddSelfToDLs},
    };
    for (const auto& t : ints)
        if (!check(std::fprintf(fp, "%s:\t\t%d\n", kw.text(t.first), t.second)))
            return 1;

    const std::pair<int, const WindowPos*> positions[] = {
        {KW_INTRAYPOS, &c.IntrayPos},   {KW_OUTRAYPOS, &c.OutrayPos},
        {KW_HELPPOS, &c.HelpPos},       {KW_SENDWINPOS, &c.SendWinPos},
        {KW_CONTROLPOS, &c.ControlPos}, {KW_LOGINPOS, &c.LoginPos},
    };
    for (const auto& t : positions) {
        const WindowPos& p = *t.second;
        if (!check(std::fprintf(fp, "%s:\t\t%d %d %d %d\n", kw.text(t.first), p.x, p.y,
                                p.width, p.height)))
            return 1;
    }

    struct Slots {
        int keyword;
        const WindowPos* field;
        int count;
    };
    const Slots slotted[] = {
        {KW_MESSAGEPOS, c.MessagePos, SCO_MESSAGEPOS_SLOTS},
        {KW_FOLDERPOS, c.FolderPos, SCO_FOLDERPOS_SLOTS},
        {KW_TEXTPOS, c.TextPos, SCO_TEXTPOS_SLOTS},
        {KW_DLPOS, c.DLPos, SCO_DLPOS_SLOTS},
    };
    for (const Slots& t : slotted) {
        for (int slot = 0; slot < t.count; ++slot) {
            const WindowPos& p = t.field[slot];
            if (!check(std::fprintf(fp, "%s:\t\t%d %d %d %d %d\n", kw.text(t.keyword), slot,
                                    p.x, p.y, p.width, p.height)))
                return 1;
        }
    }
    return 0;
}


void Sco_ReadSaveStream(FILE* fp)
{
    const Keywords kw;
    char line[SCO_LINEBUF];
    while (Sco_ReadALine(fp, line))
        lSco_InterpretAppLine(kw, line);
}

int Sco_ReadUserConfigStream(FILE* fp)
{
    const Keywords kw;
    char line[SCO_LINEBUF];
    while (Sco_ReadALine(fp, line)) {
        if (lSco_InterpretUserLine(kw, line) == 1)
            return 1;
    }
    return 0;
}

int Sco_ReadConfiguration()
{
    UTR_FUNC("Sco_ReadConfiguration");
    gSaveFileUnread = 0;
    FILE* fp = lSco_OpenForReading(
        ISY_SAVEFILE, ISY_SITESAVEFILE,
        "Local application config not found .. opening system application config", &gSaveFileUnread);
    if (!fp) {
        Err_SetLowLevel(ERR_SAVEOPENREAD);
        return 1;
    }
    Sco_ReadSaveStream(fp);
    std::fclose(fp);
    if (gSaveFileUnread != 0 && lSco_MsgTrace())
        Utr_Msgf("own save file unreadable (errno %d): the site's settings are used and it is kept", gSaveFileUnread);

    fp = lSco_OpenForReading(ISY_CONFIGFILE, ISY_SITECONFIGFILE,
                             "Local user config not found .. opening system user config");
    if (!fp) {
        Err_SetLowLevel(ERR_USEROPENREAD);
        return 1;
    }
    const int stopped = Sco_ReadUserConfigStream(fp);
    std::fclose(fp);
    if (stopped != 0)
        return 1;

    // A missing or bad file-types file is not reported here: it is fetched at
    // login, and its reason stays in the low-level slot.
    Sco_ReadTypesFile();
    if (gSaveFileUnread != 0) {
        // The user's own save file exists but could not be read: said now,
        // and kept as it is at the end of the session.
        Err_SetLowLevel(ERR_SAVEKEPT, gSaveFileUnread);
        return 1;
    }
    return 0;
}

int Sco_WriteConfiguration()
{
    UTR_FUNC("Sco_WriteConfiguration");
    if (gSaveFileUnread != 0) {
        Err_SetLowLevel(ERR_SAVEKEPT, gSaveFileUnread);
        return 1;
    }
    char name[ISY_PATHMAX] = "";
    Isy_GetConfigFileName(ISY_SAVEFILE, name);
    if (name[0] == '\0') {
        Err_SetLowLevel(ERR_SAVEOPENWRITE);
        return 1;
    }
    // Without HOME the per-user name is the site file, which every user
    // reads at start-up: it stays readable by all.
    char site[ISY_PATHMAX] = "";
    Isy_GetConfigFileName(ISY_SITESAVEFILE, site);
    const bool siteFile = std::strcmp(name, site) == 0;

    // Written whole beside the old file (beside the file a link names),
    // then renamed over it with the old file's mode: a failure at any step
    // leaves the old file as it was.
    IsyReplace replace;
    if (Isy_BeginReplace(name, siteFile ? 0644 : 0600, &replace) != 0) {
        Err_SetLowLevel(ERR_SAVEOPENWRITE);
        return 1;
    }
    if (siteFile) replace.mode |= S_IRUSR | S_IRGRP | S_IROTH;
    FILE* fp = fdopen(replace.fd, "w");
    if (!fp) {
        close(replace.fd);
        replace.fd = -1;
        Isy_AbandonReplace(&replace);
        Err_SetLowLevel(ERR_SAVEOPENWRITE);
        return 1;
    }
    replace.fd = -1;

    int result = lSco_WriteAppFile(fp);
    if (result == 0) {
        errno = 0;
        if (std::fflush(fp) != 0 || fsync(fileno(fp)) != 0) {
            Err_SetLowLevel(ERR_SAVEWRITE, errno);
            result = 1;
        }
    }
    errno = 0;
    if (std::fclose(fp) != 0 && result == 0) {
        Err_SetLowLevel(ERR_SAVEWRITE, errno);
        result = 1;
    }
    if (result != 0) {
        Isy_AbandonReplace(&replace);
        return 1;
    }
    // The name cannot be taken over (a folder of that name, no right to
    // change the folder): the same message as a file that cannot be opened.
    const int committed = Isy_CommitReplace(&replace);
    if (committed != 0) {
        // A file that may be damaged is told in the replacement's words,
        // which name the copy of its old content.
        if (committed != ISY_REPLACE_DAMAGED) Err_SetLowLevel(ERR_SAVEOPENWRITE);
        return 1;
    }
    return 0;
}

void Sco_ReleaseTypes()
{
    std::free(tGlobalConfig.FileTypes);
    tGlobalConfig.FileTypes = nullptr;
    tGlobalConfig.FileTypeCount = 0;
    tGlobalConfig.FileTypeVersion = -1;
}

int Sco_ReadTypesFile(const char* fromFile)
{
    UTR_FUNC("Sco_ReadTypesFile");
    GlobalConfigRecord& c = tGlobalConfig;
    lSco_CopyCut(c.UnknownTypeText, Cat_Text(CAT_SET_UI, TXT_UNKNOWNTYPE),
                 sizeof c.UnknownTypeText - 1);

    // No table is held until a new one is complete; FileTypeVersion stays -1
    // until then, so that a failed read never claims a version.
    Sco_ReleaseTypes();

    char name[ISY_PATHMAX] = ""; // no name without HOME
    if (fromFile != nullptr)
        std::snprintf(name, sizeof name, "%s", fromFile);
    else
        Isy_GetConfigFileName(ISY_FILETYPESFILE, name);
    FILE* fp = name[0] != '\0' ? std::fopen(name, "re") : nullptr;
    if (!fp) {
        if (lSco_MsgTrace())
            Utr_Msgf("FileTypes file not found !");
        Err_SetLowLevel(ERR_TYPESOPEN);
        return 1;
    }
    const int result = Sco_ReadTypesStream(fp);
    std::fclose(fp);
    return result;
}

int Sco_ReadTypesStream(FILE* fp)
{
    GlobalConfigRecord& c = tGlobalConfig;
    Sco_ReleaseTypes();
    char line[SCO_LINEBUF];
    int version;
    if (!Sco_ReadALine(fp, line) || lSco_ScanInts(line, &version, 1) != 1 || version < 1) {
        Err_SetLowLevel(ERR_TYPESFORMAT);
        return 1;
    }
    if (lSco_MsgTrace())
        Utr_Msgf("filetype file version is %d", version);

    int room = TYPE_ROWS_STEP;
    auto* rows = static_cast<FileTypeEntry*>(std::malloc(room * sizeof(FileTypeEntry)));
    if (!rows) {
        Err_SetLowLevel(ERR_NOMEMORY);
        return 1;
    }
    int count = 0;
    while (Sco_ReadALine(fp, line)) {
        int type;
        const char* rest = nullptr;
        char typeName[31];
        if (lSco_ScanInts(line, &type, 1, &rest) != 1
            || std::sscanf(rest, " %30[^\n]", typeName) != 1)
            continue; // not a type line: skipped
        if (lSco_MsgTrace())
            Utr_Msgf("read in filetype %d as name %s", type, typeName);
        if (count + 1 >= room) {
            auto* grown = static_cast<FileTypeEntry*>(
                std::realloc(rows, (room + TYPE_ROWS_STEP) * sizeof(FileTypeEntry)));
            if (!grown) {
                std::free(rows);
                Err_SetLowLevel(ERR_NOMEMORY);
                return 1;
            }
            rows = grown;
            room += TYPE_ROWS_STEP;
        }
        rows[count].type = type;
        lSco_CopyCut(rows[count].name, typeName, 30);
        ++count;
    }

    c.FileTypes = rows;
    c.FileTypeCount = count;
    c.FileTypeVersion = version;
    return 0;
}

void Sco_ReleaseLinkedApps()
{
    Ila_ReleaseLinkedApps();
}
