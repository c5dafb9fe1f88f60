#!/usr/bin/env bash
# Installs the plain build into a temporary prefix, then builds and runs the
# example consumer against the installed package (find_package(OZRFoundation))
# and checks the pkg-config file. Run after scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build/default --prefix "$work/prefix" >/dev/null
cmake -S examples/consumer -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
mkdir "$work/home"
HOME="$work/home" XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR= "$work/build/ozr-consumer"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --exists --print-errors "ozrfoundation = $(
  sed -n 's/^project(OZRFoundation VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
echo "installed package: ok"
