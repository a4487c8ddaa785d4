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
    target_precompile_headers(${target} PRIVATE <QtWidgets> <QtCore> <QtGui> <string> <vector> <memory> <map>)
    set(TARVIK_PCH_TARGET ${target} CACHE INTERNAL "")
  else()
    target_precompile_headers(${target} REUSE_FROM ${TARVIK_PCH_TARGET})
  endif()
endfunction()

# tarvik_library(<name> [QT] [DEPS targets...])
# Every .cpp/.h below the calling folder (not in subfolders that are
# libraries of their own) makes up the library.
function(tarvik_library name)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "DEPS;EXCLUDE_DIRS" ${ARGN})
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
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY TARVIK_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  tarvik_warnings(${name})
  if(ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
    tarvik_qt_pch(${name})
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tarvik_test(<name> DEPS targets...)
# One GoogleTest executable from every .cpp in the calling folder; the
# shared test main runs it offscreen.
function(tarvik_test name)
  cmake_parse_arguments(ARG "NO_QT_MAIN" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  tarvik_warnings(${name})
  target_link_libraries(${name} PRIVATE tarvik_testsupport ${ARG_DEPS} GTest::gtest)
  tarvik_qt_pch(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${TARVIK_TEST_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
