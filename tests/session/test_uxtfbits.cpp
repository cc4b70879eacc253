// Tests of the rule file (uxtfbits): the writer byte by byte against records
// built here from the record layout, the reader on hand-built files, and the
// fetch and store of the settings through the emulator, with its failures.
#include <gtest/gtest.h>

#include "rulefilefixture.h"

#include "catalog.h"
#include "errrec.h"
#include "extf.h"
#include "iserver.h"
#include "uxtfbits.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace rulefile;
using testsupport::Emulator;
using testsupport::EmulatorOptions;

// ---------------------------------------------------------------------------
// Writer and reader on local record files.

class RuleFileLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/amlrules-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/rules";
        InitGlobals();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        InitGlobals();
        Err_Clear();
    }
    // Writes through the writer into a new record file; its bytes.
    template <typename Write>
    Bytes written(Write write)
    {
        TfStatus status{};
        const TfHandle h = xtf_CreateNamedFile(&status, path_.c_str());
        EXPECT_GE(h, 0);
        write(&status, h);
        EXPECT_EQ(0, xtf_CloseFile(&status, h));
        return readFile(path_);
    }
    // Reads the file with the reader: its result.
    int read(const Bytes& content)
    {
        writeFile(path_, content);
        TfStatus status{};
        const TfHandle h = xtf_OpenNamedFile(&status, path_.c_str(), 0);
        EXPECT_GE(h, 0);
        InitGlobals();
        const int r = GetAASettings(&status, h);
        // Rewound: the first record can be read again.
        if (r == 1) {
            TfRecord rec;
            const int again = xtf_ReadRecord(&status, h, &rec);
            EXPECT_TRUE(again == 0 || (again == 1 && content.size() == 8));
        }
        xtf_CloseFile(&status, h);
        lastStatus_ = status;
        return r;
    }
    std::string dir_;
    std::string path_;
    TfStatus lastStatus_{};
};

TEST_F(RuleFileLocal, WriterRecordsAreByteExact)
{
    struct Case {
        const char* name;
        std::function<long(TfStatus*, TfHandle)> write;
        Bytes expected;  // after the file header
    };
    const Case cases[] = {
        {"file header", [](TfStatus* s, TfHandle h) { return static_cast<long>(WriteAAHeader(s, h)); }, header()},
        {"forward, everything forwarded, nothing else",
         [](TfStatus* s, TfHandle h) { return WriteNewAF(s, h, 1, 1, 1, 0, 0, 0); }, block(1, 500) + forward(0)},
        {"forward, nothing forwarded (the blank rule file's block)",
         [](TfStatus* s, TfHandle h) { return WriteNewAF(s, h, 0, 0, 0, 0, 0, 0); },
         block(1, 500) + noSensitive() + forward(0)},
        {"forward, no Personal and no Company Confidential, delete, comments, keep sender",
         [](TfStatus* s, TfHandle h) { return WriteNewAF(s, h, 0, 1, 0, 1, 1, 1); },
         block(1, 500) + group(0, 0) + test(1, 6, 1, 1) + test(1, 6, 1, 3) + groupEnd() + forward(5) +
             deleteOriginal()},
        {"forward, only Private left out, keep sender",
         [](TfStatus* s, TfHandle h) { return WriteNewAF(s, h, 1, 0, 1, 0, 0, 1); },
         block(1, 500) + group(0, 0) + test(1, 6, 1, 2) + groupEnd() + forward(4)},
        {"reply to all mail", [](TfStatus* s, TfHandle h) { return WriteNewAR(s, h, 1, 1, 1); },
         block(1, 501) + reply()},
        {"reply to urgent mail", [](TfStatus* s, TfHandle h) { return WriteNewAR(s, h, 0, 1, 0); },
         block(1, 501) + test(0, 4, 5, 2) + reply()},
        {"reply to mail asking for an acknowledgement", [](TfStatus* s, TfHandle h) { return WriteNewAR(s, h, 0, 0, 1); },
         block(1, 501) + test(0, 12, 5, 7) + reply()},
        {"reply to either", [](TfStatus* s, TfHandle h) { return WriteNewAR(s, h, 0, 1, 1); },
         block(1, 501) + group(0, 1) + test(0, 4, 5, 2) + test(0, 12, 5, 7) + groupEnd() + reply()},
        {"reply with every choice off (the blank rule file's block)",
         [](TfStatus* s, TfHandle h) { return WriteNewAR(s, h, 0, 0, 0); }, block(1, 501) + reply()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long result = -2;
        const Bytes got = written([&](TfStatus* s, TfHandle h) { result = c.write(s, h); });
        EXPECT_EQ(hex(file({c.expected})), hex(got));
        // The writers hand back the offset of their block start: right after
        // the 8-byte file header here.
        EXPECT_TRUE(result == 0 || result == 8) << result;
    }
    // The reply action record is 39 bytes plus its title, as laid out.
    EXPECT_EQ(39u + 18u, reply().size());
}

TEST_F(RuleFileLocal, MakeActiveClearsOnlyTheFlagOfThatBlock)
{
    const Bytes got = written([](TfStatus* s, TfHandle h) {
        ASSERT_EQ(0, WriteAAHeader(s, h));
        const long af = WriteNewAF(s, h, 1, 1, 1, 0, 0, 0);
        const long ar = WriteNewAR(s, h, 1, 0, 0);
        ASSERT_EQ(8 + 24, af);
        ASSERT_EQ(8 + 24 + 24 + 28, ar);
        ASSERT_EQ(0, MakeAAActive(s, h, ar));
        // Appending after the overwrite still goes to the end.
        ASSERT_EQ(0, WriteAAHeader(s, h));
    });
    EXPECT_EQ(hex(file({header(), block(1, 500), forward(0), block(0, 501), reply(), header()})), hex(got));
}

TEST_F(RuleFileLocal, ReaderUnderstandsWhatTheDialogsCanShow)
{
    struct Expect {
        int afActive, afPresent, afFailed, personal, priv, coConf, content, keep, del;
        int arActive, arPresent, arFailed, all, urgent, acks;
    };
    // Defaults of everything: forward off with all three forwarded, reply
    // off to all mail.
    const Expect none{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    struct Case {
        const char* name;
        Bytes file;
        Expect expect;
    };
    const Case cases[] = {
        {"no blocks", file({header()}), none},
        {"empty file", file({}), none},
        {"the blank file: inactive blocks, no sensitive mail forwarded",
         file({header(), block(1, 500), noSensitive(), forward(0), block(1, 501), reply()}),
         {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0}},
        {"active forward: no Personal, no Company Confidential, comments, keep sender, delete",
         file({header(), block(0, 500), group(0, 0), test(1, 6, 1, 1), test(1, 6, 1, 3), groupEnd(), forward(5),
               deleteOriginal()}),
         {1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0}},
        {"forward with a single negated test and no group",
         file({header(), block(0, 500), test(1, 6, 1, 2), forward(0)}), {1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward test not negated: defaults, but still on",
         file({header(), block(0, 500), test(0, 6, 1, 2), forward(4), deleteOriginal()}),
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward group of the 'any' kind fails",
         file({header(), block(0, 500), group(0, 1), test(1, 6, 1, 1), groupEnd(), forward(1)}),
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward test of another attribute fails",
         file({header(), block(0, 500), group(0, 0), test(1, 4, 1, 2), groupEnd(), forward(1)}),
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward second test outside a group fails",
         file({header(), block(0, 500), test(1, 6, 1, 1), test(1, 6, 1, 2), forward(1)}),
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward without its action record: defaults",
         file({header(), block(0, 500), test(1, 6, 1, 1), deleteOriginal()}), {1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward: nested group and other conditions inside the group are passed over",
         file({header(), block(0, 500), group(0, 0), test(1, 6, 1, 1), group(0, 1), test(0, 4, 5, 2),
               group(1, 0), groupEnd(), groupEnd(), record(46030), test(1, 6, 1, 2), groupEnd(), forward(0)}),
         {1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"forward: another condition outside the group fails",
         file({header(), block(0, 500), record(46040), forward(1)}), {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"active reply to all mail", file({header(), block(0, 501), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0}},
        {"reply to urgent or acknowledged mail, every form of the tests",
         file({header(), block(0, 501), group(0, 1), test(0, 4, 1, 2), test(0, 4, 5, 7), groupEnd(), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1}},
        {"reply: urgent as 'priority above normal'", file({header(), block(1, 501), test(0, 4, 4, 1), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0}},
        {"reply: a test of an attribute the dialog does not know",
         file({header(), block(0, 501), test(0, 99, 1, 1), reply()}), {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"reply: a negated test shows the defaults but keeps the block on",
         file({header(), block(0, 501), test(1, 4, 5, 2), reply()}), {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0}},
        {"reply: a group of the 'every' kind fails",
         file({header(), block(0, 501), group(0, 0), test(0, 4, 5, 2), groupEnd(), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0}},
        {"reply: another condition inside the group is passed over",
         file({header(), block(0, 501), group(0, 1), record(46050), test(0, 12, 5, 7), groupEnd(), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1}},
        {"several file headers and an action below 500",
         file({header(), header(), block(0, 499), forward(5), header(), block(0, 501), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0}},
        {"a block of action 502 is passed over, the active forward block after it read",
         file({header(), block(0, 502), test(0, 4, 5, 2), record(46210, Bytes(8, '\x01')), block(0, 500), forward(5)}),
         {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0}},
        {"reply before forward: both read",
         file({header(), block(0, 501), reply(), block(0, 500), test(1, 6, 1, 2), forward(0)}),
         {1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0}},
        {"two forward blocks, the second active: on, and more than the dialog can show",
         file({header(), block(1, 500), test(1, 6, 1, 1), forward(0), block(0, 500), test(1, 6, 1, 2), forward(4)}),
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"two reply blocks, both inactive: off, and more than the dialog can show",
         file({header(), block(1, 501), test(0, 4, 5, 2), reply(), block(1, 501), reply()}),
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"both blocks, reply first",
         file({header(), block(0, 501), test(0, 4, 5, 2), reply(), block(1, 500), forward(4)}),
         {0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, read(c.file));
        const Expect& e = c.expect;
        EXPECT_EQ(e.afActive, AF_Active);
        EXPECT_EQ(e.afPresent, AF_Present);
        EXPECT_EQ(e.afFailed, AF_ParseFailed);
        EXPECT_EQ(e.personal, AF_Personal);
        EXPECT_EQ(e.priv, AF_Private);
        EXPECT_EQ(e.coConf, AF_CoConf);
        EXPECT_EQ(e.content, AF_Content);
        EXPECT_EQ(e.keep, AF_OrigCreator);
        EXPECT_EQ(e.del, AF_Delete);
        EXPECT_EQ(e.arActive, AR_Active);
        EXPECT_EQ(e.arPresent, AR_Present);
        EXPECT_EQ(e.arFailed, AR_ParseFailed);
        EXPECT_EQ(e.all, AR_All);
        EXPECT_EQ(e.urgent, AR_Urgent);
        EXPECT_EQ(e.acks, AR_ReadReply);
    }
}

TEST_F(RuleFileLocal, ReaderRejectsDamagedFiles)
{
    struct Case {
        const char* name;
        Bytes file;
        int code;
    };
    const Bytes good = block(0, 500);
    const Case cases[] = {
        {"a record whose length says 10", file({header(), record(46200, good.substr(16), 10)}), TF_ERR_BAD_LENGTH},
        {"a record longer than 4096", file({header(), record(46200, good.substr(16), 5000)}), TF_ERR_BAD_LENGTH},
        {"the file ends inside a record", file({header(), good.substr(0, 20)}), TF_ERR_BAD_LENGTH},
        {"the file ends inside a block", file({header(), block(0, 500), test(1, 6, 1, 1).substr(0, 30)}),
         TF_ERR_BAD_LENGTH},
        {"inside a nested group", file({header(), block(0, 501), group(0, 1), group(0, 0), Bytes("\0\0", 2)}),
         TF_ERR_BAD_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, read(c.file));
        EXPECT_EQ(TF_SRC_FILE, lastStatus_.source);
        EXPECT_EQ(c.code, lastStatus_.code);
    }
}

TEST_F(RuleFileLocal, DeeplyNestedGroupsAreSkippedWithoutRecursion)
{
    Bytes nested;
    for (int i = 0; i < 200000; ++i) nested += group(0, 0);
    for (int i = 0; i < 200000; ++i) nested += groupEnd();
    ASSERT_EQ(1, read(file({header(), block(0, 500), group(0, 0), test(1, 6, 1, 3), nested, test(1, 6, 1, 1),
                            groupEnd(), forward(0)})));
    EXPECT_EQ(0, AF_ParseFailed);
    EXPECT_EQ(0, AF_CoConf);
    EXPECT_EQ(0, AF_Personal);
    EXPECT_EQ(1, AF_Private);
}

TEST_F(RuleFileLocal, FileErrorReportNamesSourceAndCode)
{
    const TfStatus status{1, TF_SRC_FILE, TF_ERR_BAD_HEADER};
    lStx_ReportFileError(&status);
    EXPECT_EQ(2701, tGlobalError.lowNumber);
    EXPECT_STREQ("Unexpected auto action file error no. 1-1004.", tGlobalError.lowText);
}

// ---------------------------------------------------------------------------
// What a rule store that failed leaves on the server, and the message that
// says it: the table, row by row.

TEST(RuleStoreFailure, TheMessageSaysWhatTheServerHoldsForCertainAndWhatItMayHold)
{
    constexpr ImiOutcome D = IMI_OUTCOME_DONE, R = IMI_OUTCOME_REFUSED, S = IMI_OUTCOME_NOTSENT,
                         U = IMI_OUTCOME_UNKNOWN;
    constexpr int FWD = IMI_ACTION_FORWARD, REPLY = IMI_ACTION_REPLY;
    struct Row {
        const char* name;
        UxtStoreFailure failure;  // action, stage failed, its outcome, put-backs
        const char* held;         // parts then rule: o old, n new, e either
        int message;
    };
    const Row rows[] = {
        // The auto-reply: the text (stage 0), then the rule (stage 1).
        {"text refused", {REPLY, 0, R, {S, S}}, "oo", 0},
        {"text not sent", {REPLY, 0, S, {S, S}}, "oo", 0},
        {"text's answer lost", {REPLY, 0, U, {S, S}}, "eo", 1277},
        {"rule refused, text put back", {REPLY, 1, R, {D, S}}, "oo", 0},
        {"rule not sent, text put back", {REPLY, 1, S, {D, S}}, "oo", 0},
        {"rule refused, text's put-back refused", {REPLY, 1, R, {R, S}}, "no", 1274},
        {"rule refused, text's put-back not sent", {REPLY, 1, R, {S, S}}, "no", 1274},
        {"rule refused, text's put-back answer lost", {REPLY, 1, R, {U, S}}, "eo", 1277},
        {"rule's answer lost, text not put back", {REPLY, 1, U, {S, S}}, "ne", 1275},
        {"rule's answer lost, text put back", {REPLY, 1, U, {D, S}}, "oe", 1285},
        {"rule's answer lost, text's put-back answer lost", {REPLY, 1, U, {U, S}}, "ee", 1285},
        // The auto-forward: the list (0), the comments (1), the rule (2).
        {"list refused", {FWD, 0, R, {S, S}}, "ooo", 0},
        {"list's answer lost", {FWD, 0, U, {S, S}}, "eoo", 1276},
        {"comments refused, list put back", {FWD, 1, R, {D, S}}, "ooo", 0},
        {"comments refused, list's put-back refused", {FWD, 1, R, {R, S}}, "noo", 1271},
        {"comments not sent, list's put-back not sent", {FWD, 1, S, {S, S}}, "noo", 1271},
        {"comments refused, list's put-back answer lost", {FWD, 1, R, {U, S}}, "eoo", 1276},
        {"comments' answer lost, list not put back", {FWD, 1, U, {S, S}}, "neo", 1281},
        {"comments' answer lost, list put back", {FWD, 1, U, {D, S}}, "oeo", 1284},
        {"rule refused, both put back", {FWD, 2, R, {D, D}}, "ooo", 0},
        {"rule refused, neither put back", {FWD, 2, R, {R, S}}, "nno", 1272},
        {"rule refused, list put back, comments' put-back refused", {FWD, 2, R, {D, R}}, "ono", 1282},
        {"rule refused, list's put-back refused, comments put back", {FWD, 2, R, {R, D}}, "noo", 1271},
        {"rule refused, list's put-back answer lost", {FWD, 2, R, {U, S}}, "eno", 1283},
        {"rule refused, list put back, comments' put-back answer lost", {FWD, 2, R, {D, U}}, "oeo", 1284},
        {"rule refused, list's put-back refused, comments' answer lost", {FWD, 2, R, {R, U}}, "neo", 1281},
        {"rule's answer lost, nothing put back", {FWD, 2, U, {S, S}}, "nne", 1273},
        {"rule's answer lost, both put back", {FWD, 2, U, {D, D}}, "ooe", 1285},
        {"rule's answer lost, list's put-back answer lost", {FWD, 2, U, {U, S}}, "ene", 1285},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UxtHeld held[UXT_MAXPARTS + 1];
        const int parts = Uxt_HeldAfterFailure(row.failure, held);
        std::string shown;
        for (int i = 0; i <= parts; ++i)
            shown += held[i] == UxtHeld::Old ? 'o' : held[i] == UxtHeld::New ? 'n' : 'e';
        EXPECT_EQ(row.held, shown);
        EXPECT_EQ(row.message, Uxt_StoreFailureMessage(row.failure));
    }
}

// ---------------------------------------------------------------------------
// Fetching and storing through the emulator.

class RuleFileEmulated : public ::testing::Test {
protected:
    void TearDown() override { Err_Clear(); }
    ClientEnv env_;
};

struct ReplyPaths {
    char text[UXT_PATHSIZE] = "x";
    char rules[UXT_PATHSIZE] = "x";
};
struct ForwardPaths {
    char comments[UXT_PATHSIZE] = "x";
    char recipients[UXT_PATHSIZE] = "x";
    char rules[UXT_PATHSIZE] = "x";
};

TEST_F(RuleFileEmulated, WithoutRuleFileTheDefaultsShowAndSavingReplyStoresTheWholeFile)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(logon());

    int on = -1, all = -1, urgent = -1, acks = -1;
    ReplyPaths p;
    ASSERT_EQ(0, Uxt_GetAutoReplySettings(&on, &all, &urgent, &acks, p.text, p.rules)) << tGlobalError.lowText;
    EXPECT_EQ(0, tGlobalError.lowNumber) << "a missing file is no failure";
    EXPECT_EQ((std::vector<int>{0, 1, 0, 0}), (std::vector<int>{on, all, urgent, acks}));
    // The local rule file: a header, an inactive forward block that forwards
    // no sensitive mail and an inactive reply block to all mail.
    const Bytes blank = file({header(), block(1, 500), noSensitive(), forward(0), block(1, 501), reply()});
    EXPECT_EQ(hex(blank), hex(readFile(p.rules)));
    EXPECT_EQ("", readFile(p.text));
    EXPECT_EQ((std::vector<std::string>{p.rules, p.text}).size(), env_.tmpFiles().size());

    writeFile(p.text, "Away until Monday.\n");
    ASSERT_EQ(0, Uxt_SetAutoReplySettings(1, 0, 1, 0, p.text, p.rules)) << tGlobalError.lowText;
    EXPECT_EQ(hex(file({header(), block(1, 500), noSensitive(), forward(0), block(0, 501), test(0, 4, 5, 2), reply()})),
              hex(serverFile(env_.tmpDir(), 109, 0)));
    EXPECT_EQ("Away until Monday.\n", serverFile(env_.tmpDir(), 112, 501));
    // Fetched: the rule file, the reply text; stored: the text, then the rules.
    // (The test's own fetches of 109 and 112 come last.)
    std::vector<std::string> transfers;
    for (const auto& c : commandsAfterLogon(sim))
        if (c.rfind("171", 0) == 0 || c.rfind("172", 0) == 0) transfers.push_back(c);
    // Before the store the server's reply text is fetched again, to be put
    // back if the rule file were refused.
    EXPECT_EQ((std::vector<std::string>{"171 109 0", "171 112 501", "171 112 501", "172 112 501", "172 109 0",
                                        "171 109 0", "171 112 501"}),
              transfers);
    // The local copies stay for the caller; only the rewritten file is gone.
    EXPECT_EQ(2u, env_.tmpFiles().size());
}

TEST_F(RuleFileEmulated, SavingReplacesOnlyTheBlockOfItsAction)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(logon());
    const Bytes fwdOn = block(0, 500) + group(0, 0) + test(1, 6, 1, 1) + groupEnd() + forward(5) + deleteOriginal();
    const Bytes replyOn = block(0, 501) + reply();
    const Bytes other = block(0, 502) + test(0, 4, 5, 2) + record(46210, Bytes(8, '\x01'));
    struct Case {
        const char* name;
        Bytes before;
        bool forwardDialog;
        Bytes after;
    };
    // The new blocks the saves below write: forward on, Private not
    // forwarded, keep sender, comments given; reply off to urgent mail.
    const Bytes fwdNew = block(0, 500) + group(0, 0) + test(1, 6, 1, 2) + groupEnd() + forward(5);
    const Bytes replyNew = block(1, 501) + test(0, 4, 5, 2) + reply();
    const Case cases[] = {
        {"reply in place after the forward block", file({header(), fwdOn, replyOn}), false,
         file({header(), fwdOn, replyNew})},
        {"forward in place before the reply block", file({header(), fwdOn, replyOn}), true,
         file({header(), fwdNew, replyOn})},
        {"reply before forward: the new forward block takes the old one's place",
         file({header(), replyOn, fwdOn}), true, file({header(), replyOn, fwdNew})},
        {"reply before forward: the new reply block takes the old one's place",
         file({header(), replyOn, fwdOn}), false, file({header(), replyNew, fwdOn})},
        {"two forward blocks: the new block replaces both, in the place of the first",
         file({header(), fwdOn, replyOn, fwdOn}), true, file({header(), fwdNew, replyOn})},
        {"two reply blocks around the forward block: one new reply block",
         file({header(), replyOn, fwdOn, replyOn}), false, file({header(), replyNew, fwdOn})},
        {"a block of 502 before the forward block: kept, the forward block replaced",
         file({header(), other, fwdOn}), true, file({header(), other, fwdNew})},
        {"a block of 502 stays after the new block", file({header(), other, fwdOn}), false,
         file({header(), replyNew, other, fwdOn})},
        {"several headers become one", file({header(), header(), replyOn, header()}), false,
         file({header(), replyNew})},
        {"records before the first block are kept", file({header(), record(46030), replyOn}), true,
         file({header(), record(46030), fwdNew, replyOn})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(storeServerFile(env_.tmpDir(), 109, 0, c.before));
        int values[6];
        if (c.forwardDialog) {
            ForwardPaths p;
            ASSERT_EQ(0, Uxt_GetAutoForwardSettings(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                                                    p.comments, p.recipients, p.rules))
                << tGlobalError.lowText;
            EXPECT_EQ(hex(c.before), hex(readFile(p.rules)));
            writeFile(p.comments, "See below.");
            ASSERT_EQ(0, Uxt_SetAutoForwardSettings(1, 1, 0, 1, 1, 0, p.comments, p.recipients, p.rules))
                << tGlobalError.lowText;
            for (const char* f : {p.comments, p.recipients, p.rules}) std::remove(f);
        } else {
            ReplyPaths p;
            ASSERT_EQ(0, Uxt_GetAutoReplySettings(&values[0], &values[1], &values[2], &values[3], p.text, p.rules))
                << tGlobalError.lowText;
            ASSERT_EQ(0, Uxt_SetAutoReplySettings(0, 0, 1, 0, p.text, p.rules)) << tGlobalError.lowText;
            for (const char* f : {p.text, p.rules}) std::remove(f);
        }
        EXPECT_EQ(hex(c.after), hex(serverFile(env_.tmpDir(), 109, 0)));
        EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
    }
}

TEST_F(RuleFileEmulated, ForwardPartsRoundTripAndTheCommentsFlagFollowsTheComments)
{
    // The server has the demo user's rule file with an active reply, and no
    // recipient list and no comments yet.
    Mailbox box({{"109-0", file({header(), block(0, 501), test(0, 4, 5, 2), reply()})}});
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(logon());

    for (const Bytes& comments : {Bytes("Forwarded while I am away."), Bytes()}) {
        SCOPED_TRACE(comments.empty() ? "no comments" : "comments");
        int on, coConf, priv, pers, keep, del;
        ForwardPaths p;
        ASSERT_EQ(0, Uxt_GetAutoForwardSettings(&on, &coConf, &priv, &pers, &keep, &del, p.comments, p.recipients,
                                                p.rules))
            << tGlobalError.lowText;
        // The recipient list is a distribution list even when the server had
        // none: it starts with the record-file header and a 1100 record.
        const Bytes list = readFile(p.recipients);
        ASSERT_GE(list.size(), 16u);
        EXPECT_EQ(Bytes("\x00\xBC\x61\x4E\x00\x00\x00\x01", 8), list.substr(0, 8));
        EXPECT_EQ(Bytes("\x00\x00\x04\x4C", 4), list.substr(12, 4));

        writeFile(p.comments, comments);
        ASSERT_EQ(0, Uxt_SetAutoForwardSettings(1, 1, 1, 1, 0, 1, p.comments, p.recipients, p.rules))
            << tGlobalError.lowText;
        EXPECT_EQ(hex(file({header(), block(0, 500), forward(comments.empty() ? 0 : 1), deleteOriginal(), block(0, 501),
                            test(0, 4, 5, 2), reply()})),
                  hex(serverFile(env_.tmpDir(), 109, 0)));
        EXPECT_EQ(list, serverFile(env_.tmpDir(), 110, 500));
        EXPECT_EQ(comments, serverFile(env_.tmpDir(), 111, 500));
        for (const char* f : {p.comments, p.recipients, p.rules}) std::remove(f);
    }

    // A second fetch shows what was stored.
    int on, coConf, priv, pers, keep, del;
    ForwardPaths p;
    ASSERT_EQ(0, Uxt_GetAutoForwardSettings(&on, &coConf, &priv, &pers, &keep, &del, p.comments, p.recipients, p.rules));
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 0, 1}), (std::vector<int>{on, coConf, priv, pers, keep, del}));
    for (const char* f : {p.comments, p.recipients, p.rules}) std::remove(f);
}

// Failures: the code is 1 with a reason, no temporary file is left, and the
// server keeps what it had.
TEST_F(RuleFileEmulated, FailuresLeaveNothingBehindAndLoseNothing)
{
    const Bytes rules = file({header(), block(0, 501), reply()});
    struct Case {
        const char* name;
        Bytes serverRules;    // "" when the server has none
        std::string fault;    // server-error on the Nth command after the logon
        int faultCommand;     // 1-based, after the logon (a fetch is 171 and 173;
                              // for a file the server lacks, 171 and 180, the
                              // error text of 4202)
        bool forward;
        bool store;           // the failure is in the store (after a good fetch)
        int lowNumber;        // 0: any non-zero number
        const char* lowText;  // NULL: any
        const char* failedCommand;  // the command that was refused
    };
    const Case cases[] = {
        {"server refuses the rule file", rules, "4711", 1, false, false, 0, nullptr, "171 109 0"},
        {"server refuses the recipient list", rules, "4711", 3, true, false, 0, nullptr, "171 110 500"},
        {"server refuses the comments", rules, "4711", 5, true, false, 0, nullptr, "171 111 500"},
        {"rule file is no record file", Bytes("Rules of the demo user (file 109).\n"), "", 0, false, false, 2701,
         "Unexpected auto action file error no. 1-1004.", nullptr},
        {"rule file ends inside a record", file({header(), block(0, 501)}).substr(0, 30), "", 0, true, false, 2701,
         "Unexpected auto action file error no. 1-1001.", nullptr},
        {"server refuses to store the reply text", rules, "4711", 7, false, true, 0, nullptr, "172 112 501"},
        {"server refuses to store the rule file", rules, "4711", 8, false, true, 0, nullptr, "172 109 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox box(c.serverRules.empty() ? std::map<std::string, Bytes>{} : std::map<std::string, Bytes>{{"109-0", c.serverRules}});
        EmulatorOptions options;
        options.mailbox = box.dir();
        if (!c.fault.empty())
            options.faults = {"server-error=" + std::to_string(kLogonCommands + c.faultCommand) + ":" + c.fault};
        Emulator sim(options);
        ASSERT_TRUE(sim.ok());
        ASSERT_TRUE(logon());
        int v[6] = {-1, -1, -1, -1, -1, -1};
        ForwardPaths fp;
        ReplyPaths rp;
        int result;
        if (c.forward) {
            result = Uxt_GetAutoForwardSettings(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], fp.comments, fp.recipients,
                                                fp.rules);
        } else {
            result = Uxt_GetAutoReplySettings(&v[0], &v[1], &v[2], &v[3], rp.text, rp.rules);
        }
        if (c.store) {
            ASSERT_EQ(0, result) << tGlobalError.lowText;
            writeFile(rp.text, "new text");
            const Bytes localBefore = readFile(rp.rules);
            EXPECT_EQ(1, Uxt_SetAutoReplySettings(1, 1, 1, 1, rp.text, rp.rules));
            // The local files stay as they were, so that OK can be tried again.
            EXPECT_EQ(localBefore, readFile(rp.rules));
            EXPECT_EQ("new text", readFile(rp.text));
            EXPECT_EQ(2u, env_.tmpFiles().size()) << ::testing::PrintToString(env_.tmpFiles());
            std::remove(rp.text);
            std::remove(rp.rules);
        } else {
            EXPECT_EQ(1, result);
            EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
            for (const char* path : {fp.comments, fp.recipients, fp.rules, rp.text, rp.rules})
                EXPECT_STREQ(path[0] == 'x' ? "x" : "", path) << "paths of removed files are emptied";
            EXPECT_EQ((std::vector<int>{-1, -1, -1, -1, -1, -1}), std::vector<int>(v, v + 6));
        }
        if (c.lowNumber != 0) {
            EXPECT_EQ(c.lowNumber, tGlobalError.lowNumber);
        } else {
            EXPECT_NE(0, tGlobalError.lowNumber);
        }
        if (c.lowText != nullptr) {
            EXPECT_STREQ(c.lowText, tGlobalError.lowText);
        }
        if (c.failedCommand != nullptr) {
            const std::vector<std::string> cmds = commandsAfterLogon(sim);
            ASSERT_GE(static_cast<int>(cmds.size()), c.faultCommand);
            EXPECT_EQ(c.failedCommand, cmds[c.faultCommand - 1]) << ::testing::PrintToString(cmds);
        }
        Err_Clear();
        // Nothing was lost on the server.
        EXPECT_EQ(hex(c.serverRules), hex(serverFile(env_.tmpDir(), 109, 0)));
        Imi_Disconnect();
    }
}

// A forward store that fails part way: nothing is uploaded after the first
// failure, what went up before is put back with the server's old content,
// the rule file on the server is the old one, and only the caller's local
// files are left.
TEST_F(RuleFileEmulated, AForwardStoreThatFailsPutsBackWhatItStored)
{
    const Bytes rules = file({header(), block(0, 500), forward(1), block(0, 501), reply()});
    const Bytes oldList = file({distributionListRecords({"Brown\x1d" "Bob"})});
    struct Case {
        const char* name;
        int faultCommand;         // 1-based after the logon, 0: none
        const char* refused;      // the command refused
        bool removeComments;      // the comments file is gone before the store
        std::vector<std::string> uploads;  // the uploads made
        bool reason;              // a low-level reason is left
    };
    // The fetch: 171 109, 173, 171 110, 173, 171 111, 173; the server's
    // files kept: 171 110, 173, 171 111, 173; then the uploads.
    const Case cases[] = {
        {"the recipient list is refused", 11, "172 110 500", false, {"172 110 500"}, true},
        {"the comments are refused", 12, "172 111 500", false, {"172 110 500", "172 111 500", "172 110 500"}, true},
        {"the rule file is refused", 13, "172 109 0", false,
         {"172 110 500", "172 111 500", "172 109 0", "172 110 500", "172 111 500"}, true},
        {"the comments file cannot be opened", 0, nullptr, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox box({{"109-0", rules}, {"110-500", oldList}, {"111-500", "Old comments."}});
        EmulatorOptions options;
        options.mailbox = box.dir();
        if (c.faultCommand != 0)
            options.faults = {"server-error=" + std::to_string(kLogonCommands + c.faultCommand) + ":4711"};
        Emulator sim(options);
        ASSERT_TRUE(sim.ok());
        ASSERT_TRUE(logon());
        int v[6];
        ForwardPaths p;
        ASSERT_EQ(0, Uxt_GetAutoForwardSettings(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], p.comments, p.recipients,
                                                p.rules))
            << tGlobalError.lowText;
        // The user empties the list and switches forwarding off.
        const Bytes newList = file({distributionListRecords({})});
        writeFile(p.recipients, newList);
        if (c.removeComments) {
            std::remove(p.comments);
        } else {
            writeFile(p.comments, "New comments.");
        }
        Err_Clear();
        EXPECT_EQ(1, Uxt_SetAutoForwardSettings(0, 1, 1, 1, 0, 0, p.comments, p.recipients, p.rules));
        if (c.reason) {
            EXPECT_NE(0, tGlobalError.lowNumber);
        } else {
            EXPECT_EQ(0, tGlobalError.lowNumber) << tGlobalError.lowText;
        }
        std::vector<std::string> uploads;
        for (const std::string& cmd : commandsAfterLogon(sim))
            if (cmd.rfind("172", 0) == 0) uploads.push_back(cmd);
        EXPECT_EQ(c.uploads, uploads);
        if (c.refused != nullptr) {
            const std::vector<std::string> cmds = commandsAfterLogon(sim);
            ASSERT_GE(static_cast<int>(cmds.size()), c.faultCommand);
            EXPECT_EQ(c.refused, cmds[c.faultCommand - 1]) << ::testing::PrintToString(cmds);
        }
        // Only the caller's local files are left.
        std::vector<std::string> local;
        for (const char* f : {p.comments, p.recipients, p.rules})
            if (!c.removeComments || f != p.comments) local.push_back(f);
        std::sort(local.begin(), local.end());
        EXPECT_EQ(local, env_.tmpFiles());
        Err_Clear();
        // The server holds what it held: the active rule still forwards to
        // the old list with the old comments.
        EXPECT_EQ(hex(rules), hex(serverFile(env_.tmpDir(), 109, 0)));
        EXPECT_EQ(hex(oldList), hex(serverFile(env_.tmpDir(), 110, 500)));
        EXPECT_EQ("Old comments.", serverFile(env_.tmpDir(), 111, 500));
        for (const char* f : {p.comments, p.recipients, p.rules}) std::remove(f);
        Imi_Disconnect();
    }
}

// A forward store whose rule file is refused, and whose put-back of the list
// is carried out with its answer lost: the connection is gone, so the
// comments stay new. The box says what the server holds for certain (the new
// comments, the old rule), what it may hold (either list) and that the
// connection is lost; never that the list could not be put back.
TEST_F(RuleFileEmulated, AForwardPutBackWhoseAnswerIsLostIsToldAsUnknown)
{
    const Bytes rules = file({header(), block(0, 500), forward(1), block(0, 501), reply()});
    const Bytes oldList = file({distributionListRecords({"Brown\x1d" "Bob"})});
    // After the logon: the fetch (6 commands), the old files kept (4), then
    // 172 110, 172 111, 172 109 (refused), the report 180 and the put-back
    // 172 110; each command has one reply message of its number.
    Mailbox box({{"109-0", rules}, {"110-500", oldList}, {"111-500", "Old comments."}});
    EmulatorOptions options;
    options.mailbox = box.dir();
    options.faults = {"command-error=172:4010:3", "close-mid-block=" + std::to_string(kLogonCommands + 15)};
    Emulator sim(options);
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(logon());
    int v[6];
    ForwardPaths p;
    ASSERT_EQ(0, Uxt_GetAutoForwardSettings(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], p.comments, p.recipients,
                                            p.rules))
        << tGlobalError.lowText;
    writeFile(p.recipients, file({distributionListRecords({})}));
    writeFile(p.comments, "New comments.");
    Err_Clear();
    EXPECT_EQ(1, Uxt_SetAutoForwardSettings(0, 1, 1, 1, 0, 0, p.comments, p.recipients, p.rules));
    const std::string text = tGlobalError.lowText;
    EXPECT_EQ(1283, tGlobalError.lowNumber) << text;
    EXPECT_EQ(0u, text.find(Cat_Text(CAT_SET_ERRORS, 1283))) << text;
    EXPECT_NE(std::string::npos, text.find(Cat_Text(CAT_SET_ERRORS, 1286))) << text;
    std::vector<std::string> uploads;
    for (const std::string& cmd : commandsAfterLogon(sim))
        if (cmd.rfind("172", 0) == 0) uploads.push_back(cmd);
    EXPECT_EQ((std::vector<std::string>{"172 110 500", "172 111 500", "172 109 0", "172 110 500"}), uploads);
    for (const char* f : {p.comments, p.recipients, p.rules}) std::remove(f);
    Imi_Disconnect();
    Err_Clear();
    ASSERT_TRUE(logon());
    EXPECT_EQ(hex(rules), hex(serverFile(env_.tmpDir(), 109, 0)));
    EXPECT_EQ(hex(oldList), hex(serverFile(env_.tmpDir(), 110, 500)));
    EXPECT_EQ("New comments.", serverFile(env_.tmpDir(), 111, 500));
    Imi_Disconnect();
}

// A refused rule file leaves the reply text as it was; when the old files
// cannot be put back, or the rule's answer is lost, the reason says exactly
// what the server holds.
TEST_F(RuleFileEmulated, AReplyStoreThatFailsPutsBackTheTextOrSaysWhatWasStored)
{
    const Bytes rules = file({header(), block(0, 501), reply()});
    // Commands after the logon: the fetch 171 109, 173, 171 112, 173; the
    // text kept 171 112, 173; 172 112 (7), 172 109 (8), then 172 112 to put
    // the text back (9).
    // A refusal of the unexpected kind fetches the server's report (180)
    // before the put-back: then the put-back is 172 112 (10). Each command
    // here has one reply message, of the same number.
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        Bytes textAfter;
        int lowNumber;  // 0: the store's own reason
        bool connectionLost;  // the box says that the connection is lost
    };
    const std::string at = [] { return std::to_string(kLogonCommands + 8); }();
    const std::string putBack = std::to_string(kLogonCommands + 10);
    const Case cases[] = {
        {"the rule file refused: the text is put back", {"server-error=" + at + ":4711"}, "Back on Monday.\n", 0, false},
        {"the rule file refused and the text cannot be put back",
         {"server-error=" + at + ":4711", "close-after-command=" + std::to_string(kLogonCommands + 9)},
         "Away all week.\n", 1274, true},
        {"the rule file refused and the text's put-back refused",
         {"command-error=172:4711:2", "server-error=" + putBack + ":4711"}, "Away all week.\n", 1274, false},
        // The put-back was carried out and its answer cut: the server holds
        // the old text, which the box may not deny.
        {"the rule file refused and the put-back's answer lost",
         {"command-error=172:4010:2", "close-mid-block=" + putBack}, "Back on Monday.\n", 1277, true},
        {"the rule file's answer lost", {"close-mid-block=" + at}, "Away all week.\n", 1275, true},
        {"the text's answer lost", {"close-mid-block=" + std::to_string(kLogonCommands + 7)}, "Away all week.\n", 1277,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox box({{"109-0", rules}, {"112-501", "Back on Monday.\n"}});
        EmulatorOptions options;
        options.mailbox = box.dir();
        options.faults = c.faults;
        Emulator sim(options);
        ASSERT_TRUE(sim.ok());
        ASSERT_TRUE(logon());
        ReplyPaths p;
        int v[4];
        ASSERT_EQ(0, Uxt_GetAutoReplySettings(&v[0], &v[1], &v[2], &v[3], p.text, p.rules)) << tGlobalError.lowText;
        writeFile(p.text, "Away all week.\n");
        Err_Clear();
        EXPECT_EQ(1, Uxt_SetAutoReplySettings(0, 1, 0, 0, p.text, p.rules));
        const std::string text = tGlobalError.lowText;
        if (c.lowNumber != 0) {
            EXPECT_EQ(c.lowNumber, tGlobalError.lowNumber) << text;
            EXPECT_EQ(0u, text.find(Cat_Text(CAT_SET_ERRORS, c.lowNumber))) << text;
            if (c.textAfter == "Back on Monday.\n") {
                EXPECT_EQ(std::string::npos, text.find("could not be put back"))
                    << "the old text is back, which the box may not deny: " << text;
            }
        } else {
            EXPECT_NE(0, tGlobalError.lowNumber);
            EXPECT_TRUE(tGlobalError.lowNumber < 1271 || tGlobalError.lowNumber > 1286) << text;
        }
        EXPECT_EQ(c.connectionLost, text.find(Cat_Text(CAT_SET_ERRORS, 1286)) != std::string::npos) << text;
        EXPECT_EQ(2u, env_.tmpFiles().size()) << ::testing::PrintToString(env_.tmpFiles());
        std::remove(p.text);
        std::remove(p.rules);
        Imi_Disconnect();
        Err_Clear();
        // What the server holds, seen from a new logon (whose commands the
        // faults never reach).
        ASSERT_TRUE(logon());
        EXPECT_EQ(c.textAfter, serverFile(env_.tmpDir(), 112, 501));
        if (c.lowNumber != 1275) {
            EXPECT_EQ(hex(rules), hex(serverFile(env_.tmpDir(), 109, 0)));
        }
        Imi_Disconnect();
    }
}

// A rule the dialog cannot show whole: OK without a change keeps its blocks
// as they are (only on or off follows the dialog); a changed choice replaces
// them with the block shown.
TEST_F(RuleFileEmulated, ARuleTheDialogCannotShowIsKeptUnlessAChoiceChanges)
{
    // A forward rule of urgent mail only (a test the dialog cannot show),
    // and one with two blocks.
    const Bytes urgentOnly = block(0, 500) + test(0, 4, 5, 2) + forward(1);
    const Bytes replyOn = block(0, 501) + reply();
    const Bytes twoForward = block(1, 500) + test(1, 6, 1, 1) + forward(0) + block(0, 500) + test(1, 6, 1, 2) + forward(0);
    struct Case {
        const char* name;
        Bytes before;
        int on;
        int personal;  // the dialog shows 1 (the default)
        Bytes after;
    };
    const Case cases[] = {
        {"OK without a change", file({header(), urgentOnly, replyOn}), 1, 1, file({header(), urgentOnly, replyOn})},
        {"switched off: the same conditions, inactive", file({header(), urgentOnly, replyOn}), 0, 1,
         file({header(), block(1, 500), test(0, 4, 5, 2), forward(1), replyOn})},
        {"a choice changed: the new block", file({header(), urgentOnly, replyOn}), 1, 0,
         file({header(), block(0, 500), group(0, 0), test(1, 6, 1, 1), groupEnd(), forward(1), replyOn})},
        {"two blocks, OK without a change", file({header(), twoForward}), 1, 1, file({header(), twoForward})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox box({{"109-0", c.before}, {"111-500", "See below."}});
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        ASSERT_TRUE(logon());
        int on, coConf, priv, pers, keep, del;
        ForwardPaths p;
        ASSERT_EQ(0, Uxt_GetAutoForwardSettings(&on, &coConf, &priv, &pers, &keep, &del, p.comments, p.recipients,
                                                p.rules))
            << tGlobalError.lowText;
        EXPECT_EQ(1, AF_ParseFailed);
        EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 0, 0}), (std::vector<int>{on, coConf, priv, pers, keep, del}));
        ASSERT_EQ(0, Uxt_SetAutoForwardSettings(c.on, coConf, priv, c.personal, keep, del, p.comments, p.recipients,
                                                p.rules))
            << tGlobalError.lowText;
        EXPECT_EQ(hex(c.after), hex(serverFile(env_.tmpDir(), 109, 0)));
        for (const char* f : {p.comments, p.recipients, p.rules}) std::remove(f);
        Imi_Disconnect();
    }
}

}  // namespace
