#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format 14 writes it with .clang-format
# (the generated src/database/tables/ turn formatting off with a .clang-format of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null; then
  echo "check-format: FAILED: $format is missing; run scripts/install-deps.sh" >&2
  exit 1
fi
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$format" --dry-run --Werror; then
  echo "check-format: FAILED: the files above are not in the tree's style; format them with" \
    "'$format -i FILE...' (or 'git clang-format --extensions cpp,h' for a change's own lines)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files in the tree's style"
