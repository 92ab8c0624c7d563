#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ (override with BENCH_BUILD_DIR)
# and runs every one, five repetitions each; arguments go to each and override
# those defaults (e.g. --benchmark_filter=json --benchmark_repetitions=1).
# Each prints its figures, then their ratios (of medians) to the reference of the same run.
# Then the start-up benchmark (bench/startup/run_startup.py) under Xvfb and a D-Bus session:
# STARTUP_RUNS starts of each program per case (default 10; 0 skips it). Then the idle
# welcome page's CPU time beside the floor's (bench/startup/run_idle_cpu.py): IDLE_RUNS
# starts of each (default 3; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BENCH_BUILD_DIR:-build-bench}
case $build_dir in /*) ;; *) build_dir=$PWD/$build_dir ;; esac
export CCACHE_DIR=${CCACHE_DIR:-$build_dir/.ccache}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIN_WERROR=ON \
  -DTERVALIN_BUILD_BENCH=ON -DTERVALIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target tervalin_bench tervalin_startup_bench
for bench in "$build_dir"/bench/bench_*; do
  [[ -f $bench && -x $bench ]] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
done
runs=${STARTUP_RUNS:-10}
if ((runs > 0)); then
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- \
    python3 bench/startup/run_startup.py --runs "$runs" --app "$build_dir/src/app/tervalin" \
    --floor "$build_dir/bench/startup/startup_floor" --seed "$build_dir/bench/startup/startup_seed" \
    --backend backend --env-file assets/.env.prod
fi
idle_runs=${IDLE_RUNS:-3}
if ((idle_runs > 0)); then
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- \
    python3 bench/startup/run_idle_cpu.py --runs "$idle_runs" --app "$build_dir/src/app/tervalin" \
    --floor "$build_dir/bench/startup/startup_floor"
fi
