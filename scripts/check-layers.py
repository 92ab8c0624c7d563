#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header of a layer above its own.

The order is the link order of src/CMakeLists.txt: each layer may include itself
and the layers before it, never one after it.
"""
import pathlib
import re
import sys

LAYERS = ["platform", "socketio", "models", "services", "database", "repositories", "realtime",
          "i18n", "lan", "blocs", "components", "router", "screens", "app"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.MULTILINE)


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent) / "src"
    failures = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in RANK:
            failures.append(f"{path}: folder '{layer}' is not a known layer (add it to {__file__})")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target in RANK and RANK[target] > RANK[layer]:
                line = text.count("\n", 0, match.start()) + 1
                failures.append(f"{path}:{line}: layer '{layer}' includes '{match.group(0).strip()}' "
                                f"from the higher layer '{target}'")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"check-layers: {len(failures)} include(s) against the layer order", file=sys.stderr)
        return 1
    print("check-layers: every include goes downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
