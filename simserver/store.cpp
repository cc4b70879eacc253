/*
 * Builds, edits and persists each user's store of objects for the emulator. Binary record files
 * (distribution lists and alternatives) are packed and unpacked with big-endian helpers. UserStore
 * keeps objects in a map by id, where containers list their children as (ref, id) entries. The
 * fixture loader gives each login a skeleton and then fills it from tab-separated object lines.
 * The whole store is written as escaped tab-separated lines into one in-memory file, created
 * before the server forks; StoreFile::with then locks that file, reloads it only when its
 * generation header has changed, runs the caller's edit and saves when the caller marks a change.
 */
#include "store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eventlog.h"
#include "util.h"

namespace sim {

namespace {

// Always returns at least one part: "" gives one empty part and "a\t\tb" gives "a", "", "b"; for
// the last part, at is npos and substr clamps the length to the rest of the line.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = line.find(sep, start);
    parts.push_back(line.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Parses base 10 with no error check: non-numeric text gives 0 and trailing text is ignored, so
// "12x" gives 12.
long to_long(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

// Writes v big-endian into bytes that must already exist, e.g. 0x01020304 becomes 01 02 03 04; the
// string is never grown.
void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}
// Only the low 16 bits of v are written, high byte first.
void put_u16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>((v >> 8) & 0xff);
  s[at + 1] = static_cast<char>(v & 0xff);
}
// The unsigned char cast keeps bytes of 0x80 and above from sign-extending into the higher bits.
std::uint32_t get_u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Eight bytes: 12345678 then 1, both big-endian; dl_names checks only the first word.
std::string file_header() {
  std::string h(8, '\0');
  put_u32(h, 0, 12345678);
  put_u32(h, 4, 1);
  return h;
}

}  // namespace

// ---- record files ----

std::string record(long type, const std::string& body, unsigned char last_header_byte) {
  // A 16-byte header followed by the body; the length word counts header and body (a 20-byte body
  // gives 36), the type follows it, bytes 8 to 14 stay zero and byte 15 takes last_header_byte.
  std::string r(16, '\0');
  r += body;
  put_u32(r, 0, static_cast<std::uint32_t>(r.size()));
  put_u32(r, 4, static_cast<std::uint32_t>(type));
  r[15] = static_cast<char>(last_header_byte);
  return r;
}

// Layout: the file header, a type 1100 record, a type 20010 record holding the name counts, then
// one record per name whose type is the name's category.
std::string dl_file(const std::vector<std::pair<long, std::string>>& names) {
  std::string out = file_header();
  std::string head(20, '\0');
  put_u16(head, 0, 1);
  put_u16(head, 4, 2);
  put_u16(head, 6, 1000);
  out += record(1100, head, 40);
  std::string count(20, '\0');
  unsigned per[4] = {0, 0, 0, 0};
  for (const auto& n : names) {
    // Category index from the record type: 22000 gives 0, 22100 gives 1, 22200 gives 2, 22300
    // gives 3; any type from 22000 to 22399 lands in a slot, others are counted only in the total
    // at offset 4.
    long c = (n.first - 22000) / 100;
    if (c >= 0 && c < 4) ++per[c];
  }
  put_u16(count, 4, static_cast<unsigned>(names.size()));
  for (int i = 0; i < 4; ++i) put_u16(count, 6 + 2 * i, per[i]);
  out += record(20010, count, 40);
  for (const auto& n : names) {
    std::string body(8, '\0');  // 16..23: zero, acknowledgement word 0
    // The 8 zero bytes put the name at record offset 24, where dl_names reads it; the NUL ends it.
    body += n.second;
    body += '\0';
    out += record(n.first, body, 0);
  }
  return out;
}

// Reads back the names that dl_file writes; a wrong first header word gives an empty list, and a
// damaged record ends the walk, keeping the names found before it.
std::vector<std::pair<long, std::string>> dl_names(const std::string& file) {
  std::vector<std::pair<long, std::string>> names;
  if (file.size() < 8 || get_u32(file, 0) != 12345678) return names;
  std::size_t at = 8;
  while (at + 16 <= file.size()) {
    std::uint32_t len = get_u32(file, at);
    std::uint32_t type = get_u32(file, at + 4);
    // A length below 16 would never move the walk forward, and one running past the end would read
    // outside the file.
    if (len < 16 || at + len > file.size()) break;
    // Only name records are kept, and len > 24 requires at least one byte after the 8 zero bytes.
    if (type >= 22000 && type <= 22300 && len > 24) {
      std::string name = file.substr(at + 24, len - 24);
      // Worked case: name "ann" gives len 16+8+4 = 28, so substr yields "ann\0" and the cut leaves
      // "ann".
      std::size_t nul = name.find('\0');
      if (nul != std::string::npos) name.resize(nul);
      names.emplace_back(static_cast<long>(type), name);
    }
    at += len;
  }
  return names;
}

// The same record layout as dl_file's name records, each of type 22500, with no leading count
// records.
std::string alternatives_file(const std::vector<std::string>& names) {
  std::string out = file_header();
  for (const std::string& n : names) {
    std::string body(8, '\0');
    body += n;
    body += '\0';
    out += record(22500, body, 0);
  }
  return out;
}

// ---- the model ----

Object* UserStore::find(long id) {
  // The pointer stays valid across later inserts into the map, but not once that object is erased.
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second;
}

// Ids come from next_id and never repeat within one store; a parent_id of 0 leaves the object
// unplaced, as the root is.
Object& UserStore::add(long type, const std::string& title, long parent_id) {
  Object o;
  o.id = next_id++;
  o.type = type;
  o.title = title;
  o.created = static_cast<long>(std::time(nullptr));
  long id = o.id;
  // The map holds a copy of o, so place() below updates the stored object and the reference
  // returned is the map's.
  objects[id] = o;
  if (parent_id) place(parent_id, id);
  return objects[id];
}

// Refs count up from the container's next_ref and are not reused after unplace; returns 0,
// changing nothing, if either object is missing.
long UserStore::place(long container_id, long object_id) {
  Object* c = find(container_id);
  Object* o = find(object_id);
  if (!c || !o) return 0;
  long ref = c->next_ref++;
  c->entries.push_back({ref, object_id});
  o->parent = container_id;
  o->attached = static_cast<long>(std::time(nullptr));
  return ref;
}

// Removes only the first entry naming the object and clears its parent; an object without a parent
// is left as it is.
void UserStore::unplace(long object_id) {
  Object* o = find(object_id);
  if (!o || !o->parent) return;
  if (Object* c = find(o->parent)) {
    for (auto it = c->entries.begin(); it != c->entries.end(); ++it) {
      if (it->id == object_id) {
        c->entries.erase(it);
        break;
      }
    }
  }
  o->parent = 0;
}

// Copies the whole subtree with fresh ids; the copy has no parent and keeps the source's refs, so
// paths inside it match the original.
long UserStore::copy_deep(long object_id) {
  Object* src = find(object_id);
  if (!src) return 0;
  Object copy = *src;
  copy.id = next_id++;
  copy.parent = 0;
  copy.entries.clear();
  copy.next_ref = 1;
  long id = copy.id;
  std::vector<Entry> children = src->entries;
  objects[id] = copy;
  for (const Entry& e : children) {
    long child = copy_deep(e.id);
    Object& me = objects[id];
    me.entries.push_back({e.ref, child});
    // next_ref ends past the largest copied ref, e.g. refs 1 and 4 give 5, so later placements
    // cannot collide.
    if (e.ref >= me.next_ref) me.next_ref = e.ref + 1;
    objects[child].parent = id;
  }
  return id;
}

// Detaches the object from its parent, then deletes its subtree, children before the object
// itself.
void UserStore::remove_deep(long object_id) {
  Object* o = find(object_id);
  if (!o) return;
  unplace(object_id);
  // Each child's unplace erases from this object's entries, so the loop must run over a copy.
  std::vector<Entry> children = o->entries;
  for (const Entry& e : children) remove_deep(e.id);
  objects.erase(object_id);
}

// Searches only the root's direct entries, in entry order, and returns the first match; 0 when
// there is no root or no match.
long UserStore::find_by_type(long type) const {
  auto r = objects.find(root);
  if (r == objects.end()) return 0;
  for (const Entry& e : r->second.entries) {
    auto it = objects.find(e.id);
    if (it != objects.end() && it->second.type == type) return e.id;
  }
  return 0;
}

// Looks at every object in id order at any depth; the first holding the waste-basket status bit
// wins.
long UserStore::waste_basket() const {
  for (const auto& [id, o] : objects) {
    if (o.status & kStatusWasteBasket) return id;
  }
  return 0;
}

// Containers count their entries, except messages, which add up their parts' sizes recursively;
// anything else is its content length. A message holding a 3-byte text and a 60-byte list gives
// 63.
long UserStore::size_of(const Object& o) const {
  if (o.is_container()) {
    if (o.type != kTypeMessage) return static_cast<long>(o.entries.size());
    long total = 0;
    for (const Entry& e : o.entries) {
      auto it = objects.find(e.id);
      if (it != objects.end()) total += size_of(it->second);
    }
    return total;
  }
  return static_cast<long>(o.content.size());
}

UserStore* Store::user(const std::string& login) {
  auto it = users.find(login);
  return it == users.end() ? nullptr : &it->second;
}

// ---- the fixture ----

namespace {

// A new user's skeleton: root, In Tray, Out Tray, Pending, Filing Cabinet
// with the Waste Basket.
void make_skeleton(UserStore& u) {
  // The root takes the login as title; add() with parent 0 leaves it unplaced.
  Object& root = u.add(kTypeRoot, u.login, 0);
  u.root = root.id;
  long r = u.root;
  u.add(kTypeInTray, "In Tray", r);
  u.add(kTypeOutTray, "Out Tray", r);
  u.add(kTypePending, "Pending", r);
  long cab = u.add(kTypeCabinet, "Filing Cabinet", r).id;
  // The Waste Basket lives in the Filing Cabinet and is found later by its status bit, not by
  // title.
  Object& waste = u.add(kTypeFolder, "Waste Basket", cab);
  waste.status = kStatusWasteBasket;
}

// A path is a top-level name, then folder titles separated by '/', e.g. "Filing Cabinet/Work";
// returns 0 if any step is missing.
long find_container(UserStore& u, const std::string& path) {
  std::vector<std::string> parts = split(path, '/');
  long at = 0;
  const std::map<std::string, long> tops = {{"In Tray", kTypeInTray},
                                            {"Out Tray", kTypeOutTray},
                                            {"Pending", kTypePending},
                                            {"Filing Cabinet", kTypeCabinet}};
  // split always returns at least one part, so parts[0] exists even for an empty path.
  auto top = tops.find(parts[0]);
  if (top == tops.end()) return 0;
  at = u.find_by_type(top->second);
  for (std::size_t i = 1; i < parts.size() && at; ++i) {
    long next = 0;
    for (const Entry& e : u.find(at)->entries) {
      Object* o = u.find(e.id);
      // The loop does not stop at a match, so of two folders with the same title the later entry
      // wins; messages and other types are never matched.
      if (o && o->type == kTypeFolder && o->title == parts[i]) next = e.id;
    }
    at = next;
  }
  return at;
}

// Names are gathered while lines are read and the list's content is built only at the end, so name
// lines apply to the latest list whenever they come.
struct DlBuild {
  long object = 0;
  std::vector<std::pair<long, std::string>> names;
};

// What a delivery may hold and what it added; nullptr for a fixture file.
struct DeliveryLines {
  std::vector<long> messages;
  std::vector<long> status_given;
};

// Reads object lines from `in`; `name` and `number` (the line before the
// first) place errors.
bool parse_object_lines(std::istream& in, const std::string& name, int number, UserStore& u, std::string& error,
                        DeliveryLines* delivery) {
  // Each line is an object line that sets current, a part line, a "|" text line, an attribute line
  // for current, or a name for the latest list; objects are added to u as each line is read.
  std::string line;
  long current = 0;       // last object line's object
  long last_message = 0;  // for "part": the message that gets the next part
  long text_target = 0;   // receives "|" lines
  std::vector<DlBuild> dls;
  // The messages that hold the open nested messages ("part message" lines
  // not yet ended by "end-message"), outermost first.
  std::vector<long> outer;
  // Nested messages whose creator a line of their own set: the outer
  // message's creator does not replace it.
  std::set<long> own_creator;
  // Gives a message's creator to its parts and to its nested messages (and
  // their parts) that have none of their own.
  std::function<void(long)> hand_down = [&](long id) {
    // Recursion stops at nested messages listed in own_creator, so their subtrees keep their own
    // creator.
    Object* m = u.find(id);
    for (const Entry& e : m->entries) {
      Object* p = u.find(e.id);
      if (!p) continue;
      if (p->type == kTypeMessage) {
        if (own_creator.count(p->id)) continue;
        p->creator = m->creator;
        hand_down(p->id);
      } else {
        p->creator = m->creator;
      }
    }
  };
  while (std::getline(in, line)) {
    ++number;
    // Lines from files with CRLF endings would otherwise keep the carriage return in the last
    // field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For fixture files name ends in a space; deliveries pass "" and a number one below
    // first_line, so the first line reports first_line.
    const std::string where = name + "line " + std::to_string(number) + ": ";
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '|') {
      // The comma expression stores the message in error and returns false.
      if (!text_target) return error = where + "text line without a text", false;
      // "| hello" adds "hello\n" and "|hello" adds "hello"; one leading space is dropped.
      std::string text = line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1);
      u.find(text_target)->content += text + "\n";
      continue;
    }
    std::vector<std::string> raw = split(line, '\t');
    std::vector<std::string> f;
    for (const std::string& r : raw) {
      std::string v;
      if (!unescape_field(r, v)) return error = where + "bad escape", false;
      f.push_back(v);
    }
    // split never returns an empty list, so f[0] exists even for a lone tab.
    const std::string& key = f[0];
    if (key == "folder" || key == "message" || key == "text" || key == "dl") {
      if (f.size() != 3) return error = where + "expected: KIND<TAB>CONTAINER<TAB>TITLE", false;
      if (delivery && (key != "message" || f[1] != "In Tray"))
        return error = where + "only messages into the In Tray can be delivered", false;
      long container = find_container(u, f[1]);
      if (!container) return error = where + "no container '" + f[1] + "'", false;
      long type = key == "folder" ? kTypeFolder : key == "message" ? kTypeMessage : key == "text" ? kTypeText : kTypeDL;
      current = u.add(type, f[2], container).id;
      // Only text objects take "|" lines; after any other object line a text line is an error.
      text_target = type == kTypeText ? current : 0;
      // A new object line closes any nested messages still open.
      outer.clear();
      if (type == kTypeMessage) last_message = current;
      if (delivery && type == kTypeMessage) delivery->messages.push_back(current);
      if (type == kTypeDL) dls.push_back({current, {}});
    } else if (key == "item") {
      // An item of any other type: its content comes from "|" lines.
      if (f.size() != 4) return error = where + "expected: item<TAB>TYPE<TAB>CONTAINER<TAB>TITLE", false;
      if (delivery) return error = where + "only messages into the In Tray can be delivered", false;
      std::optional<long> type = parse_long(f[1]);
      if (!type || *type <= 0 || *type == kTypeDL)
        return error = where + "an item's type is a number above 0 (not 1166: use dl)", false;
      long container = find_container(u, f[2]);
      if (!container) return error = where + "no container '" + f[2] + "'", false;
      current = u.add(*type, f[3], container).id;
      text_target = current;
      outer.clear();
    } else if (key == "part" && f.size() == 3 && f[1] == "message") {
      // A nested message: the next part of the current message; the lines
      // up to "end-message" (or the next object line) belong to it.
      if (!last_message || current == 0) return error = where + "expected: part<TAB>message<TAB>TITLE after a message", false;
      // The nested message starts with its holder's creator and times; a later creator line may
      // replace the creator.
      Object& nested = u.add(kTypeMessage, f[2], last_message);
      const Object& holder = *u.find(last_message);
      nested.creator = holder.creator;
      nested.created = nested.attached = holder.created;
      // The holder is remembered so end-message can make it current again.
      outer.push_back(last_message);
      current = last_message = nested.id;
      text_target = 0;
    } else if (key == "end-message") {
      if (f.size() != 1 || outer.empty()) return error = where + "end-message without a nested message", false;
      current = last_message = outer.back();
      outer.pop_back();
      text_target = 0;
    } else if (key == "part") {
      // "part message" lines never reach here: the earlier branch takes them whenever three fields
      // are given.
      if (f.size() != 3 || !last_message || current == 0) return error = where + "expected: part<TAB>text|dl|message<TAB>TITLE after a message", false;
      long type = f[1] == "dl" ? kTypeDL : f[1] == "text" ? kTypeText : 0;
      if (!type) return error = where + "part kind must be text, dl or message", false;
      long part = u.add(type, f[2], last_message).id;
      // A part takes the creator its message has now; a later creator line reaches it through
      // hand_down.
      u.find(part)->creator = u.find(last_message)->creator;
      text_target = type == kTypeText ? part : 0;
      if (type == kTypeDL) dls.push_back({part, {}});
    } else if (key == "from" || key == "to" || key == "cc" || key == "bcc") {
      if (f.size() != 2) return error = where + "expected: " + key + "<TAB>ORNAME", false;
      // The category is the record type written into the list file, matching dl_file's count
      // slots.
      long cat = key == "from" ? 22000 : key == "to" ? 22100 : key == "cc" ? 22200 : 22300;
      if (dls.empty()) return error = where + "name without a distribution list", false;
      dls.back().names.emplace_back(cat, f[1]);
    } else if (f.size() == 2 && (key == "creator" || key == "created" || key == "status" || key == "flags" ||
                                 key == "deferred" || key == "deferral")) {
      // Part lines for text and dl leave current unchanged, so attributes after them apply to the
      // message.
      Object* o = u.find(current);
      if (!o || o->id == u.root) return error = where + "attribute without an object", false;
      if (key == "creator") {
        o->creator = f[1];
        // Only a nested message that is current when its creator line is read keeps that creator
        // against its holder's.
        if (!outer.empty() && o->id == last_message) own_creator.insert(o->id);
      }
      else if (key == "deferral") o->deferral = f[1];
      else {
        std::optional<long> v = parse_long(f[1]);
        if (!v) return error = where + "not a number", false;
        // Setting created also resets attached to the same time.
        if (key == "created") o->created = o->attached = *v;
        else if (key == "status") {
          o->status = *v;
          if (delivery && o->type == kTypeMessage) delivery->status_given.push_back(o->id);
        }
        else if (key == "flags") o->flags = *v;
        else o->deferred = *v;
      }
      // Any attribute on a message passes its creator down again, not only a creator line.
      if (o->type == kTypeMessage) hand_down(o->id);
    } else if (delivery && (key == "readonly" || key == "setting")) {
      return error = where + "a delivery holds messages only", false;
    } else if (f.size() == 2 && key == "readonly") {
      Object* o = u.find(current);
      if (!o || o->type != kTypeFolder) return error = where + "readonly without a folder", false;
      // Only the value "1" sets the bit; any other value leaves the status untouched.
      if (f[1] == "1") o->status |= kStatusReadOnlyFolder;
    } else if (f.size() == 3 && key == "setting") {
      if (f[1] == "waste-days") u.waste_days = to_long(f[2]);
      else if (f[1] == "print-command") u.print_command = f[2];
      else if (f[1] == "read-size") u.read_size = to_long(f[2]);
      else return error = where + "unknown setting", false;
    } else {
      return error = where + "unknown line", false;
    }
  }
  // Runs only after every line has parsed; an earlier error leaves lists with no content.
  for (const DlBuild& d : dls) u.find(d.object)->content = dl_file(d.names);
  return true;
}

bool load_user_file(const std::string& path, UserStore& u, std::string& error) {
  std::ifstream in(path);
  // A missing file is not an error: the user keeps the skeleton only.
  if (!in) return true;  // no file: the skeleton only
  return parse_object_lines(in, path + " ", 0, u, error, nullptr);
}

}  // namespace

// On failure, objects added by the lines before the failing one stay in u and messages and
// status_given are left untouched.
bool add_delivery_lines(const std::string& text, int first_line, UserStore& u, std::vector<long>& messages,
                        std::vector<long>& status_given, std::string& error) {
  std::istringstream in(text);
  DeliveryLines d;
  if (!parse_object_lines(in, "", first_line - 1, u, error, &d)) return false;
  messages = d.messages;
  status_given = d.status_given;
  return true;
}

bool load_store_fixture(const std::string& dir, const std::vector<std::string>& logins, Store& out,
                        std::string& error) {
  for (const std::string& login : logins) {
    UserStore& u = out.users[login];
    u.login = login;
    make_skeleton(u);
    // Letters, digits, '.', '_' and '-' only, not starting with '.', so the login can serve as one
    // file name under DIR/store.
    bool plain_name = !login.empty() && login[0] != '.' &&
                      login.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
                          std::string::npos;
    if (!plain_name) continue;  // a login that is no plain file name has the skeleton only
    if (!dir.empty() && !load_user_file(dir + "/store/" + login, u, error)) return false;
    // The file-types table DIR/store/file-104-0 is every user's file 104;
    // DIR/store/<login>.file-N-A are the user's own server files.
    {
      std::ifstream f(dir + "/store/file-104-0", std::ios::binary);
      if (!dir.empty() && f) {
        std::ostringstream ss;
        ss << f.rdbuf();
        // The shared table is read first, so a user's own "<login>.file-104-0" read in the loop
        // below replaces it.
        u.files["104:0"] = ss.str();
      }
    }
    // Server files DIR/store/<login>.file-N-A
    for (const char* key : {"104:0", "109:0", "110:500", "111:500", "112:501"}) {
      std::string k = key;
      // Key "110:500" gives "<login>.file-110-500"; the split assumes a three-digit code and a
      // colon at offset 3.
      std::string name = dir + "/store/" + login + ".file-" + k.substr(0, 3) + "-" + k.substr(4);
      std::ifstream f(name, std::ios::binary);
      if (f) {
        std::ostringstream ss;
        ss << f.rdbuf();
        u.files[k] = ss.str();
      }
    }
  }
  return true;
}

// ---- the state file ----

std::string dump_store(const Store& store) {
  // A readable dump: users, their files and printed items, objects as ref paths from the root,
  // then objects left unplaced.
  std::string out;
  auto text = [&out](std::string_view v) {
    out += '\t';
    out += escape_field(v);
  };
  auto num = [&out](long v) {
    out += '\t';
    out += std::to_string(v);
  };
  for (const auto& entry : store.users) {
    // Named references: a lambda below cannot capture structured bindings.
    const std::string& login = entry.first;
    const UserStore& u = entry.second;
    out += "user";
    text(login);
    // Only whether a password is set appears, as 1 or 0, never the password.
    num(u.password.empty() ? 0 : 1);
    num(u.waste_days);
    text(u.print_command);
    num(u.read_size);
    num(u.new_mail);
    out += '\n';
    for (const auto& [k, v] : u.files) {
      out += "file";
      text(login);
      text(k);
      text(v);
      out += '\n';
    }
    for (const auto& p : u.printed) {
      out += "printed";
      text(login);
      text(p);
      out += '\n';
    }
    std::map<long, bool> reached;
    std::function<void(const Object&, const std::string&, int)> walk = [&](const Object& c, const std::string& path,
                                                                            int depth) {
      // The depth cap keeps a looping or very deep tree from recursing without bound.
      if (depth > 64) return;
      for (const Entry& e : c.entries) {
        auto it = u.objects.find(e.id);
        if (it == u.objects.end()) continue;
        const Object& o = it->second;
        reached[o.id] = true;
        // Paths are the refs joined by '/', e.g. "3/1/2" is entry 2 of entry 1 of root entry 3.
        const std::string here = path.empty() ? std::to_string(e.ref) : path + "/" + std::to_string(e.ref);
        out += "entry";
        text(login);
        text(here);
        num(o.type);
        text(o.title);
        num(o.status);
        num(o.flags);
        num(o.companion);
        text(o.creator);
        text(o.deferral);
        num(o.deferred);
        text(o.content);
        out += '\n';
        if (o.is_container()) walk(o, here, depth + 1);
      }
    };
    auto root = u.objects.find(u.root);
    if (root != u.objects.end()) {
      reached[u.root] = true;
      walk(root->second, "", 0);
    }
    for (const auto& [id, o] : u.objects) {
      // Objects that still name a parent but were not reached from the root are not listed.
      if (reached.count(id) || o.parent != 0) continue;
      out += "unplaced";
      text(login);
      num(o.type);
      text(o.title);
      out += '\n';
    }
  }
  return out;
}

std::string serialize_store(const Store& store) {
  std::string out;
  append_store(store, out);
  return out;
}

void append_store(const Store& store, std::string& out) {
  // Line kinds: S for the store, then per user U, F for each file, P for each printed item, N when
  // new_mail is non-zero, and O for each object; parse_store reads the same counts back.
  out += "S\t" + std::to_string(store.next_deferral) + "\n";
  // Appends TAB and a field (escaped text, or a number).
  auto text = [&out](std::string_view v) {
    out += '\t';
    out += escape_field(v);
  };
  auto num = [&out](long v) {
    out += '\t';
    out += std::to_string(v);
  };
  for (const auto& [login, u] : store.users) {
    // The login is escaped once and used on every line of this user.
    const std::string who = escape_field(login);
    out += "U\t" + who;
    num(u.root);
    num(u.next_id);
    num(u.waste_days);
    text(u.print_command);
    num(u.read_size);
    text(u.password);
    out += '\n';
    for (const auto& [k, v] : u.files) {
      // The file key is written unescaped.
      out += "F\t" + who + "\t" + k;
      text(v);
      out += '\n';
    }
    for (const auto& p : u.printed) {
      out += "P\t" + who;
      text(p);
      out += '\n';
    }
    if (u.new_mail) out += "N\t" + who + "\t" + std::to_string(u.new_mail) + "\n";
    for (const auto& [id, o] : u.objects) {
      out += "O\t";
      out += who;
      num(o.id);
      num(o.type);
      num(o.parent);
      text(o.title);
      num(o.created);
      num(o.attached);
      num(o.status);
      num(o.flags);
      num(o.companion);
      text(o.creator);
      text(o.deferral);
      num(o.deferred);
      text(o.content);
      num(o.next_ref);
      // The last field lists entries as ref:id pairs joined by commas, e.g. "1:5,2:9", and is
      // empty for none.
      out += '\t';
      bool first = true;
      for (const Entry& e : o.entries) {
        if (!first) out += ',';
        first = false;
        out += std::to_string(e.ref);
        out += ':';
        out += std::to_string(e.id);
      }
      out += '\n';
    }
  }
}

// Merges into out, creating users from any line that names them; a bad escape, unknown kind or
// wrong field count fails the whole parse, with the lines before it already applied.
bool parse_store(const std::string& text, Store& out) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = split(line, '\t');
    std::vector<std::string> v;
    for (const std::string& x : f) {
      std::string y;
      if (!unescape_field(x, y)) return false;
      v.push_back(y);
    }
    if (v[0] == "S" && v.size() == 2) {
      out.next_deferral = to_long(v[1]);
    } else if (v[0] == "U" && v.size() == 8) {
      UserStore& u = out.users[v[1]];
      u.login = v[1];
      u.root = to_long(v[2]);
      u.next_id = to_long(v[3]);
      u.waste_days = to_long(v[4]);
      u.print_command = v[5];
      u.read_size = to_long(v[6]);
      u.password = v[7];
    } else if (v[0] == "F" && v.size() == 4) {
      out.users[v[1]].files[v[2]] = v[3];
    } else if (v[0] == "N" && v.size() == 3) {
      out.users[v[1]].new_mail = to_long(v[2]);
    } else if (v[0] == "P" && v.size() == 3) {
      out.users[v[1]].printed.push_back(v[2]);
    } else if (v[0] == "O" && v.size() == 17) {
      Object o;
      o.id = to_long(v[2]);
      o.type = to_long(v[3]);
      o.parent = to_long(v[4]);
      o.title = v[5];
      o.created = to_long(v[6]);
      o.attached = to_long(v[7]);
      o.status = to_long(v[8]);
      o.flags = to_long(v[9]);
      o.companion = to_long(v[10]);
      o.creator = v[11];
      o.deferral = v[12];
      o.deferred = to_long(v[13]);
      o.content = v[14];
      o.next_ref = to_long(v[15]);
      // An empty field means no entries, since split of "" would give one empty pair.
      if (!v[16].empty()) {
        for (const std::string& pair : split(v[16], ',')) {
          std::size_t colon = pair.find(':');
          o.entries.push_back({to_long(pair.substr(0, colon)), to_long(pair.substr(colon + 1))});
        }
      }
      out.users[v[1]].objects[o.id] = o;
    } else {
      return false;
    }
  }
  return true;
}

bool StoreFile::create(const Store& store, std::string& error) {
  // An anonymous in-memory file: nothing on disk, nothing left behind.  Each
  // user opens it afresh through /proc so that flock() works between the
  // server's processes.
  fd_ = memfd_create("simserver-store", MFD_CLOEXEC);
  // fd_ stays open for the life of the server; the store exists only while some descriptor refers
  // to it.
  if (fd_ < 0) return error = "cannot create the store: " + std::string(std::strerror(errno)), false;
  path_ = "/proc/self/fd/" + std::to_string(fd_);
  // The write goes through lock() so it follows the same path as every later access.
  int fd = lock();
  if (fd < 0) return error = "cannot open the store: " + std::string(std::strerror(errno)), false;
  // An empty file reads as generation 0, so the first save writes 1; save returns 0 only on
  // failure.
  cache_generation_ = save(fd, store);
  unlock(fd);
  if (!cache_generation_) return error = "cannot write the store", false;
  // The server's processes are forked after this: each starts with the store
  // already parsed.
  cache_ = store;
  cached_ = true;
  return true;
}

// Closing this process's descriptor; the memory goes only once no process holds the file open.
void StoreFile::remove() const {
  if (fd_ >= 0) close(fd_);
}

// Opening through the path gives a new open file description, so forked processes sharing fd_
// still exclude each other; blocks until the lock is free and returns -1 without a lock if opening
// fails.
int StoreFile::lock() const {
  int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) flock(fd, LOCK_EX);
  return fd;
}

// Closing the descriptor would also drop the lock; the explicit unlock makes the release plain.
void StoreFile::unlock(int fd) const {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

namespace {

constexpr std::size_t kHeaderSize = 8;  // the generation, big-endian

// pread leaves the file offset alone; EINTR retries, and end of file before size bytes counts as
// failure.
bool read_at(int fd, char* buf, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, buf + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes at the descriptor's current offset, which save sets to 0 first.
bool write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Reads the 8-byte big-endian counter; a missing or short header gives 0, which with() treats as
// needing a reload.
unsigned long long StoreFile::generation(int fd) const {
  if (fd < 0) return 0;
  unsigned char h[kHeaderSize];
  if (!read_at(fd, reinterpret_cast<char*>(h), kHeaderSize, 0)) return 0;
  unsigned long long g = 0;
  for (unsigned char b : h) g = (g << 8) | b;
  return g;
}

// The body is everything after the header; an empty body parses to an empty store.
bool StoreFile::load(int fd, Store& store) const {
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kHeaderSize)) return false;
  std::string text(static_cast<std::size_t>(st.st_size) - kHeaderSize, '\0');
  if (!read_at(fd, text.data(), text.size(), static_cast<off_t>(kHeaderSize))) return false;
  return parse_store(text, store);
}

// The new generation is the stored one plus one, e.g. 7 becomes 8 and 8 is returned; 0 reports
// failure, after which the file may already be truncated.
unsigned long long StoreFile::save(int fd, const Store& store) const {
  if (fd < 0) return 0;
  unsigned long long g = generation(fd) + 1;
  // One buffer for every write of this process: a store of a megabyte is
  // written in a few milliseconds when its memory is not fetched afresh each
  // time.
  std::string& text = buffer_;
  text.assign(kHeaderSize, '\0');
  for (std::size_t i = 0; i < kHeaderSize; ++i) text[i] = static_cast<char>((g >> (8 * (kHeaderSize - 1 - i))) & 0xff);
  append_store(store, text);
  // Truncating first keeps a shorter store from leaving the old tail behind.
  if (ftruncate(fd, 0) != 0) return 0;
  lseek(fd, 0, SEEK_SET);
  return write_all(fd, text.data(), text.size()) ? g : 0;
}

// The whole read, edit and write runs under the exclusive lock; if the lock cannot be taken fn is
// not called at all.
void StoreFile::with(const std::function<void(Store&, bool&)>& fn) const {
  int fd = lock();
  if (fd < 0) return;
  const unsigned long long g = generation(fd);
  // The cache is reused only while no process has saved since this one last read or wrote the
  // file.
  if (!cached_ || g == 0 || g != cache_generation_) {
    Store fresh;
    cached_ = load(fd, fresh);
    // A failed load leaves an empty store for fn and cached_ false, so the next call loads again.
    cache_ = cached_ ? std::move(fresh) : Store();
    cache_generation_ = g;
  }
  bool changed = false;
  // fn sets changed to true to have its edits written; otherwise they stay only in this process's
  // cache.
  fn(cache_, changed);
  if (changed) {
    cache_generation_ = save(fd, cache_);
    // A failed save clears cached_, so the next call reloads from the file.
    cached_ = cache_generation_ != 0;
  }
  unlock(fd);
}

}  // namespace sim
