// The full address logic without X: the field rules, the foreign address
// cut into four values, the wildcard, the composed name's limit, Cancel of a
// nested dialog and the refusals of the foreign dialog, run against the
// stand-in dialogs of fakedextadr.
#include <gtest/gtest.h>

#include "catalog.h"
#include "errrec.h"
#include "fakedextadr.h"
#include "gconfig.h"
#include "sdialogs.h"
#include "serror.h"
#include "sextaddr.h"
#include "uparse.h"
#include "vextaddr.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using fakedextadr::gAddr;
using fakedextadr::Showing;

namespace {

struct Shown {
    std::string text;
    std::string title;
};
std::vector<Shown> gErrors;
std::vector<std::string> gQuestions;
std::vector<std::string> gQuestionLabels;

void recordError(const char* message, const char* title, int)
{
    gErrors.push_back(Shown{message, title});
}

int recordQuestion(const char* question, const char* l1, const char* l2, const char* l3)
{
    gQuestions.emplace_back(question);
    gQuestionLabels.emplace_back(std::string(l1) + "|" + l2 + "|" + l3);
    return 1;
}

std::string orName(const std::string& display)
{
    char out[UPA_NAMESIZE];
    Upa_ParseName(display.c_str(), out);
    return out;
}

std::string display(const std::string& name)
{
    char out[UPA_DISPLAYSIZE];
    Upa_FormatName(name.c_str(), out);
    return out;
}

// The error box's text of a user-level message (set 10) with no low-level
// one.
template <typename... Args>
std::string shownError(int number, Args... args)
{
    char out[600];
    std::snprintf(out, sizeof out, Cat_Text(CAT_SET_ERRORS, number), args...);
    return std::string(out) + "\n";
}

std::string component(int field)
{
    return szNameComponents[field] != nullptr ? szNameComponents[field] : "";
}

std::array<std::string, SEX_COMPONENTS> components()
{
    std::array<std::string, SEX_COMPONENTS> out;
    for (int f = 0; f < SEX_COMPONENTS; ++f) out[static_cast<std::size_t>(f)] = component(f);
    return out;
}

class AddressLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = tGlobalConfig;
        tGlobalConfig.WildCardCharacter = '*';
        tGlobalConfig.NewLineCharacter = '\\';
        fakedextadr::reset();
        gErrors.clear();
        gQuestions.clear();
        gQuestionLabels.clear();
        Err_Clear();
        oldError_ = Ser_SetErrorBoxHook(recordError);
        oldQuestion_ = Sdg_SetQuestionHook(recordQuestion);
    }
    void TearDown() override
    {
        lSex_FreeComponents();
        lWex_FreeErrorTexts();
        Ser_SetErrorBoxHook(oldError_);
        Sdg_SetQuestionHook(oldQuestion_);
        tGlobalConfig = saved_;
    }

    // Edits the name in the full dialog as scripted; the text written back.
    std::string edit(const std::string& name, std::deque<Showing> full)
    {
        gAddr.scripts[SEX_FULL] = std::move(full);
        char text[SEX_NAMEBUFFER];
        std::snprintf(text, sizeof text, "%s", name.c_str());
        EXPECT_EQ(0, Sex_OpenAddresWin(text, SEX_FULL));
        return text;
    }

    // Fresh dialogs, with the components of a name shown as at the opening.
    void startEdit(const std::string& name)
    {
        // Built as the opening builds them, so that a test can work on the
        // components while no dialog runs.
        (void)Wex_InitAddressWindows();
        const std::string parsed = orName(name);
        std::size_t start = 0;
        for (int f = 0; f < SEX_COMPONENTS && start <= parsed.size(); ++f) {
            const std::size_t end = parsed.find('\x1d', start);
            const std::string part = parsed.substr(start, end == std::string::npos ? std::string::npos : end - start);
            ASSERT_EQ(0, lSex_PutStringInPart(f, part.c_str()));
            if (!part.empty() || f == 0) {
                ASSERT_EQ(0, lSex_SetField(f));
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }

    GlobalConfigRecord saved_{};
    SerErrorBoxHook oldError_ = nullptr;
    SdgQuestionHook oldQuestion_ = nullptr;
};

}  // namespace

// Every class of field, the country's cases, the lengths and the surname.
TEST(AddressFieldChecks, EveryClassAndLength)
{
    struct Case {
        int field;
        const char* text;
        int error;
    };
    const std::string surname40(40, 'S');
    const std::string surname41(41, 'S');
    const std::string value128(128, 'v');
    const std::string value129(129, 'v');
    const std::string foreign512(512, 'f');
    const std::string foreign513(513, 'f');
    const Case cases[] = {
        // The surname must be there; every other field may be empty.
        {0, nullptr, 3806},
        {0, "", 3806},
        {1, "", 0},
        {9, "", 0},
        {23, "", 0},
        // P: letters, digits, blank and ' ( ) + - / : = ? . ,
        {0, "O'Brien-Smith (Jr) +/:=?.,", 0},
        {0, surname40.c_str(), 0},
        {0, surname41.c_str(), 3805},
        {0, "Sm*th", 3801},
        {1, "Ann@", 3801},
        {2, "ABCDE", 0},
        {2, "ABCDEF", 3805},
        {3, "Jr", 0},
        {7, "Unit_4", 3801},
        {8, "Acme Corp.", 0},
        {11, "Private;", 3801},
        {14, "term:1/x=?", 0},
        {15, "FGNADR1", 0},
        {21, "RFC@822", 3801},
        {17, "TYPELONG9", 3805},
        // N: digits and blanks
        {12, "123 456", 0},
        {12, "12a", 3802},
        {12, "1234567890123456", 3805},
        {13, "12-3", 3802},
        // X: 7-bit, no control character
        {16, "user@example.com ~", 0},
        {18, "a\tb", 3803},
        {20, "caf\xc3\xa9", 3803},
        {22, "\x7f", 0},
        {16, value128.c_str(), 0},
        {16, value129.c_str(), 3805},
        // F: any 7-bit byte
        {23, "line one\nline two\t", 0},
        {23, "caf\xc3\xa9", 3803},
        {23, foreign512.c_str(), 0},
        {23, foreign513.c_str(), 3805},
        // S: one blank, two printable or three numeric characters
        {9, " ", 0},
        {9, "GB", 0},
        {9, "g'", 0},
        {9, "  ", 0},
        {9, "826", 0},
        {9, "82 ", 0},
        {9, "8A6", 3804},
        {9, "A", 3804},
        {9, "G@", 3804},
        {9, "ABCD", 3804},
        {9, "1234", 3804},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.field) + " '" + (c.text != nullptr ? c.text : "(null)") + "'";
        EXPECT_EQ(c.error, lSex_CheckField(c.text, c.field)) << label;
        const char* error = lSex_GetError(c.text, c.field);
        if (c.error == 0) {
            EXPECT_EQ(nullptr, error) << label;
        } else {
            ASSERT_NE(nullptr, error) << label;
            EXPECT_STREQ(Cat_Text(CAT_SET_ERRORS, c.error), error) << label;
        }
    }
    EXPECT_STREQ("You must enter a surname.", lSex_GetError("", 0));
    EXPECT_STREQ("Field is too long.", lSex_GetError(surname41.c_str(), 0));
}

// The rule table's maximum is read from its text, digits only.
TEST(AddressFieldChecks, LengthsComeFromTheRuleTable)
{
    struct Case {
        int field;
        int maximum;
    };
    for (const Case c : {Case{0, 40}, Case{1, 16}, Case{2, 5}, Case{3, 3}, Case{4, 32}, Case{8, 64}, Case{10, 16},
                         Case{12, 15}, Case{13, 32}, Case{14, 24}, Case{15, 8}, Case{16, 128}, Case{23, 512}}) {
        EXPECT_EQ(c.field, AvaFields[c.field].field);
        const std::string fits(static_cast<std::size_t>(c.maximum), '1');
        EXPECT_EQ(0, lSex_CheckFieldLen(fits.c_str(), c.field)) << c.field;
        EXPECT_EQ(3805, lSex_CheckFieldLen((fits + "1").c_str(), c.field)) << c.field;
    }
    // The country has no length of its own.
    EXPECT_EQ(0, lSex_CheckFieldLen("12345678", 9));
}

TEST(AddressCut, NeverInsideASequence)
{
    struct Case {
        const char* text;
        int cut;
        int expected;
    };
    const Case cases[] = {
        {"abcdef", 3, 3},
        {"abcdef", 9, 6},
        {"abc\xc3\xa9z", 4, 3},           // inside a 2-byte sequence
        {"abc\xc3\xa9z", 5, 5},           // after it
        {"ab\xe2\x82\xac", 4, 2},         // inside a 3-byte sequence
        {"ab\xe2\x82\xac", 3, 2},
        {"ab\x1b(Bcd", 3, 2},             // between ESC and its intermediate
        {"ab\x1b(Bcd", 4, 2},             // before the final byte
        {"ab\x1b(Bcd", 5, 5},             // after the final byte
        {"ab\x1b$)Ccd", 5, 2},
        {"a(b c", 4, 4},                  // intermediate bytes without an ESC
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, lSex_SafeCut(c.text, static_cast<int>(std::strlen(c.text)), c.cut))
            << c.text << " at " << c.cut;
    }
}

// An empty entry: every field empty, the surname marked.
TEST_F(AddressLogic, EmptyEntryMarksTheSurname)
{
    Showing look;
    look.ok = false;
    EXPECT_EQ("", edit("", {look}));
    ASSERT_EQ(1u, gAddr.seen[SEX_FULL].size());
    const auto& fields = gAddr.seen[SEX_FULL][0];
    ASSERT_EQ(8u, fields.size());
    EXPECT_TRUE(fields[0].marked);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        EXPECT_EQ("", fields[k].text) << k;
        if (k > 0) {
            EXPECT_FALSE(fields[k].marked) << k;
        }
    }
    EXPECT_EQ(1, gAddr.dialogs[SEX_X400].builds);
    EXPECT_EQ(1, gAddr.dialogs[SEX_FOREIGNDLG].builds);
    EXPECT_EQ(nullptr, szNameComponents[0]);
    EXPECT_TRUE(gErrors.empty());
}

// The fields are filled from the name; OK writes the edited name back in
// display form, Cancel leaves the text as it was.
TEST_F(AddressLogic, FieldsFromTheNameAndOKWritesItBack)
{
    Showing change;
    change.edits = {{5, "Marketing"}, {2, "Johnny"}};
    const std::string out = edit("John J. Smith Jr./Sales/Acme/US", {change});
    const auto& fields = gAddr.seen[SEX_FULL][0];
    EXPECT_EQ("Smith", fields[0].text);
    EXPECT_EQ("John", fields[1].text);
    EXPECT_EQ("J", fields[2].text);
    EXPECT_EQ("Jr", fields[3].text);
    EXPECT_EQ("Sales", fields[4].text);
    EXPECT_FALSE(fields[0].marked);
    EXPECT_EQ("Johnny J. Smith Jr. /Marketing/Acme/US", out);
    EXPECT_EQ(std::string("Smith\x1dJohnny\x1dJ\x1dJr\x1dMarketing\x1d\x1d\x1d\x1d" "Acme\x1dUS"), orName(out));
    // The X.400 fields were shown in their dialog.
    EXPECT_EQ("Acme", fakedextadr::text(SEX_X400, 1));
    EXPECT_EQ("US", fakedextadr::text(SEX_X400, 2));
    EXPECT_EQ(nullptr, szNameComponents[0]);  // freed after OK

    Showing cancel;
    cancel.edits = {{1, "Jones"}};
    cancel.ok = false;
    EXPECT_EQ("John J. Smith Jr./Sales/Acme/US", edit("John J. Smith Jr./Sales/Acme/US", {cancel}));
    EXPECT_EQ(2, gAddr.dialogs[SEX_FULL].builds);
}

// Errors mark the field and keep its text; they never stop OK.
TEST_F(AddressLogic, ErrorsAreMarkedAndDoNotStopOK)
{
    Showing wrong;
    wrong.edits = {{1, ""}, {3, "ABCDEFG"}};
    wrong.during = [] {
        EXPECT_TRUE(fakedextadr::marked(SEX_FULL, 1));
        EXPECT_TRUE(fakedextadr::marked(SEX_FULL, 3));
        EXPECT_STREQ("You must enter a surname.", Wex_GetErrorText(1, SEX_FULL));
        EXPECT_STREQ("Field is too long.", Wex_GetErrorText(3, SEX_FULL));
        EXPECT_EQ(nullptr, Wex_GetErrorText(2, SEX_FULL));
        // Mended, the mark goes.
        Wex_UserFieldChange(3, SEX_FULL, "AB");
        gAddr.dialogs[SEX_FULL].fields[2].text = "AB";
        EXPECT_FALSE(fakedextadr::marked(SEX_FULL, 3));
        EXPECT_EQ(nullptr, Wex_GetErrorText(3, SEX_FULL));
    };
    const std::string out = edit("Brown/Research", {wrong});
    EXPECT_EQ(std::string("\x1d\x1d" "AB\x1d\x1dResearch"), orName(out));
    // After the full dialog no error text is kept.
    for (int f = 0; f < SEX_FIELDS; ++f) EXPECT_EQ(nullptr, gszErrorStrings[f]) << f;
}

// A foreign address of 300 characters: three values of 128, 128 and 44
// characters typed FGNADR1 to FGNADR3; joined again in the foreign dialog.
TEST_F(AddressLogic, ForeignAddressIsCutIntoFourValues)
{
    startEdit("Smith");
    std::string address;
    for (int k = 0; address.size() < 300; ++k) address += static_cast<char>('a' + k % 26);
    address[200] = '@';
    // The bytes that frame commands never get in.
    Sex_UserFieldChange(SEX_FOREIGN, ("\x02" + address.substr(0, 150) + "\x1c\x1d" + address.substr(150) + "\x03").c_str());
    EXPECT_EQ(address.substr(0, 128), component(16));
    EXPECT_EQ(address.substr(128, 128), component(18));
    EXPECT_EQ(address.substr(256), component(20));
    EXPECT_EQ(44u, component(20).size());
    EXPECT_EQ(nullptr, szNameComponents[22]);
    EXPECT_EQ("FGNADR1", component(15));
    EXPECT_EQ("FGNADR2", component(17));
    EXPECT_EQ("FGNADR3", component(19));
    EXPECT_EQ(nullptr, szNameComponents[21]);
    // Shown: the types and values in the X.400 dialog, the whole in the
    // foreign one.
    EXPECT_EQ("FGNADR1", fakedextadr::text(SEX_X400, 8));
    EXPECT_FALSE(fakedextadr::marked(SEX_X400, 8));
    EXPECT_EQ(address.substr(0, 128), fakedextadr::text(SEX_X400, 9));
    EXPECT_EQ("FGNADR3", fakedextadr::text(SEX_X400, 12));
    EXPECT_EQ("", fakedextadr::text(SEX_X400, 14));
    EXPECT_EQ(address, fakedextadr::text(SEX_FOREIGNDLG, 1));
    EXPECT_FALSE(fakedextadr::marked(SEX_FOREIGNDLG, 1));

    // A shorter one empties the third value; the types stay.
    Sex_UserFieldChange(SEX_FOREIGN, "x@y.example");
    EXPECT_EQ("x@y.example", component(16));
    EXPECT_EQ(nullptr, szNameComponents[18]);
    EXPECT_EQ(nullptr, szNameComponents[20]);
    EXPECT_EQ("FGNADR3", component(19));
    // Beyond 512 characters nothing is kept.
    Sex_UserFieldChange(SEX_FOREIGN, std::string(600, 'z').c_str());
    EXPECT_EQ(128u, component(22).size());
    EXPECT_EQ("FGNADR4", component(21));
    EXPECT_EQ(std::string(512, 'z'), fakedextadr::text(SEX_FOREIGNDLG, 1));
}

// The whole road of a 300-character foreign address: typed in the foreign
// dialog, written back in display form, parsed again into the same values.
TEST_F(AddressLogic, ForeignAddressTravelsInTheComposedName)
{
    const std::string address = std::string(150, 'p') + "@" + std::string(149, 'q');
    Showing full;
    full.during = [&] {
        Showing foreign;
        foreign.edits = {{1, address}};
        gAddr.scripts[SEX_FOREIGNDLG].push_back(foreign);
        EXPECT_EQ(1, Sex_OpenSubWindow(SEX_FOREIGNDLG));
    };
    const std::string out = edit("Smith", {full});
    const std::string expected = std::string("Smith") + std::string(15, '\x1d') + "FGNADR1\x1d" +
                                 address.substr(0, 128) + "\x1d" "FGNADR2\x1d" + address.substr(128, 128) +
                                 "\x1d" "FGNADR3\x1d" + address.substr(256);
    EXPECT_EQ(expected, orName(out));
    EXPECT_NE(std::string::npos, out.find("(" + address + ")")) << out;
}

// The configured wildcard character is what the user edits; it travels as
// 0x1F in the composed name, in any field.
TEST_F(AddressLogic, WildcardRoundTrip)
{
    tGlobalConfig.WildCardCharacter = '%';
    Showing full;
    full.during = [] {
        EXPECT_EQ("Smi%", fakedextadr::text(SEX_FULL, 1));
        Showing x400;
        x400.edits = {{1, "Ac%e"}};
        gAddr.scripts[SEX_X400].push_back(x400);
        EXPECT_EQ(1, Sex_OpenSubWindow(SEX_X400));
    };
    const std::string out = edit("Smi%", {full});
    const std::string expected = std::string("Smi\x1f\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d" "Ac\x1f" "e");
    EXPECT_EQ(expected, orName(out));
    EXPECT_EQ(display(expected), out);
    EXPECT_EQ(2, std::count(out.begin(), out.end(), '%'));
}

// A name whose composed form passes 936 characters: the composition cuts it
// there, and OK is refused, naming the field where the cut would fall, so
// that no field is lost; shortened, it is accepted.
TEST_F(AddressLogic, ComposedNameIsCutAt936)
{
    Showing full;
    full.edits = {{1, std::string(500, 'a')}, {5, std::string(500, 'b')}, {6, "Kept"}};
    full.during = [] {
        char composed[SEX_NAMEBUFFER];
        EXPECT_EQ(936, lSex_ComposeName(composed));
        EXPECT_EQ(std::string(500, 'a') + std::string(4, '\x1d') + std::string(432, 'b'), composed);
    };
    Showing shortened;
    shortened.edits = {{5, std::string(30, 'b')}};
    const std::string out = edit("Smith", {full, shortened});
    ASSERT_EQ(1u, gErrors.size());
    EXPECT_EQ(shownError(3809, 936, "Org Unit 1"), gErrors[0].text);
    EXPECT_EQ(2u, gAddr.shown.size());
    // Shown again as the user left it.
    EXPECT_EQ(std::string(500, 'b'), gAddr.seen[SEX_FULL][1][4].text);
    EXPECT_EQ(std::string(500, 'a') + "\x1d\x1d\x1d\x1d" + std::string(30, 'b') + "\x1dKept", orName(out));
}

// The display form of the composed name must fit the caller's buffer too;
// the composition's own safety cut (which never happens after the check of
// OK) stays within the buffer and never splits a multi-byte sequence.
TEST_F(AddressLogic, DisplayFormAlwaysFitsTheBuffer)
{
    struct Case {
        std::vector<std::pair<int, std::string>> components;
        std::string expected;
    };
    const std::string s(400, 's');
    const std::string u = std::string(600, 'u');
    std::string wide;
    while (wide.size() < 940) wide += "\xc3\xa9";
    const Case cases[] = {
        // Composed 936 with a partial unit; its display form would be 938.
        {{{0, s}, {2, "J"}, {3, "Jr"}, {4, u}}, display(s + "\x1d\x1dJ\x1dJr")},
        // One field only: cut within, leaving room for its blank.
        {{{0, std::string(940, 'w')}}, std::string(935, 'w') + " "},
        {{{0, wide}}, wide.substr(0, 934) + " "},
    };
    for (const Case& c : cases) {
        lSex_FreeComponents();
        for (const auto& [field, text] : c.components) ASSERT_EQ(0, lSex_PutStringInPart(field, text.c_str()));
        char composed[SEX_NAMEBUFFER];
        (void)lSex_ComposeName(composed);
        char out[SEX_NAMEBUFFER];
        lSex_FitDisplay(composed, out);
        EXPECT_LE(std::strlen(out), 936u);
        EXPECT_EQ(c.expected, out);
        // OK refuses such a name instead.
        gErrors.clear();
        EXPECT_EQ(1, lSex_CheckName());
        EXPECT_EQ(1u, gErrors.size());
    }
}

// The limit is on the name written back: display forms of 935 and 936
// characters are written back whole, 937 and 1,000 are refused.
TEST_F(AddressLogic, NameLengthBoundary)
{
    struct Case {
        std::size_t displayLength;
        const char* namedField;  // nullptr: accepted
    };
    for (const Case c : {Case{935, nullptr}, Case{936, nullptr}, Case{937, "Surname"}, Case{1000, "Surname"}}) {
        SCOPED_TRACE(c.displayLength);
        fakedextadr::reset();
        gErrors.clear();
        // "G " + surname + " ".
        const std::string surname(c.displayLength - 3, 's');
        Showing full;
        full.edits = {{1, surname}, {2, "G"}};
        const std::string out = edit("Smith", {full});
        if (c.namedField == nullptr) {
            EXPECT_TRUE(gErrors.empty());
            EXPECT_EQ(c.displayLength, out.size());
            EXPECT_EQ(surname + "\x1dG", orName(out));
        } else {
            EXPECT_EQ("Smith", out);
            EXPECT_EQ(1u, gErrors.size());
            if (!gErrors.empty()) {
                EXPECT_EQ(shownError(3809, 936, c.namedField), gErrors[0].text);
            }
        }
    }
}

// Cancel in the X.400 dialog puts every component back; opened again, the
// dialog shows the components, not the cancelled texts.
TEST_F(AddressLogic, CancelOfTheX400DialogRestoresEveryComponent)
{
    Showing full;
    std::array<std::string, SEX_COMPONENTS> before;
    full.during = [&] {
        before = components();
        Showing x400;
        x400.edits = {{1, "Globex"}, {2, "X"}, {3, "ADMD"}, {5, "1234"}, {8, "RFC822"}, {9, "a@b"}, {15, "z"}};
        x400.during = [] {
            EXPECT_EQ("Globex", component(8));
            EXPECT_EQ("RFC822", component(15));
            EXPECT_TRUE(fakedextadr::marked(SEX_X400, 2));
            EXPECT_EQ("FGNADR4", component(21));
        };
        x400.ok = false;
        gAddr.scripts[SEX_X400].push_back(x400);
        EXPECT_EQ(0, Sex_OpenSubWindow(SEX_X400));
        EXPECT_EQ(before, components());
        EXPECT_EQ(nullptr, Wex_GetErrorText(2, SEX_X400));
        // Opened again: it shows what is stored.
        EXPECT_EQ(0, Sex_OpenSubWindow(SEX_X400));
        const auto& seen = gAddr.seen[SEX_X400].back();
        EXPECT_EQ("Acme", seen[0].text);
        EXPECT_EQ("US", seen[1].text);
        EXPECT_FALSE(seen[1].marked);
        for (std::size_t k = 2; k < seen.size(); ++k) EXPECT_EQ("", seen[k].text) << k;
    };
    // Nothing changed in the end: the entry keeps its text.
    const std::string out = edit("John J. Smith Jr./Sales/Acme/US", {full});
    EXPECT_EQ("John J. Smith Jr./Sales/Acme/US", out);
    EXPECT_EQ("Acme", before[8]);
}

// The foreign dialog is refused while X.400 fields are present (2801) or an
// attribute type that is not a foreign-address type is set (2803).
TEST_F(AddressLogic, ForeignDialogRefusals)
{
    struct Case {
        std::string name;
        int field;
        std::string value;
        int question;  // 0: the dialog opens
    };
    const Case cases[] = {
        {"Smith/Unit/Acme", -1, "", 2801},
        {"Smith", 9, "GB", 2801},
        {"Smith", 14, "T1", 2801},
        {"Smith", 17, "RFC822", 2803},
        {"Smith", 15, "fgnadr1", 0},
        {"Smith", 16, "a@b", 0},
        {"Smith/Unit", -1, "", 0},
    };
    for (const Case& c : cases) {
        fakedextadr::reset();
        gQuestions.clear();
        gQuestionLabels.clear();
        startEdit(c.name);
        if (c.field >= 0) Sex_UserFieldChange(c.field, c.value.c_str());
        const int result = Sex_OpenSubWindow(SEX_FOREIGNDLG);
        if (c.question != 0) {
            EXPECT_EQ(-1, result) << c.name << " " << c.field;
            ASSERT_EQ(1u, gQuestions.size()) << c.name << " " << c.field;
            EXPECT_EQ(Cat_Text(CAT_SET_UI, c.question), gQuestions[0]);
            EXPECT_EQ("OK||", gQuestionLabels[0]);
            EXPECT_TRUE(gAddr.shown.empty());
        } else {
            EXPECT_EQ(0, result) << c.name << " " << c.field;
            EXPECT_TRUE(gQuestions.empty());
            EXPECT_EQ(std::vector<int>{SEX_FOREIGNDLG}, gAddr.shown);
        }
        lSex_FreeComponents();
    }
    EXPECT_STREQ("There are X400 fields present.\n\nThey must be removed before entering a foreign address.",
                 Cat_Text(CAT_SET_UI, 2801));
}

// A foreign address edited and cancelled leaves the values and types as
// they were; the foreign dialog opened again shows the stored address.
TEST_F(AddressLogic, CancelOfTheForeignDialogRestores)
{
    startEdit("Smith (old@host)");
    Showing foreign;
    foreign.edits = {{1, std::string(200, 'n')}};
    foreign.ok = false;
    gAddr.scripts[SEX_FOREIGNDLG].push_back(foreign);
    EXPECT_EQ(0, Sex_OpenSubWindow(SEX_FOREIGNDLG));
    EXPECT_EQ("old@host", component(16));
    EXPECT_EQ(nullptr, szNameComponents[17]);
    EXPECT_EQ(nullptr, szNameComponents[18]);
    EXPECT_EQ("", fakedextadr::text(SEX_X400, 10));
    EXPECT_EQ(0, Sex_OpenSubWindow(SEX_FOREIGNDLG));
    EXPECT_EQ("old@host", gAddr.seen[SEX_FOREIGNDLG].back()[0].text);
}

TEST(AddressBridge, DialogFieldNumbers)
{
    struct Case {
        int dialogField;
        int kind;
        int field;
    };
    for (const Case c : {Case{1, 1, 0}, Case{8, 1, 7}, Case{9, 1, 255}, Case{0, 1, 255}, Case{1, 2, 8},
                         Case{15, 2, 22}, Case{16, 2, 255}, Case{1, 3, 23}, Case{2, 3, 255}, Case{1, 4, 255}}) {
        EXPECT_EQ(c.field, lWex_ConvertFieldNo(c.dialogField, c.kind)) << c.dialogField << "/" << c.kind;
    }
    EXPECT_EQ(-2, Wex_SetField(24, "x", nullptr));
    EXPECT_EQ(-2, Wex_SetField(-1, "x", nullptr));
}

// Every field of the three dialogs with the characters of its class that
// the one-line form finds hard (its separators and substitutes, the newline
// character, blanks at the ends, the wildcard, ISO 8859-1 and UTF-8
// letters): typed, OK, the text written back parsed as the server gets it
// gives the field exactly as typed; or OK is refused with the field and
// the character named, and the entry is left as it was. Characters are
// named as the program's single-byte ISO 8859-1 counts them: the bytes of
// a UTF-8 letter are two characters.
TEST_F(AddressLogic, EveryFieldReachesTheServerAsTypedOrIsRefused)
{
    struct Case {
        std::vector<std::pair<int, std::string>> fields;  // field number, text typed
        // Refused: the field named, the character described, its position.
        const char* named = nullptr;
        const char* character = nullptr;
        int position = 0;
    };
    const std::string piece127(127, 'p');
    const std::string piece128(128, 'q');
    const std::vector<Case> cases = {
        // Full dialog.
        {{{4, "Ops (EU)"}, {8, "Acme"}}},
        {{{4, "R/D"}, {8, "Acme"}}},
        {{{4, "Sales,UK"}}},
        {{{4, "Dept. A"}}},
        {{{5, "a,b/c(d)"}, {6, "x y.z"}}},
        {{{1, "Mary Ann"}, {2, "J.K"}, {3, "Jr"}}},
        {{{0, "Smi*"}, {4, "Sal*"}}},
        {{{0, "Smith"}, {1, "John "}, {2, "K"}}, "Given Name", "\" \" (0x20)", 5},
        {{{0, "Smith "}, {4, "Sales"}}, "Surname", "\" \" (0x20)", 6},
        {{{4, " Sales"}}, "Org Unit 1", "\" \" (0x20)", 1},
        {{{7, "Dev "}, {8, "Acme"}}, "Org Unit 4", "\" \" (0x20)", 4},
        {{{0, "M\xfcller"}}, "Surname", "\"\xfc\" (0xFC)", 2},
        {{{1, "J\xc3\xbcrgen"}}, "Given Name", "\"\xc3\" (0xC3)", 2},
        {{{5, "Z\xfcrich"}}, "Org Unit 2", "\"\xfc\" (0xFC)", 2},
        {{{0, "a_b"}}, "Surname", "\"_\" (0x5F)", 2},
        {{{4, "a|b"}}, "Org Unit 1", "\"|\" (0x7C)", 2},
        // X.400 dialog.
        {{{8, "Acme"}, {9, "GB"}, {10, "ADMD"}, {11, "PRMD"}, {12, "123"}, {13, "45"}, {14, "T 1"}}},
        {{{8, "Acme"}, {9, "826"}}},
        {{{8, "Acme"}, {9, " "}}, "Country", "\" \" (0x20)", 1},
        {{{8, "Acme "}, {9, "GB"}}, "Org Name", "\" \" (0x20)", 5},
        {{{8, "Acme"}, {15, "RFC822"}, {16, "a(b)c/d,e.f g'x"}}},
        {{{8, "Acme"}, {15, "RFC822"}, {16, "CORP\\jdoe"}}},
        {{{8, "Acme"}, {15, "RFC822"}, {16, "Sm*th"}}},
        {{{8, "Acme"}, {15, "RFC822"}, {16, "john_doe@x.org"}}, "Value 1", "\"_\" (0x5F)", 5},
        {{{8, "Acme"}, {17, "RFC822"}, {18, "a!b;c{d|e}f"}}, "Value 2", "\"!\" (0x21)", 2},
        {{{8, "Acme"}, {15, "RFC822"}, {16, " x"}}, "Value 1", "\" \" (0x20)", 1},
        {{{8, "Acme"}, {15, "RFC822"}, {16, "j\xe9@x"}}, "Value 1", "\"\xe9\" (0xE9)", 2},
        // Attribute values with foreign-address types are the foreign address.
        {{{16, "x_y@z!a;b{c}|d"}}},
        {{{16, "CORP\\jdoe@host"}}, "Foreign Address", "\"\\\" (0x5C)", 5},
        // Foreign dialog.
        {{{23, "a_b!c;d{e}|f(g)h,i.j/k"}}},
        {{{23, "line1\nline2\ttab"}}},
        {{{23, "jo*@host"}}},
        {{{23, "(a(b)c)"}}},
        {{{23, piece127 + "x" + piece128}}},
        {{{23, "CORP\\jdoe@host"}}, "Foreign Address", "\"\\\" (0x5C)", 5},
        {{{23, " lead@host"}}, "Foreign Address", "\" \" (0x20)", 1},
        {{{23, " lead@host"}, {0, "Lee"}}, "Foreign Address", "\" \" (0x20)", 1},
        {{{23, piece127 + " " + piece128}}, "Foreign Address", "\" \" (0x20)", 128},
        {{{23, piece128 + " x"}}, "Foreign Address", "\" \" (0x20)", 129},
        {{{23, "j\xe9@host"}}, "Foreign Address", "\"\xe9\" (0xE9)", 2},
        {{{23, "j\xc3\xa9@host"}}, "Foreign Address", "\"\xc3\" (0xC3)", 2},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& [field, text] : c.fields) what += std::to_string(field) + "=[" + text + "] ";
        SCOPED_TRACE(what);
        fakedextadr::reset();
        gErrors.clear();
        Showing full;
        Showing x400;
        Showing foreign;
        for (const auto& [field, text] : c.fields) {
            if (field < 8) full.edits.emplace_back(field + 1, text);
            else if (field < SEX_FOREIGN) x400.edits.emplace_back(field - 7, text);
            else foreign.edits.emplace_back(1, text);
        }
        full.during = [&] {
            if (!x400.edits.empty()) {
                gAddr.scripts[SEX_X400].push_back(x400);
                EXPECT_EQ(1, Sex_OpenSubWindow(SEX_X400));
            }
            if (!foreign.edits.empty()) {
                gAddr.scripts[SEX_FOREIGNDLG].push_back(foreign);
                EXPECT_EQ(1, Sex_OpenSubWindow(SEX_FOREIGNDLG));
            }
        };
        const std::string out = edit("Smith", {full});
        if (c.named != nullptr) {
            EXPECT_EQ("Smith", out);
            EXPECT_EQ(1u, gErrors.size());
            if (!gErrors.empty()) {
                EXPECT_EQ(shownError(3808, c.named, c.character, c.position), gErrors[0].text);
            }
            continue;
        }
        EXPECT_TRUE(gErrors.empty()) << (gErrors.empty() ? "" : gErrors[0].text);
        // What the server gets for the entry.
        const std::string received = orName(out);
        std::vector<std::string> got(SEX_COMPONENTS);
        std::size_t start = 0;
        for (int f = 0; f < SEX_COMPONENTS && start <= received.size(); ++f) {
            const std::size_t end = received.find('\x1d', start);
            got[static_cast<std::size_t>(f)] = received.substr(start, end == std::string::npos ? end : end - start);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        auto travelled = [](std::string text) {
            std::replace(text.begin(), text.end(), '*', '\x1f');
            std::replace(text.begin(), text.end(), '\n', '\x0a');
            return text;
        };
        for (const auto& [field, text] : c.fields) {
            if (field == SEX_FOREIGN || (field >= 16 && got[15].rfind("FGNADR", 0) == 0 && got[8].empty())) {
                EXPECT_EQ(travelled(text), got[16] + got[18] + got[20] + got[22]) << out;
            } else {
                EXPECT_EQ(travelled(text), got[static_cast<std::size_t>(field)]) << field << ": " << out;
            }
        }
    }
}

// OK without an edit leaves the entry's text exactly as it was, in every
// form of name, also those whose display form would be another text.
TEST_F(AddressLogic, OKWithoutAnEditKeepsTheName)
{
    std::string longName = "Smith/";
    for (std::string unit = "Unit_6,"; longName.size() + unit.size() <= 936;
         unit = "Unit_" + std::to_string(longName.size()) + ",") {
        longName += unit;
    }
    const std::string names[] = {
        "John Smith",
        "John J. Smith Jr./Sales/Acme/US",
        "Smith/Sales/Acme (x_y@z)",
        "Smith (CORP\\jdoe@host)",
        "Smith/Ops (EU)",
        "Mary_Ann Smith /Dept. A,B_C/Acme/GB/ADMD///////RFC822/a!b",
        " (" + std::string(300, 'f') + ")",
        "Smi*/Sal*",
        "J\xfcrgen M\xfcller",
        longName,
        std::string(936, 'w'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 60));
        fakedextadr::reset();
        gErrors.clear();
        EXPECT_EQ(name, edit(name, {Showing{}}));
        EXPECT_TRUE(gErrors.empty());
    }
}
