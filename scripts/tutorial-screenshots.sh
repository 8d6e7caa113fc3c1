#!/usr/bin/env bash
# Takes the tutorial's pictures of our pages again (general page, inputs and outputs overview,
# analog input) from the real window against the simulated unit, into resources/img, where
# they are committed. Run it after a change to those pages' look.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tutorial_screenshots
build/tools/tutorial_screenshots resources/img
