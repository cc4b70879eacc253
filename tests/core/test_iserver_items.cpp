// The item operations of the mail-server interface against a scripted
// server: the exact fields of every command, the chains of commands of new
// messages and folders, the mapping of server errors, and the delete whose
// reply never came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog.h"
#include "errrec.h"
#include "extf.h"
#include "gconfig.h"
#include "imiscript.h"
#include "iserver.h"

namespace {

using namespace imitest;

// Adds nothing to ScriptedTest; the tests below use its session, log, transfers, dir and leftovers
// as they stand.
class ImiItems : public ScriptedTest {};

// Field 0 of each command logged (the report request 180 included).
std::vector<std::string> codes(const std::vector<Fields>& log)
{
    std::vector<std::string> out;
    // An empty logged command still yields one entry, "", so the result keeps one position per
    // command and compares position by position with lists such as {"150", "160"}.
    for (const Fields& f : log) out.push_back(f.empty() ? "" : f[0]);
    return out;
}

// ---------------------------------------------------------------------------
// Single-command operations: the fields sent and the result of a success.

TEST_F(ImiItems, SingleCommandOperationsSendTheirFields)
{
    // Each case pairs one call with the exact field list of the single command it must send.
    // ItemRef 4000000000 is above INT_MAX and must go out unchanged. The header flag's effect
    // shows in the last print field, "4" instead of "0".
    const struct {
        const char* name;
        std::function<int()> call;
        Fields expected;
    } cases[] = {
        {"print", [] { return Imi_PrintItem(12, 34); }, {"132", "7", "0", "12", "34", "0"}},
        {"print with headers", [] { tGlobalConfig.ShowX400MsgHeaders = 1; return Imi_PrintItem(12, 4000000000ul); },
         {"132", "7", "0", "12", "4000000000", "4"}},
        {"mail", [] { return Imi_Mail(5, 9, 0); }, {"155", "7", "0", "5", "9", "0"}},
        {"mail with flag", [] { return Imi_Mail(5, 9, 1); }, {"155", "7", "0", "5", "9", "4"}},
        {"cancel deferred", [] { return Imi_CancelDeferred("DEF-42"); }, {"157", "7", "0", "", "DEF-42"}},
        {"copy", [] { return Imi_CopyItem(11, 2, 13, 0); }, {"161", "7", "0", "11", "2", "13", "0", "0"}},
        {"move", [] { return Imi_MoveItem(11, 2, 13, 4); }, {"162", "7", "0", "11", "2", "13", "4", "0"}},
        {"modify", [] { return Imi_ModifyItem(8, 0, "Hello there", 0x8001ul, 0x20ul, 1700000000ul); },
         {"164", "7", "0", "8", "0", "", "1068", "", "", "Hello there", "32", "", "32769", "", "", "", "",
          "1700000000"}},
        {"replace list", [] { std::strcpy(gszLastDLCheck, "chk:55"); return Imi_ReplaceDLItem(8, 3); },
         {"164", "7", "0", "8", "3", "2", "2", "1166", "chk:55"}},
        {"delete", [] { return Imi_DeleteItem(21, 6); }, {"165", "7", "0", "21", "6", "16"}},
        {"set settings", [] { int days = 14, size = 60; char cmd[IMI_PRINTCOMMANDSIZE] = "lp -d x";
                              // A set sends field 4 as "59". The get test expects "0" there. The
                              // days value 14 goes in field 6 and the size 60 in fields 9 and 10.
                              return Imi_GetSetUserConfig(1, &days, &size, cmd); },
         {"105", "7", "0", "", "59", "", "14", "lp -d x", "", "60", "60", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is global, and the "print with headers" lambda sets it to 1 inside its call.
        // Resetting it before every case keeps that setting from leaking into the cases after it.
        tGlobalConfig.ShowX400MsgHeaders = 0;
        int result = -1;
        // The first lambda scripts the server, here one plain answer, and the second makes the
        // client call. The log then holds only this session's commands.
        session([](Server& s) { s.answer(); }, [&] { result = c.call(); });
        EXPECT_EQ(0, result);
        EXPECT_EQ(0, tGlobalError.lowNumber);
        // ASSERT rather than EXPECT, so log[0] on the next line is never read from an empty log.
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.expected, log[0]);
    }
}

TEST_F(ImiItems, SettingsGetReadsTheRepliesAndSetChangesNothing)
{
    // This string is longer than IMI_PRINTCOMMANDSIZE. The expected result is its first
    // IMI_PRINTCOMMANDSIZE - 1 characters, leaving room for the terminator.
    const std::string longCommand(1000, 'p');
    const struct {
        int set;
        std::string printReply;
        int days, size;
        std::string command;
    } cases[] = {
        {0, "lpr -Pmain", 30, 120, "lpr -Pmain"},
        {0, longCommand, 30, 120, longCommand.substr(0, IMI_PRINTCOMMANDSIZE - 1)},
        {1, "lpr -Pmain", 5, 6, "mine"},
    };
    // In the set case (set 1), the server still replies 30, "lpr -Pmain" and 120. The caller's 5,
    // 6 and "mine" must come back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        int days = 5, size = 6;
        // The buffer is 8 bytes larger than the size the call works with. Filling it with 'Z' lets
        // the loop below catch any byte written at or past IMI_PRINTCOMMANDSIZE.
        char command[IMI_PRINTCOMMANDSIZE + 8];
        std::memset(command, 'Z', sizeof command);
        std::strcpy(command, "mine");
        int result = -1;
        session([&](Server& s) { s.answer({{7, "30"}, {8, c.printReply}, {10, "120"}}); },
                [&] { result = Imi_GetSetUserConfig(c.set, &days, &size, command); });
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.days, days);
        EXPECT_EQ(c.size, size);
        EXPECT_EQ(c.command, std::string(command));
        // Nothing written beyond the buffer's size.
        for (size_t i = IMI_PRINTCOMMANDSIZE; i < sizeof command; ++i) EXPECT_EQ('Z', command[i]);
        ASSERT_EQ(1u, log.size());
        // Field 4 tells a get ("0") from a set ("59").
        EXPECT_EQ(c.set ? "59" : "0", log[0][4]);
    }
}

// The scrambled forms are not checked against fixed values. They must be non-empty, differ from
// the plain passwords and differ from each other.
TEST_F(ImiItems, PasswordChangeScramblesBothAndSendsAnEmptyNewPasswordEmpty)
{
    int result = -1;
    session([](Server& s) { s.answer(); }, [&] { result = Imi_PasswdChange("newpass", "oldpass"); });
    EXPECT_EQ(0, result);
    ASSERT_EQ(1u, log.size());
    ASSERT_GE(log[0].size(), 6u);
    EXPECT_EQ("104", log[0][0]);
    EXPECT_EQ("", log[0][3]);
    EXPECT_NE("", log[0][4]);
    EXPECT_NE("oldpass", log[0][4]);
    EXPECT_NE("", log[0][5]);
    EXPECT_NE("newpass", log[0][5]);
    EXPECT_NE(log[0][4], log[0][5]);

    // The ternary guards the index: an empty new password may leave field 5 empty or send fewer
    // than six fields, and both pass.
    session([](Server& s) { s.answer(); }, [&] { result = Imi_PasswdChange("", "oldpass"); });
    EXPECT_EQ(0, result);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("", log[0].size() > 5 ? log[0][5] : "");
}

// ---------------------------------------------------------------------------
// Server errors: each operation fails with the exchange's message, deleting
// an open item with 1018.

TEST_F(ImiItems, ServerErrorsBecomeTheirMessages)
{
    // Each case is a server error code and the message number the call must leave in lowNumber.
    // Several codes share a message, for example 801 and 1503 both give 1026.
    const struct {
        const char* name;
        std::function<int()> call;
        int error, message;
    } cases[] = {
        {"modify in In Tray", [] { return Imi_ModifyItem(1, 2, "t", 0, 0, 0); }, 801, 1026},
        {"copy into In Tray", [] { return Imi_CopyItem(1, 2, 3, 0); }, 2402, 1028},
        {"move to Filing Cabinet", [] { return Imi_MoveItem(1, 2, 3, 0); }, 2403, 1027},
        {"move Waste Basket", [] { return Imi_MoveItem(1, 2, 3, 0); }, 2701, 1029},
        {"delete Waste Basket", [] { return Imi_DeleteItem(1, 2); }, 2702, 1029},
        {"delete open item", [] { return Imi_DeleteItem(1, 2); }, 681, 1018},
        {"composite", [] { return Imi_ReplaceDLItem(1, 2); }, 573, 1044},
        {"old password", [] { return Imi_PasswdChange("a", "b"); }, 1751, 1008},
        {"unknown", [] { return Imi_Mail(1, 2, 0); }, 9999, 1009},
        {"print", [] { return Imi_PrintItem(1, 2); }, 1503, 1026},
        {"cancel deferred", [] { return Imi_CancelDeferred("x"); }, 1302, 1031},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        GlobalErrorRecord after{};
        session([&](Server& s) { s.refuse(c.error); },
                [&] {
                    // The error record is copied before Err_Clear. The checks then see this call's
                    // own error, while the next case starts from a cleared record.
                    result = c.call();
                    after = tGlobalError;
                    Err_Clear();
                });
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.message, after.lowNumber);
        // Only 1018 also has its text compared, against the catalog's entry for it.
        if (c.message == 1018) {
            EXPECT_STREQ(Cat_Text(CAT_SET_ERRORS, 1018), after.lowText);
        }
    }
}

TEST_F(ImiItems, DeleteWhoseReplyNeverCameFails)
{
    // The connection drops after the command: no verdict, the item stays.
    int result = -1;
    GlobalErrorRecord after{};
    // expect() takes the 165 command, then drop() closes the connection without any reply.
    session([](Server& s) { s.expect(); s.drop(); },
            [&] {
                result = Imi_DeleteItem(4, 5);
                after = tGlobalError;
            });
    EXPECT_EQ(1, result);
    // Any message passes here except 1018, so a lost reply is never reported as an open item.
    EXPECT_NE(0, after.lowNumber);
    EXPECT_NE(1018, after.lowNumber);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("165", log[0][0]);

    // The latch is set: nothing is sent and the delete fails with 1043.
    session([](Server&) {},
            [&] {
                // The latch is set inside the client lambda. The server script is empty, and the
                // empty log checked below shows that nothing went out.
                fatalUALerror = 1;
                result = Imi_DeleteItem(4, 5);
                after = tGlobalError;
            });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1043, after.lowNumber);
    EXPECT_TRUE(log.empty());
}

// Every call whose caller asks what became of its command hands the outcome
// back: done when the server answered without an error (also when only a
// further reply that the answer announced was lost: the command was carried
// out), refused, unknown when the command went out and no reply came, not
// sent while the connection counts as lost.
TEST_F(ImiItems, TheCallsHandBackTheOutcomeOfTheirCommand)
{
    const struct {
        const char* name;
        // For these calls the server script must take the file transfer (s.upload()) before it
        // answers the command.
        bool upload;  // a file goes to the host work file first
        std::function<int(ImiOutcome*)> call;
    } calls[] = {
        {"delete", false, [](ImiOutcome* o) { return Imi_DeleteItem(21, 6, o); }},
        {"mail", false, [](ImiOutcome* o) { return Imi_Mail(5, 9, 0, o); }},
        {"password", false, [](ImiOutcome* o) { return Imi_PasswdChange("new", "old", o); }},
        {"set settings", false, [](ImiOutcome* o) {
             int days = 14, size = 60;
             char cmd[IMI_PRINTCOMMANDSIZE] = "lp";
             return Imi_GetSetUserConfig(1, &days, &size, cmd, o);
         }},
        {"store a server file", true, [](ImiOutcome* o) {
             const char* path = std::getenv("TMPDIR");
             // Falls back to /tmp when TMPDIR is unset.
             const std::string file = std::string(path != nullptr ? path : "/tmp") + "/rules";
             writeFile(file, "rules");
             return Imi_PutFile(IMI_FILE_RULES, file.c_str(), 0, 0, o);
         }},
    };
    enum Answer { Answered, Refused, Dropped, FurtherReplyLost, Latched };
    const struct {
        const char* name;
        Answer answer;
        int result;
        ImiOutcome outcome;
    } answers[] = {
        {"answered", Answered, 0, IMI_OUTCOME_DONE},
        {"refused", Refused, 1, IMI_OUTCOME_REFUSED},
        {"dropped before the reply", Dropped, 1, IMI_OUTCOME_UNKNOWN},
        {"a further reply announced and lost", FurtherReplyLost, 1, IMI_OUTCOME_DONE},
        {"latched", Latched, 1, IMI_OUTCOME_NOTSENT},
    };
    for (const auto& call : calls) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(call.name) + ", " + a.name);
            int result = -1;
            // Starts from a value no outcome has, so a call that never writes the outcome fails
            // the check below.
            ImiOutcome outcome = static_cast<ImiOutcome>(-1);
            GlobalErrorRecord after{};
            session(
                [&](Server& s) {
                    // Under the latch the server scripts nothing, since the call must send
                    // nothing.
                    if (a.answer == Latched) return;
                    if (call.upload) s.upload();
                    switch (a.answer) {
                    case Answered: s.answer(); break;
                    case Refused: s.refuse(4711); break;
                    case Dropped: s.expect(); s.drop(); break;
                    case FurtherReplyLost: {
                        const Fields f = s.expect();
                        // The reply echoes the command's own code and sets field 3 to "1",
                        // announcing a further reply. The drop then loses that reply. The expected
                        // outcome is still DONE, with result 1.
                        s.reply(f.empty() ? "" : f[0], {{3, "1"}});
                        s.drop();
                        break;
                    }
                    case Latched: break;
                    }
                },
                [&] {
                    if (a.answer == Latched) fatalUALerror = 1;
                    result = call.call(&outcome);
                    after = tGlobalError;
                });
            EXPECT_EQ(a.result, result);
            EXPECT_EQ(a.outcome, outcome);
            // lowNumber is zero exactly in the Answered case. lowText is printed to show the
            // message when this check fails.
            EXPECT_EQ(a.answer == Answered, after.lowNumber == 0) << after.lowText;
        }
    }
}

// ---------------------------------------------------------------------------
// Folders and new messages: the chains of commands.

TEST_F(ImiItems, CreateFolderMakesPlacesAndReleases)
{
    int result = -1;
    session([](Server& s) {
        // Field 7 of the first reply, "41", is the new folder's reference. Both later commands
        // carry it, 160 to place it and 125 to release it.
        s.answer({{7, "41"}});
        s.answer();
        s.answer();
    }, [&] { result = Imi_CreateFolder("Projects", 17); });
    EXPECT_EQ(0, result);
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ((Fields{"150", "7", "0", "", "-101", "", "", "Projects"}), log[0]);
    EXPECT_EQ((Fields{"160", "7", "0", "41", "0", "17", "0"}), log[1]);
    EXPECT_EQ((Fields{"125", "7", "0", "41", "0"}), log[2]);
}

TEST_F(ImiItems, CreateFolderStopsAtTheFirstFailure)
{
    // A refused release of the new folder's list (125) comes after the
    // folder is made and placed: the making stands.
    const struct {
        int failAt;  // 0-based command that fails
        std::vector<std::string> sent;
        int result;
    } cases[] = {{0, {"150"}, 1}, {1, {"150", "160"}, 1}, {2, {"150", "160", "125"}, 0}};
    // Each command before failAt is answered with field 7 "41", and the command at failAt is
    // refused with 2402. Example, failAt 1: 150 is answered and 160 is refused, so 125 is never
    // sent and the result is 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        int result = -1;
        session([&](Server& s) {
            for (int i = 0; i <= c.failAt; ++i) {
                if (i == c.failAt) s.refuse(2402); else s.answer({{7, "41"}});
            }
        }, [&] { result = Imi_CreateFolder("F", 17); });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.sent, codes(log));
        // A refused release still returns 0, and no error message may be left behind.
        if (c.result == 0) {
            EXPECT_EQ(0, tGlobalError.lowNumber) << tGlobalError.lowText;
        }
    }
}

// The record-file bytes of the empty distribution list, built by hand.
std::string blankDLBytes()
{
    // The explicit length 8 keeps the leading zero byte. A plain char* constructor would stop at
    // it and give an empty string.
    std::string s("\x00\xBC\x61\x4E\x00\x00\x00\x01", 8);
    // Each record has a 16-byte head. Bytes 0–3 hold the total length big-endian, counting the
    // head, so a 20-byte body gives 36. Bytes 4–7 hold the type big-endian, so 1100 gives 00 00 04
    // 4C.
    auto rec = [](unsigned type, const std::string& body) {
        std::string r(16, '\0');
        const unsigned len = 16 + static_cast<unsigned>(body.size());
        r[0] = static_cast<char>(len >> 24); r[1] = static_cast<char>(len >> 16);
        r[2] = static_cast<char>(len >> 8); r[3] = static_cast<char>(len);
        r[4] = static_cast<char>(type >> 24); r[5] = static_cast<char>(type >> 16);
        r[6] = static_cast<char>(type >> 8); r[7] = static_cast<char>(type);
        r[15] = 40;
        return r + body;
    };
    std::string header(20, '\0');
    header[1] = 1; header[5] = 2; header[6] = 0x03; header[7] = static_cast<char>(0xE8);
    s += rec(1100, header);
    // The second record's body is 20 zero bytes.
    s += rec(20010, std::string(20, '\0'));
    return s;
}

TEST_F(ImiItems, NewMessagesGetTheirPartsAndArePlacedInTheOutTray)
{
    const struct {
        const char* name;
        std::function<long()> call;
        Fields first;
        // blankList marks the calls that also upload an empty distribution list as a
        // "Distribution" item (154) before the text item.
        bool blankList;
    } cases[] = {
        {"blank", [] { return Imi_CreateSendMessage(); }, {"150", "7", "0", "", "-100", "", "", "Untitled"}, true},
        {"forward", [] { return Imi_ForwardMessage(12, 7); }, {"152", "7", "0", "12", "7"}, true},
        {"reply", [] { return Imi_ReplyMessage(12, 7, 1, nullptr); },
         {"151", "7", "0", "12", "7", "", "", "", "0"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long result = -2;
        // The script follows the client's order: the first command is answered with item 40, then
        // each upload is followed by its 154 answer, then 160 is answered with field 9 "77", and
        // finally the release 125 is answered.
        session([&](Server& s) {
            s.answer({{7, "40"}});
            if (c.blankList) {
                s.upload();
                s.answer();
            }
            s.upload();
            s.answer();
            s.answer({{9, "77"}});
            s.answer();
        }, [&] { result = c.call(); });
        // The call's result is field 9 of the placing reply, not the reference 40.
        EXPECT_EQ(77, result);
        Fields first = c.first;
        // 5 commands with the list (150/152, 154, 154, 160, 125), 4 without.
        const size_t n = c.blankList ? 5u : 4u;
        ASSERT_EQ(n, log.size());
        EXPECT_EQ(first, log[0]);
        size_t i = 1;
        if (c.blankList) {
            EXPECT_EQ((Fields{"154", "7", "0", "40", "1", "1166", "1166", kWorkFile, "Distribution"}), log[i++]);
        }
        EXPECT_EQ((Fields{"154", "7", "0", "40", "1", "1167", "1167", kWorkFile, "Message text"}), log[i++]);
        EXPECT_EQ((Fields{"160", "7", "0", "40", "0", std::to_string(kRoot), "2"}), log[i++]);
        EXPECT_EQ((Fields{"125", "7", "0", "40", "0"}), log[i++]);
        // One transfer per 154. For the blank and forward cases, the list's transfer comes first.
        ASSERT_EQ(c.blankList ? 2u : 1u, transfers.size());
        for (const Transfer& t : transfers) {
            EXPECT_TRUE(t.upload);
            EXPECT_EQ(kWorkFile, t.hostFile);
            EXPECT_EQ(4u, t.flags);
        }
        if (c.blankList) {
            EXPECT_EQ(blankDLBytes(), transfers[0].content);
        }
        // The last transfer is the message text, empty for these calls because none is given a
        // quoted text.
        EXPECT_EQ("", transfers.back().content);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ImiItems, ReplyKindAndQuotedText)
{
    const struct {
        int kind;
        // The reply kind maps to field 8 of command 151: 1 to "0", 2 to "1", 3 to "3".
        const char* sent;
    } cases[] = {{1, "0"}, {2, "1"}, {3, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The file is rewritten in every case because each reply consumes it, as the leftovers
        // check shows.
        const std::string text = dir + "/quoted";
        writeFile(text, "> line one\n> line two\n");
        long result = -2;
        session([&](Server& s) {
            s.answer({{7, "40"}});
            s.upload();
            s.answer();
            s.answer({{9, "78"}});
            s.answer();
        }, [&] { result = Imi_ReplyMessage(12, 7, c.kind, text.c_str()); });
        EXPECT_EQ(78, result);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ((Fields{"151", "7", "0", "12", "7", "", "", "", c.sent}), log[0]);
        ASSERT_EQ(1u, transfers.size());
        EXPECT_EQ("> line one\n> line two\n", transfers[0].content);
        EXPECT_TRUE(leftovers().empty()) << "the quoted text is consumed";
    }
}

TEST_F(ImiItems, NewMessageFailuresLeaveNoTemporaryFile)
{
    // Which step fails: the list's item, the text's item, the placing, the
    // release. A refused release comes after the message is whole in the
    // Out Tray: it is made (its ItemRef), and no file is left either.
    const struct {
        const char* name;
        // failAt counts from the list's 154. The loop uploads only for i < 2, because only the two
        // 154 items carry a file.
        int failAt;
        std::vector<std::string> sent;
        long result;
    } cases[] = {
        {"list item", 0, {"150", "154"}, -1},
        {"text item", 1, {"150", "154", "154"}, -1},
        {"placing", 2, {"150", "154", "154", "160"}, -1},
        {"release", 3, {"150", "154", "154", "160", "125"}, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long result = 0;
        session([&](Server& s) {
            s.answer({{7, "40"}});
            for (int i = 0; i <= c.failAt; ++i) {
                if (i < 2) s.upload();
                // Every answered step carries field 9 "77". Example, failAt 3: the 160 answer
                // gives 77 and only the release is refused, so the result is 77.
                if (i == c.failAt) s.refuse(2402); else s.answer({{9, "77"}});
            }
        }, [&] { result = Imi_CreateSendMessage(); });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.sent, codes(log));
        EXPECT_TRUE(leftovers().empty());
    }
    // A failed reply command consumes the quoted text too.
    const std::string text = dir + "/quoted";
    writeFile(text, "q");
    long result = 0;
    // The refusal comes at the very first command, 151, yet the quoted file must still be gone.
    session([](Server& s) { s.refuse(1301); }, [&] { result = Imi_ReplyMessage(1, 2, 3, text.c_str()); });
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(leftovers().empty());
}

// ---------------------------------------------------------------------------
// End-to-end against the emulator.

class ImiItemsEmulated : public EmulatedTest {};

TEST_F(ImiItemsEmulated, NewMessageIsCreatedGivenItsPartsAndPlaced)
{
    // The emulator keeps its own files in the folder too.
    const std::vector<std::string> before = leftovers();
    const long item = Imi_CreateSendMessage();
    EXPECT_GT(item, 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
    EXPECT_EQ((std::vector<std::string>{"150", "154", "154", "160", "125"}), commandCodes());
    EXPECT_EQ(before, leftovers());
}

TEST_F(ImiItemsEmulated, SettingsRoundTrip)
{
    int days = 9, size = 40;
    char command[IMI_PRINTCOMMANDSIZE] = "lp -d office";
    // Sets 9, 40 and "lp -d office", then reads them back into zeroed variables. The get must
    // return exactly what the set stored.
    ASSERT_EQ(0, Imi_GetSetUserConfig(1, &days, &size, command)) << tGlobalError.lowText;
    int gotDays = 0, gotSize = 0;
    char gotCommand[IMI_PRINTCOMMANDSIZE] = "";
    ASSERT_EQ(0, Imi_GetSetUserConfig(0, &gotDays, &gotSize, gotCommand)) << tGlobalError.lowText;
    EXPECT_EQ(9, gotDays);
    EXPECT_EQ(40, gotSize);
    EXPECT_STREQ("lp -d office", gotCommand);
}

}  // namespace
