/*
 * Reads the command line into Options. --once stands alone, and every other option takes its value
 * either as --name=value or from the next argument; apply_value then checks and stores that value
 * by name. A repeated option overwrites the earlier one, except --fault, where each value is
 * passed to parse_fault with the same Faults.
 */
#include "options.h"

#include <string_view>

#include "util.h"

namespace sim {

const char* usage_text() {
  return "usage: simserver [--host 127.0.0.1] [--port N] [--mailbox DIR] [--log FILE] [--fault SPEC]...\n"
         "                 [--shutdown-in SECONDS] [--deliver DIR] [--dump-store FILE] [--once]\n";
}

static bool apply_value(std::string_view name, const std::string& value, Options& o, std::string& error) {
  if (name == "--host") {
    o.host = value;
  } else if (name == "--port") {
    std::optional<long> port = parse_long(value);
    // 0 is accepted and leaves the port to the kernel.
    if (!port || *port < 0 || *port > 65535) {
      error = "bad port '" + value + "'";
      return false;
    }
    o.port = static_cast<int>(*port);
  } else if (name == "--mailbox") {
    o.mailbox = value;
  } else if (name == "--log") {
    o.log_path = value;
  } else if (name == "--shutdown-in") {
    std::optional<long> seconds = parse_long(value);
    if (!seconds || *seconds < 1 || *seconds > 1000000000L) {
      error = "bad --shutdown-in '" + value + "' (1 to 1000000000 seconds)";
      return false;
    }
    o.shutdown_in = *seconds;
  } else if (name == "--deliver") {
    if (value.empty()) {
      error = "empty --deliver directory";
      return false;
    }
    o.deliver_dir = value;
  } else if (name == "--dump-store") {
    if (value.empty()) {
      error = "empty --dump-store file";
      return false;
    }
    o.dump_path = value;
  } else if (name == "--fault") {
    return parse_fault(value, o.faults, error);
  } else {
    error = "unknown option '" + std::string(name) + "'";
    return false;
  }
  return true;
}

bool parse_options(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--once") {
      options.once = true;
      continue;
    }
    std::size_t eq = arg.find('=');
    // Only an argument that starts with "--" and holds '=' is split there, so "--port=0" and
    // "--port 0" are the same; "x=1" goes the next-argument way and fails as unknown.
    if (arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      if (!apply_value(arg.substr(0, eq), std::string(arg.substr(eq + 1)), options, error)) return false;
      continue;
    }
    // An option name given as the last argument has no value to take.
    if (i + 1 >= argc) {
      error = "option '" + std::string(arg) + "' needs a value or is unknown";
      return false;
    }
    if (!apply_value(arg, argv[++i], options, error)) return false;
  }
  return true;
}

}  // namespace sim
