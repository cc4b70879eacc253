// libFuzzer target for the distribution-list reader: the input is taken as
// a list's local record file, read into lines, each line's alternatives
// looked up as for a marked name, and the list rewritten (sorted, counted)
// and read again. The window is a stand-in that takes every line.
//
// The list logic is compiled into this target directly: the fuzz targets
// link only the session, core and record-file libraries.
#include "fuzzscratch.h"
#include "../compose/sdistl.cpp"
#include "../compose/sdistl_check.cpp"
#include "../compose/sdistl_cmds.cpp"

#include "../compose/daltern.h"
#include "../compose/sextaddr.h"
#include "../compose/wdistl.h"
#include "../compose/wsend.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// The view: every operation succeeds and shows nothing.
WindowHandle Wdl_ShowDLWindow(int, int, int, int, const char*) { return WDL_HANDLEBASE; }
int Wdl_CloseDLWindow(WindowHandle, int*, int*, int*, int*) { return 0; }
int Wdl_AddEntrys(WindowHandle, const char*, int, int, int, int) { return 0; }
int Wdl_DeleteEntry(WindowHandle, int) { return 0; }
int Wdl_ClearDLNames(WindowHandle) { return 0; }
int Wdl_ShowDLNames(WindowHandle) { return 0; }
int Wdl_SetEditString(WindowHandle, const char*) { return 0; }
int Wdl_SetCategoryString(WindowHandle, const char*) { return 0; }
void Wdl_SetCheckMenu(int, WindowHandle) {}
int Wdl_CheckNameDirty(WindowHandle) { return 0; }
int Wdl_RaiseWindow(WindowHandle) { return 0; }
int Wdl_ShowIndividualAcks(int*, int*) { return 2; }
int Wat_ShowAlternativesWindow(WindowHandle) { return 0; }
int Wat_AddNames(int, const char*) { return 0; }
int Wat_ShowNames() { return 0; }
void Wat_CloseAlternativesWindow() {}
// The full address dialog: cancelled, the name stays as it was.
int Sex_OpenAddresWin(char*, int) { return 0; }
// How a refused name's character is named in its error: by its code.
void lSex_DescribeChar(const char* text, int at, char* out, std::size_t size)
{
    std::snprintf(out, size, "0x%02X", static_cast<unsigned char>(text[at]));
}
// The send window's recipient pane: never shown here.
int Wsd_CheckNameDirty() { return 0; }
int Wsd_AddEntrys(const char*, int, int, int, int) { return 0; }
int Wsd_DeleteEntry(int) { return 0; }
int Wsd_ClearDLNames() { return 0; }
int Wsd_ShowDLNames() { return 0; }
int Wsd_SetEditString(const char*) { return 0; }
int Wsd_SetCategoryString(const char*) { return 0; }
void Wsd_SetCheckMenu(int) {}

namespace {

std::string gPath;

void removeFile()
{
    if (!gPath.empty()) ::unlink(gPath.c_str());
}

const char* inputPath()
{
    if (gPath.empty()) {
        fuzzscratch::useMemoryTmpdir();
        std::string pattern = fuzzscratch::dir() + "/amldlXXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        gPath = pattern;
        std::atexit(removeFile);
    }
    return gPath.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = inputPath();
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    WindowRecord win{};
    win.Slot = 0;
    win.Handle = WDL_HANDLEBASE;
    win.ListRef = -1;
    win.Special = SCO_SPECIAL_FWDLIST;  // kept local: no upload, file not deleted
    DLInfo& info = gtDLInfo[0];
    info = DLInfo{};
    gDLsInUse[0] = 1;
    std::snprintf(info.path, sizeof info.path, "%s", path);
    info.category = DL_TO;
    info.lines = static_cast<int*>(std::calloc(SDL_GROWBY, sizeof(int)));
    if (info.lines == nullptr) std::abort();
    info.lines[0] = SDL_GROWBY;
    TfStatus status{};
    info.file = xtf_OpenNamedFile(&status, path, 1);
    if (info.file > 0) {
        if (lSdl_ReadDLFile(&win) == 0) {
            for (int line = 1; line <= info.count; ++line) {
                (void)lSdl_DisplayAlternatives(&win, line, 0);
                lSdl_AlternatesDone();
                char* name = nullptr;
                if (lSdl_GetDLName(&win, line, &name, nullptr) == 0) {
                    // The name shown, entered again unchanged, is the line's
                    // own ORName, whatever its length.
                    char orName[SDL_HELDNAMESIZE];
                    const int shown = lSdl_ShownName(&win, line, name, orName);
                    TfRecord record;
                    if (lSdl_ReadAt(info.file, info.lines[line], &record) == 0) {
                        const char* held = lSdl_NameOf(&record);
                        if (shown != 1 || std::strcmp(orName, held) != 0) __builtin_trap();
                    }
                    std::free(name);
                }
            }
            if (lSdl_GarbageCollect(&win, 7) == 0) (void)lSdl_UpdateDisplay(&win);
        }
        if (info.file > 0) xtf_CloseFile(&status, info.file);
    }
    std::free(info.lines);
    info = DLInfo{};
    gDLsInUse[0] = 0;
    return 0;
}
