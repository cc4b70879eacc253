#include "commands.h"

#include <ctime>

#include "forms.h"
#include "items.h"
#include "util.h"

namespace sim {

namespace {

using Handler = void (*)(CommandContext&, const Command&, std::vector<Reply>&);

// Access: kOpen commands are answered on any connection, whatever field 1
// holds (they reveal nothing of a mailbox); kSession ones need the session
// reference of this connection; kLogon ones need a logon as well.
enum Access { kOpen, kSession, kLogon };

struct CommandEntry {
  long code;
  Access access;
  Handler handler;
};

constexpr long kMaxLinesPerRead = 10000;

Reply error_reply(const SessionState& st, long code, long server_error) {
  Reply r(code, st.ref);
  r.set_error(server_error);
  return r;
}

// 100: open a session.  r1 session reference, r11 host work file, r13 the
// file-types stamp.  A second 100 starts the session afresh.
void open_session(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  SessionState& st = ctx.state;
  st.ref = static_cast<long>(1 + random_u32() % 999999);
  st.opened = true;
  st.user = nullptr;
  st.work_file = random_token("wk", 16);
  st.issued.insert(st.work_file);
  st.key = make_scramble_key(st.work_file);
  Reply r(cmd.code, st.ref);
  r.set(11, st.work_file);
  r.set(13, 1L);
  out.push_back(std::move(r));
}

void logon_failed(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out, const char* reason,
                  long server_error) {
  ctx.log.event({"logon-failed", reason});
  out.push_back(error_reply(ctx.state, cmd.code, server_error));
}

// The password counts as changed by command 104 when the store holds one.
bool password_matches(CommandContext& ctx, const User& user, const std::string& scrambled) {
  std::string given;
  bool ok = unscramble_password(scrambled, ctx.state.key, given) && check_password(ctx, user, given);
  wipe(given);
  return ok;
}

// 102: logon.  Field 4 the ORName, field 5 the scrambled password.
// r7 full name, r8 user folder reference.
void logon(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  SessionState& st = ctx.state;
  if (!st.opened) return logon_failed(ctx, cmd, out, "no-session", kErrNotLoggedOn);
  const User* user = ctx.fixture.find_user(cmd.field(4));
  if (!user) return logon_failed(ctx, cmd, out, "unknown-user", kErrUnknownUser);
  if (!password_matches(ctx, *user, cmd.field(5))) return logon_failed(ctx, cmd, out, "wrong-password", kErrWrongPassword);
  st.user = user;
  if (st.user_folder_ref == 0) st.user_folder_ref = st.next_list_ref++;
  bind_root(ctx);
  ctx.log.event({"logon-ok", user->login});
  Reply r(cmd.code, st.ref);
  r.set(7, user->full_name);
  r.set(8, st.user_folder_ref);
  out.push_back(std::move(r));
}

// 103: log off.  101: close the session (the client disconnects after it).
void plain_ok(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  out.push_back(Reply(cmd.code, ctx.state.ref));
}

void close_session(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  plain_ok(ctx, cmd, out);
  ctx.state.user = nullptr;
}

// 131: read lines.  Field 6 the number of lines N; one reply per line:
// r7 position marker (1 on the last line), r9 "line K of N".  Anything
// below 1 reads as an empty item: one empty line with the last-line marker.
// A 131 on a read started by 130 is answered from the store instead.
void read_lines(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  if (read_lines_of_read(ctx, cmd, out)) return;
  std::optional<long> asked = parse_long(cmd.field(6));
  long n = asked ? std::min(*asked, kMaxLinesPerRead) : 0;
  if (n < 1) {
    Reply r(cmd.code, ctx.state.ref);
    r.set(7, 1L);
    r.set(9, std::string());
    out.push_back(std::move(r));
    return;
  }
  for (long k = 1; k <= n; ++k) {
    Reply r(cmd.code, ctx.state.ref);
    r.set_flags(k < n ? kFlagMoreReplies : 0);
    r.set(7, k == n ? 1L : 0L);
    r.set(9, "line " + std::to_string(k) + " of " + std::to_string(n));
    out.push_back(std::move(r));
  }
}

// 110: new In Tray messages.  r8 the count: DIR/intray-new plus the
// messages delivered to the user during this run since the user's last
// In Tray update (122).
void new_message_count(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  long delivered = 0;
  ctx.fixture.store().with([&](Store& s, bool&) {
    if (UserStore* u = s.user(ctx.state.user->login)) delivered = u->new_mail;
  });
  Reply r(cmd.code, ctx.state.ref);
  r.set(8, ctx.fixture.intray_new() + delivered);
  out.push_back(std::move(r));
}

// 111: the scheduled shutdown.  r7 its time in seconds since the epoch (0
// none pending), r8 the seconds until it.
void shutdown_time(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  const std::time_t now = std::time(nullptr);
  Reply r(cmd.code, ctx.state.ref);
  r.set(7, ctx.shutdown.pending(now) ? static_cast<long>(ctx.shutdown.at) : 0L);
  r.set(8, ctx.shutdown.seconds_left(now));
  out.push_back(std::move(r));
}

// 180: the report on a server error.  Fields 4-6 the error and its
// qualifiers; r7 and r8 two lines of report.
void error_report(CommandContext& ctx, const Command& cmd, std::vector<Reply>& out) {
  Reply r(cmd.code, ctx.state.ref);
  r.set(7, "Server error report for error " + cmd.field(4));
  r.set(8, "Qualifiers " + cmd.field(5) + " " + cmd.field(6));
  out.push_back(std::move(r));
}

const CommandEntry kCommands[] = {
    {100, kOpen, open_session},
    {101, kSession, close_session},
    {102, kSession, logon},
    {103, kSession, plain_ok},
    {104, kLogon, change_password},
    {105, kLogon, user_config},
    {110, kLogon, new_message_count},
    {111, kOpen, shutdown_time},
    {120, kLogon, prepare_list},
    {121, kLogon, list_children},
    {122, kLogon, update_intray},
    {125, kLogon, cancel_item},
    {130, kLogon, start_read},
    {131, kLogon, read_lines},
    {132, kLogon, print_item},
    {140, kLogon, check_dl},
    {141, kLogon, check_name},
    {150, kLogon, create_item},
    {151, kLogon, reply_message},
    {152, kLogon, forward_message},
    {154, kLogon, upload_new_item},
    {155, kLogon, mail_message},
    {157, kLogon, cancel_deferred},
    {160, kLogon, place_item},
    {161, kLogon, copy_item},
    {162, kLogon, move_item},
    {164, kLogon, modify_item},
    {165, kLogon, delete_item},
    {170, kLogon, download_item},
    {171, kLogon, get_file},
    {172, kLogon, put_file},
    {173, kLogon, delete_host_file},
    {180, kOpen, error_report},
};

const CommandEntry* find_command(long code) {
  for (const CommandEntry& e : kCommands) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace

std::vector<Reply> run_command(CommandContext& ctx, const Command& command) {
  std::vector<Reply> out;
  const CommandEntry* entry = find_command(command.code);
  if (!entry) {
    ctx.log.event({"unknown-command", command.field(0)});
    out.push_back(error_reply(ctx.state, command.code, kErrUnknownCommand));
    return out;
  }
  if (std::optional<std::size_t> bad = form_violation(command)) {
    // A command whose fixed fields are wrong is not carried out; qualifier 5
    // names the field.
    ctx.log.event({"malformed-command", command.field(0), std::to_string(*bad)});
    Reply r = error_reply(ctx.state, command.code, kErrBadArgument);
    r.set(5, static_cast<long>(*bad));
    out.push_back(std::move(r));
    return out;
  }
  if (entry->access != kOpen && parse_long(command.field(1)) != std::optional<long>(ctx.state.ref)) {
    if (command.code == 102) ctx.log.event({"logon-failed", "bad-session-reference"});
    out.push_back(error_reply(ctx.state, command.code, kErrNotLoggedOn));
    return out;
  }
  if (entry->access == kLogon && !ctx.state.user) {
    out.push_back(error_reply(ctx.state, command.code, kErrNotLoggedOn));
    return out;
  }
  entry->handler(ctx, command, out);
  return out;
}

}  // namespace sim
