# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a user meets it: a virtual X server, the real kestravo on
it, the simulated radio on a pseudo-terminal, and X input from xdotool.

What the windows show is read from the file the program writes when
KESTRAVO_WIDGET_DUMP names one: every visible window with its controls,
their texts and their places on the screen. Places found there are where
the clicks go; nothing is done to the program except through X input."""

import json
import os
import select
import shutil
import signal
import subprocess
import threading
import time

# Waits are long: the machine may be busy with builds. Scaled by
# KESTRAVO_E2E_TIME_SCALE where needed.
SCALE = float(os.environ.get("KESTRAVO_E2E_TIME_SCALE", "1"))


class Failure(Exception):
    pass


def wait_until(what, check, timeout=30.0, every=0.1):
    """Calls check() until it gives something true, and returns that."""
    end = time.monotonic() + timeout * SCALE
    last = None
    while True:
        last = check()
        if last:
            return last
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(every)


class VirtualScreen:
    """Xvfb on a display number it picks itself."""

    def __init__(self, work):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(work, "xvfb.log"), "w")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        ready, _, _ = select.select([read_end], [], [], 30 * SCALE)
        while ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
            if number.endswith(b"\n"):
                break
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()


class Simulator:
    """kestravo-radiosim with its output lines collected as they come."""

    def __init__(self, program, options, log_path):
        self.proc = subprocess.Popen([program] + options, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        self.log = open(log_path, "a")
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))
            self.log.write(line)
            self.log.flush()

    def output(self):
        with self.lock:
            return list(self.lines)

    def quit(self):
        """Ends it the way its user would: "quit" on its input."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
            except BrokenPipeError:
                pass
            try:
                self.proc.wait(10 * SCALE)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(5)
        self.log.close()


class Program:
    """The real kestravo, driven by X input and read through its dump."""

    def __init__(self, screen, program, args, work, env):
        self.screen = screen
        self.dump_path = os.path.join(work, "widgets.json")
        self.work = work
        env = dict(env, DISPLAY=screen.display, QT_QPA_PLATFORM="xcb", KESTRAVO_WIDGET_DUMP=self.dump_path)
        self.out = open(os.path.join(work, "kestravo.out"), "w")
        self.proc = subprocess.Popen([program] + args, cwd=work, env=env, stdout=self.out,
                                     stderr=subprocess.STDOUT)

    # ---- reading the windows ----

    def dump(self):
        try:
            with open(self.dump_path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def fresh_dump(self, timeout=20.0):
        """A dump written after this call: proof the window thread runs."""
        first = wait_until("the window's first picture", self.dump, timeout)
        return wait_until("a fresh picture of the windows",
                          lambda: (lambda d: d if d and d["seq"] > first["seq"] else None)(self.dump()),
                          timeout, every=0.05)

    def windows(self):
        d = self.dump()
        return d["windows"] if d else []

    def window(self, title=None, cls=None):
        for w in self.windows():
            if (title is None or w["title"] == title) and (cls is None or w["class"] == cls):
                return w
        return None

    def widget(self, name, window=None, cls=None):
        for w in ([window] if window else self.windows()):
            for c in w["widgets"]:
                if (name is None or c["name"] == name) and (cls is None or c["class"] == cls):
                    return c
        return None

    def text(self, name):
        c = self.widget(name)
        return c.get("text") if c else None

    def wait_text(self, name, check, what, timeout=30.0):
        def ok():
            t = self.text(name)
            return t if t is not None and check(t) else None
        return wait_until(what, ok, timeout)

    def wait_window(self, title=None, cls=None, timeout=30.0):
        return wait_until("the window " + (title or cls), lambda: self.window(title, cls), timeout)

    def wait_gone(self, title=None, cls=None, timeout=30.0):
        wait_until("the window " + (title or cls) + " to close", lambda: self.window(title, cls) is None, timeout)

    def message(self):
        return self.text("ctl120") or ""

    def wait_message(self, part, timeout=30.0):
        return self.wait_text("ctl120", lambda t: part in t, "the message line to show " + repr(part), timeout)

    # ---- X input ----

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.screen.env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=30 * SCALE)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window["wid"])

    def click_at(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def click(self, widget, dx=None):
        x, y, w, h = widget["rect"]
        self.click_at(x + (dx if dx is not None else w // 2), y + h // 2)

    def click_item(self, widget, text):
        for item in widget.get("items", []):
            if item["text"].replace("&", "") == text:
                x, y, w, h = item["rect"]
                self.click_at(x + min(w // 2, 30), y + h // 2)
                return
        raise Failure("no item %r in %s" % (text, widget["name"] or widget["class"]))

    def keys(self, window, *keys):
        self.focus(window)
        self.xdotool("key", "--delay", 30, *keys)

    def type_into(self, window, field, text):
        """Clicks into a field, selects what it holds and types over it."""
        self.focus(window)
        self.click(field, dx=8)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", 20, text)

    def choose_in_list(self, window, combo, text):
        """Opens a drop-down list with a click and clicks one of its entries."""
        self.focus(window)
        self.click(combo)
        popup = self.wait_window(cls="QComboBoxPrivateContainer", timeout=15)
        view = next(c for c in popup["widgets"] if "items" in c)
        self.click_item(view, text)
        self.wait_gone(cls="QComboBoxPrivateContainer", timeout=15)

    def menu(self, path):
        """Clicks through the menu bar: ("File", "Recall")."""
        main = self.window(title="Kestravo", cls="MainWindow")
        self.focus(main)
        self.click_item(self.widget("cmd290", main), path[0])
        for step in path[1:]:
            menu = self.wait_window(cls="QMenu", timeout=15)
            self.click_item(self.widget(None, menu, "QMenu"), step)

    def screenshot(self, path):
        env = self.screen.env()
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=60)
        pnm = subprocess.run(["xwdtopnm"], input=xwd.stdout, capture_output=True, timeout=60)
        png = subprocess.run(["pnmtopng"], input=pnm.stdout, capture_output=True, timeout=60)
        with open(path, "wb") as f:
            f.write(png.stdout)

    def wait_end(self, timeout=30.0):
        try:
            return self.proc.wait(timeout * SCALE)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()


def tools_present():
    return all(shutil.which(t) for t in ("Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtopng"))
