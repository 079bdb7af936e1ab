#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kelvo needs, by purpose, and only those that
# are missing:
#   install-deps.sh [run]  building and running Kelvo
#   install-deps.sh test   and the desktops and tools the test suite starts
#   install-deps.sh bench  and the wallpaper setters the benchmarks compare with
#   install-deps.sh fuzz   and clang with libFuzzer, for make fuzz
#   install-deps.sh deb    and Debian's packaging tools, for make deb
#   install-deps.sh package  and what make test-package checks the package with
# As root (or with passwordless sudo) it uses apt-get; otherwise it prints the
# one command to run and fails.
set -eu

RUN="cmake g++ make pkg-config qt6-base-dev libx11-dev libx11-xcb-dev libxext-dev libxrandr-dev libxinerama-dev libxres-dev \
zlib1g-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev qt6-svg-dev libglib2.0-dev qt6-image-formats-plugins qt6-translations-l10n fonts-dejavu-core fonts-ipafont-gothic fonts-ipafont-mincho"
# Pictures' colour profiles.
RUN="$RUN liblcms2-dev"
# HEIF, HEIC and AVIF pictures.
RUN="$RUN libheif-dev"
# The wlroots compositors' outputs: the Wayland client library and the
# protocols its code is generated from.
RUN="$RUN libwayland-dev wayland-protocols"
# The suites' displays and window manager, and every desktop a backend
# speaks to, each started by the tests on their own display and bus.
TEST="xvfb xauth x11-apps x11-xserver-utils xdotool dbus dbus-x11 at-spi2-core openbox \
libglib2.0-bin dconf-service dconf-gsettings-backend dconf-cli gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common \
xfconf xfdesktop4 xfwm4 xserver-xorg-core xserver-xorg-video-dummy pcmanfm-qt pcmanfm sway swaybg grim xwayland gnome-shell gnome-screenshot \
fluxbox i3-wm nemo \
plasma-workspace plasma-desktop kwin-x11 qdbus-qt5 qt6-wayland imagemagick webp librsvg2-bin \
desktop-file-utils appstream man-db groff-base clang-format devscripts"
# JPEG XL; cjxl and djxl make the suites' fixtures and their reference decode.
RUN="$RUN libjxl-dev"
TEST="$TEST libjxl-tools"
# A CMYK colour profile the picture tests convert with (Ghostscript's).
TEST="$TEST libgs-common"
# The HEIF suite makes its fixtures with heif-enc and avifenc and compares with
# heif-convert and avifdec.
TEST="$TEST libheif-examples libavif-bin"
# A Qt desktop user's platform theme, its colour schemes and fonts.
TEST="$TEST qt6ct"
# Plasma on Wayland: kwin_wayland, Qt 5's Wayland platform for plasmashell, and
# spectacle to read its screen back.
TEST="$TEST kwin-wayland qtwayland5 kde-spectacle"
BENCH="feh hsetroot"
# libFuzzer comes with clang's runtime libraries.
FUZZ="clang libclang-rt-14-dev llvm"
# CPack's DEB generator strips with binutils, finds the programs with file and
# their libraries' packages with dpkg-shlibdeps (dpkg-dev).
DEB="dpkg-dev file binutils"
# The package's checker and the Debian 12 system it is installed into.
PACKAGE="lintian debootstrap zstd devscripts"

case "${1:-run}" in
    run) PACKAGES="$RUN" ;;
    test) PACKAGES="$RUN $TEST" ;;
    bench) PACKAGES="$RUN $TEST $BENCH" ;;
    fuzz) PACKAGES="$RUN $FUZZ" ;;
    deb) PACKAGES="$RUN $DEB" ;;
    package) PACKAGES="$RUN $DEB $PACKAGE" ;;
    *) echo "install-deps.sh: unknown set \"$1\" (run, test, bench, fuzz, deb or package)" >&2; exit 2 ;;
esac

# One query for all of them: what dpkg lists as installed, the rest missing.
# shellcheck disable=SC2086
installed=$(dpkg-query -W -f='${Package} ${Status}\n' $PACKAGES 2>/dev/null | sed -n 's/ install ok installed$//p' || true)
missing=""
for p in $PACKAGES; do
    if ! printf '%s\n' "$installed" | grep -qx -- "$p"; then missing="$missing $p"; fi
done

[ -z "$missing" ] && exit 0

apt_cmd="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
else
    echo "Kelvo needs packages that are not installed. Run, with sudo:" >&2
    echo "  sudo apt-get update && sudo $apt_cmd" >&2
    echo "or as root, with su:" >&2
    echo "  su -c 'apt-get update && $apt_cmd'" >&2
    exit 1
fi
