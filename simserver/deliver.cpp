/*
 * Applies mail files dropped into the fixture's delivery directory to the shared store, one file
 * at a time. take_deliveries first lists the directory without taking the store's lock and returns
 * when it is empty. Otherwise it lists it again under the lock and hands each file to deliver_one,
 * which reads it through read_delivery, parses the header line and applies the object lines to a
 * copy of that user's store; the copy replaces the store entry only when every step succeeds.
 * Every listed file is unlinked whatever its outcome, and the events are logged only after the
 * lock is released.
 */
#include "deliver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sim {

namespace {

// Checked through fstat on the opened descriptor, so an oversized file is refused before any byte
// is read.
constexpr off_t kMaxDelivery = 16L * 1024 * 1024;

// The names of the waiting deliveries, in name order.
std::vector<std::string> waiting(const std::string& dir) {
  std::vector<std::string> names;
  // A missing or unreadable directory gives an empty list, which is handled the same as having
  // nothing to deliver.
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    // lstat does not follow links, so symbolic links, directories and other non-regular entries
    // are skipped rather than taken.
    if (lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  closedir(d);
  // readdir returns entries in no set order; sorting is what gives the name order that deliveries
  // are taken in.
  std::sort(names.begin(), names.end());
  return names;
}

bool read_delivery(const std::string& path, std::string& text, std::string& error) {
  // O_NOFOLLOW refuses a symbolic link put at the name after the listing checked it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return error = std::string("cannot open: ") + std::strerror(errno), false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDelivery) {
    close(fd);
    return error = "not a regular file of at most 16 MiB", false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot read: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

struct Outcome {
  std::string file;
  std::string login;
  std::vector<std::string> titles;  // delivered
  std::string failure;              // "" delivered
};

// Applies one delivery to the store; on failure the store is left as it was.
Outcome deliver_one(const std::string& dir, const std::string& name, Store& s) {
  Outcome out;
  out.file = name;
  std::string text;
  if (!read_delivery(dir + "/" + name, text, out.failure)) return out;
  std::size_t nl = text.find('\n');
  std::string first = text.substr(0, nl);
  // Stripping one trailing CR lets a CRLF header pass, e.g. "user\tana\r" gives the login "ana".
  if (!first.empty() && first.back() == '\r') first.pop_back();
  std::string rest = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  const std::string prefix = "user\t";
  if (first.compare(0, prefix.size(), prefix) != 0 || !unescape_field(first.substr(prefix.size()), out.login) ||
      out.login.empty() || out.login.find('\t') != std::string::npos) {
    out.failure = "line 1: expected: user<TAB>LOGIN";
    return out;
  }
  UserStore* u = s.user(out.login);
  if (!u) {
    out.failure = "line 1: no user '" + out.login + "'";
    return out;
  }
  // Changes go to this copy only; the store entry is assigned at the end, so any failure below
  // leaves it untouched.
  UserStore copy = *u;
  std::vector<long> messages;
  std::vector<long> status_given;
  // rest starts at the file's second line, hence the 2.
  if (!add_delivery_lines(rest, 2, copy, messages, status_given, out.failure)) return out;
  if (messages.empty()) {
    out.failure = "no message";
    return out;
  }
  // Delivered as by command 155: unread unless the file says otherwise,
  // attached now; the In Tray gave each a new ItemRef when it was placed.
  const long now = static_cast<long>(std::time(nullptr));
  for (long id : messages) {
    Object* m = copy.find(id);
    if (std::find(status_given.begin(), status_given.end(), id) == status_given.end()) m->status |= kStatusUnread;
    m->attached = now;
    out.titles.push_back(m->title);
  }
  // Adds to the count that command 110 reports for the In Tray.
  copy.new_mail += static_cast<long>(messages.size());
  *u = std::move(copy);
  return out;
}

}  // namespace

void take_deliveries(const Fixture& fixture, EventLog& log) {
  const std::string& dir = fixture.deliver_dir();
  if (dir.empty() || !fixture.store().valid()) return;
  if (waiting(dir).empty()) return;  // the usual case: no lock taken
  std::vector<Outcome> outcomes;
  // Under the store's lock, so that of several clients' processes exactly
  // one takes each file.
  fixture.store().with([&](Store& s, bool& changed) {
    // The directory is listed again here because another process may have taken files between the
    // first listing and the lock.
    for (const std::string& name : waiting(dir)) {
      Outcome o = deliver_one(dir, name, s);
      // changed is set only when at least one file was applied.
      if (o.failure.empty()) changed = true;
      // Removed on failure too, so a malformed file is not retried on the next command; a failed
      // unlink is ignored.
      unlink((dir + "/" + name).c_str());
      outcomes.push_back(std::move(o));
    }
  });
  for (const Outcome& o : outcomes) {
    if (!o.failure.empty()) {
      log.event({"deliver-failed", o.file, o.failure});
      continue;
    }
    for (const std::string& title : o.titles) log.event({"deliver", o.login, title});
  }
}

}  // namespace sim
