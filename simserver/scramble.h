// Password scrambling shared with the client (obfuscation, not encryption).
//
// Key: from the text of field 11 of the opening (100) reply.
//   h = 5381 (uint32); for each byte b of the field: h = h*33 + b;
//   for i in 0..7: h = h*1103515245 + 12345; letter[i] = 'A' + (h >> 16) % 26;
//   value[i] = letter[i] - 'A' + 1                      (1..26)
// All arithmetic is unsigned 32-bit.
//
// Scrambling a password: keep at most its first 8 characters, drop trailing
// blanks; an empty result stays empty.  Character i becomes the byte
//   c ^ ((value[i] * 7 + i) & 0xff)
// written as two lowercase hex digits.  Unscrambling is the inverse.
#pragma once

#include <string>
#include <string_view>

namespace sim {

struct ScrambleKey {
  char letters[9] = {};
  int values[8] = {};
};

ScrambleKey make_scramble_key(std::string_view field11);

// The first 8 characters of a password without trailing blanks.
std::string significant_password(std::string_view password);

std::string scramble_password(std::string_view password, const ScrambleKey& key);

// False when the text is not 0..16 lowercase hex digits in pairs.
bool unscramble_password(std::string_view hex, const ScrambleKey& key, std::string& out);

}  // namespace sim
