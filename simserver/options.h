// Command line:
//   simserver [--host 127.0.0.1] [--port N] [--mailbox DIR] [--log FILE]
//             [--fault SPEC]... [--shutdown-in SECONDS] [--deliver DIR] [--once]
#pragma once

#include <string>

#include "faults.h"

namespace sim {

struct Options {
  std::string host = "127.0.0.1";
  int port = -1;  // -1: the "amberlin" service, else 5150
  std::string mailbox;
  std::string log_path;
  Faults faults;
  long shutdown_in = 0;  // seconds from start-up to a scheduled shutdown; 0 none
  bool once = false;
  std::string deliver_dir;  // mail delivered while running (deliver.h); "" none
  std::string dump_path;    // the store written here when the server ends (store.h); "" none
};

// False with a message on a bad command line.
bool parse_options(int argc, char** argv, Options& options, std::string& error);

const char* usage_text();

}  // namespace sim
