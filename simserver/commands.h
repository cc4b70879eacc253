// The commands the emulator answers, kept as a table (code -> handler) so
// that new commands are one entry and one function each.
#pragma once

#include <vector>

#include "eventlog.h"
#include "fixture.h"
#include "message.h"
#include "shutdown.h"
#include "state.h"

namespace sim {

// Server errors the emulator gives.
constexpr long kErrNotLoggedOn = 602;
constexpr long kErrUnknownUser = 650;
constexpr long kErrWrongPassword = 651;
constexpr long kErrUnknownCommand = 9999;

struct CommandContext {
  SessionState& state;
  const Fixture& fixture;
  const Shutdown& shutdown;
  EventLog& log;
};

// The replies to one command, in the order they are sent (at least one).
std::vector<Reply> run_command(CommandContext& ctx, const Command& command);

}  // namespace sim
