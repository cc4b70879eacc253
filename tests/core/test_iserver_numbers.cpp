// Numbers from the server at the edges of their range: a field that reads
// beyond long is cut to LONG_MIN or LONG_MAX, and whatever the program
// computes from it must not overflow (the sanitizers stop the program on
// signed overflow). Out-of-range times and counts become the nearest
// sensible value: a count below 0 is 0, a size beyond its 32 signed bits is
// cut to them, a time below 0 is 0 and one beyond the attributes' 32 bits is
// their largest, seconds left before a shutdown below 0 are none.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "imiscript.h"
#include "iserver.h"
#include "uwinlist.h"

namespace {

using namespace imitest;
using Reply = std::map<int, std::string>;

// Beyond long both ways, and the limits themselves.
const std::string kBelowLong = "-99999999999999999999";
const std::string kAboveLong = "99999999999999999999";
const std::string kLongMin = std::to_string(LONG_MIN);
const std::string kLongMax = std::to_string(LONG_MAX);

class ImiServerNumbers : public ScriptedTest {};

// The shutdown warning is shown for the seconds left that a reply to 111
// reports, whatever the number and whatever the poll interval.
TEST_F(ImiServerNumbers, ShutdownWarningTakesAnySecondsLeft)
{
    const struct {
        std::string secondsLeft;
        int pollInterval;
        const char* minutes;  // in the warning; nullptr: no warning
    } cases[] = {
        {kBelowLong, 120, "in 0 minutes"},
        {kLongMin, 120, "in 0 minutes"},
        {kLongMin, INT_MAX, "in 0 minutes"},
        {"-600", 120, "in 0 minutes"},
        {kAboveLong, INT_MIN, nullptr},
        {kLongMax, -1, nullptr},
        {kLongMax, 120, nullptr},
        {"250", 120, "in 4 minutes"},
        {"170", 120, "in 2 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLeft + " seconds left, polled every " + std::to_string(c.pollInterval));
        gWarnedBelow300 = 0;
        gWarnedBelow60 = 0;
        gAsked.clear();
        int count = -2;
        session([&](Server& s) {
            // A poll whose reply says a shutdown is pending, then the
            // question about it.
            s.answer({{3, "4"}, {8, "2"}});
            s.answer({{7, "1700000000"}, {8, c.secondsLeft}});
        }, [&] {
            tGlobalConfig.IntrayPollInterval = c.pollInterval;
            count = Imi_NewMessageCount();
        });
        EXPECT_EQ(2, count);
        ASSERT_EQ(2u, log.size());
        EXPECT_EQ("111", log[1][0]);
        if (c.minutes == nullptr) {
            EXPECT_TRUE(gAsked.empty()) << gAsked.front().text;
        } else {
            ASSERT_EQ(1u, gAsked.size());
            EXPECT_NE(std::string::npos, gAsked[0].text.find(c.minutes)) << gAsked[0].text;
        }
    }
}

// Counts and sizes below 0 are none, beyond int the largest int (a size
// of a download beyond long is the largest long); a number
// that does not fit int, read where a "%d" reads it, is cut likewise.
TEST_F(ImiServerNumbers, CountsAndSizesOutOfRange)
{
    const struct {
        std::string value;
        int count;   // as a count (new mail, entries of a list)
        int number;  // as a setting read with "%d"
        long bytes;  // as the size of a download
    } cases[] = {
        {"-1", 0, -1, 0},
        {"-7", 0, -7, 0},
        {kBelowLong, 0, INT_MIN, 0},
        {"-99999999999", 0, INT_MIN, 0},
        {"99999999999", INT_MAX, INT_MAX, 99999999999L},
        {kAboveLong, INT_MAX, INT_MAX, LONG_MAX},
        {"42", 42, 42, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int count = -2;
        session([&](Server& s) { s.answer({{8, c.value}}); }, [&] { count = Imi_NewMessageCount(); });
        EXPECT_EQ(c.count, count) << "new mail";

        int list = 0;
        count = -2;
        session([&](Server& s) { s.answer({{7, "40"}, {8, c.value}}); },
                [&] { EXPECT_EQ(0, Imi_PrepareList(12, 5, &list, &count)); });
        EXPECT_EQ(c.count, count) << "entries of a list";

        int problems = -2;
        const std::string dl = dir + "/dl";
        writeFile(dl, "local list");
        session([&](Server& s) {
            s.upload();
            s.answer({{7, "chk:31"}, {8, c.value}});
            if (c.count > 0) {
                s.download("checked list");
                s.answer();
            }
        }, [&] { problems = Imi_CheckDL(dl.c_str(), 0); });
        EXPECT_EQ(c.count, problems) << "problems of a distribution list";

        long size = -2;
        const std::string local = dir + "/down";
        session([&](Server& s) {
            s.answer({{7, c.value}, {8, "host:item1"}});
            s.download("body");
            s.answer();
        }, [&] { size = Imi_DownloadItem(14, 3, 1167, local.c_str()); });
        EXPECT_EQ(c.bytes, size) << "size of a download";

        int days = -3;
        int readSize = -3;
        char command[IMI_PRINTCOMMANDSIZE] = "";
        session([&](Server& s) { s.answer({{7, c.value}, {8, "lp"}, {10, c.value}}); },
                [&] { EXPECT_EQ(0, Imi_GetSetUserConfig(0, &days, &readSize, command)); });
        EXPECT_EQ(c.number, days) << "Waste Basket days";
        EXPECT_EQ(c.number, readSize) << "read size";
    }

    // A settings field without a number leaves the value as it was, as
    // "%d" does.
    int days = 14;
    int readSize = 60;
    char command[IMI_PRINTCOMMANDSIZE] = "";
    session([&](Server& s) { s.answer({{7, "many"}, {8, "lp"}, {10, ""}}); },
            [&] { EXPECT_EQ(0, Imi_GetSetUserConfig(0, &days, &readSize, command)); });
    EXPECT_EQ(14, days);
    EXPECT_EQ(60, readSize);
}

// A list entry's times and size out of range.
TEST_F(ImiServerNumbers, ListEntryTimesAndSizeOutOfRange)
{
    const struct {
        std::string value;
        std::uint32_t time;
        std::int32_t size;
    } cases[] = {
        {"-1", 0, -1},
        {kBelowLong, 0, INT32_MIN},
        {kLongMin, 0, INT32_MIN},
        {"-4294967296", 0, INT32_MIN},
        {"4294967296", UINT32_MAX, INT32_MAX},
        {kAboveLong, UINT32_MAX, INT32_MAX},
        {"1700000000", 1700000000u, 1700000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WindowRecord* win = Uwl_AddNewWin("Folder", "", "", "", "");
        ASSERT_NE(nullptr, win);
        win->ListRef = 12;
        int result = -1;
        session([&](Server& s) {
            s.expect();
            s.reply("121", {{7, "1"}, {8, "4"}, {10, "entry"}, {12, c.value}, {13, c.value}, {14, c.value},
                            {26, c.value}});
        }, [&] { result = Imi_ListChildren(win, nullptr); });
        EXPECT_EQ(0, result) << tGlobalError.lowText;
        ASSERT_NE(nullptr, win->FirstChild);
        const ItemAttributes& a = win->FirstChild->Attr;
        EXPECT_EQ(c.time, a.Created);
        EXPECT_EQ(c.time, a.Attached);
        EXPECT_EQ(c.time, a.Deferred);
        EXPECT_EQ(c.size, a.Size);
        Uwl_DeleteWin(win);
    }
}

}  // namespace
