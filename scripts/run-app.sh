#!/usr/bin/env bash
# The one application command: install, build, run the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
app="${BUILD_DIR:-build}/src/app/tervalin"
if [[ ! -x $app ]]; then
  echo "run-app: the application shell is not built yet; only the data layer and its tests exist so far." >&2
  exit 1
fi
exec "$app" "$@"
