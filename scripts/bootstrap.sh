#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and
# the checks of the installed package (clang++ beside g++) need, when any is
# missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libboost-dev libpugixml-dev libicu-dev libsodium-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang
  libgtk-4-dev libx11-dev xvfb xdotool fonts-dejavu-core
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libswscale-dev libswresample-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
