// Arbitrary bytes read as the configuration files: as a save file, as a user
// configuration file and as a file-types file. What the save file gave is
// written again and read back, and must come back the same.
//
// The readers and the writer work on streams in memory (the same readers and
// writer that the program uses on its files), so that an input costs no file
// work; the error box is replaced by a no-op so that bad lines are only
// counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errrec.h"
#include "sconfig.h"
#include "serror.h"
#include "utrace.h"

namespace {

void noErrorBox(const char*, const char*, int) {}

// The compiled defaults.
GlobalConfigRecord gDefaults;

// A stream's buffer is one of these rather than one allocated anew for every
// stream (two streams are open at a time: the input and the written file).
void buffered(FILE* fp, int which)
{
    static char buffers[2][4096];
    if (std::setvbuf(fp, buffers[which], _IOFBF, sizeof buffers[which]) != 0)
        std::abort();
}

// A stream that reads the input. fmemopen wants a buffer even for no bytes.
FILE* readInput(const uint8_t* data, size_t size)
{
    static char empty[1];
    void* bytes = size > 0 ? const_cast<uint8_t*>(data) : static_cast<void*>(empty);
    FILE* fp = fmemopen(bytes, size, "r");
    if (!fp)
        std::abort();
    buffered(fp, 0);
    return fp;
}

void reset()
{
    Sco_ReleaseTypes();
    Sco_ReleaseLinkedApps();
    tGlobalConfig = Sco_DefaultConfiguration();
    Err_Clear();
    GlobalTracingLevel = 0;
}

bool samePos(const WindowPos& a, const WindowPos& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The fields that the save file holds.
bool sameSaveFields(const GlobalConfigRecord& a, const GlobalConfigRecord& b)
{
    bool same = std::strcmp(a.UserName, b.UserName) == 0
                && std::strcmp(a.ServerName, b.ServerName) == 0
                && a.NotConfigured == b.NotConfigured && a.TextWidth == b.TextWidth
                && a.AutoCheck == b.AutoCheck && a.IntraySort == b.IntraySort
                && a.OutraySort == b.OutraySort && a.FileCabinetSort == b.FileCabinetSort
                && a.FolderSort == b.FolderSort && a.AddSelfToDLs == b.AddSelfToDLs
                && samePos(a.IntrayPos, b.IntrayPos) && samePos(a.OutrayPos, b.OutrayPos)
                && samePos(a.HelpPos, b.HelpPos) && samePos(a.SendWinPos, b.SendWinPos)
                && samePos(a.ControlPos, b.ControlPos) && samePos(a.LoginPos, b.LoginPos);
    for (int n = 0; n < SCO_MESSAGEPOS_SLOTS; ++n)
        same = same && samePos(a.MessagePos[n], b.MessagePos[n]);
    for (int n = 0; n < SCO_FOLDERPOS_SLOTS; ++n)
        same = same && samePos(a.FolderPos[n], b.FolderPos[n]);
    for (int n = 0; n < SCO_TEXTPOS_SLOTS; ++n)
        same = same && samePos(a.TextPos[n], b.TextPos[n]) && samePos(a.DLPos[n], b.DLPos[n]);
    return same;
}

// The save file written from the record read and read back gives the same
// settings.
void roundTrip(const GlobalConfigRecord& read)
{
    static char written[16384];
    FILE* fp = fmemopen(written, sizeof written, "w+");
    if (!fp)
        std::abort();
    buffered(fp, 1);
    if (lSco_WriteAppFile(fp) != 0 || std::fflush(fp) != 0)
        __builtin_trap();
    std::rewind(fp);
    reset();
    Sco_ReadSaveStream(fp);
    std::fclose(fp);
    if (!sameSaveFields(tGlobalConfig, read))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Ser_SetErrorBoxHook(noErrorBox);
    gDefaults = Sco_DefaultConfiguration();
    reset();
    roundTrip(gDefaults);
    reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One stream of the bytes serves all three readers.
    FILE* input = readInput(data, size);

    // The bytes as the save file.
    reset();
    Sco_ReadSaveStream(input);

    // Written and read back, it gives the same settings. The 43 lines of
    // two names of at most 100 characters and numbers fit the buffer. When
    // the bytes changed none of the settings, the file written is the same
    // for every such input: it was written and read back once at start-up.
    const GlobalConfigRecord read = tGlobalConfig;
    if (!sameSaveFields(read, gDefaults))
        roundTrip(read);

    // The bytes as the user configuration file.
    reset();
    std::rewind(input);
    Sco_ReadUserConfigStream(input);
    if (std::strlen(tGlobalConfig.IndentString) > 4 || std::strlen(tGlobalConfig.LocalCharSet) > 30)
        __builtin_trap();
    for (int i = 0; i < tGlobalConfig.LinkedAppCount; ++i)
        if (std::strlen(tGlobalConfig.LinkedApps[i].command) > 255)
            __builtin_trap();

    // The bytes as the file-types file.
    reset();
    std::rewind(input);
    if (Sco_ReadTypesStream(input) == 0 && tGlobalConfig.FileTypeVersion < 1)
        __builtin_trap();
    std::fclose(input);
    for (int i = 0; i < tGlobalConfig.FileTypeCount; ++i)
        if (std::strlen(tGlobalConfig.FileTypes[i].name) > 30)
            __builtin_trap();

    reset();
    return 0;
}
