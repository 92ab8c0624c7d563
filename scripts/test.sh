#!/usr/bin/env bash
# The one test command: install, check the tree, build, run every test.
# Every test runs once, in the build with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh, build-asan/): on a CI machine of two cores a plain build and its test
# run beside it would take the run past its time. scripts/build.sh and ctest run the plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.py
scripts/check-generated.sh
scripts/check-format.sh
(cd backend && npm test)
# The screenshot tests are among them: every page renders in both languages without a Qt warning
# (scripts/screenshots.sh runs them again to keep the pictures in build/screenshots/).
scripts/sanitize.sh
scripts/fuzz.sh
