/*
 * Parses decimal numbers and hex strings, encodes and reads big-endian 16- and 32-bit fields,
 * produces random numbers and tokens, and clears secret strings.
 */
#include "util.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace sim {

std::optional<long> parse_long(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars must consume the whole text, so a leading '+', surrounding spaces or a value beyond
  // the range of long all give nullopt.
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> hex_to_bytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_digit(hex[i]);
    int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::uint32_t random_u32() {
  std::uint32_t value = 0;
  if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  // The fallback state is seeded once per process and advanced as a linear congruential sequence
  // on each call that getrandom fails.
  static std::uint32_t fallback = static_cast<std::uint32_t>(time(nullptr)) ^ (static_cast<std::uint32_t>(getpid()) << 16);
  fallback = fallback * 1664525u + 1013904223u;
  return fallback;
}

std::string random_token(std::string_view prefix, int digits) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(prefix);
  // Each digit uses the low four bits of its own random_u32 call.
  for (int i = 0; i < digits; ++i) out.push_back(kHex[random_u32() & 0xf]);
  return out;
}

void append_u16(std::string& out, unsigned value) {
  // Only the low 16 bits are kept, high byte first, so 4086 becomes 0F F6.
  out.push_back(static_cast<char>((value >> 8) & 0xff));
  out.push_back(static_cast<char>(value & 0xff));
}

void append_u32(std::string& out, std::uint32_t value) {
  append_u16(out, (value >> 16) & 0xffff);
  append_u16(out, value & 0xffff);
}

unsigned read_u16(std::string_view bytes, std::size_t pos) {
  // A field reaching past the end reads as 0 rather than failing.
  if (pos + 2 > bytes.size()) return 0;
  return (static_cast<unsigned char>(bytes[pos]) << 8) | static_cast<unsigned char>(bytes[pos + 1]);
}

void wipe(std::string& secret) {
  // explicit_bzero is not removed by the optimizer the way a plain memset before release can be.
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace sim
