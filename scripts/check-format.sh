#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ source of Kelvo is formatted as .clang-format says: names the
# files that are not, with the first lines clang-format would change.
#   check-format.sh SOURCE_DIR
set -eu
cd "${1:-.}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files -- '*.cpp' '*.h' ':!tests/data')
else
    files=$(find . \( -path ./.git -o -path './build*' -o -path ./tests/data \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)
fi
# shellcheck disable=SC2086
if ! report=$(clang-format --dry-run --Werror $files 2>&1); then
    echo "FAIL: these sources are not formatted as .clang-format says (clang-format -i FILE mends them):" >&2
    printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | LC_ALL=C sort -u >&2
    printf '%s\n' "$report" | head -n 20 >&2
    exit 1
fi
echo "every source is formatted as .clang-format says"
