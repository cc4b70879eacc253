/*
 * Loads the mailbox fixture directory into memory and answers lookups against it. load resets the
 * fixture, reads DIR/users line by line through parse_user_line, then reads DIR/intray-new, and
 * stops at the first bad line with a message naming the file and the line. find_user, find_login
 * and directory scan the loaded users in file order. directory and read_file go back to the disk
 * on each call. open_store hands the users' logins to the store loader and creates the store file
 * from the result.
 */
#include "fixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "eventlog.h"
#include "util.h"

namespace sim {

namespace {

// Largest file read_file hands out (64 MiB); a bigger regular file is refused with status 4.
constexpr off_t kMaxFixtureFile = 64L * 1024 * 1024;

// Folds case for A-Z only: bytes of 0x80 and up must match exactly. Strings of different lengths
// never match.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Splits at every TAB and keeps empty fields: "a\t\tb" gives three parts. A line without a TAB
// gives one part, which parse_user_line counts against its 4.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// Only letters, digits, '.', '_' and '-' are allowed, at most 100 bytes, not starting with '.' and
// without "..". NAME therefore can hold no '/' and no ".." step below DIR/files.
bool acceptable_file_name(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return name.find("..") == std::string_view::npos;
}

}  // namespace

// where starts every message with the file and the 1-based line number that load counts.
bool Fixture::parse_user_line(const std::string& line, int number, std::string& error) {
  const std::string where = dir_ + "/users line " + std::to_string(number) + ": ";
  std::vector<std::string> parts = split_tabs(line);
  if (parts.size() != 4) {
    error = where + "expected 4 TAB-separated fields, found " + std::to_string(parts.size());
    return false;
  }
  User user;
  std::string* targets[] = {&user.login, &user.orname, &user.password, &user.full_name};
  for (int i = 0; i < 4; ++i) {
    if (!unescape_field(parts[i], *targets[i])) {
      error = where + "bad escape in field " + std::to_string(i + 1);
      return false;
    }
  }
  if (user.login.empty() || user.orname.empty()) {
    error = where + "login and ORName must not be empty";
    return false;
  }
  // A duplicate is a login or an ORName already held by an earlier line, compared ignoring ASCII
  // case, as find_user compares them.
  for (const User& other : users_) {
    if (same_text_ignoring_case(other.login, user.login) || same_text_ignoring_case(other.orname, user.orname)) {
      error = where + "duplicate user";
      return false;
    }
  }
  users_.push_back(std::move(user));
  return true;
}

// DIR/intray-new: one whole number 0..1000000, blanks and a newline around
// it allowed.  A missing file counts as 0.
bool Fixture::load_intray_new(std::string& error) {
  const std::string path = dir_ + "/intray-new";
  struct stat st;
  // Only a missing file counts as 0, the value load has already set. Other stat failures go on to
  // the open and report its error.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Blanks around the number are trimmed: " 42\n" gives 42. An all-blank file leaves n empty and
  // is rejected.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  std::optional<long> n;
  if (first != std::string::npos) n = parse_long(std::string_view(text).substr(first, last - first + 1));
  if (!n || *n < 0 || *n > 1000000) {
    error = path + ": expected one number from 0 to 1000000";
    return false;
  }
  intray_new_ = *n;
  return true;
}

bool Fixture::load(const std::string& dir, std::string& error) {
  dir_ = dir;
  users_.clear();
  intray_new_ = 0;
  if (dir.empty()) return true;
  std::ifstream in(dir + "/users");
  if (!in) {
    error = "cannot read " + dir + "/users: " + std::strerror(errno);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Strips a CR so that files with CRLF line ends parse. number still counts blank and comment
    // lines, so messages name the file's real line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!parse_user_line(line, number, error)) return false;
  }
  return load_intray_new(error);
}

const User* Fixture::find_user(std::string_view orname) const {
  for (const User& user : users_) {
    // The first match in file order wins. Either the ORName or the login matches, so a one-field
    // name equal to a login finds that user.
    if (same_text_ignoring_case(user.orname, orname) || same_text_ignoring_case(user.login, orname)) return &user;
  }
  return nullptr;
}

const User* Fixture::find_login(std::string_view login) const {
  for (const User& user : users_) {
    // Exact, case-sensitive comparison, unlike find_user.
    if (user.login == login) return &user;
  }
  return nullptr;
}

std::vector<std::string> Fixture::directory() const {
  std::vector<std::string> names;
  for (const User& u : users_) names.push_back(u.orname);
  if (dir_.empty()) return names;
  // Opened on every call. Without a names file only the users' ORNames are returned, and lines
  // whose escapes do not decode are skipped.
  std::ifstream in(dir_ + "/names");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string name;
    if (line.empty() || line[0] == '#' || !unescape_field(line, name)) continue;
    names.push_back(name);
  }
  return names;
}

bool Fixture::open_store(std::string& error) {
  std::vector<std::string> logins;
  for (const User& u : users_) logins.push_back(u.login);
  Store store;
  if (!load_store_fixture(dir_, logins, store, error)) return false;
  return store_.create(store, error);
}

unsigned Fixture::read_file(std::string_view name, std::string& content) const {
  content.clear();
  // The name is checked before the directory, so a bad name gets 4 even in an empty fixture.
  if (!acceptable_file_name(name)) return 4;
  if (dir_.empty()) return 2;
  std::string path = dir_ + "/files/" + std::string(name);
  // With O_NOFOLLOW, open fails when the last component is a symlink, and that is reported as 2,
  // like a missing file.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 2;
  struct stat st;
  // Directories, devices and files larger than kMaxFixtureFile give 4.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFixtureFile) {
    close(fd);
    return 4;
  }
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // Interrupted reads are retried. Any other read error drops the partial content and reports 2.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      content.clear();
      return 2;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return 0;
}

}  // namespace sim
