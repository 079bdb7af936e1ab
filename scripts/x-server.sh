# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the wrappers that run one command on a private X server (sourced).

# Sets `width` and `height` to the box that the monitors `$2` ("1280x800
# 1024x768": side by side, left to right, top-aligned) make; exits on an entry
# of another form, naming the variable `$1` they came from.
monitors_box() {
    width=0
    height=0
    for m in $2; do
        if ! [[ $m =~ ^([0-9]+)x([0-9]+)$ ]]; then
            echo "$(basename "$0" .sh): $1: \"$m\" is not WIDTHxHEIGHT" >&2
            exit 1
        fi
        width=$((width + BASH_REMATCH[1]))
        if [ "${BASH_REMATCH[2]}" -gt "$height" ]; then height=${BASH_REMATCH[2]}; fi
    done
}

# Ends the server `$1` and removes the directory `$2` when the script exits.
end_server_on_exit() {
    server_pid=$1
    server_tmp=$2
    trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; rm -rf "$server_tmp"' EXIT
    trap 'exit 130' INT TERM
}

# Waits for the server `$2` (named `$1` in messages) to write its display
# number to the file `$3`; exits with the server's log `$4` if it fails.
wait_for_display() {
    for _ in $(seq 1 200); do
        if grep -q '^[0-9][0-9]*$' "$3" 2>/dev/null; then return 0; fi
        if ! kill -0 "$2" 2>/dev/null; then
            echo "$(basename "$0" .sh): $1 did not start:" >&2
            cat "$4" >&2
            exit 1
        fi
        sleep 0.05
    done
    echo "$(basename "$0" .sh): $1 gave no display number in time" >&2
    exit 1
}
