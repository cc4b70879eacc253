// Locale path expansion with arbitrary NLSPATH, LANG and file name.
//
// Input: NLSPATH, LANG and the name, separated by NUL bytes. A field that is
// missing leaves its variable unset (the name then is empty).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "isystem.h"

namespace {

// The next NUL-separated field, or false when the input has no more.
bool nextField(const uint8_t*& data, size_t& size, std::string& field)
{
    if (data == nullptr) return false;
    const void* end = std::memchr(data, 0, size);
    size_t len = end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - data) : size;
    field.assign(reinterpret_cast<const char*>(data), len);
    if (end != nullptr) {
        data += len + 1;
        size -= len + 1;
    } else {
        data = nullptr;
        size = 0;
    }
    return true;
}

void setOrUnset(const char* variable, bool present, const std::string& value)
{
    if (present) {
        setenv(variable, value.c_str(), 1);
    } else {
        unsetenv(variable);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string pattern, lang, name;
    bool hasPattern = nextField(data, size, pattern);
    bool hasLang = nextField(data, size, lang);
    nextField(data, size, name);
    setOrUnset("NLSPATH", hasPattern, pattern);
    setOrUnset("LANG", hasLang, lang);

    char path[ISY_PATHMAX];
    if (name.size() >= sizeof path) name.resize(sizeof path - 1);
    std::memcpy(path, name.c_str(), name.size() + 1);
    lIsy_GetNLSPath(path);

    size_t len = strnlen(path, sizeof path);
    if (len > ISY_NLSPATHMAX - 1) __builtin_trap();
    // A template without "%" is the path itself, cut to the limit.
    if (hasPattern && !pattern.empty() && pattern.find('%') == std::string::npos &&
        pattern.compare(0, ISY_NLSPATHMAX - 1, path) != 0) {
        __builtin_trap();
    }
    return 0;
}
