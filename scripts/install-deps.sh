#!/usr/bin/env bash
# Installs everything the build, the tests and the application need on Debian 12:
# the Debian packages, then the npm packages of the test backend. Safe to run twice.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config ccache python3
  qt6-base-dev qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev qt6-multimedia-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libbenchmark-dev clang libclang-rt-14-dev llvm-14
  xvfb xauth fonts-dejavu-core dbus dbus-x11 gnome-keyring imagemagick
  # Bundled into the program's resources by the build (src/components/fonts.cmake).
  fonts-ferrite-core fonts-inter fonts-material-design-icons-iconfont
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "install-deps: installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "install-deps: Debian packages already installed"
fi

# The test backend (Node.js is preinstalled; never install Debian's npm over it).
if [[ -f backend/package-lock.json ]]; then
  if ! command -v npm >/dev/null; then
    echo "install-deps: npm is required for the test backend" >&2
    exit 1
  fi
  lock_hash=$(sha256sum backend/package-lock.json | cut -d' ' -f1)
  stamp=backend/node_modules/.tervalin-lock-hash
  if [[ ! -f $stamp || $(cat "$stamp") != "$lock_hash" ]]; then
    (cd backend && npm ci --no-audit --no-fund --loglevel=error)
    echo "$lock_hash" > "$stamp"
  else
    echo "install-deps: test backend packages up to date"
  fi
fi
