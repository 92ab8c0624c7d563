#!/usr/bin/env bash
# Every test in a build with AddressSanitizer and UndefinedBehaviorSanitizer, into build-asan/
# (override with SANITIZE_BUILD_DIR): a use after free or an overflow fails its test at once,
# where a plain build may only crash now and then under load. Debug with line tables only
# (-g1): the reports name file and line, and the build compiles and links faster than with -g.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${SANITIZE_BUILD_DIR:-build-asan}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
BUILD_DIR=$build_dir BUILD_TYPE=Debug scripts/build.sh -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
# Leaks are left out: Qt's process-wide caches live until exit by design.
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "${TEST_JOBS:-$(nproc)}"
