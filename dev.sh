#!/usr/bin/env bash
# Tarvik's one entry point for a fresh Debian 12 machine.
#   ./dev.sh run              install what is missing, build, start the tool
#   ./dev.sh test             install what is missing, build, run every test
#   ./dev.sh test --sanitize  the server and platform layers' tests and the
#                             whole-statement fuzz test under AddressSanitizer
#                             and UBSan (clang, build-sanitize/)
#   ./dev.sh build            install and build only
set -euo pipefail

cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev tcl patch libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  fonts-nanum fonts-liberation
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

SANITIZE=OFF
BUILD_DIR="$ROOT/build"
for arg in "${@:2}"; do
  case "$arg" in
    --sanitize) SANITIZE=ON; BUILD_DIR="$ROOT/build-sanitize" ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

build() {
  install_packages
  # The compiler cache lives outside the clone, keyed on paths relative to it,
  # so a fresh clone elsewhere reuses earlier work.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tarvik-ccache}"
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Full debug info by default; CI asks for less (TARVIK_DEBUG_INFO=-g1), since
  # every test binary links the whole tool and a full build then needs ~6 GB.
  local sanitized=(-DCMAKE_CXX_FLAGS_DEBUG="${TARVIK_DEBUG_INFO:--g}" -DCMAKE_C_FLAGS_DEBUG="${TARVIK_DEBUG_INFO:--g}")
  # clang for libFuzzer; line tables only, so the build stays small
  [ "$SANITIZE" = ON ] && sanitized=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only
    -DTARVIK_BENCHMARKS=OFF)
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" \
    -DTARVIK_SANITIZE="$SANITIZE" \
    "${sanitized[@]}" "${launcher[@]}"
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}

case "${1:-}" in
  build)
    build ;;
  run)
    build
    exec "$BUILD_DIR/bin/tarvik" ;;
  test)
    build
    cd "$BUILD_DIR"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    ctest --output-on-failure -j "$(nproc)" ;;
  *)
    sed -n '2,7p' "$0"; exit 2 ;;
esac
