#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one command on a private Xorg server with the dummy video driver and
# ends the server afterwards. Unlike Xvfb, whose only RandR output is
# "screen", the dummy driver has outputs DUMMY0, DUMMY1, ...: GTK (and so
# xfdesktop) sees a monitor only where an output drives it, and RandR
# monitors without an output are invisible to it. $KELVO_XORG_MONITORS (for
# example "1280x800 1024x768") gives one output per entry, left to right,
# top-aligned. Xorg needs root here; without it the command is not run and
# the script says so and exits 77, which CTest counts as skipped.
set -u
if [ "$(id -u)" -ne 0 ]; then
    echo "with-xorg-dummy: Xorg with the dummy driver needs root; skipped" >&2
    exit 77
fi
. "$(dirname "$0")/x-server.sh"
monitors="${KELVO_XORG_MONITORS:-1280x800 1024x768}"
monitors_box KELVO_XORG_MONITORS "$monitors"
tmp=$(mktemp -d)
cat >"$tmp/xorg.conf" <<CONF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam $(((width * height * 4 + 1023) / 1024 + 4096))
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual $width $height
    EndSubSection
EndSection
CONF
Xorg -config "$tmp/xorg.conf" -noreset -nolisten tcp -logfile "$tmp/xorg.log" -displayfd 3 \
    3>"$tmp/display" >"$tmp/xorg.out" 2>&1 &
xorg=$!
end_server_on_exit "$xorg" "$tmp"
wait_for_display Xorg "$xorg" "$tmp/display" "$tmp/xorg.out"
export DISPLAY=":$(cat "$tmp/display")"

# A mode of each size (the timings only need to fit the dummy's clock), on
# DUMMY0, DUMMY1, ... in turn.
set_outputs() {
    local x=0 n=0 m w h mode
    local args=()
    for m in $monitors; do
        w=${m%x*}
        h=${m#*x}
        mode="kelvo-${w}x${h}"
        if ! xrandr | grep -q "^  *$mode "; then
            xrandr --newmode "$mode" $(((w + 160) * (h + 30) * 60 / 1000000 + 1)) \
                "$w" $((w + 48)) $((w + 80)) $((w + 160)) "$h" $((h + 3)) $((h + 9)) $((h + 30)) || return 1
        fi
        xrandr --addmode "DUMMY$n" "$mode" || return 1
        args+=(--output "DUMMY$n" --mode "$mode" --pos "${x}x0")
        x=$((x + w))
        n=$((n + 1))
    done
    xrandr --fb "${width}x${height}" "${args[@]}" || return 1
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $n" ]
}
if ! set_outputs; then
    echo "with-xorg-dummy: the monitors \"$monitors\" could not be set:" >&2
    xrandr --listmonitors >&2
    exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
