// Texts and character types for tests of text handling.
#pragma once

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <string>

namespace testsupport {

// LC_CTYPE set to name for the life of the object (and back after it).
class CharacterType {
public:
    explicit CharacterType(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr))
    {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CharacterType() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    CharacterType(const CharacterType&) = delete;
    CharacterType& operator=(const CharacterType&) = delete;
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

// A text of exactly `length` bytes in lines of `width` characters and a
// newline (the last line cut short), words with ISO 8859-1 letters among
// them: one byte each in every character type.
inline std::string linesOf(std::size_t length, std::size_t width)
{
    std::string line = "caf\xE9 cr\xE8me \xE0 la mode";
    while (line.size() < width) line += static_cast<char>('a' + line.size() % 26);
    line.resize(width);
    line += '\n';
    std::string out;
    out.reserve(length);
    while (out.size() + line.size() <= length) out += line;
    out += line.substr(0, length - out.size());
    return out;
}

// A name or text shown readably in failure messages: bytes outside the
// printable ASCII as "|1d|".
inline std::string visible(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "|%02x|", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace testsupport
