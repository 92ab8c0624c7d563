#!/usr/bin/env python3
"""scripts/check-layers.py on small trees: which includes it lets through and which it refuses."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

# (file, the include it holds, refused)
CASES = [
    ("src/blocs/room/live_kit_bloc.cpp", "room/room_client.h", False),
    ("src/room/room_client.cpp", "lan/daemon_client.h", True),
    ("src/room/room_client.cpp", "platform/logger.h", False),
    ("src/i18n/texts.cpp", "lan/daemon_client.h", True),
    ("src/lan/vpn.cpp", "i18n/texts.h", False),
    ("src/components/x.cpp", "repositories/chat_repository.h", True),
    ("src/screens/x.cpp", "socketio/client.h", True),
    ("src/modules/daemon_grpc/x.cpp", "lan/daemon_client.h", False),
    ("src/room/room_client.cpp", "blocs/room/live_kit_bloc.h", True),
    ("src/lan/late_daemon_client.cpp", "room/room_client.h", True),
    ("src/room/video_view.cpp", "components/style/theme.h", True),
    ("src/blocs/x.cpp", "models/route_names.h", False),
    ("src/models/route_names.cpp", "router/router.h", True),
    ("src/modules/room_media/plugin.cpp", "room/room_module.h", False),
    ("src/modules/room_media/plugin.cpp", "modules/room_media/plugin.h", False),
    ("src/modules/room_media/plugin.cpp", "blocs/room/media_settings_bloc.h", True),
    ("src/blocs/room/media_settings_bloc.cpp", "modules/room_media/plugin.h", True),
    ("src/app/main.cpp", "modules/daemon_grpc/grpc_daemon_client.h", True),
    ("bench/bench_x.cpp", "modules/daemon_grpc/grpc_daemon_client.h", True),
    ("src/app/main.cpp", "database/sqlite/statement.h", True),
    # Test-only code: only the program's test wiring includes it, and it sees few layers.
    ("src/app/main.cpp", "testing/automation/automation_hook.h", False),
    ("src/app/composition_root.cpp", "testing/room/scripted_room_sources.h", True),
    ("src/room/room_sources.cpp", "testing/room/scripted_room_client_factory.h", True),
    ("src/screens/room/live_room_page.cpp", "testing/room/scripted_room_client.h", True),
    ("bench/bench_x.cpp", "testing/room/scripted_room_client.h", True),
    ("src/testing/room/scripted_room_sources.cpp", "room/room_sources.h", False),
    ("src/testing/automation/automation_room.cpp", "blocs/room/live_kit_bloc.h", False),
    ("src/testing/automation/automation_hook.cpp", "repositories/chat_repository.h", True),
]


def check(file, include):
    with tempfile.TemporaryDirectory() as top:
        path = pathlib.Path(top) / file
        path.parent.mkdir(parents=True)
        path.write_text(f'#include "{include}"\n')
        run = subprocess.run([sys.executable, str(SCRIPT), top], capture_output=True, text=True)
        return run.returncode, run.stderr


def check_build(cmake_text):
    with tempfile.TemporaryDirectory() as top:
        path = pathlib.Path(top) / "src" / "CMakeLists.txt"
        path.parent.mkdir(parents=True)
        path.write_text(cmake_text)
        run = subprocess.run([sys.executable, str(SCRIPT), top], capture_output=True, text=True)
        return run.returncode, run.stderr


class CheckLayers(unittest.TestCase):
    def test_link_lines_must_match_the_graph(self):
        code, errors = check_build("tervalin_layer(lan DEPS tervalin_platform tervalin_i18n)\n")
        self.assertEqual(code, 0, errors)
        # A link the graph does not give, and a used layer left off the line.
        for line in ("tervalin_layer(room DEPS tervalin_platform tervalin_lan Qt6::Widgets)\n",
                     "tervalin_layer(lan DEPS tervalin_i18n)\n"):
            with self.subTest(line=line):
                code, errors = check_build(line)
                self.assertEqual(code, 1, errors)
                self.assertIn("change both together", errors)
        # No layer links the test-only libraries.
        code, errors = check_build("tervalin_layer(room DEPS tervalin_platform tervalin_testing_room Qt6::Widgets)\n")
        self.assertEqual(code, 1, errors)
        self.assertIn("test-only", errors)

    def test_cases(self):
        for file, include, refused in CASES:
            with self.subTest(file=file, include=include):
                code, errors = check(file, include)
                self.assertEqual(code, 1 if refused else 0, errors)
                if refused:
                    self.assertIn(include, errors)


if __name__ == "__main__":
    unittest.main()
