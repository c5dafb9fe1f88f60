#!/usr/bin/env bash
# Compiles every installed header on its own, as the first and only include of
# a translation unit, with g++ and with clang++ under -Wall -Wextra -Wpedantic
# -Werror: each header includes what it needs and warns in no host's build.
#   scripts/check-headers.sh PREFIX     PREFIX as given to cmake --install
# Prints each header that fails with the compiler's messages; exit status 1
# when any failed.
set -euo pipefail
prefix=${1:?usage: scripts/check-headers.sh PREFIX}
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
cflags=$(pkg-config --cflags ozrfoundation)
export cflags

check_one() {
  local compiler=$1 header=$2 messages
  if ! messages=$(echo "#include <$header>" |
      "$compiler" -x c++ -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror $cflags - 2>&1); then
    printf '%s: %s\n%s\n' "$compiler" "$header" "$messages"
    return 1
  fi
}
export -f check_one

cd "$prefix/include"
headers=$(find . -name '*.h' | sed 's|^\./||' | sort)
count=$(wc -l <<<"$headers")
failed=0
for compiler in g++ clang++; do
  xargs -P "$(nproc)" -n 1 bash -c 'check_one "$0" "$1"' "$compiler" <<<"$headers" || failed=1
done
[ "$failed" -eq 0 ] || { echo "installed headers: some do not compile clean on their own" >&2; exit 1; }
echo "installed headers: $count compile clean on their own with g++ and clang++"
