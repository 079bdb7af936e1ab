#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Redraws Kelvo's hicolor icons, resources/icons/hicolor/NxN/apps/kelvo.png,
# from their drawings: kelvo-16.xpm and kelvo-22.xpm here for 16, 22 and 24 px
# (22 centred on 24), the program's own resources/kelvo.xpm for 32 px,
# kelvo-48.xpm here for 48 px, and resources/icons/kelvo.svg for 64 px and
# up. The same drawings always give the same bytes: no time or text chunks
# are written.
# Needs rsvg-convert (librsvg2-bin) and convert (imagemagick).
#   render-icons.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
svg=$source/resources/icons/kelvo.svg
xpm=$source/resources/kelvo.xpm
icons=$source/resources/icons/hicolor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# write_png SIZE INPUT [CONVERT_OPTION...]: the icon of SIZE px, as RGBA.
write_png() {
    size=$1
    input=$2
    shift 2
    dir=$icons/${size}x$size/apps
    mkdir -p "$dir"
    convert "$input" "$@" -strip -define png:exclude-chunks=date,time "PNG32:$dir/kelvo.png"
    got=$(convert "$dir/kelvo.png" -format '%wx%h' info:)
    if [ "$got" != "${size}x$size" ]; then
        echo "render-icons.sh: $dir/kelvo.png is $got, not ${size}x$size" >&2
        exit 1
    fi
}

# render_svg SIZE FILE: the SVG drawn at SIZE px into FILE.
render_svg() {
    rsvg-convert --width "$1" --height "$1" --output "$2" "$svg"
}

# The SVG must stay the same design as the 32 px picture: drawn at 32 px it
# has to give the picture's pixels exactly.
same_as_xpm() {
    render_svg 32 "$work/svg32.png"
    convert "$work/svg32.png" -depth 8 "RGBA:$work/svg32.rgba"
    convert "$xpm" -depth 8 "RGBA:$work/xpm32.rgba"
    cmp -s "$work/svg32.rgba" "$work/xpm32.rgba"
}

if ! same_as_xpm; then
    echo "render-icons.sh: $svg drawn at 32 px differs from $xpm" >&2
    exit 1
fi
write_png 16 "$here/kelvo-16.xpm"
write_png 22 "$here/kelvo-22.xpm"
write_png 24 "$here/kelvo-22.xpm" -background none -gravity center -extent 24x24
write_png 32 "$xpm"
write_png 48 "$here/kelvo-48.xpm"
for size in 64 128 256; do
    render_svg "$size" "$work/svg$size.png"
    write_png "$size" "$work/svg$size.png"
done
