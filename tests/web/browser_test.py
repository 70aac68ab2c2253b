#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The logger's web page in a real browser (headless Chromium through
Selenium), against kestravo-logger scanning the simulated radio: hits show
within a second of their log line, the status follows the radio, the page
comes back by itself after the logger is restarted and shows what it
missed, the charts agree with kestravo-activity, and a phone's width needs
no sideways scrolling.

    browser_test.py --build BUILD_DIR [--screenshot FILE]

Exit status 77 (skipped) when Chromium or Selenium is missing."""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
FREQUENCY_FILE = "RESUME ON\nRESUME 1\n1 0146.52000 FM\n2 0145.50000 FM\n3 0446.00625 FM\n"
SIGNALS = ["--signal", "146.52=7", "--signal", "446.00625=5"]
# The logger hears the Kenwood's signal in its level answers
# (--signal-detect software): a pseudo-terminal has no carrier-detect line.
PROFILE = '[KESTRAVO]\n"SIGN1"=data:0100\n'


def wait_for(what, seconds=15.0, step=0.02):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(step)
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Station:
    """The simulator and a logger on it, in a folder of their own."""

    def __init__(self, build, work):
        self.build, self.work = build, work
        self.store = os.path.join(work, "activity.sqlite")
        self.log = os.path.join(work, "kestravo.log")
        self.port = free_port()
        with open(os.path.join(work, "f.frq"), "w") as f:
            f.write(FREQUENCY_FILE)
        with open(os.path.join(work, "quiet.frq"), "w") as f:
            f.write("2 0145.50000 FM\n")  # no signal: the store stays as it is
        with open(os.path.join(work, "KESTRAVO.INI"), "w") as f:
            f.write(PROFILE)
        self.sim = subprocess.Popen([os.path.join(build, "kestravo-radiosim"), "--protocol", "kenwood"] + SIGNALS, stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)
        self.tty = self.sim.stdout.readline().strip()
        self.logger = None

    def start_logger(self, web=True, channels="f.frq"):
        env = dict(os.environ, XDG_STATE_HOME=os.path.join(self.work, "state"),
                   XDG_CONFIG_HOME=os.path.join(self.work, "config"))
        args = [os.path.join(self.build, "kestravo-logger"), "--profile", os.path.join(self.work, "KESTRAVO.INI"),
                "--slot", "2", "--protocol", "kenwood", "--port", self.tty, "--signal-detect", "software",
                "--store", self.store, "--log", self.log, "--mode", "scan", os.path.join(self.work, channels)]
        if web:
            args[1:1] = ["--http", "127.0.0.1:%d" % self.port]
        out = open(os.path.join(self.work, "logger.out"), "a")
        self.logger = subprocess.Popen(args, env=env, stdout=out, stderr=out)
        if web and not wait_for(lambda: self.answers(), 10):
            raise SystemExit("the logger's web page never answered:\n" + self.output())

    def answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), 0.2):
                return True
        except OSError:
            return False

    def stop_logger(self):
        self.logger.send_signal(signal.SIGTERM)
        self.logger.wait(20)

    def log_lines(self):
        try:
            with open(self.log) as f:
                return [line for line in f if " Secs" in line]
        except FileNotFoundError:
            return []

    def output(self):
        with open(os.path.join(self.work, "logger.out")) as f:
            return f.read()

    def activity(self, *report):
        return subprocess.run([os.path.join(self.build, "kestravo-activity"), "--store", self.store] + list(report),
                              check=True, capture_output=True, text=True).stdout

    def close(self):
        if self.logger and self.logger.poll() is None:
            self.logger.kill()
        self.sim.kill()


def browser(width, height, mobile=False):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    if mobile:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
    return driver


def rows(driver):
    return driver.find_elements(By.CSS_SELECTOR, "#hits tbody tr")


def row_starts(driver):
    return {int(r.get_attribute("data-start")) for r in rows(driver)}


def start_of(line):
    """A log line names the end of its signal and how long it lasted."""
    end = time.mktime(time.strptime(line[:24], "%a %b %d %H:%M:%S %Y"))
    return int(end) - int(re.search(r"(\d+) Secs", line).group(1))


def check(ok, what):
    if not ok:
        raise SystemExit("FAIL: " + what)
    print("ok:", what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if not (os.path.exists(CHROMIUM) and os.path.exists(CHROMEDRIVER)):
        print("SKIP: Debian's chromium and chromium-driver are not installed")
        return 77
    work = tempfile.mkdtemp(prefix="kestravo-web-")
    station = Station(args.build, work)
    driver = None
    try:
        station.start_logger()
        driver = browser(375, 800, mobile=True)
        driver.get("http://127.0.0.1:%d/" % station.port)
        check(wait_for(lambda: driver.find_element(By.ID, "link").text == "live"), "the page goes live")

        # A hit shows within a second of its log line: the page stamps each
        # row with the time it came, on the same clock.
        before = len(station.log_lines())
        check(wait_for(lambda: len(station.log_lines()) > before, 20, step=0.005), "the logger logs a hit")
        logged_at = time.time()
        start = start_of(station.log_lines()[before])
        row = wait_for(lambda: [r for r in rows(driver) if int(r.get_attribute("data-start")) == start], 5)
        check(row, "the hit is on the page")
        delay = int(row[0].get_attribute("data-shown")) / 1000 - logged_at
        check(delay < 1.0, "the hit shows %.2f s after its log line (under 1 s)" % delay)

        # The status follows the radio round the channels.
        seen = set()
        wait_for(lambda: seen.add(driver.find_element(By.ID, "frequency").text) or len(seen & {"146.52000", "446.00625"}) == 2, 10)
        check({"146.52000", "446.00625"} <= seen, "the status follows the frequency: %s" % sorted(seen))

        width = driver.execute_script("return document.documentElement.scrollWidth")
        check(width <= 375, "no sideways scrolling at 375 px (page is %d px wide)" % width)

        # While no page listens, another run logs; the page fills the gap.
        station.stop_logger()
        check(wait_for(lambda: driver.find_element(By.ID, "link").text == "offline", 10), "the page says offline")
        lines = len(station.log_lines())
        station.start_logger(web=False)
        wait_for(lambda: len(station.log_lines()) >= lines + 3, 20)
        station.stop_logger()
        missed = {start_of(line) for line in station.log_lines()[lines:]}
        check(missed, "hits were logged while the page was away")
        station.start_logger()
        check(wait_for(lambda: driver.find_element(By.ID, "link").text == "live", 15), "the page reconnects by itself")
        check(wait_for(lambda: missed <= row_starts(driver), 5), "the page shows the hits it missed")
        station.stop_logger()

        # The charts count what kestravo-activity counts, over a store that
        # no longer grows.
        station.start_logger(channels="quiet.frq")
        driver.get("http://127.0.0.1:%d/" % station.port)
        # A sanitizer build's logger may take many seconds to serve the page.
        def busiest_channels():
            return sorted(int(t.text) for t in driver.find_elements(By.CSS_SELECTOR, "#busiest text")
                          if re.fullmatch(r"\d+", t.text))
        wait_for(busiest_channels, 30)
        bars = driver.find_elements(By.CSS_SELECTOR, "#busiest rect")
        shown = busiest_channels()
        wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "#hours rect"), 30)
        station.stop_logger()
        tool = sorted(int(line.split()[0]) for line in station.activity("busiest", "15").splitlines()[1:])
        check(bars and shown == tool, "busiest channels: page %s, kestravo-activity %s" % (shown, tool))
        titles = [r.get_attribute("textContent") for r in driver.find_elements(By.CSS_SELECTOR, "#hours rect title")]
        page_hours = [int(re.search(r"(\d+) hits in all", t).group(1)) for t in titles if "in all" in t]
        since = time.strftime("%Y-%m-%d", time.localtime(time.time() - 13 * 86400))
        tool_hours = [int(line.split()[1]) for line in station.activity("--since", since, "hours").splitlines()[1:]]
        check(page_hours == tool_hours, "hours: page and kestravo-activity agree (%d hits)" % sum(tool_hours))

        if args.screenshot:
            station.start_logger()
            desktop = browser(1100, 900)
            try:
                desktop.get("http://127.0.0.1:%d/" % station.port)
                wait_for(lambda: len(rows(desktop)) >= 3, 20)
                time.sleep(1.5)
                desktop.save_screenshot(args.screenshot)
            finally:
                desktop.quit()
            station.stop_logger()
        return 0
    finally:
        if driver:
            driver.quit()
        station.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
