// Names are kept exactly as they were checked: a name that the server
// resolved, one chosen among its alternatives, a selected line entered again
// and the user's own name are stored (and so mailed) as their ORName, never
// as their display form reads back; an unchecked typed name is stored as
// typed. With Auto Name Check on and off, for hand-picked names whose display
// form reads back as another name and for random ORNames of every shape.
#include "dlfixture.h"
#include "textsamples.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

using namespace dltest;
using testsupport::visible;

namespace {

// A name as the emulator's fixtures write it: every byte but letters and
// digits as \xHH.
std::string escaped(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) != 0) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string parsed(const std::string& text)
{
    char out[UPA_NAMESIZE];
    Upa_ParseName(text.c_str(), out);
    return out;
}

std::string surnameOf(const std::string& orName)
{
    return orName.substr(0, orName.find('\x1d'));
}

// A name the server knows, and what the user types to find it (empty: the
// name cannot be typed so that the server finds it alone).
struct KnownName {
    std::string orName;
    std::string typed;
};

// The text that finds the name by its surname, when typing that surname
// gives it back.
std::string typedSurname(const std::string& orName)
{
    const std::string surname = surnameOf(orName);
    const std::string text = display(surname);
    return parsed(text) == surname ? text : std::string();
}

// The other name of the directory with the same surname, so that the
// surname alone has two alternatives.
std::string siblingOf(const std::string& orName)
{
    return surnameOf(orName) + "\x1dSibling";
}

// Names whose display form reads back as another name.
std::vector<KnownName> handPicked()
{
    const std::string sep = "\x1d";
    auto foreign = [&](const std::string& personal, const std::string& units, const std::string& organisation,
                       const std::string& address) {
        std::string name = personal + sep + units;
        for (int i = 0; i < 4; ++i) name += sep;
        name += organisation;
        for (int i = 0; i < 7; ++i) name += sep;
        return name + "FGNADR1" + sep + address;
    };
    const std::string joLee = foreign("Lee" + sep + "Jo" + sep + sep, "Sales", "Acme", "jo_lee@example.com");
    std::vector<KnownName> names = {
        // Typed with the organisation and the foreign address: checked and
        // stored as typed.
        {joLee, "Jo Lee/Sales/Acme (jo_lee@example.com)"},
        // Every character the display form writes for another one.
        {foreign("Ng" + sep + "Al" + sep + sep, "Dev", "Initech", "a!b;c{d}e|f_g"), "Ng"},
        // An empty foreign address.
        {parsed("Smyth ()"), "Smyth"},
        // A personal-name word that is only "_".
        {"Park" + sep + "_", "Park"},
        // A given name with "_" and "!" in it.
        {"Quinn" + sep + "a_b!", "Quinn"},
    };
    for (KnownName& k : names) {
        if (k.typed == surnameOf(k.orName)) k.typed = typedSurname(k.orName);
    }
    return names;
}

// Random ORNames of every shape that a server holds: personal names with
// organisational units, X.400 names with their domain-defined attributes,
// foreign addresses in up to four pieces with lengths around the piece
// size, empty foreign addresses. Every field takes the bytes a name may
// carry (0x20 to 0x7E and the wildcard's byte; an attribute value also the
// line break), within the field limits the server checks. Surnames start
// with their number, so that each is the only one of its name.
std::vector<KnownName> randomNames(int count)
{
    std::mt19937 random(20261215);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto text = [&](int length, bool value) {
        std::string out;
        for (int i = 0; i < length; ++i) {
            const int roll = pick(0, 40);
            if (roll == 0) {
                out += '\x1f';
            } else if (roll == 1 && value) {
                out += '\n';
            } else if (roll < 12) {
                out += "_!;{}|.,()/ "[pick(0, 11)];
            } else {
                out += static_cast<char>(pick(0x20, 0x7e));
            }
        }
        return out;
    };
    const int fieldMax[15] = {40, 16, 5, 3, 32, 32, 32, 32, 64, 3, 16, 16, 15, 32, 24};
    std::vector<KnownName> out;
    for (int n = 0; n < count; ++n) {
        const int shape = n % 5;  // personal, units, X.400, foreign address, empty foreign address
        std::string fields[23];
        const std::string number = std::to_string(n) + "~";
        fields[0] = number + text(pick(0, 40 - static_cast<int>(number.size()) - 1), false) + "x";
        for (int f = 1; f < 4; ++f) fields[f] = pick(0, 2) == 0 ? "" : text(pick(1, fieldMax[f]), false);
        int last = 3;
        if (shape >= 1) {
            for (int f = 4; f < 8; ++f) fields[f] = pick(0, 2) == 0 ? "" : text(pick(1, fieldMax[f]), false);
            last = 7;
        }
        if (shape == 2 || shape == 3) {
            for (int f = 8; f < 15; ++f) fields[f] = pick(0, 3) == 0 ? text(pick(1, fieldMax[f]), false) : "";
            last = 14;
        }
        if (shape == 2) {
            // X.400 attributes of other types.
            const int pairs = pick(1, 4);
            for (int p = 0; p < pairs; ++p) {
                fields[15 + 2 * p] = "T" + text(pick(0, 7), false);
                fields[16 + 2 * p] = text(pick(0, 128), true);
            }
            last = 14 + 2 * pairs;
        } else if (shape >= 3) {
            // A foreign address: full pieces around the piece size, the
            // last one of any length (none at all for an empty address).
            const int pieces = shape == 4 ? 1 : pick(1, 4);
            for (int p = 0; p < pieces; ++p) {
                fields[15 + 2 * p] = "FGNADR" + std::to_string(p + 1);
                const int length = shape == 4 ? 0 : p + 1 < pieces ? pick(126, 128) : pick(1, 128);
                fields[16 + 2 * p] = text(length, true);
            }
            last = 14 + 2 * pieces;
        }
        std::string name;
        for (int f = 0; f <= last; ++f) name += (f > 0 ? "\x1d" : "") + fields[f];
        while (!name.empty() && name.back() == '\x1d') name.pop_back();
        // A name longer than the server takes, or whose display form the
        // entry field cannot hold, is made again.
        char shown[UPA_DISPLAYSIZE];
        Upa_FormatName(name.c_str(), shown);
        if (name.size() > 900 || std::strlen(shown) > 900) {
            --n;
            continue;
        }
        out.push_back(KnownName{name, typedSurname(name)});
    }
    return out;
}

// Lists of the store: "Kept" holds the names, "Lookups" their surnames
// alone.
std::string storeWith(const std::vector<KnownName>& names)
{
    std::string store = kStore;
    store += "dl\tFiling Cabinet\tKept\n";
    for (const KnownName& k : names) store += "to\t" + escaped(k.orName) + "\n";
    store += "dl\tFiling Cabinet\tLookups\n";
    for (const KnownName& k : names) store += "to\t" + escaped(surnameOf(k.orName)) + "\n";
    return store;
}

class DLKeptNames : public DLLogic {
protected:
    virtual std::vector<KnownName> names() const = 0;

    void SetUp() override
    {
        names_ = names();
        start(storeWith(names_));
    }

    // The server's name directory: the names, and with siblings a second
    // name of each surname.
    void directory(bool siblings)
    {
        std::string file;
        for (const KnownName& k : names_) {
            file += escaped(k.orName) + "\n";
            if (siblings) file += escaped(siblingOf(k.orName)) + "\n";
        }
        writeFile(dir_ + "/mailbox/names", file);
    }

    // The ORName of the record that line k of the list names.
    static std::string lineName(const WindowRecord* win, int k)
    {
        const std::string file = localFile(win);
        const std::size_t at = static_cast<std::size_t>(info(win).lines[k]);
        if (at + 25 > file.size()) return "<no record at line " + std::to_string(k) + ">";
        const std::size_t end = file.find('\0', at + 24);
        return file.substr(at + 24, end - (at + 24));
    }

    // The name last checked with the server.
    std::string lastChecked() const
    {
        const auto events = sim_->events("name-check");
        return events.empty() ? std::string() : events.back().at(1);
    }

    // Chooses the alternative shown for orName.
    static void choose(const WindowRecord* win, const std::string& orName)
    {
        const std::vector<std::string>& shownNames = fakewdistl::gDL.alternatives.names;
        const auto it = std::find(shownNames.begin(), shownNames.end(), display(orName));
        ASSERT_NE(shownNames.end(), it) << visible(display(orName));
        ASSERT_EQ(1, std::count(shownNames.begin(), shownNames.end(), display(orName)));
        command(win, SDL_CMD_ALTCHOSEN, {static_cast<int>(it - shownNames.begin()) + 1});
        command(win, SDL_CMD_ALTDONE);
    }

    // Every path that adds a name, with Auto Name Check on and off.
    void everyPath()
    {
        WindowRecord* kept = openList("Kept");
        ASSERT_NE(nullptr, kept);
        ASSERT_EQ(static_cast<int>(names_.size()), info(kept).count);
        for (std::size_t i = 0; i < names_.size(); ++i) {
            ASSERT_EQ(visible(names_[i].orName), visible(lineName(kept, static_cast<int>(i) + 1)));
        }

        // A selected line entered again, as selecting it showed it: checked
        // with the server as the line holds it, and kept so.
        directory(false);
        for (const int autoCheck : {1, 0}) {
            tGlobalConfig.AutoCheck = autoCheck;
            for (std::size_t i = 0; i < names_.size(); ++i) {
                const int line = static_cast<int>(i) + 1;
                const std::string& name = names_[i].orName;
                SCOPED_TRACE("line entered again, auto check " + std::to_string(autoCheck) + ": " + visible(name));
                gBoxes.clear();
                const std::size_t checks = sim_->events("name-check").size();
                command(kept, SDL_CMD_SELECT, {line});
                const std::string entry = shown(kept).edit;
                command(kept, SDL_CMD_ENTER, {line}, entry);
                EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].text);
                EXPECT_EQ(visible(name), visible(lineName(kept, line)));
                EXPECT_EQ(plainLine("TO:    ", name), shown(kept).lines[i]);
                EXPECT_EQ(checks + (autoCheck != 0 ? 1 : 0), sim_->events("name-check").size());
                if (autoCheck != 0) {
                    EXPECT_EQ(visible(name), visible(lastChecked()));
                }
            }
        }
        // The line edited and entered is read as typed.
        tGlobalConfig.AutoCheck = 0;
        command(kept, SDL_CMD_ENTER, {1}, "Zed");
        EXPECT_EQ(parsed("Zed"), lineName(kept, 1));

        // Typed: checked and stored in the server's form, or, unchecked,
        // stored as typed.
        WindowRecord* added = openList("Empty");
        ASSERT_NE(nullptr, added);
        int typedCount = 0;
        for (const KnownName& k : names_) {
            if (k.typed.empty()) continue;
            ++typedCount;
            for (const int autoCheck : {1, 0}) {
                tGlobalConfig.AutoCheck = autoCheck;
                SCOPED_TRACE("typed " + visible(k.typed) + ", auto check " + std::to_string(autoCheck));
                gBoxes.clear();
                command(added, SDL_CMD_ENTER, {}, k.typed);
                EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].text);
                ASSERT_GT(info(added).count, 0);
                const std::string expected = autoCheck != 0 ? k.orName : parsed(k.typed);
                EXPECT_EQ(visible(expected), visible(lineName(added, info(added).count)));
                if (autoCheck != 0) {
                    EXPECT_EQ(visible(parsed(k.typed)), visible(lastChecked()));
                }
            }
        }
        EXPECT_GT(typedCount, 0);

        // An alternative chosen after a typed name (Auto Name Check on).
        directory(true);
        tGlobalConfig.AutoCheck = 1;
        for (const KnownName& k : names_) {
            if (k.typed.empty() || k.typed != typedSurname(k.orName)) continue;
            SCOPED_TRACE("alternative of " + visible(k.typed));
            gBoxes.clear();
            fakewdistl::gDL.alternatives = fakewdistl::Alternatives{};
            command(added, SDL_CMD_ENTER, {}, k.typed);
            ASSERT_TRUE(fakewdistl::gDL.alternatives.shown) << (gBoxes.empty() ? "" : gBoxes[0].text);
            ASSERT_EQ(2u, fakewdistl::gDL.alternatives.names.size());
            choose(added, k.orName);
            EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].text);
            EXPECT_EQ(visible(k.orName), visible(lineName(added, info(added).count)));
        }

        // An alternative chosen for a line the list check marked (Auto Name
        // Check off).
        tGlobalConfig.AutoCheck = 0;
        WindowRecord* lookups = openList("Lookups");
        ASSERT_NE(nullptr, lookups);
        std::map<std::string, std::string> bySurname;
        for (const KnownName& k : names_) bySurname[surnameOf(k.orName)] = k.orName;
        gQuestions.clear();
        command(lookups, SDL_CMD_CHECK);
        ASSERT_EQ(static_cast<int>(names_.size()), info(lookups).count);
        for (int line = 1; line <= info(lookups).count; ++line) {
            const std::string surname = lineName(lookups, line);
            ASSERT_EQ(1u, bySurname.count(surname)) << visible(surname);
            const std::string& name = bySurname[surname];
            SCOPED_TRACE("alternative of the marked line " + visible(surname));
            gBoxes.clear();
            fakewdistl::gDL.alternatives = fakewdistl::Alternatives{};
            command(lookups, SDL_CMD_SELECT, {line});
            command(lookups, SDL_CMD_ALTERNATIVES, {line});
            ASSERT_TRUE(fakewdistl::gDL.alternatives.shown) << (gBoxes.empty() ? "" : gBoxes[0].text);
            choose(lookups, name);
            EXPECT_TRUE(gBoxes.empty()) << (gBoxes.empty() ? "" : gBoxes[0].text);
            EXPECT_EQ(visible(name), visible(lineName(lookups, line)));
        }

        // Saved, the server holds every name as it was checked.
        command(lookups, SDL_CMD_SAVE);
        std::vector<std::string> expected;
        for (const KnownName& k : names_) expected.push_back(k.orName);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> held;
        for (const RawRecord& r : recordsOf(stored("Lookups"))) {
            if (r.type >= DL_FROM && r.type <= DL_BCC) held.push_back(r.bytes.substr(24, r.bytes.find('\0', 24) - 24));
        }
        std::sort(held.begin(), held.end());
        EXPECT_EQ(expected, held);
        EXPECT_EQ(names_.size(), held.size());
    }

    std::vector<KnownName> names_;
};

class DLHandPickedNames : public DLKeptNames {
protected:
    std::vector<KnownName> names() const override { return handPicked(); }
};

class DLRandomNames : public DLKeptNames {
protected:
    std::vector<KnownName> names() const override { return randomNames(60); }
};

// Names whose display form is longer than a typed entry may be (a list
// downloaded from the server can hold them).
class DLLongLines : public DLKeptNames {
protected:
    std::vector<KnownName> names() const override
    {
        const std::string sep = "\x1d";
        std::string foreign;
        for (int i = 0; i < 512; ++i) foreign += static_cast<char>('a' + i % 26);
        return {
            {std::string(950, 'a') + sep + "Jo", "Jo"},
            {std::string(400, 's') + sep + "Jo" + sep + sep + sep + "Sales" + sep + sep + sep + sep + "Acme" +
                 sep + sep + sep + sep + sep + sep + sep + "FGNADR1" + sep + foreign.substr(0, 128) + sep +
                 "FGNADR2" + sep + foreign.substr(128, 128) + sep + "FGNADR3" + sep + foreign.substr(256, 128) +
                 sep + "FGNADR4" + sep + foreign.substr(384),
             "Jo"},
        };
    }
};

// Names from the server longer than UPA_MAXNAME (a record holds more):
// one whose display form is short (the part past the fields shown), one
// whose display form is longer than a typed entry holds.
class DLOverlongLines : public DLKeptNames {
protected:
    std::vector<KnownName> names() const override
    {
        const std::string past = std::string(22, '\x1d') + std::string(1100, 'x');
        return {
            {"Lee\x1d" "Jo" + past, "Lee"},
            {std::string(950, 'a') + "\x1d" "Jo" + past, "Jo"},
        };
    }
};

}  // namespace

TEST_F(DLHandPickedNames, EveryPathKeepsTheCheckedName)
{
    everyPath();
}

TEST_F(DLRandomNames, EveryPathKeepsTheCheckedName)
{
    everyPath();
}

// A new list takes the user's own name as the server gave it at logon.
TEST_F(DLLogic, TheOwnNameIsAddedAsTheServerGaveIt)
{
    const std::string saved = szGlobalFullUserName;
    const std::string own = "Lee\x1dJo\x1d\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme\x1d\x1d\x1d\x1d\x1d\x1d\x1d"
                            "FGNADR1\x1djo_lee@example.com";
    std::snprintf(szGlobalFullUserName, sizeof szGlobalFullUserName, "%s", own.c_str());
    ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position("Empty"));
    ASSERT_NE(nullptr, entry);
    WindowRecord* win = lUcc_OpenBasicItem(cabinet_, entry);
    ASSERT_NE(nullptr, win);
    const int shownOk = Sdl_ShowDLWindow(win, 0, 1);
    std::snprintf(szGlobalFullUserName, sizeof szGlobalFullUserName, "%s", saved.c_str());
    ASSERT_EQ(0, shownOk) << tGlobalError.lowText;
    const std::vector<RawRecord> records = recordsOf(localFile(win));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(nameRecord(DL_FROM, own, tGlobalConfig.AutoCheck != 0 ? 0x1000 : 0), records.back().bytes);
    EXPECT_EQ((std::vector<std::string>{plainLine("FROM:  ", own)}), shown(win).lines);
    EXPECT_EQ(DL_TO, info(win).category);
}

// Selecting a line shows its whole display form, also one longer than a
// typed entry may be; entered again unchanged it is the line's own name:
// stored as it is (Auto Name Check off) or checked whole with the server
// (on), never cut to what a typed entry holds.
TEST_F(DLLongLines, ALongLineEnteredAgainIsItsOwnName)
{
    directory(false);
    WindowRecord* kept = openList("Kept");
    ASSERT_NE(nullptr, kept);
    for (const int autoCheck : {0, 1}) {
        tGlobalConfig.AutoCheck = autoCheck;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const std::string& name = names_[i].orName;
            SCOPED_TRACE("auto check " + std::to_string(autoCheck) + ", line " + std::to_string(i + 1));
            const int line = static_cast<int>(i) + 1;
            command(kept, SDL_CMD_SELECT, {line});
            const std::string entry = shown(kept).edit;
            ASSERT_GT(entry.size(), static_cast<std::size_t>(SDL_MAXENTRY));
            EXPECT_EQ(display(name), entry);
            gBoxes.clear();
            const std::size_t checksBefore = sim_->events("name-check").size();
            command(kept, SDL_CMD_ENTER, {line}, entry);
            EXPECT_EQ(visible(name), visible(lineName(kept, line)));
            if (autoCheck != 0) {
                ASSERT_EQ(checksBefore + 1, sim_->events("name-check").size());
                EXPECT_EQ(visible(name), visible(lastChecked()));
            } else {
                EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
                EXPECT_EQ(checksBefore, sim_->events("name-check").size());
            }
        }
    }
}

// A line whose name is longer than a name holds, selected and entered again
// unchanged (its category moved to CC first): with Auto Name Check off the
// line keeps its own name, whole; with it on the name cannot be checked, so
// a box says so and nothing changes.
TEST_F(DLOverlongLines, ALineLongerThanANameHoldsEnteredAgainKeepsItsName)
{
    WindowRecord* kept = openList("Kept");
    ASSERT_NE(nullptr, kept);
    ASSERT_EQ(static_cast<int>(names_.size()), info(kept).count);
    for (const int autoCheck : {1, 0}) {
        tGlobalConfig.AutoCheck = autoCheck;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const std::string& name = names_[i].orName;
            ASSERT_GT(name.size(), static_cast<std::size_t>(UPA_MAXNAME));
            SCOPED_TRACE("auto check " + std::to_string(autoCheck) + ", line " + std::to_string(i + 1));
            const int line = static_cast<int>(i) + 1;
            ASSERT_EQ(visible(name), visible(lineName(kept, line)));
            command(kept, SDL_CMD_SELECT, {line});
            const std::string entry = shown(kept).edit;
            EXPECT_EQ(display(name), entry);
            const std::vector<std::string> lines = shown(kept).lines;
            const std::string file = localFile(kept);
            gBoxes.clear();
            const std::size_t checksBefore = sim_->events("name-check").size();
            lSdl_ChangeCategory(kept, DL_CC);
            command(kept, SDL_CMD_ENTER, {line}, entry);
            EXPECT_EQ(checksBefore, sim_->events("name-check").size());
            EXPECT_EQ(visible(name), visible(lineName(kept, line)));
            if (autoCheck != 0) {
                ASSERT_EQ(1u, gBoxes.size());
                EXPECT_EQ(1453, gBoxes[0].user);
                EXPECT_EQ(3815, gBoxes[0].low);
                EXPECT_EQ(lines, shown(kept).lines);
                EXPECT_EQ(file, localFile(kept));
            } else {
                EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
                EXPECT_EQ("      CC:    " + entry, shown(kept).lines[i]);
            }
            EXPECT_EQ(composetest::recordLines(kept), shown(kept).lines);
        }
    }
    // Saved and opened again: the server holds the names whole.
    command(kept, SDL_CMD_SAVE);
    EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
    std::vector<std::string> held;
    for (const RawRecord& r : recordsOf(stored("Kept")))
        if (r.type >= DL_FROM && r.type <= DL_BCC) held.push_back(r.bytes.substr(24, r.bytes.find('\0', 24) - 24));
    std::vector<std::string> expected;
    for (const KnownName& k : names_) expected.push_back(k.orName);
    std::sort(held.begin(), held.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, held);
}
