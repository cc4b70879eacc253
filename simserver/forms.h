// The fixed form of commands: fields whose value the command set gives as a
// constant. A command that breaks its form is refused before anything else
// is looked at (server error 4003, qualifier 5 the field's index).
//
//   every command   field 2 "0"
//   100             1 "0", 3 "16", 5 "Motif Client Version A.01.01.00", 6 "1";
//                   7, 8, 10 free
//   101             3 "0"
//   102             3 "1", 6 "-1", 7 "", 8 "", 9 "0"; 4, 5 free
//   103             3 "1"
//   104             4, 5 free
//   105             4 "0" or "59", 11 "0"; 6, 7, 9, 10 free
//   110, 111        3 "0"
//   180             3 "0"; 4, 5, 6 free
//
// For the commands listed after "every command", a field from 3 on that
// the form does not name is empty, as are all fields after its last one.
#pragma once

#include <cstddef>
#include <optional>

#include "message.h"

namespace sim {

// The index of the first field of `command` that breaks its form, or
// nullopt when the form holds (or the code has no form beyond field 2).
std::optional<std::size_t> form_violation(const Command& command);

}  // namespace sim
