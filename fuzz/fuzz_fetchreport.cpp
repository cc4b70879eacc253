// The server's report on an error (command 180, lImi_FetchReport) fed
// arbitrary server bytes: a reply carries an error that asks for the report,
// and the server's answer to the request comes from the input. The message
// keeps its own text, with at most the report after it; the caller's reply
// is left alone; the connection is either in step or counted as lost.
//
// Input: bytes 0-1 choose the block size, byte 2 the error (bit 0: 5003,
// the connection lost, else an unknown one) and its qualifiers; the rest is
// what the server sends.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const int error = (data[2] & 1) ? 5003 : 4711;
    std::vector<std::string> texts = {"110", "7", "0", "0", std::to_string(error), std::to_string(data[2] >> 1),
                                      std::to_string(data[2] >> 4)};
    static char empty[1] = "";
    char* fields[UAL_MAXFIELDS];
    for (int i = 0; i < UAL_MAXFIELDS; ++i)
        fields[i] = i < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(i)].data() : empty;
    const std::vector<std::string> before = texts;

    // The message alone, as it reads without a report.
    Err_Clear();
    Err_SetLowLevel(error == 5003 ? 1042 : 1009, error);
    const std::string message = tGlobalError.lowText;

    fuzzsession::loggedOn(fuzzsession::blockSize(data), data + 3, size - 3);
    if (lImi_CheckServerErr(fields) != error) __builtin_trap();
    const std::string text(tGlobalError.lowText, strnlen(tGlobalError.lowText, sizeof tGlobalError.lowText));
    if (text.size() >= sizeof tGlobalError.lowText) __builtin_trap();
    if (text.compare(0, message.size(), message) != 0) __builtin_trap();
    if (text.size() > message.size() && text[message.size()] != '\n') __builtin_trap();
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != before[i] || fields[i] != texts[i].data()) __builtin_trap();
    fuzzsession::checkAndEnd();
    return 0;
}
