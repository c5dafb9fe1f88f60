#!/usr/bin/env bash
# Installs what is missing, builds and runs the test suite.
#   scripts/test.sh          the plain build, every test
#   scripts/test.sh asan     the same tests under AddressSanitizer + UBSan
#   scripts/test.sh tsan     the same tests under ThreadSanitizer, except those
#                            labelled no-tsan (see tests/CMakeLists.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/bootstrap.sh
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
