// Small helpers shared by the emulator's modules: numbers, hex, random tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Whole-string decimal parse (optional leading '-'); nullopt on anything else.
std::optional<long> parse_long(std::string_view text);

// Hex string (either case, even length) to bytes; nullopt when malformed.
std::optional<std::string> hex_to_bytes(std::string_view hex);

// Random bytes from the kernel, falling back to a weak mix when unavailable.
std::uint32_t random_u32();

// "prefix" followed by `digits` lowercase hex digits of randomness.
std::string random_token(std::string_view prefix, int digits);

// Big-endian 16/32-bit helpers.
void append_u16(std::string& out, unsigned value);
void append_u32(std::string& out, std::uint32_t value);
unsigned read_u16(std::string_view bytes, std::size_t pos);

// Wipe a string that held secret text before it is released.
void wipe(std::string& secret);

}  // namespace sim
