// Help: the logic of the help window (module shelp).
#include "shelp.h"

#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "isystem.h"
#include "sdialogs.h"
#include "serror.h"
#include "utrace.h"
#include "whelp.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


char gszHelpIdxName[1024];
char gszHelpTextFileName[1024];
int gHelpWinIntialised = 0;

namespace {

// Error numbers (set 10, low level unless said otherwise).
constexpr int SHP_ERR_OPENINDEX = 1602;
constexpr int SHP_ERR_READINDEX = 1603;
constexpr int SHP_ERR_NOITEM = 1604;
constexpr int SHP_ERR_NOTOPIC = 1605;
constexpr int SHP_ERR_NOMEMORY = 1606;
constexpr int SHP_ERR_READTEXT = 1607;
constexpr int SHP_ERR_BADOFFSETS = 1608;
constexpr int SHP_ERR_BADINDEX = 1609;
constexpr int SHP_ERR_NOHELP = 1650;   // user level

const ShpView kWindowView = {Whp_ShowHelpWindow, Whp_CloseHelpWindow, Whp_UpdateHelpText,
                             Whp_AddTopicsToHelp};
const ShpView* gView = &kWindowView;

// Sets both paths.
void lShp_SetPaths()
{
    Isy_GetHelpFileName(ISY_HELPINDEX, gszHelpIdxName);
    Isy_GetHelpFileName(ISY_HELPTEXT, gszHelpTextFileName);
}

std::FILE* lShp_OpenIndex()
{
    std::FILE* file = std::fopen(gszHelpIdxName, "rb");
    if (file == nullptr) Err_SetLowLevel(SHP_ERR_OPENINDEX, gszHelpIdxName);
    return file;
}

// One byte of a record: the byte, or -1 at the end of the stream or on an
// error.
int lShp_Byte(std::FILE* file)
{
    const int c = std::fgetc(file);
    return c == EOF ? -1 : c;
}

// The result of a record that stopped after `bytesRead` of its bytes.
int lShp_RecordStopped(std::FILE* file, long bytesRead)
{
    if (std::ferror(file)) {
        Err_SetLowLevel(SHP_ERR_READINDEX, std::ferror(file));
        return -1;
    }
    if (bytesRead == 0) return 0;
    Err_SetLowLevel(SHP_ERR_BADINDEX, gszHelpIdxName);
    return -1;
}

// Reads the record after the one found, whose offset ends the found one's
// text.
int lShp_EndOfText(std::FILE* file, int* end)
{
    int nextTopic = 0;
    char nextTitle[SHP_TITLEMAX + 1];
    const int read = lShp_ReadIndexRecord(file, &nextTopic, end, nextTitle);
    if (read == 0) Err_SetLowLevel(SHP_ERR_BADINDEX, gszHelpIdxName);   // no end record
    return read == 1 ? 0 : 1;
}

// From the start of the index.
int lShp_Rewind(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_SET) == 0) return 0;
    Err_SetLowLevel(SHP_ERR_READINDEX, errno);
    return 1;
}

}  // namespace

const ShpView* Shp_SetView(const ShpView* view)
{
    const ShpView* previous = gView;
    gView = view != nullptr ? view : &kWindowView;
    return previous;
}

void Shp_ResetIndex()
{
    gHelpWinIntialised = 0;
}

int lShp_ReadIndexRecord(std::FILE* file, int* topic, int* offset, char* title)
{
    UTR_FUNC("lShp_ReadIndexRecord");
    unsigned char head[8];
    for (long i = 0; i < 8; ++i) {
        const int c = lShp_Byte(file);
        if (c < 0) return lShp_RecordStopped(file, i);
        head[i] = static_cast<unsigned char>(c);
    }
    auto bigEndian = [](const unsigned char* p) {
        const std::uint32_t value = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                    (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        return static_cast<int>(static_cast<std::int32_t>(value));
    };
    *topic = bigEndian(head);
    *offset = bigEndian(head + 4);

    // The title up to its NUL; the characters after the first SHP_TITLEMAX
    // are skipped.
    int kept = 0;
    for (long i = 8;; ++i) {
        const int c = lShp_Byte(file);
        if (c < 0) {
            title[kept] = '\0';
            return lShp_RecordStopped(file, i);
        }
        if (c == 0) break;
        if (kept < SHP_TITLEMAX) title[kept++] = static_cast<char>(c);
    }
    title[kept] = '\0';
    return 1;
}

int lShp_ReadHelpText(int start, int end, char** text)
{
    UTR_FUNC("lShp_ReadHelpText");
    *text = nullptr;
    std::FILE* file = std::fopen(gszHelpTextFileName, "rb");
    if (file == nullptr) {
        Err_SetLowLevel(SHP_ERR_READTEXT, errno, gszHelpTextFileName);
        return 1;
    }
    const int result = lShp_ReadTextFrom(file, start, end, text);
    std::fclose(file);
    return result;
}

int lShp_ReadTextFrom(std::FILE* file, int start, int end, char** text)
{
    *text = nullptr;
    // The offsets come from the index file: the text must lie inside the
    // text file and run forwards.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0) {
        Err_SetLowLevel(SHP_ERR_READTEXT, errno, gszHelpTextFileName);
        return 1;
    }
    if (start < 0 || end < start || static_cast<long long>(end) > size) {
        Err_SetLowLevel(SHP_ERR_BADOFFSETS, start, end);
        return 1;
    }
    const std::size_t length = static_cast<std::size_t>(end - start);
    char* buffer = static_cast<char*>(std::malloc(length + 1));
    if (buffer == nullptr) {
        Err_SetLowLevel(SHP_ERR_NOMEMORY);
        return 1;
    }
    std::size_t got = 0;
    if (std::fseek(file, start, SEEK_SET) == 0) got = std::fread(buffer, 1, length, file);
    if (got == 0) {
        Err_SetLowLevel(SHP_ERR_READTEXT, std::ferror(file), gszHelpTextFileName);
        std::free(buffer);
        return 1;
    }
    buffer[got] = '\0';
    *text = buffer;
    return 0;
}

int lShp_InitHelpIndex()
{
    UTR_FUNC("lShp_InitHelpIndex");
    lShp_SetPaths();
    std::FILE* file = lShp_OpenIndex();
    if (file == nullptr) return 1;
    const int result = lShp_LoadIndex(file);
    std::fclose(file);
    return result;
}

int lShp_LoadIndex(std::FILE* file)
{
    if (lShp_Rewind(file) != 0) return 1;
    // The titles in batches of at most SHP_BATCH_BYTES bytes (each with its
    // NUL) and SHP_BATCH_TITLES titles. They reach the list only when the
    // whole index has been read, so a damaged index adds nothing and the
    // next request starts from an empty list.
    struct Batch {
        std::string titles;
        int count = 0;
    };
    std::vector<Batch> batches(1);
    int topic = 0;
    int offset = 0;
    char title[SHP_TITLEMAX + 1];
    int read = 0;
    while ((read = lShp_ReadIndexRecord(file, &topic, &offset, title)) == 1 && topic != 0) {
        const std::size_t size = std::strlen(title) + 1;
        Batch* batch = &batches.back();
        if (batch->titles.size() + size > static_cast<std::size_t>(SHP_BATCH_BYTES) ||
            batch->count == SHP_BATCH_TITLES) {
            batches.emplace_back();
            batch = &batches.back();
        }
        batch->titles.append(title, size);
        batch->count++;
    }
    if (read < 0) return 1;
    for (const Batch& batch : batches) {
        if (batch.count > 0) gView->addTopics(batch.count, batch.titles.data());
    }
    return 0;
}

int lShp_GetHelpTextByContext(int helpContext, char** text, char* title)
{
    UTR_FUNC("lShp_GetHelpTextByContext");
    *text = nullptr;
    std::FILE* file = lShp_OpenIndex();
    if (file == nullptr) return 1;
    int start = 0;
    int end = 0;
    int result = lShp_FindTopic(file, helpContext, &start, &end, title);
    if (result == 0) result = lShp_ReadHelpText(start, end, text);
    std::fclose(file);
    return result;
}

int lShp_GetHelpTextByItem(int position, char** text, char* title)
{
    UTR_FUNC("lShp_GetHelpTextByItem");
    *text = nullptr;
    std::FILE* file = lShp_OpenIndex();
    if (file == nullptr) return 1;
    int start = 0;
    int end = 0;
    int result = lShp_FindItem(file, position, &start, &end, title);
    if (result == 0) result = lShp_ReadHelpText(start, end, text);
    std::fclose(file);
    return result;
}

int lShp_FindTopic(std::FILE* file, int helpContext, int* start, int* end, char* title)
{
    if (lShp_Rewind(file) != 0) return 1;
    int topic = 0;
    int read = 0;
    while ((read = lShp_ReadIndexRecord(file, &topic, start, title)) == 1 && topic != 0 &&
           topic != helpContext) {
    }
    if (read == 1 && topic != 0) return lShp_EndOfText(file, end);
    // The end record, or an index without one, before the topic.
    if (read >= 0) Err_SetLowLevel(SHP_ERR_NOTOPIC);
    return 1;
}

int lShp_FindItem(std::FILE* file, int position, int* start, int* end, char* title)
{
    if (position <= 0) {
        Err_SetLowLevel(SHP_ERR_NOITEM);
        return 1;
    }
    if (lShp_Rewind(file) != 0) return 1;
    int topic = 0;
    int read = 1;
    for (int i = 0; i < position && read == 1; ++i) {
        read = lShp_ReadIndexRecord(file, &topic, start, title);
        // The end record is no topic of the list.
        if (read == 1 && topic == 0) read = 0;
    }
    if (read == 1) return lShp_EndOfText(file, end);
    if (read == 0) Err_SetLowLevel(SHP_ERR_NOITEM);
    return 1;
}

int Shp_ShowHelp(int helpContext, int hideIndex)
{
    UTR_FUNC("Shp_ShowHelp");
    if (helpContext == SHP_HELP_ABOUT) {
        // Only the About box touches the busy guard, and only when idle.
        if (GlobalInCallbackLoop == 0) {
            GlobalInCallbackLoop = 1;
            Sdg_AboutBox();
            GlobalInCallbackLoop = 0;
        } else {
            Sdg_AboutBox();
        }
        return 0;
    }
    if (GlobalTracingLevel & TRACE_MSGS) Utr_Msgf("Looking for help context %d", helpContext);
    WindowPos& pos = tGlobalConfig.HelpPos;
    gView->show(pos.x, pos.y, pos.width, pos.height, hideIndex);

    char title[SHP_TITLEMAX + 1] = "";
    char* text = nullptr;
    bool shown = false;
    if (gHelpWinIntialised || lShp_InitHelpIndex() == 0) {
        gHelpWinIntialised = 1;
        if (helpContext == SHP_HELP_INDEX) {
            gView->updateText("", "");
            shown = true;
        } else if (lShp_GetHelpTextByContext(helpContext, &text, title) == 0) {
            gView->updateText(text, title);
            std::free(text);
            shown = true;
        }
    }
    if (shown) return 0;

    gView->close(&pos.x, &pos.y, &pos.width, &pos.height);
    Err_SetUserLevel(SHP_ERR_NOHELP);
    Ser_DisplayError();
    return 1;
}

void Shp_UserCommand(int code, int position)
{
    UTR_FUNC("Shp_UserCommand");
    if (code == SHP_CMD_CLOSE) {
        WindowPos& pos = tGlobalConfig.HelpPos;
        gView->close(&pos.x, &pos.y, &pos.width, &pos.height);
    } else if (code == SHP_CMD_SELECT) {
        char title[SHP_TITLEMAX + 1] = "";
        char* text = nullptr;
        // A failure shows nothing; its reason stays in the low-level slot.
        if (lShp_GetHelpTextByItem(position, &text, title) == 0) {
            gView->updateText(text, title);
            std::free(text);
        }
    }
}
