#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header of a layer its own layer does not use,
when a file outside a layer (src/, bench/, fuzz/) includes one of its internal headers,
when anything but a late module includes a late module's header, or when the build's link lines
(src/CMakeLists.txt, src/app/CMakeLists.txt) name other layers than USES does.

The layers are a graph, not a chain: USES says which layers each one may include besides
itself, and each layer's library links exactly those. The folders in INTERNAL hold the parts
of a layer that only the layer itself (and its tests) uses. The late modules (src/modules/,
shared libraries opened at run time) may include MODULES_SEE and themselves; no layer,
benchmark or fuzz target includes them. The test-only code (src/testing/: the scripted room, the
automation hook) may include TESTING_SEE and itself; of src/, only the program's test wiring
(TEST_WIRING) includes it, and no layer links it, so a shipped program holds none of it.
"""
import pathlib
import re
import sys

# What each layer may include besides itself. i18n, lan and room are near leaves: the texts,
# the virtual LAN and the live room's client need only the platform layer.
USES = {
    "platform": [],
    "socketio": ["platform"],
    "models": ["platform"],
    "services": ["platform", "socketio", "models"],
    "database": ["platform", "models"],
    "repositories": ["platform", "models", "services", "database"],
    "realtime": ["platform", "socketio", "models", "services", "database", "repositories"],
    "i18n": ["platform"],
    "lan": ["platform", "i18n"],
    "room": ["platform"],
    "blocs": ["platform", "models", "services", "database", "repositories", "realtime", "i18n", "lan", "room"],
    "components": ["platform", "models", "services", "i18n", "blocs"],
    "router": ["platform", "models", "services", "components"],
    "screens": ["platform", "models", "services", "database", "repositories", "realtime", "i18n", "room",
                "blocs", "components", "router"],
    "app": ["platform", "models", "services", "database", "repositories", "realtime", "i18n", "lan", "room",
            "blocs", "components", "router", "screens"],
}
# The late modules build against the interfaces of the lan and room layers and see nothing else.
MODULES = "modules"
MODULES_SEE = ["platform", "lan", "room"]
# Test-only code: linked into the tests, and into the program only by its test wiring.
TESTING = "testing"
TESTING_SEE = ["platform", "room", "blocs", "components"]
TEST_WIRING = "app/main.cpp"
TESTING_TARGET = re.compile(r"\btervalin_testing_\w+\b")
LAYER_CALL = re.compile(r"tervalin_layer\(\s*(\w+)\s+DEPS\s+([^)]*)\)")
APP_LINK = re.compile(r"target_link_libraries\(\s*tervalin_app\s+PUBLIC\s+([^)]*)\)")
LAYER_TARGET = re.compile(r"\btervalin_(\w+)\b")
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


def testing_failures(path, text, relative):
    """Includes of the test-only code from anywhere but itself and the program's test wiring;
    relative is the path under src/, None outside it."""
    if relative is not None and (relative.parts[0] == TESTING or relative.as_posix() == TEST_WIRING):
        return []
    return [f"{path}:{line_of(text, match)}: '{match.group(0).strip()}' is test-only code: only the "
            f"program's test wiring ({TEST_WIRING}) and the tests include it"
            for match in INCLUDE.finditer(text) if match.group(1) == TESTING]


def cycle_failures():
    """USES must stay a graph without cycles, or no link order exists."""
    state = {}

    def visit(layer, path):
        if state.get(layer) == "done":
            return []
        if state.get(layer) == "open":
            return [f"check-layers: the layers use each other in a cycle: {' -> '.join(path + [layer])}"]
        state[layer] = "open"
        failures = [f for used in USES[layer] for f in visit(used, path + [layer])]
        state[layer] = "done"
        return failures

    return [f for layer in USES for f in visit(layer, [])]


def build_failures(root):
    """The libraries' link lines name the layers USES gives, no more, no fewer."""
    declared = {}
    layers_file = root / "CMakeLists.txt"
    if layers_file.is_file():
        for match in LAYER_CALL.finditer(layers_file.read_text(encoding="utf-8")):
            declared[match.group(1)] = (layers_file, match.group(2))
    app_file = root / "app" / "CMakeLists.txt"
    if app_file.is_file():
        match = APP_LINK.search(app_file.read_text(encoding="utf-8"))
        if match:
            declared["app"] = (app_file, match.group(1))
    failures = []
    for layer, (path, deps) in declared.items():
        if layer not in USES:
            continue
        for testing in TESTING_TARGET.findall(deps):
            failures.append(f"{path}: the layer '{layer}' links the test-only '{testing}': only the program's "
                            f"test wiring does")
        linked = {name for name in LAYER_TARGET.findall(deps) if name in USES}
        if linked != set(USES[layer]):
            failures.append(f"{path}: the layer '{layer}' links {sorted(linked)} but check-layers.py gives it "
                            f"{sorted(USES[layer])}: change both together")
    return failures


def main() -> int:
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    root = top / "src"
    failures = cycle_failures() + build_failures(root)
    for outside in ("bench", "fuzz"):
        for path in sorted((top / outside).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                text = path.read_text(encoding="utf-8", errors="replace")
                failures += (internal_failures(path, text, None) + module_failures(path, text, None)
                             + testing_failures(path, text, None))
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(root)
        layer = relative.parts[0]
        if layer == TESTING:
            text = path.read_text(encoding="utf-8", errors="replace")
            failures += internal_failures(path, text, layer) + module_failures(path, text, layer)
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target in USES and target not in TESTING_SEE:
                    failures.append(f"{path}:{line_of(text, match)}: the test-only code includes "
                                    f"'{match.group(0).strip()}' from the layer '{target}', which it does not use")
            continue
        if layer == MODULES:
            text = path.read_text(encoding="utf-8", errors="replace")
            failures += internal_failures(path, text, layer)
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target in USES and target not in MODULES_SEE:
                    failures.append(f"{path}:{line_of(text, match)}: a late module includes "
                                    f"'{match.group(0).strip()}' from the layer '{target}', which it does not use")
            continue
        if layer not in USES:
            failures.append(f"{path}: folder '{layer}' is not a known layer (add it to {__file__})")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        failures += (internal_failures(path, text, layer) + module_failures(path, text, layer)
                     + testing_failures(path, text, relative))
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target in USES and target != layer and target not in USES[layer]:
                failures.append(f"{path}:{line_of(text, match)}: layer '{layer}' includes '{match.group(0).strip()}' "
                                f"from the layer '{target}', which it does not use")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"check-layers: {len(failures)} fault(s) against the layer rules", file=sys.stderr)
        return 1
    print("check-layers: every include is of a layer its own uses, the link lines agree, and no layer's "
          "internals are included from outside")
    return 0


if __name__ == "__main__":
    sys.exit(main())
