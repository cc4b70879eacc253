// The mailbox fixture: a directory with one file (or folder) per concern.
//
//   users   one user per line: login TAB ORName TAB password TAB full name
//           (fields may use the escapes of the event log: \\ \t \n \xHH,
//           so the ORName separator 0x1D is written \x1d); blank lines and
//           lines starting with '#' are ignored.
//   files/  plain files offered for download as host file "fixture:NAME".
//   intray-new  the number of new In Tray messages (command 110); optional,
//           0 when missing.
//   names   the name directory of name checks besides the users' ORNames.
//   store/  each user's objects and server files (store.h, README.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace sim {

struct User {
  std::string login;
  std::string orname;  // wire form, fields separated by 0x1D
  std::string password;
  std::string full_name;
};

class Fixture {
 public:
  // Loads DIR/users.  An empty dir gives an empty fixture (nobody can log on).
  bool load(const std::string& dir, std::string& error);

  // The user whose ORName (or, as a one-field name, login) matches,
  // ignoring ASCII case; nullptr when none does.
  const User* find_user(std::string_view orname) const;

  // Reads DIR/files/NAME for the host name "fixture:NAME".  Returns the
  // transfer status: 0 read, 2 no such file, 4 name not acceptable.
  unsigned read_file(std::string_view name, std::string& content) const;

  // The number of new In Tray messages (DIR/intray-new, 0 without it).
  long intray_new() const { return intray_new_; }

  const std::vector<User>& users() const { return users_; }
  const User* find_login(std::string_view login) const;
  // The name directory of name checks: every user's ORName, then the
  // ORNames of DIR/names (one a line, log escapes, '#' comments).
  std::vector<std::string> directory() const;

  // Builds the object store from DIR/store/<login> and writes the state
  // file that the server's processes share; false with an error.
  bool open_store(std::string& error);
  const StoreFile& store() const { return store_; }
  // The delivery directory of --deliver ("" none); see deliver.h.
  void set_deliver_dir(const std::string& dir) { deliver_dir_ = dir; }
  const std::string& deliver_dir() const { return deliver_dir_; }
  void remove_store() const { store_.remove(); }

 private:
  bool parse_user_line(const std::string& line, int number, std::string& error);
  bool load_intray_new(std::string& error);
  std::string dir_;
  std::vector<User> users_;
  long intray_new_ = 0;
  StoreFile store_;
  std::string deliver_dir_;
};

constexpr std::string_view kFixturePrefix = "fixture:";

}  // namespace sim
