#!/bin/bash
# Runs one command on a private Xvfb display and ends the server afterwards,
# whatever the command's outcome. -noreset keeps the display (and its root
# window) alive when the last client disconnects. $KELVO_XVFB_SCREEN sets the
# screen (WIDTHxHEIGHTxDEPTH, 1280x1024x24 by default).
set -u
tmp=$(mktemp -d)
Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 "${KELVO_XVFB_SCREEN:-1280x1024x24}" >"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 200); do
    if grep -q '^[0-9][0-9]*$' "$tmp/display" 2>/dev/null; then break; fi
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start:" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
if ! grep -q '^[0-9][0-9]*$' "$tmp/display"; then
    echo "with-xvfb: Xvfb gave no display number in time" >&2
    exit 1
fi

DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb "$@"
