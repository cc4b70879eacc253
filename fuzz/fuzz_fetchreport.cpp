// The server's report on an error (command 180, lImi_FetchReport) fed
// arbitrary server bytes: a reply carries an error that asks for the report,
// and the server's answer to the request comes from the input. The message
// keeps its own text, with at most the report after it; the caller's reply
// is left alone; the connection is either in step or counted as lost.
//
// The caller's reply may announce further replies (its field 3): they are
// drained before the report is asked for, and a drain that fails (the
// server closes, sends a bad reply) counts the connection as lost and asks
// for no report.
//
// Input: bytes 0-1 choose the block size, byte 2 the error (bit 0: 5003,
// the connection lost, else an unknown one) and its qualifiers, byte 3 the
// caller's reply's flags field (its value as a number: bit 0 announces a
// further reply, which the library has asked for then); the rest is what
// the server sends (the further replies, then the answer to the request).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int error = (data[2] & 1) ? 5003 : 4711;
    const bool more = (data[3] & 1) != 0;
    std::vector<std::string> texts = {"110", "7", "0", std::to_string(data[3]), std::to_string(error),
                                      std::to_string(data[2] >> 1), std::to_string(data[2] >> 4)};
    static char empty[1] = "";
    char* fields[UAL_MAXFIELDS];
    for (int i = 0; i < UAL_MAXFIELDS; ++i)
        fields[i] = i < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(i)].data() : empty;
    const std::vector<std::string> before = texts;

    // The message alone, as it reads without a report.
    Err_Clear();
    Err_SetLowLevel(error == 5003 ? 1042 : 1009, error);
    const std::string message = tGlobalError.lowText;

    fuzzsession::loggedOn(fuzzsession::blockSize(data), data + 4, size - 4);
    // The library asked for the further reply that the caller's reply
    // announced.
    gDataBlock.replyExpected = more ? 1 : 0;
    if (lImi_CheckServerErr(fields) != error) __builtin_trap();
    // A connection that lost its step is counted as lost, and a server that
    // reported a lost connection (5003) is too.
    if (error == 5003 && !fatalUALerror) __builtin_trap();
    const std::string text(tGlobalError.lowText, strnlen(tGlobalError.lowText, sizeof tGlobalError.lowText));
    if (text.size() >= sizeof tGlobalError.lowText) __builtin_trap();
    if (text.compare(0, message.size(), message) != 0) __builtin_trap();
    if (text.size() > message.size() && text[message.size()] != '\n') __builtin_trap();
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != before[i] || fields[i] != texts[i].data()) __builtin_trap();
    fuzzsession::checkAndEnd();
    return 0;
}
