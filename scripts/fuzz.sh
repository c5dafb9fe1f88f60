#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset (clang) and runs the
# property-list fuzzer for a bounded time.
#   scripts/fuzz.sh            60 seconds
#   scripts/fuzz.sh 600        ten minutes
# New inputs go to a scratch folder, so the seed corpus in fuzz/corpus/proplist
# stays small; a crashing input is written to build/fuzz/ and named in the output.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 8 --target fuzz_proplist
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/fuzz/fuzz/fuzz_proplist -max_total_time="$seconds" -dict=fuzz/proplist.dict \
  -artifact_prefix=build/fuzz/ "$scratch" fuzz/corpus/proplist
