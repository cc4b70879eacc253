// The file operations of the mail-server interface against a scripted
// server: uploads through the host work file, downloads of named host files
// and their removal, the numbered server files, the empty distribution list,
// the list and name checks with every verdict, a full disk during a download
// and a name check whose reply never came.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "imiscript.h"
#include "iserver.h"
#include "isystem.h"
#include "uparse.h"

namespace {

using namespace imitest;

class ImiFiles : public ScriptedTest {};

// Reduces each logged command to its first field, its command code, so a test can compare the
// order of commands alone; an entry with no fields gives an empty string instead of reading past
// the end.
std::vector<std::string> codes(const std::vector<Fields>& log)
{
    std::vector<std::string> out;
    for (const Fields& f : log) out.push_back(f.empty() ? "" : f[0]);
    return out;
}

// Big-endian four bytes, most significant first: 20 gives the bytes 0, 0, 0, 20. Each cast to char
// keeps only the low eight bits of its shifted value.
std::string be32(unsigned v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// A record built by hand: length, type, zeros, the mark 40, the body.
std::string record(unsigned type, const std::string& body)
{
    // The length counts the record's own 16 leading bytes (4 length, 4 type, 7 zeros, 1 mark) as
    // well as the body, so a 20-byte body gives a length of 36.
    return be32(16 + static_cast<unsigned>(body.size())) + be32(type) + std::string(7, '\0') + "\x28" + body;
}
// Returns the name as Upa_ParseName stores it, so a test can compare a buffer with the parsed form
// instead of the text as typed.
std::string orNameOf(const char* typed)
{
    char out[UPA_NAMESIZE];
    Upa_ParseName(typed, out);
    return out;
}

// The length 8 is passed explicitly because the literal holds NUL bytes; without it the string
// would end at the first zero byte.
const std::string kFileHeader("\x00\xBC\x61\x4E\x00\x00\x00\x01", 8);

// ---------------------------------------------------------------------------
// Uploads: the file goes to the host work file, then the command.

TEST_F(ImiFiles, UploadsGoThroughTheHostWorkFile)
{
    const std::string local = dir + "/up";
    writeFile(local, "content of the file");
    // Each case pairs an upload call with the transfer flags expected and the whole command it
    // must log. The command names kWorkFile, not the local path, because the file is first copied
    // to the host work file. The two PutFile cases show the last argument at work: 0 gives a
    // fourth field of "1", while 1 gives "5", and the action 501 ends the command.
    const struct {
        const char* name;
        std::function<int()> call;
        unsigned flags;
        Fields command;
    } cases[] = {
        {"new item", [&] { return Imi_UploadNewItem(1167, local.c_str(), "My text", 22); }, 4,
         {"154", "7", "0", "22", "1", "1167", "1167", kWorkFile, "My text"}},
        {"replacement", [&] { return Imi_UploadReplacementItem(22, 9, 1166, local.c_str()); }, 4,
         {"164", "7", "0", "22", "9", "2", "2", "1166", kWorkFile}},
        {"server file", [&] { return Imi_PutFile(109, local.c_str(), 0, 0); }, 1,
         {"172", "7", "0", "1", kWorkFile, "109", "0"}},
        {"server file with flag", [&] { return Imi_PutFile(112, local.c_str(), 501, 1); }, 1,
         {"172", "7", "0", "5", kWorkFile, "112", "501"}},
    };
    // Each case runs its own session: the server takes one upload, then answers one command.
    // Exactly one transfer and one logged command show that the upload comes first and nothing
    // else is sent. An ASSERT failure here ends the whole test, not just the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        session([](Server& s) { s.upload(); s.answer(); }, [&] { result = c.call(); });
        EXPECT_EQ(0, result);
        ASSERT_EQ(1u, transfers.size());
        EXPECT_TRUE(transfers[0].upload);
        EXPECT_EQ(kWorkFile, transfers[0].hostFile);
        EXPECT_EQ(c.flags, transfers[0].flags);
        EXPECT_EQ("content of the file", transfers[0].content);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.command, log[0]);
    }
}

TEST_F(ImiFiles, UploadFailuresSendNoCommand)
{
    // Preset to -1 so that a call that never ran cannot pass the check for 1.
    int result = -1;
    // A local file that does not exist: a file-system message, nothing sent.
    session([](Server&) {}, [&] {
        // The error number is read inside the client side of the session, right after the call, so
        // the value seen is the one this call left.
        result = Imi_UploadNewItem(1167, (dir + "/none").c_str(), "t", 1);
        EXPECT_EQ(1046, tGlobalError.lowNumber);
    });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(log.empty());
    // The latch: 1043, nothing sent.
    writeFile(dir + "/up", "x");
    session([](Server&) {}, [&] {
        // The latch is set before the call; with it set, PutFile reports 1043 and neither
        // transfers the file nor sends a command.
        fatalUALerror = 1;
        result = Imi_PutFile(109, (dir + "/up").c_str(), 0, 0);
        EXPECT_EQ(1043, tGlobalError.lowNumber);
    });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(transfers.empty());
}

// ---------------------------------------------------------------------------
// Downloads: the command, the host file it names, its removal.

TEST_F(ImiFiles, DownloadItemFetchesTheNamedHostFileAndRemovesIt)
{
    const std::string local = dir + "/down";
    long result = 0;
    const std::string body(9000, 'b');
    // The reply gives the size in field 7 and the host file in field 8. The client fetches that
    // host file, then sends 173 naming it, and the final answer acknowledges that removal. The
    // result is the byte count, 9000.
    session([&](Server& s) {
        s.answer({{7, "9000"}, {8, "host:item1"}});
        s.download(body);
        s.answer();
    }, [&] { result = Imi_DownloadItem(14, 3, 1167, local.c_str()); });
    EXPECT_EQ(9000, result);
    EXPECT_EQ(body, readFile(local));
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ((Fields{"170", "7", "0", "14", "3", "2", "1167", kWorkFile}), log[0]);
    EXPECT_EQ((Fields{"173", "7", "0", "0", "host:item1"}), log[1]);
    ASSERT_EQ(1u, transfers.size());
    EXPECT_EQ("host:item1", transfers[0].hostFile);
    EXPECT_EQ(4u | 8u, transfers[0].flags);  // item, first request
}

TEST_F(ImiFiles, FullDiskDuringADownloadShows1045AtOnceAndFails)
{
    // The two calls signal failure differently, DownloadItem with -1 and GetFile with 0, so each
    // lambda folds its result into one bool. /dev/full accepts the open but fails every write with
    // "no space left on device".
    const struct {
        const char* name;
        std::function<bool()> call;  // true when the call reported failure
        std::map<int, std::string> reply;
    } cases[] = {
        {"item", [] { return Imi_DownloadItem(1, 2, 1167, "/dev/full") == -1; }, {{7, "5000"}, {8, "h:1"}}},
        {"server file", [] { return Imi_GetFile(109, "/dev/full", 1, 0, 0) == 0; }, {{7, "h:1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        int latch = 0;
        // Counted inside the call's lambda so the message is known to have been shown during the
        // call itself, not afterwards.
        size_t shownDuring = 0;
        // Cleared for each case so that index 0 is this case's message.
        gShown.clear();
        session([&](Server& s) {
            s.answer(c.reply);
            // The script ends after the download and never answers a 173, which matches the single
            // logged command checked below.
            s.download(std::string(5000, 'x'));
        }, [&] {
            failed = c.call();
            latch = fatalUALerror;
            shownDuring = gShown.size();
        });
        EXPECT_TRUE(failed);
        EXPECT_EQ(1, latch);
        ASSERT_EQ(1u, shownDuring);
        EXPECT_EQ(1045, gShown[0].lowNumber);
        EXPECT_STREQ(Cat_Text(CAT_SET_ERRORS, 1045), gShown[0].lowText.c_str());
        // No removal of the host file after the failure.
        EXPECT_EQ(1u, log.size());
    }
}

TEST_F(ImiFiles, GetFileFlagsAndOutcomes)
{
    // flagA and flagB together choose the fourth command field: flagA alone gives "2", flagB alone
    // "4", both "6", neither "0". The action is the sixth field. A 4202 refusal gives result 2 and
    // no error number, another refusal gives 0 and 1009, and a delivered file gives 1.
    const struct {
        const char* name;
        int flagA, flagB, action;
        const char* flags;
        int error;  // 0: the file comes
        int result, lowNumber;
    } cases[] = {
        {"rules", 1, 0, 0, "2", 0, 1, 0},
        {"forward list", 0, 1, 500, "4", 0, 1, 0},
        {"both", 1, 1, 501, "6", 0, 1, 0},
        {"none", 0, 0, 0, "0", 0, 1, 0},
        {"no such file", 1, 0, 0, "2", 4202, 2, 0},
        {"other error", 1, 0, 0, "2", 9998, 0, 1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string local = dir + "/got";
        int result = -1, low = -1;
        session([&](Server& s) {
            // A refusal ends the script, so the client gets no file and sends no removal.
            if (c.error) {
                s.refuse(c.error);
                return;
            }
            s.answer({{7, "srv:109"}});
            s.download("rule data");
            s.answer();
        }, [&] {
            result = Imi_GetFile(109, local.c_str(), c.flagA, c.action, c.flagB);
            low = tGlobalError.lowNumber;
        });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.lowNumber, low);
        // The command is checked for refused cases too, since it is sent before the refusal comes
        // back.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ((Fields{"171", "7", "0", c.flags, "109", std::to_string(c.action), "", "210"}), log[0]);
        // Only a delivered file is followed by the 173 removal. A server-file download carries the
        // flags 1|8, where an item download carries 4|8.
        if (c.result == 1) {
            EXPECT_EQ("rule data", readFile(local));
            ASSERT_EQ(2u, log.size());
            EXPECT_EQ((Fields{"173", "7", "0", "0", "srv:109"}), log[1]);
            ASSERT_EQ(1u, transfers.size());
            EXPECT_EQ(1u | 8u, transfers[0].flags);
        }
        // Removed so the next case cannot read a file left by this one.
        std::remove(local.c_str());
    }
}

TEST_F(ImiFiles, DownloadTypesReplacesTheTableWholeOrNotAtAll)
{
    // Unlike GetFile, DownloadTypes returns 0 on success and 1 on failure. It sends 171 with "6"
    // and "104" in the flag and file fields. leftovers() listing only "types" shows that the new
    // table took the old one's place with nothing left beside it.
    const std::string table = dir + "/types";
    writeFile(table, "old table");
    int result = -1;
    session([](Server& s) {
        s.answer({{7, "srv:104"}});
        s.download("new table");
        s.answer();
    }, [&] { result = Imi_DownloadTypes(table.c_str()); });
    EXPECT_EQ(0, result);
    EXPECT_EQ("new table", readFile(table));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ((Fields{"171", "7", "0", "6", "104", "0", "", "210"}), log[0]);
    EXPECT_EQ(std::vector<std::string>{"types"}, leftovers());

    // The server has none, or the transfer fails: the old table stays and
    // no temporary file is left beside it.
    for (int error : {4202, 0}) {
        SCOPED_TRACE(error);
        // Rewritten each time, so "old table" afterwards shows that this run left the table alone.
        writeFile(table, "old table");
        session([&](Server& s) {
            if (error) {
                s.refuse(error);
            } else {
                s.answer({{7, "srv:104"}});
                s.expect();
                s.drop();
            }
        }, [&] { result = Imi_DownloadTypes(table.c_str()); });
        EXPECT_EQ(1, result);
        EXPECT_EQ("old table", readFile(table));
        EXPECT_EQ(std::vector<std::string>{"types"}, leftovers());
    }
}

// ---------------------------------------------------------------------------
// The empty distribution list, byte for byte.

TEST_F(ImiFiles, CreateBlankDLWritesTheEmptyList)
{
    // The user's full name is set because the record added for the user, type 22000, carries it.
    // The body of the 1100 record is built byte by byte; only the listed bytes are non-zero.
    std::snprintf(szGlobalFullUserName, sizeof szGlobalFullUserName, "Demo User");
    std::string header(20, '\0');
    header[1] = 1;
    header[5] = 2;
    header[6] = 0x03;
    header[7] = static_cast<char>(0xE8);
    std::string counts0(20, '\0');
    std::string counts1 = counts0;
    // The counts record differs between the cases only at bytes 5 and 7, which are set when the
    // user's own entry is added.
    counts1[5] = 1;
    counts1[7] = 1;
    const struct {
        int addSelf;
        std::string expected;
    } cases[] = {
        {0, kFileHeader + record(1100, header) + record(20010, counts0)},
        {1, kFileHeader + record(1100, header) + record(20010, counts1) +
                record(22000, std::string(8, '\0') + "Demo User" + std::string(1, '\0'))},
        {-1, kFileHeader + record(1100, header) + record(20010, counts0) +
                 record(22000, std::string(8, '\0') + "Demo User" + std::string(1, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addSelf);
        tGlobalConfig.AddSelfToDLs = c.addSelf;
        const std::string path = dir + "/dl";
        EXPECT_EQ(0, Imi_CreateBlankDL(path.c_str()));
        EXPECT_EQ(c.expected, readFile(path));
        std::remove(path.c_str());
    }
    // A path inside a directory that does not exist makes the call return 1.
    EXPECT_EQ(1, Imi_CreateBlankDL((dir + "/no/such/dir/dl").c_str()));
    // szGlobalFullUserName is global, so it is cleared to keep it out of later tests.
    szGlobalFullUserName[0] = '\0';
}

// ---------------------------------------------------------------------------
// Checking a distribution list.

TEST_F(ImiFiles, CheckDLDownloadsOnlyWhenAskedOrWithProblems)
{
    // The checked list is downloaded only when the call forces it or the reply reports problems.
    // The result is always the problem count from field 8.
    const struct {
        const char* name;
        int force;
        const char* problems;
        bool downloads;
    } cases[] = {
        {"clean", 0, "0", false},
        {"clean, forced", 1, "0", true},
        {"problems", 0, "3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = dir + "/list";
        writeFile(list, "local list");
        // -2 differs from every result under test (0, 2, 3, -1), so a call that never ran cannot
        // pass.
        int result = -2;
        session([&](Server& s) {
            s.upload();
            s.answer({{7, "chk:31"}, {8, c.problems}});
            if (c.downloads) {
                s.download("checked list");
                s.answer();
            }
        }, [&] { result = Imi_CheckDL(list.c_str(), c.force); });
        EXPECT_EQ(std::atoi(c.problems), result);
        // The host file named in field 7 is kept in gszLastDLCheck even when nothing is
        // downloaded.
        EXPECT_STREQ("chk:31", gszLastDLCheck);
        ASSERT_FALSE(log.empty());
        // The upload carries the flags 4, like an item upload, and the 140 command names the work
        // file, not the list.
        EXPECT_EQ((Fields{"140", "7", "0", "2", kWorkFile, "", "", "", "210"}), log[0]);
        EXPECT_EQ("local list", transfers.at(0).content);
        EXPECT_EQ(4u, transfers.at(0).flags);
        if (c.downloads) {
            EXPECT_EQ("checked list", readFile(list));
            ASSERT_EQ(2u, log.size());
            EXPECT_EQ((Fields{"173", "7", "0", "0", "chk:31"}), log[1]);
            EXPECT_EQ("chk:31", transfers.at(1).hostFile);
        } else {
            EXPECT_EQ("local list", readFile(list));
            EXPECT_EQ(1u, log.size());
            EXPECT_EQ(1u, transfers.size());
        }
    }
}

// The checked list replaces the caller's list whole: a download that breaks
// off leaves the list as it was and no temporary file beside it; a complete
// one keeps the list's mode.
TEST_F(ImiFiles, CheckDLReplacesTheListWholeOrNotAtAll)
{
    const struct {
        const char* name;
        bool complete;
        std::string after;
    } cases[] = {
        {"complete", true, "checked list"},
        {"broken off", false, "local list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = dir + "/list";
        writeFile(list, "local list");
        // A mode unlikely to be the default, so finding it after a complete download shows the
        // mode was carried over to the new list.
        ASSERT_EQ(0, ::chmod(list.c_str(), 0604));
        int result = -2;
        session([&](Server& s) {
            s.upload();
            s.answer({{7, "chk:31"}, {8, "2"}});
            if (c.complete) {
                s.download("checked list");
                s.answer();
                return;
            }
            // The broken-off transfer is scripted by hand. The server answers the first get
            // request with a partial reply, sends one more message with a 16-bit length and five
            // bytes, reads the client's answer, then drops the connection before the transfer
            // ends.
            s.c.recvMessage();  // the first get request
            s.c.sendMessage(xferAnswer(0) + std::string("\x01\x02\x03\x04", 4));
            s.c.recvMessage();
            s.c.sendMessage(xferMessage(3, be16(5) + "check"));
            s.c.recvMessage();  // the client's answer
            s.drop();
        }, [&] { result = Imi_CheckDL(list.c_str(), 0); });
        // A broken-off download returns -1 even though the reply counted two problems.
        EXPECT_EQ(c.complete ? 2 : -1, result);
        EXPECT_EQ(c.after, readFile(list));
        EXPECT_EQ(std::vector<std::string>{"list"}, leftovers());
        struct stat st {};
        ASSERT_EQ(0, ::stat(list.c_str(), &st));
        EXPECT_EQ(0604u, st.st_mode & 07777u);
    }
}

TEST_F(ImiFiles, CountAndCheckDLReadsTheCountRecord)
{
    // The entry count is stored big-endian in bytes 4 and 5 of the body: the high byte is 0 and
    // the low byte is 5, so 5 entries.
    std::string counts(20, '\0');
    counts[4] = 0;
    counts[5] = 5;  // INT16 at 20 (body offset 4)
    // With no counts record, or with a file that is not records at all, the count is 0 and the
    // check goes ahead with result 0. A refused check gives 1 and -1 problems, yet the count of 5
    // is still reported, because it is read from the local file whatever the server replies.
    const struct {
        const char* name;
        std::string file;
        int entries;
        int error;
        int result, problems;
    } cases[] = {
        {"count record", kFileHeader + record(1100, std::string(20, '\0')) + record(20010, counts), 5, 0, 0, 2},
        {"no count record", kFileHeader + record(1100, std::string(20, '\0')), 0, 0, 0, 2},
        {"not a record file", "garbage", 0, 0, 0, 2},
        {"check fails", kFileHeader + record(20010, counts), 5, 9997, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = dir + "/fwd";
        writeFile(list, c.file);
        int result = -2, problems = -2, entries = -2;
        session([&](Server& s) {
            s.upload();
            if (c.error) {
                s.refuse(c.error);
                return;
            }
            s.answer({{7, "chk:1"}, {8, "2"}});
            s.download("checked");
            s.answer();
        }, [&] { result = Imi_CountAndCheckDL(list.c_str(), &problems, &entries); });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.problems, problems);
        EXPECT_EQ(c.entries, entries);
    }
}

// ---------------------------------------------------------------------------
// Checking a name: every verdict.

TEST_F(ImiFiles, CheckNameVerdicts)
{
    // Each refusal code maps to its own error number, with result 0 and count 0. For every verdict
    // but 1009, the message is the catalog text with the display form of the name filled in.
    char display[UPA_DISPLAYSIZE];
    const struct {
        const char* name;
        int verdict;
        int result, count, lowNumber;
    } cases[] = {
        {"invalid characters", 650, 0, 0, 1017},
        {"too long", 651, 0, 0, 1014},
        {"bad address", 652, 0, 0, 1015},
        {"not registered", 653, 0, 0, 1016},
        {"other", 9996, 0, 0, 1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char name[UPA_NAMESIZE];
        // The display form is made from the parsed name because that is the form the error text
        // carries.
        Upa_ParseName("Joe Bloggs/ACME", name);
        Upa_FormatName(name, display);
        char alt[ISY_PATHMAX] = "";
        int count = -1, result = -1;
        GlobalErrorRecord after{};
        session([&](Server& s) { s.refuse(c.verdict); }, [&] {
            result = Imi_CheckName(name, alt, &count);
            after = tGlobalError;
        });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.lowNumber, after.lowNumber);
        if (c.lowNumber != 1009) {
            char expected[600];
            Cat_Format(expected, sizeof expected, CAT_SET_ERRORS, c.lowNumber, display);
            EXPECT_STREQ(expected, after.lowText);
        }
    }
}

TEST_F(ImiFiles, CheckNameValidReplacesTheName)
{
    // The timeout is sent as the last command field, "45". The checked name is twice the buffer
    // size, so only UPA_NAMESIZE - 1 characters plus the terminator fit into the name.
    tGlobalConfig.NameCheckTimeout = 45;
    char name[UPA_NAMESIZE] = "joe";
    char alt[ISY_PATHMAX] = "";
    int count = -1, result = -1;
    const std::string checked(2 * UPA_NAMESIZE, 'n');  // cut to the buffer
    session([&](Server& s) { s.answer({{7, checked}}); }, [&] { result = Imi_CheckName(name, alt, &count); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(0, count);
    EXPECT_EQ(checked.substr(0, UPA_NAMESIZE - 1), std::string(name));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ((Fields{"141", "7", "0", "1", "joe", "", "", "210", "2000", "45"}), log[0]);
}

TEST_F(ImiFiles, CheckNameAlternatives)
{
    // Both verdicts come with a count of 8 in field 8 and a host file in field 9. The client
    // downloads the alternatives into a file whose path it writes to alt, then removes the host
    // file with 173. Only 4521 adds the server's report, which makes the client show warning 1050.
    for (int verdict : {654, 4521}) {
        SCOPED_TRACE(verdict);
        gShown.clear();
        char name[UPA_NAMESIZE] = "smith";
        char alt[ISY_PATHMAX] = "";
        int count = -1, result = -1, low = -1;
        session([&](Server& s) {
            s.expect();
            s.reply("141", {{8, "8"}, {9, "alt:9"}}, std::to_string(verdict));
            if (verdict == 4521) s.report();
            s.download("eight alternatives");
            s.answer();
        }, [&] {
            result = Imi_CheckName(name, alt, &count);
            low = tGlobalError.lowNumber;
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(8, count);
        EXPECT_EQ(0, low);
        EXPECT_EQ("smith", std::string(name));
        EXPECT_EQ("eight alternatives", readFile(alt));
        // Only the 8 flag may be set here, unlike the 4 of items and the 1 of server files.
        EXPECT_EQ(0u, transfers.at(0).flags & ~8u);
        EXPECT_EQ("alt:9", transfers.at(0).hostFile);
        EXPECT_EQ((Fields{"173", "7", "0", "0", "alt:9"}), log.back());
        if (verdict == 4521) {
            ASSERT_EQ(1u, gShown.size());
            EXPECT_TRUE(gShown[0].warning);
            EXPECT_EQ(1050, gShown[0].userNumber);
            EXPECT_EQ(0, gShown[0].lowNumber);
            EXPECT_EQ("Warning: Unable to display all alternatives.\nOnly first 2000 shown", gShown[0].userText);
        } else {
            EXPECT_TRUE(gShown.empty());
        }
        // alt holds the path the call filled in, so its file is removed for the next verdict.
        std::remove(alt);
    }
}

// An ambiguous name (654, or 4521: more than the limit) whose reply counts
// no alternatives is refused, never taken as valid: the name stays as
// typed, nothing is downloaded, the host file named is removed and no
// temporary file is left.
TEST_F(ImiFiles, CheckNameAmbiguousWithoutAlternativesIsRefused)
{
    // A count of zero, an empty count and a negative count all take the refused path. With an
    // empty host-file field there is nothing on the host to remove, so no 173 is sent.
    const struct {
        int verdict;
        const char* count;
        const char* hostFile;
    } cases[] = {
        {654, "0", "alt:9"},
        {4521, "0", "alt:9"},
        {654, "", ""},
        {654, "-3", "alt:9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.verdict) + " count '" + c.count + "'");
        gShown.clear();
        char name[UPA_NAMESIZE];
        Upa_ParseName("Brown", name);
        char display[UPA_DISPLAYSIZE];
        Upa_FormatName(name, display);
        char alt[ISY_PATHMAX] = "";
        int count = -1, result = -1;
        GlobalErrorRecord after{};
        session([&](Server& s) {
            s.expect();
            s.reply("141", {{8, c.count}, {9, c.hostFile}}, std::to_string(c.verdict));
            if (c.verdict == 4521) s.report();
        }, [&] {
            result = Imi_CheckName(name, alt, &count);
            after = tGlobalError;
        });
        EXPECT_EQ(0, result);
        EXPECT_EQ(0, count);
        EXPECT_STREQ("", alt);
        // Compared with the parsed form of "Brown", so the name is known to be left exactly as it
        // was before the call.
        EXPECT_EQ(orNameOf("Brown"), std::string(name));
        EXPECT_EQ(1025, after.lowNumber);
        char expected[600];
        Cat_Format(expected, sizeof expected, CAT_SET_ERRORS, 1025, display);
        EXPECT_STREQ(expected, after.lowText);
        EXPECT_TRUE(transfers.empty());
        EXPECT_TRUE(gShown.empty()) << "no warning about alternatives not shown";
        EXPECT_TRUE(leftovers().empty());
        if (c.hostFile[0] != '\0') {
            EXPECT_EQ((Fields{"173", "7", "0", "0", c.hostFile}), log.back());
        } else {
            EXPECT_NE("173", log.back().at(0));
        }
    }
}

// The temporary file for the alternatives cannot be made: the reason is the
// file's own, not an unexpected file-system error.
TEST_F(ImiFiles, CheckNameShowsWhyTheAlternativesFileCannotBeMade)
{
    const std::string missing = dir + "/missing";
    // TMPDIR points at a directory that does not exist, so the temporary file for the alternatives
    // cannot be created. The error text must name that path with the "/aml" prefix.
    setenv("TMPDIR", missing.c_str(), 1);
    char name[UPA_NAMESIZE] = "smith";
    char alt[ISY_PATHMAX] = "";
    int count = -1, result = -1;
    GlobalErrorRecord after{};
    session([&](Server& s) {
        s.expect();
        s.reply("141", {{8, "8"}, {9, "alt:9"}}, "654");
    }, [&] {
        result = Imi_CheckName(name, alt, &count);
        after = tGlobalError;
    });
    // Reset to the test directory before the checks, so later tests get a usable TMPDIR.
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, count);
    EXPECT_EQ(1102, after.lowNumber) << after.lowText;
    EXPECT_NE(std::string::npos, std::string(after.lowText).find(missing + "/aml")) << after.lowText;
    EXPECT_TRUE(transfers.empty());
}

TEST_F(ImiFiles, CheckNameLongCheckQuestion)
{
    // A 4522 refusal asks whether to go on with a long check. Answering 1 sends 141 again and
    // returns 1; answering 2 returns 2 and sends nothing more. Code 180 commands are left out of
    // the comparison.
    const struct {
        int answer;
        int result;
        std::vector<std::string> sent;
    } cases[] = {{1, 1, {"141", "141"}}, {2, 2, {"141"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        gAsked.clear();
        // gAnswer is the reply the question will get, and gAsked records the question so its text
        // and button labels can be checked.
        gAnswer = c.answer;
        char name[UPA_NAMESIZE] = "jones";
        char alt[ISY_PATHMAX] = "";
        int count = -1, result = -1, low = -1;
        session([&](Server& s) {
            s.refuse(4522);
            if (c.answer == 1) s.answer({{7, "jones/ACME"}});
        }, [&] {
            result = Imi_CheckName(name, alt, &count);
            low = tGlobalError.lowNumber;
        });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(0, low);
        std::vector<std::string> sent;
        for (const std::string& code : codes(log))
            if (code != "180") sent.push_back(code);
        EXPECT_EQ(c.sent, sent);
        ASSERT_EQ(1u, gAsked.size());
        EXPECT_EQ("Warning: This name check may take a long time.\nDo you want to continue?", gAsked[0].text);
        EXPECT_EQ("Yes", gAsked[0].l1);
        EXPECT_EQ("No", gAsked[0].l2);
        EXPECT_EQ("", gAsked[0].l3);
        if (c.answer == 1) {
            // The first 141 carries "30" in field 9; the repeat after "Yes" carries "0".
            EXPECT_EQ("30", log.front().at(9));
            EXPECT_EQ("0", log.back().at(9));
            EXPECT_EQ("jones/ACME", std::string(name));
        }
    }
}

TEST_F(ImiFiles, CheckNameWhoseReplyNeverCameFails)
{
    char name[UPA_NAMESIZE] = "ghost";
    char alt[ISY_PATHMAX] = "";
    int count = -1, result = -1;
    GlobalErrorRecord after{};
    // The server takes the command and drops the connection without replying. The call fails with
    // some error number and leaves the name untouched.
    session([](Server& s) { s.expect(); s.drop(); }, [&] {
        result = Imi_CheckName(name, alt, &count);
        after = tGlobalError;
    });
    EXPECT_EQ(0, result);
    EXPECT_NE(0, after.lowNumber);
    EXPECT_EQ("ghost", std::string(name));

    session([](Server&) {}, [&] {
        // With the latch set, CheckName reports 1043, sets the count to 0 and sends nothing.
        fatalUALerror = 1;
        result = Imi_CheckName(name, alt, &count);
        after = tGlobalError;
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ(1043, after.lowNumber);
    EXPECT_EQ(0, count);
    EXPECT_TRUE(log.empty());
}

// ---------------------------------------------------------------------------
// End-to-end against the emulator.

class ImiFilesEmulated : public EmulatedTest {};

// Against the emulator, PutFile returns 0 and GetFile returns 1 on success. The command codes show
// the put, then the get and the removal of the host file it named.
TEST_F(ImiFilesEmulated, ServerFileRoundTrip)
{
    const std::string up = dir + "/fwd", down = dir + "/back";
    writeFile(up, "forward list contents");
    ASSERT_EQ(0, Imi_PutFile(IMI_FILE_FWDLIST, up.c_str(), IMI_ACTION_FORWARD, 0)) << tGlobalError.lowText;
    EXPECT_EQ(1, Imi_GetFile(IMI_FILE_FWDLIST, down.c_str(), 1, IMI_ACTION_FORWARD, 0)) << tGlobalError.lowText;
    EXPECT_EQ("forward list contents", readFile(down));
    EXPECT_EQ((std::vector<std::string>{"172", "171", "173"}), commandCodes());
}

// A freshly created blank list checks with 0 problems and no forced download, so 140 is the only
// command sent, while the name of the checked file is still recorded.
TEST_F(ImiFilesEmulated, BlankListChecksClean)
{
    const std::string list = dir + "/dl";
    ASSERT_EQ(0, Imi_CreateBlankDL(list.c_str()));
    EXPECT_EQ(0, Imi_CheckDL(list.c_str(), 0)) << tGlobalError.lowText;
    EXPECT_STRNE("", gszLastDLCheck);
    EXPECT_EQ((std::vector<std::string>{"140"}), commandCodes());
}

// The emulator answers "DEMO/ORG" as valid, "Brown" as ambiguous with alternatives, and
// "Nobody/Nowhere" with 1016, the same number the scripted "not registered" verdict gives.
TEST_F(ImiFilesEmulated, NameChecks)
{
    const struct {
        const char* typed;
        int result;
        bool alternatives;
        int lowNumber;
    } cases[] = {
        {"DEMO/ORG", 1, false, 0},
        {"Brown", 1, true, 0},
        {"Nobody/Nowhere", 0, false, 1016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        char name[UPA_NAMESIZE];
        Upa_ParseName(c.typed, name);
        char alt[ISY_PATHMAX] = "";
        int count = -1;
        EXPECT_EQ(c.result, Imi_CheckName(name, alt, &count)) << tGlobalError.lowText;
        EXPECT_EQ(c.lowNumber, tGlobalError.lowNumber);
        EXPECT_EQ(c.alternatives, count > 0);
        if (c.alternatives) {
            EXPECT_FALSE(readFile(alt).empty());
            std::remove(alt);
        }
        // Clears the error record so one case's error number cannot carry into the next case's
        // check.
        Err_Clear();
    }
}

}  // namespace
