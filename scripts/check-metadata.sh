#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what the desktop reads about Kelvo, each with the tool the desktops
# themselves trust: the menu and autostart entries (desktop-file-validate),
# the AppStream metadata (appstreamcli, offline) and the manual pages (man
# and groff, which must render them without a warning).
#   check-metadata.sh SOURCE_DIR
set -eu
src=${1:-.}
status=0

fail() {
    echo "FAIL: $1" >&2
    status=1
}

for entry in "$src/resources/kelvo.desktop" "$src/resources/kelvo-desktop.desktop"; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry"
    [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
done

appstreamcli validate --no-net --explain "$src/resources/org.example.kelvo.metainfo.xml" ||
    fail "appstreamcli validate $src/resources/org.example.kelvo.metainfo.xml"

for page in "$src/docs/man/kelvo.1" "$src/docs/man/kelvo-desktop.1"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
        fail "man $page"
    [ -z "$warnings" ] || fail "man $page: $warnings"
    lexgrog "$page" >/dev/null || fail "lexgrog $page: no NAME section whatis can read"
done

[ "$status" -eq 0 ] && echo "menu entries, AppStream metadata and manual pages are valid"
exit "$status"
