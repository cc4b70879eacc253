/*
 * Holds the client's process-wide settings record, built at compile time from the compiled
 * defaults, and two readers. Sco_DefaultConfiguration returns a fresh copy of the same defaults.
 * Sco_ReadALine hands a caller one significant line of a stream at a time under a single stream
 * lock. Sco_GetTypeText looks names up in the record's file-type table.
 */
#include "gconfig.h"

#include <cctype>

#include "catalog.h"
#include "utrace.h"

namespace {

// Copies up to and including the terminating zero with no bound, so each literal passed must fit
// its field.
constexpr void lSco_SetText(char* to, const char* from)
{
    while ((*to++ = *from++) != '\0') {
    }
}

constexpr WindowPos lSco_Pos(int x, int y, int width, int height)
{
    return WindowPos{x, y, width, height};
}

constexpr GlobalConfigRecord lSco_Defaults()
{
    GlobalConfigRecord r{};
    r.NotConfigured = 1;
    r.TextWidth = 72;
    r.AutoCheck = 1;
    r.AddSelfToDLs = 0;
    r.IntrayPos = lSco_Pos(20, 150, 600, 150);
    r.ControlPos = lSco_Pos(20, 20, 179, 125);
    r.LoginPos = lSco_Pos(20, 20, 200, 100);
    r.OutrayPos = lSco_Pos(20, 170, 600, 150);
    r.SendWinPos = lSco_Pos(120, 10, 400, 300);
    r.HelpPos = lSco_Pos(10, 10, 200, 80);
    for (int n = 0; n < SCO_MESSAGEPOS_SLOTS; ++n)
        r.MessagePos[n] = lSco_Pos(20, 20 + 10 * n, 600, 300);
    r.FolderPos[0] = lSco_Pos(20, 190, 600, 150);
    for (int n = 1; n < SCO_FOLDERPOS_SLOTS; ++n)
        r.FolderPos[n] = lSco_Pos(20, 20 + 20 * n, 600, 150);
    for (int n = 0; n < SCO_TEXTPOS_SLOTS; ++n)
        r.TextPos[n] = lSco_Pos(20, 270 + 10 * n, 600, 300);
    for (int n = 0; n < SCO_DLPOS_SLOTS; ++n)
        r.DLPos[n] = lSco_Pos(40 + 40 * n, 20, 200, 100);
    r.IntraySort = 1;
    r.OutraySort = 1;
    r.FileCabinetSort = 1;
    r.FolderSort = 1;
    constexpr int layout[4] = {0, 40, 80, 100};
    for (int i = 0; i < 4; ++i) {
        r.IntrayLayout[i] = layout[i];
        r.OutrayLayout[i] = layout[i];
        r.FolderLayout[i] = layout[i];
        r.FilingLayout[i] = layout[i];
    }
    lSco_SetText(r.LocalCharSet, "ISO8859_1");
    r.HostTraceLevel = 0;
    r.IntrayPollInterval = 120;
    r.NameCheckTimeout = 5;
    lSco_SetText(r.IndentString, "> ");
    r.WildCardCharacter = '*';
    r.NewMessageBeep = 1;
    r.ShowX400MsgHeaders = 0;
    // Kind 2 (new) takes position 0, priority takes position 1 and importance takes position 2;
    // kinds 3 to 6 keep their own index.
    constexpr int typeOrder[SCO_TYPEFLAG_KINDS] = {1, 2, 0, 3, 4, 5, 6};
    for (int i = 0; i < SCO_TYPEFLAG_KINDS; ++i) {
        r.IntrayTypeSort[i] = typeOrder[i];
        r.IntrayTypeDisplay[i] = typeOrder[i];
    }
    r.IntrayTypeColumns = 0;
    r.AccessLevel = -1;
    r.NamesLocked = 0;
    r.ExpandFolders = 1;
    r.NewLineCharacter = '\\';
    r.FileTypeCount = 0;
    r.FileTypeVersion = -1;
    r.FileTypes = nullptr;
    r.LinkedApps = nullptr;
    r.LinkedAppCount = 0;
    return r;
}

} // namespace

// constinit requires a constant initialiser, so the defaults are in place before any other
// module's start-up code can read the record.
constinit GlobalConfigRecord tGlobalConfig = lSco_Defaults();

GlobalConfigRecord Sco_DefaultConfiguration()
{
    return lSco_Defaults();
}

int Sco_ReadALine(FILE* fp, char* line)
{
    UTR_FUNC("Sco_ReadALine");
    // Read a character at a time: the stream is locked once for the line,
    // not once for every character.
    flockfile(fp);
    auto skipWhiteSpace = [fp]() {
        int c;
        while ((c = getc_unlocked(fp)) != EOF && std::isspace(c)) {
        }
        if (c != EOF)
            std::ungetc(c, fp);
    };
    int result = 0;
    for (;;) {
        int c = getc_unlocked(fp);
        if (c == EOF)
            break;
        // Only a leading newline reaches here, because skipWhiteSpace consumes every newline after
        // a line that was read.
        if (c == '\n') { // an empty first line
            skipWhiteSpace();
            continue;
        }
        int n = 0;
        // The limit keeps n at most SCO_LINEMAX, so the terminator written at line[n] stays inside
        // the SCO_LINEBUF buffer.
        while (c != EOF && c != '\n' && n < SCO_LINEMAX) {
            line[n++] = static_cast<char>(c);
            c = getc_unlocked(fp);
        }
        line[n] = '\0';
        if (c != EOF)
            std::ungetc(c, fp); // the newline, or the rest of a longer line
        skipWhiteSpace();
        if (line[0] == '#')
            continue;
        result = 1;
        break;
    }
    funlockfile(fp);
    return result;
}


const char* Sco_GetTypeText(int type)
{
    UTR_FUNC("Sco_GetTypeText");
    const GlobalConfigRecord& c = tGlobalConfig;
    for (int i = 0; i < c.FileTypeCount; ++i)
        if (c.FileTypes[i].type == type)
            return c.FileTypes[i].name;
    if (c.UnknownTypeText[0] != '\0')
        return c.UnknownTypeText;
    // The compiled defaults leave UnknownTypeText empty, so with them this catalogue text answers
    // any type not in the table.
    return Cat_Text(CAT_SET_UI, 253); // before any table was read
}

