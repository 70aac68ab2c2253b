# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes service-database fixtures with python3-dbf, a dBASE writer that owes
nothing to Kestravo, into the directory named by the first argument."""
import os
import sys

import dbf


def table(directory, name, layout, rows, deleted=()):
    t = dbf.Table(os.path.join(directory, name), layout, dbf_type="db3")
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    for n in deleted:
        dbf.delete(t[n])
    t.close()


def main(directory):
    services = [
        ("146.52000", "National calling", "ARRL"),
        ("145.00000", "Repeater input", ""),
        ("146.52000", "Second on the same frequency", ""),
        ("155.34000", "", "blank description"),
        ("453.10000", "Removed service", ""),
        ("462.56250", "FRS 1", ""),
    ]
    table(directory, "services.dbf", "FREQUENCY C(10); DESCRIPT C(40); AGENCY C(20)", services, deleted=[4])
    table(directory, "numeric.dbf", "FREQUENCY N(11,5); DESCRIPT C(30)",
          [(121.5, "Air distress"), (156.8, "Marine 16")])
    table(directory, "wide.dbf", "FREQUENCY C(10); DESCRIPT C(100)",
          [("027.18500", "".join(chr(ord("A") + i % 26) for i in range(100)))])
    table(directory, "empty.dbf", "FREQUENCY C(10); DESCRIPT C(40)", [])
    table(directory, "nodesc.dbf", "FREQUENCY C(10); NAME C(40)", [("146.52000", "Calling")])
    # DESCRIPT starting at byte 49 of the record is still read, at 56 not.
    table(directory, "desc49.dbf", "NOTES C(38); FREQUENCY C(10); DESCRIPT C(40)",
          [("", "146.52000", "Just in reach")])
    table(directory, "desc56.dbf", "NOTES C(45); FREQUENCY C(10); DESCRIPT C(40)",
          [("", "146.52000", "Out of reach")])


if __name__ == "__main__":
    main(sys.argv[1])
