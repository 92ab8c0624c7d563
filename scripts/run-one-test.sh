#!/usr/bin/env bash
# Runs one test executable in a sandbox of its own: a private HOME and
# XDG_RUNTIME_DIR (Qt, keyrings and GStreamer write there) and the offscreen
# platform. With --keyring the test runs in a private D-Bus session with an
# unlocked gnome-keyring, so QtKeychain has a real Secret Service. With --dbus it runs
# in a private D-Bus session alone.
set -euo pipefail
keyring=0
dbus=0
if [[ "${1:-}" == "--keyring" ]]; then keyring=1; shift; fi
if [[ "${1:-}" == "--dbus" ]]; then dbus=1; shift; fi
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tervalin-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -m 0700 "$sandbox/home" "$sandbox/runtime"
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export QT_QPA_PLATFORM=offscreen
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
if (( keyring )); then
  dbus-run-session -- sh -c 'printf tervalin | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
  exit $?
fi
if (( dbus )); then
  dbus-run-session -- "$@"
  exit $?
fi
"$@"
