#!/usr/bin/env python3
"""Start-up time and idle memory of the application beside a bare Qt window.

Each program is started RUNS times, alternating with the other (and alternating which of
the two goes first), timed from just before exec to the first paint of its window: both
write the CLOCK_MONOTONIC time of that paint to the file named by
TERVALIN_FIRST_PAINT_STAMP. The first MEMORY_RUNS pairs of each case then idle for IDLE
seconds and their resident and proportional set sizes are read from
/proc/PID/smaps_rollup.

  cold: a fresh HOME, XDG folders and runtime folder each run (no store file, no keyring
        entry): the welcome page.
  warm: the same HOME every run, signed in against the local backend (seeded accounts,
        signed in as alice) with MESSAGES stored messages in CONVERSATIONS conversations.

Runs inside an X display and a D-Bus session (scripts/bench.sh runs it under xvfb-run and
dbus-run-session); it starts its own keyring daemon and backend.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

KEYRING_PASSWORD = b"startup-bench"


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def fresh_home(root, name):
    home = os.path.join(root, name)
    folders = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
    }
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)
    return folders


class Run:
    def __init__(self, ms, page):
        self.ms = ms
        self.page = page
        self.rss_kb = self.pss_kb = self.anon_kb = None


def smaps_rollup(pid):
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0] in ("Rss:", "Pss:", "Anonymous:"):
                values[parts[0][:-1]] = int(parts[1])
    return values.get("Rss"), values.get("Pss"), values.get("Anonymous")


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def write_mapped_libraries(pid, path):
    """The shared libraries the process has mapped now, one a line, from /proc/PID/maps."""
    libraries = []
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and ".so" in fields[5] and fields[5].strip() not in libraries:
                libraries.append(fields[5].strip())
    with open(path, "w") as out:
        out.write("".join(f"{library}\n" for library in libraries))


def start_once(binary, env, work, idle_s, log_name, maps_prefix=None):
    """Starts binary, waits for its stamp; with idle_s, idles and reads its memory. With
    maps_prefix, writes the libraries mapped at the first paint (and after the idle) beside it."""
    stamp = os.path.join(work, "first-paint")
    if os.path.exists(stamp):
        os.remove(stamp)
    env = dict(env, TERVALIN_FIRST_PAINT_STAMP=stamp)
    with open(os.path.join(work, log_name), "ab") as log:
        started = now_ns()
        log.write(f"{started / 1e9:.3f} exec\n".encode())
        log.flush()
        process = subprocess.Popen([binary], env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(stamp):
                if process.poll() is not None:
                    raise RuntimeError(f"{binary} ended with {process.returncode} before its first paint"
                                       f" (log: {log.name})")
                if time.monotonic() > deadline:
                    raise RuntimeError(f"{binary} did not paint within 60 s (log: {log.name})")
                time.sleep(0.002)
            with open(stamp) as f:
                fields = f.read().split()
            painted_ns, page = int(fields[0]), fields[1]
            log.write(f"{painted_ns / 1e9:.3f} first paint of {page}\n".encode())
            log.flush()
            run = Run((painted_ns - started) / 1e6, page)
            if maps_prefix:
                write_mapped_libraries(process.pid, f"{maps_prefix}-first-paint.txt")
            if idle_s:
                time.sleep(idle_s)
                if process.poll() is not None:
                    raise RuntimeError(f"{binary} ended while idle (log: {log.name})")
                run.rss_kb, run.pss_kb, run.anon_kb = smaps_rollup(process.pid)
                if maps_prefix:
                    write_mapped_libraries(process.pid, f"{maps_prefix}-idle.txt")
            return run
        finally:
            end(process)


def run_case(name, programs, env_for_run, runs, memory_runs, idle_s, root, maps_folder=None):
    """Alternates the two programs; env_for_run(i) gives each run's environment. With
    maps_folder, the app's first measured run writes its mapped libraries there."""
    results = {label: [] for label, _ in programs}
    # One unmeasured pair first: the files of both programs are in the page cache.
    for label, binary in programs:
        env, work = env_for_run(-1)
        start_once(binary, env, work, 1.0 if label == "app" else 0, f"{label}-warmup.log")
    for i in range(runs):
        order = programs if i % 2 == 0 else list(reversed(programs))
        for label, binary in order:
            env, work = env_for_run(i)
            idle = idle_s if i < memory_runs else 0
            maps = os.path.join(maps_folder, name) if maps_folder and label == "app" and i == 0 else None
            results[label].append(start_once(binary, env, work, idle, f"{label}.log", maps))
        print(f"  {name} {i + 1}/{runs}: app {results['app'][-1].ms:.0f} ms, floor {results['floor'][-1].ms:.0f} ms",
              file=sys.stderr, flush=True)
    return results


def median(values):
    return statistics.median(values) if values else float("nan")


def report(title, results, time_budget, memory_title, memory_budget):
    app, floor = results["app"], results["floor"]
    app_ms, floor_ms = median([r.ms for r in app]), median([r.ms for r in floor])
    pair_ratios = [a.ms / f.ms for a, f in zip(app, floor)]
    pages = sorted({r.page for r in app})
    lines = [f"{title} (first page: {', '.join(pages)})",
             f"  app {app_ms:.0f} ms (median; {min(r.ms for r in app):.0f}-{max(r.ms for r in app):.0f}),"
             f" floor {floor_ms:.0f} ms ({min(r.ms for r in floor):.0f}-{max(r.ms for r in floor):.0f})",
             f"  ratio of medians {app_ms / floor_ms:.2f}x, median of the {len(pair_ratios)} pair ratios"
             f" {median(pair_ratios):.2f}x (budget {time_budget}x: "
             f"{'within' if median(pair_ratios) <= time_budget else 'OVER'})"]
    figures = [(title, app_ms, floor_ms, median(pair_ratios), time_budget, "ms")]
    app_mem = [r for r in app if r.rss_kb]
    floor_mem = [r for r in floor if r.rss_kb]
    if app_mem and floor_mem:
        rss = median([r.rss_kb for r in app_mem]) / 1024, median([r.rss_kb for r in floor_mem]) / 1024
        pss = median([r.pss_kb for r in app_mem]) / 1024, median([r.pss_kb for r in floor_mem]) / 1024
        anon = median([r.anon_kb for r in app_mem]) / 1024, median([r.anon_kb for r in floor_mem]) / 1024
        lines += [f"{memory_title} ({len(app_mem)} runs each)",
                  f"  RSS app {rss[0]:.1f} MB, floor {rss[1]:.1f} MB: {rss[0] / rss[1]:.2f}x"
                  f" (budget {memory_budget}x: {'within' if rss[0] / rss[1] <= memory_budget else 'OVER'})",
                  f"  PSS app {pss[0]:.1f} MB, floor {pss[1]:.1f} MB: {pss[0] / pss[1]:.2f}x",
                  f"  of the RSS anonymous (heap, stacks): app {anon[0]:.1f} MB, floor {anon[1]:.1f} MB;"
                  f" the rest is mapped files (code, libraries, fonts)"]
        figures += [(memory_title + ", RSS", rss[0], rss[1], rss[0] / rss[1], memory_budget, "MB"),
                    (memory_title + ", PSS", pss[0], pss[1], pss[0] / pss[1], None, "MB")]
    print("\n".join(lines), flush=True)
    return figures


def start_keyring(root):
    """A Secret Service for this D-Bus session, its files in a home of its own."""
    env = dict(os.environ, **fresh_home(root, "keyring-home"))
    daemon = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                              env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    daemon.stdin.write(KEYRING_PASSWORD)
    daemon.stdin.close()
    return daemon


def start_backend(backend_dir, root):
    data = os.path.join(root, "backend-data")
    os.makedirs(data, exist_ok=True)
    env = dict(os.environ, XDG_DATA_HOME=data)
    backend = subprocess.Popen(["node", os.path.join(backend_dir, "server.js"), "--host", "127.0.0.1", "--port", "0",
                                "--db", os.path.join(data, "backend.sqlite"), "--seed", "--exit-on-stdin-close"],
                               env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=open(os.path.join(root, "backend.log"), "wb"))
    port = backend.stdout.readline().decode().strip()
    # The second line is its media server's address, on a port of this run.
    media = backend.stdout.readline().decode().strip()
    if not port.isdigit():
        end(backend)
        raise RuntimeError("the backend did not start (see backend.log)")
    return backend, f"http://127.0.0.1:{port}", media


def sign_in(url):
    body = json.dumps({"username": "alice", "password": "tervalin-demo"}).encode()
    request = urllib.request.Request(url + "/auth/sign-in", data=body, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        answer = json.load(reply)
    user = answer["user"]
    return answer["token"], str(user.get("id") or user.get("_id")), user.get("username", "alice")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--seed", required=True)
    parser.add_argument("--backend", required=True, help="the backend's folder (server.js)")
    parser.add_argument("--env-file", required=True, help="the configuration asset to point at the backend")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("STARTUP_RUNS", 10)))
    parser.add_argument("--memory-runs", type=int, default=int(os.environ.get("STARTUP_MEMORY_RUNS", 3)))
    parser.add_argument("--idle", type=float, default=5.0)
    parser.add_argument("--messages", type=int, default=10000)
    parser.add_argument("--conversations", type=int, default=200)
    parser.add_argument("--keep", action="store_true", help="keep the run folder (logs) and print it")
    parser.add_argument("--timestamps", action="store_true",
                        help="log lines with their CLOCK_MONOTONIC time, beside the exec and the first paint")
    parser.add_argument("--maps", help="a folder: the app's first run of each case writes the shared libraries"
                        " it has mapped at its first paint and after its idle there (<case>-first-paint.txt,"
                        " <case>-idle.txt)")
    args = parser.parse_args()
    for name in ("app", "floor", "seed", "backend", "env_file"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("run_startup: needs an X display and a D-Bus session (scripts/bench.sh gives both)")

    root = tempfile.mkdtemp(prefix="tervalin-startup-")
    keyring = backend = None
    try:
        keyring = start_keyring(root)
        backend, url, media = start_backend(args.backend, root)
        env_file = os.path.join(root, "tervalin.env")
        with open(args.env_file) as source, open(env_file, "w") as target:
            for line in source:
                if not line.startswith(("API_URL=", "SOCKETS_URL=", "LIVEKIT_URL=")):
                    target.write(line)
            target.write(f"API_URL={url}\nSOCKETS_URL={url}\nLIVEKIT_URL={media}\n")
        base = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "QT_", "TERVALIN_"))}
        base.update(QT_QPA_PLATFORM="xcb", TERVALIN_ENV_FILE=env_file)
        if args.timestamps:
            base.update(QT_MESSAGE_PATTERN="%{time boot} %{message}")
        programs = [("floor", args.floor), ("app", args.app)]
        time.sleep(0.5)  # the keyring daemon registers on the bus

        def cold_env(i):
            folders = fresh_home(root, f"cold-{i + 1}")
            return dict(base, **folders), folders["HOME"]

        print(f"== startup: {args.runs} runs of each program per case, alternating, on {os.environ['DISPLAY']}",
              flush=True)
        if args.maps:
            args.maps = os.path.abspath(args.maps)
            os.makedirs(args.maps, exist_ok=True)
        cold = run_case("cold", programs, cold_env, args.runs, args.memory_runs, args.idle, root, args.maps)

        warm_folders = fresh_home(root, "warm")
        warm = dict(base, **warm_folders)
        token, user_id, username = sign_in(url)
        with open(os.path.join(root, "seed.log"), "wb") as seed_log:
            seed = subprocess.run([args.seed, token, user_id, username, str(args.messages), str(args.conversations)],
                                  env=warm, stdout=seed_log, stderr=subprocess.STDOUT)
        if seed.returncode != 0:
            raise RuntimeError(f"startup_seed failed with {seed.returncode} (see {seed_log.name})")
        warm_case = run_case("warm", programs, lambda i: (warm, warm_folders["HOME"]), args.runs, args.memory_runs,
                             args.idle, root, args.maps)

        figures = report("cold start to the first page", cold, 2.0, "idle memory on the welcome page", 2.1)
        figures += report(f"warm signed-in start to the first page, {args.messages} messages in"
                          f" {args.conversations} conversations stored", warm_case, 3.0,
                          "idle memory signed in", 2.6)
        print("== startup: every figure, its reference (the floor program) and their ratio")
        for title, app_value, floor_value, ratio, budget, unit in figures:
            limit = f", budget {budget}x" if budget else ""
            print(f"  {title}: {app_value:.1f} {unit} / {floor_value:.1f} {unit} = {ratio:.2f}x{limit}")
    finally:
        for process in (backend, keyring):
            if process:
                end(process)
        if args.keep:
            print(f"run folder: {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
