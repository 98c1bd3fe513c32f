#!/usr/bin/python3
"""The QML item VesketText as a screen reader sees it.

Shows tests/atspi/quick_scene.qml with vesket_qml_viewer on a virtual display
(Xvfb) with a D-Bus session and the AT-SPI accessibility bus, and reads it
through pyatspi, as demo_atspi.py reads the widgets (whose helpers it uses):

- the item is a label named by its plain text, inside the window's frame;
- its two links are link objects with their texts, hrefs and extents, and
  the text interface places each character of a link inside the link and
  finds it again at its middle;
  pressing the second through its accessible action activates it (the
  scene's handler then changes the text, which the label's name follows);
- from the keyboard (xdotool): Tab reaches the first link and then the
  second, each announced as focused, and Return activates the focused one.

Usage: quick_atspi.py PATH/TO/vesket_qml_viewer PATH/TO/quick_scene.qml
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_atspi as h  # noqa: E402

TEXT = "Read the first and the second."
LINKS = [("the first", "app:one"), ("the second", "app:two")]


def run(viewer, scene):
    processes = h.Processes()
    scratch = tempfile.mkdtemp(prefix="vesket-quick-atspi-")
    log_path = os.path.join(scratch, "viewer.log")
    try:
        display = h.start_display(processes)
        env = dict(os.environ, DISPLAY=display)
        processes.start("at-spi-bus-launcher", [h.BUS_LAUNCHER, "--launch-immediately"], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        h.start_registry()

        import pyatspi  # connects to the accessibility bus: only once the registry runs
        desktop = pyatspi.Registry.getDesktop(0)
        h.listen(pyatspi)

        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        viewer_env = dict(env, QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software",
                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=runtime)
        log = open(log_path, "w")
        process = processes.start("vesket_qml_viewer", [viewer, scene], env=viewer_env, stdout=log, stderr=log)
        name = os.path.basename(viewer)

        def label():
            h.check(process.poll() is None, f"vesket_qml_viewer exited with {process.returncode}")
            for app in desktop:
                if app is not None and app.name == name:
                    labels = [node for node in h.all_of(app, pyatspi.ROLE_LABEL) if node.name == TEXT]
                    if labels:
                        return labels[0]
            return None

        text = h.wait_for("the item's text on the accessibility bus", label)
        links = [child for child in text]
        found = [(link.getRoleName(), link.name, link.description) for link in links]
        wanted = [("link", name, href) for name, href in LINKS]
        h.check(found == wanted, f"expected links {wanted}, found {found}")
        for link in links:
            extents = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            h.check(extents.width > 0 and extents.height > 0, f"{link.name!r} has no extent ({extents})")
            h.check(link.getState().contains(pyatspi.STATE_FOCUSABLE), f"{link.name!r} is not focusable")
        first = links[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        second = links[1].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        h.check(second.x > first.x or second.y > first.y, f"the second link ({second}) is not after the first ({first})")

        # Where the characters stand: each character of the second link lies inside the link's extents, and the
        # offset at its middle is its own.
        reader = text.queryText()
        h.check(reader.getText(0, -1) == TEXT, f"the text interface reads {reader.getText(0, -1)!r}")
        start = TEXT.index(LINKS[1][0])
        for offset in range(start, start + len(LINKS[1][0])):
            if TEXT[offset] == " ":
                continue
            x, y, width, height = reader.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
            h.check(width > 0 and height > 0, f"character {offset} has no extent")
            inside = (second.x - 1 <= x and x + width <= second.x + second.width + 1 and
                      second.y - 1 <= y and y + height <= second.y + second.height + 1)
            h.check(inside, f"character {offset} ({x}, {y}, {width}, {height}) is outside its link ({second})")
            at = reader.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
            h.check(at == offset, f"the offset at the middle of character {offset} is {at}")

        h.press(pyatspi, links[1])
        h.wait_for("the text after pressing the second link", lambda: h.fresh(text).name == "Pressed app:two")

        # The keyboard, in a fresh viewer.
        process.terminate()
        process.wait(timeout=h.TIMEOUT)
        process = processes.start("vesket_qml_viewer", [viewer, scene], env=viewer_env, stdout=log, stderr=log)
        text = h.wait_for("the item's text again", label)
        links = [child for child in text]
        xdotool = ["xdotool"]
        window_id = subprocess.run(xdotool + ["search", "--sync", "--name", "^Vesket QML$"], env=env, check=True,
                                   capture_output=True, text=True, timeout=h.TIMEOUT).stdout.split()[0]
        subprocess.run(xdotool + ["windowfocus", "--sync", window_id], env=env, check=True, timeout=h.TIMEOUT)

        def focused():
            for i, link in enumerate(links):
                if h.fresh(link).getState().contains(pyatspi.STATE_FOCUSED):
                    return i + 1
            return 0

        before = len(h.EVENTS)
        subprocess.run(xdotool + ["key", "--window", window_id, "Tab"], env=env, check=True)
        h.wait_for("Tab to focus the first link", lambda: focused() == 1)
        subprocess.run(xdotool + ["key", "--window", window_id, "Tab"], env=env, check=True)
        h.wait_for("Tab to focus the second link", lambda: focused() == 2)
        for link_name, _ in LINKS:
            h.wait_for(f"the focus event of the link {link_name!r}",
                       lambda: [e for e in h.heard_since(before, "object:state-changed:focused", "link", link_name)
                                if e[3] == 1])
        subprocess.run(xdotool + ["key", "--window", window_id, "Return"], env=env, check=True)
        h.wait_for("the text after Return on the second link", lambda: h.fresh(text).name == "Pressed app:two")
        print("quick_atspi: the item's text, characters, links, actions and keyboard access are as expected")
    except h.Failure as e:
        print(f"quick_atspi: FAILED: {e}", file=sys.stderr)
        if os.path.exists(log_path):
            with open(log_path) as f:
                output = f.read().strip()
            if output:
                print("vesket_qml_viewer's output:\n" + output, file=sys.stderr)
        return 1
    finally:
        processes.end_all()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


def main():
    if len(sys.argv) != 3:
        print("usage: quick_atspi.py PATH/TO/vesket_qml_viewer PATH/TO/quick_scene.qml", file=sys.stderr)
        return 2
    viewer, scene = (os.path.abspath(a) for a in sys.argv[1:])
    if os.environ.get(h.SESSION_MARK) != "1":
        env = dict(os.environ, **{h.SESSION_MARK: "1"})
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        os.execvpe("dbus-run-session",
                   ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), viewer, scene], env)
    return run(viewer, scene)


if __name__ == "__main__":
    sys.exit(main())
