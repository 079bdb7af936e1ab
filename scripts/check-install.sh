#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build under /usr into a scratch directory and compares what it
# installed with the layout Kelvo's package has (one path a line, sorted):
# a file left out, one too many or one in the wrong place fails, and so does
# an installed program that would still look for libraries in the build tree.
# The list names /etc as the package has it; a build configured for another
# prefix names its own configuration directory, SYSCONFDIR (/usr/local/etc).
#   check-install.sh BUILD_DIR EXPECTED_LIST [SYSCONFDIR]
set -eu
build=$1
expected=$2
sysconfdir=${3:-/etc}
root=$(mktemp -d)
trap 'rm -rf "$root" "$root.list" "$root.expected"' EXIT INT TERM
sed "s|^/etc/|$sysconfdir/|" "$expected" | LC_ALL=C sort >"$root.expected"

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
(cd "$root" && find . -type f -o -type l | sed 's|^\.||' | LC_ALL=C sort) >"$root.list"
if ! diff -u "$root.expected" "$root.list"; then
    echo "FAIL: the installed files differ from $expected (- expected, + installed)" >&2
    exit 1
fi
for program in "$root"/usr/bin/* "$root"/usr/lib/kelvo/*; do
    if readelf -d "$program" | grep -q 'R\(UN\)\?PATH'; then
        echo "FAIL: $program keeps a library search path: $(readelf -d "$program" | grep 'R\(UN\)\?PATH')" >&2
        exit 1
    fi
done
echo "the installed layout is the package's"
