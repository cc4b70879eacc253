// Command and reply text form of the mail-server protocol, and the status
// record through which every operation of the server access library reports.
#pragma once

#include <cstddef>
#include <initializer_list>

// Status of a server access operation; owned by the caller.
struct UalStatus {
    int failed;    // 0 success, 1 failure
    int errclass;  // UAL_CLASS_...
    int code;      // errno, h_errno, protocol code or transfer status
    int detail;    // network step or transfer detail word
    int closed;    // 1 when the failure left the connection closed
    int spare2;
};

// Failure classes.
constexpr int UAL_CLASS_FILE = 0;
constexpr int UAL_CLASS_NETWORK = 3;
constexpr int UAL_CLASS_PROTOCOL = 4;
constexpr int UAL_CLASS_TRANSFER = 6;

// Network steps (detail of a class 3 failure).
constexpr int UAL_STEP_HOSTLOOKUP = 3;
constexpr int UAL_STEP_SERVICELOOKUP = 4;
constexpr int UAL_STEP_SOCKET = 5;
constexpr int UAL_STEP_CONNECT = 6;
constexpr int UAL_STEP_RECEIVE = 7;
constexpr int UAL_STEP_SEND = 8;
constexpr int UAL_STEP_CLOSE = 9;
// The server had ended the connection before a command or transfer was
// sent: nothing was sent.
constexpr int UAL_STEP_ENDED = 20;

// Protocol codes (code of a class 4 failure).
constexpr int UAL_PE_TRANSPORTTYPE = 1;  // transport type neither 1 nor 7
constexpr int UAL_PE_REFUSED = 2;  // bad greeting, refused or unusable block size
constexpr int UAL_PE_CMDFIELD = 11;  // field index >= 64, command too long, bad text
constexpr int UAL_PE_CMDSTX = 12;  // command does not begin with STX FS
constexpr int UAL_PE_CMDETX = 13;  // command has no FS ETX
constexpr int UAL_PE_CMDTYPE = 14;  // field spec without a type bit
constexpr int UAL_PE_REPLYSIZE = 21;  // bad field count, over-long reply, bad block
constexpr int UAL_PE_REPLYSTX = 22;  // reply does not begin with STX FS
constexpr int UAL_PE_REPLYFS = 23;  // reply field not ended by FS
constexpr int UAL_PE_REPLYPENDING = 32;  // a reply is still expected
constexpr int UAL_PE_TRANSFERTYPE = 33;  // unexpected or malformed transfer message
constexpr int UAL_PE_CANCELLED = 34;  // cancelled transfer ended normally
constexpr int UAL_PE_BUSY = 38;  // another operation is half done

// Field specs: field index ORed with exactly one type bit.
constexpr int UAL_TEXT = 0x800;
constexpr int UAL_INT = 0x1000;
constexpr int UAL_UINT = 0x2000;
constexpr int UAL_LONG = 0x4000;
constexpr int UAL_ULONG = 0x8000;
constexpr int UAL_END = -1;

constexpr int UAL_STX = 0x02;
constexpr int UAL_ETX = 0x03;
constexpr int UAL_FS = 0x1C;
constexpr int UAL_MAXFIELDS = 64;
// Size of the command and reply buffers of every caller; a message (STX to
// ETX inclusive) is always shorter than this.
constexpr int UAL_MSGSIZE = 4096;

// One (spec, value) pair of a command. The value's C++ type is converted to
// the type that the field spec's type bit names.
struct UalField {
    enum class Kind : unsigned char { Int, UInt, Long, ULong, Text };
    int spec;
    Kind kind;
    union {
        int i;
        unsigned u;
        long l;
        unsigned long ul;
        const char* s;
    };
    constexpr UalField(int sp) : spec(sp), kind(Kind::Int), i(0) {}
    constexpr UalField(int sp, int v) : spec(sp), kind(Kind::Int), i(v) {}
    constexpr UalField(int sp, unsigned v) : spec(sp), kind(Kind::UInt), u(v) {}
    constexpr UalField(int sp, long v) : spec(sp), kind(Kind::Long), l(v) {}
    constexpr UalField(int sp, unsigned long v) : spec(sp), kind(Kind::ULong), ul(v) {}
    constexpr UalField(int sp, const char* v) : spec(sp), kind(Kind::Text), s(v) {}
};

// Builds a command into out (which holds UAL_MSGSIZE bytes): STX FS, the
// fields in index order each followed by FS, ETX, and a NUL after the ETX.
// The list ends at its end or at a spec of UAL_END. Returns 0, -1 or -2.
int ual_packcommand(UalStatus* status, char* out, std::initializer_list<UalField> fields);
int ual_packcommand(UalStatus* status, char* out, const UalField* fields, std::size_t count);

// The same building without a status record: 1 built, 0 bad spec.
int ual_buildcommand(char* out, std::initializer_list<UalField> fields);

// Splits a NUL-terminated reply in place; fields[0..n-1] point at its fields,
// missing ones at an empty text. Returns 0, -1 or -2.
int ual_unpackreply(UalStatus* status, char* reply, char** fields, int n);

// Splits a copy of a reply into a table of 64 field pointers of its own,
// valid until the next call. Returns nullptr for a malformed reply.
char** ual_parsereply(const char* reply);

// A reply field's text as a number: the one reading that the library (the
// flags that announce a further reply) and every caller give a field, so
// that both always agree. strtol over the whole text: leading blanks and a
// sign are taken, reading ends at the first other character, 0 when no
// number begins the text (or it is NULL), and a value beyond the range of
// long is cut to its limits.
long ual_fieldnumber(const char* text);
