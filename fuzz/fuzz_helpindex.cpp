// Arbitrary bytes as the help index and the help text. The input is split:
// the first two bytes (little-endian) give the length of the text file,
// which follows; the rest is the index. The index is loaded into a view that
// checks every batch, then every listed position and every topic number seen
// is looked up; a text found must lie inside the text file.
//
// Both files are streams in memory, opened once per input: the look-ups run
// on the open index and text with the same readers that the program uses on
// the files it opens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "errrec.h"
#include "shelp.h"
#include "utrace.h"

namespace {

std::size_t gTextSize = 0;
std::size_t gListed = 0;

// A stream that reads bytes of the input, with a buffer of its own rather
// than one allocated anew for every stream. fmemopen wants a buffer even
// for no bytes.
std::FILE* readBytes(const uint8_t* data, size_t size, char* buffer, size_t bufferSize)
{
    static char empty[1];
    void* bytes = size > 0 ? const_cast<uint8_t*>(data) : static_cast<void*>(empty);
    std::FILE* file = fmemopen(bytes, size, "r");
    if (file == nullptr || std::setvbuf(file, buffer, _IOFBF, bufferSize) != 0) std::abort();
    return file;
}

void viewShow(int, int, int, int, int) {}
void viewClose(int*, int*, int*, int*) {}
void viewUpdate(const char*, const char*) {}
void viewAddTopics(int count, const char* titles)
{
    if (count < 1 || count > SHP_BATCH_TITLES) std::abort();
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(titles + bytes);
        if (length > static_cast<std::size_t>(SHP_TITLEMAX)) std::abort();
        bytes += length + 1;
    }
    if (bytes > static_cast<std::size_t>(SHP_BATCH_BYTES)) std::abort();
    gListed += static_cast<std::size_t>(count);
}
const ShpView kView = {viewShow, viewClose, viewUpdate, viewAddTopics};

// A text found must lie inside the text file; a failure gives no text.
void checkText(std::FILE* textFile, int found, int start, int end, const char* title)
{
    if (std::strlen(title) > static_cast<std::size_t>(SHP_TITLEMAX)) std::abort();
    if (found != 0) return;
    char* text = nullptr;
    if (lShp_ReadTextFrom(textFile, start, end, &text) == 0) {
        if (text == nullptr || std::strlen(text) > gTextSize) std::abort();
        std::free(text);
    } else if (text != nullptr) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The paths only name the files in messages.
    std::snprintf(gszHelpIdxName, sizeof gszHelpIdxName, "%s", "amlinhelp.idx");
    std::snprintf(gszHelpTextFileName, sizeof gszHelpTextFileName, "%s", "amlinhelp.txt");
    Shp_SetView(&kView);
    GlobalTracingLevel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::size_t textSize = 0;
    if (size >= 2) {
        textSize = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8);
        data += 2;
        size -= 2;
        if (textSize > size) textSize = size;
    }
    static char textBuffer[4096];
    static char indexBuffer[4096];
    std::FILE* text = readBytes(data, textSize, textBuffer, sizeof textBuffer);
    std::FILE* index = readBytes(data + textSize, size - textSize, indexBuffer, sizeof indexBuffer);
    gTextSize = textSize;
    gListed = 0;
    Err_Clear();
    Shp_ResetIndex();

    if (lShp_LoadIndex(index) == 0) {
        char title[SHP_TITLEMAX + 1];
        for (std::size_t position = 0; position <= gListed + 1; ++position) {
            int start = -1;
            int end = -1;
            const int found = lShp_FindItem(index, static_cast<int>(position), &start, &end, title);
            checkText(text, found, start, end, title);
        }
        // The topic numbers of the index, read back with the record reader.
        std::vector<int> topics;
        if (std::fseek(index, 0, SEEK_SET) != 0) std::abort();
        int topic = 0;
        int offset = 0;
        while (topics.size() < 64 && lShp_ReadIndexRecord(index, &topic, &offset, title) == 1) {
            topics.push_back(topic);
        }
        topics.push_back(12345);
        for (int number : topics) {
            int start = -1;
            int end = -1;
            const int found = lShp_FindTopic(index, number, &start, &end, title);
            checkText(text, found, start, end, title);
        }
    }
    std::fclose(index);
    std::fclose(text);
    Err_Clear();
    return 0;
}
