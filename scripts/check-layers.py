#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header of a layer above its own,
or when a file outside a layer (src/, bench/, fuzz/) includes one of its internal headers,
or when anything but a late module includes a late module's header.

The order is the link order of src/CMakeLists.txt: each layer may include itself
and the layers before it, never one after it. The folders in INTERNAL hold the
parts of a layer that only the layer itself (and its tests) uses. The late modules
(src/modules/, shared libraries opened at run time) may include the layers up to
MODULES_SEE and themselves; no layer, benchmark or fuzz target includes them.
"""
import pathlib
import re
import sys

LAYERS = ["platform", "socketio", "models", "services", "database", "repositories", "realtime",
          "i18n", "lan", "room", "blocs", "components", "router", "screens", "app"]
RANK = {name: i for i, name in enumerate(LAYERS)}
# The late modules build against the interfaces of the lan and room layers and see nothing above.
MODULES = "modules"
MODULES_SEE = "room"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.MULTILINE)
INTERNAL = ["database/sqlite/", "database/thread/", "database/codecs/"]
INTERNAL_INCLUDE = re.compile(r'^\s*#\s*include\s+"(%s)[^"]*"' % "|".join(map(re.escape, INTERNAL)), re.MULTILINE)


def line_of(text, match):
    return text.count("\n", 0, match.start()) + 1


def internal_failures(path, text, layer):
    """Includes of another layer's internal folders; layer is None outside src/."""
    failures = []
    for match in INTERNAL_INCLUDE.finditer(text):
        owner = match.group(1).split("/")[0]
        if owner != layer:
            failures.append(f"{path}:{line_of(text, match)}: '{match.group(0).strip()}' is internal to the "
                            f"layer '{owner}'")
    return failures


def module_failures(path, text, layer):
    """Includes of a late module from anywhere but a late module; layer is None outside src/."""
    if layer == MODULES:
        return []
    return [f"{path}:{line_of(text, match)}: '{match.group(0).strip()}' is a late module's header: "
            f"reach it through LateModule" for match in INCLUDE.finditer(text) if match.group(1) == MODULES]


def main() -> int:
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    root = top / "src"
    failures = []
    for outside in ("bench", "fuzz"):
        for path in sorted((top / outside).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                text = path.read_text(encoding="utf-8", errors="replace")
                failures += internal_failures(path, text, None) + module_failures(path, text, None)
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        layer = path.relative_to(root).parts[0]
        if layer == MODULES:
            text = path.read_text(encoding="utf-8", errors="replace")
            failures += internal_failures(path, text, layer)
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target in RANK and RANK[target] > RANK[MODULES_SEE]:
                    failures.append(f"{path}:{line_of(text, match)}: a late module includes "
                                    f"'{match.group(0).strip()}' from the layer '{target}' above '{MODULES_SEE}'")
            continue
        if layer not in RANK:
            failures.append(f"{path}: folder '{layer}' is not a known layer (add it to {__file__})")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        failures += internal_failures(path, text, layer) + module_failures(path, text, layer)
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target in RANK and RANK[target] > RANK[layer]:
                failures.append(f"{path}:{line_of(text, match)}: layer '{layer}' includes '{match.group(0).strip()}' "
                                f"from the higher layer '{target}'")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"check-layers: {len(failures)} include(s) against the layer rules", file=sys.stderr)
        return 1
    print("check-layers: every include goes downward and no layer's internals are included from outside")
    return 0


if __name__ == "__main__":
    sys.exit(main())
