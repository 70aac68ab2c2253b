#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a built tree, installs it with dpkg into a
# scratch root, and checks what it put there: every program answers --help
# without a display, and the desktop entry, AppStream metadata, icon and
# manual pages are in place and well formed.
#   deb_test.sh BUILD_DIR SOURCE_DIR "PROGRAM;PROGRAM;..."
set -euo pipefail
build=$1
source=$2
IFS=';' read -r -a programs <<<"$3"
app=org.kestravo.Kestravo

work=$(mktemp -d "${TMPDIR:-/tmp}/kestravo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack did not make the package"; }
debs=("$work"/out/kestravo_*.deb)
[ -f "${debs[0]}" ] || fail "no kestravo_*.deb in the cpack output"
deb=${debs[0]}

# Its control fields: the Qt widgets run-time and the C++ libraries come in
# through dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6; do
    [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = kestravo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = hamradio ] || fail "section"

# Every dependency is known to this Debian: installed here (the programs run
# against it below) or available to apt.
IFS=',' read -r -a deps <<<"$depends"
for dep in "${deps[@]}"; do
    name=$(sed -E 's/^ *//; s/[ (|].*//' <<<"$dep")
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed" ||
        apt-cache show "$name" >/dev/null 2>&1 || fail "unknown dependency $name"
done

# Install into a scratch root with its own, empty package database. The
# dependencies are not in that database, so they are not asked for there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
"${as_root[@]}" dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-depends --force-script-chrootless \
    -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not install the package"; }
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}\n' kestravo | grep -qx "install ok installed" ||
    fail "dpkg does not list kestravo as installed"
usr=$root/usr

# Every program of the build is there and answers --help, without a display.
[ ${#programs[@]} -ge 3 ] || fail "fewer programs than expected: ${programs[*]}"
for program in "${programs[@]}"; do
    exe=$usr/bin/$program
    [ -x "$exe" ] || fail "$program is not installed"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$exe" --help 2>&1) ||
        fail "$program --help failed: $out"
    [[ $out == *Usage:* || $out == *usage:* ]] || fail "$program --help printed no usage: $out"
done
for program in kestravo kestravo-radio kestravo-radiosim kestravo-logger kestravo-activity kestravo-channels; do
    [[ " ${programs[*]} " == *" $program "* ]] || fail "$program is not among the installed programs"
done

# The installed program starts (on Qt's offscreen screen), keeps its files
# under the state and config folders, none in the folder it was started
# from, and ends normally on SIGTERM as on a desktop logout.
run=$work/run
mkdir -p "$run/cwd"
(
    cd "$run/cwd"
    export HOME=$run/home XDG_CONFIG_HOME=$run/config XDG_STATE_HOME=$run/state QT_QPA_PLATFORM=offscreen
    exec "$usr/bin/kestravo" "$usr/share/doc/kestravo/examples/public-channels.frq"
) >"$work/kestravo.log" 2>&1 &
pid=$!
for _ in $(seq 50); do [ -f "$run/state/kestravo/debug.dat" ] && break; sleep 0.1; done
sleep 1
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { cat "$work/kestravo.log"; fail "the installed kestravo ended with status $status"; }
[ -f "$run/state/kestravo/debug.dat" ] || fail "no debug.dat in the state folder"
[ -f "$run/config/kestravo/KESTRAVO.INI" ] || fail "no profile written"
[ -z "$(ls -A "$run/cwd")" ] || fail "files in the working folder: $(ls -A "$run/cwd")"

# Desktop entry, metadata, icons.
desktop=$usr/share/applications/$app.desktop
metainfo=$usr/share/metainfo/$app.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no AppStream metadata"
[ -f "$usr/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "no scalable icon"
grep -qx "Icon=$app" "$desktop" || fail "the desktop entry names another icon"
grep -q "^Exec=kestravo " "$desktop" || fail "the desktop entry starts something else"
if command -v rsvg-convert >/dev/null; then
    for size in 16 32 48 256; do
        [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$app.png" ] || fail "no ${size}x${size} icon"
    done
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry not valid"
fi
mime=$usr/share/mime/packages/$app.xml
[ -f "$mime" ] || fail "no type for frequency files"
if command -v update-mime-database >/dev/null; then
    update-mime-database "$usr/share/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "type not valid"; }
    grep -q "application/x-kestravo-frequencies:\*\.frq" "$usr/share/mime/globs2" || fail "*.frq is not a frequency file"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$work/as.log" 2>&1 || { cat "$work/as.log"; fail "metadata not valid"; }
fi

# A manual page for each command, which groff formats without a warning.
for page in "$usr"/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
for program in kestravo kestravo-radio kestravo-radiosim kestravo-logger kestravo-activity kestravo-channels; do
    [ -f "$usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done

# The examples and the README.
[ -f "$usr/share/doc/kestravo/examples/public-channels.frq" ] || fail "no example frequency file"
[ -f "$usr/share/doc/kestravo/README.md" ] || fail "no README"

echo "package ok: $(basename "$deb"), $(find "$root" -type f | wc -l) files"
