#!/usr/bin/env bash
# The one test command: install, configure, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.py
scripts/check-generated.sh
(cd backend && npm test)
scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "${TEST_JOBS:-$(nproc)}"
scripts/sanitize.sh
# Every signed-out page renders in both languages without a Qt warning.
scripts/screenshots.sh
scripts/fuzz.sh
