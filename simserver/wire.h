// Socket I/O and the logical-block layer.
//
// A logical message travels as blocks, each with an 8-byte header of four
// big-endian 16-bit numbers: block length (header included), total message
// length, bytes left after this block, kind (0 data, 1 acknowledgement).
// The receiver acknowledges every block but the last with the header
// 8,0,0,1, and the sender sends the next block only after that.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sim {

// Largest logical message a client sends: a transfer data message.
constexpr std::size_t kMaxClientMessage = 4096;
constexpr unsigned kHeaderSize = 8;

struct BlockHeader {
  unsigned length = 0;
  unsigned total = 0;
  unsigned left = 0;
  unsigned kind = 0;
};

std::string encode_header(const BlockHeader& header);
BlockHeader decode_header(const unsigned char* bytes);

enum class Io {
  Ok,        // done
  Eof,       // the peer closed between messages
  Failed,    // a system call failed (text in problem())
  Protocol,  // the peer broke the protocol (text in problem())
  Aborted,   // a hook or a fault asked to stop; the caller closes
  Abandoned  // a fault cut the message short; the connection stays
};

// Blocking socket wrapper.  Sends never raise SIGPIPE.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  // Reads exactly n bytes; `got` tells how many came before an end of file.
  Io read_exact(void* buffer, std::size_t n, std::size_t* got = nullptr);
  Io write_all(const void* buffer, std::size_t n);
  // Reads and drops everything until the peer closes.
  void drain();
  const std::string& problem() const { return problem_; }

 private:
  int fd_;
  std::string problem_;
};

struct ReceiveHooks {
  // Called with the first block's data of a message that spans several
  // blocks, before it is acknowledged; true stops with Io::Aborted.
  std::function<bool(const std::string&)> before_first_ack;
  // Called before every acknowledgement is written (delays, fault log).
  std::function<void()> before_ack;
};

// How the first block of an outgoing message is spoiled on purpose.
enum class FirstBlock { Normal, HalfThenClose, TooShort, TooLong };

class BlockChannel {
 public:
  BlockChannel(Socket& socket, unsigned block_size) : socket_(socket), block_size_(block_size) {}

  Io receive(std::string& message, const ReceiveHooks& hooks);
  Io send(const std::string& message, FirstBlock spoil = FirstBlock::Normal);
  const std::string& problem() const { return problem_; }

 private:
  Io read_block(std::string& message, BlockHeader& header, bool first);
  bool check_header(const BlockHeader& h, bool first, unsigned total, unsigned expected_left);
  Io write_ack(const ReceiveHooks& hooks);
  Io read_ack();
  Io send_spoiled(const std::string& block, FirstBlock spoil);
  Io fail(Io code, const std::string& text);

  Socket& socket_;
  unsigned block_size_;
  std::string problem_;
};

}  // namespace sim
