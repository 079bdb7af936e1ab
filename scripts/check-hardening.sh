#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that Kelvo's programs and its library are built hardened, with
# devscripts' hardening-check and objdump:
#   check-hardening.sh ROOT     the files under ROOT/usr (an install, a package)
#   check-hardening.sh --install BUILD  a build's cmake install, made in a
#                                scratch directory
#   check-hardening.sh FILE...  the files themselves
# Two verdicts of hardening-check cannot be met on Debian 12 and are read
# otherwise:
# - Control flow integrity: the marker is the AND of every object linked, and
#   Debian 12's own start files (Scrt1.o, crti.o, crtn.o) carry none, so no
#   program linked there has it. Kelvo's own code must then hold the
#   instructions -fcf-protection puts at every function entry (endbr64).
# - Fortify Source functions, for the library only: its one fortifiable call
#   is a memmove that Qt's containers inline with sizes known only at run
#   time, which fortify cannot check.
set -eu

if [ "${1:-}" = "--install" ]; then
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT INT TERM
    DESTDIR="$root" cmake --install "$2" --prefix /usr >/dev/null
    set -- "$root"
fi
if [ $# -eq 1 ] && [ -d "$1" ]; then
    set -- "$1"/usr/bin/* "$1"/usr/lib/kelvo/*.so
fi
command -v hardening-check >/dev/null || { echo "FAIL: hardening-check (devscripts) is not installed" >&2; exit 1; }

status=0
for file in "$@"; do
    case "$file" in
        *.so) skip="--nocfprotection --nofortify" ;;
        *) skip="--nocfprotection" ;;
    esac
    # shellcheck disable=SC2086
    if ! report=$(hardening-check $skip "$file" 2>&1); then
        echo "FAIL: $file is not hardened:" >&2
        echo "$report" >&2
        status=1
    fi
    if ! objdump -d --no-show-raw-insn "$file" | grep -q endbr64; then
        echo "FAIL: $file was not built with -fcf-protection (no endbr64)" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "hardened: $*"
exit $status
