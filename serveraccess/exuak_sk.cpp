// TCP transport beneath the block layer.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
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

int systemPoll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

const UalSocketCalls kSystemCalls = {systemRecv, systemSend, systemPoll};
const UalSocketCalls* lCalls = &kSystemCalls;

int lReplyTimeoutMs = UAL_REPLYTIMEOUT_DEFAULT;

int systemConnect(int s, const sockaddr* a, socklen_t n) { return ::connect(s, a, n); }
UalConnectCall lConnect = systemConnect;

void fail(UalStatus* status, int errclass, int code, int detail)
{
    status->failed = 1;
    status->errclass = errclass;
    status->code = code;
    status->detail = detail;
}

// Waits until the socket is ready for events, at most the limit of
// inactivity counted from the call: a signal does not start the limit
// again. 0 when ready, ETIMEDOUT when the limit passed, else the errno of
// the failed poll.
int waitReady(int (*pollCall)(pollfd*, nfds_t, int), int s, short events)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(lReplyTimeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{s, events, 0};
        const int r = pollCall(&p, 1, static_cast<int>(left));
        if (r > 0) return 0;
        if (r < 0 && errno != EINTR) return errno;
    }
}

// A non-blocking connect goes on in the background: wait for it, at most
// the limit of inactivity.
int finishConnect(int s)
{
    const int waited = waitReady(systemPoll, s, POLLOUT);
    if (waited != 0) return waited;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) < 0) return errno;
    return error;
}

}  // namespace

void ual_raw_setcalls(const UalSocketCalls* calls) { lCalls = calls ? calls : &kSystemCalls; }

void ual_raw_setconnect(UalConnectCall call) { lConnect = call ? call : systemConnect; }

int ual_setreplytimeout(int milliseconds)
{
    const int previous = lReplyTimeoutMs;
    lReplyTimeoutMs = milliseconds > 0 ? milliseconds : UAL_REPLYTIMEOUT_DEFAULT;
    return previous;
}

int ual_raw_ended(int socket)
{
    if (socket < 0 || lCalls->poll == nullptr) return 0;
    pollfd p{socket, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int r;
    do {
        r = lCalls->poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0 || (p.revents & POLLNVAL)) return 0;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return 1;
    // Without the hang-up flag, the end of stream shows as a read of 0 bytes.
    char c;
    ssize_t n;
    do {
        n = lCalls->recv(socket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n == 0 ? 1 : 0;
}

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
    // Connected without blocking, so that a server that never answers the
    // connect is given up after the limit of inactivity.
    const int socketFlags = ::fcntl(s, F_GETFL);
    int error = socketFlags < 0 || ::fcntl(s, F_SETFL, socketFlags | O_NONBLOCK) < 0 ? errno : 0;
    if (error == 0 && lConnect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        error = errno == EINPROGRESS || errno == EINTR ? finishConnect(s) : errno;
    if (error == 0 && ::fcntl(s, F_SETFL, socketFlags) < 0) error = errno;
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

// Waits for the socket to be ready for a receive or send with the calls'
// own poll (none: no wait). 0 ready, -1 failed (status set).
int waitForTransfer(UalStatus* status, int socket, short events, int step)
{
    if (lCalls->poll == nullptr || socket < 0) return 0;
    const int error = waitReady(lCalls->poll, socket, events);
    if (error == 0) return 0;
    fail(status, UAL_CLASS_NETWORK, error, step);
    return -1;
}

}  // namespace

int ual_raw_read(UalStatus* status, int, UalSettings*, int socket, char* buffer, int count, int* done)
{
    if (!status) return -2;
    *status = UalStatus{};
    *done = 0;
    if (waitForTransfer(status, socket, POLLIN, UAL_STEP_RECEIVE) < 0) return -1;
    const ssize_t n = lCalls->recv(socket, buffer, static_cast<size_t>(count), 0);
    return transferResult(status, n, done, UAL_STEP_RECEIVE);
}

int ual_raw_write(UalStatus* status, int, UalSettings*, int socket, const char* buffer, int count,
                  int* done)
{
    if (!status) return -2;
    *status = UalStatus{};
    *done = 0;
    if (waitForTransfer(status, socket, POLLOUT, UAL_STEP_SEND) < 0) return -1;
    // Room for some bytes is not room for all: what fits goes now, so that
    // the send never blocks beyond the wait above.
    const int flags = lCalls->poll != nullptr ? MSG_DONTWAIT : 0;
    const ssize_t n = lCalls->send(socket, buffer, static_cast<size_t>(count), flags);
    return transferResult(status, n, done, UAL_STEP_SEND);
}
