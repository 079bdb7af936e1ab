#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Unpacks a fresh Debian 12 (bookworm) minbase system into DIR (a new
# temporary directory when none is given) and prints DIR. Kelvo's package is
# tried on such a bare system, so that its Depends alone have to make it work.
#
# The system is made once with debootstrap, from the archive this machine's
# apt uses, and kept as a tarball in $KELVO_CHROOT_CACHE
# (/var/cache/kelvo-test by default); every run unpacks a copy of its own. The
# cache also keeps the .debs apt downloads inside (apt-archives/), which the
# package test bind-mounts into the chroot so they are fetched only once.
#
# Runs as root (debootstrap, and unpacking a system with its owners).
set -eu

suite=bookworm
fallback_mirror=http://deb.debian.org/debian
cache=${KELVO_CHROOT_CACHE:-/var/cache/kelvo-test}
image=$cache/$suite-minbase.tar.zst

say() {
    echo "package-chroot: $*" >&2
}

die() {
    say "$*"
    exit 1
}

# The deb822 stanzas of this machine's .sources files, one per paragraph,
# with the fields apt reads joined on one line each.
host_stanzas() {
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        cat "$file"
        echo
    done
}

# The first URI of the first enabled stanza whose Suites name `suite`, else
# the archive of the first `deb` line of sources.list for it.
host_mirror() {
    host_stanzas | awk -v suite="$suite" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " suite " ") && uri == "" && uris != "") {
                split(uris, u, " ")
                uri = u[1]
            }
            types = suites = uris = enabled = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        tolower($1) == "types:"   { sub(/^[^:]*:[ \t]*/, ""); types = $0 }
        tolower($1) == "suites:"  { sub(/^[^:]*:[ \t]*/, ""); suites = $0 }
        tolower($1) == "uris:"    { sub(/^[^:]*:[ \t]*/, ""); uris = $0 }
        tolower($1) == "enabled:" { sub(/^[^:]*:[ \t]*/, ""); enabled = tolower($0) }
        END { flush(); if (uri != "") print uri }'
    if [ -f /etc/apt/sources.list ]; then
        sed -e 's/\[[^]]*\]//' /etc/apt/sources.list |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }'
    fi
}

mirror() {
    found=$(host_mirror | head -n 1)
    echo "${found:-$fallback_mirror}"
}

# This machine's sources for the release, its updates and its security
# archive, as deb822 stanzas restricted to those suites. Other stanzas
# (third-party archives, other releases) stay out of the chroot.
host_release_stanzas() {
    host_stanzas | awk -v wanted="$suite $suite-updates $suite-security" '
        BEGIN { n = split(wanted, w, " "); for (i = 1; i <= n; i++) want[w[i]] = 1 }
        function flush(   i, k, s, kept) {
            if (lines > 0 && enabled != "no") {
                kept = ""
                k = split(suites, s, " ")
                for (i = 1; i <= k; i++)
                    if (s[i] in want)
                        kept = kept " " s[i]
                if (kept != "") {
                    for (i = 1; i <= lines; i++)
                        print (line[i] ~ /^[Ss]uites:/ ? "Suites:" kept : line[i])
                    print ""
                }
            }
            lines = 0; suites = enabled = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        { line[++lines] = $0 }
        tolower($1) == "suites:"  { sub(/^[^:]*:[ \t]*/, ""); suites = $0 }
        tolower($1) == "enabled:" { sub(/^[^:]*:[ \t]*/, ""); enabled = tolower($0) }
        END { flush() }'
}

# The same from sources.list's one-line entries.
host_release_lines() {
    [ -f /etc/apt/sources.list ] || return 0
    awk -v wanted="$suite $suite-updates $suite-security" '
        BEGIN { n = split(wanted, w, " "); for (i = 1; i <= n; i++) want[w[i]] = 1 }
        { entry = $0; sub(/\[[^]]*\]/, "", entry); split(entry, f, " ") }
        f[1] == "deb" && (f[3] in want) { print }' /etc/apt/sources.list
}

# Keyrings the copied stanzas name by path, copied in where the chroot has
# none of its own at that path (the Debian keyring it already has).
copy_signing_keys() {
    root=$1
    sed -n 's/^[Ss]igned-[Bb]y:[ \t]*\(\/.*\)$/\1/p' "$root/etc/apt/sources.list.d/host.sources" 2>/dev/null |
        while read -r key; do
            if [ -f "$key" ] && [ ! -e "$root$key" ]; then
                mkdir -p "$root$(dirname "$key")"
                cp "$key" "$root$key"
            fi
        done
}

# Points the chroot's apt at the archives this machine uses.
use_host_sources() {
    root=$1
    stanzas=$(host_release_stanzas)
    lines=$(host_release_lines)
    if [ -z "$stanzas$lines" ]; then
        say "this machine has no apt source for $suite; the chroot keeps debootstrap's"
        return 0
    fi
    rm -f "$root/etc/apt/sources.list"
    [ -z "$lines" ] || echo "$lines" >"$root/etc/apt/sources.list"
    if [ -n "$stanzas" ]; then
        echo "$stanzas" >"$root/etc/apt/sources.list.d/host.sources"
        copy_signing_keys "$root"
    fi
}

# Unmounts whatever a failed debootstrap left mounted under `dir`, deepest
# first, so that removing it cannot reach through a mount.
unmount_under() {
    dir=$1
    awk -v dir="$dir/" 'index($2, dir) == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r point; do
            umount "$point" || umount -l "$point"
        done
}

build_dir=
remove_build_dir() {
    if [ -n "$build_dir" ] && [ -d "$build_dir" ]; then
        unmount_under "$build_dir"
        rm -rf --one-file-system "$build_dir"
    fi
}

# Makes the tarball under a temporary name beside it and moves it into place
# only when complete: an interrupted build never looks like a cache.
build_image() {
    source_mirror=$(mirror)
    say "making the $suite minbase system from $source_mirror (once; later runs reuse $image)"
    build_dir=$(mktemp -d "$cache/build.XXXXXX")
    trap remove_build_dir EXIT
    trap 'exit 130' INT TERM HUP
    debootstrap --variant=minbase "$suite" "$build_dir/root" "$source_mirror" >"$build_dir/debootstrap.log" 2>&1 || {
        tail -n 30 "$build_dir/debootstrap.log" >&2
        die "debootstrap failed (the end of its log is above)"
    }
    use_host_sources "$build_dir/root"
    rm -rf "$build_dir/root/var/cache/apt/archives/"*.deb "$build_dir/root/var/lib/apt/lists/"*
    tar -C "$build_dir/root" --numeric-owner --xattrs -I 'zstd -T0 -3 -q' -cf "$build_dir/image.tar.zst" .
    mv "$build_dir/image.tar.zst" "$image"
    remove_build_dir
    build_dir=
    trap - EXIT INT TERM HUP
}

# One build at a time: a second run waits for the first one's image.
ensure_image() {
    mkdir -p "$cache/apt-archives/partial"
    [ -f "$image" ] && return 0
    exec 9>"$cache/lock"
    flock 9
    [ -f "$image" ] || build_image
    exec 9>&-
}

unpack_into() {
    dir=$1
    tar -C "$dir" --numeric-owner --xattrs -I zstd -xpf "$image"
    chmod 755 "$dir"
}

main() {
    [ "$#" -le 1 ] || die "usage: package-chroot.sh [DIR]"
    [ "$(id -u)" -eq 0 ] || die "runs as root (debootstrap, and a system unpacked with its owners)"
    for tool in debootstrap zstd flock tar; do
        command -v "$tool" >/dev/null 2>&1 || die "needs $tool (sh scripts/install-deps.sh package)"
    done
    mkdir -p "$cache"
    ensure_image
    if [ "$#" -eq 1 ]; then
        dir=$1
        mkdir -p "$dir"
        [ -z "$(ls -A "$dir")" ] || die "$dir is not empty; a fresh system goes into an empty directory"
    else
        dir=$(mktemp -d "${TMPDIR:-/var/tmp}/kelvo-chroot.XXXXXX")
    fi
    unpack_into "$dir"
    echo "$dir"
}

main "$@"
