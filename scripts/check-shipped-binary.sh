#!/usr/bin/env bash
# Fails when the program holds test-only code (src/testing/: the scripted room and devices, the
# tests' automation hook). The build of a shipped program (TERVALIN_TEST_OVERRIDES and
# TERVALIN_AUTOMATION_HOOK off, as scripts/run-app.sh configures build-app/) runs it after each
# link of the program.
#
#   scripts/check-shipped-binary.sh PROGRAM
set -euo pipefail
program=${1:?usage: scripts/check-shipped-binary.sh PROGRAM}
if [[ ! -f $program ]]; then
  echo "check-shipped-binary: FAILED: $program does not exist" >&2
  exit 2
fi
# The classes and namespaces of src/testing/, as they appear among the program's own symbols.
pattern='Scripted(RoomClient|RoomClientFactory|RoomScript|LocalTrack|MediaDevices|VideoView)|AutomationHook|automation::|scriptedroom::'
if ! symbols=$(nm -C --defined-only "$program"); then
  echo "check-shipped-binary: FAILED: nm could not read $program" >&2
  exit 2
fi
found=$(grep -E -o "$pattern" <<<"$symbols" | sort | uniq -c || true)
if [[ -n $found ]]; then
  echo "check-shipped-binary: FAILED: $program holds test-only code (symbols of src/testing/):" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-shipped-binary: $program holds no test-only code"
