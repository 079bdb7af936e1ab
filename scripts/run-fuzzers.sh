#!/bin/sh
# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs each fuzz target of a fuzzing build (make fuzz) for SECONDS, from its
# seed corpus and the inputs once found; fails when one finds a fault.
#   run-fuzzers.sh BUILD_DIR [SECONDS]
set -eu
build=$1
seconds=${2:-120}
source=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in dibreader pngreader jpegimage tiffimage webpimage svgimage heifimage jxlimage profile; do
    corpus="$build/fuzz/corpus/$target"
    artifacts="$build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz_$target: $seconds s"
    # Inputs up to 64 KB, each allowed 1 s; new inputs go to the first corpus.
    if ! LSAN_OPTIONS="suppressions=$source/fuzz/decoders-lsan.supp" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=1 -max_len=65536 -rss_limit_mb=3072 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$build/fuzz/seeds/$target" "$source/fuzz/findings/$target"; then
        echo "fuzz_$target found a fault; the input is in $artifacts/. Once it is mended, keep the input" \
             "under fuzz/findings/$target/ so that make test replays it." >&2
        status=1
    fi
done
exit $status
