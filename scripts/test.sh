#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (native, page scripts, pages in the
# real web engine, the C++ sources' format). Screenshots of the pages the tests visit land in
# build/screenshots. Then builds the transport, the simulated unit and their tests once more
# into build-sanitize, with AddressSanitizer and UndefinedBehaviorSanitizer, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR850_SANITIZE=ON
cmake --build build-sanitize -j "$(nproc)"
cd build-sanitize
UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j 2
