// Arbitrary bytes read as the configuration files: as a save file, as a user
// configuration file and as a file-types file. What the save file gave is
// written again and read back, and must come back the same.
//
// HOME points at a private folder made once; the error box is replaced by a
// no-op so that bad lines are only counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "fuzzscratch.h"
#include "errrec.h"
#include "sconfig.h"
#include "serror.h"
#include "utrace.h"

namespace {

std::string gHome;

void noErrorBox(const char*, const char*, int) {}

void writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, fp) != size)
        std::abort();
    if (std::fclose(fp) != 0)
        std::abort();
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzscratch::useMemoryTmpdir();
    std::string tmpl = fuzzscratch::dir() + "/amlfuzzcfgXXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    gHome = tmpl;
    setenv("HOME", gHome.c_str(), 1);
    Ser_SetErrorBoxHook(noErrorBox);
    std::atexit([] {
        for (const char* name : {"/.amlinsave", "/.amlinconfig", "/.amlintypes"})
            unlink((gHome + name).c_str());
        rmdir(gHome.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string save = gHome + "/.amlinsave";
    const std::string user = gHome + "/.amlinconfig";
    const std::string types = gHome + "/.amlintypes";

    // The bytes as the save file (with an empty user configuration file).
    reset();
    writeAll(save, data, size);
    writeAll(user, nullptr, 0);
    writeAll(types, data, size);
    if (Sco_ReadConfiguration() != 0)
        __builtin_trap(); // both files are there
    for (int i = 0; i < tGlobalConfig.FileTypeCount; ++i)
        if (std::strlen(tGlobalConfig.FileTypes[i].name) > 30)
            __builtin_trap();

    // Written and read back, it gives the same settings.
    const GlobalConfigRecord read = tGlobalConfig;
    if (Sco_WriteConfiguration() != 0)
        __builtin_trap();
    reset();
    if (Sco_ReadConfiguration() != 0 || !sameSaveFields(tGlobalConfig, read))
        __builtin_trap();

    // The bytes as the user configuration file.
    reset();
    writeAll(save, nullptr, 0);
    writeAll(user, data, size);
    Sco_ReadConfiguration();
    if (std::strlen(tGlobalConfig.IndentString) > 4 || std::strlen(tGlobalConfig.LocalCharSet) > 30)
        __builtin_trap();
    for (int i = 0; i < tGlobalConfig.LinkedAppCount; ++i)
        if (std::strlen(tGlobalConfig.LinkedApps[i].command) > 255)
            __builtin_trap();

    reset();
    return 0;
}
