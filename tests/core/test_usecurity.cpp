// Tests of the access file (usecurity): who is admitted, which names are
// preset and locked, and the messages shown for bad lines. Each case writes a
// small access file into a temporary site folder; the "User" lines name the
// login of the user running the test, as Isy_GetUserLogin gives it. The
// error display is replaced by a recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "catalog.h"
#include "corefixtures.h"
#include "errrec.h"
#include "gconfig.h"
#include "isystem.h"
#include "sessionlink.h"
#include "usecurity.h"

namespace {

using coretest::TempDir;
using std::string;

// One message shown through the error display.
struct ShownError {
    // Each field is copied from tGlobalError at the moment the error display is called, before
    // recordError clears it.
    int userNumber;
    string userText;
    int lowNumber;
};

// Holds the messages in the order they were shown. It is emptied in SetUp, in TearDown and before
// each table case, so a case sees only its own messages.
std::vector<ShownError> gShown;

// Installed as the error display. It copies and then clears tGlobalError, so each message starts
// from an empty record. A table case's final check that userNumber is 0 therefore fails if some
// error was set but never displayed.
void recordError()
{
    gShown.push_back({tGlobalError.userNumber, tGlobalError.userText, tGlobalError.lowNumber});
    Err_Clear();
}

// Reduces the record to message numbers in display order, so a case can compare against a list
// such as {3901, 3902, 3903}.
std::vector<int> shownNumbers()
{
    std::vector<int> numbers;
    for (const ShownError& shown : gShown) numbers.push_back(shown.userNumber);
    return numbers;
}

// Replaces "{login}" with the login.
string withLogin(string text, const string& login)
{
    // The search resumes just past the inserted login, so a login that itself contains "{login}"
    // is not replaced again. Example: "User: {login} x" with login "jd" gives a match at 6, the
    // replacement moves at to 8, and the next search finds nothing.
    for (std::size_t at = text.find("{login}"); at != string::npos; at = text.find("{login}", at)) {
        // 7 is the length of "{login}".
        text.replace(at, 7, login);
        at += login.size();
    }
    return text;
}

class AccessFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test may change tGlobalConfig, so the caller's configuration is saved here and
        // restored in TearDown. Each test starts from the defaults.
        savedConfig_ = tGlobalConfig;
        tGlobalConfig = Sco_DefaultConfiguration();
        Cat_Close();
        Err_Clear();
        gShown.clear();
        // Csv_Install returns the services it replaces, and TearDown puts them back. Only the
        // first slot, the error display, is given a function here.
        savedServices_ = Csv_Install(SessionServices{recordError, nullptr, nullptr});
        // Points the site directory at the temporary folder, so the "access" file written by
        // writeAccessFile is the one Use_GetUserName reads.
        Isy_SetSiteDirectory(site_.path().c_str());
        char login[ISY_LOGINMAX];
        // The login comes from the same call the code under test matches User lines against, so
        // "{login}" always names this user.
        Isy_GetUserLogin(login);
        login_ = login;
    }
    void TearDown() override
    {
        // TearDown undoes SetUp's changes: site directory, services, then configuration.
        Isy_SetSiteDirectory(nullptr);
        Csv_Install(savedServices_);
        tGlobalConfig = savedConfig_;
        Err_Clear();
        gShown.clear();
    }

    void writeAccessFile(const string& text)
    {
        // A fatal assertion in a void helper returns only from the helper, so a failed write is
        // reported but the calling loop goes on to its checks.
        ASSERT_TRUE(coretest::writeFile(site_ / "access", withLogin(text, login_)));
    }
    // The table tests run many cases inside one test, so the configuration, pending error and
    // recorder are reset between cases. The access file is simply overwritten by the next write.
    void resetForNextCase()
    {
        tGlobalConfig = Sco_DefaultConfiguration();
        Err_Clear();
        gShown.clear();
    }

    TempDir site_;
    string login_;

private:
    GlobalConfigRecord savedConfig_{};
    SessionServices savedServices_{};
};

// result is the expected return of Use_GetUserName: 0 admits (as USE_ADMITTED in ReadingIsTraced
// shows for the same file), 1 admits with preset names, 2 refuses. accessLevel -1 means no valid
// AccessLevel line was taken. shown lists the expected message numbers in order.
struct AccessCase {
    const char* what;
    string file;  // "{login}" stands for this user's login
    int result;
    int accessLevel;
    int namesLocked;
    string userName;
    string serverName;
    std::vector<int> shown;
};

TEST_F(AccessFile, WhoIsAdmittedAndWhichNamesArePreset)
{
    // Both names are longer than USE_NAMEMAX, so the last case checks the cut. For a short login
    // the User line stays under 255 characters: the 105-character server plus the 110-character
    // name plus quotes and "User: ".
    const string longUser(110, 'u');  // the line stays within 255 characters
    const string longServer(105, 's');
    const std::vector<AccessCase> cases = {
        {"level 0 first admits everybody and ignores what follows",
         "AccessLevel: 0\nUser: {login} mailhost \"Doe John\"\nno colon here\n", 0, 0, 0, "", "", {}},
        {"level 2 with this login's User line presets and locks the names",
         "AccessLevel: 2\nUser: someoneelse otherhost \"Else Some\"\nUser: {login} mailhost \"Doe John\"\n",
         1, 2, 1, "Doe John", "mailhost", {}},
        {"level 2 without this login's User line refuses",
         "AccessLevel: 2\nUser: someoneelse otherhost \"Else Some\"\n", 2, 2, 0, "", "", {}},
        {"level 1 with this login's User line presets and locks the names",
         "AccessLevel: 1\nUser: {login} mailhost \"Doe John\"\n", 1, 1, 1, "Doe John", "mailhost", {}},
        {"level 1 without this login's User line admits without preset names",
         "AccessLevel: 1\nUser: someoneelse otherhost \"Else Some\"\n", 0, 1, 0, "", "", {}},
        {"the first User line of this login wins",
         "AccessLevel: 1\nUser: {login} first \"First\"\nUser: {login} second \"Second\"\n",
         1, 1, 1, "First", "first", {}},
        {"the closing quote is optional", "AccessLevel: 2\nUser: {login} mailhost \"Doe John\n",
         1, 2, 1, "Doe John", "mailhost", {}},
        {"comments, empty lines and indentation are skipped",
         "# site access\n\n   AccessLevel: 2\n# users\n\tUser: {login} mailhost \"Doe\"\n", 1, 2, 1, "Doe", "mailhost", {}},
        {"unknown keywords are ignored", "Colour: blue\nAccessLevel: 1\n", 0, 1, 0, "", "", {}},
        {"keywords are compared with case", "accesslevel: 1\n", 2, -1, 0, "", "", {}},
        {"no AccessLevel line refuses", "User: someoneelse otherhost \"Else Some\"\n", 2, -1, 0, "", "", {}},
        {"an empty file refuses", "", 2, -1, 0, "", "", {}},
        {"this login's User line before the AccessLevel line ends the reading and refuses",
         "User: {login} mailhost \"Doe John\"\nAccessLevel: 1\n", 2, -1, 0, "Doe John", "mailhost", {}},
        {"value 3 is out of range and leaves the level unset", "AccessLevel: 3\n", 2, -1, 0, "", "", {3902}},
        {"a negative value is out of range", "AccessLevel: -1\n", 2, -1, 0, "", "", {3902}},
        {"a value beyond int is out of range", "AccessLevel: 99999999999999999999\n", 2, -1, 0, "", "", {3902}},
        {"a later valid AccessLevel line after an out-of-range one counts",
         "AccessLevel: 3\nAccessLevel: 1\n", 0, 1, 0, "", "", {3902}},
        {"a second AccessLevel line is a duplicate and the first level stays",
         "AccessLevel: 1\nAccessLevel: 2\n", 0, 1, 0, "", "", {3903}},
        {"a line without a colon is badly formatted and reading goes on",
         "AccessLevel 1\nAccessLevel: 2\n", 2, 2, 0, "", "", {3901}},
        {"an AccessLevel without a number is badly formatted", "AccessLevel: two\n", 2, -1, 0, "", "", {3901}},
        {"an empty value is badly formatted", "AccessLevel:\nAccessLevel: 0\n", 0, 0, 0, "", "", {3901}},
        {"another login's User line with two parts is badly formatted",
         "AccessLevel: 1\nUser: someoneelse otherhost\n", 0, 1, 0, "", "", {3901}},
        {"this login's User line with two parts is badly formatted and not taken",
         "AccessLevel: 2\nUser: {login} mailhost\n", 2, 2, 0, "", "", {3901}},
        {"an empty quoted name is badly formatted", "AccessLevel: 2\nUser: {login} mailhost \"\"\n",
         2, 2, 0, "", "", {3901}},
        {"every bad line is shown in turn", "junk\nAccessLevel: 5\nAccessLevel: 1\nAccessLevel: 2\n",
         0, 1, 0, "", "", {3901, 3902, 3903}},
        {"names are cut to 100 characters",
         "AccessLevel: 2\nUser: {login} " + longServer + " \"" + longUser + "\"\n",
         1, 2, 1, longUser.substr(0, USE_NAMEMAX), longServer.substr(0, USE_NAMEMAX), {}},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetForNextCase();
        writeAccessFile(c.file);
        // Reads the access file from the site directory and fills tGlobalConfig as a side effect;
        // the next lines check those fields.
        EXPECT_EQ(Use_GetUserName(), c.result);
        EXPECT_EQ(tGlobalConfig.AccessLevel, c.accessLevel);
        EXPECT_EQ(tGlobalConfig.NamesLocked, c.namesLocked);
        EXPECT_EQ(string(tGlobalConfig.UserName), c.userName);
        EXPECT_EQ(string(tGlobalConfig.ServerName), c.serverName);
        EXPECT_EQ(shownNumbers(), c.shown);
        // Each shown message must carry the catalog text for its number and no low-level number.
        for (const ShownError& shown : gShown) {
            EXPECT_EQ(shown.userText, Cat_Text(CAT_SET_ERRORS, shown.userNumber));
            EXPECT_EQ(shown.lowNumber, 0);
        }
        EXPECT_EQ(tGlobalError.userNumber, 0) << "every message is shown and cleared";
    }
}

TEST_F(AccessFile, MissingFileRefusesWithAMessage)
{
    // NamesLocked is set first, to show that a failed open clears it rather than leaving it alone.
    tGlobalConfig.NamesLocked = 1;
    EXPECT_EQ(Use_GetUserName(), USE_REFUSED);
    // SetUp writes no access file, so the open fails and only 3904 is shown.
    EXPECT_EQ(shownNumbers(), std::vector<int>{3904});
    EXPECT_EQ(tGlobalConfig.NamesLocked, 0);
    EXPECT_EQ(tGlobalConfig.AccessLevel, -1);
}

// The messages and keywords as the administrator's guide quotes them.
TEST_F(AccessFile, MessagesAndKeywords)
{
    // The texts are compared exactly, including the blank line and the line break inside each
    // message.
    const std::vector<std::pair<int, string>> errors = {
        {3901, "The access file is formatted incorrectly.\n\nContact your system administrator or\n"
               "see the Amberlin Client Technical Guide."},
        {3902, "The access file contains out of range values.\n\nContact your system administrator or\n"
               "rsee the Amberlin Client Technical Guide."},
        {3903, "The access file contains duplicate user name entries.\n\nContact your system administrator or\n"
               "see the Amberlin Client Technical Guide."},
        {3904, "Unable to open the access file.\n\nContact your system administrator or\n"
               "see the Amberlin Client Technical Guide."},
    };
    for (const auto& [number, text] : errors) {
        SCOPED_TRACE(number);
        EXPECT_EQ(string(Cat_Text(CAT_SET_ERRORS, number)), text);
    }
    // The two keywords an access line is checked for are themselves catalog texts in the UI set.
    EXPECT_STREQ(Cat_Text(CAT_SET_UI, 2901), "AccessLevel");
    EXPECT_STREQ(Cat_Text(CAT_SET_UI, 2902), "User");
}

// One line at a time, with outputs of exactly the documented size.
TEST_F(AccessFile, InterpretingOneLine)
{
    struct Case {
        const char* what;
        string line;
        string userName;    // "-" when the outputs stay untouched
        string serverName;
        int accessLevel;
        std::vector<int> shown;
    };
    // Both are longer than USE_FIELDMAX. For the cut user name, the value after "User: " is login
    // + " mailhost \"" + u300. With login "jd" that prefix is 13 characters, so the name keeps
    // USE_FIELDMAX - 13 characters.
    const string u300(300, 'u');
    const string k300(300, 'k');
    const std::vector<Case> cases = {
        {"this login's User line", "User: {login} mailhost \"Doe John\"", "Doe John", "mailhost", -1, {}},
        {"blanks between the parts", "User:   {login}\t mailhost   \"Doe  John\"", "Doe  John", "mailhost", -1, {}},
        {"another login's User line", "User: {login}x mailhost \"Doe John\"", "-", "-", -1, {}},
        {"the level", "AccessLevel: 2", "-", "-", 2, {}},
        {"the level with text after it", "AccessLevel: 1 or so", "-", "-", 1, {}},
        {"text after a second colon is not read", "AccessLevel: 1:2", "-", "-", 1, {}},
        {"a colon first", ": 1", "-", "-", -1, {3901}},
        {"an empty line", "", "-", "-", -1, {3901}},
        // The value is cut to the field size first, and the name with it.
        {"a long user name is cut with the value", "User: {login} mailhost \"" + u300 + "\"",
         u300.substr(0, USE_FIELDMAX - (login_ + " mailhost \"").size()), "mailhost", -1, {}},
        {"a keyword longer than the field size", k300 + ": 1", "-", "-", -1, {3901}},
        {"a value longer than the field size", "AccessLevel: " + string(300, '1'), "-", "-", -1, {3902}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetForNextCase();
        // The buffers are exactly USE_FIELDSIZE bytes and preset to "-", so an output the line
        // does not set is visible as "-".
        std::vector<char> userName(USE_FIELDSIZE, '\0');
        std::vector<char> serverName(USE_FIELDSIZE, '\0');
        std::strcpy(userName.data(), "-");
        std::strcpy(serverName.data(), "-");
        // Takes the line, the login and two output buffers. The level goes to
        // tGlobalConfig.AccessLevel and errors go to the installed display, which is why both are
        // checked below.
        lUse_InterpretAccessLine(withLogin(c.line, login_).c_str(), login_.c_str(), userName.data(),
                                 serverName.data());
        EXPECT_EQ(string(userName.data()), c.userName);
        EXPECT_EQ(string(serverName.data()), c.serverName);
        EXPECT_EQ(tGlobalConfig.AccessLevel, c.accessLevel);
        EXPECT_EQ(shownNumbers(), c.shown);
    }
}

TEST_F(AccessFile, ReadingIsTraced)
{
    // A level 0 file admits at once, so the trace shows one plain successful read.
    writeAccessFile("AccessLevel: 0\n");
    // The capture collects the function-level trace output while it is alive.
    coretest::TraceCapture capture(TRACE_FUNCS);
    EXPECT_EQ(Use_GetUserName(), USE_ADMITTED);
    const string trace = capture.text();
    // rfind with position 0 tests that the trace starts with the entry marker.
    EXPECT_EQ(trace.rfind("--> Use_GetUserName\n", 0), 0u) << trace;
    // The leading space marks the line interpreter's entry as nested inside Use_GetUserName.
    EXPECT_NE(trace.find(" --> lUse_InterpretAccessLine\n"), string::npos) << trace;
    const string last = "<-- Use_GetUserName\n";
    ASSERT_GE(trace.size(), last.size());
    // The trace must end with the exit marker, so nothing is traced after the read finishes.
    EXPECT_EQ(trace.substr(trace.size() - last.size()), last) << trace;
}

}  // namespace
