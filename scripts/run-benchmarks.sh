#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Kelvo's benchmarks from a build directory; each prints Markdown tables.
# Those that need an X display get a private Xvfb each, so that their windows
# never appear on the desktop in use and every run sees the same screen. A
# benchmark that fails (a case that shows no picture, a setter that fails)
# does not hide the ones after it: the run goes on and fails at the end.
set -eu
build=${1:-build}
scripts=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=""
# run NAME COMMAND...: notes NAME when COMMAND fails.
run() {
    name=$1
    shift
    "$@" || failed="$failed $name"
}
for b in bench_profile bench_dibreader; do
    run "$b" "$build/bench/$b" "$work"
done
# Without a runtime directory Qt warns on every start, in the middle of the tables.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 0700 "$work/runtime"
    XDG_RUNTIME_DIR="$work/runtime"
    export XDG_RUNTIME_DIR
fi
# The preview and the apply of bitmaps, JPEGs and PNGs up to 8000x6000
# (a 144 MB bitmap and a 100 MB PNG among them, written in $work).
run bench_preview "$scripts/with-xvfb.sh" "$build/bench/bench_preview" "$work"
run bench_startup "$scripts/with-xvfb.sh" "$build/bench/bench_startup" "$work" "$build/kelvo"
run bench_wallpaper env KELVO_XVFB_SCREEN=1920x1080x24 "$scripts/with-xvfb.sh" "$build/bench/bench_wallpaper" \
    "$work" "$build/kelvo-desktop"
# Every format kelvo-desktop may meet, beside the floor setter and feh, per
# screen size; the pictures (up to 8000x6000, 140 MB) are made once for both.
for screen in 1920x1080x24 3840x2160x24; do
    run "bench_formats($screen)" env KELVO_XVFB_SCREEN=$screen "$scripts/with-xvfb.sh" \
        "$build/bench/bench_formats" "$work" "$work/formats" "$build/kelvo-desktop" "$build/bench/floorsetter"
done
# kelvo-desktop's set time on the X root against the bitmap's size (up to a
# 300 MB file, written in $work and deleted after its row), per screen size.
for screen in 1920x1080x24 3840x2160x24; do
    run "bench_setcurve($screen)" env KELVO_XVFB_SCREEN=$screen "$scripts/with-xvfb.sh" \
        "$build/bench/bench_setcurve" "$work" "$build/kelvo-desktop"
done
# kelvo-desktop on the X root, xfdesktop and GNOME's settings, each in a private
# session on this display; a desktop that cannot be set says why in its row.
for screen in 1920x1080x24 3840x2160x24; do
    run "bench_desktops($screen)" env KELVO_XVFB_SCREEN=$screen "$scripts/with-xvfb.sh" \
        "$build/bench/bench_desktops" "$work" "$build/kelvo-desktop"
done
if [ -n "$failed" ]; then
    echo "run-benchmarks: failed:$failed" >&2
    exit 1
fi
