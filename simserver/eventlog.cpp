#include "eventlog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

std::string escape_field(std::string_view field) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(field.size() + field.size() / 8);
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < field.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    if (c != '\\' && c >= 0x20 && c < 0x7f) continue;
    out.append(field.data() + plain, i - plain);
    plain = i + 1;
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      const char esc[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
      out.append(esc, 4);
    }
  }
  out.append(field.data() + plain, field.size() - plain);
  return out;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unescape_field(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      // The run up to the next backslash, as it is.
      std::size_t end = text.find('\\', i);
      if (end == std::string_view::npos) end = text.size();
      out.append(text.data() + i, end - i);
      i = end - 1;
      continue;
    }
    if (++i >= text.size()) return false;
    char c = text[i];
    if (c == '\\') {
      out.push_back('\\');
    } else if (c == 't') {
      out.push_back('\t');
    } else if (c == 'n') {
      out.push_back('\n');
    } else if (c == 'x' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

EventLog::~EventLog() {
  if (fd_ >= 0) close(fd_);
}

// Puts a new file (mode 0600) with the content of the log at `path` (the
// file whose status is `st`) in its place. The new file's descriptor,
// or -1 with `error` set (the old log is then left as it was).
static int replace_open_log(const std::string& path, const struct stat& st, std::string& error) {
  std::string temp = path + ".XXXXXX";
  // mkostemp makes the file 0600 whatever the umask.
  const int fresh = mkostemp(temp.data(), O_CLOEXEC);
  if (fresh < 0) {
    error = "cannot replace log " + path + " (readable by others) by a file of its owner's alone: " +
            std::strerror(errno);
    return -1;
  }
  auto fail = [&](const char* what) {
    error = "cannot replace log " + path + " (readable by others): " + what + ": " + std::strerror(errno);
    close(fresh);
    unlink(temp.c_str());
    return -1;
  };
  // The old content is read through a descriptor of its own, checked to be
  // the file opened (the log's descriptor is open for writing only).
  const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat again {};
  if (in < 0) return fail("cannot read it");
  if (fstat(in, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
    close(in);
    errno = EAGAIN;
    return fail("it was replaced meanwhile");
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(in);
      errno = saved;
      return fail("cannot read it");
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fresh, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        const int saved = errno;
        close(in);
        errno = saved;
        return fail("cannot write its copy");
      }
      done += w;
    }
  }
  close(in);
  if (rename(temp.c_str(), path.c_str()) != 0) return fail("cannot put the copy in its place");
  return fresh;
}

bool EventLog::open(const std::string& path, std::string& error) {
  // The log holds what clients send (scrambled passwords among it): it is
  // the owner's alone, and never written through a link someone planted.
  // O_NONBLOCK: a FIFO at the path neither blocks the open nor gets the log;
  // what is opened is checked below before anything is written to it.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == ELOOP) {
      error = "cannot open log " + path + ": it is a symbolic link";
    } else if (errno == ENXIO) {
      error = "cannot open log " + path + ": it is not a regular file";
    } else {
      error = "cannot open log " + path + ": " + std::strerror(errno);
    }
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = "cannot open log " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  // Only a regular file of the user running the emulator: another user's
  // file would be appended to (and its reader would get the log), a FIFO or
  // a device would hand the log to whoever reads it.
  if (!S_ISREG(st.st_mode)) {
    error = "cannot open log " + path + ": it is not a regular file";
    close(fd);
    return false;
  }
  if (st.st_uid != geteuid()) {
    error = "cannot open log " + path + ": it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    close(fd);
    return false;
  }
  // A second name of another file: that file would get the log (and be
  // narrowed to its owner).
  if (st.st_nlink != 1) {
    error = "cannot open log " + path + ": it has other names (" + std::to_string(st.st_nlink) + " links)";
    close(fd);
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    // Readable or writable by others: whoever opened it already would go on
    // reading what is appended, so it is not narrowed in place. A new file
    // of the owner's alone takes its place, with what it held.
    const int fresh = replace_open_log(path, st, error);
    close(fd);
    if (fresh < 0) return false;
    fd = fresh;
  } else if ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0) {
    error = "cannot restrict log " + path + " to its owner: " + std::strerror(errno);
    close(fd);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, (flags | O_APPEND) & ~O_NONBLOCK) != 0) {
    error = "cannot open log " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return true;
}

void EventLog::event(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line.push_back('\t');
    line += escape_field(f);
    first = false;
  }
  write_line(line);
}

void EventLog::event(std::string_view name, const std::vector<std::string>& fields) {
  std::string line = escape_field(name);
  for (const std::string& f : fields) {
    line.push_back('\t');
    line += escape_field(f);
  }
  write_line(line);
}

void EventLog::write_line(const std::string& line) {
  if (fd_ < 0) return;
  std::string out = line + "\n";
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the log is a test aid; a failed write is not fatal
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace sim
