#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's screenshots (docs/*.png) on a private 1280x1024 Xvfb:
# the main window with a bitmap placed, the About window, and the desktop
# after applying. Run from the repository after `make build`.
set -eu
build=${1:-build}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/kelvo-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$repo/docs" "$work/windows" "$work/runtime"
chmod 0700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb \
    "$repo/scripts/with-xvfb.sh" "$build/tools/kelvo-screenshots" "$work/windows" "$repo/docs"
