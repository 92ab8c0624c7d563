#!/usr/bin/env python3
"""CPU time of the welcome page sitting idle, beside the floor program.

Each program is started cold (a fresh HOME, XDG folders and runtime folder, no token:
the application shows the welcome page with its turning logo), left SETTLE seconds after
its first paint, then the CPU time it spends over IDLE seconds (user and system, from
/proc/PID/stat) is read. RUNS starts of each, alternating; the medians are printed as the
share of one core, with the application's extra over the floor, whose budget is BUDGET
(the logo's turn: a few steps a second, each repainting its own rectangle).

Runs inside an X display and a D-Bus session (scripts/bench.sh runs it under xvfb-run and
dbus-run-session); it starts its own keyring daemon.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import shutil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_startup import end, fresh_home, start_keyring  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The command may hold spaces: the fields after its closing parenthesis.
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def idle_once(binary, env, work, settle_s, idle_s, log_name):
    stamp = os.path.join(work, "first-paint")
    if os.path.exists(stamp):
        os.remove(stamp)
    env = dict(env, TERVALIN_FIRST_PAINT_STAMP=stamp)
    with open(os.path.join(work, log_name), "ab") as log:
        process = subprocess.Popen([binary], env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(stamp):
                if process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError(f"{binary} did not paint (log: {log.name})")
                time.sleep(0.01)
            time.sleep(settle_s)
            before = cpu_seconds(process.pid)
            time.sleep(idle_s)
            if process.poll() is not None:
                raise RuntimeError(f"{binary} ended while idle (log: {log.name})")
            return cpu_seconds(process.pid) - before
        finally:
            end(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--runs", type=int, default=int(os.environ.get("IDLE_RUNS", 3)))
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--budget", type=float, default=0.03, help="the app's extra share of a core over the floor")
    parser.add_argument("--keep", action="store_true", help="keep the run folder (logs) and print it")
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="tervalin-idle-")
    keyring = None
    try:
        keyring = start_keyring(root)
        base = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "QT_", "TERVALIN_"))}
        base.update(QT_QPA_PLATFORM="xcb")
        time.sleep(0.5)  # the keyring daemon registers on the bus
        results = {"floor": [], "app": []}
        programs = [("floor", args.floor), ("app", args.app)]
        for i in range(args.runs):
            for label, binary in programs if i % 2 == 0 else list(reversed(programs)):
                folders = fresh_home(root, f"{label}-{i + 1}")
                seconds = idle_once(binary, dict(base, **folders), folders["HOME"], args.settle, args.idle,
                                    f"{label}.log")
                results[label].append(seconds)
            print(f"  idle {i + 1}/{args.runs}: app {results['app'][-1]:.3f} s, floor {results['floor'][-1]:.3f} s"
                  f" of CPU in {args.idle:.0f} s", file=sys.stderr, flush=True)
        app = statistics.median(results["app"])
        floor = statistics.median(results["floor"])
        extra = (app - floor) / args.idle
        print(f"== idle CPU over {args.idle:.0f} s on the welcome page, median of {args.runs}"
              f" (on {os.environ.get('DISPLAY', '?')})")
        print(f"  app   {app:.3f} s  ({100 * app / args.idle:.2f} % of a core)")
        print(f"  floor {floor:.3f} s  ({100 * floor / args.idle:.2f} % of a core)")
        verdict = "within" if extra <= args.budget else "OVER"
        print(f"  app - floor: {100 * extra:.2f} % of a core ({verdict} the budget of {100 * args.budget:.0f} %)",
              flush=True)
        return 0 if extra <= args.budget else 1
    finally:
        if keyring is not None:
            end(keyring)
        if args.keep:
            print(f"run folder: {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
