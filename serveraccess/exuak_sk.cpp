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
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "exuak.h"

namespace {

ssize_t systemRecv(int s, void* b, size_t n, int f) { return ::recv(s, b, n, f); }
// A peer that has gone away must give a failed send, not SIGPIPE.
ssize_t systemSend(int s, const void* b, size_t n, int f) { return ::send(s, b, n, f | MSG_NOSIGNAL); }

int systemPoll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

const UalSocketCalls kSystemCalls = {systemRecv, systemSend, systemPoll};
const UalSocketCalls* lCalls = &kSystemCalls;

int lReplyTimeoutMs = UAL_REPLYTIMEOUT_DEFAULT;

// The limit of a receive is held by the socket itself (SO_RCVTIMEO), so that
// a receive is one system call: it ends at the first bytes, or without any
// when the socket's time runs out. The sockets this layer connected, with the
// receive time each holds now; any other socket is given the limit at each
// receive.
struct TimedSocket {
    int socket;
    int timeoutMs;
};
std::vector<TimedSocket> lTimedSockets;

// A receive that ended without a byte (interrupted, or out of the socket's
// time) and is to be made again: the deadline of its wait, which the next
// receive on that socket keeps, so that neither a signal nor a repeated call
// starts the limit again.
struct PendingWait {
    int socket = -1;
    long long deadlineMs = 0;
};
PendingWait lPendingReceive;

// Milliseconds of the monotonic clock (read without a system call).
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int setReceiveTimeout(int s, int milliseconds)
{
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    return ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

TimedSocket* timedSocket(int s)
{
    for (TimedSocket& t : lTimedSockets)
        if (t.socket == s) return &t;
    return nullptr;
}

// Gives the socket a receive time of milliseconds (more than 0) unless it
// holds that already.
void holdReceiveTimeout(int s, int milliseconds)
{
    TimedSocket* t = timedSocket(s);
    if (t == nullptr) {
        setReceiveTimeout(s, milliseconds);
        return;
    }
    if (t->timeoutMs == milliseconds) return;
    // Not recorded when refused: the next receive tries again.
    if (setReceiveTimeout(s, milliseconds) == 0) t->timeoutMs = milliseconds;
}

// What the layer holds about a socket that is closed, or whose number is
// taken again by a new one.
void forgetSocket(int s)
{
    for (auto t = lTimedSockets.begin(); t != lTimedSockets.end(); ++t) {
        if (t->socket == s) {
            lTimedSockets.erase(t);
            break;
        }
    }
    if (lPendingReceive.socket == s) lPendingReceive = PendingWait{};
}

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

void ual_raw_setcalls(const UalSocketCalls* calls)
{
    lCalls = calls ? calls : &kSystemCalls;
    // A wait that other calls began is not the new calls' to finish.
    lPendingReceive = PendingWait{};
}

void ual_raw_setconnect(UalConnectCall call) { lConnect = call ? call : systemConnect; }

int ual_setreplytimeout(int milliseconds)
{
    const int previous = lReplyTimeoutMs;
    // The open connections wait with the new limit from their next receive.
    lReplyTimeoutMs = milliseconds > 0 ? milliseconds : UAL_REPLYTIMEOUT_DEFAULT;
    lPendingReceive = PendingWait{};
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
    if (error == 0 && setReceiveTimeout(s, lReplyTimeoutMs) < 0) error = errno;
    if (error != 0) {
        UalStatus scratch{};
        ual_raw_disconnect(&scratch, UAL_TRANSPORT_TCP, settings, &s);
        fail(status, UAL_CLASS_NETWORK, error, UAL_STEP_CONNECT);
        return -1;
    }
    forgetSocket(s);
    lTimedSockets.push_back({s, lReplyTimeoutMs});
    *socketOut = s;
    return 0;
}

int ual_raw_disconnect(UalStatus* status, int, UalSettings*, int* socketInOut)
{
    if (!status) return -2;
    *status = UalStatus{};
    if (*socketInOut < 0) return 0;
    forgetSocket(*socketInOut);
    // close() releases the descriptor even when it reports EINTR.
    if (::close(*socketInOut) < 0 && errno != ECONNRESET && errno != EINTR) {
        fail(status, UAL_CLASS_NETWORK, errno, UAL_STEP_CLOSE);
        return -1;
    }
    *socketInOut = -1;
    return 0;
}

int ual_raw_read(UalStatus* status, int, UalSettings*, int socket, char* buffer, int count, int* done)
{
    if (!status) return -2;
    *status = UalStatus{};
    *done = 0;
    const long long now = nowMs();
    const bool resumed = lPendingReceive.socket == socket && socket >= 0;
    const long long deadline = resumed ? lPendingReceive.deadlineMs : now + lReplyTimeoutMs;
    lPendingReceive = PendingWait{};
    const long long left = deadline - now;
    int flags = 0;
    if (left <= 0) {
        // The limit has passed: only bytes that are already here count.
        flags = MSG_DONTWAIT;
    } else if (socket >= 0) {
        holdReceiveTimeout(socket, static_cast<int>(left));
    }
    const ssize_t n = lCalls->recv(socket, buffer, static_cast<size_t>(count), flags);
    if (n > 0) {
        *done = static_cast<int>(n);
        return 0;
    }
    const int error = n == 0 ? ECONNRESET : errno;
    if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) {
        fail(status, UAL_CLASS_NETWORK, error, UAL_STEP_RECEIVE);
        return -1;
    }
    // An interrupted receive is made again, even past the deadline: then
    // only to take what has come meanwhile. A receive that found nothing
    // when its time ran out ends the wait.
    if (left <= 0 || (error != EINTR && nowMs() >= deadline)) {
        fail(status, UAL_CLASS_NETWORK, ETIMEDOUT, UAL_STEP_RECEIVE);
        return -1;
    }
    lPendingReceive = PendingWait{socket, deadline};
    return 1;
}

int ual_raw_write(UalStatus* status, int, UalSettings*, int socket, const char* buffer, int count,
                  int* done)
{
    if (!status) return -2;
    *status = UalStatus{};
    *done = 0;
    // What fits goes at once; only a send that found no room waits for it,
    // at most the limit of inactivity, and then sends what fits.
    const bool waits = lCalls->poll != nullptr && socket >= 0;
    const int flags = waits ? MSG_DONTWAIT : 0;
    ssize_t n = lCalls->send(socket, buffer, static_cast<size_t>(count), flags);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits) {
        const int error = waitReady(lCalls->poll, socket, POLLOUT);
        if (error != 0) {
            fail(status, UAL_CLASS_NETWORK, error, UAL_STEP_SEND);
            return -1;
        }
        n = lCalls->send(socket, buffer, static_cast<size_t>(count), flags);
    }
    if (n > 0) {
        // Bytes moved: a receive waiting on this socket starts its limit again.
        if (lPendingReceive.socket == socket) lPendingReceive = PendingWait{};
        *done = static_cast<int>(n);
        return 0;
    }
    const int error = n == 0 ? ECONNRESET : errno;
    if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) return 1;
    fail(status, UAL_CLASS_NETWORK, error, UAL_STEP_SEND);
    return -1;
}
