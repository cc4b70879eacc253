// Logical blocks, the server session and whole-file transfer.
#include "exuak.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

DataBlock gDataBlock;
int initialisedData = 0;

namespace {

// Commands whose fields carry passwords, by position (the STX is position 0,
// so position p is field p - 1); a second position of -1 means none.
constexpr int kPasswordFields[6][3] = {
    {102, 6, -1}, {104, 5, 6}, {302, 7, -1}, {304, 7, -1}, {305, 7, 10}, {-1, -1, -1},
};

constexpr unsigned char kGreeting[10] = {0x02, 0x1C, 0x35, 0x30, 0x1C, 0x03, 0, 0, 0, 0};
constexpr unsigned char kMoreRequest[6] = {0x02, 0x1C, 0x35, 0x32, 0x1C, 0x03};
constexpr unsigned char kTransferMarker[6] = {0x02, 0x1C, 0x35, 0x31, 0x1C, 0x03};
constexpr int kProposalSize = 32;
constexpr int kAnswerReadCount = 4104;

void fail(UalStatus* status, int errclass, int code, int detail = 0)
{
    status->failed = 1;
    status->errclass = errclass;
    status->code = code;
    status->detail = detail;
}

void ensureDefaults()
{
    if (!initialisedData) {
        ual_setdefaults(&gDataBlock);
        initialisedData = 1;
    }
}

void emptyBuffer(DataBlock* db)
{
    db->bufferLength = 0;
    db->messageBuffer[0] = '\0';
}

unsigned get16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
void put16(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
unsigned long get32(const unsigned char* p)
{
    return static_cast<unsigned long>(get16(p)) << 16 | get16(p + 2);
}

unsigned char* bytes(DataBlock* db) { return reinterpret_cast<unsigned char*>(db->messageBuffer); }

void closeSocketQuietly(DataBlock* db)
{
    UalStatus scratch{};
    ual_raw_disconnect(&scratch, UAL_TRANSPORT_TCP, &db->settings, &db->socket);
}

// Gives up a connection that is out of step: bytes of a refused block or
// message may still be on their way, and every later reply would be read
// from the middle of them. The caller's failure status says so.
void dropConnection(UalStatus* status, DataBlock* db)
{
    closeSocketQuietly(db);
    emptyBuffer(db);
    db->replyExpected = 0;
    db->sendState = 0;
    db->receiveState = 0;
    status->closed = 1;
}

void closeTransferFileQuietly(DataBlock* db)
{
    if (db->transferFile) {
        std::fclose(db->transferFile);
        db->transferFile = nullptr;
    }
}

// Gives up whatever operation is half done.
void abandonOperation(DataBlock* db)
{
    closeTransferFileQuietly(db);
    db->currentOperation = UAL_OP_NONE;
    db->operationState = 0;
    db->sendState = 0;
    db->receiveState = 0;
}

// Starts or resumes operation op; fails with code 38 when another one is
// half done, abandoning that one too.
bool enterOperation(UalStatus* status, DataBlock* db, int op)
{
    if (db->operationState != 0 && db->currentOperation != op) {
        abandonOperation(db);
        fail(status, UAL_CLASS_PROTOCOL, UAL_PE_BUSY);
        return false;
    }
    if (db->operationState == 0) db->currentOperation = op;
    return true;
}

// Runs an operation's steps: each step returns the next state (> 0), 0 when
// done or -1 when failed. In step mode one step is run per call.
template <typename Step>
int runOperation(DataBlock* db, Step step)
{
    for (;;) {
        const int next = step(db->operationState == 0 ? 1 : db->operationState);
        if (next <= 0) {
            db->currentOperation = UAL_OP_NONE;
            db->operationState = 0;
            return next;
        }
        db->operationState = next;
        if (db->settings.mode == UAL_MODE_STEP) return next;
    }
}

// A server that stopped answering is given up: its late bytes must never be
// read as the answer to a later command.
void dropOnTimeout(UalStatus* status, DataBlock* db)
{
    if (status->errclass == UAL_CLASS_NETWORK && status->code == ETIMEDOUT) dropConnection(status, db);
}

// One step of sending the message buffer: the state to stay in, the state
// to go on with, or -1.
int sendStep(UalStatus* status, DataBlock* db, int here, int next)
{
    const int r = SendLogicalBlock(status, db, UAL_TRANSPORT_TCP);
    if (r < 0) dropOnTimeout(status, db);
    return r < 0 ? -1 : r > 0 ? here : next;
}

// A refused block (the block layer's only protocol failure) leaves the rest
// of it in the socket: the connection is closed.
int receiveStep(UalStatus* status, DataBlock* db, int here, int next)
{
    const int r = RecvLogicalBlock(status, db, UAL_TRANSPORT_TCP);
    if (r < 0 && status->errclass == UAL_CLASS_PROTOCOL) dropConnection(status, db);
    if (r < 0) dropOnTimeout(status, db);
    return r < 0 ? -1 : r > 0 ? here : next;
}

// Reads into the I/O area until ioCount more bytes have come.
int readStep(UalStatus* status, DataBlock* db)
{
    int done = 0;
    const int r = ual_raw_read(status, UAL_TRANSPORT_TCP, &db->settings, db->socket, db->ioPointer,
                               db->ioCount, &done);
    if (r < 0) return -1;
    db->ioPointer += done;
    db->ioCount -= done;
    db->ioDone += done;
    return 0;
}

int writeStep(UalStatus* status, DataBlock* db)
{
    int done = 0;
    const int r = ual_raw_write(status, UAL_TRANSPORT_TCP, &db->settings, db->socket, db->ioPointer,
                                db->ioCount, &done);
    if (r < 0) return -1;
    db->ioPointer += done;
    db->ioCount -= done;
    db->ioDone += done;
    return 0;
}

// Before a command or transfer goes out: a connection that the server has
// already ended takes nothing more (what was sent would be lost unseen, and
// its outcome reported as unknown). It is closed, and the failure says so.
bool endedBeforeSending(UalStatus* status, DataBlock* db)
{
    if (!ual_raw_ended(db->socket)) return false;
    fail(status, UAL_CLASS_NETWORK, ECONNRESET, UAL_STEP_ENDED);
    dropConnection(status, db);
    return true;
}

void startIo(DataBlock* db, char* where, int count)
{
    db->ioPointer = where;
    db->ioCount = count;
    db->ioDone = 0;
}

}  // namespace

void ual_setdefaults(DataBlock* db)
{
    std::memset(db, 0, sizeof *db);
    db->socket = -1;
    std::memcpy(db->passwordFields, kPasswordFields, sizeof kPasswordFields);
    db->settings.maxBlockSize = UAL_DEFAULTBLOCK;
    db->settings.mode = UAL_MODE_RUN;
}

// ---------------------------------------------------------------------------
// Block layer

void ApplyDCHeader(const DCHeader* header, unsigned char* destination)
{
    put16(destination, header->blockLength);
    put16(destination + 2, header->total);
    put16(destination + 4, header->left);
    put16(destination + 6, header->kind);
}

void RetrieveDCHeader(DCHeader* header, const unsigned char* source)
{
    header->blockLength = static_cast<uint16_t>(get16(source));
    header->total = static_cast<uint16_t>(get16(source + 2));
    header->left = static_cast<uint16_t>(get16(source + 4));
    header->kind = static_cast<uint16_t>(get16(source + 6));
}

int SendLogicalBlock(UalStatus* status, DataBlock* db, int)
{
    if (!status) return -2;
    *status = UalStatus{};
    auto finish = [db](int result) {
        db->sendState = 0;
        emptyBuffer(db);
        return result;
    };
    for (;;) {
        switch (db->sendState) {
        case 0: {
            if (db->bufferLength < 0 || db->bufferLength > UAL_MSGBUF - UAL_BLOCKHEADER) {
                fail(status, UAL_CLASS_PROTOCOL, UAL_PE_CMDFIELD);
                return finish(-1);
            }
            std::memmove(db->messageBuffer + UAL_BLOCKHEADER, db->messageBuffer,
                         static_cast<size_t>(db->bufferLength));
            db->outgoing.total = static_cast<uint16_t>(db->bufferLength);
            db->outgoing.left = static_cast<uint16_t>(db->bufferLength);
            db->outgoing.kind = 0;
            db->blockPointer = db->messageBuffer + UAL_BLOCKHEADER;
            db->sendState = 1;
            return 1;
        }
        case 1: {
            const unsigned room = static_cast<unsigned>(db->settings.maxBlockSize) - UAL_BLOCKHEADER;
            if (db->outgoing.left <= room) {
                db->outgoing.blockLength = static_cast<uint16_t>(db->outgoing.left + UAL_BLOCKHEADER);
                db->outgoing.left = 0;
            } else {
                db->outgoing.blockLength = static_cast<uint16_t>(db->settings.maxBlockSize);
                db->outgoing.left = static_cast<uint16_t>(db->outgoing.left - room);
            }
            char* header = db->blockPointer - UAL_BLOCKHEADER;
            ApplyDCHeader(&db->outgoing, reinterpret_cast<unsigned char*>(header));
            startIo(db, header, db->outgoing.blockLength);
            db->sendState = 2;
            return 2;
        }
        case 2: {
            if (writeStep(status, db) < 0) return finish(-1);
            if (db->ioCount > 0) return 2;
            db->blockPointer += db->outgoing.blockLength - UAL_BLOCKHEADER;
            if (db->outgoing.left == 0) return finish(0);
            startIo(db, reinterpret_cast<char*>(db->headerBytes), UAL_BLOCKHEADER);
            db->sendState = 3;
            return 3;
        }
        case 3: {
            if (readStep(status, db) < 0) return finish(-1);
            if (db->ioCount > 0) return 3;
            // The acknowledgement's content is not examined.
            RetrieveDCHeader(&db->incoming, db->headerBytes);
            db->sendState = 1;
            return 1;
        }
        default:
            db->sendState = 0;
            continue;
        }
    }
}

int RecvLogicalBlock(UalStatus* status, DataBlock* db, int)
{
    if (!status) return -2;
    *status = UalStatus{};
    // A failed message leaves the buffer as it was before the message began.
    auto failWith = [db](int) {
        db->receiveState = 0;
        db->bufferLength = db->messageStart;
        db->messageBuffer[db->bufferLength] = '\0';
        return -1;
    };
    auto badBlock = [&]() {
        fail(status, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSIZE);
        return failWith(0);
    };
    switch (db->receiveState) {
    case 0:
        if (db->bufferLength < 0 || db->bufferLength >= UAL_MSGBUF) {
            db->messageStart = 0;
            return badBlock();
        }
        db->messageStart = db->bufferLength;
        db->blockPointer = db->messageBuffer + db->bufferLength;
        db->receiveState = 1;
        return 1;
    case 1: {
        db->blockPointer = db->messageBuffer + db->bufferLength;
        // Never read more than the buffer can take.
        const int room = UAL_MSGBUF - db->bufferLength;
        const int count = db->settings.maxBlockSize < room ? db->settings.maxBlockSize : room;
        if (count < UAL_BLOCKHEADER) return badBlock();
        startIo(db, db->blockPointer, count);
        db->receiveState = 2;
        return 2;
    }
    case 2: {
        if (readStep(status, db) < 0) return failWith(0);
        if (db->ioDone < UAL_BLOCKHEADER) return 2;
        RetrieveDCHeader(&db->incoming, reinterpret_cast<unsigned char*>(db->blockPointer));
        const int length = db->incoming.blockLength;
        if (length < UAL_BLOCKHEADER || length > db->settings.maxBlockSize ||
            db->bufferLength + length > UAL_MSGBUF || db->ioDone > length)
            return badBlock();
        if (db->ioDone < length) {
            db->ioCount = length - db->ioDone;
            return 2;
        }
        const int data = length - UAL_BLOCKHEADER;
        std::memmove(db->blockPointer, db->blockPointer + UAL_BLOCKHEADER, static_cast<size_t>(data));
        db->bufferLength += data;
        db->messageBuffer[db->bufferLength] = '\0';
        db->blockPointer = db->messageBuffer + db->bufferLength;
        if (db->incoming.left == 0) {
            db->receiveState = 0;
            return 0;
        }
        const DCHeader ack{UAL_BLOCKHEADER, 0, 0, 1};
        db->outgoing = ack;
        ApplyDCHeader(&ack, db->headerBytes);
        startIo(db, reinterpret_cast<char*>(db->headerBytes), UAL_BLOCKHEADER);
        db->receiveState = 4;
        return 4;
    }
    case 4:
        if (writeStep(status, db) < 0) return failWith(0);
        if (db->ioCount > 0) return 4;
        db->receiveState = 1;
        return 1;
    default:
        db->receiveState = 0;
        return badBlock();
    }
}

// ---------------------------------------------------------------------------
// Session

int ual_init(UalStatus* status)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    int r;
    do {
        r = ual_raw_initialise(status, UAL_TRANSPORT_TCP, &gDataBlock.settings);
    } while (r > 0);
    return r;
}

int ual_initialise(UalStatus* status)
{
    if (!status) return -2;
    *status = UalStatus{};
    return ual_init(status);
}

int ual_terminate(UalStatus* status)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    int r;
    do {
        r = ual_raw_terminate(status, UAL_TRANSPORT_TCP, &gDataBlock.settings);
    } while (r > 0);
    if (r < 0) {
        gDataBlock.currentOperation = UAL_OP_NONE;
        gDataBlock.operationState = 0;
    }
    return r;
}

int ual_connect(UalStatus* status, int transportType, const char* hostName)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    if (!enterOperation(status, db, UAL_OP_CONNECT)) return -1;

    enum { RawConnect = 1, ReadGreeting, CheckGreeting, Propose, WriteProposal, ReadAnswer, TakeAnswer };
    auto refuse = [&]() {
        fail(status, UAL_CLASS_PROTOCOL, UAL_PE_REFUSED);
        dropConnection(status, db);
        return -1;
    };
    auto networkFailure = [&]() {
        dropConnection(status, db);
        return -1;
    };
    return runOperation(db, [&](int state) -> int {
        switch (state) {
        case RawConnect:
            if (db->socket >= 0) closeSocketQuietly(db);
            if (ual_raw_connect(status, UAL_TRANSPORT_TCP, &db->settings, &db->socket, transportType,
                                hostName) < 0)
                return -1;
            emptyBuffer(db);
            startIo(db, db->messageBuffer, sizeof kGreeting);
            return ReadGreeting;
        case ReadGreeting:
            if (readStep(status, db) < 0) return networkFailure();
            return db->ioCount > 0 ? ReadGreeting : CheckGreeting;
        case CheckGreeting:
            if (std::memcmp(db->messageBuffer, kGreeting, sizeof kGreeting) != 0) return refuse();
            return Propose;
        case Propose: {
            int size = db->settings.maxBlockSize;
            if (size != 0) size = size < UAL_MINBLOCK ? UAL_MINBLOCK : size > UAL_MAXBLOCK ? UAL_MAXBLOCK : size;
            db->settings.maxBlockSize = static_cast<int16_t>(size);
            std::memset(db->messageBuffer, 0, kProposalSize);
            const DCHeader header{kProposalSize, kProposalSize, 0, 0};
            ApplyDCHeader(&header, bytes(db));
            put16(bytes(db) + 8, static_cast<unsigned>(size));
            startIo(db, db->messageBuffer, kProposalSize);
            return WriteProposal;
        }
        case WriteProposal:
            if (writeStep(status, db) < 0) return networkFailure();
            if (db->ioCount > 0) return WriteProposal;
            startIo(db, db->messageBuffer, kAnswerReadCount);
            return ReadAnswer;
        case ReadAnswer:
            if (readStep(status, db) < 0) return networkFailure();
            if (db->ioDone > 0 && db->messageBuffer[0] == 0x02) return refuse();
            return db->ioDone >= kProposalSize ? TakeAnswer : ReadAnswer;
        case TakeAnswer: {
            // A block size outside the usable range would break the cutting
            // of blocks and the bounds of the buffer: refuse the connection.
            const unsigned size = get16(bytes(db) + 8);
            if (size < UAL_MINBLOCK || size > UAL_MAXBLOCK) return refuse();
            db->settings.maxBlockSize = static_cast<int16_t>(size);
            db->replyExpected = 0;
            db->sendState = 0;
            db->receiveState = 0;
            emptyBuffer(db);
            *status = UalStatus{};
            return 0;
        }
        }
        return -1;
    });
}

int ual_disconnect(UalStatus* status)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    int r;
    do {
        r = ual_raw_disconnect(status, UAL_TRANSPORT_TCP, &db->settings, &db->socket);
    } while (r > 0);
    if (r < 0) {
        db->currentOperation = UAL_OP_NONE;
        db->operationState = 0;
        return -1;
    }
    db->replyExpected = 0;
    db->sendState = 0;
    db->receiveState = 0;
    // Nothing of the old connection may be read as part of the next one.
    explicit_bzero(db->messageBuffer, sizeof db->messageBuffer);
    db->bufferLength = 0;
    return 0;
}

namespace {

// Finds the first ETX of a command; returns its offset, or the protocol code
// of the fault as a negative number.
int findCommandEnd(const char* command)
{
    if (static_cast<unsigned char>(command[0]) != UAL_STX || command[1] != UAL_FS)
        return -UAL_PE_CMDSTX;
    // The whole command, ETX included, is shorter than UAL_MSGSIZE.
    for (int i = 2; i < UAL_MSGSIZE - 1; ++i) {
        if (command[i] == '\0') return -UAL_PE_CMDETX;
        if (command[i] == UAL_ETX) return command[i - 1] == UAL_FS ? i : -UAL_PE_CMDETX;
    }
    return -UAL_PE_CMDFIELD;
}

const int* passwordPositions(const DataBlock* db, int code)
{
    for (const auto& row : db->passwordFields) {
        if (row[0] == -1) break;
        if (row[0] == code) return row + 1;
    }
    return nullptr;
}

// Copies the command into the message buffer, scrambling the elements that
// hold passwords. Returns 0 or a protocol code.
int buildCommandMessage(UalStatus* status, DataBlock* db, const char* command, int end)
{
    const int* positions = passwordPositions(db, std::atoi(command + 2));
    if (!positions) {
        std::memcpy(db->messageBuffer, command, static_cast<size_t>(end + 1));
        db->bufferLength = end + 1;
        return 0;
    }
    char* out = db->messageBuffer;
    // The rebuilt command, ETX included, stays below UAL_MSGSIZE bytes like
    // any other; the last byte before the limit is kept for the ETX.
    char* const limit = db->messageBuffer + (UAL_MSGSIZE - 2);
    const char* element = command;  // element 0 is the STX itself
    int position = 0;
    const char* const etx = command + end;
    while (element < etx) {
        const char* fs = static_cast<const char*>(std::memchr(element, UAL_FS, static_cast<size_t>(etx - element)));
        if (!fs) break;
        const size_t length = static_cast<size_t>(fs - element);
        if (position == positions[0] || position == positions[1]) {
            char field[UAL_MSGSIZE];
            std::memcpy(field, element, length);
            field[length] = '\0';
            char scrambled[17];
            alcrypt(status, field, scrambled, db);
            explicit_bzero(field, length + 1);
            const size_t n = std::strlen(scrambled);
            if (out + n + 1 > limit) {
                explicit_bzero(scrambled, sizeof scrambled);
                return UAL_PE_CMDFIELD;
            }
            std::memcpy(out, scrambled, n);
            explicit_bzero(scrambled, sizeof scrambled);
            out += n;
        } else {
            if (out + length + 1 > limit) return UAL_PE_CMDFIELD;
            std::memcpy(out, element, length);
            out += length;
        }
        *out++ = UAL_FS;
        element = fs + 1;
        ++position;
    }
    *out++ = UAL_ETX;
    db->bufferLength = static_cast<int>(out - db->messageBuffer);
    return 0;
}

}  // namespace

int ual_sendcommand(UalStatus* status, const char* command)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    if (!enterOperation(status, db, UAL_OP_SENDCOMMAND)) return -1;

    enum { Build = 1, Send, Done };
    // The buffer may have held a scrambled password.
    auto wipe = [db]() {
        explicit_bzero(db->messageBuffer, sizeof db->messageBuffer);
        db->bufferLength = 0;
    };
    return runOperation(db, [&](int state) -> int {
        switch (state) {
        case Build: {
            if (db->replyExpected) {
                fail(status, UAL_CLASS_PROTOCOL, UAL_PE_REPLYPENDING);
                return -1;
            }
            if (endedBeforeSending(status, db)) return -1;
            const int end = findCommandEnd(command);
            if (end < 0) {
                fail(status, UAL_CLASS_PROTOCOL, -end);
                return -1;
            }
            const int code = buildCommandMessage(status, db, command, end);
            if (code != 0) {
                wipe();
                fail(status, UAL_CLASS_PROTOCOL, code);
                return -1;
            }
            db->sendState = 0;
            return Send;
        }
        case Send: {
            const int next = sendStep(status, db, Send, Done);
            if (next < 0) wipe();
            return next;
        }
        case Done:
            wipe();
            db->replyExpected = 1;
            *status = UalStatus{};
            return 0;
        }
        return -1;
    });
}

namespace {

// The text of field index of a reply (STX FS f0 FS f1 FS ... ETX), without
// changing it. Returns false when the reply has no such field.
bool replyField(const char* reply, int index, const char** start, size_t* length)
{
    const char* p = reply + 2;
    for (int i = 0;; ++i) {
        if (*p == UAL_ETX || *p == '\0') return false;
        const char* end = p;
        while (*end != UAL_FS && *end != UAL_ETX && *end != '\0') ++end;
        if (*end != UAL_FS) return false;
        if (i == index) {
            *start = p;
            *length = static_cast<size_t>(end - p);
            return true;
        }
        p = end + 1;
    }
}

// The field's whole text read as the caller reads it (a field cut short
// could read as another number: the library would then ask for a further
// reply that the caller never reads, or the other way round).
long replyNumber(const char* reply, int index)
{
    const char* start;
    size_t length;
    if (!replyField(reply, index, &start, &length)) return 0;
    char text[UAL_MSGSIZE];
    if (length >= sizeof text) length = sizeof text - 1;
    std::memcpy(text, start, length);
    text[length] = '\0';
    return ual_fieldnumber(text);
}

}  // namespace

int ual_recvreply(UalStatus* status, char* reply)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    if (!enterOperation(status, db, UAL_OP_RECVREPLY)) return -1;

    enum { Start = 1, Look, Receive, Take, Keep, Flags, SendMore };
    auto badReply = [&](int code) {
        // A reply that cannot be taken whole cannot be trusted to say whether
        // another one follows: the server may be waiting for a 52 or sending
        // on, and the next command would meet that. The connection is given
        // up, with whatever it still held.
        fail(status, UAL_CLASS_PROTOCOL, code);
        dropConnection(status, db);
        return -1;
    };
    return runOperation(db, [&](int state) -> int {
        switch (state) {
        case Start:
            db->replyExpected = 0;
            return Look;
        case Look: {
            void* etx = db->bufferLength > 0
                            ? std::memchr(db->messageBuffer, UAL_ETX, static_cast<size_t>(db->bufferLength))
                            : nullptr;
            if (etx) {
                db->endOfReply = static_cast<char*>(etx);
                return Take;
            }
            // The rest of the over-long reply may still be coming.
            if (db->bufferLength >= UAL_MSGSIZE - 1) return badReply(UAL_PE_REPLYSIZE);
            db->receiveState = 0;
            return Receive;
        }
        case Receive:
            return receiveStep(status, db, Receive, Look);
        case Take: {
            const char* buffer = db->messageBuffer;
            const int length = static_cast<int>(db->endOfReply - buffer) + 1;
            if (db->bufferLength < 2 || buffer[0] != UAL_STX || buffer[1] != UAL_FS)
                return badReply(UAL_PE_REPLYSTX);
            if (db->endOfReply[-1] != UAL_FS) return badReply(UAL_PE_REPLYFS);
            if (length > UAL_MSGSIZE - 1) return badReply(UAL_PE_REPLYSIZE);
            // The text form carries no NUL. Taken as it is, such a reply
            // would have its flags acted on here while the caller's split
            // stops at the NUL, and a further reply it announced would be
            // left unread.
            if (std::memchr(buffer, '\0', static_cast<size_t>(length)) != nullptr)
                return badReply(UAL_PE_REPLYFS);
            std::memcpy(reply, buffer, static_cast<size_t>(length));
            reply[length] = '\0';
            if (replyNumber(reply, 0) == 100) {
                const char* start = "";
                size_t n = 0;
                replyField(reply, 11, &start, &n);
                char key[UAL_MSGSIZE];
                std::memcpy(key, start, n);
                key[n] = '\0';
                almakekey(status, key, db);
            }
            return Keep;
        }
        case Keep: {
            // Keep what follows the reply from the next STX on.
            const char* from = db->endOfReply + 1;
            const char* end = db->messageBuffer + db->bufferLength;
            const void* stx = from < end ? std::memchr(from, UAL_STX, static_cast<size_t>(end - from)) : nullptr;
            if (stx) {
                const int keep = static_cast<int>(end - static_cast<const char*>(stx));
                std::memmove(db->messageBuffer, stx, static_cast<size_t>(keep));
                db->bufferLength = keep;
                db->messageBuffer[keep] = '\0';
            } else {
                emptyBuffer(db);
            }
            return Flags;
        }
        case Flags:
            if (replyNumber(reply, 3) & 1) {
                // Bytes kept from the message that brought this reply stand
                // for the further reply only when they hold one whole: the
                // server sends a further reply when asked, so the rest of a
                // piece would never come, and asking now would have the
                // asked-for reply read behind the piece. The piece is refused
                // and the connection given up; the reply taken stays in the
                // caller's buffer.
                if (db->bufferLength > 0 &&
                    std::memchr(db->messageBuffer, UAL_ETX, static_cast<size_t>(db->bufferLength)) == nullptr)
                    return badReply(UAL_PE_REPLYSIZE);
                db->replyExpected = 1;
                if (db->bufferLength == 0) {
                    std::memcpy(db->messageBuffer, kMoreRequest, sizeof kMoreRequest);
                    db->bufferLength = sizeof kMoreRequest;
                    db->sendState = 0;
                    return SendMore;
                }
            }
            *status = UalStatus{};
            return 0;
        case SendMore: {
            const int next = sendStep(status, db, SendMore, 0);
            if (next == 0) *status = UalStatus{};
            return next;
        }
        }
        return -1;
    });
}

int ual_setenv(UalStatus* status, ...)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    va_list args;
    va_start(args, status);
    for (int key = va_arg(args, int); key != -1; key = va_arg(args, int)) {
        if (!(key & UAL_TEXT)) continue;
        const char* value = va_arg(args, const char*);
        if (!value) value = "";
        switch (key & ~UAL_TEXT) {
        case UAL_ENV_MODE: db->settings.mode = static_cast<int16_t>(std::atoi(value)); break;
        case UAL_ENV_BLOCKSIZE: {
            int size = std::atoi(value);
            size = size < UAL_MINBLOCK ? UAL_MINBLOCK : size > UAL_MAXBLOCK ? UAL_MAXBLOCK : size;
            db->settings.maxBlockSize = static_cast<int16_t>(size);
            break;
        }
        case UAL_ENV_SHORT1: db->short1 = static_cast<int16_t>(std::atoi(value)); break;
        case UAL_ENV_SHORT2: db->short2 = static_cast<int16_t>(std::atoi(value)); break;
        case UAL_ENV_LONG1: db->long1 = std::atol(value); break;
        case UAL_ENV_LONG2: db->long2 = std::atol(value); break;
        case UAL_ENV_TEXT1: std::snprintf(db->text1, sizeof db->text1, "%s", value); break;
        case UAL_ENV_TEXT2: std::snprintf(db->text2, sizeof db->text2, "%s", value); break;
        default: break;
        }
    }
    va_end(args);
    return 0;
}

int ual_getenv(UalStatus* status, ...)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    const DataBlock* db = &gDataBlock;
    va_list args;
    va_start(args, status);
    for (int key = va_arg(args, int); key != -1; key = va_arg(args, int)) {
        if (!(key & UAL_TEXT)) continue;
        char* out = va_arg(args, char*);
        if (!out) continue;
        constexpr size_t kOut = 32;
        switch (key & ~UAL_TEXT) {
        case UAL_ENV_MODE: std::snprintf(out, kOut, "%d", db->settings.mode); break;
        case UAL_ENV_BLOCKSIZE: std::snprintf(out, kOut, "%d", db->settings.maxBlockSize); break;
        case UAL_ENV_SHORT1: std::snprintf(out, kOut, "%d", db->short1); break;
        case UAL_ENV_SHORT2: std::snprintf(out, kOut, "%d", db->short2); break;
        case UAL_ENV_LONG1: std::snprintf(out, kOut, "%ld", db->long1); break;
        case UAL_ENV_LONG2: std::snprintf(out, kOut, "%ld", db->long2); break;
        case UAL_ENV_TEXT1: std::memcpy(out, db->text1, sizeof db->text1); break;
        case UAL_ENV_TEXT2: std::memcpy(out, db->text2, sizeof db->text2); break;
        default: break;
        }
    }
    va_end(args);
    return 0;
}

// ---------------------------------------------------------------------------
// Password scrambling.
//
// The key is made from the text the server sends with its opening reply:
// a 32-bit hash of the text (h = 5381; h = h * 33 + byte) is stepped eight
// times as h = h * 1103515245 + 12345, and each step gives the letter
// 'A' + (h >> 16) % 26; the key values are the letters' places 1..26.
// A password keeps at most its first eight characters without trailing
// blanks; character i is sent as c XOR (value[i] * 7 + i) in two lowercase
// hexadecimal digits. The server reverses the same steps. This hides the
// password from a casual look at the wire; it is not encryption.

int almakekey(UalStatus* status, const char* text, DataBlock* db)
{
    if (!status) return -2;
    *status = UalStatus{};
    uint32_t h = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p)
        h = h * 33u + *p;
    for (int i = 0; i < 8; ++i) {
        h = h * 1103515245u + 12345u;
        db->scramblingKey[i] = static_cast<char>('A' + (h >> 16) % 26);
        db->keyValues[i] = db->scramblingKey[i] - 'A' + 1;
    }
    db->scramblingKey[8] = '\0';
    return 0;
}

int alcrypt(UalStatus* status, const char* field, char* output, DataBlock* db)
{
    if (!status) return -2;
    *status = UalStatus{};
    size_t length = strnlen(field ? field : "", 8);
    while (length > 0 && field[length - 1] == ' ') --length;
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        const unsigned v = static_cast<unsigned char>(field[i]) ^
                           static_cast<unsigned>(db->keyValues[i] * 7 + static_cast<int>(i));
        output[2 * i] = kHex[(v >> 4) & 0xF];
        output[2 * i + 1] = kHex[v & 0xF];
    }
    output[2 * length] = '\0';
    return 0;
}

// ---------------------------------------------------------------------------
// File transfer

namespace {

// Starts a transfer message of the given type in the message buffer; the
// caller adds its bytes from offset 8 on and sets the length.
unsigned char* startTransferMessage(DataBlock* db, int type)
{
    unsigned char* b = bytes(db);
    std::memcpy(b, kTransferMarker, sizeof kTransferMarker);
    put16(b + 6, static_cast<unsigned>(type));
    return b;
}

void buildRequest(DataBlock* db, int type, const char* hostFile, int flags)
{
    unsigned char* b = startTransferMessage(db, type);
    std::memset(b + 8, 0, 128);
    std::memcpy(b + 8, hostFile, std::strlen(hostFile));
    put16(b + 136, static_cast<unsigned>(flags));
    if (type == UAL_XFER_PUT) {
        const unsigned char tail[4] = {0, 0, 1, 0};
        std::memcpy(b + 138, tail, sizeof tail);
        db->bufferLength = 142;
    } else {
        db->bufferLength = 138;
    }
    db->sendState = 0;
}

void buildCodeMessage(DataBlock* db, int type, int code, int detail)
{
    unsigned char* b = startTransferMessage(db, type);
    put16(b + 8, static_cast<unsigned>(code));
    put16(b + 10, static_cast<unsigned>(detail));
    db->bufferLength = 12;
    db->sendState = 0;
}

// The type of the transfer message in the buffer, or -1 when it is not a
// well-formed one (wrong marker, too short, a data count that does not
// match the message's length).
int transferType(const DataBlock* db)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(db->messageBuffer);
    if (db->bufferLength < 8 || std::memcmp(b, kTransferMarker, sizeof kTransferMarker) != 0) return -1;
    const int type = static_cast<int>(get16(b + 6));
    switch (type) {
    case UAL_XFER_CLIENTDATA:
    case UAL_XFER_SERVERDATA: {
        if (db->bufferLength < 10) return -1;
        const int count = static_cast<int>(get16(b + 8));
        if (count > UAL_XFER_DATAMAX || count + 10 != db->bufferLength) return -1;
        return type;
    }
    case UAL_XFER_END:
    case UAL_XFER_ANSWER:
        return db->bufferLength >= 12 ? type : -1;
    default:
        return type;
    }
}

int codeOf(const DataBlock* db) { return static_cast<int>(get16(bytes(const_cast<DataBlock*>(db)) + 8)); }
int detailOf(const DataBlock* db) { return static_cast<int>(get16(bytes(const_cast<DataBlock*>(db)) + 10)); }

void prepareReceive(DataBlock* db)
{
    emptyBuffer(db);
    db->receiveState = 0;
}

// The server's message did not fit the dialogue: the rest of the transfer
// cannot be told from a reply any more, so the connection is given up.
int outOfStep(UalStatus* status, DataBlock* db)
{
    closeTransferFileQuietly(db);
    fail(status, UAL_CLASS_PROTOCOL, UAL_PE_TRANSFERTYPE);
    dropConnection(status, db);
    return -1;
}

// Closes the local file once; returns the errno of a failed flush or close
// (a full disk may show only there), else 0.
int closeTransferFile(DataBlock* db, bool flush)
{
    int error = 0;
    if (!db->transferFile) return 0;
    if (flush && std::fflush(db->transferFile) != 0) error = errno;
    if (std::fclose(db->transferFile) != 0 && error == 0) error = errno;
    db->transferFile = nullptr;
    return error;
}

bool hostNameFits(const char* hostFile) { return hostFile && strnlen(hostFile, 128) <= UAL_XFER_NAMEMAX; }

}  // namespace

int ual_sendfile(UalStatus* status, const char* localPath, const char* hostFile, int flags)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    if (!enterOperation(status, db, UAL_OP_SENDFILE)) return -1;

    enum { Open = 1, SendPut, ReceivePutAnswer, Read, SendData, ReceiveDataAnswer, SendEnd, ReceiveEndAnswer };
    auto failed = [db]() {
        closeTransferFileQuietly(db);
        return -1;
    };
    auto answerFailure = [&]() {
        fail(status, UAL_CLASS_TRANSFER, codeOf(db), detailOf(db));
        return failed();
    };
    return runOperation(db, [&](int state) -> int {
        switch (state) {
        case Open: {
            if (db->replyExpected) {
                fail(status, UAL_CLASS_PROTOCOL, UAL_PE_REPLYPENDING);
                return -1;
            }
            if (!hostNameFits(hostFile)) {
                fail(status, UAL_CLASS_FILE, ENAMETOOLONG);
                return -1;
            }
            if (endedBeforeSending(status, db)) return -1;
            db->transferFile = std::fopen(localPath, "rbe");
            if (!db->transferFile) {
                fail(status, UAL_CLASS_FILE, errno);
                return -1;
            }
            // Data messages are read straight from the file into the buffer.
            std::setvbuf(db->transferFile, nullptr, _IONBF, 0);
            db->transferFlags = flags;
            db->transferSize = 0;
            db->transferError = 0;
            db->lastRead = 0;
            buildRequest(db, UAL_XFER_PUT, hostFile, flags);
            return SendPut;
        }
        case SendPut: {
            const int next = sendStep(status, db, SendPut, ReceivePutAnswer);
            if (next == ReceivePutAnswer) prepareReceive(db);
            return next < 0 ? failed() : next;
        }
        case ReceivePutAnswer: {
            const int next = receiveStep(status, db, ReceivePutAnswer, Read);
            if (next != Read) return next < 0 ? failed() : next;
            if (transferType(db) != UAL_XFER_ANSWER) return outOfStep(status, db);
            if (codeOf(db) != 0) return answerFailure();
            return Read;
        }
        case Read: {
            char* data = db->messageBuffer + 10;
            const size_t n = std::fread(data, 1, UAL_XFER_DATAMAX, db->transferFile);
            db->lastRead = static_cast<int>(n);
            if (n == 0 && std::ferror(db->transferFile)) {
                // A read error is not the end of the file: the item would be
                // sent cut short. Cancel the transfer and report the error.
                db->transferError = errno ? errno : EIO;
                db->lastRead = 1;
            }
            if (n == 0 || (db->transferFlags & UAL_XFLAG_CANCEL)) {
                db->endCodeSent = db->lastRead > 0 ? 31 : 30;
                buildCodeMessage(db, UAL_XFER_END, db->endCodeSent, 0);
                return SendEnd;
            }
            startTransferMessage(db, UAL_XFER_CLIENTDATA);
            put16(bytes(db) + 8, static_cast<unsigned>(n));
            db->bufferLength = static_cast<int>(n) + 10;
            db->sendState = 0;
            db->transferSize += static_cast<long>(n);
            return SendData;
        }
        case SendData: {
            const int next = sendStep(status, db, SendData, ReceiveDataAnswer);
            if (next == ReceiveDataAnswer) prepareReceive(db);
            return next < 0 ? failed() : next;
        }
        case ReceiveDataAnswer: {
            const int next = receiveStep(status, db, ReceiveDataAnswer, Read);
            if (next != Read) return next < 0 ? failed() : next;
            if (transferType(db) != UAL_XFER_ANSWER) return outOfStep(status, db);
            if (codeOf(db) != 0) return answerFailure();
            return Read;
        }
        case SendEnd: {
            const int next = sendStep(status, db, SendEnd, ReceiveEndAnswer);
            if (next == ReceiveEndAnswer) prepareReceive(db);
            return next < 0 ? failed() : next;
        }
        case ReceiveEndAnswer: {
            const int next = receiveStep(status, db, ReceiveEndAnswer, 0);
            if (next != 0) return next < 0 ? failed() : next;
            if (transferType(db) != UAL_XFER_ANSWER) return outOfStep(status, db);
            const int error = closeTransferFile(db, false);
            if (db->transferError != 0 || error != 0) {
                fail(status, UAL_CLASS_FILE, db->transferError ? db->transferError : error);
                return -1;
            }
            const int answer = codeOf(db);
            if (answer == 0) {
                if (db->transferFlags & UAL_XFLAG_CANCEL) {
                    fail(status, UAL_CLASS_PROTOCOL, UAL_PE_CANCELLED);
                    return -1;
                }
                return 0;
            }
            if (answer == 6 || db->endCodeSent == 31) return 0;
            fail(status, UAL_CLASS_TRANSFER, answer, detailOf(db));
            return -1;
        }
        }
        return -1;
    });
}

int ual_recvfile(UalStatus* status, const char* localPath, const char* hostFile, int flags)
{
    if (!status) return -2;
    *status = UalStatus{};
    ensureDefaults();
    DataBlock* db = &gDataBlock;
    if (!enterOperation(status, db, UAL_OP_RECVFILE)) return -1;

    enum { Open = 1, SendFirstGet, ReceiveFirst, SendGet, Receive, SendAnswer };
    auto failed = [db]() {
        closeTransferFileQuietly(db);
        return -1;
    };
    return runOperation(db, [&](int state) -> int {
        switch (state) {
        case Open: {
            if (db->replyExpected) {
                fail(status, UAL_CLASS_PROTOCOL, UAL_PE_REPLYPENDING);
                return -1;
            }
            if (!hostNameFits(hostFile)) {
                fail(status, UAL_CLASS_FILE, ENAMETOOLONG);
                return -1;
            }
            if (endedBeforeSending(status, db)) return -1;
            const int fd = ::open(localPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0 || !(db->transferFile = ::fdopen(fd, "wb"))) {
                fail(status, UAL_CLASS_FILE, errno);
                if (fd >= 0) ::close(fd);
                return -1;
            }
            // Each data message is written as it comes, so that a full disk
            // shows at once and the rest of the transfer can be cancelled.
            std::setvbuf(db->transferFile, nullptr, _IONBF, 0);
            db->transferFlags = flags;
            db->transferSize = 0;
            db->transferError = 0;
            db->endCodeSent = 30;
            buildRequest(db, UAL_XFER_GET, hostFile, flags | UAL_XFLAG_FIRSTGET);
            return SendFirstGet;
        }
        case SendFirstGet: {
            const int next = sendStep(status, db, SendFirstGet, ReceiveFirst);
            if (next == ReceiveFirst) prepareReceive(db);
            return next < 0 ? failed() : next;
        }
        case ReceiveFirst: {
            const int next = receiveStep(status, db, ReceiveFirst, SendGet);
            if (next != SendGet) return next < 0 ? failed() : next;
            db->transferNumber = db->bufferLength >= 16 ? static_cast<int>(get32(bytes(db) + 12)) : 0;
            buildRequest(db, UAL_XFER_GET, hostFile, flags);
            return SendGet;
        }
        case SendGet:
        case SendAnswer: {
            const int next = sendStep(status, db, state, Receive);
            if (next == Receive) prepareReceive(db);
            return next < 0 ? failed() : next;
        }
        case Receive: {
            const int next = receiveStep(status, db, Receive, SendAnswer);
            if (next != SendAnswer) return next < 0 ? failed() : next;
            const int type = transferType(db);
            if (type == UAL_XFER_SERVERDATA) {
                const size_t n = get16(bytes(db) + 8);
                // After a local failure the rest of the file is drained and
                // every data message is answered with a cancel.
                if (db->transferError == 0 && n > 0 &&
                    std::fwrite(db->messageBuffer + 10, 1, n, db->transferFile) != n)
                    db->transferError = errno ? errno : EIO;
                db->transferSize += static_cast<long>(n);
                const bool cancel = (db->transferFlags & UAL_XFLAG_CANCEL) || db->transferError != 0;
                db->endCodeSent = cancel ? 31 : 30;
                buildCodeMessage(db, UAL_XFER_ANSWER, cancel ? 31 : 0, 0);
                return SendAnswer;
            }
            if (type != UAL_XFER_END) return outOfStep(status, db);
            // A full disk often shows only when the data is flushed.
            const int error = closeTransferFile(db, db->transferError == 0);
            if (db->transferError != 0 || error != 0) {
                fail(status, UAL_CLASS_FILE, db->transferError ? db->transferError : error);
                return -1;
            }
            const int code = codeOf(db);
            if (code == 0) {
                if (db->transferFlags & UAL_XFLAG_CANCEL) {
                    fail(status, UAL_CLASS_PROTOCOL, UAL_PE_CANCELLED);
                    return -1;
                }
                return 0;
            }
            if (code == 6 || db->endCodeSent == 31) return 0;
            fail(status, UAL_CLASS_TRANSFER, code, detailOf(db));
            return -1;
        }
        }
        return -1;
    });
}
