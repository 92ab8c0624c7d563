#!/usr/bin/env bash
# Configures and builds into build/ (override with BUILD_DIR) with Ninja and ccache: the cache
# and the job count (BUILD_JOBS) are those of scripts/build-env.sh. RelWithDebInfo keeps line
# tables only (-g1): backtraces still name file and line, and each test executable is a tenth of
# the size, so several build trees fit on one disk and link faster.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
build_dir=${BUILD_DIR:-build}
case $build_dir in /*) ;; *) build_dir=$PWD/$build_dir ;; esac
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DTERVALIN_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@"
echo "build: building $build_dir with $BUILD_JOBS jobs"
if ! cmake --build "$build_dir"; then
  echo "build: FAILED: the build stopped at the first error above; mend it and run the command again" >&2
  exit 1
fi
