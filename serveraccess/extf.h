// Record files: a short header followed by self-describing records.
//
// File layout (all numbers big-endian):
//   bytes 0-3   magic 12345678 (00 BC 61 4E)
//   bytes 4-7   version 1
//   bytes 8..   records back to back, no padding, no terminator
//
// Record layout (at most 4096 bytes, handled in a TfRecord):
//   bytes 0-3   record length including this 16-byte header, 16..4096
//   bytes 4-7   record type
//   bytes 8-14  zero
//   byte  15    the value 40
//   bytes 16..  fields at positions chosen by the record's user: 16-bit and
//               32-bit big-endian integers and NUL-terminated texts.
//
// extf_flib.cpp holds the file functions, extf_rlib.cpp the record-buffer
// functions. Every function reports through the caller's TfStatus: it is
// filled on failure and left untouched on success. Nothing here throws,
// prints or shows a message. One thread; the table of open files is
// module-wide.
#ifndef AMBERLIN_SERVERACCESS_EXTF_H
#define AMBERLIN_SERVERACCESS_EXTF_H

#include <cstdint>

// Caller-owned status of every xtf_ function.
struct TfStatus {
    int failed;  // 1 after a failure
    int source;  // TF_SRC_SYSTEM, TF_SRC_FILE or TF_SRC_RECORD
    int code;    // errno for TF_SRC_SYSTEM, else one of the TF_ERR_ codes
};

// An open record file: TF_HANDLE_BASE plus its slot number.
using TfHandle = int;

// Sizes and fixed values of the format.
inline constexpr int TF_MAX_RECORD = 4096;     // size of a record buffer
inline constexpr int TF_MIN_RECORD = 16;       // a record with no fields
inline constexpr int TF_RECORD_HEADER = 16;    // bytes before the first field
inline constexpr int TF_FILE_HEADER = 8;       // magic and version
inline constexpr std::uint32_t TF_MAGIC = 12345678;
inline constexpr std::uint32_t TF_VERSION = 1;
inline constexpr unsigned char TF_RECORD_MARK = 40;  // byte 15 of a record
inline constexpr std::uint32_t TF_WRAPPED_TYPE = 34500;  // reserved, unused here
// Records whose types both lie in this range may replace each other in place
// (a distribution-list name record changing its category).
inline constexpr std::uint32_t TF_RETYPE_MIN = 22000;
inline constexpr std::uint32_t TF_RETYPE_MAX = 22300;

// Open-file table.
inline constexpr int TF_MAX_FILES = 8;
inline constexpr TfHandle TF_HANDLE_BASE = 1000;

// TfStatus.source values.
inline constexpr int TF_SRC_SYSTEM = 0;  // a system call failed; code is errno
inline constexpr int TF_SRC_FILE = 1;    // a file operation failed
inline constexpr int TF_SRC_RECORD = 2;  // a record-buffer operation failed

// TfStatus.code values for TF_SRC_FILE and TF_SRC_RECORD.
// 1001, source 1: a record read or appended has a length outside 16..4096,
//                 or a record read is short.
// 1001, source 2: a buffer's length is outside 16..4096, or a field to put
//                 would lie outside the buffer.
inline constexpr int TF_ERR_BAD_LENGTH = 1001;
inline constexpr int TF_ERR_FIELD_OUTSIDE = 1002;  // field to get outside the buffer
inline constexpr int TF_ERR_BAD_HANDLE = 1003;     // handle names no open file
inline constexpr int TF_ERR_BAD_HEADER = 1004;     // wrong magic or version, or no header
inline constexpr int TF_ERR_NO_SLOT = 1005;        // all slots in use
inline constexpr int TF_ERR_READ_ONLY = 1006;      // write to a read-only file
inline constexpr int TF_ERR_NO_RECORD = 1007;      // no current record / nothing to unread
inline constexpr int TF_ERR_MISMATCH = 1008;       // overwrite with other length or type
inline constexpr int TF_ERR_END_OF_FILE = 1010;
inline constexpr int TF_ERR_NOT_WRAPPED = 1011;    // not a wrapped record

// One record in its caller-owned buffer.
struct TfRecord {
    unsigned char bytes[TF_MAX_RECORD];
};

// ---- File functions (extf_flib.cpp): 0 done, -1 failed unless stated ----

// Creates or truncates the file (mode 0600; a symbolic link as the last
// component of the path is refused), writes the file header and opens it
// for reading and writing. Returns a handle or -1.
TfHandle xtf_CreateNamedFile(TfStatus* status, const char* path);

// Opens an existing record file, read-write when writable is 1, read-only
// when 0 (a symbolic link as the last component is refused for read-write),
// and checks its header. Returns a handle or -1.
TfHandle xtf_OpenNamedFile(TfStatus* status, const char* path, int writable);

// Flushes and syncs a writable file, then closes it and frees its slot.
// The stream is closed and the slot freed even when the flush or sync
// fails; the first failure is reported. Handle 0 does nothing.
int xtf_CloseFile(TfStatus* status, TfHandle handle);

// Reads the next record into record. 0 done (it becomes the current record
// and the one to unread), 1 at end of file (TF_ERR_END_OF_FILE), -1 failed.
int xtf_ReadRecord(TfStatus* status, TfHandle handle, TfRecord* record);

// Moves back to the start of the record last read, once.
int xtf_UnreadRecord(TfStatus* status, TfHandle handle);

// Rewrites the current record in place with a record of the same length and
// type (types may differ when both lie in TF_RETYPE_MIN..TF_RETYPE_MAX).
int xtf_OverwriteRecord(TfStatus* status, TfHandle handle, const TfRecord* record);

// Writes the record at the end of the file. Afterwards there is neither a
// current record nor a record to unread.
int xtf_AppendRecord(TfStatus* status, TfHandle handle, const TfRecord* record);

// Returns the offset at which the next record starts, or -1.
long xtf_MarkNextRecord(TfStatus* status, TfHandle handle);

// Returns the offset of the record last read, or -1.
long xtf_MarkPrevRecord(TfStatus* status, TfHandle handle);

// Moves to an offset from xtf_MarkNextRecord; the record there becomes the
// current record.
int xtf_GotoRecord(TfStatus* status, TfHandle handle, long offset);

// Moves back to the first record, which becomes the current record.
int xtf_UnreadFile(TfStatus* status, TfHandle handle);

// Flushes the stream.
int xtf_FlushFile(TfStatus* status, TfHandle handle);

// ---- Record functions (extf_rlib.cpp): no file involved ----

// Makes an empty record of the given type (length 16). Returns 0.
int xtf_InitRecord(TfStatus* status, TfRecord* record, std::uint32_t type);

// Store a big-endian integer at position; the length grows to cover it.
int xtf_PutINT16(TfStatus* status, TfRecord* record, int position, int value);
int xtf_PutINT32(TfStatus* status, TfRecord* record, int position, std::int32_t value);

// Stores a NUL-terminated text at position; the record's length becomes the
// end of the text (also when that shortens it) and is handed out in *next.
int xtf_PutString(TfStatus* status, TfRecord* record, int position, int* next,
                  const char* text);

// Return the integer at position (the 16-bit value unsigned); 0 when the
// field does not lie wholly within the record's length; -1 with
// TF_ERR_FIELD_OUTSIDE when it does not lie within the buffer.
int xtf_GetINT16(TfStatus* status, const TfRecord* record, int position);
std::int32_t xtf_GetINT32(TfStatus* status, const TfRecord* record, int position);

// Returns a pointer to the text at position inside the record and the
// position after its NUL in *next. A text that reaches the record's end
// without a NUL is cut there by writing a NUL (never beyond the buffer's
// last byte); a position at or past the record's end gives an empty text.
// NULL when the position lies outside the buffer.
char* xtf_GetStrPtr(TfStatus* status, TfRecord* record, int position, int* next);

// Copies the text at position into buffer (at most size - 1 characters, not
// beyond the record's end) and NUL-terminates it; *next as xtf_GetStrPtr.
// The record is not changed.
int xtf_GetString(TfStatus* status, const TfRecord* record, int position, int* next,
                  char* buffer, int size);

#endif
