/*
 * Splits messages into blocks on a socket and joins them back. Each block starts with an 8-byte
 * header of four big-endian 16-bit words: length including the header, message total, bytes left
 * after this block, and kind (0 for data, 1 for an acknowledgement). Socket does the raw reads and
 * writes. BlockChannel::receive checks each header against the message so far and acknowledges
 * every block but the last, while send waits for an acknowledgement after every block but the
 * last. Both record the reason for a failure in problem_.
 */
#include "wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include "util.h"

namespace sim {

std::string encode_header(const BlockHeader& header) {
  std::string out;
  append_u16(out, header.length);
  append_u16(out, header.total);
  append_u16(out, header.left);
  append_u16(out, header.kind);
  return out;
}

BlockHeader decode_header(const unsigned char* b) {
  BlockHeader h;
  h.length = (b[0] << 8) | b[1];
  h.total = (b[2] << 8) | b[3];
  h.left = (b[4] << 8) | b[5];
  h.kind = (b[6] << 8) | b[7];
  return h;
}

// ---- Socket -------------------------------------------------------------

Io Socket::read_exact(void* buffer, std::size_t n, std::size_t* got) {
  char* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    // Loops until n bytes arrive, retrying on EINTR. got reports how many bytes had arrived when
    // it stopped, so a caller can tell a clean close from one in mid-header.
    ssize_t r = recv(fd_, p + done, n - done, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      problem_ = std::string("receive failed: ") + std::strerror(errno);
      if (got) *got = done;
      return Io::Failed;
    }
    if (r == 0) {
      if (got) *got = done;
      return Io::Eof;
    }
    done += static_cast<std::size_t>(r);
  }
  if (got) *got = done;
  return Io::Ok;
}

Io Socket::write_all(const void* buffer, std::size_t n) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
    ssize_t r = send(fd_, p + done, n - done, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      problem_ = std::string("send failed: ") + std::strerror(errno);
      return Io::Failed;
    }
    done += static_cast<std::size_t>(r);
  }
  return Io::Ok;
}

void Socket::drain() {
  char buffer[512];
  for (;;) {
    // Reads and discards until the peer closes or a read fails.
    ssize_t r = recv(fd_, buffer, sizeof buffer, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
  }
}

// ---- Receiving ----------------------------------------------------------

Io BlockChannel::fail(Io code, const std::string& text) {
  problem_ = text;
  return code;
}

bool BlockChannel::check_header(const BlockHeader& h, bool first, unsigned total, unsigned expected_left) {
  const std::string where = " (block " + std::to_string(h.length) + "," + std::to_string(h.total) + "," +
                            std::to_string(h.left) + "," + std::to_string(h.kind) + ")";
  // Guarded so that a length below the header size does not wrap before the length check reports
  // it.
  unsigned data = h.length >= kHeaderSize ? h.length - kHeaderSize : 0;
  if (h.length < kHeaderSize || h.length > block_size_) {
    problem_ = "block length outside 8.." + std::to_string(block_size_) + where;
  } else if (h.kind != 0) {
    problem_ = "block of kind " + std::to_string(h.kind) + " where data was expected" + where;
  } else if (first && h.total > kMaxClientMessage) {
    problem_ = "message longer than " + std::to_string(kMaxClientMessage) + " bytes" + where;
  } else if (!first && h.total != total) {
    problem_ = "total changed from " + std::to_string(total) + " within a message" + where;
  } else if (data > expected_left || h.left != expected_left - data) {
    problem_ = "bytes left do not match the message length" + where;
  } else if (data == 0 && h.left != 0) {
    problem_ = "empty block with bytes left" + where;
  } else {
    return true;
  }
  return false;
}

Io BlockChannel::read_block(std::string& message, BlockHeader& header, bool first) {
  unsigned char raw[kHeaderSize];
  std::size_t got = 0;
  Io r = socket_.read_exact(raw, kHeaderSize, &got);
  // End of stream is a normal close only before any byte of a message. Anywhere later it is a
  // protocol error.
  if (r == Io::Eof && first && got == 0 && message.empty()) return Io::Eof;
  if (r == Io::Eof) return fail(Io::Protocol, "connection closed inside a block header");
  if (r != Io::Ok) return fail(r, socket_.problem());
  header = decode_header(raw);
  return Io::Ok;
}

Io BlockChannel::write_ack(const ReceiveHooks& hooks) {
  if (hooks.before_ack) hooks.before_ack();
  std::string ack = encode_header(BlockHeader{kHeaderSize, 0, 0, 1});
  Io r = socket_.write_all(ack.data(), ack.size());
  return r == Io::Ok ? r : fail(r, socket_.problem());
}

Io BlockChannel::receive(std::string& message, const ReceiveHooks& hooks) {
  message.clear();
  problem_.clear();
  bool first = true;
  unsigned total = 0;
  unsigned expected_left = 0;
  for (;;) {
    BlockHeader h;
    Io r = read_block(message, h, first);
    if (r != Io::Ok) return r;
    // The first block takes its expected bytes from its own total; later blocks take them from the
    // previous block's left.
    if (!check_header(h, first, total, first ? h.total : expected_left)) return Io::Protocol;
    std::size_t old = message.size();
    message.resize(old + (h.length - kHeaderSize));
    r = socket_.read_exact(message.data() + old, h.length - kHeaderSize);
    if (r == Io::Eof) return fail(Io::Protocol, "connection closed inside a block");
    if (r != Io::Ok) return fail(r, socket_.problem());
    // The last block is never acknowledged, matching send, which reads no acknowledgement after
    // its last block.
    if (h.left == 0) return Io::Ok;
    // The hook sees the first block's data and can stop the message there, before any
    // acknowledgement goes out.
    if (first && hooks.before_first_ack && hooks.before_first_ack(message)) return Io::Aborted;
    first = false;
    total = h.total;
    expected_left = h.left;
    r = write_ack(hooks);
    if (r != Io::Ok) return r;
  }
}

// ---- Sending ------------------------------------------------------------

Io BlockChannel::read_ack() {
  unsigned char raw[kHeaderSize];
  Io r = socket_.read_exact(raw, kHeaderSize);
  if (r == Io::Eof) return fail(Io::Eof, "connection closed while waiting for an acknowledgement");
  if (r != Io::Ok) return fail(r, socket_.problem());
  BlockHeader h = decode_header(raw);
  // Only the exact header 8,0,0,1 is accepted as an acknowledgement.
  if (h.length != kHeaderSize || h.total != 0 || h.left != 0 || h.kind != 1) {
    return fail(Io::Protocol, "bad acknowledgement (" + std::to_string(h.length) + "," + std::to_string(h.total) +
                                  "," + std::to_string(h.left) + "," + std::to_string(h.kind) + ")");
  }
  return Io::Ok;
}

Io BlockChannel::send_spoiled(const std::string& block, FirstBlock spoil) {
  // HalfThenClose writes half the block and returns Aborted. The other spoils rewrite the length
  // field, either to 4 (below the header size) or to one past the block size capped at 65535, and
  // return Abandoned.
  if (spoil == FirstBlock::HalfThenClose) {
    Io r = socket_.write_all(block.data(), block.size() / 2);
    return r == Io::Ok ? Io::Aborted : fail(r, socket_.problem());
  }
  std::string bad = block;
  unsigned length = spoil == FirstBlock::TooShort ? 4 : std::min(65535u, block_size_ + 1);
  bad[0] = static_cast<char>(length >> 8);
  bad[1] = static_cast<char>(length & 0xff);
  Io r = socket_.write_all(bad.data(), bad.size());
  return r == Io::Ok ? Io::Abandoned : fail(r, socket_.problem());
}

Io BlockChannel::send(const std::string& message, FirstBlock spoil) {
  problem_.clear();
  // The total field is 16 bits, so a longer message cannot be described.
  if (message.size() > 65535) return fail(Io::Failed, "message too long for a block header");
  const unsigned room = block_size_ - kHeaderSize;
  unsigned left = static_cast<unsigned>(message.size());
  std::size_t pos = 0;
  // A do-while, so an empty message still goes out as one header-only block with total and left 0.
  // Example with block size 256: 600 bytes go out as 248, 248 and 104 data bytes, with left 352,
  // 104 and 0.
  do {
    unsigned n = std::min(left, room);
    left -= n;
    BlockHeader h{n + kHeaderSize, static_cast<unsigned>(message.size()), left, 0};
    std::string block = encode_header(h) + message.substr(pos, n);
    if (pos == 0 && spoil != FirstBlock::Normal) return send_spoiled(block, spoil);
    Io r = socket_.write_all(block.data(), block.size());
    if (r != Io::Ok) return fail(r, socket_.problem());
    pos += n;
    if (left > 0 && (r = read_ack()) != Io::Ok) return r;
  } while (left > 0);
  return Io::Ok;
}

}  // namespace sim
