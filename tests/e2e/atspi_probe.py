#!/usr/bin/env python3
"""A screen reader's view of the application, through AT-SPI on this D-Bus session.

Starts the application given as the first argument (with accessibility on), finds it on the
accessibility bus, and prints as one JSON line what a screen reader meets on the welcome page,
then presses "Login" through the accessible action and prints what the sign-in page offers.
Each entry is [role name, accessible name]. Run inside an X display and a D-Bus session.

With TERVALIN_PROBE_REACH set, it goes on as a reader's user does, signed in as the seeded
alice: it opens the language menu, signs in through the fields' editable text, opens the
notifications, a chat, the new-match form and its date picker, and a match's Manage users with
its block confirmation, and prints what it found of each (pop-ups are looked for from the
application down, as a reader walks). Pages a reader cannot open on its own (a match's page by
its address) are opened through the app's automation hook, TERVALIN_AUTOMATION_SOCKET.
"""

import json
import os
import subprocess
import sys
import time

import dbus
import socket

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"
EDITABLE = "org.a11y.atspi.EditableText"
STATE_SELECTED = 23
STATE_SHOWING = 25
STATE_IS_DEFAULT = 39
PROPERTIES = "org.freedesktop.DBus.Properties"


def a11y_bus():
    session = dbus.SessionBus()
    launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    address = launcher.GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


def node(bus, ref):
    return bus.get_object(str(ref[0]), str(ref[1]), introspect=False)


def name_of(obj):
    return str(obj.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES))


def walk(bus, ref, depth=0, limit=40):
    """Every visible node under ref as (role name, name, ref)."""
    obj = node(bus, ref)
    found = [(str(obj.GetRoleName(dbus_interface=ACCESSIBLE)), name_of(obj), ref)]
    if depth < limit:
        for child in obj.GetChildren(dbus_interface=ACCESSIBLE):
            try:
                found += walk(bus, child, depth + 1, limit)
            except dbus.DBusException:
                pass  # a child that went away meanwhile
    return found


def find_app(bus, deadline):
    root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    while time.monotonic() < deadline:
        for child in node(bus, root).GetChildren(dbus_interface=ACCESSIBLE):
            try:
                if name_of(node(bus, child)).lower().startswith("tervalin"):
                    return child
            except dbus.DBusException:
                pass
        time.sleep(0.2)
    raise RuntimeError("the application did not show on the accessibility bus")


def wait_for(bus, app, predicate, deadline):
    nodes = []
    while time.monotonic() < deadline:
        nodes = walk(bus, app)
        if predicate(nodes):
            return nodes
        time.sleep(0.2)
    seen = sorted({"%s:%s" % (role, name) for role, name, _ in nodes if name})
    raise RuntimeError("the page did not show what was expected; it showed " + ", ".join(seen)[:3000])


def states(bus, ref):
    """The node's AT-SPI states, as numbers."""
    words = node(bus, ref).GetState(dbus_interface=ACCESSIBLE)
    return {bit + 32 * w for w, word in enumerate(words) for bit in range(32) if int(word) & (1 << bit)}


def press(bus, ref):
    obj = node(bus, ref)
    actions = [str(obj.GetName(i, dbus_interface=ACTION))
               for i in range(int(obj.Get(ACTION, "NActions", dbus_interface=PROPERTIES)))]
    for wanted in ("Press", "Click", "Toggle", "ShowMenu"):
        if wanted in actions:
            obj.DoAction(actions.index(wanted), dbus_interface=ACTION)
            return
    obj.DoAction(0, dbus_interface=ACTION)


def found(bus, app, role, name, deadline, within=None):
    """The first node of that role and name (a name ending in * matches its start)."""
    def match(n):
        if n[0] != role or not (n[1].startswith(name[:-1]) if name.endswith("*") else n[1] == name):
            return False
        try:
            return STATE_SHOWING in states(bus, n[2])  # a page left behind is still in the tree
        except dbus.DBusException:
            return False
    try:
        nodes = wait_for(bus, within or app, lambda ns: any(match(n) for n in ns), deadline)
    except RuntimeError as error:
        raise RuntimeError("no %s %r: %s" % (role, name, error)) from None
    return next(n for n in nodes if match(n))


def hook(request):
    """One request to the app's automation hook (used only to open a page by its address)."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as line:
        line.connect(os.environ["TERVALIN_AUTOMATION_SOCKET"])
        line.sendall((json.dumps(request) + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            reply += line.recv(65536)
    return json.loads(reply)


def reach(bus, app):
    """What a reader finds of the controls that pop up or are painted, signed in."""
    result = {}

    def step(what, run):
        try:
            result[what] = run(time.monotonic() + 30)
        except Exception as error:  # pylint: disable=broad-except
            result[what] = {"error": str(error)}

    def language(deadline):
        press(bus, found(bus, app, "push button", "Change language", deadline)[2])
        menu = found(bus, app, "popup menu", "Change language", deadline)
        items = [[r, n] for r, n, _ in walk(bus, menu[2]) if r == "menu item"]
        press(bus, found(bus, app, "menu item", "English", deadline)[2])
        return {"menu": [menu[0], menu[1]], "items": items}
    step("language", language)

    def sign_in(deadline):
        press(bus, found(bus, app, "push button", "Login", deadline)[2])
        for name, text in (("Username or Email", "alice"), ("Password", "tervalin-demo")):
            field = found(bus, app, "text", name, deadline)
            node(bus, field[2]).SetTextContents(text, dbus_interface=EDITABLE)
        press(bus, found(bus, app, "push button", "Login", deadline)[2])
        home = found(bus, app, "push button", "Home", deadline)
        matches = found(bus, app, "push button", "Matches", deadline)
        return {"homeSelected": STATE_SELECTED in states(bus, home[2]),
                "matchesSelected": STATE_SELECTED in states(bus, matches[2])}
    step("signIn", sign_in)

    def notifications(deadline):
        press(bus, found(bus, app, "push button", "Notifications*", deadline)[2])
        dropdown = found(bus, app, "dialog", "Notifications", deadline)
        menu = found(bus, app, "push button", "Accept request?", deadline, within=dropdown[2])
        hook({"cmd": "key", "key": "Escape"})
        return {"dropdown": [dropdown[0], dropdown[1]], "requestMenu": [menu[0], menu[1]]}
    step("notifications", notifications)

    def chat(deadline):
        press(bus, found(bus, app, "push button", "Chat*", deadline)[2])
        conversations = found(bus, app, "list", "*", deadline)
        rows = [n for n in walk(bus, conversations[2]) if n[0] == "list item"]
        press(bus, rows[0][2])
        send = found(bus, app, "push button", "Send", deadline)
        return {"send": [send[0], send[1]]}
    step("chat", chat)

    def new_match(deadline):
        press(bus, found(bus, app, "push button", "Create Match!", deadline)[2])
        press(bus, found(bus, app, "push button", "PC", deadline)[2])
        games = found(bus, app, "list item", "*", deadline)
        press(bus, games[2])
        duration = found(bus, app, "combo box", "Duration: *", deadline)
        date = found(bus, app, "combo box", "Date (optional)", deadline)
        press(bus, date[2])
        picker = found(bus, app, "dialog", "Date (optional)", deadline)
        hook({"cmd": "key", "key": "Escape"})
        return {"duration": [duration[0], duration[1]], "date": [date[0], date[1]], "picker": [picker[0], picker[1]]}
    step("newMatch", new_match)

    def manage_users(deadline):
        hook({"cmd": "go", "location": "/match/" + os.environ["TERVALIN_PROBE_MATCH"]})
        press(bus, found(bus, app, "push button", "Details", deadline)[2])
        press(bus, found(bus, app, "page tab", "Manage users", deadline)[2])
        block = found(bus, app, "push button", "Block user", deadline)
        press(bus, block[2])
        dialog = found(bus, app, "dialog", "Block user", deadline)
        accept = found(bus, app, "push button", "Accept", deadline, within=dialog[2])
        return {"block": [block[0], block[1]], "dialog": [dialog[0], dialog[1]],
                "acceptIsDefault": STATE_IS_DEFAULT in states(bus, accept[2])}
    step("manageUsers", manage_users)
    return result


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    app_process = subprocess.Popen(sys.argv[1:], env=env, stdin=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        bus = a11y_bus()
        app = find_app(bus, deadline)
        welcome = wait_for(bus, app, lambda nodes: any(n[1] == "Login" for n in nodes), deadline)
        login = next(n for n in welcome if n[1] == "Login")
        result = {"welcome": [[role, name] for role, name, _ in welcome if name]}
        pressable = node(bus, login[2])
        actions = [str(pressable.GetName(i, dbus_interface=ACTION))
                   for i in range(int(pressable.Get(ACTION, "NActions", dbus_interface=PROPERTIES)))]
        result["loginActions"] = actions
        pressable.DoAction(actions.index("Press") if "Press" in actions else 0, dbus_interface=ACTION)
        signin = wait_for(bus, app, lambda nodes: any(n[1] == "Show password" for n in nodes), deadline)
        result["login"] = [[role, name] for role, name, _ in signin if name]
        if os.environ.get("TERVALIN_PROBE_REACH"):
            # Back to the welcome page, where the reader's user starts.
            press(bus, found(bus, app, "push button", "Back", time.monotonic() + 30)[2])
            result["reach"] = reach(bus, app)
        print(json.dumps(result), flush=True)
        return 0
    finally:
        app_process.terminate()
        try:
            app_process.wait(10)
        except subprocess.TimeoutExpired:
            app_process.kill()


if __name__ == "__main__":
    sys.exit(main())
