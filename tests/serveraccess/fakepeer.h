// A scripted server end for byte-exact tests of the client's wire protocol.
// It has its own framing code so that a misreading of the protocol is not
// shared with the client under test.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fakepeer {

struct Header {
    unsigned length, total, left, kind;
};

std::string header(unsigned length, unsigned total, unsigned left, unsigned kind);
Header parseHeader(const std::string& bytes);
std::string greeting();
// A reply text from its fields: STX FS f0 FS f1 FS ... ETX.
std::string reply(const std::vector<std::string>& fields);
// Fields of a command text.
std::vector<std::string> fieldsOf(const std::string& message);

// One end of a connection.
struct Conn {
    int fd = -1;
    unsigned blockSize = 1024;

    bool sendRaw(const std::string& bytes);
    // Reads exactly n bytes; fewer when the connection ends.
    std::string recvExact(size_t n);
    // Receives one logical message, acknowledging every block but the last.
    std::string recvMessage(std::vector<Header>* headers = nullptr);
    // Sends data as one logical message cut at the block size, reading an
    // acknowledgement after every block but the last.
    bool sendMessage(const std::string& data);
    // Greeting, the client's proposal (returned) and the answer.
    unsigned handshake(unsigned answer = 1024);
    bool closed();  // true when the client has closed its end
};

// Listens on 127.0.0.1:port and runs the script on the first connection in a
// thread of its own. The destructor waits for the script.
class Peer {
public:
    explicit Peer(std::function<void(Conn&)> script, int port = 5150);
    ~Peer();
    void join();
    bool listening() const { return listenFd_ >= 0; }

private:
    int listenFd_ = -1;
    std::thread thread_;
};

// A connected socket pair for block-layer tests: client() is the client end.
struct SocketPair {
    SocketPair();
    ~SocketPair();
    int client = -1;
    Conn peer;
};

}  // namespace fakepeer
