// For targets that run an operation of the mail-server interface on the fuzz
// socket: a session as after a logon, set up anew for every input, and the
// checks that every operation must pass whatever the server sent.
#pragma once

#include <cstdint>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include "errrec.h"
#include "gconfig.h"
#include "fuzzsocket.h"
#include "iserver.h"

namespace fuzzsession {

// The block size chosen by two input bytes.
inline unsigned blockSize(const uint8_t* data)
{
    return UAL_MINBLOCK + ((data[0] << 8 | data[1]) % (UAL_MAXBLOCK - UAL_MINBLOCK + 1));
}

// A logged-on session whose server sends the given bytes. The connection
// is a real (unconnected) socket, so that the library's close of a
// connection it gives up shows in gDataBlock.socket.
//
// Every state that a run can leave behind is set afresh, so that each input
// starts from the same state and a fault found reproduces from its input
// alone: the library's connection (gDataBlock), the latch, the session of
// the mail-server interface, the shutdown warning's stages, the message
// slots and the configuration the operations read.
inline void loggedOn(unsigned blockSize, const uint8_t* data, size_t size)
{
    fuzzsocket::connected(blockSize);
    gDataBlock.socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (gDataBlock.socket < 0) __builtin_trap();
    fuzzsocket::serve(data, size);
    fatalUALerror = 0;
    gUARef = 7;
    gUserFolderRef = 3;
    std::strcpy(gszHostWorkFile, "work:01");
    gszLastDLCheck[0] = '\0';
    std::strcpy(szGlobalFullUserName, "Demo User");
    gWarnedBelow300 = 0;
    gWarnedBelow60 = 0;
    tGlobalError = GlobalErrorRecord{};
    tGlobalConfig.IntrayPollInterval = 120;
    std::strcpy(tGlobalConfig.UserName, "DEMO/ORG");
    tGlobalConfig.ShowX400MsgHeaders = 0;
    tGlobalConfig.NameCheckTimeout = 0;
}

// After an operation, whatever its result: the message slot holds a text,
// and a connection that the latch does not count as lost is still open and
// owes no reply (the next command would otherwise be refused, or read
// another command's reply). Then the session ends for the next input.
inline void checkAndEnd()
{
    if (std::memchr(tGlobalError.lowText, '\0', sizeof tGlobalError.lowText) == nullptr) __builtin_trap();
    if (!fatalUALerror && (gDataBlock.socket < 0 || gDataBlock.replyExpected)) __builtin_trap();
    if (gDataBlock.socket >= 0) ::close(gDataBlock.socket);
    gDataBlock.socket = -1;
    fatalUALerror = 0;
    gUARef = 0;
}

}  // namespace fuzzsession
