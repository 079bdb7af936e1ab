#!/bin/sh
# Installs the Debian packages Kelvo needs to build, run and test, and only
# those that are missing; with "bench" also the wallpaper setters that the
# benchmarks compare Kelvo with. As root (or with passwordless sudo) it uses
# apt-get; otherwise it prints the one command to run and fails.
set -eu

PACKAGES="cmake g++ make pkg-config qt6-base-dev libx11-dev libx11-xcb-dev libxext-dev xvfb xauth x11-apps xdotool \
fonts-dejavu-core fonts-ipafont-gothic fonts-ipafont-mincho"
if [ "${1:-}" = bench ]; then
    PACKAGES="$PACKAGES feh hsetroot"
fi

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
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
    echo "Kelvo needs packages that are not installed. Run:" >&2
    echo "  sudo apt-get update && sudo $apt_cmd" >&2
    exit 1
fi
