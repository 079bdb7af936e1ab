#!/bin/bash
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one command on a private Xvfb display and ends the server afterwards,
# whatever the command's outcome. -noreset keeps the display (and its root
# window) alive when the last client disconnects. $KELVO_XVFB_SCREEN sets the
# screen (WIDTHxHEIGHTxDEPTH, 1280x1024x24 by default).
#
# $KELVO_XVFB_MONITORS (for example "1280x800 1024x768") gives the display
# several monitors instead: one screen wide enough for them side by side, left
# to right in the order given and top-aligned, each made a RandR monitor of its
# own (named Virtual-1, Virtual-2, ...), so that Qt, GTK and the desktops see
# monitors of those sizes. $KELVO_XVFB_SCREEN is then ignored.
#
# $KELVO_WM=openbox runs the command under openbox, started on the display
# once it is up and ended with it: focus, transients, frames and taskbar
# hints only show under a real window manager.
set -u
. "$(dirname "$0")/x-server.sh"
screen="${KELVO_XVFB_SCREEN:-1280x1024x24}"
if [ -n "${KELVO_XVFB_MONITORS:-}" ]; then
    monitors_box KELVO_XVFB_MONITORS "$KELVO_XVFB_MONITORS"
    screen="${width}x${height}x24"
fi
tmp=$(mktemp -d)
Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 "$screen" >"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
end_server_on_exit "$xvfb" "$tmp"
wait_for_display Xvfb "$xvfb" "$tmp/display" "$tmp/xvfb.log"

# Replaces Xvfb's one whole-screen monitor with one per entry of
# $KELVO_XVFB_MONITORS. The first takes over Xvfb's output ("screen"); the
# others have none, which RandR allows for monitors. Physical sizes are at
# 96 dpi, as RandR gives Xvfb's own monitor.
set_monitors() {
    local x=0 n=0 output=screen m w h
    for m in $KELVO_XVFB_MONITORS; do
        w=${m%x*}
        h=${m#*x}
        n=$((n + 1))
        xrandr --setmonitor "Virtual-$n" "$w/$(((w * 254 + 480) / 960))x$h/$(((h * 254 + 480) / 960))+$x+0" "$output" >/dev/null || return 1
        x=$((x + w))
        output=none
    done
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $n" ]
}
if [ -n "${KELVO_XVFB_MONITORS:-}" ] && ! DISPLAY=":$(cat "$tmp/display")" set_monitors; then
    echo "with-xvfb: the monitors \"$KELVO_XVFB_MONITORS\" could not be set:" >&2
    DISPLAY=":$(cat "$tmp/display")" xrandr --listmonitors >&2
    exit 1
fi

# Starts openbox with its stock configuration and no session manager, and
# waits until it manages the screen: it names itself on the root window early
# in its start, but a window mapped before it has taken over the windows
# already there may never be shown; the client list comes after that.
start_openbox() {
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$tmp/openbox.log" 2>&1 &
    wm=$!
    trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -rf "$server_tmp"' EXIT
    for _ in $(seq 1 200); do
        if xprop -root _NET_SUPPORTING_WM_CHECK _NET_CLIENT_LIST 2>/dev/null | grep -c 'window id' | grep -qx 2; then
            return 0
        fi
        if ! kill -0 "$wm" 2>/dev/null; then break; fi
        sleep 0.05
    done
    echo "with-xvfb: openbox did not start:" >&2
    cat "$tmp/openbox.log" >&2
    return 1
}
case "${KELVO_WM:-}" in
    "") ;;
    openbox) DISPLAY=":$(cat "$tmp/display")" start_openbox || exit 1 ;;
    *) echo "with-xvfb: KELVO_WM: unknown window manager \"$KELVO_WM\" (openbox)" >&2; exit 1 ;;
esac

# Settings and caches the command's programs keep (Qt's file dialog history,
# fontconfig, openbox) go to the run's own directories, never the user's.
mkdir -p "$tmp/config" "$tmp/cache"
DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" "$@"
