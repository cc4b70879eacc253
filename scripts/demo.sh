#!/usr/bin/env bash
# The demo: builds and installs the client, starts the mail-server emulator
# with the sample mailbox and starts the client as the sample user.
#
#   bash scripts/demo.sh          run the demo (as root on a fresh Debian machine)
#   bash scripts/demo.sh --stop   stop the processes of the demo
#
# With $DISPLAY set the client opens there and you log in yourself (password
# "amberlin"). Without it the demo starts its own X server (Xvfb, :5 when
# free) with mwm, logs in by typing the password with xdotool and takes
# screenshots. That X server takes only clients that present the cookie in
# $demo/xauth (XAUTHORITY), so no other user can connect to it. Everything
# the demo writes is under /tmp/amberlin-demo (or $AMBERLIN_DEMO_DIR, an
# absolute path; trailing slashes are dropped), a folder of the user running
# the demo that nobody else can read or write. An absent folder is created
# with mode 0700 and gets the marker file .amberlin-demo; an existing one is
# taken only when it is ours, nobody else can write it, and it holds that
# marker (a plain file of ours) or nothing but the names the demo writes
# (as a folder left by an older demo does); then it is made 0700. Any other
# (a link, not a folder, another user's, writable by others, or a folder
# the demo did not make, such as / or /usr) is
# refused at once with one line, also by --stop. Safe to run again: the
# processes of an earlier run are stopped first.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
top=$(pwd)
demo=${AMBERLIN_DEMO_DIR:-/tmp/amberlin-demo}
port=5150
# The marker file that tells a folder the demo made.
marker=.amberlin-demo

say() { printf 'demo: %s\n' "$*"; }
die() { printf 'demo: %s\n' "$*" >&2; exit 1; }
# "lnk/" would name the target of the link lnk: the folder is named without
# trailing slashes ("/" leaves nothing, refused below).
while [[ $demo == */ ]]; do demo=${demo%/}; done
[[ -n $demo ]] || die "refusing ${AMBERLIN_DEMO_DIR}: it is the root folder, not a folder the demo made (set AMBERLIN_DEMO_DIR to a new folder path of your own)"
# How to stop this demo (naming its folder when it is not the usual one).
stop_command="bash scripts/demo.sh --stop"
[[ $demo == /tmp/amberlin-demo ]] || stop_command="AMBERLIN_DEMO_DIR=$demo $stop_command"

# Whether $demo holds nothing but names the demo writes (nothing at all, or
# what a demo run before the marker file left there).
only_demo_names() {
  local entry
  for entry in "$demo"/* "$demo"/.[!.]* "$demo"/..?*; do
    [[ -e $entry || -L $entry ]] || continue
    case ${entry##*/} in
      home | deliver | sim.log | sim.out | simserver.pid | client.out | xamberlin.pid | xvfb.out | xvfb.pid | \
        xvfb.display | mwm.out | mwm.pid | *.png) ;;
      *) return 1 ;;
    esac
  done
  return 0
}

# Makes sure that nobody but root and the user can rename, remove or replace
# $demo or a folder above it: every folder above it, both as its name reads
# and as the links in that name lead, must be a folder owned by root or by
# the user that neither the group nor others can write, unless it is sticky
# (as /tmp is); every link on the way (and on the way its text names) must
# itself belong to root or the user, since its owner can point it elsewhere.
# Otherwise stops at once with one line. Returns 1 when a folder above is
# absent (nothing to stop, and nothing can be made there).
check_folders_above() {
  local parent=${demo%/*} real dir type owner mode why="" uid paths i target
  [[ -n $parent ]] || parent=/
  real=$(cd -P -- "$parent" 2>/dev/null && pwd -P) || {
    [[ ${1:-} == create ]] || return 1
    die "refusing $demo: it cannot be created: $parent is not a folder that can be reached (set AMBERLIN_DEMO_DIR to a folder path of your own)"
  }
  uid=$(id -u)
  paths=("$parent")
  [[ $real == "$parent" ]] || paths+=("$real")
  for ((i = 0; i < ${#paths[@]}; i++)); do
    dir=${paths[i]}
    while :; do
      if [[ -L $dir ]] && ! owner=$(stat -c %u -- "$dir" 2>/dev/null); then
        why="cannot be examined"
      elif [[ -L $dir && $owner != 0 && $owner != "$uid" ]]; then
        why="is a link of user $(stat -c %U -- "$dir" 2>/dev/null || echo "$owner"), not of root or $(id -un)"
      elif [[ -L $dir ]] && (( ${#paths[@]} < 40 )) && ! target=$(readlink -- "$dir"); then
        why="cannot be examined"
      elif ! IFS=/ read -r type owner mode < <(stat -L -c '%F/%u/%a' -- "$dir" 2>/dev/null); then
        why="cannot be examined"
      elif [[ $type != directory ]]; then
        why="is a $type, not a folder"
      elif [[ $owner != 0 && $owner != "$uid" ]]; then
        why="belongs to user $(stat -L -c %U -- "$dir" 2>/dev/null || echo "$owner"), not to root or $(id -un)"
      elif (( (8#$mode & 8#022) && !(8#$mode & 8#1000) )); then
        why="can be written by other users and is not sticky (mode $mode)"
      fi
      [[ -z $why ]] ||
        die "refusing $demo: it lies in $dir, which $why: others could put another folder in its place (set AMBERLIN_DEMO_DIR to a folder path of your own)"
      # The links on the way the link's text names are looked at as well.
      if [[ -L $dir ]] && (( ${#paths[@]} < 40 )); then
        [[ $target == /* ]] || target=${dir%/*}/$target
        paths+=("$target")
      fi
      [[ $dir == / ]] && break
      dir=${dir%/*}
      [[ -n $dir ]] || dir=/
    done
  done
}

# Makes sure that $demo is a folder the demo made, of ours, that nobody else
# can write, then makes it 0700; otherwise stops at once with one line. With
# "create" an absent folder is created (mode 0700, with the marker file);
# without it, an absent folder returns 1 (nothing to stop). The type, owner
# and mode are read without following a link, in one look: a folder that
# another user made (or swapped in) is never taken. An existing folder is
# taken only with the marker (a plain file of ours), or when it holds
# nothing but names the demo writes (an empty one, one left by a demo run
# before the marker), so that the demo never takes over (and shuts to
# others) a folder such as / or /usr.
check_demo_folder() {
  local type owner mode why="" hint="" made=""
  [[ $demo == /* ]] || die "the demo's folder must be an absolute path, not \"$demo\""
  check_folders_above "${1:-}" || return 1
  if [[ ! -e $demo && ! -L $demo ]]; then
    [[ ${1:-} == create ]] || return 1
    # Fails when someone made it in between: the look below judges it.
    mkdir -m 0700 -- "$demo" 2>/dev/null && made=yes
  fi
  if ! IFS=/ read -r type owner mode < <(stat -c '%F/%u/%a' -- "$demo" 2>/dev/null); then
    why="cannot be created"
    hint="set AMBERLIN_DEMO_DIR to a folder path of your own"
  elif [[ $type != directory ]]; then
    why="is a $type, not a folder"
  elif [[ $owner != "$(id -u)" ]]; then
    why="belongs to user $(stat -c %U -- "$demo" 2>/dev/null || echo "$owner"), not to $(id -un)"
  elif (( 8#$mode & 8#022 )); then
    why="can be written by other users (mode $mode)"
  elif [[ -z $made ]] && ! [[ ! -L $demo/$marker && -f $demo/$marker && -O $demo/$marker ]] &&
    ! only_demo_names; then
    why="is not a folder the demo made: it has no $marker file and holds other files than the demo's"
    hint="remove it, or set AMBERLIN_DEMO_DIR to another folder path"
  fi
  [[ -z $why ]] || die "refusing $demo: it $why (${hint:-remove it, or set AMBERLIN_DEMO_DIR to a folder path of your own})"
  chmod 0700 -- "$demo"
  if [[ ${1:-} == create && ! -e $demo/$marker ]]; then
    (set -o noclobber; umask 077; : >"$demo/$marker") || die "cannot write $demo/$marker"
  fi
}

# Stops the process recorded in $demo/<name>.pid when it is still the
# program it was (its command name is checked, so that a reused process
# number is left alone). A pid file that is a link or not our own is not
# the demo's: it is removed unread.
stop_recorded() {
  local name=$1 comm=$2 file="$demo/$1.pid" pid
  if [[ -L $file || ( -e $file && ! ( -f $file && -O $file ) ) ]]; then
    rm -f -- "$file"
    return 0
  fi
  [[ -f $file ]] || return 0
  pid=$(<"$file")
  rm -f "$file"
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  if [[ $(cat "/proc/$pid/comm" 2>/dev/null || true) == "$comm" ]]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

stop_demo() {
  stop_recorded xamberlin xamberlin
  stop_recorded simserver simserver
  stop_recorded mwm mwm
  stop_recorded xvfb Xvfb
}

# Waits until the file holds the text (at most `seconds`).
wait_for_text() {
  local file=$1 text=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    grep -q -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

if [[ ${1:-} == --stop ]]; then
  if check_demo_folder; then
    stop_demo
  fi
  say "stopped"
  exit 0
fi

check_demo_folder create
stop_demo
# Every file the demo writes is made afresh: the files of an earlier run go
# first (a link is removed, not followed), then noclobber makes each write
# below create a new file.
for sub in home deliver; do
  if [[ -L $demo/$sub || ( -e $demo/$sub && ! ( -d $demo/$sub && -O $demo/$sub ) ) ]]; then
    rm -rf -- "$demo/$sub"
  fi
  mkdir -p -- "$demo/$sub"
  chmod 0700 -- "$demo/$sub"
done
for file in sim.log sim.out simserver.pid client.out xamberlin.pid xvfb.out xvfb.pid \
  xvfb.display xauth xauth-c xauth-l mwm.out mwm.pid login.png shot.png intray.png message.png outtray.png \
  cabinet.png home/.amlinsave home/.amlinconfig; do
  rm -f -- "$demo/$file"
done
set -o noclobber

# ---- Build and install ----
bash scripts/setup.sh
cmake -S . -B build
# Only what the demo runs and installs: the program, the emulator, the
# message catalogue and the help files (the tests and benchmarks are left
# for scripts/test.sh). The resource file and site files are installed from
# data/ as they stand.
cmake --build build -j"$(nproc)" --target xamberlin simserver catalogue helpfiles
cmake --install build
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/CMakeCache.txt)
program="$prefix/bin/xamberlin"
[[ -x $program ]] || die "the program was not installed at $program"

# What the demo and the processes it starts create from here on (the
# emulator's output, the client's home files and output, the pid files, the
# screenshots) is its user's alone. The setup, the build and the install
# above keep the usual umask, so that what they install stays readable.
umask 077

# ---- The emulator ----
# The emulator creates its log (mode 0600). New mail for the running demo:
# files dropped into $demo/deliver.
setsid nohup "$top/build/simserver/simserver" --host 127.0.0.1 --port "$port" \
  --mailbox "$top/data/mailbox" --log "$demo/sim.log" --deliver "$demo/deliver" \
  >"$demo/sim.out" 2>&1 </dev/null &
echo $! >"$demo/simserver.pid"
if ! wait_for_text "$demo/sim.out" "listening on 127.0.0.1:$port" 10; then
  cat "$demo/sim.out" >&2
  die "the emulator did not start (is port $port in use by something else?)"
fi
say "emulator listening on 127.0.0.1:$port, log in $demo/sim.log"

# ---- The sample user's home ($demo/home, made above) ----
# The In Tray, the Out Tray, the Filing Cabinet and every folder window wide
# enough for their columns, below the control panel (each folder slot a
# little lower and to the right of the one before); the send window tall
# enough for its recipients, text and parts, and distribution-list windows
# large enough to show their names.
folders=()
for slot in 0 1 2 3 4 5 6 7 8 9; do
  folders+=(FolderPos "$slot $((60 + 20 * slot)) $((350 + 30 * slot)) 940 300")
done
printf '%s:\t\t%s\n' UserName DEMO/ORG ServerName 127.0.0.1 IntrayPos '20 250 940 320' \
  OutrayPos '40 300 940 300' "${folders[@]}" \
  SendWinPos '300 20 640 720' DLPos '0 60 60 480 320' DLPos '1 100 80 480 320' \
  DLPos '2 140 100 480 320' DLPos '3 180 120 480 320' \
  >"$demo/home/.amlinsave"
# The user configuration: one linked application (documents of type 1168
# open in vi inside an xterm).
cat -- "$top/data/demo/amlinconfig" >"$demo/home/.amlinconfig"

start_client() {
  HOME="$demo/home" DISPLAY="$1" setsid nohup "$program" >"$demo/client.out" 2>&1 </dev/null &
  echo $! >"$demo/xamberlin.pid"
}

if [[ -n ${DISPLAY:-} ]]; then
  start_client "$DISPLAY"
  say "the login window opens on $DISPLAY for user DEMO/ORG on server 127.0.0.1"
  say "type the password amberlin and press Return"
  say "stop the demo with: $stop_command"
  exit 0
fi

# ---- No display: our own X server and window manager ----
# The server takes only clients that present the cookie in $demo/xauth (made
# 0600 by the umask above), so that no other user can see the windows or
# reach a shell through them. The server reads that file as it starts, so
# the display number is chosen first: :5, or the next one without a lock
# file. Should another server take the number first, ours ends at once
# (the lock file names the other) and the next number is tried.
export XAUTHORITY="$demo/xauth"
display=""
xvfb_pid=""
n=5
while [[ -z $display ]] && (( n < 100 )); do
  if [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; then
    n=$((n + 1))
    continue
  fi
  rm -f -- "$demo/xauth" "$demo/xvfb.out"
  # Made afresh and empty (0600) first, so that xauth has a file to add to.
  # The cookie goes from mcookie to xauth through a pipe, never as an
  # argument or in the environment, where any local user could read it
  # (/proc/PID/cmdline): printf is the shell's own.
  : >"$demo/xauth"
  { printf 'add :%s . ' "$n" && mcookie; } | xauth -q -f "$demo/xauth" source - ||
    die "cannot write the X cookie $demo/xauth"
  setsid nohup Xvfb ":$n" -auth "$demo/xauth" -screen 0 1280x1024x24 -nolisten tcp \
    >"$demo/xvfb.out" 2>&1 </dev/null &
  xvfb_pid=$!
  rm -f -- "$demo/xvfb.pid"
  echo "$xvfb_pid" >"$demo/xvfb.pid"
  for _ in $(seq 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    [[ $(tr -dc '0-9' 2>/dev/null <"/tmp/.X$n-lock") == "$xvfb_pid" ]] && { display=:$n; break; }
    sleep 0.1
  done
  [[ -n $display ]] && break
  kill "$xvfb_pid" 2>/dev/null || true
  n=$((n + 1))
done
[[ -n $display ]] || die "Xvfb did not start: $(cat "$demo/xvfb.out" 2>/dev/null)"
export DISPLAY=$display
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || die "the X server on $DISPLAY did not come up: $(cat "$demo/xvfb.out")"

setsid nohup mwm >"$demo/mwm.out" 2>&1 </dev/null &
echo $! >"$demo/mwm.pid"
for _ in $(seq 100); do
  xprop -root _MOTIF_WM_INFO 2>/dev/null | grep -q window && break
  sleep 0.1
done

start_client "$DISPLAY"
login=$(timeout 20 xdotool search --sync --onlyvisible --name "^Amberlin user" | head -n1) ||
  die "no login window appeared; the client said: $(cat "$demo/client.out")"
say "login window: $(xdotool getwindowname "$login")"
xdotool windowfocus --sync "$login"
xdotool type --delay 30 amberlin
import -window root "$demo/login.png"
xdotool key Return
if panel=$(timeout 20 xdotool search --sync --onlyvisible --name "^Amberlin$" | head -n1); then
  say "after the login: the control panel \"$(xdotool getwindowname "$panel")\""
  # The first poll has run; let the window manager finish drawing.
  wait_for_text "$demo/sim.log" $'command\t110' 10 || say "no poll in the emulator's log yet"
  sleep 0.5
else
  say "no control panel appeared after the login; the client said: $(cat "$demo/client.out")"
fi
import -window root "$demo/shot.png"

# ---- The In Tray and a message ----
if [[ -n ${panel:-} ]]; then
  # The In Tray button is the first button of the panel.
  xdotool mousemove --window "$panel" 50 54 click 1
  if intray=$(timeout 20 xdotool search --sync --onlyvisible --name "^In Tray$" | head -n1); then
    say "the In Tray window is open"
    sleep 0.5
    import -window root "$demo/intray.png"
    # Double-click the first line (below the column heading) to read it.
    xdotool mousemove --window "$intray" 60 80 click --repeat 2 --delay 80 1
    if message=$(timeout 20 xdotool search --sync --onlyvisible --name "^Message - " | head -n1); then
      say "reading \"$(xdotool getwindowname "$message")\""
      sleep 1.5
      import -window root "$demo/message.png"
    else
      say "no message window appeared; the client said: $(cat "$demo/client.out")"
    fi
  else
    say "no In Tray window appeared; the client said: $(cat "$demo/client.out")"
  fi
fi

# ---- The Out Tray and the Filing Cabinet ----
if [[ -n ${panel:-} ]]; then
  # The In Tray and the message window cover the panel: iconify them.
  for w in ${message:-} ${intray:-}; do xdotool windowminimize --sync "$w" 2>/dev/null || true; done
  sleep 0.3
  # The second and third buttons of the panel.
  xdotool mousemove --window "$panel" 50 82 click 1
  if outtray=$(timeout 20 xdotool search --sync --onlyvisible --name "^Out Tray$" | head -n1); then
    say "the Out Tray window is open"
    sleep 0.5
    import -window root "$demo/outtray.png"
  else
    say "no Out Tray window appeared; the client said: $(cat "$demo/client.out")"
  fi
  xdotool mousemove --window "$panel" 50 110 click 1
  if cabinet=$(timeout 20 xdotool search --sync --onlyvisible --name "^Filing Cabinet$" | head -n1); then
    say "the Filing Cabinet window is open"
    sleep 0.5
    import -window root "$demo/cabinet.png"
  else
    say "no Filing Cabinet window appeared; the client said: $(cat "$demo/client.out")"
  fi
fi

cat <<EOT

The client logged in as DEMO/ORG with the password amberlin: the emulator's
log ($demo/sim.log) shows the logon and the first In Tray poll (command 110).
The demo then opened the In Tray from the control panel and the first
message from the In Tray (a double-click), which was read from the server
part by part (commands 130 and 131 in the log), then the Out Tray (held,
pending and deferred messages) and the Filing Cabinet. Action > Exit on the
control panel ends the client.

Screenshots:     $demo/login.png (the password typed), $demo/shot.png (the control panel),
                 $demo/intray.png (the In Tray), $demo/message.png (the message read),
                 $demo/outtray.png (the Out Tray), $demo/cabinet.png (the Filing Cabinet)
Another one:     DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root $demo/another.png
Client output:   $demo/client.out
Stop the demo:   $stop_command
EOT
