#!/usr/bin/env bash
# Configures and builds everything into build/. Given target names, builds only those, and
# configures first only when build/ is not configured yet (the build configures again by itself
# when a CMake file changed).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)"
else
    [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)" --target "$@"
fi
