// What the emulator knows about one connection's session.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "scramble.h"

namespace sim {

// A read in progress (command 130): the lines to send and how many went.
struct ReadCursor {
  std::vector<std::string> lines;
  std::size_t pos = 0;
};

struct SessionState {
  long ref = 0;                 // session reference issued by command 100 (0 before)
  bool opened = false;          // a 100 reply has been sent
  std::string work_file;        // host work-file token (field 11 of the 100 reply)
  ScrambleKey key;              // made from work_file
  const User* user = nullptr;   // the logged-on user, nullptr before logon
  long user_folder_ref = 0;     // list reference of the user's root folder
  long next_list_ref = 1;       // next list reference to hand out
  std::set<std::string> issued;              // host file tokens issued to this session
  std::map<std::string, std::string> files;  // uploaded content by token
  std::uint32_t next_transfer = 1;           // transfer number of the next download
  std::map<long, long> lists;  // list reference -> object id in the user's store
  std::map<long, ReadCursor> reads;  // read list reference -> its lines (also in `lists`)
  long commands = 0;            // commands received so far on this connection
  std::map<long, long> commands_by_code;  // the same, per command code
  long reply_messages = 0;      // reply messages sent so far on this connection
  long transfers = 0;           // transfers (uploads and downloads) begun so far on this connection
};

}  // namespace sim
