#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on the simulated unit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/app/pelinor3 --simulate
