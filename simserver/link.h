// One connection's message link: the block channel plus the event log and
// the faults that act on every block (delayed acknowledgements).
#pragma once

#include <string>

#include "eventlog.h"
#include "faults.h"
#include "wire.h"

namespace sim {

class Link {
 public:
  Link(BlockChannel& channel, EventLog& log, const Faults& faults);

  // Receives one logical message.  Protocol problems are logged as
  // protocol-error; the caller closes on anything but Io::Ok.
  Io receive(std::string& message, const ReceiveHooks* extra = nullptr);
  // Sends one logical message; Io::Abandoned counts as sent.
  Io send(const std::string& message, FirstBlock spoil = FirstBlock::Normal);

  void protocol_error(const std::string& text);
  void fault(const char* name) { log_.event({"fault", name}); }
  EventLog& log() { return log_; }
  const Faults& faults() const { return faults_; }

 private:
  void delay_ack();

  BlockChannel& channel_;
  EventLog& log_;
  const Faults& faults_;
};

}  // namespace sim
