#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a built tree and checks it as a
# distribution would: lintian, hardening-check on every program, the
# AppStream metadata, desktop entry and manual pages; then installs it with
# dpkg into a scratch root, where every program answers --version and
# --help without a display and the program starts. Also: every source file
# names its licence, and the build dependencies of scripts/deps.sh are a
# valid Build-Depends list that this machine satisfies.
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
mapfile -t programs <"$build/package/programs"
version=$(cat "$build/package/version") # upstream-revision
upstream=${version%-*}
app=org.kestravo.Kestravo

work=$(mktemp -d "${TMPDIR:-/tmp}/kestravo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every source file starts with its licence (after a #! line).
while IFS= read -r file; do
    head -2 "$source/$file" | grep -q "SPDX-License-Identifier: GPL-3.0-or-later" ||
        fail "$file does not start with the SPDX licence line"
done < <(cd "$source" && find CMakeLists.txt run test cmake scripts src tools tests bench fuzz -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cmake' -o -name '*.py' -o -name '*.sh' -o -name CMakeLists.txt \
    -o -perm -u+x \) ! -name '*.dbf' ! -path '*/seeds/*' ! -path '*/__pycache__/*' | sort)

# The build dependencies: one table (scripts/deps.sh) gives the Build-Depends
# list, which dpkg reads and finds installed here, and the README's lists.
{
    bash "$source/scripts/deps.sh" control
    printf '\nPackage: kestravo\nArchitecture: any\nDescription: test\n test\n'
} >"$work/control"
dpkg-checkbuilddeps "$work/control" || fail "the Build-Depends of scripts/deps.sh control are not met"
for set in build test; do
    for p in $(bash "$source/scripts/deps.sh" $set); do
        grep -q -- "\`$p\`" "$source/README.md" || fail "README.md does not list $p ($set set of scripts/deps.sh)"
    done
done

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
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"

# The copyright file names the licence of every library linked.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/kestravo/copyright)
grep -q "^License: GPL-3+" <<<"$copyright" || fail "copyright: no GPL-3+"
for lib in $(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<<"$depends"); do
    grep -q "\b$lib\b" <<<"$copyright" || fail "copyright does not name the licence of $lib"
done

# lintian: no error, no warning, no hardening tag.
lintian --pedantic --info --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
if grep -E "^[EW]: |hardening" "$work/lintian.log"; then
    fail "lintian"
fi

# Every program is hardened. Control-flow protection is built in, but
# Debian 12's own C start-up files carry no such mark, so no program linked
# there is marked as a whole and that one check is left out.
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
for program in "${programs[@]}"; do
    hardening-check --nocfprotection "$unpacked/usr/bin/$program" >"$work/hardening.log" 2>&1 ||
        { cat "$work/hardening.log"; fail "hardening-check $program"; }
done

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

# Every program of the build is there and answers --version and --help,
# without a display.
[ ${#programs[@]} -ge 3 ] || fail "fewer programs than expected: ${programs[*]}"
for program in "${programs[@]}"; do
    exe=$usr/bin/$program
    [ -x "$exe" ] || fail "$program is not installed"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$exe" --help 2>&1) ||
        fail "$program --help failed: $out"
    [[ $out == *Usage:* || $out == *usage:* ]] || fail "$program --help printed no usage: $out"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$exe" --version 2>&1) ||
        fail "$program --version failed: $out"
    [ "$(head -1 <<<"$out")" = "$program $upstream" ] || fail "$program --version: $out"
    grep -q "GPL version 3 or later" <<<"$out" || fail "$program --version names no licence: $out"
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
for size in 16 32 48 256; do
    [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$app.png" ] || fail "no ${size}x${size} icon"
done
desktop-file-validate "$desktop" || fail "desktop entry not valid"
mime=$usr/share/mime/packages/$app.xml
[ -f "$mime" ] || fail "no type for frequency files"
if command -v update-mime-database >/dev/null; then
    update-mime-database "$usr/share/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "type not valid"; }
    grep -q "application/x-kestravo-frequencies:\*\.frq" "$usr/share/mime/globs2" || fail "*.frq is not a frequency file"
fi
# Valid to the pedantic level; the one note left is the capital letter of
# the id's last part, which the desktop's reverse-DNS names keep.
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/as.log" 2>&1 || { cat "$work/as.log"; fail "metadata not valid"; }
if grep -E "^[EWIP]: " "$work/as.log" | grep -v "cid-contains-uppercase-letter"; then
    fail "appstreamcli validate --pedantic"
fi
# It names every program, this release and the licence.
provided=$(grep -o "<binary>[^<]*</binary>" "$metainfo" | sed -E 's/<\/?binary>//g' | sort | paste -sd' ')
[ "$provided" = "$(printf '%s\n' "${programs[@]}" | sort | paste -sd' ')" ] ||
    fail "the metadata provides $provided, the package holds ${programs[*]}"
grep -q "<release version=\"$upstream\"" "$metainfo" || fail "the metadata has no release $upstream"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "the metadata's licence"

# The changelog's last entry is this version and names every program.
changelog=$(zcat "$usr/share/doc/kestravo/changelog.Debian.gz")
[[ $(head -1 <<<"$changelog") == "kestravo ($version) "* ]] || fail "changelog: $(head -1 <<<"$changelog"), not $version"
for program in "${programs[@]}"; do
    grep -q "\b$program\b" <<<"$changelog" || fail "the changelog does not name $program"
done

# A manual page for each command, which groff formats without a warning.
for page in "$usr"/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
for program in "${programs[@]}"; do
    [ -f "$usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done

# The examples, and the user's README with every picture it shows.
doc=$usr/share/doc/kestravo
[ -f "$doc/examples/public-channels.frq" ] || fail "no example frequency file"
[ -f "$doc/README.md" ] || fail "no README"
for picture in $(grep -o '!\[[^]]*\]([^)]*)' "$doc/README.md" | sed -E 's/.*\((.*)\)/\1/'); do
    [ -f "$doc/$picture" ] || fail "the README shows $picture, which is not in $doc"
done

echo "package ok: $(basename "$deb"), $(find "$root" -type f | wc -l) files"
