// The login (Imi_Login) fed arbitrary server bytes from the greeting on: the
// greeting, the block-size answer and the replies to the opening (100) and
// the logon (102), with whatever their flags ask for. A session that the
// login hands over is ended with Imi_Disconnect, whose replies come from
// what is left of the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <netdb.h>

#include "errrec.h"
#include "fuzzsocket.h"
#include "gconfig.h"
#include "iserver.h"

namespace {

void configure()
{
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
    tGlobalConfig.HostTraceLevel = 0;
    tGlobalConfig.IntrayPollInterval = 120;
}

// A string kept from a reply ends inside its buffer.
template <size_t N>
bool fits(const char (&text)[N])
{
    return std::memchr(text, '\0', N) != nullptr;
}

}  // namespace

// The connect looks the service up: without it every login would fail
// before the first byte is read.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (::getservbyname("amberlin", "tcp") == nullptr) {
        std::fprintf(stderr, "fuzz_login: no service \"amberlin\" in /etc/services (scripts/setup.sh adds it)\n");
        std::abort();
    }
    configure();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ual_setdefaults(&gDataBlock);
    initialisedData = 1;
    fuzzsocket::acceptConnects();
    fuzzsocket::serve(data, size);
    // Every run starts from the same state: no latch, no message, no
    // session and no shutdown announced yet (a failed login leaves no
    // session; a successful one is ended below, but keeps its names).
    fatalUALerror = 0;
    tGlobalError = GlobalErrorRecord{};
    gUARef = 0;
    gUserFolderRef = 0;
    gszHostWorkFile[0] = '\0';
    gszLastDLCheck[0] = '\0';
    szGlobalFullUserName[0] = '\0';
    gWarnedBelow300 = 0;
    gWarnedBelow60 = 0;
    configure();

    int stamp = -5;
    const int root = Imi_Login("secret", &stamp);
    if (std::memchr(tGlobalError.lowText, '\0', sizeof tGlobalError.lowText) == nullptr) __builtin_trap();
    if (root == -1) {
        // A login that fails leaves nothing behind: no connection, no
        // session, no latch, and a message.
        if (gDataBlock.socket >= 0 || tGlobalError.lowNumber == 0 || fatalUALerror || gDataBlock.replyExpected ||
            gUARef != 0 || gUserFolderRef != 0 || gszHostWorkFile[0] != '\0' || szGlobalFullUserName[0] != '\0' ||
            stamp != -5)
            __builtin_trap();
        return 0;
    }
    // A login handed over is a success: it leaves no message behind (the
    // shutdown warning that a reply may ask for ends silently, whatever
    // happens to its own exchange).
    if (tGlobalError.lowNumber != 0 || tGlobalError.lowText[0] != '\0' || tGlobalError.userNumber != 0) __builtin_trap();
    // A session handed over is one that the next command can use, unless
    // the latch counts the connection as lost (the shutdown warning runs an
    // exchange of its own): then that command fails at once.
    if (!fatalUALerror && (gDataBlock.socket < 0 || gDataBlock.replyExpected)) __builtin_trap();
    if (!fits(gszHostWorkFile) || !fits(szGlobalFullUserName)) __builtin_trap();
    Imi_Disconnect();
    if (gDataBlock.socket >= 0 || fatalUALerror) __builtin_trap();
    return 0;
}
