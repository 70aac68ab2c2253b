#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One working session with Kestravo, as a user has it, against the
simulated radio of one protocol:

  - the radio slot is pointed at the simulator's link in the settings
    notebook and chosen in the panel's radio list;
  - a frequency file is recalled and scanned while the simulator carries
    signals on some of its channels; the signal bar, the channel's counts
    and times and the activity log follow exactly those channels;
  - the simulator is stopped in the middle of the scan: the program says
    "Radio Not Responding...." and still answers the keyboard; with the
    simulator back the program opens its link again by itself ("Radio Link
    Re-established"), and with the radio chosen again the scan goes on;
  - LOAD ALL reads the radio's memory, SEARCH logs its hits into channels,
    SET ALL writes the tables back into the radio;
  - the program is closed, saves through the save question, and the saved
    file and the activity log are checked line by line.

An ICOM radio is watched through the carrier-detect line alone, which a
pseudo-terminal does not have: its journey checks that SCAN and SEARCH tune
every channel and step and that nothing is counted or logged. An OptoScan,
the ICOM frames with squelch and level queries, hears through the same
driver; it has no memory commands, so LOAD ALL and SET ALL stay disabled.

  journey.py --protocol icom|kenwood|optoscan --build BUILD_DIR [--keep]

On a failure the screen is kept as e2e-<protocol>-failure.png in BUILD_DIR."""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Failure, Program, Simulator, VirtualScreen, tools_present, wait_until  # noqa: E402

SKIP = 77  # ctest's SKIP_RETURN_CODE


class Radio:
    """What differs between the protocols."""

    def __init__(self, name, slot, first_channel, hears_signals, tuned, has_memory=True):
        self.name = name                    # --protocol of the simulator, and the slot's name
        self.slot = slot                    # its radio slot (0..7): ICOM 1, KENWOOD 2, OPTOSCAN 6
        self.first_channel = first_channel  # the slot's default origin
        self.has_memory = has_memory        # LOAD ALL and SET ALL (an OptoScan has no memory commands)
        # Each radio is asked for its squelch and level (Signal Detect
        # "Software only" in the notebook): a pseudo-terminal has no
        # carrier-detect line.
        self.hears_signals = hears_signals
        self.tuned = tuned                  # frequency (MHz text) a simulator line tunes, or None


def civ_tuned(line):
    """ "rx FE FE 08 E0 05 00 00 10 51 01 FD": set (05) or transfer (00) frequency."""
    words = line.split()
    if len(words) != 12 or words[0] != "rx" or words[5] not in ("00", "05"):
        return None
    hz = int("".join(reversed(words[6:11])))
    return "%.5f" % (hz / 1e6)


def kenwood_tuned(line):
    """ "rx FA00151100000" """
    m = re.match(r"rx F[AB](\d{11})$", line)
    return "%.5f" % (int(m.group(1)) / 1e6) if m else None


RADIOS = {
    "icom": Radio("icom", 0, 1, True, civ_tuned),
    "kenwood": Radio("kenwood", 1, 0, True, kenwood_tuned),
    "optoscan": Radio("optoscan", 5, 0, True, civ_tuned, has_memory=False),
}

LAST_CHANNEL = 19  # the radio's memory: channels up to 19

# The scanned channels lie above the radio's memory, so the transfers leave
# them alone. Signals on three of them: (MHz, level of the simulator).
SCAN_CHANNELS = {20: "151.00000", 21: "151.10000", 22: "151.20000", 23: "151.30000",
                 24: "151.40000", 25: "151.50000", 26: "151.60000", 27: "151.70000"}
SIGNALS = {21: 5, 24: 9, 26: 3}
SEARCH_HIT = "146.05000"   # the one signal inside the search bank
SEARCH_LEVEL = 7
SEARCH_SERVICE = "Search hit service"  # the service database's text for it
SEARCH_STEPS = ["146.00000", "146.02500", "146.05000", "146.07500", "146.10000"]
RADIO_MEMORY = {1: "0162.55000", 2: "0156.80000", 3: "0121.50000", 5: "0446.00000"}

FREQUENCY_FILE = """* A short list for the end-to-end run.
BANK ON
{channels}
@   0    20    27 SCAN Test channels
#   0 0146.00000 0146.10000 0000.02500 FM SEARCH Test band
"""


def mhz(text):
    """ "0151.10000", as the program writes frequencies."""
    return "%010.5f" % float(text)


def mhz_plain(text):
    """ "151.10000", as the simulator writes them."""
    return "%.5f" % float(text)


def write_inputs(work):
    channels = "\n".join("%03d %s FM 0 0 NODELAY Test channel %d" % (n, mhz(f), n)
                         for n, f in SCAN_CHANNELS.items())
    path = os.path.join(work, "channels.frq")
    with open(path, "w") as f:
        f.write(FREQUENCY_FILE.format(channels=channels))
    memory = os.path.join(work, "radio-memory.frq")
    with open(memory, "w") as f:
        for n, freq in RADIO_MEMORY.items():
            f.write("%03d %s FM\n" % (n, freq))
    return path, memory


def write_service_database(path, rows):
    """A dBASE III table of FREQUENCY C(10) and DESCRIPT C(40), as the
    program looks for it in the folder it was started from."""
    fields = [(b"FREQUENCY", 10), (b"DESCRIPT", 40)]
    record = 1 + sum(n for _, n in fields)
    header = struct.pack("<B3BIHH20x", 3, 126, 12, 16, len(rows), 32 + 32 * len(fields) + 1, record)
    for name, size in fields:
        header += struct.pack("<11sc4xBB14x", name, b"C", size, 0)
    body = b"".join(b" " + b"".join(v.encode().ljust(n) for v, (_, n) in zip(row, fields)) for row in rows)
    with open(path, "wb") as f:
        f.write(header + b"\r" + body + b"\x1a")


def simulator_options(radio, link, memory):
    options = ["--protocol", radio.name, "--link", link, "--memory", memory,
               "--channels", str(LAST_CHANNEL + 1), "--verbose"]
    for channel, level in SIGNALS.items():
        options += ["--signal", "%s=%d" % (SCAN_CHANNELS[channel], level)]
    options += ["--signal", "%s=%d" % (SEARCH_HIT, SEARCH_LEVEL)]
    return options


class Journey:
    def __init__(self, radio, build, work):
        self.radio = radio
        self.build = build
        self.work = work
        self.link = os.path.join(work, "radio-link")
        self.frequency_file, self.memory_file = write_inputs(work)
        write_service_database(os.path.join(work, "freqlist.dbf"), [(mhz(SEARCH_HIT), SEARCH_SERVICE)])
        self.saved_file = os.path.join(work, "saved.frq")
        home = os.path.join(work, "home")
        self.state = os.path.join(home, "state")
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_STATE_HOME=self.state)
        self.screen = None
        self.sim = None
        self.program = None

    def tool(self, name):
        return os.path.join(self.build, name)

    def start_simulator(self):
        self.sim = Simulator(self.tool("kestravo-radiosim"),
                             simulator_options(self.radio, self.link, self.memory_file),
                             os.path.join(self.work, "radiosim.log"))
        wait_until("the simulator's link", lambda: os.path.islink(self.link), 20)

    def start(self):
        profile = os.path.join(self.work, "KESTRAVO.INI")
        self.screen = VirtualScreen(self.work)
        self.start_simulator()
        self.program = Program(self.screen, self.tool("kestravo"),
                               ["--profile", profile], self.work, self.env)
        p = self.program
        about = p.wait_window(title="About Kestravo", timeout=60)
        p.click(p.widget("ctl356", about))
        p.wait_gone(title="About Kestravo")

    def main(self):
        return self.program.window(title="Kestravo", cls="MainWindow")

    # ---- the steps ----

    def set_up_radio(self):
        """The notebook: resume after one second; the radio's slot on the
        simulator's link, 20 channels, its level read by software where the
        protocol has that."""
        p = self.program
        p.menu(["Parms"])
        notebook = p.wait_window(title="Kestravo Options")
        p.type_into(notebook, p.widget("ctl382", notebook), "1")
        p.click_item(p.widget("ctl360", notebook), "Radio %d: %s" % (self.radio.slot + 1, self.radio.name.upper()))
        p.wait_text("ctl330", lambda t: t == "Radio %02d Parameters" % (self.radio.slot + 1), "the radio page")
        notebook = p.window(title="Kestravo Options")
        if p.text("ctl362") != "Com 1":
            raise Failure("the radio's slot is not on Com 1 but " + str(p.text("ctl362")))
        p.type_into(notebook, p.widget("comdev", notebook), self.link)
        p.type_into(notebook, p.widget("ctl366", notebook), "%04d" % LAST_CHANNEL)
        detection = p.widget("ctl373", notebook)
        if detection["enabled"] != self.radio.hears_signals:
            raise Failure("Signal Detect is %s for %s" % ("enabled" if detection["enabled"] else "disabled",
                                                          self.radio.name))
        if self.radio.hears_signals:
            p.choose_in_list(notebook, detection, "Software only")
            p.wait_text("ctl373", lambda t: t == "Software only", "the signal detection")
        p.wait_text("comdev", lambda t: t == self.link, "the device path in its field")
        p.click(p.widget("ctl356", p.window(title="Kestravo Options")))
        p.wait_gone(title="Kestravo Options")

        name = self.radio.name.upper()
        p.choose_in_list(self.main(), p.widget("ctl115"), name)
        p.wait_text("ctl115", lambda t: t == name, "the radio list to show " + name)
        p.wait_text("ctl186", lambda t: t == "Com 1", "the port of the radio")
        p.wait_message("Manual mode entered.")
        self.no_error_box()

    def no_error_box(self):
        for w in self.program.windows():
            if w["class"] == "QMessageBox":
                label = self.program.widget("qt_msgbox_label", w)
                raise Failure("unexpected box %r: %s" % (w["title"], label and label.get("text")))

    def recall(self):
        p = self.program
        p.menu(["File", "Recall"])
        self.choose_file(self.frequency_file)
        p.wait_message("Read of file")
        self.check_box(109, True)  # Logging
        self.check_box(111, True)  # Resume: a signal that goes on is left after a second

    def choose_file(self, path):
        """Types the path into the file dialog and presses Enter; once more
        when the first Enter only took the name the completer offered."""
        p = self.program
        dialog = p.wait_window(title="Frequency file")
        p.type_into(dialog, p.widget("fileNameEdit", dialog), path)
        # The dialog is gone, or the program that was quitting has ended.
        done = lambda: p.proc.poll() is not None or p.window(title="Frequency file") is None  # noqa: E731
        for attempt in range(3):
            if done():
                return
            try:
                p.keys(p.window(title="Frequency file"), "Return")
            except subprocess.CalledProcessError:
                pass  # the window went between the look and the key
            try:
                wait_until("the file dialog to close", done, 5)
                return
            except Failure:
                if attempt == 2:
                    raise

    def check_box(self, control, on):
        p = self.program
        box = p.widget("ctl%d" % control)
        if box["checked"] != on:
            p.focus(self.main())
            p.click(box, dx=8)
            wait_until("ctl%d to be %s" % (control, "checked" if on else "clear"),
                       lambda: p.widget("ctl%d" % control)["checked"] == on, 15)

    def scan(self, log_before):
        """SCAN until the radio has been tuned to every channel and every
        channel with a signal has logged a line more than `log_before`; on
        the way the bar, count and time show a signal on one of those
        channels. Returns (what the screen showed, the log lines)."""
        p = self.program
        tuned_before = len(self.sim.output())
        p.click(p.widget("ctl101"), dx=8)
        p.wait_message("Scan mode entered.")
        seen = None
        if self.radio.hears_signals:
            seen = wait_until("the signal bar and the count of the channel on view during a signal",
                              self.signal_on_screen, 60, every=0.05)
            wait_until("the time of the channel on view", self.seconds_on_screen, 60)
        all_channels = {mhz_plain(f) for f in SCAN_CHANNELS.values()}

        def tuned_all():
            # A radio that hears nothing shows no signal all the while.
            bar = p.widget("signal_bar")
            expect(self.radio.hears_signals or not bar or bar["red"] == 0, "the bar lit without a signal")
            return self.tuned_since(tuned_before) >= all_channels
        wait_until("the radio tuned to every channel", tuned_all, 60)
        lines = wait_until("a log line for every channel with a signal",
                           lambda: self.logged_all(log_before), 90, every=0.25)[0]
        return seen, lines

    def tuned_since(self, start):
        return {f for f in map(self.radio.tuned, self.sim.output()[start:]) if f}

    def main_view(self):
        d = self.program.dump()
        return next((w for w in d["windows"] if w["class"] == "MainWindow"), None) if d else None

    def signal_on_screen(self):
        """The bar lit to the level of the channel on view, a channel with a
        signal whose count has risen: (channel, lit levels)."""
        p = self.program
        main = self.main_view()
        bar = main and p.widget("signal_bar", main)
        if not bar or bar["red"] == 0:
            return None
        channel, count = (int(p.widget("ctl%d" % n, main)["text"] or -1) for n in (210, 218))
        if channel in SIGNALS and count >= 1 and bar["red"] == SIGNALS[channel]:
            return channel, bar["red"]
        return None

    def seconds_on_screen(self):
        """A channel with a signal on view with a counted second."""
        p = self.program
        main = self.main_view()
        if not main:
            return None
        channel, count, seconds = (int(p.widget("ctl%d" % n, main)["text"] or -1) for n in (210, 218, 219))
        return channel in SIGNALS and count >= 1 and seconds >= 1

    def log_lines(self):
        try:
            with open(os.path.join(self.state, "kestravo", "kestravo.log")) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def logged_all(self, before):
        lines = self.log_lines()
        fresh = [parse_log_line(line) for line in lines[len(before):]]
        channels = {e["channel"] for e in fresh if e["mode"] == "SCAN"}
        return (lines,) if set(SIGNALS if self.radio.hears_signals else []) <= channels else None

    def pull_the_link(self):
        """The simulator goes away during SCAN; the window goes on."""
        p = self.program
        self.sim.quit()
        p.wait_message("Radio Not Responding....", timeout=60)
        # Still at the keyboard's service: PgDn moves the channel view.
        shown = int(p.text("ctl210"))
        p.keys(self.main(), "Next")
        p.wait_text("ctl210", lambda t: int(t) == shown + 1, "the channel view to move on", 20)
        p.fresh_dump()
        self.no_error_box()

    def plug_back(self):
        """The simulator is back: the scan finds it by itself. The radio is
        then chosen again (through another radio, as choosing the same one
        again changes nothing), then SCAN."""
        self.start_simulator()
        p = self.program
        p.wait_message("Radio Link Re-established", timeout=60)
        p.choose_in_list(self.main(), p.widget("ctl115"), "LOCAL")
        p.wait_text("ctl186", lambda t: t == "LOCAL", "the LOCAL radio")
        name = self.radio.name.upper()
        p.choose_in_list(self.main(), p.widget("ctl115"), name)
        p.wait_text("ctl186", lambda t: t == "Com 1", "the port of the radio")
        p.wait_message("Manual mode entered.")
        self.no_error_box()

    def manual(self):
        p = self.program
        p.keys(self.main(), "Escape")
        p.wait_message("Manual mode entered.")

    def transfer(self, button, confirm=None):
        """LOAD ALL or SET ALL: its progress shows in the status area until
        it has gone through the radio's last channel. The program then goes
        back to its mode and the transfer's own message stays in sight."""
        p = self.program
        p.click(p.widget(button))
        if confirm:
            box = p.wait_window(title=confirm)
            ok = next(c for c in box["widgets"]
                      if c["class"] == "QPushButton" and c["text"].replace("&", "") == "OK")
            p.click(ok)
            p.wait_gone(title=confirm)
        done = "Load all completed." if button == "ctl103" else "Set all completed."
        # A short transfer may be over before its progress is seen.
        wait_until("the transfer's progress",
                   lambda: p.widget("progress") or p.message().endswith(("started.", done)))
        wait_until("the transfer to end", lambda: p.widget("progress") is None, 90)
        p.wait_message(done)
        wait_until("MANUAL again", lambda: p.widget("ctl100")["checked"])

    def no_transfers(self):
        p = self.program
        for button in ("ctl103", "ctl104"):
            expect(not p.widget(button)["enabled"], "%s is enabled for a radio without memory" % button)

    def load_all(self):
        self.transfer("ctl103")  # no question: the channels it replaces hold no data
        # LOAD ALL leaves the channel view on the last channel it read.
        self.program.wait_text("ctl210", lambda t: t == "%04d" % LAST_CHANNEL, "the view on the last channel")

    def search(self):
        """SEARCH the bank: every step of it tuned, and with signals heard,
        a hit in the activity log."""
        before = len(self.log_lines())
        tuned_before = len(self.sim.output())
        p = self.program
        p.click(p.widget("ctl102"), dx=8)
        p.wait_message("Search mode entered.")
        wait_until("the radio tuned to every step of the bank",
                   lambda: self.tuned_since(tuned_before) >= set(SEARCH_STEPS), 60)

        def hit():
            fresh = [parse_log_line(line) for line in self.log_lines()[before:]]
            return [e for e in fresh if e["mode"] == "SEARCH"] or not self.radio.hears_signals
        wait_until("a SEARCH hit in the activity log", hit, 90, every=0.25)
        self.manual()

    def set_all(self):
        written = len(self.sim.output())
        self.transfer("ctl104", confirm="Set All")
        return self.sim.output()[written:]

    def quit_and_save(self):
        p = self.program
        p.menu(["File", "Quit"])
        box = p.wait_window(title="Program Exit")
        label = p.widget("qt_msgbox_label", box)
        if label["text"] != "DATA CHANGED. SAVE BEFORE EXIT?":
            raise Failure("the save question reads " + repr(label["text"]))
        yes = next(c for c in box["widgets"] if c["class"] == "QPushButton" and c["text"].replace("&", "") == "Yes")
        p.click(yes)
        self.choose_file(self.saved_file)
        code = p.wait_end(60)
        if code != 0:
            raise Failure("the program ended with status %d" % code)


# ---- the files ----

LOG_LINE = re.compile(r"^(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}) (MANUAL|SCAN  |SEARCH) f=(\d{4}\.\d{5}) ([ \w]{3}) "
                      r"ch=(\d{4}) s=(\d\d) ([ \d]{5}) Secs  (.*)$")


def parse_log_line(line):
    m = LOG_LINE.match(line)
    if not m:
        raise Failure("activity log line out of form: " + repr(line))
    return {"mode": m.group(2).strip(), "freq": m.group(3), "modulation": m.group(4).strip(),
            "channel": int(m.group(5)), "strength": int(m.group(6)), "seconds": int(m.group(7)),
            "text": m.group(8)}


CHANNEL_LINE = re.compile(r"^(\d{3,4}) (\d{4}\.\d{5}) ([ \w]{3}) (\d{5}) (\d{5}) S(\d\d) TSTAMP (\d{9,10}) "
                          r"PL +0\.0 +0\.0 +0\.0 NORESUME VALID +NOANTEN +NODELAY +(.*?) ?$")
BANK_LINES = ["@   0    20    27 SCAN Test channels",
              "#   0 0146.00000 0146.10000 0000.02500 FM SEARCH Test band"]


def read_channels(path):
    """The saved frequency file, every line: the file read's comment and
    keyword line first (a new file takes its layout), channel lines by
    number, and the bank lines as they were read."""
    channels = {}
    with open(path) as f:
        lines = f.read().splitlines()
    head = FREQUENCY_FILE.splitlines()[:2]
    expect(lines[:2] == head, "the file read's layout not kept: %s" % lines[:2])
    banks = [line for line in lines if line[:1] in ("@", "#")]
    expect(banks == BANK_LINES, "the banks saved as %s" % banks)
    for line in lines[2:]:
        if line in BANK_LINES:
            continue
        m = CHANNEL_LINE.match(line)
        expect(m, "saved line out of form: %r" % line)
        channels[int(m.group(1))] = {"freq": m.group(2), "modulation": m.group(3).strip(), "count": int(m.group(4)),
                                     "seconds": int(m.group(5)), "strength": int(m.group(6)),
                                     "stamp": int(m.group(7)), "text": m.group(8), "line": line}
    return channels


def expect(condition, text):
    if not condition:
        raise Failure(text)


def check_log(lines, radio, hit_channel):
    """Each line in form; SCAN lines only for the channels with a signal, on
    their frequencies and with their descriptions; SEARCH lines for the hit,
    under the channel it was logged into."""
    entries = [parse_log_line(line) for line in lines]
    expect(radio.hears_signals or not entries, "log lines from a radio that hears nothing: %s" % lines)
    for e in entries:
        if e["mode"] == "SCAN":
            expect(e["channel"] in SIGNALS, "a SCAN line for channel %d, which has no signal" % e["channel"])
            expect(e["freq"] == mhz(SCAN_CHANNELS[e["channel"]]), "SCAN line on the wrong frequency: %s" % e)
            expect(e["text"] == "Test channel %d" % e["channel"], "SCAN line without its description: %s" % e)
            expect(e["strength"] == SIGNALS[e["channel"]], "SCAN line with the wrong strength: %s" % e)
        elif e["mode"] == "SEARCH":
            expect(e["freq"] == mhz(SEARCH_HIT) and e["channel"] == hit_channel,
                   "SEARCH line not for the hit in channel %d: %s" % (hit_channel, e))
            expect(e["strength"] == SEARCH_LEVEL, "SEARCH line with the wrong strength: %s" % e)
        else:
            # MANUAL follows the radio where SCAN or SEARCH left it.
            levels = {mhz(SCAN_CHANNELS[n]): level for n, level in SIGNALS.items()}
            levels[mhz(SEARCH_HIT)] = SEARCH_LEVEL
            expect(levels.get(e["freq"]) == e["strength"], "MANUAL line without that signal: %s" % e)
        expect(e["modulation"].startswith("FM"), "a log line with the wrong modulation: %s" % e)
    if radio.hears_signals:
        searched = [e for e in entries if e["mode"] == "SEARCH"]
        expect(searched, "no SEARCH line")
        # The service database names the new channel's frequency; the text
        # is looked up while the first break goes on.
        expect(searched[-1]["text"] == SEARCH_SERVICE, "SEARCH line without the service text: %s" % searched[-1])
    return entries


def check_saved(path, entries, radio, started):
    """The saved channels: counts, times, stamps and strengths exactly where
    signals were heard, the radio's memory as LOAD ALL read it, the search
    hit in the first empty channel. Returns the hit's channel (or None)."""
    channels = read_channels(path)
    now = time.time()
    for n, freq in SCAN_CHANNELS.items():
        c = channels.get(n)
        expect(c is not None, "channel %d missing from the saved file" % n)
        expect(c["freq"] == mhz(freq) and c["modulation"] == "FM" and c["text"] == "Test channel %d" % n,
               "channel %d saved as %s" % (n, c["line"]))
        logged = sum(1 for e in entries if e["mode"] == "SCAN" and e["channel"] == n)
        if n in SIGNALS and radio.hears_signals:
            # Twice scanned: before the link was lost and after. A break cut
            # short (by the lost link, or a new mode) may stay unlogged, and
            # may end before its first counted second.
            expect(c["count"] >= logged >= 2, "channel %d: count %d, %d log lines" % (n, c["count"], logged))
            expect(1 <= c["seconds"] <= now - started, "channel %d: %d seconds of signal" % (n, c["seconds"]))
            expect(c["strength"] == SIGNALS[n], "channel %d saved with strength %d" % (n, c["strength"]))
            expect(started <= c["stamp"] <= now, "channel %d stamped %d, not during the run" % (n, c["stamp"]))
        else:
            expect(c["count"] == c["seconds"] == c["strength"] == c["stamp"] == 0,
                   "channel %d saved as %s" % (n, c["line"]))
    loaded = RADIO_MEMORY if radio.has_memory else {}
    for n, freq in loaded.items():
        c = channels.get(n)
        expect(c and c["freq"] == freq and c["modulation"].startswith("FM") and c["count"] == 0 and c["text"] == "",
               "loaded channel %d saved as %s" % (n, c and c["line"]))
    hits = [n for n, c in channels.items() if c["freq"] == mhz(SEARCH_HIT)]
    known = set(SCAN_CHANNELS) | set(loaded)
    if radio.hears_signals:
        expect(hits == [0], "the search hit saved in channels %s, not in the first empty one, 0" % hits)
        hit = channels[0]
        searched = sum(1 for e in entries if e["mode"] == "SEARCH")
        expect(hit["count"] >= searched >= 1 and hit["text"] == SEARCH_SERVICE and hit["strength"] == SEARCH_LEVEL,
               "the search hit saved as %s" % hit["line"])
        known.add(0)
    expect(set(channels) == known, "channels saved that nobody made: %s" % sorted(set(channels) - known))
    return hits[0] if hits else None


def check_radio_memory(events, radio, hit_channel):
    """What SET ALL wrote, from the simulator's own account: each channel of
    the radio's memory written with the table's frequency or cleared."""
    last = {}
    for line in events:
        m = re.match(r"memory (\d+) (written: ([\d.]+) MHz|cleared)", line)
        if m:
            last[int(m.group(1))] = m.group(3)
    want = {n: mhz_plain(f) for n, f in RADIO_MEMORY.items()}
    if hit_channel is not None and hit_channel >= radio.first_channel:
        want[hit_channel] = mhz_plain(SEARCH_HIT)
    expect(set(last) == set(range(radio.first_channel, LAST_CHANNEL + 1)),
           "SET ALL reached the radio's channels %s" % sorted(last))
    for n in last:
        expect(last[n] == want.get(n), "radio channel %d holds %s, not %s" % (n, last[n], want.get(n)))


def run(radio, build, work):
    shot = os.path.join(build, "e2e-%s-failure.png" % radio.name)
    if os.path.exists(shot):
        os.remove(shot)  # from an earlier run
    j = Journey(radio, build, work)
    started = int(time.time())
    timings = []
    t0 = time.monotonic()

    def lap(name):
        timings.append("%s %.1fs" % (name, time.monotonic() - t0))

    try:
        j.start()
        lap("start")
        j.set_up_radio()
        lap("notebook")
        j.recall()
        lap("recall")
        seen, lines = j.scan([])
        lap("scan")
        j.pull_the_link()
        lap("link lost")
        j.plug_back()
        seen_again, lines = j.scan(lines)
        j.manual()
        lap("scan again")
        if radio.has_memory:
            j.load_all()
            lap("load all")
        else:
            j.no_transfers()
        j.search()
        lap("search")
        if radio.has_memory:
            events = j.set_all()
            lap("set all")
        j.quit_and_save()
        lap("quit")
        hit_channel = check_saved(j.saved_file, [parse_log_line(line) for line in j.log_lines()], radio,
                                  started)
        check_log(j.log_lines(), radio, hit_channel)
        if radio.has_memory:
            check_radio_memory(events, radio, hit_channel)
        print("%s: %s; bar and view showed %s, then %s" % (radio.name, ", ".join(timings), seen, seen_again))
        return 0
    except Exception:
        try:
            if j.program:
                j.program.screenshot(shot)
                print("screen kept in " + shot)
        except Exception as e:  # the screen may be gone with the failure
            print("no screenshot: %s" % e)
        traceback.print_exc()
        print("steps done: " + ", ".join(timings))
        for name in ("kestravo.out", "radiosim.log"):
            path = os.path.join(work, name)
            if os.path.exists(path):
                print("---- " + name)
                print(open(path).read()[-3000:])
        return 1
    finally:
        if j.program:
            j.program.kill()
        if j.sim:
            j.sim.quit()
        if j.screen:
            j.screen.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=sorted(RADIOS), required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    if not tools_present():
        print("Xvfb, xdotool or netpbm missing (scripts/deps.sh installs them)")
        return SKIP
    for tool in ("kestravo", "kestravo-radiosim"):
        if not os.access(os.path.join(args.build, tool), os.X_OK):
            print("%s is not built in %s" % (tool, args.build))
            return 1
    work = tempfile.mkdtemp(prefix="kestravo-e2e-")
    code = run(RADIOS[args.protocol], os.path.abspath(args.build), work)
    if args.keep or code != 0:
        print("work folder: " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
