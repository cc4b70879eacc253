// The connection to the mail server: logical blocks over TCP, the session
// operations (connect, commands, replies, settings), password scrambling and
// whole-file transfer. One connection state exists per process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "exual.h"

// Bytes of the message buffer: the largest transfer message (4096 bytes)
// plus a block header and 4 spare bytes.
constexpr int UAL_MSGBUF = 4108;
constexpr int UAL_BLOCKHEADER = 8;
constexpr int UAL_MINBLOCK = 256;
constexpr int UAL_MAXBLOCK = 4104;
constexpr int UAL_DEFAULTBLOCK = 1024;
constexpr int UAL_TRANSPORT_TCP = 1;

// Current operation codes.
constexpr int UAL_OP_NONE = 0;
constexpr int UAL_OP_SENDCOMMAND = 1;
constexpr int UAL_OP_RECVREPLY = 2;
constexpr int UAL_OP_SENDFILE = 3;
constexpr int UAL_OP_RECVFILE = 4;
constexpr int UAL_OP_CONNECT = 5;

// Modes: run every operation to its end, or return after every step.
constexpr int UAL_MODE_RUN = 1;
constexpr int UAL_MODE_STEP = 2;

// Setting keys of ual_setenv and ual_getenv (ORed with UAL_TEXT).
constexpr int UAL_ENV_MODE = 5;
constexpr int UAL_ENV_BLOCKSIZE = 6;
constexpr int UAL_ENV_SHORT1 = 7;
constexpr int UAL_ENV_SHORT2 = 8;
constexpr int UAL_ENV_LONG1 = 9;
constexpr int UAL_ENV_LONG2 = 10;
constexpr int UAL_ENV_TEXT1 = 11;
constexpr int UAL_ENV_TEXT2 = 12;

// Header of every logical block (8 bytes on the wire, big-endian).
struct DCHeader {
    uint16_t blockLength;  // bytes of this block including the header
    uint16_t total;        // length of the whole logical message
    uint16_t left;         // message bytes still to come after this block
    uint16_t kind;         // 0 data, 1 acknowledgement
};

// The settings the socket layer works with.
struct UalSettings {
    int16_t maxBlockSize;
    int16_t mode;
};

// The one connection state of the process.
struct DataBlock {
    char scramblingKey[9];
    int keyValues[8];
    int socket;
    int replyExpected;
    int transferNumber;
    int passwordFields[6][3];
    FILE* transferFile;
    int currentOperation;
    int operationState;
    char* endOfReply;
    char messageBuffer[UAL_MSGBUF];
    int bufferLength;
    char* blockPointer;
    char* ioPointer;
    int ioCount;
    int ioDone;
    int endCodeSent;
    int sendState;
    int receiveState;
    DCHeader outgoing;
    DCHeader incoming;
    UalSettings settings;
    int16_t short1, short2;
    long long1, long2;
    char text1[32], text2[32];

    // Working storage of the block layer and the transfers.
    int messageStart;                      // buffer length before the message being received
    unsigned char headerBytes[UAL_BLOCKHEADER];  // acknowledgement in or out
    long transferSize;                     // bytes moved by the transfer in progress
    int transferFlags;
    int lastRead;                          // bytes the last read of an upload brought
    int transferError;                     // errno of a local failure during a transfer
};

extern DataBlock gDataBlock;
extern int initialisedData;

// Sets the defaults of a connection state.
void ual_setdefaults(DataBlock* db);

// Block layer. Each call performs one step; repeat while the result is > 0.
void ApplyDCHeader(const DCHeader* header, unsigned char* destination);
void RetrieveDCHeader(DCHeader* header, const unsigned char* source);
int SendLogicalBlock(UalStatus* status, DataBlock* db, int transport);
int RecvLogicalBlock(UalStatus* status, DataBlock* db, int transport);

// Socket layer.
int ual_raw_initialise(UalStatus* status, int transport, UalSettings* settings);
int ual_raw_terminate(UalStatus* status, int transport, UalSettings* settings);
int ual_raw_connect(UalStatus* status, int transport, UalSettings* settings, int* socketOut,
                    int transportType, const char* hostName);
int ual_raw_disconnect(UalStatus* status, int transport, UalSettings* settings, int* socketInOut);
int ual_raw_read(UalStatus* status, int transport, UalSettings* settings, int socket, char* buffer,
                 int count, int* done);
int ual_raw_write(UalStatus* status, int transport, UalSettings* settings, int socket,
                  const char* buffer, int count, int* done);

// The system calls beneath the socket layer; replaceable so that interrupted
// calls and partial transfers can be produced on purpose. A receive is one
// call: the limit of inactivity (ual_setreplytimeout) is the socket's own
// receive time (SO_RCVTIMEO), set when the layer connects it (other sockets
// are given it at each receive), and a receive that ends without a byte
// (interrupted, or out of time) returns 1 and keeps its deadline for the
// next receive on that socket. A send goes without waiting; only a send that
// found no room waits with poll for it, at most the limit. A set without a
// poll (calls that answer at once, or block on their own) is used without
// that wait, and without the check for a connection the server has ended.
struct UalSocketCalls {
    ssize_t (*recv)(int socket, void* buffer, size_t count, int flags);
    ssize_t (*send)(int socket, const void* buffer, size_t count, int flags);
    int (*poll)(pollfd* fds, nfds_t count, int timeoutMs) = nullptr;
};
// nullptr restores the system's calls.
void ual_raw_setcalls(const UalSocketCalls* calls);
// The connect of the new socket in ual_raw_connect; replaceable so that a
// connection can be had without a listening server (the bytes then come
// through the calls above). nullptr restores the system's call.
typedef int (*UalConnectCall)(int socket, const sockaddr* address, socklen_t length);
void ual_raw_setconnect(UalConnectCall call);

// The limit of inactivity: the connect, and every wait for the server's next
// bytes (or for room to send), ends after this many milliseconds without
// progress, as a network failure with the code ETIMEDOUT; the library then
// closes the connection. A transfer that keeps moving never meets it: the
// limit starts again with every read or write that moved bytes.
// A socket that ual_raw_connect made is closed only by ual_raw_disconnect:
// the layer then forgets the receive time it gave it.
constexpr int UAL_REPLYTIMEOUT_DEFAULT = 120000;
// Sets the limit (milliseconds; 0 or less restores the default) and returns
// the one set before. Tests shorten it; the program keeps the default.
int ual_setreplytimeout(int milliseconds);

// 1 when the server has ended the connection on socket (its end of stream,
// or a reset, is waiting to be read), else 0. Nothing is read.
int ual_raw_ended(int socket);

// Session.
int ual_initialise(UalStatus* status);
int ual_init(UalStatus* status);
int ual_terminate(UalStatus* status);
int ual_connect(UalStatus* status, int transportType, const char* hostName);
int ual_disconnect(UalStatus* status);
int ual_sendcommand(UalStatus* status, const char* command);
int ual_recvreply(UalStatus* status, char* reply);
// Pairs of (key | UAL_TEXT, const char* value) ended by -1.
int ual_setenv(UalStatus* status, ...);
// Pairs of (key | UAL_TEXT, char* output of at least 32 bytes) ended by -1.
int ual_getenv(UalStatus* status, ...);

// Password scrambling.
int almakekey(UalStatus* status, const char* text, DataBlock* db);
// output holds at least 17 bytes.
int alcrypt(UalStatus* status, const char* field, char* output, DataBlock* db);

// File transfer.
constexpr int UAL_XFER_DATAMAX = 4086;
constexpr int UAL_XFER_NAMEMAX = 127;
constexpr int UAL_XFER_PUT = 0;
constexpr int UAL_XFER_CLIENTDATA = 1;
constexpr int UAL_XFER_GET = 2;
constexpr int UAL_XFER_SERVERDATA = 3;
constexpr int UAL_XFER_END = 4;
constexpr int UAL_XFER_ANSWER = 5;
constexpr int UAL_XFLAG_NAMEDFILE = 1;
constexpr int UAL_XFLAG_ITEM = 4;
constexpr int UAL_XFLAG_FIRSTGET = 8;
constexpr int UAL_XFLAG_CANCEL = 0x10;
int ual_sendfile(UalStatus* status, const char* localPath, const char* hostFile, int flags);
int ual_recvfile(UalStatus* status, const char* localPath, const char* hostFile, int flags);
