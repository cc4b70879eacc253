// Arbitrary bytes as the access file, read through a private site folder,
// and as one line given to the line interpreter. The error display is a
// no-op. Whatever the file holds, the result is one of the three answers,
// the preset names keep their limit and the lock matches the result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "fuzzscratch.h"
#include "errrec.h"
#include "gconfig.h"
#include "isystem.h"
#include "sessionlink.h"
#include "usecurity.h"
#include "utrace.h"

namespace {

std::string gSite;

void noDisplay() { Err_Clear(); }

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzscratch::useMemoryTmpdir();
    std::string tmpl = fuzzscratch::dir() + "/amlfuzzaccXXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    gSite = tmpl;
    Isy_SetSiteDirectory(gSite.c_str());
    Csv_Install(SessionServices{noDisplay, noDisplay, nullptr});
    GlobalTracingLevel = 0;
    std::atexit([] {
        unlink((gSite + "/access").c_str());
        rmdir(gSite.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tGlobalConfig = Sco_DefaultConfiguration();
    Err_Clear();
    writeAll(gSite + "/access", data, size);
    const int result = Use_GetUserName();
    if (result < 0 || result > 2)
        __builtin_trap();
    if (std::strlen(tGlobalConfig.UserName) > USE_NAMEMAX || std::strlen(tGlobalConfig.ServerName) > USE_NAMEMAX)
        __builtin_trap();
    if (tGlobalConfig.AccessLevel < -1 || tGlobalConfig.AccessLevel > 2)
        __builtin_trap();
    if (tGlobalConfig.NamesLocked != (result == USE_ADMITTED_PRESET ? 1 : 0))
        __builtin_trap();
    if (tGlobalError.userNumber != 0)
        __builtin_trap();  // every message was shown

    // The whole input as one line, of any length, for the login "jdoe".
    tGlobalConfig = Sco_DefaultConfiguration();
    std::unique_ptr<char[]> line(new char[size + 1]);
    if (size > 0)
        std::memcpy(line.get(), data, size);
    line[size] = '\0';
    std::unique_ptr<char[]> userName(new char[USE_FIELDSIZE]);
    std::unique_ptr<char[]> serverName(new char[USE_FIELDSIZE]);
    userName[0] = '\0';
    serverName[0] = '\0';
    lUse_InterpretAccessLine(line.get(), "jdoe", userName.get(), serverName.get());
    if (std::strlen(userName.get()) > USE_FIELDMAX || std::strlen(serverName.get()) > USE_FIELDMAX)
        __builtin_trap();
    if ((userName[0] == '\0') != (serverName[0] == '\0'))
        __builtin_trap();  // both names come from one "User" line
    return 0;
}
