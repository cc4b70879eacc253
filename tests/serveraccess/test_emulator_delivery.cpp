// Mail delivered into a running emulator (--deliver DIR, Emulator::deliver):
// the new-message count (110) and its reset by the In Tray update (122), the
// In Tray listing (120/121), reading a delivered message (130/131) whole and
// part by part, the unread status cleared by opening (120) or reading, and
// malformed deliveries that are dropped without a trace in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "emulatorclient.h"
#include "exuak.h"

namespace {

using testsupport::Emulator;
using emulatortest::Replies;

constexpr long kUnread = 0x20000;

// A small mailbox: demo with two read In Tray messages and an Out Tray draft
// addressed to itself (carrying the unread status, which only In Tray
// messages lose when opened), jsmith with nothing; DIR/intray-new says 3.
class Mailbox : public emulatortest::TempMailbox {
public:
    Mailbox()
    {
        write("users",
              "demo\tDEMO\\x1d\\x1d\\x1d\\x1dORG\tamberlin\tDemo User\n"
              "jsmith\tSmith\\x1dJohn\tsecret99\tJohn Smith\n");
        write("intray-new", "3\n");
        write("store/demo",
              "message\tIn Tray\tOld one\n"
              "status\t0\n"
              "part\ttext\tMessage text\n"
              "| old text one\n"
              "message\tIn Tray\tOld two\n"
              "status\t0\n"
              "message\tOut Tray\tNote to self\n"
              "status\t131072\n"
              "part\tdl\tDistribution\n"
              "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
              "part\ttext\tMessage text\n"
              "| remember the milk\n");
    }
};

// One In Tray entry as 121 lists it.
struct Entry {
    long ref;
    std::string title;
    long attached;
    long status;
};

// The raw protocol through the client's access library (emulatorclient.h).
struct Client : emulatortest::EmulatorClient {
    // Connects, opens (100) and logs on (102); true when logged on.
    bool login(const char* user, const char* password)
    {
        if (connect() != 0) return false;
        auto logon = openAndLogon(user, password);
        return logon.size() == 1 && logon[0][4] == "0";
    }
    // 110: r8, or -1 on an error.
    long newCount()
    {
        auto r = exchange({{0 | UAL_INT, 110}, {3 | UAL_ULONG, 0ul}});
        return r.size() == 1 && r[0][4] == "0" ? std::atol(r[0][8].c_str()) : -1;
    }
    // 120 on a root entry (1 In Tray, 2 Out Tray): its list reference, 0 on an error.
    long openRootEntry(int item)
    {
        auto r = exchange({{0 | UAL_INT, 120}, {3 | UAL_INT, static_cast<int>(root)}, {4 | UAL_INT, item}});
        return r.size() == 1 && r[0][4] == "0" ? std::atol(r[0][7].c_str()) : 0;
    }
    // 121 from the first entry on.
    std::vector<Entry> entries(long list)
    {
        std::vector<Entry> out;
        auto r = exchange({{0 | UAL_INT, 121}, {3 | UAL_INT, static_cast<int>(list)}, {5 | UAL_INT, 1}, {6 | UAL_INT, 100}});
        for (const auto& e : r) {
            if (e[4] != "0") break;
            out.push_back({std::atol(e[8].c_str()), e[10], std::atol(e[13].c_str()), std::atol(e[16].c_str())});
        }
        return out;
    }
    // 121 of the one entry `item`; its status, or -1 on an error.
    long statusOf(long list, long item)
    {
        auto r = exchange({{0 | UAL_INT, 121}, {3 | UAL_INT, static_cast<int>(list)},
                           {5 | UAL_INT, static_cast<int>(item)}, {6 | UAL_INT, 1}});
        return r.size() == 1 && r[0][4] == "0" && std::atol(r[0][8].c_str()) == item ? std::atol(r[0][16].c_str()) : -1;
    }
    // 120 on the entry `item` of `list`: the new list reference, 0 on an error.
    long open(long list, long item)
    {
        auto r = exchange({{0 | UAL_INT, 120}, {3 | UAL_INT, static_cast<int>(list)},
                           {4 | UAL_INT, static_cast<int>(item)}});
        return r.size() == 1 && r[0][4] == "0" ? std::atol(r[0][7].c_str()) : 0;
    }
    // 130 of the entry `item` with read mode `mode`, then 131 to the end: the
    // lines; {"error E"} when 130 fails.
    std::vector<std::string> read(long list, long item, int mode)
    {
        auto start = exchange({{0 | UAL_INT, 130}, {3 | UAL_INT, static_cast<int>(list)},
                               {4 | UAL_INT, static_cast<int>(item)}, {5 | UAL_INT, mode}});
        if (start.size() != 1 || start[0][4] != "0") return {"error " + (start.empty() ? "-" : start[0][4])};
        const int ref = std::atoi(start[0][7].c_str());
        std::vector<std::string> lines;
        for (int step = 0; step < 20; ++step) {
            auto got = exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, ref}, {6 | UAL_INT, 50}});
            if (got.empty()) return {"error in 131"};
            for (const auto& r : got) lines.push_back(r[9]);
            if (got.back()[7] == "2") break;
        }
        exchange({{0 | UAL_INT, 125}, {3 | UAL_INT, ref}});
        return lines;
    }
    // 122: the server error.
    int updateInTray(long list)
    {
        auto r = exchange({{0 | UAL_INT, 122}, {3 | UAL_INT, static_cast<int>(list)}});
        return r.size() == 1 ? std::atoi(r[0][4].c_str()) : -1;
    }
};

long maxRef(const std::vector<Entry>& entries)
{
    long m = 0;
    for (const auto& e : entries) m = std::max(m, e.ref);
    return m;
}

std::vector<std::string> titles(const std::vector<Entry>& entries)
{
    std::vector<std::string> t;
    for (const auto& e : entries) t.push_back(e.title);
    return t;
}

// Files still waiting in the delivery directory (temporary ones included).
std::vector<std::string> waiting(const Emulator& sim)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(sim.deliverDir()))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(EmulatorDelivery, DeliveredMailIsCountedListedUnreadAndTheUpdateResetsTheCount)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));
    EXPECT_EQ(3, c.newCount()) << "nothing delivered yet: the intray-new file alone";
    const long tray = c.openRootEntry(1);
    ASSERT_NE(0, tray);
    const auto before = c.entries(tray);
    ASSERT_EQ((std::vector<std::string>{"Old one", "Old two"}), titles(before));

    const long deliveredAfter = static_cast<long>(std::time(nullptr));
    ASSERT_TRUE(sim.deliver("demo",
                            "message\tIn Tray\tFirst news\n"
                            "created\t1000000000\n"
                            "part\ttext\tMessage text\n"
                            "| one\n"));
    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tSecond news\n"));

    EXPECT_EQ(5, c.newCount()) << "two delivered on top of intray-new's 3";
    EXPECT_TRUE(waiting(sim).empty()) << "taken deliveries are removed";
    const auto after = c.entries(tray);
    ASSERT_EQ((std::vector<std::string>{"Old one", "Old two", "First news", "Second news"}), titles(after));
    EXPECT_GT(after[2].ref, maxRef(before));
    EXPECT_GT(after[3].ref, after[2].ref);
    for (int i : {2, 3}) {
        SCOPED_TRACE(after[i].title);
        EXPECT_EQ(kUnread, after[i].status & kUnread);
        EXPECT_GE(after[i].attached, deliveredAfter) << "attached when delivered, whatever its created date";
    }
    for (int i : {0, 1}) EXPECT_EQ(0, after[i].status & kUnread) << after[i].title;

    const auto delivered = sim.events("deliver");
    ASSERT_EQ(2u, delivered.size());
    EXPECT_EQ((std::vector<std::string>{"deliver", "demo", "First news"}), delivered[0]);
    EXPECT_EQ((std::vector<std::string>{"deliver", "demo", "Second news"}), delivered[1]);

    // A repeated 110 counts the same; the update brings it back to intray-new.
    EXPECT_EQ(5, c.newCount());
    EXPECT_EQ(0, c.updateInTray(tray));
    EXPECT_EQ(3, c.newCount());

    // Mailing (155) to oneself counts as a delivery too, until the next update.
    const long outTray = c.openRootEntry(2);
    ASSERT_NE(0, outTray);
    auto mailed = c.exchange({{0 | UAL_INT, 155}, {3 | UAL_INT, static_cast<int>(outTray)}, {4 | UAL_INT, 1},
                              {5 | UAL_INT, 0}});
    ASSERT_EQ(1u, mailed.size());
    ASSERT_EQ("0", mailed[0][4]);
    EXPECT_EQ(4, c.newCount());
    EXPECT_EQ(0, c.updateInTray(tray));
    EXPECT_EQ(3, c.newCount());
}

TEST(EmulatorDelivery, AStatusInTheDeliveryIsKeptAndOtherUsersCountOnlyTheirOwn)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(sim.deliver("jsmith", "message\tIn Tray\tFor John\n"));
    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tAlready read\nstatus\t0\n"));
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));  // the first command takes both
    EXPECT_EQ(4, c.newCount()) << "demo's one delivery, not John's";
    const auto tray = c.entries(c.openRootEntry(1));
    ASSERT_EQ(3u, tray.size());
    EXPECT_EQ("Already read", tray[2].title);
    EXPECT_EQ(0, tray[2].status & kUnread) << "the file's status replaces the unread default";
    const auto delivered = sim.events("deliver");
    ASSERT_EQ(2u, delivered.size());
    EXPECT_EQ((std::vector<std::string>{"deliver", "jsmith", "For John"}), delivered[0]) << "taken in name order";
}

TEST(EmulatorDelivery, MalformedDeliveriesAreRemovedAndChangeNothing)
{
    const struct {
        const char* what;
        const char* text;  // the whole file
    } cases[] = {
        {"no user line", "message\tIn Tray\tX\n"},
        {"an unknown user", "user\tnobody\nmessage\tIn Tray\tX\n"},
        {"a message into the Out Tray", "user\tdemo\nmessage\tOut Tray\tX\n"},
        {"a folder into the In Tray", "user\tdemo\nfolder\tIn Tray\tX\n"},
        {"a text item into the In Tray", "user\tdemo\ntext\tIn Tray\tX\n"},
        {"a setting", "user\tdemo\nmessage\tIn Tray\tX\nsetting\tprint-command\trm -rf\n"},
        {"a bad line after a good message", "user\tdemo\nmessage\tIn Tray\tX\nbogus\t1\n"},
        {"a bad status", "user\tdemo\nmessage\tIn Tray\tX\nstatus\tlots\n"},
        {"no message at all", "user\tdemo\n"},
        {"an empty file", ""},
        {"a text line without a text", "user\tdemo\nmessage\tIn Tray\tX\n| stray\n"},
    };
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));
    const long tray = c.openRootEntry(1);
    ASSERT_NE(0, tray);
    const auto before = titles(c.entries(tray));
    size_t failures = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string name = std::string("bad-") + std::to_string(failures) + ".msg";
        std::ofstream(sim.deliverDir() + "/" + name, std::ios::binary) << k.text;
        EXPECT_EQ(3, c.newCount());
        EXPECT_TRUE(waiting(sim).empty());
        EXPECT_EQ(before, titles(c.entries(tray)));
        const auto failed = sim.events("deliver-failed");
        ASSERT_EQ(++failures, failed.size());
        ASSERT_EQ(3u, failed.back().size());
        EXPECT_EQ(name, failed.back()[1]);
        EXPECT_FALSE(failed.back()[2].empty()) << "a reason";
    }
    EXPECT_TRUE(sim.events("deliver").empty());
    const auto settings = c.exchange({{0 | UAL_INT, 105}, {4 | UAL_ULONG, 0ul}, {11 | UAL_INT, 0}});
    ASSERT_EQ(1u, settings.size());
    EXPECT_EQ("lpr", settings[0][8]) << "the setting line changed nothing";

    // A bad file does not hold up a good one taken with it; files starting
    // with "." are left alone.
    std::ofstream(sim.deliverDir() + "/a-bad.msg") << "user\tdemo\nfolder\tIn Tray\tX\n";
    std::ofstream(sim.deliverDir() + "/.partial") << "user\tdemo\nmessage\tIn Tray\tHidden\n";
    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tGood one\n"));
    EXPECT_EQ(4, c.newCount());
    EXPECT_EQ((std::vector<std::string>{".partial"}), waiting(sim));
    auto expected = before;
    expected.push_back("Good one");
    EXPECT_EQ(expected, titles(c.entries(tray)));
}

TEST(EmulatorDelivery, AMessageDeliveredDuringASessionReadsItsText)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));
    const long tray = c.openRootEntry(1);
    ASSERT_NE(0, tray);
    ASSERT_TRUE(sim.deliver("demo",
                            "message\tIn Tray\tLunch\n"
                            "creator\tSmith\\x1dJohn\n"
                            "part\tdl\tDistribution\n"
                            "from\tSmith\\x1dJohn\n"
                            "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
                            "part\ttext\tMessage text\n"
                            "| Lunch at noon?\n"
                            "|\n"
                            "| John\n"));
    const auto tray1 = c.entries(tray);
    ASSERT_EQ(3u, tray1.size());
    ASSERT_EQ("Lunch", tray1[2].title);
    auto start = c.exchange({{0 | UAL_INT, 130}, {3 | UAL_INT, static_cast<int>(tray)},
                             {4 | UAL_INT, static_cast<int>(tray1[2].ref)}, {5 | UAL_INT, 0}});
    ASSERT_EQ(1u, start.size());
    ASSERT_EQ("0", start[0][4]);
    const int read = std::atoi(start[0][7].c_str());
    auto lines = c.exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, read}, {6 | UAL_INT, 10}});
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("Lunch at noon?", lines[0][9]);
    EXPECT_EQ("", lines[1][9]);
    EXPECT_EQ("John", lines[2][9]);
    EXPECT_EQ("2", lines[2][7]) << "the item's last line";
    EXPECT_EQ(0, c.entries(tray)[2].status & kUnread) << "reading clears the unread status";
}

TEST(EmulatorDelivery, AWholeMessageReadGivesItsHeadingAndAPartReadItsText)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));
    const long tray = c.openRootEntry(1);
    ASSERT_NE(0, tray);
    // 1700000000 is 19675 days and 22:13:20 after the epoch: 14 Nov 2023.
    ASSERT_TRUE(sim.deliver("demo",
                            "message\tIn Tray\tBudget\n"
                            "creator\tSmith\\x1dJohn\\x1d\\x1d\\x1dSales\n"
                            "created\t1700000000\n"
                            "part\tdl\tDistribution\n"
                            "from\tSmith\\x1dJohn\n"
                            "cc\tBrown\\x1dAlice\n"
                            "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
                            "bcc\tMiller\\x1dAnn\n"
                            "part\ttext\tMessage text\n"
                            "| See the figures.\n"
                            "message\tIn Tray\tBare\n"
                            "created\t0\n"));
    const auto entries = c.entries(tray);
    ASSERT_EQ(4u, entries.size());
    const long budget = entries[2].ref;
    const long bare = entries[3].ref;
    const std::string budgetId = "Message ID: demo." + std::to_string(budget);
    const std::vector<std::string> heading = {"Subject: Budget", "From: Smith / John / Sales", "Cc: Brown / Alice",
                                              "To: DEMO / ORG", "Date: 14 Nov 2023 22:13"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* what;
        long item;
        int mode;
        std::vector<std::string> lines;
    } cases[] = {
        {"whole (0xA0): the heading only", budget, 0xA0, heading},
        {"whole (0x20)", budget, 0x20, heading},
        {"whole with X.400 headers (0xA4)", budget, 0xA4, with(heading, {"Importance: normal", budgetId})},
        {"no creator and no list: title and date", bare, 0xA0, {"Subject: Bare", "Date: 01 Jan 1970 00:00"}},
        {"not whole (0): the texts", budget, 0, {"See the figures."}},
        {"not whole with headers (0x04): the names, then the texts", budget, 0x04,
         {"From: Smith / John", "Cc: Brown / Alice", "To: DEMO / ORG", "Bcc: Miller / Ann", "See the figures."}},
        {"not whole, nothing in it: one empty line", bare, 0, {""}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.lines, c.read(tray, k.item, k.mode));
    }
    // The parts read one by one, as the client reads them after the heading.
    const long message = c.open(tray, budget);
    ASSERT_NE(0, message);
    EXPECT_EQ((std::vector<std::string>{"See the figures."}), c.read(message, 2, 0));
    EXPECT_EQ((std::vector<std::string>{"From: Smith / John", "Cc: Brown / Alice", "To: DEMO / ORG", "Bcc: Miller / Ann"}),
              c.read(message, 1, 0x20))
        << "0x20 on a part that is no message reads the part";
}

TEST(EmulatorDelivery, OpeningOrReadingAnInTrayMessageClearsItsUnreadStatus)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    long opened = 0, read = 0, alone = 0;
    {
        Client c;
        ASSERT_TRUE(c.login("demo", "amberlin"));
        const long tray = c.openRootEntry(1);
        ASSERT_NE(0, tray);
        ASSERT_TRUE(sim.deliver("demo",
                                "message\tIn Tray\tOpened\npart\ttext\tMessage text\n| one\n"
                                "message\tIn Tray\tRead\npart\ttext\tMessage text\n| two\n"
                                "message\tIn Tray\tLeft alone\n"));
        const auto entries = c.entries(tray);
        ASSERT_EQ((std::vector<std::string>{"Old one", "Old two", "Opened", "Read", "Left alone"}), titles(entries));
        opened = entries[2].ref;
        read = entries[3].ref;
        alone = entries[4].ref;
        for (long item : {opened, read, alone}) EXPECT_EQ(kUnread, c.statusOf(tray, item) & kUnread) << item;
        // The client's way of showing a message: open it (120), list its In
        // Tray line again (121), then read it.
        ASSERT_NE(0, c.open(tray, opened));
        EXPECT_EQ(0, c.statusOf(tray, opened) & kUnread) << "opened with 120";
        EXPECT_EQ(kUnread, c.statusOf(tray, read) & kUnread) << "the others stay unread";
        // Reading without opening first clears it as well.
        EXPECT_EQ((std::vector<std::string>{"two"}), c.read(tray, read, 0));
        EXPECT_EQ(0, c.statusOf(tray, read) & kUnread) << "read with 130";
        EXPECT_EQ(kUnread, c.statusOf(tray, alone) & kUnread);
        // An unread message outside the In Tray keeps its status when opened.
        const long outTray = c.openRootEntry(2);
        ASSERT_NE(0, outTray);
        ASSERT_NE(0, c.open(outTray, 1));
        EXPECT_EQ(kUnread, c.statusOf(outTray, 1) & kUnread) << "the Out Tray draft";
    }
    // A later session (another process of the emulator) sees the same.
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));
    const long tray = c.openRootEntry(1);
    ASSERT_NE(0, tray);
    EXPECT_EQ(0, c.statusOf(tray, opened) & kUnread);
    EXPECT_EQ(0, c.statusOf(tray, read) & kUnread);
    EXPECT_EQ(kUnread, c.statusOf(tray, alone) & kUnread);
}

}  // namespace

// Mailing (155) leaves the message in the Out Tray as a held message that
// could be mailed again (the client deletes it); one that waits for its
// deferred time is entered in the Pending list as a copy of its own. The
// command-error fault refuses the K-th command of a code.
TEST(EmulatorDelivery, AMailedMessageStaysHeldInTheOutTrayUntilDeleted)
{
    Mailbox box;
    box.write("store/demo",
              "message\tOut Tray\tNote to self\n"
              "part\tdl\tDistribution\n"
              "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
              "message\tOut Tray\tLater\n"
              "deferred\t4102444800\n"
              "part\tdl\tDistribution\n"
              "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n");
    Emulator sim({.faults = {"command-error=155:4002:2"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok()) << sim.output();
    Client c;
    ASSERT_TRUE(c.login("demo", "amberlin"));
    const long outTray = c.openRootEntry(2);
    const long pending = c.openRootEntry(3);
    ASSERT_NE(0, outTray);
    ASSERT_NE(0, pending);
    auto mail = [&](long item) {
        auto r = c.exchange({{0 | UAL_INT, 155}, {3 | UAL_INT, static_cast<int>(outTray)},
                             {4 | UAL_INT, static_cast<int>(item)}, {5 | UAL_INT, 0}});
        return r.size() == 1 ? r[0][4] : std::string("no reply");
    };
    const struct {
        long item;
        const char* error;  // field 4 of the reply
        std::size_t delivered;
        std::vector<std::string> pending;
    } steps[] = {
        {1, "0", 1, {}},
        {1, "4002", 1, {}},  // the second 155 of the connection: refused, nothing done
        {1, "0", 2, {}},     // mailed again
        {2, "0", 2, {"Later"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.item) + " " + s.error);
        EXPECT_EQ(s.error, mail(s.item));
        EXPECT_EQ(s.delivered, sim.events("deliver").size());
        EXPECT_EQ((std::vector<std::string>{"Note to self", "Later"}), titles(c.entries(outTray)));
        EXPECT_EQ(s.pending, titles(c.entries(pending)));
    }
    EXPECT_EQ(1u, sim.events("fault").size());
    // Deleted by the client, the held message leaves the Out Tray.
    auto deleted = c.exchange({{0 | UAL_INT, 165}, {3 | UAL_INT, static_cast<int>(outTray)}, {4 | UAL_INT, 1},
                               {5 | UAL_INT, 16}});
    ASSERT_EQ(1u, deleted.size());
    EXPECT_EQ("0", deleted[0][4]);
    EXPECT_EQ((std::vector<std::string>{"Later"}), titles(c.entries(outTray)));
    EXPECT_EQ((std::vector<std::string>{"Later"}), titles(c.entries(pending)));
}
