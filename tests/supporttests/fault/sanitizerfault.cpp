// A program with one fault of each kind the sanitizers report, for the tests
// of SanitizerLog (tests/support/process.h). The argument names the fault:
//   use-after-free       reads heap memory after freeing it
//   overflow             adds one to INT_MAX
//   fork-use-after-free  a forked child reads freed memory; this process
//                        waits for it and ends with status 0
//   none                 ends with status 0 and no fault
#include <climits>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int useAfterFree() {
  int* block = new int[4]{1, 2, 3, 4};
  int* volatile stale = block;
  delete[] block;
  return stale[1];
}

int overflow() {
  volatile int big = INT_MAX;
  const int sum = big + 1;
  return sum == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* what = argv[1];
  if (std::strcmp(what, "use-after-free") == 0) return useAfterFree();
  if (std::strcmp(what, "overflow") == 0) return overflow();
  if (std::strcmp(what, "fork-use-after-free") == 0) {
    const pid_t child = fork();
    if (child == 0) _exit(useAfterFree());
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return 0;
  }
  if (std::strcmp(what, "none") == 0) return 0;
  return 2;
}
