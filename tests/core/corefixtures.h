// Small helpers shared by the core tests: environment variables set for one
// test, a temporary folder, a captured trace, and running a check as another
// user.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "utrace.h"

namespace coretest {

// Sets or unsets environment variables for the life of the object and puts
// the old values back afterwards (tzset is called again when TZ changed).
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        tzset();
    }
    void set(const char* name, const std::optional<std::string>& value)
    {
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name);
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
        if (std::strcmp(name, "TZ") == 0) tzset();
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh folder under /tmp, removed with everything in it afterwards.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/amltest.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = made != nullptr ? made : "/nonexistent";
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Traces into memory from construction to destruction at the given level;
// text() is everything written so far.
class TraceCapture {
public:
    explicit TraceCapture(int level = TRACE_FUNCS | TRACE_MSGS) : oldLevel_(GlobalTracingLevel)
    {
        stream_ = open_memstream(&buffer_, &size_);
        Utr_SetStream(stream_);
        Utr_InitTrace();
        GlobalTracingLevel = level;
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    ~TraceCapture()
    {
        Utr_TermTrace();
        Utr_SetStream(nullptr);
        GlobalTracingLevel = oldLevel_;
        std::fclose(stream_);
        std::free(buffer_);
    }
    std::string text()
    {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    int oldLevel_;
    FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0;
};

// Runs `check` as the user `uid` in a child process when the test runs as
// root (the root user passes every permission check), else in this process.
// `check` returns a text that describes what it saw; it comes back through a
// pipe. Returns std::nullopt when the child failed.
inline std::optional<std::string> runAsUser(uid_t uid, const std::function<std::string()>& check)
{
    if (geteuid() != 0) return check();
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        if (setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
        std::string seen = check();
        ssize_t written = write(fds[1], seen.data(), seen.size());
        _exit(written == static_cast<ssize_t>(seen.size()) ? 0 : 3);
    }
    close(fds[1]);
    std::string seen;
    char chunk[512];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) seen.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return seen;
}

// Writes content to path (replacing it); true when written whole.
inline bool writeFile(const std::string& path, const std::string& content)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    return std::fclose(out) == 0 && written;
}

// Compiles a gencat source into a new catalogue; true when gencat succeeded.
inline bool runGencat(const std::string& catalogue, const std::string& source)
{
    std::string command = "gencat --new '" + catalogue + "' '" + source + "'";
    return std::system(command.c_str()) == 0;
}

// The user the permission checks run as under root.
constexpr uid_t kNobody = 65534;

}  // namespace coretest
