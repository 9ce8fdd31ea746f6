#!/bin/sh
# Builds the download benchmark and runs it beside "curl -o" against the same
# loopback server. Usage: bench/run_download_bench.sh [size in MiB] [rounds]
# (default 1024 MiB, 1 round). Prints figures only.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DTARVOLIN_BUILD_BENCH=ON -DTARVOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target download_bench
"$build/bench/download_bench" "${1:-1024}" "${2:-1}"
