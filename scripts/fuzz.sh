#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (override with FUZZ_BUILD_DIR)
# and runs each for FUZZ_SECONDS (default 30) on a scratch copy of its seed corpus
# fuzz/corpus/<target>/, so the committed corpus never changes. Any crash, leak,
# timeout or sanitizer report fails the script; the input that caused it is kept in
# <build dir>/fuzz-artifacts/<target>/. Target names as arguments run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
case $build_dir in /*) ;; *) build_dir=$PWD/$build_dir ;; esac
seconds=${FUZZ_SECONDS:-30}

targets=(model_readers app_config socketio_packets)
if (($#)); then targets=("$@"); fi

# Only the fuzz targets and the layers they link are built; no tests.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTERVALIN_FUZZ=ON -DTERVALIN_BUILD_TESTS=OFF -DTERVALIN_BUILD_BENCH=OFF >/dev/null
echo "fuzz: building $build_dir with $BUILD_JOBS jobs"
if ! cmake --build "$build_dir" --target tervalin_fuzz; then
  echo "fuzz: FAILED: the build stopped at the first error above; mend it and run scripts/fuzz.sh again" >&2
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tervalin-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# A zone with daylight-saving changes, so local-time handling meets its gaps and overlaps.
export TZ=${TZ:-Europe/Madrid}

failed=()
for target in "${targets[@]}"; do
  corpus=$scratch/corpus-$target
  artifacts=$build_dir/fuzz-artifacts/$target
  log=$scratch/$target.log
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/"$target"/* "$corpus"/
  echo "fuzz: $target for ${seconds}s"
  status=0
  "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  if ((status != 0)) || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$log"; then
    tail -n 60 "$log"
    echo "fuzz: $target FAILED (exit $status); inputs kept in $artifacts" >&2
    failed+=("$target")
  else
    awk -v target="$target" '/^stat::number_of_executed_units/ {runs = $2} /^stat::peak_rss_mb/ {rss = $2}
      END {printf "fuzz: %s ok: %s inputs, peak RSS %s MiB\n", target, runs, rss}' "$log"
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
