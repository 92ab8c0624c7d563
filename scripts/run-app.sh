#!/usr/bin/env bash
# The one application command: install, build, run the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
app="${BUILD_DIR:-build}/src/app/tervalin"
if [[ ! -x $app ]]; then
  echo "run-app: $app was not built; see the build output above." >&2
  exit 1
fi
exec "$app" "$@"
