// Tests of the mail-name codec (uparse): typed names to ORNames and back,
// the foreign-address pieces, the wildcard and newline characters, and the
// length limits. Out buffers are heap blocks of exactly the documented
// sizes, so that the address sanitizer sees any write past them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gconfig.h"
#include "textsamples.h"
#include "uparse.h"

namespace {

using std::string;
using testsupport::visible;

string parse(const string& typed)
{
    std::vector<char> out(UPA_NAMESIZE, '\x7f');
    int len = Upa_ParseName(typed.c_str(), out.data());
    string result(out.data());
    EXPECT_EQ(len, static_cast<int>(result.size())) << visible(result);
    return result;
}

string format(const string& orName)
{
    std::vector<char> out(UPA_DISPLAYSIZE, '\x7f');
    Upa_FormatName(orName.c_str(), out.data());
    return string(out.data());
}

// n characters of a foreign address that change from one position to the
// next (no blank, "(", ")", wildcard or newline character among them), so
// that a piece cut in the wrong place shows.
string address(std::size_t n)
{
    const string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789@.-";
    string out;
    for (std::size_t i = 0; i < n; ++i) out += alphabet[(i * 7 + i / 39) % alphabet.size()];
    return out;
}

const string kSep = "\x1d";

// The ORName fields 0 to 14 all empty but the ones given, each followed by
// a separator, as a name with a foreign address has them.
string beforeForeign(const std::vector<string>& fields)
{
    string out;
    for (int i = 0; i < 15; ++i) {
        out += (i < static_cast<int>(fields.size()) ? fields[i] : "") + kSep;
    }
    return out;
}

class NameCodec : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedWildCard_ = tGlobalConfig.WildCardCharacter;
        savedNewLine_ = tGlobalConfig.NewLineCharacter;
        tGlobalConfig.WildCardCharacter = '*';
        tGlobalConfig.NewLineCharacter = '\\';
    }
    void TearDown() override
    {
        tGlobalConfig.WildCardCharacter = savedWildCard_;
        tGlobalConfig.NewLineCharacter = savedNewLine_;
    }

private:
    char savedWildCard_ = '*';
    char savedNewLine_ = '\\';
};

struct NameCase {
    const char* what;
    string typed;
    string orName;
    string display;
    bool displayParsesBack;  // the display form gives the same ORName again
};

// ---------------------------------------------------------------------------
// Typed name -> ORName -> display form

TEST_F(NameCodec, TypedNamesToORNamesAndBack)
{
    const string a300 = address(300);
    const string a600 = address(600);
    const std::vector<NameCase> cases = {
        {"full personal name with units, organisation and country", "John J. Smith Jr./Sales/Acme/US",
         "Smith\x1dJohn\x1dJ\x1dJr\x1dSales\x1d\x1d\x1d\x1d" "Acme\x1dUS",
         "John J. Smith Jr. /Sales/Acme/US", true},
        {"the sample user", "DEMO/ORG", "DEMO\x1d\x1d\x1d\x1dORG", "DEMO /ORG", true},
        {"single word", "Smith", "Smith", "Smith ", true},
        {"a blank last field leaves no separators at the end", "Smith/ ", "Smith", "Smith ", true},
        {"blank units after the organisation leave none either", "Smith/Sales/ ", "Smith\x1d\x1d\x1d\x1dSales",
         "Smith /Sales", true},
        {"empty text", "", "", "", true},
        {"given name and surname", "John Smith", "Smith\x1dJohn", "John Smith ", true},
        {"middle plain words are dropped", "John Paul George Smith", "Smith\x1dJohn", "John Smith ", true},
        {"dotted words before the first plain word: the last is the initials", "J. R. Smith",
         "Smith\x1d\x1dR", "R. Smith ", true},
        {"the last pending dotted word becomes the initials", "John A. B. Smith",
         "Smith\x1dJohn\x1d" "B", "John B. Smith ", true},
        {"the last dotted word after the surname is the qualifier", "Smith Jr. III.",
         "Smith\x1d\x1d\x1dIII", "Smith III. ", true},
        {"underscore in the given name", "Mary_Ann Smith", "Smith\x1dMary Ann", "Mary_Ann Smith ", true},
        {"a lone underscore", "_", " ", "_ ", true},
        {"underscore in the organisation", "Smith/Sales/Acme_Corp",
         "Smith\x1d\x1d\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme Corp", "Smith /Sales/Acme_Corp", true},
        {"the first unit is shown without substitutes", "Smith/Sales_Dept",
         "Smith\x1d\x1d\x1d\x1dSales Dept", "Smith /Sales Dept", true},
        {"a comma in the first unit is written as its substitute", "Smith/A;B",
         "Smith\x1d\x1d\x1d\x1d" "A,B", "Smith /A;B", true},
        {"parentheses in the first unit are written as their substitutes", "Smith/Ops {EU}/Acme",
         "Smith\x1d\x1d\x1d\x1dOps (EU)\x1d\x1d\x1d\x1d" "Acme", "Smith /Ops {EU}/Acme", true},
        {"a slash in the first unit is written as its substitute", "Smith/R|D/Acme",
         "Smith\x1d\x1d\x1d\x1dR/D\x1d\x1d\x1d\x1d" "Acme", "Smith /R|D/Acme", true},
        {"every separator in the first unit", "Smith/a;b|c{d}",
         "Smith\x1d\x1d\x1d\x1d" "a,b/c(d)", "Smith /a;b|c{d}", true},
        {"a full stop in the first unit is shown as it stands", "Smith/Dept. A",
         "Smith\x1d\x1d\x1d\x1d" "Dept. A", "Smith /Dept. A", true},
        {"every substitute", "Smith/U1,A;B!C|D{E}_F/Org;!|{}_",
         "Smith\x1d\x1d\x1d\x1dU1\x1d" "A,B.C/D(E) F\x1d\x1d\x1dOrg,./() ",
         "Smith /U1,A;B!C|D{E}_F/Org;!|{}_", true},
        {"substitutes in the personal name", "Jo!n D;ck{x}",
         "D,ck(x)\x1dJo.n", "Jo!n D;ck{x} ", true},
        {"four units, the rest dropped", "Smith/a,b,c,d,e/Org",
         "Smith\x1d\x1d\x1d\x1d" "a\x1d" "b\x1d" "c\x1d" "d\x1dOrg", "Smith /a,b,c,d/Org", true},
        {"empty units before the organisation are not shown", "Smith/,,u3/Org",
         "Smith\x1d\x1d\x1d\x1d\x1d\x1du3\x1d\x1dOrg", "Smith /,,u3/Org", true},
        {"blanks around separators", "John Smith / Sales , Dev / Acme / US",
         "Smith\x1dJohn\x1d\x1d\x1dSales\x1d" "Dev\x1d\x1d\x1d" "Acme\x1dUS", "John Smith /Sales,Dev/Acme/US", true},
        {"blanks inside a field stay", "Smith/Sales/Acme  Corp",
         "Smith\x1d\x1d\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme  Corp", "Smith /Sales/Acme__Corp", true},
        {"wildcard in the surname", "Smi*", "Smi\x1f", "Smi* ", true},
        {"wildcard in a unit", "Smith/Sal*", "Smith\x1d\x1d\x1d\x1dSal\x1f", "Smith /Sal*", true},
        {"byte above 0x7F splits the personal word", "Jos\xe9Smith", "Smith\x1dJos", "Jos Smith ", true},
        {"control byte splits the personal word", "Ann\tLee", "Lee\x1d" "Ann", "Ann Lee ", true},
        {"bytes above 0x7F stay outside the personal part", "Smith/Z\xfcrich",
         "Smith\x1d\x1d\x1d\x1dZ\xfcrich", "Smith /Z\xfcrich", true},
        {"all X.400 fields with one attribute pair",
         "Smith/Sales/Acme/US/ADMD/PRMD/121/UA/TERM/TYPE/VALUE",
         "Smith\x1d\x1d\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme\x1dUS\x1d" "ADMD\x1dPRMD\x1d" "121\x1dUA\x1dTERM\x1dTYPE\x1dVALUE",
         "Smith /Sales/Acme/US/ADMD/PRMD/121/UA/TERM/TYPE/VALUE", true},
        {"fields beyond the last attribute value are dropped",
         "S/u/o/c/a/p/x/ua/t/T1/V1/T2/V2/T3/V3/T4/V4/more/more",
         "S\x1d\x1d\x1d\x1du\x1d\x1d\x1d\x1do\x1d" "c\x1d" "a\x1dp\x1dx\x1dua\x1dt\x1dT1\x1dV1\x1dT2\x1dV2\x1dT3\x1dV3\x1dT4\x1dV4",
         "S /u/o/c/a/p/x/ua/t/T1/V1/T2/V2/T3/V3/T4/V4", true},
        {"short foreign address", "Smith (jo@example.com)",
         "Smith" + string(14, '\x1d') + "\x1d" "FGNADR1\x1djo@example.com", "Smith  (jo@example.com)", true},
        {"foreign address alone", "(jo@example.com)",
         beforeForeign({}) + "FGNADR1\x1djo@example.com", " (jo@example.com)", true},
        {"foreign address without its closing parenthesis", "Smith (abc",
         beforeForeign({"Smith"}) + "FGNADR1\x1d" "abc", "Smith  (abc)", true},
        {"foreign address up to the last closing parenthesis", "(a(b)c) Lee",
         beforeForeign({"Lee"}) + "FGNADR1\x1d" "a(b)c", "Lee  (a(b)c)", true},
        {"foreign address is not substituted", "(a_b!c)",
         beforeForeign({}) + "FGNADR1\x1d" "a_b!c", " (a_b!c)", true},
        {"newline character in a foreign address", "(line1\\line2)",
         beforeForeign({}) + "FGNADR1\x1dline1\nline2", " (line1\\line2)", true},
        {"wildcard in a foreign address", "(jo*@example.com)",
         beforeForeign({}) + "FGNADR1\x1djo\x1f@example.com", " (jo*@example.com)", true},
        {"empty foreign address", "Smith ()", beforeForeign({"Smith"}) + "FGNADR1", "Smith ", false},
        {"foreign address of 300 characters: three pieces", "(" + a300 + ")",
         beforeForeign({}) + "FGNADR1\x1d" + a300.substr(0, 128) + "\x1d" "FGNADR2\x1d" + a300.substr(128, 128) +
             "\x1d" "FGNADR3\x1d" + a300.substr(256, 44),
         " (" + a300 + ")", true},
        {"foreign address of 600 characters keeps 512", "(" + a600 + ")",
         beforeForeign({}) + "FGNADR1\x1d" + a600.substr(0, 128) + "\x1d" "FGNADR2\x1d" + a600.substr(128, 128) +
             "\x1d" "FGNADR3\x1d" + a600.substr(256, 128) + "\x1d" "FGNADR4\x1d" + a600.substr(384, 128),
         " (" + a600.substr(0, 512) + ")", true},
        {"foreign address of exactly 128 characters: one piece", "(" + a300.substr(0, 128) + ")",
         beforeForeign({}) + "FGNADR1\x1d" + a300.substr(0, 128), " (" + a300.substr(0, 128) + ")", true},
        {"organisation and foreign address: shown as attribute pairs", "Smith/Sales/Acme(jo@example.com)",
         "Smith\x1d\x1d\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme" + string(7, '\x1d') + "FGNADR1\x1djo@example.com",
         "Smith /Sales/Acme///////FGNADR1/jo@example!com", true},
        {"fields after a foreign address stop at the terminal identifier",
         "S/u/o/c/a/p/x/ua/t/T1/V1(f@x)",
         "S\x1d\x1d\x1d\x1du\x1d\x1d\x1d\x1do\x1d" "c\x1d" "a\x1dp\x1dx\x1dua\x1dt\x1d" "FGNADR1\x1d" "f@x",
         "S /u/o/c/a/p/x/ua/t/FGNADR1/f@x", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const string orName = parse(c.typed);
        EXPECT_EQ(visible(orName), visible(c.orName));
        const string display = format(c.orName);
        EXPECT_EQ(visible(display), visible(c.display));
        if (c.displayParsesBack) {
            EXPECT_EQ(visible(parse(display)), visible(c.orName)) << "display form parsed again";
        }
    }
}

// ORNames from the server that typing does not give.
TEST_F(NameCodec, ORNamesToDisplayForm)
{
    struct Case {
        const char* what;
        string orName;
        string display;
    };
    const std::vector<Case> cases = {
        {"two fields", "Smith\x1dJohn", "John Smith "},
        {"three fields", "Smith\x1dJohn\x1dJ", "John J. Smith "},
        {"four fields", "Smith\x1dJohn\x1dJ\x1dJr", "John J. Smith Jr. "},
        {"empty surname", "\x1dJohn\x1d\x1d\x1dSales", "John /Sales"},
        {"trailing separators", "Smith\x1d\x1d\x1d\x1d", "Smith "},
        {"attribute type other than FGNADR marks an X.400 address",
         string("Lee") + string(15, '\x1d') + "PN\x1dJ Lee", "Lee /////////PN/J_Lee"},
        {"foreign pieces are joined without their types",
         beforeForeign({"Lee"}) + "FGNADR1\x1d" "abc\x1d" "FGNADR2\x1d" "def", "Lee  (abcdef)"},
        {"newline byte in a foreign address is shown as the newline character",
         beforeForeign({}) + "FGNADR1\x1d" "a\nb", " (a\\b)"},
        {"newline byte in an X.400 value stays", beforeForeign({"Lee", "", "", "", "", "", "", "", "Org"}) +
                                                      "PN\x1d" "a\nb", "Lee //Org///////PN/a\nb"},
        {"fields after the 23rd are ignored",
         "S\x1d\x1d\x1d\x1dU\x1d\x1d\x1d\x1dO" + string(7, '\x1d') +
             "T1\x1dV1\x1dT2\x1dV2\x1dT3\x1dV3\x1dT4\x1dV4\x1dX\x1dY",
         "S /U/O///////T1/V1/T2/V2/T3/V3/T4/V4"},
        {"wildcard byte anywhere", "Sm\x1f\x1d\x1d\x1d\x1dU\x1f", "Sm* /U*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(visible(format(c.orName)), visible(c.display));
    }
}

// The wildcard and newline characters come from the configuration.
TEST_F(NameCodec, ConfiguredWildcardAndNewline)
{
    tGlobalConfig.WildCardCharacter = '?';
    tGlobalConfig.NewLineCharacter = '~';
    struct Case {
        string typed;
        string orName;
        string display;
    };
    const std::vector<Case> cases = {
        {"Smi?", "Smi\x1f", "Smi? "},
        {"Smi*", "Smi*", "Smi* "},
        {"(a~b\\c)", beforeForeign({}) + "FGNADR1\x1d" "a\nb\\c", " (a~b\\c)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(visible(parse(c.typed)), visible(c.orName));
        EXPECT_EQ(visible(format(c.orName)), visible(c.display));
    }
}

TEST_F(NameCodec, NullTextsReadAsEmpty)
{
    std::vector<char> name(UPA_NAMESIZE, 'x');
    EXPECT_EQ(Upa_ParseName(nullptr, name.data()), 0);
    EXPECT_STREQ(name.data(), "");
    std::vector<char> display(UPA_DISPLAYSIZE, 'x');
    Upa_FormatName(nullptr, display.data());
    EXPECT_STREQ(display.data(), "");
}

// ---------------------------------------------------------------------------
// Limits

TEST_F(NameCodec, LongTypedTextsAreReadUpToTheLimit)
{
    const string pieces = address(512);
    struct Case {
        const char* what;
        string typed;
        string orName;
    };
    const std::vector<Case> cases = {
        {"one long word is cut", string(2000, 'A'), string(UPA_MAXTEXT, 'A')},
        {"the cut falls inside the organisation", "S/U/" + string(2000, 'o'),
         "S\x1d\x1d\x1d\x1dU\x1d\x1d\x1d\x1d" + string(UPA_MAXTEXT - 4, 'o')},
        // The largest growth: every field up to the terminal identifier
        // empty, and all four foreign-address pieces.
        {"the largest growth", "(" + pieces, beforeForeign({}) + "FGNADR1\x1d" + pieces.substr(0, 128) +
                                                  "\x1d" "FGNADR2\x1d" + pieces.substr(128, 128) + "\x1d" "FGNADR3\x1d" +
                                                  pieces.substr(256, 128) + "\x1d" "FGNADR4\x1d" + pieces.substr(384, 128)},
        {"a free form that runs past the limit", "(" + string(3000, 'f') + ")",
         beforeForeign({}) + "FGNADR1\x1d" + string(128, 'f') + "\x1d" "FGNADR2\x1d" + string(128, 'f') +
             "\x1d" "FGNADR3\x1d" + string(128, 'f') + "\x1d" "FGNADR4\x1d" + string(128, 'f')},
        {"only slashes", string(3000, '/'), ""},
        {"slashes then a field", string(16, '/') + "x", string(22, '\x1d') + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const string orName = parse(c.typed);
        EXPECT_EQ(visible(orName), visible(c.orName));
        const std::size_t read = std::min<std::size_t>(c.typed.size(), UPA_MAXTEXT);
        EXPECT_LE(orName.size(), read + UPA_MAXGROWTH);
    }
    // The growth named in the header is reached.
    EXPECT_EQ(parse("(" + pieces).size(), 1 + pieces.size() + UPA_MAXGROWTH);
}

TEST_F(NameCodec, LongORNamesAreReadUpToTheLimit)
{
    struct Case {
        const char* what;
        string orName;
        string display;
    };
    // Personal fields that fill the input exactly: the largest growth.
    const string surname(UPA_MAXFORMATIN - 6, 'S');
    const std::vector<Case> cases = {
        {"one long field is cut", string(3000, 'B'), string(UPA_MAXFORMATIN, 'B') + " "},
        {"all four personal fields at the limit", surname + "\x1dG\x1dI\x1dQ", "G I. " + surname + " Q. "},
        {"the separator after the limit is not read", surname + "\x1dG\x1dI\x1dQ\x1dUnit", "G I. " + surname + " Q. "},
        {"many separators", string(5000, '\x1d'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const string display = format(c.orName);
        EXPECT_EQ(display, c.display);
        const std::size_t read = std::min<std::size_t>(c.orName.size(), UPA_MAXFORMATIN);
        EXPECT_LE(display.size(), read + 3);
    }
    EXPECT_EQ(format(surname + "\x1dG\x1dI\x1dQ").size(), static_cast<std::size_t>(UPA_MAXDISPLAY));
}

// Feeding every prefix of a name one byte longer at a time finds a parser
// that reads past what it was given or keeps state between calls.
TEST_F(NameCodec, EveryPrefixOfAName)
{
    const string typed = "John J. Smith Jr. /Sales,Dev/Acme/US/A/P/x/ua/t (jo@example.com\\2nd) tail";
    string expectedAgain;
    for (std::size_t n = 0; n <= typed.size(); ++n) {
        SCOPED_TRACE(n);
        const string prefix = typed.substr(0, n);
        const string first = parse(prefix);
        EXPECT_EQ(parse(prefix), first);  // same result every time
        const string display = format(first);
        EXPECT_LE(first.size(), prefix.size() + UPA_MAXGROWTH);
        EXPECT_LE(display.size(), first.size() + 3);
        EXPECT_EQ(first.find(" \x1d"), string::npos);
        EXPECT_EQ(first.find("\x1d "), string::npos);
    }
}

}  // namespace

// The bytes of a typed name that no ORName carries as typed: from 0x80 up
// anywhere, control bytes outside the foreign address.
TEST_F(NameCodec, BytesATypedNameCannotCarry)
{
    struct Case {
        string typed;
        int at;
    };
    const std::vector<Case> cases = {
        {"John Smith/Sales/Acme/US", -1},
        {"Smith (a_b!c;d{e}|\\f)", -1},
        {"Smith (line1\nline2\ttab)", -1},
        {"Smi*/Sal*", -1},
        {"", -1},
        {"J\xfcrgen M\xfcller", 1},
        {"M\xc3\xbcller", 1},
        {"Smith/Z\xfcrich", 7},
        {"Smith (jo\xe9@example.com)", 9},
        {"Ann\tLee", 3},
        {"Smith/Sales\x01", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(visible(c.typed));
        EXPECT_EQ(c.at, Upa_FindUncarried(c.typed.c_str()));
    }
    EXPECT_EQ(-1, Upa_FindUncarried(nullptr));
}

namespace {

// The foreign address an ORName carries: its attribute values joined, the
// types all "FGNADRn" ("<not foreign>" otherwise).
string carriedAddress(const string& orName)
{
    std::vector<string> fields(1);
    for (char c : orName) {
        if (c == '\x1d') fields.emplace_back();
        else fields.back() += c;
    }
    if (fields.size() > static_cast<std::size_t>(UPA_FIELDS)) return "<not foreign>";
    fields.resize(UPA_FIELDS);
    string joined;
    for (int type = 15; type < UPA_FIELDS; type += 2) {
        const string& value = fields[static_cast<std::size_t>(type) + 1];
        if (fields[static_cast<std::size_t>(type)].empty() && value.empty()) continue;
        if (fields[static_cast<std::size_t>(type)] != "FGNADR" + std::to_string((type - 15) / 2 + 1) ||
            value.size() > static_cast<std::size_t>(UPA_FAPIECE))
            return "<not foreign>";
        joined += value;
    }
    return joined;
}

// The foreign address as it should travel: what stands between the first
// "(" and the last ")", its first 512 characters, with the newline
// character ("\") as the line break and the wildcard ("*") as 0x1F.
string travelling(const string& typed)
{
    const std::size_t open = typed.find('(');
    if (open == string::npos) return "";
    const std::size_t close = typed.rfind(')');
    string address = typed.substr(open + 1, close == string::npos || close < open ? string::npos : close - open - 1);
    address.resize(std::min<std::size_t>(address.size(), UPA_FAPIECE * UPA_FAPIECES));
    for (char& c : address) {
        if (c == '\\') c = '\x0a';
        else if (c == '*') c = '\x1f';
    }
    return address;
}

}  // namespace

// A name typed straight into a list or the send window reaches the server
// as typed, or is refused naming the character and its position: what
// Upa_FindUncarried lets pass, Upa_ParseName carries (in the foreign
// address byte for byte, in pieces that no blank ends or starts next to a
// separator), and it gives the same ORName again from its display form;
// what it refuses is the first character the ORName or a server command
// would not carry.
TEST_F(NameCodec, ATypedNameIsCarriedAsTypedOrRefused)
{
    struct Case {
        const char* what;
        string typed;
        int at;            // -1: carried
        char refused = 0;  // the character at that position
    };
    const string a = string(127, 'a');
    const string b = string(128, 'b');
    const string piece(128, 'p');
    const std::vector<Case> cases = {
        // Ordinary names, written as they always were.
        {"a personal name with units and an organisation", "John J. Smith Jr./Sales,Dev/Acme/US", -1},
        {"a foreign address", "Smith (jo@example.com)", -1},
        {"blanks inside a foreign address", "Smith (Jo Lee at example)", -1},
        {"a blank at the end of the foreign address", "Smith (jo@example.com )", -1},
        {"the newline, the wildcard, a tab and DEL", "Smith (line1\\line2 jo*\there\x7f)", -1},
        {"parentheses in the foreign address, text after it", "Smith (a(b)c) Jr.", -1},
        {"128 characters then a piece", "Smith (" + a + "x" + b + ")", -1},
        {"a blank one before the end of a piece", "Smith (" + string(126, 'a') + " x" + b + ")", -1},
        {"a blank one after the start of a piece", "Smith (" + piece + "x y)", -1},
        {"a blank at the 128th character of a single piece", "Smith (" + a + " )", -1},
        {"a blank ending the fourth piece", "Smith (" + piece + piece + piece + string(127, 'd') + " )", -1},
        // Blanks that would stand next to a separator.
        {"the blank at the 128th character", "Smith (" + a + " b)", 7 + 127, ' '},
        {"the blank at the 129th character", "Smith (" + piece + " b)", 7 + 128, ' '},
        {"two blanks across the 128 boundary", "Smith (" + string(126, 'a') + "  b)", 7 + 126, ' '},
        {"two blanks starting the second piece", "Smith (" + piece + "  b)", 7 + 128, ' '},
        {"a blank after the parenthesis", "Smith ( lead@host)", 7, ' '},
        {"the blank at the 256th character", "Smith (" + piece + string(127, 'c') + " d)", 7 + 255, ' '},
        {"the blank at the 257th character", "Smith (" + piece + piece + " d)", 7 + 256, ' '},
        {"the blank at the 385th character", "Smith (" + piece + piece + piece + " d)", 7 + 384, ' '},
        // Control characters in the foreign address.
        {"the ORName's separator", "Smith (a\x1d" "b)", 8, '\x1d'},
        {"STX", "Smith (a\x02" "b)", 8, '\x02'},
        {"ETX", "Smith (a\x03" "b)", 8, '\x03'},
        {"the command field separator", "Smith (a\x1c" "b)", 8, '\x1c'},
        {"the wildcard's byte", "Smith (a\x1f" "b)", 8, '\x1f'},
        {"a separator after blanks", "Smith (a \x1d" "b)", 9, '\x1d'},
        // Outside the foreign address.
        {"a control byte after the foreign address", "Smith (abc) J\x01ones", 13, '\x01'},
        {"a separator before it", "Smith\x1d(abc)", 5, '\x1d'},
        {"a letter from 0x80 in it", "Smith (jo\xe9@x)", 9, '\xe9'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(string(c.what) + ": " + visible(c.typed));
        const int at = Upa_FindUncarried(c.typed.c_str());
        EXPECT_EQ(c.at, at);
        if (c.at >= 0) {
            if (at >= 0 && at < static_cast<int>(c.typed.size())) {
                EXPECT_EQ(c.refused, c.typed[static_cast<std::size_t>(at)]);
            }
            continue;
        }
        const string orName = parse(c.typed);
        EXPECT_EQ(visible(travelling(c.typed)), visible(carriedAddress(orName)));
        EXPECT_EQ(orName.find(" \x1d"), string::npos) << visible(orName);
        EXPECT_EQ(orName.find("\x1d "), string::npos) << visible(orName);
        // Shown and entered again, it is the same name.
        EXPECT_EQ(visible(orName), visible(parse(format(orName))));
    }
}

// Upa_FindUncarried and Upa_ParseName agree on every blank of a foreign
// address: one blank or two at every position of addresses around the
// piece boundaries pass exactly when the parse gives the address back, and
// the position refused is the first character lost.
TEST_F(NameCodec, TheCheckAndTheParseAgreeOnBlanks)
{
    for (const std::size_t length : {127u, 128u, 129u, 255u, 256u, 257u, 300u, 384u, 385u, 511u, 512u, 513u, 600u}) {
        for (std::size_t run = 1; run <= 2; ++run) {
            for (std::size_t pos = 0; pos < length; ++pos) {
                string foreign = address(length);
                for (std::size_t k = pos; k < pos + run && k < length; ++k) foreign[k] = ' ';
                const string typed = "Smith (" + foreign + ")";
                SCOPED_TRACE("length " + std::to_string(length) + ", " + std::to_string(run) + " blank(s) at " +
                             std::to_string(pos));
                const string carried = carriedAddress(parse(typed));
                const int at = Upa_FindUncarried(typed.c_str());
                if (carried == foreign) {
                    EXPECT_EQ(-1, at);
                    continue;
                }
                std::size_t lost = 0;
                while (lost < carried.size() && carried[lost] == foreign[lost]) ++lost;
                EXPECT_EQ(static_cast<int>(7 + lost), at);
            }
        }
    }
}

// A foreign address longer than its pieces hold would be cut: the name is
// refused at the first character past them, and said to be too long; what
// stands before that is looked at first.
TEST_F(NameCodec, AForeignAddressLongerThanItsPiecesIsRefused)
{
    struct Case {
        const char* what;
        string typed;
        int at;
        bool tooLong;
    };
    const string full = address(512);
    const std::vector<Case> cases = {
        {"512 characters", "Smith (" + full + ")", -1, false},
        {"512 characters without the closing parenthesis", "Smith (" + full, -1, false},
        {"513 characters", "Smith (" + full + "x)", 7 + 512, true},
        {"513 characters without the closing parenthesis", "Smith (" + full + "x", 7 + 512, true},
        {"600 characters, a separator past the pieces", "Smith (" + full + "abc\x1d" + string(85, 'z') + ")", 7 + 512, true},
        {"600 characters, a separator inside them", "Smith (ab\x1d" + address(597) + ")", 9, false},
        {"a long text after a short foreign address", "Smith (jo@example.com) " + string(600, 'J'), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool tooLong = !c.tooLong;
        EXPECT_EQ(c.at, Upa_FindUncarried(c.typed.c_str(), &tooLong));
        EXPECT_EQ(c.tooLong, tooLong);
        if (c.at < 0) {
            EXPECT_EQ(visible(travelling(c.typed)), visible(carriedAddress(parse(c.typed))));
        }
    }
}

// Every byte inside a foreign address: carried as typed (the newline
// character as the line break, the wildcard as 0x1F), or refused: the
// bytes that split or end a field of the ORName or of a server command,
// the wildcard's byte, and letters from 0x80.
TEST_F(NameCodec, EveryByteOfAForeignAddressIsCarriedOrRefused)
{
    for (int byte = 1; byte <= 0xff; ++byte) {
        const char c = static_cast<char>(byte);
        const string typed = string("Smith (ab") + c + "cd)";
        SCOPED_TRACE(visible(typed));
        const bool refused = byte == 0x02 || byte == 0x03 || byte == 0x1c || byte == 0x1d || byte == 0x1f || byte >= 0x80;
        const int at = Upa_FindUncarried(typed.c_str());
        if (refused) {
            EXPECT_EQ(9, at);
            continue;
        }
        EXPECT_EQ(-1, at);
        const string orName = parse(typed);
        EXPECT_EQ(visible(travelling(typed)), visible(carriedAddress(orName)));
        EXPECT_EQ(visible(orName), visible(parse(format(orName))));
    }
}
