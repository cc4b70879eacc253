/*
 * Builds and parses the 8-byte block headers (four 16-bit big-endian fields) and the reply texts
 * of the wire protocol, and drives one end of a socket with them. Conn holds the descriptor and
 * the block size: sendMessage cuts data into blocks of blockSize and waits for an 8-byte
 * acknowledgement after each block but the last, while recvMessage joins blocks until one whose
 * left field is 0 and acknowledges the others. handshake sets blockSize, so on a Peer connection
 * it comes before any message. Peer accepts one loopback connection and runs a script on it in its
 * own thread; SocketPair gives a connected pair with no listener.
 */
#include "fakepeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fakepeer {

// Each value is written as two bytes, high byte first, keeping only its low 16 bits; length 1024
// (0x0400) becomes 0x04 0x00.
std::string header(unsigned length, unsigned total, unsigned left, unsigned kind)
{
    std::string h(8, '\0');
    const unsigned v[4] = {length, total, left, kind};
    for (int i = 0; i < 4; ++i) {
        h[2 * i] = static_cast<char>((v[i] >> 8) & 0xFF);
        h[2 * i + 1] = static_cast<char>(v[i] & 0xFF);
    }
    return h;
}

// The bytes are read without a bounds check, so the caller passes at least 8 (recvMessage checks
// this). Casting to unsigned char first keeps bytes of 0x80 and above from sign-extending.
Header parseHeader(const std::string& b)
{
    auto at = [&](int i) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[i])) << 8 |
               static_cast<unsigned char>(b[i + 1]);
    };
    return {at(0), at(2), at(4), at(6)};
}

std::string greeting() { return std::string("\x02\x1c" "50\x1c\x03\0\0\0\0", 10); }

// An empty field list gives STX FS ETX.
std::string reply(const std::vector<std::string>& fields)
{
    std::string r = "\x02\x1c";
    for (const auto& f : fields) r += f + "\x1c";
    return r + "\x03";
}

// Each field ends at an FS, so text after the last FS before the ETX is dropped; STX FS "a" FS "b"
// FS ETX gives {"a", "b"}. Anything not starting STX FS, or shorter than 3 bytes, gives no fields.
std::vector<std::string> fieldsOf(const std::string& message)
{
    std::vector<std::string> out;
    if (message.size() < 3 || message[0] != '\x02' || message[1] != '\x1c') return out;
    std::string field;
    for (size_t i = 2; i < message.size() && message[i] != '\x03'; ++i) {
        if (message[i] == '\x1c') {
            out.push_back(field);
            field.clear();
        } else {
            field.push_back(message[i]);
        }
    }
    return out;
}

// MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; EINTR is retried,
// and a send of 0 bytes counts as failure.
bool Conn::sendRaw(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads at most 8192 bytes per call and stops on end of stream or error, so callers tell failure
// by the size of the result.
std::string Conn::recvExact(size_t n)
{
    std::string out;
    char buf[8192];
    while (out.size() < n) {
        const size_t want = std::min(n - out.size(), sizeof buf);
        const ssize_t got = ::recv(fd, buf, want, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

std::string Conn::recvMessage(std::vector<Header>* headers)
{
    std::string data;
    for (;;) {
        const std::string hb = recvExact(8);
        if (hb.size() < 8) return data;
        const Header h = parseHeader(hb);
        if (headers) headers->push_back(h);
        // A length under 8 would make h.length - 8 wrap around, so the message ends here with what
        // it has.
        if (h.length < 8) return data;
        data += recvExact(h.length - 8);
        if (h.left == 0) return data;
        // The acknowledgement is a header-only block of kind 1; it is sent only when more blocks
        // are announced.
        sendRaw(header(8, 0, 0, 1));
    }
}

// Each block carries up to blockSize - 8 data bytes: 2500 bytes at 1024 go as 1016, 1016 and 468
// with left 1484, 468 and 0. The do-while sends one 8-byte header even for empty data.
bool Conn::sendMessage(const std::string& data)
{
    size_t offset = 0;
    size_t left = data.size();
    const size_t room = blockSize - 8;
    do {
        const size_t n = std::min(left, room);
        left -= n;
        if (!sendRaw(header(static_cast<unsigned>(n + 8), static_cast<unsigned>(data.size()),
                            static_cast<unsigned>(left), 0) +
                     data.substr(offset, n)))
            return false;
        offset += n;
        // Only the acknowledgement's arrival is checked; its 8 bytes are not inspected.
        if (left > 0 && recvExact(8).size() < 8) return false;
    } while (left > 0);
    return true;
}

unsigned Conn::handshake(unsigned answer)
{
    sendRaw(greeting());
    const std::string proposal = recvExact(32);
    if (proposal.size() < 32) return 0;
    // The client's proposed block size sits big-endian in bytes 8 and 9 of its 32-byte proposal;
    // the answer puts the chosen size in the same place.
    const unsigned proposed = static_cast<unsigned char>(proposal[8]) << 8 | static_cast<unsigned char>(proposal[9]);
    std::string a = header(32, 32, 0, 0) + std::string(24, '\0');
    a[8] = static_cast<char>(answer >> 8);
    a[9] = static_cast<char>(answer & 0xFF);
    sendRaw(a);
    blockSize = answer;
    return proposed;
}

bool Conn::closed()
{
    pollfd p{fd, POLLIN, 0};
    // Waits up to 20 seconds; a timeout, or pending data rather than end of stream, gives false.
    if (::poll(&p, 1, 20000) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK) == 0;
}

Peer::Peer(std::function<void(Conn&)> script, int port)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure listenFd_ stays -1 and no thread starts, which listening() reports.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || ::listen(listenFd_, 4) < 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    // The thread gets a copy of the descriptor and accepts exactly one connection.
    const int lfd = listenFd_;
    thread_ = std::thread([lfd, script = std::move(script)] {
        Conn c;
        c.fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c.fd < 0) return;
        script(c);
        ::close(c.fd);
    });
}

void Peer::join()
{
    if (thread_.joinable()) thread_.join();
}

Peer::~Peer()
{
    // Shutting the listening socket down first lets a thread still waiting in accept4 for a client
    // that never came return, so join does not wait forever.
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    join();
    if (listenFd_ >= 0) ::close(listenFd_);
}

SocketPair::SocketPair()
{
    int sv[2];
    // On failure both ends stay -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
        client = sv[0];
        peer.fd = sv[1];
    }
}

SocketPair::~SocketPair()
{
    if (client >= 0) ::close(client);
    if (peer.fd >= 0) ::close(peer.fd);
}

}  // namespace fakepeer
