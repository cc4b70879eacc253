// A reply that the send window cannot show is deleted, and its entry in the
// Waste Basket is removed for good. The delete gives no reference for that
// entry: another session of the user may put a message into the Waste
// Basket between the two deletes. Only the reply's own entry may be removed;
// when it cannot be told apart, the reply is left in the Waste Basket and
// the box says so.
#include <gtest/gtest.h>

#include "listfixture.h"
#include "serveraccess/emulatorclient.h"
#include "ucontain_outray.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace viewstest;
using testsupport::Emulator;

constexpr int ERR_REPLY = 1757;
constexpr int ERR_NOTSHOWN = 2104;  // the reason the stand-in send window gives

const char* const kStore =
    "message\tIn Tray\tHello\n"
    "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| hello\n"
    "message\tIn Tray\tAgenda\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| agenda\n"
    "message\tFiling Cabinet/Waste Basket\tOld news\n";

// A second session of the same user, run in a child process so that it has
// a connection of its own: what it does to the store, true when done.
using SecondSession = std::function<bool(emulatortest::EmulatorClient&)>;

struct Client {
    static long open(emulatortest::EmulatorClient& c, long list, long item)
    {
        auto r = c.exchange({{0 | UAL_INT, 120}, {3 | UAL_INT, static_cast<int>(list)},
                             {4 | UAL_INT, static_cast<int>(item)}});
        return r.size() == 1 && r[0][4] == "0" ? std::atol(r[0][7].c_str()) : 0;
    }
    // The ItemRef of the first entry with that title (or, title empty, the
    // Waste Basket's status); 0 when none.
    static long find(emulatortest::EmulatorClient& c, long list, const std::string& title)
    {
        auto r = c.exchange({{0 | UAL_INT, 121}, {3 | UAL_INT, static_cast<int>(list)}, {5 | UAL_INT, 1},
                             {6 | UAL_INT, 100}});
        for (const auto& e : r) {
            if (e[4] != "0") return 0;
            const bool basket = (std::strtoul(e[16].c_str(), nullptr, 10) & 0x20000000ul) != 0;
            if (title.empty() ? basket : e[10] == title) return std::atol(e[8].c_str());
        }
        return 0;
    }
    static long wasteBasket(emulatortest::EmulatorClient& c)
    {
        const long cabinet = open(c, c.root, 4);
        return cabinet != 0 ? open(c, cabinet, find(c, cabinet, "")) : 0;
    }
    static bool ok(const emulatortest::Replies& r) { return r.size() == 1 && r[0][4] == "0"; }
};

// Deletes the In Tray's "Agenda": it goes into the Waste Basket.
bool deleteAgenda(emulatortest::EmulatorClient& c)
{
    const long intray = Client::open(c, c.root, 1);
    const long item = Client::find(c, intray, "Agenda");
    return item != 0 && Client::ok(c.exchange({{0 | UAL_INT, 165}, {3 | UAL_INT, static_cast<int>(intray)},
                                               {4 | UAL_INT, static_cast<int>(item)}, {5 | UAL_INT, 16}}));
}

// Copies the reply that the Waste Basket now holds within it: a second
// message with the reply's title and creation date.
bool copyTheReply(emulatortest::EmulatorClient& c)
{
    const long basket = Client::wasteBasket(c);
    const long item = basket != 0 ? Client::find(c, basket, "Re: Hello") : 0;
    return item != 0 && Client::ok(c.exchange({{0 | UAL_INT, 161}, {3 | UAL_INT, static_cast<int>(basket)},
                                               {4 | UAL_INT, static_cast<int>(item)},
                                               {5 | UAL_INT, static_cast<int>(basket)}, {6 | UAL_INT, 0},
                                               {7 | UAL_INT, 0}}));
}

// The command code at the start of a command in the bytes sent; -1 none.
int commandCode(const void* buffer, std::size_t count)
{
    const char* b = static_cast<const char*>(buffer);
    for (std::size_t i = 0; i + 2 < count; ++i) {
        if (b[i] != '\x02' || b[i + 1] != '\x1c') continue;
        int code = 0;
        std::size_t j = i + 2;
        for (; j < count && b[j] >= '0' && b[j] <= '9'; ++j) code = code * 10 + (b[j] - '0');
        if (j > i + 2 && j < count && b[j] == '\x1c') return code;
    }
    return -1;
}

// Runs the second session right before the client's first command after
// its first delete (165), that is between the two deletes.
struct Intrusion {
    SecondSession act;
    bool deleteSeen = false;
    bool ran = false;
    bool done = false;
};
Intrusion* gIntrusion = nullptr;

void runSecondSession()
{
    gIntrusion->ran = true;
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        ual_raw_setcalls(nullptr);
        emulatortest::EmulatorClient c;
        const bool done = c.connect() == 0 && Client::ok(c.openAndLogon("demo", "amberlin")) && gIntrusion->act(c);
        _exit(done ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return;
    }
    gIntrusion->done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ssize_t sendWatchingDeletes(int socket, const void* buffer, size_t count, int flags)
{
    const int code = commandCode(buffer, count);
    if (gIntrusion != nullptr && !gIntrusion->ran && code >= 0) {
        if (gIntrusion->deleteSeen) {
            runSecondSession();
        } else if (code == 165) {
            gIntrusion->deleteSeen = true;
        }
    }
    return ::send(socket, buffer, count, flags);
}

const UalSocketCalls kWatchingCalls = {::recv, sendWatchingDeletes};

// A send window that cannot show the recipient pane.
const UccSendWindowOpen kFailingSendWindow = {
    [](WindowRecord* message, int, int) {
        message->State = UWL_STATE_SHOWN;
        return 0;
    },
    [](WindowRecord*, int) { return 0; },
    [](WindowRecord*) {},
    [](WindowRecord*, int, int) {
        Err_SetLowLevel(ERR_NOTSHOWN);
        return 1;
    },
    [](WindowRecord* list) { list->State = UWL_STATE_HALFOPEN; },
    [](WindowRecord*, int) { return 0; },
};

class UnshownReply : public ListWindows {
public:
    UnshownReply() : ListWindows(SORT_ITEMREF) {}

protected:
    void SetUp() override
    {
        ListWindows::SetUp();
        Ucc_RegisterSendWindowOpen(kFailingSendWindow);
        Ucc_SetSendWindowCheck([] { return true; });
        Ucc_SetReplyOptionsHook([](int* addressTo, int* include) {
            *addressTo = 1;
            *include = 0;
            return 1;
        });
    }
    void TearDown() override
    {
        ual_raw_setcalls(nullptr);
        gIntrusion = nullptr;
        Ucc_SetReplyOptionsHook(nullptr);
        Ucc_SetSendWindowCheck(nullptr);
        Ucc_RegisterSendWindowOpen(UccSendWindowOpen{});
        ListWindows::TearDown();
    }

    // Logs on and opens the In Tray (and the Out Tray).
    void start(bool outTrayOpen)
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
        if (outTrayOpen) {
            ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
        }
        boxes().clear();
    }
    static void reply()
    {
        const int at = positionOf(gptIntrayWin, "Hello");
        Sin_UserCommand(SIN_CMD_REPLY, &at, 1);
    }

    // The codes of the commands of a reply with these faults, in order.
    std::vector<std::string> commandCodes(const std::vector<std::string>& faults, bool outTrayOpen)
    {
        std::vector<std::string> codes;
        {
            Mailbox box(kStore);
            Emulator sim({.faults = faults, .mailbox = box.dir()});
            EXPECT_TRUE(sim.ok());
            start(outTrayOpen);
            reply();
            for (const auto& c : sim.events("command")) codes.push_back(c[1]);
        }
        boxes().clear();
        TearDown();
        SetUp();
        return codes;
    }

    // The titles of the Waste Basket as the server holds them now.
    static std::multiset<std::string> basketTitles()
    {
        std::multiset<std::string> out;
        ChildRecord* cabinetEntry = Uwl_FindChildByItem(gptFolderWin, 4);
        WindowRecord* cabinet = cabinetEntry != nullptr ? lUcc_OpenContainer(gptFolderWin, cabinetEntry) : nullptr;
        if (cabinet == nullptr) {
            ADD_FAILURE() << "the Filing Cabinet is not listed: " << tGlobalError.lowText;
            return out;
        }
        ChildRecord* basketEntry = nullptr;
        for (ChildRecord* c = cabinet->FirstChild; c != nullptr; c = c->Next)
            if ((c->Attr.StatusFlags & ITEM_STATUS_WASTEBASKET) != 0) basketEntry = c;
        WindowRecord* basket = basketEntry != nullptr ? lUcc_OpenContainer(cabinet, basketEntry) : nullptr;
        if (basket == nullptr) {
            ADD_FAILURE() << "the Waste Basket is not listed: " << tGlobalError.lowText;
        } else {
            for (const ChildRecord* c = basket->FirstChild; c != nullptr; c = c->Next) out.insert(c->Attr.Title);
            Ucc_CloseObject(basket, 0);
        }
        // Closing the basket closed the half-open cabinet with it.
        for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
            if (w == cabinet) {
                Ucc_CloseObject(cabinet, 0);
                break;
            }
        }
        return out;
    }
};

TEST_F(UnshownReply, OnlyTheReplyItselfIsRemovedFromTheWasteBasket)
{
    struct Case {
        const char* what;
        SecondSession act;  // between the two deletes
        bool outTrayOpen;
        int low;  // the reason in the box
        std::multiset<std::string> basket;
    };
    const Case cases[] = {
        {"nothing else enters the Waste Basket", nullptr, false, ERR_NOTSHOWN, {"Old news"}},
        {"another message enters it", deleteAgenda, false, ERR_NOTSHOWN, {"Old news", "Agenda"}},
        {"another message enters it, the Out Tray open", deleteAgenda, true, ERR_NOTSHOWN, {"Old news", "Agenda"}},
        // Two messages with the reply's title and date: neither is removed.
        {"a copy of the reply enters it", copyTheReply, false, 2228, {"Old news", "Re: Hello", "Re: Hello"}},
        {"a copy of the reply enters it, the Out Tray open", copyTheReply, true, 2228,
         {"Old news", "Re: Hello", "Re: Hello"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mailbox box(kStore);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        ASSERT_NO_FATAL_FAILURE(start(c.outTrayOpen));

        Intrusion intrusion{c.act};
        if (c.act) {
            gIntrusion = &intrusion;
            ual_raw_setcalls(&kWatchingCalls);
        }
        reply();
        ual_raw_setcalls(nullptr);
        gIntrusion = nullptr;
        if (c.act) {
            ASSERT_TRUE(intrusion.ran) << "no delete was followed by a command";
            ASSERT_TRUE(intrusion.done) << "the second session failed";
        }

        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(ERR_REPLY, boxes()[0].user);
        EXPECT_EQ(c.low, boxes()[0].low) << boxes()[0].text;
        const bool left = c.basket.count("Re: Hello") != 0;
        EXPECT_EQ(left, boxes()[0].text.find("still in the Waste Basket") != std::string::npos) << boxes()[0].text;
        EXPECT_EQ(c.basket, basketTitles());
        // No other message is deleted for good.
        for (const auto& e : sim.events("delete")) {
            if (e[1] != "Re: Hello") {
                EXPECT_EQ("waste-basket", e.back()) << e[1] << " was deleted for good";
            }
        }
        boxes().clear();
        TearDown();
        SetUp();
    }
}

// A delete of the reply fails: refused, the reply is known to be where it
// was; its reply lost, it may be in either place. The same when the Out
// Tray could not be listed to find the reply (the Out Tray window open).
TEST_F(UnshownReply, AFailedDeleteSaysWhereTheReplyIs)
{
    enum Fault { NONE, DELETE_REFUSED, DELETE_LOST, REMOVAL_REFUSED, REMOVAL_LOST };
    struct Path {
        const char* what;
        bool listingFails;  // the Out Tray's listing of the new reply
        int low[5];         // the reason in the box, by Fault
    };
    const Path paths[] = {
        {"the send window fails", false, {ERR_NOTSHOWN, 2227, 2230, 2228, 2229}},
        {"the Out Tray is not listed", true, {2208, 2251, 2254, 2252, 2253}},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        // First runs find the commands to fault: the Out Tray's listing
        // after the reply is made, then the two deletes.
        std::vector<std::string> base;
        if (path.listingFails) {
            const std::vector<std::string> codes = commandCodes({}, true);
            const auto made = std::find(codes.begin(), codes.end(), "151");
            const auto listing = std::find(made, codes.end(), "121");
            ASSERT_NE(codes.end(), listing);
            base.push_back("server-error=" + std::to_string(listing - codes.begin() + 1) + ":4002");
        }
        const std::vector<std::string> codes = commandCodes(base, path.listingFails);
        std::vector<std::size_t> deletes;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == "165") deletes.push_back(i + 1);
        ASSERT_EQ(2u, deletes.size());
        const std::string faults[] = {"", "command-error=165:4002:1", "close-after-command=" + std::to_string(deletes[0]),
                                      "command-error=165:4002:2",
                                      "close-after-command=" + std::to_string(deletes[1])};
        for (const Fault f : {NONE, DELETE_REFUSED, DELETE_LOST, REMOVAL_REFUSED, REMOVAL_LOST}) {
            SCOPED_TRACE(faults[f]);
            const bool moved = f != DELETE_REFUSED && f != DELETE_LOST;  // by the first delete
            const bool connected = f != DELETE_LOST && f != REMOVAL_LOST;
            std::vector<std::string> all = base;
            if (f != NONE) all.push_back(faults[f]);
            Mailbox box(kStore);
            Emulator sim({.faults = all, .mailbox = box.dir()});
            ASSERT_TRUE(sim.ok());
            ASSERT_NO_FATAL_FAILURE(start(path.listingFails));
            reply();
            ASSERT_EQ(all.size(), sim.events("fault").size());
            ASSERT_EQ(1u, boxes().size());
            EXPECT_EQ(ERR_REPLY, boxes()[0].user);
            EXPECT_EQ(path.low[f], boxes()[0].low) << boxes()[0].text;
            EXPECT_EQ(!connected, boxes()[0].text.find("may still be") != std::string::npos) << boxes()[0].text;
            const auto deleted = sim.events("delete");
            const bool removed = f == NONE;
            ASSERT_EQ((moved ? 1u : 0u) + (removed ? 1u : 0u), deleted.size());
            for (std::size_t i = 0; i < deleted.size(); ++i) {
                EXPECT_EQ("Re: Hello", deleted[i][1]);
                EXPECT_EQ(i == 0 ? "waste-basket" : "removed", deleted[i].back());
            }
            if (connected) {
                std::multiset<std::string> held = {"Old news"};
                if (moved && !removed) held.insert("Re: Hello");
                EXPECT_EQ(held, basketTitles());
            }
            boxes().clear();
            TearDown();
            SetUp();
        }
    }
}

}  // namespace
