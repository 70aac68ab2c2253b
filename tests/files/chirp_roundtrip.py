#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""CHIRP's own generic CSV driver against kestravo-channels, both ways.

1. kestravo-channels exports a frequency file; CHIRP's driver loads the CSV
   and every field both programs keep must match.
2. CHIRP's driver writes a CSV; kestravo-channels imports it and the
   frequency file must hold every field both programs keep.

Exits 77 (skipped) when CHIRP's Python modules (Debian package chirp) are
not installed.
"""
import argparse
import os
import subprocess
import sys
import tempfile

try:
    from chirp import chirp_common
    from chirp.drivers import generic_csv
except ImportError as e:
    print("skipped: CHIRP's Python modules cannot be imported (install Debian's chirp package): %s" % e)
    sys.exit(77)

# Kestravo's modulation names and CHIRP's modes, both ways.
TO_CHIRP = {"FM": "FM", "FMn": "NFM", "FMw": "WFM", "AM": "AM", "LSB": "LSB", "USB": "USB", "CW": "CW",
            "FSK": "FSK", "???": "Auto"}
# pl_string index of the tones used here.
TONE_INDEX = {114.8: 17, 100.0: 13, 67.0: 1}


def load_with_chirp(path):
    radio = generic_csv.CSVRadio(None)
    try:
        radio.load(path)
    except ValueError:
        # Older drivers open the file with the mode "rU", which Python 3.11
        # refuses; their reading itself is the same.
        radio._blank()
        with open(path, newline="") as f:
            radio._load(f)
    return {m.number: m for m in radio.memories if not m.empty}


def tool(build, *args):
    run = subprocess.run([os.path.join(build, "kestravo-channels")] + list(args), capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("kestravo-channels %s failed (%d):\n%s%s" % (" ".join(args), run.returncode, run.stdout, run.stderr))
    return run.stdout


def frq_channels(path):
    """Channel lines of a frequency file: number -> (MHz text, mode, PL, valid, description)."""
    channels = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or not words[0].isdigit():
                continue
            pl = int(float(words[9]))
            valid = words[13] == "VALID"
            desc = line.split(None, 16)[16].strip() if len(words) > 16 else ""
            channels[int(words[0])] = (words[1], words[2], pl, valid, desc)
    return channels


def check(what, got, expected, failures):
    if got != expected:
        failures.append("%s: got %r, expected %r" % (what, got, expected))


def kestravo_to_chirp(build, tmp, failures):
    frq = os.path.join(tmp, "out.frq")
    # channel, MHz, mode, PL index, valid, description
    rows = [(0, "0146.52000", "FM", 0, True, "Calling"),
            (1, "0154.43000", "FMn", 17, True, "Police, main"),
            (2, "0162.55000", "FMw", 0, True, "Weather"),
            (3, "0118.10000", "AM", 0, False, "Tower"),
            (4, "0007.07400", "USB", 0, True, "FT8"),
            (5, "0003.57300", "LSB", 0, True, ""),
            (6, "0010.10000", "CW", 0, True, "CW"),
            (7, "0014.08000", "FSK", 13, True, "RTTY"),
            (9999, "1296.00001", "AM", 0, True, "Last")]
    with open(frq, "w") as f:
        for ch, mhz, mode, pl, valid, desc in rows:
            f.write("%03d %s %s 0 0 S00 TSTAMP 0 PL %d 0 0 NORESUME %s NOANTEN NODELAY %s\n"
                    % (ch, mhz, mode, pl, "VALID" if valid else "NOTVALID", desc))
    csv = os.path.join(tmp, "out.csv")
    tool(build, "export", "chirp", csv, "--frq", frq)
    mems = load_with_chirp(csv)
    check("memories CHIRP loaded", sorted(mems), [r[0] for r in rows], failures)
    for ch, mhz, mode, pl, valid, desc in rows:
        m = mems.get(ch)
        if m is None:
            continue
        where = "channel %d" % ch
        check(where + " frequency", m.freq, int(round(float(mhz) * 1e6)), failures)
        check(where + " mode", m.mode, TO_CHIRP[mode], failures)
        check(where + " name", m.name, desc, failures)
        check(where + " skip", m.skip, "" if valid else "S", failures)
        tone = [t for t, i in TONE_INDEX.items() if i == pl]
        check(where + " tone mode", m.tmode, "TSQL-R" if tone else "", failures)
        if tone:
            check(where + " tone", m.ctone, tone[0], failures)


def chirp_to_kestravo(build, tmp, failures):
    # (freq Hz, name, comment, mode, tone mode, tone, skip) -> expected
    # (MHz text, modulation, PL index, valid, description)
    cases = [((146520000, "Calling", "simplex", "FM", "", 88.5, ""), ("0146.52000", "FM", 0, True, "Calling - simplex")),
             ((154430000, "Police, main", "", "NFM", "TSQL-R", 114.8, ""), ("0154.43000", "FMn", 17, True, "Police, main")),
             ((162550000, "NOAA", "", "WFM", "TSQL", 100.0, ""), ("0162.55000", "FMw", 0, True, "NOAA")),
             ((118100000, "Tower", "", "AM", "", 88.5, "S"), ("0118.10000", "AM", 0, False, "Tower")),
             ((7074000, "", "FT8", "USB", "", 88.5, ""), ("0007.07400", "USB", 0, True, "FT8")),
             ((3573000, "LSB", "", "LSB", "", 88.5, ""), ("0003.57300", "LSB", 0, True, "LSB")),
             ((10100000, "CW", "", "CW", "", 88.5, ""), ("0010.10000", "CW", 0, True, "CW")),
             ((14080000, "RTTY", "", "RTTY", "", 88.5, ""), ("0014.08000", "FSK", 0, True, "RTTY")),
             ((446006250, "Digital", "", "DMR", "", 88.5, ""), ("0446.00625", "???", 0, True, "Digital"))]
    radio = generic_csv.CSVRadio(None)
    radio._blank()
    for number, (case, _) in enumerate(cases):
        freq, name, comment, mode, tmode, tone, skip = case
        m = chirp_common.Memory()
        m.number = number
        m.freq = freq
        m.name = name
        m.comment = comment
        m.mode = mode
        m.tmode = tmode
        m.ctone = tone
        m.skip = skip
        radio.set_memory(m)
    csv = os.path.join(tmp, "chirp.csv")
    radio.save(csv)
    frq = os.path.join(tmp, "in.frq")
    out = tool(build, "import", "chirp", csv, "--frq", frq)
    channels = frq_channels(frq)
    check("channels imported", sorted(channels), list(range(len(cases))), failures)
    for number, (_, expected) in enumerate(cases):
        check("channel %d" % number, channels.get(number), expected, failures)
    check("bank", "Scan bank 0 \"chirp.csv\": channels 0 to %d" % (len(cases) - 1) in out, True, failures)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        kestravo_to_chirp(args.build, tmp, failures)
        chirp_to_kestravo(args.build, tmp, failures)
    for f in failures:
        print("FAIL " + f)
    if failures:
        sys.exit(1)
    print("CHIRP round trips: all fields match")


if __name__ == "__main__":
    main()
