#!/usr/bin/env bash
# The one application command: installs what is needed, builds only the client, starts the
# local backend on loopback (or reuses this user's own already running there), starts the
# client against it and stops the backend it started when the client exits.
#
#   scripts/run-app.sh [--seed] [--port N] [client arguments...]
#
# --seed fills an empty backend with the demo accounts of the README; --port (default 3000,
# or TERVALIN_BACKEND_PORT) is the backend's loopback port: when another process holds it,
# the backend goes to a free port and the client follows. The build goes to build-app/
# (APP_BUILD_DIR) so that it never touches the test build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

port=${TERVALIN_BACKEND_PORT:-3000}
backend_args=()
app_args=()
while (($#)); do
  case $1 in
    --seed) backend_args+=(--seed); shift ;;
    --port) port=$2; shift 2 ;;
    *) app_args+=("$1"); shift ;;
  esac
done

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

# 0: the backend there is ours (it proves it knows this user's key); 3: nothing answers;
# 4: something answers that cannot prove it: it never gets the user's password.
probe() {
  local code=0
  node backend/tools/probe-backend.js "http://127.0.0.1:$1" || code=$?
  return "$code"
}

backend_pid=""
work_dir=$(mktemp -d)
cleanup() {
  if [[ -n $backend_pid ]]; then
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts our own backend on the port (0: a free one) and sets port to the one it took, read
# from its first line; false when it ended before saying.
start_backend() {
  node backend/server.js --host 127.0.0.1 --port "$1" "${backend_args[@]}" > "$work_dir/backend.port" &
  backend_pid=$!
  for _ in $(seq 1 300); do
    if [[ $(wc -l < "$work_dir/backend.port") -ge 1 ]]; then
      port=$(head -n 1 "$work_dir/backend.port")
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
if ((state == 0)); then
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

# The configuration asset of this run: the committed one, pointed at the local backend.
env_file="$work_dir/tervalin.env"
# The game search goes to the backend's stand-in as well.
grep -v -E '^(API_URL|SOCKETS_URL|RAWG_API_URL|RAWG_MEDIA_URL|WEB_URL)=' assets/.env.prod > "$env_file"
printf 'API_URL=%s\nSOCKETS_URL=%s\nRAWG_API_URL=%s/rawg\nRAWG_MEDIA_URL=%s/rawg\nWEB_URL=%s\n' "$url" "$url" "$url" "$url" "$url" >> "$env_file"
export TERVALIN_ENV_FILE="$env_file"

# Not exec: the backend this script started stops when the client exits.
status=0
"$app" "${app_args[@]}" || status=$?
exit "$status"
