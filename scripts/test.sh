#!/usr/bin/env bash
# The one test command: prepares the machine, builds, runs every test, then a
# sanitizer build with every test again and short fuzz runs.
# Works with or without $DISPLAY: the tests run without it, so that every X
# test process starts its own Xvfb and X tests can run side by side.
# Safe to run again: builds are incremental, nothing in the source tree changes.
#
# AMBERLIN_FUZZ_SECONDS (default 15) sets how long each fuzz target runs. A
# fuzz target that fails leaves its input and output in build-san/fuzz-artifacts/.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
top=$(pwd)

jobs=$(nproc)
unset DISPLAY
fuzz_seconds=${AMBERLIN_FUZZ_SECONDS:-15}

# The tests start their emulators on the server port. When something already
# holds it (most often the demo), every one of them would fail to start its
# emulator: say what holds the port and stop before anything is done.
port=5150
# Whether a socket can be bound to 127.0.0.1:$port and listen there, as the
# emulator does (SO_REUSEADDR, then bind and listen): a socket that is only
# bound to the port, not listening, stops it as well. perl is part of every
# Debian system (perl-base).
port_free() {
  perl -MSocket -e '
    socket(my $s, PF_INET, SOCK_STREAM, 0) or exit 2;
    setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1) or exit 2;
    bind($s, pack_sockaddr_in($ARGV[0], inet_aton("127.0.0.1"))) or exit 1;
    listen($s, 1) or exit 1;
    exit 0' "$port"
}
# Prints the inode of a socket listening on $port (IPv4 or IPv6), if any.
listening_inode() {
  local file inode
  for file in /proc/net/tcp /proc/net/tcp6; do
    [[ -r $file ]] || continue
    # local address is field 2 ("0100007F:141E"), state field 4 (0A: listen),
    # inode field 10.
    inode=$(awk -v port="$(printf '%04X' "$port")" '
      NR > 1 && $4 == "0A" { n = split($2, a, ":"); if (a[n] == port) { print $10; exit } }' "$file")
    if [[ -n $inode ]]; then
      echo "$inode"
      return
    fi
  done
}
# Prints "NAME (process N" for the process that holds the socket inode.
# A socket only bound to the port is listed nowhere in /proc: then its
# process cannot be named.
socket_owner() {
  local fd pid
  [[ -n $1 ]] && fd=$(find /proc/[0-9]*/fd -maxdepth 1 -lname "socket:\\[$1\\]" 2>/dev/null | head -n 1 || true)
  if [[ -z ${fd:-} ]]; then
    printf 'another process (one that the system does not name, such as a socket bound to the port that is not listening'
    return
  fi
  pid=${fd#/proc/}; pid=${pid%%/*}
  printf '%s (process %s' "$(cat "/proc/$pid/comm" 2>/dev/null || echo '?')" "$pid"
  # The demo's pid file counts only as the demo wrote it: a plain file of
  # ours in a folder of ours (scripts/demo.sh).
  local demo=${AMBERLIN_DEMO_DIR:-/tmp/amberlin-demo}
  if [[ -d $demo && ! -L $demo && -O $demo && -f $demo/simserver.pid && ! -L $demo/simserver.pid &&
        -O $demo/simserver.pid && $(cat "$demo/simserver.pid" 2>/dev/null) == "$pid" ]]; then
    printf ", the demo's emulator"
  fi
}
port_status=0
port_free || port_status=$?
if ((port_status == 2)); then
  printf 'test.sh: cannot check whether port %s is free: perl cannot make a socket\n' "$port" >&2
  exit 1
fi
if ((port_status != 0)); then
  printf 'test.sh: port %s is in use by %s), and the tests need it: stop the demo with "bash scripts/demo.sh --stop" (or end that process), then run the tests again\n' \
    "$port" "$(socket_owner "$(listening_inode)")" >&2
  exit 1
fi

declare -a stage_names=() stage_times=()
current_stage=""
stage_start=0
total_passed=0
total_failed=0

now() { date +%s.%N; }

begin() {
  current_stage=$1
  stage_start=$(now)
  printf '\n==== %s ====\n' "$current_stage"
}

end() {
  local t
  t=$(awk -v a="$stage_start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  stage_names+=("$current_stage")
  stage_times+=("$t")
  printf '==== %s: %s s ====\n' "$current_stage" "$t"
  current_stage=""
}

summary() {
  local i
  printf '\n==== timings ====\n'
  for i in "${!stage_names[@]}"; do
    printf '  %-28s %8s s\n' "${stage_names[$i]}" "${stage_times[$i]}"
  done
}

cleanup=()
on_exit() {
  local rc=$?
  if ((${#cleanup[@]})); then rm -rf "${cleanup[@]}"; fi
  if ((rc != 0)); then
    summary
    printf '\n*** test.sh failed (exit %d)%s ***\n' "$rc" \
      "${current_stage:+ in stage: $current_stage}" >&2
  fi
}
trap on_exit EXIT

# Runs ctest with the given arguments and adds its counts to the totals.
run_ctest() {
  local dir=$1; shift
  local log
  log=$(mktemp)
  cleanup+=("$log")
  local rc=0
  (cd "$dir" && ctest --output-on-failure "$@") 2>&1 | tee "$log" || rc=$?
  # "100% tests passed, 0 tests failed out of 12"
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
  rm -f "$log"
  if [[ -n $line ]]; then
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    total_passed=$((total_passed + total - failed))
    total_failed=$((total_failed + failed))
  fi
  return "$rc"
}

# ---------------------------------------------------------------------------
begin "setup"
bash scripts/setup.sh
end

# ---------------------------------------------------------------------------
begin "configure build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
end

begin "build build/"
cmake --build build -j"$jobs"
end

begin "install build/"
# The whole-program tests run the installed site files and catalogue.
cmake --install build > /dev/null
end

begin "ctest build/"
run_ctest build -j"$jobs" --no-tests=error
end

# ---------------------------------------------------------------------------
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

begin "configure build-san/"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DAMBERLIN_SANITIZE=ON -DAMBERLIN_FUZZ=ON -DAMBERLIN_BENCH=OFF
end

begin "build build-san/"
cmake --build build-san -j"$jobs"
end

begin "ctest build-san/ (no X)"
run_ctest build-san -j"$jobs" -LE x11 --no-tests=error
end

# The X tests and the whole-program tests (the program and the emulator run as
# their own processes; the test support fails a test when one of them writes
# a sanitizer report). Leak reports are off here only: the X Toolkit and
# Motif keep allocations to the end that would drown ours. The suppressions
# name toolkit-internal reports, each with its reason.
# They run in a UTF-8 locale, the default of current desktops (the tests
# start the program, and set their own locale, with LANG=C.UTF-8), having
# run in C above.
begin "ctest build-san/ (X and program, C.UTF-8)"
asan_options=$ASAN_OPTIONS
export ASAN_OPTIONS="$asan_options:detect_leaks=0"
AMBERLIN_TEST_LANG=C.UTF-8 run_ctest build-san -j"$jobs" -L x11 --no-tests=error
export ASAN_OPTIONS=$asan_options
end

# ---------------------------------------------------------------------------
begin "fuzz (${fuzz_seconds} s each, side by side)"
fuzz_passed=0
fuzz_tmp=$(mktemp -d "${TMPDIR:-/tmp}/amlfuzz.XXXXXX")
cleanup+=("$fuzz_tmp")
# Runs one target on a copy of its seed corpus; its output goes to
# $work/output.txt, its exit code to $work/rc.
fuzz_one() {
  local name=$1 exe=$2 work=$3 rc=0
  (cd "$work" && "$top/$exe" -max_total_time="$fuzz_seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" corpus) >"$work/output.txt" 2>&1 || rc=$?
  echo "$rc" > "$work/rc"
}
shopt -s nullglob
# One target per fuzz/fuzz_*.cpp (an executable left over from a removed
# source is not run). The targets run side by side, at most $jobs at once:
# each runs single-threaded for its own $fuzz_seconds.
fuzz_names=()
running=0
for src in fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  exe="build-san/fuzz/$name"
  if [[ ! -x $exe ]]; then
    echo "fuzz: $exe was not built" >&2
    exit 1
  fi
  seeds="$top/fuzz/corpus/${name#fuzz_}"
  work="$fuzz_tmp/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [[ -d $seeds ]]; then
    cp -R "$seeds/." "$work/corpus/"
  else
    echo "fuzz: $name has no seed corpus at fuzz/corpus/${name#fuzz_}/" >&2
  fi
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $name"
  fuzz_one "$name" "$exe" "$work" &
  running=$((running + 1))
  fuzz_names+=("$name")
done
wait
shopt -u nullglob
fuzz_failed=0
for name in "${fuzz_names[@]}"; do
  work="$fuzz_tmp/$name"
  rc=$(cat "$work/rc" 2>/dev/null || echo 1)
  if ((rc != 0)); then
    cat "$work/output.txt"
    keep="$top/build-san/fuzz-artifacts/$name"
    mkdir -p "$keep"
    cp -R "$work/artifacts/." "$keep/" 2>/dev/null || true
    cp "$work/output.txt" "$keep/output.txt"
    echo "fuzz: $name FAILED (exit $rc); output and inputs kept in $keep" >&2
    fuzz_failed=$((fuzz_failed + 1))
    continue
  fi
  echo "fuzz: $name"
  tail -n 8 "$work/output.txt"
  fuzz_passed=$((fuzz_passed + 1))
done
if ((fuzz_failed != 0)); then
  exit 1
fi
echo "fuzz: $fuzz_passed targets ran clean"
total_passed=$((total_passed + fuzz_passed))
end

summary
printf '\ntotal: %d passed, %d failed\n' "$total_passed" "$total_failed"
