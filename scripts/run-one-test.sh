#!/usr/bin/env bash
# Runs one test executable in a sandbox of its own: a private HOME, XDG_RUNTIME_DIR and TMPDIR
# (Qt, keyrings and GStreamer write there) and the offscreen platform. With --keyring the test
# runs in a private D-Bus session with an unlocked gnome-keyring, so QtKeychain has a real Secret
# Service. With --dbus it runs in a private D-Bus session alone.
#
# The session bus (tests/support/dbus/session.conf, which the sessions a test starts itself find
# in TERVALIN_DBUS_CONFIG) starts none of the desktop's services: on a desktop machine its portals
# would be activated, mount a file system in the runtime folder and outlive the test. A test that
# needs a service of the system names it: --service org.a11y.Bus.
#
# At the end the processes the test left are ended (each carries TERVALIN_TEST_SANDBOX, also
# one that left its parent, as daemons do), what was mounted in the sandbox is unmounted, and
# then the sandbox is removed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mode=plain
services=()
while (($#)); do
  case $1 in
    --keyring) mode=keyring ;;
    --dbus) mode=dbus ;;
    --service)
      (($# >= 2)) || { echo "run-one-test: --service needs a bus name" >&2; exit 2; }
      services+=("$2")
      shift
      ;;
    *) break ;;
  esac
  shift
done
(($#)) || { echo "usage: run-one-test.sh [--keyring | --dbus] [--service NAME]... COMMAND [ARG]..." >&2; exit 2; }

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tervalin-test.XXXXXX")
marker="TERVALIN_TEST_SANDBOX=$sandbox"

# The processes whose environment holds the marker, this shell's own children included.
# /proc/PID/environ is the environment a program was started with, so this shell (which
# exported the marker after its start) and its subshells are not among them.
sandbox_processes() {
  local environ var
  for environ in /proc/[0-9]*/environ; do
    while IFS= read -r -d '' var; do
      if [[ $var == "$marker" ]]; then
        environ=${environ#/proc/}
        echo "${environ%/environ}"
        break
      fi
    done 2>/dev/null <"$environ"
  done
}

end_sandbox_processes() {
  local round pids
  for ((round = 1; round <= 20; round++)); do
    mapfile -t pids < <(sandbox_processes)
    ((${#pids[@]})) || return 0
    # TERM first, so that a file system's server can still unmount itself; KILL after a second.
    if ((round < 10)); then kill -TERM "${pids[@]}" 2>/dev/null; else kill -KILL "${pids[@]}" 2>/dev/null; fi
    sleep 0.1
  done
  echo "run-one-test: processes of the sandbox still run: $(sandbox_processes | tr '\n' ' ')" >&2
}

# Deepest first; a FUSE mount (a document portal's) through fusermount, which works without root.
unmount_sandbox() {
  local point
  while IFS= read -r point; do
    fusermount3 -u -z "$point" 2>/dev/null || fusermount -u -z "$point" 2>/dev/null \
      || umount -l "$point" 2>/dev/null || echo "run-one-test: could not unmount $point" >&2
  done < <(awk -v top="$sandbox/" '{ point = $5; gsub(/\\040/, " ", point); if (index(point, top) == 1) print point }' \
    /proc/self/mountinfo | sort -r)
}

clean_up() {
  local status=$?
  set +e
  end_sandbox_processes
  unmount_sandbox
  if ! rm -rf "$sandbox"; then
    echo "run-one-test: could not remove the sandbox $sandbox" >&2
    ((status)) || status=1
  fi
  exit "$status"
}
trap clean_up EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkdir -m 0700 "$sandbox/home" "$sandbox/runtime" "$sandbox/tmp" "$sandbox/dbus"
mkdir "$sandbox/dbus/services"
cp "$source_dir/tests/support/dbus/session.conf" "$sandbox/dbus/session.conf"
for name in "${services[@]}"; do
  found=""
  IFS=: read -r -a data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  for dir in "${data_dirs[@]}"; do
    if [[ -f $dir/dbus-1/services/$name.service ]]; then
      found=$dir/dbus-1/services/$name.service
      break
    fi
  done
  [[ -n $found ]] || { echo "run-one-test: no session service $name on this machine (its package is not installed)" >&2; exit 1; }
  cp "$found" "$sandbox/dbus/services/"
done

export "$marker" TERVALIN_DBUS_CONFIG="$sandbox/dbus/session.conf"
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export QT_QPA_PLATFORM=offscreen
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
session=(dbus-run-session --config-file="$TERVALIN_DBUS_CONFIG" --)
case $mode in
  keyring) "${session[@]}" sh -c 'printf tervalin | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@" ;;
  dbus) "${session[@]}" "$@" ;;
  plain) "$@" ;;
esac
