/*
 * Parses and builds transfer messages and runs the put and get dialogues that a put or get request
 * starts. parse_transfer checks each client message's length by type before filling a
 * TransferMessage, and the build_ functions produce the server's answer, end and data messages. An
 * upload answers the put, then acknowledges each data message until an end message stores or drops
 * the file. A download answers the first get with a transfer number, requires a matching second
 * get, then sends data messages one per client answer and closes with an end message. Fault
 * settings from the link can refuse, cut short or distort either dialogue, for every transfer or
 * only for the one counted in state.transfers.
 */
#include "transfer.h"

#include <algorithm>

#include "message.h"
#include "util.h"

namespace sim {

namespace {

// The host name field spans bytes 8 to 135, so the flags follow at byte 136.
constexpr std::size_t kNameStart = 8;
constexpr std::size_t kNameBytes = 128;
// An upload whose accumulated data would pass 64 MiB is stopped with status 5.
constexpr std::size_t kMaxStoredFile = 64u * 1024 * 1024;

// Called only after the length check, so m is 142 bytes for a put and 138 for a get, and the reads
// at 136 and 138 stay in range. The name is everything before the first NUL. A name that fills all
// 128 bytes with no NUL is refused.
bool parse_request(const std::string& m, TransferMessage& out, std::string& problem) {
  std::size_t nul = m.find('\0', kNameStart);
  if (nul == std::string::npos || nul >= kNameStart + kNameBytes) {
    problem = "host file name is not NUL-terminated within 128 bytes";
    return false;
  }
  out.name = m.substr(kNameStart, nul - kNameStart);
  out.flags = read_u16(m, kNameStart + kNameBytes);
  if (out.type == kPut && m.compare(138, 4, std::string("\0\0\1\0", 4)) != 0) {
    problem = "put request bytes 138-141 are not 00 00 01 00";
    return false;
  }
  return true;
}

// Zero marks a type no client sends: the server's data (type 3) or an unknown type. For client
// data the length comes from the declared count, so count 100 means 110 bytes. A message too short
// to carry a count gets 10, so it always fails the size comparison.
std::size_t expected_length(unsigned type, const std::string& m) {
  switch (type) {
    case kPut: return 142;
    case kGet: return 138;
    case kEnd:
    case kAnswer: return 12;
    case kClientData: return m.size() >= 10 ? read_u16(m, 8) + 10u : 10;
    default: return 0;
  }
}

}  // namespace

bool parse_transfer(const std::string& m, TransferMessage& out, std::string& problem) {
  // Reset first so that a failed parse leaves no fields from an earlier message.
  out = TransferMessage();
  if (!is_transfer_message(m) || m.size() < 8) {
    problem = "transfer message shorter than 8 bytes";
    return false;
  }
  out.type = read_u16(m, 6);
  std::size_t want = expected_length(out.type, m);
  if (want == 0) {
    problem = "transfer message of type " + std::to_string(out.type) + " from the client";
  } else if (out.type == kClientData && m.size() >= 10 && read_u16(m, 8) > kMaxTransferData) {
    problem = "data message count " + std::to_string(read_u16(m, 8)) + " above 4086";
  } else if (m.size() != want) {
    problem = "transfer message of type " + std::to_string(out.type) + " is " + std::to_string(m.size()) +
              " bytes, expected " + std::to_string(want);
  } else if (out.type == kPut || out.type == kGet) {
    return parse_request(m, out, problem);
  } else {
    // For end and answer messages, code and detail are the 16-bit words at 8 and 10. For client
    // data, code is the count and detail reads the first two data bytes, or 0 when there are
    // fewer.
    if (out.type == kClientData) out.data = m.substr(10);
    out.code = read_u16(m, 8);
    out.detail = read_u16(m, 10);
    return true;
  }
  return false;
}

// Example: a first get with flags 0x18 drops 8 and then the cancel flag, leaving 0, which is
// valid. A first get with flags 4 lacks 8 and fails. Flags 5 fail because they combine two kinds.
bool request_flags_valid(unsigned flags, bool first_get) {
  if (first_get) {
    if (!(flags & kGetFirstFlag)) return false;
    flags &= ~kGetFirstFlag;
  }
  const unsigned kind = flags & ~kCancelFlag;
  return kind == 0 || kind == 1 || kind == 4;
}

static std::string start(unsigned type) {
  std::string m = kTransferMarker;
  append_u16(m, type);
  return m;
}

std::string build_answer(unsigned status, unsigned detail) {
  std::string m = start(kAnswer);
  append_u16(m, status);
  append_u16(m, detail);
  return m;
}

std::string build_first_answer(unsigned status, std::uint32_t transfer_number) {
  std::string m = build_answer(status, 0);
  append_u32(m, transfer_number);
  return m;
}

std::string build_end(unsigned code, unsigned detail) {
  std::string m = start(kEnd);
  append_u16(m, code);
  append_u16(m, detail);
  return m;
}

std::string build_data(const std::string& data, unsigned declared_count) {
  std::string m = start(kServerData);
  append_u16(m, declared_count);
  return m + data;
}

// ---- The dialogue -------------------------------------------------------

namespace {

// Receives the next transfer message; false (logged) when the link fails,
// the message is not a transfer message or it is malformed.
bool receive_transfer(TransferContext& ctx, TransferMessage& out) {
  std::string m;
  if (ctx.link.receive(m) != Io::Ok) return false;
  std::string problem;
  if (!is_transfer_message(m)) {
    ctx.link.protocol_error("a command or request arrived during a transfer");
    return false;
  }
  if (!parse_transfer(m, out, problem)) {
    ctx.link.protocol_error(problem);
    return false;
  }
  return true;
}

bool expect_type(TransferContext& ctx, const TransferMessage& m, unsigned type, const char* during) {
  if (m.type == type) return true;
  ctx.link.protocol_error("transfer message of type " + std::to_string(m.type) + " during " + during);
  return false;
}

void log_end(TransferContext& ctx, unsigned code, std::size_t bytes) {
  ctx.link.log().event({"transfer-end", std::to_string(code), std::to_string(bytes)});
}

// A client message the protocol does not define: logged, and the transfer
// is refused with status 4.
void log_malformed(TransferContext& ctx, const std::string& what) {
  ctx.link.log().event({"malformed-transfer", what});
}

// Whether the transfer faults strike the transfer under way: every one, or
// with transfer-only=T the T-th of the connection alone.
bool transfer_struck(const TransferContext& ctx) {
  // run_transfer numbers transfers from 1 before either dialogue starts, so transfer-only=2
  // strikes the second put or get of the connection.
  const long only = ctx.link.faults().transfer_only;
  return only == 0 || only == ctx.state.transfers;
}

// The refusal fault, or 4 before logon; 0 lets the request through.
unsigned forced_status(TransferContext& ctx) {
  // The refusal fault is checked before the logon test, so its status replaces 4 even for a user
  // who is not logged on.
  if (ctx.link.faults().transfer_refuse != 0 && transfer_struck(ctx)) {
    ctx.link.fault("transfer-refuse");
    return static_cast<unsigned>(ctx.link.faults().transfer_refuse);
  }
  return ctx.state.user ? 0 : kStatusRefused;
}

unsigned upload_status(TransferContext& ctx, const TransferMessage& put) {
  if (!request_flags_valid(put.flags, false)) {
    log_malformed(ctx, "put flags " + std::to_string(put.flags));
    return kStatusRefused;
  }
  unsigned forced = forced_status(ctx);
  if (forced != 0) return forced;
  // Only names in state.issued may be uploaded; any other name is refused.
  return ctx.state.issued.count(put.name) ? 0 : kStatusRefused;
}

unsigned download_source(TransferContext& ctx, const std::string& name, std::string& content) {
  unsigned forced = forced_status(ctx);
  if (forced != 0) return forced;
  // Names with the fixture prefix skip the issued check and are read from the fixture, whose
  // read_file gives the status.
  if (name.rfind(kFixturePrefix, 0) == 0) return ctx.fixture.read_file(name.substr(kFixturePrefix.size()), content);
  if (!ctx.state.issued.count(name)) return kStatusRefused;
  auto it = ctx.state.files.find(name);
  // An issued name with nothing uploaded yet answers 2 rather than 4.
  if (it == ctx.state.files.end()) return kStatusNoSuchFile;
  content = it->second;
  return 0;
}

bool finish_upload(TransferContext& ctx, const TransferMessage& put, const TransferMessage& end, std::string& data) {
  // A bad end message refuses the transfer with status 4 but keeps the connection, and the
  // uploaded data is dropped.
  if ((end.code != kEndComplete && end.code != kEndCancelled) || end.detail != 0) {
    log_malformed(ctx, "end code " + std::to_string(end.code) + " detail " + std::to_string(end.detail));
    log_end(ctx, kStatusRefused, data.size());
    return ctx.link.send(build_answer(kStatusRefused, 0)) == Io::Ok;
  }
  log_end(ctx, end.code, data.size());
  // A later complete upload of the same name replaces the stored content. A cancelled one leaves
  // any earlier content in place.
  if (end.code == kEndComplete) ctx.state.files[put.name] = std::move(data);
  unsigned status = 0;
  // The fault changes only the status sent; a completed file has already been stored.
  if (ctx.link.faults().transfer_end_status) {
    ctx.link.fault("transfer-end-status");
    status = *ctx.link.faults().transfer_end_status;
  }
  return ctx.link.send(build_answer(status, 0)) == Io::Ok;
}

bool upload(TransferContext& ctx, const TransferMessage& put) {
  ctx.link.log().event({"put", put.name, std::to_string(put.flags)});
  unsigned status = upload_status(ctx, put);
  // The answer goes out whatever the status. A refusal ends the transfer here while the connection
  // stays open.
  if (ctx.link.send(build_answer(status, 0)) != Io::Ok) return false;
  if (status != 0) {
    log_end(ctx, status, 0);
    return true;
  }
  std::string data;
  // count numbers the client's data messages from 1, the same numbering the transfer-close setting
  // uses.
  for (long count = 1;; ++count) {
    TransferMessage m;
    if (!receive_transfer(ctx, m)) return false;
    if (m.type == kEnd) return finish_upload(ctx, put, m, data);
    if (!expect_type(ctx, m, kClientData, "an upload")) return false;
    // The close fault drops the connection on receiving that data message, before it is added or
    // acknowledged.
    if (count == ctx.link.faults().transfer_close && transfer_struck(ctx)) {
      ctx.link.fault("transfer-close");
      return false;
    }
    // Status 5 ends the upload after this message, nothing is stored, and the connection stays
    // open if the answer is sent.
    if (data.size() + m.data.size() > kMaxStoredFile) {
      log_end(ctx, kStatusTooLarge, data.size());
      return ctx.link.send(build_answer(kStatusTooLarge, 0)) == Io::Ok;
    }
    data += m.data;
    // Each data message is acknowledged with status 0 before the next one is read.
    if (ctx.link.send(build_answer(0, 0)) != Io::Ok) return false;
  }
}

// A download needs two get requests. The second must repeat the first's name and its flags without
// 8, or the connection closes.
bool second_get_matches(TransferContext& ctx, const TransferMessage& first) {
  TransferMessage m;
  if (!receive_transfer(ctx, m) || !expect_type(ctx, m, kGet, "a download, awaiting the second get request")) {
    return false;
  }
  if (m.name != first.name || m.flags != (first.flags & ~kGetFirstFlag)) {
    ctx.link.protocol_error("second get request differs from the first in name or flags");
    return false;
  }
  return true;
}

std::string data_message(TransferContext& ctx, const std::string& chunk, long number) {
  unsigned count = static_cast<unsigned>(chunk.size());
  if (number == ctx.link.faults().transfer_bad_count && transfer_struck(ctx)) {
    ctx.link.fault("transfer-bad-count");
    // Declares one byte more than the chunk holds, or one less when the chunk already has the
    // maximum of 4086 bytes: 100 bytes are declared as 101, and 4086 as 4085.
    count = count < kMaxTransferData ? count + 1 : count - 1;
  }
  return build_data(chunk, count);
}

// How the data messages of a download ended: every one answered "go on",
// the client cancelled (status 31), or it answered what no client may.
enum class Answered { All, Cancelled, Malformed };

// Sends the data messages; `sent` tells how many data bytes went out.
bool send_content(TransferContext& ctx, const std::string& content, Answered& answered, std::size_t& sent) {
  answered = Answered::All;
  sent = 0;
  long number = 0;
  // Content goes out in chunks of up to 4086 bytes, each waiting for the client's answer, so 10000
  // bytes make messages of 4086, 4086 and 1828 bytes. Empty content sends no data message.
  for (std::size_t pos = 0; pos < content.size(); pos += kMaxTransferData) {
    ++number;
    std::string chunk = content.substr(pos, kMaxTransferData);
    if (ctx.link.send(data_message(ctx, chunk, number)) != Io::Ok) return false;
    sent += chunk.size();
    TransferMessage answer;
    if (!receive_transfer(ctx, answer) || !expect_type(ctx, answer, kAnswer, "a download")) return false;
    // The close fault strikes after the client has answered that numbered data message.
    if (number == ctx.link.faults().transfer_close && transfer_struck(ctx)) {
      ctx.link.fault("transfer-close");
      return false;
    }
    // A malformed answer or a cancel stops sending but still returns true, so download closes the
    // transfer with an end message.
    if (answer.detail != 0 || (answer.code != 0 && answer.code != kEndCancelled)) {
      log_malformed(ctx, "answer status " + std::to_string(answer.code) + " detail " + std::to_string(answer.detail));
      answered = Answered::Malformed;
      return true;
    }
    if (answer.code == kEndCancelled) {
      answered = Answered::Cancelled;
      return true;
    }
  }
  return true;
}

bool download(TransferContext& ctx, const TransferMessage& get) {
  // Only a first get may start a download; a get without flag 8 here closes the connection.
  if (!(get.flags & kGetFirstFlag)) {
    ctx.link.protocol_error("get request without flag 8 where a download begins");
    return false;
  }
  ctx.link.log().event({"get", get.name, std::to_string(get.flags)});
  std::string content;
  unsigned status = kStatusRefused;
  if (request_flags_valid(get.flags, true)) {
    status = download_source(ctx, get.name, content);
  } else {
    log_malformed(ctx, "get flags " + std::to_string(get.flags));
  }
  // The first answer carries a transfer number even when it refuses, and the dialogue still waits
  // for the second get before ending.
  if (ctx.link.send(build_first_answer(status, ctx.state.next_transfer++)) != Io::Ok) return false;
  if (!second_get_matches(ctx, get)) return false;
  unsigned code = status;
  Answered answered = Answered::All;
  std::size_t sent = 0;
  // Data is sent only when the request was accepted. Otherwise the end message carries the refusal
  // or no-such-file status.
  if (status == 0 && !send_content(ctx, content, answered, sent)) return false;
  if (answered == Answered::Cancelled) {
    code = kEndCancelled;
  } else if (answered == Answered::Malformed) {
    code = kStatusRefused;
  } else if (status == 0 && ctx.link.faults().transfer_end_status) {
    ctx.link.fault("transfer-end-status");
    code = *ctx.link.faults().transfer_end_status;
  }
  if (ctx.link.send(build_end(code, 0)) != Io::Ok) return false;
  log_end(ctx, code, sent);
  return true;
}

}  // namespace

bool run_transfer(TransferContext& ctx, const TransferMessage& first) {
  // Only puts and gets are counted, so a stray message does not shift the transfer-only numbering.
  if (first.type == kPut || first.type == kGet) ++ctx.state.transfers;
  if (first.type == kPut) return upload(ctx, first);
  if (first.type == kGet) return download(ctx, first);
  ctx.link.protocol_error("transfer message of type " + std::to_string(first.type) + " outside a transfer");
  return false;
}

}  // namespace sim
