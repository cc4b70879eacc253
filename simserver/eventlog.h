// The emulator's event log: one event per line, fields separated by TAB.
//
// Inside a field a backslash is written "\\", a TAB "\t", a newline "\n" and
// every other byte below 0x20 or from 0x7f up as "\xHH" (lowercase hex).
// Each line goes out in a single write() on a descriptor opened with
// O_APPEND, so lines of concurrent connections never mix within a line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

std::string escape_field(std::string_view field);
// Inverse of escape_field (accepts either case of hex); false when malformed.
bool unescape_field(std::string_view text, std::string& out);

class EventLog {
 public:
  EventLog() = default;
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Opens (creates, appends to) the log file, mode 0600 (an existing file is
  // narrowed to it); a symbolic link at the path is refused. False with a
  // message on failure.
  bool open(const std::string& path, std::string& error);

  void event(std::initializer_list<std::string_view> fields);
  // An event name followed by a list of fields.
  void event(std::string_view name, const std::vector<std::string>& fields);

 private:
  void write_line(const std::string& line);
  int fd_ = -1;
};

}  // namespace sim
