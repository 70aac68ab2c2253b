#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The logger's systemd units: both pass `systemd-analyze verify` as installed
# (the user unit from ~/.local/bin, the system unit from /usr/bin) and score
# under 4 in `systemd-analyze security`.
# Usage: systemd_units_test.sh BUILD_DIR SOURCE_DIR. Exit 77: skipped.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
logger="$build/kestravo-logger"
limit=4

if ! command -v systemd-analyze >/dev/null; then
    echo "SKIPPED: no systemd-analyze (Debian package systemd)"
    exit 77
fi
[ -x "$logger" ] || { echo "no $logger"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A user manager of our own: a home with the logger where --prefix ~/.local
# puts it, and a runtime folder.
home="$scratch/home"
mkdir -p "$home/.local/bin" "$home/kestravo" "$scratch/run"
chmod 700 "$scratch/run"
ln -s "$logger" "$home/.local/bin/kestravo-logger"
# The system unit as installed, with the program where this build has it.
mkdir "$scratch/system"
sed "s#/usr/bin/kestravo-logger#$logger#" "$source/examples/kestravo-logger-system.service" \
    >"$scratch/system/kestravo-logger.service"

as_user() { env HOME="$home" XDG_RUNTIME_DIR="$scratch/run" "$@"; }

# A sandbox without a manager cannot run the checks at all: say so, skip.
if ! as_user systemd-analyze security --offline=true --user "$source/examples/kestravo-logger.service" \
    >"$scratch/probe" 2>&1 && ! grep -q "Overall exposure" "$scratch/probe"; then
    echo "SKIPPED: systemd-analyze cannot run here:"
    cat "$scratch/probe"
    exit 77
fi

failed=0
check() {
    local what=$1
    shift
    if ! out=$("$@" 2>&1); then
        echo "FAIL: $what"
        echo "$out"
        failed=1
    elif [ -n "$out" ]; then
        echo "FAIL: $what warns"
        echo "$out"
        failed=1
    fi
}
# The manual pages are checked by the package test, not here.
check "verify the user unit" as_user systemd-analyze verify --man=no --user "$source/examples/kestravo-logger.service"
check "verify the system unit" systemd-analyze verify --man=no "$scratch/system/kestravo-logger.service"

score() {
    "$@" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p'
}
for unit in user system; do
    if [ $unit = user ]; then
        level=$(score as_user systemd-analyze security --offline=true --user "$source/examples/kestravo-logger.service")
    else
        level=$(score systemd-analyze security --offline=true "$scratch/system/kestravo-logger.service")
    fi
    if [ -z "$level" ] || ! awk -v l="$level" -v max=$limit 'BEGIN { exit !(l < max) }'; then
        echo "FAIL: the $unit unit's exposure level is ${level:-unknown}, not under $limit"
        failed=1
    else
        echo "$unit unit: exposure level $level"
    fi
done
exit $failed
