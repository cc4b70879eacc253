// Tests of the error record (errrec): slots filled from set 10 and cut to
// their size, and emptied together.
#include <gtest/gtest.h>

#include <string>

#include "catalog.h"
#include "errrec.h"

namespace {

// Err_SetLowLevel and Err_SetUserLevel each format the set 10 text for their number into their own
// slot and leave the other slot alone. Closing the catalogue first makes the defaults the expected
// texts.
TEST(ErrorRecord, SlotsAreFilledFromTheCatalogue)
{
    Cat_Close();
    Err_Clear();
    Err_SetLowLevel(1102, "/home/u/a.txt");
    EXPECT_EQ(tGlobalError.lowNumber, 1102);
    EXPECT_STREQ(tGlobalError.lowText, "Unable to create file /home/u/a.txt.");
    EXPECT_EQ(tGlobalError.userNumber, 0);
    EXPECT_STREQ(tGlobalError.userText, "");

    Err_SetUserLevel(1204, -5);
    EXPECT_EQ(tGlobalError.userNumber, 1204);
    EXPECT_STREQ(tGlobalError.userText, "Error writing to application configuration file\nFile error no. -5");
    EXPECT_EQ(tGlobalError.lowNumber, 1102);  // the other slot stays

    // Entry 1108 has no conversions, so it needs no arguments, and the earlier text is replaced
    // whole.
    Err_SetLowLevel(1108);
    EXPECT_EQ(tGlobalError.lowNumber, 1108);
    EXPECT_STREQ(tGlobalError.lowText, "Unexpected file error.");

    Err_Clear();
    EXPECT_EQ(tGlobalError.lowNumber, 0);
    EXPECT_EQ(tGlobalError.userNumber, 0);
    EXPECT_STREQ(tGlobalError.lowText, "");
    EXPECT_STREQ(tGlobalError.userText, "");
}

// A 2000-character path overflows both slots. Each slot keeps the first sizeof(slot) - 1
// characters followed by the terminator, and the numbers are stored unchanged.
TEST(ErrorRecord, LongTextsAreCutToTheirSlots)
{
    Cat_Close();
    Err_Clear();
    const std::string longPath(2000, 'p');
    Err_SetLowLevel(1109, longPath.c_str());
    Err_SetUserLevel(1263, longPath.c_str());
    const std::string low = "Unexpected error on file " + longPath;
    const std::string user = "The following line in the save file is\nbadly formatted :-\n" + longPath;
    // The expected text is the whole formatted message cut to the slot's length, the same way the
    // slot cuts it.
    EXPECT_EQ(std::string(tGlobalError.lowText), low.substr(0, sizeof tGlobalError.lowText - 1));
    EXPECT_EQ(std::string(tGlobalError.userText), user.substr(0, sizeof tGlobalError.userText - 1));
    EXPECT_EQ(tGlobalError.lowNumber, 1109);
    EXPECT_EQ(tGlobalError.userNumber, 1263);
    Err_Clear();
}

}  // namespace
