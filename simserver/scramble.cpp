/*
 * Derives an eight-letter key from the text of field 11, then turns a password of up to eight
 * significant characters into lowercase hex and back. Each byte is XORed with a mask built from
 * the key value and the position, so applying the same mask undoes it.
 */
#include "scramble.h"

#include <cstdint>

namespace sim {

ScrambleKey make_scramble_key(std::string_view field11) {
  ScrambleKey key;
  std::uint32_t h = 5381;
  // Unsigned 32-bit arithmetic wraps on overflow, which the key relies on.
  for (char c : field11) h = h * 33u + static_cast<unsigned char>(c);
  for (int i = 0; i < 8; ++i) {
    h = h * 1103515245u + 12345u;
    key.letters[i] = static_cast<char>('A' + (h >> 16) % 26);
    key.values[i] = key.letters[i] - 'A' + 1;
  }
  key.letters[8] = '\0';
  return key;
}

std::string significant_password(std::string_view password) {
  std::string kept(password.substr(0, 8));
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

static unsigned mask(const ScrambleKey& key, std::size_t i) {
  // Value 3 at position 2 gives 3*7+2 = 23; values run 1..26 and positions 0..7, so the mask is at
  // most 189 and the & 0xff changes nothing.
  return static_cast<unsigned>(key.values[i] * 7 + static_cast<int>(i)) & 0xffu;
}

std::string scramble_password(std::string_view password, const ScrambleKey& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string kept = significant_password(password);
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    unsigned b = static_cast<unsigned char>(kept[i]) ^ mask(key, i);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xf]);
  }
  return out;
}

static int lower_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unscramble_password(std::string_view hex, const ScrambleKey& key, std::string& out) {
  out.clear();
  // Sixteen hex digits hold eight bytes, the most scramble_password writes; uppercase digits are
  // refused by lower_hex.
  if (hex.size() % 2 != 0 || hex.size() > 16) return false;
  for (std::size_t i = 0; i < hex.size() / 2; ++i) {
    int hi = lower_hex(hex[2 * i]);
    int lo = lower_hex(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(static_cast<unsigned>(hi * 16 + lo) ^ mask(key, i)));
  }
  return true;
}

}  // namespace sim
