#!/bin/sh
# Runs Kelvo's benchmarks from a build directory; each prints Markdown tables.
set -eu
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for b in bench_profile bench_dibreader; do
    "$build/bench/$b" "$work"
done
