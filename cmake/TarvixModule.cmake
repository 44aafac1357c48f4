# tarvix_library(name SOURCES ... [DEPS ...])
#   A static library; headers are included as "base/errors/errors.h" etc.
# tarvix_test(SOURCES ... [DEPS ...])
#   Test sources are gathered into one test program (tarvix_unit_tests) so the
#   suite links once; each test case becomes its own ctest entry.
set_property(GLOBAL PROPERTY TARVIX_TEST_SOURCES "")
set_property(GLOBAL PROPERTY TARVIX_TEST_DEPS "")

function(tarvix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # A library's sources are compiled in batches of up to sixteen files: each
  # batch parses the headers its files share once instead of once per file.
  # File-local names must therefore be unique within a library.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

function(tarvix_test)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(abs "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(p ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND abs ${p})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARVIX_TEST_SOURCES ${abs})
  set_property(GLOBAL APPEND PROPERTY TARVIX_TEST_DEPS ${ARG_DEPS})
endfunction()

function(tarvix_finish_tests)
  get_property(srcs GLOBAL PROPERTY TARVIX_TEST_SOURCES)
  get_property(deps GLOBAL PROPERTY TARVIX_TEST_DEPS)
  if(NOT srcs)
    return()
  endif()
  list(REMOVE_DUPLICATES deps)
  add_executable(tarvix_unit_tests ${srcs})
  target_include_directories(tarvix_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  # Test sources are compiled without optimisation: they are about two fifths
  # of a clean build's compile time, and the code under test keeps the release
  # optimisation of its own libraries.
  target_compile_options(tarvix_unit_tests PRIVATE -O0)
  # Every test file includes GoogleTest, and parsing it with GoogleMock and
  # the standard headers they pull in takes seconds per file: once, into a
  # precompiled header, is enough.
  target_precompile_headers(tarvix_unit_tests PRIVATE
    <functional> <map> <string> <vector>
    <fmt/format.h> <gmock/gmock.h> <gtest/gtest.h>)
  target_link_libraries(tarvix_unit_tests PRIVATE ${deps} GTest::gmock GTest::gtest_main)
  target_compile_definitions(tarvix_unit_tests PRIVATE
    TARVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(tarvix_unit_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARVIX_TEST_BIN=$<TARGET_FILE_DIR:tarvix_unit_tests>")
endfunction()
