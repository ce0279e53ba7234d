#!/usr/bin/env bash
# Installs what the build needs, builds, and runs the program in console mode.
# Extra arguments go to the program (for example --port 9000).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh -DQUENDERLIN_TESTS=OFF
exec build/quenderlin --console "$@"
