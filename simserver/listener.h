// The listening socket and the accept loop.  Each client is served by a
// child process of its own (one thread each), so a client that misbehaves
// or hangs never holds up another.  SIGTERM/SIGINT end the server and its
// children cleanly.
#pragma once

#include "eventlog.h"
#include "fixture.h"
#include "options.h"

namespace sim {

// Runs until stopped; returns the process exit status (0 clean, 2 setup error).
int run_server(const Options& options, const Fixture& fixture, EventLog& log);

}  // namespace sim
