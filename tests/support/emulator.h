// The mail-server emulator (simserver) as a test peer.
//
//   testsupport::Emulator sim({.faults = {"..."}});
//   ASSERT_TRUE(sim.ok());
//   ... connect to 127.0.0.1:sim.port() ...
//   auto commands = sim.events("command");
//
// The constructor starts SIMSERVER_PATH with
//   --host 127.0.0.1 --port P --mailbox DIR --log <tmpdir>/sim.log
//   --deliver <tmpdir>/deliver [--fault F]... [extraArgs...]
// and returns once the emulator has printed
//   "simserver: listening on 127.0.0.1:P"
// (at most 30 s; otherwise ok() is false and a test failure quotes what it
// printed). The destructor stops it (SIGTERM, SIGKILL after 3 s) and removes
// its temporary directory.
//
// A sanitizer report of the emulator (or of a connection process it forked)
// fails the test when the emulator is stopped (see SanitizerLog in
// process.h).
//
// With port 0 the emulator picks a free port (if it supports that) and port()
// returns the one it announced.
//
// deliver() drops new mail into the running emulator: it takes the file
// before the next command of any client (simserver/README.md, "Delivering
// mail while running").
//
// A test that runs the client against an emulator on an address of its own
// (options host 127.x.y.z, port 5150: the client's service port) runs beside
// the others without the lock below.
//
// Tests that use the default port run one at a time: their test groups are
// marked PORT in tests/CMakeLists.txt and take the
// ctest resource lock "amberlin_port". A test run by ctest without that lock
// (AMBERLIN_PORT_UNLOCKED set) fails at once when it starts an emulator on
// port 5150, rather than now and then when another test holds the port.
#pragma once

#include "process.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct EmulatorOptions {
  std::vector<std::string> faults{};
  std::string mailbox = std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox";
  int port = 5150;
  // The loopback address it listens on (--host). A test that uses port
  // 5150 on an address of its own (127.x.y.z, not 127.0.0.1) needs no lock.
  std::string host = "127.0.0.1";
  // Start it with --dump-store, so that storeDump() reads what the store
  // held when it was stopped (simserver/README.md, "Store dump").
  bool dumpStore = false;
  std::vector<std::string> extraArgs{};
  // Unless set, a command or transfer message that the emulator refuses as
  // malformed (its "malformed-command" and "malformed-transfer" events)
  // fails the test when the emulator is stopped: the client must send every
  // command and transfer message in its exact form.
  bool malformedExpected = false;
};

class Emulator {
 public:
  explicit Emulator(EmulatorOptions options = {});
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // True when the emulator started and is listening.
  bool ok() const { return ok_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& logPath() const { return logPath_; }

  // The command log so far: one entry per complete line, the line split on
  // TAB into fields, each field unescaped (\\ \t \n \xHH).
  std::vector<std::vector<std::string>> log() const;

  // The log lines whose first field is `name`. The first field is kept, so
  // field indices are the same as in log().
  std::vector<std::vector<std::string>> events(const std::string& name) const;

  // Stops the emulator now (the destructor does it otherwise), then fails
  // the test when it wrote a sanitizer report or, unless malformedExpected,
  // refused a malformed command or transfer message. The log stays readable until
  // destruction. Returns nothing; exitStatus() tells how it ended.
  void stop();

  // With dumpStore, once stopped: the store dump it wrote ("" before, or
  // when it wrote none).
  std::string storeDump() const;

  // The wait status once stopped, -1 before.
  int exitStatus() const { return exitStatus_; }

  // Everything the emulator printed on its standard output so far.
  std::string output() const;

  // The directory the emulator takes deliveries from (<tmpdir>/deliver).
  std::string deliverDir() const { return deliverDir_; }

  // Writes a delivery for the store login `login`: the line
  // "user<TAB>LOGIN", then `storeLines` (object lines in the format of
  // DIR/store/LOGIN) as they are. The file appears at once under its final
  // name (written as ".tmpNNNNNN", then renamed to "NNNNNN.msg", numbered
  // upwards so that deliveries are taken in the order made). False when it
  // could not be written.
  bool deliver(const std::string& login, const std::string& storeLines);

 private:
  bool ok_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  std::string dir_;
  std::string logPath_;
  std::string stdoutPath_;
  std::string deliverDir_;
  std::string dumpPath_;
  unsigned deliveries_ = 0;
  bool malformedExpected_ = false;
  SanitizerLog sanitizerLog_;
};

// Splits one log line (without its newline) into unescaped fields.
std::vector<std::string> splitLogLine(const std::string& line);

// Undoes the log's escaping: \\ -> \, \t -> TAB, \n -> newline, \xHH -> byte.
// Any other backslash sequence is kept as it is.
std::string unescapeLogField(const std::string& field);

}  // namespace testsupport
