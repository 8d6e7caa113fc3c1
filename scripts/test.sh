#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (native, page scripts, pages in the
# real web engine). Screenshots of the pages the tests visit land in build/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2
