# SQLite built from Debian's own source of the system's version (3.40.1 with
# Debian's fixes), with the system library's options but for two that cost
# time at large schemas: MALLOC_SOFT_LIMIT, which stops the schema's hash
# tables at 64 buckets (reading the schema of 50,000 tables then grows with
# the square of the tables, in every new connection and after every DDL),
# and OMIT_LOOKASIDE, which sends each parser node to malloc; without
# ENABLE_UNLOCK_NOTIFY, whose bookkeeping takes a process-wide mutex each
# time a statement ends with no transaction open (nothing here waits on
# shared-cache locks); and with patches of our own, each with its files, what
# it does and its measured gain in docs/sqlite-patches.md.
#
# The amalgamation is generated once per machine into a cache outside the
# build tree, from Debian's source package of the version pinned here, which
# ./dev.sh fetches with apt-get source from the machine's own apt sources.
# Configure only checks the files against the checksums below and unpacks
# them: without them, or when a patch does not apply, it stops and says so;
# -DTARVIK_SQLITE_FROM_SOURCE=OFF builds on the system's SQLite instead.

option(TARVIK_SQLITE_FROM_SOURCE "Build SQLite from source without the soft heap limit" ON)

set(_sq_version "3.40.1")
set(_sq_debian "2+deb12u2")
set(_sq_orig "sqlite3_${_sq_version}.orig.tar.xz")
set(_sq_orig_sha256 "aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655")
set(_sq_deb "sqlite3_${_sq_version}-${_sq_debian}.debian.tar.xz")
set(_sq_deb_sha256 "0843bc12e4364076477935ce313a6d0796fd899a989ff18ebb6545540e10e4ca")
# Debian's fixes to the engine's sources; the rest of its series patches its
# own packaging (configure, Makefile, lemon's template) and the Hurd.
set(_sq_patches
  31-increase_SQLITE_MAX_DEFAULT_PAGE_SIZE_to_32k.patch
  41-fix_a_bug_in_the_NOT_NULL-IS_NULL_optimization.patch
  42-CVE-2025-6965.patch
  0001-Fix-a-buffer-overread-in-the-sessions-extension-that.patch
  0002-Avoid-a-stack-overflow-that-could-be-caused-by-a-rec.patch
  0003-Fix-a-technically-undefined-signed-integer-overflow-.patch)
# Our own changes, applied after Debian's. The cache's folder is named after
# their contents, so a changed or added patch generates the amalgamation anew.
set(_sq_own_patches
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-memjournal-chunk.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-memjournal-spare.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-pagecount-reusable.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-dbstat-sizes.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-main-name.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-statement-savepoint.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-bitvec-spare.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-seek-high.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-savepoint-unwritten.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-index-expire-attached.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-insert-keeps-place.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-append-split.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-clear-small-cells.patch"
  "${CMAKE_CURRENT_LIST_DIR}/sqlite-copy-rows.patch")
set(_sq_own_text "")
foreach(p IN LISTS _sq_own_patches)
  file(READ "${p}" _sq_one)
  string(APPEND _sq_own_text "${_sq_one}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${p}")
endforeach()
string(SHA256 _sq_own_hash "${_sq_own_text}")
string(SUBSTRING "${_sq_own_hash}" 0 12 _sq_own_hash)

if(DEFINED ENV{TARVIK_DOWNLOAD_CACHE})
  set(_sq_cache "$ENV{TARVIK_DOWNLOAD_CACHE}")
else()
  set(_sq_cache "$ENV{HOME}/.cache/tarvik-downloads")
endif()

# Configure stops: with SQLITE_FROM_SOURCE on, a build on the system library
# is asked for, never fallen back to.
function(_tarvik_sqlite_fail what)
  message(FATAL_ERROR "SQLite ${_sq_version}-${_sq_debian} from source: ${what}\n"
    "./dev.sh build fetches Debian's source package with apt-get source (from "
    "the machine's apt sources) into ${_sq_cache}. To build on the system's "
    "SQLite instead, which is slower at tens of thousands of tables, configure "
    "with -DTARVIK_SQLITE_FROM_SOURCE=OFF (./dev.sh: TARVIK_SQLITE_FROM_SOURCE=OFF).")
endfunction()

function(_tarvik_sqlite_amalgamation out_dir)
  set(cache "${_sq_cache}")
  set(dir "${cache}/sqlite-${_sq_version}-${_sq_debian}-${_sq_own_hash}")
  set(${out_dir} "${dir}" PARENT_SCOPE)
  file(MAKE_DIRECTORY "${cache}")
  # Two build trees configured at once share the cache.
  file(LOCK "${cache}/sqlite.lock" GUARD FUNCTION TIMEOUT 900 RESULT_VARIABLE lock_result)
  if(NOT lock_result STREQUAL "0")
    _tarvik_sqlite_fail("cannot lock ${cache}/sqlite.lock: ${lock_result}")
  endif()
  if(EXISTS "${dir}/src/sqlite3.c" AND EXISTS "${dir}/include/sqlite3.h" AND EXISTS "${dir}/src/sqlite_cfg.h")
    return()
  endif()

  find_program(_sq_tclsh NAMES tclsh tclsh8.6)
  find_program(_sq_patch NAMES patch)
  find_program(_sq_make NAMES make gmake)
  if(NOT _sq_tclsh OR NOT _sq_patch OR NOT _sq_make)
    _tarvik_sqlite_fail("tclsh, patch and make are needed to generate the amalgamation")
  endif()

  foreach(pair "${_sq_orig}|${_sq_orig_sha256}" "${_sq_deb}|${_sq_deb_sha256}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 sha)
    if(NOT EXISTS "${cache}/${name}")
      set(why "")
      # what dev.sh's last fetch said: apt's errors and warnings, else its end
      if(EXISTS "${cache}/sqlite-fetch.log")
        file(STRINGS "${cache}/sqlite-fetch.log" lines REGEX "^(E|W|Err):")
        list(FILTER lines EXCLUDE REGEX "unsandboxed")
        if(NOT lines)
          file(STRINGS "${cache}/sqlite-fetch.log" lines)
          list(LENGTH lines n)
          if(n GREATER 8)
            math(EXPR from "${n} - 8")
            list(SUBLIST lines ${from} 8 lines)
          endif()
        endif()
        list(JOIN lines "\n  " why)
        set(why "; the last fetch (${cache}/sqlite-fetch.log) said:\n  ${why}\n")
      endif()
      _tarvik_sqlite_fail("${cache}/${name} is missing${why}")
    endif()
    file(SHA256 "${cache}/${name}" have)
    if(NOT have STREQUAL sha)
      _tarvik_sqlite_fail("${cache}/${name} has SHA256 ${have}, not ${sha}; delete it and fetch it again")
    endif()
  endforeach()

  set(work "${cache}/sqlite-work")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/bld")
  file(ARCHIVE_EXTRACT INPUT "${cache}/${_sq_orig}" DESTINATION "${work}")
  file(ARCHIVE_EXTRACT INPUT "${cache}/${_sq_deb}" DESTINATION "${work}")
  set(src "${work}/sqlite3-${_sq_version}")
  set(patches "")
  foreach(p IN LISTS _sq_patches)
    list(APPEND patches "${work}/debian/patches/${p}")
  endforeach()
  # without fuzz: a patch whose context changed stops here instead of
  # landing where patch guesses
  foreach(p IN LISTS patches _sq_own_patches)
    execute_process(COMMAND "${_sq_patch}" -p1 -s --batch --fuzz=0 -i "${p}"
      WORKING_DIRECTORY "${src}" RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT r EQUAL 0)
      file(REMOVE_RECURSE "${work}")
      _tarvik_sqlite_fail("patch ${p} does not apply:\n${out}${err}")
    endif()
  endforeach()
  message(STATUS "Generating the SQLite amalgamation (once per machine)")
  execute_process(COMMAND "${src}/configure" --enable-threadsafe --enable-load-extension
      --enable-json --enable-fts4 --enable-fts5 --disable-tcl --disable-readline
      "TCLSH_CMD=${_sq_tclsh}"
    WORKING_DIRECTORY "${work}/bld" RESULT_VARIABLE r OUTPUT_QUIET ERROR_VARIABLE err)
  if(r EQUAL 0)
    execute_process(COMMAND "${_sq_make}" sqlite3.c
      WORKING_DIRECTORY "${work}/bld" RESULT_VARIABLE r OUTPUT_QUIET ERROR_VARIABLE err)
  endif()
  if(NOT r EQUAL 0)
    _tarvik_sqlite_fail("generating the amalgamation in ${work}/bld failed:\n${err}")
  endif()
  file(REMOVE_RECURSE "${dir}.part")
  file(MAKE_DIRECTORY "${dir}.part/src" "${dir}.part/include")
  file(COPY "${work}/bld/sqlite3.c" "${work}/bld/sqlite_cfg.h" DESTINATION "${dir}.part/src")
  file(COPY "${work}/bld/sqlite3.h" "${work}/bld/sqlite3ext.h" DESTINATION "${dir}.part/include")
  file(REMOVE_RECURSE "${dir}")
  file(RENAME "${dir}.part" "${dir}")
  file(REMOVE_RECURSE "${work}")
endfunction()

if(TARVIK_SQLITE_FROM_SOURCE)
  _tarvik_sqlite_amalgamation(_sq_dir)
  message(STATUS "SQLite ${_sq_version} from source: ${_sq_dir}")
  # Made before the sanitizer and warning options apply: SQLite is not our
  # code, so its warnings stay off; the sanitizers are added below.
  add_library(tarvik_sqlite3 STATIC "${_sq_dir}/src/sqlite3.c")
  target_include_directories(tarvik_sqlite3 PRIVATE "${_sq_dir}/src" "${_sq_dir}/include")
  # The system's header is the same file (same version); using it keeps every
  # other compile line as it was, so a compiler cache stays warm. Should it
  # ever differ, the sources' own header goes first.
  find_file(_sq_system_header sqlite3.h PATHS /usr/include NO_DEFAULT_PATH)
  set(_sq_same_header FALSE)
  if(_sq_system_header)
    file(SHA256 "${_sq_system_header}" _sq_h1)
    file(SHA256 "${_sq_dir}/include/sqlite3.h" _sq_h2)
    if(_sq_h1 STREQUAL _sq_h2)
      set(_sq_same_header TRUE)
    endif()
  endif()
  if(NOT _sq_same_header)
    target_include_directories(tarvik_sqlite3 SYSTEM BEFORE PUBLIC "${_sq_dir}/include")
  endif()
  # The system library's options (PRAGMA compile_options of Debian 12's
  # libsqlite3) but for the three named above.
  target_compile_definitions(tarvik_sqlite3 PRIVATE
    _HAVE_SQLITE_CONFIG_H NDEBUG
    SQLITE_MALLOC_SOFT_LIMIT=0
    SQLITE_WITHOUT_MSIZE
    SQLITE_THREADSAFE=1 SQLITE_TEMP_STORE=1
    SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS SQLITE_ENABLE_FTS3_TOKENIZER=1
    SQLITE_ENABLE_FTS4 SQLITE_ENABLE_FTS5 SQLITE_ENABLE_RTREE=1 SQLITE_SOUNDEX=1
    SQLITE_ENABLE_DBSTAT_VTAB SQLITE_ALLOW_ROWID_IN_VIEW
    SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 SQLITE_ENABLE_LOAD_EXTENSION SQLITE_ENABLE_JSON1
    SQLITE_ENABLE_MATH_FUNCTIONS SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_USE_URI=1
    SQLITE_MAX_SCHEMA_RETRY=25 SQLITE_ENABLE_PREUPDATE_HOOK SQLITE_ENABLE_SESSION
    SQLITE_ENABLE_STMTVTAB SQLITE_MAX_VARIABLE_NUMBER=250000)
  target_compile_options(tarvik_sqlite3 PRIVATE -O2 -fno-strict-aliasing -w)
  if(TARVIK_SANITIZE)
    # Our patches live in this file, among them the spare buffers swapped
    # with atomics: the sanitizers must see them. -O1 keeps the instrumented
    # amalgamation's compile to minutes (-O2 took over an hour).
    target_compile_options(tarvik_sqlite3 PRIVATE -O1
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  endif()
  set_target_properties(tarvik_sqlite3 PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_link_libraries(tarvik_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
  add_library(SQLite::SQLite3 ALIAS tarvik_sqlite3)
else()
  find_package(SQLite3 REQUIRED)
endif()
