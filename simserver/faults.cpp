/*
 * Parses fault specs of the form NAME or NAME=VALUE into the fields of Faults, and inserts a NUL
 * byte into an encoded reply. parse_fault splits the spec at the first '=' and passes it to
 * parse_special, which handles the flags, the hex greeting and the colon-separated composite
 * values, and reports through handled whether it knew the name. Names it does not know are looked
 * up in kNumeric, whose entries pair a name with a range kind and a pointer to the long member of
 * Faults that receives the value. Every parser stores into faults only after the whole value has
 * passed its checks, so a rejected spec leaves faults as it was.
 */
#include "faults.h"

#include <algorithm>

#include "message.h"
#include "util.h"

namespace sim {

namespace {

// Ranges checked by in_range: Count 1 to 1000000000, Millis 0 to 600000, Status16 1 to 65535,
// Any16 0 to 65535.
enum class Kind { Count, Millis, Status16, Any16 };

struct NumericFault {
  std::string_view name;
  Kind kind;
  // A pointer to a member, so the single loop in parse_fault can write whichever long field an
  // entry names.
  long Faults::*field;
};

const NumericFault kNumeric[] = {
    {"close-mid-block", Kind::Count, &Faults::close_mid_block},
    {"close-before-ack", Kind::Count, &Faults::close_before_ack},
    {"close-after-command", Kind::Count, &Faults::close_after_command},
    {"close-after-reply", Kind::Count, &Faults::close_after_reply},
    {"stall", Kind::Count, &Faults::stall},
    {"delay-ack", Kind::Millis, &Faults::delay_ack_ms},
    {"two-replies", Kind::Count, &Faults::two_replies},
    {"oversized-reply", Kind::Count, &Faults::oversized_reply},
    {"malformed-reply", Kind::Count, &Faults::malformed_reply},
    {"bad-block", Kind::Count, &Faults::bad_block},
    {"huge-block", Kind::Count, &Faults::huge_block},
    {"transfer-refuse", Kind::Status16, &Faults::transfer_refuse},
    {"transfer-close", Kind::Count, &Faults::transfer_close},
    {"transfer-bad-count", Kind::Count, &Faults::transfer_bad_count},
    {"transfer-only", Kind::Count, &Faults::transfer_only},
};

bool in_range(Kind kind, long v) {
  switch (kind) {
    case Kind::Count: return v >= 1 && v <= 1000000000L;
    case Kind::Millis: return v >= 0 && v <= 600000;
    case Kind::Status16: return v >= 1 && v <= 65535;
    case Kind::Any16: return v >= 0 && v <= 65535;
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

// A value that does not parse and one out of range both give the same message, which repeats the
// raw value.
bool parse_value(std::string_view name, std::string_view value, Kind kind, long& out, std::string& error) {
  std::optional<long> v = parse_long(value);
  if (!v || !in_range(kind, *v)) {
    error = "bad value for fault " + std::string(name) + ": '" + std::string(value) + "'";
    return false;
  }
  out = *v;
  return true;
}

// N:CODE[:Q5[:Q6]]; N a command count, CODE 1..2147483647, the qualifiers
// any 32-bit number.
bool parse_server_error(std::string_view value, bool has_value, Faults& faults, std::string& error) {
  ServerErrorFault f;
  // Parts are filled in order, so omitted qualifiers keep the values f was constructed with.
  long* parts[] = {&f.command, &f.error, &f.qualifier5, &f.qualifier6};
  std::size_t count = 0;
  bool ok = has_value;
  while (ok) {
    std::size_t colon = value.find(':');
    // A fifth part gets nullopt and fails, e.g. "1:2:3:4:5"; "3:500" gives command 3 and error 500
    // with count 2.
    std::optional<long> v = count < 4 ? parse_long(value.substr(0, colon)) : std::nullopt;
    ok = v.has_value();
    if (!ok) break;
    *parts[count++] = *v;
    if (colon == std::string_view::npos) break;
    value.remove_prefix(colon + 1);
  }
  // count >= 2 demands both N and CODE; with no '=' at all ok is already false.
  ok = ok && count >= 2 && in_range(Kind::Count, f.command) && f.error >= 1 && f.error <= 2147483647L &&
       f.qualifier5 >= -2147483648L && f.qualifier5 <= 2147483647L && f.qualifier6 >= -2147483648L &&
       f.qualifier6 <= 2147483647L;
  if (!ok) {
    error = "fault server-error needs N:CODE[:Q5[:Q6]]";
    return false;
  }
  faults.server_error = f;
  return true;
}

// CMD:CODE[:K]; CMD a command code 1..65535, CODE 1..2147483647, K a count.
bool parse_command_error(std::string_view value, bool has_value, Faults& faults, std::string& error) {
  CommandErrorFault f;
  long* parts[] = {&f.code, &f.error, &f.nth};
  std::size_t count = 0;
  bool ok = has_value;
  while (ok) {
    std::size_t colon = value.find(':');
    // As in parse_server_error, but only three parts, so "1:2:3:4" is refused.
    std::optional<long> v = count < 3 ? parse_long(value.substr(0, colon)) : std::nullopt;
    ok = v.has_value();
    if (!ok) break;
    *parts[count++] = *v;
    if (colon == std::string_view::npos) break;
    value.remove_prefix(colon + 1);
  }
  ok = ok && count >= 2 && f.code >= 1 && f.code <= 65535 && f.error >= 1 && f.error <= 2147483647L &&
       in_range(Kind::Count, f.nth);
  if (!ok) {
    error = "fault command-error needs CMD:CODE[:K]";
    return false;
  }
  faults.command_error = f;
  return true;
}

// N:M; N a command count, M 1..10000 (the most a series may ask for).
bool parse_ignore_count(std::string_view value, bool has_value, Faults& faults, std::string& error) {
  std::size_t colon = value.find(':');
  // Without a colon n stays empty and so does m, and the single check below reports it; testing !m
  // first also guarantees that n holds a value.
  std::optional<long> n = has_value && colon != std::string_view::npos ? parse_long(value.substr(0, colon)) : std::nullopt;
  std::optional<long> m = n ? parse_long(value.substr(colon + 1)) : std::nullopt;
  if (!m || !in_range(Kind::Count, *n) || *m < 1 || *m > 10000) {
    error = "fault ignore-count needs N:M with M from 1 to 10000";
    return false;
  }
  faults.ignore_count = IgnoreCountFault{*n, *m};
  return true;
}

// N:PLACE; N a reply message count, PLACE a field index 0..63, `last` or
// `etx`.
bool parse_nul_in_reply(std::string_view value, bool has_value, Faults& faults, std::string& error) {
  std::size_t colon = value.find(':');
  std::optional<long> n = has_value && colon != std::string_view::npos ? parse_long(value.substr(0, colon)) : std::nullopt;
  std::string_view place = n ? value.substr(colon + 1) : std::string_view();
  std::optional<long> index = parse_long(place);
  // An out-of-range index is cleared, so "2:64" fails while "2:63" is accepted.
  if (index && (*index < 0 || *index > 63)) index.reset();
  // A literal place word takes precedence over the index, e.g. "4:last" gives NulFault{4, kLast}.
  const std::optional<long> field = place == "last" ? std::optional<long>(NulFault::kLast)
                                    : place == "etx" ? std::optional<long>(NulFault::kBeforeEtx)
                                                     : index;
  if (!n || !in_range(Kind::Count, *n) || !field) {
    error = "fault nul-in-reply needs N:PLACE with PLACE a field index 0..63, last or etx";
    return false;
  }
  faults.nul_in_reply = NulFault{*n, *field};
  return true;
}

bool parse_special(std::string_view name, std::string_view value, bool has_value, Faults& faults,
                   std::string& error, bool& handled) {
  // Stays true for every return except the fall-through at the end.
  handled = true;
  long v = 0;
  if (name == "refuse" || name == "refuse-short") {
    if (has_value) {
      error = "fault " + std::string(name) + " takes no value";
      return false;
    }
    (name == "refuse" ? faults.refuse : faults.refuse_short) = true;
    return true;
  }
  if (name == "greeting") {
    std::optional<std::string> bytes = hex_to_bytes(value);
    if (!has_value || !bytes) {
      error = "fault greeting needs an even-length hex string";
      return false;
    }
    faults.greeting = *bytes;
    return true;
  }
  if (name == "server-error") return parse_server_error(value, has_value, faults, error);
  if (name == "command-error") return parse_command_error(value, has_value, faults, error);
  if (name == "ignore-count") return parse_ignore_count(value, has_value, faults, error);
  if (name == "nul-in-reply") return parse_nul_in_reply(value, has_value, faults, error);
  if (name == "blocksize" || name == "transfer-end-status") {
    if (!parse_value(name, value, Kind::Any16, v, error)) return false;
    (name == "blocksize" ? faults.blocksize : faults.transfer_end_status) = static_cast<unsigned>(v);
    return true;
  }
  // Returning true with handled false tells parse_fault to try the kNumeric table.
  handled = false;
  return true;
}

}  // namespace

bool parse_fault(std::string_view spec, Faults& faults, std::string& error) {
  std::size_t eq = spec.find('=');
  bool has_value = eq != std::string_view::npos;
  std::string_view name = spec.substr(0, eq);
  std::string_view value = has_value ? spec.substr(eq + 1) : std::string_view();
  bool handled = false;
  // A special name with a bad value fails here and never reaches the table.
  if (!parse_special(name, value, has_value, faults, error, handled)) return false;
  if (handled) return true;
  for (const NumericFault& f : kNumeric) {
    if (f.name != name) continue;
    return parse_value(name, value, f.kind, faults.*(f.field), error);
  }
  error = "unknown fault '" + std::string(spec) + "'";
  return false;
}

void insert_nul(std::string& bytes, const NulFault& fault) {
  // The first reply: STX FS, fields each ended by FS, ETX.
  const std::size_t etx = std::min(bytes.find(ETX), bytes.size());
  std::size_t at = etx;
  if (fault.place == NulFault::kLast) {
    // The FS at etx-1 ends the last field; searching back from etx-2 finds the FS before it. For
    // STX FS a FS b FS ETX, etx is 6, rfind gives 3 and the NUL goes at 4, before "b".
    at = etx >= 3 ? bytes.rfind(FS, etx - 2) + 1 : etx;
  } else if (fault.place >= 0) {
    // Index 2 is the start of field 0, just past STX FS; each step moves past the next FS, and a
    // place beyond the last field stops at etx.
    at = 2;
    for (long i = 0; i < fault.place && at < etx; ++i) {
      const std::size_t fs = bytes.find(FS, at);
      at = fs < etx ? fs + 1 : etx;
    }
    at = std::min(at, etx);
  }
  bytes.insert(at, 1, '\0');
}

}  // namespace sim
