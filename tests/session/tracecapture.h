// Runs a piece of code with function tracing on and gives back the functions
// it entered, in order, from the trace lines it wrote.
#pragma once

#include "utrace.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tracecapture {

inline std::vector<std::string> functionsEntered(const std::function<void()>& run)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    const int oldLevel = GlobalTracingLevel;
    Utr_SetStream(stream);
    Utr_InitTrace();
    GlobalTracingLevel = 2;
    run();
    GlobalTracingLevel = oldLevel;
    Utr_TermTrace();
    Utr_SetStream(nullptr);
    std::fclose(stream);
    std::istringstream lines(std::string(buffer, size));
    std::free(buffer);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("--> ");
        if (at != std::string::npos) names.push_back(line.substr(at + 4));
    }
    return names;
}

}  // namespace tracecapture
