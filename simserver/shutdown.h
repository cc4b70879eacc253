// A scheduled server shutdown (--shutdown-in SECONDS): fixed once when the
// server starts listening, the same for every connection.  While it is
// pending every reply carries flag bit 2 and command 111 reports it.
#pragma once

#include <ctime>

namespace sim {

struct Shutdown {
  std::time_t at = 0;  // seconds since the epoch; 0: none scheduled

  bool pending(std::time_t now) const { return at != 0 && now < at; }
  // Whole seconds until the shutdown, 0 when none is pending.
  long seconds_left(std::time_t now) const { return pending(now) ? static_cast<long>(at - now) : 0; }
};

}  // namespace sim
