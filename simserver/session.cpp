/*
 * Serves one connection from greeting to disconnect. handshake writes the greeting, reads the
 * 32-byte block-size proposal and answers it. serve then reads logical messages through a Link and
 * dispatches each one as a further-reply request (refused here), a transfer or a command. Commands
 * are counted in state_ and answered by run_command, and send_replies sends the series one message
 * at a time, waiting for a 52 after any reply that announces more. Most fault options are keyed to
 * the current command or reply-message number and close, stall or alter the exchange at that
 * point.
 */
#include "session.h"

#include <algorithm>
#include <ctime>

#include "commands.h"
#include "deliver.h"
#include "transfer.h"
#include "util.h"

namespace sim {

namespace {

constexpr std::size_t kProposalSize = 32;
constexpr std::size_t kOversizedReply = 5000;

bool proposal_well_formed(const unsigned char* p) {
  // Eight fixed header bytes, the size in bytes 8 and 9, and zero in bytes 10 through 31.
  static const unsigned char kHeader[8] = {0, 32, 0, 32, 0, 0, 0, 0};
  if (!std::equal(kHeader, kHeader + 8, p)) return false;
  return std::all_of(p + 10, p + kProposalSize, [](unsigned char c) { return c == 0; });
}

std::string proposal_answer(unsigned block_size) {
  // The answer keeps the same layout: header, the size through append_u16, then zero padding up to
  // 32 bytes.
  std::string answer = encode_header(BlockHeader{32, 32, 0, 0});
  append_u16(answer, block_size);
  answer.resize(kProposalSize, '\0');
  return answer;
}

}  // namespace

Session::Session(int fd, const Fixture& fixture, const Faults& faults, const Shutdown& shutdown, EventLog& log)
    : socket_(fd), fixture_(fixture), faults_(faults), shutdown_(shutdown), log_(log) {}

void Session::run() {
  log_.event({"connect"});
  unsigned block_size = 0;
  if (handshake(block_size)) {
    BlockChannel channel(socket_, block_size);
    Link link(channel, log_, faults_);
    serve(link);
  }
  log_.event({"disconnect"});
}

// ---- Handshake ----------------------------------------------------------

bool Session::handshake(unsigned& block_size) {
  unsigned proposed = 0;
  // Short-circuits, so each step runs only when the one before it succeeded.
  return send_greeting() && read_proposal(proposed) && answer_proposal(proposed, block_size);
}

bool Session::send_greeting() {
  std::string greeting = kGreeting;
  if (faults_.greeting) {
    log_.event({"fault", "greeting"});
    greeting = *faults_.greeting;
  }
  return socket_.write_all(greeting.data(), greeting.size()) == Io::Ok;
}

bool Session::read_proposal(unsigned& proposed) {
  unsigned char p[kProposalSize];
  std::size_t got = 0;
  Io r = socket_.read_exact(p, kProposalSize, &got);
  // A close before any byte of the proposal arrived is a plain disconnect and is not logged as an
  // error.
  if (r == Io::Eof && got > 0) log_.event({"protocol-error", "connection closed inside the block-size proposal"});
  if (r != Io::Ok) return false;
  // The size is read before the form is checked, so even a bad proposal has its size logged; bytes
  // 0x04 0x00 give 1024.
  proposed = (p[8] << 8) | p[9];
  log_.event({"proposal", std::to_string(proposed)});
  if (!proposal_well_formed(p)) {
    log_.event({"protocol-error", "block-size proposal is not header 32,32,0,0 + size + 22 zero bytes"});
    return false;
  }
  return true;
}

void Session::refuse(const char* fault, const std::string& answer) {
  log_.event({"fault", fault});
  // The socket is drained only when the whole refusal was written.
  if (socket_.write_all(answer.data(), answer.size()) == Io::Ok) socket_.drain();
}

bool Session::answer_proposal(unsigned proposed, unsigned& block_size) {
  if (faults_.refuse) {
    std::string answer(kProposalSize, '\0');
    answer[0] = STX;
    refuse("refuse", answer);
    return false;
  }
  if (faults_.refuse_short) {
    refuse("refuse-short", std::string("\x02\0\0", 3));
    return false;
  }
  // A proposal outside the range is moved to the nearest bound.
  unsigned clamped = std::clamp(proposed, kMinBlockSize, kMaxBlockSize);
  unsigned answered = clamped;
  if (faults_.blocksize) {
    log_.event({"fault", "blocksize"});
    answered = *faults_.blocksize;
  }
  log_.event({"blocksize", std::to_string(answered)});
  // A block size outside the protocol's range is only announced; the
  // emulator itself keeps to the clamped proposal.
  block_size = (answered >= kMinBlockSize && answered <= kMaxBlockSize) ? answered : clamped;
  std::string answer = proposal_answer(answered);
  return socket_.write_all(answer.data(), answer.size()) == Io::Ok;
}

// ---- Messages -----------------------------------------------------------

bool Session::abort_before_first_ack(Link& link, const std::string& first_block) {
  // Transfer messages never trigger this fault, and 0 turns it off. commands is raised only after
  // the message has been parsed, so the +1 targets the command now arriving.
  if (faults_.close_before_ack == 0 || is_transfer_message(first_block)) return false;
  if (state_.commands + 1 != faults_.close_before_ack) return false;
  link.fault("close-before-ack");
  return true;
}

void Session::serve(Link& link) {
  ReceiveHooks hooks;
  // The hook holds link by reference; link outlives this loop in run.
  hooks.before_first_ack = [this, &link](const std::string& first) { return abort_before_first_ack(link, first); };
  for (;;) {
    std::string message;
    if (link.receive(message, &hooks) != Io::Ok) return;
    if (!handle_message(link, message)) return;
  }
}

bool Session::handle_message(Link& link, const std::string& message) {
  if (is_more_request(message)) {
    log_.event({"more"});
    link.protocol_error("further-reply request while no further reply is announced");
    return false;
  }
  if (is_transfer_message(message)) return handle_transfer(link, message);
  return handle_command(link, message);
}

bool Session::handle_transfer(Link& link, const std::string& message) {
  TransferMessage first;
  std::string problem;
  if (!parse_transfer(message, first, problem)) {
    link.protocol_error(problem);
    return false;
  }
  TransferContext ctx{link, state_, fixture_};
  return run_transfer(ctx, first);
}

bool Session::handle_command(Link& link, const std::string& message) {
  Command command;
  std::string problem;
  if (!parse_command(message, command, problem)) {
    link.protocol_error(problem);
    return false;
  }
  // Counted only after a successful parse, so every fault keyed to a command number counts
  // well-formed commands only.
  ++state_.commands;
  log_.event("command", command.fields);
  // Pending deliveries are taken before each command is answered.
  take_deliveries(fixture_, log_);
  // close_after_command fires before any reply; close_after_reply below fires after the replies
  // were sent.
  if (state_.commands == faults_.close_after_command) {
    link.fault("close-after-command");
    return false;
  }
  if (state_.commands == faults_.stall) {
    // A server that hangs: the command is taken and never answered, and the
    // connection stays open until the client gives up on it.
    link.fault("stall");
    socket_.drain();
    return false;
  }
  if (!answer_command(link, command)) return false;
  if (state_.commands == faults_.close_after_reply) {
    link.fault("close-after-reply");
    return false;
  }
  return true;
}

bool Session::answer_command(Link& link, const Command& command) {
  // The server-error fault takes precedence over the other command faults and skips the count by
  // code.
  if (state_.commands == faults_.server_error.command) return send_replies(link, server_error_replies(link, command));
  // Count per code starting at 1, so the third command with code 131 gives 3.
  const long of_code = ++state_.commands_by_code[command.code];
  if (command.code == faults_.command_error.code && of_code == faults_.command_error.nth) {
    link.fault("command-error");
    Reply error(command.code, state_.ref);
    error.set_error(faults_.command_error.error);
    return send_replies(link, {error});
  }
  CommandContext ctx{state_, fixture_, shutdown_, log_};
  if (state_.commands == faults_.ignore_count.command) {
    // A server that does not keep to the count asked for.
    link.fault("ignore-count");
    Command counted = command;
    // Padded to seven fields so that field 6 exists; the client's count there is replaced.
    if (counted.fields.size() < 7) counted.fields.resize(7);
    counted.fields[6] = std::to_string(faults_.ignore_count.count);
    return send_replies(link, run_command(ctx, counted));
  }
  return send_replies(link, run_command(ctx, command));
}

// The server-error fault: the command is not carried out and its one reply
// carries the error.  Command 131 is the exception: its error reply announces
// a further reply (flag bit 0), and the command's own series of replies
// follows, one after each 52, as from a server that reports an error first
// and still sends what it had announced.
std::vector<Reply> Session::server_error_replies(Link& link, const Command& command) {
  link.fault("server-error");
  const ServerErrorFault& f = faults_.server_error;
  Reply error(command.code, state_.ref);
  error.set_error(f.error);
  error.set(5, f.qualifier5);
  error.set(6, f.qualifier6);
  std::vector<Reply> replies;
  if (command.code == 131) {
    error.set_flags(kFlagMoreReplies);
    replies.push_back(std::move(error));
    CommandContext ctx{state_, fixture_, shutdown_, log_};
    std::vector<Reply> series = run_command(ctx, command);
    replies.insert(replies.end(), series.begin(), series.end());
  } else {
    replies.push_back(std::move(error));
  }
  return replies;
}

// ---- Replies ------------------------------------------------------------

bool Session::send_replies(Link& link, const std::vector<Reply>& series) {
  // While a shutdown is pending every reply says so (flag bit 2).
  std::vector<Reply> replies = series;
  if (shutdown_.pending(std::time(nullptr))) {
    for (Reply& r : replies) {
      // The existing flags are kept, so flags 1 become 5.
      std::optional<long> flags = parse_long(r.fields.size() > 3 ? r.fields[3] : std::string());
      r.set_flags(static_cast<unsigned>(flags.value_or(0)) | kFlagShutdownPending);
    }
  }
  std::size_t next = 0;
  while (next < replies.size()) {
    std::size_t count = 1;
    // Only the first two replies of a series are joined, and only when the series has at least
    // two.
    if (next == 0 && replies.size() >= 2 && state_.commands == faults_.two_replies) {
      link.fault("two-replies");
      count = 2;
    }
    if (!send_reply_message(link, replies, next, count)) return false;
    next += count;
    // Only the last reply in the message is checked, so an announcement in the first of a joined
    // pair leads to no wait.
    if (replies[next - 1].more_follows() && !wait_for_more(link)) return false;
  }
  return true;
}

// The checks run in order, and only the first matching fault applies to the message.
FirstBlock Session::first_block_fault(Link& link, long number) {
  if (number == faults_.close_mid_block) {
    link.fault("close-mid-block");
    return FirstBlock::HalfThenClose;
  }
  if (number == faults_.bad_block) {
    link.fault("bad-block");
    return FirstBlock::TooShort;
  }
  if (number == faults_.huge_block) {
    link.fault("huge-block");
    return FirstBlock::TooLong;
  }
  return FirstBlock::Normal;
}

void Session::reshape_reply(Link& link, long number, std::string& bytes) {
  if (number == faults_.oversized_reply) {
    link.fault("oversized-reply");
    // The text is cut at its first ETX, padded with x to 4998 bytes and closed with FS ETX, which
    // makes exactly 5000 bytes.
    bytes.erase(bytes.find(ETX));
    bytes.resize(kOversizedReply - 2, 'x');
    bytes += std::string{FS, ETX};
  }
  if (number == faults_.malformed_reply) {
    link.fault("malformed-reply");
    bytes[0] = 'X';
  }
  if (number == faults_.nul_in_reply.message) {
    link.fault("nul-in-reply");
    insert_nul(bytes, faults_.nul_in_reply);
  }
}

bool Session::send_reply_message(Link& link, const std::vector<Reply>& replies, std::size_t first,
                                 std::size_t count) {
  // Reply messages are numbered from 1 across the connection, and every reply-message fault
  // matches this one number.
  long number = ++state_.reply_messages;
  FirstBlock spoil = first_block_fault(link, number);
  std::string bytes;
  for (std::size_t i = first; i < first + count; ++i) bytes += build_reply(replies[i].fields);
  reshape_reply(link, number, bytes);
  for (std::size_t i = first; i < first + count; ++i) log_.event("reply", replies[i].fields);
  // Link::send reports Io::Abandoned as Io::Ok, so an abandoned message still counts as sent.
  return link.send(bytes, spoil) == Io::Ok;
}

bool Session::wait_for_more(Link& link) {
  std::string message;
  if (link.receive(message) != Io::Ok) return false;
  // Anything but 52 after an announced further reply ends the connection.
  if (!is_more_request(message)) {
    link.protocol_error("expected the further-reply request 52");
    return false;
  }
  log_.event({"more"});
  return true;
}

}  // namespace sim
