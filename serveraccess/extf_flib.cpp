// Record-file functions: open, create and close record files and move
// records between them and the caller's TfRecord buffers.
//
// Open files live in a table of TF_MAX_FILES slots; a handle is
// TF_HANDLE_BASE plus the slot number. Every stream is read and written
// through stdio, so between a read and a write on the same stream the
// module repositions as the C library requires (see the direction noted
// in each slot).
#include "extf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The last transfer on a stream, so that a switch between reading and
// writing is preceded by a positioning call.
enum class LastIo { none, read, write };

struct TfOpenEntry {
    int inUse = 0;
    std::FILE* stream = nullptr;
    int fd = -1;                // -1 when opened read-only through fopen
    long currentOffset = -1;    // record to overwrite, -1 none
    long unreadOffset = -1;     // record last read, -1 none
    int spare = 0;
    int writable = 0;
    LastIo lastIo = LastIo::none;
};

TfOpenEntry TfOpenInfo[TF_MAX_FILES];
int TfNumUsedEntries = 0;  // slots ever used, 0..TF_MAX_FILES

int fail(TfStatus* status, int source, int code)
{
    status->failed = 1;
    status->source = source;
    status->code = code;
    return -1;
}

// A system call failed: report its errno (EIO when a stdio call failed
// without setting one).
int failSystem(TfStatus* status, int err)
{
    return fail(status, TF_SRC_SYSTEM, err != 0 ? err : EIO);
}

std::uint32_t load32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void store32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

bool lengthValid(std::uint32_t length)
{
    return length >= static_cast<std::uint32_t>(TF_MIN_RECORD) &&
           length <= static_cast<std::uint32_t>(TF_MAX_RECORD);
}

bool retypable(std::uint32_t type)
{
    return type >= TF_RETYPE_MIN && type <= TF_RETYPE_MAX;
}

// The open entry a handle names, or nullptr after reporting 1003.
TfOpenEntry* entryOf(TfStatus* status, TfHandle handle)
{
    if (handle < TF_HANDLE_BASE || handle >= TF_HANDLE_BASE + TfNumUsedEntries ||
        !TfOpenInfo[handle - TF_HANDLE_BASE].inUse) {
        fail(status, TF_SRC_FILE, TF_ERR_BAD_HANDLE);
        return nullptr;
    }
    return &TfOpenInfo[handle - TF_HANDLE_BASE];
}

// The first free slot, or -1 after reporting 1005.
int freeSlot(TfStatus* status)
{
    for (int slot = 0; slot < TF_MAX_FILES; ++slot) {
        if (slot >= TfNumUsedEntries || !TfOpenInfo[slot].inUse)
            return slot;
    }
    fail(status, TF_SRC_FILE, TF_ERR_NO_SLOT);
    return -1;
}

// Puts an opened stream into a slot and returns its handle.
TfHandle takeSlot(int slot, std::FILE* stream, int fd, int writable)
{
    TfOpenEntry& e = TfOpenInfo[slot];
    e = TfOpenEntry{};
    e.inUse = 1;
    e.stream = stream;
    e.fd = fd;
    e.writable = writable;
    if (slot >= TfNumUsedEntries)
        TfNumUsedEntries = slot + 1;
    return TF_HANDLE_BASE + slot;
}

int seekTo(TfStatus* status, TfOpenEntry* e, long offset, int whence)
{
    if (std::fseek(e->stream, offset, whence) != 0)
        return failSystem(status, errno);
    e->lastIo = LastIo::none;
    return 0;
}

// Makes the stream ready for a transfer in the given direction: a read
// directly after a write, or a write directly after a read, needs a
// positioning call in between.
int prepareIo(TfStatus* status, TfOpenEntry* e, LastIo direction)
{
    if (e->lastIo != LastIo::none && e->lastIo != direction) {
        if (seekTo(status, e, 0, SEEK_CUR) != 0)
            return -1;
    }
    e->lastIo = direction;
    return 0;
}

// Reads exactly size bytes. Returns the number read; on a read error
// (as opposed to the end of the file) *err holds errno.
std::size_t readBytes(TfOpenEntry* e, void* buffer, std::size_t size, int* err)
{
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, e->stream);
    *err = 0;
    if (got < size) {
        if (std::ferror(e->stream))
            *err = errno != 0 ? errno : EIO;
        std::clearerr(e->stream);
    }
    return got;
}

// Writes all size bytes or reports the failure.
int writeBytes(TfStatus* status, TfOpenEntry* e, const void* buffer, std::size_t size)
{
    errno = 0;
    if (std::fwrite(buffer, 1, size, e->stream) != size)
        return failSystem(status, errno);
    return 0;
}

// Closes a stream; fflush and fsync first when it was written to. The
// stream is closed in every case; the first failure is returned as errno.
int closeStream(std::FILE* stream, bool writable)
{
    int err = 0;
    if (writable) {
        errno = 0;
        if (std::fflush(stream) != 0)
            err = errno != 0 ? errno : EIO;
        // A special file that cannot be synchronised (EINVAL) has nothing
        // left to lose once the flush went through.
        if (err == 0 && ::fsync(fileno(stream)) != 0 && errno != EINVAL)
            err = errno;
    }
    errno = 0;
    if (std::fclose(stream) != 0 && err == 0)
        err = errno != 0 ? errno : EIO;
    return err;
}

}  // namespace

TfHandle xtf_CreateNamedFile(TfStatus* status, const char* path)
{
    const int slot = freeSlot(status);
    if (slot < 0)
        return -1;
    // Owner-only, and never created through a link planted at the path.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failSystem(status, errno);
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        return failSystem(status, err);
    }
    unsigned char header[TF_FILE_HEADER];
    store32(header, TF_MAGIC);
    store32(header + 4, TF_VERSION);
    errno = 0;
    if (std::fwrite(header, 1, sizeof header, stream) != sizeof header) {
        const int err = errno;
        closeStream(stream, false);
        return failSystem(status, err);
    }
    const TfHandle handle = takeSlot(slot, stream, fd, 1);
    TfOpenInfo[slot].lastIo = LastIo::write;
    return handle;
}

TfHandle xtf_OpenNamedFile(TfStatus* status, const char* path, int writable)
{
    const int slot = freeSlot(status);
    if (slot < 0)
        return -1;
    std::FILE* stream = nullptr;
    int fd = -1;
    if (writable) {
        fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return failSystem(status, errno);
        stream = ::fdopen(fd, "r+b");
        if (stream == nullptr) {
            const int err = errno;
            ::close(fd);
            return failSystem(status, err);
        }
    } else {
        stream = std::fopen(path, "rbe");
        if (stream == nullptr)
            return failSystem(status, errno);
    }

    unsigned char header[TF_FILE_HEADER];
    errno = 0;
    const std::size_t got = std::fread(header, 1, sizeof header, stream);
    if (got != sizeof header) {
        const int err = std::ferror(stream) ? (errno != 0 ? errno : EIO) : 0;
        closeStream(stream, false);
        // A file too short to hold a header is not a record file.
        if (err != 0)
            return failSystem(status, err);
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_HEADER);
    }
    if (load32(header) != TF_MAGIC || load32(header + 4) != TF_VERSION) {
        closeStream(stream, false);
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_HEADER);
    }
    const TfHandle handle = takeSlot(slot, stream, fd, writable ? 1 : 0);
    TfOpenInfo[slot].lastIo = LastIo::read;
    return handle;
}

int xtf_CloseFile(TfStatus* status, TfHandle handle)
{
    if (handle == 0)
        return 0;
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    const int err = closeStream(e->stream, e->writable != 0);
    *e = TfOpenEntry{};
    if (err != 0)
        return failSystem(status, err);
    return 0;
}

int xtf_ReadRecord(TfStatus* status, TfHandle handle, TfRecord* record)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    const long start = std::ftell(e->stream);
    if (start < 0)
        return failSystem(status, errno);
    if (prepareIo(status, e, LastIo::read) != 0)
        return -1;

    unsigned char lengthBytes[4];
    int err = 0;
    const std::size_t got = readBytes(e, lengthBytes, sizeof lengthBytes, &err);
    if (err != 0)
        return failSystem(status, err);
    if (got == 0) {
        fail(status, TF_SRC_FILE, TF_ERR_END_OF_FILE);
        return 1;
    }
    const std::uint32_t length = load32(lengthBytes);
    if (got < sizeof lengthBytes || !lengthValid(length))
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_LENGTH);

    std::memcpy(record->bytes, lengthBytes, sizeof lengthBytes);
    const std::size_t rest = length - sizeof lengthBytes;
    if (readBytes(e, record->bytes + sizeof lengthBytes, rest, &err) != rest) {
        if (err != 0)
            return failSystem(status, err);
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_LENGTH);
    }
    e->currentOffset = start;
    e->unreadOffset = start;
    return 0;
}

int xtf_UnreadRecord(TfStatus* status, TfHandle handle)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    if (e->unreadOffset < 0)
        return fail(status, TF_SRC_FILE, TF_ERR_NO_RECORD);
    if (seekTo(status, e, e->unreadOffset, SEEK_SET) != 0)
        return -1;
    e->unreadOffset = -1;
    return 0;
}

int xtf_OverwriteRecord(TfStatus* status, TfHandle handle, const TfRecord* record)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    if (!e->writable)
        return fail(status, TF_SRC_FILE, TF_ERR_READ_ONLY);
    if (e->currentOffset < 0)
        return fail(status, TF_SRC_FILE, TF_ERR_NO_RECORD);
    // The buffer's length decides how much is written: never more than it holds.
    const std::uint32_t length = load32(record->bytes);
    if (!lengthValid(length))
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_LENGTH);

    if (seekTo(status, e, e->currentOffset, SEEK_SET) != 0)
        return -1;
    unsigned char stored[8];
    int err = 0;
    const std::size_t got = readBytes(e, stored, sizeof stored, &err);
    e->lastIo = LastIo::read;
    if (err != 0)
        return failSystem(status, err);
    if (got != sizeof stored)
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_LENGTH);

    const std::uint32_t type = load32(record->bytes + 4);
    const std::uint32_t storedType = load32(stored + 4);
    if (load32(stored) != length || (type != storedType && !(retypable(type) && retypable(storedType))))
        return fail(status, TF_SRC_FILE, TF_ERR_MISMATCH);

    if (seekTo(status, e, e->currentOffset, SEEK_SET) != 0)
        return -1;
    e->lastIo = LastIo::write;
    e->unreadOffset = -1;
    return writeBytes(status, e, record->bytes, length);
}

int xtf_AppendRecord(TfStatus* status, TfHandle handle, const TfRecord* record)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    if (!e->writable)
        return fail(status, TF_SRC_FILE, TF_ERR_READ_ONLY);
    if (seekTo(status, e, 0, SEEK_END) != 0)
        return -1;
    e->currentOffset = -1;
    e->unreadOffset = -1;
    const std::uint32_t length = load32(record->bytes);
    if (!lengthValid(length))
        return fail(status, TF_SRC_FILE, TF_ERR_BAD_LENGTH);
    e->lastIo = LastIo::write;
    return writeBytes(status, e, record->bytes, length);
}

long xtf_MarkNextRecord(TfStatus* status, TfHandle handle)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    const long offset = std::ftell(e->stream);
    if (offset < 0)
        return failSystem(status, errno);
    return offset;
}

long xtf_MarkPrevRecord(TfStatus* status, TfHandle handle)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    if (e->unreadOffset < 0)
        return fail(status, TF_SRC_FILE, TF_ERR_NO_RECORD);
    return e->unreadOffset;
}

int xtf_GotoRecord(TfStatus* status, TfHandle handle, long offset)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    if (seekTo(status, e, offset, SEEK_SET) != 0)
        return -1;
    e->currentOffset = offset;
    e->unreadOffset = -1;
    return 0;
}

int xtf_UnreadFile(TfStatus* status, TfHandle handle)
{
    return xtf_GotoRecord(status, handle, TF_FILE_HEADER);
}

int xtf_FlushFile(TfStatus* status, TfHandle handle)
{
    TfOpenEntry* e = entryOf(status, handle);
    if (e == nullptr)
        return -1;
    errno = 0;
    if (std::fflush(e->stream) != 0)
        return failSystem(status, errno);
    return 0;
}
