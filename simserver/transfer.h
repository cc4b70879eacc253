// File transfers.  Every transfer message is one logical message:
// the marker 02 1C 35 31 1C 03, a 16-bit type, then by type
//   0 put request  8-135 host name (NUL-terminated), 136-137 flags, 138-141 00 00 01 00
//   1 data (client) 8-9 count n (<= 4086), then n bytes
//   2 get request  8-135 host name, 136-137 flags
//   3 data (server) as type 1
//   4 end          8-9 end code, 10-11 detail
//   5 answer       8-9 status, 10-11 detail (12-15 transfer number on the
//                  answer to a first get request)
#pragma once

#include <string>

#include "fixture.h"
#include "link.h"
#include "state.h"

namespace sim {

enum TransferType : unsigned { kPut = 0, kClientData = 1, kGet = 2, kServerData = 3, kEnd = 4, kAnswer = 5 };

constexpr std::size_t kMaxTransferData = 4086;

// Request flags: exactly one of 4 (an item's content), 1 (a server file by
// number) or 0 (name-check results); 0x10 may be added (cancel after the
// request); the first get request of a download adds 8.
constexpr unsigned kGetFirstFlag = 8;
constexpr unsigned kCancelFlag = 0x10;

// End codes a client sends after an upload: 30 all sent, 31 cancelled.
// Answer statuses a client sends in a download: 0 go on, 31 cancel.
// The detail of both is 0.
constexpr unsigned kEndComplete = 30;

// Transfer statuses the emulator gives.
constexpr unsigned kStatusNoSuchFile = 2;
constexpr unsigned kStatusRefused = 4;
constexpr unsigned kStatusTooLarge = 5;
constexpr unsigned kEndCancelled = 31;

// True when `flags` are the flags of a request: a put request, or a get
// request with `first_get` telling whether it is the first of its download.
bool request_flags_valid(unsigned flags, bool first_get);

struct TransferMessage {
  unsigned type = 0;
  std::string name;     // put and get
  unsigned flags = 0;   // put and get
  unsigned code = 0;    // end code or answer status
  unsigned detail = 0;  // end and answer
  std::string data;     // data messages
};

bool parse_transfer(const std::string& message, TransferMessage& out, std::string& problem);

std::string build_answer(unsigned status, unsigned detail);
std::string build_first_answer(unsigned status, std::uint32_t transfer_number);
std::string build_end(unsigned code, unsigned detail);
std::string build_data(const std::string& data, unsigned declared_count);

struct TransferContext {
  Link& link;
  SessionState& state;
  const Fixture& fixture;
};

// Carries out the transfer that `first` (a put or a get request) begins.
// False when the connection must close (the reason is already logged).
bool run_transfer(TransferContext& ctx, const TransferMessage& first);

}  // namespace sim
