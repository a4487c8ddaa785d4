#!/usr/bin/env bash
# Tarvik's one entry point for a fresh Debian 12 machine.
#   ./dev.sh run              install what is missing, build, start the tool
#   ./dev.sh test             install what is missing, build, run every test
#   ./dev.sh test --sanitize  the server and platform layers' tests and the
#                             whole-statement fuzz test under AddressSanitizer
#                             and UBSan (clang, build-sanitize/)
#   ./dev.sh test --system-sqlite  the server's tests on the system's SQLite
#                             instead of our build of it (build-system/);
#                             with --sanitize, the sanitized tests on it
#   ./dev.sh build            install and build only
set -euo pipefail

cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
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

# Debian's source package of the SQLite the build patches, into the cache
# cmake/SQLiteFromSource.cmake reads it from (which pins its version and
# checksums, and stops configure without it). apt-get source fetches it
# through a private apt configuration whose deb-src entries are made from
# the machine's own apt sources, so the machine's configuration is left as
# it is. A failure is kept in sqlite-fetch.log, which configure then shows.
fetch_sqlite_source() {
  [ "${TARVIK_SQLITE_FROM_SOURCE:-ON}" = ON ] || return 0
  local pins="$ROOT/cmake/SQLiteFromSource.cmake"
  pin() { sed -n "s/^set(_sq_$1 \"\(.*\)\")\$/\1/p" "$pins"; }
  local upstream debian
  upstream=$(pin version)
  debian=$(pin debian)
  local cache="${TARVIK_DOWNLOAD_CACHE:-$HOME/.cache/tarvik-downloads}"
  local -A want=(
    ["sqlite3_${upstream}.orig.tar.xz"]=$(pin orig_sha256)
    ["sqlite3_${upstream}-${debian}.debian.tar.xz"]=$(pin deb_sha256)
  )
  local name missing=0
  for name in "${!want[@]}"; do
    [ "$(sha256sum "$cache/$name" 2>/dev/null | cut -d' ' -f1)" = "${want[$name]}" ] || missing=1
  done
  [ "$missing" = 1 ] || return 0
  mkdir -p "$cache"
  local apt log="$cache/sqlite-fetch.log"
  apt=$(mktemp -d "$cache/apt.XXXXXX")
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/get"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  echo "Fetching the source of sqlite3 ${upstream}-${debian} with apt-get source"
  if {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
      sort -u | sed 's/^/deb-src /' >"$apt/sources.list"
    cat "$apt/sources.list"
    # a source that fails to update is left out; the download says the rest
    apt-get "${opts[@]}" update || true
    (cd "$apt/get" && apt-get "${opts[@]}" source --download-only "sqlite3=${upstream}-${debian}")
  } >"$log" 2>&1; then
    for name in "${!want[@]}"; do mv "$apt/get/$name" "$cache/$name"; done
    rm -f "$log"
  else
    echo "apt-get source of sqlite3 ${upstream}-${debian} failed (see $log)" >&2
  fi
  rm -rf "$apt"
}

SANITIZE=OFF
SYSTEM_SQLITE=OFF
for arg in "${@:2}"; do
  case "$arg" in
    --sanitize) SANITIZE=ON ;;
    --system-sqlite) SYSTEM_SQLITE=ON ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done
BUILD_DIR="$ROOT/build"
# what the build and the tests cover: everything, or the server alone
TARGETS=(all)
TESTS_DIR=.
CTEST_FILTER=()
CONFIG=(-DTARVIK_BENCHMARKS="${TARVIK_BENCHMARKS:-ON}")
[ "$SANITIZE" = ON ] && BUILD_DIR="$ROOT/build-sanitize"
if [ "$SYSTEM_SQLITE" = ON ]; then
  export TARVIK_SQLITE_FROM_SOURCE=OFF
  if [ "$SANITIZE" = ON ]; then
    # the sanitized build's own scope, on the system's library
    BUILD_DIR="$ROOT/build-sanitize-system"
  else
    BUILD_DIR="$ROOT/build-system"
    # the tests of the server, which alone calls SQLite; the parser's fuzz
    # test never reaches it
    TARGETS=()
    for d in "$ROOT"/tests/server/*/; do
      d=$(basename "$d")
      [ "$d" = fuzz ] || TARGETS+=("tests/server/$d/all")
    done
    TESTS_DIR=tests/server
    # The runs with the kept state off compare the server's shortcuts with
    # its plain path, which the library under it does not change: the first
    # leg runs them.
    CTEST_FILTER=(-E kept_off)
    CONFIG=(-DTARVIK_BENCHMARKS=OFF)
  fi
fi

build() {
  install_packages
  fetch_sqlite_source
  # The compiler cache lives outside the clone, keyed on paths relative to it,
  # so a fresh clone elsewhere reuses earlier work.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tarvik-ccache}"
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Full debug info by default; CI asks for none (TARVIK_DEBUG_INFO=-g0), since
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
    -DTARVIK_SQLITE_FROM_SOURCE="${TARVIK_SQLITE_FROM_SOURCE:-ON}" \
    "${CONFIG[@]}" "${sanitized[@]}" "${launcher[@]}"
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${TARGETS[@]}"
}

case "${1:-}" in
  build)
    build ;;
  run)
    build
    exec "$BUILD_DIR/bin/tarvik" ;;
  test)
    build
    cd "$BUILD_DIR/$TESTS_DIR"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    if [ "$TESTS_DIR" != . ]; then
      # one test list over the server's test folders (tests/CMakeLists.txt
      # adds each on its own)
      printf 'subdirs("%s")\n' "${TARGETS[@]%/all}" | sed 's|"tests/server/|"|' >CTestTestfile.cmake
    fi
    # TARVIK_CTEST_ARGS: more for ctest (CI asks a failed test to run once
    # more, its first output kept in the log)
    # shellcheck disable=SC2086
    ctest --output-on-failure -j "$(nproc)" "${CTEST_FILTER[@]}" ${TARVIK_CTEST_ARGS:-} ;;
  *)
    sed -n '2,11p' "$0"; exit 2 ;;
esac
