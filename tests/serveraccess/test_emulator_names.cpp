// The emulator's name check (141) of names with X.400 fields and foreign
// addresses, against the sample mailbox's name directory: valid, ambiguous,
// unknown, and the X.400 upper bounds of the fields.
#include <gtest/gtest.h>

#include <string>

#include "emulator.h"
#include "emulatorclient.h"
#include "exuak.h"

namespace {

using testsupport::Emulator;

// ORName fields joined by the separator; trailing empty ones dropped.
std::string name(std::initializer_list<std::pair<int, std::string>> fields)
{
    std::string parts[23];
    int last = 0;
    for (const auto& [index, value] : fields) {
        parts[index] = value;
        if (index > last) last = index;
    }
    std::string out;
    for (int i = 0; i <= last; ++i) out += (i > 0 ? "\x1d" : "") + parts[i];
    return out;
}

TEST(EmulatorNames, X400AndForeignNamesCheckAsTheDirectoryHasThem)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    emulatortest::EmulatorClient c;
    ASSERT_EQ(0, c.connect());
    auto logon = c.openAndLogon("demo", "amberlin");
    ASSERT_EQ(1u, logon.size());
    ASSERT_EQ("0", logon[0][4]);

    const std::string klaus =
        "Schmidt\x1dKlaus\x1d\x1d\x1dVertrieb\x1d\x1d\x1d\x1dInitech\x1d" "DE\x1d" "DBP\x1dINITECH";
    const std::string gateway = name({{0, "Gateway"}, {15, "FGNADR1"}, {16, "pat.jones@example.org"}});
    const std::string longForeign = name({{0, "Gateway"}, {15, "FGNADR1"}, {16, std::string(128, 'a')},
                                          {17, "FGNADR2"}, {18, std::string(128, 'b')}, {19, "FGNADR3"},
                                          {20, std::string(44, 'c')}});
    struct Case {
        std::string name;
        std::string error;
        std::string result;     // r7 when valid
        std::string matches;    // r8
    };
    const Case cases[] = {
        // Completed from the surname and the X.400 fields given.
        {name({{0, "Schmidt"}, {1, "Klaus"}, {8, "Initech"}}), "0", klaus, "0"},
        {name({{0, "schmidt"}, {8, "initech"}, {9, "DE"}, {10, "DBP"}, {1, "klaus"}}), "0", klaus, "0"},
        // Two of Initech.
        {name({{0, "Schmidt"}, {8, "Initech"}, {9, "DE"}}), "654", "", "2"},
        {name({{0, "Schmidt"}, {8, "Globex"}}), "653", "", "0"},
        {name({{0, "Tanaka"}, {15, "RFC-822"}, {16, "yuki@globex.example"}}), "0", "", "0"},
        {name({{0, "Tanaka"}, {15, "RFC-822"}, {16, "someone@else.example"}}), "653", "", "0"},
        // Foreign addresses.
        {gateway, "0", gateway, "0"},
        {longForeign, "653", "", "0"},
        {name({{0, "Gateway"}, {15, "FGNADR1"}, {16, "two\nlines"}}), "653", "", "0"},
        // The fields' upper bounds.
        {name({{0, std::string(40, 's')}}), "653", "", "0"},
        {name({{0, std::string(41, 's')}}), "651", "", "0"},
        {name({{0, "Gateway"}, {16, std::string(129, 'v')}}), "651", "", "0"},
        {name({{0, "Schmidt"}, {9, "DEUT"}}), "651", "", "0"},
        {name({{0, "Gateway"}, {15, std::string(9, 'T')}}), "651", "", "0"},
        {name({{0, "Schmidt"}, {22, "x"}}) + "\x1dmore", "651", "", "0"},
        // Characters.
        {name({{0, "Sch\nmidt"}}), "650", "", "0"},
        {name({{0, "Schmidt"}, {8, "Ini\ttech"}}), "650", "", "0"},
        {name({{8, "Initech"}}), "652", "", "0"},
    };
    for (const Case& k : cases) {
        auto r = c.exchange({{0 | UAL_INT, 141}, {3 | UAL_ULONG, 1ul}, {4 | UAL_TEXT, k.name.c_str()},
                             {7 | UAL_INT, 210}, {8 | UAL_ULONG, 2000ul}, {9 | UAL_ULONG, 30ul}});
        ASSERT_EQ(1u, r.size()) << k.name;
        EXPECT_EQ(k.error, r[0][4]) << k.name;
        if (!k.result.empty()) {
            EXPECT_EQ(k.result, r[0][7]) << k.name;
        }
        EXPECT_EQ(k.matches, r[0][8]) << k.name;
    }
    // Every check is in the log with the name as sent.
    const auto checks = sim.events("name-check");
    ASSERT_EQ(std::size(cases), checks.size());
    EXPECT_EQ(longForeign, checks[7].at(1));
    EXPECT_EQ("653", checks[7].at(2));
}

}  // namespace
