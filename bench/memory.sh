#!/bin/sh
# Builds and runs the transfer memory benchmark, printing its table.
# Usage: bench/memory.sh [build folder]   (default: build-bench beside this script's folder)
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-bench"}
cmake -S "$source_dir" -B "$build_dir" -DAIRH_BUILD_BENCH=ON -DAIRH_BUILD_TESTS=OFF \
      -DAIRH_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target airh-bench-memory -j2 >/dev/null
exec "$build_dir/bench/airh-bench-memory"
