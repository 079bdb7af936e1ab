#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries Kelvo's .deb the way a user gets it: lintian on the package, then an
# install on a fresh Debian 12 minbase chroot (scripts/package-chroot.sh)
# where nothing but its Depends can make it work, a run of kelvo-desktop and
# of kelvo as an ordinary user on a private Xvfb inside, and a purge that must
# leave none of its files behind.
#
#   sh scripts/test-package.sh build-deb/kelvo_2.3_amd64.deb
#
# Prints a PASS or FAIL line per step and stops at the first failure with the
# output of what failed. Runs as root (chroot, mounts). The mounts live in a
# mount namespace of the test's own, so none outlives it, and the chroot is
# removed on any exit; the host is touched only in the test's temporary
# directory and the package cache ($KELVO_CHROOT_CACHE, /var/cache/kelvo-test).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cache=${KELVO_CHROOT_CACHE:-/var/cache/kelvo-test}
display=:${KELVO_TEST_DISPLAY:-87}
# What the test itself runs inside, installed only after Kelvo: the X server,
# xwininfo and xprop, xwd for the screen's pixels, xdotool for a key press.
test_tools="xvfb x11-utils x11-apps xdotool"
user=tester
home=/home/$user
windir=$home/windows
# The wallpaper's one colour (RRGGBB), tiled over the whole screen.
colour=2a7fb4
screen=320x240x24
window_wait=20
end_wait=10

say() {
    echo "test-package: $*"
}

die() {
    say "$*" >&2
    exit 1
}

# ---------------------------------------------------------------- steps ----

work=
log=
current_step=
step_count=0

# Runs one step with its output kept in a log of its own and prints a PASS
# line, and what the step noted for the reader. A failing command ends the
# test (set -e); the exit trap then prints the FAIL line and the log.
step() {
    current_step=$1
    shift
    step_count=$((step_count + 1))
    log=$work/step-$step_count.log
    : >"$work/notes"
    "$@" >"$log" 2>&1
    echo "PASS: $current_step"
    sed 's/^/    /' "$work/notes"
    current_step=
}

# A line for the PASS report (the log is shown only on failure).
note() {
    echo "$*" >>"$work/notes"
}

report_failure() {
    [ -n "$current_step" ] || return 0
    echo "FAIL: $current_step"
    sed 's/^/    /' "$log"
}

# ------------------------------------------------------------- chroot ------

root=
started_pids=

# The environments of root and of the user inside: nothing of the host's.
# (Words without blanks, split where they are used.)
chroot_env="PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8"
user_env="PATH=/usr/bin:/bin HOME=$home USER=$user LOGNAME=$user LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/runtime-$user \
KELVO_WINDIR=$windir DISPLAY=$display"
become_user="setpriv --reuid=$user --regid=$user --init-groups"

in_chroot() {
    # shellcheck disable=SC2086
    env -i $chroot_env chroot "$root" "$@"
}

# As the chroot's ordinary user, with a home, a Windows directory and a
# display of its own.
as_user() {
    # shellcheck disable=SC2086
    in_chroot $become_user env -i $user_env "$@"
}

# The same in the background, its output to `log`; every program on the way
# execs the next, so $spawned is the process of the command itself.
spawn_as_user() {
    out=$1
    shift
    # shellcheck disable=SC2086
    env -i $chroot_env chroot "$root" $become_user env -i $user_env "$@" >"$out" 2>&1 &
    spawned=$!
    started_pids="$started_pids $spawned"
}

# apt in two chroots at once would share the downloaded .debs: one at a time.
apt_in_chroot() {
    # shellcheck disable=SC2086
    flock "$cache/apt-archives.lock" env -i $chroot_env chroot "$root" apt-get -q -o Dpkg::Use-Pty=0 "$@"
}

alive() {
    [ -d "/proc/$1" ] && [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" != Z ]
}

end_process() {
    pid=$1
    alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        alive "$pid" || return 0
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# Processes running inside the chroot: only this test starts any there.
chroot_pids() {
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && echo "${proc#/proc/}"
    done
    return 0
}

mounts_under() {
    awk -v dir="$1/" 'index($2, dir) == 1 { print $2 }' /proc/mounts | sort -r
}

cleanup() {
    status=$?
    set +e
    [ "$status" -eq 0 ] || report_failure
    for pid in $started_pids; do
        end_process "$pid"
    done
    if [ -n "$root" ]; then
        for pid in $(chroot_pids); do
            end_process "$pid"
        done
        for point in $(mounts_under "$root"); do
            umount "$point" 2>/dev/null || umount -l "$point"
        done
    fi
    if [ -n "$work" ]; then
        if [ -n "$(mounts_under "$work")" ]; then
            say "still mounted under $work, left in place:" >&2
            mounts_under "$work" >&2
        else
            rm -rf --one-file-system "$work"
        fi
    fi
    exit "$status"
}

# Device nodes bound one by one from the host onto a small /dev of the
# chroot's own: no disks, nothing else of the host's.
mount_dev() {
    mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev"
    for node in null zero full random urandom tty; do
        : >"$root/dev/$node"
        mount --bind "/dev/$node" "$root/dev/$node"
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
}

prepare_chroot() {
    mount -t proc proc "$root/proc"
    mount_dev
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
    mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # Nothing the packages install may start a service.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    in_chroot useradd --create-home --shell /bin/sh "$user"
    install -d -m 1777 "$root/tmp/.X11-unix"
}

make_chroot() {
    sh "$here/package-chroot.sh" "$root"
    prepare_chroot
}

# ------------------------------------------------------------ package ------

deb_in_chroot=

installed_packages() {
    # shellcheck disable=SC2016  # a dpkg-query format, not the shell's
    in_chroot dpkg-query -W -f '${binary:Package}\n' | sort
}

install_kelvo() {
    installed_packages >"$work/packages-minbase.txt"
    apt_in_chroot install -y --no-install-recommends "$deb_in_chroot"
    installed_packages >"$work/packages-kelvo.txt"
    note "installed with it: $(comm -13 "$work/packages-minbase.txt" "$work/packages-kelvo.txt" | tr '\n' ' ')"
}

# Every shared object Kelvo loads at start, and Qt's X11 platform plugin,
# resolved before the test's own tools bring libraries of theirs.
libraries_resolve() {
    plugin=$(in_chroot sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so 2>/dev/null' || true)
    [ -n "$plugin" ] || {
        echo "no Qt X11 platform plugin (libqxcb.so; libqt6gui6 has it in Debian 12): nothing the package depends on brought it"
        return 1
    }
    formats=$(in_chroot sh -c 'ls /usr/lib/*/qt6/plugins/imageformats/ 2>/dev/null' || true)
    note "Qt image-format plugins: $(echo "$formats" | tr '\n' ' ')"
    missing=0
    for file in /usr/bin/kelvo /usr/bin/kelvo-desktop /usr/lib/kelvo/libctl3d.so $plugin; do
        if ! out=$(in_chroot ldd "$file" 2>&1); then
            echo "$file: ldd failed: $out"
            missing=1
        elif echo "$out" | grep 'not found'; then
            echo "  (needed by $file)"
            missing=1
        fi
    done
    return "$missing"
}

# Kelvo's captions and menus are Japanese: some font must cover them.
japanese_font() {
    if ! in_chroot sh -c 'command -v fc-list' >/dev/null; then
        echo "fc-list (fontconfig) is not installed, so no font can be looked for"
        return 1
    fi
    fonts=$(in_chroot fc-list :lang=ja family)
    [ -n "$fonts" ] || {
        echo "no installed font covers Japanese (fc-list :lang=ja is empty); the fonts there are:"
        in_chroot fc-list
        return 1
    }
    note "$(echo "$fonts" | sort -u | tr '\n' ';')"
}

install_tools() {
    # shellcheck disable=SC2086  # the list is words
    apt_in_chroot install -y --no-install-recommends $test_tools
    installed_packages >"$work/packages-tools.txt"
    note "installed for the test only: $(comm -13 "$work/packages-kelvo.txt" "$work/packages-tools.txt" | tr '\n' ' ')"
}

# ------------------------------------------------------------- display -----

start_xvfb() {
    spawn_as_user "$work/xvfb.log" Xvfb "$display" -screen 0 "$screen" -nolisten tcp -nolisten local -noreset
    xvfb=$spawned
    socket=$root/tmp/.X11-unix/X${display#:}
    for _ in $(seq 1 100); do
        if ! alive "$xvfb"; then
            cat "$work/xvfb.log"
            return 1
        fi
        [ -S "$socket" ] && as_user xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb did not answer on $display within 10 seconds"
    cat "$work/xvfb.log"
    return 1
}

# -------------------------------------------------------- kelvo-desktop ----

# A 2x2 24-bit bitmap of one colour (rows of 6 bytes padded to 8).
write_flat_bitmap() {
    perl -e '
        my ($r, $g, $b) = map { hex } unpack "(A2)3", $ARGV[0];
        my $row = pack("C3", $b, $g, $r) x 2 . "\0\0";
        print pack("A2 V v v V", "BM", 14 + 40 + 16, 0, 0, 54),
              pack("V l l v v V V l l V V", 40, 2, 2, 1, 24, 0, 16, 2835, 2835, 0, 0),
              $row x 2;' "$colour" >"$1"
}

write_windows_dir() {
    dir=$root$windir
    install -d -o "$(stat -c %u "$root$home")" -g "$(stat -c %g "$root$home")" "$dir" "$root/tmp/runtime-$user"
    chmod 700 "$root/tmp/runtime-$user"
    write_flat_bitmap "$dir/flat.bmp"
    printf '[Desktop]\r\nWallpaper=%s\r\nTileWallpaper=1\r\nWallpaperOriginX=0\r\nWallpaperOriginY=0\r\n' \
        "$windir/flat.bmp" >"$dir/WIN.INI"
    chown "$(stat -c %u:%g "$root$home")" "$dir/flat.bmp" "$dir/WIN.INI"
}

run_kelvo_desktop() {
    write_windows_dir
    as_user env KELVO_DESKTOP=x11-root timeout 60 kelvo-desktop >"$work/kelvo-desktop.log" 2>&1 || {
        code=$?
        cat "$work/kelvo-desktop.log"
        echo "exit status $code"
        return 1
    }
    said "$work/kelvo-desktop.log"
}

# Reads an XWD dump of the screen and says which colours it shows; passes
# when the only one is the wallpaper's.
screen_is_flat() {
    perl - "$1" "$colour" <<'EOF'
use strict;
use warnings;
my ($file, $want) = @ARGV;
open my $fh, '<:raw', $file or die "cannot read $file: $!\n";
my $data = do { local $/; <$fh> };
my ($header_size, $version, $format, $depth, $width, $height, undef, $byte_order,
    undef, undef, undef, $bpp, $bpl, undef, $rmask, $gmask, $bmask, undef, undef, $ncolors) = unpack 'N20', $data;
die "not an XWD dump (version $version)\n" unless $version == 7;
die "a 24-bit ZPixmap at 32 bits a pixel expected (format $format, depth $depth, $bpp bits)\n"
    unless $format == 2 && $depth == 24 && $bpp == 32;
my $shift = sub { my ($m) = @_; my $s = 0; $s++ until ($m >> $s) & 1; $s };
my ($rs, $gs, $bs) = map { $shift->($_) } $rmask, $gmask, $bmask;
my $start = $header_size + 12 * $ncolors;
my %seen;
for my $y (0 .. $height - 1) {
    my $row = substr $data, $start + $y * $bpl, 4 * $width;
    $seen{$_}++ for unpack $byte_order ? 'N*' : 'V*', $row;
}
my @colours = map { sprintf '%02x%02x%02x', ($_ & $rmask) >> $rs, ($_ & $gmask) >> $gs, ($_ & $bmask) >> $bs } keys %seen;
my %count;
@count{@colours} = values %seen;
print "${width}x$height screen: ", join(', ', map { "$_ ($count{$_} pixels)" } sort keys %count), "\n";
exit(@colours == 1 && $colours[0] eq lc $want ? 0 : 1);
EOF
}

root_shows_wallpaper() {
    as_user xprop -root _XROOTPMAP_ID | tee "$work/rootpmap.txt"
    grep -q '_XROOTPMAP_ID(PIXMAP): pixmap id # 0x' "$work/rootpmap.txt" || {
        echo "the root window names no wallpaper pixmap"
        return 1
    }
    as_user xwd -root -silent >"$work/root.xwd"
    echo "expected only $colour"
    screen_is_flat "$work/root.xwd" >"$work/colours.txt" || {
        cat "$work/colours.txt"
        return 1
    }
    cat "$work/colours.txt"
    note "$(cat "$work/colours.txt"), $(sed -n 's/^_XROOTPMAP_ID(PIXMAP): //p' "$work/rootpmap.txt")"
}

# man (installed with the test's tools) finds both pages and reads their names.
manual_pages_read() {
    for page in kelvo kelvo-desktop; do
        as_user man -w "$page"
        as_user whatis "$page" 2>&1 || as_user man -f "$page"
    done
}

# --------------------------------------------------------------- kelvo -----

kelvo_pid=

# Kelvo starts with its 3D dialogs on: Dorun.ini holds USE3D=1 alone, so that
# it loads its private library, and the other keys appear only when it saves.
start_kelvo() {
    printf '[Kelvo]\r\nUSE3D=1\r\n' >"$root$windir/Dorun.ini"
    chown "$(stat -c %u:%g "$root$home")" "$root$windir/Dorun.ini"
    spawn_as_user "$work/kelvo.log" kelvo
    kelvo_pid=$spawned
}

# The viewable windows of Kelvo's process, each with its title
# (_NET_WM_NAME, UTF-8).
kelvo_windows() {
    for id in $(as_user xwininfo -root -tree | awk '/^ +0x/ { print $1 }'); do
        as_user xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $kelvo_pid\$" || continue
        as_user xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
        echo "$id $(as_user xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = //p')"
    done
}

# Polls `condition` (a function) every 0.2 s for `seconds`.
poll() {
    seconds=$1
    tries=$((seconds * 5))
    while [ "$tries" -gt 0 ]; do
        if "$2"; then return 0; fi
        tries=$((tries - 1))
        sleep 0.2
    done
    "$2"
}

kelvo_ended() {
    ! alive "$kelvo_pid"
}

# Kelvo's first viewable window of class "kelvo", in $window; true as well
# once the process has ended, so that a poll for the window stops there.
kelvo_window_or_end() {
    window=
    kelvo_ended && return 0
    for id in $(kelvo_windows | cut -d ' ' -f 1); do
        if as_user xprop -id "$id" WM_CLASS | grep -q '"kelvo"'; then
            window=$id
            return 0
        fi
    done
    return 1
}

kelvo_maps_its_window() {
    start_kelvo
    poll "$window_wait" kelvo_window_or_end || true
    if kelvo_ended; then
        echo "kelvo ended before it showed a window:"
        wait "$kelvo_pid" || echo "exit status $?"
        cat "$work/kelvo.log"
        return 1
    fi
    if [ -z "$window" ]; then
        echo "no mapped window of kelvo (pid $kelvo_pid) within $window_wait seconds; the display's windows:"
        as_user xwininfo -root -tree
        cat "$work/kelvo.log"
        return 1
    fi
    as_user xwininfo -id "$window" | sed -n 's/^xwininfo: //p; /Map State/p; /Width/p; /Height/p'
    as_user xprop -id "$window" WM_CLASS
    cat "$work/kelvo.log"
    note "window $window of pid $kelvo_pid, $(as_user xprop -id "$window" WM_CLASS)"
}

splash_gone() {
    windows=$(kelvo_windows)
    [ "$(printf '%s\n' "$windows" | grep -c .)" -eq 1 ]
}

help_shown() {
    windows=$(kelvo_windows)
    printf '%s\n' "$windows" | grep -q ' "Kelvo ヘルプ"$'
}

# F1 opens the help file from the installed place, share/kelvo/: the help
# viewer shows the file's own title, where a missing file would bring a
# message box naming it. The key goes to the main window once the splash has
# closed and left it the only one.
kelvo_opens_its_help() {
    poll "$window_wait" splash_gone || {
        echo "kelvo's windows $window_wait seconds on, where the main window alone should be left:"
        echo "$windows"
        return 1
    }
    main=${windows%% *}
    echo "main window: $windows"
    as_user xdotool windowfocus --sync "$main"
    as_user xdotool key F1
    poll "$window_wait" help_shown || {
        echo "no help viewer titled \"Kelvo ヘルプ\" within $window_wait seconds after F1; kelvo's windows:"
        echo "$windows"
        return 1
    }
    echo "$windows"
    note "$(printf '%s' "$windows" | tr '\n' ' ')"
}

# The library comes from the installed place, lib/kelvo/ beside bin/.
kelvo_loads_its_library() {
    library=/usr/lib/kelvo/libctl3d.so
    grep -F " $library" "/proc/$kelvo_pid/maps" | head -n 1 || {
        echo "kelvo (pid $kelvo_pid) has not loaded $library; what it maps of Kelvo's:"
        grep -i kelvo "/proc/$kelvo_pid/maps" || true
        return 1
    }
    note "mapped from $library"
}

kelvo_ends_on_sigterm() {
    kill -TERM "$kelvo_pid"
    if ! poll "$end_wait" kelvo_ended; then
        echo "kelvo still runs $end_wait seconds after SIGTERM"
        cat "$work/kelvo.log"
        return 1
    fi
    code=0
    wait "$kelvo_pid" || code=$?
    cat "$work/kelvo.log"
    echo "exit status $code"
    [ "$code" -eq 0 ]
    said "$work/kelvo.log"
}

# What a program printed, for the PASS report: a warning there may still be
# worth reading.
said() {
    if [ -s "$1" ]; then note "it printed: $(head -c 2000 "$1")"; fi
}

# Dorun.ini as Kelvo leaves it: its [Kelvo] section with every key it saves.
dorun_saved() {
    file=$root$windir/Dorun.ini
    [ -f "$file" ] || {
        echo "no Dorun.ini in $windir:"
        ls -la "$root$windir"
        return 1
    }
    cat "$file"
    for key in DefDir USE3D WININI LOADFILE DROPCENTER; do
        tr -d '\r' <"$file" | awk -v key="$key" '
            /^\[/ { section = tolower($0) == "[kelvo]" }
            section && index($0, key "=") == 1 { found = 1 }
            END { exit !found }' || {
            echo "no $key= under [Kelvo]"
            return 1
        }
    done
    note "$(tr -d '\r' <"$file" | tr '\n' ' ')"
}

# --------------------------------------------------------------- purge -----

# Of the paths on stdin, those that are there in the chroot and are no
# directory (a link counts, whatever it points to), looked at from inside so
# that links resolve there.
present_in_chroot() {
    # shellcheck disable=SC2016  # the chroot's shell expands it
    in_chroot sh -c 'while read -r p; do if [ -L "$p" ] || { [ -e "$p" ] && [ ! -d "$p" ]; }; then echo "$p"; fi; done'
}

purge_leaves_nothing() {
    in_chroot dpkg -L kelvo | present_in_chroot >"$work/kelvo-files.txt"
    # shellcheck disable=SC2016  # a dpkg-query format, not the shell's
    in_chroot dpkg-query -W -f '${Conffiles}\n' kelvo | awk 'NF { print $1 }' >"$work/kelvo-conffiles.txt"
    [ -s "$work/kelvo-files.txt" ] || {
        echo "dpkg -L kelvo names no file"
        return 1
    }
    note "$(wc -l <"$work/kelvo-files.txt") files and $(wc -l <"$work/kelvo-conffiles.txt") conffile(s) gone"
    apt_in_chroot purge -y kelvo
    left=0
    if present_in_chroot <"$work/kelvo-files.txt" >"$work/left.txt" && [ -s "$work/left.txt" ]; then
        sed 's/^/left behind: /' "$work/left.txt"
        left=1
    fi
    if present_in_chroot <"$work/kelvo-conffiles.txt" >"$work/left.txt" && [ -s "$work/left.txt" ]; then
        sed 's/^/conffile left behind: /' "$work/left.txt"
        left=1
    fi
    if in_chroot dpkg-query -s kelvo; then
        echo "dpkg still knows kelvo"
        left=1
    fi
    return "$left"
}

# ---------------------------------------------------------------- main -----

# Every tag lintian gives is shown; errors and warnings fail. Lintian reads
# the package as nobody, from a copy that user can reach, as it wants.
lint() {
    lint_as=
    target=$deb
    if id nobody >/dev/null 2>&1; then
        chmod 711 "$work"
        install -d -m 755 "$work/lint"
        install -m 644 "$deb" "$work/lint/"
        target=$work/lint/$(basename "$deb")
        lint_as="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups env -i PATH=/usr/bin:/bin HOME=/nonexistent"
    fi
    # shellcheck disable=SC2086
    $lint_as lintian --fail-on error,warning --display-info "$target" >"$work/lintian.txt" 2>&1 || {
        cat "$work/lintian.txt"
        return 1
    }
    if [ -s "$work/lintian.txt" ]; then cat "$work/lintian.txt" >>"$work/notes"; else note "no tags"; fi
}

# The programs and the library as the package holds them: hardened, and
# without the compiler's .comment sections.
hardened() {
    dpkg-deb -x "$deb" "$work/unpacked"
    sh "$here/check-hardening.sh" "$work/unpacked"
    for binary in "$work"/unpacked/usr/bin/* "$work"/unpacked/usr/lib/kelvo/*.so; do
        if readelf -S "$binary" | grep -q '\.comment'; then
            echo "$binary keeps a .comment section"
            return 1
        fi
    done
}

main() {
    [ "$#" -eq 1 ] || die "usage: test-package.sh DEB"
    deb=$(realpath "$1")
    [ -f "$deb" ] || die "no package at $1 (make deb writes it)"
    [ "$(id -u)" -eq 0 ] || die "needs root, for the chroot and its mounts: sudo make test-package"
    for tool in lintian debootstrap zstd flock chroot perl unshare hardening-check; do
        command -v "$tool" >/dev/null 2>&1 || die "needs $tool (sh scripts/install-deps.sh package)"
    done
    mkdir -p "$cache"
    work=$(realpath "$(mktemp -d "${TMPDIR:-/var/tmp}/kelvo-package-test.XXXXXX")")
    root=$work/root
    trap cleanup EXIT
    trap 'exit 130' INT TERM HUP

    step "lintian finds no error or warning in $(basename "$deb")" lint
    step "its programs and library are hardened, with no .comment section" hardened
    step "a fresh Debian 12 minbase chroot" make_chroot
    step "apt-get update inside" apt_in_chroot update
    cp "$deb" "$root/tmp/"
    deb_in_chroot=/tmp/$(basename "$deb")
    step "kelvo installs on the bare system, with its Depends only" install_kelvo
    step "its programs, library and Qt plugins find every library" libraries_resolve
    step "a font for Japanese text is installed" japanese_font
    step "the test's own tools install ($test_tools)" install_tools
    step "man finds kelvo(1) and kelvo-desktop(1)" manual_pages_read
    step "Xvfb answers on $display inside, as user $user" start_xvfb
    step "kelvo-desktop sets the wallpaper from WIN.INI (exit status 0)" run_kelvo_desktop
    step "the root window shows the wallpaper's colour (xwd)" root_shows_wallpaper
    step "kelvo maps a window of its own within $window_wait s" kelvo_maps_its_window
    step "kelvo loaded its 3D controls library from /usr/lib/kelvo" kelvo_loads_its_library
    step "F1 opens kelvo's help file from /usr/share/kelvo" kelvo_opens_its_help
    step "kelvo ends on SIGTERM with exit status 0" kelvo_ends_on_sigterm
    step "kelvo saved Dorun.ini with its keys" dorun_saved
    step "apt-get purge kelvo leaves none of its files and dpkg forgets it" purge_leaves_nothing
    echo "PASS: kelvo's package ($(basename "$deb"))"
}

# Mounts made in a mount namespace of the test's own vanish with it, even if
# the test is killed before it can unmount them.
if [ -z "${KELVO_PACKAGE_TEST_NS:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
    KELVO_PACKAGE_TEST_NS=1 exec unshare --mount --propagation private sh "$0" "$@"
fi
main "$@"
