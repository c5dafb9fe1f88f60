#!/usr/bin/env bash
# Installs what is missing, builds the library and both programs (ozrin-batch,
# and ozrin-prefs, which its help names for the preferences) and runs the main
# job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target ozrin-batch ozrin-prefs
exec build/default/examples/ozrin-batch "$@"
