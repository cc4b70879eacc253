/*
 * Wraps one connection's block channel so that each receive applies the delay-ack fault before
 * acknowledging, and a protocol failure in either direction is logged with the channel's problem
 * text.
 */
#include "link.h"

#include <cerrno>
#include <ctime>

namespace sim {

Link::Link(BlockChannel& channel, EventLog& log, const Faults& faults)
    : channel_(channel), log_(log), faults_(faults) {}

void Link::protocol_error(const std::string& text) { log_.event({"protocol-error", text}); }

void Link::delay_ack() {
  if (faults_.delay_ack_ms <= 0) return;
  fault("delay-ack");
  timespec ts{faults_.delay_ack_ms / 1000, (faults_.delay_ack_ms % 1000) * 1000000L};
  // nanosleep writes the time still left back into ts, so a sleep cut short by a signal resumes
  // for only the rest; 1500 ms starts as {1, 500000000}.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

Io Link::receive(std::string& message, const ReceiveHooks* extra) {
  ReceiveHooks hooks;
  if (extra) hooks = *extra;
  // Set after copying the caller's hooks, so a caller's before_ack is replaced while its other
  // hooks are kept.
  hooks.before_ack = [this] { delay_ack(); };
  Io r = channel_.receive(message, hooks);
  if (r == Io::Protocol) protocol_error(channel_.problem());
  return r;
}

Io Link::send(const std::string& message, FirstBlock spoil) {
  Io r = channel_.send(message, spoil);
  if (r == Io::Protocol) protocol_error(channel_.problem());
  return r == Io::Abandoned ? Io::Ok : r;
}

}  // namespace sim
