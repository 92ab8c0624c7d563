#!/usr/bin/env python3
"""scripts/run-one-test.sh: what its D-Bus sessions start, and what is left of a run afterwards.

A desktop is played by a folder of session services on XDG_DATA_DIRS, as a desktop's packages
install them (a portal among them); the service started records its start and stays, as a
portal does.
"""
import os
import pathlib
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "run-one-test.sh"
FAKE = "org.freedesktop.portal.Desktop"

LIST = "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListActivatableNames"
# Activates the fake, as the client does when it asks the portal for the colour scheme.
CALL = f"dbus-send --session --print-reply --reply-timeout=1000 --dest={FAKE} /org/freedesktop/portal/desktop org.freedesktop.DBus.Peer.Ping"
# The same through a session the test starts itself, as the journeys start one per player.
NESTED = 'dbus-run-session --config-file="$TERVALIN_DBUS_CONFIG" -- sh -c "$0"'


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A child of ours that has ended but not been reaped (none here) would be a zombie.
    return pathlib.Path(f"/proc/{pid}/stat").read_text().split(") ")[1][0] != "Z"


class Desktop:
    """A temporary folder with a desktop's session service, and the TMPDIR of the runs."""

    def __init__(self, top):
        self.top = pathlib.Path(top)
        services = self.top / "share" / "dbus-1" / "services"
        services.mkdir(parents=True)
        self.started = self.top / "started"
        self.pids = self.top / "pids"
        daemon = self.top / "fake-portal"
        daemon.write_text(f"#!/bin/sh\necho $$ >> {self.pids}\ntouch {self.started}\nexec sleep 300\n")
        daemon.chmod(0o755)
        (services / f"{FAKE}.service").write_text(f"[D-BUS Service]\nName={FAKE}\nExec={daemon}\n")
        self.tmp = self.top / "tmp"
        self.tmp.mkdir()

    def run(self, *args):
        env = dict(os.environ, XDG_DATA_DIRS=f"{self.top / 'share'}:/usr/share", TMPDIR=str(self.tmp))
        return subprocess.run([str(SCRIPT), *args], env=env, capture_output=True, text=True, timeout=120)

    def started_pids(self):
        return [int(p) for p in self.pids.read_text().split()] if self.pids.exists() else []


class RunOneTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.TemporaryDirectory()
        self.desktop = Desktop(self.top.name)

    def tearDown(self):
        for pid in self.desktop.started_pids():
            if alive(pid):
                os.kill(pid, 9)
        # What a failed run left mounted, so that the folder can go.
        for line in pathlib.Path("/proc/self/mountinfo").read_text().splitlines():
            point = line.split()[4]
            if point.startswith(self.top.name + "/"):
                subprocess.run(["umount", "-l", point], check=False)
        self.top.cleanup()

    def assertCleanedUp(self, run):
        self.assertEqual(list(self.desktop.tmp.iterdir()), [], run.stderr)
        for pid in self.desktop.started_pids():
            self.assertFalse(alive(pid), f"process {pid} outlived the run")

    def test_desktop_services_are_kept_out(self):
        for wrapper in (["--dbus"], ["--keyring"]):
            for command in (LIST, CALL, NESTED.replace("$0", LIST), NESTED.replace("$0", CALL)):
                with self.subTest(wrapper=wrapper, command=command):
                    run = self.desktop.run(*wrapper, "sh", "-c", command + "; exit 0")
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertNotIn(FAKE, run.stdout)
                    self.assertFalse(self.desktop.started.exists(), "a desktop service was started")
                    self.assertCleanedUp(run)

    def test_a_service_asked_for_is_started_and_ended(self):
        for command in (CALL, NESTED.replace("$0", CALL)):
            with self.subTest(command=command):
                self.desktop.started.unlink(missing_ok=True)
                run = self.desktop.run("--dbus", "--service", FAKE, "sh", "-c", f"{LIST}; {command}; exit 0")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn(FAKE, run.stdout)
                self.assertTrue(self.desktop.started.exists(), run.stderr)
                self.assertCleanedUp(run)
        run = self.desktop.run("--service", "org.example.Absent", "true")
        self.assertEqual(run.returncode, 1)
        self.assertIn("org.example.Absent", run.stderr)

    def test_what_a_run_leaves_is_cleaned_up_and_its_status_kept(self):
        pids = self.desktop.pids
        # (wrapper, command, exit status): a daemon of its own session (it leaves its parent),
        # and its runtime folder's file system mounted (as the document portal mounts it).
        cases = [
            ([], "exit 0", 0),
            (["--dbus"], "exit 3", 3),
            ([], f"setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $! >> {pids}", 0),
            (["--dbus"], f"setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $! >> {pids}; exit 4", 4),
            (["--keyring"], f"setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $! >> {pids}", 0),
        ]
        if os.geteuid() == 0:
            mount = 'mkdir "$XDG_RUNTIME_DIR/doc" && mount -t tmpfs tmpfs "$XDG_RUNTIME_DIR/doc" && touch "$XDG_RUNTIME_DIR/doc/a"'
            cases += [([], mount, 0), (["--dbus"], mount + "; exit 5", 5)]
        for wrapper, command, status in cases:
            with self.subTest(wrapper=wrapper, command=command):
                run = self.desktop.run(*wrapper, "sh", "-c", command)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertCleanedUp(run)


if __name__ == "__main__":
    unittest.main()
