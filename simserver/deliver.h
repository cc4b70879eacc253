// Mail delivered while the emulator runs: the files of the delivery
// directory (--deliver DIR), taken before every command of any client.
//
// A delivery is a regular file whose name does not start with '.': first
// the line "user<TAB>LOGIN", then object lines in the format of
// DIR/store/<login>, messages into the In Tray only.  Files are taken in
// name order and removed; a malformed one is logged and removed and
// changes nothing.
#pragma once

#include "eventlog.h"
#include "fixture.h"

namespace sim {

// Takes every delivery waiting in the fixture's delivery directory (nothing
// when none is set).  Logs "deliver LOGIN TITLE" per message and
// "deliver-failed FILENAME REASON" per malformed file.
void take_deliveries(const Fixture& fixture, EventLog& log);

}  // namespace sim
