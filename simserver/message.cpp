/*
 * Parses and builds the framed texts. parse_command checks the STX FS … FS ETX frame and its
 * length, splits the body at FS into at most 64 fields that hold no STX or ETX, and reads field 0
 * as the numeric code. A Reply starts with seven fields, and build_reply puts them back into the
 * same frame.
 */
#include "message.h"

#include "util.h"

namespace sim {

const std::string kGreeting("\x02\x1c" "50" "\x1c\x03\0\0\0\0", 10);
const std::string kTransferMarker("\x02\x1c" "51" "\x1c\x03", 6);
const std::string kMoreRequest("\x02\x1c" "52" "\x1c\x03", 6);

const std::string& Command::field(std::size_t i) const {
  static const std::string kEmpty;
  // A static empty string, so the returned reference stays valid after the call.
  return i < fields.size() ? fields[i] : kEmpty;
}

static bool check_frame(const std::string& m, std::string& problem) {
  // The length test comes before the end test, so an overlong text without FS ETX is reported as
  // too long; the shortest valid frame is STX FS FS ETX.
  if (m.size() < 2 || m[0] != STX || m[1] != FS) {
    problem = "command does not begin with STX FS";
  } else if (m.size() > kMaxCommandBytes) {
    problem = "command of " + std::to_string(m.size()) + " bytes is too long";
  } else if (m.size() < 4 || m.back() != ETX || m[m.size() - 2] != FS) {
    problem = "command does not end with FS ETX";
  } else {
    return true;
  }
  return false;
}

static bool split_fields(const std::string& m, std::vector<std::string>& fields, std::string& problem) {
  fields.clear();
  std::size_t start = 2;
  // The frame check guarantees an FS just before the ETX, so every find stops inside the text. STX
  // FS "7" FS "a" FS ETX gives fields "7" and "a"; STX FS FS ETX gives one empty field.
  const std::size_t end = m.size() - 1;  // the ETX
  while (start < end) {
    std::size_t fs = m.find(FS, start);
    std::string field = m.substr(start, fs - start);
    if (field.find_first_of(std::string("\x02\x03", 2)) != std::string::npos) {
      problem = "field " + std::to_string(fields.size()) + " holds STX or ETX";
      return false;
    }
    fields.push_back(std::move(field));
    // The check runs after the push, so it is the 65th field that fails.
    if (fields.size() > kMaxFields) {
      problem = "command has more than 64 fields";
      return false;
    }
    start = fs + 1;
  }
  return true;
}

bool parse_command(const std::string& message, Command& command, std::string& problem) {
  if (!check_frame(message, problem)) return false;
  if (!split_fields(message, command.fields, problem)) return false;
  std::optional<long> code = parse_long(command.field(0));
  if (!code) {
    problem = "command code is not a number";
    return false;
  }
  command.code = *code;
  return true;
}

Reply::Reply(long code, long session_ref) {
  fields = {std::to_string(code), std::to_string(session_ref), "0", "0", "0", "0", "0"};
}

void Reply::set(std::size_t index, std::string value) {
  if (index >= kMaxFields) return;
  // Grows the reply with empty fields, so set(9) on seven fields adds empty fields 7 and 8;
  // indices from 64 up are dropped without notice.
  if (fields.size() <= index) fields.resize(index + 1);
  fields[index] = std::move(value);
}

void Reply::set(std::size_t index, long value) { set(index, std::to_string(value)); }

bool Reply::more_follows() const {
  // A reply without field 3 counts as having no flags.
  std::optional<long> flags = parse_long(fields.size() > 3 ? fields[3] : std::string());
  return flags && (*flags & kFlagMoreReplies);
}

std::string build_reply(const std::vector<std::string>& fields) {
  // Every field is followed by FS, matching what parse_command expects; no fields give STX FS ETX.
  std::string out{STX, FS};
  for (const std::string& f : fields) {
    out += f;
    out.push_back(FS);
  }
  out.push_back(ETX);
  return out;
}

bool is_transfer_message(std::string_view message) {
  return message.size() >= kTransferMarker.size() && message.substr(0, kTransferMarker.size()) == kTransferMarker;
}

bool is_more_request(std::string_view message) { return message == kMoreRequest; }

}  // namespace sim
