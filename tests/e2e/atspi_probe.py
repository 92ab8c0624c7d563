#!/usr/bin/env python3
"""A screen reader's view of the application, through AT-SPI on this D-Bus session.

Starts the application given as the first argument (with accessibility on), finds it on the
accessibility bus, and prints as one JSON line what a screen reader meets on the welcome page,
then presses "Login" through the accessible action and prints what the sign-in page offers.
Each entry is [role name, accessible name]. Run inside an X display and a D-Bus session.
"""

import json
import os
import subprocess
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"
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
    while time.monotonic() < deadline:
        nodes = walk(bus, app)
        if predicate(nodes):
            return nodes
        time.sleep(0.2)
    raise RuntimeError("the page did not show what was expected")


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
