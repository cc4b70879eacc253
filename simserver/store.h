// The object store: every user's containers and items, kept across the
// sessions of one emulator run.
//
// Each client is served by a child process of its own, so the store lives
// in an anonymous in-memory file (memfd) that the server writes at start-up
// (from the fixture's DIR/store/<login> files) and that every command
// reading or changing the store locks (flock) and writes back when it
// changed something.  Nothing of it is on disk.
//
// The file starts with a generation number that every write raises.  Each
// process keeps the store it last parsed or wrote, with that generation,
// and parses the file again only when another process has written it since:
// a command that only reads costs a lock and an 8-byte read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

// ObjectType codes.
constexpr long kTypeInTray = -10;
constexpr long kTypeOutTray = -20;
constexpr long kTypePending = -30;
constexpr long kTypeCabinet = -40;
constexpr long kTypeRoot = -8;
constexpr long kTypeFolder = -101;
constexpr long kTypeMessage = -100;
constexpr long kTypeDL = 1166;
constexpr long kTypeText = 1167;

// Status bits.
constexpr long kStatusUnread = 0x20000;
constexpr long kStatusReadOnlyFolder = 0x4000;
constexpr long kStatusWasteBasket = 0x20000000;

struct Entry {
  long ref;  // ItemRef inside the container
  long id;   // object id
};

struct Object {
  long id = 0;
  long type = 0;
  long parent = 0;  // id of the container it is an entry of; 0 unplaced (or the root)
  std::string title;
  long created = 0;
  long attached = 0;
  long status = 0;
  long flags = 0;      // MessageFlagWord
  long companion = 0;  // companion settings word (status bits of a message)
  std::string creator;
  std::string deferral;  // deferral reference, "" none
  long deferred = 0;     // deferred-delivery date
  std::string content;   // text, or a distribution list as a record file
  std::vector<Entry> entries;
  long next_ref = 1;
  bool is_container() const { return type < 0; }
};

struct UserStore {
  std::string login;
  std::string password;  // set by a password change; "" the fixture's
  long root = 0;
  long next_id = 1;
  std::map<long, Object> objects;
  // Server-side settings (command 105).
  long waste_days = 7;
  std::string print_command = "lpr";
  long read_size = 100;
  // Server files by "number:action" (109 to 112).
  std::map<std::string, std::string> files;
  std::vector<std::string> printed;  // print commands stored, never run
  // Messages delivered to the In Tray during this run (mailing, the
  // delivery directory) since the user's last In Tray update (122).
  long new_mail = 0;

  Object* find(long id);
  Object& add(long type, const std::string& title, long parent_id);
  // Adds an existing object (already in objects) as an entry; returns the ItemRef.
  long place(long container_id, long object_id);
  void unplace(long object_id);
  long copy_deep(long object_id);  // a new unplaced copy
  void remove_deep(long object_id);
  long find_by_type(long type) const;  // a root entry of that type
  long waste_basket() const;
  long size_of(const Object& o) const;
};

struct Store {
  std::map<std::string, UserStore> users;  // by login
  long next_deferral = 1;
  UserStore* user(const std::string& login);
};

// The distribution-list record file helpers.
std::string record(long type, const std::string& body_after_16, unsigned char last_header_byte = 0);
std::string dl_file(const std::vector<std::pair<long, std::string>>& names);  // (category, ORName)
std::vector<std::pair<long, std::string>> dl_names(const std::string& file);  // (category, ORName)
std::string alternatives_file(const std::vector<std::string>& names);

// Fixture parsing: DIR/store/<login> for every login given.  False with an error.
bool load_store_fixture(const std::string& dir, const std::vector<std::string>& logins, Store& out,
                        std::string& error);

// A delivery's object lines (the format of DIR/store/<login>) added to `u`:
// only messages into the In Tray, each placed there with a new ItemRef.
// `first_line` numbers the first line of `text` in messages.  Fills
// `messages` with the new messages' ids and `status_given` with those whose
// status the text sets.  False with an error; `u` may then be half changed,
// so callers work on a copy.
bool add_delivery_lines(const std::string& text, int first_line, UserStore& u, std::vector<long>& messages,
                        std::vector<long>& status_given, std::string& error);

std::string serialize_store(const Store& store);
// The store as the tests read it after a run (README.md, "Store dump"):
// every user's settings, server files, stored print commands and every
// object reachable from the root, in tree order.
std::string dump_store(const Store& store);
void append_store(const Store& store, std::string& out);  // serialize_store appended to out
bool parse_store(const std::string& text, Store& out);

// The state file shared by the server's processes.
class StoreFile {
 public:
  // Creates the shared file from `store`; false with an error.
  bool create(const Store& store, std::string& error);
  void remove() const;
  bool valid() const { return !path_.empty(); }
  // Locks, brings this process's copy up to date, runs fn(store, changed)
  // on it, writes back when changed was set.  fn must leave the store as it
  // found it unless it sets changed (see forget()).
  void with(const std::function<void(Store&, bool&)>& fn) const;
  // Drops this process's copy: the next `with` parses the file again.  For a
  // caller whose fn changed the store and then decided not to keep it.
  void forget() const { cached_ = false; }

  // Low-level steps used by `with`.
  int lock() const;
  void unlock(int fd) const;
  // The generation in the file's header, 0 when unreadable.
  unsigned long long generation(int fd) const;
  bool load(int fd, Store& store) const;
  // Writes `store` with the next generation; returns that generation (0 on
  // failure).
  unsigned long long save(int fd, const Store& store) const;

 private:
  std::string path_;
  int fd_ = -1;
  // This process's copy and the generation of the file it matches.
  mutable Store cache_;
  mutable unsigned long long cache_generation_ = 0;
  mutable bool cached_ = false;
  mutable std::string buffer_;  // the text last written
};

}  // namespace sim
