# Shared build rules: one static library per source folder, one test
# executable per test folder, warnings and sanitizers in one place.

# Instrumented runs take several times longer: give their tests room.
set(TARVIK_TEST_TIMEOUT 300)
if(TARVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(TARVIK_TEST_TIMEOUT 900)
endif()

function(tarvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TARVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Precompiled Qt headers, built once and shared by every Qt target.
set(TARVIK_PCH_TARGET "" CACHE INTERNAL "")
function(tarvik_qt_pch target)
  if(NOT TARVIK_PCH)
    return()
  endif()
  if(TARVIK_PCH_TARGET STREQUAL "")
    # The Qt headers most of our files include, not Qt's whole modules:
    # every compile loads the precompiled header whole, and the modules'
    # (300 MB) cost more to load than their parsing saved.
    target_precompile_headers(${target} PRIVATE <QApplication> <QLabel> <QPushButton> <QMdiSubWindow> <QMdiArea>
      <QComboBox> <QLineEdit> <QGroupBox> <QHeaderView> <QMenu> <QString> <QStringList> <QVariant> <QFile> <QDir>
      <QRegularExpression> <QPointer> <QTimer> <QKeyEvent> <string> <vector> <memory> <map>)
    set(TARVIK_PCH_TARGET ${target} CACHE INTERNAL "")
  else()
    target_precompile_headers(${target} REUSE_FROM ${TARVIK_PCH_TARGET})
  endif()
endfunction()

# Unity build: a folder's sources compile in fixed batches, one compiler run
# each, since most of a file's compile time goes to parsing the Qt and
# standard headers every file includes. A batch is the next TARVIK_UNITY_BATCH
# files of one folder in name order, so a file left out (a name of its own
# that clashes with a neighbour's in the shared translation unit) does not
# move the others into new batches.
option(TARVIK_UNITY "Compile each folder's sources in batches" ON)
set(TARVIK_UNITY_BATCH 16)
include(${CMAKE_CURRENT_LIST_DIR}/unity_skip.cmake)
function(tarvik_unity target)
  if(NOT TARVIK_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # gcc takes a batched .cpp for a header, where a class of the file's own
  # holding a type from its anonymous namespace is worth a warning
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(last_dir "")
  set(i 0)
  foreach(src ${srcs})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    if(NOT dir STREQUAL last_dir)
      set(last_dir ${dir})
      set(i 0)
    endif()
    if(NOT rel IN_LIST TARVIK_UNITY_SKIP)
      math(EXPR batch "${i} / ${TARVIK_UNITY_BATCH}")
      string(MAKE_C_IDENTIFIER "${dir}_${batch}" group)
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${group})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

# tarvik_library(<name> [QT [NO_MOC]] [DEPS targets...])
# Every .cpp/.h below the calling folder (not in subfolders that are
# libraries of their own) makes up the library. NO_MOC: it uses Qt but
# declares no Qt objects, so it needs no moc step (nor the compile of its
# empty output, which loads the precompiled headers for nothing).
function(tarvik_library name)
  cmake_parse_arguments(ARG "QT;NO_MOC;RECURSE" "" "DEPS;EXCLUDE_DIRS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "// empty library\n")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  list(SORT srcs)
  add_library(${name} STATIC ${srcs})
  tarvik_unity(${name})
  set_property(GLOBAL APPEND PROPERTY TARVIK_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  tarvik_warnings(${name})
  if(ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
    tarvik_qt_pch(${name})
    if(ARG_NO_MOC)
      set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
  else()
    # Nothing to moc; its moc step would also wait for, and rerun after,
    # every library it links (SQLite among them) before any of it compiles.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tarvik_demo_database_fixture()
# The demo databases are built once per build tree, by the demo_database
# test, which every test program's tests require (CTest runs it first); a
# test run outside CTest builds them on demand. They are built again when
# demo/ or the server library changes: the library's hash is written here
# at each build of it, demo/ is hashed when a test starts.
function(tarvik_demo_database_fixture)
  set(libs tarvik_server)
  if(TARGET tarvik_sqlite3)
    list(APPEND libs tarvik_sqlite3)
  endif()
  set(files)
  foreach(lib ${libs})
    list(APPEND files $<TARGET_FILE:${lib}>)
  endforeach()
  set(script ${CMAKE_CURRENT_SOURCE_DIR}/hash_files.cmake)
  set(key ${PROJECT_BINARY_DIR}/demo_template.server)
  add_custom_command(OUTPUT ${key}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${key} -P ${script} ${files}
    DEPENDS ${libs} ${script}
    COMMENT "Hashing the server library for the demo database template"
    VERBATIM)
  add_custom_target(demo_template_key DEPENDS ${key})
  add_dependencies(tarvik_testsupport demo_template_key)
  add_executable(demo_template demo_template_main.cpp)
  target_link_libraries(demo_template PRIVATE tarvik_testsupport)
  tarvik_warnings(demo_template)
  add_test(NAME demo_database COMMAND demo_template)
  set_tests_properties(demo_database PROPERTIES FIXTURES_SETUP demo_database TIMEOUT ${TARVIK_TEST_TIMEOUT})
endfunction()

# tarvik_test(<name> [MOC] DEPS targets...)
# One GoogleTest executable from every .cpp in the calling folder; the
# shared test main runs it offscreen. Its tests require the demo database
# fixture when there is one. A parameterised test is named by its own
# name generator, with no "# GetParam() = ..." after it. MOC: the folder
# declares Qt objects of its own (tests/ turns moc off for the rest).
function(tarvik_test name)
  cmake_parse_arguments(ARG "NO_QT_MAIN;MOC" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  list(SORT srcs)
  add_executable(${name} ${srcs})
  tarvik_unity(${name})
  tarvik_warnings(${name})
  target_link_libraries(${name} PRIVATE tarvik_testsupport ${ARG_DEPS} GTest::gtest)
  tarvik_qt_pch(${name})
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  set(fixture)
  if(TARGET demo_template)
    set(fixture FIXTURES_REQUIRED demo_database)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ${fixture} TIMEOUT ${TARVIK_TEST_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
