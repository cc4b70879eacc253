// The end of the session (Scw_EndSession) against a server that keeps the
// connection but no longer answers: the save file is written before anything
// waits on the server, so that killing the hung program loses no setting.
#include <gtest/gtest.h>

#include "emulator.h"

#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "isystem.h"
#include "scontrl.h"
#include "serror.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Waits for done() until the deadline; true when it came.
template <typename Done>
bool waitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The processes whose parent is `parent` (the emulator serves each
// connection in a child process of its own).
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return out;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold blanks, so read after
        // its closing parenthesis.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(pid);
    }
    closedir(proc);
    return out;
}

class EndSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/amlendXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        char siteTmpl[] = "/tmp/amlendsiteXXXXXX";
        ASSERT_NE(mkdtemp(siteTmpl), nullptr);
        site_ = siteTmpl;
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        setenv("HOME", home_.c_str(), 1);
        Isy_SetSiteDirectory(site_.c_str());
        saved_ = tGlobalConfig;
    }
    void TearDown() override
    {
        tGlobalConfig = saved_;
        if (oldHome_) {
            setenv("HOME", oldHome_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        Isy_SetSiteDirectory(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        std::filesystem::remove_all(site_, ec);
    }
    std::string home_;
    std::string site_;
    std::optional<std::string> oldHome_;
    GlobalConfigRecord saved_{};
};

TEST_F(EndSession, TheSaveFileIsWrittenBeforeTheServerIsWaitedOn)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    const std::string saveFile = home_ + "/.amlinsave";

    int ready[2];
    int go[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(go));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program at its end: logged on, settings changed during the
        // session, no window open.
        close(ready[0]);
        close(go[1]);
        Ser_InstallSessionServices();
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        tGlobalConfig.TextWidth = 37;
        tGlobalConfig.AddSelfToDLs = 0;
        int stamp = 0;
        const char status = Imi_Login("amberlin", &stamp) > 0 ? 'y' : 'n';
        if (write(ready[1], &status, 1) != 1) _exit(5);
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(6);
        Scw_EndSession();
        _exit(7);  // never reached
    }
    close(ready[1]);
    close(go[0]);

    // The child has logged on; then the emulator's connection stops
    // answering, as a server that holds the connection and does nothing.
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 30000)) << "the child did not log on in time";
    char status = 0;
    ASSERT_EQ(1, read(ready[0], &status, 1));
    std::vector<pid_t> stopped;
    if (status == 'y') {
        stopped = childrenOf(sim.pid());
        for (pid_t pid : stopped) kill(pid, SIGSTOP);
    }
    const char c = 'g';
    EXPECT_EQ(1, write(go[1], &c, 1));

    const bool written = waitFor([&] { return readFile(saveFile).find("AddSelfToDLs:") != std::string::npos; });
    // Still held by the server at its logoff: the save did not wait for it.
    int wstatus = 0;
    const pid_t ended = waitpid(child, &wstatus, WNOHANG);
    kill(child, SIGKILL);
    if (ended == 0) waitpid(child, &wstatus, 0);
    for (pid_t pid : stopped) kill(pid, SIGCONT);
    close(ready[0]);
    close(go[1]);

    ASSERT_EQ('y', status) << "the child could not log on";
    EXPECT_FALSE(stopped.empty()) << "no connection process of the emulator found";
    EXPECT_EQ(0, ended) << "the end of the session did not wait on the server";
    ASSERT_TRUE(written) << "no save file while the server does not answer";
    const std::string text = readFile(saveFile);
    EXPECT_NE(std::string::npos, text.find("TextWidth:\t\t37\n")) << text;
    EXPECT_NE(std::string::npos, text.find("AddSelfToDLs:\t\t0\n")) << text;
    EXPECT_NE(std::string::npos, text.find("UserName:\t\tDEMO/ORG\n")) << text;
}

}  // namespace
