#!/usr/bin/python3
"""The demonstration window as a screen reader sees it.

Runs vesket-demo on a virtual display (Xvfb) with a D-Bus session and the
AT-SPI accessibility bus and registry, and reads the window through pyatspi,
the client library screen readers use:

- the window is a frame with its caption; the labels' texts are there, the
  status bar's text readable;
- the menu's six anchors and, once "Anchors" is pressed through its accessible
  action, the four anchors of the anchor text are link objects with their
  texts and hrefs; pressing each of those opens its link (a recording
  stand-in for xdg-open and xdg-email takes the place of the desktop's);
- from the keyboard (xdotool): Tab reaches the menu and walks its anchors in
  order, Return on "Anchors" changes the demonstration text.

Usage: demo_atspi.py PATH/TO/vesket-demo
Runs itself again inside dbus-run-session. Every process it starts is ended
when it finishes; it fails with a message saying what was missing or wrong.
Needs the Debian packages xvfb, dbus-x11 (dbus-run-session), at-spi2-core,
python3-pyatspi and xdotool (scripts/install-deps.sh installs them).
"""

import importlib.util
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 10.0  # seconds for anything to appear
SESSION_MARK = "VESKET_ATSPI_SESSION"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

MENU = [("Hovering", "hover"), ("Shadow", "blink"), ("Lists", "list"), ("Anchors", "anchor"),
        ("Images", "image"), ("Paragraphs", "paragraph")]
ANCHOR_LINKS = [("websites", "http://www.example.com/"), ("email", "mailto:info@example.com"),
                ("ftp", "ftp://ftp.example.com"), ("folders", "file:///")]
TITLE = "TVesket: labels with HTML formatting"
HOVER_TEXT = "TVesket supports hovering"
ANCHOR_TEXT = "Anchors to websites,email,ftp,folders or custom actions are provided"


class Failure(Exception):
    pass


# The accessibility events heard: (type, role of the source, its name, detail1).
EVENTS = []


def pump_events():
    """Hands the events that arrived to the listener (they come through GLib's main loop)."""
    if "gi.repository.GLib" in sys.modules:
        context = sys.modules["gi.repository.GLib"].MainContext.default()
        while context.iteration(False):
            pass


def listen(pyatspi):
    def heard(event):
        try:
            EVENTS.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except Exception:  # a source gone meanwhile
            EVENTS.append((event.type, "", "", event.detail1))

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused",
                                           "object:property-change:accessible-name")


def heard_since(start, kind, role, name=None):
    pump_events()
    return [e for e in EVENTS[start:] if e[0].startswith(kind) and e[1] == role and (name is None or e[2] == name)]


def wait_for(what, probe, timeout=TIMEOUT):
    """Calls probe until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        pump_events()
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


def check(condition, message):
    if not condition:
        raise Failure(message)


class Processes:
    """The processes this check starts, each in a process group of its own,
    ended in reverse order."""

    def __init__(self):
        self.started = []

    def start(self, name, args, **kwargs):
        try:
            process = subprocess.Popen(args, start_new_session=True, **kwargs)
        except OSError as e:
            raise Failure(f"cannot start {name} ({args[0]}): {e}")
        self.started.append((name, process))
        return process

    def end_all(self):
        for name, process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()


def displays_in_use():
    """Display numbers with a lock file or a listening socket. X servers on
    Linux also listen in the abstract socket namespace, which programs that do
    not share this /tmp may still share, so /proc/net/unix is read too."""
    used = set()
    for name in os.listdir("/tmp"):
        if name.startswith(".X") and name.endswith("-lock") and name[2:-5].isdigit():
            used.add(int(name[2:-5]))
    try:
        with open("/proc/net/unix") as f:
            for line in f:
                path = line.split()[-1] if line.split() else ""
                marker = "/tmp/.X11-unix/X"
                if marker in path and path.split(marker)[-1].isdigit():
                    used.add(int(path.split(marker)[-1]))
    except OSError:
        pass
    return used


def start_display(processes):
    """Xvfb on a display number nobody uses; returns ':N' once it accepts clients."""
    used = displays_in_use()
    for number in (n for n in range(60, 160) if n not in used):
        read_end, write_end = os.pipe()
        xvfb = processes.start("Xvfb", ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                                        "640x480x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number and a newline are written once the server accepts
        # connections (two writes: the pipe stays open until both arrived, as
        # the server gives up when the second fails); a server that cannot take
        # the display exits instead.
        reported = b""
        deadline = time.monotonic() + TIMEOUT
        while not reported.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                break
            reported += chunk
        os.close(read_end)
        reported = reported.decode().strip()
        if reported == str(number) and xvfb.poll() is None:
            return f":{number}"
        if xvfb.poll() is None:
            raise Failure(f"Xvfb did not report display :{number} within {TIMEOUT:.0f} s")
    raise Failure("Xvfb could not take any display number from :60 to :159")


def name_has_owner(bus, name):
    from gi.repository import Gio, GLib
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, 2000, None)
    return reply.unpack()[0]


def start_registry():
    """Waits for the accessibility bus, starts the AT-SPI registry on it and
    waits until it runs."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    wait_for("the accessibility bus (org.a11y.Bus on the session bus)", lambda: name_has_owner(session, "org.a11y.Bus"))
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    a11y = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    a11y.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
                   GLib.Variant("(su)", ("org.a11y.atspi.Registry", 0)), None, Gio.DBusCallFlags.NONE,
                   int(TIMEOUT * 1000), None)
    wait_for("the AT-SPI registry (org.a11y.atspi.Registry)", lambda: name_has_owner(a11y, "org.a11y.atspi.Registry"))
    a11y.close_sync(None)


def fake_openers(folder, record):
    """xdg-open and xdg-email that only write down what they were given."""
    for name in ("xdg-open", "xdg-email"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{record}"\n')
        os.chmod(path, 0o755)


def all_of(accessible, role):
    found = []
    if accessible.getRole() == role:
        found.append(accessible)
    for child in accessible:
        if child is not None:
            found.extend(all_of(child, role))
    return found


def fresh(accessible):
    """The object with its cached name and states dropped, so reads ask the program."""
    accessible.clearCache()
    return accessible


def press(pyatspi, accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() == "press":
            check(action.doAction(i), f"the Press action of {accessible.name!r} failed")
            return
    raise Failure(f"{accessible.name!r} has no Press action (actions: {names})")


def run(demo):
    processes = Processes()
    scratch = tempfile.mkdtemp(prefix="vesket-atspi-")
    log_path = os.path.join(scratch, "demo.log")
    try:
        display = start_display(processes)
        env = dict(os.environ, DISPLAY=display)
        processes.start("at-spi-bus-launcher", [BUS_LAUNCHER, "--launch-immediately"], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start_registry()

        import pyatspi  # connects to the accessibility bus: only once the registry runs
        desktop = pyatspi.Registry.getDesktop(0)
        listen(pyatspi)

        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        opened = os.path.join(scratch, "opened")
        fake_openers(bin_dir, opened)
        demo_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        XDG_RUNTIME_DIR=runtime, PATH=bin_dir + os.pathsep + env.get("PATH", ""))
        log = open(log_path, "w")
        demo_process = processes.start("vesket-demo", [demo], env=demo_env, stdout=log, stderr=log)

        def application():
            check(demo_process.poll() is None, f"vesket-demo exited with {demo_process.returncode}")
            for app in desktop:
                if app is not None and app.name == "vesket-demo":
                    frames = [w for w in app if w is not None and w.name == "Demo" and w.childCount >= 5]
                    if frames:
                        return frames[0]
            return None

        window = wait_for("the demo's window on the accessibility bus", application)
        check(window.getRole() == pyatspi.ROLE_FRAME,
              f"the window is a {window.getRoleName()!r}, not a frame")

        labels = all_of(window, pyatspi.ROLE_LABEL)
        names = [label.name for label in labels]
        check(len(labels) == 4, f"expected 4 labels, found {len(labels)}: {names}")
        check(names[0] == TITLE, f"the title reads {names[0]!r}")
        check(names[1].split() == [text for text, _ in MENU], f"the menu reads {names[1]!r}")
        check(names[2].startswith(HOVER_TEXT), f"the demonstration text reads {names[2]!r}")
        check(names[3] == "http://www.example.com/", f"the web address reads {names[3]!r}")
        menu, text = labels[1], labels[2]
        bars = all_of(window, pyatspi.ROLE_STATUS_BAR)
        check(len(bars) == 1, f"expected one status bar, found {len(bars)}")

        def links_of(label, expected, what):
            links = [child for child in label]
            found = [(link.getRoleName(), link.name, link.description) for link in links]
            wanted = [("link", name, href) for name, href in expected]
            check(found == wanted, f"{what}: expected links {wanted}, found {found}")
            for link in links:
                extents = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                check(extents.width > 0 and extents.height > 0, f"{link.name!r} has no extent ({extents})")
                check(link.getState().contains(pyatspi.STATE_FOCUSABLE), f"{link.name!r} is not focusable")
            return links

        menu_links = links_of(menu, MENU, "the menu")
        press(pyatspi, menu_links[3])
        wait_for("the anchor text after pressing \"Anchors\"", lambda: fresh(text).name == ANCHOR_TEXT)
        anchor_links = links_of(text, ANCHOR_LINKS, "the anchor text")

        # Each link opens its address through the desktop's opener.
        for link, (name, href) in zip(anchor_links, ANCHOR_LINKS):
            press(pyatspi, link)

            def opened_it():
                if not os.path.exists(opened):
                    return False
                with open(opened) as f:
                    return href in [line.strip() for line in f]

            wait_for(f"{href} to be opened by pressing {name!r}", opened_it)

        # The status bar says what the mouse points at in the text.
        extents = anchor_links[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdotool = ["xdotool"]
        subprocess.run(xdotool + ["mousemove", str(extents.x + extents.width // 2),
                                  str(extents.y + extents.height // 2)], env=env, check=True)
        wait_for("the status bar to read the link under the mouse",
                 lambda: fresh(bars[0]).name == ANCHOR_LINKS[0][1])
        subprocess.run(xdotool + ["mousemove", "0", "0"], env=env, check=True)

        # The keyboard: back to the first text, then Tab into the menu, on to
        # "Anchors", and Return.
        press(pyatspi, menu_links[0])
        wait_for("the hover text again", lambda: fresh(text).name.startswith(HOVER_TEXT))
        window_id = subprocess.run(xdotool + ["search", "--sync", "--name", "^Demo$"], env=env, check=True,
                                   capture_output=True, text=True, timeout=TIMEOUT).stdout.split()[0]
        events_before_focus = len(EVENTS)
        subprocess.run(xdotool + ["windowfocus", "--sync", window_id], env=env, check=True, timeout=TIMEOUT)

        def last_gained(since):
            pump_events()
            gained = [e for e in EVENTS[since:] if e[0].startswith("object:state-changed:focused") and e[3]]
            return gained[-1][1:3] if gained else None

        def focused_menu_anchor():
            for i, link in enumerate(menu_links):
                if fresh(link).getState().contains(pyatspi.STATE_FOCUSED):
                    return i
            return -1

        # Activating the window may give the menu the focus at once (it is
        # first in the tab order); otherwise Tab brings it there.
        try:
            previous = wait_for("", lambda: focused_menu_anchor() + 1, timeout=1.0) - 1
        except Failure:
            previous = -1
        walked = [MENU[previous][0]] if previous >= 0 else []
        if walked:
            # A screen reader ends on the anchor, not on the label around it.
            wait_for(f"a focus event of the link {walked[0]!r} as the last one",
                     lambda: last_gained(events_before_focus) == ("link", walked[0]))
        events_before_tab = len(EVENTS)
        for _ in range(len(MENU) + 1):
            if walked and walked[-1] == "Anchors":
                break
            subprocess.run(xdotool + ["key", "--window", window_id, "Tab"], env=env, check=True)
            moved = lambda: (lambda i: i + 1 if i >= 0 and i != previous else 0)(focused_menu_anchor())
            previous = wait_for("Tab to move the focus to another menu anchor", moved) - 1
            walked.append(MENU[previous][0])
        check(walked == [name for name, _ in MENU[:len(walked)]] and walked[-1] == "Anchors",
              f"Tab went through {walked}, not the menu's anchors in order up to \"Anchors\"")
        check(fresh(text).name.startswith(HOVER_TEXT), "the text changed before Return")
        # A screen reader hears of each anchor the keyboard moved to.
        for name in walked[1:]:
            wait_for(f"the focus event of the menu anchor {name!r}",
                     lambda: [e for e in heard_since(events_before_tab, "object:state-changed:focused", "link", name)
                              if e[3] == 1])
        check(last_gained(events_before_tab) == ("link", "Anchors"),
              f"the last object a screen reader heard gain the focus is {last_gained(events_before_tab)}, "
              "not the link \"Anchors\"")
        events_before_return = len(EVENTS)
        subprocess.run(xdotool + ["key", "--window", window_id, "Return"], env=env, check=True)
        wait_for("the anchor text after Return on \"Anchors\"", lambda: fresh(text).name == ANCHOR_TEXT)
        # ... and of the new text.
        wait_for("the name change event of the demonstration text",
                 lambda: heard_since(events_before_return, "object:property-change:accessible-name", "label"))
        print("demo_atspi: the window, its labels, links, actions, status bar and keyboard access are as expected")
    except Failure as e:
        print(f"demo_atspi: FAILED: {e}", file=sys.stderr)
        if os.path.exists(log_path):
            with open(log_path) as f:
                output = f.read().strip()
            if output:
                print("vesket-demo's output:\n" + output, file=sys.stderr)
        return 1
    finally:
        processes.end_all()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


def main():
    if len(sys.argv) != 2:
        print("usage: demo_atspi.py PATH/TO/vesket-demo", file=sys.stderr)
        return 2
    demo = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("dbus-run-session", "Xvfb", "xdotool") if not shutil.which(tool)]
    missing += [BUS_LAUNCHER] if not os.access(BUS_LAUNCHER, os.X_OK) else []
    if importlib.util.find_spec("pyatspi") is None:  # not imported: it connects to the bus
        missing.append(f"the pyatspi module for {sys.executable}")
    if missing:
        print("demo_atspi: FAILED: missing " + ", ".join(missing) +
              " (install the packages of scripts/install-deps.sh)", file=sys.stderr)
        return 1
    if not os.access(demo, os.X_OK):
        print(f"demo_atspi: FAILED: no program at {demo}", file=sys.stderr)
        return 1
    if os.environ.get(SESSION_MARK) != "1":
        env = dict(os.environ, **{SESSION_MARK: "1"})
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), demo],
                   env)
    return run(demo)


if __name__ == "__main__":
    sys.exit(main())
