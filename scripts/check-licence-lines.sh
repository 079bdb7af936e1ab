#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of Kelvo (C++, CMake, shell, make, the desktop entries)
# names its licence in an SPDX line near its top; the test data, the fuzzers'
# findings and the pictures are not sources.
#   check-licence-lines.sh SOURCE_DIR
set -eu
cd "${1:-.}"
missing=$(find . \( -path ./.git -o -path './build*' -o -path ./tests/data -o -path ./fuzz/findings \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cmake' -o -name '*.sh' -o -name CMakeLists.txt \
    -o -name Makefile -o -name '*.desktop' -o -path ./.ci/run \) -print |
    while read -r file; do
        head -n 5 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
    done | LC_ALL=C sort)
if [ -n "$missing" ]; then
    echo "FAIL: these sources name no licence (an SPDX-License-Identifier line in their first five lines):" >&2
    echo "$missing" >&2
    exit 1
fi
echo "every source names its licence"
