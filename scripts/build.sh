#!/usr/bin/env bash
# build.sh <folder> <Debug|Release> [cmake options...]
# VELTRA_TARGETS="a b" builds only those targets (and what they need).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; type="$2"; shift 2
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
else
  cmake "$dir" "$@" >/dev/null
fi
targets=()
for t in ${VELTRA_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j"${VELTRA_JOBS:-$(nproc)}" "${targets[@]}"
