#!/usr/bin/env bash
# Installs everything the build, the tests and the application need on Debian 12:
# the Debian packages, the npm packages of the test backend, and the live room's media client
# library. Safe to run twice.
# Each step says what it does; a failing one ends with a line saying what to do.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh

packages=(
  cmake ninja-build g++ pkg-config ccache python3 clang-format-14
  qt6-base-dev qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev qt6-multimedia-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libbenchmark-dev clang libclang-rt-14-dev llvm-14
  xvfb xauth fonts-dejavu-core dbus dbus-x11 gnome-keyring imagemagick
  # Bundled into the program's resources by the build (src/components/fonts.cmake).
  fonts-ferrite-core fonts-inter fonts-material-design-icons-iconfont
)

hint=""
heartbeat=""
trap 'status=$?; if [[ -n $heartbeat ]]; then kill "$heartbeat" 2>/dev/null; fi
  if ((status)) && [[ -n $hint ]]; then echo "install-deps: FAILED: $hint" >&2; fi' EXIT

# A line every 15 s while a long step prints nothing, so that a first run shows it is alive.
start_heartbeat() {
  local what=$1
  (
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    started=$SECONDS
    while :; do
      sleep 15 &
      sleeper=$!
      wait "$sleeper"
      echo "install-deps: $what, $((SECONDS - started)) s so far"
    done
  ) &
  heartbeat=$!
}
stop_heartbeat() {
  kill "$heartbeat" 2>/dev/null || true
  wait "$heartbeat" 2>/dev/null || true
  heartbeat=""
}

# The backend's SQLite module is compiled against the headers of the running Node.js. node-gyp
# would download them from the Node.js project; they come from a package instead, so this works
# offline: the installed nodejs package's own (NodeSource's ships them), or Debian's libnode-dev
# for Debian's nodejs.
node_prefix=""
node_headers_ok() {
  local header=$node_prefix/include/node/node_version.h
  [[ -f $header ]] || return 1
  local abi
  abi=$(awk '$1 == "#define" && $2 == "NODE_MODULE_VERSION" && $3 ~ /^[0-9]+$/ {print $3; exit}' "$header")
  [[ $abi == "$(node -p process.versions.modules)" ]]
}
hint="install Node.js 20 (with npm; Debian 12's own nodejs is 18, too old for the backend's packages) and run scripts/install-deps.sh again"
command -v node >/dev/null
command -v npm >/dev/null
(($(node -p 'process.versions.node.split(".")[0]') >= 20))
node_prefix=$(cd "$(dirname "$(readlink -f "$(command -v node)")")/.." && pwd)
if ! node_headers_ok && dpkg-query -W -f='${Version}' nodejs 2>/dev/null | grep -q dfsg; then
  packages+=(libnode-dev)
fi

echo "install-deps: [1/3] Debian packages"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
  hint="apt-get could not install the packages above: check the network and /etc/apt/sources.list (Debian 12), then run scripts/install-deps.sh again"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "install-deps: Debian packages already installed"
fi

# The test backend (Node.js is preinstalled; never install Debian's npm over it).
echo "install-deps: [2/3] npm packages of the test backend"
if [[ -f backend/package-lock.json ]]; then
  lock_hash=$(sha256sum backend/package-lock.json | cut -d' ' -f1)
  stamp=backend/node_modules/.tervalin-lock-hash
  if [[ ! -f $stamp || $(cat "$stamp") != "$lock_hash" ]]; then
    hint="Node.js $(node --version) has no headers in $node_prefix/include/node: install the package that ships them for it (Debian's nodejs: libnode-dev), or set npm_config_nodedir to a folder with include/node, then run scripts/install-deps.sh again"
    node_headers_ok
    export npm_config_nodedir=$node_prefix
    # node-gyp compiles better-sqlite3 here with the build's job count; its prebuilt binary, which
    # would come from outside the registry, is never fetched (backend/.prebuild-installrc).
    export JOBS=$BUILD_JOBS
    echo "install-deps: npm ci in backend/: fetches the packages, then compiles better-sqlite3 with the SQLite it bundles (a minute or two, most of it one silent compile of SQLite)"
    hint="npm ci in backend/ failed (see above): check that the npm registry can be reached, then run scripts/install-deps.sh again"
    start_heartbeat "npm ci in backend/ still at work (compiling SQLite prints nothing)"
    (cd backend && npm ci --no-audit --no-fund --foreground-scripts)
    stop_heartbeat
    echo "$lock_hash" > "$stamp"
  else
    echo "install-deps: test backend packages up to date"
  fi
fi

# The live room's media client library: one prebuilt shared library from npm, pinned by version
# and SHA-256 (cmake/livekit_ffi.pin), kept outside the clone so that every build and clone
# shares one copy. The build copies it beside the room's module; the client checks the hash
# again before loading it.
echo "install-deps: [3/3] the media client library"
ffi_version=$(sed -n 's/^LIVEKIT_FFI_VERSION=//p' cmake/livekit_ffi.pin)
ffi_sha256=$(sed -n 's/^LIVEKIT_FFI_SHA256=//p' cmake/livekit_ffi.pin)
ffi_dir=$(livekit_ffi_dir "$ffi_version")
ffi_file=$ffi_dir/rtc-node.linux-x64-gnu.node
if [[ -f $ffi_file && $(sha256sum "$ffi_file" | cut -d' ' -f1) == "$ffi_sha256" ]]; then
  echo "install-deps: media client library $ffi_version up to date"
else
  echo "install-deps: fetching @livekit/rtc-ffi-bindings-linux-x64-gnu@$ffi_version from npm (11 MB)"
  hint="npm pack @livekit/rtc-ffi-bindings-linux-x64-gnu@$ffi_version failed (see above): check that the npm registry can be reached, then run scripts/install-deps.sh again"
  ffi_tmp=$(mktemp -d)
  (cd "$ffi_tmp" && npm pack --silent "@livekit/rtc-ffi-bindings-linux-x64-gnu@$ffi_version" >/dev/null)
  tar -xzf "$ffi_tmp"/livekit-rtc-ffi-bindings-linux-x64-gnu-"$ffi_version".tgz -C "$ffi_tmp" package/rtc-node.linux-x64-gnu.node
  hint="the downloaded media client library does not have the SHA-256 of cmake/livekit_ffi.pin: it was not installed; check the npm registry in use (npm config get registry)"
  [[ $(sha256sum "$ffi_tmp/package/rtc-node.linux-x64-gnu.node" | cut -d' ' -f1) == "$ffi_sha256" ]]
  mkdir -p "$ffi_dir"
  chmod 755 "$ffi_dir"
  install -m 644 "$ffi_tmp/package/rtc-node.linux-x64-gnu.node" "$ffi_file"
  rm -rf "$ffi_tmp"
  echo "install-deps: media client library installed in $ffi_dir"
fi
hint=""
