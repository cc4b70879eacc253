// mkhelp: builds the help index and the help text from the readable help
// source.
//
//     mkhelp <source> <index out> <text out>
//
// The source: lines starting with "#" are comments. "@topic <number>
// <title>" starts a topic; the lines up to the next "@topic" are its text
// (blank lines at its start and end are dropped). Topics are listed in the
// index in the order of the source.
//
// The help window wraps long lines, so the lines of a paragraph are joined
// into one: a line is joined to the one before it with a blank when that
// one belongs to a paragraph, or when it is indented (the continuation of a
// list item). A blank line ends a paragraph; a line starting with "- " (a
// list item) and any line after a list item start a new line.
//
// The index: per topic its number and the offset of its text in the text
// file (32-bit big-endian each) and its title with a NUL; then an end record
// of topic 0 whose offset is the end of the last text, with an empty title.
// The text file: the texts back to back.
//
// The source is checked: topic numbers positive and unique, titles of 1 to
// 199 characters, no text empty, all texts together below 2 GiB.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTitleMax = 199;

struct Topic {
    long number;
    std::string title;
    std::string text;
    int line;
    bool lastBlank = true;   // the source line before was blank
    bool lastItem = false;   // the line being built is a list item
};

int gErrors = 0;

void complain(const char* source, int line, const std::string& what)
{
    std::fprintf(stderr, "%s:%d: %s\n", source, line, what.c_str());
    gErrors++;
}

void trimBlankLines(std::string& text)
{
    while (text.rfind("\n", 0) == 0) text.erase(0, 1);
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
}

void putBigEndian(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>((value >> 24) & 0xFF));
    out.push_back(static_cast<char>((value >> 16) & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

bool writeFile(const char* path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "mkhelp: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        std::fprintf(stderr, "mkhelp: writing %s failed\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkhelp <source> <index out> <text out>\n");
        return 2;
    }
    const char* sourcePath = argv[1];
    std::ifstream source(sourcePath, std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "mkhelp: cannot open %s\n", sourcePath);
        return 1;
    }

    std::vector<Topic> topics;
    std::string line;
    int lineNumber = 0;
    while (std::getline(source, line)) {
        lineNumber++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            complain(sourcePath, lineNumber, "NUL byte in the source");
            continue;
        }
        if (line.rfind("#", 0) == 0) continue;
        if (line.rfind("@topic", 0) == 0) {
            const char* p = line.c_str() + 6;
            char* end = nullptr;
            errno = 0;
            const long number = std::strtol(p, &end, 10);
            if (end == p || errno != 0 || number <= 0 || number > INT32_MAX ||
                (*end != ' ' && *end != '\t')) {
                complain(sourcePath, lineNumber, "expected \"@topic <number> <title>\"");
                continue;
            }
            while (*end == ' ' || *end == '\t') end++;
            topics.push_back({number, end, "", lineNumber, true, false});
            continue;
        }
        if (topics.empty()) {
            if (!line.empty()) complain(sourcePath, lineNumber, "text before the first @topic");
            continue;
        }
        Topic& topic = topics.back();
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        const bool item = line.rfind("- ", 0) == 0;
        const bool indented = !blank && (line[0] == ' ' || line[0] == '\t');
        const bool join = !blank && !item && !topic.text.empty() && topic.text.back() == '\n' &&
                          !topic.lastBlank && (indented || !topic.lastItem);
        if (join) {
            topic.text.pop_back();
            topic.text += ' ';
            topic.text += line.substr(line.find_first_not_of(" \t"));
        } else {
            topic.text += blank ? std::string() : line;
        }
        topic.text += '\n';
        topic.lastBlank = blank;
        if (!indented) topic.lastItem = item;
    }

    std::set<long> numbers;
    std::string index;
    std::string text;
    for (Topic& topic : topics) {
        trimBlankLines(topic.text);
        if (!numbers.insert(topic.number).second) {
            complain(sourcePath, topic.line, "topic " + std::to_string(topic.number) + " given twice");
        }
        if (topic.title.empty() || topic.title.size() > kTitleMax) {
            complain(sourcePath, topic.line, "a title has 1 to 199 characters");
        }
        if (topic.text.empty()) complain(sourcePath, topic.line, "the topic has no text");
        if (text.size() + topic.text.size() > static_cast<std::size_t>(INT32_MAX)) {
            complain(sourcePath, topic.line, "the help text is too long");
            break;
        }
        putBigEndian(index, static_cast<std::uint32_t>(topic.number));
        putBigEndian(index, static_cast<std::uint32_t>(text.size()));
        index += topic.title;
        index.push_back('\0');
        text += topic.text;
    }
    if (topics.empty()) complain(sourcePath, lineNumber, "no topics");
    if (gErrors > 0) return 1;
    putBigEndian(index, 0);
    putBigEndian(index, static_cast<std::uint32_t>(text.size()));
    index.push_back('\0');

    if (!writeFile(argv[2], index) || !writeFile(argv[3], text)) return 1;
    return 0;
}
