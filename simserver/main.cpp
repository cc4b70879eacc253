// simserver: a mail-server emulator for the client's tests and demo.
// See README.md for the command line, the mailbox fixture and the log.
#include <cstdio>
#include <exception>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eventlog.h"
#include "fixture.h"
#include "listener.h"
#include "options.h"

namespace {

// Writes the store's dump (store.h) to `path`, a new or regular file of
// ours, not followed through a link; false when it could not be written.
bool write_dump(const sim::StoreFile& store, const std::string& path) {
  std::string text;
  store.with([&text](sim::Store& s, bool&) { text = sim::dump_store(s); });
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0;
}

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
  if (!options.dump_path.empty() && !write_dump(fixture.store(), options.dump_path)) {
    std::fprintf(stderr, "simserver: --dump-store %s: cannot write\n", options.dump_path.c_str());
    if (status == 0) status = 2;
  }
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
