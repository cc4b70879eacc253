// Helpers shared by the operation files of the mail-server interface
// (iserver_*.cpp). Not for other modules.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exual.h"
#include "iserver.h"

namespace imi_local {

// A reply field as a number: 0 for an empty or non-numeric text; values
// beyond the range are cut to the limits of the type.
inline long fieldLong(const char* field) { return ual_fieldnumber(field); }

inline int fieldInt(const char* field)
{
    const long value = fieldLong(field);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A count or size from a reply: below 0 is none (0), beyond int is the
// largest int.
inline int fieldCount(const char* field)
{
    const int value = fieldInt(field);
    return value < 0 ? 0 : value;
}

// A time from a reply (seconds since the epoch) as the 32-bit unsigned
// value the attributes hold: below 0 is 0, beyond the type its largest.
inline std::uint32_t fieldTime(const char* field)
{
    const long value = fieldLong(field);
    if (value < 0) return 0;
    if (static_cast<unsigned long>(value) > UINT32_MAX) return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

// A number read as "%d" reads a field: leading blanks and a sign, then
// digits. Sets *value (cut to the range of int) and returns true when the
// field begins with a number; leaves it alone otherwise.
inline bool fieldIntIfNumber(const char* field, int* value)
{
    if (field == nullptr || value == nullptr) return false;
    const int savedErrno = errno;
    char* end = nullptr;
    const long number = std::strtol(field, &end, 10);
    errno = savedErrno;
    if (end == field) return false;
    *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
    return true;
}

// Copies a reply field into a buffer of size bytes, cut to size - 1
// characters.
inline void copyField(char* to, size_t size, const char* field)
{
    if (to == nullptr || size == 0) return;
    if (field == nullptr) field = "";
    const size_t n = strnlen(field, size - 1);
    std::memcpy(to, field, n);
    to[n] = '\0';
}

// One exchange of a command whose caller reads one reply: lImi_SendAndCheck,
// then the further replies the reply announces are dropped. A failed pack is
// reported as a failed library call (not sent). 0 done, 1 failed (message
// written); *outcome (when given) tells what became of the command: done
// also when only the dropping of further replies failed.
inline int exchange(UalStatus* status, char* buffer, char** fields, std::initializer_list<UalField> command,
                    ImiOutcome* outcome = nullptr)
{
    static char empty[1] = "";
    if (ual_packcommand(status, buffer, command) != 0) {
        if (outcome != nullptr) *outcome = IMI_OUTCOME_NOTSENT;
        lImi_ReportFailure(status);
        for (int i = 0; i < UAL_MAXFIELDS; ++i) fields[i] = empty;
        return 1;
    }
    if (lImi_SendAndCheck(status, buffer, fields, outcome) != 0) return 1;
    if (lImi_DrainReplies(fields[3]) != 0) {
        // The connection is lost (latch set): the reply counts as not come.
        lImi_ReportFailure(status);
        for (int i = 0; i < UAL_MAXFIELDS; ++i) fields[i] = empty;
        return 1;
    }
    return 0;
}

}  // namespace imi_local
