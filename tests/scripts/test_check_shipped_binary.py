#!/usr/bin/env python3
"""scripts/check-shipped-binary.sh: refuses a program with the test-only code in it (this build's,
made for the tests) and lets one without it through."""
import os
import pathlib
import subprocess
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-shipped-binary.sh"


def check(program):
    run = subprocess.run([str(SCRIPT), program], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


class CheckShippedBinary(unittest.TestCase):
    def test_the_test_build_program_is_refused(self):
        code, said = check(os.environ["TERVALIN_APP"])
        self.assertEqual(code, 1, said)
        for name in ("ScriptedRoomClientFactory", "ScriptedMediaDevices", "AutomationHook", "scriptedroom::"):
            with self.subTest(name=name):
                self.assertIn(name, said)

    def test_a_program_without_it_passes(self):
        code, said = check(os.environ["TERVALIN_CLEAN_PROGRAM"])
        self.assertEqual(code, 0, said)

    def test_a_missing_program_is_an_error(self):
        code, said = check("/nonexistent/tervalin")
        self.assertEqual(code, 2, said)


if __name__ == "__main__":
    unittest.main()
