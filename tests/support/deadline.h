// Per-test deadline: a test that runs too long ends the process with a
// message naming it, instead of hanging the run.
//
// installDeadlineListener() is called by both test mains. At every test start
// it arms alarm() with the default deadline (60 s, or the whole number of
// seconds in $AMBERLIN_TEST_DEADLINE); at test end it disarms it. When the
// alarm fires, the process writes
//   "\n*** test exceeded its deadline: <Suite.Name> ***\n"
// to standard error and exits with status 3.
//
// The deadline uses SIGALRM: code under test must not use alarm() itself.
#pragma once

namespace testsupport {

// Adds the listener to GoogleTest's listeners (once; later calls do nothing).
void installDeadlineListener();

// Re-arms the current test's deadline to `seconds` from now; 0 disables it
// for the rest of the test. Call from inside a test.
void setDeadline(unsigned seconds);

// The deadline each test starts with.
unsigned defaultDeadline();

}  // namespace testsupport
