#!/bin/sh
# Runs one test in a network namespace of its own with only the loopback
# interface up. Tests that use the server port (the emulator on 5150, a
# scripted peer there, the client connecting to the "amberlin" service) then
# never meet one another, and ctest can run them side by side.
# Needs the right to make a network namespace (root); tests/CMakeLists.txt
# uses it only where a trial run succeeded at configure time.
exec unshare --net sh -c 'ip link set lo up && exec "$@"' netns-run "$@"
