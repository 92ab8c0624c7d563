#!/usr/bin/env bash
# Fails when running the store generator would change the tree: its output is committed
# and must match its descriptions.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 tools/generate_store_tables.py --out "$out"
status=0
while IFS= read -r -d '' file; do
    relative=${file#"$out"/}
    if ! diff -u "src/$relative" "$file" >&2; then
        status=1
    fi
done < <(find "$out" -type f -print0 | sort -z)
# A table file the generator no longer writes is stale.
for file in src/database/tables/*; do
    if [[ ! -e "$out/${file#src/}" ]]; then
        echo "check-generated: $file is not written by tools/generate_store_tables.py" >&2
        status=1
    fi
done
if [[ $status -ne 0 ]]; then
    echo "check-generated: the committed store files differ from tools/generate_store_tables.py's output;" \
         "run it and commit the result" >&2
    exit 1
fi
echo "check-generated: the store files match their generator"
