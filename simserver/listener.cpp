/*
 * Runs the accept loop. The signal handler writes to a self-pipe that wakes poll. Each accepted
 * client is forked into a child that runs one Session and exits, and the parent reaps children
 * after every wakeup. Signals are blocked around fork so that the child can reset its handlers
 * before any signal arrives. With --once the listener closes after the first accept, and run
 * returns 0 once that child is reaped; SIGTERM or SIGINT instead ends the loop, and stop_children
 * terminates and waits for every child left.
 */
#include "listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "session.h"
#include "shutdown.h"

namespace sim {

namespace {

constexpr int kDefaultPort = 5150;

// Set only by the handler, read by run after each wakeup.
volatile sig_atomic_t g_stop = 0;
int g_wake_fd = -1;  // write end of the self-pipe

// errno is saved and restored because the interrupted code may be reading it; the one-byte write
// wakes poll for SIGCHLD as well as for the stop signals.
void on_signal(int sig) {
  int saved = errno;
  if (sig == SIGTERM || sig == SIGINT) g_stop = 1;
  if (g_wake_fd >= 0) {
    char c = 0;
    ssize_t ignored = write(g_wake_fd, &c, 1);
    (void)ignored;
  }
  errno = saved;
}

// sa_flags stays zero, so there is no SA_RESTART: accept4 and waitpid interrupted by these signals
// fail with EINTR, and run, accept_client and stop_children loop again on that.
void set_handler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

sigset_t server_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGCHLD);
  return set;
}

int default_port() {
  const servent* s = getservbyname("amberlin", "tcp");
  return s ? ntohs(static_cast<uint16_t>(s->s_port)) : kDefaultPort;
}

int open_listener(const Options& o, std::string& host, int& port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (inet_pton(AF_INET, o.host.c_str(), &addr.sin_addr) != 1 || (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
    std::fprintf(stderr, "simserver: --host must be an IPv4 loopback address, not '%s'\n", o.host.c_str());
    return -1;
  }
  // -1 picks default_port; 0 lets the kernel choose, and getsockname below reports the chosen
  // port, which setup prints.
  addr.sin_port = htons(static_cast<uint16_t>(o.port < 0 ? default_port() : o.port));
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  socklen_t len = sizeof addr;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::fprintf(stderr, "simserver: cannot listen on %s: %s\n", o.host.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  host = text;
  port = ntohs(addr.sin_port);
  return fd;
}

class Server {
 public:
  Server(const Options& o, const Fixture& f, EventLog& log) : options_(o), fixture_(f), log_(log) {}
  int run();

 private:
  bool setup();
  void accept_client();
  void serve_in_child(int client);
  bool reap();  // true when --once is done
  void stop_children();

  const Options& options_;
  const Fixture& fixture_;
  EventLog& log_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  Shutdown shutdown_;
  std::set<pid_t> children_;
  // The --once child; reap reports done when this pid is collected.
  pid_t once_child_ = -1;
};

bool Server::setup() {
  std::string host;
  int port = 0;
  listen_fd_ = open_listener(options_, host, port);
  if (listen_fd_ < 0) return false;
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "simserver: pipe: %s\n", std::strerror(errno));
    return false;
  }
  g_wake_fd = wake_[1];
  if (options_.shutdown_in > 0) shutdown_.at = std::time(nullptr) + options_.shutdown_in;
  set_handler(SIGTERM, on_signal);
  set_handler(SIGINT, on_signal);
  set_handler(SIGCHLD, on_signal);
  set_handler(SIGPIPE, SIG_IGN);
  std::printf("simserver: listening on %s:%d\n", host.c_str(), port);
  std::fflush(stdout);
  return true;
}

void Server::serve_in_child(int client) {
  // Asks for SIGTERM when the parent dies, so a child never outlives the server.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  set_handler(SIGTERM, SIG_DFL);
  set_handler(SIGINT, SIG_DFL);
  set_handler(SIGCHLD, SIG_DFL);
  sigset_t set = server_signals();
  // The mask inherited from accept_client still blocks these signals; they are unblocked only
  // after the defaults are back, so a pending SIGTERM now ends the child.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
  // Only the parent talks on stdout; let a reader of it see the end once
  // the parent is gone.
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
  }
  try {
    Session(client, fixture_, options_.faults, shutdown_, log_).run();
  } catch (...) {
    log_.event({"protocol-error", "internal error while serving the connection"});
  }
  close(client);
  // _exit skips the parent's atexit handlers, static destructors and stdio flushing that the child
  // inherited.
  _exit(0);
}

void Server::accept_client() {
  int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;  // EINTR, ECONNABORTED, ...: poll again
  sigset_t set = server_signals();
  sigset_t old;
  // Without this, a signal arriving between fork and the handler reset would run on_signal in the
  // child and write to the parent's wake pipe; the parent restores its old mask right after fork.
  sigprocmask(SIG_BLOCK, &set, &old);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // A parent that exited before this check could no longer deliver the death signal, so the
    // child quits at once.
    if (getppid() != parent) _exit(0);
    serve_in_child(client);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  // The child owns the connection; the parent's copy is closed in both the success and the failure
  // case.
  close(client);
  if (pid < 0) {
    std::fprintf(stderr, "simserver: fork: %s\n", std::strerror(errno));
    return;
  }
  children_.insert(pid);
  if (options_.once) {
    once_child_ = pid;
    // No second client is taken; run then polls only the wake pipe.
    close(listen_fd_);
    listen_fd_ = -1;
  }
}

bool Server::reap() {
  bool done = false;
  for (;;) {
    // Several exits can arrive as one SIGCHLD, so the loop collects every exited child until none
    // is left.
    pid_t pid = waitpid(-1, nullptr, WNOHANG);
    if (pid <= 0) break;
    children_.erase(pid);
    if (pid == once_child_) done = true;
  }
  return done;
}

void Server::stop_children() {
  // Every child is signalled first so that all end in parallel, then each is waited for, retrying
  // on EINTR.
  for (pid_t pid : children_) kill(pid, SIGTERM);
  for (pid_t pid : children_) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

int Server::run() {
  if (!setup()) return 2;
  for (;;) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    // With the listener closed, the count of 1 leaves fds[1] out of the poll.
    int n = poll(fds, listen_fd_ >= 0 ? 2 : 1, -1);
    // Any poll error other than EINTR ends the loop and stops the children.
    if (n < 0 && errno != EINTR) break;
    char drain[64];
    // The pipe is non-blocking, so the drain stops when it is empty, and the next poll blocks
    // until a new signal arrives.
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    if (g_stop) break;
    // With --once the server ends as soon as its one child has been reaped.
    if (reap()) return 0;
    if (n > 0 && listen_fd_ >= 0 && (fds[1].revents & POLLIN)) accept_client();
  }
  stop_children();
  return 0;
}

}  // namespace

int run_server(const Options& options, const Fixture& fixture, EventLog& log) {
  Server server(options, fixture, log);
  return server.run();
}

}  // namespace sim
