/*
 * Carries out the object-store commands of a logged-on session: password and configuration
 * changes, lists and reads, new messages, mailing, placing, copying, moving, modifying and
 * deleting objects, file transfers by token, and name and distribution-list checks. Most handlers
 * go through with_user, which runs a lambda on the user's UserStore inside the shared store's
 * with() and keeps a change only when the lambda returns 0. The wire names objects by a session
 * list reference (ctx.state.lists, filled by new_list and bind_root) plus an entry ref within that
 * list, and list_object and resolve turn these into object ids. Host files travel as random tokens
 * held in ctx.state.issued and ctx.state.files.
 */
#include "items.h"

#include <algorithm>
#include <ctime>
#include <functional>

#include "util.h"

namespace sim {

namespace {

using UserFn = std::function<long(UserStore&, Store&, bool&, Reply&)>;

// Every reply carries the command's code and the session reference; callers add the error or the
// fields.
Reply make(const CommandContext& ctx, const Command& cmd) { return Reply(cmd.code, ctx.state.ref); }

void fail(CommandContext& ctx, const Command& cmd, ReplyList& out, long err) {
  Reply r = make(ctx, cmd);
  r.set_error(err);
  out.push_back(std::move(r));
}

// Runs fn on the logged-on user's store.  fn returns a server error (0 ok)
// and fills the reply; the store is written back only on success.  A reply
// that fn fills is sent even with an error (name checks answer fields then).
void with_user(CommandContext& ctx, const Command& cmd, ReplyList& out, const UserFn& fn) {
  Reply r = make(ctx, cmd);
  // Stays kErrBadArgument when the logged-on user has no UserStore, because fn then never runs.
  long err = kErrBadArgument;
  bool discarded = false;
  ctx.fixture.store().with([&](Store& s, bool& changed) {
    UserStore* u = s.user(ctx.state.user->login);
    if (!u) return;
    bool ch = false;
    // fn gets its own flag ch, so that a change it made can be weighed against the error it
    // returns before the store is told to write.
    err = fn(*u, s, ch, r);
    changed = ch && err == 0;
    discarded = ch && err != 0;
  });
  // A change followed by an error is not kept: this process's copy of the
  // store is read afresh.
  if (discarded) ctx.fixture.store().forget();
  if (err) r.set_error(err);
  out.push_back(std::move(r));
}

// fallback is used whenever the field does not parse as a number: number(cmd, 6, 1) on a
// non-numeric count gives 1.
long number(const Command& cmd, std::size_t i, long fallback = 0) {
  std::optional<long> v = parse_long(cmd.field(i));
  return v ? *v : fallback;
}

// The object a session list reference names.
long list_object(const CommandContext& ctx, UserStore& u, const Command& cmd, std::size_t field, long& id) {
  // The field holds a session list reference. A reference this session never issued, or has
  // cancelled, gives kErrBadList. A reference whose object is no longer in the store gives
  // kErrNoItem.
  std::optional<long> ref = parse_long(cmd.field(field));
  if (!ref) return kErrBadList;
  auto it = ctx.state.lists.find(*ref);
  if (it == ctx.state.lists.end()) return kErrBadList;
  if (!u.find(it->second)) return kErrNoItem;
  id = it->second;
  return 0;
}

// The entry `item` of the list in field `list_field`; item 0 is the list's own object.
long resolve(const CommandContext& ctx, UserStore& u, const Command& cmd, std::size_t list_field,
             std::size_t item_field, long& id) {
  long container = 0;
  if (long err = list_object(ctx, u, cmd, list_field, container)) return err;
  // Entries are matched by their ref, not by their position. With entry refs 1, 3 and 4, item 3 is
  // the entry with ref 3, and item 2 gives kErrNoItem.
  std::optional<long> item = parse_long(cmd.field(item_field));
  if (!item) return kErrBadArgument;
  if (*item == 0) {
    id = container;
    return 0;
  }
  for (const Entry& e : u.find(container)->entries) {
    if (e.ref == *item) {
      id = e.id;
      return 0;
    }
  }
  return kErrNoItem;
}

// True when id or one of its containers satisfies pred (the object itself
// only when `self`).
bool within(UserStore& u, long id, bool self, const std::function<bool(const Object&)>& pred) {
  Object* o = u.find(id);
  // With self false the walk starts at the parent, so the object itself is not tested.
  if (o && !self) o = o->parent ? u.find(o->parent) : nullptr;
  // The limit of 100 steps ends the walk even if parent links loop. A parent id that is not in the
  // store also ends it.
  for (int depth = 0; o && depth < 100; ++depth) {
    if (pred(*o)) return true;
    o = o->parent ? u.find(o->parent) : nullptr;
  }
  return false;
}

bool is_intray(const Object& o) { return o.type == kTypeInTray; }
bool is_waste(const Object& o) { return (o.status & kStatusWasteBasket) != 0; }
bool is_pending(const Object& o) { return o.type == kTypePending; }
// The root and every object directly under it count as top containers.
bool is_top(const UserStore& u, const Object& o) { return o.id == u.root || o.parent == u.root; }

// May the object `id` be changed?  in_tray_error: the error for an In Tray item.
long can_change(UserStore& u, long id, long in_tray_error) {
  // The tests run In Tray, then Waste Basket, then Pending, so an item under several of them gets
  // the first error. Only the containers are tested, not the object itself.
  if (within(u, id, false, is_intray)) return in_tray_error;
  if (within(u, id, false, is_waste)) return kErrModifyWaste;
  if (within(u, id, false, is_pending)) return kErrPending;
  return 0;
}

// May `item` be added to `container`?
long can_add(UserStore& u, long container, const Object& item) {
  Object* c = u.find(container);
  // The root, a missing object and anything that is not a container cannot receive items.
  if (!c || !c->is_container() || c->id == u.root) return kErrBadArgument;
  if (c->type == kTypeInTray) return kErrAddToInTray;
  if (c->type == kTypeCabinet && item.type != kTypeFolder) return kErrCabinetFolders;
  if (c->type == kTypePending) return kErrPending;
  if (c->status & kStatusReadOnlyFolder) return kErrReadOnly;
  // From here the container itself counts too, so adding anywhere inside the In Tray or Pending is
  // refused.
  if (within(u, container, true, is_intray)) return kErrModifyInTray;
  if (within(u, container, true, is_pending)) return kErrPending;
  // Refuses to put an object into itself or into one of its own descendants, which would make its
  // parent links loop.
  if (within(u, container, true, [&](const Object& o) { return o.id == item.id; })) return kErrBadArgument;
  return 0;
}

// Places into a message: a distribution list at ref 1 and the first text at
// ref 2 while those are free, anything else after the last entry.
long place_in(UserStore& u, long container, long id) {
  Object* c = u.find(container);
  Object* o = u.find(id);
  // Only a distribution list or a text going into a message gets a reserved ref. Everything else,
  // and a list or text whose ref is already taken, goes through u.place.
  if (c->type == kTypeMessage && (o->type == kTypeDL || o->type == kTypeText)) {
    long want = o->type == kTypeDL ? 1 : 2;
    bool used = std::any_of(c->entries.begin(), c->entries.end(), [&](const Entry& e) { return e.ref == want; });
    if (!used) {
      c->entries.push_back({want, id});
      // Keeps the entries ascending by ref, the order in which list_children replies. Example:
      // entries {3} with next_ref 4 plus a new text give {2, 3}, and next_ref stays 4.
      std::sort(c->entries.begin(), c->entries.end(), [](const Entry& a, const Entry& b) { return a.ref < b.ref; });
      if (c->next_ref <= want) c->next_ref = want + 1;
      o->parent = container;
      o->attached = static_cast<long>(std::time(nullptr));
      return want;
    }
  }
  return u.place(container, id);
}

long new_list(CommandContext& ctx, long id) {
  // References only grow within a session, so a ref is not reused for another object, even after
  // cancel_item drops it.
  long ref = ctx.state.next_list_ref++;
  ctx.state.lists[ref] = id;
  return ref;
}

// 0 means the message has no part of that type; callers test the result as a truth value.
long first_part(UserStore& u, const Object& msg, long type) {
  for (const Entry& e : msg.entries) {
    Object* p = u.find(e.id);
    if (p && p->type == type) return e.id;
  }
  return 0;
}

// Copies an object (with its entries) from one user's store into another's.
long copy_across(UserStore& dst, UserStore& src, long id) {
  // A source id that is not in src gives 0, and the caller skips that child.
  Object* s = src.find(id);
  if (!s) return 0;
  Object c = *s;
  // The copy gets a fresh id from dst and starts unplaced with no entries. The entries are rebuilt
  // below with the same refs as in src.
  c.id = dst.next_id++;
  c.parent = 0;
  c.entries.clear();
  c.next_ref = 1;
  std::vector<Entry> children = s->entries;
  long nid = c.id;
  // Stored before recursing so that the children can be linked to nid. The entry is looked up
  // again after each recursive call, because that call adds objects to dst.
  dst.objects[nid] = c;
  for (const Entry& e : children) {
    long child = copy_across(dst, src, e.id);
    if (!child) continue;
    Object& me = dst.objects[nid];
    me.entries.push_back({e.ref, child});
    if (e.ref >= me.next_ref) me.next_ref = e.ref + 1;
    dst.objects[child].parent = nid;
  }
  return nid;
}

// ---- DL and name helpers ----

std::uint32_t get32(const std::string& s, std::size_t at) {
  // Big-endian 32-bit read; the caller must make sure that four bytes exist at at.
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
// Big-endian writers over bytes already present in s; they do not grow the string.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>((v >> 8) & 0xff);
  s[at + 1] = static_cast<char>(v & 0xff);
}
unsigned get16(const std::string& s, std::size_t at) {
  return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

struct RawRecord {
  std::uint32_t type;
  std::string bytes;
};

// The file is an 8-byte header whose first word must be the marker tested here, then records that
// each start with a 32-bit length (the whole record, at least 16) and a 32-bit type. Example: a
// record of length 40 at offset 8 puts the next one at 48. A length below 16, or one running past
// the end, stops the scan and keeps the records before it.
std::vector<RawRecord> records_of(const std::string& file) {
  std::vector<RawRecord> out;
  if (file.size() < 8 || get32(file, 0) != 12345678) return out;
  std::size_t at = 8;
  while (at + 16 <= file.size()) {
    std::uint32_t len = get32(file, at);
    if (len < 16 || at + len > file.size()) break;
    out.push_back({get32(file, at + 4), file.substr(at, len)});
    at += len;
  }
  return out;
}

bool wants_acknowledgement(const std::string& dl) {
  for (const RawRecord& r : records_of(dl)) {
    // Recipient records (types 22100 to 22300) of at least 24 bytes are tested for any of the low
    // four bits of the 16-bit word at byte 22.
    if (r.type >= 22100 && r.type <= 22300 && r.bytes.size() >= 24 && (get16(r.bytes, 22) & 0xf) != 0) return true;
  }
  return false;
}

// Lower-cases A-Z only, as the fixture's comparisons do.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Splits at 0x1D and keeps empty fields: "Smith\x1d\x1dJohn" gives three fields, and a name
// without a separator gives one.
std::vector<std::string> name_fields(const std::string& name) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = name.find('\x1d', start);
    f.push_back(name.substr(start, at - start));
    if (at == std::string::npos) return f;
    start = at + 1;
  }
}

// The upper bounds of an X.400 name's fields, in ORName order: surname,
// given name, initials, generation qualifier, four organisational units,
// organisation, country, administration and private domain, X.121 address,
// user agent identifier, terminal identifier, then four domain-defined
// attribute type and value pairs; and of the whole name.
const std::vector<std::size_t> kFieldMax = {40, 16, 5,  3,   32, 32,  32, 32,  64, 3,   16, 16,
                                            15, 32, 24, 8,   128, 8,  128, 8,  128, 8,  128};
// Bounds the whole wire name, separators included.
constexpr std::size_t kNameMax = 936;

// alternatives is filled only for 654 and 4521.
struct NameVerdict {
  long error = 0;       // 0 valid, 650-654, 4521, 4522
  std::string name;     // the name as checked
  std::vector<std::string> alternatives;
};

// The name check.  long_check_allowed: a wildcard name (surname ending in
// the wildcard byte 0x1F, or a literal '*') is searched; otherwise it asks
// for consent (4522).
NameVerdict check_one(const std::vector<std::string>& directory, const std::string& name, bool long_check_allowed,
                      long limit) {
  // The checks run in a fixed order and return the first failure: bad bytes give 650, lengths 651,
  // no usable surname 652, and then comes the lookup. Example: "Smi*" with consent matches every
  // directory name whose surname starts with "smi". Empty given fields match anything; the others
  // must equal the directory's field, ignoring case.
  NameVerdict v;
  v.name = name;
  std::vector<std::string> given = name_fields(name);
  for (std::size_t i = 0; i < given.size(); ++i) {
    // A line break may stand in an attribute value (a foreign address).
    const bool value = i >= 16 && i % 2 == 0;
    // Bytes below 0x20 other than the wildcard 0x1F, and bytes 0x7F and up, give 650. Indexes 16,
    // 18, 20 and 22 are the attribute values in kFieldMax.
    for (unsigned char c : given[i]) {
      if ((c < 0x20 && c != 0x1f && !(value && c == 0x0a)) || c >= 0x7f) return v.error = 650, v;
    }
  }
  // A name with more than 23 fields, more than kNameMax bytes, or any field over its bound gives
  // 651.
  if (name.size() > kNameMax || given.size() > kFieldMax.size()) return v.error = 651, v;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i].size() > kFieldMax[i]) return v.error = 651, v;
  }
  // A missing surname, or one that is only a wildcard, gives 652, so a search always has at least
  // one surname byte.
  if (given.empty() || given[0].empty() || given[0] == "*" || given[0] == "\x1f") return v.error = 652, v;
  // An exact match, ignoring case, returns the directory's own spelling with error 0, before any
  // search.
  for (const std::string& d : directory) {
    if (lower(d) == lower(name)) {
      v.name = d;
      return v;
    }
  }
  std::string surname = lower(given[0]);
  bool wildcard = !surname.empty() && (surname.back() == '*' || surname.back() == '\x1f');
  if (wildcard) {
    surname.pop_back();
    // Without consent a wildcard name stops here with 4522, and no search is made.
    if (!long_check_allowed) return v.error = 4522, v;
  }
  std::vector<std::string> found;
  for (const std::string& d : directory) {
    std::vector<std::string> df = name_fields(d);
    const std::string ds = lower(df[0]);
    // A wildcard surname is compared as a prefix; otherwise the whole surname must match.
    if (wildcard ? ds.compare(0, surname.size(), surname) != 0 : ds != surname) continue;
    bool ok = true;
    for (std::size_t i = 1; i < given.size() && ok; ++i) {
      if (!given[i].empty() && (i >= df.size() || lower(df[i]) != lower(given[i]))) ok = false;
    }
    if (ok) found.push_back(d);
  }
  if (found.empty()) return v.error = 653, v;
  if (found.size() == 1) {
    v.name = found[0];
    return v;
  }
  v.error = 654;
  // A limit of 0 or below keeps every match. With limit 2000 and 2500 matches, the first 2000 are
  // kept and the error becomes 4521.
  if (limit > 0 && static_cast<long>(found.size()) > limit) {
    found.resize(static_cast<std::size_t>(limit));
    v.error = 4521;
  }
  v.alternatives = found;
  return v;
}

std::string issue_file(CommandContext& ctx, const std::string& prefix, std::string content) {
  // The token is the host file name the client is given. It is recorded both as issued and with
  // its content, so that uploaded and 173 can find it.
  std::string token = random_token(prefix, 16);
  ctx.state.issued.insert(token);
  ctx.state.files[token] = std::move(content);
  return token;
}

// The content of a host file uploaded in this session.
bool uploaded(const CommandContext& ctx, const std::string& token, std::string& content) {
  // Both checks are needed: a token that was issued but whose content 173 dropped no longer
  // counts.
  if (!ctx.state.issued.count(token)) return false;
  auto it = ctx.state.files.find(token);
  if (it == ctx.state.files.end()) return false;
  content = it->second;
  return true;
}

void fill_entry(Reply& r, UserStore& u, const Entry& e, bool last) {
  const Object& o = *u.find(e.id);
  // r7 is 1 only when this reply carries the container's last entry. r16 merges the status and
  // companion bits.
  r.set(7, last ? 1L : 0L);
  r.set(8, e.ref);
  r.set(10, o.title);
  r.set(11, o.type);
  r.set(12, o.created);
  r.set(13, o.attached);
  r.set(14, u.size_of(o));
  r.set(15, 0L);
  r.set(16, o.status | o.companion);
  r.set(17, 0L);
  r.set(18, o.flags);
  r.set(19, 0L);
  r.set(20, 0L);
  r.set(21, std::string());
  r.set(22, o.deferral);
  r.set(23, std::string());
  r.set(24, o.creator);
  r.set(25, 0L);
  r.set(26, o.deferred);
  r.set(27, 0L);
}

// Key of a server file in UserStore::files: file 105 with action 0 is "105:0".
std::string file_key(long number, long action) { return std::to_string(number) + ":" + std::to_string(action); }

// Clears the unread status of a message of the In Tray; true when it was set.
bool mark_read(UserStore& u, Object& o) {
  // Only a message directly in the In Tray is marked read. One nested deeper, or one whose parent
  // is missing, is left as it is.
  if (o.type != kTypeMessage || !(o.status & kStatusUnread)) return false;
  const Object* parent = u.find(o.parent);
  if (!parent || parent->type != kTypeInTray) return false;
  o.status &= ~kStatusUnread;
  return true;
}

}  // namespace

// ---- logon support ----

void bind_root(CommandContext& ctx) {
  // Binds the session's user folder reference to the user's root, which list_object needs before
  // any command can name the user folder. root stays 0 when the user has no store.
  long root = 0;
  ctx.fixture.store().with([&](Store& s, bool&) {
    if (UserStore* u = s.user(ctx.state.user->login)) root = u->root;
  });
  ctx.state.lists[ctx.state.user_folder_ref] = root;
}

bool check_password(CommandContext& ctx, const User& user, const std::string& plain) {
  std::string changed;
  ctx.fixture.store().with([&](Store& s, bool&) {
    if (UserStore* u = s.user(user.login)) changed = u->password;
  });
  // A password that 104 stored in the user's store replaces the fixture's; an empty stored value
  // means none has been set.
  const std::string& expected = changed.empty() ? user.password : changed;
  // Both sides go through significant_password before the comparison, and the copies are wiped
  // whatever the outcome.
  std::string a = significant_password(plain);
  std::string b = significant_password(expected);
  bool ok = a == b;
  wipe(a);
  wipe(b);
  wipe(changed);
  return ok;
}

// ---- 104, 105 ----

void change_password(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  std::string old_plain;
  std::string new_plain;
  // The old password is checked first. A field that does not unscramble with the session key and a
  // wrong password both give kErrOldPassword.
  if (!unscramble_password(cmd.field(4), ctx.state.key, old_plain) ||
      !check_password(ctx, *ctx.state.user, old_plain)) {
    wipe(old_plain);
    return fail(ctx, cmd, out, kErrOldPassword);
  }
  wipe(old_plain);
  // A missing new password field, one that does not unscramble, or an empty result gives
  // kErrNewPassword, and the store is not touched.
  if (cmd.field(5).empty() || !unscramble_password(cmd.field(5), ctx.state.key, new_plain) || new_plain.empty()) {
    wipe(new_plain);
    return fail(ctx, cmd, out, kErrNewPassword);
  }
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    u.password = new_plain;
    changed = true;
    return 0L;
  });
  wipe(new_plain);
}

void user_config(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  // Mode 0 reads the configuration into r7 to r10, and mode 59 writes it. A non-numeric mode
  // becomes -1 and is refused.
  long mode = number(cmd, 4, -1);
  if (mode != 0 && mode != 59) return fail(ctx, cmd, out, kErrBadArgument);
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    if (mode == 59) {
      // Both numbers must parse, otherwise nothing is written. Field 7 is taken as plain text.
      std::optional<long> days = parse_long(cmd.field(6));
      std::optional<long> size = parse_long(cmd.field(9));
      if (!days || !size) return kErrBadArgument;
      u.waste_days = *days;
      u.print_command = cmd.field(7);
      u.read_size = *size;
      changed = true;
      return 0L;
    }
    r.set(7, u.waste_days);
    r.set(8, u.print_command);
    r.set(9, std::string());
    r.set(10, u.read_size);
    return 0L;
  });
}

// ---- lists: 120, 121, 125 ----

// Opening an unread message of the In Tray (its own list, to show it) marks
// it read, as reading it with 130 does.
void prepare_list(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    Object* o = u.find(id);
    // changed is true only when mark_read cleared a bit, so opening a list without that causes no
    // write.
    changed = mark_read(u, *o);
    r.set(7, new_list(ctx, id));
    // r8 is the entry count for a container and 0 for any other object.
    r.set(8, o->is_container() ? static_cast<long>(o->entries.size()) : 0L);
    return 0L;
  });
}

void list_children(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  long err = 0;
  // Uses the store directly, not with_user, because it sends one reply per entry; it only reads
  // the store.
  ctx.fixture.store().with([&](Store& s, bool&) {
    UserStore* u = s.user(ctx.state.user->login);
    long container = 0;
    if (!u) return void(err = kErrBadArgument);
    if ((err = list_object(ctx, *u, cmd, 3, container))) return;
    // Field 5 is the first ref wanted (default 1) and field 6 how many (at least 1). Example:
    // entry refs 1 to 5 with first 2 and count 2 pick refs 2 and 3, and total_after is 4. The
    // first reply asks for more replies, and the second ends the step with r7 0 because entries
    // remain.
    long first = number(cmd, 5, 1);
    long count = std::max(1L, number(cmd, 6, 1));
    std::vector<Entry> picked;
    std::size_t total_after = 0;
    for (const Entry& e : u->find(container)->entries) {
      if (e.ref < first) continue;
      ++total_after;
      if (static_cast<long>(picked.size()) < count) picked.push_back(e);
    }
    // No entry at or after first gives kErrNoEntry and no entry replies.
    if (picked.empty()) return void(err = kErrNoEntry);
    for (std::size_t i = 0; i < picked.size(); ++i) {
      Reply r = make(ctx, cmd);
      bool last_sent = i + 1 == picked.size();
      r.set_flags(last_sent ? 0 : kFlagMoreReplies);
      fill_entry(r, *u, picked[i], last_sent && total_after == picked.size());
      out.push_back(std::move(r));
    }
  });
  if (err) fail(ctx, cmd, out, err);
}

void cancel_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  std::optional<long> ref = parse_long(cmd.field(3));
  if (!ref || !ctx.state.lists.count(*ref)) return fail(ctx, cmd, out, kErrBadList);
  // The user folder reference is never dropped, so it stays bound for the rest of the session. Any
  // read cursor under ref is dropped in either case.
  if (*ref != ctx.state.user_folder_ref) ctx.state.lists.erase(*ref);
  ctx.state.reads.erase(*ref);
  out.push_back(make(ctx, cmd));
}

// ---- reading: 122, 130, 131 ----

namespace {

constexpr long kReadWhole = 0x20;
constexpr long kReadHeaders = 0x04;
// Caps the lines of one 131 step.
constexpr long kMaxReadLines = 10000;

void text_lines(const std::string& text, std::vector<std::string>& out) {
  std::size_t start = 0;
  // Splits at '\n'. A final newline adds no empty line, and empty text gives no lines: "a\nb\n"
  // gives "a" and "b".
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

// An ORName in wire form shown with " / " between its non-empty fields.
std::string shown_name(const std::string& wire) {
  std::string out, field;
  // Empty fields are left out: "Smith\x1d\x1dJohn" is shown as "Smith / John".
  auto flush = [&] {
    if (field.empty()) return;
    if (!out.empty()) out += " / ";
    out += field;
    field.clear();
  };
  for (char c : wire) {
    if (c == '\x1d') flush();
    else field += c;
  }
  flush();
  return out;
}

void dl_lines(const std::string& file, std::vector<std::string>& out) {
  for (const auto& [category, name] : dl_names(file)) {
    // Category 22000 is shown as From, 22100 as To, 22200 as Cc, and any other as Bcc.
    const char* label = category == 22000 ? "From: " : category == 22100 ? "To: " : category == 22200 ? "Cc: " : "Bcc: ";
    out.push_back(label + shown_name(name));
  }
}

// The heading block of a whole message (read mode 0x20): its title, the
// sender (its creator), the TO and CC names of its first distribution list,
// its creation date; with the headers bit (0x04) also its importance and a
// message identifier.  The texts are read part by part.
void heading_lines(UserStore& u, const Object& msg, long mode, std::vector<std::string>& out) {
  out.push_back("Subject: " + msg.title);
  if (!msg.creator.empty()) out.push_back("From: " + shown_name(msg.creator));
  if (long dl = first_part(u, msg, kTypeDL)) {
    for (const auto& [category, name] : dl_names(u.find(dl)->content)) {
      if (category == 22100) out.push_back("To: " + shown_name(name));
      else if (category == 22200) out.push_back("Cc: " + shown_name(name));
    }
  }
  char date[64];
  const std::time_t created = static_cast<std::time_t>(msg.created);
  std::tm tm{};
  // The creation time is formatted in UTC as day, month name, year, hours and minutes.
  gmtime_r(&created, &tm);
  std::strftime(date, sizeof date, "%d %b %Y %H:%M", &tm);
  out.push_back(std::string("Date: ") + date);
  if (mode & kReadHeaders) {
    // The message ID uses the message's entry ref in its parent, or 0 when the parent is missing
    // or does not list it.
    long ref = 0;
    if (const Object* parent = u.find(msg.parent)) {
      for (const Entry& e : parent->entries) {
        if (e.id == msg.id) ref = e.ref;
      }
    }
    out.push_back("Importance: normal");
    out.push_back("Message ID: " + u.login + "." + std::to_string(ref));
  }
}

// The lines of an object: a text's lines, a list's names, a message's
// texts (and, with the headers bit, its distribution list first).
void object_lines(UserStore& u, const Object& o, long mode, std::vector<std::string>& out) {
  if (o.type == kTypeText) return text_lines(o.content, out);
  if (o.type == kTypeDL) return dl_lines(o.content, out);
  // Other objects give the lines of their parts in entry order, recursing into nested parts.
  // Distribution lists are skipped without the headers bit.
  for (const Entry& e : o.entries) {
    const Object* part = u.find(e.id);
    if (!part) continue;
    if (part->type == kTypeDL && !(mode & kReadHeaders)) continue;
    object_lines(u, *part, mode, out);
  }
}

}  // namespace

// 122: the store lists every In Tray item at once, so there is nothing to
// bring up to date; the list reference must be one this session holds.
// The user's count of new deliveries (110) starts again from 0.
void update_intray(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long id = 0;
    if (long err = list_object(ctx, u, cmd, 3, id)) return err;
    // changed is set only when the count was not 0, so a count that is already 0 causes no write.
    changed = u.new_mail != 0;
    u.new_mail = 0;
    return 0L;
  });
}

// 130: field 3 list, 4 item, 5 read mode.  r7 the read's list reference.
// A message read whole (mode 0x20) gives its heading block; otherwise an
// object's lines (object_lines).  Reading an unread message of the In Tray
// clears its unread status.
void start_read(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    Object* o = u.find(id);
    // Only texts, distribution lists and messages can be read; other types, containers included,
    // give kErrBadArgument.
    if (o->type != kTypeText && o->type != kTypeDL && o->type != kTypeMessage) return kErrBadArgument;
    long mode = number(cmd, 5, 0);
    ReadCursor cursor;
    if (o->type == kTypeMessage && (mode & kReadWhole)) heading_lines(u, *o, mode, cursor.lines);
    else object_lines(u, *o, mode, cursor.lines);
    // An object with no lines still gets one empty line, so the first 131 step returns a line with
    // marker 2.
    if (cursor.lines.empty()) cursor.lines.push_back(std::string());
    changed = mark_read(u, *o);
    // The read gets a list reference of its own, so cancel_item on it drops both the list entry
    // and the cursor.
    long ref = new_list(ctx, id);
    ctx.state.reads[ref] = std::move(cursor);
    r.set(7, ref);
    return 0L;
  });
}

// 131 on a read: field 6 the number of lines N.  One reply per line, r9 the
// text, r7 the marker: 0 another line follows in this step, 1 the step's
// last line (the item goes on), 2 the item's last line.
bool read_lines_of_read(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  std::optional<long> ref = parse_long(cmd.field(3));
  // Returns false, adding nothing to out, when field 3 is not the reference of a read of this
  // session.
  if (!ref) return false;
  auto it = ctx.state.reads.find(*ref);
  if (it == ctx.state.reads.end()) return false;
  ReadCursor& c = it->second;
  // N is clamped to 1..kMaxReadLines, and a non-numeric count reads one line.
  long n = std::min(std::max(1L, number(cmd, 6, 1)), kMaxReadLines);
  // Once the end is reached, every further step answers one empty line with marker 2.
  if (c.pos >= c.lines.size()) {
    Reply r = make(ctx, cmd);
    r.set(7, 2L);
    r.set(9, std::string());
    out.push_back(std::move(r));
    return true;
  }
  for (long k = 0; k < n && c.pos < c.lines.size(); ++k) {
    const std::string& line = c.lines[c.pos++];
    bool end = c.pos == c.lines.size();
    // Example: five lines read two at a time give markers 0,1 then 0,1 then 2. A further step gets
    // the empty marker-2 reply.
    bool step_end = end || k + 1 == n;
    Reply r = make(ctx, cmd);
    r.set_flags(step_end ? 0 : kFlagMoreReplies);
    r.set(7, end ? 2L : step_end ? 1L : 0L);
    r.set(9, line);
    out.push_back(std::move(r));
  }
  return true;
}

// ---- 132 print ----

void print_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    const std::string title = u.find(id)->title;
    // The print is recorded in the user's store as the print command, a TAB and the title, and
    // logged together with field 5.
    u.printed.push_back(u.print_command + "\t" + title);
    ctx.log.event({"print", u.print_command, title, cmd.field(5)});
    changed = true;
    return 0L;
  });
}

// ---- 150, 151, 152: new objects ----

void create_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  long type = number(cmd, 4);
  // Only folders and messages can be created. Field 7 is the title, and r7 is a new list reference
  // to the object.
  if (type != kTypeFolder && type != kTypeMessage) return fail(ctx, cmd, out, kErrBadArgument);
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    Object& o = u.add(type, cmd.field(7), 0);
    o.creator = ctx.state.user->orname;
    r.set(7, new_list(ctx, o.id));
    changed = true;
    return 0L;
  });
}

void reply_message(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  // In field 8, 0 answers the sender and 1 answers the sender and the other recipients. A
  // non-numeric field becomes -1 and, like any other value, gives kErrReplyList.
  long kind = number(cmd, 8, -1);
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    // Copied, so the original's data is kept while u.add creates the new objects below.
    Object orig = *u.find(id);
    if (orig.type != kTypeMessage) return kErrBadArgument;
    std::vector<std::pair<long, std::string>> names;
    if (kind == 0 || kind == 1) {
      names.emplace_back(22100, orig.creator);
    } else {
      return kErrReplyList;  // messages here carry no reply list
    }
    if (kind == 1) {
      if (long dl = first_part(u, orig, kTypeDL)) {
        for (const auto& n : dl_names(u.find(dl)->content)) {
          // Originators (22000) and category 22300 are skipped, as are the user's own ORName and
          // the original sender, who is already first; names are compared ignoring ASCII case.
          if (n.first == 22000 || n.first == 22300) continue;
          if (lower(n.second) == lower(ctx.state.user->orname) || lower(n.second) == lower(orig.creator)) continue;
          names.emplace_back(n.first, n.second);
        }
      }
    }
    // Sorting by category and then by name puts the To names before the Cc names; the sender keeps
    // category 22100.
    std::sort(names.begin(), names.end());
    Object& msg = u.add(kTypeMessage, "Re: " + orig.title, 0);
    msg.creator = ctx.state.user->orname;
    long msg_id = msg.id;
    Object& dl = u.add(kTypeDL, "Distribution", 0);
    dl.content = dl_file(names);
    dl.creator = ctx.state.user->orname;
    // place_in puts the list at ref 1 of the new, empty message.
    place_in(u, msg_id, dl.id);
    r.set(7, new_list(ctx, msg_id));
    changed = true;
    return 0L;
  });
}

void forward_message(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    Object* orig = u.find(id);
    if (orig->type != kTypeMessage) return kErrBadArgument;
    std::string title = "Fw: " + orig->title;
    // The copy is a whole deep copy of the original. It is linked in by hand at ref 3, not through
    // place_in.
    long copy = u.copy_deep(id);
    Object& msg = u.add(kTypeMessage, title, 0);
    msg.creator = ctx.state.user->orname;
    // The forwarded message is the third entry; 1 and 2 stay free for the
    // new message's own distribution list and text.
    msg.entries.push_back({3, copy});
    msg.next_ref = 4;
    u.find(copy)->parent = msg.id;
    r.set(7, new_list(ctx, msg.id));
    changed = true;
    return 0L;
  });
}

// ---- 154 upload of a new item ----

void upload_new_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  std::string content;
  // Field 7 must name a host file of this session, and its content is fetched before the store is
  // opened. Field 5 is the type and field 8 the title.
  if (!uploaded(ctx, cmd.field(7), content)) return fail(ctx, cmd, out, kErrNoHostFile);
  long type = number(cmd, 5, 0);
  if (type != kTypeDL && type != kTypeText && type <= 0) return fail(ctx, cmd, out, kErrBadArgument);
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long container = 0;
    if (long err = list_object(ctx, u, cmd, 3, container)) return err;
    // can_add only needs the type here, so a bare probe object stands in for the new one before it
    // exists.
    Object probe;
    probe.type = type;
    if (long err = can_add(u, container, probe)) return err;
    Object& o = u.add(type, cmd.field(8), 0);
    o.content = content;
    o.creator = ctx.state.user->orname;
    place_in(u, container, o.id);
    changed = true;
    return 0L;
  });
}

// ---- 155 mail, 157 cancel deferred ----

void mail_message(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  // Works on the store directly, collecting the deliveries and the undeliverable names; these are
  // logged after with returns, in the order they were met.
  const std::string sender_login = ctx.state.user->login;
  long err = 0;
  std::vector<std::pair<std::string, std::string>> delivered;  // (login, title)
  std::vector<std::string> undeliverable;                      // ORNames of no user
  std::string outcome;
  ctx.fixture.store().with([&](Store& s, bool& changed) {
    UserStore* u = s.user(sender_login);
    if (!u) return void(err = kErrBadArgument);
    long id = 0;
    if ((err = resolve(ctx, *u, cmd, 3, 4, id))) return;
    Object* msg = u->find(id);
    if (msg->type != kTypeMessage) return void(err = kErrBadArgument);
    // A message inside the In Tray, the Waste Basket or Pending cannot be mailed.
    if ((err = can_change(*u, id, kErrModifyInTray))) return;
    long dl = first_part(*u, *msg, kTypeDL);
    // Without a distribution list the list is empty, so nothing is delivered and the outcome is
    // "sent".
    std::string list = dl ? u->find(dl)->content : std::string();
    const long now = static_cast<long>(std::time(nullptr));
    long pending = u->find_by_type(kTypePending);
    // The mailed message stays in the Out Tray as a held message, which could
    // be mailed again, until the client deletes it there. A message that
    // waits (for its deferred time, or for acknowledgements) is entered in
    // the Pending list as a copy of its own.
    auto enter_pending = [&]() {
      long copy = u->copy_deep(id);
      u->place(pending, copy);
      return u->find(copy);
    };
    // A deferred time still ahead puts a copy in Pending, labelled DEF plus the value of the
    // store-wide counter s.next_deferral, and delivers nothing now.
    if (msg->deferred > now) {
      enter_pending()->deferral = "DEF" + std::to_string(s.next_deferral++);
      outcome = "deferred";
      changed = true;
      return;
    }
    for (const auto& n : dl_names(list)) {
      if (n.first == 22000) continue;
      // Each name other than an originator is looked up as a logon name would be. A name with no
      // user, or a user with no store, is recorded as undeliverable.
      const User* to = ctx.fixture.find_user(n.second);
      UserStore* dst = to ? s.user(to->login) : nullptr;
      if (!dst) {
        undeliverable.push_back(n.second);
        continue;
      }
      // Each recipient gets a deep copy of their own in their In Tray, marked unread, with the
      // sender's ORName as creator and no deferral label; their new-mail count goes up by one.
      long copy = copy_across(*dst, *u, id);
      Object* c = dst->find(copy);
      c->status |= kStatusUnread;
      c->creator = ctx.state.user->orname;
      c->deferral.clear();
      dst->place(dst->find_by_type(kTypeInTray), copy);
      ++dst->new_mail;
      delivered.emplace_back(to->login, msg->title);
    }
    // A list that asks for acknowledgement also puts a copy in Pending.
    if (wants_acknowledgement(list)) {
      enter_pending();
      outcome = "awaiting-acknowledgement";
    } else {
      outcome = "sent";
    }
    // The store is marked changed on every path that gets here, even when nobody received the
    // message.
    changed = true;
  });
  if (err) return fail(ctx, cmd, out, err);
  for (const auto& d : delivered) ctx.log.event({"deliver", d.first, d.second});
  for (const auto& n : undeliverable) ctx.log.event({"undeliverable", n});
  ctx.log.event({"mail", outcome});
  out.push_back(make(ctx, cmd));
}

void cancel_deferred(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long pending = u.find_by_type(kTypePending);
    // Field 4 is the deferral label. Only entries directly in Pending are searched, and the first
    // match wins. An empty field 4 never matches, because entries without a label are passed over.
    for (const Entry& e : u.find(pending)->entries) {
      Object* o = u.find(e.id);
      if (o && !o->deferral.empty() && o->deferral == cmd.field(4)) {
        // The delivery is called off; the message stays in the Pending list
        // (no longer deferred) until the user deletes it there.
        o->deferral.clear();
        o->deferred = 0;
        ctx.log.event({"cancel-deferred", o->title});
        changed = true;
        return 0L;
      }
    }
    return kErrNoDeferral;
  });
}

// ---- 160 place, 161 copy, 162 move ----

void place_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply& r) {
    long id = 0;
    long container = 0;
    // Field 3 is a list reference to an object that is not yet placed anywhere. Fields 5 and 6
    // name the destination, and r9 is the ref the object gets there.
    if (long err = list_object(ctx, u, cmd, 3, id)) return err;
    if (long err = resolve(ctx, u, cmd, 5, 6, container)) return err;
    Object* o = u.find(id);
    if (o->parent || o->id == u.root) return kErrBadArgument;  // already placed
    if (long err = can_add(u, container, *o)) return err;
    r.set(9, place_in(u, container, id));
    changed = true;
    return 0L;
  });
}

void copy_or_move(CommandContext& ctx, const Command& cmd, ReplyList& out, bool move) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long id = 0;
    long dest = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    if (long err = resolve(ctx, u, cmd, 5, 6, dest)) return err;
    Object* o = u.find(id);
    // The checks run in order: a Waste Basket item, a top container, a move out of Pending, then
    // can_add on the destination, which also refuses moving an object into itself or below itself.
    if (is_waste(*o)) return kErrMoveWaste;
    if (is_top(u, *o)) return kErrTopContainer;
    if (move && within(u, id, false, is_pending)) return kErrPending;
    if (long err = can_add(u, dest, *o)) return err;
    if (move) {
      // A move keeps the object's id. A copy is a new deep copy with new ids, so list references
      // to the original still name the original.
      u.unplace(id);
      place_in(u, dest, id);
      ctx.log.event({"move", o->title, u.find(dest)->title});
    } else {
      long copy = u.copy_deep(id);
      place_in(u, dest, copy);
      ctx.log.event({"copy", o->title, u.find(dest)->title});
    }
    changed = true;
    return 0L;
  });
}

void copy_item(CommandContext& ctx, const Command& cmd, ReplyList& out) { copy_or_move(ctx, cmd, out, false); }
void move_item(CommandContext& ctx, const Command& cmd, ReplyList& out) { copy_or_move(ctx, cmd, out, true); }

// ---- 164 modify / replace ----

void modify_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  // A field 6 of 1068 changes attributes: the title from field 9, companion 10, flags 12 and
  // deferred time 17. Otherwise fields 5 and 6 must both be 2, and field 8 names an uploaded host
  // file whose content replaces the object's.
  const bool attributes = number(cmd, 6) == 1068;
  std::string content;
  if (!attributes) {
    if (number(cmd, 5) != 2 || number(cmd, 6) != 2) return fail(ctx, cmd, out, kErrBadArgument);
    if (!uploaded(ctx, cmd.field(8), content)) return fail(ctx, cmd, out, kErrNoHostFile);
  }
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    Object* o = u.find(id);
    // Top containers and Waste Basket items cannot be modified; both give kErrModifyWaste.
    if (is_top(u, *o) || is_waste(*o)) return kErrModifyWaste;
    if (attributes) {
      if (long err = can_change(u, id, kErrModifyInTray)) return err;
      o->title = cmd.field(9);
      o->companion = number(cmd, 10);
      o->flags = number(cmd, 12);
      o->deferred = number(cmd, 17);
    } else {
      // Only a non-container's content is replaced, with an error of its own for a part in the In
      // Tray. Field 7 gives a new type; when it is not a number, the old type stays.
      if (long err = can_change(u, id, kErrReplacePart)) return err;
      if (o->is_container()) return kErrComposite;
      o->content = content;
      o->type = number(cmd, 7, o->type);
    }
    changed = true;
    return 0L;
  });
}

// ---- 165 delete ----

void delete_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    Object* o = u.find(id);
    // The order matters: a Waste Basket item and top containers are refused first, then a direct
    // entry of Pending is withdrawn, and anything deeper in Pending is refused.
    if (is_waste(*o)) return kErrDeleteWaste;
    if (is_top(u, *o)) return kErrTopContainer;
    const std::string title = o->title;
    Object* container = o->parent ? u.find(o->parent) : nullptr;
    if (container && is_pending(*container)) {
      // A message of the Pending list is withdrawn: it is not delivered
      // further and does not go to the Waste Basket.
      u.remove_deep(id);
      ctx.log.event({"delete", title, "withdrawn"});
      changed = true;
      return 0L;
    }
    if (within(u, id, false, is_pending)) return kErrPending;
    long waste = u.waste_basket();
    // The object is removed outright when the user has no Waste Basket, when it is already inside
    // the Waste Basket, or when it is a part somewhere inside a message. Otherwise it is moved
    // into the Waste Basket.
    if (!waste || within(u, id, false, is_waste) || within(u, id, false, [](const Object& p) {
          return p.type == kTypeMessage;
        })) {
      u.remove_deep(id);  // from the Waste Basket, or a part of a message: gone for good
      ctx.log.event({"delete", title, "removed"});
    } else {
      u.unplace(id);
      u.place(waste, id);
      ctx.log.event({"delete", title, "waste-basket"});
    }
    changed = true;
    return 0L;
  });
}

// ---- 170 download of an item ----

void download_item(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool&, Reply& r) {
    long id = 0;
    if (long err = resolve(ctx, u, cmd, 3, 4, id)) return err;
    Object* o = u.find(id);
    // Only non-containers can be downloaded. r7 is the content size, and r8 a new host file token
    // holding a copy of the content.
    if (o->is_container()) return kErrComposite;
    r.set(7, static_cast<long>(o->content.size()));
    r.set(8, issue_file(ctx, "dl", o->content));
    return 0L;
  });
}

// ---- 171, 172, 173 server files and host files ----

void get_file(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  // Fields 4 and 5 form the key; with a non-numeric file number the key starts with -1.
  long file = number(cmd, 4, -1);
  long action = number(cmd, 5, 0);
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool&, Reply& r) {
    auto it = u.files.find(file_key(file, action));
    if (it == u.files.end()) return kErrNoServerFile;
    r.set(7, issue_file(ctx, "sf", it->second));
    return 0L;
  });
}

void put_file(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  std::string content;
  if (!uploaded(ctx, cmd.field(4), content)) return fail(ctx, cmd, out, kErrNoHostFile);
  long file = number(cmd, 5, -1);
  long action = number(cmd, 6, 0);
  // Only server files 104 to 112 can be stored, and one with the same file and action is replaced.
  if (file < 104 || file > 112) return fail(ctx, cmd, out, kErrBadArgument);
  with_user(ctx, cmd, out, [&](UserStore& u, Store&, bool& changed, Reply&) {
    u.files[file_key(file, action)] = content;
    changed = true;
    return 0L;
  });
}

void delete_host_file(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  const std::string& name = cmd.field(4);
  // Only tokens issued in this session can be deleted. The session's work file name stays issued
  // while its content is dropped.
  if (!ctx.state.issued.count(name)) return fail(ctx, cmd, out, kErrNoHostFile);
  ctx.state.files.erase(name);
  if (name != ctx.state.work_file) ctx.state.issued.erase(name);
  out.push_back(make(ctx, cmd));
}

// ---- 140, 141 checks ----

void check_name(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  // Field 8 limits the alternatives (default 2000). A field 9 of 0 allows a wildcard search; any
  // other value (default 1) gives 4522 for a wildcard name.
  long limit = number(cmd, 8, 2000);
  bool allowed = number(cmd, 9, 1) == 0;
  NameVerdict v = check_one(ctx.fixture.directory(), cmd.field(4), allowed, limit);
  Reply r = make(ctx, cmd);
  // The error and the fields go in one reply: r7 the name as found or checked, r8 the number of
  // alternatives, and r9 a host file token holding them when there are any.
  r.set_error(v.error);
  r.set(7, v.name);
  r.set(8, static_cast<long>(v.alternatives.size()));
  r.set(9, v.alternatives.empty() ? std::string() : issue_file(ctx, "nc", alternatives_file(v.alternatives)));
  ctx.log.event({"name-check", cmd.field(4), std::to_string(v.error)});
  out.push_back(std::move(r));
}

void check_dl(CommandContext& ctx, const Command& cmd, ReplyList& out) {
  std::string list;
  if (!uploaded(ctx, cmd.field(4), list)) return fail(ctx, cmd, out, kErrNoHostFile);
  std::vector<RawRecord> in = records_of(list);
  const std::vector<std::string> directory = ctx.fixture.directory();
  std::vector<std::string> head;   // header and count records
  std::vector<std::string> names;  // name records, rewritten
  std::vector<std::vector<std::string>> alts;
  long problems = 0;
  for (const RawRecord& rec : in) {
    // Records 1100 and 20010 are kept unchanged, ahead of the names. Records of other types
    // outside 22000 to 22300, or shorter than 25 bytes, are dropped from the result.
    if (rec.type == 1100 || rec.type == 20010) {
      head.push_back(rec.bytes);
      continue;
    }
    if (rec.type < 22000 || rec.type > 22300 || rec.bytes.size() < 25) continue;
    // The name starts at byte 24 and ends at the first NUL or at the end of the record.
    std::string name = rec.bytes.substr(24);
    std::size_t nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
    NameVerdict v = check_one(directory, name, true, 2000);
    // The verdict becomes a level from 0 to 4, stored in the top three bits of the word at byte
    // 14; the other 13 bits are kept.
    unsigned level = 0;
    if (v.error == 650 || v.error == 651) level = 1;
    else if (v.error == 652) level = 2;
    else if (v.error == 653) level = 3;
    else if (v.error == 654 || v.error == 4521) level = 4;
    if (level) ++problems;
    // A valid name is written in the directory's spelling, and a problem name is kept as given.
    // The record is rebuilt with its new length, and bytes 8 to 13 are cleared for the
    // alternatives link set below.
    std::string out_name = level == 0 ? v.name : name;
    std::string r = rec.bytes.substr(0, 24) + out_name + '\0';
    put32(r, 0, static_cast<std::uint32_t>(r.size()));
    put32(r, 8, 0);
    put16(r, 12, 0);
    put16(r, 14, (get16(r, 14) & 0x1fff) | (level << 13));
    names.push_back(r);
    alts.push_back(level == 4 ? v.alternatives : std::vector<std::string>());
  }
  std::string body;
  for (const std::string& h : head) body += h;
  // Alternatives follow all records, so their offsets count from the start of the file: the 8-byte
  // header, the kept header records, then every name record. Example: 40 bytes of header records
  // and names of 60 and 50 bytes put the first alternatives at 158.
  std::size_t offset = 8 + body.size();
  for (const std::string& n : names) offset += n.size();
  std::string alt_bytes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!alts[i].empty()) {
      // Each level-4 name gets the offset and count of its alternatives, and each alternatives
      // block is appended without its 8-byte header.
      put32(names[i], 8, static_cast<std::uint32_t>(offset + alt_bytes.size()));
      put16(names[i], 12, static_cast<unsigned>(alts[i].size()));
      std::string f = alternatives_file(alts[i]);
      alt_bytes += f.substr(8);
    }
  }
  // alternatives_file({}) supplies the result's 8-byte header, and r8 counts the names with any
  // problem.
  std::string file = alternatives_file({});
  file += body;
  for (const std::string& n : names) file += n;
  file += alt_bytes;
  Reply r = make(ctx, cmd);
  r.set(7, issue_file(ctx, "dc", file));
  r.set(8, problems);
  ctx.log.event({"dl-check", std::to_string(names.size()), std::to_string(problems)});
  out.push_back(std::move(r));
}

}  // namespace sim
