#!/usr/bin/env bash
# Installs what the benchmarks need (scripts/install-deps.sh, as the run and test commands do),
# builds them in Release into build-bench/ (override with BENCH_BUILD_DIR) and runs every one,
# the figures and their references in random interleaved order, so both meet the same moments of
# the machine: 15 repetitions each, 5 for those whose repetition takes seconds (a burst, a call,
# a scroll through the whole chat); arguments go to each and override those defaults (e.g.
# --benchmark_filter=json --benchmark_repetitions=9). Each prints its figures, then each figure's
# ratio to the reference of the same run: the median of the ratios of the pairs of repetitions,
# with their range.
# Then the start-up benchmark (bench/startup/run_startup.py) under Xvfb and a D-Bus session:
# STARTUP_RUNS starts of each program per case (default 10; 0 skips it), in alternating pairs.
# Then the idle welcome page's CPU time beside the floor's (bench/startup/run_idle_cpu.py):
# IDLE_RUNS starts of each (default 3; 0 skips it).
# Then the idle CPU of every page beside the floor's (bench/startup/run_idle_pages.js, through the
# test automation hook and the scripted room, which the bench build compiles in): IDLE_PAGE_RUNS
# starts (default 2; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/build-env.sh
build_dir=${BENCH_BUILD_DIR:-build-bench}
case $build_dir in /*) ;; *) build_dir=$PWD/$build_dir ;; esac
echo "bench: configuring and building into $build_dir with $BUILD_JOBS jobs"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALIN_WERROR=ON \
  -DTERVALIN_BUILD_BENCH=ON -DTERVALIN_BUILD_TESTS=OFF -DTERVALIN_AUTOMATION_HOOK=ON \
  -DTERVALIN_TEST_OVERRIDES=ON >/dev/null
if ! cmake --build "$build_dir" --target tervalin_bench tervalin_startup_bench; then
  echo "bench: FAILED: the build stopped at the first error above; mend it and run scripts/bench.sh again" >&2
  exit 1
fi
# Five pairs leave a median that moves by 20 % and more between runs on a virtual machine;
# fifteen hold it closer where a repetition is short.
repetitions() {
  case $1 in
    bench_burst | bench_chat_messages | bench_ingest | bench_live_room) echo 5 ;;
    *) echo 15 ;;
  esac
}
failed=()
for bench in "$build_dir"/bench/bench_*; do
  [[ -f $bench && -x $bench ]] || continue
  name=$(basename "$bench")
  echo "== $name"
  "$bench" --benchmark_repetitions="$(repetitions "$name")" --benchmark_enable_random_interleaving=true "$@" ||
    failed+=("$name")
done
runs=${STARTUP_RUNS:-10}
if ((runs > 0)); then
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- \
    python3 bench/startup/run_startup.py --runs "$runs" --app "$build_dir/src/app/tervalin" \
    --floor "$build_dir/bench/startup/startup_floor" --seed "$build_dir/bench/startup/startup_seed" \
    --backend backend --env-file assets/.env.prod || failed+=(startup)
fi
idle_runs=${IDLE_RUNS:-3}
if ((idle_runs > 0)); then
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- \
    python3 bench/startup/run_idle_cpu.py --runs "$idle_runs" --app "$build_dir/src/app/tervalin" \
    --floor "$build_dir/bench/startup/startup_floor" || failed+=(idle_cpu)
fi
page_runs=${IDLE_PAGE_RUNS:-2}
if ((page_runs > 0)); then
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
    node bench/startup/run_idle_pages.js --runs "$page_runs" --app "$build_dir/src/app/tervalin" \
    --floor "$build_dir/bench/startup/startup_floor" || failed+=(idle_pages)
fi
if ((${#failed[@]})); then
  echo "bench: FAILED: ${failed[*]} (see their output above)" >&2
  exit 1
fi
