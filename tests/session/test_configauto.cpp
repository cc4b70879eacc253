// Tests of the Autoforward and Autoreply dialogs' logic (sconfigauto) against
// the emulator: the dialogs' views replaced by a recorder
// (fakeconfigauto.h), the error box by a recorder of its numbers.
#include <gtest/gtest.h>

#include "fakeconfigauto.h"
#include "rulefilefixture.h"

#include "errrec.h"
#include "globals.h"
#include "iserver.h"
#include "sconfigauto.h"
#include "sconfigmail.h"
#include "scontrl.h"
#include "serror.h"
#include "uwinlist.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rulefile;
using testsupport::Emulator;
using testsupport::EmulatorOptions;

// One error box as the hook received it. The user and low numbers are parsed from the title, so
// "Error No. 1259-1298" gives user 1259 and low 1298.
struct Box {
    int user = 0;
    int low = 0;
    std::string text;
};
// The boxes recorded since the last clear. SetUp clears the list, and tests also clear it between
// steps so that each assertion counts only the new boxes.
std::vector<Box> gBoxes;

// The third argument is ignored. If the title does not yield both numbers, the EXPECT fails the
// test and the box is still recorded, with 0 in the missing fields.
void recordBox(const char* message, const char* title, int)
{
    Box b;
    b.text = message;
    EXPECT_EQ(2, std::sscanf(title, "Error No. %d-%d", &b.user, &b.low)) << title;
    gBoxes.push_back(b);
}

// An empty path counts as absent without calling stat, so a special file name that was cleared to
// "" reads as "no file".
bool exists(const char* path)
{
    struct stat st;
    return path[0] != '\0' && stat(path, &st) == 0;
}

// Judging by the outcomes below, the server accepts this name in a recipient list but rejects
// kBadName, which makes the check fail with 1265.
const std::string kGoodName = std::string("Miller\x1d" "Ann\x1d\x1d\x1d\x1d\x1d\x1d\x1d" "Acme\x1dUS");
const std::string kBadName = std::string("Nobody\x1d" "Nowhere");

// The Autoforward and Autoreply dialog tests share this fixture. It holds the TMPDIR environment,
// the mailbox, the emulator and the saved error box hook.
class ConfigAuto : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every global the dialogs use is reset here: boxes, fake views, the dialog count, and the
        // special file names and open flags. Otherwise one test's leftovers would change the next
        // test's counts.
        gBoxes.clear();
        fakeconfigauto::reset();
        Ser_InstallSessionServices();
        // The hook that was installed before is kept so that TearDown can put it back.
        oldBox_ = Ser_SetErrorBoxHook(recordBox);
        gConfigWinCount = 0;
        for (auto& name : gszAAFileNames) name[0] = '\0';
        for (int& open : gAAFilesOpen) open = 0;
    }
    void TearDown() override
    {
        // Local copies that a test left behind are deleted before their names are cleared, because
        // once the names are gone nothing can find those files.
        for (auto& name : gszAAFileNames) {
            if (name[0] != '\0') std::remove(name);
            name[0] = '\0';
        }
        gConfigWinCount = 0;
        // The part editors go back to empty ones, so a recording editor installed by one test
        // never serves a later one.
        Sco_SetPartEditor(SCO_EDITOR_TEXT, ScoPartEditor{});
        Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
        Ser_SetErrorBoxHook(oldBox_);
        Err_Clear();
    }
    // Starts the emulator on the mailbox and logs on.
    void start(const std::map<std::string, Bytes>& serverFiles, std::vector<std::string> faults = {})
    {
        // The client disconnects before the old emulator is reset, and the emulator is destroyed
        // before box_ is replaced. The old Mailbox destructor removes its folder, so the emulator
        // must already have stopped using it.
        Imi_Disconnect();
        sim_.reset();
        box_ = std::make_unique<Mailbox>(serverFiles);
        EmulatorOptions options;
        options.mailbox = box_->dir();
        options.faults = std::move(faults);
        sim_ = std::make_unique<Emulator>(options);
        // These ASSERTs return only from start. A caller that goes on after a failed start meets a
        // later failure rather than stopping here.
        ASSERT_TRUE(sim_->ok());
        ASSERT_TRUE(logon());
    }
    // Commands of one code after the logon.
    std::vector<std::string> commands(const std::string& code) const
    {
        // Matches by prefix on the logged line. For example, "171 109 0" is counted for code
        // "171".
        std::vector<std::string> out;
        for (const std::string& c : commandsAfterLogon(*sim_))
            if (c.rfind(code, 0) == 0) out.push_back(c);
        return out;
    }
    // Opens a dialog as its button does; asserts it was shown.
    void open(ConfigOption option)
    {
        // The fakes are reset first, so exactly one show must come from this button press. If it
        // fails, the message is the text of the last error box.
        fakeconfigauto::reset();
        Sco_UserConfigButton(option);
        ASSERT_EQ(1u, fakeconfigauto::shown().size()) << (gBoxes.empty() ? "" : gBoxes.back().text);
        ASSERT_EQ(1, gConfigWinCount);
    }

    // Members are built in declaration order, so TMPDIR points at the private folder before the
    // mailbox and emulator exist. They are destroyed in reverse: emulator, then mailbox, then
    // environment.
    ClientEnv env_;
    std::unique_ptr<Mailbox> box_;
    std::unique_ptr<Emulator> sim_;
    SerErrorBoxHook oldBox_ = nullptr;
};

TEST_F(ConfigAuto, DialogsShowTheServersRule)
{
    struct Case {
        const char* name;
        // An empty Bytes means start gets no "109-0" entry at all. This is distinct from a rule
        // file that holds no records.
        Bytes rules;  // empty: the server has none
        ConfigOption option;
        std::vector<int> shown;
        int notice = 0;  // the box that says the rule cannot be shown whole
    };
    const Case cases[] = {
        {"no rule file: forward off, every sensitivity forwarded", {}, SCO_OPT_AUTOFORWARD, {0, 1, 1, 1, 0, 0}},
        {"no rule file: reply off to all mail", {}, SCO_OPT_AUTOREPLY, {0, 1, 0, 0}},
        {"forward on, no Private, keep sender, delete",
         file({header(), block(0, 500), group(0, 0), test(1, 6, 1, 2), groupEnd(), forward(4), deleteOriginal()}),
         SCO_OPT_AUTOFORWARD, {1, 1, 0, 1, 1, 1}},
        {"reply on to urgent mail", file({header(), block(1, 500), forward(0), block(0, 501), test(0, 4, 5, 2), reply()}),
         SCO_OPT_AUTOREPLY, {1, 0, 1, 0}},
        {"reply on although its conditions cannot be shown",
         file({header(), block(0, 501), test(1, 4, 5, 2), reply()}), SCO_OPT_AUTOREPLY, {1, 1, 0, 0}, 1279},
        {"forward on to urgent mail only, which the dialog cannot show",
         file({header(), block(0, 500), test(0, 4, 5, 2), forward(0)}), SCO_OPT_AUTOFORWARD, {1, 1, 1, 1, 0, 0}, 1278},
        {"forward on in the second of two blocks",
         file({header(), block(1, 500), forward(0), block(0, 501), reply(), block(0, 500), forward(4)}),
         SCO_OPT_AUTOFORWARD, {1, 1, 1, 1, 0, 0}, 1278},
        {"forward on after a block of action 502",
         file({header(), block(0, 502), test(0, 4, 5, 2), block(0, 500), test(1, 6, 1, 1), forward(4)}),
         SCO_OPT_AUTOFORWARD, {1, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh mailbox and emulator, and its rule file is stored as server file
        // 109 with key 0.
        start(c.rules.empty() ? std::map<std::string, Bytes>{} : std::map<std::string, Bytes>{{"109-0", c.rules}});
        open(c.option);
        // A copy is taken, since the later button press appends to the same list.
        const fakeconfigauto::Shown s = fakeconfigauto::shown()[0];
        EXPECT_EQ(c.option == SCO_OPT_AUTOFORWARD ? "forward" : "reply", s.dialog);
        EXPECT_EQ(c.shown, s.values);
        // A notice is raised before the dialog appears, and the dialog still shows the values in
        // c.shown.
        if (c.notice != 0) {
            // Said before the dialog, without a low-level reason.
            ASSERT_EQ(1u, gBoxes.size());
            EXPECT_EQ(c.notice, gBoxes[0].user);
            EXPECT_EQ(0, gBoxes[0].low);
            EXPECT_NE(std::string::npos, gBoxes[0].text.find("holds conditions that this\ndialog cannot show"))
                << gBoxes[0].text;
            gBoxes.clear();
        }
        EXPECT_TRUE(gBoxes.empty());
        // The local files the dialog works on.
        const std::vector<int> files = c.option == SCO_OPT_AUTOFORWARD ? std::vector<int>{0, 1, 3} : std::vector<int>{0, 2};
        // Each of the four special files must exist exactly when it belongs to this dialog. A file
        // from the other dialog would show up here.
        for (int i = 0; i < 4; ++i) {
            const bool wanted = std::find(files.begin(), files.end(), i) != files.end();
            EXPECT_EQ(wanted, exists(Sco_GetSpecialFileName(i))) << i;
        }
        // The fetched rule file is copied to its local copy byte for byte. Comparing in hex makes
        // any difference readable in the failure.
        if (!c.rules.empty()) {
            EXPECT_EQ(hex(c.rules), hex(readFile(gszAAFileNames[SCO_SPECIAL_RULES])));
        }

        // While it is open no other configuration dialog opens.
        Sco_UserConfigButton(SCO_OPT_AUTOREPLY);
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(1267, gBoxes[0].user);
        EXPECT_EQ(1u, fakeconfigauto::shown().size());
        gBoxes.clear();

        // The dialog is cancelled and the client disconnected, so the next case logs on again to
        // its own emulator.
        Sco_UserCancel(c.option);
        Imi_Disconnect();
    }
}

// An Emulator with default options serves the demo's sample mailbox. There the reply is on to all
// mail with the text below, and forwarding shows its defaults.
TEST_F(ConfigAuto, TheSampleMailboxHasAnActiveAutoreply)
{
    Emulator sim;  // the sample mailbox of the demo
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(logon());
    Sco_UserConfigButton(SCO_OPT_AUTOREPLY);
    ASSERT_EQ(1u, fakeconfigauto::shown().size()) << (gBoxes.empty() ? "" : gBoxes.back().text);
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0}), fakeconfigauto::shown()[0].values);
    EXPECT_EQ("Back on Monday.\n", readFile(gszAAFileNames[SCO_SPECIAL_REPLYTEXT]));
    Sco_UserCancel(SCO_OPT_AUTOREPLY);
    // The recorder is cleared so that shown()[0] is the forward dialog and not the reply shown
    // earlier.
    fakeconfigauto::reset();
    Sco_UserConfigButton(SCO_OPT_AUTOFORWARD);
    ASSERT_EQ(1u, fakeconfigauto::shown().size()) << (gBoxes.empty() ? "" : gBoxes.back().text);
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 0, 0}), fakeconfigauto::shown()[0].values);
    Sco_UserCancel(SCO_OPT_AUTOFORWARD);
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigAuto, SettingsThatCannotBeFetchedOpenNoDialog)
{
    struct Case {
        const char* name;
        Bytes rules;
        std::vector<std::string> faults;
        ConfigOption option;
        int user;
        int low;  // -1: any non-zero number
    };
    const Case cases[] = {
        {"rule file is no record file", Bytes("Rules of the demo user (file 109).\n"), {}, SCO_OPT_AUTOFORWARD, 1252, 2701},
        {"rule file is no record file", Bytes("Rules of the demo user (file 109).\n"), {}, SCO_OPT_AUTOREPLY, 1253, 2701},
        {"server refuses the reply text", file({header()}), {"server-error=5:4711"}, SCO_OPT_AUTOREPLY, 1253, -1},
        {"server refuses the recipients", file({header()}), {"server-error=5:4711"}, SCO_OPT_AUTOFORWARD, 1252, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        fakeconfigauto::reset();
        start({{"109-0", c.rules}}, c.faults);
        Sco_UserConfigButton(c.option);
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(c.user, gBoxes[0].user);
        if (c.low < 0) {
            EXPECT_NE(0, gBoxes[0].low);
        } else {
            EXPECT_EQ(c.low, gBoxes[0].low);
        }
        EXPECT_TRUE(fakeconfigauto::shown().empty());
        // A failed opening leaves no dialog counted, no temporary file, no special file name, and
        // no store command (172).
        EXPECT_EQ(0, gConfigWinCount);
        EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
        for (int i = 0; i < 4; ++i) EXPECT_STREQ("", Sco_GetSpecialFileName(i));
        // Nothing changed on the server.
        EXPECT_TRUE(commands("172").empty());
        Imi_Disconnect();
    }
}

TEST_F(ConfigAuto, CancelDeletesTheLocalCopiesAndStoresNothing)
{
    // Both dialogs open on the same server files, with reply text 112 stored under action 501.
    start({{"109-0", file({header(), block(0, 501), reply()})}, {"112-501", "Back on Monday.\n"}});
    for (ConfigOption option : {SCO_OPT_AUTOFORWARD, SCO_OPT_AUTOREPLY}) {
        SCOPED_TRACE(option);
        open(option);
        std::vector<std::string> paths;
        for (auto& name : gszAAFileNames)
            if (name[0] != '\0') paths.push_back(name);
        // Forwarding holds three local copies and the reply holds two.
        EXPECT_EQ(option == SCO_OPT_AUTOFORWARD ? 3u : 2u, paths.size());
        Sco_UserCancel(option);
        EXPECT_EQ(0, gConfigWinCount);
        for (const std::string& p : paths) EXPECT_FALSE(exists(p.c_str())) << p;
        for (int i = 0; i < 4; ++i) EXPECT_STREQ("", Sco_GetSpecialFileName(i));
        EXPECT_TRUE(env_.tmpFiles().empty());
    }
    EXPECT_TRUE(commands("172").empty());
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigAuto, OkStoresOnAndOff)
{
    // Both blocks start inactive, so each case changes at most one block's first field.
    start({{"109-0", file({header(), block(1, 500), forward(0), block(1, 501), reply()})}});
    struct Case {
        const char* name;
        ConfigOption option;
        int on;
        Bytes serverRules;  // the rule file stored
    };
    const Case cases[] = {
        {"reply on", SCO_OPT_AUTOREPLY, 1, file({header(), block(1, 500), forward(0), block(0, 501), reply()})},
        {"reply off", SCO_OPT_AUTOREPLY, 0, file({header(), block(1, 500), forward(0), block(1, 501), reply()})},
        // Forwarding off with an empty recipient list: stored without a check.
        {"forward off", SCO_OPT_AUTOFORWARD, 0, file({header(), block(1, 500), forward(0), block(1, 501), reply()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.option);
        std::vector<std::string> paths;
        for (auto& name : gszAAFileNames)
            if (name[0] != '\0') paths.push_back(name);
        // The OK functions return 1 when they have stored the settings and closed the dialog.
        const int done = c.option == SCO_OPT_AUTOREPLY ? Sco_UserOKAutoReply(c.on, 1, 1, 1)
                                                       : Sco_UserOKAutoForward(c.on, 1, 1, 1, 0, 0);
        EXPECT_EQ(1, done) << (gBoxes.empty() ? "" : gBoxes.back().text);
        EXPECT_TRUE(gBoxes.empty());
        EXPECT_EQ(0, gConfigWinCount);
        for (const std::string& p : paths) EXPECT_FALSE(exists(p.c_str())) << p;
        EXPECT_TRUE(env_.tmpFiles().empty());
        // The rule file is fetched back from the server, so this checks what was stored rather
        // than the local copy.
        EXPECT_EQ(hex(c.serverRules), hex(serverFile(env_.tmpDir(), 109, 0)));
    }
    EXPECT_TRUE(commands("140").empty()) << "no list check with forwarding off";

    // A new opening shows what was stored.
    open(SCO_OPT_AUTOREPLY);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 0}), fakeconfigauto::shown()[0].values);
    Sco_UserCancel(SCO_OPT_AUTOREPLY);
}

TEST_F(ConfigAuto, ForwardingOnNeedsARecipientListTheServerAccepts)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;  // the recipient list
        std::vector<std::string> faults;
        int result;
        int user;  // the box shown, 0 none
        int low;   // -1: any non-zero number
    };
    // Commands: 171 109, 173, 171 110, 173, 171 111, 180 (no comments), then
    // the list check 140 (the 9th on the connection).
    const Case cases[] = {
        {"empty list", {}, {}, 0, 1266, 0},
        {"a name the server does not know", {kGoodName, kBadName}, {}, 0, 1265, 0},
        {"the check itself fails", {kGoodName}, {"server-error=9:4711"}, 0, 1257, -1},
        {"a correct list", {kGoodName}, {}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        // The recipient list is stored as server file 110 with key 500, built from the case's
        // names.
        start({{"109-0", file({header()})}, {"110-500", file({distributionListRecords(c.names)})}}, c.faults);
        open(SCO_OPT_AUTOFORWARD);
        // The path is taken before OK, since OK can clear the names; the failure branch checks
        // that this file still exists.
        const std::string list = gszAAFileNames[SCO_SPECIAL_FWDLIST];
        EXPECT_EQ(c.result, Sco_UserOKAutoForward(1, 1, 1, 1, 0, 0));
        // Forwarding on sends exactly one list check (140) in every case, including the empty
        // list, which is still reported as 1266 with low 0.
        EXPECT_EQ(1u, commands("140").size());
        if (c.user == 0) {
            EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
            EXPECT_EQ(0, gConfigWinCount);
            // The stored rule is just an active forward block with forward(0). No sensitivity
            // group is written, since all three sensitivities are forwarded.
            EXPECT_EQ(hex(file({header(), block(0, 500), forward(0)})), hex(serverFile(env_.tmpDir(), 109, 0)));
            // The list is stored unchanged, as fetched.
            EXPECT_EQ(hex(file({distributionListRecords(c.names)})), hex(serverFile(env_.tmpDir(), 110, 500)));
        } else {
            ASSERT_EQ(1u, gBoxes.size());
            EXPECT_EQ(c.user, gBoxes[0].user);
            if (c.low < 0) {
                EXPECT_NE(0, gBoxes[0].low);
            } else {
                EXPECT_EQ(c.low, gBoxes[0].low);
            }
            // The dialog stays with its files; nothing was stored.
            EXPECT_EQ(1, gConfigWinCount);
            EXPECT_TRUE(exists(list.c_str()));
            EXPECT_TRUE(exists(gszAAFileNames[SCO_SPECIAL_RULES]));
            EXPECT_TRUE(exists(gszAAFileNames[SCO_SPECIAL_FWDCOMMENTS]));
            EXPECT_TRUE(commands("172").empty());
            // The dialog is cancelled so that the next case starts with no dialog open.
            Sco_UserCancel(SCO_OPT_AUTOFORWARD);
        }
        Imi_Disconnect();
    }
}

TEST_F(ConfigAuto, FailedStoreKeepsTheDialogSoThatOkCanBeTriedAgain)
{
    // Commands: 171 109, 173, 171 112, 180 (no text), then the text kept:
    // 171 112, 180; 172 112, 172 109 (the 10th on the connection, refused).
    start({{"109-0", file({header()})}}, {"server-error=10:4711"});
    // The fault refuses only the 10th command, so the store fails once and the retry below runs
    // past that position.
    open(SCO_OPT_AUTOREPLY);
    writeFile(gszAAFileNames[SCO_SPECIAL_REPLYTEXT], "Out of office.");
    // Limits the reply to acknowledgements: on=1, all=0, urgent=0, acks=1.
    EXPECT_EQ(0, Sco_UserOKAutoReply(1, 0, 0, 1));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1258, gBoxes[0].user);
    EXPECT_NE(0, gBoxes[0].low);
    EXPECT_EQ(1, gConfigWinCount);
    // The rule file on the server is still the bare header, and both local copies (rules and reply
    // text) remain for the retry.
    EXPECT_EQ(hex(file({header()})), hex(serverFile(env_.tmpDir(), 109, 0)));
    EXPECT_EQ(2u, env_.tmpFiles().size());

    gBoxes.clear();
    EXPECT_EQ(1, Sco_UserOKAutoReply(1, 0, 0, 1));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(0, gConfigWinCount);
    // The retry stores block 501 with one test record for acknowledgements only, and the reply
    // text as it was written.
    EXPECT_EQ(hex(file({header(), block(0, 501), test(0, 12, 5, 7), reply()})), hex(serverFile(env_.tmpDir(), 109, 0)));
    EXPECT_EQ("Out of office.", serverFile(env_.tmpDir(), 112, 501));
    EXPECT_TRUE(env_.tmpFiles().empty());
}

TEST_F(ConfigAuto, PartEditorsAreNotAvailable)
{
    // No part editor is installed (TearDown resets them to empty), so every part button fails.
    start({});
    open(SCO_OPT_AUTOFORWARD);
    const int windowsBefore = gWindowCount;
    for (SpecialFileNumber part : {SCO_SPECIAL_FWDLIST, SCO_SPECIAL_FWDCOMMENTS, SCO_SPECIAL_REPLYTEXT}) {
        SCOPED_TRACE(part);
        gBoxes.clear();
        Sco_UserEditAutoParts(part);
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(1259, gBoxes[0].user);
        // With no editor, the reason given is low 1298. The window count stays the same, which
        // shows the record made for the part was freed.
        EXPECT_EQ(1298, gBoxes[0].low);
        EXPECT_EQ(0, gAAFilesOpen[part]);
        EXPECT_EQ(windowsBefore, gWindowCount) << "the record is freed";
    }
    // With no editor open, OK goes on to store.
    gBoxes.clear();
    // Since no part window is open, OK does not wait for one and stores right away.
    EXPECT_EQ(1, Sco_UserOKAutoForward(0, 1, 1, 1, 0, 0));
    EXPECT_TRUE(gBoxes.empty());
}

// A recording part editor: what the text or list logic would do with the
// record of a part.
struct EditorCalls {
    // Calls are recorded by part number. For example, "show 2" is the reply text, as the later
    // test shows.
    std::vector<std::string> calls;  // "show 2 <file>", "hide 2", "close 2"
    bool failShow = false;
    bool userCancelsClose = false;  // the close question answered "Cancel"
    Bytes savedOnClose;              // written into the part's file by a close ("Yes"), when not empty
    std::vector<int> guardAtClose;   // the busy guard while each close ran
};
// The editor lambdas capture nothing, so they reach their settings and log through this global,
// which tests reset with EditorCalls{}.
EditorCalls gEditor;

// Supplies show, hide and close in that order. show returns 0 on success after marking the window
// shown, or 1 after setting low-level error 1203. close returns 0 when the user cancels; otherwise
// it writes savedOnClose and returns the result of Sco_CloseSpecialFile.
ScoPartEditor recordingEditor()
{
    return ScoPartEditor{
        [](WindowRecord* win) {
            gEditor.calls.push_back("show " + std::to_string(win->Special) + " " +
                                    Sco_GetSpecialFileName(win->Special));
            if (gEditor.failShow) {
                Err_SetLowLevel(1203);
                return 1;
            }
            win->State = UWL_STATE_SHOWN;
            return 0;
        },
        [](WindowRecord* win) { gEditor.calls.push_back("hide " + std::to_string(win->Special)); },
        [](WindowRecord* win) {
            gEditor.calls.push_back("close " + std::to_string(win->Special));
            gEditor.guardAtClose.push_back(GlobalInCallbackLoop);
            if (gEditor.userCancelsClose) return 0;
            if (!gEditor.savedOnClose.empty()) writeFile(Sco_GetSpecialFileName(win->Special), gEditor.savedOnClose);
            return Sco_CloseSpecialFile(win);
        }};
}

TEST_F(ConfigAuto, PartsOpenInTheirEditorsAndOkClosesThemAskingFirst)
{
    start({{"109-0", file({header(), block(0, 501), reply()})}, {"112-501", "Back on Monday.\n"}});
    gEditor = EditorCalls{};
    Sco_SetPartEditor(SCO_EDITOR_TEXT, recordingEditor());
    open(SCO_OPT_AUTOREPLY);
    const int windowsBefore = gWindowCount;
    const std::string textFile = Sco_GetSpecialFileName(SCO_SPECIAL_REPLYTEXT);

    // The reply text opens in the text editor on its local copy; a second
    // press does nothing.
    Sco_UserEditAutoParts(SCO_SPECIAL_REPLYTEXT);
    // The second press finds the part already open, so the editor is shown only once.
    Sco_UserEditAutoParts(SCO_SPECIAL_REPLYTEXT);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ((std::vector<std::string>{"show 2 " + textFile}), gEditor.calls);
    EXPECT_EQ(1, gAAFilesOpen[SCO_SPECIAL_REPLYTEXT]);
    EXPECT_EQ(windowsBefore + 1, gWindowCount);

    // OK closes the window through its close command; the user cancels that
    // close: nothing is stored and the dialog stays, without a message.
    gEditor.calls.clear();
    gEditor.userCancelsClose = true;
    // OK asks to close the open part first. A cancelled close makes OK return 0 before anything is
    // stored.
    EXPECT_EQ(0, Sco_UserOKAutoReply(1, 1, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"close 2"}), gEditor.calls);
    EXPECT_TRUE(commands("172").empty());
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(1, gConfigWinCount);

    // Closed this time: the window is hidden, its record freed, the settings
    // stored and the dialog closes.
    gEditor.calls.clear();
    gEditor.userCancelsClose = false;
    EXPECT_EQ(1, Sco_UserOKAutoReply(1, 1, 1, 1));
    // After a successful close, OK hides the window and frees its record before storing, which is
    // why the window count goes back down.
    EXPECT_EQ((std::vector<std::string>{"close 2", "hide 2"}), gEditor.calls);
    EXPECT_EQ(0, gAAFilesOpen[SCO_SPECIAL_REPLYTEXT]);
    EXPECT_EQ(windowsBefore, gWindowCount);
    EXPECT_FALSE(commands("172").empty());
    EXPECT_EQ(0, gConfigWinCount);
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigAuto, OkChecksTheRecipientsTheOpenListWindowSavesOnClose)
{
    // The recipients window is open with unsaved changes; OK closes it (the
    // user saves) and checks the list as it will be stored, under the busy
    // guard, so that no other command can close the window meanwhile.
    struct Case {
        const char* name;
        std::vector<std::string> onServer;  // the list fetched
        std::vector<std::string> saved;     // the list the window saves
        int result;
        int user;  // the box shown, 0 none
    };
    // The list is checked as the window saves it, not as it was fetched. An emptied list fails
    // with 1266 and an added bad name with 1265.
    const Case cases[] = {
        {"a list emptied in the window", {kGoodName}, {}, 0, 1266},
        {"a bad name entered in the window", {kGoodName}, {kGoodName, kBadName}, 0, 1265},
        {"an empty list filled in the window", {}, {kGoodName}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBoxes.clear();
        start({{"109-0", file({header()})}, {"110-500", file({distributionListRecords(c.onServer)})}});
        gEditor = EditorCalls{};
        // The window writes this list into the part's local file when it is closed.
        gEditor.savedOnClose = file({distributionListRecords(c.saved)});
        Sco_SetPartEditor(SCO_EDITOR_LIST, recordingEditor());
        open(SCO_OPT_AUTOFORWARD);
        Sco_UserEditAutoParts(SCO_SPECIAL_FWDLIST);
        ASSERT_EQ(1, gAAFilesOpen[SCO_SPECIAL_FWDLIST]);

        EXPECT_EQ(c.result, Sco_UserOKAutoForward(1, 1, 1, 1, 0, 0));
        // The close ran with the guard at 1, so no other command could close the window during the
        // check.
        EXPECT_EQ((std::vector<int>{1}), gEditor.guardAtClose);
        EXPECT_EQ(0, GlobalInCallbackLoop) << "the guard is given back";
        EXPECT_EQ(0, gAAFilesOpen[SCO_SPECIAL_FWDLIST]);
        if (c.user == 0) {
            EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
            EXPECT_EQ(hex(file({distributionListRecords(c.saved)})), hex(serverFile(env_.tmpDir(), 110, 500)));
            EXPECT_EQ(hex(file({header(), block(0, 500), forward(0)})), hex(serverFile(env_.tmpDir(), 109, 0)));
        } else {
            ASSERT_EQ(1u, gBoxes.size());
            EXPECT_EQ(c.user, gBoxes[0].user);
            EXPECT_TRUE(commands("172").empty()) << "nothing is stored";
            EXPECT_EQ(1, gConfigWinCount);
            Sco_UserCancel(SCO_OPT_AUTOFORWARD);
        }
        Imi_Disconnect();
    }
}

TEST_F(ConfigAuto, OkLeavesTheGuardOfAMessageBeingRead)
{
    // A message being read holds the guard at 2: OK runs without taking it
    // and leaves it as it found it.
    start({{"109-0", file({header(), block(0, 501), reply()})}});
    gEditor = EditorCalls{};
    Sco_SetPartEditor(SCO_EDITOR_TEXT, recordingEditor());
    open(SCO_OPT_AUTOREPLY);
    Sco_UserEditAutoParts(SCO_SPECIAL_REPLYTEXT);
    // A value of 2 stands for a message being read. OK must neither take the guard nor reset it to
    // 0.
    GlobalInCallbackLoop = 2;
    EXPECT_EQ(1, Sco_UserOKAutoReply(1, 1, 1, 1));
    EXPECT_EQ((std::vector<int>{2}), gEditor.guardAtClose);
    EXPECT_EQ(2, GlobalInCallbackLoop);
    // The guard is cleared by hand, since it is a global and TearDown does not reset it.
    GlobalInCallbackLoop = 0;
}

TEST_F(ConfigAuto, CancelHidesOpenPartsWithoutAskingAndAFailedShowFreesTheRecord)
{
    start({});
    gEditor = EditorCalls{};
    Sco_SetPartEditor(SCO_EDITOR_TEXT, recordingEditor());
    Sco_SetPartEditor(SCO_EDITOR_LIST, recordingEditor());
    open(SCO_OPT_AUTOFORWARD);
    const int windowsBefore = gWindowCount;

    // The editor cannot show the recipients: 1259 with its reason, no record.
    gEditor.failShow = true;
    // The editor's failed show comes back as box 1259 with its low number 1203, and no part record
    // stays behind.
    Sco_UserEditAutoParts(SCO_SPECIAL_FWDLIST);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(1259, gBoxes[0].user);
    EXPECT_EQ(1203, gBoxes[0].low);
    EXPECT_EQ(0, gAAFilesOpen[SCO_SPECIAL_FWDLIST]);
    EXPECT_EQ(windowsBefore, gWindowCount);

    gEditor.failShow = false;
    gEditor.calls.clear();
    Sco_UserEditAutoParts(SCO_SPECIAL_FWDCOMMENTS);
    Sco_UserEditAutoParts(SCO_SPECIAL_FWDLIST);
    // Comments and recipients are both shown, each adding one window record.
    ASSERT_EQ(2u, gEditor.calls.size());
    EXPECT_EQ(windowsBefore + 2, gWindowCount);

    // Cancel hides both without their close commands (no question).
    gEditor.calls.clear();
    Sco_UserCancel(SCO_OPT_AUTOFORWARD);
    // Cancel uses only the hide function, never close, so the user is not asked anything.
    EXPECT_EQ((std::vector<std::string>{"hide 1", "hide 3"}), gEditor.calls);
    EXPECT_EQ(windowsBefore, gWindowCount);
    EXPECT_EQ(0, gConfigWinCount);
    EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
}

TEST_F(ConfigAuto, OpenPartRecordsHoldOkBackAndCancelClosesThem)
{
    // The part windows as their editors leave them: a record with the part
    // as its special number and a shown window, and the part marked open.
    start({});
    open(SCO_OPT_AUTOFORWARD);
    const int windowsBefore = gWindowCount;
    for (SpecialFileNumber part : {SCO_SPECIAL_FWDCOMMENTS, SCO_SPECIAL_FWDLIST}) {
        // Part windows are made by hand without any editor. The record's special number and the
        // open flag are all OK and Cancel look at.
        WindowRecord* win = Uwl_AddNewWin("part", "", "", "", "");
        ASSERT_NE(nullptr, win);
        win->Special = part;
        win->State = UWL_STATE_SHOWN;
        gAAFilesOpen[part] = 1;
    }

    // A part button whose window is open does nothing.
    Sco_UserEditAutoParts(SCO_SPECIAL_FWDLIST);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(windowsBefore + 2, gWindowCount);

    // OK while a part window stays open stores nothing and keeps the dialog.
    EXPECT_EQ(0, Sco_UserOKAutoForward(0, 1, 1, 1, 0, 0));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(1, gConfigWinCount);
    EXPECT_TRUE(commands("172").empty());
    // The local copies stay while the dialog is open.
    for (SpecialFileNumber f : {SCO_SPECIAL_RULES, SCO_SPECIAL_FWDCOMMENTS, SCO_SPECIAL_FWDLIST})
        EXPECT_TRUE(exists(Sco_GetSpecialFileName(f))) << f;

    // Cancel closes both part windows without a question and frees their
    // records.
    Sco_UserCancel(SCO_OPT_AUTOFORWARD);
    EXPECT_EQ(0, gConfigWinCount);
    EXPECT_EQ(windowsBefore, gWindowCount);
    for (SpecialFileNumber part : {SCO_SPECIAL_FWDCOMMENTS, SCO_SPECIAL_FWDLIST}) {
        EXPECT_EQ(0, gAAFilesOpen[part]) << part;
        // Cancel frees the records themselves: no window for the part can be found afterwards.
        EXPECT_EQ(nullptr, Uwl_FindWinBySpecial(part)) << part;
    }
    EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ConfigAuto, TheEndOfTheSessionLeavesNoLocalCopyOfAnOpenRuleDialog)
{
    start({{"109-0", file({header(), block(0, 501), reply()})}, {"112-501", "Back on Monday.\n"}});
    open(SCO_OPT_AUTOREPLY);
    // The two local copies are the rule file and the reply text.
    ASSERT_EQ(2u, env_.tmpFiles().size());
    // The session ends with the dialog still open (no connection, nothing to
    // save in the child that ends).
    Imi_Disconnect();
    tGlobalConfig.UserName[0] = '\0';
    // The death test runs Scw_EndSession in a child process and expects it to exit with code 0.
    // The child shares the filesystem, so files it removes are gone for the check below.
    EXPECT_EXIT(Scw_EndSession(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
}

// Sco_AutoReplyToggled rewrites the all, urgent and acks states in place, given which one the user
// changed. Turning all on sets the other two. Turning urgent or acks off clears all. A kind turned
// off while the other kind is also off is switched back on.
TEST(ConfigAutoToggles, AutoreplyKindsOfMailInterlock)
{
    struct Case {
        const char* name;
        int changed;
        std::vector<int> after;     // all, urgent, acks after the user's change
        std::vector<int> expected;  // as the toggles are to show
    };
    const Case cases[] = {
        {"all on sets the others", SCO_AR_ALL, {1, 0, 0}, {1, 1, 1}},
        {"all off changes nothing else", SCO_AR_ALL, {0, 1, 1}, {0, 1, 1}},
        {"urgent off while all is on clears all", SCO_AR_URGENT, {1, 0, 1}, {0, 0, 1}},
        {"urgent off as the only kind goes back on", SCO_AR_URGENT, {0, 0, 0}, {0, 1, 0}},
        {"acks off as the only kind goes back on", SCO_AR_ACKS, {0, 0, 0}, {0, 0, 1}},
        {"acks on leaves all as it is", SCO_AR_ACKS, {0, 1, 1}, {0, 1, 1}},
        {"urgent on leaves all as it is", SCO_AR_URGENT, {0, 1, 0}, {0, 1, 0}},
        {"acks off with urgent still on", SCO_AR_ACKS, {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a plain array, since the function changes the states through an int pointer.
        int states[3] = {c.after[0], c.after[1], c.after[2]};
        Sco_AutoReplyToggled(c.changed, states);
        EXPECT_EQ(c.expected, std::vector<int>(states, states + 3));
    }
}

}  // namespace
