#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target ozrin-batch
exec build/default/examples/ozrin-batch "$@"
