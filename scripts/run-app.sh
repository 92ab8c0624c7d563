#!/usr/bin/env bash
# The one application command: installs what is needed, builds only the client, starts the
# local backend on loopback (or reuses this user's own already running there), starts the
# client against it and stops the backend it started when the client exits.
#
#   scripts/run-app.sh [--seed] [--port N] [client arguments...]
#   scripts/run-app.sh --player NAME [--port N] [client arguments...]
#
# --seed fills an empty backend with the demo accounts of the README; --port (default 3000,
# or TERVALIN_BACKEND_PORT) is the backend's loopback port: when another process holds it,
# the backend goes to a free port and the client follows. --player starts another client, as
# another player, against this user's backend already running on the port: its own profile
# folder, D-Bus session (no keyring in it: its secrets stay in memory) and single-instance lock.
# The build goes to build-app/ (APP_BUILD_DIR) so that it never touches the test build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

port=${TERVALIN_BACKEND_PORT:-3000}
backend_args=()
app_args=()
player=""
player_given=0
while (($#)); do
  case $1 in
    --seed) backend_args+=(--seed); shift ;;
    --port) port=${2:-}; shift 2 || shift ;;
    --player) player=${2:-}; player_given=1; shift 2 || shift ;;
    *) app_args+=("$1"); shift ;;
  esac
done
if [[ ! $port =~ ^(0|[1-9][0-9]{0,4})$ ]] || ((port > 65535)); then
  echo "run-app: FAILED: --port needs a port number (0 for a free one)" >&2
  exit 2
fi
# The name becomes a folder: letters, digits, "-" and "_" only.
if ((player_given)); then
  if [[ ! $player =~ ^[A-Za-z0-9][A-Za-z0-9_-]{0,31}$ ]]; then
    echo "run-app: FAILED: --player needs a name of up to 32 letters, digits, \"-\" or \"_\" (as scripts/run-app.sh --player bruno)" >&2
    exit 2
  fi
  if ((${#backend_args[@]})); then
    echo "run-app: FAILED: --player joins the backend already running; --seed goes with the first player's command" >&2
    exit 2
  fi
fi

# TERVALIN_APP names a client already built (the end-to-end tests): nothing is installed or built.
app=${TERVALIN_APP:-}
if [[ -z $app ]]; then
  scripts/install-deps.sh
  source scripts/build-env.sh
  build_dir=${APP_BUILD_DIR:-build-app}
  case $build_dir in /*) ;; *) build_dir=$PWD/$build_dir ;; esac
  echo "run-app: configuring $build_dir"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DTERVALIN_BUILD_TESTS=OFF -DTERVALIN_BUILD_BENCH=OFF -DTERVALIN_FUZZ=OFF -DTERVALIN_AUTOMATION_HOOK=OFF -DTERVALIN_TEST_OVERRIDES=OFF || {
    echo "run-app: FAILED: cmake could not configure $build_dir (see above); run scripts/install-deps.sh, then scripts/run-app.sh again" >&2
    exit 1
  }
  echo "run-app: building the client in $build_dir with $BUILD_JOBS jobs (BUILD_JOBS to change; the first build takes a while)"
  if ! cmake --build "$build_dir" --target tervalin; then
    echo "run-app: FAILED: the build stopped at the first error above; mend it (or remove $build_dir) and run scripts/run-app.sh again" >&2
    exit 1
  fi
  app="$build_dir/src/app/tervalin"
fi
if [[ ! -x $app ]]; then
  echo "run-app: $app was not built; see the build output above." >&2
  exit 1
fi

# 0: the backend there is ours (it proves it knows this user's key), and media is set to its
# media server's address; 3: nothing answers; 4: something answers that cannot prove it: it
# never gets the user's password.
media=""
probe() {
  local code=0 said
  said=$(node backend/tools/probe-backend.js "http://127.0.0.1:$1") || code=$?
  media=""
  if ((code == 0)); then media=$said; fi
  return "$code"
}

backend_pid=""
bus_pid=""
client_pid=""
work_dir=$(mktemp -d)
cleanup() {
  local pid
  for pid in "$backend_pid" "$bus_pid"; do
    if [[ -n $pid ]]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work_dir"
}
# A signal to this script ends the client too (a shell waits for its foreground command before
# it runs a trap, so the client runs in the background and is waited for).
on_signal() {
  if [[ -n $client_pid ]]; then
    kill -TERM "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
  fi
  exit "$1"
}
trap cleanup EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

# Runs the client and exits with its status.
run_client() {
  "$app" "${app_args[@]}" &
  client_pid=$!
  local status=0
  wait "$client_pid" || status=$?
  client_pid=""
  exit "$status"
}

# Starts our own backend on the port (0: a free one) and sets port and media to the port it
# took and its media server's address, read from its first two lines; false when it ended
# before saying.
start_backend() {
  node backend/server.js --host 127.0.0.1 --port "$1" "${backend_args[@]}" > "$work_dir/backend.out" &
  backend_pid=$!
  for _ in $(seq 1 300); do
    if [[ $(wc -l < "$work_dir/backend.out") -ge 2 ]]; then
      port=$(sed -n 1p "$work_dir/backend.out")
      media=$(sed -n 2p "$work_dir/backend.out")
      return 0
    fi
    if ! kill -0 "$backend_pid" 2>/dev/null; then
      wait "$backend_pid" 2>/dev/null || true
      backend_pid=""
      return 1
    fi
    sleep 0.1
  done
  echo "run-app: the backend did not start" >&2
  exit 1
}

state=0
probe "$port" || state=$?
if [[ -n $player ]]; then
  if ((state != 0)); then
    echo "run-app: FAILED: no backend of yours answers on port $port for player $player to join: start the first player with scripts/run-app.sh, then this again (with --port N when its backend is on another port)" >&2
    exit 1
  fi
  echo "run-app: player $player joins the backend on http://127.0.0.1:$port"
elif ((state == 0)); then
  echo "run-app: using the backend already running on http://127.0.0.1:$port"
else
  if ((state != 3)); then
    echo "run-app: something that is not this user's backend answers on port $port; starting one on a free port" >&2
    start_backend 0 || { echo "run-app: the backend did not start" >&2; exit 1; }
  elif ! start_backend "$port"; then
    echo "run-app: the backend could not take port $port; starting it on a free port" >&2
    start_backend 0 || { echo "run-app: the backend did not start" >&2; exit 1; }
  fi
fi
url="http://127.0.0.1:$port"
# Room tokens go only to the media server the backend really runs.
if [[ -z $media ]]; then
  echo "run-app: FAILED: the backend on $url names no live-room media server (its log says why); stop it and run scripts/run-app.sh again" >&2
  exit 1
fi
if [[ -z $player ]]; then
  hint=""
  if ((port != 3000)); then hint=" --port $port"; fi
  echo "run-app: a second player joins with: scripts/run-app.sh --player NAME$hint"
fi

# The configuration asset of this run, the same for every player: the committed one, pointed at
# the local backend, its game-search stand-in and its media server.
env_file="$work_dir/tervalin.env"
grep -v -E '^(API_URL|SOCKETS_URL|RAWG_API_URL|RAWG_MEDIA_URL|WEB_URL|LIVEKIT_URL)=' assets/.env.prod > "$env_file"
printf 'API_URL=%s\nSOCKETS_URL=%s\nRAWG_API_URL=%s/rawg\nRAWG_MEDIA_URL=%s/rawg\nWEB_URL=%s\nLIVEKIT_URL=%s\n' \
  "$url" "$url" "$url" "$url" "$url" "$media" >> "$env_file"
export TERVALIN_ENV_FILE="$env_file"

if [[ -n $player ]]; then
  # Another player is another profile: HOME and the XDG folders under a folder of the player,
  # kept between runs; a runtime folder of its own gives it its own single-instance lock.
  user_runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
  user_home=$HOME
  player_dir="${XDG_DATA_HOME:-$HOME/.local/share}/tervalin-players/$player"
  for dir in "" /home /config /data /cache /state /runtime; do
    mkdir -p "$player_dir$dir"
    chmod 0700 "$player_dir$dir"
  done
  export HOME="$player_dir/home" XDG_CONFIG_HOME="$player_dir/config" XDG_DATA_HOME="$player_dir/data" \
    XDG_CACHE_HOME="$player_dir/cache" XDG_STATE_HOME="$player_dir/state" XDG_RUNTIME_DIR="$player_dir/runtime"
  # The display and the sound server are the desktop's: found through the user's HOME and runtime
  # folder, which the player no longer has.
  if [[ -z ${XAUTHORITY:-} && -f $user_home/.Xauthority ]]; then export XAUTHORITY="$user_home/.Xauthority"; fi
  if [[ -n ${WAYLAND_DISPLAY:-} && $WAYLAND_DISPLAY != /* ]]; then export WAYLAND_DISPLAY="$user_runtime/$WAYLAND_DISPLAY"; fi
  if [[ -z ${PULSE_SERVER:-} && -S $user_runtime/pulse/native ]]; then export PULSE_SERVER="unix:$user_runtime/pulse/native"; fi
  if [[ -z ${PULSE_COOKIE:-} && -f $user_home/.config/pulse/cookie ]]; then export PULSE_COOKIE="$user_home/.config/pulse/cookie"; fi
  # A session bus of the player's own, which starts no service: no keyring (secrets in memory),
  # no portal or other desktop service, nothing shared with the first player's session.
  bus_config="$work_dir/session-bus.conf"
  bus_dir=${work_dir//&/&amp;}
  bus_dir=${bus_dir//</&lt;}
  cat > "$bus_config" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$bus_dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
  dbus-daemon --config-file="$bus_config" --nofork --print-address=3 3> "$work_dir/bus.address" &
  bus_pid=$!
  for _ in $(seq 1 100); do
    if [[ -s $work_dir/bus.address ]]; then break; fi
    if ! kill -0 "$bus_pid" 2>/dev/null; then bus_pid=""; break; fi
    sleep 0.05
  done
  if [[ ! -s $work_dir/bus.address ]]; then
    echo "run-app: FAILED: the player's D-Bus session did not start (see above); check that dbus-daemon runs, then run this again" >&2
    exit 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work_dir/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  echo "run-app: player $player's profile is in $player_dir"
  run_client
fi

# Not exec: the backend this script started stops when the client exits.
run_client
