# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kestravo needs that are missing.
# Sourced by ./run and ./test.
KESTRAVO_PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
qt6-base-dev libgl-dev python3 python3-dbf shapelib libhamlib-utils \
xvfb xauth x11-apps netpbm xdotool pkg-config libsqlite3-dev libpq-dev postgresql \
libcivetweb-dev chromium chromium-driver python3-selenium"

# Packaging: dpkg-shlibdeps, the icon's pictures, and the checks of the desktop
# entry, the AppStream metadata and the manual pages.
KESTRAVO_PACKAGES="$KESTRAVO_PACKAGES dpkg-dev fakeroot librsvg2-bin desktop-file-utils appstream groff-base"

# Tests: CHIRP's Python modules, whose CSV driver checks the channel lists.
KESTRAVO_PACKAGES="$KESTRAVO_PACKAGES chirp"

install_missing_packages() {
    local missing=()
    for p in $KESTRAVO_PACKAGES "$@"; do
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
