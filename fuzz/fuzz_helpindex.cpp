// Arbitrary bytes as the help index and the help text, read through a
// private folder that NLSPATH points at. The input is split: the first two
// bytes (little-endian) give the length of the text file, which follows;
// the rest is the index. The index is loaded into a view that checks every
// batch, then every listed position and every topic number seen is looked
// up; a text found must lie inside the text file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzzscratch.h"
#include "errrec.h"
#include "shelp.h"
#include "utrace.h"

namespace {

std::string gDir;
std::size_t gTextSize = 0;
std::size_t gListed = 0;

void writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
    if (std::fclose(fp) != 0) std::abort();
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

void checkText(int result, char* text, const char* title)
{
    if (std::strlen(title) > static_cast<std::size_t>(SHP_TITLEMAX)) std::abort();
    if (result == 0) {
        if (text == nullptr || std::strlen(text) > gTextSize) std::abort();
        std::free(text);
    } else if (text != nullptr) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzscratch::useMemoryTmpdir();
    std::string tmpl = fuzzscratch::dir() + "/amlfuzzhelpXXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    gDir = tmpl;
    setenv("NLSPATH", (gDir + "/%N").c_str(), 1);
    Shp_SetView(&kView);
    GlobalTracingLevel = 0;
    std::atexit([] {
        unlink((gDir + "/amlinhelp.idx").c_str());
        unlink((gDir + "/amlinhelp.txt").c_str());
        rmdir(gDir.c_str());
    });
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
    writeAll(gDir + "/amlinhelp.txt", data, textSize);
    writeAll(gDir + "/amlinhelp.idx", data + textSize, size - textSize);
    gTextSize = textSize;
    gListed = 0;
    Err_Clear();
    Shp_ResetIndex();

    if (lShp_InitHelpIndex() != 0) return 0;
    char title[SHP_TITLEMAX + 1];
    for (std::size_t position = 0; position <= gListed + 1; ++position) {
        char* text = nullptr;
        checkText(lShp_GetHelpTextByItem(static_cast<int>(position), &text, title), text, title);
    }
    // The topic numbers of the index, read back with the record reader.
    std::vector<int> topics;
    if (FILE* index = std::fopen((gDir + "/amlinhelp.idx").c_str(), "rb")) {
        int topic = 0;
        int offset = 0;
        while (topics.size() < 64 && lShp_ReadIndexRecord(index, &topic, &offset, title) == 1) {
            topics.push_back(topic);
        }
        std::fclose(index);
    }
    topics.push_back(12345);
    for (int topic : topics) {
        char* text = nullptr;
        checkText(lShp_GetHelpTextByContext(topic, &text, title), text, title);
    }
    Err_Clear();
    return 0;
}
