#!/usr/bin/env bash
# Prepares a Debian machine to build and test Amberlin. Run as root.
# Idempotent and non-interactive: installs only what is missing and adds the
# "amberlin" service line to /etc/services only when there is none.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
  libmotif-dev libxt-dev libx11-dev
  xvfb xauth mwm xdotool x11-utils xfonts-base imagemagick
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  cmake g++ make
  # unshare (util-linux) and ip: the tests that use the server port each run
  # in a network namespace of their own.
  util-linux iproute2
  # mkfs.ext4 and mount: a save on a nearly full ext4 image is tested on a
  # loop device.
  e2fsprogs mount
  # The demo's linked application: documents open in vi inside an xterm.
  xterm vim
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages (${missing[*]}) and not root: cannot install" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  apt-get update </dev/null
  apt-get install -y "${missing[@]}" </dev/null
else
  echo "setup: all packages present"
fi

# The client looks up its server port by service name.
if ! grep -Eq '^amberlin[[:space:]]' /etc/services; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: /etc/services has no amberlin line and not root: cannot add it" >&2
    exit 1
  fi
  echo "setup: adding amberlin to /etc/services"
  # Make sure the file ends with a newline before appending.
  if [[ -s /etc/services && -n $(tail -c1 /etc/services) ]]; then
    echo >> /etc/services
  fi
  printf 'amberlin        5150/tcp\n' >> /etc/services
fi
