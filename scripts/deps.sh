#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian packages): with
# "program" only what building the program takes, otherwise what the tests
# take as well; further words add the tools of other builds.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
# The station history's SQLite, linked statically into the program.
if [ ! -f /usr/include/sqlite3.h ] || ! compgen -G '/usr/lib/*/libsqlite3.a' >/dev/null; then
  need+=(libsqlite3-dev)
fi
if [ "${1:-}" != "program" ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
  # The tests draw the station chart with a real SVG renderer.
  command -v rsvg-convert >/dev/null 2>&1 || need+=(librsvg2-bin)
  # The tests read the run summary back with a strict JSON parser; the program
  # itself uses none.
  [ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
fi
# Whether a compiler builds and runs a one-line program with the given flags
# (the sanitizer and fuzzer runtimes come in packages of their own).
probe() {
  local cxx="$1"; shift
  command -v "$cxx" >/dev/null 2>&1 || return 1
  local d; d=$(mktemp -d)
  local ok=1
  if [ "$*" = "-fsanitize=fuzzer" ]; then
    printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' >"$d/p.cpp"
    "$cxx" "$@" "$d/p.cpp" -o "$d/p" >/dev/null 2>&1 && "$d/p" -runs=1 >/dev/null 2>&1 && ok=0
  else
    printf 'int main() { return 0; }\n' >"$d/p.cpp"
    "$cxx" "$@" "$d/p.cpp" -o "$d/p" >/dev/null 2>&1 && "$d/p" && ok=0
  fi
  rm -rf "$d"
  return $ok
}
for extra in "$@"; do
  case "$extra" in
    # cpack's DEB generator computes the dependencies with dpkg-shlibdeps
    # and finds the programs to look at with file.
    package) command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
             command -v file >/dev/null 2>&1 || need+=(file) ;;
    clang) command -v clang++ >/dev/null 2>&1 || need+=(clang) ;;
    fuzz) probe clang++ -fsanitize=fuzzer || need+=(clang libclang-rt-14-dev) ;;
    sanitize) probe g++ -fsanitize=address,undefined || need+=(libasan8 libubsan1) ;;
    bench) [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
           command -v hyperfine >/dev/null 2>&1 || need+=(hyperfine)
           [ -x /usr/bin/time ] || need+=(time) ;;
  esac
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
