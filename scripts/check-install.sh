#!/usr/bin/env bash
# Installs the plain build into a temporary prefix and moves the installed tree
# elsewhere (the package must not depend on where it was installed), then uses
# it as hosts do:
# - the example consumer built with CMake (find_package(OZRFoundation));
# - the same consumer and the README's quick start built by plain g++ and
#   clang++ from pkg-config --cflags --libs with an rpath, under -Wall -Wextra
#   -Wpedantic -Werror, and run;
# - every installed header compiled on its own (scripts/check-headers.sh);
# and the consumer once more with the source tree as a subproject
# (add_subdirectory), whose install rules must then install nothing.
# Each program runs in a fresh HOME. Run after scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build/default --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/prefix"
prefix="$work/prefix"

run_in_fresh_home() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  HOME="$home" XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR= "$@" >/dev/null
}

cmake -S examples/consumer -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null
run_in_fresh_home "$work/build/ozr-consumer"
echo "installed package: CMake consumer ok"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
pkg-config --exists --print-errors "ozrfoundation = $(
  sed -n 's/^project(OZRFoundation VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
awk '/^## Quick start/ { section = 1 } section && /^```cpp$/ { code = 1; next }
     code && /^```$/ { exit } code' README.md >"$work/quick-start.cpp"
[ -s "$work/quick-start.cpp" ] || { echo "no C++ block under the README's quick start" >&2; exit 1; }
for compiler in g++ clang++; do
  for source in examples/consumer/main.cpp "$work/quick-start.cpp"; do
    program="$work/$(basename "$source" .cpp)-$compiler"
    # shellcheck disable=SC2046  # pkg-config's words are separate arguments
    "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags ozrfoundation) "$source" \
      -o "$program" $(pkg-config --libs ozrfoundation) -Wl,-rpath,"$(pkg-config --variable=libdir ozrfoundation)"
    run_in_fresh_home "$program"
  done
done
echo "installed package: pkg-config hosts (consumer, README quick start) ok with g++ and clang++"

scripts/check-headers.sh "$prefix"

cmake -S examples/consumer -B "$work/subproject" -G Ninja -DOZR_SOURCE_DIR="$PWD" >/dev/null
cmake --build "$work/subproject" -j "$(nproc)" >/dev/null
run_in_fresh_home "$work/subproject/ozr-consumer"
cmake --install "$work/subproject" --prefix "$work/subproject-installed" >/dev/null
[ ! -e "$work/subproject-installed" ] || { echo "the library as a subproject installs files of its own" >&2; exit 1; }
echo "source tree as a subproject: consumer ok, nothing installed"
