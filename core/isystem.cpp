// The client's contacts with the operating system.
#include "isystem.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cwchar>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <pwd.h>
#include <csignal>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog.h"
#include "errrec.h"
#include "utrace.h"

namespace {

constexpr const char* ISY_SITEDIR = "/usr/lib/amlin";
constexpr const char* ISY_SITESAVE = "amlinsave";
constexpr const char* ISY_SITECONFIG = "amlinconfig";
constexpr const char* ISY_ACCESSFILE = "access";
constexpr const char* ISY_DEFAULTNLSPATH = "/usr/lib/locale/%l/%t/%c/LC_MESSAGES/%N.cat";
constexpr const char* ISY_TMPPREFIX = "aml";
constexpr std::size_t ISY_DATEMAX = 50;  // strftime's limit: at most 49 characters

char szTmpName[1024];
char szDate[80];
char szSiteDir[ISY_PATHMAX] = "/usr/lib/amlin";  // ISY_SITEDIR

// Copies text into out (size bytes), cut so that it always fits.
void lIsy_Copy(char* out, std::size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// Appends text to out (holding len characters, size bytes), cutting it where
// the buffer ends.
void lIsy_Append(char* out, std::size_t size, std::size_t& len, const char* text, std::size_t count)
{
    for (std::size_t i = 0; i < count && text[i] != '\0' && len + 1 < size; ++i) {
        out[len++] = text[i];
    }
    out[len] = '\0';
}

void lIsy_Append(char* out, std::size_t size, std::size_t& len, const char* text)
{
    lIsy_Append(out, size, len, text, SIZE_MAX);
}

// The name of a site file: the site folder, "/" and the file's name.
void lIsy_SitePath(char* out, const char* name)
{
    std::size_t len = 0;
    out[0] = '\0';
    lIsy_Append(out, ISY_PATHMAX, len, szSiteDir);
    lIsy_Append(out, ISY_PATHMAX, len, "/");
    lIsy_Append(out, ISY_PATHMAX, len, name);
}

// The value of an environment variable when it is set and not empty.
const char* lIsy_Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// True when the path is absolute and holds only letters, digits and "._/-",
// so that it can stand unquoted in a command line.
bool lIsy_PlainPath(const char* path)
{
    if (path[0] != '/') return false;
    for (const char* p = path; *p != '\0'; ++p) {
        char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '/' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// A file exists but may not be used as asked: 1107 when the system denies
// the access, otherwise the message for errno.
void lIsy_ReportDenied(const char* path)
{
    if (errno == EACCES || errno == EPERM) {
        Err_SetLowLevel(1107, path);
        errno = 0;
    } else {
        Isy_ReportFileError(path);
    }
}

}  // namespace

void Isy_GetConfigFileName(int kind, char* out)
{
    UTR_FUNC("Isy_GetConfigFileName");
    if (out == nullptr) return;
    const char* home = lIsy_Env("HOME");
    switch (kind) {
    case ISY_SAVEFILE:
        if (home != nullptr) {
            std::snprintf(out, ISY_PATHMAX, "%s/.amlinsave", home);
        } else {
            lIsy_SitePath(out, ISY_SITESAVE);
        }
        break;
    case ISY_SITESAVEFILE:
        lIsy_SitePath(out, ISY_SITESAVE);
        break;
    case ISY_CONFIGFILE:
        if (home != nullptr) {
            std::snprintf(out, ISY_PATHMAX, "%s/.amlinconfig", home);
        } else {
            lIsy_SitePath(out, ISY_SITECONFIG);
        }
        break;
    case ISY_SITECONFIGFILE:
        lIsy_SitePath(out, ISY_SITECONFIG);
        break;
    case ISY_FILETYPESFILE:
        if (home != nullptr) std::snprintf(out, ISY_PATHMAX, "%s/.amlintypes", home);
        break;
    default:
        break;
    }
}

namespace {
void lIsy_ExpandNLSPath(char* nameInPathOut, const char* lang);
}  // namespace

void Isy_GetHelpFileName(int kind, char* out)
{
    UTR_FUNC("Isy_GetHelpFileName");
    if (out == nullptr) return;
    if (kind == ISY_HELPINDEX) {
        lIsy_Copy(out, ISY_PATHMAX, "amlinhelp.idx");
    } else if (kind == ISY_HELPTEXT) {
        lIsy_Copy(out, ISY_PATHMAX, "amlinhelp.txt");
    } else {
        return;
    }
    char name[ISY_PATHMAX];
    lIsy_Copy(name, sizeof name, out);
    lIsy_GetNLSPath(out);
    // The help is written in English only: without files for the user's
    // locale (C.UTF-8, en_GB.UTF-8, ...) the ones of the C locale serve.
    const char* lang = lIsy_Env("LANG");
    if (lang != nullptr && std::strcmp(lang, "C") != 0 && access(out, F_OK) != 0) {
        char fallback[ISY_PATHMAX];
        lIsy_Copy(fallback, sizeof fallback, name);
        lIsy_ExpandNLSPath(fallback, "C");
        if (access(fallback, F_OK) == 0) lIsy_Copy(out, ISY_PATHMAX, fallback);
    }
    Utr_Msgf("NLS path for help file is %s", out);
}

namespace {

// The locale path of a name for the locale given (language[_territory]
// [.codeset]).
void lIsy_ExpandNLSPath(char* nameInPathOut, const char* lang)
{
    char name[ISY_PATHMAX];
    std::size_t nameLen = strnlen(nameInPathOut, ISY_PATHMAX - 1);
    std::memcpy(name, nameInPathOut, nameLen);
    name[nameLen] = '\0';

    char pattern[ISY_NLSPATHMAX];
    const char* nlspath = lIsy_Env("NLSPATH");
    lIsy_Copy(pattern, sizeof pattern, nlspath != nullptr ? nlspath : ISY_DEFAULTNLSPATH);

    char locale[ISY_LOCALEMAX];
    lIsy_Copy(locale, sizeof locale, lang != nullptr ? lang : "C");

    // language[_territory][.codeset]: each separator ends the part in progress.
    char parts[3][ISY_LOCALEPARTMAX] = {};
    std::size_t partLen[3] = {0, 0, 0};
    int part = 0;
    for (const char* p = locale; *p != '\0'; ++p) {
        if (*p == '_') {
            part = 1;
        } else if (*p == '.') {
            part = 2;
        } else {
            lIsy_Append(parts[part], ISY_LOCALEPARTMAX, partLen[part], p, 1);
        }
    }

    char result[ISY_NLSPATHMAX];
    std::size_t len = 0;
    result[0] = '\0';
    for (const char* p = pattern; *p != '\0';) {
        if (*p != '%') {
            lIsy_Append(result, sizeof result, len, p, 1);
            ++p;
            continue;
        }
        char letter = p[1];
        if (letter == '\0') break;  // a "%" that ends the template is dropped
        if (letter == 'L' || letter == 'l' || letter == 't' || letter == 'c') {
            if (p[2] != '/') {
                // Not a substitution: the "%" stays and the letter follows as
                // an ordinary character.
                lIsy_Append(result, sizeof result, len, p, 1);
                ++p;
                continue;
            }
            const char* value = letter == 'L'   ? locale
                                : letter == 'l' ? parts[0]
                                : letter == 't' ? parts[1]
                                                : parts[2];
            lIsy_Append(result, sizeof result, len, value);
            p += 2;
            continue;
        }
        if (letter == 'N') {
            lIsy_Append(result, sizeof result, len, name);
            break;  // whatever follows %N is dropped
        }
        lIsy_Append(result, sizeof result, len, p + 1, 1);  // "%x" gives "x"
        p += 2;
    }
    std::memcpy(nameInPathOut, result, len + 1);
}

}  // namespace

void lIsy_GetNLSPath(char* nameInPathOut)
{
    UTR_FUNC("lIsy_GetNLSPath");
    if (nameInPathOut == nullptr) return;
    lIsy_ExpandNLSPath(nameInPathOut, lIsy_Env("LANG"));
}

void Isy_GetAccessFileName(char* out)
{
    UTR_FUNC("Isy_GetAccessFileName");
    if (out != nullptr) lIsy_SitePath(out, ISY_ACCESSFILE);
}

void Isy_SetSiteDirectory(const char* dir)
{
    UTR_FUNC("Isy_SetSiteDirectory");
    lIsy_Copy(szSiteDir, sizeof szSiteDir, dir != nullptr && *dir != '\0' ? dir : ISY_SITEDIR);
}

void Isy_GetUserLogin(char* out)
{
    UTR_FUNC("Isy_GetUserLogin");
    if (out == nullptr) return;
    uid_t uid = getuid();
    const struct passwd* entry = getpwuid(uid);
    if (entry != nullptr && entry->pw_name != nullptr) {
        lIsy_Copy(out, ISY_LOGINMAX, entry->pw_name);
    } else {
        // No entry for the user: the numeric id, which no access-file user
        // name is likely to equal.
        std::snprintf(out, ISY_LOGINMAX, "%lu", static_cast<unsigned long>(uid));
    }
}

const char* Isy_CreateTmpFile()
{
    UTR_FUNC("Isy_CreateTmpFile");
    // $TMPDIR when it is a plain absolute path with room for the name.
    const char* dir = lIsy_Env("TMPDIR");
    std::size_t nameRoom = 1 + std::strlen(ISY_TMPPREFIX) + 6 + 1;  // "/amlXXXXXX" and NUL
    if (dir == nullptr || !lIsy_PlainPath(dir) || std::strlen(dir) + nameRoom > sizeof szTmpName) {
        dir = "/tmp";
    }
    std::size_t dirLen = std::strlen(dir);
    while (dirLen > 0 && dir[dirLen - 1] == '/') --dirLen;  // "/tmp/" and "/" too
    std::snprintf(szTmpName, sizeof szTmpName, "%.*s/%sXXXXXX", static_cast<int>(dirLen), dir,
                  ISY_TMPPREFIX);

    // mkstemp creates the file exclusively: an existing name, a planted link
    // included, is never opened.
    int fd = mkstemp(szTmpName);
    if (fd < 0) {
        Isy_ReportFileError(szTmpName);
        return nullptr;
    }
    bool done = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    int failure = errno;
    if (close(fd) != 0 && done) {
        done = false;
        failure = errno;
    }
    if (!done) {
        unlink(szTmpName);
        errno = failure;
        Isy_ReportFileError(szTmpName);
        return nullptr;
    }
    return szTmpName;
}

int Isy_DeleteFile(const char* path)
{
    UTR_FUNC("Isy_DeleteFile");
    if (path == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return unlink(path);
}

void Isy_MakeReadOnly(const char* path)
{
    UTR_FUNC("Isy_MakeReadOnly");
    if (path != nullptr) chmod(path, S_IRUSR);
}

time_t Isy_GetModifyDate(const char* path)
{
    UTR_FUNC("Isy_GetModifyDate");
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0) return static_cast<time_t>(-1);
    return info.st_mtime;
}

namespace {
int lIsy_FindForWriting(const char* path, std::string& target, bool& exists, struct stat& info);
int lIsy_OpenFolderOf(const char* path);
const char* lIsy_BaseOf(const char* path);
bool lIsy_RemoveIn(int folder, const char* name, dev_t dev, ino_t ino);
void lIsy_LetGo(IsyFileId* made);

// Makes the file that a check for writing found missing: empty and
// private, created exclusively in its folder, so that a dangling link is
// never followed to create a file somewhere else. 1 made, 0 refused
// (reported). seen, when given, keeps the folder and what was made.
int lIsy_MakeChecked(const char* path, IsyFileId* seen)
{
    const char* name = lIsy_BaseOf(path);
    if (name[0] == '\0' || std::strlen(name) >= sizeof seen->name) {
        errno = path[0] == '\0' ? ENOENT : name[0] == '\0' ? EISDIR : ENAMETOOLONG;
        Isy_ReportFileError(path);
        return 0;
    }
    const int folder = lIsy_OpenFolderOf(path);
    if (folder < 0) {
        Isy_ReportFileError(path);
        return 0;
    }
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int failure = errno;
        close(folder);
        errno = failure;
        Isy_ReportFileError(path);
        return 0;
    }
    struct stat made;
    const bool known = fstat(fd, &made) == 0;
    bool done = known && fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    int failure = errno;
    if (close(fd) != 0 && done) {
        done = false;
        failure = errno;
    }
    if (!done) {
        if (known) (void)lIsy_RemoveIn(folder, name, made.st_dev, made.st_ino);
        close(folder);
        errno = failure;
        Isy_ReportFileError(path);
        return 0;
    }
    if (seen == nullptr) {
        close(folder);
        return 1;
    }
    *seen = IsyFileId{true, made.st_dev, made.st_ino};
    seen->folder = folder;
    std::snprintf(seen->name, sizeof seen->name, "%s", name);
    return 1;
}
}  // namespace

int Isy_CheckPath(const char* path, int forWriting, IsyFileId* seen)
{
    UTR_FUNC("Isy_CheckPath");
    if (path == nullptr) path = "";
    if (seen != nullptr) *seen = IsyFileId{};
    if (forWriting && path[0] != '\0') {
        // Nothing another user planted in a shared folder decides where the
        // text goes: refused before any question.
        std::string target;
        bool exists = false;
        struct stat found;
        const int resolved = lIsy_FindForWriting(path, target, exists, found);
        if (resolved == 2) return 0;
        if (resolved == 1 && errno == ELOOP) {
            Isy_ReportFileError(path);
            return 0;
        }
    }
    struct stat info;
    if (stat(path, &info) != 0) {
        if (!forWriting) {
            Isy_ReportFileError(path);
            return 0;
        }
        return lIsy_MakeChecked(path, seen);
    }
    // The system decides whether this user may open the file as asked.
    if (faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0) {
        lIsy_ReportDenied(path);
        return 0;
    }
    if (!forWriting) return 1;
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
        lIsy_ReportDenied(path);
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        Err_SetLowLevel(1110, path);
        return 0;
    }
    if (seen != nullptr) *seen = IsyFileId{true, info.st_dev, info.st_ino};
    return 2;
}

void Isy_EndCheck(IsyFileId* seen, int remove)
{
    UTR_FUNC("Isy_EndCheck");
    if (seen == nullptr || seen->folder < 0) return;
    const int failure = errno;
    if (remove && !lIsy_RemoveIn(seen->folder, seen->name, seen->dev, seen->ino)) {
        Utr_Msgf("file %s not removed: its name no longer leads to the file made", seen->name);
    }
    lIsy_LetGo(seen);
    errno = failure;
}

void Isy_ReportFileError(const char* path)
{
    int failure = errno;  // before anything else can change it
    UTR_FUNC("Isy_ReportFileError");
    int number;
    switch (failure) {
    case ENOENT: number = 1102; break;
    case EACCES: number = 1103; break;
    case EFAULT:
    case ENOTDIR:
    case ENAMETOOLONG: number = 1106; break;
    case EISDIR: number = 1104; break;
    case ENOSPC: number = 1105; break;
    case ELOOP: number = 1115; break;
    default: number = 1109; break;
    }
    if (path == nullptr) {
        Err_SetLowLevel(1108);  // every other text names the file
    } else {
        Err_SetLowLevel(number, path);
    }
    errno = 0;
}

namespace {

// Reports the failure in errno for path, after closing fd (when open)
// without changing errno.
int lIsy_ReplaceFailed(const char* path, int fd = -1)
{
    const int failure = errno;
    if (fd >= 0) close(fd);
    errno = failure;
    Isy_ReportFileError(path);
    return 1;
}

long lIsy_SystemWrite(int fd, const void* bytes, unsigned long count, long offset)
{
    return static_cast<long>(pwrite(fd, bytes, count, static_cast<off_t>(offset)));
}

IsyWriteCall gWriteCall = lIsy_SystemWrite;

int lIsy_SystemReserve(int fd, long length)
{
    return posix_fallocate(fd, 0, static_cast<off_t>(length));
}

IsyReserveCall gReserveCall = lIsy_SystemReserve;

IsyCloseCall gCloseCall = close;

// Closes *fd when open, keeping errno.
void lIsy_Close(int* fd)
{
    if (*fd < 0) return;
    const int failure = errno;
    close(*fd);
    *fd = -1;
    errno = failure;
}

// The folder of a path: the text before its last "/" ("/" for a file at the
// root, "." without any "/").
std::string lIsy_FolderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return ".";
    if (slash == path) return "/";
    return std::string(path, static_cast<std::size_t>(slash - path));
}

// The folder of temporary files: $TMPDIR when it is a plain absolute path
// with room for a name, else /tmp; without a trailing "/".
std::string lIsy_TmpFolder()
{
    const char* dir = lIsy_Env("TMPDIR");
    std::size_t nameRoom = 1 + std::strlen(ISY_TMPPREFIX) + 6 + 1 + 16;
    if (dir == nullptr || !lIsy_PlainPath(dir) || std::strlen(dir) + nameRoom > ISY_PATHMAX) dir = "/tmp";
    std::size_t dirLen = std::strlen(dir);
    while (dirLen > 0 && dir[dirLen - 1] == '/') --dirLen;
    return std::string(dir, dirLen);
}

// A new private file (mode 0600) among the temporary files; its name in
// name. -1 when it could not be made (reported, naming it).
int lIsy_NewTmpFile(std::string& name)
{
    name = lIsy_TmpFolder() + "/" + ISY_TMPPREFIX + "XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        lIsy_ReplaceFailed(name.c_str());
        return -1;
    }
    return fd;
}

// Copies the bytes of from over those of to, both from offset 0; to keeps
// whatever lies past them. False on failure, the reason in errno.
bool lIsy_CopyBytes(int from, int to)
{
    char chunk[65536];
    long offset = 0;
    for (;;) {
        const ssize_t got = pread(from, chunk, sizeof chunk, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const long put = gWriteCall(to, chunk + done, static_cast<unsigned long>(got - done), offset);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = ENOSPC;
                return false;
            }
            done += put;
            offset += put;
        }
    }
}

// Copies the whole of from into to (from offset 0 each), which then holds
// exactly that. False on failure, the reason in errno.
bool lIsy_CopyWhole(int from, int to)
{
    return ftruncate(to, 0) == 0 && lIsy_CopyBytes(from, to);
}

// Writes the whole of from (length bytes) over to. The room for it is
// reserved first, so that no byte of to is given up before the new bytes
// have their place: until the end, to keeps every old byte not yet
// overwritten, and it is cut to length last. A file system that cannot
// reserve room has to cut to first. False on failure, the reason in errno:
// to may then have changed in any way (a reservation that fails may have
// grown it already).
bool lIsy_Overwrite(int from, int to, long length)
{
    const int reserved = length > 0 ? gReserveCall(to, length) : 0;
    if (reserved != 0) {
        if (reserved != EOPNOTSUPP && reserved != ENOSYS && reserved != EINVAL) {
            errno = reserved;
            return false;
        }
        if (ftruncate(to, 0) != 0) return false;
    }
    return lIsy_CopyBytes(from, to) && ftruncate(to, static_cast<off_t>(length)) == 0;
}

// Reads count bytes of fd at offset into bytes. False when fewer are there.
bool lIsy_ReadAt(int fd, char* bytes, long count, long offset)
{
    for (long done = 0; done < count;) {
        const ssize_t got = pread(fd, bytes + done, static_cast<std::size_t>(count - done), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// Whether fd holds exactly the length bytes that copy holds.
bool lIsy_HoldsCopy(int fd, int copy, long length)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size != static_cast<off_t>(length)) return false;
    constexpr long kChunk = 65536;
    std::vector<char> mine(kChunk);
    std::vector<char> theirs(kChunk);
    for (long offset = 0; offset < length; offset += kChunk) {
        const long count = std::min(kChunk, length - offset);
        if (!lIsy_ReadAt(fd, mine.data(), count, offset) || !lIsy_ReadAt(copy, theirs.data(), count, offset) ||
            std::memcmp(mine.data(), theirs.data(), static_cast<std::size_t>(count)) != 0) {
            return false;
        }
    }
    return true;
}

// Puts the old content (length bytes, kept in copy) back into target,
// unless target still holds it. True once target is seen to hold it whole.
bool lIsy_PutBack(int copy, int target, long length)
{
    if (lIsy_HoldsCopy(target, copy, length)) return true;
    // Only grown (a reservation that failed half-way): cut back, which
    // needs no room.
    struct stat info;
    if (fstat(target, &info) == 0 && info.st_size > static_cast<off_t>(length) &&
        ftruncate(target, static_cast<off_t>(length)) == 0 && fsync(target) == 0 && lIsy_HoldsCopy(target, copy, length)) {
        return true;
    }
    return lIsy_Overwrite(copy, target, length) && fsync(target) == 0 && lIsy_HoldsCopy(target, copy, length);
}

// Six letters and digits drawn at random, into out (7 bytes with the NUL).
void lIsy_RandomLetters(char* out)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No random bytes to be had yet: the clock and a count, enough for
        // names that are made exclusively and tried again when taken.
        static unsigned long long count = 0;
        struct timespec now {};
        (void)clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mixed = (static_cast<unsigned long long>(now.tv_nsec) ^
                                    (static_cast<unsigned long long>(getpid()) << 32)) + ++count * 0x9E3779B97F4A7C15ULL;
        for (unsigned char& byte : bytes) {
            mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    for (std::size_t i = 0; i < sizeof bytes; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    out[sizeof bytes] = '\0';
}

// Makes a new private file (mode 0600, open for reading and writing) in
// folder, named name with its last six characters replaced by letters and
// digits that no file there has yet; never follows a link. The
// descriptor, or -1 with the reason in errno.
int lIsy_MakeFileIn(int folder, std::string& name)
{
    for (int tries = 0; tries < 100; ++tries) {
        char letters[7];
        lIsy_RandomLetters(letters);
        name.replace(name.size() - 6, 6, letters);
        const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the entry name of folder when it is still the file dev/ino, and
// nothing else. True when removed.
bool lIsy_RemoveIn(int folder, const char* name, dev_t dev, ino_t ino)
{
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_dev != dev || info.st_ino != ino) {
        return false;
    }
    return unlinkat(folder, name, 0) == 0;
}

// Lets go of the folder held for a file made in it.
void lIsy_LetGo(IsyFileId* made)
{
    lIsy_Close(&made->folder);
    made->name[0] = '\0';
}

// The last name of path (after its last "/").
const char* lIsy_BaseOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Opens the folder of path, to make and remove names in it (O_PATH: no
// permission to read it is needed). -1 with the reason in errno.
int lIsy_OpenFolderOf(const char* path)
{
    return open(lIsy_FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The name of entry in the folder dir.
std::string lIsy_Join(const std::string& dir, const std::string& entry)
{
    return dir == "/" ? "/" + entry : dir + "/" + entry;
}

// The copy of a file's old content, kept aside while the file is rewritten
// in place.
struct IsyAside {
    int fd = -1;
    IsyFileId where;   // its folder, held open, its name there and the file
    std::string name;  // its whole name, for the messages
    IsyAside() = default;
    IsyAside(const IsyAside&) = delete;
    IsyAside& operator=(const IsyAside&) = delete;
    ~IsyAside()
    {
        lIsy_Close(&fd);
        lIsy_LetGo(&where);
    }
};

// Gives the copy in folder (named from there) the name to keeps, its last
// six characters chosen anew until no file has it: a file is never
// replaced. False with the reason in errno.
bool lIsy_NameCopy(int folder, const std::string& from, std::string& to)
{
    for (int tries = 0; tries < 100; ++tries) {
        char letters[7];
        lIsy_RandomLetters(letters);
        to.replace(to.size() - 6, 6, letters);
        if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
        // A file system that cannot rename without replacing: a second
        // name, which is never made over a file, then the first one goes.
        if (linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
            (void)unlinkat(folder, from.c_str(), 0);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// Copies the old content of target (open as fd) into the folder dir: it is
// written under a temporary name of its own, synced, and only then named
// base.old-XXXXXX, so that a file of that name always holds the whole old
// content. True with aside filled; false with the reason in errno, and no
// file of the copy's left in dir.
bool lIsy_CopyInto(const std::string& dir, int target, const std::string& base, IsyAside& aside)
{
    int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES) folder = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    std::string partial = "." + base + ".part-XXXXXX";
    std::string kept = base + ".old-XXXXXX";
    const int fd = lIsy_MakeFileIn(folder, partial);
    struct stat made;
    const bool known = fd >= 0 && fstat(fd, &made) == 0;
    if (!known || !lIsy_CopyBytes(target, fd) || fsync(fd) != 0 || !lIsy_NameCopy(folder, partial, kept)) {
        const int failure = errno;
        if (known) {
            (void)lIsy_RemoveIn(folder, partial.c_str(), made.st_dev, made.st_ino);
        } else if (fd >= 0) {
            (void)unlinkat(folder, partial.c_str(), 0);  // made exclusively just now
        }
        if (fd >= 0) close(fd);
        close(folder);
        errno = failure;
        return false;
    }
    (void)fsync(folder);  // the name outlives a crash
    aside.fd = fd;
    aside.where = IsyFileId{true, made.st_dev, made.st_ino};
    aside.where.folder = folder;
    std::snprintf(aside.where.name, sizeof aside.where.name, "%s", kept.c_str());
    aside.name = lIsy_Join(dir, kept);
    return true;
}

// Keeps the old content of target (open as fd; its name targetName) aside
// while it is rewritten in place: in the user's home folder, where it
// outlives a reboot and the user finds it, named after the file; among the
// temporary files when the home folder cannot take or hold it (a HOME that
// is not an absolute path counts as none). False when it could be kept
// nowhere (reported, naming the file being saved).
bool lIsy_KeepAside(int target, const char* targetName, IsyAside& aside)
{
    constexpr std::size_t kRoom = NAME_MAX - 13;  // "." before, ".part-XXXXXX" after
    std::string base = lIsy_BaseOf(targetName);
    if (base.size() > kRoom) base.resize(kRoom);
    std::vector<std::string> folders;
    if (const char* home = lIsy_Env("HOME"); home != nullptr && home[0] == '/') {
        std::string dir = home;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        folders.push_back(dir);
    }
    folders.push_back(lIsy_TmpFolder());
    int failure = 0;
    for (const std::string& dir : folders) {
        int reason = ENAMETOOLONG;
        if (lIsy_Join(dir, base).size() + 13 < ISY_PATHMAX) {
            if (lIsy_CopyInto(dir, target, base, aside)) return true;
            reason = errno;
        }
        Utr_Msgf("no copy of %s in %s: %s", targetName, dir.c_str(), std::strerror(reason));
        // A want of room is what the user can mend: it is told first.
        const bool room = failure == ENOSPC || failure == EDQUOT || failure == EFBIG;
        if (!room) failure = reason;
    }
    errno = failure;
    lIsy_ReplaceFailed(targetName);
    return false;
}

// The kernel's rules for shared folders (fs.protected_symlinks and
// fs.protected_regular), kept here for the names this program resolves
// itself: in a sticky folder that others may write, a link or a file that
// belongs neither to this user nor to the folder's owner is not followed
// or written.
bool lIsy_Foreign(const struct stat& entry, const struct stat& folder)
{
    const bool shared = S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && entry.st_uid != geteuid() && entry.st_uid != folder.st_uid;
}

// Resolves path as the system would, following every link on the way, but
// no link that lIsy_Foreign refuses. A relative path is walked from the
// working folder itself, whatever the length of its name. 0 with the name
// reached in out (absolute for an absolute path, else relative to the
// working folder; its last name may not exist); 1 with the reason in errno
// (ELOOP for too many links, a loop among them); 2 when a link was refused,
// its name in refused.
int lIsy_Resolve(const char* path, std::string& out, std::string& refused)
{
    bool absolute = path[0] == '/';
    std::string done;  // resolved so far: "" for the root, or for the working folder
    int ups = 0;       // of a relative name: how many leading ".." it has
    const auto here = [&]() -> std::string { return done.empty() ? (absolute ? "/" : ".") : done; };
    std::vector<std::string> rest;  // the names still to walk, the next last
    const auto push = [&rest](const std::string& text) {
        std::size_t end = text.size();
        while (end > 0) {
            const std::size_t slash = text.rfind('/', end - 1);
            const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            if (end > start) rest.emplace_back(text, start, end - start);
            if (slash == std::string::npos) break;
            end = slash;
        }
    };
    push(path);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.back();
        rest.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            // Every name walked is a folder, links followed: a ".." takes
            // the last one off, or climbs above the working folder.
            const bool named = !done.empty() && (absolute || std::count(done.begin(), done.end(), '/') + 1 > ups);
            if (named) {
                const std::size_t slash = done.rfind('/');
                done.erase(slash == std::string::npos ? 0 : slash);
            } else if (!absolute) {
                done = done.empty() ? ".." : done + "/..";
                ++ups;
            }
            continue;
        }
        const std::string next = absolute || !done.empty() ? done + "/" + name : name;
        struct stat info;
        if (lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT || !rest.empty()) return 1;
            done = next;  // a new file
            break;
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat folder;
            if (++links > 40) {
                errno = ELOOP;
                return 1;
            }
            if (lstat(here().c_str(), &folder) != 0) return 1;
            if (lIsy_Foreign(info, folder)) {
                refused = next;
                return 2;
            }
            char target[PATH_MAX];
            const ssize_t got = readlink(next.c_str(), target, sizeof target - 1);
            if (got < 0) return 1;
            target[got] = '\0';
            if (target[0] == '/') {
                done.clear();
                absolute = true;
                ups = 0;
            }
            push(target);
            continue;
        }
        done = next;
    }
    out = here();
    return 0;
}

// The name of a user, or the number when it has none.
std::string lIsy_UserName(uid_t uid)
{
    const struct passwd* entry = getpwuid(uid);
    if (entry != nullptr && entry->pw_name != nullptr && entry->pw_name[0] != '\0') return entry->pw_name;
    return std::to_string(uid);
}

// Finds the file that path names for a save: target is the file a link
// leads to, or path itself when its last name is no link; exists and info
// tell what is there. 0 found (or no file there); 1 failed, the reason in
// errno; 2 refused by the shared-folder rules (reported, naming the link
// or the file and its owner).
int lIsy_FindForWriting(const char* path, std::string& target, bool& exists, struct stat& info)
{
    exists = false;
    std::string resolved;
    std::string refused;
    const int found = lIsy_Resolve(path, resolved, refused);
    if (found == 2) {
        Err_SetLowLevel(1112, refused.c_str());
        return 2;
    }
    if (found != 0) return 1;
    if (lstat(path, &info) != 0) {
        if (errno != ENOENT) return 1;
        target = path;
        return 0;
    }
    target = S_ISLNK(info.st_mode) ? resolved : std::string(path);
    if (stat(target.c_str(), &info) != 0) return 1;
    exists = true;
    struct stat folder;
    if (S_ISREG(info.st_mode) && lstat(lIsy_FolderOf(resolved.c_str()).c_str(), &folder) == 0 &&
        lIsy_Foreign(info, folder)) {
        Err_SetLowLevel(1113, target.c_str(), lIsy_UserName(info.st_uid).c_str());
        return 2;
    }
    return 0;
}

// True when fd and path are the same file (path not followed).
bool lIsy_SameFile(int fd, const char* path)
{
    struct stat byFd;
    struct stat byName;
    return fstat(fd, &byFd) == 0 && lstat(path, &byName) == 0 && byFd.st_dev == byName.st_dev &&
           byFd.st_ino == byName.st_ino;
}

// Removes Isy_ReplaceFileName's file and its folder.
void lIsy_RemoveStaged(IsyReplace* replace)
{
    if (replace->staged[0] == '\0') return;
    const int failure = errno;
    (void)unlink(replace->staged);
    const std::string folder = lIsy_FolderOf(replace->staged);
    if (rmdir(folder.c_str()) != 0) Utr_Msgf("folder %s not removed", folder.c_str());
    replace->staged[0] = '\0';
    errno = failure;
}

// Releases everything Isy_BeginReplace made: the new content, the new file
// beside the target, the target when it made it. What it made is removed
// through the folder it made it in, and only while the name there still
// leads to it.
void lIsy_Release(IsyReplace* replace)
{
    lIsy_Close(&replace->content);
    const int failure = errno;
    const char* made = replace->temp[0] != '\0' ? replace->temp : replace->created ? replace->target : nullptr;
    if (made != nullptr && replace->made.folder >= 0 &&
        !lIsy_RemoveIn(replace->made.folder, replace->made.name, replace->made.dev, replace->made.ino)) {
        Utr_Msgf("file %s not removed: its name no longer leads to the file made", made);
    }
    replace->temp[0] = '\0';
    replace->created = false;
    lIsy_LetGo(&replace->made);
    lIsy_RemoveStaged(replace);
    errno = failure;
    lIsy_Close(&replace->targetFd);
}

// Makes the new file name (a name beside the target, its last six
// characters "XXXXXX" chosen here, or the target itself when exclusive),
// through the target's folder, which the replacement then holds as what it
// made. The descriptor, or -1 with the reason in errno.
int lIsy_MakeBesideTarget(IsyReplace* replace, char* name, bool exclusive)
{
    int folder = lIsy_OpenFolderOf(replace->target);
    if (folder < 0) return -1;
    std::string entry = lIsy_BaseOf(name);
    int fd = -1;
    if (entry.size() >= sizeof replace->made.name) {
        errno = ENAMETOOLONG;
    } else if (exclusive) {
        fd = openat(folder, entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    } else {
        fd = lIsy_MakeFileIn(folder, entry);
    }
    struct stat made;
    if (fd >= 0 && fstat(fd, &made) != 0) {
        const int failure = errno;
        (void)unlinkat(folder, entry.c_str(), 0);  // made exclusively just now
        close(fd);
        fd = -1;
        errno = failure;
    }
    if (fd < 0) {
        lIsy_Close(&folder);
        return -1;
    }
    std::memcpy(name + (lIsy_BaseOf(name) - name), entry.c_str(), entry.size());
    replace->made = IsyFileId{true, made.st_dev, made.st_ino};
    replace->made.folder = folder;
    std::snprintf(replace->made.name, sizeof replace->made.name, "%s", entry.c_str());
    return fd;
}

// Begins a replacement in place: the new content goes to a private
// temporary file, unnamed at once, and the target is opened now, so that a
// target this user may not write is refused before anything is written.
int lIsy_BeginInPlace(IsyReplace* replace, const struct stat* old)
{
    replace->inPlace = true;
    if (old != nullptr) {
        const int fd = open(replace->target, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && (fstat(fd, &info) != 0 || info.st_dev != old->st_dev || info.st_ino != old->st_ino)) {
            close(fd);
            errno = EAGAIN;  // changed under the save
            return lIsy_ReplaceFailed(replace->target);
        }
        if (fd < 0) return lIsy_ReplaceFailed(replace->target);
        replace->targetFd = fd;
    } else {
        // A new file whose name leaves no room for a temporary name beside
        // it: made empty now, and removed again on failure.
        const int fd = lIsy_MakeBesideTarget(replace, replace->target, true);
        if (fd < 0) return lIsy_ReplaceFailed(replace->target);
        replace->targetFd = fd;
        replace->created = true;
    }
    std::string name;
    const int content = lIsy_NewTmpFile(name);
    if (content < 0) {
        lIsy_Release(replace);
        return 1;
    }
    (void)unlink(name.c_str());
    replace->content = content;
    return 0;
}

// The signals that end the program at a user's or the system's request
// (an interrupt, a kill, a logout): they wait while a file is rewritten in
// place and are delivered once it is whole again.
sigset_t lIsy_EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Holds the ending signals for its scope: they are delivered at its end.
class IsyEndingSignalsHeld {
public:
    IsyEndingSignalsHeld()
    {
        const sigset_t ending = lIsy_EndingSignals();
        (void)sigprocmask(SIG_BLOCK, &ending, &previous_);
    }
    ~IsyEndingSignalsHeld() { (void)sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    IsyEndingSignalsHeld(const IsyEndingSignalsHeld&) = delete;
    IsyEndingSignalsHeld& operator=(const IsyEndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Writes the new content into the target in place. The old content is
// copied aside first (lIsy_KeepAside), and the new content is given its
// room before any old byte is given up; after any failure the target is
// compared with the copy and put back from it where it differs. The copy
// is removed once the target is seen whole, old or new. 0 done; 1 failed
// and the target is as it was; ISY_REPLACE_DAMAGED when the old content
// could not be put back: the message names the copy that keeps it.
int lIsy_CommitInPlace(IsyReplace* replace)
{
    // From before the copy is made until the file is whole again.
    const IsyEndingSignalsHeld held;
    const int target = replace->targetFd;
    struct stat old;
    struct stat content;
    if (fstat(target, &old) != 0 || fstat(replace->content, &content) != 0) {
        return lIsy_ReplaceFailed(replace->target);
    }
    IsyAside aside;
    if (!replace->created && !lIsy_KeepAside(target, replace->target, aside)) return 1;  // reported; untouched
    bool written = lIsy_Overwrite(replace->content, target, static_cast<long>(content.st_size)) && fsync(target) == 0;
    int reason = written ? 0 : errno;
    if (written && (replace->created || replace->mode != replace->beginMode)) {
        // A file this replacement made, or a mode the caller changed.
        if (fchmod(target, static_cast<mode_t>(replace->mode)) != 0 && replace->created) {
            written = false;
            reason = errno;
        }
    }
    if (written) {
        replace->targetFd = -1;
        if (gCloseCall(target) != 0) {
            written = false;
            reason = errno;
            // The descriptor is gone: the old content goes back through a
            // new one, to the same file only.
            int fd = open(replace->target, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat again;
            if (fd >= 0 && (fstat(fd, &again) != 0 || again.st_dev != old.st_dev || again.st_ino != old.st_ino)) {
                close(fd);
                fd = -1;
            }
            replace->targetFd = fd;
        }
    }
    bool whole = written;
    if (!whole && aside.fd >= 0) {
        // As long as the copy: what the file held when it was copied.
        struct stat kept;
        whole = replace->targetFd >= 0 && fstat(aside.fd, &kept) == 0 &&
                lIsy_PutBack(aside.fd, replace->targetFd, static_cast<long>(kept.st_size));
    }
    if (aside.fd >= 0) {
        if (!whole) {
            Utr_Msgf("the old content of %s is kept in %s", replace->target, aside.name.c_str());
        } else if (!lIsy_RemoveIn(aside.where.folder, aside.where.name, aside.where.dev, aside.where.ino)) {
            Utr_Msgf("copy %s not removed: its name no longer leads to it", aside.name.c_str());
        }
    }
    if (written) {
        replace->created = false;
        return 0;
    }
    if (!whole && !replace->created) {
        Err_SetLowLevel(1111, aside.name.c_str(), replace->target);
        return ISY_REPLACE_DAMAGED;
    }
    errno = reason;
    return lIsy_ReplaceFailed(replace->target);
}

// Gives the caller its own descriptor of the content being written; the
// replacement keeps the other. 1 (with the message) when none can be made.
int lIsy_HandOut(IsyReplace* replace)
{
    replace->fd = dup(replace->content);
    if (replace->fd < 0) {
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    return 0;
}

}  // namespace

void Isy_IgnoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)sigaction(SIGXFSZ, &ignore, nullptr);
}

void Isy_SetReplaceWriteCall(IsyWriteCall call)
{
    gWriteCall = call != nullptr ? call : lIsy_SystemWrite;
}

void Isy_SetReplaceReserveCall(IsyReserveCall call)
{
    gReserveCall = call != nullptr ? call : lIsy_SystemReserve;
}

void Isy_SetReplaceCloseCall(IsyCloseCall call)
{
    gCloseCall = call != nullptr ? call : close;
}

int Isy_BeginReplace(const char* path, unsigned newMode, IsyReplace* replace, const IsyFileId* asked)
{
    UTR_FUNC("Isy_BeginReplace");
    *replace = IsyReplace{};
    replace->target[0] = '\0';
    replace->temp[0] = '\0';
    replace->fd = -1;
    replace->mode = newMode & 07777;
    Isy_IgnoreFileSizeSignal();
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return lIsy_ReplaceFailed("");
    }
    struct stat info {};
    bool exists = false;
    std::string target;
    const int found = lIsy_FindForWriting(path, target, exists, info);
    if (found == 2) return 1;  // reported
    if (found != 0) return lIsy_ReplaceFailed(path);
    if (target.size() >= sizeof replace->target) {
        errno = ENAMETOOLONG;
        return lIsy_ReplaceFailed(path);
    }
    std::snprintf(replace->target, sizeof replace->target, "%s", target.c_str());
    if (exists && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return lIsy_ReplaceFailed(path);
    }
    // What the user was asked about is what is written: the same file, or
    // still no file.
    if (asked != nullptr &&
        (asked->exists != exists || (exists && (asked->dev != info.st_dev || asked->ino != info.st_ino)))) {
        Err_SetLowLevel(1114, path);
        return 1;
    }
    if (exists) {
        replace->mode = info.st_mode & 07777;
        replace->beginMode = replace->mode;
    }

    // Other names of the file keep seeing it only if it is written in place.
    if (exists && info.st_nlink > 1) {
        if (lIsy_BeginInPlace(replace, &info) != 0) return 1;
        return lIsy_HandOut(replace);
    }

    // Beside the target, so that the rename stays on one file system.
    const int written = std::snprintf(replace->temp, sizeof replace->temp, "%s.XXXXXX", replace->target);
    int fd = -1;
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof replace->temp) {
        errno = ENAMETOOLONG;
    } else {
        fd = lIsy_MakeBesideTarget(replace, replace->temp, false);  // exclusive, mode 0600
    }
    if (fd < 0) {
        replace->temp[0] = '\0';
        const int failure = errno;
        // No room for the temporary name, or a folder this user may not
        // write: a file that exists is written in place.
        const bool noName = failure == ENAMETOOLONG;
        const bool folderDenied = failure == EACCES || failure == EPERM;
        if (noName || (exists && folderDenied)) {
            if (lIsy_BeginInPlace(replace, exists ? &info : nullptr) != 0) return 1;
        } else {
            // A folder that may not be changed is named; for any other
            // failure (a missing folder, a full disk) the file.
            const std::string folder = lIsy_FolderOf(replace->target);
            return lIsy_ReplaceFailed(folderDenied || failure == EROFS ? folder.c_str() : replace->target);
        }
    } else {
        replace->content = fd;
        if (exists) {
            // The old owner and group, where this process may give them;
            // else the old file is written in place and keeps them.
            struct stat made;
            bool kept = fstat(fd, &made) == 0;
            if (kept && (made.st_uid != info.st_uid || made.st_gid != info.st_gid)) {
                kept = fchown(fd, made.st_uid != info.st_uid ? info.st_uid : static_cast<uid_t>(-1),
                              made.st_gid != info.st_gid ? info.st_gid : static_cast<gid_t>(-1)) == 0;
            }
            if (!kept) {
                lIsy_Release(replace);
                if (lIsy_BeginInPlace(replace, &info) != 0) return 1;
            }
        }
    }
    return lIsy_HandOut(replace);
}

const char* Isy_ReplaceFileName(IsyReplace* replace)
{
    UTR_FUNC("Isy_ReplaceFileName");
    if (replace->staged[0] != '\0') return replace->staged;
    // A folder of mode 0700 made for it: nobody else can put anything in
    // place of the file.
    std::string folder = lIsy_TmpFolder() + "/" + ISY_TMPPREFIX + "XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        lIsy_ReplaceFailed(folder.c_str());
        return nullptr;
    }
    std::snprintf(replace->staged, sizeof replace->staged, "%s/new", folder.c_str());
    return replace->staged;
}

int Isy_CommitReplace(IsyReplace* replace)
{
    UTR_FUNC("Isy_CommitReplace");
    if (replace->content < 0) {
        errno = ENOENT;
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    if (replace->staged[0] != '\0') {
        // What the writer by name left: a plain file, never a FIFO waited on.
        const int fd = open(replace->staged, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        bool taken = fd >= 0 && fstat(fd, &info) == 0;
        if (taken && !S_ISREG(info.st_mode)) {
            errno = EINVAL;
            taken = false;
        }
        taken = taken && lIsy_CopyWhole(fd, replace->content);
        if (!taken) {
            lIsy_ReplaceFailed(fd >= 0 ? replace->target : replace->staged, fd);
            lIsy_Release(replace);
            return 1;
        }
        close(fd);
        lIsy_RemoveStaged(replace);
    }
    if (replace->inPlace) {
        // Until what failed is cleared away too.
        const IsyEndingSignalsHeld held;
        const int result = lIsy_CommitInPlace(replace);
        lIsy_Release(replace);
        return result;
    }
    // The setuid and setgid bits only for the old file's owner and group.
    struct stat made;
    if (fstat(replace->content, &made) != 0) {
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    mode_t mode = static_cast<mode_t>(replace->mode);
    struct stat old;
    const bool exists = stat(replace->target, &old) == 0;
    if (!exists || made.st_uid != old.st_uid) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (exists && made.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    if (fchmod(replace->content, mode) != 0 || fsync(replace->content) != 0) {
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    // The name still names the file made for it: anything put in its place
    // is never renamed over the target (and never removed: the release
    // removes the file made, through its folder, or nothing).
    if (!lIsy_SameFile(replace->content, replace->temp)) {
        errno = EEXIST;
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    if (close(replace->content) != 0) {
        replace->content = -1;
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    replace->content = -1;
    if (rename(replace->temp, replace->target) != 0) {
        lIsy_ReplaceFailed(replace->target);
        lIsy_Release(replace);
        return 1;
    }
    replace->temp[0] = '\0';
    lIsy_LetGo(&replace->made);  // the file made is the target now
    // The new name on disk too; the file is in place whatever this gives.
    std::string folder(replace->target);
    folder.erase(folder.find_last_of('/') + 1);
    const int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)fsync(dirFd);
        close(dirFd);
    }
    return 0;
}

void Isy_AbandonReplace(IsyReplace* replace)
{
    UTR_FUNC("Isy_AbandonReplace");
    lIsy_Release(replace);
}

const char* Isy_TextDate(time_t when, const char* format)
{
    UTR_FUNC("Isy_TextDate");
    const char* pattern;
    switch (reinterpret_cast<std::uintptr_t>(format)) {
    case 1: pattern = Cat_Text(CAT_SET_UI, 101); break;
    case 2: pattern = Cat_Text(CAT_SET_UI, 102); break;
    case 3: pattern = Cat_Text(CAT_SET_UI, 103); break;
    default: pattern = format; break;
    }
    szDate[0] = '\0';
    struct tm local;
    if (pattern == nullptr || localtime_r(&when, &local) == nullptr) return szDate;
    // strftime gives 0 both for an empty result and for one that does not
    // fit; the buffer's content is then undefined, so it is emptied.
    if (std::strftime(szDate, ISY_DATEMAX, pattern, &local) == 0) szDate[0] = '\0';
    return szDate;
}

time_t Isy_ParseDate(const char* date, const char* timeText)
{
    UTR_FUNC("Isy_ParseDate");
    time_t now = lIsy_Time(nullptr);
    const struct tm* today = lIsy_LocalTime(&now);
    if (today == nullptr) return -1;
    struct tm composed = *today;

    if (date != nullptr && *date != '\0') {
        int day = 0;
        int month = 0;
        int year = 0;
        if (std::sscanf(date, Cat_Text(CAT_SET_UI, 105), &day, &month, &year) != 3) return -1;
        if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0) return -1;
        int tmYear;
        if (year <= 68) {
            tmYear = year + 100;  // 00..68: 2000..2068
        } else if (year <= 99) {
            tmYear = year;        // 69..99: 1969..1999
        } else {
            tmYear = year - 1900; // a full year
        }
        if (tmYear < 0 || tmYear > 9999) return -1;
        composed.tm_mday = day;
        composed.tm_mon = month - 1;
        composed.tm_year = tmYear;
    }

    int hours = 0;
    int minutes = 0;
    if (timeText != nullptr && *timeText != '\0') {
        if (std::sscanf(timeText, Cat_Text(CAT_SET_UI, 104), &hours, &minutes) != 2) return -2;
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -2;
    }
    composed.tm_hour = hours;
    composed.tm_min = minutes;
    composed.tm_sec = 0;
    composed.tm_isdst = -1;  // the zone's rule for that day, not today's
    return mktime(&composed);
}

time_t Isy_GetDate()
{
    UTR_FUNC("Isy_GetDate");
    return time(nullptr);
}

void Isy_StringToInt(int* out, const char* text, int maxCount)
{
    UTR_FUNC("Isy_StringToInt");
    if (out == nullptr) return;
    *out = 0;
    if (text == nullptr) return;
    long long value = 0;
    for (int i = 0; i < maxCount && text[i] != '\0'; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) value = INT_MAX;  // too many digits: the largest int
    }
    *out = static_cast<int>(value);
}

time_t lIsy_Time(time_t* out)
{
    time_t now = time(nullptr);
    if (out != nullptr) *out = now;
    return now;
}

struct tm* lIsy_LocalTime(const time_t* when)
{
    return when != nullptr ? localtime(when) : nullptr;
}

char* M_strcpy(char* destination, const char* source)
{
    if (destination == nullptr) return nullptr;
    if (source == nullptr) {
        destination[0] = '\0';
        return destination;
    }
    return std::strcpy(destination, source);
}

namespace {
const char* gLocaleChoice = "";

// The length of the character at text (at most bytes long): 1 for a byte
// that starts none, or for a NUL.
long lIsy_CharLength(const char* text, long bytes, std::mbstate_t* state)
{
    const std::size_t length = std::mbrlen(text, static_cast<std::size_t>(bytes), state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
        *state = std::mbstate_t{};
        return 1;
    }
    return length == 0 ? 1 : static_cast<long>(length);
}
}  // namespace

const char* Isy_SetLocale()
{
    if (std::setlocale(LC_ALL, "") == nullptr) {
        // A locale the system does not have: the categories that could be
        // set keep their values, the others stay "C".
        gLocaleChoice = "the environment names a locale this system does not have; the missing categories stay C";
    } else {
        gLocaleChoice = "locale from the environment";
    }
    if (MB_CUR_MAX > 1) {
        (void)std::setlocale(LC_CTYPE, "C");
        gLocaleChoice = "the environment's character type is multibyte: LC_CTYPE set to C, text is held in the "
                        "single-byte set announced to the server";
    }
    return gLocaleChoice;
}

const char* Isy_LocaleChoice()
{
    return gLocaleChoice;
}

long M_mbcount(const char* text, long bytes)
{
    if (text == nullptr || bytes <= 0) return 0;
    if (MB_CUR_MAX == 1) return bytes;
    std::mbstate_t state{};
    long count = 0;
    for (long at = 0; at < bytes; ++count) at += lIsy_CharLength(text + at, bytes - at, &state);
    return count;
}

long M_mboffset(const char* text, long bytes, long chars)
{
    if (text == nullptr || bytes <= 0 || chars <= 0) return 0;
    if (MB_CUR_MAX == 1) return chars < bytes ? chars : bytes;
    std::mbstate_t state{};
    long at = 0;
    for (long count = 0; count < chars && at < bytes; ++count) at += lIsy_CharLength(text + at, bytes - at, &state);
    return at;
}

std::vector<long> M_mbstarts(const char* text, long bytes)
{
    std::vector<long> starts;
    if (text == nullptr || bytes < 0) bytes = 0;
    std::mbstate_t state{};
    for (long at = 0; at < bytes;) {
        starts.push_back(at);
        at += MB_CUR_MAX == 1 ? 1 : lIsy_CharLength(text + at, bytes - at, &state);
    }
    starts.push_back(bytes);
    return starts;
}

int M_strlen(const char* text)
{
    return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

char* M_strcat(char* destination, const char* source)
{
    if (destination == nullptr || source == nullptr) return destination;
    return std::strcat(destination, source);
}

int M_strcmp(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}
