// Items of any type in the emulator's store: the fixture line
// "item<TAB>TYPE<TAB>CONTAINER<TAB>TITLE" with its "|" content lines, listed
// (121) with their type and size, and the item lines that a fixture may not
// hold. (Their download and replacement are exercised by the linked
// applications' tests.)
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulator.h"
#include "emulatorclient.h"
#include "exuak.h"
#include "process.h"

namespace {

using testsupport::Emulator;

// The user line for demo/amberlin, the logon that `login()` makes. The backslash sequences are
// written as literal text in the file.
constexpr const char* kUsers = "demo\tDEMO\\x1d\\x1d\\x1d\\x1dORG\tamberlin\tDemo User\n";

struct Client : emulatortest::EmulatorClient {
    bool login()
    {
        if (connect() != 0) return false;
        auto logon = openAndLogon("demo", "amberlin");
        return logon.size() == 1 && logon[0][4] == "0";
    }
    // Opens entry `item` of list `list` with 120 and returns the new list number from reply field
    // 7. It returns 0 on an error status or on any reply count other than one, and callers treat 0
    // as failure.
    long open(long list, long item)
    {
        auto r = exchange({{0 | UAL_INT, 120}, {3 | UAL_INT, static_cast<int>(list)},
                           {4 | UAL_INT, static_cast<int>(item)}});
        return r.size() == 1 && r[0][4] == "0" ? std::atol(r[0][7].c_str()) : 0;
    }
    // 121: title, type and size of every entry.
    std::vector<std::string> entries(long list)
    {
        std::vector<std::string> out;
        auto r = exchange({{0 | UAL_INT, 121}, {3 | UAL_INT, static_cast<int>(list)}, {5 | UAL_INT, 1}, {6 | UAL_INT, 100}});
        // Each entry becomes "title type size" from reply fields 10, 11 and 14, or "error N" when
        // its status is not 0.
        for (const auto& e : r) out.push_back(e[4] != "0" ? "error " + e[4] : e[10] + " " + e[11] + " " + e[14]);
        return out;
    }
};

TEST(EmulatorItems, ItemsOfAnyTypeAreListedWithTheirTypeAndSize)
{
    emulatortest::TempMailbox box;
    box.write("users", kUsers);
    box.write("store/demo",
              "folder\tFiling Cabinet\tDocs\n"
              "item\t1168\tFiling Cabinet/Docs\tPlan\n"
              "| line one\n"
              "|\n"
              "| line three\n"
              "item\t4242\tFiling Cabinet/Docs\tEmpty sheet\n"
              "text\tFiling Cabinet/Docs\tNote\n"
              "| a note\n"
              "item\t1170\tFiling Cabinet/Waste Basket\tOld picture\n"
              "| pixels\n");
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_TRUE(c.login());
    const long cabinet = c.open(c.root, 4);
    ASSERT_NE(0, cabinet);
    const auto top = c.entries(cabinet);
    // The cabinet holds two entries. Entry 1 opens as the waste basket and entry 2 as Docs, as the
    // opens below show.
    ASSERT_EQ(2u, top.size());
    const long basket = c.open(cabinet, 1);
    const long docs = c.open(cabinet, 2);
    ASSERT_NE(0, docs);
    // "line one\n\nline three\n" is 21 bytes; "a note\n" 7.
    EXPECT_EQ((std::vector<std::string>{"Plan 1168 21", "Empty sheet 4242 0", "Note 1167 7"}), c.entries(docs));
    // "pixels\n" is 7 bytes.
    EXPECT_EQ((std::vector<std::string>{"Old picture 1170 7"}), c.entries(basket));
}

TEST(EmulatorItems, ItemLinesAFixtureMayNotHoldStopTheEmulator)
{
    emulatortest::TempMailbox box;
    box.write("users", kUsers);
    const struct {
        const char* what;
        const char* store;
    } cases[] = {
        {"no title", "item\t1168\tFiling Cabinet\n"},
        {"a field too many", "item\t1168\tFiling Cabinet\tA\tB\n"},
        {"type 0", "item\t0\tFiling Cabinet\tA\n"},
        {"a container's type", "item\t-101\tFiling Cabinet\tA\n"},
        {"a distribution list (it has its own line)", "item\t1166\tFiling Cabinet\tA\n"},
        {"not a number", "item\tdoc\tFiling Cabinet\tA\n"},
        {"no such container", "item\t1168\tFiling Cabinet/Nowhere\tA\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        box.write("store/demo", k.store);
        // The emulator's error output goes to an unnamed log file, so it can be searched for the
        // line of the rejected item.
        const int err = testsupport::anonymousLogFile();
        ASSERT_GE(err, 0);
        std::string error;
        // Port 0 and the mailbox are enough to start the emulator. It must exit with status 2 on
        // its own, so waiting on it cannot hang.
        const pid_t pid = testsupport::spawnProcess(
            {SIMSERVER_PATH, "--port", "0", "--mailbox", box.dir()}, -1, err, -1, error);
        ASSERT_GT(pid, 0) << error;
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << testsupport::describeStatus(status);
        EXPECT_NE(std::string::npos, testsupport::readLogFile(err).find("line 1"));
        close(err);
    }
}

}  // namespace
