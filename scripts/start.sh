#!/usr/bin/env bash
# Installs what is missing, builds what is stale of the program, and starts the tool on the
# simulated unit. Only the program's own targets are built (the tests and benchmarks are
# scripts/test.sh's): the executable and the firmware image its simulated unit offers for an
# upgrade.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --missing
scripts/build.sh pelinor3 tr850_simulator_image
exec build/app/pelinor3 --simulate
