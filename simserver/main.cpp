// simserver: a mail-server emulator for the client's tests and demo.
// See README.md for the command line, the mailbox fixture and the log.
#include <cstdio>
#include <exception>
#include <string>
#include <sys/stat.h>

#include "eventlog.h"
#include "fixture.h"
#include "listener.h"
#include "options.h"

namespace {

int start(int argc, char** argv) {
  sim::Options options;
  std::string error;
  if (!sim::parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "simserver: %s\n%s", error.c_str(), sim::usage_text());
    return 2;
  }
  if (!options.deliver_dir.empty()) {
    struct stat st {};
    if (stat(options.deliver_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "simserver: --deliver %s: not a directory\n", options.deliver_dir.c_str());
      return 2;
    }
  }
  sim::Fixture fixture;
  fixture.set_deliver_dir(options.deliver_dir);
  if (!fixture.load(options.mailbox, error)) {
    std::fprintf(stderr, "simserver: %s\n", error.c_str());
    return 2;
  }
  if (!fixture.open_store(error)) {
    std::fprintf(stderr, "simserver: %s\n", error.c_str());
    return 2;
  }
  sim::EventLog log;
  if (!options.log_path.empty() && !log.open(options.log_path, error)) {
    std::fprintf(stderr, "simserver: %s\n", error.c_str());
    fixture.remove_store();
    return 2;
  }
  int status = sim::run_server(options, fixture, log);
  fixture.remove_store();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return start(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "simserver: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "simserver: unexpected failure\n");
  }
  return 2;
}
