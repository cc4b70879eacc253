// Splitting replies into their fields.
#include "exual.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Returns 0 or a protocol code, and on failure `fields` may already be partly filled. For example,
// with n = 3 and the reply STX FS "ab" FS ETX, every slot first points at the emptied first byte;
// "ab" then goes to `fields[0]`, the loop stops at ETX, and `fields[1]` and `fields[2]` stay
// empty.
int splitInPlace(char* reply, char** fields, int n)
{
    if (n < 1 || n > UAL_MAXFIELDS) return UAL_PE_REPLYSIZE;
    if (reply[0] != UAL_STX || reply[1] != UAL_FS) return UAL_PE_REPLYSTX;

    // Every field that the reply lacks reads as the empty text left here.
    reply[0] = '\0';
    for (int i = 0; i < n; ++i) fields[i] = reply;

    char* p = reply + 2;
    // The loop stops after n fields even when more follow, without error; nothing is checked after
    // that point.
    for (int taken = 0; taken < n && *p != UAL_ETX; ++taken) {
        char* end = p;
        while (*end != '\0' && *end != UAL_FS && *end != UAL_ETX) ++end;
        // A field that runs into the NUL or into ETX before its FS makes the whole reply
        // malformed.
        if (*end != UAL_FS) return UAL_PE_REPLYFS;
        *end = '\0';
        fields[taken] = p;
        p = end + 1;
    }
    return 0;
}

char lParseCopy[UAL_MSGSIZE];
char* lParseTable[UAL_MAXFIELDS];

}  // namespace

int ual_unpackreply(UalStatus* status, char* reply, char** fields, int n)
{
    if (!status) return -2;
    *status = UalStatus{};
    const int code = splitInPlace(reply, fields, n);
    if (code != 0) {
        status->failed = 1;
        status->errclass = UAL_CLASS_PROTOCOL;
        status->code = code;
        return -1;
    }
    return 0;
}

char** ual_parsereply(const char* reply)
{
    if (!reply) return nullptr;
    // The scan is bounded, so a reply with no NUL within UAL_MSGSIZE bytes is refused rather than
    // copied.
    const std::size_t length = strnlen(reply, UAL_MSGSIZE);
    if (length >= static_cast<std::size_t>(UAL_MSGSIZE)) return nullptr;
    std::memcpy(lParseCopy, reply, length + 1);
    // The copy and the table are overwritten by each call, so earlier results point at the new
    // reply's text.
    if (splitInPlace(lParseCopy, lParseTable, UAL_MAXFIELDS) != 0) return nullptr;
    return lParseTable;
}

long ual_fieldnumber(const char* text)
{
    if (!text) return 0;
    // errno is saved and restored so that an ERANGE from strtol does not reach the caller.
    const int savedErrno = errno;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);  // cut to LONG_MIN..LONG_MAX
    errno = savedErrno;
    // `end` stays at `text` only when no digits were read, which gives 0.
    return end == text ? 0 : value;
}
