// One client connection from greeting to close: the block-size exchange,
// then commands and their replies, the further-reply requests and file
// transfers, with the scripted faults applied along the way.
#pragma once

#include <string>
#include <vector>

#include "eventlog.h"
#include "faults.h"
#include "fixture.h"
#include "link.h"
#include "message.h"
#include "shutdown.h"
#include "state.h"
#include "wire.h"

namespace sim {

constexpr unsigned kMinBlockSize = 256;
constexpr unsigned kMaxBlockSize = 4104;

class Session {
 public:
  Session(int fd, const Fixture& fixture, const Faults& faults, const Shutdown& shutdown, EventLog& log);
  // Serves the connection until it ends; does not close the descriptor.
  void run();

 private:
  // Handshake.
  bool handshake(unsigned& block_size);
  bool send_greeting();
  bool read_proposal(unsigned& proposed);
  bool answer_proposal(unsigned proposed, unsigned& block_size);
  void refuse(const char* fault, const std::string& answer);

  // Messages.
  void serve(Link& link);
  bool handle_message(Link& link, const std::string& message);
  bool handle_command(Link& link, const std::string& message);
  bool answer_command(Link& link, const Command& command);
  bool handle_transfer(Link& link, const std::string& message);
  std::vector<Reply> server_error_replies(Link& link, const Command& command);
  bool abort_before_first_ack(Link& link, const std::string& first_block);

  // Replies.
  bool send_replies(Link& link, const std::vector<Reply>& replies);
  bool send_reply_message(Link& link, const std::vector<Reply>& replies, std::size_t first, std::size_t count);
  FirstBlock first_block_fault(Link& link, long number);
  void reshape_reply(Link& link, long number, std::string& bytes);
  bool wait_for_more(Link& link);

  Socket socket_;
  const Fixture& fixture_;
  const Faults& faults_;
  const Shutdown& shutdown_;
  EventLog& log_;
  SessionState state_;
};

}  // namespace sim
