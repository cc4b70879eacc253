// Scripted faults (--fault SPEC).  Counts (N, K) are 1-based and counted per
// connection; each connection sees the same faults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// server-error=N:CODE[:Q5[:Q6]]: command N is answered with server error CODE
// in field 4 and the qualifiers Q5 and Q6 (default 0) in fields 5 and 6.
struct ServerErrorFault {
  long command = 0;  // 0: not set
  long error = 0;
  long qualifier5 = 0;
  long qualifier6 = 0;
};

// command-error=CMD:CODE[:K]: the K-th command (default 1) with the command
// code CMD is answered with server error CODE, as server-error does.
struct CommandErrorFault {
  long code = 0;  // 0: not set
  long error = 0;
  long nth = 1;
};

// ignore-count=N:M: command N (a listing 121 or a read 131) is carried out
// as if its count field (field 6) asked for M replies.
struct IgnoreCountFault {
  long command = 0;  // 0: not set
  long count = 0;
};

// nul-in-reply=N:PLACE: reply message N carries one NUL byte. PLACE is a
// field index 0..63 (the NUL goes in front of that field's text, or right
// before the ETX when the reply has fewer fields), `last` (in front of the
// last field's text) or `etx` (between the last FS and the ETX). Places are
// counted in the first reply of the message.
struct NulFault {
  static constexpr long kLast = -1;
  static constexpr long kBeforeEtx = -2;
  long message = 0;  // 0: not set
  long place = 0;
};

// Puts the NUL of `fault` into the bytes of a reply message.
void insert_nul(std::string& bytes, const NulFault& fault);

struct Faults {
  std::optional<std::string> greeting;        // greeting=HEX: raw bytes sent instead of the greeting
  bool refuse = false;                        // refuse: 32-byte answer starting with 02
  bool refuse_short = false;                  // refuse-short: answer is 02 00 00 only
  std::optional<unsigned> blocksize;          // blocksize=N: answer N whatever was proposed
  long close_mid_block = 0;                   // close-mid-block=N (reply message N)
  long close_before_ack = 0;                  // close-before-ack=N (command N, several blocks)
  long close_after_command = 0;               // close-after-command=N
  long close_after_reply = 0;                 // close-after-reply=N
  long stall = 0;                             // stall=N
  long delay_ack_ms = 0;                      // delay-ack=MS
  long two_replies = 0;                       // two-replies=N (command N)
  long oversized_reply = 0;                   // oversized-reply=N (reply message N)
  long malformed_reply = 0;                   // malformed-reply=N
  long bad_block = 0;                         // bad-block=N
  long huge_block = 0;                        // huge-block=N
  long transfer_refuse = 0;                   // transfer-refuse=STATUS
  long transfer_close = 0;                    // transfer-close=K
  long transfer_bad_count = 0;                // transfer-bad-count=K
  long transfer_only = 0;                     // transfer-only=T: the transfer faults strike transfer T alone
  std::optional<unsigned> transfer_end_status;  // transfer-end-status=S
  ServerErrorFault server_error;              // server-error=N:CODE[:Q5[:Q6]]
  CommandErrorFault command_error;            // command-error=CMD:CODE[:K]
  IgnoreCountFault ignore_count;              // ignore-count=N:M
  NulFault nul_in_reply;                      // nul-in-reply=N:PLACE
};

// Adds one SPEC to `faults`; false with a message when it is not understood.
bool parse_fault(std::string_view spec, Faults& faults, std::string& error);

}  // namespace sim
