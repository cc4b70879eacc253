// Handlers of the commands on the object store: settings and password,
// lists, item operations, uploads and downloads of items and server files,
// name and distribution-list checks.  See README.md for their fields.
#pragma once

#include <vector>

#include "commands.h"

namespace sim {

// Server errors of item operations.
constexpr long kErrComposite = 573;
constexpr long kErrNoEntry = 680;
constexpr long kErrModifyInTray = 801;
constexpr long kErrReplyList = 1301;
constexpr long kErrReplacePart = 1503;
constexpr long kErrOldPassword = 1751;
constexpr long kErrNewPassword = 1752;
constexpr long kErrAddToInTray = 2402;
constexpr long kErrCabinetFolders = 2403;
constexpr long kErrReadOnly = 2404;
constexpr long kErrPending = 2501;
constexpr long kErrMoveWaste = 2701;
constexpr long kErrDeleteWaste = 2702;
constexpr long kErrModifyWaste = 2704;
constexpr long kErrNoServerFile = 4202;
// Errors of the emulator's own (the client shows them as unexpected).
constexpr long kErrBadList = 4001;      // a list reference not held by this session
constexpr long kErrNoItem = 4002;       // no entry with that ItemRef
constexpr long kErrBadArgument = 4003;  // a field the command cannot use
constexpr long kErrNoDeferral = 4004;   // no pending message with that deferral reference
constexpr long kErrNoHostFile = 4007;   // a host file not issued or never uploaded
constexpr long kErrTopContainer = 4006; // the root's containers cannot be moved or deleted

// Called after a successful logon: binds the root list reference.
void bind_root(CommandContext& ctx);
bool check_password(CommandContext& ctx, const User& user, const std::string& plain);

using ReplyList = std::vector<Reply>;
void change_password(CommandContext&, const Command&, ReplyList&);   // 104
void user_config(CommandContext&, const Command&, ReplyList&);       // 105
void prepare_list(CommandContext&, const Command&, ReplyList&);      // 120
void list_children(CommandContext&, const Command&, ReplyList&);     // 121
void cancel_item(CommandContext&, const Command&, ReplyList&);       // 125
void update_intray(CommandContext&, const Command&, ReplyList&);     // 122
void start_read(CommandContext&, const Command&, ReplyList&);        // 130
// 131 on a read from 130; false (nothing sent) when field 3 names no read.
bool read_lines_of_read(CommandContext&, const Command&, ReplyList&);
void print_item(CommandContext&, const Command&, ReplyList&);        // 132
void check_dl(CommandContext&, const Command&, ReplyList&);          // 140
void check_name(CommandContext&, const Command&, ReplyList&);        // 141
void create_item(CommandContext&, const Command&, ReplyList&);       // 150
void reply_message(CommandContext&, const Command&, ReplyList&);     // 151
void forward_message(CommandContext&, const Command&, ReplyList&);   // 152
void upload_new_item(CommandContext&, const Command&, ReplyList&);   // 154
void mail_message(CommandContext&, const Command&, ReplyList&);      // 155
void cancel_deferred(CommandContext&, const Command&, ReplyList&);   // 157
void place_item(CommandContext&, const Command&, ReplyList&);        // 160
void copy_item(CommandContext&, const Command&, ReplyList&);         // 161
void move_item(CommandContext&, const Command&, ReplyList&);         // 162
void modify_item(CommandContext&, const Command&, ReplyList&);       // 164
void delete_item(CommandContext&, const Command&, ReplyList&);       // 165
void download_item(CommandContext&, const Command&, ReplyList&);     // 170
void get_file(CommandContext&, const Command&, ReplyList&);          // 171
void put_file(CommandContext&, const Command&, ReplyList&);          // 172
void delete_host_file(CommandContext&, const Command&, ReplyList&);  // 173

}  // namespace sim
