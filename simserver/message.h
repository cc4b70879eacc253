// Text form of commands and replies: STX FS field FS field FS ... ETX
// (02 1C ... 1C 03), at most 64 fields, under 4096 bytes; plus the short
// one-field messages "50" (greeting), "51" (transfer marker), "52" (request
// for the further reply).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char FS = 0x1c;
constexpr std::size_t kMaxFields = 64;
constexpr std::size_t kMaxCommandBytes = 4095;  // STX to ETX inclusive

extern const std::string kGreeting;        // 02 1C 35 30 1C 03 00 00 00 00
extern const std::string kTransferMarker;  // 02 1C 35 31 1C 03
extern const std::string kMoreRequest;     // 02 1C 35 32 1C 03

struct Command {
  std::vector<std::string> fields;
  long code = 0;
  // Field i, or an empty text when the command has fewer fields.
  const std::string& field(std::size_t i) const;
};

// Splits one logical message into a command; false with the reason.
bool parse_command(const std::string& message, Command& command, std::string& problem);

// Reply fields: 0 reply code, 1 session reference, 2 "0", 3 flags,
// 4 server error, 5 and 6 qualifiers, 7 on the results.
constexpr unsigned kFlagMoreReplies = 1;
constexpr unsigned kFlagShutdownPending = 4;

struct Reply {
  std::vector<std::string> fields;
  Reply(long code, long session_ref);
  void set(std::size_t index, std::string value);
  void set(std::size_t index, long value);
  void set_error(long server_error) { set(4, server_error); }
  void set_flags(unsigned flags) { set(3, static_cast<long>(flags)); }
  bool more_follows() const;
};

std::string build_reply(const std::vector<std::string>& fields);

bool is_transfer_message(std::string_view message);
bool is_more_request(std::string_view message);

}  // namespace sim
