// Tests of the system services (isystem): file names, the locale path,
// temporary files, checking a chosen file, file messages, dates, digits,
// string helpers and their trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <regex>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "catalog.h"
#include "corefixtures.h"
#include "errrec.h"
#include "isystem.h"

namespace {

using coretest::EnvGuard;
using coretest::TempDir;
using coretest::TraceCapture;
using std::nullopt;
using std::optional;
using std::string;

// A path buffer of exactly ISY_PATHMAX bytes on the heap, so that the address
// sanitizer sees a write past it.
struct PathBuffer {
    std::vector<char> bytes = std::vector<char>(ISY_PATHMAX, '\0');
    char* data() { return bytes.data(); }
    string text() const { return string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
};

// ---------------------------------------------------------------------------
// File names

TEST(FileNames, ConfigurationFilesWithAndWithoutHome)
{
    const string untouched = "<untouched>";
    struct Case {
        int kind;
        optional<string> home;
        string expected;
    };
    const std::vector<Case> cases = {
        {ISY_SAVEFILE, "/home/ann", "/home/ann/.amlinsave"},
        {ISY_SAVEFILE, nullopt, "/usr/lib/amlin/amlinsave"},
        {ISY_SAVEFILE, "", "/usr/lib/amlin/amlinsave"},
        {ISY_SITESAVEFILE, "/home/ann", "/usr/lib/amlin/amlinsave"},
        {ISY_CONFIGFILE, "/home/ann", "/home/ann/.amlinconfig"},
        {ISY_CONFIGFILE, nullopt, "/usr/lib/amlin/amlinconfig"},
        {ISY_SITECONFIGFILE, "/home/ann", "/usr/lib/amlin/amlinconfig"},
        {ISY_FILETYPESFILE, "/home/ann", "/home/ann/.amlintypes"},
        {ISY_FILETYPESFILE, nullopt, untouched},
        {0, "/home/ann", untouched},
        {ISY_HELPINDEX, "/home/ann", untouched},
        // A HOME longer than the buffer is cut, never written past it.
        {ISY_SAVEFILE, "/" + string(3000, 'h'), ("/" + string(3000, 'h')).substr(0, ISY_PATHMAX - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " HOME " << c.home.value_or("(unset)").substr(0, 20));
        EnvGuard env;
        env.set("HOME", c.home);
        PathBuffer out;
        std::strcpy(out.data(), untouched.c_str());
        Isy_GetConfigFileName(c.kind, out.data());
        EXPECT_EQ(out.text(), c.expected);
    }
}

TEST(FileNames, AccessFileAndHelpFiles)
{
    PathBuffer out;
    Isy_GetAccessFileName(out.data());
    EXPECT_EQ(out.text(), "/usr/lib/amlin/access");

    struct Case {
        int kind;
        optional<string> nlspath;
        optional<string> lang;
        string expected;
    };
    const std::vector<Case> cases = {
        {ISY_HELPINDEX, nullopt, nullopt, "/usr/lib/locale/C///LC_MESSAGES/amlinhelp.idx"},
        {ISY_HELPTEXT, nullopt, nullopt, "/usr/lib/locale/C///LC_MESSAGES/amlinhelp.txt"},
        {ISY_HELPTEXT, "/opt/msg/%L/%N", "fr_FR", "/opt/msg/fr_FR/amlinhelp.txt"},
        {ISY_SAVEFILE, "/opt/msg/%L/%N", "fr_FR", "<untouched>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EnvGuard env;
        env.set("NLSPATH", c.nlspath);
        env.set("LANG", c.lang);
        PathBuffer help;
        std::strcpy(help.data(), "<untouched>");
        Isy_GetHelpFileName(c.kind, help.data());
        EXPECT_EQ(help.text(), c.expected);
    }
}

// The site folder can be moved (tests put their site files in a temporary
// folder); NULL or "" puts it back.
TEST(FileNames, SiteFolderCanBeMoved)
{
    struct Case {
        optional<string> siteDir;  // nullopt: Isy_SetSiteDirectory(NULL)
        optional<string> home;
        string access;
        string save;        // ISY_SAVEFILE
        string siteSave;    // ISY_SITESAVEFILE
        string siteConfig;  // ISY_SITECONFIGFILE
    };
    const string longDir = "/" + string(2000, 'd');
    const string cut = longDir.substr(0, ISY_PATHMAX - 1);
    const std::vector<Case> cases = {
        {"/tmp/site", "/home/ann", "/tmp/site/access", "/home/ann/.amlinsave", "/tmp/site/amlinsave",
         "/tmp/site/amlinconfig"},
        {"/tmp/site", nullopt, "/tmp/site/access", "/tmp/site/amlinsave", "/tmp/site/amlinsave",
         "/tmp/site/amlinconfig"},
        {nullopt, nullopt, "/usr/lib/amlin/access", "/usr/lib/amlin/amlinsave", "/usr/lib/amlin/amlinsave",
         "/usr/lib/amlin/amlinconfig"},
        {"/tmp/site", nullopt, "/tmp/site/access", "/tmp/site/amlinsave", "/tmp/site/amlinsave",
         "/tmp/site/amlinconfig"},
        {"", nullopt, "/usr/lib/amlin/access", "/usr/lib/amlin/amlinsave", "/usr/lib/amlin/amlinsave",
         "/usr/lib/amlin/amlinconfig"},
        // Too long a folder is cut, never written past the buffers.
        {longDir, nullopt, cut, cut, cut, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siteDir.value_or("(NULL)").substr(0, 20));
        EnvGuard env;
        env.set("HOME", c.home);
        Isy_SetSiteDirectory(c.siteDir ? c.siteDir->c_str() : nullptr);
        PathBuffer access;
        PathBuffer save;
        PathBuffer siteSave;
        PathBuffer siteConfig;
        Isy_GetAccessFileName(access.data());
        Isy_GetConfigFileName(ISY_SAVEFILE, save.data());
        Isy_GetConfigFileName(ISY_SITESAVEFILE, siteSave.data());
        Isy_GetConfigFileName(ISY_SITECONFIGFILE, siteConfig.data());
        EXPECT_EQ(access.text(), c.access);
        EXPECT_EQ(save.text(), c.save);
        EXPECT_EQ(siteSave.text(), c.siteSave);
        EXPECT_EQ(siteConfig.text(), c.siteConfig);
    }
    Isy_SetSiteDirectory(nullptr);
}

// ---------------------------------------------------------------------------
// Locale path

struct NlsCase {
    const char* what;
    optional<string> nlspath;
    optional<string> lang;
    string name;
    string expected;
};

void checkNlsPath(const NlsCase& c)
{
    SCOPED_TRACE(c.what);
    EnvGuard env;
    env.set("NLSPATH", c.nlspath);
    env.set("LANG", c.lang);
    PathBuffer path;
    std::memcpy(path.data(), c.name.c_str(), c.name.size() + 1);
    lIsy_GetNLSPath(path.data());
    EXPECT_EQ(path.text(), c.expected);
}

TEST(LocalePath, Expansion)
{
    const std::vector<NlsCase> cases = {
        {"defaults", nullopt, nullopt, "amlinhelp.idx", "/usr/lib/locale/C///LC_MESSAGES/amlinhelp.idx"},
        {"empty values count as unset", "", "", "XAmberlinGui.cat", "/usr/lib/locale/C///LC_MESSAGES/XAmberlinGui.cat"},
        {"default template with a full locale", nullopt, "de_DE.UTF-8", "amlinhelp.txt",
         "/usr/lib/locale/de/DE/UTF-8/LC_MESSAGES/amlinhelp.txt"},
        {"whole locale name", "/opt/msg/%L/%N", "fr_FR", "amlinhelp.txt", "/opt/msg/fr_FR/amlinhelp.txt"},
        {"%l without a slash after it is copied", "/opt/%lmsg/%N", "fr_FR", "amlinhelp.txt",
         "/opt/%lmsg/amlinhelp.txt"},
        {"every part", "/x/%L/%l/%t/%c/%N", "en_GB.ISO8859-1", "n", "/x/en_GB.ISO8859-1/en/GB/ISO8859-1/n"},
        {"code set without territory", "/x/%l/%t/%c/%N", "de.UTF-8", "n", "/x/de//UTF-8/n"},
        {"code set before territory", "/x/%l/%t/%c/%N", "de.UTF-8_AT", "n", "/x/de/AT/UTF-8/n"},
        {"what follows %N is dropped", "/x/%N.cat/more", "C", "file", "/x/file"},
        {"no %N: the template itself", "/x/%l/fixed", "C", "file", "/x/C/fixed"},
        {"%L at the end is copied", "/x/%L", "fr_FR", "n", "/x/%L"},
        {"%t before another character is copied", "/x/%t-%c/%N", "fr_FR.UTF-8", "n", "/x/%t-UTF-8/n"},
        {"other letters lose their %", "/x/%a%%b/%N", "C", "n", "/x/a%b/n"},
        {"a % that ends the template is dropped", "/x/y%", "C", "n", "/x/y"},
        {"an empty name", "/x/%N", "C", "", "/x/"},
    };
    for (const NlsCase& c : cases) checkNlsPath(c);
}

TEST(LocalePath, LongValuesAreCutNeverOverflow)
{
    const string longTemplate = "/" + string(400, 't');
    const string longLang = string(100, 'l');
    const string longParts = string(20, 'a') + "_" + string(20, 'b') + "." + string(20, 'c');
    const string longName(ISY_PATHMAX - 1, 'n');
    const std::vector<NlsCase> cases = {
        {"template cut to 255", longTemplate, "C", "n", longTemplate.substr(0, 255)},
        {"locale name cut to 47", "/%L/%N", longLang, "n", "/" + longLang.substr(0, 47) + "/n"},
        {"language cut to 15", "/%l/%N", longLang, "n", "/" + string(15, 'l') + "/n"},
        {"each part cut to 15", "/%l/%t/%c/%N", longParts,
         "n", "/" + string(15, 'a') + "/" + string(15, 'b') + "/" + string(5, 'c') + "/n"},
        {"result cut to 255", "/x/%N", "C", longName, ("/x/" + longName).substr(0, 255)},
        {"result cut with a long template too", longTemplate.substr(0, 250) + "/%N", "C", "name",
         (longTemplate.substr(0, 250) + "/name").substr(0, 255)},
    };
    for (const NlsCase& c : cases) checkNlsPath(c);
}

// ---------------------------------------------------------------------------
// Login name

TEST(LoginName, NameOfTheRealUser)
{
    char out[ISY_LOGINMAX];
    Isy_GetUserLogin(out);
    const struct passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(out, entry->pw_name);
}

TEST(LoginName, UserWithoutPasswordEntryGetsTheNumber)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user id without a password entry";
    uid_t stranger = 4000017;
    ASSERT_EQ(getpwuid(stranger), nullptr) << "pick another unused uid";
    optional<string> seen = coretest::runAsUser(stranger, [] {
        char out[ISY_LOGINMAX] = "<untouched>";
        Isy_GetUserLogin(out);
        return string(out);
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, "4000017");
}

// ---------------------------------------------------------------------------
// Temporary files

bool plainPath(const string& path)
{
    for (char c : path) {
        if (!isalnum(static_cast<unsigned char>(c)) && std::strchr("._/-", c) == nullptr) return false;
    }
    return true;
}

string folderOf(const string& path)
{
    return path.substr(0, path.rfind('/'));
}

string baseOf(const string& path)
{
    return path.substr(path.rfind('/') + 1);
}

TEST(TemporaryFile, NewEmptyPrivateFileInTmpdir)
{
    TempDir dir;
    EnvGuard env;
    env.set("TMPDIR", dir.path() + "/");
    mode_t oldMask = umask(0);  // the mode must not depend on the umask
    const char* made = Isy_CreateTmpFile();
    umask(oldMask);
    ASSERT_NE(made, nullptr) << tGlobalError.lowText;
    const string first = made;

    EXPECT_EQ(folderOf(first), dir.path());
    EXPECT_EQ(baseOf(first).substr(0, 3), "aml");
    EXPECT_EQ(baseOf(first).size(), 9u);
    EXPECT_TRUE(plainPath(first)) << first;
    struct stat info;
    ASSERT_EQ(lstat(first.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_uid, geteuid());

    const char* again = Isy_CreateTmpFile();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(string(again), first);
    EXPECT_EQ(access(first.c_str(), F_OK), 0);
    EXPECT_EQ(Isy_DeleteFile(again), 0);
    EXPECT_EQ(Isy_DeleteFile(first.c_str()), 0);
}

TEST(TemporaryFile, UnsuitableTmpdirFallsBackToTmp)
{
    TempDir dir;
    const std::vector<optional<string>> values = {
        nullopt,
        "",
        dir.path() + "/with blank",     // would need quoting in a command
        dir.path() + "/semi;colon",
        "relative/dir",
        "/" + string(1100, 'd'),        // no room for the name
    };
    for (const optional<string>& value : values) {
        SCOPED_TRACE(value.value_or("(unset)").substr(0, 40));
        if (value && !value->empty() && value->front() == '/' && value->size() < 200) {
            ASSERT_EQ(mkdir(value->c_str(), 0700), 0);
        }
        EnvGuard env;
        env.set("TMPDIR", value);
        const char* made = Isy_CreateTmpFile();
        ASSERT_NE(made, nullptr) << tGlobalError.lowText;
        EXPECT_EQ(folderOf(made), "/tmp");
        EXPECT_TRUE(plainPath(made)) << made;
        EXPECT_EQ(Isy_DeleteFile(made), 0);
    }
}

TEST(TemporaryFile, MissingFolderIsReported)
{
    EnvGuard env;
    env.set("TMPDIR", "/nonexistent-amltest/dir");
    Err_Clear();
    EXPECT_EQ(Isy_CreateTmpFile(), nullptr);
    EXPECT_EQ(tGlobalError.lowNumber, 1102);
    const string text = tGlobalError.lowText;
    const string start = "Unable to create file /nonexistent-amltest/dir/aml";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_EQ(text.size(), start.size() + 7) << text;  // six characters and "."
    EXPECT_EQ(errno, 0);
    Err_Clear();
}

// ---------------------------------------------------------------------------
// Checking a chosen file

// Result of Isy_CheckPath and the message number it left: "2 0", "0 1107".
string checkAs(const string& path, int forWriting, bool asNobody)
{
    auto check = [&] {
        Err_Clear();
        int result = Isy_CheckPath(path.c_str(), forWriting);
        string seen = std::to_string(result) + " " + std::to_string(tGlobalError.lowNumber);
        if (tGlobalError.lowNumber != 0 && tGlobalError.lowNumber != 1108 &&
            std::strstr(tGlobalError.lowText, path.c_str()) == nullptr) {
            seen += " (text without the path: " + string(tGlobalError.lowText) + ")";
        }
        Err_Clear();
        return seen;
    };
    if (!asNobody) return check();
    return coretest::runAsUser(coretest::kNobody, check).value_or("child failed");
}

void makeFile(const string& path, mode_t mode)
{
    ASSERT_TRUE(coretest::writeFile(path, "content\n"));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct CheckCase {
    const char* file;
    int forWriting;
    const char* expected;
};

// The cases run as this user, or as nobody when this is root (root may open
// anything); the folder and files are open to others for that reason.
TEST(CheckPath, ReadingAndWriting)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    makeFile(dir / "plain", 0666);
    makeFile(dir / "readonly", 0444);
    makeFile(dir / "writeonly", 0222);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir / "folder").c_str(), 0777), 0);
    ASSERT_EQ(symlink((dir / "planted-target").c_str(), (dir / "dangling").c_str()), 0);

    const std::vector<CheckCase> cases = {
        {"missing", 0, "0 1102"},
        {"plain", 0, "1 0"},
        {"plain", 1, "2 0"},
        {"readonly", 0, "1 0"},
        {"readonly", 1, "0 1107"},
        {"writeonly", 0, "0 1107"},
        {"writeonly", 1, "0 1107"},
        {"folder", 0, "1 0"},
        {"folder", 1, "0 1110"},
        {"plain/below", 0, "0 1106"},   // ENOTDIR
        {"plain/below", 1, "0 1106"},
        {"dangling", 0, "0 1102"},
        {"dangling", 1, "0 1109"},      // the link is not followed: EEXIST
        {"", 0, "0 1102"},
    };
    const bool asNobody = geteuid() == 0;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.forWriting ? " for writing" : " for reading"));
        const string path = *c.file != '\0' ? dir / c.file : string();
        EXPECT_EQ(checkAs(path, c.forWriting, asNobody), c.expected);
    }
    struct stat info;
    EXPECT_NE(lstat((dir / "planted-target").c_str(), &info), 0) << "the planted link was followed";
}

TEST(CheckPath, MissingFileForWritingIsCreatedEmptyAndPrivate)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const bool asNobody = geteuid() == 0;
    const string path = dir / "new.txt";
    mode_t oldMask = umask(0277);  // the mode must not depend on the umask
    string seen = checkAs(path, 1, asNobody);
    umask(oldMask);
    EXPECT_EQ(seen, "1 0");
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_uid, asNobody ? coretest::kNobody : geteuid());
    // Now it exists: a second check asks before overwriting.
    EXPECT_EQ(checkAs(path, 1, asNobody), "2 0");
}

TEST(CheckPath, TheSystemDecidesNotTheOwnerBits)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files that another user then checks";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    makeFile(dir / "owners-only", 0600);     // owner bits allow; nobody may not
    makeFile(dir / "others-read", 0004);     // owner bits forbid; nobody may read
    makeFile(dir / "others-write", 0006);
    const std::vector<CheckCase> cases = {
        {"owners-only", 0, "0 1107"},
        {"owners-only", 1, "0 1107"},
        {"others-read", 0, "1 0"},
        {"others-read", 1, "0 1107"},
        {"others-write", 1, "2 0"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.forWriting ? " for writing" : " for reading"));
        EXPECT_EQ(checkAs(dir / c.file, c.forWriting, true), c.expected);
    }
}

// ---------------------------------------------------------------------------
// File messages

TEST(FileMessages, ByErrno)
{
    Cat_Close();
    struct Case {
        int error;
        const char* path;
        int number;
        const char* text;
    };
    const std::vector<Case> cases = {
        {ENOENT, "/a/b", 1102, "Unable to create file /a/b."},
        {EACCES, "/a/b", 1103, "Permission denied for file /a/b.\nYou must change the attributes on this file before using it."},
        {EFAULT, "/a/b", 1106, "'/a/b' is an invalid file name."},
        {ENOTDIR, "/a/b", 1106, "'/a/b' is an invalid file name."},
        {ENAMETOOLONG, "/a/b", 1106, "'/a/b' is an invalid file name."},
        {EISDIR, "/a/b", 1104, "The file /a/b is a directory."},
        {ENOSPC, "/a/b", 1105, "Out of disk space while writing file\n/a/b.\nFree up some disk space and try again."},
        {EIO, "/a/b", 1109, "Unexpected error on file /a/b."},
        {0, "/a/b", 1109, "Unexpected error on file /a/b."},
        {0, nullptr, 1108, "Unexpected file error."},
        {EIO, nullptr, 1108, "Unexpected file error."},
        {ENOENT, nullptr, 1108, "Unexpected file error."},  // no path for the text to name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "errno " << c.error << " path " << (c.path ? c.path : "NULL"));
        Err_Clear();
        errno = c.error;
        Isy_ReportFileError(c.path);
        EXPECT_EQ(tGlobalError.lowNumber, c.number);
        EXPECT_STREQ(tGlobalError.lowText, c.text);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(tGlobalError.userNumber, 0);
    }
    Err_Clear();
}

// ---------------------------------------------------------------------------
// Dates

// A zone with daylight saving: GMT in winter, BST (GMT+1) from the last
// Sunday of March 01:00 UTC to the last Sunday of October 01:00 UTC. Written
// as a rule, so that it needs no time zone files.
constexpr const char* kLondon = "GMT0BST,M3.5.0/1,M10.5.0";

time_t utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

TEST(Dates, AsText)
{
    Cat_Close();
    struct Case {
        const char* zone;
        time_t when;
        const char* format;
        const char* expected;
    };
    const time_t morning = utc(2024, 3, 7, 9, 5);
    const string longest(49, 'x');
    const string tooLong(50, 'x');
    const std::vector<Case> cases = {
        {"UTC0", morning, ISY_DATE_FULL, "Thu Mar  7 09:05:00 2024"},
        {"UTC0", morning, ISY_DATE_SHORT, "07/03/24"},
        {"UTC0", morning, ISY_DATE_TIME, "09:05"},
        {"UTC0", morning, "%Y-%m-%d %H:%M:%S", "2024-03-07 09:05:00"},
        {"UTC0", morning, longest.c_str(), longest.c_str()},
        {"UTC0", morning, tooLong.c_str(), ""},   // does not fit: empty, not stale
        {"UTC0", morning, "%H", "09"},
        {"UTC0", morning, "", ""},
        {"UTC0", morning, nullptr, ""},
        {kLondon, utc(2024, 7, 1, 11, 0), ISY_DATE_TIME, "12:00"},
        {kLondon, utc(2024, 1, 15, 11, 0), ISY_DATE_TIME, "11:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " "
                                        << (reinterpret_cast<uintptr_t>(c.format) < 4 ? "format number" : c.format ? c.format : "NULL"));
        EnvGuard env;
        env.set("TZ", string(c.zone));
        EXPECT_STREQ(Isy_TextDate(c.when, c.format), c.expected);
    }
}

TEST(Dates, ParsedFromText)
{
    Cat_Close();
    EnvGuard env;
    env.set("TZ", string(kLondon));
    struct Case {
        const char* date;
        const char* time;
        time_t expected;  // or -1 / -2
    };
    const std::vector<Case> cases = {
        {"31/2/94", "10:30", utc(1994, 3, 3, 10, 30)},        // beyond the month's end
        {"15/1/24", "12:00", utc(2024, 1, 15, 12, 0)},        // winter: GMT
        {"1/7/24", "12:00", utc(2024, 7, 1, 11, 0)},          // summer: BST whatever today is
        {"1/7/2024", "", utc(2024, 6, 30, 23, 0)},            // midnight BST
        {"27/10/2024", "00:30", utc(2024, 10, 26, 23, 30)},   // last hour before the change
        {"28/10/2024", "00:30", utc(2024, 10, 28, 0, 30)},
        {"1/1/93", "00:00", utc(1993, 1, 1, 0, 0)},
        {"1/1/1993", "00:00", utc(1993, 1, 1, 0, 0)},
        {"1/1/69", "00:00", utc(1969, 1, 1, 0, 0)},
        {"1/1/99", "00:00", utc(1999, 1, 1, 0, 0)},
        {"1/1/00", "00:00", utc(2000, 1, 1, 0, 0)},
        {"1/1/05", "00:00", utc(2005, 1, 1, 0, 0)},
        {"1/1/68", "00:00", utc(2068, 1, 1, 0, 0)},
        {"1/1/1900", "00:00", utc(1900, 1, 1, 0, 0)},
        {"31/12/2099", "23:59", utc(2099, 12, 31, 23, 59)},
        {"1/13/94", "10:00", -1},
        {"0/1/94", "10:00", -1},
        {"32/1/94", "10:00", -1},
        {"1/0/94", "10:00", -1},
        {"1/1", "10:00", -1},
        {"x", "10:00", -1},
        {"1/1/-5", "10:00", -1},
        {"1/1/1899", "10:00", -1},
        {"1/1/12000", "10:00", -1},
        {"1/13/94", "24:00", -1},    // the date is checked first
        {"1/1/94", "24:00", -2},
        {"1/1/94", "12:60", -2},
        {"1/1/94", "-1:00", -2},
        {"1/1/94", "12", -2},
        {"1/1/94", "ab", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.date << "\" \"" << c.time << '"');
        EXPECT_EQ(Isy_ParseDate(c.date, c.time), c.expected);
    }
}

TEST(Dates, EmptyDateIsToday)
{
    Cat_Close();
    EnvGuard env;
    env.set("TZ", string(kLondon));
    struct Case {
        const char* time;
        int hour;
        int minute;
    };
    for (const Case& c : std::vector<Case>{{"", 0, 0}, {nullptr, 0, 0}, {"09:05", 9, 5}}) {
        SCOPED_TRACE(c.time ? c.time : "NULL");
        time_t before = time(nullptr);
        time_t parsed = Isy_ParseDate("", c.time);
        time_t after = time(nullptr);
        struct tm got;
        ASSERT_NE(localtime_r(&parsed, &got), nullptr);
        EXPECT_EQ(got.tm_hour, c.hour);
        EXPECT_EQ(got.tm_min, c.minute);
        EXPECT_EQ(got.tm_sec, 0);
        bool sameDay = false;
        for (time_t now : {before, after}) {  // the test may cross midnight
            struct tm today;
            localtime_r(&now, &today);
            sameDay = sameDay || (today.tm_year == got.tm_year && today.tm_yday == got.tm_yday);
        }
        EXPECT_TRUE(sameDay);
    }
}

TEST(Dates, CatalogueMayReorderTheDate)
{
    TempDir dir;
    ASSERT_TRUE(coretest::writeFile(dir / "us.msg", "$quote \"\n$set 1\n105 \"%2$d/%1$d/%3$d\"\n102 \"%m-%d-%Y\"\n"));
    ASSERT_TRUE(coretest::runGencat(dir / "us.cat", dir / "us.msg"));
    ASSERT_EQ(Cat_Open((dir / "us.cat").c_str()), 0);
    EnvGuard env;
    env.set("TZ", string("UTC0"));
    EXPECT_EQ(Isy_ParseDate("7/1/24", "12:00"), utc(2024, 7, 1, 12, 0));  // month first
    EXPECT_EQ(Isy_ParseDate("13/1/24", "12:00"), -1);
    EXPECT_STREQ(Isy_TextDate(utc(2024, 7, 1, 12, 0), ISY_DATE_SHORT), "07-01-2024");
    Cat_Close();
}

// ---------------------------------------------------------------------------
// Files on disk

TEST(FilesOnDisk, DeleteReadOnlyAndModifyDate)
{
    TempDir dir;
    const string path = dir / "item";
    ASSERT_TRUE(coretest::writeFile(path, "x"));
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Isy_GetModifyDate(path.c_str()), 1234567890);
    EXPECT_EQ(Isy_GetModifyDate((dir / "missing").c_str()), -1);

    Isy_MakeReadOnly(path.c_str());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0400u);

    EXPECT_EQ(Isy_DeleteFile(path.c_str()), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    errno = 0;
    EXPECT_EQ(Isy_DeleteFile(path.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

// ---------------------------------------------------------------------------
// Digits and string helpers

TEST(Digits, StringToInt)
{
    struct Case {
        const char* text;
        int count;
        int expected;
    };
    const std::vector<Case> cases = {
        {"1a2", 10, 12},
        {"12345", 3, 123},
        {"12345", 0, 0},
        {"  7 8 ", 6, 78},
        {"", 5, 0},
        {nullptr, 5, 0},
        {"abc", 3, 0},
        {"-42", 3, 42},
        {"99999999999999999999", 20, INT_MAX},  // too many digits: the largest int
        {"2147483647", 10, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "NULL");
        int out = -5;
        Isy_StringToInt(&out, c.text, c.count);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(StringHelpers, AcceptNull)
{
    char buffer[32];
    std::strcpy(buffer, "old");
    EXPECT_EQ(M_strcpy(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(M_strcpy(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(M_strcat(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(M_strcat(buffer, "de"), buffer);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(M_strcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(M_strcat(nullptr, "x"), nullptr);

    struct LenCase {
        const char* text;
        int length;
    };
    for (const LenCase& c : std::vector<LenCase>{{nullptr, 0}, {"", 0}, {"abc", 3}}) {
        EXPECT_EQ(M_strlen(c.text), c.length);
    }
    struct CmpCase {
        const char* a;
        const char* b;
        int sign;
    };
    const std::vector<CmpCase> cases = {
        {nullptr, "", 0}, {"", nullptr, 0}, {nullptr, nullptr, 0}, {nullptr, "a", -1},
        {"a", nullptr, 1}, {"abc", "abd", -1}, {"b", "a", 1}, {"same", "same", 0},
    };
    for (const CmpCase& c : cases) {
        int got = M_strcmp(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << (c.a ? c.a : "NULL") << " vs " << (c.b ? c.b : "NULL");
    }
}

// ---------------------------------------------------------------------------
// Trace

TEST(SystemTrace, EveryServiceTracesItsOwnName)
{
    TempDir dir;
    EnvGuard env;
    env.set("NLSPATH", nullopt);
    env.set("LANG", nullopt);
    env.set("TMPDIR", dir.path());
    const string file = dir / "f";
    ASSERT_TRUE(coretest::writeFile(file, "x"));
    PathBuffer out;
    const string missing = dir / "missing";

    struct Case {
        const char* name;
        std::function<void()> call;
        string expected;
    };
    auto pair = [](const string& name) { return "--> " + name + "\n<-- " + name + "\n"; };
    const std::vector<Case> cases = {
        {"Isy_GetConfigFileName", [&] { Isy_GetConfigFileName(ISY_SAVEFILE, out.data()); }, pair("Isy_GetConfigFileName")},
        {"Isy_GetAccessFileName", [&] { Isy_GetAccessFileName(out.data()); }, pair("Isy_GetAccessFileName")},
        {"lIsy_GetNLSPath", [&] { std::strcpy(out.data(), "n"); lIsy_GetNLSPath(out.data()); }, pair("lIsy_GetNLSPath")},
        {"Isy_GetUserLogin", [&] { Isy_GetUserLogin(out.data()); }, pair("Isy_GetUserLogin")},
        {"Isy_GetModifyDate", [&] { Isy_GetModifyDate(file.c_str()); }, pair("Isy_GetModifyDate")},
        {"Isy_MakeReadOnly", [&] { Isy_MakeReadOnly(file.c_str()); }, pair("Isy_MakeReadOnly")},
        {"Isy_CheckPath", [&] { Isy_CheckPath(file.c_str(), 0); }, pair("Isy_CheckPath")},
        {"Isy_CheckPath reporting", [&] { Isy_CheckPath(missing.c_str(), 0); },
         "--> Isy_CheckPath\n --> Isy_ReportFileError\n <-- Isy_ReportFileError\n<-- Isy_CheckPath\n"},
        {"Isy_ReportFileError", [&] { Isy_ReportFileError(nullptr); }, pair("Isy_ReportFileError")},
        {"Isy_TextDate", [&] { Isy_TextDate(0, ISY_DATE_TIME); }, pair("Isy_TextDate")},
        {"Isy_ParseDate", [&] { Isy_ParseDate("1/1/94", "10:00"); }, pair("Isy_ParseDate")},
        {"Isy_GetDate", [&] { Isy_GetDate(); }, pair("Isy_GetDate")},
        {"Isy_StringToInt", [&] { int v; Isy_StringToInt(&v, "1", 1); }, pair("Isy_StringToInt")},
        {"Isy_DeleteFile", [&] { Isy_DeleteFile(missing.c_str()); }, pair("Isy_DeleteFile")},
        {"lIsy_Time", [&] { lIsy_Time(nullptr); }, ""},
        {"lIsy_LocalTime", [&] { time_t t = 0; lIsy_LocalTime(&t); }, ""},
        {"string helpers", [&] { char b[4]; M_strcpy(b, "a"); M_strcat(b, "b"); M_strlen(b); M_strcmp(b, "ab"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture capture(TRACE_FUNCS);
        c.call();
        EXPECT_EQ(capture.text(), c.expected);
    }
    {
        SCOPED_TRACE("Isy_CreateTmpFile");
        TraceCapture capture(TRACE_FUNCS);
        const char* made = Isy_CreateTmpFile();
        EXPECT_EQ(capture.text(), pair("Isy_CreateTmpFile"));
        ASSERT_NE(made, nullptr);
        Isy_DeleteFile(made);
    }
    Err_Clear();
}

TEST(SystemTrace, HelpFileNameWithMessages)
{
    EnvGuard env;
    env.set("NLSPATH", nullopt);
    env.set("LANG", nullopt);
    TraceCapture capture(TRACE_FUNCS | TRACE_MSGS);
    PathBuffer out;
    Isy_GetHelpFileName(ISY_HELPINDEX, out.data());
    EXPECT_EQ(capture.text(),
              "--> Isy_GetHelpFileName\n"
              " --> lIsy_GetNLSPath\n"
              " <-- lIsy_GetNLSPath\n"
              " Msg: NLS path for help file is /usr/lib/locale/C///LC_MESSAGES/amlinhelp.idx\n"
              "<-- Isy_GetHelpFileName\n");
}

TEST(SystemTrace, ExitLineKeepsTheFailureInErrno)
{
    TempDir dir;
    TraceCapture capture(TRACE_FUNCS);
    errno = 0;
    EXPECT_EQ(Isy_DeleteFile((dir / "missing").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace

namespace {

// The help is written in English only: a user whose locale has no help files
// of its own (C.UTF-8, en_GB.UTF-8) gets those of the C locale; files of the
// user's own locale come first.
TEST(FileNames, HelpFilesOfTheCLocaleServeOtherLocales)
{
    char pattern[] = "/tmp/amlin-nls-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string nlspath = dir + "/%l/%t/%c/%N";
    std::filesystem::create_directories(dir + "/C");
    std::filesystem::create_directories(dir + "/fr/FR/UTF-8");
    std::ofstream(dir + "/C/amlinhelp.idx") << "x";
    std::ofstream(dir + "/fr/FR/UTF-8/amlinhelp.idx") << "x";

    struct Case {
        const char* lang;
        int kind;
        string expected;
    };
    const std::vector<Case> cases = {
        {"C.UTF-8", ISY_HELPINDEX, dir + "/C///amlinhelp.idx"},
        {"en_GB.UTF-8", ISY_HELPINDEX, dir + "/C///amlinhelp.idx"},
        {"fr_FR.UTF-8", ISY_HELPINDEX, dir + "/fr/FR/UTF-8/amlinhelp.idx"},
        {"C", ISY_HELPINDEX, dir + "/C///amlinhelp.idx"},
        // Neither file exists: the locale's own path, which the help reports.
        {"en_GB.UTF-8", ISY_HELPTEXT, dir + "/en/GB/UTF-8/amlinhelp.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        EnvGuard env;
        env.set("NLSPATH", nlspath);
        env.set("LANG", string(c.lang));
        PathBuffer help;
        Isy_GetHelpFileName(c.kind, help.data());
        EXPECT_EQ(help.text(), c.expected);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// ---------------------------------------------------------------------------
// Replacing a file whole

namespace {

string readAll(const string& path)
{
    std::ifstream in(path, std::ios::binary);
    return string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<string> namesIn(const string& folder)
{
    std::vector<string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces path with content through the descriptor: "0", or "1 <message>".
string replaceWith(const string& path, const string& content, unsigned newMode = 0600)
{
    Err_Clear();
    IsyReplace replace;
    if (Isy_BeginReplace(path.c_str(), newMode, &replace) != 0) return "1 " + string(tGlobalError.lowText);
    const bool written = write(replace.fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(replace.fd);
    replace.fd = -1;
    if (!written) {
        Isy_AbandonReplace(&replace);
        return "1 write";
    }
    const int committed = Isy_CommitReplace(&replace);
    const string result = committed == 0 ? "0" : std::to_string(committed) + " " + string(tGlobalError.lowText);
    Err_Clear();
    return result;
}

// Runs run in a child process and gives its text, or "killed by signal N",
// "timed out" when it did not end within seconds (it is then killed).
string inChild(const std::function<string()>& run, int seconds = 10)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        const string seen = run();
        const bool sent = write(fds[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
        _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    int status = 0;
    pid_t ended = 0;
    const time_t deadline = time(nullptr) + seconds;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && time(nullptr) < deadline) usleep(10000);
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(fds[0]);
        return "timed out";
    }
    string seen;
    char chunk[512];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) seen.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return seen;
}

struct stat statOf(const string& path)
{
    struct stat info {};
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    return info;
}

}  // namespace

// A replaced file keeps its owner, group, mode and links, whether renamed
// over (another owner, a setgid folder) or written in place (hard links, a
// name with no room for a temporary name beside it).
TEST(ReplaceFile, KeepsOwnerGroupModeAndLinks)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    constexpr uid_t kOther = 12345;
    constexpr gid_t kGroup = 4242;
    enum class Kind { foreignOwner, setgidFolder, hardLink, longName, longNewName };
    struct Case {
        const char* name;
        Kind kind;
        mode_t mode;
    } cases[] = {
        {"a file of another user", Kind::foreignOwner, 0640},
        {"a file in a setgid folder", Kind::setgidFolder, 0640},
        {"a file with a second name", Kind::hardLink, 0604},
        {"a name of 250 bytes", Kind::longName, 0620},
        {"a new name of 250 bytes", Kind::longNewName, 0600},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const string folder = dir / ("f" + std::to_string(n++));
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        const bool longName = c.kind == Kind::longName || c.kind == Kind::longNewName;
        const string file = folder + "/" + (longName ? string(250, 'n') : string("saved.txt"));
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<string> names{longName ? string(250, 'n') : string("saved.txt")};
        if (c.kind == Kind::setgidFolder) {
            ASSERT_EQ(0, chown(folder.c_str(), 0, kGroup));
            ASSERT_EQ(0, chmod(folder.c_str(), 02775));
        }
        if (c.kind != Kind::longNewName) {
            ASSERT_TRUE(coretest::writeFile(file, "the old content\n"));
            if (c.kind == Kind::foreignOwner) {
                uid = kOther;
                gid = kOther;
            }
            ASSERT_EQ(0, chown(file.c_str(), uid, gid));
            ASSERT_EQ(0, chmod(file.c_str(), c.mode));
        }
        if (c.kind == Kind::hardLink) {
            ASSERT_EQ(0, link(file.c_str(), (folder + "/second").c_str()));
            names.push_back("second");
        }
        const ino_t inode = c.kind == Kind::longNewName ? 0 : statOf(file).st_ino;

        EXPECT_EQ("0", replaceWith(file, "the new content\n"));
        EXPECT_EQ("the new content\n", readAll(file));
        const struct stat info = statOf(file);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(uid, info.st_uid);
        EXPECT_EQ(gid, info.st_gid) << "the folder's group was taken";
        EXPECT_EQ(c.mode, info.st_mode & 07777);
        if (c.kind == Kind::hardLink) {
            EXPECT_EQ(2u, info.st_nlink);
            EXPECT_EQ(inode, info.st_ino);
            EXPECT_EQ("the new content\n", readAll(folder + "/second"));
        }
        if (c.kind == Kind::longName) {
            EXPECT_EQ(inode, info.st_ino) << "written in place";
        }
        EXPECT_EQ(names, namesIn(folder)) << "something was left beside the file";
    }
}

// Where the owner cannot be kept (a user's save of another user's file),
// the file is written in place: it stays that user's and never becomes a
// setuid file of the saving user. A file the user may write in a folder
// they may not write is saved in place; a new file there is refused with
// the folder named.
TEST(ReplaceFile, WhatTheUserMayNotChangeIsKept)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    constexpr uid_t kUser = 12345;
    constexpr uid_t kOwner = 12346;
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    // A folder every user may write, not sticky.
    const string open = dir / "open";
    ASSERT_EQ(0, mkdir(open.c_str(), 0777));
    ASSERT_EQ(0, chmod(open.c_str(), 0777));
    const string foreign = open + "/tool";
    ASSERT_TRUE(coretest::writeFile(foreign, "the old content\n"));
    ASSERT_EQ(0, chown(foreign.c_str(), kOwner, kOwner));
    ASSERT_EQ(0, chmod(foreign.c_str(), 04777));
    // A folder of root's with a file of the user.
    const string closed = dir / "closed";
    ASSERT_EQ(0, mkdir(closed.c_str(), 0755));
    const string own = closed + "/mine";
    ASSERT_TRUE(coretest::writeFile(own, "the old content\n"));
    ASSERT_EQ(0, chown(own.c_str(), kUser, kUser));
    ASSERT_EQ(0, chmod(own.c_str(), 0640));
    const string readOnly = closed + "/theirs";
    ASSERT_TRUE(coretest::writeFile(readOnly, "the old content\n"));
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0644));

    const string seen = coretest::runAsUser(kUser, [&] {
        return replaceWith(foreign, "new\n") + "|" + replaceWith(own, "new\n") + "|" +
               replaceWith(closed + "/fresh", "new\n") + "|" + replaceWith(readOnly, "new\n");
    }).value_or("child failed");
    EXPECT_EQ("0|0|1 Permission denied for file " + closed +
                  ".\nYou must change the attributes on this file before using it.|1 Permission denied for file " +
                  readOnly + ".\nYou must change the attributes on this file before using it.",
              seen);
    EXPECT_EQ("new\n", readAll(foreign));
    struct stat info = statOf(foreign);
    EXPECT_EQ(kOwner, info.st_uid) << "the file became the saving user's";
    EXPECT_EQ(kOwner, info.st_gid);
    EXPECT_EQ(std::vector<string>{"tool"}, namesIn(open));
    EXPECT_EQ("new\n", readAll(own));
    info = statOf(own);
    EXPECT_EQ(kUser, info.st_uid);
    EXPECT_EQ(0640u, info.st_mode & 07777);
    EXPECT_EQ("the old content\n", readAll(readOnly));
    EXPECT_EQ((std::vector<string>{"mine", "theirs"}), namesIn(closed));
}

// The file made for the new content is used through its descriptor only:
// something put in its place before the commit is never opened (a FIFO
// would hang the save) nor renamed over the file.
TEST(ReplaceFile, WhatIsPutInPlaceOfTheNewFileIsNeverUsed)
{
    enum class Planted { fifo, file };
    for (const Planted planted : {Planted::fifo, Planted::file}) {
        SCOPED_TRACE(planted == Planted::fifo ? "a FIFO" : "a file");
        TempDir dir;
        const string file = dir / "saved.txt";
        ASSERT_TRUE(coretest::writeFile(file, "the old content\n"));
        const string seen = inChild([&] {
            IsyReplace replace;
            if (Isy_BeginReplace(file.c_str(), 0600, &replace) != 0) return string("begin failed");
            if (write(replace.fd, "new\n", 4) != 4) return string("write failed");
            close(replace.fd);
            replace.fd = -1;
            const string temp = replace.temp;
            if (temp.empty() || unlink(temp.c_str()) != 0) return string("no temporary file");
            if (planted == Planted::fifo ? mkfifo(temp.c_str(), 0666) != 0
                                         : !coretest::writeFile(temp, "planted\n")) {
                return string("not planted");
            }
            Err_Clear();
            const int result = Isy_CommitReplace(&replace);
            return std::to_string(result) + " " + std::to_string(tGlobalError.lowNumber != 0);
        });
        EXPECT_EQ("1 1", seen) << "1: refused, with a message";
        EXPECT_EQ("the old content\n", readAll(file));
        EXPECT_TRUE(S_ISREG(statOf(file).st_mode));
    }
}

// A write past the file-size limit fails like a full disk: the program is
// not killed, the new content is removed and the old file stays.
TEST(ReplaceFile, AWritePastTheFileSizeLimitFailsCleanly)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written in place" : "renamed over");
        TempDir dir;
        const string folder = dir / "folder";
        const string tmp = dir / "tmp";
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
        const string file = folder + "/saved.txt";
        ASSERT_TRUE(coretest::writeFile(file, "the old content\n"));
        std::vector<string> names{"saved.txt"};
        if (linked) {
            ASSERT_EQ(0, link(file.c_str(), (folder + "/second").c_str()));
            names.push_back("second");
        }
        EnvGuard env;
        env.set("TMPDIR", tmp);
        const string seen = inChild([&] {
            // The default action of SIGXFSZ, as a user's shell leaves it.
            struct sigaction deflt {};
            deflt.sa_handler = SIG_DFL;
            sigaction(SIGXFSZ, &deflt, nullptr);
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return string("no limit");
            IsyReplace replace;
            if (Isy_BeginReplace(file.c_str(), 0600, &replace) != 0) return string("begin failed");
            const string content(12000, 'x');
            const ssize_t put = write(replace.fd, content.data(), content.size());
            const ssize_t more = write(replace.fd, content.data(), content.size());
            const int failure = errno;
            close(replace.fd);
            Isy_AbandonReplace(&replace);
            return std::to_string(put) + " " + std::to_string(more) + " " + (failure == EFBIG ? "EFBIG" : "other");
        });
        EXPECT_EQ("4096 -1 EFBIG", seen);
        EXPECT_EQ("the old content\n", readAll(file));
        EXPECT_EQ(names, namesIn(folder));
        EXPECT_TRUE(namesIn(tmp).empty());
    }
}

namespace {

// The file whose writes fail with ENOSPC once gFailAfter of its bytes are
// written, the first time only: the write that reaches that offset is cut
// there, the next one fails.
ino_t gFailingFile = 0;
long gFailAfter = 0;
bool gFailed = false;

long failingWrite(int fd, const void* bytes, unsigned long count, long offset)
{
    struct stat info {};
    if (!gFailed && gFailingFile != 0 && fstat(fd, &info) == 0 && info.st_ino == gFailingFile &&
        offset + static_cast<long>(count) > gFailAfter) {
        if (offset < gFailAfter) {
            // Part of it is written, as a disk fills.
            return static_cast<long>(pwrite(fd, bytes, static_cast<size_t>(gFailAfter - offset), offset));
        }
        gFailed = true;
        errno = ENOSPC;
        return -1;
    }
    return static_cast<long>(pwrite(fd, bytes, count, offset));
}

}  // namespace

// A file written in place whose write fails (a full disk) gets its old
// content back, keeps its links, and the message names it; nothing is left
// among the temporary files.
TEST(ReplaceFile, AFailedWriteInPlacePutsTheOldContentBack)
{
    const string old = string(20000, 'o') + "\n";
    for (const long failAfter : {0L, 100L, 70000L}) {
        SCOPED_TRACE(failAfter);
        TempDir dir;
        const string tmp = dir / "tmp";
        ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
        const string file = dir / "saved.txt";
        ASSERT_TRUE(coretest::writeFile(file, old));
        ASSERT_EQ(0, link(file.c_str(), (dir / "second").c_str()));
        EnvGuard env;
        env.set("TMPDIR", tmp);
        gFailingFile = statOf(file).st_ino;
        gFailAfter = failAfter;
        gFailed = false;
        Isy_SetReplaceWriteCall(failingWrite);
        const string seen = replaceWith(file, string(90000, 'n'));
        Isy_SetReplaceWriteCall(nullptr);
        gFailingFile = 0;
        EXPECT_TRUE(gFailed) << "the write never reached the file";
        EXPECT_EQ("1 Out of disk space while writing file\n" + file + ".\nFree up some disk space and try again.",
                  seen);
        EXPECT_TRUE(old == readAll(file)) << "the old content was not put back";
        EXPECT_EQ(2u, statOf(file).st_nlink);
        EXPECT_EQ((std::vector<string>{"saved.txt", "second", "tmp"}), namesIn(dir.path()));
        EXPECT_TRUE(namesIn(tmp).empty());
    }
}

namespace {

// The write seam of the tests below: writes to gSeamFile (by inode) call
// gOnWrite first with the count of such writes so far (from 1), which may
// fail the write (false: ENOSPC); every other write goes through.
ino_t gSeamFile = 0;
int gSeamWrites = 0;
std::function<bool(int)> gOnWrite;

long seamWrite(int fd, const void* bytes, unsigned long count, long offset)
{
    struct stat info {};
    if (gSeamFile != 0 && fstat(fd, &info) == 0 && info.st_ino == gSeamFile && gOnWrite && !gOnWrite(++gSeamWrites)) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<long>(pwrite(fd, bytes, count, offset));
}

// Sets the seam on file for the scope.
struct WriteSeam {
    WriteSeam(const string& file, std::function<bool(int)> onWrite)
    {
        gSeamFile = statOf(file).st_ino;
        gSeamWrites = 0;
        gOnWrite = std::move(onWrite);
        Isy_SetReplaceWriteCall(seamWrite);
    }
    ~WriteSeam()
    {
        Isy_SetReplaceWriteCall(nullptr);
        Isy_SetReplaceReserveCall(nullptr);
        gSeamFile = 0;
        gOnWrite = nullptr;
    }
    WriteSeam(const WriteSeam&) = delete;
    WriteSeam& operator=(const WriteSeam&) = delete;
};

int gReserveResult = 0;
int gReserveCalls = 0;
int fixedReserve(int /*fd*/, long /*length*/)
{
    ++gReserveCalls;
    return gReserveResult;
}

// A folder with a file written in place (it has a second name), a home
// folder and a folder of temporary files; HOME and TMPDIR set to them.
struct InPlaceFixture {
    TempDir dir;
    EnvGuard env;
    string file = dir / "saved.txt";
    string home = dir / "home";
    string tmp = dir / "tmp";
    explicit InPlaceFixture(const string& old)
    {
        EXPECT_EQ(0, mkdir(home.c_str(), 0700));
        EXPECT_EQ(0, mkdir(tmp.c_str(), 0700));
        EXPECT_TRUE(coretest::writeFile(file, old));
        EXPECT_EQ(0, link(file.c_str(), (dir / "second").c_str()));
        env.set("HOME", home);
        env.set("TMPDIR", tmp);
    }
};

const char* const kDamaged = "The file may be damaged: it could not be written,\nand its old content could not be put back.\n"
                             "The old content is kept in\n";

}  // namespace

// When a write in place fails and the old content cannot be put back
// either, the box says that the file may be damaged and names the copy of
// its old content, kept in the user's home folder under the file's name;
// a failure the put-back mends, or a reservation refused before anything
// changed, leaves the file as it was and no copy.
TEST(ReplaceFile, AnOldContentThatCannotGoBackIsNamedInTheBox)
{
    const string old = string(150000, 'o') + "\n";
    const string fresh = string(200000, 'n') + "\n";
    struct Case {
        const char* name;
        int reserve;           // the reservation's result; -1 the system's
        int failFrom;          // the first write to the file that fails (0: none)
        bool putBackFails;     // every later write fails as well
        const char* expected;  // "2": damaged, the copy named; else the whole message
    } cases[] = {
        {"write and put-back fail", -1, 2, true, "2"},
        {"write and put-back fail, no reservation", EOPNOTSUPP, 2, true, "2"},
        {"the put-back mends it, no reservation", EOPNOTSUPP, 2, false, nullptr},
        {"no room to reserve", ENOSPC, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InPlaceFixture f(old);
        WriteSeam seam(f.file, [&c](int n) {
            if (c.failFrom == 0 || n < c.failFrom) return true;
            return c.putBackFails || n == c.failFrom ? false : true;
        });
        gReserveCalls = 0;
        gReserveResult = c.reserve;
        if (c.reserve >= 0) Isy_SetReplaceReserveCall(fixedReserve);
        const string seen = replaceWith(f.file, fresh);
        const std::vector<string> kept = namesIn(f.home);
        if (c.expected != nullptr) {
            ASSERT_EQ(1u, kept.size()) << "no copy in the home folder";
            const string copy = f.home + "/" + kept[0];
            EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(saved\.txt\.old-[A-Za-z0-9]{6})"))) << kept[0];
            EXPECT_EQ("2 " + string(kDamaged) + copy + ".\nThe file is\n" + f.file + ".", seen);
            EXPECT_TRUE(old == readAll(copy)) << "the copy does not hold the old content";
            EXPECT_EQ(0600u, statOf(copy).st_mode & 07777);
        } else {
            EXPECT_EQ("1 Out of disk space while writing file\n" + f.file + ".\nFree up some disk space and try again.",
                      seen);
            EXPECT_TRUE(old == readAll(f.file)) << "the old content is not whole";
            EXPECT_TRUE(kept.empty()) << "a copy was left behind";
        }
        if (c.reserve == ENOSPC) {
            EXPECT_EQ(1, gReserveCalls);
            EXPECT_EQ(0, gSeamWrites) << "a byte was written before the room was had";
        }
        EXPECT_EQ(2u, statOf(f.file).st_nlink);
        EXPECT_TRUE(namesIn(f.tmp).empty());
    }
}

// A small file system that another process fills the moment the save
// starts writing: the room of the new content was reserved before any old
// byte was given up, so the save succeeds, or, when the new content never
// fits, fails with the file as it was.
TEST(ReplaceFile, AFileSystemFilledByAnotherProcessLosesNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    const string old(900 * 1024, 'o');
    struct Case {
        const char* name;
        std::size_t size;
        bool fits;
    } cases[] = {
        {"a longer content", 1000 * 1024, true},
        {"a shorter content", 300 * 1024, true},
        {"a content larger than the file system", 3000 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const string mountPoint = dir / "fs";
        const string home = dir / "home";
        const string tmp = dir / "tmp";
        ASSERT_EQ(0, mkdir(mountPoint.c_str(), 0755));
        ASSERT_EQ(0, mkdir(home.c_str(), 0700));
        ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
        EnvGuard env;
        env.set("HOME", home);
        env.set("TMPDIR", tmp);
        const string fresh(c.size, 'n');
        const string seen = inChild([&] {
            // A mount of this child's own, gone with it.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m") != 0) {
                return string("no file system: ") + std::strerror(errno);
            }
            const string file = mountPoint + "/saved.txt";
            if (!coretest::writeFile(file, old) || link(file.c_str(), (mountPoint + "/second").c_str()) != 0) {
                return string("no file");
            }
            const string filler = mountPoint + "/filler";
            WriteSeam seam(file, [&filler](int n) {
                if (n != 1) return true;
                // Another process takes every free byte.
                const pid_t pid = fork();
                if (pid == 0) {
                    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                    const string block(4096, 'f');
                    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
                    }
                    _exit(0);
                }
                int status = 0;
                waitpid(pid, &status, 0);
                return true;
            });
            const string result = replaceWith(file, fresh);
            const string now = readAll(file);
            return result + "|" + (now == fresh ? "new" : now == old ? "old" : std::to_string(now.size()) + " bytes") +
                   "|" + std::to_string(namesIn(home).size());
        });
        if (c.fits) {
            EXPECT_EQ("0|new|0", seen);
        } else {
            EXPECT_EQ("1 Out of disk space while writing file\n" + mountPoint +
                          "/saved.txt.\nFree up some disk space and try again.|old|0",
                      seen);
        }
    }
}

// SIGINT, SIGTERM and SIGHUP that come while a file is rewritten in place
// wait until it is whole: the program then ends, its file written.
TEST(ReplaceFile, AnEndingSignalWaitsUntilTheFileIsWhole)
{
    const string old = string(200000, 'o') + "\n";
    const string fresh = string(300000, 'n') + "\n";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        InPlaceFixture f(old);
        const string seen = inChild([&] {
            struct sigaction deflt {};
            deflt.sa_handler = SIG_DFL;
            sigaction(signal, &deflt, nullptr);
            WriteSeam seam(f.file, [signal](int n) {
                if (n == 1) kill(getpid(), signal);
                return true;
            });
            return replaceWith(f.file, fresh);
        });
        EXPECT_EQ("killed by signal " + std::to_string(signal), seen);
        EXPECT_TRUE(fresh == readAll(f.file)) << "the file is not whole";
        EXPECT_TRUE(namesIn(f.home).empty()) << "the copy was not removed";
        EXPECT_TRUE(namesIn(f.tmp).empty());
    }
}

// A program killed outright in the middle of a rewrite in place leaves the
// copy of the old content where the box would name it: in the home folder,
// under the file's name.
TEST(ReplaceFile, AKillInTheRewriteLeavesTheCopyInTheHomeFolder)
{
    const string old = string(200000, 'o') + "\n";
    InPlaceFixture f(old);
    const string seen = inChild([&] {
        WriteSeam seam(f.file, [](int n) {
            if (n == 2) kill(getpid(), SIGKILL);
            return true;
        });
        return replaceWith(f.file, string(300000, 'n'));
    });
    EXPECT_EQ("killed by signal 9", seen);
    const std::vector<string> kept = namesIn(f.home);
    ASSERT_EQ(1u, kept.size()) << "no copy in the home folder";
    EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(saved\.txt\.old-[A-Za-z0-9]{6})"))) << kept[0];
    EXPECT_TRUE(old == readAll(f.home + "/" + kept[0])) << "the copy does not hold the old content";
}

// The kernel's rules for sticky folders that every user may write, kept by
// the program for the names it resolves itself: a link there of neither the
// user nor the folder's owner is not followed, such a file is not written;
// both are refused at the check already, before any question.
TEST(ReplaceFile, NothingAnotherUserPlantedInASharedFolderDecidesTheSave)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    constexpr uid_t kUser = 12345;
    constexpr uid_t kOther = 12346;
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    const string shared = dir / "shared";
    ASSERT_EQ(0, mkdir(shared.c_str(), 0755));
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    const string home = dir / "home";
    ASSERT_EQ(0, mkdir(home.c_str(), 0755));
    ASSERT_EQ(0, chown(home.c_str(), kUser, kUser));
    const string profile = home + "/.profile";
    enum class Planted { link, file };
    struct Case {
        const char* name;
        Planted planted;
        uid_t owner;
        bool throughFolder;  // the link is a folder on the way
        const char* refusal; // "link", "file" or nullptr (written)
    } cases[] = {
        {"another user's link", Planted::link, kOther, false, "link"},
        {"another user's link to a folder", Planted::link, kOther, true, "link"},
        {"the user's own link", Planted::link, kUser, false, nullptr},
        {"a link of the folder's owner", Planted::link, 0, false, nullptr},
        {"another user's file open to all", Planted::file, kOther, false, "file"},
        {"the user's own file", Planted::file, kUser, false, nullptr},
        {"a file of the folder's owner open to all", Planted::file, 0, false, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(coretest::writeFile(profile, "the profile\n"));
        ASSERT_EQ(0, chown(profile.c_str(), kUser, kUser));
        const string planted = shared + "/out" + std::to_string(++n);
        string path = planted;
        string target = profile;
        if (c.planted == Planted::link) {
            ASSERT_EQ(0, symlink((c.throughFolder ? home : profile).c_str(), planted.c_str()));
            ASSERT_EQ(0, lchown(planted.c_str(), c.owner, c.owner));
            if (c.throughFolder) path = planted + "/.profile";
        } else {
            ASSERT_TRUE(coretest::writeFile(planted, "the planted file\n"));
            ASSERT_EQ(0, chown(planted.c_str(), c.owner, c.owner));
            ASSERT_EQ(0, chmod(planted.c_str(), 0666));
            target = planted;
        }
        const string before = readAll(target);
        const string seen = coretest::runAsUser(kUser, [&] {
                                Err_Clear();
                                const int check = Isy_CheckPath(path.c_str(), 1);
                                const string checked = std::to_string(check) + " " + tGlobalError.lowText;
                                return checked + "|" + replaceWith(path, "the new text\n");
                            }).value_or("child failed");
        if (c.refusal == nullptr) {
            EXPECT_EQ("2 |0", seen);
            EXPECT_EQ("the new text\n", readAll(target));
            continue;
        }
        const string refusal =
            string(c.refusal) == "link"
                ? "The link " + planted +
                      " belongs to another user\nin a folder that every user may change.\nIt is not followed: choose "
                      "another name."
                : "The file " + planted + " belongs to " + std::to_string(kOther) +
                      "\nin a folder that every user may change.\nIt is not written: choose another name.";
        EXPECT_EQ("0 " + refusal + "|1 " + refusal, seen);
        EXPECT_EQ(before, readAll(target)) << "the text went where another user decided";
    }
}

// What the Overwrite question asked about is what is written: a name that
// leads to another file after the question (or to a file where there was
// none, or to none) is refused, and nothing is written anywhere.
TEST(ReplaceFile, WhatTheQuestionAskedAboutIsWhatIsWritten)
{
    enum class Change { none, replacedByAFile, replacedByALink, removed, madeAfterNone };
    struct Case {
        const char* name;
        Change change;
    } cases[] = {
        {"the same file", Change::none},
        {"another file put in its place", Change::replacedByAFile},
        {"a link put in its place", Change::replacedByALink},
        {"the file removed", Change::removed},
        {"a file made where there was none", Change::madeAfterNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const string file = dir / "saved.txt";
        const string other = dir / "other.txt";
        ASSERT_TRUE(coretest::writeFile(other, "another file\n"));
        IsyFileId asked;
        if (c.change == Change::madeAfterNone) {
            asked = IsyFileId{};  // what a check of an absent name saw
        } else {
            ASSERT_TRUE(coretest::writeFile(file, "the old content\n"));
            Err_Clear();
            ASSERT_EQ(2, Isy_CheckPath(file.c_str(), 1, &asked));
            EXPECT_TRUE(asked.exists);
        }
        switch (c.change) {
        case Change::none: break;
        case Change::replacedByAFile:
            ASSERT_TRUE(coretest::writeFile(dir / "swap", "swapped in\n"));
            ASSERT_EQ(0, rename((dir / "swap").c_str(), file.c_str()));
            break;
        case Change::replacedByALink:
            ASSERT_EQ(0, unlink(file.c_str()));
            ASSERT_EQ(0, symlink(other.c_str(), file.c_str()));
            break;
        case Change::removed: ASSERT_EQ(0, unlink(file.c_str())); break;
        case Change::madeAfterNone: ASSERT_TRUE(coretest::writeFile(file, "made meanwhile\n")); break;
        }
        const string kept = c.change == Change::removed ? "" : readAll(file);
        Err_Clear();
        IsyReplace replace;
        const int begun = Isy_BeginReplace(file.c_str(), 0600, &replace, &asked);
        string seen = std::to_string(begun) + " " + tGlobalError.lowText;
        if (begun == 0) {
            const bool written = write(replace.fd, "new\n", 4) == 4;
            close(replace.fd);
            seen += written && Isy_CommitReplace(&replace) == 0 ? "committed" : "not committed";
        }
        if (c.change == Change::none) {
            EXPECT_EQ("0 committed", seen);
            EXPECT_EQ("new\n", readAll(file));
            continue;
        }
        EXPECT_EQ("1 The file " + file +
                      " changed while the question was open:\nit is not the file the question was about.\nNothing "
                      "was saved: try again.",
                  seen);
        EXPECT_EQ("another file\n", readAll(other));
        if (c.change != Change::removed) {
            EXPECT_EQ(kept, readAll(file));
        }
        const std::vector<string> left =
            c.change == Change::removed ? std::vector<string>{"other.txt"} : std::vector<string>{"other.txt", "saved.txt"};
        EXPECT_EQ(left, namesIn(dir.path())) << "something was left beside the file";
    }
}

namespace {

// A close that closes, then has another file put in place of the one it
// closed (as another program could), and reports a failure (EIO).
string gSwapName;
string gSwapIn;
int closeAndSwap(int fd)
{
    close(fd);
    rename(gSwapIn.c_str(), gSwapName.c_str());
    errno = EIO;
    return -1;
}

}  // namespace

// After a failed close the old content goes back only into the same file:
// a file put in place of it meanwhile is left alone, and the box names the
// copy of the old content.
TEST(ReplaceFile, AfterAFailedCloseNoOtherFileGetsTheOldContent)
{
    const string old = "the old content\n";
    InPlaceFixture f(old);
    gSwapName = f.file;
    gSwapIn = f.dir / "swap";
    ASSERT_TRUE(coretest::writeFile(gSwapIn, "another file\n"));
    Isy_SetReplaceCloseCall(closeAndSwap);
    const string seen = replaceWith(f.file, "the new content\n");
    Isy_SetReplaceCloseCall(nullptr);
    EXPECT_EQ("another file\n", readAll(f.file)) << "the old content went into another file";
    const std::vector<string> kept = namesIn(f.home);
    ASSERT_EQ(1u, kept.size()) << "no copy in the home folder";
    EXPECT_EQ("2 " + string(kDamaged) + f.home + "/" + kept[0] + ".\nThe file is\n" + f.file + ".", seen);
    EXPECT_EQ(old, readAll(f.home + "/" + kept[0]));
}

namespace {

const string kFull = "Out of disk space while writing file\n";

// The 1105 message of file.
string outOfSpace(const string& file)
{
    return "1 " + kFull + file + ".\nFree up some disk space and try again.";
}

// Files of a folder named like the kept copy of saved.txt.
std::vector<string> copiesIn(const string& folder)
{
    std::vector<string> copies;
    for (const string& name : namesIn(folder)) {
        if (std::regex_match(name, std::regex(R"(saved\.txt\.old-[A-Za-z0-9]{6})"))) copies.push_back(name);
    }
    return copies;
}

// A reservation that grows the file by a third of what it asked for, then
// fails for want of room, as ext4 does; later reservations go through, or
// with gNoRoomLater fail as well.
int gGrowCalls = 0;
bool gNoRoomLater = false;
int growThenFail(int fd, long length)
{
    if (++gGrowCalls > 1) return gNoRoomLater ? ENOSPC : posix_fallocate(fd, 0, length);
    struct stat info {};
    if (fstat(fd, &info) != 0) return errno;
    const long grown = info.st_size + (length - info.st_size) / 3;
    if (grown > info.st_size && ftruncate(fd, grown) != 0) return errno;
    return ENOSPC;
}

}  // namespace

// A reservation that fails after it has grown the file (ext4 does that)
// has changed the file: it is put back to its old size and bytes before
// the box says that nothing changed, and the copy goes only then -- by
// cutting it back when there is no room for anything else.
TEST(ReplaceFile, AReservationThatGrowsTheFileBeforeFailingIsUndone)
{
    const string old = string(10000, 'o');
    const string fresh = string(300000, 'n');
    struct Case {
        const char* name;
        bool noRoomLater;  // every later reservation and every write to the file fails too
    } cases[] = {
        {"the put-back rewrites it", false},
        {"no room for anything: the file is cut back", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InPlaceFixture f(old);
        WriteSeam seam(f.file, [&c](int) { return !c.noRoomLater; });
        gGrowCalls = 0;
        gNoRoomLater = c.noRoomLater;
        Isy_SetReplaceReserveCall(growThenFail);
        const string seen = replaceWith(f.file, fresh);
        EXPECT_LE(1, gGrowCalls);
        EXPECT_EQ(outOfSpace(f.file), seen);
        EXPECT_EQ(static_cast<off_t>(old.size()), statOf(f.file).st_size) << "the file stays grown";
        EXPECT_TRUE(old == readAll(f.file)) << "the file is not as it was";
        EXPECT_TRUE(namesIn(f.home).empty()) << "the copy was left";
        EXPECT_EQ(2u, statOf(f.file).st_nlink);
        EXPECT_TRUE(namesIn(f.tmp).empty());
    }
}

// The same on a real ext4 file system, nearly full: a file with a second
// name is saved in place; a content that does not fit leaves it as it was,
// byte for byte, and one that fits is written whole.
TEST(ReplaceFile, OnANearlyFullExt4DiskAFailedSaveLeavesTheFileWhole)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system image";
    const string old = string(9999, 'o') + "\n";
    struct Case {
        const char* name;
        std::size_t size;
        bool fits;
    } cases[] = {
        {"3,000,000 bytes with 200 KB free", 3000000, false},
        {"100,000 bytes with 200 KB free", 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const string image = dir / "ext4.img";
        const string mountPoint = dir / "fs";
        const string home = dir / "home";
        ASSERT_EQ(0, mkdir(mountPoint.c_str(), 0755));
        ASSERT_EQ(0, mkdir(home.c_str(), 0700));
        ASSERT_EQ(0, mkdir((dir / "tmp").c_str(), 0700));
        EnvGuard env;
        env.set("HOME", home);
        env.set("TMPDIR", dir / "tmp");
        const string fresh(c.size, 'n');
        const string seen = inChild(
            [&]() -> string {
                const string make = "truncate -s 32M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1";
                if (std::system(make.c_str()) != 0) return "no file system: mkfs.ext4 failed";
                // A mount of this child's own, gone with it.
                if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                    return string("no file system: ") + std::strerror(errno);
                }
                const string mountIt = "mount -o loop '" + image + "' '" + mountPoint + "' >/dev/null 2>&1";
                if (std::system(mountIt.c_str()) != 0) return "no file system: no loop device could be set up";
                const string file = mountPoint + "/saved.txt";
                if (!coretest::writeFile(file, old) || link(file.c_str(), (mountPoint + "/second").c_str()) != 0) {
                    return string("no file");
                }
                // Filled, then 200 KB freed.
                const string filler = mountPoint + "/filler";
                const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
                const string block(65536, 'f');
                off_t size = 0;
                for (ssize_t put; fd >= 0 && (put = write(fd, block.data(), block.size())) > 0;) size += put;
                if (fd < 0 || fsync(fd) != 0 || ftruncate(fd, size - 200 * 1024) != 0 || fsync(fd) != 0) {
                    return string("no filler");
                }
                close(fd);
                sync();
                const string result = replaceWith(file, fresh);
                const string now = readAll(file);
                const string held = now == fresh ? "new" : now == old ? "old" : std::to_string(now.size()) + " bytes";
                return result + "|" + held + "|" + std::to_string(namesIn(home).size());
            },
            60);
        if (seen.rfind("no file system: ", 0) == 0) GTEST_SKIP() << "no ext4 image can be mounted here: " << seen;
        if (c.fits) {
            EXPECT_EQ("0|new|0", seen);
        } else {
            EXPECT_EQ(outOfSpace(mountPoint + "/saved.txt") + "|old|0", seen);
        }
    }
}

namespace {

// The write seam on the copies: writes to a file in one of gFolders (by its
// name, as the system shows it) count, and call gOnCopyWrite with the
// folder and the count so far; it may fail the write (an errno value).
std::vector<string> gFolders;
int gCopyWrites = 0;
std::function<int(const string&, int)> gOnCopyWrite;

long copyWrite(int fd, const void* bytes, unsigned long count, long offset)
{
    char name[PATH_MAX];
    const ssize_t got = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    if (got > 0 && gOnCopyWrite) {
        const string file(name, static_cast<size_t>(got));
        for (const string& folder : gFolders) {
            if (file.rfind(folder + "/", 0) != 0) continue;
            if (const int failure = gOnCopyWrite(folder, ++gCopyWrites); failure != 0) {
                errno = failure;
                return -1;
            }
        }
    }
    return static_cast<long>(pwrite(fd, bytes, count, offset));
}

struct CopySeam {
    CopySeam(std::vector<string> folders, std::function<int(const string&, int)> onWrite)
    {
        gFolders = std::move(folders);
        gCopyWrites = 0;
        gOnCopyWrite = std::move(onWrite);
        Isy_SetReplaceWriteCall(copyWrite);
    }
    ~CopySeam()
    {
        Isy_SetReplaceWriteCall(nullptr);
        gOnCopyWrite = nullptr;
        gFolders.clear();
    }
    CopySeam(const CopySeam&) = delete;
    CopySeam& operator=(const CopySeam&) = delete;
};

}  // namespace

// A file named like the kept copy holds the whole old content or does not
// exist: the copy is written under a name of its own and named only once
// whole, and an ending signal waits from before the copy is made.
TEST(ReplaceFile, TheCopyTakesItsNameOnlyOnceWhole)
{
    const string old = string(300000, 'o') + "\n";
    const string fresh = string(200000, 'n') + "\n";
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        InPlaceFixture f(old);
        const string seen = inChild([&] {
            struct sigaction deflt {};
            deflt.sa_handler = SIG_DFL;
            if (signal != SIGKILL) sigaction(signal, &deflt, nullptr);
            CopySeam seam({f.home}, [signal](const string&, int n) {
                if (n == 2) kill(getpid(), signal);
                return 0;
            });
            return replaceWith(f.file, fresh);
        });
        EXPECT_EQ("killed by signal " + std::to_string(signal), seen);
        if (signal == SIGKILL) {
            EXPECT_TRUE(old == readAll(f.file));
            EXPECT_TRUE(copiesIn(f.home).empty()) << "a partial copy is named like the kept copy";
        } else {
            EXPECT_TRUE(fresh == readAll(f.file)) << "the save did not end before the signal";
            EXPECT_TRUE(namesIn(f.home).empty()) << "the copy was left";
        }
        EXPECT_TRUE(namesIn(f.tmp).empty());
    }
}

// A home folder that cannot hold the copy (full, over its quota, past the
// size limit) passes it to the temporary files; where neither takes it the
// box names the file being saved, never a file the save removed.
TEST(ReplaceFile, AHomeFolderThatCannotHoldTheCopyPassesItOn)
{
    const string old = string(200000, 'o') + "\n";
    const string fresh = string(100000, 'n') + "\n";
    struct Case {
        const char* name;
        int failure;         // of every write of a copy in the home folder
        bool tmpFails;       // the temporary files take none either
        bool writeFails;     // the save's own writes fail, and the put-back
    } cases[] = {
        {"a full home folder", ENOSPC, false, false},
        {"a home folder over its quota", EDQUOT, false, false},
        {"a home folder past the size limit", EFBIG, false, false},
        {"a full home folder, the file not put back", ENOSPC, false, true},
        {"an unreadable disk under the home folder, the file not put back", EIO, false, true},
        {"no room anywhere", ENOSPC, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InPlaceFixture f(old);
        CopySeam seam({f.home, f.tmp}, [&c, &f](const string& folder, int) {
            if (folder == f.home) return c.failure;
            return c.tmpFails ? ENOSPC : 0;
        });
        if (c.writeFails) {
            // The file itself takes its first write; every later one fails.
            gSeamFile = statOf(f.file).st_ino;
            gSeamWrites = 0;
            Isy_SetReplaceWriteCall([](int fd, const void* bytes, unsigned long count, long offset) -> long {
                struct stat info {};
                if (fstat(fd, &info) == 0 && info.st_ino == gSeamFile && ++gSeamWrites > 1) {
                    errno = ENOSPC;
                    return -1;
                }
                return copyWrite(fd, bytes, count, offset);
            });
        }
        const string seen = replaceWith(f.file, fresh);
        gSeamFile = 0;
        EXPECT_TRUE(namesIn(f.home).empty()) << "something was left in the home folder";
        if (c.tmpFails) {
            EXPECT_EQ(outOfSpace(f.file), seen);
            EXPECT_TRUE(old == readAll(f.file));
            EXPECT_TRUE(namesIn(f.tmp).empty());
        } else if (c.writeFails) {
            const std::vector<string> kept = namesIn(f.tmp);
            ASSERT_EQ(1u, kept.size()) << "no copy among the temporary files";
            EXPECT_EQ("2 " + string(kDamaged) + f.tmp + "/" + kept[0] + ".\nThe file is\n" + f.file + ".", seen);
            EXPECT_TRUE(old == readAll(f.tmp + "/" + kept[0]));
        } else {
            EXPECT_EQ("0", seen);
            EXPECT_TRUE(fresh == readAll(f.file));
            EXPECT_TRUE(namesIn(f.tmp).empty());
        }
    }
}

// The same with the home folder on a small file system of its own and the
// file on another one with room: the save goes through.
TEST(ReplaceFile, AFullHomeFileSystemDoesNotStopASaveElsewhere)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    TempDir dir;
    const string home = dir / "home";
    const string tmp = dir / "tmp";
    ASSERT_EQ(0, mkdir(home.c_str(), 0700));
    ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
    const string file = dir / "saved.txt";
    const string old = string(200 * 1024, 'o');
    ASSERT_TRUE(coretest::writeFile(file, old));
    ASSERT_EQ(0, link(file.c_str(), (dir / "second").c_str()));
    EnvGuard env;
    env.set("HOME", home);
    env.set("TMPDIR", tmp);
    const string seen = inChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return string("no file system: ") + std::strerror(errno);
        }
        return replaceWith(file, "the new content\n") + "|" + std::to_string(namesIn(home).size()) + "|" +
               std::to_string(namesIn(tmp).size());
    });
    EXPECT_EQ("0|0|0", seen);
    EXPECT_EQ("the new content\n", readAll(file));
}

// A HOME that is not an absolute path counts as none: the copy goes among
// the temporary files, never to a folder that HOME does not name.
TEST(ReplaceFile, AHomeThatIsNoAbsolutePathCountsAsNone)
{
    const string old = "the old content\n";
    for (const char* home : {"relhome", "relhome/", "./relhome", ""}) {
        SCOPED_TRACE(string("HOME=") + home);
        InPlaceFixture f(old);
        f.env.set("HOME", string(home));
        ASSERT_EQ(0, mkdir((f.dir / "relhome").c_str(), 0700));
        const int cwd = open(".", O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(0, chdir(f.dir.path().c_str()));
        // The file takes its first write, then its writes and the put-back
        // fail: the box names the copy.
        WriteSeam seam(f.file, [](int n) { return n == 1; });
        const string seen = replaceWith(f.file, string(100000, 'n'));
        EXPECT_EQ(0, fchdir(cwd));
        close(cwd);
        const std::vector<string> kept = namesIn(f.tmp);
        ASSERT_EQ(1u, kept.size()) << "no copy among the temporary files: " << seen;
        EXPECT_EQ("2 " + string(kDamaged) + f.tmp + "/" + kept[0] + ".\nThe file is\n" + f.file + ".", seen);
        EXPECT_TRUE(namesIn(f.dir / "relhome").empty());
        EXPECT_TRUE(namesIn(f.home).empty());
    }
}

// A file that a check for writing made is removed again only through the
// folder it was made in, and only while the name there still leads to it:
// whatever the chosen name leads to by then is left alone.
TEST(CheckPath, AFileTheCheckMadeIsRemovedOnlyWhileItsNameLeadsToIt)
{
    enum class Change { none, kept, replaced, renamedAway, folderSwapped };
    struct Case {
        const char* name;
        Change change;
    } cases[] = {
        {"nothing changed", Change::none},
        {"the file is kept", Change::kept},
        {"another file put in its place", Change::replaced},
        {"the file renamed within its folder", Change::renamedAway},
        {"its folder renamed away and a link to the home folder put in its place", Change::folderSwapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const string shared = dir / "shared";
        const string home = dir / "home";
        ASSERT_EQ(0, mkdir(shared.c_str(), 0777));
        ASSERT_EQ(0, mkdir((shared + "/sub").c_str(), 0777));
        ASSERT_EQ(0, mkdir(home.c_str(), 0700));
        ASSERT_TRUE(coretest::writeFile(home + "/report.txt", "the user's own report\n"));
        const string chosen = shared + "/sub/report.txt";
        IsyFileId made;
        Err_Clear();
        ASSERT_EQ(1, Isy_CheckPath(chosen.c_str(), 1, &made)) << tGlobalError.lowText;
        EXPECT_LE(0, made.folder);
        string survivor;  // the file that must outlive the clean-up
        switch (c.change) {
        case Change::none:
        case Change::kept: break;
        case Change::replaced:
            ASSERT_TRUE(coretest::writeFile(shared + "/swap", "another file\n"));
            ASSERT_EQ(0, rename((shared + "/swap").c_str(), chosen.c_str()));
            survivor = chosen;
            break;
        case Change::renamedAway:
            ASSERT_EQ(0, rename(chosen.c_str(), (shared + "/sub/moved.txt").c_str()));
            survivor = shared + "/sub/moved.txt";
            break;
        case Change::folderSwapped:
            ASSERT_EQ(0, rename((shared + "/sub").c_str(), (shared + "/away").c_str()));
            ASSERT_EQ(0, symlink(home.c_str(), (shared + "/sub").c_str()));
            break;
        }
        const string before = survivor.empty() ? "" : readAll(survivor);
        Isy_EndCheck(&made, c.change != Change::kept);
        EXPECT_EQ(-1, made.folder);
        Isy_EndCheck(&made, 1);  // a second end does nothing
        EXPECT_EQ("the user's own report\n", readAll(home + "/report.txt")) << "the user's own file was removed";
        struct stat info {};
        switch (c.change) {
        case Change::none: EXPECT_NE(0, lstat(chosen.c_str(), &info)) << "the file made was left"; break;
        case Change::kept: EXPECT_EQ(0, lstat(chosen.c_str(), &info)); break;
        case Change::replaced:
        case Change::renamedAway: EXPECT_EQ(before, readAll(survivor)); break;
        case Change::folderSwapped:
            EXPECT_NE(0, lstat((shared + "/away/report.txt").c_str(), &info)) << "the file made was left";
            break;
        }
    }
}

// A loop of links, or too many of them, is named as such; a relative name
// is walked from the working folder itself, also when the name of that
// folder is longer than the system's limit for a path.
TEST(CheckPath, LinksThatLoopAndRelativeNamesInADeepFolder)
{
    TempDir dir;
    ASSERT_EQ(0, symlink("loop-b", (dir / "loop-a").c_str()));
    ASSERT_EQ(0, symlink("loop-a", (dir / "loop-b").c_str()));
    const string loopText = " leads through too many links\n(or through a loop of links).\nChoose another name.";
    for (const string& name : {dir / "loop-a", dir / "loop-a/file.txt"}) {
        SCOPED_TRACE(name);
        Err_Clear();
        EXPECT_EQ(0, Isy_CheckPath(name.c_str(), 1));
        EXPECT_EQ("The name " + name + loopText, string(tGlobalError.lowText));
        EXPECT_EQ("1 The name " + name + loopText, replaceWith(name, "text\n"));
    }

    const string seen = inChild([&]() -> string {
        // About 5,000 bytes of folder names below dir.
        if (chdir(dir.path().c_str()) != 0) return "no chdir";
        const string part(200, 'd');
        for (int i = 0; i < 25; ++i) {
            if (mkdir(part.c_str(), 0700) != 0 || chdir(part.c_str()) != 0) return "no deep folder";
        }
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) return "the working folder's name is not too long";
        if (mkdir("sub", 0700) != 0 || !coretest::writeFile("sub/linked.txt", "old\n") ||
            symlink("sub/linked.txt", "link") != 0) {
            return "no sub";
        }
        string result;
        const std::vector<string> names{"plain.txt", "sub/../dotted.txt", "link", "../" + part + "/up.txt"};
        for (const string& name : names) {
            Err_Clear();
            const int check = Isy_CheckPath(name.c_str(), 1);
            result += std::to_string(check) + (check == 0 ? string(" ") + tGlobalError.lowText : "") + " " +
                      replaceWith(name, "in " + name + "\n") + ";";
        }
        const bool written = readAll("plain.txt") == "in plain.txt\n" && readAll("dotted.txt") == "in sub/../dotted.txt\n" &&
                             readAll("sub/linked.txt") == "in link\n" && readAll("up.txt").rfind("in ../", 0) == 0;
        return result + (written ? "written" : "not written");
    });
    EXPECT_EQ("1 0;1 0;2 0;1 0;written", seen);
    // A tree too deep for the usual walk of names.
    EXPECT_EQ(0, std::system(("rm -rf '" + dir.path() + "/" + string(200, 'd') + "'").c_str()));
}
