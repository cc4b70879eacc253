// TCP transport beneath the block layer.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "exuak.h"

namespace {

ssize_t systemRecv(int s, void* b, size_t n, int f) { return ::recv(s, b, n, f); }
// A peer that has gone away must give a failed send, not SIGPIPE.
ssize_t systemSend(int s, const void* b, size_t n, int f) { return ::send(s, b, n, f | MSG_NOSIGNAL); }

const UalSocketCalls kSystemCalls = {systemRecv, systemSend};
const UalSocketCalls* lCalls = &kSystemCalls;

int systemConnect(int s, const sockaddr* a, socklen_t n) { return ::connect(s, a, n); }
UalConnectCall lConnect = systemConnect;

void fail(UalStatus* status, int errclass, int code, int detail)
{
    status->failed = 1;
    status->errclass = errclass;
    status->code = code;
    status->detail = detail;
}

// A connect interrupted by a signal goes on in the background: wait for it.
int finishInterruptedConnect(int s)
{
    pollfd p{s, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, -1);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return errno;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) < 0) return errno;
    return error;
}

}  // namespace

void ual_raw_setcalls(const UalSocketCalls* calls) { lCalls = calls ? calls : &kSystemCalls; }

void ual_raw_setconnect(UalConnectCall call) { lConnect = call ? call : systemConnect; }

int ual_raw_initialise(UalStatus* status, int, UalSettings* settings)
{
    if (!status) return -2;
    *status = UalStatus{};
    settings->maxBlockSize = UAL_DEFAULTBLOCK;
    settings->mode = UAL_MODE_RUN;
    return 0;
}

int ual_raw_terminate(UalStatus* status, int, UalSettings*)
{
    if (!status) return -2;
    *status = UalStatus{};
    return 0;
}

int ual_raw_connect(UalStatus* status, int, UalSettings* settings, int* socketOut, int transportType,
                    const char* hostName)
{
    if (!status) return -2;
    *status = UalStatus{};
    if (transportType != 1 && transportType != 7) {
        fail(status, UAL_CLASS_PROTOCOL, UAL_PE_TRANSPORTTYPE, 0);
        return -1;
    }
    const hostent* host = ::gethostbyname(hostName ? hostName : "");
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) {
        fail(status, UAL_CLASS_NETWORK, host ? NO_ADDRESS : h_errno, UAL_STEP_HOSTLOOKUP);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, host->h_addr_list[0], sizeof address.sin_addr);

    errno = 0;
    const servent* service = ::getservbyname("amberlin", "tcp");
    if (!service) {
        fail(status, UAL_CLASS_NETWORK, errno ? errno : ENOENT, UAL_STEP_SERVICELOOKUP);
        return -1;
    }
    address.sin_port = static_cast<in_port_t>(service->s_port);

    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        fail(status, UAL_CLASS_NETWORK, errno, UAL_STEP_SOCKET);
        return -1;
    }
    int error = 0;
    if (lConnect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        error = errno == EINTR ? finishInterruptedConnect(s) : errno;
    if (error != 0) {
        UalStatus scratch{};
        ual_raw_disconnect(&scratch, UAL_TRANSPORT_TCP, settings, &s);
        fail(status, UAL_CLASS_NETWORK, error, UAL_STEP_CONNECT);
        return -1;
    }
    *socketOut = s;
    return 0;
}

int ual_raw_disconnect(UalStatus* status, int, UalSettings*, int* socketInOut)
{
    if (!status) return -2;
    *status = UalStatus{};
    if (*socketInOut < 0) return 0;
    // close() releases the descriptor even when it reports EINTR.
    if (::close(*socketInOut) < 0 && errno != ECONNRESET && errno != EINTR) {
        fail(status, UAL_CLASS_NETWORK, errno, UAL_STEP_CLOSE);
        return -1;
    }
    *socketInOut = -1;
    return 0;
}

namespace {

int transferResult(UalStatus* status, ssize_t n, int* done, int step)
{
    if (n > 0) {
        *done = static_cast<int>(n);
        return 0;
    }
    *done = 0;
    if (n == 0) errno = ECONNRESET;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 1;
    fail(status, UAL_CLASS_NETWORK, errno, step);
    return -1;
}

}  // namespace

int ual_raw_read(UalStatus* status, int, UalSettings*, int socket, char* buffer, int count, int* done)
{
    if (!status) return -2;
    *status = UalStatus{};
    const ssize_t n = lCalls->recv(socket, buffer, static_cast<size_t>(count), 0);
    return transferResult(status, n, done, UAL_STEP_RECEIVE);
}

int ual_raw_write(UalStatus* status, int, UalSettings*, int socket, const char* buffer, int count,
                  int* done)
{
    if (!status) return -2;
    *status = UalStatus{};
    const ssize_t n = lCalls->send(socket, buffer, static_cast<size_t>(count), 0);
    return transferResult(status, n, done, UAL_STEP_SEND);
}
