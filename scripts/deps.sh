#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages Kestravo needs, in one table. Set "build": building and
# running the programs and making their package (./run installs these).
# Set "test": the tests, benchmarks and their tools (./test adds these).
# A new package is one more line. Sourced by ./run and ./test; run as
#   scripts/deps.sh build|test   one set, a package a line
#   scripts/deps.sh control      a debian/control source paragraph whose
#                                Build-Depends holds both sets, the test
#                                set marked <!nocheck>
KESTRAVO_DEPS="
# package           set    what for
cmake               build
ninja-build         build
g++                 build
pkg-config          build
qt6-base-dev        build  the window program (Qt Test comes with it)
libgl-dev           build  asked for by Qt 6 Gui's CMake files
libsqlite3-dev      build  the activity store, on one machine
libpq-dev           build  the activity store, in PostgreSQL
libcivetweb-dev     build  kestravo-logger's web page
libpulse-dev        build  recording: capture from a PulseAudio or PipeWire source
libsndfile1-dev     build  recording: FLAC and Opus files
libhamlib-dev       build  every receiver Hamlib drives
dpkg-dev            build  the package (cpack runs dpkg-shlibdeps)
librsvg2-bin        build  the icon's pictures
libgtest-dev        test   the tests
libgmock-dev        test
libbenchmark-dev    test   the benchmarks
clang               test   the sanitizer and fuzzing builds
libclang-rt-14-dev  test
python3             test   the end-to-end tests and the dBASE fixtures
python3-dbf         test
shapelib            test
libhamlib-utils     test   rigctl, against the simulated radio
xvfb                test   the program under a virtual X server
xauth               test
x11-apps            test
netpbm              test
xdotool             test
postgresql          test   a throwaway PostgreSQL server
systemd             test   systemd-analyze, for the logger's units
chromium            test   the logger's web page in a browser
chromium-driver     test
python3-selenium    test
pulseaudio          test   recording tests: a sound server with a null sink
pulseaudio-utils    test
sox                 test   recording tests: measuring the files
flac                test
ccache              test   the package's build reuses the test build's objects
fakeroot            test   the package test
lintian             test
devscripts          test   hardening-check
desktop-file-utils  test
appstream           test
groff-base          test
"

# The packages of the sets named, one a line.
kestravo_packages() {
    awk -v sets=" $* " 'NF && $1 !~ /^#/ && index(sets, " " $2 " ") { print $1 }' <<<"$KESTRAVO_DEPS"
}

# A debian/control source paragraph for building Kestravo.
kestravo_control() {
    local list
    list=$({
        kestravo_packages build
        kestravo_packages test | sed 's/$/ <!nocheck>/'
    } | paste -sd, | sed 's/,/,\n               /g')
    printf 'Source: kestravo\nSection: hamradio\nPriority: optional\n'
    printf 'Maintainer: Kestravo developers <developers@kestravo.org>\n'
    printf 'Build-Depends: %s\n' "$list"
    printf 'Rules-Requires-Root: no\n'
}

# Installs the packages of the sets named (default: build) that are missing.
install_missing_packages() {
    local missing=()
    for p in $(kestravo_packages "${@:-build}"); do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || {
        # Optional tools (rigctl, python3-dbf) may be absent from a mirror;
        # their tests skip themselves. The rest must be there.
        for p in "${missing[@]}"; do
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p" ||
                echo "warning: could not install $p"
        done
    }
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
    build | test) kestravo_packages "$1" ;;
    control) kestravo_control ;;
    *)
        echo "usage: scripts/deps.sh build|test|control" >&2
        exit 2
        ;;
    esac
fi
